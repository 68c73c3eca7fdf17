#include "networking/ZVAppDelegateCalls.h"

#include <mutex>

#include "platform/Log.h"

namespace {

std::mutex& callsMutex() {
    static std::mutex mutex;
    return mutex;
}

ZVAppDelegateCalls& current() {
    static ZVAppDelegateCalls calls;
    return calls;
}

template <typename Member, typename... Args>
void callOrLog(Member member, const char* name, Args&&... args) {
    auto function = ZVAppDelegateCalls::installed().*member;
    if (function) {
        function(std::forward<Args>(args)...);
        return;
    }
    ZVLog("[APP_STATE] %s is not provided by the application shell; skipped", name);
}

}  // namespace

ZVAppDelegateCalls ZVAppDelegateCalls::installed() {
    std::lock_guard<std::mutex> lock(callsMutex());
    return current();
}

void ZVAppDelegateCalls::install(ZVAppDelegateCalls calls) {
    std::lock_guard<std::mutex> lock(callsMutex());
    current() = std::move(calls);
}

void ZVAppDelegateCalls::reset() { install(ZVAppDelegateCalls{}); }

void ZVAppDelegateCalls::callShowLoginPage(const std::string& url) {
    callOrLog(&ZVAppDelegateCalls::showLoginPage, "showLoginPage", url);
}

void ZVAppDelegateCalls::callUpdateDownloadProgressLabel(int done, int total) {
    callOrLog(&ZVAppDelegateCalls::updateDownloadProgressLabel, "updateDownloadProgressLabelX", done, total);
}

void ZVAppDelegateCalls::callCacheTemplateIcons() {
    callOrLog(&ZVAppDelegateCalls::cacheTemplateIcons, "cacheTemplateIcons");
}

void ZVAppDelegateCalls::callDisplayNetWorkErrorOnCleanRefresh() {
    callOrLog(&ZVAppDelegateCalls::displayNetWorkErrorOnCleanRefresh, "displayNetWorkErrorOnCleanRefresh");
}

void ZVAppDelegateCalls::callBgFetchComplete() {
    callOrLog(&ZVAppDelegateCalls::bgFetchComplete, "bgFetchComplete");
}

void ZVAppDelegateCalls::callBgFetchFailed() {
    callOrLog(&ZVAppDelegateCalls::bgFetchFailed, "bgFetchFailed");
}
