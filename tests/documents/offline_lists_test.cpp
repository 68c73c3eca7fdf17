// What an offline copy consists of and when it goes stale: the files an article item or a category
// names (under the app settings' key tables), the one list of a category download in which a
// shared file stands once, and the refresh-required marks that a newer server time puts on kept
// categories and articles.

#include <gtest/gtest.h>

#include "support/ProcessState.h"
#include "support/SamplePublication.h"

#include "core/NSString+MD5Addition.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVCommitPoint.h"
#include "core/ZVDataSourceManager.h"
#include "documents/ZLArticleDocumentManager.h"
#include "documents/ZLCategoryDocumentManager.h"
#include "documents/ZLDocumentDBManager.h"
#include "platform/Log.h"
#include "platform/TextReplace.h"

#include <map>
#include <utility>

namespace {

using platform::Json;

// ---- resource lists ----------------------------------------------------------------------------------

class ResourceListTest : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::resetProcessState(loop, home);
        // One key of each kind: "url" takes the whole value, "array" and "object" look under the
        // inner names in "key", and "richText" is searched for pictures. Category pictures have a
        // table of their own, to which the allowed types do not apply.
        const Json restrictions = {
            {"allowedMimeTypes", {{"pdf", Json::array()}, {"jpg", Json::array()}, {"png", Json::array()}}},
            {"keysToDownload",
             {{"media_url", {{"type", "url"}}},
              {"download_url", {{"type", "url"}}},
              {"img_det", {{"type", "array"}, {"key", {"link", "url"}}}},
              {"gallery", {{"type", "object"}, {"key", {"src"}}}},
              {"body", {{"type", "richText"}}}}},
            {"catKeysToDownload", {{"category_image_url", {{"type", "url"}}}}}};
        ZVAppSettingsManager::sharedInstance().setAppSettingsDict(Json{{"documentDownloadRestrictions", restrictions}});
    }
    void TearDown() override { zvtest::releaseProcessState(); }

    // Returns the keys in iteration order, so comparisons check the order of the files as well as
    // the set. The address with port 8080 would sort after b.png, because ':' follows '/', yet the
    // first test expects it earlier, since it is found earlier.
    static std::vector<std::string> keysOf(const Json& object) {
        std::vector<std::string> keys;
        for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
        return keys;
    }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
};

TEST_F(ResourceListTest, AnArticleEntryHoldsOneRecordPerAllowedWebAddress) {
    const Json item = {
        {"item_id", "77"},
        {"category_id", "5"},
        {"item_addDateTime", "2026-11-03 08:05:00"},
        // Any text under a "url" key, but only http(s) addresses become records.
        {"media_url", "http://h.test/docs/Report.PDF?rev=2"},
        {"download_url", "file:///etc/passwd.pdf"},
        // Whole values that are addresses, a port included, or the pictures inside other texts.
        {"img_det", Json::array({Json{{"link", "http://h.test:8080/p/a.jpg"}},
                                 Json{{"link", "<p><img src=\"http://h.test/p/b.png\"></p>"}, {"url", nullptr}},
                                 Json{{"url", 7}}, "not a dictionary"})},
        {"gallery", {{"src", "http://h.test/docs/Report.PDF?rev=2"}}},  // the same address again: one record
        {"body", "<img src=\"http://h.test/p/c.jpg\"> and a link http://h.test/docs/plain"},
    };
    ZLArticleDocumentManager manager;
    const Json entry = manager.parseFileUrlsFromArticle(item);
    EXPECT_EQ(entry["downloadStatus"], "downloading");
    EXPECT_EQ(entry["createdAt"], "2026-11-03 08:05:00");
    // The entry keeps the category id as the text the item carries, while the records in "files"
    // hold numbers, so "5" here and 5 below are both expected.
    EXPECT_EQ(entry["categoryId"], "5");
    ASSERT_TRUE(entry.contains("files"));
    // Traced by key: media_url gives Report.PDF, allowed although the table has pdf in small
    // letters; download_url gives nothing, since its scheme is file; img_det gives a.jpg and
    // b.png; gallery repeats the first address; body gives c.jpg but not the plain link. Four
    // records remain.
    EXPECT_EQ(keysOf(entry["files"]), (std::vector<std::string>{"http://h.test/docs/Report.PDF?rev=2", "http://h.test:8080/p/a.jpg",
                                                                 "http://h.test/p/b.png", "http://h.test/p/c.jpg"}));
    const Json& record = entry["files"]["http://h.test:8080/p/a.jpg"];
    EXPECT_EQ(record[kZLFileArtIdKey], 77);
    EXPECT_EQ(record[kZLFileCatIdKey], 5);
    EXPECT_EQ(record[kZLFileDownloadStatusKey], 2);
    EXPECT_EQ(record[kZLFileSizeKey], 0);
    // The id is the MD5 of the whole address, port included. The local path joins the documents
    // folder, this id, a fixed separator and the last part of the address, so files named a.jpg at
    // two addresses get different paths.
    EXPECT_EQ(record[kZLFileIdKey], *stringFromMD5("http://h.test:8080/p/a.jpg"));
    EXPECT_EQ(record[kZLFilePathKey], ZLDocumentManager::documentFolderPath() + "/" + *stringFromMD5("http://h.test:8080/p/a.jpg") +
                                          "_@$#_a.jpg");

    // Nothing named: no "files"; no item: only the status.
    EXPECT_EQ(manager.parseFileUrlsFromArticle(Json{{"item_id", "1"}, {"media_url", ""}, {"body", nullptr}}),
              (Json{{"downloadStatus", "downloading"}, {"categoryId", nullptr}}));
    // An item without a category still yields a categoryId key, holding null; with no item at all
    // that key is missing.
    EXPECT_EQ(manager.parseFileUrlsFromArticle(std::nullopt), (Json{{"downloadStatus", "downloading"}}));
}

