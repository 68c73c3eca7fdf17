// The favourites screen: its page layout (split rule, page counts, slices) with a seeded random
// source, and its load paths (cache, server, device mode with nothing stored, failures) with the
// refresh mark.

#include "templates/screen/screen_fixture.h"

#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager+BackupPages.h"
#include "core/ZVDataSourceManager.h"
#include "platform/Values.h"
#include "screens/ZVFavoriteViewController.h"
#include "screens/ZVNewsArticleView.h"
#include "support/SamplePublication.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::Json;

// Builds one template settings object, such as {"three": {"pObjCnt": "3"}}. The count is stored as
// a string, the same shape that setSettings receives elsewhere in these tests.
Json entry(const std::string& name, int items) {
    return Json{{name, Json{{"pObjCnt", std::to_string(items)}}}};
}

// The ids run from "1" to the count in list order, so the favourite at index n has item_id n + 1;
// the slice checks rely on this. A count of 0 gives an empty array, not null.
Json favourites(int count) {
    Json list = Json::array();
    for (int i = 1; i <= count; ++i) list.push_back(Json{{"item_id", std::to_string(i)}, {"category_id", "1"}});
    return list;
}

// Gives the screen its candidates and favourites directly, with no load and no view. It lays out
// no pages itself: a test must still call randomizeTheTemplateArrayForCount or set the layout by
// hand.
std::shared_ptr<ZVFavoriteViewController> layoutScreen(const Json& candidates, int count, std::deque<int64_t> draws) {
    auto screen = std::make_shared<ZVFavoriteViewController>("ZVFavoriteViewController_iPad");
    screen->articlesTemplates = candidates;
    screen->mFavoritesDataSource = favourites(count);
    // The queue is shared so that every copy of the random source takes from the same draws. It is
    // a deque behind a pointer, which also lets the non-mutable lambda pop from it.
    auto queue = std::make_shared<std::deque<int64_t>>(std::move(draws));
    screen->randomSource = [queue](int64_t bound) {
        // Once the scripted draws run out the source answers 0, so a test lists only the draws
        // that matter to it.
        if (queue->empty()) return int64_t(0);
        const int64_t next = queue->front();
        queue->pop_front();
        // The remainder keeps a draw below the bound, as a real source would; the bound must not
        // be 0.
        return next % bound;
    };
    return screen;
}

// Reads back how many favourites each page really shows, which on a partly filled last page is
// less than its template's count.
std::vector<int64_t> pageSizes(ZVFavoriteViewController& screen) {
    std::vector<int64_t> sizes;
    for (int64_t p = 0; p < screen.getFavoritesPageCount(); ++p)
        sizes.push_back(static_cast<int64_t>(screen.getItemForIndex(p)->size()));
    return sizes;
}

class FavouritesLayoutTest : public ScreenTest {};

// Table test: the pages laid out for N favourites over candidates of 3 and 4 items, by the first
// draw; the sizes are what each page shows.
TEST_F(FavouritesLayoutTest, TableTestTheSplitRuleLaysOutTheLastPages) {
    // Draw 0 stands for "three" and draw 1 for "four". With 10 favourites and draw 1, a page of 4
    // leaves 6, which splits exactly into 3 + 3. With 9, the 5 left over take the pair 3 + 3,
    // whose last page then shows only 2. With 4, the exact count wins although draw 0 would point
    // at "three".
    const Json threeAndFour = Json::array({entry("three", 3), entry("four", 4)});
    const struct {
        int count;
        int64_t firstDraw;
        std::vector<std::string> templates;
        std::vector<int64_t> shown;
    } cases[] = {
        {10, 0, {"three", "three", "four"}, {3, 3, 4}},
        {10, 1, {"four", "three", "three"}, {4, 3, 3}},
        // 5 left after a page of 4: no exact count, no pair, no larger count; the first pair above.
        {9, 1, {"four", "three", "three"}, {4, 3, 2}},
        // Fewer than a page: one random page, partly filled.
        {2, 1, {"four"}, {2}},
        {2, 0, {"three"}, {2}},
        // Exactly one candidate's count.
        {4, 0, {"four"}, {4}},
        {0, 0, {}, {}},
    };
    for (const auto& c : cases) {
        auto screen = layoutScreen(threeAndFour, c.count, {c.firstDraw});
        // This call fixes the layout; the page count, template names and slices below all read
        // what it left, so it has to come first.
        screen->randomizeTheTemplateArrayForCount(c.count);
        std::vector<std::string> names;
        for (int64_t p = 0; p < screen->getFavoritesPageCount(); ++p) names.push_back(*screen->getTemplateNameForIndex(p));
        EXPECT_EQ(names, c.templates) << c.count << " favourites, first draw " << c.firstDraw;
        EXPECT_EQ(pageSizes(*screen), c.shown) << c.count << " favourites, first draw " << c.firstDraw;
    }
}

