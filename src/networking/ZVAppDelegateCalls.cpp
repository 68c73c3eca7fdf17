#include "networking/ZVAppDelegateCalls.h"

#include "platform/SharedInstances.h"

namespace {

[[maybe_unused]] const bool kResetRegistered =
    platform::SharedInstances::registerReset("ZVAppDelegateCalls", platform::ResetStage::Shell, &ZVAppDelegateCalls::reset);

std::string notProvided(const char* name) {
    return std::string("[APP_STATE] ") + name + " is not provided by the application shell; skipped";
}

}  // namespace

void ZVAppDelegateCalls::callShowLoginPage(const std::string& url) {
    call(&ZVAppDelegateCalls::showLoginPage, notProvided("showLoginPage"), url);
}

void ZVAppDelegateCalls::callUpdateDownloadProgressLabel(int done, int total) {
    call(&ZVAppDelegateCalls::updateDownloadProgressLabel, notProvided("updateDownloadProgressLabelX"), done, total);
}

void ZVAppDelegateCalls::callCacheTemplateIcons() {
    call(&ZVAppDelegateCalls::cacheTemplateIcons, notProvided("cacheTemplateIcons"));
}

void ZVAppDelegateCalls::callDisplayNetWorkErrorOnCleanRefresh() {
    call(&ZVAppDelegateCalls::displayNetWorkErrorOnCleanRefresh, notProvided("displayNetWorkErrorOnCleanRefresh"));
}

void ZVAppDelegateCalls::callBgFetchComplete() { call(&ZVAppDelegateCalls::bgFetchComplete, notProvided("bgFetchComplete")); }

void ZVAppDelegateCalls::callBgFetchFailed() { call(&ZVAppDelegateCalls::bgFetchFailed, notProvided("bgFetchFailed")); }

void ZVAppDelegateCalls::callResetAndReLaunchApp() {
    call(&ZVAppDelegateCalls::resetAndReLaunchApp, notProvided("resetAndReLaunchApp"));
}

void ZVAppDelegateCalls::callRecievedAllTemplateInfo(const platform::Json& answer, bool needToCache) {
    call(&ZVAppDelegateCalls::recievedAllTemplateInfo, notProvided("recievedAllTemplateInfo"), answer, needToCache);
}

void ZVAppDelegateCalls::callLaunchFailed(const std::string& titleKey, const std::string& messageKey,
                                          const std::string& detail) {
    call(&ZVAppDelegateCalls::launchFailed, notProvided("launchFailed"), titleKey, messageKey, detail);
}
