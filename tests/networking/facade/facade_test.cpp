// The network facade: batch and articles counting with progress on the main thread, the
// favourites download, the synchronous article request and the reachability probe.

#include "NetFixture.h"
#include "platform/Log.h"

#include "networking/ZVPlatformRequest.h"

using namespace nettest;
using sampleserver::RouteKnob;

namespace {

// Calls the shared data source directly and reads the outcome in three places: its own counters,
// the fixture's shell recorder and the server's request list. The counter tests start no download;
// they set the totals and call the update methods by hand, so the numbers are fixed by the test.
// Progress and icon calls reach the shell through the main loop, so those tests drain it before
// they look. The tests that do use the server put a route knob on one path for each case and clear
// the earlier knobs first, so that one answer can't serve the next case.
class FacadeTest : public NetTest {};

TEST_F(FacadeTest, OneInstanceStartsAtRestWithTheSerialQueue) {
    auto& ds = facade();
    EXPECT_EQ(&ds, &ZVDataSource::sharedInstance());
    EXPECT_TRUE(ds.isServerReachable);
    EXPECT_EQ(ds.filesToDownloadCount(), 0);
    EXPECT_EQ(ds.filesDownloadedCount(), 0);
    EXPECT_EQ(ds.noOfTemplatesDownloaded(), 0);
    // One operation at a time keeps downloads on this queue in the order they were added; tests
    // that expect a queued template not to have started rest on it.
    EXPECT_EQ(ds.mQueue().maxConcurrentOperationCount(), 1);
    // These two queues don't exist at rest, so callers must check for null, as the fixture does in
    // its teardown and in finishDownloads().
    EXPECT_EQ(ds.mJsonDownloaderQueue(), nullptr);
    EXPECT_EQ(ds.mArticlesDownloadQueue(), nullptr);
}

TEST_F(FacadeTest, BatchCountsShowProgressDuringARefreshAndResetOtherwise) {
    auto& ds = facade();
    // Outside a refresh the first ended download resets both counts.
    ds.setFilesToDownloadCount(4);
    // With 1 of 4 ended, one more end would make 2 of 4. Outside a refresh both counts drop to 0
    // instead, and nothing is shown even after the loop has run.
    ds.setFilesDownloadedCount(1);
    ds.updateFileDownloadedCount();
    EXPECT_EQ(ds.filesToDownloadCount(), 0);
    EXPECT_EQ(ds.filesDownloadedCount(), 0);
    loop->drain();
    EXPECT_TRUE(shell.progress.empty());

    // During a refresh every end moves the progress, which is shown on the main thread, and the
    // batch resets when complete.
    ZVUtilities::getAppDelegate().setRefreshInProgress(true);
    // The three ends should show as 1/3, 2/3 and 3/3. The pairs hold the numbers of their own
    // moment, although both counts are already back at 0 when the loop is drained below.
    ds.setFilesToDownloadCount(3);
    std::thread worker([&] {
        ds.updateFileDownloadedCount();
        ds.updateFileDownloadedCount();
    });
    // Joining before the third update fixes the order of the ends, so the expected list can be
    // compared exactly.
    worker.join();
    ds.updateFileDownloadedCount();
    EXPECT_EQ(ds.filesToDownloadCount(), 0);
    EXPECT_EQ(ds.filesDownloadedCount(), 0);
    loop->drain();
    const std::vector<std::pair<int, int>> expected{{1, 3}, {2, 3}, {3, 3}};
    EXPECT_EQ(shell.progress, expected);
    for (bool onMain : shell.progressOnMain) EXPECT_TRUE(onMain);
}

TEST_F(FacadeTest, CountersStayConsistentUnderConcurrentEnds) {
    auto& ds = facade();
    ZVUtilities::getAppDelegate().setRefreshInProgress(true);
    // Four threads with 100 rounds each give 400 ends. The total of 1000 is out of reach, so the
    // batch doesn't reset and the file count can be read as 400; the template count starts at 400
    // and must come down to exactly 0. A lost update would show in either number.
    ds.setFilesToDownloadCount(1000);
    ds.setNoOfTemplatesDownloaded(400);
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                ds.updateFileDownloadedCount();
                ds.updateTemplateDownloadedCount();
            }
        });
    for (auto& w : workers) w.join();
    EXPECT_EQ(ds.filesDownloadedCount(), 400);
    EXPECT_EQ(ds.noOfTemplatesDownloaded(), 0);
    loop->drain();
    // Only the decrement that reaches 0 may start the icon caching, so 400 of them from four
    // threads lead to one call.
    EXPECT_EQ(shell.iconCaching, 1);
}

