/*
 * Names, finds, lists and deletes the downloaded documents of a net id's folder and turns download
 * events into JSON answers for the pages. A stored file's name is made of the digest of its
 * address, a marker and the visible name, so an address leads to its file without the database,
 * which holds the status records. Page commands keep their request and fill dictionary or
 * downloadedFileInfoArray before they call notifyToRequestHandlerForState, because the answer is
 * built from those members. Delegate calls take the same way, with mSomeFileFailed remembering a
 * failure until the last answer. The first manager of a run also clears up after an interrupted
 * one.
 */
#include "documents/ZLDocumentManager.h"

#include "core/NSString+MD5Addition.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVUtilities.h"
#include "documents/ZLDatabaseManager.h"
#include "documents/ZLDocumentDownloadManager.h"
#include "documents/ZLDocumentRequestHandler.h"
#include "platform/Bundle.h"
#include "platform/Dates.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/SharedInstances.h"
#include "templates/NSURLRequest+Additions.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>

#include <stdlib.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using platform::Json;

// Part of the names already on disk: with another text here, files stored earlier would be neither
// listed nor found by their address.
const std::string kDocumentManagerMarker = "_@$#_";
// The usual limit of file systems for one name. It is compared with size(), which counts bytes, so
// a name in a non-Latin script reaches it with fewer characters.
constexpr size_t kLongestEntry = 255;
// Used for writing and for reading, so a text from systemCurrentTime can be parsed again by
// timeTakenInDownload. It keeps whole seconds only.
constexpr const char* kTimePattern = "yyyy-MM-dd HH:mm:ss Z";
constexpr double kCompletionDelay = 0.2;

