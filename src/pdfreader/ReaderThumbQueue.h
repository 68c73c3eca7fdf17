#pragma once
// The two serial queues of thumbnail work: loads of PNG files, and renders of pages. Loads never
// wait behind renders.

#include <atomic>
#include <memory>
#include <string>

#include "platform/OperationQueue.h"

// Thumbnail work for one document, known by the document's GUID.
class ReaderThumbOperation : public platform::Operation {
public:
    explicit ReaderThumbOperation(std::string guid) : guid_(std::move(guid)) {}
    const std::string& guid() const { return guid_; }

private:
    std::string guid_;
};

class ReaderThumbQueue {
public:
    static ReaderThumbQueue& sharedInstance();
    ReaderThumbQueue();

    // Anything but a thumbnail operation is ignored.
    void addLoadOperation(const std::shared_ptr<platform::Operation>& operation);
    void addWorkOperation(const std::shared_ptr<platform::Operation>& operation);
    // Cancels the waiting and running operations of one document on both queues.
    void cancelOperationsWithGUID(const std::string& guid);
    // The same, then waits until none of them runs any more (the main loop keeps turning meanwhile):
    // afterwards no thumbnail of that document reaches the cache or a view.
    void cancelAndWaitForOperationsWithGUID(const std::string& guid);
    void cancelAllOperations();

    platform::OperationQueue& loadQueue() { return loadQueue_; }
    platform::OperationQueue& workQueue() { return workQueue_; }

    // Set when the queues end (a new process state): no render is taken any more.
    std::atomic<bool> ending_{false};

private:
    platform::OperationQueue loadQueue_{"ReaderThumbLoadQueue"};
    platform::OperationQueue workQueue_{"ReaderThumbWorkQueue"};
};
