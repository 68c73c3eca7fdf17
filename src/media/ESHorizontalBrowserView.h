#pragma once
// The horizontal pager of the paged content screens (home, article list, book pages, article):
// a paging scroller holding at most three page views — the current page and its neighbours —
// that it re-uses as the reader moves, re-tagging and moving them to their slots. The screen is
// its data source (page count, new page views) and its delegate (fills page views, hears page
// changes).
//
// Page i lives in the slot (i × W, 0, W, H) of the scroller with view tag 1000 + i while it shows
// page i. The reader cannot swipe onto a neighbour whose page has not reported that it finished
// rendering: the scroller bounces back by 50 points. A swipe moves one page at most. Programmatic
// moves: `selectItemAtIndex` scrolls there, `moveToIndex` slides the neighbour over the current
// page or, further away, brings a fresh page view in from the side.
//
// When a page changes, the pager reports the reading time of the page left (article and ad
// pages of the article screen), keeps the application's current article and, near the end of
// the list, appends the category's further articles from the content model.
//
// The methods are spread over sources by topic:
//   ESHorizontalBrowserView.cpp             creation, slots, swipes, bounces, moves, layout,
//                                           the swipe transition
//   ESHorizontalBrowserView+Analytics.cpp   page-change analytics and the incremental fetch
//
// Main thread only, except `startTimeString` and `disableIncrementalFetchOnSwipe`, which any
// thread may read.

#include "platform/Values.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Timer;
}  // namespace platform

class ESHorizontalBrowserView;
class ZVJsonDownloader;

// The paging scroller: a scroll view with no behaviour of its own.
class ZVCustomScroller : public platform::ScrollView {
public:
    using platform::ScrollView::ScrollView;
    std::string className() const override { return "ZVCustomScroller"; }
};

class ESHorizontalBrowserViewDatasource {
public:
    virtual ~ESHorizontalBrowserViewDatasource() = default;
    // The page count; asked whenever the pager lays out, so it may grow.
    virtual long numberOfItemsInBrowserView(ESHorizontalBrowserView& browser) = 0;
    // A new page view for the index (nil: none).
    virtual std::shared_ptr<platform::View> browserViewItemForIndex(ESHorizontalBrowserView& browser, long index) = 0;
};

// The delegate's optional calls, for `respondsTo`.
enum class ESHorizontalBrowserCall {
    updateDataForView,
    isTemplateAvailableForIndex,
    selectionStopedToIndex,
    didTapItemAtIndex,
    isAdIndex,
};

class ESHorizontalBrowserViewDelegate {
public:
    virtual ~ESHorizontalBrowserViewDelegate() = default;
    // Which optional calls the delegate answers; the pager asks before it calls one, and a call
    // the delegate does not answer means what the pager says where it asks.
    virtual bool respondsTo(ESHorizontalBrowserCall /*call*/) const { return false; }
    // Fill the page view with the content of that page.
    virtual void updateDataForViewAtIndex(platform::View& /*view*/, long /*index*/) {}
    // Whether the page's template is available yet; a page without it is marked for a refill.
    virtual bool isTemplateAvailableForIndex(long long /*index*/) const { return true; }
    // The page at the index is now the current page.
    virtual void selectionStopedToIndex(long /*index*/, platform::View* /*view*/) {}
    // A touch ended on the pager itself.
    virtual void didTapItemAtIndex(long /*index*/) {}
    // The page at the index is an ad page.
    virtual bool isAdIndex(int32_t /*index*/) { return false; }
};

