// The cloud store: values that survive a restart in <home>/cloud/kv.json, within the service's
// limits; the favourites and tags documents of the container, copied back into the local cache
// only when they hold the list or the table; and names that never leave the container's folder.

#include <gtest/gtest.h>

#include "support/ProcessState.h"

#include "accounts/ZVDocument.h"
#include "accounts/ZVICloudManager.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "platform/CloudDocuments.h"
#include "platform/CloudKeyValueStore.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/SharedInstances.h"

#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

using platform::Json;

// Each test gets a process state and a temporary home of its own, and the paths below all lie
// under that home's cloud folder. Tests drive ZVICloudManager or the platform stores, then look at
// the files directly, or call restart() so that only what reached the disk can still be read.
class CloudStoreTest : public ::testing::Test {
protected:
    void SetUp() override { zvtest::resetProcessState(loop, home); }
    void TearDown() override { zvtest::releaseProcessState(); }

    std::string kvPath() const { return home->path() + "/cloud/kv.json"; }

    // A new process on the files this one left.
    void restart() { zvtest::resetSharedInstances(loop); }

    // The manager learns the container's name from the app settings, so a test sets it before it
    // saves or copies documents; otherwise documentsFolder() would not be the folder in use.
    static void setContainerName(const std::string& name) {
        ZVAppSettingsManager::sharedInstance().setAppSettingsDict(Json{{"iCloudContainerName", name}});
    }
    std::string documentsFolder(const std::string& container = "iCloud.test") const {
        return home->path() + "/cloud/" + container + "/Documents";
    }
    // Puts `bytes` into the container as the document `name`, as another device's copy arrives.
    void arrive(const std::string& name, const std::string& bytes) {
        // A fatal failure here leaves only this helper, not the test that called it; the failure
        // is still reported, but the test runs on.
        ASSERT_TRUE(platform::createDirectories(documentsFolder()));
        ASSERT_TRUE(platform::writeFileAtomically(documentsFolder() + "/" + name, bytes));
    }
    // Wraps a text in the archive form that ZVDocument itself writes, so a case can vary the text
    // alone and keep the envelope valid.
    static std::string archived(const std::string& text) { return ZVDocument(text).contentsForType("ZVDocument"); }
    // A missing entry reads as "(none)", which keeps it apart from an entry that holds an empty
    // text.
    static std::string local(const std::string& path) {
        return ZVCache::sharedCache().dataForPath(path, ZVCacheDirectoryJSONData).value_or("(none)");
    }
    // Mind the order: the cache takes the data first and the path last when storing, but the path
    // first when reading.
    static void storeLocal(const std::string& path, const std::string& text) {
        ASSERT_TRUE(ZVCache::sharedCache().storeDataOfTypeForPath(text, ZVCacheDirectoryJSONData, path));
    }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
};

// ---- values ------------------------------------------------------------------------------------------

