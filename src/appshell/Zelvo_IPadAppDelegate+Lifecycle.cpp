// What the application delegate does as the app comes and goes: the return to the foreground and
// the activation (caching resumed, push registration renewed, the foreground refresh, a staged
// background fetch reported), resigning and the background (timers stopped, the analytics session
// closed, cookies saved), the idle timer that ends an active period, the session-time bookkeeping
// and the deep-link event.

#include "appshell/Zelvo_IPadAppDelegate.h"

#include "accounts/ZLUserReviewManager.h"
#include "accounts/ZVICloudManager.h"

#include "appshell/ZLSplashViewController.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "documents/ZLBookManager.h"
#include "documents/ZLCustomContentManager.h"
#include "documents/ZLDocumentRequestHandler.h"
#include "engagement/ZLNotificationDataManager.h"
#include "engagement/ZVAnalyticsEventMap.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "networking/ZVDataSource.h"
#include "platform/Bundle.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"
#include "platform/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZVCustomWebPage.h"
#include "screens/ZVNewsArticleView.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVViewController.h"

#include <cstdlib>

using platform::Json;

namespace {

platform::UserDefaults& lifecycleDefaults() { return platform::UserDefaults::standardUserDefaults(); }

// While a client issue download runs and the network answers, the return to the foreground and
// the activation leave everything as it is. Offline the download cannot go on: the flag goes.
bool issueDownloadHoldsTheApp() {
    if (!lifecycleDefaults().boolForKey("IsIssueDownloadInProgress")) return false;
    if (platform::Reachability::sharedReachability().isReachable()) return true;
    lifecycleDefaults().setBool(false, "IsIssueDownloadInProgress");
    lifecycleDefaults().synchronize();
    return false;
}

// The deep-link campaign keys and the query values they come from.
constexpr std::pair<const char*, const char*> kDeepLinkKeys[] = {
    {"ZelvoEventDeepLinkMedium", "utm_medium"},     {"ZelvoEventDeepLinkTerm", "utm_term"},
    {"ZelvoEventDeepLinkContent", "utm_content"},   {"ZelvoEventDeepLinkCampaign", "utm_campaign"},
    {"guid", "guid"},
};

}  // namespace

// ---- coming back ------------------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::applicationWillEnterForeground(platform::Application& /*app*/) {
    if (isNeedToClearTheCacheFromSettings()) {
        checkAndValidateAppSetting();
        resetAndReLaunchApp();
    }
    if (issueDownloadHoldsTheApp()) return;
    setShouldRestartCaching(true);
    registerForPushNotifications();
    ZVLog("[APP_STATE] App Launched from background state");
    platform::NotificationCenter::defaultCenter().postNotificationName(kAppEnterForegroundNotification, nullptr);
    launchAppFromForeground();
    recordSessionTime();
    if (auto screen = zvscreens::topMostZVViewController(); screen && lifecycleDefaults().boolForKey("bgToFgRefresh")) {
        screen->sendLaunchAnalytics(kBackgroundtoForeGround);
        if (auto* page = screen->currentPageWebView())
            page->evaluateJavaScript(ZVBridgeAnswer::plainCallbackScript(Json(-3)), nullptr);
    }
    setStartAppSessionTime(ZVUtilities::getCurrentTimeString());
}

void Zelvo_IPadAppDelegate::applicationDidBecomeActive(platform::Application& /*app*/) {
    if (issueDownloadHoldsTheApp()) return;
    if (shouldRestartCaching()) checkAndDownloadRemainingTemplatesAndOtherResources();
    setIsInForeground(true);
    startSessionTime();
    if (lifecycleDefaults().objectForKey("showSync")) runSpinAnimationOnView(true);
    if (bgFetch()) updateTemplateAboutBgFetch();
    if (!foregroundRefreshCheck()) return;
    if (ZVAppSettingsManager::sharedInstance().isFavICloudStorageEnabled())
        ZVICloudManager::shared().startiCloudFavObserver();
    removeOverlayView();
}

