#include "platform/DispatchQueue.h"

#include "platform/MainLoop.h"
#include "platform/OperationQueue.h"
#include "platform/RunEnd.h"
#include "platform/SharedInstances.h"

#include <algorithm>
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
    if (kind_ == Kind::Main) return MainLoop::mainShared()->isMainThread();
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
    // Once the program's end began the queue ends the block without running it: the caller, who
    // counts on its effects, then runs it in place (nothing else runs on the queue any more).
    bool ran = false;
    queue_->addOperationWithBlock([&block, &ran] {
        ran = true;
        block();
    })->waitUntilFinished();
    if (!ran) block();
}

void DispatchQueue::asyncAfter(double seconds, Task block) {
    if (kind_ == Kind::Main) {
        MainLoop::mainShared()->postAfter(seconds, std::move(block));
        return;
    }
    // A serial queue stays alive until its delayed block has been handed over.
    std::shared_ptr<DispatchQueue> keep;
    if (kind_ == Kind::Serial) keep = shared_from_this();
    DispatchQueue* target = this;
    MainLoop::mainShared()->postAfter(seconds, [keep, target, block = std::move(block)]() mutable {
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

namespace {

// Work the main thread hands a worker and waits for. A queue drops work it has not begun once the
// program's end began (work added then, or waiting when the end cancelled every queue): nothing
// would ever run it, and a wait that cannot give up would turn its loop for ever. The block the
// queue holds carries a mark that tells the waiting thread so when the block goes unrun; the
// waiting thread then runs the work itself.
struct HandedWork {
    explicit HandedWork(Task w) : work(std::move(w)) {}
    Task work;
    std::atomic<bool> begun{false};    // a worker took it
    std::atomic<bool> ended{false};    // the worker's run ended (an exception included)
    std::atomic<bool> dropped{false};  // the queue let the block go without running it
};

// Held only by the block on the queue: it goes with the block, run or not.
class DropMark {
public:
    explicit DropMark(std::shared_ptr<HandedWork> handed) : handed_(std::move(handed)) {}
    ~DropMark() {
        if (handed_->begun.load()) return;
        handed_->dropped.store(true);
        runOnMain([] {});  // wakes a loop waiting for the work
    }
    DropMark(const DropMark&) = delete;
    DropMark& operator=(const DropMark&) = delete;

private:
    std::shared_ptr<HandedWork> handed_;
};

// Puts `handed` on a global queue; the worker marks it begun and, however it ends, ended.
void handToWorker(const std::shared_ptr<HandedWork>& handed) {
    auto mark = std::make_shared<DropMark>(handed);
    DispatchQueue::global().async([handed, mark] {
        handed->begun.store(true);
        // Marked at the end however the work ends: one ended by an exception (the queue logs it)
        // must not leave the main thread waiting for ever.
        AtScopeEnd ended([&handed] {
            handed->ended.store(true);
            runOnMain([] {});  // wakes a loop waiting for the work
        });
        handed->work();
    });
}

// Whether the waiting thread must run `handed` itself: the queue let it go unrun. It is then run
// here, on the caller's thread, before the wait answers.
bool ranInPlaceWhenDropped(HandedWork& handed) {
    if (!handed.dropped.load()) return false;
    handed.work();
    handed.ended.store(true);
    return true;
}

}  // namespace

// A wait with `giveUp` also gives up once the run has abandoned its main-thread waits.
bool runOffMainThread(Task work, const std::function<bool()>& giveUp) {
    if (!MainLoop::mainShared()->isMainThread()) {
        work();
        return true;
    }
    auto handed = std::make_shared<HandedWork>(std::move(work));
    handToWorker(handed);
    // A caller that can give up can also be left when the run ends.
    const auto stop = [&giveUp] { return giveUp && (areMainThreadWaitsAbandoned() || giveUp()); };
    // Slices of the loop: the condition is read again at the end of each.
    constexpr double kSlice = 0.2;
    while (!handed->ended.load()) {
        if (stop()) return false;
        if (ranInPlaceWhenDropped(*handed)) return true;
        MainLoop::main().runUntil([&] { return handed->ended.load() || handed->dropped.load() || stop(); }, kSlice);
    }
    return true;
}

void runPartsOffMainThread(std::vector<Task> parts) {
    if (!MainLoop::mainShared()->isMainThread()) {
        for (Task& part : parts) part();
        return;
    }
    std::vector<std::shared_ptr<HandedWork>> handed;
    handed.reserve(parts.size());
    for (Task& part : parts) {
        handed.push_back(std::make_shared<HandedWork>(std::move(part)));
        handToWorker(handed.back());
    }
    const auto allEnded = [&handed] {
        return std::all_of(handed.begin(), handed.end(), [](const auto& part) { return part->ended.load(); });
    };
    const auto anyDropped = [&handed] {
        return std::any_of(handed.begin(), handed.end(), [](const auto& part) { return part->dropped.load() && !part->ended.load(); });
    };
    while (!allEnded()) {
        for (const auto& part : handed)
            if (!part->ended.load()) ranInPlaceWhenDropped(*part);
        if (allEnded()) break;
        MainLoop::main().runUntil([&] { return allEnded() || anyDropped(); }, 0.2);
    }
}

}  // namespace platform
