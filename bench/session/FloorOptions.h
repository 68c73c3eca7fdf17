#pragma once
// What the two floor programs share: their command line (--html FILE [--base URL] [--width W]
// [--height H] [--rounds N], and for bench_page_floor --new-views N and --hidden N), the page's
// bytes it names, and their waits. Header only: the stand-alone program links none of the
// reader's code.

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace bench {

struct FloorOptions {
    std::string html;  // the page's bytes
    std::string base;
    int width = 768, height = 1004, rounds = 6, newViews = 3, hiddenRounds = 0;
};

// The options, or nothing after a message on standard error. `program` names the program in the
// message; `withViews` takes --new-views and --hidden.
inline std::optional<FloorOptions> readFloorOptions(int argc, char** argv, const char* program, bool withViews) {
    FloorOptions options;
    std::string htmlPath;
    for (int i = 1; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s: %s has no value\n", program, option.c_str());
            return std::nullopt;
        }
        const std::string value = argv[i + 1];
        if (option == "--html") htmlPath = value;
        else if (option == "--base") options.base = value;
        else if (option == "--width") options.width = std::atoi(value.c_str());
        else if (option == "--height") options.height = std::atoi(value.c_str());
        else if (option == "--rounds") options.rounds = std::atoi(value.c_str());
        else if (withViews && option == "--new-views") options.newViews = std::atoi(value.c_str());
        else if (withViews && option == "--hidden") options.hiddenRounds = std::atoi(value.c_str());
        else {
            std::fprintf(stderr, "%s: unknown option %s\n", program, option.c_str());
            return std::nullopt;
        }
    }
    gchar* text = nullptr;
    gsize length = 0;
    if (htmlPath.empty() || !g_file_get_contents(htmlPath.c_str(), &text, &length, nullptr)) {
        std::fprintf(stderr, "%s: --html FILE names no readable file\n", program);
        return std::nullopt;
    }
    options.html.assign(text, length);
    g_free(text);
    return options;
}

// Turns the default main context until `done()` holds or `seconds` pass; answers `done()`.
template <typename Done>
bool spinUntil(const Done& done, double seconds) {
    const gint64 end = g_get_monotonic_time() + gint64(seconds * 1e6);
    while (!done()) {
        if (g_get_monotonic_time() > end) return false;
        g_main_context_iteration(nullptr, TRUE);
    }
    return true;
}

// The end of the next painted frame of `widget`'s window; false when none came within 10 s.
inline bool nextFramePainted(GtkWidget* widget) {
    bool painted = false;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget);
    if (!clock) return false;
    const gulong handler = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](bool* flag) { *flag = true; }), &painted);
    gtk_widget_queue_draw(widget);
    const bool ok = spinUntil([&] { return painted; }, 10);
    g_signal_handler_disconnect(clock, handler);
    return ok;
}

}  // namespace bench
