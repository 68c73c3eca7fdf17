#pragma once
// The window's root after the first home page push: the navigation controller of the screens
// and the section menu side by side (the menu lies under the screens and shows when they slide
// aside). Rotation questions go to the top screen.
//
// Main thread only.

#include "platform/ui/ViewController.h"

#include <memory>

class ArborNavigationController;
class ZVSectionViewController;

class ZVContainerViewController : public platform::ViewController {
public:
    ZVContainerViewController(std::shared_ptr<ArborNavigationController> navigationController,
                              std::shared_ptr<ZVSectionViewController> sectionMenu);
    // `initWithNavigationController:andSectionMenu:`: builds the container and lays out both.
    static std::shared_ptr<ZVContainerViewController> initWithNavigationController(
        std::shared_ptr<ArborNavigationController> navigationController,
        std::shared_ptr<ZVSectionViewController> sectionMenu);
    ~ZVContainerViewController() override;
    std::string className() const override { return "ZVContainerViewController"; }

    std::shared_ptr<ArborNavigationController> customNavigationController;
    std::shared_ptr<ZVSectionViewController> sectionMenu;

    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotate() const override;
    bool shouldAutomaticallyForwardRotationMethods() const override;
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;

private:
    void setUp();
    platform::ViewController* topScreen() const;
};
