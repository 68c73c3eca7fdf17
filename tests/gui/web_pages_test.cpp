// Web views set up by the web machinery in a real window: a page's style sheet and image come
// from the local cache with the server stopped, and cookies are one set for the HTTP client and
// the pages, both ways. Needs a display (run under xvfb-run).

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CCallback.h"
#include "GObjectPtr.h"
#include "WebMachinery.h"
#include "view_support.h"
#include "web_support.h"
#include "platform/URLCache.h"
#include "platform/CookieStore.h"
#include "platform/Log.h"
#include "platform/HttpClient.h"
#include "platform/net/LocalServers.h"

namespace {

using platform::Url;
using platform::UrlRequest;
using platform::UrlResponse;
using webtest::spinUntil;

struct WebPagesTest : ::testing::Test {
    std::shared_ptr<URLCache> previousCache = URLCache::sharedURLCache();

    void SetUp() override {
        ASSERT_TRUE(webtest::displayReady()) << "no display: run under xvfb-run (xvfb-run -a test_gui)";
        platform::CookieStore::resetSharedStoreForTesting();
        gui::WebMachineryOptions options;
        options.proxy.timeoutSeconds = 5;
        auto error = gui::installWebMachinery(options);
        ASSERT_FALSE(error) << error->localizedDescription();
    }
    void TearDown() override {
        gui::uninstallWebMachinery();
        URLCache::setSharedURLCache(previousCache);
        platform::CookieStore::resetSharedStoreForTesting();
    }
};

TEST_F(WebPagesTest, StyleSheetAndImageComeFromTheCacheWithTheServerStopped) {
    std::string base;
    {
        nettest::HttpServer stopped([](httplib::Server&, nettest::HttpServer&) {});
        base = stopped.url("/resources_6.0.x/40374/");
    }
    auto cache = std::make_shared<webtest::LocalFilesCache>();
    auto keep = [&](const std::string& path, const std::string& type, const std::string& bytes) {
        cache->add(base + path, type, bytes);
    };
    keep("css/page.css", "text/css", "body{margin:0;background:#10c040} #pic{position:absolute;left:0;top:0;width:100px;height:80px}");
    keep("images/pic.png", "image/png", webtest::solidPng(0xd02020));
    URLCache::setSharedURLCache(cache);

    webtest::WebWindow screen;
    // A resource nothing holds must not keep the page from finishing.
    screen.webView->loadHTMLString("<html><head><base href='" + base +
                                       "'><link rel='stylesheet' href='css/page.css'></head><body>"
                                       "<img id='pic' src='images/pic.png'><img src='images/missing.png'></body></html>",
                                   Url());
    ASSERT_TRUE(screen.waitForLoad());
    EXPECT_EQ(screen.loads.finished, 1);
    ASSERT_TRUE(spinUntil([&] {
        return screen.webView->stringByEvaluatingJavaScript("document.getElementById('pic').naturalWidth") == "16";
    }));

    const std::string path = webtest::outputPath("web-pages-from-cache.png");
    ASSERT_FALSE(screen.host->saveScreenshot(path));
    auto picture = viewtest::Picture::load(path);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(webtest::near(picture->at(50, 40), 0xd02020)) << std::hex << picture->at(50, 40);
    EXPECT_TRUE(webtest::near(picture->at(250, 200), 0x10c040)) << std::hex << picture->at(250, 200);
    EXPECT_GE(gui::webProxy()->counts().fromCache, 2u);
}

// A server that records the Cookie header of every request by path.
struct CookieServer {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> seen;  // path, Cookie header
    nettest::HttpServer server{[this](httplib::Server& s, nettest::HttpServer&) {
        auto record = [this](const httplib::Request& request) {
            std::lock_guard lock(mutex);
            seen.emplace_back(request.path, request.get_header_value("Cookie"));
        };
        s.Get("/login", [record](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.set_header("Set-Cookie", "session=abc; Path=/");
            response.set_content("ok", "text/plain");
        });
        s.Get("/page", [record](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.set_header("Set-Cookie", "pageSet=1; Path=/");
            response.set_content("<html><body><img src='/pixel.png'></body></html>", "text/html");
        });
        s.Get("/pixel.png", [record](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.set_content(webtest::solidPng(0x0000ff, 2, 2), "image/png");
        });
        s.Get("/echo", [record](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.set_content("echo", "text/plain");
        });
    }};

    std::string cookieOf(const std::string& path) {
        std::lock_guard lock(mutex);
        for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
            if (it->first == path) return it->second;
        }
        return "<none>";
    }
};

