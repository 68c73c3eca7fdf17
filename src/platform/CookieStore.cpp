/*
 * Keeps HTTP cookies in memory and moves them between Set-Cookie values, Cookie headers and a JSON
 * file. An incoming value goes through parseSetCookie, then the accept policy and expiry tests,
 * and ends in storeLocked, which replaces the cookie of the same identity or appends a new one.
 * Requests read the list back through cookiesForUrl, which filters by host, path and scheme and
 * then sorts. The list, the policy and the last creation time are guarded by mutex_. Methods
 * ending in Locked expect the caller to hold it, and as it is not recursive, code holding it must
 * not call a public method that locks it again.
 */
#include "platform/CookieStore.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>

#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/SharedInstances.h"

namespace platform {

namespace {

double nowSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string lowerCookieText(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
    // char above 0x7F can have.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return std::string();
    size_t e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

// A host of digits and dots counts as IPv4 without checking the number or range of its parts; a
// colon is enough for IPv6, since host names cannot contain one.
bool isIpAddress(std::string_view host) {
    if (host.find(':') != std::string_view::npos) return true;  // IPv6
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || c == '.';
    });
}

// RFC 6265 5.1.3.
bool domainMatches(const std::string& host, const std::string& domain) {
    if (host == domain) return true;
    if (isIpAddress(host) || host.size() <= domain.size()) return false;
    // The character before the suffix must be a dot: for "example.com", host "a.example.com" has
    // one at index 1 and matches, while "badexample.com" has a "d" there and does not.
    return host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
           host[host.size() - domain.size() - 1] == '.';
}

// RFC 6265 5.1.4.
bool pathMatches(const std::string& requestPath, const std::string& cookiePath) {
    if (requestPath == cookiePath) return true;
    if (requestPath.rfind(cookiePath, 0) != 0) return false;
    // The request path is longer than the cookie path here, so the index is in range. Cookie path
    // "/a" covers "/a/b" but not "/ab", whose character at index 2 is "b".
    return cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
}

std::string requestPathOf(const Url& url) {
    std::string p = url.path();
    return p.empty() || p[0] != '/' ? std::string("/") : p;
}

// RFC 6265 5.1.4, default path: the request path up to (not including) its last "/".
std::string defaultPathOf(const Url& url) {
    // "/a/b" gives "/a", while "/a" has its last slash at index 0 and gives "/" rather than an
    // empty path.
    std::string p = requestPathOf(url);
    size_t slash = p.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : p.substr(0, slash);
}

// A URL without a host gives an empty text, which parseSetCookie and cookiesForUrl take as having
// no cookies.
std::string hostOf(const Url& url) { return lowerCookieText(url.host().value_or(std::string())); }

bool isHttps(const Url& url) { return lowerCookieText(url.scheme().value_or(std::string())) == "https"; }

// The identity of a cookie for replacing and deleting. The host-only flag is not part of it, so a
// host-only cookie and a domain cookie with the same three fields replace one another.
bool sameCookie(const HttpCookie& a, const HttpCookie& b) {
    return a.name == b.name && a.domain == b.domain && a.path == b.path;
}

}  // namespace

// ---- HttpCookie --------------------------------------------------------------------------------

Json HttpCookie::toJson() const {
    Json j = Json::object();
    j["name"] = name;
    j["value"] = value;
    j["domain"] = domain;
    j["path"] = path;
    if (expiresDate) j["expiresDate"] = *expiresDate;
    j["secure"] = isSecure;
    j["httpOnly"] = isHTTPOnly;
    j["hostOnly"] = isHostOnly;
    j["created"] = creationDate;
    return j;
}

