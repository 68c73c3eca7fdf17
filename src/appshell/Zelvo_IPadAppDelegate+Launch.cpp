// The spine of the application: the two launch callbacks, the second launch stage once the
// splash is visible, the launch requests on "backgroundOperationQueue" (app settings, sign-in
// gate, cache status), the refresh-on-launch decision and the per-launch set-up that hands over to
// the content launch. Also the launch record, the slow-network alert's answers and the hooks
// through which the lower layers reach the delegate.
//
// Threads: everything here runs on the main thread except the launch requests, which run on the
// serial queue. The main thread never waits for that queue; only the queue waits for the main
// thread (the sign-in page).

#include "appshell/ZVKeyCommands.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "documents/ZLBookManager.h"
#include "documents/ZLCustomContentManager.h"
#include "documents/ZLDocumentManager.h"
#include "documents/ZLOnDeviceSearchIndexer.h"
#include "documents/ZLUserContentIndex.h"

#include <execinfo.h>

#include <csignal>
#include <cstdlib>

#include "appshell/ArborNavigationController.h"
#include "appshell/ZLSplashViewController.h"
#include "screens/ZVScreensShellSeam.h"
#include "appshell/ZVMainWindow.h"
#include "core/CustomizationSingleton.h"
#include "core/StatusBarCustomizationInterface.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVCommitPoint.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVEndpoints.h"
#include "core/ZVLocalizedString.h"
#include "networking/ZVFailureWords.h"
#include "core/ZVUtilities.h"
#include "media/DefaultPhotoViewerCustomizationController.h"
#include "networking/LocalSubstitutionCache.h"
#include "networking/ZLNSURLProtocol.h"
#include "networking/ZVAppDelegateCalls.h"
#include "networking/ZVCategoryDownloader.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVDownloadGate.h"
#include "networking/ZLAppVersionUpdater.h"
#include "networking/ZLRefreshRequestHandler.h"
#include "networking/ZVRequestShellCalls.h"
#include "pdfreader/ReaderViewController.h"
#include "platform/Bundle.h"
#include "platform/CookieStore.h"
#include "platform/Dates.h"
#include "platform/FileUtil.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/LogSecrets.h"
#include "platform/Paths.h"
#include "platform/Reachability.h"
#include "platform/Shutdown.h"
#include "platform/Url.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/WebView.h"
#include "core/ZVCacheSupport.h"
#include "engagement/InAppBrowserController.h"
#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVScreenKind.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVViewController.h"

#include <cstdlib>
#include <exception>
#include <sstream>

namespace {

const std::string kAppAlreadyLaunched = "appAlreadyLaunched";
const std::string kIssueDownloadInProgress = "IsIssueDownloadInProgress";
const std::string kBgToFgRefresh = "bgToFgRefresh";
const std::string kAppCache = "appCache";
const std::string kDeepLinkUrl = "deepLinkUrl";
const std::string kQuitToLaunchTrue = R"({"quitToLaunch":true})";
const std::string kQuitToLaunchFalse = R"({"quitToLaunch":false})";
constexpr double kAppLaunchTimeOut = 40.0;
// Once it has fallen due, the launch timer watches the transfers on their way for this many turns
// of the loop, this far apart, before it calls the connection slow.
constexpr double kLaunchWatchTurn = 0.2;
constexpr int kLaunchWatchQuietTurns = 4;
constexpr int kLaunchFailureAlertTag = 1535;
// The same alert when the server answered and its answer was refused.
constexpr int kLaunchRefusalAlertTag = 1536;

platform::UserDefaults& launchDefaults() { return platform::UserDefaults::standardUserDefaults(); }

// The value under `key` of a dictionary (null when absent or not a dictionary).
platform::Json valueAt(const platform::Json& dict, std::string_view key) {
    const platform::Json* value = dict.is_object() ? platform::objectForKey(dict, key) : nullptr;
    return value ? *value : platform::Json();
}

// The last words of a process that dies of an exception nothing caught.
void uncaughtExceptionHandler() {
    std::string what = "unknown exception";
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& error) {
            what = error.what();
        } catch (...) {
        }
    }
    ZVLog("CRASH: %s", what.c_str());
    // The stack is not unwound before the terminate handler runs, so it still shows the throw.
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    std::string trace;
    if (char** symbols = ::backtrace_symbols(frames, count)) {
        for (int i = 0; i < count; ++i) trace += std::string("\n") + symbols[i];
        std::free(symbols);
    }
    ZVLog("Stack Trace: %s", trace.empty() ? "(none)" : trace.c_str());
    std::abort();
}

// Pages the bridge answers: files of our own (the seed design, the cache) and pages of the
// configured server bases as they stand now (an app switch moves them).
bool isOwnPage(const platform::Url& page) {
    if (page.scheme() == std::optional<std::string>("file")) return true;
    const std::string origin = platform::originOf(page);
    if (origin.empty()) return false;
    for (const std::string& base : {ZVDomainURL.value(), ZVBaseResourceURL.value()}) {
        if (platform::originOf(platform::Url(base)) == origin) return true;
    }
    // The viewer mode's workspace page lies on the platform's server of the status object.
    if (originOf(platform::Url(ZVEndpoints::current().workspaceStatusObject())) == origin) return true;
    return false;
}

