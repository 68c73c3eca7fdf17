/*
 * Runs thumbnail work on two queues, one operation at a time on each. A fetch enters the load
 * queue and is told which queue object owns it, so that any render it creates returns to the same
 * object's work queue. Cancelling by document searches both queues for its GUID. On a reset the
 * shared instance is detached, stopped and waited for before it is destroyed.
 */
#include "pdfreader/ReaderThumbQueue.h"

#include <mutex>
#include <vector>

#include "pdfreader/ReaderThumbFetch.h"
#include "platform/SharedInstances.h"

namespace {

std::unique_ptr<ReaderThumbQueue>& thumbQueueInstance() {
    static std::unique_ptr<ReaderThumbQueue> queue;
    return queue;
}
std::mutex& thumbQueueMutex() {
    static std::mutex mutex;
    return mutex;
}

// The queues end their work before the caches go (the Network stage runs first).
const bool kThumbQueueResetRegistered = platform::SharedInstances::registerReset("ReaderThumbQueue", platform::ResetStage::Network, [] {
    std::unique_ptr<ReaderThumbQueue> old;
    {
        // The lock covers just the move; waiting under it would block any thread that calls
        // sharedInstance meanwhile.
        std::lock_guard lock(thumbQueueMutex());
        old = std::move(thumbQueueInstance());
    }
    if (old) {
        // The flag goes up before the cancel, so a fetch already past its own check can no longer
        // add a render. Loads are waited for first because they feed the work queue, and both must
        // end before the object their fetches point to is destroyed.
        old->ending_ = true;
        old->cancelAllOperations();
        old->loadQueue().waitUntilAllOperationsAreFinished();
        old->workQueue().waitUntilAllOperationsAreFinished();
    }
});

// Returns the operations it cancelled so that the caller can wait for them; those of other
// documents are untouched.
std::vector<std::shared_ptr<ReaderThumbOperation>> cancelMatching(platform::OperationQueue& queue, const std::string& guid) {
    std::vector<std::shared_ptr<ReaderThumbOperation>> cancelled;
    for (const auto& operation : queue.operations()) {
        auto thumb = std::dynamic_pointer_cast<ReaderThumbOperation>(operation);
        if (thumb && thumb->guid() == guid) {
            thumb->cancel();
            cancelled.push_back(std::move(thumb));
        }
    }
    return cancelled;
}

}  // namespace

ReaderThumbQueue& ReaderThumbQueue::sharedInstance() {
    std::lock_guard lock(thumbQueueMutex());
    if (!thumbQueueInstance()) thumbQueueInstance() = std::make_unique<ReaderThumbQueue>();
    return *thumbQueueInstance();
}

ReaderThumbQueue::ReaderThumbQueue() {
    loadQueue_.setMaxConcurrentOperationCount(1);
    workQueue_.setMaxConcurrentOperationCount(1);
    // Renders are the slow path and give way to everything else on the machine.
    workQueue_.setThreadNiceness(5);
}

void ReaderThumbQueue::addLoadOperation(const std::shared_ptr<platform::Operation>& operation) {
    if (!std::dynamic_pointer_cast<ReaderThumbOperation>(operation)) return;
    if (auto fetch = std::dynamic_pointer_cast<ReaderThumbFetch>(operation)) fetch->setQueue(this);
    loadQueue_.addOperation(operation);
}

void ReaderThumbQueue::addWorkOperation(const std::shared_ptr<platform::Operation>& operation) {
    // A render handed over by a fetch while the queues end is dropped with them.
    if (ending_) return;
    if (std::dynamic_pointer_cast<ReaderThumbOperation>(operation)) workQueue_.addOperation(operation);
}

void ReaderThumbQueue::cancelOperationsWithGUID(const std::string& guid) {
    // Both queues pause so that waiting operations do not start during the search. Loads are
    // searched first, so a render handed over by then is still found in the second pass.
    loadQueue_.setSuspended(true);
    workQueue_.setSuspended(true);
    cancelMatching(loadQueue_, guid);
    cancelMatching(workQueue_, guid);
    workQueue_.setSuspended(false);
    loadQueue_.setSuspended(false);
}

void ReaderThumbQueue::cancelAndWaitForOperationsWithGUID(const std::string& guid) {
    loadQueue_.setSuspended(true);
    workQueue_.setSuspended(true);
    auto cancelled = cancelMatching(loadQueue_, guid);
    auto rendering = cancelMatching(workQueue_, guid);
    cancelled.insert(cancelled.end(), rendering.begin(), rendering.end());
    // The queues must resume before the wait below: a cancelled operation that has not started
    // ends only when its queue takes it, so waiting on a paused queue would hang.
    workQueue_.setSuspended(false);
    loadQueue_.setSuspended(false);
    // A cancelled operation that never started only ends (queues take those first); one that runs
    // finishes its current page.
    for (const auto& operation : cancelled) operation->waitUntilFinished();
}

// Does not wait, and leaves ending_ alone, so new work is still accepted afterwards.
void ReaderThumbQueue::cancelAllOperations() {
    loadQueue_.cancelAllOperations();
    workQueue_.cancelAllOperations();
}
