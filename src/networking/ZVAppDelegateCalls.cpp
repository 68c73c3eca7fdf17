/*
 * Forwards calls from the network layer to the functions the shell has installed. Each static
 * wrapper names its hook by a pointer to member and hands it to the shared call helper, with the
 * log line for an empty hook and the arguments. The wrappers keep no state of their own, so what a
 * call does depends on what the hook table holds at that moment.
 */
#include "networking/ZVAppDelegateCalls.h"

#include "platform/SharedInstances.h"

namespace {

// Registers during static initialization; the constant exists only for that side effect, hence
// maybe_unused.
[[maybe_unused]] const bool kAppDelegateCallsResetRegistered =
    platform::SharedInstances::registerReset("ZVAppDelegateCalls", platform::ResetStage::Shell, &ZVAppDelegateCalls::reset);

// A pointer to member carries no readable name, so each wrapper passes one as text. For
// "showLoginPage" the line reads "[APP_STATE] showLoginPage is not provided by the application
// shell; skipped". It is built on every call, installed hook or not.
std::string appDelegateCallNotProvided(const char* name) {
    return std::string("[APP_STATE] ") + name + " is not provided by the application shell; skipped";
}

}  // namespace

void ZVAppDelegateCalls::callShowLoginPage(const std::string& url) {
    call(&ZVAppDelegateCalls::showLoginPage, appDelegateCallNotProvided("showLoginPage"), url);
}

void ZVAppDelegateCalls::callUpdateDownloadProgressLabel(int done, int total) {
    call(&ZVAppDelegateCalls::updateDownloadProgressLabel, appDelegateCallNotProvided("updateDownloadProgressLabelX"), done, total);
}

void ZVAppDelegateCalls::callCacheTemplateIcons() {
    call(&ZVAppDelegateCalls::cacheTemplateIcons, appDelegateCallNotProvided("cacheTemplateIcons"));
}

// Callers that do not know what failed can leave the argument out; the hook then receives nullopt.
void ZVAppDelegateCalls::callDisplayNetWorkErrorOnCleanRefresh(const std::optional<ZVFailure>& failure) {
    call(&ZVAppDelegateCalls::displayNetWorkErrorOnCleanRefresh, appDelegateCallNotProvided("displayNetWorkErrorOnCleanRefresh"), failure);
}

void ZVAppDelegateCalls::callBgFetchComplete() { call(&ZVAppDelegateCalls::bgFetchComplete, appDelegateCallNotProvided("bgFetchComplete")); }

void ZVAppDelegateCalls::callBgFetchFailed() { call(&ZVAppDelegateCalls::bgFetchFailed, appDelegateCallNotProvided("bgFetchFailed")); }

void ZVAppDelegateCalls::callResetAndReLaunchApp() {
    call(&ZVAppDelegateCalls::resetAndReLaunchApp, appDelegateCallNotProvided("resetAndReLaunchApp"));
}

void ZVAppDelegateCalls::callRestartKeepingTheCacheAside() {
    call(&ZVAppDelegateCalls::restartKeepingTheCacheAside, appDelegateCallNotProvided("restartKeepingTheCacheAside"));
}

void ZVAppDelegateCalls::callRecievedAllTemplateInfo(const platform::Json& answer, bool needToCache) {
    call(&ZVAppDelegateCalls::recievedAllTemplateInfo, appDelegateCallNotProvided("recievedAllTemplateInfo"), answer, needToCache);
}

void ZVAppDelegateCalls::callLaunchFailed(const ZVFailureText& words) {
    call(&ZVAppDelegateCalls::launchFailed, appDelegateCallNotProvided("launchFailed"), words);
}

void ZVAppDelegateCalls::callLaunchAnswerRefused(const ZVFailure& failure, ZVShownInstead instead) {
    call(&ZVAppDelegateCalls::launchAnswerRefused, appDelegateCallNotProvided("launchAnswerRefused"), failure, instead);
}
