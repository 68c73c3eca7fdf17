// Moving between the articles of the list: the horizontal pager of the scroll mode, swipes and
// the pages' "next" and "prev" with the push transition, the page-flip pager, jumps to another
// article of the list, moves that wait for a page still loading, what a finished page sets off,
// and the interstitial ad's hooks.

#include "screens/ZVArticleViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager+BackupPages.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "screens/ZVCustomWebPage.h"
#include "screens/ZVPageCountView.h"
#include "screens/ZVScreensShellSeam.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVScreenServices.h"

namespace {

// Seconds. Each swipe restarts the wait, so swipes at 0 s and 0.15 s lead to a single move at
// about 0.35 s.
constexpr double kSwipeSettleTime = 0.2;

// Request types of an interstitial: what the screen does when the ad closes.
constexpr int32_t kAdThenNext = 0;
constexpr int32_t kAdThenPrevious = 1;
// Used when an ad opens after a move has already ended, so that closing it does not move the
// reader a second time.
constexpr int32_t kAdThenStay = 2;
// Neither a move nor a stay: with this type `willDismissTheAds()` goes on to reload the request
// kept in `backUpWebRequest`, if there is one.
constexpr int32_t kNoAdPending = 99;

// Decides whether a move must be held. An empty slot, or a page without a web page, gives false,
// so the move then runs without waiting.
bool isWaitingForFinish(const ZVNewsArticleView* page) {
    const ZVCustomWebPage* web = page ? page->webPage() : nullptr;
    return web && web->isLoadedThroughCallBack();
}

}  // namespace

// The null test on `webView` matters: a page without a web view returns null too, and would
// otherwise match a null argument.
bool ZVArticleViewController::isWebViewOf(const ZVNewsArticleView* page, const platform::WebView* webView) {
    return page && webView && page->pageWebView() == webView;
}

// Same null rule as `isWebViewOf()`, but a native page counts as well. `pageDidFinish()` needs
// this because its argument may be either kind of view.
bool ZVArticleViewController::isPageViewOf(const ZVNewsArticleView* page, const platform::View* view) {
    if (!page || !view) return false;
    return page->pageWebView() == view || page->nativeUIView() == view;
}

// Empty slots are passed over by the null test in `isWebViewOf()`; null comes back when the web
// view belongs to none of the three slots.
ZVNewsArticleView* ZVArticleViewController::pageOfWebView(const platform::WebView* webView) const {
    for (ZVNewsArticleView* page : {mCurrentArticleView.get(), mNextArticleView.get(), mPreviousArticleView.get()})
        if (isWebViewOf(page, webView)) return page;
    return nullptr;
}

// ---- swipes ---------------------------------------------------------------------------------------

void ZVArticleViewController::swipeLeft(const platform::Notification&) {
    if (isScrollTemplate()) return;
    // Swipes within the settle time give one move: each one starts the wait again.
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    // The timer may fire after the screen has gone; the weak pointer then yields nothing and no
    // move is made.
    schedulePendingMove([weakSelf] {
        if (auto self = std::dynamic_pointer_cast<ZVArticleViewController>(weakSelf.lock())) self->moveToNextArticle();
    });
}

void ZVArticleViewController::swipeRight(const platform::Notification&) {
    if (isScrollTemplate()) return;
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    schedulePendingMove([weakSelf] {
        if (auto self = std::dynamic_pointer_cast<ZVArticleViewController>(weakSelf.lock())) self->moveToPrevArticle();
    });
}

// Both directions share the one timer, so the last swipe wins: a left swipe followed 0.1 s later
// by a right swipe gives just the move to the previous article. The old timer has to be
// invalidated before it is replaced, or both moves would run.
void ZVArticleViewController::schedulePendingMove(std::function<void()> move) {
    if (mPendingMove) mPendingMove->invalidate();
    mPendingMove = platform::MainLoop::main().scheduleTimer(kSwipeSettleTime, false,
                                                            [move = std::move(move)](platform::Timer&) { move(); });
}

// ---- moves ----------------------------------------------------------------------------------------

