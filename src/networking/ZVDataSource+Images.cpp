// The facade's picture downloads: the queues by image type, the storing of finished pictures, the
// progress of a preload run and its end, the rewrite of content items to local copies and the
// deletion of a category's pictures.
//
// A preload run counts its pre-render pictures: each queued one adds to the pending count, each
// finished one (stored, found cached or failed) takes one off, and the run's progress is
// (total - pending) / total. When nothing is pending and the launch's ads step is done,
// "JSONImagesDownloaded" is posted once for the run.

#include "networking/ZVDataSource.h"

#include "core/KMURLCache.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "networking/ZVCategoryDownloader.h"
#include "networking/ZVImageDownloader.h"
#include "networking/ZVShellSeam.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ProgressView.h"

using platform::Json;
using platform::OperationQueue;
using platform::OperationQueuePriority;

namespace {

// Widths are the number of downloads a queue runs at once. The default one serves the sponsor and
// app-list icon queues.
constexpr int kCategoryImageQueueWidth = 2;
constexpr int kArticleImageQueueWidth = 5;
constexpr int kAdImageQueueWidth = 2;
constexpr int kDefaultQueueWidth = 4;
const std::string kDownloadProgressNotification = "DownloadProgressNotification";
const std::string kShowSync = "showSync";
const std::string kImageCachingReload = "ImageCaching_Reload";

bool usable(const std::optional<std::string>& url) { return url && !url->empty(); }

// Accepts strings only: a number or null counts as absent, so it can't be taken for a file
// address.
std::optional<std::string> textOf(const Json& dict, const char* key) {
    const Json* value = platform::objectForKey(dict, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

}  // namespace

// ---- Queues --------------------------------------------------------------------------------------

OperationQueue& ZVDataSource::lazyQueue(std::unique_ptr<OperationQueue>& slot, const char* name, int width) {
    // Doesn't lock by itself: the caller must hold `lock_`, as the slot is tested and filled here.
    // Name and width take effect only when the queue is made.
    if (!slot) {
        slot = std::make_unique<OperationQueue>(name);
        slot->setMaxConcurrentOperationCount(width);
    }
    return *slot;
}

// Null until the first ad picture is queued. The facade keeps ownership, so the caller must not
// delete the queue.
OperationQueue* ZVDataSource::mAdsJsonImageQueue() const {
    std::lock_guard<std::mutex> lock(lock_);
    return mAdsJsonImageQueue_.get();
}

void ZVDataSource::addDownloader(const std::shared_ptr<ZVImageDownloader>& operation, int imageType) {
    OperationQueue* queue = nullptr;
    {
        std::lock_guard<std::mutex> lock(lock_);
        switch (imageType) {
        case ZVCacheImageAd: queue = &lazyQueue(mAdsJsonImageQueue_, "ZVDataSource.adImages", kAdImageQueueWidth); break;
        case ZVCacheImageURLCache:
            queue = &lazyQueue(mArticleImgDownloadQueue_, "ZVDataSource.articleImages", kArticleImageQueueWidth);
            break;
        case ZVCacheImageSplash:
            queue = &lazyQueue(mCategoryImgDownloadQueue_, "ZVDataSource.categoryImages", kCategoryImageQueueWidth);
            break;
        // An unknown type is dropped without being queued, so the operation's completion block
        // doesn't run. The pre-render request settles its count itself for that reason.
        default: return;
        }
    }
    queue->addOperation(operation);
}

// Looks at the article and category queues only; the ad, sponsor and icon queues stay.
void ZVDataSource::cleanUpQueues() {
    // Queues without work go; the next picture makes them again. A queue is let go outside the
    // lock, so its threads end without holding the facade.
    std::unique_ptr<OperationQueue> articles;
    std::unique_ptr<OperationQueue> categories;
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (mArticleImgDownloadQueue_ && mArticleImgDownloadQueue_->operationCount() == 0)
            articles = std::move(mArticleImgDownloadQueue_);
        if (mCategoryImgDownloadQueue_ && mCategoryImgDownloadQueue_->operationCount() == 0)
            categories = std::move(mCategoryImgDownloadQueue_);
    }
    // The downloads that just ended may still be leaving their queue's thread: the queue ends
    // them off the main thread.
    if (articles || categories) {
        // Shared pointers, because the block captures by copy and a unique pointer can't be
        // copied.
        std::shared_ptr<OperationQueue> a(std::move(articles));
        std::shared_ptr<OperationQueue> c(std::move(categories));
        // The empty block has no work of its own: it exists to hold the queues and release them on
        // the global queue.
        platform::DispatchQueue::global().async([a, c] {});
    }
}

// ---- Requests ------------------------------------------------------------------------------------

void ZVDataSource::getImageWithURL(const std::optional<std::string>& url, int imageType, const ZVImageLocator& modelObject,
                                   bool isPrerenderType, const std::string& key) {
    if (!usable(url)) return;
    // An ordinary picture takes the uncounted path, and `key` is not passed on.
    if (!isPrerenderType) {
        getImageWithURL(url, imageType, modelObject);
        return;
    }
    // Outside a preload run a pre-render picture is neither counted nor downloaded.
    if (!mIsPreload.load()) return;
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    if (!defaults.objectForKey(kShowSync)) defaults.setString("1", kShowSync);
    platform::runOnMain([] { ZVShellSeam::runSpinAnimationOnView(true); });
    {
        std::lock_guard<std::mutex> lock(lock_);
        // Counted before queuing, so a picture that ends at once can't be taken off before it was
        // added. Clearing the flag lets the end of the run be announced again after this new
        // picture.
        ++noOfImagesDownloaded;
        mIsNotificationPosted = false;
    }
    auto operation = std::make_shared<ZVImageDownloader>();
    operation->setDelegate(shared_from_this());
    operation->setDataURL(*url);
    operation->imageType = imageType;
    operation->modelObject = modelObject;
    operation->imageReplaceKey = key;
    operation->isNeedToCheckCache = true;
    operation->isPreRenderType = true;
    operation->setQueuePriority(OperationQueuePriority::VeryHigh);
    // A pre-render picture whose download never runs (its queue was cancelled) still ends its
    // part of the run.
    std::weak_ptr<ZVImageDownloader> weak = operation;
    // Covers only cancelled downloads; the others are taken off in `imageDownloadDidFinish`.
    // `exchange(true)` returns the old value, so whichever of the two comes first takes the
    // picture off and the other does nothing.
    operation->setCompletionBlock([weak] {
        auto ended = weak.lock();
        if (!ended || !ended->isCancelled() || ended->preRenderCounted.exchange(true)) return;
        platform::runOnMain([] { ZVDataSource::sharedInstance().setPreloadFinishedForCancelled(); });
    });
    // `addDownloader` would drop such a type silently and the pending count would never reach 0.
    // With 3 pending, the count goes to 4 above and back to 3 here.
    if (imageType != ZVCacheImageAd && imageType != ZVCacheImageURLCache && imageType != ZVCacheImageSplash) {
        // Never downloaded: it ends at once.
        setPreloadFinishedForCancelled();
        return;
    }
    addDownloader(operation, imageType);
}

// Not part of the preload count. Its low priority lets waiting pre-render pictures in the same
// queue go first.
void ZVDataSource::getImageWithURL(const std::optional<std::string>& url, int imageType, const ZVImageLocator& modelObject) {
    if (!usable(url)) return;
    auto operation = std::make_shared<ZVImageDownloader>();
    operation->setDelegate(shared_from_this());
    operation->setDataURL(*url);
    operation->imageType = imageType;
    operation->modelObject = modelObject;
    operation->isNeedToCheckCache = true;
    operation->setQueuePriority(OperationQueuePriority::Low);
    addDownloader(operation, imageType);
}

void ZVDataSource::getAdJsonImageWithURL(const std::optional<std::string>& url, int imageType) {
    if (!usable(url)) return;
    // A cached ad picture is not requested, so it doesn't enter the ad count either.
    if (ZVCache::sharedCache().hasSplashImageForPath(url, ZVCacheImageAd)) return;
    ++mNumberOfAdsJsonImageDownloaded;
    auto operation = std::make_shared<ZVImageDownloader>();
    operation->setDelegate(shared_from_this());
    operation->setDataURL(*url);
    operation->imageType = imageType;
    operation->isNeedToCheckCache = true;
    operation->setQueuePriority(OperationQueuePriority::Low);
    addDownloader(operation, imageType);
}

// The result goes to the caller's delegate and not to the facade, so `imageDownloadDidFinish`
// below neither stores nor counts it.
void ZVDataSource::getSponserImageWithURL(const std::optional<std::string>& url, int /*imageType*/,
                                          const DelegatePtr& delegate) {
    if (!usable(url)) return;
    auto operation = std::make_shared<ZVImageDownloader>();
    operation->setDelegate(delegate);
    operation->setDataURL(*url);
    operation->isNeedToCheckCache = true;
    operation->isSponserImageType = true;
    // Held through the add as well: `lazyQueue` requires the lock, and `dropQueue` can't take the
    // queue away between making it and adding to it.
    std::lock_guard<std::mutex> lock(lock_);
    lazyQueue(sponserQueue_, "ZVDataSource.sponsor", kDefaultQueueWidth).addOperation(operation);
}

void ZVDataSource::clearSponserPageQueue() { dropQueue(sponserQueue_); }

void ZVDataSource::dropQueue(std::unique_ptr<OperationQueue>& slot) {
    std::shared_ptr<OperationQueue> queue;
    {
        std::lock_guard<std::mutex> lock(lock_);
        // The slot is empty from here on, so a request that comes now gets a new queue while the
        // old one is still ending.
        queue = std::move(slot);
    }
    if (!queue) return;
    // A running queue is cancelled first, so its download ends instead of being dropped mid-way;
    // it goes once its operations have left.
    queue->cancelAllOperations();
    // The wait happens on the global queue, so the caller doesn't block; the captured pointer
    // keeps the queue alive until its last operation has left.
    platform::DispatchQueue::global().async([queue] { queue->waitUntilAllOperationsAreFinished(); });
}

void ZVDataSource::getIconForURL(const std::optional<std::string>& url, const DelegatePtr& delegate, const Json& modelObject) {
    if (!usable(url)) return;
    // For an icon already on disk nothing is queued and the delegate isn't called, so the caller
    // has to take it from the cache itself.
    if (ZVCache::sharedCache().isFilePresentAtPath(*url)) return;
    auto operation = std::make_shared<ZVIconDownloader>();
    operation->setDelegate(delegate);
    operation->setDataURL(*url);
    operation->modelObject = modelObject;
    // Raised before the add, so an icon that finishes at once is already counted.
    incrementFilesToDownloadCount();
    mQueue_->addOperation(operation);
}

// Doesn't look in the cache first, unlike `getIconForURL`. The index travels on the operation,
// where the delegate can read it to place the picture.
void ZVDataSource::getImageWithURLForIndex(const std::optional<std::string>& url, const DelegatePtr& delegate, int index) {
    if (!usable(url)) return;
    auto operation = std::make_shared<ZVIconDownloader>();
    operation->setDelegate(delegate);
    operation->setDataURL(*url);
    operation->operationIndex = index;
    std::lock_guard<std::mutex> lock(lock_);
    lazyQueue(appListIconQueue_, "ZVDataSource.appListIcons", kDefaultQueueWidth).addOperation(operation);
}

void ZVDataSource::cancelSpringBoardImageOperation() { dropQueue(appListIconQueue_); }

// ---- Completion ----------------------------------------------------------------------------------

void ZVDataSource::preRenderImageEnded() {
    bool postNow = false;
    {
        std::lock_guard<std::mutex> lock(lock_);
        // Stops at 0, since a negative count would distort the progress.
        if (noOfImagesDownloaded > 0) --noOfImagesDownloaded;
        const int pending = noOfImagesDownloaded;
        if (pending == 0) mPreloadingFinished = true;
        // True at 0, 50, 100 and so on. From 51 pending to 50 there is just the log line; from 1
        // to 0 the end is announced too.
        if (pending % 50 == 0 && !mIsNotificationPosted) {
            ZVLog("intermediate image saving initiated...");
            if (pending == 0) {
                // Set under the lock together with the count, so two pictures ending at the same
                // time can't both announce the end.
                mIsNotificationPosted = true;
                postNow = true;
            }
        }
    }
    // Must come after the lock is released: `preloadProgress` takes the same non-recursive mutex.
    // The progress is also shown before the end is announced.
    displayProgressActivity();
    if (postNow) platform::runOnMain([] { ZVDataSource::sharedInstance().postImageDownloadNotification(); });
}

// Trusts the caller that the picture hasn't been taken off yet, since it gets no operation whose
// flag it could test.
void ZVDataSource::setPreloadFinishedForCancelled() {
    if (mIsPreload.load()) preRenderImageEnded();
}

void ZVDataSource::imageDownloadDidFinish(ZVImageDownloader& operation) {
    // A failed pre-render picture still counts as finished.
    if (mIsPreload.load() && operation.isPreRenderType && !operation.preRenderCounted.exchange(true)) preRenderImageEnded();

    const auto error = operation.error();
    if (error) {
        if (error->code == 100) {
            auto& defaults = platform::UserDefaults::standardUserDefaults();
            // Written only when not already set, which spares a write for each further failure of
            // this kind.
            if (!defaults.boolForKey(kImageCachingReload)) defaults.setBool(true, kImageCachingReload);
            ZVLog("\n --->> The error is %s\n", error->localizedDescription().c_str());
        }
    } else {
        const std::string url = operation.dataURL();
        const auto body = operation.responseData();
        // Stays false for a picture that came from the cache, since it is already there, and for
        // an empty body, which must not become a cached file.
        bool stored = false;
        switch (operation.imageType) {
        case ZVCacheImageSplash:
            if (!operation.isCachedImage && body && !body->empty())
                stored = ZVCache::sharedCache().storeImageData(body, url);
            break;
        case ZVCacheImageURLCache:
            if (!operation.isCachedImage && body && !body->empty())
                stored = KMURLCache::sharedCache().storeDataForURL(*body, url);
            break;
        case ZVCacheImageAd:
            if (mNumberOfAdsJsonImageDownloaded > 0) --mNumberOfAdsJsonImageDownloaded;
            if (!operation.isCachedImage && body && !body->empty())
                stored = ZVCache::sharedCache().storeAdImageData(body, url);
            break;
        default: break;
        }
        // The item now shows the local copy.
        if ((stored || operation.isCachedImage) && operation.modelObject.isSet() &&
            ZVCache::sharedCache().hasSplashImageForPath(url, operation.imageType)) {
            if (const auto local = ZVCache::sharedCache().getSplashImageKey(url, operation.imageType))
                updateModelObject(operation.modelObject, url, *local, operation.imageReplaceKey);
        }
    }
    // Runs after failures too, since a failed download can just as well be the last one in its
    // queue.
    cleanUpQueues();
}

// ---- Preload run ---------------------------------------------------------------------------------

void ZVDataSource::setPreloadFlag(bool) { mIsPreload = true; }

void ZVDataSource::setPreloadFinished(bool finished) { mPreloadingFinished = finished; }

int ZVDataSource::getPreloadedImageCount() const {
    std::lock_guard<std::mutex> lock(lock_);
    return noOfImagesDownloaded;
}

int ZVDataSource::preloadRunTotal() const {
    std::lock_guard<std::mutex> lock(lock_);
    return preloadTotal_;
}

// Fixes the run's total as the number pending at this moment, so call it once the run's pictures
// are queued. Those that ended earlier are not part of the total.
void ZVDataSource::setProgressCount() {
    {
        std::lock_guard<std::mutex> lock(lock_);
        mPreloadingFinished = false;
        preloadTotal_ = noOfImagesDownloaded;
    }
    // Outside the lock, because the progress calculation takes it again.
    platform::runOnMainAndWait([this] { displayProgressActivity(); });
}

double ZVDataSource::preloadProgress() const {
    std::lock_guard<std::mutex> lock(lock_);
    // Before a total is set, or when nothing was queued, the progress is 0 instead of a division
    // by zero.
    if (preloadTotal_ <= 0) return 0;
    const int pending = noOfImagesDownloaded;
    // With a total of 40 and 30 pending this gives 0.25; without the cast the integer division
    // would give 0.
    return static_cast<double>(preloadTotal_ - pending) / preloadTotal_;
}

// The value is computed once, so the bar and the notification show the same number. It waits for
// the main thread, so no caller may hold `lock_`: main-thread code that wants the lock would then
// block for good.
void ZVDataSource::displayProgressActivity() {
    const double progress = preloadProgress();
    platform::runOnMainAndWait([this, progress] {
        // With no view, or one that isn't a progress bar, only the notification goes out.
        if (auto bar = std::dynamic_pointer_cast<platform::ProgressView>(progressView)) bar->setProgress(progress);
        platform::NotificationCenter::defaultCenter().postNotificationName(kDownloadProgressNotification, this,
                                                                           Json{{"progress", progress}});
    });
}

// Announces the end of a run in which nothing is pending, such as one that queued no picture and
// so never reaches `preRenderImageEnded`.
void ZVDataSource::postPreloadingNotification() {
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (noOfImagesDownloaded > 0 || mIsNotificationPosted) return;
    }
    // While online, the templates must be cached first; offline there is no wait for them. The
    // flag is still unset at this point, so a later call can try again.
    if (ZVShellSeam::isInternetAvailable() && !ZVShellSeam::isQUollTemplateCachingFinished()) return;
    displayProgressActivity();
    // Set before posting, so a second call returns at the check above.
    mIsNotificationPosted = true;
    if (mIsPreload.load()) {
        ZVLog("postImageDownloadNotification postpreload datasource called");
        platform::runOnMain([] { ZVDataSource::sharedInstance().postImageDownloadNotification(); });
    }
}

