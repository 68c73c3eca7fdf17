#include "GtkWebView.h"
#include "GtkWebView+Parts.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "TouchInput.h"
#include "PagePrint.h"
#include "PageScripts.h"
#include "WebMachinery.h"
#include "WebViewPool.h"
#include "platform/LenientUrl.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/LocalPictureUrls.h"

namespace gui {

using platform::Error;
using platform::Json;
using platform::NavigationType;
using platform::Url;
using platform::UrlRequest;

std::string takeText(char* text) {
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

// Where the engine shows text or bytes handed over without a base URL. Such a page would get no
// origin at all, and with it no navigation events, which the bridge route needs to tell the
// page's own navigations from those of the frames inside it. A local address of a folder that
// does not exist gives it one: its relative references still lead nowhere, its scripts still see
// "null" as their origin (as for every file page), and only the main frame of such a page can
// reach its navigation events.
const char* const kContentWithoutBase = "file:///zelvo-page/";

// The URL the engine gives a page loaded from text or bytes.
std::string contentUrlText(const Url& baseURL) {
    const std::string& base = baseURL.absoluteString();
    return base.empty() ? kContentWithoutBase : base;
}

const char* const kTypingKey = "zv-page-typing";

namespace {

// The platform's code for a local file that is not there.
constexpr long kURLErrorFileDoesNotExist = -1100;
const std::string kWebKitErrorDomain = "WebKitErrorDomain";

// The text answer of a script result: "" for undefined and null, as the platform answers.
std::string scriptResultText(JSCValue* value) {
    if (!value || jsc_value_is_undefined(value) || jsc_value_is_null(value)) return "";
    return takeText(jsc_value_to_string(value));
}

// Turns on the engine's navigation events, which the bridge route listens to.
void enableNavigationEvents(WebKitSettings* settings) {
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (std::string(webkit_feature_get_identifier(feature)) == "NavigationAPI") {
            webkit_settings_set_feature_enabled(settings, feature, TRUE);
        }
    }
    webkit_feature_list_unref(features);
}

// In the web process and session of the web machinery (pages' http loads through the loopback
// proxy and its local cache) when it is installed, else in the engine's default session with a
// process of its own. A view in the machinery's process has its own settings and scripts.
GObjectPtr<WebKitWebView> makeEngineView() {
    WebKitWebView* processPage = webProcessPage();
    if (!processPage) {
        return GObjectPtr<WebKitWebView>::sink(
            WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", webNetworkSession(), nullptr)));
    }
    auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
    auto content = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    return GObjectPtr<WebKitWebView>::sink(WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", processPage,
                                                                        "settings", settings.get(),
                                                                        "user-content-manager", content.get(), nullptr)));
}

// With ZV_PAGE_DUMP naming a folder, every text handed over is written there as it came: "<n>.html"
// and its base URL in "<n>.base" (n counting from 1 in the run), so that a benchmark can load
// the same bytes into another view.
void keepPageForBenchmark(const std::string& html, const Url& baseURL) {
    static const char* const folder = std::getenv("ZV_PAGE_DUMP");
    if (!folder || !*folder) return;
    static unsigned count = 0;
    const std::string stem = std::string(folder) + "/" + std::to_string(++count);
    const std::string base = contentUrlText(baseURL);
    if (!g_file_set_contents((stem + ".html").c_str(), html.data(), gssize(html.size()), nullptr) ||
        !g_file_set_contents((stem + ".base").c_str(), base.data(), gssize(base.size()), nullptr))
        ZVLog("[WEBVIEW] the page could not be kept in %s", folder);
}

}  // namespace

void GtkWebView::applyBackgroundColor() {
    std::optional<platform::Color> wanted = backgroundColor();
    // A clear view that is not opaque shows what lies behind it; other colours that are not opaque
    // give the engine's white.
    const bool seeThrough = wanted && wanted->alpha == 0 && !isOpaque();
    if (wanted && wanted->alpha < 1 && !seeThrough) wanted.reset();
    if (wanted == engineBackground_) return;
    engineBackground_ = wanted;
    const platform::Color c = wanted.value_or(platform::Color::whiteColor());
    const GdkRGBA rgba{static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue),
                       seeThrough ? 0.0f : 1.0f};
    webkit_web_view_set_background_color(webView_.get(), &rgba);
}

