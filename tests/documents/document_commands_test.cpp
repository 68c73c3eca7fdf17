// The document commands of template pages, sent by a page of the top screen through the route
// table, against the sample server: where the answers go, each refusal with its reason and its
// timing, the queue of running downloads, and a document kept, listed and archived.

#include "core/ZVBridgeCommandUrl.h"
#include "support/BridgeCommandForTests.h"
#include "templates/screen/screen_fixture.h"

#include "support/SamplePublication.h"

#include "appshell/ZVMainWindow.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVLocalizedString.h"
#include "documents/ZLDatabaseManager.h"
#include "documents/ZLDocumentAnalyticsManager.h"
#include "documents/ZLDocumentBridgeHandlers.h"
#include "documents/ZLDocumentDBManager.h"
#include "documents/ZLDocumentManager.h"
#include "documents/ZLDocumentRequestHandler.h"
#include "engagement/AnalyticDelegate.h"
#include "engagement/AnalyticsServiceClients.h"
#include "platform/DispatchQueue.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "screens/ZVCustomWebPage.h"
#include "screens/ZVScreenFactory.h"
#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVHeldCommands.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "documents/recording_sender.h"

namespace {

using platform::Json;
using zvtest::RecordingSender;

// Commands go in through send() as a link click in the article page, and answers come back as
// scripts in that page's history, which pageAnswers() turns into names and JSON. Downloads run
// through the shared request handler, so a test waits for its queue to empty before it looks at
// files, records or events. Records are checked through a database manager of the fixture's own.
class DocumentCommandsTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        installDocumentBridgeHandlers();
        // A fatal assertion inside a helper only returns from that helper. The wrapper ends SetUp
        // as well, before the lines below use a server that did not start.
        ASSERT_NO_FATAL_FAILURE(zvtest::startSampleServer(server));
        screen = push("ArticlePage", server->domainURL() + "article/40374/101");
        screen->view();
        screen->page->setDelegate(screen.get());
        screen->page->loadHTMLString("<html><body>page</body></html>", platform::Url());
        // The page's own load has to be finished before a test sends its first command, so that
        // nothing of it is left in the loop.
        loop->drain();
        // Events go to the fixture's recorder from here on. The manager holds a plain pointer to a
        // member, which is why TearDown has to take it back before the fixture is destroyed.
        ZLDocumentAnalyticsManager::setSenderForTesting(&sender);
    }
    void TearDown() override {
        ZLDocumentAnalyticsManager::setSenderForTesting(nullptr);
        screen->page->setDelegate(nullptr);
        // The handlers installed in SetUp belong to the route table, which outlives a test.
        // Without the reset they would still be there for the next one.
        ZVBridgeRouteTable::resetHandlers();
        ScreenTest::TearDown();
        server->stop();
    }

    // The domain URL ends in a slash, as the paths are appended to it directly. route() gives the
    // same document as the path under which the sample server takes its knobs and lists its
    // requests, so the two must keep the same "documents/40374/" part.
    std::string documentURL(const std::string& name) const { return server->domainURL() + "documents/40374/" + name; }
    std::string route(const std::string& name) const { return "/6.0/documents/40374/" + name; }
    // A download command for a document of the sample server.
    std::string download(const std::string& name, const std::string& more = "") const {
        // The answers of such a command arrive under "cb" and the refusals under "fail", names the
        // helpers below rely on. What is passed as "more" lands after the callbacks, so "&x=2" is
        // a parameter of the command and not a part of the document's address.
        return "http://appsurl/document/download?url=" + documentURL(name) + "&callback=cb&failureCallback=fail" + more;
    }
    // Gives back what the page decides about the load: false means that the command was taken and
    // the page does not navigate.
    bool send(const std::string& url) { return screen->page->simulatePageLoad(url, platform::NavigationType::LinkClicked); }
    std::vector<std::string> scripts() const { return screen->page->scriptHistory(); }
    // Every answer of the page in its order: the callback's name and the JSON inside
    // "oTmpl.<name>('…')".
    std::vector<std::pair<std::string, Json>> pageAnswers() const {
        // Walks the whole history and keeps its order across callbacks, which answers() loses by
        // filtering on one name. A script of another form, or one whose text is not JSON, is
        // skipped, so a count of answers does not cover those.
        std::vector<std::pair<std::string, Json>> found;
        for (const auto& s : scripts()) {
            const size_t open = s.find("('");
            if (!s.starts_with("oTmpl.") || open == std::string::npos || !s.ends_with("')")) continue;
            // The 4 takes off the two characters of "('" and the two of "')". For "oTmpl.cb('{}')"
            // the size is 14 and open is 8, so the text is 14 - 8 - 4 = 2 characters from position
            // 10, and the name is the 2 characters from position 6.
            std::string text = s.substr(open + 2, s.size() - open - 4);
            std::string unquoted;
            // Undoes the quoting of the script string: a backslash is dropped and the character
            // after it is taken as it is, so \' gives a quote and a doubled backslash gives one. A
            // backslash at the very end has nothing to quote and stays.
            for (size_t i = 0; i < text.size(); ++i) unquoted += text[i] == '\\' && i + 1 < text.size() ? text[++i] : text[i];
            if (auto json = platform::parseJson(unquoted)) found.emplace_back(s.substr(6, open - 6), *json);
        }
        return found;
    }
    std::vector<Json> answers(const std::string& name) const {
        std::vector<Json> found;
        for (auto& [callback, json] : pageAnswers())
            if (callback == name) found.push_back(json);
        return found;
    }
    std::vector<std::string> failureReasons() const {
        std::vector<std::string> reasons;
        // Reads the callback named "fail" alone, and expects data.failureReason in every answer
        // there. A command sent with another failure callback does not show up here.
        for (const auto& a : answers("fail")) reasons.push_back(a["data"]["failureReason"]);
        return reasons;
    }
    bool waitForQueueToEmpty() {
        // Runs the main loop until the shared queue is empty, for at most 30 seconds, and says
        // whether it got there. A queue that was empty from the start counts too, so a test that
        // needs a real transfer has to check its result as well.
        return loop->runUntil([] { return ZLDocumentRequestHandler::sharedHandler().requestQueue().empty(); }, 30);
    }
    static ZLDocumentRequestHandler& router() { return ZLDocumentRequestHandler::sharedHandler(); }
    void setOnline() {
        // Both switches have to be set, the app's own flag and the status the platform reports, to
        // undo setOffline().
        app().setIsReachable(true);
        platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
    }
    // The "downloadStatus" that document/info answers for the file (and ids).
    std::string infoStatus(const std::string& name, const std::string& more = "") {
        // The history is wiped so that an earlier answer is not taken for this one. A test must
        // therefore read the answers it still needs before it asks for a status.
        screen->page->clearHistory();
        send("http://appsurl/document/info?url=" + documentURL(name) + "&callback=info" + more);
        loop->drain();
        const auto found = answers("info");
        // The placeholder keeps a page that got no answer apart from a status that is an empty
        // text.
        return found.empty() ? "(no answer)" : platform::textForKey(found.back()["data"], "downloadStatus");
    }
    // One number for each record that carries this address, so the length matters as much as the
    // values: {4, 4} is one file kept for two articles, and an empty list means that the document
    // has no record.
    std::vector<int> recordStatuses(const std::string& name) {
        std::vector<int> statuses;
        for (const auto& r : db.fileInfoFromDb(Json{{"fileUrl", documentURL(name)}}).value_or(Json::array()))
            statuses.push_back(static_cast<int>(platform::integerValue(r["status"])));
        return statuses;
    }
    // Entries of the document folder that are bodies on their way or temporary folders.
    static std::vector<std::string> leftovers() {
        std::vector<std::string> found;
        std::error_code error;
        // With the error argument a missing folder gives an empty walk instead of an exception, so
        // after a failed first download without a folder the list is simply empty.
        for (const auto& e : std::filesystem::directory_iterator(ZLDocumentManager::documentFolderPath(), error)) {
            const std::string name = e.path().filename().string();
            // ".part" is looked for anywhere in the name, as a temporary file may carry more
            // behind it, such as "x.pdf.part.part-x1Y2z3". The walk does not go into folders, so a
            // "temp" folder counts once whatever it holds.
            if (name.find(".part") != std::string::npos || name.starts_with("temp")) found.push_back(name);
        }
        return found;
    }
    // A new run of the program on the same home.
    void restart() {
        // The shared objects are dropped and made anew, while the files and records under the home
        // stay. The app object loses its navigation controller and its reachability with them, so
        // both are set again before a command can run. The screen and its page are kept.
        zvtest::resetSharedInstances(loop);
        app().setNavController(nav);
        app().setIsReachable(true);
        installDocumentBridgeHandlers();
        screen->page->clearHistory();
    }
    // Counts requests that reached the server, also those answered with an error. A download
    // refused in the app or served from disk adds nothing, which is how tests tell a new fetch
    // from a kept file.
    size_t transfersOf(const std::string& name) const {
        size_t count = 0;
        for (const auto& r : server->requests()) count += r.path == route(name);
        return count;
    }

    RecordingSender sender;
    std::unique_ptr<sampleserver::SampleServer> server;
    std::shared_ptr<TestScreen> screen;
    // Reads and writes the records without going through the router, so a test can plant a record
    // or check one that the page was not told of.
    ZLDocumentDBManager db;
};

