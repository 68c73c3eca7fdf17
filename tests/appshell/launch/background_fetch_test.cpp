// Background fetch against the local platform server, in virtual time: what a fetch stages, how the
// page hears of it, the two ways staged data is applied, and every way a fetch can go wrong without
// touching the live cache.

#include "foreground_fixture.h"
#include "core/ZVCommitPoint.h"

#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "platform/URLCache.h"
#include "platform/ui/Application.h"

#include <filesystem>
#include <functional>
#include <map>

namespace fs = std::filesystem;
using namespace foregroundtest;
using platform::BackgroundFetchResult;
using platform::Json;

namespace {

// Every file under `root` with its bytes, but for the picture cache: pictures are kept by their
// address, and the home page's preloading goes on filling it meanwhile.
std::map<std::string, std::string> snapshot(const std::string& root) {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file(error) && it->path().string().find("/" + ZVCache::kImageCacheFolder + "/") == std::string::npos)
            files[it->path().string()] = platform::readFile(it->path().string()).value_or("");
    return files;
}

// The files that differ between two snapshots (added, removed or changed), for failure messages;
// empty when they are the same.
std::string differences(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after) {
    std::string text;
    for (const auto& [path, bytes] : before) {
        const auto found = after.find(path);
        if (found == after.end()) text += "removed " + path + "\n";
        else if (found->second != bytes) text += "changed " + path + "\n";
    }
    for (const auto& [path, bytes] : after)
        if (!before.count(path)) text += "added " + path + "\n";
    return text;
}

}  // namespace

class BackgroundFetchTest : public ForegroundTest {
protected:
    std::string liveRoot() const { return ZVCache::sharedCache().cachePath + "/cache_40374"; }
    std::string stagingRoot() const { return ZVCache::sharedCache().cachePath + "/bgFetch_40374"; }

    // Leaves for the background and runs one fetch as the desktop's service does; its result.
    std::optional<BackgroundFetchResult> fetchInBackground(double seconds = 60) {
        auto& app = platform::Application::shared();
        app.enterBackground();
        loop->drain();
        std::optional<BackgroundFetchResult> result;
        app.performBackgroundFetch([&result](BackgroundFetchResult r) { result = r; });
        loop->runUntil([&] { return result.has_value() && !delegate().isBackgroundFetchRunning(); }, seconds);
        return result;
    }

    void setFetchSettings(const Json& fetch) {
        Json settings = *ZVAppSettingsManager::sharedInstance().appSettingsDict();
        settings["iOS7backgroundFetch"] = fetch;
        ZVAppSettingsManager::sharedInstance().setAppSettingsDict(settings);
    }
};

TEST_F(BackgroundFetchTest, WithFetchOffTheSystemHearsNoDataAndNothingIsAsked) {
    setFetchSettings("false");
    server->clearRequests();
    EXPECT_EQ(fetchInBackground(), BackgroundFetchResult::NoData);
    // Going to the background may report the session's length to the analytics records;
    // the fetch itself asks nothing.
    std::vector<std::string> asked;
    for (const auto& path : requestPaths())
        if (path.find("ajax/recordAppSessionLength") == std::string::npos) asked.push_back(path);
    EXPECT_EQ(asked, std::vector<std::string>{});
    EXPECT_FALSE(delegate().bgFetch());
    EXPECT_FALSE(fs::exists(stagingRoot()));
}

TEST_F(BackgroundFetchTest, ACategoryBumpIsStagedReportedOnReturnAndAppliedByTheForegroundRefresh) {
    ASSERT_NO_FATAL_FAILURE(bump(5, "101"));
    const auto live = snapshot(liveRoot());
    ASSERT_EQ(fetchInBackground(), BackgroundFetchResult::NewData);
    EXPECT_EQ(differences(live, snapshot(liveRoot())), "") << "the fetch writes only into staging";
    EXPECT_TRUE(fs::exists(stagingRoot()));
    EXPECT_TRUE(defaults().boolForKey("bgFetched"));
    EXPECT_EQ(defaults().integerForKey("typesNeedstoUpdatedCount"), 0);
    EXPECT_EQ(platform::parseJson(delegate().bgFetchCallBackContent()),
              (Json{{"tab3", ""}, {"tab4", ""}, {"tab5", "[\"101\"]"}}));
    EXPECT_FALSE(modelHolds("Second edition: 101"));

    // Coming back: the page hears the report, then the foreground refresh applies the staged data.
    auto scripts = recordPageScripts();
    ASSERT_TRUE(scripts);
    defaults().removeObjectForKey("ZLLastRefreshDateTime");
    platform::LogCapture log;
    platform::Application::shared().enterForeground();
    const std::string expected = "oTmpl.backgroundFetchStatus({\"tab3\":\"\",\"tab4\":\"\",\"tab5\":\"[\\\"101\\\"]\"})";
    EXPECT_NE(std::find(scripts->begin(), scripts->end(), expected), scripts->end());
    EXPECT_FALSE(delegate().bgFetch());
    ASSERT_TRUE(runUntil([] { return modelHolds("Second edition: 101"); })) << lastLines(log);
    ASSERT_TRUE(runToHomePage()) << lastLines(log);
    settle();
    EXPECT_TRUE(log.contains("the background fetch is applied"));
    EXPECT_FALSE(fs::exists(stagingRoot()));
    EXPECT_FALSE(defaults().objectForKey("bgFetched"));
}

