// The home screen: page count and neighbours, the first render, its own bridge commands, the
// page-finished contract with the launch, paging of animation type 2 and re-pagination on
// rotation.

#include "screens/ZVHomeViewController.h"

#include "screens/ZVScreensShellSeam.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "engagement/InAppBrowserController.h"
#include "networking/ZLImageManager.h"
#include "networking/ZVDataSource.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Reachability.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZVCustomWebPage.h"
#include "screens/ZVPageCountView.h"
#include "screens/ZVSectionViewController.h"
#include "screens/ZVTemplatePageFormat.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVLinkRule.h"

namespace {

using Json = platform::Json;

// Runs the category pages of the home screen: it works out how many there are, fills the three
// slots around mCenterIndex, takes commands from the web pages and tells the launch or an opener
// when a page has rendered. viewDidLoad waits for content, then updateContentSize builds the
// current page and queues its neighbours. animationType() picks how pages turn: the page-flip
// pager for 1, swipes with a push transition for 2, the horizontal browser for 3. With the
// slideshow on, index 0 is the slideshow and the category pages start at 1, which shifts limits
// and dots by one.
constexpr unsigned kDefaultItemsPerPage = 4;
const std::string kCoverTemplate = "cover.html";

bool homeTextContains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool isLandscapeStatusBar() {
    // 3 and 4 are the two landscape values of the interface orientation.
    const int o = static_cast<int>(platform::Application::shared().statusBarOrientation());
    return o == 3 || o == 4;
}

}  // namespace

ZVHomeViewController::ZVHomeViewController() : ZVHomeViewController(std::string()) {}

ZVHomeViewController::ZVHomeViewController(std::string nibName) : ZVGestureViewController(std::move(nibName)) {
    // 2 is neither landscape (0) nor portrait (1), so the first viewWillAppear sees a change of
    // mode unless finishFirstRender has already stored the real one.
    mOrientation = 2;
    mIsAdsNeedTODisplayed = true;
    // Removed in the destructor, so the callback never outlives the screen.
    mImageViewerToken = platform::NotificationCenter::defaultCenter().addObserver(
        kAnimatemageViewer, nullptr, [this](const platform::Notification&) { animateImageView(); });
}

ZVHomeViewController::~ZVHomeViewController() {
    platform::NotificationCenter::defaultCenter().removeObserver(mImageViewerToken);
}

ZVViewController* ZVHomeViewController::delegate() const {
    // The temporary lock ends with this statement, so the pointer keeps nothing alive. It is null
    // once the opener is gone; code that uses it on a later turn must take a weak reference.
    return dynamic_cast<ZVViewController*>(mDelegate.lock().get());
}

void ZVHomeViewController::setDelegate(ZVViewController* delegate) {
    if (delegate) mDelegate = delegate->weak_from_this();
    else mDelegate.reset();
}

std::optional<std::string> ZVHomeViewController::getCategoryTemplateName() {
    if (mCategoryTemplateName.empty()) return std::nullopt;
    return mCategoryTemplateName;
}

// ---- settings -------------------------------------------------------------------------------------

unsigned ZVHomeViewController::animationType() { return ZVAppSettingsManager::sharedInstance().getCategoryAnimationType(); }

bool ZVHomeViewController::isSlideshowOn() { return ZVUtilities::isImageViewerEnableForCategoryPage(); }

// Counts pages, not categories: the root categories divided by the items per page, rounded up. It
// answers 1 while the model is empty and when the template hides the page control. The result can
// change on rotation, because the page size may depend on the orientation.
unsigned ZVHomeViewController::categoriesCount() const {
    auto& model = ZVDataSourceManager::sharedInstance();
    size_t n = 0;
    model.readDataSource([&](const Json& categories) { n = categories.is_array() ? categories.size() : 0; });
    if (n == 0) return 1;
    const std::optional<std::string> name =
        mCategoryTemplateName.empty() ? std::nullopt : std::optional<std::string>(mCategoryTemplateName);
    if (ZVUtilities::isNeedToHidePageControlForTemplateName(name)) return 1;
    long long perPage = kDefaultItemsPerPage;
    if (const auto attributes = model.getCategoryTemplateAttributeForName(name)) {
        // The orientation's own key is read only when the template gives both counts. With just
        // one of them "objCnt" is read, and if that is missing too the default of 4 applies.
        const bool both = platform::objectForKey(*attributes, "pObjCnt") && platform::objectForKey(*attributes, "lObjCnt");
        const std::string key =
            both ? ZVUtilities::getPageControllerKeyForMode(ZVUtilities::getDeviceCurrentOrientaion()) : std::string("objCnt");
        const Json* entry = platform::objectForKey(*attributes, key);
        perPage = entry ? platform::intValue(*entry) : 0;
        // A count below 1 is no page size (it would divide by zero): the default holds.
        if (perPage < 1) perPage = kDefaultItemsPerPage;
    }
    // Adding perPage − 1 rounds up: 10 categories at 4 per page give 13 / 4 = 3 pages, the last
    // one with 2 categories.
    const unsigned long long pages = (n + static_cast<unsigned long long>(perPage) - 1) / static_cast<unsigned long long>(perPage);
    return static_cast<unsigned>(pages < 1 ? 1 : pages);
}

// ---- paged base -----------------------------------------------------------------------------------

void ZVHomeViewController::configurePageForIndex(ZVNewsArticleView& page, int64_t index) {
    // The kind is set before the base class runs, as that builds and loads the page; 1 is the
    // category kind.
    page.setTemplateType(1);
    ZVGestureViewController::configurePageForIndex(page, index);
}

