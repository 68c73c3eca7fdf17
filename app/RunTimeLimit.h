#pragma once
// A run's time limit: once it has passed, nothing of the run waits any longer, neither for a
// worker nor for a server. Two things hold it, each where the other cannot reach: the main thread
// leaves every wait for a worker that may be left behind, whatever that worker is doing (see
// platform/RunEnd.h), and every transfer stops, also those no wait of the main thread is for (a
// queue's, a worker's of its own).
//
// Main thread only.

#include <functional>
#include <memory>

#include "platform/MainLoop.h"

namespace app {

// A timer on `loop` that ends the run's waits and transfers `seconds` from now; `passed`, when
// given, is told first.
std::shared_ptr<platform::Timer> scheduleTimeLimit(platform::MainLoop& loop, double seconds, std::function<void()> passed = {});

}  // namespace app
