// The run's time limit: each of its three holds has a case only it ends. The main thread waits for
// a worker that transfers nothing (only leaving the wait ends that), a worker of its own transfers
// from a server that never answers while the main thread waits for nothing (only stopping the
// transfers ends that), and the main thread itself transfers in line from such a server, so that
// its loop cannot turn at the limit (only the limit's own clock beside the loop ends that).

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "../../app/RunTimeLimit.cpp"
#include "platform/DispatchQueue.h"
#include "platform/HttpClient.h"
#include "platform/MainLoop.h"
#include "platform/RunEnd.h"
#include "platform/SharedInstances.h"

namespace {

using platform::ManualMainLoop;

constexpr double kLimit = 1;
// How long past the limit a test waits before it calls the run's end missed (loop time).
constexpr double kMissed = 30;

struct RunTimeLimitTest : ::testing::Test {
    std::shared_ptr<ManualMainLoop> loop = std::make_shared<ManualMainLoop>();
    void SetUp() override { platform::MainLoop::setMain(loop); }
    void TearDown() override {
        loop->drain();
        platform::MainLoop::setMain(nullptr);
        platform::SharedInstances::resetAll();
    }
};

// A port of 127.0.0.1 that takes connections and never answers (nothing accepts them).
struct SilentServer {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;
    SilentServer() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(fd, 8) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(fd); }
};

TEST_F(RunTimeLimitTest, AtTheLimitTheMainThreadLeavesItsWaitForAWorkerThatTransfersNothing) {
    auto released = std::make_shared<std::atomic<bool>>(false);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto limit = app::scheduleTimeLimit(*loop, kLimit);
    // The worker is let go long after the limit, so that a wait the limit missed ends too.
    loop->postAfter(kLimit + kMissed, [released] { released->store(true); });
    const bool waitEnded = platform::runOffMainThread(
        [released, ended] {
            while (!released->load()) std::this_thread::yield();
            ended->store(true);
        },
        [] { return false; });
    EXPECT_FALSE(waitEnded) << "the main thread waited for its worker past the time limit";
    EXPECT_LT(loop->now(), kLimit + kMissed);
    EXPECT_FALSE(ended->load()) << "the worker was left, not waited for";
    released->store(true);
    ASSERT_TRUE(loop->runUntil([&] { return ended->load(); }, kMissed));
}

TEST_F(RunTimeLimitTest, AtTheLimitATransferNoWaitIsForStops) {
    SilentServer server;
    ASSERT_GT(server.port, 0);
    platform::UrlRequest request(platform::Url("http://127.0.0.1:" + std::to_string(server.port) + "/silent"));
    // No time limit of its own: only the run's ends it.
    request.timeoutInterval = 24 * 3600;
    request.deadlineInterval = 0;
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    auto result = std::make_shared<platform::HttpResult>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto limit = app::scheduleTimeLimit(*loop, kLimit);
    platform::DispatchQueue::global().async([request, cancelled, result, done] {
        platform::SendOptions options;
        options.cancelFlag = cancelled.get();
        *result = platform::HttpClient::shared().send(request, options);
        done->store(true);
        platform::runOnMain([] {});  // wakes the loop
    });
    // The loop turns in short slices, so that its clock moves while the worker runs.
    while (!done->load() && loop->now() < kLimit + kMissed) loop->runUntil([&] { return done->load(); }, 0.2);
    const bool stopped = done->load();
    cancelled->store(true);  // a transfer the limit missed ends now
    ASSERT_TRUE(loop->runUntil([&] { return done->load(); }, kMissed));
    EXPECT_TRUE(stopped) << "the transfer went on past the time limit";
    ASSERT_FALSE(result->ok());
    EXPECT_EQ(result->error->code, platform::URLErrorCancelled);
    EXPECT_TRUE(platform::areTransfersStopped());
}

TEST_F(RunTimeLimitTest, AtTheLimitATransferTheMainThreadMakesInLineStops) {
    SilentServer server;
    ASSERT_GT(server.port, 0);
    platform::UrlRequest request(platform::Url("http://127.0.0.1:" + std::to_string(server.port) + "/silent"));
    // A time-out of its own far past the limit: only the run's limit ends it sooner.
    request.timeoutInterval = kLimit + kMissed;
    request.deadlineInterval = 0;
    auto limit = app::scheduleTimeLimit(*loop, kLimit);
    const auto started = std::chrono::steady_clock::now();
    // On the loop's own thread: nothing turns the loop until the transfer has ended.
    const platform::HttpResult result = platform::HttpClient::shared().send(request);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(seconds, kLimit + kMissed / 2) << "the transfer went on past the time limit";
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->code, platform::URLErrorCancelled) << result.error->localizedDescription();
    // Marked passed before the stopped transfer came back: what it sets off comes after.
    EXPECT_TRUE(limit->hasPassed());
}

}  // namespace
