// The pager's page changes on an article screen: the reading-time events of the pages left, the
// application's current article, and the incremental fetch that appends the category's further
// articles from the content model.

#include "pager_fixture.h"

#include "core/ZVDataSourceManager.h"
#include "media/ESHorizontalBrowserArticleScreen.h"
#include "platform/ui/NavigationController.h"
#include "templates/ZVViewController.h"

namespace {

using Json = platform::Json;

// Makes articles from "a" plus `from` up to, but without, "a" plus `to`: articles(0, 10) holds a0
// to a9. Index and id number agree in a list from 0, which the tests use to tell which article
// sits where.
Json articles(int from, int to) {
    Json list = Json::array();
    for (int i = from; i < to; ++i) list.push_back(Json{{"item_id", "a" + std::to_string(i)}, {"item_title", "t"}});
    return list;
}

// An article screen of category 7 paging its list through the pager.
class PagingArticleScreen : public ZVViewController,
                      public ESHorizontalBrowserArticleScreen,
                      public ESHorizontalBrowserViewDatasource,
                      public ESHorizontalBrowserViewDelegate {
public:
    std::string className() const override { return "ArticleScreen"; }
    ZVScreenKind screenKind() const override { return ZVScreenKind::Article; }

    Json articlesDataSource() const override { return list; }
    void setArticlesDataSource(Json value) override { list = std::move(value); }
    // Keeps a missing start time apart from a given one, since the first page is reported without
    // any.
    void sendArticleAnalyticsWithTime(const Json& article, const std::optional<std::string>& startTime) override {
        events.emplace_back(platform::textForKey(article, "item_id"), startTime);
    }
    bool incrementalFetchOnScrollDisabled() const override { return fetchDisabled; }
    bool isAdIndex(int32_t index) override { return adPages.count(index) > 0; }

    long numberOfItemsInBrowserView(ESHorizontalBrowserView&) override { return static_cast<long>(list.size()); }
    std::shared_ptr<platform::View> browserViewItemForIndex(ESHorizontalBrowserView&, long) override {
        return std::make_shared<ZVNewsArticleView>(platform::Rect(0, 0, 320, 480));
    }
    // With the template question declined, the pager fills pages without asking whether their
    // template is known.
    bool respondsTo(ESHorizontalBrowserCall call) const override {
        return call != ESHorizontalBrowserCall::isTemplateAvailableForIndex && call != ESHorizontalBrowserCall::didTapItemAtIndex;
    }
    void updateDataForViewAtIndex(platform::View& view, long) override {
        // Marks each page finished as soon as it is filled; an unfinished page would bounce the
        // swipes of these tests back.
        if (auto* page = dynamic_cast<ZVNewsArticleView*>(&view); page && page->webPage()) page->webPage()->isAppsURLFinishCalled = true;
    }

    // Ten articles on the screen against the 45 that SetUp puts in the model leave something to
    // append.
    Json list = articles(0, 10);
    bool fetchDisabled = false;
    std::set<int32_t> adPages;
    std::vector<std::pair<std::string, std::optional<std::string>>> events;
};

class FavouritesScreen : public ZVViewController {
public:
    ZVScreenKind screenKind() const override { return ZVScreenKind::Favorites; }
};

class PagerFetchTest : public PagerTest {
protected:
    // The base comes first because it resets the process state, and the application delegate and
    // the data source are filled after that. The 7 in the request's path matches the cid
    // setCategory stores.
    void SetUp() override {
        PagerTest::SetUp();
        screen = std::make_shared<PagingArticleScreen>();
        screen->setWebRequest(platform::UrlRequest::withString("http://127.0.0.1:8089/6.0/articles/7/a0"));
        // The plain controller at the bottom matters: one test swaps it for a favourites screen,
        // which stops the fetch.
        nav = std::make_shared<platform::NavigationController>(std::make_shared<ZVViewController>());
        nav->pushViewController(screen, false);
        ZVUtilities::getAppDelegate().setNavController(nav);
        setCategory(45, articles(0, 45));
    }
    void TearDown() override {
        // The application delegate outlives the test, so it must let go of the controllers made
        // here.
        ZVUtilities::getAppDelegate().setNavController(nullptr);
        PagerTest::TearDown();
    }
    // The server states the category's total on its first article.
    static void setCategory(int total, Json list) {
        // The total is stored as text on the first article, so the list needs at least one. The
        // list is a copy; the caller's stays as it was.
        list[0]["total_records"] = std::to_string(total);
        ZVDataSourceManager::sharedInstance().setDataSource(Json::array({Json{{"cid", "7"}, {"7", list}}}));
    }
    // Advancing by the delay fills the neighbours, which also marks them finished, so the next
    // swipe can move onto them.
    void makeOnScreen(int32_t start) {
        pager = ESHorizontalBrowserView::create(platform::Rect(0, 0, W, 480), screen.get(), screen.get(), start);
        loop->advance(ESHorizontalBrowserView::kNeighbourFillDelay);
    }
    // The tests take the pager's registration with the application delegate as the sign that a
    // fetch started, even one that adds nothing.
    bool fetched() const { return ZVUtilities::getAppDelegate().horizontalBrowser() == pager; }