TEST_F(FacadeTest, ArticlesResultsCountAndReportTheBackgroundFetch) {
    auto& ds = facade();
    auto& appDelegate = ZVUtilities::getAppDelegate();
    appDelegate.setBgFetch(true);
    // Each added request raises the articles count and the file total together, hence 2 files
    // after two calls.
    ds.addArticlesRequest();
    ds.addArticlesRequest();
    EXPECT_TRUE(ds.isArticlesUpdating());
    EXPECT_EQ(ds.filesToDownloadCount(), 2);

    ZVDataDownloader stand;  // any operation stands for the articles download
    ds.articlesDownloadFinishForDownloader(stand);
    // The updating flag falls with the first result, while the background fetch waits until the
    // request count is 0. The two must not be taken for the same state.
    EXPECT_FALSE(ds.isArticlesUpdating());
    EXPECT_EQ(shell.bgFetchComplete, 0) << "one request is still out";
    ds.articlesDownloadDidFailForDownloader(stand);
    EXPECT_EQ(ds.mArticlesRequestCount(), 0);
    EXPECT_EQ(shell.networkErrors, 1);
    EXPECT_EQ(shell.bgFetchFailed, 1);

    // A single success closes its own round and reports completion. The total of 1 also shows that
    // the mixed round above, a success followed by a failure, reported only the failure.
    ds.addArticlesRequest();
    ds.articlesDownloadFinishForDownloader(stand);
    EXPECT_EQ(shell.bgFetchComplete, 1);
}

TEST_F(FacadeTest, FavouritesAreFetchedWhenMissingAndStoredOnlyForTheirOperationType) {
    const std::string favoritesPath = path("getjson/favorites/" + netId() + "/" + UIDevice::deviceUniqueIdentifier());
    auto& cache = ZVCache::sharedCache();

    ASSERT_TRUE(cache.storeDataOfTypeForPath("[\"cached\"]", ZVCacheDirectoryJSONData, kFavoritePath));
    facade().getFavoriteItemsIfNescessary();
    finishDownloads();
    EXPECT_TRUE(requestsTo(favoritesPath).empty()) << "a cached favourites file asks nothing";

    // The forced call asks the server although a cached file is there, and the answer replaces
    // that file.
    facade().getForcedFavoriteItemsIfNescessary();
    finishDownloads();
    EXPECT_EQ(requestsTo(favoritesPath).size(), 1u);
    EXPECT_EQ(cache.dataForPath(kFavoritePath, ZVCacheDirectoryJSONData), samplePublication().favorites);

    // The facade as delegate of another JSON download leaves the cache untouched.
    ASSERT_TRUE(cache.storeDataOfTypeForPath("[\"cached\"]", ZVCacheDirectoryJSONData, kFavoritePath));
    // The first five characters, "/6.0/", are cut off because url() puts the domain base in front
    // again. The facade is the delegate here as well, so only the operation type 7 keeps the
    // answer out of the favourites file.
    facade().getJsonForURLOfOperationType(url(favoritesPath.substr(5)), ZVDataSource::sharedPointer(), 7);
    finishDownloads();
    EXPECT_EQ(cache.dataForPath(kFavoritePath, ZVCacheDirectoryJSONData), "[\"cached\"]");

    // Phones mark the request.
    platform::Application::shared().setDeviceKind(platform::DeviceKind::Phone);
    // Without this the two earlier requests to the same path would be counted with the phone's.
    server->clearRequests();
    facade().getForcedFavoriteItemsIfNescessary();
    finishDownloads();
    const auto records = requestsTo(favoritesPath);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].query, "dev=smartphone");
    EXPECT_TRUE(records[0].phone);
}

