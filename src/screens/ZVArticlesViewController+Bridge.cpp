// The article list's bridge commands ("fetch" and "finished" after the base router), what a
// finished page sets off, the opening of the links of its pages, the screens it prepares, going
// back and its alert answers.

#include "screens/ZVArticlesViewController.h"
#include "templates/ZVLinkRule.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager+BackupPages.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "networking/ZVDataSource.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Reachability.h"
#include "platform/Url.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZVCustomWebPage.h"
#include "screens/ZVScreensShellSeam.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVAlertTags.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVScreenServices.h"

namespace {

using Json = platform::Json;

// Works on its own copy and resumes the search behind the inserted text, so a replacement that
// contains `from` is not replaced again. `from` must not be empty: an empty text is found at every
// position and the loop would not end.
std::string articlesBridgeReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

// False when either side is null, so a missing neighbour page never matches a missing web view.
bool ZVArticlesViewController::isWebViewOf(const ZVNewsArticleView* page, const platform::WebView* webView) {
    return page && webView && page->pageWebView() == webView;
}

// ---- bridge commands ------------------------------------------------------------------------------

bool ZVArticlesViewController::shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                                               platform::NavigationType navigationType) {
    // A command handled below can make the last owner let go of this screen; this reference keeps
    // it alive until the method returns.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    if (!mFirstRequestLogged) {
        mFirstRequestLogged = true;
        ZVLog("PAGEPERF Articles Controller loaded : %s", ZVUtilities::getCurrentTimeString().c_str());
    }
    // The base router goes first. Its false means the request is already dealt with, so the steps
    // below see only what it let through. Returning false from here likewise keeps the web view
    // from loading the address.
    if (!ZVViewController::shouldStartLoad(webView, request, navigationType)) return false;
    std::string url = request.url.absoluteString();
    // The commands this screen takes itself are listed with the router's rows.
    if (const ZVScreenCommand* command =
            ZVBridgeRouteTable::screenCommandFor(ZVBridgeScreen::ArticleList, ZVBridgeStep::AfterRouter, webView, request)) {
        // The calling web view is recorded before the fetch starts. Any command word other than
        // fetch that the table gives for this step is handled as the page's finished report.
        if (command->word == ZVBridgeScreenCommand::fetch) {
            setCallingWebView(&webView);
            fetchIncrementally();
        } else {
            ZVLog("PAGEPERF Articles appsurl finished called : %s", ZVUtilities::getCurrentTimeString().c_str());
            webviewFinishLoadThroughCallback(&webView);
        }
        return false;
    }
    // Form submissions, reloads and history moves stay with the page; only tapped links and
    // navigations of kind Other can open a list from here.
    const bool linkOrOther =
        navigationType == platform::NavigationType::LinkClicked || navigationType == platform::NavigationType::Other;
    if (!linkOrOther || ZVLinkRule::isBlankPage(request.url)) return true;
    // The form with the ampersand goes first: "?dev=smartphone&id=4" becomes "?id=4", where the
    // shorter text first would leave "?&id=4". The second call catches the parameter at the end of
    // the address. Text that cannot be decoded is used as it is. The cleaned text serves only the
    // query test below; the request itself goes on unchanged.
    if (!ZVUtilities::isIpadApp()) {
        url = platform::removingPercentEncoding(url).value_or(url);
        url = articlesBridgeReplaceAll(url, "dev=smartphone&", "");
        url = articlesBridgeReplaceAll(url, "dev=smartphone", "");
    }
    // A list address with a query is the page's own to load. The side menu hands its links to the
    // screen on top as if its page had sent them, and no page loads what the screen lets through:
    // its sections' links (which name their section in the query) open that section's list here,
    // as every other screen's router opens them.
    const bool fromSideMenu = ZVUtilities::getAppDelegate().isOriginatedFromSection();
    if (!ZVUtilities::isArticlesBackButtonURL(request) || (getQueryStringParametersFromString(url) && !fromSideMenu))
        return true;
    // The list asked for is the one this screen already shows, so no second copy is opened and
    // only the sections popover closes.
    if (isPageRenderedForRequest(request)) {
        if (auto top = std::dynamic_pointer_cast<ZVViewController>(zvscreens::getTopViewController())) top->dismissSectionsPopover();
    } else {
        // Waiting also keeps `request` valid, which the block captures by reference.
        platform::runOnMainAndWait([&] { loadArticlesPageForRequest(request); });
    }
    return false;
}

