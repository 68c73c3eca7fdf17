// The offline copy of a whole category: download, info, refresh and archive.

#include "documents/ZLCategoryDocumentManager.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "documents/ZLDatabaseManager.h"
#include "documents/ZLDocumentDownloadManager.h"
#include "documents/ZLDocumentRequestHandler.h"
#include "documents/ZLFileDocumentManager.h"
#include "networking/ZVCategoryDownloadManager.h"
#include "networking/ZVDataSource.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/UserDefaults.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVBridgeRouteTable.h"
#include "networking/ZVFailureWords.h"

#include <algorithm>

namespace {

using platform::Json;

// UserDefaults key of the list of category ids that addCategoryIdInUserPreferences extends and
// removeCategoryIdFromUserPreferences filters. Its entries are compared as text.
const std::string kCatDownloaded = "CatDownloaded";
// UserDefaults flag that gates the end of a download: startDownloadingFiles reads it to decide
// whether to wait, and allResourceDownloaded does not finish while it is unset.
const std::string kAppCache = "appCache";
const std::string kCachingCompletion = "ZLAppCachingCompletionNotification";

std::string categoryStatusName(long long status) { return ZLDatabaseManager::downloadedStatusStringForStatus(status); }

// A record without a status field reads as 0, so callers can compare the result without a separate
// check for a missing field.
long long categoryStatusOf(const Json& record) {
    const Json* value = platform::objectForKey(record, "status");
    return value ? platform::integerValue(*value) : 0;
}

Json categoryTextOrNull(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// The description holds plain fields (status name, createdAt, downloadBeginAt), the pictures'
// entry and the articles side by side, with article ids as keys. An article is recognised by its
// shape alone, so another object stored at the top level under a new key would be treated as an
// article.
bool isArticleEntry(const std::string& key, const Json& value) {
    return key != ZLCategoryDocumentManager::kCategoryResourcesKey && value.is_object();
}

// The visitor gets a mutable reference, so what it changes lands in the description itself.
// Returning from the visitor skips just that article and cannot stop the walk;
// syncParsedInfoWithDatabase needs an early stop and therefore has its own loop.
template <typename Visit>
void forEachArticle(Json& description, Visit visit) {
    if (!description.is_object()) return;
    for (auto it = description.begin(); it != description.end(); ++it)
        if (isArticleEntry(it.key(), it.value())) visit(it.key(), it.value());
}

bool truthy(const std::optional<std::string>& value) { return value && (*value == "true" || platform::boolValue(*value)); }

// Hands the end of a category data fetch to its document manager, while that manager lives.
class CategoryDataDelegate : public ZVCategoryDownloadManagerDelegate {
public:
    // The owner is held weakly because the document manager itself holds this delegate in
    // mCatDownloadDelegate; a strong pointer here would form a cycle and keep both alive.
    explicit CategoryDataDelegate(std::weak_ptr<ZLDocumentManager> owner) : mOwner(std::move(owner)) {}
    void categoryDataDownloadDidFinish(ZVCategoryDownloadManager& manager) override {
        const bool failed = manager.error().has_value();
        // The cast gives null when the manager is gone, and the result of the fetch is then
        // dropped. The failure flag has to be set before the call below, which reads it to choose
        // between stopping and going on.
        if (auto owner = std::dynamic_pointer_cast<ZLCategoryDocumentManager>(mOwner.lock())) {
            owner->categoryDataFetchFailed = failed;
            owner->categoryDataDownloadDidFinish();
        }
    }

private:
    std::weak_ptr<ZLDocumentManager> mOwner;
};

}  // namespace

// The caching observer is registered with the shared notification center, which outlives this
// manager, so the registration is taken back here if allResourceDownloaded has not already done
// so.
ZLCategoryDocumentManager::~ZLCategoryDocumentManager() { stopObserving(); }

// Makes a fresh article manager that carries over nothing but the refresh flag. Callers fill in
// categoryId, articleId or dictionary themselves before they use a method that depends on them.
std::shared_ptr<ZLArticleDocumentManager> ZLCategoryDocumentManager::plainArticleManager() const {
    auto plain = std::make_shared<ZLArticleDocumentManager>();
    plain->isRefreshRequest = isRefreshRequest;
    return plain;
}

// An invalid request returns false before a member is touched, and the commands then stop without
// an answer. A request without catId is accepted with an empty category id, which
// failUnlessCategoryIsKnown then looks up for a download or refresh.
bool ZLCategoryDocumentManager::readRequest(const ZLPageRequest& bridgeRequest) {
    if (!ZLFileDocumentManager::isValidRequest(bridgeRequest)) return false;
    request = bridgeRequest;
    categoryId = unEscapedValueForKey(bridgeRequest, "catId").value_or("");
    mDisplayOverlay = boolForKey(bridgeRequest, "displayOverlay");
    return true;
}

// ---- the category's data ---------------------------------------------------------------------------------

bool ZLCategoryDocumentManager::isCategoryJSONDownloadedCompletely() const {
    // Either force flag makes the list count as incomplete, so the commands fetch it again when
    // the network is there, even if every item is on hand.
    if (request && (truthy(valueForKey(*request, "forceDownloadJson")) || truthy(valueForKey(*request, "forceRefresh"))))
        return false;
    const auto category = ZVDataSourceManager::sharedInstance().getCategoryOrSubcategoryJsonWithID(categoryId);
    const Json* list = category ? platform::objectForKey(*category, categoryId) : nullptr;
    if (!list || !list->is_array() || list->empty()) return false;
    const Json& first = list->front();
    const Json* total = first.is_object() ? platform::objectForKey(first, "total_records") : nullptr;
    // The expected size stands in the first item as total_records. With 40 items and a total of 55
    // the list is incomplete and gets fetched; with 55 items it is complete. Without a total the
    // limit is 0, so any list that is not empty passes.
    return static_cast<long long>(list->size()) >= (total ? platform::integerValue(*total) : 0);
}

// Both the fetch manager and its delegate are kept in members for the length of the fetch, and
// categoryDataDownloadDidFinish moves them out. The delegate is created anew for each fetch and
// reports back through a weak pointer.
void ZLCategoryDocumentManager::requestCategoryDataForId(const std::string& id) {
    mCatDownloadDelegate = std::make_shared<CategoryDataDelegate>(weak_from_this());
    mCatDownloadMgr = std::make_shared<ZVCategoryDownloadManager>();
    mCatDownloadMgr->setDelegate(mCatDownloadDelegate);
    mCatDownloadMgr->setIsIncremantalFetching(true);
    mCatDownloadMgr->setFetchAll(true);
    mCatDownloadMgr->downloadCategoryForId(id);
}

void ZLCategoryDocumentManager::categoryDataDownloadDidFinish() {
    // The fetch manager is inside its own call: it goes once that call is over.
    platform::MainLoop::main().postAfter(0, [fetch = std::move(mCatDownloadMgr), delegate = std::move(mCatDownloadDelegate)] {});
    ZVLog("[ZLCategoryDocumentManager] categoryDataDownloadDidFinish");
    auto& model = ZVDataSourceManager::sharedInstance();
    // The category is looked up again because the fetch may have ended without bringing it; in
    // that case the page gets the failure answer and no description is built.
    if (request && !model.getCategoryOrSubcategoryJsonWithID(categoryId)) {
        failUnlessCategoryIsKnown(*request);
        return;
    }
    // A failed fetch ends the command only when there are no articles at all. If some are on hand,
    // the work goes on with those.
    if (categoryDataFetchFailed && model.getAllArticlesForCategoryID(categoryId).empty()) {
        // Nothing to keep (the items did not come): the category is not recorded as kept and the
        // page hears of the failure.
        ZVLog("[ZLCategoryDocumentManager] the items of category %s did not come", categoryId.c_str());
        removeLoading();
        notifyToRequestHandlerForState(7, 0);
        informRequestHandlerAboutOperationCompletion();
        return;
    }
    if (!isRefreshRequest) notifyToRequestHandlerForState(1, 10);
    prepareDataStructAndStartDownload();
}

// Builds the description from the content model: one entry per article, keyed by item id, plus the
// pictures under kCategoryResourcesKey. It is const and returns its result instead of writing to
// dictionary, which lets the callers run it on a worker and hand the result over on the main
// thread. It needs mArticleManager to be set.
Json ZLCategoryDocumentManager::parseAndPopulateDownloadDictionary() const {
    auto& model = ZVDataSourceManager::sharedInstance();
    const auto category = model.getCategoryOrSubcategoryJsonWithID(categoryId);
    Json description = {{kZLDownloadStatusNameKey, "downloading"},
                        {"createdAt", category ? category->value("timestamp", Json(nullptr)) : Json(nullptr)},
                        {"downloadBeginAt", systemCurrentTime()}};
    const Json articles = model.getAllArticlesForCategoryID(categoryId);
    const auto& articleLists = *mArticleManager;
    if (articles.is_array())
        for (const auto& item : articles) {
            if (!item.is_object()) continue;
            const std::string id = platform::textForKey(item, "item_id");
            // Articles share the key space with the pictures' entry, so an item without an id, or
            // with an id equal to that reserved key, is left out rather than allowed to overwrite
            // something else.
            if (id.empty() || id == kCategoryResourcesKey) continue;
            description[id] = articleLists.parseFileUrlsFromArticle(item);
        }
    if (category) {
        // The pictures' list works on a description of its own; only its result is taken.
        ZLCategoryDocumentManager pictures;
        pictures.categoryId = categoryId;
        pictures.mArticleManager = mArticleManager;
        if (auto resources = pictures.parseResourceURLForCategory(*category)) description[kCategoryResourcesKey] = *resources;
    }
    return description;
}

void ZLCategoryDocumentManager::prepareDataStructAndStartDownload() {
    // Called for its effect on mArticleManager, which parseAndPopulateDownloadDictionary
    // dereferences without a check. Doing it here, before the work is queued, keeps that setup off
    // the worker.
    articleManager();
    // The description of a large category is built off the main thread; the owner stays until it
    // is built, and hears of it on the main thread only while it lives.
    auto self = std::static_pointer_cast<ZLCategoryDocumentManager>(shared_from_this());
    // Taken before self is moved into the lambda below; afterwards self is empty and could no
    // longer supply the weak pointer.
    std::weak_ptr<ZLDocumentManager> weak = self;
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([self = std::move(self), weak]() mutable {
        Json description = self->parseAndPopulateDownloadDictionary();
        // The strong reference ends with the build, so the queued main thread block does not
        // prolong the owner's life. If nobody else holds the owner by then, weak.lock() gives null
        // and the description is discarded.
        self.reset();
        platform::runOnMain([weak, description = std::move(description)]() mutable {
            if (auto owner = std::static_pointer_cast<ZLCategoryDocumentManager>(weak.lock()))
                owner->continueWithDescription(std::move(description));
        });
    });
}

// Takes over on the main thread once the description is built. A refresh points its article files
// at a temporary folder and, unless forced, marks the articles that are already whole; a first
// download with article records is compared with the database instead. Without article records the
// description goes on unchanged, with the status name "downloading".
void ZLCategoryDocumentManager::continueWithDescription(Json description) {
    dictionary = std::move(description);
    totalResourceCount = totalResourceUrlCount();
    if (isRefreshRequest) {
        checkAndCreateTempFolder();
        updateFileLocationToTempLocation();
        forceRefreshEnabled = isForceRefreshEnabled(*request);
        if (!forceRefreshEnabled) syncParsedInfoWithDatabaseForRefresh();
    } else if (persistArticleDownload) {
        syncParsedInfoWithDatabase();
    }
    startDownloadingFiles();
}

// Compares the fresh description with the stored records and sets the category's status name from
// them. The result decides whether startDownloadingFiles has work to do: "succeeded" ends the
// command there at once.
void ZLCategoryDocumentManager::syncParsedInfoWithDatabase() {
    auto plain = plainArticleManager();
    bool some = false;
    bool all = true;
    bool empty = true;
    // Recorded separately because the loop below leaves all at true when there are no articles,
    // and an empty category must not be written as succeeded further down.
    forEachArticle(dictionary, [&](const std::string&, Json&) { empty = false; });
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
        if (!isArticleEntry(it.key(), it.value())) continue;
        plain->syncParsedInfo(it.value(), Json{{"categoryId", platform::integerValue(it.value().value("categoryId", Json(0)))},
                                               {"articleId", platform::integerValue(it.key())}});
        if (platform::textForKey(it.value(), kZLDownloadStatusNameKey) == "succeeded") {
            some = true;
        } else {
            all = false;
            // The first article that is not complete settles the question, and the articles after
            // it are not compared here. With a complete article followed by an incomplete one the
            // name becomes "partial"; with the incomplete one first it stays "downloading".
            break;
        }
    }
    dictionary[kZLDownloadStatusNameKey] = some ? "partial" : "downloading";
    const auto stored = docDBManager.categoryInfoFromDb(Json{{"categoryId", platform::integerValue(categoryId)}});
    const bool hasRecord = stored && !stored->empty();
    // When the category has a stored record, its status replaces the name worked out from the
    // articles.
    if (hasRecord) dictionary[kZLDownloadStatusNameKey] = categoryStatusName(categoryStatusOf(stored->front()));
    // All articles are complete but the category has no record, or one with another status, so a
    // succeeded record is written now. Without this the category would go through the file phase
    // although its articles are all there.
    if (all && !empty && (!hasRecord || categoryStatusOf(stored->front()) != ZLDownloadStatusSucceeded)) {
        const std::string now = systemCurrentTime();
        docDBManager.addCategoryInfoInDb(Json{{"categoryId", platform::integerValue(categoryId)},
                                              {"status", static_cast<int>(ZLDownloadStatusSucceeded)},
                                              {"updatedAt", categoryTextOrNull(cacheUpdateTimeForCategoryId(categoryId))},
                                              {"createdAt", now},
                                              {"downloadedAt", now}});
        dictionary[kZLDownloadStatusNameKey] = "succeeded";
    }
}

