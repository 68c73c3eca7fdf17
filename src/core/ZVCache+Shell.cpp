// What the cache and the content model ask of the application shell and the process-wide
// services, kept in one place.

#include "core/ZVCacheSupport.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVUtilities.h"
#include "platform/NotificationCenter.h"

namespace zvcache {

void setRefreshInProgress(bool inProgress) { ZVUtilities::getAppDelegate().setRefreshInProgress(inProgress); }

bool shouldDeleteTemplateResources() { return ZVUtilities::getAppDelegate().shouldDeleteTemplateResources(); }

void setNeedToGetAllTemplate(bool needed) { ZVUtilities::getAppDelegate().setNeedToGetAllTemplate(needed); }

bool isBackgroundFetch() { return ZVUtilities::getAppDelegate().bgFetch(); }

void postNotification(const std::string& name) { platform::NotificationCenter::defaultCenter().postNotificationName(name); }

void checkCatDataOnTopScreen(const std::string& /*categoryId*/) {
    // FIXME: ask the top template screen of the delegate's navigation controller, once that
    // controller's class is in the tree; until then there is no screen to ask.
}

}  // namespace zvcache
