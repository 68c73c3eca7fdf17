#pragma once
// Helpers of the web-page tests: the display, waiting on the GLib loop, a window holding one web
// view, a cache of local files, and a plain HTTP client for talking to the proxy by hand.
// (Pictures of what a window shows: view_support.h.)

#include <arpa/inet.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "GtkWebView.h"
#include "GtkWindowHost.h"
#include "platform/URLCache.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace webtest {

// The engine's web processes of this program (the page views share one; a view of its own, or
// one the engine is still starting, has another), by process id.
inline std::vector<std::string> ownWebProcessIds() {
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

// How long process `pid` has run, in seconds (0 when it is gone).
inline double processAgeSeconds(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');  // the name may hold spaces and parentheses
    if (close == std::string::npos) return 0;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    for (int k = 3; k < 22 && fields >> field; ++k) {}
    unsigned long long startTicks = 0;
    if (!(fields >> startTicks)) return 0;
    double uptime = 0;
    std::ifstream("/proc/uptime") >> uptime;
    return uptime - static_cast<double>(startTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Whether the engine may still be starting web process `pid`: it has not yet sent the program its
// id over the socket its command line names (argument 3), which it closes once sent. The engine
// ends the whole program when a process it is starting ends before that, so a test that kills web
// processes (as a crash would end them) waits until none is starting. Once closed, the socket's
// number may be taken by another socket of the process; only the process's age tells those apart,
// so a process counts as started once it has run for kStartedAfterSeconds whatever it holds.
inline constexpr double kStartedAfterSeconds = 15;
inline bool webProcessStarting(const std::string& pid) {
    std::ifstream commandLine("/proc/" + pid + "/cmdline");
    std::vector<std::string> args;
    for (std::string arg; std::getline(commandLine, arg, '\0');) args.push_back(arg);
    if (args.size() < 4) return false;
    std::error_code error;
    const auto socket = std::filesystem::read_symlink("/proc/" + pid + "/fd/" + args[3], error);
    if (error || socket.string().rfind("socket:", 0) != 0) return false;
    return processAgeSeconds(pid) < kStartedAfterSeconds;
}

// The folder of one run of the window tests: its screenshots and the other files it writes, apart
// from those of other runs of the same build. scripts/test names one for its whole run
// (ZV_TEST_OUTPUT); a test program started by hand makes its own under the build folder's
// "test-output" (and hands it on to the programs it starts, death tests included).
inline const std::string& outputFolder() {
    static const std::string folder = [] {
        std::string path;
        if (const char* given = std::getenv("ZV_TEST_OUTPUT"); given && *given) {
            path = given;
        } else {
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            char stamp[32];
            std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
            path = std::string(ZV_BINARY_DIR) + "/test-output/" + stamp + "-" + std::to_string(::getpid());
            setenv("ZV_TEST_OUTPUT", path.c_str(), 0);
        }
        std::error_code error;
        std::filesystem::create_directories(path, error);
        return path;
    }();
    return folder;
}

// Where the run keeps the file `name`.
inline std::string outputPath(const std::string& name) { return outputFolder() + "/" + name; }

// Opens the display once for the whole run (software drawing: Xvfb has no GPU).
inline bool displayReady() {
    static const bool ready = [] {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
        setenv("GTK_A11Y", "none", 0);
        return gtk_init_check() != FALSE;
    }();
    return ready;
}

// Turns GLib's default loop until `condition` holds or `seconds` pass; answers the condition.
inline bool spinUntil(const std::function<bool()>& condition, double seconds = 15) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(2000);
    }
    return true;
}

// The engine's web processes of this program once none of them is starting (empty when some
// still are after `seconds`); to be used before the loop turns again.
inline std::vector<std::string> startedWebProcessIds(double seconds) {
    std::vector<std::string> ids;
    const bool started = spinUntil([&] {
        ids = ownWebProcessIds();
        for (const std::string& pid : ids)
            if (webProcessStarting(pid)) return false;
        return true;
    }, seconds);
    return started ? ids : std::vector<std::string>{};
}

// The text of `script` run by the engine in what `page` shows, straight, as no script of the
// program's is (a view whose page has ended runs none: its words are read this way); "" when it
// gives no answer within 10 s.
inline std::string engineText(gui::GtkWebView& page, const std::string& script) {
    struct Answer {
        bool done = false;
        std::string text;
    };
    auto answer = std::make_shared<Answer>();
    auto* box = new std::shared_ptr<Answer>(answer);
    webkit_web_view_evaluate_javascript(
        page.webKitView(), script.c_str(), -1, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::shared_ptr<Answer>> held(static_cast<std::shared_ptr<Answer>*>(data));
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            if (value) {
                char* text = jsc_value_to_string(value);
                (*held)->text = text ? text : "";
                g_free(text);
                g_object_unref(value);
            }
            (*held)->done = true;
        },
        box);
    spinUntil([&] { return answer->done; }, 10);
    return answer->text;
}

