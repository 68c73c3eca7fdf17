// The paging photo scroll view in virtual time: fingers given straight to the view, the loop's
// clock moved by hand.

#include <gtest/gtest.h>

#include "support/ProcessState.h"

#include "media/KMScrollView.h"

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

using platform::EdgeInsets;
using platform::Point;

namespace {

constexpr double W = 320, H = 480;

// Serves as both data source and delegate and records what the view asks for and reports. The
// tests judge the view by these records, so a new callback that matters to order belongs in calls.
class Owner : public KMScrollViewDataSource, public KMScrollViewDelegate {
public:
    long count = 5;
    bool allowZoom = true;
    int made = 0;
    // Raw pointers kept for identity alone: FiftyPhotosPageThroughThreePageViews uses them to pick
    // the pages out of the view's subviews.
    std::set<platform::View*> madeViews;
    std::vector<long> moves;
    std::vector<std::string> calls;
    int taps = 0, touchedUp = 0;

    long numberOfPagesInScrollView(KMScrollView&) override { return count; }
    // Asks the view for a used page first and builds one only when none comes back, so made counts
    // distinct views and not requests.
    std::shared_ptr<platform::View> scrollViewPageAtIndex(KMScrollView& sv, long index) override {
        auto page = sv.dequeueReusablePage();
        if (!page) {
            page = std::make_shared<platform::View>();
            ++made;
            madeViews.insert(page.get());
        }
        // The tag is the index plus one, so tag 7 means that page 6 was loaded into this view. A
        // reused view gets a new tag each time, which shows whether the right content went into
        // it.
        page->setTag(int(index) + 1);
        return page;
    }
    void scrollViewDidMoveToPageAtIndex(KMScrollView&, long index) override { moves.push_back(index); }
    void scrollViewTapped(KMScrollView&, const platform::Touch&) override { ++taps; }
    void scrollViewTouchedUpInside(KMScrollView&, const platform::Touch&) override { ++touchedUp; }
    bool scrollViewShouldZoom(KMScrollView&) override { return allowZoom; }
    void scrollViewDidBeginZooming(KMScrollView&) override { calls.push_back("beginZoom"); }
    void scrollViewDidEndZooming(KMScrollView&) override { calls.push_back("endZoom"); }
    void scrollViewDidEndDecelerating(KMScrollView&) override { calls.push_back("decelerated"); }
    void scrollViewWillBeginDragging(KMScrollView&) override { calls.push_back("beginDrag"); }
    void scrollViewDidEndDragging(KMScrollView&, bool decelerate) override {
        // The sign keeps the decelerate flag in the same ordered list as the other callbacks: plus
        // when the view goes on moving after the finger lifts, minus when it does not.
        calls.push_back(decelerate ? "endDrag+" : "endDrag-");
    }
};

class ScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override { zvtest::resetProcessState(loop, home); }
    void TearDown() override {
        // The view goes before the process state it was built under. It was also given plain
        // pointers to owner, which outlives it because owner is declared earlier.
        sv.reset();
        zvtest::releaseProcessState();
    }

    // Builds a new view and runs its first layout. The starting page is set before that layout, so
    // the first reported move is the starting page and not page 0. The owner's records are not
    // cleared: a test that counts from a later point must clear moves itself.
    void make(long count, long start = 0, double width = W) {
        owner.count = count;
        sv = std::make_shared<KMScrollView>(platform::Rect(0, 0, width, H));
        sv->setDelegate(&owner);
        sv->setDataSource(&owner);
        if (start) sv->setCenterPageIndex(start);
        sv->layoutIfNeeded();
    }

