#pragma once
// The network facade: the one object through which the rest of the system starts downloads.
//
// It owns the operation queues, creates and queues the download operations, counts the
// downloads of a batch (so a refresh can show its progress), signals when all templates have
// arrived, cancels downloads on request, and offers a few direct calls: a synchronous article
// request, the favourites download and a reachability probe.
//
// Queues: the serial download queue (data, template, ads JSON) exists from the start; the JSON
// queue is the main thread's operation queue; the others appear at their first use.
//
// Counters change under the facade's own lock; anything the user sees (refresh progress, the
// "all templates downloaded" notification) is handed to the main thread. Every ended operation
// is counted once, whatever ended it (answer, failure, cancel, sign-in answer), so a batch always
// balances.
//
// Request helpers shared with the cache-status and settings requests: ZVPlatformRequest.h.
// Calls into the application shell: ZVAppDelegateCalls.h.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/ZVImageLocator.h"
#include "networking/ZVAppInfo.h"
#include "networking/ZVOperation.h"
#include "platform/OperationQueue.h"
#include "platform/Values.h"

namespace platform {
class View;
}

class ZVDataSource : public ZVOperationDelegate, public std::enable_shared_from_this<ZVDataSource> {
public:
    // ---- Instance -------------------------------------------------------------------------------
    // The facade, made on first use (with isServerReachable YES). The program releases it only at
    // its end, on the main thread and after the work of every queue has ended (platform/Shutdown.h),
    // so the reference is good for the main thread and for any queue's work.
    static ZVDataSource& sharedInstance();
    static std::shared_ptr<ZVDataSource> sharedPointer();
    // Tests: the next sharedInstance() is a fresh facade. The old one lets its queued work end.
    static void resetSharedInstanceForTesting();
    ~ZVDataSource() override;
    ZVDataSource(const ZVDataSource&) = delete;
    ZVDataSource& operator=(const ZVDataSource&) = delete;

    // ---- Fields ---------------------------------------------------------------------------------
    // Image preloading and its queues (image downloads and preload progress).
    std::atomic<bool> mIsPreload{false};
    std::atomic<int> mNumberOfAdsJsonImageDownloaded{0};
    std::atomic<bool> mIsNotificationPosted{false};
    std::atomic<bool> mPreloadingFinished{false};
    std::atomic<int> noOfImagesDownloaded{0};
    std::shared_ptr<platform::View> progressView;
    // Analytics data set: what the current page registered (main thread).
    platform::Json keysArray;
    platform::Json valuesArray;
    platform::Json valuesDict;
    platform::Json actionValueParams;
    platform::Json templateTypeAnalytics;
    // Cache status, app settings and message table.
    std::string refreshURL;
    platform::Json messagesDict;
    std::atomic<bool> templateDrivenRefresh{false};
    std::atomic<bool> isServerReachable{true};

    // The queues (null until first needed, except the serial download queue).
    platform::OperationQueue& mQueue() { return *mQueue_; }
    // The JSON queue: the main thread's operation queue once the first JSON request was made.
    platform::OperationQueue* mJsonDownloaderQueue() const { return mJsonDownloaderQueue_.load(); }
    platform::OperationQueue* mArticlesDownloadQueue() const;
    platform::OperationQueue* templateAttributeDownloaderQueue() const;
    platform::OperationQueue* mCategoryImgDownloadQueue() const;
    platform::OperationQueue* mArticleImgDownloadQueue() const;

    // ---- Download requests (each queues one operation that the queue owns) ----------------------
    // Delegates are held weakly; null is allowed (nobody is told).
    using DelegatePtr = std::shared_ptr<ZVOperationDelegate>;
    void getDataForURL(const std::string& url, const DelegatePtr& delegate, int templateType);
    void getTemplateForURL(const std::string& url, int templateType, const DelegatePtr& delegate);
    void getTemplateForURL(const std::string& url, int templateType, const std::string& name,
                           const DelegatePtr& delegate);
    // A JSON answer of `kind`, judged by the download gate as that kind.
    void getJsonForURL(const std::string& url, ZVDownloadKind kind, const DelegatePtr& delegate, bool isFetchAll);
    // The favourites list when `operationType` is kFavouritesListOperationType, else content.
    void getJsonForURLOfOperationType(const std::string& url, const DelegatePtr& delegate,
                                      int operationType);
    void getJsonForURLNeedToCacheOfOperationType(const std::string& url, const DelegatePtr& delegate,
                                                 bool needToCache, int operationType);
    void getJsonForURLNeedToCacheIsCompleteJsonRequest(const std::string& url,
                                                       const DelegatePtr& delegate, bool needToCache,
                                                       bool isCompleteJsonRequest);
    void getAdJsonForURL(const std::string& url, const DelegatePtr& delegate, bool needToCache);

