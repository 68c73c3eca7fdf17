// What the application delegate does when the app stops being the one the user works with:
// resigning active and entering the background stop its timers; the background closes the
// analytics session and saves cookies.

#include "appshell/Zelvo_IPadAppDelegate.h"

#include "accounts/ZLUserReviewManager.h"

#include "appshell/ZLSplashViewController.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "documents/ZLBookManager.h"
#include "documents/ZLCustomContentManager.h"
#include "engagement/ZLNotificationDataManager.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZVCustomWebPage.h"
#include "screens/ZVNewsArticleView.h"
#include "templates/ZVViewController.h"

void Zelvo_IPadAppDelegate::applicationWillResignActive(platform::Application& /*app*/) {
    platform::MainLoop::main().postAfter(0, [this] { destroyAllTimers(); });
}

void Zelvo_IPadAppDelegate::applicationDidEnterBackground(platform::Application& /*app*/) {
    platform::MainLoop::main().postAfter(0, [this] { destroyAllTimers(); });
    setLaunchedWithExistingCache(false);
    setIsInForeground(false);
    // Touches wait for the refresh check of the return.
    overlayIfNeededForB2FRefresh();
    setSessionCheck(true);
    setSessionLengthTime(ZVUtilities::timeSpentOnEvent(startAppSessionTime()));
    ZVAnalyticsFactory::sharedInstance().getAnalyticSender()->sendActiveEventFromLastSession();
    sendSessionAnalytics();
    if (platform::Bundle::main().boolForInfoDictionaryKey("handleCookies")) {
        ZVDataSourceManager::sharedInstance().persistCookie();
    }
}

void Zelvo_IPadAppDelegate::destroyAllTimers() {
    if (auto timer = appLaunchGlobalTimer()) {
        setAppLaunchGlobalTimer(nullptr);
        timer->invalidate();
    }
    if (ZLNotificationDataManager::isNotificationStoreEnabled())
        if (auto* store = ZLNotificationDataManager::existingManager()) store->stopPolling();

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
}