std::optional<HttpCookie> HttpCookie::fromJson(const Json& j) {
    auto name = stringForKey(j, "name");
    auto domain = stringForKey(j, "domain");
    // Name and domain are required; the other fields fall back to their defaults when missing. A
    // path that does not start with "/" leaves the default "/".
    if (!name || name->empty() || !domain || domain->empty()) return std::nullopt;
    HttpCookie c;
    c.name = *name;
    c.value = stringForKey(j, "value").value_or(std::string());
    // Hosts are lower-cased before they are compared, so a domain read from a file must be too or
    // it would not match.
    c.domain = lowerCookieText(*domain);
    if (auto path = stringForKey(j, "path"); path && !path->empty() && (*path)[0] == '/') c.path = *path;
    if (const Json* e = objectForKey(j, "expiresDate"); e && e->is_number()) c.expiresDate = e->get<double>();
    if (const Json* v = objectForKey(j, "secure")) c.isSecure = boolValue(*v);
    if (const Json* v = objectForKey(j, "httpOnly")) c.isHTTPOnly = boolValue(*v);
    if (const Json* v = objectForKey(j, "hostOnly")) c.isHostOnly = boolValue(*v);
    if (const Json* v = objectForKey(j, "created")) c.creationDate = doubleValue(*v);
    return c;
}

std::optional<HttpCookie> HttpCookie::parseSetCookie(std::string_view header, const Url& url,
                                                     double now) {
    std::string host = hostOf(url);
    if (host.empty()) return std::nullopt;
    size_t semi = header.find(';');
    std::string_view pair = header.substr(0, semi);
    size_t eq = pair.find('=');
    // A pair without "=" is refused, not taken as a name with an empty value; "a=" is accepted
    // with an empty value.
    if (eq == std::string_view::npos) return std::nullopt;
    HttpCookie c;
    c.name = trim(pair.substr(0, eq));
    c.value = trim(pair.substr(eq + 1));
    if (c.name.empty()) return std::nullopt;
    // The size test keeps a value that is a single quote character from being taken as both the
    // opening and the closing quote.
    if (c.value.size() >= 2 && c.value.front() == '"' && c.value.back() == '"')
        c.value = c.value.substr(1, c.value.size() - 2);
    // Until a Domain attribute says otherwise, the cookie belongs to the answering host and stays
    // host-only.
    c.domain = host;
    c.path = defaultPathOf(url);

    std::optional<double> maxAgeExpiry, expiresExpiry;
    while (semi != std::string_view::npos) {
        size_t next = header.find(';', semi + 1);
        // Takes the text between two semicolons. In "a=1; Path=/x; Secure" semi is 3 and next is
        // 12, so 8 characters are taken, " Path=/x", and trim drops the leading space.
        std::string_view attr = header.substr(semi + 1, next == std::string_view::npos ? std::string_view::npos : next - semi - 1);
        semi = next;
        size_t aeq = attr.find('=');
        std::string key = lowerCookieText(trim(attr.substr(0, aeq)));
        std::string val = aeq == std::string_view::npos ? std::string() : trim(attr.substr(aeq + 1));
        if (key == "domain") {
            std::string d = lowerCookieText(val);
            while (!d.empty() && d.front() == '.') d.erase(0, 1);
            // A Domain attribute that is empty or just dots is ignored and does not refuse the
            // cookie.
            if (d.empty()) continue;
            // A domain that does not cover the answering host is refused outright.
            if (!domainMatches(host, d)) return std::nullopt;
            c.domain = d;
            c.isHostOnly = false;
        } else if (key == "path") {
            if (!val.empty() && val[0] == '/') c.path = val;
        } else if (key == "max-age") {
            // Accepts digits with an optional leading minus; any other text leaves the attribute
            // without effect. The emptiness test comes first because val[0] is read afterwards.
            bool digits = !val.empty() && std::all_of(val.begin() + (val[0] == '-' ? 1 : 0), val.end(), ::isdigit);
            if (digits && val != "-") {
                double seconds = std::strtod(val.c_str(), nullptr);
                // With now at 1000, "60" gives 1060. Zero or a negative number gives 0.0, a time
                // long past and not an absent expiry, so setCookiesFromHeaders deletes the stored
                // cookie.
                maxAgeExpiry = seconds <= 0 ? 0.0 : now + seconds;
            }
        } else if (key == "expires") {
            time_t t = curl_getdate(val.c_str(), nullptr);
            // curl_getdate answers -1 for a date it cannot read; the attribute then has no effect,
            // and without a Max-Age the cookie lasts for the session.
            if (t != -1) expiresExpiry = static_cast<double>(t);
        } else if (key == "secure") {
            c.isSecure = true;
        } else if (key == "httponly") {
            c.isHTTPOnly = true;
        }
    }
    // Max-Age wins over Expires.
    if (maxAgeExpiry) c.expiresDate = maxAgeExpiry;
    else if (expiresExpiry) c.expiresDate = expiresExpiry;
    return c;
}

