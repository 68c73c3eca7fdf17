#pragma once
// What the sign-in hands the viewer mode's app list screen: the apps of the sign-in answer,
// before the screen's view loads. The app list screen implements it; the sign-in screen and the
// application delegate make the screen through the screen factory and hand the list over here.

#include <memory>
#include <vector>

#include "networking/ZVAppInfo.h"

namespace platform {
class ViewController;
}

class ZVAppListScreen {
public:
    virtual ~ZVAppListScreen() = default;
    virtual void setNumberOfAppsArray(const std::vector<ZVAppInfo>& apps) = 0;
    // The list is shown again by the viewer menu's way back.
    virtual void setFromMenu(bool /*fromMenu*/) {}
};

// A new app list screen through the screen factory, with the interface file of the device and the
// status bar's orientation in force, holding `apps`; nil when the build has no such screen.
std::shared_ptr<platform::ViewController> ZVAppListScreenForApps(const std::vector<ZVAppInfo>& apps);
