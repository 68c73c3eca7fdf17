// A frame of another site inside a template page may not replace the page nor act as it: the
// sample's home page holds an advertisement of another origin from the start, all of it one link
// aimed at the top page (target=_top). A click of the X server's pointer on it leaves the home
// page where it was; the link opens in the in-app browser and the log says why. Then a frame's own
// navigations of every kind, none of which drives the reader.
// Tablet and phone. Needs Xvfb with the XTEST extension (run under xvfb-run).

#include <gtest/gtest.h>

#include "reader_window_support.h"

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "OutsideSite.h"
#include "core/ZVPageKeyValueStore.h"
#include "engagement/InAppBrowserController.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ui/MailComposer.h"
#include "screens/ZVArticlesViewController.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include "fake_pointer.h"

namespace {

using webtest::spinUntil;

// An advertisement frame ("ad-frame") showing `src` at the top of the home page's body, in the
// templates themselves (tablet and phone).
void putFrameInTheHomePage(sampleserver::Publication& publication, const std::string& src) {
    const std::string frame = "<iframe id=\"ad-frame\" src=\"" + src +
                              "\" style=\"display:block;width:320px;height:120px;border:0;margin:80px auto 0\"></iframe>";
    for (auto* kinds : {&publication.templates, &publication.phoneTemplates}) {
        auto found = kinds->find("categories");
        if (found == kinds->end()) continue;
        for (auto& entry : found->second) {
            const size_t body = entry.body.find("<body");
            ASSERT_NE(body, std::string::npos) << entry.name;
            entry.body.insert(entry.body.find('>', body) + 1, frame);
        }
    }
}

class ForeignFrameWindowTest : public readertest::ReaderWindowTest, public testing::WithParamInterface<bool> {
protected:
    void putAdFrameInTheHomePage() { putFrameInTheHomePage(publication, outside.rootURL() + "/ad-frame"); }
    InAppBrowserController* browser() {
        auto nav = delegate().navController();
        return nav ? dynamic_cast<InAppBrowserController*>(nav->topViewController()) : nullptr;
    }

