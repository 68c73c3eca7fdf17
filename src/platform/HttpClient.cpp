/*
 * Loads http and https requests with libcurl on the calling thread, which waits until there is an
 * answer, an error or a cancel. send() checks the request, adds the stored cookies and calls
 * perform() once for each step of a redirect chain. perform() drives curl, whose callbacks fill a
 * Hop with status, headers and a body kept in memory or in a PartialFile. send() then stores the
 * cookies, turns a failure into an error, follows a redirect or hands over the answer. Transfers
 * share a process-wide stop flag, and picture transfers also a byte count.
 */
#include "platform/HttpClient.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/RunEnd.h"
#include "platform/SharedInstances.h"

#ifndef ZV_VERSION
// Used in the User-Agent field when the build defines no version.
#define ZV_VERSION "0"
#endif

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// How often a running transfer looks at the cancel flag and the idle time.
constexpr int kPollMilliseconds = 50;

void initializeCurlOnce() {
    // curl's global set-up has to come before other use of the library and must not run in two
    // threads at once.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lowerHeaderText(std::string_view s) {
    std::string out(s);
    // The cast matters: tolower on a negative char is undefined.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// scheme://host[:port]/path — what a log line may show of a URL (no user, query or fragment,
// which may carry credentials or tokens).
std::string loggableUrl(const Url& url) {
    if (!url.isValid() || !url.host()) return "<unparsable URL>";
    return url.scheme().value_or("") + "://" + url.authority() + url.path();
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool isToken(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        // The range test comes first for a reason: strchr also finds the terminating zero, so a
        // NUL byte must be refused before it. Bytes of 0x80 and above fail one of the two
        // comparisons whether char is signed or not.
        if (c <= 0x20 || c >= 0x7F || std::strchr("()<>@,;:\\\"/[]?={}", c)) return false;
    }
    return true;
}

struct Failure {
    long code;
    std::string description;
};

// The whole transport-error table of the header, in one place.
Failure failureFor(CURLcode code) {
    switch (code) {
        case CURLE_URL_MALFORMAT:
            return {URLErrorBadURL, "bad URL"};
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            return {URLErrorNotConnectedToInternet, "The Internet connection appears to be offline."};
        case CURLE_OPERATION_TIMEDOUT:
            return {URLErrorTimedOut, "The request timed out."};
        case CURLE_ABORTED_BY_CALLBACK:
            return {URLErrorCancelled, "cancelled"};
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return {URLErrorNetworkConnectionLost, "The network connection was lost."};
        case CURLE_TOO_MANY_REDIRECTS:
            return {URLErrorHTTPTooManyRedirects, "too many HTTP redirects"};
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_UNSUPPORTED_PROTOCOL:  // the scheme is checked before sending: an HTTP/0.9 answer
            return {URLErrorBadServerResponse, "The server answered with something that is not HTTP."};
        case CURLE_BAD_CONTENT_ENCODING:
            return {URLErrorCannotDecodeContentData, "The answer's content encoding could not be decoded."};
        case CURLE_PEER_FAILED_VERIFICATION:
            return {URLErrorServerCertificateUntrusted, "The certificate for this server is invalid."};
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_USE_SSL_FAILED:
            return {URLErrorSecureConnectionFailed, "A TLS error occurred and a secure connection to the server cannot be made."};
        // curl gives this code whenever the body callback refuses data. send() handles a body over
        // a limit before it uses this row, so what remains is a file that could not be written.
        case CURLE_WRITE_ERROR:
            return {URLErrorCannotWriteToFile, "The downloaded file could not be written."};
        default:
            // Also the answer when the transport could not be set up and when a callback threw.
            return {URLErrorUnknown, "unknown transport error"};
    }
}

// `description` is the fixed text for the code; `reason` tells what happened this time and is left
// out when empty.
Error makeError(long code, const std::string& description, const Url& url, const std::string& reason) {
    Json info = Json::object();
    info["NSLocalizedDescription"] = description;
    info["NSErrorFailingURLStringKey"] = url.absoluteString();
    if (!reason.empty()) info["ZVTransportReason"] = reason;
    return Error(kURLErrorDomain, code, std::move(info));
}

// A temporary file next to the download destination, renamed over it once complete.
class PartialFile {
public:
    explicit PartialFile(std::string destination) : destination_(std::move(destination)) {}
    // Unless commit() succeeded, the end of the object removes the temporary file, so an early
    // return or a failed transfer leaves no half download.
    ~PartialFile() { discard(); }
    bool open() {
        // A download is never streamed through a link that leads out of the home.
        if (leadsOutOfTheHome(destination_)) return false;
        // Beside the destination, because the later rename cannot cross file systems. The ".part-"
        // marker is one that removeLeftoverTemporaryFiles looks for after a killed run.
        temp_ = destination_ + ".part-XXXXXX";
        fd_ = mkstemp(temp_.data());
        // No file was made, so discard() must not remove anything under this name.
        if (fd_ < 0) temp_.clear();
        return fd_ >= 0;
    }
    bool isOpen() const { return fd_ >= 0; }
    bool write(const char* data, size_t size) {
        while (size > 0) {
            ssize_t n = ::write(fd_, data, size);
            if (n <= 0) return false;
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }
    // Renamed over the destination without waiting for the disk: a download can be fetched
    // again, so readers need only see the old file or the whole new one (see
    // writeCacheFileAtomically).
    bool commit() {
        // A kept download is its user's alone, as everything in the home folder.
        bool ok = fchmod(fd_, 0600) == 0;
        // The close comes first in the expression so that it happens even when the mode could not
        // be set.
        ok = (::close(fd_) == 0) && ok;
        // Closed whatever the result: discard() must not close the same number again, which may by
        // then belong to another file.
        fd_ = -1;
        ok = ok && movePath(temp_, destination_);
        // Cleared only after a successful move; otherwise the name stays and discard() removes the
        // file.
        if (ok) temp_.clear();
        return ok;
    }
    // May be called again or after commit(): both members are reset, so a second call does
    // nothing.
    void discard() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (!temp_.empty()) std::remove(temp_.c_str());
        temp_.clear();
    }

private:
    std::string destination_;
    std::string temp_;
    int fd_ = -1;
};

std::atomic<bool> gTransfersStopped{false};
// Holds the pointer, not a copy of the text, so the reason given must stay valid, as a string
// literal does.
std::atomic<const char*> gTransfersStoppedWhy{nullptr};

// A process-wide stop, the caller's flag or the caller's function is enough. The function is asked
// last and runs on the thread that called send().
bool isCancelled(const SendOptions& options) {
    return gTransfersStopped.load() || (options.cancelFlag && options.cancelFlag->load()) ||
           (options.isCancelled && options.isCancelled());
}

// What picture transfers (RequestKind::Image) hold in memory together, their bodies as they
// arrive: many run at once and each may be large, so their sum is bounded as well as each one. A
// transfer that would pass it fails as too large (-1), and is asked for again another time.
constexpr long long kPictureBytesInAll = 256LL * 1024 * 1024;
std::atomic<long long> gPictureBytes{0};

// One transfer's part of that sum, given back when the transfer ends.
class PictureShare {
public:
    PictureShare() = default;
    // A copy would give the same bytes back twice and leave the shared sum too low.
    PictureShare(const PictureShare&) = delete;
    PictureShare& operator=(const PictureShare&) = delete;
    ~PictureShare() { gPictureBytes.fetch_sub(held_); }
    // When another thread changed the sum meanwhile, the exchange fails and loads the new value
    // into `now`, so the limit is tested again before the next try. With 268000000 bytes held,
    // asking for 500000 gives 268500000, over the limit of 268435456, and nothing is taken.
    bool take(long long bytes) {
        long long now = gPictureBytes.load();
        do {
            if (now + bytes > kPictureBytesInAll) return false;
        } while (!gPictureBytes.compare_exchange_weak(now, now + bytes));
        held_ += bytes;
        return true;
    }

private:
    long long held_ = 0;
};

// One request/answer exchange (one hop of a redirect chain).
struct Hop {
    // Borrowed from the caller of send(), who waits for the answer, so it outlives the hop.
    const SendOptions* options = nullptr;
    int status = 0;
    HttpHeaders headers;
    std::vector<std::string> setCookies;
    std::string body;
    std::unique_ptr<PartialFile> file;
    // curl cannot tell why a callback refused data. This flag and the ones below record the cause,
    // and perform() reads them once the transfer has stopped.
    bool fileFailed = false;
    // Body bytes accepted so far, counted after decoding.
    long long received = 0;
    long long expected = -1;
    // The request's body limit, and whether the answer went past it.
    long long maximumBodyBytes = 0;
    bool tooLarge = false;
    // A picture's body in memory counts against what all picture transfers may hold.
    bool sharesPictureBudget = false;
    bool overPictureBudget = false;
    bool cancelledInBody = false;
    PictureShare pictureShare;
    // When the whole load must be over (redirects included).
    Clock::time_point deadline = Clock::time_point::max();
    // The idle limit is measured from here. Headers, body data and any change in curl's byte
    // counters move it forward.
    Clock::time_point lastActivity = Clock::now();
    curl_off_t lastUp = 0, lastDown = 0;
    std::string callbackError;
};

size_t readHeaderLine(Hop& hop, char* data, size_t n);
size_t readBody(Hop& hop, char* data, size_t n);

// Every curl callback runs through this: no exception may cross back into C. A throwing callback
// stops the transfer (curl then reports a write error, answered as "unknown").
template <typename Result, typename Body>
Result guarded(Hop& hop, Result failed, Body&& body) {
    // On an exception the text is kept for perform() and `failed` is returned. Both callbacks pass
    // 0, which differs from the size curl offered and so ends the transfer.
    try {
        return body();
    } catch (const std::exception& e) {
        hop.callbackError = e.what();
    } catch (...) {
        hop.callbackError = "unknown exception";
    }
    return failed;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    Hop& hop = *static_cast<Hop*>(user);
    return guarded<size_t>(hop, 0, [&] { return readHeaderLine(hop, data, size * count); });
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    Hop& hop = *static_cast<Hop*>(user);
    return guarded<size_t>(hop, 0, [&] { return readBody(hop, data, size * count); });
}

size_t readHeaderLine(Hop& hop, char* data, size_t n) {
    // curl's buffer is not zero-terminated, so the length has to go with it.
    std::string_view line(data, n);
    hop.lastActivity = Clock::now();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new answer (after "100 Continue", or the next one): start over.
        hop.headers.clear();
        // What an interim answer carried must not be mixed into the final one.
        hop.setCookies.clear();
        size_t sp = line.find(' ');
        // "HTTP/1.1 404 Not Found" gives the three characters after the first space, 404; a line
        // without a space gives 0.
        hop.status = sp == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(sp + 1, 3)).c_str());
    } else if (line.empty()) {
        // An empty line ends a block of headers. Blocks below 200 are interim, and the real answer
        // follows them.
        if (hop.status >= 200) {
            hop.expected = UrlResponse(Url(), hop.status, hop.headers).expectedContentLength;
            // Only a success goes to the file. The body of a redirect or an error page stays in
            // memory, so it cannot replace an earlier download.
            if (!hop.options->destinationPath.empty() && hop.status < 300 && !hop.file) {
                hop.file = std::make_unique<PartialFile>(hop.options->destinationPath);
                // The transfer is not stopped at this point: readBody refuses the first data, and
                // perform() catches an answer without any.
                if (!hop.file->open()) hop.fileFailed = true;
            }
        }
    } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
        std::string name(line.substr(0, colon));
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        // Each cookie is kept as a value of its own for the cookie store: cookie dates hold
        // commas, so values joined into one field could not be split again reliably.
        if (lowerHeaderText(name) == "set-cookie") hop.setCookies.emplace_back(value);
        hop.headers.add(name, value);
    }
    // Any other number than the one offered would make curl end the transfer.
    return n;
}

