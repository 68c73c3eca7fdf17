/*
 * Creates download operations, puts them on queues and keeps the counts that tell when a batch or
 * the templates are complete. A typical request method fills in an operation, raises the matching
 * count and hands it to queueOperation, whose completion block reports the end back to the
 * counters. Counters and the lazily made queue slots are guarded by lock_, which is released
 * before calls into the shell or a queue. The count goes up before the operation is queued, since
 * the operation may end on another thread at once. The article request and the reachability probe
 * instead go through the download gate while their caller waits.
 */
#include "networking/ZVDataSource.h"
#include "accounts/ZLUserReviewManager.h"

#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "documents/ZLBookManager.h"
#include "documents/ZLCustomContentManager.h"
#include "networking/ZVAdJsonDownloader.h"
#include "networking/ZVAppDelegateCalls.h"
#include "networking/ZVDataDownloader.h"
#include "networking/ZVDownloadGate.h"
#include "networking/ZVJsonDownloader.h"
#include "networking/ZVLaunchAttempt.h"
#include "networking/ZVPlatformRequest.h"
#include "networking/ZVTemplateDownloader.h"
#include "networking/ZVShellSeam.h"
#include "platform/Bundle.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/SharedInstances.h"

using platform::Json;
using platform::OperationQueue;
using platform::OperationQueuePriority;

namespace {

// Ties a request to its answer: getForcedFavoriteItemsIfNescessary sends this type, and
// jsonDidFinish stores only answers that carry it.
constexpr int kFavoritesOperationType = kFavouritesListOperationType;
// In seconds. The probe blocks its caller, so a larger value can hold that thread longer.
constexpr double kProbeTimeout = 3.0;
const char* const kDefaultProbeURL = "https://deb.debian.org/";

// A category request of the running batch failed (guarded by the facade's lock).
bool gArticlesBatchFailed = false;

// The category requests of a background fetch are one part of it: any that failed fails the
// fetch, whichever happens to end last.
void reportArticlesBatchToBackgroundFetch(bool failed) {
    // Callers pass the state of the whole batch and call this only when no category request is
    // left, so a background fetch gets one verdict per batch.
    if (failed)
        ZVAppDelegateCalls::callBgFetchFailed();
    else
        ZVAppDelegateCalls::callBgFetchComplete();
}

// A function-local static is built at its first use, so the mutex is ready even for a caller that
// runs during static initialisation.
std::mutex& instanceMutex() {
    static std::mutex mutex;
    return mutex;
}

// Takes no lock itself: callers hold instanceMutex() for as long as they use the returned
// reference.
std::shared_ptr<ZVDataSource>& instanceSlot() {
    static std::shared_ptr<ZVDataSource> instance;
    return instance;
}

}  // namespace

// ---- Instance -----------------------------------------------------------------------------------

ZVDataSource::ZVDataSource()
    : reachabilityProbeURL_(kDefaultProbeURL), mQueue_(std::make_unique<OperationQueue>("ZVDataSource.serial")) {
    // With a width of one, data, template and ad JSON downloads run one after another, and a slow
    // one holds up the rest.
    mQueue_->setMaxConcurrentOperationCount(1);
}

ZVDataSource::~ZVDataSource() = default;

std::shared_ptr<ZVDataSource> ZVDataSource::sharedPointer() {
    std::lock_guard<std::mutex> lock(instanceMutex());
    auto& slot = instanceSlot();
    // The constructor is private, so std::make_shared could not reach it. The facade must be owned
    // by a shared_ptr, because the favourites request calls shared_from_this().
    if (!slot) slot = std::shared_ptr<ZVDataSource>(new ZVDataSource());
    return slot;
}

// The temporary pointer ends with this statement, so the returned reference does not keep the
// facade alive; the instance slot does.
ZVDataSource& ZVDataSource::sharedInstance() { return *sharedPointer(); }

void ZVDataSource::resetSharedInstanceForTesting() {
    std::shared_ptr<ZVDataSource> old;
    {
        std::lock_guard<std::mutex> lock(instanceMutex());
        // Moving out leaves the slot null, so the next sharedPointer() builds a fresh facade. If
        // the old one were destroyed under the lock, queued work calling sharedPointer() would
        // wait for the mutex while the destructor waited for that work.
        old = std::move(instanceSlot());
    }
    // `old` goes here, outside the lock: its queues let their work end first.
}