// Makes the view for the page after mCenterIndex, so the centre must already be up to date. The
// view gets its real index from the caller, through configurePageForIndex or updatePageForIndex
// with centre + 1.
std::shared_ptr<ZVNewsArticleView> ZVHomeViewController::getNextNewsArticle() {
    const int64_t c = categoriesCount();
    const int64_t i = mCenterIndex;
    if (isSlideshowOn()) {
        // The slideshow page (i = −1) is not a page view: none can be answered here.
        if (i == -1) return nullptr;
        // With the slideshow the category pages are 1 to c, so the last centre without a next page
        // is c: with c = 3, centre 2 has a next page and centre 3 has none.
        return i < c ? getNewsArticleViewForIndex(i) : nullptr;
    }
    // Indexes run from 0 to c − 1 here: with c = 3, centre 2 gets no next page. Type 3 goes one
    // further and still gets a view at centre 2.
    const int64_t last = animationType() == 3 ? c : c - 1;
    if (i >= last) return nullptr;
    return getNewsArticleViewForIndex(i);
}

std::shared_ptr<ZVNewsArticleView> ZVHomeViewController::getPreviousNewsArticle() {
    const int64_t i = mCenterIndex;
    // The slideshow stands before page 1 and is not a page view, so the first centre with a
    // previous page view is 2.
    if (isSlideshowOn()) return i >= 2 ? getNewsArticleViewForIndex(i) : nullptr;
    if (i < 1) return nullptr;
    return getNewsArticleViewForIndex(i);
}

long ZVHomeViewController::numberOfPagesForPageFlipper(AFKPageFlipper&) {
    // The slideshow counts as a page of its own: 3 category pages make 4 for the pager.
    return static_cast<long>(categoriesCount()) + (isSlideshowOn() ? 1 : 0);
}

void ZVHomeViewController::didFlipperReachInnerBound() {
    // Paging back beyond the first page leaves the screen, except for this one net id, where it
    // does nothing.
    if (ZVUtilities::getNetId().value_or("") == "40343") return;
    back();
}

void ZVHomeViewController::controllerDidSelectedAtIndex(ZVPageController& controller, int32_t index) {
    // The dots stand for category pages alone. With the slideshow on, dot 0 means page index 1, so
    // the tapped index is shifted both in mSelectedIndex and in the call to the base class.
    mSelectedIndex = isSlideshowOn() ? index + 1 : index;
    ZVGestureViewController::controllerDidSelectedAtIndex(controller, index + (isSlideshowOn() ? 1 : 0));
}

void ZVHomeViewController::animationDidFinishInOneShot() {
    // The base class finishes the turn first; the indicator and slideshow steps after it depend on
    // which page is in the current slot.
    ZVGestureViewController::animationDidFinishInOneShot();
    if (isSlideshowOn()) validatePageControlInSplashPage();
    setPageControlIndex();
    pageDidCleanUP();
}

void ZVHomeViewController::animationDidStop(const std::string& animationID, bool finished, void* context) {
    ZVGestureViewController::animationDidStop(animationID, finished, context);
    if (isSlideshowOn()) validatePageControlInSplashPage();
    setPageControlIndex();
    pageDidCleanUP();
    // FIXME: an ad is requested after a flip (requestForAds) once ads on template screens exist.
}

// Turns the slots by one place. The caller must have moved mCenterIndex already, because the new
// neighbour is asked for around it: going from 1 to 2, page 1 becomes the previous one, `view` the
// current one, and the next slot is filled for index 3. The page that drops out leaves its slot,
// and a name other than the two leaves the slots unchanged.
void ZVHomeViewController::validateViewWithName(const std::shared_ptr<ZVNewsArticleView>& view, const std::string& name) {
    // The old page stays in the container: the push transition slides it out.
    if (name == KZVNext) {
        mPreviousArticleView = mCurrentArticleView;
        mCurrentArticleView = view;
        mNextArticleView = getNextNewsArticle();
        if (mNextArticleView) configurePageForIndex(*mNextArticleView, int64_t(mCenterIndex) + 1);
    } else if (name == KZVPrevious) {
        mNextArticleView = mCurrentArticleView;
        // On the way back to the slideshow `view` is null: the current slot becomes empty, and at
        // centre 0 no previous page is made.
        mCurrentArticleView = view;
        mPreviousArticleView = getPreviousNewsArticle();
        if (mPreviousArticleView) configurePageForIndex(*mPreviousArticleView, int64_t(mCenterIndex) - 1);
    }
}

void ZVHomeViewController::animatNewsArticleViewForView(std::shared_ptr<ZVNewsArticleView> view, int,
                                                        const std::string& animationID) {
    // The transition number is not used: this override turns the slots and plays nothing.
    validateViewWithName(view, animationID);
}

void ZVHomeViewController::setPageControlIndex() {
    int64_t index = indexOf(mCurrentArticleView.get());
    if (isSlideshowOn()) {
        // The slideshow page has no dot; without a slideshow controller nothing is shown.
        if (!splashViewController()) return;
        // Page index 1 is the first dot, so page 3 selects dot 2.
        index -= 1;
    }
    if (pageController && containerHolds(&pageController->view())) {
        // Pages added to the container since would otherwise cover the indicator.
        containerView->bringSubviewToFront(&pageController->view());
        pageController->setSelectedIndex(static_cast<int32_t>(index));
        pageController->selectedPageIndex = static_cast<int32_t>(index);
    } else if (pageCounter && containerHolds(pageCounter.get())) {
        containerView->bringSubviewToFront(pageCounter.get());
        pageCounter->updatePageCount(index);
    }
}

void ZVHomeViewController::swipeLeft(const platform::Notification&) {
    // From the slideshow a swipe always reaches the first category page.
    if (isSlideshowShown() && animationType() == 2) {
        // The move waits for a later turn of the main loop, so the pages do not change while the
        // notification is still being delivered. The cast holds because the task gets this same
        // screen back.
        later(0, [](ZVGestureViewController& self) { static_cast<ZVHomeViewController&>(self).moveToNextArticles(); });
        return;
    }
    // A forward swipe also needs the template's "paging" setting, and stops on the last page: with
    // 3 pages, centre 2 stays.
    if (currentPageTemplatePages() && animationType() == 2 && int64_t(mCenterIndex) + 1 != int64_t(categoriesCount()))
        later(0, [](ZVGestureViewController& self) { static_cast<ZVHomeViewController&>(self).moveToNextArticles(); });
}

