// A new template screen is never pushed empty: the screen that opens it lets it load its page off
// screen under an activity wheel and pushes it when the page reports "http://appsurl/finished" (or
// its load timer expires). This file holds that hand-shake, the page reports and time-outs, the
// clean-up of a failed screen, the activity-wheel rules, the refresh overlays and the look-ups in
// the content model that page loading needs.

#include "templates/ZVAlertTags.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager+BackupPages.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Window.h"
#include "templates/ZVScreenServices.h"
#include "networking/ZVFailureWords.h"

#include <algorithm>

namespace {

// The overlay is kept in no field and is found again only by its tag. The wheel is also recognised
// by tag, which is how a second wheel on the same view is avoided.
constexpr int kDownloadProgressOverlayTag = 4356;
constexpr int kUpdatingContentBoxTag = 5908;
constexpr int kLoadingIndicatorTag = 12;
// The finish time-out pages get when the app settings give none, and the margin an opening has
// beyond its page's time-out.
constexpr double kDefaultPageFinishTimeout = 20;
constexpr double kOpeningMargin = 10;
constexpr const char* kPageLoadingDelayedBackNavigation = "delayedBackNavigation";

// The view of another screen that the sections page's opening put its wheel on (after a delay;
// one sections page serves the whole run): the wheel goes with the watch over that opening.
std::weak_ptr<platform::View>& sectionsOpeningWheelHost() {
    // Held weakly, so remembering the view does not keep a closed screen's view alive; lock()
    // gives null once it is gone.
    static std::weak_ptr<platform::View> host;
    return host;
}

void prepareArticleBackupPagesIfAsked() {
    if (ZVAppSettingsManager::sharedInstance().shouldBackupArticlePage())
        prepareBackupPageForType(ZVDataSourceManager::sharedInstance(), 3);
}

void prepareArticleBackupPagesLater() {
    // The setting is read now, not when the delayed block runs, so turning it off within the 0.1 s
    // no longer stops the preparation. The block captures nothing and so does not depend on the
    // calling screen still existing.
    if (!ZVAppSettingsManager::sharedInstance().shouldBackupArticlePage()) return;
    platform::MainLoop::main().postAfter(0.1, [] { prepareBackupPageForType(ZVDataSourceManager::sharedInstance(), 3); });
}

// The page's launch callback: "_callback(-1,'<quit-to-launch>')" once after a launch, else
// "_callback(-1)". Answers the launch text used (empty when none).
std::string runLaunchCallback(platform::WebView& webView) {
    Zelvo_IPadAppDelegate& app = ZVUtilities::getAppDelegate();
    // Taken before the script runs: a page's script may let the window's loop turn, and another
    // page's callback that runs meanwhile must not take the same launch again.
    const std::string quitToLaunch = app.quitToLanchString();
    if (!quitToLaunch.empty()) app.setQuitToLanchString("");
    ZVBridgeAnswer::send(webView, ZVBridgeAnswer::launchCallbackScript(quitToLaunch));
    return quitToLaunch;
}

}  // namespace

// ---- home screen --------------------------------------------------------------------------------

void ZVViewController::loadCategoryPage(const platform::UrlRequest& request) {
    // There are three cases. Without a home screen on the stack, or when this screen is itself
    // that home screen, a new one is built and pushed later by categoryPageDidFinishRender. A home
    // screen whose page is loaded is popped to at once. One that is still loading is waited for
    // through a notification.
    Zelvo_IPadAppDelegate& app = ZVUtilities::getAppDelegate();
    std::shared_ptr<ZVViewController> home = getFirstOccuranceOfCategoryController();
    if (!home || home.get() == this) {
        auto screen = makeScreenOfKind(ZVScreenKind::Home);
        if (!screen) return;
        screen->isDelayLoadingEnabled = true;
        screen->setWebRequest(request);
        screen->setParameterForWebRequest(request);
        app.setActivityViewForView(view());
        screen->setDelegate(this);
        // This field is what holds the new screen while it is on no stack, since the watch keeps
        // just a weak reference. The delegate, the field and the watch are all in place before
        // view() is called, so a report that comes early finds them set.
        homeController = screen;
        watchOpening(screen);
        screen->view();
        ZVLog("This one is pushed 1");
    } else if (home->isCurrentPageIsLoaded()) {
        home->resetMemberVariable();
        if (auto* nav = navigationController()) nav->popToViewController(home.get(), true);
    } else {
        // The home screen already exists here, so nothing is built. Touches are blocked until
        // popToCategoryController or openingTimedOut gives them back.
        home->isPreviousPageLoading = true;
        view().setUserInteractionEnabled(false);
        app.setActivityViewForView(view());
        home->view();
        observe(KPreviousPageDidCompleteRendering, [this](const platform::Notification&) { popToCategoryController(); });
        // There is no new screen to throw away, so the watch gets null. If the time runs out,
        // openingTimedOut just ends the wait and leaves the existing home screen on the stack.
        watchOpening(nullptr);
    }
    prepareArticleBackupPagesIfAsked();
}

// Ends the wait begun in loadCategoryPage. The observer goes first, so a further rendering
// notification cannot pop the stack a second time.
void ZVViewController::popToCategoryController() {
    stopObserving(KPreviousPageDidCompleteRendering);
    endOpeningWatch();
    stillLoading = false;
    ZVUtilities::getAppDelegate().removeActivityView(view());
    view().setUserInteractionEnabled(true);
    auto home = getFirstOccuranceOfCategoryController();
    if (auto* nav = navigationController(); nav && home) nav->popToViewController(home.get(), true);
}

