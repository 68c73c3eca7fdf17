// The page-flip pager in virtual time: drags that turn or give up, the bounds, the page-control
// turn's timings and a pan taken away mid-turn.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/UIView+Extended.h"
#include "media/AFKPageFlipper.h"
#include "platform/MainLoop.h"
#include "platform/Paths.h"
#include "platform/ui/Animation.h"
#include "support/FlipDrag.h"
#include "support/ProcessState.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The screen: `count` coloured pages, the page shown at `centre`; records what it hears.
class Pages : public AFKPageFlipperDataSource {
public:
    // Each page is as large as the flipper that `make` builds, and its colour depends on its
    // index, so pictures of different pages can be told apart.
    explicit Pages(long count) {
        for (long i = 0; i < count; ++i) {
            auto page = std::make_shared<platform::View>(platform::Rect(0, 0, 768, 400));
            page->setBackgroundColor(platform::Color(0.1 * double(i), 0.5, 1.0 - 0.1 * double(i), 1));
            views.push_back(page);
        }
    }
    long numberOfPagesForPageFlipper(AFKPageFlipper&) override { return long(views.size()); }
    std::shared_ptr<platform::View> viewForPage(long index, AFKPageFlipper&) override {
        // Null marks the ends: with three pages, -1 and 3 have no view.
        if (index < 0 || index >= long(views.size())) return nullptr;
        return views[size_t(index)];
    }
    // A finished turn does not change this; a test that goes on to another turn sets `centre`
    // itself.
    int32_t getCenterIndex() override { return centre; }
    void animationDidStop(const std::string&, bool, void*) override { ++stops; }
    void animationDidFinishInOneShot() override { ++oneShots; }
    // Heard when a turn is given up, so together with `stops` it tells how a drag ended.
    void validatePageControl() override { ++givenUp; }
    std::shared_ptr<platform::View> getCurrentPage() override { return views[size_t(centre)]; }
    std::shared_ptr<platform::View> getPageControlSelectedPage() override { return views[size_t(selected)]; }
    void didFlipperReachInnerBound() override { ++innerBound; }

    std::vector<std::shared_ptr<platform::View>> views;
    int32_t centre = 0;
    int32_t selected = 0;
    int stops = 0, oneShots = 0, givenUp = 0, innerBound = 0;
};

class FlipperTest : public ::testing::Test {
protected:
    void SetUp() override { zvtest::resetProcessState(loop, home); }
    void TearDown() override {
        // The flipper holds a plain pointer to `pages`, so it goes first.
        flipper.reset();
        zvtest::releaseProcessState();
    }
    // Builds a new flipper with a new set of pages, so counters start from 0 and no layers are
    // left from an earlier case. `centre` must be a valid index, as its page is put on screen
    // here.
    void make(long count, int32_t centre) {
        pages = std::make_unique<Pages>(count);
        pages->centre = centre;
        flipper = std::make_shared<AFKPageFlipper>(platform::Rect(0, 0, 768, 400));
        flipper->setDataSource(pages.get());
        flipper->addSubview(pages->views[size_t(centre)]);
    }
    platform::PanGestureRecognizer& pan() { return *flipper->panRecognizer(); }
    // The finger from the middle by `dx` (at rest when `velocity` is 0), then let go.
    void drag(double dx, double velocity) {
        const platform::Point mid{384, 200};
        ASSERT_TRUE(pan().beginPan(mid, 1, {dx, 0}));
        // Arrives 0.1 seconds after the start and covers the whole distance, which would leave a
        // speed of its own if the finger were let go here.
        pan().movePan({mid.x + dx, mid.y}, 0.1);
        // The last move gives the release its velocity.
        pan().movePan({mid.x + dx + velocity * 0.01, mid.y}, 0.01);
        // The move before covers `velocity` × 0.01 points in 0.01 seconds, so the speed is
        // `velocity` but the distance grows too: 1000 adds 10 points. With 0 the finger repeats
        // its place and is at rest.
        pan().endPan();
    }
    // Reads the angle set on the layer, not the one seen halfway through an animation. A leaf must
    // exist.
    double leafAngle() const { return flipper->flipAnimationLayer()->transform().rotationY; }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    std::unique_ptr<Pages> pages;
    std::shared_ptr<AFKPageFlipper> flipper;
};