size_t readBody(Hop& hop, char* data, size_t n) {
    hop.lastActivity = Clock::now();
    if (hop.fileFailed) return 0;
    // A fast answer may keep one turn of the transfer reading for long: a stop is seen here too.
    if (isCancelled(*hop.options)) {
        hop.cancelledInBody = true;
        return 0;
    }
    // Counted after decoding: a small compressed answer cannot inflate past the limit either.
    if (hop.maximumBodyBytes > 0 && hop.received + static_cast<long long>(n) > hop.maximumBodyBytes) {
        // Tested before the data is stored: with a limit of 100 and 90 received, a piece of 20 is
        // refused whole. A limit of 0 or less means none.
        hop.tooLarge = true;
        return 0;
    }
    if (hop.file) {
        if (!hop.file->write(data, n)) {
            hop.fileFailed = true;
            return 0;
        }
    } else {
        // Pieces that fit into what is already reserved need no further share.
        if (hop.sharesPictureBudget && hop.body.size() + n > hop.body.capacity()) {
            // The memory a body holds is what it has reserved: it grows by half at a time, each
            // step taken from the pictures' share first.
            const size_t grown = std::max(hop.body.size() + n, hop.body.capacity() + hop.body.capacity() / 2);
            // A full body of 1000 reserved bytes that gets 100 more grows to max(1100, 1500) =
            // 1500 and asks for 500. The share is taken before the memory, so a refusal allocates
            // nothing.
            if (!hop.pictureShare.take(static_cast<long long>(grown - hop.body.capacity()))) {
                hop.overPictureBudget = true;
                return 0;
            }
            hop.body.reserve(grown);
        }
        hop.body.append(data, n);
    }
    hop.received += static_cast<long long>(n);
    // Told only for a success, so the body of a redirect or an error page does not move the
    // caller's progress.
    if (hop.options->onProgress && hop.status >= 200 && hop.status < 300)
        hop.options->onProgress(hop.received, hop.expected);
    return n;
}

