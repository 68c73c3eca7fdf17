/*
 * Shows one page and its two neighbours and lets fingers drag, turn and zoom them. The pages sit
 * in a ring of three slots around the centre, and nearly all movement is a change of pageEdges_
 * followed by a layout that places the pages from it. Touches set the edges directly; on release a
 * timer animates them to a target, and stopAnimation then picks the page they point to and hands
 * it to moveToPageAtIndex. The delegate hears of a new centre from the layout, once that page
 * exists. Start edges must be taken anew whenever the number of fingers changes, since later
 * positions are measured from them.
 */
#include "media/KMScrollView.h"

#include <cmath>
#include <cstdlib>

using platform::EdgeInsets;
using platform::Point;
using platform::Rect;
using platform::Size;
using platform::Touch;

namespace {

// Places a page at `rect` (in the scroll view), turned by `rotation` around its centre.
void placePage(platform::View& page, const Rect& rect, const platform::AffineTransform& rotation, bool sideways) {
    // Bounds and centre are set with the transform cleared, and the turn is applied last.
    // Sideways, the bounds swap the sides of the rectangle: to cover 240 x 480 on screen the page
    // itself is 480 x 240 and is turned by a quarter.
    if (rotation.isIdentity()) {
        page.setTransform(rotation);
        page.setFrame(rect);
        return;
    }
    page.setTransform(platform::AffineTransform::identity());
    const Size size = sideways ? Size{rect.size.height, rect.size.width} : rect.size;
    page.setBounds({0, 0, size.width, size.height});
    page.setCenter(rect.center());
    page.setTransform(rotation);
}

Rect offsetRect(Rect r, double dx, double dy) {
    r.origin.x += dx;
    r.origin.y += dy;
    return r;
}

}  // namespace

KMScrollView::KMScrollView(const Rect& frame) : platform::View(frame), pages_(3) {
    setClipsToBounds(true);
    setMultipleTouchEnabled(true);
    setUserInteractionEnabled(true);
}

KMScrollView::~KMScrollView() {
    // Both timer callbacks hold a raw `this`, so neither may outlive the view.
    if (animationTimer_) animationTimer_->invalidate();
    if (tapTimer_) tapTimer_->invalidate();
}

// ---- data ---------------------------------------------------------------------------------------

void KMScrollView::setDataSource(KMScrollViewDataSource* dataSource) {
    dataSource_ = dataSource;
    reloadData();
}

// Asks the data source on each call and keeps no copy, so the count can differ between two calls.
// A negative answer counts as no pages.
long KMScrollView::numberOfPages() { return dataSource_ ? std::max(0L, dataSource_->numberOfPagesInScrollView(*this)) : 0; }

void KMScrollView::setCenterPageIndex(long index) {
    // An index outside the pages has no page to show: the centre stays where it is.
    if (index < 0 || index >= numberOfPages()) return;
    // With a finger down the edges are converted instead of cleared, so that the page does not
    // jump away under it. With no finger down, the current index also brings a displaced page back
    // to rest.
    moveToPageAtIndex(index, touchCount_ == 0);
}

platform::View* KMScrollView::centerPage() { return pageAtIndexCreate(centerPageIndex_, true); }

platform::View* KMScrollView::pageAtIndex(long index) { return pageAtIndexCreate(index, false); }

// Creates the pages that are still lacking. At the first and last page, the neighbour that does
// not exist is left out of the map.
std::map<long, platform::View*> KMScrollView::visiblePages() {
    std::map<long, platform::View*> pages;
    for (long i = centerPageIndex_ - 1; i <= centerPageIndex_ + 1; ++i) {
        if (platform::View* page = pageAtIndexCreate(i, true)) pages[i] = page;
    }
    return pages;
}

// Hands out the page queued last and drops it from the queue, so it cannot be given out twice.
std::shared_ptr<platform::View> KMScrollView::dequeueReusablePage() {
    if (pageQueue_.empty()) return nullptr;
    auto page = pageQueue_.back();
    pageQueue_.pop_back();
    return page;
}