// Compares the full address text, so the same list with another query or fragment counts as a
// different one. A screen without a request of its own matches nothing.
bool ZVArticlesViewController::isPageRenderedForRequest(const platform::UrlRequest& request) const {
    const auto own = webRequest();
    return own && own->url.absoluteString() == request.url.absoluteString();
}

// ---- finished pages -------------------------------------------------------------------------------

void ZVArticlesViewController::webviewFinishLoadThroughCallback(platform::WebView* webView) {
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    ZVViewController::webviewFinishLoadThroughCallback(webView);
    pageDidFinish(webView);
}

// A page that never reports is treated as finished, so its wheel goes and whoever waits for it is
// released as after a real report.
void ZVArticlesViewController::loadTimeOutForPage(platform::WebView* webView) {
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    ZVViewController::loadTimeOutForPage(webView);
    pageDidFinish(webView);
}

// Shared end of a page's loading, for the page's report and for the time-out. Since both may
// arrive for one page, the one-time steps hang on flags that are cleared before their work starts;
// a second call then finds nothing left to do for them.
void ZVArticlesViewController::pageDidFinish(platform::WebView* webView) {
    if (!webView) return;
    // With the slideshow on screen, the page beside it stands for the screen's page.
    const bool current = isWebViewOf(mCurrentArticleView.get(), webView) ||
                         (isSlideshowShown() && isWebViewOf(mNextArticleView.get(), webView));
    // The flag is cleared only when the current template sets fetchAll to "true"; with any other
    // template it stays set for a later finish.
    if (current && mNeedCall_callbackAfterFetchAll) {
        const auto attributes = currentTemplateAttributes();
        if (attributes && platform::textForKey(*attributes, "fetchAll") == "true") {
            mNeedCall_callbackAfterFetchAll = false;
            updateArticlesPageWithNewData(mArticles);
        }
    }
    // A page marked this way gets its list only now that it has finished. The mark goes first, so
    // a repeated finish does not configure the page twice, and the call-through-JS flag must be
    // set before the page is configured.
    for (ZVNewsArticleView* page : {mCurrentArticleView.get(), mNextArticleView.get(), mPreviousArticleView.get()}) {
        if (!page || !page->takesListWhenFinished || !isWebViewOf(page, webView)) continue;
        page->takesListWhenFinished = false;
        page->isNeedToCallThroughJS = true;
        configurePageForIndex(*page, indexOf(page));
    }
    auto& center = platform::NotificationCenter::defaultCenter();
    // The notices go out only while the page is still a direct neighbour. With the centre at 4, a
    // next page at index 5 or a previous page at index 3 is announced; if the centre has since
    // moved to 5, a next page still at 5 is not.
    if (isWebViewOf(mNextArticleView.get(), webView) && indexOf(mNextArticleView.get()) == int64_t(mCenterIndex) + 1) {
        center.postNotificationName(kNextArticlesLoaded);
    } else if (isWebViewOf(mPreviousArticleView.get(), webView) &&
               int64_t(mCenterIndex) == indexOf(mPreviousArticleView.get()) + 1) {
        center.postNotificationName(kPreviousArticlesLoaded);
    }
    getNextPageTemplate(webView);
    ZVScreensShellSeam::removeActivityView(*webView);
    // back() sets this flag on the root screen and holds the leaving screen until the rendering
    // notice arrives. The early return leaves the delayed-opening and first-page flags below
    // untouched for a later finish.
    if (isPreviousPageLoading) {
        isPreviousPageLoading = false;
        postPreviousPageRenderedNotification();
        return;
    }
    // Cleared even when there is no opener, so the opener is told at most once for each time the
    // flag is set. Neighbour pages that finish early do not count, as `current` is false for them.
    if (current && isDelayLoadingEnabled) {
        isDelayLoadingEnabled = false;
        if (ZVViewController* opener = delegate()) {
            // Read and cleared now; the later turn works with the copy it captured.
            const bool popover = iSNeedToDisplayAsPoPover;
            iSNeedToDisplayAsPoPover = false;
            std::weak_ptr<platform::ViewController> weakOpener = opener->weak_from_this();
            std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
            // Told on a later turn: the opener pushes this screen, which must not happen while
            // the page's own load is still being answered.
            platform::MainLoop::main().postAfter(0, [weakOpener, weakSelf, popover] {
                // Either screen may be gone by the time this turn runs, and then nothing is
                // opened.
                auto o = std::dynamic_pointer_cast<ZVViewController>(weakOpener.lock());
                auto s = std::dynamic_pointer_cast<ZVViewController>(weakSelf.lock());
                if (!o || !s) return;
                tellOpener(o.get(), [&](ZVViewController& opener) {
                    if (!popover) {
                        // A popover is reported only to an opener that implements the settings
                        // delegate; another opener hears nothing.
                        opener.webpageDidFinishLoadWithController(s.get());
                    } else if (auto* settingsOpener = dynamic_cast<ZVSettingsPageLoadDelegate*>(&opener)) {
                        settingsOpener->settingsPageDidFinishLoadWithController(s.get());
                    }
                });
            });
        }
    }
    const bool typeThree = animationType() == 3;
    // The home page hook runs on a later turn and is looked up again there, because it may have
    // been taken away in between. The neighbour pages are prepared here only outside animation
    // type 3 and while the current article is not marked loaded.
    if (ZVHomePageCalls::hasPushHomePage() && !isFirstPage && current) {
        platform::MainLoop::main().postAfter(0, [] {
            if (auto push = ZVHomePageCalls::installed().pushHomePage) push();
        });
        if (!typeThree && !currentArticleLoaded) prepareNextAndPrevPage();
    }
    // Unlike the branch above, this one does not ask for `current`: whichever page's web view
    // finishes first uses up the first-page flag.
    if (isFirstPage) {
        isFirstPage = false;
        platform::MainLoop::main().postAfter(0, [] {
            if (auto push = ZVHomePageCalls::installed().pushRefreshedHomePage) push();
        });
        if (!typeThree && !currentArticleLoaded) prepareNextAndPrevPage();
    }
}