// A refresh that is not forced leaves the articles kept whole as they are.
void ZLCategoryDocumentManager::syncParsedInfoWithDatabaseForRefresh() {
    forEachArticle(dictionary, [&](const std::string& key, Json& entry) {
        Json query = {{"articleId", platform::integerValue(key)}};
        // The category is added to the query when the article names one; otherwise the article id
        // alone has to find the record.
        if (const Json* own = platform::objectForKey(entry, "categoryId"); own && !own->is_null())
            query["categoryId"] = platform::integerValue(*own);
        const auto records = docDBManager.articleInfoFromDb(query);
        if (!records || records->empty() || categoryStatusOf(records->front()) != ZLDownloadStatusSucceeded) return;
        // First pass: one file that is not stored leaves the whole article unmarked, to be
        // downloaded again. Nothing is changed until every file has been checked, so an article
        // never ends up half marked.
        auto files = entry.find("files");
        if (files != entry.end() && files->is_object())
            for (auto it = files->begin(); it != files->end(); ++it)
                if (!ZLArticleDocumentManager::isStoredFile(docFolderFilePath(platform::textForKey(it.value(), kZLFilePathKey))))
                    return;
        // Second pass: the article and its files are marked complete. Each file carries its state
        // twice, as a name and as a number, and both are set so that they agree.
        entry[kZLDownloadStatusNameKey] = "succeeded";
        if (files != entry.end() && files->is_object())
            for (auto it = files->begin(); it != files->end(); ++it) {
                it.value()[kZLDownloadStatusNameKey] = "succeeded";
                it.value()[kZLFileDownloadStatusKey] = static_cast<int>(ZLDownloadStatusSucceeded);
            }
    });
}

