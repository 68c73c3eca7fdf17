#include "platform/OperationQueue.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <thread>
#include <utility>

#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Shutdown.h"

namespace platform {

namespace {

// Long enough to mean "until it happens"; the loops cap it themselves.
constexpr double kWaitForever = 1e9;

void runLogged(const std::function<void()>& fn, const std::string& what) {
    try {
        fn();
    } catch (const std::exception& e) {
        ZVLog("[OPERATION] %s ended by an exception: %s", what.c_str(), e.what());
    } catch (...) {
        ZVLog("[OPERATION] %s ended by an unknown exception", what.c_str());
    }
}

// Blocks until `done()` (evaluated under `mutex`) holds. Whoever makes it true notifies
// `condition` and calls wakeMainWaiters(). On the main thread the main loop turns meanwhile, so
// that work sent to the main thread by what we wait for still runs.
void blockUntil(std::mutex& mutex, std::condition_variable& condition, std::atomic<int>& mainWaiters,
                const std::function<bool()>& done) {
    auto loop = MainLoop::mainShared();
    if (loop->isMainThread()) {
        ++mainWaiters;
        bool met = loop->runUntil(
            [&] {
                std::lock_guard<std::mutex> lock(mutex);
                return done();
            },
            kWaitForever);
        --mainWaiters;
        if (met) return;
    }
    std::unique_lock<std::mutex> lock(mutex);
    condition.wait(lock, done);
}

void wakeMainWaiters(const std::atomic<int>& mainWaiters) {
    // An empty turn makes a main thread blocked in its loop look at its condition again.
    if (mainWaiters.load() > 0) runOnMain([] {});
}

int defaultWidth() {
    unsigned n = std::thread::hardware_concurrency();
    return static_cast<int>(std::max(4u, 2 * n));
}

thread_local OperationQueue::Core* tCurrentCore = nullptr;

// Every queue of the process, for the end's cancelling. Never destroyed: queues in statics of the
// tests' processes go after it.
struct Queues {
    std::mutex mutex;
    std::vector<std::weak_ptr<OperationQueue::Core>> cores;
};
Queues& queues() {
    static Queues* all = new Queues;
    return *all;
}
thread_local Operation* tCurrentOperation = nullptr;

}  // namespace

// =================================================================================================
// Operation

struct Operation::State {
    std::mutex mutex;
    std::condition_variable finishedCondition;
    std::atomic<int> mainWaiters{0};
    std::function<void()> completion;
    std::string name;
    bool started = false;
    bool enqueued = false;
    std::weak_ptr<OperationQueue::Core> queue;
    bool taken = false;  // guarded by the owning queue's mutex
};

Operation::Operation() : state_(std::make_shared<State>()) {}

Operation::~Operation() = default;

void Operation::start() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->started) return;
        state_->started = true;
    }
    if (!cancelled_) {
        executing_ = true;
        runLogged([this] { main(); }, "operation " + name());
        executing_ = false;
    }
    std::function<void()> completion;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        finished_ = true;
        completion = std::move(state_->completion);
        state_->completion = nullptr;
    }
    state_->finishedCondition.notify_all();
    wakeMainWaiters(state_->mainWaiters);
    if (completion) runLogged(completion, "completion block of operation " + name());
}

std::function<void()> Operation::completionBlock() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->completion;
}

void Operation::setCompletionBlock(std::function<void()> block) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->completion = std::move(block);
}

std::string Operation::name() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->name;
}

void Operation::setName(std::string name) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->name = std::move(name);
}

void Operation::waitUntilFinished() {
    blockUntil(state_->mutex, state_->finishedCondition, state_->mainWaiters, [this] { return finished_.load(); });
}

// =================================================================================================
// BlockOperation

std::shared_ptr<BlockOperation> BlockOperation::blockOperationWithBlock(std::function<void()> block) {
    auto op = std::make_shared<BlockOperation>();
    op->addExecutionBlock(std::move(block));
    return op;
}

void BlockOperation::addExecutionBlock(std::function<void()> block) {
    if (!block) return;
    std::lock_guard<std::mutex> lock(mutex_);
    blocks_.push_back(std::move(block));
}

void BlockOperation::main() {
    std::vector<std::function<void()>> blocks;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        blocks.swap(blocks_);  // released after running, with whatever they hold
    }
    for (auto& block : blocks) block();
}

// =================================================================================================
// OperationQueue

struct OperationQueue::Core : std::enable_shared_from_this<OperationQueue::Core> {
    Core(std::string n, bool main, OperationQueue* o) : onMainLoop(main), name(std::move(n)), owner(o) {}
    ~Core() {
        // Only threads of a queue destroyed from its own operation are still here; the last of
        // them may be the one releasing the core.
        for (auto& t : threads)
            if (t.joinable()) t.detach();
    }

