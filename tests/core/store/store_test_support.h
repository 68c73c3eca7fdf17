#pragma once
// Every store test runs in a throwaway home folder with fresh shared objects: the cache, the
// content model, user defaults, the keychain file, the cookie store, the app settings and the
// application delegate. The bundle is the repository's (network id 40374, tablet).

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "support/ProcessState.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "platform/CookieStore.h"
#include "platform/FileUtil.h"
#include "platform/Keychain.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Every shared instance back to new, with no main loop installed.
inline void resetSharedStoreObjects() {
    platform::Keychain::useFileBackend(true);
    zvtest::releaseProcessState();
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = std::make_unique<platform::TemporaryHome>();
        resetSharedStoreObjects();
    }
    void TearDown() override {
        resetSharedStoreObjects();
        home_.reset();
    }

    ZVCache& cache() { return ZVCache::sharedCache(); }
    ZVDataSourceManager& model() { return ZVDataSourceManager::sharedInstance(); }
    const std::string& home() const { return home_->path(); }
    std::string caches() const { return platform::Paths::cachesDirectory(); }
    // <caches>/ZVCache/iPad/cache_40374
    std::string liveRoot() const { return caches() + "/ZVCache/iPad/cache_40374"; }
    std::string liveServer() const { return liveRoot() + "/40374"; }
    std::string stagingServer() const { return caches() + "/ZVCache/iPad/bgFetch_40374/40374"; }

    static std::string fixture(const std::string& name) { return std::string(ZV_TEST_FIXTURES) + "/" + name; }
    static std::string read(const std::string& path) { return platform::readFile(path).value_or("<missing>"); }
    static void write(const std::string& path, const std::string& bytes) {
        platform::createDirectories(path.substr(0, path.rfind('/')));
        ASSERT_TRUE(platform::writeFileAtomically(path, bytes)) << path;
    }

private:
    std::unique_ptr<platform::TemporaryHome> home_;
};
