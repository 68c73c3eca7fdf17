// The horizontal pager: creation, page slots and their re-use, the end of swipes and of
// programmatic scrolls, the forced bounce, programmatic moves, layout and the swipe transition.

#include "media/ESHorizontalBrowserView.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ui/KeyCommand.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "screens/ZVCustomWebPage.h"
#include "screens/ZVNewsArticleView.h"
#include "screens/ZVScreensShellSeam.h"
#include "screens/ZVSectionViewController.h"
#include "templates/ZVBridgeAnswer.h"

#include <algorithm>
#include <cmath>

namespace {

using platform::Rect;
using platform::View;

// The page view with a refill flag and a page that reports when it finished; the slideshow page
// is none.
ZVNewsArticleView* articlePage(View* view) { return dynamic_cast<ZVNewsArticleView*>(view); }

// True means the reader may swipe onto the page. A slot without a page view counts as unfinished,
// so swiping towards it bounces; a page view of another kind has no finish report to wait for and
// counts as finished.
bool hasFinished(View* view) {
    ZVNewsArticleView* page = articlePage(view);
    if (!page) return view != nullptr;
    // An ad page is no page of ours and may never say it is ready: the reader moves onto it as
    // it loads.
    if (page->isAdPage) return true;
    // A page whose time to finish ran out counts as finished, as it does for its screen.
    if (ZVCustomWebPage* web = page->webPage()) return web->isAppsURLFinishCalled || web->isPageLoadedWithTimerExpire;
    if (ZLNativeUIView* native = page->nativeUIView()) return native->isAppsURLFinishCalled;
    // An article page with neither web nor native content has nothing that could report a finish,
    // and waiting for it would lock the reader out.
    return true;
}

bool delayedScrollOn() { return ZVAppSettingsManager::sharedInstance().shouldEnableDelayedScroll(); }

}  // namespace

// ---- creation -------------------------------------------------------------------------------------

ESHorizontalBrowserView::ESHorizontalBrowserView(const Rect& frame) : View(frame) {}

std::shared_ptr<ESHorizontalBrowserView> ESHorizontalBrowserView::create(const Rect& frame,
                                                                         ESHorizontalBrowserViewDatasource* datasource,
                                                                         ESHorizontalBrowserViewDelegate* delegate,
                                                                         int32_t startIndex) {
    // Creation takes two steps because setUp schedules timers through weak_from_this(), which
    // yields an empty pointer until a shared pointer owns the pager.
    std::shared_ptr<ESHorizontalBrowserView> browser(new ESHorizontalBrowserView(frame));
    browser->setUp(datasource, delegate, startIndex);
    return browser;
}

ESHorizontalBrowserView::~ESHorizontalBrowserView() {
    // The scroller and the recognizer may be held elsewhere and outlive the pager, so they must
    // not keep it as their delegate.
    for (auto& timer : mDelayedFills) timer->invalidate();
    if (mPendingJump) mPendingJump->timer->invalidate();
    if (mPan) mPan->setDelegate(nullptr);
    if (mScrollView) mScrollView->setDelegate(nullptr);
}

void ESHorizontalBrowserView::setUp(ESHorizontalBrowserViewDatasource* datasource,
                                    ESHorizontalBrowserViewDelegate* delegate, int32_t startIndex) {
    // These come first, since numberOfItems and the page loop below already call them.
    mDatasource = datasource;
    mDelegate = delegate;
    setUserInteractionEnabled(true);

    mScrollView = std::make_shared<ZVCustomScroller>(Rect(0, 0, bounds().width(), bounds().height()));
    mScrollView->setShowsHorizontalScrollIndicator(false);
    mScrollView->setShowsVerticalScrollIndicator(false);
    mScrollView->setPagingEnabled(true);
    mScrollView->setBounces(true);
    mScrollView->setDirectionalLockEnabled(true);
    mScrollView->setUserInteractionEnabled(true);
    mScrollView->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    mScrollView->setDelegate(this);
    addSubview(mScrollView);

    const long count = numberOfItems();
    // A start index outside the pages is taken as the nearest page.
    const long start = count > 0 ? std::clamp<long>(startIndex, 0, count - 1) : 0;
    mCurrentIndex = start;
    mScrollView->setContentSize({count * pageWidth(), mScrollView->bounds().height()});

    // Up to three neighbouring pages get page views, shifted inwards at the ends. With 13 pages,
    // start 0 gives 0, 1, 2; start 5 gives 4, 5, 6; start 12 gives 10, 11, 12. With two pages and
    // start 1, the maximum keeps the first at 0.
    long first = 0;
    if (start < 1) first = 0;
    else if (start + 1 < count) first = start - 1;
    else first = std::max<long>(start - 2, 0);
    for (long i = first; i < count && i < first + 3; ++i) {
        std::shared_ptr<View> page = mDatasource ? mDatasource->browserViewItemForIndex(*this, i) : nullptr;
        if (!page) continue;
        page->setUserInteractionEnabled(true);
        // The tag is what ties a page view to its page: tag minus kPageTagBase is the index, and
        // viewAtIndex finds views by nothing else.
        page->setTag(kPageTagBase + static_cast<int>(i));
        page->setFrame(rectForIndex(i));
        mScrollView->addSubview(page);
        // A delegate that knows about templates gets its pages filled at once where the template
        // is there; the others are marked, and updateViewIfRequired fills them once it is known.
        // For other delegates the start page goes ahead of its neighbours.
        if (delegateResponds(ESHorizontalBrowserCall::isTemplateAvailableForIndex)) {
            if (mDelegate->isTemplateAvailableForIndex(i)) fill(*page, i);
            else if (ZVNewsArticleView* article = articlePage(page.get())) article->needUpdate = true;
        } else if (delegateResponds(ESHorizontalBrowserCall::updateDataForView)) {
            // The start page first; its neighbours a moment later, so that it renders alone.
            if (i == start) fill(*page, i);
            else scheduleFill(page, kNeighbourFillDelay, 0);
        }
    }
    // Set after the content size, which has to reach as far as the start page for the offset to
    // lie within it.
    mScrollView->setContentOffset({start * pageWidth(), 0});

    // With a transition configured, the pan drives handleTransition, which moves the page views
    // itself; the pan made for the section menu has no action.
    if (ZVAppSettingsManager::sharedInstance().pageTransitionInfo().is_object()) {
        mPan = std::make_shared<platform::PanGestureRecognizer>([this](platform::GestureRecognizer& r) { handleTransition(r); });
    } else if (auto menu = ZVScreensShellSeam::sectionViewController(); menu && !menu->pages().empty()) {
        // The section menu's swipe pages: the pan only recognizes beside the scroller's paging.
        mPan = std::make_shared<platform::PanGestureRecognizer>();
    }
    if (mPan) {
        mPan->setDelegate(this);
        mScrollView->addGestureRecognizer(mPan);
    }
    // Stays locked until the first scroll ends or moveToIndex or resetFrame runs.
    scrollingLocked = true;
    mScrollView->setDirectionalLockEnabled(true);
    // The flag is the application's, so one left set by an earlier pager would keep this one from
    // fetching.
    ZVUtilities::getAppDelegate().setSwipeFetchInProgress(false);
}