// The wheel is shown only for a page that has not reported finished yet, so later loads inside a
// finished page do not cover it again.
void ZVArticlesViewController::webViewDidStartLoad(platform::WebView& webView) {
    ZVCustomWebPage* page = ZVCustomWebPage::pageOf(&webView);
    if (page && !page->isAppsURLFinishCalled) ZVScreensShellSeam::setActivityViewForView(webView);
}

// The web view's own end of loading only takes the wheel away. It does not run pageDidFinish, so
// the opener is not told from here but after the page's report or the time-out.
void ZVArticlesViewController::webViewDidFinishLoad(platform::WebView& webView) {
    if (!isLoaded) {
        isLoaded = true;
        ZVLog("ZVArticlesViewController loaded  : %s", ZVUtilities::getCurrentTimeString().c_str());
    }
    ZVScreensShellSeam::removeActivityView(webView);
}

// Touches come back as well, so a failed load does not leave the screen locked.
void ZVArticlesViewController::webViewDidFailLoadWithError(platform::WebView&, const platform::Error&) {
    ZVScreensShellSeam::removeActivityView(view());
    view().setUserInteractionEnabled(true);
}

// ---- opening the links of a page ------------------------------------------------------------------

void ZVArticlesViewController::loadArticlePageForRequest(const std::optional<platform::UrlRequest>& request) {
    // This test comes before the address kinds, so even an article or video address goes this way
    // when it carries an index. The mere presence of "index" is enough, while "includeSubCats"
    // must be "true".
    if (request && (valueForKey(*request, "index") || valueForKey(*request, "includeSubCats") == "true")) {
        loadArticlePageWithIndexOrSubCats(*request);
        return;
    }
    // What is neither an article nor a video is taken for a list.
    if (request && !isArticleURL(*request) && !isVideoURLForRequest(request)) {
        openArticleList(*request);
        return;
    }
    if (request && isVideoURLForRequest(request)) {
        loadVideoInMoviePlayer(*request);
        return;
    }
    if (!request) return;
    // An article of a list opens in the article screen, with the list of its own category.
    loadArticlePageForRequestHavingArticleAndArticlesId(*request);
}