    platform::Touch touch(Point p, platform::TouchPhase phase, int id = 0, int taps = 1) {
        platform::Touch t;
        t.phase = phase;
        t.locationInWindow = p;
        // Both locations are the same, so the touch carries no movement of its own. The view has
        // to compare it with the position it remembers for that finger.
        t.previousLocationInWindow = p;
        t.view = sv;
        t.tapCount = taps;
        t.identifier = id;
        return t;
    }
    // The first touch chooses the handler for the whole list, so all touches sent together must
    // share one phase and the list must not be empty. The layout afterwards lets the tests read
    // frames and edges straight away.
    void send(std::vector<platform::Touch> touches) {
        platform::Event event;
        event.touches = touches;
        switch (touches.front().phase) {
            case platform::TouchPhase::Began: sv->touchesBegan(touches, event); break;
            case platform::TouchPhase::Moved: sv->touchesMoved(touches, event); break;
            case platform::TouchPhase::Ended: sv->touchesEnded(touches, event); break;
            default: sv->touchesCancelled(touches, event); break;
        }
        sv->layoutIfNeeded();
    }
    void down(Point p, int id = 0, int taps = 1) { send({touch(p, platform::TouchPhase::Began, id, taps)}); }
    void move(Point p, int id = 0) { send({touch(p, platform::TouchPhase::Moved, id)}); }
    void up(Point p, int id = 0, int taps = 1) { send({touch(p, platform::TouchPhase::Ended, id, taps)}); }
    // One finger from `from` by `dx` points in ten steps, let go.
    void drag(double dx, Point from = {160, 240}) {
        down(from);
        // With dx -100 from x 160 the finger passes 150, 140 and so on down to 60. Lifting repeats
        // the last position and adds no movement.
        for (int i = 1; i <= 10; ++i) move({from.x + dx * i / 10, from.y});
        up({from.x + dx, from.y});
    }
    void tap(Point p, int taps) {
        down(p, 0, taps);
        up(p, 0, taps);
    }
    // Moving the clock can finish an animation and change the centre page, so the layout follows
    // to load the pages around it before anything is checked.
    void advance(double seconds) {
        loop->advance(seconds);
        sv->layoutIfNeeded();
    }
    platform::View* page(long index) { return sv->pageAtIndex(index); }
    // Zero at rest, positive when the page's left side lies to the right of its resting place.
    double left() const { return sv->pageEdges().left; }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    Owner owner;
    std::shared_ptr<KMScrollView> sv;
};

// ---- pure functions ---------------------------------------------------------------------------

