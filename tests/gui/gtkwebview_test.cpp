// The GTK backend in a real window: WebKit asks our delegate, pages and native code talk both
// ways, and what the window shows can be saved. Needs a display (run under xvfb-run).

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CCallback.h"
#include "GObjectPtr.h"
#include "GtkWebView.h"
#include "GtkWindowHost.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

using gui::GtkWebView;
using gui::GtkWindowHost;
using platform::Error;
using platform::NavigationType;
using platform::Rect;
using platform::UrlRequest;
using platform::WebView;

// Opens the display once for the whole run.
bool displayReady() {
    static const bool ready = [] {
        // Software drawing: Xvfb has no GPU, and the result must not depend on the machine's.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
        setenv("GTK_A11Y", "none", 0);
        return gtk_init_check() != FALSE;
    }();
    return ready;
}

#define REQUIRE_DISPLAY()                                                                          \
    if (!displayReady()) FAIL() << "no display: run under xvfb-run (xvfb-run -a " << "test_gui)"

bool spinUntil(const std::function<bool()>& condition, double seconds = 10) {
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
        int before = delegate.finished;
        webView->loadHTMLString(html, platform::Url(base));
        return spinUntil([&] { return delegate.finished > before; });
    }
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
    ASSERT_TRUE(spinUntil([&] { return answered; })) << "the page's bridge load never reached the delegate";

    const auto* ask = screen.delegate.askFor("http://appsurl/ping?callback=cb");
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->type, NavigationType::Other);
    EXPECT_EQ(screen.webView->stringByEvaluatingJavaScript("document.body.textContent"), "pong");
    // The refused frame load neither failed nor replaced the page.
    EXPECT_TRUE(screen.delegate.failures.empty());
    EXPECT_EQ(screen.webView->request().url.absoluteString(), "http://127.0.0.1/");

    const std::string path = std::string(ZV_BINARY_DIR) + "/gui-roundtrip.png";
    std::remove(path.c_str());
    auto error = screen.host->saveScreenshot(path);
    ASSERT_FALSE(error) << error->localizedDescription();
    ASSERT_TRUE(isPng(path)) << path;
    // The screen's blue background around the web view, the page's own yellow inside it.
    EXPECT_EQ(pixelAt(path, 5, 5), 0x0000ffu);
    EXPECT_EQ(pixelAt(path, 400, 300), 0xffcc00u);
}

}  // namespace
