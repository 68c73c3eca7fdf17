#include "platform/ui/KeyCommand.h"

#include <vector>

#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WayBack.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

std::vector<std::pair<std::string, KeyCommands::Handler>>& handlers() {
    static std::vector<std::pair<std::string, KeyCommands::Handler>> list;
    return list;
}

NavigationController* navigationChild(const ViewController& container) {
    for (const auto& child : container.childViewControllers())
        if (auto* navigation = dynamic_cast<NavigationController*>(child.get())) return navigation;
    return nullptr;
}

}  // namespace

std::string keyCommandName(KeyCommand command) {
    switch (command) {
        case KeyCommand::Close: return "close";
        case KeyCommand::Back: return "back";
        case KeyCommand::Next: return "next";
        case KeyCommand::Previous: return "previous";
        case KeyCommand::NextPage: return "next page";
        case KeyCommand::PreviousPage: return "previous page";
        case KeyCommand::First: return "first";
        case KeyCommand::Last: return "last";
    }
    return "unknown";
}

void KeyCommands::setHandler(const std::string& name, Handler handler) {
    auto& list = handlers();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->first != name) continue;
        if (handler) it->second = std::move(handler);
        else list.erase(it);
        return;
    }
    if (handler) list.emplace_back(name, std::move(handler));
}

ViewController* topScreen(const Window& window) {
    ViewController* screen = window.rootViewController();
    while (screen) {
        if (auto* presented = screen->presentedViewController()) {
            screen = presented;
        } else if (auto* navigation = dynamic_cast<NavigationController*>(screen)) {
            if (!navigation->topViewController()) break;
            screen = navigation->topViewController();
        } else if (auto* stack = navigationChild(*screen)) {
            screen = stack;
        } else {
            break;
        }
    }
    return screen;
}

bool KeyCommands::perform(Window& window, KeyCommand command) {
    // An open popover is closed first, as a touch outside it would (its delegate may keep it).
    if (command == KeyCommand::Close) {
        auto popovers = PopoverController::visiblePopovers(&window);
        if (!popovers.empty()) {
            popovers.back()->handleTouchOutside(nullptr);
            return true;
        }
    }
    ViewController* top = topScreen(window);
    if (!top) return false;
    // The screen may go away while a handler runs (a close pops it): held for the whole call.
    std::shared_ptr<ViewController> keepAlive = top->shared_from_this();
    for (ViewController* screen = top; screen; screen = screen->parentViewController()) {
        // A copy: a handler may install others (a screen made on the way).
        const auto list = handlers();
        for (const auto& [name, handler] : list)
            if (handler(*screen, command)) return true;
    }
    // What no handler took: the nearest screen that covers the window leaves by its way back —
    // on Close wherever it covers it, on Back where it was pushed (platform/ui/WayBack.h).
    if (command != KeyCommand::Close && command != KeyCommand::Back) return false;
    for (ViewController* screen = top; screen; screen = screen->parentViewController()) {
        const Covering covering = coveringOf(*screen);
        if (covering == Covering::None) continue;
        if (command == KeyCommand::Back && covering != Covering::Pushed) return false;
        return leaveScreen(*screen);
    }
    return false;
}

}  // namespace platform