TEST_F(FavouritesLayoutTest, SlicesFollowTheLayoutAndSameCountsPickFirstForExactFitLastForSplits) {
    auto screen = layoutScreen(Json::array({entry("a3", 3), entry("b4", 4)}), 10, {});
    // Sets the layout by hand, so the slices can be checked without the split rule. Pages of 3, 4
    // and 3 put the start of page 2 at index 7, which holds item_id "8".
    screen->randomArticlesTemplateAttributes = Json::array({entry("a3", 3), entry("b4", 4), entry("a3", 3)});
    const Json page2 = *screen->getItemForIndex(2);
    ASSERT_EQ(page2.size(), 3u);
    EXPECT_EQ(page2[0]["item_id"], "8");
    EXPECT_EQ(page2[2]["item_id"], "10");
    EXPECT_TRUE(screen->getItemForIndex(7)->empty()) << "a page beyond the layout is empty";
    EXPECT_FALSE(screen->getTemplateNameForIndex(3));
    // The arguments are a start and a length. A start at the end of the 10 favourites gives an
    // empty array, and 5 items asked from index 9 are cut to the single one left.
    EXPECT_EQ(screen->getItemForIndexRange(10, 3), Json::array());
    EXPECT_EQ(screen->getItemForIndexRange(9, 5).size(), 1u);

    auto twins = layoutScreen(Json::array({entry("first", 3), entry("second", 3)}), 3, {});
    // Two candidates of the same size show which one is picked. Page 0 is read straight after the
    // exact-fit check, with no randomize call before it, and must be the first twin.
    EXPECT_TRUE(twins->isItemInRange(3));
    EXPECT_EQ(*twins->getTemplateNameForIndex(0), "first");
    // The argument here is an item count, not a page number: 3 matches both twins and the last one
    // is returned.
    EXPECT_EQ(twins->getDictinoryForIndex(3)->begin().key(), "second");
    // 6 is met exactly by the pair 3 + 3, and 2 is covered by a single page of 3. The largest pair
    // reaches only 6, so 7 has no answer.
    EXPECT_EQ(twins->getSeperatedIndexForIndex(6), (std::vector<int64_t>{3, 3}));
    EXPECT_EQ(twins->getSeperatedIndexForIndex(2), (std::vector<int64_t>{3}));
    EXPECT_FALSE(twins->getSeperatedIndexForIndex(7)) << "nothing reaches 7";
    EXPECT_EQ(twins->getArticlesRandomNumberForIndex(0), -1);
}

TEST_F(FavouritesLayoutTest, TemplatesThatHoldNoItemAreNoCandidatesSoTheLayoutEnds) {
    // Type 5 is the slot the favourites templates are read from. A page that holds 0 items would
    // never lower the number of favourites left to place, so the layout could not finish with it
    // as a candidate.
    ZVDataSourceManager::sharedInstance().setSettings(
        Json::array({Json{{"ZVFavorites", Json{{"pObjCnt", "0"}}}}, Json{{"category_x", Json{{"pObjCnt", "4"}}}},
                     Json{{"four", Json{{"pObjCnt", "4"}}}}}),
        5);
    auto screen = layoutScreen(Json::array(), 9, {});
    screen->setGeneralFavoritesTemplate();
    // Only one of the three settings stays a candidate. Its count is 4, so 9 favourites fill two
    // pages and leave 1 for the third.
    ASSERT_EQ(screen->articlesTemplates.size(), 1u);
    screen->randomizeTheTemplateArrayForCount(9);
    EXPECT_EQ(pageSizes(*screen), (std::vector<int64_t>{4, 4, 1}));
}

