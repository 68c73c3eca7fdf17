#include "platform/MainLoop.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Log.h"
#include "platform/Shutdown.h"

namespace platform {

namespace detail {
void logCallbackException(const char* what) {
    ZVLog("[MAIN_LOOP] callback ended by an exception: %s", what ? what : "");
}
}  // namespace detail

namespace {

// A repeating timer with no interval would fire forever without time moving on; the smallest
// interval is a tenth of a millisecond.
constexpr double kMinimumRepeatInterval = 0.0001;

void runGuarded(const Task& task) {
    try {
        task();
    } catch (const std::exception& e) {
        detail::logCallbackException(e.what());
    } catch (...) {
        detail::logCallbackException("unknown exception");
    }
}

// ---- wake-ups for a manual loop waiting in real time --------------------------------------------
// Every post to a manual loop and every end of background work bumps the generation; a loop
// waiting for something to happen waits for the generation to change.
// Never destroyed: threads of the process-wide queues may still end work while the process exits.
struct Wake {
    std::mutex mutex;
    std::condition_variable condition;
    uint64_t generation = 0;
    int backgroundInFlight = 0;
};
Wake& wake() {
    static Wake* w = new Wake;
    return *w;
}

uint64_t wakeGeneration() {
    std::lock_guard<std::mutex> lock(wake().mutex);
    return wake().generation;
}

void wakeWaiters() {
    {
        std::lock_guard<std::mutex> lock(wake().mutex);
        ++wake().generation;
    }
    wake().condition.notify_all();
}

// Answers false when `until` passed without a wake-up.
bool waitForWake(uint64_t seen, std::optional<std::chrono::steady_clock::time_point> until) {
    std::unique_lock<std::mutex> lock(wake().mutex);
    auto changed = [&] { return wake().generation != seen; };
    if (!until) {
        wake().condition.wait(lock, changed);
        return true;
    }
    return wake().condition.wait_until(lock, *until, changed);
}

}  // namespace

// The timers' and the manual loop's types are named: the loops' own classes hold them.
namespace loop_timers {

// ---- what both loops' timers share --------------------------------------------------------------
class TimerBase : public Timer {
public:
    TimerBase(double interval, bool repeats, Callback callback)
        : interval_(repeats ? std::max(interval, kMinimumRepeatInterval) : std::max(interval, 0.0)),
          repeats_(repeats),
          callback_(std::move(callback)) {}

    double timeInterval() const override { return interval_; }
    bool repeats() const override { return repeats_; }

    void fire() override {
        if (!isValid()) return;
        runCallback();
        if (!repeats_) invalidate();
    }

    // The date after `fired` that lies past `now`: missed firings are skipped, not replayed.
    double nextFireDate(double fired, double now) const {
        double next = fired + interval_;
        if (next <= now) next += std::ceil((now - next) / interval_ + 1e-9) * interval_;
        if (next <= now) next = now + interval_;
        return next;
    }

protected:
    void runCallback() {
        if (!callback_) return;
        runGuarded([this] { callback_(*this); });
    }

    const double interval_;
    const bool repeats_;
    Callback callback_;
};

// ---- the manual loop's state, shared with its timers --------------------------------------------
class ManualTimer;

struct ManualState {
    std::mutex mutex;
    double now = 0;
    uint64_t nextSeq = 0;
    std::map<std::pair<double, uint64_t>, Task> tasks;  // by due time, then posting order
    std::vector<std::shared_ptr<ManualTimer>> timers;
    std::thread::id owner = std::this_thread::get_id();
    bool quitRequested = false;
};

class ManualTimer : public TimerBase {
public:
    ManualTimer(std::shared_ptr<ManualState> state, double interval, bool repeats, Callback callback)
        : TimerBase(interval, repeats, std::move(callback)), state_(std::move(state)) {}

