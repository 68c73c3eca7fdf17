#pragma once
// The photo browser. The window's orientation answer tests for this class (every orientation while it
// shows); the screen itself comes with the media subsystem.

#include "platform/ui/ViewController.h"

class ALThumbsViewController : public platform::ViewController {
public:
    using platform::ViewController::ViewController;
    std::string className() const override { return "ALThumbsViewController"; }
};