// Prepares the list off screen and leaves this one covered by a wheel and without touches.
// webpageDidFinishLoadWithController ends that state and pushes the list; the two early exits here
// must remove the wheel themselves.
void ZVArticlesViewController::openArticleList(const platform::UrlRequest& request) {
    ZVScreensShellSeam::setActivityViewForView(view());
    if (!isArticlesTemplateAvailable()) {
        // Nothing opens: the wheel goes again.
        ZVScreensShellSeam::removeActivityView(view());
        platform::AlertView::create("", ZVLocalizedString("ArticlesTemplateDownloadMsg"), nullptr, ZVLocalizedString("OK"))
            ->show();
        return;
    }
    auto list = makeScreenOfKind(ZVScreenKind::Articles);
    if (!list) {
        ZVScreensShellSeam::removeActivityView(view());
        return;
    }
    // Everything the list needs is set before view() is called below, since that call starts its
    // loading. A request without a category is handled as the empty category.
    list->setWebRequest(request);
    list->setDelegate(this);
    list->setListedCategory(getCategoryIdForRequest(request).value_or(""), request.url.absoluteString());
    list->setParameterForWebRequest(request);
    list->setArticlesDataSource(getDataSourceForId(getCategoryIdForRequest(request).value_or("")));
    list->currentOrientation = static_cast<long long>(platform::Application::shared().statusBarOrientation());
    // Makes the list report to this screen, its delegate, once its page has finished.
    list->isDelayLoadingEnabled = true;
    // Stored before the view loads: the finish handler pushes the screen held here, and this
    // member keeps the list alive until then.
    articlesController = list;
    view().setUserInteractionEnabled(false);
    list->view();
}

// ---- prepared screens -----------------------------------------------------------------------------

void ZVArticlesViewController::webpageDidFinishLoadWithController(ZVViewController* screen) {
    if (!containerView) return;
    auto nav = appNavigationController();
    // The prepared article and the prepared list are settled independently. A null `screen` means
    // nothing is pushed, but wheel, touches and the prepared screen are still released. The push
    // comes before the reset, because the member may hold the last reference.
    if (articleController) {
        endOpeningWatch();
        if (screen) navigateTo(articleController, nav.get());
        stillLoading = false;
        // An opening article has its wheel on the page's web view, an opening list on the whole
        // view, so each branch clears a different place.
        if (platform::WebView* page = currentPageWebView()) ZVScreensShellSeam::removeActivityView(*page);
        view().setUserInteractionEnabled(true);
        articleController.reset();
    }
    if (articlesController) {
        if (screen) navigateTo(articlesController, nav.get());
        stillLoading = false;
        ZVScreensShellSeam::removeActivityView(view());
        view().setUserInteractionEnabled(true);
        articlesController.reset();
        if (ZVAppSettingsManager::sharedInstance().shouldBackupArticlePage())
            prepareBackupPageForType(ZVDataSourceManager::sharedInstance(), 3);
    }
}

void ZVArticlesViewController::articlePageDidRender(ZVViewController* screen) {
    ZVViewController::articlePageDidRender(screen);
    articleController.reset();
}

// ---- going back -----------------------------------------------------------------------------------