TEST_F(ResourceListTest, KeyTablesReadEachKindOfValue) {
    const struct {
        const char* what;
        Json value;
        Json keys;
        // When nothing is found the result is nullopt, not an empty vector, and the comparison
        // below tells the two apart.
        std::optional<std::vector<std::string>> addresses;
    } objectCases[] = {
        {"whole address", {{"src", "https://h.test/a/b.pdf"}}, {"src"}, std::vector<std::string>{"https://h.test/a/b.pdf"}},
        {"pictures in text", {{"src", "see <img src=\"http://h.test/x.gif\">"}}, {"src"}, std::vector<std::string>{"http://h.test/x.gif"}},
        {"text without address", {{"src", "nothing here"}}, {"src"}, std::nullopt},
        {"null, number, empty", {{"a", nullptr}, {"b", 3}, {"c", ""}}, {"a", "b", "c"}, std::nullopt},
        {"no inner keys", {{"src", "https://h.test/a/b.pdf"}}, Json::array(), std::nullopt},
        {"inner key not text", {{"src", "https://h.test/a/b.pdf"}}, {5}, std::nullopt},
    };
    for (const auto& c : objectCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ZLArticleDocumentManager::urlsFromDictionary(c.value, c.keys), c.addresses);
    }
    EXPECT_FALSE(ZLArticleDocumentManager::isValidString(Json("")));
    EXPECT_FALSE(ZLArticleDocumentManager::isValidString(Json(nullptr)));
    EXPECT_TRUE(ZLArticleDocumentManager::isValidString(Json("x")));

    // The extension filter: case does not matter, the query is not part of the name, no extension
    // means no file.
    ZLArticleDocumentManager manager;
    // The first address is the telling one: its extension is PDF when read before the question
    // mark, but exe when read from the end of the whole text.
    std::vector<std::string> urls = {"http://h.test/report.PDF?x=1.exe", "http://h.test/run.exe", "http://h.test/noext",
                                     "http://h.test/p.png"};
    manager.filterOutUnwantedUrls(urls);
    EXPECT_EQ(urls, (std::vector<std::string>{"http://h.test/report.PDF?x=1.exe", "http://h.test/p.png"}));
}

