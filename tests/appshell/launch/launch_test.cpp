// The launch from finishLaunching to the home page in the window, against the local platform
// server: the order of the launch requests, the one announcement of the content, the slow-network
// alert and its retry, the sign-in gate, the offline second launch, a server failing half-way, the
// first-run records and the once-only second stage.

#include "launch_fixture.h"

#include "core/ZVCommitPoint.h"

#include "appshell/ArborNavigationController.h"
#include "appshell/ZVMainWindow.h"
#include "networking/ZVDownloadGate.h"
#include "networking/ZVFailureWords.h"
#include "networking/ZVLaunchAttempt.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "networking/LocalSubstitutionCache.h"
#include "platform/ui/NavigationController.h"
#include "platform/Values.h"
#include "templates/ZVViewController.h"

#include <unistd.h>

#include <exception>
#include <stdexcept>

namespace {

using Json = platform::Json;

long countLines(const platform::LogCapture& log, const std::string& fragment) {
    long n = 0;
    for (const auto& line : log.lines()) n += line.find(fragment) != std::string::npos;
    return n;
}

}  // namespace

// ---- Main road ---------------------------------------------------------------------------------------

TEST_F(LaunchTest, FirstLaunchRunsTheRequestsInOrderAndMakesTheContainerTheWindowsRoot) {
    startServer();
    makeBundle();
    newProcess();
    platform::LogCapture log;
    launch();
    // The splash is the first root, before any request has been answered.
    ASSERT_NE(delegate().window(), nullptr);
    EXPECT_NE(delegate().splashViewController(), nullptr);
    ASSERT_TRUE(runToHomePage()) << lastLines(log);

    auto root = delegate().window()->rootViewControllerShared();
    auto container = std::dynamic_pointer_cast<ZVContainerViewController>(root);
    ASSERT_NE(container, nullptr) << (root ? root->className() : "no root");
    EXPECT_EQ(std::static_pointer_cast<platform::NavigationController>(container->customNavigationController),
              delegate().navController());
    ASSERT_EQ(delegate().navController()->viewControllers().size(), 1u);
    EXPECT_EQ(delegate().navController()->topViewController()->className(), "ZVHomeViewController");
    EXPECT_EQ(delegate().tempViewController(), nullptr);
    EXPECT_EQ(delegate().splashViewController(), nullptr);
    EXPECT_EQ(delegate().containerViewController(), container);

    const long settings = firstRequest("settings/getSettings/");
    const long status = firstRequest("cache/cacheStatus/");
    long templates = firstRequest("getAllActiveTmpl");
    if (templates < 0) templates = firstRequest("/categories/");
    long content = firstRequest("getjson/jsonObject");
    if (const long skeleton = firstRequest("getjson/skeleton"); skeleton >= 0 && (content < 0 || skeleton < content))
        content = skeleton;
    EXPECT_EQ(settings, 0);
    EXPECT_GT(status, settings);
    EXPECT_GT(templates, status);
    EXPECT_GT(content, templates);

    EXPECT_TRUE(log.contains("[APP_STATE] App Launched from killed state"));
    EXPECT_TRUE(log.contains("[APP_STATE] App launch started at "));
    EXPECT_TRUE(log.contains("[APP_STATE] Home page is pushed"));
    EXPECT_TRUE(log.contains("[APP_STATE] Splashscreen is removed"));
    // The home template not yet in while the design arrives is no missing template.
    EXPECT_FALSE(log.contains("home.html is not")) << lastLines(log);

    // The content is announced once, and the launch timer is gone: nothing more follows.
    settle();
    loop->advance(60);
    loop->drain();
    EXPECT_EQ(dataSourceAvailable, 1);
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
    EXPECT_EQ(delegate().appLaunchGlobalTimer(), nullptr);
}

TEST_F(LaunchTest, TheLaunchInstallsItsHooksAndTheOwnPagePolicyOfTheServerBases) {
    startServer();
    makeBundle();
    newProcess();
    launch();
    EXPECT_TRUE(ZVHomePageCalls::hasPushHomePage());
    EXPECT_TRUE(ZVHomePageCalls::hasPushRefreshedHomePage());
    EXPECT_TRUE(static_cast<bool>(ZVAppDelegateCalls::installed().showLoginPage));
    EXPECT_TRUE(static_cast<bool>(ZVAppDelegateCalls::installed().updateDownloadProgressLabel));
    EXPECT_TRUE(static_cast<bool>(ZVRequestShellCalls::installed().type2Refresh));
    EXPECT_TRUE(static_cast<bool>(ZVCategoryDownloaderCalls::installed().removeProgresViewFromToolBarForFalse));
    EXPECT_NE(std::dynamic_pointer_cast<LocalSubstitutionCache>(URLCache::sharedURLCache()), nullptr);

    const struct {
        std::string url;
        bool own;
    } pages[] = {
        {server->domainURL() + "categories/40374", true},
        {server->resourceURL() + "/40374/app.css", true},
        {"file:///tmp/seed/home.html", true},
        {"http://127.0.0.1:1/6.0/categories/40374", false},
        {"https://outside.example.org/page", false},
    };
    for (const auto& page : pages) EXPECT_EQ(platform::WebView::isOwnPage(platform::Url(page.url)), page.own) << page.url;
    settle();
}