void ZVArticlesViewController::back() {
    // Leaving the stack can release this screen while the method is still running.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    platform::NavigationController* nav = navigationController();
    // Without a stack, or as its root, there is nothing to pop to, so the screen is dismissed
    // instead.
    if (!nav || nav->viewControllers().empty() || nav->viewControllers().front().get() == this) {
        dismissViewController(true);
        return;
    }
    // The flipper is cut off from its data source first, so it asks for no more pages while the
    // screen leaves.
    if (animationType() == 1)
        if (AFKPageFlipper* flipper = pageFlipper()) flipper->setDataSource(nullptr);
    // This stops every operation of the shared data source, not only those this screen started.
    ZVDataSource::sharedInstance().cancelAllOperation();
    auto root = std::dynamic_pointer_cast<ZVViewController>(nav->viewControllers().front());
    // A root that is already loaded, or is not one of the app's own screens, can be shown at once.
    // Otherwise its page is loaded first and the pop waits for the rendering notice.
    if (!root || root->isCurrentPageIsLoaded()) {
        nav->popToRootViewControllerAnimated(true);
        return;
    }
    // Must be set before root->view(), so that the root's finished page is taken as the end of
    // this wait.
    root->isPreviousPageLoading = true;
    view().setUserInteractionEnabled(false);
    ZVScreensShellSeam::setActivityViewForView(view());
    root->view();
    observeNotification(KPreviousPageDidCompleteRendering, [this](const platform::Notification&) {
        // One notice is enough; without this, a later one would pop the stack again.
        stopObservingNotification(KPreviousPageDidCompleteRendering);
        view().setUserInteractionEnabled(true);
        ZVScreensShellSeam::removeActivityView(view());
        // The stack is looked up again, because this screen may have left it during the wait.
        if (platform::NavigationController* stack = navigationController()) stack->popToRootViewControllerAnimated(true);
    });
}

void ZVArticlesViewController::cancel() { dismissViewController(true); }

void ZVArticlesViewController::resetMemberVariable() { articleController.reset(); }

void ZVArticlesViewController::appEnteredForeGround(const platform::Notification& notification) {
    ZVGestureViewController::appEnteredForeGround(notification);
    stopWebPageLoading();
    auto top = std::dynamic_pointer_cast<ZVViewController>(zvscreens::getTopViewController());
    // The screen on top may be another than this one. Its wheel and touch lock are lifted and its
    // prepared list is dropped, so an opening interrupted by leaving the app is given up and the
    // user can tap again.
    if (!top) return;
    ZVScreensShellSeam::removeActivityView(top->view());
    top->view().setUserInteractionEnabled(true);
    top->articlesController.reset();
}

// ---- alert answers --------------------------------------------------------------------------------

void ZVArticlesViewController::clickedButtonAtIndex(platform::AlertView& alert, long buttonIndex) {
    switch (alert.tag()) {
        case zvalert::kPromptAlertTag:
            ZVViewController::clickedButtonAtIndex(alert, buttonIndex);
            return;
        case zvalert::kFetchAllFailAlertTag:
            // Button 1 is the retry. It asks for the articles when there is a connection and
            // otherwise shows the same alert again; other buttons do nothing.
            if (buttonIndex != 1) return;
            if (platform::Reachability::sharedReachability().currentReachabilityStatus() != platform::NotReachable)
                requestArticlesIfNeededObjCnt();
            else displayFetchAllFailAlert(std::nullopt);
            return;
        case zvalert::kOfflineFetchAlertTag:
            // Button 1 fetches again. Any other button leaves the switch and reaches the last line
            // of the method, which no other case does.
            if (buttonIndex == 1) {
                fetchIncrementally();
                return;
            }
            break;
        default:
            // The favourites' retry and confirmation alerts, and the rest, as every template screen.
            ZVViewController::clickedButtonAtIndex(alert, buttonIndex);
            return;
    }
    // Runs only for an alert that offered a choice; dismissing a single-button alert leaves the
    // stored callback alone.
    if (alert.numberOfButtons() > 1) runBackUpCallbackAndClear();
}
