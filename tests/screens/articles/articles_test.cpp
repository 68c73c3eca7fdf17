// The article list: reading ids out of content URLs, opening a list and pushing it when its page
// reports, its pages and their templates, paging by swipes, going back, and more articles fetched
// from the local platform server and merged into the list, the model, its cache file and the
// page, or, when the server's answer is no use, the held list handed to the page.

#include "articles_fixture.h"

#include "core/ZVConstants.h"
#include "core/ZVCache.h"
#include "core/ZVEndpoints.h"
#include "networking/ZVDataSource.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/HeadlessWebView.h"
#include "support/SamplePublication.h"

#include <algorithm>

namespace {

using Request = std::optional<platform::UrlRequest>;
Request req(const std::string& url) { return platform::UrlRequest::withString(url); }

// Returns a reference, so an empty history needs the static string to refer to. Otherwise the
// reference points into the page's own history and should be used before more scripts run or the
// history is cleared.
const std::string& lastScript(platform::HeadlessWebView& page) {
    static const std::string none;
    return page.scriptHistory().empty() ? none : page.scriptHistory().back();
}

}  // namespace

TEST(ArticleUrlReaders, ReadIdsAndKindsOutOfContentUrls) {
    using VC = ZVViewController;
    // The last path piece is the article and the one before it the list, with the query left out:
    // 345 and 12 here. The text readers answer nullopt when there is nothing to read, while the
    // index readers answer -1.
    const std::string article = "http://h/6.0/article/40374/12/345?x=1";
    EXPECT_EQ(VC::getArticleIdForRequest(req(article)), "345");
    EXPECT_EQ(VC::getArticlesIDFromRequest(req(article)), "12");
    EXPECT_EQ(VC::getCategoryIndexForRequest(req(article)), 12);
    EXPECT_EQ(VC::getArticleIndexForRequest(req("http://h/a/7")), 7);
    EXPECT_EQ(VC::getArticlesIDFromRequest(req("a/b")), std::nullopt) << "two pieces name no list";
    EXPECT_EQ(VC::getCategoryIndexForRequest(req("a/b")), -1);
    EXPECT_EQ(VC::getArticleIdForRequest(std::nullopt), std::nullopt);
    EXPECT_EQ(VC::getArticleIndexForRequest(std::nullopt), -1);

    // The parameters of this link follow an ampersand with no question mark before them. The link
    // proper ends at the first ampersand, and articleid yields 55 only because the whole counts as
    // a video link; the same parameter on a plain page yields nothing.
    const std::string video = "http://h/v.mp4&imageURL=NO&articleid=55&x";
    EXPECT_TRUE(VC::isVideoURLForRequest(req(video)));
    EXPECT_FALSE(VC::isImageORPhotoURL(req(video)));
    EXPECT_EQ(VC::getVideoAttributeForRequest(req(video)), "55");
    EXPECT_EQ(VC::getVideoLinkStringFromRequest(req(video)), "http://h/v.mp4");
    EXPECT_EQ(VC::getVideoAttributeForRequest(req("http://h/p&articleid=5")), std::nullopt) << "not a video link";
    EXPECT_TRUE(VC::isImageORPhotoURL(req("http://h/p?imageURL=YES")));
    EXPECT_TRUE(VC::isCategoryURLRequest(req("http://h/php_json/categories/4")));

    using Names = std::vector<std::string>;
    // A pair without a name is dropped, so "=z" leaves no gap between tmpl and category. When no
    // name is left at all the answer is nullopt, not an empty list, the same as for a URL without
    // a query.
    EXPECT_EQ(VC::getQueryStringParametersFromString(std::string("http://h/x?tmpl=a&=z&category=5")), (Names{"tmpl", "category"}));
    EXPECT_EQ(VC::getQueryStringParametersFromString(std::string("http://h/x")), std::nullopt);
    EXPECT_EQ(VC::getQueryStringParametersFromString(std::string("http://h/x?=1")), std::nullopt);

    // The rows run through the combinations of a tmpl and a category parameter. withTemplate
    // follows tmpl, sub follows category, and subWithTemplate needs both, so only the first row
    // sets it.
    const struct {
        const char* url;
        bool subWithTemplate, withTemplate, sub;
    } kinds[] = {
        {"http://h/articles/1/7?tmpl=a&x=1&category=5", true, true, true},
        {"http://h/articles/1/7?tmpl=a", false, true, false},
        {"http://h/categories/1?category=5", false, false, true},
        {"http://h/categories/1", false, false, false},
    };
    for (const auto& k : kinds) {
        EXPECT_EQ(VC::isSubCategoryAndCustomTemplateURLRequest(req(k.url)), k.subWithTemplate) << k.url;
        EXPECT_EQ(VC::isCustomCategoryTemplateURLRequest(req(k.url)), k.withTemplate) << k.url;
        EXPECT_EQ(VC::isSubCategoryURLRequest(req(k.url)), k.sub) << k.url;
    }
    EXPECT_FALSE(VC::isCustomCategoryTemplateURLRequest(std::nullopt));
}