// A launch that cannot go on for a known reason: its alert in the failure words (what was asked
// and what came back), at once and in place of the launch timer's slow-network alert; "Try Again"
// starts the launch anew (the delegate's answer to any other alert's second button), "Cancel"
// goes on from the cached content or, with none, ends the reader. Its tag says its class: an
// answer the server gave and the reader refused, or a transfer that did not complete.
void showLaunchFailure(Zelvo_IPadAppDelegate& delegate, const ZVFailureText& words) {
    ZVLog("[APP_STATE] the launch cannot go on: %s. %s", ZVLocalizedString(words.titleKey()).c_str(), words.detail().c_str());
    delegate.destroyAppLaunchTimer();
    if (delegate.isAlertBeingDisplayed()) return;
    delegate.setIsAlertBeingDisplayed(true);
    ZVFailureWords::showAlert(words, &delegate,
                              ZVFailureWords::isRefusedAnswer(words) ? kLaunchRefusalAlertTag : kLaunchFailureAlertTag,
                              std::string("cancel"), {"TryAgain"});
}

// What the content model and the cache ask of the shell and the screens.
void installModelHooks() {
    // A reload of the templates from disk takes the favourites and sections templates as well.
    ZVDataSourceManager::sharedInstance().setSingleTemplateLoader([](int type) {
        auto& delegate = Zelvo_IPadAppDelegate::sharedInstance();
        if (!delegate.isTemplateAvailableInCacheForType(type)) return;
        const auto html = delegate.getTemplateForType(type);
        if (!html || html->empty()) return;
        delegate.setTemplateToDataSource(*html, type);
        if (type == 5)
            ZVDataSourceManager::sharedInstance().setFavoritesTemplateAttribute(delegate.getPageControllerInfoFromContent(*html));
    });
    // A category whose content has arrived is checked by the template screen on top.
    zvcache::setTopScreenCategoryCheck([](const std::string& categoryId) {
        if (auto top = zvscreens::topMostZVViewController()) top->checkCatData(top.get(), categoryId);
    });
    // Categories prefetched at launch go to the template screen that was on top.
    Zelvo_IPadAppDelegate::sharedInstance().setPrefetchedCategoryReceiver([](platform::ViewController& screen, const platform::Json& data) {
        if (auto* templateScreen = dynamic_cast<ZVViewController*>(&screen)) templateScreen->processTheData(data);
    });
}

}  // namespace

// ---- Entry ----------------------------------------------------------------------------------------

bool Zelvo_IPadAppDelegate::willFinishLaunchingWithOptions(platform::Application& /*app*/,
                                                           const platform::Json& /*options*/) {
    // The device id rides in some URLs (device information, favourites) and in the sign-in page's
    // query: no log line shows it.
    platform::keepOutOfLog(UIDevice::deviceUniqueIdentifier());
    // Before any web view exists, so that every page load goes through the substitution cache.
    URLCache::setSharedURLCache(std::make_shared<LocalSubstitutionCache>(
        LocalSubstitutionCache::kMemoryCapacity, LocalSubstitutionCache::kDiskCapacity, ""));
    platform::WebView::setOwnPagePolicy(isOwnPage);
    platform::WebView::setEndedPageWords([](int ends, int seconds) {
        const ZVFailureText text = ZVFailureWords::wordsForEndedPage(ends, seconds);
        return platform::WebView::EndedPageWords{ZVLocalizedString(text.titleKey()), ZVLocalizedString(text.messageKey()),
                                                 text.detail(), ZVLocalizedString("PageEndedLoadAgain")};
    });
    installLaunchHooks();
    // Before anything reads a stamp: a step the last run did not finish is completed or dropped,
    // so this launch asks again for whatever it had not committed.
    ZVCommitPoint::recover();
    return true;
}