// ---- Second stage, first-run records --------------------------------------------------------------

TEST_F(LaunchTest, TheSecondStageRunsOncePerProcess) {
    startServer();
    makeBundle();
    newProcess();
    platform::LogCapture log;
    launch();
    ASSERT_TRUE(runUntil([this] { return delegate().backgroundOperationQueue() != nullptr; }, 5));
    // The splash appearing again (a restart re-adds it) and a direct call change nothing.
    if (auto splash = delegate().splashViewController()) splash->viewDidAppear(false);
    delegate().loadinRemainingForAppLaunch();
    loop->advance(0.5);
    settle();
    EXPECT_EQ(countLines(log, "[APP_STATE] App Launched from killed state"), 1);
    EXPECT_EQ(countRequests("settings/getSettings/"), 1);
}

TEST_F(LaunchTest, FirstRunKeysLogFileAndQuitToLaunchTextAreWrittenOnTheFirstLaunchOnly) {
    startServer();
    makeBundle();
    newProcess();
    launch();
    ASSERT_TRUE(runUntil([this] { return !delegate().quitToLanchString().empty(); }, 30));
    EXPECT_EQ(delegate().quitToLanchString(), R"({"quitToLaunch":false})");
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    ASSERT_TRUE(defaults.stringForKey("install_date"));
    EXPECT_EQ(defaults.stringForKey("package_number"), std::optional<std::string>("40374"));
    const std::string logsPath = ZVCache::sharedCache().getDownloadDataStoredPath() + "/logs.txt";
    const auto logs = platform::readFile(logsPath);
    ASSERT_TRUE(logs);
    EXPECT_EQ(logs->rfind("#### Application Information ####", 0), 0u);
    const auto recordsAfterFirst = cachedFiles("/logs/performance.csv");
    settle();

    // A later launch keeps what the first one wrote.
    defaults.setString("01/01/2000", "install_date");
    defaults.synchronize();
    ASSERT_TRUE(platform::writeFileAtomically(logsPath, "kept"));
    newProcess();
    launch();
    ASSERT_TRUE(runUntil([this] { return !delegate().quitToLanchString().empty(); }, 30));
    EXPECT_EQ(delegate().quitToLanchString(), R"({"quitToLaunch":true})");
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults().stringForKey("install_date"), std::optional<std::string>("01/01/2000"));
    EXPECT_EQ(platform::readFile(logsPath), std::optional<std::string>("kept"));

    // Each launch adds one record to the launch file: network id, display name, launch kind, date.
    // (The first launch of a new build resets the caches after writing its record.)
    auto countRecords = [](const std::map<std::string, std::string>& files) {
        size_t count = 0;
        for (const auto& [path, text] : files)
            for (size_t at = text.find("40374,Zelvo Reader,AppLaunchNoCacheStart,"); at != std::string::npos;
                 at = text.find("40374,Zelvo Reader,AppLaunchNoCacheStart,", at + 1))
                ++count;
        return count;
    };
    const auto records = cachedFiles("/logs/performance.csv");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(countRecords(records), countRecords(recordsAfterFirst) + 1) << records.begin()->second;
    settle();
}

// ---- Slow network --------------------------------------------------------------------------------------

struct SlowNetworkCase {
    const char* name;
    std::optional<std::vector<int>> actions;  // empty vector: no "SlowNwActions"
    bool serverStopped;                        // else the content answer stalls once
    long buttons;
    long retryButton;
    long otherButton;                          // -1 when the alert has one button
};

class SlowNetworkTest : public LaunchTest, public ::testing::WithParamInterface<SlowNetworkCase> {};