std::shared_ptr<ZVViewController> ZVViewController::getFirstOccuranceOfCategoryController() const {
    const platform::NavigationController* nav = navigationController();
    if (!nav) return nullptr;
    // Takes the earliest home screen in the navigation controller's list. Screens of other classes
    // fail the cast and are passed over, and null means that there is no home screen or no
    // navigation controller.
    for (const auto& screen : nav->viewControllers()) {
        auto candidate = std::dynamic_pointer_cast<ZVViewController>(screen);
        if (candidate && candidate->screenKind() == ZVScreenKind::Home) return candidate;
    }
    return nullptr;
}

// Called by the home screen when its page has rendered. The wheel, the watch and the touch block
// are undone even when home is null; only the navigation needs the screen.
void ZVViewController::categoryPageDidFinishRender(ZVViewController* home) {
    endOpeningWatch();
    stillLoading = false;
    ZVUtilities::getAppDelegate().removeActivityView(view());
    if (home) {
        // A shared reference is taken before anything else, so the screen outlives both the change
        // of stack and the reset of homeController below.
        std::shared_ptr<ZVViewController> screen = home->sharedScreen();
        const auto request = screen->webRequest();
        const std::string homePage = ZVUtilities::getAppDelegate().homePageURLString();
        auto nav = appNavigationController();
        // When the request is exactly the app's home page address, the screen replaces the whole
        // stack and becomes its root; any other request adds it through navigateTo. An empty home
        // page address counts as no match.
        if (request && !homePage.empty() && request->url.absoluteString() == homePage) {
            // The new stack holds this screen alone, so the opener is no longer on it to take
            // further reports. The delegate is therefore cleared before the stack changes.
            screen->setDelegate(nullptr);
            ZVLog("ZVVC:categoryPageDidFinishRender:Set VC:%s", screen->className().c_str());
            if (nav) nav->setViewControllers({screen}, true);
        } else {
            navigateTo(screen, nav.get());
        }
    }
    view().setUserInteractionEnabled(true);
    homeController.reset();
    prepareArticleBackupPagesLater();
}

// ---- article-list screen -------------------------------------------------------------------------

bool ZVViewController::showSectionsOpeningWheel() {
    // True means that this is the sections screen and the wheel is taken care of, not that a wheel
    // is visible: it appears 0.75 s later, if at all. The caller uses the answer to decide whether
    // to put a wheel on its own view.
    if (screenKind() != ZVScreenKind::Sections) return false;
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    platform::MainLoop::main().postAfter(0.75, [weakSelf] {
        auto self = std::dynamic_pointer_cast<ZVViewController>(weakSelf.lock());
        auto nav = appNavigationController();
        // An opening that ended meanwhile (the list shown, or given up) shows no wheel.
        if (!self || !self->stillLoading || !nav || !nav->topViewController()) return;
        // The host is whatever screen is on top when the delay ends, which may differ from the one
        // on top when the opening began. That is why it has to be remembered for endOpeningWatch.
        platform::View& host = nav->topViewController()->view();
        // Must be read before the call below. displayActivityWheelOnView returns silently when a
        // wheel is already there, so afterwards the tag alone would not tell whose wheel it is.
        const bool hadWheel = host.viewWithTag(kLoadingIndicatorTag) != nullptr;
        self->displayActivityWheelOnView(&host);
        // Only a wheel of this opening is taken away with it.
        if (!hadWheel && host.viewWithTag(kLoadingIndicatorTag)) sectionsOpeningWheelHost() = host.weak_from_this();
    });
    // This blocks the root view controller, not just this screen's view. giveUp in
    // loadArticlesPageForRequest and openingTimedOut both lift the block.
    if (!mIsLazyLoadingTheNextPage) zvscreens::setRootViewControllerUserInteraction(false);
    return true;
}

