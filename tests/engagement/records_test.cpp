// The platform's own analytics records as the sample server receives them: their paths per
// operation, share channel and device kind, escaped values, the base after the content server
// moved, and records the server answers badly, late or never.

#include "analytics_fixture.h"

#include "core/ZVUtilities.h"

#include <algorithm>
#include <functional>
#include "networking/ZVDataSource.h"
#include "platform/Log.h"

using namespace analyticstest;

namespace {

// The common parameters with the ids an event names.
Json eventWith(const Json& extra) {
    // The common dictionary is built first and the caller's pairs are written over it, so a key in
    // both takes the caller's value. The device tests below rely on this to plant a false device
    // type or identifier.
    Json event = ZVDataSource::getAnalyticsDataDict();
    for (auto it = extra.begin(); it != extra.end(); ++it) event[it.key()] = it.value();
    return event;
}

}  // namespace

// One table drives the sender and compares the whole request path, so a changed segment order, a
// missing placeholder or a different letter case ("ipad" in the session record, "iPad" in the
// others) fails.
TEST_F(AnalyticsTest, EachRecordHasItsPathAtTheServer) {
    setAnalytics(Json::object());
    // The expected network and device ids come from the same function the events start from, so no
    // id is fixed here. They go into the expected paths unescaped, which holds only while they
    // contain nothing the sender would escape.
    const Json common = ZVDataSource::getAnalyticsDataDict();
    const std::string net = platform::textForKey(common, kNetworkID);
    const std::string device = platform::textForKey(common, kDeviceIdentifier);
    const struct {
        const char* what;
        std::function<void(AnalyticDelegate&)> run;
        std::string path;
    } cases[] = {
        {"session length", [](AnalyticDelegate& s) { Json e = eventWith({{kTimeSpent, "61.250000"}}); s.sendSessionStatisticsEvent(e); },
         "ajax/recordAppSessionLength/" + net + "/61.250000/" + device + "/ipad"},
        {"category page", [](AnalyticDelegate& s) { Json e = eventWith({{"ZelvoEventCategoryId", "12"}}); s.sendCategoryViewEvent(e); },
         "ajax/recordArticleView/" + net + "/-1/" + device + "/12/iPad/1"},
        {"article list", [](AnalyticDelegate& s) { Json e = eventWith({{"ZelvoEventCategoryId", "12"}}); s.sendArticlesViewEvent(e); },
         "ajax/recordArticleView/" + net + "/0/" + device + "/12/iPad/1"},
        {"article", [](AnalyticDelegate& s) {
             // The article id takes the segment after the network id: 345 here, where the category
             // page puts -1 and the article list 0. The category 12 follows the device.
             Json e = eventWith({{"ZelvoEventCategoryId", "12"}, {"ZelvoEventArticleId", "345"}});
             s.sendArticleViewEvent(e, "ZelvoArticleDisplay");
         },
         "ajax/recordArticleView/" + net + "/345/" + device + "/12/iPad/1"},
        {"share by mail", [](AnalyticDelegate& s) {
             // The channel name becomes a number after the article id: "Email" gives 1.
             Json e = eventWith({{"ZelvoEventArticleId", "345"}, {"ZelvoEventShareChannel", "Email"}});
             s.sendShareItemEvent(e, "");
         },
         "ajax/recordShare/" + net + "/345/1/" + device + "/iPad"},
        {"share to Flickr", [](AnalyticDelegate& s) {
             Json e = eventWith({{"ZelvoEventArticleId", "345"}, {"ZelvoEventShareChannel", "PostToFlickr"}});
             s.sendShareItemEvent(e, "");
         },
         "ajax/recordShare/" + net + "/345/11/" + device + "/iPad"},
        {"share on an unknown channel", [](AnalyticDelegate& s) {
             // Channel names match by exact case: "email" is not "Email", so the number falls back
             // to 0 and the record is still sent.
             Json e = eventWith({{"ZelvoEventArticleId", "345"}, {"ZelvoEventShareChannel", "email"}});
             s.sendShareItemEvent(e, "");
         },
         "ajax/recordShare/" + net + "/345/0/" + device + "/iPad"},
        {"share without a channel or an article", [](AnalyticDelegate& s) { Json e = eventWith(Json::object()); s.sendShareItemEvent(e, ""); },
         "ajax/recordShare/" + net + "/(null)/0/" + device + "/iPad"},
        {"the home page, which shows every category", [](AnalyticDelegate& s) { Json e = eventWith(Json::object()); s.sendCategoryViewEvent(e); },
         "ajax/recordArticleView/" + net + "/-1/" + device + "/-1/iPad/1"},
        {"ids that would add segments or climb", [](AnalyticDelegate& s) {
             // Separators inside an id are escaped, so "1/../../x?y#z" stays one segment: "/"
             // becomes %2F, "?" %3F and "#" %23, while its dots remain. An id that is just ".."
             // has its dots escaped as %2E%2E, because a plain ".." segment means the parent
             // folder.
             Json e = eventWith({{"ZelvoEventCategoryId", ".."}, {"ZelvoEventArticleId", "1/../../x?y#z"}});
             s.sendArticleViewEvent(e, "ZelvoArticleDisplay");
         },
         "ajax/recordArticleView/" + net + "/1%2F..%2F..%2Fx%3Fy%23z/" + device + "/%2E%2E/iPad/1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before the row runs, so the count of one below belongs to this row alone.
        server->clearRequests();
        c.run(sender());
        settle();
        const auto requests = server->requests();
        // This must be an ASSERT: the lines below index the first request, which does not exist if
        // nothing was sent.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].path, "/6.0/" + c.path);
        EXPECT_EQ(requests[0].status, 200) << "the server takes it";
        EXPECT_TRUE(requests[0].body.empty()) << "no record has a body";
    }
}

// The two records take the device from different places. The session record ends in the device
// kind, so a phone gives "/iphone" although the event claims "iPad"; the article view carries the
// device's own identifier although the event names another.
TEST_F(AnalyticsTest, TheSessionRecordNamesTheDeviceKindAndTheArticleViewTheDeviceItself) {
    setAnalytics(Json::object());
    platform::Application::shared().setDeviceKind(platform::DeviceKind::Phone);
    // What the event says of the device does not count for these two segments.
    Json session = eventWith({{kTimeSpent, "1.000000"}, {kDeviceType, "iPad"}});
    sender().sendSessionStatisticsEvent(session);
    Json article = eventWith({{"ZelvoEventArticleId", "5"}, {kDeviceIdentifier, "someone-else"}});
    sender().sendArticleViewEvent(article, "X");
    auto paths = recordPaths();
    ASSERT_EQ(paths.size(), 2u);
    // Arrival order is not relied on. Sorted, "ajax/recordAppSessionLength" comes before
    // "ajax/recordArticleView" because "p" sorts before "r", so index 0 is the session record.
    std::sort(paths.begin(), paths.end());
    EXPECT_TRUE(paths[0].ends_with("/iphone")) << paths[0];
    EXPECT_EQ(paths[1].find("someone-else"), std::string::npos) << paths[1];
    EXPECT_NE(paths[1].find(platform::textForKey(ZVDataSource::getAnalyticsDataDict(), kDeviceIdentifier)), std::string::npos);
}

TEST_F(AnalyticsTest, RecordsKeepGoingToTheAnalyticsBaseWhenTheContentServerMoves) {
    setAnalytics(Json::object());
    // Only the content address changes. The record must still reach the sample server, which shows
    // that its base is not taken from this value at the time of sending.
    ZVDomainURL = "http://127.0.0.1:9/other/6.0/";  // another app's server, as the viewer mode sets it
    Json event = eventWith({{"ZelvoEventCategoryId", "3"}});
    sender().sendCategoryViewEvent(event);
    const auto paths = recordPaths();
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_TRUE(paths[0].starts_with("ajax/recordArticleView/")) << paths[0];
    // The address is global and outlives the test, so the build value is put back for whatever
    // runs next.
    ZVDomainURL.restoreBuildValue();
}

TEST_F(AnalyticsTest, ARecordAnsweredBadlyLateOrNeverIsDroppedWithOneLineAndNotRetried) {
    setAnalytics(Json::object());
    const std::string route = "/6.0/ajax/recordShare/*";
    const struct {
        const char* what;
        sampleserver::RouteKnob knob;
        // Matched as part of the log line. For the request without an answer it stops after
        // "dropped: ", so the error text that follows is left open.
        const char* line;
    } cases[] = {
        {"an error status", {"POST", route, 500}, "share record dropped: status 500"},
        {"a late answer", {"POST", route, std::nullopt, std::nullopt, "application/json", 300}, "share record sent: status 200"},
        {"no answer", {"POST", route, std::nullopt, std::nullopt, "application/json", 0, true}, "share record dropped: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Knobs from the previous row are removed first; otherwise the status 500 of the first row
        // would still apply to the late answer, which expects 200.
        server->clearRouteKnobs();
        server->addRouteKnob(c.knob);
        server->clearRequests();
        // Created inside the loop, so the single line expected below is counted for this row
        // alone.
        platform::LogCapture log;
        Json event = eventWith({{"ZelvoEventArticleId", "9"}, {"ZelvoEventShareChannel", "FB"}});
        sender().sendShareItemEvent(event, "");
        settle();
        EXPECT_EQ(server->requests().size(), 1u) << "never retried";
        std::vector<std::string> recordLines;
        for (const auto& line : log.lines())
            if (line.find("[ANALYTICS] share record") != std::string::npos) recordLines.push_back(line);
        ASSERT_EQ(recordLines.size(), 1u);
        EXPECT_NE(recordLines[0].find(c.line), std::string::npos) << recordLines[0];
        // The path holds the network, article and device ids, so the log line must give the
        // outcome without it.
        EXPECT_EQ(recordLines[0].find("recordShare"), std::string::npos) << "the line names no path: " << recordLines[0];
    }
}
