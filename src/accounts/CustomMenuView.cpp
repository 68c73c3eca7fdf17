/*
 * Builds the menu panel from its interface file and passes each tap on to the shared menu
 * controller or the application delegate. Taps are wired by action name while the panel loads, so
 * a button reaches its method only through the name in the file. The two refreshes share one guard
 * that checks splash and network before anything changes on screen. Leaving for the app list hands
 * the toolbar clean-up over as a callback instead of running it first.
 */
#include "accounts/CustomMenuView.h"

#include <functional>

#include "accounts/ZLZelvoViewerMenuController.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/Reachability.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZVCustomWebPage.h"

namespace {

ZLZelvoViewerMenuController& menu() { return ZLZelvoViewerMenuController::sharedController(); }

Zelvo_IPadAppDelegate& app() { return Zelvo_IPadAppDelegate::sharedInstance(); }

bool online() { return platform::Reachability::reachabilityForInternetConnection()->isReachable(); }

// Both refreshes: nothing over the splash, the no-connection alert offline, else the toolbar
// pages go and `refresh` runs.
void refreshWhenOnline(const std::function<void()>& refresh) {
    // The splash is tested before the network, so a tap during the splash does not even bring up
    // the offline alert.
    if (ZLZelvoViewerMenuController::isSplashVisible()) return;
    if (!online()) {
        ZVUtilities::displayInternetAlertMessageWithTag(0, &menu(), std::nullopt, "cancel");
        return;
    }
    menu().transButtonTap();
    CustomMenuView::removeToolBarWebViewFromNavController();
    refresh();
}

}  // namespace

std::shared_ptr<CustomMenuView> CustomMenuView::customMenuView() {
    platform::Error error;
    auto file = platform::InterfaceFile::load("CustomMenuView", &error);
    // A null panel is a normal result here, so the caller has to test for it before use.
    if (!file) {
        ZVLog("[VIEWER_MENU] the menu panel's interface file cannot be read: %s", error.localizedDescription().c_str());
        return nullptr;
    }
    // Only the frame and background colour of the file's root view are copied; its content is then
    // moved into the new panel.
    auto panel = std::make_shared<CustomMenuView>(file->view->frame());
    panel->setBackgroundColor(file->view->backgroundColor());
    file->moveContentInto(*panel);
    panel->refreshButton = file->outlet<platform::Button>("refreshButton");
    panel->exitButton = file->outlet<platform::Button>("exitButton");
    panel->feedbackButton = file->outlet<platform::Button>("feedbackButton");
    panel->termsButton = file->outlet<platform::Button>("termsButton");
    panel->menuButton = file->outlet<platform::Button>("menuButton");
    // The panel owns its buttons and they hold these actions, so a strong pointer here would form
    // a cycle and the panel would never be freed.
    std::weak_ptr<CustomMenuView> weak = panel;
    for (const auto& [control, action] : file->actions) {
        // The action name is copied into the closure because `file` is released when this function
        // returns.
        control->addAction([weak, action = action](platform::Control&) {
            auto self = weak.lock();
            if (!self) return;
            // Names must match exactly, trailing colon included. "menuButtonAction:" is listed
            // although its method is empty, which keeps it out of the unknown-action log.
            if (action == "refreshContentButtonAction:") self->refreshContentButtonAction();
            else if (action == "refreshAllButtonAction:") self->refreshAllButtonAction();
            else if (action == "resetButtonAction:") self->resetButtonAction();
            else if (action == "exitButtonAction:") self->exitButtonAction();
            else if (action == "feedbackButtonAction:") self->feedbackButtonAction();
            else if (action == "termsButtonAction:") self->termsButtonAction();
            else if (action == "menuButtonAction:") self->menuButtonAction();
            else ZVLog("[VIEWER_MENU] unknown panel action %s", action.c_str());
        }, platform::ControlEventTouchUpInside);
    }
    return panel;
}

void CustomMenuView::removeToolBarWebViewFromNavController() {
    auto nav = app().navController();
    if (nav && nav->isViewLoaded()) {
        auto& model = ZVDataSourceManager::sharedInstance();
        // A page is removed only while it sits directly in the navigation view; one placed in
        // another view is left where it is.
        for (const auto& page : {model.getToolBarPage(), model.getBottomToolBarPage()})
            if (page && page->superview() == &nav->view()) page->removeFromSuperview();
    }
    // This stands outside the navigation check, so the banner is hidden even when there is no
    // loaded navigation view.
    if (auto banner = app().getBannerAdPlaceHolderView()) banner->setHidden(true);
}

void CustomMenuView::refreshContentButtonAction() { refreshWhenOnline([] { app().updateCategories(); }); }

void CustomMenuView::refreshAllButtonAction() { refreshWhenOnline([] { app().performCleanRefresh(); }); }

void CustomMenuView::resetButtonAction() { menu().resetApp(false); }

// The pages come off when the menu controller runs the callback, not at the tap itself.
void CustomMenuView::exitButtonAction() { menu().leaveForAppList(false, [] { removeToolBarWebViewFromNavController(); }); }

void CustomMenuView::feedbackButtonAction() { menu().openFeedback(); }

void CustomMenuView::termsButtonAction() { menu().openTerms(); }