void ZVViewController::loadArticlesPageForRequest(const std::optional<platform::UrlRequest>& request) {
    // Opens the article list in a fixed order: check for an already rendered page, show the wheel,
    // check the template, build the screen, fetch its articles, start the watch, then load the
    // view. Each early return after the wheel is shown has to go through giveUp, or the wheel and
    // the touch block would stay.
    if (refusesRouteToUnbuiltScreen(ZVScreenKind::Articles, request)) return;
    Zelvo_IPadAppDelegate& app = ZVUtilities::getAppDelegate();
    auto top = std::dynamic_pointer_cast<ZVViewController>(zvscreens::getTopViewController());
    app.isInstantNavigationRequired("articles");
    // The wanted list is already on top and rendered, so closing the sections popover is enough
    // and no second list screen is stacked over it.
    if (top && request && top->isPageRenderedForRequest(*request)) {
        top->dismissSectionsPopover();
        return;
    }
    // Must be set before the wheel is asked for: displayActivityWheelOnView does nothing while
    // this flag is false, and the delayed sections wheel tests it again when it fires.
    stillLoading = true;
    if (!showSectionsOpeningWheel() && !mIsLazyLoadingTheNextPage) displayActivityWheelOnView(&view());
    // A failed opening takes the wheel away again and gives the touches back.
    auto giveUp = [this, &app] {
        stillLoading = false;
        app.removeActivityView(view());
        view().setUserInteractionEnabled(true);
        if (screenKind() == ZVScreenKind::Sections) zvscreens::setRootViewControllerUserInteraction(true);
    };
    if (!isArticlesTemplateAvailable()) {
        giveUp();
        auto alert = platform::AlertView::create("", ZVLocalizedString("Articles_template_downloadingMsg"), nullptr,
                                                 ZVLocalizedString("OK"));
        alert->show();
        return;
    }
    auto screen = makeScreenOfKind(ZVScreenKind::Articles);
    if (!screen) {
        giveUp();
        return;
    }
    if (request) screen->setWebRequest(*request);
    screen->setDelegate(this);
    std::optional<platform::Json> articles;
    if (request) {
        const std::string categoryId = getCategoryIdForRequest(request).value_or("");
        screen->setListedCategory(categoryId, request->url.absoluteString());
        // Without categoryIdInfo the articles come from the content model, and that look-up gives
        // an array even for an unknown id. Otherwise the top page's script is asked, and only that
        // way can yield nullopt and lead to the alert below.
        articles = categoryIdInfo.is_null() ? std::optional<platform::Json>(getDataSourceForId(categoryId))
                                            : getJSONFromTemplate();
        if (!articles) {
            giveUp();
            ZVUtilities::displayInternetAlertMessageWithTag(990, nullptr, std::string("cancel"), std::nullopt);
            return;
        }
        screen->setParameterForWebRequest(request);
    } else {
        // With no request the first category of the content model is listed, under an empty
        // address. A failed script answer is not reported on this path; the list then opens with
        // an empty array.
        const std::string categoryId = getFirstCategoryID().value_or("");
        screen->setListedCategory(categoryId, "");
        articles = categoryIdInfo.is_null() ? std::optional<platform::Json>(getDataSourceForId(categoryId))
                                            : getJSONFromTemplate();
    }
    screen->setArticlesDataSource(articles.value_or(platform::Json::array()));
    screen->currentOrientation = static_cast<int64_t>(platform::Application::shared().statusBarOrientation());
    screen->isDelayLoadingEnabled = true;
    // The field keeps the screen alive until webpageDidFinishLoadWithController pushes it or
    // cleanUpFailedController drops it. It has to be set before view(), because the watch holds
    // the screen weakly.
    articlesController = screen;
    if (!mIsLazyLoadingTheNextPage) view().setUserInteractionEnabled(false);
    watchOpening(screen);
    screen->view();
    prepareArticleBackupPagesIfAsked();
}

// ---- other screens ------------------------------------------------------------------------------

void ZVViewController::webpageDidFinishLoadWithController(ZVViewController* screen) {
    // The counterpart of loadArticlesPageForRequest: ends the watch, takes the wheel away and
    // pushes what was being loaded. The fields are cleared after navigateTo, since they are what
    // keeps the screens alive until then.
    endOpeningWatch();
    stillLoading = false;
    ZVUtilities::getAppDelegate().removeActivityView(view());
    if (articlesController) navigateTo(articlesController, appNavigationController().get());
    // An article screen this screen opened is pushed the same way.
    if (articleController && articleController.get() == screen) navigateTo(articleController, appNavigationController().get());
    view().setUserInteractionEnabled(true);
    articlesController.reset();
    // Cleared only for the screen that reported; another article screen that is still loading
    // keeps its owner.
    if (articleController.get() == screen) articleController.reset();
}

void ZVViewController::loadSocialPage(const std::optional<platform::UrlRequest>& request) {
    // Offline, nothing is built. This screen is the alert's delegate, so the answer to "TryAgain"
    // comes back here.
    if (!ZVUtilities::isInternetAvailable()) {
        ZVUtilities::displayInternetAlertMessageWithTag(0, this, std::string("cancel"), std::string("TryAgain"));
        return;
    }
    if (!request) return;
    auto social = makeScreenOfKind(ZVScreenKind::Social);
    if (!social) return;
    social->setWebRequest(*request);
    social->setDelegate(this);
    social->currentOrientation = ZVUtilities::getAppDelegate().deviceOrientaion();
    ZVUtilities::getAppDelegate().setActivityViewForView(view());
    // Owns the screen while it loads off screen. communityPageDidFinishLoadWithController and
    // cleanUpFailedController release it.
    mLoadingSocialScreen = social;
    watchOpening(social);
    social->view();
    view().setUserInteractionEnabled(false);
}

void ZVViewController::communityPageDidFinishLoadWithController(ZVViewController* screen) {
    endOpeningWatch();
    stillLoading = false;
    ZVUtilities::getAppDelegate().removeActivityView(view());
    // The shared reference goes to the navigation controller before mLoadingSocialScreen is
    // cleared below; the other way round the screen could be destroyed before it was pushed. A
    // null screen ends the opening without a push.
    if (screen) {
        if (auto nav = appNavigationController()) nav->pushViewController(screen->sharedScreen(), true);
    }
    view().setUserInteractionEnabled(true);
    mLoadingSocialScreen.reset();
}

void ZVViewController::loadWebRequest() {
    if (!mWebRequest || !webView) return;
    // The screen stays alive for the whole call even if the load lets go of it.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    // A second reference for the same reason: stopLoading may lead to callbacks that replace the
    // webView field, and the page in use must survive them.
    std::shared_ptr<platform::WebView> page = webView;
    if (page->isLoading()) page->stopLoading();
    page->loadRequest(*mWebRequest);
}

