// Single steps of the launch without a server: the launch timer's alert and when it stays away,
// the retry's condition, the offline launch image, the network error of a failed clean refresh,
// the home screen's category id and the blocking token check kept off the main thread.

#include "launch_fixture.h"

#include "appshell/ArborNavigationController.h"
#include "appshell/ZLSplashViewController.h"
#include "appshell/ZVMainWindow.h"
#include "networking/ZVDownloadGate.h"
#include "networking/ZVLaunchAttempt.h"
#include "platform/DispatchQueue.h"
#include "platform/ui/ImageView.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

class LaunchStepsTest : public LaunchTest {
protected:
    void SetUp() override {
        LaunchTest::SetUp();
        newProcess();
    }
    // The window with the splash as its only screen, as the launch leaves it before the push.
    void showSplash() {
        auto& app = delegate();
        app.setWindow(std::make_shared<ZVMainWindow>());
        app.window()->makeKeyAndVisible();
        app.addCustomSplashScreen();
    }
};

// The timer judges the launch's transfers, not the clock: at 40 s it says "Slow connection" only
// while one is on its way and none of them ends in the moment it watches them.
TEST_F(LaunchStepsTest, TheLaunchTimerShowsTheSlowNetworkAlertOnlyWhileATransferOfTheLaunchIsSlow) {
    showSplash();
    auto& app = delegate();
    const struct {
        const char* name;
        int onTheirWay;     // transfers of the launch on their way when the timer falls due
        bool oneEnds;       // one of them ends while the timer watches them
        bool otherKind;     // they are of a kind the launch does not wait for (a push registration)
        bool slow;
    } cases[] = {
        {"one transfer on its way, none ends", 1, false, false, true},
        {"two on their way, one ends while watched, the other then stays", 2, true, false, true},
        {"one on its way that ends while watched: its answer was only waiting to be read", 1, true, false, false},
        {"nothing on its way", 0, false, false, false},
        {"only a transfer the launch does not wait for", 1, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::AlertView::resetForTesting();
        app.setIsAlertBeingDisplayed(false);
        std::vector<std::unique_ptr<ZVLaunchTransfers::Transfer>> transfers;
        for (int i = 0; i < c.onTheirWay; ++i)
            transfers.push_back(std::make_unique<ZVLaunchTransfers::Transfer>(c.otherKind ? ZVDownloadKind::PushRegistration
                                                                                          : ZVDownloadKind::Content));
        app.createAppLaunchTimer();
        loop->advance(39.9);
        loop->drain();
        EXPECT_FALSE(alertShown(1));
        loop->advance(0.2);
        loop->drain();
        EXPECT_FALSE(alertShown(1)) << "said at once, without watching the transfers";
        if (c.oneEnds) transfers.pop_back();
        loop->advance(0.5);
        loop->drain();
        EXPECT_FALSE(alertShown(1)) << "said before the watch was over";
        loop->advance(1.0);
        loop->drain();
        EXPECT_EQ(alertShown(1), c.slow);
        EXPECT_EQ(app.appLaunchGlobalTimer(), nullptr) << "the watch ended";
        transfers.clear();
        loop->drain();
    }
    platform::AlertView::resetForTesting();

    // The home page already in the window, or another alert of the delegate on screen: nothing.
    const ZVLaunchTransfers::Transfer onItsWay(ZVDownloadKind::CacheStatus);
    for (bool homeShown : {true, false}) {
        app.setIsViewAddedToWindow(homeShown);
        app.setIsAlertBeingDisplayed(!homeShown);
        app.createAppLaunchTimer();
        loop->advance(41);
        loop->drain();
        EXPECT_FALSE(alertShown(1)) << (homeShown ? "home page shown" : "alert shown");
    }
}

TEST_F(LaunchStepsTest, StoppingTheTimerAfterStartingItFromAnotherThreadLeavesNoTimer) {
    showSplash();
    auto& app = delegate();
    std::thread worker([&app] {
        app.createAppLaunchTimer();
        app.destroyAppLaunchTimer();
    });
    worker.join();
    loop->drain();
    EXPECT_EQ(app.appLaunchGlobalTimer(), nullptr);
    loop->advance(45);
    loop->drain();
    EXPECT_FALSE(alertShown(1));
}

TEST_F(LaunchStepsTest, RetryDoesNothingOnceTheHomePageHasReplacedTheSplash) {
    showSplash();
    auto& app = delegate();
    app.setNavController(std::make_shared<ArborNavigationController>(std::make_shared<ZVViewController>()));
    app.retryRequests();
    loop->drain();
    EXPECT_EQ(app.backgroundOperationQueue(), nullptr);
    EXPECT_EQ(app.appLaunchGlobalTimer(), nullptr);
}

TEST_F(LaunchStepsTest, TheOfflineLaunchImageFollowsTheOrientation) {
    struct Case {
        platform::InterfaceOrientation orientation;
        platform::Rect frame;
    } cases[] = {
        {platform::InterfaceOrientation::LandscapeLeft, {0, 0, 1024, 768}},
        {platform::InterfaceOrientation::LandscapeRight, {0, 0, 1024, 768}},
        {platform::InterfaceOrientation::Portrait, {0, 0, 768, 1044}},
        {platform::InterfaceOrientation::PortraitUpsideDown, {0, 0, 768, 1044}},
    };
    for (const auto& c : cases) {
        newProcess();
        showSplash();
        auto& app = delegate();
        app.setDeviceOrientaion(static_cast<long long>(c.orientation));
        app.validateNetwork();
        auto* top = app.navController()->topViewController();
        auto* image = dynamic_cast<platform::ImageView*>(top->view().viewWithTag(1245));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->frame(), c.frame);
        // Only one image, however often the check runs.
        app.validateNetwork();
        size_t images = 0;
        for (const auto& view : top->view().subviews()) images += view->tag() == 1245;
        EXPECT_EQ(images, 1u);
    }
}

