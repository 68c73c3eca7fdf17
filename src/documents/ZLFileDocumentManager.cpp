/*
 * Carries a page's command for one file from request to answer: download it, tell its state, or
 * delete it. The fields that readRequest fills and the record in `dictionary` are the shared
 * state, so readRequest has to run before the steps that query, write or answer. A download first
 * looks for a stored copy, then passes the refusal checks and goes to the downloader, whose
 * delegate calls record the result and report it. Outcomes travel as state numbers through
 * notifyToRequestHandlerForState, which feeds the analytics, while getCallbackScript supplies the
 * page's JSON. A copy counts as present only when the database has it as succeeded and the file on
 * disk is not empty.
 */
#include "documents/ZLFileDocumentManager.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/NSString+MD5Addition.h"
#include "core/ZVUtilities.h"
#include "documents/ZLDatabaseManager.h"
#include "documents/ZLDocumentDownloadManager.h"
#include "documents/ZLDocumentRequestHandler.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/Url.h"
#include "templates/NSURLRequest+Additions.h"
#include "networking/ZVFailureWords.h"

#include <cstdio>
#include <filesystem>

namespace {

using platform::Json;

// An id of the request as a number, when above 0.
std::optional<long long> positiveId(const std::string& text) {
    // Ids of 0 or below count as no id: "12" gives 12, while "0" and "-3" both give nothing.
    const long long id = platform::integerValue(text);
    return id > 0 ? std::optional<long long>(id) : std::nullopt;
}

// Keeps the key in the filter with a null value when the request has no usable id. The query in
// getCallbackScript leaves the key out instead.
Json idOrNull(const std::string& text) {
    const auto id = positiveId(text);
    return id ? Json(*id) : Json(nullptr);
}

bool isWebAddress(const std::string& address) {
    // An address without a scheme, such as a relative path, is refused too.
    const auto scheme = platform::Url(address).scheme();
    return scheme && (*scheme == "http" || *scheme == "https");
}

// 0 stands for a missing file, a directory, a read error and an empty file alike, so callers need
// one test for "not here". The error_code overloads keep a file system failure from throwing.
long long sizeOnDisk(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return 0;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<long long>(size);
}

}  // namespace

// Fills the fields before judging them, so after a refusal they still describe the request.
// downloadFile acts on the result; infoForFile and archiveFile go on with whatever was read.
bool ZLFileDocumentManager::readRequest(const ZLPageRequest& bridgeRequest) {
    request = bridgeRequest;
    categoryId = unEscapedValueForKey(bridgeRequest, "catId").value_or("");
    articleId = unEscapedValueForKey(bridgeRequest, "artId").value_or("");
    fileUrl = unEscapedValueForKey(bridgeRequest, "url").value_or("");
    fileName = unEscapedValueForKey(bridgeRequest, "name");
    // An empty name counts as none given; otherwise downloadFile would overwrite the record's own
    // name with an empty one.
    if (fileName && fileName->empty()) fileName.reset();
    mViewer = valueForKey(bridgeRequest, "viewer").value_or("");
    const auto path = getFilePathFor(fileUrl, fileName);
    // A refused name leaves the path empty, and removeFileFromDatabase skips an empty path, so
    // archiving with such a name deletes nothing on disk.
    fileLocalPath = path.value_or("");
    if (!isWebAddress(fileUrl)) {
        ZVLog("[ZLFileDocumentManager] refused: the document's address is not an http or https address");
        return false;
    }
    if (!path) {
        ZVLog("[ZLFileDocumentManager] refused: the document's name is not a plain file name");
        return false;
    }
    return true;
}

// Compares address, category and article only; a different name or viewer still means the same
// file. Ids compare as numbers above 0, so artId=0 and artId=-1 match each other, while catId=5
// and catId=6 do not.
bool ZLFileDocumentManager::servesSameFileAs(const platform::UrlRequest& other) const {
    return fileUrl == unEscapedValueForKey(other, "url").value_or("") &&
           positiveId(categoryId) == positiveId(unEscapedValueForKey(other, "catId").value_or("")) &&
           positiveId(articleId) == positiveId(unEscapedValueForKey(other, "artId").value_or(""));
}

// ---- download ----------------------------------------------------------------------------------------

