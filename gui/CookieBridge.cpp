/*
 * Keeps the program's cookie store and the web engine's jar in step by comparing each side with a
 * remembered snapshot of it. A push sends the store's differences to the engine; a pull reads the
 * jar asynchronously and hands the result to pulled(), which updates the store. Each direction
 * also updates the other side's snapshot, so a change just carried across is not taken for a new
 * one and sent back. A push counter lets a read recognise cookies pushed after it began, about
 * which its result may be out of date.
 */
#include "CookieBridge.h"

#include <cmath>
#include <utility>

#include "platform/Log.h"

namespace gui {

using platform::HttpCookie;

namespace {

// When two cookies share a key, the later one in the list wins.
CookieBridge::Snapshot snapshotOf(const std::vector<HttpCookie>& cookies) {
    CookieBridge::Snapshot snapshot;
    for (const auto& cookie : cookies) snapshot[CookieBridge::keyOf(cookie)] = cookie;
    return snapshot;
}

}  // namespace

CookieBridge::CookieBridge(WebKitCookieManager* manager, platform::CookieStore& store)
    : manager_(WEBKIT_COOKIE_MANAGER(g_object_ref(manager))), store_(store) {
    changed_ = SignalConnection::connect<void(WebKitCookieManager*)>(manager_, "changed",
                                                                     [this](WebKitCookieManager*) { pullWebKitToStore(); });
    pushStoreToWebKit();
}

CookieBridge::~CookieBridge() {
    *alive_ = false;
    changed_.disconnect();
    // A read still under way ends with a cancelled error, and its callback still runs later; the
    // cleared `alive_` flag stops it from touching this object.
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    g_object_unref(manager_);
}

std::string CookieBridge::keyOf(const HttpCookie& cookie) {
    // The tab keeps the parts apart, so that name "ab" with domain "c" differs from "a" with "bc".
    return cookie.name + '\t' + cookie.domain + '\t' + cookie.path;
}

bool CookieBridge::sameCookie(const HttpCookie& a, const HttpCookie& b) {
    // Expiry is compared in whole seconds, since the engine's dates come back without fractions:
    // 1000.4 pushed and 1000 read are the same. A session cookie, with no date, equals only
    // another without one.
    auto seconds = [](const std::optional<double>& date) {
        return date ? std::optional<long long>(std::llround(*date)) : std::nullopt;
    };
    return keyOf(a) == keyOf(b) && a.value == b.value && seconds(a.expiresDate) == seconds(b.expiresDate) &&
           a.isSecure == b.isSecure && a.isHTTPOnly == b.isHTTPOnly && a.isHostOnly == b.isHostOnly;
}

SoupCookie* CookieBridge::toSoupCookie(const HttpCookie& cookie) {
    const std::string domain = cookie.isHostOnly ? cookie.domain : "." + cookie.domain;
    // The -1 makes a session cookie; a date, if there is one, is set below. A date outside
    // GDateTime's range gives null and leaves it a session cookie.
    SoupCookie* soup = soup_cookie_new(cookie.name.c_str(), cookie.value.c_str(), domain.c_str(),
                                       cookie.path.empty() ? "/" : cookie.path.c_str(), -1);
    if (cookie.expiresDate) {
        GDateTime* expires = g_date_time_new_from_unix_utc(static_cast<gint64>(std::llround(*cookie.expiresDate)));
        if (expires) {
            soup_cookie_set_expires(soup, expires);
            g_date_time_unref(expires);
        }
    }
    soup_cookie_set_secure(soup, cookie.isSecure);
    soup_cookie_set_http_only(soup, cookie.isHTTPOnly);
    return soup;
}

std::optional<HttpCookie> CookieBridge::fromSoupCookie(SoupCookie* soup) {
    const char* name = soup ? soup_cookie_get_name(soup) : nullptr;
    const char* domain = soup ? soup_cookie_get_domain(soup) : nullptr;
    if (!name || !domain || !*domain) return std::nullopt;
    HttpCookie cookie;
    cookie.name = name;
    cookie.value = soup_cookie_get_value(soup) ? soup_cookie_get_value(soup) : "";
    std::string host = domain;
    // ".Example.com" becomes domain "example.com" with isHostOnly false; without the dot the
    // cookie belongs to that one host. Lower case makes the key independent of how the domain was
    // spelt.
    cookie.isHostOnly = host.front() != '.';
    if (!cookie.isHostOnly) host.erase(0, 1);
    for (auto& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    cookie.domain = host;
    const char* path = soup_cookie_get_path(soup);
    cookie.path = path && *path ? path : "/";
    if (GDateTime* expires = soup_cookie_get_expires(soup)) {
        cookie.expiresDate = static_cast<double>(g_date_time_to_unix(expires));
    }
    cookie.isSecure = soup_cookie_get_secure(soup);
    cookie.isHTTPOnly = soup_cookie_get_http_only(soup);
    return cookie;
}

// ---- store → engine --------------------------------------------------------------------------

void CookieBridge::pushStoreToWebKit() {
    Snapshot now = snapshotOf(store_.cookies());
    // Raised before the marks below are made, so they exceed the `startedAt` of every read already
    // under way.
    ++generation_;
    for (const auto& [key, cookie] : now) {
        auto before = lastStore_.find(key);
        // Unchanged in the store since the last push: skipped even if the engine has dropped it,
        // so the engine's removal is not undone.
        if (before != lastStore_.end() && sameCookie(before->second, cookie)) continue;
        auto known = lastWebKit_.find(key);
        if (known != lastWebKit_.end() && sameCookie(known->second, cookie)) continue;  // the engine has it
        SoupCookie* soup = toSoupCookie(cookie);
        webkit_cookie_manager_add_cookie(manager_, soup, cancellable_, nullptr, nullptr);
        soup_cookie_free(soup);
        // Recorded without waiting for the engine, so the read that follows sees no difference.
        lastWebKit_[key] = cookie;
        pushedAt_[key] = generation_;
    }
    for (const auto& [key, cookie] : lastStore_) {
        if (now.count(key)) continue;
        SoupCookie* soup = toSoupCookie(cookie);
        webkit_cookie_manager_delete_cookie(manager_, soup, cancellable_, nullptr, nullptr);
        soup_cookie_free(soup);
        lastWebKit_.erase(key);
        // A removal is marked too; otherwise a read begun earlier, which may still list the
        // cookie, would put it back into the store.
        pushedAt_[key] = generation_;
    }
    lastStore_ = std::move(now);
}

// ---- engine → store --------------------------------------------------------------------------

void CookieBridge::pullWebKitToStore(std::function<void()> done) {
    if (done) pullWaiters_.push_back(std::move(done));
    if (pulling_) {
        // The read under way may have passed over the newest change, so one more follows it; any
        // number of requests meanwhile add up to that single repeat.
        pullAgain_ = true;
        return;
    }
    pulling_ = true;
    const unsigned long startedAt = generation_;
    std::weak_ptr<bool> alive = alive_;
    auto [ready, data] = asyncCallback([this, alive, startedAt](GObject* source, GAsyncResult* result) {
        GError* error = nullptr;
        GList* list = webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
        std::vector<HttpCookie> cookies;
        for (GList* item = list; item; item = item->next) {
            if (auto cookie = fromSoupCookie(static_cast<SoupCookie*>(item->data))) cookies.push_back(std::move(*cookie));
        }
        g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
        const bool failed = error != nullptr;
        if (error) {
            if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
                ZVLog("[COOKIES] the web views' cookies cannot be read: %s", error->message);
            }
            g_error_free(error);
        }
        auto token = alive.lock();
        // Checked before any member is used. The result above is finished and freed first, as that
        // is due even when the bridge is gone.
        if (!token || !*token) return;
        // A failed read gives an empty list, which pulled() would take as every cookie having been
        // removed.
        if (!failed) pulled(std::move(cookies), startedAt);
        pulling_ = false;
        // Waiters stay queued through the repeat, so they run only after the last read; they run
        // after a failed one as well.
        if (std::exchange(pullAgain_, false)) {
            pullWebKitToStore();
            return;
        }
        // Taken out of the member first, so a waiter may ask for another pull without disturbing
        // this loop.
        auto waiters = std::exchange(pullWaiters_, {});
        for (auto& waiter : waiters) waiter();
    });
    webkit_cookie_manager_get_all_cookies(manager_, cancellable_, ready, data);
}

void CookieBridge::pulled(std::vector<HttpCookie> engineCookies, unsigned long startedAt) {
    Snapshot now = snapshotOf(engineCookies);
    // A cookie pushed after this read began is not in what was read yet: leave it alone.
    auto pushedSince = [&](const std::string& key) {
        auto at = pushedAt_.find(key);
        // With a read begun at 3, a push marked 4 is skipped; a read begun after that push starts
        // at 4, and 4 > 4 is false, so it judges the cookie.
        return at != pushedAt_.end() && at->second > startedAt;
    };
    Snapshot store = snapshotOf(store_.cookies());
    for (const auto& [key, cookie] : now) {
        if (pushedSince(key)) continue;
        auto before = lastWebKit_.find(key);
        // Unchanged in the engine since the last look, so a cookie the store has since dropped is
        // not brought back.
        if (before != lastWebKit_.end() && sameCookie(before->second, cookie)) continue;
        auto held = store.find(key);
        if (held == store.end() || !sameCookie(held->second, cookie)) store_.setCookie(cookie);
        // Noted as seen in the store, so the next push does not take it for a change of the
        // store's own.
        lastStore_[key] = cookie;
    }
    for (const auto& [key, cookie] : lastWebKit_) {
        if (now.count(key) || pushedSince(key)) continue;
        // Gone from the engine (a page expired it): gone from the store too, unless the store has
        // since been given a newer one.
        auto held = store.find(key);
        if (held != store.end() && sameCookie(held->second, cookie)) store_.deleteCookie(cookie);
        // If the store holds a newer cookie under this key, forgetting the old one makes the next
        // push send it.
        lastStore_.erase(key);
    }
    // Keeps cookies pushed during the read in the snapshot; without them the next push or read
    // would misjudge what the engine was given.
    for (const auto& [key, cookie] : lastWebKit_) {
        if (pushedSince(key) && !now.count(key)) now[key] = cookie;
    }
    lastWebKit_ = std::move(now);
}

}  // namespace gui
