// Damaged stored files: a stored JSON file that does not read is moved aside with one log line and
// counts as missing; nothing copies it, merges into it or writes over it.

#include "store_test_support.h"

#include "core/ZVConstants.h"
#include "platform/Log.h"

#include <functional>

using platform::Json;

namespace {

struct Damage {
    const char* name;
    std::string bytes;
};

// What a crash, a full disk or another program can leave in a stored file.
std::vector<Damage> damages(const std::string& wrongShape) {
    return {
        {"truncated", R"({"cache":[{"tab":"3","updated_datetime":"2026-)"},
        {"number out of range", R"({"cache":[{"tab":"3","updated_datetime":1e400}]})"},
        {"nested 100,000 deep", std::string(100000, '[') + std::string(100000, ']')},
        {"wrong shape", wrongShape},
        {"empty", ""},
    };
}

class DamagedFilesTest : public StoreTest {
protected:
    // The stored file at `path` holds `bytes`; after `read` it must be kept aside, unchanged.
    void expectSetAside(const std::string& path, const Damage& damage, const std::function<void()>& read) {
        SCOPED_TRACE(damage.name);
        write(path, damage.bytes);
        platform::LogCapture log;
        read();
        EXPECT_EQ(StoreTest::read(path + ".corrupt"), damage.bytes);
        EXPECT_NE(StoreTest::read(path), damage.bytes) << "the damaged file was left in place or written back";
        size_t naming = 0;
        for (const auto& line : log.lines()) naming += line.find(path + " is damaged") != std::string::npos;
        EXPECT_EQ(naming, 1u);
        platform::removePath(path + ".corrupt");
        platform::removePath(path);
    }
    std::string statusPath(const std::string& name) { return cache().getTimeStampFolder() + "/" + name; }
    std::string contentPath() { return cache().getJSONDataStoredPath(); }
};

TEST_F(DamagedFilesTest, AStoredFileThatDoesNotReadIsKeptAsideAndReadsAsMissing) {
    const std::string path = contentPath();
    for (const auto& damage : damages(R"({"cid": 1})")) {
        expectSetAside(path, damage, [&] {
            EXPECT_FALSE(cache().storedJsonAtPath(path, ZVCache::JsonShape::Array));
        });
    }
    // The next download writes a fresh file; the one kept aside stays, and a second damaged
    // file is kept beside it.
    write(path, "[");
    EXPECT_FALSE(cache().storedJsonForPath(kJsonStoredPath, ZVCacheDirectoryJSONData, ZVCache::JsonShape::Array));
    write(path, "{");
    EXPECT_FALSE(cache().storedJsonForPath(kJsonStoredPath, ZVCacheDirectoryJSONData, ZVCache::JsonShape::Array));
    EXPECT_EQ(read(path + ".corrupt"), "[");
    EXPECT_EQ(read(path + ".corrupt.1"), "{");
    ASSERT_TRUE(cache().storeDataOfTypeForPath(R"([{"cid": 1}])", ZVCacheDirectoryJSONData, kJsonStoredPath));
    EXPECT_EQ(cache().storedJsonAtPath(path, ZVCache::JsonShape::Array), Json::parse(R"([{"cid": 1}])"));
    EXPECT_EQ(read(path + ".corrupt"), "[");
    // A missing file is no damage.
    platform::LogCapture log;
    EXPECT_FALSE(cache().storedJsonAtPath(path + "-missing", ZVCache::JsonShape::Array));
    EXPECT_TRUE(log.lines().empty());
}

// Every reader of the stored status and content: a damaged file is set aside, and what the reader
// would have copied, merged or rewritten is not written from it.
TEST_F(DamagedFilesTest, TheStatusAndContentReadersSetADamagedFileAside) {
    const std::string sound = R"({"cache":[{"tab":"4","updated_datetime":"old"}]})";
    model().setCacheStatus(Json::parse(R"([{"tab":"4","updated_datetime":"new"}])"));
    struct Reader {
        const char* name;
        std::string path;
        std::string wrongShape;
        std::function<void()> read;
    };
    const std::vector<Reader> readers = {
        {"previous status", statusPath("old_timeStamp"), R"({"cache": 5})",
         [&] { EXPECT_FALSE(cache().getPreviousStatusInfo()); }},
        {"latest status", statusPath("new_timeStamp"), R"([{"tab":"4"}])",
         [&] { EXPECT_FALSE(cache().getLatestStatusInfo()); }},
        {"stamp taken over", statusPath("old_timeStamp"), R"({"cache": {}})",
         [&] { EXPECT_FALSE(model().resetDesignUpdateTimeStamp()); }},
        {"stamp committed", statusPath("new_timeStamp"), R"("cache")",
         [&] { EXPECT_FALSE(model().commitDesignTimeStamp()); }},
        {"status rotated", statusPath("new_timeStamp"), R"({"tab": "3"})",
         [&] {
             write(statusPath("old_timeStamp"), sound);
             ASSERT_TRUE(cache().bgFetchSaveCacheStatusOfObject(sound));
             // The damaged status was not copied over the previous one.
             EXPECT_EQ(read(statusPath("old_timeStamp")), sound);
         }},
        {"category merged", contentPath(), R"({"12": []})",
         [&] { EXPECT_FALSE(model().saveJsonData(Json::array(), "12", "12")); }},
    };
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.name);
        for (const auto& damage : damages(reader.wrongShape)) expectSetAside(reader.path, damage, reader.read);
    }
}

}  // namespace