bool storeHas(const std::string& name) {
    for (const auto& cookie : platform::CookieStore::sharedStore().cookies()) {
        if (cookie.name == name) return true;
    }
    return false;
}

TEST_F(WebPagesTest, CookiesAreOneSetForTheClientAndThePages) {
    CookieServer site;
    // Set by an answer to the HTTP client: the page's requests carry it, and its script sees it.
    ASSERT_TRUE(platform::HttpClient::shared().send(UrlRequest::withString(site.server.url("/login"))).ok());
    webtest::WebWindow screen;
    screen.webView->loadRequest(UrlRequest::withString(site.server.url("/page")));
    ASSERT_TRUE(screen.waitForLoad());
    EXPECT_EQ(site.cookieOf("/page"), "session=abc");
    EXPECT_EQ(site.cookieOf("/pixel.png"), "session=abc; pageSet=1");
    EXPECT_TRUE(spinUntil([&] {
        const std::string seen = screen.webView->stringByEvaluatingJavaScript("document.cookie");
        return seen.find("session=abc") != std::string::npos && seen.find("pageSet=1") != std::string::npos;
    })) << screen.webView->stringByEvaluatingJavaScript("document.cookie");

    // Set by the page's script: the client's next request carries it.
    screen.webView->stringByEvaluatingJavaScript("document.cookie = 'fromPage=42; path=/'");
    ASSERT_TRUE(spinUntil([] { return storeHas("fromPage"); }));
    ASSERT_TRUE(platform::HttpClient::shared().send(UrlRequest::withString(site.server.url("/echo"))).ok());
    EXPECT_EQ(site.cookieOf("/echo"), "session=abc; pageSet=1; fromPage=42");

    // Expired by the page: gone for the client too; one the client dropped stays gone.
    screen.webView->stringByEvaluatingJavaScript("document.cookie = 'fromPage=; expires=Thu, 01 Jan 1970 00:00:00 GMT; path=/'");
    ASSERT_TRUE(spinUntil([] { return !storeHas("fromPage"); }));
    for (const auto& cookie : platform::CookieStore::sharedStore().cookies()) {
        if (cookie.name == "pageSet") platform::CookieStore::sharedStore().deleteCookie(cookie);
    }
    screen.webView->loadRequest(UrlRequest::withString(site.server.url("/echo")));
    ASSERT_TRUE(screen.waitForLoad());
    EXPECT_EQ(site.cookieOf("/echo"), "session=abc");
    EXPECT_TRUE(spinUntil([&] {
        return screen.webView->stringByEvaluatingJavaScript("document.cookie") == "session=abc";
    })) << screen.webView->stringByEvaluatingJavaScript("document.cookie");
}

// The engine's web processes running below this program (its sandbox launcher starts them).
std::vector<std::string> ownWebProcessIds() {
    auto parentOf = [](const std::string& pid) {
        std::ifstream status("/proc/" + pid + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("PPid:", 0) == 0) return std::stol(line.substr(5));
        return 0L;
    };
    std::vector<std::string> ids;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename();
        std::string name;
        std::getline(std::ifstream("/proc/" + pid + "/comm"), name);
        if (name.rfind("WebKitWebProces", 0) != 0) continue;
        for (long up = parentOf(pid); up > 1; up = parentOf(std::to_string(up))) {
            if (up == getpid()) {
                ids.push_back(pid);
                break;
            }
        }
    }
    return ids;
}
int ownWebProcesses() { return static_cast<int>(ownWebProcessIds().size()); }

// Takes the page's bridge commands.
struct BridgeCommands : webtest::LoadCounter {
    std::vector<std::string> commands;
    bool shouldStartLoad(platform::WebView&, const UrlRequest& request, platform::NavigationType) override {
        if (!platform::WebView::isBridgeUrl(request.url)) return true;
        commands.push_back(request.url.absoluteString());
        return false;
    }
};