// The lock covers reading the slot, not the later use of the returned pointer, so a queue must not
// be dropped while a caller still works with it. The same holds for the three accessors below.
platform::OperationQueue* ZVDataSource::mArticlesDownloadQueue() const {
    std::lock_guard<std::mutex> lock(lock_);
    return mArticlesDownloadQueue_.get();
}

platform::OperationQueue* ZVDataSource::templateAttributeDownloaderQueue() const {
    std::lock_guard<std::mutex> lock(lock_);
    return templateAttributeDownloaderQueue_.get();
}

platform::OperationQueue* ZVDataSource::mCategoryImgDownloadQueue() const {
    std::lock_guard<std::mutex> lock(lock_);
    return mCategoryImgDownloadQueue_.get();
}

platform::OperationQueue* ZVDataSource::mArticleImgDownloadQueue() const {
    std::lock_guard<std::mutex> lock(lock_);
    return mArticleImgDownloadQueue_.get();
}

// ---- Download requests ----------------------------------------------------------------------------

void ZVDataSource::queueOperation(OperationQueue& queue, const std::shared_ptr<ZVOperation>& operation,
                                  OperationQueuePriority priority) {
    operation->setQueuePriority(priority);
    // However the operation ends (answer, failure, cancel before or while running, sign-in answer),
    // it is counted once, so batches and the template count balance.
    std::weak_ptr<ZVOperation> weak = operation;
    // The block is stored in the operation, so capturing a strong pointer would make the operation
    // own itself and could keep it from ever being freed.
    operation->setCompletionBlock([weak] {
        if (auto ended = weak.lock()) ended->reportEndedToCounters();
    });
    // Priority and completion block are set before this call because the operation may start, and
    // even end, as soon as the queue has it.
    queue.addOperation(operation);
}

// The first call picks the queue and publishes it; later calls return at the first check, so
// completeJsonRequest has an effect only on that first call. Until then mJsonDownloaderQueue() is
// null and the methods that walk the JSON queue find nothing to do.
platform::OperationQueue& ZVDataSource::jsonQueue(bool completeJsonRequest) {
    OperationQueue* queue = mJsonDownloaderQueue_.load();
    if (queue) return *queue;
    queue = &OperationQueue::mainQueue();
    // The main thread's queue runs one operation at a time whatever it is asked.
    queue->setMaxConcurrentOperationCount(completeJsonRequest ? 3 : 1);
    // Two threads may both find null and get here. Both hold the same main queue, so the one whose
    // exchange fails can still return its own pointer.
    OperationQueue* expected = nullptr;
    mJsonDownloaderQueue_.compare_exchange_strong(expected, queue);
    return *queue;
}

void ZVDataSource::getDataForURL(const std::string& url, const DelegatePtr& delegate, int templateType) {
    auto operation = std::make_shared<ZVDataDownloader>();
    operation->setDelegate(delegate);
    operation->setDataURL(url);
    operation->templateType = templateType;
    // Must come before queuing. With 3 of 4 files done, this download raises the total to 5, so
    // the next end reads 4 of 5. Counted late, that end would read 4 of 4 and reset the batch with
    // this download still to come.
    incrementFilesToDownloadCount();
    queueOperation(*mQueue_, operation, OperationQueuePriority::Normal);
}

void ZVDataSource::getTemplateForURL(const std::string& url, int templateType, const DelegatePtr& delegate) {
    getTemplateForURL(url, templateType, std::string(), delegate);
}

void ZVDataSource::getTemplateForURL(const std::string& url, int templateType, const std::string& name,
                                     const DelegatePtr& delegate) {
    auto operation = std::make_shared<ZVTemplateDownloader>();
    operation->setDelegate(delegate);
    operation->templateType = templateType;
    operation->templateName = name;
    operation->setDataURL(url);
    {
        std::lock_guard<std::mutex> lock(lock_);
        // Despite its name this is the number of templates still outstanding: it rises here and
        // falls in updateTemplateDownloadedCount. Both counts change under one lock, so no reader
        // sees a template without its file.
        ++noOfTemplatesDownloaded_;
        ++filesToDownloadCount_;
    }
    queueOperation(*mQueue_, operation, OperationQueuePriority::Normal);
}

void ZVDataSource::getJsonForURL(const std::string& url, ZVDownloadKind kind, const DelegatePtr& delegate, bool isFetchAll) {
    auto operation = std::make_shared<ZVJsonDownloader>(kind);
    operation->setDelegate(delegate);
    operation->setDataURL(url);
    operation->isFetchAllRequest = isFetchAll;
    incrementFilesToDownloadCount();
    queueOperation(jsonQueue(false), operation, OperationQueuePriority::VeryHigh);
}

