#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

namespace platform {

void ScrollView::setContentSize(Size size) {
    contentSize_ = size;
    changed("contentSize");
}

Point ScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

Point ScrollView::maximumContentOffset() const {
    const Size view = bounds().size;
    return {std::max(-contentInset_.left, contentSize_.width + contentInset_.right - view.width),
            std::max(-contentInset_.top, contentSize_.height + contentInset_.bottom - view.height)};
}

Point ScrollView::clampOffset(Point p) const {
    const Point lo = minimumContentOffset(), hi = maximumContentOffset();
    return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    const Point old = contentOffset();
    Rect b = bounds();
    b.origin = offset;
    setBounds(b);
    if (old != offset && delegate_) delegate_->scrollViewDidScroll(*this);
    if (animated) {
        Animations::record(AnimationRecord::Kind::Block, "scroll", 0.3, this);
        auto weak = std::static_pointer_cast<ScrollView>(weak_from_this().lock());
        if (!weak) return;
        std::weak_ptr<ScrollView> w = weak;
        Animations::finishLater([w] {
            if (auto s = w.lock(); s && s->delegate_) s->delegate_->scrollViewDidEndScrollingAnimation(*s);
        });
    }
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
    const Rect visible = bounds();
    Point o = visible.origin;
    if (rect.minX() < visible.minX()) o.x = rect.minX();
    else if (rect.maxX() > visible.maxX()) o.x = rect.maxX() - visible.width();
    if (rect.minY() < visible.minY()) o.y = rect.minY();
    else if (rect.maxY() > visible.maxY()) o.y = rect.maxY() - visible.height();
    setContentOffset(clampOffset(o), animated);
}

void ScrollView::setZoomScale(double scale, bool) {
    const double s = std::clamp(scale, minimumZoomScale_, maximumZoomScale_);
    View* zoomed = delegate_ ? delegate_->viewForZoomingInScrollView(*this) : nullptr;
    if (!zoomed || s == zoomScale_) return;
    const Size unscaled{contentSize_.width / zoomScale_, contentSize_.height / zoomScale_};
    zoomScale_ = s;
    zoomed->setTransform(AffineTransform::makeScale(s, s));
    setContentSize({unscaled.width * s, unscaled.height * s});
    if (delegate_) {
        delegate_->scrollViewDidZoom(*this);
        delegate_->scrollViewDidEndZooming(*this, zoomed, s);
    }
}

void ScrollView::simulateDrag(Point offset) {
    if (!scrollEnabled_ || isHidden()) return;
    dragging_ = true;
    if (delegate_) delegate_->scrollViewWillBeginDragging(*this);
    Point target = bounces_ ? offset : clampOffset(offset);
    setContentOffset(target);
    dragging_ = false;
    Point settled = clampOffset(target);
    bool moves = settled != target;
    if (pagingEnabled_) {
        const Size page = bounds().size;
        if (page.width > 0) settled.x = std::round(settled.x / page.width) * page.width;
        if (page.height > 0) settled.y = std::round(settled.y / page.height) * page.height;
        settled = clampOffset(settled);
        moves = settled != target;
    }
    if (delegate_) delegate_->scrollViewDidEndDragging(*this, moves);
    if (moves) {
        setContentOffset(settled);
        if (delegate_) delegate_->scrollViewDidEndDecelerating(*this);
    }
}

bool ScrollView::simulateScrollToTop() {
    if (!scrollsToTop_ || (delegate_ && !delegate_->scrollViewShouldScrollToTop(*this))) return false;
    setContentOffset({contentOffset().x, minimumContentOffset().y});
    if (delegate_) delegate_->scrollViewDidScrollToTop(*this);
    return true;
}

}  // namespace platform
