/*
 * Fetches one file as a queue operation and settles its outcome in exactly one end report. main
 * works on a copy of the record, streams the body to a partial file, then puts the answer through
 * a fixed series of checks; the first that fails decides the error, and passing them all moves the
 * file into place. Cancellation may come from another thread while main runs, so the record, the
 * delegate and the current request address sit behind mMutex, and mReported lets only the first
 * end report through. Reports are built on the calling thread and posted to the main loop.
 */
#include "documents/ZLDocURLDownloader.h"

#include <cstdio>
#include <sys/stat.h>

#include "core/ZVAppSettingsManager.h"
#include "documents/ZLDatabaseManager.h"
#include "documents/ZLDocSessionDownloader.h"
#include "documents/ZLDocumentBody.h"
#include "networking/ZVDownloadGate.h"
#include "networking/ZVFailureWords.h"
#include "networking/ZVDataSource.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"

using platform::Json;

namespace {

const std::string kDownloadErrorDomain = "com.zelvo.downloadError";
const std::string kRestrictionErrorDomain = "com.zelvo.FileRestrictionError";
constexpr int ZLDownloadStatusRestricted = 8;

platform::Error described(const std::string& domain, long code, const std::string& description) {
    return platform::Error(domain, code, Json{{"NSLocalizedDescription", description}});
}

// Bytes of the file at `path`; 0 when there is none.
long long fileSize(const std::string& path) {
    struct stat info {};
    // Only a regular file has a size here; a directory at the path also gives 0, which main takes
    // as nothing received.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? static_cast<long long>(info.st_size) : 0;
}

}  // namespace

ZLDocURLDownloader::ZLDocURLDownloader(const Json& record) : mRecord(record) {
    setQueuePriority(platform::OperationQueuePriority::VeryHigh);
}

ZLDocURLDownloader::~ZLDocURLDownloader() = default;

void ZLDocURLDownloader::setDelegate(std::weak_ptr<ZLDocumentDownloaderDelegate> delegate) {
    std::lock_guard lock(mMutex);
    mDelegate = std::move(delegate);
}

Json ZLDocURLDownloader::downloadResourceInfo() const {
    std::lock_guard lock(mMutex);
    return mRecord;
}

// The table maps an extension to a list of types, but the extension is ignored: with {"pdf":
// ["application/pdf"]} a file of any name passes as "application/pdf", while "Application/PDF" is
// restricted because the comparison is exact. An empty table restricts everything.
bool ZLDocURLDownloader::isRestrictedMimeType(const std::string& mimeType) {
    const Json settings = ZVAppSettingsManager::sharedInstance().documentDownloadRestrictions();
    const Json* restrictions = settings.is_object() ? platform::dictionaryForKey(settings, "documentDownloadRestrictions") : nullptr;
    const Json* allowed = restrictions ? platform::dictionaryForKey(*restrictions, "allowedMimeTypes") : nullptr;
    if (!allowed) return true;
    for (const auto& [extension, types] : allowed->items()) {
        (void)extension;
        if (!types.is_array()) continue;
        for (const Json& type : types)
            if (type.is_string() && type.get<std::string>() == mimeType) return false;
    }
    return true;
}

// ---- The download ----------------------------------------------------------------------------------

void ZLDocURLDownloader::cancel() {
    // The flag is set before the state is looked at, so a main that starts in between still sees
    // it. Both may then try to report, and mReported drops the second. A running download gets no
    // report from here.
    platform::Operation::cancel();
    // A download still waiting in the queue never runs: it ends here, so that its list ends.
    if (!isExecuting() && !isFinished()) {
        ZVLog("[ZLDocURLDownloader] Operation cancelled");
        reportCancelled();
    }
}

