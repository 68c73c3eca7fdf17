// The floor of a page coming on screen: the same bytes the reader loaded, loaded into a web view
// of the reader's own kind (gui::GtkWebView, in the web machinery's session and web process, so
// its pictures and scripts come through the loopback proxy as the reader's do) that is already
// shown in a window, timed from the load to the end of the first frame that shows the page drawn
// (GtkWebView::hasDrawnPage, the test the reader's window asks). The page's bridge commands are
// refused and left unanswered, as no screen routes them here.
//
//   bench_page_floor --html FILE [--base URL] [--width W] [--height H] [--rounds N] [--hidden N]
//                    [--new-views N]
//
// Prints one line per load: "shown <ms>" for a view already shown, "hidden <ms>" for the same
// view hidden in its window since it was shown and shown again with the load, "new <ms>" for a
// view made for the load and put into the window then (as a screen's new page is). Needs a
// display.

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "GtkWebView.h"
#include "WebMachinery.h"
#include "platform/MainLoop.h"
#include "platform/ui/WebView.h"

namespace {

// Refuses the page's bridge commands, as the reader's pages' delegate does (it routes them; no
// screen is here to answer them).
class Refuser : public platform::WebViewDelegate {
public:
    bool shouldStartLoad(platform::WebView&, const platform::UrlRequest& request, platform::NavigationType) override {
        return !platform::WebView::isBridgeUrl(request.url);
    }
};

// Turns the loop until `done` holds or `seconds` pass; answers `done`.
template <typename Done>
bool spin(const Done& done, double seconds) {
    const gint64 end = g_get_monotonic_time() + gint64(seconds * 1e6);
    while (!done()) {
        if (g_get_monotonic_time() > end) return false;
        g_main_context_iteration(nullptr, TRUE);
    }
    return true;
}

// The end of the window's next painted frame.
bool nextFramePainted(GtkWidget* widget) {
    bool painted = false;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget);
    if (!clock) return false;
    const gulong handler = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](bool* flag) { *flag = true; }), &painted);
    gtk_widget_queue_draw(widget);
    const bool ok = spin([&] { return painted; }, 10);
    g_signal_handler_disconnect(clock, handler);
    return ok;
}

// Loads the page into `view` and answers the milliseconds to the end of the first painted frame
// that shows it drawn; -1 when it was not drawn within 20 s.
double timeLoad(gui::GtkWebView& view, GtkWidget* window, const std::string& html, const platform::Url& base,
                gint64 start) {
    view.loadHTMLString(platform::SharedText(html), base);
    // The page drawn before counts until the new one is in.
    if (!spin([&] { return !view.hasDrawnPage(); }, 20)) return -1;
    if (!spin([&] { return view.hasDrawnPage(); }, 20)) return -1;
    if (!nextFramePainted(window)) return -1;
    return (g_get_monotonic_time() - start) / 1e3;
}

}  // namespace

int main(int argc, char** argv) {
    std::string htmlPath, base;
    int width = 768, height = 1004, rounds = 6, newViews = 3, hiddenRounds = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i], value = argv[i + 1];
        if (option == "--html") htmlPath = value;
        else if (option == "--base") base = value;
        else if (option == "--width") width = std::atoi(value.c_str());
        else if (option == "--height") height = std::atoi(value.c_str());
        else if (option == "--rounds") rounds = std::atoi(value.c_str());
        else if (option == "--new-views") newViews = std::atoi(value.c_str());
        else if (option == "--hidden") hiddenRounds = std::atoi(value.c_str());
        else {
            std::fprintf(stderr, "bench_page_floor: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    gchar* text = nullptr;
    gsize length = 0;
    if (htmlPath.empty() || !g_file_get_contents(htmlPath.c_str(), &text, &length, nullptr)) {
        std::fprintf(stderr, "bench_page_floor: --html FILE names no readable file\n");
        return 2;
    }
    const std::string html(text, length);
    g_free(text);
    if (!gtk_init_check()) {
        std::fprintf(stderr, "bench_page_floor: no display\n");
        return 2;
    }
    platform::MainLoop::setMain(std::make_shared<platform::GLibMainLoop>());
    if (auto error = gui::installWebMachinery())
        std::fprintf(stderr, "bench_page_floor: pages load without the proxy: %s\n", error->localizedDescription().c_str());
    const platform::Url baseUrl(base == "file:///zelvo-page/" ? "" : base);

    GtkWidget* window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    Refuser refuser;
    const platform::Rect frame(0, 0, width, height);
    auto put = [&](gui::GtkWebView& view) {
        view.setDelegate(&refuser);
        gtk_widget_set_size_request(view.widget(), width, height);
        gtk_window_set_child(GTK_WINDOW(window), view.widget());
    };
    auto shown = std::make_shared<gui::GtkWebView>(frame);
    put(*shown);
    gtk_window_present(GTK_WINDOW(window));
    // Shown once before it is timed: the view is on screen with a page drawn.
    if (timeLoad(*shown, window, html, baseUrl, g_get_monotonic_time()) < 0) {
        std::fprintf(stderr, "bench_page_floor: the page was not drawn\n");
        return 1;
    }
    for (int i = 0; i < rounds; ++i) {
        const double ms = timeLoad(*shown, window, html, baseUrl, g_get_monotonic_time());
        std::printf("shown %.0f\n", ms);
        std::fflush(stdout);
    }
    for (int i = 0; i < hiddenRounds; ++i) {
        gtk_widget_set_visible(shown->widget(), FALSE);
        nextFramePainted(window);
        const gint64 start = g_get_monotonic_time();
        gtk_widget_set_visible(shown->widget(), TRUE);
        const double ms = timeLoad(*shown, window, html, baseUrl, start);
        std::printf("hidden %.0f\n", ms);
        std::fflush(stdout);
    }
    for (int i = 0; i < newViews; ++i) {
        const gint64 start = g_get_monotonic_time();
        auto fresh = std::make_shared<gui::GtkWebView>(frame);
        put(*fresh);
        shown->setDelegate(nullptr);
        shown = fresh;
        const double ms = timeLoad(*shown, window, html, baseUrl, start);
        std::printf("new %.0f\n", ms);
        std::fflush(stdout);
    }
    shown->setDelegate(nullptr);
    gtk_window_set_child(GTK_WINDOW(window), nullptr);
    shown.reset();
    gtk_window_destroy(GTK_WINDOW(window));
    gui::uninstallWebMachinery();
    return 0;
}
