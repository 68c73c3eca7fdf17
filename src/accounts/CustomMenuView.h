#pragma once
// The viewer menu as a panel of buttons, loaded from the interface file "CustomMenuView": one
// button per action, doing what the menu's items do (without a popup to close first), with
// differences of its own: reachability comes from the network helper, the template toolbar pages
// leave the navigation view first, and it leaves the kept categories alone.
//
// Main thread only.

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

class CustomMenuView : public platform::View {
public:
    using platform::View::View;
    std::string className() const override { return "CustomMenuView"; }

    // The panel of the interface file "CustomMenuView"; nil when the file is missing or unreadable.
    static std::shared_ptr<CustomMenuView> customMenuView();

    std::shared_ptr<platform::Button> refreshButton;
    std::shared_ptr<platform::Button> exitButton;
    std::shared_ptr<platform::Button> feedbackButton;
    std::shared_ptr<platform::Button> termsButton;
    std::shared_ptr<platform::Button> menuButton;

    void refreshContentButtonAction();
    void refreshAllButtonAction();
    void resetButtonAction();
    void exitButtonAction();
    void feedbackButtonAction();
    void termsButtonAction();
    void menuButtonAction() {}
    // Takes the template toolbar pages off the navigation view and hides the banner placeholder.
    static void removeToolBarWebViewFromNavController();
};
