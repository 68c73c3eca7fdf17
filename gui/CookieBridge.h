#pragma once
// One set of cookies for the HTTP client and the web views.
//
// The program's cookie store (platform::CookieStore) is the one that counts: the web views'
// http requests go through the loopback proxy, which sends them with the HTTP client and so
// with the store's cookies, and stores what the answers set. The engine keeps a jar of its own
// as well (a page's scripts read and write `document.cookie` there, and https loads use it), so
// the bridge keeps the two in step both ways:
// - store → engine (`pushStoreToWebKit`): cookies added, changed or removed in the store since
//   the last push; done when the bridge starts, when a web view starts a load of the program's,
//   and after each answer the proxy took from the network;
// - engine → store (`pullWebKitToStore`): cookies added, changed or removed in the engine's jar
//   since the last look, each time the engine says its jar changed.
// Each side is compared with what was last seen of that side, so a cookie one side removed is
// not brought back by the other.
//
// Main thread only.

#include <webkit/webkit.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CCallback.h"
#include "platform/CookieStore.h"

namespace gui {

class CookieBridge {
public:
    CookieBridge(WebKitCookieManager* manager, platform::CookieStore& store);
    ~CookieBridge();
    CookieBridge(const CookieBridge&) = delete;
    CookieBridge& operator=(const CookieBridge&) = delete;

    void pushStoreToWebKit();
    // `done` runs once the engine's jar has been read and the store brought in line.
    void pullWebKitToStore(std::function<void()> done = {});

    // Conversions (the engine writes domain cookies with a leading "."). The caller frees the
    // SoupCookie with soup_cookie_free.
    static SoupCookie* toSoupCookie(const platform::HttpCookie& cookie);
    static std::optional<platform::HttpCookie> fromSoupCookie(SoupCookie* cookie);
    // Same name, domain and path.
    static std::string keyOf(const platform::HttpCookie& cookie);
    // Same key and the same value, expiry and flags.
    static bool sameCookie(const platform::HttpCookie& a, const platform::HttpCookie& b);

    // Cookies by keyOf.
    using Snapshot = std::map<std::string, platform::HttpCookie>;

private:
    void pulled(std::vector<platform::HttpCookie> engineCookies, unsigned long startedAt);

    WebKitCookieManager* manager_;
    platform::CookieStore& store_;
    SignalConnection changed_;
    GCancellable* cancellable_ = g_cancellable_new();
    Snapshot lastStore_;
    Snapshot lastWebKit_;
    // Counts pushes; a cookie pushed after a read began is judged by the next read, not that one.
    unsigned long generation_ = 0;
    std::map<std::string, unsigned long> pushedAt_;
    bool pulling_ = false;
    bool pullAgain_ = false;
    std::vector<std::function<void()>> pullWaiters_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace gui
