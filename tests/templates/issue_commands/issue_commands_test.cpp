// The download, delete and refresh commands of a template screen against the sample server (and a
// small server of odd answers), in virtual time: what the page hears, what is fetched and kept.

#include "core/ZVBridgeCommandUrl.h"
#include "support/BridgeCommandForTests.h"
#include "templates/screen/screen_fixture.h"

#include <httplib.h>

#include <atomic>
#include <chrono>

#include "support/SamplePublication.h"

#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "documents/ZLDocumentRequestHandler.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVImageDownloader.h"
#include "platform/DispatchQueue.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/Url.h"
#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVIssueBridgeHandlers.h"
#include "templates/ZVRouterBridgeHandlers.h"

#include <algorithm>
#include <thread>

namespace {

using platform::Json;

class IssueCommandsTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(zvtest::startSampleServer(server));
        ZVDataSource::sharedInstance().setReachabilityProbeURL(server->rootURL() + "/");
        ZVImageDownloader::setIsServerReachable(true);
        installRouterBridgeHandlers();
        installIssueBridgeHandlers();
        screen = push("IssueScreen", "http://127.0.0.1:8089/6.0/categories/40374");
        screen->view();
        screen->page->setDelegate(screen.get());
        showOwnPage();
        ZVDataSourceManager::sharedInstance().setDataSource(zvtest::samplePublication().categories);
        ZVDataSourceManager::sharedInstance().setJsonSkeleton(zvtest::samplePublication().categories);
        server->clearRequests();
    }
    void TearDown() override {
        // A clean refresh restarts the content from the server on queues of its own, and a step
        // of it may wait for the main thread: the loop turns until the queues and the loop are
        // both quiet, so that no step is left running while the process state is replaced.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (int quiet = 0; quiet < 3 && std::chrono::steady_clock::now() < until;) {
            const bool queuesQuiet = platform::DispatchQueue::awaitGlobalWork(0.05);
            const bool loopQuiet = loop->drain() == 0;
            const bool launchQuiet = !app().launchQueue() || app().launchQueue()->pendingCount() == 0;
            quiet = queuesQuiet && loopQuiet && launchQuiet ? quiet + 1 : 0;
        }
        screen->page->setDelegate(nullptr);
        if (raw) {
            raw->stop();
            rawThread.join();
        }
        server->stop();
        ZVDomainURL.restoreBuildValue();
        ZVBasePNSURL.restoreBuildValue();
        ZVBaseResourceURL.restoreBuildValue();
        ScreenTest::TearDown();
    }

    // The screen's own page: HTML the program loads itself, which may send commands.
    void showOwnPage() {
        screen->page->loadHTMLString("<html><body>page</body></html>", platform::Url());
        loop->drain();
        screen->page->clearHistory();
    }
    // The page sends the command; answers whether the web view may load it.
    bool send(const std::string& url) { return screen->page->simulatePageLoad(url, platform::NavigationType::LinkClicked); }
    bool waitFor(const std::function<bool()>& condition) { return loop->runUntil(condition, 20); }
    const std::vector<std::string>& scripts() const { return screen->page->scriptHistory(); }
    bool heard(const std::string& prefix) const {
        return std::any_of(scripts().begin(), scripts().end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
    }
    // Paths of the content calls the server answered.
    std::vector<std::string> contentCalls() const {
        std::vector<std::string> paths;
        for (const auto& r : server->requests())
            if (r.path.find("getjson/jsonObject/") != std::string::npos) paths.push_back(r.path);
        return paths;
    }
    void setArticles(const std::string& id, const Json& list) {
        ZVDataSourceManager::sharedInstance().modifyDataSource([&](Json& roots) {
            for (Json& root : roots)
                if (platform::textOf(root["cid"]) == id) root[id] = list;
        });
    }
    // A server of odd answers the sample server does not give.
    void startRawServer() {
        raw = std::make_unique<httplib::Server>();
        raw->Get("/file.pdf", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("%PDF-1.4 whole\n%%EOF\n", "application/pdf");
        });
        raw->Get("/missing.pdf", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<html>not here</html>", "text/html");
        });
        raw->Get("/login.pdf", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html>sign in first</html>", "text/html");
        });
        raw->Get("/short.pdf", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "application/pdf", [](size_t, size_t, httplib::DataSink& sink) {
                sink.write("%PDF-1.4 only the start", 23);
                return false;
            });
        });
        // A body without a length that never ends, after a start that looks right.
        raw->Get("/endless.txt", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
                static const std::string filler(256 * 1024, 'x');
                if (offset == 0) return sink.write("%PDF-1.4\n", 9);
                endlessBytesSent += static_cast<long long>(filler.size());
                return sink.is_writable() && sink.write(filler.data(), filler.size());
            });
        });
        rawPort = raw->bind_to_any_port("127.0.0.1");
        rawThread = std::thread([this] { raw->listen_after_bind(); });
    }
    std::string rawURL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(rawPort) + path; }
    static std::string escaped(const std::string& text) {
        static const auto plain = platform::CharacterSet::fromCharacters(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~");
        return platform::addingPercentEncoding(text, plain);
    }
    // A page of the publication's server that no bridge row takes.
    std::string pageURL() const { return server->domainURL() + "pages/next.html"; }

    std::unique_ptr<sampleserver::SampleServer> server;
    std::shared_ptr<TestScreen> screen;
    std::unique_ptr<httplib::Server> raw;
    std::thread rawThread;
    int rawPort = 0;
    std::atomic<long long> endlessBytesSent{0};
};

