#include "support/ProcessState.h"

#include "core/ZVAppSettingsManager.h"
#include "platform/DispatchQueue.h"
#include "platform/Reachability.h"
#include "platform/SharedInstances.h"

namespace zvtest {

void resetProcessState(std::shared_ptr<platform::ManualMainLoop>& loop,
                       std::unique_ptr<platform::TemporaryHome>& home) {
    home.reset();
    home = std::make_unique<platform::TemporaryHome>();
    resetSharedInstances(loop);
    ZVAppSettingsManager::sharedInstance().setAppSettingsDict(platform::Json::object());
}

namespace {

// The old instances end on a loop of their own: the earlier loop's pending work and whatever
// they post while they end go with it, so none of it reaches the next test.
void endSharedInstances() {
    // Work a test left on the global queues ends before the instances and the home it uses go.
    platform::DispatchQueue::awaitGlobalWork(2.0);
    platform::MainLoop::setMain(std::make_shared<platform::ManualMainLoop>());
    platform::SharedInstances::resetAll();
}

}  // namespace

void resetSharedInstances(std::shared_ptr<platform::ManualMainLoop>& loop) {
    endSharedInstances();
    loop = std::make_shared<platform::ManualMainLoop>();
    platform::MainLoop::setMain(loop);
    platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
}

void releaseProcessState() {
    endSharedInstances();
    platform::MainLoop::setMain(nullptr);
}

}  // namespace zvtest