// The last path component of an address as text: what follows its last "/" (a query stays).
std::string lastPathComponentOf(const std::string& text) {
    std::string path = text;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The parts of a text split at ".".
std::vector<std::string> dotParts(const std::string& text) {
    // There is always at least one part: "report" gives one, "a.b.pdf" three, and "name." two with
    // an empty last one. That is why callers test for two or more before they take the last part
    // as the extension.
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const auto dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts;
}

// One entry of the document folder: nothing that leads elsewhere or cannot be made.
bool isPlainEntryName(const std::string& entry) {
    if (entry.empty() || entry == "." || entry == ".." || entry.size() > kLongestEntry) return false;
    // The length 3 is given explicitly because the set ends in a zero byte, which would otherwise
    // end the text and drop out of the search.
    return entry.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string documentManagerMd5Of(const std::string& text) { return stringFromMD5(text).value_or(std::string()); }

// Whether this run's first manager has cleaned up after the previous run.
std::atomic<bool> gRunRecovered{false};
// Registered while the program loads. A reset of the shared instances clears the flag, and the
// next manager made does the recovery again.
const bool kRecoveryResetRegistered = platform::SharedInstances::registerReset(
    "ZLDocumentManager run recovery", platform::ResetStage::Model, [] { gRunRecovered = false; });

// Matches a body still being written, such as "x.pdf.part" or "x.pdf.part-2", but not "x.partial".
bool isLeftoverBody(const std::string& name) {
    return name.ends_with(".part") || name.find(".part-") != std::string::npos;
}

// Refresh downloads land in "temp" (or "temp-…"), display copies of the previewer in ".preview-…".
bool isTemporaryFolder(const std::string& name) {
    return name == "temp" || name.starts_with("temp-") || name.starts_with(".preview-");
}

std::string localizedDate(double secondsSince1970) {
    // Built once, at the first call, and shared afterwards. The fixed locale keeps the text the
    // same whatever language the device uses.
    static const platform::DateFormatter formatter("M/d/yy, h:mm:ss a zzzz", platform::kTimeZoneLocal, "en_US");
    return formatter.stringFromDate(secondsSince1970);
}

}  // namespace

// The folder comes first because the recovery walks through it. If it cannot be made, the manager
// still exists and the reason is logged.
ZLDocumentManager::ZLDocumentManager() {
    const std::string folder = documentFolderPath();
    std::string error;
    if (!platform::isDirectory(folder) && !platform::createDirectories(folder, &error))
        ZVLog("[DOCUMENTS] document folder not created: %s", error.c_str());
    persistArticleDownload = isArticleDownloadRecordsRequiredInDB();
    // exchange reads and sets the flag in one step, so only one of several managers does the
    // recovery, even if they are made on different threads. It has to come before this run's
    // downloads, whose records would otherwise be marked as failed.
    if (!gRunRecovered.exchange(true)) recoverFromInterruptedRun();
}

// The temporary folder belongs to this one manager, so it goes with it.
ZLDocumentManager::~ZLDocumentManager() { removeTempFolder(); }

// Each net id has its own document folder. Without a net id the middle part is empty and the path
// ends in "//document".
std::string ZLDocumentManager::documentFolderPath() {
    return ZVCache::sharedCache().getRootPath() + "/" + ZVUtilities::getNetId().value_or(std::string()) + "/document";
}

// ---- folder and names --------------------------------------------------------------------------------

bool ZLDocumentManager::isURLStringHasFileExtension(const std::string& urlString, std::string* extension) {
    // Looks only at the last path component, so dots in earlier folders do not count. A query
    // stays in it: "a.pdf?x=1" gives "pdf?x=1". On false the caller's extension is not touched.
    const auto parts = dotParts(lastPathComponentOf(urlString));
    if (parts.size() < 2) return false;
    if (extension) *extension = parts.back();
    return true;
}

std::optional<std::string> ZLDocumentManager::fileExtension(const std::string& urlString,
                                                            const std::optional<std::string>& fileName) {
    // The file name has priority; the address is asked only when there is no name or the name has
    // no dot.
    if (fileName) {
        const auto parts = dotParts(lastPathComponentOf(*fileName));
        if (parts.size() >= 2) return parts.back();
    }
    const auto parts = dotParts(lastPathComponentOf(urlString));
    if (parts.size() >= 2) return parts.back();
    return std::nullopt;
}

// Works out where a document is or would be stored, without touching the disk. For an address
// ending in "42.pdf" and the name "Report" the entry is digest, marker and "Report.pdf", the
// extension being borrowed from the address. An empty result means that no valid single entry can
// be made, and callers must handle it.
std::optional<std::string> ZLDocumentManager::getFilePathFor(const std::string& urlString,
                                                             const std::optional<std::string>& fileName) const {
    std::string name = fileName.value_or(lastPathComponentOf(urlString));
    std::string extension;
    if (!isfileNameHasFileExtension(name) && isURLStringHasFileExtension(urlString, &extension)) name += "." + extension;
    const std::string entry = documentManagerMd5Of(urlString) + kDocumentManagerMarker + name;
    // The name comes from a page or a server: it must stay one entry of the folder.
    if (name.empty() || name == "." || name == ".." || !isPlainEntryName(entry)) return std::nullopt;
    auto joined = platform::safeJoin(path(), entry);
    // Checks the joined result too: the file has to lie directly in the document folder, not in a
    // folder below it.
    if (!joined || fs::path(*joined).parent_path() != fs::path(path())) return std::nullopt;
    return joined;
}

std::string ZLDocumentManager::plainBaseName(const std::string& name, const std::string& urlString) {
    const std::string digest = documentManagerMd5Of(urlString);
    // The length is tested with digest and marker in front, because that is how the name is
    // stored. The name comes back either unchanged or replaced whole by the digest; it is never
    // shortened or repaired, so "a/b" gives the digest.
    if (name.empty() || name == "." || name == ".." || !isPlainEntryName(digest + kDocumentManagerMarker + name)) return digest;
    return name;
}

// Keeps the file's own name and changes only the folder, as docFolderFilePath does in the other
// direction, so a file has the same name in both places. While this manager has no temporary
// folder, the fixed "temp" is used.
std::string ZLDocumentManager::tempFolderFilePath(const std::string& filePath) const {
    const std::string folder = mTempFolder.empty() ? path() + "/temp" : mTempFolder;
    return folder + "/" + fs::path(filePath).filename().string();
}

std::string ZLDocumentManager::docFolderFilePath(const std::string& filePath) const {
    return path() + "/" + fs::path(filePath).filename().string();
}

// Removes this manager's old folder first, so it never has more than one. If no new one can be
// made, mTempFolder stays empty and tempFolderFilePath falls back to "temp".
void ZLDocumentManager::checkAndCreateTempFolder() const {
    removeTempFolder();
    platform::createDirectories(path());
    // mkdtemp replaces the six X's in place. The "temp-" in front is what isTemporaryFolder looks
    // for after an interrupted run.
    std::string pattern = path() + "/temp-XXXXXX";
    if (::mkdtemp(pattern.data())) {
        mTempFolder = pattern;
        return;
    }
    ZVLog("[ZLDocumentManager] no temporary folder could be made in %s", path().c_str());
}

void ZLDocumentManager::removeTempFolder() const {
    if (!mTempFolder.empty()) platform::removePath(mTempFolder);
    // Forgotten even if the removal failed; the recovery of a later run then finds the folder by
    // its name.
    mTempFolder.clear();
}

void ZLDocumentManager::recoverFromInterruptedRun() {
    (void)kRecoveryResetRegistered;
    // Two jobs: delete partial bodies and temporary folders, then turn records that still say
    // downloading into failed ones. Both rely on no download of this run having started yet.
    size_t removed = 0;
    std::error_code error;
    // Collected first and removed after the loop, because it is unspecified whether a directory
    // iterator notices entries deleted while it runs.
    std::vector<fs::path> leftovers;
    // With the error code passed in, a folder that is missing or unreadable gives an empty loop in
    // place of an exception.
    for (const auto& entry : fs::directory_iterator(path(), error)) {
        const std::string name = entry.path().filename().string();
        std::error_code kind;
        if ((entry.is_directory(kind) && isTemporaryFolder(name)) || (entry.is_regular_file(kind) && isLeftoverBody(name)))
            leftovers.push_back(entry.path());
    }
    for (const auto& leftover : leftovers) removed += platform::removePath(leftover.string()) ? 1 : 0;

    // A download does not outlive its process, so a record in this state at the start of a run
    // would otherwise say downloading for good. The same filter serves files, articles and
    // categories.
    const Json interrupted = {{"status", static_cast<int>(ZLDownloadStatusDownloading)}};
    size_t failed = 0;
    // A failed query counts as an empty list. Each record is a copy, so the changed status takes
    // effect only through the update call, and only successful updates are counted.
    for (auto record : docDBManager.fileInfoFromDb(interrupted).value_or(Json::array())) {
        record["status"] = static_cast<int>(ZLDownloadStatusFailed);
        failed += docDBManager.updateFileInfoInDb(record) ? 1 : 0;
    }
    for (auto record : docDBManager.articleInfoFromDb(interrupted).value_or(Json::array())) {
        record["status"] = static_cast<int>(ZLDownloadStatusFailed);
        failed += docDBManager.updateArticleInfoInDb(record) ? 1 : 0;
    }
    for (auto record : docDBManager.categoryInfoFromDb(interrupted).value_or(Json::array())) {
        record["status"] = static_cast<int>(ZLDownloadStatusFailed);
        failed += docDBManager.updateCategoryInfoInDb(record) ? 1 : 0;
    }
    if (removed > 0 || failed > 0)
        ZVLog("[ZLDocumentManager] an interrupted run left %zu partial files or folders and %zu unfinished records; "
              "the records now say failed",
              removed, failed);
}

// Finds the document by its address alone, whatever visible name it was stored under. With several
// matches the first one met is returned, and the order of a directory is not defined.
std::optional<std::string> ZLDocumentManager::isFileExistsWithMD5Prefix(const std::string& urlString) const {
    const std::string prefix = documentManagerMd5Of(urlString) + kDocumentManagerMarker;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(path(), error)) {
        // Only stored documents: the address's own folder of generated PDFs starts with the digest too.
        if (entry.is_regular_file(error) && entry.path().filename().string().rfind(prefix, 0) == 0)
            return entry.path().string();
    }
    return std::nullopt;
}

