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
#include <memory>
#include <string>

#include "FloorOptions.h"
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

// Loads the page into `view` and answers the milliseconds to the end of the first painted frame
// that shows it drawn; -1 when it was not drawn within 20 s.
double timeLoad(gui::GtkWebView& view, GtkWidget* window, const std::string& html, const platform::Url& base,
                gint64 start) {
    view.loadHTMLString(platform::SharedText(html), base);
    // The page drawn before counts until the new one is in.
    if (!bench::spinUntil([&] { return !view.hasDrawnPage(); }, 20)) return -1;
    if (!bench::spinUntil([&] { return view.hasDrawnPage(); }, 20)) return -1;
    if (!bench::nextFramePainted(window)) return -1;
    return (g_get_monotonic_time() - start) / 1e3;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = bench::readFloorOptions(argc, argv, "bench_page_floor", true);
    if (!options) return 2;
    const std::string& html = options->html;
    const std::string& base = options->base;
    const int width = options->width, height = options->height, rounds = options->rounds;
    const int newViews = options->newViews, hiddenRounds = options->hiddenRounds;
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
        bench::nextFramePainted(window);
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
