#pragma once
// The keys of a desktop keyboard, standing for touches on a screen's own controls: Escape for its
// close button, Alt+Left and BackSpace for its back button, the arrows, Page Up/Down, Home and End
// for its next and previous controls. The window turns a key into a command (see the GUI's key
// handling); the command goes to what is on top: an open popover first (Close closes it as a touch
// outside it does), then the screen on top and the screens that hold it, each asked through the
// handlers the subsystems installed, in order, until one takes it. What no handler takes, the
// nearest screen that covers the window answers by its way back (platform/ui/WayBack.h): Close
// wherever it covers it, Back where it was pushed.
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

std::string keyCommandName(KeyCommand command);

class KeyCommands {
public:
    // Answers whether it took the command for `screen` (the screen on top, or one holding it).
    using Handler = std::function<bool(ViewController& screen, KeyCommand command)>;
    // Handlers are asked in the order their names were first set; setting a name again replaces
    // its handler (nullptr takes it away).
    static void setHandler(const std::string& name, Handler handler);
    // Answers whether anything took the command.
    static bool perform(Window& window, KeyCommand command);
};

// The screen on top of `window`: down the presented screens, the navigation stacks and a
// container's navigation stack (the app's root holds its stack beside the section menu).
ViewController* topScreen(const Window& window);

}  // namespace platform
