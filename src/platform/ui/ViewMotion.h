#pragma once
// Transforms and alphas that move over time.
//
// A block or begin/commit animation changes a view's model values at once (View::transform() and
// alpha() answer the end values from the start, as the rest of the reader expects). What is on
// screen meanwhile is the view's presentation value: changes of transform or alpha made inside an
// animation of some duration move from the value shown before to the model value over that
// duration (after its delay, eased by its curve), on the main loop's clock. The window draws the
// presentation values; headless tests advance virtual time and read them. A change made outside
// any animation jumps, ending the movement of that value.
//
// Main thread only.

#include <memory>
#include <vector>

#include "platform/ui/Animation.h"
#include "platform/ui/Geometry.h"

namespace platform {

class View;

class ViewMotion {
public:
    enum Property { Transform = 0, Alpha = 1 };

    // What is shown now: part-way through a running movement, else the model value.
    static AffineTransform presentationTransform(const View& view);
    static double presentationAlpha(const View& view);
    // Whether the transform or alpha of the view is still moving at this moment.
    static bool isMoving(const View& view);
    // Views (held by shared pointers) whose transform or alpha is moving now.
    static std::vector<std::shared_ptr<View>> movingViews();
    static bool anyViewMoving() { return !movingViews().empty(); }
    // Ends every movement of the view: the model values stand.
    static void stop(const View& view);

    // ---- used by View and the animation calls -------------------------------------------------
    // Whether an animation is being described (its changes are to move).
    static bool isCapturing();
    // Called before the model value of `property` changes.
    static void willChange(View& view, Property property);
    // An animation starts describing its changes / has described them: they move over `duration`
    // after `delay` with the curve of `options`.
    static void beginCapture();
    static void endCapture(double duration, double delay, unsigned options);
    // The view is going.
    static void forget(const View* view);
    // Every movement of the process (tests).
    static void reset();
};

}  // namespace platform
