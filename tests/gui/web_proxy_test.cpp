// The web views' loopback proxy spoken to by hand: answers from the cache (those of an earlier
// run too), the network behind it with the program's cookies, what it refuses, and that no
// request is left without answer.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <vector>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "LocalProxy.h"
#include "web_support.h"
#include "platform/URLCache.h"
#include "platform/CookieStore.h"
#include "platform/Dates.h"
#include "platform/HttpClient.h"
#include "platform/Paths.h"
#include "platform/net/LocalServers.h"

namespace {

using gui::LocalProxy;
using platform::Url;
using platform::UrlRequest;
using platform::UrlResponse;
using webtest::exchange;

// The proxy's credential, for requests written by hand.
std::string credential;

std::string get(const std::string& absoluteUrl, const std::string& extraFields = "") {
    return "GET " + absoluteUrl + " HTTP/1.1\r\nHost: proxied\r\nProxy-Authorization: " + credential + "\r\n" +
           extraFields + "Connection: close\r\n\r\n";
}

// A port where nothing listens any more.
// A port of this machine that nothing listens on: a connection to it is refused. It stays bound
// (without listening) while this lives, so no server started meanwhile (a proxy) can take it.
class ClosedPort {
public:
    ClosedPort() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof at;
        if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &length) == 0)
            port_ = ntohs(at.sin_port);
    }
    ~ClosedPort() {
        if (fd_ >= 0) close(fd_);
    }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

struct ProxyTest : ::testing::Test {
    std::shared_ptr<InMemoryURLCache> cache = std::make_shared<InMemoryURLCache>(1 << 20, 0);
    platform::CookieStore cookies;
    platform::HttpClient client{cookies};
    std::unique_ptr<LocalProxy> proxy;

    void startProxy(double timeoutSeconds = 10) {
        LocalProxy::Options options;
        options.timeoutSeconds = timeoutSeconds;
        options.client = &client;
        options.cache = [this] { return std::static_pointer_cast<URLCache>(cache); };
        std::optional<platform::Error> error;
        proxy = LocalProxy::start(options, &error);
        ASSERT_TRUE(proxy) << (error ? error->localizedDescription() : "");
        credential = proxy->authorizationValue();
    }
    void SetUp() override { startProxy(); }
};

