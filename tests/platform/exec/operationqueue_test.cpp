#include "platform/OperationQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Log.h"
#include "platform/MainLoop.h"

using namespace platform;

namespace {

// A gate that blocked operations wait at until the test opens it.
class Gate {
public:
    void open() {
        {
            std::lock_guard<std::mutex> lock(m_);
            open_ = true;
        }
        cv_.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [&] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

struct OperationQueueTest : ::testing::Test {
    std::shared_ptr<ManualMainLoop> loop = std::make_shared<ManualMainLoop>();
    void SetUp() override { MainLoop::setMain(loop); }
    void TearDown() override {
        loop->drain();
        MainLoop::setMain(nullptr);
    }
};

TEST_F(OperationQueueTest, NeverRunsMoreThanItsWidthAtOnce) {
    for (int width : {1, 2, 3}) {
        SCOPED_TRACE("width " + std::to_string(width));
        OperationQueue queue("width");
        queue.setMaxConcurrentOperationCount(width);
        std::atomic<int> running{0}, most{0};
        // The first `width` operations wait for each other, so the full width is reached.
        std::latch together(width);
        for (int i = 0; i < 4 * width; ++i) {
            queue.addOperationWithBlock([&, i] {
                int now = ++running;
                int seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                if (i < width) together.arrive_and_wait();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                --running;
            });
        }
        queue.waitUntilAllOperationsAreFinished();
        EXPECT_EQ(most.load(), width);
        EXPECT_EQ(queue.operationCount(), 0u);
    }
}

TEST_F(OperationQueueTest, WaitingOperationsStartByPriorityThenOrderAdded) {
    OperationQueue queue("priority");
    queue.setMaxConcurrentOperationCount(1);
    queue.setSuspended(true);
    std::mutex m;
    std::vector<std::string> order;
    const std::vector<std::pair<std::string, OperationQueuePriority>> added = {
        {"low", OperationQueuePriority::Low},       {"veryHigh", OperationQueuePriority::VeryHigh},
        {"normal1", OperationQueuePriority::Normal}, {"high", OperationQueuePriority::High},
        {"veryLow", OperationQueuePriority::VeryLow}, {"normal2", OperationQueuePriority::Normal},
    };
    for (auto& [name, priority] : added) {
        auto op = BlockOperation::blockOperationWithBlock([&, name = name] {
            std::lock_guard<std::mutex> lock(m);
            order.push_back(name);
        });
        op->setQueuePriority(priority);
        queue.addOperation(op);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(order.empty());  // suspended: nothing starts
    EXPECT_EQ(queue.operationCount(), 6u);
    queue.setSuspended(false);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(order, (std::vector<std::string>{"veryHigh", "high", "normal1", "normal2", "low", "veryLow"}));
}

TEST_F(OperationQueueTest, CancelAllEndsEveryOperationAndRunsEachCompletion) {
    OperationQueue queue("cancel");
    queue.setMaxConcurrentOperationCount(1);
    Gate gate;
    std::latch firstRunning(1);
    std::atomic<int> mainRuns{0}, completions{0};
    std::atomic<bool> firstSawCancel{false};
    std::vector<std::shared_ptr<Operation>> ops;
    for (int i = 0; i < 6; ++i) {
        auto op = BlockOperation::blockOperationWithBlock([&, i] {
            ++mainRuns;
            if (i == 0) {
                firstRunning.count_down();
                gate.wait();
                firstSawCancel = ops[0]->isCancelled();
            }
        });
        op->setCompletionBlock([&] { ++completions; });
        ops.push_back(op);
    }
    for (auto& op : ops) queue.addOperation(op);
    firstRunning.wait();
    EXPECT_TRUE(ops[0]->isExecuting());
    queue.cancelAllOperations();
    gate.open();
    queue.waitUntilAllOperationsAreFinished();

    EXPECT_EQ(mainRuns.load(), 1);  // the waiting ones never ran
    EXPECT_TRUE(firstSawCancel);
    EXPECT_EQ(completions.load(), 6);
    for (auto& op : ops) {
        EXPECT_TRUE(op->isCancelled());
        EXPECT_TRUE(op->isFinished());
        EXPECT_FALSE(op->isExecuting());
    }
}

TEST_F(OperationQueueTest, SubclassSeesItsStatesAndAThrowingOperationStillCompletes) {
    struct Probe : Operation {
        std::atomic<bool> wasExecuting{false};
        bool fail = false;
        void main() override {
            wasExecuting = isExecuting();
            if (fail) throw std::runtime_error("parse failed");
        }
    };
    LogCapture log;
    OperationQueue queue("subclass");
    auto ok = std::make_shared<Probe>();
    auto failing = std::make_shared<Probe>();
    failing->fail = true;
    std::atomic<int> completions{0};
    failing->setCompletionBlock([&] { ++completions; });
    queue.addOperation(ok);
    queue.addOperation(failing);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(ok->wasExecuting);
    EXPECT_TRUE(ok->isFinished());
    EXPECT_TRUE(failing->isFinished());
    EXPECT_EQ(completions.load(), 1);
    EXPECT_TRUE(log.contains("parse failed"));
}

TEST_F(OperationQueueTest, AnOperationCannotBeAddedTwice) {
    LogCapture log;
    OperationQueue a("a"), b("b");
    std::atomic<int> runs{0};
    auto op = BlockOperation::blockOperationWithBlock([&] { ++runs; });
    a.addOperation(op);
    b.addOperation(op);
    a.waitUntilAllOperationsAreFinished();
    a.addOperation(op);  // finished
    a.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(b.operationCount(), 0u);
    EXPECT_TRUE(log.contains("refused"));
}

TEST_F(OperationQueueTest, DestroyingAQueueLetsItsWorkEnd) {
    std::atomic<int> runs{0};
    {
        OperationQueue queue("short-lived");
        queue.setMaxConcurrentOperationCount(1);
        for (int i = 0; i < 5; ++i) queue.addOperationWithBlock([&] { ++runs; });
    }
    EXPECT_EQ(runs.load(), 5);
}

TEST_F(OperationQueueTest, AQueueReleasedByItsOwnOperationStillEndsItsWork) {
    auto queue = std::make_shared<OperationQueue>("self-releasing");
    queue->setMaxConcurrentOperationCount(1);
    std::latch ended(2);
    std::atomic<int> runs{0};
    Gate gate;
    queue->addOperationWithBlock([&, keep = queue]() mutable {
        gate.wait();
        ++runs;
        keep.reset();  // the last owner lets go here, on the queue's own thread
    });
    for (int i = 0; i < 2; ++i) {
        auto op = queue->addOperationWithBlock([&] { ++runs; });
        op->setCompletionBlock([&] { ended.count_down(); });
    }
    queue.reset();
    gate.open();
    ended.wait();
    EXPECT_EQ(runs.load(), 3);
}

TEST_F(OperationQueueTest, MainQueueRunsOneOperationPerLoopTurnOnTheMainThread) {
    auto& queue = OperationQueue::mainQueue();
    std::vector<int> order;
    bool allOnMain = true;
    for (int i = 0; i < 3; ++i) {
        queue.addOperationWithBlock([&, i] {
            order.push_back(i);
            allOnMain = allOnMain && loop->isMainThread() && OperationQueue::currentQueue() == &queue;
        });
    }
    EXPECT_TRUE(order.empty());  // never inline
    loop->runOnce();
    EXPECT_EQ(order, (std::vector<int>{0}));
    loop->drain();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(allOnMain);
    EXPECT_EQ(queue.operationCount(), 0u);
}

TEST_F(OperationQueueTest, WaitingOnTheMainThreadKeepsTheMainLoopTurning) {
    OperationQueue queue("background");
    std::atomic<bool> mainPartRan{false};
    auto op = queue.addOperationWithBlock([&] {
        // Work that needs the main thread while the main thread waits for this queue.
        runOnMainAndWait([&] { mainPartRan = true; });
    });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(mainPartRan);
    EXPECT_TRUE(op->isFinished());

    auto second = queue.addOperationWithBlock([&] { runOnMainAndWait([] {}); });
    second->waitUntilFinished();
    EXPECT_TRUE(second->isFinished());
}

}  // namespace
