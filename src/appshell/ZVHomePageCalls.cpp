/*
 * Keeps one process-wide set of home-page calls behind a mutex; installing replaces the whole set,
 * and resetting installs an empty one.
 */
#include "appshell/ZVHomePageCalls.h"

#include <mutex>

namespace {

std::mutex& callsMutex() {
    static std::mutex mutex;
    return mutex;
}

ZVHomePageCalls& current() {
    static ZVHomePageCalls calls;
    return calls;
}

}  // namespace

// Copying under the lock lets the caller run a function after its release, so that function may
// itself install or reset.
ZVHomePageCalls ZVHomePageCalls::installed() {
    std::lock_guard<std::mutex> lock(callsMutex());
    return current();
}

void ZVHomePageCalls::install(ZVHomePageCalls calls) {
    std::lock_guard<std::mutex> lock(callsMutex());
    current() = std::move(calls);
}

void ZVHomePageCalls::reset() { install(ZVHomePageCalls{}); }

bool ZVHomePageCalls::hasPushHomePage() { return static_cast<bool>(installed().pushHomePage); }

bool ZVHomePageCalls::hasPushRefreshedHomePage() { return static_cast<bool>(installed().pushRefreshedHomePage); }