void KMScrollView::reloadData() {
    if (!dataSource_) return;
    for (auto& page : pages_) {
        if (!page) continue;
        pageQueue_.push_back(page);
        page->removeFromSuperview();
        page = nullptr;
    }
    // No page has this index, so the next layout reports the centre to the delegate again even if
    // its index has not changed.
    visiblePageIndex_ = -1;
    // Cleared before cancelTouches: outside a slideshow, an animation stopped there then finds
    // edges at rest and does not turn the page.
    pageEdges_ = {};
    pageStartEdges_ = {};
    cancelTouches();
    setNeedsLayout();
}

platform::View* KMScrollView::pageAtIndexCreate(long index, bool create) {
    // The lookup depends on the current centre and its slot. A result of null means there is no
    // such page, it is not next to the centre, it was not to be created, or the data source gave
    // none.
    const long slot = kmscroll::slotOfPage(index, centerPageIndex_, numberOfPages(), pageArrayIndex_);
    if (slot < 0) return nullptr;
    if (pages_[slot] || !create || !dataSource_) return pages_[slot].get();
    auto page = dataSource_->scrollViewPageAtIndex(*this, index);
    if (!page) return nullptr;
    page->setMultipleTouchEnabled(true);
    // A centre page created in the middle of a zoom must leave its touches to the scroll view, as
    // updateZooming arranges for one that already exists.
    page->setUserInteractionEnabled(!zooming_ || index != centerPageIndex_);
    addSubview(page);
    pages_[slot] = page;
    return page.get();
}

// Takes a page off the screen and keeps it for reuse. It finds the slot through the current
// centre, so it has to run before the centre moves.
void KMScrollView::enqueuePageAtIndex(long index) {
    const long slot = kmscroll::slotOfPage(index, centerPageIndex_, numberOfPages(), pageArrayIndex_);
    if (slot < 0 || !pages_[slot]) return;
    pageQueue_.push_back(pages_[slot]);
    pages_[slot]->removeFromSuperview();
    pages_[slot] = nullptr;
}

// ---- geometry -----------------------------------------------------------------------------------

Size KMScrollView::pageSize() const { return kmscroll::pageSize(bounds().size, orientation_); }

Rect KMScrollView::frameOfPageAtIndex(long index) {
    // Stays 0 x 0 without a data source, and the page then gets the full page size.
    Size natural;
    if (dataSource_) natural = dataSource_->scrollViewSizeOfPageAtIndex(*this, index);
    return kmscroll::frameOfPage(natural, bounds().size, orientation_);
}

double KMScrollView::overflowOfPage(long index) {
    // A neighbour that does not exist has no overflow, so callers may ask for c - 1 and c + 1 at
    // either end.
    if (index < 0 || index >= numberOfPages()) return 0;
    return kmscroll::overflowForFrame(frameOfPageAtIndex(index), orientation_);
}

platform::AffineTransform KMScrollView::rotation() const {
    switch (orientation_) {
        case 2: return platform::AffineTransform::makeRotation(-M_PI);
        case 3: return platform::AffineTransform::makeRotation(M_PI / 2);
        case 4: return platform::AffineTransform::makeRotation(3 * M_PI / 2);
        default: return platform::AffineTransform::identity();
    }
}

// ---- moving the centre --------------------------------------------------------------------------