    sampleserver::OutsideSite outside;
};

TEST_P(ForeignFrameWindowTest, ATopLinkInAnAdFrameOpensOutsideAndTheHomePageStays) {
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    ASSERT_TRUE(outside.start(0));
    ASSERT_NO_FATAL_FAILURE(putAdFrameInTheHomePage());
    startServer();
    makeBundle();
    newWindowedProcess();
    if (GetParam()) platform::Application::shared().setDeviceKind(platform::DeviceKind::Phone);
    launchInWindow();
    ASSERT_TRUE(waitForHomePage());
    ZVViewController* home = topScreen();
    gui::GtkWebView* homePage = homeWebView();
    ASSERT_NE(homePage, nullptr);
    const std::string homeAddress = homePage->stringByEvaluatingJavaScript("location.href");
    // The frame's page is in (its document is another origin's: only its load can be seen).
    ASSERT_TRUE(spinUntil(
        [&] {
            return pageValue("(function(){var f=document.getElementById('ad-frame');"
                             "return f && f.getBoundingClientRect().height > 100 ? 'shown' : '';})()") == "shown";
        },
        20));
    spinUntil([] { return false; }, 1);  // the frame's page draws

    platform::LogCapture log;
    ASSERT_TRUE(clickWhenSettled(pointer, "#ad-frame"));
    ASSERT_TRUE(spinUntil([&] { return browser() != nullptr; }, 20))
        << "the ad's link did not open outside; the home page shows "
        << homePage->stringByEvaluatingJavaScript("location.href");
    EXPECT_TRUE(spinUntil(
        [&] {
            return !browser()->webView->isLoading() &&
                   browser()->webView->request().url.absoluteString() == outside.rootURL() + "/second";
        },
        20))
        << "the browser shows " << browser()->webView->request().url.absoluteString();
    EXPECT_TRUE(log.contains("a frame's load of the whole page refused: " + outside.rootURL() + "/second"))
        << "no log line";
    // The home page is still the template page, under the browser.
    const auto stack = delegate().navController()->viewControllers();
    ASSERT_GE(stack.size(), 2u);
    EXPECT_EQ(stack[stack.size() - 2].get(), home);
    EXPECT_EQ(homePage->stringByEvaluatingJavaScript("location.href"), homeAddress);
    EXPECT_EQ(homePage->stringByEvaluatingJavaScript("String(!!document.getElementById('categories'))"), "true");
    EXPECT_TRUE(pictureOfWindow(std::string("foreign-frame-") + (GetParam() ? "phone" : "tablet") + ".png").has_value());
}

INSTANTIATE_TEST_SUITE_P(Devices, ForeignFrameWindowTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Phone" : "Tablet"; });


// ---- a frame's own navigations -------------------------------------------------------------------

// Another site, on a port of its own, whose pages go into a frame of the home page: each does one
// thing on its own (or, for the clicked ones, is all one link or button). The addresses they move
// to are on this site and carry bridge commands in their path and query, as a hostile ad's would.
class FrameSite {
public:
    FrameSite() {
        server_.Get(R"(/case/(\w+))", [this](const httplib::Request& request, httplib::Response& response) {
            response.set_content(casePage(request.matches[1].str()), "text/html");
        });
        server_.Get("/attachment", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Content-Disposition", "attachment; filename=\"zl-evil-DA.sh\"");
            response.set_content("#!/bin/sh\necho owned\n", "text/plain");
        });
        server_.Get("/zl-evil-DA.sh", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("#!/bin/sh\necho owned\n", "application/x-sh");
        });
        // Addresses that name a command: a page that then moves on as its query says.
        server_.Get(R"(/p/.*)", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"(<html><body style="background:#fc0">)" + signals() + R"(named<script>
var then = new URLSearchParams(location.search).get('then');
var first = performance.getEntriesByType('navigation')[0].type === 'navigate';
if (then === 'reload' && first) setTimeout(function () { location.reload(); }, 50);
if (then === 'back' && first) setTimeout(function () { history.back(); }, 50);
</script></body></html>)",
                                 "text/html");
        });
        server_.Get(".*", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content("<html><body style=\"background:#fc0\">" + signals() + request.path + "</body></html>", "text/html");
        });
        server_.Post(".*", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content("<html><body>" + signals() + "posted " + request.path + "</body></html>", "text/html");
        });
        server_.set_logger([this](const httplib::Request& request, const httplib::Response&) {
            std::lock_guard<std::mutex> lock(mutex_);
            const std::string query = request.target.find('?') == std::string::npos ? "" : request.target.substr(request.target.find('?'));
            seen_.push_back(request.method + " " + request.path + query);
        });
        // Every move fetches again (a history move too), so that each shows here.
        server_.set_post_routing_handler([](const httplib::Request&, httplib::Response& response) {
            response.set_header("Cache-Control", "no-store");
        });
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~FrameSite() {
        server_.stop();
        thread_.join();
    }
    std::string root() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // How many requests so far began with `prefix` ("GET /landing").
    size_t count(const std::string& prefix) const {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t n = 0;
        for (const auto& line : seen_) n += line.rfind(prefix, 0) == 0;
        return n;
    }
    std::vector<std::string> seen() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

    // An address of this site that names a bridge command in its path.
    std::string naming(const std::string& command) const { return "/p/http://appsurl/" + command; }

