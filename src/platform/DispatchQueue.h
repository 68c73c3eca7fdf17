#pragma once
// Queues of blocks: named serial queues (one block at a time, in the order given), the global
// concurrent queues by priority, and the main queue (the main loop).
//
// sync() waits for its block. Called from a block already running on the same serial queue it
// runs the block inline instead of waiting for itself forever; on a global queue it always runs
// inline on the calling thread; on the main queue it is runOnMainAndWait(). On the main thread a
// waiting sync() keeps the main loop turning.
//
// asyncAfter() counts its delay on the main loop's clock (virtual time under a ManualMainLoop),
// then hands the block to the queue.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/MainLoop.h"

namespace platform {

class OperationQueue;

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    enum class Priority { High, Default, Low, Background };

    // A new serial queue, e.g. createSerial("backgroundOperationQueue"). Its thread starts with
    // the first block and is joined when the last owner lets go (after the blocks given to it).
    static std::shared_ptr<DispatchQueue> createSerial(std::string label);
    // The process-wide concurrent queue of a priority; its threads run at a lower niceness the
    // lower the priority.
    static DispatchQueue& global(Priority priority = Priority::Default);
    // Blocks posted to the main loop.
    static DispatchQueue& main();

    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    const std::string& label() const { return label_; }
    bool isSerial() const;
    // Whether the calling thread is running a block of this queue.
    bool isCurrent() const;
    // Blocks added and not yet ended (0 for the main queue).
    size_t pendingCount() const;
    // Waits until the global queues hold no block, for at most `limitSeconds` (false: some work
    // was still there). Not for the main thread while that work waits on the main loop.
    static bool awaitGlobalWork(double limitSeconds);

    void async(Task block);
    void sync(const Task& block);
    void asyncAfter(double seconds, Task block);

private:
    enum class Kind { Serial, Concurrent, Main };
    DispatchQueue(std::string label, Kind kind, int niceness);

    std::string label_;
    Kind kind_;
    std::unique_ptr<OperationQueue> queue_;  // none for the main queue
};

// Runs `work` on a global queue while the main loop turns in slices, when called on the main
// thread (elsewhere it runs in place), until it has ended or `giveUp` holds; answers whether it
// ended. The main thread does not block: the window keeps answering meanwhile, and other work of
// the loop may run. `work` keeps what it needs alive itself when `giveUp` can hold (it then still
// runs to its end); without `giveUp` the caller's locals outlive it.
bool runOffMainThread(Task work, const std::function<bool()>& giveUp = nullptr);

// Runs `parts` side by side on a global queue while the main loop turns, as runOffMainThread does
// with one, and returns once every part has ended. Off the main thread they run in place, one
// after another. The parts may use the caller's locals: they are always waited for.
void runPartsOffMainThread(std::vector<Task> parts);

}  // namespace platform