void KMScrollView::moveToPageAtIndex(long n, bool resetEdges) {
    const long c = centerPageIndex_;
    if (resetEdges) {
        pageEdges_ = {};
        pageStartEdges_ = {};
        zooming_ = false;
        setNeedsLayout();
    } else if (n != c) {
        // Computed while centerPageIndex_ still names the old page, whose edges these are.
        const EdgeInsets e = kmscroll::edgesForNewCentre(pageEdges_, n, c, overflowOfPage(n), overflowOfPage(c),
                                                         pageSize().width, pageSpacing_, flipped());
        pageEdges_ = e;
        pageStartEdges_ = e;
        zooming_ = false;
    }
    if (n == c) return;
    if (std::labs(n - c) > 1)
        reloadData();
    else if (n == c + 1)
        enqueuePageAtIndex(c - 1);
    else if (n == c - 1)
        enqueuePageAtIndex(c + 1);
    // After a reload the new centre lies outside the old ring: its slot is -1, which wraps to 2.
    const long slot = kmscroll::slotOfPage(n, c, numberOfPages(), pageArrayIndex_);
    // Changed together with centerPageIndex_, and after the old page was queued: slot lookups are
    // right only while the two belong together.
    pageArrayIndex_ = kmscroll::wrapSlot(slot);
    centerPageIndex_ = n;
    // The page that had the centre's place takes touches again.
    for (auto& page : pages_)
        if (page) page->setUserInteractionEnabled(true);
    setNeedsLayout();
}

// ---- layout -------------------------------------------------------------------------------------

void KMScrollView::layoutSubviews() {
    platform::View::layoutSubviews();
    const Size page = pageSize();
    // Every formula divides by the page's width and height.
    if (!dataSource_ || page.width <= 0 || page.height <= 0 || numberOfPages() == 0) return;
    layoutPage();
    layoutAdjacentPages();
    // Runs after the pages are placed, and once per new centre. If the data source gave no centre
    // page, nothing is reported and a later layout tries again.
    if (visiblePageIndex_ != centerPageIndex_ && pageAtIndexCreate(centerPageIndex_, false)) {
        visiblePageIndex_ = centerPageIndex_;
        if (delegate_) delegate_->scrollViewDidMoveToPageAtIndex(*this, centerPageIndex_);
    }
}

void KMScrollView::layoutPage() {
    platform::View* page = pageAtIndexCreate(centerPageIndex_, true);
    if (!page) return;
    const bool sideways = orientation_ == 3 || orientation_ == 4;
    // Edges are kept along the page's own axes. Sideways, the page's left and right run along the
    // view's y axis, so the two offsets change places.
    const double ox = sideways ? pageEdges_.top : pageEdges_.left;
    const double oy = sideways ? pageEdges_.left : pageEdges_.top;
    const Rect f = frameOfPageAtIndex(centerPageIndex_);
    Rect shown;
    if (!zoomed()) {
        shown = offsetRect(f, ox, oy);
    } else {
        // The resting frame is scaled as a whole, its margins included. With W 320, edges -240 and
        // 240 and a page 240 wide at x 40, the zoom is 2.5 and the page is 600 wide at x -140.
        const double z = kmscroll::zoomFactor(pageEdges_, pageSize().width);
        shown = {ox + f.origin.x * z, oy + f.origin.y * z, f.size.width * z, f.size.height * z};
    }
    placePage(*page, shown, rotation(), sideways);
}

void KMScrollView::layoutAdjacentPages() {
    const long c = centerPageIndex_;
    const double step = pageSize().width + pageSpacing_;
    // The part of the centre page that sticks out grows with its zoom, and the neighbours have to
    // make room for it.
    const double a = overflowOfPage(c) * kmscroll::zoomFactor(pageEdges_, pageSize().width);
    const bool pinched = kmscroll::isPinched(pageEdges_);
    const bool sideways = orientation_ == 3 || orientation_ == 4;
    for (long i : {c - 1, c + 1}) {
        platform::View* page = pageAtIndexCreate(i, true);
        if (!page) continue;
        const bool before = i < c;
        const double apart = step + (a + overflowOfPage(i));
        // Flipped, the page before lies to the right.
        const double shift = before != flipped() ? pageEdges_.left - apart : pageEdges_.right + apart;
        const Rect f = frameOfPageAtIndex(i);
        placePage(*page, sideways ? offsetRect(f, 0, shift) : offsetRect(f, shift, 0), rotation(), sideways);
        // Set on each layout, so the neighbours come back as soon as the centre page is no longer
        // shrunk.
        page->setHidden(pinched);
    }
}