TEST_F(ArticlesTest, ACategoryListOpensOffScreenAndIsPushedWhenItsFirstPageReports) {
    fillCategory(5, 5);
    auto list = openList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->articleId, "7");
    EXPECT_EQ(list->articlesDataSource().size(), 5u);
    EXPECT_EQ(list->templateNameOfEntry(0), "first.html");
    // The opener stays locked from the request until the page's report, which keeps a second tap
    // from opening another list meanwhile. The report both pushes the list and unlocks the opener,
    // as checked below.
    EXPECT_FALSE(opener->view().isUserInteractionEnabled());
    ASSERT_NE(list->currentArticleView(), nullptr);
    auto& page = web(list->currentArticleView());
    // Every page gets the whole held list; its template picks its share.
    EXPECT_NE(page.pageHTML().find("t5"), std::string::npos) << page.pageHTML();
    EXPECT_EQ(nav->topViewController(), opener.get()) << "not pushed before its page reports";

    EXPECT_FALSE(page.simulatePageLoad("http://appsurl/finished", platform::NavigationType::Other));
    loop->drain();
    EXPECT_EQ(nav->topViewController(), list.get());
    EXPECT_TRUE(opener->view().isUserInteractionEnabled());
    // Once the list is pushed the opener lets go of it. From here the navigation stack and this
    // test's own pointer keep it alive.
    EXPECT_EQ(opener->articlesController, nullptr);

    // Back returns to the root screen.
    list->back();
    loop->drain();
    EXPECT_EQ(nav->topViewController(), opener.get());
}

TEST_F(ArticlesTest, ARefreshHandsThePagesTheirItemsOnlyThroughTheCallbackARefreshCommandNamed) {
    fillCategory(3, 3);
    auto list = openList();
    ASSERT_NE(list, nullptr);
    auto& page = web(list->currentArticleView());
    // Scripts run while the list was opening would hide the result, so the history is emptied
    // before the first refresh. With no callback named, that refresh must leave it empty.
    page.clearHistory();
    list->refreshWebviewAfterJsonRefresh();
    loop->drain();
    EXPECT_TRUE(page.scriptHistory().empty()) << ::testing::PrintToString(page.scriptHistory());

    ZVUtilities::getAppDelegate().setRefreshCallback("fresh");
    list->refreshWebviewAfterJsonRefresh();
    loop->drain();
    const auto& scripts = page.scriptHistory();
    // The rfind at position 0 is a prefix test. Exactly one script may start with the named
    // callback and an opening bracket, which shows that the items went over as an array and were
    // handed over once.
    ASSERT_EQ(std::count_if(scripts.begin(), scripts.end(), [](const std::string& s) { return s.rfind("oTmpl.fresh([", 0) == 0; }), 1)
        << ::testing::PrintToString(scripts);
    EXPECT_NE(std::find_if(scripts.begin(), scripts.end(), [](const std::string& s) { return s.find("\"t1\"") != std::string::npos; }),
              scripts.end());
}

TEST_F(ArticlesTest, AListMadeForAPopoverTellsItsOpenerInPlaceOfBeingPushed) {
    fillCategory(2, 2);
    auto list = openList();
    ASSERT_NE(list, nullptr);
    // The flag is read when the page reports, so it has to be set before the finished command. The
    // report also resets it, so it serves for one display only.
    list->iSNeedToDisplayAsPoPover = true;
    web(list->currentArticleView()).simulatePageLoad("http://appsurl/finished", platform::NavigationType::Other);
    loop->drain();
    EXPECT_EQ(opener->popovers, std::vector<ZVViewController*>{list.get()});
    EXPECT_TRUE(opener->rendered.empty());
    EXPECT_EQ(nav->topViewController(), opener.get());
    EXPECT_FALSE(list->iSNeedToDisplayAsPoPover);
}