int onTransferInfo(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    Hop& hop = *static_cast<Hop*>(user);
    // curl calls this also while nothing moves, so only a changed count is activity. Sent bytes
    // count too, which keeps a long upload from running into the idle limit.
    if (dlnow != hop.lastDown || ulnow != hop.lastUp) {
        hop.lastDown = dlnow;
        hop.lastUp = ulnow;
        hop.lastActivity = Clock::now();
    }
    // Zero lets the transfer go on; cancelling is left to the loop in perform() and to readBody.
    return 0;
}


// Tells apart endings that share a curl code: a body over the limit and a file that could not be
// written both end as a write error.
enum class Outcome { Done, Cancelled, TimedOut, TooLarge };

struct CurlHandles {
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    curl_slist* headers = nullptr;
    // The order matters: the easy handle leaves the multi handle before either is cleaned up, and
    // the header list goes last because curl points into it without copying.
    ~CurlHandles() {
        if (multi && easy) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        if (headers) curl_slist_free_all(headers);
    }
};

// Runs one exchange; answers the curl result (CURLE_OK when an answer arrived completely).
CURLcode perform(const UrlRequest& request, const std::optional<std::string>& cookieHeader, Hop& hop,
                 Outcome& outcome, std::string& reason) {
    // Freed on every return below, so leaving the loop early also ends the connection. Each hop
    // has its own handles, and no connection is reused between hops.
    CurlHandles h;
    if (!h.easy || !h.multi) {
        reason = "the transport could not be set up";
        return CURLE_FAILED_INIT;
    }
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    CURL* e = h.easy;
    // A limit on standstill, not on the whole load: 2.5 gives 2500 ms, and zero or less gives
    // 60000.
    const auto timeoutMs = static_cast<long>(request.timeoutInterval > 0 ? request.timeoutInterval * 1000 : 60000);
    const auto untilDeadline =
        std::chrono::duration_cast<std::chrono::milliseconds>(hop.deadline - Clock::now()).count();
    // Connecting may take neither longer than the idle limit nor past the deadline. At least 1 is
    // passed, because curl reads 0 as its own long default.
    const long connectMs = std::max(1L, static_cast<long>(std::min<long long>(timeoutMs, untilDeadline)));

    curl_easy_setopt(e, CURLOPT_URL, request.url.absoluteString().c_str());
    // Keeps curl to the two schemes send() accepts, whatever else the library was built with.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Each hop needs its own cookies, and its method, body and credentials decided anew.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);  // redirects are followed by send()
    // Keeps curl from using signals for timeouts, which would disturb other threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);  // always: there is no way to turn these off
    // 2 asks that the certificate be made out to the host's name, beyond being validly signed.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    // curl decodes these itself, so readBody sees and counts the plain bytes.
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &hop);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &hop);
    // Progress calls are off by default; without this, onTransferInfo would not be called.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onTransferInfo);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &hop);

    const std::string& method = request.httpMethod;
    const std::string& body = request.httpBody;
    if (method == "GET") {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        // Tells curl that no body follows the headers; it would otherwise wait for one.
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
        // Replaces only the method's name; whether a body is sent is settled by the options below.
        if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
        // A POST sets these even when empty, so that curl sends a length of 0 instead of asking
        // for a body elsewhere.
        if (method == "POST" || !body.empty()) {
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            // curl does not copy the bytes. They belong to `request`, which outlives this call,
            // and the size set before lets them hold zero bytes.
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
        }
    }

    bool hasUserAgent = false, hasExpect = false;
    for (const auto& [name, value] : request.allHTTPHeaderFields.fields()) {
        std::string l = lowerHeaderText(name);
        hasUserAgent = hasUserAgent || l == "user-agent";
        hasExpect = hasExpect || l == "expect";
        if (l == "content-length") continue;  // curl writes the body's real length
        // An empty value is written "Name;" so that curl sends the field instead of dropping it.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        h.headers = curl_slist_append(h.headers, line.c_str());
    }
    // Cannot double a Cookie field of the caller's: send() passes no stored cookies when the
    // request has its own.
    if (cookieHeader) h.headers = curl_slist_append(h.headers, ("Cookie: " + *cookieHeader).c_str());
    if (!hasUserAgent) h.headers = curl_slist_append(h.headers, "User-Agent: zelvo-reader/" ZV_VERSION);
    // A name with nothing after the colon removes the field. curl would otherwise announce larger
    // bodies with "Expect: 100-continue" and wait for the server's consent.
    if (!hasExpect) h.headers = curl_slist_append(h.headers, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, h.headers);

    curl_multi_add_handle(h.multi, e);
    hop.lastActivity = Clock::now();
    outcome = Outcome::Done;
    int running = 1;
    while (true) {
        // A failure of the multi handle leaves the loop without a finished message, so the result
        // stays CURLE_FAILED_INIT.
        if (curl_multi_perform(h.multi, &running) != CURLM_OK) break;
        if (!running) break;
        // Sleeps until a socket is ready, at most 50 ms, so a cancel or a timeout is noticed soon
        // even when the server is silent.
        curl_multi_poll(h.multi, nullptr, 0, kPollMilliseconds, nullptr);
        if (isCancelled(*hop.options)) {
            outcome = Outcome::Cancelled;
            return CURLE_ABORTED_BY_CALLBACK;
        }
        const auto now = Clock::now();
        if (now - hop.lastActivity > std::chrono::milliseconds(timeoutMs)) {
            outcome = Outcome::TimedOut;
            reason = "no progress for " + std::to_string(timeoutMs) + " ms";
            return CURLE_OPERATION_TIMEDOUT;
        }
        // Kept apart from the idle limit: a server that sends a little now and then never stands
        // still, but still has to finish by the deadline.
        if (now > hop.deadline) {
            outcome = Outcome::TimedOut;
            char seconds[32];
            // `deadlineInterval` is above zero here, since otherwise the deadline is the end of
            // time. %g writes 30 as "30", without trailing zeros.
            std::snprintf(seconds, sizeof seconds, "%g", request.deadlineInterval);
            reason = std::string("the whole load took longer than ") + seconds + " s";
            return CURLE_OPERATION_TIMEDOUT;
        }
    }
    CURLcode result = CURLE_FAILED_INIT;
    int pending = 0;
    while (CURLMsg* msg = curl_multi_info_read(h.multi, &pending))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == e) result = msg->data.result;
    // With an empty body the write callback never ran, so curl reports success although the file
    // could not be opened.
    if (result == CURLE_OK && hop.fileFailed) result = CURLE_WRITE_ERROR;
    // From here the flags set in readBody take precedence over curl's bare write error. A cancel
    // comes first, so that it is not reported as a failure.
    if (hop.cancelledInBody) {
        outcome = Outcome::Cancelled;
        return CURLE_ABORTED_BY_CALLBACK;
    }
    if (hop.overPictureBudget) {
        outcome = Outcome::TooLarge;
        reason = "the picture transfers under way already hold the " + std::to_string(kPictureBytesInAll) +
                 " bytes they may hold together";
        return CURLE_WRITE_ERROR;
    }
    if (hop.tooLarge) {
        outcome = Outcome::TooLarge;
        reason = "the answer is larger than the " + std::to_string(hop.maximumBodyBytes) + " bytes allowed for a " +
                 requestKindName(request.kind) + " request";
        return CURLE_WRITE_ERROR;
    }
    if (!hop.callbackError.empty()) {
        reason = "a transfer callback failed: " + hop.callbackError;
        return CURLE_FUNCTION_NOT_FOUND;  // answered as "unknown"
    }
    // curl's own message for this transfer is more exact when there is one; otherwise the general
    // text for the code is used.
    if (result != CURLE_OK) reason = errorBuffer[0] ? errorBuffer : curl_easy_strerror(result);
    return result;
}