// Table test: pages without paging, by "objCnt" of the favourites template.
TEST_F(FavouritesLayoutTest, TableTestPageCountsWithoutPaging) {
    // The page count is rounded up: 5 favourites at two a page need 3 pages. A missing "objCnt" or
    // a missing template entry also falls back to two a page, and an empty list still counts as
    // one page.
    const struct {
        int count;
        Json attributes;
        int64_t pages;
    } cases[] = {
        {5, Json::array({Json{{"ZVFavorites", Json{{"objCnt", "2"}}}}}), 3},
        {5, Json::array({Json{{"ZVFavorites", Json::object()}}}), 3},
        {5, Json::array(), 3},
        // No item per page would divide by zero: two a page.
        {5, Json::array({Json{{"ZVFavorites", Json{{"objCnt", "0"}}}}}), 3},
        {8, Json::array({Json{{"ZVFavorites", Json{{"objCnt", "4"}}}}}), 2},
        {0, Json::array({Json{{"ZVFavorites", Json{{"objCnt", "4"}}}}}), 1},
    };
    for (const auto& c : cases) {
        ZVDataSourceManager::sharedInstance().setSettings(c.attributes, 5);
        auto screen = layoutScreen(Json::array(), c.count, {});
        EXPECT_EQ(screen->favoritesCount(), c.pages) << c.count << " " << c.attributes.dump();
    }
}

// ---- loading ------------------------------------------------------------------------------------

class Opener : public TestScreen {
public:
    using TestScreen::TestScreen;
    void favoritesPageDidFinishLoadWithController(ZVViewController*) override { ++rendered; }
    void showFavoritesDownloadError() override { ++errors; }
    int rendered = 0;
    int errors = 0;
};

class FavouritesLoadingTest : public ScreenTest {
protected:
    void SetUp() override {
        // The base set-up goes first because the opener is pushed on the navigation stack, where
        // it stays beneath any screen pushed later.
        ScreenTest::SetUp();
        opener = std::make_shared<Opener>("Opener");
        nav->pushViewController(opener, false);
    }
    void TearDown() override {
        // Only some tests start a server, so the pointer may be null here; it is stopped before
        // the base tears down the rest.
        if (server) server->stop();
        ScreenTest::TearDown();
    }
    // Opens a screen as the app would. Whatever decides the load path (settings, stored list,
    // template, ZVDomainURL) must be in place before this call, because asking for the view starts
    // the load. In device mode the screen is already built when it returns.
    std::shared_ptr<ZVFavoriteViewController> open() {
        auto screen = std::make_shared<ZVFavoriteViewController>("ZVFavoriteViewController_iPad");
        screen->setWebRequest(platform::UrlRequest::withString(ZVDomainURL.value() + "favorites/40374"));
        screen->setDelegate(opener.get());
        screen->view();
        return screen;
    }
    // Puts the favourites template in the model so that no template download is needed. The text
    // and the attributes carry the same settings, and their 4 items a page explain the page counts
    // in the tests below.
    static void templateInModel() {
        ZVDataSourceManager::sharedInstance().setTemplateDictionaryValue(
            Json("<html><!-- CONTROL_SETTINGS\nobjCnt/4\npObjCnt/4\npaging/true\n-->{jsonStr}</html>"), "ZVFavorites");
        ZVDataSourceManager::sharedInstance().setFavoritesTemplateAttribute(Json{{"objCnt", "4"}, {"pObjCnt", "4"}, {"paging", "true"}});
    }
    std::shared_ptr<Opener> opener;
    std::unique_ptr<sampleserver::SampleServer> server;
};

TEST_F(FavouritesLoadingTest, DeviceModeWithNothingStoredBuildsAnEmptyScreen) {
    setSettings(Json{{"enableFavICloudStorage", "true"}});
    templateInModel();
    auto screen = open();
    // Both flags are checked without running the loop: with device storage on and the template at
    // hand, the load ends inside open().
    EXPECT_EQ(screen->favType.listReady, 1);
    EXPECT_EQ(screen->favType.templateReady, 1);
    ASSERT_NE(screen->currentArticleView(), nullptr) << "the screen is built over an empty list";
    EXPECT_EQ(screen->favoritesDataSource(), Json::array());
    // With paging an empty list has no page at all, unlike the count without paging, which is at
    // least 1.
    EXPECT_EQ(screen->getFavoritesPageCount(), 0);
}

