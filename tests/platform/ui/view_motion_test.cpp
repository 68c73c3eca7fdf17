// Transforms and alphas that move over an animation's time while the model holds the end values.

#include <gtest/gtest.h>

#include "UiTest.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewMotion.h"

using namespace platform;

namespace {

// Compares what ViewMotion reports as shown with the value the view's model holds, at chosen
// moments of the test loop's clock. Each test sets a transform or alpha, inside an animation or
// outside one, advances the loop by some seconds and reads the presentation value. The fixture is
// the only owner of its view, so resetting that pointer destroys the view. The shown scale is read
// from matrix entry a, which equals the scale for the plain scalings used here.
struct ViewMotionTest : uitest::UiTest {
    std::shared_ptr<View> view = std::make_shared<View>(Rect{0, 0, 100, 100});
    double scaleShown() const { return ViewMotion::presentationTransform(*view).a; }
};

TEST_F(ViewMotionTest, AnimatedTransformMovesOverItsDurationAfterItsDelay) {
    struct Case {
        unsigned curve;
        double at;        // seconds after the start (delay 1 s, duration 4 s)
        double expected;  // scale shown, from 1 to 2
    };
    // Progress is (at - 1) / 4: at 2 s the linear curve has done a quarter, hence 1.25. At 3 s,
    // halfway, ease-in-out is level with linear by symmetry, while ease-in has covered only a
    // quarter of the way.
    const Case cases[] = {
        {AnimationOptionCurveLinear, 0.5, 1.0},  // still in its delay
        {AnimationOptionCurveLinear, 2.0, 1.25},
        {AnimationOptionCurveLinear, 3.0, 1.5},
        {AnimationOptionCurveEaseInOut, 3.0, 1.5},
        {AnimationOptionCurveEaseIn, 3.0, 1.25},
        {AnimationOptionCurveLinear, 5.0, 2.0},  // ended: the model value
    };
    for (const auto& c : cases) {
        view->setTransform(AffineTransform::identity());
        const double start = loop->now();
        View::animate(4.0, 1.0, c.curve, [&] { view->setTransform(AffineTransform::makeScale(2, 2)); });
        EXPECT_EQ(view->transform(), AffineTransform::makeScale(2, 2)) << "the model holds the end at once";
        loop->advance(start + c.at - loop->now());
        EXPECT_NEAR(scaleShown(), c.expected, 1e-9) << "curve " << (c.curve >> 16) << " at " << c.at;
        // The delay counts as moving: at 0.5 s the scale is still 1, yet isMoving is true.
        EXPECT_EQ(ViewMotion::isMoving(*view), c.at < 5.0);
        // Runs past the 5 s end whatever moment was sampled, so the next case starts with nothing
        // moving.
        loop->advance(10);
    }
}

TEST_F(ViewMotionTest, BeginCommitAlphaMovesAndAChangeOutsideAnAnimationJumps) {
    View::beginAnimations("fade");
    View::setAnimationDuration(2.0);
    View::setAnimationCurve(AnimationCurve::Linear);
    view->setAlpha(0);
    View::commitAnimations();
    loop->advance(0.5);
    EXPECT_NEAR(ViewMotion::presentationAlpha(*view), 0.75, 1e-9);
    ASSERT_EQ(ViewMotion::movingViews().size(), 1u);
    view->setAlpha(0.3);  // no animation: shown at once
    EXPECT_DOUBLE_EQ(ViewMotion::presentationAlpha(*view), 0.3);
    EXPECT_TRUE(ViewMotion::movingViews().empty());
}

TEST_F(ViewMotionTest, ANewAnimationStartsFromWhatIsShownAndRemovingAnimationsStopsAtTheModel) {
    View::animate(4.0, 0, AnimationOptionCurveLinear, [&] { view->setTransform(AffineTransform::makeScale(3, 3)); });
    loop->advance(2);  // shown: 2
    // Starts from the shown scale 2, not from the model's 3, so after 1 of its 2 seconds it is
    // halfway to 1, at 1.5.
    View::animate(2.0, 0, AnimationOptionCurveLinear, [&] { view->setTransform(AffineTransform::identity()); });
    EXPECT_NEAR(scaleShown(), 2.0, 1e-9);
    loop->advance(1);
    EXPECT_NEAR(scaleShown(), 1.5, 1e-9);
    view->removeAllAnimations();
    EXPECT_EQ(ViewMotion::presentationTransform(*view), AffineTransform::identity());
}

TEST_F(ViewMotionTest, NothingMovesWithAnimationsOffOrWithoutDurationAndAGoneViewIsForgotten) {
    Animations::setEnabled(false);
    View::animate(4.0, [&] { view->setAlpha(0.2); });
    EXPECT_DOUBLE_EQ(ViewMotion::presentationAlpha(*view), 0.2);
    Animations::setEnabled(true);
    View::animate(0, [&] { view->setAlpha(0.6); });
    EXPECT_DOUBLE_EQ(ViewMotion::presentationAlpha(*view), 0.6);
    View::animate(4.0, [&] { view->setAlpha(1); });
    EXPECT_EQ(ViewMotion::movingViews().size(), 1u);
    view.reset();
    EXPECT_TRUE(ViewMotion::movingViews().empty());
}

}  // namespace