// Deletes the file and leaves the database records as they are. An address with no stored file
// gives false, just as a failed removal does.
bool ZLDocumentManager::archiveDocument(const std::string& urlString) const {
    const auto found = isFileExistsWithMD5Prefix(urlString);
    return found && platform::removePath(*found);
}

// ---- listing and information ---------------------------------------------------------------------------

Json ZLDocumentManager::listofFiles() const {
    // Reads the folder and not the database, so it shows what is really on disk.
    Json files = Json::array();
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(path(), error)) {
        const std::string name = entry.path().filename().string();
        const auto marker = name.find(kDocumentManagerMarker);
        // The marker tells documents from other files, and its position also gives the visible
        // name below.
        if (marker == std::string::npos || !entry.is_regular_file(error)) continue;
        struct stat info {};
        // A file can vanish between the listing and this call; it is then left out.
        if (::stat(entry.path().c_str(), &info) != 0) continue;
        // The id is the complete entry name with digest and marker, the size is a byte count as
        // text, and createdDate comes from the time of the last modification.
        files.push_back(Json{{"name", name.substr(marker + kDocumentManagerMarker.size())},
                             {"id", name},
                             {"size", std::to_string(static_cast<long long>(info.st_size))},
                             {"createdDate", localizedDate(static_cast<double>(info.st_mtime))}});
    }
    return files;
}