TEST_F(WebPagesTest, PageViewsShareOneWebProcessAndKeepTheirOwnBridge) {
    // Page views of the machinery share one web process: a new one spawns none of its own (a
    // spawn holds the main thread hundreds of milliseconds). The engine may start one spare
    // process of its own for later navigations to other sites once a page has loaded, and may
    // start another in place of one that an earlier window's end let go; three new page views
    // with a process each would still add more than those two.
    auto page = [](const std::string& name) {
        return "<html><body><script>window.onload=function(){location.href='http://appsurl/said?by=" + name +
               "';};</script></body></html>";
    };
    webtest::WebWindow first;
    first.webView->loadHTMLString(page("first"), Url("http://127.0.0.1/"));
    ASSERT_TRUE(first.waitForLoad());
    const int before = ownWebProcesses();
    ASSERT_GT(before, 0) << "no web process of ours was found";

    webtest::WebWindow second, third, fourth;
    BridgeCommands secondPage, thirdPage, fourthPage;
    second.webView->setDelegate(&secondPage);
    third.webView->setDelegate(&thirdPage);
    fourth.webView->setDelegate(&fourthPage);
    second.webView->loadHTMLString(page("second"), Url("http://127.0.0.1/"));
    third.webView->loadHTMLString(page("third"), Url("http://127.0.0.1/"));
    fourth.webView->loadHTMLString(page("fourth"), Url("http://127.0.0.1/"));
    ASSERT_TRUE(spinUntil([&] { return secondPage.finished > 0 && thirdPage.finished > 0 && fourthPage.finished > 0; }));
    EXPECT_LE(ownWebProcesses(), before + 2);
    // Each page's commands reach its own view only.
    ASSERT_TRUE(spinUntil([&] { return !secondPage.commands.empty() && !thirdPage.commands.empty(); }));
    EXPECT_EQ(secondPage.commands, std::vector<std::string>{"http://appsurl/said?by=second"});
    EXPECT_EQ(thirdPage.commands, std::vector<std::string>{"http://appsurl/said?by=third"});
    EXPECT_TRUE(second.webView->usesScriptRoute() && third.webView->usesScriptRoute());
    second.webView->setDelegate(nullptr);
    third.webView->setDelegate(nullptr);
    fourth.webView->setDelegate(nullptr);
}

TEST_F(WebPagesTest, ThePagesWebProcessRunsTheProgramsPageMemoryModule) {
    // The module that hands a closed page's memory back to the system runs in the process the
    // page views share: the machinery names the folder beside the program to the engine.
    webtest::WebWindow window;
    window.webView->loadHTMLString("<html><body>page</body></html>", Url("http://127.0.0.1/"));
    ASSERT_TRUE(window.waitForLoad());
    std::vector<std::string> modules;
    for (const std::string& pid : ownWebProcessIds()) {
        std::ifstream maps("/proc/" + pid + "/maps");
        for (std::string line; std::getline(maps, line);)
            if (line.find("/web-process-extensions/") != std::string::npos) modules.push_back(line.substr(line.rfind('/') + 1));
    }
    EXPECT_NE(std::find(modules.begin(), modules.end(), "zelvo-page-memory.so"), modules.end())
        << "modules of the web processes: " << ::testing::PrintToString(modules);
}

TEST_F(WebPagesTest, APageViewWhoseWindowWentBeforeItsPageWasDrawnLetsItsEnginePageGo) {
    // The view watches for its page's first frames; a window that goes before they run must not
    // leave the engine's view (and its page in the web process) held by that watch for good.
    auto window = std::make_unique<webtest::WebWindow>();
    bool finalized = false;
    g_object_weak_ref(G_OBJECT(window->webView->webKitView()),
                      +[](gpointer data, GObject*) { *static_cast<bool*>(data) = true; }, &finalized);
    window->webView->loadHTMLString("<html><body>page<script>setInterval(function () {}, 1000);</script></body></html>",
                                    Url("http://127.0.0.1/"));
    ASSERT_TRUE(window->waitForLoad());
    window.reset();
    EXPECT_TRUE(spinUntil([&] { return finalized; }, 15)) << "the engine's view outlived the page view";
}