TEST_F(LaunchStepsTest, TheNetworkErrorOfAFailedCleanRefreshShowsOneAlertAndOnlyWhenItCanBeSeen) {
    showSplash();
    auto& app = delegate();
    // The network is up: the alert would not show, so the flag does not stay raised; nothing of
    // the launch is on its way, so the launch says at once that it cannot go on.
    app.displayNetWorkErrorOnCleanRefresh();
    loop->drain();
    EXPECT_FALSE(alertShown(1534));
    EXPECT_FALSE(app.isRefreshAlertDisplayed());
    EXPECT_TRUE(alertShown(1535));
    platform::AlertView::resetForTesting();
    app.setIsAlertBeingDisplayed(false);

    // Down: one alert, also when the failure comes twice.
    platform::Reachability::setForcedStatus(platform::NotReachable);
    app.displayNetWorkErrorOnCleanRefresh();
    app.displayNetWorkErrorOnCleanRefresh();
    loop->drain();
    ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(platform::AlertView::visibleAlerts()[0]->tag(), 1534);
    EXPECT_EQ(platform::AlertView::visibleAlerts()[0]->numberOfButtons(), 2);
    EXPECT_TRUE(app.isRefreshAlertDisplayed());

    // During a background fetch nothing is shown.
    platform::AlertView::resetForTesting();
    app.mIsCleanRefreshIsInFailedAlertDisplayed.store(false);
    app.setIsAlertBeingDisplayed(false);
    app.setBgFetch(true);
    app.displayNetWorkErrorOnCleanRefresh();
    loop->drain();
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
}

