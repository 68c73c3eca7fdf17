#include "GtkWebView.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <utility>

#include "TouchInput.h"
#include "PagePrint.h"
#include "WebMachinery.h"
#include "platform/LenientUrl.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ui/LocalPictureUrls.h"

namespace gui {

using platform::Error;
using platform::Json;
using platform::NavigationType;
using platform::Url;
using platform::UrlRequest;

namespace {

// The platform's code for a local file that is not there.
constexpr long kURLErrorFileDoesNotExist = -1100;
const std::string kWebKitErrorDomain = "WebKitErrorDomain";

std::string takeText(char* text) {
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

// The text answer of a script result: "" for undefined and null, as the platform answers.
std::string scriptResultText(JSCValue* value) {
    if (!value || jsc_value_is_undefined(value) || jsc_value_is_null(value)) return "";
    return takeText(jsc_value_to_string(value));
}

// The engine writes URLs in its normal form ("http://host" becomes "http://host/").
bool sameUrl(const std::string& engineUrl, const std::string& ourUrl) {
    return engineUrl == ourUrl || engineUrl == ourUrl + "/";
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

const char* requestUri(WebKitNavigationAction* action) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    return uri ? uri : "";
}

// The script world and message handler of the page's route, and the route itself: run in the top
// frame only, before the page's own scripts, in a world of its own that the page's scripts cannot
// reach. It takes part where the page gets navigation events (every page with an origin, and the
// program's own text, see kContentWithoutBase). The engine fires those only for navigations of
// the top frame that the page itself starts (a frame from elsewhere that moves the top page gets
// none), so the route cancels each such navigation and sends it here in order: bridge commands,
// links, script loads and GET forms alike, with the hidden frames the page points at the bridge.
// What it leaves to the engine (reloads, history moves, form posts) and what the engine tells the
// page nothing of (new windows its links open, addresses that show no document) it announces
// first ("page"), so that the engine's question about it is known to be the page's. Trusted
// clicks in the page are reported too ("click"): where the person's last click landed decides
// whose a new window or a script's move to a mail address is. The engine asks about frames'
// navigations as well, and says nothing of whose they are: what nobody announced is a frame's.
constexpr const char* kBridgeWorld = "zelvo-bridge";
constexpr const char* kBridgeHandler = "zelvoBridge";
constexpr const char* kBridgeScript = R"JS((function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var port = handlers && handlers.zelvoBridge;
  var nav = window.navigation;
  // Pages without an origin of their own get no navigation events (files do).
  if (!port || !nav || (self.origin === 'null' && location.protocol !== 'file:')) return;
  function send(kind, url) { port.postMessage({kind: kind, url: url}); }
  function bridgeUrl(text) {
    var url;
    try { url = new URL(text, document.baseURI); } catch (e) { return null; }
    if (url.protocol !== 'http:' && url.protocol !== 'https:') return null;
    return url.hostname.toLowerCase().replace(/\.$/, '') === 'appsurl' ? url.href : null;
  }
  function absolute(text) {
    try { return new URL(text, document.baseURI).href; } catch (e) { return null; }
  }
  // Addresses that show a document; the engine tells the page nothing of moves to the others.
  function showsDocument(url) { return /^(https?|file|about|data|blob|javascript):/i.test(url); }
  // What kind of navigation: a link's, a form's or a script's.
  function kindOf(event) {
    var source = event.sourceElement;
    if (event.formData || (source && (source.localName === 'form' || source.form))) return 'form';
    return source && source.closest && source.closest('a, area') ? 'link' : 'other';
  }
  function frameChanges(records) {
    var seen = new Set();
    function frameCommand(node) {
      if (node.nodeType !== 1 || node.localName !== 'iframe' || seen.has(node)) return;
      seen.add(node);
      var src = node.getAttribute('src') || '';
      var url = bridgeUrl(src);
      if (url) { send('frame', url); return; }
      // A hidden frame of the page's that loads a log line or a mail address.
      url = absolute(src);
      if (url && !showsDocument(url)) send('page', url);
    }
    records.forEach(function (record) {
      if (record.type === 'attributes') { frameCommand(record.target); return; }
      record.addedNodes.forEach(function (node) {
        frameCommand(node);
        if (node.querySelectorAll) node.querySelectorAll('iframe').forEach(frameCommand);
      });
    });
  }
  var observer = new MutationObserver(frameChanges);
  observer.observe(document, {childList: true, subtree: true, attributes: true, attributeFilter: ['src']});
  // Clicks of the page: its links to new windows and to addresses without a document are
  // announced (the engine does not tell the page of them), and a person's click is reported.
  window.addEventListener('click', function (event) {
    if (event.isTrusted) send('click', '');
    var link = event.target && event.target.closest ? event.target.closest('a[href], area[href]') : null;
    if (!link) return;
    var url = absolute(link.getAttribute('href'));
    if (!url) return;
    var base = document.querySelector('base[target]');
    var target = (link.getAttribute('target') || (base ? base.getAttribute('target') : '') || '').toLowerCase();
    if (!showsDocument(url) || (target && target !== '_self' && target !== '_top' && target !== '_parent'))
      send('page', url);
  }, true);
  // Navigations the engine keeps: in-page moves, history moves, reloads, form posts (their body
  // would be lost), and addresses that show no page of the program's choosing.
  function leftToTheEngine(event) {
    var destination = event.destination;
    if (!event.cancelable || event.hashChange || destination.sameDocument) return true;
    if (event.navigationType === 'reload' || event.navigationType === 'traverse') return true;
    if (event.formData || event.downloadRequest != null) return true;
    return /^(about|blob|data|javascript):/i.test(destination.url);
  }
  nav.addEventListener('navigate', function (event) {
    var url = bridgeUrl(event.destination.url);
    if (!url) {
      if (leftToTheEngine(event)) {
        if (!event.hashChange && !event.destination.sameDocument) send('page', event.destination.url);
        return;
      }
      event.preventDefault();
      send(kindOf(event), event.destination.url);
      return;
    }
    frameChanges(observer.takeRecords());  // hidden frames set up before keep their place
    if (event.cancelable) event.preventDefault();
    send(kindOf(event), url);
  });
  send('route', '');
})();
)JS";

