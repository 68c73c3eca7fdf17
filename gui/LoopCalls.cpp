/*
 * Turns a C++ function into a one-shot source on a GLib context. Both entry points share one
 * helper and differ in the source they make and in who keeps its reference.
 */
#include "LoopCalls.h"

#include <algorithm>
#include <utility>

#include "platform/MainLoop.h"

namespace gui {

namespace {

GSource* attachOnce(GSource* source, GMainContext* context, std::function<void()> function) {
    using Box = platform::detail::CallbackBox<gboolean>;
    auto* box = new Box;
    box->fn = [function = std::move(function)]() -> gboolean {
        function();
        return G_SOURCE_REMOVE;
    };
    box->fallback = G_SOURCE_REMOVE;
    g_source_set_callback(source, &Box::call, box, &Box::destroy);
    g_source_attach(source, context);
    return source;
}

}  // namespace

void invokeOn(GMainContext* context, std::function<void()> function) {
    // Attaching gave the context its own reference, so the source lives on until it has run.
    g_source_unref(attachOnce(g_idle_source_new(), context, std::move(function)));
}

GSource* timerOn(GMainContext* context, double seconds, std::function<void()> function) {
    // Adding 0.5 rounds to the nearest millisecond: 0.0127 s gives 13.2, cut to 13. Negative times
    // become 0.
    const auto milliseconds = static_cast<guint>(std::max(0.0, seconds) * 1000.0 + 0.5);
    return attachOnce(g_timeout_source_new(milliseconds), context, std::move(function));
}

}  // namespace gui
