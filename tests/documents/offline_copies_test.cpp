// Articles and whole categories kept for offline reading, sent by a page of the top screen through
// the route table against the sample server: what is fetched (shared files once), what the records
// say after each step, the results the user sees, a refresh after the category changed, archives
// that keep what other copies use, and reads with the server gone. Both record modes
// ("persistArticleDownload" on and off) where they differ.

#include "templates/screen/screen_fixture.h"

#include "support/SamplePublication.h"

#include "core/NSString+MD5Addition.h"
#include "core/ZVDataSourceManager.h"
#include "documents/ZLDatabaseManager.h"
#include "documents/ZLDocumentBridgeHandlers.h"
#include "documents/ZLDocumentDBManager.h"
#include "documents/ZLDocumentManager.h"
#include "documents/ZLDocumentRequestHandler.h"
#include "networking/ZVDataSource.h"
#include "platform/Bundle.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "screens/ZVCustomWebPage.h"
#include "templates/ZVBridgeRouteTable.h"

#include <filesystem>
#include <set>

namespace {

using platform::Json;

// What the app settings let pages keep: pictures and documents of articles, category pictures.
Json keepableFiles() {
    // The first table is keyed by file ending, which is why "reading-notes", having none, is not
    // kept. The second names the item fields that hold addresses: three hold one address directly,
    // while "img_det" is an array whose entries carry theirs under "link". Category nodes have a
    // table of their own.
    return {{"allowedMimeTypes", {{"pdf", Json::array()}, {"jpg", Json::array()}, {"txt", Json::array()}}},
            {"keysToDownload",
             {{"media_url", {{"type", "url"}}},
              {"download_url", {{"type", "url"}}},
              {"image_url", {{"type", "url"}}},
              {"img_det", {{"type", "array"}, {"key", {"link"}}}}}},
            {"catKeysToDownload", {{"category_image_url", {{"type", "url"}}}}}};
}

// A test sends a command as a link click on the page, lets the loop run until the router's queues
// are empty, and then compares three independent witnesses: the scripts run on the page, the
// records read through db, and the requests the server saw. The parameter is the record mode.
class OfflineCopiesTest : public ScreenTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The record mode is read through the virtual persist(), so a derived fixture can fix it
        // without a test parameter. It is set before the handlers are installed and before any
        // command is sent.
        platform::Bundle::main().setInfoValue("persistArticleDownload", persist());
        installDocumentBridgeHandlers();
        ASSERT_NO_FATAL_FAILURE(zvtest::startSampleServer(server));
        // Reachability is probed at the sample server, so the answer does not depend on the
        // machine's own network. One test moves the probe elsewhere to play a lost network while
        // the files are still served.
        ZVDataSource::sharedInstance().setReachabilityProbeURL(server->rootURL() + "/");
        setSettings(Json{{"documentDownloadRestrictions", keepableFiles()}});
        // This flag says that launch-time caching has ended. With it false, a download whose files
        // are all done would wait in the pending queue for the caching notification, and run()
        // would time out.
        defaults().setBool(true, "appCache");
        // The category tree as the launch left it, without article lists.
        ZVDataSourceManager::sharedInstance().setDataSource(served(zvtest::samplePublication().categories));
        screen = push("ArticlePage", server->domainURL() + "article/40374/101");
        // The call is made for its effect, not its result: the view has to exist before the page
        // is given its delegate and its content below.
        screen->view();
        screen->page->setDelegate(screen.get());
        screen->page->loadHTMLString("<html><body>page</body></html>", platform::Url());
        // Finishes the page's own loading first, so that nothing from it mixes with the first
        // command of a test.
        loop->drain();
    }
    void TearDown() override {
        // What the reader said, to read a failure by.
        if (HasFailure())
            for (const auto& line : log.lines())
                if (!line.starts_with("[SAMPLE_SERVER]")) std::printf("  log: %s\n", line.c_str());
        // Both dumps come before the steps below, while the page and its script history are still
        // there. Scripts are cut at 300 characters, so a long answer may appear incomplete in the
        // output.
        if (HasFailure())
            for (const auto& script : screen->page->scriptHistory()) std::printf("  page: %.300s\n", script.c_str());
        // The delegate is the screen itself, so it is detached before the base fixture takes the
        // screens down. The server stops last, after whatever might still talk to it; a test may
        // have stopped it already.
        screen->page->setDelegate(nullptr);
        ZVBridgeRouteTable::resetHandlers();
        platform::AlertView::resetForTesting();
        ScreenTest::TearDown();
        server->stop();
    }

    // GetParam() works only in parameterized tests. OfflineArticleTest uses TEST_F and therefore
    // has to override this, or its SetUp would fail on the missing parameter.
    virtual bool persist() const { return GetParam(); }
    // Content as the server sends it.
    Json served(const Json& content) const {
        // The replacement works on the dumped text, so it reaches addresses at any depth without
        // walking the tree. The marker is 10 characters long, which is the count passed to
        // replace. The search resumes at the replaced position, so the root URL must not itself
        // contain the marker.
        std::string text = content.dump();
        for (size_t at = text.find("@@SERVER@@"); at != std::string::npos; at = text.find("@@SERVER@@", at))
            text.replace(at, 10, server->rootURL());
        return *platform::parseJson(text);
    }
    // News (World and Local included) with all its articles in the content, as the home page's
    // fetch of the root category leaves it.
    void holdNews() {
        const auto& publication = zvtest::samplePublication();
        const Json news = served(publication.categoryWithArticles(*publication.findCategory("101")));
        // Just the root whose id is 101 is swapped for the version with articles; the other roots
        // stay as the launch left them.
        ZVDataSourceManager::sharedInstance().modifyDataSource([&](Json& roots) {
            for (auto& root : roots)
                if (platform::textForKey(root, "cid") == "101") root = news;
        });
        // Most tests download category 201, which sits below 101, so its articles must really be
        // there. A failed assertion leaves only this function, which is why callers wrap the call
        // in ASSERT_NO_FATAL_FAILURE.
        ASSERT_FALSE(ZVDataSourceManager::sharedInstance().getAllArticlesForCategoryID("201").empty());
    }
    static platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }
    static ZLDocumentRequestHandler& router() { return ZLDocumentRequestHandler::sharedHandler(); }

    std::string document(const std::string& name) const { return server->domainURL() + "documents/40374/" + name; }
    std::string image(const std::string& name) const { return server->domainURL() + "apps/40374/images/" + name; }
    // Progress and results go to "cb", refusals to "fail". answers() reads the first by default
    // and failureReason() the second, so both names have to stay in step with this text.
    std::string command(const std::string& verb, const std::string& query) const {
        return "http://appsurl/document/" + verb + "?" + query + "&callback=cb&failureCallback=fail";
    }
    void send(const std::string& url) {
        // Clearing first means that answers() covers the scripts run since the latest command, so
        // a test has to read the states it needs before it sends another.
        screen->page->clearHistory();
        screen->page->simulatePageLoad(url, platform::NavigationType::LinkClicked);
    }
    // Sends a command and waits until no request runs or waits any more.
    void run(const std::string& url) {
        send(url);
        // Both queues have to be watched: a download whose files are finished can still be waiting
        // in the pending queue for launch-time caching. The drain afterwards delivers callbacks
        // already posted when the queues became empty.
        ASSERT_TRUE(loop->runUntil([] { return router().requestQueue().empty() && router().templateUpdatePendingQueue().empty(); }, 60));
        loop->drain();
    }
    // The answers of a callback, parsed from "oTmpl.<name>('…')".
    std::vector<Json> answers(const std::string& name = "cb") const {
        std::vector<Json> found;
        const std::string head = "oTmpl." + name + "('";
        for (const auto& script : screen->page->scriptHistory()) {
            if (!script.starts_with(head)) continue;
            std::string unquoted;
            // Cuts off the head and the two closing characters, the quote and the bracket, leaving
            // the escaped text between the quotes.
            const std::string text = script.substr(head.size(), script.size() - head.size() - 2);
            for (size_t i = 0; i < text.size(); ++i) unquoted += text[i] == '\\' && i + 1 < text.size() ? text[++i] : text[i];
            // Text that does not parse as JSON is left out without a failure, so the number of
            // answers can be lower than the number of scripts.
            if (auto parsed = platform::parseJson(unquoted)) found.push_back(*parsed);
        }
        return found;
    }
    std::string failureReason() const {
        // An empty string means that the failure callback did not run or gave no reason; with
        // several failures the last one counts.
        const auto failures = answers("fail");
        return failures.empty() ? "" : platform::textForKey(failures.back()["data"], "failureReason");
    }
    size_t transfersOf(const std::string& address) const {
        const std::string path = platform::Url(address).path();
        size_t count = 0;
        // Only the path is compared, so a query makes no difference. Requests count whatever their
        // outcome, from the last clearRequests() on.
        for (const auto& r : server->requests()) count += r.path == path;
        return count;
    }
    // Looks in the document folder by digest and does not consult the records, so tests can tell a
    // file on the device from a record that claims one.
    std::optional<std::string> stored(const std::string& address) const { return ZLDocumentManager().isFileExistsWithMD5Prefix(address); }
    std::vector<long long> fileStatuses(const std::string& address) {
        std::vector<long long> statuses;
        // An address has a record for each use, so two articles that share a file give two
        // statuses. No record gives an empty list, which a loop over the result would pass without
        // checking anything.
        for (const auto& r : db.fileInfoFromDb(Json{{"fileUrl", address}}).value_or(Json::array()))
            statuses.push_back(platform::integerValue(r["status"]));
        return statuses;
    }
    std::optional<long long> articleStatus(long long category, long long article) {
        const auto records = db.articleInfoFromDb(Json{{"categoryId", category}, {"articleId", article}});
        // A failed query and an empty result both count as "no record", which keeps absence apart
        // from a stored status of 0.
        if (!records || records->empty()) return std::nullopt;
        return platform::integerValue(records->front()["status"]);
    }
    std::optional<long long> categoryStatus(long long category) {
        const auto records = db.categoryInfoFromDb(Json{{"categoryId", category}});
        if (!records || records->empty()) return std::nullopt;
        return platform::integerValue(records->front()["status"]);
    }
    // The list lives in the user defaults, apart from the records, so it is checked separately. An
    // absent list reads as an empty one.
    Json catDownloaded() const { return defaults().arrayForKey("CatDownloaded").value_or(Json::array()); }
    // Changes the article list of a category in the content model.
    static void editArticles(const std::string& categoryId, const std::function<void(Json&)>& edit) {
        auto& model = ZVDataSourceManager::sharedInstance();
        // Works on a copy and puts it back at the end, so the model is unchanged if the category
        // is not found.
        Json categories = model.dataSource();
        std::function<bool(Json&)> walk = [&](Json& nodes) {
            for (auto& node : nodes) {
                // A category node holds its articles under a key equal to its own id: node "201"
                // has a member "201". A node whose articles were not loaded lacks that member and
                // does not match.
                if (platform::textForKey(node, "cid") == categoryId && node.contains(categoryId)) {
                    edit(node[categoryId]);
                    // Each item carries the size of the whole list, so after an edit that adds or
                    // removes articles the number is rewritten in all of them. Otherwise the
                    // content would contradict itself.
                    for (auto& item : node[categoryId]) item["total_records"] = node[categoryId].size();
                    return true;
                }
                // Searches depth first and stops at the first match, so the edit is applied once.
                if (node.contains("subcats") && node["subcats"].is_array() && walk(node["subcats"])) return true;
            }
            return false;
        };
        ASSERT_TRUE(walk(categories)) << categoryId;
        model.setDataSource(categories);
    }

    std::unique_ptr<sampleserver::SampleServer> server;
    std::shared_ptr<TestScreen> screen;
    ZLDocumentDBManager db;
    platform::LogCapture log;
};

