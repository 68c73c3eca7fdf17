// Short links against a local server, the store's review page, and the screen questions.

#include "content_test_support.h"
#include "temporary_bundle.h"

#include "engagement/InAppBrowserController.h"
#include "platform/Log.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZVCustomWebPage.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVViewController.h"

#include <httplib.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

using platform::Json;

namespace {

// The bundle carries this as ZVBitlyAccessToken; a test below expects it in the query sent to the
// service and in no captured log line.
constexpr const char* kToken = "0123456789abcdef0123456789abcdef01234567";

// A short-link service and a URL-shortening service on 127.0.0.1, with an answer the test sets.
class ShortLinkServer {
public:
    // Both routes are registered and the port is bound before the listening thread starts, so no
    // request can find a route missing and root() is right as soon as the constructor returns.
    ShortLinkServer() {
        server_.Post("/s", [this](const httplib::Request& req, httplib::Response& res) {
            // Handlers run on the server's threads while answer() runs on the test's thread, so
            // both take this lock. The tests look at the recorded fields after their request has
            // been answered.
            std::lock_guard<std::mutex> lock(mutex_);
            lastBody = req.body;
            lastContentType = req.get_header_value("Content-Type");
            res.status = status;
            res.set_content(body, "application/json");
        });
        server_.Get("/v3/shorten", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            // Emptied first, so that a parameter of an earlier request cannot pass for one of this
            // request, as in the check that "d" is absent.
            lastQuery.clear();
            for (const auto& [key, value] : req.params) lastQuery[key] = value;
            lastTarget = req.target;
            res.status = status;
            res.set_content(body, "text/plain");
        });
        // The system picks a free port, so runs side by side do not collide; root() builds its
        // address from the result.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits in steps of 1 ms, at most 2000 of them, so that normally the first request meets a
        // running server, while a server that never starts does not hang the test here.
        for (int i = 0; i < 2000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ShortLinkServer() {
        // stop() makes listen_after_bind() return, which lets join() finish. The join is needed
        // because destroying a std::thread that is still joinable ends the program.
        server_.stop();
        thread_.join();
    }
    std::string root() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Status and body change under one lock, so a handler never pairs the new status with the old
    // body. The answer serves both routes and stays until the next call.
    void answer(int newStatus, std::string newBody) {
        std::lock_guard<std::mutex> lock(mutex_);
        status = newStatus;
        body = std::move(newBody);
    }

    std::mutex mutex_;
    int status = 200;
    std::string body;
    std::string lastBody, lastContentType, lastTarget;
    std::map<std::string, std::string> lastQuery;

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

class SharingTest : public ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        // server_ is a member and is already listening here, so its address can go into the
        // settings. Both services share that address and are told apart by their paths, /s and
        // /v3/shorten.
        bundle_ = std::make_unique<TemporaryBundle>(std::map<std::string, std::string>{
            {"netId", "40374"},
            {"CFBundleIdentifier", "com.zelvo.reader"},
            {"ZVShortLinkHost", server_.root()},
            {"ZVBitlyAPIBaseURL", server_.root()},
            {"ZVBitlyAccessToken", kToken},
            {"ZVAppStoreHost", "store.example"},
        });
    }
    void TearDown() override {
        // The settings go back to the repository's bundle before the base class tears down, the
        // reverse of the order in SetUp().
        bundle_.reset();
        ContentTest::TearDown();
    }
    // The blocking calls run off the main thread, as their callers must.
    template <class F>
    auto offMain(F call) {
        // std::launch::async forces a new thread. Under the default policy the call could be
        // deferred and run inside get(), on the main thread, where these functions answer nothing.
        return std::async(std::launch::async, call).get();
    }

