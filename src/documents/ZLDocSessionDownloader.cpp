#include "documents/ZLDocSessionDownloader.h"

#include "documents/ZLDatabaseManager.h"
#include "documents/ZLDocumentBody.h"
#include "networking/ZVDownloadGate.h"
#include "networking/ZVFailureWords.h"
#include "platform/DispatchQueue.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Url.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

namespace {

using platform::Json;

long long nonEmptyFileSize(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return 0;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<long long>(size);
}

// A transfer that did not give the document, in the words table's words.
platform::Error transferError(const std::string& address, const ZVFailureText& words) {
    return platform::Error(platform::kURLErrorDomain, platform::URLErrorBadServerResponse,
                           Json{{"NSLocalizedDescription", words.detail()}, {"NSErrorFailingURLStringKey", address}});
}

}  // namespace

// What the workers share with the downloader: they outlive neither the reports nor the flags.
struct ZLDocSessionDownloader::Core {
    std::mutex mutex;
    std::weak_ptr<ZLDocumentDownloaderDelegate> delegate;
    std::atomic<bool> invalidated{false};
    std::atomic<bool> operationComplete{false};
    // One flag per started transfer, with its unescaped address.
    std::vector<std::pair<std::string, std::shared_ptr<std::atomic<bool>>>> transfers;

    std::shared_ptr<ZLDocumentDownloaderDelegate> currentDelegate() {
        std::lock_guard lock(mutex);
        return delegate.lock();
    }

    // Reports go to the main loop in the order the worker sends them.
    static void report(const std::shared_ptr<Core>& core, std::function<void(ZLDocumentDownloaderDelegate&)> call) {
        platform::runOnMain([core, call = std::move(call)] {
            if (auto delegate = core->currentDelegate()) call(*delegate);
        });
    }
};

namespace {

using Core = ZLDocSessionDownloader::Core;

Json withOutcome(Json record, int status, long long size) {
    record[kZLFileDownloadStatusKey] = status;
    record[kZLFileSizeKey] = size;
    return record;
}

void reportFailure(const std::shared_ptr<Core>& core, const Json& record, const platform::Error& error) {
    ZVLog("[ZLDocumentDownloader URLSession] failed %s", error.localizedDescription().c_str());
    Core::report(core, [record = withOutcome(record, ZLDownloadStatusFailed, 0), error](ZLDocumentDownloaderDelegate& d) {
        d.downloadFailed(record, error);
    });
}

void reportCancelled(const std::shared_ptr<Core>& core, const Json& record) {
    Core::report(core, [record = withOutcome(record, ZLDownloadStatusCancelled, 0)](ZLDocumentDownloaderDelegate& d) {
        d.downloadCancelled(record);
    });
}

// One transfer, on a worker.
void transfer(const std::shared_ptr<Core>& core, const Json& record, const std::shared_ptr<std::atomic<bool>>& cancelled) {
    const std::string address = platform::textForKey(record, kZLFileUrlKey);
    const auto path = platform::stringForKey(record, kZLFilePathKey);
    const auto isCancelled = [core, cancelled] { return core->invalidated.load() || cancelled->load(); };
    if (isCancelled()) return reportCancelled(core, record);
    const auto requestAddress = ZLDocSessionDownloader::requestAddressFor(address);
    if (!path || path->empty() || !requestAddress) {
        return reportFailure(core, record, transferError(address, ZVFailureWords::wordsFor(ZVLocalFailure::DocumentWithoutAddress)));
    }

    platform::UrlRequest request(platform::Url(*requestAddress), platform::UrlRequestCachePolicy::ReloadIgnoringLocalCacheData,
                                 ZLDocSessionDownloader::kRequestTimeout);
    request.setKind(platform::RequestKind::Document);
    platform::SendOptions options;
    options.isCancelled = isCancelled;
    // The body lands beside the final path and takes its place only once it is whole and checked:
    // a record reaches "succeeded" only with the file in place, and a killed run leaves a ".part"
    // that the next run removes.
    const std::string partPath = *path + ZLDocSessionDownloader::kPartialSuffix;
    options.destinationPath = partPath;
    int lastPercent = -1;
    // A body past what its kind can be stops on its way in.
    ZLDocumentBody::boundTransfer(request, options, *path, [core, &lastPercent](long long received, long long expected) {
        if (expected <= 0) return;
        const auto progress = static_cast<float>(static_cast<double>(received) * 100.0 / static_cast<double>(expected));
        const int percent = static_cast<int>(progress);
        if (percent == lastPercent) return;
        lastPercent = percent;
        Core::report(core, [progress](ZLDocumentDownloaderDelegate& d) { d.downloadProgress(progress); });
    });
    const ZVJudgedAnswer answer = ZVDownloadGate::fetchToFile(ZVDownloadKind::Document, request, options, *path);
    // The body takes the file's place, or the reason why not. Whatever ends but success removes
    // the body before anyone hears of the end.
    bool stopped = false;
    std::optional<platform::Error> failure;
    long long size = 0;
    if (const auto& error = answer.transportError()) {
        stopped = error->domain == platform::kURLErrorDomain && error->code == platform::URLErrorCancelled;
        failure = *error;
    } else if (!answer.accepted()) {
        // An error status, an empty answer (no document: it must not count as one at the next
        // request) or an answer that is not the document.
        ZVLog("[ZLDocumentDownloader URLSession] refused the answer for %s: %s", address.c_str(), answer.reason().c_str());
        failure = transferError(address, ZVFailureWords::wordsFor(answer.failure()));
    } else if (size = nonEmptyFileSize(partPath); size == 0) {
        failure = transferError(address, ZVFailureWords::wordsFor(
                                             ZVFailure{ZVDownloadKind::Document, std::nullopt, answer.statusCode(), ZVRefusal::Empty}));
    } else if (isCancelled()) {
        stopped = true;
    } else if (!platform::movePath(partPath, *path)) {
        failure = transferError(address, ZVFailureWords::wordsFor(ZVLocalFailure::DocumentNotPlaced));
    }
    if (stopped || failure) {
        std::remove(partPath.c_str());
        if (stopped) return reportCancelled(core, record);
        return reportFailure(core, record, *failure);
    }
    core->operationComplete = true;
    Core::report(core, [record = withOutcome(record, ZLDownloadStatusSucceeded, size)](ZLDocumentDownloaderDelegate& d) {
        d.downloadSucceeded(record);
    });
}

}  // namespace