// Rewrites the path of each article file into the temporary folder, so that refreshed files do not
// land on the kept copy while the refresh runs. The pictures' entry is not an article entry and
// keeps its paths.
void ZLCategoryDocumentManager::updateFileLocationToTempLocation() {
    forEachArticle(dictionary, [&](const std::string&, Json& entry) {
        auto files = entry.find("files");
        if (files == entry.end() || !files->is_object()) return;
        for (auto it = files->begin(); it != files->end(); ++it)
            it.value()[kZLFilePathKey] = tempFolderFilePath(platform::textForKey(it.value(), kZLFilePathKey));
    });
}

// ---- commands --------------------------------------------------------------------------------------------

bool ZLCategoryDocumentManager::failUnlessCategoryIsKnown(const ZLPageRequest& bridgeRequest) {
    if (ZVDataSourceManager::sharedInstance().getCategoryOrSubcategoryJsonWithID(categoryId)) return true;
    // A category the content does not hold: nothing starts, nothing is recorded, and the page hears
    // the failure itself rather than a start.
    ZVLog("[ZLCategoryDocumentManager] category %s is not in the content", categoryId.c_str());
    removeLoading();
    ZLDocumentRequestHandler::sharedHandler().fileDownloadFailureCallBack(bridgeRequest);
    informRequestHandlerAboutOperationCompletion();
    return false;
}

void ZLCategoryDocumentManager::downloadCategory(const ZLPageRequest& bridgeRequest) {
    if (!readRequest(bridgeRequest)) return;
    if (!failUnlessCategoryIsKnown(bridgeRequest)) return;
    // Sent only after the category is known to exist, so the page never sees a start followed by
    // that failure.
    notifyToRequestHandlerForState(1, 1);
    if (mDisplayOverlay) showSpinner();
    // With the full list on hand no fetch is needed and the network is not asked about here. Being
    // offline then matters only if startDownloadingFiles finds files to fetch.
    if (isCategoryJSONDownloadedCompletely()) {
        prepareDataStructAndStartDownload();
    } else if (ZVUtilities::getAppDelegate().isReachable()) {
        requestCategoryDataForId(categoryId);
    } else {
        removeLoading();
        offlineCallback(bridgeRequest);
        informRequestHandlerAboutOperationCompletion();
    }
}

