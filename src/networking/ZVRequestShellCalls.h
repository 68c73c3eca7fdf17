#pragma once
// Calls of the cache-status request into parts of the application that other code provides:
// the page-driven refresh of the application shell and the version-update offer. The owners
// install them when the application starts; tests install recorders.
//
// A call that no one has installed writes a log line saying so and does nothing else, so a
// missing step is visible in the log.

#include <functional>
#include <string>

#include "platform/HookTable.h"
#include "platform/Values.h"

struct ZVRequestShellCalls : platform::HookTable<ZVRequestShellCalls> {
    // The application delegate's `type2Refresh:` (a refresh command URL whose "type" is "2").
    std::function<void(const std::string& refreshURL)> type2Refresh;
    // `ZLAppVersionUpdater.shared` `versionUpdate:` with the answer's "appInfo" (null when absent).
    std::function<void(const platform::Json& appInfo)> versionUpdate;

    static void callType2Refresh(const std::string& refreshURL);
    static void callVersionUpdate(const platform::Json& appInfo);
};