    void invalidate() override {
        std::lock_guard<std::mutex> lock(state_->mutex);
        valid_ = false;
    }
    bool isValid() const override {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return valid_;
    }
    double fireDate() const override {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return fireDate_;
    }
    void setFireDate(double when) override {
        std::lock_guard<std::mutex> lock(state_->mutex);
        fireDate_ = when;
        seq_ = state_->nextSeq++;
    }

    // Runs the callback for the loop; a one-shot timer ends when it returns.
    void fireFromLoop() {
        runCallback();
        if (repeats_) return;
        std::lock_guard<std::mutex> lock(state_->mutex);
        valid_ = false;
        firing_ = false;
    }

    // Internal to this file; guarded by state_->mutex.
    double fireDate_ = 0;
    uint64_t seq_ = 0;
    bool valid_ = true;
    bool firing_ = false;  // a one-shot timer whose callback runs; it ends when the callback returns

    std::shared_ptr<ManualState> state_;
};

// The earliest waiting piece of work (state mutex held by the caller).
struct ManualDue {
    double due = 0;
    uint64_t seq = 0;
    std::shared_ptr<ManualTimer> timer;  // null: the first task

    static std::optional<ManualDue> find(ManualState& st, std::vector<std::shared_ptr<ManualTimer>>& released) {
        std::optional<ManualDue> best;
        if (!st.tasks.empty()) best = ManualDue{st.tasks.begin()->first.first, st.tasks.begin()->first.second, nullptr};
        for (auto it = st.timers.begin(); it != st.timers.end();) {
            auto& t = *it;
            if (!t->valid_) {
                // Dropped outside the lock: the callback it holds may own anything.
                released.push_back(std::move(t));
                it = st.timers.erase(it);
                continue;
            }
            if (!t->firing_ && (!best || std::make_pair(t->fireDate_, t->seq_) < std::make_pair(best->due, best->seq)))
                best = ManualDue{t->fireDate_, t->seq_, t};
            ++it;
        }
        return best;
    }
};

}  // namespace loop_timers

// =================================================================================================
// BackgroundWork

void BackgroundWork::began() {
    std::lock_guard<std::mutex> lock(wake().mutex);
    ++wake().backgroundInFlight;
}

void BackgroundWork::ended() {
    {
        std::lock_guard<std::mutex> lock(wake().mutex);
        --wake().backgroundInFlight;
        ++wake().generation;
    }
    wake().condition.notify_all();
}

int BackgroundWork::inFlight() {
    std::lock_guard<std::mutex> lock(wake().mutex);
    return wake().backgroundInFlight;
}

// =================================================================================================
// The process's loop

namespace {
// Never destroyed: a process-wide object that ends after main has returned may still wait on
// its queue and so turn the loop; the loop it turns must not have gone before it.
std::mutex& loopMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::shared_ptr<MainLoop>& mainSlot() {
    static auto* slot = new std::shared_ptr<MainLoop>;
    return *slot;
}
// Static initialisation runs on the process's first thread.
const std::thread::id gProcessFirstThread = std::this_thread::get_id();
}  // namespace

struct GLibMainLoop::Impl {
    GMainContext* context = g_main_context_default();
    std::thread::id owner = std::this_thread::get_id();
    std::mutex mutex;
    std::vector<GMainLoop*> running;  // innermost last
    // Cleared when the loop goes: the work posted to it then does not run, as with the manual loop
    // (the default context outlives the loop, and a later loop on it would run that work).
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
};

MainLoop& MainLoop::main() { return *mainShared(); }

void MainLoop::setMain(std::shared_ptr<MainLoop> loop) {
    std::shared_ptr<MainLoop> previous;
    {
        std::lock_guard<std::mutex> lock(loopMutex());
        previous = std::move(mainSlot());
        mainSlot() = std::move(loop);
    }
    // `previous` is released here, outside the lock: its pending work may touch the main loop.
}

namespace {
// Whether `loop` is the main loop now (without making one when there is none).
bool isCurrentMain(const MainLoop* loop) {
    std::lock_guard<std::mutex> lock(loopMutex());
    return mainSlot().get() == loop;
}
}  // namespace

std::shared_ptr<MainLoop> MainLoop::mainShared() {
    std::lock_guard<std::mutex> lock(loopMutex());
    if (!mainSlot()) {
        auto loop = std::make_shared<GLibMainLoop>();
        loop->impl_->owner = gProcessFirstThread;
        mainSlot() = std::move(loop);
    }
    return mainSlot();
}

void runOnMainAndWait(const Task& task) {
    auto loop = MainLoop::mainShared();
    if (loop->isMainThread()) {
        task();
        return;
    }
    // Once the program ends, a worker no longer waits for the main thread: the main thread may be
    // waiting for that worker's queue.
    if (isShuttingDown()) {
        ZVLog("[MAIN_LOOP] the program is ending: a task for the main thread is dropped");
        return;
    }
    struct Wait {
        std::mutex mutex;
        std::condition_variable condition;
        bool ended = false;
        bool ran = false;
        bool started = false;    // the loop has begun the task
        bool abandoned = false;  // the waiter stopped waiting: the task must not run any more
        std::exception_ptr error;
        void finish(bool didRun) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (ended) return;
                ended = true;
                ran = didRun;
            }
            condition.notify_all();
        }
    };
    // Ends the wait also when the loop drops the task without running it (a loop torn down).
    struct Completion {
        explicit Completion(std::shared_ptr<Wait> w) : wait(std::move(w)) {}
        Completion(const Completion&) = delete;
        Completion& operator=(const Completion&) = delete;
        ~Completion() { wait->finish(false); }
        std::shared_ptr<Wait> wait;
    };
    auto wait = std::make_shared<Wait>();
    auto completion = std::make_shared<Completion>(wait);
    loop->post([completion, &task] {
        {
            std::lock_guard<std::mutex> lock(completion->wait->mutex);
            if (completion->wait->abandoned) return;
            completion->wait->started = true;
        }
        try {
            task();
        } catch (...) {
            std::lock_guard<std::mutex> lock(completion->wait->mutex);
            completion->wait->error = std::current_exception();
        }
        completion->wait->finish(true);
    });
    completion.reset();
    const MainLoop* postedTo = loop.get();
    loop.reset();
    std::unique_lock<std::mutex> lock(wait->mutex);
    // A loop that stopped being the main loop before it began the task is turned by no one (a
    // process reset in the tests swaps loops while workers still end): the task is dropped then.
    while (!wait->condition.wait_for(lock, std::chrono::milliseconds(50), [&] { return wait->ended; })) {
        if (wait->started || (isCurrentMain(postedTo) && !isShuttingDown())) continue;
        wait->abandoned = true;
        wait->ended = true;
        wait->ran = false;
    }
    // The exception leaves with this thread; the main thread may still hold `wait`.
    std::exception_ptr error = std::move(wait->error);
    const bool ran = wait->ran;
    lock.unlock();
    if (error) std::rethrow_exception(error);
    if (!ran) ZVLog("[MAIN_LOOP] a task waited for on the main thread was dropped by its loop");
}