TEST(ScrollGeometry, SlotsWrapIntoTheRingAndOnlyPagesBesideTheCentreHaveOne) {
    struct Case {
        // The page asked for, the centre page, the number of pages, the slot holding the centre,
        // and the expected slot. Slots count round a ring of three from the centre's: page 3
        // beside centre 2 in slot 2 gives 2 + 1, which wraps to 0, and page 1 beside centre 2 in
        // slot 0 wraps back to 2. Pages two away or outside the range give -1, and a centre slot
        // of -1 is itself wrapped to 2.
        long i, c, count, centreSlot, slot;
    } cases[] = {
        {0, 0, 0, 0, -1},  {2, 2, 5, 0, 0},  {1, 2, 5, 0, 2}, {3, 2, 5, 0, 1},  {4, 2, 5, 0, -1},
        {-1, 0, 5, 0, -1}, {5, 4, 5, 1, -1}, {3, 2, 5, 2, 0}, {2, 2, 5, -1, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kmscroll::slotOfPage(c.i, c.c, c.count, c.centreSlot), c.slot) << c.i << " " << c.c << " " << c.centreSlot;
}

TEST(ScrollGeometry, PagesAreFittedToTheViewAndWidePagesOverflowNothing) {
    // A photo taller than wide fills the height even if its width then sticks out. The 400 by 401
    // photo becomes about 478.8 by 480 in a view 320 wide, so x is about -79.4 and the overflow is
    // the same 79.4, counted for one side.
    struct Case {
        platform::Size natural;
        platform::Rect frame;
        double overflow;
    } cases[] = {
        {{0, 0}, {0, 0, 320, 480}, 0},        // no size: the view's
        {{1600, 1200}, {0, 120, 320, 240}, 0},  // landscape photo fits the width
        {{600, 1200}, {40, 0, 240, 480}, 0},    // portrait photo fits the height
        {{400, 401}, {-0.5 * (480 * 400 / 401.0 - 320), 0, 480 * 400 / 401.0, 480}, 0.5 * (480 * 400 / 401.0 - 320)},
    };
    for (const auto& c : cases) {
        const auto f = kmscroll::frameOfPage(c.natural, {W, H}, 1);
        EXPECT_NEAR(f.origin.x, c.frame.origin.x, 1e-9);
        EXPECT_NEAR(f.origin.y, c.frame.origin.y, 1e-9);
        EXPECT_NEAR(f.size.width, c.frame.size.width, 1e-9);
        EXPECT_NEAR(f.size.height, c.frame.size.height, 1e-9);
        EXPECT_NEAR(kmscroll::overflowForFrame(f, 1), c.overflow, 1e-9);
    }
}

TEST(ScrollGeometry, TheRubberBandDampsMovesPastTheEndsAndBelowRest) {
    // 15 % of the way, less the further out the side already is.
    EXPECT_DOUBLE_EQ(kmscroll::resist(0, 100, 320), 100 * 0.15 * (1 - 100 / 320.0));
    EXPECT_DOUBLE_EQ(kmscroll::resist(0, 400, 320), 0);  // past the limit: no further

    kmscroll::ResistInput in;
    in.W = W;
    in.H = H;
    in.firstPage = true;
    // Equal left and right values move the page without resizing it. The band lets through 100 *
    // 0.15 * (1 - 100 / 320), about 10.3 points, and both sides must get the same damping or the
    // page would change width while being dragged.
    in.candidate = {0, 100, 0, 100};  // dragged right on the first page
    const EdgeInsets first = kmscroll::resistPageEdges(in);
    EXPECT_LT(first.left, 20);
    EXPECT_DOUBLE_EQ(first.left, first.right);
    in.firstPage = false;
    EXPECT_DOUBLE_EQ(kmscroll::resistPageEdges(in).left, 100);  // a middle page follows the finger
    // The insets run top, left, bottom, right, so each side here has moved 10 points inward. That
    // is smaller than rest, and it is damped even though this is no longer the first page.
    in.candidate = {10, 10, -10, -10};  // pinched below rest: every side damped
    const EdgeInsets pinched = kmscroll::resistPageEdges(in);
    EXPECT_LT(std::fabs(pinched.left), 10);
    EXPECT_LT(std::fabs(pinched.top), 10);
}

TEST(ScrollGeometry, EdgesAreReexpressedSoThePageKeepsItsPlace) {
    // Dragged 200 points toward the next page: for that page the same spot is 160 points right of rest.
    const EdgeInsets e = kmscroll::edgesForNewCentre({0, -200, 0, -200}, 3, 2, 0, 0, W, 40, false);
    // Neighbouring pages lie one width plus the 40 point gap apart, 360 points. Page 2 at -200
    // therefore puts page 3 at 360 - 200 = 160, and in the other direction page 1 stands at 200 -
    // 360 = -160.
    EXPECT_DOUBLE_EQ(e.left, W + 40 - 200);
    EXPECT_DOUBLE_EQ(e.right, W + 40 - 200);
    const EdgeInsets back = kmscroll::edgesForNewCentre({0, 200, 0, 200}, 1, 2, 0, 0, W, 40, false);
    EXPECT_DOUBLE_EQ(back.left, 200 - W - 40);
}

TEST(ScrollGeometry, ADoubleTapTargetZoomsToTwoAndAHalfWidthsAroundThePoint) {
    const EdgeInsets centre = kmscroll::zoomPageEdgesTo({160, 240}, W, H);
    // At 2.5 times the size the page is 800 by 1200, which is 480 wider and 720 taller than the
    // view. A point in the middle shares that growth equally between opposite sides: -240 on the
    // left and -360 at the top.
    EXPECT_DOUBLE_EQ(kmscroll::zoomFactor(centre, W), 2.5);
    EXPECT_DOUBLE_EQ(centre.left, -240);
    EXPECT_DOUBLE_EQ(centre.top, -360);
    // Without a width there is nothing to scale, and the result is the resting edges.
    EXPECT_EQ(kmscroll::zoomPageEdgesTo({1, 1}, 0, H), EdgeInsets{});
}

// ---- the view ---------------------------------------------------------------------------------

TEST_F(ScrollViewTest, NoPagesMakesNothingAndReportsNothing) {
    make(0);
    EXPECT_EQ(owner.made, 0);
    EXPECT_TRUE(owner.moves.empty());
    EXPECT_EQ(sv->centerPage(), nullptr);
    // An empty view must also take a full drag and the time after it without asking for a page or
    // reporting a move.
    drag(-100);
    advance(1);
    EXPECT_EQ(owner.made, 0);
    EXPECT_TRUE(owner.moves.empty());
}

TEST_F(ScrollViewTest, ZeroWidthOrHeightLaysNothingOut) {
    make(5, 0, 0);
    EXPECT_EQ(owner.made, 0);
    EXPECT_TRUE(owner.moves.empty());
    // Layout without a width leaves the first load pending. Once the frame has a size the next
    // layout loads the pages and reports page 0, once.
    sv->setFrame({0, 0, W, H});
    sv->layoutIfNeeded();
    EXPECT_EQ(owner.moves, std::vector<long>{0});
}

// A single page is the first and the last at once, so the band holds it in both directions. A pull
// of 150 points moves it about 150 * 0.15 * (1 - 150 / 320) = 12 points, well under the limit of
// 30. The spring home lasts 0.3 s, which the checks at 0.29 and 0.31 s enclose.
TEST_F(ScrollViewTest, OnePageIsDampedBothWaysAndSpringsBack) {
    make(1);
    EXPECT_EQ(owner.moves, std::vector<long>{0});
    for (double dx : {-150.0, 150.0}) {
        SCOPED_TRACE(dx);
        down({160, 240});
        move({160 + dx, 240});
        EXPECT_LT(std::fabs(left()), std::fabs(dx) / 5);  // held back by the band
        up({160 + dx, 240});
        EXPECT_TRUE(sv->isAnimating());
        advance(0.29);
        EXPECT_TRUE(sv->isAnimating());
        advance(0.02);
        EXPECT_FALSE(sv->isAnimating());
        EXPECT_EQ(sv->pageEdges(), EdgeInsets{});
        EXPECT_EQ(sv->centerPageIndex(), 0);
    }
    // The one entry comes from the first layout. Springing back to the same page is not a move.
    EXPECT_EQ(owner.moves, std::vector<long>{0});
}

TEST_F(ScrollViewTest, SixtyPointsSpringBackAndSixtyOneTurnThePageOnce) {
    make(5, 2);
    // Drops the report of the starting page, so that what follows counts page turns alone.
    owner.moves.clear();
    drag(-60);
    advance(0.31);
    EXPECT_EQ(sv->centerPageIndex(), 2);
    EXPECT_EQ(sv->pageEdges(), EdgeInsets{});

    platform::View* next = page(3);
    drag(-61);
    // A turn lasts 0.4 s, longer than the 0.3 s spring. Until it ends the old page is still the
    // centre, and the move is reported once, on arrival.
    advance(0.39);
    EXPECT_TRUE(sv->isAnimating());
    EXPECT_EQ(sv->centerPageIndex(), 2);
    advance(0.02);
    EXPECT_FALSE(sv->isAnimating());
    EXPECT_EQ(sv->centerPageIndex(), 3);
    EXPECT_EQ(sv->centerPage(), next);  // the neighbour that was dragged in
    EXPECT_NEAR(left(), 0, 1e-9);
    EXPECT_EQ(owner.moves, std::vector<long>{3});
    EXPECT_EQ(owner.calls.back(), "decelerated");

    // And back the other way.
    drag(61);
    advance(0.41);
    EXPECT_EQ(sv->centerPageIndex(), 2);
    EXPECT_EQ(owner.moves, (std::vector<long>{3, 2}));
}

TEST_F(ScrollViewTest, FlicksStopAtBothEnds) {
    struct Case {
        long start;
        double dx;
        long end;
    } cases[] = {{0, 150, 0}, {0, -150, 1}, {4, -150, 4}, {4, 150, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " by " + std::to_string(c.dx));
        // Each case gets a new view while the owner is shared, so its lists run on from case to
        // case. The half second below outlasts both the spring back and a page turn.
        make(5, c.start);
        drag(c.dx);
        advance(0.5);
        EXPECT_EQ(sv->centerPageIndex(), c.end);
        EXPECT_NEAR(left(), 0, 1e-9);
        EXPECT_NEAR(sv->pageEdges().top, 0, 1e-9);
    }
}

// The first tap of a pair starts the 0.2 s wait for a single tap report, and the second tap must
// cancel it. Zooming in takes 0.4 s and zooming out 0.3 s, and each ends with a deceleration
// callback.
TEST_F(ScrollViewTest, DoubleTapZoomsInAndBackWithoutASingleTapReport) {
    make(5, 1);
    tap({160, 240}, 1);
    tap({160, 240}, 2);
    EXPECT_TRUE(sv->isAnimating());
    EXPECT_TRUE(sv->isZooming());
    advance(0.39);
    EXPECT_LT(kmscroll::zoomFactor(sv->pageEdges(), W), 2.5);
    advance(0.02);
    EXPECT_NEAR(kmscroll::zoomFactor(sv->pageEdges(), W), 2.5, 1e-9);
    EXPECT_FALSE(page(1)->isUserInteractionEnabled());  // the scroll view takes the fingers now
    EXPECT_DOUBLE_EQ(sv->centerPage()->frame().width(), 2.5 * W);

    tap({100, 100}, 1);
    tap({100, 100}, 2);
    advance(0.29);
    EXPECT_TRUE(sv->zoomed());
    advance(0.02);
    EXPECT_FALSE(sv->zoomed());
    EXPECT_FALSE(sv->isZooming());
    EXPECT_EQ(sv->centerPageIndex(), 1);
    // Far longer than the 0.2 s wait, so a single tap report left over from either pair would show
    // up in taps by now.
    advance(1);
    EXPECT_EQ(owner.taps, 0);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"beginZoom", "decelerated", "endZoom", "decelerated"}));

    // A single tap is reported after 0.2 s.
    tap({160, 240}, 1);
    advance(0.19);
    EXPECT_EQ(owner.taps, 0);
    advance(0.02);
    EXPECT_EQ(owner.taps, 1);
}