void ZLDocumentManager::listOfFilesForRequest(const ZLPageRequest& bridgeRequest) {
    request = bridgeRequest;
    Json conditions = Json::object();
    // The pages spell the key so.
    if (const auto category = unEscapedValueForKey(bridgeRequest, "cateoryId"))
        conditions["categoryId"] = platform::integerValue(*category);
    if (const auto article = unEscapedValueForKey(bridgeRequest, "articleId"))
        conditions["articleId"] = platform::integerValue(*article);
    Json files = Json::array();
    if (const auto records = docDBManager.fileInfoFromDb(conditions))
        for (const auto& record : *records) files.push_back(fileInfoFromDBFileObject(record));
    // An empty list is stored as no value, so getCallbackScript sends an empty text to the page
    // and not an empty array.
    downloadedFileInfoArray = files.empty() ? std::nullopt : std::optional<Json>(files);
    // State 10 makes getCallbackScript take downloadedFileInfoArray as its data, so the array has
    // to be set before this call.
    notifyToRequestHandlerForState(10, 100);
}

// Passes on a fixed set of fields and leaves out those the record lacks. The status number is the
// one value that changes: it becomes a text under the name downloadStatus.
Json ZLDocumentManager::fileInfoFromDBFileObject(const Json& record) {
    Json info = Json::object();
    for (const char* key : {"categoryId", "articleId"})
        if (const Json* value = platform::objectForKey(record, key)) info[key] = *value;
    if (const Json* status = platform::objectForKey(record, "status"))
        info["downloadStatus"] = ZLDatabaseManager::downloadedStatusStringForStatus(platform::integerValue(*status));
    for (const char* key : {"createdAt", "downloadedAt", "updatedAt", "fileLocalPath", "fileSize", "fileId", "fileUrl"})
        if (const Json* value = platform::objectForKey(record, key)) info[key] = *value;
    return info;
}

// Worked out from the address alone: nobody looks whether the file exists, and the size is given
// as 0. There is no result when the address yields no valid entry name.
std::optional<Json> ZLDocumentManager::fileInfoDictForFileUrl(const std::string& urlString) const {
    const std::string name = lastPathComponentOf(urlString);
    const auto filePath = getFilePathFor(urlString, name);
    if (!filePath) return std::nullopt;
    return Json{{kZLFileUrlKey, urlString},         {kZLFileNameKey, name},   {kZLFilePathKey, *filePath},
                {kZLFileIdKey, documentManagerMd5Of(urlString)},   {kZLFileSizeKey, 0},      {kZLFileDownloadStatusKey, 2}};
}

