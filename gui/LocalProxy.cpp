#include "LocalProxy.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <future>
#include <set>
#include <thread>

#include "LoopCalls.h"
#include "platform/URLCache.h"
#include "platform/Crypto.h"
#include "platform/Dates.h"
#include "platform/HttpFreshness.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ui/WebView.h"

// The proxy's one reader of what a transfer brought (the platform's result names it among the
// few that may read a body): the web engine gets its loads as they came, bounded in size and time
// by the request's kind. No code of the program sees these bytes.
class LocalProxy {
public:
    static const std::string& bodyOf(const platform::HttpResult& result) { return result.data; }
};

namespace gui {

using platform::Error;
using platform::HttpResult;
using platform::Url;
using platform::UrlRequest;
using platform::UrlResponse;

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Fields that belong to one connection (never passed on), and those the proxy sets itself:
// the HTTP client adds the cookie store's cookies and decodes compressed bodies on its own.
bool isRequestFieldKeptBack(const std::string& name) {
    static const std::set<std::string> names = {"connection", "keep-alive", "proxy-connection", "proxy-authorization",
                                                "te", "trailer", "transfer-encoding", "upgrade", "host", "cookie",
                                                "accept-encoding", "content-length", "expect"};
    return names.count(lower(name)) > 0;
}

// The answer's body is passed on decoded and whole; cookies reach the pages through the shared
// store instead of the engine's own jar.
bool isResponseFieldKeptBack(const std::string& name) {
    static const std::set<std::string> names = {"connection", "keep-alive", "proxy-connection", "proxy-authenticate",
                                                "te", "trailer", "transfer-encoding", "upgrade", "content-length",
                                                "content-encoding", "content-type", "set-cookie", "set-cookie2"};
    return names.count(lower(name)) > 0;
}

// The user name of the proxy's credential (the secret is what counts).
constexpr const char* kProxyUser = "webview";

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

LocalProxy::Answer errorAnswer(int status, const std::string& reason) {
    LocalProxy::Answer answer;
    answer.status = status;
    answer.contentType = "text/plain; charset=utf-8";
    answer.body = reason;
    answer.source = "error";
    return answer;
}

}  // namespace

// ---- the proxy's thread, its server and the pool that sends -------------------------------------

struct LocalProxy::Impl {
    // One request waiting for its answer. Touched on the proxy's thread only, except `cancel`.
    struct Job {
        SoupServerMessage* message = nullptr;  // our reference
        gulong finishedHandler = 0;
        GSource* guard = nullptr;
        bool answered = false;
        std::atomic<bool> cancel{false};
        UrlRequest request;

        ~Job() {
            if (guard) {
                g_source_destroy(guard);
                g_source_unref(guard);
            }
            if (message) {
                if (finishedHandler) g_signal_handler_disconnect(message, finishedHandler);
                g_object_unref(message);
            }
        }
    };

    LocalProxy* owner = nullptr;
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    std::thread thread;
    std::set<std::shared_ptr<Job>> jobs;  // proxy thread only

    std::mutex poolMutex;
    std::condition_variable poolWake;
    std::deque<std::shared_ptr<Job>> queue;
    std::vector<std::thread> workers;
    std::atomic<bool> stopping{false};

    ~Impl() {
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }

    void run(std::promise<std::pair<uint16_t, std::optional<Error>>> started) {
        g_main_context_push_thread_default(context);
        // Paths are passed on exactly as the page wrote them, escapes and all.
        SoupServer* server = SOUP_SERVER(g_object_new(SOUP_TYPE_SERVER, "raw-paths", TRUE, nullptr));
        soup_server_add_handler(server, nullptr, &Impl::onRequest, this, nullptr);
        GError* gerror = nullptr;
        uint16_t port = 0;
        if (soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &gerror)) {
            GSList* uris = soup_server_get_uris(server);
            if (uris) port = static_cast<uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data)));
            g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
        }
        if (port == 0) {
            platform::Json info = platform::Json::object();
            info["NSLocalizedDescription"] =
                std::string("the web views' loopback proxy cannot listen: ") + (gerror ? gerror->message : "no port");
            if (gerror) g_error_free(gerror);
            g_object_unref(server);
            g_main_context_pop_thread_default(context);
            started.set_value(std::make_pair(uint16_t{0}, std::optional<Error>(Error(platform::kURLErrorDomain, platform::URLErrorUnknown, std::move(info)))));
            return;
        }
        started.set_value(std::make_pair(port, std::optional<Error>()));
        g_main_loop_run(loop);

        // Stopped: what still waits gets no answer; the connections close with the server.
        jobs.clear();
        soup_server_disconnect(server);
        g_object_unref(server);
        while (g_main_context_iteration(context, FALSE)) {
        }
        g_main_context_pop_thread_default(context);
    }

    static void onRequest(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer data) {
        static_cast<Impl*>(data)->take(message);
    }

    void refuse(SoupServerMessage* message, int status, const std::string& reason) {
        {
            std::lock_guard lock(owner->mutex_);
            ++owner->counts_.refused;
        }
        // The challenge is part of every session's first request: not worth a line.
        if (status != SOUP_STATUS_PROXY_AUTHENTICATION_REQUIRED)
            ZVLog("[WEB_PROXY] refused %s: %s", soup_server_message_get_method(message), reason.c_str());
        soup_server_message_set_status(message, status, nullptr);
        soup_server_message_set_response(message, "text/plain; charset=utf-8", SOUP_MEMORY_COPY, reason.data(),
                                         reason.size());
    }

    // A request has come in (proxy thread): refuse it, or hand it to the pool.
    void take(SoupServerMessage* message) {
        const std::string method = soup_server_message_get_method(message);
        GUri* uri = soup_server_message_get_uri(message);
        const std::string scheme = uri && g_uri_get_scheme(uri) ? lower(g_uri_get_scheme(uri)) : "";
        const std::string host = uri && g_uri_get_host(uri) ? lower(g_uri_get_host(uri)) : "";
        const int port = uri ? g_uri_get_port(uri) : -1;
        if (method == "CONNECT") return refuse(message, SOUP_STATUS_METHOD_NOT_ALLOWED, "tunnels are not proxied");
        if (scheme != "http" || host.empty()) return refuse(message, SOUP_STATUS_BAD_REQUEST, "only http is proxied");
        const bool self = (host == "127.0.0.1" || host == "localhost" || host == "::1" || host == "[::1]") &&
                          (port == owner->port_ || (port == -1 && owner->port_ == 80));
        if (self) return refuse(message, SOUP_STATUS_BAD_REQUEST, "not a proxied request");
        if (owner->options_.requireCredential) {
            const char* given = soup_message_headers_get_one(soup_server_message_get_request_headers(message),
                                                             "Proxy-Authorization");
            if (!given || given != owner->authorizationValue()) {
                soup_message_headers_replace(soup_server_message_get_response_headers(message), "Proxy-Authenticate",
                                             "Basic realm=\"web views\"");
                return refuse(message, SOUP_STATUS_PROXY_AUTHENTICATION_REQUIRED, "the proxy serves the reader's web views only");
            }
        }

        auto job = std::make_shared<Job>();
        job->message = SOUP_SERVER_MESSAGE(g_object_ref(message));
        char* text = g_uri_to_string(uri);
        job->request = UrlRequest::withString(text ? text : "");
        g_free(text);
        job->request.httpMethod = method;
        SoupMessageHeadersIter iter;
        soup_message_headers_iter_init(&iter, soup_server_message_get_request_headers(message));
        const char* name = nullptr;
        const char* value = nullptr;
        while (soup_message_headers_iter_next(&iter, &name, &value)) {
            if (!isRequestFieldKeptBack(name)) job->request.allHTTPHeaderFields.add(name, value);
        }
        if (SoupMessageBody* body = soup_server_message_get_request_body(message)) {
            GBytes* bytes = soup_message_body_flatten(body);
            gsize size = 0;
            const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
            if (data && size) job->request.httpBody.assign(data, size);
            g_bytes_unref(bytes);
        }
        job->request.timeoutInterval = owner->options_.timeoutSeconds;

        std::weak_ptr<Job> weak = job;
        using Finished = platform::detail::CallbackBox<void, SoupServerMessage*>;
        auto* finished = new Finished;
        finished->fn = [this, weak](SoupServerMessage*) {
            // The page went away before its answer: stop the send, forget the request.
            if (auto gone = weak.lock(); gone && !gone->answered) {
                gone->answered = true;
                gone->cancel = true;
                jobs.erase(gone);
            }
        };
        job->finishedHandler = g_signal_connect_data(message, "finished", G_CALLBACK(&Finished::call), finished,
                                                     &Finished::destroyClosure<GClosure*>, GConnectFlags(0));
        job->guard = timerOn(context, owner->options_.timeoutSeconds, [this, weak] {
            auto late = weak.lock();
            if (!late || late->answered) return;
            late->cancel = true;
            {
                std::lock_guard lock(owner->mutex_);
                ++owner->counts_.timedOut;
            }
            ZVLog("[WEB_PROXY] no answer within %.0f s: %s", owner->options_.timeoutSeconds,
                  late->request.url.absoluteString().c_str());
            deliver(late, errorAnswer(SOUP_STATUS_GATEWAY_TIMEOUT, "the server did not answer in time"));
        });
        soup_server_message_pause(message);
        jobs.insert(job);
        {
            std::lock_guard lock(poolMutex);
            queue.push_back(job);
        }
        poolWake.notify_one();
    }

    // The answer goes back to the page (proxy thread).
    void deliver(const std::shared_ptr<Job>& job, const Answer& answer) {
        if (job->answered) return;
        job->answered = true;
        SoupServerMessage* message = job->message;
        g_signal_handler_disconnect(message, job->finishedHandler);
        job->finishedHandler = 0;
        soup_server_message_set_status(message, answer.status, nullptr);
        SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
        for (const auto& [name, value] : answer.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
        // Without a type (fonts) the engine recognises the bytes itself.
        if (!answer.contentType.empty()) soup_message_headers_replace(headers, "Content-Type", answer.contentType.c_str());
        soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_COPY, answer.body.data(),
                                 answer.body.size());
        soup_server_message_unpause(message);
        jobs.erase(job);
    }

    void work() {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(poolMutex);
                poolWake.wait(lock, [this] { return stopping || !queue.empty(); });
                if (stopping) return;
                job = std::move(queue.front());
                queue.pop_front();
            }
            // The job is let go on the proxy's thread, which owns its message.
            if (job->cancel) {
                invokeOn(context, [job = std::move(job)] {});
                continue;
            }
            Answer answer = owner->answer(job->request, job->cancel);
            invokeOn(context, [this, job = std::move(job), answer = std::move(answer)] { deliver(job, answer); });
        }
    }
};