GtkWebView::GtkWebView(const platform::Rect& frame)
    : platform::WebView(frame),
      webView_(takeKeptEngineView()),
      cancellable_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {
    // An engine view another web view left (WebViewPool.h) has the settings and scripts below
    // already; what its last web view and window changed of it is put back as a new one has it.
    const bool kept = static_cast<bool>(webView_);
    if (kept) {
        takeOverKeptView();
    } else {
        webView_ = makeEngineView();
        // The platform's web view shows no error pages of its own and keeps pages' scripts on.
        WebKitSettings* settings = webkit_web_view_get_settings(webView_.get());
        webkit_settings_set_enable_javascript(settings, TRUE);
        webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
        enableNavigationEvents(settings);
        addPageScripts(webkit_web_view_get_user_content_manager(webView_.get()));
        keepPageDragsForGestures(webView_.get());
    }

    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(webView_.get());
    connections_.push_back(SignalConnection::connect<void(WebKitUserContentManager*, JSCValue*)>(
        content, (std::string("script-message-received::") + kPageScriptHandler).c_str(),
        [this](WebKitUserContentManager*, JSCValue* message) { onScriptMessage(message); }));

    connections_.push_back(SignalConnection::connect<gboolean(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType)>(
        webView_.get(), "decide-policy",
        [this](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
            return onDecidePolicy(decision, type);
        },
        FALSE));
    // Pages get no context menu: the engine's own (reload, save image, download link, inspect)
    // would act behind the program's back, and the system offers none.
    connections_.push_back(SignalConnection::connect<gboolean(WebKitWebView*, WebKitContextMenu*, WebKitHitTestResult*)>(
        webView_.get(), "context-menu", [](WebKitWebView*, WebKitContextMenu*, WebKitHitTestResult*) { return TRUE; },
        TRUE));
    connections_.push_back(SignalConnection::connect<gboolean(WebKitWebView*, WebKitAuthenticationRequest*)>(
        webView_.get(), "authenticate",
        [](WebKitWebView*, WebKitAuthenticationRequest* request) { return answerProxyChallenge(request); }, FALSE));
    // Neither a page nor its frames save files: what the program downloads it fetches itself.
    // A download the engine starts (a "download" link, an answer it cannot show) is cancelled
    // before it has a file.
    if (WebKitNetworkSession* session = webkit_web_view_get_network_session(webView_.get())) {
        connections_.push_back(SignalConnection::connect<void(WebKitNetworkSession*, WebKitDownload*)>(
            session, "download-started", [this](WebKitNetworkSession*, WebKitDownload* download) {
                if (webkit_download_get_web_view(download) != webView_.get()) return;
                WebKitURIRequest* asked = webkit_download_get_request(download);
                const char* uri = asked ? webkit_uri_request_get_uri(asked) : nullptr;
                ZVLog("[WEBVIEW] download refused: not asked for through the bridge: %s",
                      commandWordOf(Url(uri ? uri : "")).c_str());
                webkit_download_cancel(download);
            }));
    }
    connections_.push_back(SignalConnection::connect<void(WebKitWebView*, WebKitLoadEvent)>(
        webView_.get(), "load-changed", [this](WebKitWebView*, WebKitLoadEvent event) { onLoadChanged(event); }));
    // The engine asks the widget to be drawn again whenever it hands it a new frame.
    frames_ = GObjectPtr<GdkPaintable>::adopt(gtk_widget_paintable_new(widget()));
    connections_.push_back(SignalConnection::connect<void(GdkPaintable*)>(
        frames_.get(), "invalidate-contents", [this](GdkPaintable*) {
            frameSinceWatch_ = true;
            frameDue_ = false;
            // A frame for a page that ran its animation frames but was not seen drawn yet: the
            // frame they drew may be this one.
            if (drawn_ && !pictureShown_) notePageDrawn();
        }));
    connections_.push_back(SignalConnection::connect<void(GtkWidget*)>(
        widget(), "map", [this](GtkWidget*) {
            // A page drawn before and still the one shown (a screen coming back from under
            // another) shows its last frame at once, which the widget kept: only whether it
            // still holds it is asked again. Otherwise its drawing is watched.
            pictureShown_ = false;
            if (!drawn_ || loadInProgress_ || programLoad_) {
                if (committedUri_ && !loadInProgress_) ZVLog("[WEBVIEW] a page's view comes into its window");
                watchForDrawing();
            }
        }));
    connections_.push_back(SignalConnection::connect<void(WebKitWebView*, WebKitWebProcessTerminationReason)>(
        webView_.get(), "web-process-terminated",
        [this](WebKitWebView*, WebKitWebProcessTerminationReason reason) { onProcessEnded(reason); }));
    connections_.push_back(SignalConnection::connect<gboolean(WebKitWebView*, WebKitLoadEvent, char*, GError*)>(
        webView_.get(), "load-failed",
        [this](WebKitWebView*, WebKitLoadEvent, char* failingUri, GError* error) {
            onLoadFailed(failingUri, error);
            return TRUE;  // handled: no engine error page in our view
        },
        TRUE));
}