void ZVArticleViewController::moveToNextArticle() {
    // Keeps the screen alive until the method returns, should a call below drop its last other
    // owner.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    // Mode 3 leaves the move to the horizontal pager. The other modes push page views, and mode 2
    // differs from the rest by letting a loaded ad go first and by its transition numbers (1 and 2
    // instead of 3 and 4).
    const unsigned mode = animationType();
    // The ad takes the place of the move, which `willDismissTheAds()` runs again once the ad
    // closes. It sets `mSkipAdOnce` around that second call; without the flag a loaded ad could be
    // put in front of the same move again.
    if (mode == 2 && !mSkipAdOnce && isAdsGetLoaded()) {
        loadAdWithRequestType(kAdThenNext);
        return;
    }
    if (mode == 3) {
        // The pager moves; its selection callback follows the page.
        if (mHorizontalBrowserView && int64_t(mCenterIndex) + 1 < numberOfItemsInBrowserView(*mHorizontalBrowserView))
            mHorizontalBrowserView->moveToIndex(mCenterIndex + 1, true);
        return;
    }
    // A screen covered by another one must not change its article.
    if (zvscreens::getTopViewController().get() != this) return;
    // Asked before the end is reached, and the move does not wait for the answer. With an
    // `articleCount()` of 20, a next page at index 13 asks for nothing (13 + 7 is not above 20),
    // while one at index 14 does (21 > 20).
    requestMoreArticlesIfRequired();
    // The neighbour may not have been prepared yet, so it is made on demand. At the end of the
    // list the method leaves here with the index unchanged.
    if (!mNextArticleView) {
        if (!isNextArticleAvailable()) return;
        mNextArticleView = getNextNewsArticle();
        if (!mNextArticleView) return;
        configurePageForIndex(*mNextArticleView, int64_t(mCenterIndex) + 1);
    }
    closeEmbeddedPlayers();
    const int transition = mode == 2 ? 1 : 3;
    // The slot is usable just when it holds the direct neighbour: with the centre at 5, its page
    // must have index 6.
    if (indexOf(mNextArticleView.get()) == int64_t(mCenterIndex) + 1) {
        // The centre index stays as it is while the move is held. `pageDidFinish()` posts the
        // notification when the page's index is the centre plus one, so counting up here would
        // keep the held move from being released; `animateNextArticle()` does it instead.
        if (isWaitingForFinish(mNextArticleView.get())) {
            holdForPage(kNextArticleLoaded, &ZVArticleViewController::animateNextArticle);
            return;
        }
        ++mCenterIndex;
        animatNewsArticleViewForView(mNextArticleView, transition, KZVNext);
        return;
    }
    // The next slot belongs to another index (after a jump): a page for the article after the
    // one shown is made, and the move runs when it has finished.
    auto fresh = getNewsArticleViewForIndex(mCenterIndex);
    // The old page has to leave the view hierarchy before the slot is overwritten, because
    // afterwards no slot leads to it any more.
    if (mNextArticleView) mNextArticleView->removeFromSuperview();
    mNextArticleView = fresh;
    // Unlike in the held move above, the index advances at once; `performPageTransition()`
    // therefore leaves it alone.
    ++mCenterIndex;
    configurePageForIndex(*mNextArticleView, mCenterIndex);
    // Tells `pageDidFinish()` to start the transition as soon as the page in the next slot has
    // finished.
    mIsRandomPageSelected = true;
    ZVScreensShellSeam::setActivityViewForView(view());
}

