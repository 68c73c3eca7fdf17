// The analytics senders: which one the run gets, the names each operation reports to each hosted
// service and in which order, the Flurry parameter filter, the background call, and the session's
// end with the settings' "sessionEvent" group.

#include "analytics_fixture.h"

#include <functional>

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVUtilities.h"
#include "engagement/ZVFlurryAnalytics.h"
#include "networking/ZVDataSource.h"
#include "platform/Log.h"

using namespace analyticstest;

// The choice depends on whether the settings are a dictionary with a "flurry" key, not on what the
// key holds: an empty dictionary and the text "x" both select the Flurry sender, while a list
// containing "flurry" does not.
TEST_F(AnalyticsTest, TheSenderIsChosenOnceFromTheAnalyticsSettings) {
    const struct {
        const char* what;
        Json analytics;
        bool flurry;
    } cases[] = {
        {"no analytics settings", Json(), false},
        {"settings without flurry", Json{{"omniture", Json::object()}}, false},
        {"flurry as an empty dictionary", Json{{"flurry", Json::object()}}, true},
        {"flurry as text", Json{{"flurry", "x"}}, true},
        {"analytics that is no dictionary", Json("flurry"), false},
        {"analytics that is a list", Json::array({"flurry"}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The factory keeps its first choice, so the shared instances are dropped before each row.
        // The settings must then be in place before the sender is first asked for.
        zvtest::resetSharedInstances(loop);
        setAnalytics(c.analytics);
        AnalyticDelegate* chosen = ZVAnalyticsFactory::sharedInstance().getAnalyticSender();
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(dynamic_cast<ZVFlurryAnalytics*>(chosen) != nullptr, c.flurry);
        // The Flurry sender is also a ZVOmniatureAnalytics, so this cast succeeds for both kinds
        // and only the cast above tells them apart.
        EXPECT_NE(dynamic_cast<ZVOmniatureAnalytics*>(chosen), nullptr);
        // Settings replaced later (a refresh, another app) keep the run's sender.
        setAnalytics(c.flurry ? Json() : Json{{"flurry", Json::object()}});
        // The settings now say the opposite of the row, yet the same pointer must come back.
        EXPECT_EQ(ZVAnalyticsFactory::sharedInstance().getAnalyticSender(), chosen);
    }
}

namespace {

using Operation = std::function<void(AnalyticDelegate&, Json&)>;

// One row per call under test, shared by the Flurry test and the Omniture test so that both check
// the same names.
struct NamedOperation {
    const char* what;
    Operation run;
    const char* name;   // the name each service gets
    // False for the app reset, the document download and the two PDF operations, which go to
    // Omniture alone even when the Flurry sender is in use.
    bool toFlurry;      // the Flurry sender reports it to Flurry too
};

const std::vector<NamedOperation>& operations() {
    using A = AnalyticDelegate;
    // The favourite rows pin an exact match: "Add" and "Remove" have names of their own, while
    // "Rename", "add" and an empty type all become "ZelvoFavoriteModify". An empty share name
    // falls back to "ZelvoArticleShare"; a given one is used as it is.
    static const std::vector<NamedOperation> table = {
        {"install", [](A& s, Json& p) { s.sendInstallEvent(p); }, "ZelvoInstall", true},
        {"launch", [](A& s, Json& p) { s.sendLaunchEvent(p); }, "ZelvoLaunchEvent", true},
        {"session statistics", [](A& s, Json& p) { s.sendSessionStatisticsEvent(p); }, "ZelvoSessionStatistics", true},
        {"app reset", [](A& s, Json& p) { s.sendAppResetEvent(p); }, "ZelvoViewerAppResetEvent", false},
        {"articles view", [](A& s, Json& p) { s.sendArticlesViewEvent(p); }, "ZelvoArticlesDisplay", true},
        {"article view", [](A& s, Json& p) { s.sendArticleViewEvent(p, "ZelvoArticleDisplay"); }, "ZelvoArticleDisplay", true},
        {"search", [](A& s, Json& p) { s.sendSearchViewEvent(p); }, "ZelvoSearch", true},
        {"favourite Add", [](A& s, Json& p) { s.sendFavoriteViewEvent(p, "Add"); }, "ZelvoFavoriteAdd", true},
        {"favourite Remove", [](A& s, Json& p) { s.sendFavoriteViewEvent(p, "Remove"); }, "ZelvoFavoriteRemove", true},
        {"favourite Rename", [](A& s, Json& p) { s.sendFavoriteViewEvent(p, "Rename"); }, "ZelvoFavoriteModify", true},
        {"favourite add (case)", [](A& s, Json& p) { s.sendFavoriteViewEvent(p, "add"); }, "ZelvoFavoriteModify", true},
        {"favourite empty type", [](A& s, Json& p) { s.sendFavoriteViewEvent(p, ""); }, "ZelvoFavoriteModify", true},
        {"share without a name", [](A& s, Json& p) { s.sendShareItemEvent(p, ""); }, "ZelvoArticleShare", true},
        {"share with a name", [](A& s, Json& p) { s.sendShareItemEvent(p, "PhotoShare"); }, "PhotoShare", true},
        {"book", [](A& s, Json& p) { s.sendBookAnalyticsEvent(p, "BookOpened"); }, "BookOpened", true},
        {"category view", [](A& s, Json& p) { s.sendCategoryViewEvent(p); }, "ZelvoCategoryDisplay", true},
        {"video", [](A& s, Json& p) { s.sendVideoViewEvent(p); }, "ZelvoVideoDisplay", true},
        {"ad view", [](A& s, Json& p) { s.sendAdViewEvent(p); }, "ZelvoAdView", true},
        {"ad click", [](A& s, Json& p) { s.sendAdClickEvent(p); }, "ZelvoAdClick", true},
        {"section menu", [](A& s, Json& p) { s.sendCategoryMenuViewEvent(p); }, "ZelvoCategoryMenuDisplay", true},
        {"photo", [](A& s, Json& p) { s.sendPhotoViewEvent(p); }, "ZelvoPhotoDisplay", true},
        {"photo closed", [](A& s, Json& p) { s.sendPhotoViewCloseEvent(p); }, "ZelvoEventPhotoDisplayClose", true},
        {"in-app browser", [](A& s, Json& p) { s.sendInAppBrowserEvent(p); }, "ZelvoInAppBrowserDisplay", true},
        {"document viewer", [](A& s, Json& p) { s.sendDocumentViewerEvent(p); }, "ZelvoDocumentViewerDisplay", true},
        {"deep link", [](A& s, Json& p) { s.sendDeepLinkEvent(p); }, "ZelvoDeepLinkDisplay", true},
        {"custom", [](A& s, Json& p) { s.sendCustomEvent(p, "custom.Visit"); }, "custom.Visit", true},
        {"custom ending in Display", [](A& s, Json& p) { s.sendCustomEvent(p, "MyDisplay"); }, "MyDisplay", true},
        {"document download", [](A& s, Json& p) { s.sendAnalyticsForDocumentDownloadEvent("DocDownload", p); }, "DocDownload", false},
        {"PDF page", [](A& s, Json& p) { s.sendPdfPageScrollEvent("PdfPage", p); }, "PdfPage", false},
        {"PDF bookmark", [](A& s, Json& p) { s.sendPdfPageBookmarkEvent("PdfMark", p); }, "PdfMark", false},
    };
    return table;
}

}  // namespace

// The expected list is built in call order, so Flurry coming after Omniture would fail as surely
// as a missing call. For "MyDisplay" it is logEvent, logPageView, trackAction.
TEST_F(AnalyticsTest, EachOperationReachesFlurryThenOmnitureUnderItsName) {
    setAnalytics(Json{{"flurry", Json::object()}});
    for (const auto& op : operations()) {
        SCOPED_TRACE(op.what);
        Json params = {{"k", "v"}};
        op.run(sender(), params);
        std::vector<std::string> expected;
        // The page view depends on the end of the name, not on the word being somewhere in it:
        // "ZelvoEventPhotoDisplayClose" logs its event but counts no page view.
        if (op.toFlurry) {
            expected.push_back(std::string("flurry.logEvent ") + op.name);
            // A name ending in "Display" also counts a page view.
            if (std::string(op.name).ends_with("Display")) expected.push_back("flurry.logPageView");
        }
        expected.push_back(std::string("omniture.trackAction ") + op.name);
        const auto calls = clients->take();
        EXPECT_EQ(summary(calls), expected);
        for (const auto& call : calls) {
            // The page view call is left out because the parameters go with the event call before
            // it.
            if (call.call != "logPageView") {
                EXPECT_EQ(call.params, (Json{{"k", "v"}})) << "the caller's parameters, unchanged";
            }
        }
        // Some of these operations also post a platform record. Their paths are not compared here.
        recordPaths();
    }
}

TEST_F(AnalyticsTest, TheOmnitureSenderReportsToOmnitureAloneAndTheBackgroundGoesThroughItsBackgroundCall) {
    setAnalytics(Json::object());
    for (const auto& op : operations()) {
        SCOPED_TRACE(op.what);
        Json params = Json::object();
        op.run(sender(), params);
        EXPECT_EQ(summary(clients->take()), (std::vector<std::string>{std::string("omniture.trackAction ") + op.name}));
    }
    // Both steps away from the foreground are covered: an app that has only resigned active
    // already uses the background call, and one that has entered the background does too.
    platform::Application::shared().resignActive();
    Json params = Json::object();
    sender().sendCategoryViewEvent(params);
    platform::Application::shared().enterBackground();
    sender().sendSessionStatisticsEvent(params);
    EXPECT_EQ(summary(clients->take()), (std::vector<std::string>{"omniture.trackActionFromBackground ZelvoCategoryDisplay",
                                                                  "omniture.trackActionFromBackground ZelvoSessionStatistics"}));
    recordPaths();
}

TEST_F(AnalyticsTest, TheHomeDisplayStampsItsOwnCommonDictionaryForEachService) {
    setAnalytics(Json{{"flurry", Json::object()}});
    sender().sendHomeDisplayEvent();
    const auto calls = clients->take();
    // Exact and fatal, because the lines below take the calls at index 0 and 2; index 1 is the
    // page view, whose parameters are not looked at.
    ASSERT_EQ(summary(calls), (std::vector<std::string>{"flurry.logEvent ZelvoHomeDisplay", "flurry.logPageView",
                                                        "omniture.trackAction ZelvoHomeDisplay"}));
    for (const Call* call : {&calls[0], &calls[2]}) {
        // The "?" stands in when there is no network id. The dictionary's text would not equal it,
        // so a missing id fails the test instead of matching as two empty strings.
        EXPECT_EQ(platform::textForKey(call->params, kNetworkID), ZVUtilities::getNetId().value_or("?"));
        EXPECT_FALSE(platform::textForKey(call->params, kDeviceIdentifier).empty());
        EXPECT_FALSE(platform::textForKey(call->params, kStartTime).empty());
    }
    EXPECT_TRUE(recordPaths().empty()) << "no platform record for a home display";
}

TEST_F(AnalyticsTest, FlurryGetsOnlyTheListedParametersOfAnEventOfMoreThanTen) {
    // Makes count parameters whose values are their numbers: params(3) is p0 to p2 with "0" to
    // "2". So p10 first exists at eleven parameters.
    auto params = [](int count) {
        Json p = Json::object();
        for (int i = 0; i < count; ++i) p["p" + std::to_string(i)] = std::to_string(i);
        return p;
    };
    // The name "absent" is in the list but in no event, and the filter must not add it.
    const Json listed = Json::array({"p1", "p4", "p10", "absent"});
    const struct {
        const char* what;
        Json flurry;
        int count;
        Json expected;
    } cases[] = {
        {"ten parameters go whole", Json{{"supportedEventParams", listed}}, 10, params(10)},
        {"eleven with a list: the listed ones present", Json{{"supportedEventParams", listed}}, 11,
         Json{{"p1", "1"}, {"p4", "4"}, {"p10", "10"}}},
        {"eleven without a list go whole", Json::object(), 11, params(11)},
        {"a list that is no list: whole", Json{{"supportedEventParams", "p1"}}, 11, params(11)},
    };
    // The filter starts above ten. With ten parameters the list is ignored and the event goes
    // whole; with eleven, p0 to p10, only p1, p4 and p10 are left. A missing list, or text in its
    // place, also leaves the event whole.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Calls the filter directly with the whole analytics settings, from which it takes the
        // "flurry" group itself.
        EXPECT_EQ(ZVFlurryAnalytics::flurryParameters(params(c.count), Json{{"flurry", c.flurry}}), c.expected);
    }
    // Through the sender: Flurry gets the filtered set, Omniture and the caller keep everything.
    setAnalytics(Json{{"flurry", Json{{"supportedEventParams", listed}}}});
    Json event = params(12);
    sender().sendCustomEvent(event, "Big");
    const auto calls = clients->take();
    // The name "Big" does not end in "Display", so there is no page view and index 1 is the
    // Omniture call.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].params.size(), 3u);
    EXPECT_EQ(calls[1].params, params(12));
    // The sender must filter a copy: the caller's event still has its twelve parameters after
    // Flurry was given three.
    EXPECT_EQ(event, params(12));
}

// Both definitions feed the session statistics, but only the one whose name starts with "custom."
// is also sent as an event of its own. "Second" therefore appears in no call, while its parameter
// does.
TEST_F(AnalyticsTest, TheSessionEventGroupSendsItsCustomEventsAndFillsTheSessionStatistics) {
    setAnalytics(Json{{"events",
                       Json{{"sessionEvent",
                             Json{{"custom.First", Json{{"p1", "v1"},
                                                        {"start", "default.ZelvoEventStartTime"},
                                                        {"title", "default.ZelvoEventArticleTitle"},
                                                        {"other", "default.ZelvoEventNetId"}}},
                                  {"Second", Json{{"custom.p2", "v2"}}}}}}}});
    auto& delegate = Zelvo_IPadAppDelegate::sharedInstance();
    // Given values other than 0 and empty, so that the checks at the end can show that the
    // session's end cleared them.
    delegate.setSessionLength(42);
    delegate.setSessionLengthTime("12.500000");
    sender().sendSessionAnalytics("2024-05-01T10:00:00+00:00", "12.500000");

    const auto calls = clients->take();
    ASSERT_EQ(summary(calls), (std::vector<std::string>{"omniture.trackAction custom.First",
                                                        "omniture.trackAction ZelvoSessionStatistics"}));
    const Json& first = calls[0].params;
    EXPECT_EQ(platform::textForKey(first, "p1"), "v1");
    EXPECT_EQ(platform::textForKey(first, "start"), "2024-05-01T10:00:00+00:00") << "a default key copies its value";
    // A "default." value is looked up and not sent as text. If the key has no value in the common
    // dictionary, or is no known default key, the parameter is left out altogether.
    EXPECT_FALSE(first.contains("title")) << "the common dictionary has no article title";
    EXPECT_FALSE(first.contains("other")) << "a key that is no default key sets nothing";
    // The parameter belongs to the other definition, so a custom event carries its own
    // definition's parameters while the statistics gather both.
    EXPECT_FALSE(first.contains("p2"));
    const Json& statistics = calls[1].params;
    EXPECT_EQ(platform::textForKey(statistics, "p1"), "v1") << "the first definition's parameters stay";
    EXPECT_EQ(platform::textForKey(statistics, "p2"), "v2") << "\"custom.\" is dropped from the name";
    EXPECT_FALSE(statistics.contains("custom.p2"));
    EXPECT_EQ(platform::textForKey(statistics, kTimeSpent), "12.500000");

    // The session record is posted once for the whole group. The custom event adds no platform
    // record.
    const auto paths = recordPaths();
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], "ajax/recordAppSessionLength/" + ZVUtilities::getNetId().value_or("") + "/12.500000/" +
                            platform::textForKey(statistics, kDeviceIdentifier) + "/ipad");
    EXPECT_EQ(delegate.sessionLength(), 0);
    EXPECT_EQ(delegate.sessionLengthTime(), "");
}

