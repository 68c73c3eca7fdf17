#include "platform/DispatchQueue.h"

#include "platform/MainLoop.h"
#include "platform/OperationQueue.h"
#include "platform/RunEnd.h"
#include "platform/SharedInstances.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace platform {

namespace {

int nicenessOf(DispatchQueue::Priority priority) {
    switch (priority) {
        case DispatchQueue::Priority::Low:
            return 5;
        case DispatchQueue::Priority::Background:
            return 10;
        default:
            return 0;  // raising a thread above the process needs privileges we do not ask for
    }
}

const char* labelOf(DispatchQueue::Priority priority) {
    switch (priority) {
        case DispatchQueue::Priority::High:
            return "global.high";
        case DispatchQueue::Priority::Low:
            return "global.low";
        case DispatchQueue::Priority::Background:
            return "global.background";
        default:
            return "global.default";
    }
}

}  // namespace

DispatchQueue::DispatchQueue(std::string label, Kind kind, int niceness) : label_(std::move(label)), kind_(kind) {
    if (kind_ == Kind::Main) return;
    queue_ = std::make_unique<OperationQueue>(label_);
    queue_->setMaxConcurrentOperationCount(kind_ == Kind::Serial ? 1 : OperationQueue::DefaultMaxConcurrentOperationCount);
    queue_->setThreadNiceness(niceness);
}

DispatchQueue::~DispatchQueue() = default;

std::shared_ptr<DispatchQueue> DispatchQueue::createSerial(std::string label) {
    return std::shared_ptr<DispatchQueue>(new DispatchQueue(std::move(label), Kind::Serial, 0));
}

namespace {
DispatchQueue* gGlobalQueues[4] = {};

// At exit, work still running on a global queue would go on while the statics and libraries it
// uses are being finalised: give it a bounded time to end first.
void awaitGlobalQueuesAtExit() { DispatchQueue::awaitGlobalWork(3.0); }
}  // namespace

bool DispatchQueue::awaitGlobalWork(double limitSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    for (DispatchQueue* queue : gGlobalQueues) {
        if (!queue) continue;
        while (queue->pendingCount() > 0) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

DispatchQueue& DispatchQueue::global(Priority priority) {
    // Process-wide, like the main loop; never torn down.
    static DispatchQueue** queues = [] {
        gGlobalQueues[0] = new DispatchQueue(labelOf(Priority::High), Kind::Concurrent, nicenessOf(Priority::High));
        gGlobalQueues[1] = new DispatchQueue(labelOf(Priority::Default), Kind::Concurrent, nicenessOf(Priority::Default));
        gGlobalQueues[2] = new DispatchQueue(labelOf(Priority::Low), Kind::Concurrent, nicenessOf(Priority::Low));
        gGlobalQueues[3] =
            new DispatchQueue(labelOf(Priority::Background), Kind::Concurrent, nicenessOf(Priority::Background));
        std::atexit(awaitGlobalQueuesAtExit);
        return gGlobalQueues;
    }();
    return *queues[static_cast<int>(priority)];
}

size_t DispatchQueue::pendingCount() const { return queue_ ? queue_->operationCount() : 0; }

DispatchQueue& DispatchQueue::main() {
    static DispatchQueue* queue = new DispatchQueue("main", Kind::Main, 0);
    return *queue;
}

bool DispatchQueue::isSerial() const { return kind_ != Kind::Concurrent; }

bool DispatchQueue::isCurrent() const {
    if (kind_ == Kind::Main) return MainLoop::main().isMainThread();
    return OperationQueue::currentQueue() == queue_.get();
}

void DispatchQueue::async(Task block) {
    if (kind_ == Kind::Main) {
        runOnMain(std::move(block));
        return;
    }
    queue_->addOperationWithBlock(std::move(block));
}

void DispatchQueue::sync(const Task& block) {
    if (kind_ == Kind::Main) {
        runOnMainAndWait(block);
        return;
    }
    if (kind_ == Kind::Concurrent || isCurrent()) {
        block();
        return;
    }
    queue_->addOperationWithBlock([&block] { block(); })->waitUntilFinished();
}

void DispatchQueue::asyncAfter(double seconds, Task block) {
    if (kind_ == Kind::Main) {
        MainLoop::main().postAfter(seconds, std::move(block));
        return;
    }
    // A serial queue stays alive until its delayed block has been handed over.
    std::shared_ptr<DispatchQueue> keep;
    if (kind_ == Kind::Serial) keep = shared_from_this();
    DispatchQueue* target = this;
    MainLoop::main().postAfter(seconds, [keep, target, block = std::move(block)]() mutable {
        target->async(std::move(block));
    });
}

namespace {
std::atomic<bool> gWaitsAbandoned{false};
[[maybe_unused]] const bool kWaitsResetRegistered = SharedInstances::registerReset(
    "main-thread waits abandoned", ResetStage::Platform, [] { gWaitsAbandoned.store(false); });
}  // namespace

namespace {

// Calls `end` when it goes, however the scope it guards is left (an exception included).
class AtScopeEnd {
public:
    explicit AtScopeEnd(std::function<void()> end) : end_(std::move(end)) {}
    ~AtScopeEnd() { end_(); }
    AtScopeEnd(const AtScopeEnd&) = delete;
    AtScopeEnd& operator=(const AtScopeEnd&) = delete;

private:
    std::function<void()> end_;
};

}  // namespace

void abandonMainThreadWaits() {
    gWaitsAbandoned.store(true);
    // Wakes a loop waiting in a slice, so that the wait sees it now.
    runOnMain([] {});
}

bool areMainThreadWaitsAbandoned() { return gWaitsAbandoned.load(); }

// A wait with `giveUp` also gives up once the run has abandoned its main-thread waits.
bool runOffMainThread(Task work, const std::function<bool()>& giveUp) {
    if (!MainLoop::main().isMainThread()) {
        work();
        return true;
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    DispatchQueue::global().async([work = std::move(work), done] {
        // Marked at the end however the work ends: one ended by an exception (the queue logs it)
        // must not leave the main thread waiting for ever.
        AtScopeEnd ended([&done = *done] {
            done.store(true);
            runOnMain([] {});  // wakes a loop waiting for the work
        });
        work();
    });
    // A caller that can give up can also be left when the run ends.
    const auto stop = [&giveUp] { return giveUp && (areMainThreadWaitsAbandoned() || giveUp()); };
    // Slices of the loop: the condition is read again at the end of each.
    constexpr double kSlice = 0.2;
    while (!done->load()) {
        if (stop()) return false;
        MainLoop::main().runUntil([&] { return done->load() || stop(); }, kSlice);
    }
    return true;
}

void runPartsOffMainThread(std::vector<Task> parts) {
    if (!MainLoop::main().isMainThread()) {
        for (Task& part : parts) part();
        return;
    }
    auto left = std::make_shared<std::atomic<size_t>>(parts.size());
    for (Task& part : parts)
        DispatchQueue::global().async([part = std::move(part), left] {
            // Counted however the part ends (see runOffMainThread).
            AtScopeEnd ended([&left = *left] {
                if (left.fetch_sub(1) == 1) runOnMain([] {});  // wakes the loop waiting for the last
            });
            part();
        });
    while (left->load() > 0) MainLoop::main().runUntil([&] { return left->load() == 0; }, 0.2);
}

}  // namespace platform
