#pragma once
// One row of the thumbnail grid: square thumbnails of consecutive photos, the first being the
// row's photo. A thumbnail position past the source's photos is hidden; a tap on a thumbnail
// tells the cell's delegate which photo was picked.
//
// Main thread only.

#include "media/KMButton.h"
#include "media/KMPhoto.h"
#include "media/KMTableViewDataSource.h"
#include "platform/ui/Geometry.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// One thumbnail: a URL-image button in the style sheet's thumbnail look.
class KMThumbView : public KMButton {
public:
    explicit KMThumbView(const platform::Rect& frame = {});
    std::string className() const override { return "KMThumbView"; }
    std::optional<std::string> thumbURL() const { return imageURLForState(platform::ControlStateNormal); }
    void setThumbURL(const std::optional<std::string>& url) { setImageURL(url, platform::ControlStateNormal); }
};

class KMThumbsTableViewCell;

class KMThumbsTableViewCellDelegate {
public:
    virtual ~KMThumbsTableViewCellDelegate() = default;
    virtual void thumbsTableViewCellDidSelectPhoto(KMThumbsTableViewCell& cell, const std::shared_ptr<KMPhoto>& photo) = 0;
};

class KMThumbsTableViewCell : public KMTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "KMThumbsTableViewCell";
    explicit KMThumbsTableViewCell(std::string reuseIdentifier = kReuseIdentifier);
    std::string className() const override { return "KMThumbsTableViewCell"; }

    std::shared_ptr<KMObject> object() const override { return photo_; }
    void setObject(std::shared_ptr<KMObject> object) override { setPhoto(std::dynamic_pointer_cast<KMPhoto>(object)); }
    const std::shared_ptr<KMPhoto>& photo() const { return photo_; }
    // Thumbnail k shows the photo at (the photo's index + k); nil clears every thumbnail.
    void setPhoto(std::shared_ptr<KMPhoto> photo);

    double thumbSize() const { return thumbSize_; }
    void setThumbSize(double size);
    platform::Point thumbOrigin() const { return thumbOrigin_; }
    void setThumbOrigin(platform::Point origin);
    long columnCount() const { return columnCount_; }
    // More columns: the row's thumbnails are made again; fewer: the extra ones stay, outside
    // the visible width.
    void setColumnCount(long count);
    KMThumbsTableViewCellDelegate* delegate() const { return delegate_; }
    void setDelegate(KMThumbsTableViewCellDelegate* delegate) { delegate_ = delegate; }

    const std::vector<std::shared_ptr<KMThumbView>>& thumbViews() const { return thumbViews_; }
    // Every thumbnail stops (YES) or goes on (NO) loading its picture.
    void suspendLoading(bool suspended);
    // A tap on a thumbnail of this row.
    void thumbTouched(KMThumbView& thumb);
    void layoutSubviews() override;

private:
    void assignPhotoAtIndex(long index, KMThumbView& view);
    std::shared_ptr<KMThumbView> makeThumbView();
    double thumbSpacing() const;

    std::shared_ptr<KMPhoto> photo_;
    std::vector<std::shared_ptr<KMThumbView>> thumbViews_;
    double thumbSize_ = 0;
    platform::Point thumbOrigin_;
    long columnCount_ = 0;
    KMThumbsTableViewCellDelegate* delegate_ = nullptr;
};
