// The road of a category tap, headless, in virtual time, against the local platform server: the
// whole launch to the home page, a tap on the Archive category (more articles than the launch
// brings), its list pushed once its page reports, the page's data requests answered from the held
// list, by the server and offline, more articles fetched as the pages run out and merged into the
// list, the model and its cache file, the list's next-page templates, and back to the home page.

#include "appshell/launch/launch_fixture.h"

#include "platform/ui/HeadlessWebView.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZVArticlesViewController.h"
#include "screens/ZVHomeViewController.h"
#include "screens/ZVNewsArticleView.h"

namespace {

using platform::Json;

// The long list of the sample: 45 articles, 20 of which the launch brings.
const std::string kArchive = "208";

platform::HeadlessWebView& pageOf(ZVNewsArticleView* view) {
    EXPECT_NE(view, nullptr);
    auto* page = dynamic_cast<platform::HeadlessWebView*>(view ? view->pageWebView() : nullptr);
    EXPECT_NE(page, nullptr);
    return *page;
}

// The arguments of every "oTmpl.<callback>(…)" answer the page got, in order.
std::vector<Json> argumentsTo(const platform::HeadlessWebView& page, const std::string& callback) {
    std::vector<Json> found;
    const std::string head = "oTmpl." + callback + "(";
    for (const std::string& script : page.scriptHistory()) {
        if (script.rfind(head, 0) != 0 || script.back() != ')') continue;
        std::string value = script.substr(head.size(), script.size() - head.size() - 1);
        for (size_t at = value.find("<\\/"); at != std::string::npos; at = value.find("<\\/", at)) value.erase(at + 1, 1);
        found.push_back(platform::parseJson("[" + value + "]").value_or(Json::array({Json("unreadable")})));
    }
    return found;
}

// The first argument of every such answer: the value the page asked for.
std::vector<Json> answersTo(const platform::HeadlessWebView& page, const std::string& callback) {
    std::vector<Json> found;
    for (const Json& arguments : argumentsTo(page, callback)) found.push_back(arguments.at(0));
    return found;
}

size_t countIn(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The length of the article list of category `cid` anywhere in `tree`; 0 when there is none.
size_t listLength(const Json& tree, const std::string& cid) {
    if (tree.is_object()) {
        if (const auto it = tree.find(cid); it != tree.end() && it->is_array()) return it->size();
        for (const auto& [key, value] : tree.items())
            if (const size_t n = listLength(value, cid)) return n;
    } else if (tree.is_array()) {
        for (const auto& value : tree)
            if (const size_t n = listLength(value, cid)) return n;
    }
    return 0;
}

class ListRoadTest : public LaunchTest {
protected:
    // The launch to the home page (call through ASSERT_NO_FATAL_FAILURE).
    void launchToHomePage() {
        ASSERT_NO_FATAL_FAILURE(launchOnceToHomePage());
        nav = delegate().navController();
        ASSERT_NE(nav, nullptr);
        home = std::dynamic_pointer_cast<ZVHomeViewController>(nav->topViewControllerShared());
        ASSERT_NE(home, nullptr);
        server->clearRequests();
    }

    // The home page's card of a category, clicked; the list being made, its first page loaded.
    std::shared_ptr<ZVArticlesViewController> tapCategory(const std::string& cid) {
        auto& page = pageOf(home->currentArticleView());
        const std::string url = server->domainURL() + "articles/" + publication.netId + "/" + cid + "?tmpl=list.html";
        EXPECT_FALSE(page.simulatePageLoad(url, platform::NavigationType::LinkClicked)) << "the reader opens it";
        loop->drain();
        return std::dynamic_pointer_cast<ZVArticlesViewController>(home->articlesController);
    }
    // The list page's script reports that it has rendered.
    void reportFinished(ZVNewsArticleView* view) {
        pageOf(view).simulatePageLoad("http://appsurl/finished", platform::NavigationType::Other);
        loop->drain();
    }
    void settleList(ZVArticlesViewController& list) {
        ASSERT_TRUE(runUntil([&] { return !list.mArticlesDownloaded; }, 30));
        settle();
    }
    static void setOffline() {
        platform::Reachability::setForcedStatus(platform::NotReachable);
        ZVUtilities::getAppDelegate().setIsReachable(false);
    }
    // The length of the Archive's list in the model's cache file.
    static size_t storedArchiveLength() {
        const auto text = platform::readFile(ZVCache::sharedCache().getJSONDataStoredPath());
        return listLength(platform::parseJson(text.value_or("")).value_or(Json()), kArchive);
    }
    long articlesRequests() const { return countRequests("/getjson/articles/"); }

    std::shared_ptr<platform::NavigationController> nav;
    std::shared_ptr<ZVHomeViewController> home;
};

TEST_F(ListRoadTest, ACategoryTapPushesItsListThatPagesFetchesAndGoesBackHome) {
    ASSERT_NO_FATAL_FAILURE(launchToHomePage());
    auto list = tapCategory(kArchive);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->articleId, kArchive);
    EXPECT_EQ(list->articlesDataSource().size(), 20u) << "what the launch brought";
    EXPECT_EQ(list->totalNoOfArticles, 45);
    EXPECT_EQ(nav->topViewController(), home.get()) << "not pushed before its page reports";
    auto& first = pageOf(list->currentArticleView());
    EXPECT_NE(first.pageHTML().find("harbourmaster"), std::string::npos) << "the page holds the articles";

    // The page names its next page; its report pushes the list, and with two pages of ten the
    // twenty held articles are all shown, so the list asks the server for the next twenty.
    first.setScriptAnswer("getNextPageURL()", server->domainURL() + "articles/" + publication.netId + "/208?tmpl=list.html");
    reportFinished(list->currentArticleView());
    EXPECT_EQ(nav->topViewController(), list.get());
    EXPECT_EQ(list->templateNameOfEntry(1), "list.html");
    EXPECT_EQ(list->articlesCount(), 2);
    ASSERT_NO_FATAL_FAILURE(settleList(*list));
    EXPECT_GE(firstRequest("/getjson/articles/" + publication.netId + "/208/20/20"), 0) << ::testing::PrintToString(requestPaths());
    EXPECT_EQ(list->articlesDataSource().size(), 40u);
    EXPECT_EQ(list->getDataSourceForId(kArchive).size(), 40u) << "merged into the model";
    EXPECT_EQ(storedArchiveLength(), 40u) << "and into its cache file";
    // Each page loaded the list template once: after the fetch the pages take the longer list in
    // place (the page beside, still loading when the answer came, once it reports finished).
    auto templateLoads = [](ZVNewsArticleView* view) {
        const auto& loads = pageOf(view).loadHistory();
        return std::count_if(loads.begin(), loads.end(), [](const platform::WebView::LoadRecord& r) {
            return r.kind == platform::WebView::LoadRecord::Kind::HTMLString && r.html.find("harbourmaster") != std::string::npos;
        });
    };
    EXPECT_EQ(templateLoads(list->currentArticleView()), 1);
    ASSERT_NE(list->nextArticleView(), nullptr);
    EXPECT_EQ(templateLoads(list->nextArticleView()), 1);
    reportFinished(list->nextArticleView());
    EXPECT_EQ(templateLoads(list->nextArticleView()), 1);
    const auto& scripts = pageOf(list->nextArticleView()).scriptHistory();
    const auto pushed = std::find_if(scripts.begin(), scripts.end(), [](const std::string& s) { return s.rfind("_callback(", 0) == 0; });
    ASSERT_NE(pushed, scripts.end()) << ::testing::PrintToString(scripts);
    EXPECT_EQ(countIn(*pushed, "\"item_id\""), 40u) << "the page beside has the longer list";

    // The page's data requests: a count it holds is answered at once, a larger one by the server.
    first.clearHistory();
    EXPECT_FALSE(first.simulatePageLoad("http://appsurl/getjson/articles/208?callback=gotList&cnt=5"));
    ASSERT_EQ(answersTo(first, "gotList").size(), 1u);
    EXPECT_EQ(answersTo(first, "gotList")[0].size(), 5u);
    EXPECT_EQ(articlesRequests(), 1);
    EXPECT_FALSE(first.simulatePageLoad("http://appsurl/getjson/articles/208?callback=gotMore&cnt=45"));
    ASSERT_TRUE(runUntil([&] { return !answersTo(first, "gotMore").empty(); }, 30));
    EXPECT_EQ(answersTo(first, "gotMore")[0].size(), 45u);
    EXPECT_EQ(articlesRequests(), 2);
    EXPECT_EQ(list->getDataSourceForId(kArchive).size(), 45u);
    settle();

    // The list's own pull-up now finds the rest in the model and asks nobody.
    first.clearHistory();
    EXPECT_FALSE(first.simulatePageLoad("http://appsurl/fetch", platform::NavigationType::Other));
    loop->drain();
    ASSERT_FALSE(first.scriptHistory().empty());
    EXPECT_NE(first.scriptHistory().back().find(R"(harbourmaster\'s log)"), std::string::npos)
        << "apostrophes reach the page escaped";
    EXPECT_EQ(articlesRequests(), 2);

    // A swipe turns to the second page, which names a third.
    auto& second = pageOf(list->nextArticleView());
    second.setScriptAnswer("getNextPageURL()", server->domainURL() + "articles/" + publication.netId + "/208?tmpl=list.html");
    reportFinished(list->nextArticleView());
    list->swipeLeft(platform::Notification{ZVLeftSwipNotification, nullptr, {}});
    loop->advance(0.5);
    loop->drain();
    EXPECT_EQ(list->mCenterIndex, 1);
    EXPECT_EQ(list->templateNameOfEntry(2), "list.html");

    // The template's back link returns to the home page.
    EXPECT_FALSE(pageOf(list->currentArticleView()).simulatePageLoad("http://appsurl/back"));
    loop->advance(1);
    loop->drain();
    EXPECT_EQ(nav->topViewController(), home.get());
}

TEST_F(ListRoadTest, OfflineThePagesDataRequestGetsTheHeldListWithTheAlertUnlessItAsksForSilence) {
    ASSERT_NO_FATAL_FAILURE(launchToHomePage());
    auto list = tapCategory(kArchive);
    ASSERT_NE(list, nullptr);
    reportFinished(list->currentArticleView());
    ASSERT_NO_FATAL_FAILURE(settleList(*list));
    auto& page = pageOf(list->currentArticleView());
    const size_t held = list->getDataSourceForId(kArchive).size();
    const long asked = articlesRequests();
    setOffline();
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "with the alert");
        for (const auto& alert : platform::AlertView::visibleAlerts()) alert->dismissWithClickedButtonIndex(0, false);
        loop->drain();
        page.clearHistory();
        EXPECT_FALSE(page.simulatePageLoad(std::string("http://appsurl/getjson/articles/208?callback=gotMore&cnt=45") +
                                           (silent ? "&alertNoInternet=false" : "")));
        loop->drain();
        const auto got = argumentsTo(page, "gotMore");
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].at(0).size(), held);
        EXPECT_EQ(got[0].size(), 2u) << "the held list comes with its failure";
        EXPECT_EQ(alertShown(10), !silent);
    }
    EXPECT_EQ(articlesRequests(), asked);
}

