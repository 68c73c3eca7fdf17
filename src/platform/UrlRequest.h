#pragma once
// A request to load a URL and the answer's description.
//
// `UrlRequest` carries what the system sets on a request: URL, method, headers, body bytes,
// time-out, cache policy, main-document URL and the "handle cookies" switch. `UrlResponse`
// describes an answer: final URL, HTTP status, headers, MIME type and text encoding from
// "Content-Type", and the announced length. Bodies are bytes held in std::string.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Url.h"
#include "platform/Values.h"

namespace platform {

// Header fields: names compared without regard to case, the order of first appearance kept,
// the name kept as first written.
class HttpHeaders {
public:
    using Field = std::pair<std::string, std::string>;

    // nullopt when there is no such field.
    std::optional<std::string> value(std::string_view name) const;
    bool contains(std::string_view name) const;
    // Replaces the field's value (or adds the field at the end).
    void set(std::string_view name, std::string_view value);
    // Appends to an existing value with ", " in between (or adds the field at the end).
    void add(std::string_view name, std::string_view value);
    void remove(std::string_view name);
    void clear() { fields_.clear(); }

    const std::vector<Field>& fields() const { return fields_; }
    size_t size() const { return fields_.size(); }
    bool empty() const { return fields_.empty(); }
    // {name: value} in field order.
    Json toJson() const;

    bool operator==(const HttpHeaders& other) const = default;

private:
    std::vector<Field> fields_;
};

// Where an answer may come from. The client of this layer keeps no local store of answers, so
// every policy loads from the network; the web-view substitution cache reads the policy.
enum class UrlRequestCachePolicy : int {
    UseProtocolCachePolicy = 0,
    ReloadIgnoringLocalCacheData = 1,
    ReturnCacheDataElseLoad = 2,
    ReturnCacheDataDontLoad = 3,
};

inline constexpr double kDefaultTimeoutInterval = 60.0;

// What a request loads. The kind sets how large the answer may be and how long the whole load may
// take (UrlRequest::maximumBodyBytes, deadlineInterval; the table is in UrlRequest.cpp), so that a
// server, or anything on the path of a plain-http connection, cannot fill the memory or hold the
// launch with an endless or trickling answer.
enum class RequestKind {
    Unspecified,  // anything else: web-view loads through the proxy, reachability probes, links
    Settings,     // app settings, message table, sign-in gate, version check: small JSON
    Status,       // the cache status
    ContentJson,  // skeleton, category and article JSON, ads, generic backend answers
    Template,     // one template or the all-templates answer
    Resource,     // template resources: style sheets, scripts, fonts, icons
    Image,        // pictures
    Document,     // downloaded documents (to a file)
};

struct RequestLimits {
    // Most body bytes kept (after gzip/deflate decoding); more fails the load (-1). 0: no limit.
    long long maximumBodyBytes;
    // Most seconds the whole load may take, redirects included; more fails it (-1001). 0: none.
    double deadlineInterval;
};

// The limits of a request kind.
RequestLimits limitsForRequestKind(RequestKind kind);
// "settings", "cache status", … for log lines and error texts.
const char* requestKindName(RequestKind kind);

struct UrlRequest {
    UrlRequest() = default;
    explicit UrlRequest(Url u,
                        UrlRequestCachePolicy policy = UrlRequestCachePolicy::UseProtocolCachePolicy,
                        double timeout = kDefaultTimeoutInterval)
        : url(std::move(u)), cachePolicy(policy), timeoutInterval(timeout) {}
    // Convenience: a request for the URL text.
    static UrlRequest withString(std::string text) { return UrlRequest(Url(std::move(text))); }

    Url url;
    std::string httpMethod = "GET";
    HttpHeaders allHTTPHeaderFields;
    std::string httpBody;
    UrlRequestCachePolicy cachePolicy = UrlRequestCachePolicy::UseProtocolCachePolicy;
    // Seconds without any progress after which the load fails with "timed out" (-1001).
    double timeoutInterval = kDefaultTimeoutInterval;
    // What is loaded, and the limits that come with it (set together by setKind).
    RequestKind kind = RequestKind::Unspecified;
    long long maximumBodyBytes = limitsForRequestKind(RequestKind::Unspecified).maximumBodyBytes;
    double deadlineInterval = limitsForRequestKind(RequestKind::Unspecified).deadlineInterval;
    // The page that this load belongs to (cookie policy "only from the main document's domain").
    std::optional<Url> mainDocumentUrl;
    // When false, the shared cookie store neither adds "Cookie" nor stores "Set-Cookie".
    bool httpShouldHandleCookies = true;
    // Values that travel with the request inside the program and are never sent
    // (for example the marker the https re-issuing protocol puts on its own requests).
    Json properties = Json::object();

    std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const {
        return allHTTPHeaderFields.value(field);
    }
    void setValueForHTTPHeaderField(std::string_view value, std::string_view field) {
        allHTTPHeaderFields.set(field, value);
    }
    void addValueForHTTPHeaderField(std::string_view value, std::string_view field) {
        allHTTPHeaderFields.add(field, value);
    }
    // Sets the kind and its limits.
    UrlRequest& setKind(RequestKind k) {
        const RequestLimits limits = limitsForRequestKind(k);
        kind = k;
        maximumBodyBytes = limits.maximumBodyBytes;
        deadlineInterval = limits.deadlineInterval;
        return *this;
    }
};

struct UrlResponse {
    UrlResponse() = default;
    // An HTTP answer: MIME type, text encoding and expected length are read from the headers.
    UrlResponse(Url u, int status, HttpHeaders headers);
    // An answer made by the program itself (a local file served to a web view): no status, no
    // headers. `expectedLength` -1 means unknown.
    static UrlResponse local(Url u, std::string mimeType, long long expectedLength,
                             std::optional<std::string> textEncodingName = std::nullopt);

    Url url;                        // final URL, after redirects
    int statusCode = 0;             // 0 for answers made by the program
    HttpHeaders allHeaderFields;
    std::string mimeType;            // lower-case type/subtype of "Content-Type", "" when none
    std::optional<std::string> textEncodingName;  // its "charset" parameter, lower-case
    // "Content-Length"; -1 when unknown or when the body is gzip/deflate encoded.
    long long expectedContentLength = -1;

    std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const {
        return allHeaderFields.value(field);
    }
};

// Splits a "Content-Type" value into the lower-case MIME type and charset
// ("Text/HTML; charset=\"UTF-8\"" gives "text/html" and "utf-8").
std::pair<std::string, std::optional<std::string>> parseContentType(std::string_view value);

}  // namespace platform