void GtkWebView::takeOverKeptView() {
    // The engine's own background and scale, the widget as a new one stands: shown, whole,
    // taking clicks, of no size of its own; no field of a page typed into.
    const GdkRGBA white{1, 1, 1, 1};
    webkit_web_view_set_background_color(webView_.get(), &white);
    webkit_web_view_set_zoom_level(webView_.get(), 1.0);
    GtkWidget* shown = widget();
    gtk_widget_set_visible(shown, TRUE);
    gtk_widget_set_opacity(shown, 1);
    gtk_widget_set_can_target(shown, TRUE);
    gtk_widget_set_overflow(shown, GTK_OVERFLOW_VISIBLE);
    gtk_widget_set_size_request(shown, -1, -1);
    typingEnded(shown);
}

GtkWebView::~GtkWebView() {
    *alive_ = false;
    connections_.clear();
    // Before anything of the view is let go: its timers see it whole or not at all.
    crashReload_.cancel();
    heldLoadDelivery_.cancel();
    g_cancellable_cancel(cancellable_.get());
    if (webView_) {
        webkit_web_view_stop_loading(webView_.get());
        // Out of whatever it was placed in, so that the widget goes with us; a window's tree
        // lets it go itself (see setHeldByWindow).
        GtkWidget* parent = gtk_widget_get_parent(widget());
        if (parent && !isHeldByWindow(widget())) {
            if (GTK_IS_FIXED(parent)) gtk_fixed_remove(GTK_FIXED(parent), widget());
            else gtk_widget_unparent(widget());
        }
        // For the next web view, if it can pass for a new one.
        offerEngineView(std::move(webView_), processEnded_ || endedPage_ != EndedPage::None);
    }
}

namespace {
constexpr const char* kHeldByWindowKey = "zv-held-by-window";
}  // namespace

bool GtkWebView::isTyping(GtkWidget* engineWidget) {
    return engineWidget && g_object_get_data(G_OBJECT(engineWidget), kTypingKey) != nullptr;
}

void GtkWebView::typingEnded(GtkWidget* engineWidget) {
    if (engineWidget) g_object_set_data(G_OBJECT(engineWidget), kTypingKey, nullptr);
}

void GtkWebView::setHeldByWindow(GtkWidget* engineWidget, bool held) {
    if (engineWidget) g_object_set_data(G_OBJECT(engineWidget), kHeldByWindowKey, held ? GINT_TO_POINTER(1) : nullptr);
}

bool GtkWebView::isHeldByWindow(GtkWidget* engineWidget) {
    return engineWidget && g_object_get_data(G_OBJECT(engineWidget), kHeldByWindowKey) != nullptr;
}

// ---- the loopback proxy's challenge ----------------------------------------------------------

