// Gesture recognizers fired by tests, and touches delivered by the window: taps reaching
// recognizers and buttons, and a window subclass that swallows touches.

#include <gtest/gtest.h>

#include "UiTest.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

// Feeds gestures to recognizers in two ways: directly through their fire, begin, move and end
// calls, and through taps on a window, which finds the touched view and delivers the touch. The
// recognizers under test share the record action, which notes the state at each call in states, so
// a test compares that list with the sequence it expects. target lies at (100, 100) in the window,
// so a point in the view and the same point in the window differ by 100 each way. A recognizer has
// to be attached to a view before it can recognize anything.
struct GestureTest : uitest::UiTest {
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<View> target = std::make_shared<View>(Rect{100, 100, 200, 200});
    std::vector<GestureRecognizerState> states;
    // The state is read during the call because it is back at Possible once the gesture is over.
    GestureRecognizer::Action record = [this](GestureRecognizer& g) { states.push_back(g.state()); };

    void SetUp() override {
        UiTest::SetUp();
        window->addSubview(target);
        window->makeKeyAndVisible();
    }
};

TEST_F(GestureTest, TapIsRecognizedOnlyWithTheRequiredTapsAndFingers) {
    auto tap = std::make_shared<TapGestureRecognizer>(record);
    tap->setNumberOfTapsRequired(2);
    target->addGestureRecognizer(tap);
    EXPECT_EQ(tap->view(), target.get());
    // The arguments are the place, the number of taps and the number of fingers. One tap is too
    // few here, and two taps with two fingers are refused as well, since one finger is required by
    // default.
    EXPECT_FALSE(tap->fireTap({10, 10}, 1));
    EXPECT_FALSE(tap->fireTap({10, 10}, 2, 2));
    EXPECT_TRUE(tap->fireTap({10, 20}, 2));
    EXPECT_EQ(states, (std::vector{GestureRecognizerState::Ended}));
    // A null view asks for window coordinates: (10, 20) in target plus its origin (100, 100) gives
    // (110, 120).
    EXPECT_EQ(tap->locationInView(nullptr), (Point{110, 120}));
    EXPECT_EQ(tap->locationInView(target.get()), (Point{10, 20}));
    EXPECT_EQ(tap->state(), GestureRecognizerState::Possible);
}

TEST_F(GestureTest, SwipeIsRecognizedForItsDirectionsOnly) {
    auto swipe = std::make_shared<SwipeGestureRecognizer>(record);
    // Directions are bit flags, so one recognizer can take several of them.
    swipe->setDirection(SwipeDirectionLeft | SwipeDirectionUp);
    target->addGestureRecognizer(swipe);
    const struct {
        SwipeDirection d;
        bool recognized;
    } cases[] = {{SwipeDirectionLeft, true}, {SwipeDirectionUp, true}, {SwipeDirectionRight, false},
                 {SwipeDirectionDown, false}};
    for (const auto& c : cases) EXPECT_EQ(swipe->fireSwipe(c.d), c.recognized) << c.d;
    EXPECT_EQ(states.size(), 2u);
}

TEST_F(GestureTest, PanReportsTranslationAndVelocityThroughItsStates) {
    auto pan = std::make_shared<PanGestureRecognizer>(record);
    target->addGestureRecognizer(pan);
    ASSERT_TRUE(pan->beginPan({10, 10}));
    EXPECT_TRUE(pan->movePan({40, 10}, 0.1));
    EXPECT_EQ(pan->translationInView(target.get()), (Point{30, 0}));
    // 30 points in 0.1 seconds make 300 points a second.
    EXPECT_NEAR(pan->velocityInView(nullptr).x, 300, 1e-9);
    // Setting the translation to zero makes the current finger position the new origin: the move
    // from (40, 10) to (50, 30) then reads (10, 20), not (40, 20) from the start of the pan.
    pan->setTranslation({0, 0}, target.get());
    EXPECT_TRUE(pan->movePan({50, 30}, 0.1));
    EXPECT_EQ(pan->translationInView(target.get()), (Point{10, 20}));
    EXPECT_TRUE(pan->endPan());
    // Resetting the translation adds no entry; the two Changed come from the two moves.
    EXPECT_EQ(states, (std::vector{GestureRecognizerState::Began, GestureRecognizerState::Changed,
                                   GestureRecognizerState::Changed, GestureRecognizerState::Ended}));
    EXPECT_FALSE(pan->movePan({0, 0}, 0.1)) << "no pan in progress";
}

TEST_F(GestureTest, PinchAndLongPress) {
    auto pinch = std::make_shared<PinchGestureRecognizer>(record);
    auto press = std::make_shared<LongPressGestureRecognizer>(record);
    target->addGestureRecognizer(pinch);
    target->addGestureRecognizer(press);
    EXPECT_TRUE(pinch->firePinch({50, 50}, 2.0, 0.5));
    EXPECT_DOUBLE_EQ(pinch->scale(), 2.0);
    // The scale grew from 1.0 to 2.0 in 0.5 seconds, so the velocity is 1.0 / 0.5 = 2.0.
    EXPECT_DOUBLE_EQ(pinch->velocity(), 2.0);
    // The pinch recorded its states in the same list, so they are cleared before the press is
    // checked.
    states.clear();
    EXPECT_FALSE(press->firePress({5, 5}, 0.3)) << "shorter than the minimum";
    // 0.6 seconds is past the default minimum, and one call runs the press through both Began and
    // Ended.
    EXPECT_TRUE(press->firePress({5, 5}, 0.6));
    EXPECT_EQ(states, (std::vector{GestureRecognizerState::Began, GestureRecognizerState::Ended}));
}

