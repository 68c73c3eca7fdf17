#pragma once
// The one place where concrete template screens are made. Each line of its table names a screen
// kind, the class name the app's page tables and interface files know the screen by, and how to
// make it; a subsystem that brings a screen adds its line here. The base screen reaches the
// factory through `makeScreenOfKind` and `canMakeScreenOfKind` (templates/ZVScreenKind.h) and
// never names a concrete class: a route to a kind without a line is refused before anything
// changes on screen, and adding the line lifts the refusal.
//
// Main thread only.

#include "templates/ZVScreenKind.h"

#include <functional>
#include <memory>
#include <string>

class ZVViewController;
namespace platform {
class ViewController;
}

// Viewer-mode screens: view controllers of their own (no template page), made with the interface
// file their creator names.
enum class ZVViewerScreenKind {
    SignIn,          // the native sign-in screen
    ForgotPassword,  // its password-reset screen
    AppList,         // the account's app list
};

class ZVScreenFactory {
public:
    using Maker = std::function<std::shared_ptr<ZVViewController>()>;

    // A new screen of `kind`, made with the interface file of its class; nil, and a log line, for
    // a kind that has no line.
    static std::shared_ptr<ZVViewController> screenOfKind(ZVScreenKind kind);
    // A new screen of the class named `className` (as the page table of the content model names
    // the screen of a template type); nil, and a log line, for a name that has no line.
    static std::shared_ptr<ZVViewController> screenForClassName(const std::string& className);
    // Whether this build makes screens of `kind`. Asks nothing and logs nothing.
    static bool canMakeScreenOfKind(ZVScreenKind kind);
    // The kind's word in log lines ("article list", "search", …).
    static const char* kindName(ZVScreenKind kind);

    // Tests: screens of `kind` come from `maker` (before the table's line, if any) until the
    // process state is reset; an empty maker removes it again.
    static void setMakerForTesting(ZVScreenKind kind, Maker maker);
    // Tests: the build answers as if it had no line for `kind` (a maker set for it still counts),
    // until the process state is reset or it is given back.
    static void withholdKindForTesting(ZVScreenKind kind, bool withheld);

    // ---- Viewer-mode screens ---------------------------------------------------------------
    using ViewerMaker = std::function<std::shared_ptr<platform::ViewController>(const std::string& nibName)>;
    // A new viewer-mode screen of `kind` with the interface file `nibName`; nil, and a log line,
    // for a kind that has no line.
    static std::shared_ptr<platform::ViewController> viewerScreenOfKind(ZVViewerScreenKind kind,
                                                                        const std::string& nibName);
    static bool canMakeViewerScreenOfKind(ZVViewerScreenKind kind);
    // Tests: screens of `kind` come from `maker` until the process state is reset.
    static void setViewerMakerForTesting(ZVViewerScreenKind kind, ViewerMaker maker);
};