TEST_F(BackgroundFetchTest, WhatChangedDecidesThePartsAndTheReport) {
    struct Case {
        const char* name;
        int tab;
        const char* category;
        Json report;   // null: nothing staged
        BackgroundFetchResult result;
    } cases[] = {
        {"nothing changed", -1, "", Json(), BackgroundFetchResult::NoData},
        {"the sections", 3, "", Json{{"tab3", "true"}, {"tab4", ""}}, BackgroundFetchResult::NewData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.tab >= 0) {
            ASSERT_NO_FATAL_FAILURE(bump(c.tab, c.category));
        }
        const auto live = snapshot(liveRoot());
        EXPECT_EQ(fetchInBackground(), c.result);
        EXPECT_EQ(differences(live, snapshot(liveRoot())), "");
        if (c.report.is_null()) {
            EXPECT_TRUE(delegate().bgFetchCallBackContent().empty());
            EXPECT_FALSE(defaults().boolForKey("bgFetched"));
            EXPECT_FALSE(delegate().bgFetch()) << "nothing staged: the cache works on the live copy at once";
        } else {
            EXPECT_EQ(platform::parseJson(delegate().bgFetchCallBackContent()), c.report);
        }
        platform::Application::shared().enterForeground();
        settle();
        EXPECT_FALSE(delegate().bgFetch());
    }
}

// A new design fetched in the background and applied on the return, while the fetch's own caching
// of the design's resources is still under way (its script comes late) and the restart's caching
// begins late (its common resources come slowly): the fetch's caching ends with the apply (none of
// its late answers lands anywhere), the design's resources stay on disk, and the home page runs on
// the new design with them, also with the server gone.
TEST_F(BackgroundFetchTest, ANewDesignAppliedFromTheBackgroundKeepsTheDesignsResources) {
    const std::string base = server->resourceURL() + "/40374/";
    const char* resources[] = {"css/gazette.css", "js/gazette.js", "images/masthead.png"};
    ASSERT_TRUE(runUntil([] { return defaults().boolForKey("appCache"); })) << "the first launch cached its design";
    // Every resource file the design has on disk (style sheets, scripts, pictures, the common
    // bundle's files); none may be missing at any turn of the loop.
    std::vector<std::string> files;
    for (const auto& [path, bytes] : snapshot(liveRoot() + "/" + ZVCache::kResourceFolderName + "/40374")) files.push_back(path);
    ASSERT_GE(files.size(), std::size(resources));
    std::string missing;
    const auto allOnDisk = [&] {
        for (const auto& path : files)
            if (!fs::exists(path)) missing = path;
        return missing.empty();
    };
    ASSERT_NO_FATAL_FAILURE(bump(4));
    server->addRouteKnob({.path = "/resources_6.0.x/40374/js/gazette.js", .delayMs = 1500, .times = 1});
    platform::LogCapture log;
    ASSERT_EQ(fetchInBackground(), BackgroundFetchResult::NewData) << lastLines(log);
    EXPECT_EQ(platform::parseJson(delegate().bgFetchCallBackContent()).value_or(Json()).value("tab4", ""), "true");
    server->addRouteKnob({.path = "/resources_6.0.x/40374/bundle/common.zip", .delayMs = 3000, .times = 1});
    bool vanished = false;
    const auto watching = [&](const std::function<bool()>& done) {
        return [&, done] {
            vanished = !allOnDisk() || vanished;
            return done();
        };
    };
    defaults().removeObjectForKey("ZLLastRefreshDateTime");
    platform::Application::shared().enterForeground();
    ASSERT_TRUE(runUntil(watching([] { return !defaults().boolForKey("bgFetched"); }))) << lastLines(log);
    ASSERT_TRUE(runUntil(watching([this] { return delegate().isViewAddedToWindow(); }))) << lastLines(log);
    ASSERT_TRUE(runUntil(watching([] { return defaults().boolForKey("appCache"); }))) << lastLines(log);
    settle();
    EXPECT_TRUE(log.contains("the background fetch is applied")) << lastLines(log);
    EXPECT_FALSE(vanished || !allOnDisk()) << missing << " was deleted\n" << lastLines(log, 120);
    // The fetch's caching ended with the apply: nothing of it wrote into the cache afterwards.
    EXPECT_FALSE(fs::exists(stagingRoot())) << "a late answer of the fetch's caching wrote into the staging tree";
    server->stop();
    for (const char* resource : resources) {
        const auto answer = URLCache::sharedURLCache()->cachedResponseForRequest(platform::UrlRequest::withString(base + resource));
        ASSERT_TRUE(answer) << resource << " is gone after the new design was applied\n" << lastLines(log, 80);
        EXPECT_EQ(answer->data, publication.resources[resource]) << resource;
    }
}