// ---- categories ----------------------------------------------------------------------------------------

TEST_P(OfflineCopiesTest, ACategoryIsKeptWithItsSubcategoriesPicturesAndSharedFilesOnceAndReadsWithTheServerGone) {
    run(command("download", "catId=101"));
    const auto states = answers();
    // The shortest run allowed is 1, 10, 10, 100. The states are then checked by position, so this
    // has to be an assertion that ends the test.
    ASSERT_GE(states.size(), 4u);
    // Taken up, the category's items fetched (the content held none), files started, … done.
    EXPECT_EQ(states[0]["progress"], 1);
    EXPECT_EQ(states[1]["progress"], 10);
    EXPECT_EQ(states[2]["progress"], 10);
    // The bound i + 1 leaves out the last state, which is checked on its own below. With exactly
    // four states the loop starts at the last one and checks nothing.
    for (size_t i = 3; i + 1 < states.size(); ++i) EXPECT_GT(states[i]["progress"], 10);
    const Json last = states.back();
    EXPECT_EQ(last["progress"], 100);
    EXPECT_EQ(last["status"], true);
    EXPECT_EQ(last["data"]["101"]["downloadStatus"], "succeeded");
    EXPECT_EQ(failureReason(), "");

    // The PDF of two World articles came once; both articles' pictures, the map and the category
    // pictures (of the category and its subcategories) are stored.
    EXPECT_EQ(transfersOf(document("annual-report.pdf")), 1u);
    for (const auto& address : {document("annual-report.pdf"), document("harbour-map.jpg"), image("a5005.jpg"), image("a5004.jpg")})
        EXPECT_TRUE(stored(address)) << address;
    EXPECT_FALSE(stored(document("reading-notes"))) << "a type that may not be kept";
    for (const auto& address : {document("annual-report.pdf")})
        EXPECT_EQ(fileStatuses(address), (std::vector<long long>{4, 4})) << "one record per article using it";
    EXPECT_EQ(categoryStatus(101), 4);
    // The article stands under subcategory 201 although the command named 101. Without article
    // records the outcome is kept in the category and file records alone, so none is expected
    // here.
    EXPECT_EQ(articleStatus(201, 5005), persist() ? std::optional<long long>(4) : std::nullopt);
    // The list holds the category that was asked for, not the subcategories that came with it.
    EXPECT_EQ(catDownloaded(), Json::array({"101"}));
    EXPECT_TRUE(log.contains("category 101: cat_download_success")) << "the banner's text";
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
    // Article id -1 stands for files that belong to the category itself, not to one of its
    // articles.
    const auto pictures = db.fileInfoFromDb(Json{{"categoryId", 101}, {"articleId", -1}}).value_or(Json::array());
    EXPECT_FALSE(pictures.empty()) << "category pictures have records, so an archive finds them";
    const size_t transfers = server->requests().size();

    // A second request: already complete (with article records) or every file on the device.
    run(command("download", "catId=101"));
    EXPECT_EQ(answers().back()["progress"], 100);
    EXPECT_EQ(transfersOf(document("annual-report.pdf")), 1u);
    // Without article records the second run may ask the server again for the category's items, so
    // the exact request count holds in this mode alone. The shared PDF is not fetched again in
    // either mode.
    if (persist()) {
        EXPECT_EQ(server->requests().size(), transfers);
    }
    EXPECT_EQ(catDownloaded(), Json::array({"101"})) << "each category stands in the list once";

    // The server gone: the copies and their records stay, and the pages learn they are kept.
    server->stop();
    setOffline();
    run("http://appsurl/document/info?catId=101&callback=cb");
    EXPECT_EQ(answers().back()["data"]["101"]["downloadStatus"], "succeeded");
    EXPECT_EQ(platform::readFile(*stored(document("annual-report.pdf"))), zvtest::samplePublication().documents.at("annual-report.pdf"));
}