// Mirrors `moveToNextArticle()`, but asks for no further articles, since the list grows at its
// end.
void ZVArticleViewController::moveToPrevArticle() {
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    const unsigned mode = animationType();
    if (mode == 2 && !mSkipAdOnce && isAdsGetLoaded()) {
        loadAdWithRequestType(kAdThenPrevious);
        return;
    }
    if (mode == 3) {
        // The pager ignores an index below the first page.
        if (mHorizontalBrowserView) mHorizontalBrowserView->moveToIndex(mCenterIndex - 1, true);
        return;
    }
    if (zvscreens::getTopViewController().get() != this) return;
    if (!mPreviousArticleView) {
        if (!isPreviousArticleAvailable()) return;
        mPreviousArticleView = getPreviousNewsArticle();
        if (!mPreviousArticleView) return;
        configurePageForIndex(*mPreviousArticleView, int64_t(mCenterIndex) - 1);
    }
    closeEmbeddedPlayers();
    // With the centre at 5, the slot fits when its page has index 4.
    if (int64_t(mCenterIndex) == indexOf(mPreviousArticleView.get()) + 1) {
        // As for the next article, the index is counted down later, in `animatePreviousArticle()`,
        // because the notification is posted while the page is still the centre's direct
        // neighbour.
        if (isWaitingForFinish(mPreviousArticleView.get())) {
            holdForPage(kPreviousArticleLoaded, &ZVArticleViewController::animatePreviousArticle);
            return;
        }
        --mCenterIndex;
    } else {
        auto fresh = getNewsArticleViewForIndex(mCenterIndex);
        if (mPreviousArticleView) mPreviousArticleView->removeFromSuperview();
        mPreviousArticleView = fresh;
        --mCenterIndex;
        configurePageForIndex(*mPreviousArticleView, mCenterIndex);
    }
    animatNewsArticleViewForView(mPreviousArticleView, mode == 2 ? 2 : 4, KZVPrevious);
}

// Blocks touches and shows the overlay until `notification` arrives, so the reader cannot start
// another move meanwhile. The completion has to undo all of it: it stops observing, removes the
// overlay, and its transition turns touches on again. A page that times out also passes through
// `pageDidFinish()`, so a stalled neighbour ends the wait too.
void ZVArticleViewController::holdForPage(const std::string& notification, void (ZVArticleViewController::*completion)()) {
    view().setUserInteractionEnabled(false);
    ZVScreensShellSeam::setActivityViewForView(view());
    observeNotification(notification, [this, completion](const platform::Notification&) { (this->*completion)(); });
}

void ZVArticleViewController::closeEmbeddedPlayers() {
    clsoseAllYoutubeVideoPlayer();
}

void ZVArticleViewController::animateNextArticle() {
    // Observing stops first, so that a later finish of a neighbour does not run this move a second
    // time.
    stopObservingNotification(kNextArticleLoaded);
    ZVScreensShellSeam::removeActivityView(view());
    if (!mNextArticleView) return;
    // The index step that `moveToNextArticle()` put off when it held the move.
    ++mCenterIndex;
    animatNewsArticleViewForView(mNextArticleView, animationType() == 2 ? 1 : 3, KZVNext);
}

void ZVArticleViewController::animatePreviousArticle() {
    stopObservingNotification(kPreviousArticleLoaded);
    ZVScreensShellSeam::removeActivityView(view());
    if (!mPreviousArticleView) return;
    // The index step that `moveToPrevArticle()` put off when it held the move.
    --mCenterIndex;
    animatNewsArticleViewForView(mPreviousArticleView, animationType() == 2 ? 2 : 4, KZVPrevious);
}

// Ends the move for which `moveToNextArticle()` had to make a new page. The centre index was
// advanced there and must not be counted up again.
void ZVArticleViewController::performPageTransition() {
    ZVScreensShellSeam::removeActivityView(view());
    animatNewsArticleViewForView(mNextArticleView, animationType() == 2 ? 1 : 3, KZVRandom);
}

void ZVArticleViewController::animatNewsArticleViewForView(std::shared_ptr<ZVNewsArticleView> page, int transition,
                                                           const std::string& animationID) {
    // The push transition; its end gives the view its touches back and refreshes the toolbars.
    pushPageWithTransition(std::move(page), transition, animationID);
    view().setUserInteractionEnabled(true);
    setPageControlIndex();
}

void ZVArticleViewController::animationDidStop(const std::string& animationID, bool finished, void* context) {
    ZVGestureViewController::animationDidStop(animationID, finished, context);
    setPageControlIndex();
    // The move is already done here, hence the type that makes no further move when the ad closes.
    if (isAdsGetLoaded()) loadAdWithRequestType(kAdThenStay);
}

