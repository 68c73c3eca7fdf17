// The offline copy of one article: the page commands, the records and the page answers.

#include "documents/ZLArticleDocumentManager.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "documents/ZLDatabaseManager.h"
#include "documents/ZLDocumentDownloadManager.h"
#include "documents/ZLDocumentRequestHandler.h"
#include "documents/ZLFileDocumentManager.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "templates/NSURLRequest+Additions.h"

#include <cstdio>
#include <filesystem>

namespace {

using platform::Json;

// An empty id becomes JSON null, not 0, so that "no category" stays distinct in the records. For
// example "" gives null and "42" gives the number 42.
Json numberOrNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(platform::integerValue(text)); }

Json textOrNull(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

std::string statusName(long long status) { return ZLDatabaseManager::downloadedStatusStringForStatus(status); }

// A missing key reads as 0, so callers can compare the result with the status constants without
// testing first that the key is there.
long long statusOf(const Json& record, const std::string& key) {
    const Json* value = platform::objectForKey(record, key);
    return value ? platform::integerValue(*value) : 0;
}

// Vacuously true when the entry has no "files" object or an empty one: an article without files
// has nothing left to wait for. A file that has no status name counts as not succeeded.
bool allFilesSucceeded(const Json& entry) {
    const Json* files = platform::objectForKey(entry, "files");
    if (!files || !files->is_object()) return true;
    for (auto it = files->begin(); it != files->end(); ++it)
        if (platform::textForKey(it.value(), kZLDownloadStatusNameKey) != "succeeded") return false;
    return true;
}

// Sets the entry's status name and, in each file record, both the name and the number. The two
// forms must stay in step: allFilesSucceeded reads the name, while the refresh code and the
// database rows read the number.
void markSucceeded(Json& entry) {
    entry[kZLDownloadStatusNameKey] = "succeeded";
    if (auto files = entry.find("files"); files != entry.end() && files->is_object())
        for (auto it = files->begin(); it != files->end(); ++it) {
            it.value()[kZLDownloadStatusNameKey] = "succeeded";
            it.value()[kZLFileDownloadStatusKey] = static_cast<int>(ZLDownloadStatusSucceeded);
        }
}

}  // namespace

// ---- helpers -----------------------------------------------------------------------------------------

bool ZLArticleDocumentManager::isStoredFile(const std::string& path) {
    // The error_code overloads keep a missing or unreadable path from throwing; it simply answers
    // false. A file of zero bytes also counts as not stored, so an empty leftover is never taken
    // for a finished download.
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return false;
    const auto size = std::filesystem::file_size(path, error);
    return !error && size > 0;
}

// Must run before any other step of a command: the notifications, the queries and the dictionary
// keys are all built from these members. An id the request lacks becomes "", which the rest of the
// class tests as "not given". The request itself is kept for the offline callback.
void ZLArticleDocumentManager::readIds(const ZLPageRequest& bridgeRequest) {
    request = bridgeRequest;
    categoryId = unEscapedValueForKey(bridgeRequest, "catId").value_or("");
    articleId = unEscapedValueForKey(bridgeRequest, "artId").value_or("");
}

// The ids as database values: numbers, or null for an id that was not given. Callers add the
// status and the times to this object to make an article record.
Json ZLArticleDocumentManager::idsJson() const {
    return Json{{"categoryId", numberOrNull(categoryId)}, {"articleId", numberOrNull(articleId)}};
}

// The current article's entry in the dictionary, created empty when missing, so it can be called
// at any stage. The reference points into the dictionary: do not hold it across an assignment to
// the dictionary, such as the one in describeArticleOrFail.
Json& ZLArticleDocumentManager::entry() {
    if (!dictionary.is_object()) dictionary = Json::object();
    if (!dictionary.contains(articleId)) dictionary[articleId] = Json::object();
    return dictionary[articleId];
}