TEST_F(FlipperTest, DragsTurnOrGiveUpAsTheirReleaseSays) {
    struct Case {
        const char* name;
        long count;
        int32_t centre;
        double dx;        // finger movement, before the release's own
        double velocity;  // at the release, points per second
        bool turns;       // a leaf is built
        bool completes;
        int innerBound;
    };
    // What counts is the share of the 768-point width, with a quarter of a second of the release
    // speed added. At rest, 307.2 is 0.4 and falls back, while 460.8 is 0.6 and turns. The flick
    // covers 100 + 20 points and adds 500: 620 ÷ 768 is about 0.81.
    const Case cases[] = {
        {"back on the first page", 3, 0, 300, 0, false, false, 1},
        {"forward on the last page", 3, 2, -300, 0, false, false, 0},
        // (230.4 + 1000 × 0.25) ÷ 768 > 0.5
        {"30 % back with 1000 points a second", 3, 1, 230.4 - 10, 1000, true, true, 0},
        {"40 % forward at rest", 3, 1, -307.2, 0, true, false, 0},
        {"60 % forward at rest", 3, 1, -460.8, 0, true, true, 0},
        {"60 % back at rest", 3, 2, 460.8, 0, true, true, 0},
        {"a flick against a short drag", 3, 1, -100, -2000, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.count, c.centre);
        flipper->setCurrentPage(c.centre);
        const bool back = c.dx > 0;
        const auto& shown = pages->views[size_t(c.centre)];
        drag(c.dx, c.velocity);
        // Checked before the clock moves: the leaf is still there after the release, or was never
        // built because there is no page on that side.
        EXPECT_EQ(flipper->flipAnimationLayer() != nullptr, c.turns);
        EXPECT_EQ(pages->innerBound, c.innerBound);
        // The verdict arrives once the finishing animation has had its longest time; the layers
        // need the clean-up delay on top.
        loop->advance(AFKPageFlipper::kFinishDuration);
        EXPECT_EQ(pages->stops, c.completes ? 1 : 0);
        EXPECT_EQ(pages->givenUp, c.turns && !c.completes ? 1 : 0);
        loop->advance(AFKPageFlipper::kCleanupDelay + 0.01);
        EXPECT_EQ(flipper->flipAnimationLayer(), nullptr) << "the layers go after the turn";
        EXPECT_TRUE(flipper->layers().empty());
        EXPECT_FALSE(flipper->isAnimating());
        // A refused drag must leave the page shown as it was: still the one subview and fully
        // visible.
        if (!c.turns) {
            EXPECT_EQ(flipper->subviews().size(), 1u);
            EXPECT_EQ(shown->alpha(), 1.0);
            continue;
        }
        const auto& target = pages->views[size_t(c.centre + (back ? -1 : 1))];
        const auto& nowShown = c.completes ? target : shown;
        // Whichever way it ends, one of the two pages stays on screen and the other is taken out
        // of the view tree.
        const auto& gone = c.completes ? shown : target;
        EXPECT_EQ(flipper->currentView(), nowShown);
        EXPECT_EQ(nowShown->superview(), flipper.get());
        EXPECT_EQ(nowShown->alpha(), 1.0);
        EXPECT_EQ(gone->superview(), nullptr);
        EXPECT_EQ(flipper->updatedView(), nullptr);
        // This holds for completed turns as well: the number set before the drag is still there
        // afterwards.
        EXPECT_EQ(flipper->currentPage(), c.centre) << "a turn given up keeps the page of its start";
    }
}

