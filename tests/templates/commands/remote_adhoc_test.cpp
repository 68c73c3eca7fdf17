// The remote ad-hoc command ("http://appsurl/remoteAdhocURL") sent by a page against the sample
// server's echo: GET queries and POST bodies as they reach the server, the answers pages get for
// every kind of failed call, offline calls, hosts the app may not call, and the POST body's fields
// for the platform and for an outside host.

#include "commands_fixture.h"
#include "support/SamplePublication.h"

#include "core/ZVAppSettingsManager.h"
#include "core/ZVLocalizedString.h"
#include "platform/Bundle.h"
#include "platform/Url.h"
#include "templates/ZLRequestBridgeHandlers.h"
#include "templates/ZLRequestHandler.h"

#include <string>
#include <vector>

namespace {

using platform::Json;
using Audience = ZLRequestHandler::RemoteAudience;

// Encodes everything except letters, digits and "-._~", so a whole URL can be the value of one
// query pair. Its own "?", "&" and "=" then cannot be taken for those of the command.
std::string escaped(const std::string& text) {
    return platform::addingPercentEncoding(text, platform::CharacterSet::alphanumerics().adding("-._~"));
}

// Runs the remote call from end to end: call() sends the page's command, the sample server records
// the request, and answers() reads back what the page was told. Tests with several cases call
// clear() before each one.
class RemoteAdhocTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        // A server that does not start ends the set-up here, so no test runs against a missing
        // server.
        ASSERT_NO_FATAL_FAILURE(zvtest::startSampleServer(server));
        installRequestBridgeHandlers();
        // One second instead of the usual 20 lets the stalled call time out quickly. The value is
        // static and outlives the test, so TearDown() sets it back.
        ZLRequestHandler::remoteAdhocTimeOut = 1;
    }
    void TearDown() override {
        // A call still on its way ends while the loop and the server are there.
        loop->runUntil([] { return platform::BackgroundWork::inFlight() == 0; }, 10);
        ZLRequestHandler::remoteAdhocTimeOut = 20;
        zvtest::stopSampleServer(server);
        CommandsTest::TearDown();
    }

    std::string echoURL(const std::string& query = "") const { return server->domainURL() + "ajax/echo" + query; }
    // The page asks for a call of `url` with the other query pairs of the command.
    bool call(const std::string& url, const std::string& rest = "") {
        // The callback name gotIt is the one answers() looks for, so the two must be changed
        // together.
        return send("http://appsurl/remoteAdhocURL?callback=gotIt&url=" + escaped(url) + rest);
    }

    // The answers the page got, in order.
    std::vector<Json> answers() const {
        std::vector<Json> found;
        for (const std::string& script : screen->page->scriptHistory()) {
            if (script.rfind("oTmpl.gotIt(", 0) != 0 || script.back() != ')') continue;
            // The opening "oTmpl.gotIt(" is 12 characters long. Taking size - 13 characters from
            // there leaves out that start and the closing bracket, so oTmpl.gotIt({}) gives {}.
            std::string value = script.substr(12, script.size() - 13);
            // Turns each "<\/" back into "</" by removing the backslash at at + 1. The search can
            // go on from the same place because the changed text no longer matches.
            for (size_t at = value.find("<\\/"); at != std::string::npos; at = value.find("<\\/", at)) value.erase(at + 1, 1);
            // An answer that does not parse is kept as the text "unreadable". It still counts as
            // an answer and fails the comparison that follows, where leaving it out would hide it.
            found.push_back(platform::parseJson(value).value_or(Json("unreadable")));
        }
        return found;
    }
    // The one answer of the call, once it has come.
    Json answer() {
        EXPECT_TRUE(loop->runUntil([&] { return !answers().empty(); }, 10));
        const auto got = answers();
        EXPECT_EQ(got.size(), 1u);
        return got.empty() ? Json() : got[0];
    }
    // Gives the requests that arrived at the echo. The path is compared by its end because the
    // server puts its own base path in front.
    std::vector<sampleserver::RequestRecord> echoRequests() const {
        std::vector<sampleserver::RequestRecord> found;
        for (auto& record : server->requests())
            if (record.path.ends_with("/ajax/echo")) found.push_back(record);
        return found;
    }
    // Brings page and server back to a fresh state. The loop is drained after the alerts are
    // dismissed and before the histories are emptied, so scripts that still run on it do not count
    // for the next case.
    void clear() {
        for (const auto& alert : platform::AlertView::visibleAlerts()) alert->dismissWithClickedButtonIndex(0, false);
        loop->drain();
        screen->page->clearHistory();
        screen->page->clearScriptAnswers();
        server->clearRequests();
        server->clearRouteKnobs();
    }

    std::unique_ptr<sampleserver::SampleServer> server;
};