// A category the content does not hold: the page hears "resourceDownloadFailed" and nothing else
// (no start, no progress, no success), and nothing is recorded; the same for a refresh.
TEST_P(OfflineCopiesTest, ACategoryTheContentDoesNotHoldFailsAndIsNotRecordedAsKept) {
    for (const char* verb : {"download", "refresh"}) {
        SCOPED_TRACE(verb);
        run(command(verb, "catId=999999"));
        // Gives callbacks still queued after the request's end a chance to run, so that a late
        // start or success would show up in the check for no answers.
        loop->drain();
        EXPECT_EQ(answers(), std::vector<Json>{}) << "a start or a result for a category that is not there";
        EXPECT_EQ(failureReason(), "resourceDownloadFailed");
        EXPECT_EQ(categoryStatus(999999), std::nullopt);
        EXPECT_EQ(catDownloaded(), Json::array());
        EXPECT_FALSE(router().downloadIsInProgress()) << "the request reported its end";
    }
}

TEST_P(OfflineCopiesTest, FailedFilesGiveAPartialOrFailedResultWithBannerOrAlert) {
    ASSERT_NO_FATAL_FAILURE(holdNews());
    // In both rows the map answers 404 and the other files arrive. What differs is the
    // reachability probe after the failure: with the network there, the category counts as partial
    // and a banner appears; without it, the category has failed and an alert appears.
    const struct {
        const char* what;
        bool networkAfter;
        long long category;
        bool banner;
    } cases[] = {
        {"a file fails, the network is there", true, ZLDownloadStatusPartial, true},
        {"a file fails, the network is gone", false, ZLDownloadStatusFailed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each row with nothing kept. Otherwise the second row would find the good files on
        // the device, and its results would depend on the first.
        ZLDocumentManager().archiveEverything(std::nullopt);
        defaults().removeObjectForKey("CatDownloaded");
        platform::AlertView::resetForTesting();
        log.clear();
        server->clearRouteKnobs();
        server->addRouteKnob({.path = platform::Url(document("harbour-map.jpg")).path(), .status = 404});
        // The probe alone is pointed at a dead port. The files still come from the running server,
        // which is why the PDF is stored in the second row too.
        ZVDataSource::sharedInstance().setReachabilityProbeURL(c.networkAfter ? server->rootURL() + "/" : "http://127.0.0.1:1/");
        run(command("download", "catId=201"));
        const auto states = answers();
        ASSERT_FALSE(states.empty());
        // Looks through all the states, since the failing file can be reported before the final
        // one. The final state is checked for the result and the count of failed files.
        EXPECT_TRUE(std::any_of(states.begin(), states.end(), [](const Json& s) { return s["status"] == false; }));
        EXPECT_EQ(categoryStatus(201), c.category);
        EXPECT_EQ(states.back()["data"]["201"]["downloadStatus"], c.category == ZLDownloadStatusPartial ? "partial" : "failed");
        EXPECT_EQ(states.back()["data"]["201"]["failedResourceCount"], "1") << "the final count is recorded";
        EXPECT_EQ(log.contains("category 201: cat_download_partial"), c.banner);
        EXPECT_EQ(platform::AlertView::visibleAlerts().size(), c.banner ? 0u : 1u);
        // A partial category is listed as downloaded, a failed one is not, even though both left
        // the same good files on the device.
        EXPECT_EQ(catDownloaded(), c.banner ? Json::array({"201"}) : Json::array()) << "pages read the list as downloaded";
        // The good files stay; the failed one has no copy and a record that says so.
        EXPECT_TRUE(stored(document("annual-report.pdf")));
        EXPECT_FALSE(stored(document("harbour-map.jpg")));
        EXPECT_EQ(fileStatuses(document("harbour-map.jpg")), std::vector<long long>{5});
        if (persist()) {
            // The map belongs to 5005, which therefore fails, while 5004 is complete and keeps 4.
            // The article statuses are the same in both rows; the probe changes the category's
            // result only.
            EXPECT_EQ(articleStatus(201, 5005), 5);
            EXPECT_EQ(articleStatus(201, 5004), 4);
        }
    }
}

TEST_P(OfflineCopiesTest, TheEndWaitsForLaunchTimeCachingInEitherOrder) {
    ASSERT_NO_FATAL_FAILURE(holdNews());
    for (const bool filesFirst : {true, false}) {
        SCOPED_TRACE(filesFirst ? "files end first" : "caching ends first");
        ZLDocumentManager().archiveEverything(std::nullopt);
        // Launch-time caching counts as still running from here, so the request may not report its
        // end however early its files arrive.
        defaults().setBool(false, "appCache");
        server->clearRouteKnobs();
        // The delay holds the PDF back long enough for the caching notification to arrive while a
        // transfer is still open, which gives the second order.
        if (!filesFirst) server->addRouteKnob({.path = platform::Url(document("annual-report.pdf")).path(), .delayMs = 400});
        send(command("download", "catId=201"));
        if (filesFirst) {
            // A request whose files are done moves to the pending queue, so a filled queue shows
            // that caching is now the one thing it waits for.
            ASSERT_TRUE(loop->runUntil([] { return !router().templateUpdatePendingQueue().empty(); }, 30));
            loop->drain();
            EXPECT_NE(answers().back()["progress"], 100) << "the pages hear nothing until caching ends";
        } else {
            // Three states show that the request is well under way, while the delayed PDF keeps it
            // from ending.
            ASSERT_TRUE(loop->runUntil([&] { return answers().size() >= 3; }, 30));
        }
        // The flag is set before the notification goes out, so whoever reacts by reading the flag
        // finds caching finished.
        defaults().setBool(true, "appCache");
        platform::NotificationCenter::defaultCenter().postNotificationName("ZLAppCachingCompletionNotification");
        ASSERT_TRUE(loop->runUntil([&] { return !answers().empty() && answers().back()["progress"] == 100; }, 30));
        EXPECT_EQ(answers().back()["data"]["201"]["downloadStatus"], "succeeded");
        // The final state can reach the page before the request leaves the queue. Without this
        // wait the next round would archive everything under a running request.
        ASSERT_TRUE(loop->runUntil([] { return router().requestQueue().empty(); }, 30));
    }
}

TEST_P(OfflineCopiesTest, BadInputAndOfflineEndWithAClearAnswerAndNoRecord) {
    // The content holds no articles here because holdNews() is not called. The first row therefore
    // has nothing to work from while offline, and the second has to fetch the items and meets a
    // 500.
    const struct {
        const char* what;
        std::function<void()> arrange;
        std::string command;
        std::string reason;    // failure callback, "" when none
        // A fetch that fails after the start is reported as a failed state through "cb"; the other
        // rows are turned down through "fail" with a reason. The two ways are not mixed in one
        // row.
        bool stateSevenSent;   // a failed state reaches the callback
    } cases[] = {
        {"offline with nothing in the content", [this] { setOffline(); }, command("download", "catId=201"), "offline", false},
        {"the category's items do not come",
         [this] { server->addRouteKnob({.path = "/6.0/getjson/*", .status = 500}); }, command("download", "catId=201"), "", true},
        {"an article nobody knows", [] {}, command("download", "catId=201&artId=999999"), "resourceDownloadFailed", false},
        {"an article id that is no number", [] {}, command("download", "artId=../../etc"), "resourceDownloadFailed", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        run(c.command);
        // Moves the loop on past the end of the request, so a delayed extra answer or record would
        // be caught by the checks below.
        loop->advance(3);
        loop->drain();
        EXPECT_EQ(failureReason(), c.reason);
        const auto states = answers();
        EXPECT_EQ(std::any_of(states.begin(), states.end(), [](const Json& s) { return s["status"] == false; }), c.stateSevenSent);
        EXPECT_FALSE(categoryStatus(201));
        EXPECT_TRUE(db.articleInfoFromDb(std::nullopt).value_or(Json::array()).empty());
        EXPECT_FALSE(router().downloadIsInProgress()) << "the request reported its end";
        // Takes back what the row arranged. A forced offline state or a 500 left standing would
        // decide the outcome of the next row instead of its own input.
        server->clearRouteKnobs();
        app().setIsReachable(true);
        platform::Reachability::setForcedStatus(std::nullopt);
    }
}

// ---- refresh and archive ---------------------------------------------------------------------------------

TEST_P(OfflineCopiesTest, ARefreshFetchesOnlyWhatChangedAndDropsTheArticleThatLeft) {
    ASSERT_NO_FATAL_FAILURE(holdNews());
    run(command("download", "catId=201"));
    ASSERT_EQ(categoryStatus(201), 4);
    // The path is remembered before the content changes, to show later that the untouched file is
    // still stored in the same place.
    const auto mapPath = *stored(document("harbour-map.jpg"));
    // The category changed: article 5004 left, a new one names a file not kept yet.
    editArticles("201", [&](Json& items) {
        Json kept = Json::array();
        for (const auto& item : items)
            if (platform::textForKey(item, "item_id") != "5004") kept.push_back(item);
        // Copying a kept article supplies the fields not under test. Its pictures are then emptied
        // and its media address replaced, so that tide-notes.txt is the one file the refresh has
        // to fetch.
        Json added = kept[0];
        added["item_id"] = "5099";
        added["image_url"] = "";
        added["img_det"] = Json::array();
        added["media_url"] = document("tide-notes.txt");
        kept.push_back(added);
        items = kept;
    });
    // The count of one request below covers the refresh alone, without the transfers of the first
    // download.
    server->clearRequests();
    run(command("refresh", "catId=201"));
    EXPECT_EQ(answers().back()["progress"], 100);
    EXPECT_TRUE(stored(document("tide-notes.txt")));
    if (persist()) {
        // Only the new file came; the articles kept whole were left alone.
        EXPECT_EQ(server->requests().size(), 1u);
        EXPECT_EQ(articleStatus(201, 5099), 4);
        EXPECT_FALSE(articleStatus(201, 5004)) << "the article that left has no record";
        // The download left two records for this PDF, one for each article. Dropping 5004 removes
        // its record, but the file stays because 5005 still needs it.
        EXPECT_EQ(fileStatuses(document("annual-report.pdf")), std::vector<long long>{4}) << "only 5005 names it now";
        EXPECT_TRUE(stored(document("annual-report.pdf")));
        // The category goes from 4 to 3 although every file it now names is stored: the status
        // also reflects that the set of articles changed.
        EXPECT_EQ(categoryStatus(201), 3) << "an article was removed";
    }
    EXPECT_EQ(*stored(document("harbour-map.jpg")), mapPath);
    // Without article records a refresh ends with the text of a plain download, so the log is
    // expected to differ by mode.
    EXPECT_TRUE(log.contains(persist() ? "cat_refresh_success" : "cat_download_success"));
    // No temporary folder is left behind.
    std::error_code error;
    // The error argument keeps a missing folder from throwing; the loop then has no entries and
    // checks nothing.
    for (const auto& entry : std::filesystem::directory_iterator(ZLDocumentManager::documentFolderPath(), error))
        EXPECT_FALSE(entry.path().filename().string().starts_with("temp")) << entry.path();
}

TEST_P(OfflineCopiesTest, AnArchiveDeletesTheCopyButKeepsFilesOtherDownloadsUse) {
    ASSERT_NO_FATAL_FAILURE(holdNews());
    // The PDF is also kept by itself, as a document.
    run("http://appsurl/document/download?url=" + document("annual-report.pdf") + "&callback=doc");
    run(command("download", "catId=201"));
    ASSERT_EQ(categoryStatus(201), 4);
    // Planted by hand with 201 twice and a stranger between: the archive has to remove all entries
    // of its own category and leave 7 alone.
    defaults().setObject(Json::array({"201", "7", "201"}), "CatDownloaded");
    run(command("archive", "catId=201"));
    // The router's queues can be empty before the archive has answered, so the answer is awaited
    // separately before it is read.
    ASSERT_TRUE(loop->runUntil([&] { return !answers().empty(); }, 30));
    EXPECT_EQ(answers().back(), (Json{{"status", 1}, {"data", {{"categoryId", "201"}}}}));
    EXPECT_FALSE(categoryStatus(201));
    EXPECT_EQ(catDownloaded(), Json::array({"7"}));
    EXPECT_FALSE(stored(document("harbour-map.jpg")));
    EXPECT_FALSE(stored(image("a5005.jpg")));
    EXPECT_TRUE(stored(document("annual-report.pdf"))) << "the document kept by itself stays";
    // The records of articles 5005 and 5004 go with the category. The one left belongs to the
    // separate download, and it is what keeps the file.
    EXPECT_EQ(fileStatuses(document("annual-report.pdf")).size(), 1u);
    EXPECT_TRUE(db.articleInfoFromDb(Json{{"categoryId", 201}}).value_or(Json::array()).empty());
    EXPECT_TRUE(db.fileInfoFromDb(Json{{"categoryId", 201}}).value_or(Json::array()).empty());
}

TEST_P(OfflineCopiesTest, AStalledCategoryCanBeCancelledAndARunKilledInItIsPutRightByTheNext) {
    ASSERT_NO_FATAL_FAILURE(holdNews());
    // Lists transfers in progress by the ".part" in their file names. An empty list means that no
    // transfer has left a partial file, whether it finished or was cleared away.
    const auto partial = [] {
        std::vector<std::string> found;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(ZLDocumentManager::documentFolderPath(), error))
            if (entry.path().filename().string().find(".part") != std::string::npos) found.push_back(entry.path().filename());
        return found;
    };
    const std::string pdf = platform::Url(document("annual-report.pdf")).path();
    // The server sends 300 bytes and then holds the connection, so the transfer neither ends nor
    // fails by itself. That leaves time to cancel it, and later to drop the process, at a known
    // point.
    server->addRouteKnob({.path = pdf, .bodyBytes = 300, .stallBody = true});
    send(command("download", "catId=201"));
    ASSERT_TRUE(loop->runUntil([&] { return !partial().empty(); }, 30)) << "the PDF's first bytes are on their way";
    send("http://appsurl/document/cancel?catId=201&callback=cb");
    ASSERT_TRUE(loop->runUntil([] { return router().requestQueue().empty(); }, 30)) << "the cancelled download ended";
    EXPECT_TRUE(partial().empty());
    EXPECT_FALSE(stored(document("annual-report.pdf")));
    // Written as an inequality because a missing record is acceptable too: an empty optional
    // differs from any status.
    EXPECT_NE(categoryStatus(201), ZLDownloadStatusSucceeded);

    // Stalled again, and the process goes without a word: the next run finds no partial file,
    // no record that claims a transfer, and keeps the category whole.
    send(command("download", "catId=201"));
    ASSERT_TRUE(loop->runUntil([&] { return !partial().empty(); }, 30));
    // Drops the shared instances while the PDF is still open, so nothing gets to end the request
    // or clean up. The partial file and the records stay as they were at that moment.
    zvtest::resetSharedInstances(loop);
    server->clearRouteKnobs();
    // The new instances know nothing of SetUp, so the navigation, handlers, settings and content
    // have to be supplied again. The files and records on the device are deliberately left alone.
    app().setNavController(nav);
    app().setIsReachable(true);
    installDocumentBridgeHandlers();
    setSettings(Json{{"documentDownloadRestrictions", keepableFiles()}});
    ZVDataSourceManager::sharedInstance().setDataSource(served(zvtest::samplePublication().categories));
    ASSERT_NO_FATAL_FAILURE(holdNews());
    defaults().setBool(true, "appCache");
    // A harmless question is the first command of the new run, so the clean-up checked below
    // cannot be the work of a new download.
    run("http://appsurl/document/info?catId=201&callback=cb");
    EXPECT_TRUE(partial().empty());
    // The interrupted download is turned into a failed one, which leaves the category open for the
    // retry below instead of looking busy for good.
    EXPECT_EQ(categoryStatus(201), ZLDownloadStatusFailed);
    for (const auto status : fileStatuses(document("annual-report.pdf"))) EXPECT_EQ(status, ZLDownloadStatusFailed);
    run(command("download", "catId=201"));
    EXPECT_EQ(categoryStatus(201), ZLDownloadStatusSucceeded);
    // Comparing the whole content rules out a file that ends after the first 300 bytes.
    EXPECT_EQ(platform::readFile(*stored(document("annual-report.pdf"))), zvtest::samplePublication().documents.at("annual-report.pdf"));
}

// Runs the parameterized tests once with false and once with true, and ends each test's name with
// the mode so that a failure shows which one broke.
INSTANTIATE_TEST_SUITE_P(RecordModes, OfflineCopiesTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ArticleRecords" : "CategoryRecordOnly"; });

// ---- single articles ---------------------------------------------------------------------------------------

class OfflineArticleTest : public OfflineCopiesTest {
protected:
    bool persist() const override { return true; }
    void SetUp() override {
        // The base comes first because holdNews() fills in the server's address and changes the
        // content that the base has just set.
        OfflineCopiesTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(holdNews());
    }
    // Without the time stamps, which follow the cache status.
    static Json withoutTimes(Json value) {
        // Takes its argument by value, so the caller's answer stays whole. The key is erased
        // before the loop starts, which keeps the iterators valid. Objects are cleaned at any
        // depth, but arrays are not entered.
        if (value.is_object()) {
            value.erase("timestamp");
            for (auto it = value.begin(); it != value.end(); ++it) *it = withoutTimes(*it);
        }
        return value;
    }
};

TEST_F(OfflineArticleTest, AnArticleFailsOnOneFileKeepsTheGoodOnesAndARetryFetchesOnlyTheMissingOne) {
    server->addRouteKnob({.path = platform::Url(document("harbour-map.jpg")).path(), .status = 404});
    run(command("download", "catId=201&artId=5005"));
    const auto states = answers();
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states.front()["progress"], 1);
    const auto failed = std::find_if(states.begin(), states.end(), [](const Json& s) { return s["status"] == false; });
    ASSERT_NE(failed, states.end());
    // The failing file is reported with progress 0, yet the run goes on to 100: that number means
    // the request has ended, and the download status says how.
    EXPECT_EQ((*failed)["progress"], 0);
    EXPECT_EQ(states.back()["progress"], 100);
    EXPECT_EQ(states.back()["data"]["201"]["5005"]["downloadStatus"], "failed");
    EXPECT_EQ(articleStatus(201, 5005), 5);
    // The category was not downloaded as a whole, so it gets 3 from this single article, whether
    // or not the article succeeded.
    EXPECT_EQ(categoryStatus(201), 3);
    EXPECT_TRUE(stored(document("annual-report.pdf")));
    EXPECT_TRUE(stored(image("a5005.jpg")));

    server->clearRouteKnobs();
    server->clearRequests();
    run(command("download", "catId=201&artId=5005"));
    EXPECT_EQ(answers().back()["data"]["201"]["5005"]["downloadStatus"], "succeeded");
    EXPECT_EQ(server->requests().size(), 1u) << "only the map was missing";
    EXPECT_EQ(articleStatus(201, 5005), 4);

    // Info with and without the category; a file deleted behind the records is fetched again.
    const struct {
        std::string query;
        Json data;
    } infos[] = {
        {"catId=201&artId=5005", Json{{"201", {{"5005", {{"downloadStatus", "succeeded"}}}}}}},
        {"artId=5005", Json{{"5005", {{"downloadStatus", "succeeded"}}}}},
        {"catId=201&artId=5006", Json{{"201", {{"5006", nullptr}}}}},
    };
    for (const auto& info : infos) {
        SCOPED_TRACE(info.query);
        run("http://appsurl/document/info?" + info.query + "&callback=cb");
        EXPECT_EQ(withoutTimes(answers().back()["data"]), info.data);
    }
    // The records still say 4 after this, so the single request below shows that a download checks
    // the device and does not rely on the records alone.
    std::filesystem::remove(*stored(document("harbour-map.jpg")));
    server->clearRequests();
    run(command("download", "catId=201&artId=5005"));
    EXPECT_EQ(server->requests().size(), 1u);
    EXPECT_TRUE(stored(document("harbour-map.jpg")));
}

TEST_F(OfflineArticleTest, ARefreshKeepsTheOldCopyOfAFileThatFailsAndAnArchiveKeepsSharedFiles) {
    run(command("download", "catId=201&artId=5005"));
    run(command("download", "catId=201&artId=5004"));
    const std::string oldMap = platform::readFile(*stored(document("harbour-map.jpg"))).value_or("");
    ASSERT_FALSE(oldMap.empty());

    // The map now ends after 10 bytes without stalling, so the transfer finishes short and has to
    // be noticed by its length.
    server->addRouteKnob({.path = platform::Url(document("harbour-map.jpg")).path(), .bodyBytes = 10});
    // Without the force flag a refresh may leave a complete article alone, and the shortened map
    // would not be requested.
    run(command("refresh", "catId=201&artId=5005&forceRefresh=true"));
    EXPECT_EQ(articleStatus(201, 5005), 7) << "refresh required";
    EXPECT_EQ(platform::readFile(*stored(document("harbour-map.jpg"))), oldMap) << "the old copy stays whole";
    // The article's status changes to 7 while the file's record stays at 4, because the stored
    // copy is still good; the failed attempt belongs to the article.
    EXPECT_EQ(fileStatuses(document("harbour-map.jpg")), std::vector<long long>{4});

    run(command("archive", "catId=201&artId=5005"));
    EXPECT_EQ(answers().back(), (Json{{"status", 1}, {"data", {{"categoryId", "201"}, {"articleId", "5005"}}}}));
    EXPECT_FALSE(articleStatus(201, 5005));
    // No other article names the map, so it goes with 5005, while the shared PDF and the record of
    // 5004 are untouched.
    EXPECT_FALSE(stored(document("harbour-map.jpg")));
    EXPECT_TRUE(stored(document("annual-report.pdf"))) << "article 5004 still names it";
    EXPECT_EQ(articleStatus(201, 5004), 4);
}

}  // namespace
