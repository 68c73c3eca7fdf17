// The horizontal pager in virtual time: start slots, one page per swipe with re-used page views,
// forced bounces, programmatic moves and the slots after them, layout, and the swipe transition.

#include "pager_fixture.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

using Json = platform::Json;

// At most three page views stand around the start page, shifted inwards at either end: from page 4
// of 5 they hold 2, 3 and 4. A start outside the pages is brought to the nearest one, so 9 becomes
// 4 and -3 becomes 0; no pages means no page views.
TEST_F(PagerTest, StartSlotsHoldTheStartPageAndItsNeighbours) {
    struct Case {
        long count;
        int32_t start;
        std::vector<long> slots;
        long current;
    };
    const Case cases[] = {
        {5, 0, {0, 1, 2}, 0}, {5, 4, {2, 3, 4}, 4}, {2, 1, {0, 1}, 1}, {5, 2, {1, 2, 3}, 2},
        {1, 0, {0}, 0},       {0, 0, {}, 0},        {5, 9, {2, 3, 4}, 4}, {5, -3, {0, 1, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " pages from " << c.start);
        // Clears the fills recorded in the case before; the object keeps its address.
        owner = PagerOwner{};
        // Uses make and not makeFilled, so the state before the neighbours' delayed fill can be
        // seen.
        make(c.count, c.start);
        EXPECT_EQ(slots(), c.slots);
        EXPECT_EQ(pager->mCurrentIndex, c.current);
        EXPECT_EQ(offset(), c.current * W);
        EXPECT_EQ(pager->scrollView().contentSize().width, c.count * W);
        // The start page is filled at once, its neighbours a second later.
        EXPECT_EQ(owner.filledIndexes(), c.count ? std::vector<long>{c.current} : std::vector<long>{});
        loop->advance(ESHorizontalBrowserView::kNeighbourFillDelay);
        std::vector<long> filled = owner.filledIndexes();
        // The order in which the neighbours are filled is left open. Comparing whole lists still
        // catches a page filled twice.
        std::sort(filled.begin(), filled.end());
        EXPECT_EQ(filled, c.slots);
        EXPECT_TRUE(pager->scrollingLocked);
        EXPECT_EQ(pager->tag(), 0) << "the owner tags the pager";
    }
}

TEST_F(PagerTest, APagerOnATemplateQuestionFillsOnlyKnownTemplatesAndMarksTheOthers) {
    // Set before the pager is made, because the start page is filled during its creation.
    owner.answers.insert(ESHorizontalBrowserCall::isTemplateAvailableForIndex);
    owner.templatesKnown = {0};
    make(3, 0);
    EXPECT_EQ(owner.filledIndexes(), std::vector<long>{0});
    auto* second = dynamic_cast<ZVNewsArticleView*>(pager->viewAtIndex(1));
    ASSERT_NE(second, nullptr);
    // The mark is there before any delay has run: the page view exists, but waits for its
    // template.
    EXPECT_TRUE(second->needUpdate);
    // Once the template is known, reloading fills the marked page.
    owner.templatesKnown.insert(1);
    pager->reloadContent();
    // Page 0 appears once, so reloading fills the marked page and leaves the filled one alone.
    EXPECT_EQ(owner.filledIndexes(), (std::vector<long>{0, 1}));
    EXPECT_FALSE(second->needUpdate);
    // Its template is still unknown, so it keeps its mark for a later reload.
    EXPECT_TRUE(dynamic_cast<ZVNewsArticleView*>(pager->viewAtIndex(2))->needUpdate);
}

TEST_F(PagerTest, ASwipeMovesOnePageAndTheFarthestPageViewIsReused) {
    makeFilled(6, 0);
    // Kept to recognise the page view by its address once it shows another page.
    platform::View* first = pager->viewAtIndex(0);
    swipe(1);
    EXPECT_EQ(pager->mCurrentIndex, 1);
    EXPECT_EQ(slots(), (std::vector<long>{0, 1, 2})) << "nothing moves beside the first pages";
    swipe(1);
    EXPECT_EQ(pager->mCurrentIndex, 2);
    // Page 0 is now two pages away, so its view is moved to page 3 and filled again; pages 1 and 2
    // keep theirs.
    EXPECT_EQ(slots(), (std::vector<long>{1, 2, 3}));
    EXPECT_EQ(pager->viewAtIndex(3), first) << "the page view of page 0 now shows page 3";
    EXPECT_EQ(owner.fills.back(), (std::pair<long, platform::View*>{3, first}));
    EXPECT_EQ(owner.madeViews, 3);
    // A drag over three pages lands on the next one.
    swipe(3);
    // The drag aimed at page 5 from page 2, but one drag turns one page at most.
    EXPECT_EQ(pager->mCurrentIndex, 3);
    EXPECT_EQ(offset(), 3 * W);
    EXPECT_EQ(slots(), (std::vector<long>{2, 3, 4}));
    swipe(1);
    swipe(1);
    EXPECT_EQ(pager->mCurrentIndex, 5);
    EXPECT_EQ(slots(), (std::vector<long>{3, 4, 5})) << "nothing moves beside the last page";
    // Past the end and back before the start: the page stays.
    swipe(1);
    EXPECT_EQ(pager->mCurrentIndex, 5);
    EXPECT_EQ(offset(), 5 * W);
    // One entry for each page arrived on; the swipe past the end adds none, since the page did not
    // change.
    EXPECT_EQ(owner.selections, (std::vector<long>{1, 2, 3, 4, 5}));
    swipe(-1);
    EXPECT_EQ(pager->mCurrentIndex, 4);
    // Six page turns later there are still the three page views made at the start.
    EXPECT_EQ(owner.madeViews, 3);
}

TEST_F(PagerTest, AnUnfinishedNeighbourBouncesBothWaysFromTheFirstSwipe) {
    // Pages report nothing when filled, so the neighbours on both sides count as unfinished.
    owner.finishOnFill = false;
    makeFilled(5, 1);
    // Leaves the bounce as the latest record to be checked below.
    platform::Animations::clearRecords();
    // Forwards, on the very first drag: page 2 has not finished.
    pager->scrollView().simulateDrag({W + 100, 0});
    // The offset is back at once, while bounceForced stays set until the loop has run the
    // animation to its end.
    EXPECT_EQ(offset(), W);
    EXPECT_TRUE(pager->bounceForced) << "the bounce animates";
    ASSERT_FALSE(platform::Animations::records().empty());
    EXPECT_EQ(platform::Animations::records().back().duration, ESHorizontalBrowserView::kBounceDuration);
    loop->drain();
    EXPECT_FALSE(pager->bounceForced);
    EXPECT_EQ(pager->mCurrentIndex, 1);
    // Backwards: page 0 has not finished either.
    pager->scrollView().simulateDrag({W - 100, 0});
    loop->drain();
    EXPECT_EQ(offset(), W);
    EXPECT_EQ(pager->mCurrentIndex, 1);
    // A bounce is not an arrival, so the delegate hears of no selection.
    EXPECT_TRUE(owner.selections.empty());
    // Finished pages let the reader through.
    setFinished(2, true);
    swipe(1);
    EXPECT_EQ(pager->mCurrentIndex, 2);
    // A programmatic scroll never bounces, whatever the pages.
    pager->selectItemAtIndex(0);
    loop->drain();
    // Page 0 is still unfinished; a drag to it bounced above, but the programmatic scroll arrives.
    EXPECT_EQ(pager->mCurrentIndex, 0);
    EXPECT_EQ(offset(), 0);
    EXPECT_FALSE(pager->bounceForced);
}

TEST_F(PagerTest, AnAdPageOrAPageWhoseTimeRanOutDoesNotHoldTheReaderBack) {
    owner.finishOnFill = false;
    makeFilled(5, 1);
    // Page 2 is an ad page still loading: the drag moves onto it.
    auto* ad = dynamic_cast<ZVNewsArticleView*>(pager->viewAtIndex(2));
    ASSERT_NE(ad, nullptr);
    // The ad flag alone opens the way, for the page has still not said that it finished.
    ad->isAdPage = true;
    swipe(1);
    EXPECT_EQ(pager->mCurrentIndex, 2);
    EXPECT_FALSE(pager->bounceForced);
    // Page 3 never said it finished, but its time to do so ran out.
    auto* late = dynamic_cast<ZVNewsArticleView*>(pager->viewAtIndex(3));
    // Page 3 has a page view only since the arrival on page 2 moved the view of page 0 there, so
    // it cannot be looked up earlier.
    ASSERT_NE(late, nullptr);
    swipe(1);
    EXPECT_EQ(pager->mCurrentIndex, 2) << "still waiting for it";
    // Set by hand in place of the expiring timer; the page's finished flag stays off.
    late->webPage()->isPageLoadedWithTimerExpire = true;
    swipe(1);
    EXPECT_EQ(pager->mCurrentIndex, 3);
    // A new load of the page waits for its finish again.
    late->webPage()->loadHTMLString("<p>again</p>");
    // Without this the old expiry would let the reader onto a page that has just begun to load
    // again.
    EXPECT_FALSE(late->webPage()->isPageLoadedWithTimerExpire);
}

TEST_F(PagerTest, ADragFillsTheWaitingNeighboursAtOnceAndGivesUpAWaitingJump) {
    // Uses make, so both neighbours are still waiting for their fill when the drag comes.
    make(8, 0);
    // The drag goes nowhere: touching the pager is enough to fill the neighbours.
    pager->scrollView().simulateDrag({0, 0});
    EXPECT_EQ(owner.filledIndexes(), (std::vector<long>{0, 1, 2}));
    // Goes past the delay to show that the waiting fill was given up and does not come on top.
    loop->advance(2);
    EXPECT_EQ(owner.filledIndexes(), (std::vector<long>{0, 1, 2})) << "no second fill";

    // A far jump waits for its delay first. During that wait the page views already carry their
    // new tags and the pager takes no touches, so giving up has to undo both.
    pager->moveToIndex(5, true);
    EXPECT_TRUE(pager->isMovingToNextOrPrevPage());
    EXPECT_FALSE(pager->isUserInteractionEnabled());
    EXPECT_EQ(slots(), (std::vector<long>{4, 5, 6})) << "the page views are re-tagged for the jump";
    pager->scrollView().simulateDrag({0, 0});
    EXPECT_FALSE(pager->isMovingToNextOrPrevPage());
    EXPECT_TRUE(pager->isUserInteractionEnabled());
    EXPECT_EQ(slots(), (std::vector<long>{0, 1, 2}));
    // Goes past the jump's delay: the jump given up must not come after all.
    loop->advance(2);
    EXPECT_EQ(pager->mCurrentIndex, 0);
    EXPECT_EQ(offset(), 0);
    // The next move is taken.
    pager->moveToIndex(5, true);
    // A move flag left set by the jump given up would make the pager ignore this one.
    loop->advance(ESHorizontalBrowserView::kJumpDelay);
    loop->drain();
    EXPECT_EQ(pager->mCurrentIndex, 5);
    EXPECT_FALSE(pager->isMovingToNextOrPrevPage());
}

// In a window drawn by a host (which notes the screen whose pages it shows drawn), the start
// page's neighbours wait for the window to show the start page drawn, so that their pages do not
// take the machine from its first drawing; a page that is not shown in time has its neighbours
// filled all the same, and a drag fills them at once.
TEST_F(PagerTest, TableTestNeighboursWaitForTheStartPageOnScreen) {
    enum class Then { ShownLate, NeverShown, Dragged, ShownBeforeTheDelay };
    struct Case {
        const char* name;
        Then then;
    };
    for (const Case& c : {Case{"shown after the delay", Then::ShownLate}, Case{"never shown", Then::NeverShown},
                          Case{"dragged before it shows", Then::Dragged},
                          Case{"shown before the delay", Then::ShownBeforeTheDelay}}) {
        SCOPED_TRACE(c.name);
        owner = PagerOwner{};
        auto window = std::make_shared<platform::Window>(platform::Rect(0, 0, W, 480));
        // Makes the window keep note of which screen it has shown drawn. The other tests put the
        // pager in no window, and there the plain delay decides.
        window->setShownScreenNoted(true);
        auto screen = std::make_shared<platform::ViewController>();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        make(5, 0);
        // The pager gets its window only after it is made, so its creation cannot settle whether
        // the neighbours have to wait.
        screen->view().addSubview(pager);
        const std::vector<long> start{0}, all{0, 1, 2};
        switch (c.then) {
            case Then::ShownLate:
                // The delay is over, but no drawing has been reported, so the start page alone is
                // filled.
                loop->advance(ESHorizontalBrowserView::kNeighbourFillDelay + 1);
                EXPECT_EQ(owner.filledIndexes(), start) << "the neighbours did not wait for the start page";
                window->noteScreenPagesShown(screen.get());
                // A short while after the report is enough; the full delay does not start again.
                loop->advance(0.1);
                break;
            case Then::NeverShown:
                // Stops 0.2 before the longest wait is over; the next advance brings the time
                // exactly to it.
                loop->advance(ESHorizontalBrowserView::kNeighbourFillLongestWait - 0.2);
                EXPECT_EQ(owner.filledIndexes(), start);
                loop->advance(0.2);
                break;
            case Then::Dragged:
                // By now the neighbours wait for the drawing and no longer for the delay, and the
                // drag ends that wait too.
                loop->advance(ESHorizontalBrowserView::kNeighbourFillDelay + 0.5);
                pager->scrollView().simulateDrag({0, 0});
                break;
            case Then::ShownBeforeTheDelay:
                // An early report does not shorten the delay: the neighbours are still missing 0.1
                // before its end.
                window->noteScreenPagesShown(screen.get());
                loop->advance(ESHorizontalBrowserView::kNeighbourFillDelay - 0.1);
                EXPECT_EQ(owner.filledIndexes(), start) << "the neighbours came before their delay";
                loop->advance(0.1);
                break;
        }
        std::vector<long> filled = owner.filledIndexes();
        std::sort(filled.begin(), filled.end());
        EXPECT_EQ(filled, all);
        // Gives a timer left behind by any of the four ways time to go off and show itself as a
        // second fill.
        loop->advance(ESHorizontalBrowserView::kNeighbourFillLongestWait);
        EXPECT_EQ(owner.filledIndexes().size(), all.size()) << "a neighbour was filled twice";
        // The pager points to the owner, which the next round replaces, so the pointers are
        // cleared first. The view tree holds the pager as well, so it must be taken out there
        // before the reset can let it go.
        pager->setHbDelegate(nullptr);
        pager->setHbDatasource(nullptr);
        pager->removeFromSuperview();
        pager.reset();
        window->setRootViewController(nullptr);
        loop->drain();
    }
}

TEST_F(PagerTest, AMoveToTheNeighbourSlidesOverTheCurrentPage) {
    makeFilled(5, 1);
    platform::Animations::clearRecords();
    platform::View* second = pager->viewAtIndex(2);
    pager->moveToIndex(2, true);
    ASSERT_FALSE(platform::Animations::records().empty());
    EXPECT_EQ(platform::Animations::records().back().duration, ESHorizontalBrowserView::kMoveDuration);
    // The page view of page 2 ends its slide in the place of page 1, while the offset has not
    // changed yet.
    EXPECT_EQ(second->frame(), pager->rectForIndex(1)) << "over the current page";
    pager->moveToIndex(0, true);  // ignored: a move runs
    loop->drain();
    EXPECT_EQ(pager->mCurrentIndex, 2);
    // Once the slide is done the page view returns to its own place and the offset follows to 640,
    // so the reader sees no jump.
    EXPECT_EQ(second->frame(), pager->rectForIndex(2));
    EXPECT_EQ(offset(), 2 * W);
    EXPECT_EQ(slots(), (std::vector<long>{1, 2, 3}));
    // A single entry: the move ignored above was not kept for later either.
    EXPECT_EQ(owner.selections, std::vector<long>{2});
    EXPECT_FALSE(pager->isMovingToNextOrPrevPage());
    // Outside the pages: nothing, and nothing stays set.
    for (int32_t index : {-1, 5, 99}) {
        // Both ways of moving refuse these indexes; of five pages, 5 is the first one past the
        // end.
        pager->moveToIndex(index, true);
        pager->selectItemAtIndex(index);
        loop->drain();
        EXPECT_EQ(pager->mCurrentIndex, 2) << index;
        // A flag left set here would make every later move be ignored.
        EXPECT_FALSE(pager->isMovingToNextOrPrevPage()) << index;
    }
}

TEST_F(PagerTest, AJumpBringsAFreshPageAndRetagsTheNeighbours) {
    struct Case {
        int32_t from, to;
        std::vector<long> slots;
    };
    for (const Case& c : {Case{4, 0, {0, 1, 2}}, Case{0, 7, {5, 6, 7}}, Case{1, 5, {4, 5, 6}}}) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        // Starts the count of page views at zero, so the three at the start and the one for the
        // jump make 4.
        owner = PagerOwner{};
        makeFilled(8, c.from);
        // Held here: the pager lets the old page view go, and the test still asks it below.
        const std::shared_ptr<platform::View> oldCurrent = pager->viewAtIndexShared(c.from);
        pager->moveToIndex(c.to, true);
        // The jump does nothing visible until its delay is over; draining the loop then runs its
        // animation to the end.
        loop->advance(ESHorizontalBrowserView::kJumpDelay);
        loop->drain();
        EXPECT_EQ(pager->mCurrentIndex, c.to);
        EXPECT_EQ(offset(), c.to * W);
        EXPECT_EQ(slots(), c.slots);
        EXPECT_EQ(owner.madeViews, 4) << "one fresh page view";
        // The fresh page view takes the place of the old one, so three remain in the scroll view.
        EXPECT_EQ(oldCurrent->superview(), nullptr) << "the old current page view is gone";
        EXPECT_EQ(pager->viewAtIndex(c.to)->superview(), &pager->scrollView());
        EXPECT_EQ(pager->viewAtIndex(c.to)->frame(), pager->rectForIndex(c.to));
        EXPECT_TRUE(pager->isUserInteractionEnabled());
        EXPECT_FALSE(pager->isMovingToNextOrPrevPage());
        // The neighbours were filled for their new pages.
        for (long slot : c.slots) {
            // Page and page view must match together: a view that was re-tagged but still filled
            // for its old page would fail here.
            const bool filled = std::any_of(owner.fills.begin(), owner.fills.end(), [&](const auto& f) {
                return f.first == slot && f.second == pager->viewAtIndex(slot);
            });
            EXPECT_TRUE(filled) << slot;
        }
    }
}

