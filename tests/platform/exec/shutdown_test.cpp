// The program's one end: no new work once it began, no worker waiting for the main thread, the
// queues' work ended while the loop turns, the shared instances released on the main thread only
// after that work, and termination signals taken as requests from the very start.

#include "platform/Shutdown.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "platform/DispatchQueue.h"
#include "platform/HttpClient.h"
#include "platform/MainLoop.h"
#include "platform/OperationQueue.h"
#include "platform/RunEnd.h"
#include "platform/SharedInstances.h"
#include "support/ProcessState.h"

using namespace platform;

namespace {

struct ShutdownTest : ::testing::Test {
    std::shared_ptr<ManualMainLoop> loop;
    std::unique_ptr<TemporaryHome> home;
    void SetUp() override { zvtest::resetProcessState(loop, home); }
    void TearDown() override { zvtest::releaseProcessState(); }
};

// What a registered reset saw: whether it ran on the main thread and after the work it follows.
struct ReleaseRecord {
    std::atomic<bool> released{false};
    std::atomic<bool> onMainThread{false};
    std::atomic<bool> workHadEnded{false};
};
ReleaseRecord gRecord;
std::atomic<bool> gWorkEnded{false};
[[maybe_unused]] const bool kRecordRegistered = SharedInstances::registerReset("shutdown test record", ResetStage::Model, [] {
    gRecord.released = true;
    gRecord.onMainThread = MainLoop::main().isMainThread();
    gRecord.workHadEnded = gWorkEnded.load();
});

TEST_F(ShutdownTest, WorkInFlightEndsWhileTheLoopTurnsThenTheInstancesGoOnTheMainThread) {
    gRecord.released = false;
    gWorkEnded = false;
    OperationQueue queue("work");
    std::atomic<bool> begun{false};
    std::atomic<bool> waitedTaskRan{false};
    std::atomic<bool> laterTaskRan{false};
    // A worker in the middle of its work, which waits for the main thread before it ends (the
    // picture downloads tell their delegate so), and a waiting operation behind it.
    queue.setMaxConcurrentOperationCount(1);
    queue.addOperationWithBlock([&] {
        begun = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        runOnMainAndWait([&] { waitedTaskRan = true; });
        gWorkEnded = true;
    });
    auto waiting = queue.addOperationWithBlock([&] { laterTaskRan = true; });
    ASSERT_TRUE(loop->runUntil([&] { return begun.load(); }, 5));

    const ShutdownOutcome outcome = shutDown(5);
    EXPECT_TRUE(outcome.workEnded);
    EXPECT_TRUE(outcome.instancesReleased);
    EXPECT_TRUE(gWorkEnded);
    EXPECT_FALSE(laterTaskRan) << "an operation still waiting when the end began ran";
    EXPECT_TRUE(waiting->isFinished());
    EXPECT_TRUE(gRecord.released);
    EXPECT_TRUE(gRecord.onMainThread);
    EXPECT_TRUE(gRecord.workHadEnded) << "a shared instance went while a worker was still at work";
    // A second call does nothing more.
    gRecord.released = false;
    EXPECT_TRUE(shutDown(5).instancesReleased);
    EXPECT_FALSE(gRecord.released);
}

TEST_F(ShutdownTest, OnceTheEndBeganNoWorkStartsAndNoWorkerWaitsForTheMainThread) {
    ASSERT_TRUE(endAllWork(1));
    EXPECT_TRUE(isShuttingDown());
    EXPECT_TRUE(areTransfersStopped());
    EXPECT_TRUE(areMainThreadWaitsAbandoned());

    OperationQueue queue("late");
    std::atomic<bool> ran{false};
    std::atomic<bool> completed{false};
    auto late = BlockOperation::blockOperationWithBlock([&] { ran = true; });
    late->setCompletionBlock([&] { completed = true; });
    queue.addOperation(late);
    // The completion runs just after the operation is marked finished.
    EXPECT_TRUE(loop->runUntil([&] { return completed.load(); }, 5))
        << "work refused at the end still ends for those who count it";
    EXPECT_TRUE(late->isFinished());
    EXPECT_FALSE(ran);

    // The main thread turns no loop here: a worker that waited would wait for ever.
    std::atomic<bool> returned{false};
    std::atomic<bool> taskRan{false};
    std::thread worker([&] {
        runOnMainAndWait([&] { taskRan = true; });
        returned = true;
    });
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(taskRan);
}

TEST_F(ShutdownTest, WorkThatDoesNotEndWithinTheBoundKeepsTheInstances) {
    gRecord.released = false;
    OperationQueue queue("stuck");
    std::atomic<bool> begun{false};
    std::atomic<bool> letGo{false};
    queue.addOperationWithBlock([&] {
        begun = true;
        while (!letGo) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    ASSERT_TRUE(loop->runUntil([&] { return begun.load(); }, 5));
    const ShutdownOutcome outcome = shutDown(0.2);
    EXPECT_FALSE(outcome.workEnded);
    EXPECT_FALSE(outcome.instancesReleased);
    EXPECT_FALSE(gRecord.released) << "the instances went while a worker could still use them";
    letGo = true;
}

// Work the main thread hands a worker and waits for while the end goes on (a late answer stored on
// the loop's last turns, a window closed during such a wait): the queues no longer run it, so the
// waiting thread runs it itself rather than turning its loop for ever. Each case runs in a child
// of its own, bounded: a wait that never ends is its exit code 3.
TEST_F(ShutdownTest, WorkTheMainThreadWaitsForStillRunsWhenTheEndDropsIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Handed over once the end began: the queue ends it without running it.
    EXPECT_EXIT(
        {
            leaveWithin(10, 3, "a wait for dropped work never ended");
            endAllWork(1);
            int value = 0;
            const bool ended = runOffMainThread([&value] { value = 42; });
            std::vector<int> parts(3, 0);
            runPartsOffMainThread({[&] { parts[0] = 1; }, [&] { parts[1] = 2; }, [&] { parts[2] = 3; }});
            bool synced = false;
            DispatchQueue::createSerial("late")->sync([&synced] { synced = true; });
            std::_Exit(ended && value == 42 && parts == std::vector<int>{1, 2, 3} && synced ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Handed over before the end, still waiting for a worker when the end cancelled every queue.
    EXPECT_EXIT(
        {
            leaveWithin(10, 3, "a wait for dropped work never ended");
            // Every worker of the global queue is busy until the end has begun.
            const int width = static_cast<int>(std::max(4u, 2 * std::thread::hardware_concurrency()));
            auto started = std::make_shared<std::atomic<int>>(0);
            auto release = std::make_shared<std::atomic<bool>>(false);
            for (int n = 0; n < width; ++n)
                DispatchQueue::global().async([started, release] {
                    ++*started;
                    while (!release->load()) std::this_thread::yield();
                });
            if (!loop->runUntil([&] { return started->load() == width; }, 5)) std::_Exit(2);
            loop->post([release] {
                endAllWork(0.05);
                release->store(true);
            });
            int value = 0;
            const bool ended = runOffMainThread([&value] { value = 42; });
            std::_Exit(ended && value == 42 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ShutdownTest, ARequestReachesTheHandlerOnTheMainLoopAlsoWhenItCameFirst) {
    int heard = 0;
    requestTermination(SIGTERM);
    EXPECT_TRUE(isTerminationRequested());
    EXPECT_EQ(terminationSignal(), SIGTERM);
    loop->drain();
    // A handler set after the request still hears it, once, on the loop.
    setTerminationHandler([&] {
        EXPECT_TRUE(MainLoop::main().isMainThread());
        ++heard;
    });
    EXPECT_EQ(heard, 0);
    loop->drain();
    EXPECT_EQ(heard, 1);
    loop->drain();
    EXPECT_EQ(heard, 1);
    setTerminationHandler(nullptr);
}

// A run whose main thread waits for a server in line: a request stops that transfer the moment it
// comes, though the main loop does not turn. The server takes the connection and never answers.
TEST_F(ShutdownTest, ARequestStopsATransferTheMainThreadWaitsForInLine) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    stopTransfersAtTerminationRequest();
    // The request comes once the server holds the connection.
    std::thread requester([listener] {
        const int connection = ::accept(listener, nullptr, nullptr);
        requestTermination(SIGTERM);
        if (connection >= 0) {
            char byte;
            while (::read(connection, &byte, 1) > 0) {
            }
            ::close(connection);
        }
    });
    UrlRequest request = UrlRequest::withString("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/held");
    request.timeoutInterval = 60;
    const auto began = std::chrono::steady_clock::now();
    const HttpResult result = HttpClient::shared().send(request);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    requester.join();
    ::close(listener);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, URLErrorCancelled);
    EXPECT_LT(seconds, 10) << "the transfer ran on to its own time-out";
}

// The latest end of a run: whatever holds its main thread, the process leaves with the given code
// within the bound, counted from now or from the termination request (also one that came first).
TEST(RunEndBound, TheProcessLeavesWithItsCodeWhenTheRunDoesNotEndWithinTheBound) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The main thread held for good: the bound is all that ends the process.
    const auto holdForEver = [] {
        for (;;) ::pause();
    };
    EXPECT_EXIT(
        {
            leaveWithin(0.2, 42, "held after the outcome");
            holdForEver();
        },
        ::testing::ExitedWithCode(42), "held after the outcome; the run leaves now");
    EXPECT_EXIT(
        {
            installTerminationSignals();
            leaveWithinOfTerminationRequest(0.2, 9);
            std::raise(SIGTERM);
            holdForEver();
        },
        ::testing::ExitedWithCode(9), "did not end in order after the termination request");
    EXPECT_EXIT(
        {
            installTerminationSignals();
            std::raise(SIGTERM);
            leaveWithinOfTerminationRequest(0.2, 9);
            holdForEver();
        },
        ::testing::ExitedWithCode(9), "did not end in order after the termination request");
}

// The signal itself, in a child of its own: its handler stays installed for the process.
TEST(TerminationSignals, ASignalIsARequestTakenOnTheProgramsLoop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        EXPECT_EXIT(
            {
                auto glibLoop = std::make_shared<GLibMainLoop>();
                MainLoop::setMain(glibLoop);
                installTerminationSignals();
                bool heard = false;
                setTerminationHandler([&] { heard = true; });
                std::raise(signal);
                const bool came = glibLoop->runUntil([&] { return heard; }, 5);
                std::_Exit(came && terminationSignal() == signal ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// While nothing has begun (the toolkit's start), a request ends the process at once with the
// scope's code; before the scope and after it, a request is only kept for the loop.
TEST(TerminationSignals, InsideTheScopeOfNothingBegunARequestEndsTheProcessAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            installTerminationSignals();
            EndAtOnceScope endAtOnce(7);
            std::raise(SIGTERM);
            std::_Exit(1);  // not reached: the handler ended the process
        },
        ::testing::ExitedWithCode(7), "ended at the termination request, before anything began");
    EXPECT_EXIT(
        {
            installTerminationSignals();
            { EndAtOnceScope endAtOnce(7); }
            std::raise(SIGTERM);
            std::_Exit(isTerminationRequested() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            installTerminationSignals();
            std::raise(SIGTERM);
            EndAtOnceScope endAtOnce(7);
            std::_Exit(isTerminationRequested() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