TEST_F(AnalyticsTest, ASessionEndWithoutUsableDefinitionsStillSendsItsStatistics) {
    const struct {
        const char* what;
        Json analytics;
        // Only a run without analytics settings keeps its session length. Once settings exist the
        // length is cleared, even when the definitions in them cannot be used.
        bool lengthReset;
    } cases[] = {
        {"no analytics settings: the session length is left", Json(), false},
        {"\"events\" that is no dictionary", Json{{"events", "x"}}, true},
        {"a group that is no dictionary", Json{{"events", Json{{"sessionEvent", Json::array()}}}}, true},
        {"definitions that are no dictionary", Json{{"events", Json{{"sessionEvent", Json{{"custom.A", 3}}}}}}, true},
        {"an unnamed event", Json{{"events", Json{{"sessionEvent", Json{{"", Json{{"p", "v"}}}}}}}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // This also undoes what the fixture had prepared, so the clients, the server address and
        // the active state are set up again below before anything is sent.
        zvtest::resetSharedInstances(loop);
        // Both pointers share ownership of one recorder and view it through different interfaces.
        // Calls to the two services therefore land in a single list, which keeps their order.
        ZVAnalyticsClients::install(std::shared_ptr<OmnitureClient>(clients, clients.get()),
                                    std::shared_ptr<FlurryClient>(clients, clients.get()));
        // The address is stored before the build settings are reloaded, since a reload done
        // earlier would not see it.
        platform::Bundle::main().setInfoValue("ZVDomainURL", server->domainURL());
        ZVBuildSetting::reloadAll();
        // The app must count as active again, or Omniture would be reached through its background
        // call.
        platform::Application::shared().becomeActive();
        setAnalytics(c.analytics);
        auto& delegate = Zelvo_IPadAppDelegate::sharedInstance();
        delegate.setSessionLength(7);
        sender().sendSessionAnalytics("", "3.000000");
        const auto calls = clients->take();
        // Guards back(), which must not be called on an empty list. Only the last call is named,
        // so a call made for a definition before it would be allowed.
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().name, "ZelvoSessionStatistics");
        EXPECT_EQ(delegate.sessionLength(), c.lengthReset ? 0 : 7);
        EXPECT_EQ(recordPaths().size(), 1u);
    }
}

// The Flurry sender is in use, so the exact list with one Omniture call proves that the reset is
// kept from Flurry. This form takes the start time and the length as texts, and it posts the same
// kind of platform record as the end of a session.
TEST_F(AnalyticsTest, TheAppResetReachesOmnitureAndTheSessionRecordButNotFlurry) {
    setAnalytics(Json{{"flurry", Json::object()}});
    sender().sendAppResetEvent("2024-05-01T10:00:00+00:00", "5.000000");
    EXPECT_EQ(summary(clients->take()), (std::vector<std::string>{"omniture.trackAction ZelvoViewerAppResetEvent"}));
    const auto paths = recordPaths();
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_TRUE(paths[0].starts_with("ajax/recordAppSessionLength/")) << paths[0];
}