TEST_F(ProxyTest, AnswersWhatTheCacheHoldsWithoutTheServer) {
    const ClosedPort closed;
    ASSERT_NE(closed.port(), 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(closed.port());
    auto files = std::make_shared<webtest::LocalFilesCache>();
    UrlRequest style = UrlRequest::withString(base + "/resources/css/site.css?v=2");
    files->add(style.url.absoluteString(), "text/css", "body{color:red}");
    UrlRequest font = UrlRequest::withString(base + "/resources/fonts/face.woff");
    files->add(font.url.absoluteString(), "", "wOFF");
    proxy.reset();
    LocalProxy::Options options;
    options.client = &client;
    options.cache = [files] { return std::static_pointer_cast<URLCache>(files); };
    proxy = LocalProxy::start(options);
    ASSERT_TRUE(proxy);
    credential = proxy->authorizationValue();

    auto css = exchange(proxy->port(), get(style.url.absoluteString()));
    ASSERT_TRUE(css);
    EXPECT_EQ(css->status, 200);
    EXPECT_EQ(css->headers["content-type"], "text/css");
    EXPECT_EQ(css->body, "body{color:red}");
    // A font has no MIME type of its own: the engine is left to recognise it.
    auto woff = exchange(proxy->port(), get(font.url.absoluteString()));
    ASSERT_TRUE(woff);
    EXPECT_EQ(woff->status, 200);
    EXPECT_EQ(woff->headers.count("content-type"), 0u);
    EXPECT_EQ(woff->body, "wOFF");
    EXPECT_EQ(proxy->counts().fromCache, 2u);
    EXPECT_EQ(proxy->counts().fromNetwork, 0u);
}

TEST_F(ProxyTest, SendsTheRestWithTheProgramsCookiesAndKeepsWhatTheAnswerSets) {
    std::mutex mutex;
    std::string seenCookie, seenField, seenEncoding;
    nettest::HttpServer server([&](httplib::Server& s, nettest::HttpServer&) {
        s.Get("/page", [&](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            seenCookie = request.get_header_value("Cookie");
            seenField = request.get_header_value("X-Page");
            response.set_header("Set-Cookie", "fromAnswer=2; Path=/");
            response.set_header("X-Kind", "page");
            response.set_content("<p>hello</p>", "text/html; charset=utf-8");
        });
    });
    platform::HttpCookie session;
    session.name = "session";
    session.value = "abc";
    session.domain = "127.0.0.1";
    cookies.setCookie(session);

    // The engine's own cookie header is not what is sent: the program's store is.
    auto page = exchange(proxy->port(), get(server.url("/page"), "X-Page: 7\r\nCookie: engine=1\r\n"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body, "<p>hello</p>");
    EXPECT_EQ(page->headers["content-type"], "text/html; charset=utf-8");
    EXPECT_EQ(page->headers["x-kind"], "page");
    // Cookies reach the engine through the store, not through the answer.
    EXPECT_EQ(page->headers.count("set-cookie"), 0u);
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(seenCookie, "session=abc");
        EXPECT_EQ(seenField, "7");
    }
    EXPECT_EQ(cookies.cookieHeaderForUrl(Url(server.url("/"))).value_or(""), "session=abc; fromAnswer=2");
    EXPECT_EQ(proxy->counts().fromNetwork, 1u);
    // A plain answer is not kept: the next request asks the server again.
    EXPECT_TRUE(exchange(proxy->port(), get(server.url("/page"))));
    EXPECT_EQ(proxy->counts().fromNetwork, 2u);
}

TEST_F(ProxyTest, RefusesWhatIsNotAProxiedHttpRequest) {
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    const std::string self = "127.0.0.1:" + std::to_string(proxy->port());
    const Case cases[] = {
        {"a request for the proxy itself", "GET /resources/a.css HTTP/1.1\r\nHost: " + self + "\r\nConnection: close\r\n\r\n", 400},
        {"the proxy by its absolute URL", get("http://" + self + "/x"), 400},
        {"a tunnel", "CONNECT example.com:443 HTTP/1.1\r\nHost: example.com:443\r\nConnection: close\r\n\r\n", 405},
        {"another scheme", get("https://example.com/"), 400},
        {"no credential", "GET http://example.com/ HTTP/1.1\r\nHost: example.com\r\nConnection: close\r\n\r\n", 407},
        {"a wrong credential",
         "GET http://example.com/ HTTP/1.1\r\nHost: example.com\r\nProxy-Authorization: Basic d2VidmlldzpndWVzcw==\r\n"
         "Connection: close\r\n\r\n",
         407},
    };
    for (const auto& c : cases) {
        auto answer = exchange(proxy->port(), c.request);
        ASSERT_TRUE(answer) << c.what;
        EXPECT_EQ(answer->status, c.status) << c.what;
    }
    EXPECT_EQ(proxy->counts().fromNetwork + proxy->counts().failed, 0u);
}

TEST_F(ProxyTest, NeverLeavesAPageWaiting) {
    nettest::HttpServer server([](httplib::Server& s, nettest::HttpServer& self) {
        s.Get("/stalls", [&self](const httplib::Request&, httplib::Response& response) {
            self.waitUnlessReleased(5000);
            response.set_content("late", "text/plain");
        });
    });
    proxy.reset();
    startProxy(1.0);
    const auto began = std::chrono::steady_clock::now();
    auto stalled = exchange(proxy->port(), get(server.url("/stalls")));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    ASSERT_TRUE(stalled);
    EXPECT_EQ(stalled->status, 504);
    EXPECT_LT(waited, 3.0);

    auto unreachable = exchange(proxy->port(), get("http://127.0.0.1:" + std::to_string(ClosedPort().port()) + "/x.png"));
    ASSERT_TRUE(unreachable);
    EXPECT_EQ(unreachable->status, 502);
}

TEST_F(ProxyTest, KeepsReusableAnswersUntilTheyExpireAndThenServesThemOnlyOffline) {
    std::atomic<int> sent{0};
    auto server = std::make_unique<nettest::HttpServer>([&](httplib::Server& s, nettest::HttpServer&) {
        s.Get("/logo.png", [&](const httplib::Request&, httplib::Response& response) {
            ++sent;
            response.set_header("Cache-Control", "public, max-age=1");
            response.set_content("PNGv1", "image/png");
        });
    });
    const std::string url = server->url("/logo.png");
    ASSERT_EQ(exchange(proxy->port(), get(url))->body, "PNGv1");
    ASSERT_EQ(exchange(proxy->port(), get(url))->body, "PNGv1");
    EXPECT_EQ(sent.load(), 1);  // the second came from the cache

    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    ASSERT_EQ(exchange(proxy->port(), get(url))->body, "PNGv1");
    EXPECT_EQ(sent.load(), 2);  // expired: asked again

    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    server.reset();
    auto offline = exchange(proxy->port(), get(url));
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->status, 200);
    EXPECT_EQ(offline->body, "PNGv1");
}