// ---- fields ---------------------------------------------------------------------------------------

std::optional<std::string> ESHorizontalBrowserView::startTimeString() const {
    // The time is handed out as a copy made under the lock, so a caller on another thread does not
    // see a half-written text.
    std::lock_guard<std::mutex> lock(mTimeMutex);
    return mStartTimeString;
}

void ESHorizontalBrowserView::setStartTimeString(std::optional<std::string> value) {
    std::lock_guard<std::mutex> lock(mTimeMutex);
    mStartTimeString = std::move(value);
}

// ---- pages and slots ------------------------------------------------------------------------------

double ESHorizontalBrowserView::pageWidth() const { return mScrollView ? mScrollView->bounds().width() : 0; }

long ESHorizontalBrowserView::numberOfItems() {
    const long count = mDatasource ? mDatasource->numberOfItemsInBrowserView(*this) : 0;
    // A negative count from the datasource is taken as no pages, which keeps the index comparisons
    // and the content size valid.
    return std::max<long>(count, 0);
}

View* ESHorizontalBrowserView::viewAtIndex(long index) const { return viewAtIndexShared(index).get(); }

std::shared_ptr<View> ESHorizontalBrowserView::viewAtIndexShared(long index) const {
    // Negative indexes are refused because their tags would fall below kPageTagBase, where views
    // that are not pages may have theirs.
    if (!mScrollView || index < 0) return nullptr;
    for (const auto& view : mScrollView->subviews())
        if (view->tag() == kPageTagBase + index) return view;
    return nullptr;
}

long ESHorizontalBrowserView::currentIndex() const {
    const double width = pageWidth();
    // The fraction is cut off, not rounded: at a width of 400, offset 799 is still page 1 and 800
    // is page 2. A pull left of the first page, such as -50, gives 0. The zero-width case avoids a
    // division by zero before layout.
    return width > 0 ? static_cast<long>(mScrollView->contentOffset().x / width) : 0;
}

Rect ESHorizontalBrowserView::rectForIndex(long index) const {
    const double width = pageWidth();
    return Rect(index * width, 0, width, mScrollView ? mScrollView->bounds().height() : 0);
}

bool ESHorizontalBrowserView::delegateResponds(ESHorizontalBrowserCall call) const {
    return mDelegate && mDelegate->respondsTo(call);
}

void ESHorizontalBrowserView::fill(View& view, long index) {
    // A delegate that does not take this call leaves the view as it is.
    if (delegateResponds(ESHorizontalBrowserCall::updateDataForView)) mDelegate->updateDataForViewAtIndex(view, index);
}

void ESHorizontalBrowserView::moveViewToSlot(View& view, long index) {
    // Frame and tag change together, as lookups go by the tag and the reader sees the frame. The
    // view still holds its former page's content; the caller has to mark or fill it.
    view.setFrame(rectForIndex(index));
    view.setTag(kPageTagBase + static_cast<int>(index));
}

void ESHorizontalBrowserView::markForRefill(View& view) {
    // While mSkipUpdate is set, as during selectItemAtIndex, views change slots without being
    // marked.
    if (!delegateResponds(ESHorizontalBrowserCall::updateDataForView) || mSkipUpdate) return;
    ZVNewsArticleView* page = articlePage(&view);
    if (!page) return;
    ZVCustomWebPage* web = page->webPage();
    // The former page's load is stopped and its finish report withdrawn, so that neither is taken
    // for the page the view now stands for.
    if (web) web->stopLoading();
    page->needUpdate = true;
    if (web) web->isAppsURLFinishCalled = false;
}