    ShortLinkServer server_;
    std::unique_ptr<TemporaryBundle> bundle_;
};

TEST_F(SharingTest, PlatformShortLinkPostsTheUrlAndNetworkIdAndReadsTheLink) {
    server_.answer(200, R"({"success":true,"data":{"shortlink":"http://zl.example/Ab1"}})");
    auto link = offMain([] { return ZVUtilities::genarateZLShortURL("http://news.example/a?x=1&y=\"2\""); });
    EXPECT_EQ(link, "http://zl.example/Ab1");
    EXPECT_EQ(server_.lastContentType, "application/json");
    // Compared as parsed JSON, so key order and spacing do not matter, but the quotes in the URL
    // must have been escaped for the body to parse. The network id is the bundle's netId, sent as
    // text.
    EXPECT_EQ(platform::parseJson(server_.lastBody),
              (Json{{"url", "http://news.example/a?x=1&y=\"2\""}, {"network_id", "40374"}}));
}

TEST_F(SharingTest, PlatformShortLinkAnswersNothingForEveryFailure) {
    struct Case { int status; const char* body; };
    // Some cases carry a usable link on purpose: with status 500 or with success false it must
    // still be refused. In the last one the link is a number, not text.
    const Case cases[] = {
        {500, R"({"success":true,"data":{"shortlink":"http://zl.example/x"}})"},
        {404, "<html>not found</html>"},
        {200, ""},
        {200, "{not json"},
        {200, R"({"success":false,"data":{"shortlink":"http://zl.example/x"}})"},
        {200, R"({"success":true})"},
        {200, R"({"success":true,"data":{"shortlink":5}})"},
    };
    for (const auto& c : cases) {
        server_.answer(c.status, c.body);
        EXPECT_EQ(offMain([] { return ZVUtilities::genarateZLShortURL("http://news.example/a"); }), std::nullopt)
            << c.status << " " << c.body;
    }
}

TEST_F(SharingTest, ShortLinksAreRefusedOnTheMainThreadAndServedByTheAsyncForms) {
    server_.answer(200, R"({"success":true,"data":{"shortlink":"http://zl.example/M"}})");
    platform::LogCapture log;
    EXPECT_EQ(ZVUtilities::genarateZLShortURL("http://news.example/a"), std::nullopt);
    EXPECT_EQ(ZVUtilities::bitlyShortUrlFromLongUrl(std::string("http://news.example/a")), std::nullopt);
    EXPECT_TRUE(log.contains("refused on the main thread"));
    // Each test has its own server, whose lastBody starts empty, so a body from another test
    // cannot disturb this check.
    EXPECT_TRUE(server_.lastBody.empty());  // nothing was sent

    std::optional<std::string> link;
    bool done = false;
    // The callback writes to locals of this test by reference, so the test must not leave the
    // scope before it has run; the loop below waits for that.
    ZVUtilities::genarateZLShortURLAsync("http://news.example/a", [&](std::optional<std::string> answer) {
        EXPECT_TRUE(platform::MainLoop::main().isMainThread());
        link = std::move(answer);
        done = true;
    });
    // The answer is delivered on the main thread, so this thread has to run its loop; blocking on
    // a future here would keep the callback from running.
    ASSERT_TRUE(loop().runUntil([&] { return done; }, 10));
    EXPECT_EQ(link, "http://zl.example/M");

    server_.answer(200, "http://bit.example/q\n");
    std::optional<platform::Url> shortUrl;
    // Without this reset the flag of the first call would end the next wait at once, before the
    // second answer is there.
    done = false;
    ZVUtilities::bitlyShortUrlFromLongUrlAsync(std::string("http://news.example/a"), [&](std::optional<platform::Url> answer) {
        shortUrl = std::move(answer);
        done = true;
    });
    ASSERT_TRUE(loop().runUntil([&] { return done; }, 10));
    ASSERT_TRUE(shortUrl);
    EXPECT_EQ(shortUrl->absoluteString(), "http://bit.example/q");
}

TEST_F(SharingTest, UrlShorteningSendsTheTokenOnlyToTheServiceAndNeverToTheLog) {
    platform::LogCapture log;
    server_.answer(200, "http://bit.example/xyz\r\n");
    // The space, "?" and "&" make the escaping visible: the server decodes the query, so lastQuery
    // must hold exactly the text passed in.
    auto url = offMain([] { return ZVUtilities::bitlyShortUrlFromLongUrl(std::string("http://news.example/a b?c=1&d=2")); });
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(), "http://bit.example/xyz");
    EXPECT_EQ(server_.lastQuery["format"], "txt");
    EXPECT_EQ(server_.lastQuery["access_token"], kToken);
    EXPECT_EQ(server_.lastQuery["longUrl"], "http://news.example/a b?c=1&d=2");
    // The long URL travels escaped, so its own query cannot add parameters.
    EXPECT_EQ(server_.lastQuery.count("d"), 0u);

    // The service answers in plain text, so an error text could be taken for a link; the status
    // has to rule it out, and an empty body with status 200 is no link either.
    for (const auto& c : std::vector<std::pair<int, std::string>>{{500, "INVALID_LOGIN"}, {200, ""}, {403, "RATE_LIMIT"}}) {
        server_.answer(c.first, c.second);
        EXPECT_EQ(offMain([] { return ZVUtilities::bitlyShortUrlFromLongUrl(std::string("http://news.example/a")); }),
                  std::nullopt);
    }
    EXPECT_EQ(offMain([] { return ZVUtilities::bitlyShortUrlFromLongUrl(std::nullopt); }), std::nullopt);
    // Read at the end, so the lines of the successful call and of the failures are all searched
    // for the token.
    for (const auto& line : log.lines()) EXPECT_EQ(line.find(kToken), std::string::npos) << line;
}

TEST_F(SharingTest, StoreReviewOpensTheReviewsPageOfTheApp) {
    auto& app = platform::Application::shared();
    auto recorder = std::make_shared<platform::RecordingOutsideOpener>(std::set<std::string>{"itms-apps"});
    app.setOutsideOpener(recorder);
    ZVUtilities::appReview("123456");
    // Taken out before the assertions, because a failing ASSERT leaves the test at once and the
    // shared application would keep the recorder.
    app.setOutsideOpener(nullptr);
    const auto& opened = recorder->opened();
    ASSERT_EQ(opened.size(), 1u);
    // The host is the bundle's ZVAppStoreHost and the id is the argument of appReview().
    EXPECT_EQ(opened[0],
              "itms-apps://store.example/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=Purple+Software&id=123456");
}

// ---- Screens -------------------------------------------------------------------------------------

class TemplateScreen : public ZVViewController {};

TEST_F(ContentTest, TopTemplateScreenSkipsTheBrowserAndPlainScreens) {
    EXPECT_EQ(zvscreens::topMostZVViewController(), nullptr);  // no navigation stack
    auto navigation = std::make_shared<platform::NavigationController>();
    ZVUtilities::getAppDelegate().setNavController(navigation);
    EXPECT_EQ(zvscreens::topMostZVViewController(), nullptr);

    auto home = std::make_shared<TemplateScreen>();
    auto list = std::make_shared<TemplateScreen>();
    // The last entry is the top of the stack. Searching downwards passes the browser and the plain
    // screen and stops at list, before home is reached.
    navigation->setViewControllers({home, list, std::make_shared<platform::ViewController>(),
                                    std::make_shared<InAppBrowserController>()},
                                   false);
    EXPECT_EQ(zvscreens::topMostZVViewController(), list);
    navigation->setViewControllers({home}, false);
    EXPECT_EQ(zvscreens::topMostZVViewController(), home);
}

// Only direct subviews count: the answers go with 0, 1, still 1 (the nested page is not counted)
// and then 2 pages, and the last one turns the answer to false.
TEST_F(ContentTest, ToolbarsAreAddedWhileFewerThanTwoToolbarPagesAreOnTheNavigationView) {
    auto navigation = std::make_shared<platform::NavigationController>();
    ZVUtilities::getAppDelegate().setNavController(navigation);
    EXPECT_TRUE(ZVCustomWebPage::addToolBar());
    navigation->view().addSubview(std::make_shared<ZVCustomWebPage>());
    navigation->view().addSubview(std::make_shared<platform::View>());
    EXPECT_TRUE(ZVCustomWebPage::addToolBar());
    auto holder = std::make_shared<platform::View>();
    holder->addSubview(std::make_shared<ZVCustomWebPage>());  // not a direct subview
    navigation->view().addSubview(holder);
    EXPECT_TRUE(ZVCustomWebPage::addToolBar());
    navigation->view().addSubview(std::make_shared<ZVCustomWebPage>());
    EXPECT_FALSE(ZVCustomWebPage::addToolBar());
}

}  // namespace
