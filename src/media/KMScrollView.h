#pragma once
// The touch surface of the photo browser: one page at a time, dragged to its neighbours, pinched or
// double-tapped to zoom, panned while zoomed, tapped to toggle the browser's bars.
//
// It tracks up to two fingers itself and expresses every position of the centre page as four page
// edges (see KMScrollGeometry.h), animated by a 5 ms timer on the main loop with an ease-out curve
// computed from elapsed loop time. At most three page views live at once, in a ring of three slots
// (centre and both neighbours); the others go to a reuse queue.
//
// Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "media/KMScrollGeometry.h"
#include "platform/MainLoop.h"
#include "platform/ui/View.h"

class KMScrollView;

class KMScrollViewDataSource {
public:
    virtual ~KMScrollViewDataSource() = default;
    // Asked often: must be cheap.
    virtual long numberOfPagesInScrollView(KMScrollView& scrollView) = 0;
    // The page for an index; try scrollView.dequeueReusablePage() first.
    virtual std::shared_ptr<platform::View> scrollViewPageAtIndex(KMScrollView& scrollView, long index) = 0;
    // The natural size of the page's content; a zero width or height means the page's size.
    virtual platform::Size scrollViewSizeOfPageAtIndex(KMScrollView&, long) { return {}; }
};

class KMScrollViewDelegate {
public:
    virtual ~KMScrollViewDelegate() = default;
    virtual void scrollViewDidMoveToPageAtIndex(KMScrollView& scrollView, long index) = 0;
    virtual void scrollViewTouchedDown(KMScrollView&, const platform::Touch&) {}
    virtual void scrollViewWillBeginDragging(KMScrollView&) {}
    virtual void scrollViewDidEndDragging(KMScrollView&, bool /*willDecelerate*/) {}
    virtual void scrollViewTouchedUpInside(KMScrollView&, const platform::Touch&) {}
    virtual void scrollViewTapped(KMScrollView&, const platform::Touch&) {}
    // NO forbids zooming.
    virtual bool scrollViewShouldZoom(KMScrollView&) { return true; }
    virtual void scrollViewDidBeginZooming(KMScrollView&) {}
    virtual void scrollViewDidEndZooming(KMScrollView&) {}
    virtual void scrollViewDidEndDecelerating(KMScrollView&) {}
    virtual void scrollViewWillRotate(KMScrollView&, int /*toOrientation*/) {}
    virtual void scrollViewDidRotate(KMScrollView&) {}
    // Declared for owners that hold pages; the scroll view never sends them.
    virtual void scrollViewDidBeginHolding(KMScrollView&) {}
    virtual void scrollViewDidEndHolding(KMScrollView&) {}
    virtual bool scrollViewShouldAutorotateToInterfaceOrientation(KMScrollView&, int) { return true; }
    // The first finger down while a slideshow runs.
    virtual void pauseAction() {}
};

class KMScrollView : public platform::View {
public:
    static constexpr double kPageSpacing = 40;
    static constexpr double kAnimationInterval = 0.005;
    static constexpr double kTapDelay = 0.2;
    static constexpr double kFlickDuration = 0.4;
    static constexpr double kSpringDuration = 0.3;
    static constexpr double kRotationDuration = 0.3;

    explicit KMScrollView(const platform::Rect& frame = {});
    ~KMScrollView() override;
    std::string className() const override { return "KMScrollView"; }

    KMScrollViewDataSource* dataSource() const { return dataSource_; }
    // Stores and reloads.
    void setDataSource(KMScrollViewDataSource* dataSource);
    KMScrollViewDelegate* delegate() const { return delegate_; }
    void setDelegate(KMScrollViewDelegate* delegate) { delegate_ = delegate; }

    long centerPageIndex() const { return centerPageIndex_; }
    void setCenterPageIndex(long index);
    // The centre page, made through the data source when needed.
    platform::View* centerPage();
    // An existing page within one of the centre; never makes one.
    platform::View* pageAtIndex(long index);
    long numberOfPages();
    // Centre and existing neighbours by index, making missing ones.
    std::map<long, platform::View*> visiblePages();
    std::shared_ptr<platform::View> dequeueReusablePage();
    void reloadData();
    // Back to rest over 0.3 s.
    void zoomToFit();
    void cancelTouches();

