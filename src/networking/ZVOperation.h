#pragma once
// Base of the download operations that the network facade (ZVDataSource) queues.
//
// An operation holds the URL, the transfer in flight, the received bytes, the error of a failure
// and a finished flag. Its transfer goes through the shared HttpClient; the answer reaches the
// subclass through the connection callbacks (response, data, finish, failure) on the thread that
// runs the operation. A transfer started on the main thread (the JSON queue is the main
// thread's queue) runs on a worker while the main loop keeps turning in 0.2 s slices, so screens,
// timers and other main-thread work go on during a download.
//
// Ending: a finished operation (answer, failure, "CancelOperation" or a queue cancel) stops its
// transfer within one slice. Every ended operation is reported once to the facade's batch counters
// (and, for templates, to the template counter), whatever ended it: cancelled before it started,
// cancelled while running, failed, answered or answered with a sign-in request. Without that the
// refresh progress and "all templates downloaded" would wait for ever.
//
// Delegates are held weakly: an operation whose delegate is gone calls nobody.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "networking/ZVDownloadGate.h"
#include "networking/ZVFailureWords.h"
#include "networking/ZVLaunchAttempt.h"
#include "platform/Error.h"
#include "platform/NotificationCenter.h"
#include "platform/OperationQueue.h"
#include "platform/UrlRequest.h"

class ZVOperation;
class ZVJsonDownloader;
class ZVTemplateDownloader;
class ZVDataDownloader;
class ZVAdJsonDownloader;
class ZVImageDownloader;
class ZVIconDownloader;

// Told about the end of a download (success when the operation's `error` is empty). Each
// delegate overrides only the callbacks it needs.
class ZVOperationDelegate {
public:
    virtual ~ZVOperationDelegate() = default;
    virtual void jsonDidFinish(ZVJsonDownloader& /*operation*/) {}
    virtual void templateDidFinish(ZVTemplateDownloader& /*operation*/) {}
    virtual void dataDownloadDidFinish(ZVDataDownloader& /*operation*/) {}
    virtual void adJsonDidFinish(ZVAdJsonDownloader& /*operation*/) {}
    virtual void imageDownloadDidFinish(ZVImageDownloader& /*operation*/) {}
    virtual void iconDownloadDidFinish(ZVIconDownloader& /*operation*/) {}
    // The application delegate (and an object standing for it) answers true: it receives
    // jsonDidFinish on the main thread without the download waiting for it.
    virtual bool isApplicationDelegate() const { return false; }
};

// Name of the notification that ends every running operation that listens for it.
inline const std::string kCancelOperationNotification = "CancelOperation";

class ZVOperation : public platform::Operation {
public:
    ZVOperation();
    ~ZVOperation() override;

    // ---- Fields ---------------------------------------------------------------------------------
    std::shared_ptr<ZVOperationDelegate> delegate() const;
    void setDelegate(const std::shared_ptr<ZVOperationDelegate>& delegate);
    // Drops the delegate (a screen that goes away).
    void clearDelegate();

    // The answer's bytes; absent until the first response arrives.
    std::optional<std::string> responseData() const;
    // The same bytes shared, not copied (an answer may be megabytes); null when absent.
    std::shared_ptr<const std::string> sharedResponseData() const;
    bool isFinishedOperation() const { return isFinishedOperation_.load(); }
    void setIsFinishedOperation(bool value) { isFinishedOperation_.store(value); }
    std::optional<platform::Error> error() const;
    void setError(std::optional<platform::Error> error);
    // The URL to download; an operation without one does nothing.
    std::string dataURL() const;
    void setDataURL(std::string url);
    int operationType() const { return operationType_.load(); }
    void setOperationType(int type) { operationType_.store(type); }
    // The request of the transfer in flight (or last sent); absent before the first request.
    std::optional<platform::UrlRequest> dataURLConnection() const;
    // The launch attempt this download was made in (the work that made it, else the current one).
    ZVLaunchAttempt::Number launchAttempt() const { return launchAttempt_; }
    // What the download gate refused of the answer (its kind, status and refusal), for the
    // failure's words; absent for an accepted answer or a transfer that failed.
    std::optional<ZVFailure> failure() const;
    // The transfer's own error when it failed (the answer broke off, was too large, timed out):
    // error() holds the reader's error for the screens, this one what the transport said.
    std::optional<platform::Error> transportError() const;
    // Whatever ended the download short, for its words: the gate's refusal, else the transfer's
    // own error, else the error the screens are given; nothing for an accepted answer.
    std::optional<ZVFailure> failureToTell() const;