TEST_F(PagerTest, AScrollToAFarPagePutsThePageViewsAroundIt) {
    makeFilled(8, 0);
    pager->selectItemAtIndex(5);
    loop->drain();
    EXPECT_EQ(pager->mCurrentIndex, 5);
    EXPECT_EQ(slots(), (std::vector<long>{4, 5, 6}));
    // The pages passed on the way from 0 to 5 are not reported, just the one arrived on.
    EXPECT_EQ(owner.selections, std::vector<long>{5});
    // Every page view was filled for the page it now shows, so the reader can go on.
    for (long slot : {4L, 5L, 6L}) {
        auto* page = dynamic_cast<ZVNewsArticleView*>(pager->viewAtIndex(slot));
        // A page view moved here without a fill would stay unfinished or marked, and the swipe
        // below would bounce.
        EXPECT_TRUE(page->webPage()->isAppsURLFinishCalled) << slot;
        EXPECT_FALSE(page->needUpdate) << slot;
    }
    swipe(1);
    EXPECT_EQ(pager->mCurrentIndex, 6);
    EXPECT_EQ(slots(), (std::vector<long>{5, 6, 7}));
}

TEST_F(PagerTest, ReloadingTheContentFollowsThePageCount) {
    make(1, 0);
    pager->reloadContent();
    // 325 points of content in a view 320 wide leave a little to scroll, so a drag still has an
    // effect.
    EXPECT_EQ(pager->scrollView().contentSize().width, W + 5) << "a single page can still be dragged";
    owner = PagerOwner{};
    makeFilled(3, 2);
    EXPECT_EQ(slots(), (std::vector<long>{0, 1, 2}));
    // The pager does not follow the count by itself; it asks again when the content is reloaded.
    owner.count = 6;
    pager->reloadContent();
    EXPECT_EQ(pager->scrollView().contentSize().width, 6 * W);
    // Page 2 was the last and had no next page. Now it has one, and the view of page 0, two pages
    // away, moves to page 3.
    EXPECT_EQ(slots(), (std::vector<long>{1, 2, 3})) << "the new next page gets a page view";
    // The new neighbour is filled within reloadContent, without the delay of the first fill, so
    // the swipe can move onto it at once.
    EXPECT_EQ(owner.fills.back().first, 3);
    swipe(1);
    EXPECT_EQ(pager->mCurrentIndex, 3);
}