TEST_F(DocumentCommandsTest, PageKeepsTheSamplePdfAndANewProcessListsItWithTheServerStopped) {
    EXPECT_FALSE(send(download("annual-report.pdf")));
    // The request is in the queue as soon as the command returns, before the loop has turned.
    EXPECT_TRUE(router().downloadIsInProgress());
    ASSERT_TRUE(waitForQueueToEmpty());
    EXPECT_FALSE(router().downloadIsInProgress());

    // The percentages as they come (the start, state 2, has no answer of its own), then state 4.
    const auto states = answers("cb");
    ASSERT_GE(states.size(), 2u);
    // "status" 1 is the page's sign of success and has nothing to do with the 4 in the record
    // below, which is the stored state of a finished download.
    EXPECT_EQ(states.back(), (Json{{"progress", 100}, {"status", 1}, {"data", ""}}));
    // Equal neighbours are allowed, since the same percentage may be told twice. Going backwards
    // is not.
    for (size_t i = 1; i < states.size(); ++i) EXPECT_LE(states[i - 1]["progress"], states[i]["progress"]);
    EXPECT_TRUE(failureReasons().empty());

    const auto stored = ZLDocumentManager().getFilePathFor(documentURL("annual-report.pdf"), std::nullopt);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->ends_with("_@$#_annual-report.pdf"));
    EXPECT_EQ(platform::readFile(*stored), zvtest::samplePublication().documents.at("annual-report.pdf"));
    const auto records = db.fileInfoFromDb(Json{{"fileUrl", documentURL("annual-report.pdf")}});
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ(records->at(0)["status"], 4);
    EXPECT_EQ(records->at(0)["fileLocalPath"], *stored);

    // Events: the download's start, then its end with the status and the time it took.
    ASSERT_TRUE(loop->runUntil([&] { return sender.taken().size() == 2; }, 10));
    const auto events = sender.taken();
    EXPECT_EQ(events[0].first, "ZelvoEventFileDownloadBegin");
    EXPECT_EQ(events[1].first, "ZelvoEventFileDownload");
    EXPECT_EQ(events[1].second["ZelvoEventDownloadStatus"], "succeeded");
    EXPECT_EQ(events[1].second["ZelvoEventFileUrl"], documentURL("annual-report.pdf"));
    EXPECT_TRUE(events[1].second.contains("ZelvoEventTimeSpent"));

    // A restart with the server gone: the records still list the document.
    server->stop();
    // The steps of restart() without marking the app reachable: the list has to come from the
    // records alone.
    zvtest::resetSharedInstances(loop);
    app().setNavController(nav);
    installDocumentBridgeHandlers();
    screen->page->clearHistory();
    send("http://appsurl/listFileInfo?callback=files");
    loop->drain();
    const auto listed = answers("files");
    ASSERT_EQ(listed.size(), 1u);
    ASSERT_EQ(listed[0]["data"].size(), 1u);
    EXPECT_EQ(listed[0]["data"][0]["downloadStatus"], "succeeded");
    EXPECT_EQ(listed[0]["data"][0]["fileUrl"], documentURL("annual-report.pdf"));

    // The same document again is already here: state 6, no transfer.
    screen->page->clearHistory();
    send(download("annual-report.pdf"));
    ASSERT_TRUE(waitForQueueToEmpty());
    // One answer and no percentages before it. The server is stopped by now, so this success can
    // only rest on the file on disk.
    EXPECT_EQ(answers("cb"), std::vector<Json>{(Json{{"progress", 100}, {"status", 1}, {"data", ""}})});
}

TEST_F(DocumentCommandsTest, TheRunsAnalyticsSenderRecordsTheDownloadsEventsInTheAnalyticsFile) {
    // The sender the app settings choose (the Omniture step without "analytics" settings), whose
    // local client appends to analytics.jsonl.
    ZLDocumentAnalyticsManager::setSenderForTesting(nullptr);
    send(download("annual-report.pdf"));
    ASSERT_TRUE(waitForQueueToEmpty());
    std::vector<Json> lines;
    // Starts again from the top of the file on each call, and so clears the lines first, or each
    // turn of the loop would add the earlier events again. A line that does not parse yet, because
    // it is still being written, is left out and picked up by a later call.
    auto read = [&] {
        lines.clear();
        const std::string text = platform::readFile(ZVAnalyticsClients::logPath()).value_or("");
        for (size_t start = 0; start < text.size();) {
            const size_t end = text.find('\n', start);
            // Without a line break at the end of the file, end is npos and the length becomes
            // huge. substr cuts it to what is left, so the last line is still read before the loop
            // breaks.
            if (auto line = platform::parseJson(text.substr(start, end - start)); line && line->is_object())
                lines.push_back(*line);
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return lines.size() >= 2;
    };
    ASSERT_TRUE(loop->runUntil(read, 10)) << lines.size();
    std::vector<std::string> seen;
    for (const Json& line : lines) {
        const Json params = line.value("parameters", Json::object());
        seen.push_back(platform::textForKey(line, "service") + " " + platform::textForKey(line, "event") + " " +
                       (platform::textForKey(params, "ZelvoEventFileUrl") == documentURL("annual-report.pdf") ? "pdf" : "?") +
                       " " + platform::textForKey(params, "ZelvoEventDownloadStatus"));
    }
    // The order in which the two events are written is not part of the check. After sorting, the
    // end comes before the start, because the space behind "Download" sorts before the "B" of
    // "DownloadBegin". The start event has no status, hence the blank at the end of its text.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"omniture ZelvoEventFileDownload pdf succeeded",
                                              "omniture ZelvoEventFileDownloadBegin pdf "}));
}

