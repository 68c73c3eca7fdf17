#pragma once
// The main thread's loop: every screen, web view, timer and most delegates run on it.
//
// The program runs a GLib main context (GLibMainLoop); tests run a ManualMainLoop whose clock is
// virtual: nothing sleeps, a test advances time and the due work runs in order.

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

namespace platform {

using Task = std::function<void()>;

class MainLoop;

// A timer on the main loop. Fire date is in the loop's clock (MainLoop::now()).
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Callback = std::function<void(Timer&)>;
    virtual ~Timer() = default;
    virtual void invalidate() = 0;               // never fires again; safe from its own callback
    virtual bool isValid() const = 0;
    virtual double fireDate() const = 0;         // absolute, loop clock
    virtual void setFireDate(double when) = 0;   // moves the next firing
    virtual double timeInterval() const = 0;
    virtual bool repeats() const = 0;
    virtual void fire() = 0;                     // runs the callback now (a one-shot timer then ends)
};

class MainLoop {
public:
    virtual ~MainLoop() = default;

    // The process's loop. Defaults to a GLibMainLoop made on first use, whose main thread is the
    // process's first thread (the one that ran main()) even when a worker asks first; tests
    // install a ManualMainLoop with setMain().
    static MainLoop& main();
    static void setMain(std::shared_ptr<MainLoop> loop);
    static std::shared_ptr<MainLoop> mainShared();

    // Runs `task` on the main thread on a later loop turn (never inline). Thread-safe. Work still
    // waiting when its loop is destroyed does not run.
    virtual void post(Task task) = 0;
    // Runs `task` on the main thread `seconds` from now. Thread-safe.
    virtual void postAfter(double seconds, Task task) = 0;
    // A timer firing `interval` seconds from now (and every `interval` when repeating).
    virtual std::shared_ptr<Timer> scheduleTimer(double interval, bool repeats, Timer::Callback callback) = 0;

    virtual bool isMainThread() const = 0;
    // Seconds on this loop's monotonic clock (virtual time in a ManualMainLoop).
    virtual double now() const = 0;

    // Runs until quit().
    virtual void run() = 0;
    virtual void quit() = 0;
    // Runs loop turns until `condition` is true (checked after every turn) or `timeoutSeconds` of
    // loop time pass. Answers whether the condition became true.
    virtual bool runUntil(const std::function<bool()>& condition, double timeoutSeconds) = 0;
    // Runs what is due now, without waiting. Answers whether anything ran.
    virtual bool runOnce() = 0;
};

// Runs on the main thread and waits; runs inline when already on the main thread. An exception
// thrown by the task is rethrown to the caller.
//
// From another thread the task is posted and the caller blocks until the main thread has run it,
// so the main thread must be turning its loop: in the program the GLib loop is; in tests the test
// thread (the ManualMainLoop's main thread) runs runUntil()/drain()/advance() while a worker waits
// here, e.g. `loop->runUntil([&] { return done; }, 5)`. A main thread that blocks on the worker
// instead (joining it, waiting on a queue without turning the loop) deadlocks, as on any platform.
void runOnMainAndWait(const Task& task);
// Posts to the main thread (a later loop turn, even when called on the main thread).
void runOnMain(Task task);

// Work in flight on threads of our own (operation and dispatch queues count each queued task until
// it has ended). A ManualMainLoop waiting in runUntil()/run() with nothing due keeps waiting in real
// time while this is above zero, since a worker may still post to the main thread; only when no
// work is in flight does it move virtual time on.
struct BackgroundWork {
    static void began();
    static void ended();
    static int inFlight();
};

// A loop with virtual time for tests. Tasks posted from other threads are picked up by the next
// runOnce()/advance()/runUntil() on the thread that owns the loop.
//
// Clock: starts at 0 and moves only in advance(), runUntil() and run(). runUntil(condition, t)
// runs what is due now; while any BackgroundWork is in flight it then waits in real time (at most
// t seconds in all) for posts from queue threads, since virtual time only moves when nothing else
// can happen; then it jumps the clock to the next task or timer within t, or to the end of t and
// answers. run() does the same without an end and returns after quit() or when nothing is left:
// no task, no valid timer, no background work.
class ManualMainLoop : public MainLoop {
public:
    ManualMainLoop();
    ~ManualMainLoop() override;

    void post(Task task) override;
    void postAfter(double seconds, Task task) override;
    std::shared_ptr<Timer> scheduleTimer(double interval, bool repeats, Timer::Callback callback) override;
    bool isMainThread() const override;
    double now() const override;
    void run() override;
    void quit() override;
    bool runUntil(const std::function<bool()>& condition, double timeoutSeconds) override;
    bool runOnce() override;

    // Moves virtual time forward by `seconds`, running every task and timer that falls due, in
    // order of due time (posting order for equal times).
    void advance(double seconds);
    // Runs everything due now, including what that work posts for now. Answers how many ran.
    int drain();
    // Number of tasks and valid timers still waiting.
    size_t pendingCount() const;
    // Makes the calling thread the loop's main thread.
    void adoptCurrentThread();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The program's loop on GLib's default main context. runUntil() sleeps in the context between
// turns: a worker that changes what the condition reads posts to the loop (runOnMain) to wake it.
class GLibMainLoop : public MainLoop {
public:
    GLibMainLoop();
    ~GLibMainLoop() override;

    void post(Task task) override;
    void postAfter(double seconds, Task task) override;
    std::shared_ptr<Timer> scheduleTimer(double interval, bool repeats, Timer::Callback callback) override;
    bool isMainThread() const override;
    double now() const override;
    void run() override;
    void quit() override;
    bool runUntil(const std::function<bool()>& condition, double timeoutSeconds) override;
    bool runOnce() override;

private:
    friend class MainLoop;  // a loop made on first use belongs to the process's first thread
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

namespace detail {

void logCallbackException(const char* what);

// Owns the std::function behind one C callback (a GLib source, a GObject signal). The C side gets
// the box as its user data, `call` as the function and `destroy` / `destroyClosure` as the
// destroy notify, so the function lives exactly as long as the C registration. No exception
// crosses back into C: it is logged and `fallback` is answered.
template <typename R, typename... Args>
struct CallbackBox {
    std::function<R(Args...)> fn;
    R fallback{};

    static R call(Args... args, void* data) noexcept {
        auto* box = static_cast<CallbackBox*>(data);
        try {
            return box->fn(args...);
        } catch (const std::exception& e) {
            logCallbackException(e.what());
        } catch (...) {
            logCallbackException("unknown exception");
        }
        return box->fallback;
    }
    static void destroy(void* data) noexcept { delete static_cast<CallbackBox*>(data); }
    template <typename Closure>
    static void destroyClosure(void* data, Closure) noexcept { delete static_cast<CallbackBox*>(data); }
};

template <typename... Args>
struct CallbackBox<void, Args...> {
    std::function<void(Args...)> fn;

    static void call(Args... args, void* data) noexcept {
        auto* box = static_cast<CallbackBox*>(data);
        try {
            box->fn(args...);
        } catch (const std::exception& e) {
            logCallbackException(e.what());
        } catch (...) {
            logCallbackException("unknown exception");
        }
    }
    static void destroy(void* data) noexcept { delete static_cast<CallbackBox*>(data); }
    template <typename Closure>
    static void destroyClosure(void* data, Closure) noexcept { delete static_cast<CallbackBox*>(data); }
};

}  // namespace detail

}  // namespace platform
