// Web views set up by the web machinery in a real window: a page's style sheet and image come
// from the local cache with the server stopped, and cookies are one set for the HTTP client and
// the pages, both ways. Needs a display (run under xvfb-run).

#include <gtest/gtest.h>
#include "support/WebViewForTests.h"
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "CCallback.h"
#include "GObjectPtr.h"
#include "WebMachinery.h"
#include "WebViewPool.h"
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
int ownWebProcesses() { return static_cast<int>(webtest::ownWebProcessIds().size()); }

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
    for (const std::string& pid : webtest::ownWebProcessIds()) {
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
    // Kept for the next page view (WebViewPool.h), which is no hold of the watch's: let go here.
    ASSERT_TRUE(spinUntil([] { return gui::readyEngineViewCount() == 1; }, 15));
    gui::dropKeptEngineViews();
    EXPECT_TRUE(spinUntil([&] { return finalized; }, 15)) << "the engine's view outlived the page view";
}

// A page view that goes leaves its engine view for the next one (the engine made its page in the
// web process and its drawing once already): the next view takes it as a new one would be, its
// last page gone and nothing of that view left in it.
TEST_F(WebPagesTest, AnEngineViewLeftByAPageViewServesTheNextAsNew) {
    auto first = std::make_unique<webtest::WebWindow>();
    BridgeCommands firstPage;
    first->webView->setDelegate(&firstPage);
    first->webView->setBackgroundColor(platform::Color::rgba(0.9, 0.1, 0.1, 1));
    // A page that names itself, takes typing, zooms and keeps sending a command.
    first->webView->loadHTMLString(
        "<html><head><title>Last page</title></head><body>last<input id='field' autofocus>"
        "<script>setInterval(function () { location.href = 'http://appsurl/still?by=last'; }, 50);</script></body></html>",
        Url());
    ASSERT_TRUE(spinUntil([&] { return first->webView->hasDrawnPage() && !firstPage.commands.empty(); }, 20));
    webkit_web_view_set_zoom_level(first->webView->webKitView(), 2.0);
    WebKitWebView* engine = first->webView->webKitView();
    // The view goes while its window still shows its widget: kept, not taken before the window lets
    // the widget go (its next sync, here its end).
    std::shared_ptr<gui::GtkWebView> last = std::exchange(first->webView, std::make_shared<gui::GtkWebView>());
    last->setDelegate(nullptr);
    last->removeFromSuperview();
    last.reset();
    EXPECT_EQ(gui::keptEngineViewCount(), 1u);
    EXPECT_EQ(gui::readyEngineViewCount(), 0u);
    first.reset();
    ASSERT_TRUE(spinUntil([] { return gui::readyEngineViewCount() == 1; }, 20)) << "the engine view was not kept";

    webtest::WebWindow second;
    BridgeCommands secondPage;
    second.webView->setDelegate(&secondPage);
    ASSERT_EQ(second.webView->webKitView(), engine) << "the next view made an engine view of its own";
    EXPECT_EQ(gui::keptEngineViewCount(), 0u);
    // As a new view: nothing asked of it yet, no history, no page of its own, no title, the
    // engine's white at its own scale, no field typed into.
    EXPECT_EQ(second.webView->pageDrawing(), gui::GtkWebView::PageDrawing::Nothing);
    EXPECT_FALSE(second.webView->canGoBack());
    EXPECT_FALSE(zvtest::showsOwnPage(*second.webView));
    const char* title = webkit_web_view_get_title(engine);
    EXPECT_TRUE(!title || !*title) << title;
    EXPECT_EQ(webkit_web_view_get_zoom_level(engine), 1.0);
    GdkRGBA background{};
    webkit_web_view_get_background_color(engine, &background);
    EXPECT_EQ(background.red + background.green + background.blue + background.alpha, 4.0f);
    EXPECT_FALSE(gui::GtkWebView::isTyping(second.webView->widget()));
    const std::string left = second.webView->stringByEvaluatingJavaScript("document.documentElement.outerHTML");
    EXPECT_EQ(left.find("last"), std::string::npos) << left;

    second.webView->loadHTMLString(
        "<html><body>next<script>window.onload=function(){location.href='http://appsurl/said?by=next';};</script></body></html>",
        Url());
    ASSERT_TRUE(spinUntil([&] { return second.webView->hasDrawnPage() && !secondPage.commands.empty(); }, 20));
    EXPECT_TRUE(zvtest::showsOwnPage(*second.webView));
    EXPECT_FALSE(second.webView->canGoBack());
    // Only its own page's commands: the last page's script stopped with it.
    for (int i = 0; i < 10; ++i) g_main_context_iteration(nullptr, FALSE), g_usleep(20000);
    EXPECT_EQ(secondPage.commands, std::vector<std::string>{"http://appsurl/said?by=next"});
    second.webView->setDelegate(nullptr);
}