// ---- touches ------------------------------------------------------------------------------------

Point KMScrollView::locationOf(const Touch& touch) const {
    const Point p = touch.locationInView(this);
    // Puts the finger into the page's axes, so the touch code can treat left and right as the
    // paging direction in each orientation.
    if (orientation_ == 3 || orientation_ == 4) return {p.y, p.x};
    return p;
}

EdgeInsets KMScrollView::fingerBox() const {
    EdgeInsets box;
    bool first = true;
    for (const auto* t : {&touch1_, &touch2_}) {
        if (!*t) continue;
        box = first ? kmscroll::boxAt(locationOf(**t)) : kmscroll::boxIncluding(box, locationOf(**t));
        first = false;
    }
    // Two fingers give a square whose side is their distance, one finger a box without size.
    // Moving one finger thus shifts opposite sides equally and cannot zoom.
    return touchCount_ == 2 ? kmscroll::squared(box) : box;
}

void KMScrollView::touchesBegan(const std::vector<Touch>& touches, const platform::Event&) {
    if (touchCount_ == 0 && iSSlideShowProgress_ && delegate_) delegate_->pauseAction();
    if (touchCount_ >= 2) return;  // a third finger is not followed
    // Comes before the start edges are taken: a moving page is caught where it is, and if it has
    // already passed the flick distance its neighbour becomes the centre first.
    stopAnimation(false);
    for (const Touch& touch : touches) {
        if (touchCount_ >= 2) break;
        if ((touch1_ && touch1_->identifier == touch.identifier) || (touch2_ && touch2_->identifier == touch.identifier))
            continue;
        (touch1_ ? touch2_ : touch1_) = touch;
        ++touchCount_;
        bool boxSet = false;
        if (touchCount_ == 1) {
            if (delegate_) delegate_->scrollViewTouchedDown(*this, touch);
            if (scrollEnabled_) {
                touchEdges_ = kmscroll::boxAt(locationOf(touch));
                boxSet = true;
            }
        } else if (scrollEnabled_) {
            touchEdges_ = kmscroll::squared(kmscroll::boxIncluding(touchEdges_, locationOf(touch)));
            boxSet = true;
        }
        if (boxSet) {
            // A second finger starts a new measurement from the present edges; otherwise the jump
            // from a point to a square would move the page.
            touchStartEdges_ = touchEdges_;
            pageStartEdges_ = pageEdges_;
        }
        // The second tap of a double tap calls off the single tap that is still waiting.
        if (touch.tapCount == 2) cancelTapTimer();
    }
}

void KMScrollView::touchesMoved(const std::vector<Touch>& touches, const platform::Event& event) {
    // While an animation runs it alone sets the edges, so finger moves are ignored.
    if (!scrollEnabled_ || touchCount_ == 0 || isAnimating()) return;
    // The current points of the tracked fingers, from this call and the rest of the event.
    for (const auto* list : {&event.touches, &touches}) {
        for (const Touch& t : *list) {
            if (touch1_ && touch1_->identifier == t.identifier) touch1_ = t;
            if (touch2_ && touch2_->identifier == t.identifier) touch2_ = t;
        }
    }
    if (!dragging_) {
        dragging_ = true;
        cancelTapTimer();
        if (delegate_) delegate_->scrollViewWillBeginDragging(*this);
    }
    touchEdges_ = fingerBox();
    const EdgeInsets& S = touchEdges_;
    EdgeInsets candidate = pageEdges_;
    // Measured from the start of the gesture, not from the previous move. Two fingers going from
    // 100 to 160 points apart widen their square by 30 on each side; from rest that asks for left
    // -30 and right 30, a zoom of 1.1875 at W 320.
    candidate.left = pageStartEdges_.left + (S.left - touchStartEdges_.left);
    candidate.right = pageStartEdges_.right + (S.right - touchStartEdges_.right);
    // One finger on an unzoomed page moves it only along the paging direction; top and bottom keep
    // their values.
    if ((touchCount_ == 2 || zoomed()) && zoomEnabled_) {
        candidate.top = pageStartEdges_.top + (S.top - touchStartEdges_.top);
        candidate.bottom = pageStartEdges_.bottom + (S.bottom - touchStartEdges_.bottom);
    }
    kmscroll::ResistInput in;
    in.candidate = candidate;
    // Damping starts from the edges now shown, so further moves bring a pulled page gradually
    // closer to the finger.
    in.current = pageEdges_;
    in.W = pageSize().width;
    in.H = pageSize().height;
    in.twoFingers = touchCount_ == 2;
    in.firstPage = isFirstPage();
    in.lastPage = isLastPage();
    in.flipped = flipped();
    const EdgeInsets result = kmscroll::resistPageEdges(in);
    // A refused zoom leaves the last edges in place, while the drag itself goes on.
    if (kmscroll::isZoomed(result) && !canZoom()) return;
    pageEdges_ = result;
    updateZooming(result);
    setNeedsLayout();
}

