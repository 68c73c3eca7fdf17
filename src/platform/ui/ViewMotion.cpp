/*
 * Computes the in-between transform and alpha of views while they animate; the view itself already
 * holds the final value. beginCapture opens a frame, willChange notes in it the value shown before
 * each change, and endCapture turns the notes into movements timed by the main-loop clock. The
 * presentation functions then work out the current value on request, so nothing ticks here. All of
 * this lives in one shared state without locks.
 */
#include "platform/ui/ViewMotion.h"

#include <algorithm>
#include <unordered_map>

#include "platform/MainLoop.h"
#include "platform/SharedInstances.h"
#include "platform/ui/View.h"

namespace platform {

namespace {

// Both pairs of values are filled in, but only the pair that property names is read.
struct Movement {
    ViewMotion::Property property = ViewMotion::Transform;
    AffineTransform fromTransform, toTransform;
    double fromAlpha = 1, toAlpha = 1;
    double begin = 0;  // main-loop clock when it starts moving
    double duration = 0;
    AnimationCurve curve = AnimationCurve::EaseInOut;
};

// The weak pointer leaves the view's lifetime alone. There is at most one movement per property,
// since endCapture drops the old one before adding another.
struct Entry {
    std::weak_ptr<View> view;
    std::vector<Movement> movements;
};

// A change made while an animation was being described, with the value shown before it.
struct Change {
    // A raw pointer, valid because forget() takes a view out of the open frames.
    View* view = nullptr;
    ViewMotion::Property property = ViewMotion::Transform;
    AffineTransform fromTransform;
    double fromAlpha = 1;
};

struct MotionState {
    std::unordered_map<const View*, Entry> entries;
    // Used as a stack, so captures can nest: changes go to the innermost frame.
    std::vector<std::vector<Change>> frames;  // one per animation being described
};

MotionState& motionState() {
    // Built on first use, so it does not depend on the order in which other statics are set up.
    static MotionState s;
    return s;
}

double progressOf(const Movement& m) {
    const double now = MainLoop::main().now();
    // Avoids dividing by zero.
    if (m.duration <= 0) return now >= m.begin ? 1.0 : 0.0;
    // During a delay the time is negative and is clamped to 0, so the starting value shows. At t
    // 0.25 EaseIn gives 0.0625, EaseOut 0.4375 and the default 0.15625.
    const double t = std::clamp((now - m.begin) / m.duration, 0.0, 1.0);
    switch (m.curve) {
        case AnimationCurve::Linear: return t;
        case AnimationCurve::EaseIn: return t * t;
        case AnimationCurve::EaseOut: return 1 - (1 - t) * (1 - t);
        default: return t * t * (3 - 2 * t);
    }
}

// The running movement of `property`, nullptr when there is none or it has ended.
const Movement* runningMovement(const View& view, ViewMotion::Property property, double* progress) {
    auto found = motionState().entries.find(&view);
    if (found == motionState().entries.end()) return nullptr;
    for (const auto& m : found->second.movements) {
        if (m.property != property) continue;
        const double p = progressOf(m);
        // An ended movement counts as none: callers fall back to the view's own value.
        if (p >= 1) return nullptr;
        if (progress) *progress = p;
        return &m;
    }
    return nullptr;
}

void drop(const View& view, ViewMotion::Property property) {
    auto found = motionState().entries.find(&view);
    if (found == motionState().entries.end()) return;
    std::erase_if(found->second.movements, [property](const Movement& m) { return m.property == property; });
    // An entry left empty is erased, which makes iterators to it invalid.
    if (found->second.movements.empty()) motionState().entries.erase(found);
}

}  // namespace

AffineTransform ViewMotion::presentationTransform(const View& view) {
    double p = 0;
    const Movement* m = runningMovement(view, Transform, &p);
    if (!m) return view.transform();
    // Each matrix entry is mixed on its own: tx going from 0 to 100 shows 50 at progress 0.5.
    const auto mix = [p](double from, double to) { return from + (to - from) * p; };
    const AffineTransform& f = m->fromTransform;
    const AffineTransform& t = m->toTransform;
    return {mix(f.a, t.a), mix(f.b, t.b), mix(f.c, t.c), mix(f.d, t.d), mix(f.tx, t.tx), mix(f.ty, t.ty)};
}

double ViewMotion::presentationAlpha(const View& view) {
    double p = 0;
    const Movement* m = runningMovement(view, Alpha, &p);
    if (!m) return view.alpha();
    return m->fromAlpha + (m->toAlpha - m->fromAlpha) * p;
}

bool ViewMotion::isMoving(const View& view) {
    return runningMovement(view, Transform, nullptr) || runningMovement(view, Alpha, nullptr);
}

std::vector<std::shared_ptr<View>> ViewMotion::movingViews() {
    std::vector<std::shared_ptr<View>> out;
    // Collects and tidies in one pass: entries whose view is gone or whose movements have all
    // ended are erased. A delayed movement has progress 0 and counts as moving.
    for (auto it = motionState().entries.begin(); it != motionState().entries.end();) {
        auto view = it->second.view.lock();
        if (view && isMoving(*view)) {
            out.push_back(view);
            ++it;
        } else if (!view || std::none_of(it->second.movements.begin(), it->second.movements.end(),
                                         [](const Movement& m) { return progressOf(m) < 1; })) {
            it = motionState().entries.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

// The view shows its own, final values from now on.
void ViewMotion::stop(const View& view) { motionState().entries.erase(&view); }

bool ViewMotion::isCapturing() { return !motionState().frames.empty(); }

// Has to be called before the property is written, as it reads the value still on show.
void ViewMotion::willChange(View& view, Property property) {
    if (motionState().frames.empty()) {
        // Outside an animation the value jumps.
        drop(view, property);
        return;
    }
    auto& frame = motionState().frames.back();
    for (const auto& c : frame)
        if (c.view == &view && c.property == property) return;  // the value before the animation holds
    Change change;
    change.view = &view;
    change.property = property;
    // Takes the shown value, not the final one, so an animation that interrupts another starts
    // where the view appears to be: alpha halfway from 0 to 1 starts at 0.5.
    change.fromTransform = presentationTransform(view);
    change.fromAlpha = presentationAlpha(view);
    frame.push_back(change);
}

void ViewMotion::beginCapture() { motionState().frames.emplace_back(); }

void ViewMotion::endCapture(double duration, double delay, unsigned options) {
    // An end without a begin does nothing.
    if (motionState().frames.empty()) return;
    std::vector<Change> changes = std::move(motionState().frames.back());
    motionState().frames.pop_back();
    const bool moving = Animations::areEnabled() && duration > 0;
    const double now = MainLoop::main().now();
    for (const auto& change : changes) {
        View& view = *change.view;  // forget() has removed views gone meanwhile from the frame
        if (!moving) {
            drop(view, change.property);
            continue;
        }
        Movement m;
        m.property = change.property;
        m.fromTransform = change.fromTransform;
        // By now the view holds the values set during the capture, so they are the target.
        m.toTransform = view.transform();
        m.fromAlpha = change.fromAlpha;
        m.toAlpha = view.alpha();
        m.begin = now + std::max(0.0, delay);
        m.duration = duration;
        // The curve sits in bits 16 and 17 of the options: 0x20000 gives 2.
        m.curve = static_cast<AnimationCurve>((options >> 16) & 0x3);
        // The new movement replaces a running one, whose shown value is already saved in change.
        drop(view, change.property);
        Entry& entry = motionState().entries[&view];
        entry.view = view.weak_from_this();
        entry.movements.push_back(m);
    }
}

// Needed before a view's memory goes: entries are keyed by its address, and open frames point to
// it.
void ViewMotion::forget(const View* view) {
    motionState().entries.erase(view);
    for (auto& frame : motionState().frames)
        std::erase_if(frame, [view](const Change& c) { return c.view == view; });
}

void ViewMotion::reset() {
    motionState().entries.clear();
    // Open captures go too, so a later endCapture for one of them finds no frame and returns.
    motionState().frames.clear();
}

}  // namespace platform

// A new process's moving views (tests).
[[maybe_unused]] static const bool kViewMotionResetRegistered = platform::SharedInstances::registerReset(
    "ViewMotion", platform::ResetStage::Platform, &platform::ViewMotion::reset);
