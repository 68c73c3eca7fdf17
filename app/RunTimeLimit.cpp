#include "RunTimeLimit.h"

#include "platform/RunEnd.h"

namespace app {

std::shared_ptr<platform::Timer> scheduleTimeLimit(platform::MainLoop& loop, double seconds, std::function<void()> passed) {
    return loop.scheduleTimer(seconds, false, [passed = std::move(passed)](platform::Timer&) {
        // Marked first: whatever the stopped waits and transfers set off comes after it.
        if (passed) passed();
        platform::abandonMainThreadWaits();
        platform::stopAllTransfers("the run's time limit passed");
    });
}

}  // namespace app
