/*
 * Ties the lifetime of GLib callbacks to C++ objects. A signal connection holds its object only
 * weakly, so it neither keeps the object alive nor touches it once gone; a source handle owns a
 * reference to its source and destroys it on cancel. In both, disconnecting or cancelling twice
 * does nothing the second time.
 */
#include "CCallback.h"

namespace gui {

// ---- SignalConnection ----------------------------------------------------------------------------

void SignalConnection::WeakRefDeleter::operator()(GWeakRef* ref) const {
    // GLib tracks the address of an initialised weak reference, so it must be cleared before its
    // memory is freed.
    g_weak_ref_clear(ref);
    delete ref;
}

SignalConnection::SignalConnection(gpointer instance, gulong handlerId)
    : instance_(new GWeakRef), handlerId_(handlerId) {
    g_weak_ref_init(instance_.get(), instance);
}

bool SignalConnection::isConnected() const {
    if (!instance_ || handlerId_ == 0) return false;
    // Getting the weak reference yields a strong one, or null once the object is gone; it is
    // dropped again below.
    GObject* object = static_cast<GObject*>(g_weak_ref_get(instance_.get()));
    if (!object) return false;
    bool connected = g_signal_handler_is_connected(object, handlerId_);
    g_object_unref(object);
    return connected;
}

void SignalConnection::disconnect() {
    if (!instance_) return;
    if (GObject* object = static_cast<GObject*>(g_weak_ref_get(instance_.get()))) {
        if (handlerId_ != 0 && g_signal_handler_is_connected(object, handlerId_)) {
            g_signal_handler_disconnect(object, handlerId_);
        }
        g_object_unref(object);
    }
    instance_.reset();
    handlerId_ = 0;
}

// ---- SourceHandle ----------------------------------------------------------------------------

SourceHandle SourceHandle::attach(GSource* source, std::function<bool()> function) {
    using Source = BoxFor<gboolean()>;
    auto* box = Source::make(
        [function = std::move(function)]() -> gboolean { return function() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE; },
        G_SOURCE_REMOVE);
    g_source_set_callback(source, &Source::Box::call, box, &Source::Box::destroy);
    g_source_attach(source, nullptr);
    SourceHandle handle;
    // Attaching took the context's own reference. Holding ours lets isActive ask about the source
    // even after it has run out.
    handle.source_ = source;  // keeps the reference g_*_source_new gave us
    return handle;
}

SourceHandle SourceHandle::timeout(double seconds, std::function<bool()> function) {
    // Rounds to the nearest millisecond: 0.0015 s becomes 2. Negative delays become 0, as the
    // unsigned cast could not hold them.
    guint milliseconds = seconds <= 0 ? 0 : static_cast<guint>(seconds * 1000.0 + 0.5);
    return attach(g_timeout_source_new(milliseconds), std::move(function));
}

SourceHandle SourceHandle::idle(std::function<bool()> function) {
    return attach(g_idle_source_new(), std::move(function));
}

bool SourceHandle::isActive() const { return source_ && !g_source_is_destroyed(source_); }

void SourceHandle::cancel() {
    // The member is emptied first because destroying the source can free the function and what it
    // captured, which may lead back here.
    if (GSource* source = std::exchange(source_, nullptr)) {
        g_source_destroy(source);
        g_source_unref(source);
    }
}

// ---- async results -----------------------------------------------------------------------------

std::pair<GAsyncReadyCallback, gpointer> asyncCallback(std::function<void(GObject*, GAsyncResult*)> function) {
    using Ready = BoxFor<void(GObject*, GAsyncResult*)>;
    return {&Ready::callOnce, Ready::make(std::move(function))};
}

}  // namespace gui
