/*
 * Keeps the scroll position in the origin of the view's bounds, so scrolling, dragging, paging and
 * zooming all end in setContentOffset, which moves the bounds and tells the delegate. That method
 * takes its offset as given; callers that must stay inside the content pass it through clampOffset
 * first. A drag runs beginDragging, dragBy and endDragging, tied together by dragging_, and a zoom
 * runs applyZoom and then finishZoom. The delegate is called in the middle of these steps and may
 * change the view, so the order of state changes and calls matters.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

namespace platform {

void ScrollView::setContentSize(Size size) {
    contentSize_ = size;
    changed("contentSize");
}

Point ScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

// Content smaller than the view would give a maximum below the minimum, which std::clamp does not
// allow, so the minimum takes over. With no insets, content 100 wide in a view 320 wide gives
// max(0, -220) = 0.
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
        // The end of the animation is reported through a weak pointer, so a view destroyed before
        // then is skipped. A view that no shared_ptr owns gets no such report.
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
    // Only an edge that sticks out moves the offset: with 0 to 100 visible, a rectangle from 150
    // to 180 gives 180 - 100 = 80. When both edges stick out, the left one wins, and likewise the
    // top one below.
    if (rect.minX() < visible.minX()) o.x = rect.minX();
    else if (rect.maxX() > visible.maxX()) o.x = rect.maxX() - visible.width();
    if (rect.minY() < visible.minY()) o.y = rect.minY();
    else if (rect.maxY() > visible.maxY()) o.y = rect.maxY() - visible.height();
    setContentOffset(clampOffset(o), animated);
}

bool ScrollView::applyZoom(double scale, View*& zoomed) {
    // If the maximum is set below the minimum, the minimum serves as both limits, because
    // std::clamp needs an ordered range.
    const double s = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
    zoomed = delegate_ ? delegate_->viewForZoomingInScrollView(*this) : nullptr;
    // zoomed is already set when this refuses, which lets zoomToRect tell an unchanged scale from
    // a delegate that names no view. A scale of zero must not get through, since the next zoom
    // divides by zoomScale_.
    if (!zoomed || s == zoomScale_ || !(s > 0)) return false;
    // The old scale is divided out first so that zooms do not compound: content 200 wide at scale
    // 2 is 100 unscaled, and becomes 300 at scale 3.
    const Size unscaled{contentSize_.width / zoomScale_, contentSize_.height / zoomScale_};
    zoomScale_ = s;
    zoomed->setTransform(AffineTransform::makeScale(s, s));
    const Size own = zoomed->bounds().size;
    zoomed->setCenter({own.width * s / 2, own.height * s / 2});
    setContentSize({unscaled.width * s, unscaled.height * s});
    return true;
}

void ScrollView::finishZoom(View* zoomed, Point offset, bool animated) {
    if (delegate_) delegate_->scrollViewDidZoom(*this);
    // Clamping has to follow applyZoom, because the limits depend on the new content size. The
    // animated flag is not passed on, so a zoom reports no end of a scrolling animation.
    setContentOffset(clampOffset(offset));
    if (animated) Animations::record(AnimationRecord::Kind::Block, "zoom", 0.3, this);
    if (delegate_) delegate_->scrollViewDidEndZooming(*this, zoomed, zoomScale_);
}

void ScrollView::setZoomScale(double scale, bool animated) {
    View* zoomed = nullptr;
    const Point offset = contentOffset();
    if (!applyZoom(scale, zoomed)) return;
    finishZoom(zoomed, offset, animated);
}

void ScrollView::zoomToRect(const Rect& rect, bool animated) {
    if (!(rect.width() > 0) || !(rect.height() > 0)) return;
    const Size view = bounds().size;
    // The smaller ratio lets the whole rectangle fit: 100 by 200 in a view of 300 by 400 gives
    // min(3, 2) = 2.
    double scale = std::min(view.width / rect.width(), view.height / rect.height());
    // A rectangle made for a scale gives that scale back only to rounding: the limits are met
    // exactly, so that a zoom at a limit knows it is there.
    for (double limit : {minimumZoomScale_, maximumZoomScale_}) {
        if (std::fabs(scale - limit) <= 1e-9 * limit) scale = limit;
    }
    View* zoomed = nullptr;
    const bool zoomedNow = applyZoom(scale, zoomed);
    if (!zoomed) return;
    // Read back from the field because applyZoom may have clamped the requested scale.
    const double s = zoomScale_;
    const Point offset{rect.midX() * s - view.width / 2, rect.midY() * s - view.height / 2};
    if (zoomedNow) finishZoom(zoomed, offset, animated);
    else setContentOffset(clampOffset(offset), animated);
}

bool ScrollView::beginDragging() {
    if (!scrollEnabled_ || isHidden()) return false;
    dragging_ = true;
    if (delegate_) delegate_->scrollViewWillBeginDragging(*this);
    return true;
}

bool ScrollView::dragBy(Point fingerMovement) {
    if (!dragging_) return false;
    const Point from = contentOffset();
    // The content follows the finger, so the offset moves the opposite way: a finger going 10 to
    // the right lowers x by 10.
    const Point to{from.x - fingerMovement.x, from.y - fingerMovement.y};
    setContentOffset(bounces_ ? to : clampOffset(to));
    return true;
}

namespace {

// The page a paging drag settles on along one axis: the nearest, or the next one in the flick's
// direction.
double settlePage(double offset, double page, double fingerVelocity) {
    if (page <= 0) return offset;
    const double position = offset / page;
    // With pages of 320 and an offset of 400 the position is 1.25, so this flick gives 640, the
    // opposite one 320, and a slow release 320. An offset exactly on a page stays there even with
    // a flick.
    if (fingerVelocity <= -ScrollView::kFlickSpeed) return std::ceil(position) * page;   // content moves on
    if (fingerVelocity >= ScrollView::kFlickSpeed) return std::floor(position) * page;   // content moves back
    return std::round(position) * page;
}

}  // namespace

bool ScrollView::endDragging(Point fingerVelocity) {
    if (!dragging_) return false;
    dragging_ = false;
    const Point now = contentOffset();
    Point settled = clampOffset(now);
    if (pagingEnabled_) {
        const Size page = bounds().size;
        // A page start can lie beyond the last allowed offset, hence the second clamp: content 800
        // wide in a 320 view stops at 480, not at 640.
        settled = clampOffset({settlePage(settled.x, page.width, fingerVelocity.x),
                               settlePage(settled.y, page.height, fingerVelocity.y)});
    }
    const bool moves = settled != now;
    if (delegate_) delegate_->scrollViewDidEndDragging(*this, moves);
    if (moves) {
        setContentOffset(settled);
        if (delegate_) delegate_->scrollViewDidEndDecelerating(*this);
    }
    return true;
}

void ScrollView::simulateDrag(Point offset) {
    if (!beginDragging()) return;
    const Point from = contentOffset();
    // dragBy subtracts the movement, so from - (from - offset) lands on offset, or on its clamped
    // value when the view does not bounce.
    dragBy({from.x - offset.x, from.y - offset.y});
    endDragging();
}

bool ScrollView::simulateScrollToTop() {
    if (!scrollsToTop_ || (delegate_ && !delegate_->scrollViewShouldScrollToTop(*this))) return false;
    setContentOffset({contentOffset().x, minimumContentOffset().y});
    if (delegate_) delegate_->scrollViewDidScrollToTop(*this);
    return true;
}

}  // namespace platform
