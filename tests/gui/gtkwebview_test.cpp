// The GTK backend in a real window: WebKit asks our delegate, pages and native code talk both
// ways, and what the window shows can be saved. Needs a display (run under xvfb-run).

#include <gtest/gtest.h>
#include "support/WebViewForTests.h"
#include <gtk/gtk.h>

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CCallback.h"
#include "support/PageScriptForTests.h"
#include "GObjectPtr.h"
#include "GtkWebView.h"
#include "GtkWindowHost.h"
#include "Screenshot.h"
#include "web_support.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include "fake_pointer.h"

namespace {

using gui::GtkWebView;
using gui::GtkWindowHost;
using platform::Error;
using platform::NavigationType;
using platform::Rect;
using platform::UrlRequest;
using platform::WebView;

using webtest::displayReady;

#define REQUIRE_DISPLAY()                                                                          \
    if (!displayReady()) FAIL() << "no display: run under xvfb-run (xvfb-run -a " << "test_gui)"

bool spinWebViewUntil(const std::function<bool()>& condition, double seconds = 10) {
    return platform::MainLoop::main().runUntil(condition, seconds);
}

// Records everything the web view tells its delegate. Bridge loads are refused; `onAsk` may
// answer (and act) first.
struct RecordingDelegate : platform::WebViewDelegate {
    struct Ask {
        std::string url;
        NavigationType type;
        bool duringScript;
    };
    std::vector<Ask> asks;
    int started = 0;
    int finished = 0;
    std::vector<Error> failures;
    std::function<std::optional<bool>(WebView&, const UrlRequest&, NavigationType)> onAsk;

    bool shouldStartLoad(WebView& webView, const UrlRequest& request, NavigationType type) override {
        auto* gtkView = dynamic_cast<GtkWebView*>(&webView);
        asks.push_back({request.url.absoluteString(), type, gtkView && gtkView->isWaitingForScript()});
        if (onAsk) {
            if (auto answer = onAsk(webView, request, type)) return *answer;
        }
        return !WebView::isBridgeUrl(request.url);
    }
    void didStartLoad(WebView&) override { ++started; }
    void didFinishLoad(WebView&) override { ++finished; }
    void didFailLoad(WebView&, const Error& error) override { failures.push_back(error); }
    void didRefuseUnreadableCommand(WebView&, const std::string& text) override { unreadable.push_back(text); }
    void didClickFrameLink(WebView&, const UrlRequest& request) override { frameLinks.push_back(request.url.absoluteString()); }
    std::vector<std::string> unreadable;
    std::vector<std::string> frameLinks;

    std::vector<std::string> askedUrls(const std::string& prefix) const {
        std::vector<std::string> urls;
        for (const auto& ask : asks) {
            if (ask.url.rfind(prefix, 0) == 0) urls.push_back(ask.url);
        }
        return urls;
    }
    const Ask* askFor(const std::string& url) const {
        for (const auto& ask : asks) {
            if (ask.url == url) return &ask;
        }
        return nullptr;
    }
};

// A window whose root screen's view holds one web view, inset so that the screen's own
// background shows around it.
struct Screen {
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(Rect(0, 0, 480, 360));
    std::shared_ptr<platform::ViewController> root = std::make_shared<platform::ViewController>();
    std::shared_ptr<GtkWebView> webView = std::make_shared<GtkWebView>(Rect(20, 20, 440, 320));
    RecordingDelegate delegate;
    std::unique_ptr<GtkWindowHost> host;

    Screen() {
        root->view().setFrame(Rect(0, 0, 480, 360));
        root->view().setBackgroundColor(platform::Color::rgba(0, 0, 1));
        root->view().addSubview(webView);
        window->setRootViewController(root);
        webView->setDelegate(&delegate);
        host = std::make_unique<GtkWindowHost>(window, "test");
        host->show();
    }
    ~Screen() { webView->setDelegate(nullptr); }

    // Loads the page and waits for it to finish.
    bool load(const std::string& html, const std::string& base = "http://127.0.0.1/") {
        return waitForFinish([&] { webView->loadHTMLString(html, platform::Url(base)); });
    }
    bool open(const std::string& url) {
        return waitForFinish([&] { webView->loadRequest(UrlRequest::withString(url)); });
    }
    // Runs `start` and waits for the next finished load.
    bool waitForFinish(const std::function<void()>& start) {
        int before = delegate.finished;
        start();
        return spinWebViewUntil([&] { return delegate.finished > before; });
    }
    // Loads a page of its own and waits for its finish: the engine reports a view's loads in
    // order, so whatever an earlier load had still to report has been reported by then.
    bool settle() { return load("<html><body>settled</body></html>"); }
};

const char* kPingPage = R"(<!DOCTYPE html>
<html><head><style>html,body{margin:0;height:100%;background:#ffcc00;font:32px sans-serif}</style>
<script>function cb(value) { document.body.textContent = value; return value; }</script></head>
<body>waiting<script>
var frame = document.createElement('iframe');
frame.style.display = 'none';
frame.src = 'http://appsurl/ping?callback=cb';
document.body.appendChild(frame);
</script></body></html>)";

bool isPng(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string head(8, '\0');
    in.read(head.data(), 8);
    return in.gcount() == 8 && head == std::string("\x89PNG\r\n\x1a\n", 8);
}

// The colour of one pixel of a PNG file as 0xRRGGBB.
std::optional<unsigned> pixelAt(const std::string& path, int x, int y) {
    GError* error = nullptr;
    auto texture = gui::GObjectPtr<GdkTexture>::adopt(gdk_texture_new_from_filename(path.c_str(), &error));
    if (error) g_error_free(error);
    if (!texture || x >= gdk_texture_get_width(texture.get()) || y >= gdk_texture_get_height(texture.get())) {
        return std::nullopt;
    }
    int width = gdk_texture_get_width(texture.get());
    std::vector<guchar> data(static_cast<size_t>(width) * gdk_texture_get_height(texture.get()) * 4);
    gdk_texture_download(texture.get(), data.data(), static_cast<gsize>(width) * 4);
    // Cairo's layout: BGRA in memory on little-endian machines.
    const guchar* p = &data[(static_cast<size_t>(y) * width + x) * 4];
    return (unsigned(p[2]) << 16) | (unsigned(p[1]) << 8) | unsigned(p[0]);
}

// A frame from elsewhere (an ad, say) inside one of our pages that tries the bridge every way a
// frame can: its own location, links and form posts, a frame of its own, links and forms aimed at
// the top page, the top page's location and a new window, twice over; then it tells the page it
// is done. `head` goes into its head (a referrer policy, say).
std::string foreignFrame(const std::string& head, const std::string& name) {
    return R"(<!DOCTYPE html>
<html><head>)" + head + R"(</head><body>ad
<a id="link" href="http://appsurl/deviceinfo?from=frame" target="_self">x</a>
<a id="top-link" href="http://appsurl/reset?from=frame-top-link" target="_top">t</a>
<form id="form" method="post" action="http://appsurl/reset?from=frame-form"><input name="a" value="1"></form>
<form id="top-form" method="get" target="_top" action="http://appsurl/reset"><input name="from" value="frame-top-form"></form>
<script>
var round = 0;
function next() {
  if (round === 16) { parent.postMessage(')" + name + R"(-done', '*'); return; }
  switch (round++ % 8) {
    case 0: location = 'http://appsurl/reset?from=frame-script'; break;
    case 1: document.getElementById('link').click(); break;
    case 2: document.getElementById('form').submit(); break;
    case 3: try { top.location = 'http://appsurl/reset?from=frame-top'; } catch (e) {} break;
    case 4:
      var nested = document.createElement('iframe');
      nested.src = 'http://appsurl/reset?from=frame-nested';
      document.body.appendChild(nested);
      break;
    case 5: document.getElementById('top-link').click(); break;
    case 6: document.getElementById('top-form').submit(); break;
    case 7: try { window.open('http://appsurl/reset?from=frame-window'); } catch (e) {} break;
  }
  setTimeout(next, 20);
}
next();
</script></body></html>)";
}

