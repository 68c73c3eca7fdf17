/*
 * Takes one list of files from its start to its teardown, standing between a downloader that
 * reports to it and a delegate that it reports to. Each file that ends moves one from the
 * remaining count to the ended count, so their sum stays the size of the list. When nothing
 * remains, the end of the list is scheduled on the main loop and later file reports are dropped.
 * In the background the teardown waits for the session's events or for a timer that watches for
 * the foreground. Nothing here sets mListEnded back, so a manager serves a single list.
 */
#include "documents/ZLDocumentDownloadManager.h"

#include "documents/ZLDocSessionDownloader.h"
#include "documents/ZLDocURLDownloader.h"
#include "platform/OperationQueue.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/TextReplace.h"
#include "platform/ui/Application.h"

#include <cmath>

namespace {

// An inactive application counts as being in front; only the Background state delays the teardown.
bool appIsInBackground() {
    return platform::Application::shared().applicationState() == platform::ApplicationState::Background;
}

double now() { return platform::MainLoop::main().now(); }

// The system version as a number ("6.1" gives 6.1).
double systemVersionNumber() { return platform::doubleValue(platform::Application::shared().systemVersion()); }

}  // namespace

std::shared_ptr<ZLDocumentDownloadManager> ZLDocumentDownloadManager::initWithDelegate(
    std::weak_ptr<ZLDocumentDownloaderDelegate> delegate) {
    // The constructor is private, so make_shared cannot reach it. Ownership by a shared_ptr is
    // required, since shared_from_this and weak_from_this are used below.
    std::shared_ptr<ZLDocumentDownloadManager> manager(new ZLDocumentDownloadManager());
    manager->delegate = std::move(delegate);
    return manager;
}

std::shared_ptr<ZLDocumentDownloadManager> ZLDocumentDownloadManager::initWithDelegate(
    std::weak_ptr<ZLDocumentDownloaderDelegate> delegate, const std::string& downloadRequestUrl) {
    auto manager = initWithDelegate(std::move(delegate));
    manager->downloadReqUrl = downloadRequestUrl;
    return manager;
}

ZLDocumentDownloadManager::~ZLDocumentDownloadManager() {
    // Connection downloads still running stop at once; the queue waits for their threads.
    if (mConnectionQueue) mConnectionQueue->cancelAllOperations();
    if (mForegroundWatch) mForegroundWatch->invalidate();
    // Still set only when the teardown has not run, because tearDownDownloader empties this
    // pointer.
    if (docDownloader) {
        docDownloader->setDelegate({});
        docDownloader->invalidateSession();
    }
}

void ZLDocumentDownloadManager::downloadResources(const Json& records) {
    if (!records.is_array() || records.empty()) return;
    numberOfFilesToDownload = static_cast<long long>(records.size());
    numberOfFilesDownloaded = 0;
    timeIntervalSinceReferenceDate = now();
    // Compared as numbers, since as text "10.0" would sort before "7.0".
    if (systemVersionNumber() < 7.0) {
        if (!mConnectionQueue) {
            mConnectionQueue = std::make_unique<platform::OperationQueue>("ZLDocURLDownloader");
            mConnectionQueue->setMaxConcurrentOperationCount(5);
        }
        for (const auto& record : records) {
            auto download = std::make_shared<ZLDocURLDownloader>(record);
            // Weak, because the manager owns the queue that holds this operation; a strong pointer
            // back would form a cycle.
            download->setDelegate(weak_from_this());
            mConnectionQueue->addOperation(download);
        }
        ZVLog("count %lld", numberOfFilesToDownload);
        return;
    }
    if (!docDownloader) {
        docDownloader = std::make_shared<ZLDocSessionDownloader>(weak_from_this(),
                                                                 platform::replaceAll(downloadReqUrl, "http://", ""));
        docDownloader->downloadResources(records);
    }
    ZVLog("count %lld", numberOfFilesToDownload);
}