TEST_F(FavouritesLoadingTest, TheStoredListIsTakenAndPagedWithoutAskingTheServer) {
    // The server is started only to record requests; the empty request list below shows that the
    // stored copy was enough.
    ASSERT_NO_FATAL_FAILURE(zvtest::startSampleServer(server));
    templateInModel();
    Json stored = favourites(6);
    ASSERT_TRUE(ZVCache::sharedCache().storeDataOfTypeForPath(stored.dump(), ZVCacheDirectoryJSONData, kFavoritePath));
    auto screen = open();
    EXPECT_EQ(screen->favoritesDataSource()->size(), 6u);
    // 6 favourites over the one template of 4 items make two pages, the second showing the 2 left
    // over.
    EXPECT_EQ(screen->getFavoritesPageCount(), 2);
    EXPECT_EQ(screen->getItemForIndex(1)->size(), 2u);
    EXPECT_TRUE(server->requests().empty());
    ASSERT_NE(screen->currentArticleView(), nullptr);
}

// The first render reaches the opener once; with "backupArticlePage" it also renders an article
// page in advance for the article the reader may open from the list.
TEST_F(FavouritesLoadingTest, TheFirstRenderReachesTheOpenerOnceAndPreparesAnArticlePageWhenAsked) {
    for (const bool backup : {false, true}) {
        SCOPED_TRACE(backup ? "backup pages on" : "backup pages off");
        // The data source manager is shared between passes, so a backup page left from an earlier
        // one would make the check at the end meaningless.
        removeBackupPageOfType(ZVDataSourceManager::sharedInstance(), 3, "story.html");
        opener->rendered = 0;
        setSettings(backup ? Json{{"enableFavICloudStorage", "true"}, {"backupArticlePage", "true"}}
                           : Json{{"enableFavICloudStorage", "true"}});
        templateInModel();
        ZVDataSourceManager::sharedInstance().setTemplateDictionaryValue(
            Json::array({Json{{"story.html", "<html>story</html>"}}}), "ZVArticle");
        auto screen = open();
        ASSERT_NE(screen->currentPageWebView(), nullptr);
        screen->loadTimeOutForPage(screen->currentPageWebView());
        // The second call repeats the end of the page load on purpose: the opener must still have
        // been told only once.
        screen->loadTimeOutForPage(screen->currentPageWebView());
        loop->drain();
        EXPECT_EQ(opener->rendered, 1);
        auto page = getNewsArticleForType(ZVDataSourceManager::sharedInstance(), 3, "story.html");
        EXPECT_EQ(page != nullptr, backup);
        if (page) {
            EXPECT_TRUE(page->isBackUpPage());
        }
    }
}

TEST_F(FavouritesLoadingTest, ServerModeBuildsFromTheServersListAndStoresIt) {
    ASSERT_NO_FATAL_FAILURE(zvtest::startSampleServer(server));
    sampleserver::RouteKnob knob;
    // No device storage is set here, so the list is asked from the server, by POST. The template
    // is already in the model, which leaves the list as the only thing to wait for.
    knob.method = "POST";
    knob.path = "/6.0/getjson/favorites/*";
    knob.body = favourites(3).dump();
    server->addRouteKnob(knob);
    templateInModel();
    auto screen = open();
    loop->runUntil([&] { return screen->favType.listReady == 1; }, 10);
    EXPECT_EQ(screen->favoritesDataSource()->size(), 3u);
    ASSERT_NE(screen->currentArticleView(), nullptr);
    // Reads the list through the static accessor rather than the screen, which shows it was kept
    // beyond this screen.
    EXPECT_EQ(ZVViewController::getFavItemsList()->size(), 3u);
}

