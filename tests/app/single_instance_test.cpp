// One reader per home folder in the window: a second `zelvo-reader URL` on the same home hands its
// link over the session bus to the reader already running, which opens it, and exits at once.
// Without a session bus a reader runs alone. The readers run on a virtual display and a session
// bus of their own (xvfb-run, dbus-run-session); the test waits on their output, never on a clock.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "ProgramRun.h"
#include "SampleServer.h"
#include "platform/Paths.h"
#include "support/SamplePublication.h"

extern char** environ;

namespace {

using apptest::kProgram;

// A process started by `sh -c`, its standard output and error read through one pipe; with
// `feedsInput`, its standard input is a pipe the test closes to end it.
class Child {
public:
    Child(const std::string& command, bool feedsInput = false) {
        int out[2], in[2] = {-1, -1};
        if (::pipe(out) != 0 || (feedsInput && ::pipe(in) != 0)) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (feedsInput) {
            posix_spawn_file_actions_adddup2(&actions, in[0], 0);
            posix_spawn_file_actions_addclose(&actions, in[1]);
        } else {
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        }
        const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
        if (::posix_spawn(&pid_, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        out_ = out[0];
        if (feedsInput) {
            ::close(in[0]);
            in_ = in[1];
        }
    }
    ~Child() {
        closeInput();
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    bool started() const { return pid_ > 0; }

    // Reads until the output holds `needle`, the output ends or `seconds` have passed.
    bool readUntil(const std::string& needle, double seconds = 60) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (text_.find(needle) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || out_ < 0) return false;
            pollfd fd{out_, POLLIN, 0};
            if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
            char buffer[4096];
            const ssize_t n = ::read(out_, buffer, sizeof buffer);
            if (n <= 0) return false;
            text_.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }
    // The value of the first "NAME=value" line of the output.
    std::string valueOf(const std::string& name) const {
        const size_t at = text_.find(name + "=");
        if (at == std::string::npos) return "";
        const size_t end = text_.find('\n', at);
        return text_.substr(at + name.size() + 1, end - at - name.size() - 1);
    }
    void closeInput() {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
    }
    // Sends `signal` and waits for the end; the exit code, or -1.
    int stop(int signal) {
        if (pid_ <= 0) return -1;
        ::kill(pid_, signal);
        return wait();
    }
    int wait() {
        int status = 0;
        if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_) return -1;
        pid_ = -1;
        if (WIFSIGNALED(status)) std::fprintf(stderr, "the reader ended by signal %d\n", WTERMSIG(status));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& text() const { return text_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int in_ = -1;
    std::string text_;
};

class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(std::string(ZV_BINARY_DIR) + "/zelvo-reader-window.so"))
            GTEST_SKIP() << "this build has no window";
        for (const char* tool : {"dbus-run-session", "xvfb-run"})
            if (apptest::runCommand(std::string("command -v ") + tool).status != 0)
                GTEST_SKIP() << tool << " is missing (scripts/install-deps installs it)";
        server = std::make_unique<sampleserver::SampleServer>(zvtest::samplePublication());
        server->setLogRequests(false);
        std::string error;
        ASSERT_TRUE(server->start(0, &error)) << error;
        // A display and a session bus for this test alone, until its input closes.
        session = std::make_unique<Child>(
            "exec dbus-run-session -- xvfb-run -a -s '-screen 0 1280x1024x24' sh -c "
            "'echo BUS=$DBUS_SESSION_BUS_ADDRESS; echo SHOWN=$DISPLAY; echo AUTH=$XAUTHORITY; echo READY=1; exec cat'",
            true);
        ASSERT_TRUE(session->started());
        ASSERT_TRUE(session->readUntil("READY=1\n", 30)) << session->text();
    }
    void TearDown() override {
        if (session) {
            session->closeInput();
            session->wait();
        }
        if (server) server->stop();
    }

    // The reader on `home` with `arguments`, in the test's display and bus (or `bus`).
    std::string reader(const std::string& arguments, const std::string& bus = "") const {
        return "exec env DBUS_SESSION_BUS_ADDRESS='" + (bus.empty() ? session->valueOf("BUS") : bus) + "' DISPLAY='" +
               session->valueOf("SHOWN") + "' XAUTHORITY='" + session->valueOf("AUTH") + "' '" + kProgram +
               "' --home '" + home.path() + "/state' --server " + server->domainURL() + " " + arguments;
    }

    std::unique_ptr<sampleserver::SampleServer> server;
    std::unique_ptr<Child> session;
    platform::TemporaryHome home;
};

TEST_F(SingleInstance, ASecondReaderHandsItsLinkToTheFirstAndExits) {
    Child first(reader(""));
    ASSERT_TRUE(first.readUntil("[WINDOW] home page drawn")) << first.text();

    const std::string link = "zelvo40374" + server->domainURL().substr(4) + "article/40374/101/5002";
    // A second reader that ran a window of its own would not end: `timeout` ends it.
    const apptest::ProgramRun second = apptest::runCommand("timeout 60 sh -c \"" + reader("'" + link + "'") + "\"");
    EXPECT_EQ(second.status, 0) << second.out;
    EXPECT_NE(second.out.find("zelvo-reader: links handed to the reader already running on this home folder"),
              std::string::npos)
        << second.out;
    EXPECT_EQ(second.out.find("[WINDOW] home page drawn"), std::string::npos) << "the second reader ran a window";

    EXPECT_TRUE(first.readUntil("Deep linked article request : " + link, 30)) << first.text();
    // The article's page has rendered: the home screen pushes it then.
    EXPECT_TRUE(first.readUntil("appsurl/finished called for story.html", 30)) << first.text();
    // Without a link, the second reader only brings the first to the front.
    const apptest::ProgramRun third = apptest::runCommand("timeout 60 sh -c \"" + reader("") + "\"");
    EXPECT_EQ(third.status, 0) << third.out;
    EXPECT_NE(third.out.find("brought to the front"), std::string::npos) << third.out;
    EXPECT_EQ(first.stop(SIGTERM), 0) << first.text();
}

TEST_F(SingleInstance, WithoutASessionBusAReaderRunsAlone) {
    Child alone(reader("", "unix:path=" + home.path() + "/no-bus"));
    ASSERT_TRUE(alone.readUntil("[WINDOW] home page drawn")) << alone.text();
    EXPECT_EQ(alone.stop(SIGTERM), 0) << alone.text();
}

}  // namespace