// Only an engine view that can pass for a new one is kept, and only a few.
TEST_F(WebPagesTest, EngineViewsThatCannotPassForNewAreNotKept) {
    nettest::HttpServer server([](httplib::Server& s, nettest::HttpServer&) {
        s.Get("/elsewhere", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><body>elsewhere</body></html>", "text/html");
        });
    });
    const struct {
        const char* name;
        std::function<void(webtest::WebWindow&)> use;
    } cases[] = {
        {"a view that went to an address: it has history",
         [&](webtest::WebWindow& window) {
             window.webView->loadHTMLString("<html><body>page</body></html>", Url());
             ASSERT_TRUE(window.waitForLoad());
             window.webView->loadRequest(UrlRequest(Url(server.url("/elsewhere"))));
             ASSERT_TRUE(window.waitForLoad());
         }},
        {"a view whose page's process ended",
         [&](webtest::WebWindow& window) {
             window.webView->loadHTMLString("<html><body>page</body></html>", Url());
             ASSERT_TRUE(window.waitForLoad());
             g_signal_emit_by_name(window.webView->webKitView(), "web-process-terminated",
                                   WEBKIT_WEB_PROCESS_TERMINATED_BY_API);
         }},
        {"a view that never had a page", [](webtest::WebWindow&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gui::dropKeptEngineViews();
        auto window = std::make_unique<webtest::WebWindow>();
        c.use(*window);
        window.reset();
        for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
        EXPECT_EQ(gui::keptEngineViewCount(), 0u);
    }
    // One engine view serves a bounded number of web views, then goes.
    gui::dropKeptEngineViews();
    WebKitWebView* engine = nullptr;
    for (unsigned service = 0; service <= gui::kServicesPerEngineView; ++service) {
        SCOPED_TRACE(service);
        auto window = std::make_unique<webtest::WebWindow>();
        if (engine) {
            EXPECT_EQ(window->webView->webKitView(), engine);
        }
        engine = window->webView->webKitView();
        window->webView->loadHTMLString("<html><body>page</body></html>", Url());
        ASSERT_TRUE(window->waitForLoad());
        window.reset();
        const unsigned kept = service < gui::kServicesPerEngineView ? 1 : 0;
        ASSERT_TRUE(spinUntil([&] { return gui::readyEngineViewCount() == kept && gui::keptEngineViewCount() == kept; }, 15));
    }
    // However many go at once, a few are kept.
    gui::dropKeptEngineViews();
    std::vector<std::unique_ptr<webtest::WebWindow>> windows;
    for (unsigned i = 0; i < gui::kKeptEngineViews + 2; ++i) {
        windows.push_back(std::make_unique<webtest::WebWindow>());
        windows.back()->webView->loadHTMLString("<html><body>page</body></html>", Url());
        ASSERT_TRUE(windows.back()->waitForLoad());
    }
    windows.clear();
    EXPECT_EQ(gui::keptEngineViewCount(), gui::kKeptEngineViews);
}

// A page whose web process crashed is loaded again in a new process each time, so the screen does
// not stay white: crashes far apart (each outside the crash-loop bound's window of the one before)
// are each followed by the page loaded again, however many come. The engine reports the crash as
// it does for a real one; killing the shared process here would also kill processes the engine is
// still starting for the other tests' views, which the engine does not survive. The view's crash
// clock is moved by hand.
TEST_F(WebPagesTest, APageWhoseWebProcessCrashedIsLoadedAgainEachTime) {
    webtest::WebWindow window;
    gint64 now = 1000 * G_USEC_PER_SEC;
    window.webView->setCrashClock([&] { return now; });
    auto text = [&] { return window.webView->stringByEvaluatingJavaScript("document.body ? document.body.textContent : ''"); };
    const struct {
        const char* name;
        std::vector<int> secondsApart;  // before each crash
    } cases[] = {
        {"two crashes 20 s apart", {0, 20}},
        {"three crashes 70 s apart", {0, 70, 70}},
        {"five crashes 25 s apart", {0, 25, 25, 25, 25}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string copy = std::string("copy of ") + c.name;
        window.webView->loadHTMLString("<html><body>" + copy + "</body></html>", Url("http://127.0.0.1/"));
        ASSERT_TRUE(window.waitForLoad());
        ASSERT_TRUE(spinUntil([&] { return window.webView->hasDrawnPage(); }, 20));
        int crash = 0;
        for (int gap : c.secondsApart) {
            SCOPED_TRACE(++crash);
            now += gap * G_USEC_PER_SEC;
            const int loads = window.loads.finished;
            g_signal_emit_by_name(window.webView->webKitView(), "web-process-terminated", WEBKIT_WEB_PROCESS_CRASHED);
            ASSERT_TRUE(spinUntil([&] { return window.loads.finished > loads; }, 30)) << "the page was not loaded again";
            EXPECT_EQ(text(), copy);
            EXPECT_FALSE(window.webView->showsEndedPage());
            EXPECT_TRUE(zvtest::showsOwnPage(*window.webView)) << "the page came back without its bridge";
            EXPECT_TRUE(spinUntil([&] { return window.webView->hasDrawnPage(); }, 20)) << "the page came back undrawn";
        }
    }
    // A process the program ended on purpose takes the page with it, and nothing loads it again.
    const int loads = window.loads.finished;
    g_signal_emit_by_name(window.webView->webKitView(), "web-process-terminated", WEBKIT_WEB_PROCESS_TERMINATED_BY_API);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(window.webView->pageDrawing(), gui::GtkWebView::PageDrawing::Nothing);
    EXPECT_EQ(window.loads.finished, loads);
}

// A crash loop (more crashes than the bound allows within its window) is not loaded again on its
// own: the page says so in its words, which stay text whatever they hold, the delegate hears of no
// load of them, and they reach no command. Their control loads the page again, and the page's
// count of crashes starts afresh.
TEST_F(WebPagesTest, ACrashLoopEndsWithThePagesWordsAndAWayToLoadItAgain) {
    platform::WebView::setEndedPageWords([](int ends, int seconds) {
        return platform::WebView::EndedPageWords{"<b>Stopped</b>", "It <script>ended</script>",
                                                 std::to_string(ends) + " in " + std::to_string(seconds), "Again & again"};
    });
    webtest::WebWindow window;
    gint64 now = 1000 * G_USEC_PER_SEC;
    window.webView->setCrashClock([&] { return now; });
    auto page = [&](const std::string& script) { return webtest::engineText(*window.webView, script); };
    auto crash = [&] {
        now += G_USEC_PER_SEC;
        g_signal_emit_by_name(window.webView->webKitView(), "web-process-terminated", WEBKIT_WEB_PROCESS_CRASHED);
    };
    window.webView->loadHTMLString("<html><body>looping copy</body></html>", Url("http://127.0.0.1/page"));
    ASSERT_TRUE(window.waitForLoad());
    for (int i = 0; i < gui::CrashLoopBound::kMostEnds; ++i) {
        const int loads = window.loads.finished;
        crash();
        ASSERT_TRUE(spinUntil([&] { return window.loads.finished > loads; }, 30)) << "crash " << i + 1 << " was not loaded again";
    }
    const int loads = window.loads.finished;
    crash();
    ASSERT_TRUE(spinUntil([&] { return window.webView->showsEndedPage() && window.webView->hasDrawnPage(); }, 30))
        << "the page does not say it stays ended";
    EXPECT_EQ(page("document.getElementById('title').textContent"), "<b>Stopped</b>");
    EXPECT_EQ(page("document.getElementById('message').textContent"), "It <script>ended</script>");
    EXPECT_EQ(page("document.querySelector('.detail').textContent"), "4 in 60");
    EXPECT_EQ(page("document.getElementById('load-again').textContent"), "Again & again");
    EXPECT_EQ(page("String(document.scripts.length)"), "0");
    EXPECT_EQ(window.loads.finished, loads) << "the delegate heard of the words' load";
    EXPECT_EQ(window.webView->request().url.absoluteString(), "http://127.0.0.1/page");
    EXPECT_FALSE(zvtest::showsOwnPage(*window.webView)) << "the words may send commands";
    // The program's scripts, meant for the page that ended, are not run in its words.
    EXPECT_EQ(window.webView->stringByEvaluatingJavaScript("document.title"), "");

    page("document.getElementById('load-again').click()");
    ASSERT_TRUE(spinUntil([&] { return window.loads.finished > loads; }, 30)) << "the control did not load the page again";
    EXPECT_EQ(page("document.body.textContent"), "looping copy");
    EXPECT_FALSE(window.webView->showsEndedPage());
    EXPECT_TRUE(zvtest::showsOwnPage(*window.webView));
    // Asked for by a person: the page's next crash is loaded again.
    const int again = window.loads.finished;
    crash();
    EXPECT_TRUE(spinUntil([&] { return window.loads.finished > again; }, 30)) << "the page loaded again is not reloaded after a crash";
    EXPECT_EQ(page("document.body.textContent"), "looping copy");
    platform::WebView::setEndedPageWords(nullptr);
}

TEST(CrashLoopBound, CountsTheEndsWithinItsWindowOnly) {
    const gint64 second = G_USEC_PER_SEC;
    const struct {
        const char* name;
        std::vector<int> at;  // seconds
        bool lastReloads;
    } cases[] = {
        {"one", {0}, true},
        {"as many as allowed, close together", {0, 1, 2}, true},
        {"one more, close together", {0, 1, 2, 3}, false},
        {"one more, the first out of the window", {0, 1, 2, 60}, true},
        {"one more, just within", {0, 1, 2, 59}, false},
        {"many, far apart", {0, 30, 61, 92, 123, 154, 185}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gui::CrashLoopBound bound;
        bool reloads = false;
        for (int at : c.at) reloads = bound.mayReload(at * second);
        EXPECT_EQ(reloads, c.lastReloads);
    }
    // A page too small to say it stays ended waits longer after each end of the loop, never more
    // than the longest pause.
    const struct {
        int ends;  // one a second
        int pause;
    } pauses[] = {{3, 0}, {4, 1}, {5, 2}, {6, 4}, {8, 16}, {9, 30}, {40, 30}};
    for (const auto& p : pauses) {
        gui::CrashLoopBound bound;
        for (int at = 0; at < p.ends; ++at) bound.mayReload(at * second);
        EXPECT_EQ(bound.pauseSeconds(), p.pause) << p.ends << " ends";
    }
    gui::CrashLoopBound bound;
    for (int at : {0, 1, 2, 3}) bound.mayReload(at * second);
    bound.forget();
    EXPECT_TRUE(bound.mayReload(4 * second)) << "a page loaded afresh is bounded again from its first end";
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
