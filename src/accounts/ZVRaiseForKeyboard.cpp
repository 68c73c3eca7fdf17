/*
 * Settles the target y, or that nothing moves, before animating, so the block changes y alone.
 */
#include "accounts/ZVRaiseForKeyboard.h"

#include "platform/ui/Animation.h"

void ZVRaiseForKeyboard(platform::View& view, bool& moveDown, double raisedY) {
    double target;
    if (view.frame().origin.y >= 0) {
        target = raisedY;
    } else if (moveDown) {
        target = 0;
    } else {
        return;
    }
    moveDown = false;
    // The block keeps a bare pointer, so the view must outlive it.
    platform::View* moved = &view;
    platform::View::animate(0.2, 0, platform::AnimationOptionCurveEaseOut, [moved, target] {
        platform::Rect frame = moved->frame();
        frame.origin.y = target;
        moved->setFrame(frame);
    });
}
