#pragma once
// There is always a way back. Every screen that covers the window — pushed on a navigation stack,
// or presented (full screen or as a sheet) — can be left by a control the reader sees and by the
// keys: Escape (KeyCommand::Close) everywhere, Alt+Left and BackSpace (KeyCommand::Back) where it
// was pushed.
//
// A screen with a control of its own for it names it (ViewController::ownWayBackControl) and
// leaves through it (leaveByOwnControl). A pushed screen under a shown bar leaves by the bar's
// back item; a presented one by its Cancel or Done item. Every other screen is given a control by
// the code that shows it: the navigation controller puts a back button over a pushed screen, a
// presentation a close button over the presented one. The keys come here when no handler of the
// subsystems took them (platform/ui/KeyCommand.h), so a new screen cannot forget its way back.
//
// Main thread only.

#include <memory>
#include <string>

#include "platform/ui/Geometry.h"

namespace platform {

class Button;
class View;
class ViewController;

// How a screen covers the window, as far as its way back goes.
enum class Covering {
    None,       // the root of the window or of a stack, or a screen inside another
    Pushed,     // the top of a navigation stack, above its root
    Presented,  // presented (a navigation controller holding one screen counts, not that screen)
};
Covering coveringOf(const ViewController& screen);

// The tags of the controls the navigation controller and the presentation give.
constexpr int kGivenBackButtonTag = 0x7BA0;
constexpr int kGivenCloseButtonTag = 0x7BA1;

// The control that leaves a screen, and where on it a finger presses it.
struct WayBackControl {
    View* view = nullptr;
    Rect area;  // in the view's bounds: the whole button, or the bar's back or Cancel/Done item
    explicit operator bool() const { return view != nullptr; }
};
// The control that leaves `screen`: its own, the bar that shows its back or Cancel/Done item, or
// the one it was given; none when it covers nothing or has none (a fault this rule prevents).
WayBackControl wayBackControl(ViewController& screen);
// Leaves `screen` as that control does: its own control, else a pop (pushed) or its Cancel/Done
// item or a dismissal (presented). Answers whether it went (or began to go).
bool leaveScreen(ViewController& screen);

// Whether the pushed `screen` needs the back button its navigation controller gives (it has no
// way back of its own and its bar, if shown, no back, Cancel or Done item).
bool needsGivenBackButton(ViewController& screen);
// Whether the presented `screen` needs the close button given to it (it has no way back of its
// own and no Cancel/Done item in a shown bar).
bool needsGivenCloseButton(ViewController& screen);
// Puts the close button in a strip along the top of the area where the presented `screen` is
// shown when it needs one (once; its press dismisses the screen), the screen's view moved below
// the strip, and takes it away (the view given its whole area again) when it no longer does:
// asked once the screen's view is in the window and again once it has appeared, since a sheet may
// show its bar and its Cancel item only then.
void updateGivenCloseButton(ViewController& screen);


// Where a given control lies: in a strip of its own along the top edge of the area the screen is
// shown in, which the holder leaves out of the screen's frame, so that the control covers nothing
// of the screen's own, whatever the screen shows there.
constexpr double kGivenStripHeight = 52;
enum class GivenButtonEdge { Left, Right };  // the back button on the left, the close on the right
// The screen's frame in `area` below the strip.
Rect screenFrameBelowGivenStrip(const Rect& area);
// The control's frame in the strip of `area`, against its left or right edge.
Rect givenButtonFrame(const Rect& area, GivenButtonEdge edge);

// A given control in its strip: the strip lies along the top edge of `area`, as wide as it, and
// paints its own background, so that nothing of what lies under it (the screen below, a page the
// host keeps) shows through; the button (a dark rounded one with white words) lies in it against
// the `edge`. The holder puts the strip in place of the strip it leaves out of the screen's frame.
struct GivenControl {
    std::shared_ptr<View> strip;
    std::shared_ptr<Button> button;
};
GivenControl makeGivenControl(const Rect& area, GivenButtonEdge edge, const std::string& title, int tag);
// The colour the strip paints.
Color givenStripColor();

// Whether the reader can see and touch the control: in a window, neither it nor a superview
// hidden or transparent, its area inside the window, and what a touch at the area's centre lands
// on is the control or inside it.
bool isShownToReader(const WayBackControl& control);

}  // namespace platform