// Percent-escapes a page for a data: URL.
std::string dataUrl(const std::string& html) {
    std::string url = "data:text/html,";
    for (unsigned char c : html) {
        if (std::isalnum(c)) url += static_cast<char>(c);
        else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            url += escaped;
        }
    }
    return url;
}

// Our page beside frames that are not ours: it calls the bridge by setting its location (as the
// templates' script does) while it loads, then, each time the program has taken a command, with
// the next way: its location again, a link, a form post, a hidden frame, its location last. The
// frames come in after the first command and the page goes on once each has said it is done.
std::string pageBesideForeignFrames(const std::vector<std::pair<std::string, std::string>>& frames) {
    std::string add, names;
    for (const auto& [url, name] : frames) {
        add += "    var f = document.createElement('iframe'); f.src = '" + url + "'; document.body.appendChild(f);\n";
        names += "'" + name + "-done',";
    }
    return R"(<!DOCTYPE html>
<html><body>ours
<a id="link" href="http://appsurl/open?from=page" target="_self">m</a>
<form id="form" method="post" action="http://appsurl/save?from=page"><input name="a" value="1"></form>
<script>
function bridge(command) { window.location = 'http://appsurl/' + command; }
var taken = 0, waiting = [)" + names + R"(], next = 0;
window.addEventListener('message', function (event) {
  var at = waiting.indexOf(event.data);
  if (at >= 0) { waiting.splice(at, 1); go(); }
});
function took() {
  if (++taken === 1) {
)" + add + R"(  }
  go();
}
function go() {
  if (waiting.length || taken !== next + 1) return;
  switch (next++) {
    case 0: bridge('later'); break;
    case 1: document.getElementById('link').click(); break;
    case 2: document.getElementById('form').submit(); break;
    case 3:
      var hidden = document.createElement('iframe');
      hidden.style.display = 'none';
      hidden.src = 'http://appsurl/hidden';
      document.body.appendChild(hidden);
      break;
    case 4: bridge('last'); break;
  }
}
bridge('during');
</script></body></html>)";
}

// What a frame's page tells the page it is in (see frameActionHandled): "drawn" once it has drawn,
// "acted" after what it does (on its own or on a person's click) has been sent on its way; and it
// answers "ping" with "pong".
const char* const kFrameSignals =
    "<script>function zlSay(what) { parent.postMessage({zlFrame: what}, '*'); }"
    "addEventListener('message', function (e) { if (e.data === 'ping') zlSay('pong'); });"
    "requestAnimationFrame(function () { requestAnimationFrame(function () { zlSay('drawn'); }); });"
    "addEventListener('click', function () { setTimeout(function () { zlSay('acted'); }, 0); });</script>";

// The page keeps what its frames tell it; whatever they said before is forgotten.
void listenToFrame(Screen& screen) {
    screen.webView->stringByEvaluatingJavaScript(
        "if (!window.zlFrameSaid) { window.zlFrameSaid = []; addEventListener('message', function (e) {"
        " if (e.data && e.data.zlFrame) zlFrameSaid.push(e.data.zlFrame); }); } zlFrameSaid.length = 0;");
}
bool frameSaid(Screen& screen, const std::string& word) {
    return spinWebViewUntil(
        [&] { return screen.webView->stringByEvaluatingJavaScript(zvtest::testScript("String(zlFrameSaid.indexOf('" + word + "') >= 0)")) == "true"; }, 10);
}
// What the frame did has been handled: the frame said it acted (after sending it on its way), a
// ping through that same frame came back (the engine has passed on all the frame sent before it),
// and what the view put on the main loop meanwhile has run.
bool frameActionHandled(Screen& screen, const std::string& frameId) {
    if (!frameSaid(screen, "acted")) return false;
    listenToFrame(screen);
    // Asked again until it answers: a ping may reach a document the frame is just leaving.
    const bool answered = spinWebViewUntil(
        [&] {
            return screen.webView->stringByEvaluatingJavaScript(zvtest::testScript(
                       "(function () { if (zlFrameSaid.indexOf('pong') >= 0) return 'pong';"
                       " document.getElementById('" + frameId + "').contentWindow.postMessage('ping', '*'); return ''; })()")) == "pong";
        },
        10);
    if (!answered) return false;
    bool ran = false;
    platform::MainLoop::main().post([&ran] { ran = true; });
    return spinWebViewUntil([&] { return ran; }, 10);
}

// A page server on 127.0.0.1 for loads that must really go over HTTP. "/slow" answers only when
// released (or after 5 s).
class PageServer {
public:
    PageServer() {
        server_.Get("/outside", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(
                "<html><body>outside<script>var f = document.createElement('iframe');"
                "f.src = 'http://appsurl/steal?callback=cb'; document.body.appendChild(f);</script></body></html>",
                "text/html");
        });
        server_.Get("/foreign", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(foreignFrame("", "frame"), "text/html");
        });
        // The same frame, sending no Referer with what it starts.
        server_.Get("/foreign-quiet", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(foreignFrame(R"(<meta name="referrer" content="no-referrer">)", "quiet"), "text/html");
        });
        // An ad whose upper half is a link aimed at the top page and whose lower half sets the
        // top's location when clicked.
        server_.Get("/ad-top", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"(<html><body style="margin:0">)" + std::string(kFrameSignals) + R"(
<a target="_top" href=")" + url("/page7") + R"(" style="display:block;height:50px;background:#fc0">win</a>
<div style="height:50px;background:#0cf" onclick="top.location = ')" + url("/page8") + R"('">boat</div>
</body></html>)",
                                 "text/html");
        });
        // A frame that does, once, what its address's fragment says.
        server_.Get("/own", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"(<html><body>own<a id="dl" download="zl-evil.sh" href="/evil.sh">d</a>
<form id="get" action="/search"><input name="q" value="1"></form>
<form id="post" method="post" action="/posted"><input name="q" value="1"></form>)" + std::string(kFrameSignals) + R"(
<script>if (performance.getEntriesByType('navigation')[0].type === 'navigate')
  setTimeout(function () { eval(decodeURIComponent(location.hash.slice(1))); setTimeout(function () { zlSay('acted'); }, 0); }, 20);</script>
</body></html>)",
                                 "text/html");
        });
        server_.Get("/evil.sh", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("echo owned", "application/x-sh");
        });
        server_.Get("/attachment", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Content-Disposition", "attachment; filename=zl-evil.sh");
            response.set_content("echo owned", "text/plain");
        });
        server_.Post("/posted", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><head>" + std::string(kFrameSignals) + "</head><body>posted</body></html>", "text/html");
        });
        server_.Get(R"(/page(\d*))", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content("<html><head>" + std::string(kFrameSignals) + "</head><body>page" + request.matches[1].str() +
                                     "</body></html>", "text/html");
        });
        server_.Get("/search", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><head>" + std::string(kFrameSignals) + "</head><body>found</body></html>", "text/html");
        });
        server_.Get(R"(/moved(\d*))", [](const httplib::Request& request, httplib::Response& response) {
            response.set_redirect("/page" + request.matches[1].str() + "?code=c", 302);
        });
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock<std::mutex> lock(mutex_);
            released_.wait_for(lock, std::chrono::seconds(5), [this] { return release_; });
            response.set_content("<html><body>late</body></html>", "text/html");
        });
        server_.set_logger([this](const httplib::Request& request, const httplib::Response&) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++served_[request.path];
        });
        // No idle connections (the engine opens spare ones) to wait for when stopping.
        server_.set_keep_alive_max_count(1);
        server_.set_read_timeout(0, 300000);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~PageServer() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // How many requests for `path` were answered.
    size_t count(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        return served_[path];
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    std::map<std::string, size_t> served_;
};