TEST_F(GestureTest, DisabledDetachedOrRefusedRecognizersRecognizeNothing) {
    struct Refuse : GestureRecognizerDelegate {
        bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return false; }
    } refuse;
    auto tap = std::make_shared<TapGestureRecognizer>(record);
    EXPECT_FALSE(tap->fireTap({0, 0})) << "attached to no view";
    target->addGestureRecognizer(tap);
    tap->setEnabled(false);
    EXPECT_FALSE(tap->fireTap({0, 0}));
    // Each obstacle is removed before the next is set up, so every refusal in this test has a
    // single cause.
    tap->setEnabled(true);
    tap->setDelegate(&refuse);
    EXPECT_FALSE(tap->fireTap({0, 0}));
    tap->setDelegate(nullptr);
    target->removeGestureRecognizer(tap.get());
    EXPECT_FALSE(tap->fireTap({0, 0}));
    EXPECT_TRUE(states.empty());
}

TEST_F(GestureTest, DisablingAPanInProgressCancelsIt) {
    auto pan = std::make_shared<PanGestureRecognizer>(record);
    target->addGestureRecognizer(pan);
    pan->beginPan({0, 0});
    pan->setEnabled(false);
    // The action hears Cancelled, not Ended, so a handler can tell a broken-off pan from a
    // finished one; the recognizer then returns to Possible.
    EXPECT_EQ(states.back(), GestureRecognizerState::Cancelled);
    EXPECT_EQ(pan->state(), GestureRecognizerState::Possible);
}

TEST_F(GestureTest, AWindowTapReachesTheTapRecognizerOfTheTouchedViewsSuperview) {
    auto child = std::make_shared<View>(Rect{0, 0, 50, 50});
    target->addSubview(child);
    auto tap = std::make_shared<TapGestureRecognizer>(record);
    target->addGestureRecognizer(tap);
    // child starts at target's origin, so window point (110, 110) is (10, 10) in it. tap returns
    // the view that was hit, while the recognizer sits one level up on target.
    EXPECT_EQ(window->tap({110, 110}), child.get());
    EXPECT_EQ(states.size(), 1u);
    EXPECT_EQ(tap->locationInView(target.get()), (Point{10, 10}));
    // This point lies outside target, so the window itself is hit and the recognizer stays silent.
    EXPECT_EQ(window->tap({10, 10}), window.get());
    EXPECT_EQ(states.size(), 1u);
}

TEST_F(GestureTest, AWindowTapOnAButtonRunsItsTouchUpInsideAction) {
    auto button = std::make_shared<Button>(Rect{0, 0, 80, 40});
    target->addSubview(button);
    std::vector<unsigned> events;
    button->addAction([&](Control&) { events.push_back(ControlEventTouchDown); }, ControlEventTouchDown);
    button->addAction([&](Control&) { events.push_back(ControlEventTouchUpInside); }, ControlEventTouchUpInside);
    EXPECT_EQ(window->tap({120, 120}), button.get());
    EXPECT_EQ(events, (std::vector<unsigned>{ControlEventTouchDown, ControlEventTouchUpInside}));
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_TRUE(button->simulateTap());
    // simulateTap sends both touch down and touch up inside, so two more events join the first
    // two.
    EXPECT_EQ(events.size(), 4u);
    button->setHidden(true);
    EXPECT_FALSE(button->simulateTap());
}

TEST_F(GestureTest, AWindowThatFiltersTouchesCanSwallowThem) {
    // A window that keeps touches away from everything above y = 200.
    struct FilteringWindow : Window {
        int swallowed = 0;
        void sendEvent(const Event& event) override {
            const Touch* t = event.anyTouch();
            if (t && t->locationInWindow.y < 200) {
                ++swallowed;
                // Returning without calling Window::sendEvent ends the touch here: no view,
                // control or recognizer gets it.
                return;
            }
            Window::sendEvent(event);
        }
    };
    auto filtering = std::make_shared<FilteringWindow>();
    auto button = std::make_shared<Button>(Rect{0, 0, 300, 400});
    int presses = 0;
    button->addAction([&](Control&) { ++presses; }, ControlEventTouchUpInside);
    filtering->addSubview(button);
    filtering->makeKeyAndVisible();
    filtering->tap({10, 10});
    EXPECT_EQ(presses, 0);
    // One tap is two events, finger down and finger up, and both are swallowed.
    EXPECT_EQ(filtering->swallowed, 2);
    // y = 300 is below the filtered strip and still inside the button, which is 400 high.
    filtering->tap({10, 300});
    EXPECT_EQ(presses, 1);
}

TEST_F(GestureTest, UntouchedTouchesEndAtTheApplicationDelegate) {
    struct Delegate : ApplicationDelegate {
        int began = 0;
        void touchesBegan(const std::vector<Touch>&, const Event&) override { ++began; }
    };
    auto delegate = std::make_shared<Delegate>();
    Application::shared().setDelegate(delegate);
    // (5, 5) misses target, and as neither the window nor anything else handles the touch, it ends
    // at the delegate.
    window->tap({5, 5});
    EXPECT_EQ(delegate->began, 1);
    // The application is shared between tests, so each begin needs its matching end, or later
    // tests would get no touches.
    Application::shared().beginIgnoringInteractionEvents();
    window->tap({5, 5});
    Application::shared().endIgnoringInteractionEvents();
    EXPECT_EQ(delegate->began, 1);
}

}  // namespace