void ZLDocURLDownloader::main() {
    const Json record = downloadResourceInfo();
    if (isCancelled()) {
        ZVLog("[ZLDocURLDownloader] Operation cancelled");
        reportCancelled();
        return;
    }
    const std::string address = platform::textForKey(record, kZLFileUrlKey);
    const auto path = platform::stringForKey(record, kZLFilePathKey);
    const auto requestAddress = ZLDocSessionDownloader::requestAddressFor(address);
    // Nothing has been written yet, so this exit has no partial file to remove.
    if (!path || path->empty() || !requestAddress) {
        reportFailed(ZLDownloadStatusFailed, described(kDownloadErrorDomain, 206, "File not downladed"));
        return;
    }
    {
        // Published only for the length of the transfer, so that cancelDownloadFor on another
        // thread can recognise the download by its address.
        std::lock_guard lock(mMutex);
        mRequestAddress = requestAddress;
    }

    platform::UrlRequest request(platform::Url(*requestAddress), platform::UrlRequestCachePolicy::ReloadIgnoringLocalCacheData,
                                 kRequestTimeout);
    request.setKind(platform::RequestKind::Document);
    // For "/docs/a.pdf" the body goes to "/docs/a.pdf.part", in the same directory as the final
    // file.
    const std::string partPath = *path + ZLDocSessionDownloader::kPartialSuffix;
    platform::SendOptions options;
    // cancel only sets a flag; this callback is how the running transfer learns of it.
    options.isCancelled = [this] { return isCancelled(); };
    options.destinationPath = partPath;
    // Bytes of an accepted (2xx) answer have arrived: a failure from here on is a cut transfer.
    bool accepted = false;
    // A body past what its kind can be stops on its way in.
    ZLDocumentBody::boundTransfer(request, options, *path, [this, &accepted](long long received, long long expected) {
        // accepted is a local captured by reference, so this callback must not run once
        // fetchToFile has returned.
        accepted = true;
        // Both sizes are atomics because their getters can be called from other threads meanwhile.
        // With 512 of 2048 bytes received, the report below is 25 percent.
        mDownloadedFileSize = received;
        mTotalFileSize = expected;
        // Without an announced length there is no share to report.
        if (expected > 0)
            reportProgress(static_cast<float>(received) / static_cast<float>(expected) * 100.0f);
    });
    const ZVJudgedAnswer answer = ZVDownloadGate::fetchToFile(ZVDownloadKind::Document, request, options, *path);
    {
        // From here on cancelDownloadFor finds no match and does nothing; a plain cancel is still
        // noticed by the check below.
        std::lock_guard lock(mMutex);
        mRequestAddress.reset();
    }
    const auto removePart = [&] { std::remove(partPath.c_str()); };

    // Cancellation is tested before everything else, because an aborted transfer also carries a
    // transport error and would otherwise be reported as a failure.
    const auto& transportError = answer.transportError();
    if (isCancelled() || (transportError && transportError->code == platform::URLErrorCancelled)) {
        // A cancellation noticed while data arrive ends the download without a report.
        removePart();
        return;
    }
    const platform::UrlResponse* response = answer.response() ? &*answer.response() : nullptr;
    // Tested before the transport error and the length, so a 500 whose body was cut short is still
    // reported as 500. A 204 or 206 ends here too.
    if (response && response->statusCode != 200) {
        removePart();
        reportFailed(ZLDownloadStatusFailed, platform::Error(platform::kURLErrorDomain, response->statusCode));
        return;
    }
    // Comes before the length check: a restricted type is reported as restricted even when its
    // body is incomplete.
    if (response && isRestrictedMimeType(response->mimeType)) {
        removePart();
        reportFailed(ZLDownloadStatusRestricted, described(kRestrictionErrorDomain, 406, "File mime type restricted"));
        return;
    }
    // -1 stands for an unknown length, also when there was no response at all.
    const long long announced = response ? response->expectedContentLength : -1;
    mTotalFileSize = announced;
    // Only a connection that brought neither a response nor any bytes ends here. One that broke
    // later falls through to the completeness check and is reported as 206.
    if (transportError && !response && !accepted) {
        removePart();
        // Any failure while the network does not answer is the one the manager knows.
        const platform::Error error = ZVDataSource::sharedInstance().isNetworkReachable()
                                          ? *transportError
                                          : described(kZLNetworkErrorDomain, kZLNoNetworkErrorCode, "Network unreachable");
        reportFailed(ZLDownloadStatusFailed, error);
        return;
    }
    // The answer was accepted: what arrived is checked against what was announced. A transfer cut
    // short, or a body that could not be written, is no whole file.
    const long long received = transportError ? 0 : fileSize(partPath);
    // After a transport error this is 0 whatever the partial file holds, replacing the count left
    // by the progress callback.
    mDownloadedFileSize = received;
    // With 1000 bytes announced, 1000 or more pass and 999 fail; with no announced length a single
    // byte is enough. An announced 0 passes with 0 received, which is why the next check is
    // needed.
    const bool whole = !transportError && ((announced != -1 && received >= announced) || (announced == -1 && received >= 1));
    if (!whole) {
        removePart();
        reportFailed(ZLDownloadStatusFailed, described(kDownloadErrorDomain, 206, "File not downladed"));
        return;
    }
    if (received == 0) {
        // An announced length of 0: nothing to keep, and no empty file that would count later.
        removePart();
        reportFailed(ZLDownloadStatusFailed, described(kZLNetworkErrorDomain, 404, "File unavailable"));
        return;
    }
    // The gate's own verdict is consulted after the checks above, so their more specific errors
    // win. The log gets its reason, the delegate gets the wording for its failure.
    if (!answer.accepted()) {
        ZVLog("[ZLDocURLDownloader] refused the answer for %s: %s", requestAddress->c_str(), answer.reason().c_str());
        removePart();
        reportFailed(ZLDownloadStatusFailed,
                     described(kDownloadErrorDomain, 206, ZVFailureWords::wordsFor(answer.failure()).detail()));
        return;
    }
    // The first step that touches the final path; it has to stay behind every check so that an
    // earlier copy is replaced only by a body that passed them.
    if (!platform::movePath(partPath, *path)) {
        removePart();
        reportFailed(ZLDownloadStatusFailed, described(kDownloadErrorDomain, 206, "File not downladed"));
        return;
    }
    reportSucceeded(received);
}

