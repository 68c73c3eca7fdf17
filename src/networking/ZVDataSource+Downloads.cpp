// The facade's template, all-templates, template-attribute and articles requests.

#include "networking/ZVAllTemplateDownloader.h"
#include "networking/ZVArticlesDownloader.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVTemplateAttributeDownloader.h"

using platform::OperationQueue;
using platform::OperationQueuePriority;

namespace {
// At most two article downloads run at the same time.
constexpr int kArticlesQueueWidth = 2;
}

void ZVDataSource::getAllTemplateForURL(const std::string& url,
                                        const std::shared_ptr<ZVAllTemplateDownloaderDelegate>& delegate) {
    auto operation = std::make_shared<ZVAllTemplateDownloader>();
    operation->setDataURL(url);
    operation->setAllTemplateDelegate(delegate);
    {
        // Both counts rise before the operation is queued, so a download that ends at once is
        // already included in them.
        std::lock_guard<std::mutex> lock(lock_);
        ++noOfTemplatesDownloaded_;
        ++filesToDownloadCount_;
    }
    queueOperation(*mQueue_, operation, OperationQueuePriority::Normal);
}

// Uses a queue of its own with a width of one, so attribute requests don't overlap each other and
// don't take a place in `mQueue_`.
void ZVDataSource::requestTemplateAttributeForContent(const std::optional<std::string>& content,
                                                      const std::shared_ptr<ZVTemplateAttributeDownloaderDelegate>& delegate,
                                                      const std::optional<std::string>& templateName, int templateType) {
    auto operation = std::make_shared<ZVTemplateAttributeDownloader>();
    operation->setAttributeDelegate(delegate);
    operation->templateString = content;
    operation->templateName = templateName;
    operation->templateType = templateType;
    operation->setQueuePriority(OperationQueuePriority::Normal);
    OperationQueue* queue = nullptr;
    {
        std::lock_guard<std::mutex> lock(lock_);
        // Made on first use. The lock keeps two simultaneous first requests from each making a
        // queue.
        if (!templateAttributeDownloaderQueue_) {
            templateAttributeDownloaderQueue_ = std::make_unique<OperationQueue>("ZVDataSource.templateAttribute");
            templateAttributeDownloaderQueue_->setMaxConcurrentOperationCount(1);
        }
        queue = templateAttributeDownloaderQueue_.get();
    }
    // Added after the lock is released, so an operation that starts at once doesn't find the
    // facade locked by this call.
    queue->addOperation(operation);
}

// Takes no delegate: the operation reports its end to the facade through `reportToFacade`.
void ZVDataSource::requestCategoryForId(const std::string& categoryId, const std::string& rootCategoryId,
                                        bool isRootCategory) {
    auto operation = std::make_shared<ZVArticlesDownloader>();
    operation->categoryId = categoryId;
    operation->rootCategoryId = rootCategoryId;
    operation->isRootCategory = isRootCategory;
    operation->setQueuePriority(OperationQueuePriority::VeryHigh);
    // A download cancelled before it ran still ends the request it stands for.
    std::weak_ptr<ZVArticlesDownloader> weak = operation;
    // The block is stored in the operation itself; a strong pointer in it would make the operation
    // keep itself alive.
    operation->setCompletionBlock([weak] {
        if (auto ended = weak.lock()) ended->reportToFacade(false);
    });
    // Registered before queuing, so the request is already known when its end is reported, even if
    // that happens immediately.
    addArticlesRequest();
    OperationQueue* queue = nullptr;
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (!mArticlesDownloadQueue_) {
            mArticlesDownloadQueue_ = std::make_unique<OperationQueue>("ZVDataSource.articles");
            mArticlesDownloadQueue_->setMaxConcurrentOperationCount(kArticlesQueueWidth);
        }
        queue = mArticlesDownloadQueue_.get();
    }
    queue->addOperation(operation);
}