    std::shared_ptr<PagingArticleScreen> screen;
    std::shared_ptr<platform::NavigationController> nav;
};

TEST_F(PagerFetchTest, TheFetchStartsOnTheThirdPageFromTheEndAndOnTheLast) {
    setCategory(10, articles(0, 10));  // nothing more to append: the trigger alone is seen
    for (int page : {6, 7, 8, 9}) {
        ZVUtilities::getAppDelegate().setHorizontalBrowser(nullptr);
        // Starting one page earlier makes a single swipe arrive on `page`. Of ten pages, 7 is the
        // third from the end and 9 the last; 6 and 8 must start nothing.
        makeOnScreen(page - 1);
        swipe(1);
        ASSERT_EQ(pager->mCurrentIndex, page);
        EXPECT_EQ(fetched(), page == 7 || page == 9) << page;
        EXPECT_FALSE(ZVUtilities::getAppDelegate().swipeFetchInProgress()) << "a fetch with nothing to add ends: " << page;
        EXPECT_EQ(screen->list.size(), 10u);
    }
}

TEST_F(PagerFetchTest, NearTheEndTheNextTwentyArticlesOfTheModelAreAppended) {
    // One swipe from 6 arrives on page 7, the third from the end of ten.
    makeOnScreen(6);
    swipe(1);
    // Ten held plus twenty appended: a10 to a29 are new, and a30 to a44 stay in the model for
    // later.
    ASSERT_EQ(screen->list.size(), 30u);
    EXPECT_EQ(platform::textForKey(screen->list[10], "item_id"), "a10");
    EXPECT_EQ(platform::textForKey(screen->list[29], "item_id"), "a29");
    EXPECT_EQ(pager->cateId, "7");
    EXPECT_EQ(pager->scrollView().contentSize().width, 30 * W);
    EXPECT_FALSE(ZVUtilities::getAppDelegate().swipeFetchInProgress());
    // The reader goes on past the old end.
    for (int i = 0; i < 3; ++i) swipe(1);
    // Three swipes from page 7 arrive on the first appended article. With 30 pages the third from
    // the end is now page 27, so no further fetch starts on the way.
    EXPECT_EQ(pager->mCurrentIndex, 10);
}

TEST_F(PagerFetchTest, NoFetchFromFavouritesWithTheSwitchOffOrWhileOneRuns) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"favourites below", [this] { nav->setViewControllers({std::make_shared<FavouritesScreen>(), screen}, false); }},
        {"switch off", [this] { pager->disableIncrementalFetchOnSwipe = true; }},
        {"a fetch runs", [] { ZVUtilities::getAppDelegate().setSwipeFetchInProgress(true); }},
        {"the screen fetches no more", [this] { screen->fetchDisabled = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the case before changed on the screen, which is shared by the rounds; the
        // pager is made anew.
        screen->list = articles(0, 10);
        screen->fetchDisabled = false;
        makeOnScreen(6);
        // Runs after the pager is made, since one case sets a switch on that pager, and before the
        // swipe that would start the fetch.
        c.arrange();
        swipe(1);
        EXPECT_EQ(pager->mCurrentIndex, 7);
        // The model holds 45 articles, so an unchanged length means the fetch was held back and
        // not that there was nothing to add.
        EXPECT_EQ(screen->list.size(), 10u);
        // Both settings live outside the pager and would otherwise hold back the fetch in the next
        // round as well.
        ZVUtilities::getAppDelegate().setSwipeFetchInProgress(false);
        nav->setViewControllers({std::make_shared<ZVViewController>(), screen}, false);
    }
}

