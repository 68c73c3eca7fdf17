#include "platform/MainLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/DispatchQueue.h"
#include "platform/Log.h"

using namespace platform;

namespace {

struct ManualLoopTest : ::testing::Test {
    std::shared_ptr<ManualMainLoop> loop = std::make_shared<ManualMainLoop>();
    void SetUp() override { MainLoop::setMain(loop); }
    void TearDown() override { MainLoop::setMain(nullptr); }
};

TEST_F(ManualLoopTest, TasksAndTimersRunInDueOrderThenPostingOrder) {
    std::vector<std::string> order;
    std::vector<double> at;
    auto note = [&](std::string what) {
        order.push_back(std::move(what));
        at.push_back(loop->now());
    };
    loop->postAfter(2, [&] { note("b"); });
    loop->post([&] { note("a"); });
    auto timer = loop->scheduleTimer(1.5, false, [&](Timer&) { note("t"); });
    loop->postAfter(2, [&] { note("c"); });
    loop->postAfter(9, [&] { note("late"); });

    EXPECT_EQ(loop->pendingCount(), 5u);
    loop->advance(3);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "t", "b", "c"}));
    EXPECT_EQ(at, (std::vector<double>{0, 1.5, 2, 2}));
    EXPECT_DOUBLE_EQ(loop->now(), 3);
    EXPECT_FALSE(timer->isValid());  // a one-shot timer ends after firing
    EXPECT_EQ(loop->pendingCount(), 1u);
}

TEST_F(ManualLoopTest, MovedFireDateFiresAtTheNewDate) {
    std::vector<double> fired;
    auto timer = loop->scheduleTimer(10, false, [&](Timer&) { fired.push_back(loop->now()); });
    EXPECT_DOUBLE_EQ(timer->fireDate(), 10);
    timer->setFireDate(2);
    loop->advance(1);
    EXPECT_TRUE(fired.empty());
    timer->setFireDate(loop->now() + 4);  // pushed back again before it fired
    loop->advance(3);
    EXPECT_TRUE(fired.empty());
    loop->advance(2);
    EXPECT_EQ(fired, (std::vector<double>{5}));
}

TEST_F(ManualLoopTest, RepeatingTimerFiresEveryIntervalUntilItInvalidatesItself) {
    std::vector<double> fired;
    auto timer = loop->scheduleTimer(2, true, [&](Timer& t) {
        fired.push_back(loop->now());
        if (fired.size() == 3) t.invalidate();
    });
    loop->advance(5);
    EXPECT_EQ(fired, (std::vector<double>{2, 4}));
    EXPECT_DOUBLE_EQ(timer->fireDate(), 6);
    loop->advance(100);
    EXPECT_EQ(fired, (std::vector<double>{2, 4, 6}));
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(loop->pendingCount(), 0u);
}

TEST_F(ManualLoopTest, TimerInvalidatedByAnEarlierCallbackDoesNotFire) {
    int secondFired = 0;
    std::shared_ptr<Timer> second = loop->scheduleTimer(1, false, [&](Timer&) { ++secondFired; });
    loop->scheduleTimer(0.5, false, [&](Timer&) { second->invalidate(); });
    loop->advance(2);
    EXPECT_EQ(secondFired, 0);
}

TEST_F(ManualLoopTest, FireRunsNowAndEndsAOneShotTimer) {
    int count = 0;
    auto timer = loop->scheduleTimer(5, false, [&](Timer&) { ++count; });
    timer->fire();
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(timer->isValid());
    loop->advance(10);
    EXPECT_EQ(count, 1);
}

TEST_F(ManualLoopTest, RunUntilStopsAtTheTimeoutWithoutRunningLaterWork) {
    bool fired = false;
    loop->scheduleTimer(30, false, [&](Timer&) { fired = true; });
    EXPECT_FALSE(loop->runUntil([&] { return fired; }, 10));
    EXPECT_DOUBLE_EQ(loop->now(), 10);
    EXPECT_FALSE(fired);
    EXPECT_TRUE(loop->runUntil([&] { return fired; }, 60));
    EXPECT_DOUBLE_EQ(loop->now(), 30);  // stops as soon as the condition holds
}