// Held while the task is posted: a worker's post may meet the main loop being replaced (and the
// old one let go) on the main thread.
void runOnMain(Task task) { MainLoop::mainShared()->post(std::move(task)); }

// =================================================================================================
// ManualMainLoop

struct ManualMainLoop::Impl {
    std::shared_ptr<loop_timers::ManualState> st = std::make_shared<loop_timers::ManualState>();

    // Runs the earliest task or timer due at or before `limit` (and posted before `seqLimit`).
    bool runNext(double limit, uint64_t seqLimit = std::numeric_limits<uint64_t>::max()) {
        std::vector<std::shared_ptr<loop_timers::ManualTimer>> released;
        Task task;
        std::shared_ptr<loop_timers::ManualTimer> timer;
        {
            std::lock_guard<std::mutex> lock(st->mutex);
            auto next = loop_timers::ManualDue::find(*st, released);
            if (!next || next->due > limit || next->seq >= seqLimit) return false;
            st->now = std::max(st->now, next->due);
            if (next->timer) {
                timer = next->timer;
                if (timer->repeats()) {
                    timer->fireDate_ = timer->nextFireDate(next->due, st->now);
                    timer->seq_ = st->nextSeq++;
                } else {
                    timer->firing_ = true;
                }
            } else {
                auto it = st->tasks.begin();
                task = std::move(it->second);
                st->tasks.erase(it);
            }
        }
        if (timer) {
            timer->fireFromLoop();
        } else {
            runGuarded(task);
        }
        return true;
    }