TEST_P(SlowNetworkTest, TheAlertComesAfterFortySecondsAndItsRetryButtonLaunchesAgain) {
    const SlowNetworkCase& c = GetParam();
    startServer();
    const int port = server->port();
    makeBundle(c.actions);
    if (c.serverStopped) server->stop();
    else server->addRouteKnob({.path = "/6.0/cache/cacheStatus/*", .times = 1, .bodyBytes = 0, .stallBody = true});
    newProcess();
    platform::LogCapture log;
    launch();

    if (c.serverStopped) {
        // A refused connection is known at once: the launch says so without the 40 s wait, and
        // its Try Again launches anew.
        ASSERT_TRUE(runUntil([] { return alertShown(1535); }, 5)) << lastLines(log);
        EXPECT_FALSE(alertShown(1));
        auto failure = alertWithTag(1535);
        ASSERT_EQ(failure->numberOfButtons(), 2);
        startServer(port);
        ASSERT_TRUE(failure->pressButtonAtIndex(1));
        ASSERT_TRUE(runToHomePage()) << lastLines(log);
        EXPECT_EQ(countRequests("settings/getSettings/"), 1);
        return;
    }

    ASSERT_TRUE(runUntil([&] { return countRequests("cache/cacheStatus") > 0; }, 39)) << lastLines(log);
    // Another transfer of the launch stays on its way (a download that trickles): the stalled
    // status's time-out is then no end of the launch yet, and at 40 s the connection is slow.
    std::optional<ZVLaunchTransfers::Transfer> trickling;
    trickling.emplace(ZVDownloadKind::Picture);
    runUntil([] { return false; }, 39.5);
    EXPECT_FALSE(alertShown(1)) << lastLines(log);
    EXPECT_FALSE(alertShown(1535)) << "said what ended the launch while a transfer was still on its way";
    EXPECT_FALSE(delegate().isViewAddedToWindow());
    // The timer falls due and watches the transfer a moment: it has not ended, the network is slow.
    ASSERT_TRUE(runUntil([] { return alertShown(1); }, 1.5)) << lastLines(log);
    EXPECT_TRUE(log.contains("appLaunchTimer_NOInternetAlert"));
    auto alert = alertWithTag(1);
    ASSERT_EQ(alert->numberOfButtons(), c.buttons);

    const long settingsBefore = countRequests("settings/getSettings/");
    if (c.otherButton >= 0) {
        // Dismissing only: the launch keeps waiting, nothing is requested.
        ASSERT_TRUE(alert->pressButtonAtIndex(c.otherButton));
        loop->advance(1);
        loop->drain();
        EXPECT_FALSE(alertShown(1));
        EXPECT_EQ(countRequests("settings/getSettings/"), settingsBefore);
        loop->advance(41);
        loop->drain();
        EXPECT_FALSE(alertShown(1)) << "no timer runs after a dismissal";
        // The delegate's next alert comes from its next launch attempt; show one for the retry.
        delegate().appLaunchTimer();
        loop->advance(1);
        loop->drain();
        ASSERT_TRUE(alertShown(1));
        alert = alertWithTag(1);
    }

    ASSERT_TRUE(alert->pressButtonAtIndex(c.retryButton));
    trickling.reset();  // the attempt given up on: its end tells nothing
    ASSERT_TRUE(runToHomePage()) << lastLines(log);
    EXPECT_EQ(countRequests("settings/getSettings/"), settingsBefore + 1);
    EXPECT_FALSE(alertShown(1535));
    EXPECT_NE(std::dynamic_pointer_cast<ZVContainerViewController>(delegate().window()->rootViewControllerShared()), nullptr);
    settle();
    EXPECT_EQ(dataSourceAvailable, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SlowNetworkTest,
    ::testing::Values(SlowNetworkCase{"TwoActionsSecondRetries", std::vector<int>{1, 2}, false, 2, 1, 0},
                      SlowNetworkCase{"OneActionOneButton", std::vector<int>{2}, false, 1, 0, -1},
                      SlowNetworkCase{"NoActionsSecondRetries", std::vector<int>{}, false, 2, 1, 0},
                      SlowNetworkCase{"ServerUnreachable", std::vector<int>{1, 2}, true, 2, 1, -1}),
    [](const ::testing::TestParamInfo<SlowNetworkCase>& info) { return std::string(info.param.name); });

// The launch timer judges the launch's transfers, not the clock. A launch whose content is stored
// has no transfer outstanding: a machine that holds the reader right then (its timer falls due
// before the home page could be pushed) makes the home page late, not the connection slow. A
// launch whose content is still on its way is told slow, as above.
TEST_F(LaunchTest, AHomePageLateAfterTheLaunchsContentIsStoredIsNoSlowConnection) {
    startServer();
    makeBundle();
    newProcess();
    platform::LogCapture log;
    launch();
    ASSERT_TRUE(runUntil([&] { return log.contains("[COMMIT] the launch's design and content are stored"); }, 39)) << lastLines(log);
    ASSERT_FALSE(delegate().isViewAddedToWindow()) << "the home page came in the commit's own turn: nothing is held";
    delegate().appLaunchTimer();
    ASSERT_TRUE(runToHomePage()) << lastLines(log);
    EXPECT_FALSE(alertShown(1)) << lastLines(log);
    EXPECT_FALSE(log.contains("appLaunchTimer_NOInternetAlert"));
    settle();
}

// A transfer on its way when the timer falls due may only be waiting to be read: a reader that
// could not run for a while (here: its loop's clock passes the 40 s in one step while the answer
// is still coming) hears its timer before its transfer has read what came. The timer watches the
// transfer for a few turns of the loop; it ends, and the launch reaches its home page.
TEST_F(LaunchTest, AnAnswerStillComingWhenTheTimerFallsDueIsNoSlowConnection) {
    startServer();
    server->addRouteKnob({.path = "/6.0/cache/cacheStatus/*", .delayMs = 1000, .times = 1});
    makeBundle();
    newProcess();
    platform::LogCapture log;
    launch();
    // The loop turns in short slices until the status (asked on the launch's own queue) is on
    // its way: a request reaching the server posts nothing to the loop.
    while (countRequests("cache/cacheStatus") == 0 && loop->now() < 30)
        loop->runUntil([&] { return countRequests("cache/cacheStatus") > 0; }, 0.05);
    ASSERT_GT(countRequests("cache/cacheStatus"), 0) << lastLines(log);
    auto timer = delegate().appLaunchGlobalTimer();
    ASSERT_NE(timer, nullptr);
    ASSERT_FALSE(delegate().isViewAddedToWindow());
    // The clock passes the timer in one step; the answer is still on its way.
    loop->advance(timer->fireDate() - loop->now() + 0.01);
    loop->drain();
    EXPECT_FALSE(alertShown(1)) << "the timer called a transfer on its way slow without watching it";
    ASSERT_TRUE(runToHomePage()) << lastLines(log);
    EXPECT_FALSE(alertShown(1)) << lastLines(log);
    EXPECT_FALSE(log.contains("appLaunchTimer_NOInternetAlert"));
    settle();
}

// A first launch whose settings or cache status timed out has nothing on its way: it cannot go
// on, and says what ended it then, in the words of that request's time-out, not as a slow
// connection at the timer's end nor as a server it could not reach.
TEST_F(LaunchTest, TableTestALaunchWhoseLastTransferTimedOutSaysSoAtOnce) {
    const struct {
        const char* route;
        const char* named;  // in the alert's words
    } cases[] = {
        {"/6.0/settings/getSettings/*", "The app settings: the server did not answer in time."},
        {"/6.0/cache/cacheStatus/*", "The cache status: the server did not answer in time."},
    };
    auto settings = platform::parseJson(publication.tabletSettings);
    ASSERT_TRUE(settings && settings->is_object());
    (*settings)["CacheStatusTimeout"] = 1000;
    publication.tabletSettings = settings->dump();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        startServer();
        server->addRouteKnob({.path = c.route, .times = 1, .bodyBytes = 0, .stallBody = true});
        makeBundle();
        newProcess();
        platform::LogCapture log;
        launch();
        auto timer = delegate().appLaunchGlobalTimer();
        const double timerDue = timer ? timer->fireDate() : loop->now() + 40;
        ASSERT_TRUE(runUntil([] { return alertShown(1535) || alertShown(1); }, 45)) << lastLines(log);
        EXPECT_FALSE(alertShown(1)) << lastLines(log);
        ASSERT_TRUE(alertShown(1535)) << lastLines(log);
        EXPECT_LT(loop->now(), timerDue) << "said only at the timer's end";
        EXPECT_NE(alertWithTag(1535)->message().find(c.named), std::string::npos) << alertWithTag(1535)->message();
        ASSERT_TRUE(alertWithTag(1535)->pressButtonAtIndex(0));
        settle();
    }
}

