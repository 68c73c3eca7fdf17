#pragma once
// One column of the native article: draws its text frame, and lays a picture view over each of its
// images and a sidebar box over each of its sidebars.
//
// The rectangles of the entries are texts "{{x, y}, {w, h}}" in the column's bottom-left based
// coordinates (y measured up from the column's bottom edge); a view goes at x, (the column's
// height - y - h). The views are made when the entries are set, replacing those of the entries
// before, and moved when the column's height changes; drawing again makes none and fetches
// nothing.
//
// A picture is fetched from its URL (see ZLRichTextImages.h) into a view that fits it inside
// its rectangle keeping its proportions; when nothing comes the view stays empty and the text is
// drawn all the same.
//
// Main thread only.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/DrawnView.h"
#include "platform/ui/ImageView.h"
#include "screens/richtext/SideBarTextView.h"
#include "screens/richtext/ZLAttributedString.h"
#include "screens/richtext/ZLTextFrame.h"

// An image of a column: [0] the picture's URL, [1] its rectangle text.
using ZLColumnImageEntry = std::array<std::string, 2>;

// A sidebar of a column: its rectangle text, its styled text and its frame colour.
struct ZLColumnSidebarEntry {
    std::string rect;
    ZLAttributedString text;
    platform::Color color;
    bool operator==(const ZLColumnSidebarEntry&) const = default;
};

class CTColumnView : public platform::DrawnView {
public:
    explicit CTColumnView(const platform::Rect& frame = {});
    ~CTColumnView() override;
    std::string className() const override { return "CTColumnView"; }

    const std::shared_ptr<ZLTextFrame>& ctFrame() const { return ctFrame_; }
    void setCTFrame(std::shared_ptr<ZLTextFrame> frame);
    const std::vector<ZLColumnImageEntry>& images() const { return images_; }
    void setImages(std::vector<ZLColumnImageEntry> images);
    const std::vector<ZLColumnSidebarEntry>& sidebars() const { return sidebars_; }
    void setSidebars(std::vector<ZLColumnSidebarEntry> sidebars);

    // The views made for the entries, in the entries' order.
    const std::vector<std::shared_ptr<platform::ImageView>>& imageViews() const { return imageViews_; }
    const std::vector<std::shared_ptr<SideBarTextView>>& sidebarViews() const { return sidebarViews_; }

    // Adds the view of one entry.
    void addImageView(const ZLColumnImageEntry& entry);
    void addSidebarView(const ZLColumnSidebarEntry& entry);
    // Fetches the picture of `url` into `imageView` (nothing when it gives none).
    void loadImageForUrl(const std::string& url, const std::shared_ptr<platform::ImageView>& imageView);

    // Where an entry's rectangle goes in a column `columnHeight` high (view coordinates).
    static platform::Rect viewRectForEntryRect(const std::string& rectText, double columnHeight);

    void layoutSubviews() override;

protected:
    std::optional<platform::Image> drawImage(platform::Size size, double scale) override;

private:
    void removeImageViews();
    void removeSidebarViews();

    std::shared_ptr<ZLTextFrame> ctFrame_;
    std::vector<ZLColumnImageEntry> images_;
    std::vector<ZLColumnSidebarEntry> sidebars_;
    std::vector<std::shared_ptr<platform::ImageView>> imageViews_;
    std::vector<std::shared_ptr<SideBarTextView>> sidebarViews_;
};