    std::optional<double> nextDue() {
        std::vector<std::shared_ptr<loop_timers::ManualTimer>> released;
        std::lock_guard<std::mutex> lock(st->mutex);
        auto next = loop_timers::ManualDue::find(*st, released);
        if (!next) return std::nullopt;
        return next->due;
    }

    double now() {
        std::lock_guard<std::mutex> lock(st->mutex);
        return st->now;
    }

    void setNow(double when) {
        std::lock_guard<std::mutex> lock(st->mutex);
        st->now = std::max(st->now, when);
    }

    uint64_t seqMark() {
        std::lock_guard<std::mutex> lock(st->mutex);
        return st->nextSeq;
    }

    bool quitRequested() {
        std::lock_guard<std::mutex> lock(st->mutex);
        return st->quitRequested;
    }
};

ManualMainLoop::ManualMainLoop() : impl_(std::make_unique<Impl>()) {}

ManualMainLoop::~ManualMainLoop() {
    std::map<std::pair<double, uint64_t>, Task> tasks;
    std::vector<std::shared_ptr<loop_timers::ManualTimer>> timers;
    {
        std::lock_guard<std::mutex> lock(impl_->st->mutex);
        tasks.swap(impl_->st->tasks);
        timers.swap(impl_->st->timers);
        for (auto& t : timers) t->valid_ = false;
    }
    // Tasks and timers are destroyed here, outside the lock.
}

void ManualMainLoop::post(Task task) { postAfter(0, std::move(task)); }

void ManualMainLoop::postAfter(double seconds, Task task) {
    {
        std::lock_guard<std::mutex> lock(impl_->st->mutex);
        auto& st = *impl_->st;
        st.tasks.emplace(std::make_pair(st.now + std::max(seconds, 0.0), st.nextSeq++), std::move(task));
    }
    wakeWaiters();
}

std::shared_ptr<Timer> ManualMainLoop::scheduleTimer(double interval, bool repeats, Timer::Callback callback) {
    auto timer = std::make_shared<loop_timers::ManualTimer>(impl_->st, interval, repeats, std::move(callback));
    {
        std::lock_guard<std::mutex> lock(impl_->st->mutex);
        auto& st = *impl_->st;
        timer->fireDate_ = st.now + timer->timeInterval();
        timer->seq_ = st.nextSeq++;
        st.timers.push_back(timer);
    }
    wakeWaiters();
    return timer;
}

bool ManualMainLoop::isMainThread() const {
    std::lock_guard<std::mutex> lock(impl_->st->mutex);
    return impl_->st->owner == std::this_thread::get_id();
}

double ManualMainLoop::now() const { return impl_->now(); }

void ManualMainLoop::run() {
    {
        std::lock_guard<std::mutex> lock(impl_->st->mutex);
        impl_->st->quitRequested = false;
    }
    for (;;) {
        if (impl_->quitRequested()) return;
        uint64_t seen = wakeGeneration();
        if (impl_->runNext(impl_->now())) continue;
        if (BackgroundWork::inFlight() > 0) {
            waitForWake(seen, std::nullopt);
            continue;
        }
        auto next = impl_->nextDue();
        if (!next) return;  // nothing left that could ever run
        impl_->setNow(*next);
    }
}

void ManualMainLoop::quit() {
    {
        std::lock_guard<std::mutex> lock(impl_->st->mutex);
        impl_->st->quitRequested = true;
    }
    wakeWaiters();
}

