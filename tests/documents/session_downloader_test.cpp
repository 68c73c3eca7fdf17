// The session downloader against real HTTP on 127.0.0.1: what counts as a downloaded file, what
// a failed or refused transfer leaves behind, encoding, and cancellation.

#include <gtest/gtest.h>

#include <httplib.h>

#include "support/ProcessState.h"

#include "download_recorder.h"
#include "support/SamplePublication.h"

#include "documents/ZLDocSessionDownloader.h"
#include "platform/FileUtil.h"

#include <thread>

namespace {

using platform::Json;

using Recorder = DownloadRecorder;

// Runs the downloader against the sample server, or against a raw server for broken answers, and
// reads the outcome from a shared recorder. Files go to a folder inside the temporary home.
class SessionDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::resetProcessState(loop, home);
        // A fatal assertion inside a helper only leaves that helper. The wrapper makes SetUp stop
        // as well, so that no test goes on without a server.
        ASSERT_NO_FATAL_FAILURE(zvtest::startSampleServer(server));
        folder = home->path() + "/docs";
        ASSERT_TRUE(platform::createDirectories(folder));
        recorder = std::make_shared<Recorder>();
    }
    void TearDown() override {
        downloader.reset();
        // Stopping makes listen_after_bind return, which lets the thread be joined. The thread
        // uses this fixture, and destroying a std::thread that is still joinable would end the
        // process.
        if (raw) raw->stop();
        if (rawThread.joinable()) rawThread.join();
        // Callbacks still queued run here, while the recorder and the sample server exist.
        loop->drain();
        server->stop();
        zvtest::releaseProcessState();
    }
    std::string documentURL(const std::string& name) const {
        return server->domainURL() + "documents/" + zvtest::samplePublication().netId + "/" + name;
    }
    // Builds a record that starts with status 2. The tests expect 4 in its place after success, 5
    // after failure and 6 after cancellation.
    Json record(const std::string& url, const std::string& name = "file") const {
        return Json{{kZLFileUrlKey, url}, {kZLFilePathKey, folder + "/" + name}, {kZLFileDownloadStatusKey, 2}};
    }
    // Downloads the records and waits for every one to end.
    void download(const Json& records) {
        downloader = std::make_shared<ZLDocSessionDownloader>(recorder, "s");
        downloader->downloadResources(records);
        // The wait compares the number of ended records with the number asked for and does not
        // clear the recorder, so a test that downloads more than once has to empty ended first.
        ASSERT_TRUE(loop->runUntil([&] { return recorder->ended.size() == records.size(); }, 30));
    }
    // A server of odd answers the sample server does not give.
    void startRawServer() {
        raw = std::make_unique<httplib::Server>();
        raw->Get("/to-file", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/hostname"); });
        raw->Get("/short.pdf", [](const httplib::Request&, httplib::Response& res) {
            // The answer announces 1000 bytes, but only the 23 bytes of the literal are written.
            res.set_content_provider(1000, "application/pdf", [](size_t, size_t, httplib::DataSink& sink) {
                sink.write("%PDF-1.4 only the start", 23);
                return false;  // the connection closes before the announced length
            });
        });
        // Binding is done on the calling thread, so rawPort is set before a test builds an address
        // from it, however late the new thread starts.
        rawPort = raw->bind_to_any_port("127.0.0.1");
        rawThread = std::thread([this] { raw->listen_after_bind(); });
        // The port is bound already: connections wait in its backlog until the server listens.
    }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    std::unique_ptr<sampleserver::SampleServer> server;
    std::unique_ptr<httplib::Server> raw;
    std::thread rawThread;
    int rawPort = 0;
    std::string folder;
    std::shared_ptr<Recorder> recorder;
    std::shared_ptr<ZLDocSessionDownloader> downloader;
};