void ZVDataSource::getJsonForURLOfOperationType(const std::string& url, const DelegatePtr& delegate,
                                                int operationType) {
    getJsonForURLNeedToCacheOfOperationType(url, delegate, false, operationType);
}

void ZVDataSource::getJsonForURLNeedToCacheOfOperationType(const std::string& url, const DelegatePtr& delegate,
                                                           bool needToCache, int operationType) {
    // The type picks the kind given to the downloader, and is also set on the operation below so
    // that the delegate can tell the favourites answer from other JSON.
    auto operation = std::make_shared<ZVJsonDownloader>(operationType == kFavoritesOperationType ? ZVDownloadKind::Favourites
                                                                                               : ZVDownloadKind::Content);
    operation->setDelegate(delegate);
    operation->setDataURL(url);
    operation->setOperationType(operationType);
    operation->isNeedToCache = needToCache;
    incrementFilesToDownloadCount();
    queueOperation(jsonQueue(false), operation, OperationQueuePriority::VeryHigh);
}

void ZVDataSource::getJsonForURLNeedToCacheIsCompleteJsonRequest(const std::string& url,
                                                                 const DelegatePtr& delegate, bool needToCache,
                                                                 bool isCompleteJsonRequest) {
    auto operation = std::make_shared<ZVJsonDownloader>(ZVDownloadKind::Content);
    operation->setDelegate(delegate);
    operation->setDataURL(url);
    operation->isNeedToCache = needToCache;
    operation->isSkeletonWithCategoryData = isCompleteJsonRequest;
    incrementFilesToDownloadCount();
    // The flag is used twice: the operation carries it as isSkeletonWithCategoryData, and
    // jsonQueue uses it for the queue width if this is the first JSON request.
    queueOperation(jsonQueue(isCompleteJsonRequest), operation, OperationQueuePriority::VeryHigh);
}

void ZVDataSource::getAdJsonForURL(const std::string& url, const DelegatePtr& delegate, bool needToCache) {
    auto operation = std::make_shared<ZVAdJsonDownloader>();
    operation->setDelegate(delegate);
    operation->setDataURL(url);
    operation->isNeedToCache = needToCache;
    // Nothing is added to filesToDownloadCount_ here, so the refresh total does not include ad
    // JSON.
    queueOperation(*mQueue_, operation, OperationQueuePriority::VeryHigh);
}

// ---- Counters -------------------------------------------------------------------------------------

void ZVDataSource::incrementFilesToDownloadCount() {
    std::lock_guard<std::mutex> lock(lock_);
    ++filesToDownloadCount_;
}

void ZVDataSource::incrementFilesDownloadedCount() {
    std::lock_guard<std::mutex> lock(lock_);
    ++filesDownloadedCount_;
}

// During a refresh this advances the count and shows it; outside one it clears both counts, so
// leftovers cannot distort the next refresh.
void ZVDataSource::updateFileDownloadedCount() {
    // Asked before lock_ is taken, so the shell is not called with the lock held.
    const bool refreshing = ZVShellSeam::refreshInProgress();
    int done = 0;
    int total = 0;
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (refreshing) {
            done = ++filesDownloadedCount_;
            total = filesToDownloadCount_;
            // With a total of 3, the calls yield 1 of 3, 2 of 3 and 3 of 3. The third clears both
            // counters together, while done and total keep 3 and 3 for the progress text.
            if (done == total) filesDownloadedCount_ = filesToDownloadCount_ = 0;
        } else {
            filesDownloadedCount_ = filesToDownloadCount_ = 0;
        }
    }
    // The progress text is on screen: it changes on the main thread.
    if (refreshing)
        platform::runOnMain([done, total] { ZVAppDelegateCalls::callUpdateDownloadProgressLabel(done, total); });
}

void ZVDataSource::updateTemplateDownloadedCount() {
    bool allDownloaded = false;
    {
        std::lock_guard<std::mutex> lock(lock_);
        // With 3 outstanding, successive calls give 2, 1 and 0, and only the last one goes on to
        // the steps below. A call made at 0 gives -1 and signals nothing.
        allDownloaded = --noOfTemplatesDownloaded_ == 0;
    }
    if (!allDownloaded) return;
    ZVShellSeam::setShouldDeleteTemplateResources(false);
    ZVAppDelegateCalls::callCacheTemplateIcons();
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // Stored and synchronised before the notification goes out, so an observer that reads the
    // default finds it set. The same constant serves as defaults key and notification name.
    defaults.setBool(true, ZVAllTemplatesDownloaded);
    defaults.synchronize();
    postAllTemplateDownloadNotification();
}