// Lets go of the tracked fingers among `touches` and returns the last of them. Others, such as a
// third finger, are skipped and leave the count alone; if none was tracked the result is empty.
std::optional<Touch> KMScrollView::releaseTouches(const std::vector<Touch>& touches) {
    std::optional<Touch> released;
    for (const Touch& touch : touches) {
        if (touch1_ && touch1_->identifier == touch.identifier) {
            touch1_.reset();
        } else if (touch2_ && touch2_->identifier == touch.identifier) {
            touch2_.reset();
        } else {
            continue;
        }
        --touchCount_;
        released = touch;
    }
    return released;
}

void KMScrollView::touchesEnded(const std::vector<Touch>& touches, const platform::Event&) {
    const std::optional<Touch> ended = releaseTouches(touches);
    if (!ended) return;
    if (touchCount_ == 0) {
        if (ended->tapCount == 1 && !dragging_) {
            if (delegate_) delegate_->scrollViewTouchedUpInside(*this, *ended);
            cancelTapTimer();
            std::weak_ptr<platform::View> weak = weak_from_this();
            const Touch tap = *ended;
            // The tap is held back for kTapDelay because a second one may follow, which
            // touchesBegan uses to cancel this timer. The touch is copied, as the callback runs
            // after this method has returned.
            tapTimer_ = platform::MainLoop::main().scheduleTimer(kTapDelay, false, [this, weak, tap](platform::Timer&) {
                if (weak.expired()) return;
                tapTimer_.reset();
                if (delegate_) delegate_->scrollViewTapped(*this, tap);
            });
        } else if (ended->tapCount == 2 && canZoom()) {
            if (zoomed())
                zoomToFit();
            else
                startAnimationTo(kmscroll::zoomPageEdgesTo(locationOf(*ended), pageSize().width, pageSize().height),
                                 kFlickDuration);
        }
        // Comes after the tap test above, which still needs to know whether the finger had
        // dragged.
        endDragging(true);
    } else {
        // The remaining finger pans on from where it is.
        const Touch& remaining = touch1_ ? *touch1_ : *touch2_;
        touchEdges_ = kmscroll::boxAt(locationOf(remaining));
        touchStartEdges_ = touchEdges_;
        pageStartEdges_ = pageEdges_;
    }
    // A shrunk page springs back as soon as one finger lifts, while a gap waits until the last one
    // is gone. If a double tap has already started an animation, startAnimationTo ignores this
    // second request.
    if ((kmscroll::isPinched(pageEdges_) || (touchCount_ == 0 && kmscroll::isPulled(pageEdges_))) && scrollEnabled_) {
        const bool flicked = kmscroll::isFlicked(pageEdges_, isFirstPage(), isLastPage(), flipped());
        startAnimationTo(kmscroll::pageEdgesForAnimation(targetInput()), flicked ? kFlickDuration : kSpringDuration);
    }
}

