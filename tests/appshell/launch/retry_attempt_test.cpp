// "Try Again" begins a launch attempt of its own: whatever the attempt the user gave up on still
// reports afterwards (a refused request on the launch queue, a failed or late download) is
// ignored, so it can neither raise an alert over the retry nor stop its downloads or its timer.

#include "launch_fixture.h"

#include "core/ZVLocalizedString.h"

#include "networking/ZVAdJsonDownloader.h"
#include "networking/ZVAllTemplateDownloader.h"
#include "networking/ZVArticlesDownloader.h"
#include "networking/ZVCategoryDownloadManager.h"
#include "networking/ZVDataDownloader.h"
#include "networking/ZVJsonDownloader.h"
#include "networking/ZVTemplateDownloader.h"
#include "platform/Error.h"

#include <chrono>
#include <functional>
#include <thread>

namespace {

class RetryAttemptTest : public LaunchTest {
protected:
    // A first launch whose settings request is answered only after three seconds, as `knob` says.
    void startAFirstLaunchWaitingForItsSettings(sampleserver::RouteKnob knob) {
        startServer();
        makeBundle();
        newProcess();
        knob.path = "/6.0/settings/getSettings/*";
        knob.delayMs = 3000;
        knob.times = 1;
        server->addRouteKnob(knob);
        launch();
        ASSERT_TRUE(runUntil([this] { return delegate().backgroundOperationQueue() != nullptr; }, 5));
        ASSERT_TRUE(turnUntil([this] { return settingsPending(); }, 10)) << "the settings were never asked for";
    }

    // Turns the loop, its clock standing, until `done` holds: a request reaching the server posts
    // nothing to the loop, so a wait of the loop's own would not see it. False after `seconds`.
    bool turnUntil(const std::function<bool()>& done, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            if (!loop->runOnce()) std::this_thread::yield();
        }
        return true;
    }

    // The user does not wait the launch timer's 40 s: at the slow-network alert, "Try Again",
    // while the first attempt still waits for its settings. (The alert as the timer's end shows
    // it: the timer itself watches the transfers a moment first, and a relaunch from the cache
    // scheduled meanwhile would come before it.)
    void tryAgain() {
        ASSERT_TRUE(runUntil([this] { return delegate().appLaunchGlobalTimer() != nullptr; }, 5));
        ZVUtilities::displayInternetAlertMessageWithTag(1, &delegate(), ZVLocalizedString("SlowNWFirstButtonTitle"),
                                                        ZVLocalizedString("SlowNWSecondButtonTitle"));
        loop->drain();
        ASSERT_TRUE(alertShown(1)) << "no slow-network alert";
        ASSERT_TRUE(alertWithTag(1)->pressButtonAtIndex(1));
        ASSERT_TRUE(settingsPending()) << "the first attempt's answer came before the retry: nothing left to ignore";
    }

    bool settingsPending() const {
        for (const auto& request : server->requests())
            if (request.path.find("settings/getSettings/") != std::string::npos && request.status == 0 && !request.dropped)
                return true;
        return false;
    }
};

TEST_F(RetryAttemptTest, ARefusalOfTheAttemptThatTryAgainReplacedShowsNothingOverTheRetry) {
    platform::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(startAFirstLaunchWaitingForItsSettings({.status = 404}));
    ASSERT_NO_FATAL_FAILURE(tryAgain());
    ASSERT_TRUE(runToHomePage()) << lastLines(log);
    // The launch queue is serial: the refused request ended before the retry's went out.
    settle();
    EXPECT_TRUE(log.contains("a launch failure of launch attempt")) << lastLines(log);
    EXPECT_FALSE(log.contains("the launch cannot go on")) << lastLines(log);
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
    EXPECT_FALSE(delegate().isAlertBeingDisplayed());
    EXPECT_EQ(countRequests("settings/getSettings/"), 2);
    EXPECT_EQ(countRequests("cache/cacheStatus/"), 1) << "the abandoned attempt went no further";
}