// Other 3xx answers, such as 304, are handed to the caller as they are.
bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Looks at the host alone, unlike sameOrigin: a 307 from http to https on one host still carries
// its body.
bool sameHost(const Url& a, const Url& b) { return lowerHeaderText(a.host().value_or("")) == lowerHeaderText(b.host().value_or("")); }

bool sameOrigin(const Url& a, const Url& b) {
    return lowerHeaderText(a.scheme().value_or("")) == lowerHeaderText(b.scheme().value_or("")) &&
           lowerHeaderText(a.host().value_or("")) == lowerHeaderText(b.host().value_or("")) && a.port() == b.port();
}

}  // namespace

HttpClient::HttpClient(CookieStore& cookies) : cookies_(cookies) { initializeCurlOnce(); }

HttpClient& HttpClient::shared() {
    static HttpClient client(CookieStore::sharedStore());
    return client;
}

void stopAllTransfers(const char* why) {
    const char* none = nullptr;
    // Only the first reason is kept. It is stored before the flag is raised, so whoever sees the
    // flag finds the reason already there.
    gTransfersStoppedWhy.compare_exchange_strong(none, why ? why : "the run is ending");
    gTransfersStopped.store(true);
}

const char* transfersStoppedReason() {
    const char* why = gTransfersStoppedWhy.load();
    return gTransfersStopped.load() ? (why ? why : "the run is ending") : nullptr;
}