TEST_F(ResourceListTest, ACategoryListHoldsASharedFileOnceWithEveryArticleThatUsesIt) {
    ZLCategoryDocumentManager manager;
    manager.categoryId = "5";
    const Json category = {
        {"cid", 5},
        {"category_image_url", "http://h.test/c/5.jpg"},
        {"subcats", Json::array({Json{{"cid", 6}, {"category_image_url", "http://h.test/c/six"}, {"subcats", Json::array()}}})}};
    const auto pictures = manager.parseResourceURLForCategory(category);
    ASSERT_TRUE(pictures);
    // A subcategory's picture is recorded for the downloaded category; pictures are not filtered by type.
    EXPECT_EQ(keysOf(*pictures), (std::vector<std::string>{"http://h.test/c/5.jpg", "http://h.test/c/six"}));
    for (const auto& [address, record] : pictures->items()) {
        EXPECT_EQ(record[kZLFileCatIdKey], 5) << address;
        // -1 takes the place of the article id where a file belongs to the category itself. It
        // turns up again in the merge pair {5, -1} at the end of this test.
        EXPECT_EQ(record[kZLFileArtIdKey], -1) << address;
    }
    // With no picture in the tree the result has no value, so a caller must test it before use, as
    // the ASSERT_TRUE above does.
    EXPECT_FALSE(manager.parseResourceURLForCategory(Json{{"cid", 7}, {"subcats", Json::array()}}));

    const auto article = [&](const char* id, std::vector<const char*> addresses) {
        Json item = {{"item_id", id}, {"category_id", "5"}};
        Json details = Json::array();
        for (const char* a : addresses) details.push_back(Json{{"link", a}});
        item["img_det"] = details;
        return manager.articleManager().parseFileUrlsFromArticle(item);
    };
    manager.dictionary = {{"downloadStatus", "downloading"},
                          {"11", article("11", {"http://h.test/shared.pdf", "http://h.test/own.jpg"})},
                          {"12", article("12", {"http://h.test/shared.pdf", "http://h.test/done.png"})},
                          {"13", article("13", {"http://h.test/shared.pdf", "http://h.test/c/5.jpg"})},
                          {"cat_resources", *pictures}};
    manager.dictionary["12"]["files"]["http://h.test/done.png"]["downloadStatus"] = "succeeded";
    // Counted before any status is applied: every distinct address once.
    EXPECT_EQ(manager.totalResourceUrlCount(), 5);

    // The list holds pointers to records inside manager.dictionary, not copies, so the dictionary
    // must stay alive and keep its shape while the list is used. done.png is left out because it
    // has already succeeded, which leaves four of the five addresses.
    const auto list = manager.prepareArrayOfDownloadableFiles();
    std::vector<std::string> addresses;
    for (const Json* record : list) addresses.push_back((*record)[kZLFileUrlKey]);
    EXPECT_EQ(addresses, (std::vector<std::string>{"http://h.test/shared.pdf", "http://h.test/own.jpg", "http://h.test/c/5.jpg",
                                                   "http://h.test/c/six"}));
    // The kept record is the first article's own, and names every pair that uses the file.
    const Json& shared = manager.dictionary["11"]["files"]["http://h.test/shared.pdf"];
    EXPECT_EQ(list[0], &shared);
    // Each pair is category id, then article id, in the order the articles stand in the
    // dictionary, with the kept record's own pair first.
    EXPECT_EQ(shared[kZLFileMergeInfoKey], (Json{{5, 11}, {5, 12}, {5, 13}}));
    EXPECT_FALSE(manager.dictionary["cat_resources"]["http://h.test/c/5.jpg"].contains(kZLFileMergeInfoKey));
    // The picture c/5.jpg is used by article 13 and by the category. Article 13's record is kept
    // and takes both pairs, while the one in cat_resources stays without merge info and is not
    // listed.
    EXPECT_EQ(manager.dictionary["13"]["files"]["http://h.test/c/5.jpg"][kZLFileMergeInfoKey], (Json{{5, 13}, {5, -1}}));
}