// Fills articleDict with the content's item for the article, or leaves it empty. The search widens
// step by step and the first match wins: the category's own list, the whole tree of that category,
// the model's lookup by article id, and last the trees of the root categories.
void ZLArticleDocumentManager::findArticleDict() {
    articleDict.reset();
    auto& model = ZVDataSourceManager::sharedInstance();
    if (!categoryId.empty() && !articleId.empty()) {
        if (const auto category = model.getCategoryOrSubcategoryJsonWithID(categoryId)) {
            const Json* list = platform::objectForKey(*category, categoryId);
            if (list && list->is_array())
                for (const auto& item : *list)
                    if (item.is_object() && platform::textForKey(item, "item_id") == articleId) {
                        articleDict = item;
                        break;
                    }
        }
    }
    // An article of a subcategory asked with its parent's id, or without a category, is still the
    // same article: the category's tree first, then every category.
    const auto findIn = [&](const Json& items) {
        // The test of articleDict makes a later pass a no-op once something is found, so a wider
        // search cannot replace a closer match.
        if (articleDict || !items.is_array()) return;
        for (const auto& item : items)
            if (item.is_object() && platform::textForKey(item, "item_id") == articleId) {
                articleDict = item;
                return;
            }
    };
    // Without an article id there is nothing to compare with, so the wider searches are skipped
    // and articleDict stays empty.
    if (articleId.empty()) return;
    if (!categoryId.empty()) findIn(model.getAllArticlesForCategoryID(categoryId));
    if (!articleDict) articleDict = model.getArticleItem(articleId);
    for (const auto& root : model.getAllRootCatIds()) findIn(model.getAllArticlesForCategoryID(root));
    // Callers treat a filled articleDict as an object and read keys from it, so a result of any
    // other JSON kind is dropped here and counts as not found.
    if (articleDict && !articleDict->is_object()) articleDict.reset();
}

// Translates a download record, with its kZL... keys, into the column names of the file table.
// Keys the record lacks become null. The path goes through docFolderFilePath, so the row names the
// place in the document folder, and an empty path stays null. The three times share one reading of
// the clock.
Json ZLArticleDocumentManager::fileDBInfoFromDownloadInfo(const Json& record) const {
    const ZLDocumentManager& manager = *this;
    const std::string now = ZLDocumentManager::systemCurrentTime();
    const std::string path = platform::textForKey(record, kZLFilePathKey);
    return Json{{"categoryId", record.value(kZLFileCatIdKey, Json(nullptr))},
                {"articleId", record.value(kZLFileArtIdKey, Json(nullptr))},
                {"status", record.value(kZLFileDownloadStatusKey, Json(nullptr))},
                {"fileUrl", record.value(kZLFileUrlKey, Json(nullptr))},
                {"fileId", record.value(kZLFileIdKey, Json(nullptr))},
                {"fileSize", record.value(kZLFileSizeKey, Json(nullptr))},
                {"fileLocalPath", path.empty() ? Json(nullptr) : Json(manager.docFolderFilePath(path))},
                {"createdAt", now},
                {"downloadedAt", now},
                {"updatedAt", now}};
}

// ---- download ----------------------------------------------------------------------------------------

// The article's files as the download's description; an article the content lacks ends the
// command (nothing of it is known here: no record says it is kept).
bool ZLArticleDocumentManager::describeArticleOrFail(const ZLPageRequest& bridgeRequest) {
    // On failure this tells the page and reports the operation as complete, so a caller that gets
    // false must return at once and not report completion again.
    findArticleDict();
    if (!articleDict) {
        ZVLog("[ZLArticleDocumentManager] article %s is not in the content", articleId.c_str());
        ZLDocumentRequestHandler::sharedHandler().fileDownloadFailureCallBack(bridgeRequest);
        informRequestHandlerAboutOperationCompletion();
        return false;
    }
    // The dictionary is replaced, not merged, and ends up as article id → entry, where the entry's
    // "files" maps a file's URL to its record. "downloadBeginAt" is kept in the entry because
    // sendAnalyticsForState later works out the time spent from it.
    Json built = parseFileUrlsFromArticle(articleDict);
    built["downloadBeginAt"] = systemCurrentTime();
    dictionary = Json{{articleId, std::move(built)}};
    return true;
}

// The order matters: the ids are read before the first notification, which needs them, and the
// entry is described before it is compared with the database. That comparison marks the files
// already on the device, and startDownloadingFiles then deals with what is left.
void ZLArticleDocumentManager::downloadArticle(const ZLPageRequest& bridgeRequest) {
    if (!ZLFileDocumentManager::isValidRequest(bridgeRequest)) return;
    readIds(bridgeRequest);
    notifyToRequestHandlerForState(1, 1);
    if (!describeArticleOrFail(bridgeRequest)) return;
    syncParsedInfoWithDatabase();
    startDownloadingFiles();
}

void ZLArticleDocumentManager::syncParsedInfoWithDatabase() {
    Json ids = idsJson();
    // syncParsedInfo takes category 0 as "no category given" and then searches by the article id
    // alone.
    if (ids["categoryId"].is_null()) ids["categoryId"] = 0;
    syncParsedInfo(entry(), ids);
}