gboolean GtkWebView::answerProxyChallenge(WebKitAuthenticationRequest* request) {
    if (!webkit_authentication_request_is_for_proxy(request)) return FALSE;  // the engine's own handling
    LocalProxy* proxy = webProxy();
    const char* host = webkit_authentication_request_get_host(request);
    const bool ours = proxy && host && std::string(host) == "127.0.0.1" &&
                      webkit_authentication_request_get_port(request) == proxy->port();
    if (!ours) return FALSE;  // another proxy: the engine asks the person as usual
    if (webkit_authentication_request_is_retry(request)) {
        // Ours refused what we gave: asking again would not help.
        webkit_authentication_request_cancel(request);
        return TRUE;
    }
    WebKitCredential* credential = webkit_credential_new(LocalProxy::credentialUser(), proxy->credentialSecret().c_str(),
                                                         WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
    webkit_authentication_request_authenticate(request, credential);
    webkit_credential_free(credential);
    return TRUE;
}

// ---- navigation kinds and errors ----------------------------------------------------------------

NavigationType GtkWebView::navigationTypeFor(WebKitNavigationType type) {
    switch (type) {
        case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return NavigationType::LinkClicked;
        case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: return NavigationType::FormSubmitted;
        case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return NavigationType::BackForward;
        case WEBKIT_NAVIGATION_TYPE_RELOAD: return NavigationType::Reload;
        case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return NavigationType::FormResubmitted;
        case WEBKIT_NAVIGATION_TYPE_OTHER: break;
    }
    return NavigationType::Other;
}

Error GtkWebView::errorFromGError(const GError* error) {
    if (!error) return Error(platform::kURLErrorDomain, platform::URLErrorUnknown);
    Json info = Json::object();
    info["NSLocalizedDescription"] = error->message ? error->message : "";
    std::string domain = g_quark_to_string(error->domain);
    long code = error->code;
    auto url = [&](long urlCode) {
        domain = platform::kURLErrorDomain;
        code = urlCode;
    };
    if (error->domain == WEBKIT_NETWORK_ERROR) {
        switch (error->code) {
            case WEBKIT_NETWORK_ERROR_CANCELLED: url(platform::URLErrorCancelled); break;
            case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL: url(platform::URLErrorUnsupportedURL); break;
            case WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST: url(kURLErrorFileDoesNotExist); break;
            case WEBKIT_NETWORK_ERROR_TRANSPORT: url(platform::URLErrorNetworkConnectionLost); break;
            default: url(platform::URLErrorUnknown); break;
        }
    } else if (error->domain == WEBKIT_POLICY_ERROR) {
        // WebKit numbers its policy errors as the platform does (102: interrupted by policy change).
        domain = kWebKitErrorDomain;
    } else if (error->domain == G_IO_ERROR) {
        switch (error->code) {
            case G_IO_ERROR_CANCELLED: url(platform::URLErrorCancelled); break;
            case G_IO_ERROR_TIMED_OUT: url(platform::URLErrorTimedOut); break;
            case G_IO_ERROR_CONNECTION_REFUSED:
            case G_IO_ERROR_HOST_UNREACHABLE: url(platform::URLErrorCannotConnectToHost); break;
            case G_IO_ERROR_NETWORK_UNREACHABLE: url(platform::URLErrorNotConnectedToInternet); break;
            case G_IO_ERROR_CONNECTION_CLOSED: url(platform::URLErrorNetworkConnectionLost); break;
            default: break;
        }
    } else if (error->domain == G_RESOLVER_ERROR) {
        url(platform::URLErrorCannotFindHost);
    } else if (error->domain == G_TLS_ERROR) {
        url(platform::URLErrorSecureConnectionFailed);
    }
    return Error(domain, code, std::move(info));
}

// ---- loading ---------------------------------------------------------------------------------

void GtkWebView::loadRequestImpl(const UrlRequest& request) {
    pageLoadedAfresh();
    const std::string& uri = request.url.absoluteString();
    auto webRequest = GObjectPtr<WebKitURIRequest>::adopt(webkit_uri_request_new(uri.c_str()));
    if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(webRequest.get())) {
        for (const auto& [name, value] : request.allHTTPHeaderFields.fields()) {
            soup_message_headers_replace(headers, name.c_str(), value.c_str());
        }
    }
    if (request.httpMethod != "GET" || !request.httpBody.empty()) {
        // The engine's load call takes no method or body: such a request is sent as a GET.
        ZVLog("[WEBVIEW] %s request with a body loaded as GET: %s", request.httpMethod.c_str(), uri.c_str());
    }
    programLoad_ = ProgramLoad{request, std::nullopt, false};
    pageAsked_ = true;
    processEnded_ = false;  // a new process takes the page
    syncCookies();
    webkit_web_view_load_request(webView_.get(), webRequest.get());
}

void GtkWebView::loadHTMLStringImpl(const std::string& html, const Url& baseURL) {
    pageLoadedAfresh();
    keepPageForBenchmark(html, baseURL);
    // Pictures of the cache are shown through the proxy (see LocalPictureUrls.h).
    showContent({platform::withLocalPictureUrls(html), "text/html", "UTF-8", baseURL}, false);
}

void GtkWebView::loadDataImpl(const std::string& data, const std::string& mimeType,
                              const std::string& textEncodingName, const Url& baseURL) {
    pageLoadedAfresh();
    showContent({data, mimeType, textEncodingName, baseURL}, false);
}

void GtkWebView::showContent(Content content, bool reload) {
    const std::string base = contentUrlText(content.baseURL);
    // The engine refuses empty bytes (a CRITICAL line, no load): an empty page is one blank.
    GBytes* bytes = content.data.empty() ? g_bytes_new_static(" ", 1) : g_bytes_new(content.data.data(), content.data.size());
    std::string mimeType = content.mimeType;
    std::string encoding = content.encoding;
    // The delegate is asked about the page as the program gave it ("about:blank" without a base).
    UrlRequest request(content.baseURL.absoluteString().empty() ? Url("about:blank") : content.baseURL);
    programLoad_ = ProgramLoad{std::move(request), std::move(content), reload};
    pageAsked_ = true;
    processEnded_ = false;  // a new process takes the page
    syncCookies();
    webkit_web_view_load_bytes(webView_.get(), bytes, mimeType.c_str(), encoding.empty() ? nullptr : encoding.c_str(),
                               base.c_str());
    g_bytes_unref(bytes);
}

void GtkWebView::syncCookies() {
    // Cookies the HTTP client was given since the last load reach the page's own jar
    // (document.cookie); its requests get them from the proxy in any case.
    if (CookieBridge* bridge = webCookieBridge()) bridge->pushStoreToWebKit();
}

