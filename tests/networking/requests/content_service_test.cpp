// The base of the user-content services: the cached store and what it reads back, the owner the
// server keeps the content under, the synchronous request and its one failure answer, and the
// polling timer with its offline ticks and its foreground restart.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include <httplib.h>

#include "RequestsEnvironment.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "networking/ZLContentDowloader.h"
#include "platform/Reachability.h"
#include "platform/net/LocalServers.h"

using namespace requeststest;
using platform::Json;

namespace {

class ContentServiceTest : public RequestsEnvironment {
protected:
    void TearDown() override {
        platform::Reachability::setForcedStatus(std::nullopt);
        RequestsEnvironment::TearDown();
    }
};

// A service as the real ones are made: it polls when its interval is above half a second.
class CountingService : public ZLContentDowloader {
public:
    CountingService(const std::string& name, double interval) : ZLContentDowloader(name), interval_(interval) { start(); }
    ~CountingService() override { stopPolling(); }
    void startPolling() override {
        ++starts;
        if (pollMgr() || interval_ <= 0.5) return;
        setPollMgr(std::make_shared<ZLPollingManager>(this, interval_));
    }
    void updateContent() override { ++updates; }
    int starts = 0;
    int updates = 0;

private:
    double interval_;
};

TEST_F(ContentServiceTest, TheStoreReadsBackAnObjectAndAnythingElseAsEmpty) {
    {
        ZLContentDowloader service("reviewContent");
        EXPECT_EQ(service.contentDictionary(), Json::object());
        ASSERT_TRUE(service.saveContent(Json{{"17", Json::array({{{"id", 1}}})}}));
        // Saving leaves the dictionary as the service keeps it.
        EXPECT_EQ(service.contentDictionary(), Json::object());
    }
    EXPECT_EQ(ZLContentDowloader("reviewContent").contentDictionary(), (Json{{"17", Json::array({{{"id", 1}}})}}));
    // The file is the store name's MD5 in the JSON data folder.
    EXPECT_EQ(ZVCache::sharedCache().dataForPath(std::string("reviewContent"), 0), std::optional<std::string>(R"({"17":[{"id":1}]})"));

    const std::pair<const char*, const char*> unreadable[] = {
        {"not json", "{\"17\": [1,"}, {"an array", "[1,2]"}, {"a number", "7"}, {"erased", ""}};
    for (const auto& [what, text] : unreadable) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(ZVCache::sharedCache().storeStringOfTypeForPath(text, 0, std::string("reviewContent")));
        EXPECT_EQ(ZLContentDowloader("reviewContent").contentDictionary(), Json::object());
    }

    ZLContentDowloader service("reviewContent");
    ASSERT_TRUE(service.saveContent(Json{{"a", 1}}));
    ASSERT_TRUE(service.eraseContent());
    EXPECT_EQ(ZVCache::sharedCache().dataForPath(std::string("reviewContent"), 0), std::optional<std::string>(""));
    // A service without a store keeps nothing.
    ZLContentDowloader storeless;
    EXPECT_FALSE(storeless.saveContent(Json{{"a", 1}}));
    EXPECT_TRUE(storeless.contentDictionary().is_null());
}

TEST_F(ContentServiceTest, TheOwnerIsTheSignedInUserElseTheDevice) {
    const std::string device = UIDevice::deviceUniqueIdentifier();
    EXPECT_EQ(ZLContentDowloader::getOwnerID(), device);
    EXPECT_EQ(ZLContentDowloader::getOwnByFor(device), "0");

    defaults().setString("p", "defaultProvider");
    ASSERT_TRUE(ZVUtilities::setOAuthProviderStore(Json{{"p", {{"profile", {{"_ZLUserId", nullptr}}}}}}));
    EXPECT_EQ(ZLContentDowloader::getOwnerID(), device) << "a null user id is no user";

    ASSERT_TRUE(ZVUtilities::setOAuthProviderStore(Json{{"p", {{"profile", {{"_ZLUserId", "u-42"}}}}}}));
    EXPECT_EQ(ZLContentDowloader::getOwnerID(), "u-42");
    EXPECT_EQ(ZLContentDowloader::getOwnByFor("u-42"), "1");
    EXPECT_EQ(ZLContentDowloader::baseURL(), server->domainURL());
}

