/*
 * Two timers on one main context share a timestamp and a flag, and between them move an event
 * source down and back up in priority. The low timer stamps the time it last ran; the high one
 * compares that stamp with the clock and lowers the source when it is too old. The low timer's
 * next run ends the yielding, so each lowering lasts until one full pass below it.
 */
#include "InputFairness.h"

#include <string_view>

#include "platform/Log.h"

namespace gui {

namespace {

constexpr guint kHeartbeatMs = 20;
constexpr guint kWatchMs = 25;

GSource* attachTimeout(GMainContext* context, guint ms, int priority, GSourceFunc call, gpointer data) {
    GSource* source = g_timeout_source_new(ms);
    g_source_set_priority(source, priority);
    g_source_set_callback(source, call, data, nullptr);
    g_source_attach(source, context);
    return source;
}

}  // namespace

// The source is referenced so that it can still be asked whether it was destroyed. The beat time
// starts at now, so the first watch does not take a fresh object for a starved one.
InputFairness::InputFairness(GMainContext* context, GSource* input)
    : context_(context), input_(g_source_ref(input)), inputPriority_(g_source_get_priority(input)),
      lastBeat_(g_get_monotonic_time()) {
    heartbeat_ = attachTimeout(context_, kHeartbeatMs, kHeartbeatPriority, +[](gpointer self) -> gboolean {
        static_cast<InputFairness*>(self)->beat();
        return G_SOURCE_CONTINUE;
    }, this);
    // Above every other priority, so that it sees the starving however busy the loop is.
    watchdog_ = attachTimeout(context_, kWatchMs, G_PRIORITY_HIGH, +[](gpointer self) -> gboolean {
        static_cast<InputFairness*>(self)->watch();
        return G_SOURCE_CONTINUE;
    }, this);
}

InputFairness::~InputFairness() {
    // Both timers hold a bare pointer to this object, so they are destroyed before its members go.
    for (GSource* source : {heartbeat_, watchdog_}) {
        g_source_destroy(source);
        g_source_unref(source);
    }
    // A source left lowered would stay behind the drawing and the engine for good.
    if (yielding_ && !g_source_is_destroyed(input_)) g_source_set_priority(input_, inputPriority_);
    g_source_unref(input_);
}

void InputFairness::beat() {
    lastBeat_ = g_get_monotonic_time();
    if (!yielding_) return;
    yielding_ = false;
    if (!g_source_is_destroyed(input_)) g_source_set_priority(input_, inputPriority_);
}

void InputFairness::watch() {
    if (yielding_ || g_source_is_destroyed(input_)) return;
    // With a 25 ms watch, starving is noticed roughly 150 to 175 ms after the last beat. The
    // heartbeat is long overdue by then, so it is ready at once and runs ahead of the lowered
    // source.
    if (g_get_monotonic_time() - lastBeat_ < static_cast<gint64>(kStarvedSeconds * G_USEC_PER_SEC)) return;
    yielding_ = true;
    ++yields_;
    g_source_set_priority(input_, kYieldingPriority);
}

GSource* InputFairness::findDisplayEventSource(GMainContext* context) {
    // GLib lists no sources; their ids count up from 1, so a new source's id bounds the search.
    GSource* probe = g_idle_source_new();
    const guint last = g_source_attach(probe, context);
    g_source_destroy(probe);
    g_source_unref(probe);
    // The probe was destroyed before it could run; its id is just the upper bound, and gaps left
    // by removed sources give null.
    for (guint id = 1; id < last; ++id) {
        GSource* source = g_main_context_find_source_by_id(context, id);
        const char* name = source ? g_source_get_name(source) : nullptr;
        if (!name) continue;
        const std::string_view text(name);
        // The backend's name stands between the two parts, and more text may follow, hence a
        // search instead of an exact match.
        if (text.starts_with("GDK ") && text.find(" Event source") != std::string_view::npos) return source;
    }
    return nullptr;
}

std::unique_ptr<InputFairness> InputFairness::forDisplay() {
    GMainContext* context = g_main_context_default();
    GSource* input = findDisplayEventSource(context);
    if (!input) {
        ZVLog("[UI] no display event source found: input may hold the web engine's work while it floods");
        return nullptr;
    }
    return std::make_unique<InputFairness>(context, input);
}

}  // namespace gui