TEST_F(PagerFetchTest, AListsWholeListAppendsOnlyArticlesNotHeldYet) {
    makeOnScreen(0);
    auto& app = ZVUtilities::getAppDelegate();
    // Registered by hand, because no swipe has started a fetch here and the finished list has to
    // find its way to this pager.
    app.setHorizontalBrowser(pager);
    Json whole = articles(0, 14);
    whole.push_back(Json{{"item_title", "no id"}});
    // The list now has 16 entries: a0 to a13, one without an id, and a12 again. Ten are held
    // already, the one without an id and the repeat are skipped, so a10 to a13 bring the count to
    // 14.
    whole.push_back(whole[12]);
    app.swipeFetchFinished(whole);
    ASSERT_EQ(screen->list.size(), 14u);
    EXPECT_EQ(platform::textForKey(screen->list[13], "item_id"), "a13");
    EXPECT_EQ(pager->scrollView().contentSize().width, 14 * W);
    // The same list delivered twice adds nothing the second time.
    app.swipeFetchFinished(whole);
    EXPECT_EQ(screen->list.size(), 14u);
}

TEST_F(PagerFetchTest, ThePageLeftIsReportedWithThePagersStartTime) {
    makeOnScreen(0);
    swipe(1);
    ASSERT_EQ(screen->events.size(), 1u);
    EXPECT_EQ(screen->events[0].first, "a0");
    EXPECT_FALSE(screen->events[0].second) << "the first page counts from the screen's own start";
    ASSERT_TRUE(pager->startTimeString());
    EXPECT_TRUE(ZVUtilities::getAppDelegate().currArticleDict().is_null()) << "no preview: no current article";
    // The page left is reported with the time it was shown from, taken before the move starts
    // the next page's time (the two differ when the move crosses a second).
    const auto shownFrom = pager->startTimeString();
    // The copy above is needed because this swipe replaces the pager's start time with that of the
    // next page.
    swipe(1);
    ASSERT_EQ(screen->events.size(), 2u);
    EXPECT_EQ(screen->events[1].first, "a1");
    EXPECT_EQ(screen->events[1].second, shownFrom);
    // A move reports the page it leaves too; a bounce back reports nothing.
    pager->moveToIndex(3, true);
    loop->drain();
    ASSERT_EQ(screen->events.size(), 3u);
    EXPECT_EQ(screen->events[2].first, "a2");
    // A fifth of a page, 64 points, is too little to turn it, so page 3 stays and no page has been
    // left.
    swipe(0.2);
    EXPECT_EQ(screen->events.size(), 3u);
}

TEST_F(PagerFetchTest, LeavingAnAdPageSendsNoArticleEventAndRestartsTheClock) {
    screen->adPages = {1};
    makeOnScreen(1);
    // Leaves ad page 1 for page 2. No event goes out, but the start time is set anew, so the time
    // spent on the ad is not counted for a2.
    swipe(1);
    EXPECT_TRUE(screen->events.empty());
    EXPECT_TRUE(pager->startTimeString());
    swipe(-1);
    ASSERT_EQ(screen->events.size(), 1u);
    EXPECT_EQ(screen->events[0].first, "a2");
}

}  // namespace