    // ---- Counters -------------------------------------------------------------------------------
    void incrementFilesToDownloadCount();
    void incrementFilesDownloadedCount();
    // One download of the batch ended.
    void updateFileDownloadedCount();
    // One template download ended.
    void updateTemplateDownloadedCount();
    int filesToDownloadCount() const;
    void setFilesToDownloadCount(int value);
    int filesDownloadedCount() const;
    // Sets the count of ended downloads; 0 starts a new batch, with none of it failed.
    void setFilesDownloadedCount(int value);
    // How many article downloads of the batch failed (a batch with one is not whole).
    int filesFailedCount() const;
    int noOfTemplatesDownloaded() const;
    void setNoOfTemplatesDownloaded(int value);
    int mArticlesRequestCount() const;
    // YES while more than one articles request has not ended.
    bool isArticlesUpdating() const;
    // Adds one articles request (with one file of the batch) for a queued articles download.
    void addArticlesRequest();
    // Articles request results (on the main thread).
    void articlesDownloadFinishForDownloader(const ZVOperation& downloader);
    void articlesDownloadDidFailForDownloader(const ZVOperation& downloader);

    // ---- Cancelling -----------------------------------------------------------------------------
    // Cancels the serial, image and articles queues, then posts "CancelOperation".
    void cancelAllOperation();
    void cancelTemplateOperation();
    void cancelJsonOperation();
    void stopJsonImageCaching();
    void cancelJsonDownload();
    // Every JSON download whose delegate is `controller` loses its delegate; the downloads go on.
    void cancelOperationForController(const ZVOperationDelegate* controller);
    void cleanUpTemplateAttribute();
    // How many downloads are still alive (waiting or running) on the facade's queues and, of the
    // main thread's queue, its own: however each ends (answered, failed, cancelled before or while
    // running, its answer abandoned), it stops counting once it has ended.
    size_t downloadsInFlight() const;

    // ---- Direct calls ---------------------------------------------------------------------------
    // POSTs "getjson/article/<netId>/<categoryId>/<articleId>" synchronously; the article object
    // (the first element of an array answer), or nothing on any failure, which `failure` (when
    // given) then names: the transport's, the status or the download gate's refusal (an error
    // object is no article).
    std::optional<platform::Json> getSyncronousArticleJson(const std::string& articleId, const std::string& categoryId,
                                                           ZVFailure* failure = nullptr);
    void getFavoriteItemsIfNescessary();
    void getForcedFavoriteItemsIfNescessary();
    // The facade as delegate: stores the favourites download (operation type 100).
    void jsonDidFinish(ZVJsonDownloader& operation) override;
    // Starts the server sync of the other content services, each when its build switch is on:
    // books ("booksEnabled"), custom content ("customContentEnabled"), reviews
    // ("userFeedbackEnabled"). The launch calls it once the content JSON has arrived.
    void downloadOtherContent();
    // A synchronous GET of the probe site (3 s); YES when no transport error comes back.
    bool isNetworkReachable();
    // The site the probe asks. Settable (tests point it at a local server).
    std::string reachabilityProbeURL() const;
    void setReachabilityProbeURL(std::string url);

    // ---- Common analytics parameters (ZVDataSource+Analytics.cpp) ----
    // A new dictionary on every call, the start of every analytics event: network id, device id,
    // device type ("iPad"/"iPhone"), orientation ("1" portrait, "0" landscape), system version,
    // bundle identifier, app version and build; the signed-in user's profile
    // ("ZelvoUserProfile_<key>", "LoggedInUserEmail"); the entries of the app settings'
    // "analytics"."events"."_all". Any thread; never fails.
    static platform::Json getAnalyticsDataDict();
    // A user default an "_all" entry may not copy into events: a name of the keychain store.
    static bool isSecretDefaultName(const std::string& name);
    // The event keys whose value an event definition may take over with "default.<key>", in
    // the order they are tried.
    static const std::vector<std::string>& returnDefaultKeys();
    // Empties the analytics data set the current page registered (keys, values and their maps).
    // Main thread.
    static void removeAnalyticsDataSet();
    // Keeps the analytics action parameters a page sent with its command (a dictionary; anything
    // else clears them). Main thread.
    static void saveActionParamsDict(const platform::Json& params);

