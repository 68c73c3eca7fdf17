#pragma once
// How the web views load: the one call that sets it up.
//
// `installWebMachinery()` starts the loopback proxy (LocalProxy), makes the network session every
// GtkWebView made afterwards uses (ephemeral: no disk cache or cookie file of the engine's own;
// its http requests go through the proxy, so that pages take their resources from the local
// cache as the shared URL cache decides, and reach the network with the HTTP client and its
// cookies), and ties the engine's cookie jar to the program's cookie store (CookieBridge).
//
// It also starts the engine and the one web process every GtkWebView made afterwards shares: a
// hidden page of its own (never shown) is made and loaded at once, in an engine context of its
// own whose web process loads the program's web process modules (WebMachineryOptions). Starting the engine and a web
// process are the slow steps of a first page (the engine's set-up, the process's spawn, each
// hundreds of milliseconds on the main thread); done here, before the window shows, they are off
// the road of the pages, and a page view made later costs a few milliseconds.
//
// The windowed run calls it once, on the main thread after GTK is initialised and before the
// first web view is made:
//     if (auto error = gui::installWebMachinery()) ...   // pages then load directly (logged)
// Install the substitution cache (URLCache::setSharedURLCache) whenever it suits: the proxy asks
// the shared cache anew for each request.

#include <webkit/webkit.h>

#include <optional>
#include <string>

#include "CookieBridge.h"
#include "LocalProxy.h"
#include "platform/CookieStore.h"
#include "platform/Error.h"

namespace gui {

struct WebMachineryOptions {
    LocalProxy::Options proxy;
    // The store shared with the web views (the shared store when null).
    platform::CookieStore* cookieStore = nullptr;
    // The folder of modules the engine loads into the pages' web process (the page memory module,
    // gui/webprocess/): "web-process-extensions" beside the program when empty; none when missing.
    std::string webProcessExtensions;
};

// Sets everything up (a second call changes nothing). nullopt on success; when the proxy cannot
// start, the error (web views then use the engine's default session and load directly).
std::optional<platform::Error> installWebMachinery(const WebMachineryOptions& options = {});
// Stops the proxy and lets the session go (web views made before keep theirs). For tests and
// the end of the run.
void uninstallWebMachinery();
bool isWebMachineryInstalled();

// The session a new GtkWebView loads in: ours once installed, else the engine's default one.
WebKitNetworkSession* webNetworkSession();
// The hidden page whose web process the page views share (it also gives them the session);
// nullptr when not installed.
WebKitWebView* webProcessPage();
// nullptr when not installed.
LocalProxy* webProxy();
CookieBridge* webCookieBridge();

}  // namespace gui
