#pragma once
// The video-site page screen. The window's orientation answer tests for this class (every orientation while it
// shows); the screen itself comes with the media subsystem.

#include "platform/ui/ViewController.h"

class YouTubeTestController : public platform::ViewController {
public:
    using platform::ViewController::ViewController;
    std::string className() const override { return "YouTubeTestController"; }
};