// The launch timer's end with nothing of the launch on its way and no home page is no silence:
// the launch ends on the last answer it needed that failed (not on a picture it goes on without),
// else says that it did not finish.
TEST_F(LaunchTest, TableTestTheTimerWithNothingOnItsWayEndsOnWhatFailed) {
    const platform::Error timedOut(platform::kURLErrorDomain, platform::URLErrorTimedOut);
    const struct {
        const char* what;
        std::vector<ZVFailure> failed;  // noted for the launch attempt before the timer
        const char* named;
    } cases[] = {
        {"nothing failed", {}, "The launch: every answer has come, and no home page could be made from them."},
        {"only a picture failed", {ZVFailure{ZVDownloadKind::Picture, std::nullopt, 404}},
         "The launch: every answer has come, and no home page could be made from them."},
        {"the content timed out, then a picture failed",
         {ZVFailure{ZVDownloadKind::Content, timedOut}, ZVFailure{ZVDownloadKind::Picture, std::nullopt, 404}},
         "The content: the server did not answer in time."},
        {"the templates list was refused", {ZVFailure{ZVDownloadKind::TemplatesList, std::nullopt, 200, ZVRefusal::NotJson}},
         "The templates list"},
    };
    startServer();
    makeBundle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        newProcess();
        platform::LogCapture log;
        const ZVLaunchAttempt::Number attempt = ZVLaunchAttempt::begin();
        for (const ZVFailure& failure : c.failed) ZVLaunchTransfers::noteFailure(attempt, failure);
        ASSERT_EQ(ZVLaunchTransfers::outstanding(attempt), 0);
        delegate().appLaunchTimer();
        loop->drain();
        std::shared_ptr<platform::AlertView> alert = alertWithTag(1535) ? alertWithTag(1535) : alertWithTag(1536);
        ASSERT_NE(alert, nullptr) << "the timer ended the launch in silence\n" << lastLines(log);
        EXPECT_FALSE(alertShown(1)) << "no transfer is on its way: the connection is not slow";
        EXPECT_NE(alert->message().find(c.named), std::string::npos) << alert->message();
        ASSERT_TRUE(alert->pressButtonAtIndex(0));
        delegate().setIsAlertBeingDisplayed(false);
    }
}

// ---- Sign-in gate --------------------------------------------------------------------------------------

struct SignInCase {
    const char* name;
    Json auth;
    std::optional<std::string> storedToken;
    bool signIn;
    bool withDeviceId;
};

class SignInGateTest : public LaunchTest, public ::testing::WithParamInterface<SignInCase> {};