// Doesn't look at `mIsNotificationPosted`, so it can bring out an announcement that was held back
// earlier by the ads step. Pending pictures still stop it.
void ZVDataSource::updateDownloadingStatus() {
    ZVLog("postImageDownloadNotification updatedownloadingstatus datasource called");
    platform::runOnMain([] { ZVDataSource::sharedInstance().postImageDownloadNotification(); });
}

// The last gate for the ways that lead here. A refused call isn't remembered, so it has to be made
// again once the pictures and the ads step are done.
void ZVDataSource::postImageDownloadNotification() {
    if (getPreloadedImageCount() > 0 || !ZVShellSeam::launchAdsDone()) return;
    ZVShellSeam::runSpinAnimationOnView(false);
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // Removing the key lets the next pre-render request set it anew.
    if (defaults.objectForKey(kShowSync)) defaults.removeObjectForKey(kShowSync);
    if (auto downloaded = ZVShellSeam::takeIssueDownloadOfTopScreen()) {
        defaults.setObject(*downloaded, "CatDownloaded");
        defaults.setBool(true, kIsImageDownloadedForCategory);
    }
    if (defaults.boolForKey(kIsImageDownloadInProgress)) defaults.setBool(false, kIsImageDownloadInProgress);
    // The defaults are written before the notification goes out, so observers that read them see
    // the finished state.
    defaults.synchronize();
    ZVLog("--->> image download notification...");
    platform::NotificationCenter::defaultCenter().postNotificationName(ZVJSONImagesPreloaded, this);
}