// Table test: a list or template that does not come reaches the opener as a download error; an
// answer that is no list keeps the stored copy.
TEST_F(FavouritesLoadingTest, TableTestFailedDownloadsReachTheOpener) {
    const struct {
        const char* what;
        const char* path;
        std::optional<int> status;
        std::optional<std::string> body;
        bool templateThere;
    } cases[] = {
        {"list 500", "/6.0/getjson/favorites/*", 500, std::nullopt, true},
        {"list in HTML", "/6.0/getjson/favorites/*", std::nullopt, std::string("<html>maintenance</html>"), true},
        // The template's URL has the platform's double "/" before "favorites".
        {"template 500", "/6.0//favorites/*", 500, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets a server of its own, so the route answers set for one row cannot reach the
        // next.
        ASSERT_NO_FATAL_FAILURE(zvtest::startSampleServer(server));
        sampleserver::RouteKnob knob;
        knob.path = c.path;
        knob.status = c.status;
        knob.body = c.body;
        knob.contentType = "text/html";
        server->addRouteKnob(knob);
        // Drops the template left by the row before; otherwise the last row would find it in the
        // model and never ask for it.
        ZVDataSourceManager::sharedInstance().setTemplateDictionary(Json::object());
        if (c.templateThere) templateInModel();
        else {
            // The list comes from the cache; only the template is asked for.
            ASSERT_TRUE(ZVCache::sharedCache().storeDataOfTypeForPath(favourites(1).dump(), ZVCacheDirectoryJSONData, kFavoritePath));
        }
        opener->errors = 0;
        auto screen = open();
        loop->runUntil([&] { return opener->errors > 0; }, 10);
        EXPECT_EQ(opener->errors, 1);
        EXPECT_EQ(screen->currentArticleView(), nullptr) << "nothing built";
        server->stop();
        server.reset();
        // Empties the stored list for the next row. The second row still expects its list download
        // to fail, so a stored "[]" must not keep the screen from asking the server.
        ASSERT_TRUE(ZVCache::sharedCache().storeDataOfTypeForPath("[]", ZVCacheDirectoryJSONData, kFavoritePath));
    }
}

TEST_F(FavouritesLoadingTest, TheRefreshMarkWaitsForTheListAgainAndIsClearedByTheReload) {
    setSettings(Json{{"enableFavICloudStorage", "true"}});
    templateInModel();
    auto screen = open();
    EXPECT_FALSE(screen->shouldControllerLoadAgain());
    screen->setNeedToRefreshFavorites(true);
    // Setting the mark also takes back the list's ready flag, so the screen cannot be built again
    // from the old list.
    EXPECT_EQ(screen->favType.listReady, 0);
    EXPECT_TRUE(screen->shouldControllerLoadAgain());
    // Stored after the first load and before the reload, so the 2 items below can only come from
    // the second read.
    ASSERT_TRUE(ZVCache::sharedCache().storeDataOfTypeForPath(favourites(2).dump(), ZVCacheDirectoryJSONData, kFavoritePath));
    screen->loadWebRequest();
    EXPECT_FALSE(screen->needToRefreshFavorites());
    EXPECT_EQ(screen->favoritesDataSource()->size(), 2u);
    // A screen whose view must load again anyway is not reloaded for the mark.
    screen->setNeedToRefreshFavorites(true);
    screen->setShouldControllerLoadAgain(true);
    // The getter is no plain read of the value set above: it answers true for the refresh mark
    // only while the view is not already due to load again.
    EXPECT_FALSE(screen->shouldControllerLoadAgain());
}

TEST_F(FavouritesLoadingTest, ADownloadedTemplateKeepsItsPageSettingsWithTheFavourites) {
    ASSERT_NO_FATAL_FAILURE(zvtest::startSampleServer(server));
    // With the list in the cache and no template in the model, only the template is downloaded.
    ASSERT_TRUE(ZVCache::sharedCache().storeDataOfTypeForPath(favourites(1).dump(), ZVCacheDirectoryJSONData, kFavoritePath));
    const Json homeSettings = Json::array({Json{{"home.html", Json{{"objCnt", "8"}}}}});
    // Settings under type 1 act as a marker: they must come through unchanged when the favourites
    // template's own settings are stored.
    ZVDataSourceManager::sharedInstance().setSettings(homeSettings, 1);
    auto screen = open();
    loop->runUntil([&] { return screen->favType.templateReady == 1; }, 10);
    EXPECT_EQ(ZVDataSourceManager::sharedInstance().getTemplateArrtibutesOfType(1), homeSettings) << "the home pages' stay";
    const auto favouritesSettings = ZVDataSourceManager::sharedInstance().getFavoritesTemplateArrtibutes();
    ASSERT_TRUE(favouritesSettings);
    EXPECT_EQ((*favouritesSettings)[0]["ZVFavorites"]["pObjCnt"], "4");
    ASSERT_NE(screen->currentArticleView(), nullptr);
    EXPECT_EQ(screen->getFavoritesPageCount(), 1);
}

}  // namespace