void ZVViewController::webViewDidFailLoadWithError(platform::WebView& webView, const platform::Error&) {
    // The wheel is taken off the web view itself, not off the screen's view. The watch over an
    // opening is not touched here, so an opening in progress still ends by a page report or by its
    // time limit.
    ZVUtilities::getAppDelegate().removeActivityView(webView);
    storeLinkLoadEnded(webView);
}

// ---- page reports -------------------------------------------------------------------------------

void ZVViewController::informWebviewUponFinishLoad(platform::WebView* webView) {
    if (!webView) return;
    const std::string quitToLaunch = runLaunchCallback(*webView);
    if (quitToLaunch.empty()) return;
    // Analytics are sent just when a launch text was used, which runLaunchCallback allows once per
    // launch. A text containing "false" is counted as an install, any other text as a launch.
    if (quitToLaunch.find("false") == std::string::npos) sendLaunchAnalytics("QuitToLaunch");
    else sendInstallAnalytics();
}

void ZVViewController::loadTimeExpiredForPage(platform::WebView* webView) {
    const std::string name = pageTemplateNameOf(webView);
    // The settings choose between two outcomes of an expired load timer: go on as if the page had
    // finished, through loadTimeOutForPage, or treat it as a failure with an alert and clean-up.
    if (ZVAppSettingsManager::sharedInstance().needNavigationOnPageLoadTimeOut()) {
        ZVLog("timer expired for page: %s", name.c_str());
        loadTimeOutForPage(webView);
        return;
    }
    ZVLog("timer expired for page: %s", name.c_str());
    std::string key;
    if (zvscreens::isAppLaunched()) key = "UnableToNavigate";
    else if (ZVUtilities::isInternetAvailable()) key = "UnableToLaunchMsg";
    else key = "NO_INTERNET_MESSAGE";
    webViewFailedWithErrorMessage(webView, ZVLocalizedString(key));
}

void ZVViewController::loadTimeOutForPage(platform::WebView* webView) {
    // The page counts as rendered although it never reported, so the launch callback and the
    // toolbar registration that follow a normal finish are made up for here. The flag is set even
    // without a web view.
    isDoneRendering = true;
    if (!webView) return;
    runLaunchCallback(*webView);
    registerPageForToolbarEvents(webView);
    tellToolbarRendered(webView);
}

void ZVViewController::webViewFailedWithErrorMessage(platform::WebView* webView, const std::string& message) {
    // Only the page now shown by this screen may fail it; a late failure from a web view that has
    // since been replaced is ignored.
    if (!webView || webView != currentPageWebView()) return;
    // Who answers the alert depends on the state of the app. After launch nobody does, since the
    // user still has a screen to go on with. Before launch this screen answers under tag 15, or,
    // when offline, the app delegate gets the retry alert.
    if (zvscreens::isAppLaunched()) {
        ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVSystemFailure::PageNotLoaded, message), nullptr, 0, std::string("Ok"));
    } else if (ZVUtilities::isInternetAvailable()) {
        ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVSystemFailure::PageNotLoaded, message), this, 15, std::string("Ok"));
    } else {
        auto* appAnswers = dynamic_cast<platform::AlertViewDelegate*>(&ZVUtilities::getAppDelegate());
        ZVUtilities::displayInternetAlertMessageWithTag(zvalert::kOfflineRetryAlertTag, appAnswers, std::string("cancel"), std::string("TryAgain"));
    }
    // The parent is told in a later turn of the main loop, because its clean-up may release the
    // last owner of this screen while this method is still running. Both are held weakly in
    // between, and if either is gone there is nothing left to clean up.
    if (ZVViewController* parent = delegate()) {
        std::weak_ptr<platform::ViewController> weakParent = parent->weak_from_this();
        std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
        platform::MainLoop::main().post([weakParent, weakSelf] {
            auto p = std::dynamic_pointer_cast<ZVViewController>(weakParent.lock());
            auto s = std::dynamic_pointer_cast<ZVViewController>(weakSelf.lock());
            if (p && s) p->loadingFailedWithController(s.get());
        });
    }
}

// Compared with loadTimeOutForController, which does the clean-up alone, this also clears
// stillLoading and removes the wheel from this screen's view.
void ZVViewController::loadingFailedWithController(ZVViewController* screen) {
    cleanUpFailedController(screen);
    // Nothing opens: the wheel goes too.
    stillLoading = false;
    ZVUtilities::getAppDelegate().removeActivityView(view());
}

void ZVViewController::loadTimeOutForController(ZVViewController* screen) { cleanUpFailedController(screen); }

