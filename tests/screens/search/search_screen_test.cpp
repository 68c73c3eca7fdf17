// The search screen: the term taken from the request, the results of the server's answers (and
// the failure of failed and stalled ones), its opening and push by a template screen, the links of its results,
// its place on the stack, its Cancel item and its view event.

#include "../articles/articles_fixture.h"

#include "core/ZVEndpoints.h"
#include "engagement/AnalyticsServiceClients.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "SampleServer.h"
#include "networking/ZVJsonDownloader.h"
#include "platform/DispatchQueue.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "screens/ZVArticleViewController.h"
#include "screens/ZVSearchViewController.h"
#include "support/SamplePublication.h"

#include <sstream>

namespace {

using platform::Json;

// A search screen that keeps what it would open in the in-app browser.
class RecordingSearch : public ZVSearchViewController {
public:
    RecordingSearch() : ZVSearchViewController("ZVSearchViewController_iPad") {}
    void loadInAppBrowserWithRequest(const platform::UrlRequest& request) override {
        browsed.push_back(request.url.absoluteString());
    }
    std::vector<std::string> browsed;
};

Json item(const std::string& id, const std::string& cid = "7") {
    return Json{{"item_id", id}, {"category_id", cid}, {"item_title", "Harbour " + id}};
}

}  // namespace

class SearchTest : public ArticlesTest {
protected:
    void SetUp() override {
        ArticlesTest::SetUp();
        fillCategory(3, 3);
        ZVDataSourceManager::sharedInstance().setTemplateDictionaryValue(kList, "ZVSearch");
    }
    static std::string searchURL(const std::string& rest) { return ZVDomainURL.value() + "search/40374" + rest; }
    static std::string articleURL(const std::string& list, const std::string& id) {
        return ZVDomainURL.value() + "article/40374/" + list + "/" + id;
    }
    // A search screen on the stack above the opener, its view loaded, showing `results`.
    std::shared_ptr<RecordingSearch> shownSearch(const Json& results) {
        auto search = std::make_shared<RecordingSearch>();
        nav->pushViewController(search, false);
        search->view();
        search->initiateArticlesViewWithDataSource(results);
        loop->drain();
        return search;
    }
    std::shared_ptr<ZVSearchViewController> openedSearch() {
        return std::dynamic_pointer_cast<ZVSearchViewController>(nav->topViewController()->shared_from_this());
    }
    static std::vector<Json> omnitureLines() {
        std::vector<Json> lines;
        std::istringstream in(platform::readFile(ZVAnalyticsClients::logPath()).value_or(""));
        for (std::string line; std::getline(in, line);) {
            auto json = platform::parseJson(line);
            if (json && platform::textForKey(*json, "service") == "omniture") lines.push_back(*json);
        }
        return lines;
    }
    void settleAnalytics() {
        loop->runUntil([] { return platform::BackgroundWork::inFlight() == 0; }, 5);
        loop->drain();
    }
};

// Table test: the term kept for the results page ("searchterm") from the request's last path
// component, unless the opener gave one.
TEST_F(SearchTest, TableTestTheTermComesFromThePathUnescapedAndThePageAloneNamesNone) {
    const struct {
        std::string given;
        std::string url;
        std::string kept;
    } cases[] = {
        {"", searchURL(""), ""},
        {"", searchURL("/harbour%20wall"), "harbour wall"},
        {"", searchURL("/boats?dev=smartphone"), "boats"},
        {"", searchURL("/caf%C3%A9"), "caf\xC3\xA9"},
        {"typed", searchURL("/boats"), "typed"},
        {"40374", searchURL("/boats"), ""},
    };
    for (const auto& c : cases) {
        ZVSearchViewController search("ZVSearchViewController_iPad");
        search.setSearchString(c.given);
        search.saveSearchString(platform::UrlRequest::withString(c.url));
        EXPECT_EQ(search.searchString, c.kept) << c.url;
        EXPECT_EQ(platform::UserDefaults::standardUserDefaults().stringForKey("searchterm"), c.kept) << c.url;
    }
}