void ZLCategoryDocumentManager::refreshCategory(const ZLPageRequest& bridgeRequest) {
    if (!readRequest(bridgeRequest)) return;
    // Without article records a refresh is a new download.
    if (!persistArticleDownload) return downloadCategory(bridgeRequest);
    // Set after the fallback above, because downloadCategory has to run as a first download. From
    // here on the flag steers the file paths, the moment when records are written, and the wording
    // of the final notice.
    isRefreshRequest = true;
    if (!failUnlessCategoryIsKnown(bridgeRequest)) return;
    notifyToRequestHandlerForState(1, 1);
    if (isCategoryJSONDownloadedCompletely()) {
        prepareDataStructAndStartDownload();
    } else if (ZVUtilities::getAppDelegate().isReachable()) {
        requestCategoryDataForId(categoryId);
    } else {
        offlineCallback(bridgeRequest);
        informRequestHandlerAboutOperationCompletion();
    }
}

void ZLCategoryDocumentManager::infoForCategory(const ZLPageRequest& bridgeRequest) {
    // Runs before the request is read, so it takes place even when the request is then rejected.
    // Changes it makes to the records are visible in the answer below, which getCallbackScript
    // reads from the database.
    updateCategoryStatusForRefreshEvent();
    if (!readRequest(bridgeRequest)) return;
    notifyToRequestHandlerForState(12, 100);
}

// The description is rebuilt from the content to learn which articles and files to remove. State 8
// is sent after the records are gone, which is why its answer in getCallbackScript does not look
// for a record.
void ZLCategoryDocumentManager::archiveCategory(const ZLPageRequest& bridgeRequest) {
    if (!readRequest(bridgeRequest)) return;
    articleManager();
    ZVUtilities::getAppDelegate().addOverlayView();
    // The records and files go on a worker (the store serializes its calls); the page hears it on
    // the main thread. The work keeps the manager until it has answered.
    auto self = std::static_pointer_cast<ZLCategoryDocumentManager>(shared_from_this());
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([self] {
        Json description = self->parseAndPopulateDownloadDictionary();
        self->removeInfoFromDatabase(description);
        platform::runOnMain([self, description = std::move(description)]() mutable {
            // The member is assigned on the main thread, not by the worker. It must be set before
            // state 8 is sent: the analytics take the time spent from downloadBeginAt, which here
            // is the moment this archive built its description.
            self->dictionary = std::move(description);
            self->removeCategoryIdFromUserPreferences();
            ZVUtilities::getAppDelegate().removeOverlayView();
            // The command word and the category only: bridge queries can carry tokens.
            ZVLog("archived %s (category %s)", ZVBridgeRouteTable::commandWordOf(self->request->url).c_str(),
                  self->categoryId.c_str());
            self->notifyToRequestHandlerForState(8, 100);
            self->informRequestHandlerAboutOperationCompletion();
        });
    });
}

// ---- the file phase --------------------------------------------------------------------------------------

void ZLCategoryDocumentManager::startDownloadingFiles() {
    // State 2 also sends the begin event to analytics, and it does so before it is known whether
    // there is anything to download.
    notifyToRequestHandlerForState(2, 10);
    // Only a status name found during the comparison with the database can be "succeeded" at this
    // point. The records are already in place, so nothing is written and the page hears state 6
    // instead of a finished download.
    if (platform::textForKey(dictionary, kZLDownloadStatusNameKey) == "succeeded") {
        removeLoading();
        removeTempFolder();
        notifyToRequestHandlerForState(6, 100);
        informRequestHandlerAboutOperationCompletion();
        return;
    }
    Json list = Json::array();
    // The pointed-to records are copied into a list of their own. Changes made to that list
    // therefore do not reach dictionary; results come back through the delegate calls and
    // updateFileInfoInDatabase.
    for (const Json* record : prepareArrayOfDownloadableFiles()) list.push_back(*record);
    // A first download without files to fetch ends here with state 4 and writes no record. Whether
    // the page sees success depends on what the database already holds, since getCallbackScript
    // reads the status from there. A refresh goes on, because it still has to update records and
    // clean up.
    if (list.empty() && !isRefreshRequest) {
        removeLoading();
        notifyToRequestHandlerForState(4, 100);
        informRequestHandlerAboutOperationCompletion();
        return;
    }
    // The network matters only when there are files to fetch. The check stands before
    // storeInDatabase, so an attempt made offline leaves no records that claim a running download.
    if (!list.empty() && !ZVUtilities::getAppDelegate().isReachable()) {
        removeLoading();
        removeTempFolder();
        offlineCallback(*request);
        informRequestHandlerAboutOperationCompletion();
        return;
    }
    // A refresh writes the category record at its end instead, in
    // updateCategoryStatusInDatabaseAfterRefresh, so the stored status keeps describing the kept
    // copy while the new files arrive.
    if (!isRefreshRequest) storeInDatabase();
    // With the flag set, the first call of allResourceDownloaded may finish. With it unset, that
    // call is blocked once and the caching notification is observed, so that the end can be
    // signalled again later. This has to be arranged before the download starts, as its end relies
    // on it.
    if (platform::UserDefaults::standardUserDefaults().boolForKey(kAppCache)) {
        mNotificationBlocked = false;
    } else {
        mNotificationBlocked = true;
        observeCachingEnd();
    }
    if (list.empty()) {
        // A refresh with every article kept whole still records the category and drops the
        // articles that left it.
        allResourceDownloaded();
        informRequestHandlerAboutOperationCompletion();
        return;
    }
    // The download manager gets a weak pointer to its delegate, while this manager holds it in
    // downloadManager until finish releases it.
    downloadManager = ZLDocumentDownloadManager::initWithDelegate(weak_from_this(), request->url.absoluteString());
    downloadManager->downloadResources(list);
}