void GtkWebView::reloadImpl() {
    const bool overWords = std::exchange(endedPage_, EndedPage::None) != EndedPage::None;
    if (content_) {
        // The engine would fetch the base URL; content the program handed over is shown again
        // from what it gave, as a reload of it does on the platform.
        showContent(*content_, true);
        return;
    }
    programLoad_ = ProgramLoad{request(), std::nullopt, true};
    pageAsked_ = true;
    processEnded_ = false;  // a new process takes the page
    if (overWords) {
        // The engine shows the ended page's words: its reload would show them again.
        auto webRequest = GObjectPtr<WebKitURIRequest>::adopt(webkit_uri_request_new(request().url.absoluteString().c_str()));
        webkit_web_view_load_request(webView_.get(), webRequest.get());
        return;
    }
    webkit_web_view_reload(webView_.get());
}

void GtkWebView::stopLoadingImpl() {
    // The base class tells the delegate of the cancellation; the engine's own report of it (if
    // one comes before the next load starts) is not passed on a second time.
    ignoreNextCancellation_ = true;
    programLoad_.reset();
    pageAsked_ = false;
    webkit_web_view_stop_loading(webView_.get());
}

bool GtkWebView::canGoBackImpl() const { return webkit_web_view_can_go_back(webView_.get()); }
bool GtkWebView::canGoForwardImpl() const { return webkit_web_view_can_go_forward(webView_.get()); }
void GtkWebView::goBackImpl() {
    expectHistoryMove(webkit_back_forward_list_get_back_item(webkit_web_view_get_back_forward_list(webView_.get())));
    webkit_web_view_go_back(webView_.get());
}
void GtkWebView::goForwardImpl() {
    expectHistoryMove(webkit_back_forward_list_get_forward_item(webkit_web_view_get_back_forward_list(webView_.get())));
    webkit_web_view_go_forward(webView_.get());
}

void GtkWebView::expectHistoryMove(WebKitBackForwardListItem* item) {
    // The program's own move, known by the page it goes to (a move that lands in a frame is the
    // frame's).
    const char* uri = item ? webkit_back_forward_list_item_get_uri(item) : nullptr;
    if (!uri) return;
    programLoad_ = ProgramLoad{UrlRequest(platform::urlReadLeniently(uri)), std::nullopt, false};
    pageAsked_ = true;
    processEnded_ = false;  // a new process takes the page
}

// ---- drawing ---------------------------------------------------------------------------------

bool GtkWebView::showsDocumentViewer() const {
    WebKitWebResource* main = webkit_web_view_get_main_resource(webView_.get());
    WebKitURIResponse* response = main ? webkit_web_resource_get_response(main) : nullptr;
    const char* type = response ? webkit_uri_response_get_mime_type(response) : nullptr;
    return type && std::string_view(type) == "application/pdf";
}

void GtkWebView::watchForDrawing() {
    drawn_ = pictureShown_ = frameSinceWatch_ = frameDue_ = false;
    const unsigned watch = ++drawWatch_;
    // Hidden pages draw nothing ("map" asks again); a page on its way is watched once it is in
    // (the engine's "finished", after a failure too).
    if (!gtk_widget_get_mapped(widget()) || loadInProgress_ || !committedUri_) return;
    // A document the engine shows in a viewer of its own (a PDF) draws its viewer at once and
    // its pages as it renders them, which may take seconds: the window does not wait for them
    // (it shows the viewer as soon as the widget holds a picture of it).
    if (showsDocumentViewer()) {
        drawn_ = true;
        notePageDrawn();
        return;
    }
    // Animation frames run only while the page is on screen; the second one comes after the
    // first frame was drawn and handed to the widget. Asked in our own script world, where the
    // page's scripts cannot replace the frame calls. The answer comes within a second whatever
    // happens: the engine holds its view until a call has answered, and frames that never come
    // (the page hidden or its window gone before they ran) would keep the view, and its page in
    // the web process, for good. A second without them is asked again while the page is shown.
    static const char kTwoFrames[] =
        "return new Promise(function (done) {"
        " setTimeout(function () { done(false); }, 1000);"
        " requestAnimationFrame(function () { requestAnimationFrame(function () { done(true); }); }); });";
    std::weak_ptr<bool> alive = alive_;
    auto [ready, data] = asyncCallback([this, alive, watch](GObject* source, GAsyncResult* result) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        const bool framesRan = value && jsc_value_to_boolean(value);
        if (value) g_object_unref(value);
        // A failed call (the page went meanwhile) leaves the answer to the next page's watch.
        const bool failed = error != nullptr;
        if (error) g_error_free(error);
        auto token = alive.lock();
        if (!token || !*token || watch != drawWatch_ || failed) return;
        if (framesRan) {
            drawn_ = true;
            drawnAt_ = g_get_monotonic_time();
            frameDue_ = !frameSinceWatch_;
            ZVLog("[WEBVIEW] the page ran its first animation frames%s", frameDue_ ? "; its frame is on its way" : "");
            notePageDrawn();
        } else {
            watchForDrawing();  // nothing when the page is hidden now: "map" asks again
        }
    });
    webkit_web_view_call_async_javascript_function(webView_.get(), kTwoFrames, -1, nullptr, kPageScriptWorld, nullptr,
                                                   cancellable_.get(), ready, data);
}

