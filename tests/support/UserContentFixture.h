#pragma once
// The world of the services that keep the user's content on the server (books, custom content,
// reviews): a page that sends commands and records the answers (PageCommandFixture.h), the sample
// server in process, and the analytics events of the service recorded as the hosted service's
// client gets them.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "support/PageCommandFixture.h"
#include "support/RecordingEvents.h"
#include "support/SamplePublication.h"

#include "core/ZVCache.h"
#include "engagement/AnalyticsServiceClients.h"

namespace usercontenttest {

using platform::Json;

using RecordingOmniture = zvtest::RecordingEvents;

class UserContentTest : public zvtest::PageCommandTest {
protected:
    UserContentTest(std::string eventPrefix, std::string storeName, std::string routeWord)
        : eventPrefix_(std::move(eventPrefix)), storeName_(std::move(storeName)), routeWord_(std::move(routeWord)) {}

    void SetUp() override {
        startProcess();
        ASSERT_NO_FATAL_FAILURE(zvtest::startSampleServer(server));
        omniture = std::make_shared<RecordingOmniture>(eventPrefix_);
        ZVAnalyticsClients::install(omniture, nullptr);
        ZVUtilities::getAppDelegate().setIsReachable(true);
        showPage();
    }
    void TearDown() override {
        closePage();
        ZVAnalyticsClients::install(nullptr, nullptr);
        server.reset();
        endProcess();
    }

    // The values the page's callback got, in order.
    std::vector<Json> answers(const std::string& callback) const {
        std::vector<Json> values;
        const std::string head = "oTmpl." + callback + "(";
        for (const auto& script : page->scriptHistory()) {
            if (script.rfind(head, 0) != 0 || script.back() != ')') continue;
            values.push_back(platform::parseJson(script.substr(head.size(), script.size() - head.size() - 1)).value_or(Json("?")));
        }
        return values;
    }
    // The page loads "http://appsurl/<command>" (which never loads).
    void send(const std::string& command) {
        EXPECT_FALSE(page->simulatePageLoad("http://appsurl/" + command, platform::NavigationType::Other)) << command;
    }
    // Sends the command with the callback "cb" and waits for its one answer.
    Json ask(const std::string& command) {
        page->clearHistory();
        send(command + (command.find('?') == std::string::npos ? "?" : "&") + "callback=cb");
        EXPECT_TRUE(loop->runUntil([&] { return !answers("cb").empty(); }, 15)) << command;
        const auto all = answers("cb");
        EXPECT_EQ(all.size(), 1u) << command;
        return all.empty() ? Json() : all.back();
    }
    // The requests of the service's routes.
    std::vector<sampleserver::RequestRecord> requests() const {
        std::vector<sampleserver::RequestRecord> found;
        for (auto& record : server->requests())
            if (record.path.find(routeWord_) != std::string::npos) found.push_back(record);
        return found;
    }
    // The store as its file holds it: null without a file, "" when erased.
    Json storeFile() const {
        const auto text = ZVCache::sharedCache().dataForPath(storeName_, 0);
        if (!text) return Json();
        if (text->empty()) return Json("");
        return platform::parseJson(*text).value_or(Json("?"));
    }
    void writeStoreFile(const Json& store) const {
        ASSERT_TRUE(ZVCache::sharedCache().storeStringOfTypeForPath(store.dump(), 0, storeName_));
    }
    // Waits until `count` events were sent.
    std::vector<std::pair<std::string, Json>> events(size_t count) {
        EXPECT_TRUE(loop->runUntil([&] { return omniture->events().size() >= count; }, 10));
        return omniture->events();
    }

    std::unique_ptr<sampleserver::SampleServer> server;
    std::shared_ptr<RecordingOmniture> omniture;

private:
    std::string eventPrefix_;
    std::string storeName_;
    std::string routeWord_;
};

}  // namespace usercontenttest