void Zelvo_IPadAppDelegate::installLaunchHooks() {
    // What the network layer reports is taken for the launch attempt its work belongs to, and
    // dropped once a retry has replaced that attempt.
    ZVAppDelegateCalls calls;
    calls.showLoginPage = [this](const std::string& url) {
        const ZVLaunchAttempt::Number attempt = ZVLaunchAttempt::ofThisWork();
        platform::runOnMainAndWait([this, url, attempt] {
            if (!ZVLaunchAttempt::isAbandoned(attempt, "a sign-in page")) showLoginPage(url);
        });
    };
    calls.updateDownloadProgressLabel = [this](int done, int total) { updateDownloadProgressLabelX(done, total); };
    calls.cacheTemplateIcons = [this] { cacheTemplateIcons(); };
    calls.displayNetWorkErrorOnCleanRefresh = [this](const std::optional<ZVFailure>& failure) {
        platform::runOnMain([this, failure, attempt = ZVLaunchAttempt::ofThisWork()] {
            if (!ZVLaunchAttempt::isAbandoned(attempt, "a network failure")) displayNetWorkErrorOnCleanRefresh(failure);
        });
    };
    calls.bgFetchComplete = [this] { bgFetchComplete(); };
    calls.bgFetchFailed = [this] { bgFetchFailed(); };
    // The restricted reset restores its folders right after this returns: the deletions are done.
    calls.resetAndReLaunchApp = [this] { platform::runOnMainAndWait([this] { resetAndReLaunchApp(); }); };
    calls.restartKeepingTheCacheAside = [this] { platform::runOnMainAndWait([this] { requestPageFromStarting(); }); };
    calls.launchFailed = [this](const ZVFailureText& words) {
        platform::runOnMain([this, words, attempt = ZVLaunchAttempt::ofThisWork()] {
            if (!ZVLaunchAttempt::isAbandoned(attempt, "a launch failure")) showLaunchFailure(*this, words);
        });
    };
    calls.launchAnswerRefused = [this](const ZVFailure& failure, ZVShownInstead instead) {
        if (bgFetch()) return;
        platform::runOnMain([this, failure, instead, attempt = ZVLaunchAttempt::ofThisWork()] {
            if (!ZVLaunchAttempt::isAbandoned(attempt, "a refused answer"))
                tellLaunchRefusalOverHome(ZVFailureWords::wordsOverHome(ZVFailureWords::wordsFor(failure), instead));
        });
    };
    // What ended a launch waits for its last transfer on its way.
    ZVLaunchTransfers::setAllEndedListener([weak = std::weak_ptr<Zelvo_IPadAppDelegate>(sharedPointer())](ZVLaunchAttempt::Number attempt) {
        auto self = weak.lock();
        if (!self || !self->launchEndToTell_ || ZVLaunchAttempt::isAbandoned(attempt)) return;
        if (self->isViewAddedToWindow()) {
            self->launchEndToTell_.reset();
            return;
        }
        showLaunchFailure(*self, *std::exchange(self->launchEndToTell_, std::nullopt));
    });
    calls.recievedAllTemplateInfo = [this](const platform::Json& answer, bool needToCache) {
        platform::runOnMainAndWait([this, &answer, needToCache] { recievedAllTemplateInfo(answer, needToCache); });
    };
    ZVAppDelegateCalls::install(calls);

    ZVRequestShellCalls shell;
    shell.type2Refresh = [self = sharedPointer()](const std::string& url) {
        platform::runOnMain([self, url] { self->type2Refresh(url); });
    };
    shell.versionUpdate = [](const platform::Json& appInfo) { ZLAppVersionUpdater::shared().versionUpdate(appInfo); };
    ZVRequestShellCalls::install(shell);

    ZVHomePageCalls home;
    home.pushHomePage = [this] { pushHomePage(); };
    home.pushRefreshedHomePage = [this] { pushRefreshedHomePage(); };
    ZVHomePageCalls::install(home);

    ZVCategoryDownloaderCalls categories = ZVCategoryDownloaderCalls::installed();
    categories.removeProgresViewFromToolBarForFalse = [this] {
        platform::runOnMain([this] { removeProgresViewFromToolBarForFalse(); });
    };
    categories.generateArticleIndexing = [] { ZLOnDeviceSearchIndexer::generateArticleIndexing(); };
    ZVCategoryDownloaderCalls::install(categories);

    // The books' and custom content's changes reach the search index.
    ZLUserContentIndexOperations index;
    index.generateBookIndexing = [] {
        ZLOnDeviceSearchIndexer::generateBookIndexing(ZLBookManager::sharedManager().contentDictionary());
    };
    index.indexBook = [](const platform::Json& book) { ZLOnDeviceSearchIndexer::indexBook(book); };
    index.deleteBookIndex = [](const std::string& name, const std::string& owner) {
        ZLOnDeviceSearchIndexer::deleteBookIndex(name, owner);
    };
    index.generateCustomContentIndexing = [] {
        ZLOnDeviceSearchIndexer::generateCustomContentIndexing(ZLCustomContentManager::sharedManager().contentDictionary());
    };
    index.indexCustomContent = [](const platform::Json& entity) { ZLOnDeviceSearchIndexer::indexCustomContent(entity); };
    index.deleteCustomContentIndex = [](const platform::Json& entity) { ZLOnDeviceSearchIndexer::deleteCustomContentIndex(entity); };
    ZLUserContentIndex::install(std::move(index));

    ZLSplashViewController::setLaunchStepsReceiver(nullptr);
    installModelHooks();
}

bool Zelvo_IPadAppDelegate::didFinishLaunchingWithOptions(platform::Application& app, const platform::Json& options) {
    // No audio session exists here: media playback needs no category.
    setLaunchOptions(options);
    // Before any page can call native code.
    installBridgeHandlers();
    // The document viewers open PDFs in the reader through the screen factory.
    installReaderScreens();
    // The photo gallery wears the publication's look.
    installPhotoViewerCustomizer();
    // The window's keys press the screens' own controls.
    installKeyCommands();
    // What a killed run left of its document downloads (bodies on their way, records still
    // "downloading") goes now, through the run's first document manager, not only at the first
    // document command.
    { const ZLDocumentManager firstOfTheRun; }
    auto window = std::make_shared<ZVMainWindow>();
    setWindow(window);
    window->makeKeyAndVisible();
    window->setFrame(app.screenBounds());
    loadRemainingUIForAppLaunch.store(true);
    addCustomSplashScreen();
    return true;
}

void Zelvo_IPadAppDelegate::addCustomSplashScreen() { installSplashScreen([] { return std::make_shared<ZLSplashViewController>(); }); }