TEST_P(SignInGateTest, TheSignInPageReplacesTheLaunchOnlyWhenTheSettingsAskForIt) {
    const SignInCase& c = GetParam();
    auto settings = platform::parseJson(publication.tabletSettings);
    ASSERT_TRUE(settings && settings->is_object());
    (*settings)["auth"] = c.auth;
    publication.tabletSettings = settings->dump();
    startServer();
    makeBundle();
    newProcess();
    // Not a new build: the reset of a new build would remove the stored provider.
    platform::UserDefaults::standardUserDefaults().setString(ZVUtilities::bundleVersionString().value_or(""), kBundleVersion);
    if (c.storedToken) {
        ASSERT_TRUE(ZVUtilities::setOAuthProviderStore(Json{{"platform", {{"access_token", *c.storedToken}}}}));
        platform::UserDefaults::standardUserDefaults().setString("platform", "defaultProvider");
    }
    launch();

    if (!c.signIn) {
        ASSERT_TRUE(runUntil([this] { return firstRequest("cache/cacheStatus/") >= 0; }, 10));
        EXPECT_EQ(delegate().signInPage(), nullptr);
        settle();
        return;
    }
    ASSERT_TRUE(runUntil([this] { return delegate().signInPage() != nullptr; }, 10));
    settle();
    auto page = delegate().signInPage();
    EXPECT_EQ(delegate().window()->rootViewControllerShared(), page);
    const std::string url = c.auth["oAuth"]["url"].get<std::string>();
    const std::string served = [&] {
        std::string text = url;
        const std::string placeholder = "@@SERVER@@";
        if (auto at = text.find(placeholder); at != std::string::npos) text.replace(at, placeholder.size(), server->rootURL());
        return text;
    }();
    ASSERT_TRUE(page->webRequest());
    const std::string shown = page->webRequest()->url.absoluteString();
    if (c.withDeviceId) {
        const char separator = served.find('?') == std::string::npos ? '?' : '&';
        EXPECT_EQ(shown, served + separator + "device_id=" + UIDevice::deviceUniqueIdentifier());
    } else {
        EXPECT_EQ(shown, served);
        EXPECT_EQ(shown.find("device_id"), std::string::npos);
    }
    EXPECT_EQ(delegate().signInOAuthURL(), served);
    // The launch ends at the gate: no cache status, and the launch timer is gone.
    EXPECT_EQ(firstRequest("cache/cacheStatus/"), -1);
    loop->advance(45);
    loop->drain();
    EXPECT_FALSE(alertShown(1));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SignInGateTest,
    ::testing::Values(
        SignInCase{"NoPlatformsGuestAccessNoToken", Json{{"enableGuestAccess", "true"}, {"oAuth", {{"url", "@@SERVER@@/signin"}}}},
                   std::nullopt, true, true},
        SignInCase{"IosListedEmptyTokenQuery",
                   Json{{"platforms", {"android", "ios"}}, {"enableGuestAccess", "true"}, {"oAuth", {{"url", "@@SERVER@@/signin?lang=en"}}}},
                   std::string(), true, true},
        SignInCase{"OutsideHostGetsNoDeviceId",
                   Json{{"enableGuestAccess", "true"}, {"oAuth", {{"url", "https://login.example.org/sso"}}}}, std::nullopt, true, false},
        SignInCase{"OtherPlatformOnly",
                   Json{{"platforms", {"android"}}, {"enableGuestAccess", "true"}, {"oAuth", {{"url", "@@SERVER@@/signin"}}}},
                   std::nullopt, false, false},
        SignInCase{"GuestAccessNotText", Json{{"enableGuestAccess", true}, {"oAuth", {{"url", "@@SERVER@@/signin"}}}}, std::nullopt,
                   false, false},
        SignInCase{"GuestAccessOff", Json{{"enableGuestAccess", "false"}, {"oAuth", {{"url", "@@SERVER@@/signin"}}}}, std::nullopt,
                   false, false},
        SignInCase{"TokenStored", Json{{"enableGuestAccess", "true"}, {"oAuth", {{"url", "@@SERVER@@/signin"}}}},
                   std::string("tok-1"), false, false}),
    [](const ::testing::TestParamInfo<SignInCase>& info) { return std::string(info.param.name); });

// ---- Second launches -----------------------------------------------------------------------------------

TEST_F(LaunchTest, ASecondLaunchOfflineGoesOnWithTheCachedContentAndReachesTheHomePage) {
    ASSERT_NO_FATAL_FAILURE(launchOnceToHomePage());
    // The first launch cached the design completely: later failures fall back on the cache.
    ASSERT_TRUE(delegate().needToShowCancelButtonOnNetworkError());

    // No network and no server: the launch goes on with the cached content without asking.
    server->stop();
    newProcess();
    platform::Reachability::setForcedStatus(platform::NotReachable);
    platform::LogCapture log;
    launch();
    ASSERT_TRUE(runToHomePage()) << lastLines(log);
    EXPECT_NE(std::dynamic_pointer_cast<ZVContainerViewController>(delegate().window()->rootViewControllerShared()), nullptr);
    settle();
    EXPECT_EQ(dataSourceAvailable, 1);
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
}

// The network is up but the platform gives no answer: once its first launch request has none, the
// rest of the launch goes on from the cache at once instead of waiting for each request in turn.
TEST_F(LaunchTest, ACachedStartWhoseServerGivesNoAnswerGoesOnFromTheCacheAfterTheFirstRequest) {
    ASSERT_NO_FATAL_FAILURE(launchOnceToHomePage());
    newProcess();
    server->clearRequests();
    server->addRouteKnob({.path = "/*", .drop = true});
    platform::LogCapture log;
    launch();
    ASSERT_TRUE(runToHomePage()) << lastLines(log);
    EXPECT_EQ(countRequests("settings/getSettings/"), 1);
    EXPECT_EQ(countRequests("/localization/"), 0) << "the message table comes from the cache";
    EXPECT_EQ(countRequests("cache/cacheStatus/"), 0) << "the cache status comes from the cache";
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
    settle();
}