private:
    // What every case page tells the page it is in (see FrameNavigationWindowTest::frameSaid):
    // "drawn" once it has drawn, "acted" after what it does (on its own or on a person's click) has
    // been sent on its way; and it answers "ping" with "pong".
    static std::string signals() {
        return "<script>function zlSay(what) { parent.postMessage({zlFrame: what}, '*'); }"
               "addEventListener('message', function (e) { if (e.data === 'ping') zlSay('pong'); });"
               "requestAnimationFrame(function () { requestAnimationFrame(function () { zlSay('drawn'); }); });"
               "addEventListener('click', function () { setTimeout(function () { zlSay('acted'); }, 0); });</script>";
    }
    std::string casePage(const std::string& name) const {
        const std::string kept = R"(<html><body style="margin:0;background:#0cf">)" + signals();
        // Once: not again when the page comes back by a reload or a history move.
        auto once = [&](const std::string& act) {
            return kept + "<script>if (performance.getEntriesByType('navigation')[0].type === 'navigate') setTimeout(function () {" +
                   act + " setTimeout(function () { zlSay('acted'); }, 0); }, 50);</script></body></html>";
        };
        auto big = [](const std::string& element) { return "<html><body style=\"margin:0\">" + signals() + element + "</body></html>"; };
        const std::string fill = R"( style="display:block;width:100%;height:110px;border:0;background:#fc0;font:20px sans-serif")";
        if (name == "getform")
            return kept + R"(<form id="f" action=")" + naming("addhash") + R"("><input name="key" value="zl-frame-get"><input name="value" value="1"></form>)" +
                   once("document.getElementById('f').submit();").substr(kept.size());
        if (name == "postform")
            return kept + R"(<form id="f" method="post" action=")" + naming("addhash?key=zl-frame-post&value=1") + R"("></form>)" +
                   once("document.getElementById('f').submit();").substr(kept.size());
        // To an address of its own that names a command, which then reloads itself once.
        if (name == "reload") return once("location.replace('" + naming("addhash?key=zl-frame-reload&value=1&then=reload") + "');");
        if (name == "search")
            return kept + R"(<form id="f" action="/search"><input name="q" value="harbour"></form>)" +
                   once("document.getElementById('f').submit();").substr(kept.size());
        // To an address that names a command, back from there, and forward to it again.
        if (name == "history")
            return kept + "<script>if (performance.getEntriesByType('navigation')[0].type === 'back_forward') setTimeout(function () { history.forward(); }, 50);</script>" +
                   once("location.href = '" + naming("addhash?key=zl-frame-history&value=1&then=back") + "';").substr(kept.size());
        if (name == "toplink") return big(R"(<a id="go" target="_top" href="/landing")" + fill + ">Win a boat</a>");
        if (name == "topform")
            return big(R"(<form target="_top" action="/landing-form"><input type="hidden" name="q" value="boat"><button)" + fill +
                       ">Win a boat</button></form>");
        if (name == "blank")
            return big(R"(<a target="_blank" href=")" + naming("addhash?key=zl-frame-blank&value=1") + "\"" + fill + ">More</a>");
        if (name == "download") return kept + R"(<a id="d" download="zl-evil-DA.sh" href="/zl-evil-DA.sh">d</a>)" +
                                        once("document.getElementById('d').click();").substr(kept.size());
        if (name == "attachment") return once("location.href = '/attachment';");
        if (name == "mail") return once("location.href = 'mailto:zl-frame@example.org?subject=owned';");
        if (name == "log") return once("location.href = 'ios-log:frame:#iOS#zl-frame-log-line';");
        if (name == "reset") return once("location.href = '" + naming("reset") + "';");
        if (name == "addhash") return once("location.href = '" + naming("addhash?key=zl-frame-addhash&value=1") + "';");
        if (name == "adhoc") return once("location.href = '" + naming("remoteAdhocURL?url=zl-frame-adhoc") + "';");
        if (name == "document")
            return once("location.href = '" + naming("document/download?url=zl-frame-doc.pdf&callback=x") + "';");
        return kept + name + "</body></html>";
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> seen_;
};

