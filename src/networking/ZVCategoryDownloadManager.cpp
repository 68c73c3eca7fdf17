/*
 * Runs a batch of category downloads and tells one owner when the batch is done. A request first
 * looks in the content model and is queued only when articles are lacking or fetching is
 * incremental. Each queued download calls back from its own thread, where its end is counted and a
 * failure kept, and the end that brings both counts level notifies the owner. The fields shared by
 * these threads sit behind one non-recursive mutex, so methods that take it must not be called
 * while it is held.
 */
#include "networking/ZVCategoryDownloadManager.h"

#include "core/ZVDataSourceManager.h"
#include "networking/ZVCategoryDownloader.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"

using platform::Json;

ZVCategoryDownloadManager::ZVCategoryDownloadManager()
    : categoryOperationsQueue_(std::make_unique<platform::OperationQueue>("ZVCategoryDownloadManager")) {}

// The queue goes first: it lets its downloads end, and they find the manager gone.
ZVCategoryDownloadManager::~ZVCategoryDownloadManager() { categoryOperationsQueue_.reset(); }

// ---- Fields -----------------------------------------------------------------------------------------

std::optional<platform::Error> ZVCategoryDownloadManager::error() const {
    std::lock_guard<std::mutex> lock(lock_);
    return error_;
}

void ZVCategoryDownloadManager::setError(std::optional<platform::Error> error) {
    std::lock_guard<std::mutex> lock(lock_);
    error_ = std::move(error);
}

std::shared_ptr<ZVCategoryDownloadManagerDelegate> ZVCategoryDownloadManager::delegate() const {
    std::lock_guard<std::mutex> lock(lock_);
    // Null once the owner is gone, since only a weak reference is kept; tellDelegate then does
    // nothing.
    return delegate_.lock();
}

void ZVCategoryDownloadManager::setDelegate(const std::shared_ptr<ZVCategoryDownloadManagerDelegate>& delegate) {
    std::lock_guard<std::mutex> lock(lock_);
    delegate_ = delegate;
}

int ZVCategoryDownloadManager::numberOfRequest() const {
    std::lock_guard<std::mutex> lock(lock_);
    return numberOfRequest_;
}

int ZVCategoryDownloadManager::downloadedRequestNo() const {
    std::lock_guard<std::mutex> lock(lock_);
    return downloadedRequestNo_;
}

std::string ZVCategoryDownloadManager::categoryId() const {
    std::lock_guard<std::mutex> lock(lock_);
    return categoryId_;
}

void ZVCategoryDownloadManager::setCategoryId(std::string categoryId) {
    std::lock_guard<std::mutex> lock(lock_);
    categoryId_ = std::move(categoryId);
}

bool ZVCategoryDownloadManager::isIncremantalFetching() const {
    std::lock_guard<std::mutex> lock(lock_);
    return isIncremantalFetching_;
}

void ZVCategoryDownloadManager::setIsIncremantalFetching(bool value) {
    std::lock_guard<std::mutex> lock(lock_);
    isIncremantalFetching_ = value;
}

std::optional<platform::UrlRequest> ZVCategoryDownloadManager::categoryURL() const {
    std::lock_guard<std::mutex> lock(lock_);
    return categoryURL_;
}

void ZVCategoryDownloadManager::setCategoryURL(std::optional<platform::UrlRequest> request) {
    std::lock_guard<std::mutex> lock(lock_);
    categoryURL_ = std::move(request);
}

bool ZVCategoryDownloadManager::fetchAll() const {
    std::lock_guard<std::mutex> lock(lock_);
    return fetchAll_;
}

void ZVCategoryDownloadManager::setFetchAll(bool value) {
    std::lock_guard<std::mutex> lock(lock_);
    fetchAll_ = value;
}

// ---- Requests ---------------------------------------------------------------------------------------

void ZVCategoryDownloadManager::downloadCategoryForId(const std::string& categoryId) {
    setCategoryId(categoryId);
    // Decided by what this call queued: a download that already ended must not tell the owner twice.
    if (!requestCategoryObjectForID(categoryId)) tellDelegate();
}