void ESHorizontalBrowserView::placeViewsAroundIndex(long index) {
    const long count = numberOfItems();
    if (!mScrollView || index < 0 || index >= count) return;
    // The order is the priority when page views are short: the page itself, then the next one,
    // then the previous one.
    std::vector<long> wanted{index};
    if (index + 1 < count) wanted.push_back(index + 1);
    if (index - 1 >= 0) wanted.push_back(index - 1);
    auto isWanted = [&](long slot) { return std::find(wanted.begin(), wanted.end(), slot) != wanted.end(); };
    for (long slot : wanted) {
        if (viewAtIndex(slot)) continue;
        // The page view farthest from the page takes the empty slot.
        std::shared_ptr<View> stray;
        long strayDistance = -1;
        // After a swipe from page 5 to 6 the views stand at 4, 5 and 6 while 5, 6 and 7 are
        // wanted. Slot 7 is empty, and 4, two pages away, is the one view not wanted, so it moves
        // to 7. Views in wanted slots are not taken, so they keep their content.
        for (const auto& view : mScrollView->subviews()) {
            const long at = view->tag() - kPageTagBase;
            if (view->tag() < kPageTagBase || isWanted(at)) continue;
            if (std::labs(at - index) > strayDistance) {
                stray = view;
                strayDistance = std::labs(at - index);
            }
        }
        if (!stray) return;  // fewer page views than slots: the slot stays empty
        moveViewToSlot(*stray, slot);
        markForRefill(*stray);
    }
}

void ESHorizontalBrowserView::updateViewIfRequired() {
    // Does the refills that markForRefill put off. Keeping the two apart lets views move first and
    // load once the pager knows where it stopped.
    if (!mScrollView || !delegateResponds(ESHorizontalBrowserCall::updateDataForView) || mSkipUpdate) return;
    // A copy: a refill may change the scroller's subviews.
    const auto views = mScrollView->subviews();
    for (const auto& view : views) {
        ZVNewsArticleView* page = articlePage(view.get());
        if (!page || !page->needUpdate || view->tag() < kPageTagBase) continue;
        const long index = view->tag() - kPageTagBase;
        if (delegateResponds(ESHorizontalBrowserCall::isTemplateAvailableForIndex) &&
            !mDelegate->isTemplateAvailableForIndex(index))
            continue;  // stays marked until its template is known
        if (!delayedScrollOn())
            if (ZVCustomWebPage* web = page->webPage()) web->loadHTMLString("");
        mDelegate->updateDataForViewAtIndex(*view, index);
        // Cleared after the delegate has filled the view, so the next call does not load it again.
        page->needUpdate = false;
    }
}

void ESHorizontalBrowserView::updateAllViewForIndex(long index) {
    if (!mScrollView || !delegateResponds(ESHorizontalBrowserCall::updateDataForView)) return;
    const long count = numberOfItems();
    const auto views = mScrollView->subviews();
    for (const auto& view : views) {
        if (!articlePage(view.get()) || view->tag() < kPageTagBase) continue;
        const long own = view->tag() - kPageTagBase;
        // Three consecutive slots have different remainders by 3, so at most one of them takes
        // `index`. For index 7 (remainder 1) a view still at slot 4 is filled with page 7; once
        // the views stand at 6, 7 and 8, each simply gets its own page.
        const bool takesIndex = index >= 0 && index < count && own % 3 == index % 3;
        mDelegate->updateDataForViewAtIndex(*view, takesIndex ? index : own);
    }
}

void ESHorizontalBrowserView::clearNeedUpdate() {
    if (!mScrollView) return;
    // Drops the marks without loading anything.
    for (const auto& view : mScrollView->subviews())
        if (ZVNewsArticleView* page = articlePage(view.get())) page->needUpdate = false;
}

bool ESHorizontalBrowserView::isPageFinished(long index) const { return hasFinished(viewAtIndex(index)); }

// ---- delayed work ---------------------------------------------------------------------------------

void ESHorizontalBrowserView::scheduleFill(const std::shared_ptr<View>& view, double after, double waited) {
    // Both pointers are weak so that a waiting timer keeps neither the pager nor a discarded page
    // view alive.
    std::weak_ptr<View> weakSelf = weak_from_this();
    std::weak_ptr<View> weakPage = view;
    // Filled for the slot it holds when the time comes.
    mDelayedFills.push_back(platform::MainLoop::main().scheduleTimer(after, false, [weakSelf, weakPage, after, waited](platform::Timer&) {
        auto self = std::static_pointer_cast<ESHorizontalBrowserView>(weakSelf.lock());
        auto page = weakPage.lock();
        // By now the view may have left the scroller or lost its page tag; then there is no slot
        // to fill it for.
        if (!self || !page || page->tag() < kPageTagBase || page->superview() != self->mScrollView.get()) return;
        const double sinceStart = waited + after;
        // While the start page is not yet on screen the fill is put off in steps of at most 0.1
        // seconds. `waited` adds up the delays, and the last step is cut to what remains: with
        // 0.04 seconds left, the next try comes after 0.04. At the longest wait, or when
        // cancelDelayedWork fires the timer, the page is filled regardless.
        if (!self->mFillingNow && !self->startPageShown() && sinceStart < kNeighbourFillLongestWait) {
            self->scheduleFill(page, std::min(0.1, kNeighbourFillLongestWait - sinceStart), sinceStart);
            return;
        }
        self->fill(*page, page->tag() - kPageTagBase);
    }));
}

