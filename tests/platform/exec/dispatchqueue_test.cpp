#include "platform/DispatchQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/MainLoop.h"
#include "platform/RunEnd.h"
#include "platform/SharedInstances.h"

using namespace platform;

namespace {

struct DispatchQueueTest : ::testing::Test {
    std::shared_ptr<ManualMainLoop> loop = std::make_shared<ManualMainLoop>();
    void SetUp() override { MainLoop::setMain(loop); }
    void TearDown() override {
        loop->drain();
        MainLoop::setMain(nullptr);
    }
};

TEST_F(DispatchQueueTest, SerialQueueRunsOneBlockAtATimeInOrder) {
    auto queue = DispatchQueue::createSerial("backgroundOperationQueue");
    EXPECT_EQ(queue->label(), "backgroundOperationQueue");
    EXPECT_TRUE(queue->isSerial());
    std::vector<int> order;  // touched only by the queue's blocks
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    for (int i = 0; i < 200; ++i) {
        queue->async([&, i] {
            if (++running > 1) overlapped = true;
            order.push_back(i);
            --running;
        });
    }
    size_t seen = 0;
    queue->sync([&] { seen = order.size(); });  // runs after everything given before it
    EXPECT_EQ(seen, 200u);
    EXPECT_FALSE(overlapped);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(order[static_cast<size_t>(i)], i);
}

TEST_F(DispatchQueueTest, SyncFromInsideTheSameSerialQueueRunsInline) {
    auto queue = DispatchQueue::createSerial("nested");
    std::vector<std::string> steps;
    bool currentInside = false;
    queue->sync([&] {
        steps.push_back("outer");
        queue->sync([&] {
            currentInside = queue->isCurrent();
            steps.push_back("inner");
        });
        steps.push_back("after");
    });
    EXPECT_EQ(steps, (std::vector<std::string>{"outer", "inner", "after"}));
    EXPECT_TRUE(currentInside);
    EXPECT_FALSE(queue->isCurrent());
}

TEST_F(DispatchQueueTest, GlobalQueuesOfEveryPriorityRunBlocksConcurrently) {
    using P = DispatchQueue::Priority;
    for (P priority : {P::High, P::Default, P::Low, P::Background}) {
        auto& queue = DispatchQueue::global(priority);
        EXPECT_FALSE(queue.isSerial());
        // Two blocks that only finish together prove they run side by side.
        std::latch both(2);
        std::latch done(2);
        for (int i = 0; i < 2; ++i) {
            queue.async([&] {
                both.arrive_and_wait();
                done.count_down();
            });
        }
        done.wait();
        std::thread::id ranOn;
        queue.sync([&] { ranOn = std::this_thread::get_id(); });
        EXPECT_EQ(ranOn, std::this_thread::get_id());  // sync on a global queue runs inline
    }
}

TEST_F(DispatchQueueTest, AsyncAfterWaitsOnTheMainLoopClock) {
    auto queue = DispatchQueue::createSerial("delayed");
    std::atomic<bool> background{false};
    bool onMain = false;
    queue->asyncAfter(1.0, [&] { background = true; });
    DispatchQueue::main().asyncAfter(2.0, [&] { onMain = loop->isMainThread(); });
    loop->advance(0.9);
    queue->sync([] {});
    EXPECT_FALSE(background);
    loop->advance(0.2);
    queue->sync([] {});
    EXPECT_TRUE(background);
    EXPECT_FALSE(onMain);
    loop->advance(1.0);
    EXPECT_TRUE(onMain);
}

TEST_F(DispatchQueueTest, MainQueueAsyncRunsOnALaterTurnAndSyncFromAWorkerWaits) {
    auto& main = DispatchQueue::main();
    bool ran = false;
    main.async([&] { ran = true; });
    EXPECT_FALSE(ran);
    loop->drain();
    EXPECT_TRUE(ran);

    auto queue = DispatchQueue::createSerial("worker");
    std::atomic<bool> sawMain{false};
    std::atomic<bool> workerDone{false};
    queue->async([&] {
        main.sync([&] { sawMain = main.isCurrent(); });
        workerDone = true;
    });
    EXPECT_TRUE(loop->runUntil([&] { return workerDone.load(); }, 5));
    EXPECT_TRUE(sawMain);
}

// A worker that runs until released, keeping what it needs itself.
struct HeldWork {
    std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
    platform::Task task() const {
        return [released = released, ended = ended] {
            while (!released->load()) std::this_thread::yield();
            ended->store(true);
        };
    }
};

TEST_F(DispatchQueueTest, TheRunsEndLeavesTheWaitsThatMayGiveUpAndOnlyThose) {
    HeldWork held;
    // The run ends while the main thread waits for the worker.
    loop->post([] { abandonMainThreadWaits(); });
    EXPECT_FALSE(runOffMainThread(held.task(), [] { return false; }));
    EXPECT_FALSE(held.ended->load()) << "the worker was left, not waited for";

    // A wait that cannot give up (its worker uses the caller's locals) still waits for its end.
    int value = 0;
    EXPECT_TRUE(runOffMainThread([&value] { value = 42; }));
    EXPECT_EQ(value, 42);

    held.released->store(true);
    ASSERT_TRUE(loop->runUntil([&] { return held.ended->load(); }, 5));
    SharedInstances::resetAll();
    EXPECT_FALSE(areMainThreadWaitsAbandoned());
}

TEST_F(DispatchQueueTest, PartsRunSideBySideWhileTheLoopTurnsAndAllEndBeforeTheCallReturns) {
    // Each part waits for the other to have started: run one after another they would never end.
    // The first also waits for a block it hands the main loop, which turns meanwhile.
    std::latch bothStarted(2);
    std::atomic<bool> loopTurned{false};
    std::vector<int> ended;
    std::mutex endedLock;
    auto end = [&](int part) {
        std::lock_guard<std::mutex> lock(endedLock);
        ended.push_back(part);
    };
    runPartsOffMainThread({
        [&] {
            bothStarted.arrive_and_wait();
            runOnMainAndWait([&] { loopTurned.store(true); });
            end(1);
        },
        [&] {
            bothStarted.arrive_and_wait();
            end(2);
        },
    });
    EXPECT_TRUE(loopTurned.load());
    EXPECT_EQ(ended.size(), 2u);

    // Off the main thread the parts run in place, in their order.
    std::vector<int> order;
    std::thread worker([&] { runPartsOffMainThread({[&] { order.push_back(1); }, [&] { order.push_back(2); }}); });
    worker.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    runPartsOffMainThread({});  // nothing to wait for
}

TEST_F(DispatchQueueTest, WorkEndedByAnExceptionIsNotWaitedForForEver) {
    // The queue logs the exception; the main thread's wait ends with the work.
    EXPECT_TRUE(runOffMainThread([] { throw std::runtime_error("a failing step"); }));
    std::atomic<bool> otherEnded{false};
    runPartsOffMainThread({[] { throw std::runtime_error("a failing part"); }, [&] { otherEnded.store(true); }});
    EXPECT_TRUE(otherEnded.load());
}

}  // namespace