// Drops the child screen that did not open: the watch ends, loading stops and the field that owns
// the child is cleared, chosen by the child's kind. Touches on this screen are given back whatever
// the kind.
void ZVViewController::cleanUpFailedController(ZVViewController* screen) {
    endOpeningWatch();
    // The log line is passed in as a finished string because it is built from the screen, which
    // may be destroyed when the field is reset. An empty line means nothing is logged, as for the
    // search screen.
    auto stopAndLog = [&](auto& field, const std::string& line) {
        if (field) field->stopLoadingController();
        if (!line.empty()) platform::ZVLogLine(line);
        field.reset();
    };
    // Read once at the start, since the screen may be gone after stopAndLog. A null screen becomes
    // Template, which matches no branch below, so the branches can use the pointer unchecked.
    const ZVScreenKind kind = screen ? screen->screenKind() : ZVScreenKind::Template;
    if (kind == ZVScreenKind::Home) {
        stopAndLog(homeController, "The categoryID of the failed HomeViewController is::" + failedScreenId(screen) +
                                       " , template name is::" + screen->templateName);
    } else if (kind == ZVScreenKind::Articles) {
        stopAndLog(articlesController, "The articlesID of the failed ArticlesViewController is::" +
                                           failedScreenId(screen) + " , template name is::" + screen->templateName);
    } else if (kind == ZVScreenKind::Article) {
        stopAndLog(articleController, "The ArticleID of the failed ArticleViewController is::" + failedScreenId(screen) +
                                          ", itemID is::" + screen->articleitemId +
                                          " , template name is::" + screen->templateName + " ");
    } else if (kind == ZVScreenKind::Favorites) {
        stopAndLog(favController, "The templateName of the failed FavoriteViewController is::" + screen->templateName);
    } else if (kind == ZVScreenKind::Search) {
        stopAndLog(searchController, "");
    }
    // A screen that keeps itself while it is made (the generic entity page) lets itself go.
    if (kind == ZVScreenKind::Generic && screen) screen->stopLoadingController();
    // Only the address is compared here, which works even if the screen has already been released
    // above.
    if (screen && mLoadingSocialScreen.get() == screen) mLoadingSocialScreen.reset();
    view().setUserInteractionEnabled(true);
    if (ZVAppSettingsManager::sharedInstance().shouldBackupArticlePage()) stopObserving("pushAndRenderArticlePage");
}

// ---- the watch over an opening -------------------------------------------------------------------

double ZVViewController::openingTimeLimit() {
    const double pageTimeout = ZVAppSettingsManager::sharedInstance().getAppurlFinishTimeoutInSec();
    return (pageTimeout > 0 ? pageTimeout : kDefaultPageFinishTimeout) + kOpeningMargin;
}

// Each screen watches one opening at a time, so starting a new watch ends the old one first. The
// timer fires once and holds this screen weakly; the opened screen is held weakly too and needs an
// owner elsewhere.
void ZVViewController::watchOpening(const std::shared_ptr<ZVViewController>& screen) {
    endOpeningWatch();
    mOpeningScreen = screen;
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    mOpeningTimer = platform::MainLoop::main().scheduleTimer(openingTimeLimit(), false, [weakSelf](platform::Timer&) {
        if (auto self = std::dynamic_pointer_cast<ZVViewController>(weakSelf.lock())) self->openingTimedOut();
    });
}

// Harmless when no watch is running, so the finish and failure paths call it without checking.
void ZVViewController::endOpeningWatch() {
    if (mOpeningTimer) mOpeningTimer->invalidate();
    mOpeningTimer.reset();
    mOpeningScreen.reset();
    // The remembered wheel host is shared by the whole app. Other kinds of screen must leave it
    // alone, or ending their own watch would take away the wheel of a sections opening.
    if (screenKind() != ZVScreenKind::Sections) return;
    if (auto host = sectionsOpeningWheelHost().lock()) ZVUtilities::getAppDelegate().removeActivityView(*host);
    sectionsOpeningWheelHost().reset();
}

bool ZVViewController::isWatchingOpening() const { return mOpeningTimer && mOpeningTimer->isValid(); }

void ZVViewController::openingTimedOut() {
    // The strong reference keeps the opened screen alive to the end of this method, although
    // cleanUpFailedController may clear the field that owns it.
    auto screen = std::dynamic_pointer_cast<ZVViewController>(mOpeningScreen.lock());
    mOpeningTimer.reset();
    mOpeningScreen.reset();
    ZVLog("[APP_STATE] the %s screen did not get ready within %.0f s; the opening is given up",
          screenKindName(screen ? screen->screenKind() : ZVScreenKind::Template), openingTimeLimit());
    // Nothing that was waited for may act later: no pop on a late render, no push of the dropped
    // child when its page reports after all.
    stopObserving(KPreviousPageDidCompleteRendering);
    stopObserving(kPageLoadingDelayedBackNavigation);
    // A screen already on the navigation stack did open after all, so it is not torn down; only
    // the wheels and touch blocks are cleared for it. With a null screen, as when waiting for an
    // existing home page, there is likewise nothing to tear down.
    if (screen && !navigationAlreadyHasViewController(screen.get())) {
        // The link is cut only if it still points here, so a screen that was given another
        // delegate keeps it.
        if (screen->delegate() == this) screen->setDelegate(nullptr);
        cleanUpFailedController(screen.get());
    }
    stillLoading = false;
    Zelvo_IPadAppDelegate& app = ZVUtilities::getAppDelegate();
    // The wheel can sit on this screen's view or on the top screen's view, and touches can be
    // blocked on this view or at the root. All four are undone, since the opening may have used
    // either.
    app.removeActivityView(view());
    if (auto nav = appNavigationController(); nav && nav->topViewController())
        app.removeActivityView(nav->topViewController()->view());
    view().setUserInteractionEnabled(true);
    zvscreens::setRootViewControllerUserInteraction(true);
    if (zvscreens::isAppLaunched()) {
        ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVLocalFailure::PageNotOpened), nullptr, 0, std::string("Ok"));
    }
}

// ---- activity wheel -----------------------------------------------------------------------------

