// Categories after the content answer: the ones the cache status reports updated are asked again
// (only those holding articles), the first launch waits for them, and the delegate's single-category
// downloads set the category flag, or take the failure path, and leave the offline top-up list.

#include "content_fixture.h"
#include "core/ZVCommitPoint.h"

using namespace contenttest;

namespace {

Json status(const std::vector<std::pair<std::string, std::string>>& stamps) {
    Json cache = Json::array();
    for (const auto& [id, stamp] : stamps) cache.push_back(Json{{"tab", "5"}, {"category_id", id}, {"updated_datetime", stamp}});
    return cache;
}

const char* const kOld = "2026-01-01 00:00:00";
const char* const kNew = "2026-02-01 00:00:00";

}  // namespace

class UpdateCategoriesTest : public ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        // 101 holds articles and has the subcategory 201 (with articles) and 202 (without); 102 has none.
        const Json items = Json::array({Json{{"item_id", "a"}}});
        model().setDataSource(Json::array({
            Json{{"cid", 101}, {"101", items}, {"subcats", Json::array({Json{{"cid", 201}, {"201", items}}, Json{{"cid", 202}}})}},
            Json{{"cid", 102}},
        }));
        const Json previous = {{"cache", status({{"101", kOld}, {"102", kOld}, {"201", kOld}, {"202", kOld}})}};
        ASSERT_TRUE(ZVCommitPoint::commitNamed("old_timeStamp", previous.dump()));
    }
    std::vector<std::string> articleRequests() {
        if (auto* queue = facade().mArticlesDownloadQueue()) queue->waitUntilAllOperationsAreFinished();
        loop->drain();
        std::vector<std::string> paths;
        for (const auto& record : server->requests())
            if (record.path.find("/getjson/articles/") != std::string::npos) paths.push_back(record.path.substr(record.path.rfind('/') + 1));
        std::sort(paths.begin(), paths.end());
        return paths;
    }
};

TEST_F(UpdateCategoriesTest, OnlyUpdatedCategoriesHoldingArticlesAreAskedAgain) {
    model().setCacheStatus(status({{"101", kNew}, {"102", kNew}, {"201", kNew}, {"202", kNew}}));
    EXPECT_TRUE(app().updateCategories());
    EXPECT_TRUE(app().refreshInProgress());
    EXPECT_EQ(articleRequests(), (std::vector<std::string>{"101", "201"}));
}

TEST_F(UpdateCategoriesTest, NothingUpdatedAsksNothing) {
    model().setCacheStatus(status({{"101", kOld}, {"102", kNew}, {"201", kOld}}));
    EXPECT_FALSE(app().updateCategories());
    EXPECT_FALSE(app().refreshInProgress());
    EXPECT_TRUE(articleRequests().empty());
}

TEST_F(UpdateCategoriesTest, FirstLaunchWaitsForUpdatedCategoriesFromACurrentCache) {
    app().writeJsonOfDataSource(model().dataSource(), kJsonStoredPath);
    app().writeJsonOfDataSource(model().dataSource(), kSkeletonStoredPath);
    app().setIsFirstLaunch(true);
    // The status says only 201 changed: the cached content stays, 201 is asked again.
    model().setCacheStatus(status({{"101", kOld}, {"102", kOld}, {"201", kNew}, {"202", kOld}}));
    ASSERT_TRUE(model().isAnyCategoryUpdated());
    // A changed category makes the launch request the content; once that is in, the first check
    // finds it updated still (the status is unchanged) and asks it again.
    app().requestSkeletonAndCategoryDataBasedOnPreload();
    EXPECT_TRUE(app().downloadInProgress());
    EXPECT_TRUE(app().isFirstLaunch());

    app().setDownloadInProgress(false);
    app().setRequestType(std::make_shared<RequestType>());
    app().requestType()->contentJsonReady = 1;
    app().requestSkeletonAndCategoryDataBasedOnPreload();
    EXPECT_TRUE(app().mCategoryUpdateIsInProgress);
    EXPECT_TRUE(app().downloadInProgress());
    EXPECT_TRUE(app().isFirstLaunch()) << "stays set while the updated categories download";
    finishDownloads();
    EXPECT_EQ(articleRequests(), std::vector<std::string>{"201"});
}

class CategoryDownloadTest : public ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        model().setDataSource(samplePublication().categories);
    }
    std::shared_ptr<std::vector<std::shared_ptr<ZVCategoryDownloadManager>>> offlineManagers(const std::vector<std::string>& ids) {
        auto list = std::make_shared<std::vector<std::shared_ptr<ZVCategoryDownloadManager>>>();
        for (const auto& id : ids) {
            auto manager = std::make_shared<ZVCategoryDownloadManager>();
            manager->setCategoryId(id);
            list->push_back(manager);
        }
        return list;
    }
    // How many articles the model holds of a category (or subcategory).
    size_t articlesOf(const std::string& id) {
        const auto category = model().getCategoryOrSubcategoryJsonWithID(id);
        const Json* list = category ? platform::objectForKey(*category, id) : nullptr;
        return list && list->is_array() ? list->size() : size_t{0};
    }
};