TEST_F(ResourceListTest, TheSampleWorldArticlesShareTheirPdfAndSkipTheNotesWithoutAType) {
    // The sample's own settings (their allowed types, the built-in key tables) and its items as the
    // server sends them.
    const auto& sample = zvtest::samplePublication();
    ZVAppSettingsManager::sharedInstance().setAppSettingsDict(*platform::parseJson(sample.tabletSettings));
    const std::string server = "http://127.0.0.1:8089";
    // The stored items carry a placeholder for the server. Replacing it in the dumped text and
    // parsing again reaches every nested value at once, without a walk through the structure.
    const Json items = *platform::parseJson(platform::replaceAll(sample.articles.at("201").dump(), "@@SERVER@@", server));
    const std::string documents = server + "/6.0/documents/40374/", images = server + "/6.0/apps/40374/images/";

    ZLCategoryDocumentManager manager;
    manager.categoryId = "201";
    manager.dictionary = Json::object();
    // The entries go in under the text of item_id, in the order of the items. That order shows in
    // the merge pairs of the shared PDF below, where 5005 leads.
    for (const auto& item : items) manager.dictionary[item["item_id"].get<std::string>()] = manager.articleManager().parseFileUrlsFromArticle(item);
    EXPECT_EQ(keysOf(manager.dictionary["5005"]["files"]),
              (std::vector<std::string>{documents + "harbour-map.jpg", documents + "annual-report.pdf", images + "a5005.jpg"}));
    EXPECT_EQ(keysOf(manager.dictionary["5004"]["files"]), (std::vector<std::string>{documents + "annual-report.pdf", images + "a5004.jpg"}));

    std::map<std::string, Json> merged;
    for (const Json* record : manager.prepareArrayOfDownloadableFiles())
        merged[(*record)[kZLFileUrlKey].get<std::string>()] = record->value(kZLFileMergeInfoKey, Json());
    EXPECT_EQ(merged.size(), 6u);  // four pictures, the map, the PDF once, no notes
    EXPECT_EQ(merged[documents + "annual-report.pdf"], (Json{{201, 5005}, {201, 5004}}));
    EXPECT_EQ(manager.totalResourceUrlCount(), 6);
}

// ---- refresh-required marks ------------------------------------------------------------------------

class RefreshRequiredTest : public ResourceListTest {
protected:
    // The time stored with the kept category, and the threshold for its articles: item 1 is
    // published in exactly this second, item 2 one second later. Server times lie seven hours
    // behind GMT, hence 08:05 and 15:05.
    static constexpr const char* kKeptTime = "2026-11-03 08:05:00";  // 15:05:00 GMT

    // The base SetUp has to come first, because it resets the shared state to which the model and
    // the store records below are then written.
    void SetUp() override {
        ResourceListTest::SetUp();
        auto& model = ZVDataSourceManager::sharedInstance();
        model.setJsonSkeleton(Json::array({Json{{"cid", 101}, {"subcats", Json::array({Json{{"cid", 201}, {"subcats", Json::array()}}})}}}));
        const auto item = [](const char* id, const char* published) {
            Json a = {{"item_id", id}, {"category_id", "101"}};
            if (published) a["item_pubDate"] = published;
            return a;
        };
        model.setDataSource(Json::array({Json{
            {"cid", 101},
            {"101", Json::array({item("1", "Tue, 3 Nov 2026 15:05:00 GMT"), item("2", "Tue, 3 Nov 2026 15:05:01 GMT"),
                                 item("3", nullptr), item("4", "not a date"), item("5", "Wed, 4 Nov 2026 10:00:00 GMT")})},
            {"subcats", Json::array({Json{{"cid", 201}, {"201", Json::array({item("9", "Wed, 4 Nov 2026 10:00:00 GMT")})}}})}}}));
        ASSERT_TRUE(db.addCategoryInfoInDb(
            {{"categoryId", 101}, {"status", 4}, {"createdAt", "c0"}, {"downloadedAt", "d0"}, {"updatedAt", kKeptTime}}));
        // Articles 1 to 4 are whole (status 4) under category 101. Article 9 is kept under 201,
        // for which no category record exists; although published after the kept time, it stays at
        // 4 in the cases below.
        for (int id : {1, 2, 3, 4, 9})
            ASSERT_TRUE(db.addArticleInfoInDb({{"articleId", id}, {"categoryId", id == 9 ? 201 : 101}, {"status", 4},
                                               {"createdAt", "c" + std::to_string(id)}, {"downloadedAt", "d"}, {"updatedAt", "u"}}));
        // Kept, but not whole: never marked.
        ASSERT_TRUE(db.addArticleInfoInDb({{"articleId", 5}, {"categoryId", 101}, {"status", 3}}));
    }