TEST_F(ArticlesTest, WithoutAnArticlesTemplateNothingOpensAndTheOpenerTakesTouchesAgain) {
    // The category exists but is empty, and unlike fillCategory this stores neither list templates
    // nor their settings. The opening therefore stops for want of a template, and the opener has
    // to undo its loading state and its touch lock itself.
    ZVDataSourceManager::sharedInstance().setDataSource(Json::array({Json{{"cid", "7"}, {"7", Json::array()}}}));
    opener->loadArticlesPageWithTemplateName(std::string("first.html"), "7", req(kListUrl));
    loop->drain();
    EXPECT_EQ(opener->articlesController, nullptr);
    EXPECT_FALSE(opener->stillLoading);
    EXPECT_TRUE(opener->view().isUserInteractionEnabled());
    ASSERT_FALSE(platform::AlertView::visibleAlerts().empty());
}

TEST_F(ArticlesTest, PageTemplatesComeFromTheFinishedPageAndSwipesPageThroughThem) {
    fillCategory(5, 5);
    auto list = openList();
    ASSERT_NE(list, nullptr);
    auto& first = web(list->currentArticleView());
    // The list asks the page for its next page's URL when the page reports, so the answer must be
    // in place before the finished command. The tmpl value of that URL becomes the template of
    // entry 1.
    first.setScriptAnswer("getNextPageURL()", "http://h/x?tmpl=second.html");
    first.simulatePageLoad("http://appsurl/finished", platform::NavigationType::Other);
    loop->drain();
    ASSERT_EQ(list->templateNameOfEntry(1), "second.html");
    // The count follows the known templates, not the articles. Five articles at two a page would
    // fill three pages, but only two templates are known so far.
    EXPECT_EQ(list->articlesCount(), 2);

    // A right swipe on the first page does nothing; a left swipe moves to page 1.
    list->swipeRight(platform::Notification{ZVRightSwipNotification, nullptr, {}});
    // Time is virtual here, so a move that runs over time completes only when the loop is
    // advanced. Without this step the unchanged index would prove nothing, since a wrong move
    // might still be pending.
    loop->advance(0.5);
    EXPECT_EQ(list->mCenterIndex, 0);
    list->swipeLeft(platform::Notification{ZVLeftSwipNotification, nullptr, {}});
    loop->advance(0.5);
    loop->drain();
    EXPECT_EQ(list->mCenterIndex, 1);
    EXPECT_EQ(indexOf(list->currentArticleView()), 1);
    EXPECT_EQ(list->currentArticleView()->superview(), list->containerView.get()) << "the new page is on screen";
    // The page just left is kept as the previous neighbour, so the slots now hold index 0 and
    // index 1.
    EXPECT_EQ(indexOf(list->previousArticleView()), 0);
    // The last page: a left swipe does nothing.
    list->swipeLeft(platform::Notification{ZVLeftSwipNotification, nullptr, {}});
    loop->advance(0.5);
    EXPECT_EQ(list->mCenterIndex, 1);
}

TEST_F(ArticlesTest, AMoveOntoALoadingNeighbourWaitsWithTheViewLocked) {
    fillCategory(5, 5);
    auto list = openList();
    ASSERT_NE(list, nullptr);
    web(list->currentArticleView()).setScriptAnswer("getNextPageURL()", "http://h/x?tmpl=second.html");
    web(list->currentArticleView()).simulatePageLoad("http://appsurl/finished", platform::NavigationType::Other);
    loop->drain();
    nav->pushViewController(list, false);
    list->mNextArticleView = list->getNewsArticleViewForIndex(1);
    // Automatic finishing is turned off before the page is configured, because configuring starts
    // the load. In the other order the load could be over by the time of the move, and there would
    // be nothing to wait for.
    web(list->nextArticleView()).setFinishesLoadsAutomatically(false);
    list->configurePageForIndex(*list->mNextArticleView, 1);
    loop->drain();
    ASSERT_TRUE(list->nextArticleView()->isLoading());
    // The move is remembered, not refused. The index stays 0 and the view is locked until the
    // neighbour reports, and then the list goes to page 1 without a second call.
    list->moveToNextArticles();
    EXPECT_EQ(list->mCenterIndex, 0);
    EXPECT_FALSE(list->view().isUserInteractionEnabled());
    // Two separate events are needed: the web view ends its load, and then the page itself reports
    // through the finished command.
    web(list->nextArticleView()).finishPendingLoad();
    web(list->nextArticleView()).simulatePageLoad("http://appsurl/finished", platform::NavigationType::Other);
    loop->drain();
    EXPECT_EQ(list->mCenterIndex, 1);
    EXPECT_TRUE(list->view().isUserInteractionEnabled());
}

