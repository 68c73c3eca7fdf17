// The launch and install events of a template screen as the analytics clients receive them, and
// the analytics parameters that commands carry.

#include "templates/screen/screen_fixture.h"

#include "engagement/analytics_fixture.h"
#include "networking/ZVDataSource.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using platform::Json;

// Records what the analytics clients receive when the root screen sends launch and install events,
// and checks which parameters a command leaves in the shared data source. SetUp installs one
// recorder as both the Omniture and the Flurry client; a test then triggers the sending and reads
// the result through events(). The settings and user defaults that shape an event have to be in
// place before it is sent.
class LaunchAnalyticsTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        clients = std::make_shared<analyticstest::RecordingClients>();
        // Both pointers share ownership with clients and point into the same object, so one
        // recorder serves two interfaces without a second owner that would delete it twice.
        ZVAnalyticsClients::install(std::shared_ptr<OmnitureClient>(clients, clients.get()),
                                    std::shared_ptr<FlurryClient>(clients, clients.get()));
    }
    void TearDown() override {
        // The installed clients are global, so without this the recorder would go on receiving
        // events after its test has ended.
        ZVAnalyticsClients::install(nullptr, nullptr);
        ScreenTest::TearDown();
    }
    // The events Omniture received, in order: name and parameters.
    std::vector<analyticstest::Call> events() {
        // The recorder also stands in for Flurry, so calls are filtered by service; otherwise an
        // event sent to both would count twice. Reading takes the calls out, which lets a loop
        // compare exact lists case after case.
        std::vector<analyticstest::Call> found;
        for (auto& call : clients->take())
            if (call.service == "omniture") found.push_back(std::move(call));
        return found;
    }

    std::shared_ptr<analyticstest::RecordingClients> clients;
};

TEST_F(LaunchAnalyticsTest, ALaunchCarriesItsTypeAndTheNotificationSourceOnlyOnce) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // The first launch uses this stored source up: it appears in the first event, is absent from
    // the second, and its key is gone from the defaults afterwards.
    defaults.setString("Notification", "ZelvoLaunchSource");
    root->sendLaunchAnalytics("QuitToLaunch");
    root->sendLaunchAnalytics("BToFLaunch");
    const auto got = events();
    ASSERT_EQ(got.size(), 2u);
    for (const auto& event : got) EXPECT_EQ(event.name, "ZelvoLaunchEvent");
    EXPECT_EQ(got[0].params["ZelvoLaunchType"], "QuitToLaunch");
    EXPECT_EQ(got[0].params["ZelvoLaunchSource"], "Notification");
    EXPECT_FALSE(platform::textForKey(got[0].params, "ZelvoEventStartTime").empty());
    EXPECT_FALSE(platform::textForKey(got[0].params, "ZelvoEventUniqueId").empty()) << "the common fields";
    EXPECT_EQ(got[1].params["ZelvoLaunchType"], "BToFLaunch");
    EXPECT_FALSE(got[1].params.contains("ZelvoLaunchSource"));
    EXPECT_FALSE(defaults.objectForKey("ZelvoLaunchSource"));
}

TEST_F(LaunchAnalyticsTest, TheInstallEventTakesWhatItsSettingsAddAndSendsTheirCustomEventsFirst) {
    // A "default." value is replaced by the event's own field of that name and is left out when
    // there is no such field. A "custom." key holding an object becomes an event of its own, sent
    // before the install event.
    const struct {
        const char* name;
        Json installEvent;  // null: no analytics settings
        std::vector<std::string> sent;
    } cases[] = {
        {"no settings", Json(), {"ZelvoInstall"}},
        {"plain values and defaults",
         Json{{"ZelvoInstall", {{"channel", "store"}, {"installedAt", "default.ZelvoEventStartTime"},
                                {"unknown", "default.ZelvoEventNoSuchKey"}}}},
         {"ZelvoInstall"}},
        {"a custom event", Json{{"custom.Welcome", {{"custom.section", "intro"}}}}, {"custom.Welcome", "ZelvoInstall"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setSettings(c.installEvent.is_null() ? Json::object()
                                             : Json{{"analytics", {{"events", {{"installEvent", c.installEvent}}}}}});
        root->sendInstallAnalytics();
        const auto got = events();
        std::vector<std::string> names;
        for (const auto& event : got) names.push_back(event.name);
        // Stops the test on a mismatch, so the code below can rely on the install event being last
        // and on got[0] being the custom event when there are two.
        ASSERT_EQ(names, c.sent);
        const Json& install = got.back().params;
        const std::string start = platform::textForKey(install, "ZelvoEventStartTime");
        EXPECT_FALSE(start.empty());
        if (install.contains("installedAt")) {
            // The placeholder must resolve to the start time of this very event, which was just
            // checked not to be empty.
            EXPECT_EQ(install["installedAt"], start);
            EXPECT_EQ(install["channel"], "store");
            EXPECT_FALSE(install.contains("unknown"));
        }
        if (names.size() == 2) {
            // The parameter "custom.section" loses its prefix and arrives as "section", in the
            // custom event and in the install event that follows.
            EXPECT_EQ(got[0].params["section"], "intro");
            EXPECT_EQ(install["section"], "intro") << "the install event holds what the custom event added";
            EXPECT_FALSE(install.contains("custom.section"));
        }
    }
}

TEST_F(LaunchAnalyticsTest, ACommandsAnalyticsParametersAreKeptUntilTheNextCommand) {
    const struct {
        const char* name;
        std::optional<std::string> text;
        Json kept;
    } cases[] = {
        {"JSON", R"({"custom.section":"news"})", Json{{"custom.section", "news"}}},
        {"escaped JSON", "%7B%22ZelvoEventCategoryId%22%3A%22default.ZelvoEventCategoryId%22%7D",
         Json{{"ZelvoEventCategoryId", "default.ZelvoEventCategoryId"}}},
        {"no JSON", "section=news", Json()},
        {"a list", "[1,2]", Json()},
        {"none", std::nullopt, Json()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier value is stored first, so a null result proves that text which is missing,
        // broken or not a JSON object clears the old parameters instead of leaving them. A
        // "default." value is stored as written and is not resolved here.
        ZVDataSource::saveActionParamsDict(Json{{"earlier", "x"}});
        ZVViewController::saveURLParamsForAnalytics(c.text);
        EXPECT_EQ(ZVDataSource::sharedInstance().actionValueParams, c.kept);
    }
}

}  // namespace
