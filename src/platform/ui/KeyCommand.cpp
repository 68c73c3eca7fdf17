#include "platform/ui/KeyCommand.h"

#include <optional>
#include <vector>

#include "platform/Log.h"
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

std::vector<std::pair<std::string, KeyCommands::Closer>>& closers() {
    static std::vector<std::pair<std::string, KeyCommands::Closer>> list;
    return list;
}

template <typename F>
void setNamed(std::vector<std::pair<std::string, F>>& list, const std::string& name, F f) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->first != name) continue;
        if (f) it->second = std::move(f);
        else list.erase(it);
        return;
    }
    if (f) list.emplace_back(name, std::move(f));
}

std::optional<MoveCommand> moveOf(KeyCommand command) {
    switch (command) {
        case KeyCommand::Close:
        case KeyCommand::Back: return std::nullopt;
        case KeyCommand::Next: return MoveCommand::Next;
        case KeyCommand::Previous: return MoveCommand::Previous;
        case KeyCommand::NextPage: return MoveCommand::NextPage;
        case KeyCommand::PreviousPage: return MoveCommand::PreviousPage;
        case KeyCommand::First: return MoveCommand::First;
        case KeyCommand::Last: return MoveCommand::Last;
    }
    return std::nullopt;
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

std::string keyCommandName(MoveCommand command) {
    switch (command) {
        case MoveCommand::Next: return keyCommandName(KeyCommand::Next);
        case MoveCommand::Previous: return keyCommandName(KeyCommand::Previous);
        case MoveCommand::NextPage: return keyCommandName(KeyCommand::NextPage);
        case MoveCommand::PreviousPage: return keyCommandName(KeyCommand::PreviousPage);
        case MoveCommand::First: return keyCommandName(KeyCommand::First);
        case MoveCommand::Last: return keyCommandName(KeyCommand::Last);
    }
    return "unknown";
}

void KeyCommands::setHandler(const std::string& name, Handler handler) { setNamed(handlers(), name, std::move(handler)); }

void KeyCommands::setCloser(const std::string& name, Closer closer) { setNamed(closers(), name, std::move(closer)); }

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
    if (command == KeyCommand::Close) {
        // A copy: a closer may install others.
        const auto list = closers();
        for (const auto& [name, closer] : list)
            if (closer()) return true;
    }
    ViewController* top = topScreen(window);
    if (!top) return false;
    // A key acts on the screen the reader sees. When the screens have changed (a screen left by
    // itself, as a player at its movie's end, or another came) and the window does not show the
    // screen now on top yet, the key waits for it: it acts on that screen once it is on screen.
    if (!window.showsTopScreen()) {
        ZVLog("[KEYS] %s held until the screen on top is on screen", keyCommandName(command).c_str());
        window.holdUntilShown([&window, command] { perform(window, command); });
        return true;
    }
    // The screen may go away while a handler runs: held for the whole call.
    std::shared_ptr<ViewController> keepAlive = top->shared_from_this();
    if (const std::optional<MoveCommand> move = moveOf(command)) {
        for (ViewController* screen = top; screen; screen = screen->parentViewController()) {
            // A copy: a handler may install others (a screen made on the way).
            const auto list = handlers();
            for (const auto& [name, handler] : list)
                if (handler(*screen, *move)) return true;
        }
        return false;
    }
    // Leaving: the nearest screen that covers the window leaves by its way back — on Close
    // wherever it covers it, on Back where it was pushed (platform/ui/WayBack.h).
    for (ViewController* screen = top; screen; screen = screen->parentViewController()) {
        const Covering covering = coveringOf(*screen);
        if (covering == Covering::None) continue;
        if (command == KeyCommand::Back && covering != Covering::Pushed) return false;
        return leaveScreen(*screen);
    }
    return false;
}

}  // namespace platform
