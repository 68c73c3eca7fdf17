#pragma once
// Touches and events as the window hands them to views.

#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"

namespace platform {

class View;

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

struct Touch {
    TouchPhase phase = TouchPhase::Began;
    Point locationInWindow;
    Point previousLocationInWindow;
    // The view the touch started in (the hit-tested view), empty when it lies on no view.
    std::weak_ptr<View> view;
    // The window that received the touch.
    std::weak_ptr<View> window;
    int tapCount = 1;
    double timestamp = 0;
    // Tells the fingers of one gesture apart: the same number from began to ended.
    int identifier = 0;

    View* viewPtr() const { return view.lock().get(); }
    // The location in the coordinates of `v` (window coordinates when v is null).
    Point locationInView(const View* v) const;
    Point previousLocationInView(const View* v) const;
};

struct Event {
    enum class Type { Touches = 0, Motion = 1, RemoteControl = 2 };
    Type type = Type::Touches;
    double timestamp = 0;
    std::vector<Touch> touches;

    // Any one of the touches (the first), nullptr when there is none.
    const Touch* anyTouch() const { return touches.empty() ? nullptr : &touches.front(); }
};

}  // namespace platform
