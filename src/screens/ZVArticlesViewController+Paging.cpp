// The list's pages: building the first one, the neighbours kept beside it, the paging modes of
// "Articles_AnimationType" (1 the page-flip pager, 2 swipes with a push transition, 3 the
// horizontal pager, other: the paged base's own) and the page controls.

#include "screens/ZVArticlesViewController.h"

#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager+BackupPages.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "screens/ZVCustomWebPage.h"
#include "screens/ZVPageCountView.h"
#include "screens/ZVScreensShellSeam.h"
#include "templates/ZVScreenServices.h"

namespace {

using Json = platform::Json;

// "countType" of the page-control settings: 1 the dots, anything else the counter.
bool usesDots() {
    const Json info = ZVAppSettingsManager::sharedInstance().getPageControllerInfo();
    const Json* type = platform::objectForKey(info, "countType");
    // A settings object without "countType" leaves the pointer null, so the counter is used then
    // too.
    return type && platform::intValue(*type) == 1;
}

}  // namespace

unsigned ZVArticlesViewController::animationType() { return ZVAppSettingsManager::sharedInstance().getArticlesAnimationType(); }

// While this is true, index 0 belongs to the slideshow and the template pages start at index 1.
// The building, neighbour, pager and backward-move code all test it before they treat index 0 or 1
// as an ordinary page.
bool ZVArticlesViewController::isSlideshowOn() const {
    return isHomeViewController && ZVUtilities::isImageViewerEnableForArticlesPage();
}

// ---- building the pages ---------------------------------------------------------------------------

void ZVArticlesViewController::updateContentSize() {
    // A strong reference keeps the screen alive until the end of the build, even if a call made on
    // the way drops the last other owner. The screen must therefore already be owned by a
    // shared_ptr.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    // A list handed in through dataSourceArray wins over the lookup by id. Either way the held
    // list is replaced, not extended, so start indexes of later requests count from this list.
    setArticlesItemDataSource(dataSourceArray ? *dataSourceArray : getDataSourceForId(articleId));
    if (mArticles.empty()) ZVLog("==ERROR== THE Data source for the id %s is Empty or not present", articleId.c_str());
    const platform::Rect main = ZVUtilities::getMainViewFrame();
    // An all-zero main frame leaves the view's frame as it is. Otherwise just the size is taken
    // over and the origin becomes 0,0.
    if (main.size.width != 0 || main.size.height != 0 || main.origin.x != 0 || main.origin.y != 0)
        view().setFrame(platform::Rect(0, 0, main.size.width, main.size.height));
    // The total has to be known before the request at the end of this method, which gives up as
    // soon as the held count reaches totalNoOfArticles.
    totalNoOfArticles = ZVDataSourceManager::sharedInstance().getArticlesCountForCategoryid(articleId);
    prepareArticlesTemplateForString(urlString);
    const unsigned type = animationType();
    if (type == 3) {
        // The pager holds the pages and fills the current one now; the slots follow it.
        detachHorizontalBrowser();
        // The screen serves the pager in both roles, so the pager's questions come back to
        // numberOfItemsInBrowserView, browserViewItemForIndex and the calls listed in respondsTo.
        // An earlier pager is detached first, so two never stand in the container.
        mHorizontalBrowserView = ESHorizontalBrowserView::create(view().bounds(), this, this, mCenterIndex);
        mHorizontalBrowserView->setTag(1000);
        mHorizontalBrowserView->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth |
                                                    platform::ViewAutoresizingFlexibleHeight);
        if (containerView) containerView->addSubview(mHorizontalBrowserView);
    } else if (isSlideshowOn() && mCenterIndex == 0) {
        // Page 0 is the slideshow: no page view stands in the current slot.
        mCurrentArticleView.reset();
        if (containerView) mSlideshow.showIn(*containerView);
        // The first template page waits beside it (the screen's first render is that page's).
        prepareNextAndPrevPage();
    } else {
        // A page view that still stands in the container is kept and configured again; a new one
        // is made when the slot is empty or its view has left the container.
        if (!mCurrentArticleView || !containerHolds(mCurrentArticleView.get())) {
            mCurrentArticleView = getNewsArticleViewForIndex(mCenterIndex);
            if (containerView) containerView->addSubview(mCurrentArticleView);
        }
        mCurrentArticleView->setAlpha(1.0);
        configurePageForIndex(*mCurrentArticleView, mCenterIndex);
    }
    if (!isNeedToHideArticlesPageController()) addPageControls(static_cast<long>(getTotalArticlesPageCount()), mCenterIndex);
    if (type == 1)
        if (AFKPageFlipper* flipper = pageFlipper()) flipper->setDataSource(this);
    if (ZVAppSettingsManager::sharedInstance().shouldBackupArticlePage() && !isFirstPage)
        prepareBackupPageForType(ZVDataSourceManager::sharedInstance(), 3);
    // This comes last because the request is worked out from the held list, the total and the
    // current template's attributes. With "objCnt" 50 and 20 held, it asks for 30 more, starting
    // at 20.
    requestArticlesIfNeededObjCnt();
}