bool areTransfersStopped() { return gTransfersStopped.load(); }

// The variable exists so that the registration runs at static initialisation. The reset lets
// transfers run again after a stop.
[[maybe_unused]] static const bool kTransfersResetRegistered =
    SharedInstances::registerReset("stopped transfers", ResetStage::Platform, [] {
        gTransfersStopped.store(false);
        gTransfersStoppedWhy.store(nullptr);
    });

HttpResult HttpClient::send(const UrlRequest& request) const { return send(request, SendOptions{}); }

HttpResult HttpClient::send(const UrlRequest& request, const std::atomic<bool>& cancelFlag) const {
    SendOptions options;
    // Keeping the address is enough: send() returns only when the transfer is over, while the
    // caller's flag still exists.
    options.cancelFlag = &cancelFlag;
    return send(request, options);
}

HttpResult HttpClient::send(const UrlRequest& original, const SendOptions& options) const {
    const auto started = Clock::now();
    // Fixed once, before the first hop, so a chain of redirects cannot stretch the time allowed.
    const auto deadline = original.deadlineInterval > 0
                              ? started + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(original.deadlineInterval))
                              : Clock::time_point::max();
    HttpResult result;
    // A working copy, which redirects rewrite.
    UrlRequest request = original;
    // `request` is captured by reference, so the error and the log line name the address of the
    // hop that failed, not the first one.
    auto fail = [&](long code, const std::string& description, const std::string& reason) {
        result.error = makeError(code, description, request.url, reason);
        double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
        ZVLog("[HTTP_CLIENT] %s %s failed: %ld %s (%s) after %.2f s", request.httpMethod.c_str(),
              loggableUrl(request.url).c_str(), code, description.c_str(), reason.c_str(), elapsed);
        return result;
    };

    // The caller's explicit "Cookie" header wins over the store (and is not carried elsewhere).
    const bool useStore = request.httpShouldHandleCookies && !request.allHTTPHeaderFields.contains("Cookie");
    for (int redirects = 0;; ++redirects) {
        const Url& url = request.url;
        // These checks run again for each redirect, so a server cannot send the load on to another
        // scheme such as ftp.
        if (!url.isValid()) return fail(URLErrorBadURL, "bad URL", "the URL text is not well formed");
        std::string scheme = lowerHeaderText(url.scheme().value_or(""));
        if (scheme != "http" && scheme != "https")
            return fail(URLErrorUnsupportedURL, "unsupported URL", "only http and https are loaded");
        if (!url.host() || url.host()->empty()) return fail(URLErrorBadURL, "bad URL", "the URL has no host");
        // The method and the fields are written into the request as lines; a space or a line break
        // in them would change the request's structure.
        if (!isToken(request.httpMethod)) return fail(URLErrorBadURL, "bad URL", "the request method is not a token");
        for (const auto& [name, value] : request.allHTTPHeaderFields.fields())
            if (!isToken(name) || hasLineBreak(value))
                return fail(URLErrorBadURL, "bad URL", "a request header is malformed");

        if (isCancelled(options)) return fail(URLErrorCancelled, "cancelled", "cancelled before the request was sent");
        // New for each hop: no status, header or body of the redirect is left over, and a
        // picture's share is given back before the next hop takes its own.
        Hop hop;
        hop.options = &options;
        hop.maximumBodyBytes = request.maximumBodyBytes;
        hop.sharesPictureBudget = request.kind == RequestKind::Image;
        hop.deadline = deadline;
        // Looked up per hop, so cookies fit the address now asked and include those the previous
        // hop has just set.
        std::optional<std::string> cookieHeader = useStore ? cookies_.cookieHeaderForUrl(url) : std::nullopt;
        Outcome outcome = Outcome::Done;  // stays so when the transport cannot be set up
        std::string reason;
        CURLcode code = perform(request, cookieHeader, hop, outcome, reason);
        // Done before the result is looked at: cookies are kept even from an answer that broke
        // off, and before a redirect is followed.
        if (useStore && !hop.setCookies.empty())
            cookies_.setCookiesFromHeaders(hop.setCookies, url, request.mainDocumentUrl);
        if (code != CURLE_OK) {
            Failure f = failureFor(code);
            // The reason is replaced here because perform() leaves it empty for a cancel.
            if (outcome == Outcome::Cancelled)
                reason = gTransfersStopped.load() ? std::string("stopped: ") + (transfersStoppedReason() ? transfersStoppedReason() : "")
                                                  : "cancelled by the caller";
            // Must come before the general return: the code is then CURLE_WRITE_ERROR, whose row
            // speaks of a file.
            if (outcome == Outcome::TooLarge) return fail(URLErrorDataLengthExceedsMaximum, "The answer is too large.", reason);
            return fail(f.code, f.description, reason);
        }

        auto location = hop.headers.value("Location");
        if (isRedirect(hop.status) && location) {
            // A Location may be relative: "/login" is resolved against the address that answered.
            // One that gives no valid URL is not followed, and the redirect itself becomes the
            // answer.
            Url next = Url::withBase(*location, url);
            if (next.isValid()) {
                // `redirects` counts those already followed, so exactly kMaximumRedirects are
                // followed and the next one fails.
                if (redirects >= kMaximumRedirects)
                    return fail(URLErrorHTTPTooManyRedirects, "too many HTTP redirects",
                                "more than " + std::to_string(kMaximumRedirects) + " redirects");
                UrlRequest followed = request;
                followed.url = Url(next.absoluteString());
                // 307 and 308 ask for the same request again; after 301, 302 and 303 a POST goes
                // on as a GET without its body.
                const bool keepsMethod = hop.status == 307 || hop.status == 308;
                const bool carriesBody = request.httpMethod != "GET" && request.httpMethod != "HEAD";
                if (options.followsRedirect && !options.followsRedirect(followed.url)) {
                    ZVLog("[HTTP_CLIENT] %s %s: %d to an address the caller does not follow, answered as it is",
                          request.httpMethod.c_str(), loggableUrl(url).c_str(), hop.status);
                    result.response = UrlResponse(url, hop.status, std::move(hop.headers));
                    result.setBody(std::move(hop.body));
                    return result;
                }
                if (keepsMethod && carriesBody && !sameHost(url, followed.url)) {
                    // The body was meant for this host: the redirect itself is the answer.
                    ZVLog("[HTTP_CLIENT] %s %s: %d to another host not followed", request.httpMethod.c_str(),
                          loggableUrl(url).c_str(), hop.status);
                    result.response = UrlResponse(url, hop.status, std::move(hop.headers));
                    result.setBody(std::move(hop.body));
                    return result;
                }
                if (!keepsMethod) {
                    // A HEAD stays a HEAD, since a GET would fetch a body the caller did not ask
                    // for.
                    if (followed.httpMethod != "HEAD") followed.httpMethod = "GET";
                    followed.httpBody.clear();
                    // These two fields describe the body that was just dropped.
                    followed.allHTTPHeaderFields.remove("Content-Type");
                    followed.allHTTPHeaderFields.remove("Content-Length");
                }
                if (!sameOrigin(url, followed.url)) {
                    // Credentials are for the host they were given to.
                    followed.allHTTPHeaderFields.remove("Authorization");
                    followed.allHTTPHeaderFields.remove("Cookie");
                }
                // `url` refers to request.url, so it changes with this line; nothing that needs
                // the old address may come after it.
                request = std::move(followed);
                continue;
            }
        }

        result.response = UrlResponse(url, hop.status, std::move(hop.headers));
        if (hop.file) {
            // Until this succeeds, the destination still holds its earlier content. On failure the
            // temporary file goes when `hop` does.
            if (!hop.file->commit())
                return fail(URLErrorCannotWriteToFile, "The downloaded file could not be written.",
                            options.destinationPath);
            result.savedToFile = true;
        } else {
            // Also reached with a destination path set when the status is not a success: the body
            // is then in memory and `savedToFile` is not set here.
            result.setBody(std::move(hop.body));
        }
        return result;
    }
}

}  // namespace platform
