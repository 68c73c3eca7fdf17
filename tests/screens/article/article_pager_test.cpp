// The article screen in scroll mode (the default): the horizontal pager holds its pages. Opening
// off screen through the pager, reader drags, the page's "next" and "prev", jumps within the
// list, the list growing from the content model near its end, the page left's analytics and the
// popover opening, in virtual time.

#include "article_fixture.h"

#include "engagement/AnalyticsServiceClients.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "screens/ZVGestureRecognizerView.h"

namespace {

using Json = platform::Json;

}  // namespace

// The base fixture sets up first and the mode is written after it, so the "3" stands whatever that
// set-up stored. Under this mode the screen builds its pager.
class ArticlePagerTest : public ArticleTest {
protected:
    void SetUp() override {
        ArticleTest::SetUp();
        setSettings(Json{{"Article_AnimationType", "3"}});
    }

    // Lets a pager move (slide or jump) run to its end.
    void runMove() {
        // Virtual time has to pass the delay of a jump as well as the slide itself. The extra 0.1
        // puts the clock beyond the end of the move, and the drain then runs what the move has
        // queued.
        loop->advance(ESHorizontalBrowserView::kJumpDelay + ESHorizontalBrowserView::kMoveDuration + 0.1);
        loop->drain();
    }

    // The title is looked for with its quotes, so "t1" does not match a page showing "t10". A null
    // page answers false, so a missing neighbour fails the check instead of crashing the test.
    static bool shows(ZVNewsArticleView* page, const std::string& title) {
        return page && web(page).pageHTML().find("\"" + title + "\"") != std::string::npos;
    }
};

TEST_F(ArticlePagerTest, TheArticleOpensInThePagerAndDragsShowTheNextAndPreviousArticle) {
    fillArticles(6, 6);
    auto screen = openArticle("3");
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->mHorizontalBrowserView, nullptr);
    EXPECT_EQ(screen->mHorizontalBrowserView->superview(), screen->containerView.get());
    EXPECT_EQ(pagerOf(*screen).numberOfItems(), 6);
    // Ids count from 1 and indexes from 0, so article "3" is item 2.
    EXPECT_EQ(pagerOf(*screen).mCurrentIndex, 2);
    ASSERT_EQ(screen->currentArticleView(), slot(*screen, 2));
    EXPECT_TRUE(shows(screen->currentArticleView(), "t3"));
    EXPECT_EQ(nav->topViewController(), opener.get()) << "built off screen";

    // The push waits for this report: up to here the opener is still the top screen.
    finish(screen->currentArticleView());
    EXPECT_EQ(nav->topViewController(), screen.get());
    settleNeighbours(*screen);
    EXPECT_EQ(screen->nextArticleView(), slot(*screen, 3));
    EXPECT_EQ(screen->previousArticleView(), slot(*screen, 1));
    EXPECT_TRUE(shows(screen->nextArticleView(), "t4"));
    screen->viewWillAppear(false);
    auto* gestures = dynamic_cast<ZVGestureRecognizerView*>(&screen->view());
    ASSERT_NE(gestures, nullptr);
    // A recognizer left on the screen's own view would compete with the pager's scroll view for
    // the same drag.
    EXPECT_TRUE(gestures->gestureRecognizers().empty()) << "the pager takes the swipes";

    platform::LogCapture log;
    drag(*screen, 1);
    expectSlotsAround(*screen, 3);
    EXPECT_TRUE(shows(screen->currentArticleView(), "t4"));
    // The page left's event reaches the local analytics client (off the main thread).
    const std::string record = ZVAnalyticsClients::logPath();
    // The record is written on another thread, so the file is polled for up to 5 seconds; a file
    // not there yet reads as empty text and means another try. The id looked for is 3, the article
    // left, not 4, the one arrived at.
    EXPECT_TRUE(loop->runUntil(
        [&] { return platform::readFile(record).value_or("").find("\"ZelvoEventArticleId\":\"3\"") != std::string::npos; }, 5))
        << "the page left's event";
    settleNeighbours(*screen);
    drag(*screen, -1);
    settleNeighbours(*screen);
    // Two drags back from item 3 end on item 1, which holds "t2".
    drag(*screen, -1);
    expectSlotsAround(*screen, 1);
    EXPECT_TRUE(shows(screen->currentArticleView(), "t2"));
}

TEST_F(ArticlePagerTest, NextAndPrevFromThePageMoveThePagerAndStopAtTheEnds) {
    fillArticles(3, 3);
    auto screen = showArticle("2");
    ASSERT_NE(screen, nullptr);
    settleNeighbours(*screen);

    // False means that the web view does not follow the address. The screen takes it as a command
    // and moves the pager from item 1 to item 2.
    EXPECT_FALSE(web(screen->currentArticleView()).simulatePageLoad("http://appsurl/next", platform::NavigationType::LinkClicked));
    runMove();
    expectSlotsAround(*screen, 2);
    EXPECT_EQ(pagerOf(*screen).mCurrentIndex, 2);
    EXPECT_TRUE(shows(screen->currentArticleView(), "t3"));

    // The last article: the pager is not asked to move.
    screen->moveToNextArticle();
    // This is asked before time runs on: after runMove a move that had started would be over and
    // look like none.
    EXPECT_FALSE(pagerOf(*screen).isMovingToNextOrPrevPage());
    runMove();
    EXPECT_EQ(screen->mCenterIndex, 2);

    EXPECT_FALSE(web(screen->currentArticleView()).simulatePageLoad("http://appsurl/prev"));
    runMove();
    // The page's own "prev" led from item 2 to item 1, and this direct call leads on to item 0, so
    // both ways into the move are covered.
    screen->moveToPrevArticle();
    runMove();
    expectSlotsAround(*screen, 0);
    screen->moveToPrevArticle();
    runMove();
    EXPECT_EQ(screen->mCenterIndex, 0) << "the first article: nothing";
}