// Compares a parsed entry with the records and the device, and marks what need not be downloaded.
// It first tries to settle the article as a whole, then goes file by file. The entry is changed in
// place, and rows are written only for what is found complete.
void ZLArticleDocumentManager::syncParsedInfo(Json& item, const Json& ids) {
    const long long category = platform::integerValue(ids.value("categoryId", Json(0)));
    Json query = {{"articleId", platform::integerValue(ids.value("articleId", Json(0)))}};
    if (category != 0) query["categoryId"] = category;
    const auto records = docDBManager.articleInfoFromDb(query);
    const Json* files = platform::objectForKey(item, "files");
    const bool namesFiles = files && files->is_object() && !files->empty();

    // Every file the entry names, each on the device (not just recorded) and not empty.
    bool allStored = true;
    // A record alone is not trusted, since the file may have gone from the device. With no files
    // named, allStored stays true.
    if (namesFiles)
        for (auto it = files->begin(); it != files->end(); ++it)
            allStored = allStored && isStoredFile(docFolderFilePath(platform::textForKey(it.value(), kZLFilePathKey)));
    if (records && !records->empty()) {
        // The quick way out needs an article record and all named files in place. The record must
        // say succeeded, except when the entry names no files: then any record will do.
        const long long status = statusOf(records->front(), "status");
        if ((status == ZLDownloadStatusSucceeded || !namesFiles) && allStored) {
            markSucceeded(item);
            return;
        }
    }

    bool complete = true;
    if (auto found = item.find("files"); found != item.end() && found->is_object()) {
        for (auto it = found->begin(); it != found->end(); ++it) {
            Json& record = it.value();
            // The lookup is by URL alone, without the article, so a file already fetched for
            // another article is reused. It must have both a succeeded record and a non-empty file
            // on the device; one without the other means downloading again.
            const auto onDevice = docDBManager.fileInfoFromDb(
                Json{{"fileUrl", it.key()}, {"status", static_cast<int>(ZLDownloadStatusSucceeded)}});
            const bool stored = onDevice && !onDevice->empty() &&
                                isStoredFile(docFolderFilePath(platform::textForKey(record, kZLFilePathKey)));
            if (stored) {
                record[kZLDownloadStatusNameKey] = "succeeded";
                // The size comes from the earlier record because nothing is downloaded this time
                // to measure. The row is then added under this article's own ids.
                record[kZLFileSizeKey] = onDevice->front().value("fileSize", Json(0));
                record[kZLFileDownloadStatusKey] = static_cast<int>(ZLDownloadStatusSucceeded);
                docDBManager.addFileInfoInDb(fileDBInfoFromDownloadInfo(record));
            } else {
                record[kZLDownloadStatusNameKey] = "downloading";
                record[kZLFileDownloadStatusKey] = static_cast<int>(ZLDownloadStatusDownloading);
                complete = false;
            }
        }
    }
    // One missing file is enough to stop here. With three files of which two are stored, two are
    // marked "succeeded", one "downloading", and no succeeded article record is written;
    // updateDatabaseForFile does that when the last file arrives.
    if (!complete) return;
    item[kZLDownloadStatusNameKey] = "succeeded";
    const std::string now = systemCurrentTime();
    const Json* created = platform::objectForKey(item, "createdAt");
    // Reached when all files were found stored, or when there were none. Category 0 is turned back
    // into null for the record, and "createdAt" keeps the entry's own value if it has one.
    docDBManager.addArticleInfoInDb(Json{{"categoryId", category != 0 ? Json(category) : Json(nullptr)},
                                         {"articleId", query["articleId"]},
                                         {"status", static_cast<int>(ZLDownloadStatusSucceeded)},
                                         {"createdAt", created ? *created : Json(now)},
                                         {"downloadedAt", now},
                                         {"updatedAt", now}});
}