void ZVArticleViewController::animationDidFinishInOneShot() {
    ZVGestureViewController::animationDidFinishInOneShot();
    setPageControlIndex();
}

// In mode 3 the pager does the selecting and the base class is not asked; without a pager the base
// handles the choice.
void ZVArticleViewController::controllerDidSelectedAtIndex(ZVPageController& controller, int32_t index) {
    mSelectedIndex = index;
    if (animationType() == 3 && mHorizontalBrowserView) {
        mHorizontalBrowserView->selectItemAtIndex(index);
        return;
    }
    ZVGestureViewController::controllerDidSelectedAtIndex(controller, index);
}

void ZVArticleViewController::setPageControlIndex() {
    // The base adds no page indicator to an article screen; one added by a caller keeps in step.
    ZVGestureViewController::setPageControlIndex();
}

// ---- jumps ----------------------------------------------------------------------------------------

bool ZVArticleViewController::isIndexValidForMoveToArticle(const platform::UrlRequest& request) const {
    const auto own = webRequest();
    // The ids are compared as optionals, so two requests that both lack a list id count as the
    // same list.
    if (!own || getArticlesIDFromRequest(own) != getArticlesIDFromRequest(request)) return false;
    const int64_t i = getIndexForItemId(getArticleIdForRequest(request));
    // With no page shown this is -1, which no valid index equals, so any article found in the list
    // is accepted.
    const int64_t shown = mCurrentArticleView ? indexOf(mCurrentArticleView.get()) : -1;
    return i >= 0 && static_cast<size_t>(i) < mArticles.size() && i != shown;
}

bool ZVArticleViewController::isRequestValidForMoveToArticle(const platform::UrlRequest& request) const {
    const auto own = webRequest();
    const auto theirs = valueForKey(request, "tmpl");
    const auto ours = own ? valueForKey(*own, "tmpl") : std::nullopt;
    // Two missing values are equal, one missing value is not: a request without "tmpl" fits a
    // screen whose own request has none, or that has no request at all.
    return theirs == ours;
}

void ZVArticleViewController::moveToArticle(const platform::UrlRequest& request) {
    // Done before the article is looked up, so the screen takes over the request's parameters even
    // when no move follows.
    setParameterForWebRequest(request);
    const int64_t i = getIndexForItemId(getArticleIdForRequest(request));
    // An article that is not in the list, or that is already the centre, changes neither the index
    // nor the pages.
    if (i < 0 || i == mCenterIndex) return;
    mCenterIndex = static_cast<int32_t>(i);
    if (animationType() == 3 && mHorizontalBrowserView) {
        mHorizontalBrowserView->moveToIndex(static_cast<int32_t>(i), false);
        return;
    }
    // Without the horizontal pager the three page views are built anew around the article.
    rebuildPagesAroundIndex(i);
}

// Empties all three slots and fills just the current one. The delegate is cleared before a page is
// dropped, so that a page still loading does not report to this screen through it afterwards.
void ZVArticleViewController::rebuildPagesAroundIndex(int64_t index) {
    for (auto* slot : {&mCurrentArticleView, &mNextArticleView, &mPreviousArticleView}) {
        if (!*slot) continue;
        (*slot)->setDelegate(nullptr);
        (*slot)->removeFromSuperview();
        slot->reset();
    }
    mCurrentArticleView = getNewsArticleViewForIndex(index);
    if (containerView) containerView->addSubview(mCurrentArticleView);
    configurePageForIndex(*mCurrentArticleView, index);
    // The neighbours follow once the article's page has finished.
    mCurrentArticlePageLoaded = false;
    setPageControlIndex();
}

// Configures the filled slots again for their places around the centre: with the centre at 5 these
// are 5, 6 and 4. Empty slots stay empty. The 64-bit copy keeps the additions from overflowing.
void ZVArticleViewController::reloadWebviews() {
    const int64_t c = mCenterIndex;
    if (mCurrentArticleView) configurePageForIndex(*mCurrentArticleView, c);
    if (mNextArticleView) configurePageForIndex(*mNextArticleView, c + 1);
    if (mPreviousArticleView) configurePageForIndex(*mPreviousArticleView, c - 1);
}