// ---- calls that reach the echo --------------------------------------------------------------------

TEST_F(RemoteAdhocTest, GetAndPostReachTheEchoAndThePageGetsItsAnswer) {
    struct Case {
        const char* name;
        std::string url;
        std::string rest;
        const char* pageData;  // what the page's data function returns (nullptr: none asked)
        const char* method;
        const char* query;       // as the server received it
        const char* contentType;  // "" for none
    } cases[] = {
        {"GET without data", echoURL(), "&urlScheme=GET", nullptr, "GET", "", ""},
        {"GET with data: pairs in order", echoURL(), "&urlScheme=GET&dataProvider=pageData", R"({"a":1,"b":2})", "GET",
         "a=1&b=2", ""},
        {"GET pairs are form-encoded", echoURL(), "&urlScheme=GET&dataProvider=pageData",
         R"({"q":"fish & chips","x=y":"a/b?c"})", "GET", "q=fish%20%26%20chips&x%3Dy=a%2Fb%3Fc", ""},
        {"a URL with a query gets the pairs after \"&\"", echoURL("?lang=en"), "&urlScheme=GET&dataProvider=pageData",
         R"({"a":1})", "GET", "lang=en&a=1", ""},
        {"data without pairs leave the URL as it is", echoURL(), "&urlScheme=GET&dataProvider=pageData", "{}", "GET", "",
         ""},
        {"no urlScheme is a GET", echoURL(), "&dataProvider=pageData", R"({"a":1})", "GET", "a=1", ""},
        {"POST without contentType sends JSON", echoURL(), "&urlScheme=POST&dataProvider=pageData", R"({"title":"Hi"})",
         "POST", "", "application/json"},
        {"POST with its own contentType", echoURL(), "&urlScheme=post&contentType=" + escaped("text/plain"), nullptr,
         "POST", "", "text/plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        // The answer is set after clear(), which removes the script answers of the case before.
        if (c.pageData) screen->page->setScriptAnswer("oTmpl.pageData()", c.pageData);
        EXPECT_FALSE(call(c.url, c.rest));
        const Json got = answer();
        const auto requests = echoRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, c.method);
        EXPECT_EQ(requests[0].query, c.query);
        EXPECT_EQ(requests[0].header("Content-Type"), c.contentType);
        EXPECT_EQ(got["status"], true) << got.dump();
        EXPECT_EQ(got["response"]["method"], c.method);
        // Without a query the expected URL has no "?" either, so empty page data must not leave
        // one hanging at the end.
        const std::string expectedURL = std::string(c.query).empty() ? echoURL() : echoURL("?" + std::string(c.query));
        EXPECT_EQ(got["requestUrl"], expectedURL);
        EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
    }
}

// The page's analytics and the app's are merged into one object. A value from the page stands
// under its own key, here category 77, beside the fields that the app adds.
TEST_F(RemoteAdhocTest, APostBodyHoldsThePageDataWithItsAnalyticsMergedIntoTheApps) {
    screen->page->setScriptAnswer("oTmpl.pageData()",
                                  R"({"comment":"Nice","analytics":{"ZelvoEventCategoryId":"77","own":"x"}})");
    EXPECT_FALSE(call(echoURL(), "&urlScheme=POST&dataProvider=pageData"));
    const Json got = answer();
    const Json body = got["response"]["body"];
    EXPECT_EQ(body["comment"], "Nice");
    ASSERT_TRUE(body["analytics"].is_object()) << body.dump();
    // The two entries are comment and analytics. No profile is sent because this test stores none.
    EXPECT_EQ(body.size(), 2u) << "one analytics object, no second one: " << body.dump();
    EXPECT_EQ(body["analytics"]["ZelvoEventCategoryId"], "77");
    EXPECT_EQ(body["analytics"]["own"], "x");
    EXPECT_EQ(body["analytics"]["ZelvoLocationLatitude"], "0") << "the platform gets the location, 0 when unknown";
    EXPECT_EQ(body["analytics"]["ZelvoLocationLongitude"], "0");
    EXPECT_FALSE(body["analytics"]["ZelvoEventUniqueId"].get<std::string>().empty());
    // The body is sent pretty-printed.
    EXPECT_NE(echoRequests()[0].body.find("\n  \"analytics\""), std::string::npos) << echoRequests()[0].body;
}

