// The connection downloader of systems older than 7.0, against real HTTP on 127.0.0.1: what
// counts as a downloaded file, the error of each refusal, what stays at the path (an earlier copy
// stays until the new one is whole; no empty file), encoding, cancellation, and the download
// manager handing a list to it.

#include <gtest/gtest.h>

#include <httplib.h>

#include <mutex>
#include <thread>

#include "support/ProcessState.h"

#include "download_recorder.h"

#include "documents/ZLDocURLDownloader.h"
#include "documents/ZLDocumentDownloadManager.h"
#include "networking/ZVDataSource.h"
#include "platform/FileUtil.h"
#include "platform/OperationQueue.h"
#include "platform/ui/Application.h"

namespace {

using platform::Json;

using Recorder = DownloadRecorder;

// Served by /doc.pdf and the /named routes. Its length is the size expected in the finished
// record.
const std::string kPdf = "%PDF-1.4 a whole document\n%%EOF\n";

// Each test runs against its own HTTP server on a free local port. The handlers run off the test's
// thread, while the recorder's reports are awaited by running the main loop.
class ConnectionDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fills both loop and home, so it has to come before the lines that use them.
        zvtest::resetProcessState(loop, home);
        // Any version below 7.0 makes the manager hand its list to connections instead of a
        // session downloader.
        platform::Application::shared().setSystemVersion("6.1");
        folder = home->path() + "/docs";
        ASSERT_TRUE(platform::createDirectories(folder));
        recorder = std::make_shared<Recorder>();
        // Makes the recorder also note the end of a list, as the entry "all" that the manager's
        // test waits for.
        recorder->recordsListEnd = true;
        server = std::make_unique<httplib::Server>();
        server->Get("/doc.pdf", [](const httplib::Request&, httplib::Response& res) { res.set_content(kPdf, "application/pdf"); });
        server->Get("/missing.pdf", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<html>not here</html>", "text/html");
        });
        // An HTML page at a .pdf address without an error status: here the content type has to
        // give the refusal.
        server->Get("/page.pdf", [](const httplib::Request&, httplib::Response& res) { res.set_content("<html></html>", "text/html"); });
        server->Get("/empty.pdf", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "application/pdf"); });
        server->Get("/short.pdf", [](const httplib::Request&, httplib::Response& res) {
            // Announces 1000 bytes, writes 600 and gives up by returning false, so the client sees
            // a body cut off in the middle.
            res.set_content_provider(1000, "application/pdf", [](size_t, size_t, httplib::DataSink& sink) {
                const std::string part(600, 'x');
                sink.write(part.data(), part.size());
                return false;  // the connection closes before the announced length
            });
        });
        server->Get("/unsized.pdf", [](const httplib::Request&, httplib::Response& res) {
            // Chunked, so the answer has no Content-Length and the downloader cannot know the size
            // beforehand. It is 10 bytes long.
            res.set_chunked_content_provider("application/pdf", [](size_t, httplib::DataSink& sink) {
                sink.write("%PDF-1.4 x", 10);
                sink.done();
                return true;
            });
        });
        // The library hands over the path already decoded, so a correctly encoded space arrives
        // here as a plain space.
        server->Get(R"(/named/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(pathsMutex);
            paths.push_back(req.path);
            res.set_content(kPdf, "application/pdf");
        });
        // Binding before the thread starts makes the port known at once and lets connections queue
        // up until the server accepts them.
        port = server->bind_to_any_port("127.0.0.1");
        serverThread = std::thread([this] { server->listen_after_bind(); });
        // Answered once the server listens (the request waits in the port's backlog until then):
        // a stop before that would be lost.
        ASSERT_TRUE(httplib::Client("127.0.0.1", port).Get("/doc.pdf"));
    }
    void TearDown() override {
        // The queue goes first, while the server, the loop and the home folder that its operations
        // use still exist.
        queue.reset();
        server->stop();
        // The test of an unreachable server has already joined the thread, and joining it a second
        // time would throw.
        if (serverThread.joinable()) serverThread.join();
        // Runs what is still queued on the main loop before the process state it may use is
        // released.
        loop->drain();
        zvtest::releaseProcessState();
    }
    // Joins the path as it stands, without encoding it. The encoding test relies on that to pass a
    // raw space.
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    // A record starts with status 2. The tests expect 4 after success, 5 or 8 after a failure and
    // 6 after a cancel.
    Json record(const std::string& address, const std::string& name = "file") const {
        return Json{{kZLFileUrlKey, address}, {kZLFilePathKey, folder + "/" + name}, {kZLFileDownloadStatusKey, 2}};
    }
    // Downloads one record on a queue and waits for its report.
    Recorder::Ended download(const Json& one) {
        // Drops earlier reports so that ended[0] below belongs to this download.
        recorder->ended.clear();
        queue = std::make_unique<platform::OperationQueue>("test");
        auto operation = std::make_shared<ZLDocURLDownloader>(one);
        // Set before the operation is queued, since it may start at once and would then have
        // nobody to report to.
        operation->setDelegate(recorder);
        queue->addOperation(operation);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. After a timeout the last line returns a default Ended, which the
        // caller's checks then reject.
        EXPECT_TRUE(loop->runUntil([&] { return !recorder->ended.empty(); }, 30));
        // The report may come before the operation has ended, so this wait comes before the caller
        // looks at the files.
        queue->waitUntilAllOperationsAreFinished();
        return recorder->ended.empty() ? Recorder::Ended{} : recorder->ended[0];
    }
    std::optional<std::string> fileAt(const std::string& name = "file") const { return platform::readFile(folder + "/" + name); }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    std::unique_ptr<httplib::Server> server;
    std::thread serverThread;
    int port = 0;
    std::string folder;
    std::shared_ptr<Recorder> recorder;
    std::unique_ptr<platform::OperationQueue> queue;
    // Guards paths, which the server's handlers fill and the test reads.
    std::mutex pathsMutex;
    std::vector<std::string> paths;
};

