#pragma once
// Operations and the queues that run them.
//
// An OperationQueue runs its operations on threads of its own, at most
// maxConcurrentOperationCount at a time; among the waiting ones the highest queue priority starts
// first, then the earliest added. Threads start when work first arrives and are joined in the
// destructor. OperationQueue::mainQueue() runs its operations one at a time on the main loop, one
// per loop turn.
//
// Every operation added to a queue ends: one cancelled before it starts does not run main() but
// is still marked finished and its completion block runs, so callers that count ended operations
// see it end.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

enum class OperationQueuePriority : int {
    VeryLow = -8,
    Low = -4,
    Normal = 0,
    High = 4,
    VeryHigh = 8,
};

class OperationQueue;

class Operation : public std::enable_shared_from_this<Operation> {
public:
    Operation();
    virtual ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    // The work. Subclasses override it; long work checks isCancelled() and returns early.
    virtual void main() {}

    // Runs the operation on the calling thread: main() unless it was cancelled, then it is
    // finished and its completion block runs. A second call does nothing. Queues call it.
    void start();
    // Marks the operation cancelled. A waiting operation then ends without running main(); a
    // running one sees isCancelled() and is expected to stop.
    virtual void cancel();

    bool isCancelled() const { return cancelled_.load(); }
    bool isExecuting() const { return executing_.load(); }
    bool isFinished() const { return finished_.load(); }

    OperationQueuePriority queuePriority() const { return priority_.load(); }
    void setQueuePriority(OperationQueuePriority priority) { priority_ = priority; }

    // Runs once, after the operation has finished, on the thread that ran it; released afterwards.
    std::function<void()> completionBlock() const;
    void setCompletionBlock(std::function<void()> block);

    std::string name() const;
    void setName(std::string name);

    // Blocks until the operation has finished. On the main thread the main loop keeps turning
    // meanwhile, so work the operation sends to the main thread still runs.
    void waitUntilFinished();

private:
    friend class OperationQueue;
    struct State;
    std::shared_ptr<State> state_;  // finish signalling, the owning queue
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> executing_{false};
    std::atomic<bool> finished_{false};
    std::atomic<OperationQueuePriority> priority_{OperationQueuePriority::Normal};
};

// An operation that runs one or more blocks, in the order they were added.
class BlockOperation : public Operation {
public:
    static std::shared_ptr<BlockOperation> blockOperationWithBlock(std::function<void()> block);
    void addExecutionBlock(std::function<void()> block);
    void main() override;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> blocks_;
};

class OperationQueue {
public:
    // Width used while maxConcurrentOperationCount is this value: a few threads per processor.
    static constexpr int DefaultMaxConcurrentOperationCount = -1;

    explicit OperationQueue(std::string name = "");
    // Lets the operations already added end (a suspended queue is resumed), then joins its threads.
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    // The queue that runs its operations on the main loop, one at a time.
    static OperationQueue& mainQueue();
    // The queue running the calling thread's operation, or null.
    static OperationQueue* currentQueue();

    std::string name() const;
    void setName(std::string name);

    int maxConcurrentOperationCount() const;
    // 1 makes a serial queue; 0 lets nothing start; DefaultMaxConcurrentOperationCount (or any
    // negative value) lets the queue pick. The main queue stays serial.
    void setMaxConcurrentOperationCount(int count);

    // Takes shared ownership. An operation that is already queued, running or finished is refused
    // with a log line.
    void addOperation(std::shared_ptr<Operation> operation);
    std::shared_ptr<BlockOperation> addOperationWithBlock(std::function<void()> block);

    // Operations added and not yet ended (waiting and running), in the order they were added.
    std::vector<std::shared_ptr<Operation>> operations() const;
    size_t operationCount() const;

    void cancelAllOperations();
    // Cancels the operations of every queue of the process (the program's end). Operations added
    // once the end has begun (platform/Shutdown.h) end without running.
    static void cancelEveryQueue();
    // Blocks until every operation added so far has ended (completion blocks included). Called
    // from one of this queue's operations it waits for the others. On the main thread the main
    // loop keeps turning meanwhile.
    void waitUntilAllOperationsAreFinished();

    bool isSuspended() const;
    // A suspended queue starts nothing new (running operations go on).
    void setSuspended(bool suspended);

    // Niceness of the queue's threads (0 default; higher is lower priority). Set before work arrives.
    void setThreadNiceness(int niceness);

    struct Core;

private:
    OperationQueue(std::string name, bool onMainLoop);
    std::shared_ptr<Core> core_;
};

}  // namespace platform