bool ESHorizontalBrowserView::startPageShown() const {
    platform::Window* shownIn = window();
    // Without a window, or when the pager is not part of the top screen, there is no appearance to
    // wait for; true lets the fill go ahead.
    if (!shownIn) return true;
    platform::ViewController* top = platform::topScreen(*shownIn);
    if (!top || !top->isViewLoaded() || !isDescendantOfView(&top->view())) return true;
    return shownIn->showsPagesOf(*top);
}

void ESHorizontalBrowserView::cancelDelayedWork() {
    // The neighbours are filled now rather than never: a page that is never filled never
    // finishes, and the reader could not swipe onto it.
    mFillingNow = true;
    while (!mDelayedFills.empty()) {
        // The timers are moved out first because a fill calls the delegate, and a fill scheduled
        // meanwhile would change the vector being walked; the outer loop picks it up. Timers that
        // have run stay in this list until now, hence the validity check.
        auto fills = std::move(mDelayedFills);
        mDelayedFills.clear();
        for (auto& timer : fills) {
            if (timer->isValid()) timer->fire();
        }
    }
    mFillingNow = false;
    if (mPendingJump) {
        // The jump is given up: every page view goes back to the slot it had.
        mPendingJump->timer->invalidate();
        for (auto& [view, tag] : mPendingJump->tagsBefore) view->setTag(tag);
        mPendingJump.reset();
        mIsMovingToNextOrPrevPage = false;
        setUserInteractionEnabled(true);
    }
}

// ---- scroller events ------------------------------------------------------------------------------

void ESHorizontalBrowserView::scrollViewWillBeginDragging(platform::ScrollView&) {
    // Has to come before the first scroll event of the drag: scrollViewDidScroll looks at the
    // neighbours' finish state and goes by the tags a pending jump has changed.
    cancelDelayedWork();
    mUserScrolling = true;
}

void ESHorizontalBrowserView::bounceTo(double jumpX, double restX) {
    // Setting the offset reports back through scrollViewDidScroll, which would see an unfinished
    // neighbour again and start another bounce. bounceForced, in contrast, stays set until the
    // animation ends.
    mBouncing = true;
    bounceForced = true;
    const double y = mScrollView->contentOffset().y;
    mScrollView->setContentOffset({jumpX, y});
    std::weak_ptr<View> weakSelf = weak_from_this();
    View::animate(kBounceDuration, [this, restX, y] { mScrollView->setContentOffset({restX, y}); },
                  [weakSelf](bool) {
                      if (auto self = std::static_pointer_cast<ESHorizontalBrowserView>(weakSelf.lock())) self->bounceForced = false;
                  });
    mBouncing = false;
}

void ESHorizontalBrowserView::scrollViewDidScroll(platform::ScrollView& scrollView) {
    // Only the reader's drags bounce; the pager's own offsets and programmatic moves never do.
    if (mSkipScrolling || mBouncing || !mUserScrolling || mIsMovingToNextOrPrevPage) return;
    const double width = pageWidth();
    if (width <= 0) return;
    const double offset = scrollView.contentOffset().x;
    // At a width of 400 on page 2 the resting offset is 800. A drag to 810 heads for page 3; if
    // that has not finished, the pager jumps to 800 plus kBounceDistance and animates back to 800.
    // Beyond the first and last page nothing is forced, and the scroller's own bounce remains.
    const double here = mCurrentIndex * width;
    const long count = numberOfItems();
    if (offset > here) {
        const long next = mCurrentIndex + 1;
        if (next >= count || isPageFinished(next)) return;
        bounceTo(here + kBounceDistance, here);
    } else if (offset < here) {
        const long previous = mCurrentIndex - 1;
        if (previous < 0 || isPageFinished(previous)) return;
        bounceTo(here - kBounceDistance, here);
    }
}

void ESHorizontalBrowserView::scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) {
    // A drag let go exactly on a page does not decelerate: its swipe ends here.
    if (!willDecelerate) scrollViewDidEndDecelerating(scrollView);
}

void ESHorizontalBrowserView::scrollViewDidEndDecelerating(platform::ScrollView& scrollView) {
    const double width = pageWidth();
    long k = currentIndex();
    if (std::labs(k - mCurrentIndex) >= 2) {
        // A swipe moves one page at most.
        k = mCurrentIndex + (k > mCurrentIndex ? 1 : -1);
        mBouncing = true;
        scrollView.setContentOffset({k * width, scrollView.contentOffset().y});
        mBouncing = false;
    }
    // Comes before scrollFinished, which hands the view at the new index to the delegate and
    // refills the views marked here.
    placeViewsAroundIndex(k);
    mUserScrolling = false;
    scrollFinished();
}

