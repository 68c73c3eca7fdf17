// The download records on a store file in a throwaway home: the rules of each record kind, the
// records after the store is opened again, and damaged or unusable store files.

#include <gtest/gtest.h>

#include "support/ProcessState.h"

#include "documents/ZLDatabaseManager.h"
#include "documents/ZLDocumentDBManager.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"

#include <filesystem>
#include <sqlite3.h>

namespace {

using platform::Json;
namespace fs = std::filesystem;

class RecordStoreTest : public ::testing::Test {
protected:
    void SetUp() override { zvtest::resetProcessState(loop, home); }
    void TearDown() override { zvtest::releaseProcessState(); }

    // A new process on the same home: the store is opened again.
    void reopen() { zvtest::resetSharedInstances(loop); }

    // Null ids describe a document downloaded by itself; they are passed as Json so that a test
    // can give either a number or null. The path and the createdAt stamp are fixed, so later
    // checks can tell a value that was kept from one that was cleared.
    static Json file(const char* url, Json category, Json article, int status) {
        return {{"fileUrl", url}, {"categoryId", category}, {"articleId", article}, {"status", status},
                {"fileSize", 10},  {"fileLocalPath", "/x"},  {"createdAt", "t1"}};
    }
    // The names are collected before anything is changed, so a caller may delete the entries while
    // looping over the result. The folder has to exist, because directory_iterator throws
    // otherwise.
    static std::vector<std::string> entriesOfDocuments() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(ZLDatabaseManager::applicationDocumentsDirectory()))
            names.push_back(e.path().filename().string());
        return names;
    }

    ZLDocumentDBManager db;
    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
};

TEST_F(RecordStoreTest, StatusNamesBothWays) {
    const std::pair<int, const char*> pairs[] = {{2, "downloading"}, {3, "partial"},   {4, "succeeded"},
                                                 {5, "failed"},      {6, "cancelled"}, {7, "refreshRequired"}};
    for (const auto& [code, name] : pairs) {
        EXPECT_EQ(ZLDatabaseManager::downloadedStatusStringForStatus(code), name);
        EXPECT_EQ(ZLDatabaseManager::downloadedStatusFromStatusString(std::string(name)), code);
    }
    // The two directions are not inverses outside 2 to 7: the other codes tried here read
    // "unknown", but that word, like text that does not match exactly, turns into 9. Capitals and
    // a trailing space already break the match.
    for (int code : {0, 1, 8, 9, -4}) EXPECT_EQ(ZLDatabaseManager::downloadedStatusStringForStatus(code), "unknown");
    for (const char* text : {"unknown", "Succeeded", "", "succeeded "})
        EXPECT_EQ(ZLDatabaseManager::downloadedStatusFromStatusString(std::string(text)), 9) << text;
    EXPECT_EQ(ZLDatabaseManager::downloadedStatusFromStatusString(std::nullopt), 9);
}

TEST_F(RecordStoreTest, TheStoreIsOneFileInTheHomeDocuments) {
    ASSERT_TRUE(db.addCategoryInfoInDb({{"categoryId", 1}, {"status", 2}}));
    EXPECT_EQ(ZLDatabaseManager::storePath(), home->path() + "/documents/ZLDatabase.sqlite");
    EXPECT_TRUE(platform::isRegularFile(ZLDatabaseManager::storePath()));
}

TEST_F(RecordStoreTest, EmptyStoreRemovesSucceedAndUpdatesFail) {
    // Removing what is not there counts as success, while an update needs an existing record. The
    // query returns an empty array, not a missing value; the latter comes from a store that could
    // not be opened, as in the last test.
    EXPECT_TRUE(db.removeCategoryInfoFromDb(std::nullopt));
    EXPECT_TRUE(db.removeArticleInfoFromDb(Json{{"articleId", 3}}));
    EXPECT_TRUE(db.removeFileInfoFromDb(Json{{"fileUrl", "http://a/x.pdf"}}));
    EXPECT_FALSE(db.updateCategoryInfoInDb({{"categoryId", 1}}));
    EXPECT_FALSE(db.updateArticleInfoInDb({{"categoryId", 1}, {"articleId", 2}}));
    EXPECT_FALSE(db.updateFileInfoInDb({{"fileUrl", "http://a/x.pdf"}}));
    EXPECT_EQ(db.fileInfoFromDb(std::nullopt), Json::array());
}

