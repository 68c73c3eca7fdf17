#pragma once
// What the sign-in hands the viewer mode's app list screen: the apps of the sign-in answer,
// before the screen's view loads. The app list screen implements it; the sign-in screen and the
// application delegate make the screen through the screen factory and hand the list over here.

#include <vector>

#include "networking/ZVAppInfo.h"

class ZVAppListScreen {
public:
    virtual ~ZVAppListScreen() = default;
    virtual void setNumberOfAppsArray(const std::vector<ZVAppInfo>& apps) = 0;
};