TEST_F(CategoryDownloadTest, FinishedDownloadSetsTheCategoryFlagAndLeavesTheTopUpList) {
    app().setCatDwnldMgrArray(offlineManagers({"102", "101", "101"}));
    app().requestCategoryDataForId("101");
    ASSERT_TRUE(runUntil([&] { return categoryFlag(); }, 30));
    loop->drain();
    const auto category = model().getCategoryJsonWithID("101");
    ASSERT_TRUE(category);
    EXPECT_TRUE(category->contains("101")) << "the category's articles are in the model";
    const auto left = app().catDwnldMgrArray();
    ASSERT_TRUE(left);
    ASSERT_EQ(left->size(), 2u) << "only the first manager of that category leaves";
    EXPECT_EQ((*left)[0]->categoryId(), "102");
    EXPECT_EQ((*left)[1]->categoryId(), "101");
}

// After the content has arrived, a category kept offline that lacks articles is fetched whole; the
// manager stays in the top-up list until its answer is in. A top-up the server fails leaves the
// category as it was, without the launch's network alert.
TEST_F(CategoryDownloadTest, TheOfflineTopUpFetchesTheKeptCategoriesThatLackArticles) {
    const auto& publication = samplePublication();
    const size_t all = publication.articles.at("104").size();
    ASSERT_GT(all, 2u);
    struct Case {
        const char* what;
        std::optional<int> status;  // of the incomplete category's request
        size_t held;                // its articles afterwards
    };
    const Case cases[] = {{"the server answers", std::nullopt, all}, {"the server fails", 500, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server->clearRouteKnobs();
        if (c.status) server->addRouteKnob({.path = path("getjson/jsonObject/" + netId() + "/104*"), .status = *c.status});
        // As a launch that brings 2 articles a category has them: 104 holds more, 101 no more.
        model().setDataSource(publication.contentObject(0, 2));
        ASSERT_EQ(articlesOf("104"), 2u);
        platform::UserDefaults::standardUserDefaults().setObject(Json::array({"104", "101"}), "CatDownloaded");
        server->clearRequests();
        platform::LogCapture log;
        app().startDownloadedIssueDownload();
        ASSERT_TRUE(app().catDwnldMgrArray());
        EXPECT_EQ(app().catDwnldMgrArray()->size(), 1u);
        ASSERT_TRUE(runUntil([&] { return app().catDwnldMgrArray()->empty(); }, 30)) << "the manager goes once it has answered";
        loop->drain();
        EXPECT_EQ(contentRequests().size(), 1u) << "only the incomplete category is asked for";
        EXPECT_EQ(articlesOf("104"), c.held);
        EXPECT_EQ(articlesOf("101"), publication.articles.at("101").size());
        EXPECT_FALSE(app().isRefreshAlertDisplayed());
        EXPECT_FALSE(log.contains("the server gave no usable answer"));
        EXPECT_EQ(log.contains("category 104 kept offline could not be completed"), c.status.has_value());
    }
}

// A top-up is taken only when it brings the category kept: its record with its list of articles,
// and each subcategory's kept with one, no shorter than what is kept, while the server's list of
// categories names it. Anything less leaves the kept copy as it was, is told in the failure's
// words, and keeps the content's stamp held back, so the next launch asks for it again.
TEST_F(CategoryDownloadTest, ATopUpIsTakenOnlyWhenItBringsTheWholeCategoryKept) {
    const auto& publication = samplePublication();
    auto answer = [](Json json) { return Json{{"json", std::move(json)}}.dump(); };
    const Json sport = *publication.findCategory("104");
    const Json culture = *publication.findCategory("103");
    auto sportWith = [&](long count) { return answer(publication.categoryWithArticles(sport, 0, count)); };
    Json withoutList = publication.categoryWithArticles(sport);
    withoutList.erase("104");
    withoutList["subcats"] = Json::array();
    Json archiveShort = publication.categoryWithArticles(culture);
    Json archiveMissing = archiveShort;
    for (Json& sub : archiveShort["subcats"])
        if (platform::textOf(sub["cid"]) == "208") sub["208"] = publication.articlesOf("208", 0, 5);
    archiveMissing["subcats"].erase(archiveMissing["subcats"].size() - 1);
    ASSERT_EQ(platform::textOf(archiveShort["subcats"].back()["cid"]), "208");
    // The Archive kept offline on its own: its answer is its record, stored in Culture's.
    const Json archive = publication.categoryWithArticles(culture)["subcats"].back();
    Json archiveAloneShort = archive;
    archiveAloneShort["208"] = publication.articlesOf("208", 0, 3);
    Json skeletonWithoutSport = publication.skeleton();
    skeletonWithoutSport.erase(skeletonWithoutSport.size() - 1);

    struct Case {
        const char* what;
        std::string id;                   // the category kept offline
        std::optional<std::string> body;  // its top-up's answer (none: the server's own, whole)
        bool listed;                      // the server's list of categories names it
        bool taken;
        size_t held;                      // its articles afterwards (of the Archive, for Culture)
    };
    const size_t kept = 4;  // of Sport's 6; the Archive keeps 20 of its 45
    const Case cases[] = {
        {"the category's list empty", "104", sportWith(0), true, false, kept},
        {"one article", "104", sportWith(1), true, false, kept},
        {"the list missing", "104", answer(withoutList), true, false, kept},
        {"the record missing", "104", answer(Json::object()), true, false, kept},
        {"the record null", "104", answer(nullptr), true, false, kept},
        {"the record an empty list", "104", answer(Json::array()), true, false, kept},
        {"a short list", "104", sportWith(kept - 1), true, false, kept},
        {"a subcategory's list short", "103", answer(archiveShort), true, false, 20},
        {"a subcategory missing", "103", answer(archiveMissing), true, false, 20},
        {"a subcategory kept on its own, short", "208", answer(archiveAloneShort), true, false, 20},
        {"a subcategory kept on its own, another one", "208", answer(sport), true, false, 20},
        {"as many as kept", "104", sportWith(kept), true, true, kept},
        {"the whole list", "104", std::nullopt, true, true, 6},
        {"the whole category with its subcategories", "103", std::nullopt, true, true, 45},
        {"a subcategory kept on its own, whole", "208", answer(archive), true, true, 45},
        {"one article of a category no longer listed", "104", sportWith(1), false, true, 1},
    };
    const Json status = {{"cache", Json::array({Json{{"tab", "3"}, {"updated_datetime", kNew}}})}};
    auto contentStamp = [] {
        const auto latest = platform::parseJson(ZVCommitPoint::readCommitted(ZVCommitPoint::Stamp::LatestStatus).value_or(""));
        return latest ? platform::textOf((*latest)["cache"][0]["updated_datetime"]) : std::string();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server->clearRouteKnobs();
        if (c.body) server->addRouteKnob({.path = path("getjson/jsonObject/" + netId() + "/" + c.id + "*"), .body = *c.body});
        // The launch brought the new content, 4 of Sport's articles and 20 of the Archive's, and
        // holds its stamp back for the top-up of the category kept offline.
        model().setDataSource(publication.contentObject(0, 20));
        model().modifyDataSource([&](Json& roots) { roots.back() = publication.categoryWithArticles(sport, 0, kept); });
        model().setJsonSkeleton(c.listed ? publication.skeleton() : skeletonWithoutSport);
        ASSERT_TRUE(ZVCommitPoint::commitNamed("old_timeStamp", Json{{"cache", Json::array({Json{{"tab", "3"}, {"updated_datetime", kOld}}})}}.dump()));
        ASSERT_TRUE(ZVCommitPoint::commitNamed("new_timeStamp", status.dump()));
        model().setCacheStatus(status["cache"]);
        platform::UserDefaults::standardUserDefaults().setObject(Json::array({c.id}), "CatDownloaded");
        app().holdBackContentForTopUp();
        ASSERT_EQ(contentStamp(), kOld);
        platform::LogCapture log;
        app().startDownloadedIssueDownload();
        ASSERT_TRUE(app().catDwnldMgrArray());
        ASSERT_TRUE(runUntil([&] { return app().catDwnldMgrArray()->empty(); }, 30));
        loop->drain();
        EXPECT_EQ(articlesOf(c.id == "103" ? "208" : c.id), c.held);
        EXPECT_EQ(log.contains("category " + c.id + " kept offline could not be completed: The category: "),
                  !c.taken)
            << "told in the failure's words";
        EXPECT_EQ(contentStamp(), c.taken ? kNew : kOld) << "the content's stamp is committed only with the whole category";
        if (!c.taken) {
            EXPECT_EQ(app().categoriesToTopUp(), std::vector<std::string>{c.id}) << "asked for again";
        }
    }
}

TEST_F(CategoryDownloadTest, FailedDownloadLeavesTheFlagAndTheModel) {
    const Json before = model().dataSource();
    server->addRouteKnob({.path = path("getjson/jsonObject/" + netId() + "/101*"), .status = 500});
    app().setCatDwnldMgrArray(offlineManagers({}));
    app().requestCategoryDataForId("101");
    ASSERT_TRUE(runUntil([&] { return app().catDwnldMgrArray() == nullptr; }, 30)) << "an empty list is dropped";
    loop->drain();
    EXPECT_FALSE(categoryFlag());
    EXPECT_EQ(model().dataSource(), before);
}