bool ZLFileDocumentManager::isValidRequest(const std::optional<ZLPageRequest>& bridgeRequest) {
    // Without a request there is no callback to answer, so the user gets an alert instead.
    if (bridgeRequest) return true;
    ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVLocalFailure::DocumentRequestMissing), nullptr, 0, std::string("OK"));
    return false;
}

// Each path that ends here must report completion, or the manager would stay in the request queue.
// Once downloadDocument is called, ending the operation is left to it and the delegate calls.
void ZLFileDocumentManager::downloadFile(const ZLPageRequest& bridgeRequest) {
    if (!isValidRequest(bridgeRequest)) return;
    auto& router = ZLDocumentRequestHandler::sharedHandler();
    const bool usable = readRequest(bridgeRequest);
    // Taken before any lookup; the analytics of state 4 work out the time spent from it.
    startDocDownloadTime = systemCurrentTime();
    const auto record = usable ? fileInfoDictForFileUrl(fileUrl) : std::nullopt;
    if (!record) {
        router.fileDownloadFailureCallBack(bridgeRequest);
        informRequestHandlerAboutOperationCompletion();
        return;
    }
    // The request's values go over the looked-up record. Name and path change together, so that
    // the path belongs to the name; without a name in the request the record keeps its own pair.
    dictionary = *record;
    if (const auto id = positiveId(categoryId)) dictionary[kZLFileCatIdKey] = *id;
    if (const auto id = positiveId(articleId)) dictionary[kZLFileArtIdKey] = *id;
    if (fileName) {
        dictionary[kZLFileNameKey] = *fileName;
        dictionary[kZLFilePathKey] = fileLocalPath;
    }
    // The temporary ZLDocument only turns the viewer text into its type. downloadSucceeded looks
    // for that type under the same key.
    if (!mViewer.empty()) dictionary[kZLFilePreviewerTypeKey] = ZLDocument().calculateViewerType(mViewer);

    // Has to follow the changes above, since it tests the file at the record's path and stores the
    // record's ids. It also sets the status tested next.
    syncParsedInfoWithDatabase();
    if (platform::integerValue(dictionary[kZLFileDownloadStatusKey]) != ZLDownloadStatusSucceeded) {
        downloadDocument();
        return;
    }
    const auto callback = unEscapedValueForKey(bridgeRequest, "callback");
    if (callback && !callback->empty()) notifyToRequestHandlerForState(6, 100);
    // A stored copy is opened only when the request names a viewer; otherwise the answer of state
    // 6 is all that happens.
    if (!mViewer.empty()) {
        docInfo = std::make_shared<ZLDocument>();
        docInfo->urlString = platform::textForKey(dictionary, kZLFileUrlKey);
        docInfo->name = platform::textForKey(dictionary, kZLFileNameKey);
        docInfo->viewerType = docInfo->calculateViewerType(mViewer);
        docInfo->callback = callback.value_or("");
        docInfo->hideShare = boolForKey(bridgeRequest, "disableShare");
        docInfo->filePath = fileLocalPath;
        openDocument();
    }
    informRequestHandlerAboutOperationCompletion();
}

void ZLFileDocumentManager::syncParsedInfoWithDatabase() {
    // Looks by address alone, so a copy fetched for category 5 also serves a request for category
    // 6 if a non-empty file lies at the path. The request then gets its own record without a new
    // fetch.
    const auto onDevice = docDBManager.fileInfoFromDb(Json{{"fileUrl", fileUrl}, {"status", ZLDownloadStatusSucceeded}});
    // A record alone is not the file: only a copy at the path counts as downloaded.
    const bool stored = onDevice && !onDevice->empty() && sizeOnDisk(platform::textForKey(dictionary, kZLFilePathKey)) > 0;
    const int status = stored ? ZLDownloadStatusSucceeded : ZLDownloadStatusDownloading;
    dictionary[kZLDownloadStatusNameKey] = ZLDatabaseManager::downloadedStatusStringForStatus(status);
    dictionary[kZLFileDownloadStatusKey] = status;
    const Json own = fileDBInfoFromDownloadInfo();
    // Must be read before addFileInfoInDb below, or the row written there would pass for an
    // earlier one. With rows (5, 12) and (5, 13), a request for category 5 and article 13 matches
    // the second and sets mRecordedBefore; both ids have to agree in one row.
    const auto known = docDBManager.fileInfoFromDb(Json{{"fileUrl", fileUrl}});
    mRecordedBefore = false;
    if (known && known->is_array()) {
        for (const Json& row : *known) {
            const auto sameId = [&](const char* key) {
                return platform::integerValue(row.value(key, Json(nullptr))) ==
                       platform::integerValue(own.value(key, Json(nullptr)));
            };
            mRecordedBefore = mRecordedBefore || (sameId("categoryId") && sameId("articleId"));
        }
    }
    docDBManager.addFileInfoInDb(own);
}