// Counts what a web view tells its delegate.
struct LoadCounter : platform::WebViewDelegate {
    int finished = 0;
    int failed = 0;
    void didFinishLoad(platform::WebView&) override { ++finished; }
    void didFailLoad(platform::WebView&, const platform::Error&) override { ++failed; }
};

// A shown window whose root screen is filled by one web view.
struct WebWindow {
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::ViewController> root = std::make_shared<platform::ViewController>();
    std::shared_ptr<gui::GtkWebView> webView;
    LoadCounter loads;
    std::unique_ptr<gui::GtkWindowHost> host;

    explicit WebWindow(double width = 320, double height = 240)
        : window(std::make_shared<platform::Window>(platform::Rect(0, 0, width, height))),
          webView(std::make_shared<gui::GtkWebView>(platform::Rect(0, 0, width, height))) {
        root->view().setFrame(platform::Rect(0, 0, width, height));
        root->view().addSubview(webView);
        window->setRootViewController(root);
        webView->setDelegate(&loads);
        host = std::make_unique<gui::GtkWindowHost>(window, "web test");
        host->show();
    }
    ~WebWindow() { webView->setDelegate(nullptr); }

    // Waits for the next finished (or failed) load.
    bool waitForLoad(double seconds = 20) {
        const int before = loads.finished + loads.failed;
        return spinUntil([&] { return loads.finished + loads.failed > before; }, seconds);
    }
};

// A cache that answers as the substitution cache does for files on disk: the program's own
// answer (no status, no headers) with the file's MIME type.
class LocalFilesCache : public URLCache {
public:
    void add(const std::string& url, const std::string& mimeType, const std::string& bytes) {
        std::lock_guard lock(mutex_);
        files_[url] = {platform::UrlResponse::local(platform::Url(url), mimeType, static_cast<long long>(bytes.size())),
                       bytes};
    }
    std::optional<CachedURLResponse> cachedResponseForRequest(const platform::UrlRequest& request) override {
        std::lock_guard lock(mutex_);
        auto found = files_.find(request.url.absoluteString());
        if (found == files_.end()) return std::nullopt;
        return found->second;
    }
    void storeCachedResponse(const CachedURLResponse&, const platform::UrlRequest&) override {}
    void removeCachedResponseForRequest(const platform::UrlRequest&) override {}
    void removeAllCachedResponses() override {}

private:
    std::mutex mutex_;
    std::map<std::string, CachedURLResponse> files_;
};

// Whether a colour is within `tolerance` per channel of `expected` (0xRRGGBB).
inline bool near(unsigned colour, unsigned expected, int tolerance = 24) {
    for (int shift : {16, 8, 0}) {
        if (std::abs(int((colour >> shift) & 0xff) - int((expected >> shift) & 0xff)) > tolerance) return false;
    }
    return true;
}

// A PNG of one colour (0xRRGGBB), as bytes.
inline std::string solidPng(unsigned colour, int width = 16, int height = 16) {
    GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    gdk_pixbuf_fill(picture, (colour << 8) | 0xffu);
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(picture, &buffer, &size, "png", nullptr, nullptr);
    std::string bytes(buffer ? buffer : "", size);
    g_free(buffer);
    g_object_unref(picture);
    return bytes;
}

// A raw HTTP exchange with a server on 127.0.0.1: sends `request` as written and reads until the
// server closes (ask with "Connection: close").
struct RawAnswer {
    int status = 0;
    std::map<std::string, std::string> headers;  // lower-case names
    std::string body;
};
inline std::optional<RawAnswer> exchange(int port, const std::string& request, double timeoutSeconds = 20) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return std::nullopt;
    timeval limit{static_cast<time_t>(timeoutSeconds), 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::send(fd, request.data(), request.size(), 0) != static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    const auto headEnd = text.find("\r\n\r\n");
    if (text.rfind("HTTP/1.", 0) != 0 || headEnd == std::string::npos) return std::nullopt;
    RawAnswer answer;
    answer.status = std::atoi(text.c_str() + 9);
    size_t line = text.find("\r\n") + 2;
    while (line < headEnd) {
        size_t end = text.find("\r\n", line);
        std::string field = text.substr(line, end - line);
        if (auto colon = field.find(':'); colon != std::string::npos) {
            std::string name = field.substr(0, colon);
            for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            answer.headers[name] = field.substr(field.find_first_not_of(' ', colon + 1));
        }
        line = end + 2;
    }
    answer.body = text.substr(headEnd + 4);
    return answer;
}

}  // namespace webtest