void ZVHomeViewController::swipeRight(const platform::Notification&) {
    // Unlike the forward swipe, this one does not ask for the template's "paging" setting.
    if (animationType() == 2 && mCenterIndex > 0)
        later(0, [](ZVGestureViewController& self) { static_cast<ZVHomeViewController&>(self).moveToPrevArticles(); });
}

// ---- bridge and page loading ----------------------------------------------------------------------

bool ZVHomeViewController::shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                                           platform::NavigationType navigationType) {
    // A command can close this screen while it is still being handled; the local reference holds
    // it until the answer is returned.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    const std::string url = request.url.absoluteString();
    // This must come before mReqStr takes the new address below: after that each request of the
    // current page would equal the stored one and be refused.
    if (ZVUtilities::getNetId().value_or("") == "40013" && url == mReqStr) {
        ZVLog("Home page: repeated request refused");
        return false;
    }
    // Loads of the neighbour pages and of the blank page do not count, so mReqStr keeps the
    // address of the page on screen.
    if (&webView == currentPageWebView() && url != "about:blank") mReqStr = url;
    // The commands this screen takes itself are listed with the router's rows
    // (ZVBridgeRouteTable::screenCommands).
    using Step = ZVBridgeStep;
    namespace Word = ZVBridgeScreenCommand;
    // These commands are taken before the base class sees the request, and the answer false keeps
    // the web view from navigating to the command's address.
    if (const ZVScreenCommand* command =
            ZVBridgeRouteTable::screenCommandFor(ZVBridgeScreen::Home, Step::BeforeRouter, webView, request)) {
        if (command->word == Word::finished) {
            webviewFinishLoadThroughCallback(&webView);
        } else if (command->word == Word::download &&
                   platform::Reachability::sharedReachability().currentReachabilityStatus() != platform::NotReachable) {
            ZVDataSource::sharedInstance().setPreloadFinished(false);
            // Set before the fetch: the finish handlers test this flag, and a category that
            // arrived with it unset would go to the base class and not be counted.
            mIsIncrementalFetching = true;
            isIssueDownload = false;  // this screen's own download, not a page's issue download
            ZVScreensShellSeam::setActivityViewForView(view());
            // Touches stay off until the download ends; countFinishedCategory or updateWebPage
            // turns them on again.
            view().setUserInteractionEnabled(false);
            // The null list makes the fetch fall back to the category named by the request itself.
            fetchCategoryIncrementallyForRequest(request, platform::Json());
        }
        return false;
    }
    bool answer = ZVViewController::shouldStartLoad(webView, request, navigationType);
    // The router has seen these requests already; whatever it answered, a match here ends with
    // false and the web view stays on its page.
    if (const ZVScreenCommand* command =
            ZVBridgeRouteTable::screenCommandFor(ZVBridgeScreen::Home, Step::AfterRouter, webView, request)) {
        if (command->word == Word::next) {
            moveToNextArticles();
        } else if (command->word == Word::prev) {
            moveToPrevArticles();
        } else if (command->word == Word::fullPageAd) {
            auto browser = std::make_shared<InAppBrowserController>();
            browser->setWebRequest(request);
            presentViewController(browser, true);
        }
        return false;
    }
    // The page's links open through the router's rows, never in this web view; another site's page
    // a row let through opens apart, as from any page of ours.
    if (navigationType == platform::NavigationType::LinkClicked) {
        if (answer && ZVLinkRule::kindOf(request.url) == ZVLinkKind::Web) {
            ZVLog("[LINKS] another site's page %s opens in the in-app browser", platform::WebView::commandWordOf(request.url).c_str());
            loadInAppBrowserWithRequest(request);
        }
        answer = false;
    }
    // A load that no tap started but that asks for article data is refused even if the router let
    // it through.
    if (navigationType == platform::NavigationType::Other && homeTextContains(url, "php_json/article")) answer = false;
    return answer;
}

void ZVHomeViewController::webviewFinishLoadThroughCallback(platform::WebView* webView) {
    // Rendering can make an opener or the launch replace this screen, so it is held until the
    // method ends.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    ZVViewController::webviewFinishLoadThroughCallback(webView);
    if (webView) ZVScreensShellSeam::removeActivityView(*webView);
    pageDidRender(webView);
}

void ZVHomeViewController::loadTimeOutForPage(platform::WebView* webView) {
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    ZVViewController::loadTimeOutForPage(webView);
    if (webView) ZVScreensShellSeam::removeActivityView(*webView);
    // A page that ran out of time counts as rendered; otherwise the launch or the opener would go
    // on waiting for it.
    pageDidRender(webView);
}

void ZVHomeViewController::pageDidRender(platform::WebView* webView) {
    // A render awaited by the screen above, which is going back, ends here: it answers that wait
    // and must not also count for the launch or an opener.
    if (isPreviousPageLoading) {
        isPreviousPageLoading = false;
        postPreviousPageRenderedNotification();
        return;
    }
    // With the slideshow on screen, the page beside it is the one the launch waits for.
    platform::WebView* shown = isSlideshowShown() ? zvscreens::webViewOfPageView(mNextArticleView.get()) : currentPageWebView();
    // Neighbour pages render too, so the web view is compared with the one the launch waits for.
    // The null test matters because `shown` can be null as well, and two nulls would count as a
    // match.
    if (ZVHomePageCalls::hasPushHomePage() && !isFirstPage && webView && webView == shown) pushPage();
    if (isFirstPage) {
        // Cleared before the task is posted, so that further renders do not push the refreshed
        // home page again.
        isFirstPage = false;
        platform::MainLoop::main().postAfter(0, [] {
            if (auto push = ZVHomePageCalls::installed().pushRefreshedHomePage) push();
        });
    }
    if (ZVViewController* opener = delegate(); opener && isDelayLoadingEnabled) {
        // The opener is told once: the neighbours and later reloads come through here as well and
        // find the flag cleared.
        isDelayLoadingEnabled = false;
        if (iSNeedToDisplayAsPoPover) {
            iSNeedToDisplayAsPoPover = false;
            if (auto* settingsOpener = dynamic_cast<ZVSettingsPageLoadDelegate*>(opener))
                platform::runOnMainAndWait([&] {
                    tellOpener(opener, [&](ZVViewController&) { settingsOpener->settingsPageDidFinishLoadWithController(this); });
                });
        } else {
            // Either screen may close before the posted task runs. Both are held weakly, and the
            // opener hears nothing unless both are still there.
            std::weak_ptr<platform::ViewController> weakOpener = opener->weak_from_this();
            std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
            platform::MainLoop::main().postAfter(0, [weakOpener, weakSelf] {
                auto o = std::dynamic_pointer_cast<ZVViewController>(weakOpener.lock());
                auto s = std::dynamic_pointer_cast<ZVViewController>(weakSelf.lock());
                if (o && s) tellOpener(o.get(), [&](ZVViewController& opener) { opener.categoryPageDidFinishRender(s.get()); });
            });
        }
    }
}