void ZVViewController::displayActivityWheelOnView(platform::View* view) {
    // A wheel is shown only while an opening is under way, and one per view: an existing
    // progressView or a subview with the wheel's tag stops a second. On the sections screen,
    // styles 1 and 2 show none at all.
    if (!view || !stillLoading) return;
    for (const auto& subview : view->subviews()) {
        if (progressView && subview.get() == static_cast<platform::View*>(progressView.get())) return;
        if (subview->tag() == kLoadingIndicatorTag) return;
    }
    const int style = zvscreens::sectionAttribute("style");
    if ((style == 1 || style == 2) && screenKind() == ZVScreenKind::Sections) return;
    ZVUtilities::getAppDelegate().setActivityViewForView(*view);
}

// ---- refresh overlays ---------------------------------------------------------------------------

void ZVViewController::displayDownloadProgressOverlay() {
    auto nav = appNavigationController();
    if (!nav) return;
    // The overlay is put on the navigation controller's view, so it stays in place when screens
    // are pushed or popped below it. The tag check keeps repeated calls from stacking several and
    // darkening the screen further.
    platform::View& navView = nav->view();
    for (const auto& subview : navView.subviews())
        if (subview->tag() == kDownloadProgressOverlayTag) return;
    auto overlay = std::make_shared<platform::View>(view().frame());
    overlay->setBackgroundColor(platform::Color::blackColor());
    overlay->setTag(kDownloadProgressOverlayTag);
    const double alpha = ZVUtilities::getAppDelegate().overlayTransparent() ? 0.0 : 0.6;
    overlay->setAlpha(alpha);
    navView.addSubview(overlay);
    ZVLog("Transparent overlay with alpha = %f added", alpha);
}

void ZVViewController::removeDownloadProgressOverlay() {
    auto nav = appNavigationController();
    if (!nav) return;
    // Every overlay with the tag goes, so none is left behind.
    while (auto overlay = nav->view().viewWithTagShared(kDownloadProgressOverlayTag)) {
        // A tag search can return the view it starts from. Without this check the loop would take
        // the navigation view itself off the screen.
        if (overlay.get() == &nav->view()) break;
        overlay->removeFromSuperview();
    }
}

void ZVViewController::displayDownloadProgress() {
    Zelvo_IPadAppDelegate& app = ZVUtilities::getAppDelegate();
    // On a first launch there is no overlay and the message box is shown directly. Later the
    // overlay comes first, and if it is set to be transparent, the refresh stays invisible and no
    // box is made.
    if (!app.isFirstLaunch()) {
        displayDownloadProgressOverlay();
        if (app.overlayTransparent()) return;
    }
    auto nav = appNavigationController();
    // The box and label are built once and reused until removeReloadViewFromSuperView clears them.
    // On reuse the layout values are not read again; the box is only made visible.
    if (!downloadProgress) {
        const std::shared_ptr<platform::Json> frameDict = app.refreshFrameDict();
        const platform::Json layout = frameDict ? *frameDict : platform::Json::object();
        // An empty value counts as a missing one.
        auto number = [&](const char* key) -> std::optional<double> {
            const platform::Json* value = platform::objectForKey(layout, key);
            if (!value || value->is_null()) return std::nullopt;
            const std::string text = platform::textOf(*value);
            if (text.empty()) return std::nullopt;
            return platform::doubleValue(*value);
        };
        const platform::Font font{"TimesNewRomanPS-ItalicMT", 14, false};
        const std::string message = platform::textForKey(layout, "refreshViewMsg");
        const double deviceWidth = ZVUtilities::getDeviceCurrentWidth();
        const double deviceHeight = ZVUtilities::getDeviceCurrentHeight();
        platform::Label measure;
        measure.setFont(font);
        measure.setNumberOfLines(0);
        measure.setText(message);
        const platform::Size fitted = measure.sizeThatFits({deviceWidth, deviceHeight});
        // Size values from the layout win over the measured text. Measured sizes are cut to whole
        // numbers, so a fitted width of 120.7 gives 120.
        const double w = number("refreshViewWidth").value_or(static_cast<double>(static_cast<long long>(fitted.width)));
        const double h = number("refreshViewHeight").value_or(static_cast<double>(static_cast<long long>(fitted.height)));
        // By default the box is centred across and placed at 80 percent of the height, in whole
        // numbers. With a 1024 by 768 screen and a box 301 wide, x is 512 - 150 = 362 and y is 768
        // * 80 / 100 = 614.
        const long long defaultX = static_cast<long long>(deviceWidth) / 2 - static_cast<long long>(w) / 2;
        const long long defaultY = static_cast<long long>(deviceHeight) * 80 / 100;
        const bool portrait = ZVUtilities::getDeviceCurrentOrientaion() == 1;
        const double x = number(portrait ? "refreshViewXPortrait" : "refreshViewXLandscape").value_or(defaultX);
        const double y = number(portrait ? "refreshViewYPortrait" : "refreshViewYLandscape").value_or(defaultY);

        auto box = std::make_shared<platform::View>(platform::Rect(x, y, w, h));
        box->setBackgroundColor(platform::Color::rgba(0, 0, 0, 0.5));
        box->setCornerRadius(5);
        box->setAutoresizingMask(45);
        box->setTag(kUpdatingContentBoxTag);
        reloadView = box;
        if (nav) nav->view().addSubview(box);
        auto label = std::make_shared<platform::Label>(platform::Rect(0, 0, w, h));
        label->setBackgroundColor(platform::Color::clearColor());
        label->setFont(font);
        label->setTextColor(platform::Color::whiteColor());
        label->setTextAlignment(platform::TextAlignment::Center);
        downloadProgress = label;
        // The label is a child of the box, so hiding or removing reloadView covers both. A waiting
        // update text wins; without one, the standard wording appears only if the template setting
        // is on, and otherwise the label starts blank.
        box->addSubview(label);
        const std::string update = app.updateString();
        if (!update.empty()) label->setText(update);
        else if (ZVAppSettingsManager::sharedInstance().isGetAllActiveTemplatesEnabled())
            label->setText(ZVLocalizedString("UpdatingContent"));
        else label->setText("");
    }
    if (reloadView) reloadView->setHidden(false);
    // The layout serves one call only, and it is cleared even when an existing box was reused, so
    // the next refresh cannot pick up old positions.
    app.setRefreshFrameDict(nullptr);
}