// Counts the positions a reader can page through, and never returns less than 1. Five template
// pages with the slideshow enabled give 6 while the page controls are in use, and 5 when they are
// hidden. With no template pages yet, the result is 2 if the slideshow is enabled and the controls
// are hidden, otherwise 1.
long long ZVArticlesViewController::articlesCount() {
    const long long n = getTotalArticlesPageCount();
    const bool s = ZVUtilities::isImageViewerEnableForArticlesPage();
    const bool h = isNeedToHideArticlesPageController();
    if (n > 0) return s && !h ? n + 1 : n;
    return s && h ? 2 : 1;
}

// With 6 positions the last index is 5, so index 4 has a next page and index 5 has none. A count
// of 1 gives false at index 0.
bool ZVArticlesViewController::isNextArticlesAvailable() { return int64_t(mCenterIndex) < articlesCount() - 1; }

// The load timer is started just for the page that sits in the current slot and is configured for
// the centre index; neighbours load without one. The timer and template type 2 are set before the
// base does the actual configuring.
void ZVArticlesViewController::configurePageForIndex(ZVNewsArticleView& page, int64_t index) {
    if (&page == mCurrentArticleView.get() && index == mCenterIndex)
        if (ZVCustomWebPage* web = page.webPage()) web->createPageLoadTimer();
    page.setTemplateType(2);
    ZVGestureViewController::configurePageForIndex(page, index);
}

// ---- neighbours -----------------------------------------------------------------------------------

std::shared_ptr<ZVNewsArticleView> ZVArticlesViewController::getNextNewsArticle() {
    if (!isScrollTemplate()) requestArticlesIfNeeded();
    const long long c = mCenterIndex;
    // The pager may go one index further than the other modes. With 6 positions and the centre at
    // 5, the pager still gets a view for index 6, while the others get null.
    const long long last = animationType() == 3 ? articlesCount() : articlesCount() - 1;
    if (c >= last) return nullptr;
    return getNewsArticleViewForIndex(c + 1);
}

std::shared_ptr<ZVNewsArticleView> ZVArticlesViewController::getPreviousNewsArticle() {
    if (mCenterIndex <= 0) return nullptr;
    // Before the first template page stands the slideshow, which is no page view.
    if (mCenterIndex == 1 && isSlideshowOn()) return nullptr;
    return getNewsArticleViewForIndex(int64_t(mCenterIndex) - 1);
}

// Both slots are overwritten even when there is no neighbour, so a view from an earlier position
// does not linger at an end of the list. On the slideshow at index 0, the next slot gets page 1
// and the previous one stays empty.
void ZVArticlesViewController::prepareNextAndPrevPage() {
    currentArticleLoaded = true;
    mNextArticleView = getNextNewsArticle();
    if (mNextArticleView) configurePageForIndex(*mNextArticleView, int64_t(mCenterIndex) + 1);
    mPreviousArticleView = getPreviousNewsArticle();
    if (mPreviousArticleView) configurePageForIndex(*mPreviousArticleView, int64_t(mCenterIndex) - 1);
}

long ZVArticlesViewController::numberOfPagesForPageFlipper(AFKPageFlipper&) { return static_cast<long>(articlesCount()); }

// Flipping back beyond the first page leaves the list.
void ZVArticlesViewController::didFlipperReachInnerBound() { back(); }

// ---- push paging (animation type 2) ---------------------------------------------------------------