// Allows the end to be announced again without queuing a new picture.
void ZVDataSource::resetNotificationState() { mIsNotificationPosted = false; }

// ---- Content items -------------------------------------------------------------------------------

void ZVDataSource::updateModelObject(const ZVImageLocator& modelObject, const std::string& remoteURL,
                                     const std::string& localURL, const std::string& key) {
    // Without a key there is no field to rewrite, and an address that is already local needs no
    // change.
    if (key.empty() || remoteURL.find("file://localhost") != std::string::npos) return;
    // Works on a copy, so the operation's own locator keeps its values.
    ZVImageLocator target = modelObject;
    target.field = key;
    // These two fields hold longer text with addresses inside it, so the address is to be replaced
    // within the text and not the whole field.
    if (key == "desc" || key == "item_description") target.inText = true;
    ZVDataSourceManager::sharedInstance().pointAtLocalImage(target, remoteURL, localURL);
}

// Covers the category and its direct subcategories; it doesn't go down into further levels.
void ZVDataSource::removeCachedImagesFromTheCategories(const Json& category) {
    if (!category.is_object()) return;
    removeImagesFromCategory(category);
    if (const Json* subcats = platform::arrayForKey(category, "subcats"))
        for (const Json& sub : *subcats)
            if (sub.is_object()) removeImagesFromCategory(sub);
}