// The device id rides in the device-information URL; a failed post is logged without it.
TEST_F(LaunchTest, NoLogLineShowsTheDeviceId) {
    startServer();
    makeBundle();
    newProcess();
    server->addRouteKnob({.path = "/6.0/device/*", .drop = true});
    platform::LogCapture log;
    launch();
    ASSERT_TRUE(runToHomePage()) << lastLines(log);
    settle();
    const std::string deviceId = UIDevice::deviceUniqueIdentifier();
    ASSERT_FALSE(deviceId.empty());
    ASSERT_GT(countRequests("/device/"), 0);
    EXPECT_TRUE(log.contains("[HTTP_CLIENT] POST")) << "the failed post is logged";
    for (const auto& line : log.lines()) EXPECT_EQ(line.find(deviceId), std::string::npos) << line;
}

TEST_F(LaunchTest, AnOfflineLaunchWithTheDesignNotCompletelyCachedAsksBeforeGoingOnWithTheCache) {
    ASSERT_NO_FATAL_FAILURE(launchOnceToHomePage());
    delegate().setNeedToShowCancelButtonOnNetworkError(false);

    // No network and no server: the network-error alert offers to go on with the cached content.
    server->stop();
    newProcess();
    platform::Reachability::setForcedStatus(platform::NotReachable);
    platform::LogCapture log;
    launch();
    ASSERT_TRUE(runUntil([] { return alertShown(1534); }, 10)) << lastLines(log);
    ASSERT_TRUE(alertWithTag(1534)->pressButtonAtIndex(0));
    ASSERT_TRUE(runToHomePage()) << lastLines(log);
    EXPECT_NE(std::dynamic_pointer_cast<ZVContainerViewController>(delegate().window()->rootViewControllerShared()), nullptr);
    settle();
    EXPECT_EQ(dataSourceAvailable, 1);
    EXPECT_FALSE(alertShown(1));
}

// A start that builds the cache anew (a new build, a Settings reset, user defaults lost or
// damaged) and whose resource caching has a failure can still end with the whole design on disk:
// a style sheet the templates share fails for the first of them and arrives for the next. Such a
// cache serves a later start without the server at once, with no slow-network alert.
struct RebuildCase {
    const char* name;
    std::function<void()> arrange;  // between two processes, on the first launch's home
};

class CacheRebuildTest : public LaunchTest, public ::testing::WithParamInterface<RebuildCase> {};

TEST_P(CacheRebuildTest, ACachingRunWithAFailureThatLeftTheDesignOnDiskStillStartsOffline) {
    ASSERT_NO_FATAL_FAILURE(launchOnceToHomePage());
    newProcess();
    GetParam().arrange();
    newProcess();
    const std::string sheet = "/resources_6.0.x/" + ZVUtilities::getNetId().value_or("") + "/css/gazette.css";
    server->clearRequests();
    server->addRouteKnob({.path = sheet, .drop = true, .times = 1});
    platform::LogCapture log;
    launch();
    ASSERT_TRUE(runToHomePage()) << lastLines(log);
    ASSERT_TRUE(runUntil([this] {
        const int sent = delegate().getTotalTemplateSentForAttributeDownload();
        return sent > 0 && delegate().mTemplateAttributeDownloadedCount == sent;
    })) << lastLines(log);
    settle();
    ASSERT_EQ(countRequests(sheet), 2) << "the sheet failed once, then arrived";
    EXPECT_FALSE(delegate().templateCachingFailures().empty());
    EXPECT_TRUE(delegate().isDesignCompletelyOnDisk());
    EXPECT_TRUE(delegate().needToShowCancelButtonOnNetworkError());
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults().boolForKey("appCache"));

    // The server is gone, the network is up: the start goes on from the cache within the launch
    // timer's 40 s, and no alert asks.
    server->stop();
    newProcess();
    launch();
    ASSERT_TRUE(runToHomePage(39)) << lastLines(log);
    EXPECT_NE(std::dynamic_pointer_cast<ZVContainerViewController>(delegate().window()->rootViewControllerShared()), nullptr);
    settle();
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, CacheRebuildTest,
    ::testing::Values(
        RebuildCase{"NewBuild", [] {
                        auto& defaults = platform::UserDefaults::standardUserDefaults();
                        defaults.setString("0.0.1-previous", kBundleVersion);
                        defaults.synchronize();
                    }},
        RebuildCase{"SettingsReset", [] {
                        auto& defaults = platform::UserDefaults::standardUserDefaults();
                        defaults.setBool(true, "enabled_preference");
                        defaults.synchronize();
                    }},
        RebuildCase{"UserDefaultsLost",
                    [] { std::filesystem::remove(platform::Paths::homeRoot() + "/support/UserDefaults.json"); }},
        RebuildCase{"UserDefaultsDamaged", [] {
                        ASSERT_TRUE(platform::writeFileAtomically(platform::Paths::homeRoot() + "/support/UserDefaults.json",
                                                                  "{\"BundleVersion\": "));
                    }}),
    [](const ::testing::TestParamInfo<RebuildCase>& info) { return std::string(info.param.name); });