    bool zoomed() const { return kmscroll::isZoomed(pageEdges_); }
    double pageSpacing() const { return pageSpacing_; }
    void setPageSpacing(double spacing) { pageSpacing_ = spacing; }
    bool scrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on) { scrollEnabled_ = on; }
    bool zoomEnabled() const { return zoomEnabled_; }
    void setZoomEnabled(bool on) { zoomEnabled_ = on; }
    bool rotateEnabled() const { return rotateEnabled_; }
    void setRotateEnabled(bool on) { rotateEnabled_ = on; }
    int orientation() const { return orientation_; }
    void setOrientation(int orientation) { setOrientation(orientation, true); }
    void setOrientation(int orientation, bool animated);

    // Slides one page toward `target` (forward: the next page) over 0.4 s.
    void animate(long target, bool forward);
    // One slideshow step: on to the next page, from the last back to the first.
    void performAnimation();
    bool slideShowFlag() const { return iSSlideShowProgress_; }
    void setSlideShowFlag(bool on) { iSSlideShowProgress_ = on; }

    // ---- state for the owner and tests ----
    const platform::EdgeInsets& pageEdges() const { return pageEdges_; }
    bool isAnimating() const { return animationTimer_ != nullptr; }
    bool isDragging() const { return dragging_; }
    bool isZooming() const { return zooming_; }
    long pageArrayIndex() const { return pageArrayIndex_; }
    size_t reuseQueueSize() const { return pageQueue_.size(); }
    unsigned touchCount() const { return touchCount_; }

    // ---- view ----
    void layoutSubviews() override;
    void touchesBegan(const std::vector<platform::Touch>& touches, const platform::Event& event) override;
    void touchesMoved(const std::vector<platform::Touch>& touches, const platform::Event& event) override;
    void touchesEnded(const std::vector<platform::Touch>& touches, const platform::Event& event) override;
    void touchesCancelled(const std::vector<platform::Touch>& touches, const platform::Event& event) override;
    void willMoveToSuperview(platform::View* newSuperview) override;

private:
    platform::Size pageSize() const;
    bool flipped() const { return kmscroll::isFlipped(orientation_); }
    platform::Rect frameOfPageAtIndex(long index);
    double overflowOfPage(long index);
    platform::View* pageAtIndexCreate(long index, bool create);
    void enqueuePageAtIndex(long index);
    void moveToPageAtIndex(long index, bool resetEdges);
    void layoutPage();
    void layoutAdjacentPages();
    platform::AffineTransform rotation() const;

    bool canZoom();
    void updateZooming(const platform::EdgeInsets& edges);
    void startAnimationTo(const platform::EdgeInsets& change, double duration);
    void animationTick();
    void stopAnimation(bool resetEdges);
    void cancelTapTimer();
    void endDragging(bool willDecelerate);

    platform::Point locationOf(const platform::Touch& touch) const;
    // Lets go of the tracked fingers among `touches`; the last one let go, if any.
    std::optional<platform::Touch> releaseTouches(const std::vector<platform::Touch>& touches);
    bool isFirstPage() { return centerPageIndex_ == 0; }
    bool isLastPage() { return centerPageIndex_ >= numberOfPages() - 1; }
    kmscroll::TargetInput targetInput();
    platform::EdgeInsets fingerBox() const;

    long centerPageIndex_ = 0;
    long visiblePageIndex_ = -1;
    bool scrollEnabled_ = true;
    bool zoomEnabled_ = true;
    bool rotateEnabled_ = true;
    double pageSpacing_ = kPageSpacing;
    int orientation_ = 1;
    KMScrollViewDelegate* delegate_ = nullptr;
    KMScrollViewDataSource* dataSource_ = nullptr;
    std::vector<std::shared_ptr<platform::View>> pages_;  // null: the empty marker
    std::vector<std::shared_ptr<platform::View>> pageQueue_;
    long maxPages_ = 3;
    long pageArrayIndex_ = 0;
    std::shared_ptr<platform::Timer> tapTimer_;
    std::shared_ptr<platform::Timer> animationTimer_;
    double animationStartTime_ = 0;
    double animationDuration_ = 0;
    platform::EdgeInsets animateEdges_;
    platform::EdgeInsets pageEdges_;
    platform::EdgeInsets pageStartEdges_;
    platform::EdgeInsets touchEdges_;
    platform::EdgeInsets touchStartEdges_;
    unsigned touchCount_ = 0;
    // The tracked fingers (copies, kept current as they move), by place.
    std::optional<platform::Touch> touch1_, touch2_;
    bool dragging_ = false;
    bool zooming_ = false;
    bool iSSlideShowProgress_ = false;
};