TEST_F(FacadeTest, SynchronousArticleAnswersTheArticleOrNothing) {
    const auto& publication = samplePublication();
    const auto categories = publication.allCategories();
    ASSERT_FALSE(categories.empty());
    const std::string cid = platform::textOf((*categories.front())["cid"]);
    const Json list = publication.articlesOf(cid, 0, -1);
    ASSERT_FALSE(list.empty());
    const std::string itemId = platform::textOf(list.front()["item_id"]);
    const std::string articlePath = path("getjson/article/" + netId() + "/" + cid + "/" + itemId);

    // The call returns the article itself, so no finishDownloads() is needed before the result is
    // read.
    const auto article = facade().getSyncronousArticleJson(itemId, cid);
    ASSERT_TRUE(article);
    EXPECT_EQ(platform::textOf((*article)["item_id"]), itemId);
    const auto records = requestsTo(articlePath);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].method, "POST");
    EXPECT_FALSE(records[0].deviceId.empty());

    struct Case {
        const char* name;
        RouteKnob knob;
        std::optional<Json> expected;
    };
    // An array is unwrapped: of the two records the first, which carries the requested id, comes
    // back as a plain object with its field n. The 404 and 201 cases carry the right id too, so
    // there the status alone decides.
    const Case cases[] = {
        {"array of two", {.body = R"([{"item_id":")" + itemId + R"(","n":1},{"item_id":"a2"}])"}, Json{{"item_id", itemId}, {"n", 1}}},
        {"404", {.status = 404, .body = R"({"item_id":")" + itemId + R"("})"}, std::nullopt},
        {"201 is not 200", {.status = 201, .body = R"({"item_id":")" + itemId + R"("})"}, std::nullopt},
        // A record that names no article, or another one, is not the article asked for.
        {"no item id", {.body = R"({"id":"x"})"}, std::nullopt},
        {"another article", {.body = R"([{"item_id":"a2"}])"}, std::nullopt},
        {"empty body", {.body = ""}, std::nullopt},
        {"malformed", {.body = "{\"id\":"}, std::nullopt},
        {"dropped", {.drop = true}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RouteKnob knob = c.knob;
        knob.path = articlePath;
        server->clearRouteKnobs();
        server->addRouteKnob(knob);
        EXPECT_EQ(facade().getSyncronousArticleJson(itemId, cid), c.expected);
    }
}

// A server that answers at all is reachable, whatever it answers; only a transfer that fails is
// not. Each answer is judged by the gate as a probe's, as the log says.
TEST_F(FacadeTest, ReachabilityProbeAsksItsSiteAndIgnoresTheStatus) {
    facade().setReachabilityProbeURL(server->rootURL() + "/probe");
    struct Case {
        const char* name;
        RouteKnob knob;
        bool reachable;
    };
    // The last case has status 200 and a 4000-byte body that bodyBytes limits to 100, so a good
    // status doesn't help when the transfer breaks. The 404 and 500 cases show the opposite: a
    // complete answer counts whatever its status.
    const Case cases[] = {
        {"200 page", {.status = 200, .body = "<html><body>Welcome</body></html>", .contentType = "text/html"}, true},
        {"404 page with error", {.status = 404, .body = "<html><body>404 error</body></html>", .contentType = "text/html"}, true},
        {"500", {.status = 500, .body = "down"}, true},
        {"empty 204", {.status = 204, .body = ""}, true},
        {"dropped", {.drop = true}, false},
        {"broken off", {.status = 200, .body = std::string(4000, 'x'), .bodyBytes = 100}, false},
    };
    platform::LogCapture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RouteKnob knob = c.knob;
        knob.path = "/probe";
        server->clearRouteKnobs();
        server->addRouteKnob(knob);
        // Only lines logged from here on are searched; otherwise the line of an earlier case would
        // satisfy this one.
        const size_t before = log.lines().size();
        EXPECT_EQ(facade().isNetworkReachable(), c.reachable);
        bool judged = false;
        for (size_t i = before; i < log.lines().size(); ++i)
            judged = judged || log.lines()[i].find("reachability probe judged for URL - " + server->rootURL() + "/probe") != std::string::npos;
        // Expected in every case, the two failed transfers included.
        EXPECT_TRUE(judged) << "the probe's answer did not pass the gate";
    }
}

}  // namespace