void Zelvo_IPadAppDelegate::installSplashScreen(const std::function<std::shared_ptr<ZLSplashViewController>()>& make) {
    if (auto nav = navController(); nav && dynamic_cast<ZLSplashViewController*>(nav->topViewController())) return;
    auto splash = make();
    auto nav = std::make_shared<ArborNavigationController>(splash);
    nav->setNavigationBarHidden(true);
    setNavController(nav);
    setSplashViewController(splash);
    if (auto win = window()) win->setRootViewController(nav);
}

// ---- Second launch stage ------------------------------------------------------------------------------

std::shared_ptr<platform::DispatchQueue> Zelvo_IPadAppDelegate::launchQueue() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!backgroundOperationQueue_) backgroundOperationQueue_ = platform::DispatchQueue::createSerial("backgroundOperationQueue");
    return backgroundOperationQueue_;
}

void Zelvo_IPadAppDelegate::loadinRemainingForAppLaunch() {
    if (!loadRemainingUIForAppLaunch.exchange(false)) return;
    auto& app = platform::Application::shared();
    setStartAppSessionTime(ZVUtilities::getCurrentTimeString());
    setShouldRestartCaching(false);
    if (app.minimumBackgroundFetchInterval() > 0) setIsInForeground(true);
    launchQueue();
    std::set_terminate(uncaughtExceptionHandler);
    if (platform::Bundle::main().boolForInfoDictionaryKey("enableHttpsJson")) ZLNSURLProtocol::registerProtocol();
    if (launchDefaults().boolForKey(kIssueDownloadInProgress)) launchDefaults().removeObjectForKey(kIssueDownloadInProgress);
    ZVLog("[APP_STATE] App Launched from killed state");
    // A design update's reset that the process did not live to finish left the documents and
    // pictures in its backup folder: they go back before this launch touches the cache.
    if (launchDefaults().objectForKey("restrictedResetInfo")) {
        ZVLog("[APP_STATE] an unfinished restricted reset is restored");
        ZLRefreshRequestHandler::sharedHandler().restoreRestrictedDeleteBackup();
        launchDefaults().synchronize();
    }
    viewLoading();
    if (isIOS7()) {
        if (auto win = window()) win->setClipsToBounds(true);
    }
    setIsReachable(true);
    setIsViewAddedToWindow(false);
    startReachability();
    launchDefaults().setBool(false, kBgToFgRefresh);
    launchDefaults().synchronize();

    const platform::Json options = launchOptions();
    const std::string sourceApplication = options.is_object() ? platform::textForKey(options, "sourceApplication") : "";
    if (!sourceApplication.empty() && launchDefaults().boolForKey(kAppCache)) {
        launchDefaults().setString("Notification", kLaunchSource);
        launchDefaults().synchronize();
        setAppLaunchData(std::make_shared<AppLaunchData>());
        relaunchAppOnErrorInBackgroundRefresh();
    } else if (isViewerMode()) {
        // The viewer mode starts at its sign-in or at the stored account's app list; an app's
        // launch follows from there. The resets of a new version or of the settings switch come
        // first, so that they empty the state before the sign-in rather than the account the user
        // has just signed in to (and the app chosen) at the first launch from the list.
        checkAndValidateAppSetting();
        checkVersionUpdate();
        displayUITogetNet();
    } else {
        requestDataForAppLaunch();
    }

    setSessionCheck(false);
    setDeviceOrientaion(static_cast<long long>(app.statusBarOrientation()));
    launchDefaults().removeObjectForKey(kDeepLinkUrl);
    saveSettingsParams();
    handLaunchNotificationToPushService();
    if (platform::Bundle::main().boolForInfoDictionaryKey("handleCookies")) {
        ZVDataSourceManager::sharedInstance().restoreCookie();
        platform::CookieStore::sharedStore().setCookieAcceptPolicy(platform::HttpCookieAcceptPolicy::Always);
    }
}

void Zelvo_IPadAppDelegate::cutomizeStatusBar(const std::string& url) {
    if (url.empty() || url.find("about:blank") != std::string::npos) return;
    auto customizer = CustomizationSingleton::sharedInstance().getInstance();
    if (!customizer || !customizer->isRefreshRequired(url)) return;
    if (auto view = customizer->getUIView(url)) view->setNeedsDisplay();
    customizer->setCustomStatusBarStyle(url);
}

// ---- Launch requests ----------------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::requestDataForAppLaunch() {
    const ZVLaunchAttempt::Number attempt = beginLaunchAttempt("launch");
    setDoneOneTimeSetUp(false);
    destroyAppLaunchTimer();
    createAppLaunchTimer();
    setInterval(platform::currentTime());
    checkAndValidateAppSetting();
    checkVersionUpdate();
    launchQueue()->async([this, attempt] {
        const ZVLaunchAttempt::Scope scope(attempt);
        runLaunchRequests();
    });
}