TEST_F(ArticlesTest, ThePagerCountsTemplatePagesAndTheSlideshowPage) {
    fillCategory(1, 1);
    auto list = openList();
    ASSERT_NE(list, nullptr);
    auto& app = ZVUtilities::getAppDelegate();
    // With three entries the slideshow adds a page only when the template pages: 4 with paging, 3
    // without. With no entries the count falls back to one page, and the slideshow raises it to 2
    // even without paging. The count therefore does not drop to zero in these cases.
    const struct {
        int entries;
        int viewerType;  // 1 turns the slideshow page on
        bool paging;
        long long count;
    } cases[] = {{3, 2, true, 3}, {3, 1, true, 4}, {3, 1, false, 3}, {0, 2, true, 1}, {0, 1, false, 2}, {0, 2, false, 1}};
    for (const auto& c : cases) {
        // The entries are keyed by page index as text. The object is replaced in each round so
        // that entries of a longer case do not stay behind and raise the count of a shorter one.
        list->multiArticlesTemplate = Json::object();
        for (int i = 0; i < c.entries; ++i) list->multiArticlesTemplate[std::to_string(i)] = Json{{"first.html", Json::object()}};
        app.setImageViewControllerType(c.viewerType);
        // The paging attribute is looked up by template name, so choosing the name chooses the
        // case: fillCategory stores first.html with paging on and single.html with it off.
        list->articlesTemplateName = c.paging ? "first.html" : "single.html";
        EXPECT_EQ(list->articlesCount(), c.count) << c.entries << " entries, viewer " << c.viewerType << ", paging " << c.paging;
    }
}

TEST_F(ArticlesTest, TheVisitEventNamesTheCategoryAndTakesTheFirstCustomKeyAsItsName) {
    fillCategory(2, 2);
    {
        auto list = openList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->eventName, "ZelvoArticlesDisplay");
        // No analytics settings: the common parameters and the category only.
        Json expected = ZVDataSource::getAnalyticsDataDict();
        expected["ZelvoEventCategoryId"] = "7";
        EXPECT_EQ(list->eventDict, expected);
    }
    setSettings(Json{{"Articles_AnimationType", "2"}, {"analytics", Json{{"enabled", "true"}}}});
    auto& source = ZVDataSource::sharedInstance();
    // The order of the keys matters. The first one with the custom prefix names the event, so the
    // default key is passed over, SportsVisit is taken and Later is ignored.
    source.keysArray = Json::array({"default.ZelvoArticlesDisplay", "custom.SportsVisit", "custom.Later"});
    // The values of both keys end up in one dictionary, with the custom prefix cut from their
    // names. A value that starts with default stands for another parameter, so section becomes the
    // category id 7, while home is plain text and is copied as it is.
    source.valuesDict = Json{{"default.ZelvoArticlesDisplay", Json{{"custom.where", "home"}}},
                             {"custom.SportsVisit", Json{{"custom.section", "default.ZelvoEventCategoryId"}}}};
    auto list = openList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->eventName, "custom.SportsVisit");
    EXPECT_EQ(platform::textForKey(list->eventDict, "section"), "7") << list->eventDict.dump();
    EXPECT_EQ(platform::textForKey(list->eventDict, "where"), "home") << list->eventDict.dump();
    EXPECT_EQ(platform::textForKey(list->eventDict, "ZelvoEventTemplateName"), "first.html");
    EXPECT_FALSE(list->eventDict.contains("custom.section"));
}