void ZVHomeViewController::pushPage() {
    platform::MainLoop::main().postAfter(0, [] {
        // The hook is looked up when the task runs, and an empty one is skipped.
        if (auto push = ZVHomePageCalls::installed().pushHomePage) push();
    });
}

void ZVHomeViewController::webViewDidFinishLoad(platform::WebView& webView) {
    ZVViewController::webViewDidFinishLoad(webView);
    ZVScreensShellSeam::removeActivityView(webView);
}

void ZVHomeViewController::webViewDidStartLoad(platform::WebView& webView) {
    // The indicator goes away again in webViewDidFinishLoad, on the page's own finished command or
    // at the time-out, whichever comes first.
    ZVScreensShellSeam::setActivityViewForView(webView);
}

// ---- layout ---------------------------------------------------------------------------------------

void ZVHomeViewController::updateContentSize() {
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    // The waits started in viewDidLoad end first; a second notification would otherwise build the
    // screen again over the one in use.
    unRegisterNotification();
    // An all-zero rectangle means that no main frame is known, and the view keeps the frame it
    // has.
    const platform::Rect main = ZVUtilities::getMainViewFrame();
    if (main.size.width != 0 || main.size.height != 0 || main.origin.x != 0 || main.origin.y != 0)
        view().setFrame(platform::Rect(0, 0, main.size.width, main.size.height));
    // Takes away the indicator that viewDidLoad shows while it waits for content.
    if (containerView) ZVScreensShellSeam::removeActivityView(*containerView);
    const unsigned type = animationType();
    if (type == 3) {
        // The pager holds the pages; the screen's slots follow it (selectionStopedToIndex).
        detachHorizontalBrowser();
        const platform::Rect bounds = view().bounds();
        // The pager opens at the centre index and asks this screen for its pages, so no slots are
        // filled here.
        mHorizontalBrowserView = ESHorizontalBrowserView::create(bounds, this, this, mCenterIndex);
        mHorizontalBrowserView->setTag(1000);
        mHorizontalBrowserView->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth |
                                                    platform::ViewAutoresizingFlexibleHeight);
        if (containerView) containerView->addSubview(mHorizontalBrowserView);
        finishFirstRender();
        return;
    }
    if (!isSlideshowOn() || mCenterIndex != 0) {
        // A current page that already stands in the container is used again; otherwise a new one
        // is made and added. Both are configured below, so a repeated call also reloads the page.
        if (!mCurrentArticleView || !containerHolds(mCurrentArticleView.get())) {
            mCurrentArticleView = getNewsArticleViewForIndex(mCenterIndex);
            if (containerView) containerView->addSubview(mCurrentArticleView);
        }
        configurePageForIndex(*mCurrentArticleView, mCenterIndex);
        mCurrentArticleView->setAlpha(1.0);
    } else {
        // Page 0 is the slideshow: no page view stands in the current slot.
        mCurrentArticleView.reset();
        if (containerView) mSlideshow.showIn(*containerView);
    }
    // The neighbours are built anew on later turns of the loop, so that the window answers between
    // the pages (each is a web view and a filled template); a page turn meanwhile builds its page.
    mNextArticleView.reset();
    mPreviousArticleView.reset();
    // The task keeps the centre it was posted for and gives up if the user has turned the page by
    // then.
    const int64_t centre = mCenterIndex;
    later(0, [centre](ZVGestureViewController& self) { static_cast<ZVHomeViewController&>(self).prepareNeighbours(centre); });
    finishFirstRender();
}

void ZVHomeViewController::finishFirstRender() {
    const std::optional<std::string> name = getCategoryTemplateName();
    if (!ZVUtilities::isNeedToHidePageControlForTemplateName(name))
        addPageControls(static_cast<long>(categoriesCount()), isSlideshowOn() ? mCenterIndex - 1 : mCenterIndex);
    // Stored now, so that the next viewWillAppear does not take the mode these pages were built
    // for as a rotation.
    mOrientation = ZVUtilities::getDeviceCurrentOrientaion();
    if (isSlideshowOn()) validatePageControlInSplashPage();
    // The flip pager gets its data source last, when the current slot and the page indicator are
    // in place.
    if (animationType() == 1)
        if (AFKPageFlipper* flipper = pageFlipper()) flipper->setDataSource(this);
}

void ZVHomeViewController::prepareNeighbours(int64_t centre) {
    // A page turn since has filled the slots around its own centre.
    if (int64_t(mCenterIndex) != centre) return;
    if (!mNextArticleView) {
        mNextArticleView = getNextNewsArticle();
        if (mNextArticleView) configurePageForIndex(*mNextArticleView, centre + 1);
    }
    later(0, [centre](ZVGestureViewController& self) {
        auto& home = static_cast<ZVHomeViewController&>(self);
        // A turn of the page may fall between the two tasks, so the centre and the slot are tested
        // once more before the previous page is built.
        if (int64_t(home.mCenterIndex) != centre || home.mPreviousArticleView) return;
        home.mPreviousArticleView = home.getPreviousNewsArticle();
        if (home.mPreviousArticleView) home.configurePageForIndex(*home.mPreviousArticleView, centre - 1);
    });
}

