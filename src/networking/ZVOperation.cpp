/*
 * Runs one download and keeps its state for the subclass and for other threads. startConnection
 * fetches through the gate, waits, and then either calls the failure callback or feeds the
 * response, data and finish callbacks in that order. The gate's verdict is stored before the data
 * is delivered, and judgeAnswer later takes it; a refusal becomes failure_, and failUnlessAccepted
 * sets error_ as well. mutex_ guards the stored answer, errors and delegate and is not recursive,
 * so callbacks and locking accessors are called outside it. Stopping works through flags that the
 * transfer and the wait poll.
 */
#include "networking/ZVOperation.h"

#include <condition_variable>
#include <utility>

#include "core/ZVUtilities.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVPlatformRequest.h"
#include "networking/ZVShellSeam.h"
#include "platform/DispatchQueue.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/RunEnd.h"
#include "platform/ui/Application.h"

namespace {

// The status bar's indicator belongs to the screen: it is switched on the main thread.
void setNetworkActivityIndicator(bool on) {
    platform::runOnMain([on] { platform::Application::shared().setNetworkActivityIndicatorVisible(on); });
}

// A transfer handed to a worker while the main loop turns.
struct Transfer {
    // The waiting thread and the worker both own this through a shared_ptr, so a worker that
    // finishes after the wait was given up still has somewhere to write.
    std::mutex mutex;
    std::optional<ZVJudgedAnswer> answer;
};

}  // namespace

ZVOperation::ZVOperation() = default;

ZVOperation::~ZVOperation() {
    if (cancelObserver_) platform::NotificationCenter::defaultCenter().removeObserver(*cancelObserver_);
}

std::shared_ptr<ZVOperationDelegate> ZVOperation::delegate() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return delegate_.lock();
}

void ZVOperation::setDelegate(const std::shared_ptr<ZVOperationDelegate>& delegate) {
    std::lock_guard<std::mutex> lock(mutex_);
    delegate_ = delegate;
}

void ZVOperation::clearDelegate() {
    std::lock_guard<std::mutex> lock(mutex_);
    delegate_.reset();
}

std::optional<std::string> ZVOperation::responseData() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Copies the whole body while holding the lock; sharedResponseData hands out only the pointer.
    return responseData_ ? std::optional<std::string>(*responseData_) : std::nullopt;
}

std::shared_ptr<const std::string> ZVOperation::sharedResponseData() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return responseData_;
}

std::optional<platform::Error> ZVOperation::error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

void ZVOperation::setError(std::optional<platform::Error> error) {
    std::lock_guard<std::mutex> lock(mutex_);
    error_ = std::move(error);
}

std::string ZVOperation::dataURL() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dataURL_;
}

void ZVOperation::setDataURL(std::string url) {
    std::lock_guard<std::mutex> lock(mutex_);
    dataURL_ = std::move(url);
}

std::optional<platform::UrlRequest> ZVOperation::dataURLConnection() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dataURLConnection_;
}

void ZVOperation::main() {
    // An operation already registered returns here, so a second call cannot replace the token and
    // leave the first observer without anyone to remove it.
    if (!listensForCancelNotification() || cancelObserver_) return;
    // The observer holds the operation weakly: a notification after the operation is gone does nothing.
    std::weak_ptr<platform::Operation> weak = weak_from_this();
    cancelObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        kCancelOperationNotification, nullptr, [weak](const platform::Notification& notification) {
            if (auto self = std::static_pointer_cast<ZVOperation>(weak.lock())) self->cancelOperation(notification);
        });
}

// Only sets the flag. shouldStop() then turns true, which the transfer's isCancelled check and the
// wait in startConnection both look at.
void ZVOperation::cancelOperation(const platform::Notification&) { setIsFinishedOperation(true); }

// Keeps two errors: the transport's own in transportError_, and in error_ the general one for
// screens, chosen by reachability at this moment. The locked block ends before setError, which
// takes mutex_ itself and would deadlock inside it.
void ZVOperation::connectionDidFailWithError(const platform::Error& error) {
    setNetworkActivityIndicator(false);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        transportError_ = error;
    }
    const bool reachable = ZVShellSeam::isReachable();
    setError(ZVPlatformRequest::downloadError(reachable));
}

void ZVOperation::throwErrorMessage(const std::string&) {}