TEST_F(ArticlesTest, APrefetchedCategoryReplacesItsRootInTheModelAndItsFile) {
    fillCategory(1, 1);
    // Builds the answer as text, since processTheData receives it unparsed. It carries the new
    // category under json, and a skeleton that places sub-category 70 under the root, which is how
    // an id of 70 leads back to root 7.
    const auto answer = [](const std::string& rootId, const std::string& title) {
        return Json{{"json", Json{{"cid", rootId}, {"title", title}, {rootId, Json::array()}}},
                    {"skeleton", Json::array({Json{{"cid", rootId}, {"subcats", Json::array({Json{{"cid", "70"}}})}}})}}
            .dump();
    };
    const std::string folder = ZVCache::sharedCache().getJSONDataStoredPathBase();
    // The data is a pair: the answer's text and the id that was asked for. The refused cases each
    // spoil one part of it: the id is absent, the text is not JSON, the id is nowhere in the
    // skeleton, or the root id would lead out of the folder.
    const struct {
        const char* what;
        Json data;
        bool replaced;
    } cases[] = {
        {"one entry", Json::array({answer("7", "new")}), false},
        {"no JSON", Json::array({"<html>", "7"}), false},
        {"a category of no root", Json::array({answer("7", "new"), "99"}), false},
        {"a root id that is no file name", Json::array({answer("../7", "new"), "../7"}), false},
        {"the root itself", Json::array({answer("7", "new"), "7"}), true},
        {"a sub-category of the root", Json::array({answer("7", "newer"), "70"}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken as a copy in each round, because the call may change the model. The last two cases
        // carry different titles, new and newer, so the second replacement cannot pass on what the
        // first one left.
        const Json before = ZVDataSourceManager::sharedInstance().dataSource();
        opener->processTheData(c.data);
        const Json after = ZVDataSourceManager::sharedInstance().dataSource();
        if (!c.replaced) {
            EXPECT_EQ(after, before);
            continue;
        }
        const Json expected = platform::parseJson(c.data[0].get<std::string>())->at("json");
        EXPECT_EQ(after, Json::array({expected}));
        // The file is named after the root even when the sub-category 70 was asked for, so both
        // replaced cases are read back from the file 7.
        EXPECT_EQ(platform::parseJson(platform::readFile(folder + "/7").value_or("")), expected);
    }
    EXPECT_FALSE(platform::readFile(folder + "/../7")) << "nothing written outside the folder";
}

// ---- fetching from the local platform server -----------------------------------------------------

// The list of the sample's Archive category (45 articles on the server), of which the list holds
// the first few.
class ArticlesFetchTest : public ArticlesTest {
protected:
    void SetUp() override {
        ArticlesTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(zvtest::startSampleServer(server));
        // The maximum of 100 sets the size of a fetch: with 2 held, 98 are asked for. The short
        // request time-out lets the stalled answer of 3000 ms fail without a long wait.
        setSettings(Json{{"Articles_AnimationType", "2"}, {"maxArticles", 100}, {"badNetwork", {{"reqTimeout", 1}}}});
    }
    void TearDown() override {
        // Lets a request still on its way end while the loop and the server are there.
        loop->runUntil([] { return platform::BackgroundWork::inFlight() == 0; }, 10);
        // The download queue may not exist when a test made no request, hence the null check. Its
        // operations must end before the server stops.
        if (auto* json = ZVDataSource::sharedInstance().mJsonDownloaderQueue()) json->waitUntilAllOperationsAreFinished();
        server->stop();
        // The three base URLs are globals that outlive the test, so they are put back once no
        // request can still read them. The base class is torn down last, because the waits above
        // need its loop.
        ZVDomainURL.restoreBuildValue();
        ZVBasePNSURL.restoreBuildValue();
        ZVBaseResourceURL.restoreBuildValue();
        ArticlesTest::TearDown();
    }
    // The list holds the first `held` of the Archive's articles; its templates as fillCategory's.
    static void holdArchive(int held, int perPage = 2, const std::string& fetchAll = "false") {
        // Works on a copy, so the shared sample keeps all its articles. The held count must not
        // exceed the sample's number, or the erased range would start past the end. The total of
        // 45 is stated whatever is held, which tells the list that more exist.
        Json articles = zvtest::samplePublication().articles.at(kArchive);
        articles.erase(articles.begin() + held, articles.end());
        fillCategory(kArchive, articles, 45, perPage, fetchAll);
    }
    std::shared_ptr<ZVArticlesViewController> openArchive() { return openList(kArchive); }
    // Runs the loop until the list's request has been answered.
    void settle(ZVArticlesViewController& list) {
        // Despite its name, mArticlesDownloaded is true while a request is under way and false
        // once it has been answered. With no request running the wait ends at once; the drain then
        // runs what the answer queued.
        loop->runUntil([&] { return !list.mArticlesDownloaded; }, 10);
        loop->drain();
    }
    std::vector<std::string> articlesPaths() const {
        std::vector<std::string> paths;
        for (const auto& record : server->requests())
            if (record.path.find("/getjson/articles/") != std::string::npos) paths.push_back(record.path);
        return paths;
    }
    // A missing file reads as empty text, so a search in it fails as an ordinary expectation and
    // not on an empty optional.
    static std::string storedContent() {
        return platform::readFile(ZVCache::sharedCache().getJSONDataStoredPath()).value_or("");
    }

    static inline const std::string kArchive = "208";
    std::unique_ptr<sampleserver::SampleServer> server;
};

TEST_F(ArticlesFetchTest, APagesFetchMergesTheAnswerIntoListModelAndPageWithApostrophesEscaped) {
    holdArchive(2);
    auto list = openArchive();
    ASSERT_NE(list, nullptr);
    auto& page = web(list->currentArticleView());
    // The false answer means that the page does not navigate: the address is a command to the
    // list, which starts the request.
    EXPECT_FALSE(page.simulatePageLoad("http://appsurl/fetch", platform::NavigationType::Other));
    // A second pull-up while the first is in flight starts nothing and gets the held list.
    page.simulatePageLoad("http://appsurl/fetch", platform::NavigationType::Other);
    settle(*list);
    const auto paths = articlesPaths();
    ASSERT_EQ(paths.size(), 1u) << ::testing::PrintToString(paths);
    EXPECT_EQ(paths[0], "/6.0/getjson/articles/40374/208/2/98") << "held 2, up to the maximum of 100";
    // The server has fewer than the 98 asked for, so the 2 held and the 43 others make 45. A
    // repeated article would push the count above that.
    EXPECT_EQ(list->articlesDataSource().size(), 45u) << "each item once";
    EXPECT_EQ(list->getDataSourceForId(kArchive).size(), 45u) << "merged into the model";
    const std::string last = platform::textForKey(zvtest::samplePublication().articles.at(kArchive).back(), "item_title");
    // Guards the sample itself: without an apostrophe in the last title, the escaping checked
    // below would not be exercised.
    ASSERT_NE(last.find('\''), std::string::npos) << last;
    EXPECT_NE(storedContent().find(last), std::string::npos) << "and into the model's cache file";
    std::string escaped = last;
    // The inserted backslash moves the apostrophe one place on, so the search resumes two places
    // after the find. For a'b the find is at 1, the text becomes a\'b and the search goes on from
    // 3. Resuming any earlier would find the same apostrophe again without end.
    for (size_t at = escaped.find('\''); at != std::string::npos; at = escaped.find('\'', at + 2)) escaped.insert(at, "\\");
    EXPECT_NE(lastScript(page).find(escaped), std::string::npos) << lastScript(page).substr(0, 300);
    EXPECT_EQ(lastScript(page).rfind("setTimeout(function(){ _callback(", 0), 0u);
}

TEST_F(ArticlesFetchTest, BadAnswersKeepTheHeldListModelAndFile) {
    // The path has to match the request exactly, with 2 held and 98 wanted. If the held count or
    // the maximum changes, the knob no longer applies and the server answers normally.
    const std::string route = "/6.0/getjson/articles/40374/208/2/98";
    const struct {
        const char* name;
        sampleserver::RouteKnob knob;
    } answers[] = {
        {"server error", {.path = route, .status = 500}},
        {"an HTML page", {.path = route, .body = "<html>oops</html>", .contentType = "text/html"}},
        {"an object", {.path = route, .body = "{}"}},
        {"malformed JSON", {.path = route, .body = "[{\"item_id\""}},
        {"a stall past the time-out", {.path = route, .delayMs = 3000}},
        {"a dropped connection", {.path = route, .drop = true}},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.name);
        // Each round starts from a fresh model that is saved to the file, so a round that wrongly
        // merged something cannot affect the next. The knobs are cleared for the same reason
        // before the new one is added.
        holdArchive(2);
        ASSERT_TRUE(ZVDataSourceManager::sharedInstance().saveJsonData());
        const std::string fileBefore = storedContent();
        server->clearRouteKnobs();
        server->addRouteKnob(a.knob);
        auto list = openArchive();
        ASSERT_NE(list, nullptr);
        auto& page = web(list->currentArticleView());
        // The capture begins after the list has opened, so the message looked for comes from the
        // failed fetch.
        platform::LogCapture log;
        page.simulatePageLoad("http://appsurl/fetch", platform::NavigationType::Other);
        settle(*list);
        EXPECT_EQ(list->articlesDataSource().size(), 2u);
        EXPECT_EQ(list->getDataSourceForId(kArchive).size(), 2u);
        EXPECT_EQ(storedContent(), fileBefore);
        // The second article is the last one held, so finding its id in the latest script shows
        // that the page received the list up to its end.
        const std::string second = platform::textForKey(list->articlesDataSource()[1], "item_id");
        EXPECT_NE(lastScript(page).find(second), std::string::npos) << "the page gets the held list";
        EXPECT_TRUE(log.contains("Articles of 208")) << "the log says what failed";
        EXPECT_FALSE(list->mArticlesDownloaded);
    }
}

TEST_F(ArticlesFetchTest, AFetchAllTemplateAsksForTheRestUpToItsCountAndHandsItOverWhenThePageFinishes) {
    // With fetchAll on, opening the list is enough to start the request; no fetch command is sent.
    // The template's count of 6 less the 2 held gives the 4 in the path.
    holdArchive(2, 6, "true");
    auto list = openArchive();
    ASSERT_NE(list, nullptr);
    settle(*list);
    const auto paths = articlesPaths();
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], "/6.0/getjson/articles/40374/208/2/4") << "objCnt 6, 2 held";
    EXPECT_EQ(list->articlesDataSource().size(), 6u);
    auto& page = web(list->currentArticleView());
    // The answer arrived before the page was ready to take it, so the list only notes that a
    // handover is due. The finished command carries it out and clears the note.
    EXPECT_TRUE(list->mNeedCall_callbackAfterFetchAll) << "the page has not finished yet";
    page.simulatePageLoad("http://appsurl/finished", platform::NavigationType::Other);
    loop->drain();
    EXPECT_FALSE(list->mNeedCall_callbackAfterFetchAll);
    const std::string sixth = platform::textForKey(list->articlesDataSource()[5], "item_id");
    bool handed = false;
    // The whole history is searched, since other scripts may follow the handover. The quotes
    // around the id keep it from matching inside a longer one.
    for (const auto& script : page.scriptHistory()) handed = handed || script.find("\"" + sixth + "\"") != std::string::npos;
    EXPECT_TRUE(handed);
}

