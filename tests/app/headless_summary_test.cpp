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