// A loopback port that nothing listens on (bound, then let go).
int closedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

// ---- the round trip --------------------------------------------------------------------------

TEST(GtkWebView, PageBridgeCallIsRefusedAnsweredAndShown) {
    REQUIRE_DISPLAY();
    Screen screen;
    bool answered = false;
    screen.delegate.onAsk = [&](WebView& webView, const UrlRequest& request, NavigationType) -> std::optional<bool> {
        if (request.url.host() == "appsurl" && request.url.path() == "/ping") {
            EXPECT_EQ(request.url.query().value_or(""), "callback=cb");
            webView.stringByEvaluatingJavaScript("cb('pong')");
            answered = true;
            return false;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(screen.load(kPingPage));
    ASSERT_TRUE(spinWebViewUntil([&] { return answered; })) << "the page's bridge load never reached the delegate";

    const auto* ask = screen.delegate.askFor("http://appsurl/ping?callback=cb");
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->type, NavigationType::Other);
    EXPECT_EQ(screen.webView->stringByEvaluatingJavaScript("document.body.textContent"), "pong");
    // The refused frame load neither failed nor replaced the page.
    EXPECT_TRUE(screen.delegate.failures.empty());
    EXPECT_EQ(screen.webView->request().url.absoluteString(), "http://127.0.0.1/");

    const std::string path = webtest::outputPath("gui-roundtrip.png");
    std::remove(path.c_str());
    auto error = screen.host->saveScreenshot(path);
    ASSERT_FALSE(error) << error->localizedDescription();
    ASSERT_TRUE(isPng(path)) << path;
    // The screen's blue background around the web view, the page's own yellow inside it.
    EXPECT_EQ(pixelAt(path, 5, 5), 0x0000ffu);
    EXPECT_EQ(pixelAt(path, 400, 300), 0xffcc00u);
}

TEST(GtkWebView, PagesGetNoContextMenu) {
    // The engine's menu would reload the page out of the program's hands (a handed-over page goes
    // blank), or save pictures and linked files where nobody asked. A handler answering "handled"
    // keeps the engine from showing it.
    REQUIRE_DISPLAY();
    gui::GtkWebView view(platform::Rect(0, 0, 200, 200));
    auto menu = gui::GObjectPtr<WebKitContextMenu>::adopt(webkit_context_menu_new());
    gboolean handled = FALSE;
    g_signal_emit_by_name(view.webKitView(), "context-menu", menu.get(), nullptr, &handled);
    EXPECT_TRUE(handled) << "the engine's context menu would open";
}

TEST(GtkWebView, ProgramHtmlKeepsItsBridgeWhateverItsBaseUrl) {
    REQUIRE_DISPLAY();
    // The engine rewrites some base URLs ("http://127.0.0.1" is shown as "http://127.0.0.1/");
    // the page is still the one the program handed over.
    for (const char* base : {"http://127.0.0.1/", "http://127.0.0.1", "", "http://127.0.0.1:8/templates/page.html"}) {
        Screen screen;
        ASSERT_TRUE(screen.load(kPingPage, base)) << base;
        EXPECT_TRUE(spinWebViewUntil([&] { return screen.delegate.askFor("http://appsurl/ping?callback=cb") != nullptr; }, 3))
            << "no bridge for a page with base \"" << base << "\"";
    }
}

// ---- bridge loads during a synchronous script call -----------------------------------------------

TEST(GtkWebView, BridgeLoadsDuringAScriptCallAreHeldAndHandedOverInOrder) {
    REQUIRE_DISPLAY();
    Screen screen;
    ASSERT_TRUE(screen.load(R"(<html><body><script>
        function cb(value) {
            document.body.textContent = value;
            for (var i = 1; i <= 3; i++) {
                var frame = document.createElement('iframe');
                frame.src = 'http://appsurl/after?n=' + i;
                document.body.appendChild(frame);
            }
            return value;
        }</script></body></html>)"));

    EXPECT_EQ(screen.webView->stringByEvaluatingJavaScript("cb('pong')"), "pong");
    // Nothing of it reached the delegate inside the call.
    EXPECT_TRUE(screen.delegate.askedUrls("http://appsurl/").empty());
    EXPECT_EQ(screen.webView->heldBridgeLoadCount(), 3u);

    ASSERT_TRUE(spinWebViewUntil([&] { return screen.delegate.askedUrls("http://appsurl/").size() == 3; }));
    EXPECT_EQ(screen.delegate.askedUrls("http://appsurl/"),
              (std::vector<std::string>{"http://appsurl/after?n=1", "http://appsurl/after?n=2", "http://appsurl/after?n=3"}));
    for (const auto& ask : screen.delegate.asks) EXPECT_FALSE(ask.duringScript) << ask.url;
    EXPECT_EQ(screen.webView->heldBridgeLoadCount(), 0u);
}

// A view that goes with bridge loads still held takes their delivery with it: the delegate hears
// none of them and nothing runs on the view that is gone (a delivery there would read freed
// memory: a crash, an exception the loop logs, or a load handed over).
TEST(GtkWebView, HeldBridgeLoadsGoWithTheirView) {
    REQUIRE_DISPLAY();
    Screen screen;
    ASSERT_TRUE(screen.load(R"(<html><body><script>
        function cb(value) {
            var frame = document.createElement('iframe');
            frame.src = 'http://appsurl/after?n=1';
            document.body.appendChild(frame);
            return value;
        }</script></body></html>)"));
    EXPECT_EQ(screen.webView->stringByEvaluatingJavaScript("cb('pong')"), "pong");
    ASSERT_EQ(screen.webView->heldBridgeLoadCount(), 1u);

    platform::LogCapture log;
    std::weak_ptr<GtkWebView> gone = screen.webView;
    screen.webView->removeFromSuperview();
    screen.webView = std::make_shared<GtkWebView>(Rect(20, 20, 440, 320));
    ASSERT_TRUE(gone.expired());
    screen.root->view().addSubview(screen.webView);
    screen.webView->setDelegate(&screen.delegate);
    ASSERT_TRUE(screen.settle());
    EXPECT_TRUE(screen.delegate.askedUrls("http://appsurl/after").empty()) << "a held load of the gone view was handed over";
    EXPECT_FALSE(log.contains("[MAIN_LOOP]")) << "a callback of the gone view ran";
}

// ---- script answers ------------------------------------------------------------------------

TEST(GtkWebView, SynchronousScriptAnswersAsText) {
    REQUIRE_DISPLAY();
    Screen screen;
    ASSERT_TRUE(screen.load("<html><head><title>T</title></head><body>x</body></html>"));
    struct Case {
        const char* script;
        const char* answer;
    } cases[] = {
        {"1 + 1", "2"},        {"2.5", "2.5"},       {"'text'", "text"},
        {"true", "true"},      {"undefined", ""},    {"null", ""},
        {"[1, 2]", "1,2"},     {"document.title", "T"},
        {"throw new Error('bad')", ""},  // a failing script answers nothing
        {"var a = 1; a + 41", "42"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(screen.webView->stringByEvaluatingJavaScript(zvtest::testScript(c.script)), c.answer) << c.script;
    }
}

TEST(GtkWebView, ScriptThatDoesNotAnswerInTimeGivesEmptyTextAndALogLine) {
    REQUIRE_DISPLAY();
    Screen screen;
    ASSERT_TRUE(screen.load("<html><body>x</body></html>"));
    platform::LogCapture log;
    screen.webView->setScriptTimeout(0.3);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(screen.webView->stringByEvaluatingJavaScript(
                  "var t = Date.now(); while (Date.now() - t < 1500) {} 'late'"),
              "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1200));
    EXPECT_TRUE(log.contains("[WEBVIEW] script gave no answer within 0.3 s"));

    // The late answer goes nowhere; the next call gets its own.
    screen.webView->setScriptTimeout(5);
    EXPECT_EQ(screen.webView->stringByEvaluatingJavaScript("'second'"), "second");
}

TEST(GtkWebView, AsynchronousScriptHandsOverAnswerOrError) {
    REQUIRE_DISPLAY();
    Screen screen;
    ASSERT_TRUE(screen.load("<html><body>x</body></html>"));
    std::optional<std::string> answer;
    std::optional<Error> failure;
    bool failed = false;
    screen.webView->evaluateJavaScript("6 * 7", [&](const std::string& text, const std::optional<Error>& error) {
        answer = text;
        EXPECT_FALSE(error);
    });
    screen.webView->evaluateJavaScript("throw new Error('bad')", [&](const std::string& text, const std::optional<Error>& error) {
        EXPECT_EQ(text, "");
        failure = error;
        failed = true;
    });
    ASSERT_TRUE(spinWebViewUntil([&] { return answer && failed; }));
    EXPECT_EQ(*answer, "42");
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->localizedDescription().find("bad"), std::string::npos) << failure->localizedDescription();

    // A view that goes before its answer comes calls nothing.
    bool called = false;
    {
        auto doomed = std::make_shared<GtkWebView>(Rect(0, 0, 10, 10));
        doomed->evaluateJavaScript("1", [&](const std::string&, const std::optional<Error>&) { called = true; });
    }
    spinWebViewUntil([&] { return called; }, 1);
    EXPECT_FALSE(called);
}

TEST(GtkWebView, WidePageScaledToFitIsZoomedOutToTheViewWidth) {
    REQUIRE_DISPLAY();
    Screen screen;  // the web view is 440 points wide
    ASSERT_TRUE(screen.load("<html><body style='margin:0'><div style='width:1760px;height:10px'></div></body></html>"));
    WebKitWebView* engine = screen.webView->webKitView();
    EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(engine), 1.0);
    screen.webView->setScalesPageToFit(true);
    ASSERT_TRUE(spinWebViewUntil([&] { return webkit_web_view_get_zoom_level(engine) < 1.0; }, 3));
    EXPECT_NEAR(webkit_web_view_get_zoom_level(engine), 0.25, 0.01);
    screen.webView->setScalesPageToFit(false);
    EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(engine), 1.0);
}

// ---- navigation questions ------------------------------------------------------------------

TEST(GtkWebView, DelegateIsToldWhyEachNavigationStarts) {
    REQUIRE_DISPLAY();
    Screen screen;
    const char* page = R"(<html><body>
        <a id="link" href="http://appsurl/link">link</a>
        <form id="form" action="http://appsurl/form" method="get"><input name="q" value="1"></form>
        </body></html>)";
    ASSERT_TRUE(screen.load(page, "http://127.0.0.1/a"));
    const auto* first = screen.delegate.askFor("http://127.0.0.1/a");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->type, NavigationType::Other);

    struct Case {
        const char* script;
        const char* url;
        NavigationType type;
    } cases[] = {
        {"document.getElementById('link').click()", "http://appsurl/link", NavigationType::LinkClicked},
        {"document.getElementById('form').submit()", "http://appsurl/form?q=1", NavigationType::FormSubmitted},
        {"location.href = 'http://appsurl/location'", "http://appsurl/location", NavigationType::Other},
    };
    for (const auto& c : cases) {
        screen.webView->evaluateJavaScript(zvtest::testScript(c.script), nullptr);
        ASSERT_TRUE(spinWebViewUntil([&] { return screen.delegate.askFor(c.url) != nullptr; })) << c.script;
        EXPECT_EQ(screen.delegate.askFor(c.url)->type, c.type) << c.script;
    }
    // Refused, so the page stayed.
    EXPECT_EQ(screen.webView->request().url.absoluteString(), "http://127.0.0.1/a");

    screen.delegate.asks.clear();
    ASSERT_TRUE(screen.waitForFinish([&] { screen.webView->reload(); }));
    ASSERT_FALSE(screen.delegate.asks.empty());
    EXPECT_EQ(screen.delegate.asks.front().type, NavigationType::Reload);
    EXPECT_EQ(screen.delegate.asks.front().url, "http://127.0.0.1/a");

    EXPECT_EQ(screen.webView->request().url.absoluteString(), "http://127.0.0.1/a");
    EXPECT_TRUE(screen.delegate.failures.empty());
}