// The list's alert answers: a prompt answers its own page, and the offline retry loads the kept
// request again in the page that made it.
TEST_F(ArticlesTest, AlertAnswersReachThePageThatAsked) {
    fillCategory(2, 2);
    auto list = openList();
    ASSERT_NE(list, nullptr);
    // This page is not one of the list's own, so an answer that went to the list's current page
    // would not show up in its history.
    auto page = std::make_shared<platform::HeadlessWebView>();
    page->setRecordsHistory(true);

    auto prompt = platform::AlertView::create("", "Sure?", list.get(), std::string("Cancel"), {"Ok"});
    prompt->setTag(2342);
    list->keepPromptAnswerTarget(*prompt, *page, "answer");
    // Button 0 is Cancel and button 1 the first of the others, so Ok reaches the kept callback as
    // true.
    list->clickedButtonAtIndex(*prompt, 1);
    EXPECT_EQ(page->scriptHistory(), std::vector<std::string>{"oTmpl['answer'](true)"});

    list->backUpRequestInfo = Json{{kBackUpRequest, "http://127.0.0.1:8089/6.0/favorites/1"}};
    list->setCallingWebView(page.get());
    auto retry = platform::AlertView::create("", "Offline", list.get(), std::string("Cancel"), {"Retry"});
    retry->setTag(14);
    page->clearHistory();
    list->clickedButtonAtIndex(*retry, 1);
    bool loaded = false;
    for (const auto& record : page->loadHistory())
        loaded = loaded || record.request.url.absoluteString() == "http://127.0.0.1:8089/6.0/favorites/1";
    EXPECT_TRUE(loaded);
    // The kept request is used up by the retry, so a later answer cannot load it a second time.
    EXPECT_TRUE(list->backUpRequestInfo.is_null());
    // The list was given a plain pointer, and the local page is destroyed before the local list.
    // Clearing it keeps the list from holding the address of a page that is gone.
    list->setCallingWebView(nullptr);
}