// Answers a disk cache kept from an earlier run: the new run's proxy has noted no expiry for
// them, so each is fresh for its max-age from its "Date" (else from when it was stored).
struct EarlierRunTest : ProxyTest {
    platform::TemporaryHome home;
    const std::string folder = home.path() + "/urlcache";

    struct Kept {
        const char* path;
        const char* control;     // "" for none
        double sentSecondsAgo;   // -1: no "Date"
        double storedSecondsAgo;
    };

    void keepFromAnEarlierRun(const std::string& base, const std::vector<Kept>& entries) {
        InMemoryURLCache earlier(1 << 20, 1 << 20, folder);
        const double now = platform::currentTime();
        for (const auto& kept : entries) {
            platform::HttpHeaders headers;
            headers.set("Content-Type", "image/png");
            if (*kept.control) headers.set("Cache-Control", kept.control);
            if (kept.sentSecondsAgo >= 0)
                headers.set("Date", platform::formatDate(now - kept.sentSecondsAgo, "EEE, dd MMM yyyy HH:mm:ss zzz"));
            CachedURLResponse cached{UrlResponse(Url(base + kept.path), 200, headers), std::string("kept ") + kept.path};
            cached.storedAt = now - kept.storedSecondsAgo;
            earlier.storeCachedResponse(cached, UrlRequest::withString(base + kept.path));
        }
        // This run: a new store on the same folder, and a proxy that has seen none of it.
        cache = std::make_shared<InMemoryURLCache>(1 << 20, 1 << 20, folder);
        proxy.reset();
        startProxy();
    }
};

TEST_F(EarlierRunTest, AnEarlierRunsAnswerIsServedWhileFreshAndAskedForAgainAfter) {
    std::mutex mutex;
    std::map<std::string, int> sent;
    nettest::HttpServer server([&](httplib::Server& s, nettest::HttpServer&) {
        s.Get(R"(/images/(.*))", [&](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            ++sent[request.path];
            response.set_content("new " + request.path, "image/png");
        });
    });
    struct Case {
        Kept kept;
        bool fromCache;
    };
    const Case cases[] = {
        {{"/images/fresh.png", "public, max-age=3600", 60, 60}, true},
        {{"/images/aged.png", "public, max-age=3600", 7200, 60}, false},          // Date decides, not the store time
        {{"/images/undated.png", "max-age=3600", -1, 60}, true},                   // the store time stands in
        {{"/images/undated-aged.png", "max-age=3600", -1, 7200}, false},
        {{"/images/no-max-age.png", "", 60, 60}, false},
        {{"/images/no-cache.png", "no-cache, max-age=3600", 60, 60}, false},
    };
    std::vector<Kept> entries;
    for (const auto& c : cases) entries.push_back(c.kept);
    keepFromAnEarlierRun(server.url(""), entries);

    for (const auto& c : cases) {
        auto answer = exchange(proxy->port(), get(server.url(c.kept.path)));
        ASSERT_TRUE(answer) << c.kept.path;
        EXPECT_EQ(answer->status, 200) << c.kept.path;
        EXPECT_EQ(answer->body, (c.fromCache ? "kept " : "new ") + std::string(c.kept.path)) << c.kept.path;
        std::lock_guard lock(mutex);
        EXPECT_EQ(sent[c.kept.path], c.fromCache ? 0 : 1) << c.kept.path;
    }
    // Asked again in this run: the fresh ones still from the cache; the server's new answers
    // (not declared reusable) replaced nothing and are asked for each time.
    for (const auto& c : cases) exchange(proxy->port(), get(server.url(c.kept.path)));
    std::lock_guard lock(mutex);
    for (const auto& c : cases) EXPECT_EQ(sent[c.kept.path], c.fromCache ? 0 : 2) << c.kept.path;
}