void ZVHomeViewController::changeOrientation() {
    // 6 allows portrait alone and 24 landscape alone. The device is turned only when the status
    // bar shows the other kind; with other masks, such as 30 for both, nothing happens.
    const long long mask = platform::UserDefaults::standardUserDefaults().integerForKey("supportedOrientationsMask");
    auto& app = platform::Application::shared();
    if (mask == 6 && isLandscapeStatusBar()) app.setDeviceOrientation(platform::DeviceOrientation::Portrait);
    else if (mask == 24 && !isLandscapeStatusBar()) app.setDeviceOrientation(static_cast<platform::DeviceOrientation>(4));
}

// Finds the page that, in the new mode, holds the first item of the page now shown. Turning to
// landscape (0) with 4 items per portrait page and 6 per landscape page, page 3 starts at item 12,
// and 3 * 4 / 6 = 2 is the page to show.
int64_t ZVHomeViewController::getStartingIndexOfCenterPageForMode(int mode) const {
    if (mode != 0 && mode != 1) return 0;
    const int64_t i = indexOf(mCurrentArticleView.get());
    const auto attributes = ZVDataSourceManager::sharedInstance().getCategoryTemplateAttributeForName(
        mCategoryTemplateName.empty() ? std::nullopt : std::optional<std::string>(mCategoryTemplateName));
    auto count = [&](const char* key) -> long long {
        const Json* entry = attributes ? platform::objectForKey(*attributes, key) : nullptr;
        return entry ? platform::intValue(*entry) : 0;
    };
    long long oldCount = count(mode == 0 ? "pObjCnt" : "lObjCnt");
    long long newCount = count(mode == 0 ? "lObjCnt" : "pObjCnt");
    // If one of the two counts is missing, both become "objCnt" and the index stays the same: 3 *
    // 5 / 5 = 3. If that is missing too, the new count is 0 and the method answers 0 before
    // dividing.
    if (oldCount == 0 || newCount == 0) oldCount = newCount = count("objCnt");
    if (newCount < 1) return 0;
    return (i * oldCount) / newCount;
}

void ZVHomeViewController::relignThePageControl() {
    const std::optional<std::string> name = getCategoryTemplateName();
    if (!ZVUtilities::isNeedToHidePageControlForTemplateName(name) && ZVUtilities::isPageControllerAtrributeAvailableForType(1)) {
        // Worked out before the slots are renumbered, as it reads the index the current page had
        // in the old orientation.
        const int64_t start = getStartingIndexOfCenterPageForMode(ZVUtilities::getDeviceCurrentOrientaion());
        // categoriesCount() already uses the page size of the new orientation, so the number of
        // dots may change together with the selected one.
        if (pageController)
            pageController->prepareControllerWithNoOfControls(static_cast<int32_t>(categoriesCount()),
                                                              static_cast<int32_t>(isSlideshowOn() ? start - 1 : start));
        // Page indexes are full-width: a centre index above 127 is kept as it is.
        updatePageIndexWithCenterIndex(start);
        if (pageController) {
            platform::View& dots = pageController->view();
            if (containerHolds(&dots)) containerView->bringSubviewToFront(&dots);
            const platform::Size own = dots.frame().size;
            const platform::Size screen = view().bounds().size;
            // Centred across the screen, 5 points above its bottom edge: dots 100 wide on a 768
            // wide view start at 334.
            dots.setFrame(platform::Rect((screen.width - own.width) * 0.5, screen.height - own.height - 5, own.width, own.height));
        }
        for (const auto& page : {mCurrentArticleView, mNextArticleView, mPreviousArticleView}) {
            if (!page) continue;
            // With the slideshow on, each page loads the whole template for the new orientation;
            // otherwise the loaded page stays and gets its new items through a script.
            if (isSlideshowOn()) {
                if (page->webPage()) reloadWebPage(*page->webPage());
            } else {
                reloadWebPageThroughJS(*page);
            }
        }
    }
    // Done even when the template hides the page control, because the neighbours need the new size
    // in that case too.
    validateWebpagesFrame();
}

void ZVHomeViewController::refillPreviousForCenter(int64_t centerIndex) {
    // The view is made anew and not renumbered; at centre 1 none is made and the slot becomes
    // empty, as the slideshow comes before that page.
    mPreviousArticleView = getPreviousNewsArticle();
    if (mPreviousArticleView) updatePageForIndex(*mPreviousArticleView, centerIndex - 1);
}

void ZVHomeViewController::updatePageIndexWithCenterIndex(int64_t centerIndex) {
    // Index 0 belongs to the slideshow. A category page on screen whose new index comes out as 0
    // is therefore moved to 1, the first category page.
    if (isSlideshowOn() && centerIndex == 0 && mCurrentArticleView) centerIndex = 1;
    // Set before the neighbours are asked for: getNextNewsArticle and getPreviousNewsArticle read
    // the centre from this field.
    mCenterIndex = static_cast<int32_t>(centerIndex);
    if (mCurrentArticleView) updatePageForIndex(*mCurrentArticleView, centerIndex);
    if (isSlideshowOn() && splashViewController()) {
        if (mPreviousArticleView || centerIndex == 1) refillPreviousForCenter(centerIndex);
    } else if (mPreviousArticleView) {
        updatePageForIndex(*mPreviousArticleView, centerIndex - 1);
    }
    if (!mNextArticleView) mNextArticleView = getNextNewsArticle();
    if (mNextArticleView) updatePageForIndex(*mNextArticleView, centerIndex + 1);
}