void Zelvo_IPadAppDelegate::runLaunchRequests() {
    // An attempt given up on while its requests waited on the queue, or ran, goes no further.
    const ZVLaunchAttempt::Number attempt = ZVLaunchAttempt::ofThisWork();
    if (ZVLaunchAttempt::isAbandoned(attempt, "the launch requests")) return;
    setAppLaunchData(std::make_shared<AppLaunchData>());
    setIsReachable(true);
    // Runs on the launch queue: the data source is held while it works.
    ZVDataSource::sharedPointer()->requestAppSettings();
    if (ZVLaunchAttempt::isAbandoned(attempt, "the app settings answer")) return;
    // Without settings, from the server or cached, the launch cannot go on: the network-error alert
    // has been shown and its "Try Again" starts the launch anew.
    if (!bgFetch() && (!appLaunchData() || appLaunchData()->settingsReceived != 1)) {
        ZVLog("[APP_STATE] no app settings: the launch stops at the network-error alert");
        return;
    }
    if (auto url = isLoginRequired()) {
        platform::runOnMainAndWait([this, url, attempt] {
            if (!ZVLaunchAttempt::isAbandoned(attempt, "a sign-in page")) showLoginPage(*url);
        });
        return;
    }
    if (!performCleanUPcache()) {
        if (!ZVLaunchAttempt::isAbandoned(attempt, "a failed cache status"))
            ZVLog("[APP_STATE] cache status not available: the launch waits for its timer");
        return;
    }
    platform::runOnMain([this, attempt] {
        if (!ZVLaunchAttempt::isAbandoned(attempt, "the end of the launch requests")) launchRequestsDidFinish();
    });
}

void Zelvo_IPadAppDelegate::launchRequestsDidFinish() {
    startAnalyticsSession();
    if (mIsCleanRefreshIsInFailedAlertDisplayed.load() || launchedWithExistingCache()) return;
    refreshQuitToLaunch();
}

std::optional<std::string> Zelvo_IPadAppDelegate::isLoginRequired() {
    const auto settings = ZVAppSettingsManager::sharedInstance().appSettingsDict();
    if (!settings || !settings->is_object()) return std::nullopt;
    const platform::Json auth = valueAt(*settings, "auth");
    if (!auth.is_object()) return std::nullopt;
    const platform::Json platforms = valueAt(auth, "platforms");
    bool platformPasses = !platforms.is_array();
    if (platforms.is_array()) {
        for (const auto& entry : platforms) platformPasses = platformPasses || (entry.is_string() && entry.get<std::string>() == "ios");
    }
    const platform::Json oAuth = valueAt(auth, "oAuth");
    const platform::Json url = oAuth.is_object() ? valueAt(oAuth, "url") : platform::Json();
    std::string token;
    if (auto provider = ZVUtilities::getOAuthProviderInfo(); provider && provider->is_object())
        token = platform::textForKey(*provider, "access_token");
    // A switch of the app settings: the text "true" turns it on; any other value counts as absent.
    const platform::Json guest = valueAt(auth, "enableGuestAccess");
    const bool guestAccess = guest.is_string() && guest.get<std::string>() == "true";
    if (platformPasses && url.is_string() && guestAccess && token.empty()) return url.get<std::string>();
    return std::nullopt;
}

void Zelvo_IPadAppDelegate::showLoginPage(const std::string& url) {
    destroyAppLaunchTimer();
    const platform::Url signIn(url);
    std::string pageURL = url;
    if (isPlatformHost(signIn)) {
        pageURL += (url.find('?') != std::string::npos ? "&" : "?") + std::string("device_id=") + UIDevice::deviceUniqueIdentifier();
    } else {
        // The device id identifies this device to the platform; another site does not get it.
        ZVLog("[APP_STATE] sign-in page %s is not on a platform host: opened without the device id", url.c_str());
    }
    std::string landing = url;
    if (const auto settings = ZVAppSettingsManager::sharedInstance().appSettingsDict(); settings && settings->is_object()) {
        const platform::Json oAuth = valueAt(valueAt(*settings, "auth"), "oAuth");
        if (oAuth.is_object() && oAuth.contains("landingUrl") && oAuth["landingUrl"].is_string())
            landing = oAuth["landingUrl"].get<std::string>();
    }
    auto page = std::dynamic_pointer_cast<InAppBrowserController>(makeScreenOfKind(ZVScreenKind::OAuthSignIn));
    if (!page) return;
    page->hideTopToolbar = true;
    page->hideBottomToolbar = true;
    page->setWebRequest(platform::UrlRequest::withString(pageURL));
    page->oAuthUrlStr = url;
    page->oAuthLandingUrlStr = landing;
    setSignInPage(page, url, landing);
    ZVLog("[APP_STATE] sign-in required: %s", url.c_str());
    // The page loads its request when its view loads, as the window takes it.
    if (auto win = window()) win->setRootViewController(page);
}

void Zelvo_IPadAppDelegate::setSignInPage(const std::shared_ptr<ZVViewController>& page, const std::string& oAuthURL,
                                          const std::string& landingURL) {
    std::lock_guard<std::mutex> lock(mutex_);
    signInPage_ = page;
    signInOAuthURL_ = oAuthURL;
    signInLandingURL_ = landingURL;
}

std::shared_ptr<ZVViewController> Zelvo_IPadAppDelegate::signInPage() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return signInPage_;
}

// ---- Refresh-on-launch and set-up ------------------------------------------------------------------