void ZVOperation::connectionDidReceiveResponse(const platform::UrlResponse& response) {
    setNetworkActivityIndicator(true);
    responseStatusCode_.store(response.statusCode);
    // The buffer is replaced rather than cleared, so readers still holding the previous answer
    // through sharedResponseData keep it unchanged.
    std::lock_guard<std::mutex> lock(mutex_);
    responseMimeType_ = response.mimeType;
    responseAnnouncedLength_ = response.expectedContentLength;
    // Only the bytes of the last response count.
    responseData_ = std::make_shared<std::string>();
}

void ZVOperation::connectionDidReceiveData(const std::string& data) { appendResponseData(data); }

void ZVOperation::connectionDidFinishLoading() { setNetworkActivityIndicator(false); }

// Copy on write: a use count above 1 means a reader holds the buffer, so the bytes go to a private
// copy. No new reader can appear between check and append, because sharedResponseData needs the
// same lock; one that lets go meanwhile costs only a needless copy.
void ZVOperation::appendResponseData(const std::string& data) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!responseData_) responseData_ = std::make_shared<std::string>();
    else if (responseData_.use_count() > 1) responseData_ = std::make_shared<std::string>(*responseData_);
    responseData_->append(data);
}

std::string ZVOperation::responseMimeType() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return responseMimeType_;
}

long long ZVOperation::responseAnnouncedLength() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return responseAnnouncedLength_;
}

ZVGateVerdict ZVOperation::judgeAnswer(ZVDownloadKind kind, const std::string& body, const char* what) {
    // Gathered before the lock below is taken, as these accessors lock mutex_ themselves.
    ZVDownloadAnswer answer{responseStatusCode(), responseMimeType(), body, responseAnnouncedLength(), dataURL()};
    std::optional<ZVGateVerdict> fromTransfer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The stored verdict serves once: exchange empties it, so a second call for the same
        // answer judges `body` anew. A verdict of another kind stays where it is and `body` is
        // judged as the kind asked for.
        if (transferVerdict_ && transferKind_ == kind) fromTransfer = std::exchange(transferVerdict_, std::nullopt);
    }
    ZVGateVerdict judged = fromTransfer ? std::move(*fromTransfer) : ZVDownloadGate::judge(kind, answer);
    if (!judged.accepted()) {
        const ZVFailure failure{kind, std::nullopt, answer.status, judged.refusal};
        ZVLog("[NETWORK_STATE] %s refused for URL - %s: %s (%s; %zu bytes)", what, dataURL().c_str(),
              ZVFailureWords::wordsFor(failure).detail().c_str(), judged.reason.c_str(), body.size());
        // Noted under the attempt this operation was made in, not the one the calling thread works
        // for now. The census lock is released again before mutex_ is taken, so the two are not
        // held together.
        ZVLaunchTransfers::noteFailure(launchAttempt(), failure);
        std::lock_guard<std::mutex> lock(mutex_);
        failure_ = failure;
    }
    return judged;
}

// Stores the failure for this operation only; unlike judgeAnswer it neither logs it nor notes it
// for the launch attempt.
void ZVOperation::keepFailure(const ZVFailure& failure) {
    std::lock_guard<std::mutex> lock(mutex_);
    failure_ = failure;
}

std::optional<ZVFailure> ZVOperation::failure() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

std::optional<platform::Error> ZVOperation::transportError() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return transportError_;
}

std::optional<ZVFailure> ZVOperation::failureToTell() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The most telling cause comes first. After a failed transfer both transportError_ and error_
    // are set, and the transport's error is the one told.
    if (failure_) return failure_;
    if (transportError_) return ZVFailure{transferKind_, transportError_};
    if (error_) return ZVFailure{transferKind_, error_};
    return std::nullopt;
}

bool ZVOperation::failUnlessAccepted(ZVDownloadKind kind, const std::string& body, const char* what,
                                     ZVGateVerdict* verdict) {
    ZVGateVerdict judged = judgeAnswer(kind, body, what);
    // Read before the verdict is moved out to the caller.
    const bool refused = !judged.accepted();
    // An answer did arrive, so `true` is passed whatever the network does now: the error is the
    // parse error, not the one for no connection.
    if (refused) setError(ZVPlatformRequest::downloadError(true));
    if (verdict) *verdict = std::move(judged);
    return refused;
}

void ZVOperation::reportFileDownloaded(bool onMainThread) {
    // countsInBatch comes first, so a kind that does not count leaves the flag alone. exchange
    // sets and tests in one step: when two threads report the same end, one sees false and counts,
    // the other returns.
    if (!countsInBatch() || fileReported_.exchange(true)) return;
    if (onMainThread) {
        platform::runOnMain([] { ZVDataSource::sharedInstance().updateFileDownloadedCount(); });
    } else {
        ZVDataSource::sharedInstance().updateFileDownloadedCount();
    }
}