// Run in every frame below the top one, in the route's world: it reports what a person does there
// ("frame-click") and the frame's links and forms aimed at the whole page or at a new window
// ("frame-top", "frame-window"), before the engine asks about them. Such a navigation is the
// frame's, never the page's: it is stopped before it goes out, and one a person clicked opens
// outside the page.
constexpr const char* kFrameScript = R"JS((function () {
  'use strict';
  if (window === window.top) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var port = handlers && handlers.zelvoBridge;
  if (!port) return;
  function send(kind, url, trusted) { port.postMessage({kind: kind, url: url, trusted: !!trusted}); }
  function absolute(text, base) {
    try { return new URL(text, base || document.baseURI).href; } catch (e) { return null; }
  }
  // Where a target names: the whole page, a new window, or this frame or one inside the page.
  function reach(target) {
    var base = document.querySelector('base[target]');
    target = (target || (base ? base.getAttribute('target') : '') || '').toLowerCase();
    if (target === '_top' || (target === '_parent' && window.parent === window.top)) return 'frame-top';
    if (target === '_blank') return 'frame-window';
    return target && target !== '_self' && target !== '_parent' ? 'frame-window' : null;
  }
  window.addEventListener('click', function (event) {
    if (event.isTrusted) send('frame-click', '', true);
    var link = event.target && event.target.closest ? event.target.closest('a[href], area[href]') : null;
    if (!link) return;
    var kind = reach(link.getAttribute('target'));
    var url = absolute(link.getAttribute('href'));
    if (kind && url) send(kind, url, event.isTrusted);
  }, true);
  window.addEventListener('submit', function (event) {
    var form = event.target, submitter = event.submitter;
    var kind = reach((submitter && submitter.getAttribute('formtarget')) || form.getAttribute('target'));
    if (!kind) return;
    var url = absolute((submitter && submitter.getAttribute('formaction')) || form.getAttribute('action') || '');
    if (!url) return;
    var method = ((submitter && submitter.getAttribute('formmethod')) || form.getAttribute('method') || 'get').toLowerCase();
    if (method === 'get') {
      var address = new URL(url);
      try { address.search = new URLSearchParams(new FormData(form, submitter)).toString(); } catch (e) { return; }
      url = address.href;
    }
    send(kind, url, event.isTrusted);
  }, true);
})();
)JS";