TEST_F(ArticlesTest, TheHorizontalPagerPagesTheListAsItsTemplatesBecomeKnown) {
    setSettings(Json{{"Articles_AnimationType", "3"}, {"pageCountInfo", Json{{"countType", "1"}}}});
    fillCategory(5, 5);
    auto list = openList();
    ASSERT_NE(list, nullptr);
    ESHorizontalBrowserView* pager = list->mHorizontalBrowserView.get();
    ASSERT_NE(pager, nullptr);
    EXPECT_EQ(pager->superview(), list->containerView.get());
    EXPECT_EQ(pager->numberOfItems(), 3) << "three pages while fewer than four templates are known";
    ASSERT_EQ(list->currentArticleView(), pager->viewAtIndex(0));
    // The pager returns plain views, so the cast also proves that page 1 is an article view. The
    // pager made it before its template was known, and the same view is filled later, not
    // replaced.
    auto* second = dynamic_cast<ZVNewsArticleView*>(pager->viewAtIndex(1));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->needUpdate) << "its template is not known yet";

    // The first page names the next page's template when it reports: the pager fills page 1.
    auto& first = web(list->currentArticleView());
    first.setScriptAnswer("getNextPageURL()", "http://h/x?tmpl=second.html");
    first.simulatePageLoad("http://appsurl/finished", platform::NavigationType::Other);
    loop->drain();
    EXPECT_EQ(nav->topViewController(), list.get()) << "pushed when its first page reported";
    EXPECT_FALSE(second->needUpdate);
    EXPECT_EQ(second->templateName(), "second.html");
    web(second).simulatePageLoad("http://appsurl/finished", platform::NavigationType::Other);
    loop->drain();

    // A drag is given as the offset to reach: one width is page 1 and two widths are page 2. Page
    // 2 stays out of reach because the second page named no next template.
    const double width = pager->scrollView().bounds().width();
    pager->scrollView().simulateDrag({width, 0});
    loop->drain();
    EXPECT_EQ(list->mCenterIndex, 1);
    EXPECT_EQ(list->currentArticleView(), second);
    ASSERT_NE(list->pageController, nullptr);
    EXPECT_EQ(list->pageController->selectedPageIndex, 1);
    // Page 2 has no template: the reader cannot swipe onto it.
    pager->scrollView().simulateDrag({2 * width, 0});
    loop->drain();
    EXPECT_EQ(list->mCenterIndex, 1);
}

