#pragma once
// Downloads one list of resource records, one transfer per file, each written to the local path
// its record names. The downloader of the download manager; it reports every file, and the
// progress of each, to its delegate on the main thread.
//
// Each transfer runs on a worker through the platform's HTTP client (http and https only,
// redirects included, TLS verified, 120 s without progress ends it). Only a complete 2xx answer
// with a body counts: the body is written to "<final path>.part" and renamed into place once
// whole and checked (ZLDocumentBody: what the file's kind says, within its size; a body past that
// size stops on its way in), so a failed, cut or refused transfer leaves nothing at the path and
// an earlier copy intact. A file already at the path counts as downloaded only when it passes the
// same check.
//
// A cancelled transfer (cancelDownloadFor, invalidateSession) reports downloadCancelled, so the
// manager counts it and the list still ends. Progress goes out when its whole percentage changes;
// an answer without a length reports no percentage.
//
// Main thread: every call. The workers post their reports to the main loop.

#include "documents/ZLDocumentDownloaderDelegate.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class ZLDocSessionDownloader {
public:
    using Json = platform::Json;

    static constexpr double kRequestTimeout = 120;
    // A body on its way is kept at "<final path>.part" (see ZLDocumentManager's recovery).
    static constexpr const char* kPartialSuffix = ".part";

    // `initWithDelegate:andSessionId:`; the delegate is not kept alive by the downloader.
    ZLDocSessionDownloader(std::weak_ptr<ZLDocumentDownloaderDelegate> delegate, std::string sessionId);
    // `initWithDelegate:` ("com.zelvo.BackgroundSession" names nothing that is kept).
    explicit ZLDocSessionDownloader(std::weak_ptr<ZLDocumentDownloaderDelegate> delegate);
    ~ZLDocSessionDownloader();
    ZLDocSessionDownloader(const ZLDocSessionDownloader&) = delete;
    ZLDocSessionDownloader& operator=(const ZLDocSessionDownloader&) = delete;

    // Adds the records and starts each (startDownloadInForeground).
    void downloadResources(const Json& records);
    void startDownloadInForeground();
    // With nothing: invalidateSession. With an address: cancels the transfer of that address.
    void cancelDownloadFor(const std::optional<std::string>& address);
    // Cancels every transfer; nothing more can start.
    void invalidateSession();

    // The identifier background events are matched by ("" when none).
    const std::string& sessionId() const { return mSessionId; }
    void setDelegate(std::weak_ptr<ZLDocumentDownloaderDelegate> delegate);
    // The completion handler of the session's background events.
    void setBackgroundSessionCompletionHandler(std::function<void()> handler);
    // The session has delivered all its background events: runs the kept handler and tells the
    // delegate downloadFinishedInBackground.
    void URLSessionDidFinishEventsForBackgroundURLSession();

    const Json& resourceArray() const { return mResourceArray; }
    // Set after each successful file.
    bool operationComplete() const;

    // The request of a record's address: encoded when not encoded yet, caches ignored, 120 s.
    static std::optional<std::string> requestAddressFor(const std::string& address);

    struct Core;

private:
    std::shared_ptr<Core> mCore;
    std::string mSessionId;
    Json mResourceArray = Json::array();
    size_t mStarted = 0;
    std::function<void()> mBackgroundSessionCompletionHandler;
};
