// What the cache and the content model ask of the application shell and the process-wide
// services, kept in one place.

#include "core/ZVCacheSupport.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVUtilities.h"
#include "platform/NotificationCenter.h"
#include "platform/SharedInstances.h"

#include <mutex>

namespace zvcache {

void setRefreshInProgress(bool inProgress) { ZVUtilities::getAppDelegate().setRefreshInProgress(inProgress); }

bool shouldDeleteTemplateResources() { return ZVUtilities::getAppDelegate().shouldDeleteTemplateResources(); }

void setNeedToGetAllTemplate(bool needed) { ZVUtilities::getAppDelegate().setNeedToGetAllTemplate(needed); }

bool isBackgroundFetch() { return ZVUtilities::getAppDelegate().bgFetch(); }

void postNotification(const std::string& name) { platform::NotificationCenter::defaultCenter().postNotificationName(name); }

namespace {

std::mutex gTopScreenCheckMutex;
std::function<void(const std::string&)> gTopScreenCheck;

}  // namespace

void setTopScreenCategoryCheck(std::function<void(const std::string& categoryId)> check) {
    std::lock_guard<std::mutex> lock(gTopScreenCheckMutex);
    gTopScreenCheck = std::move(check);
}

void checkCatDataOnTopScreen(const std::string& categoryId) {
    std::function<void(const std::string&)> check;
    {
        std::lock_guard<std::mutex> lock(gTopScreenCheckMutex);
        check = gTopScreenCheck;
    }
    if (check) check(categoryId);
}

// A new process has no top-screen check until its shell installs one (tests).
[[maybe_unused]] static const bool kCacheShellResetRegistered = platform::SharedInstances::registerReset(
    "zvcache top-screen category check", platform::ResetStage::Shell, [] { setTopScreenCategoryCheck(nullptr); });

}  // namespace zvcache
