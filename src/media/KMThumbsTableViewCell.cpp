/*
 * Shows a run of consecutive photos as a row of square buttons, starting from a single photo and
 * looking up the rest in that photo's source by index. Photo and column count may arrive in either
 * order: setPhoto fills the thumbnails that exist, and setColumnCount fills those it creates.
 * Size, origin and column changes only ask for layout, and layoutSubviews then places the views. A
 * tap is turned back into an index through the view's position in the row.
 */
#include "media/KMThumbsTableViewCell.h"

#include "core/ZVUtilities.h"
#include "media/KMStyleSheet.h"

#include <algorithm>
#include <limits>

namespace {

// Thumbnails of the tablet grid are larger and further apart.
constexpr double kTabletThumbSize = 175;
constexpr double kTabletGap = 14;
constexpr double kPhoneThumbSize = 75;
constexpr double kPhoneGap = 4;

// The source index of thumbnail k of a row whose first photo is `photo`; -1 for a photo no
// source has placed.
long indexInRow(const KMPhoto& photo, size_t k) {
    // Both a negative index and the largest long count as unplaced; catching the latter also keeps
    // the addition below from overflowing. A first photo at 8 gives 10 for k = 2.
    if (photo.index() < 0 || photo.index() == std::numeric_limits<long>::max()) return -1;
    return static_cast<long>(photo.index()) + static_cast<long>(k);
}

}  // namespace

KMThumbView::KMThumbView(const platform::Rect& frame) : KMButton(frame) {
    if (const auto style = KMStyleSheet::globalStyleSheet().styleWithSelector("thumbView:"))
        setBackgroundColor(style->backgroundColor);
    setClipsToBounds(true);
}

KMThumbsTableViewCell::KMThumbsTableViewCell(std::string reuseIdentifier) : KMTableViewCell(std::move(reuseIdentifier)) {
    const bool tablet = ZVUtilities::isIpadApp();
    // Starting values, in force until setThumbSize and setThumbOrigin replace them.
    thumbSize_ = tablet ? kTabletThumbSize : kPhoneThumbSize;
    thumbOrigin_ = platform::Point{tablet ? kTabletGap : kPhoneGap, 0};
    setBackgroundColor(platform::Color::rgba(0.89, 0.89, 0.89, 1));
}

double KMThumbsTableViewCell::thumbSpacing() const {
    // The step from one left edge to the next, not the bare gap: 75 + 4 = 79 with the phone's
    // default size.
    return thumbSize_ + (ZVUtilities::isIpadApp() ? kTabletGap : kPhoneGap);
}

void KMThumbsTableViewCell::setPhoto(std::shared_ptr<KMPhoto> photo) {
    // Compares pointers, so setting the same photo object again does not refresh the thumbnails.
    if (photo == photo_) return;
    photo_ = std::move(photo);
    if (!photo_) {
        for (const auto& thumb : thumbViews_) thumb->setThumbURL(std::nullopt);
        return;
    }
    for (size_t k = 0; k < thumbViews_.size(); ++k)
        assignPhotoAtIndex(indexInRow(*photo_, k), *thumbViews_[k]);
}

void KMThumbsTableViewCell::assignPhotoAtIndex(long index, KMThumbView& view) {
    KMPhotoSource* source = photo_ ? photo_->photoSource() : nullptr;
    const auto photo = source ? source->photoAtIndex(index) : nullptr;
    if (!photo) {
        // The URL is cleared as well as the view hidden, so a reused thumbnail drops its former
        // picture.
        view.setThumbURL(std::nullopt);
        view.setHidden(true);
        return;
    }
    view.setThumbURL(photo->URLForVersion(KMPhotoVersionThumbnail));
    // Needed because this view may have been hidden when the row showed the end of the source.
    view.setHidden(false);
}

void KMThumbsTableViewCell::setThumbSize(double size) {
    thumbSize_ = size;
    setNeedsLayout();
}

void KMThumbsTableViewCell::setThumbOrigin(platform::Point origin) {
    thumbOrigin_ = origin;
    setNeedsLayout();
}

std::shared_ptr<KMThumbView> KMThumbsTableViewCell::makeThumbView() {
    auto thumb = std::make_shared<KMThumbView>();
    // The action holds a bare pointer; a shared one would make the thumbnail own itself through
    // its action.
    KMThumbView* raw = thumb.get();
    thumb->addAction([this, raw](platform::Control&) { thumbTouched(*raw); }, platform::ControlEventTouchUpInside);
    thumb->setBackgroundColor(platform::Color::rgba(0.9, 0.9, 0.9, 1));
    return thumb;
}

void KMThumbsTableViewCell::setColumnCount(long count) {
    if (count == columnCount_) return;
    // Growing from 4 to 6 drops the 4 old views and makes 6 new ones. Shrinking from 6 to 4 skips
    // both this and the loop below, so thumbViews_ can hold more views than columnCount_ says.
    if (count > columnCount_) {
        for (const auto& thumb : thumbViews_) thumb->removeFromSuperview();
        thumbViews_.clear();
    }
    columnCount_ = count;
    while (static_cast<long>(thumbViews_.size()) < columnCount_) {
        auto thumb = makeThumbView();
        contentView().addSubview(thumb);
        thumbViews_.push_back(thumb);
        if (photo_) assignPhotoAtIndex(indexInRow(*photo_, thumbViews_.size() - 1), *thumb);
    }
    setNeedsLayout();
}

void KMThumbsTableViewCell::layoutSubviews() {
    KMTableViewCell::layoutSubviews();
    // With origin 4 and size 75 on a phone, the left edges fall at 4, 83, 162 and 241.
    platform::Rect frame{thumbOrigin_, platform::Size{thumbSize_, thumbSize_}};
    for (const auto& thumb : thumbViews_) {
        thumb->setFrame(frame);
        frame.origin.x += thumbSpacing();
    }
}

void KMThumbsTableViewCell::thumbTouched(KMThumbView& thumb) {
    if (!photo_ || !delegate_) return;
    const auto at = std::find_if(thumbViews_.begin(), thumbViews_.end(),
                                 [&thumb](const auto& view) { return view.get() == &thumb; });
    // A view that is no longer in the row, such as one replaced by setColumnCount, picks nothing.
    if (at == thumbViews_.end()) return;
    KMPhotoSource* source = photo_->photoSource();
    const long index = indexInRow(*photo_, static_cast<size_t>(at - thumbViews_.begin()));
    if (auto photo = source && index >= 0 ? source->photoAtIndex(index) : nullptr) delegate_->thumbsTableViewCellDidSelectPhoto(*this, photo);
}

void KMThumbsTableViewCell::suspendLoading(bool suspended) {
    for (const auto& thumb : thumbViews_) thumb->suspendLoadingImages(suspended);
}