void Zelvo_IPadAppDelegate::refreshQuitToLaunch() {
    if (launchDefaults().boolForKey(kAppAlreadyLaunched)) {
        setQuitToLanchString(kQuitToLaunchTrue);
    } else {
        launchDefaults().setBool(true, kAppAlreadyLaunched);
        launchDefaults().synchronize();
        setQuitToLanchString(kQuitToLaunchFalse);
    }
    const platform::Json refresh = ZVAppSettingsManager::sharedInstance().getRefreshOnLaunchInfo();
    if (!refresh.is_string() || refresh.get<std::string>() == "none" || refresh.get<std::string>().empty()) {
        doOneTimeSetUp();
        return;
    }
    ZVLog("[APP_STATE] Q2L Refresh starting");
    applyBgFetch();
    doRefresh(refresh.get<std::string>(), "");
}

void Zelvo_IPadAppDelegate::doOneTimeSetUp() {
    ZVLog("doOneTimeSetUp");
    setDoneOneTimeSetUp(true);
    setNeedToGetAllTemplate(needToFetchAllTemplate());
    setRequestType(std::make_shared<RequestType>());
    setIsFirstLaunch(true);
    if (auto win = window()) win->setBackgroundColor(std::nullopt);
    // 0: a slideshow page before the home screen's category pages, 1: before the home article
    // list's pages, 2: none (the build's setting).
    const platform::Json* viewer = platform::Bundle::main().objectForInfoDictionaryKey("imageViewControllerType");
    setImageViewControllerType(viewer && viewer->is_number_integer() ? platform::intValue(*viewer) : 2);
    setIsViewAddedToWindow(false);
    appEnteredForeground.store(false);
    registerForPushNotifications();
    handLaunchNotificationToPushService();
    setDeviceOrientaion(static_cast<long long>(platform::Application::shared().statusBarOrientation()));
    if (ZVDataSourceManager::sharedInstance().isAppReloading() || isTimeStampFetchFailed()) {
        ZVLog("[APP_STATE] content reloading or cache status failed: the launch stays on the splash");
        return;
    }
    addCustomSplashScreen();
    launchApp();
}

// ---- Launch timer ---------------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::createAppLaunchTimer() {
    platform::runOnMain([this] { createAppLaunchTimerFromMainThread(); });
}

void Zelvo_IPadAppDelegate::createAppLaunchTimerFromMainThread() {
    // A timer still running is stopped first: one launch attempt, one alert.
    if (auto old = appLaunchGlobalTimer()) old->invalidate();
    lastLaunchFailure_.reset();
    setAppLaunchGlobalTimer(platform::MainLoop::main().scheduleTimer(kAppLaunchTimeOut, false,
                                                                     [this](platform::Timer&) { appLaunchTimer(); }));
}

void Zelvo_IPadAppDelegate::appLaunchTimer() {
    if (auto timer = appLaunchGlobalTimer()) timer->invalidate();
    setAppLaunchGlobalTimer(nullptr);
    if (isViewAddedToWindow() || isAlertBeingDisplayed()) return;
    // The timer judges the launch's transfers, not the clock: once the launch's design and content
    // are stored and announced, none of its transfers is outstanding, and a home page still to
    // come is late for the machine's own reasons (a busy processor), not for the connection's.
    if (mIsNotificationSend.load()) {
        ZVLog("[APP_STATE] the launch's content is stored and none of its transfers is outstanding: no slow-network alert");
        return;
    }
    const ZVLaunchAttempt::Number attempt = ZVLaunchAttempt::current();
    if (ZVLaunchTransfers::outstanding(attempt) == 0) {
        ZVLog("[APP_STATE] no transfer of the launch is on its way: no slow-network alert");
        // Nothing is on its way and no home page has come: the launch ends on what failed (a
        // launch that goes on from its cached content again and again, each time failing, on the
        // failure it met; else the last answer it needed that failed), never on silence.
        showLaunchFailure(*this, whatEndedTheLaunch(attempt));
        return;
    }
    // A transfer still on its way may only be waiting to be read: a reader that could not run for
    // a while (a busy or held machine) hears its timer the moment it runs again, before its
    // transfers have read what came meanwhile. They get a few turns of the loop to show it.
    launchTransfersEndedAtWatch_ = ZVLaunchTransfers::ended(attempt);
    launchTimerQuietTurns_ = 0;
    setAppLaunchGlobalTimer(platform::MainLoop::main().scheduleTimer(
        kLaunchWatchTurn, true, [this, attempt](platform::Timer&) { watchLaunchTransfers(attempt); }));
}

void Zelvo_IPadAppDelegate::watchLaunchTransfers(ZVLaunchAttempt::Number attempt) {
    const bool over = isViewAddedToWindow() || isAlertBeingDisplayed() || mIsNotificationSend.load() ||
                      ZVLaunchAttempt::isAbandoned(attempt) || ZVLaunchTransfers::outstanding(attempt) == 0;
    const std::uint64_t ended = ZVLaunchTransfers::ended(attempt);
    if (!over && ended != launchTransfersEndedAtWatch_) {
        // A transfer ended: the connection answers. The rest are watched anew.
        launchTransfersEndedAtWatch_ = ended;
        launchTimerQuietTurns_ = 0;
        return;
    }
    if (!over && ++launchTimerQuietTurns_ < kLaunchWatchQuietTurns) return;
    if (auto timer = appLaunchGlobalTimer()) timer->invalidate();
    setAppLaunchGlobalTimer(nullptr);
    if (over) return;
    showSlowNetworkAlert();
}