namespace {

// How long a page whose animation frames have run waits for the frame they drew to reach its
// widget (it comes within a frame or two of the window; a page drawn before sends none).
constexpr double kFrameOnItsWaySeconds = 0.25;

// Whether a widget's drawing holds a picture (the engine's frame as a texture, or drawn by cairo)
// rather than only colours or nothing at all.
bool holdsPicture(GskRenderNode* node, int depth = 0) {
    if (!node || depth > 32) return false;
    switch (gsk_render_node_get_node_type(node)) {
        case GSK_TEXTURE_NODE:
        case GSK_CAIRO_NODE:
            return true;
        case GSK_CONTAINER_NODE:
            for (guint i = 0; i < gsk_container_node_get_n_children(node); ++i)
                if (holdsPicture(gsk_container_node_get_child(node, i), depth + 1)) return true;
            return false;
        case GSK_TRANSFORM_NODE: return holdsPicture(gsk_transform_node_get_child(node), depth + 1);
        case GSK_CLIP_NODE: return holdsPicture(gsk_clip_node_get_child(node), depth + 1);
        case GSK_ROUNDED_CLIP_NODE: return holdsPicture(gsk_rounded_clip_node_get_child(node), depth + 1);
        case GSK_OPACITY_NODE: return holdsPicture(gsk_opacity_node_get_child(node), depth + 1);
        case GSK_COLOR_MATRIX_NODE: return holdsPicture(gsk_color_matrix_node_get_child(node), depth + 1);
        case GSK_SHADOW_NODE: return holdsPicture(gsk_shadow_node_get_child(node), depth + 1);
        case GSK_DEBUG_NODE: return holdsPicture(gsk_debug_node_get_child(node), depth + 1);
        default: return false;
    }
}

}  // namespace

void GtkWebView::notePageDrawn() {
    platform::NotificationCenter::defaultCenter().post(kPageDrawnNotification, this);
}

bool GtkWebView::hasDrawnPage() const {
    if (!drawn_) return false;
    if (!pictureShown_) {
        // The answer of the page's animation frames can come before the frame they drew reaches
        // the widget (the widget meanwhile holds an earlier one: the blank before the page, or
        // the last page's). When no frame has come since the watch began, the next one is
        // waited for; a page that drew everything before the watch began sends none, so not for
        // long.
        if (frameDue_ && g_get_monotonic_time() - drawnAt_ < kFrameOnItsWaySeconds * 1e6) return false;
        pictureShown_ = showsPicture();
    }
    return pictureShown_;
}

GtkWebView::PageDrawing GtkWebView::pageDrawing() const {
    if (hasDrawnPage()) return PageDrawing::Drawn;
    // A crashed page is loaded again (or its words are shown) on a later turn, maybe after a pause.
    if (processEnded_) return crashReload_.isActive() ? PageDrawing::Coming : PageDrawing::Nothing;
    if (!committedUri_ && !loadInProgress_ && !pageAsked_) return PageDrawing::Nothing;
    return PageDrawing::Coming;
}

bool GtkWebView::showsPicture() const {
    GtkWidget* shown = widget();
    const int width = gtk_widget_get_width(shown), height = gtk_widget_get_height(shown);
    if (!gtk_widget_get_mapped(shown) || width <= 0 || height <= 0) return false;
    auto paintable = GObjectPtr<GdkPaintable>::adopt(gtk_widget_paintable_new(shown));
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable.get(), GDK_SNAPSHOT(snapshot), width, height);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    const bool picture = holdsPicture(node);
    if (node) gsk_render_node_unref(node);
    return picture;
}

// ---- scripts ---------------------------------------------------------------------------------

void GtkWebView::runScript(const std::string& script, ScriptAnswer answer) {
    std::weak_ptr<bool> alive = alive_;
    if (skipsScriptOfEndedPage()) {
        // Answered on a later turn, as the engine answers.
        platform::MainLoop::main().post([alive, answer = std::move(answer)] {
            auto token = alive.lock();
            if (token && *token && answer)
                answer(nullptr, Error("ZVWebViewErrorDomain", 4,
                                      {{"NSLocalizedDescription", "the page has ended: the script was not run"}}));
        });
        return;
    }
    auto [ready, data] = asyncCallback([alive, answer = std::move(answer)](GObject* source, GAsyncResult* result) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        std::optional<Error> failure;
        if (error) {
            failure = errorFromGError(error);
            g_error_free(error);
        }
        auto token = alive.lock();
        if (token && *token && answer) answer(failure ? nullptr : value, failure);
        if (value) g_object_unref(value);
    });
    const std::string shown = platform::withLocalPictureUrls(script);
    webkit_web_view_evaluate_javascript(webView_.get(), shown.c_str(), static_cast<gssize>(shown.size()), nullptr,
                                        nullptr, cancellable_.get(), ready, data);
}

