#pragma once
// A category kept for offline reading: every article of the category and of its subcategories
// with the files they name, and the category pictures. This manager finds that set over its
// category download description (`dictionary`), joins the lists of all articles into one list in
// which a shared file stands once, and counts the distinct files. "document/download", "info",
// "refresh" and "archive" with a `catId` alone come here.
//
// A download fetches the category's items first when the content holds fewer than the server has,
// builds the description on a worker, applies the stored records, writes start records (a file
// record per article file and per category picture, in both record modes; article records only
// with "persistArticleDownload"), downloads, and ends on the later of "files done" and the end of
// launch-time caching ("appCache" / "ZLAppCachingCompletionNotification"): the result (4, 3 or 5;
// 3 or 5 decided by a reachability probe on a worker) goes to the record, a banner or an alert, the
// list "CatDownloaded" (once, for 4 and 3) and the pages. A refresh downloads into a temporary
// folder of its own, skips articles kept whole, replaces copies that arrived, and drops the
// articles that left the category. An archive deletes on a worker, files through their records
// (a file another download uses stays), and answers on the main thread.
//
// Category download description (`dictionary`):
//   "downloadStatus", "createdAt", "downloadBeginAt"
//   <item_id>        the article entry of each article (ZLArticleDocumentManager.h)
//   "cat_resources"  address -> resource record of a category picture, with "ZLFileCatId" the
//                    downloaded category's id (also for a subcategory's picture) and
//                    "ZLFileArtId" -1; only when there is one
//
// In the joined list a file used by several articles keeps the first record met; its
// "ZLFileMergeInfoKey" lists every [category id, article id] pair using it, its own first, so that
// each sharing article can be updated when the file ends.

#include "documents/ZLArticleDocumentManager.h"

#include "platform/NotificationCenter.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZVCategoryDownloadManager;
class ZVCategoryDownloadManagerDelegate;

class ZLCategoryDocumentManager : public ZLDocumentManager {
public:
    ~ZLCategoryDocumentManager() override;
    using Addresses = ZLArticleDocumentManager::Addresses;
    static inline const std::string kCategoryResourcesKey = "cat_resources";

    // The addresses of each category dictionary under "catKeysToDownload", concatenated (no
    // extension filter).
    std::optional<Addresses> resourceUrlsToDownloadForCategory(const platform::Json& categories) const;
    // The category resources entry of the category and all its subcategories; nothing without an
    // address.
    std::optional<platform::Json> parseResourceURLForCategory(const platform::Json& category);
    // Adds each record to the list unless the list holds its address already, in which case the
    // record's [category, article] pair joins the merge list of the one there.
    static void mergeFromArray(const std::vector<platform::Json*>& records, std::vector<platform::Json*>& list);
    // The category pictures still to download; nothing when there is no resources entry.
    std::optional<std::vector<platform::Json*>> downloadableResourcesForCategoryAttributes();
    void mergedListOfResourcesForCategoryAttributes(std::vector<platform::Json*>& list);
    // The whole list of the download: the articles' files still to download, then the pictures.
    // The records are those of `dictionary` (see ZLArticleDocumentManager::prepareArrayOfDownloadableFiles).
    std::vector<platform::Json*> prepareArrayOfDownloadableFiles();
    // The distinct addresses of all article entries and the resources entry.
    long long totalResourceUrlCount() const;

    // The manager whose article operations the category uses.
    const ZLArticleDocumentManager& articleManager();

    // ---- page commands -------------------------------------------------------------------------
    void downloadCategory(const ZLPageRequest& request);
    // True when the content holds the category; else the page is answered "resourceDownloadFailed"
    // (no start, no record) and the command ends.
    bool failUnlessCategoryIsKnown(const ZLPageRequest& request);
    void infoForCategory(const ZLPageRequest& request);
    void refreshCategory(const ZLPageRequest& request);
    void archiveCategory(const ZLPageRequest& request);

    // Whether the content holds every item of the category (and the request does not force a fetch).
    bool isCategoryJSONDownloadedCompletely() const;
    // The description of the category from the content model (any thread).
    platform::Json parseAndPopulateDownloadDictionary() const;
    // The latest server time among the category and its subcategories.
    std::optional<std::string> latestUpdatedTimeAmongAllSubcatsForRootCat(const std::string& categoryId) const;
    bool istemplateUpdatePending() const override { return mTemplateUpdatePending; }
    bool isCategoryDownloadNotificationBlocked() const { return mNotificationBlocked; }

    // ---- hooks -----------------------------------------------------------------------------------
    void storeInDatabase() override;
    void notifyToRequestHandlerForState(int state, int progress) override;
    std::optional<std::string> getCallbackScript(int state, int progress) override;
    void downloadProgress(float progress) override;
    void downloadSucceeded(const Json& record) override;
    void downloadFailed(const Json& record, const platform::Error& error) override;
    void downloadCancelled(const Json& record) override;
    // From the download manager at the end of the list, and from the end of launch-time caching.
    void allResourceDownloaded() override;
    // From the category data fetch.
    void categoryDataDownloadDidFinish();
    // Whether that fetch ended with a failure.
    bool categoryDataFetchFailed = false;

private:
    bool readRequest(const ZLPageRequest& request);
    void requestCategoryDataForId(const std::string& categoryId);
    // Builds the description on a worker, then goes on on the main thread.
    void prepareDataStructAndStartDownload();
    void continueWithDescription(platform::Json description);
    void syncParsedInfoWithDatabase();
    void syncParsedInfoWithDatabaseForRefresh();
    void updateFileLocationToTempLocation();
    void startDownloadingFiles();
    void updateFileInfoInDatabase(const Json& record);
    void finish(bool reachable);
    void updateCurrentCategoryStatus(bool reachable);
    void updateCategoryStatusInDatabaseAfterRefresh();
    void cleanupJunkAfterRefresh();
    void showInAppNotification(int status);
    void addCategoryIdInUserPreferences();
    void removeInfoFromDatabase(const platform::Json& description);
    void removeCatResources();
    void removeCategoryIdFromUserPreferences();
    void observeCachingEnd();
    void stopObserving();
    std::optional<platform::Json> readFromDatabase();
    void sendAnalyticsForState(int state);
    platform::Json analyticsDefaultDictionary() const;
    std::shared_ptr<ZLArticleDocumentManager> plainArticleManager() const;

    std::shared_ptr<ZLArticleDocumentManager> mArticleManager;
    std::shared_ptr<ZVCategoryDownloadManager> mCatDownloadMgr;
    std::shared_ptr<ZVCategoryDownloadManagerDelegate> mCatDownloadDelegate;
    platform::ObserverToken mCachingObserver;
    bool mTemplateUpdatePending = false;
    bool mNotificationBlocked = false;
    bool mDisplayOverlay = false;
    bool mFinishing = false;
    // Files whose transfer was cancelled: without article records they keep the result from
    // reading as complete.
    long long mCancelledResourceCount = 0;
};