ZLDocSessionDownloader::ZLDocSessionDownloader(std::weak_ptr<ZLDocumentDownloaderDelegate> delegate, std::string sessionId)
    : mCore(std::make_shared<Core>()), mSessionId(std::move(sessionId)) {
    mCore->delegate = std::move(delegate);
}

ZLDocSessionDownloader::ZLDocSessionDownloader(std::weak_ptr<ZLDocumentDownloaderDelegate> delegate)
    : ZLDocSessionDownloader(std::move(delegate), std::string()) {}

ZLDocSessionDownloader::~ZLDocSessionDownloader() {
    // Transfers still running end at once and report to nobody.
    setDelegate({});
    mCore->invalidated = true;
    ZVLog("[ZLDocSessionDownloader] dealloc");
}

void ZLDocSessionDownloader::setDelegate(std::weak_ptr<ZLDocumentDownloaderDelegate> delegate) {
    std::lock_guard lock(mCore->mutex);
    mCore->delegate = std::move(delegate);
}

bool ZLDocSessionDownloader::operationComplete() const { return mCore->operationComplete.load(); }

std::optional<std::string> ZLDocSessionDownloader::requestAddressFor(const std::string& address) {
    const auto unescaped = platform::removingPercentEncoding(address);
    // Not encoded yet (removing escapes changes nothing): encode it for the request.
    std::string text = unescaped && *unescaped == address
                           ? platform::addingPercentEncoding(address, platform::CharacterSet::urlQueryAllowed())
                           : address;
    const platform::Url url(text);
    const auto scheme = url.scheme();
    if (!scheme || (*scheme != "http" && *scheme != "https")) return std::nullopt;
    return text;
}

void ZLDocSessionDownloader::downloadResources(const Json& records) {
    if (!records.is_array()) return;
    for (const auto& record : records) mResourceArray.push_back(record);
    startDownloadInForeground();
}

void ZLDocSessionDownloader::startDownloadInForeground() {
    for (; mStarted < mResourceArray.size(); ++mStarted) {
        const Json record = mResourceArray[mStarted];
        const auto path = platform::stringForKey(record, kZLFilePathKey);
        // A file kept before is the document only when it still is what its kind says.
        if (path && nonEmptyFileSize(*path) > 0 && ZLDocumentBody::refusalOf(*path, *path, "").empty()) {
            const long long size = nonEmptyFileSize(*path);
            Core::report(mCore, [record = withOutcome(record, ZLDownloadStatusSucceeded, size)](ZLDocumentDownloaderDelegate& d) {
                d.downloadSucceeded(record);
            });
            continue;
        }
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        {
            std::lock_guard lock(mCore->mutex);
            const std::string address = platform::textForKey(record, kZLFileUrlKey);
            mCore->transfers.emplace_back(platform::removingPercentEncoding(address).value_or(address), cancelled);
        }
        platform::DispatchQueue::global(platform::DispatchQueue::Priority::High)
            .async([core = mCore, record, cancelled] { transfer(core, record, cancelled); });
    }
}

void ZLDocSessionDownloader::cancelDownloadFor(const std::optional<std::string>& address) {
    if (!address) return invalidateSession();
    const std::string wanted = platform::removingPercentEncoding(*address).value_or(*address);
    std::lock_guard lock(mCore->mutex);
    for (auto& [transferAddress, flag] : mCore->transfers)
        if (transferAddress == wanted) *flag = true;
}

void ZLDocSessionDownloader::invalidateSession() { mCore->invalidated = true; }

void ZLDocSessionDownloader::setBackgroundSessionCompletionHandler(std::function<void()> handler) {
    mBackgroundSessionCompletionHandler = std::move(handler);
}

void ZLDocSessionDownloader::URLSessionDidFinishEventsForBackgroundURLSession() {
    ZVLog("URLSessionDidFinishEventsForBackgroundURLSession::");
    if (!mBackgroundSessionCompletionHandler) return;
    auto handler = std::move(mBackgroundSessionCompletionHandler);
    mBackgroundSessionCompletionHandler = nullptr;
    // The handler may tear this downloader down: what follows uses its own copies.
    const auto core = mCore;
    const std::string sessionId = mSessionId;
    handler();
    if (auto delegate = core->currentDelegate()) delegate->downloadFinishedInBackground();
    ZVLog("URLSessionDidFinishEventsForBackgroundURLSession:: completionHandler called \n%s", sessionId.c_str());
}
