#pragma once
// Animations of views and layers.
//
// Headless, an animation applies its changes at once and ends on a later turn of the main loop
// (MainLoop::main()), where its completion or its delegate's stop call runs. Every animation is
// recorded (name, duration, delay, transition) so that tests can read what would have moved.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Values.h"

namespace platform {

class View;

// Options of the block-based animations (bit values as the platform defines them).
enum AnimationOptions : unsigned {
    AnimationOptionNone = 0,
    AnimationOptionLayoutSubviews = 1u << 0,
    AnimationOptionAllowUserInteraction = 1u << 1,
    AnimationOptionBeginFromCurrentState = 1u << 2,
    AnimationOptionRepeat = 1u << 3,
    AnimationOptionAutoreverse = 1u << 4,
    AnimationOptionCurveEaseInOut = 0u << 16,
    AnimationOptionCurveEaseIn = 1u << 16,
    AnimationOptionCurveEaseOut = 2u << 16,
    AnimationOptionCurveLinear = 3u << 16,
    AnimationOptionTransitionNone = 0u << 20,
    AnimationOptionTransitionFlipFromLeft = 1u << 20,
    AnimationOptionTransitionFlipFromRight = 2u << 20,
    AnimationOptionTransitionCurlUp = 3u << 20,
    AnimationOptionTransitionCurlDown = 4u << 20,
    AnimationOptionTransitionCrossDissolve = 5u << 20,
    AnimationOptionTransitionFlipFromTop = 6u << 20,
    AnimationOptionTransitionFlipFromBottom = 7u << 20,
};

// View transitions of the begin/commit style animations.
enum class AnimationTransition { None = 0, FlipFromLeft = 1, FlipFromRight = 2, CurlUp = 3, CurlDown = 4 };

enum class AnimationCurve { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3 };

// The delegate of a begin/commit style animation: told when it stopped, with its name and
// context (the platform's animationDidStop:finished:context:).
class AnimationDelegate {
public:
    virtual ~AnimationDelegate() = default;
    virtual void animationWillStart(const std::string& /*animationID*/, void* /*context*/) {}
    virtual void animationDidStop(const std::string& /*animationID*/, bool /*finished*/, void* /*context*/) {}

    // Lets a late stop call find out that the delegate has gone (it is then not made).
    std::weak_ptr<const int> liveness() const { return alive_; }

private:
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

// One animation as recorded for tests.
struct AnimationRecord {
    enum class Kind { Block, BeginCommit, Transition, Layer, Navigation, Modal };
    Kind kind = Kind::Block;
    std::string name;              // animation id, layer key, or "push"/"pop"/"present"/... for screens
    double duration = 0;
    double delay = 0;
    unsigned options = 0;
    AnimationTransition transition = AnimationTransition::None;
    const View* view = nullptr;    // the view of a transition or layer animation, when one
};

// A layer animation (basic property animation or transition), kept on the view under its key.
struct LayerAnimation {
    enum class Type { Basic, Transition };
    Type type = Type::Basic;
    std::string keyPath;           // "transform.rotation.z", "opacity", ...
    Json fromValue;                // null when not set
    Json toValue;
    double duration = 0.25;
    double repeatCount = 0;        // HUGE_VALF-like large number for "forever"
    bool cumulative = false;
    bool removedOnCompletion = true;
    std::string timingFunction;    // "easeInEaseOut", "linear", ...
    std::string transitionType;    // "push", "fade", "moveIn", "reveal"
    std::string transitionSubtype; // "fromRight", "fromLeft", "fromTop", "fromBottom"
};

class Animations {
public:
    // Every animation since the last clear, in the order they were started.
    static const std::vector<AnimationRecord>& records();
    static void clearRecords();
    // Durations of the records, in order (the common thing a test reads).
    static std::vector<double> durations();

    // When off, animations still apply their changes and end on a later turn, with duration 0.
    static bool areEnabled();
    static void setEnabled(bool enabled);

    // Runs `finish` on the next loop turn: changes are applied at once, so an animation takes
    // no time here and tests need not advance the clock.
    static void finishLater(std::function<void()> finish);

    static void record(AnimationRecord record);
    // The common record: a kind, a name and a duration (and the view it moves, when one).
    static void record(AnimationRecord::Kind kind, std::string name, double duration, const View* view = nullptr);
};

}  // namespace platform
