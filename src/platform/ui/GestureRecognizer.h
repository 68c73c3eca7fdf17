#pragma once
// Gesture recognizers: attached to a view, they turn touches into taps, swipes, pans, pinches
// and long presses and call their actions.
//
// Headless, nothing produces finger movements, so each recognizer has calls that perform its
// gesture (`fire…`, `begin…`/`move…`/`end…`): tests use them, and the GUI translates its own
// gesture events into the same calls. A disabled recognizer, one without a view, or one whose
// delegate refuses to begin recognizes nothing.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Event.h"
#include <vector>

#include "platform/ui/Geometry.h"

namespace platform {

class View;
class GestureRecognizer;

enum class GestureRecognizerState {
    Possible = 0,
    Began = 1,
    Changed = 2,
    Ended = 3,
    Cancelled = 4,
    Failed = 5,
};

class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer& /*recognizer*/) { return true; }
    virtual bool shouldRecognizeSimultaneously(GestureRecognizer& /*recognizer*/, GestureRecognizer& /*other*/) {
        return false;
    }
    // Asked before a tap recognizer sees a touch that ends; false keeps the touch from it.
    virtual bool shouldReceiveTouch(GestureRecognizer& /*recognizer*/, const Touch& /*touch*/) { return true; }
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer&)>;

    explicit GestureRecognizer(Action action = nullptr);
    virtual ~GestureRecognizer() = default;
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    virtual std::string className() const { return "GestureRecognizer"; }

    // Actions are called, in the order added, on every state change but Possible and Failed.
    // Answers a token for removeAction.
    size_t addAction(Action action);
    void removeAction(size_t token);

    GestureRecognizerState state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    // Disabling a recognizer in the middle of a gesture cancels it.
    void setEnabled(bool enabled);
    View* view() const { return view_; }
    GestureRecognizerDelegate* delegate() const { return delegate_; }
    // Held weakly: the owner clears it.
    void setDelegate(GestureRecognizerDelegate* delegate) { delegate_ = delegate; }
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool on) { cancelsTouchesInView_ = on; }

    // Where the gesture is (its centroid), in the coordinates of `view` (window coordinates
    // when null).
    Point locationInView(const View* view) const;
    size_t numberOfTouches() const { return numberOfTouches_; }

protected:
    // Moves to `state` at `locationInView` (the recognizer's view's coordinates) and calls the
    // actions. A gesture that would begin (or end straight from Possible) first asks the
    // delegate; a refusal makes it fail. Answers whether the state was taken.
    bool moveTo(GestureRecognizerState state, Point locationInView, size_t touches);
    // Back to Possible once a gesture has ended, failed or been cancelled.
    void reset();
    // A discrete gesture (tap, swipe): recognized and then ready again. Answers whether it was.
    bool recognizeOnce(Point locationInView, size_t touches);
    // A continuous gesture may only move on from Began or Changed.
    bool inProgress() const {
        return state_ == GestureRecognizerState::Began || state_ == GestureRecognizerState::Changed;
    }
    bool canRecognize() const;

private:
    friend class View;
    void sendActions();

    std::vector<std::pair<size_t, Action>> actions_;
    size_t nextToken_ = 1;
    GestureRecognizerState state_ = GestureRecognizerState::Possible;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    View* view_ = nullptr;
    GestureRecognizerDelegate* delegate_ = nullptr;
    Point locationInWindow_;
    size_t numberOfTouches_ = 0;
};

class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    std::string className() const override { return "TapGestureRecognizer"; }
    int numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(int n) { tapsRequired_ = n; }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int n) { touchesRequired_ = n; }
    // A tap with `taps` taps of `touches` fingers at `location` (the view's coordinates);
    // recognized only when both counts are the required ones.
    bool fireTap(Point location, int taps = 1, int touches = 1);

private:
    int tapsRequired_ = 1;
    int touchesRequired_ = 1;
};

enum SwipeDirection : unsigned {
    SwipeDirectionRight = 1u << 0,
    SwipeDirectionLeft = 1u << 1,
    SwipeDirectionUp = 1u << 2,
    SwipeDirectionDown = 1u << 3,
};

class SwipeGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    std::string className() const override { return "SwipeGestureRecognizer"; }
    // The directions it recognizes (default right).
    unsigned direction() const { return direction_; }
    void setDirection(unsigned mask) { direction_ = mask; }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int n) { touchesRequired_ = n; }
    // A swipe in one direction starting at `location`; recognized when the direction is one of
    // the recognizer's and the finger count is the required one.
    bool fireSwipe(SwipeDirection direction, Point location = {}, int touches = 1);

private:
    unsigned direction_ = SwipeDirectionRight;
    int touchesRequired_ = 1;
};

class PanGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    std::string className() const override { return "PanGestureRecognizer"; }
    size_t minimumNumberOfTouches() const { return minTouches_; }
    void setMinimumNumberOfTouches(size_t n) { minTouches_ = n; }
    size_t maximumNumberOfTouches() const { return maxTouches_; }
    void setMaximumNumberOfTouches(size_t n) { maxTouches_ = n; }

    // The movement since the pan began (or since setTranslation), in `view`'s coordinates.
    Point translationInView(const View* view) const;
    void setTranslation(Point translation, const View* view);
    // Points per second of the last movement, in `view`'s coordinates.
    Point velocityInView(const View* view) const;

    // A finger pan: begins at `location` (the recognizer's view's coordinates), moves, ends.
    // Each answers whether the recognizer took the step. A pan begins once the finger has moved
    // far enough: `velocity` (points per second, window coordinates) is that movement's, which the
    // began state reports (a pan's direction is known when it begins).
    bool beginPan(Point location, size_t touches = 1, Point velocity = {});
    bool movePan(Point location, double secondsSinceLastMove);
    bool endPan();
    bool cancelPan();
    // The whole pan from `from` to `to` in `steps` equal moves over `duration` seconds.
    bool firePan(Point from, Point to, double duration = 0.25, int steps = 4);

private:
    size_t minTouches_ = 1;
    size_t maxTouches_ = SIZE_MAX;
    Point startWindow_;
    Point lastWindow_;
    Point translationBase_;  // window-coordinate offset set by setTranslation
    Point velocityWindow_;
};

class PinchGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    std::string className() const override { return "PinchGestureRecognizer"; }
    double scale() const { return scale_; }
    void setScale(double s) { scale_ = s; }
    // Scale factor per second.
    double velocity() const { return velocity_; }

    bool beginPinch(Point location);
    bool changePinch(double scale, double secondsSinceLastChange);
    bool endPinch();
    // A pinch from scale 1 to `scale` over `duration` seconds around `location`.
    bool firePinch(Point location, double scale, double duration = 0.25);

private:
    double scale_ = 1.0;
    double velocity_ = 0;
};

class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    std::string className() const override { return "LongPressGestureRecognizer"; }
    double minimumPressDuration() const { return minimumPressDuration_; }
    void setMinimumPressDuration(double s) { minimumPressDuration_ = s; }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int n) { touchesRequired_ = n; }
    double allowableMovement() const { return allowableMovement_; }
    void setAllowableMovement(double d) { allowableMovement_ = d; }
    // A press held `duration` seconds at `location`; recognized (Began then Ended) when held at
    // least the minimum duration with the required fingers.
    bool firePress(Point location, double duration, int touches = 1);

private:
    double minimumPressDuration_ = 0.5;
    int touchesRequired_ = 1;
    double allowableMovement_ = 10;
};

}  // namespace platform