TEST_F(EarlierRunTest, WithTheServerDownAnEarlierRunsAnswerIsServedHoweverOld) {
    const ClosedPort closed;
    ASSERT_NE(closed.port(), 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(closed.port());
    keepFromAnEarlierRun(base, {{"/images/aged.png", "public, max-age=3600", 7200, 7200},
                                {"/images/plain.png", "", -1, 60}});
    for (const char* path : {"/images/aged.png", "/images/plain.png"}) {
        auto answer = exchange(proxy->port(), get(base + path));
        ASSERT_TRUE(answer) << path;
        EXPECT_EQ(answer->status, 200) << path;
        EXPECT_EQ(answer->body, std::string("kept ") + path);
        EXPECT_EQ(answer->headers["content-type"], "image/png");
    }
    EXPECT_EQ(proxy->counts().fromCache, 2u);
    EXPECT_EQ(proxy->counts().failed, 0u);
    // Not there at all: the server's absence is said plainly.
    EXPECT_EQ(exchange(proxy->port(), get(base + "/images/never.png"))->status, 502);
}

TEST_F(ProxyTest, ShowsARedirectToTheEngine) {
    nettest::HttpServer server([](httplib::Server& s, nettest::HttpServer&) {
        s.Get("/old", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/new"); });
        s.Get("/new", [](const httplib::Request&, httplib::Response& response) { response.set_content("new", "text/plain"); });
    });
    auto moved = exchange(proxy->port(), get(server.url("/old")));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->status, 302);
    EXPECT_EQ(moved->headers["location"], server.url("/new"));
}

TEST_F(ProxyTest, AFormPostAnsweredWithARedirectSendsTheEngineToWhereItEnded) {
    nettest::HttpServer server([](httplib::Server& s, nettest::HttpServer&) {
        s.Post("/form", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/done?code=c"); });
        s.Get("/done", [](const httplib::Request&, httplib::Response& response) { response.set_content("done", "text/plain"); });
    });
    const std::string post = "POST " + server.url("/form") + " HTTP/1.1\r\nHost: proxied\r\nProxy-Authorization: " +
                             credential +
                             "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n"
                             "Connection: close\r\n\r\na=1";
    auto moved = exchange(proxy->port(), post);
    ASSERT_TRUE(moved);
    // "See other": the engine asks for the address with a GET, so the page's address is that one.
    EXPECT_EQ(moved->status, 303);
    EXPECT_EQ(moved->headers["location"], server.url("/done?code=c"));
    EXPECT_EQ(moved->body, "");
}

TEST_F(ProxyTest, NeverFollowsARedirectIntoTheBridgeNorAsksForIt) {
    // A frame's server sends the engine to the bridge's address with every kind of redirect, at
    // once or after a hop of its own. The bridge's host is no server: the proxy hands the redirect
    // itself to the engine (whose own rules decide about the bridge) and sends nothing there; the
    // engine's request for the bridge's address is refused the same way, without a lookup (which
    // would fail as a server that cannot be reached, 502).
    const std::string bridge = "http://appsurl/reset?from=redirect";
    nettest::HttpServer server([&](httplib::Server& s, nettest::HttpServer&) {
        s.Get(R"(/to-bridge/(\d+))", [&](const httplib::Request& request, httplib::Response& response) {
            response.set_redirect(bridge, std::stoi(request.matches[1].str()));
        });
        s.Post(R"(/to-bridge/(\d+))", [&](const httplib::Request& request, httplib::Response& response) {
            response.set_redirect(bridge, std::stoi(request.matches[1].str()));
        });
        s.Get("/hop", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/to-bridge/308", 301); });
    });
    for (int code : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(code);
        const std::string path = "/to-bridge/" + std::to_string(code);
        auto moved = exchange(proxy->port(), get(server.url(path)));
        ASSERT_TRUE(moved);
        EXPECT_EQ(moved->status, code);
        EXPECT_EQ(moved->headers["location"], bridge);
        const std::string post = "POST " + server.url(path) + " HTTP/1.1\r\nHost: proxied\r\nProxy-Authorization: " + credential +
                                 "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n"
                                 "Connection: close\r\n\r\na=1";
        auto posted = exchange(proxy->port(), post);
        ASSERT_TRUE(posted);
        EXPECT_EQ(posted->status, code);
        EXPECT_EQ(posted->headers["location"], bridge);
    }
    // A hop of the server's own is followed; the one into the bridge is not.
    auto hop = exchange(proxy->port(), get(server.url("/hop")));
    ASSERT_TRUE(hop);
    EXPECT_EQ(hop->status, 302);
    EXPECT_EQ(hop->headers["location"], server.url("/to-bridge/308"));
    for (const char* address : {"http://appsurl/reset?from=redirect", "http://APPSURL./x"}) {
        SCOPED_TRACE(address);
        auto asked = exchange(proxy->port(), get(address));
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->status, 403);
    }
    EXPECT_EQ(proxy->counts().failed, 0u) << "a request went to the bridge's host";
}

}  // namespace
