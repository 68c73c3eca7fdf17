#pragma once
// A template screen on top of the stack against the sample server: the share records the server
// keeps, the short links it makes, and an outside opener that records what it was handed.

#include "templates/commands/commands_fixture.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SampleServer.h"
#include "core/ZVConstants.h"
#include "platform/Bundle.h"
#include "platform/OperationQueue.h"
#include "platform/ui/OutsideOpener.h"
#include "support/SamplePublication.h"

class ShareServerTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(zvtest::startShareServer(server));
        opener = std::make_shared<platform::RecordingOutsideOpener>(std::set<std::string>{"http", "https", "mailto", "file"});
        platform::Application::shared().setOutsideOpener(opener);
        platform::Application::shared().setDeviceKind(platform::DeviceKind::Tablet);
    }
    void TearDown() override {
        settle();
        if (server) server->stop();
        platform::Bundle::setMainBundlePath("");
        ZVBuildSetting::reloadAll();
        CommandsTest::TearDown();
    }
    // Waits for the workers and the main-thread calls they left.
    void settle() {
        loop->runUntil([] { return platform::BackgroundWork::inFlight() == 0; }, 10);
        loop->drain();
    }
    // The share records the server received: "<article>/<channel number>".
    std::vector<std::string> shareRecords() {
        settle();
        return zvtest::shareRecords(*server);
    }

    std::unique_ptr<sampleserver::SampleServer> server;
    std::shared_ptr<platform::RecordingOutsideOpener> opener;
};