void KMScrollView::touchesCancelled(const std::vector<Touch>& touches, const platform::Event&) {
    // As long as one tracked finger remains, the gesture goes on.
    if (!releaseTouches(touches) || touchCount_ > 0) return;
    stopAnimation(true);
    endDragging(false);
    pageEdges_ = {};
    // Follows the reset of the edges, because updateZooming looks at them to decide that the zoom
    // is over.
    updateZooming({});
    setNeedsLayout();
}

void KMScrollView::cancelTouches() {
    stopAnimation(true);
    endDragging(false);
    updateZooming({});
    touch1_.reset();
    touch2_.reset();
    touchCount_ = 0;
}

void KMScrollView::endDragging(bool willDecelerate) {
    // Keeps begin and end paired for the delegate: a touch that never became a drag reports no
    // end.
    if (!dragging_) return;
    dragging_ = false;
    if (delegate_) delegate_->scrollViewDidEndDragging(*this, willDecelerate);
}

void KMScrollView::cancelTapTimer() {
    if (!tapTimer_) return;
    tapTimer_->invalidate();
    tapTimer_.reset();
}

kmscroll::TargetInput KMScrollView::targetInput() {
    kmscroll::TargetInput in;
    const long c = centerPageIndex_;
    in.edges = pageEdges_;
    in.startEdges = pageStartEdges_;
    in.W = pageSize().width;
    in.spacing = pageSpacing_;
    in.overflowCentre = overflowOfPage(c);
    // Flipped, the page before lies to the right, so a move to the left heads for c - 1.
    in.overflowNext = overflowOfPage(flipped() ? c - 1 : c + 1);
    in.overflowPrevious = overflowOfPage(flipped() ? c + 1 : c - 1);
    in.firstPage = isFirstPage();
    in.lastPage = isLastPage();
    in.flipped = flipped();
    return in;
}

// ---- zooming and animation ----------------------------------------------------------------------

bool KMScrollView::canZoom() {
    if (!zoomEnabled_) return false;
    // The delegate is asked only while no zoom is under way, so a zoom once begun is not refused
    // halfway.
    return zooming_ || !delegate_ || delegate_->scrollViewShouldZoom(*this);
}

// Keeps zooming_ in step with the edges and tells the delegate when it changes. `edges` may also
// be the change of an animation about to start: a double tap thus counts as zooming from its first
// moment, though the page is still at rest. The end is judged by the current edges alone, so
// pageEdges_ must be set before the call.
void KMScrollView::updateZooming(const EdgeInsets& edges) {
    platform::View* page = pageAtIndexCreate(centerPageIndex_, false);
    if (!zooming_ && (zoomed() || kmscroll::isZoomed(edges))) {
        zooming_ = true;
        // While zoomed, the scroll view itself takes the fingers that land on the page.
        if (page) page->setUserInteractionEnabled(false);
        if (delegate_) delegate_->scrollViewDidBeginZooming(*this);
    } else if (zooming_ && !zoomed()) {
        zooming_ = false;
        if (page) page->setUserInteractionEnabled(true);
        if (delegate_) delegate_->scrollViewDidEndZooming(*this);
    }
}

void KMScrollView::zoomToFit() { startAnimationTo(kmscroll::negated(pageEdges_), kSpringDuration); }

void KMScrollView::startAnimationTo(const EdgeInsets& change, double duration) {
    // The first animation wins: a request made while one runs is dropped, not queued.
    if (animationTimer_) return;
    // The animation adds a growing part of `change` to these edges, so they stay fixed until it
    // ends.
    pageStartEdges_ = pageEdges_;
    updateZooming(change);
    cancelTapTimer();
    animateEdges_ = change;
    animationDuration_ = duration;
    platform::MainLoop& loop = platform::MainLoop::main();
    animationStartTime_ = loop.now();
    std::weak_ptr<platform::View> weak = weak_from_this();
    // Holds the view weakly, so the timer does not keep it alive and a tick after its end does
    // nothing.
    animationTimer_ = loop.scheduleTimer(kAnimationInterval, true, [this, weak](platform::Timer&) {
        if (!weak.expired()) animationTick();
    });
}

