/*
 * Builds the window's root by making the navigation controller and the section menu children of
 * one container, then stacking their views. The factory constructs the object and runs the set-up
 * once, which fixes the frames first and adds the subviews last. Afterwards the container only
 * answers rotation questions, passing each to the navigation controller's top screen. Either child
 * may be null, and its steps are then skipped.
 */
#include "appshell/ZVContainerViewController.h"

#include "appshell/ArborNavigationController.h"
#include "core/CustomizationSingleton.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/ui/Application.h"
#include "screens/ZVSectionViewController.h"

#include <cstdlib>

namespace {

// Height of the status bar the child views leave free when the views are adjusted for it.
constexpr double kContainerStatusBarHeight = 20.0;

// Compares as a number, since as text "10.3" would sort before "7". Parsing stops at the second
// dot, so "10.3.1" reads as 10.3; text without a leading number reads as 0 and fails the test.
bool systemVersionAtLeast7() {
    return std::atof(platform::Application::shared().systemVersion().c_str()) >= 7.0;
}

}  // namespace

ZVContainerViewController::ZVContainerViewController(std::shared_ptr<ArborNavigationController> navigationController,
                                                     std::shared_ptr<ZVSectionViewController> menu)
    : customNavigationController(std::move(navigationController)), sectionMenu(std::move(menu)) {}

// The constructor only stores the two controllers; a container made without this call has no
// children and no subviews.
std::shared_ptr<ZVContainerViewController> ZVContainerViewController::initWithNavigationController(
    std::shared_ptr<ArborNavigationController> navigationController, std::shared_ptr<ZVSectionViewController> menu) {
    auto container = std::make_shared<ZVContainerViewController>(std::move(navigationController), std::move(menu));
    container->setUp();
    return container;
}

ZVContainerViewController::~ZVContainerViewController() = default;

void ZVContainerViewController::setUp() {
    auto& nav = customNavigationController;
    auto& menu = sectionMenu;
    if (nav) {
        addChildViewController(nav);
        nav->didMoveToParentViewController(this);
    }
    if (menu) {
        addChildViewController(menu);
        menu->didMoveToParentViewController(this);
    }

    // Both conditions are needed to leave the top 20 points free; otherwise the container fills
    // the screen and the children keep the frames they came with.
    if (ZVAppSettingsManager::sharedInstance().getStatusBarInfo() && systemVersionAtLeast7()) {
        const platform::Size screen = ZVUtilities::screenSize();
        view().setFrame({0, 0, screen.width, screen.height});
        if (nav) nav->view().setFrame({0, kContainerStatusBarHeight, screen.width, screen.height - kContainerStatusBarHeight});
        if (menu) {
            // The menu keeps its own x and width. A menu at y 0 and 768 high becomes y 20 and 748
            // high, so its bottom edge stays put; a second run would shorten it again.
            const platform::Rect frame = menu->view().frame();
            menu->view().setFrame(
                {frame.origin.x, kContainerStatusBarHeight, frame.size.width, frame.size.height - kContainerStatusBarHeight});
        }
    } else {
        ZVLog("no status bar customize");
        view().setFrame(platform::Application::shared().screenBounds());
    }

    // Behind the strip: where a screen hides the strip with the status bar (a gallery showing its
    // photo alone) the top edge is black, as a device's screen is there, not the desktop's light
    // window.
    view().setBackgroundColor(platform::Color::blackColor());

    if (auto customizer = CustomizationSingleton::sharedInstance().getInstance();
        customizer && customizer->isRefreshRequired(std::nullopt)) {
        if (auto strip = customizer->getUIView(std::nullopt)) view().addSubview(strip);
        customizer->setCustomStatusBarStyle(std::nullopt);
    }

    // The navigation view must go in before the menu, which is placed relative to it. With all
    // three present the order from back to front is strip, menu, screens.
    if (nav) view().addSubview(nav->viewShared());
    if (menu) view().insertSubviewBelow(menu->viewShared(), nav ? nav->viewShared().get() : nullptr);
}

// Null without a navigation controller or when it has no top screen; the rotation methods then
// fall back to the base class's answers.
platform::ViewController* ZVContainerViewController::topScreen() const {
    return customNavigationController ? customNavigationController->topViewController() : nullptr;
}

unsigned ZVContainerViewController::supportedInterfaceOrientations() const {
    auto* top = topScreen();
    return top ? top->supportedInterfaceOrientations() : platform::ViewController::supportedInterfaceOrientations();
}

bool ZVContainerViewController::shouldAutorotate() const {
    auto* top = topScreen();
    return top ? top->shouldAutorotate() : platform::ViewController::shouldAutorotate();
}

bool ZVContainerViewController::shouldAutomaticallyForwardRotationMethods() const {
    auto* top = topScreen();
    return top ? top->shouldAutomaticallyForwardRotationMethods()
               : platform::ViewController::shouldAutomaticallyForwardRotationMethods();
}

bool ZVContainerViewController::shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const {
    auto* top = topScreen();
    return top ? top->shouldAutorotateToInterfaceOrientation(orientation)
               : platform::ViewController::shouldAutorotateToInterfaceOrientation(orientation);
}