// Renumbers a page view and prepares it for its new place. Loading is left to
// relignThePageControl, which reloads or refills the slots after the renumbering.
void ZVHomeViewController::updatePageForIndex(ZVNewsArticleView& page, int64_t index) {
    page.index = static_cast<uint64_t>(index);
    page.setDelegate(this);
    page.setTemplateType(1);
    page.prepareCategoryPage();
}

void ZVHomeViewController::reloadWebPage(ZVCustomWebPage& page) {
    // Mode 0 is landscape; a page carries one template text for each orientation.
    const bool landscape = ZVUtilities::getDeviceCurrentOrientaion() == 0;
    page.loadHTMLString(landscape ? page.landscapeTemplateString() : page.templateString, platform::Url());
}

void ZVHomeViewController::reloadWebPageThroughJS(ZVNewsArticleView& page) {
    platform::WebView* web = page.pageWebView();
    if (!web) return;
    // The script is put together while readItems lends the items and is sent after it has
    // returned. A page without items gets an empty JSON value.
    std::optional<platform::PageScript> script;
    page.readItems(ZVUtilities::getDeviceCurrentOrientaion(),
                   [&](const Json* items) { script = ZVBridgeAnswer::plainCallbackScript(items ? *items : Json()); });
    ZVBridgeAnswer::send(*web, script);
}

void ZVHomeViewController::validateWebpagesFrame() {
    if (!mCurrentArticleView) return;
    // The neighbours take over the size of the current page but keep their own origin. With the
    // slideshow on screen there is no current page to measure, and nothing changes.
    const platform::Size size = mCurrentArticleView->frame().size;
    for (const auto& page : {mPreviousArticleView, mNextArticleView}) {
        if (!page) continue;
        platform::Rect frame = page->frame();
        frame.size = size;
        page->setFrame(frame);
    }
}

void ZVHomeViewController::clearWebView() {
    if (mCurrentArticleView && mCurrentArticleView->webPage()) mCurrentArticleView->webPage()->loadHTMLString("", platform::Url());
}

// ---- paging of animation type 2 -------------------------------------------------------------------

bool ZVHomeViewController::isNextArticlesAvailable() const { return int64_t(mCenterIndex) < int64_t(categoriesCount()) - 1; }

bool ZVHomeViewController::isPreviousArticlesAvailable() const { return mCenterIndex > 0; }

void ZVHomeViewController::moveToNextArticles() {
    // The neighbour may not exist yet, because prepareNeighbours runs on a later turn; it is then
    // built here.
    if (!mNextArticleView && isNextArticlesAvailable()) {
        mNextArticleView = getNextNewsArticle();
        if (mNextArticleView) configurePageForIndex(*mNextArticleView, int64_t(mCenterIndex) + 1);
    }
    // A page numbered for another centre is not shown; without a page for the following index the
    // call does nothing.
    if (mNextArticleView && indexOf(mNextArticleView.get()) == int64_t(mCenterIndex) + 1) {
        // The centre moves before the animation, as the slots turn around it and the new neighbour
        // is chosen from it.
        mCenterIndex = static_cast<int32_t>(indexOf(mNextArticleView.get()));
        animateArticles(mNextArticleView, 1, KZVNext);
    }
}

void ZVHomeViewController::moveToPrevArticles() {
    if (!mPreviousArticleView && isPreviousArticlesAvailable()) {
        mPreviousArticleView = getPreviousNewsArticle();
        if (mPreviousArticleView) configurePageForIndex(*mPreviousArticleView, int64_t(mCenterIndex) - 1);
    }
    // As in the forward move, the page must carry the index just before the centre: from centre 2,
    // index 1 is accepted.
    if (mPreviousArticleView && int64_t(mCenterIndex) == indexOf(mPreviousArticleView.get()) + 1) {
        mCenterIndex = static_cast<int32_t>(indexOf(mPreviousArticleView.get()));
        animateArticles(mPreviousArticleView, 2, KZVPrevious);
        return;
    }
    // Back from the first category page to the slideshow, which comes in over the pages.
    if (isSlideshowOn() && mCenterIndex == 1 && mSlideshow.bringBack(containerView.get())) {
        // The slideshow is back in the container at this point; if it could not be brought back,
        // the centre and the slots stay as they were.
        mCenterIndex = 0;
        // There is no page view for the slideshow, so null goes through the turn: the current slot
        // becomes empty and page 1 becomes the next page.
        animateArticles(nullptr, 2, KZVPrevious);
        validatePageControlInSplashPage();
        pageDidCleanUP();
    }
}

void ZVHomeViewController::animateArticles(std::shared_ptr<ZVNewsArticleView> page, int transition,
                                           const std::string& animationID) {
    pushPageWithTransition(page, transition, animationID);
    // Comes after the turn, because the selected dot is read from the page that is now in the
    // current slot.
    setPageControlIndex();
}

// ---- the horizontal pager (animation type 3) ------------------------------------------------------

long ZVHomeViewController::numberOfItemsInBrowserView(ESHorizontalBrowserView&) {
    return static_cast<long>(categoriesCount()) + (isSlideshowOn() ? 1 : 0);
}

std::shared_ptr<platform::View> ZVHomeViewController::browserViewItemForIndex(ESHorizontalBrowserView&, long index) {
    if (index == 0 && isSlideshowOn()) {
        auto controller = getSplashController();
        // The page comes again: its slides are built anew.
        controller->setSplashControllerAttributes();
        return controller->splashView;
    }
    // The view is returned without its index or content; updateDataForViewAtIndex fills both in
    // when the pager asks for them.
    return getNewsArticleViewForIndex(index);
}

bool ZVHomeViewController::respondsTo(ESHorizontalBrowserCall call) const {
    // Lists the optional pager calls this screen handles; a handler added for another one has to
    // be named here as well.
    return call == ESHorizontalBrowserCall::updateDataForView || call == ESHorizontalBrowserCall::selectionStopedToIndex;
}

