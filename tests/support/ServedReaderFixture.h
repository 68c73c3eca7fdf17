#pragma once
// A fresh reader served by the sample server: a clean process (a throwaway home with the keychain
// on a file, fresh shared objects, a manual main loop owned by the test thread) and a quiet sample
// server for the sample publication, with the reader's server bases pointed at it. Afterwards the
// server stops, the bases have their build values again and the process is released.

#include <gtest/gtest.h>

#include <memory>

#include "support/ProcessState.h"
#include "support/SamplePublication.h"

#include "platform/Keychain.h"
#include "platform/MainLoop.h"
#include "platform/Paths.h"

namespace zvtest {

class ServedReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Keychain::useFileBackend(true);
        zvtest::resetProcessState(loop, home);
        ASSERT_NO_FATAL_FAILURE(zvtest::startSampleServer(server));
    }
    void TearDown() override {
        zvtest::stopSampleServer(server);
        zvtest::releaseProcessState();
        home.reset();
    }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    std::unique_ptr<sampleserver::SampleServer> server;
};

}  // namespace zvtest
