// The headless run's summary after a launch whose every cache write failed (a full or read-only
// home folder): the launch goes on from what it holds, and the summary says that writing failed
// and counts only what is on disk.

#include "appshell/launch/launch_fixture.h"

#include "../../app/HeadlessRun.cpp"

namespace {

// Regular files below `folder`, the temporary files of cut-short writes left out.
size_t filesOnDisk(const std::string& folder) {
    size_t count = 0;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file() && it->path().filename().string().find(".tmp.") == std::string::npos) ++count;
    return count;
}

}  // namespace

class HeadlessSummaryTest : public LaunchTest {
protected:
    void TearDown() override {
        platform::setWriteFailureForTesting(nullptr);
        LaunchTest::TearDown();
    }
};

TEST_F(HeadlessSummaryTest, EveryCacheWriteFailingIsSaidAndNothingOffDiskIsCounted) {
    startServer();
    makeBundle();
    newProcess();
    const std::string caches = platform::Paths::cachesDirectory();
    platform::setWriteFailureForTesting([caches](const std::string& path) { return path.rfind(caches, 0) == 0; });
    launch();
    ASSERT_TRUE(runToHomePage());
    settle();

    const app::CacheCounts counts = app::countCache();
    const std::string summary = app::summaryLine(counts, 1.5);
    EXPECT_EQ(filesOnDisk(caches), 0u) << "no cache write went through";
    EXPECT_EQ(summary.rfind("summary: 0 templates, 0 categories, 0 articles, 0 images cached; home page in 1.5 s", 0), 0u)
        << summary;
    EXPECT_NE(summary.find("; writing to the cache failed: "), std::string::npos) << summary;
    EXPECT_GT(counts.templatesNotStored, 0u) << summary;
    EXPECT_GT(counts.categoriesNotStored, 0u) << summary;
}

// The summary counts the stored content as it reads it, without building its tree: categories
// at the top and under "subcats", articles under a category's own id (before or after "cid",
// the last of a key given twice) or in the file the category keeps them in; a damaged, too deep
// or wrongly shaped file counts nothing.
TEST_F(HeadlessSummaryTest, TheStoredContentIsCountedAsItIsRead) {
    startServer();
    makeBundle();
    newProcess();
    auto& cache = ZVCache::sharedCache();
    const std::string contentPath = cache.cachePathForURL(kJsonStoredPath, ZVCacheDirectoryJSONData).value_or("");
    ASSERT_FALSE(contentPath.empty());
    std::filesystem::create_directories(std::filesystem::path(contentPath).parent_path());
    const std::string keptApart = cache.getJSONDataStoredPathBase() + "/2";
    std::filesystem::create_directories(std::filesystem::path(keptApart).parent_path());
    ASSERT_TRUE(platform::writeFileAtomically(keptApart, R"({"2":[{},{},{}]})"));

    std::string tooDeep = R"([{"cid":"1","1":[)" + std::string(300, '[') + std::string(300, ']') + "]}]";
    const struct {
        const char* name;
        std::string content;
        size_t categories, withArticles, articles;
    } cases[] = {
        {"inline, in a file of its own, and under subcats",
         R"([{"cid":"1","1":[{},{}]},{"cid":"2"},{"cid":"3","subcats":[{"cid":"4","4":[{}]},{"cid":"9"}]}])", 5, 3, 6},
        {"the id's list before the cid, a numeric cid", R"([{"5":[1,2,3],"cid":"5"},{"cid":6,"6":[[],{}]}])", 2, 2, 5},
        {"a key given twice: the last counts", R"([{"cid":"7","7":[1],"7":"none"},{"cid":"x","cid":"8","8":[1,2]}])", 2, 1, 2},
        {"lists that are not categories", R"([{"cid":"1","other":[{"cid":"2","2":[1]}]},[{"cid":"3"}],"text"])", 1, 0, 0},
        {"damaged", R"([{"cid":"1","1":[{},{}]},)", 0, 0, 0},
        {"not a list at the top", R"({"cid":"1","1":[{}]})", 0, 0, 0},
        {"nested too deep", tooDeep, 0, 0, 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(platform::writeFileAtomically(contentPath, c.content));
        app::CacheCounts counts;
        app::countStoredContent(counts);
        EXPECT_EQ(counts.categories, c.categories) << c.name;
        EXPECT_EQ(counts.categoriesWithArticles, c.withArticles) << c.name;
        EXPECT_EQ(counts.articles, c.articles) << c.name;
    }
}