// Writes the records of a starting download: the category as downloading, then the files, then,
// when article records are kept, the articles. The end of the download later updates the category
// record.
void ZLCategoryDocumentManager::storeInDatabase() {
    const std::string now = systemCurrentTime();
    const Json* created = platform::objectForKey(dictionary, "createdAt");
    docDBManager.addCategoryInfoInDb(
        Json{{"categoryId", platform::integerValue(categoryId)},
             {"status", static_cast<int>(ZLDownloadStatusDownloading)},
             {"createdAt", created && !created->is_null() ? Json(platform::textOf(*created)) : Json(nullptr)},
             {"downloadedAt", now},
             {"updatedAt", categoryTextOrNull(latestUpdatedTimeAmongAllSubcatsForRootCat(categoryId))},
             {"totalResourceCount", totalResourceCount},
             {"failedResourceCount", failedResourceCount}});
    const auto cacheTime = categoryTextOrNull(cacheUpdateTimeForCategoryId(categoryId));
    const auto& files = articleManager();
    // File records in both record modes (the pictures' too, article -1): deleting through them
    // keeps every file another download still uses.
    const auto recordFiles = [&](const Json& records) {
        if (!records.is_object()) return;
        for (auto it = records.begin(); it != records.end(); ++it)
            docDBManager.addFileInfoInDb(files.fileDBInfoFromDownloadInfo(it.value()));
    };
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
        // The pictures' entry maps straight to file records, while an article keeps its own one
        // level down under "files"; hence the two ways into recordFiles.
        if (it.key() == kCategoryResourcesKey) {
            recordFiles(it.value());
            continue;
        }
        if (!isArticleEntry(it.key(), it.value())) continue;
        if (const Json* own = platform::objectForKey(it.value(), "files")) recordFiles(*own);
        if (!persistArticleDownload) continue;
        // An article that the comparison found complete keeps its succeeded status; writing it as
        // downloading would make a whole copy look unfinished.
        const bool complete = platform::textForKey(it.value(), kZLDownloadStatusNameKey) == "succeeded";
        docDBManager.addArticleInfoInDb(
            Json{{"categoryId", platform::integerValue(it.value().value("categoryId", Json(0)))},
                 {"articleId", platform::integerValue(it.key())},
                 {"status", static_cast<int>(complete ? ZLDownloadStatusSucceeded : ZLDownloadStatusDownloading)},
                 {"createdAt", cacheTime},
                 {"updatedAt", cacheTime},
                 {"downloadedAt", now}});
    }
}

// One downloaded file can belong to several articles. The merge info lists them as pairs of
// category and article id, and the result is written once for each pair: [[12, 101], [12, 205]]
// gives two updates with the same file record but different ids.
void ZLCategoryDocumentManager::updateFileInfoInDatabase(const Json& record) {
    auto plain = plainArticleManager();
    Json pairs = record.value(kZLFileMergeInfoKey, Json::array());
    // A file with a single user has no merge info, so one pair is made from the record's own ids
    // and the loop below handles both cases.
    if (!pairs.is_array() || pairs.empty())
        pairs = Json::array({Json::array({record.value(kZLFileCatIdKey, Json(nullptr)), record.value(kZLFileArtIdKey, Json(nullptr))})});
    for (const auto& pair : pairs) {
        if (!pair.is_array() || pair.size() != 2) continue;
        Json own = record;
        own[kZLFileCatIdKey] = pair[0];
        own[kZLFileArtIdKey] = pair[1];
        const std::string key = platform::textOf(pair[1]);
        Json* entry = nullptr;
        // The entry stays null for files that belong to no article in the description, such as the
        // pictures, and when article records are not kept. The article manager then gets blank ids
        // and no entry to update. The key is tested with contains first, so indexing never touches
        // a key that is not there.
        if (persistArticleDownload && dictionary.contains(key) && isArticleEntry(key, dictionary[key])) entry = &dictionary[key];
        plain->categoryId = entry ? platform::textOf(pair[0]) : std::string();
        plain->articleId = entry ? key : std::string();
        plain->updateDatabaseForFile(own, entry);
    }
}

void ZLCategoryDocumentManager::downloadProgress(float progress) {
    // 100 is held back for state 4, which finish sends once the records are settled: a value of
    // 100 is shown as 99, 42.7 as 42. Values up to 10 are not sent, as the starting states have
    // already reported 10.
    const float shown = progress >= 100 ? 99 : progress;
    if (shown > 10) notifyToRequestHandlerForState(3, static_cast<int>(shown));
}

void ZLCategoryDocumentManager::downloadSucceeded(const Json& record) {
    updateFileInfoInDatabase(record);
    ZVLog("[ZLCategoryDocumentManager] downloadSucceeded for url %s", platform::textForKey(record, kZLFileUrlKey).c_str());
}

void ZLCategoryDocumentManager::downloadFailed(const Json& record, const platform::Error& /*error*/) {
    updateFileInfoInDatabase(record);
    if (!failedResourceUrls.is_array()) failedResourceUrls = Json::array();
    // Five addresses at most are kept for the analytics, while the counter goes on: after eight
    // failures the list holds five and failedResourceCount is 8.
    if (failedResourceUrls.size() < 5) failedResourceUrls.push_back(platform::textForKey(record, kZLFileUrlKey));
    ++failedResourceCount;
    // Sent for each failed file; it does not end the download. The final result is worked out in
    // allResourceDownloaded and finish.
    notifyToRequestHandlerForState(7, 0);
    ZVLog("[ZLCategoryDocumentManager] downloadFailed for url %s", platform::textForKey(record, kZLFileUrlKey).c_str());
}

void ZLCategoryDocumentManager::downloadCancelled(const Json& record) {
    // The file record no longer claims a transfer that has stopped.
    if (!isRefreshRequest) updateFileInfoInDatabase(record);
    // Without article records this counter and failedResourceCount are the only signs that the
    // copy is incomplete, so a cancelled file must be counted for the category not to end as
    // succeeded.
    ++mCancelledResourceCount;
    notifyToRequestHandlerForState(5, 0);
    ZVLog("[ZLCategoryDocumentManager] downloadCancelled url %s", platform::textForKey(record, kZLFileUrlKey).c_str());
}

// ---- the end ---------------------------------------------------------------------------------------------

void ZLCategoryDocumentManager::observeCachingEnd() {
    // An earlier registration is dropped first, since mCachingObserver has room for one handle and
    // overwriting it would leave the old observer without a way to remove it.
    stopObserving();
    std::weak_ptr<ZLDocumentManager> weak = weak_from_this();
    mCachingObserver = platform::NotificationCenter::defaultCenter().addObserver(
        kCachingCompletion, nullptr, [weak](const platform::Notification&) {
            // The notification may arrive on another thread, while allResourceDownloaded works on
            // state used on the main thread. The weak pointer is locked there, after the hop, so a
            // manager that has gone in the meantime is skipped.
            platform::runOnMain([weak] {
                if (auto owner = weak.lock()) owner->allResourceDownloaded();
            });
        });
}