// ---- interstitial ads -----------------------------------------------------------------------------

void ZVArticleViewController::willDismissTheAds() {
    isAdNowGetDismissed = true;
    // Read and cleared before it is acted on; clearing it at the end could wipe out a type set by
    // the steps below.
    const int32_t type = requestType;
    requestType = kNoAdPending;
    if (mHorizontalBrowserView) mHorizontalBrowserView->resetFrame(view().frame());
    adjustToolBarsSuperview();
    if (type == kAdThenPrevious || type == kAdThenNext) {
        // The move that asked for the ad, without asking again.
        const unsigned mode = animationType();
        if (mode == 3 && mHorizontalBrowserView) {
            // With the centre at 4, the pager is sent to 5 for the next article and to 3 for the
            // previous one.
            mHorizontalBrowserView->selectItemAtIndex(type == kAdThenNext ? mCenterIndex + 1 : mCenterIndex - 1);
        } else if (mode == 2) {
            // Set for this one call and cleared right after it, also when the move returns early,
            // so that the reader's next move may show an ad again.
            mSkipAdOnce = true;
            if (type == kAdThenNext) moveToNextArticle();
            else moveToPrevArticle();
            mSkipAdOnce = false;
        }
        return;
    }
    if (type == kAdThenStay) return;
    // Reached when the closed ad belonged to no move. The request that was kept back is now loaded
    // into the current page, which must have a web page to take it.
    if (backUpWebRequest && mCurrentArticleView && mCurrentArticleView->webPage()) {
        ZVScreensShellSeam::setActivityViewForView(view());
        // The kept request is asked about ads no more.
        mResumedAdRequest = *backUpWebRequest;
        mCurrentArticleView->loadWebRequest(*backUpWebRequest);
        // Dropped after the load has been started, since the load reads the request from here; a
        // later dismissal then does not load it again.
        backUpWebRequest.reset();
    }
}

// ---- finished pages -------------------------------------------------------------------------------

void ZVArticleViewController::webviewFinishLoadThroughCallback(platform::WebView* webView) {
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    ZVGestureViewController::webviewFinishLoadThroughCallback(webView);
    // Runs after the base class has done its part. True marks a finish reported by the page
    // itself, which affects the deep link test and the delay before the neighbours are made.
    pageDidFinish(webView, true);
}

// A time-out takes the same path as a finish, so held moves, overlays and a waiting opener are
// released even if the page never reports.
void ZVArticleViewController::loadTimeOutForPage(platform::WebView* webView) {
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    ZVGestureViewController::loadTimeOutForPage(webView);
    pageDidFinish(webView, false);
}