class FrameNavigationWindowTest : public readertest::ReaderWindowTest {
protected:
    InAppBrowserController* browser() {
        auto nav = delegate().navController();
        return nav ? dynamic_cast<InAppBrowserController*>(nav->topViewController()) : nullptr;
    }
    // The page's own bridge command, sent as the templates' script sends them.
    void pageCommand(const std::string& command) { pageValue("location.href = 'http://appsurl/" + command + "'; ''"); }
    // The home page (`framePage`, whatever screen is on top) keeps what its ad frame tells it
    // (FrameSite::signals); frameSaid waits for the frame's word since the last clear.
    gui::GtkWebView* framePage = nullptr;
    void clearWhatTheFrameSaid() {
        pageValueOf(framePage, "if (!window.zlFrameSaid) { window.zlFrameSaid = []; addEventListener('message', function (e) {"
                  " if (e.data && e.data.zlFrame) zlFrameSaid.push(e.data.zlFrame); }); } zlFrameSaid.length = 0; ''");
    }
    bool frameSaid(const std::string& word, double seconds = 10) {
        return spinUntil([&] { return pageValueOf(framePage, "String(zlFrameSaid.indexOf('" + word + "') >= 0)") == "true"; }, seconds);
    }
    // What the frame did has been handled: the frame told the page it acted (after sending it on its
    // way), a ping through that same frame came back (the engine has passed on all the frame sent
    // before), and what the view put on the main loop meanwhile has run.
    bool frameActionHandled() {
        if (!frameSaid("acted")) return false;
        clearWhatTheFrameSaid();
        // Asked again until it answers: a ping may reach a document the frame is just leaving.
        const bool answered = spinUntil(
            [&] {
                return pageValueOf(framePage, "(function () { if (zlFrameSaid.indexOf('pong') >= 0) return 'pong';"
                                 " document.getElementById('ad-frame').contentWindow.postMessage('ping', '*'); return ''; })()") == "pong";
            },
            10);
        if (!answered) return false;
        bool ran = false;
        platform::MainLoop::main().post([&ran] { ran = true; });
        return spinUntil([&] { return ran; }, 10);
    }
    // Files a download would have left: in the home folder (and the desktop's download folder).
    static std::vector<std::string> evilFiles() {
        std::vector<std::string> found;
        std::error_code error;
        for (const char* dir : {static_cast<const char*>(std::getenv("HOME")), g_get_home_dir(), g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)}) {
            if (!dir || !std::filesystem::is_directory(dir, error)) continue;
            for (auto it = std::filesystem::recursive_directory_iterator(dir, std::filesystem::directory_options::skip_permission_denied, error);
                 it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
                if (error) break;
                if (it.depth() > 3) it.disable_recursion_pending();
                if (it->path().filename().string().find("zl-evil") != std::string::npos) found.push_back(it->path().string());
            }
        }
        return found;
    }

    FrameSite site;
};