// Takes just the status and size from the given record, with 0 where either is missing; the other
// columns come from `dictionary`. The status name is renewed with the code so the two never
// disagree.
void ZLFileDocumentManager::updateDatabaseForFile(const Json& record) {
    const long long status = platform::integerValue(record.value(kZLFileDownloadStatusKey, Json(0)));
    dictionary[kZLFileDownloadStatusKey] = status;
    dictionary[kZLDownloadStatusNameKey] = ZLDatabaseManager::downloadedStatusStringForStatus(status);
    dictionary[kZLFileSizeKey] = record.value(kZLFileSizeKey, Json(0));
    docDBManager.addFileInfoInDb(fileDBInfoFromDownloadInfo());
}

// Fields absent from `dictionary` become null. One clock reading fills all three times, so they
// are equal in the row.
Json ZLFileDocumentManager::fileDBInfoFromDownloadInfo() const {
    const std::string now = systemCurrentTime();
    return Json{{"categoryId", dictionary.value(kZLFileCatIdKey, Json(nullptr))},
                {"articleId", dictionary.value(kZLFileArtIdKey, Json(nullptr))},
                {"status", dictionary.value(kZLFileDownloadStatusKey, Json(nullptr))},
                {"fileUrl", dictionary.value(kZLFileUrlKey, Json(nullptr))},
                {"fileId", dictionary.value(kZLFileIdKey, Json(nullptr))},
                {"fileSize", dictionary.value(kZLFileSizeKey, Json(nullptr))},
                {"fileLocalPath", dictionary.value(kZLFilePathKey, Json(nullptr))},
                {"createdAt", now},
                {"downloadedAt", now},
                {"updatedAt", now}};
}

void ZLFileDocumentManager::downloadDocument() {
    auto& router = ZLDocumentRequestHandler::sharedHandler();
    // Relies on readRequest having stored the request, which downloadFile does first.
    const auto& bridgeRequest = *request;
    // The first check that applies gives the only refusal: a forbidden file type is reported as
    // such even when the device is offline or another download is running.
    if (!isFileAllowedToDownload(fileUrl, fileName)) {
        router.fileExtensionRestrictionCallBack(bridgeRequest);
    } else if (router.downloadIsInProgress() && !router.multipleDownloadEnabled()) {
        router.callBackForMultipleDownloadCallBlock(bridgeRequest);
    } else if (!ZVUtilities::getAppDelegate().isReachable()) {
        router.offlineCallback(bridgeRequest);
    } else {
        showSpinner();
        // State 2 counts the start in the analytics; getCallbackScript has no text for it.
        notifyToRequestHandlerForState(2, 1);
        // The downloader gets a weak reference, so this object must already be owned by a
        // shared_ptr, and that owner has to keep it alive until the delegate calls arrive.
        downloadManager = ZLDocumentDownloadManager::initWithDelegate(weak_from_this());
        downloadManager->downloadResources(Json::array({dictionary}));
        return;
    }
    // Refused: nothing was fetched. The record this request wrote goes again, so no record claims
    // a download that never was; a record of an earlier try stays, saying the file is not here
    // (not that it is on its way), and the request is over, so later requests for the file are
    // not ignored.
    if (mRecordedBefore) {
        // A copy, so that only the status differs from what was stored; updateDatabaseForFile then
        // brings `dictionary` into line.
        Json refused = dictionary;
        refused[kZLFileDownloadStatusKey] = static_cast<int>(ZLDownloadStatusFailed);
        updateDatabaseForFile(refused);
    } else {
        // Goes to the database directly, because removeFileFromDatabase could also delete the file
        // on disk.
        docDBManager.removeFileInfoFromDb(Json{{"categoryId", idOrNull(categoryId)},
                                               {"articleId", idOrNull(articleId)},
                                               {"fileUrl", fileUrl}});
    }
    informRequestHandlerAboutOperationCompletion();
}