void ZLDocumentManager::infoForEverythingDownloaded(const ZLPageRequest& bridgeRequest) {
    // Runs before the records are read, so the answer shows the category statuses as this update
    // leaves them.
    updateCategoryStatusForRefreshEvent();
    request = bridgeRequest;
    // The answer nests articles in their category: {"12": {"downloadStatus": ..., "timestamp":
    // ..., "345": {...}}}. Article ids stand beside the two fixed keys, so a reader of the object
    // has to tell them apart.
    dictionary = Json::object();
    const auto categories = docDBManager.categoryInfoFromDb(std::nullopt);
    for (const auto& category : categories.value_or(Json::array())) {
        const Json* id = platform::objectForKey(category, "categoryId");
        if (!id) continue;
        // Keys of a JSON object must be text, while the id itself may be a number.
        const std::string key = platform::textOf(*id);
        const Json* created = platform::objectForKey(category, "createdAt");
        Json entry = {{"downloadStatus", ZLDatabaseManager::downloadedStatusStringForStatus(
                                             platform::integerValue(platform::objectForKey(category, "status")
                                                                        ? category["status"]
                                                                        : Json(0)))},
                      {"timestamp", created ? *created : Json(nullptr)}};
        const auto articles = docDBManager.articleInfoFromDb(Json{{"categoryId", *id}});
        for (const auto& article : articles.value_or(Json::array())) {
            const Json* articleId = platform::objectForKey(article, "articleId");
            if (!articleId) continue;
            const Json* status = platform::objectForKey(article, "status");
            // The timestamp of an article is the createdAt of its category, not a time of its own.
            // An article without a status is treated as status 0.
            entry[platform::textOf(*articleId)] = {
                {"downloadStatus", ZLDatabaseManager::downloadedStatusStringForStatus(status ? platform::integerValue(*status) : 0)},
                {"timestamp", created ? *created : Json(nullptr)}};
        }
        dictionary[key] = std::move(entry);
    }
    notifyToRequestHandlerForState(11, 100);
}

// ---- deleting ----------------------------------------------------------------------------------------

bool ZLDocumentManager::archiveEverything(const std::optional<platform::UrlRequest>& /*request*/) {
    bool removed = docDBManager.removeFileInfoFromDb(std::nullopt);
    // The call stands in front of the &&, so a failure in one table does not keep the next from
    // being emptied.
    removed = docDBManager.removeArticleInfoFromDb(std::nullopt) && removed;
    removed = docDBManager.removeCategoryInfoFromDb(std::nullopt) && removed;
    const std::string folder = path();
    std::string error;
    // A folder that does not exist is no failure. Otherwise it goes as a whole, with generated
    // PDFs and temporary folders in it, and nothing here makes it again.
    if (platform::fileExists(folder) && !platform::removePath(folder, &error)) {
        ZVLog("[DOCUMENTS] downloaded documents not deleted: %s", error.c_str());
        return false;
    }
    return removed;
}

void ZLDocumentManager::cancelDownload(const platform::UrlRequest& /*request*/) {
    ZVLog("[ZLDocumentManager] cancelDownload");
}

// ---- downloads ---------------------------------------------------------------------------------------