// ---- failed calls -------------------------------------------------------------------------------

TEST_F(RemoteAdhocTest, OnlyA2xxAnswerIsASuccessAndABodyThatIsNoJsonGoesOnAsText) {
    struct Case {
        const char* name;
        std::string query;
        bool dropped;
        bool status;
        const char* reason;  // for a failure: the start of the reason
        int httpStatus;      // 0: none in the answer
    } cases[] = {
        {"a server error", "?status=500", false, false, "HTTP status 500", 500},
        {"not found", "?status=404", false, false, "HTTP status 404", 404},
        {"an HTML page with 200", "?html=1", false, true, "", 0},
        {"an HTML error page", "?html=1&status=503", false, false, "HTTP status 503", 503},
        {"a stall past the time-out", "?stall=3", false, false, "", 0},
        {"a dropped connection", "", true, false, "", 0},
    };
    // Each failure is tried with and without ignoreAlert. The setting may change nothing but the
    // alert: the page has to get the same answer both times.
    for (const Case& c : cases) {
        for (const bool ignoreAlert : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (ignoreAlert ? ", ignoreAlert" : ""));
            clear();
            // The server drops the connection for this path. The rule lasts for one round, as
            // clear() removes it, so it is added again for the second.
            if (c.dropped) server->addRouteKnob({.path = "/6.0/ajax/echo", .drop = true});
            EXPECT_FALSE(call(echoURL(c.query), std::string("&urlScheme=GET") + (ignoreAlert ? "&ignoreAlert=true" : "")));
            const Json got = answer();
            EXPECT_EQ(got["status"], c.status) << got.dump();
            EXPECT_EQ(got["requestUrl"], echoURL(c.query));
            loop->drain();
            const auto alerts = platform::AlertView::visibleAlerts();
            // A status of 200 with an HTML page is a success although the body is not JSON. The
            // page gets the body as a text, and the checks for failures below do not apply.
            if (c.status) {
                ASSERT_TRUE(got["response"].is_string()) << got.dump();
                EXPECT_NE(got["response"].get<std::string>().find("<h1>Service page</h1>"), std::string::npos);
                EXPECT_TRUE(alerts.empty());
                continue;
            }
            const std::string reason = got["reason"].get<std::string>();
            EXPECT_FALSE(reason.empty());
            // The words table's detail: what failed, and why.
            EXPECT_TRUE(reason.starts_with("The remote call: ")) << reason;
            // The expected words are searched for inside the text because the reason starts with a
            // general part. A status of 500 gives "The remote call: " first and "HTTP status 500"
            // after it.
            EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
            // The page gets httpStatus when the server answered with an error. After a time-out or
            // a dropped connection there is no status, and the key is left out instead of being
            // set to 0.
            if (c.httpStatus) {
                EXPECT_EQ(got["httpStatus"], c.httpStatus);
            } else {
                EXPECT_FALSE(got.contains("httpStatus"));
            }
            ASSERT_EQ(alerts.size(), ignoreAlert ? 0u : 1u);
            if (!ignoreAlert) {
                // The alert may have words of its own in front, but it ends with the very reason
                // the page was given.
                EXPECT_TRUE(alerts[0]->message().ends_with(reason)) << alerts[0]->message();
            }
        }
    }
}