TEST_F(CloudStoreTest, AValueSetIsReadBackAfterARestartFromAFileOnlyTheUserReads) {
    ASSERT_TRUE(ZVICloudManager::shared().set(Json("dark"), "theme"));
    ASSERT_TRUE(ZVICloudManager::shared().set(Json("a,b"), "visited"));
    ZVICloudManager::shared().remove("visited");
    restart();
    // Nothing here called synchronize(), so the value can only be back because set() wrote the
    // file itself.
    EXPECT_EQ(ZVICloudManager::shared().get("theme"), Json("dark"));
    // A removal is not synchronized by itself: the file still holds the value.
    EXPECT_EQ(ZVICloudManager::shared().get("visited"), Json("a,b"));
    EXPECT_EQ(ZVICloudManager::shared().get("never"), std::nullopt);

    // The word struct is needed, because stat is also the name of the function called below.
    struct stat file {};
    ASSERT_EQ(::stat(kvPath().c_str(), &file), 0);
    // st_mode also carries the file type; the mask leaves the permission bits, here read and write
    // for the owner and nothing for others.
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    struct stat folder {};
    ASSERT_EQ(::stat((home->path() + "/cloud").c_str(), &folder), 0);
    // The folder needs the execute bit as well, or its owner could not open the file inside.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

TEST_F(CloudStoreTest, ValuesPastTheServicesLimitsAreRefusedWhole) {
    auto& cloud = ZVICloudManager::shared();
    ASSERT_TRUE(cloud.set(Json("kept"), "k"));
    // The long key is one byte past the limit, and the long text alone is kMaxTotalBytes long, so
    // its key or its quotes take the entry over.
    struct Case {
        const char* name;
        std::string key;
        Json value;
    } cases[] = {
        {"empty key", "", Json("v")},
        {"key of 65 bytes", std::string(65, 'k'), Json("v")},
        {"value past the store's size", "big", Json(std::string(platform::CloudKeyValueStore::kMaxTotalBytes, 'x'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(cloud.set(c.value, c.key));
        // A refused value must leave no trace, not even a shortened one.
        EXPECT_EQ(cloud.get(c.key), std::nullopt);
    }
    // Exactly 64 bytes is still accepted. This is the second key in the store, after "k", and
    // counts towards the sum below.
    EXPECT_TRUE(cloud.set(Json("v"), std::string(64, 'k')));
    // Filled without writing the file each time.
    auto& store = platform::CloudKeyValueStore::defaultStore();
    // "k", the 64-byte key and key0 to key1021 make 2 + 1022 = 1024 keys, so "last" would be
    // number 1025.
    for (int i = 0; i < 1022; ++i) ASSERT_TRUE(store.set(Json(i), "key" + std::to_string(i)));
    EXPECT_FALSE(cloud.set(Json("one too many"), "last")) << "1024 keys at most";
    restart();
    EXPECT_EQ(ZVICloudManager::shared().get("k"), Json("kept"));
}

TEST_F(CloudStoreTest, AFileThatIsNoJsonCountsAsEmptyAndIsKeptAside) {
    ASSERT_TRUE(platform::createDirectories(home->path() + "/cloud"));
    // The text breaks off inside a string, as a half-written file would. It has to be in place
    // before the first get() of this test, which is expected to find it damaged.
    ASSERT_TRUE(platform::writeFileAtomically(kvPath(), "{\"theme\": \"da"));
    // The capture starts before the get(), since reading the damaged file is what logs the
    // message.
    platform::LogCapture log;
    EXPECT_EQ(ZVICloudManager::shared().get("theme"), std::nullopt);
    EXPECT_TRUE(log.contains("cannot be read"));
    EXPECT_EQ(platform::readFile(kvPath() + ".corrupt"), "{\"theme\": \"da") << "the damaged file is kept for the user";
    // With the damaged file set aside, the next set() writes a proper kv.json, which the restart
    // then reads.
    ASSERT_TRUE(ZVICloudManager::shared().set(Json("light"), "theme"));
    restart();
    EXPECT_EQ(ZVICloudManager::shared().get("theme"), Json("light"));
}

TEST_F(CloudStoreTest, SynchronizeTakesAnotherProcesssChangesAndNamesThemInItsNotice) {
    auto& store = platform::CloudKeyValueStore::defaultStore();
    ASSERT_TRUE(store.set(Json("1"), "mine"));
    ASSERT_TRUE(store.set(Json("1"), "shared"));
    // Puts both keys in the file. They are the common state from which the two stores then
    // diverge, and what the second store finds when it opens the file.
    ASSERT_TRUE(store.synchronize());
    // Another process changes one key, adds one and removes one.
    platform::LocalCloudKeyValueStore other(kvPath());
    ASSERT_TRUE(other.set(Json("2"), "shared"));
    ASSERT_TRUE(other.set(Json("new"), "theirs"));
    other.remove("mine");
    ASSERT_TRUE(other.synchronize());
    // Meanwhile this process changed "shared" too: its own change wins.
    ASSERT_TRUE(store.set(Json("3"), "shared"));

    Json notice;
    // The observer comes before synchronize() and goes right after it, with no turn of the main
    // loop between, so the notice must be posted within the call. It writes to a local by
    // reference and must not outlive it.
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        platform::kCloudKeyValueStoreDidChangeExternallyNotification, nullptr,
        [&](const platform::Notification& n) { notice = n.userInfo; });
    ASSERT_TRUE(store.synchronize());
    platform::NotificationCenter::defaultCenter().removeObserver(token);

    EXPECT_EQ(store.get("shared"), Json("3"));
    EXPECT_EQ(store.get("theirs"), Json("new"));
    EXPECT_EQ(store.get("mine"), std::nullopt);
    // "shared" is not named: the file said 2, but this process keeps its 3, so nothing changed for
    // its readers. The keys form a JSON array, so their order is compared too, "theirs" before
    // "mine".
    EXPECT_EQ(notice, (Json{{"changeReason", 0}, {"changedKeys", {"theirs", "mine"}}}));
    platform::LocalCloudKeyValueStore later(kvPath());
    // A third store reads the file afresh, which shows that the winning 3 was also written back
    // over the other process's 2.
    EXPECT_EQ(later.get("shared"), Json("3"));
}

// ---- documents ---------------------------------------------------------------------------------------

TEST_F(CloudStoreTest, SavedFavouritesAndTagsAreDocumentsOfTheNamedContainer) {
    setContainerName("iCloud.test");
    auto& cloud = ZVICloudManager::shared();
    EXPECT_TRUE(cloud.saveDocument(R"([{"item_id":"12"}])", iCloudAddFav));
    EXPECT_TRUE(cloud.saveDocument(R"({"Later":["12"]})", iCloudTags));
    EXPECT_FALSE(cloud.saveDocument("[]", "../addFav")) << "only the two names";
    EXPECT_FALSE(cloud.saveDocument("[]", "other"));
    // Reads the file past the manager, so the folder and the document's name are checked as well
    // as the content.
    const auto bytes = platform::readFile(documentsFolder() + "/addFav");
    ASSERT_TRUE(bytes);
    ZVDocument read;
    ASSERT_TRUE(read.loadFromContents(*bytes, "ZVDocument"));
    EXPECT_EQ(read.content(), R"([{"item_id":"12"}])");
    EXPECT_NE(bytes->find("kArchiveKey"), std::string::npos);
    // The list is exact, so the two refused names must have left nothing in the container either.
    EXPECT_EQ(platform::CloudDocuments::shared().list(home->path() + "/cloud/iCloud.test"),
              (std::vector<std::string>{"addFav", "tags"}));
}

TEST_F(CloudStoreTest, TheContainersDocumentsReplaceTheLocalCopiesOnlyWhenTheyHoldTheirForm) {
    setContainerName("iCloud.test");
    const std::string localList = R"([{"item_id":"1"}])";
    const std::string localTags = R"({"Mine":["1"]})";
    // Favourites must be a JSON array and tags a JSON object. So "[]" counts as a list and empties
    // the local one, while an empty text is no JSON and changes nothing, and an object sent as
    // addFav is refused although it parses.
    struct Case {
        const char* name;
        std::string document;  // the document's name
        std::string bytes;
        std::string list, tags;  // the local copies afterwards
    } cases[] = {
        {"favourites arrive", "addFav", archived(R"([{"item_id":"7"}])"), R"([{"item_id":"7"}])", localTags},
        {"tags arrive", "tags", archived(R"({"Later":["7"]})"), localList, R"({"Later":["7"]})"},
        {"the user emptied the list elsewhere", "addFav", archived("[]"), "[]", localTags},
        {"an empty file", "addFav", "", localList, localTags},
        {"an empty text", "tags", archived(""), localList, localTags},
        {"no property list", "addFav", "not a property list", localList, localTags},
        {"a property list without the text", "addFav", "<plist><dict><key>other</key><string>x</string></dict></plist>",
         localList, localTags},
        {"text that is not the list", "addFav", archived(R"({"item_id":"7"})"), localList, localTags},
        {"text that is no JSON", "tags", archived("Later: 7"), localList, localTags},
        {"a name that only ends in tags", "mytags", archived(R"({"Evil":["1"]})"), localList, localTags},
        {"a name that only ends in addFav", "old-addFav", archived("[]"), localList, localTags},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeLocal(kFavoritePath, localList);
        storeLocal(kAppTagsJsonDataPath, localTags);
        // Clears the last case's document. Otherwise item 7 from "favourites arrive" would still
        // be there in "tags arrive" and replace the list expected to stay localList.
        platform::removePath(home->path() + "/cloud");
        arrive(c.document, c.bytes);
        ZVICloudManager::shared().startiCloudFavObserver();
        // Both copies are checked in each case, so a document that lands in the wrong one is
        // noticed.
        EXPECT_EQ(local(kFavoritePath), c.list);
        EXPECT_EQ(local(kAppTagsJsonDataPath), c.tags);
    }
}

TEST_F(CloudStoreTest, WithoutAContainerNothingIsSavedOrCopied) {
    setContainerName("iCloud.test");
    storeLocal(kFavoritePath, "[]");
    // A valid document with item 7 is waiting, so the local "[]" can only survive if the container
    // is really left unread.
    arrive("addFav", archived(R"([{"item_id":"7"}])"));
    auto off = std::make_unique<platform::LocalCloudDocuments>(home->path() + "/cloud", "app");
    // Switched off before the move, because setShared() takes the object over and the pointer is
    // empty afterwards.
    off->setAvailable(false);
    platform::CloudDocuments::setShared(std::move(off));
    EXPECT_FALSE(ZVICloudManager::shared().saveDocument("[]", iCloudTags));
    EXPECT_EQ(ZVICloudManager::shared().startiCloudFavObserver(), 0);
    EXPECT_EQ(local(kFavoritePath), "[]");
    EXPECT_FALSE(std::filesystem::exists(documentsFolder() + "/tags"));
    // The values do not depend on the container.
    EXPECT_TRUE(ZVICloudManager::shared().set(Json("v"), "k"));
}

TEST_F(CloudStoreTest, AContainerIsThereOnlyWhenItsFolderCanBeMadeUnderAPlainName) {
    auto& documents = platform::CloudDocuments::shared();
    ASSERT_TRUE(platform::createDirectories(home->path() + "/cloud"));
    // A plain file where the folder would have to be, so a well-formed name still yields no
    // container.
    ASSERT_TRUE(platform::writeFileAtomically(home->path() + "/cloud/blocked", "a file, not a folder"));
    // No identifier and an empty one differ: nullopt asks for the app's own container, while "" is
    // a name and is refused.
    struct Case {
        const char* name;
        std::optional<std::string> identifier;
        bool there;
    } cases[] = {
        {"named", "iCloud.com.example.reader", true},
        {"the app's own", std::nullopt, true},
        {"a file in the way", "blocked", false},
        {"a path", "../outside", false},
        {"a parent", "..", false},
        {"a nested name", "a/b", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto container = documents.containerURLForIdentifier(c.identifier);
        EXPECT_EQ(container.has_value(), c.there);
        if (container) {
            // The container must be a direct child of the cloud folder; a deeper folder or one
            // elsewhere would fail here.
            EXPECT_EQ(std::filesystem::path(*container).parent_path(), std::filesystem::path(home->path() + "/cloud"));
        }
    }
    // From the cloud folder, "../outside" leads to this path, so the refusal must come before any
    // folder is made.
    EXPECT_FALSE(std::filesystem::exists(home->path() + "/outside"));

    // A container that cannot be made leaves the local favourites alone.
    setContainerName("blocked");
    storeLocal(kFavoritePath, R"([{"item_id":"1"}])");
    EXPECT_FALSE(ZVICloudManager::shared().saveDocument("[]", iCloudAddFav));
    EXPECT_EQ(ZVICloudManager::shared().startiCloudFavObserver(), 0);
    EXPECT_EQ(local(kFavoritePath), R"([{"item_id":"1"}])");
}

TEST_F(CloudStoreTest, DocumentNamesStayInsideTheirContainer) {
    auto& documents = platform::CloudDocuments::shared();
    const auto container = documents.containerURLForIdentifier(std::string("iCloud.test"));
    ASSERT_TRUE(container);
    // The absolute name is a case of its own: joining it to a folder with std::filesystem would
    // drop the folder altogether.
    for (const std::string name : {"../kv.json", "/etc/passwd", "a/b", "..", ""}) {
        SCOPED_TRACE(name);
        // A fresh error each time round, so the domain left by one name cannot pass for the next.
        platform::Error error;
        EXPECT_FALSE(documents.save(*container, name, "x", &error));
        EXPECT_EQ(error.domain, platform::kCloudDocumentsErrorDomain);
        EXPECT_FALSE(documents.read(*container, name));
    }
    // Only containers the store answered.
    EXPECT_FALSE(documents.save(home->path(), "addFav", "x"));
    // Even a folder inside a real container is refused, as is the home above; only the very path
    // that was answered will do.
    EXPECT_FALSE(documents.save(*container + "/Documents", "addFav", "x"));
    EXPECT_FALSE(std::filesystem::exists(home->path() + "/kv.json"));
    // The same call with the answered container and a plain name succeeds, so the refusals above
    // come from their arguments.
    EXPECT_TRUE(documents.save(*container, "addFav", "x"));
    EXPECT_EQ(documents.read(*container, "addFav"), "x");
}

}  // namespace