TEST_F(ScrollViewTest, ADoubleTapDoesNothingWhenTheOwnerForbidsZooming) {
    make(5, 1);
    // Set after the first layout, so the view has to ask for permission when the gesture happens.
    owner.allowZoom = false;
    tap({160, 240}, 1);
    tap({160, 240}, 2);
    EXPECT_FALSE(sv->isAnimating());
    EXPECT_EQ(sv->pageEdges(), EdgeInsets{});
}

TEST_F(ScrollViewTest, APinchBelowRestHidesTheNeighboursAndGrowsBack) {
    make(5, 2);
    ASSERT_TRUE(page(1) && page(3));
    down({100, 240}, 1);
    down({220, 240}, 2);
    // Both fingers move in one event, from 120 points apart to 60, so the view sees the finished
    // pinch and no half step with one finger moved.
    send({touch({130, 240}, platform::TouchPhase::Moved, 1), touch({190, 240}, platform::TouchPhase::Moved, 2)});
    EXPECT_TRUE(kmscroll::isPinched(sv->pageEdges()));
    EXPECT_TRUE(page(1)->isHidden());
    EXPECT_TRUE(page(3)->isHidden());
    up({130, 240}, 1);
    up({190, 240}, 2);
    advance(0.31);
    EXPECT_EQ(sv->centerPageIndex(), 2);
    EXPECT_NEAR(left(), 0, 1e-9);
    EXPECT_NEAR(sv->pageEdges().right, 0, 1e-9);
    EXPECT_FALSE(page(1)->isHidden());
    EXPECT_FALSE(page(3)->isHidden());

    // Spread: two fingers zoom in, and the page stays zoomed where they let go.
    down({130, 240}, 1);
    down({190, 240}, 2);
    send({touch({70, 240}, platform::TouchPhase::Moved, 1), touch({250, 240}, platform::TouchPhase::Moved, 2)});
    // The change in distance is added in points and is not used as a ratio. The fingers go from 60
    // to 180 points apart, so the page gains 120 points of width: 440 / 320 = 1.375.
    EXPECT_NEAR(kmscroll::zoomFactor(sv->pageEdges(), W), (W + 120) / W, 1e-9);
    EXPECT_TRUE(sv->isZooming());
}