// The rows share one fixture, so each arranges its obstacle, sends its command and has everything
// undone before the next.
TEST_F(DocumentCommandsTest, RefusalsReachTheFailureCallbackWithTheirReason) {
    const struct {
        const char* what;
        std::function<void()> arrange;
        std::string command;
        const char* reason;
        // Zero means that the answer is there when the command returns, a positive value is a
        // delay on the test's clock, and a negative one stands for a real transfer whose length is
        // not known.
        double after;  // seconds until the answer
    } cases[] = {
        {"no id", [] {}, "http://appsurl/document/download?callback=cb&failureCallback=fail", "resourceDownloadFailed", 0},
        {"file type not allowed", [] {}, download("reading-notes"), "requestedFileIsRestrictedToDownload", 0},
        {"name leading out of the folder", [] {}, download("annual-report.pdf", "&name=..%2Fx"), "resourceDownloadFailed", 0},
        {"address of another scheme", [] {},
         "http://appsurl/document/download?url=file%3A%2F%2F%2Fetc%2Fpasswd.pdf&failureCallback=fail", "resourceDownloadFailed", 0},
        {"incremental fetch", [] { app().setIsIncrementalFetchInProgress(true); }, download("annual-report.pdf"),
         "IncrementalFetchInProgress", 0},
        {"offline", [this] { setOffline(); }, download("annual-report.pdf"), "offline", 2.0},
        {"transfer fails", [this] { server->addRouteKnob({.path = route("annual-report.pdf"), .status = 500}); },
         download("annual-report.pdf"), "resourceDownloadFailed", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        screen->page->clearHistory();
        EXPECT_FALSE(send(c.command));
        if (c.after > 0) {
            // With 2.0 the clock first moves 1.9 seconds, where there must be no answer yet, and
            // then the last 0.1, where it must be there. This pins the delay from both sides.
            loop->advance(c.after - 0.1);
            EXPECT_TRUE(failureReasons().empty());
            loop->advance(0.1);
        } else if (c.after < 0) {
            ASSERT_TRUE(loop->runUntil([&] { return !failureReasons().empty(); }, 20));
        }
        EXPECT_EQ(failureReasons(), std::vector<std::string>{c.reason});
        const auto answer = answers("fail").at(0);
        EXPECT_EQ(answer["status"], 0);
        // The failure carries the whole command back, by which the page can tell which of its
        // requests was refused.
        EXPECT_EQ(answer["data"]["request"], c.command);
        // A refusal also has to leave the queue. A request that stayed there would make the router
        // look busy and block later downloads.
        ASSERT_TRUE(waitForQueueToEmpty());
        EXPECT_FALSE(router().downloadIsInProgress());
        // Nothing is stored at 4 after a refusal.
        const auto records = db.fileInfoFromDb(std::nullopt);
        for (const auto& r : records.value_or(Json::array())) EXPECT_NE(r["status"], 4);
        // All obstacles are removed whichever row set one, so a row does not depend on those
        // before it.
        app().setIsIncrementalFetchInProgress(false);
        app().setIsReachable(true);
        platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
        server->clearRouteKnobs();
    }
    EXPECT_TRUE(ZLDocumentManager().listofFiles().empty());
}

TEST_F(DocumentCommandsTest, WhileADownloadRunsSecondDownloadsAndArchivesAreRefusedAndDuplicatesIgnored) {
    // Switches the download queue off, so that a second document is refused while one is running.
    setSettings(Json{{"documentDownload", {{"queueEnabled", 0}}}});
    // The delay keeps the first transfer running while the commands below are sent. They are all
    // sent before the loop turns again.
    server->addRouteKnob({.path = route("annual-report.pdf"), .delayMs = 700});
    EXPECT_FALSE(send(download("annual-report.pdf")));
    ASSERT_TRUE(router().downloadIsInProgress());

    screen->page->clearHistory();
    send(download("annual-report.pdf"));  // the same URL: ignored, no answer
    send(download("harbour-map.jpg"));
    send(download("harbour-map.jpg", "&viewer=photo"));  // with a viewer: dropped without answer
    send("http://appsurl/document/archive?failureCallback=fail");
    send("http://appsurl/document/refresh?artId=5&failureCallback=fail");
    // Five commands give three answers, in the order sent: the map, the archive and the refresh.
    // The repeated report and the map with a viewer leave no trace.
    EXPECT_EQ(failureReasons(), (std::vector<std::string>{"multipleDownloadNotAllowed", "archiveBlockedDueToDownloadInProgress",
                                                          "multipleDownloadNotAllowed"}));
    // The refused and ignored commands did not enter the queue, which still holds the first
    // download alone.
    EXPECT_EQ(router().requestQueue().size(), 1u);
    ASSERT_TRUE(waitForQueueToEmpty());

    // With multiple downloads allowed by the app settings a second one starts.
    setSettings(Json{{"documentDownload", {{"queueEnabled", 1}}}});
    server->addRouteKnob({.path = route("harbour-map.jpg"), .delayMs = 300});
    screen->page->clearHistory();
    // The report is on disk already from the first half, yet its request passes through the queue
    // like the other, so the queue holds two right after sending.
    send(download("annual-report.pdf", "&x=2"));
    send(download("harbour-map.jpg"));
    EXPECT_EQ(router().requestQueue().size(), 2u);
    EXPECT_TRUE(failureReasons().empty());
    ASSERT_TRUE(waitForQueueToEmpty());
}

TEST_F(DocumentCommandsTest, CancelStopsTheTransferAndThePageHearsStateFive) {
    // Long enough for the cancel to arrive while the server is still holding its answer back.
    server->addRouteKnob({.path = route("annual-report.pdf"), .delayMs = 1500});
    send(download("annual-report.pdf"));
    screen->page->clearHistory();
    EXPECT_FALSE(send("http://appsurl/document/cancel?url=" + documentURL("annual-report.pdf")));
    ASSERT_TRUE(waitForQueueToEmpty());
    EXPECT_FALSE(router().downloadIsInProgress());
    const auto states = answers("cb");
    ASSERT_FALSE(states.empty());
    // A cancel is told through the normal callback and not through the failure callback.
    EXPECT_EQ(states.back()["data"]["downloadStatus"], "cancelled");
    EXPECT_FALSE(ZLDocumentManager().isFileExistsWithMD5Prefix(documentURL("annual-report.pdf")));
    // The record is not removed but stays with state 6, which does not stop the later request for
    // the same file.
    EXPECT_EQ(db.fileInfoFromDb(std::nullopt)->at(0)["status"], 6);
    ASSERT_TRUE(loop->runUntil([&] { return sender.taken().size() == 2; }, 10));
    EXPECT_EQ(sender.taken()[1].first, "ZelvoEventFileDownload");
    // The analytics event spells the status "Cancelled" with a capital, the page's answer above
    // "cancelled". The two are separate texts and must not be merged.
    EXPECT_EQ(sender.taken()[1].second["ZelvoEventDownloadStatus"], "Cancelled");

    // The file can be asked for again.
    server->clearRouteKnobs();
    send(download("annual-report.pdf"));
    ASSERT_TRUE(waitForQueueToEmpty());
    EXPECT_TRUE(ZLDocumentManager().isFileExistsWithMD5Prefix(documentURL("annual-report.pdf")));
}

TEST_F(DocumentCommandsTest, AnswersGoToThePageThatAskedWhicheverScreenIsOnTop) {
    // The asking page lies under another screen (a page asking while it loads, a download that
    // ends after the reader moved on); the toolbar and the top screen's page are on screen.
    auto toolbar = std::make_shared<ZVCustomWebPage>();
    ZVDataSourceManager::sharedInstance().setToolBarWebPageView(toolbar);
    // The toolbar's page is read through its headless type, because only that has the script
    // history in which a stray answer would show.
    auto* toolbarPage = dynamic_cast<platform::HeadlessWebView*>(toolbar->webView());
    ASSERT_TRUE(toolbarPage);
    auto top = push("ArticlePage", server->domainURL() + "article/40374/102");
    top->view();
    top->page->setDelegate(top.get());
    top->page->loadHTMLString("<html><body>top</body></html>", platform::Url());
    loop->drain();
    ASSERT_EQ(nav->topViewController(), top.get());
    // Gives the info command something to answer, so that the page below gets a real status for
    // category 102.
    ASSERT_TRUE(db.addCategoryInfoInDb({{"categoryId", 102}, {"status", 4}, {"createdAt", "c102"}}));
    toolbarPage->clearHistory();

    // An answer at once, a delayed refusal and the states of a running download.
    EXPECT_FALSE(send("http://appsurl/document/info?catId=102&callback=kept"));
    // Covers the three ways an answer can travel: at once, from a timer after 2.0 seconds, and
    // from a transfer. Each has to find its way back to the asking page by itself, as the top
    // screen is another one throughout.
    setOffline();
    EXPECT_FALSE(send(download("harbour-map.jpg")));
    loop->advance(2.0);
    setOnline();
    EXPECT_FALSE(send(download("annual-report.pdf")));
    ASSERT_TRUE(waitForQueueToEmpty());
    loop->drain();

    ASSERT_EQ(answers("kept").size(), 1u);
    EXPECT_EQ(answers("kept")[0]["data"]["102"]["downloadStatus"], "succeeded");
    EXPECT_EQ(failureReasons(), std::vector<std::string>{"offline"});
    ASSERT_FALSE(answers("cb").empty());
    EXPECT_EQ(answers("cb").back()["progress"], 100);
    EXPECT_TRUE(top->page->scriptHistory().empty());
    EXPECT_TRUE(toolbarPage->scriptHistory().empty());

    // The top page asks for itself: it alone hears.
    screen->page->clearHistory();
    // Sent to the top page directly, because send() goes to the page of the fixture's screen.
    top->page->simulatePageLoad("http://appsurl/document/info?catId=102&callback=kept", platform::NavigationType::Other);
    loop->drain();
    EXPECT_EQ(top->page->scriptHistory().size(), 1u);
    EXPECT_TRUE(scripts().empty());
    EXPECT_TRUE(toolbarPage->scriptHistory().empty());

    // A page that closed before its answer came hears nothing, and nothing else does.
    {
        // The page has its only owner inside these braces and is destroyed at their end, while its
        // offline refusal is still 2.0 seconds away. The router must neither keep the page alive
        // nor hand the answer to another one.
        auto gone = std::make_shared<platform::HeadlessWebView>();
        setOffline();
        // Handed to the router directly, since this page belongs to no screen that would route the
        // command.
        router().documentRequest(*zvtest::bridgeCommand(platform::UrlRequest(platform::Url(download("tide-notes.txt")))), gone.get());
        setOnline();
    }
    top->page->clearHistory();
    loop->advance(2.0);
    EXPECT_TRUE(top->page->scriptHistory().empty());
    EXPECT_TRUE(scripts().empty());
    EXPECT_TRUE(toolbarPage->scriptHistory().empty());

    // In the background no page hears anything.
    auto& application = platform::Application::shared();
    application.becomeActive();
    application.enterBackground();
    // In the foreground both commands are answered, the first with the stored records and the
    // second with a refusal for its missing address. An empty history therefore shows that the
    // background silences them.
    send("http://appsurl/document/info?callback=cb");
    send("http://appsurl/document/download?failureCallback=fail");
    loop->drain();
    EXPECT_TRUE(scripts().empty());
    // The top screen and the toolbar are locals of this test, so the page and the shared data
    // source must let go of them before it ends.
    top->page->setDelegate(nullptr);
    ZVDataSourceManager::sharedInstance().setToolBarWebPageView(nullptr);
}

TEST_F(DocumentCommandsTest, RowsInTheirOrder) {
    // The router is called directly with a page of its own, which shows its return value and what
    // it writes into the calling page, apart from the screen and its delegate.
    platform::HeadlessWebView caller;
    const struct {
        std::string url;
        bool goesOn;           // the page router goes on testing
        size_t callerScripts;  // answers in the calling page itself
    } cases[] = {
        {"http://appsurl/document/downloadedInfo?callback=list", false, 1},
        {"http://appsurl/notifPopup?msg=Hello&url=", true, 0},
        {"http://appsurl/listFileInfo?callback=files", true, 0},
        {"http://appsurl/documentviewer?docLink=http%3A%2F%2Fh%2Fa.pdf&viewer=pdfviewer", false, 0},
        {"http://appsurl/pdf?url=x", false, 0},
        {"http://appsurl/document/info", false, 0},
        {"http://appsurl/other", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        caller.clearHistory();
        EXPECT_EQ(router().documentRequest(*zvtest::bridgeCommand(platform::UrlRequest(platform::Url(c.url))), &caller), c.goesOn);
        // Read right after the call, before the loop turns, so it counts what was answered on the
        // spot. The stored documents are listed at once, while the answer to listFileInfo is not
        // there yet and counts as 0.
        EXPECT_EQ(caller.scriptHistory().size(), c.callerScripts);
        EXPECT_TRUE(router().requestQueue().empty());
    }
}

TEST_F(DocumentCommandsTest, InfoArchiveAndTheListsOfWhatIsStored) {
    // The report is filed under category 5 and article 50 and the map below under neither. This
    // difference is what the filtered list further down depends on.
    send(download("annual-report.pdf", "&catId=5&artId=50"));
    ASSERT_TRUE(waitForQueueToEmpty());
    send(download("harbour-map.jpg"));
    ASSERT_TRUE(waitForQueueToEmpty());
    ASSERT_TRUE(db.addCategoryInfoInDb({{"categoryId", 5}, {"status", 4}, {"createdAt", "c5"}}));
    // State 3 comes out as "partial" in the answer. The record is added without a time of its own,
    // and the article's "timestamp" in the expected data is the category's "c5".
    ASSERT_TRUE(db.addArticleInfoInDb({{"categoryId", 5}, {"articleId", 50}, {"status", 3}}));

    const struct {
        std::string command;
        const char* callback;
        Json data;
    } cases[] = {
        {"http://appsurl/document/info?url=" + documentURL("harbour-map.jpg") + "&callback=a", "a",
         Json{{"fileUrl", documentURL("harbour-map.jpg")}, {"downloadStatus", "succeeded"}}},
        {"http://appsurl/document/info?url=" + documentURL("nothing.pdf") + "&callback=b", "b",
         Json{{"fileUrl", documentURL("nothing.pdf")}, {"downloadStatus", "unknown"}}},
        {"http://appsurl/document/info?callback=c", "c",
         Json{{"5", {{"downloadStatus", "succeeded"}, {"timestamp", "c5"}, {"50", {{"downloadStatus", "partial"}, {"timestamp", "c5"}}}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        send(c.command);
        loop->drain();
        // Each row has its own callback name, so the answers can be told apart without clearing
        // the history between the rows.
        ASSERT_EQ(answers(c.callback).size(), 1u);
        EXPECT_EQ(answers(c.callback)[0]["data"], c.data);
    }

    // The page's own spelling "cateoryId" selects; "categoryId" does not.
    send("http://appsurl/listFileInfo?cateoryId=5&callback=one");
    send("http://appsurl/listFileInfo?categoryId=5&callback=all");
    loop->drain();
    // The filter finds the report, the one document stored with category 5. The unknown spelling
    // is ignored and brings both documents.
    EXPECT_EQ(answers("one").at(0)["data"].size(), 1u);
    EXPECT_EQ(answers("all").at(0)["data"].size(), 2u);

    send("http://appsurl/document/downloadedInfo?callback=stored");
    // This command answers before it returns, so the loop is not turned first. Its answer is a
    // bare list, without the "data" around it that the other commands use.
    const auto stored = answers("stored").at(0);
    ASSERT_EQ(stored.size(), 2u);
    std::set<std::string> names;
    // Collected into a set because the order of the stored files is not promised. The names are
    // the documents' own, without the prefix they carry on disk.
    for (const auto& entry : stored) names.insert(entry["name"].get<std::string>());
    EXPECT_EQ(names, (std::set<std::string>{"annual-report.pdf", "harbour-map.jpg"}));

    // Archiving one file answers state 8 and deletes it; archiving everything empties records and folder.
    send("http://appsurl/document/archive?url=" + documentURL("harbour-map.jpg") + "&callback=gone");
    loop->drain();
    EXPECT_EQ(answers("gone").at(0)["data"]["downloadStatus"], "unknown");
    EXPECT_FALSE(ZLDocumentManager().isFileExistsWithMD5Prefix(documentURL("harbour-map.jpg")));
    send("http://appsurl/document/archive");
    // The folder itself is gone, not just emptied. Code that walks it afterwards must cope with
    // its absence, as leftovers() does.
    EXPECT_FALSE(platform::fileExists(ZLDocumentManager::documentFolderPath()));
    EXPECT_TRUE(db.fileInfoFromDb(std::nullopt)->empty());
    EXPECT_TRUE(db.categoryInfoFromDb(std::nullopt)->empty());
    EXPECT_TRUE(db.articleInfoFromDb(std::nullopt)->empty());
}

TEST_F(DocumentCommandsTest, AnswersStayTextAndRefusePlainlyBadCallbackNames) {
    platform::LogCapture log;
    // "alert(1)" is not a plain name, so the command gets no answer at all: a callback's name is
    // written into the script outside the quotes, where it would run as code.
    send("http://appsurl/document/download?failureCallback=alert(1)");
    send("http://appsurl/document/download?failureCallback=ok&x=')%3Balert(1)%3B('");
    loop->drain();
    const auto all = scripts();
    // The single script belongs to the second command. Its address holds "')" and "('", which
    // would close the string early if the echoed request were not quoted.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].rfind("oTmpl.ok('", 0), 0u);
    // The quote of the request URL stays inside the string: only the string's own quotes are bare.
    int bareQuotes = 0;
    for (size_t i = 0; i < all[0].size(); ++i)
        if (all[0][i] == '\'') bareQuotes += i == 0 || all[0][i - 1] != '\\';
    // A quote counts as bare when no backslash stands before it. The two expected are those that
    // open and close the argument.
    EXPECT_EQ(bareQuotes, 2);
}

TEST_F(DocumentCommandsTest, AFileKeptForTwoArticlesStaysUntilItsLastRecordIsArchived) {
    const Json alreadyThere = {{"progress", 100}, {"status", 1}, {"data", ""}};
    send(download("harbour-map.jpg", "&catId=5&artId=50"));
    ASSERT_TRUE(waitForQueueToEmpty());
    // The baseline for the check below, which must still find 1 after the second article has
    // asked.
    EXPECT_EQ(transfersOf("harbour-map.jpg"), 1u);

    // Another article asks for the same address: it is here already, nothing is fetched again.
    screen->page->clearHistory();
    send(download("harbour-map.jpg", "&catId=6&artId=60"));
    ASSERT_TRUE(waitForQueueToEmpty());
    EXPECT_EQ(answers("cb"), std::vector<Json>{alreadyThere});
    EXPECT_EQ(transfersOf("harbour-map.jpg"), 1u);
    // Each article has its own record for the one file, and the second became complete without a
    // transfer.
    EXPECT_EQ(recordStatuses("harbour-map.jpg"), (std::vector<int>{4, 4}));

    send("http://appsurl/document/archive?url=" + documentURL("harbour-map.jpg") + "&catId=5&artId=50&callback=gone");
    loop->drain();
    EXPECT_EQ(answers("gone").at(0)["data"]["downloadStatus"], "unknown");
    // Archiving with both ids removes the record of that article alone. The file stays, because
    // the record of article 60 still points to it.
    EXPECT_TRUE(ZLDocumentManager().isFileExistsWithMD5Prefix(documentURL("harbour-map.jpg")));
    EXPECT_EQ(infoStatus("harbour-map.jpg", "&catId=6&artId=60"), "succeeded");

    send("http://appsurl/document/archive?url=" + documentURL("harbour-map.jpg") + "&catId=6&artId=60");
    loop->drain();
    // With the last record gone nothing refers to the file any more, so it is deleted along with
    // it.
    EXPECT_FALSE(ZLDocumentManager().isFileExistsWithMD5Prefix(documentURL("harbour-map.jpg")));
    EXPECT_EQ(infoStatus("harbour-map.jpg"), "unknown");
}

TEST_F(DocumentCommandsTest, ARefusalEndsTheRequestSoThatARetryDownloads) {
    setOffline();
    send(download("annual-report.pdf"));
    loop->advance(2.0);
    EXPECT_EQ(failureReasons(), std::vector<std::string>{"offline"});
    // If the refused request stayed queued, the retry below would be taken for a duplicate and
    // ignored.
    ASSERT_TRUE(waitForQueueToEmpty());
    EXPECT_TRUE(recordStatuses("annual-report.pdf").empty()) << "a file never fetched gets no record";
    EXPECT_EQ(infoStatus("annual-report.pdf"), "unknown");

    app().setIsReachable(true);
    platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
    screen->page->clearHistory();
    send(download("annual-report.pdf"));
    ASSERT_TRUE(waitForQueueToEmpty());
    EXPECT_EQ(answers("cb").back()["progress"], 100);
    EXPECT_EQ(recordStatuses("annual-report.pdf"), std::vector<int>{4});
    EXPECT_EQ(infoStatus("annual-report.pdf"), "succeeded");

    // A record says "succeeded" only while its file is here and not empty: otherwise the file is
    // fetched again.
    const auto stored = ZLDocumentManager().isFileExistsWithMD5Prefix(documentURL("annual-report.pdf"));
    ASSERT_TRUE(stored);
    // Empties the file behind the record's back, so the record still says 4 while the document has
    // no content.
    ASSERT_TRUE(platform::writeFileAtomically(*stored, ""));
    EXPECT_EQ(infoStatus("annual-report.pdf"), "failed");
    send(download("annual-report.pdf"));
    ASSERT_TRUE(waitForQueueToEmpty());
    // The two are the retry and the fetch after the file was emptied. The first try was refused
    // offline and did not reach the server.
    EXPECT_EQ(transfersOf("annual-report.pdf"), 2u);
    EXPECT_EQ(platform::readFile(*stored), zvtest::samplePublication().documents.at("annual-report.pdf"));
}

TEST_F(DocumentCommandsTest, ARefusedRetryLeavesTheEarlierTrysRecordSayingItFailed) {
    server->addRouteKnob({.path = route("annual-report.pdf"), .status = 500});
    send(download("annual-report.pdf"));
    ASSERT_TRUE(waitForQueueToEmpty());
    // State 5 is a failed download. Unlike a refusal before the transfer, a try that reached the
    // server leaves a record.
    EXPECT_EQ(recordStatuses("annual-report.pdf"), std::vector<int>{5});

    setOffline();
    send(download("annual-report.pdf"));
    loop->advance(2.0);
    ASSERT_TRUE(waitForQueueToEmpty());
    // The refused retry must neither add a second record nor move this one to the running state,
    // where nothing would be left to finish it.
    EXPECT_EQ(recordStatuses("annual-report.pdf"), std::vector<int>{5}) << "one record, not one that is on its way";
    EXPECT_EQ(infoStatus("annual-report.pdf"), "failed");
}

// Whatever is wrong with the body, the result has to be the same: one failure, no file, no remains
// and a record at 5. The rows differ in what gives the body away: its status, its type, its
// length, its first bytes or its end.
TEST_F(DocumentCommandsTest, AnAnswerThatIsNotTheDocumentIsNeverStored) {
    using sampleserver::RouteKnob;
    const std::string pdf = "annual-report.pdf", map = "harbour-map.jpg";
    const struct {
        const char* what;
        std::string name;
        RouteKnob knob;
    } cases[] = {
        {"not found", pdf, {.path = route(pdf), .status = 404}},
        {"a web page in place of a PDF",
         pdf, {.path = route(pdf), .body = "<html><body>Please sign in</body></html>", .contentType = "text/html"}},
        {"a web page in place of a picture", map, {.path = route(map), .body = "<html><body>Moved</body></html>", .contentType = "text/html"}},
        {"a PDF that is none", pdf, {.path = route(pdf), .body = "just some text", .contentType = "application/pdf"}},
        {"an empty body", pdf, {.path = route(pdf), .body = "", .contentType = "application/pdf"}},
        {"a body cut short", pdf, {.path = route(pdf), .bodyBytes = 200}},
        {"a JSON text as a picture", map, {.path = route(map), .body = "{\"photo\":\"gone\"}", .contentType = "image/jpeg"}},
        // Sent whole, with its own length: only the PDF's missing end tells it is half the file.
        {"half a PDF sent as a whole", pdf,
         {.path = route(pdf),
          .body = zvtest::samplePublication().documents.at(pdf).substr(0, zvtest::samplePublication().documents.at(pdf).size() / 2),
          .contentType = "application/pdf"}},
        {"an error object as a PDF", pdf, {.path = route(pdf), .body = "{\"error\":{\"code\":403}}", .contentType = "application/pdf"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server->addRouteKnob(c.knob);
        screen->page->clearHistory();
        send(download(c.name));
        ASSERT_TRUE(waitForQueueToEmpty());
        EXPECT_EQ(failureReasons(), std::vector<std::string>{"resourceDownloadFailed"});
        EXPECT_FALSE(ZLDocumentManager().isFileExistsWithMD5Prefix(documentURL(c.name)));
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
        // Seven of the nine rows ask for the report, and still there is one record: a new try
        // reuses the record of the failed one instead of adding its own.
        EXPECT_EQ(recordStatuses(c.name), std::vector<int>{5});
        // The page is never told the document is kept: no whole progress with a success.
        for (const auto& answer : answers("cb"))
            EXPECT_FALSE(answer.value("status", Json(0)) == Json(1) && answer.value("progress", Json(0)) == Json(100))
                << answer.dump();
        // Comes after the answers have been checked, because infoStatus() clears the page's
        // history.
        EXPECT_EQ(infoStatus(c.name), "failed");
        server->clearRouteKnobs();
    }
    // Nothing false was kept: the next request fetches the document and keeps it.
    screen->page->clearHistory();
    // The failed rows reached the server too, so the count starts from what is there now and not
    // from zero.
    const size_t before = transfersOf(pdf);
    send(download(pdf));
    ASSERT_TRUE(waitForQueueToEmpty());
    EXPECT_EQ(transfersOf(pdf), before + 1);
    EXPECT_TRUE(ZLDocumentManager().isFileExistsWithMD5Prefix(documentURL(pdf)));
}

// The page's last word about a document is its outcome: a transfer that ends in a failure or a
// refusal says so last, and none of its progress (still on its way to the page when it ended)
// comes after. A document that comes whole ends on its success.
TEST_F(DocumentCommandsTest, ThePagesLastWordAboutADocumentIsItsOutcome) {
    using sampleserver::RouteKnob;
    const std::string pdf = "annual-report.pdf";
    const std::string& whole = zvtest::samplePublication().documents.at(pdf);
    const struct {
        const char* what;
        // Without a knob the server sends the real document. That row stands last, because once
        // the file is stored a further request would be answered from disk and not test a
        // transfer.
        std::optional<RouteKnob> knob;
        const char* lastCallback;  // "fail" or "cb"
    } cases[] = {
        // Sent whole with its length, so every percentage is posted before the check refuses it.
        {"a PDF refused once whole", RouteKnob{.path = route(pdf), .body = whole.substr(0, whole.size() / 2), .contentType = "application/pdf"},
         "fail"},
        {"a body cut short", RouteKnob{.path = route(pdf), .bodyBytes = static_cast<long long>(whole.size() / 2)}, "fail"},
        {"a server failing", RouteKnob{.path = route(pdf), .status = 500}, "fail"},
        {"the document", std::nullopt, "cb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.knob) server->addRouteKnob(*c.knob);
        screen->page->clearHistory();
        send(download(pdf));
        // The transfer ends before the main loop turns: its progress and its end wait there together.
        ASSERT_TRUE(platform::DispatchQueue::awaitGlobalWork(30));
        ASSERT_TRUE(waitForQueueToEmpty());
        loop->drain();
        // Needs the order across both callbacks, which answers() for a single name would not show.
        const auto told = pageAnswers();
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.back().first, c.lastCallback) << told.back().second.dump();
        // The outcome (a failure, or the whole document) is told once, and last.
        const auto outcome = std::find_if(told.begin(), told.end(), [](const auto& answer) {
            return answer.first == "fail" || answer.second.value("progress", Json(0)) == Json(100);
        });
        // The search stops at the first outcome, so a distance of 1 to the end means that it is
        // also the last answer. With five answers and the outcome at index 4 this is 5 - 4 = 1. A
        // failure at index 2 with progress after it would give 3, and no outcome at all 0.
        EXPECT_EQ(told.end() - outcome, 1) << "the last answer: " << told.back().second.dump();
        server->clearRouteKnobs();
    }
}

// The page's pdf command: the person waits for the document, so a failure is told at once, in
// words that name it; a PDF with bytes after its end mark is whole and opens.
TEST_F(DocumentCommandsTest, APdfCommandThatFailsSaysWhyAndAPaddedPdfOpens) {
    using sampleserver::RouteKnob;
    std::vector<std::string> opened;
    // Puts a plain view controller in place of the reader and notes the path it was asked to show.
    // The maker refers to the local list, so it must be reset before the test ends.
    ZVScreenFactory::setReaderMaker([&](const ZVScreenFactory::ReaderRequest& request, platform::Error*) {
        opened.push_back(request.filePath);
        return std::make_shared<platform::ViewController>();
    });
    app().setIsReachable(true);
    const std::string pdf = "annual-report.pdf";
    const std::string whole = zvtest::samplePublication().documents.at(pdf);
    const struct {
        const char* what;
        RouteKnob knob;
        // Names the localized title of the alert. The tests compare through ZVLocalizedString, so
        // rewording a title breaks nothing here, while the detail is matched as literal text
        // inside the message.
        const char* titleKey;  // nullptr: the document opens
        const char* detailHolds;
    } cases[] = {
        {"a body cut short", {.path = route(pdf), .bodyBytes = 200}, "AnswerBrokeOffTitle", "The document: the answer broke off"},
        {"half a PDF sent as a whole", {.path = route(pdf), .body = whole.substr(0, whole.size() / 2), .contentType = "application/pdf"},
         "AnswerBrokeOffTitle", "The document: the answer broke off"},
        {"an empty body", {.path = route(pdf), .body = "", .contentType = "application/pdf"}, "PARSE_ERROR", "an empty answer"},
        {"not found", {.path = route(pdf), .status = 404}, "ServerMissingTitle", "HTTP status 404"},
        {"a page in place of the PDF", {.path = route(pdf), .body = "<html><body>Sign in</body></html>", .contentType = "text/html"},
         "PARSE_ERROR", "an HTML page"},
        {"a PDF with 4 KiB after its end mark", {.path = route(pdf), .body = whole + std::string(4096, '\n'), .contentType = "application/pdf"},
         nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::AlertView::resetForTesting();
        opened.clear();
        server->clearRouteKnobs();
        server->addRouteKnob(c.knob);
        // A document kept on disk would open without asking the server, and the row's knob would
        // go unused. Without a path the removal gets an empty text.
        platform::removePath(ZLDocumentManager().getFilePathFor(documentURL(pdf), std::nullopt).value_or(""));
        send("http://appsurl/pdf?viewer=pdfviewer&pdfLink=" + documentURL(pdf));
        // The command has no callbacks, so its end shows either as an opened reader or as an
        // alert. Waiting for both lets a wrong outcome fail at the checks below instead of running
        // into the time limit.
        ASSERT_TRUE(loop->runUntil([&] { return !opened.empty() || !platform::AlertView::visibleAlerts().empty(); }, 15))
            << "nothing was told";
        if (!c.titleKey) {
            EXPECT_EQ(opened.size(), 1u);
            EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
            continue;
        }
        EXPECT_TRUE(opened.empty());
        const auto alert = platform::AlertView::visibleAlerts().back();
        EXPECT_EQ(alert->title(), ZVLocalizedString(c.titleKey)) << alert->message();
        EXPECT_NE(alert->message().find(c.detailHolds), std::string::npos) << alert->message();
        // A failed transfer must not be blamed on the address, which is correct in every row.
        EXPECT_NE(alert->title(), ZVLocalizedString("Invalid_Url"));
    }
    server->clearRouteKnobs();
    ZVScreenFactory::setReaderMaker(nullptr);
}

TEST_F(DocumentCommandsTest, ATransferStalledMidwayCanBeCancelledAndLeavesNothing) {
    // The server sends 500 bytes and then holds the connection open, so the transfer neither ends
    // nor fails by itself and only the cancel can finish it.
    server->addRouteKnob({.path = route("annual-report.pdf"), .bodyBytes = 500, .stallBody = true});
    send(download("annual-report.pdf"));
    // The first bytes are on their way to disk.
    ASSERT_TRUE(loop->runUntil([] { return !leftovers().empty(); }, 20));
    // Sent once a part file exists, so the cancel has something on disk to clear away and the
    // empty list below means something.
    send("http://appsurl/document/cancel?url=" + documentURL("annual-report.pdf"));
    ASSERT_TRUE(waitForQueueToEmpty());
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    EXPECT_FALSE(ZLDocumentManager().isFileExistsWithMD5Prefix(documentURL("annual-report.pdf")));
    // The record says cancelled and not failed, although the body broke off in the middle.
    EXPECT_EQ(recordStatuses("annual-report.pdf"), std::vector<int>{6});
}

// A page covered by a viewer (a screen without pages) asks for a document: nothing opens over the
// viewer, and nothing is lost either. Once the page's screen is shown again, the document is
// fetched and opens; a screen that goes first takes its waiting command along.
TEST_F(DocumentCommandsTest, APdfAskedForByACoveredPageOpensOnceItsScreenIsShownAgain) {
    std::vector<std::string> opened;
    ZVScreenFactory::setReaderMaker([&](const ZVScreenFactory::ReaderRequest& request, platform::Error*) {
        opened.push_back(request.filePath);
        return std::make_shared<platform::ViewController>();
    });
    // A shown window, so that screens appear and disappear as they do for the person.
    auto window = std::make_shared<ZVMainWindow>(platform::Rect(0, 0, 768, 1024));
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    app().setWindow(window);
    const std::string url = documentURL("annual-report.pdf");
    const std::string command = "http://appsurl/pdf?viewer=pdfviewer&pdfLink=" + url;
    // A bare view controller has no page, and that is what makes the command wait instead of
    // opening over it.
    auto viewer = std::make_shared<platform::ViewController>();
    nav->pushViewController(viewer, false);
    loop->drain();
    EXPECT_FALSE(send(command));
    // Gives a wrong opening a second on the clock and a turn of the loop to show itself before the
    // test states that there was none.
    loop->advance(1);
    loop->drain();
    EXPECT_TRUE(opened.empty()) << "nothing opens over the viewer";
    EXPECT_EQ(nav->topViewController(), viewer.get());
    // Waiting commands are counted for the screen whose page asked, not for the one on top.
    EXPECT_EQ(ZVHeldCommands::waitingFor(*screen), 1u);

    // Taking the viewer away shows the page's screen again, and this releases the command. The
    // fetch starts only then, hence the wait.
    nav->popViewControllerAnimated(false);
    ASSERT_TRUE(loop->runUntil([&] { return !opened.empty(); }, 10)) << "the held command did not run";
    const auto path = ZLDocumentManager().getFilePathFor(url, std::nullopt);
    ASSERT_TRUE(path);
    EXPECT_EQ(opened, std::vector<std::string>{*path});
    EXPECT_EQ(platform::readFile(*path), zvtest::samplePublication().documents.at("annual-report.pdf"));
    EXPECT_EQ(ZVHeldCommands::waitingFor(*screen), 0u);
    // Takes the opened reader off, so that the page's screen is on top again for the second half.
    nav->popViewControllerAnimated(false);
    loop->drain();

    // Covered again, the command waits; the screen is taken off the stack under the viewer: it is
    // not shown again, and nothing runs.
    auto cover = std::make_shared<platform::ViewController>();
    nav->pushViewController(cover, false);
    loop->drain();
    EXPECT_FALSE(send(command));
    EXPECT_EQ(ZVHeldCommands::waitingFor(*screen), 1u);
    opened.clear();
    // The new stack leaves out the page's screen while the cover stays on top, so removing the
    // cover shows the root. The fixture still owns the screen, so the command stays silent because
    // the screen left the stack, not because it was destroyed.
    nav->setViewControllers({root, cover}, false);
    nav->popViewControllerAnimated(false);
    loop->advance(1);
    loop->drain();
    EXPECT_TRUE(opened.empty());
    ZVScreenFactory::setReaderMaker(nullptr);
    // The app would otherwise go on holding the window, with this test's screens in it, after the
    // test.
    app().setWindow(nullptr);
}

// A covered page that asks for the same document again and again gets it once: its commands are
// held by what they ask, and one reader opens when its screen is shown again.
TEST_F(DocumentCommandsTest, APdfAskedForTwentyTimesByACoveredPageOpensOneReader) {
    std::vector<std::string> opened;
    ZVScreenFactory::setReaderMaker([&](const ZVScreenFactory::ReaderRequest& request, platform::Error*) {
        opened.push_back(request.filePath);
        return std::make_shared<platform::ViewController>();
    });
    auto window = std::make_shared<ZVMainWindow>(platform::Rect(0, 0, 768, 1024));
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    app().setWindow(window);
    const std::string command = "http://appsurl/pdf?viewer=pdfviewer&pdfLink=" + documentURL("annual-report.pdf");
    auto viewer = std::make_shared<platform::ViewController>();
    nav->pushViewController(viewer, false);
    loop->drain();
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(send(command));
    // The twenty commands are the same text and count as one, so what waits for a covered screen
    // does not grow with repeats.
    EXPECT_EQ(ZVHeldCommands::waitingFor(*screen), 1u);

    nav->popViewControllerAnimated(false);
    ASSERT_TRUE(loop->runUntil([&] { return !opened.empty(); }, 10)) << "the held command did not run";
    // The wait above ends at the first reader. Five more seconds let a second one appear, without
    // which the count of 1 would prove little.
    loop->advance(5);
    loop->drain();
    EXPECT_EQ(opened.size(), 1u) << "one reader for one document asked for twenty times";
    EXPECT_EQ(ZVHeldCommands::waitingFor(*screen), 0u);
    ZVScreenFactory::setReaderMaker(nullptr);
    app().setWindow(nullptr);
}

TEST_F(DocumentCommandsTest, TheNextRunPutsRightWhatAKilledTransferLeft) {
    const std::string url = documentURL("annual-report.pdf");
    // The path follows from the address alone and is known before there is a file, so the remains
    // can be laid exactly where a transfer would leave them.
    const auto path = ZLDocumentManager().getFilePathFor(url, std::nullopt);
    ASSERT_TRUE(path);
    // A run killed while the body came in: part of it on disk, a temporary folder, and a record
    // that still says "downloading".
    const std::string folder = ZLDocumentManager::documentFolderPath();
    ASSERT_TRUE(platform::writeFileAtomically(*path + ".part", "%PDF-1.4 first half"));
    ASSERT_TRUE(platform::writeFileAtomically(*path + ".part.part-x1Y2z3", "%PDF-1.4 first"));
    ASSERT_TRUE(platform::createDirectories(folder + "/temp/inner"));
    // State 2 is the start of a download. After the restart no transfer stands behind it, so left
    // alone it would claim forever that the document is on its way.
    ASSERT_TRUE(db.addFileInfoInDb(
        {{"fileUrl", url}, {"status", 2}, {"fileLocalPath", *path}, {"fileSize", 0}, {"createdAt", "t"}}));
    // Confirms that the helper sees all three remains, the two part files and the "temp" folder.
    // Otherwise the empty list after the restart would say nothing.
    ASSERT_EQ(leftovers().size(), 3u);

    restart();
    // The planted state 2 is answered as failed, and by the time of this answer the clean-up has
    // been done, as the checks below read disk and records directly.
    EXPECT_EQ(infoStatus("annual-report.pdf"), "failed");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    EXPECT_FALSE(platform::fileExists(*path));
    EXPECT_EQ(recordStatuses("annual-report.pdf"), std::vector<int>{5});

    send(download("annual-report.pdf"));
    ASSERT_TRUE(waitForQueueToEmpty());
    EXPECT_EQ(platform::readFile(*path), zvtest::samplePublication().documents.at("annual-report.pdf"));
    // The repaired record itself goes from 5 to 4. A second entry here would mean that the new try
    // did not recognise the old one.
    EXPECT_EQ(recordStatuses("annual-report.pdf"), std::vector<int>{4});
}

}  // namespace