// `finished` is the web view of a page, or the native page of a page that has none.
void ZVArticleViewController::pageDidFinish(platform::View* finished, bool throughCallback) {
    if (!finished) return;
    const bool current = isPageViewOf(mCurrentArticleView.get(), finished);
    const bool scroll = animationType() == 3;
    // Makes the neighbours once per article page: the flag is set first, and
    // `rebuildPagesAroundIndex()` clears it for a new page. In scroll mode the flag is set but
    // nothing is made, as the pager asks for its pages itself.
    auto prepareNeighbours = [this, scroll](double delay) {
        if (mCurrentArticlePageLoaded) return;
        mCurrentArticlePageLoaded = true;
        if (scroll) return;
        if (delay <= 0) {
            prepareNextAndPrevView();
            return;
        }
        later(delay, [](ZVGestureViewController& self) {
            auto& article = static_cast<ZVArticleViewController&>(self);
            // During the delay a move may have filled a slot, and making the pages again would
            // replace it.
            if (!article.mNextArticleView && !article.mPreviousArticleView) article.prepareNextAndPrevView();
        });
    };
    if (current) {
        if (ZVHomePageCalls::hasPushHomePage() && !isFirstPage) {
            const auto request = webRequest();
            // A deep link counts just when the page itself reported its finish. With "dl" equal to
            // "1" the home page is then not pushed; after a time-out the same request does push
            // it.
            const bool deepLinked = throughCallback && request && valueForKey(*request, "dl") == "1";
            if (!deepLinked)
                platform::MainLoop::main().postAfter(0, [] {
                    if (auto push = ZVHomePageCalls::installed().pushHomePage) push();
                });
            // 0.2 s after a finish the page reported, at once after a time-out.
            prepareNeighbours(throughCallback ? 0.2 : 0);
        } else if (isFirstPage) {
            // Cleared so that the refreshed home page is pushed once; later finishes of the
            // current page can take the branch above.
            isFirstPage = false;
            platform::MainLoop::main().postAfter(0.2, [] {
                if (auto push = ZVHomePageCalls::installed().pushRefreshedHomePage) push();
            });
            prepareNeighbours(0);
        }
    }
    ZVScreensShellSeam::removeActivityView(*finished);
    // The finish of a page loaded as the previous page ends here: the opener is not told and no
    // neighbour notification is posted.
    if (isPreviousPageLoading && current) {
        isPreviousPageLoading = false;
        postPreviousPageRenderedNotification();
        return;
    }
    if (current && isDelayLoadingEnabled) {
        // Both flags are cleared before the opener is told, so a second finish of the page does
        // not tell it again. For a popover no neighbours are made at this point.
        isDelayLoadingEnabled = false;
        const bool popover = iSNeedToDisplayAsPoPover;
        iSNeedToDisplayAsPoPover = false;
        tellOpenerFinished(popover);
        if (!popover) prepareNeighbours(0);
    }
    auto& center = platform::NotificationCenter::defaultCenter();
    // The index test keeps a leftover page from releasing a held move: with the centre at 5, a
    // next page with index 6 posts the notification, one with index 9 does not.
    if (isPageViewOf(mNextArticleView.get(), finished) && indexOf(mNextArticleView.get()) == int64_t(mCenterIndex) + 1)
        center.postNotificationName(kNextArticleLoaded);
    else if (isPageViewOf(mPreviousArticleView.get(), finished) &&
             int64_t(mCenterIndex) == indexOf(mPreviousArticleView.get()) + 1)
        center.postNotificationName(kPreviousArticleLoaded);
    // For the page made after a jump, whose index has already become the centre. The flag goes
    // down before the transition starts, so the transition runs once.
    if (mIsRandomPageSelected && isPageViewOf(mNextArticleView.get(), finished)) {
        mIsRandomPageSelected = false;
        performPageTransition();
    }
}

void ZVArticleViewController::tellOpenerFinished(bool popover) {
    ZVViewController* opener = delegate();
    if (!opener) return;
    const bool backup = ZVAppSettingsManager::sharedInstance().shouldBackupArticlePage();
    // Opener and screen are both held weakly, as either may be gone by the later turn; then
    // nothing is told.
    std::weak_ptr<platform::ViewController> weakOpener = opener->weak_from_this();
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    // On a later turn: the opener pushes (or shows as a popover) this screen, which must not
    // happen while the page's own load is still being answered.
    platform::MainLoop::main().postAfter(0, [weakOpener, weakSelf, backup, popover] {
        auto o = std::dynamic_pointer_cast<ZVViewController>(weakOpener.lock());
        auto s = std::dynamic_pointer_cast<ZVViewController>(weakSelf.lock());
        if (!o || !s) return;
        tellOpener(o.get(), [&](ZVViewController& opener) {
            // The popover case goes before the backup setting. An opener that is not a
            // `ZVSettingsPageLoadDelegate` gets no call in that case.
            if (popover) {
                if (auto* settingsOpener = dynamic_cast<ZVSettingsPageLoadDelegate*>(&opener))
                    settingsOpener->settingsPageDidFinishLoadWithController(s.get());
            } else if (backup) {
                opener.articlePageDidRender(s.get());
            } else {
                opener.webpageDidFinishLoadWithController(s.get());
            }
        });
    });
}

void ZVArticleViewController::webViewDidStartLoad(platform::WebView& webView) {
    ZVCustomWebPage* page = ZVCustomWebPage::pageOf(&webView);
    // A load that starts after the page has reported its finish gets no overlay, because that
    // report may already have been handled and would not come again to remove it.
    if (page && !page->isAppsURLFinishCalled) ZVScreensShellSeam::setActivityViewForView(webView);
    if (!isStartedLoading) isStartedLoading = true;
}