void ZLArticleDocumentManager::startDownloadingFiles() {
    // Runs after the entry has been described, and ends in one of three ways: offline,
    // downloading, or nothing to fetch.
    const auto pending = prepareArrayOfDownloadableFiles(entry());
    if (!pending.empty()) {
        // Tested before storeInDatabase, so a request made offline leaves no "downloading" article
        // record behind. The temp folder of a refresh is removed here because no later step of
        // this request will do it.
        if (!ZVUtilities::getAppDelegate().isReachable()) {
            offlineCallback(*request);
            if (isRefreshRequest) removeTempFolder();
            informRequestHandlerAboutOperationCompletion();
            return;
        }
        // A refresh writes nothing yet: the records of the old copy stay valid until the new files
        // have been moved into place.
        if (!isRefreshRequest) storeInDatabase();
        notifyToRequestHandlerForState(2, 1);
        // The download manager gets copies of the records, so its results reach the dictionary
        // only through the delegate callbacks, which find the record again by its URL.
        Json list = Json::array();
        for (const Json* record : pending) list.push_back(*record);
        // weak_from_this needs this object to be owned by a shared_ptr; otherwise the pointer
        // passed is empty and no callback could arrive. Being weak, it also does not keep this
        // object alive.
        downloadManager = ZLDocumentDownloadManager::initWithDelegate(weak_from_this());
        downloadManager->downloadResources(list);
        return;
    }
    // Everything is already on the device, so the article is recorded as whole and the page gets
    // state 6 at 100 without the download manager being started.
    recordArticle(ZLDownloadStatusSucceeded);
    if (isRefreshRequest) removeTempFolder();
    notifyToRequestHandlerForState(6, 100);
    informRequestHandlerAboutOperationCompletion();
}

// The article's record (and, asked with a category, the category's: partial, unless a refresh is
// already required there).
void ZLArticleDocumentManager::recordArticle(int status) {
    const std::string now = systemCurrentTime();
    const auto cacheTime = categoryId.empty() ? std::nullopt : cacheUpdateTimeForCategoryId(categoryId);
    if (!categoryId.empty()) {
        // The category's record is read before it is written, because the write would otherwise
        // replace "refresh required" with "partial" and the pending refresh would be forgotten.
        const auto stored = docDBManager.categoryInfoFromDb(Json{{"categoryId", platform::integerValue(categoryId)}});
        const bool refreshRequired = stored && !stored->empty() &&
                                     statusOf(stored->front(), "status") == ZLDownloadStatusRefreshRequired;
        docDBManager.addCategoryInfoInDb(Json{
            {"categoryId", platform::integerValue(categoryId)},
            {"status", static_cast<int>(refreshRequired ? ZLDownloadStatusRefreshRequired : ZLDownloadStatusPartial)},
            {"createdAt", textOrNull(cacheTime)},
            {"updatedAt", textOrNull(cacheTime)},
            {"downloadedAt", now}});
    }
    // "createdAt" is the cache time of the category's content, not the time of the download, and
    // is null when no category was given or no cache time is known.
    Json article = idsJson();
    article["status"] = status;
    article["createdAt"] = textOrNull(cacheTime);
    article["downloadedAt"] = now;
    article["updatedAt"] = now;
    docDBManager.addArticleInfoInDb(article);
}

void ZLArticleDocumentManager::storeInDatabase() {
    // Written before the download starts, so the callbacks have rows to update. The file rows
    // carry the status syncParsedInfo gave them: some may already be succeeded while others are
    // downloading.
    recordArticle(ZLDownloadStatusDownloading);
    if (const Json* files = platform::objectForKey(entry(), "files"); files && files->is_object())
        for (auto it = files->begin(); it != files->end(); ++it) docDBManager.addFileInfoInDb(fileDBInfoFromDownloadInfo(it.value()));
}

// ---- one finished file ---------------------------------------------------------------------------------