    // ---- Cache status, app settings and localization requests (ZVDataSource+Requests.cpp) ----
    // (the fields refreshURL, messagesDict, templateDrivenRefresh and isServerReachable are above)
    // Each request is synchronous on the calling thread. Only a 2xx answer that parses to the
    // expected object is stored or applied (app settings: a non-empty object; cache status: an
    // object with a "cache" array; message table: an object); anything else keeps the stored copy
    // and takes the failure path. Shell calls (sign-in page, network-error display, type-2
    // refresh) run on the main thread while the caller waits.

    // Fetches, caches and applies the app settings (cached copy when offline or refused), then
    // loads the message table.
    void requestAppSettings();
    // The message table from the server, else the cached copy.
    void requestLocalizationData();
    // The message table from the cached copy only.
    void useCachedLocalizationData();
    // requestCacheStatus(nullopt).
    bool requestCacheStatus();
    // YES when a cache status was received (or, while the server is known unreachable, taken
    // from the stored copy) and applied. `tabs`: "tab0,tab3,tab4,tab5" tokens of a refresh URL.
    bool requestCacheStatus(const std::optional<std::string>& tabs);
    // Merges the answer's "cache" into the content model's status per the tab list and stores
    // the answer as the new status. False when the answer is not a status or cannot be stored.
    bool storeCache(const std::string& answer, const std::optional<std::string>& tabs);
    // The cache status of a background fetch, stored in the staging folders. YES when stored.
    bool requestCacheStatusFromBG();
    // Applies the stored latest status as if it had just been received (nothing is rewritten).
    void requestOfflineCacheStatus();
    // YES when a latest status is stored.
    bool cacheStatusAvailableOffline();
    // Thread-safe accessors of refreshURL and messagesDict (the page sets the one on the main
    // thread, the requests read it on the background queue; labels are looked up everywhere).
    std::string getRefreshURL() const;
    void setRefreshURL(std::string url);
    std::shared_ptr<const platform::Json> getMessagesDict() const;
    void setMessagesDict(platform::Json table);

private:
    mutable std::mutex requestsLock_;                      // refreshURL and messagesDict
    std::shared_ptr<const platform::Json> messagesTable_;  // what label lookups read
public:
    // ---- End of the cache status, app settings and localization requests ----

    // ---- Template, category and article downloads (ZVDataSource+Downloads.cpp) ----
    // Queues a ZVAllTemplateDownloader on the serial queue (templates +1, files to download +1).
    void getAllTemplateForURL(const std::string& url,
                              const std::shared_ptr<class ZVAllTemplateDownloaderDelegate>& delegate);
    // Queues a ZVTemplateAttributeDownloader on the template-attribute queue (one at a time).
    void requestTemplateAttributeForContent(const std::optional<std::string>& content,
                                            const std::shared_ptr<class ZVTemplateAttributeDownloaderDelegate>& delegate,
                                            const std::optional<std::string>& templateName, int templateType);
    // Queues a ZVArticlesDownloader on the articles queue (articles requests +1, files +1); it
    // reports to the facade exactly once, also when cancelled before it ran.
    void requestCategoryForId(const std::string& categoryId, const std::string& rootCategoryId, bool isRootCategory);


    // ---- App list (ZVDataSource+AppList.cpp) ----
    // The apps of the workspace answer, in reading order, numbered from 500: one per application
    // object of each account, or one with the account's fields for an account without any. An
    // answer that is no JSON gives none.
    static std::vector<ZVAppInfo> createDataSourceFromJsonString(const std::string& text);
    // Whether the text reads as the account list the reader takes (an array or an object of
    // accounts, an empty one too), as the reader reads it. Every element must be an account
    // object: an error object or a list of texts is no list.
    static bool isAppListAnswer(const std::string& text);
    // Stores each app's splash-picture addresses under "splash_<network id>_…" in the user
    // defaults (only the ones the app has), then synchronises.
    static void recordSplashAddresses(const std::vector<ZVAppInfo>& apps);