class ESHorizontalBrowserView : public platform::View,
                                private platform::ScrollViewDelegate,
                                private platform::GestureRecognizerDelegate {
public:
    using Json = platform::Json;

    static constexpr int kPageTagBase = 1000;
    // The distance a forced bounce jumps back, and its time.
    static constexpr double kBounceDistance = 50;
    static constexpr double kBounceDuration = 0.6;
    // The neighbours of the start page are filled this much later than the start page, and not
    // before the window shows the start page drawn (their pages would take the machine from its
    // first drawing), unless that has not come this long after the start page.
    static constexpr double kNeighbourFillDelay = 1.0;
    static constexpr double kNeighbourFillLongestWait = 4.0;
    // A jump's fresh page view comes in after this delay, over this time.
    static constexpr double kJumpDelay = 0.5;
    static constexpr double kMoveDuration = 0.3;
    // Items an incremental fetch appends at most.
    static constexpr long kFetchBatch = 20;

    // The pager for `frame`, showing page `startIndex` first. Data source and delegate are not
    // retained: the owner clears them (setHbDatasource, setHbDelegate with nullptr) before it goes.
    static std::shared_ptr<ESHorizontalBrowserView> create(const platform::Rect& frame,
                                                           ESHorizontalBrowserViewDatasource* datasource,
                                                           ESHorizontalBrowserViewDelegate* delegate, int32_t startIndex);
    ~ESHorizontalBrowserView() override;
    std::string className() const override { return "ESHorizontalBrowserView"; }

    // ---- fields ----
    ZVCustomScroller& scrollView() const { return *mScrollView; }
    int64_t mCurrentIndex = 0;
    ESHorizontalBrowserViewDatasource* hbDatasource() const { return mDatasource; }
    void setHbDatasource(ESHorizontalBrowserViewDatasource* datasource) { mDatasource = datasource; }
    ESHorizontalBrowserViewDelegate* hbDelegate() const { return mDelegate; }
    void setHbDelegate(ESHorizontalBrowserViewDelegate* delegate) { mDelegate = delegate; }
    // Set and cleared by the pager and its owner around moves, rotations and presented screens;
    // the pager itself reads it nowhere.
    bool scrollingLocked = true;
    // A forced bounce animates (the article screen holds back its toolbar updates meanwhile).
    bool bounceForced = false;
    // The article screen's own setting: swipes fetch no more articles.
    std::atomic<bool> disableIncrementalFetchOnSwipe{false};
    // With delayed scroll on, the end of a swipe snaps back to the current page while set.
    bool isAddedNextOrPrevLoadNotification = false;
    // Start time of the page shown ("yyyy-MM-dd'T'HH:mm:ssZZZZZ"); unset until the first page
    // change or move.
    std::optional<std::string> startTimeString() const;
    void setStartTimeString(std::optional<std::string> value);
    // The category of the last incremental fetch.
    std::string cateId;
    bool fetchInProgress = false;
    // A move (moveToIndex or the swipe transition) runs.
    bool isMovingToNextOrPrevPage() const { return mIsMovingToNextOrPrevPage; }

    // ---- pages and slots ----
    // The page view in slot `index` (tag 1000 + index), nil when none.
    platform::View* viewAtIndex(long index) const;
    std::shared_ptr<platform::View> viewAtIndexShared(long index) const;
    // The page under the scroll offset.
    long currentIndex() const;
    platform::Rect rectForIndex(long index) const;
    // The page count as the data source gives it now (0 without one; never negative).
    long numberOfItems();

    // ---- programmatic moves ----
    // Scrolls to page `index` (the reader sees the pages in between go by). An index below 0 or
    // past the last page is ignored.
    void selectItemAtIndex(long index);
    // Moves to page `index`: a neighbour slides over the current page, a page further away comes
    // in from the side as a fresh page view. Ignored below 0, past the last page, and while a
    // move runs. `animated` is not used: the move always animates.
    void moveToIndex(int32_t index, bool animated);

    // ---- layout ----
    void resetFrame(const platform::Rect& frame);
    // The content size for the page count (a single page can still be dragged), then the refill
    // of marked page views.
    void reloadContent();
    // After an incremental fetch: a missing next page is taken from two pages back and filled.
    void setUpNextPageAfterIncrementalFetch();
    void resetScrolling() { mSkipScrolling = false; }
    // Tells every page that it is shown again ("_callback(-2)").
    void callJSForWebViewContentAlignMent();

    // ---- page changes (ESHorizontalBrowserView+Analytics.cpp) ----
    // The ad-view event of leaving an ad page: gathered here, sent off the main thread.
    void sendZelvoAdsAnalytics(const std::optional<Json>& adItem);
    void incrementalFetch();
    // Appends the items that are not in the article screen's list yet (by "item_id") and reloads.
    void fetchFinished(const Json& items);
    // A JSON download for this pager's category ended.
    void jsonDidFinish(ZVJsonDownloader& operation);

    // ---- touches ----
    void touchesEnded(const std::vector<platform::Touch>& touches, const platform::Event& event) override;

    // The pan of the swipe transition or of the section-menu swipe (nil when none).
    platform::PanGestureRecognizer* panRecognizer() const { return mPan.get(); }

protected:
    explicit ESHorizontalBrowserView(const platform::Rect& frame);

private:
    // platform::ScrollViewDelegate
    void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(platform::ScrollView& scrollView) override;
    // platform::GestureRecognizerDelegate
    bool shouldRecognizeSimultaneously(platform::GestureRecognizer&, platform::GestureRecognizer&) override { return true; }

    void setUp(ESHorizontalBrowserViewDatasource* datasource, ESHorizontalBrowserViewDelegate* delegate, int32_t startIndex);
    double pageWidth() const;
    bool delegateResponds(ESHorizontalBrowserCall call) const;
    void fill(platform::View& view, long index);
    // Puts the page views into the slots around `index` (the page and its neighbours): a view
    // whose slot lies outside them moves to a missing one and is marked for a refill.
    void placeViewsAroundIndex(long index);
    void moveViewToSlot(platform::View& view, long index);
    void markForRefill(platform::View& view);
    // Fills the page views marked for a refill.
    void updateViewIfRequired();
    void updateAllViewForIndex(long index);
    void clearNeedUpdate();
    // The end of a swipe, and of a programmatic scroll.
    void scrollFinished();
    void programmaticScrollFinished();
    // Whether the page in slot `index` can be shown: it exists and has reported "finished".
    bool isPageFinished(long index) const;
    void bounceTo(double jumpX, double restX);
    // The delayed fills of the start page's neighbours and the delayed start of a jump.
    void scheduleFill(const std::shared_ptr<platform::View>& view, double after, double waited);
    void cancelDelayedWork();
    // Whether the window shows the screen holding the pager with its pages drawn (or the pager is
    // on no screen the window shows on top).
    bool startPageShown() const;
    // moveToIndex, beyond a neighbour.
    void slideOver(long target);
    void jumpTo(long target);
    void finishJump(long target);
    // Page-change analytics (Analytics.cpp).
    void sendPageChangeAnalytics(long oldIndex, long newIndex);
    void sendPageLeftAnalytics(long oldIndex);
    void checkIncrementalFetch(long index);
    // The swipe transition.
    void handleTransition(platform::GestureRecognizer& recognizer);
    void beginTransition(platform::Point direction);
    // Pages back in their slots at full size; scrolling on when the transition landed, else as
    // it was before the pan.
    void restoreTransition(bool landed);

    std::shared_ptr<ZVCustomScroller> mScrollView;
    ESHorizontalBrowserViewDatasource* mDatasource = nullptr;
    ESHorizontalBrowserViewDelegate* mDelegate = nullptr;
    bool mSkipScrolling = false;
    bool mSkipUpdate = false;
    bool mIsMovingToNextOrPrevPage = false;
    // From the reader's drag until the scroller settles: bounces act only then.
    bool mUserScrolling = false;
    // The pager sets the offset itself; the scroll events it causes are not the reader's.
    bool mBouncing = false;
    mutable std::mutex mTimeMutex;
    std::optional<std::string> mStartTimeString;

    std::vector<std::shared_ptr<platform::Timer>> mDelayedFills;
    bool mFillingNow = false;  // the delayed fills are made now, shown or not
    // A jump waiting for its delay: its fresh view and the slots the views had before it.
    struct PendingJump {
        std::shared_ptr<platform::Timer> timer;
        std::shared_ptr<platform::View> fresh;
        std::vector<std::pair<std::shared_ptr<platform::View>, int>> tagsBefore;
    };
    std::optional<PendingJump> mPendingJump;

    std::shared_ptr<platform::PanGestureRecognizer> mPan;
    // The swipe transition under way.
    struct Transition {
        bool began = false;  // began at rest: the direction comes with the first movement
        bool horizontal = false;
        bool allowed = false;
        long current = 0;
        long next = 0;
        double lastTranslationX = 0;
        bool firstChange = true;
        std::optional<platform::Color> background;
        bool scrollEnabled = true;
        bool lockedBefore = false;
    };
    Transition mTransition;
};