void ZVHomeViewController::updateDataForViewAtIndex(platform::View& pageView, long index) {
    // Null means that the pager is showing something other than a page view, such as the
    // slideshow, which has nothing to configure.
    ZVNewsArticleView* page = takePagerPage(pageView, index);
    if (!page) return;
    // A page that has both of its templates was filled before and is blanked first. The order
    // matters: configurePageForIndex loads the new content, and a blank load after it would wipe
    // that out.
    if (ZVCustomWebPage* web = page->webPage(); web && !web->templateString.empty() && !web->landscapeTemplateString().empty())
        web->loadHTMLString("");
    configurePageForIndex(*page, index);
    updateToolbarContent();
}

void ZVHomeViewController::selectionStopedToIndex(long index, platform::View* pageView) {
    // Sets the centre and the slots first; the dots and toolbars below are chosen from them.
    followPager(index, pageView, false);
    // Settled on the slideshow (not a template page view): it restarts 2 s later.
    if (index == 0 && isSlideshowOn() && pageView && !dynamic_cast<ZVNewsArticleView*>(pageView)) mSlideshow.pageDidCleanUP();
    // Stopping on the last page, index 2 of 3, reports the outer bound, unless the next screen is
    // already being loaded from an earlier stop.
    if (animationType() == 3 && index == int64_t(categoriesCount()) - 1 && !mIsLazyLoadingTheNextPage)
        scrollViewDidReachOuterBound();
    // The dots follow the page.
    setPageControlIndex();
    updateToolbarContent();
    showToolBarsBasedOnTemplateSetting();
}

void ZVHomeViewController::updateNextControllerPage() {
    if (mHorizontalBrowserView) mHorizontalBrowserView->resetScrolling();
    // The screen may come back while its last page is showing; the outer bound is then reported
    // again without another swipe.
    if (mCenterIndex == int64_t(categoriesCount()) - 1 && !mIsLazyLoadingTheNextPage) scrollViewDidReachOuterBound();
}

// ---- slideshow ------------------------------------------------------------------------------------

std::shared_ptr<ZVSplashController> ZVHomeViewController::getSplashController() {
    // Before the container exists the screen's own view takes its place.
    return mSlideshow.controllerFilling(containerView ? *containerView : view());
}

bool ZVHomeViewController::isSlideshowShown() const { return mSlideshow.isShown(isSlideshowOn(), mCenterIndex, mCurrentArticleView.get()); }

void ZVHomeViewController::pageDidCleanUP() {
    if (isSlideshowShown()) mSlideshow.pageDidCleanUP();
}

void ZVHomeViewController::validatePageControlInSplashPage() {
    // The same steps hide the indicator on the slideshow and bring it back on a category page, so
    // the method is called after every turn that may cross between them.
    const bool onSlideshow = splashViewController() && indexOf(mCurrentArticleView.get()) == 0;
    if (pageCounter) pageCounter->setHidden(onSlideshow);
    if (pageController) pageController->hidePageView(onSlideshow);
    if (onSlideshow) hideSearchField();
}

void ZVHomeViewController::animateImageView() {
    // Dot 0 is the first category page; with the slideshow on, controllerDidSelectedAtIndex turns
    // it into page index 1.
    if (pageController) controllerDidSelectedAtIndex(*pageController, 0);
}

// ---- screens opened from the page -----------------------------------------------------------------

void ZVHomeViewController::webpageDidFinishLoadWithController(ZVViewController* screen) {
    // The next screen was loaded ahead and is ready before the user has asked for it: this is only
    // noted, and the push waits.
    if (animationType() == 3 && mIsLazyLoadingTheNextPage && !mISNeedToPushNextPageForTransition) {
        mISNextPageGetRendered = true;
        return;
    }
    mIsLazyLoadingTheNextPage = false;
    mISNeedToPushNextPageForTransition = false;
    // The steps below are for the article screen this screen opened itself; other screens are left
    // to the base class.
    if (!screen || screen != articleController.get()) {
        ZVViewController::webpageDidFinishLoadWithController(screen);
        return;
    }
    if (!containerView) return;
    endOpeningWatch();
    // Holds the screen while it is handed over, as articleController lets go of it at the end.
    auto shown = screen->sharedScreen();
    // With page transition settings the screen opens through navigateTo; without them it is a
    // plain animated push.
    if (ZVAppSettingsManager::sharedInstance().pageTransitionInfo().is_object()) navigateTo(shown, nullptr);
    else if (auto nav = appNavigationController()) nav->pushViewController(shown, true);
    stillLoading = false;
    ZVScreensShellSeam::removeActivityView(view());
    view().setUserInteractionEnabled(true);
    articleController.reset();
}

void ZVHomeViewController::articlePageDidRender(ZVViewController* screen) {
    endOpeningWatch();
    if (screen)
        if (auto nav = appNavigationController()) nav->pushViewController(screen->sharedScreen(), true);
    stillLoading = false;
    ZVScreensShellSeam::removeActivityView(view());
    view().setUserInteractionEnabled(true);
    // Let go last: until the push this field may be the one thing that keeps the new screen alive.
    articleController.reset();
}

void ZVHomeViewController::resetMemberVariable() { articleController.reset(); }

void ZVHomeViewController::loadArticlePageForRequest(const std::optional<platform::UrlRequest>& request) {
    if (request) loadArticlePageForRequestHavingArticleAndArticlesId(*request);
}

// ---- other ----------------------------------------------------------------------------------------

bool ZVHomeViewController::isCategoryURL(const platform::UrlRequest& request) {
    return ZVLinkRule::isOurPage(request.url, "/articles/");
}

void ZVHomeViewController::unRegisterNotification() {
    ZVViewController::unRegisterNotification();
    // These are the two waits viewDidLoad may have started. The observation of a category download
    // has its own token, which updateWebPage ends.
    stopObservingNotification(ZVDataSourceDidAvailable);
    stopObservingNotification(ZVJSONImagesPreloaded);
}

