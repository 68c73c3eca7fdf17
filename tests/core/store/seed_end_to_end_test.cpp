// From the bundle's seed design to an offline start: the first launch caches the seed design,
// the downloads store content, settings and labels; the next launch, offline, loads all of it
// back from disk into the model and answers templates, lookups, settings and localized texts.

#include "store_test_support.h"

#include "core/ZVConstants.h"
#include "core/ZVLocalizedString.h"

using platform::Json;

namespace {

class SeedEndToEndTest : public StoreTest {
protected:
    const std::string labelsURL = "http://127.0.0.1:8089/6.0/40374/labels";

    // What the first launch does with the seed design and the first downloads.
    void firstLaunch() {
        ASSERT_TRUE(ZVUtilities::isFirstLaunchOfApp());
        const std::pair<int, std::string> lists[] = {{1, JSCategoryNameURL}, {2, JSArticlesNameURL}, {3, JSArticleNameURL}};
        for (const auto& [type, listName] : lists) {
            auto names = cache().getArrayFromFileName(listName);  // the seed's list on the first launch
            ASSERT_TRUE(names) << listName;
            for (const auto& name : *names) {
                auto html = cache().getTemplateDataOfNameFromBundle(name.get<std::string>(), type);
                ASSERT_TRUE(html) << name;
                ASSERT_TRUE(cache().storeTemplateOfType(type, name.get<std::string>(), *html));
            }
            ASSERT_TRUE(cache().storeArray(*names, listName));
        }
        ASSERT_TRUE(cache().saveCacheStatusOfObject(read(fixture("e2e/new_timeStamp.json"))));
        ASSERT_TRUE(cache().storeDataOfTypeForPath(read(fixture("e2e/content.json")), 0, kJsonStoredPath));
        ASSERT_TRUE(cache().storeDataOfTypeForPath(read(fixture("e2e/skeleton.json")), 0, kSkeletonStoredPath));
        ASSERT_TRUE(cache().storeDataOfTypeForPath(read(fixture("e2e/app_settings.json")), 5, kAppSettingsJsonDataPath));
        ASSERT_TRUE(cache().storeDataOfTypeForPath(read(fixture("e2e/labels.json")), 5, labelsURL));
        ZVUtilities::setFirstLaunchOfApp(true);
    }

    // What the next launch does offline: everything from the cache.
    void offlineLaunch() {
        resetSharedStoreObjects();
        auto content = platform::parseJson(cache().dataForPath(kJsonStoredPath, 0).value_or(""));
        auto skeleton = platform::parseJson(cache().dataForPath(kSkeletonStoredPath, 0).value_or(""));
        auto settings = platform::parseJson(cache().dataForPath(kAppSettingsJsonDataPath, 5).value_or(""));
        auto labels = platform::parseJson(cache().dataForPath(labelsURL, 5).value_or(""));
        ASSERT_TRUE(content && skeleton && settings && labels);
        model().setDataSource(std::move(*content));
        model().setJsonSkeleton(std::move(*skeleton));
        model().setCacheStatus(cache().getLatestStatusInfo().value_or(Json::object()).value("cache", Json::array()));
        ZVAppSettingsManager::sharedInstance().setAppSettingsDict(std::move(*settings));
        auto table = std::make_shared<const Json>((*labels)["iOSLabels"]);
        ZVSetMessageTableSource([table] { return table; });
        model().reloadTemplateDataSourceFromDisk();
    }

    void TearDown() override {
        ZVSetMessageTableSource(nullptr);
        StoreTest::TearDown();
    }
};

TEST_F(SeedEndToEndTest, ACachedDesignAndContentLoadBackOffline) {
    firstLaunch();
    offlineLaunch();

    // Templates by page kind and name.
    EXPECT_EQ(model().getDefaultCategoryTemplateName(), "home_default.html");
    EXPECT_NE(model().getCategoryTemplateContentForName(std::nullopt)->find("<title>Home</title>"), std::string::npos);
    EXPECT_EQ(model().getTemplateNamesForType(2), std::vector<std::string>{"articles_list.html"});
    EXPECT_EQ(model().getTemplateNamesForType(3), (std::vector<std::string>{"article_page.html", "sys_print.html"}));
    EXPECT_NE(model().getTemplateContentOfType(3, std::string("sys_print.html"))->find("Print"), std::string::npos);

    // Content lookups.
    EXPECT_EQ(model().getFirstCategoryID(), "101");
    EXPECT_EQ(model().getArticleTemplateNameForArticleId("9001", "101"), "article_page.html");
    EXPECT_EQ(model().getArticleTemplateNameForArticleId("9002", "101"), "sys_print.html");
    EXPECT_EQ(model().getArticlesCountForCategoryid(std::string("101")), 2);
    EXPECT_EQ(model().getAllArticlesForCategoryID("101").size(), 3u);
    EXPECT_EQ(model().allCategoryAndSubCategoryIdsForRootCatId("101"), (std::vector<std::string>{"101", "102"}));

    // What changed since the seed's status: category 101 only.
    EXPECT_EQ(model().getAllUpdatedCategory(), std::vector<std::string>{"101"});
    EXPECT_FALSE(model().isTemplatesDataUpdated());

    // Settings and texts.
    EXPECT_EQ(ZVAppSettingsManager::sharedInstance().getMaxArticlesCount(), 40);
    EXPECT_FALSE(ZVAppSettingsManager::sharedInstance().isSectionExists());
    EXPECT_TRUE(ZVAppSettingsManager::sharedInstance().isFavoritePageExists());
    EXPECT_EQ(ZVLocalizedString("UpdatingContent"), "Fetching the latest stories");
    EXPECT_EQ(ZVLocalizedString("NO_INTERNET"), "No internet connection");
}

}  // namespace