TEST_F(ListRoadTest, AFetchAllTemplateBringsItsCountAndHandsItToThePageOnceItHasRendered) {
    // The publication's list template shows all its articles on one page: it asks for thirty.
    std::string& body = publication.templates.at("articles").at(0).body;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"objCnt/10", "objCnt/30"}, {"paging/true", "paging/false"},
                                   {"fetchAll/false", "fetchAll/true"}}) {
        const size_t at = body.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        body.replace(at, from.size(), to);
    }
    ASSERT_NO_FATAL_FAILURE(launchToHomePage());

    auto list = tapCategory(kArchive);
    ASSERT_NE(list, nullptr);
    ASSERT_NO_FATAL_FAILURE(settleList(*list));
    EXPECT_GE(firstRequest("/getjson/articles/" + publication.netId + "/208/20/10"), 0) << ::testing::PrintToString(requestPaths());
    EXPECT_EQ(list->articlesDataSource().size(), 30u);
    EXPECT_EQ(storedArchiveLength(), 30u);
    EXPECT_TRUE(list->mNeedCall_callbackAfterFetchAll) << "the page has not rendered yet";
    auto& page = pageOf(list->currentArticleView());
    page.clearHistory();
    reportFinished(list->currentArticleView());
    EXPECT_FALSE(list->mNeedCall_callbackAfterFetchAll);
    size_t handed = 0;
    for (const std::string& script : page.scriptHistory())
        if (script.rfind("setTimeout(function(){ _callback(", 0) == 0) handed = countIn(script, "\"item_id\"");
    EXPECT_EQ(handed, 30u) << "the page gets all thirty";
    EXPECT_EQ(nav->topViewController(), list.get());
}