// ---- starting and stopping -----------------------------------------------------------------------

LocalProxy::LocalProxy(Options options) : options_(std::move(options)), impl_(std::make_unique<Impl>()) {
    impl_->owner = this;
    // The secret: 16 random bytes as hexadecimal (fit for a URL's user-info as it stands).
    static const char digits[] = "0123456789abcdef";
    for (unsigned char byte : platform::randomBytes(16)) {
        secret_ += digits[byte >> 4];
        secret_ += digits[byte & 0xf];
    }
}

std::unique_ptr<LocalProxy> LocalProxy::start(Options options, std::optional<Error>* error) {
    if (options.timeoutSeconds <= 0) options.timeoutSeconds = 30.0;
    options.maxConcurrentSends = std::clamp(options.maxConcurrentSends, 1, 32);
    std::unique_ptr<LocalProxy> proxy(new LocalProxy(std::move(options)));
    Impl& impl = *proxy->impl_;
    std::promise<std::pair<uint16_t, std::optional<Error>>> started;
    auto outcome = started.get_future();
    impl.thread = std::thread([&impl, promise = std::move(started)]() mutable { impl.run(std::move(promise)); });
    auto [port, failure] = outcome.get();
    if (failure) {
        impl.thread.join();
        ZVLog("[WEB_PROXY] %s", failure->localizedDescription().c_str());
        if (error) *error = failure;
        return nullptr;
    }
    proxy->port_ = port;
    for (int i = 0; i < proxy->options_.maxConcurrentSends; ++i) impl.workers.emplace_back([&impl] { impl.work(); });
    ZVLog("[WEB_PROXY] web views load http through %s", proxy->uri().c_str());
    return proxy;
}