    // ---- Base operations ------------------------------------------------------------------------
    // Registers for "CancelOperation". Subclasses call it first from their main().
    void main() override;
    // The "CancelOperation" notification: the operation is over; its transfer stops.
    void cancelOperation(const platform::Notification& notification);
    // Builds `error` from the failure (one of the common error objects); the transport error
    // itself is not kept.
    virtual void connectionDidFailWithError(const platform::Error& error);
    // Kept for subclasses that report through it; has no effect.
    virtual void throwErrorMessage(const std::string& message);

    // Connection callbacks, on the operation's thread.
    virtual void connectionDidReceiveResponse(const platform::UrlResponse& response);
    virtual void connectionDidReceiveData(const std::string& data);
    virtual void connectionDidFinishLoading();

    // ---- Facade counters, each reported at most once per operation ------------------------------
    // Whether this kind of operation counts in the batch and in the template counter.
    virtual bool countsInBatch() const { return false; }
    virtual bool countsAsTemplate() const { return false; }
    // One download of the batch ended; `onMainThread` posts the count to the main thread.
    void reportFileDownloaded(bool onMainThread = false);
    // One template download ended.
    void reportTemplateDownloaded();
    // Reports whatever this operation has not reported yet (run when the operation ends).
    void reportEndedToCounters();

protected:
    // Sends `request` through the download gate, which judges the answer as a download of `kind`,
    // and delivers it through the connection callbacks: an accepted answer's body, or a refused
    // one's report (read for why, never kept) with the refusal waiting for `judgeAnswer`. Returns
    // when the transfer has ended, failed, or the operation was finished or cancelled (then no
    // callback runs). On the main thread the transfer and its judging run on a worker while the
    // loop turns.
    void startConnection(ZVDownloadKind kind, platform::UrlRequest request);
    // Whether this operation stops its transfer on "CancelOperation".
    virtual bool listensForCancelNotification() const { return true; }
    // True once the operation was cancelled by its queue or finished by "CancelOperation".
    bool shouldStop() const { return isCancelled() || isFinishedOperation(); }
    void appendResponseData(const std::string& data);
    // HTTP status of the last response (0 before one arrived).
    int responseStatusCode() const { return responseStatusCode_.load(); }
    // The download gate's verdict on the answer as a download of `kind` (status, type, announced
    // length, shape, the kind's own check): the one the gate gave the transfer of that kind, else
    // (an answer handed in by other means) the gate's verdict on `body`. A refusal is logged (what, URL, why; never the body),
    // sets the error object and answers true; `verdict` receives the verdict either way.
    bool failUnlessAccepted(ZVDownloadKind kind, const std::string& body, const char* what,
                            ZVGateVerdict* verdict = nullptr);
    // The same verdict, logged and kept as `failure` when it is a refusal, without setting the
    // error object.
    ZVGateVerdict judgeAnswer(ZVDownloadKind kind, const std::string& body, const char* what);
    // Keeps the refusal of an answer judged by other means (a transfer through the gate's road)
    // as `failure`, for the words its failure is told in.
    void keepFailure(const ZVFailure& failure);
    // The type and announced length of the last response ("" and -1 before one arrived).
    std::string responseMimeType() const;
    long long responseAnnouncedLength() const;

private:
    mutable std::mutex mutex_;
    std::weak_ptr<ZVOperationDelegate> delegate_;
    // Shared with readers of sharedResponseData: bytes arriving later go to a copy of their own.
    std::shared_ptr<std::string> responseData_;
    std::atomic<bool> isFinishedOperation_{false};
    std::optional<platform::Error> error_;
    std::optional<platform::Error> transportError_;
    std::string dataURL_;
    std::atomic<int> operationType_{0};
    std::atomic<int> responseStatusCode_{0};
    std::string responseMimeType_;
    long long responseAnnouncedLength_ = -1;
    std::optional<ZVFailure> failure_;
    // The gate's verdict on the last transfer, and the kind it was judged as.
    std::optional<ZVGateVerdict> transferVerdict_;
    ZVDownloadKind transferKind_ = ZVDownloadKind::Content;
    std::optional<platform::UrlRequest> dataURLConnection_;
    std::optional<platform::ObserverToken> cancelObserver_;
    std::atomic<bool> fileReported_{false};
    std::atomic<bool> templateReported_{false};
    const ZVLaunchAttempt::Number launchAttempt_ = ZVLaunchAttempt::ofThisWork();
};