void ZVHomeViewController::didReceiveMemoryWarning() {
    // While this screen is kept as the temporary one, a memory warning passes it by and the base
    // class frees nothing of it.
    if (ZVScreensShellSeam::tempViewController().get() == this) return;
    ZVGestureViewController::didReceiveMemoryWarning();
}

// ---- lifecycle ------------------------------------------------------------------------------------

void ZVHomeViewController::viewDidLoad() {
    ZVGestureViewController::viewDidLoad();
    if (animationType() == 1)
        if (AFKPageFlipper* flipper = pageFlipper()) flipper->setDataSource(this);
    auto& model = ZVDataSourceManager::sharedInstance();
    bool haveCategories = false;
    // The model starts as an empty list: the screen waits until the content has categories.
    model.readDataSource([&](const Json& categories) { haveCategories = categories.is_array() && !categories.empty(); });
    // The screen's own kind is asked for: the one-argument template test of the utilities
    // answers for article-list templates whatever kind it is given.
    const auto categoryTemplates = model.getTemplateNamesForType(1);
    // Without categories or category templates no page can be built, so the screen shows an
    // indicator until the data source reports its content.
    if (!haveCategories || !categoryTemplates || categoryTemplates->empty()) {
        if (containerView) ZVScreensShellSeam::setActivityViewForView(*containerView);
        observeNotification(ZVDataSourceDidAvailable, [this](const platform::Notification&) { updateContentSize(); });
        return;
    }
    const auto request = mReqStr.empty() ? std::nullopt : std::optional<platform::UrlRequest>(platform::UrlRequest::withString(mReqStr));
    // The preload applies to the cover template alone, and needs a network and a category id; if
    // any of these is missing the screen is built in the ordinary way.
    const bool preload = ZVUtilities::getValueForKey("preloadImages", request).value_or("") == "true";
    if (preload && ZVUtilities::isInternetAvailable() && mCategoryId && !mCategoryId->empty() &&
        mCategoryTemplateName == kCoverTemplate) {
        // The cover page is built once its pictures are in.
        observeNotification(ZVJSONImagesPreloaded, [this](const platform::Notification&) { updateContentSize(); });
        ZVDataSource::sharedInstance().setPreloadFinished(false);
        // Started after the observer is in place, so that a download that ends quickly is still
        // heard.
        ZLImageManager::sharedManager().downloadALLImageOfCatId(*mCategoryId);
        return;
    }
    // Building waits for a later turn of the loop: viewDidLoad returns first, and a screen closed
    // by then builds nothing.
    later(0, [](ZVGestureViewController& self) { static_cast<ZVHomeViewController&>(self).updateContentSize(); });
}

void ZVHomeViewController::viewWillAppear(bool animated) {
    // View callbacks that come during a running transition are skipped here and in
    // viewWillDisappear.
    if (animationInProgress) return;
    ZVGestureViewController::viewWillAppear(animated);
    const int mode = ZVUtilities::getDeviceCurrentOrientaion();
    // The device may have been rotated while this screen was covered; the pages are then divided
    // anew for the current mode.
    if (mOrientation != mode) {
        mOrientation = mode;
        relignThePageControl();
    }
    updateToolbarContent();
    changeOrientation();
}

void ZVHomeViewController::viewDidAppear(bool animated) {
    ZVGestureViewController::viewDidAppear(animated);
    if (animationType() == 3) updateNextControllerPage();
    if (auto nav = appNavigationController()) {
        auto* top = dynamic_cast<ZVViewController*>(nav->topViewController());
        // The top screen can be a different one from this; the toolbars follow the template of the
        // page it shows.
        ZVNewsArticleView* page = top ? top->currentArticleView() : nullptr;
        const auto attributes =
            page ? ZVDataSourceManager::sharedInstance().getTemplateArrtibutesForType(page->templateType(), page->templateName())
                 : std::nullopt;
        if (attributes && platform::textForKey(*attributes, "hideToolbar") == "true") {
            auto& model = ZVDataSourceManager::sharedInstance();
            for (const auto& bar : {model.toolBarWebPageView(), model.bottomToolBarView()})
                if (bar && bar->superview() == &nav->view()) bar->setHidden(true);
        }
    }
    enableUserInteraction();
}

void ZVHomeViewController::viewWillDisappear(bool animated) {
    if (animationInProgress) return;
    // Forgotten on leaving, so that the repeated-request test in shouldStartLoad does not refuse
    // the same page when the user returns.
    mReqStr.clear();
    ZVGestureViewController::viewWillDisappear(animated);
    if (ZVScreensShellSeam::isSwipeBackToArticles()) {
        // The flag stands for one swipe back and is cleared before it is used.
        ZVScreensShellSeam::setIsSwipeBackToArticles(false);
        auto menu = ZVScreensShellSeam::sectionViewController();
        if (menu && !menu->nextViewController() && !menu->pages().empty() && toolBarWebView) {
            platform::WebView* page = currentPageWebView();
            // The page's context is read here and set in the toolbar's web page, which then works
            // for the page just left; without a page the context is empty.
            const std::string context =
                page ? ZVBridgeAnswer::run(*page, ZVBridgeAnswer::getContextScript()).value_or("") : std::string();
            if (toolBarWebView->webView()) toolBarWebView->webView()->evaluateJavaScript(ZVBridgeAnswer::setContextScript(context), nullptr);
        }
    }
    if (animationType() == 2) {
        // A screen that is covered must not turn its pages on swipes made on the screen above.
        stopObservingNotification(ZVLeftSwipNotification);
        stopObservingNotification(ZVRightSwipNotification);
    }
    // Remembers the mode the pages were last shown in, so that viewWillAppear can tell whether the
    // device was rotated in between.
    mOrientation = ZVUtilities::getDeviceCurrentOrientaion();
}

void ZVHomeViewController::viewDidUnload() {
    unRegisterNotification();
    // The slideshow lets go of its images before the base class unloads the view they are shown
    // in.
    mSlideshow.releaseAllImages();
    ZVGestureViewController::viewDidUnload();
}