TEST_F(FlipperTest, TheLeafFollowsTheFingerAndGoesBackInItsShareOfHalfASecond) {
    make(3, 1);
    const platform::Point mid{384, 200};
    ASSERT_TRUE(pan().beginPan(mid, 1, {-10, 0}));
    // 76.8 is a tenth of the 768-point width, so the leaf has done a tenth of its half circle.
    pan().movePan({mid.x - 76.8, mid.y}, 0.1);
    ASSERT_NE(flipper->flipAnimationLayer(), nullptr);
    // Forward: from −π to 0, so 10 % is −0.9π.
    EXPECT_NEAR(leafAngle(), -0.9 * kPi, 1e-9);
    EXPECT_NEAR(flipper->flipAnimationLayer()->transform().m34, 0.0004, 1e-12);
    pan().movePan({mid.x - 307.2, mid.y}, 0.1);
    EXPECT_NEAR(leafAngle(), -0.6 * kPi, 1e-9);
    // Repeats the place so that the release has no speed; otherwise the 40 % could count as a
    // flick and turn the page.
    pan().movePan({mid.x - 307.2, mid.y}, 0.1);
    // Leaves only the animation that the release starts in the records.
    platform::Animations::clearRecords();
    pan().endPan();
    ASSERT_EQ(platform::Animations::durations().size(), 1u);
    // The way back takes the share already turned: 0.4 of half a second is 0.2 seconds.
    EXPECT_NEAR(platform::Animations::durations()[0], 0.4 * 0.5, 1e-9);
    EXPECT_NEAR(leafAngle(), -kPi, 1e-9) << "back to the start";
    const double now = loop->now();
    // The layer's own angle is already -π, so the picture on screen is asked for: halfway between
    // -0.6π and -π is -0.8π.
    EXPECT_NEAR(flipper->flipAnimationLayer()->presentationTransform(now + 0.1).rotationY, -0.8 * kPi, 1e-9)
        << "half way back after half the time";
    // At 0.19 seconds the give-up has been reported although the leaf still has 0.01 seconds to
    // go.
    loop->advance(0.19);
    EXPECT_EQ(pages->givenUp, 1);
    EXPECT_NE(pages->views[1]->alpha(), 1.0) << "the pages stay hidden until the leaf is back";
    loop->advance(0.02);
    EXPECT_EQ(pages->views[1]->alpha(), 1.0);
}

TEST_F(FlipperTest, TheFingerBackPastTheStartKeepsTheLeafFlat) {
    make(3, 1);
    const platform::Point mid{384, 200};
    ASSERT_TRUE(pan().beginPan(mid, 1, {-10, 0}));
    pan().movePan({mid.x - 100, mid.y}, 0.1);
    // 500 points to the other side would be enough for a turn back, but the direction was fixed
    // when the leaf was built, so the angle stops at its start.
    pan().movePan({mid.x + 500, mid.y}, 0.1);
    EXPECT_NEAR(leafAngle(), -kPi, 1e-9) << "a forward leaf at its start";
    pan().movePan({mid.x + 500, mid.y}, 0.1);
    pan().endPan();
    loop->advance(1);
    EXPECT_EQ(pages->stops, 0) << "no turn back from a leaf built forward";
    EXPECT_EQ(flipper->currentView(), pages->views[1]);
    EXPECT_EQ(pages->views[2]->superview(), nullptr);
}