void Zelvo_IPadAppDelegate::checkAndDownloadRemainingTemplatesAndOtherResources() {
    if (ZVUtilities::isFirstLaunchOfApp() || !shouldRestartCaching()) return;
    if (needToFetchAllTemplate()) {
        getAllTemplates();
    } else if (!lifecycleDefaults().boolForKey("appCache")) {
        downloadTemplatesAttributes();
    }
}

// ---- leaving ----------------------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::applicationWillResignActive(platform::Application& /*app*/) {
    if (auto timer = idleTimer()) {
        setIdleTimer(nullptr);
        timer->invalidate();
    }
    recordSessionTime();
    std::weak_ptr<Zelvo_IPadAppDelegate> weak = sharedPointer();
    platform::MainLoop::main().post([weak] {
        if (auto app = weak.lock()) app->destroyAllTimers();
    });
}

void Zelvo_IPadAppDelegate::applicationDidEnterBackground(platform::Application& app) {
    std::weak_ptr<Zelvo_IPadAppDelegate> weak = sharedPointer();
    platform::MainLoop::main().post([weak] {
        if (auto self = weak.lock()) self->destroyAllTimers();
    });
    setLaunchedWithExistingCache(false);
    setIsInForeground(false);
    setSessionCheck(true);
    setSessionLengthTime(ZVUtilities::timeSpentOnEvent(startAppSessionTime()));
    ZVAnalyticsFactory::sharedInstance().getAnalyticSender()->sendActiveEventFromLastSession();
    sendSessionAnalytics();
    // Touches wait for the refresh check of the return.
    overlayIfNeededForB2FRefresh();
    if (platform::Bundle::main().boolForInfoDictionaryKey("handleCookies")) {
        ZVDataSourceManager::sharedInstance().persistCookie();
    }
    // The desktop's background-fetch service runs only for an app that asks for it.
    app.setMinimumBackgroundFetchInterval(isBackgroundFetchEnabled() ? platform::Application::kBackgroundFetchIntervalMinimum
                                                                     : platform::Application::kBackgroundFetchIntervalNever);
}

void Zelvo_IPadAppDelegate::applicationDidReceiveMemoryWarning(platform::Application& /*app*/) {}

void Zelvo_IPadAppDelegate::handleEventsForBackgroundURLSession(platform::Application& /*app*/, const std::string& identifier,
                                                                std::function<void()> completion) {
    ZVLog("[Debug_Point] application:handleEventsForBackgroundURLSession:completionHandler");
    ZLDocumentRequestHandler::sharedHandler().handleEventsForBackgroundURLSession(identifier, std::move(completion));
}

bool Zelvo_IPadAppDelegate::willContinueUserActivityWithType(platform::Application& /*app*/, const std::string& /*type*/) {
    return true;
}

void Zelvo_IPadAppDelegate::destroyAllTimers() {
    if (auto timer = appLaunchGlobalTimer()) {
        setAppLaunchGlobalTimer(nullptr);
        timer->invalidate();
    }

    // The page timer of the screen on top (of the screen behind the splash while it shows).
    auto navigation = navController();
    platform::ViewController* top = navigation ? navigation->topViewController() : nullptr;
    ZVViewController* screen = dynamic_cast<ZVViewController*>(top);
    if (screen && dynamic_cast<ZLSplashViewController*>(top)) screen = tempViewController().get();
    if (ZVNewsArticleView* page = screen ? screen->currentArticleView() : nullptr) {
        if (auto* webPage = dynamic_cast<ZVCustomWebPage*>(page->newsArticleListPage())) webPage->destroyPageLoadTimer();
    }

    // The content services stop polling until the app is back in the foreground.
    const auto& bundle = platform::Bundle::main();
    if (auto* books = bundle.boolForInfoDictionaryKey("booksEnabled") ? ZLBookManager::existingManager() : nullptr)
        books->stopPolling();
    if (auto* custom = bundle.boolForInfoDictionaryKey("customContentEnabled") ? ZLCustomContentManager::existingManager() : nullptr)
        custom->stopPolling();
    if (bundle.boolForInfoDictionaryKey("userFeedbackEnabled")) ZLUserReviewManager::sharedManager().stopPolling();
    if (ZLNotificationDataManager::isNotificationStoreEnabled())
        if (auto* store = ZLNotificationDataManager::existingManager()) store->stopPolling();
}