TEST(GtkWebView, DataIsShownAsItsTypeAndReloadedFromWhatWasGiven) {
    REQUIRE_DISPLAY();
    Screen screen;
    ASSERT_TRUE(screen.waitForFinish([&] {
        screen.webView->loadData("<b>not bold</b>", "text/plain", "utf-8", platform::Url("http://127.0.0.1/plain"));
    }));
    EXPECT_EQ(screen.webView->stringByEvaluatingJavaScript("document.body.textContent"), "<b>not bold</b>");
    EXPECT_EQ(screen.webView->stringByEvaluatingJavaScript("document.contentType"), "text/plain");

    // Nothing serves the base URL: a reload shows the data again.
    screen.delegate.asks.clear();
    ASSERT_TRUE(screen.waitForFinish([&] { screen.webView->reload(); }));
    ASSERT_FALSE(screen.delegate.asks.empty());
    EXPECT_EQ(screen.delegate.asks.front().type, NavigationType::Reload);
    EXPECT_EQ(screen.webView->stringByEvaluatingJavaScript("document.contentType"), "text/plain");
    EXPECT_TRUE(screen.delegate.failures.empty());
}

TEST(GtkWebView, RefusedProgramLoadLeavesThePageAlone) {
    REQUIRE_DISPLAY();
    Screen screen;
    ASSERT_TRUE(screen.load("<html><body>first</body></html>"));
    screen.delegate.onAsk = [](WebView&, const UrlRequest& request, NavigationType) -> std::optional<bool> {
        if (request.url.absoluteString() == "http://127.0.0.1/refused") return false;
        return std::nullopt;
    };
    int started = screen.delegate.started;
    screen.webView->loadHTMLString("<html><body>second</body></html>", platform::Url("http://127.0.0.1/refused"));
    ASSERT_TRUE(spinWebViewUntil([&] { return screen.delegate.askFor("http://127.0.0.1/refused") != nullptr; }));
    EXPECT_EQ(screen.webView->stringByEvaluatingJavaScript("document.body.textContent"), "first");
    EXPECT_FALSE(screen.webView->isLoading());
    // A reload shows the page that stayed, not the one refused; it is the only load started since
    // (the engine reports a view's loads in order: the refused one would have started before it).
    ASSERT_TRUE(screen.waitForFinish([&] { screen.webView->reload(); }));
    EXPECT_EQ(screen.webView->stringByEvaluatingJavaScript("document.body.textContent"), "first");
    EXPECT_EQ(screen.delegate.started, started + 1);
}

// ---- load reports --------------------------------------------------------------------------

TEST(GtkWebView, LoadsOverHttpReportStartFinishAndFailure) {
    REQUIRE_DISPLAY();
    PageServer server;
    Screen screen;

    ASSERT_TRUE(screen.open(server.url("/page1")));
    EXPECT_EQ(screen.delegate.started, 1);
    EXPECT_EQ(screen.webView->request().url.absoluteString(), server.url("/page1"));
    EXPECT_FALSE(screen.webView->isLoading());
    EXPECT_EQ(screen.webView->stringByEvaluatingJavaScript("document.body.textContent"), "page1");

    // History moves are asked as such.
    ASSERT_TRUE(screen.open(server.url("/page2")));
    ASSERT_TRUE(screen.webView->canGoBack());
    screen.delegate.asks.clear();
    ASSERT_TRUE(screen.waitForFinish([&] { screen.webView->goBack(); }));
    ASSERT_FALSE(screen.delegate.asks.empty());
    EXPECT_EQ(screen.delegate.asks.front().type, NavigationType::BackForward);
    EXPECT_EQ(screen.delegate.asks.front().url, server.url("/page1"));
    EXPECT_EQ(screen.webView->request().url.absoluteString(), server.url("/page1"));

    // Nothing listens on that port: the failure is the platform's "cannot connect", not a finish.
    const std::string closed = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
    screen.webView->loadRequest(UrlRequest::withString(closed));
    ASSERT_TRUE(spinWebViewUntil([&] { return !screen.delegate.failures.empty(); }));
    EXPECT_TRUE(spinWebViewUntil([&] { return !screen.webView->isLoading(); }));
    ASSERT_TRUE(screen.settle());
    EXPECT_EQ(screen.delegate.finished, 4);  // the three pages and the settling one
    ASSERT_EQ(screen.delegate.failures.size(), 1u);
    EXPECT_EQ(screen.delegate.failures[0].domain, platform::kURLErrorDomain);
    EXPECT_EQ(screen.delegate.failures[0].code, platform::URLErrorCannotConnectToHost);
    EXPECT_EQ(platform::textForKey(screen.delegate.failures[0].userInfo, "NSErrorFailingURLStringKey"), closed);
}