void ZLArticleDocumentManager::updateDatabaseForFile(const Json& record, Json* item) {
    // During a refresh only the entry in memory changes. The database follows in
    // updateArticleStatusInDatabaseAfterRefresh, once the files have left the temp folder.
    if (isRefreshRequest) {
        if (item) updateFileStatusForRefresh(record, *item);
        return;
    }
    // The file's own row is updated first and does not depend on the entry; without an entry the
    // work ends there.
    docDBManager.updateFileInfoInDb(fileDBInfoFromDownloadInfo(record));
    if (!item) return;
    const std::string address = platform::textForKey(record, kZLFileUrlKey);
    const long long status = statusOf(record, kZLFileDownloadStatusKey);
    if (auto files = item->find("files"); files != item->end() && files->is_object() && files->contains(address)) {
        (*files)[address][kZLDownloadStatusNameKey] = statusName(status);
        (*files)[address][kZLFileDownloadStatusKey] = status;
    }
    // Only the call that completes the set goes further. With three files the first two successes
    // return here and the third writes the article's succeeded record. A failed file keeps this
    // closed.
    if (!allFilesSucceeded(*item)) return;
    (*item)[kZLDownloadStatusNameKey] = "succeeded";
    // The article this entry is: the request's own, else the file's (a shared file names its pair).
    Json ids = articleId.empty() ? Json{{"categoryId", record.value(kZLFileCatIdKey, Json(nullptr))},
                                        {"articleId", record.value(kZLFileArtIdKey, Json(nullptr))}}
                                 : idsJson();
    // The creation time is the entry's own if it has one, else the cache time of the category,
    // else null. "updatedAt" gets the same value; only "downloadedAt" is read from the clock.
    std::optional<std::string> created;
    if (const Json* own = platform::objectForKey(*item, "createdAt"); own && !own->is_null()) created = platform::textOf(*own);
    if (!created && !ids["categoryId"].is_null()) created = cacheUpdateTimeForCategoryId(platform::textOf(ids["categoryId"]));
    ids["status"] = static_cast<int>(ZLDownloadStatusSucceeded);
    ids["createdAt"] = textOrNull(created);
    ids["downloadedAt"] = systemCurrentTime();
    ids["updatedAt"] = textOrNull(created);
    docDBManager.addArticleInfoInDb(ids);
}

// The refresh counterpart of updateDatabaseForFile, touching memory only. It also keeps the size,
// which the final database write needs; a record without one gives 0, and the size is then read
// from the disk at the end.
void ZLArticleDocumentManager::updateFileStatusForRefresh(const Json& record, Json& item) {
    const std::string address = platform::textForKey(record, kZLFileUrlKey);
    const long long status = statusOf(record, kZLFileDownloadStatusKey);
    if (auto files = item.find("files"); files != item.end() && files->is_object() && files->contains(address)) {
        Json& own = (*files)[address];
        own[kZLDownloadStatusNameKey] = statusName(status);
        own[kZLFileDownloadStatusKey] = status;
        own[kZLFileSizeKey] = record.value(kZLFileSizeKey, Json(0));
    }
    if (allFilesSucceeded(item)) item[kZLDownloadStatusNameKey] = "succeeded";
}

void ZLArticleDocumentManager::downloadProgress(float progress) {
    // The fraction is cut off and the value held at 99: 42.7 is reported as 42, and 100 as 99. The
    // full 100 is left to allResourceDownloaded, which sends it after the database has been
    // settled.
    const int whole = static_cast<int>(progress);
    notifyToRequestHandlerForState(3, whole >= 100 ? 99 : whole);
}

void ZLArticleDocumentManager::downloadSucceeded(const Json& record) {
    // The record names its own article, which picks the entry; if the dictionary has no such key,
    // the current article's entry is used. Success sends no notification of its own, since
    // progress and the end of the download are reported separately.
    const std::string key = platform::textOf(record.value(kZLFileArtIdKey, Json(nullptr)));
    Json* item = dictionary.contains(key) ? &dictionary[key] : &entry();
    updateDatabaseForFile(record, item);
    ZVLog("[ZLArticleDocumentManager] downloadSucceeded for url %s", platform::textForKey(record, kZLFileUrlKey).c_str());
}

// Takes the same path as a success, with the status the record carries, and then reports state 7,
// the one state getCallbackScript always answers with a false status.
void ZLArticleDocumentManager::downloadFailed(const Json& record, const platform::Error& /*error*/) {
    const std::string key = platform::textOf(record.value(kZLFileArtIdKey, Json(nullptr)));
    Json* item = dictionary.contains(key) ? &dictionary[key] : &entry();
    updateDatabaseForFile(record, item);
    notifyToRequestHandlerForState(7, 0);
    ZVLog("[ZLArticleDocumentManager] downloadFailed for url %s", platform::textForKey(record, kZLFileUrlKey).c_str());
}

// Stores the record's status like the other callbacks, then reports state 5, which also sends the
// "Cancelled" analytics event.
void ZLArticleDocumentManager::downloadCancelled(const Json& record) {
    const std::string key = platform::textOf(record.value(kZLFileArtIdKey, Json(nullptr)));
    Json* item = dictionary.contains(key) ? &dictionary[key] : &entry();
    updateDatabaseForFile(record, item);
    notifyToRequestHandlerForState(5, 0);
    ZVLog("[ZLArticleDocumentManager] downloadCancelled url %s", platform::textForKey(record, kZLFileUrlKey).c_str());
}

