// The engine's own floor: a stand-alone GTK 4 + WebKit program, nothing of the reader in it,
// that loads the same bytes into a web view already shown in its window and times each load to
// the end of the first window frame that shows the page drawn. Set beside bench_page_floor (the
// reader's kind of view) and the reader's own visits, it tells what the engine takes from what
// the reader adds.
//
// A page counts as drawn as the reader counts it: its load has finished, two of its animation
// frames have run (the second runs once the first was drawn), and the widget has had a frame from
// the engine since the load finished; the window's next painted frame then shows it. Bridge
// commands ("http://appsurl/…") are refused and left unanswered; pictures and scripts load
// straight from their addresses.
//
//   bench_minimal_floor --html FILE [--base URL] [--width W] [--height H] [--rounds N]
//
// Prints "minimal <ms>" per load. Needs a display.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "FloorOptions.h"

namespace {

struct Run {
    WebKitWebView* view = nullptr;
    GtkWidget* window = nullptr;
    bool finished = false;    // the load finished
    bool failed = false;
    int framesSinceFinish = 0;
    int answer = -1;          // the animation frames' answer: 1 ran, 0 not
};

gboolean refuseBridge(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri && std::strncmp(uri, "http://appsurl/", 15) == 0) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

void askFrames(Run& run) {
    static const char kTwoFrames[] =
        "return new Promise(function (done) {"
        " setTimeout(function () { done(false); }, 1000);"
        " requestAnimationFrame(function () { requestAnimationFrame(function () { done(true); }); }); });";
    run.answer = -1;
    webkit_web_view_call_async_javascript_function(
        run.view, kTwoFrames, -1, nullptr, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            auto* run = static_cast<Run*>(data);
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            run->answer = value && jsc_value_to_boolean(value) ? 1 : 0;
            if (value) g_object_unref(value);
        },
        &run);
}

// Loads the page and answers the milliseconds from `start` to the end of the first painted frame
// that shows it drawn; -1 when it was not drawn within 20 s.
double timeLoad(Run& run, const std::string& html, const std::string& base, gint64 start) {
    run.finished = run.failed = false;
    GBytes* bytes = g_bytes_new(html.data(), html.size());
    webkit_web_view_load_bytes(run.view, bytes, "text/html", "UTF-8", base.c_str());
    g_bytes_unref(bytes);
    if (!bench::spinUntil([&] { return run.finished; }, 20) || run.failed) return -1;
    run.framesSinceFinish = 0;
    do {
        askFrames(run);
        if (!bench::spinUntil([&] { return run.answer >= 0; }, 20)) return -1;
    } while (run.answer != 1);
    // The frame the animation frames drew reaches the widget.
    if (!bench::spinUntil([&] { return run.framesSinceFinish > 0; }, 20)) return -1;
    const bool ok = bench::nextFramePainted(run.window);
    return ok ? (g_get_monotonic_time() - start) / 1e3 : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = bench::readFloorOptions(argc, argv, "bench_minimal_floor", false);
    if (!options) return 2;
    const std::string& html = options->html;
    const std::string base = options->base.empty() ? "file:///zelvo-page/" : options->base;
    const int width = options->width, height = options->height, rounds = options->rounds;
    if (!gtk_init_check()) {
        std::fprintf(stderr, "bench_minimal_floor: no display\n");
        return 2;
    }

    Run run;
    run.window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(run.window), width, height);
    gtk_window_set_resizable(GTK_WINDOW(run.window), FALSE);
    run.view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    g_signal_connect(run.view, "decide-policy", G_CALLBACK(refuseBridge), nullptr);
    g_signal_connect(run.view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                         if (event == WEBKIT_LOAD_FINISHED) static_cast<Run*>(data)->finished = true;
                     }),
                     &run);
    g_signal_connect(run.view, "load-failed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer data) -> gboolean {
                         static_cast<Run*>(data)->failed = true;
                         return FALSE;
                     }),
                     &run);
    GdkPaintable* frames = gtk_widget_paintable_new(GTK_WIDGET(run.view));
    g_signal_connect_swapped(frames, "invalidate-contents", G_CALLBACK(+[](Run* run) { ++run->framesSinceFinish; }), &run);
    gtk_widget_set_size_request(GTK_WIDGET(run.view), width, height);
    gtk_window_set_child(GTK_WINDOW(run.window), GTK_WIDGET(run.view));
    gtk_window_present(GTK_WINDOW(run.window));

    // Shown once before it is timed: the view is on screen with a page drawn.
    if (timeLoad(run, html, base, g_get_monotonic_time()) < 0) {
        std::fprintf(stderr, "bench_minimal_floor: the page was not drawn\n");
        return 1;
    }
    int status = 0;
    for (int i = 0; i < rounds; ++i) {
        const double ms = timeLoad(run, html, base, g_get_monotonic_time());
        if (ms < 0) status = 1;
        std::printf("minimal %.0f\n", ms);
        std::fflush(stdout);
    }
    g_object_unref(frames);
    gtk_window_destroy(GTK_WINDOW(run.window));
    return status;
}