TEST_F(PagerTest, ANewFrameKeepsThePageAndItsSlots) {
    makeFilled(5, 2);
    // Turns the pager from upright to lying, so pages become 480 wide.
    pager->resetFrame(platform::Rect(0, 0, 480, 320));
    EXPECT_EQ(pager->scrollView().contentSize().width, 5 * 480.0);
    // The old offset of 640 would now lie between pages 1 and 2; page 2 begins at 960.
    EXPECT_EQ(offset(), 2 * 480.0);
    EXPECT_EQ(pager->viewAtIndex(3)->frame(), platform::Rect(3 * 480.0, 0, 480, 320));
    // The lock was set when the pager was made, and the new frame takes it off.
    EXPECT_FALSE(pager->scrollingLocked);
}

TEST_F(PagerTest, EveryPageIsToldItIsShownAgain) {
    makeFilled(5, 2);
    pager->callJSForWebViewContentAlignMent();
    // The neighbours get the call as well as the current page 2.
    for (long slot : {1L, 2L, 3L}) {
        platform::WebView& web = *dynamic_cast<ZVNewsArticleView*>(pager->viewAtIndex(slot))->pageWebView();
        ASSERT_FALSE(web.scriptHistory().empty()) << slot;
        EXPECT_EQ(web.scriptHistory().back(), "_callback(-2)") << slot;
    }
}