TEST_F(ScrollViewTest, ATouchDuringAnAnimationSettlesOnThePageTheDisplacementSelects) {
    make(5, 2);
    drag(-100);
    // Three quarters of the way through the 0.4 s turn, while the centre is still page 2.
    advance(0.3);
    ASSERT_TRUE(sv->isAnimating());
    down({160, 240});
    EXPECT_FALSE(sv->isAnimating());
    // The touch completes the change of page early, and the edges are then given relative to page
    // 3. With pages 360 points apart, page 2 at -355 would mean page 3 at 5, hence the small
    // positive value below.
    EXPECT_EQ(sv->centerPageIndex(), 3);
    // The new centre is still a little off its rest, where the animation had brought it; letting
    // go springs it home.
    EXPECT_GT(left(), 0);
    EXPECT_LT(left(), 10);
    up({160, 240});
    advance(0.31);
    EXPECT_EQ(sv->centerPageIndex(), 3);
    EXPECT_NEAR(left(), 0, 1e-9);
}

TEST_F(ScrollViewTest, MovingTheCentreKeepsTheNeighbourOrReloadsFarAway) {
    make(10, 2);
    platform::View* beside = page(3);
    const int madeBefore = owner.made;
    sv->setCenterPageIndex(3);
    sv->layoutIfNeeded();
    EXPECT_EQ(sv->centerPage(), beside);
    EXPECT_EQ(owner.made, madeBefore);  // the page left behind is reused for page 4

    // Page 6 is too far from 3 to share a neighbour with it, so all three pages go to the reuse
    // queue at once, before any layout. The layout then fills them again as pages 5, 6 and 7.
    sv->setCenterPageIndex(6);
    EXPECT_EQ(sv->pageArrayIndex(), 2);  // the ring starts again at its last slot
    EXPECT_EQ(sv->reuseQueueSize(), 3u);
    sv->layoutIfNeeded();
    EXPECT_EQ(sv->centerPage()->tag(), 7);
    EXPECT_EQ(page(5)->tag(), 6);
    EXPECT_EQ(page(7)->tag(), 8);
    EXPECT_EQ(sv->pageEdges(), EdgeInsets{});
    EXPECT_EQ(owner.moves, (std::vector<long>{2, 3, 6}));
    // One below the first page and one past the last of ten: both are ignored and the centre stays
    // where it was.
    sv->setCenterPageIndex(-1);
    sv->setCenterPageIndex(10);
    EXPECT_EQ(sv->centerPageIndex(), 6);
}