TEST_F(ContentServiceTest, OnlyA200WithJsonIsAnAnswer) {
    std::mutex held;
    std::condition_variable released;
    bool release = false;
    nettest::HttpServer api([&](httplib::Server& s, nettest::HttpServer&) {
        // Answers only once the test is over: the request times out first.
        s.Get("/silent", [&](const httplib::Request&, httplib::Response& res) {
            std::unique_lock<std::mutex> lock(held);
            released.wait(lock, [&] { return release; });
            res.set_content(R"({"success":"1"})", "application/json");
        });
        s.Get("/reported", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"success":"0","message":"no such review"})", "application/json");
        });
        s.Get("/json", [](const httplib::Request&, httplib::Response& res) { res.set_content(R"({"success":"1"})", "application/json"); });
        s.Get("/list", [](const httplib::Request&, httplib::Response& res) { res.set_content("[1,2]", "application/json"); });
        s.Get("/html", [](const httplib::Request&, httplib::Response& res) { res.set_content("<html>oops</html>", "text/html"); });
        s.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
        s.Get("/nocontent", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
        s.Get("/created", [](const httplib::Request&, httplib::Response& res) {
            res.status = 201;
            res.set_content(R"({"success":"1"})", "application/json");
        });
        s.Get("/error", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content(R"({"success":"1"})", "application/json");
        });
        s.Get("/refusedWithItsReason", [](const httplib::Request&, httplib::Response& res) {
            res.status = 400;
            res.set_content(R"({"success":0,"reason":"You have reviewed this article already."})", "application/json");
        });
    });
    // Every failure is named in the failure words, an error status and an empty body too. Any
    // success status is an answer.
    const auto failure = [](const std::string& reason) { return Json{{"success", "0"}, {"reason", "The content: " + reason}}; };
    const Json page = failure("the server answered with an HTML page.");
    const std::pair<const char*, Json> cases[] = {
        {"/json", Json{{"success", "1"}}},
        {"/list", Json::array({1, 2})},
        {"/html", page},
        {"/empty", failure("the server answered with an empty answer.")},
        {"/nocontent", failure("the server answered HTTP status 204 without the answer asked for.")},
        {"/created", Json{{"success", "1"}}},
        {"/error", failure("HTTP status 500.")},
        // A refusal that gives its reason under "message" reaches the page with it as its reason.
        {"/reported", Json{{"success", "0"}, {"message", "no such review"}, {"reason", "no such review"}}},
        // The service's refusal under an error status keeps its reason for the page.
        {"/refusedWithItsReason", Json{{"success", 0}, {"reason", "You have reviewed this article already."}}},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(ZLContentDowloader::getSyncServerResp(platform::UrlRequest::withString(api.url(path))), expected) << path;
    EXPECT_EQ(ZLContentDowloader::getSyncServerResp(platform::UrlRequest::withString(api.url("/html")), ZVDownloadKind::Reviews),
              (Json{{"success", "0"}, {"reason", "The reviews: the server answered with an HTML page."}}));

    const Json refused = ZLContentDowloader::getSyncServerResp(platform::UrlRequest::withString("http://127.0.0.1:1/x"));
    EXPECT_EQ(refused["success"], "0");
    EXPECT_NE(platform::textForKey(refused, "reason").find("The content: "), std::string::npos) << refused;

    // A review that timed out says so, not "wrong status code".
    platform::UrlRequest slow = platform::UrlRequest::withString(api.url("/silent"));
    slow.timeoutInterval = 0.3;
    const Json timedOut = ZLContentDowloader::getSyncServerResp(slow, ZVDownloadKind::Reviews);
    EXPECT_EQ(timedOut, (Json{{"success", "0"}, {"reason", "The reviews: the server did not answer in time."}}));
    {
        std::lock_guard<std::mutex> lock(held);
        release = true;
    }
    released.notify_all();
}

TEST_F(ContentServiceTest, PollingTicksOnlineEveryIntervalAndStartsOnceAgainInTheForeground) {
    platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
    CountingService slow("a", 0.5);
    EXPECT_EQ(slow.pollMgr(), nullptr) << "half a second or less never polls";

    CountingService service("b", 0.6);
    ASSERT_NE(service.pollMgr(), nullptr);
    loop->advance(0.59);
    EXPECT_EQ(service.updates, 0);
    loop->advance(0.02);
    EXPECT_EQ(service.updates, 1);
    loop->advance(0.6);
    EXPECT_EQ(service.updates, 2);

    platform::Reachability::setForcedStatus(platform::NotReachable);
    loop->advance(1.2);
    EXPECT_EQ(service.updates, 2) << "offline ticks are skipped";
    platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
    loop->advance(0.6);
    EXPECT_EQ(service.updates, 3) << "the timer went on while offline";

    // Back in the foreground while still polling: no second timer.
    const auto manager = service.pollMgr();
    platform::NotificationCenter::defaultCenter().post(kAppEnterForegroundNotification);
    EXPECT_EQ(service.starts, 2);
    EXPECT_EQ(service.pollMgr(), manager);

    // Stopped on leaving the foreground, a new manager on the way back.
    service.stopPolling();
    loop->advance(2);
    EXPECT_EQ(service.updates, 3);
    platform::NotificationCenter::defaultCenter().post(kAppEnterForegroundNotification);
    ASSERT_NE(service.pollMgr(), nullptr);
    EXPECT_NE(service.pollMgr(), manager);
    loop->advance(0.61);
    EXPECT_EQ(service.updates, 4);
}

}  // namespace