void ESHorizontalBrowserView::scrollFinished() {
    scrollingLocked = false;
    // With delayed scrolling on and a load still awaited, the swipe is taken back: the pager
    // returns to the page it was on, and neither delegate nor analytics hear of it.
    if (delayedScrollOn() && isAddedNextOrPrevLoadNotification) {
        mBouncing = true;
        mScrollView->setContentOffset({mCurrentIndex * pageWidth(), mScrollView->contentOffset().y});
        mBouncing = false;
        return;
    }
    mSkipScrolling = false;
    const long k = currentIndex();
    const bool changed = k != mCurrentIndex;
    // Sent before mCurrentIndex changes, as the event is about the page being left.
    if (changed) sendPageChangeAnalytics(mCurrentIndex, k);
    mCurrentIndex = k;
    if (delegateResponds(ESHorizontalBrowserCall::selectionStopedToIndex)) {
        // The delegate hears of real page changes, but the fetch is checked at every stop reported
        // here. A swipe that springs back on the last page can thus retry a fetch that found no
        // connection before.
        if (changed) mDelegate->selectionStopedToIndex(k, viewAtIndex(k));
        checkIncrementalFetch(k);
    }
    // The refill follows the delegate's call, so the delegate has already been told of the new
    // page when the views around it load.
    if (changed) updateViewIfRequired();
    else clearNeedUpdate();
}

void ESHorizontalBrowserView::scrollViewDidEndScrollingAnimation(platform::ScrollView&) { programmaticScrollFinished(); }

void ESHorizontalBrowserView::programmaticScrollFinished() {
    scrollingLocked = false;
    // Read before the flag is cleared below; it decides whether the page views need a full refill.
    const bool moving = mIsMovingToNextOrPrevPage;
    // Nothing stays set by a scroll that snaps back.
    mSkipUpdate = false;
    mSkipScrolling = false;
    mIsMovingToNextOrPrevPage = false;
    if (delayedScrollOn() && isAddedNextOrPrevLoadNotification) {
        mBouncing = true;
        mScrollView->setContentOffset({mCurrentIndex * pageWidth(), mScrollView->contentOffset().y});
        mBouncing = false;
        return;
    }
    const long k = currentIndex();
    // The page views follow the page: a scroll over several pages, or a transition, leaves them
    // where they were.
    placeViewsAroundIndex(k);
    if (!moving) {
        // A scroll by selectItemAtIndex may have passed several pages with marking switched off,
        // so the views are refilled whether marked or not; their marks are then redundant. After a
        // transition the neighbour was already in place, and the marked views suffice.
        updateAllViewForIndex(k);
        if (delegateResponds(ESHorizontalBrowserCall::updateDataForView)) clearNeedUpdate();
    }
    const long old = mCurrentIndex;
    mCurrentIndex = k;
    // Unlike at the end of a swipe, the delegate is told even when the page is the same, and no
    // page-change event is sent.
    if (delegateResponds(ESHorizontalBrowserCall::selectionStopedToIndex)) mDelegate->selectionStopedToIndex(k, viewAtIndex(k));
    if (k != old) updateViewIfRequired();
    else clearNeedUpdate();
}

// ---- programmatic moves ---------------------------------------------------------------------------

void ESHorizontalBrowserView::selectItemAtIndex(long index) {
    const long count = numberOfItems();
    if (!mScrollView || index < 0 || index >= count) return;
    const double width = pageWidth();
    const double y = mScrollView->contentOffset().y;
    const long c = mCurrentIndex;
    auto showImages = [this] {
        for (const auto& view : mScrollView->subviews())
            if (ZVNewsArticleView* page = articlePage(view.get())) page->showImageView();
    };
    if (index > c) {
        // Keeps views from being marked or refilled on the way; programmaticScrollFinished clears
        // it when the animation ends.
        mSkipUpdate = true;
        // Goes without animation to the page just before the target and animates the last step:
        // from 2 to 6 the offsets of pages 2, 3, 4 and 5 are set in turn, then 5 slides to 6.
        for (long i = c; i < index; ++i) mScrollView->setContentOffset({i * width, y});
        showImages();
        mScrollView->setContentOffset({index * width, y}, true);
    } else if (index < c) {
        mSkipUpdate = true;
        // The mirror image: from 6 to 2 it passes 6, 5, 4 and 3 and animates from 3 to 2.
        for (long i = c; i > index; --i) mScrollView->setContentOffset({i * width, y});
        mScrollView->setContentOffset({index * width, y}, true);
        showImages();
    } else {
        // Same page: the offset is just set again, which resetFrame relies on when the page width
        // has changed.
        mScrollView->setContentOffset({index * width, y});
    }
}

void ESHorizontalBrowserView::moveToIndex(int32_t index, bool) {
    scrollingLocked = false;
    // A move asked for while another is under way is dropped, not queued; both would change the
    // same tags and frames.
    if (index < 0 || index >= numberOfItems() || mIsMovingToNextOrPrevPage) return;
    mIsMovingToNextOrPrevPage = true;
    // Sent while mCurrentIndex still names the page being left.
    sendPageLeftAnalytics(mCurrentIndex);
    // A neighbour whose view is already there slides over the current page. Farther pages, or one
    // without a view, go through jumpTo, which brings in a fresh view.
    if (std::labs(index - mCurrentIndex) <= 1 && viewAtIndex(index)) slideOver(index);
    else jumpTo(index);
}

