#pragma once
// A screen's own popover page. What the shell reads of it: whether it is on screen and whether
// it closes itself when the user touches elsewhere. The page itself (its web page, the shared
// instance by URL) belongs to the content screens.

#include "templates/ZVViewController.h"

#include <string>

class ZVCustomPopover : public ZVViewController {
public:
    using ZVViewController::ZVViewController;
    std::string className() const override { return "ZVCustomPopover"; }
    ZVScreenKind screenKind() const override { return ZVScreenKind::Popover; }

    std::string popOverURL;
    // Closes itself on a touch outside its view.
    bool autoclose = false;
    // Shown over the screen.
    bool isPopOverPresented = false;
};
