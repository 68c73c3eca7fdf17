// The page side of the generic backend, through a template screen's bridge router against the
// sample server: bridge reads from the device store and the server, page loads with entities and
// data URLs, the home page URL, update calls with the page's data, failures that are never kept,
// and the names and pages that are refused.

#include "core/ZVBridgeCommandUrl.h"
#include "support/WebViewForTests.h"
#include "generic_fixture.h"

#include "networking/GenericBackendHandler.h"
#include "networking/GenericBridgeHandlers.h"
#include "networking/GenericRequestHandler.h"
#include "networking/GenericUtilities.h"
#include "networking/ZVShellSeam.h"
#include "platform/Log.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using platform::Json;

const Json kMappings = Json::array({
    {{"path", "/board/:area"}, {"mapping", {{"url", "https://board.example.test/areas/:area"}}}},
    {{"path", "/authenticate"}, {"mapping", {{"url", "https://board.example.test/login"}}}},
    {{"path", "/plain"}, {"mapping", Json::object()}},
});

class GenericRequestsTest : public GenericServerScreenTest {
protected:
    void SetUp() override {
        GenericServerScreenTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(startBackend(/*withPushBase=*/true));
        setSettings(Json{{"zelvoNativeParametersList", {"callback", "httpMethod", "postDataAPI", "refresh", "tmpl", "entities", "dataURL"}}});
        ZVDataSourceManager::sharedInstance().setUrlMapping(kMappings);
        installGenericBridgeHandlers();

        screen = push("BoardScreen", server->domainURL() + "article/40374/story.html");
        screen->view();
        screen->page->setDelegate(screen.get());
        // The screen's own page: HTML the program loads itself.
        screen->page->loadHTMLString("<html><body>article</body></html>", platform::Url());
        loop->drain();
        screen->page->clearHistory();
        server->clearRequests();
    }
    void TearDown() override {
        screen->page->setDelegate(nullptr);
        GenericServerScreenTest::TearDown();
    }

    // Whether the web view may load the URL (false: taken).
    bool send(const std::string& url) { return screen->page->simulatePageLoad(url, platform::NavigationType::LinkClicked); }
    // The values the page's callback got, in order.
    std::vector<Json> answersTo(const std::string& callback) const {
        std::vector<Json> values;
        const std::string head = "oTmpl." + callback + "(";
        for (const std::string& script : screen->page->scriptHistory()) {
            if (script.rfind(head, 0) != 0 || script.back() != ')') continue;
            values.push_back(platform::parseJson(script.substr(head.size(), script.size() - head.size() - 1)).value_or("?"));
        }
        return values;
    }
    // Waits for the callback's first answer (the server calls run on a worker).
    std::vector<Json> awaitAnswer(const std::string& callback) {
        loop->runUntil([&] { return !answersTo(callback).empty(); }, 10);
        return answersTo(callback);
    }
    std::vector<sampleserver::RequestRecord> apiRequests() const {
        std::vector<sampleserver::RequestRecord> found;
        for (const auto& record : server->requests())
            if (record.path.rfind("/v1.0/", 0) == 0) found.push_back(record);
        return found;
    }
    static Json notice(const std::string& message) {
        return Json{{"success", "1"}, {"data", {{"message", message}}}};
    }

    std::shared_ptr<TestScreen> screen;
};

// ---- bridge reads ----------------------------------------------------------------------------

TEST_F(GenericRequestsTest, BridgeReadsOfFreshAnswersComeFromTheStoreWithoutARequest) {
    ASSERT_TRUE(GenericBackendHandler::saveData(notice("kept harbour"), api("/board/harbour")));
    ASSERT_TRUE(GenericBackendHandler::saveData(notice("kept quay"), api("/board/quay")));

    EXPECT_FALSE(send("http://appsurl/v1.0/40374/board/harbour?callback=boardShown&entities=%2Fboard%2Fquay"));
    const auto answers = awaitAnswer("boardShown");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], (Json{{"/board/quay", notice("kept quay")}, {"/board/harbour", notice("kept harbour")}}));

    // A POST without entities is a read too; results are keyed by the path with its query.
    screen->page->clearHistory();
    EXPECT_FALSE(send("http://appsurl/v1.0/40374/board/harbour?httpMethod=POST&callback=boardShown"));
    EXPECT_EQ(awaitAnswer("boardShown"), std::vector<Json>{(Json{{"/board/harbour?httpMethod=POST", notice("kept harbour")}})});
    EXPECT_TRUE(apiRequests().empty());
}