void ZVDataSource::postAllTemplateDownloadNotification() {
    ZVLog("[NETWORK_STATE] All templates downloaded");
    platform::runOnMain(
        [] { platform::NotificationCenter::defaultCenter().postNotificationName(ZVAllTemplatesDownloaded); });
}

int ZVDataSource::filesToDownloadCount() const {
    std::lock_guard<std::mutex> lock(lock_);
    return filesToDownloadCount_;
}

void ZVDataSource::setFilesToDownloadCount(int value) {
    std::lock_guard<std::mutex> lock(lock_);
    filesToDownloadCount_ = value;
}

int ZVDataSource::filesDownloadedCount() const {
    std::lock_guard<std::mutex> lock(lock_);
    return filesDownloadedCount_;
}

void ZVDataSource::setFilesDownloadedCount(int value) {
    std::lock_guard<std::mutex> lock(lock_);
    filesDownloadedCount_ = value;
    // The reset in updateFileDownloadedCount leaves the failure count alone, so it can still be
    // read after the batch has ended; setting zero here clears it.
    if (value == 0) filesFailedCount_ = 0;
}

int ZVDataSource::filesFailedCount() const {
    std::lock_guard<std::mutex> lock(lock_);
    return filesFailedCount_;
}

int ZVDataSource::noOfTemplatesDownloaded() const {
    std::lock_guard<std::mutex> lock(lock_);
    return noOfTemplatesDownloaded_;
}

void ZVDataSource::setNoOfTemplatesDownloaded(int value) {
    std::lock_guard<std::mutex> lock(lock_);
    noOfTemplatesDownloaded_ = value;
}

int ZVDataSource::mArticlesRequestCount() const {
    std::lock_guard<std::mutex> lock(lock_);
    return mArticlesRequestCount_;
}

bool ZVDataSource::isArticlesUpdating() const { return mArticlesRequestCount() > 1; }

void ZVDataSource::addArticlesRequest() {
    std::lock_guard<std::mutex> lock(lock_);
    // A new batch of category requests starts with none failed.
    if (mArticlesRequestCount_ <= 0) gArticlesBatchFailed = false;
    // An articles request is also one file of the batch. When it ends, the finish or fail method
    // lowers the first count and updateFileDownloadedCount accounts for the second.
    ++mArticlesRequestCount_;
    ++filesToDownloadCount_;
}

void ZVDataSource::articlesDownloadFinishForDownloader(const ZVOperation&) {
    int left = 0;
    bool batchFailed = false;
    {
        std::lock_guard<std::mutex> lock(lock_);
        // The remaining count and the failure flag are taken under one lock, so they belong
        // together. The lock must be released before updateFileDownloadedCount, which takes the
        // same non-recursive mutex.
        left = --mArticlesRequestCount_;
        batchFailed = gArticlesBatchFailed;
    }
    updateFileDownloadedCount();
    // Take three requests of which the second fails: left goes 2, 1, 0, and this last success
    // still reports a failed fetch because batchFailed is true.
    if (ZVShellSeam::bgFetch() && left <= 0) reportArticlesBatchToBackgroundFetch(batchFailed);
}

void ZVDataSource::articlesDownloadDidFailForDownloader(const ZVOperation& download) {
    int left = 0;
    {
        std::lock_guard<std::mutex> lock(lock_);
        left = --mArticlesRequestCount_;
        // Remembered for the whole batch, so a success that ends later cannot report the
        // background fetch as complete.
        gArticlesBatchFailed = true;
        ++filesFailedCount_;
    }
    updateFileDownloadedCount();
    // A download of a launch attempt that a retry has replaced (stopped by it, as a rule) is no
    // failure of the attempt now running.
    // What failed is told in its own words: the gate's refusal, else the transfer's error.
    std::optional<ZVFailure> failure = download.failure();
    // A refusal by the gate takes precedence and the transport error is only the fallback. With
    // neither, the shell gets an empty failure.
    if (!failure)
        if (auto error = download.transportError()) failure = ZVFailure{ZVDownloadKind::ArticleList, std::move(error)};
    // Only the error display is held back for an abandoned attempt. The counts above have already
    // changed, so the batch still balances.
    if (!ZVLaunchAttempt::isAbandoned(download.launchAttempt(), "an articles download's failure"))
        ZVAppDelegateCalls::callDisplayNetWorkErrorOnCleanRefresh(failure);
    // No need to read the flag here: this request has just failed, so the batch has too.
    if (ZVShellSeam::bgFetch() && left <= 0) reportArticlesBatchToBackgroundFetch(true);
}

