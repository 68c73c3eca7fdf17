/*
 * Gives content tests a fixture that builds a fresh environment before each test and takes it down
 * afterwards. Set-up starts with a temporary home, resets the shared objects, then installs a
 * manual main loop and fixes the device as a tablet in portrait. Tests reach the model and cache
 * through accessors that ask for the shared instance on each call, so no reference is kept across
 * a reset.
 */
#pragma once
// Content tests run in a throwaway home with fresh shared objects and a manual main loop owned
// by the test thread. The bundle is the repository's (network id 40374, tablet).

#include "core/store/store_test_support.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "platform/CookieStore.h"
#include "platform/FileUtil.h"
#include "platform/Keychain.h"
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

inline void resetSharedContentObjects() { resetSharedStoreObjects(); }

class ContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = std::make_unique<platform::TemporaryHome>();
        resetSharedContentObjects();
        loop_ = std::make_shared<platform::ManualMainLoop>();
        platform::MainLoop::setMain(loop_);
        platform::Application::shared().setDeviceKind(platform::DeviceKind::Tablet);
        platform::Application::shared().setStatusBarOrientation(platform::InterfaceOrientation::Portrait);
    }
    void TearDown() override {
        // Work still queued runs first, while the shared objects and the home exist; the home goes
        // last.
        loop_->drain();
        resetSharedContentObjects();
        home_.reset();
    }

    ZVCache& cache() { return ZVCache::sharedCache(); }
    ZVDataSourceManager& model() { return ZVDataSourceManager::sharedInstance(); }
    platform::ManualMainLoop& loop() { return *loop_; }

private:
    std::unique_ptr<platform::TemporaryHome> home_;
    std::shared_ptr<platform::ManualMainLoop> loop_;
};
