#pragma once
// What the screens read and ask of the application shell: a few of its state fields, its busy
// wheel, and the home-page operations that the home screen calls when its page has rendered. The
// shell provides the functions (src/appshell/ZVShellSeams.cpp) and installs the home-page calls
// at launch.

#include <functional>
#include <memory>

#include "platform/HookTable.h"

namespace platform {
class NavigationController;
class View;
}  // namespace platform

class ZVSectionViewController;
class ZVViewController;

// `pushHomePage` (install the home screen in the window the first time, end the launch) and
// `pushRefreshedHomePage` (rebuild the screen stack on a refreshed home page). Until the launch
// installs them the home screen finds them missing and does not call them, as it does with a
// delegate that does not answer them. Thread-safe.
struct ZVHomePageCalls : platform::HookTable<ZVHomePageCalls> {
    std::function<void()> pushHomePage;
    std::function<void()> pushRefreshedHomePage;

    static bool hasPushHomePage();
    static bool hasPushRefreshedHomePage();
};

namespace ZVScreensShellSeam {

// Interface orientation stored at launch and on rotation.
long long deviceOrientaion();
// A content or design refresh or a restart runs.
bool refreshInProgress();
// Network reachability as the shell last saw it.
bool isReachable();
// The app was opened by a deep link.
bool isDeepLink();
// The screen stack.
std::shared_ptr<platform::NavigationController> navController();
// The home screen being prepared by the launch (null when none).
std::shared_ptr<ZVViewController> tempViewController();
// The section menu, and its opening and closing by the shell (main thread).
std::shared_ptr<ZVSectionViewController> sectionViewController();
void openSectionMenuAnimated(bool animated);
void closeSectionMenuAnimated(bool animated);
// Swipe back to the article list.
bool isSwipeBackToArticles();
void setIsSwipeBackToArticles(bool value);
// The busy wheel of a host view (main thread).
void setActivityViewForView(platform::View& view);
void removeActivityView(platform::View& view);

}  // namespace ZVScreensShellSeam