TEST_F(LaunchStepsTest, TheCategoryIdOfAPageURLIsItsLastPathSegment) {
    const struct {
        std::optional<std::string> url;
        std::optional<std::string> id;
    } cases[] = {
        {"http://h/6.0/articles/40374/123/456?tmpl=a.html&x=1", "456"},
        {"http://h/6.0/categories/40374", "40374"},
        {"http://h/6.0/categories/40374/", ""},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(delegate().getCategoryIdForString(c.url), c.id) << c.url.value_or("nil");
}

TEST_F(LaunchStepsTest, TheBlockingTokenCheckNeverRunsOnTheMainThread) {
    platform::LogCapture log;
    EXPECT_FALSE(delegate().isAccessTokenExpired());
    EXPECT_TRUE(log.contains("isAccessTokenExpired refused on the main thread"));
}

TEST_F(LaunchStepsTest, TheAdsAnswerSetsTheInterstitialFlagAndEndsTheAdStepWithoutASplash) {
    const struct {
        const char* ads;
        bool before;
        bool after;
    } cases[] = {
        {R"({"a": {"ad_type": "2"}, "b": {"ad_type": "1"}})", false, true},
        {R"([{"ad_type": "1"}])", true, false},
        {R"({"a": {"ad_type": "2"}})", true, true},
        {R"({"a": {"ad_type": "2"}})", false, false},
    };
    for (const auto& c : cases) {
        publication.ads = c.ads;
        startServer();
        makeBundle();
        newProcess();
        auto& app = delegate();
        app.setRequestType(std::make_shared<RequestType>());
        app.setIsInterstitialAdPresent(c.before);
        app.requestAdsJsonData();
        ASSERT_TRUE(runUntil([&app] { return app.requestType()->adLogoFinished == 1; }, 10)) << c.ads;
        EXPECT_EQ(app.isInterstitialAdPresent(), c.after) << c.ads;
        EXPECT_EQ(countRequests("getjson/ads/40374"), 1);
        settle();
    }
}

TEST_F(LaunchStepsTest, ProgressWithEverythingDoneEndsTheFirstCategoryUpdateOnceFromAnyThread) {
    showSplash();
    auto& app = delegate();
    app.setRefreshInProgress(true);
    app.setIsFirstLaunch(true);
    app.mCategoryUpdateIsInProgress.store(true);
    std::atomic<bool> ended{false};
    std::atomic<bool> stillRefreshing{false};
    platform::DispatchQueue::global().async([&] {
        app.updateDownloadProgressLabelX(2, 3);
        stillRefreshing = app.refreshInProgress();
        app.updateDownloadProgressLabelX(3, 3);
        ended = true;
    });
    ASSERT_TRUE(runUntil([&] { return ended.load(); }, 5));
    loop->drain();
    EXPECT_TRUE(stillRefreshing.load());
    EXPECT_FALSE(app.refreshInProgress());
    EXPECT_FALSE(app.mCategoryUpdateIsInProgress.load());
    EXPECT_FALSE(app.isFirstLaunch());
    // Template caching still running keeps the refresh flag.
    app.setRefreshInProgress(true);
    app.mIsTemplateCachingIsInPrgoress.store(true);
    app.updateDownloadProgressLabelX(1, 1);
    EXPECT_TRUE(app.refreshInProgress());
}

TEST_F(LaunchStepsTest, ARefreshedHomePageReplacesTheStackOnceThroughTheInstalledHook) {
    showSplash();
    auto& app = delegate();
    app.willFinishLaunchingWithOptions(platform::Application::shared(), Json::object());
    auto home = std::make_shared<ZVViewController>();
    app.setTempViewController(home);
    app.setRefreshInProgress(true);
    ZVHomePageCalls::installed().pushRefreshedHomePage();
    loop->drain();
    ASSERT_EQ(app.navController()->viewControllers().size(), 1u);
    EXPECT_EQ(app.navController()->viewControllers()[0], home);
    EXPECT_TRUE(app.isViewAddedToWindow());
    EXPECT_EQ(app.tempViewController(), nullptr);
    EXPECT_FALSE(app.refreshInProgress());

    // Already in the window: the stack stays.
    app.setTempViewController(std::make_shared<ZVViewController>());
    ZVHomePageCalls::installed().pushRefreshedHomePage();
    loop->drain();
    EXPECT_EQ(app.navController()->viewControllers()[0], home);
    EXPECT_EQ(app.tempViewController(), nullptr);
}

}  // namespace