TEST_F(ConnectionDownloaderTest, AWholeAnswerReplacesTheFileAtItsPath) {
    ASSERT_TRUE(platform::writeFileAtomically(folder + "/file", "an older copy"));
    const auto ended = download(record(url("/doc.pdf")));
    EXPECT_EQ(ended.how, "succeeded");
    EXPECT_EQ(ended.record[kZLFileDownloadStatusKey], 4);
    EXPECT_EQ(ended.record[kZLFileSizeKey], static_cast<long long>(kPdf.size()));
    EXPECT_EQ(fileAt(), kPdf);
    ASSERT_FALSE(recorder->progress_.empty());
    EXPECT_EQ(recorder->progress_.back(), 100.0f);

    // Without an announced length any bytes count, and no percentage is made up.
    recorder->progress_.clear();
    const auto unsized = download(record(url("/unsized.pdf"), "unsized"));
    EXPECT_EQ(unsized.how, "succeeded");
    EXPECT_EQ(unsized.record[kZLFileSizeKey], 10);
    EXPECT_TRUE(recorder->progress_.empty());
}

TEST_F(ConnectionDownloaderTest, RefusedAndBrokenAnswersFailWithTheirErrorAndKeepTheOlderCopy) {
    // The code alone does not identify the failure: 404 stands both for the server's own status
    // and for an empty answer, and only the domain tells them apart. The HTML page is also the one
    // case with status 8 instead of 5.
    const struct {
        const char* path;
        int status;
        const char* domain;
        long code;
    } cases[] = {
        {"/missing.pdf", 5, "NSURLErrorDomain", 404},
        {"/page.pdf", 8, "com.zelvo.FileRestrictionError", 406},
        {"/short.pdf", 5, "com.zelvo.downloadError", 206},
        {"/empty.pdf", 5, "com.zelvo.networkError", 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Written again in each round, so a case that damaged the file cannot affect the next.
        ASSERT_TRUE(platform::writeFileAtomically(folder + "/file", "an older copy"));
        const auto ended = download(record(url(c.path)));
        EXPECT_EQ(ended.how, "failed");
        EXPECT_EQ(ended.record[kZLFileDownloadStatusKey], c.status);
        EXPECT_EQ(ended.error.domain, c.domain);
        EXPECT_EQ(ended.error.code, c.code);
        EXPECT_EQ(fileAt(), "an older copy") << "the older copy stays until a new one is whole";
        EXPECT_FALSE(fileAt("file.part")) << "nothing half-written is left";
    }
    // Without an older copy an empty answer leaves no empty file behind.
    std::remove((folder + "/file").c_str());
    EXPECT_EQ(download(record(url("/empty.pdf"))).how, "failed");
    EXPECT_FALSE(fileAt());
}

TEST_F(ConnectionDownloaderTest, AnAddressIsEncodedOnlyWhenItIsNotEncodedYet) {
    EXPECT_EQ(download(record(url("/named/a b.pdf"))).how, "succeeded");
    EXPECT_EQ(download(record(url("/named/c%20d.pdf"))).how, "succeeded");
    std::lock_guard lock(pathsMutex);
    // The raw space had to be encoded once and the second address left alone. Encoded again,
    // "c%20d" would have been sent as "c%2520d" and would arrive here as "/named/c%20d.pdf".
    EXPECT_EQ(paths, (std::vector<std::string>{"/named/a b.pdf", "/named/c d.pdf"})) << "never %2520";
}

TEST_F(ConnectionDownloaderTest, ACancelledOrUnreachableDownloadReportsSoAndLeavesNothing) {
    auto waiting = std::make_shared<ZLDocURLDownloader>(record(url("/doc.pdf")));
    waiting->setDelegate(recorder);
    // The operation was not put on a queue, so the cancelled report has to come from cancel itself
    // and not from a run.
    waiting->cancel();
    ASSERT_TRUE(loop->runUntil([&] { return !recorder->ended.empty(); }, 5));
    EXPECT_EQ(recorder->ended[0].how, "cancelled");
    EXPECT_EQ(recorder->ended[0].record[kZLFileDownloadStatusKey], 6);

    // A connection that fails while the network does not answer is the one the manager knows.
    server->stop();
    // Joined here, so the server is down for certain before the next download starts. TearDown
    // checks joinable for this reason.
    serverThread.join();
    // Points the reachability check at the stopped server too. The failed connection is then
    // reported as a missing network, with code 599.
    ZVDataSource::sharedInstance().setReachabilityProbeURL(url("/"));
    const auto ended = download(record(url("/doc.pdf")));
    EXPECT_EQ(ended.how, "failed");
    EXPECT_EQ(ended.error.domain, "com.zelvo.networkError");
    EXPECT_EQ(ended.error.code, 599);
    EXPECT_FALSE(fileAt());
}

TEST_F(ConnectionDownloaderTest, TheManagerHandsOlderSystemsListsToConnectionsAndEndsTheListOnce) {
    auto manager = ZLDocumentDownloadManager::initWithDelegate(recorder);
    manager->downloadResources(Json::array({record(url("/doc.pdf"), "one"), record(url("/missing.pdf"), "two"),
                                            record("no address", "three")}));
    // Waits for the end of the list and not for a number of files, so a second end or a late
    // report would show in the comparison below.
    ASSERT_TRUE(loop->runUntil([&] { return !recorder->ended.empty() && recorder->ended.back().how == "all"; }, 30));
    EXPECT_FALSE(manager->docDownloader) << "no session downloader below 7.0";
    std::vector<std::string> hows;
    for (const auto& e : recorder->ended) hows.push_back(e.how);
    // The downloads may end in different orders, so their outcomes are sorted. The last entry
    // stays out of the sort, which keeps the proof that "all" came after the three files.
    std::sort(hows.begin(), hows.end() - 1);
    // The two failures are the 404 and the record whose address is no address. Neither keeps the
    // first file from arriving.
    EXPECT_EQ(hows, (std::vector<std::string>{"failed", "failed", "succeeded", "all"}));
    EXPECT_EQ(fileAt("one"), kPdf);
}

}  // namespace