    const bool onMainLoop;
    mutable std::mutex mutex;
    std::condition_variable workAvailable;  // workers wait for work
    std::condition_variable changed;        // an operation ended
    std::atomic<int> mainWaiters{0};

    // Guarded by mutex.
    std::string name;
    OperationQueue* owner;
    std::vector<std::shared_ptr<Operation>> ops;  // added and not yet ended, in order added
    int maxConcurrent = DefaultMaxConcurrentOperationCount;
    int running = 0;  // operations running main() (cancelled ones that only end are not counted)
    bool suspended = false;
    bool stopping = false;
    int niceness = 0;
    std::vector<std::thread> threads;
    int idle = 0;
    bool pumpPosted = false;  // main-loop queue only
    std::weak_ptr<MainLoop> pumpLoop;

    int widthLocked() const {
        if (onMainLoop) return 1;
        int width = maxConcurrent < 0 ? defaultWidth() : maxConcurrent;
        return stopping ? std::max(width, 1) : width;
    }

    // The next operation to take: a cancelled one first (it only ends), otherwise the waiting one
    // of highest priority, earliest added, when the width allows.
    std::shared_ptr<Operation> pickLocked() const {
        std::shared_ptr<Operation> best;
        const bool roomToRun = !suspended && running < widthLocked();
        for (auto& op : ops) {
            if (op->state_->taken) continue;
            if (op->isCancelled()) return op;
            if (roomToRun && (!best || op->queuePriority() > best->queuePriority())) best = op;
        }
        return best;
    }

    // How many more threads could take work now.
    int startableLocked() const {
        int cancelled = 0, waiting = 0;
        for (auto& op : ops) {
            if (op->state_->taken) continue;
            (op->isCancelled() ? cancelled : waiting)++;
        }
        int room = suspended ? 0 : std::max(0, widthLocked() - running);
        return cancelled + std::min(waiting, room);
    }

    // Runs `op` on this thread; the lock is released meanwhile and held again on return.
    void runTaken(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Operation>& op) {
        op->state_->taken = true;
        const bool counts = !op->isCancelled();
        if (counts) ++running;
        lock.unlock();
        auto* previousCore = std::exchange(tCurrentCore, this);
        auto* previousOp = std::exchange(tCurrentOperation, op.get());
        op->start();
        tCurrentCore = previousCore;
        tCurrentOperation = previousOp;
        lock.lock();
        if (counts) --running;
        ops.erase(std::remove(ops.begin(), ops.end(), op), ops.end());
        lock.unlock();
        changed.notify_all();
        wakeMainWaiters(mainWaiters);
        if (!onMainLoop) BackgroundWork::ended();
        lock.lock();
    }

    // Makes sure someone will take the work that can start now.
    void dispatchLocked() {
        if (onMainLoop) {
            if (startableLocked() == 0) return;
            // One pump waits on the loop at a time; a loop installed since gets its own.
            auto loop = MainLoop::mainShared();
            if (pumpPosted && pumpLoop.lock() == loop) return;
            pumpPosted = true;
            pumpLoop = loop;
            loop->post([self = shared_from_this()] { self->pump(); });
            return;
        }
        int startable = startableLocked();
        if (startable == 0) return;
        workAvailable.notify_all();
        int width = std::max(widthLocked(), 1);
        for (int spawn = startable - idle; spawn > 0 && static_cast<int>(threads.size()) < width; --spawn) {
            threads.emplace_back([self = shared_from_this()] { self->work(); });
        }
    }

    // Main-loop queue: one operation per loop turn.
    void pump() {
        std::unique_lock<std::mutex> lock(mutex);
        pumpPosted = false;
        if (running > 0) return;  // a nested loop turn inside a running operation; it pumps when done
        auto op = pickLocked();
        if (!op) return;
        runTaken(lock, op);
        dispatchLocked();
        lock.unlock();  // `op` goes without the lock held
    }

    void work() {
        int nice;
        {
            std::lock_guard<std::mutex> lock(mutex);
            nice = niceness;
        }
        // Raising a thread's niceness is always allowed; it only lowers its priority.
        if (nice > 0) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice);
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (auto op = pickLocked()) {
                runTaken(lock, op);
                // The last reference may go here, and an operation's destructor may do anything.
                lock.unlock();
                op.reset();
                lock.lock();
                continue;
            }
            if (stopping && ops.empty()) return;
            ++idle;
            workAvailable.wait(lock);
            --idle;
        }
    }
};

OperationQueue::OperationQueue(std::string name) : OperationQueue(std::move(name), false) {}

OperationQueue::OperationQueue(std::string name, bool onMainLoop)
    : core_(std::make_shared<Core>(std::move(name), onMainLoop, this)) {
    Queues& all = queues();
    std::lock_guard<std::mutex> lock(all.mutex);
    std::erase_if(all.cores, [](const std::weak_ptr<Core>& core) { return core.expired(); });
    all.cores.push_back(core_);
}