ZVFailureText Zelvo_IPadAppDelegate::whatEndedTheLaunch(ZVLaunchAttempt::Number attempt) const {
    if (lastLaunchFailure_) return *lastLaunchFailure_;
    if (launchEndToTell_) return *launchEndToTell_;
    if (const auto failure = ZVLaunchTransfers::lastFailure(attempt)) return ZVFailureWords::wordsFor(*failure);
    return ZVFailureWords::wordsFor(ZVLocalFailure::LaunchStopped);
}

void Zelvo_IPadAppDelegate::showSlowNetworkAlert() {
    ZVLog("appLaunchTimer_NOInternetAlert");
    const platform::Json* actions = platform::Bundle::main().objectForInfoDictionaryKey("SlowNwActions");
    std::optional<std::string> second = ZVLocalizedString("SlowNWSecondButtonTitle");
    if (actions && actions->is_array() && actions->size() < 2) second.reset();
    ZVUtilities::displayInternetAlertMessageWithTag(1, this, ZVLocalizedString("SlowNWFirstButtonTitle"), second);
}

void Zelvo_IPadAppDelegate::tellWhatEndedTheLaunch(const std::optional<ZVFailure>& failure) {
    const ZVLaunchAttempt::Number attempt = ZVLaunchAttempt::current();
    // Without the caller's failure, the last answer the launch needed that failed names it.
    const std::optional<ZVFailure> cause = failure ? failure : ZVLaunchTransfers::lastFailure(attempt);
    launchEndToTell_ = cause ? ZVFailureWords::wordsFor(*cause) : ZVFailureWords::wordsFor(ZVLocalFailure::ServerUnreachable);
    if (const int onTheirWay = ZVLaunchTransfers::outstanding(attempt)) {
        ZVLog("[APP_STATE] the launch cannot go on (%s); said once its %d transfer(s) on their way have ended",
              launchEndToTell_->detail().c_str(), onTheirWay);
        return;
    }
    showLaunchFailure(*this, *std::exchange(launchEndToTell_, std::nullopt));
}

// ---- Launch record ---------------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::viewLoading() {
    const std::string netId = ZVUtilities::getNetId().value_or("");
    const std::string folder = platform::Paths::cachesDirectory() + "/ZVCache/" + ZVUtilities::getDeviceType() + "/cache_" +
                               netId + "/resources/logs/";
    std::string error;
    platform::createDirectories(folder, &error);
    const std::string path = folder + "performance.csv";
    const std::string old = platform::readFile(path).value_or("");
    const std::string date = platform::formatDate(platform::currentTime(), "dd.MM.yy HH:mm:ss");
    std::string kind = "AppLaunchNoCacheStart";
    if (!platform::Reachability::sharedReachability().isReachable()) {
        ZVLog("Not reachable");
        kind = " AppLaunchCacheStart";
    }
    // The old fields, each kept in order; the new record's fields follow, all joined by ",".
    std::vector<std::string> fields;
    if (!old.empty()) {
        std::stringstream lines(old);
        std::string line;
        while (std::getline(lines, line, '\r')) {
            std::stringstream parts(line);
            std::string field;
            while (std::getline(parts, field, ',')) fields.push_back(field);
            if (!line.empty() && line.back() == ',') fields.push_back("");
        }
    }
    for (const std::string& field : {netId, platform::Bundle::main().displayName(), kind, date, std::string("\n")})
        fields.push_back(field);
    std::string text;
    for (size_t i = 0; i < fields.size(); ++i) text += (i ? "," : "") + fields[i];
    if (!platform::writeFileAtomically(path, text, &error)) ZVLog("[APP_STATE] launch record not written: %s", error.c_str());
    ZVLog("[APP_STATE] App launch started at %s", date.c_str());
}

// ---- System version --------------------------------------------------------------------------------

namespace {
bool systemVersionAtLeast(double major) {
    return std::atof(platform::Application::shared().systemVersion().c_str()) >= major;
}
}  // namespace

bool Zelvo_IPadAppDelegate::isIOS5() { return systemVersionAtLeast(5); }
bool Zelvo_IPadAppDelegate::isIOS6() { return systemVersionAtLeast(6); }
bool Zelvo_IPadAppDelegate::isIOS7() { return systemVersionAtLeast(7); }
bool Zelvo_IPadAppDelegate::isIOS8() { return systemVersionAtLeast(8); }
bool Zelvo_IPadAppDelegate::isIOS9() { return systemVersionAtLeast(9); }

// ---- Uncalled checks -------------------------------------------------------------------------------