void ZVArticlesViewController::swipeLeft(const platform::Notification& notification) {
    if (animationType() != 2) {
        ZVGestureViewController::swipeLeft(notification);
        return;
    }
    // The last position has nothing to push. With 6 positions the swipe ends here at index 5.
    if (int64_t(mCenterIndex) + 1 == articlesCount()) return;
    later(0.2, [](ZVGestureViewController& self) { static_cast<ZVArticlesViewController&>(self).moveToNextArticles(); });
}

void ZVArticlesViewController::swipeRight(const platform::Notification& notification) {
    if (animationType() != 2) {
        ZVGestureViewController::swipeRight(notification);
        return;
    }
    if (mCenterIndex <= 0) return;
    later(0.2, [](ZVGestureViewController& self) { static_cast<ZVArticlesViewController&>(self).moveToPrevArticles(); });
}

// Runs 0.2 s after the swipe, so it checks again what may have changed meanwhile: the screen must
// still be on top, and the next slot must hold the page right after the centre. An empty slot is
// filled here first.
void ZVArticlesViewController::moveToNextArticles() {
    if (zvscreens::getTopViewController().get() != this) return;
    if (!mNextArticleView) {
        if (!isNextArticlesAvailable()) return;
        mNextArticleView = getNextNewsArticle();
        if (!mNextArticleView) return;
        configurePageForIndex(*mNextArticleView, int64_t(mCenterIndex) + 1);
    }
    // A view left from another position would push the wrong page and put mCenterIndex out of step
    // with what is shown, so the move is dropped.
    if (indexOf(mNextArticleView.get()) != int64_t(mCenterIndex) + 1) return;
    const platform::Size size = containerView ? containerView->bounds().size : view().bounds().size;
    // The neighbour may have been made at another container size, so it takes the present one
    // before it slides in.
    mNextArticleView->setFrame(platform::Rect(0, 0, size.width, size.height));
    if (!mNextArticleView->isLoading()) {
        animateNextArticles();
        return;
    }
    // The next page still loads: the move waits for it with the view locked.
    view().setUserInteractionEnabled(false);
    ZVScreensShellSeam::setActivityViewForView(view());
    // animateNextArticles ends this wait: it stops observing, removes the activity view and
    // unlocks the screen.
    observeNotification(kNextArticlesLoaded, [this](const platform::Notification&) { animateNextArticles(); });
}

// Mirrors moveToNextArticles, with one case ahead of it: from index 1 the way back may lead to the
// slideshow, which is no page view and so never fills the previous slot.
void ZVArticlesViewController::moveToPrevArticles() {
    if (zvscreens::getTopViewController().get() != this) return;
    // Back from the first template page to the slideshow, which comes in over the pages.
    if (isSlideshowOn() && mCenterIndex == 1 && mSlideshow.bringBack(containerView.get())) {
        // The index changes before the controls are validated, because isSlideshowShown judges by
        // it. The transition runs with a null page, as the slideshow is already back in the
        // container.
        mCenterIndex = 0;
        animateArticles(nullptr, 2, KZVPrevious);
        validatePageControlInSplashPage();
        pageDidCleanUP();
        return;
    }
    if (!mPreviousArticleView) {
        if (!isPreviousArticlesAvailable()) return;
        mPreviousArticleView = getPreviousNewsArticle();
        if (!mPreviousArticleView) return;
        configurePageForIndex(*mPreviousArticleView, int64_t(mCenterIndex) - 1);
    }
    // The same check as for the next page: at centre 3 the slot must hold index 2.
    if (int64_t(mCenterIndex) != indexOf(mPreviousArticleView.get()) + 1) return;
    const platform::Size size = containerView ? containerView->bounds().size : view().bounds().size;
    mPreviousArticleView->setFrame(platform::Rect(0, 0, size.width, size.height));
    if (!mPreviousArticleView->isLoading()) {
        animatePreviousArticles();
        return;
    }
    view().setUserInteractionEnabled(false);
    ZVScreensShellSeam::setActivityViewForView(view());
    observeNotification(kPreviousArticlesLoaded, [this](const platform::Notification&) { animatePreviousArticles(); });
}

void ZVArticlesViewController::animateNextArticles() {
    // Observing stops first, so a later load notification cannot move the list a second time.
    stopObservingNotification(kNextArticlesLoaded);
    ZVScreensShellSeam::removeActivityView(view());
    if (!mNextArticleView) return;
    // The centre index already names the incoming page when the transition starts.
    ++mCenterIndex;
    view().setUserInteractionEnabled(true);
    animateArticles(mNextArticleView, 1, KZVNext);
}

