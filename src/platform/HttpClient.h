#pragma once
// Synchronous HTTP(S) loading on libcurl.
//
// `send` blocks the calling thread until the answer is complete, the transfer fails, the
// request's time-out passes without progress, or the caller cancels. Every HTTP status comes
// back as an answer (status, headers, body): judging the status is the caller's business.
// Only transport failures are errors (a 401 is an answer too: the client never turns it into
// "user cancelled authentication", -1012). Calls are thread-safe; each call uses its own curl handle.
//
// What the client does on every request:
// - gzip and deflate answers are accepted and decoded;
// - redirects (301, 302, 303, 307, 308) are followed, at most 10; the answer's URL is the final
//   one; 301/302/303 turn any method but HEAD into a GET without body; 307/308 keep the method
//   and body, and a request that carries one (anything but GET and HEAD) is redirected only to
//   the same host: a 307/308 to another host is then the answer itself (logged); an
//   "Authorization" header is not carried to another host;
// - TLS certificates and host names are always verified (there is no switch to turn that off);
// - cookies of the shared `CookieStore` are sent and "Set-Cookie" answers stored, for every hop
//   of a redirect, unless the request's `httpShouldHandleCookies` is false or it sets its own
//   "Cookie" header;
// - `timeoutInterval` is the longest wait without progress (connecting, sending or receiving),
//   as on the platform: a slow but steady answer does not time out; `deadlineInterval` bounds
//   the whole load, redirects included, so a trickling answer does;
// - at most `maximumBodyBytes` of body are taken, counted after decoding (in memory or to a file).
// Both limits come with the request's kind (UrlRequest::setKind).
//
// Transport failures become `platform::Error` of domain "NSURLErrorDomain" (kURLErrorDomain):
//   -1000 bad URL          the URL is invalid or has no host
//   -1002 unsupported URL  a scheme other than http or https
//   -1009 not connected    the host name cannot be resolved, or the connection is refused or
//                          unreachable (the system treats all of these as "offline")
//   -1001 timed out        no progress for `timeoutInterval` seconds (connect, send or receive),
//                          or the load still not over after `deadlineInterval` seconds
//   -999  cancelled        the caller's cancel flag was raised (the transfer stops within
//                          about 50 ms)
//   -1005 connection lost  the server closed the connection before a complete answer: nothing
//                          at all, headers only, or fewer body bytes than announced
//   -1007 too many redirects  more than 10 redirects
//   -1011 bad server response  an answer that is not HTTP
//   -1015 cannot decode    a gzip/deflate body that does not decode
//   -1202 untrusted certificate  the server's certificate or host name does not verify
//   -1200 secure connection failed  any other TLS failure
//   -3003 cannot write to file  the download destination cannot be written
//   -1103 too large        an answer larger than `maximumBodyBytes` ("The answer is too large."),
//                          a gzip body included, counted as it inflates
//   -1    unknown          anything else (also an onProgress callback that throws: the
//                          transfer stops and the exception goes no further)
// The error's userInfo holds "NSLocalizedDescription", "NSErrorFailingURLStringKey" (the URL
// text) and "ZVTransportReason" (the transport's own message). Each failure writes one log
// line (method, URL without its query, code, elapsed time); bodies, headers and cookies are
// never logged.

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/CookieStore.h"
#include "platform/Error.h"
#include "platform/UrlRequest.h"

class ZVJudgedAnswerMaker;
class LocalProxy;
class ZLNSURLProtocol;

namespace platform {

// Codes the client answers that Error.h does not name.
inline constexpr long URLErrorHTTPTooManyRedirects = -1007;
inline constexpr long URLErrorCannotDecodeContentData = -1015;
inline constexpr long URLErrorDataLengthExceedsMaximum = -1103;

inline constexpr int kMaximumRedirects = 10;

// What a transfer brought back. Its body is no caller's to read: it reaches the program only
// through the download gate, which judges it as the kind of answer asked for (an answer that
// skips the gate does not compile). Below the gate only what carries bytes reads it: the client
// itself, the web views' proxy (which hands the page what came, bounded by the request's kind)
// and the https re-issuing protocol (which relays it to the loading system, whose answers the
// gate judges). Status, headers and the transport error stay open to every caller.
struct HttpResult {
    // Present when an answer arrived (always when `error` is absent).
    std::optional<UrlResponse> response;
    // True when the body was written to SendOptions::destinationPath.
    bool savedToFile = false;
    std::optional<Error> error;

    bool ok() const { return !error.has_value(); }
    int statusCode() const { return response ? response->statusCode : 0; }

    // The body bytes, decoded from gzip/deflate (empty when the body went to a file): written by
    // whoever makes the result.
    void setBody(std::string bytes) { data = std::move(bytes); }
    void appendBody(std::string_view bytes) { data.append(bytes); }

private:
    std::string data;

    friend class ::ZVJudgedAnswerMaker;  // the download gate
    friend class ::LocalProxy;           // the web views' proxy (gui)
    friend class ::ZLNSURLProtocol;      // the https re-issuing protocol
    friend struct HttpResultTestAccess;  // the transport's own tests (tests/support)
};

struct SendOptions {
    // Raised by another thread to stop the transfer (-999).
    const std::atomic<bool>* cancelFlag = nullptr;
    // Asked about every 50 ms; true stops the transfer (-999). For operations' isCancelled().
    std::function<bool()> isCancelled;
    // Called on the sending thread as body bytes of a 2xx answer arrive: bytes so far and the announced total
    // (-1 when unknown).
    std::function<void(long long received, long long expected)> onProgress;
    // When set, a 2xx body is written to a temporary file next to this path, which replaces
    // the path only once the body is complete. Any other status leaves the path untouched and
    // the body in `data`; a failed transfer removes the temporary file.
    std::string destinationPath;
    // Asked before a redirect is followed, with the address it leads to; false stops there: the
    // redirect itself is the answer (its status and "Location"), and nothing is sent to that
    // address.
    std::function<bool(const Url& to)> followsRedirect;
};

class HttpClient {
public:
    // A client using the given cookie store.
    explicit HttpClient(CookieStore& cookies);
    // The client every part of the program uses (with CookieStore::sharedStore()).
    static HttpClient& shared();

    HttpResult send(const UrlRequest& request) const;
    HttpResult send(const UrlRequest& request, const std::atomic<bool>& cancelFlag) const;
    HttpResult send(const UrlRequest& request, const SendOptions& options) const;

    CookieStore& cookieStore() const { return cookies_; }

private:
    CookieStore& cookies_;
};

}  // namespace platform
