/*
 * Keeps two pairs of lists in step: entries, and the views made from them. Each setter removes the
 * old views, stores the new entries and builds one view per entry in order, so index i means the
 * same item in both lists. layoutSubviews relies on that pairing to move views when the column is
 * resized. The text frame is separate: it is painted by drawImage beneath the subviews.
 */
#include "screens/richtext/CTColumnView.h"

#include <algorithm>

#include "screens/richtext/ZLDrawingSurface.h"
#include "screens/richtext/ZLRichTextImages.h"

CTColumnView::CTColumnView(const platform::Rect& frame) : platform::DrawnView(frame) {}

// Picture requests are started with this object as delegate, so they are cancelled before it goes
// away.
CTColumnView::~CTColumnView() {
    if (auto* queue = ZLExistingRichTextImageQueue()) queue->cancelRequestsWithDelegate(this);
}

void CTColumnView::setCTFrame(std::shared_ptr<ZLTextFrame> frame) {
    ctFrame_ = std::move(frame);
    setNeedsDrawing();
}

void CTColumnView::setImages(std::vector<ZLColumnImageEntry> images) {
    removeImageViews();
    images_ = std::move(images);
    for (const auto& entry : images_) addImageView(entry);
}

void CTColumnView::setSidebars(std::vector<ZLColumnSidebarEntry> sidebars) {
    removeSidebarViews();
    sidebars_ = std::move(sidebars);
    for (const auto& entry : sidebars_) addSidebarView(entry);
}

// Cancels every request of this column, including those started by calling loadImageForUrl
// directly.
void CTColumnView::removeImageViews() {
    if (auto* queue = ZLExistingRichTextImageQueue()) queue->cancelRequestsWithDelegate(this);
    for (auto& view : imageViews_) view->removeFromSuperview();
    imageViews_.clear();
}

void CTColumnView::removeSidebarViews() {
    for (auto& view : sidebarViews_) view->removeFromSuperview();
    sidebarViews_.clear();
}

// Flips y from the bottom edge to the top. In a column 100 high, "{{10, 20}, {30, 40}}" goes to y
// = 100 - 20 - 40 = 40, with x and size unchanged.
platform::Rect CTColumnView::viewRectForEntryRect(const std::string& rectText, double columnHeight) {
    const platform::Rect r = platform::rectFromString(rectText);
    return {r.origin.x, columnHeight - r.origin.y - r.size.height, r.size.width, r.size.height};
}

void CTColumnView::addImageView(const ZLColumnImageEntry& entry) {
    auto view = std::make_shared<platform::ImageView>(viewRectForEntryRect(entry[1], bounds().size.height));
    view->setContentMode(platform::ContentMode::ScaleAspectFit);
    addSubview(view);
    imageViews_.push_back(view);
    loadImageForUrl(entry[0], view);
}

void CTColumnView::addSidebarView(const ZLColumnSidebarEntry& entry) {
    auto view = std::make_shared<SideBarTextView>(viewRectForEntryRect(entry.rect, bounds().size.height), entry.text,
                                                  entry.color);
    addSubview(view);
    sidebarViews_.push_back(view);
}

void CTColumnView::loadImageForUrl(const std::string& url, const std::shared_ptr<platform::ImageView>& imageView) {
    ZLLoadPicture(url, imageView, this);
}

void CTColumnView::layoutSubviews() {
    platform::DrawnView::layoutSubviews();
    // The entries are measured from the bottom edge: a new height moves the views.
    const double height = bounds().size.height;
    auto place = [](platform::View& view, const platform::Rect& frame) {
        if (view.frame() != frame) view.setFrame(frame);
    };
    // Bounded by both lists, because addImageView can be called on its own and leave a view
    // without an entry; such a view is not moved.
    for (std::size_t i = 0; i < imageViews_.size() && i < images_.size(); ++i)
        place(*imageViews_[i], viewRectForEntryRect(images_[i][1], height));
    for (std::size_t i = 0; i < sidebarViews_.size() && i < sidebars_.size(); ++i)
        place(*sidebarViews_[i], viewRectForEntryRect(sidebars_[i].rect, height));
}

std::optional<platform::Image> CTColumnView::drawImage(platform::Size size, double scale) {
    // Without a text frame there is no image to draw, while picture and sidebar views are
    // unaffected.
    if (!ctFrame_) return std::nullopt;
    return ZLPaintImage(size, scale, [&](cairo_t* cr) { ctFrame_->draw(cr); });
}