bool GtkWebView::skipsScriptOfEndedPage() {
    if (!pageHasEnded()) return false;
    // Meant for the page that ended, not for the words in its place or a page still coming.
    if (!std::exchange(toldScriptsNotRun_, true))
        ZVLog("[WEBVIEW] the page has ended: scripts for it are not run until it is loaded again");
    return true;
}

std::string GtkWebView::evaluateJavaScriptImpl(const std::string& script) {
    if (skipsScriptOfEndedPage()) return {};
    auto keep = weak_from_this().lock();  // the page's delegate calls may drop the view meanwhile
    // Shared with the answer, which may come after we have stopped waiting.
    struct Call {
        bool done = false;
        std::string result;
        std::optional<Error> error;
    };
    auto call = std::make_shared<Call>();
    runScript(script, [call](JSCValue* value, const std::optional<Error>& error) {
        call->result = scriptResultText(value);
        call->error = error;
        call->done = true;
    });

    ++scriptDepth_;
    bool timedOut = false;
    SourceHandle timer = SourceHandle::timeout(scriptTimeout_, [&timedOut] {
        timedOut = true;
        return false;
    });
    while (!call->done && !timedOut) g_main_context_iteration(nullptr, TRUE);
    timer.cancel();
    --scriptDepth_;

    if (!call->done) {
        ZVLog("[WEBVIEW] script gave no answer within %.1f s; answering \"\"", scriptTimeout_);
    } else if (call->error) {
        ZVLog("[WEBVIEW] script failed: %s", call->error->localizedDescription().c_str());
    }
    if (!isWaitingForScript()) scheduleHeldLoads();
    return call->done && !call->error ? call->result : std::string();
}

void GtkWebView::evaluateJavaScriptAsyncImpl(
    const std::string& script,
    std::function<void(const std::string& result, const std::optional<Error>& error)> completion) {
    runScript(script, [completion = std::move(completion)](JSCValue* value, const std::optional<Error>& error) {
        if (completion) completion(scriptResultText(value), error);
    });
}

// ---- page settings -------------------------------------------------------------------------

void GtkWebView::setScalesPageToFitImpl(bool on) {
    if (on) fitPageToWidth();
    else webkit_web_view_set_zoom_level(webView_.get(), 1.0);
}

void GtkWebView::printImpl(const PrintJob& job, PrintCompletion completion) {
    // WebKit's print operation with GTK's print dialog, started with the job's name, orientation
    // and margins; the dialog is modal to the window that shows the page.
    auto operation = GObjectPtr<WebKitPrintOperation>::adopt(webkit_print_operation_new(webView_.get()));
    auto settings = GObjectPtr<GtkPrintSettings>::adopt(gtk_print_settings_new());
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_BASENAME, job.jobName.c_str());
    gtk_print_settings_set_orientation(settings.get(),
                                       job.portrait ? GTK_PAGE_ORIENTATION_PORTRAIT : GTK_PAGE_ORIENTATION_LANDSCAPE);
    webkit_print_operation_set_print_settings(operation.get(), settings.get());
    auto setup = GObjectPtr<GtkPageSetup>::adopt(gtk_page_setup_new());
    gtk_page_setup_set_orientation(setup.get(),
                                   job.portrait ? GTK_PAGE_ORIENTATION_PORTRAIT : GTK_PAGE_ORIENTATION_LANDSCAPE);
    const double top = job.contentInset + job.headerHeight;
    const double bottom = job.contentInset + job.footerHeight;
    gtk_page_setup_set_top_margin(setup.get(), top, GTK_UNIT_POINTS);
    gtk_page_setup_set_bottom_margin(setup.get(), bottom, GTK_UNIT_POINTS);
    gtk_page_setup_set_left_margin(setup.get(), job.contentInset, GTK_UNIT_POINTS);
    gtk_page_setup_set_right_margin(setup.get(), job.contentInset, GTK_UNIT_POINTS);
    webkit_print_operation_set_page_setup(operation.get(), setup.get());
    GtkRoot* root = gtk_widget_get_root(widget());
    GtkWindow* parent = root && GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr;
    runPrintDialog(operation.get(), parent, job.jobName, std::move(completion));
}