TEST_F(ArticlePagerTest, ALinkToAnArticleOfTheSameListJumpsThroughThePager) {
    fillArticles(8, 8);
    auto screen = showArticle("2");
    ASSERT_NE(screen, nullptr);
    settleNeighbours(*screen);
    EXPECT_FALSE(web(screen->currentArticleView()).simulatePageLoad(articleUrl("7")));
    loop->drain();
    EXPECT_EQ(nav->topViewController(), screen.get()) << "no new screen";
    // The screen's index already follows the jump here, while the pager's own index is read only
    // after its move has run.
    EXPECT_EQ(screen->mCenterIndex, 6);
    runMove();
    EXPECT_EQ(pagerOf(*screen).mCurrentIndex, 6);
    EXPECT_EQ(screen->currentArticleView(), slot(*screen, 6));
    EXPECT_TRUE(shows(screen->currentArticleView(), "t7"));
    EXPECT_TRUE(shows(slot(*screen, 7), "t8"));
    EXPECT_TRUE(shows(slot(*screen, 5), "t6"));
    // The scroll position has to agree with the index: item 6 starts six page widths from the
    // left.
    EXPECT_EQ(pagerOf(*screen).scrollView().contentOffset().x, 6 * pagerOf(*screen).scrollView().bounds().width());

    // The next move goes on from the article jumped to.
    finish(slot(*screen, 7));
    screen->moveToNextArticle();
    runMove();
    expectSlotsAround(*screen, 7);
}

TEST_F(ArticlePagerTest, NearItsEndTheListGrowsFromTheContentModelUnlessTheScreenSaysNo) {
    // The rounds differ in the flag alone, so the list staying at ten in the second is due to the
    // flag and not to a model with nothing more to give.
    for (const bool disabled : {false, true}) {
        SCOPED_TRACE(disabled ? "fetch disabled" : "fetch on");
        fillArticles(30, 30);
        // The opener hands over the first ten articles of the category.
        Json ten = Json::array();
        for (size_t i = 0; i < 10; ++i) ten.push_back(modelList()[i]);
        auto screen = makeScreen("6", ten, false);
        ASSERT_NE(screen, nullptr);
        // The flag is set before view() is called, so the opening already runs under it.
        screen->setIncrementalFetchOnScrollDisabled(disabled);
        screen->view();
        nav->pushViewController(screen, false);
        loop->drain();
        finish(screen->currentArticleView());
        settleNeighbours(*screen);
        ASSERT_EQ(screen->mCenterIndex, 5);

        drag(*screen, 1);
        settleNeighbours(*screen);
        drag(*screen, 1);  // page 7 of 10: the third from the end
        // Two drags lead from index 5 to 7, which leaves items 7, 8 and 9 of the ten. That is near
        // enough to the end for the list to take over the model's 30 articles.
        EXPECT_EQ(screen->mCenterIndex, 7);
        EXPECT_EQ(listOf(*screen).size(), disabled ? 10u : 30u);
        EXPECT_EQ(pagerOf(*screen).numberOfItems(), disabled ? 10 : 30);
        if (!disabled) {
            // The last entry being "30" shows that the added articles keep the model's order
            // behind the first ten.
            EXPECT_EQ(platform::textForKey(listOf(*screen)[29], "item_id"), "30");
        }
        nav->popViewControllerAnimated(false);
        // The app delegate is shared by both rounds, so a fetch flag left set by the first would
        // reach the second.
        ZVUtilities::getAppDelegate().setSwipeFetchInProgress(false);
        loop->drain();
    }
}

TEST_F(ArticlePagerTest, AnArticleMissingFromItsListGetsNoPagerAndItsOpenerHearsAtOnce) {
    fillArticles(3, 3);
    auto screen = makeScreen("77", modelList());
    ASSERT_NE(screen, nullptr);
    // The opener is put by hand into the state of one that waits for a screen: it holds the screen
    // and takes no touches. Without this the checks at the end would pass even if the failure
    // undid nothing.
    opener->articleController = screen;
    opener->view().setUserInteractionEnabled(false);
    screen->view();
    loop->drain();
    EXPECT_EQ(screen->mHorizontalBrowserView, nullptr) << "no pager starting at -1";
    EXPECT_EQ(opener->articleController, nullptr);
    EXPECT_TRUE(opener->view().isUserInteractionEnabled());
}

TEST_F(ArticlePagerTest, AnArticleOpenedAsAPopoverIsHandedToItsOpenerOnceItsPageFinishes) {
    fillArticles(3, 3);
    auto screen = makeScreen("2", modelList());
    ASSERT_NE(screen, nullptr);
    // The choice is made before view() starts the opening, and it is used up: once the popover is
    // handed over the flag is false again.
    screen->iSNeedToDisplayAsPoPover = true;
    screen->view();
    loop->drain();
    finish(screen->currentArticleView());
    ASSERT_EQ(opener->popovers.size(), 1u);
    EXPECT_EQ(opener->popovers[0], screen.get());
    EXPECT_TRUE(opener->rendered.empty()) << "not pushed";
    EXPECT_FALSE(screen->iSNeedToDisplayAsPoPover);
}