TEST_F(RetryAttemptTest, DownloadsOfTheAttemptThatTryAgainReplacedReportNothingToTheRetry) {
    ASSERT_NO_FATAL_FAILURE(startAFirstLaunchWaitingForItsSettings({}));
    // Downloads the first attempt had made; each ends in a failure once the retry has done its work.
    const platform::Error lost(platform::kURLErrorDomain, platform::URLErrorTimedOut);
    auto content = std::make_shared<ZVJsonDownloader>(ZVDownloadKind::Content);
    auto page = std::make_shared<ZVTemplateDownloader>();
    auto names = std::make_shared<ZVDataDownloader>();
    auto design = std::make_shared<ZVAllTemplateDownloader>();
    auto ads = std::make_shared<ZVAdJsonDownloader>();
    auto articles = std::make_shared<ZVArticlesDownloader>();
    for (ZVOperation* download : std::initializer_list<ZVOperation*>{content.get(), page.get(), names.get(), design.get(), ads.get(), articles.get()})
        download->setError(lost);
    auto category = std::make_shared<ZVCategoryDownloadManager>();
    category->setError(lost);

    ASSERT_NO_FATAL_FAILURE(tryAgain());
    ASSERT_TRUE(runToHomePage());
    settle();
    const long asked = static_cast<long>(server->requests().size());
    const struct {
        const char* what;
        std::function<void()> deliver;
    } cases[] = {
        {"content", [&] { delegate().jsonDidFinish(*content); }},
        {"template", [&] { delegate().templateDidFinish(*page); }},
        {"template names", [&] { delegate().dataDownloadDidFinish(*names); }},
        {"all templates", [&] { delegate().allTemplateDownloadDidFinish(*design); }},
        {"ads", [&] { delegate().adJsonDidFinish(*ads); }},
        {"category", [&] { delegate().categoryDataDownloadDidFinish(*category); }},
        {"articles", [&] { ZVDataSource::sharedInstance().articlesDownloadDidFailForDownloader(*articles); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::LogCapture log;
        c.deliver();
        loop->drain();
        EXPECT_TRUE(log.contains("launch attempt")) << lastLines(log);
        EXPECT_FALSE(log.contains("Cancelling every download")) << lastLines(log);
        EXPECT_FALSE(delegate().isRefreshAlertDisplayed());
        EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
    }
    EXPECT_EQ(static_cast<long>(server->requests().size()), asked);
    EXPECT_TRUE(delegate().isViewAddedToWindow());

    // The retry's own downloads still take the failure path.
    auto own = std::make_shared<ZVTemplateDownloader>();
    own->setError(lost);
    platform::LogCapture log;
    delegate().templateDidFinish(*own);
    loop->drain();
    EXPECT_TRUE(log.contains("Cancelling every download")) << lastLines(log);
}

// A cached relaunch that a failure of the abandoned attempt scheduled does not run after the retry.
TEST_F(RetryAttemptTest, TheCachedRelaunchOfAnAbandonedAttemptDoesNotRun) {
    ASSERT_NO_FATAL_FAILURE(startAFirstLaunchWaitingForItsSettings({}));
    delegate().setNeedToShowCancelButtonOnNetworkError(true);
    platform::LogCapture log;
    delegate().displayNetWorkErrorOnCleanRefresh();
    ASSERT_TRUE(delegate().isRefreshAlertDisplayed()) << lastLines(log);
    ASSERT_TRUE(log.contains("relaunch from the cached content in")) << lastLines(log);
    delegate().setNeedToShowCancelButtonOnNetworkError(false);

    ASSERT_NO_FATAL_FAILURE(tryAgain());
    EXPECT_FALSE(delegate().isRefreshAlertDisplayed()) << "the retry asks for its own cache status";
    ASSERT_TRUE(runToHomePage()) << lastLines(log);
    settle();
    loop->advance(60);
    loop->drain();
    EXPECT_TRUE(log.contains("the relaunch from the cached content of launch attempt")) << lastLines(log);
    EXPECT_FALSE(log.contains("App launching with cached data")) << lastLines(log);
    EXPECT_FALSE(delegate().launchedWithExistingCache());
    EXPECT_TRUE(delegate().isViewAddedToWindow());
}

}  // namespace