TEST_F(FlipperTest, TheLayersShowThePagesTheTurnGoesBetween) {
    make(3, 1);
    // Taken before the pans, because the pages are hidden during a turn.
    const auto current = imageByRenderingView(*pages->views[1]);
    const auto previous = imageByRenderingView(*pages->views[0]);
    const auto next = imageByRenderingView(*pages->views[2]);
    // Two missing pictures would compare equal below, so all three must exist first.
    ASSERT_TRUE(current && previous && next);
    struct Case {
        double dx;
        // `left` and `right` are the halves lying flat behind the leaf; `front` and `backFace` are
        // its two sides. Going forward, the leaf starts turned over at -π with the current page on
        // its back face, and ends at 0 showing the next page.
        std::optional<platform::Image> left, right, front, backFace;
        double startAngle, leafAngle;
    };
    const Case cases[] = {
        {50, previous, current, current, previous, 0, 0},
        {-50, current, next, next, current, -kPi, -10 * kPi / 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        const platform::Point mid{384, 200};
        ASSERT_TRUE(pan().beginPan(mid, 1, {c.dx, 0}));
        ASSERT_TRUE(pan().movePan({mid.x + c.dx, mid.y}, 0.1));
        platform::Layer* background = flipper->backgroundAnimationLayer();
        platform::Layer* leaf = flipper->flipAnimationLayer();
        ASSERT_TRUE(background && leaf);
        // Far behind, so the leaf, which swings through depth as it turns, stays in front.
        EXPECT_EQ(background->zPosition(), -300000);
        ASSERT_EQ(background->sublayers().size(), 2u);
        EXPECT_EQ(background->sublayers()[0]->frame(), platform::Rect(0, 0, 384, 400));
        EXPECT_EQ(background->sublayers()[1]->frame(), platform::Rect(384, 0, 384, 400));
        EXPECT_EQ(background->sublayers()[0]->contents(), c.left);
        EXPECT_EQ(background->sublayers()[1]->contents(), c.right);
        // The leaf lies on the left half with its hinge on its right edge, at x = 384. Turned by
        // -π it covers the right half.
        EXPECT_EQ(leaf->frame(), platform::Rect(0, 0, 384, 400));
        EXPECT_EQ(leaf->anchorPoint(), platform::Point(1, 0.5)) << "hinged on the centre line";
        ASSERT_EQ(leaf->sublayers().size(), 2u);
        EXPECT_EQ(leaf->sublayers()[0]->contents(), c.front);
        EXPECT_EQ(leaf->sublayers()[1]->contents(), c.backFace);
        // The back face is itself turned by π and shows from one side only, so it appears the
        // right way round once the leaf has passed the middle and is hidden before that.
        EXPECT_FALSE(leaf->sublayers()[1]->isDoubleSided());
        EXPECT_NEAR(leaf->sublayers()[1]->transform().rotationY, kPi, 1e-12);
        EXPECT_EQ(flipper->startFlipAngle(), c.startAngle);
        EXPECT_EQ(pages->views[1]->alpha(), 0.0) << "the pages hide behind their pictures";
        pan().cancelPan();
        // The same flipper serves both cases, so the cancelled turn has to be over before the next
        // pan.
        loop->advance(1);
    }
}

TEST_F(FlipperTest, ACancelledPanIsGivenUpAndShowsThePageAgain) {
    make(3, 1);
    flipper->setCurrentPage(1);
    const platform::Point mid{384, 200};
    ASSERT_TRUE(pan().beginPan(mid, 1, {-10, 0}));
    // 600 of 768 points is about 0.78: a release here would turn the page, so the give-up comes
    // from the cancel alone.
    pan().movePan({mid.x - 600, mid.y}, 0.1);
    // A number set during the pan is dropped: the cancelled turn restores the 1 from its start.
    flipper->setCurrentPage(7);
    ASSERT_TRUE(pan().cancelPan());
    EXPECT_NEAR(leafAngle(), -kPi, 1e-9);
    loop->advance(1);
    EXPECT_EQ(pages->stops, 0);
    EXPECT_EQ(pages->givenUp, 1);
    EXPECT_EQ(flipper->currentPage(), 1);
    EXPECT_EQ(pages->views[1]->alpha(), 1.0);
    EXPECT_EQ(pages->views[2]->superview(), nullptr);
    EXPECT_TRUE(flipper->layers().empty());
    EXPECT_TRUE(zvtest::flipByDrag(*loop, *flipper, AFKPageFlipper::kForward)) << "the next drag turns";
    EXPECT_EQ(pages->stops, 1);
}

TEST_F(FlipperTest, APageControlTurnWaitsATenthThenTurnsForTwoSeconds) {
    make(5, 1);
    pages->selected = 3;
    flipper->setFlipperDirection(AFKPageFlipper::kForward);
    flipper->setIsPageControlSet(true);
    platform::Animations::clearRecords();
    flipper->performAnimation();
    ASSERT_NE(flipper->flipAnimationLayer(), nullptr);
    // The target is the page chosen in the page control, two away from the centre, and not the
    // neighbour.
    EXPECT_EQ(flipper->updatedView(), pages->views[3]);
    // The leaf is built at once, one eleventh of its way from -π, and waits there.
    EXPECT_NEAR(leafAngle(), -10 * kPi / 11, 1e-9);
    loop->advance(0.09);
    EXPECT_TRUE(platform::Animations::records().empty());
    // A drag during the wait must neither turn nor give up anything.
    zvtest::dragFlipper(*flipper, AFKPageFlipper::kForward);
    EXPECT_EQ(pages->stops + pages->givenUp, 0) << "pans wait for the turn";
    // 0.11 seconds in total, just past the tenth: one animation of two seconds has begun and the
    // layer's own angle is at its end.
    loop->advance(0.02);
    ASSERT_EQ(platform::Animations::durations(), std::vector<double>{2.0});
    EXPECT_EQ(leafAngle(), 0.0);
    // The turn ends at 0.1 + 2.0 = 2.1 seconds. This step stops at 2.09 and the next reaches 2.11.
    loop->advance(1.98);
    EXPECT_EQ(pages->oneShots, 0);
    loop->advance(0.02);
    EXPECT_EQ(pages->oneShots, 1);
    EXPECT_EQ(flipper->currentView(), pages->views[3]);
    EXPECT_EQ(pages->views[1]->superview(), nullptr);
    // The layers outlive the report and go within the next tenth of a second.
    EXPECT_NE(flipper->flipAnimationLayer(), nullptr);
    loop->advance(0.1);
    EXPECT_EQ(flipper->flipAnimationLayer(), nullptr);

    // Back: the leaf goes to −3.14; the page shown again, nothing starts.
    pages->centre = 3;
    pages->selected = 0;
    flipper->setFlipperDirection(AFKPageFlipper::kBackward);
    flipper->performAnimation();
    loop->advance(0.11);
    // Compared exactly: the end angle here is the rounded -3.14, not -π.
    EXPECT_EQ(leafAngle(), -3.14);
    loop->advance(2.1);
    flipper->setFlipperDirection(AFKPageFlipper::kNoTurn);
    flipper->performAnimation();
    EXPECT_EQ(flipper->flipAnimationLayer(), nullptr);
    EXPECT_EQ(pages->oneShots, 2);
}

TEST_F(FlipperTest, OnlySidewaysDragsBeginAndNoneWithoutADataSource) {
    make(3, 1);
    EXPECT_FALSE(pan().beginPan({384, 200}, 1, {10, 200})) << "a drag down is the page's";
    EXPECT_TRUE(pan().beginPan({384, 200}, 1, {200, 10}));
    pan().cancelPan();
    auto bare = std::make_shared<AFKPageFlipper>(platform::Rect(0, 0, 100, 100));
    EXPECT_EQ(bare->currentPage(), -1);
    // The recognizer comes with the data source, so a flipper that has none takes no pans.
    EXPECT_EQ(bare->panRecognizer(), nullptr);
    bare->setDataSource(nullptr);
    EXPECT_EQ(bare->numberOfPages(), 0);
    // `make` has set the same source already; setting it again must not add a second recognizer.
    flipper->setDataSource(pages.get());
    EXPECT_EQ(flipper->gestureRecognizers().size(), 1u) << "one pan takes the drags";
    flipper->setCurrentPage(9);
    flipper->setFrame(platform::Rect(0, 0, 500, 400));
    // Page 9 does not exist among three; after the new frame the number reads 3, the page count.
    EXPECT_EQ(flipper->currentPage(), 3);
}

}  // namespace