void OperationQueue::cancelEveryQueue() {
    std::vector<std::shared_ptr<Core>> live;
    {
        Queues& all = queues();
        std::lock_guard<std::mutex> lock(all.mutex);
        for (const auto& weak : all.cores)
            if (auto core = weak.lock()) live.push_back(std::move(core));
    }
    for (const auto& core : live) {
        std::vector<std::shared_ptr<Operation>> ops;
        {
            std::lock_guard<std::mutex> lock(core->mutex);
            ops = core->ops;
        }
        // cancel() of a subclass may do anything; it is called without the queue's lock.
        for (auto& op : ops) op->cancel();
    }
}

OperationQueue::~OperationQueue() {
    bool fromOwnOperation = false;
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        core_->stopping = true;
        core_->suspended = false;
        core_->owner = nullptr;
        core_->dispatchLocked();
        for (auto& t : core_->threads) fromOwnOperation = fromOwnOperation || t.get_id() == std::this_thread::get_id();
    }
    if (fromOwnOperation) {
        // The last owner let go of the queue from one of its own operations: the threads finish
        // the remaining work on their own and end; Core lets them go.
        return;
    }
    // The work already given ends first (on the main thread the loop turns meanwhile, so work
    // that it sends to the main thread still runs).
    auto& core = *core_;
    blockUntil(core.mutex, core.changed, core.mainWaiters, [&core] { return core.ops.empty(); });
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        threads.swap(core_->threads);
        core_->workAvailable.notify_all();
    }
    for (auto& t : threads) t.join();
}

OperationQueue& OperationQueue::mainQueue() {
    // Lives for the whole process, as the main loop does.
    static OperationQueue* queue = new OperationQueue("main", true);
    return *queue;
}

OperationQueue* OperationQueue::currentQueue() {
    if (!tCurrentCore) return nullptr;
    std::lock_guard<std::mutex> lock(tCurrentCore->mutex);
    return tCurrentCore->owner;
}

std::string OperationQueue::name() const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->name;
}

void OperationQueue::setName(std::string name) {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->name = std::move(name);
}

int OperationQueue::maxConcurrentOperationCount() const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->onMainLoop ? 1 : core_->maxConcurrent;
}

void OperationQueue::setMaxConcurrentOperationCount(int count) {
    std::lock_guard<std::mutex> lock(core_->mutex);
    if (core_->onMainLoop) return;
    core_->maxConcurrent = count < 0 ? DefaultMaxConcurrentOperationCount : count;
    core_->dispatchLocked();
}

void OperationQueue::addOperation(std::shared_ptr<Operation> operation) {
    if (!operation) return;
    std::lock_guard<std::mutex> lock(core_->mutex);
    {
        auto& st = *operation->state_;
        std::lock_guard<std::mutex> opLock(st.mutex);
        if (st.enqueued || st.started) {
            ZVLog("[OPERATION] queue \"%s\" refused an operation already queued, running or finished",
                  core_->name.c_str());
            return;
        }
        st.enqueued = true;
        st.queue = core_;
    }
    // Once the program ends, new work ends without running (its completion still runs).
    if (isShuttingDown()) operation->cancelled_ = true;
    core_->ops.push_back(std::move(operation));
    if (!core_->onMainLoop) BackgroundWork::began();
    core_->dispatchLocked();
}

std::shared_ptr<BlockOperation> OperationQueue::addOperationWithBlock(std::function<void()> block) {
    auto op = BlockOperation::blockOperationWithBlock(std::move(block));
    addOperation(op);
    return op;
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->ops;
}

size_t OperationQueue::operationCount() const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->ops.size();
}

void OperationQueue::cancelAllOperations() {
    // cancel() of a subclass may do anything; it is called without the queue's lock.
    for (auto& op : operations()) op->cancel();
}

void Operation::cancel() {
    cancelled_ = true;
    std::shared_ptr<OperationQueue::Core> queue;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        queue = state_->queue.lock();
    }
    if (!queue) return;
    std::lock_guard<std::mutex> lock(queue->mutex);
    queue->dispatchLocked();  // a waiting cancelled operation ends promptly
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    Operation* mine = tCurrentCore == core_.get() ? tCurrentOperation : nullptr;
    auto& core = *core_;
    blockUntil(core.mutex, core.changed, core.mainWaiters, [&core, mine] {
        return std::all_of(core.ops.begin(), core.ops.end(), [mine](auto& op) { return op.get() == mine; });
    });
}

bool OperationQueue::isSuspended() const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->suspended;
}

void OperationQueue::setSuspended(bool suspended) {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->suspended = suspended;
    core_->dispatchLocked();
}

void OperationQueue::setThreadNiceness(int niceness) {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->niceness = niceness;
}

}  // namespace platform
