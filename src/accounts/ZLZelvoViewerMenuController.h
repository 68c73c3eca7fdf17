#pragma once
// The viewer menu: from inside an app launched from the viewer mode's app list, a "Menu" button at
// the bottom of the screen raises a toolbar with two groups, "Refresh" (content, all, reset) and
// "More" (back to the app list, terms, feedback); each group opens a small popup menu above the
// toolbar, with a pointer (`Triangle`) towards its button.
//
// The button and the toolbar live in the view of the application delegate's container; the
// dimming overlay (tag 5748223) and the popup (tag 1574836) lie on the application window, and a
// tap on the overlay closes the popup.
//
// One controller per process (sharedController). Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/NotificationCenter.h"
#include "platform/Values.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Orientation.h"
#include "platform/ui/Toolbar.h"

class ZLZelvoViewerMenuController : public platform::AlertViewDelegate {
public:
    static constexpr int kOverlayTag = 5748223;
    static constexpr int kPopupTag = 1574836;
    static constexpr int kToolbarMarkTag = 473867;
    static constexpr int kShareOverlayTag = 19911;
    static constexpr double kPopupWidth = 300;
    static constexpr double kItemHeight = 40;

    // The process's controller, made on first use; it then follows the device's rotations.
    static ZLZelvoViewerMenuController& sharedController();
    ~ZLZelvoViewerMenuController() override;

    std::shared_ptr<platform::Button> menuButton;
    std::shared_ptr<platform::Toolbar> toolbar;
    bool isShowingToolbar = false;
    bool refreshRequestMade = false;

    // ---- placing the menu ------------------------------------------------------------------------
    void addMenuView_iPhone();
    void addToolbar();
    void showToolbar();
    void hideToolbar();

    // ---- the popups ------------------------------------------------------------------------------
    // The group button's action: the popup of the group its title names ("Refresh", "More").
    void showAlertSheet(const platform::BarButtonItem& sender);
    // The six items, each {"menuTitle", "actionSelector"} (the target is this controller).
    static std::vector<platform::Json> menuItems();
    // The items of the group titled `title` (none for another title).
    static std::vector<platform::Json> itemsForGroup(const std::string& title);
    void menuPopover(const std::vector<platform::Json>& items, const platform::BarButtonItem& sender);
    platform::Rect popupMenuFrame(size_t itemCount, const platform::BarButtonItem& sender) const;
    double rotationAngle() const;
    // The button of an item dictionary carrying its "frame" ("{{x, y}, {w, h}}").
    std::shared_ptr<platform::Button> menuItemButton(const platform::Json& item);
    void addOverlay();
    void dismissPopover();

    // ---- rotation --------------------------------------------------------------------------------
    void orientationChanged();
    void adjustMenuItemsOnOrientation(platform::InterfaceOrientation orientation);

    // ---- the actions -----------------------------------------------------------------------------
    void refreshContent();
    void refreshAll();
    void reset();
    void goToAppList();
    void termsAndConditions();
    void feedback();
    void showAppListView();
    void openRequest(const std::string& url);
    void transButtonTap();
    // The steps the menu's actions share with the interface-file menu (CustomMenuView): the reset
    // (with or without forgetting the kept categories), the way back to the list (from the menu:
    // forgetting the kept categories and the menu's views; `beforeToggle` runs before the toggle),
    // and the two pages.
    void resetApp(bool forgetCategories);
    void leaveForAppList(bool fromMenu, const std::function<void()>& beforeToggle);
    void openTerms();
    void openFeedback();
    // The splash is the visible screen of the delegate's navigation controller.
    static bool isSplashVisible();
    // The user-defaults flag of a running issue download.
    static bool isIssueDownloadInProgress();
    // Runs the action an item's "actionSelector" names; false for an unknown name.
    bool performAction(const std::string& selector);

    // The controller's window views (overlay, popup) and container views, for tests and callers.
    static platform::View* applicationWindowView();
    static platform::View* containerView();

    static void resetSharedControllerForTesting();

private:
    ZLZelvoViewerMenuController();
    void forgetSession();
    // Slides the toolbar up and the button out of sight, or back; the flag follows at the end.
    void slideMenu(bool up);

    platform::ObserverToken orientationObserver_{};
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