// Clearing the handle makes a second call harmless, which matters because allResourceDownloaded,
// observeCachingEnd and the destructor all call it.
void ZLCategoryDocumentManager::stopObserving() {
    if (!mCachingObserver) return;
    platform::NotificationCenter::defaultCenter().removeObserver(mCachingObserver);
    mCachingObserver = {};
}

void ZLCategoryDocumentManager::allResourceDownloaded() {
    ZVLog("[ZLCategoryDocumentManager] allResourceDownloaded");
    // More than one signal can lead here, such as the caching notification and the end of the
    // files. The flag lets the first that gets past the gate below finish, and later ones return.
    if (mFinishing) return;
    // A blocked call clears the block, notes that the end is pending and returns. When the flag
    // was unset at the start, the first signal is thus absorbed and a later one goes through,
    // provided the flag is set by then.
    if (!platform::UserDefaults::standardUserDefaults().boolForKey(kAppCache) || mNotificationBlocked) {
        mTemplateUpdatePending = true;
        mNotificationBlocked = false;
        return;
    }
    mFinishing = true;
    stopObserving();
    bool complete = true;
    // With article records the articles' status names decide, so a failed picture of the category
    // does not make the result incomplete. Without them the counters decide, and there a picture
    // counts like any other file.
    if (persistArticleDownload || isRefreshRequest) {
        forEachArticle(dictionary, [&](const std::string&, Json& entry) {
            complete = complete && platform::textForKey(entry, kZLDownloadStatusNameKey) == "succeeded";
        });
    } else {
        complete = failedResourceCount == 0 && mCancelledResourceCount == 0;
    }
    // Reachability only serves to grade an incomplete result, so a complete one passes true and
    // skips the probe.
    if (complete) return finish(true);
    // Whether the network is there decides between partial and failed; the probe waits on the
    // network, so it runs on a worker. The manager stays until it has finished.
    auto self = std::static_pointer_cast<ZLCategoryDocumentManager>(shared_from_this());
    platform::DispatchQueue::global().async([self] {
        const bool reachable = ZVDataSource::sharedInstance().isNetworkReachable();
        platform::runOnMain([self, reachable] { self->finish(reachable); });
    });
}

// Settles the result in a fixed order: database records and status name first, then the notice,
// the list of downloaded categories and the answer to the page. State 4 has to come after the
// records, because getCallbackScript reads them to tell success from failure.
void ZLCategoryDocumentManager::finish(bool reachable) {
    mTemplateUpdatePending = false;
    if (isRefreshRequest) {
        updateCategoryStatusInDatabaseAfterRefresh();
        cleanupJunkAfterRefresh();
        removeTempFolder();
    } else {
        updateCurrentCategoryStatus(reachable);
    }
    const int status = ZLDatabaseManager::downloadedStatusFromStatusString(platform::textForKey(dictionary, kZLDownloadStatusNameKey));
    // An incomplete refresh without a network is announced as failed, although its stored status
    // stays partial and the category is still listed below. A first download has already had this
    // case turned into failed by updateCurrentCategoryStatus.
    showInAppNotification(status == ZLDownloadStatusPartial && !reachable ? ZLDownloadStatusFailed : status);
    if (status == ZLDownloadStatusSucceeded || status == ZLDownloadStatusPartial) addCategoryIdInUserPreferences();
    removeLoading();
    notifyToRequestHandlerForState(4, 100);
    downloadManager.reset();
}

void ZLCategoryDocumentManager::updateCurrentCategoryStatus(bool reachable) {
    bool complete = true;
    if (persistArticleDownload) {
        // An article left incomplete ends failed, as its own download would: no record claims a
        // transfer that has ended.
        forEachArticle(dictionary, [&](const std::string& key, Json& entry) {
            if (platform::textForKey(entry, kZLDownloadStatusNameKey) == "succeeded") return;
            complete = false;
            entry[kZLDownloadStatusNameKey] = "failed";
            const Json* own = platform::objectForKey(entry, "categoryId");
            docDBManager.updateArticleInfoInDb(Json{{"categoryId", platform::integerValue(own ? *own : Json(0))},
                                                    {"articleId", platform::integerValue(key)},
                                                    {"status", static_cast<int>(ZLDownloadStatusFailed)},
                                                    {"createdAt", entry.value("createdAt", Json(nullptr))},
                                                    {"downloadedAt", systemCurrentTime()},
                                                    {"updatedAt", entry.value("createdAt", Json(nullptr))}});
        });
    } else {
        complete = failedResourceCount == 0 && mCancelledResourceCount == 0;
    }
    // Two complete articles out of three give partial when the network is there and failed when it
    // is not. So do none out of three: for a first download the network decides, not the number of
    // articles kept.
    const int status = complete ? ZLDownloadStatusSucceeded : reachable ? ZLDownloadStatusPartial : ZLDownloadStatusFailed;
    dictionary[kZLDownloadStatusNameKey] = categoryStatusName(status);
    docDBManager.updateCategoryInfoInDb(Json{{"categoryId", platform::integerValue(categoryId)},
                                             {"status", status},
                                             {"updatedAt", categoryTextOrNull(latestUpdatedTimeAmongAllSubcatsForRootCat(categoryId))},
                                             {"totalResourceCount", totalResourceCount},
                                             {"failedResourceCount", failedResourceCount}});
}