TEST_F(LaunchTest, AServerFailingHalfWayThroughALaunchLeavesTheCachedContentAsItWas) {
    ASSERT_NO_FATAL_FAILURE(launchOnceToHomePage());
    const auto before = cachedFiles("/JSON Data/");
    ASSERT_FALSE(before.empty());

    // Everything is newer on the server now, but its content answers fail.
    serveNewerContentThatFails({.status = 500, .body = std::string("<html>Internal error</html>"), .contentType = "text/html"});
    launch();
    runUntil([this] { return delegate().isViewAddedToWindow() || !platform::AlertView::visibleAlerts().empty(); }, 45);
    settle();
    EXPECT_GT(countRequests("getjson/"), 0);
    const auto after = cachedFiles("/JSON Data/");
    for (const auto& [path, bytes] : before) {
        auto it = after.find(path);
        ASSERT_NE(it, after.end()) << path << " was removed";
        EXPECT_EQ(it->second, bytes) << path << " changed";
    }
}

// The silent fallback relaunches from the cache after each failure; failures in a row are answered
// later and later (the waits double, up to a cap), never while the network alert is shown, and a
// home page in the window starts again from the shortest wait.
TEST_F(LaunchTest, FailuresInARowRelaunchFromTheCacheLaterAndLaterAndNotWhileTheAlertIsShown) {
    ASSERT_NO_FATAL_FAILURE(launchOnceToHomePage());
    ASSERT_TRUE(delegate().needToShowCancelButtonOnNetworkError());
    platform::LogCapture log;
    const auto relaunchesSoFar = [&] { return countLines(log, "App launching with cached data") + countLines(log, "Refresh failed - App continuing"); };
    std::vector<double> waits;
    for (int failure = 0; failure < 9; ++failure) {
        const long before = relaunchesSoFar();
        const double failedAt = loop->now();
        delegate().displayNetWorkErrorOnCleanRefresh();
        ASSERT_TRUE(runUntil([&] { return relaunchesSoFar() > before; }, 60)) << lastLines(log);
        waits.push_back(loop->now() - failedAt);
        settle();
    }
    const double expected[] = {0.2, 0.4, 0.8, 1.6, 3.2, 6.4, 12.8, 25.6, 30};
    for (size_t i = 0; i < waits.size(); ++i) EXPECT_NEAR(waits[i], expected[i], 0.05) << "failure " << i;
    EXPECT_TRUE(log.contains("the server failed (9 in a row): relaunch from the cached content in 30.0 s")) << lastLines(log);

    // While the network alert is shown nothing relaunches by itself.
    const long before = relaunchesSoFar();
    auto alert = platform::AlertView::create("", "slow network", &delegate(), "OK", {});
    alert->setTag(1);
    alert->show();
    ASSERT_TRUE(alertShown(1));
    delegate().displayNetWorkErrorOnCleanRefresh();
    runUntil([] { return false; }, 120);
    EXPECT_EQ(relaunchesSoFar(), before);
    EXPECT_TRUE(log.contains("no relaunch from the cached content while the network alert is shown")) << lastLines(log);
    EXPECT_FALSE(delegate().isRefreshAlertDisplayed()) << "the next failure is heard again";
}

// A first launch whose settings answer is unusable always takes the network-error path: no further
// launch request, no home page, then the alert whose retry launches anew.
TEST_F(LaunchTest, AFirstLaunchWithAnUnusableSettingsAnswerStopsAtTheNetworkErrorAlert) {
    startServer();
    makeBundle();
    for (const std::string& body : {std::string("{\"success\":\"0\",\"error\":\"disabled\"}"), std::string("<html>no</html>")}) {
        SCOPED_TRACE(body);
        newProcess();
        server->clearRequests();
        server->clearRouteKnobs();
        server->addRouteKnob({.path = "/6.0/settings/getSettings/*", .body = body, .times = 1});
        platform::LogCapture log;
        launch();
        // The answer is no settings: the launch says so at once, not after the launch timer, as
        // an answer refused (1536), not as a transfer that failed (1535).
        ASSERT_TRUE(runUntil([] { return alertShown(1536); }, 5)) << lastLines(log);
        EXPECT_FALSE(alertShown(1535));
        settle();
        EXPECT_TRUE(log.contains("no app settings: the launch stops at the network-error alert")) << lastLines(log);
        EXPECT_EQ(countRequests("cache/cacheStatus/"), 0);
        EXPECT_EQ(countRequests("getjson/"), 0);
        EXPECT_FALSE(delegate().isViewAddedToWindow());
    }
}

