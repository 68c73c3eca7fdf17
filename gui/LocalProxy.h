#pragma once
// The loopback HTTP proxy through which the web views load every http URL.
//
// WebKit loads in a network process of its own, so the program cannot answer a page's requests
// in place. Instead the web views' network session sends its http requests to this proxy, which
// lives inside the program: each request is first put to the shared URL cache
// (URLCache::sharedURLCache(), the substitution cache that knows which template resources,
// images and documents are on disk), and only when the cache has nothing is it sent on with the
// program's HTTP client, whose cookie store is therefore the one the pages use as well.
//
// What it accepts: proxied http requests only ("GET http://host/path HTTP/1.1"), from the
// program's own web views. It listens on 127.0.0.1 only, and since any program of the machine
// can reach that address, every request must carry the proxy's credential (a random secret made
// at start, which the web views give the engine when it meets the proxy's challenge, and the
// engine then sends as "Proxy-Authorization: Basic"): without it the answer is 407,
// so that no other program can send requests with the reader's cookies. A request for the proxy
// itself (not proxied), a tunnel (CONNECT) or another scheme is refused. No page is ever left hanging: a request that gets no answer within
// `timeoutSeconds` is answered 504, a server that cannot be reached 502 (after the last good
// copy, when the cache holds one).
//
// Runs its own thread and GLib context; the network sends run on a small pool of threads.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Error.h"
#include "platform/HttpClient.h"
#include "platform/UrlRequest.h"

class URLCache;
struct CachedURLResponse;

namespace gui {

class LocalProxy {
public:
    struct Options {
        // Longest wait for an answer (504 after it); also the HTTP client's time without progress.
        double timeoutSeconds = 30.0;
        // Requests sent to the network at the same time; more wait their turn.
        int maxConcurrentSends = 6;
        // The client that sends what the cache cannot answer (HttpClient::shared() when null).
        const platform::HttpClient* client = nullptr;
        // The cache asked first (URLCache::sharedURLCache() at each request when unset).
        std::function<std::shared_ptr<URLCache>()> cache;
        // Whether requests must carry the credential (only tests that speak to it by hand turn
        // it off).
        bool requireCredential = true;
    };

    // An answer as the proxy sends it back.
    struct Answer {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;  // Content-Type not among them
        std::string contentType;                                   // "" sends none (the engine sniffs)
        std::string body;
        // "cache", "network", "stale cache" or "error", for the log and for tests.
        std::string source;
    };

    struct Counts {
        size_t fromCache = 0;
        size_t fromNetwork = 0;
        size_t refused = 0;
        size_t timedOut = 0;
        size_t failed = 0;
    };

    // Listens on 127.0.0.1 (a port the system picks). nullptr and `error` set when it cannot.
    static std::unique_ptr<LocalProxy> start(Options options, std::optional<platform::Error>* error = nullptr);
    ~LocalProxy();
    LocalProxy(const LocalProxy&) = delete;
    LocalProxy& operator=(const LocalProxy&) = delete;

    uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>", for log lines.
    std::string uri() const;
    // The credential, for the web views' answer to the engine's proxy challenge only: never
    // logged.
    static const char* credentialUser();
    const std::string& credentialSecret() const { return secret_; }
    // The "Proxy-Authorization" value the proxy accepts.
    std::string authorizationValue() const;
    Counts counts() const;

    // Called on a pool thread after each answer that came from the network (the cookie store may
    // have changed).
    void setNetworkAnswerObserver(std::function<void()> observer);

    // Answers one proxied request: cache, else network, else the last good copy, else an error.
    // Blocks; `cancel` stops the network send. Public so that the decision is testable alone.
    Answer answer(const platform::UrlRequest& request, const std::atomic<bool>& cancel);

private:
    struct Impl;
    explicit LocalProxy(Options options);
    Answer answerFromCached(const CachedURLResponse& cached, const std::string& source) const;
    Answer answerFromNetwork(const platform::UrlRequest& request, const platform::HttpResult& result);
    // Whether a cached answer may be served without asking the server: until the expiry noted
    // when this run stored it, else (an answer of an earlier run) for platform::freshSecondsLeft,
    // which is then noted. The program's own answers (no status) are always fresh.
    bool isFresh(const std::string& url, const CachedURLResponse& cached);
    void noteExpiry(const std::string& url, std::optional<double> seconds);

    Options options_;
    uint16_t port_ = 0;
    std::string secret_;
    std::unique_ptr<Impl> impl_;
    mutable std::mutex mutex_;
    Counts counts_;
    std::function<void()> networkAnswerObserver_;
    // Answers kept in the cache: when each stops being fresh (steady seconds).
    std::unordered_map<std::string, double> expiries_;
};

}  // namespace gui
