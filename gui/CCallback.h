#pragma once
// How C code (GObject signals, GLib sources, async results, draw and tick functions) calls back
// into the GUI's C++.
//
// Every callback goes through the platform's one trampoline, platform::detail::CallbackBox: it
// owns the std::function, catches every exception before returning to C (logged; the fallback
// value is answered) and is freed by the C side's destroy notify. On top of it: a
// SignalConnection disconnects its handler when its owner goes; a SourceHandle destroys its
// timeout or idle; an async result runs its function once and frees it.

#include <gio/gio.h>
#include <glib-object.h>

#include <functional>
#include <memory>
#include <utility>

#include "platform/MainLoop.h"

namespace gui {

// The box for a C signature R(Args...) (without the trailing user data).
template <typename Sig>
struct BoxFor;
template <typename R, typename... Args>
struct BoxFor<R(Args...)> {
    using Box = platform::detail::CallbackBox<R, Args...>;
    using Function = std::function<R(Args...)>;
    using Fallback = std::conditional_t<std::is_void_v<R>, bool, R>;

    static Box* make(Function function, Fallback fallback = Fallback{}) {
        auto* box = new Box;
        box->fn = std::move(function);
        if constexpr (!std::is_void_v<R>) box->fallback = fallback;
        return box;
    }
    // For a call that comes exactly once (an async result): frees the box after it.
    static R callOnce(Args... args, void* data) noexcept {
        std::unique_ptr<Box> box(static_cast<Box*>(data));
        return Box::call(args..., data);
    }
};

// A connected signal handler; disconnects on destruction unless the object is already gone.
class SignalConnection {
public:
    SignalConnection() = default;
    ~SignalConnection() { disconnect(); }
    SignalConnection(SignalConnection&& other) noexcept = default;
    SignalConnection& operator=(SignalConnection&& other) noexcept {
        if (this != &other) {
            disconnect();
            instance_ = std::move(other.instance_);
            handlerId_ = std::exchange(other.handlerId_, 0);
        }
        return *this;
    }
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;

    // Connects `function` to `signal` of `instance`. Sig is the signal's C signature without the
    // trailing user data, e.g. gboolean(WebKitWebView*, WebKitPolicyDecision*,
    // WebKitPolicyDecisionType). `fallback` is answered when the function throws.
    template <typename Sig>
    static SignalConnection connect(gpointer instance, const char* signal, typename BoxFor<Sig>::Function function,
                                    typename BoxFor<Sig>::Fallback fallback = {}) {
        return connectWith<Sig>(instance, signal, std::move(function), fallback, GConnectFlags(0));
    }
    // The same, run after the handlers connected by connect() (G_CONNECT_AFTER).
    template <typename Sig>
    static SignalConnection connectAfter(gpointer instance, const char* signal, typename BoxFor<Sig>::Function function,
                                         typename BoxFor<Sig>::Fallback fallback = {}) {
        return connectWith<Sig>(instance, signal, std::move(function), fallback, G_CONNECT_AFTER);
    }

    bool isConnected() const;
    void disconnect();

private:
    struct WeakRefDeleter {
        void operator()(GWeakRef* ref) const;
    };
    SignalConnection(gpointer instance, gulong handlerId);
    template <typename Sig>
    static SignalConnection connectWith(gpointer instance, const char* signal, typename BoxFor<Sig>::Function function,
                                        typename BoxFor<Sig>::Fallback fallback, GConnectFlags flags) {
        using Box = typename BoxFor<Sig>::Box;
        Box* box = BoxFor<Sig>::make(std::move(function), fallback);
        gulong id = g_signal_connect_data(instance, signal, G_CALLBACK(&Box::call), box,
                                          &Box::template destroyClosure<GClosure*>, flags);
        return SignalConnection(instance, id);
    }

    std::unique_ptr<GWeakRef, WeakRefDeleter> instance_;
    gulong handlerId_ = 0;
};

// An attached GLib source (timeout or idle) on the default main context, destroyed with its
// handle. The function answers whether the source should run again.
class SourceHandle {
public:
    SourceHandle() = default;
    ~SourceHandle() { cancel(); }
    SourceHandle(SourceHandle&& other) noexcept : source_(std::exchange(other.source_, nullptr)) {}
    SourceHandle& operator=(SourceHandle&& other) noexcept {
        if (this != &other) {
            cancel();
            source_ = std::exchange(other.source_, nullptr);
        }
        return *this;
    }
    SourceHandle(const SourceHandle&) = delete;
    SourceHandle& operator=(const SourceHandle&) = delete;

    static SourceHandle timeout(double seconds, std::function<bool()> function);
    static SourceHandle idle(std::function<bool()> function);

    bool isActive() const;
    void cancel();

private:
    static SourceHandle attach(GSource* source, std::function<bool()> function);
    GSource* source_ = nullptr;
};

// Callback and user data for a GAsyncReadyCallback that runs `function` once. The function must
// not reach an object that may be gone by then: capture shared state, and cancel the call's
// GCancellable when the owner goes.
std::pair<GAsyncReadyCallback, gpointer> asyncCallback(std::function<void(GObject*, GAsyncResult*)> function);

}  // namespace gui