TEST_F(GenericRequestsTest, AForcedRefreshAsksTheServerAndKeepsWhatItAnswers) {
    ASSERT_TRUE(GenericBackendHandler::saveData(notice("old notice"), api("/board/harbour")));

    EXPECT_FALSE(send("http://appsurl/v1.0/40374/board/harbour?refresh=true&callback=boardShown"));
    const auto answers = awaitAnswer("boardShown");
    ASSERT_EQ(answers.size(), 1u);
    const Json fresh = answers[0]["/board/harbour?refresh=true"];
    EXPECT_EQ(fresh["data"]["message"], "High water 14:20. The ferry keeps to its times.");
    EXPECT_EQ(GenericBackendHandler::getData(api("/board/harbour")), fresh);

    // The platform is told which outside call to make: the mapping entry travels unchanged.
    const auto requests = apiRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/v1.0/40374/board/harbour");
    const Json body = platform::parseJson(requests[0].body).value_or(Json());
    EXPECT_EQ(body["url_mapping"]["path"], "/board/:area");
    EXPECT_EQ(body["url_mapping"]["pathParams"], (Json{{"area", "harbour"}}));
    EXPECT_FALSE(body["url_mapping"]["mapping"].contains("httpmethod"));
}

// ---- page loads ------------------------------------------------------------------------------

TEST_F(GenericRequestsTest, PageLoadsFetchTheirDataAndWaitForTheEntityPage) {
    platform::LogCapture log;
    // Two entities and the page itself, each asked once; the page is opened once.
    EXPECT_FALSE(send(api("/board/harbour?entities=%2Fboard%2Fquay,%2Fboard%2Fpier&tmpl=notice")));
    loop->runUntil([&] { return log.contains("[GENERIC] opening the entity page"); }, 10);
    std::vector<std::string> paths;
    for (const auto& record : apiRequests()) paths.push_back(record.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/v1.0/40374/board/quay", "/v1.0/40374/board/pier",
                                               "/v1.0/40374/board/harbour"}));
    for (const char* path : {"/board/quay", "/board/pier", "/board/harbour"})
        EXPECT_TRUE(GenericBackendHandler::getData(api(path))) << path;
    int opened = 0;
    for (const auto& line : log.lines()) opened += line.find("[GENERIC] opening the entity page") != std::string::npos;
    EXPECT_EQ(opened, 1);

    // A data URL naming a kept answer opens the page with it, without a request; one naming
    // nothing is dropped and the page's own data is used.
    server->clearRequests();
    log.clear();
    EXPECT_FALSE(send(api("/board/pier?dataURL=%2Fboard%2Fquay")));
    EXPECT_TRUE(log.contains("from a data URL"));
    EXPECT_TRUE(apiRequests().empty());
    log.clear();
    EXPECT_FALSE(send(api("/board/pier?dataURL=%2Fboard%2Fnowhere")));
    EXPECT_FALSE(log.contains("from a data URL"));
    EXPECT_TRUE(apiRequests().empty());  // /board/pier is kept and fresh

    // A mapping without an outside URL serves a page without data.
    log.clear();
    EXPECT_FALSE(send(api("/plain")));
    EXPECT_TRUE(log.contains("without data"));
    EXPECT_TRUE(apiRequests().empty());

    // URLs elsewhere are not its own.
    EXPECT_TRUE(GenericRequestHandler::handleGenericRequest(
        platform::UrlRequest::withString(server->domainURL() + "about/40374"), *screen->page));
}

TEST_F(GenericRequestsTest, TheHomePageUrlReturnsToTheFirstScreen) {
    ZVShellSeam::setHomePageURLString(api("/home"));
    push("Second");
    auto top = push("Third");
    top->view();
    top->page->setDelegate(top.get());
    top->page->loadHTMLString("<html></html>", platform::Url());
    loop->drain();
    root->view().setUserInteractionEnabled(false);

    EXPECT_FALSE(top->page->simulatePageLoad(api("/home")));
    EXPECT_EQ(stackNames(), std::vector<std::string>{"ZVHomeRoot"});
    EXPECT_TRUE(root->view().isUserInteractionEnabled());
    EXPECT_TRUE(apiRequests().empty());
    top->page->setDelegate(nullptr);
}

// ---- update calls ----------------------------------------------------------------------------

