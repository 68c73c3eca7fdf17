/*
 * Keeps a log of animation records and runs view changes at once, while their completions are
 * posted to the main loop. Block animations run between a ViewMotion capture's begin and end, and
 * transitions run without a capture. Begin/commit animations are described on a stack: the setters
 * change its top entry, and the commit pops it, closes its capture and records it. These paths all
 * go through one record function, which applies the shared enabled flag.
 */
#include "platform/ui/Animation.h"

#include "platform/MainLoop.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewMotion.h"
#include "platform/SharedInstances.h"

namespace platform {

namespace {

struct AnimationState {
    std::vector<AnimationRecord> records;
    bool enabled = true;
};

// The function-local static is built on first use, so callers do not depend on the order in which
// source files are initialised.
AnimationState& state() {
    static AnimationState s;
    return s;
}

// A begin/commit animation being described.
struct OpenAnimation {
    AnimationRecord record;
    void* context = nullptr;
    AnimationDelegate* delegate = nullptr;
};

// A stack, so begin/commit pairs can nest: the last entry is the innermost open animation, the
// only one the setters and the commit touch.
std::vector<OpenAnimation>& openAnimations() {
    static std::vector<OpenAnimation> open;
    return open;
}

// Bits 20 to 23 hold the transition number. AnimationOptionTransitionCurlUp is 3u << 20, so the
// shift and mask give 3 and CurlUp. Cross dissolve and the top and bottom flips (5 to 7) have no
// AnimationTransition value and give None.
AnimationTransition transitionOfOptions(unsigned options) {
    switch ((options >> 20) & 0xF) {
        case 1: return AnimationTransition::FlipFromLeft;
        case 2: return AnimationTransition::FlipFromRight;
        case 3: return AnimationTransition::CurlUp;
        case 4: return AnimationTransition::CurlDown;
        default: return AnimationTransition::None;
    }
}

}  // namespace

// The reference is to the live log: later animations grow it, and references to its elements do
// not survive that growth.
const std::vector<AnimationRecord>& Animations::records() { return state().records; }

// Empties the log only; the enabled flag keeps its value.
void Animations::clearRecords() { state().records.clear(); }

std::vector<double> Animations::durations() {
    std::vector<double> out;
    for (const auto& r : state().records) out.push_back(r.duration);
    return out;
}

bool Animations::areEnabled() { return state().enabled; }

void Animations::setEnabled(bool enabled) { state().enabled = enabled; }

// Taken by value so that the duration can be zeroed without touching the caller's record. Delay
// and options are kept even while animations are disabled.
void Animations::record(AnimationRecord record) {
    if (!state().enabled) record.duration = 0;
    state().records.push_back(std::move(record));
}

void Animations::record(AnimationRecord::Kind kind, std::string name, double duration, const View* view) {
    AnimationRecord r;
    r.kind = kind;
    r.name = std::move(name);
    r.duration = duration;
    r.view = view;
    // Goes through the other overload, so the enabled flag is applied here too.
    record(std::move(r));
}

void Animations::finishLater(std::function<void()> finish) { MainLoop::main().post(std::move(finish)); }

// ---- block animations ----------------------------------------------------------------------------

void View::animate(double duration, const std::function<void()>& animations, std::function<void(bool)> completion) {
    animate(duration, 0, AnimationOptionNone, animations, std::move(completion));
}

void View::animate(double duration, double delay, unsigned options, const std::function<void()>& animations,
                   std::function<void(bool)> completion) {
    AnimationRecord r;
    r.kind = AnimationRecord::Kind::Block;
    r.duration = duration;
    r.delay = delay;
    r.options = options;
    // Recorded before the block runs, so an animation started inside the block comes after this
    // one in the log.
    Animations::record(r);
    if (animations) {
        // Transforms and alphas changed here move over the duration (ViewMotion.h).
        ViewMotion::beginCapture();
        animations();
        ViewMotion::endCapture(duration, delay, options);
    }
    // Posted even when there was no animations block, so a caller waiting on the completion is
    // still answered, with true.
    if (completion) Animations::finishLater([completion = std::move(completion)] { completion(true); });
}

void View::transition(View* view, double duration, unsigned options, const std::function<void()>& animations,
                      std::function<void(bool)> completion) {
    AnimationRecord r;
    r.kind = AnimationRecord::Kind::Transition;
    r.duration = duration;
    r.options = options;
    r.transition = transitionOfOptions(options);
    r.view = view;
    Animations::record(r);
    // The changes run directly, with no ViewMotion capture around them.
    if (animations) animations();
    if (completion) Animations::finishLater([completion = std::move(completion)] { completion(true); });
}

// ---- begin/commit animations ---------------------------------------------------------------------

void View::beginAnimations(const std::string& animationID, void* context) {
    OpenAnimation open;
    open.record.kind = AnimationRecord::Kind::BeginCommit;
    open.record.name = animationID;
    open.record.duration = 0.2;  // the platform's default
    open.context = context;
    openAnimations().push_back(open);
    // Opened here and closed by commitAnimations, so changes made between the two calls belong to
    // this animation. Each begin needs its commit.
    ViewMotion::beginCapture();
}

void View::setAnimationDuration(double seconds) {
    if (!openAnimations().empty()) openAnimations().back().record.duration = seconds;
}

void View::setAnimationDelay(double seconds) {
    if (!openAnimations().empty()) openAnimations().back().record.delay = seconds;
}

void View::setAnimationCurve(AnimationCurve curve) {
    // Puts the curve where the block options keep it: EaseOut is 2 and becomes 2u << 16, equal to
    // AnimationOptionCurveEaseOut.
    if (!openAnimations().empty()) openAnimations().back().record.options |= static_cast<unsigned>(curve) << 16;
}

void View::setAnimationDelegate(AnimationDelegate* delegate) {
    if (!openAnimations().empty()) openAnimations().back().delegate = delegate;
}

// Without an open animation the call does nothing, like the other setters. The last argument is
// ignored.
void View::setAnimationTransition(AnimationTransition transition, View* forView, bool) {
    if (openAnimations().empty()) return;
    openAnimations().back().record.transition = transition;
    openAnimations().back().record.view = forView;
}

void View::setAnimationBeginsFromCurrentState(bool on) {
    if (!openAnimations().empty() && on) openAnimations().back().record.options |= AnimationOptionBeginFromCurrentState;
}

// Only the fact of repeating is kept, as an option bit; the count itself is not stored. Zero or a
// negative count sets nothing.
void View::setAnimationRepeatCount(double count) {
    if (!openAnimations().empty() && count > 0) openAnimations().back().record.options |= AnimationOptionRepeat;
}

void View::commitAnimations() {
    if (openAnimations().empty()) return;
    // Copied and popped before the delegate is called, so an animation the delegate begins in
    // animationWillStart gets its own entry and cannot disturb this one.
    OpenAnimation open = openAnimations().back();
    openAnimations().pop_back();
    ViewMotion::endCapture(open.record.duration, open.record.delay, open.record.options);
    // Recorded at commit, not at begin, so a nested pair appears in the log before the pair around
    // it.
    Animations::record(open.record);
    if (!open.delegate) return;
    // The delegate is held weakly: when it is gone by the later turn, the stop call is dropped.
    open.delegate->animationWillStart(open.record.name, open.context);
    // The entry is captured by value because it has already left the stack; its name and context
    // must last until the later turn.
    Animations::finishLater([open, alive = open.delegate->liveness()] {
        if (alive.lock()) open.delegate->animationDidStop(open.record.name, true, open.context);
    });
}

bool View::areAnimationsEnabled() { return Animations::areEnabled(); }

void View::setAnimationsEnabled(bool enabled) { Animations::setEnabled(enabled); }

}  // namespace platform

// A new process's Animations (tests).
[[maybe_unused]] static const bool kAnimationResetRegistered = platform::SharedInstances::registerReset(
    "Animations", platform::ResetStage::Platform, &platform::Animations::clearRecords);