TEST_F(RecordStoreTest, CategoryAddedTwiceIsOneRecordThatKeepsItsFirstDownloadTime) {
    ASSERT_TRUE(db.addCategoryInfoInDb({{"categoryId", 7},
                                        {"status", 2},
                                        {"downloadedAt", "first"},
                                        {"createdAt", nullptr},
                                        {"updatedAt", nullptr},
                                        {"totalResourceCount", 12}}));
    auto stored = db.categoryInfoFromDb(std::nullopt);
    ASSERT_EQ(stored->size(), 1u);
    // Null time stamps are not stored.
    EXPECT_FALSE(stored->at(0).contains("createdAt"));
    EXPECT_FALSE(stored->at(0).contains("updatedAt"));

    // The second add finds category 7 and merges into it: status becomes 4 and updatedAt u2,
    // downloadedAt stays "first", and the null count leaves 12 in place.
    ASSERT_TRUE(db.addCategoryInfoInDb(
        {{"categoryId", 7}, {"status", 4}, {"downloadedAt", "second"}, {"totalResourceCount", nullptr}, {"updatedAt", "u2"}}));
    stored = db.categoryInfoFromDb(Json{{"categoryId", 7}});
    ASSERT_EQ(stored->size(), 1u);
    EXPECT_EQ(stored->at(0), (Json{{"categoryId", 7}, {"status", 4}, {"downloadedAt", "first"}, {"updatedAt", "u2"},
                                   {"totalResourceCount", 12}}));

    // The status is always taken: a missing one clears it.
    ASSERT_TRUE(db.updateCategoryInfoInDb({{"categoryId", 7}}));
    EXPECT_FALSE(db.categoryInfoFromDb(Json{{"categoryId", 7}})->at(0).contains("status"));
}

TEST_F(RecordStoreTest, ArticleUpdateSetsEveryAttributeAndNeedsItsOwnCategory) {
    ASSERT_TRUE(db.addArticleInfoInDb({{"articleId", 5}, {"categoryId", 1}, {"status", 2}, {"updatedAt", "u"}}));
    // An article is handled differently from a category: adding it again replaces all attributes,
    // so updatedAt, missing here, disappears from the record.
    ASSERT_TRUE(db.addArticleInfoInDb({{"articleId", 5}, {"categoryId", 1}, {"status", 4}}));
    const auto stored = db.articleInfoFromDb(Json{{"articleId", 5}});
    ASSERT_EQ(stored->size(), 1u);
    EXPECT_EQ(stored->at(0), (Json{{"articleId", 5}, {"categoryId", 1}, {"status", 4}}));

    // Without a category the record of category 1 is not the one meant: it stays as it is, and the
    // article gets a record of its own.
    EXPECT_FALSE(db.updateArticleInfoInDb({{"articleId", 5}, {"status", 6}}));
    ASSERT_TRUE(db.addArticleInfoInDb({{"articleId", 5}, {"categoryId", nullptr}, {"status", 6}}));
    EXPECT_EQ(db.articleInfoFromDb(Json{{"categoryId", 1}})->at(0)["status"], 4);
    EXPECT_EQ(db.articleInfoFromDb(Json{{"articleId", 5}})->size(), 2u);
}

TEST_F(RecordStoreTest, FileOnTheDeviceForOneCategoryCountsForAnother) {
    ASSERT_TRUE(db.addFileInfoInDb(file("http://a/x.pdf", 1, 10, 4)));
    // Status 2 is passed in, but 4 is stored, because the same address already has a succeeded
    // record under category 1.
    ASSERT_TRUE(db.addFileInfoInDb(file("http://a/x.pdf", 2, 20, 2)));
    const auto second = db.fileInfoFromDb(Json{{"fileUrl", "http://a/x.pdf"}, {"categoryId", 2}});
    ASSERT_EQ(second->size(), 1u);
    EXPECT_EQ(second->at(0)["status"], 4);
    // Another address is not affected.
    ASSERT_TRUE(db.addFileInfoInDb(file("http://a/y.pdf", 2, 20, 2)));
    EXPECT_EQ(db.fileInfoFromDb(Json{{"fileUrl", "http://a/y.pdf"}})->at(0)["status"], 2);
}