TEST_F(BackgroundFetchTest, AFailedPartOrABadStatusLeavesTheLiveCacheByteForByteAndNoStaging) {
    struct Case {
        const char* name;
        const char* path;
        std::optional<int> status;
        std::optional<std::string> body;
    } cases[] = {
        {"the category request fails", "/6.0/getjson/*", 500, std::nullopt},
        {"the cache status is a web page", "/6.0/cache/*", 200, std::string("<html><body>Sign in</body></html>")},
    };
    ASSERT_NO_FATAL_FAILURE(bump(5, "101"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->clearRouteKnobs();
        sampleserver::RouteKnob knob;
        knob.path = c.path;
        knob.status = c.status;
        knob.body = c.body;
        if (c.body) knob.contentType = "text/html";
        server->addRouteKnob(knob);
        const auto live = snapshot(liveRoot());
        const Json status = ZVDataSourceManager::sharedInstance().cacheStatus();
        EXPECT_EQ(fetchInBackground(), BackgroundFetchResult::Failed);
        settle();
        EXPECT_EQ(differences(live, snapshot(liveRoot())), "");
        EXPECT_FALSE(fs::exists(stagingRoot()));
        EXPECT_FALSE(delegate().bgFetch());
        EXPECT_FALSE(defaults().objectForKey("bgFetched"));
        EXPECT_FALSE(defaults().objectForKey("typesNeedstoUpdatedCount"));
        EXPECT_EQ(ZVDataSourceManager::sharedInstance().cacheStatus(), status) << "the live cache status holds again";
        platform::Application::shared().enterForeground();
        settle();
    }
}

// The changed categories are one part of the fetch: one that fails fails the fetch, also when a
// category that arrives after it succeeds.
TEST_F(BackgroundFetchTest, OneFailedCategoryAmongSeveralFailsTheFetch) {
    ASSERT_NO_FATAL_FAILURE(bump(5, "101"));
    ASSERT_NO_FATAL_FAILURE(bump(5, "102"));
    sampleserver::RouteKnob failing;
    failing.path = "/6.0/getjson/articles/40374/101*";
    failing.status = 500;
    sampleserver::RouteKnob later;
    later.path = "/6.0/getjson/articles/40374/102*";
    later.delayMs = 300;
    server->addRouteKnob(failing);
    server->addRouteKnob(later);
    const auto live = snapshot(liveRoot());
    server->clearRequests();
    EXPECT_EQ(fetchInBackground(), BackgroundFetchResult::Failed);
    settle();
    std::vector<std::string> categories;
    for (const auto& path : requestPaths())
        if (path.find("getjson/articles/") != std::string::npos) categories.push_back(path);
    EXPECT_EQ(categories.size(), 2u) << "both changed categories were asked for";
    EXPECT_EQ(differences(live, snapshot(liveRoot())), "");
    EXPECT_FALSE(fs::exists(stagingRoot()));
    EXPECT_FALSE(defaults().objectForKey("bgFetched"));
    EXPECT_FALSE(delegate().bgFetch());
}

TEST_F(BackgroundFetchTest, TheExpiryDropsAFetchInTheBackgroundButNotInTheForeground) {
    ASSERT_NO_FATAL_FAILURE(bump(5, "101"));
    sampleserver::RouteKnob stall;
    stall.path = "/6.0/getjson/*";
    stall.bodyBytes = 10;
    stall.stallBody = true;
    server->addRouteKnob(stall);
    auto& app = platform::Application::shared();
    const auto live = snapshot(liveRoot());

    // In the foreground (a silent push's fetch) the expiry lets the fetch go on.
    std::optional<BackgroundFetchResult> result;
    delegate().doBgFetch([&result](BackgroundFetchResult r) { result = r; });
    ASSERT_TRUE(delegate().isBackgroundFetchRunning());
    loop->advance(31);
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(delegate().isBackgroundFetchRunning());

    // In the background it ends the fetch: the system hears the failure, the stalled part is
    // cancelled and the staging goes once it has ended.
    app.enterBackground();
    platform::LogCapture log;
    std::optional<BackgroundFetchResult> second;
    delegate().doBgFetch([&second](BackgroundFetchResult r) { second = r; });
    EXPECT_EQ(second, BackgroundFetchResult::NoData) << "one fetch at a time";
    loop->advance(31);
    EXPECT_EQ(result, BackgroundFetchResult::Failed) << lastLines(log);
    EXPECT_TRUE(log.contains("the background fetch is dropped (it did not end in 30 s)"));
    // The stalled answer ends with the server.
    server->stop();
    ASSERT_TRUE(loop->runUntil([&] { return !delegate().isBackgroundFetchRunning(); }, 70)) << lastLines(log);
    EXPECT_FALSE(fs::exists(stagingRoot()));
    EXPECT_EQ(differences(live, snapshot(liveRoot())), "");
    app.enterForeground();
}

// A dropped fetch ends once nothing of it is in flight, however its parts ended. A part cancelled
// in flight (the design's list, stalled when a category fails) or one whose answer is abandoned
// reports nothing; the fetch ends with it all the same, not at the last resort a minute later.
TEST_F(BackgroundFetchTest, ADroppedFetchEndsOnceItsCancelledPartsHaveStopped) {
    ASSERT_NO_FATAL_FAILURE(bump(4));
    ASSERT_NO_FATAL_FAILURE(bump(5, "101"));
    sampleserver::RouteKnob stalled;
    stalled.path = "/6.0/getjson/getAllActiveTmpl/*";
    stalled.bodyBytes = 10;
    stalled.stallBody = true;
    sampleserver::RouteKnob failing;
    failing.path = "/6.0/getjson/articles/40374/101*";
    failing.status = 500;
    failing.delayMs = 200;
    server->addRouteKnob(stalled);
    server->addRouteKnob(failing);
    const auto live = snapshot(liveRoot());
    auto& app = platform::Application::shared();
    app.enterBackground();
    loop->drain();
    platform::LogCapture log;
    std::optional<BackgroundFetchResult> result;
    app.performBackgroundFetch([&result](BackgroundFetchResult r) { result = r; });
    ASSERT_TRUE(loop->runUntil([&] { return result.has_value(); }, 20)) << lastLines(log);
    EXPECT_EQ(result, BackgroundFetchResult::Failed);
    ASSERT_TRUE(log.contains("the background fetch is dropped (a part failed)")) << lastLines(log);
    const double dropped = loop->now();
    EXPECT_TRUE(loop->runUntil([&] { return !delegate().isBackgroundFetchRunning(); }, 5))
        << "the fetch waited for a report its cancelled part never sends\n" << lastLines(log);
    EXPECT_LT(loop->now() - dropped, 5);
    EXPECT_FALSE(log.contains("cancelled parts did not end")) << lastLines(log);
    settle();
    EXPECT_FALSE(fs::exists(stagingRoot()));
    EXPECT_EQ(differences(live, snapshot(liveRoot())), "");
    EXPECT_FALSE(defaults().objectForKey("bgFetched"));
    EXPECT_FALSE(delegate().bgFetch());
    server->stop();
    app.enterForeground();
}

TEST_F(BackgroundFetchTest, ThePageAppliesOnlyTheStagedCategoriesAndTheirStamps) {
    ASSERT_NO_FATAL_FAILURE(bump(5, "101"));
    ASSERT_EQ(fetchInBackground(), BackgroundFetchResult::NewData);
    platform::Application::shared().enterForeground();
    settle();
    Json status = ZVDataSourceManager::sharedInstance().cacheStatus();
    ASSERT_TRUE(status.is_array());
    // A live entry of another tab that the staged status does not know stays.
    status.push_back(Json{{"tab", "2"}, {"timeStamp", "2001-01-01 00:00:00"}});
    ZVDataSourceManager::sharedInstance().setCacheStatus(status);
    delegate().applyBgFetchData();
    EXPECT_TRUE(modelHolds("Second edition: 101"));
    const Json merged = ZVDataSourceManager::sharedInstance().cacheStatus();
    EXPECT_NE(merged.dump().find("2001-01-01 00:00:00"), std::string::npos);
    EXPECT_NE(merged.dump().find(kNewStamp), std::string::npos) << "tab 5 comes from the staged stamp";
    // The stamps are staged with the step under way and go live with its commit.
    const auto seen = ZVCache::sharedCache().getLatestStatusInfo();
    ASSERT_TRUE(seen);
    EXPECT_EQ((*seen)["cache"], merged);
    ASSERT_TRUE(ZVCommitPoint::commit("the step under way"));
    const auto liveStamp = platform::parseJson(platform::readFile(liveRoot() + "/40374/TimeStamp/new_timeStamp").value_or(""));
    ASSERT_TRUE(liveStamp);
    EXPECT_EQ((*liveStamp)["cache"], merged);
}

// A fetch whose run was ended half way leaves its parts' count above zero on disk: what it staged
// is not whole and is never applied, by either road (the refresh's apply, the page's data apply),
// and the next fetch starts afresh.
TEST_F(BackgroundFetchTest, AStageAFetchEndedHalfWayLeftIsDroppedNotApplied) {
    ASSERT_NO_FATAL_FAILURE(bump(5, "101"));
    const std::function<void()> applies[] = {[this] { delegate().applyBgFetch(); }, [this] { delegate().applyBgFetchData(); }};
    for (const auto& apply : applies) {
        ASSERT_EQ(fetchInBackground(), BackgroundFetchResult::NewData);
        // As a run ended before its last part leaves it.
        defaults().setInteger(1, "typesNeedstoUpdatedCount");
        defaults().synchronize();
        const auto live = snapshot(liveRoot());
        apply();
        settle();
        EXPECT_FALSE(modelHolds("Second edition: 101"));
        EXPECT_EQ(differences(live, snapshot(liveRoot())), "");
        EXPECT_FALSE(fs::exists(stagingRoot()));
        EXPECT_FALSE(defaults().objectForKey("bgFetched"));
        EXPECT_FALSE(delegate().bgFetch());
    }
    // Nothing waits any more: the next fetch stages the change again.
    EXPECT_EQ(fetchInBackground(), BackgroundFetchResult::NewData);
}

TEST_F(BackgroundFetchTest, AReportToAFunctionThatIsNoPlainNameIsNotSent) {
    ASSERT_NO_FATAL_FAILURE(bump(5, "101"));
    setFetchSettings(Json{{"enable", "true"}, {"bgFetchStatus", "x);alert(1"}});
    ASSERT_EQ(fetchInBackground(), BackgroundFetchResult::NewData);
    auto scripts = recordPageScripts();
    ASSERT_TRUE(scripts);
    platform::LogCapture log;
    platform::Application::shared().enterForeground();
    for (const auto& script : *scripts) EXPECT_EQ(script.find("alert"), std::string::npos) << script;
    EXPECT_TRUE(log.contains("is no plain name"));
    settle();
}

TEST_F(BackgroundFetchTest, TheDesktopsServiceFetchesAfterTheDelayOnlyInTheBackground) {
    auto& app = platform::Application::shared();
    app.setBackgroundFetchDelay(120);
    app.enterBackground();
    loop->drain();
    EXPECT_TRUE(app.isBackgroundFetchScheduled());
    loop->advance(119);
    EXPECT_TRUE(app.backgroundFetchResults().empty());
    loop->advance(2);
    ASSERT_TRUE(loop->runUntil([&] { return !app.backgroundFetchResults().empty(); }, 30));
    EXPECT_EQ(app.backgroundFetchResults().front(), BackgroundFetchResult::NoData) << "nothing changed";
    EXPECT_TRUE(app.isBackgroundFetchScheduled()) << "the next one waits for the delay again";
    app.enterForeground();
    EXPECT_FALSE(app.isBackgroundFetchScheduled());
    settle();
}
