#include "networking/ZVRequestShellCalls.h"

#include <mutex>

#include "platform/Log.h"

namespace {

std::mutex& callsMutex() {
    static std::mutex mutex;
    return mutex;
}

ZVRequestShellCalls& current() {
    static ZVRequestShellCalls calls;
    return calls;
}

}  // namespace

ZVRequestShellCalls ZVRequestShellCalls::installed() {
    std::lock_guard<std::mutex> lock(callsMutex());
    return current();
}

void ZVRequestShellCalls::install(ZVRequestShellCalls calls) {
    std::lock_guard<std::mutex> lock(callsMutex());
    current() = std::move(calls);
}

void ZVRequestShellCalls::reset() { install({}); }

void ZVRequestShellCalls::callType2Refresh(const std::string& refreshURL) {
    if (auto call = installed().type2Refresh) {
        call(refreshURL);
        return;
    }
    ZVLog("[NETWORK_STATE] type2Refresh is not provided; the page's refresh was not started");
}

void ZVRequestShellCalls::callVersionUpdate(const platform::Json& appInfo) {
    if (auto call = installed().versionUpdate) {
        call(appInfo);
        return;
    }
    ZVLog("[NETWORK_STATE] versionUpdate is not provided; the version announcement was not handed on");
}