// ---- download ---------------------------------------------------------------------------------------

TEST_F(IssueCommandsTest, OnlyCategoriesTheModelLacksAreFetchedAndThePageHearsOnceAllAreIn) {
    const std::string net = zvtest::samplePublication().netId;
    struct Case {
        const char* name;
        const char* ids;
        std::vector<std::string> fetched;
        const char* answer;  // prefix of the one answer
    } cases[] = {
        {"one missing category: its articles come with the answer", "102", {"102"}, "oTmpl.done(true,[{"},
        {"complete, missing and short lists", "101,102,104", {"102", "104"}, "oTmpl.done(true)"},
        {"everything complete: nothing fetched", "101", {}, "oTmpl.done(true,[{"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZVDataSourceManager::sharedInstance().setDataSource(zvtest::samplePublication().categories);
        setArticles("101", Json::array({Json{{"item_id", "1"}, {"total_records", "1"}}}));
        // A short list of a category that holds its articles itself (103 holds them in a
        // subcategory, and an answer with fewer under its own record would be less than kept).
        setArticles("104", Json::array({Json{{"item_id", "2"}, {"total_records", "5"}}}));
        server->clearRequests();
        screen->page->clearHistory();
        EXPECT_FALSE(send(std::string("http://appsurl/download/") + c.ids + "?callback=done&preloadImages=false"));
        ASSERT_TRUE(waitFor([&] { return heard("oTmpl.done("); }));
        loop->drain();
        std::vector<std::string> fetched;
        for (const auto& path : contentCalls()) {
            const auto at = path.find(net + "/");
            fetched.push_back(path.substr(at + net.size() + 1, path.find('/', at + net.size() + 1) - at - net.size() - 1));
        }
        std::sort(fetched.begin(), fetched.end());
        EXPECT_EQ(fetched, c.fetched);
        ASSERT_EQ(std::count_if(scripts().begin(), scripts().end(), [](const std::string& s) { return s.rfind("oTmpl.done(", 0) == 0; }), 1)
            << ::testing::PrintToString(scripts());
        EXPECT_TRUE(heard(c.answer)) << ::testing::PrintToString(scripts());
        EXPECT_TRUE(screen->view().isUserInteractionEnabled());
        EXPECT_FALSE(screen->mIsIncrementalFetching);
        EXPECT_TRUE(screen->isIssueDownload);
        for (const std::string& id : c.fetched) {
            EXPECT_NE(std::find(screen->catDownloaded.begin(), screen->catDownloaded.end(), Json(id)), screen->catDownloaded.end());
            EXPECT_FALSE(ZVDataSourceManager::sharedInstance().getAllArticlesForCategoryID(id).empty());
        }
    }
}

TEST_F(IssueCommandsTest, ADownloadWithAPageURLEndsByLoadingThatPage) {
    const std::string target = pageURL();
    EXPECT_FALSE(send("http://appsurl/download/102?callback=done&url=" + escaped(target)));
    ASSERT_TRUE(waitFor([&] {
        const auto& loads = screen->page->loadHistory();
        return std::any_of(loads.begin(), loads.end(), [&](const auto& l) { return l.request.url.absoluteString() == target; });
    }));
    loop->drain();
    EXPECT_FALSE(heard("oTmpl.done("));
    EXPECT_TRUE(screen->redirectionURLAfterPreload.empty());
    EXPECT_TRUE(screen->view().isUserInteractionEnabled());
}

TEST_F(IssueCommandsTest, DownloadsThatCannotHappenSayFalseWithTheirAlert) {
    platform::LogCapture log;
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::optional<int> alertTag;
    } cases[] = {
        {"no network: the probe on a worker fails",
         [] { ZVDataSource::sharedInstance().setReachabilityProbeURL("http://127.0.0.1:1/"); }, 420},
        {"the server fails the category",
         [this] {
             server->addRouteKnob(sampleserver::RouteKnob{.path = "/6.0/getjson/jsonObject/*", .status = 500});
         },
         std::nullopt},
        {"the picture server is gone",
         [] { ZVImageDownloader::setIsServerReachable(false); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::AlertView::resetForTesting();
        ZVDataSource::sharedInstance().setReachabilityProbeURL(server->rootURL() + "/");
        ZVImageDownloader::setIsServerReachable(true);
        server->clearRouteKnobs();
        ZVDataSourceManager::sharedInstance().setDataSource(zvtest::samplePublication().categories);
        screen->page->clearHistory();
        c.arrange();
        EXPECT_FALSE(send("http://appsurl/download/102?callback=done&preloadImages=false"));
        ASSERT_TRUE(waitFor([&] { return heard("oTmpl.done("); }));
        loop->drain();
        EXPECT_EQ(scripts().back(), "oTmpl.done(false)") << ::testing::PrintToString(scripts());
        auto alert = platform::AlertView::topAlert();
        if (c.alertTag) {
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->tag(), *c.alertTag);
        }
        EXPECT_TRUE(screen->view().isUserInteractionEnabled());
    }
    server->clearRouteKnobs();
}

TEST_F(IssueCommandsTest, OfflineWithoutPicturesThePageStillOpensWhatTheModelHolds) {
    setArticles("101", Json::array({Json{{"item_id", "1"}, {"total_records", "1"}}}));
    const std::string held = server->domainURL() + "pages/" + zvtest::samplePublication().netId + "/101";
    const std::string missing = server->domainURL() + "pages/" + zvtest::samplePublication().netId + "/104";
    // The network monitor says offline; the probe still reaches the local server.
    setOffline();
    struct Case {
        const char* name;
        std::string query;
        std::optional<std::string> loaded;  // the page the screen loads
        const char* answer;                 // what the page hears ("" nothing)
        bool alert;
    } cases[] = {
        {"its category is held: the page opens", "url=" + escaped(held), held, "", false},
        {"its category is not held: the alert", "url=" + escaped(missing), std::nullopt, "", true},
        {"a callback hears false", "callback=done", std::nullopt, "oTmpl.done(false)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::AlertView::resetForTesting();
        screen->redirectionURLAfterPreload.clear();
        screen->downloadCallBack.clear();
        showOwnPage();
        EXPECT_FALSE(send("http://appsurl/download/101?preloadImages=false&" + c.query));
        // The probe answers on a worker; the command goes on on the main loop.
        platform::DispatchQueue::awaitGlobalWork(10);
        loop->drain();
        const auto& loads = screen->page->loadHistory();
        const bool opened = c.loaded && std::any_of(loads.begin(), loads.end(), [&](const auto& l) {
                                return l.request.url.absoluteString() == *c.loaded;
                            });
        EXPECT_EQ(opened, c.loaded.has_value());
        if (*c.answer) {
            EXPECT_EQ(scripts(), std::vector<std::string>{c.answer});
        } else {
            EXPECT_TRUE(scripts().empty()) << ::testing::PrintToString(scripts());
        }
        EXPECT_EQ(platform::AlertView::topAlert() != nullptr, c.alert);
        EXPECT_FALSE(screen->mIsIncrementalFetching);
        EXPECT_FALSE(screen->isIssueDownload);
        EXPECT_TRUE(screen->view().isUserInteractionEnabled());
    }
    EXPECT_TRUE(contentCalls().empty());
}

TEST_F(IssueCommandsTest, WithPicturesThePageHearsOnceTheyAreAllIn) {
    setArticles("101", Json::array({Json{{"item_id", "1"}, {"total_records", "1"}}}));
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    EXPECT_FALSE(send("http://appsurl/download/101?callback=done&preloadImages=true"));
    ASSERT_TRUE(waitFor([&] { return screen->isIssueDownload; }));
    EXPECT_TRUE(screen->isOrientationLockedTemporarily);
    EXPECT_TRUE(defaults.boolForKey("IsIssueDownloadInProgress"));
    // Pictures in but the launch's caching not done: the page still waits.
    defaults.setObject(Json::array({"101"}), "CatDownloaded");
    defaults.setBool(true, "IsImageDownloadedForCategory");
    defaults.setBool(false, "appCache");
    platform::NotificationCenter::defaultCenter().postNotificationName(ZVJSONImagesPreloaded);
    loop->drain();
    EXPECT_FALSE(heard("oTmpl.done(")) << ::testing::PrintToString(scripts());
    EXPECT_TRUE(screen->isOrientationLockedTemporarily);

    defaults.setBool(true, "IsImageDownloadedForCategory");
    defaults.setBool(true, "appCache");
    platform::NotificationCenter::defaultCenter().postNotificationName(ZVJSONImagesPreloaded);
    platform::NotificationCenter::defaultCenter().postNotificationName(ZVJSONImagesPreloaded);
    loop->drain();
    EXPECT_EQ(std::count_if(scripts().begin(), scripts().end(), [](const std::string& s) { return s.rfind("oTmpl.done(true,[{", 0) == 0; }), 1)
        << ::testing::PrintToString(scripts());
    EXPECT_FALSE(screen->isOrientationLockedTemporarily);
    EXPECT_TRUE(screen->view().isUserInteractionEnabled());
}

TEST_F(IssueCommandsTest, EvenPercentagesOfProgressReachThePage) {
    EXPECT_FALSE(send("http://appsurl/download/102?callback=done&displayProgressBar=false&progressCallback=prog&url=" +
                      escaped(pageURL())));
    // The command goes on once the probe has answered: the screen then observes the progress.
    ASSERT_TRUE(waitFor([&] { return screen->mIsIncrementalFetching || !screen->redirectionURLAfterPreload.empty(); }));
    const struct {
        double progress;
        const char* script;  // nullptr: nothing reaches the page
    } cases[] = {{0.5, "oTmpl.prog(0.500000)"}, {0.51, nullptr}, {0.38, "oTmpl.prog(0.380000)"},
                 {0.01, nullptr},             {0.0, "oTmpl.prog(0.000000)"}, {1.0, "oTmpl.prog(1.000000)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        screen->page->clearHistory();
        platform::NotificationCenter::defaultCenter().postNotificationName("DownloadProgressNotification", nullptr,
                                                                           Json{{"progress", c.progress}});
        if (c.script) {
            EXPECT_EQ(scripts(), std::vector<std::string>{c.script});
        } else {
            EXPECT_TRUE(scripts().empty()) << ::testing::PrintToString(scripts());
        }
    }
    // Once the download has ended the page hears no more progress.
    ASSERT_TRUE(waitFor([&] { return screen->redirectionURLAfterPreload.empty(); }));
    loop->drain();
    screen->page->clearHistory();
    platform::NotificationCenter::defaultCenter().postNotificationName("DownloadProgressNotification", nullptr,
                                                                       Json{{"progress", 0.9}});
    EXPECT_TRUE(scripts().empty()) << ::testing::PrintToString(scripts());
}

TEST_F(IssueCommandsTest, ASingleFileIsKeptOnlyWhenTheServerSendsItWhole) {
    ASSERT_NO_FATAL_FAILURE(startRawServer());
    const std::string folder = ZVCache::sharedCache().getDownloadDataStoredPath();
    struct Case {
        const char* name;
        std::string target;
        const char* file;     // the name it would be kept under (nullptr: none)
        bool kept;
    } cases[] = {
        {"a whole PDF", rawURL("/file.pdf"), "file.pdf", true},
        {"a 404 page", rawURL("/missing.pdf"), "missing.pdf", false},
        {"an HTML page instead of the PDF", rawURL("/login.pdf"), "login.pdf", false},
        {"a body cut short", rawURL("/short.pdf"), "short.pdf", false},
        // Stopped at the bound of its kind (64 MiB for a text), not at the transfer's.
        {"an endless body", rawURL("/endless.txt"), "endless.txt", false},
        {"a local file", "file:///etc/hostname", nullptr, false},
        {"no file name", rawURL("/"), nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen->page->clearHistory();
        EXPECT_FALSE(send("http://appsurl/download/?callback=got&targetUrl=" + escaped(c.target)));
        ASSERT_TRUE(waitFor([&] { return heard("oTmpl.got("); }));
        loop->drain();
        const std::string path = c.file ? folder + "/" + c.file : "";
        if (c.kept) {
            EXPECT_EQ(scripts().back(), "oTmpl.got('file://" + path + "')");
            EXPECT_EQ(platform::readFile(path).value_or(""), "%PDF-1.4 whole\n%%EOF\n");
        } else {
            EXPECT_EQ(scripts().back(), "oTmpl.got('false')");
            if (c.file) {
                EXPECT_FALSE(platform::fileExists(path));
            }
        }
        if (c.file) {
            EXPECT_FALSE(platform::fileExists(path + ".part"));
        }
        EXPECT_EQ(nav->view().viewWithTag(111), nullptr);
    }
    // The endless body was stopped at the bound of a text (64 MiB), not at the transfer's 4 GiB.
    EXPECT_LT(endlessBytesSent.load(), 80LL * 1024 * 1024);
    // A file already kept is answered at once, without asking the server.
    screen->page->clearHistory();
    raw->stop();
    rawThread.join();
    raw.reset();
    EXPECT_FALSE(send("http://appsurl/download/?callback=got&targetUrl=" + escaped(rawURL("/file.pdf"))));
    ASSERT_TRUE(waitFor([&] { return heard("oTmpl.got("); }));
    EXPECT_EQ(scripts().back(), "oTmpl.got('file://" + folder + "/file.pdf')");
}

TEST_F(IssueCommandsTest, TheLoadingCoverShowsWhileTheFileTransfers) {
    ASSERT_NO_FATAL_FAILURE(startRawServer());
    EXPECT_FALSE(send("http://appsurl/download/?callback=got&msg=Fetching%20map&targetUrl=" + escaped(rawURL("/file.pdf"))));
    ASSERT_TRUE(waitFor([&] { return nav->view().viewWithTag(111) != nullptr || heard("oTmpl.got("); }));
    platform::View* cover = nav->view().viewWithTag(111);
    ASSERT_NE(cover, nullptr);
    EXPECT_DOUBLE_EQ(cover->alpha(), 0.7);
    ASSERT_TRUE(waitFor([&] { return heard("oTmpl.got("); }));
    loop->drain();
    EXPECT_EQ(nav->view().viewWithTag(111), nullptr);
}

// ---- delete -----------------------------------------------------------------------------------------

TEST_F(IssueCommandsTest, DeletingAKeptCategoryDropsItsArticlesAndPicturesUnlessAskedToKeepThem) {
    const std::string image = server->domainURL() + "apps/40374/images/a5001.jpg";
    const struct {
        const char* query;
        bool picturesKept;
    } cases[] = {{"", false}, {"&deleteImages=FALSE", true}, {"&deleteImages=true", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        setArticles("101", Json::array({Json{{"item_id", "1"}, {"image_url", image}, {"total_records", "1"}}}));
        ASSERT_TRUE(ZVCache::sharedCache().storeImageData(std::string("jpeg bytes"), image));
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        defaults.setObject(Json::array({"101", "102", "101"}), "CatDownloaded");
        screen->page->clearHistory();
        EXPECT_FALSE(send(std::string("http://appsurl/delete/101?callback=gone") + c.query));
        EXPECT_EQ(scripts(), std::vector<std::string>{"oTmpl.gone(true)"});
        EXPECT_TRUE(ZVDataSourceManager::sharedInstance().getAllArticlesForCategoryID("101").empty());
        EXPECT_EQ(defaults.objectForKey("CatDownloaded"), Json::array({"102"}));
        EXPECT_EQ(ZVCache::sharedCache().hasSplashImageForPath(image, ZVCacheImageSplash), c.picturesKept);
    }
    // A category that was never kept: nothing is deleted and the page hears that.
    setArticles("103", Json::array({Json{{"item_id", "3"}}}));
    screen->page->clearHistory();
    EXPECT_FALSE(send("http://appsurl/delete/103?callback=gone"));
    EXPECT_EQ(scripts(), std::vector<std::string>{"oTmpl.gone(false)"});
    EXPECT_FALSE(ZVDataSourceManager::sharedInstance().getAllArticlesForCategoryID("103").empty());
    // Without a query it is not the command.
    EXPECT_TRUE(screen->shouldDeleteDownloadedIssueForRequest(*zvtest::bridgeCommand(platform::UrlRequest(platform::Url("http://appsurl/delete/101"))),
                                                              screen->page.get()));
}

// ---- refresh ----------------------------------------------------------------------------------------

TEST_F(IssueCommandsTest, RefreshesGoByTheirTypeAndLogWhatIsStillToCome) {
    platform::LogCapture log;
    std::shared_ptr<Json> lastFrame;
    setSettings(Json{{"iOS7backgroundFetch", Json{{"enable", "true"}}}});
    struct Case {
        const char* name;
        std::string query;
        std::function<void()> arrange;
        std::vector<std::string> answers;   // what the page hears
        const char* logged;                 // a line that must be logged ("" none)
        const char* statusCall;             // the cache-status call the server must get ("" none)
    } cases[] = {
        {"a document download runs", "type=1&callback=done",
         [] { ZLDocumentRequestHandler::sharedHandler().downloadIsInProgressStatus(true); },
         {"oTmpl.done({},{\"status\":\"false\",\"reason\":\"DocDownloadInProgress\"})"}, "", ""},
        {"offline: the retry alert and the message as a string", "type=1&cb=done",
         [this] { setOffline(); }, {"oTmpl.done(\""}, "", ""},
        {"type 3: the staged data, no overlay", "type=3&cb=done", [] {}, {"oTmpl.done("}, "", ""},
        {"type 1: cache status, then the update", "type=1&callback=done&w=&h=80&msg=Updating", [] {}, {},
         "", "cache/cacheStatus/"},
        {"type 0: the clean refresh", "type=0", [] {}, {}, "clean refresh: the content restarts from the server",
         "cache/cacheStatus/"},
        {"a tab", "type=5&tab=tab5&w=&h=80&msg=Updating", [] {}, {}, "", "cache/cacheStatus/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::AlertView::resetForTesting();
        platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
        app().setIsReachable(true);
        ZLDocumentRequestHandler::sharedHandler().downloadIsInProgressStatus(false);
        // The clean refresh of an earlier case restarts the content; each case starts settled.
        ZVDataSourceManager::sharedInstance().setIsAppReloading(false);
        log.clear();
        server->clearRequests();
        screen->page->clearHistory();
        c.arrange();
        EXPECT_FALSE(send("http://appsurl/refresh?" + c.query));
        // The frame is read as the command stores it: the overlay it lays out takes it once the
        // refresh shows its progress.
        lastFrame = app().refreshFrameDict();
        if (*c.statusCall) {
            ASSERT_TRUE(waitFor([&] {
                const auto r = server->requests();
                return std::any_of(r.begin(), r.end(), [&](const auto& x) { return x.path.find(c.statusCall) != std::string::npos; });
            }));
        }
        platform::DispatchQueue::awaitGlobalWork(10);
        loop->advance(1);
        for (const auto& answer : c.answers) EXPECT_TRUE(heard(answer)) << ::testing::PrintToString(scripts());
        if (c.answers.empty()) {
            EXPECT_TRUE(scripts().empty()) << ::testing::PrintToString(scripts());
        }
        if (*c.logged) {
            EXPECT_TRUE(log.contains(c.logged));
        }
        if (std::string(c.name).find("type 3") == 0) {
            EXPECT_FALSE(screen->reloadView);
        }
    }
    // The page's frame without the empty width, as the last refresh gave it.
    const auto frame = lastFrame;
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->contains("refreshViewWidth"));
    EXPECT_EQ((*frame)["refreshViewHeight"], "80");
    EXPECT_EQ((*frame)["refreshViewMsg"], "Updating");
    EXPECT_EQ(ZVDataSource::sharedInstance().getRefreshURL(), "http://appsurl/refresh?type=5&tab=tab5&w=&h=80&msg=Updating");
    // The offline case kept the request for the retry alert (tag 14).
    platform::AlertView::resetForTesting();
    setOffline();
    send("http://appsurl/refresh?type=1&cb=done");
    loop->drain();
    auto alert = platform::AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), 14);
    EXPECT_EQ(platform::textForKey(screen->backUpRequestInfo, "BackUpRequest"), "http://appsurl/refresh?type=1&cb=done");
}

}  // namespace