// ---- info and archive --------------------------------------------------------------------------------

void ZLFileDocumentManager::infoForFile(const ZLPageRequest& bridgeRequest) {
    updateCategoryStatusForRefreshEvent();
    readRequest(bridgeRequest);
    // The answer is read from the database, not from a download, so a file without a record is
    // reported as unknown.
    notifyToRequestHandlerForState(14, 100);
}

void ZLFileDocumentManager::archiveFile(const ZLPageRequest& bridgeRequest) {
    readRequest(bridgeRequest);
    removeFileFromDatabase(Json{{"categoryId", idOrNull(categoryId)},
                                {"articleId", idOrNull(articleId)},
                                {"fileUrl", fileUrl},
                                {"fileLocalPath", fileLocalPath}});
    // Sent after the removal because state 8 looks the records up again; if none matches any more,
    // the page is told the unknown status.
    notifyToRequestHandlerForState(8, 100);
}

void ZLFileDocumentManager::removeFileFromDatabase(const Json& info) {
    docDBManager.removeFileInfoFromDb(info);
    // Asks by address without ids, to find users in other categories and articles. A lookup that
    // returns no result at all is not taken for an empty one, and the file stays.
    const auto left = docDBManager.fileInfoFromDb(Json{{"fileUrl", info.value("fileUrl", Json(""))}});
    // The file stays while another category or article still uses it.
    if (left && left->empty()) {
        for (const auto& path : {platform::textForKey(info, "fileLocalPath")})
            if (!path.empty()) removeFileFromLocalpath(path);
    }
}

// A missing file or a failed deletion is only logged. The record is already gone by then, and the
// archive answer still goes out.
void ZLFileDocumentManager::removeFileFromLocalpath(const std::string& path) {
    if (!platform::fileExists(path)) {
        ZVLog("[ZLFileDocumentManager] File named %s, not present on disk",
              std::filesystem::path(path).filename().string().c_str());
        return;
    }
    if (!platform::removePath(path)) ZVLog("[ZLFileDocumentManager] File deletion failed for %s", path.c_str());
}

// ---- answers and analytics ---------------------------------------------------------------------------

void ZLFileDocumentManager::notifyToRequestHandlerForState(int state, int progress) {
    // Comes before the base class and does not depend on there being an answer, so states without
    // page text are counted too.
    sendAnalyticsForState(state);
    ZLDocumentManager::notifyToRequestHandlerForState(state, progress);
}

// Returns nothing for states the page does not hear of this way, such as 2 and 7; downloadFailed
// answers a failure through the request handler instead. State 3 at 42 gives progress 42, status 1
// and empty data.
std::optional<std::string> ZLFileDocumentManager::getCallbackScript(int state, int progress) {
    Json answer = {{"progress", progress}, {"status", 1}, {"data", ""}};
    if (state == 3 || state == 4 || state == 6) return platform::toJsonText(answer);
    if (state == 5) {
        // The page learns that its download stopped.
        answer["data"] = {{"fileUrl", fileUrl}, {"downloadStatus", "cancelled"}};
        return platform::toJsonText(answer);
    }
    if (state != 8 && state != 14) return std::nullopt;
    Json query = {{"fileUrl", fileUrl}};
    if (const auto id = positiveId(categoryId)) query["categoryId"] = *id;
    if (const auto id = positiveId(articleId)) query["articleId"] = *id;
    // No record: the file is unknown here ("downloading" would keep a page waiting for an end
    // that never comes).
    std::string status = ZLDatabaseManager::downloadedStatusStringForStatus(ZLDownloadStatusUnknown);
    if (const auto records = docDBManager.fileInfoFromDb(query); records && !records->empty()) {
        // The first matching record alone decides, and a record without a status counts as 0.
        const Json& record = records->front();
        const Json* code = platform::objectForKey(record, "status");
        long long value = code ? platform::integerValue(*code) : 0;
        // A record of a file that is no longer on the device (or empty) does not say it is here.
        if (value == ZLDownloadStatusSucceeded && sizeOnDisk(platform::textForKey(record, "fileLocalPath")) == 0)
            value = ZLDownloadStatusFailed;
        status = ZLDatabaseManager::downloadedStatusStringForStatus(value);
    }
    // 100 here means the answer is complete, even when downloadStatus says failed or unknown.
    answer["progress"] = 100;
    answer["data"] = {{"fileUrl", fileUrl}, {"downloadStatus", status}};
    return platform::toJsonText(answer);
}

