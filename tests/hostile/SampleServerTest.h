#pragma once
// A test of the built program against the sample publication, served by a hostile server that
// behaves until told otherwise, with a scratch folder for the program's homes and logs.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "HostileServer.h"
#include "platform/Paths.h"
#include "support/SamplePublication.h"

namespace hostile {

// The program under test, as the build made it.
inline const std::string& readerProgram() {
    static const std::string program = std::string(ZV_BINARY_DIR) + "/zelvo-reader";
    return program;
}

class SampleServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(readerProgram())) GTEST_SKIP() << "program not built: " << readerProgram();
        server_ = std::make_unique<HostileServer>(zvtest::samplePublication());
        std::string error;
        ASSERT_TRUE(server_->start(&error)) << error;
    }

    platform::TemporaryHome scratch_;
    std::unique_ptr<HostileServer> server_;
};

}  // namespace hostile