bool ManualMainLoop::runUntil(const std::function<bool()>& condition, double timeoutSeconds) {
    timeoutSeconds = std::max(timeoutSeconds, 0.0);
    const double deadline = impl_->now() + timeoutSeconds;
    const auto realDeadline = std::chrono::steady_clock::now() +
                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(std::min(timeoutSeconds, 1e6)));
    for (;;) {
        if (condition()) return true;
        uint64_t seen = wakeGeneration();
        if (impl_->runNext(impl_->now())) continue;
        // Virtual time stands still while queue threads may still post to us.
        if (BackgroundWork::inFlight() > 0 && std::chrono::steady_clock::now() < realDeadline &&
            waitForWake(seen, realDeadline))
            continue;
        auto next = impl_->nextDue();
        if (next && *next <= deadline) {
            impl_->setNow(*next);
            continue;
        }
        impl_->setNow(deadline);
        return condition();
    }
}

bool ManualMainLoop::runOnce() {
    const uint64_t mark = impl_->seqMark();
    const double now = impl_->now();
    bool ran = false;
    while (impl_->runNext(now, mark)) ran = true;
    return ran;
}

void ManualMainLoop::advance(double seconds) {
    const double target = impl_->now() + std::max(seconds, 0.0);
    while (impl_->runNext(target)) {
    }
    impl_->setNow(target);
}

int ManualMainLoop::drain() {
    int count = 0;
    while (impl_->runNext(impl_->now())) ++count;
    return count;
}

size_t ManualMainLoop::pendingCount() const {
    std::lock_guard<std::mutex> lock(impl_->st->mutex);
    size_t n = impl_->st->tasks.size();
    for (auto& t : impl_->st->timers)
        if (t->valid_) ++n;
    return n;
}

void ManualMainLoop::adoptCurrentThread() {
    std::lock_guard<std::mutex> lock(impl_->st->mutex);
    impl_->st->owner = std::this_thread::get_id();
}

// =================================================================================================
// GLibMainLoop

namespace {

double monotonicSeconds() { return static_cast<double>(g_get_monotonic_time()) / 1e6; }

guint delayMilliseconds(double seconds) {
    if (!(seconds > 0)) return 0;
    double ms = std::ceil(seconds * 1000.0);
    return ms >= static_cast<double>(G_MAXUINT) ? G_MAXUINT : static_cast<guint>(ms);
}

using SourceBox = detail::CallbackBox<gboolean>;

// Attaches `source` to `context` with `fn` as its callback (answer true to keep the source).
// The caller keeps its own reference to the source.
void attachSource(GSource* source, GMainContext* context, std::function<bool()> fn) {
    auto* box = new SourceBox{[fn = std::move(fn)]() -> gboolean { return fn() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE; },
                              G_SOURCE_REMOVE};
    g_source_set_callback(source, &SourceBox::call, box, &SourceBox::destroy);
    g_source_attach(source, context);
}

void attachTask(GMainContext* context, guint delayMs, Task task) {
    GSource* source = delayMs == 0 ? g_idle_source_new() : g_timeout_source_new(delayMs);
    // Posted work runs at default priority, ahead of idle-priority housekeeping, as a perform on
    // the main thread does.
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    attachSource(source, context, [task = std::move(task)] {
        runGuarded(task);
        return false;
    });
    g_source_unref(source);
}

class GLibTimer : public loop_timers::TimerBase {
public:
    GLibTimer(GMainContext* context, std::shared_ptr<std::atomic<bool>> loopAlive, double interval, bool repeats,
              Callback callback)
        : loop_timers::TimerBase(interval, repeats, std::move(callback)), context_(context), loopAlive_(std::move(loopAlive)) {}

    ~GLibTimer() override {
        if (source_) {
            g_source_destroy(source_);
            g_source_unref(source_);
        }
    }

    void invalidate() override {
        GSource* old = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            valid_ = false;
            old = std::exchange(source_, nullptr);
        }
        release(old);
    }
    bool isValid() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return valid_;
    }
    double fireDate() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return fireDate_;
    }
    void setFireDate(double when) override {
        GSource* old = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            fireDate_ = when;
            if (!valid_) return;
            old = scheduleLocked();
        }
        release(old);
    }

    void start(double when) { setFireDate(when); }