namespace {

// An article link of a favourites page opens the article screen over the favourites (or the one
// content item when the favourites lack it); an id found nowhere opens nothing.
TEST_F(FavouritesLoadingTest, AnArticleLinkOpensTheArticleScreenOverTheFavourites) {
    setSettings(Json{{"enableFavICloudStorage", "true"}});
    templateInModel();
    // Set before open(), which builds its request from it, and needed for the links below to count
    // as the server's own.
    ZVDomainURL = "http://127.0.0.1:8089/6.0/";
    // Item 77 exists only in the content, not among the favourites 1 to 3. Its link therefore
    // opens the article screen over that single item, while item 2 opens it over all 3 favourites.
    ZVDataSourceManager::sharedInstance().setDataSource(Json::array(
        {Json{{"cid", 1}, {"1", Json::array({Json{{"item_id", "77"}, {"category_id", "1"}}})}}}));
    ASSERT_TRUE(ZVCache::sharedCache().storeDataOfTypeForPath(favourites(3).dump(), ZVCacheDirectoryJSONData, kFavoritePath));
    auto screen = open();
    const struct {
        const char* url;
        size_t articles;  // 0: nothing opened
    } cases[] = {
        {"http://127.0.0.1:8089/6.0/article/40374/1/2", 3},
        {"http://127.0.0.1:8089/6.0/article/40374/1/77", 1},
        {"http://127.0.0.1:8089/6.0/article/40374/1/404", 0},
        // Not an article of our server: ignored.
        {"http://elsewhere.example/article/1/2", 0},
    };
    for (const auto& c : cases) {
        // Clears the article screen of the row before, so a link that opens nothing cannot pass on
        // an old one.
        screen->articleController.reset();
        screen->loadArticlePageForRequest(platform::UrlRequest::withString(c.url));
        if (c.articles == 0) {
            EXPECT_EQ(screen->articleController, nullptr) << c.url;
            continue;
        }
        ASSERT_NE(screen->articleController, nullptr) << c.url;
        EXPECT_EQ(screen->articleController->screenKind(), ZVScreenKind::Article);
        EXPECT_EQ(screen->articleController->articlesDataSource().size(), c.articles) << c.url;
    }
}

}  // namespace

namespace {

// The screen's own alert answers: a prompt reaches its page (the screen stays), another alert's
// second button takes the user back.
TEST_F(FavouritesLoadingTest, APromptAnsweredOnTheScreenReachesItsPage) {
    setSettings(Json{{"enableFavICloudStorage", "true"}});
    templateInModel();
    auto screen = open();
    // Pushed above the opener, so that going back can be seen as the opener becoming the top
    // screen.
    nav->pushViewController(screen, false);
    auto page = std::make_shared<platform::HeadlessWebView>();
    auto prompt = platform::AlertView::create("t", "m", screen.get(), std::string("No"), {"Yes"});
    prompt->setTag(2342);
    // Ties the alert to a page and a prompt name before it is shown. Button 0 is "No", so pressing
    // button 1 answers true, and the script runs on this page rather than on the screen's own.
    screen->keepPromptAnswerTarget(*prompt, *page, "asked");
    prompt->show();
    prompt->pressButtonAtIndex(1);
    EXPECT_EQ(page->scriptHistory(), std::vector<std::string>{"oTmpl['asked'](true)"});
    EXPECT_EQ(nav->topViewController(), screen.get());
    // No answer target is kept for this alert, so its button 1 takes the way back instead of
    // running a script.
    auto other = platform::AlertView::create("t", "m", screen.get(), std::string("No"), {"Ok"});
    other->setTag(1);
    other->show();
    other->pressButtonAtIndex(1);
    loop->drain();
    EXPECT_EQ(nav->topViewController(), opener.get());
}

}  // namespace