// ---- Cancelling -----------------------------------------------------------------------------------

void ZVDataSource::cancelAllOperation() {
    // JSON downloads on the main thread's queue are not touched; cancelJsonDownload stops those.
    // No lock is held across the cancels, since operations that end may need it for the counters.
    mQueue_->cancelAllOperations();
    cancelJsonOperation();
    if (auto* articles = mArticlesDownloadQueue()) articles->cancelAllOperations();
    ZVLog("[NETWORK_STATE] Cancelling every download");
    // Posted last, so an observer runs when the cancels above have already been requested.
    platform::NotificationCenter::defaultCenter().postNotificationName(kCancelOperationNotification, this);
}

// Templates share the serial queue with data and ad JSON downloads, so those are cancelled as
// well.
void ZVDataSource::cancelTemplateOperation() { mQueue_->cancelAllOperations(); }

// Works on the two image queues, category and article pictures, and not on the JSON downloads
// themselves. A queue that was not made yet is skipped.
void ZVDataSource::cancelJsonOperation() {
    if (auto* categoryImages = mCategoryImgDownloadQueue()) categoryImages->cancelAllOperations();
    if (auto* articleImages = mArticleImgDownloadQueue()) articleImages->cancelAllOperations();
}

void ZVDataSource::stopJsonImageCaching() { cancelJsonOperation(); }

void ZVDataSource::cancelJsonDownload() {
    OperationQueue* queue = mJsonDownloaderQueue();
    if (!queue) return;
    // The JSON queue is the main thread's queue: only the JSON downloads on it are ours to cancel.
    for (const auto& operation : queue->operations())
        if (std::dynamic_pointer_cast<ZVJsonDownloader>(operation)) operation->cancel();
}

void ZVDataSource::cancelOperationForController(const ZVOperationDelegate* controller) {
    OperationQueue* queue = mJsonDownloaderQueue();
    // The null check on controller matters: a null address would match every download that has no
    // delegate.
    if (!queue || !controller) return;
    for (const auto& operation : queue->operations()) {
        auto download = std::dynamic_pointer_cast<ZVOperation>(operation);
        if (download && download->delegate().get() == controller) download->clearDelegate();
    }
}

void ZVDataSource::cleanUpTemplateAttribute() {
    std::unique_ptr<OperationQueue> queue;
    {
        std::lock_guard<std::mutex> lock(lock_);
        // Emptying the slot under the lock lets a later request make a new queue. The cancel and
        // the wait for the old queue happen after the lock is released, because ending operations
        // may need it.
        queue = std::move(templateAttributeDownloaderQueue_);
    }
    if (queue) queue->cancelAllOperations();
    // The queue goes here: it lets its cancelled operations end first.
}

size_t ZVDataSource::downloadsInFlight() const {
    // The queues are read one after another, so while work is being added or is ending the sum is
    // only approximate.
    size_t alive = mQueue_->operationCount();
    for (OperationQueue* queue : {mArticlesDownloadQueue(), templateAttributeDownloaderQueue(), mCategoryImgDownloadQueue(),
                                  mArticleImgDownloadQueue(), mAdsJsonImageQueue()})
        if (queue) alive += queue->operationCount();
    // The main thread's queue is shared: only the downloads on it are ours.
    if (OperationQueue* json = mJsonDownloaderQueue())
        for (const auto& operation : json->operations())
            if (std::dynamic_pointer_cast<ZVOperation>(operation)) ++alive;
    return alive;
}

// ---- Direct calls ---------------------------------------------------------------------------------