    static Json tab5(const char* id, const char* time) { return {{"tab", "5"}, {"category_id", id}, {"updated_datetime", time}}; }
    // The previous and the latest cache status, as a refresh leaves them.
    void status(const Json& previous, const Json& latest) {
        // Both states go to disk, and the latest also into the model. A failed assertion leaves
        // only this helper, so its callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as
        // well.
        ASSERT_TRUE(ZVCommitPoint::commitNamed("old_timeStamp", platform::toJsonText(Json{{"cache", previous}})));
        ASSERT_TRUE(ZVCommitPoint::commitNamed("new_timeStamp", platform::toJsonText(Json{{"cache", latest}})));
        ZVDataSourceManager::sharedInstance().setCacheStatus(latest);
    }
    std::map<std::string, int> articleStatuses() {
        std::map<std::string, int> statuses;
        const Json records = db.articleInfoFromDb(std::nullopt).value_or(Json::array());
        for (const auto& a : records)
            statuses[platform::textOf(a["articleId"])] = static_cast<int>(platform::integerValue(a["status"]));
        return statuses;
    }
    // Returned by value, since the optional it is read from dies with the statement. at(0) relies
    // on the record of category 101 that SetUp adds.
    Json category() { return db.categoryInfoFromDb(Json{{"categoryId", 101}})->at(0); }

    ZLDocumentDBManager db;
};

// Marking needs two things: the previous and the latest cache status must differ for the
// category's tree, and the latest time must be newer than the one kept with the category. The last
// two cases each lack one of them. Articles are then compared with the kept time, not with the new
// server time: article 2, published on 3 November, is marked under a server time of 5 November.
TEST_F(RefreshRequiredTest, ANewerServerTimeMarksTheCategoryAndTheArticlesPublishedAfterItWasKept) {
    const struct {
        const char* what;
        Json previous, latest;
        const char* serverTime;  // the category's updatedAt after the marking; nullptr: not marked
        std::map<std::string, int> articles;
    } cases[] = {
        {"own time changed", Json::array({tab5("101", kKeptTime), tab5("201", kKeptTime)}),
         Json::array({tab5("101", "2026-11-05 09:00:00"), tab5("201", kKeptTime)}), "2026-11-05 09:00:00",
         // At the threshold: not marked; one second later: marked; no or unreadable date: never.
         {{"1", 4}, {"2", 7}, {"3", 4}, {"4", 4}, {"5", 3}, {"9", 4}}},
        {"a subcategory's time changed: the latest of the tree counts", Json::array({tab5("101", kKeptTime), tab5("201", kKeptTime)}),
         Json::array({tab5("101", kKeptTime), tab5("201", "2026-11-06 01:00:00")}), "2026-11-06 01:00:00",
         {{"1", 4}, {"2", 7}, {"3", 4}, {"4", 4}, {"5", 3}, {"9", 4}}},
        {"flagged, but the server time is the one kept", Json::array({tab5("101", "2026-10-01 00:00:00")}),
         Json::array({tab5("101", kKeptTime)}), nullptr, {{"1", 4}, {"2", 4}, {"3", 4}, {"4", 4}, {"5", 3}, {"9", 4}}},
        {"nothing changed on the server", Json::array({tab5("101", "2026-11-09 00:00:00")}),
         Json::array({tab5("101", "2026-11-09 00:00:00")}), nullptr, {{"1", 4}, {"2", 4}, {"3", 4}, {"4", 4}, {"5", 3}, {"9", 4}}},
    };
    // Googletest has already run SetUp for the first case. std::exchange returns the old value,
    // true on the first pass only, so every later case tears down and builds the state anew, and
    // no marks carry over.
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!std::exchange(first, false)) {
            TearDown();
            SetUp();
        }
        ASSERT_NO_FATAL_FAILURE(status(c.previous, c.latest));
        ZLDocumentManager().updateCategoryStatusForRefreshEvent();
        EXPECT_EQ(articleStatuses(), c.articles);
        const Json kept = category();
        EXPECT_EQ(kept["status"], c.serverTime ? 7 : 4);
        EXPECT_EQ(kept["updatedAt"], c.serverTime ? c.serverTime : kKeptTime);
        EXPECT_EQ(kept["createdAt"], "c0");
        EXPECT_EQ(kept["downloadedAt"], "d0");
        if (c.serverTime) {
            // A marked article keeps its own times.
            const Json marked = db.articleInfoFromDb(Json{{"articleId", 2}})->at(0);
            EXPECT_EQ(marked["createdAt"], "c2");
            EXPECT_EQ(marked["updatedAt"], "u");
            // The new time is stored with the mark: the same server change does not mark again.
            ASSERT_TRUE(db.addArticleInfoInDb({{"articleId", 2}, {"categoryId", 101}, {"status", 4}}));
            // Article 2 has just been set back to 4, as after a new download. The two cache
            // statuses still differ, but the category's updatedAt now equals the server time, so
            // this second run changes nothing.
            ZLDocumentManager().updateCategoryStatusForRefreshEvent();
            EXPECT_EQ(articleStatuses()["2"], 4);
        }
    }
}

