#include "RunTimeLimit.h"

#include "platform/RunEnd.h"

namespace app {

std::shared_ptr<platform::Timer> scheduleTimeLimit(platform::MainLoop& loop, double seconds) {
    return loop.scheduleTimer(seconds, false, [](platform::Timer&) {
        platform::abandonMainThreadWaits();
        platform::stopAllTransfers();
    });
}

}  // namespace app