    // ---- Image downloads and preload progress (ZVDataSource+Images.cpp) ----
    // Image types: 0 category pictures, 1 article pictures, 3 ad pictures; any other is never
    // downloaded. A URL that is empty is ignored.
    // The preloading entry: with `isPrerenderType` it counts in the preload run (only while
    // preload mode is on; otherwise nothing happens); without it, a plain low-priority download.
    void getImageWithURL(const std::optional<std::string>& url, int imageType, const ZVImageLocator& modelObject,
                         bool isPrerenderType, const std::string& key);
    void getImageWithURL(const std::optional<std::string>& url, int imageType, const ZVImageLocator& modelObject);
    // An ad picture, unless the ad store holds it already.
    void getAdJsonImageWithURL(const std::optional<std::string>& url, int imageType);
    // The sponsor picture, for `delegate`, on the sponsor queue.
    void getSponserImageWithURL(const std::optional<std::string>& url, int imageType, const DelegatePtr& delegate);
    // Cancels the sponsor queue's work and drops the queue.
    void clearSponserPageQueue();
    // An icon or slideshow picture for a screen, unless the cache holds its file.
    void getIconForURL(const std::optional<std::string>& url, const DelegatePtr& delegate, const platform::Json& modelObject);
    // An app icon of the viewer mode's app list, at position `index`.
    void getImageWithURLForIndex(const std::optional<std::string>& url, const DelegatePtr& delegate, int index);
    void cancelSpringBoardImageOperation();
    platform::OperationQueue* mAdsJsonImageQueue() const;

    // The facade as the delegate of its image downloads (main thread).
    void imageDownloadDidFinish(ZVImageDownloader& operation) override;

    void setPreloadFlag(bool ignored);
    void setPreloadFinished(bool finished);
    int getPreloadedImageCount() const;
    // The total of the current run (what the progress is counted against).
    int preloadRunTotal() const;
    // Starts the progress of a run: its total is what is pending now.
    void setProgressCount();
    // The run's progress on the progress view and as "DownloadProgressNotification"
    // (user info "progress", a fraction).
    void displayProgressActivity();
    double preloadProgress() const;
    void postPreloadingNotification();
    void postImageDownloadNotification();
    void updateDownloadingStatus();
    void resetNotificationState();

    // Points the content item at the local copy of one of its pictures (under the model's lock,
    // on the live item; an item that no longer holds the URL is left alone).
    void updateModelObject(const ZVImageLocator& modelObject, const std::string& remoteURL,
                           const std::string& localURL, const std::string& key);
    // Deletes the local copies of every picture of a category and its subcategories.
    void removeCachedImagesFromTheCategories(const platform::Json& category);
    void removeImagesFromCategory(const platform::Json& category);
    void removeImagesFromArticles(const platform::Json& articles);

private:
    void addDownloader(const std::shared_ptr<ZVImageDownloader>& operation, int imageType);
    void cleanUpQueues();
    // Cancels a queue's work and lets the queue go.
    void dropQueue(std::unique_ptr<platform::OperationQueue>& slot);
    // One pre-render picture of the run ended (stored, found, failed or never run).
    void preRenderImageEnded();
    void setPreloadFinishedForCancelled();
    platform::OperationQueue& lazyQueue(std::unique_ptr<platform::OperationQueue>& slot, const char* name, int width);
    int preloadTotal_ = 0;
    std::unique_ptr<platform::OperationQueue> mAdsJsonImageQueue_;
    std::unique_ptr<platform::OperationQueue> sponserQueue_;
    std::unique_ptr<platform::OperationQueue> appListIconQueue_;
public:

private:
    ZVDataSource();
    void queueOperation(platform::OperationQueue& queue, const std::shared_ptr<ZVOperation>& operation,
                        platform::OperationQueuePriority priority);
    platform::OperationQueue& jsonQueue(bool completeJsonRequest);
    void postAllTemplateDownloadNotification();

    mutable std::mutex lock_;  // the facade's lock: counters and lazily made queues
    int filesToDownloadCount_ = 0;
    int filesDownloadedCount_ = 0;
    int filesFailedCount_ = 0;
    int noOfTemplatesDownloaded_ = 0;
    int mArticlesRequestCount_ = 0;
    std::string reachabilityProbeURL_;
    std::unique_ptr<platform::OperationQueue> mQueue_;
    std::atomic<platform::OperationQueue*> mJsonDownloaderQueue_{nullptr};
    std::unique_ptr<platform::OperationQueue> mArticlesDownloadQueue_;
    std::unique_ptr<platform::OperationQueue> templateAttributeDownloaderQueue_;
    std::unique_ptr<platform::OperationQueue> mCategoryImgDownloadQueue_;
    std::unique_ptr<platform::OperationQueue> mArticleImgDownloadQueue_;
};
