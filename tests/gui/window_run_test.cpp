// The program's windowed run as a person starts it: a clear error without a display, and a
// termination request that ends the run as closing the window does (the application goes to the
// background and ends, exit code 0); the splash video plays on screen from the launch's start.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "view_support.h"

namespace {

const std::string kReader = std::string(ZV_BINARY_DIR) + "/zelvo-reader";

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct WindowRunTest : ::testing::Test {
    std::string folder;
    void SetUp() override {
        struct stat info {};
        if (stat(kReader.c_str(), &info) != 0) GTEST_SKIP() << "zelvo-reader is not built in " << ZV_BINARY_DIR;
        char pattern[] = "/tmp/zv-window-run-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        if (!folder.empty()) std::system(("rm -rf '" + folder + "'").c_str());
    }
    // Runs `shell` (with $READER, $HOME_DIR and $OUT set) and answers its exit status.
    int run(const std::string& shell) {
        const std::string command = "READER='" + kReader + "' HOME_DIR='" + folder + "/home' OUT='" + folder +
                                    "/out' sh -c '" + shell + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string output() { return readText(folder + "/out"); }
    // Runs the reader with the splash video against a server nobody listens on until the shell
    // test `condition` holds (or 20 s pass), then asks it to end; its exit status.
    int runSplashUntil(const std::string& condition) {
        return run("\"$READER\" --video-splash --home \"$HOME_DIR\" --server http://127.0.0.1:9/6.0/ > \"$OUT\" 2>&1 & "
                   "pid=$!; for i in $(seq 400); do " + condition + " && break; sleep 0.05; done; kill -TERM $pid; wait $pid");
    }
};

TEST_F(WindowRunTest, WithoutADisplayTheRunSaysHowToRunAndFails) {
    // A server nobody listens on: nothing is fetched from anywhere.
    const int code = run("env -u DISPLAY -u WAYLAND_DISPLAY \"$READER\" --home \"$HOME_DIR\" "
                         "--server http://127.0.0.1:9/6.0/ > \"$OUT\" 2>&1");
    EXPECT_EQ(code, 1);
    EXPECT_NE(output().find("no display: run with --headless or under xvfb-run"), std::string::npos) << output();
}

TEST_F(WindowRunTest, ATerminationRequestEndsTheRunLikeClosingTheWindow) {
    ASSERT_TRUE(viewtest::displayReady()) << "no display: run under xvfb-run (xvfb-run -a test_gui)";
    const int code = run("\"$READER\" --home \"$HOME_DIR\" --server http://127.0.0.1:9/6.0/ > \"$OUT\" 2>&1 & "
                         "pid=$!; "
                         "for i in $(seq 100); do grep -q \"application inactive -> active\" \"$OUT\" && break; sleep 0.1; done; "
                         "sleep 1; kill -TERM $pid; wait $pid");
    const std::string log = output();
    EXPECT_EQ(code, 0) << log;
    const size_t active = log.find("application inactive -> active");
    const size_t background = log.find("-> background");
    ASSERT_NE(active, std::string::npos) << log;
    ASSERT_NE(background, std::string::npos) << log;
    EXPECT_LT(active, background);
}

TEST_F(WindowRunTest, ATerminationRequestDuringTheLaunchEndsTheRunWithZero) {
    ASSERT_TRUE(viewtest::displayReady()) << "no display: run under xvfb-run (xvfb-run -a test_gui)";
    // The request comes as the splash starts, before the window is shown.
    EXPECT_EQ(runSplashUntil("grep -q \"VIDEO. playing\" \"$OUT\""), 0) << output();
}

TEST_F(WindowRunTest, TheSplashVideoPlaysOnScreen) {
    ASSERT_TRUE(viewtest::displayReady()) << "no display: run under xvfb-run (xvfb-run -a test_gui)";
    // The splash starts before the window is shown: its player must already be the window's.
    const int code = runSplashUntil("grep -q \"VIDEO. playing\" \"$OUT\" && grep -q \"application inactive -> active\" \"$OUT\"");
    const std::string log = output();
    EXPECT_EQ(code, 0) << log;
    EXPECT_NE(log.find("[VIDEO] playing file://"), std::string::npos) << log;
    EXPECT_NE(log.find("Splash1024.mp4 on screen"), std::string::npos) << log;
    EXPECT_EQ(log.find("(no picture here)"), std::string::npos) << log;
}

}  // namespace