// Offline, the connection is checked before any request is made, so the answer is in the page's
// history as soon as the command returns.
TEST_F(RemoteAdhocTest, OfflineTheCallAnswersFalseAtOnceAndAlertsUnlessThePageAsksForSilence) {
    setOffline();
    for (const bool ignoreAlert : {false, true}) {
        SCOPED_TRACE(ignoreAlert ? "ignoreAlert" : "with alert");
        clear();
        EXPECT_FALSE(call(echoURL(), std::string("&urlScheme=POST") + (ignoreAlert ? "&ignoreAlert=true" : "")));
        // Read without running the loop first: an answer that came later would leave this list
        // empty.
        const auto got = answers();
        ASSERT_EQ(got.size(), 1u) << "answered at once";
        EXPECT_EQ(got[0]["status"], false);
        EXPECT_EQ(got[0]["reason"], ZVLocalizedString("ConnectionErrorMsg"));
        EXPECT_EQ(got[0]["requestUrl"], echoURL());
        loop->drain();
        const auto alerts = platform::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), ignoreAlert ? 0u : 1u);
        if (!ignoreAlert) {
            EXPECT_EQ(alerts[0]->tag(), 104);
        }
    }
    EXPECT_TRUE(echoRequests().empty());
}

// The page goes away while its call is still running. The late answer must notice this and be
// dropped, and neither a script nor an alert may follow.
TEST_F(RemoteAdhocTest, APageThatIsGoneGetsNoAnswer) {
    platform::LogCapture log;
    // A failing status is chosen because it would normally raise an alert, so the missing alert
    // below says something.
    EXPECT_FALSE(call(echoURL("?status=500"), "&urlScheme=GET"));
    // The delegate is taken off before the page is released, so nothing is reported back to the
    // screen while the page goes.
    screen->page->setDelegate(nullptr);
    screen->page.reset();
    EXPECT_TRUE(loop->runUntil([&] { return log.contains("the answer is dropped"); }, 10));
    loop->drain();
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
    // The screen gets a page again, so the tear-down does not meet an empty pointer.
    screen->page = std::make_shared<platform::HeadlessWebView>();
}

// ---- who may be called --------------------------------------------------------------------------

