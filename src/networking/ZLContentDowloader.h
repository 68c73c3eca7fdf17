#pragma once
// The base of the services that keep a body of the user's content both on the content server and
// on the device (reviews, the notification store, books, custom content): one JSON dictionary
// cached under a store name, the owner under which the server keeps the user's content, a
// synchronous request with a fixed failure answer, the content server's base, and the two polling
// hooks a service overrides.
//
// The cached file is compact JSON text of one object in the cache's JSON data folder, named by the
// MD5 of the store name; an empty file is erased content. The content dictionary is not locked:
// a service reads and writes it on the thread it chooses.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "networking/ZVFailureWords.h"
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/UrlRequest.h"
#include "platform/Values.h"

class ZLPollingManager;
namespace platform {
class View;
class WebView;
}  // namespace platform

// Where a service's answer goes once the server has answered: the page, held weakly (it may have
// closed meanwhile), and the callback name it gave.
struct ZLPageAnswer {
    std::weak_ptr<platform::View> page;
    std::optional<std::string> callback;

    static ZLPageAnswer of(platform::WebView* webView, const std::optional<std::string>& callback);
    // The page when it is still there.
    platform::WebView* webView() const;
};

// The one instance of a content service: made on first use (the service then starts its polling
// outside the lock, since the first tick and the foreground observer call back in), and dropped
// by tests, which makes the next use a new instance. The service befriends this class.
template <class Service>
class ZLSharedService {
public:
    static Service& shared() {
        std::shared_ptr<Service> made;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (instance_) return *instance_;
            made = std::shared_ptr<Service>(new Service());
            instance_ = made;
        }
        made->start();
        return *made;
    }
    // The instance when one was made, else nullptr.
    static Service* existing() {
        std::lock_guard<std::mutex> lock(mutex_);
        return instance_.get();
    }
    // Answers still in flight for the old instance are dropped.
    static void reset() {
        std::shared_ptr<Service> old;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            old.swap(instance_);
        }
        if (old) old->stopPolling();
    }

private:
    static inline std::mutex mutex_;
    static inline std::shared_ptr<Service> instance_;
};

// What a polling manager calls on its owner at each tick while the device is online.
class PollingDelegate {
public:
    virtual ~PollingDelegate() = default;
    virtual void updateContent() = 0;
};

class ZLContentDowloader : public PollingDelegate {
public:
    using Json = platform::Json;

    // A service without a store: no file, no content dictionary, no foreground observer.
    ZLContentDowloader();
    // Stores the name and loads the cached content. The service then calls start() once it is
    // whole: a constructor cannot reach the service's own startPolling.
    explicit ZLContentDowloader(const std::string& fileName);
    ~ZLContentDowloader() override;
    ZLContentDowloader(const ZLContentDowloader&) = delete;
    ZLContentDowloader& operator=(const ZLContentDowloader&) = delete;

    // Observes "EnterForeground_Notification" with startPolling, then calls startPolling once.
    void start();

    const std::optional<std::string>& fileName() const { return fileName_; }
    void setFileName(const std::optional<std::string>& name) { fileName_ = name; }
    // Null for a service without a store.
    Json& contentDictionary() { return contentDictionary_; }
    const Json& contentDictionary() const { return contentDictionary_; }
    void setContentDictionary(Json content) { contentDictionary_ = std::move(content); }
    const std::shared_ptr<ZLPollingManager>& pollMgr() const { return pollMgr_; }
    void setPollMgr(std::shared_ptr<ZLPollingManager> manager) { pollMgr_ = std::move(manager); }

    // The cached file parsed: an object becomes the content dictionary; no file, a file that is
    // not JSON, or JSON that is not an object give an empty dictionary.
    void initContentDictionary();
    // Writes the object's compact JSON text to the cached file (the dictionary is not changed).
    // Answers whether the file is in place; a failed write leaves the old file.
    bool saveContent(const Json& content);
    // Writes the empty text to the cached file.
    bool eraseContent();

    // Sends the request on the calling thread; the answer passes the download gate as `kind`. A 200
    // answer with a body that is JSON is answered parsed (an object that reports a failure, such
    // as {"success": "0", …}, too: the services read it as the server's refusal); anything else
    // answers failureAnswer() with the reason naming the failure in the failure words (a time-out,
    // a dropped connection, an HTML page, a body cut short or not JSON, another status, an empty
    // body).
    static Json getSyncServerResp(const platform::UrlRequest& request, ZVDownloadKind kind = ZVDownloadKind::Content);
    // The same answer, and whether the server could not be reached at all (no network, a host
    // that does not resolve, a connection refused): for a write that is being offline, not a
    // server that failed.
    struct ServerAnswer {
        Json answer;
        bool unreachable = false;
        std::optional<ZVFailure> failure = std::nullopt;  // what failed, for its words; none when answered
    };
    static ServerAnswer sendSyncServerRequest(const platform::UrlRequest& request, ZVDownloadKind kind = ZVDownloadKind::Content);
    // {"success": "0", "reason": <the words' detail>}: what a page is answered for a failure.
    static Json failureAnswer(const ZVFailureText& words);
    // The same in the failure's words.
    static Json failureAnswer(const ZVFailure& failure);
    // The answer when it is a JSON object (the services' answers and reports are objects), else
    // the failure answer of what failed (an answer of another shape when the transfer went well).
    static Json objectOrFailure(ServerAnswer sent, ZVDownloadKind kind);

    // The signed-in user's id when one is stored, otherwise the device id.
    static std::string getOwnerID();
    // "0" when the owner is the device, "1" when it is a user.
    static std::string getOwnByFor(const std::string& ownerId);
    // The content server's base.
    static std::string baseURL();

    // Longest wait for progress of one request of the service, in seconds.
    double requestTimeout = 60;
    // A request of the service to `url`: content JSON, the time-out above, the method, the body's
    // pretty-printed JSON when there is one, "Content-Type: application/json" when asked, and the
    // signed-in provider's token.
    platform::UrlRequest serverRequest(const std::string& url, const std::string& method,
                                       const std::optional<Json>& body, bool jsonContentType) const;

    // Hooks: nothing in the base.
    virtual void startPolling() {}
    void updateContent() override {}
    // Stops and drops the polling manager.
    void stopPolling();

private:
    std::optional<std::string> fileName_;
    Json contentDictionary_;
    std::shared_ptr<ZLPollingManager> pollMgr_;
    platform::ObserverToken foregroundObserver_;
};

// Asks its owner to update its content at a fixed interval while the device is online: a
// repeating timer on the main loop whose first tick comes one interval after the start; ticks
// while offline are skipped and the timer goes on.
class ZLPollingManager {
public:
    ZLPollingManager(PollingDelegate* delegate, double interval);
    ~ZLPollingManager();
    ZLPollingManager(const ZLPollingManager&) = delete;
    ZLPollingManager& operator=(const ZLPollingManager&) = delete;

    // Replaces the timer by one of this interval.
    void startPollingForInterval(double seconds);
    // The timer's action: the owner's updateContent while the device is online.
    void updateContent();
    // Stops the ticks.
    void invalidate();

    PollingDelegate* delegate() const { return delegate_; }
    void setDelegate(PollingDelegate* delegate) { delegate_ = delegate; }
    const std::shared_ptr<platform::Timer>& timer() const { return timer_; }

private:
    PollingDelegate* delegate_ = nullptr;  // not owned: the owner stops polling before it goes
    std::shared_ptr<platform::Timer> timer_;
};