void ZVOperation::reportTemplateDownloaded() {
    if (!countsAsTemplate() || templateReported_.exchange(true)) return;
    ZVDataSource::sharedInstance().updateTemplateDownloadedCount();
}

void ZVOperation::reportEndedToCounters() {
    reportFileDownloaded();
    reportTemplateDownloaded();
}

// The request is stored first, so dataURLConnection shows it even when the operation was stopped
// before anything was sent. The call blocks until the transfer ends or is given up, and needs the
// operation to be owned by a shared_ptr, since it calls shared_from_this.
void ZVOperation::startConnection(ZVDownloadKind kind, platform::UrlRequest request) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dataURLConnection_ = request;
    }
    if (shouldStop()) return;

    auto self = std::static_pointer_cast<ZVOperation>(shared_from_this());
    platform::SendOptions options;
    // A cancel or "CancelOperation" stops the transfer itself, not only the waiting.
    // One waited for on the main thread also stops when the run leaves its waits behind.
    const bool waitedOnMain = platform::MainLoop::main().isMainThread();
    // The weak pointer lets a transfer outlive its operation without keeping it alive; once the
    // operation is gone the check answers cancelled. waitedOnMain is settled beforehand on the
    // starting thread, because this check may run on a worker, where the question would get
    // another answer.
    options.isCancelled = [weak = std::weak_ptr<ZVOperation>(self), waitedOnMain] {
        auto operation = weak.lock();
        return !operation || operation->shouldStop() || (waitedOnMain && platform::areMainThreadWaitsAbandoned());
    };

    // On the main thread a worker carries the transfer while the loop turns.
    auto transfer = std::make_shared<Transfer>();
    // The answer is judged where it arrived: a large one is parsed off the main thread.
    const std::string name = dataURL();
    // The work captures copies and the shared Transfer, nothing of the operation, so it may run on
    // after this function returns. Only the stop check uses `this`, which `self` keeps alive
    // during the wait.
    const bool ended = platform::runOffMainThread(
        [transfer, request, options, kind, name] {
            // The fetch runs without the lock, which covers just the storing of its result.
            ZVJudgedAnswer answer = ZVDownloadGate::fetch(kind, request, options, name);
            std::lock_guard<std::mutex> lock(transfer->mutex);
            transfer->answer.emplace(std::move(answer));
        },
        [this] { return shouldStop(); });
    if (!ended) return;
    std::optional<ZVJudgedAnswer> answer;
    {
        std::lock_guard<std::mutex> lock(transfer->mutex);
        answer = std::move(transfer->answer);
    }

    // A finished or cancelled operation hears nothing more of its connection.
    if (shouldStop() || !answer) return;
    // Has to come before response() is dereferenced: a transfer that failed goes to the failure
    // callback and skips the others.
    if (answer->transportError()) {
        connectionDidFailWithError(*answer->transportError());
        return;
    }
    connectionDidReceiveResponse(*answer->response());
    {
        // Stored before any data is delivered, so that a subclass calling judgeAnswer from the
        // data or finish callback finds it. The parsed value is taken only for an accepted answer
        // of a kind with a JSON shape. The block closes before the data callback, whose append
        // locks mutex_ again.
        ZVGateVerdict verdict;
        verdict.refusal = answer->refusal();
        verdict.reason = answer->reason();
        if (answer->accepted() && ZVDownloadGate::ruleFor(kind).json != ZVJsonShape::None)
            verdict.value = answer->takeValue();
        std::lock_guard<std::mutex> lock(mutex_);
        transferVerdict_ = std::move(verdict);
        transferKind_ = kind;
    }
    {
        // What the gate refused reaches the operation as a report to read why, never as content:
        // the refusal waits for the operation's `judgeAnswer`. The answer's buffer (it may hold
        // megabytes) is let go once the operation has its copy.
        const std::string data = answer->accepted() ? answer->takeBody() : answer->reportBody();
        answer.reset();
        // For an empty body the callback is skipped, but the response callback has already made an
        // empty buffer: responseData() is then present and empty, not absent.
        if (!data.empty()) connectionDidReceiveData(data);
    }
    // Reached for refused answers as well as accepted ones, so finishing does not mean success;
    // the subclass learns that from the verdict.
    connectionDidFinishLoading();
}
