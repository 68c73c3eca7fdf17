// The lifecycle of a launched reader, in virtual time: what leaving and coming back do, the hold of
// a client issue download, the idle timer and the session time, the timers stopped on leaving,
// the deep-link event and the continued user activity.

#include "foreground_fixture.h"

#include "accounts/ZLUserReviewManager.h"
#include "accounts/ZVDocument.h"
#include "appshell/ZVMainWindow.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "engagement/AnalyticsServiceClients.h"
#include "networking/ZVDataSource.h"
#include "platform/CloudDocuments.h"
#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"
#include "platform/ui/Window.h"

using namespace foregroundtest;
using platform::Json;

namespace {

// The events the run's analytics clients wrote, in order: {"service", "call", "event", "parameters"}.
std::vector<Json> analyticsLines() {
    // The whole log is read again on each call, so callers compare counts to find new lines. A
    // missing log gives an empty text and so an empty list.
    std::vector<Json> lines;
    const std::string text = platform::readFile(ZVAnalyticsClients::logPath()).value_or("");
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        // A line that does not parse as a JSON object is skipped without error, so a last line
        // still being written is not counted until a later call. With no closing newline, end is
        // npos and the substr takes the rest of the text.
        if (auto line = platform::parseJson(text.substr(start, end - start)); line && line->is_object()) lines.push_back(*line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace

class LifecycleTest : public ForegroundTest {
protected:
    int foregroundNotices = 0;
    void SetUp() override {
        ForegroundTest::SetUp();
        // A fatal assertion in the base set-up only returns from that function, so the failure has
        // to be checked here before going on.
        if (HasFatalFailure()) return;
        // Registered after the base set-up, so notices posted during it are not counted.
        platform::NotificationCenter::defaultCenter().addObserver(
            kAppEnterForegroundNotification, nullptr, [this](const platform::Notification&) { ++foregroundNotices; });
    }
    void TearDown() override {
        // The forced network status is shared by the process. Clearing it here keeps it from
        // reaching the next test, however this one ended.
        platform::Reachability::setForcedStatus(std::nullopt);
        ForegroundTest::TearDown();
    }
};

TEST_F(LifecycleTest, LeavingAndComingBackRunTheirStepsInOrder) {
    auto& app = platform::Application::shared();
    platform::LogCapture log;
    app.enterBackground();
    loop->drain();
    EXPECT_FALSE(delegate().isInForeground());
    EXPECT_TRUE(delegate().sessionCheck());
    EXPECT_FALSE(delegate().launchedWithExistingCache());
    EXPECT_EQ(app.minimumBackgroundFetchInterval(), platform::Application::kBackgroundFetchIntervalMinimum)
        << "the sample's app settings enable background fetch";

    // Set to false while the app is away, so that the true expected below can only come from the
    // return.
    delegate().setShouldRestartCaching(false);
    app.enterForeground();
    EXPECT_EQ(foregroundNotices, 1);
    EXPECT_TRUE(delegate().shouldRestartCaching());
    EXPECT_TRUE(delegate().isInForeground());
    EXPECT_FALSE(delegate().startAppSessionTime().empty());
    // Leaving stops the timers, closes the session; coming back announces itself, then the
    // foreground launch check runs.
    const auto lines = log.lines();
    // Gives the index of the first captured line containing the text, or -1 when there is none.
    const auto at = [&](const std::string& text) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return static_cast<long>(i);
        return -1L;
    };
    const long resigned = at("application active -> inactive");
    const long background = at("application inactive -> background");
    const long back = at("[APP_STATE] App Launched from background state");
    const long active = at("application inactive -> active");
    // Only the first index needs its own check for being found. The comparisons below form a
    // rising chain from it, so a missing later line, at -1, fails its comparison: 0 < -1 is false.
    ASSERT_GE(resigned, 0) << lastLines(log);
    EXPECT_LT(resigned, background);
    EXPECT_LT(background, back);
    EXPECT_LT(back, active);
}

TEST_F(LifecycleTest, AClientIssueDownloadHoldsTheReturnOnlyWhileTheNetworkAnswers) {
    // held is the expected result, and all three checks in the loop derive from it: a held return
    // posts no notice, keeps the flag and leaves the delegate out of the foreground.
    struct Case {
        const char* name;
        bool reachable;
        bool held;
    } cases[] = {{"online: the return waits for the download", true, true},
                 {"offline: the flag goes and the return goes on", false, false}};
    auto& app = platform::Application::shared();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter belongs to the fixture and would otherwise carry over from one case to the
        // next.
        foregroundNotices = 0;
        app.enterBackground();
        loop->drain();
        // The flag is set only once the steps of leaving have been drained, so it is the return
        // alone that meets it.
        defaults().setBool(true, "IsIssueDownloadInProgress");
        platform::Reachability::setForcedStatus(c.reachable ? platform::ReachableViaWiFiNetwork : platform::NotReachable);
        app.enterForeground();
        loop->drain();
        EXPECT_EQ(foregroundNotices, c.held ? 0 : 1);
        EXPECT_EQ(defaults().boolForKey("IsIssueDownloadInProgress"), c.held);
        EXPECT_EQ(delegate().isInForeground(), !c.held) << "a held activation changes nothing";
        // A held case ends with the flag still set. It is removed so that the next case leaves the
        // foreground without it.
        defaults().removeObjectForKey("IsIssueDownloadInProgress");
        platform::Reachability::setForcedStatus(std::nullopt);
    }
}

TEST_F(LifecycleTest, TheIdleTimerFollowsEventsAndEachActivePeriodCountsOnce) {
    auto window = delegate().window();
    ASSERT_TRUE(window);
    // Start from a closed period and no time counted.
    delegate().recordSessionTime();
    // Zeroed after the period is closed, because closing it may itself add to the length.
    delegate().setSessionLength(0);
    ASSERT_FALSE(delegate().idleTimer());

    const platform::Event event{platform::Event::Type::Motion, 0, {}};
    window->sendEvent(event);  // a new period starts and the idle timer runs
    ASSERT_TRUE(delegate().idleTimer());
    // The second event comes at 30 s, before the first 60 s run out, and moves the end to 90 s.
    // The checks then fall at 89 s, when the timer still runs, and at 91 s, when it has gone.
    loop->advance(30);
    window->sendEvent(event);  // the timer moves to 60 s from now
    loop->advance(59);
    EXPECT_TRUE(delegate().idleTimer()) << "not yet idle";
    EXPECT_DOUBLE_EQ(delegate().sessionLength(), 0);
    loop->advance(2);
    EXPECT_FALSE(delegate().idleTimer()) << "60 s without an event end the period";
    // The period runs from the first event to the moment the timer fires, 30 + 60 = 90 s, and not
    // to the 91 s the clock shows now.
    EXPECT_NEAR(delegate().sessionLength(), 90, 0.01);

    // Resigning after the idle end adds nothing: the period was counted.
    auto& app = platform::Application::shared();
    app.resignActive();
    EXPECT_NEAR(delegate().sessionLength(), 90, 0.01);
    // A new period from the activation to resigning.
    app.becomeActive();
    loop->advance(10);
    app.resignActive();
    // The 90 s already counted plus the 10 s of this active period.
    EXPECT_NEAR(delegate().sessionLength(), 100, 0.01);
    app.becomeActive();
}

TEST_F(LifecycleTest, LeavingStopsTheLaunchTimerAndTheContentServicesPolling) {
    if (!platform::Bundle::main().boolForInfoDictionaryKey("userFeedbackEnabled"))
        GTEST_SKIP() << "the build has no reviews";
    // This is a copy of the settings, so the changed interval takes effect only when the
    // dictionary is set again below.
    Json settings = *ZVAppSettingsManager::sharedInstance().appSettingsDict();
    settings["polling"]["intervals"]["review"] = 60;
    ZVAppSettingsManager::sharedInstance().setAppSettingsDict(settings);
    auto& reviews = ZLUserReviewManager::sharedManager();
    reviews.startPolling();
    ASSERT_TRUE(reviews.pollMgr());
    // The timer's block is empty and the test never advances the clock, so the timer ends by being
    // stopped and not by firing.
    delegate().setAppLaunchGlobalTimer(platform::MainLoop::main().scheduleTimer(40, false, [](platform::Timer&) {}));
    // Keeps its own hold on the timer, since the delegate is expected to drop its one. That lets
    // the test check both that the timer was invalidated and that the delegate let it go.
    auto timer = delegate().appLaunchGlobalTimer();
    platform::Application::shared().resignActive();
    loop->drain();
    EXPECT_FALSE(reviews.pollMgr());
    EXPECT_FALSE(timer->isValid());
    EXPECT_FALSE(delegate().appLaunchGlobalTimer());
    platform::Application::shared().becomeActive();
}

TEST_F(LifecycleTest, TheDeepLinkEventCarriesTheCampaignAndThePagesCustomEvents) {
    auto& source = ZVDataSource::sharedInstance();
    // The page's set names two events, one marked "default." and one marked "custom.", while
    // valuesDict holds the parameters of the custom one.
    source.keysArray = Json::array({"default.ZelvoDeepLinkDisplay", "custom.springMail"});
    source.valuesDict = Json{{"custom.springMail", {{"custom.section", "news"}, {"label", "default.ZelvoEventStartTime"}}}};
    // The log may already hold events from the launch, so only lines from this index on are
    // examined.
    const size_t before = analyticsLines().size();
    Json event = Json{{"origin", "mail"}};
    // The event is filled in place: the checks below read the campaign values and the guid out of
    // the same object.
    delegate().sendDeepLinkAnalytics(
        event, platform::UrlRequest::withString("zelvo40374://open/article/7?utm_medium=mail&utm_campaign=spring&guid=g-1"));
    EXPECT_EQ(source.keysArray, Json::array()) << "the page's analytics set is emptied";
    EXPECT_EQ(event.value("ZelvoEventDeepLinkMedium", ""), "mail");
    EXPECT_EQ(event.value("ZelvoEventDeepLinkCampaign", ""), "spring");
    EXPECT_EQ(event.value("guid", ""), "g-1");
    EXPECT_FALSE(event.contains("ZelvoEventDeepLinkTerm")) << "absent query values set nothing";

    std::vector<Json> lines;
    // The lines may reach the log after the call returns, so the loop runs until both events are
    // there.
    ASSERT_TRUE(loop->runUntil([&] {
        lines = analyticsLines();
        return lines.size() >= before + 2;
    }, 10));
    std::optional<Json> custom, deepLink;
    for (size_t i = before; i < lines.size(); ++i) {
        // The display event is written without the "default." mark it has in keysArray, while the
        // custom event keeps its full name.
        const std::string name = platform::textForKey(lines[i], "event");
        if (name == "custom.springMail") custom = lines[i].value("parameters", Json::object());
        if (name == "ZelvoDeepLinkDisplay") deepLink = lines[i].value("parameters", Json::object());
    }
    ASSERT_TRUE(custom && deepLink);
    EXPECT_EQ(custom->value("section", ""), "news") << "\"custom.\" names lose their mark";
    EXPECT_FALSE(custom->contains("custom.section"));
    // The two fallbacks differ on purpose: if both keys were missing, "" would be compared with
    // "?" and the check would fail.
    EXPECT_EQ(custom->value("label", ""), custom->value("ZelvoEventStartTime", "?")) << "default. values copy a common key";
    EXPECT_EQ(deepLink->value("ZelvoEventDeepLinkMedium", ""), "mail");
    EXPECT_EQ(deepLink->value("ZelvoEventTimeSpent", ""), "0.0");
}

TEST_F(LifecycleTest, AContinuedUserActivityIsTakenAndHandedOnFromVersionNine) {
    auto& app = platform::Application::shared();
    for (const char* version : {"8.4", "9.0"}) {
        SCOPED_TRACE(version);
        app.setSystemVersion(version);
        // A new capture for each version, so a line logged in one pass cannot satisfy or break the
        // check in the other.
        platform::LogCapture log;
        const bool taken = app.deliverUserActivity("zelvo.searchableitem", Json{{"searchableItemIdentifier", "a-1"}});
        if (std::string(version) == "8.4") {
            EXPECT_TRUE(taken) << "taken, and nothing opened";
        }
        EXPECT_EQ(log.contains("SpotLight item opened=a-1"), std::string(version) == "9.0");
    }
}

TEST_F(LifecycleTest, WithFavouritesOnTheDeviceEachReturnCopiesTheCloudsFavouritesBack) {
    auto& settings = ZVAppSettingsManager::sharedInstance();
    Json served = settings.appSettingsDict() ? *settings.appSettingsDict() : Json::object();
    served["enableFavICloudStorage"] = "true";
    settings.setAppSettingsDict(served);
    auto& documents = platform::CloudDocuments::shared();
    const auto container = documents.containerURLForIdentifier(std::nullopt);
    ASSERT_TRUE(container);
    auto& app = platform::Application::shared();
    // Two different lists show that each return copies, not just the first: if the second did
    // nothing, the cache would still hold item 7 when item 8 is expected.
    for (const std::string id : {"7", "8"}) {
        SCOPED_TRACE(id);
        // Another device's list arrives while the reader is away.
        app.enterBackground();
        loop->drain();
        const std::string list = Json::array({Json{{"item_id", id}}}).dump();
        ASSERT_TRUE(documents.save(*container, iCloudAddFav, ZVDocument(list).contentsForType("")));
        app.enterForeground();
        loop->drain();
        EXPECT_EQ(ZVCache::sharedCache().dataForPath(kFavoritePath, ZVCacheDirectoryJSONData), list);
    }
}