void ZVArticleViewController::webViewDidFinishLoad(platform::WebView& webView) {
    ZVGestureViewController::webViewDidFinishLoad(webView);
    ZVScreensShellSeam::removeActivityView(webView);
}

// ---- the horizontal pager (scroll mode) ------------------------------------------------------------

long ZVArticleViewController::numberOfItemsInBrowserView(ESHorizontalBrowserView&) {
    // An empty list still shows its one page.
    return static_cast<long>(articleCount());
}

// Hands the pager the pre-rendered backup page for the centre article, as long as `isBackUPView`
// is set; `updateDataForViewAtIndex()` clears that flag once the page has its article. If no
// backup page is to be had, an ordinary page is returned.
std::shared_ptr<platform::View> ZVArticleViewController::browserViewItemForIndex(ESHorizontalBrowserView&, long index) {
    if (ZVAppSettingsManager::sharedInstance().shouldBackupArticlePage() && isBackUPView && index == mCenterIndex) {
        if (auto backup = getNewsArticleForType(ZVDataSourceManager::sharedInstance(), 3, articleTemplateName)) {
            const platform::Size size = containerView ? containerView->bounds().size : view().bounds().size;
            backup->setFrame(platform::Rect(0, 0, size.width, size.height));
            backup->index = static_cast<uint64_t>(index);
            backup->setDelegate(this);
            return backup;
        }
    }
    return getNewsArticleViewForIndex(index);
}

bool ZVArticleViewController::respondsTo(ESHorizontalBrowserCall call) const {
    // Calls not named here are reported as not implemented, so an override of another optional
    // pager call has to be added to this list too.
    return call == ESHorizontalBrowserCall::updateDataForView || call == ESHorizontalBrowserCall::selectionStopedToIndex ||
           call == ESHorizontalBrowserCall::isAdIndex;
}

void ZVArticleViewController::updateDataForViewAtIndex(platform::View& pageView, long index) {
    ZVNewsArticleView* page = takePagerPage(pageView, index);
    if (!page) return;
    const bool backupMode = ZVAppSettingsManager::sharedInstance().shouldBackupArticlePage();
    // The same test as in `browserViewItemForIndex()`. It must stay in step with that one, or the
    // backup page would be loaded anew instead of getting its article by script.
    if (backupMode && isBackUPView && index == mCenterIndex) {
        // The pre-rendered page takes its article by script.
        renderArticleContent();
        isBackUPView = false;
        // Taken out of the model so that this used page is not handed out again as a fresh backup
        // page.
        removeBackupPageOfType(ZVDataSourceManager::sharedInstance(), 3, articleTemplateName);
        updateToolbarContent();
        return;
    }
    ZVCustomWebPage* web = page->webPage();
    // A page built for both orientations is emptied before it is built for another article.
    if (web && !web->templateString.empty() && !web->landscapeTemplateString().empty()) web->loadHTMLString("");
    configurePageForIndex(*page, index);
    // Started after the page has been configured. Backup mode and pages without a web page get no
    // timer here.
    if (!backupMode && web) web->createPageLoadTimer();
}

void ZVArticleViewController::selectionStopedToIndex(long index, platform::View* pageView) {
    // A neighbour slot the pager has not filled yet leaves no page view behind: the screen never
    // holds the page it left as its next or previous page.
    followPager(index, pageView, true);
    adjustToolBarsSuperview();
    // Toolbar content is left alone while the pager is in a forced bounce; without a pager it is
    // updated.
    if (!mHorizontalBrowserView || !mHorizontalBrowserView->bounceForced) updateToolbarContent();
    setPageControlIndex();
    // The pager has already moved, so the ad is opened with the type that stays. The toolbars are
    // brought up by the template's setting just when no ad is loaded.
    if (isAdsGetLoaded()) loadAdWithRequestType(kAdThenStay);
    else showToolBarsBasedOnTemplateSetting();
}
