#pragma once
// The keys of a desktop keyboard, standing for touches on a screen's own controls: Escape for its
// close button, Alt+Left and BackSpace for its back button, the arrows, Page Up/Down, Home and End
// for its next and previous controls. The window turns a key into a command (see the GUI's key
// handling).
//
// Close and Back leave, and leaving has one path: an open popover closes first (as a touch outside
// it does), then what the subsystems keep open over the screens (a panel, a side menu), and then
// the nearest screen that covers the window leaves by its way back (platform/ui/WayBack.h): Close
// wherever it covers it, Back where it was pushed. A screen with a control of its own for leaving
// names it there; no handler sees Close or Back.
//
// A key acts on the screen the reader sees: while the window does not show the screen now on top
// (Window::showsTopScreen: the one it showed has gone or is going, the new one is not on screen
// yet), a key for the screens is held and acts once the window shows it (Window::holdUntilShown),
// so a key pressed during a change of screens is never lost; popovers and what the subsystems keep
// open over the screens close at once.
//
// The moves go to the screen on top and the screens that hold it, each asked through the handlers
// the subsystems installed, in order, until one takes it.
//
// Main thread only.

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class ViewController;
class Window;

enum class KeyCommand { Close, Back, Next, Previous, NextPage, PreviousPage, First, Last };

// The commands that move within what a screen shows: the only ones a screen's handler is given.
enum class MoveCommand { Next, Previous, NextPage, PreviousPage, First, Last };

std::string keyCommandName(KeyCommand command);
std::string keyCommandName(MoveCommand command);

class KeyCommands {
public:
    // Answers whether it took the move for `screen` (the screen on top, or one holding it).
    using Handler = std::function<bool(ViewController& screen, MoveCommand command)>;
    // Handlers are asked in the order their names were first set; setting a name again replaces
    // its handler (nullptr takes it away).
    static void setHandler(const std::string& name, Handler handler);
    // Closes what its subsystem keeps open over the screens, when it is open, and answers whether
    // it closed something; asked on Close before any screen leaves. Set and taken away as handlers.
    using Closer = std::function<bool()>;
    static void setCloser(const std::string& name, Closer closer);
    // Answers whether anything took the command.
    static bool perform(Window& window, KeyCommand command);
};

// The screen on top of `window`: down the presented screens, the navigation stacks and a
// container's navigation stack (the app's root holds its stack beside the section menu).
ViewController* topScreen(const Window& window);

}  // namespace platform