void ZLArticleDocumentManager::allResourceDownloaded() {
    // The database must be settled before state 4 is reported: getCallbackScript reads the
    // article's record back to decide whether the download counts as a success.
    if (isRefreshRequest)
        updateArticleStatusInDatabaseAfterRefresh();
    else
        updateArticleStatusInDatabase();
    notifyToRequestHandlerForState(4, 100);
    downloadManager.reset();
}

void ZLArticleDocumentManager::updateArticleStatusInDatabase() {
    Json& item = entry();
    // An entry that reached "succeeded" already had its record written by updateDatabaseForFile
    // and is left alone. One still "downloading" after the last file was not completed, so it is
    // recorded as failed.
    if (platform::textForKey(item, kZLDownloadStatusNameKey) != "downloading") return;
    item[kZLDownloadStatusNameKey] = "failed";
    std::optional<std::string> created;
    if (const Json* own = platform::objectForKey(item, "createdAt"); own && !own->is_null()) created = platform::textOf(*own);
    if (!created && !categoryId.empty()) created = cacheUpdateTimeForCategoryId(categoryId);
    Json article = idsJson();
    article["status"] = static_cast<int>(ZLDownloadStatusFailed);
    article["createdAt"] = textOrNull(created);
    article["downloadedAt"] = systemCurrentTime();
    article["updatedAt"] = textOrNull(created);
    docDBManager.updateArticleInfoInDb(article);
}

// ---- refresh -------------------------------------------------------------------------------------------

void ZLArticleDocumentManager::refreshArticle(const ZLPageRequest& bridgeRequest) {
    readIds(bridgeRequest);
    // Set before any download can start, because startDownloadingFiles and the file callbacks
    // choose their refresh behaviour by this flag.
    isRefreshRequest = true;
    notifyToRequestHandlerForState(2, 1);
    if (!describeArticleOrFail(bridgeRequest)) return;
    // The new files are sent to a temp folder, so the old copy remains readable during the
    // refresh. The paths must be changed before the download records are copied in
    // startDownloadingFiles.
    checkAndCreateTempFolder();
    updateFileLocationToTempLocationForArticleDict(entry());
    // A forced refresh skips the comparison with the database, so files already stored are not
    // marked as succeeded beforehand.
    forceRefreshEnabled = isForceRefreshEnabled(bridgeRequest);
    if (!forceRefreshEnabled) syncParsedInfoWithDatabase();
    startDownloadingFiles();
}

// Rewrites only the path in each file record; an entry without files is left as it is.
void ZLArticleDocumentManager::updateFileLocationToTempLocationForArticleDict(Json& item) const {
    auto files = item.find("files");
    if (files == item.end() || !files->is_object()) return;
    for (auto it = files->begin(); it != files->end(); ++it)
        it.value()[kZLFilePathKey] = tempFolderFilePath(platform::textForKey(it.value(), kZLFilePathKey));
}

void ZLArticleDocumentManager::moveFilesFromTempFolderToDocumentFolder() {
    for (auto item = dictionary.begin(); item != dictionary.end(); ++item) {
        if (!item.value().is_object()) continue;
        auto files = item.value().find("files");
        if (files == item.value().end() || !files->is_object()) continue;
        for (auto it = files->begin(); it != files->end(); ++it) {
            Json& record = it.value();
            // docFolderFilePath gives the file's place in the document folder for its temp path. A
            // file that is missing or empty in the temp folder is not moved, so it cannot
            // overwrite a good older copy.
            const std::string downloaded = platform::textForKey(record, kZLFilePathKey);
            const std::string stored = docFolderFilePath(downloaded);
            // The new copy replaces the stored one in one step: a failed move leaves the old copy.
            if (downloaded != stored && isStoredFile(downloaded) && !platform::movePath(downloaded, stored))
                ZVLog("[ZLArticleDocumentManager] the new copy of %s was not put in place", it.key().c_str());
            // Set whether or not a move took place, so the checks that follow look at the copy in
            // the document folder, new or old.
            record[kZLFilePathKey] = stored;
        }
    }
}

