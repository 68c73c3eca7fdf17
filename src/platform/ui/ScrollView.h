#pragma once
// A view whose content is larger than itself: the content offset is the origin of its bounds.

#include "platform/ui/View.h"

namespace platform {

class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView& /*scrollView*/) {}
    virtual void scrollViewWillBeginDragging(ScrollView& /*scrollView*/) {}
    virtual void scrollViewDidEndDragging(ScrollView& /*scrollView*/, bool /*willDecelerate*/) {}
    virtual void scrollViewDidEndDecelerating(ScrollView& /*scrollView*/) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView& /*scrollView*/) {}
    virtual void scrollViewDidScrollToTop(ScrollView& /*scrollView*/) {}
    virtual bool scrollViewShouldScrollToTop(ScrollView& /*scrollView*/) { return true; }
    // The view that zooms; nullptr (the default) means the content does not zoom.
    virtual View* viewForZoomingInScrollView(ScrollView& /*scrollView*/) { return nullptr; }
    virtual void scrollViewDidZoom(ScrollView& /*scrollView*/) {}
    virtual void scrollViewDidEndZooming(ScrollView& /*scrollView*/, View* /*view*/, double /*scale*/) {}
};

class ScrollView : public View {
public:
    using View::View;
    std::string className() const override { return "ScrollView"; }

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    // Moves the content; the delegate is told scrollViewDidScroll when it moved. Animated, the
    // end of the scrolling animation is told on a later loop turn.
    void setContentOffset(Point offset, bool animated = false);
    const EdgeInsets& contentInset() const { return contentInset_; }
    void setContentInset(const EdgeInsets& insets) { contentInset_ = insets; }
    // Scrolls the least needed to show `rect` (content coordinates).
    void scrollRectToVisible(const Rect& rect, bool animated);
    // The offsets the content may take without bouncing.
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;

    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on) { scrollEnabled_ = on; }
    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool on) { pagingEnabled_ = on; }
    bool bounces() const { return bounces_; }
    void setBounces(bool on) { bounces_ = on; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool on) { alwaysBounceVertical_ = on; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool on) { alwaysBounceHorizontal_ = on; }
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool on) { showsVertical_ = on; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool on) { showsHorizontal_ = on; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool on) { scrollsToTop_ = on; }
    bool isDirectionalLockEnabled() const { return directionalLock_; }
    void setDirectionalLockEnabled(bool on) { directionalLock_ = on; }
    double decelerationRate() const { return decelerationRate_; }
    void setDecelerationRate(double rate) { decelerationRate_ = rate; }

    double minimumZoomScale() const { return minimumZoomScale_; }
    void setMinimumZoomScale(double s) { minimumZoomScale_ = s; }
    double maximumZoomScale() const { return maximumZoomScale_; }
    void setMaximumZoomScale(double s) { maximumZoomScale_ = s; }
    double zoomScale() const { return zoomScale_; }
    // Clamped to the minimum...maximum range; only a scroll view whose delegate names a view for
    // zooming zooms: the view is scaled with its top-left corner at the content's origin, the
    // content size follows and the offset stays inside the content. The delegate hears
    // scrollViewDidZoom, then scrollViewDidEndZooming (at once, also when animated).
    void setZoomScale(double scale, bool animated = false);
    // Zooms so that `rect` (in the zoomed view's coordinates) fills the view as far as the zoom
    // range allows, and scrolls its centre to the middle.
    void zoomToRect(const Rect& rect, bool animated);
    bool isZooming() const { return false; }

    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return false; }

    ScrollViewDelegate* delegate() const { return delegate_; }
    // Held weakly: the owner clears it before the delegate goes away.
    void setDelegate(ScrollViewDelegate* delegate) { delegate_ = delegate; }

    // What a finger does, step by step (the GUI): the drag begins (will-begin-dragging), moves
    // the content by the finger's movement from where the content is now (so an offset the
    // delegate sets meanwhile holds; clamped unless the view bounces), and ends: the content
    // settles inside its size, on the nearest page when paging is on, or on the next page in
    // the direction of a flick of at least kFlickSpeed points a second (did-end-dragging, then
    // did-end-decelerating when it settled elsewhere). Each answers whether it did anything: a
    // scroll view with scrolling off, or hidden, takes no drag.
    static constexpr double kFlickSpeed = 300;
    bool beginDragging();
    bool dragBy(Point fingerMovement);
    virtual bool endDragging(Point fingerVelocity = {});
    // The wheel turned up by `points` while the content is at its top. The base does nothing and
    // answers NO; a view that is pulled there (a table with a refresh control) answers YES.
    virtual bool wheelPastTop(double /*points*/) { return false; }
    // The whole drag at once (tests): the content is dragged to `offset` and let go.
    void simulateDrag(Point offset);
    // The status-bar tap: scrolls to the top when the view and its delegate allow it.
    bool simulateScrollToTop();

private:
    Point clampOffset(Point p) const;
    // Scales the zoomed view; false when nothing zooms or the scale stays.
    bool applyZoom(double scale, View*& zoomed);
    void finishZoom(View* zoomed, Point offset, bool animated);

    Size contentSize_;
    EdgeInsets contentInset_;
    bool scrollEnabled_ = true;
    bool pagingEnabled_ = false;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool alwaysBounceHorizontal_ = false;
    bool showsVertical_ = true;
    bool showsHorizontal_ = true;
    bool scrollsToTop_ = true;
    bool directionalLock_ = false;
    double decelerationRate_ = 0.998;
    double minimumZoomScale_ = 1.0;
    double maximumZoomScale_ = 1.0;
    double zoomScale_ = 1.0;
    bool dragging_ = false;
    ScrollViewDelegate* delegate_ = nullptr;
};

}  // namespace platform