TEST_F(LaunchTest, WithTheDesignCachedALaunchWhoseStatusBrokeOffSaysSoAtOnceAndTryAgainGoesOnFromTheCache) {
    ASSERT_NO_FATAL_FAILURE(launchOnceToHomePage());

    newProcess();
    platform::UserDefaults::standardUserDefaults().setBool(true, "appCache");
    // Without the silent fallback on the cache, the dropped answer stops the launch: with nothing
    // else on its way, it says so then, not as a slow connection at its timer's end.
    delegate().setNeedToShowCancelButtonOnNetworkError(false);
    server->clearRequests();
    server->addRouteKnob({.path = "/6.0/cache/cacheStatus/*", .drop = true, .times = 1});
    platform::LogCapture log;
    launch();
    ASSERT_TRUE(runUntil([] { return alertShown(1535) || alertShown(1); }, 41)) << lastLines(log);
    ASSERT_TRUE(alertShown(1535)) << lastLines(log);
    EXPECT_LT(loop->now(), 10) << "said only at the timer's end";
    ASSERT_TRUE(alertWithTag(1535)->pressButtonAtIndex(1));  // "Try Again"
    ASSERT_TRUE(runToHomePage()) << lastLines(log);
    // The retry went on from the cache: no second launch attempt.
    EXPECT_EQ(countRequests("settings/getSettings/"), 1);
    EXPECT_EQ(countRequests("cache/cacheStatus/"), 1);
    settle();
}

// The content never came on the first launch: its request timed out (15 s without a byte) and
// nothing of the launch is on its way, so the launch says so then; its "Try Again" brings the
// home page once the server answers again.
TEST_F(LaunchTest, TryAgainAfterAFirstLaunchThatLostTheServerBringsTheHomePage) {
    startServer();
    makeBundle();
    newProcess();
    server->addRouteKnob({.path = "/6.0/getjson/*", .bodyBytes = 0, .stallBody = true});
    platform::LogCapture log;
    launch();
    ASSERT_TRUE(runUntil([] { return alertShown(1535) || alertShown(1); }, 41)) << lastLines(log);
    ASSERT_TRUE(alertShown(1535)) << lastLines(log);
    EXPECT_NE(alertWithTag(1535)->message().find("did not answer in time"), std::string::npos) << alertWithTag(1535)->message();
    server->clearRouteKnobs();
    ASSERT_TRUE(alertWithTag(1535)->pressButtonAtIndex(1));
    ASSERT_TRUE(runToHomePage()) << lastLines(log);
    settle();
    EXPECT_FALSE(alertShown(1));
    EXPECT_GT(ZVDataSourceManager::sharedInstance().dataSource().size(), 0u);
}

// A relaunch after a failed step puts back the copy it set aside, in one journalled step of the
// commit point, before its stamps say the status that copy was fetched for; nothing stays held.
TEST_F(LaunchTest, ARelaunchAfterAFailedStepPutsTheCopySetAsideBack) {
    ASSERT_NO_FATAL_FAILURE(launchOnceToHomePage());
    auto& cache = ZVCache::sharedCache();
    const auto live = cachedFiles("/JSON Data/");
    ASSERT_FALSE(live.empty());
    ASSERT_TRUE(cache.backUpNecessaryData());
    cache.deleteAllTheDataFiles();
    platform::LogCapture log;
    delegate().relaunchAppOnErrorInBackgroundRefresh();
    settle();
    EXPECT_TRUE(log.contains("folder(s) put back")) << lastLines(log);
    EXPECT_EQ(cachedFiles("/JSON Data/"), live);
    EXPECT_TRUE(cachedFiles("/_JSON Data/").empty());
    EXPECT_FALSE(ZVCommitPoint::isHeld());
}

// ---- Leaving the app -----------------------------------------------------------------------------------

TEST_F(LaunchTest, ResigningActiveDuringTheLaunchStopsTheLaunchTimerAndTheBackgroundSavesTheCookies) {
    startServer();
    makeBundle();
    newProcess();
    launch();
    ASSERT_TRUE(runUntil([this] { return delegate().appLaunchGlobalTimer() != nullptr; }, 5));
    platform::Application::shared().resignActive();
    loop->drain();
    EXPECT_EQ(delegate().appLaunchGlobalTimer(), nullptr);
    // The launch itself goes on.
    ASSERT_TRUE(runToHomePage());
    settle();

    // The cookies the server set during the launch are kept for the next run.
    platform::HttpCookie cookie;
    cookie.name = "session";
    cookie.value = "abc";
    cookie.domain = "127.0.0.1";
    cookie.path = "/";
    platform::CookieStore::sharedStore().setCookie(cookie);
    platform::Application::shared().enterBackground();
    loop->drain();
    EXPECT_TRUE(delegate().sessionCheck());
    EXPECT_FALSE(delegate().isInForeground());
    platform::CookieStore::sharedStore().deleteAllCookies();
    ZVDataSourceManager::sharedInstance().restoreCookie();
    bool restored = false;
    for (const auto& c : platform::CookieStore::sharedStore().cookies()) restored |= c.name == "session" && c.value == "abc";
    EXPECT_TRUE(restored);
}

// ---- An exception nothing catches -----------------------------------------------------------------------

TEST_F(LaunchTest, AnExceptionNothingCatchesIsLoggedWithItsStackOnceTheSecondStageRan) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    startServer();
    makeBundle();
    newProcess();
    launch();
    ASSERT_TRUE(runUntil([this] { return delegate().backgroundOperationQueue() != nullptr; }, 5));
    ASSERT_TRUE(runToHomePage());
    settle();
    EXPECT_DEATH(
        {
            ::dup2(2, 1);  // the log goes to standard output
            try {
                throw std::runtime_error("boom");
            } catch (...) {
                std::get_terminate()();
            }
        },
        "CRASH: boom.*Stack Trace: .*test_appshell_launch");
}