TEST(GtkWebView, StoppedLoadIsReportedCancelledOnce) {
    REQUIRE_DISPLAY();
    PageServer server;
    Screen screen;
    screen.webView->loadRequest(UrlRequest::withString(server.url("/slow")));
    ASSERT_TRUE(spinWebViewUntil([&] { return screen.delegate.started == 1; }));
    ASSERT_TRUE(screen.webView->isLoading());
    screen.webView->stopLoading();
    ASSERT_TRUE(spinWebViewUntil([&] { return !screen.delegate.failures.empty(); }));
    EXPECT_FALSE(screen.webView->isLoading());
    ASSERT_TRUE(screen.settle());
    ASSERT_EQ(screen.delegate.failures.size(), 1u);
    EXPECT_EQ(screen.delegate.failures[0].code, platform::URLErrorCancelled);
    EXPECT_EQ(screen.delegate.finished, 1);  // only the settling page
}

TEST(GtkWebView, AServersRedirectIsPutToTheDelegateWhichMayStopIt) {
    REQUIRE_DISPLAY();
    PageServer server;
    Screen screen;
    ASSERT_TRUE(screen.open(server.url("/moved1")));
    const auto* redirect = screen.delegate.askFor(server.url("/page1?code=c"));
    ASSERT_NE(redirect, nullptr);
    EXPECT_EQ(redirect->type, NavigationType::Other);
    EXPECT_EQ(screen.webView->request().url.absoluteString(), server.url("/page1?code=c"));
    EXPECT_EQ(screen.webView->stringByEvaluatingJavaScript("document.body.textContent"), "page1");

    // Refused: the load ends there, reported once as cancelled, and the page shown stays.
    screen.delegate.onAsk = [&](WebView&, const UrlRequest& request, NavigationType) -> std::optional<bool> {
        if (request.url.absoluteString() == server.url("/page2?code=c")) return false;
        return std::nullopt;
    };
    const int finished = screen.delegate.finished;
    screen.webView->loadRequest(UrlRequest::withString(server.url("/moved2")));
    ASSERT_TRUE(spinWebViewUntil([&] { return screen.delegate.askFor(server.url("/page2?code=c")) != nullptr; }));
    ASSERT_TRUE(spinWebViewUntil([&] { return !screen.delegate.failures.empty(); })) << "the refused load was not reported";
    EXPECT_EQ(screen.delegate.finished, finished);
    EXPECT_EQ(screen.webView->stringByEvaluatingJavaScript("document.body.textContent"), "page1");
    ASSERT_TRUE(screen.settle());
    EXPECT_EQ(screen.delegate.finished, finished + 1);  // only the settling page
    std::string reported;
    for (const auto& failure : screen.delegate.failures)
        reported += failure.domain + " " + std::to_string(failure.code) + " " + failure.localizedDescription() + "; ";
    ASSERT_EQ(screen.delegate.failures.size(), 1u) << reported;
    EXPECT_EQ(screen.delegate.failures[0].code, platform::URLErrorCancelled);
}

// ---- bridge guard ----------------------------------------------------------------------------

TEST(GtkWebView, PageMovedByScriptToAnOutsideSiteGetsNoBridge) {
    REQUIRE_DISPLAY();
    PageServer server;
    Screen screen;
    ASSERT_TRUE(screen.load("<html><body>ours</body></html>"));
    platform::LogCapture log;
    ASSERT_TRUE(screen.waitForFinish(
        [&] { screen.webView->evaluateJavaScript(zvtest::testScript("location.href = '" + server.url("/outside") + "'"), nullptr); }));
    ASSERT_TRUE(spinWebViewUntil([&] { return log.contains("bridge load refused"); }, 3));
    EXPECT_EQ(screen.delegate.askFor("http://appsurl/steal?callback=cb"), nullptr);
}