void ZVViewController::updateDownloadProgressLabelX(double, double) {
    // The two coordinates are ignored; only the text changes. Capturing this is sound because the
    // call waits until the block has run. An empty update text becomes the standard wording here
    // without a look at the template setting.
    platform::runOnMainAndWait([this] {
        if (!downloadProgress) return;
        const std::string update = ZVUtilities::getAppDelegate().updateString();
        downloadProgress->setText(update.empty() ? ZVLocalizedString("UpdatingContent") : update);
    });
}

void ZVViewController::removeReloadViewFromSuperView() {
    platform::runOnMainAndWait([this] {
        removeDownloadProgressOverlay();
        // This makes a nested runOnMainAndWait call from a block already on the main thread, so it
        // relies on that function running such a block directly; queueing it and waiting would
        // block forever.
        resetIsAppReloading();
        if (reloadView) reloadView->removeFromSuperview();
        // Both fields are cleared together. displayDownloadProgress tests downloadProgress to
        // decide whether to build, so a label left behind would keep the next refresh from making
        // a new box.
        reloadView.reset();
        downloadProgress.reset();
        if (auto window = platform::Application::shared().keyWindow()) window->setUserInteractionEnabled(true);
    });
}

void ZVViewController::resetIsAppReloading() {
    platform::runOnMainAndWait([] { ZVDataSourceManager::sharedInstance().setIsAppReloading(false); });
}

// ---- look-ups in the content model --------------------------------------------------------------

platform::Json ZVViewController::getDataSourceForId(const std::string& categoryId) const {
    // The category is copied out inside the reader callback, so its articles can be gathered after
    // the callback has ended. An unknown id gives an empty array, not null.
    platform::Json category;
    ZVDataSourceManager::sharedInstance().readDataSource(
        [&](const platform::Json& categories) { getDataForData(categories, categoryId, category); });
    platform::Json articles = platform::Json::array();
    if (!category.is_null()) getArticlesForCategory(category, articles);
    return articles;
}

// Searches depth first: an entry's own cid is tested, then its subcategories, then the next entry,
// and the first match wins. A null out means "not found yet", so callers must pass it in as null;
// otherwise the search stops after the first entry.
void ZVViewController::getDataForData(const platform::Json& data, const std::string& categoryId, platform::Json& out) {
    if (!data.is_array()) return;
    for (const auto& dict : data) {
        if (!dict.is_object()) continue;
        const platform::Json* cid = platform::objectForKey(dict, "cid");
        if (platform::textOf(cid) == categoryId) {
            out = dict;
            return;
        }
        if (out.is_null()) {
            const platform::Json* subcats = platform::objectForKey(dict, "subcats");
            if (subcats && subcats->is_array()) getDataForData(*subcats, categoryId, out);
        }
        if (!out.is_null()) return;
    }
}

void ZVViewController::getArticlesForCategory(const platform::Json& category, platform::Json& array) {
    const platform::Json* cid = platform::objectForKey(category, "cid");
    if (!cid) return;
    // A category stores its articles under a key equal to its own cid: with cid "7" the list is
    // the value of "7". Missing or non-array lists add nothing, and found items are appended to
    // what the array already holds.
    const platform::Json* articles = platform::objectForKey(category, platform::textOf(*cid));
    if (!articles || !articles->is_array()) return;
    if (!array.is_array()) array = platform::Json::array();
    for (const auto& item : *articles) array.push_back(item);
}