TEST_F(RemoteAdhocTest, OnlyThePlatformAndTheListedHostsOverHttpsAreCalled) {
    setSettings(Json{{"remoteAdhocHosts", {"api.example.org"}}});
    struct Case {
        std::string url;
        std::optional<Audience> audience;
        const char* reason;
    } cases[] = {
        {echoURL(), Audience::Platform, ""},
        {server->resourceURL() + "/x.json", Audience::Platform, ""},
        {"https://API.example.org/v2/items?x=1", Audience::OutsideHost, ""},
        {"http://api.example.org/v2/items", std::nullopt, "an outside host is called over https only"},
        {"https://other.example.org/", std::nullopt, "the host is not one the app may call"},
        {"https://api.example.org.evil.test/", std::nullopt, "the host is not one the app may call"},
        {"http://127.0.0.1:1/" , std::nullopt, "the host is not one the app may call"},
        {"file:///etc/passwd", std::nullopt, "not an http or https URL"},
        {"javascript:alert(1)", std::nullopt, "not an http or https URL"},
        {"", std::nullopt, "not an http or https URL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::string reason;
        // An accepted URL gives its audience and leaves the reason empty, and a refused one gives
        // no audience and a reason.
        EXPECT_EQ(ZLRequestHandler::remoteAdhocAudience(c.url, &reason), c.audience);
        EXPECT_EQ(reason, c.reason);
        // Accepted URLs stop here, so the test does not call an outside host over the network.
        if (c.audience) continue;
        // A refused call is answered at once, without an alert, and nothing is sent.
        clear();
        EXPECT_FALSE(call(c.url, "&urlScheme=POST"));
        const auto got = answers();
        ASSERT_EQ(got.size(), 1u);
        // The whole object is compared, so a refusal holds just these three entries. The URL comes
        // back as the page wrote it.
        EXPECT_EQ(got[0], (Json{{"status", false}, {"reason", c.reason}, {"requestUrl", c.url}}));
        loop->drain();
        EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
    }
    clear();
    // The host is allowed this time and the method is what is wrong. A line break in it could
    // start a header line of its own in the request, so the call is refused before anything is
    // sent.
    EXPECT_FALSE(call(echoURL(), "&urlScheme=" + escaped("GET\r\nX-Evil: 1")));
    EXPECT_EQ(answers().at(0)["reason"], "not an HTTP method");
    EXPECT_TRUE(echoRequests().empty());
}

// Builds the body for both audiences from the same data and the same app state, so the differences
// come from the audience alone.
TEST_F(RemoteAdhocTest, AnOutsideHostGetsNeitherTheProfileNorTheLocation) {
    // The location is one text with a comma: the part before it is the latitude, the part after it
    // the longitude.
    app().setLocationInfo("52.37,4.89");
    // The profile lies under the provider's name, in context and then profile. The default set
    // below names that provider, and both are needed for the profile to be found.
    ASSERT_TRUE(ZVUtilities::setOAuthProviderStore(
        Json{{"Site", {{"context", {{"profile", {{"name", "Ann"}, {"_ZLUserId", "ann@example.org"}}}}}}}}));
    platform::UserDefaults::standardUserDefaults().setString("Site", "defaultProvider");

    const Json platformBody = ZLRequestHandler::fromPostBodyDict(R"({"a":1})", Audience::Platform);
    EXPECT_EQ(platformBody["a"], 1);
    EXPECT_EQ(platformBody["ZelvoUserProfile"], (Json{{"name", "Ann"}, {"_ZLUserId", "ann@example.org"}}));
    EXPECT_EQ(platformBody["analytics"]["ZelvoLocationLatitude"], "52.37");
    EXPECT_EQ(platformBody["analytics"]["ZelvoLocationLongitude"], "4.89");
    EXPECT_EQ(platformBody["analytics"]["ZelvoDeviceLocale"], platform::Bundle::main().preferredLocalizations().front());

    const Json outside = ZLRequestHandler::fromPostBodyDict(R"({"a":1})", Audience::OutsideHost);
    EXPECT_EQ(outside["a"], 1);
    EXPECT_FALSE(outside.contains("ZelvoUserProfile"));
    // The location keys are missing altogether for an outside host. They are not sent as "0",
    // which is how the platform is told that the location is unknown.
    EXPECT_FALSE(outside["analytics"].contains("ZelvoLocationLatitude"));
    EXPECT_FALSE(outside["analytics"].contains("ZelvoLocationLongitude"));
    // The unique id is the same in both bodies, so it is not made anew for each one.
    EXPECT_EQ(outside["analytics"]["ZelvoEventUniqueId"], platformBody["analytics"]["ZelvoEventUniqueId"]);

    // A location that is not two parts is sent as 0 and 0; page data that are no dictionary add nothing.
    app().setLocationInfo("52.37");
    const Json odd = ZLRequestHandler::fromPostBodyDict("[1,2]", Audience::Platform);
    EXPECT_EQ(odd["analytics"]["ZelvoLocationLatitude"], "0");
    // The array adds no entry, which leaves the profile and the analytics, two in all.
    EXPECT_EQ(odd.size(), 2u) << odd.dump();
}

// The data become pairs in their order: a text goes in as it is, an array as its encoded JSON, so
// [2,3] becomes %5B2%2C3%5D, and null as an empty value.
TEST_F(RemoteAdhocTest, GetURLsKeepTheirQueryAndFragment) {
    const Json data = Json::parse(R"({"a":"1","b":[2,3],"c":null})");
    const struct {
        const char* url;
        const char* expected;
    } cases[] = {
        {"https://h.test/p", "https://h.test/p?a=1&b=%5B2%2C3%5D&c="},
        {"https://h.test/p?x=9", "https://h.test/p?x=9&a=1&b=%5B2%2C3%5D&c="},
        {"https://h.test/p?", "https://h.test/p?a=1&b=%5B2%2C3%5D&c="},
        {"https://h.test/p?x=9#top", "https://h.test/p?x=9&a=1&b=%5B2%2C3%5D&c=#top"},
    };
    for (const auto& c : cases) EXPECT_EQ(ZLRequestHandler::remoteAdhocGetURL(c.url, data), c.expected) << c.url;
    // With no pairs to add, the URL comes back unchanged, without a trailing "&".
    EXPECT_EQ(ZLRequestHandler::remoteAdhocGetURL("https://h.test/p?x=9", Json::object()), "https://h.test/p?x=9");
}

}  // namespace