// ---- CookieStore -------------------------------------------------------------------------------

CookieStore& CookieStore::sharedStore() {
    static CookieStore store;
    return store;
}

// lastCreation_ is left as it is, so creation times keep rising across a reset.
void CookieStore::resetSharedStoreForTesting() {
    CookieStore& s = sharedStore();
    std::lock_guard lock(s.mutex_);
    s.cookies_.clear();
    s.policy_ = HttpCookieAcceptPolicy::Always;
}

HttpCookieAcceptPolicy CookieStore::cookieAcceptPolicy() const {
    std::lock_guard lock(mutex_);
    return policy_;
}

void CookieStore::setCookieAcceptPolicy(HttpCookieAcceptPolicy policy) {
    std::lock_guard lock(mutex_);
    policy_ = policy;
}

// Const because the reading methods call it; cookies_ is mutable for this. A cookie expiring
// exactly at now is already gone, and session cookies stay. The caller holds mutex_.
void CookieStore::removeExpiredLocked(double now) const {
    std::erase_if(cookies_, [now](const HttpCookie& c) { return c.expiresDate && *c.expiresDate <= now; });
}

void CookieStore::storeLocked(HttpCookie cookie) {
    auto it = std::find_if(cookies_.begin(), cookies_.end(),
                           [&](const HttpCookie& c) { return sameCookie(c, cookie); });
    if (it != cookies_.end()) {
        cookie.creationDate = it->creationDate;  // a replaced cookie keeps its place
        *it = std::move(cookie);
        return;
    }
    // Creation times strictly increase so that the header order is stable.
    double created = std::max(nowSeconds(), lastCreation_ + 1e-6);
    // A cookie loaded from a file brings its own positive time and keeps it; a freshly parsed one
    // has 0 and gets the new time.
    if (cookie.creationDate <= 0) cookie.creationDate = created;
    // If a loaded cookie is dated 2000 while the clock says 1000, the next new one gets
    // 2000.000001 and still sorts after it.
    lastCreation_ = std::max(lastCreation_, cookie.creationDate);
    cookies_.push_back(std::move(cookie));
}

void CookieStore::setCookiesFromHeaders(const std::vector<std::string>& values, const Url& url,
                                        const std::optional<Url>& mainDocumentUrl) {
    double now = nowSeconds();
    // Held for the whole batch, so other threads see all of an answer's cookies or none.
    std::lock_guard lock(mutex_);
    if (policy_ == HttpCookieAcceptPolicy::Never) return;
    std::string mainHost = hostOf(mainDocumentUrl ? *mainDocumentUrl : url);
    for (const auto& value : values) {
        auto cookie = HttpCookie::parseSetCookie(value, url, now);
        if (!cookie) continue;
        if (policy_ == HttpCookieAcceptPolicy::OnlyFromMainDocumentDomain &&
            !domainMatches(mainHost, cookie->domain))
            continue;
        // Servers delete a cookie by sending it again already expired, so the stored one with the
        // same identity goes and nothing is added.
        if (cookie->expiresDate && *cookie->expiresDate <= now) {
            std::erase_if(cookies_, [&](const HttpCookie& c) { return sameCookie(c, *cookie); });
            continue;
        }
        storeLocked(std::move(*cookie));
    }
}

// The accept policy is not consulted here, and an expired cookie is dropped at the next reading,
// not on entry.
void CookieStore::setCookie(const HttpCookie& cookie) {
    std::lock_guard lock(mutex_);
    storeLocked(cookie);
}