// Settles each article through a plain article manager and then writes the category record. Unlike
// a first download, the category's status here depends on how many articles are complete and not
// on the network.
void ZLCategoryDocumentManager::updateCategoryStatusInDatabaseAfterRefresh() {
    bool all = true;
    bool some = false;
    forEachArticle(dictionary, [&](const std::string& key, Json& entry) {
        // Read before the article manager works on the entry, so the category's status rests on
        // how the downloads ended and not on what the update below changes.
        const bool succeeded = platform::textForKey(entry, kZLDownloadStatusNameKey) == "succeeded";
        all = all && succeeded;
        some = some || succeeded;
        auto plain = plainArticleManager();
        const Json* own = platform::objectForKey(entry, "categoryId");
        // An article of a subcategory keeps its record under its own category, as its download wrote it.
        plain->categoryId = own && !own->is_null() ? platform::textOf(*own) : categoryId;
        plain->articleId = key;
        // The article manager works on a description that holds just this article. Its changes are
        // made on that copy, which is why the entry is read back afterwards.
        plain->dictionary = Json{{key, entry}};
        plain->updateArticleStatusInDatabaseAfterRefresh();
        entry = plain->dictionary[key];
    });
    // Three complete articles out of three give succeeded, one out of three partial, none refresh
    // required. A category without articles counts as succeeded, since all is never cleared.
    const int status = all ? ZLDownloadStatusSucceeded : some ? ZLDownloadStatusPartial : ZLDownloadStatusRefreshRequired;
    dictionary[kZLDownloadStatusNameKey] = categoryStatusName(status);
    const Json* created = platform::objectForKey(dictionary, "createdAt");
    docDBManager.addCategoryInfoInDb(
        Json{{"categoryId", platform::integerValue(categoryId)},
             {"status", status},
             {"createdAt", created && !created->is_null() ? Json(platform::textOf(*created)) : Json(nullptr)},
             {"downloadedAt", systemCurrentTime()},
             {"updatedAt", categoryTextOrNull(cacheUpdateTimeForCategoryId(categoryId))},
             {"totalResourceCount", totalResourceCount},
             {"failedResourceCount", failedResourceCount}});
}

void ZLCategoryDocumentManager::cleanupJunkAfterRefresh() {
    // Articles are recorded under their own subcategory, so each id below the root is searched.
    // The root is added if the list lacks it; otherwise articles recorded directly under it would
    // be missed.
    auto ids = ZVDataSourceManager::sharedInstance().allCategoryAndSubCategoryIdsForRootCatId(categoryId);
    if (std::find(ids.begin(), ids.end(), categoryId) == ids.end()) ids.insert(ids.begin(), categoryId);
    auto plain = plainArticleManager();
    for (const auto& id : ids) {
        for (const auto& record : docDBManager.articleInfoFromDb(Json{{"categoryId", platform::integerValue(id)}}).value_or(Json::array())) {
            const Json* article = platform::objectForKey(record, "articleId");
            // A record without a usable article id cannot be matched against the description, so
            // it is passed over instead of being taken for an article that has left.
            if (!article || platform::integerValue(*article) == 0) continue;
            const std::string key = platform::textOf(*article);
            if (dictionary.contains(key) && isArticleEntry(key, dictionary[key])) continue;
            ZVLog("[ZLCategoryDocumentManager] article %s left category %s: its copy goes", key.c_str(), id.c_str());
            plain->removeArticle(Json::object(), Json{{"categoryId", id}, {"articleId", key}});
            // The refreshed category is partial once an article of it was removed.
            if (id != categoryId)
                docDBManager.updateCategoryInfoInDb(Json{{"categoryId", platform::integerValue(categoryId)},
                                                         {"status", static_cast<int>(ZLDownloadStatusPartial)}});
        }
    }
}

// Builds the text key from the kind of command and the result, for example "cat_refresh_partial"
// or "cat_download_success". Failures show an alert with their own words instead, and a status
// outside both groups shows nothing.
void ZLCategoryDocumentManager::showInAppNotification(int status) {
    const std::string kind = isRefreshRequest ? "cat_refresh_" : "cat_download_";
    if (status == ZLDownloadStatusDownloading || status == ZLDownloadStatusFailed || status == ZLDownloadStatusRefreshRequired) {
        ZVLog("[ZLCategoryDocumentManager] category %s: %sfailed", categoryId.c_str(), kind.c_str());
        ZVFailureWords::showAlert(ZVFailureWords::wordsFor(isRefreshRequest ? ZVLocalFailure::CategoryNotRefreshed
                                                                                : ZVLocalFailure::CategoryNotKept),
                                  nullptr, 0, std::string("OK"));
    } else if (status == ZLDownloadStatusPartial || status == ZLDownloadStatusSucceeded) {
        const std::string key = kind + (status == ZLDownloadStatusPartial ? "partial" : "success");
        ZVLog("[ZLCategoryDocumentManager] category %s: %s", categoryId.c_str(), key.c_str());
        showNotificationWithText(ZVLocalizedString(key), std::nullopt);
    }
}

void ZLCategoryDocumentManager::addCategoryIdInUserPreferences() {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    Json list = defaults.arrayForKey(kCatDownloaded).value_or(Json::array());
    // Pages read the list as "downloaded": each category stands in it once.
    for (const auto& id : list)
        if (platform::textOf(id) == categoryId) return;
    list.push_back(categoryId);
    defaults.setObject(list, kCatDownloaded);
    defaults.synchronize();
}

// ---- archive ---------------------------------------------------------------------------------------------

void ZLCategoryDocumentManager::removeInfoFromDatabase(const Json& description) {
    ZLFileDocumentManager files;
    const auto removeFileRecords = [&](const Json& records) {
        if (!records.is_object()) return;
        for (auto it = records.begin(); it != records.end(); ++it)
            files.removeFileFromDatabase(Json{{"fileUrl", it.key()},
                                              {"categoryId", it.value().value(kZLFileCatIdKey, Json(nullptr))},
                                              {"articleId", it.value().value(kZLFileArtIdKey, Json(nullptr))},
                                              {"fileLocalPath", docFolderFilePath(platform::textForKey(it.value(), kZLFilePathKey))}});
    };
    auto plain = plainArticleManager();
    for (auto it = description.begin(); it != description.end(); ++it) {
        if (it.key() == kCategoryResourcesKey) {
            removeCatResources();
        } else if (isArticleEntry(it.key(), it.value())) {
            if (persistArticleDownload) {
                plain->removeArticle(it.value(), Json{{"categoryId", it.value().value("categoryId", Json(nullptr))}, {"articleId", it.key()}});
            } else if (const Json* own = platform::objectForKey(it.value(), "files")) {
                removeFileRecords(*own);
            }
        }
    }
    docDBManager.removeCategoryInfoFromDb(Json{{"categoryId", platform::integerValue(categoryId)}});
}

