#pragma once
// An owning pointer to a GObject: holds one reference and drops it when it goes.
//
// Widgets and other GInitiallyUnowned objects start with a floating reference; `sink()` turns it
// into ours. Objects handed to us with a full reference (the result of a *_finish call, a
// texture) are taken with `adopt()`; an object someone else owns is shared with `ref()`.

#include <glib-object.h>

#include <utility>

namespace gui {

template <typename T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    ~GObjectPtr() { reset(); }

    // Takes the full reference the caller already holds.
    static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
    // Takes the floating reference of a new widget (or adds one when it was not floating).
    static GObjectPtr sink(T* object) {
        if (object) g_object_ref_sink(G_OBJECT(object));
        return GObjectPtr(object);
    }
    // Adds a reference of our own to an object owned elsewhere.
    static GObjectPtr ref(T* object) {
        if (object) g_object_ref(G_OBJECT(object));
        return GObjectPtr(object);
    }

    GObjectPtr(const GObjectPtr& other) : object_(other.object_) {
        if (object_) g_object_ref(G_OBJECT(object_));
    }
    GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

    void reset() {
        if (T* old = std::exchange(object_, nullptr)) g_object_unref(G_OBJECT(old));
    }

private:
    explicit GObjectPtr(T* object) : object_(object) {}
    T* object_ = nullptr;
};

}  // namespace gui
