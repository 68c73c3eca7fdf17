#pragma once
// Every offline download is a list of resource records handed to one download manager. It hands
// the list to the downloader of the system version (connection downloads below 7.0, else the
// session downloader), counts the files as they end (succeeded,
// failed or cancelled), folds the progress of each file into one percentage for the list, passes
// that on at most when its whole part is a multiple of 4 or a second has passed (a list of one
// file passes every value), never lets it go down, and tells its delegate (a document manager)
// about each file and, once, about the end of the list.
//
// When the list ends in the foreground the downloader is torn down at once and the delegate hears
// informRequestHandlerAboutOperationCompletion. When it ends in the background the downloader
// stays until its session delivers its background events (downloadFinishedInBackground) or the
// application is back in the foreground, whichever comes first.
//
// Main thread only (the downloaders report there).

#include "documents/ZLDocumentDownloaderDelegate.h"

#include <memory>
#include <string>

class ZLDocSessionDownloader;
namespace platform {
class OperationQueue;
class Timer;
}

class ZLDocumentDownloadManager : public ZLDocumentDownloaderDelegate,
                                  public std::enable_shared_from_this<ZLDocumentDownloadManager> {
public:
    // `initWithDelegate:` and `initWithDelegate:downloadRequestUrl:`. The delegate is not kept
    // alive by the manager.
    static std::shared_ptr<ZLDocumentDownloadManager> initWithDelegate(std::weak_ptr<ZLDocumentDownloaderDelegate> delegate);
    static std::shared_ptr<ZLDocumentDownloadManager> initWithDelegate(std::weak_ptr<ZLDocumentDownloaderDelegate> delegate,
                                                                       const std::string& downloadRequestUrl);
    ~ZLDocumentDownloadManager() override;

    // Starts the list; an empty list does nothing at all.
    void downloadResources(const Json& records);
    // Downloads are cancelled through the downloader (cancelDownloadFor); these change nothing.
    void cancelDownloadForURL(const std::string& address) { (void)address; }
    void cancelAllDownloads() {}

    // From the downloader.
    void downloadProgress(float progress) override;
    void downloadSucceeded(const Json& record) override;
    void downloadFailed(const Json& record, const platform::Error& error) override;
    void downloadCancelled(const Json& record) override;
    void allResourceDownloaded() override;
    void downloadFinishedInBackground() override;

    std::weak_ptr<ZLDocumentDownloaderDelegate> delegate;
    // The page request that started the download; without "http://" the downloader's session id.
    std::string downloadReqUrl;
    std::shared_ptr<ZLDocSessionDownloader> docDownloader;
    long long numberOfFilesToDownload = 0;
    long long numberOfFilesDownloaded = 0;
    // The highest percentage passed on, and when (main loop clock) the list started or last
    // reported.
    float progress = 0;
    double timeIntervalSinceReferenceDate = 0;

private:
    ZLDocumentDownloadManager() = default;
    // Counts one ended file; schedules the end of the list when it was the last.
    void fileEnded();
    void tearDownDownloader();
    void tearDownWhenBackInForeground();
    bool mListEnded = false;
    bool mTornDown = false;
    std::shared_ptr<platform::Timer> mForegroundWatch;
    // Systems older than 7.0: one connection download per file, at most 5 at once.
    std::unique_ptr<platform::OperationQueue> mConnectionQueue;
};
