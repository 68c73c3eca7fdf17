#pragma once
// The cookie jar shared by every request of the process.
//
// Cookies arrive in "Set-Cookie" answers and go back in the "Cookie" header of later requests
// by the usual rules (RFC 6265): a cookie with a Domain attribute goes to that domain and its
// sub-domains, one without it only to the host that set it; the path must match; "Secure"
// cookies go over https only; expired cookies are dropped. A Domain attribute that does not
// cover the answering host (or names an IP address other than the host) is refused.
//
// The application can list and delete cookies and save them to a file (written to a temporary
// file that then replaces the old one, mode 0600: cookies often carry sessions) and load them
// back. All calls are thread-safe.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"
#include "platform/Url.h"
#include "platform/Values.h"

namespace platform {

struct HttpCookie {
    std::string name;
    std::string value;
    std::string domain;   // lower-case, no leading "."
    std::string path = "/";
    // Seconds since 1970 (UTC); nullopt for a session cookie.
    std::optional<double> expiresDate;
    bool isSecure = false;
    bool isHTTPOnly = false;
    // Set without a Domain attribute: sent to exactly `domain`, not to its sub-domains.
    bool isHostOnly = true;
    // Order of creation, for the "Cookie" header (older first among equal paths).
    double creationDate = 0;

    bool isSessionOnly() const { return !expiresDate.has_value(); }
    Json toJson() const;
    // nullopt when name or domain is missing.
    static std::optional<HttpCookie> fromJson(const Json& json);

    // Parses one "Set-Cookie" value answered for `url`; nullopt when it is malformed or its
    // Domain attribute does not cover the URL's host. `now` is seconds since 1970.
    static std::optional<HttpCookie> parseSetCookie(std::string_view header, const Url& url,
                                                    double now);
};

enum class HttpCookieAcceptPolicy {
    Always,
    Never,
    // Only cookies whose domain covers the host of the request's main-document URL (requests
    // without a main-document URL are their own main document).
    OnlyFromMainDocumentDomain,
};

class CookieStore {
public:
    CookieStore() = default;
    CookieStore(const CookieStore&) = delete;
    CookieStore& operator=(const CookieStore&) = delete;

    // The store every request uses.
    static CookieStore& sharedStore();
    // Tests: empties the shared store and resets its policy to Always.
    static void resetSharedStoreForTesting();

    HttpCookieAcceptPolicy cookieAcceptPolicy() const;
    void setCookieAcceptPolicy(HttpCookieAcceptPolicy policy);

    // Stores the cookies of the "Set-Cookie" values answered for `url` (under the accept policy;
    // `mainDocumentUrl` empty means the URL itself). A cookie that is already expired deletes
    // the stored one of the same name, domain and path.
    void setCookiesFromHeaders(const std::vector<std::string>& setCookieValues, const Url& url,
                               const std::optional<Url>& mainDocumentUrl = std::nullopt);
    // Adds or replaces (same name, domain and path) one cookie.
    void setCookie(const HttpCookie& cookie);

    // The live cookies to send to `url`, longest path first, then oldest first.
    std::vector<HttpCookie> cookiesForUrl(const Url& url) const;
    // "a=1; b=2" for `url`; nullopt when there is none.
    std::optional<std::string> cookieHeaderForUrl(const Url& url) const;
    // Every live cookie, in creation order.
    std::vector<HttpCookie> cookies() const;

    // Removes the cookie with the same name, domain and path.
    void deleteCookie(const HttpCookie& cookie);
    void deleteAllCookies();

    // Writes every live cookie (session cookies too) as a JSON file, replacing `path` only once
    // the new file is complete. nullopt on success.
    std::optional<Error> saveToFile(const std::string& path) const;
    // Adds the cookies of a file written by saveToFile (expired ones are skipped). A missing or
    // malformed file gives an error and leaves the store as it was.
    std::optional<Error> loadFromFile(const std::string& path);

private:
    void removeExpiredLocked(double now) const;
    void storeLocked(HttpCookie cookie);

    mutable std::mutex mutex_;
    mutable std::vector<HttpCookie> cookies_;
    HttpCookieAcceptPolicy policy_ = HttpCookieAcceptPolicy::Always;
    double lastCreation_ = 0;
};

}  // namespace platform