// Run in every frame, in the route's world: whether the keyboard focus of the frame is in an
// element that takes typed text ("typing", "1" or ""), each time that changes. Focus leaves one
// frame before it enters another, so the last report is the page's.
constexpr const char* kTypingScript = R"JS((function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var port = handlers && handlers.zelvoBridge;
  if (!port) return;
  var textTypes = /^(text|search|email|password|tel|url|number|date|datetime-local|month|time|week)$/;
  function takesTyping(element) {
    if (!element || element.nodeType !== 1) return false;
    if (element.isContentEditable) return true;
    if (element.disabled || element.readOnly) return false;
    return element.localName === 'textarea' || (element.localName === 'input' && textTypes.test(element.type));
  }
  var typing = false;
  function report(now) {
    if (now === typing) return;
    typing = now;
    port.postMessage({kind: 'typing', url: now ? '1' : ''});
  }
  window.addEventListener('focusin', function (event) { report(takesTyping(event.target)); }, true);
  window.addEventListener('focusout', function (event) { report(takesTyping(event.relatedTarget)); }, true);
  // The page's view taking the focus again gives it back to the element that had it.
  window.addEventListener('focus', function (event) {
    if (event.target === window) report(document.hasFocus() && takesTyping(document.activeElement));
  }, true);
  window.addEventListener('blur', function (event) { if (event.target === window) report(false); }, true);
  window.addEventListener('pagehide', function () { report(false); }, true);
})();
)JS";

// Longer command URLs from the route are refused (a page has no reason to send them).
constexpr size_t kMaxRouteUrlLength = platform::WebView::kMaxCommandLength;

std::string stringProperty(JSCValue* object, const char* name) {
    auto value = GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(object, name));
    return value && jsc_value_is_string(value.get()) ? takeText(jsc_value_to_string(value.get())) : std::string();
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

// Whether a Content-Disposition header asks for the body to be saved as a file.
bool isAttachment(std::string_view disposition) {
    while (!disposition.empty() && (disposition.front() == ' ' || disposition.front() == '\t')) disposition.remove_prefix(1);
    return disposition.size() >= 10 && g_ascii_strncasecmp(disposition.data(), "attachment", 10) == 0;
}