std::vector<HttpCookie> CookieStore::cookiesForUrl(const Url& url) const {
    std::string host = hostOf(url);
    if (host.empty()) return {};
    std::string path = requestPathOf(url);
    bool secure = isHttps(url);
    std::lock_guard lock(mutex_);
    removeExpiredLocked(nowSeconds());
    std::vector<HttpCookie> out;
    for (const auto& c : cookies_) {
        bool hostOk = c.isHostOnly ? host == c.domain : domainMatches(host, c.domain);
        if (hostOk && pathMatches(path, c.path) && (!c.isSecure || secure)) out.push_back(c);
    }
    // More specific paths go first, so a cookie for "/docs" precedes one of the same name for "/";
    // equal lengths fall back to age.
    std::stable_sort(out.begin(), out.end(), [](const HttpCookie& a, const HttpCookie& b) {
        if (a.path.size() != b.path.size()) return a.path.size() > b.path.size();
        return a.creationDate < b.creationDate;
    });
    return out;
}

// Takes no lock itself: cookiesForUrl locks and returns copies.
std::optional<std::string> CookieStore::cookieHeaderForUrl(const Url& url) const {
    auto list = cookiesForUrl(url);
    if (list.empty()) return std::nullopt;
    std::string header;
    for (const auto& c : list) {
        if (!header.empty()) header += "; ";
        header += c.name + "=" + c.value;
    }
    return header;
}

std::vector<HttpCookie> CookieStore::cookies() const {
    std::lock_guard lock(mutex_);
    removeExpiredLocked(nowSeconds());
    auto out = cookies_;
    std::stable_sort(out.begin(), out.end(), [](const HttpCookie& a, const HttpCookie& b) {
        return a.creationDate < b.creationDate;
    });
    return out;
}

void CookieStore::deleteCookie(const HttpCookie& cookie) {
    std::lock_guard lock(mutex_);
    std::erase_if(cookies_, [&](const HttpCookie& c) { return sameCookie(c, cookie); });
}

void CookieStore::deleteAllCookies() {
    std::lock_guard lock(mutex_);
    cookies_.clear();
}

namespace {

// The code picks the wording of the message: 512 says "saved", any other "read". The verb goes to
// the log alone.
Error fileError(const char* verb, long code, const std::string& path, const std::string& why) {
    ZVLog("[COOKIES] could not %s cookies file %s: %s", verb, path.c_str(), why.c_str());
    return Error("NSCocoaErrorDomain", code,
                 Json{{"NSLocalizedDescription", std::string("The cookies could not be ") +
                                                     (code == 512 ? "saved: " : "read: ") + why},
                      {"NSFilePath", path}});
}

}  // namespace

std::optional<Error> CookieStore::saveToFile(const std::string& path) const {
    Json list = Json::array();
    // cookies() returns a copy, so the lock is not held during the slow file write.
    for (const auto& c : cookies()) list.push_back(c.toJson());
    std::string why;
    // Cookies carry sessions: only the user may read the file.
    if (!writeFileAtomically(path, toJsonText(list), &why, 0600)) return fileError("write", 512, path, why);
    return std::nullopt;
}

std::optional<Error> CookieStore::loadFromFile(const std::string& path) {
    std::string why;
    auto text = readFile(path, &why);
    if (!text) return fileError("read", 260, path, why);
    auto json = parseJson(*text, &why);
    if (!json) return fileError("read", 259, path, "malformed JSON (" + why + ")");
    if (!json->is_array()) return fileError("read", 259, path, "not a list of cookies");
    std::vector<HttpCookie> loaded;
    for (const auto& item : *json) {
        auto cookie = HttpCookie::fromJson(item);
        // One bad entry rejects the whole file; nothing has been stored yet, as the entries are
        // gathered in a separate list first.
        if (!cookie) return fileError("read", 259, path, "an entry without name or domain");
        loaded.push_back(std::move(*cookie));
    }
    double now = nowSeconds();
    std::lock_guard lock(mutex_);
    // A loaded cookie replaces a stored one of the same identity, though the stored creation time
    // is kept.
    for (auto& c : loaded)
        if (!c.expiresDate || *c.expiresDate > now) storeLocked(std::move(c));
    return std::nullopt;
}

}  // namespace platform

// A new process's CookieStore (tests).
[[maybe_unused]] static const bool kCookieStoreResetRegistered = platform::SharedInstances::registerReset(
    "CookieStore", platform::ResetStage::Platform, &platform::CookieStore::resetSharedStoreForTesting);
