#pragma once
// A finger on the page-flip pager: drags across it and lets the turn play out in virtual time.

#include <cmath>

#include "media/AFKPageFlipper.h"
#include "platform/MainLoop.h"

namespace zvtest {

// Drags `fraction` of the pager's width towards `direction` (forward: leftwards) from the middle,
// stops, and lets go at rest. Answers whether a turn started (its leaf was built).
inline bool dragFlipper(AFKPageFlipper& flipper, int direction, double fraction = 0.6) {
    platform::PanGestureRecognizer* pan = flipper.panRecognizer();
    if (!pan) return false;
    const double w = flipper.bounds().width();
    const platform::Point from{w / 2, flipper.bounds().height() / 2};
    const double dx = (direction == AFKPageFlipper::kForward ? -1 : 1) * fraction * w;
    const platform::Point to{from.x + dx, from.y};
    if (!pan->beginPan(from, 1, {dx * 4, 0})) return false;
    pan->movePan({from.x + dx / 2, from.y}, 0.05);
    const bool started = flipper.flipAnimationLayer() != nullptr;
    pan->movePan(to, 0.05);
    pan->movePan(to, 0.05);  // at rest
    pan->endPan();
    return started;
}

// A drag turn as above, played to its end: the finishing move, the data source's notice and the
// clean-up.
inline bool flipByDrag(platform::ManualMainLoop& loop, AFKPageFlipper& flipper, int direction) {
    const bool started = dragFlipper(flipper, direction);
    loop.advance(AFKPageFlipper::kFinishDuration + AFKPageFlipper::kCleanupDelay + 0.01);
    return started;
}

}  // namespace zvtest