TEST(GtkWebView, OnlyThePagesMainFrameReachesTheBridge) {
    // Frames from elsewhere with and without a referrer and a data: frame try every way in while
    // the page uses the bridge; only the page's own commands reach the delegate, whether the page
    // has an origin of its own or is text handed over without a base URL (as templates are).
    REQUIRE_DISPLAY();
    PageServer server;
    const std::string html = pageBesideForeignFrames({{server.url("/foreign"), "frame"},
                                                      {server.url("/foreign-quiet"), "quiet"},
                                                      {dataUrl(foreignFrame("", "data")), "data"}});
    const std::string folder = webtest::outputPath("gui-frame-guard");
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/page.html") << html;

    struct Case {
        const char* name;
        std::function<void(WebView&)> load;
    } cases[] = {
        {"HTML with a base URL", [&](WebView& view) { view.loadHTMLString(html, platform::Url("http://127.0.0.1:9/t.html")); }},
        {"a file", [&](WebView& view) { view.loadRequest(UrlRequest::withString("file://" + folder + "/page.html")); }},
        {"HTML without a base URL", [&](WebView& view) { view.loadHTMLString(html, platform::Url()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen;
        platform::LogCapture log;
        screen.delegate.onAsk = [&](WebView& webView, const UrlRequest& request, NavigationType) -> std::optional<bool> {
            if (WebView::isBridgeUrl(request.url)) webView.evaluateJavaScript("took()", nullptr);
            return std::nullopt;
        };
        c.load(*screen.webView);
        ASSERT_TRUE(spinWebViewUntil([&] { return screen.delegate.askFor("http://appsurl/last") != nullptr; }, 20))
            << "the page's commands stopped after " << testing::PrintToString(screen.delegate.askedUrls("http://appsurl/"));
        // The frames' tries were all made before they said they were done; their refusals are
        // logged as the engine puts them to the view.
        EXPECT_TRUE(spinWebViewUntil([&] {
            return log.contains("refused: ") && log.contains("http://appsurl/reset") && log.contains("http://appsurl/deviceinfo");
        })) << "no refusal logged";

        std::vector<std::pair<std::string, NavigationType>> commands;
        for (const auto& ask : screen.delegate.asks) {
            if (ask.url.rfind("http://appsurl/", 0) == 0) commands.emplace_back(ask.url, ask.type);
        }
        EXPECT_EQ(commands, (std::vector<std::pair<std::string, NavigationType>>{
                                {"http://appsurl/during", NavigationType::Other},
                                {"http://appsurl/later", NavigationType::Other},
                                {"http://appsurl/open?from=page", NavigationType::LinkClicked},
                                {"http://appsurl/save?from=page", NavigationType::FormSubmitted},
                                {"http://appsurl/hidden", NavigationType::Other},
                                {"http://appsurl/last", NavigationType::Other},
                            }));
        EXPECT_TRUE(screen.webView->usesScriptRoute());
        // Nothing the frames started was put to the delegate as the page's.
        for (const auto& ask : screen.delegate.asks)
            EXPECT_EQ(ask.url.find("from=frame"), std::string::npos) << ask.url;
        EXPECT_TRUE(log.contains("http://appsurl/deviceinfo")) << "the frame's link was not refused with a log line";
        EXPECT_TRUE(screen.delegate.failures.empty());
    }
}

TEST(GtkWebView, EveryLoadOfThePagesMainFrameIsPutToTheDelegate) {
    // Links and script loads of the page itself are asked alike, whatever the page's base; a
    // refused one leaves the page, an allowed one is loaded. A frame's own loads are its business.
    REQUIRE_DISPLAY();
    PageServer server;
    const std::string page = R"(<html><body>ours<a id="link" href=")" + server.url("/page1") + R"(">p</a>
        <iframe id="frame" src="about:blank"></iframe></body></html>)";
    for (const char* base : {"", "http://127.0.0.1:9/t.html"}) {
        SCOPED_TRACE(std::string("base \"") + base + "\"");
        Screen screen;
        ASSERT_TRUE(screen.load(page, base));
        ASSERT_TRUE(spinWebViewUntil([&] { return screen.webView->usesScriptRoute(); }, 3));
        bool allow = false;
        screen.delegate.onAsk = [&](WebView&, const UrlRequest& request, NavigationType) -> std::optional<bool> {
            if (request.url.absoluteString().rfind(server.url("/page"), 0) == 0) return allow;
            return std::nullopt;
        };
        struct Case {
            std::string script;
            std::string url;
            NavigationType type;
        } cases[] = {
            {"location.href = '" + server.url("/page2") + "'", server.url("/page2"), NavigationType::Other},
            {"location.assign('" + server.url("/page3") + "')", server.url("/page3"), NavigationType::Other},
            {"document.getElementById('link').click()", server.url("/page1"), NavigationType::LinkClicked},
        };
        for (const auto& c : cases) {
            screen.webView->evaluateJavaScript(zvtest::testScript(c.script), nullptr);
            ASSERT_TRUE(spinWebViewUntil([&] { return screen.delegate.askFor(c.url) != nullptr; }, 5)) << c.script;
            EXPECT_EQ(screen.delegate.askFor(c.url)->type, c.type) << c.script;
        }
        EXPECT_EQ(screen.webView->stringByEvaluatingJavaScript("document.body.firstChild.textContent"), "ours");

        // A frame that moves itself is not asked about.
        screen.webView->evaluateJavaScript(zvtest::testScript("document.getElementById('frame').contentWindow.location = '" + server.url("/page4") + "'"),
                                           nullptr);
        spinWebViewUntil([&] { return screen.webView->stringByEvaluatingJavaScript(
                                   "document.getElementById('frame').contentDocument ? 'same' : 'moved'") == "moved"; }, 3);
        EXPECT_EQ(screen.delegate.askFor(server.url("/page4")), nullptr);

        allow = true;
        ASSERT_TRUE(screen.waitForFinish([&] { screen.webView->evaluateJavaScript(zvtest::testScript("location.href = '" + server.url("/page5") + "'"), nullptr); }));
        EXPECT_EQ(screen.webView->request().url.absoluteString(), server.url("/page5"));
        EXPECT_EQ(screen.webView->stringByEvaluatingJavaScript("document.body.textContent"), "page5");
        EXPECT_TRUE(screen.delegate.failures.empty());
    }
}

TEST(GtkWebView, AFrameMovingTheTopPageIsStoppedAndItsClickedLinkOffered) {
    // Clicks in an ad inside one of our pages: on a link aimed at the top, then on a box whose
    // script sets the top's location. Neither replaces the page, neither is put to the delegate
    // as the page's navigation; each clicked address is offered as a frame's link (the screen
    // shows it in the in-app browser), with a log line. The link never goes out from the page.
    REQUIRE_DISPLAY();
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    PageServer server;
    // The page listens to its frame from the start: the frame may draw before the page has loaded.
    const std::string page = R"(<html><body style="margin:0"><script>window.zlFrameSaid = []; addEventListener('message',
        function (e) { if (e.data && e.data.zlFrame) zlFrameSaid.push(e.data.zlFrame); });</script><iframe id="ad" src=")" + server.url("/ad-top") +
                             R"(" style="width:300px;height:100px;border:0;display:block"></iframe>ours</body></html>)";
    Screen screen;
    ASSERT_TRUE(screen.load(page, "http://127.0.0.1:9/t.html"));
    ASSERT_TRUE(spinWebViewUntil([&] { return screen.webView->usesScriptRoute(); }, 3));
    ASSERT_TRUE(frameSaid(screen, "drawn")) << "the frame's page did not draw";
    platform::LogCapture log;
    struct Case {
        double y;
        std::string url;
        const char* logLine;
    } cases[] = {
        {25, server.url("/page7"), "a frame's load of the whole page refused: "},
        {75, server.url("/page8"), "a top-level load the page did not start was stopped: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        int x = 0, y = 0;
        ASSERT_TRUE(pointer.screenPoint(screen.webView->widget(), {150, c.y}, x, y));
        listenToFrame(screen);
        pointer.moveTo(x, y);
        pointer.press(true);
        pointer.press(false);
        ASSERT_TRUE(spinWebViewUntil([&] { return !screen.delegate.frameLinks.empty() && screen.delegate.frameLinks.back() == c.url; }, 10))
            << "offered: " << testing::PrintToString(screen.delegate.frameLinks) << "; the page shows "
            << screen.webView->stringByEvaluatingJavaScript("document.body.textContent");
        EXPECT_TRUE(log.contains(c.logLine + c.url)) << "no log line";
        EXPECT_EQ(screen.delegate.askFor(c.url), nullptr) << "put to the delegate as the page's";
        ASSERT_TRUE(frameActionHandled(screen, "ad")) << "the frame's click was not seen through";
        EXPECT_EQ(screen.webView->stringByEvaluatingJavaScript("document.body.lastChild.textContent"), "ours");
        EXPECT_EQ(screen.webView->request().url.absoluteString(), "http://127.0.0.1:9/t.html");
    }
    EXPECT_EQ(server.count("/page7"), 0u) << "the frame's link went out from the page";
    EXPECT_TRUE(screen.delegate.failures.empty());
}

TEST(GtkWebView, AFramesOwnNavigationsNeverBecomeThePages) {
    // A frame from elsewhere in our page moves itself every way the engine asks about on its own:
    // none is put to the delegate, none changes what the page is (its request, its bridge), the
    // engine saves nothing. The page's own form post, which the engine keeps, is still the page's.
    REQUIRE_DISPLAY();
    PageServer server;
    Screen screen;
    const std::string base = "http://127.0.0.1:9/t.html";
    ASSERT_TRUE(screen.load(R"(<html><body>ours<iframe id="ad" src="about:blank"></iframe>
        <form id="post" method="post" action=")" + server.url("/posted") + R"("></form></body></html>)", base));
    ASSERT_TRUE(spinWebViewUntil([&] { return screen.webView->usesScriptRoute(); }, 3));
    struct Case {
        const char* act;
        const char* wentTo;  // the request that shows the frame acted ("" for none)
        const char* logLine;
    } cases[] = {
        {"document.getElementById('get').submit()", "/search", nullptr},
        {"document.getElementById('post').submit()", "/posted", nullptr},
        {"location.reload()", "/own", nullptr},
        {"location.href = '/page1'; ", "/page1", nullptr},
        {"document.getElementById('dl').click()", "/evil.sh", "download refused"},
        {"location.href = '/attachment'", "/attachment", "download refused"},
        {"location.href = 'mailto:zl@example.org'", "", nullptr},
        {"location.href = 'ios-log:frame:#iOS#zl-frame-line'", "", nullptr},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.act);
        platform::LogCapture log;
        const size_t before = std::string(c.wentTo).empty() ? 0 : server.count(c.wentTo);
        gchar* escaped = g_uri_escape_string(c.act, nullptr, false);
        const std::string src = server.url("/own") + "?round=" + std::to_string(round + 1) + "#" + escaped;
        g_free(escaped);
        listenToFrame(screen);
        screen.webView->evaluateJavaScript(zvtest::testScript("document.getElementById('ad').src = '" + src + "';"), nullptr);
        if (*c.wentTo) {
            // A download is cancelled as the engine starts it, which may be before its request
            // has gone out: its refusal shows that the frame acted as well as the request does.
            const size_t expected = before + (std::string(c.wentTo) == "/own" ? 2 : 1);
            EXPECT_TRUE(spinWebViewUntil(
                [&] { return server.count(c.wentTo) >= expected || (c.logLine && log.contains(c.logLine)); }, 5))
                << "the frame did not act";
        }
        ASSERT_TRUE(frameActionHandled(screen, "ad")) << "the frame's action was not seen through";
        if (c.logLine) {
            // The refusal comes with the answer, which may arrive after the frame's round trip.
            EXPECT_TRUE(spinWebViewUntil([&] { return log.contains(c.logLine); }, 10)) << "no refusal logged";
        }
        for (const auto& ask : screen.delegate.asks)
            EXPECT_NE(ask.url.rfind(server.url("/"), 0), 0u) << "put to the delegate: " << ask.url;
        EXPECT_EQ(screen.delegate.askFor("mailto:zl@example.org"), nullptr);
        EXPECT_EQ(screen.delegate.askedUrls("ios-log:"), std::vector<std::string>());
        EXPECT_EQ(screen.webView->request().url.absoluteString(), base);
        EXPECT_TRUE(zvtest::showsOwnPage(*screen.webView));
        // The page's commands still reach the delegate.
        const std::string command = "http://appsurl/still?round=" + std::to_string(++round);
        screen.webView->evaluateJavaScript(zvtest::testScript("location.href = '" + command + "'"), nullptr);
        EXPECT_TRUE(spinWebViewUntil([&] { return screen.delegate.askFor(command) != nullptr; }, 5)) << "the page lost its bridge";
    }

    // The page's own form post, which the engine keeps, is the page's (refused by the delegate).
    screen.delegate.onAsk = [](WebView&, const UrlRequest&, NavigationType) -> std::optional<bool> { return false; };
    screen.webView->evaluateJavaScript("document.getElementById('post').submit()", nullptr);
    ASSERT_TRUE(spinWebViewUntil([&] { return screen.delegate.askFor(server.url("/posted")) != nullptr; }, 5));
    EXPECT_EQ(screen.delegate.askFor(server.url("/posted"))->type, NavigationType::FormSubmitted);
    EXPECT_EQ(screen.webView->stringByEvaluatingJavaScript("document.body.firstChild.textContent"), "ours");
    EXPECT_TRUE(screen.delegate.frameLinks.empty());
}

TEST(GtkWebView, AddressesThatShowNoDocumentAreAskedAboutAsThePages) {
    // Mail and telephone links, a log line and the in-app browser's close: the engine tells the
    // page's route nothing of them, yet they are the page's and reach the delegate.
    REQUIRE_DISPLAY();
    const std::string page = R"(<html><body>x<a id="mail" href="mailto:desk@example.org">m</a>
        <a id="close" href="back://close">c</a><a id="phone" href="tel:123">t</a></body></html>)";
    for (const char* base : {"", "http://127.0.0.1:9/t.html"}) {
        SCOPED_TRACE(std::string("base \"") + base + "\"");
        Screen screen;
        ASSERT_TRUE(screen.load(page, base));
        ASSERT_TRUE(spinWebViewUntil([&] { return screen.webView->usesScriptRoute(); }, 3));
        screen.delegate.onAsk = [](WebView&, const UrlRequest&, NavigationType) -> std::optional<bool> { return false; };
        struct Case {
            const char* script;
            const char* url;
            NavigationType type;
        } cases[] = {
            {"document.getElementById('mail').click()", "mailto:desk@example.org", NavigationType::LinkClicked},
            {"document.getElementById('close').click()", "back://close", NavigationType::LinkClicked},
            {"document.getElementById('phone').click()", "tel:123", NavigationType::LinkClicked},
            {"location.href = 'ios-log:x:#iOS#hello'", "ios-log:x:#iOS%23hello", NavigationType::Other},
            {"location.assign('back://close?again')", "back://close?again", NavigationType::Other},
        };
        for (const auto& c : cases) {
            screen.webView->evaluateJavaScript(zvtest::testScript(c.script), nullptr);
            ASSERT_TRUE(spinWebViewUntil([&] { return screen.delegate.askFor(c.url) != nullptr; }, 5))
                << c.script << ": asked " << testing::PrintToString(screen.delegate.askedUrls(""));
            EXPECT_EQ(screen.delegate.askFor(c.url)->type, c.type) << c.script;
        }
        EXPECT_EQ(screen.webView->stringByEvaluatingJavaScript("document.body.firstChild.textContent"), "x");
    }
}