bool Zelvo_IPadAppDelegate::isAccessTokenExpired() {
    // A blocking request: never on the main thread (callers run it on the launch queue).
    if (platform::MainLoop::main().isMainThread()) {
        ZVLog("[APP_STATE] isAccessTokenExpired refused on the main thread: run it on backgroundOperationQueue");
        return false;
    }
    std::string host = "https://plugins.zelvo.invalid/";
    if (const auto settings = ZVAppSettingsManager::sharedInstance().appSettingsDict(); settings && settings->is_object()) {
        const platform::Json plugins = valueAt(*settings, "plugins");
        if (plugins.is_object() && plugins.contains("host") && plugins["host"].is_string()) host = plugins["host"].get<std::string>();
    }
    platform::UrlRequest request = platform::UrlRequest::withString(ZVEndpoints::current().signedInProfile(host));
    request.timeoutInterval = 10;
    request.setKind(platform::RequestKind::Settings);
    if (auto provider = ZVUtilities::getOAuthProviderInfo(); provider && provider->is_object()) {
        const std::string token = platform::textForKey(*provider, "access_token");
        if (!token.empty()) {
            platform::keepOutOfLog(token);
            request.allHTTPHeaderFields.set("Authorization", "Bearer " + token);
        }
    }
    // Only the profile service's own report that it went well says so.
    return ZVDownloadGate::fetch(ZVDownloadKind::SignInCheck, request).accepted();
}

void Zelvo_IPadAppDelegate::appSettingDownloaded() {
    auto data = appLaunchData();
    if (!data || data->settingsReceived != 1) return;
    if (auto step = selectorName()) step();
}

// ---- Alerts ----------------------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::clickedButtonAtIndex(platform::AlertView& alert, long buttonIndex) {
    setIsAlertBeingDisplayed(false);
    const int tag = alert.tag();
    if (tag == 1) {
        const platform::Json* actions = platform::Bundle::main().objectForInfoDictionaryKey("SlowNwActions");
        bool retry = false;
        if (actions && actions->is_array()) {
            const size_t index = static_cast<size_t>(buttonIndex < 0 ? 0 : buttonIndex);
            const long long action = index < actions->size() ? platform::integerValue((*actions)[index]) : 0;
            retry = action == 2;
        } else {
            retry = buttonIndex == 1;
        }
        if (!retry) return;
        createAppLaunchTimer();
        retryRequests();
        return;
    }
    if (tag == 200) {
        if (buttonIndex == 1) updateApplication();
        return;
    }
    if (tag == 104) {
        if (buttonIndex == 0) removeProgresViewFromToolBar("false");
        return;
    }
    if (tag == 1534) {
        mIsCleanRefreshIsInFailedAlertDisplayed.store(false);
        const bool online = platform::Reachability::sharedReachability().isReachable();
        const bool oneButton = alert.numberOfButtons() <= 1;
        if (oneButton || buttonIndex == 1) {
            if (!online) {
                displayNetWorkErrorOnCleanRefresh();
                return;
            }
            if (oneButton) {
                platform::MainLoop::main().postAfter(0.1, [self = sharedPointer()] { self->refreshQuitToLaunch(); });
                requestPageFromStarting();
            } else {
                platform::MainLoop::main().postAfter(0.1, [self = sharedPointer()] { self->performCleanRefresh(); });
            }
            return;
        }
        platform::MainLoop::main().postAfter(0.1, [self = sharedPointer()] { self->relaunchAppOnErrorInBackgroundRefresh(); });
        return;
    }
    if ((tag == kLaunchFailureAlertTag || tag == kLaunchRefusalAlertTag) && buttonIndex == 0) {
        // The launch stopped when its alert came: Cancel never leaves the splash spinning with
        // nothing coming. Over a good cache it leads to the cached home page; with nothing kept
        // to show, the reader ends as closing its window does.
        if (needToShowCancelButtonOnNetworkError()) {
            ZVLog("[APP_STATE] the launch failure is cancelled; going on with the cached content");
            platform::MainLoop::main().postAfter(0.1, [self = sharedPointer()] { self->relaunchAppOnErrorInBackgroundRefresh(); });
            return;
        }
        ZVLog("[APP_STATE] the launch failure is cancelled with no content kept to show; the reader ends");
        platform::requestTermination(SIGTERM);
        return;
    }
    if (buttonIndex == 1) retryRequests();
}

void Zelvo_IPadAppDelegate::retryRequests() {
    bool waiting = false;
    if (auto win = window(); win && win->viewWithTag(1245)) waiting = true;
    if (auto nav = navController(); nav && dynamic_cast<ZLSplashViewController*>(nav->topViewController())) waiting = true;
    if (!waiting) return;
    // The attempt the user gives up on: its downloads stop, and what it still reports is ignored.
    beginLaunchAttempt("retry");
    ZVDataSource::sharedInstance().cancelAllOperation();
    ZVDataSource::sharedInstance().cancelJsonDownload();
    if (launchDefaults().boolForKey(kAppCache)) {
        if (doneOneTimeSetUp()) {
            launchApp();
            return;
        }
        // The attempt stopped before its set-up (no cache status came): it goes on from step 8
        // with the stored cache status, so that the set-up runs before the content launch.
        ZVLog("[APP_STATE] launch retried from the cached design");
        setIsTimeStampFetchFailed(false);
        ZVDataSource::sharedInstance().requestOfflineCacheStatus();
        launchRequestsDidFinish();
    } else {
        retryLaunchFromScratch();
    }
}

void Zelvo_IPadAppDelegate::retryLaunchFromScratch() {
    ZVLog("[APP_STATE] launch retried from the start");
    requestDataForAppLaunch();
}