// Addresses that name no document to show (mail, telephone, the program's own words such as
// "ios-log:" and "back://close"). The engine tells a page nothing of its moves to them, so the
// route never sees them: the engine's question is all there is.
bool namesNoDocument(const Url& url) {
    static const char* const kDocumentSchemes[] = {"http", "https", "file", "about", "data", "blob", "javascript"};
    const auto scheme = url.scheme();
    if (!scheme) return false;
    std::string s = *scheme;
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return std::none_of(std::begin(kDocumentSchemes), std::end(kDocumentSchemes), [&](const char* d) { return s == d; });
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
      webView_(makeEngineView()),
      cancellable_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {
    // The platform's web view shows no error pages of its own and keeps pages' scripts on.
    WebKitSettings* settings = webkit_web_view_get_settings(webView_.get());
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    enableNavigationEvents(settings);

    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(webView_.get());
    webkit_user_content_manager_register_script_message_handler(content, kBridgeHandler, kBridgeWorld);
    WebKitUserScript* route =
        webkit_user_script_new_for_world(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, route);
    webkit_user_script_unref(route);
    WebKitUserScript* frames =
        webkit_user_script_new_for_world(kFrameScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, frames);
    webkit_user_script_unref(frames);
    WebKitUserScript* typing =
        webkit_user_script_new_for_world(kTypingScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, typing);
    webkit_user_script_unref(typing);
    connections_.push_back(SignalConnection::connect<void(WebKitUserContentManager*, JSCValue*)>(
        content, (std::string("script-message-received::") + kBridgeHandler).c_str(),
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
    connections_.push_back(SignalConnection::connect<void(GtkWidget*)>(
        widget(), "map", [this](GtkWidget*) {
            // A page drawn before and still the one shown (a screen coming back from under
            // another) shows its last frame at once, which the widget kept: only whether it
            // still holds it is asked again. Otherwise its drawing is watched.
            pictureShown_ = false;
            if (!drawn_ || loadInProgress_ || programLoad_) watchForDrawing();
        }));
    connections_.push_back(SignalConnection::connect<void(WebKitWebView*, WebKitWebProcessTerminationReason)>(
        webView_.get(), "web-process-terminated", [this](WebKitWebView*, WebKitWebProcessTerminationReason reason) {
            processEnded_ = true;
            drawn_ = pictureShown_ = false;
            // A process that crashed or outgrew its memory took the page with it: the page is
            // loaded again in a new one, once, so the screen does not stay white. One the program
            // ended on purpose, or a page that crashed again, stays ended.
            const bool crashed = reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API;
            const bool showsPage = content_ || committedUri_;
            if (crashed && showsPage && !reloadedAfterCrash_) {
                ZVLog("[WEBVIEW] the page's web process %s: the page is loaded again",
                      reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "ran out of memory");
                reloadedAfterCrash_ = true;
                // The view owns the timer: going, it takes the reload with it.
                crashReload_ = SourceHandle::timeout(0, [this] {
                    auto keep = weak_from_this().lock();  // a delegate may drop the view while it loads
                    reload();
                    return false;
                });
            } else {
                ZVLog("[WEBVIEW] the page's web process ended (%s): nothing is drawn until a page is loaded again",
                      !crashed ? "stopped" : showsPage ? "crashed again" : "crashed");
            }
        }));
    connections_.push_back(SignalConnection::connect<gboolean(WebKitWebView*, WebKitLoadEvent, char*, GError*)>(
        webView_.get(), "load-failed",
        [this](WebKitWebView*, WebKitLoadEvent, char* failingUri, GError* error) {
            onLoadFailed(failingUri, error);
            return TRUE;  // handled: no engine error page in our view
        },
        TRUE));
    keepPageDragsForGestures(webView_.get());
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
    }
}

namespace {
constexpr const char* kHeldByWindowKey = "zv-held-by-window";
constexpr const char* kTypingKey = "zv-page-typing";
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
    reloadedAfterCrash_ = false;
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
    reloadedAfterCrash_ = false;
    // Pictures of the cache are shown through the proxy (see LocalPictureUrls.h).
    showContent({platform::withLocalPictureUrls(html), "text/html", "UTF-8", baseURL}, false);
}

void GtkWebView::loadDataImpl(const std::string& data, const std::string& mimeType,
                              const std::string& textEncodingName, const Url& baseURL) {
    reloadedAfterCrash_ = false;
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
    if (content_) {
        // The engine would fetch the base URL; content the program handed over is shown again
        // from what it gave, as a reload of it does on the platform.
        showContent(*content_, true);
        return;
    }
    programLoad_ = ProgramLoad{request(), std::nullopt, true};
    pageAsked_ = true;
    processEnded_ = false;  // a new process takes the page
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

// ---- what the engine reports -------------------------------------------------------------------

gboolean GtkWebView::onDecidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return onDecideResponse(WEBKIT_RESPONSE_POLICY_DECISION(decision));
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    std::string uri = requestUri(action);
    NavigationType navigationType = navigationTypeFor(webkit_navigation_action_get_navigation_type(action));
    const bool newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    const bool userGesture = webkit_navigation_action_is_user_gesture(action);

    // A load we already put to the delegate (a new window opened in place, a held load it allowed).
    if (preApprovedUri_ && *preApprovedUri_ == uri && !newWindow) {
        preApprovedUri_.reset();
        topLoadApproved_ = true;
        webkit_policy_decision_use(decision);
        return TRUE;
    }

    UrlRequest request(platform::urlReadLeniently(uri));
    std::optional<ProgramLoad> programLoad;
    if (!newWindow && isProgramLoad(uri, navigationType)) {
        // The program's own load: the delegate sees the request as the program made it.
        programLoad = std::exchange(programLoad_, std::nullopt);
        request = programLoad->request;
        if (programLoad->isReload) navigationType = NavigationType::Reload;
    }
    switch (programLoad ? Whose::Page : whoseNavigation(uri, newWindow, userGesture)) {
        case Whose::Page: break;
        case Whose::FrameLeavingThePage: {
            // A frame's link or form aimed at the whole page or a new window: stopped before it goes
            // out. One a person clicked opens outside the page, never through the page's commands.
            const bool clicked = takeFrameClaim(uri).value_or(false) || (newWindow && userGesture && lastClick_ == Click::Frame);
            ZVLog("[WEBVIEW] a frame's %s refused: %s%s", newWindow ? "new window" : "load of the whole page",
                  commandWordOf(request.url).c_str(), clicked && !isBridgeUrl(request.url) ? " (clicked: opened outside the page)" : "");
            webkit_policy_decision_ignore(decision);
            if (clicked) offerFrameLink(request);
            return TRUE;
        }
        case Whose::NotThePages:
            if (newWindow) {
                ZVLog("[WEBVIEW] a new window neither the page nor a click asked for refused: %s", commandWordOf(request.url).c_str());
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            if (isBridgeUrl(request.url)) {
                ZVLog("[WEBVIEW] bridge load refused: not sent by the page's main frame: %s", commandWordOf(request.url).c_str());
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            if (namesNoDocument(request.url)) {
                // A script's move to a mail address or a log line: whose it is shows when the top
                // frame starts loading it (see stopsUnstartedTopLoad); a frame's stays the frame's
                // and shows nothing.
                unclaimedAddresses_.push_back({uri, userGesture, g_get_monotonic_time()});
                if (unclaimedAddresses_.size() > kMaxClaims) unclaimedAddresses_.pop_front();
                webkit_policy_decision_use(decision);
                return TRUE;
            }
            // A frame's own navigation: its business, recorded, never the page's.
            if (decidePolicy(request, navigationType, false)) webkit_policy_decision_use(decision);
            else webkit_policy_decision_ignore(decision);
            return TRUE;
    }

    if (isBridgeUrl(request.url) && !programLoad) {
        if (newWindow) {
            ZVLog("[WEBVIEW] bridge load refused: opened as a new window, not through the page's script: %s",
                  commandWordOf(request.url).c_str());
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        if (!committedPageIsOwn()) {
            ZVLog("[WEBVIEW] bridge load refused from a page the program did not open: %s", commandWordOf(request.url).c_str());
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        if (isWaitingForScript()) {
            // Inside a synchronous script call: refuse now, put it to the delegate once the answer is in.
            webkit_policy_decision_ignore(decision);
            heldLoads_.push_back({std::move(request), navigationType, true, {}});
            return TRUE;
        }
    }

    if (!decidePolicy(request, navigationType, true)) {
        if (programLoad) pageAsked_ = false;  // the program's page does not come
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // The page now shows what the program gave, or has left it.
    content_ = programLoad ? std::move(programLoad->content) : std::nullopt;
    if (newWindow) {
        // The platform's web view has no other windows: the page opens in place.
        webkit_policy_decision_ignore(decision);
        preApprovedUri_ = uri;
        webkit_web_view_load_request(webView_.get(), webkit_navigation_action_get_request(action));
        return TRUE;
    }
    topLoadApproved_ = true;
    webkit_policy_decision_use(decision);
    return TRUE;
}

GtkWebView::Whose GtkWebView::whoseNavigation(const std::string& uri, bool newWindow, bool userGesture) {
    forgetOldClaims();
    // A frame said it aims this at the whole page or a new window.
    for (const auto& claim : frameClaims_)
        if (sameUrl(uri, claim.url)) return Whose::FrameLeavingThePage;
    // The page announced it before the engine asked.
    for (auto it = pageClaims_.begin(); it != pageClaims_.end(); ++it) {
        if (!sameUrl(uri, it->url)) continue;
        pageClaims_.erase(it);
        return Whose::Page;
    }
    // A new window only comes from a click (the engine opens none for scripts on their own): the
    // click's place says whose it is.
    if (newWindow && userGesture && lastClick_ == Click::Page) return Whose::Page;
    if (newWindow && userGesture && lastClick_ == Click::Frame) return Whose::FrameLeavingThePage;
    return Whose::NotThePages;
}

std::optional<bool> GtkWebView::takeFrameClaim(const std::string& uri) {
    for (auto it = frameClaims_.begin(); it != frameClaims_.end(); ++it) {
        if (!sameUrl(uri, it->url)) continue;
        const bool clicked = it->clicked;
        frameClaims_.erase(it);
        return clicked;
    }
    return std::nullopt;
}

void GtkWebView::forgetOldClaims() {
    // A claim whose navigation never came (a script cancelled the click) does not stand for long.
    const gint64 oldest = g_get_monotonic_time() - kClaimLifetime;
    for (auto* claims : {&pageClaims_, &frameClaims_, &unclaimedAddresses_})
        while (!claims->empty() && claims->front().at < oldest) claims->pop_front();
}

void GtkWebView::offerFrameLink(const UrlRequest& request) {
    if (isBridgeUrl(request.url) || namesBridge(request.url.absoluteString())) return;
    // Asked once the engine has left its signal.
    auto weak = weak_from_this();
    platform::MainLoop::main().post([weak, request] {
        auto self = std::dynamic_pointer_cast<GtkWebView>(weak.lock());
        if (self && self->delegate()) self->delegate()->didClickFrameLink(*self, request);
    });
}

gboolean GtkWebView::onDecideResponse(WebKitResponsePolicyDecision* decision) {
    // A response the engine would save as a file (an attachment, a type it cannot show) is a
    // download nobody asked for through the bridge: refused. The engine decides the rest.
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
    SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr;
    const char* disposition = headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
    const bool attachment = disposition && isAttachment(disposition);
    if (!attachment && webkit_response_policy_decision_is_mime_type_supported(decision)) return FALSE;
    const char* uri = response ? webkit_uri_response_get_uri(response) : nullptr;
    ZVLog("[WEBVIEW] download refused: not asked for through the bridge (%s of the %s): %s",
          attachment ? "an attachment" : "a type no page shows",
          webkit_response_policy_decision_is_main_frame_main_resource(decision) ? "page" : "page's frames",
          commandWordOf(Url(uri ? uri : "")).c_str());
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return TRUE;
}

bool GtkWebView::isProgramLoad(const std::string& uri, NavigationType navigationType) const {
    if (!programLoad_) return false;
    if (navigationType == NavigationType::Reload && programLoad_->isReload) return true;
    if (programLoad_->content && sameUrl(uri, contentUrlText(programLoad_->content->baseURL))) return true;
    return sameUrl(uri, programLoad_->request.url.absoluteString());
}

bool GtkWebView::committedPageIsOwn() const {
    // The base class judges bridge loads by the page it let through; a page script may also move
    // the whole page by a load the engine could not mark as the page's own. The page the engine
    // has actually committed must then be ours as well.
    if (!committedUri_ || committedByProgramContent_) return true;
    return isOwnPage(Url(*committedUri_));
}

void GtkWebView::onLoadChanged(WebKitLoadEvent event) {
    switch (event) {
        case WEBKIT_LOAD_STARTED:
            if (stopsUnstartedTopLoad()) break;
            loadInProgress_ = true;
            processEnded_ = false;
            programLoad_.reset();
            currentLoadFailed_ = false;
            ignoreNextCancellation_ = false;
            reportDidStartLoad();
            break;
        case WEBKIT_LOAD_COMMITTED: {
            std::string uri = takeText(g_strdup(webkit_web_view_get_uri(webView_.get())));
            // HTML the program handed over is ours whatever its base URL; the base class knows
            // which page that was.
            committedByProgramContent_ = content_ && sameUrl(uri, contentUrlText(content_->baseURL));
            committedUri_ = uri;
            scriptRoute_ = false;  // until the new page's script reports in
            typingEnded(widget());  // the new page's focus is on no field yet
            drawn_ = pictureShown_ = false;
            ++drawWatch_;
            break;
        }
        case WEBKIT_LOAD_FINISHED:
            loadInProgress_ = false;
            pageAsked_ = false;
            if (!currentLoadFailed_) {
                reportDidFinishLoad();
                if (scalesPageToFit()) fitPageToWidth();
            }
            watchForDrawing();
            currentLoadFailed_ = false;
            break;
        case WEBKIT_LOAD_REDIRECTED: {
            // The engine follows a server's redirect without asking: the delegate is asked about
            // the new address as about any load (sign-in pages watch for the address a redirect
            // lands on), and a refusal stops the load there.
            const std::string uri = takeText(g_strdup(webkit_web_view_get_uri(webView_.get())));
            if (!decidePolicy(UrlRequest::withString(uri), NavigationType::Other, true)) stopLoading();
            break;
        }
    }
}

bool GtkWebView::stopsUnstartedTopLoad() {
    const bool approved = std::exchange(topLoadApproved_, false);
    stoppedTopLoad_ = false;
    if (programLoad_ || approved) return false;
    // A top-level load that neither the program nor the page started: a frame (an ad, an embed)
    // moving the whole page, or the page's script moving it to an address that shows no document
    // (a log line, a mail address), which the engine tells the route nothing of. The page stays.
    // The engine names the load when it reports it stopped (onLoadFailed): that name, not a guess,
    // says what it was.
    stoppedTopLoad_ = true;
    ignoreNextCancellation_ = false;
    webkit_web_view_stop_loading(webView_.get());
    return true;
}

void GtkWebView::onStoppedTopLoad(const std::string& uri) {
    forgetOldClaims();
    UrlRequest request(platform::urlReadLeniently(uri));
    // The page's script moving to an address without a document: the page's own (a frame cannot
    // move the whole page without a person's click, and a click in a frame is the frame's).
    for (auto it = unclaimedAddresses_.begin(); it != unclaimedAddresses_.end(); ++it) {
        if (!sameUrl(uri, it->url)) continue;
        const bool clickedInFrame = it->clicked && lastClick_ == Click::Frame;
        unclaimedAddresses_.erase(it);
        if (clickedInFrame) break;
        auto weak = weak_from_this();
        platform::MainLoop::main().post([weak, request] {
            auto self = std::dynamic_pointer_cast<GtkWebView>(weak.lock());
            if (self) self->putPageNavigation(request, NavigationType::Other, true);
        });
        return;
    }
    const bool clickedInFrame = lastClick_ == Click::Frame;
    ZVLog("[WEBVIEW] a top-level load the page did not start was stopped: %s%s", commandWordOf(request.url).c_str(),
          clickedInFrame && !isBridgeUrl(request.url) ? " (a click in a frame: opened outside the page)" : "");
    if (clickedInFrame && !request.url.absoluteString().empty()) offerFrameLink(request);
}

void GtkWebView::onLoadFailed(const char* failingUri, GError* error) {
    if (std::exchange(stoppedTopLoad_, false)) {
        // The engine closes the stopped load with "finished": nothing the delegate hears of.
        if (!loadInProgress_) currentLoadFailed_ = true;
        onStoppedTopLoad(failingUri ? failingUri : "");
        return;
    }
    if (!loadInProgress_) return;  // the engine fails only loads it has started
    currentLoadFailed_ = true;
    Error failure = errorFromGError(error);
    // The engine reports a load the program stopped as cancelled or, when the stop came while a
    // redirect was being followed, as interrupted by a policy change: either is that stop.
    const bool cancelled = failure.domain == platform::kURLErrorDomain && failure.code == platform::URLErrorCancelled;
    const bool interrupted =
        error && error->domain == WEBKIT_POLICY_ERROR && error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE;
    if ((cancelled || interrupted) && ignoreNextCancellation_) {
        ignoreNextCancellation_ = false;
        return;
    }
    failure.userInfo["NSErrorFailingURLStringKey"] = failingUri ? failingUri : "";
    reportDidFailLoad(failure);
}

// ---- the page's bridge route --------------------------------------------------------------

void GtkWebView::onScriptMessage(JSCValue* message) {
    if (!message || !jsc_value_is_object(message)) return;
    const std::string kind = stringProperty(message, "kind");
    if (kind == "route") {
        scriptRoute_ = true;
        return;
    }
    const std::string url = stringProperty(message, "url");
    // What the scripts of our world saw before the engine asks (see kBridgeScript, kFrameScript).
    if (kind == "typing") {
        g_object_set_data(G_OBJECT(webView_.get()), kTypingKey, url.empty() ? nullptr : GINT_TO_POINTER(1));
        return;
    }
    if (kind == "click" || kind == "frame-click") {
        lastClick_ = kind == "click" ? Click::Page : Click::Frame;
        return;
    }
    if (kind == "page" || kind == "frame-top" || kind == "frame-window") {
        if (url.empty() || url.size() > kMaxRouteUrlLength) return;
        forgetOldClaims();
        auto& claims = kind == "page" ? pageClaims_ : frameClaims_;
        claims.push_back({url, kind != "page" && jsc_value_to_boolean(GObjectPtr<JSCValue>::adopt(
                                                      jsc_value_object_get_property(message, "trusted")).get()),
                          g_get_monotonic_time()});
        if (claims.size() > kMaxClaims) claims.pop_front();
        return;
    }
    if (!scriptRoute_) {
        ZVLog("[WEBVIEW] bridge command from the page's script ignored (the page did not report its route)");
        return;
    }
    if (url.size() > kMaxRouteUrlLength) {
        // Not taken, but answered: the page waits for the command's answer.
        ZVLog("[WEBVIEW] bridge command from the page's script refused (too long)");
        if (!committedPageIsOwn()) return;
        if (isWaitingForScript()) {
            heldLoads_.push_back({UrlRequest(), NavigationType::Other, true, url});
            return;
        }
        auto keep = weak_from_this().lock();
        reportUnreadableCommand(url, true);
        return;
    }
    UrlRequest request(platform::urlReadLeniently(url));
    const bool bridge = isBridgeUrl(request.url);
    if (kind == "frame" && !bridge) return;
    if (bridge && !committedPageIsOwn()) {
        ZVLog("[WEBVIEW] bridge load refused from a page the program did not open: %s", commandWordOf(request.url).c_str());
        return;
    }
    NavigationType type = kind == "link"   ? NavigationType::LinkClicked
                          : kind == "form" ? NavigationType::FormSubmitted
                                           : NavigationType::Other;
    if (isWaitingForScript()) {
        heldLoads_.push_back({std::move(request), type, true, {}});
        return;
    }
    auto keep = weak_from_this().lock();  // the delegate may drop the view while we call it
    putPageNavigation(request, type, true);
}

void GtkWebView::putPageNavigation(const UrlRequest& request, NavigationType type, bool mainFrame) {
    if (!decidePolicy(request, type, mainFrame)) return;
    if (mainFrame) {
        // Refused by us (or never started), allowed by the delegate: load it after all. The page
        // then no longer shows what the program handed over.
        content_.reset();
        preApprovedUri_ = request.url.absoluteString();
        auto webRequest = GObjectPtr<WebKitURIRequest>::adopt(webkit_uri_request_new(preApprovedUri_->c_str()));
        webkit_web_view_load_request(webView_.get(), webRequest.get());
    } else {
        ZVLog("[WEBVIEW] a frame's load allowed after a script call cannot be started again: %s",
              platform::WebView::commandWordOf(request.url).c_str());
    }
}

// ---- drawing ---------------------------------------------------------------------------------

bool GtkWebView::showsDocumentViewer() const {
    WebKitWebResource* main = webkit_web_view_get_main_resource(webView_.get());
    WebKitURIResponse* response = main ? webkit_web_resource_get_response(main) : nullptr;
    const char* type = response ? webkit_uri_response_get_mime_type(response) : nullptr;
    return type && std::string_view(type) == "application/pdf";
}

void GtkWebView::watchForDrawing() {
    drawn_ = pictureShown_ = false;
    const unsigned watch = ++drawWatch_;
    // Hidden pages draw nothing ("map" asks again); a page on its way is watched once it is in
    // (the engine's "finished", after a failure too).
    if (!gtk_widget_get_mapped(widget()) || loadInProgress_ || !committedUri_) return;
    // A document the engine shows in a viewer of its own (a PDF) draws its viewer at once and
    // its pages as it renders them, which may take seconds: the window does not wait for them
    // (it shows the viewer as soon as the widget holds a picture of it).
    if (showsDocumentViewer()) {
        drawn_ = true;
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
        } else {
            watchForDrawing();  // nothing when the page is hidden now: "map" asks again
        }
    });
    webkit_web_view_call_async_javascript_function(webView_.get(), kTwoFrames, -1, nullptr, kBridgeWorld, nullptr,
                                                   cancellable_.get(), ready, data);
}

namespace {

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

bool GtkWebView::hasDrawnPage() const {
    if (!drawn_) return false;
    if (!pictureShown_) pictureShown_ = showsPicture();
    return pictureShown_;
}

GtkWebView::PageDrawing GtkWebView::pageDrawing() const {
    if (hasDrawnPage()) return PageDrawing::Drawn;
    if (processEnded_ || (!committedUri_ && !loadInProgress_ && !pageAsked_)) return PageDrawing::Nothing;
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

// ---- held bridge loads ---------------------------------------------------------------------

void GtkWebView::scheduleHeldLoads() {
    if (heldLoads_.empty() || heldLoadDelivery_.isActive()) return;
    // At the default priority, not idle: a busy page (or a caller polling it with scripts) must
    // not keep the held loads waiting. The view owns the timer: going, it takes the delivery with it.
    heldLoadDelivery_ = SourceHandle::timeout(0, [this] {
        deliverHeldLoads();
        return false;
    });
}

void GtkWebView::deliverHeldLoads() {
    auto keep = weak_from_this().lock();  // a delegate may drop the view while we call it
    while (!heldLoads_.empty() && !isWaitingForScript()) {
        HeldLoad held = std::move(heldLoads_.front());
        heldLoads_.pop_front();
        if (!held.unreadable.empty()) reportUnreadableCommand(held.unreadable, held.mainFrame);
        else putPageNavigation(held.request, held.type, held.mainFrame);
    }
}

// ---- scripts ---------------------------------------------------------------------------------

void GtkWebView::runScript(const std::string& script, ScriptAnswer answer) {
    std::weak_ptr<bool> alive = alive_;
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

std::string GtkWebView::evaluateJavaScriptImpl(const std::string& script) {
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

void GtkWebView::printImpl(const PrintJob& job, std::function<void(bool printed)> completion) {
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