TEST_F(ScrollViewTest, AFingerOnTheViewsEdgeCountsInThePinch) {
    make(5, 2);
    down({0, 240}, 1);
    // This finger lies exactly at x = W, which must still count as inside. The fingers then close
    // from 320 to 160 points apart around an unmoved middle of 160, so left and right change by
    // equal and opposite amounts.
    down({320, 240}, 2);
    send({touch({80, 240}, platform::TouchPhase::Moved, 1), touch({240, 240}, platform::TouchPhase::Moved, 2)});
    EXPECT_TRUE(kmscroll::isPinched(sv->pageEdges()));
    EXPECT_NEAR(sv->pageEdges().left, -sv->pageEdges().right, 1e-9);  // around the middle
}

TEST_F(ScrollViewTest, AThirdFingerIsIgnored) {
    make(5, 2);
    down({100, 240}, 1);
    down({220, 240}, 2);
    down({160, 100}, 3);
    EXPECT_EQ(sv->touchCount(), 2u);
    // The view follows two fingers. Moving or lifting the third must leave the edges and the
    // tracked pair alone.
    send({touch({160, 0}, platform::TouchPhase::Moved, 3)});
    EXPECT_EQ(sv->pageEdges(), EdgeInsets{});
    up({160, 0}, 3);
    EXPECT_EQ(sv->touchCount(), 2u);
}

TEST_F(ScrollViewTest, CancelledTouchesPutThePageBackAtOnce) {
    make(5, 2);
    down({160, 240});
    move({60, 240});
    // The finger has moved 100 points, enough to turn the page had it been lifted. A cancel resets
    // the edges with no animation, and so ends the drag without deceleration.
    send({touch({60, 240}, platform::TouchPhase::Cancelled)});
    EXPECT_EQ(sv->pageEdges(), EdgeInsets{});
    EXPECT_FALSE(sv->isAnimating());
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"beginDrag", "endDrag-"}));
}

TEST_F(ScrollViewTest, FiftyPhotosPageThroughThreePageViews) {
    make(50);
    for (int i = 0; i < 49; ++i) {
        drag(-120);
        advance(0.41);
    }
    EXPECT_EQ(sv->centerPageIndex(), 49);
    EXPECT_EQ(owner.made, 3);
    // The 49 turns plus the report of page 0 from the first layout.
    EXPECT_EQ(owner.moves.size(), 50u);
    EXPECT_EQ(sv->centerPage()->tag(), 50);
    size_t shown = 0;
    // The view may have subviews of its own, so only the pages made by the owner are counted.
    for (const auto& sub : sv->subviews()) shown += owner.madeViews.count(sub.get());
    EXPECT_EQ(shown, 2u);  // the last page and the one before it
}

TEST_F(ScrollViewTest, ASlideshowStepWrapsFromTheLastPageToTheFirst) {
    make(3, 2);
    // From the last of three pages a step goes on to page 0, where a drag would be held back by
    // the band.
    sv->performAnimation();
    advance(0.41);
    EXPECT_EQ(sv->centerPageIndex(), 0);
    EXPECT_EQ(sv->pageEdges(), EdgeInsets{});
    sv->setSlideShowFlag(false);
    sv->animate(1, true);
    advance(0.41);
    EXPECT_EQ(sv->centerPageIndex(), 1);
}

}  // namespace