// Ids go out as the request's text and are left out when empty; the address is present in every
// event.
Json ZLFileDocumentManager::analyticsDefaultDictionary() const {
    Json params = Json::object();
    if (!categoryId.empty()) params[kZelvoEventCategoryId] = categoryId;
    if (!articleId.empty()) params[kZelvoEventArticleId] = articleId;
    params[kZelvoEventFileUrl] = fileUrl;
    return params;
}

void ZLFileDocumentManager::sendAnalyticsForState(int state) {
    Json params = analyticsDefaultDictionary();
    switch (state) {
        case 2: docAnalyticsManager.sendAnalyticsForFileEvent(ZLFileDownloadBegin, params); break;
        case 4:
            // Reads the name that updateDatabaseForFile has just set, so the database update has
            // to come before state 4 is reported.
            params[kZelvoEventDownloadStatus] = platform::textForKey(dictionary, kZLDownloadStatusNameKey);
            params[kZelvoEventTimeSpent] = timeTakenInDownload(startDocDownloadTime);
            docAnalyticsManager.sendAnalyticsForFileEvent(ZLFileDownloadEnded, params);
            break;
        case 5:
            params[kZelvoEventDownloadStatus] = "Cancelled";
            docAnalyticsManager.sendAnalyticsForFileEvent(ZLFileDownloadCancelled, params);
            break;
        case 8:
            params[kZelvoEventDownloadStatus] = "Archived";
            docAnalyticsManager.sendAnalyticsForFileEvent(ZLFileArchived, params);
            break;
        default: break;
    }
}

// ---- download manager delegate ---------------------------------------------------------------------

void ZLFileDocumentManager::downloadProgress(float progress) {
    // A whole body is not yet a kept document (it is checked before it takes its place): 100 is
    // told by state 4 once it has, never by the progress.
    const int whole = static_cast<int>(progress);
    // The fraction is cut off, not rounded: 42.7 is told as 42, and 99.6 and 100 both as 99.
    notifyToRequestHandlerForState(3, whole >= 100 ? 99 : whole);
}

// The order matters: the record is updated before state 4 reports its status name, and docInfo is
// complete before the base class takes over.
void ZLFileDocumentManager::downloadSucceeded(const Json& record) {
    updateDatabaseForFile(record);
    notifyToRequestHandlerForState(4, 100);
    docInfo = std::make_shared<ZLDocument>();
    docInfo->urlString = platform::textForKey(record, kZLFileUrlKey);
    docInfo->name = platform::textForKey(record, kZLFileNameKey);
    const Json* viewer = platform::objectForKey(record, kZLFilePreviewerTypeKey);
    docInfo->viewerType = viewer ? platform::integerValue(*viewer) : 0;
    docInfo->filePath = platform::textForKey(record, kZLFilePathKey);
    docInfo->hideShare = request && boolForKey(*request, "disableShare");
    ZLDocumentManager::downloadSucceeded(record);
}

void ZLFileDocumentManager::downloadFailed(const Json& record, const platform::Error& error) {
    ZLDocumentManager::downloadFailed(record, error);
    updateDatabaseForFile(record);
    // State 7 has neither page text nor an analytics event here; the page learns of the failure
    // from the call below.
    notifyToRequestHandlerForState(7, 0);
    if (request) ZLDocumentRequestHandler::sharedHandler().fileDownloadFailureCallBack(*request);
}

void ZLFileDocumentManager::downloadCancelled(const Json& record) {
    ZLDocumentManager::downloadCancelled(record);
    updateDatabaseForFile(record);
    // The page's "cancelled" is fixed text in getCallbackScript, whatever status the record
    // carries into the database.
    notifyToRequestHandlerForState(5, 0);
}