class PagerTransitionTest : public PagerTest {
protected:
    void SetUp() override {
        PagerTest::SetUp();
        // Stored after the base has reset the process state and before the pager is made, which
        // has its pan recognizer for this setting.
        ZVAppSettingsManager::sharedInstance().setAppSettingsDict(Json{{"transitions", Json{{"type", "slide"}}}});
        makeFilled(5, 1);
        // A fatal failure in SetUp keeps the test body from running, so the body may use the
        // recognizer without checking it.
        ASSERT_NE(pager->panRecognizer(), nullptr);
    }
    // Covers what a pan can leave changed: scrolling, and the alpha, transform and frame of each
    // page view, neighbours included.
    void expectRestored() {
        EXPECT_TRUE(pager->scrollView().isScrollEnabled());
        for (long slot : slots()) {
            platform::View* view = pager->viewAtIndex(slot);
            EXPECT_EQ(view->alpha(), 1.0) << slot;
            EXPECT_EQ(view->transform(), platform::AffineTransform::identity()) << slot;
            EXPECT_EQ(view->frame(), pager->rectForIndex(slot)) << slot;
        }
    }
};

TEST_F(PagerTransitionTest, AHorizontalPanTurnsThePageAndACancelledOneRestoresAll) {
    platform::PanGestureRecognizer& pan = *pager->panRecognizer();
    // The finger goes 160 points to the left, half a page, which is enough to turn to the next
    // one.
    ASSERT_TRUE(pan.firePan({200, 200}, {40, 200}));
    loop->drain();
    EXPECT_EQ(pager->mCurrentIndex, 2);
    EXPECT_EQ(offset(), 2 * W);
    EXPECT_EQ(slots(), (std::vector<long>{1, 2, 3}));
    EXPECT_FALSE(pager->isMovingToNextOrPrevPage());
    expectRestored();

    ASSERT_TRUE(pan.beginPan({40, 200}));
    // The same way back to the right, but the finger stays down, so the state in the middle of the
    // transition can be checked.
    ASSERT_TRUE(pan.movePan({200, 200}, 0.05));
    EXPECT_FALSE(pager->scrollView().isScrollEnabled()) << "the pan holds the pages";
    EXPECT_LT(pager->viewAtIndex(2)->alpha(), 1.0);
    // The pan had gone as far as the one that turned the page, yet cancelling keeps page 2.
    ASSERT_TRUE(pan.cancelPan());
    loop->drain();
    EXPECT_EQ(pager->mCurrentIndex, 2);
    expectRestored();

    // A vertical pan starts nothing.
    ASSERT_TRUE(pan.firePan({100, 100}, {100, 400}));
    // The finger went 300 points down and not at all sideways; the recognizer took the pan, but no
    // page may turn.
    loop->drain();
    EXPECT_EQ(pager->mCurrentIndex, 2);
    expectRestored();
}

}  // namespace