void KMScrollView::animationTick() {
    // Progress from elapsed loop time, so late ticks do not slow the animation.
    const double t = platform::MainLoop::main().now() - animationStartTime_;
    const double p = kmscroll::easeOut(t, animationDuration_);
    pageEdges_ = kmscroll::add(pageStartEdges_, kmscroll::scaled(animateEdges_, p));
    setNeedsLayout();
    if (p < 1) return;
    // Places the pages at their final edges while the old centre still counts; stopAnimation may
    // then change the centre. The delegate is told last, when the new index is set.
    layoutIfNeeded();
    stopAnimation(false);
    if (delegate_) delegate_->scrollViewDidEndDecelerating(*this);
}

void KMScrollView::stopAnimation(bool resetEdges) {
    if (!animationTimer_) return;
    // Dropped before anything else, because a move over more than one page comes back here through
    // reloadData and must then return at once.
    animationTimer_->invalidate();
    animationTimer_.reset();
    updateZooming({});
    const long c = centerPageIndex_;
    const long count = numberOfPages();
    long target = c;
    if (iSSlideShowProgress_) {
        // A slideshow goes by the index and not by the edges: with 12 pages, page 11 is followed
        // by page 0. A single page has nowhere to go.
        target = c + 1 >= count ? 0 : c + 1;
        if (target == c) return;
    } else {
        target = kmscroll::realPageIndex(pageEdges_, c, count, flipped());
        // A shrunk page goes on with its own index: with resetEdges it returns to rest at once,
        // without it the call changes nothing.
        if (target == c && !kmscroll::isPinched(pageEdges_)) return;
    }
    moveToPageAtIndex(target, resetEdges);
}

void KMScrollView::willMoveToSuperview(platform::View* newSuperview) {
    // A view taken off the screen must not go on animating, so it settles at once with its edges
    // at rest.
    if (!newSuperview) stopAnimation(true);
}

// ---- slides and slideshow -----------------------------------------------------------------------

void KMScrollView::animate(long target, bool forward) {
    // The same distance at which the layout places a neighbour. Forward from rest, with W 320,
    // spacing 40 and no overflow, the edges end at -360.
    const double D = overflowOfPage(centerPageIndex_) + overflowOfPage(target) + pageSize().width + pageSpacing_ +
                     pageEdges_.left;
    const double change = forward ? -D : D;
    startAnimationTo({0, change, 0, change}, kFlickDuration);
}

void KMScrollView::performAnimation() {
    // Set before the slide starts, since stopAnimation reads it to choose the next page.
    iSSlideShowProgress_ = true;
    pageEdges_ = {};
    const long c = centerPageIndex_;
    animate(c + 1 >= numberOfPages() ? 0 : c + 1, true);
}

// ---- orientation --------------------------------------------------------------------------------

void KMScrollView::setOrientation(int orientation, bool animated) {
    if (orientation == orientation_ || orientation < 1 || orientation > 4) return;
    // The delegate hears this while the old orientation still holds, and scrollViewDidRotate once
    // the new one is set. A value outside 1 to 4, or the present one, gives neither call.
    if (delegate_) delegate_->scrollViewWillRotate(*this, orientation);
    orientation_ = orientation;
    if (animated) {
        std::weak_ptr<platform::View> weak = weak_from_this();
        platform::View::animate(kRotationDuration, [this] { layoutPage(); },
                                [this, weak](bool) {
                                    // The view may be gone by the time the rotation animation
                                    // ends.
                                    if (!weak.expired() && delegate_) delegate_->scrollViewDidRotate(*this);
                                });
    } else {
        if (delegate_) delegate_->scrollViewDidRotate(*this);
        setNeedsLayout();
    }
}
