#pragma once
// Calls onto a GLib main context from any thread, through the platform's one callback wrapper.

#include <glib.h>

#include <functional>

namespace gui {

// Runs `function` once on `context`'s loop (nullptr: the default context, the GUI's main loop).
void invokeOn(GMainContext* context, std::function<void()> function);
// A one-shot timer on `context`; the caller owns the returned source (g_source_destroy and
// g_source_unref it when done).
GSource* timerOn(GMainContext* context, double seconds, std::function<void()> function);

}  // namespace gui