platform::Json ZVViewController::articleDataSourceForParameters(const platform::Json& parameters) const {
    platform::Json result = platform::Json::array();
    // The order of the steps matters: collect the articles category by category, drop duplicates,
    // sort, and number last, so that the numbers match the final list.
    if (const platform::Json* ids = platform::objectForKey(parameters, "categoryIdArray"); ids && ids->is_array()) {
        for (const auto& id : *ids)
            for (const auto& item : getDataSourceForId(platform::textOf(id))) result.push_back(item);
    }
    if (const auto key = platform::stringForKey(parameters, "duplicateFilterKey"); key && !key->empty()) {
        // Items without a value for the key cannot be told apart; they are kept.
        platform::Json unique = platform::Json::array();
        std::vector<platform::Json> seen;
        for (const auto& item : result) {
            const platform::Json* value = platform::objectForKey(item, *key);
            if (value) {
                // The first item with a given value stays, so the order of categoryIdArray decides
                // which copy survives. Values 1, 2, 1 and two items without the key leave 1, 2 and
                // both items without it. Each value is compared with all those seen, so the cost
                // grows quickly on long lists.
                if (std::find(seen.begin(), seen.end(), *value) != seen.end()) continue;
                seen.push_back(*value);
            }
            unique.push_back(item);
        }
        result = std::move(unique);
    }
    if (const auto key = platform::stringForKey(parameters, "sortingKey"); key && !key->empty()) {
        const std::string order = platform::stringForKey(parameters, "sortingOrder").value_or("");
        std::string lowered = order;
        std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
        // Descending is the default: a missing or empty order and "desc" in any letter case sort
        // downwards, while any other text, such as "asc", sorts upwards.
        const bool descending = order.empty() || lowered == "desc";
        auto less = [&](const platform::Json& a, const platform::Json& b) {
            const platform::Json* va = platform::objectForKey(a, *key);
            const platform::Json* vb = platform::objectForKey(b, *key);
            if (!va || !vb) return false;
            if (va->is_number() && vb->is_number()) return va->get<double>() < vb->get<double>();
            // Strings are compared character by character, not as numbers, so "10" comes before
            // "9" in ascending order.
            if (va->is_string() && vb->is_string()) return va->get<std::string>() < vb->get<std::string>();
            return false;
        };
        std::vector<platform::Json> items(result.begin(), result.end());
        std::stable_sort(items.begin(), items.end(), [&](const platform::Json& a, const platform::Json& b) {
            // Descending swaps the arguments instead of negating the result. Negation would report
            // equal items as less than each other, which std::stable_sort does not allow; with the
            // swap, equal items also keep their earlier order.
            return descending ? less(b, a) : less(a, b);
        });
        result = platform::Json(items);
    }
    // Taken after duplicates are dropped. Three remaining items get currentIndex 0, 1 and 2 and
    // articlesCount 3; an entry that is not an object gets no fields but still takes up an index
    // and is counted.
    const long long count = static_cast<long long>(result.size());
    for (size_t i = 0; i < result.size(); ++i) {
        if (!result[i].is_object()) continue;
        result[i]["currentIndex"] = static_cast<long long>(i);
        result[i]["articlesCount"] = count;
    }
    return result;
}

std::optional<std::string> ZVViewController::getFirstCategoryID() const {
    // Filled in by the callback through a reference, so this depends on readDataSource running the
    // callback before it returns. It stays nullopt when there are no categories or the first has
    // no cid.
    std::optional<std::string> id;
    ZVDataSourceManager::sharedInstance().readDataSource([&](const platform::Json& categories) {
        if (!categories.is_array() || categories.empty()) return;
        if (const platform::Json* cid = platform::objectForKey(categories.front(), "cid")) id = platform::textOf(*cid);
    });
    return id;
}

std::optional<std::string> ZVViewController::getFirstArticleIdOfCategory(const std::string& categoryId) const {
    std::optional<std::string> id;
    ZVDataSourceManager::sharedInstance().readDataSource([&](const platform::Json& categories) {
        if (!categories.is_array()) return;
        for (const auto& category : categories) {
            // The category is recognised by having a key equal to the id, the key its articles are
            // stored under, and not by its cid. Only top-level categories are looked at. The first
            // one with the key settles the answer, so an empty list there gives nullopt.
            const platform::Json* articles = platform::objectForKey(category, categoryId);
            if (!articles) continue;
            if (articles->is_array() && !articles->empty()) {
                if (const platform::Json* item = platform::objectForKey(articles->front(), "item_id"))
                    id = platform::textOf(*item);
            }
            return;
        }
    });
    return id;
}

bool ZVViewController::isArticlesTemplateAvailable() const {
    const platform::Json templates = ZVDataSourceManager::sharedInstance().templateDictionary();
    const auto kind = ZVUtilities::getTemplateStringForType(ZVTemplateType(2));
    if (!kind) return false;
    const platform::Json* list = platform::objectForKey(templates, *kind);
    // An entry that exists but is empty counts as not available, so loadArticlesPageForRequest
    // shows its downloading message instead of opening a screen without a template.
    return list && (list->is_object() || list->is_array()) && !list->empty();
}

std::optional<std::string> ZVViewController::getCategoryIdForRequest(const std::optional<platform::UrlRequest>& request) {
    // The id is the last path part before the query: "lists/42?page=1" gives "42". Without a slash
    // the whole text before the query is used, and a trailing slash gives an empty id. Nullopt is
    // kept for a missing request or an empty address.
    if (!request || request->url.absoluteString().empty()) return std::nullopt;
    const std::string absolute = request->url.absoluteString();
    const std::string beforeQuery = absolute.substr(0, absolute.find('?'));
    const size_t slash = beforeQuery.rfind('/');
    return slash == std::string::npos ? beforeQuery : beforeQuery.substr(slash + 1);
}

std::optional<platform::Json> ZVViewController::getJSONFromTemplate() {
    // Asks the page of the top screen, not of this one, by calling the script function that
    // categoryIdInfo names. A missing page, an empty answer or anything other than a JSON array
    // gives nullopt, while an empty array is a valid answer meaning no articles.
    if (!categoryIdInfo.is_string()) return std::nullopt;
    auto top = std::dynamic_pointer_cast<ZVViewController>(zvscreens::getTopViewController());
    platform::WebView* page = top ? top->currentPageWebView() : nullptr;
    if (!page) return std::nullopt;
    // The name comes from the page: no call at all when it is not a plain script name.
    const std::string answer =
        ZVBridgeAnswer::run(*page, ZVBridgeAnswer::callbackScriptWithoutValue(categoryIdInfo.get<std::string>())).value_or("");
    if (answer.empty()) return std::nullopt;
    auto parsed = platform::parseJson(answer);
    if (!parsed || !parsed->is_array()) return std::nullopt;
    return parsed;
}