// The pictures are found through their stored records and not through the description, so one that
// the category no longer lists is removed as well.
void ZLCategoryDocumentManager::removeCatResources() {
    ZLFileDocumentManager files;
    const Json query = {{"categoryId", platform::integerValue(categoryId)}, {"articleId", -1}};
    for (const auto& record : docDBManager.fileInfoFromDb(query).value_or(Json::array())) {
        files.removeFileFromDatabase(record);
    }
}

void ZLCategoryDocumentManager::removeCategoryIdFromUserPreferences() {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    Json list = defaults.arrayForKey(kCatDownloaded).value_or(Json::array());
    Json kept = Json::array();
    for (const auto& id : list)
        if (platform::textOf(id) != categoryId) kept.push_back(id);
    // The list is rebuilt without the category, which also drops repeated entries of the same id.
    // If the id was not there, the same entries are written back.
    defaults.setObject(kept, kCatDownloaded);
    defaults.synchronize();
}

// ---- answers and analytics -------------------------------------------------------------------------------

std::optional<std::string> ZLCategoryDocumentManager::latestUpdatedTimeAmongAllSubcatsForRootCat(const std::string& id) const {
    auto ids = ZVDataSourceManager::sharedInstance().allCategoryAndSubCategoryIdsForRootCatId(id);
    if (ids.empty()) ids.push_back(id);
    const auto latest = latestUpdateTimeForCategoryIds(ids);
    if (!latest || !latest->is_object() || latest->empty()) return std::nullopt;
    return platform::textOf(latest->begin().value());
}

std::optional<Json> ZLCategoryDocumentManager::readFromDatabase() {
    const auto records = docDBManager.categoryInfoFromDb(Json{{"categoryId", platform::integerValue(categoryId)}});
    if (!records || records->empty()) return std::nullopt;
    return records->front();
}

// Builds the answer for the page from the stored records, not from dictionary, so callers have to
// write the database before they notify. Without a category record the data is an empty text under
// the category id.
std::optional<std::string> ZLCategoryDocumentManager::getCallbackScript(int state, int progress) {
    if (state == 8) return platform::toJsonText(Json{{"status", 1}, {"data", {{"categoryId", categoryId}}}});
    Json info = "";
    // The end of a download or refresh is a success only when the category is kept whole.
    bool keptWhole = false;
    if (const auto record = readFromDatabase()) {
        keptWhole = categoryStatusOf(*record) == ZLDownloadStatusSucceeded;
        const Json* created = platform::objectForKey(*record, "createdAt");
        const bool hasTime = created && !created->is_null();
        info = Json{{"downloadStatus", categoryStatusName(categoryStatusOf(*record))}};
        if (hasTime) info["timestamp"] = *created;
        for (const char* key : {"totalResourceCount", "failedResourceCount"}) {
            const Json* count = platform::objectForKey(*record, key);
            info[key] = std::to_string(count ? platform::integerValue(*count) : 0);
        }
        const Json query = {{"categoryId", record->value("categoryId", Json(platform::integerValue(categoryId)))}};
        // Lists the articles recorded under this category's own id; those recorded under a
        // subcategory do not appear. The timestamp given for each article is the category's.
        for (const auto& article : docDBManager.articleInfoFromDb(query).value_or(Json::array())) {
            const Json* id = platform::objectForKey(article, "articleId");
            if (!id) continue;
            Json inner = {{"downloadStatus", categoryStatusName(categoryStatusOf(article))}};
            if (hasTime) inner["timestamp"] = *created;
            info[platform::textOf(*id)] = std::move(inner);
        }
    }
    // State 7 is always a failure, and state 4 is a success only for a category recorded as
    // succeeded. A partial download therefore ends with progress 100 and status false. The other
    // states report true, whatever the record says.
    const bool status = state != 7 && (state != 4 || keptWhole);
    return platform::toJsonText(Json{{"progress", progress}, {"status", status}, {"data", {{categoryId, std::move(info)}}}});
}

void ZLCategoryDocumentManager::notifyToRequestHandlerForState(int state, int progress) {
    // Analytics go out first, from dictionary as it stands, so the status name has to be set
    // before state 4 is sent.
    sendAnalyticsForState(state);
    ZLDocumentManager::notifyToRequestHandlerForState(state, progress);
}

Json ZLCategoryDocumentManager::analyticsDefaultDictionary() const {
    Json params = {{kZelvoEventCategoryId, categoryId}};
    if (const auto category = ZVDataSourceManager::sharedInstance().getCategoryOrSubcategoryJsonWithID(categoryId))
        if (const Json* title = platform::objectForKey(*category, "category_title"); title && !title->is_null())
            params[kZelvoEventCategoryTitle] = platform::textOf(*title);
    return params;
}

void ZLCategoryDocumentManager::sendAnalyticsForState(int state) {
    Json params = analyticsDefaultDictionary();
    // Worked out on demand, because only the ended and archived events use it; other states may be
    // sent before downloadBeginAt exists.
    const auto spent = [&] { return timeTakenInDownload(platform::textForKey(dictionary, "downloadBeginAt")); };
    switch (state) {
        case 2: docAnalyticsManager.sendAnalyticsForCategoryEvent(ZLCategoryDownloadBegin, params); break;
        case 4: {
            const std::string status = platform::textForKey(dictionary, kZLDownloadStatusNameKey);
            params[kZelvoEventDownloadStatus] = status;
            // The failed addresses go along only when the category is not whole. They are the
            // capped list from downloadFailed, so they are a sample and not a full account.
            if (status != "succeeded") params[kZelvoEventDownloadFailedURLs] = failedResourceUrls;
            params[kZelvoEventTimeSpent] = spent();
            docAnalyticsManager.sendAnalyticsForCategoryEvent(ZLCategoryDownloadEnded, params);
            break;
        }
        case 5:
            params[kZelvoEventDownloadStatus] = "Cancelled";
            docAnalyticsManager.sendAnalyticsForCategoryEvent(ZLCategoryDownloadCancelled, params);
            break;
        case 8:
            params[kZelvoEventDownloadStatus] = "Archived";
            params[kZelvoEventTimeSpent] = spent();
            docAnalyticsManager.sendAnalyticsForCategoryEvent(ZLCategoryArchived, params);
            break;
        // States without an event of their own end here, among them 3 for progress and 7, which is
        // sent for each failed file and would otherwise flood the analytics.
        default: break;
    }
}
