#pragma once
// Downloads root categories for its owner (a screen, the application delegate, the offline
// download manager): queues one category download per request on its own queue, counts them,
// and tells its owner on the main thread once every queued download has ended. One manager
// serves one batch: its counts only grow.
//
// The owner is told with the manager's lock released, so downloads ending meanwhile never wait
// on a main thread that waits on them.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "networking/ZVFailureWords.h"
#include "networking/ZVLaunchAttempt.h"
#include "platform/Error.h"
#include "platform/OperationQueue.h"
#include "platform/UrlRequest.h"
#include "platform/Values.h"

class ZVCategoryDownloader;
class ZVCategoryDownloadManager;

class ZVCategoryDownloadManagerDelegate {
public:
    virtual ~ZVCategoryDownloadManagerDelegate() = default;
    // On the main thread; a failure shows in `manager.error()`.
    virtual void categoryDataDownloadDidFinish(ZVCategoryDownloadManager& manager) = 0;
};

class ZVCategoryDownloadManager : public std::enable_shared_from_this<ZVCategoryDownloadManager> {
public:
    ZVCategoryDownloadManager();
    ~ZVCategoryDownloadManager();
    ZVCategoryDownloadManager(const ZVCategoryDownloadManager&) = delete;
    ZVCategoryDownloadManager& operator=(const ZVCategoryDownloadManager&) = delete;

    // ---- Fields ---------------------------------------------------------------------------------
    platform::OperationQueue& categoryOperationsQueue() { return *categoryOperationsQueue_; }
    std::optional<platform::Error> error() const;
    void setError(std::optional<platform::Error> error);
    // What the last failed download met, for the failure's words: the answer the gate refused,
    // or the transfer's own error; absent when every download went well.
    std::optional<ZVFailure> failure() const;
    std::shared_ptr<ZVCategoryDownloadManagerDelegate> delegate() const;
    void setDelegate(const std::shared_ptr<ZVCategoryDownloadManagerDelegate>& delegate);
    int numberOfRequest() const;
    int downloadedRequestNo() const;
    std::string categoryId() const;
    void setCategoryId(std::string categoryId);
    bool isIncremantalFetching() const;
    void setIsIncremantalFetching(bool value);
    std::optional<platform::UrlRequest> categoryURL() const;
    void setCategoryURL(std::optional<platform::UrlRequest> request);
    bool fetchAll() const;
    void setFetchAll(bool value);
    // The launch attempt this manager was made in.
    ZVLaunchAttempt::Number launchAttempt() const { return launchAttempt_; }

    // ---- Requests -------------------------------------------------------------------------------
    // Requests the category when needed; tells the owner at once when nothing was queued.
    void downloadCategoryForId(const std::string& categoryId);
    // Queues a root download unless the category holds articles and fetching is not incremental.
    // Answers whether one was queued.
    bool requestCategoryObjectForID(const std::string& categoryId);
    static bool isArticlesPresentInCategory(const platform::Json& category, const std::string& categoryId);
    void requestCategoryForId(const std::string& categoryId, bool isRootCategory);

    // ---- Answers of the downloads (any thread) --------------------------------------------------
    void categoryDownloadFinishForDownloader(ZVCategoryDownloader& downloader);
    void categoryDownloadDidFailForDownloader(ZVCategoryDownloader& downloader);

private:
    void downloadEnded(const std::optional<platform::Error>& failure);
    void tellDelegate();

    std::unique_ptr<platform::OperationQueue> categoryOperationsQueue_;
    mutable std::mutex lock_;
    std::optional<platform::Error> error_;
    std::optional<ZVFailure> failure_;
    std::weak_ptr<ZVCategoryDownloadManagerDelegate> delegate_;
    int numberOfRequest_ = 0;
    int downloadedRequestNo_ = 0;
    std::string categoryId_;
    bool isIncremantalFetching_ = false;
    std::optional<platform::UrlRequest> categoryURL_;
    bool fetchAll_ = false;
    const ZVLaunchAttempt::Number launchAttempt_ = ZVLaunchAttempt::ofThisWork();
};
