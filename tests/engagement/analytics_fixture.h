#pragma once
// A clean process with the analytics clients replaced by a recorder, the app active, and the
// platform's analytics base pointed at an in-process sample server whose requests the tests read.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "SampleServer.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "engagement/AnalyticsServiceClients.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "platform/Bundle.h"
#include "platform/MainLoop.h"
#include "platform/Paths.h"
#include "platform/ui/Application.h"
#include "support/ProcessState.h"
#include "support/SamplePublication.h"

namespace analyticstest {

using platform::Json;

// One call a service client received.
struct Call {
    std::string service;  // "omniture" or "flurry"
    std::string call;     // "trackAction", "trackActionFromBackground", "logEvent", "logPageView", …
    std::string name;
    Json params;
};

class RecordingClients : public OmnitureClient, public FlurryClient {
public:
    void trackAction(const std::string& name, const Json& data) override { add({"omniture", "trackAction", name, data}); }
    void trackActionFromBackground(const std::string& name, const Json& data) override {
        add({"omniture", "trackActionFromBackground", name, data});
    }
    void startSession(const std::string& key) override { add({"flurry", "startSession", key, Json()}); }
    void setBackgroundSessionEnabled(bool on) override { add({"flurry", "setBackgroundSessionEnabled", "", on}); }
    void logEvent(const std::string& name, const Json& params) override { add({"flurry", "logEvent", name, params}); }
    void logPageView() override { add({"flurry", "logPageView", "", Json()}); }

    std::vector<Call> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(calls_, {});
    }

private:
    void add(Call call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    std::mutex mutex_;
    std::vector<Call> calls_;
};

// "service.call name" of each call, for comparing sequences.
inline std::vector<std::string> summary(const std::vector<Call>& calls) {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.service + "." + c.call + (c.name.empty() ? "" : " " + c.name));
    return out;
}

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::resetProcessState(loop, home);
        clients = std::make_shared<RecordingClients>();
        ZVAnalyticsClients::install(std::shared_ptr<OmnitureClient>(clients, clients.get()),
                                    std::shared_ptr<FlurryClient>(clients, clients.get()));
        server = std::make_unique<sampleserver::SampleServer>(zvtest::samplePublication());
        server->setLogRequests(false);
        std::string error;
        ASSERT_TRUE(server->start(0, &error)) << error;
        // The build's content base is the analytics base.
        platform::Bundle::main().setInfoValue("ZVDomainURL", server->domainURL());
        ZVBuildSetting::reloadAll();
        platform::Application::shared().becomeActive();
    }

    void TearDown() override {
        settle();
        if (server) server->stop();
        platform::Bundle::setMainBundlePath("");
        ZVBuildSetting::reloadAll();
        zvtest::releaseProcessState();
    }

    // The analytics settings of the run ("analytics": value), or none.
    void setAnalytics(const Json& analytics) {
        ZVAppSettingsManager::sharedInstance().setAppSettingsDict(
            analytics.is_null() ? Json::object() : Json{{"analytics", analytics}});
    }
    AnalyticDelegate& sender() { return *ZVAnalyticsFactory::sharedInstance().getAnalyticSender(); }

    // Waits until every record sent so far has completed (on the main thread).
    void settle() {
        if (loop) loop->runUntil([] { return platform::BackgroundWork::inFlight() == 0; }, 10);
        if (loop) loop->drain();
    }
    // The paths the server received since the last call, without the content base.
    std::vector<std::string> recordPaths() {
        settle();
        std::vector<std::string> paths;
        for (const auto& r : server->requests()) paths.push_back(r.path.substr(std::string("/6.0/").size()));
        server->clearRequests();
        return paths;
    }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    std::shared_ptr<RecordingClients> clients;
    std::unique_ptr<sampleserver::SampleServer> server;
};

}  // namespace analyticstest