std::optional<Json> ZVDataSource::getSyncronousArticleJson(const std::string& articleId, const std::string& categoryId,
                                                          ZVFailure* failure) {
    const std::string url = ZVEndpoints::current().article(categoryId, articleId);
    auto request = ZVPlatformRequest::platformPost(url, ZVPlatformRequest::requestTimeout());
    request.cachePolicy = platform::UrlRequestCachePolicy::UseProtocolCachePolicy;
    request.setKind(platform::RequestKind::ContentJson);
    // The gate's row holds what the answer must be: the article asked for, answered 200.
    ZVJudgedAnswer result = ZVDownloadGate::fetch(ZVDownloadKind::DeepLinkArticle, request, {}, articleId);
    // Exactly one of these two gets a value, and it decides between the failure return and the
    // article below.
    std::optional<ZVFailure> refused;
    std::optional<Json> article;
    if (result.accepted()) {
        Json answer = result.takeValue();
        article = answer.is_array() ? std::move(answer.front()) : std::move(answer);
    } else {
        refused = result.failure();
    }
    if (refused) {
        ZVLog("[NETWORK_STATE] Article %s not fetched: %s", articleId.c_str(), ZVFailureWords::wordsFor(*refused).detail().c_str());
        // Written only on a refusal; after a success the caller's object is left as it was.
        if (failure) *failure = *refused;
        return std::nullopt;
    }
    return article;
}

void ZVDataSource::getFavoriteItemsIfNescessary() {
    // A stored copy of any age prevents the request; getForcedFavoriteItemsIfNescessary asks the
    // server regardless.
    if (ZVCache::sharedCache().hasDataForPath(kFavoritePath, ZVCacheDirectoryJSONData)) return;
    getForcedFavoriteItemsIfNescessary();
}

void ZVDataSource::getForcedFavoriteItemsIfNescessary() {
    const std::string url = ZVEndpoints::current().favourites(UIDevice::deviceUniqueIdentifier());
    // The facade is its own delegate here, so the answer comes back to jsonDidFinish, which writes
    // it to the cache itself; needToCache is false.
    getJsonForURLNeedToCacheOfOperationType(url, shared_from_this(), false, kFavoritesOperationType);
}

void ZVDataSource::jsonDidFinish(ZVJsonDownloader& operation) {
    // Failed downloads and JSON of any other operation type leave here, before the stored
    // favourites can be touched.
    if (operation.error() || operation.operationType() != kFavoritesOperationType) return;
    const auto body = operation.responseData();
    // Only a JSON answer replaces the stored favourites; anything else keeps the last good copy.
    if (!body || !operation.dataSource) {
        ZVLog("[NETWORK_STATE] Favourites answer is not JSON; the stored favourites stay");
        return;
    }
    // The answer's bytes are stored unchanged under the path that getFavoriteItemsIfNescessary
    // checks, so after a successful store that method stops asking the server.
    if (!ZVCache::sharedCache().storeDataOfTypeForPath(*body, ZVCacheDirectoryJSONData, kFavoritePath))
        ZVLog("[NETWORK_STATE] Favourites could not be stored");
}

void ZVDataSource::downloadOtherContent() {
    const auto& bundle = platform::Bundle::main();
    // Each switch is read on its own, so one service being off does not hold back the others.
    if (bundle.boolForInfoDictionaryKey("booksEnabled")) ZLBookManager::sharedManager().getAllBooksFromServer();
    if (bundle.boolForInfoDictionaryKey("customContentEnabled"))
        ZLCustomContentManager::sharedManager().getAllCustomContentFromServer();
    if (bundle.boolForInfoDictionaryKey("userFeedbackEnabled")) ZLUserReviewManager::sharedManager().getAllReviewsFromServer();
}

bool ZVDataSource::isNetworkReachable() {
    // Local cache data is bypassed because a cached answer would make the network look reachable
    // while the device is offline.
    platform::UrlRequest request(platform::Url(reachabilityProbeURL()),
                                 platform::UrlRequestCachePolicy::ReloadIgnoringLocalCacheData, kProbeTimeout);
    request.setKind(platform::RequestKind::Settings);
    // Any answer of the site, whatever its status, says the network is there (the probe's row).
    return ZVDownloadGate::fetch(ZVDownloadKind::ReachabilityProbe, request).accepted();
}

std::string ZVDataSource::reachabilityProbeURL() const {
    // The address is returned as a copy made under the lock, so a setReachabilityProbeURL call on
    // another thread cannot change it while the caller uses it.
    std::lock_guard<std::mutex> lock(lock_);
    return reachabilityProbeURL_;
}

void ZVDataSource::setReachabilityProbeURL(std::string url) {
    std::lock_guard<std::mutex> lock(lock_);
    reachabilityProbeURL_ = std::move(url);
}

// A new process's ZVDataSource (tests).
[[maybe_unused]] static const bool kDataSourceResetRegistered = platform::SharedInstances::registerReset(
    "ZVDataSource", platform::ResetStage::Network, &ZVDataSource::resetSharedInstanceForTesting);