TEST_F(ListRoadTest, AnIssueDownloadFromTheHomePageHandsOverItsArticlesAndIsRecordedForItsDelete) {
    ASSERT_NO_FATAL_FAILURE(launchToHomePage());
    auto& page = pageOf(home->currentArticleView());
    const struct {
        const char* what;
        const char* id;
        long requests;  // article requests it makes
    } cases[] = {
        {"a category the content holds whole", "101", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        page.clearHistory();
        server->clearRequests();
        EXPECT_FALSE(page.simulatePageLoad(std::string("http://appsurl/download/") + c.id + "?callback=kept&preloadImages=false"));
        ASSERT_TRUE(runUntil([&] { return !answersTo(page, "kept").empty(); }, 30));
        settle();
        const auto kept = answersTo(page, "kept");
        ASSERT_EQ(kept.size(), 1u) << ::testing::PrintToString(page.scriptHistory());
        const Json articles = ZVDataSourceManager::sharedInstance().getAllArticlesForCategoryID(c.id);
        ASSERT_FALSE(articles.empty());
        const auto answer = std::find_if(page.scriptHistory().begin(), page.scriptHistory().end(),
                                         [](const std::string& script) { return script.rfind("oTmpl.kept(", 0) == 0; });
        EXPECT_EQ(answer->rfind("oTmpl.kept(true,[{", 0), 0u) << "the articles come with the answer: " << *answer;
        EXPECT_EQ(articlesRequests(), c.requests);
        const Json recorded = platform::UserDefaults::standardUserDefaults().arrayForKey("CatDownloaded").value_or(Json::array());
        EXPECT_NE(std::find(recorded.begin(), recorded.end(), Json(c.id)), recorded.end()) << recorded.dump();

        page.clearHistory();
        EXPECT_FALSE(page.simulatePageLoad(std::string("http://appsurl/delete/") + c.id + "?callback=gone"));
        EXPECT_EQ(page.scriptHistory(), std::vector<std::string>{"oTmpl.gone(true)"});
    }
    // A category that was never kept: the page hears that nothing was deleted.
    page.clearHistory();
    EXPECT_FALSE(page.simulatePageLoad("http://appsurl/delete/101?callback=gone"));
    EXPECT_EQ(page.scriptHistory(), std::vector<std::string>{"oTmpl.gone(false)"});
}

// A category that holds one article at launch (the app setting "fetch" brings one of each) and
// more on the server: the list a click opens holds that one, and its page's "fetch" asks the
// server for as many more as the reader keeps (100), from the one held, and gets them all.
TEST_F(ListRoadTest, AFetchOnAListHoldingTheOneArticleOfTheLaunchAsksTheServerForTheRest) {
    auto settings = platform::parseJson(publication.tabletSettings);
    ASSERT_TRUE(settings && settings->contains("fetch"));
    (*settings)["fetch"] = 1;
    publication.tabletSettings = settings->dump();
    // One page that shows what it gets: no paging request of the list's own.
    std::string& body = publication.templates.at("articles").at(0).body;
    const size_t paging = body.find("paging/true");
    ASSERT_NE(paging, std::string::npos);
    body.replace(paging, std::string("paging/true").size(), "paging/false");
    ASSERT_NO_FATAL_FAILURE(launchToHomePage());

    const struct {
        const char* what;
        std::string cid;
        size_t total;
    } cases[] = {
        {"a root category", "104", 6},
        {"a subcategory", kArchive, 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server->clearRequests();
        auto list = tapCategory(c.cid);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->articlesDataSource().size(), 1u) << "what the launch brought";
        EXPECT_EQ(list->totalNoOfArticles, static_cast<long long>(c.total));
        reportFinished(list->currentArticleView());
        ASSERT_NO_FATAL_FAILURE(settleList(*list));
        ASSERT_EQ(articlesRequests(), 0) << ::testing::PrintToString(requestPaths());

        auto& page = pageOf(list->currentArticleView());
        page.clearHistory();
        EXPECT_FALSE(page.simulatePageLoad("http://appsurl/fetch", platform::NavigationType::Other));
        ASSERT_TRUE(runUntil([&] { return list->articlesDataSource().size() == c.total; }, 30))
            << ::testing::PrintToString(requestPaths());
        settle();
        EXPECT_GE(firstRequest("/getjson/articles/" + publication.netId + "/" + c.cid + "/1/99"), 0)
            << ::testing::PrintToString(requestPaths());
        EXPECT_EQ(articlesRequests(), 1);
        size_t handed = 0;
        for (const std::string& script : page.scriptHistory())
            if (script.rfind("setTimeout(function(){ _callback(", 0) == 0) handed = countIn(script, "\"item_id\"");
        EXPECT_EQ(handed, c.total) << "the page gets the whole list";
        EXPECT_EQ(list->getDataSourceForId(c.cid).size(), c.total) << "merged into the model";

        // Back to the home page for the next category.
        EXPECT_FALSE(page.simulatePageLoad("http://appsurl/back"));
        loop->advance(1);
        loop->drain();
        ASSERT_EQ(nav->topViewController(), home.get());
    }
}

}  // namespace
