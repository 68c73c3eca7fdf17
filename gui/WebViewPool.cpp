#include "WebViewPool.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "CCallback.h"
#include "GtkWebView+Parts.h"
#include "WebMachinery.h"
#include "platform/Log.h"
#include "platform/Url.h"

namespace gui {

namespace {

struct Kept {
    GObjectPtr<WebKitWebView> view;
    bool blanked = false;  // its empty page was asked for
    bool ready = false;    // its empty page is in
    bool gone = false;     // its process ended or its empty page failed: let go at the next turn of the pool
    std::vector<SignalConnection> connections;
};

std::vector<std::unique_ptr<Kept>>& keptViews() {
    static std::vector<std::unique_ptr<Kept>> views;
    return views;
}

// Lets go the views found unusable (not from their own signal handlers, which run inside them).
void dropGone() {
    auto& views = keptViews();
    views.erase(std::remove_if(views.begin(), views.end(), [](const auto& kept) { return kept->gone; }), views.end());
}

GtkWidget* widgetOf(const Kept& kept) { return GTK_WIDGET(kept.view.get()); }

bool isReady(const Kept& kept) { return kept.ready && !kept.gone && !gtk_widget_get_parent(widgetOf(kept)); }

// The empty page, handed over as the program's pages are (so that it leaves no history either).
void blank(Kept& kept) {
    kept.blanked = true;
    GBytes* bytes = g_bytes_new_static(" ", 1);
    const std::string base = contentUrlText(platform::Url());
    webkit_web_view_load_bytes(kept.view.get(), bytes, "text/html", "UTF-8", base.c_str());
    g_bytes_unref(bytes);
}

// Whether `view` can pass for a view made now: the machinery's process and session, a page
// process alive, no history.
// How many web views an engine view served after the one it was made for.
constexpr const char* kServicesKey = "zv-kept-view-services";
unsigned servicesOf(WebKitWebView* view) { return GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(view), kServicesKey)); }

bool passesForNew(WebKitWebView* view) {
    WebKitWebView* processPage = webProcessPage();
    if (!processPage || webkit_web_view_get_context(view) != webkit_web_view_get_context(processPage) ||
        webkit_web_view_get_network_session(view) != webNetworkSession())
        return false;
    if (webkit_back_forward_list_get_length(webkit_web_view_get_back_forward_list(view)) != 0) return false;
    // A page the engine made in the web process (the gain) whose process runs.
    return webkit_web_view_get_uri(view) != nullptr;
}

}  // namespace

GObjectPtr<WebKitWebView> takeKeptEngineView() {
    dropGone();
    auto& views = keptViews();
    auto found = std::find_if(views.begin(), views.end(), [](const auto& kept) { return isReady(*kept); });
    if (found == views.end()) return {};
    std::unique_ptr<Kept> kept = std::move(*found);
    views.erase(found);
    kept->connections.clear();
    g_object_set_data(G_OBJECT(kept->view.get()), kServicesKey, GUINT_TO_POINTER(servicesOf(kept->view.get()) + 1));
    ZVLog("[WEBVIEW] a new web view takes a kept engine view (%zu more kept)", views.size());
    return std::move(kept->view);
}

void offerEngineView(GObjectPtr<WebKitWebView> view, bool processEnded) {
    dropGone();
    if (!view || processEnded || keptViews().size() >= kKeptEngineViews || servicesOf(view.get()) >= kServicesPerEngineView ||
        !passesForNew(view.get()))
        return;
    auto kept = std::make_unique<Kept>();
    Kept* entry = kept.get();
    entry->view = std::move(view);
    entry->connections.push_back(SignalConnection::connect<void(WebKitWebView*, WebKitWebProcessTerminationReason)>(
        entry->view.get(), "web-process-terminated",
        [entry](WebKitWebView*, WebKitWebProcessTerminationReason) { entry->gone = true; }));
    entry->connections.push_back(SignalConnection::connect<void(WebKitWebView*, WebKitLoadEvent)>(
        entry->view.get(), "load-changed", [entry](WebKitWebView*, WebKitLoadEvent event) {
            if (event == WEBKIT_LOAD_FINISHED && entry->blanked && !entry->gone) entry->ready = true;
        }));
    entry->connections.push_back(SignalConnection::connect<gboolean(WebKitWebView*, WebKitLoadEvent, char*, GError*)>(
        entry->view.get(), "load-failed",
        [entry](WebKitWebView*, WebKitLoadEvent, char*, GError*) {
            entry->gone = true;
            return TRUE;
        },
        TRUE));
    // The window shows the widget until it lets it go at its next sync: the last page stays in
    // its picture until then, and the empty page is loaded once the widget is out.
    if (gtk_widget_get_parent(widgetOf(*entry))) {
        entry->connections.push_back(SignalConnection::connect<void(GObject*, GParamSpec*)>(
            entry->view.get(), "notify::parent", [entry](GObject* object, GParamSpec*) {
                if (!entry->blanked && !gtk_widget_get_parent(GTK_WIDGET(object))) blank(*entry);
            }));
    } else {
        blank(*entry);
    }
    keptViews().push_back(std::move(kept));
}

void dropKeptEngineViews() { keptViews().clear(); }

unsigned keptEngineViewCount() {
    dropGone();
    return static_cast<unsigned>(keptViews().size());
}

unsigned readyEngineViewCount() {
    dropGone();
    const auto& views = keptViews();
    return static_cast<unsigned>(std::count_if(views.begin(), views.end(), [](const auto& kept) { return isReady(*kept); }));
}

}  // namespace gui
