#include "WebMachinery.h"

#include <filesystem>
#include <memory>
#include <string>

#include "GObjectPtr.h"
#include "InputFairness.h"
#include "LoopCalls.h"
#include "WebViewPool.h"
#include "platform/Log.h"
#include "platform/ProgramFolder.h"

namespace gui {

namespace {

struct Machinery {
    std::unique_ptr<LocalProxy> proxy;
    GObjectPtr<WebKitNetworkSession> session;
    GObjectPtr<WebKitWebContext> context;
    std::unique_ptr<CookieBridge> cookies;
    GObjectPtr<WebKitWebView> processPage;
    // The engine's work in this process gets its turns while input floods the loop.
    std::unique_ptr<InputFairness> fairness;
    // Cleared on uninstall; pushes posted by the proxy's threads check it.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

std::unique_ptr<Machinery>& machinery() {
    static std::unique_ptr<Machinery> instance;
    return instance;
}

// The folder of web process modules: `named`, else "web-process-extensions" beside the program;
// empty when it does not exist.
std::string webProcessExtensionsFolder(const std::string& named) {
    std::error_code error;
    std::filesystem::path folder = named;
    if (folder.empty()) {
        const std::string program = platform::programFolder();
        if (program.empty()) return {};
        folder = std::filesystem::path(program) / "web-process-extensions";
    }
    return std::filesystem::is_directory(folder, error) ? folder.string() : std::string();
}

// An engine context whose web process loads the modules of `extensions` (none when empty).
GObjectPtr<WebKitWebContext> makeWebContext(const std::string& extensions) {
    auto context = GObjectPtr<WebKitWebContext>::adopt(WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, nullptr)));
    if (!extensions.empty()) webkit_web_context_set_web_process_extensions_directory(context.get(), extensions.c_str());
    else ZVLog("[WEBVIEW] no web process modules beside the program: closed pages' memory stays with the web process");
    return context;
}

// A hidden page in `session` and `context` with its web process started: the engine sets itself
// up when the first view is made and spawns the process at the first load. Page views made
// related to it share its process and context.
GObjectPtr<WebKitWebView> startWebProcess(WebKitNetworkSession* session, WebKitWebContext* context) {
    auto page = GObjectPtr<WebKitWebView>::sink(WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, "web-context", context, nullptr)));
    // It runs nothing and loads nothing else.
    webkit_settings_set_enable_javascript(webkit_web_view_get_settings(page.get()), FALSE);
    static const char kEmptyPage[] = "<!DOCTYPE html>";
    GBytes* bytes = g_bytes_new_static(kEmptyPage, sizeof kEmptyPage - 1);
    webkit_web_view_load_bytes(page.get(), bytes, "text/html", "UTF-8", nullptr);
    g_bytes_unref(bytes);
    return page;
}

}  // namespace

std::optional<platform::Error> installWebMachinery(const WebMachineryOptions& options) {
    if (machinery()) return std::nullopt;
    std::optional<platform::Error> error;
    auto made = std::make_unique<Machinery>();
    made->proxy = LocalProxy::start(options.proxy, &error);
    if (!made->proxy) return error;

    made->session = GObjectPtr<WebKitNetworkSession>::adopt(webkit_network_session_new_ephemeral());
    // Only http goes through the proxy; https goes straight out (the proxy opens no tunnels).
    WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(nullptr, nullptr);
    webkit_network_proxy_settings_add_proxy_for_scheme(settings, "http", made->proxy->uri().c_str());
    webkit_network_session_set_proxy_settings(made->session.get(), WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
    webkit_network_proxy_settings_free(settings);

    platform::CookieStore& store = options.cookieStore ? *options.cookieStore : platform::CookieStore::sharedStore();
    made->cookies = std::make_unique<CookieBridge>(webkit_network_session_get_cookie_manager(made->session.get()), store);
    // Answers from the network may have set cookies in the store: the engine's jar follows on
    // the main loop.
    std::weak_ptr<bool> alive = made->alive;
    made->proxy->setNetworkAnswerObserver([alive] {
        invokeOn(nullptr, [alive] {
            auto token = alive.lock();
            if (token && *token && machinery() && machinery()->cookies) machinery()->cookies->pushStoreToWebKit();
        });
    });
    made->context = makeWebContext(webProcessExtensionsFolder(options.webProcessExtensions));
    made->processPage = startWebProcess(made->session.get(), made->context.get());
    made->fairness = InputFairness::forDisplay();
    machinery() = std::move(made);
    return std::nullopt;
}

void uninstallWebMachinery() {
    auto& current = machinery();
    if (!current) return;
    *current->alive = false;
    dropKeptEngineViews();  // views of this machinery's process and session
    current->proxy.reset();  // stops its threads first: nothing posts to the bridge after this
    if (current->processPage) webkit_web_view_stop_loading(current->processPage.get());
    current.reset();
}

bool isWebMachineryInstalled() { return machinery() != nullptr; }

WebKitNetworkSession* webNetworkSession() {
    if (machinery()) return machinery()->session.get();
    return webkit_network_session_get_default();
}

WebKitWebView* webProcessPage() { return machinery() ? machinery()->processPage.get() : nullptr; }

LocalProxy* webProxy() { return machinery() ? machinery()->proxy.get() : nullptr; }

CookieBridge* webCookieBridge() { return machinery() ? machinery()->cookies.get() : nullptr; }

}  // namespace gui