TEST_F(SessionDownloaderTest, WholeAnswerIsWrittenToThePathWithItsSizeAndProgressOnTheMainThread) {
    ASSERT_NO_FATAL_FAILURE(download(Json::array({record(documentURL("annual-report.pdf"))})));
    ASSERT_EQ(recorder->ended.size(), 1u);
    EXPECT_EQ(recorder->ended[0].how, "succeeded");
    const auto& pdf = zvtest::samplePublication().documents.at("annual-report.pdf");
    EXPECT_EQ(platform::readFile(folder + "/file"), pdf);
    EXPECT_EQ(recorder->ended[0].record[kZLFileSizeKey], static_cast<long long>(pdf.size()));
    EXPECT_EQ(recorder->ended[0].record[kZLFileDownloadStatusKey], 4);
    ASSERT_FALSE(recorder->progress_.empty());
    // The last report has to be the full 100, whatever steps came before it.
    EXPECT_EQ(recorder->progress_.back(), 100.0f);
    EXPECT_TRUE(recorder->onMain);
    EXPECT_TRUE(downloader->operationComplete());
}

TEST_F(SessionDownloaderTest, FailedTransfersLeaveNoFileAndKeepAnEarlierCopy) {
    const std::string path = documentURL("annual-report.pdf");
    // The knob is matched against the path of the request, so this has to agree with the path in
    // the address that documentURL builds.
    const std::string route = "/6.0/documents/" + zvtest::samplePublication().netId + "/annual-report.pdf";
    ASSERT_NO_FATAL_FAILURE(startRawServer());
    const std::string rawRoot = "http://127.0.0.1:" + std::to_string(rawPort);
    // The first four cases keep the address and change the sample server's answer through a knob.
    // The last four have no knob and fail because of the address they ask for.
    const struct {
        const char* what;
        std::optional<sampleserver::RouteKnob> knob;
        std::string url;
    } cases[] = {
        {"404 page", sampleserver::RouteKnob{.path = route, .status = 404, .body = "<html>Not Found</html>", .contentType = "text/html"}, path},
        {"500", sampleserver::RouteKnob{.path = route, .status = 500}, path},
        {"empty body", sampleserver::RouteKnob{.path = route, .body = "", .contentType = "application/pdf"}, path},
        {"dropped connection", sampleserver::RouteKnob{.path = route, .drop = true}, path},
        {"short body", std::nullopt, rawRoot + "/short.pdf"},
        {"redirect to a file", std::nullopt, rawRoot + "/to-file"},
        {"no http address", std::nullopt, "file:///etc/hostname"},
        {"unknown document", std::nullopt, documentURL("missing.pdf")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A knob left from the previous case could still answer for the same route.
        server->clearRouteKnobs();
        if (c.knob) server->addRouteKnob(*c.knob);
        // With the old entry left in place, the wait in download would already see one ended
        // record for one request, and the checks would read the previous case's result.
        recorder->ended.clear();
        // An earlier copy under another name stays; the new path stays empty.
        ASSERT_TRUE(platform::writeFileAtomically(folder + "/earlier", "kept"));
        ASSERT_NO_FATAL_FAILURE(download(Json::array({record(c.url, "new")})));
        EXPECT_EQ(recorder->ended[0].how, "failed");
        // A failed record carries its status and a size of 0, and no DownloadError entry is added
        // to it.
        EXPECT_EQ(recorder->ended[0].record[kZLFileDownloadStatusKey], 5);
        EXPECT_EQ(recorder->ended[0].record[kZLFileSizeKey], 0);
        EXPECT_FALSE(recorder->ended[0].record.contains("DownloadError"));
        EXPECT_FALSE(platform::fileExists(folder + "/new"));
        EXPECT_EQ(platform::readFile(folder + "/earlier"), "kept");
        // Looks for leftovers of an unfinished transfer, whose names would contain ".part".
        for (const auto& e : std::filesystem::directory_iterator(folder))
            EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
    }
}

TEST_F(SessionDownloaderTest, OnlyANonEmptyFileAtThePathCountsAsDownloaded) {
    // The text differs from the document on the server, so an unwanted transfer would show in the
    // file's content and size.
    const std::string stored = "%PDF-1.4 stored\n%%EOF\n";
    ASSERT_TRUE(platform::writeFileAtomically(folder + "/stored", stored));
    ASSERT_TRUE(platform::writeFileAtomically(folder + "/empty", ""));
    // Forgets earlier requests, so that the count at the end covers this test's downloads only.
    server->clearRequests();
    ASSERT_NO_FATAL_FAILURE(download(Json::array(
        {record(documentURL("annual-report.pdf"), "stored"), record(documentURL("annual-report.pdf"), "empty")})));
    // The two records may end in either order, since one needs no transfer, so they are looked up
    // by path instead of by position.
    std::map<std::string, Json> byPath;
    for (const auto& e : recorder->ended) byPath[e.record[kZLFilePathKey]] = e.record;
    // No transfer; the record carries the kept file's size.
    EXPECT_EQ(byPath[folder + "/stored"][kZLFileSizeKey], static_cast<long long>(stored.size()));
    // An empty file does not count as a copy: it is fetched again, and the record carries the size
    // of the real document.
    EXPECT_EQ(byPath[folder + "/empty"][kZLFileSizeKey],
              static_cast<long long>(zvtest::samplePublication().documents.at("annual-report.pdf").size()));
    EXPECT_EQ(platform::readFile(folder + "/stored"), stored);
    // Two records but one request, the one for the empty file.
    EXPECT_EQ(server->requests().size(), 1u);
}

TEST_F(SessionDownloaderTest, AddressWithSpacesIsEncodedForTheRequest) {
    // Spaces become %20 in the path and in the query alike.
    EXPECT_EQ(ZLDocSessionDownloader::requestAddressFor("http://h/a b.pdf?x=1 2"), "http://h/a%20b.pdf?x=1%202");
    // An escape that is already there stays as it is. Encoding its percent sign again would give
    // %2520 and ask for another file.
    EXPECT_EQ(ZLDocSessionDownloader::requestAddressFor("http://h/a%20b.pdf"), "http://h/a%20b.pdf");
    EXPECT_FALSE(ZLDocSessionDownloader::requestAddressFor("javascript:alert(1)"));

    // The star saves the route from spelling out how the space appears in the request path.
    const std::string route = "/6.0/documents/" + zvtest::samplePublication().netId + "/annual*";
    server->addRouteKnob({.path = route, .body = "%PDF with a space\n%%EOF\n", .contentType = "application/pdf"});
    ASSERT_NO_FATAL_FAILURE(download(Json::array({record(documentURL("annual report.pdf"))})));
    EXPECT_EQ(recorder->ended[0].how, "succeeded");
    // The encoded form is used for the request alone; the record keeps the address it was given.
    EXPECT_EQ(recorder->ended[0].record[kZLFileUrlKey], documentURL("annual report.pdf"));
    EXPECT_EQ(platform::readFile(folder + "/file"), "%PDF with a space\n%%EOF\n");
}

TEST_F(SessionDownloaderTest, CancellingEndsEveryTransferAsCancelled) {
    const std::string route = "/6.0/documents/" + zvtest::samplePublication().netId + "/*";
    // The delay of 1500 ms keeps both answers back, so the transfers are still open when they are
    // cancelled right after the start.
    server->addRouteKnob({.path = route, .delayMs = 1500});
    downloader = std::make_shared<ZLDocSessionDownloader>(recorder, "s");
    downloader->downloadResources(Json::array({record(documentURL("annual-report.pdf"), "a"),
                                               record(documentURL("harbour-map.jpg"), "b")}));
    // Naming no particular download cancels both.
    downloader->cancelDownloadFor(std::nullopt);
    ASSERT_TRUE(loop->runUntil([&] { return recorder->ended.size() == 2; }, 10));
    for (const auto& e : recorder->ended) {
        EXPECT_EQ(e.how, "cancelled");
        EXPECT_EQ(e.record[kZLFileDownloadStatusKey], 6);
    }
    EXPECT_FALSE(platform::fileExists(folder + "/a"));
    EXPECT_FALSE(platform::fileExists(folder + "/b"));
}

}  // namespace