void ZLDocURLDownloader::cancelDownloadFor(const std::string& address) {
    {
        std::lock_guard lock(mMutex);
        // Both sides are compared in request form, so a caller may pass the address encoded or
        // not. The lock must be released before the calls below, since reportCancelled takes the
        // same non-recursive mutex again.
        if (!mRequestAddress || *mRequestAddress != ZLDocSessionDownloader::requestAddressFor(address)) return;
    }
    cancel();
    // cancel stays silent for an executing operation, so the report is made here.
    reportCancelled();
    setDelegate({});
}

// ---- Reports ---------------------------------------------------------------------------------------

std::shared_ptr<ZLDocumentDownloaderDelegate> ZLDocURLDownloader::takeDelegate(bool forget) {
    // End reports pass forget, so a later progress call finds no delegate. The strong pointer
    // returned keeps the delegate alive until the posted report has run.
    std::lock_guard lock(mMutex);
    auto delegate = mDelegate.lock();
    if (forget) mDelegate.reset();
    return delegate;
}

void ZLDocURLDownloader::reportProgress(float percent) {
    auto delegate = takeDelegate(false);
    if (!delegate) return;
    platform::runOnMain([delegate, percent] { delegate->downloadProgress(percent); });
}

// The copy is made under the same lock as the changes, so the delegate gets a consistent snapshot.
Json ZLDocURLDownloader::endRecord(int status, long long size) {
    std::lock_guard lock(mMutex);
    mRecord[kZLFileDownloadStatusKey] = status;
    mRecord[kZLFileSizeKey] = size;
    return mRecord;
}

void ZLDocURLDownloader::reportSucceeded(long long size) {
    // The exchange comes before the record is touched: a report that loses the race can't
    // overwrite the status or size set by the winner.
    if (mReported.exchange(true)) return;
    const Json record = endRecord(ZLDownloadStatusSucceeded, size);
    auto delegate = takeDelegate(true);
    if (delegate) platform::runOnMain([delegate, record] { delegate->downloadSucceeded(record); });
}

void ZLDocURLDownloader::reportFailed(int status, const platform::Error& error) {
    if (mReported.exchange(true)) return;
    ZVLog("[ZLDocURLDownloader] failed %s %ld", error.domain.c_str(), error.code);
    // The record is completed even if the delegate is gone, so downloadResourceInfo still shows
    // how the download ended. The size is 0 however much had arrived.
    const Json record = endRecord(status, 0);
    auto delegate = takeDelegate(true);
    if (delegate) platform::runOnMain([delegate, record, error] { delegate->downloadFailed(record, error); });
}

void ZLDocURLDownloader::reportCancelled() {
    if (mReported.exchange(true)) return;
    const Json record = endRecord(ZLDownloadStatusCancelled, 0);
    auto delegate = takeDelegate(true);
    if (delegate) platform::runOnMain([delegate, record] { delegate->downloadCancelled(record); });
}