TEST_F(ArticlesTest, TheHomeListOpensOnItsSlideshowAndSwipesToItsPagesAndBack) {
    fillCategory(4, 4);
    auto& app = ZVUtilities::getAppDelegate();
    app.setImageViewControllerType(1);
    auto list = std::make_shared<ZVArticlesViewController>();
    // The list is built by hand to make it a home list. Its flag, request, template and category
    // are set before view() is called, as is the viewer type, so the first layout already includes
    // the slideshow.
    list->isHomeViewController = true;
    list->urlString = kListUrl;
    list->setWebRequest(platform::UrlRequest::withString(kListUrl));
    list->articlesTemplateName = "first.html";
    list->articleId = "7";
    nav->pushViewController(list, false);
    list->view();
    loop->drain();
    ASSERT_TRUE(list->isSlideshowShown());
    EXPECT_EQ(list->splashViewController()->splashView->superview(), list->containerView.get());
    ASSERT_NE(list->nextArticleView(), nullptr) << "the first template page waits beside the slideshow";
    // The slideshow takes index 0, which moves the first template page to index 1.
    EXPECT_EQ(indexOf(list->nextArticleView()), 1);
    EXPECT_EQ(list->previousArticleView(), nullptr);

    auto& center = platform::NotificationCenter::defaultCenter();
    list->viewWillAppear(false);
    // The swipes go through the notification centre here, where the earlier paging test calls the
    // handlers directly. viewWillAppear comes before them, as it would on screen.
    center.postNotificationName(ZVLeftSwipNotification);
    loop->advance(1);
    expectSlotsAround(*list, 1);
    EXPECT_EQ(list->previousArticleView(), nullptr) << "the slideshow is no page view";
    center.postNotificationName(ZVRightSwipNotification);
    loop->advance(1);
    EXPECT_TRUE(list->isSlideshowShown());
    EXPECT_EQ(indexOf(list->nextArticleView()), 1);
    // Off the home list there is no slideshow.
    app.setImageViewControllerType(2);
    // This list differs from the first in two ways: it is opened by the opener without the home
    // flag, and the viewer type is no longer 1.
    auto plain = openList();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->splashViewController(), nullptr);
}