TEST_F(RecordStoreTest, FileUpdateAndRemoveMatchTheIdsExactly) {
    // Three records share one address and differ in their ids: none, category 3 alone, and
    // category 3 with article 30. An update or removal has to hit exactly one of them.
    ASSERT_TRUE(db.addFileInfoInDb(file("http://a/x.pdf", nullptr, nullptr, 2)));
    ASSERT_TRUE(db.addFileInfoInDb(file("http://a/x.pdf", 3, nullptr, 5)));
    ASSERT_TRUE(db.addFileInfoInDb(file("http://a/x.pdf", 3, 30, 5)));

    // A dictionary without ids is the document downloaded by itself.
    ASSERT_TRUE(db.updateFileInfoInDb({{"fileUrl", "http://a/x.pdf"}, {"status", 4}, {"fileSize", 99}}));
    const auto own = db.fileInfoFromDb(Json{{"fileUrl", "http://a/x.pdf"}, {"status", 4}});
    ASSERT_EQ(own->size(), 1u);
    EXPECT_FALSE(own->at(0).contains("categoryId"));
    EXPECT_EQ(own->at(0)["fileSize"], 99);
    EXPECT_EQ(own->at(0)["fileLocalPath"], "/x");  // kept by an update
    EXPECT_FALSE(own->at(0).contains("createdAt"));  // cleared: missing in the update

    EXPECT_FALSE(db.updateFileInfoInDb({{"fileUrl", "http://a/x.pdf"}, {"categoryId", 9}}));

    // The cases run in order on the same store, so the counts build on one another: 3 records
    // become 2, 2, 1 and 0. Removing category 3 without an article takes the record whose article
    // is null and leaves the one of article 30. A removal that matches nothing still returns true.
    const struct {
        Json remove;
        size_t left;
    } cases[] = {
        {{{"fileUrl", "http://a/x.pdf"}, {"categoryId", nullptr}, {"articleId", nullptr}}, 2},
        {{{"fileUrl", "http://a/x.pdf"}}, 2},  // none without ids left: nothing more goes
        {{{"fileUrl", "http://a/x.pdf"}, {"categoryId", 3}}, 1},
        {{{"fileUrl", "http://a/x.pdf"}, {"categoryId", 3}, {"articleId", 30}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remove.dump());
        EXPECT_TRUE(db.removeFileInfoFromDb(c.remove));
        EXPECT_EQ(db.fileInfoFromDb(std::nullopt)->size(), c.left);
    }
}

TEST_F(RecordStoreTest, QueriesSelectByTheirKeysOnly) {
    ASSERT_TRUE(db.addFileInfoInDb(file("http://a/x.pdf", 1, 10, 4)));
    ASSERT_TRUE(db.addFileInfoInDb(file("http://a/y.pdf", 1, 11, 5)));
    ASSERT_TRUE(db.addFileInfoInDb(file("http://a/z.pdf", 2, 12, 4)));
    // In a query a null or absent id sets no condition, unlike in updates and removals, where it
    // means a record without that id. So status 4 with a null category finds both x.pdf and z.pdf,
    // in categories 1 and 2.
    const struct {
        Json query;
        size_t found;
    } cases[] = {
        {Json{{"fileId", "abc"}, {"fileSize", 3}}, 3},  // keys the query does not read
        {Json{{"categoryId", 1}}, 2},
        {Json{{"categoryId", 1}, {"status", 4}}, 1},
        {Json{{"status", 4}, {"categoryId", nullptr}}, 2},
        {Json{{"fileUrl", "http://a/x.pdf' OR 1=1 --"}}, 0},  // values are bound, never SQL
    };
    for (const auto& c : cases) EXPECT_EQ(db.fileInfoFromDb(c.query)->size(), c.found) << c.query.dump();
}

TEST_F(RecordStoreTest, RecordsOutliveTheProcess) {
    ASSERT_TRUE(db.addCategoryInfoInDb({{"categoryId", 7}, {"status", 4}, {"createdAt", "c"}}));
    ASSERT_TRUE(db.addArticleInfoInDb({{"categoryId", 7}, {"articleId", 70}, {"status", 4}}));
    ASSERT_TRUE(db.addFileInfoInDb(file("http://a/x.pdf", nullptr, nullptr, 4)));
    reopen();
    EXPECT_EQ(db.categoryInfoFromDb(std::nullopt)->size(), 1u);
    EXPECT_EQ(db.articleInfoFromDb(std::nullopt)->at(0)["articleId"], 70);
    EXPECT_EQ(db.fileInfoFromDb(std::nullopt)->at(0)["fileUrl"], "http://a/x.pdf");
    // No error means that the reopened file was accepted as it stood; a store set aside and
    // replaced would leave one here.
    EXPECT_FALSE(ZLDatabaseManager::sharedDBManager().storeError());
}

TEST_F(RecordStoreTest, DamagedStoreIsSetAsideWithOneLineAndAFreshOneServes) {
    const std::string path = ZLDatabaseManager::storePath();
    const struct {
        const char* what;
        std::function<void()> damage;
    } cases[] = {
        {"garbage", [&] { ASSERT_TRUE(platform::writeFileAtomically(path, std::string(4096, 'x'))); }},
        {"cut short",
         [&] {
             ASSERT_TRUE(db.addFileInfoInDb(file("http://a/x.pdf", 1, 2, 4)));
             reopen();
             const auto bytes = platform::readFile(path);
             ASSERT_TRUE(bytes && bytes->size() > 100);
             // The store's header only: its pages are gone.
             ASSERT_TRUE(platform::writeFileAtomically(path, bytes->substr(0, 100)));
         }},
        {"newer layout",
         [&] {
             ASSERT_TRUE(db.addFileInfoInDb(file("http://a/x.pdf", 1, 2, 4)));
             // The file stays a valid SQLite database; only its user_version tells that its layout
             // is not one this code takes. A result of 0 is SQLITE_OK.
             ASSERT_TRUE(ZLDatabaseManager::sharedDBManager().withConnection(
                 [](sqlite3* c) { return sqlite3_exec(c, "PRAGMA user_version = 99", nullptr, nullptr, nullptr) == 0; }));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reopen();
        // Clears what the previous case left, above all its damaged copy, which the search at the
        // end could otherwise mistake for this case's.
        for (const auto& name : entriesOfDocuments()) platform::removePath(ZLDatabaseManager::applicationDocumentsDirectory() + "/" + name);
        c.damage();
        reopen();
        // The bytes are read before the first db call, because that call opens the store and moves
        // the damaged file aside.
        const auto before = platform::readFile(path);
        platform::LogCapture log;
        // This call already writes to the fresh store. The empty file list after it shows that no
        // old records came along.
        EXPECT_TRUE(db.addCategoryInfoInDb({{"categoryId", 1}, {"status", 2}}));
        EXPECT_EQ(db.fileInfoFromDb(std::nullopt), Json::array());
        // The error remains set although the fresh store works. The two db calls above log one
        // line together, since the damage is met only at opening.
        const auto error = ZLDatabaseManager::sharedDBManager().storeError();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, "com.zelvo.dbError");
        EXPECT_EQ(error->code, 9999);
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.contains("Unresolved error"));
        // The damaged file is kept whole beside the fresh store.
        bool kept = false;
        // rfind with position 0 tests for a prefix; what follows it in the name is left open.
        // Comparing the whole content shows that the file was kept unaltered.
        for (const auto& name : entriesOfDocuments())
            if (name.rfind("ZLDatabase.sqlite.damaged-", 0) == 0)
                kept = platform::readFile(ZLDatabaseManager::applicationDocumentsDirectory() + "/" + name) == before;
        EXPECT_TRUE(kept);
    }
}

TEST_F(RecordStoreTest, StoreThatCannotBeMadeGivesNothingAndRefusesChanges) {
    // A file where the documents folder should be: no store can be made there.
    const std::string folder = home->path() + "/documents";
    // A plain file at the folder's path makes it impossible to create even a fresh store, so the
    // recovery seen in the test above cannot work here.
    ASSERT_TRUE(platform::removePath(folder));
    ASSERT_TRUE(platform::writeFileAtomically(folder, "not a folder"));
    reopen();
    EXPECT_FALSE(db.addCategoryInfoInDb({{"categoryId", 1}}));
    // No value comes back here, where an empty store would give an empty array, and even a removal
    // fails.
    EXPECT_FALSE(db.categoryInfoFromDb(std::nullopt));
    EXPECT_FALSE(db.removeFileInfoFromDb(std::nullopt));
    EXPECT_FALSE(ZLDatabaseManager::sharedDBManager().isOpen());
    EXPECT_EQ(platform::readFile(folder), "not a folder");
}

}  // namespace
