#pragma once
// The whole launch, headless, in virtual time, against the local platform server: a throwaway
// home holding a copy of the app bundle whose Info.plist points at the server, and a "process"
// (main loop, application, delegate, singletons) that a test can start afresh on the same home to
// launch a second time.

#include <gtest/gtest.h>

#include "SampleServer.h"
#include "support/ProcessState.h"
#include "support/SamplePublication.h"

#include "appshell/ZVContainerViewController.h"
#include "screens/ZVScreensShellSeam.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "networking/ZVAppDelegateCalls.h"
#include "networking/ZVCategoryDownloader.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVRequestShellCalls.h"
#include "platform/Bundle.h"
#include "platform/FileUtil.h"
#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/Reachability.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "ZVBuildPaths.h"

// The last `n` lines of the launch log, for failure messages.
inline std::string lastLines(const platform::LogCapture& log, size_t n = 40) {
    const auto lines = log.lines();
    std::string text;
    for (size_t i = lines.size() > n ? lines.size() - n : 0; i < lines.size(); ++i) text += lines[i] + "\n";
    return text;
}

class LaunchTest : public ::testing::Test {
protected:
    using Json = platform::Json;

    void SetUp() override {
        home_ = std::make_unique<platform::TemporaryHome>();
        publication = zvtest::samplePublication();
    }

    void TearDown() override {
        settle();
        if (server) server->stop();
        platform::Bundle::setMainBundlePath("");
        ZVBuildSetting::reloadAll();
        platform::WebView::setOwnPagePolicy(nullptr);
        zvtest::releaseProcessState();
    }

    // Serves `publication` (on `port`, 0 for any free one).
    void startServer(int port = 0) {
        if (server) server->stop();
        server = std::make_unique<sampleserver::SampleServer>(publication);
        server->setLogRequests(false);
        std::string error;
        ASSERT_TRUE(server->start(port, &error)) << error;
    }

    // A copy of the app bundle whose server bases are the test server's; `slowNwActions` replaces
    // the "SlowNwActions" array (nullopt keeps the bundle's, an empty vector removes the key).
    void makeBundle(const std::optional<std::vector<int>>& slowNwActions = std::nullopt) {
        namespace fs = std::filesystem;
        const std::string bundle = home_->path() + "/bundle";
        fs::remove_all(bundle);
        fs::copy(ZV_RESOURCES_DIR, bundle, fs::copy_options::recursive);
        std::string plist = platform::readFile(bundle + "/Info.plist").value_or("");
        ASSERT_FALSE(plist.empty());
        const std::string builtIn = "http://127.0.0.1:8089";
        for (size_t at = plist.find(builtIn); at != std::string::npos; at = plist.find(builtIn, at + 1))
            plist.replace(at, builtIn.size(), server->rootURL());
        if (slowNwActions) {
            const size_t key = plist.find("<key>SlowNwActions</key>");
            ASSERT_NE(key, std::string::npos);
            const size_t end = plist.find("</array>", key) + std::string("</array>").size();
            std::string replacement;
            if (!slowNwActions->empty()) {
                replacement = "<key>SlowNwActions</key>\n\t<array>\n";
                for (int action : *slowNwActions) replacement += "\t\t<integer>" + std::to_string(action) + "</integer>\n";
                replacement += "\t</array>";
            }
            plist.replace(key, end - key, replacement);
        }
        ASSERT_TRUE(platform::writeFileAtomically(bundle + "/Info.plist", plist));
        platform::Bundle::setMainBundlePath(bundle);
        ZVBuildSetting::reloadAll();
    }

    // A fresh process on the same home folder: what a restart of the program starts from.
    void newProcess() {
        settle();
        platform::Keychain::useFileBackend(true);
        zvtest::resetSharedInstances(loop);
        dataSourceAvailable = 0;
        platform::NotificationCenter::defaultCenter().addObserver(
            ZVDataSourceDidAvailable, nullptr, [this](const platform::Notification&) { ++dataSourceAvailable; });
    }

    // A first launch against a new server that reaches the home page, its work ended: the cache
    // a second launch starts from.
    void launchOnceToHomePage() {
        startServer();
        makeBundle();
        newProcess();
        launch();
        ASSERT_TRUE(runToHomePage());
        settle();
    }

    // After launchOnceToHomePage: the server (on the same port) announces that everything is newer,
    // and every content request gets `failure`; then a new process on the same home.
    void serveNewerContentThatFails(sampleserver::RouteKnob failure) {
        const int port = server->port();
        const std::string stamp = "2026-11";
        for (size_t at = publication.cacheStatus.find(stamp); at != std::string::npos;
             at = publication.cacheStatus.find(stamp, at + 1))
            publication.cacheStatus.replace(at, 7, "2026-12");
        startServer(port);
        failure.path = "/6.0/getjson/*";
        server->addRouteKnob(failure);
        newProcess();
    }

    // What the headless runner does: the delegate, the launch, then the main loop turns.
    void launch(const Json& options = Json::object()) {
        auto& app = platform::Application::shared();
        app.setDelegate(Zelvo_IPadAppDelegate::sharedPointer());
        app.finishLaunching(options);
    }

    Zelvo_IPadAppDelegate& delegate() { return ZVUtilities::getAppDelegate(); }

    // Turns the loop until `done` holds (virtual seconds); false on time-out.
    bool runUntil(const std::function<bool()>& done, double seconds = 60) { return loop->runUntil(done, seconds); }
    bool runToHomePage(double seconds = 39) {
        return runUntil([this] { return delegate().isViewAddedToWindow(); }, seconds);
    }
    static bool alertShown(int tag) {
        for (const auto& alert : platform::AlertView::visibleAlerts())
            if (alert->tag() == tag) return true;
        return false;
    }
    static std::shared_ptr<platform::AlertView> alertWithTag(int tag) {
        for (const auto& alert : platform::AlertView::visibleAlerts())
            if (alert->tag() == tag) return alert;
        return nullptr;
    }

    // Lets work in flight end before the next step (or the next process).
    void settle() {
        if (!loop) return;
        loop->runUntil([] { return platform::BackgroundWork::inFlight() == 0; }, 5);
        loop->drain();
    }

    // Paths of the server requests, in the order they were answered.
    std::vector<std::string> requestPaths() const {
        std::vector<std::string> paths;
        for (const auto& record : server->requests()) paths.push_back(record.path);
        return paths;
    }
    // Index of the first request whose path holds `fragment`; -1 when none.
    long firstRequest(const std::string& fragment) const {
        const auto paths = requestPaths();
        for (size_t i = 0; i < paths.size(); ++i)
            if (paths[i].find(fragment) != std::string::npos) return static_cast<long>(i);
        return -1;
    }
    long countRequests(const std::string& fragment) const {
        long n = 0;
        for (const auto& path : requestPaths()) n += path.find(fragment) != std::string::npos;
        return n;
    }

    // Every cached file below the caches folder whose path holds `fragment`, with its bytes.
    static std::map<std::string, std::string> cachedFiles(const std::string& fragment) {
        std::map<std::string, std::string> files;
        const std::string root = platform::Paths::cachesDirectory();
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(root, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            if (!it->is_regular_file()) continue;
            const std::string path = it->path().string();
            if (path.find(fragment) != std::string::npos) files[path] = platform::readFile(path).value_or("");
        }
        return files;
    }

    std::shared_ptr<platform::ManualMainLoop> loop;
    sampleserver::Publication publication;
    std::unique_ptr<sampleserver::SampleServer> server;
    int dataSourceAvailable = 0;

private:
    std::unique_ptr<platform::TemporaryHome> home_;
};