TEST_F(RefreshRequiredTest, TheInfoOfEverythingKeptShowsTheMarks) {
    ASSERT_NO_FATAL_FAILURE(status(Json::array({tab5("101", kKeptTime)}), Json::array({tab5("101", "2026-11-05 09:00:00")})));
    ZLDocumentManager manager;
    // The test does not call updateCategoryStatusForRefreshEvent, so the marks seen below are set
    // in the course of this request.
    manager.infoForEverythingDownloaded(ZLPageRequest(platform::UrlRequest::withString("http://appsurl/document/info?callback=cb"), nullptr));
    EXPECT_EQ(manager.dictionary["101"]["downloadStatus"], "refreshRequired");
    EXPECT_EQ(manager.dictionary["101"]["2"]["downloadStatus"], "refreshRequired");
    EXPECT_EQ(manager.dictionary["101"]["1"]["downloadStatus"], "succeeded");
}

TEST_F(RefreshRequiredTest, WithoutAServerTimeNothingIsMarked) {
    ASSERT_NO_FATAL_FAILURE(status(Json::array({tab5("101", kKeptTime)}), Json::array({tab5("101", "2026-11-05 09:00:00")})));
    // The latest status on disk is gone (or names no time for the tree): there is nothing to compare with.
    platform::LogCapture log;
    // Only the status on disk is emptied; the model still holds the latest one from status(). That
    // nothing is marked shows that the server time is read from disk.
    ASSERT_TRUE(ZVCommitPoint::commitNamed("new_timeStamp", platform::toJsonText(Json{{"cache", Json::array()}})));
    ZLDocumentManager().updateCategoryStatusForRefreshEvent();
    EXPECT_EQ(category()["status"], 4);
    EXPECT_EQ(articleStatuses()["2"], 4);
    EXPECT_TRUE(log.contains("no server time for category 101"));

    // Every id without a time: an empty answer, and the first id when none reads.
    ZLDocumentManager manager;
    // value_or(Json()) would turn a missing result into null, so equality with an empty object
    // also proves that a value came back. An empty id list, in contrast, gives no value.
    EXPECT_EQ(manager.latestUpdateTimeForCategoryIds({"101", "201"}).value_or(Json()), Json::object());
    EXPECT_FALSE(manager.latestUpdateTimeForCategoryIds({}).has_value());
    ASSERT_NO_FATAL_FAILURE(status(Json::array(), Json::array({tab5("101", "garbage"), tab5("201", "also garbage")})));
    EXPECT_EQ(manager.latestUpdateTimeForCategoryIds({"101", "201"}).value_or(Json()), (Json{{"101", "garbage"}}));
    ASSERT_NO_FATAL_FAILURE(status(Json::array(), Json::array({tab5("101", "2026-11-01 00:00:00"), tab5("201", "2026-11-02 00:00:00")})));
    // The answer has a single entry. Both times are readable here, so the later one wins: 2
    // November of category 201 over 1 November of 101.
    EXPECT_EQ(manager.latestUpdateTimeForCategoryIds({"101", "201"}).value_or(Json()), (Json{{"201", "2026-11-02 00:00:00"}}));
}

TEST_F(RefreshRequiredTest, ServerTimesCountAsUtcMinusSeven) {
    // The first method reads the server's own format, the second a date that names its zone: 08:05
    // plus seven hours is 15:05 GMT, so both give the same second.
    EXPECT_EQ(ZLDocumentManager::timeintervalSince1970For("2026-11-03 08:05:00"),
              ZLDocumentManager::timeIntervalSince1970ForDateString(Json("Tue, 3 Nov 2026 15:05:00 GMT")));
    EXPECT_EQ(ZLDocumentManager::timeintervalSince1970For("yesterday"), 0);
    platform::LogCapture log;
    // A date that cannot be read gives 0, the start of 1970, which lies before the times used in
    // these tests.
    EXPECT_EQ(ZLDocumentManager::timeIntervalSince1970ForDateString(Json("3.11.2026")), 0);
    EXPECT_TRUE(log.contains("[ZLDocumentManager] Unable to convert date 3.11.2026 into interval"));
    EXPECT_EQ(ZLDocumentManager::timeIntervalSince1970ForDateString(Json(nullptr)), 0);
}

}  // namespace