// Table test: what an answer of the server gives the results page. Results are listed; a failed,
// stalled, refused or non-JSON answer is no empty result: the page is handed the failure in the
// failure words ({"status":"false","reason":…,"title":…,"message":…}), naming the search, and
// keeps no results.
TEST_F(SearchTest, TableTestAnswersGiveTheirItemsAndFailuresAreToldToThePage) {
    struct Answer {
        int status = 200;
        std::string type = "application/json";
        std::string body{};
        std::optional<long> transportError = std::nullopt;
    };
    const struct {
        const char* what;
        Answer answer;
        size_t results;
        const char* reason;  // nullptr: no failure
        const char* detail;
    } cases[] = {
        {"an array", {.body = Json::array({item("1"), item("2")}).dump()}, 2, nullptr, ""},
        {"an object of items", {.body = Json{{"a", item("1")}, {"b", item("2")}, {"c", Json::object()}}.dump()}, 2, nullptr, ""},
        {"nothing found", {.body = "[]"}, 0, nullptr, ""},
        {"no article's records", {.body = R"({"count":2,"next":"x"})"}, 0, "invalidAnswer", "The search: "},
        {"an error status", {.status = 500, .type = "text/html", .body = "<html><body>Error</body></html>"}, 0, "serverError",
         "The search: HTTP status 500."},
        {"an error page at 200", {.type = "text/html", .body = "<html><body>Maintenance</body></html>"}, 0, "invalidAnswer",
         "The search: the server answered with"},
        {"no JSON", {.body = "{\"results\": ["}, 0, "invalidAnswer", "The search: the server answered with"},
        {"a stall", {.transportError = platform::URLErrorTimedOut}, 0, "timedOut", "The search: the server did not answer in time."},
        {"no server", {.transportError = platform::URLErrorCannotConnectToHost}, 0, "connectionFailed", "The search: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto search = shownSearch(Json::array());
        ZVJsonDownloader answer(ZVDownloadKind::SearchResults);
        if (c.answer.transportError) {
            answer.connectionDidFailWithError(platform::Error(platform::kURLErrorDomain, *c.answer.transportError));
        } else {
            platform::HttpHeaders headers;
            headers.set("Content-Type", c.answer.type);
            answer.connectionDidReceiveResponse(
                platform::UrlResponse(platform::Url(searchURL("/tide")), c.answer.status, std::move(headers)));
            answer.connectionDidReceiveData(c.answer.body);
            answer.connectionDidFinishLoading();
        }
        search->jsonDidFinish(answer);
        loop->drain();
        EXPECT_EQ(search->searchDataSourceItems.size(), c.results);
        EXPECT_FALSE(search->searchExecutionTimeString.empty());
        const std::string page = dynamic_cast<platform::HeadlessWebView&>(*search->searchView->pageWebView()).pageHTML();
        EXPECT_NE(page.find("<body>"), std::string::npos) << "the results page is built: " << page;
        EXPECT_EQ(page.find("Harbour 1") != std::string::npos, c.results > 0) << page;
        EXPECT_EQ(page.find("\"status\":\"false\"") != std::string::npos, c.reason != nullptr) << page;
        if (c.reason) {
            EXPECT_NE(page.find("\"reason\":\"" + std::string(c.reason) + "\""), std::string::npos) << page;
            EXPECT_NE(page.find(c.detail), std::string::npos) << page;
        }
        nav->popViewControllerAnimated(false);
    }
}

// Table test: the answer a search asks the server for is judged as what a search finds. Articles
// found are the results; none found is an answer of its own, no failure; what holds no article's
// records (counts, words) is a failure the page is told, never results.
TEST_F(SearchTest, TableTestTheServersAnswerIsJudgedAsASearchsResults) {
    std::unique_ptr<sampleserver::SampleServer> server;
    ASSERT_NO_FATAL_FAILURE(zvtest::startSampleServer(server));
    const std::string searchPath = platform::Url(server->domainURL()).path() + "ajax/search/*";
    const struct {
        const char* what;
        std::string body;
        size_t results;
        bool failed;
    } cases[] = {
        {"articles found", Json::array({item("1"), item("2")}).dump(), 2, false},
        {"nothing found", "[]", 0, false},
        {"an object of no articles", R"({"count":2,"next":"x"})", 0, true},
        {"a list of words", R"(["Harbour 1","Harbour 2"])", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server->clearRouteKnobs();
        server->addRouteKnob(sampleserver::RouteKnob{.path = searchPath, .body = c.body});
        opener->fetchJson = true;
        opener->displaySearchPageWithRequest(platform::UrlRequest::withString(searchURL("/tide")), "");
        ASSERT_TRUE(loop->runUntil([&] { return dynamic_cast<ZVSearchViewController*>(nav->topViewController()) != nullptr; }, 30));
        auto search = openedSearch();
        loop->drain();
        EXPECT_EQ(search->searchDataSourceItems.size(), c.results);
        const std::string page = dynamic_cast<platform::HeadlessWebView&>(*search->searchView->pageWebView()).pageHTML();
        EXPECT_EQ(page.find("\"status\":\"false\"") != std::string::npos, c.failed) << page;
        nav->popViewControllerAnimated(false);
    }
    zvtest::stopSampleServer(server);
}

TEST_F(SearchTest, ASearchLinkOpensTheScreenAndItIsPushedWhenItsResultsAreIn) {
    opener->fetchJson = false;
    opener->displaySearchPageWithRequest(platform::UrlRequest::withString(searchURL("/tide%20tables")), "");
    loop->drain();
    auto search = openedSearch();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->searchString, "tide tables");
    EXPECT_EQ(search->delegate(), nullptr) << "the opener lets go once it pushed the screen";
    EXPECT_EQ(opener->searchController, nullptr);
    EXPECT_TRUE(opener->view().isUserInteractionEnabled());
    EXPECT_EQ(search->navigationItem().rightBarButtonItem()->systemItem(), platform::BarButtonSystemItem::Cancel);

    // Offline: the no-connection alert of tag 7 and no screen.
    nav->popViewControllerAnimated(false);
    platform::Reachability::setForcedStatus(platform::NotReachable);
    ZVUtilities::getAppDelegate().setIsReachable(false);
    opener->displaySearchPageWithRequest(platform::UrlRequest::withString(searchURL("/tide")), "");
    loop->drain();
    EXPECT_EQ(nav->topViewController(), opener.get());
    const auto alerts = platform::AlertView::visibleAlerts();
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back()->tag(), 7);
}

