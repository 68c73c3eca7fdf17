#include "RunTimeLimit.h"

#include <chrono>

#include "platform/RunEnd.h"

namespace app {

namespace {
constexpr const char* kWhy = "the run's time limit passed";
}  // namespace

void RunTimeLimit::pass() {
    // Marked first: whatever the stopped waits and transfers set off comes after it.
    passed_.store(true);
    platform::abandonMainThreadWaits();
    platform::stopAllTransfers(kWhy);
}

void RunTimeLimit::cancel() {
    if (timer_) timer_->invalidate();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
    }
    wake_.notify_all();
    if (clock_.joinable() && clock_.get_id() != std::this_thread::get_id()) clock_.join();
}

RunTimeLimit::~RunTimeLimit() { cancel(); }

std::shared_ptr<RunTimeLimit> scheduleTimeLimit(platform::MainLoop& loop, double seconds, std::function<void()> passed) {
    std::shared_ptr<RunTimeLimit> limit(new RunTimeLimit);
    RunTimeLimit* self = limit.get();
    limit->timer_ = loop.scheduleTimer(seconds, false, [self, passed = std::move(passed)](platform::Timer&) {
        self->pass();
        if (passed) passed();
    });
    // The process's clock: a main thread held inside a transfer hears no timer, but its transfer
    // stops, and so it comes back to its loop.
    const auto due = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                            std::chrono::duration<double>(seconds > 0 ? seconds : 0));
    limit->clock_ = std::thread([self, due] {
        std::unique_lock<std::mutex> lock(self->mutex_);
        if (self->wake_.wait_until(lock, due, [self] { return self->cancelled_; })) return;
        lock.unlock();
        self->pass();
    });
    return limit;
}

}  // namespace app