void ZLArticleDocumentManager::updateArticleStatusInDatabaseAfterRefresh() {
    // Comes first because the checks and the size reading below use the final paths.
    moveFilesFromTempFolderToDocumentFolder();
    Json& item = entry();
    if (auto files = item.find("files"); files != item.end() && files->is_object()) {
        for (auto it = files->begin(); it != files->end(); ++it) {
            // A copy, so a size corrected below goes into the database row without changing the
            // entry.
            Json record = it.value();
            // A file that did not come again keeps its whole stored copy, and its record says so.
            if (statusOf(record, kZLFileDownloadStatusKey) != ZLDownloadStatusSucceeded &&
                isStoredFile(platform::textForKey(record, kZLFilePathKey))) {
                // Both the older file and a succeeded row for its URL must exist; then the row is
                // left untouched. Otherwise the row is rewritten below with the status of this
                // attempt.
                const auto kept = docDBManager.fileInfoFromDb(
                    Json{{"fileUrl", it.key()}, {"status", static_cast<int>(ZLDownloadStatusSucceeded)}});
                if (kept && !kept->empty()) continue;
            }
            // Fills in a size the download did not report, for example 0 for a file that holds
            // 2048 bytes. If the size cannot be read, the 0 stays.
            if (statusOf(record, kZLFileDownloadStatusKey) == ZLDownloadStatusSucceeded &&
                platform::integerValue(record.value(kZLFileSizeKey, Json(0))) == 0) {
                std::error_code error;
                const auto size = std::filesystem::file_size(platform::textForKey(record, kZLFilePathKey), error);
                if (!error) record[kZLFileSizeKey] = static_cast<long long>(size);
            }
            docDBManager.addFileInfoInDb(fileDBInfoFromDownloadInfo(record));
        }
    }
    const std::string name = platform::textForKey(item, kZLDownloadStatusNameKey);
    // The default covers each name other than "succeeded" and "partial": an entry still
    // "downloading" is recorded as needing a refresh, so an incomplete refresh is not mistaken for
    // a whole one.
    int status = ZLDownloadStatusRefreshRequired;
    if (name == "succeeded") status = ZLDownloadStatusSucceeded;
    else if (name == "partial") status = ZLDownloadStatusPartial;
    const std::string now = systemCurrentTime();
    Json article = idsJson();
    article["status"] = status;
    article["createdAt"] = now;
    article["downloadedAt"] = now;
    article["updatedAt"] = now;
    docDBManager.addArticleInfoInDb(article);
    // Last, when the moves are over and nothing reads from the temp folder any more.
    removeTempFolder();
}

// ---- info and archive ------------------------------------------------------------------------------------

void ZLArticleDocumentManager::infoForArticle(const ZLPageRequest& bridgeRequest) {
    // Runs before the answer is built, so that the answer reads the records after this update.
    // Nothing is downloaded: state 13 just sends the stored status and time stamp, and no
    // analytics event.
    updateCategoryStatusForRefreshEvent();
    readIds(bridgeRequest);
    notifyToRequestHandlerForState(13, 100);
}

void ZLArticleDocumentManager::archiveArticle(const ZLPageRequest& bridgeRequest) {
    readIds(bridgeRequest);
    // A minimal entry that exists only to give the analytics a start time. findArticleDict then
    // supplies the title, if the content still has the article; the removal itself needs only the
    // ids.
    dictionary = Json{{articleId, Json{{"downloadBeginAt", systemCurrentTime()}}}};
    findArticleDict();
    removeArticle(Json::object(), Json{{"categoryId", categoryId}, {"articleId", articleId}});
    notifyToRequestHandlerForState(8, 0);
}

void ZLArticleDocumentManager::removeArticle(const Json& /*item*/, const Json& ids) {
    const std::string category = platform::textOf(ids.value("categoryId", Json(nullptr)));
    const long long article = platform::integerValue(ids.value("articleId", Json(0)));
    Json query = {{"articleId", article}};
    // Tests for both forms a missing category can take here, empty text and the word "null".
    // Without a category the query covers the article under whatever category it was stored.
    if (!category.empty() && category != "null") {
        query["categoryId"] = platform::integerValue(category);
        // The category can no longer count as whole once one of its articles goes, so it becomes
        // partial and its creation time is cleared.
        docDBManager.updateCategoryInfoInDb(Json{{"categoryId", platform::integerValue(category)},
                                                 {"status", static_cast<int>(ZLDownloadStatusPartial)},
                                                 {"createdAt", nullptr}});
    }
    // The file rows are handed over one by one before the article's record is removed. No matching
    // rows gives an empty array and the loop is skipped.
    ZLFileDocumentManager files;
    for (const auto& record : docDBManager.fileInfoFromDb(query).value_or(Json::array())) {
        files.removeFileFromDatabase(record);
    }
    docDBManager.removeArticleInfoFromDb(query);
}