// A search shows that it waits: from the request on, a turning wheel stands over the screen it was
// started from, which takes no touches; when the answer fails (here no server answers at all) the
// wait ends and the results page tells the failure, not an empty result.
TEST_F(SearchTest, ASearchThatWaitsShowsItsWheelUntilItsFailureIsTold) {
    setSettings(Json{{"Articles_AnimationType", "2"}, {"displayActivityWheel", "true"}});
    const auto turningWheel = [this] {
        for (const auto& view : opener->view().subviews())
            if (auto* wheel = dynamic_cast<platform::ActivityIndicatorView*>(view.get()); wheel && wheel->isAnimating()) return true;
        return false;
    };
    opener->fetchJson = true;
    opener->displaySearchPageWithRequest(platform::UrlRequest::withString(searchURL("/tide")), "");
    EXPECT_TRUE(turningWheel()) << "nothing shows that the search waits";
    EXPECT_FALSE(opener->view().isUserInteractionEnabled());
    ASSERT_TRUE(loop->runUntil([&] { return dynamic_cast<ZVSearchViewController*>(nav->topViewController()) != nullptr; }, 30))
        << "the failed search never showed";
    EXPECT_FALSE(turningWheel()) << "the wait ended";
    auto search = openedSearch();
    loop->drain();
    const std::string page = dynamic_cast<platform::HeadlessWebView&>(*search->searchView->pageWebView()).pageHTML();
    EXPECT_NE(page.find("\"status\":\"false\""), std::string::npos) << page;
    EXPECT_NE(page.find("The search: "), std::string::npos) << page;
}

TEST_F(SearchTest, ResultLinksOpenTheirArticleTheBrowserForAnOutsideArticleAndNothingForAVideo) {
    auto search = shownSearch(Json::array({item("2"), item("3")}));
    search->articlePagingEnabled = false;
    search->fetchJson = true;

    // An article outside the lists: the in-app browser shows it, and no article screen is made.
    search->loadArticlePageForRequest(platform::UrlRequest::withString(articleURL("-1", "88")));
    EXPECT_EQ(search->browsed, std::vector<std::string>{articleURL("-1", "88")});
    EXPECT_EQ(search->articleController, nullptr);

    platform::LogCapture log;
    search->loadArticlePageForRequest(platform::UrlRequest::withString(articleURL("7", "3") + "?articleid=3"));
    EXPECT_EQ(search->articleController, nullptr) << "a video result plays, it opens no article";
    EXPECT_TRUE(log.contains("[BRIDGE] video file")) << "the full-screen player is asked for";

    search->loadArticlePageForRequest(platform::UrlRequest::withString(articleURL("7", "3")));
    auto article = std::dynamic_pointer_cast<ZVArticleViewController>(search->articleController);
    ASSERT_NE(article, nullptr);
    EXPECT_TRUE(article->disableIncrementalFetchOnSwipe);
    const Json list = static_cast<ZVViewController&>(*article).articlesDataSource();
    ASSERT_EQ(list.size(), 1u) << "paging off: the one result";
    EXPECT_EQ(platform::textForKey(list[0], "item_id"), "3");
    EXPECT_FALSE(search->view().isUserInteractionEnabled());

    // Its page reports: the article is pushed and the search takes touches again.
    search->webpageDidFinishLoadWithController(article.get());
    loop->drain();
    EXPECT_EQ(nav->topViewController(), article.get());
    EXPECT_EQ(search->articleController, nullptr);
    EXPECT_TRUE(search->view().isUserInteractionEnabled());
}

TEST_F(SearchTest, AResultNotAmongTheResultsOpensTheArticleFromItsLinkWhenPagingIsOn) {
    auto search = shownSearch(Json::array({item("2")}));
    search->articlePagingEnabled = true;
    search->fetchJson = true;
    search->loadArticlePageForRequest(platform::UrlRequest::withString(articleURL("9", "55")));
    auto article = std::dynamic_pointer_cast<ZVArticleViewController>(search->articleController);
    ASSERT_NE(article, nullptr);
    EXPECT_EQ(static_cast<ZVViewController&>(*article).articlesDataSource(), Json::array({Json::object()}));
    EXPECT_EQ(article->searchArticleLoadURL, articleURL("9", "55"));
}