void ZLDocumentDownloadManager::downloadProgress(float fileProgress) {
    auto target = delegate.lock();
    if (!target) return;
    if (numberOfFilesToDownload == 1 && numberOfFilesDownloaded == 0) {
        target->downloadProgress(fileProgress);
        return;
    }
    // The remaining count shrinks as the ended count grows, so the total is constant. With 4
    // files, 1 ended and the current one at 50, the aggregate is 25 + 25 * 50 / 100 = 37.5.
    const long long total = numberOfFilesDownloaded + numberOfFilesToDownload;
    if (total <= 0) return;
    const float aggregate = static_cast<float>(static_cast<double>(numberOfFilesDownloaded) * 100.0 / static_cast<double>(total)) +
                            (100.0f / static_cast<float>(total)) * fileProgress / 100.0f;
    const auto whole = static_cast<long long>(std::trunc(aggregate));
    // 37.5 has the whole part 37 and waits for the second to pass; 40.2 goes through at once, as
    // does every value below 1, since 0 is a multiple of 4.
    if (whole % 4 != 0 && now() - timeIntervalSinceReferenceDate <= 1.0) return;
    timeIntervalSinceReferenceDate = now();
    // Files running side by side report different percentages, so the aggregate can drop; the
    // delegate then gets the previous highest value again.
    if (aggregate > progress) progress = aggregate;
    target->downloadProgress(progress);
}

void ZLDocumentDownloadManager::fileEnded() {
    ++numberOfFilesDownloaded;
    --numberOfFilesToDownload;
    if (numberOfFilesToDownload == 0 && !mListEnded) {
        mListEnded = true;
        // The captured pointer keeps the manager alive until the scheduled call has run.
        platform::runOnMain([self = shared_from_this()] { self->allResourceDownloaded(); });
    }
}

void ZLDocumentDownloadManager::downloadSucceeded(const Json& record) {
    // Holds the manager through the callback, in which the delegate may let go of its last
    // reference.
    auto self = shared_from_this();
    if (mListEnded) return;
    fileEnded();
    if (auto target = delegate.lock()) target->downloadSucceeded(record);
}

void ZLDocumentDownloadManager::downloadFailed(const Json& record, const platform::Error& error) {
    auto self = shared_from_this();
    if (mListEnded) return;
    fileEnded();
    if (auto target = delegate.lock()) target->downloadFailed(record, error);
    if (numberOfFilesToDownload > 0 && error.domain == kZLNetworkErrorDomain && error.code == kZLNoNetworkErrorCode)
        ZVLog("[ZLDocumentDownloadManager] downloadFailed due to network failure");
    ZVLog("[ZLDocumentDownloadManager] downloadFailed for url %s", platform::textForKey(record, kZLFileUrlKey).c_str());
}

void ZLDocumentDownloadManager::downloadCancelled(const Json& record) {
    auto self = shared_from_this();
    if (mListEnded) return;
    // A cancelled file has ended too: counting it lets the list end.
    fileEnded();
    if (auto target = delegate.lock()) target->downloadCancelled(record);
    ZVLog("[ZLDocumentDownloadManager] downloadCancelled url %s", platform::textForKey(record, kZLFileUrlKey).c_str());
}

void ZLDocumentDownloadManager::allResourceDownloaded() {
    auto self = shared_from_this();
    if (auto target = delegate.lock()) target->allResourceDownloaded();
    if (!appIsInBackground()) {
        tearDownDownloader();
        return;
    }
    // The session's background events would finish the teardown; a list of this session gets none
    // from the system, so the return to the foreground finishes it too.
    tearDownWhenBackInForeground();
}

void ZLDocumentDownloadManager::downloadFinishedInBackground() {
    // Background events can arrive while files remain; the downloader is still needed then.
    if (numberOfFilesToDownload == 0) tearDownDownloader();
}

void ZLDocumentDownloadManager::tearDownWhenBackInForeground() {
    if (mForegroundWatch) return;
    // Weak, so that the repeating timer does not prolong the manager's life; once the manager is
    // gone, the timer ends itself.
    std::weak_ptr<ZLDocumentDownloadManager> weak = weak_from_this();
    mForegroundWatch = platform::MainLoop::main().scheduleTimer(1.0, true, [weak](platform::Timer& timer) {
        auto self = weak.lock();
        if (!self) return timer.invalidate();
        if (appIsInBackground()) return;
        timer.invalidate();
        self->tearDownDownloader();
    });
}

void ZLDocumentDownloadManager::tearDownDownloader() {
    if (mForegroundWatch) {
        mForegroundWatch->invalidate();
        mForegroundWatch.reset();
    }
    // Both the session's events and the foreground timer can lead here, and mTornDown lets only
    // the first of them through.
    if (!mListEnded || mTornDown) return;
    mTornDown = true;
    // Moved out before the calls below, so a nested call finds the member empty while the
    // downloader lives to the end of this method.
    auto downloader = std::move(docDownloader);
    docDownloader.reset();
    if (downloader) {
        // Cleared before the session is invalidated, so that files stopped by it are not reported
        // back here.
        downloader->setDelegate({});
        downloader->invalidateSession();
    }
    // Told once: the request is over.
    if (auto target = delegate.lock()) target->informRequestHandlerAboutOperationCompletion();
}