// ---- answers and analytics ---------------------------------------------------------------------------------

std::optional<Json> ZLArticleDocumentManager::readFromDatabase() {
    // Without a category the search is by article alone, and the first of the matching records is
    // used.
    Json query = {{"articleId", platform::integerValue(articleId)}};
    if (!categoryId.empty()) query["categoryId"] = platform::integerValue(categoryId);
    const auto records = docDBManager.articleInfoFromDb(query);
    if (!records || records->empty()) return std::nullopt;
    return records->front();
}

std::optional<std::string> ZLArticleDocumentManager::getCallbackScript(int state, int progress) {
    // After archiving the record is gone, so this answer is built from the ids alone and does not
    // read the database.
    if (state == 8)
        return platform::toJsonText(Json{{"status", 1}, {"data", {{"categoryId", categoryId}, {"articleId", articleId}}}});
    // Stays null when the article has no record, which tells the page that nothing is stored for
    // it.
    Json inner = nullptr;
    // The end of a download or refresh is a success only when the article is kept whole.
    bool keptWhole = false;
    if (const auto record = readFromDatabase()) {
        keptWhole = statusOf(*record, "status") == ZLDownloadStatusSucceeded;
        inner = {{"downloadStatus", statusName(statusOf(*record, "status"))}};
        if (const Json* created = platform::objectForKey(*record, "createdAt"); created && !created->is_null())
            inner["timestamp"] = *created;
    }
    // The data is nested by id: article 34 asked with category 12 gives {"12": {"34": {...}}}, and
    // without a category just {"34": {...}}.
    Json data = Json{{articleId, inner}};
    if (!categoryId.empty()) data = Json{{categoryId, data}};
    // State 7 is always false. State 4 is true only if the record read above says succeeded, so a
    // download that ended with a failed file answers false even at progress 100. The other states
    // are true.
    const bool status = state != 7 && (state != 4 || keptWhole);
    return platform::toJsonText(Json{{"progress", progress}, {"status", status}, {"data", std::move(data)}});
}

void ZLArticleDocumentManager::notifyToRequestHandlerForState(int state, int progress) {
    sendAnalyticsForState(state);
    // The qualified name is required: without it this method would call itself without end.
    ZLDocumentManager::notifyToRequestHandlerForState(state, progress);
}

Json ZLArticleDocumentManager::analyticsDefaultDictionary() const {
    Json params = {{kZelvoEventCategoryId, categoryId}, {kZelvoEventArticleId, articleId}};
    // The title is added only when findArticleDict found the article, so events sent before that
    // lookup carry the ids alone.
    if (articleDict)
        if (const Json* title = platform::objectForKey(*articleDict, "item_title"); title && !title->is_null())
            params[kZelvoEventArticleTitle] = platform::textOf(*title);
    return params;
}

void ZLArticleDocumentManager::sendAnalyticsForState(int state) {
    Json params = analyticsDefaultDictionary();
    // Gives the time taken since "downloadBeginAt", not the start itself. It looks the entry up
    // without creating one, and passes empty text when there is none.
    const auto began = [&] {
        const Json* item = platform::objectForKey(dictionary, articleId);
        return timeTakenInDownload(item ? platform::textForKey(*item, "downloadBeginAt") : std::string());
    };
    // Only the beginning, the end, a cancellation and an archiving send events. Progress, failure
    // of a single file and the "nothing to fetch" state 6 fall through to the default and send
    // none.
    switch (state) {
        case 2: docAnalyticsManager.sendAnalyticsForArticleEvent(ZLArticleDownloadBegin, params); break;
        case 4: {
            const Json* item = platform::objectForKey(dictionary, articleId);
            params[kZelvoEventDownloadStatus] = item ? platform::textForKey(*item, kZLDownloadStatusNameKey) : std::string();
            params[kZelvoEventTimeSpent] = began();
            docAnalyticsManager.sendAnalyticsForArticleEvent(ZLArticleDownloadEnded, params);
            break;
        }
        case 5:
            params[kZelvoEventDownloadStatus] = "Cancelled";
            docAnalyticsManager.sendAnalyticsForArticleEvent(ZLArticleDownloadCancelled, params);
            break;
        case 8:
            params[kZelvoEventDownloadStatus] = "Archived";
            params[kZelvoEventTimeSpent] = began();
            docAnalyticsManager.sendAnalyticsForArticleEvent(ZLArticleArchived, params);
            break;
        default: break;
    }
}