// A search link that asks to keep the stack ("clearStack=false", as the sample's search box
// does) pushes its results over the screen it was opened from, so that going back returns there;
// without the marker the results replace every screen above the first.
TEST_F(SearchTest, TableTestASearchAskingToKeepTheStackIsPushedOverItsOpener) {
    opener->fetchJson = false;
    nav->setViewControllers({std::make_shared<OpenerScreen>(), opener}, false);
    loop->drain();
    const auto below = nav->viewControllers();
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "clearStack=false" : "no marker");
        opener->displaySearchPageWithRequest(
            platform::UrlRequest::withString(searchURL(keep ? "/tide?clearStack=false" : "/tide")), "");
        loop->drain();
        auto search = openedSearch();
        ASSERT_NE(search, nullptr);
        EXPECT_EQ(search->searchString, "tide");
        const auto stack = nav->viewControllers();
        ASSERT_EQ(stack.size(), keep ? below.size() + 1 : 2u);
        EXPECT_EQ(stack[stack.size() - 2].get(), keep ? opener.get() : below.front().get());
        nav->setViewControllers(below, false);
        loop->drain();
    }
}

TEST_F(SearchTest, ASecondSearchRemovesTheFirstFromBelowItsArticleAndCancelLeaves) {
    auto first = shownSearch(Json::array());
    auto article = std::make_shared<OpenerScreen>();
    nav->pushViewController(article, false);
    auto second = std::make_shared<ZVSearchViewController>("ZVSearchViewController_iPad");
    second->view();
    std::vector<std::string> names;
    for (const auto& s : nav->viewControllers()) names.push_back(s->className());
    EXPECT_EQ(names, (std::vector<std::string>{"ListOpener", "OpenerScreen"}));

    nav->pushViewController(second, false);
    loop->drain();
    ASSERT_EQ(nav->topViewController(), second.get());
    EXPECT_TRUE(second->navigationItem().rightBarButtonItem()->press());
    loop->drain();
    EXPECT_EQ(nav->topViewController(), article.get()) << "a pushed search leaves by going back";
}

TEST_F(SearchTest, TheViewEventCarriesTheTermResultCountAndExecutionTime) {
    setSettings(Json{{"analytics", Json::object()}});
    auto empty = shownSearch(Json::array());
    const Json none = empty->createSearchEventDict();
    EXPECT_FALSE(none.contains("ZelvoSearchResult")) << "nothing found: no count";
    EXPECT_FALSE(none.contains("ZelvoSearchTerm")) << "no term";
    nav->popViewControllerAnimated(false);

    auto search = shownSearch(Json::array());
    search->searchString = "gale";
    ZVJsonDownloader answer(ZVDownloadKind::SearchResults);
    answer.dataSource = Json::array({item("1"), item("2"), item("3")});
    search->jsonDidFinish(answer);
    const Json event = search->createSearchEventDict();
    EXPECT_EQ(platform::textForKey(event, "ZelvoSearchTerm"), "gale");
    EXPECT_EQ(platform::textForKey(event, "ZelvoSearchResult"), "3");
    EXPECT_EQ(platform::textForKey(event, "ZelvoEventTemplateName"), "ZVSearch");
    EXPECT_TRUE(event.contains("ZelvoSearchResultExecutionTime"));

    // Sent when the screen has gone, with what it held then.
    settleAnalytics();
    const size_t before = omnitureLines().size();
    search->viewDidDisappear(false);
    search->searchString = "changed later";
    settleAnalytics();
    const auto lines = omnitureLines();
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_EQ(platform::textForKey(lines.back()["parameters"], "ZelvoSearchTerm"), "gale");
}

TEST(SearchEndpointTest, ResultsOfASearchPageOnTheContentServerOnly) {
    ZVEndpointInputs in{"http://127.0.0.1:8089/6.0/", "", "", "40374"};
    const ZVEndpoints table(in);
    EXPECT_EQ(table.searchResults("http://127.0.0.1:8089/6.0/search/40374/gale?dev=smartphone"),
              "http://127.0.0.1:8089/6.0/ajax/search/40374/gale?dev=smartphone");
    EXPECT_EQ(table.searchResults("http://elsewhere.example/6.0/search/40374/gale"), std::nullopt);
    in.httpsForTokenCalls = true;
    EXPECT_EQ(ZVEndpoints(in).searchResults("http://127.0.0.1:8089/6.0/search/40374/x"),
              "https://127.0.0.1:8089/6.0/ajax/search/40374/x");
}