private:
    // Replaces the pending source by one for fireDate_; answers the old one for release().
    GSource* scheduleLocked() {
        GSource* old = source_;
        GSource* source = g_timeout_source_new(delayMilliseconds(fireDate_ - monotonicSeconds()));
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        auto self = std::static_pointer_cast<GLibTimer>(shared_from_this());
        attachSource(source, context_, [self, source] {
            self->onSource(source);
            return false;
        });
        source_ = source;  // our reference
        return old;
    }

    static void release(GSource* source) {
        if (!source) return;
        g_source_destroy(source);
        g_source_unref(source);
    }

    void onSource(GSource* source) {
        // The loop that scheduled this timer is gone (the default context outlives it): its
        // owners went with it, so the timer ends without firing, as posted work does.
        if (!loopAlive_->load()) {
            invalidate();
            return;
        }
        GSource* old = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!valid_ || source_ != source) return;  // moved or invalidated meanwhile
            if (repeats_) {
                fireDate_ = nextFireDate(fireDate_, monotonicSeconds());
                old = scheduleLocked();
            } else {
                old = std::exchange(source_, nullptr);
            }
        }
        release(old);
        runCallback();
        if (!repeats_) invalidate();
    }

    GMainContext* const context_;
    const std::shared_ptr<std::atomic<bool>> loopAlive_;
    mutable std::mutex mutex_;
    double fireDate_ = 0;
    bool valid_ = true;
    GSource* source_ = nullptr;
};

}  // namespace

GLibMainLoop::GLibMainLoop() : impl_(std::make_unique<Impl>()) {}

GLibMainLoop::~GLibMainLoop() { impl_->alive->store(false); }

void GLibMainLoop::post(Task task) { postAfter(0, std::move(task)); }

void GLibMainLoop::postAfter(double seconds, Task task) {
    attachTask(impl_->context, delayMilliseconds(seconds), [alive = impl_->alive, task = std::move(task)] {
        if (alive->load()) task();
    });
}

std::shared_ptr<Timer> GLibMainLoop::scheduleTimer(double interval, bool repeats, Timer::Callback callback) {
    auto timer = std::make_shared<GLibTimer>(impl_->context, impl_->alive, interval, repeats, std::move(callback));
    timer->start(monotonicSeconds() + timer->timeInterval());
    return timer;
}

bool GLibMainLoop::isMainThread() const { return impl_->owner == std::this_thread::get_id(); }

double GLibMainLoop::now() const { return monotonicSeconds(); }

void GLibMainLoop::run() {
    GMainLoop* loop = g_main_loop_new(impl_->context, FALSE);
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->running.push_back(loop);
    }
    g_main_loop_run(loop);
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->running.erase(std::remove(impl_->running.begin(), impl_->running.end(), loop), impl_->running.end());
    }
    g_main_loop_unref(loop);
}

void GLibMainLoop::quit() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (!impl_->running.empty()) g_main_loop_quit(impl_->running.back());
}

bool GLibMainLoop::runUntil(const std::function<bool()>& condition, double timeoutSeconds) {
    if (condition()) return true;
    const double deadline = monotonicSeconds() + std::max(timeoutSeconds, 0.0);
    // One source that wakes the blocking iteration at the deadline.
    GSource* wake = g_timeout_source_new(delayMilliseconds(std::max(timeoutSeconds, 0.0)));
    attachSource(wake, impl_->context, [] { return false; });
    bool met = false;
    for (;;) {
        if (condition()) {
            met = true;
            break;
        }
        if (monotonicSeconds() >= deadline) break;
        g_main_context_iteration(impl_->context, TRUE);
    }
    g_source_destroy(wake);
    g_source_unref(wake);
    return met;
}

bool GLibMainLoop::runOnce() { return g_main_context_iteration(impl_->context, FALSE); }



}  // namespace platform
