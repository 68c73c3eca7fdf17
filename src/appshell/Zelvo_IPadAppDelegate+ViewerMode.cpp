// The viewer mode's entry: sign-in screen or app list as the window's content.

#include "appshell/Zelvo_IPadAppDelegate.h"

#include "accounts/ZVAppListScreen.h"
#include "accounts/ZVDynamicNetID_Controller_Native.h"
#include "accounts/ZVDynamicNetID_Controller_Webview.h"
#include "accounts/ZVViewerAccount.h"
#include "appshell/ArborNavigationController.h"
#include "appshell/ZVMainWindow.h"
#include "core/ZVUtilities.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"
#include "screens/ZVScreenFactory.h"

// Decides what the window shows in viewer mode: a sign-in screen, or the app list of an account
// already stored. The bundle's viewerMode key says whether the mode applies, and displayUITogetNet
// then builds the content. It picks a screen kind and a nib for the device, asks the screen
// factory for the screen, wraps it in a navigation controller and makes that the window's root.
// The two controller getters create their object on first use and return the same one afterwards.
bool Zelvo_IPadAppDelegate::isViewerMode() { return platform::Bundle::main().boolForInfoDictionaryKey("viewerMode"); }

std::shared_ptr<ZVDynamicNetID_Controller_Webview> Zelvo_IPadAppDelegate::getDynamicController() {
    if (auto controller = dynController()) return controller;
    auto controller = std::make_shared<ZVDynamicNetID_Controller_Webview>();
    setDynController(controller);
    return controller;
}

std::shared_ptr<platform::ViewController> Zelvo_IPadAppDelegate::getLoginController_Native() {
    static std::shared_ptr<ZVDynamicNetID_Controller_Native> reader;
    if (!reader) reader = std::make_shared<ZVDynamicNetID_Controller_Native>();
    return reader;
}

void Zelvo_IPadAppDelegate::displayUITogetNet() {
    // Cleared before anything can fail, so the flag is false even when a later early return leaves
    // the window's content as it was.
    setIsViewAddedToWindow(false);
    const platform::Size screen = ZVUtilities::screenSize();
    const bool tablet = ZVUtilities::isIpadApp();
    const bool landscape = platform::isLandscape(platform::Application::shared().statusBarOrientation());
    std::shared_ptr<platform::ViewController> root;
    const bool listScreen = ZVScreenFactory::canMakeViewerScreenOfKind(ZVViewerScreenKind::AppList);
    if (!listScreen) ZVLog("[SIGNIN] app list screen not registered");
    // Without an app list screen the stored account cannot be shown: the sign-in stays usable.
    if (!ZVViewerAccount::hasStoredAccount() || !listScreen) {
        updateLocationInBackground();
        // Orientation matters only on a tablet; a phone is told apart by height alone. A phone
        // screen 568 high gets the Widescreen nib, one of 480 the plain iPhone nib.
        const std::string nib = tablet ? (landscape ? "ZVDynamicNetID_Controller_Native_iPad_landscape"
                                                    : "ZVDynamicNetID_Controller_Native_iPad")
                                       : (screen.height == 568 ? "ZVDynamicNetID_Controller_Native_iPhone_Widescreen"
                                                               : "ZVDynamicNetID_Controller_Native_iPhone");
        root = ZVScreenFactory::viewerScreenOfKind(ZVViewerScreenKind::SignIn, nib);
        ZVLog("[SIGNIN] viewer mode: the sign-in screen");
    } else {
        getLoginController_Native();
        const std::string text =
            platform::UserDefaults::standardUserDefaults().stringForKey(ZVViewerAccount::kAppListKey).value_or("");
        const std::vector<ZVAppInfo> apps = ZVDynamicNetID_Controller_Native::createDataSourceFromJsonString(text);
        const std::string nib =
            tablet ? (landscape ? "ZVListViewController-landscape" : "ZVListViewController") : "ZVListViewController_iPhone";
        root = ZVScreenFactory::viewerScreenOfKind(ZVViewerScreenKind::AppList, nib);
        auto* list = dynamic_cast<ZVAppListScreen*>(root.get());
        // The cast also gives null when the factory returned no screen, so both cases end here,
        // with the window's root untouched.
        if (!list) {
            ZVLog("[SIGNIN] app list screen not registered");
            return;
        }
        list->setNumberOfAppsArray(apps);
        ZVLog("[SIGNIN] viewer mode: the app list of the stored account (%zu apps)", apps.size());
    }
    if (!root) return;
    auto navigation = std::make_shared<ArborNavigationController>(root);
    navigation->setNavigationBarHidden(true, false);
    setNavController(navigation);
    // The controller is already stored as navController by now, so without a window it is still
    // there for later callers.
    if (auto win = window()) win->setRootViewController(navigation);
}
