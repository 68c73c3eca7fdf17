// The on-disk cache: layout and names, store / read / delete, the staging tree of a background
// fetch, and names from outside that must not leave their folder.

#include "store_test_support.h"

#include "core/ZVConstants.h"
#include "platform/Log.h"
#include "platform/ui/Application.h"

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The phone test at the end uses this same fixture, because all unnamed namespaces of one
// translation unit are a single namespace.
class CacheTest : public StoreTest {};

TEST_F(CacheTest, KeyForURLIsLowercaseMd5UpToTheFirstZeroByte) {
    EXPECT_EQ(ZVCache::keyForURL(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(ZVCache::keyForURL("JsonPath"), "a904a802ef8dfeef03969fa783674fc3");
    // The length 13 is needed to get the zero byte and the tail into the string: 8 for "JsonPath",
    // 1 for the zero and 4 for "tail". The digest must equal that of "JsonPath" alone.
    EXPECT_EQ(ZVCache::keyForURL(std::string("JsonPath\0tail", 13)), "a904a802ef8dfeef03969fa783674fc3");
}

// The cache owns its folders: a file standing where one of them belongs is cleared, logged, and
// the write goes on, so the next run stores what this one could not. A link there leading out of
// the home is never cleared nor followed: the write is refused.
TEST_F(CacheTest, AFileWhereACacheFolderBelongsGivesWayToTheWrite) {
    // The folder lies beside the home, not in it, so a link to it leads out. The process id in its
    // name keeps test runs at the same time apart.
    const std::string outside = (fs::path(home()).parent_path() / ("outside-" + std::to_string(::getpid()))).string();
    struct Case {
        const char* name;
        std::string blocked;  // made a file, or a link out of the home
        int type;
        std::string stored;
        bool link = false;
    };
    const std::string key = "k";
    // The blocked path lies at different depths above the stored file, from the folder right
    // around it up to the server's folder. The last row repeats the third with a link in place of
    // the file, so only the kind of obstacle differs.
    const Case cases[] = {
        {"the design's resources", liveRoot() + "/resources_6.0.x", 1, liveRoot() + "/resources_6.0.x/templates/tablet/k"},
        {"the design's templates", liveRoot() + "/resources_6.0.x/templates", 1, liveRoot() + "/resources_6.0.x/templates/tablet/k"},
        {"the content", liveServer() + "/JSON Data", 0, liveServer() + "/JSON Data/k"},
        {"the app settings", liveServer() + "/App Settings", 5, liveServer() + "/App Settings/k"},
        {"the server's folder", liveServer(), 2, liveServer() + "/Ads/k"},
        {"a link out of the home", liveServer() + "/JSON Data", 0, liveServer() + "/JSON Data/k", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both trees are cleared for each row, since folders made by an earlier write would stand
        // where this row wants its obstacle.
        platform::removePath(liveRoot());
        platform::removePath(outside);
        // Only the parent of the blocked path is made, by cutting at the last slash; the path
        // itself has to stay free for the file or the link.
        ASSERT_TRUE(platform::createDirectories(c.blocked.substr(0, c.blocked.rfind('/'))));
        if (c.link) {
            ASSERT_TRUE(platform::createDirectories(outside));
            fs::create_directory_symlink(outside, c.blocked);
        } else {
            write(c.blocked, "a file");
        }
        platform::LogCapture log;
        // The write must succeed for a file in the way and fail for a link. The key "k" is used as
        // the file name unchanged.
        EXPECT_EQ(cache().storeDataOfTypeForKey("data", c.type, key), !c.link);
        if (c.link) {
            EXPECT_TRUE(fs::is_symlink(c.blocked));
            // The link still being there is not enough: the folder behind it must also have
            // received nothing.
            EXPECT_TRUE(fs::is_empty(outside));
        } else {
            EXPECT_EQ(read(c.stored), "data");
            EXPECT_TRUE(log.contains(c.blocked + " is cleared: a file stands where a folder of the cache belongs"));
        }
    }
    platform::removePath(outside);
}

TEST_F(CacheTest, KeyedFilesLandInTheFolderOfTheirType) {
    const std::string md5 = ZVCache::keyForURL("http://host/a.json");
    struct Case { int type; std::optional<std::string> path; };
    // Types 3 and 7 have no folder and give no path. Types 4 and 6 lie directly under the caches
    // folder, apart from the server's content, which is why they outlast deleteAllAppData further
    // down. Type 1 hangs on the root, not on the server's folder.
    const Case cases[] = {
        {0, liveServer() + "/JSON Data/" + md5},
        {1, liveRoot() + "/resources_6.0.x/templates/tablet/" + md5},
        {2, liveServer() + "/Ads/" + md5},
        {3, std::nullopt},
        {4, caches() + "/SpringBoard/" + md5},
        {5, liveServer() + "/App Settings/" + md5},
        {6, caches() + "/BackupData/" + md5},
        {7, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(cache().cachePathForURL("http://host/a.json", c.type), c.path) << "type " << c.type;
    // Every call makes the SpringBoard folder, type 6 the BackupData folder; no type folder.
    EXPECT_TRUE(platform::isDirectory(caches() + "/SpringBoard"));
    EXPECT_TRUE(platform::isDirectory(caches() + "/BackupData"));
    EXPECT_FALSE(platform::fileExists(liveServer() + "/Ads"));
}

TEST_F(CacheTest, FolderLookupsByType) {
    // The two lookups with similar names are not interchangeable: for type 1 cachePathForType
    // gives the design's resource folder, getCachePathForType the server's "templates". Type 6 has
    // no answer here, although cachePathForURL knows a path for it.
    EXPECT_EQ(cache().cachePathForType(0), liveServer() + "/JSON Data");
    EXPECT_EQ(cache().cachePathForType(1), liveRoot() + "/resources_6.0.x/templates/tablet");
    EXPECT_EQ(cache().cachePathForType(6), std::nullopt);
    EXPECT_EQ(cache().getCachePathForType(1), liveServer() + "/templates");
    EXPECT_EQ(cache().getCachePathForType(2), std::nullopt);
    // The staging paths can be asked for without a background fetch running; the flag is not set
    // in this test.
    EXPECT_EQ(cache().getBgfetchPathForType(5), stagingServer() + "/App Settings");
    EXPECT_EQ(cache().getBgfetchPathForType(9), stagingServer() + "/TimeStamp");
    EXPECT_EQ(cache().getRootPath(), liveRoot());
    EXPECT_EQ(cache().getJSONDataStoredPath(), liveServer() + "/JSON Data/" + ZVCache::keyForURL("JsonPath"));
    // Nothing has been stored yet, so the folder was made by the path lookups themselves.
    EXPECT_TRUE(platform::isDirectory(liveServer() + "/JSON Data"));
    EXPECT_EQ(cache().getDownloadDataStoredPath(), liveServer() + "/Download");
}

TEST_F(CacheTest, DataStoredUnderAKeyReadsBackAsDataAndText) {
    ASSERT_TRUE(cache().storeDataOfTypeForPath("[1,2]", 0, std::string("JsonPath")));
    EXPECT_EQ(cache().stringForPath(std::string("JsonPath"), 0), "[1,2]");
    EXPECT_EQ(cache().dataForPath(std::string("JsonPath"), 0), "[1,2]");
    EXPECT_TRUE(cache().hasDataForPath(std::string("JsonPath"), 0));
    EXPECT_FALSE(cache().hasDataForPath(std::nullopt, 0));
    EXPECT_FALSE(cache().hasDataForPath(std::string("other"), 0));
    EXPECT_EQ(cache().dataForPath(std::string("other"), 0), std::nullopt);
    // A full path is given here, so the type is not needed to find the file, and even 99, which is
    // no known type, does no harm.
    EXPECT_EQ(cache().getStringForFilePath(cache().getJSONDataStoredPath(), 99), "[1,2]");
}

TEST_F(CacheTest, StoringIntoAFolderNotYetMadeCreatesIt) {
    // The test would prove nothing if the folder were already there, so its absence is asserted
    // first.
    ASSERT_FALSE(platform::fileExists(liveServer() + "/Ads"));
    EXPECT_TRUE(cache().storeDataOfTypeForPath("ads", 2, std::string("Ads")));
    EXPECT_EQ(cache().dataForPath(std::string("Ads"), 2), "ads");
    // Text is stored under the key itself, not its digest.
    EXPECT_TRUE(cache().storeStringOfTypeForKey("labels", 5, "labels.json"));
    EXPECT_EQ(read(liveServer() + "/App Settings/labels.json"), "labels");
    // Type 3 has no folder, so the store reports failure instead of choosing another place.
    EXPECT_FALSE(cache().storeStringOfTypeForKey("x", 3, "x"));
}

TEST_F(CacheTest, AFailedWriteIsReportedAndKeepsTheOldFile) {
    ASSERT_TRUE(cache().storeDataOfTypeForPath("old", 0, std::string("JsonPath")));
    // The callback answers true for every path, so each write fails. It is set through a free
    // function and would outlast this test, hence the reset to nullptr below.
    platform::setWriteFailureForTesting([](const std::string&) { return true; });
    EXPECT_FALSE(cache().storeDataOfTypeForPath("new", 0, std::string("JsonPath")));
    platform::setWriteFailureForTesting(nullptr);
    EXPECT_EQ(cache().dataForPath(std::string("JsonPath"), 0), "old");
}

TEST_F(CacheTest, KeysThatWouldLeaveTheirFolderAreRefused) {
    // The keys cover empty text, a bare slash, steps upwards at the start and in the middle, a
    // backslash, a zero byte and an absolute path. The length 3 keeps the zero byte in the string,
    // which would otherwise end at "a". Storing and looking up a path must refuse them alike.
    const std::string hostile[] = {"", "/", "..", "../escape", "a/../../escape", "a\\b", std::string("a\0b", 3), "/etc/x"};
    for (const auto& key : hostile) {
        EXPECT_FALSE(cache().storeStringOfTypeForKey("x", 0, key)) << key;
        EXPECT_EQ(cache().cachePathForKey(key, 0), std::nullopt) << key;
    }
    // From "JSON Data", both "../escape" and "a/../../escape" would end up at this path, so its
    // absence covers the two of them.
    EXPECT_FALSE(platform::fileExists(liveServer() + "/escape"));
    EXPECT_FALSE(cache().createFolderForKey("../outside"));
    EXPECT_FALSE(platform::fileExists(caches() + "/ZVCache/outside"));
    // A slash inside a key is fine as long as the result stays below the cache path; this key
    // makes the server's folder in the live tree.
    EXPECT_TRUE(cache().createFolderForKey("cache_40374/40374"));
    EXPECT_TRUE(platform::isDirectory(liveServer()));
}

TEST_F(CacheTest, ABackgroundFetchWritesIntoTheStagingTree) {
    // The flag alone moves the root from cache_40374 to bgFetch_40374. The same store call then
    // writes to the staging tree, and the live file must not appear.
    ZVUtilities::getAppDelegate().setBgFetch(true);
    EXPECT_EQ(cache().getRootPath(), caches() + "/ZVCache/iPad/bgFetch_40374");
    ASSERT_TRUE(cache().storeDataOfTypeForPath("staged", 0, std::string("JsonPath")));
    EXPECT_EQ(read(stagingServer() + "/JSON Data/" + ZVCache::keyForURL("JsonPath")), "staged");
    EXPECT_FALSE(platform::fileExists(liveServer() + "/JSON Data/" + ZVCache::keyForURL("JsonPath")));

    // The user's favourites and tags stay in the live tree.
    ASSERT_TRUE(cache().storeDataOfTypeForPath("[\"fav\"]", 0, kFavoritePath));
    EXPECT_EQ(read(liveServer() + "/JSON Data/" + ZVCache::keyForURL(kFavoritePath)), "[\"fav\"]");
    ASSERT_TRUE(cache().storeDataOfTypeForPath("{}", 0, kAppTagsJsonDataPath));
    EXPECT_TRUE(platform::isRegularFile(liveServer() + "/JSON Data/" + ZVCache::keyForURL(kAppTagsJsonDataPath)));

    ZVUtilities::getAppDelegate().setBgFetch(false);
    // With the flag off again, bgFetchPathForKey still answers with the staging tree. Type 4 is
    // the exception, as the SpringBoard folder is shared by both trees.
    EXPECT_EQ(cache().bgFetchPathForKey("k", 0), stagingServer() + "/JSON Data/k");
    EXPECT_EQ(cache().bgFetchPathForKey("k", 2), stagingServer() + "/Ads/k");
    EXPECT_EQ(cache().bgFetchPathForKey("k", 8), stagingServer() + "/TimeStamp/k");
    EXPECT_EQ(cache().bgFetchPathForKey("k", 4), caches() + "/SpringBoard/k");
    // Stored during the fetch and read after it, the favourites are found only because they went
    // to the live tree at once.
    EXPECT_EQ(cache().dataForPath(kFavoritePath, 0), "[\"fav\"]");
}

TEST_F(CacheTest, DeletionsRemoveTheirFoldersAndKeepTheResetSurvivors) {
    ASSERT_TRUE(cache().storeDataOfTypeForPath("a", 2, std::string("one")));
    ASSERT_TRUE(cache().storeAdImageData(std::string("img"), std::string("http://h/ad.png")));
    cache().deleteAllTheAdFiles();
    EXPECT_TRUE(platform::isDirectory(liveServer() + "/Ads"));
    // The ads folder itself stays and is just emptied, whereas deleteAllTheDataFiles below removes
    // its folder as well.
    EXPECT_TRUE(fs::is_empty(liveServer() + "/Ads"));

    ASSERT_TRUE(cache().storeDataOfTypeForPath("{}", 5, kAppSettingsJsonDataPath));
    // The settings live in a file and in memory. Both are filled here, because a deletion that
    // left the one in memory would keep serving old settings.
    ZVAppSettingsManager::sharedInstance().setAppSettingsDict(platform::Json{{"a", "b"}});
    cache().forceDeleteAppSettingFile();
    EXPECT_FALSE(cache().hasDataForPath(kAppSettingsJsonDataPath, 5));
    EXPECT_EQ(ZVAppSettingsManager::sharedInstance().appSettingsDict(), nullptr);

    ASSERT_TRUE(cache().storeDataOfTypeForPath("x", 0, std::string("JsonPath")));
    cache().deleteAllTheDataFiles();
    EXPECT_FALSE(platform::fileExists(liveServer() + "/JSON Data"));

    // From here the survivors are put in place, a backup folder, an icon of type 4 and favourites
    // of type 6, so that their presence after deleteAllAppData means something.
    write(caches() + "/RestrictedResetBackup/document/a", "a");
    ASSERT_TRUE(cache().storeDataOfTypeForPath("icon", 4, std::string("icon")));
    ASSERT_TRUE(cache().storeDataOfTypeForPath("fav", 6, kFavoritePath));
    // A file in the tree of the other kind of device shows that the whole ZVCache folder goes, not
    // just the tree in use.
    write(caches() + "/ZVCache/iPhone/cache_40374/x", "x");
    cache().deleteAllAppData();
    EXPECT_FALSE(platform::fileExists(caches() + "/ZVCache"));
    EXPECT_TRUE(platform::isRegularFile(caches() + "/RestrictedResetBackup/document/a"));
    EXPECT_TRUE(cache().hasDataForPath(std::string("icon"), 4));
    EXPECT_TRUE(cache().hasDataForPath(kFavoritePath, 6));

    cache().removeSpringBoarDirectory();
    EXPECT_FALSE(platform::fileExists(caches() + "/SpringBoard"));
}

TEST_F(CacheTest, StagingFoldersAreRemovedWhole) {
    write(stagingServer() + "/TimeStamp/new_timeStamp", "{}");
    write(stagingServer() + "/JSON Data/x", "x");
    // This removes the stamps alone; the staged content next to them must stay until
    // removeCompleteBGFetchFolder takes the whole tree.
    cache().removeTimeStampFolder();
    EXPECT_FALSE(platform::fileExists(stagingServer() + "/TimeStamp"));
    EXPECT_TRUE(platform::fileExists(stagingServer() + "/JSON Data/x"));
    cache().removeCompleteBGFetchFolder();
    EXPECT_FALSE(platform::fileExists(caches() + "/ZVCache/iPad/bgFetch_40374"));
}

TEST_F(CacheTest, NamedInstancesHaveTheirOwnCachePath) {
    auto other = ZVCache::cacheWithName("Other");
    EXPECT_EQ(other->name, "Other");
    EXPECT_EQ(other->cachePath, caches() + "/Other/iPad");
    EXPECT_TRUE(platform::isDirectory(other->cachePath));
    // Asking for the same name again gives the same instance, not a second one working on the same
    // folder.
    EXPECT_EQ(ZVCache::cacheWithName("Other"), other);
    EXPECT_EQ(cache().name, "ZVCache");
}

}  // namespace

namespace {

TEST_F(CacheTest, OnAPhoneTemplatesGoToTheSmartphoneFolderUnderTheIPhoneCachePath) {
    // The device kind belongs to the shared Application and would leak into later tests. The
    // destructor sets it back to Tablet however the test ends, even through a failed assertion.
    struct PhoneWhileAlive {
        PhoneWhileAlive() { platform::Application::shared().setDeviceKind(platform::DeviceKind::Phone); }
        ~PhoneWhileAlive() { platform::Application::shared().setDeviceKind(platform::DeviceKind::Tablet); }
    } phone;
    // This must follow the change of device: the shared cache holds its cachePath, which has to be
    // worked out again for the phone.
    ZVCache::resetSharedCacheForTesting();
    const std::string phoneRoot = caches() + "/ZVCache/iPhone/cache_40374";
    EXPECT_EQ(cache().cachePath, caches() + "/ZVCache/iPhone");
    EXPECT_EQ(cache().cachePathForType(1), phoneRoot + "/resources_6.0.x/templates/smartphone");
    EXPECT_EQ(ZVCache::getFolderNameForDevice(), "smartphone");
    // The seed keeps one design for both kinds of device.
    EXPECT_TRUE(cache().getArrayFromFileNameInBundle("CategoryName").has_value());
}

}  // namespace