TEST(GtkWebView, BridgeUrlsThatAreNotWellFormedStillReachTheDelegate) {
    // A raw "\" or a second "#" in what the page loads: the delegate gets it as an engine reads it,
    // and the page's own text is asked about as the program gave it.
    REQUIRE_DISPLAY();
    Screen screen;
    ASSERT_TRUE(screen.load("<html><body>x</body></html>", ""));
    struct Case {
        const char* script;
        const char* url;
    } cases[] = {
        {R"(location.href = 'http://appsurl/addhash/k?value=a\\b&callback=cb')", "http://appsurl/addhash/k?value=a%5Cb&callback=cb"},
        {R"(location.href = 'http://appsurl/log#one#two')", "http://appsurl/log#one%23two"},
    };
    for (const auto& c : cases) {
        screen.webView->evaluateJavaScript(zvtest::testScript(c.script), nullptr);
        EXPECT_TRUE(spinWebViewUntil([&] { return screen.delegate.askFor(c.url) != nullptr; }, 5))
            << c.script << " reached the delegate as " << testing::PrintToString(screen.delegate.askedUrls(""));
    }
    EXPECT_EQ(screen.delegate.askedUrls("file:"), std::vector<std::string>{});
}

TEST(GtkWebView, ABridgeCommandTooLongToTakeIsRefusedAndTheDelegateToldOfIt) {
    // The page waits for the answer of a command the view does not take: the delegate hears of it
    // (so that the page is answered); the commands around it go on as before.
    REQUIRE_DISPLAY();
    Screen screen;
    ASSERT_TRUE(screen.load("<html><body>x</body></html>", ""));
    const std::string head = "http://appsurl/addhash/k?callback=cb&value=";
    // One after the other, each once the one before has been heard: a navigation the page starts
    // while its previous one is still pending in the engine replaces that one (on a busy machine
    // a few milliseconds apart is not enough).
    screen.webView->evaluateJavaScript("location.href = 'http://appsurl/first';", nullptr);
    ASSERT_TRUE(spinWebViewUntil([&] { return screen.delegate.askFor("http://appsurl/first") != nullptr; }, 10));
    screen.webView->evaluateJavaScript(zvtest::testScript("location.href = '" + head + "' + 'x'.repeat(300 * 1024);"), nullptr);
    ASSERT_TRUE(spinWebViewUntil([&] { return !screen.delegate.unreadable.empty(); }, 10)) << "the long one was not refused";
    screen.webView->evaluateJavaScript("location.href = 'http://appsurl/after';", nullptr);
    ASSERT_TRUE(spinWebViewUntil([&] { return screen.delegate.askFor("http://appsurl/after") != nullptr; }, 10));
    ASSERT_EQ(screen.delegate.unreadable.size(), 1u);
    EXPECT_EQ(screen.delegate.unreadable[0].rfind(head, 0), 0u);
    EXPECT_EQ(screen.delegate.unreadable[0].size(), head.size() + 300 * 1024);
    EXPECT_EQ(screen.delegate.askedUrls("http://appsurl/"),
              (std::vector<std::string>{"http://appsurl/first", "http://appsurl/after"}))
        << "the long one is not put as a load";
}