void ZVArticlesViewController::animatePreviousArticles() {
    stopObservingNotification(kPreviousArticlesLoaded);
    ZVScreensShellSeam::removeActivityView(view());
    if (!mPreviousArticleView) return;
    --mCenterIndex;
    view().setUserInteractionEnabled(true);
    animateArticles(mPreviousArticleView, 2, KZVPrevious);
}

// Both moves end here: transition 1 goes with KZVNext, 2 with KZVPrevious. The identifier matters
// beyond the animation, since validateViewWithName turns the slots by it.
void ZVArticlesViewController::animateArticles(std::shared_ptr<ZVNewsArticleView> page, int transition,
                                               const std::string& animationID) {
    pushPageWithTransition(std::move(page), transition, animationID);
    setPageControlIndex();
}

void ZVArticlesViewController::validateViewWithName(const std::shared_ptr<ZVNewsArticleView>& incoming,
                                                    const std::string& name) {
    // Only the two moves turn the slots here; any other name changes nothing.
    if (name == KZVNext || name == KZVPrevious) ZVGestureViewController::validateViewWithName(incoming, name);
}

// No animation is run here and the transition number is ignored; the call just turns the slots.
void ZVArticlesViewController::animatNewsArticleViewForView(std::shared_ptr<ZVNewsArticleView> page, int,
                                                            const std::string& animationID) {
    validateViewWithName(page, animationID);
}

// The base finishes first, because the page controls read their index from the view in the current
// slot. After that the slideshow is told, if it is the page now showing.
void ZVArticlesViewController::animationDidStop(const std::string& animationID, bool finished, void* context) {
    ZVGestureViewController::animationDidStop(animationID, finished, context);
    setPageControlIndex();
    pageDidCleanUP();
}

void ZVArticlesViewController::animationDidFinishInOneShot() {
    ZVGestureViewController::animationDidFinishInOneShot();
    setPageControlIndex();
    pageDidCleanUP();
}

// The chosen index is stored before the base acts on it, so code run by the base already sees the
// new value.
void ZVArticlesViewController::controllerDidSelectedAtIndex(ZVPageController& controller, int32_t index) {
    mSelectedIndex = index;
    ZVGestureViewController::controllerDidSelectedAtIndex(controller, index);
}

void ZVArticlesViewController::animateImageView() {
    if (pageController) controllerDidSelectedAtIndex(*pageController, 0);
}

// ---- the horizontal pager (animation type 3) ------------------------------------------------------

long ZVArticlesViewController::numberOfItemsInBrowserView(ESHorizontalBrowserView&) {
    if (isNeedToHideArticlesPageController()) return 1;
    const long long entries = getTotalArticlesPageCount();
    // Pages whose templates are not known yet wait for them, marked for a refill.
    return static_cast<long>(entries < 4 ? 3 : entries);
}

// Returns the view without filling it; a template page gets its content through
// updateDataForViewAtIndex.
std::shared_ptr<platform::View> ZVArticlesViewController::browserViewItemForIndex(ESHorizontalBrowserView&, long index) {
    if (index == 0 && isSlideshowOn()) {
        auto controller = getSplashController();
        // The page comes again: its slides are built anew.
        controller->setSplashControllerAttributes();
        return controller->splashView;
    }
    return getNewsArticleViewForIndex(index);
}

// Tells the pager which optional calls this screen takes. Another one implemented here must be
// added to the list, or the pager is told it is not supported.
bool ZVArticlesViewController::respondsTo(ESHorizontalBrowserCall call) const {
    return call == ESHorizontalBrowserCall::updateDataForView || call == ESHorizontalBrowserCall::isTemplateAvailableForIndex ||
           call == ESHorizontalBrowserCall::selectionStopedToIndex;
}

void ZVArticlesViewController::updateDataForViewAtIndex(platform::View& pageView, long index) {
    ZVNewsArticleView* page = takePagerPage(pageView, index);
    if (!page) return;
    // A load still running for the view's former content is stopped before the view is configured
    // for its new index.
    if (ZVCustomWebPage* web = page->webPage()) web->stopLoading();
    configurePageForIndex(*page, index);
}