TEST_F(GenericRequestsTest, UpdateCallsSendTheMethodAndThePageFunctionsData) {
    screen->page->setScriptAnswer("oTmpl.boardData()", R"({"data":{"message":"Gale at noon"}})");
    struct Case {
        const char* query;
        const char* method;
    };
    const Case cases[] = {
        {"httpMethod=PUT&postDataAPI=boardData&callback=boardPosted", "PUT"},
        {"httpMethod=DELETE&callback=boardPosted", "DELETE"},
        {"httpMethod=POST&entities=%2Fboard%2Fquay&postDataAPI=boardData&callback=boardPosted", "POST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        ASSERT_TRUE(GenericBackendHandler::saveData(notice("before"), api("/board/harbour")));
        screen->page->clearHistory();
        server->clearRequests();

        EXPECT_FALSE(send(std::string("http://appsurl/v1.0/40374/board/harbour?") + c.query));
        // The kept answer goes at once, so that the next read fetches what the update changed.
        EXPECT_FALSE(GenericBackendHandler::getData(api("/board/harbour")));
        const auto answers = awaitAnswer("boardPosted");
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0]["success"], "1");

        const auto requests = apiRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].path, "/v1.0/40374/board/harbour");
        const Json body = platform::parseJson(requests[0].body).value_or(Json());
        EXPECT_EQ(body["url_mapping"]["mapping"]["httpmethod"], c.method);
        const bool withData = std::string(c.query).find("postDataAPI") != std::string::npos;
        EXPECT_EQ(body["data"], (withData ? Json{{"message", "Gale at noon"}} : Json("{}")));
        EXPECT_EQ(answers[0]["data"]["message"], std::string(c.method) == "DELETE" ? "" : "Gale at noon");
    }
    // Without a callback the update is sent and the page hears nothing.
    screen->page->clearHistory();
    server->clearRequests();
    EXPECT_FALSE(send("http://appsurl/v1.0/40374/board/harbour?httpMethod=PUT&postDataAPI=boardData"));
    EXPECT_TRUE(server->waitForRequests(1, std::chrono::seconds(10)));
    loop->drain();
    EXPECT_EQ(screen->page->scriptHistory(), std::vector<std::string>{"oTmpl.boardData()"});
}

TEST_F(GenericRequestsTest, AnAuthenticationAnswerIsHandedOverUnderItsPath) {
    server->addRouteKnob({"POST", "/v1.0/40374/authenticate", 200, R"({"success":"1","session":"s-1"})"});
    EXPECT_FALSE(send("http://appsurl/v1.0/40374/authenticate?httpMethod=POST&entities=%2Fme&callback=signedIn"));
    const auto answers = awaitAnswer("signedIn");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], (Json{{"/authenticate", {{"success", "1"}, {"session", "s-1"}}}}));
}

// ---- failures --------------------------------------------------------------------------------

TEST_F(GenericRequestsTest, FailedAnswersAreNeverKeptAndReadsGetNoEntryForThem) {
    struct Case {
        const char* name;
        sampleserver::RouteKnob knob;
    };
    const Case cases[] = {
        {"no content", {"POST", "/v1.0/*", 204, ""}},
        {"empty", {"POST", "/v1.0/*", 200, ""}},
        {"server error", {"POST", "/v1.0/*", 500, R"({"success":"1","data":{"message":"from an error page"}})"}},
        {"not JSON", {"POST", "/v1.0/*", 200, "<html>maintenance</html>", "text/html"}},
        {"refused by the service", {"POST", "/v1.0/*", 200, R"({"success":"0","error":"unknown area"})"}},
        {"dropped", {"POST", "/v1.0/*", std::nullopt, std::nullopt, "application/json", 0, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->clearRouteKnobs();
        server->addRouteKnob(c.knob);
        GenericBackendHandler::deleleFile(GenericUtilities::createFileNameFromUrl(api("/board/harbour")));
        GenericBackendHandler::deleleFile(GenericUtilities::createFileNameFromUrl(api("/board/quay")));
        screen->page->clearHistory();

        // A read: the page hears of the answers that are kept, so none here.
        EXPECT_FALSE(send("http://appsurl/v1.0/40374/board/harbour?callback=boardShown"));
        auto answers = awaitAnswer("boardShown");
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], Json::object());

        // A page load shows the failure but keeps nothing as the page's content.
        platform::LogCapture log;
        EXPECT_FALSE(send(api("/board/quay")));
        EXPECT_TRUE(log.contains("[GENERIC] opening the entity page"));
        EXPECT_FALSE(GenericBackendHandler::getData(api("/board/quay")));
        EXPECT_FALSE(GenericBackendHandler::getData(api("/board/harbour")));

        // An update tells the page that it failed.
        EXPECT_FALSE(send("http://appsurl/v1.0/40374/board/harbour?httpMethod=PUT&callback=boardPosted"));
        answers = awaitAnswer("boardPosted");
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0]["success"], "0");
    }

    // A refresh that fails leaves the last good answer, which the page then gets.
    server->clearRouteKnobs();
    server->addRouteKnob({"POST", "/v1.0/*", 500, ""});
    ASSERT_TRUE(GenericBackendHandler::saveData(notice("last good"), api("/board/harbour")));
    screen->page->clearHistory();
    EXPECT_FALSE(send("http://appsurl/v1.0/40374/board/harbour?callback=boardShown&refresh=true"));
    const auto answers = awaitAnswer("boardShown");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]["/board/harbour?refresh=true"], notice("last good"));
}