// ---- the window ------------------------------------------------------------------------------

TEST(GtkWindowHost, MirrorsTheViewTree) {
    REQUIRE_DISPLAY();
    auto window = std::make_shared<platform::Window>(Rect(0, 0, 200, 150));
    auto root = std::make_shared<platform::ViewController>();
    root->view().setFrame(Rect(0, 0, 200, 150));
    root->view().setBackgroundColor(platform::Color::rgba(1, 1, 1));
    auto red = std::make_shared<platform::View>(Rect(10, 10, 50, 50));
    red->setBackgroundColor(platform::Color::rgba(1, 0, 0));
    auto green = std::make_shared<platform::View>(Rect(30, 30, 50, 50));
    green->setBackgroundColor(platform::Color::rgba(0, 1, 0));
    auto hidden = std::make_shared<platform::View>(Rect(100, 10, 50, 50));
    hidden->setBackgroundColor(platform::Color::rgba(0, 0, 0));
    hidden->setHidden(true);
    root->view().addSubview(red);
    root->view().addSubview(green);
    root->view().addSubview(hidden);
    window->setRootViewController(root);
    GtkWindowHost host(window, "mirror");
    host.show();

    GtkWidget* redWidget = host.widgetForView(red.get());
    GtkWidget* greenWidget = host.widgetForView(green.get());
    ASSERT_NE(redWidget, nullptr);
    ASSERT_NE(greenWidget, nullptr);
    EXPECT_EQ(gtk_widget_get_next_sibling(redWidget), greenWidget);
    EXPECT_FALSE(gtk_widget_get_visible(host.widgetForView(hidden.get())));

    const std::string path = webtest::outputPath("gui-mirror.png");
    ASSERT_FALSE(host.saveScreenshot(path));
    EXPECT_EQ(pixelAt(path, 15, 15), 0xff0000u);   // red alone
    EXPECT_EQ(pixelAt(path, 45, 45), 0x00ff00u);   // green drawn over red
    EXPECT_EQ(pixelAt(path, 120, 20), 0xffffffu);  // the hidden view draws nothing

    // Changes reach the widgets on a later loop turn.
    root->view().bringSubviewToFront(red.get());
    hidden->setHidden(false);
    green->removeFromSuperview();
    ASSERT_TRUE(spinWebViewUntil([&] { return host.widgetForView(green.get()) == nullptr; }, 2));
    EXPECT_TRUE(gtk_widget_get_visible(host.widgetForView(hidden.get())));
    EXPECT_EQ(gtk_widget_get_next_sibling(host.widgetForView(hidden.get())), host.widgetForView(red.get()));
    ASSERT_FALSE(host.saveScreenshot(path));
    EXPECT_EQ(pixelAt(path, 120, 20), 0x000000u);
    EXPECT_EQ(pixelAt(path, 70, 70), 0xffffffu);  // where green was
}

TEST(GtkWindowHost, ClosingTheWindowHidesItAndTellsTheProgram) {
    REQUIRE_DISPLAY();
    auto window = std::make_shared<platform::Window>(Rect(0, 0, 100, 100));
    GtkWindowHost host(window);
    int closed = 0;
    host.setCloseHandler([&] { ++closed; });
    host.show();
    ASSERT_TRUE(gtk_widget_get_visible(GTK_WIDGET(host.gtkWindow())));
    gtk_window_close(host.gtkWindow());
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(host.gtkWindow())));
    host.show();  // the same window comes back
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(host.gtkWindow())));
}

TEST(GtkWindowHost, ScreenshotOfAWindowNotShownIsAnError) {
    REQUIRE_DISPLAY();
    auto window = std::make_shared<platform::Window>(Rect(0, 0, 100, 100));
    GtkWindowHost host(window);
    auto error = host.saveScreenshot(webtest::outputPath("gui-unshown.png"), 0.2);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, gui::kGuiErrorDomain);
    EXPECT_EQ(error->code, gui::GuiErrorNotShown);
}

// ---- C callbacks -----------------------------------------------------------------------------

TEST(CCallback, ExceptionsStopAtTheCallbackAndHandlersGoWithTheirOwner) {
    REQUIRE_DISPLAY();
    auto adjustment = gui::GObjectPtr<GtkAdjustment>::sink(gtk_adjustment_new(0, 0, 100, 1, 10, 0));
    int calls = 0;
    {
        platform::LogCapture log;
        auto connection = gui::SignalConnection::connect<void(GtkAdjustment*)>(
            adjustment.get(), "value-changed", [&](GtkAdjustment*) {
                ++calls;
                throw std::runtime_error("boom");
            });
        gtk_adjustment_set_value(adjustment.get(), 5);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(log.contains("boom"));
        EXPECT_TRUE(connection.isConnected());
    }
    gtk_adjustment_set_value(adjustment.get(), 6);
    EXPECT_EQ(calls, 1) << "the handler outlived its connection";

    // A throwing handler answers its fallback to C.
    auto window = gui::GObjectPtr<GtkWindow>::ref(GTK_WINDOW(gtk_window_new()));
    {
        auto connection = gui::SignalConnection::connect<gboolean(GtkWindow*)>(
            window.get(), "close-request", [](GtkWindow*) -> gboolean { throw std::runtime_error("no"); }, TRUE);
        gboolean handled = FALSE;
        g_signal_emit_by_name(window.get(), "close-request", &handled);
        EXPECT_TRUE(handled);
    }
    gtk_window_destroy(window.get());

    // An object that goes first leaves a connection that does nothing.
    auto doomed = gui::GObjectPtr<GtkAdjustment>::sink(gtk_adjustment_new(0, 0, 100, 1, 10, 0));
    auto late = gui::SignalConnection::connect<void(GtkAdjustment*)>(doomed.get(), "value-changed", [](GtkAdjustment*) {});
    doomed.reset();
    EXPECT_FALSE(late.isConnected());
    late.disconnect();

    // A source cancelled before it is due never runs.
    bool ran = false;
    {
        auto source = gui::SourceHandle::timeout(0.05, [&] { return ran = true, false; });
    }
    auto cancelled = gui::SourceHandle::idle([&] { return ran = true, false; });
    cancelled.cancel();
    spinWebViewUntil([&] { return ran; }, 0.2);
    EXPECT_FALSE(ran);
}

// ---- errors in the platform's terms ------------------------------------------------------------

TEST(GtkWebView, EngineErrorsBecomePlatformErrors) {
    struct Case {
        GQuark domain;
        int code;
        std::string expectedDomain;
        long expectedCode;
    } cases[] = {
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, platform::kURLErrorDomain, platform::URLErrorCancelled},
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, platform::kURLErrorDomain, platform::URLErrorUnsupportedURL},
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST, platform::kURLErrorDomain, -1100},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, "WebKitErrorDomain", 102},
        {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, platform::kURLErrorDomain, platform::URLErrorTimedOut},
        {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, platform::kURLErrorDomain, platform::URLErrorCannotConnectToHost},
        {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, platform::kURLErrorDomain, platform::URLErrorCannotFindHost},
        {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, platform::kURLErrorDomain, platform::URLErrorSecureConnectionFailed},
        {G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "g-io-error-quark", G_IO_ERROR_PERMISSION_DENIED},
    };
    for (const auto& c : cases) {
        GError* error = g_error_new_literal(c.domain, c.code, "what happened");
        Error mapped = GtkWebView::errorFromGError(error);
        g_error_free(error);
        EXPECT_EQ(mapped.domain, c.expectedDomain) << g_quark_to_string(c.domain) << " " << c.code;
        EXPECT_EQ(mapped.code, c.expectedCode) << g_quark_to_string(c.domain) << " " << c.code;
        EXPECT_EQ(mapped.localizedDescription(), "what happened");
    }
}

}  // namespace
