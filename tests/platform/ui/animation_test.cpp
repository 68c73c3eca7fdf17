// Animations applying at once and ending on a later turn, begin/commit delegates, layer animations.

#include <gtest/gtest.h>

#include <string>

#include "UiTest.h"
#include "platform/ui/View.h"

using namespace platform;

namespace {

// Animations are started through the static calls of View, their end is delivered by draining the
// manual loop of the fixture, and the outcome is read from the view, the callback or the records
// kept by Animations. Property changes are visible before the loop turns, while completions and
// delegate calls wait for it. The fixture clears the records before each test, so exact counts
// hold. Layer animations go another way: a view keeps them itself, under a key.
struct AnimationTest : uitest::UiTest {};

TEST_F(AnimationTest, BlockAnimationsApplyAtOnceAndCompleteOnALaterTurn) {
    auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
    bool done = false;
    View::animate(0.4, [&] { v->setAlpha(0); }, [&](bool finished) { done = finished; });
    EXPECT_EQ(v->alpha(), 0);
    EXPECT_FALSE(done);
    loop->drain();
    EXPECT_TRUE(done);
    // A transition may come without a block of changes; it is still recorded, with its duration
    // and the kind taken from the option.
    View::transition(v.get(), 0.5, AnimationOptionTransitionFlipFromLeft, nullptr);
    EXPECT_EQ(Animations::durations(), (std::vector<double>{0.4, 0.5}));
    EXPECT_EQ(Animations::records().back().transition, AnimationTransition::FlipFromLeft);
}

TEST_F(AnimationTest, NamedAnimationsTellTheirDelegateWhenTheyStop) {
    struct Delegate : AnimationDelegate {
        std::vector<std::string> stopped;
        void animationDidStop(const std::string& id, bool finished, void* context) override {
            stopped.push_back(id + (finished ? " finished" : "") + (context ? " ctx" : ""));
        }
    } delegate;
    // Only the address matters: the delegate adds " ctx" when the pointer it gets back is not
    // null.
    int context = 0;
    auto logo = std::make_shared<View>();
    View::beginAnimations("Animate", &context);
    View::setAnimationDuration(0.4);
    View::setAnimationDelegate(&delegate);
    logo->setAlpha(1.0);
    View::commitAnimations();
    EXPECT_TRUE(delegate.stopped.empty());
    loop->drain();
    EXPECT_EQ(delegate.stopped, (std::vector<std::string>{"Animate finished ctx"}));
    ASSERT_EQ(Animations::records().size(), 1u);
    EXPECT_EQ(Animations::records()[0].name, "Animate");
    EXPECT_EQ(Animations::records()[0].duration, 0.4);
}

TEST_F(AnimationTest, AStopCallForADelegateThatIsGoneIsDropped) {
    struct Delegate : AnimationDelegate {
        int* calls;
        void animationDidStop(const std::string&, bool, void*) override { ++*calls; }
    };
    // Declared outside the block so that the count outlives the delegate.
    int calls = 0;
    {
        Delegate d;
        d.calls = &calls;
        View::beginAnimations("Extend");
        View::setAnimationDelegate(&d);
        View::commitAnimations();
    }
    // The stop call falls due only here, after d has been destroyed.
    loop->drain();
    EXPECT_EQ(calls, 0);
}

TEST_F(AnimationTest, LayerAnimationsAreKeptByKey) {
    View sync;
    LayerAnimation spin;
    spin.keyPath = "transform.rotation.z";
    spin.toValue = 628.3185;
    spin.duration = 120;
    spin.cumulative = true;
    spin.repeatCount = 1e9;
    sync.addAnimation(spin, "rotationAnimation");
    // The same key again replaces the entry, so one key is listed.
    sync.addAnimation(spin, "rotationAnimation");
    EXPECT_EQ(sync.animationKeys(), (std::vector<std::string>{"rotationAnimation"}));
    ASSERT_NE(sync.animationForKey("rotationAnimation"), nullptr);
    EXPECT_EQ(sync.animationForKey("rotationAnimation")->duration, 120);
    sync.removeAnimationForKey("rotationAnimation");
    EXPECT_EQ(sync.animationForKey("rotationAnimation"), nullptr);
}

}  // namespace