// ---- idle timer and session time ---------------------------------------------------------------------

void Zelvo_IPadAppDelegate::resetIdleTimer() {
    if (idleTimer()) return;
    std::weak_ptr<Zelvo_IPadAppDelegate> weak = sharedPointer();
    setIdleTimer(platform::MainLoop::main().scheduleTimer(kIdleTimeout, false, [weak](platform::Timer&) {
        if (auto app = weak.lock()) app->idleTimerExceeded();
    }));
}

void Zelvo_IPadAppDelegate::idleTimerExceeded() {
    setIdleTimer(nullptr);
    ZVUtilities::getAppDelegate().recordSessionTime();
}

void Zelvo_IPadAppDelegate::startSessionTime() {
    setSessionStart(platform::MainLoop::main().now());
    sessionPeriodOpen_.store(true);
}

void Zelvo_IPadAppDelegate::recordSessionTime() {
    // An active period ends at the idle timeout or on resigning, whichever comes first; the other
    // adds nothing, so that no period is counted twice.
    if (!sessionPeriodOpen_.exchange(false)) return;
    const double spent = platform::MainLoop::main().now() - sessionStart();
    if (spent > 0) setSessionLength(sessionLength() + spent);
}

// ---- analytics ---------------------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::sendAppResetEventAnalytics() {
    ZVAnalyticsFactory::sharedInstance().getAnalyticSender()->sendAppResetEvent(startAppSessionTime(), sessionLengthTime());
}

void Zelvo_IPadAppDelegate::sendDeepLinkAnalytics(Json& event, const platform::UrlRequest& request) {
    if (!event.is_object()) event = Json::object();
    for (const auto& [key, queryName] : kDeepLinkKeys) {
        if (auto value = ZVUtilities::getValueForKey(queryName, request)) event[key] = *value;
    }
    Json params = ZVDataSource::getAnalyticsDataDict();
    for (const auto& [key, value] : event.items()) params[key] = value;
    params[kStartTime] = ZVUtilities::getCurrentTimeString();
    params[kTimeSpent] = "0.0";

    auto& source = ZVDataSource::sharedInstance();
    AnalyticDelegate* sender = ZVAnalyticsFactory::sharedInstance().getAnalyticSender();
    const Json keys = source.keysArray;
    const Json values = source.valuesDict;
    const auto& defaultKeys = ZVDataSource::returnDefaultKeys();
    if (keys.is_array()) {
        for (const Json& keyValue : keys) {
            if (!keyValue.is_string()) continue;
            const std::string eventKey = keyValue.get<std::string>();
            if (eventKey.find("custom.") == std::string::npos) continue;
            const Json* map = values.is_object() ? platform::objectForKey(values, eventKey) : nullptr;
            if (map && map->is_object()) {
                for (const auto& [name, spec] : map->items()) {
                    const std::string text = platform::textOf(spec);
                    if (text.find("default.") == std::string::npos) {
                        params[name] = spec;
                        continue;
                    }
                    for (const std::string& key : defaultKeys) {
                        if (text != "default." + key) continue;
                        if (const Json* current = platform::objectForKey(params, key)) params[name] = *current;
                        break;
                    }
                }
            }
            ZVAnalyticsEventMap::stripCustomPrefixes(params);
            sender->sendCustomEvent(params, eventKey);
        }
    }
    sender->sendDeepLinkEvent(params);
    ZVDataSource::removeAnalyticsDataSet();
}
