#include "platform/DispatchQueue.h"

#include "platform/OperationQueue.h"

#include <atomic>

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

DispatchQueue& DispatchQueue::global(Priority priority) {
    // Process-wide, like the main loop; never torn down.
    static DispatchQueue* queues[] = {
        new DispatchQueue(labelOf(Priority::High), Kind::Concurrent, nicenessOf(Priority::High)),
        new DispatchQueue(labelOf(Priority::Default), Kind::Concurrent, nicenessOf(Priority::Default)),
        new DispatchQueue(labelOf(Priority::Low), Kind::Concurrent, nicenessOf(Priority::Low)),
        new DispatchQueue(labelOf(Priority::Background), Kind::Concurrent, nicenessOf(Priority::Background)),
    };
    return *queues[static_cast<int>(priority)];
}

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

bool runOffMainThread(Task work, const std::function<bool()>& giveUp) {
    if (!MainLoop::main().isMainThread()) {
        work();
        return true;
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    DispatchQueue::global().async([work = std::move(work), done] {
        work();
        done->store(true);
        runOnMain([] {});  // wakes a loop waiting for the work
    });
    // Slices of the loop: the condition is read again at the end of each.
    constexpr double kSlice = 0.2;
    while (!done->load()) {
        if (giveUp && giveUp()) return false;
        MainLoop::main().runUntil([&] { return done->load() || (giveUp && giveUp()); }, kSlice);
    }
    return true;
}

}  // namespace platform