TEST_F(GenericRequestsTest, OfflinePageLoadsTryTheServerOnceAndKeepNoFailure) {
    app().setIsReachable(false);
    server->addRouteKnob({"POST", "/v1.0/*", 503, R"({"success":"0","error":"offline"})"});
    EXPECT_FALSE(send(api("/board/harbour")));
    EXPECT_EQ(apiRequests().size(), 1u);
    EXPECT_FALSE(GenericBackendHandler::getData(api("/board/harbour")));
}

// ---- refusals --------------------------------------------------------------------------------

TEST_F(GenericRequestsTest, NamesThatAreNoPlainJavaScriptNamesAreRefused) {
    screen->page->setScriptHandler([](const std::string&) { return std::optional<std::string>("{}"); });
    const char* calls[] = {
        "http://appsurl/v1.0/40374/board/harbour?callback=alert(1)%3BboardShown",
        "http://appsurl/v1.0/40374/board/harbour?callback=%3C%2Fscript%3E",
        "http://appsurl/v1.0/40374/board/harbour?httpMethod=PUT&callback=a%20b",
        "http://appsurl/v1.0/40374/board/harbour?httpMethod=PUT&postDataAPI=fetch('//x')&callback=ok",
    };
    for (const char* url : calls) {
        SCOPED_TRACE(url);
        platform::LogCapture log;
        screen->page->clearHistory();
        EXPECT_FALSE(send(url));
        loop->runUntil([] { return false; }, 0.5);
        EXPECT_TRUE(screen->page->scriptHistory().empty());
        EXPECT_TRUE(log.contains("no plain JavaScript name refused"));
    }
    EXPECT_TRUE(apiRequests().empty());
}

TEST_F(GenericRequestsTest, CallsFromPagesThatAreNotOursAreRefused) {
    // An outside page followed from a link, in the screen's web view.
    screen->page->loadRequest(platform::UrlRequest(platform::Url("https://outside.example.com/")));
    loop->drain();
    ASSERT_FALSE(zvtest::showsOwnPage(*screen->page));
    platform::LogCapture log;
    EXPECT_FALSE(send("http://appsurl/v1.0/40374/board/harbour?callback=boardShown"));
    // Another screen's delegate that would hand it to the handler itself gets no command to hand:
    // none is made for a page that is not ours.
    EXPECT_FALSE(ZVBridgeCommandUrl::sentBy(
        *screen->page, platform::UrlRequest(platform::Url("http://appsurl/v1.0/40374/board/harbour?httpMethod=PUT&callback=ok"))));
    EXPECT_TRUE(log.contains("bridge call refused from a page that is not ours"));
    loop->runUntil([] { return false; }, 0.5);
    EXPECT_TRUE(apiRequests().empty());
    EXPECT_TRUE(screen->page->scriptHistory().empty());
}

TEST_F(GenericRequestsTest, CredentialsAndAnswersStayOutOfTheLog) {
    ASSERT_TRUE(GenericUtilities::setPageCredentialForKey(std::string("key-9f8e"), "apiKey"));
    ASSERT_TRUE(GenericUtilities::setPageCredentialForKey(std::string("ann"), "username"));
    screen->page->setScriptAnswer("oTmpl.boardData()", R"({"data":{"message":"secret plan"}})");
    platform::LogCapture log;
    EXPECT_FALSE(send("http://appsurl/v1.0/40374/board/harbour?httpMethod=PUT&postDataAPI=boardData&callback=boardPosted"));
    ASSERT_EQ(awaitAnswer("boardPosted").size(), 1u);
    EXPECT_FALSE(send("http://appsurl/v1.0/40374/board/harbour?callback=boardShown&refresh=true"));
    ASSERT_EQ(awaitAnswer("boardShown").size(), 1u);
    const Json body = platform::parseJson(apiRequests().at(0).body).value_or(Json());
    EXPECT_EQ(body["headerData"]["apikey"], "key-9f8e");
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find("key-9f8e"), std::string::npos) << line;
        EXPECT_EQ(line.find("secret plan"), std::string::npos) << line;
    }
    EXPECT_TRUE(log.contains("server Resp="));
}

}  // namespace