bool ZVCategoryDownloadManager::requestCategoryObjectForID(const std::string& categoryId) {
    const auto category = ZVDataSourceManager::sharedInstance().getCategoryJsonWithID(categoryId);
    // A category the model does not hold is always requested. Incremental fetching skips the
    // check, so articles already kept do not stop a refresh.
    if (!isIncremantalFetching() && category && isArticlesPresentInCategory(*category, categoryId)) return false;
    {
        // Counted before queueing: a download that ended at once would otherwise compare 1 ended
        // with 0 requested, and the owner would not be told.
        std::lock_guard<std::mutex> lock(lock_);
        ++numberOfRequest_;
    }
    requestCategoryForId(categoryId, true);
    return true;
}

bool ZVCategoryDownloadManager::isArticlesPresentInCategory(const Json& category, const std::string& categoryId) {
    // A category's articles lie under a key equal to its own id: category "12" needs a non-empty
    // array under "12". An empty array counts as no articles.
    auto holdsArticles = [](const Json& dict, const std::string& id) {
        const Json* list = platform::objectForKey(dict, id);
        return list && list->is_array() && !list->empty();
    };
    if (holdsArticles(category, categoryId)) return true;
    // One subcategory with articles is enough, even when the category's own list is empty.
    if (const Json* subcats = platform::arrayForKey(category, "subcats"))
        for (const Json& sub : *subcats)
            if (const Json* cid = platform::objectForKey(sub, "cid"); cid && holdsArticles(sub, platform::textOf(*cid)))
                return true;
    return false;
}

// Does not raise numberOfRequest_ itself; the caller must have done so. With isRootCategory false
// the downloader reports its end but merges nothing into the model.
void ZVCategoryDownloadManager::requestCategoryForId(const std::string& categoryId, bool isRootCategory) {
    auto downloader = std::make_shared<ZVCategoryDownloader>();
    downloader->categoryId = categoryId;
    if (isRootCategory) downloader->rootCategoryId = categoryId;
    downloader->isRootCategory = isRootCategory;
    downloader->categoryURL = categoryURL();
    // Needs this manager to be owned by a shared_ptr. The downloader keeps only a weak reference,
    // so a queued download does not prolong the manager's life.
    downloader->setManager(shared_from_this());
    downloader->fetchAll = fetchAll();
    downloader->setQueuePriority(platform::OperationQueuePriority::VeryHigh);
    categoryOperationsQueue_->addOperation(downloader);
}

// ---- Answers of the downloads -----------------------------------------------------------------------

void ZVCategoryDownloadManager::categoryDownloadFinishForDownloader(ZVCategoryDownloader&) {
    downloadEnded(std::nullopt);
}

void ZVCategoryDownloadManager::categoryDownloadDidFailForDownloader(ZVCategoryDownloader& downloader) {
    std::optional<ZVFailure> failure = downloader.failure();
    // A refused answer brings its own failure; otherwise a transport error is wrapped as one.
    // Stored before downloadEnded, so the owner can read it when told.
    if (!failure && downloader.transportError()) failure = ZVFailure{ZVDownloadKind::Content, downloader.transportError()};
    if (failure) {
        std::lock_guard<std::mutex> lock(lock_);
        failure_ = std::move(failure);
    }
    // The fallback error matters: an empty optional would be counted as a success.
    downloadEnded(downloader.error().value_or(platform::Error("Zelvo-IPad", 0)));
}

std::optional<ZVFailure> ZVCategoryDownloadManager::failure() const {
    std::lock_guard<std::mutex> lock(lock_);
    return failure_;
}

void ZVCategoryDownloadManager::downloadEnded(const std::optional<platform::Error>& failure) {
    bool allEnded = false;
    {
        std::lock_guard<std::mutex> lock(lock_);
        ++downloadedRequestNo_;
        // A later success leaves an earlier error in place, so the batch still shows it.
        if (failure) error_ = failure;
        ZVLog(failure ? "categoryDownloadDidFailForDownloader - The DOWNLOADED COUNT IS %d"
                      : "categoryDownloadFinishForDownloader - The DOWNLOADED COUNT IS %d",
              downloadedRequestNo_);
        // Counting and comparing under one lock lets a single thread see the match: of three
        // requests, the ends numbered 1 and 2 stay silent and 3 notifies.
        allEnded = downloadedRequestNo_ == numberOfRequest_;
    }
    // The lock is released before the main thread is asked, so no download waits on it meanwhile.
    if (allEnded) tellDelegate();
}

void ZVCategoryDownloadManager::tellDelegate() {
    auto target = delegate();
    if (!target) return;
    // Holds the manager through the callback, even if the owner drops its last reference there.
    auto self = shared_from_this();
    platform::runOnMainAndWait([&] { target->categoryDataDownloadDidFinish(*self); });
}
