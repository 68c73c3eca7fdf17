// What the cache and the content model ask of the application shell and the process-wide
// services, kept in one place.

#include "core/ZVCacheSupport.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"

namespace zvcache {

void setRefreshInProgress(bool inProgress) { ZVUtilities::getAppDelegate().setRefreshInProgress(inProgress); }

bool shouldDeleteTemplateResources() { return ZVUtilities::getAppDelegate().shouldDeleteTemplateResources(); }

void setNeedToGetAllTemplate(bool needed) { ZVUtilities::getAppDelegate().setNeedToGetAllTemplate(needed); }

bool isBackgroundFetch() { return ZVUtilities::getAppDelegate().bgFetch(); }

void postNotification(const std::string& name) {
    // FIXME: post through platform::NotificationCenter once it is in the tree.
    ZVLog("[NOTIFICATION] %s", name.c_str());
}

ZVViewController* topScreen() {
    // FIXME: the navigation controller's top screen once the navigation controller is built.
    return nullptr;
}

}  // namespace zvcache