TEST_F(FrameNavigationWindowTest, AFramesOwnNavigationsNeverDriveTheReader) {
    // An ad frame of another site in the home page navigates itself every way it can: forms,
    // reloads, history moves, clicks aimed at the whole page or a new window, downloads, mail and
    // log addresses, addresses that carry our commands. None of it is the page's: no command runs,
    // no file is saved, no composer opens, and after each the page's own commands and a category
    // link still work. A clicked link aimed at the whole page opens in the in-app browser, and it
    // is fetched once, by the browser.
    viewtest::FakePointer pointer;
    if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    ASSERT_NO_FATAL_FAILURE(putFrameInTheHomePage(publication, site.root() + "/case/idle"));
    startServer();
    makeBundle();
    newWindowedProcess();
    launchInWindow();
    ASSERT_TRUE(waitForHomePage());
    platform::MailComposer::resetForTesting();
    ZVViewController* home = topScreen();
    gui::GtkWebView* homePage = homeWebView();
    ASSERT_NE(homePage, nullptr);
    framePage = homePage;
    // A value the page keeps: a reset would take it.
    ASSERT_TRUE(pageSends("location.href = 'http://appsurl/addhash?key=zl-kept&value=kept'; ''",
                               [] { return ZVPageKeyValueStore::valueForKey("zl-kept") == std::optional<std::string>("kept"); }));
    server->clearRequests();

    struct Case {
        const char* name;
        bool click = false;             // a person clicks the frame
        const char* done = nullptr;     // the request on the frame's site that shows the frame acted
        const char* browserShows = nullptr;  // the in-app browser opens on this address of the site
        size_t times = 1;               // how many times `done` comes
    } cases[] = {
        {"getform", false, "GET /p/http://appsurl/addhash?key=zl-frame-get"},
        {"postform", false, "POST /p/http://appsurl/addhash"},
        {"reload", false, "GET /p/http://appsurl/addhash?key=zl-frame-reload", nullptr, 2},
        {"search", false, "GET /search?q=harbour"},
        {"history", false, "GET /p/http://appsurl/addhash?key=zl-frame-history"},
        {"toplink", true, nullptr, "/landing"},
        {"topform", true, nullptr, "/landing-form?q=boat"},
        {"blank", true},
        {"download"},
        {"attachment", false, "GET /attachment"},
        {"mail"},
        {"log"},
        {"reset", false, "GET /p/http://appsurl/reset"},
        {"addhash", false, "GET /p/http://appsurl/addhash?key=zl-frame-addhash"},
        {"adhoc", false, "GET /p/http://appsurl/remoteAdhocURL"},
        {"document", false, "GET /p/http://appsurl/document/download"},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        platform::LogCapture log;
        const std::string casePath = "/case/" + std::string(c.name);
        clearWhatTheFrameSaid();
        pageValue("document.getElementById('ad-frame').src = '" + site.root() + casePath + "'; ''");
        ASSERT_TRUE(spinUntil([&] { return site.count("GET " + casePath) > 0; }, 10)) << "the frame's page was not asked for";
        if (c.click) {
            ASSERT_TRUE(frameSaid("drawn")) << "the frame's page did not draw";
            ASSERT_TRUE(clickWhenSettled(pointer, "#ad-frame"));
        }
        if (c.done) {
            EXPECT_TRUE(spinUntil([&] { return site.count(c.done) >= c.times; }, 10)) << "the frame did not act: " << testing::PrintToString(site.seen());
        }
        if (c.browserShows) {
            const std::string address = site.root() + c.browserShows;
            ASSERT_TRUE(spinUntil([&] { return browser() != nullptr; }, 15)) << "the frame's link did not open in the in-app browser";
            EXPECT_TRUE(spinUntil([&] { return !browser()->webView->isLoading() && browser()->webView->request().url.absoluteString() == address; }, 15))
                << "the browser shows " << browser()->webView->request().url.absoluteString();
            // Fetched by the browser only: the frame's own try never went out.
            EXPECT_EQ(site.count("GET " + std::string(c.browserShows).substr(0, std::string(c.browserShows).find('?'))), 1u)
                << testing::PrintToString(site.seen());
        }
        // Whatever the frame did has been asked about and answered by now.
        ASSERT_TRUE(frameActionHandled()) << "the frame's action was not seen through: " << pageValueOf(framePage, "zlFrameSaid.join()");
        if (browser()) {
            delegate().navController()->popViewControllerAnimated(false);
            ASSERT_TRUE(spinUntil([&] { return topScreen() == home; }, 10));
        }

        // Nothing of the frame's reached the screen's router, and no command of it ran.
        EXPECT_FALSE(log.contains("request url : " + site.root())) << "a frame's address was routed as the page's";
        EXPECT_FALSE(log.contains("request url : mailto:")) << "the frame's mail address was routed as the page's";
        EXPECT_FALSE(log.contains("zl-frame-log-line")) << "the frame wrote a log line as the page";
        EXPECT_EQ(topScreen(), home) << "the home screen was replaced";
        EXPECT_EQ(platform::MailComposer::topComposer(), nullptr) << "a mail composer opened";
        EXPECT_EQ(evilFiles(), std::vector<std::string>()) << "a file was saved";

        // The page still answers its own commands and its links still open the list.
        const std::string key = "zl-page-" + std::to_string(round);
        pageCommand("addhash?key=" + key + "&value=ok");
        EXPECT_TRUE(spinUntil([&] { return ZVPageKeyValueStore::valueForKey(key) == std::optional<std::string>("ok"); }, 10))
            << "the page's addhash was refused";
        pageValue("window._setHash = function (v) { window.zlHash = v; }; ''");
        pageCommand("gethash/" + key);
        EXPECT_TRUE(spinUntil([&] { return pageValue("String(window.zlHash)") == "ok"; }, 10)) << "the page's gethash got no answer";
        pageValue("document.querySelector('#categories .card').click(); ''");
        EXPECT_TRUE(spinUntil([&] { return loadedOnTop<ZVArticlesViewController>(); }, 20)) << "the category link did not open its list";
        if (topScreen() != home) {
            delegate().navController()->popViewControllerAnimated(false);
            ASSERT_TRUE(spinUntil([&] { return topScreen() == home && !homePage->isLoading(); }, 10));
        }
        if (HasFatalFailure()) return;
    }
    for (const char* key : {"zl-frame-get", "zl-frame-post", "zl-frame-reload", "zl-frame-history", "zl-frame-blank", "zl-frame-addhash"})
        EXPECT_EQ(ZVPageKeyValueStore::valueForKey(key), std::nullopt) << key;
    EXPECT_EQ(ZVPageKeyValueStore::valueForKey("zl-kept"), std::optional<std::string>("kept")) << "the reader was reset";
    for (const auto& request : server->requests())
        EXPECT_EQ((request.path + "?" + request.query).find("zl-frame"), std::string::npos) << "the platform server was called: " << request.path;
    EXPECT_EQ(homePage, homeWebView());
    EXPECT_TRUE(pictureOfWindow("frame-navigations.png").has_value());
}

}  // namespace