void ESHorizontalBrowserView::slideOver(long target) {
    // The animation and its completion hold this shared pointer, so the view survives until the
    // slide has ended.
    std::shared_ptr<View> moving = viewAtIndexShared(target);
    View* current = viewAtIndex(mCurrentIndex);
    // The scroller stays where it is during the slide; the neighbour is laid over the current
    // page's frame and covers it.
    const Rect over = current ? current->frame() : rectForIndex(mCurrentIndex);
    mScrollView->bringSubviewToFront(moving.get());
    std::weak_ptr<View> weakSelf = weak_from_this();
    View::animate(kMoveDuration, [moving, over] { moving->setFrame(over); }, [weakSelf, moving, target](bool) {
        auto self = std::static_pointer_cast<ESHorizontalBrowserView>(weakSelf.lock());
        if (!self) return;
        if (self->delegateResponds(ESHorizontalBrowserCall::selectionStopedToIndex))
            self->mDelegate->selectionStopedToIndex(target, moving.get());
        // The view returns to its own slot and the offset follows it there, so the page stays in
        // the same place on screen. Doing one without the other would show a different page.
        self->moveViewToSlot(*moving, target);
        self->mBouncing = true;
        self->mScrollView->setContentOffset({target * self->pageWidth(), self->mScrollView->contentOffset().y});
        self->mBouncing = false;
        // Works from the target, so the view now two pages away moves to the far side and is
        // marked; the next line refills it.
        self->placeViewsAroundIndex(target);
        self->updateViewIfRequired();
        self->mCurrentIndex = target;
        self->mIsMovingToNextOrPrevPage = false;
    });
}

void ESHorizontalBrowserView::jumpTo(long target) {
    const long c = mCurrentIndex;
    const long count = numberOfItems();
    std::shared_ptr<View> fresh = mDatasource ? mDatasource->browserViewItemForIndex(*this, target) : nullptr;
    if (!fresh) {
        // No page view to bring in: the pager scrolls there instead.
        mIsMovingToNextOrPrevPage = false;
        selectItemAtIndex(target);
        return;
    }
    // Touches stay off until finishJump or cancelDelayedWork turns them on again.
    setUserInteractionEnabled(false);
    Rect frame = mScrollView->frame();
    // The fresh view waits beside the scroller, right of it for a later page and left for an
    // earlier one. The frame is in the pager's coordinates, because the view is first added to the
    // pager and not to the scroller.
    frame.origin.x += target > c ? frame.width() : -frame.width();
    fresh->setFrame(frame);
    // Filled before the delay, so the content has kJumpDelay to load before it slides in.
    fill(*fresh, target);

    PendingJump jump;
    jump.fresh = fresh;
    // The tags are noted before any changes, for cancelDelayedWork to put back.
    for (const auto& view : mScrollView->subviews())
        if (view->tag() >= kPageTagBase) jump.tagsBefore.emplace_back(view, view->tag());
    // All three views are looked up before the first tag changes; a view already retagged could
    // otherwise be found under another's index. At the ends the view two pages away stands in: on
    // page 0, `before` is the view of page 2.
    std::shared_ptr<View> current = viewAtIndexShared(c);
    std::shared_ptr<View> before = viewAtIndexShared(c - 1);
    if (!before) before = viewAtIndexShared(c + 2);
    std::shared_ptr<View> after = viewAtIndexShared(c + 1);
    if (!after) after = viewAtIndexShared(c - 2);
    // The views take the slots around the target while their frames stay put. With 13 pages,
    // target 7 gives 7, 6 and 8; target 0 gives 0, 2 and 1; target 12 gives 12, 11 and 10. Until
    // the jump ends, viewAtIndex therefore answers for the new slots.
    if (current) current->setTag(kPageTagBase + static_cast<int>(target));
    if (before) before->setTag(kPageTagBase + static_cast<int>(target == 0 ? 2 : target - 1));
    if (after) after->setTag(kPageTagBase + static_cast<int>(target == count - 1 ? target - 2 : target + 1));

    std::weak_ptr<View> weakSelf = weak_from_this();
    jump.timer = platform::MainLoop::main().scheduleTimer(kJumpDelay, false, [weakSelf, target](platform::Timer&) {
        auto self = std::static_pointer_cast<ESHorizontalBrowserView>(weakSelf.lock());
        // An empty mPendingJump means the jump was given up before the timer ran.
        if (!self || !self->mPendingJump) return;
        std::shared_ptr<View> incoming = self->mPendingJump->fresh;
        // From here on the jump can no longer be given up; the slide runs through to finishJump.
        self->mPendingJump.reset();
        self->addSubview(incoming);
        const Rect to = self->mScrollView->frame();
        View::animate(kMoveDuration, [incoming, to] { incoming->setFrame(to); }, [weakSelf, incoming, target](bool) {
            if (auto s = std::static_pointer_cast<ESHorizontalBrowserView>(weakSelf.lock())) s->finishJump(target);
        });
    });
    mPendingJump = std::move(jump);
    (void)fresh;
}

