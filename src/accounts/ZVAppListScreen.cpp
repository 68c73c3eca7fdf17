/*
 * Makes the app list screen through the screen factory, choosing the interface file by device and,
 * on tablets, by orientation, and hands it the apps before returning it.
 */
#include "accounts/ZVAppListScreen.h"

#include "core/ZVUtilities.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "screens/ZVScreenFactory.h"

std::shared_ptr<platform::ViewController> ZVAppListScreenForApps(const std::vector<ZVAppInfo>& apps) {
    const bool tablet = ZVUtilities::isIpadApp();
    const bool landscape = platform::isLandscape(platform::Application::shared().statusBarOrientation());
    auto screen = ZVScreenFactory::viewerScreenOfKind(
        ZVViewerScreenKind::AppList,
        tablet ? (landscape ? "ZVListViewController-landscape" : "ZVListViewController") : "ZVListViewController_iPhone");
    auto* list = dynamic_cast<ZVAppListScreen*>(screen.get());
    // A null screen and one that does not implement ZVAppListScreen both end here.
    if (!list) return nullptr;
    list->setNumberOfAppsArray(apps);
    screen->setTitle("Apps");
    return screen;
}
