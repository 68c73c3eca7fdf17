#pragma once
// The rows of the thumbnail grid: row r holds the photos from columns × r on, as many columns as
// fit the screen; a source that has more photos than it has loaded ends with a "more" row.
//
// Main thread only.

#include "media/KMPhoto.h"
#include "media/KMTableViewDataSource.h"
#include "media/KMThumbsTableViewCell.h"
#include "platform/ui/Orientation.h"

#include <memory>

// Columns of the grid for a screen `width` points wide in that orientation: on a phone the whole
// number nearest (width − 8) / 79; on a tablet nearest (width − 28) / 189 upright and
// (width − 28) / 168 lying (halves away from zero).
long KMThumbsColumnCount(bool tablet, platform::InterfaceOrientation orientation, double width);
// "1,234,567": counts as the grid writes them.
std::string KMThumbsFormattedCount(long count);

class KMThumbsDataSource : public KMTableViewDataSource {
public:
    KMThumbsDataSource(std::shared_ptr<KMPhotoSource> photoSource, KMThumbsTableViewCellDelegate* delegate);

    KMModel* model() const override { return photoSource_.get(); }
    const std::shared_ptr<KMPhotoSource>& photoSource() const { return photoSource_; }
    KMThumbsTableViewCellDelegate* delegate() const { return delegate_; }

    bool hasMoreToLoad() const;
    // For the screen as it is turned now.
    long columnCount() const;

    long tableViewNumberOfRowsInSection(platform::TableView& tableView, long section) override;
    std::shared_ptr<KMObject> tableViewObjectForRowAtIndexPath(platform::TableView& tableView,
                                                               platform::IndexPath path) override;
    KMTableCellClass tableViewCellClassForObject(platform::TableView& tableView,
                                                 const std::shared_ptr<KMObject>& object) override;
    // Gives a row its delegate, its thumbnail size and origin and its column count.
    void tableViewCellWillAppearAtIndexPath(platform::TableView& tableView, KMTableViewCell& cell,
                                            platform::IndexPath path) override;

    std::string titleForEmpty() const override { return "No Photos"; }
    std::string subtitleForEmpty() const override { return "This photo set contains no photos."; }
    std::optional<platform::Image> imageForError(const platform::Error& error) const override;
    std::string subtitleForError(const platform::Error& /*error*/) const override {
        return "Unable to load this photo set.";
    }

private:
    std::shared_ptr<KMPhotoSource> photoSource_;
    KMThumbsTableViewCellDelegate* delegate_;
};
