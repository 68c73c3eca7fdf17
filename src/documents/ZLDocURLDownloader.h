#pragma once
// Downloads one file of a resource list as an operation on the download manager's queue: the
// downloader of systems older than 7.0. Unlike the session downloader it takes only a status of
// 200 and only the MIME types the app settings allow, and checks the received length against the
// announced one.
//
// The body is written to "<final path>.part" and renamed into place only once it is whole, so a
// refused, cut, failed or cancelled download leaves nothing new at the path and an earlier copy
// intact; an answer of no bytes is a failure and leaves no empty file. The record's address is
// encoded for the request only when it is not encoded yet.
//
// Errors: "NSURLErrorDomain" with the HTTP status (a status other than 200);
// "com.zelvo.FileRestrictionError" 406 "File mime type restricted" (status 8 in the record);
// "com.zelvo.downloadError" 206 "File not downladed" (fewer bytes than announced, or none when no
// length was announced, or the file could not be written); "com.zelvo.networkError" 404 "File
// unavailable" (an announced length of 0 and no bytes); "com.zelvo.networkError" 599 "Network
// unreachable" (the connection failed while the network does not answer).
//
// `main` and the transfer run on the queue's thread; every report reaches the delegate on the
// main thread.

#include "documents/ZLDocumentDownloaderDelegate.h"
#include "platform/OperationQueue.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class ZLDocURLDownloader : public platform::Operation {
public:
    using Json = platform::Json;

    static constexpr double kRequestTimeout = 30;

    // `initWithParams:`: keeps a copy of the record.
    explicit ZLDocURLDownloader(const Json& record);
    ~ZLDocURLDownloader() override;

    void main() override;
    // A download cancelled while it waits reports downloadCancelled at once.
    void cancel() override;
    // Cancels the running download of `address` (compared once encoded for a request): reports
    // downloadCancelled and forgets the delegate.
    void cancelDownloadFor(const std::string& address);
    // Whether the app settings' allowed MIME types (any file kind) lack this exact type; every
    // type is restricted when the settings have no table.
    static bool isRestrictedMimeType(const std::string& mimeType);

    void setDelegate(std::weak_ptr<ZLDocumentDownloaderDelegate> delegate);
    // The record as the delegate gets it (status and size filled in at the end).
    Json downloadResourceInfo() const;

    long long totalFileSize() const { return mTotalFileSize.load(); }
    long long downloadedFileSize() const { return mDownloadedFileSize.load(); }

private:
    void reportProgress(float percent);
    void reportSucceeded(long long size);
    void reportFailed(int status, const platform::Error& error);
    void reportCancelled();
    std::shared_ptr<ZLDocumentDownloaderDelegate> takeDelegate(bool forget);
    // The record with its final status and size.
    Json endRecord(int status, long long size);

    mutable std::mutex mMutex;
    Json mRecord;
    std::weak_ptr<ZLDocumentDownloaderDelegate> mDelegate;
    std::optional<std::string> mRequestAddress;  // while the transfer runs
    std::atomic<bool> mReported{false};
    std::atomic<long long> mTotalFileSize{-1};
    std::atomic<long long> mDownloadedFileSize{0};
};