void ESHorizontalBrowserView::finishJump(long target) {
    // The fresh view is the pager's subview above the scroller.
    std::shared_ptr<View> fresh;
    for (const auto& view : subviews())
        if (view != mScrollView) fresh = view;
    mIsMovingToNextOrPrevPage = false;
    const long count = numberOfItems();
    // This is the view of the page being left: jumpTo gave it the target's tag, and the fresh view
    // is still outside the scroller.
    std::shared_ptr<View> oldCurrent = viewAtIndexShared(target);
    for (const auto& view : std::vector<std::shared_ptr<View>>(mScrollView->subviews())) {
        // The view of the page left is skipped because the fresh view replaces it below. The
        // others load the pages their new tags name.
        if (view->tag() < kPageTagBase || view == oldCurrent) continue;
        const long at = view->tag() - kPageTagBase;
        if (at < 0 || at >= count) continue;
        fill(*view, at);
    }
    // The frames now catch up with the tags that jumpTo changed, hidden behind the fresh view.
    for (const auto& view : mScrollView->subviews())
        if (view->tag() >= kPageTagBase) view->setFrame(rectForIndex(view->tag() - kPageTagBase));
    mBouncing = true;
    mScrollView->setContentOffset({target * pageWidth(), mScrollView->contentOffset().y});
    mBouncing = false;
    if (fresh) {
        // The old view goes and the fresh one takes its tag and slot, so that just one view
        // answers for the target and the number of page views stays the same.
        if (oldCurrent) oldCurrent->removeFromSuperview();
        fresh->setTag(kPageTagBase + static_cast<int>(target));
        mScrollView->addSubview(fresh);
        fresh->setFrame(rectForIndex(target));
    }
    mCurrentIndex = target;
    setUserInteractionEnabled(true);
}

// ---- layout ---------------------------------------------------------------------------------------

void ESHorizontalBrowserView::resetFrame(const Rect& frame) {
    scrollingLocked = false;
    // Frame and size changes can move the offset; without the flag that could pass for a drag
    // measured against the old width.
    mSkipScrolling = true;
    setFrame(frame);
    // The scroller's frame comes first, as pageWidth is read from it for the content size and the
    // page frames.
    mScrollView->setFrame(Rect(0, 0, bounds().width(), bounds().height()));
    mScrollView->setContentSize({numberOfItems() * pageWidth(), mScrollView->bounds().height()});
    for (const auto& view : mScrollView->subviews())
        if (view->tag() >= kPageTagBase) view->setFrame(rectForIndex(view->tag() - kPageTagBase));
    // Brings the offset to the same page at the new width: page 3 goes from 1200 at 400 wide to
    // 2400 at 800. The old offset would show page 1 there.
    if (mCurrentIndex >= 0) selectItemAtIndex(mCurrentIndex);
    mSkipScrolling = false;
}

void ESHorizontalBrowserView::reloadContent() {
    const long count = numberOfItems();
    // A single page can still be dragged.
    mScrollView->setContentSize({count * pageWidth() + (count == 1 ? 5 : 0), mScrollView->bounds().height()});
    // New pages after the current one get their page views.
    placeViewsAroundIndex(mCurrentIndex);
    // Refills just the marked views, so pages already filled keep their content and reading
    // position.
    updateViewIfRequired();
}

void ESHorizontalBrowserView::setUpNextPageAfterIncrementalFetch() {
    const long next = mCurrentIndex + 1;
    if (viewAtIndex(next) || next >= numberOfItems()) return;
    // On the last of 13 pages the views stand at 10, 11 and 12. When more articles arrive, the
    // view of page 10 is the one to spare; it moves to 13 and is filled at once, without going
    // through a mark.
    if (std::shared_ptr<View> spare = viewAtIndexShared(mCurrentIndex - 2)) {
        moveViewToSlot(*spare, next);
        fill(*spare, next);
        return;
    }
    // No view two pages back, so the general placement looks for the farthest one.
    placeViewsAroundIndex(mCurrentIndex);
    updateViewIfRequired();
}

void ESHorizontalBrowserView::callJSForWebViewContentAlignMent() {
    if (!mScrollView) return;
    for (const auto& view : mScrollView->subviews()) {
        ZVNewsArticleView* page = articlePage(view.get());
        // Page views of another kind and article pages without a web view are passed over.
        if (platform::WebView* web = page ? page->pageWebView() : nullptr)
            ZVBridgeAnswer::send(*web, ZVBridgeAnswer::plainCallbackScript(platform::Json(-2)));
    }
}

// ---- touches --------------------------------------------------------------------------------------

void ESHorizontalBrowserView::touchesEnded(const std::vector<platform::Touch>&, const platform::Event&) {
    if (delegateResponds(ESHorizontalBrowserCall::didTapItemAtIndex)) mDelegate->didTapItemAtIndex(mCurrentIndex);
}

// ---- the swipe transition -------------------------------------------------------------------------

