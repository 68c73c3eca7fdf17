#pragma once
// The one place where concrete template screens are made. Each line of its table names a screen
// kind, the class name the app's page tables and interface files know the screen by, and how to
// make it; a subsystem that brings a screen adds its line here. The base screen reaches the
// factory through `makeScreenOfKind` (templates/ZVScreenKind.h) and never names a concrete class.
//
// Main thread only.

#include "templates/ZVScreenKind.h"

#include <memory>
#include <string>

class ZVViewController;

class ZVScreenFactory {
public:
    // A new screen of `kind`, made with the interface file of its class; nil, and a log line, for
    // a kind that has no line.
    static std::shared_ptr<ZVViewController> screenOfKind(ZVScreenKind kind);
    // A new screen of the class named `className` (as the page table of the content model names
    // the screen of a template type); nil, and a log line, for a name that has no line.
    static std::shared_ptr<ZVViewController> screenForClassName(const std::string& className);
};