TEST_F(ManualLoopTest, RunOnceRunsOneTurnAndLeavesWhatItPostsForTheNext) {
    std::vector<int> order;
    loop->post([&] {
        order.push_back(1);
        loop->post([&] { order.push_back(3); });
    });
    loop->post([&] { order.push_back(2); });
    EXPECT_TRUE(loop->runOnce());
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(loop->drain(), 1);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(loop->runOnce());
}

TEST_F(ManualLoopTest, PostsFromAnotherThreadRunOnTheOwningThread) {
    std::atomic<bool> ranOnMain{false};
    BackgroundWork::began();
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(loop->isMainThread());
        loop->post([&] { ranOnMain = loop->isMainThread(); });
        BackgroundWork::ended();
    });
    EXPECT_TRUE(loop->runUntil([&] { return ranOnMain.load(); }, 5));
    worker.join();
}

TEST_F(ManualLoopTest, RunOnMainAndWaitIsInlineOnMainAndWaitsFromAWorker) {
    bool inline_ = false;
    runOnMainAndWait([&] { inline_ = true; });
    EXPECT_TRUE(inline_);

    std::atomic<bool> workerDone{false};
    std::atomic<bool> ranOnMain{false};
    std::string caught;
    BackgroundWork::began();
    std::thread worker([&] {
        runOnMainAndWait([&] { ranOnMain = loop->isMainThread(); });
        try {
            runOnMainAndWait([] { throw std::runtime_error("refused"); });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
        workerDone = true;
        BackgroundWork::ended();
    });
    EXPECT_TRUE(loop->runUntil([&] { return workerDone.load(); }, 5));
    worker.join();
    EXPECT_TRUE(ranOnMain);
    EXPECT_EQ(caught, "refused");
}

TEST_F(ManualLoopTest, AWaiterIsReleasedWhenItsLoopGoesAwayWithoutRunningTheTask) {
    LogCapture log;
    std::atomic<bool> ran{false};
    std::thread worker([&] { runOnMainAndWait([&] { ran = true; }); });
    while (loop->pendingCount() == 0) std::this_thread::yield();
    MainLoop::setMain(nullptr);
    loop.reset();  // the task is dropped with its loop
    worker.join();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(log.contains("dropped"));
}

TEST_F(ManualLoopTest, ATaskThatThrowsIsLoggedAndTheLoopGoesOn) {
    LogCapture log;
    bool after = false;
    loop->post([] { throw std::runtime_error("boom"); });
    loop->post([&] { after = true; });
    loop->drain();
    EXPECT_TRUE(after);
    EXPECT_TRUE(log.contains("boom"));
}

TEST_F(ManualLoopTest, RunReturnsOnQuitOrWhenNothingIsLeft) {
    int ticks = 0;
    loop->scheduleTimer(1, true, [&](Timer&) {
        if (++ticks == 4) loop->quit();
    });
    loop->run();
    EXPECT_EQ(ticks, 4);
    EXPECT_DOUBLE_EQ(loop->now(), 4);

    ManualMainLoop idle;
    bool ran = false;
    idle.postAfter(3, [&] { ran = true; });
    idle.run();
    EXPECT_TRUE(ran);
}

// ---- the program's loop on GLib ------------------------------------------------------------------

struct GLibLoopTest : ::testing::Test {
    std::shared_ptr<GLibMainLoop> loop = std::make_shared<GLibMainLoop>();
    void SetUp() override { MainLoop::setMain(loop); }
    void TearDown() override {
        while (loop->runOnce()) {
        }
        MainLoop::setMain(nullptr);
    }
};

TEST_F(GLibLoopTest, PostFromAnotherThreadRunsOnTheMainThread) {
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> ran{false};
    std::thread worker([&] {
        loop->post([&] {
            ranOnMain = loop->isMainThread();
            ran = true;
        });
    });
    EXPECT_TRUE(loop->runUntil([&] { return ran.load(); }, 5));
    worker.join();
    EXPECT_TRUE(ranOnMain);
}

TEST_F(GLibLoopTest, WorkAndTimersOfALoopThatIsGoneDoNotRunOnTheNextLoop) {
    bool stale = false;
    auto old = std::make_shared<GLibMainLoop>();
    old->post([&] { stale = true; });
    old->postAfter(0.001, [&] { stale = true; });
    // A timer nobody invalidated: its owner went with the old loop (a launch timer of a delegate
    // that a process reset freed) and must not be called on the next loop.
    auto timer = old->scheduleTimer(0.001, true, [&](Timer&) { stale = true; });
    old.reset();
    bool fresh = false;
    loop->postAfter(0.01, [&] { fresh = true; });
    EXPECT_TRUE(loop->runUntil([&] { return fresh; }, 5));
    EXPECT_FALSE(stale);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(GLibLoopTest, PostAfterWaitsItsDelayAndRunUntilTimesOut) {
    bool ran = false;
    const double start = loop->now();
    loop->postAfter(0.02, [&] { ran = true; });
    loop->runOnce();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(loop->runUntil([&] { return ran; }, 5));
    EXPECT_GE(loop->now() - start, 0.019);

    const double before = loop->now();
    EXPECT_FALSE(loop->runUntil([] { return false; }, 0.03));
    EXPECT_GE(loop->now() - before, 0.029);
    EXPECT_LT(loop->now() - before, 2.0);
}

TEST_F(GLibLoopTest, TimersRepeatMoveAndInvalidateThemselves) {
    int ticks = 0;
    auto repeating = loop->scheduleTimer(0.005, true, [&](Timer& t) {
        if (++ticks == 3) t.invalidate();
    });
    EXPECT_TRUE(loop->runUntil([&] { return !repeating->isValid(); }, 5));
    EXPECT_EQ(ticks, 3);

    bool fired = false;
    auto moved = loop->scheduleTimer(60, false, [&](Timer&) { fired = true; });
    moved->setFireDate(loop->now() + 0.01);
    EXPECT_TRUE(loop->runUntil([&] { return fired; }, 5));
    EXPECT_FALSE(moved->isValid());
}

TEST_F(GLibLoopTest, RunReturnsAfterQuitAndRunOnMainAndWaitWorksFromAWorker) {
    std::atomic<bool> ranOnMain{false};
    std::thread worker([&] {
        runOnMainAndWait([&] { ranOnMain = loop->isMainThread(); });
        runOnMain([&] { loop->quit(); });
    });
    loop->run();
    worker.join();
    EXPECT_TRUE(ranOnMain);
}

// A worker posts to the main loop while the main thread replaces it again and again, letting the
// old one go each time (as a test's end does): no post touches a loop that has gone.
TEST(MainLoopTest, PostsFromAWorkerWhileTheMainLoopIsReplacedReachOnlyLiveLoops) {
    MainLoop::setMain(std::make_shared<ManualMainLoop>());
    std::atomic<bool> stop{false};
    std::atomic<long> posted{0};
    std::thread worker([&] {
        while (!stop.load()) {
            runOnMain([] {});
            DispatchQueue::main().asyncAfter(0, [] {});
            DispatchQueue::main().isCurrent();
            ++posted;
        }
    });
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (posted.load() < 20000 && std::chrono::steady_clock::now() < bound)
        MainLoop::setMain(std::make_shared<ManualMainLoop>());
    stop.store(true);
    worker.join();
    MainLoop::setMain(nullptr);
}

TEST(MainLoopTest, ALoopMadeOnFirstUseFromAWorkerBelongsToTheFirstThread) {
    MainLoop::setMain(nullptr);
    bool mainOnWorker = true;
    std::thread worker([&] { mainOnWorker = MainLoop::main().isMainThread(); });
    worker.join();
    EXPECT_FALSE(mainOnWorker);
    EXPECT_TRUE(MainLoop::main().isMainThread());  // tests run on the process's first thread
    MainLoop::setMain(nullptr);
}

}  // namespace
