#pragma once
// Points the app bundle at a fixture folder for the life of the object, so the build settings
// (server bases, network id, credentials) come from that folder's Info.plist; back to the
// repository's bundle afterwards.

#include "core/ZVConstants.h"
#include "platform/Bundle.h"

#include <string>

class ScopedBundle {
public:
    explicit ScopedBundle(const std::string& folder) {
        platform::Bundle::setMainBundlePath(folder);
        ZVBuildSetting::reloadAll();
    }
    ~ScopedBundle() {
        platform::Bundle::setMainBundlePath("");
        ZVBuildSetting::reloadAll();
    }
    ScopedBundle(const ScopedBundle&) = delete;
    ScopedBundle& operator=(const ScopedBundle&) = delete;
};

inline std::string fixturePath(const std::string& name) { return std::string(ZV_TEST_FIXTURES) + "/" + name; }