// followPager comes first, because the steps after it work from the centre index and the current
// slot. Then the controls follow, more articles are requested if needed, and the last page (index
// 4 of 5) reports the outer bound.
void ZVArticlesViewController::selectionStopedToIndex(long index, platform::View* pageView) {
    followPager(index, pageView, true);
    // Settled on the slideshow (not a template page view): it restarts 2 s later.
    if (index == 0 && isSlideshowOn() && pageView && !dynamic_cast<ZVNewsArticleView*>(pageView)) mSlideshow.pageDidCleanUP();
    // The dots follow the page.
    setPageControlIndex();
    if (!isScrollTemplate()) requestArticlesIfNeeded();
    if (index == getTotalArticlesPageCount() - 1) scrollViewDidReachOuterBound();
    showToolBarsBasedOnTemplateSetting();
}

// Does something only while the centre is the last template page: the pager's scrolling is reset
// before the outer bound is reported.
void ZVArticlesViewController::updateNextControllerPage() {
    if (mCenterIndex == getTotalArticlesPageCount() - 1) {
        if (mHorizontalBrowserView) mHorizontalBrowserView->resetScrolling();
        scrollViewDidReachOuterBound();
    }
}

// ---- page controls --------------------------------------------------------------------------------

void ZVArticlesViewController::setPageControlIndex() {
    // The index is taken from the view in the current slot, not from mCenterIndex, so call this
    // after the slots have turned.
    const int32_t i = static_cast<int32_t>(indexOf(mCurrentArticleView.get()));
    if (usesDots()) {
        if (!pageController) return;
        // containerHolds guards the use of containerView: the control is brought forward only when
        // it really stands in the container, above pages added after it.
        if (containerHolds(&pageController->view())) containerView->bringSubviewToFront(&pageController->view());
        pageController->setSelectedIndex(i);
        pageController->selectedPageIndex = i;
    } else if (pageCounter && containerHolds(pageCounter.get())) {
        containerView->bringSubviewToFront(pageCounter.get());
        pageCounter->updatePageCount(i);
    }
}

std::shared_ptr<ZVSplashController> ZVArticlesViewController::getSplashController() {
    // Without a container the slideshow fills the screen's own view.
    return mSlideshow.controllerFilling(containerView ? *containerView : view());
}

bool ZVArticlesViewController::isSlideshowShown() const { return mSlideshow.isShown(isSlideshowOn(), mCenterIndex, mCurrentArticleView.get()); }

void ZVArticlesViewController::pageDidCleanUP() {
    if (isSlideshowShown()) mSlideshow.pageDidCleanUP();
}

void ZVArticlesViewController::validatePageControlInSplashPage() {
    // On the slideshow page the page controls step aside.
    const bool onSlideshow = isSlideshowShown();
    // Either control may be missing, and both are set regardless of "countType". The same call
    // shows them again once the slideshow is gone.
    if (pageCounter) pageCounter->setHidden(onSlideshow);
    if (pageController) pageController->hidePageView(onSlideshow);
}

// Brings the controls up to date after the number of pages has changed, as after a fetch or when a
// following page's template becomes known. The dots are then placed anew for the present
// orientation.
void ZVArticlesViewController::updatePageControls() {
    const int32_t total = static_cast<int32_t>(getTotalArticlesPageCount());
    if (usesDots()) {
        if (pageController) {
            pageController->prepareControllerWithNoOfControls(total, mCenterIndex);
            if (containerHolds(&pageController->view())) containerView->bringSubviewToFront(&pageController->view());
        }
    } else if (pageCounter) {
        pageCounter->updatePageCount(mCenterIndex, total);
    }
    if (!pageController) return;
    const Json info = ZVAppSettingsManager::sharedInstance().getPageControllerInfo();
    const long long o = ZVScreensShellSeam::deviceOrientaion();
    // Orientations 3 and 4 use the landscape offset, all others the plain one.
    const Json* offset = platform::objectForKey(info, o == 3 || o == 4 ? "yOffsetLandscape" : "yOffset");
    platform::View& dots = pageController->view();
    const platform::Size size = dots.frame().size;
    // The dots are centred across the view: 200 wide in a view of 1024 puts them at x 412. If the
    // settings hold no offset, they keep their present height on the screen.
    dots.setFrame(platform::Rect((view().frame().size.width - size.width) * 0.5,
                                 offset ? static_cast<double>(platform::intValue(*offset)) : dots.frame().origin.y, size.width,
                                 size.height));
}
