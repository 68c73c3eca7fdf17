#pragma once
// A run's time limit: once it has passed, nothing of the run waits any longer, neither for a
// worker nor for a server. Three things hold it, each where the others cannot reach: the main
// thread leaves every wait for a worker that may be left behind, whatever that worker is doing
// (see platform/RunEnd.h); every transfer stops, also those no wait of the main thread is for (a
// queue's, a worker's of its own); and a clock of its own, beside the loop, does both when the
// loop cannot turn at the limit: the main thread itself inside a transfer (a request it makes in
// line) is not there to hear a timer of its loop.
//
// Main thread only.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/MainLoop.h"

namespace app {

class RunTimeLimit {
public:
    ~RunTimeLimit();
    RunTimeLimit(const RunTimeLimit&) = delete;
    RunTimeLimit& operator=(const RunTimeLimit&) = delete;

    // Whether the limit has passed (any thread): from then on every wait and transfer of the run
    // ends, and whatever they set off comes after this answers true.
    bool hasPassed() const { return passed_.load(); }
    // The limit no longer holds (the run is over, or a test is).
    void cancel();

private:
    friend std::shared_ptr<RunTimeLimit> scheduleTimeLimit(platform::MainLoop&, double, std::function<void()>);
    RunTimeLimit() = default;
    void pass();

    std::atomic<bool> passed_{false};
    std::shared_ptr<platform::Timer> timer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool cancelled_ = false;
    std::thread clock_;
};

// A limit `seconds` from now on `loop`'s clock (and, for a loop that cannot turn then, as many
// seconds from now on the process's own); `passed`, when given, is told on the loop once it has
// passed.
std::shared_ptr<RunTimeLimit> scheduleTimeLimit(platform::MainLoop& loop, double seconds, std::function<void()> passed = {});

}  // namespace app
