#pragma once
// A reader in a throwaway home talking to the local platform server on 127.0.0.1: a manual main
// loop, fresh defaults, keychain, cache, settings, application delegate and facade, the server
// bases pointed at the server, and recorders for the delegate callbacks and the shell calls.

#include <gtest/gtest.h>

#include "support/SamplePublication.h"
#include "support/ProcessState.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "SampleServer.h"
#include "ServerOptions.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "networking/ZVAdJsonDownloader.h"
#include "networking/ZVAppDelegateCalls.h"
#include "networking/ZVDataDownloader.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVJsonDownloader.h"
#include "networking/ZVTemplateDownloader.h"
#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"

namespace nettest {

using platform::Json;

using zvtest::samplePublication;

// What a delegate was told, copied at the call.
struct Told {
    int statusCode = 0;
    std::optional<Json> dataSource;
    std::optional<platform::Error> error;
    std::string text;
    std::string templateName;
    bool onMainThread = false;
};

class RecordingDelegate : public ZVOperationDelegate {
public:
    void jsonDidFinish(ZVJsonDownloader& op) override {
        record({op.statusCode, op.dataSource, op.error(), op.responseData().value_or(""), "", isMain()});
    }
    void templateDidFinish(ZVTemplateDownloader& op) override {
        record({0, std::nullopt, op.error(), op.templateString, op.templateName, isMain()});
    }
    void dataDownloadDidFinish(ZVDataDownloader& op) override {
        record({0, std::nullopt, op.error(), op.dataString, "", isMain()});
    }
    void adJsonDidFinish(ZVAdJsonDownloader& op) override {
        record({0, std::nullopt, op.error(), op.responseData().value_or(""), "", isMain()});
    }

    size_t count() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return told_.size();
    }
    Told last() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return told_.empty() ? Told{} : told_.back();
    }
    std::vector<Told> all() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return told_;
    }

private:
    static bool isMain() { return platform::MainLoop::main().isMainThread(); }
    void record(Told told) {
        std::lock_guard<std::mutex> lock(mutex_);
        told_.push_back(std::move(told));
    }
    mutable std::mutex mutex_;
    std::vector<Told> told_;
};

// Calls the network layer made into the application shell.
struct ShellRecord {
    std::mutex mutex;
    std::vector<std::string> loginPages;
    std::vector<std::pair<int, int>> progress;
    std::vector<bool> progressOnMain;
    int iconCaching = 0;
    int networkErrors = 0;
    int bgFetchComplete = 0;
    int bgFetchFailed = 0;
};

class NetTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Keychain::useFileBackend(true);
        zvtest::resetProcessState(loop, home_);
        platform::Application::shared().setDeviceKind(platform::DeviceKind::Tablet);
        ZVUtilities::getAppDelegate().setIsReachable(true);

        ASSERT_NO_FATAL_FAILURE(zvtest::startSampleServer(server));

        ZVAppDelegateCalls calls;
        calls.showLoginPage = [this](const std::string& url) {
            std::lock_guard<std::mutex> lock(shell.mutex);
            shell.loginPages.push_back(url);
        };
        calls.updateDownloadProgressLabel = [this](int done, int total) {
            std::lock_guard<std::mutex> lock(shell.mutex);
            shell.progress.emplace_back(done, total);
            shell.progressOnMain.push_back(platform::MainLoop::main().isMainThread());
        };
        calls.cacheTemplateIcons = [this] { std::lock_guard<std::mutex> l(shell.mutex); ++shell.iconCaching; };
        calls.displayNetWorkErrorOnCleanRefresh = [this](const std::optional<ZVFailure>&) {
            std::lock_guard<std::mutex> l(shell.mutex);
            ++shell.networkErrors;
        };
        calls.bgFetchComplete = [this] { std::lock_guard<std::mutex> l(shell.mutex); ++shell.bgFetchComplete; };
        calls.bgFetchFailed = [this] { std::lock_guard<std::mutex> l(shell.mutex); ++shell.bgFetchFailed; };
        ZVAppDelegateCalls::install(calls);
    }

    void TearDown() override {
        // Lets every queued download end before the server and the home go.
        if (auto* json = ZVDataSource::sharedInstance().mJsonDownloaderQueue()) json->waitUntilAllOperationsAreFinished();
        ZVDataSource::sharedInstance().mQueue().waitUntilAllOperationsAreFinished();
        ZVDataSource::resetSharedInstanceForTesting();
        loop->drain();
        server->stop();
        ZVDomainURL.restoreBuildValue();
        ZVBasePNSURL.restoreBuildValue();
        ZVBaseResourceURL.restoreBuildValue();
        zvtest::releaseProcessState();
        home_.reset();
    }

    ZVDataSource& facade() { return ZVDataSource::sharedInstance(); }
    std::string netId() const { return samplePublication().netId; }
    std::string url(const std::string& pathBelowDomain) const { return server->domainURL() + pathBelowDomain; }
    std::string path(const std::string& pathBelowDomain) const { return "/6.0/" + pathBelowDomain; }

    // Turns the main loop until `condition` holds (at most `seconds`).
    bool runUntil(const std::function<bool()>& condition, double seconds = 20) {
        return loop->runUntil(condition, seconds);
    }
    // Turns the main loop until every queued download has ended and what they posted has run.
    // Short turns let the loop's virtual clock follow real time while downloads run on workers,
    // so timers a test posted fire meanwhile.
    void finishDownloads() {
        auto done = [this] {
            auto* json = facade().mJsonDownloaderQueue();
            return (!json || json->operationCount() == 0) && facade().mQueue().operationCount() == 0;
        };
        for (int slice = 0; slice < 300 && !done(); ++slice) loop->runUntil(done, 0.1);
        EXPECT_TRUE(done()) << "downloads still running";
        loop->drain();
    }

    // Signs a user in: provider "platform" with the given entry.
    void signIn(const Json& entry) {
        ZVUtilities::setOAuthProviderStore(Json{{"platform", entry}});
        platform::UserDefaults::standardUserDefaults().setString("platform", "defaultProvider");
    }

    std::vector<sampleserver::RequestRecord> requestsTo(const std::string& recordPath) const {
        std::vector<sampleserver::RequestRecord> found;
        for (auto& record : server->requests())
            if (record.path == recordPath) found.push_back(record);
        return found;
    }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<sampleserver::SampleServer> server;
    ShellRecord shell;

private:
    std::unique_ptr<platform::TemporaryHome> home_;
};

}  // namespace nettest