void ESHorizontalBrowserView::handleTransition(platform::GestureRecognizer& recognizer) {
    auto* pan = dynamic_cast<platform::PanGestureRecognizer*>(&recognizer);
    if (!pan) return;
    using State = platform::GestureRecognizerState;
    Transition& t = mTransition;
    switch (pan->state()) {
    case State::Began: {
        // Starts from fresh values, so nothing of the previous pan carries over.
        t = Transition{};
        t.began = true;
        const platform::Point velocity = pan->velocityInView(mScrollView.get());
        // A pan that begins at rest takes its direction from its first movement.
        if (velocity.x != 0 || velocity.y != 0) beginTransition(velocity);
        break;
    }
    case State::Changed: {
        // `began` is still set when the pan started at rest; the translation so far then gives the
        // direction.
        if (t.began) beginTransition(pan->translationInView(mScrollView.get()));
        // A vertical pan is ignored, and so is one towards a side without a page view.
        if (!t.horizontal || !t.allowed) return;
        const double tx = pan->translationInView(mScrollView.get()).x;
        View* next = viewAtIndex(t.next);
        View* current = viewAtIndex(t.current);
        if (next && !t.firstChange) {
            Rect frame = next->frame();
            // The translation counts from the start of the pan, so the frame moves by the
            // difference: after 30, a translation of 45 adds 15.
            frame.origin.x += tx - t.lastTranslationX;
            next->setFrame(frame);
        }
        t.firstChange = false;
        if (current && bounds().width() > 0) {
            // The current page fades and shrinks by the same factor: at a width of 400, a
            // translation of 100 either way gives 0.75, and from 300 on it stays at 0.25.
            const double alpha = std::max(0.25, 1 - std::fabs(tx) / bounds().width());
            current->setAlpha(alpha);
            current->setTransform(platform::AffineTransform::makeScale(alpha, alpha));
        }
        t.lastTranslationX = tx;
        break;
    }
    case State::Ended: {
        if (t.horizontal && t.allowed) {
            std::shared_ptr<View> next = viewAtIndexShared(t.next);
            std::shared_ptr<View> current = viewAtIndexShared(t.current);
            // The scroller has not moved, so its offset is where the visible area begins and where
            // the incoming page must land.
            const double landX = mScrollView->contentOffset().x;
            std::weak_ptr<View> weakSelf = weak_from_this();
            const long from = t.current, to = t.next;
            View::animate(0.15, [next, current, landX] {
                if (next) {
                    Rect frame = next->frame();
                    frame.origin.x = landX;
                    next->setFrame(frame);
                }
                if (current) current->setTransform(platform::AffineTransform::makeScale(0.25, 0.25));
            }, [weakSelf, from, to](bool) {
                auto self = std::static_pointer_cast<ESHorizontalBrowserView>(weakSelf.lock());
                if (!self) return;
                // Puts both views back in their own slots at full size before the offset moves by
                // one page, so that the incoming page is again the one in view.
                self->restoreTransition(true);
                self->mBouncing = true;
                self->mScrollView->setContentOffset(
                    {self->mScrollView->contentOffset().x + (to - from) * self->pageWidth(), self->mScrollView->contentOffset().y});
                self->mBouncing = false;
                // Tells programmaticScrollFinished that the neighbour was already filled, so it
                // refills just the views marked for new slots.
                self->mIsMovingToNextOrPrevPage = true;
                self->programmaticScrollFinished();
            });
            // The transition counts as finished for later pan events; the completion does the
            // restoring.
            t.horizontal = false;
            return;
        }
        const bool wasHorizontal = t.horizontal;
        // Reached when there was no page view on that side: scrolling, lock and background were
        // changed and have to go back.
        if (wasHorizontal) restoreTransition(false);
        auto menu = ZVScreensShellSeam::sectionViewController();
        // A next index of -1 arises just from a right swipe on page 0.
        if (menu && !menu->pages().empty() && wasHorizontal && t.next == -1) {
            // A right swipe on the first page goes back to the screen below.
            View::animate(0.3, [this] {
                Rect frame = mScrollView->frame();
                frame.origin.x = bounds().width();
                mScrollView->setFrame(frame);
            }, [](bool) {
                // Popped without animation, since the scroller's slide out to the right has
                // already been the transition.
                if (auto nav = ZVScreensShellSeam::navController()) nav->popViewControllerAnimated(false);
            });
        }
        t.horizontal = false;
        break;
    }
    case State::Cancelled:
    case State::Failed:
        // Everything the pan changed goes back.
        if (t.horizontal) restoreTransition(false);
        t.horizontal = false;
        break;
    default:
        break;
    }
}

void ESHorizontalBrowserView::beginTransition(platform::Point direction) {
    Transition& t = mTransition;
    // The direction is decided once per pan; one that starts vertical stays ignored even if it
    // turns sideways.
    t.began = false;
    if (std::fabs(direction.y) > std::fabs(direction.x)) return;  // not horizontal: nothing
    t.horizontal = true;
    // Saved before the changes below, for restoreTransition to put back.
    t.background = mScrollView->backgroundColor();
    t.scrollEnabled = mScrollView->isScrollEnabled();
    t.lockedBefore = scrollingLocked;
    // The scroller must not follow the same finger while the page views are moved by hand.
    mScrollView->setScrollEnabled(false);
    scrollingLocked = true;
    t.current = mCurrentIndex;
    // A finger moving left brings in the next page, one moving right the previous one; on the
    // first page that is -1.
    t.next = direction.x < 0 ? t.current + 1 : t.current - 1;
    mScrollView->setBackgroundColor(platform::Color::blackColor());
    // Without a page view on that side `allowed` stays false, and the end of the pan just
    // restores.
    if (View* next = viewAtIndex(t.next)) {
        mScrollView->bringSubviewToFront(next);
        t.allowed = true;
    }
}

void ESHorizontalBrowserView::restoreTransition(bool landed) {
    const Transition& t = mTransition;
    // An index without a page view, such as -1, is passed over.
    for (long index : {t.current, t.next}) {
        if (View* view = viewAtIndex(index)) {
            view->setAlpha(1);
            // The scale is removed before the frame is set, so that the frame applies to the view
            // at full size.
            view->setTransform(platform::AffineTransform());
            view->setFrame(rectForIndex(index));
        }
    }
    mScrollView->setBackgroundColor(t.background);
    // A transition that lands turns scrolling on and unlocks; one given up leaves both as they were.
    mScrollView->setScrollEnabled(landed ? true : t.scrollEnabled);
    scrollingLocked = landed ? false : t.lockedBefore;
}
