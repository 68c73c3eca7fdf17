/*
 * Sets up a request test so that a call to the data source goes over HTTP to a local server and
 * whatever it asks of the app's shell lands in one list of strings. Setup runs the served fixture
 * first, then installs recording callbacks and marks the network reachable. A test then triggers a
 * request through the facade, reads the server's log for what was sent, and reads the call list
 * for what was shown.
 */
#pragma once
// A fresh reader for each request test, served by the sample server (ServedReaderFixture.h), on a
// tablet, with the shell's calls recorded.

#include <gtest/gtest.h>

#include "support/SamplePublication.h"
#include "support/ServedReaderFixture.h"

#include <memory>
#include <string>
#include <vector>

#include "Publication.h"
#include "SampleServer.h"
#include "ServerOptions.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "networking/ZVAppDelegateCalls.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVRequestShellCalls.h"
#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"

namespace requeststest {

using zvtest::samplePublication;

// What the shell was asked to do, in order.
struct ShellRecord {
    // An entry is the call's name, followed by a space and its argument where one is recorded.
    std::vector<std::string> calls;
    bool has(const std::string& call) const {
        for (const auto& c : calls)
            if (c == call) return true;
        return false;
    }
};

class RequestsEnvironment : public zvtest::ServedReaderTest {
protected:
    void SetUp() override {
        // A fatal failure in the base setup returns from that function only; this wrapper stops
        // here too, before the lines below run.
        ASSERT_NO_FATAL_FAILURE(ServedReaderTest::SetUp());
        platform::Application::shared().setDeviceKind(platform::DeviceKind::Tablet);
        ZVAppDelegateCalls calls;
        // The callbacks capture this fixture, so they are valid only while the current test object
        // lives.
        calls.showLoginPage = [this](const std::string& url) { shell.calls.push_back("showLoginPage " + url); };
        calls.displayNetWorkErrorOnCleanRefresh = [this](const std::optional<ZVFailure>&) {
            shell.calls.push_back("displayNetWorkErrorOnCleanRefresh");
        };
        // Records the title's key instead of its wording, so expectations don't depend on the
        // message table.
        calls.launchFailed = [this](const ZVFailureText& words) {
            shell.calls.push_back("launchFailed " + words.titleKey());
        };
        calls.bgFetchComplete = [this] { shell.calls.push_back("bgFetchComplete"); };
        calls.bgFetchFailed = [this] { shell.calls.push_back("bgFetchFailed"); };
        ZVAppDelegateCalls::install(calls);
        ZVRequestShellCalls shellCalls;
        shellCalls.type2Refresh = [this](const std::string& url) { shell.calls.push_back("type2Refresh " + url); };
        shellCalls.versionUpdate = [this](const platform::Json& info) {
            shell.calls.push_back("versionUpdate " + platform::toJsonText(info));
        };
        ZVRequestShellCalls::install(shellCalls);
        delegate().setIsReachable(true);
    }

    static Zelvo_IPadAppDelegate& delegate() { return ZVUtilities::getAppDelegate(); }
    static ZVDataSource& facade() { return ZVDataSource::sharedInstance(); }
    static platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }

    // The tests also use this address as the cache key of the stored settings.
    std::string settingsURL(bool phone = false) const {
        return server->domainURL() + "settings/getSettings/40374/" + (phone ? "smartphone" : "tablet");
    }
    std::string statusURL(bool phone = false) const {
        return server->domainURL() + "cache/cacheStatus/40374" + (phone ? "?dev=smartphone" : "");
    }
    // Looks in the path alone, not the query, and returns copies in the server's order.
    std::vector<sampleserver::RequestRecord> requestsTo(const std::string& pathPart) const {
        std::vector<sampleserver::RequestRecord> found;
        for (const auto& record : server->requests())
            if (record.path.find(pathPart) != std::string::npos) found.push_back(record);
        return found;
    }

    ShellRecord shell;
};

}  // namespace requeststest