void GtkWebView::printToPDFImpl(const PdfPageSetup& setup, const std::string& path,
                                std::function<void(const std::optional<platform::Error>& error)> completion) {
    // WebKit's print operation without a dialog, through GTK's "Print to File" printer: a paper
    // of the setup's size (a custom size, upright) with its margins, written as PDF to `path`.
    struct Job {
        GObjectPtr<WebKitPrintOperation> operation;
        std::vector<SignalConnection> connections;
        std::function<void(const std::optional<platform::Error>&)> completion;
        std::optional<platform::Error> error;
        std::string path;
        bool done = false;
        std::shared_ptr<Job> self;
    };
    auto job = std::make_shared<Job>();
    job->operation = GObjectPtr<WebKitPrintOperation>::adopt(webkit_print_operation_new(webView_.get()));
    job->completion = std::move(completion);
    job->path = path;
    auto settings = GObjectPtr<GtkPrintSettings>::adopt(gtk_print_settings_new());
    gtk_print_settings_set_printer(settings.get(), "Print to File");
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    GError* uriError = nullptr;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &uriError);
    if (!uri) {
        platform::Error error("ZVWebViewErrorDomain", 2,
                              {{"NSLocalizedDescription", uriError ? uriError->message : "no file URI"}, {"NSFilePath", path}});
        if (uriError) g_error_free(uriError);
        platform::MainLoop::main().post([job, error] {
            if (job->completion) job->completion(error);
        });
        return;
    }
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    gtk_print_settings_set_orientation(settings.get(), GTK_PAGE_ORIENTATION_PORTRAIT);
    auto paper = std::unique_ptr<GtkPaperSize, decltype(&gtk_paper_size_free)>(
        gtk_paper_size_new_custom("zv-page", "Page", setup.width, setup.height, GTK_UNIT_POINTS), &gtk_paper_size_free);
    gtk_print_settings_set_paper_size(settings.get(), paper.get());
    auto pageSetup = GObjectPtr<GtkPageSetup>::adopt(gtk_page_setup_new());
    gtk_page_setup_set_orientation(pageSetup.get(), GTK_PAGE_ORIENTATION_PORTRAIT);
    gtk_page_setup_set_paper_size(pageSetup.get(), paper.get());
    gtk_page_setup_set_top_margin(pageSetup.get(), setup.top, GTK_UNIT_POINTS);
    gtk_page_setup_set_left_margin(pageSetup.get(), setup.left, GTK_UNIT_POINTS);
    gtk_page_setup_set_bottom_margin(pageSetup.get(), setup.bottom, GTK_UNIT_POINTS);
    gtk_page_setup_set_right_margin(pageSetup.get(), setup.right, GTK_UNIT_POINTS);
    webkit_print_operation_set_print_settings(job->operation.get(), settings.get());
    webkit_print_operation_set_page_setup(job->operation.get(), pageSetup.get());
    std::weak_ptr<Job> weak = job;
    // The engine reports a failure and then the end; the completion hears once, after the end.
    job->connections.push_back(SignalConnection::connect<void(WebKitPrintOperation*, GError*)>(
        job->operation.get(), "failed", [weak](WebKitPrintOperation*, GError* error) {
            if (auto j = weak.lock())
                j->error = platform::Error("ZVWebViewErrorDomain", error ? error->code : 3,
                                           {{"NSLocalizedDescription", error ? error->message : "printing failed"},
                                            {"NSFilePath", j->path}});
        }));
    job->connections.push_back(SignalConnection::connect<void(WebKitPrintOperation*)>(
        job->operation.get(), "finished", [weak](WebKitPrintOperation*) {
            auto j = weak.lock();
            if (!j || j->done) return;
            j->done = true;
            platform::MainLoop::main().post([j] {
                auto completion = std::move(j->completion);
                auto error = j->error;
                j->connections.clear();
                j->operation.reset();
                j->self.reset();
                if (completion) completion(error);
            });
        }));
    // The job holds itself until the engine has ended it (the operation holds the web view).
    job->self = job;
    webkit_print_operation_print(job->operation.get());
}

void GtkWebView::fitPageToWidth() {
    // Zooms out so that the page's full width shows, as a page scaled to fit does; never zooms in.
    const double viewWidth = bounds().size.width;
    WebKitWebView* view = webView_.get();
    runScript("Math.max(document.documentElement.scrollWidth, document.body ? document.body.scrollWidth : 0)",
              [view, viewWidth](JSCValue* value, const std::optional<Error>&) {
                  // Page widths are in CSS pixels, which the zoom level does not change.
                  double contentWidth = value && jsc_value_is_number(value) ? jsc_value_to_double(value) : 0;
                  if (contentWidth <= 0 || viewWidth <= 0) return;
                  double fit = std::min(1.0, viewWidth / contentWidth);
                  if (std::isfinite(fit) && fit > 0.05) webkit_web_view_set_zoom_level(view, fit);
              });
}

}  // namespace gui
