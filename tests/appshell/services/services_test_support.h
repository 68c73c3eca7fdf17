#pragma once
// Shell-service tests: a throwaway home, fresh shared objects, a manual main loop owned by the
// test thread, and the sample platform server whose URLs are the build's server bases (a
// throwaway bundle), as `--server` makes them in the program.

#include "core/content/content_test_support.h"
#include "core/content/temporary_bundle.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "networking/ZVDataSource.h"
#include "platform/CookieStore.h"
#include "platform/FileUtil.h"
#include "platform/Keychain.h"
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/Reachability.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"
#include "SampleServer.h"
#include "ServerOptions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <string>

inline void resetSharedShellObjects() { resetSharedContentObjects(); }

class ServicesTest : public ::testing::Test {
protected:
    // Extra build settings for a test (before SetUp runs).
    std::map<std::string, std::string> extraSettings;

    void SetUp() override {
        home_ = std::make_unique<platform::TemporaryHome>();
        std::string error;
        auto publication = sampleserver::Publication::load(sampleserver::defaultPublicationDir(), &error);
        ASSERT_TRUE(publication) << error;
        server = std::make_unique<sampleserver::SampleServer>(std::move(*publication));
        server->setLogRequests(false);
        ASSERT_TRUE(server->start(0, &error)) << error;
        std::map<std::string, std::string> settings = {
            {"netId", "40374"},
            {"CFBundleIdentifier", "com.zelvo.reader"},
            {"CFBundleShortVersionString", "6.1"},
            {"CFBundleVersion", "61"},
            {"ZVDomainURL", server->domainURL()},
            {"ZVBasePNSURL", server->pnsURL()},
            {"ZVBaseResourceURL", server->resourceURL()},
            {"ZVAPIBaseURL", server->apiURL()},
        };
        for (const auto& [key, value] : extraSettings) settings[key] = value;
        bundle_ = std::make_unique<TemporaryBundle>(settings);
        resetSharedShellObjects();
        loop_ = std::make_shared<platform::ManualMainLoop>();
        platform::MainLoop::setMain(loop_);
        platform::Application::shared().setDeviceKind(platform::DeviceKind::Tablet);
        platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
    }
    void TearDown() override {
        loop_->drain();
        server.reset();
        ZVDomainURL.restoreBuildValue();
        resetSharedShellObjects();
        bundle_.reset();
        home_.reset();
    }

    Zelvo_IPadAppDelegate& delegate() { return ZVUtilities::getAppDelegate(); }
    ZVCache& cache() { return ZVCache::sharedCache(); }
    ZVDataSourceManager& model() { return ZVDataSourceManager::sharedInstance(); }
    platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }
    platform::ManualMainLoop& loop() { return *loop_; }
    const std::string& home() const { return home_->path(); }

    // Runs `work` on a thread of its own (as the background queue would) while the main loop
    // turns, and answers its result; nullopt when it does not end within `seconds` (real time).
    template <class F>
    auto offMain(F work, double seconds = 30) -> std::optional<decltype(work())> {
        auto future = std::async(std::launch::async, std::move(work));
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (future.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
            loop_->drain();
            if (std::chrono::steady_clock::now() > end) return std::nullopt;
        }
        return future.get();
    }

    std::unique_ptr<sampleserver::SampleServer> server;

private:
    std::unique_ptr<platform::TemporaryHome> home_;
    std::shared_ptr<platform::ManualMainLoop> loop_;
    std::unique_ptr<TemporaryBundle> bundle_;
};