LocalProxy::~LocalProxy() {
    // Sends in flight stop within moments (their cancel check), then the proxy's loop ends.
    impl_->stopping = true;
    impl_->poolWake.notify_all();
    for (auto& worker : impl_->workers) worker.join();
    GMainLoop* loop = impl_->loop;
    invokeOn(impl_->context, [loop] { g_main_loop_quit(loop); });
    if (impl_->thread.joinable()) impl_->thread.join();
    impl_->queue.clear();
}

std::string LocalProxy::uri() const { return "http://127.0.0.1:" + std::to_string(port_); }

const char* LocalProxy::credentialUser() { return kProxyUser; }

std::string LocalProxy::authorizationValue() const {
    const std::string pair = std::string(kProxyUser) + ":" + secret_;
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(pair.data()), pair.size());
    std::string value = std::string("Basic ") + encoded;
    g_free(encoded);
    return value;
}

LocalProxy::Counts LocalProxy::counts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

void LocalProxy::setNetworkAnswerObserver(std::function<void()> observer) {
    std::lock_guard lock(mutex_);
    networkAnswerObserver_ = std::move(observer);
}

// ---- the answer ----------------------------------------------------------------------------------

LocalProxy::Answer LocalProxy::answer(const UrlRequest& request, const std::atomic<bool>& cancel) {
    const std::string& urlText = request.url.absoluteString();
    const bool readOnly = request.httpMethod == "GET" || request.httpMethod == "HEAD";
    std::shared_ptr<URLCache> cache = options_.cache ? options_.cache() : URLCache::sharedURLCache();

    std::optional<CachedURLResponse> stale;
    if (readOnly && cache) {
        if (auto cached = cache->cachedResponseForRequest(request)) {
            if (isFresh(urlText, *cached)) {
                std::lock_guard lock(mutex_);
                ++counts_.fromCache;
                return answerFromCached(*cached, "cache");
            }
            stale = std::move(cached);
        }
    }

    // The bridge's address names no server: a request for it (a frame the engine sent there, a
    // redirect it followed) is never sent out, and no redirect is followed into it, so that no
    // lookup of the bridge's host ever leaves the machine.
    if (platform::WebView::isBridgeUrl(request.url)) {
        {
            std::lock_guard lock(mutex_);
            ++counts_.refused;
        }
        ZVLog("[WEB_PROXY] %s to the bridge's address refused: it is no server", request.httpMethod.c_str());
        return errorAnswer(403, "the bridge's address is no server");
    }
    platform::SendOptions send;
    send.isCancelled = [this, &cancel] { return cancel.load() || impl_->stopping.load(); };
    send.followsRedirect = [](const platform::Url& to) { return !platform::WebView::isBridgeUrl(to); };
    const platform::HttpClient& client = options_.client ? *options_.client : platform::HttpClient::shared();
    HttpResult result = client.send(request, send);

    if (!result.ok()) {
        if (stale && !cancel) {
            // Offline: the last good copy rather than an error page.
            std::lock_guard lock(mutex_);
            ++counts_.fromCache;
            return answerFromCached(*stale, "stale cache");
        }
        {
            std::lock_guard lock(mutex_);
            ++counts_.failed;
        }
        const long code = result.error->code;
        ZVLog("[WEB_PROXY] %s %s failed: %ld", request.httpMethod.c_str(), request.url.path().c_str(), code);
        if (code == platform::URLErrorTimedOut) return errorAnswer(504, "the server did not answer in time");
        return errorAnswer(502, "the server cannot be reached");
    }

    Answer answer = answerFromNetwork(request, result);
    if (cache && readOnly && answer.status == 200 && answer.source == "network") {
        if (auto seconds = platform::reusableFor(request, *result.response)) {
            cache->storeCachedResponse(CachedURLResponse{*result.response, ::LocalProxy::bodyOf(result)}, request);
            noteExpiry(urlText, seconds);
        } else if (stale) {
            cache->removeCachedResponseForRequest(request);
            noteExpiry(urlText, std::nullopt);
        }
    }
    std::function<void()> observer;
    {
        std::lock_guard lock(mutex_);
        ++counts_.fromNetwork;
        observer = networkAnswerObserver_;
    }
    if (observer) observer();
    return answer;
}