// A page whose web process crashed is loaded again, once, in a new process, so the screen does not
// stay white; a page whose process crashes again stays ended (no crash loop) until the program
// loads a page into it. The engine reports the crash as it does for a real one; killing the shared
// process here would also kill processes the engine is still starting for the other tests' views,
// which the engine does not survive.
TEST_F(WebPagesTest, APageWhoseWebProcessCrashedIsLoadedAgainOnce) {
    webtest::WebWindow window;
    auto text = [&] { return window.webView->stringByEvaluatingJavaScript("document.body ? document.body.textContent : ''"); };
    auto crash = [&] {
        g_signal_emit_by_name(window.webView->webKitView(), "web-process-terminated", WEBKIT_WEB_PROCESS_CRASHED);
    };
    auto ended = [&] { return window.webView->pageDrawing() == gui::GtkWebView::PageDrawing::Nothing; };
    auto settle = [] {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    };
    window.webView->loadHTMLString("<html><body>first copy</body></html>", Url("http://127.0.0.1/"));
    ASSERT_TRUE(window.waitForLoad());
    ASSERT_TRUE(spinUntil([&] { return window.webView->hasDrawnPage(); }, 20));

    const int loads = window.loads.finished;
    crash();
    ASSERT_TRUE(spinUntil([&] { return window.loads.finished > loads; }, 30)) << "the page was not loaded again";
    EXPECT_EQ(text(), "first copy");
    EXPECT_TRUE(spinUntil([&] { return window.webView->hasDrawnPage(); }, 20)) << "the page came back undrawn";

    // Crashed again: what the end set going has run, with no load.
    const int reloaded = window.loads.finished;
    crash();
    settle();
    EXPECT_TRUE(ended()) << "a page that crashed again was loaded again";
    EXPECT_EQ(window.loads.finished, reloaded);

    // The program's next page comes, and may be loaded again after a crash of its own.
    window.webView->loadHTMLString("<html><body>second copy</body></html>", Url("http://127.0.0.1/"));
    ASSERT_TRUE(window.waitForLoad());
    EXPECT_EQ(text(), "second copy");
    const int again = window.loads.finished;
    crash();
    EXPECT_TRUE(spinUntil([&] { return window.loads.finished > again; }, 30)) << "the new page was not loaded again";
    EXPECT_EQ(text(), "second copy");
}

// A view that goes before the reload after its crash has run takes the reload with it: nothing is
// loaded into the engine's view it leaves behind (which the test keeps), and nothing runs on the
// view that is gone (a reload there would read freed memory: a crash, an exception the loop logs,
// or a load). Another view's page loaded meanwhile shows that the loop has run past the reload.
TEST_F(WebPagesTest, AViewThatGoesBeforeItsCrashReloadLoadsNothing) {
    webtest::WebWindow window;
    webtest::LoadCounter loads;
    auto page = std::make_shared<gui::GtkWebView>(platform::Rect(0, 0, 320, 240));
    window.root->view().addSubview(page);
    page->setDelegate(&loads);
    const int before = loads.finished;
    page->loadHTMLString("<html><body>going</body></html>", Url("http://127.0.0.1/"));
    ASSERT_TRUE(spinUntil([&] { return loads.finished > before; }, 20));

    auto engineView = gui::GObjectPtr<WebKitWebView>::ref(page->webKitView());
    int loadEvents = 0;
    auto counting = gui::SignalConnection::connect<void(WebKitWebView*, WebKitLoadEvent)>(
        engineView.get(), "load-changed", [&](WebKitWebView*, WebKitLoadEvent) { ++loadEvents; });
    g_signal_emit_by_name(engineView.get(), "web-process-terminated", WEBKIT_WEB_PROCESS_CRASHED);
    platform::LogCapture log;
    std::weak_ptr<gui::GtkWebView> gone = page;
    page->setDelegate(nullptr);
    page->removeFromSuperview();
    page.reset();
    ASSERT_TRUE(gone.expired());

    window.webView->loadHTMLString("<html><body>other</body></html>", Url("http://127.0.0.1/"));
    ASSERT_TRUE(window.waitForLoad());
    EXPECT_EQ(loadEvents, 0) << "the gone view's page was loaded again";
    EXPECT_FALSE(webkit_web_view_is_loading(engineView.get()));
    EXPECT_FALSE(log.contains("[MAIN_LOOP]")) << "a callback of the gone view ran";
}

TEST(CookieBridgeConversion, KeepsDomainExpiryAndFlags) {
    platform::HttpCookie cookie;
    cookie.name = "id";
    cookie.value = "v 1";
    cookie.domain = "example.org";
    cookie.path = "/news";
    cookie.isHostOnly = false;
    cookie.expiresDate = 4102444800.0;  // 2100-01-01
    cookie.isSecure = true;
    cookie.isHTTPOnly = true;
    SoupCookie* soup = gui::CookieBridge::toSoupCookie(cookie);
    EXPECT_STREQ(soup_cookie_get_domain(soup), ".example.org");
    auto back = gui::CookieBridge::fromSoupCookie(soup);
    soup_cookie_free(soup);
    ASSERT_TRUE(back);
    EXPECT_TRUE(gui::CookieBridge::sameCookie(cookie, *back));

    cookie.isHostOnly = true;
    cookie.expiresDate.reset();
    soup = gui::CookieBridge::toSoupCookie(cookie);
    EXPECT_STREQ(soup_cookie_get_domain(soup), "example.org");
    back = gui::CookieBridge::fromSoupCookie(soup);
    soup_cookie_free(soup);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isSessionOnly());
    EXPECT_TRUE(gui::CookieBridge::sameCookie(cookie, *back));
}

}  // namespace