bool ZLDocumentManager::isFileAllowedToDownload(const std::string& urlString, const std::optional<std::string>& fileName) const {
    // The query is cut off first, so "report.PDF?x=1" gives "PDF". Without a question mark find
    // returns npos and the whole address is kept.
    const auto extension = fileExtension(urlString.substr(0, urlString.find('?')), fileName);
    if (!extension) return false;
    const Json restrictions = ZVAppSettingsManager::sharedInstance().documentDownloadRestrictions();
    const Json* inner = platform::objectForKey(restrictions, "documentDownloadRestrictions");
    const Json* allowed = inner ? platform::objectForKey(*inner, "allowedMimeTypes") : nullptr;
    // Settings that are missing or have another shape allow nothing.
    if (!allowed || !allowed->is_object()) return false;
    const auto lower = [](std::string text) {
        // The characters go in as unsigned char because std::tolower is undefined for negative
        // values, which bytes outside ASCII can have.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    };
    // Only the keys are compared with the extension, without regard to case; the MIME types listed
    // under them play no part.
    for (const auto& [type, mimes] : allowed->items())
        if (lower(type) == lower(*extension)) return true;
    return false;
}

void ZLDocumentManager::storeInDatabase() { ZVLog("[ZLDocumentManager] Empty implementation of -(void)storeInDatabase"); }

bool ZLDocumentManager::isArticleDownloadRecordsRequiredInDB() const {
    return platform::Bundle::main().boolForInfoDictionaryKey("persistArticleDownload");
}

bool ZLDocumentManager::isForceRefreshEnabled(const platform::UrlRequest& bridgeRequest) {
    // A page that does not send the value gets no forced refresh.
    const auto value = unEscapedValueForKey(bridgeRequest, "forceRefresh");
    return value && (*value == "true" || platform::boolValue(*value));
}

// ---- download manager delegate ---------------------------------------------------------------------

void ZLDocumentManager::downloadProgress(float progress) {
    // The fraction is cut off, not rounded: 42.7 is sent as 42.
    const int whole = static_cast<int>(progress);
    // 100 is announced by state 4 once everything is done.
    notifyToRequestHandlerForState(3, whole == 100 ? 99 : whole);
}

void ZLDocumentManager::downloadSucceeded(const Json& record) {
    removeLoading();
    // downloadDocument puts a previewer type into its record, and such a document is opened as
    // soon as it is there. A record without one is only kept.
    const Json* viewer = platform::objectForKey(record, kZLFilePreviewerTypeKey);
    if (viewer && !viewer->is_null()) openDocument();
}

void ZLDocumentManager::downloadFailed(const Json& /*record*/, const platform::Error& /*error*/) {
    // One failed file does not end the list. The flag is kept until state 4, where
    // getCallbackScript turns it into status 0.
    mSomeFileFailed = true;
    removeLoading();
}

void ZLDocumentManager::downloadCancelled(const Json& /*record*/) {
    mSomeFileFailed = true;
    removeLoading();
}

void ZLDocumentManager::allResourceDownloaded() {
    removeLoading();
    // The final answer also clears the router's in-progress flag, so the next document may be
    // downloaded.
    notifyToRequestHandlerForState(4, 100);
    downloadManager.reset();
}

void ZLDocumentManager::informRequestHandlerAboutOperationCompletion() {
    // Each manager reports its completion once, however often this is called.
    if (mCompletionReported) return;
    mCompletionReported = true;
    // The closure takes a copy of the request and not the manager, so the report still goes out if
    // the manager is gone by then.
    auto finished = request;
    // The router hears it after the manager is queued, also when it ended at once.
    platform::MainLoop::main().postAfter(kCompletionDelay, [finished] {
        ZLDocumentRequestHandler::sharedHandler().operationCompletedForRequest(finished);
    });
}

// ---- page answers ------------------------------------------------------------------------------------

void ZLDocumentManager::notifyToRequestHandlerForState(int state, int progress) {
    auto& router = ZLDocumentRequestHandler::sharedHandler();
    // downloadDocument asks the router for this flag before it starts anything. States 1, 2 and 3
    // set it, every other state clears it.
    router.downloadIsInProgressStatus(state >= 1 && state <= 3);
    // Queued (1), started (2) and on its way (3) are progress; every other state is an outcome.
    const ZLPageAnswerKind kind = state >= 1 && state <= 3 ? ZLPageAnswerKind::Progress : ZLPageAnswerKind::Outcome;
    // States 1 and 2 have no script, so for them the call changes the flag and no page hears
    // anything.
    if (const auto json = getCallbackScript(state, progress)) router.notifyAllWebViewsWithResponse(*json, request, kind);
}

// Builds the answer from the state: 3, 4 and 11 send dictionary, 10 sends the list of files, and
// any other state has no answer. If one file failed, the end of a download reads {"progress": 100,
// "status": 0, "data": ...}.
std::optional<std::string> ZLDocumentManager::getCallbackScript(int state, int progress) {
    Json data;
    if (state == 3 || state == 4 || state == 11) {
        // An empty or unset dictionary goes out as an empty text, so the data key is always
        // present.
        data = dictionary.is_object() && !dictionary.empty() ? dictionary : Json("");
    } else if (state == 10) {
        data = downloadedFileInfoArray ? *downloadedFileInfoArray : Json("");
    } else {
        return std::nullopt;
    }
    // The end of a list with a file that did not come is no success: the page must not say it is kept.
    const int status = state == 4 && mSomeFileFailed ? 0 : 1;
    return platform::toJsonText(Json{{"progress", progress}, {"status", status}, {"data", std::move(data)}});
}

void ZLDocumentManager::offlineCallback(const ZLPageRequest& bridgeRequest) {
    ZLDocumentRequestHandler::sharedHandler().offlineCallback(bridgeRequest);
}

// ---- time texts --------------------------------------------------------------------------------------

std::string ZLDocumentManager::systemCurrentTime() {
    return platform::formatDate(platform::currentTime(), kTimePattern, platform::kTimeZoneLocal);
}

double ZLDocumentManager::timeTakenInDownload(const std::string& startTime) {
    const auto start = platform::parseDate(startTime, kTimePattern, platform::kTimeZoneLocal);
    // The start text has whole seconds, so the result can be up to one second too long. A text
    // that does not fit the pattern gives 0.
    return start ? platform::currentTime() - *start : 0;
}