LocalProxy::Answer LocalProxy::answerFromCached(const CachedURLResponse& cached, const std::string& source) const {
    Answer answer;
    const UrlResponse& response = cached.response;
    answer.status = response.statusCode > 0 ? response.statusCode : 200;
    answer.contentType = response.mimeType;
    if (!answer.contentType.empty() && response.textEncodingName) answer.contentType += "; charset=" + *response.textEncodingName;
    for (const auto& [name, value] : response.allHeaderFields.fields()) {
        if (!isResponseFieldKeptBack(name)) answer.headers.emplace_back(name, value);
    }
    answer.body = cached.data;
    answer.source = source;
    return answer;
}

LocalProxy::Answer LocalProxy::answerFromNetwork(const UrlRequest& request, const HttpResult& result) {
    const UrlResponse& response = *result.response;
    Answer answer;
    answer.source = "network";
    const std::string finalUrl = response.url.absoluteString();
    const bool readOnly = request.httpMethod == "GET" || request.httpMethod == "HEAD";
    if (!finalUrl.empty() && finalUrl != request.url.absoluteString()) {
        // The client followed a redirect: the engine must see it too, so that the page's URL
        // and its relative links are those of where it ended (and the page's delegate sees the
        // address a sign-in form lands on). After a form's post the engine asks for that address
        // with a GET ("see other").
        answer.status = readOnly ? 302 : 303;
        answer.headers.emplace_back("Location", finalUrl);
        answer.source = "redirect";
        return answer;
    }
    answer.status = response.statusCode;
    if (auto type = response.valueForHTTPHeaderField("Content-Type")) answer.contentType = *type;
    for (const auto& [name, value] : response.allHeaderFields.fields()) {
        if (!isResponseFieldKeptBack(name)) answer.headers.emplace_back(name, value);
    }
    answer.body = ::LocalProxy::bodyOf(result);
    return answer;
}

bool LocalProxy::isFresh(const std::string& url, const CachedURLResponse& cached) {
    const double now = steadySeconds();
    std::lock_guard lock(mutex_);
    if (auto found = expiries_.find(url); found != expiries_.end()) return now < found->second;
    const double left = platform::freshSecondsLeft(cached, platform::currentTime());
    // The program's own answers are checked again each time: the files behind them may go.
    if (std::isinf(left)) return true;
    // Kept by an earlier run: noted, so that its expiry is read once.
    const double until = now + left;
    expiries_[url] = until;
    return now < until;
}

void LocalProxy::noteExpiry(const std::string& url, std::optional<double> seconds) {
    std::lock_guard lock(mutex_);
    if (seconds) expiries_[url] = steadySeconds() + *seconds;
    else expiries_.erase(url);
}

}  // namespace gui