void ZVDataSource::removeImagesFromCategory(const Json& category) {
    auto& cache = ZVCache::sharedCache();
    cache.removeFileFromThePath(textOf(category, "category_image_url"), "category_image_url");
    const std::string id = platform::textForKey(category, "cid");
    // A category keeps its articles under its own id: with "cid" equal to "12" they are the array
    // at key "12". Without an id there is nothing to look up.
    if (const Json* articles = id.empty() ? nullptr : platform::arrayForKey(category, id)) removeImagesFromArticles(*articles);
}

// Deletes files only: the items themselves are not changed. The second argument of each removal
// names the field the address came from.
void ZVDataSource::removeImagesFromArticles(const Json& articles) {
    if (!articles.is_array()) return;
    auto& cache = ZVCache::sharedCache();
    for (const Json& item : articles) {
        if (!item.is_object()) continue;
        cache.removeFileFromThePath(textOf(item, "image_url"), "image_url");
        // One description can mention several files, and each is removed; a description without
        // any gives no list.
        if (auto files = ZVUtilities::getFileURLsForString(textOf(item, "item_description")))
            for (const auto& file : *files) cache.removeFileFromThePath(file, "item_description");
        if (const Json* details = platform::arrayForKey(item, "img_det")) {
            for (const Json& entry : *details) {
                // An entry that isn't an object is passed over, and the remaining ones are still
                // handled.
                if (!entry.is_object()) continue;
                const auto desc = textOf(entry, "desc");
                if (desc && !desc->empty())
                    if (auto files = ZVUtilities::getFileURLsForString(desc))
                        for (const auto& file : *files) cache.removeFileFromThePath(file, "desc");
                cache.removeFileFromThePath(textOf(entry, "link"), "link");
            }
        }
        // A single text that can yield several links, each with its own file to remove.
        const std::string viewer = platform::textForKey(item, "photoviewer");
        if (!viewer.empty())
            for (const auto& link : ZVUtilities::getPhotoViewerURL(viewer)) cache.removeFileFromThePath(link, "photoviewer");
    }
}
