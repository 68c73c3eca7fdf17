/*
 * Holds the common work of a content service: one JSON object stored in the cache, requests to the
 * server, and polling. A file name given at construction loads the store into contentDictionary_;
 * start() begins polling and repeats that at each return to the foreground. Requests built by
 * serverRequest go through ZVDownloadGate, and what it refuses becomes a JSON failure answer that
 * callers can read like a server's. ZLPollingManager owns the timer and calls its delegate on each
 * tick with internet available.
 */
#include "networking/ZLContentDowloader.h"
#include "networking/ZVPlatformRequest.h"

#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "networking/NSMutableURLRequest+Additions.h"
#include "networking/ZVDownloadGate.h"
#include "networking/ZVFailureWords.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/ui/WebView.h"

using platform::Json;

namespace {

constexpr int kJsonDataFolder = 0;

}  // namespace

// ---- Content service ------------------------------------------------------------------------------

ZLContentDowloader::ZLContentDowloader() = default;

ZLContentDowloader::ZLContentDowloader(const std::string& fileName) : fileName_(fileName) { initContentDictionary(); }

ZLContentDowloader::~ZLContentDowloader() {
    // The observer's callback holds this object's address, so it is removed first; otherwise a
    // notification could restart polling or reach a destroyed object.
    if (foregroundObserver_) platform::NotificationCenter::defaultCenter().removeObserver(foregroundObserver_);
    stopPolling();
}

void ZLContentDowloader::start() {
    // Repeated calls of start() add no second observer, but each one still calls startPolling.
    if (!foregroundObserver_)
        foregroundObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
            kAppEnterForegroundNotification, nullptr, [this](const platform::Notification&) { startPolling(); });
    startPolling();
}

void ZLContentDowloader::initContentDictionary() {
    // Set before the early returns below, so contentDictionary_ is an object whatever the store
    // holds.
    contentDictionary_ = Json::object();
    if (!fileName_) return;
    const auto text = ZVCache::sharedCache().dataForPath(*fileName_, kJsonDataFolder);
    if (!text || text->empty()) return;
    auto parsed = ZVUtilities::objectWithData(*text);
    if (parsed && parsed->is_object()) {
        contentDictionary_ = std::move(*parsed);
    } else {
        // A store holds one object; anything else is read as no content and replaced at the next save.
        ZVLog("[CONTENT] the stored %s is not a JSON object and is read as empty", fileName_->c_str());
    }
}

bool ZLContentDowloader::saveContent(const Json& content) {
    // Without a file name there is no store, and saving or erasing answers false.
    if (!fileName_) return false;
    const auto text = ZVUtilities::getStringFromObject(content);
    if (!text) {
        ZVLog("[CONTENT] %s not saved: the content has no JSON text", fileName_->c_str());
        return false;
    }
    return ZVCache::sharedCache().storeStringOfTypeForPath(*text, kJsonDataFolder, *fileName_);
}

bool ZLContentDowloader::eraseContent() {
    if (!fileName_) return false;
    // Erasing writes an empty text, which initContentDictionary reads as no content.
    return ZVCache::sharedCache().storeStringOfTypeForPath("", kJsonDataFolder, *fileName_);
}

// "success" is the text "0", not a number or a boolean.
Json ZLContentDowloader::failureAnswer(const ZVFailureText& words) { return Json{{"success", "0"}, {"reason", words.detail()}}; }

Json ZLContentDowloader::failureAnswer(const ZVFailure& failure) { return failureAnswer(ZVFailureWords::wordsFor(failure)); }

Json ZLContentDowloader::objectOrFailure(ServerAnswer sent, ZVDownloadKind kind) {
    // An object is passed on even when it is itself a failure answer. Anything else becomes one;
    // an accepted array, for example, carries no failure and is reported as WrongShape with status
    // 200.
    if (sent.answer.is_object()) return std::move(sent.answer);
    return failureAnswer(sent.failure.value_or(ZVFailure{kind, std::nullopt, 200, ZVRefusal::WrongShape}));
}

Json ZLContentDowloader::getSyncServerResp(const platform::UrlRequest& request, ZVDownloadKind kind) {
    // Drops the unreachable flag and the failure; callers that need them use
    // sendSyncServerRequest.
    return sendSyncServerRequest(request, kind).answer;
}

ZLContentDowloader::ServerAnswer ZLContentDowloader::sendSyncServerRequest(const platform::UrlRequest& request,
                                                                           ZVDownloadKind kind) {
    const ZVJudgedAnswer answer = ZVDownloadGate::fetch(kind, request);
    if (const auto& error = answer.transportError()) {
        // Only these three codes count as unreachable. A timeout, for instance, gives a failure
        // answer with the flag false.
        const bool unreachable = error->code == platform::URLErrorNotConnectedToInternet ||
                                 error->code == platform::URLErrorCannotConnectToHost ||
                                 error->code == platform::URLErrorCannotFindHost;
        return {failureAnswer(answer.failure()), unreachable, answer.failure()};
    }
    if (answer.accepted()) return {answer.value(), false};
    // A success status is an answer of these services (a write may be answered 201 Created). A
    // refusal they explain ({"success": 0, "reason": …}), under 200 or under an error status, is
    // theirs to read; nothing stores it. Its "reason" is the service's own when it gives one, the
    // failure's words when it gives none. Any other error status is answered in the failure's words.
    const auto explained = [&answer](Json report) {
        // Only a report that counts as a failure gets its "reason" set; another object passes
        // unchanged.
        if (ZVDownloadGate::reportsFailure(report)) report["reason"] = ZVFailureWords::reasonForPage(report, answer.failure());
        return report;
    };
    // A body that does not parse falls through to the logged refusal at the end.
    if (answer.refusal() == ZVRefusal::ErrorObject)
        if (auto parsed = platform::parseJson(answer.reportBody())) return {explained(std::move(*parsed)), false, answer.failure()};
    if (answer.refusal() == ZVRefusal::Status) {
        // The size is checked before parsing, against the limit of this kind of download. A larger
        // body, or one that reports no failure, is answered in the failure's words.
        if (answer.reportBody().size() <= static_cast<size_t>(ZVDownloadGate::ruleFor(kind).maximumBytes))
            if (auto parsed = platform::parseJson(answer.reportBody()); parsed && ZVDownloadGate::reportsFailure(*parsed))
                return {explained(std::move(*parsed)), false, answer.failure()};
        return {failureAnswer(answer.failure()), false, answer.failure()};
    }
    // The path names the owner (a user or the device): only the host is logged.
    ZVLog("[CONTENT] an answer of %s is refused: %s", request.url.host().value_or("?").c_str(), answer.reason().c_str());
    return {failureAnswer(answer.failure()), false, answer.failure()};
}

std::string ZLContentDowloader::getOwnerID() {
    // The signed-in user's ID comes first; the device identifier stands in when there is none.
    if (auto user = ZVUtilities::loggedInUserID()) return *user;
    return UIDevice::deviceUniqueIdentifier();
}

// Answers "0" when the owner is this device and "1" for any other ID, which matches the two
// results of getOwnerID.
std::string ZLContentDowloader::getOwnByFor(const std::string& ownerId) {
    return ownerId == UIDevice::deviceUniqueIdentifier() ? "0" : "1";
}

std::string ZLContentDowloader::baseURL() { return ZVDomainURL.value(); }

void ZLContentDowloader::stopPolling() {
    // May be called with no polling running, and more than once.
    if (pollMgr_) pollMgr_->invalidate();
    pollMgr_.reset();
}

// ---- Page answers ----------------------------------------------------------------------------------

ZLPageAnswer ZLPageAnswer::of(platform::WebView* webView, const std::optional<std::string>& callback) {
    ZLPageAnswer target;
    // Only a weak reference is kept, so a pending answer does not keep its page alive.
    if (webView) target.page = webView->weak_from_this();
    target.callback = callback;
    return target;
}

platform::WebView* ZLPageAnswer::webView() const {
    // Null when the page is gone or is not a WebView. The raw pointer carries no ownership, as the
    // lock ends with this call, so look it up anew instead of storing it.
    auto view = page.lock();
    return view ? dynamic_cast<platform::WebView*>(view.get()) : nullptr;
}

// ---- Polling ---------------------------------------------------------------------------------------

ZLPollingManager::ZLPollingManager(PollingDelegate* delegate, double interval) : delegate_(delegate) {
    startPollingForInterval(interval);
}

// The timer's callback holds this object's address, so the timer must end first.
ZLPollingManager::~ZLPollingManager() { invalidate(); }

void ZLPollingManager::startPollingForInterval(double seconds) {
    // Ends an earlier timer, so a manager never runs two at once.
    invalidate();
    timer_ = platform::MainLoop::main().scheduleTimer(seconds, true, [this](platform::Timer&) { updateContent(); });
}

void ZLPollingManager::updateContent() {
    // A tick without a delegate or without internet is skipped; the timer goes on and the next
    // tick tries again.
    if (!delegate_ || !ZVUtilities::isInternetAvailable()) return;
    delegate_->updateContent();
}

void ZLPollingManager::invalidate() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

platform::UrlRequest ZLContentDowloader::serverRequest(const std::string& url, const std::string& method,
                                                       const std::optional<Json>& body, bool jsonContentType) const {
    platform::UrlRequest request{platform::Url(url)};
    request.setKind(platform::RequestKind::ContentJson);
    request.timeoutInterval = requestTimeout;
    request.httpMethod = method;
    // Without a body httpBody is left untouched; an empty JSON object still counts as a body.
    if (body) request.httpBody = platform::toPrettyJsonText(*body);
    if (jsonContentType) request.setValueForHTTPHeaderField("application/json", "Content-Type");
    // Runs after the URL is set, because it may switch that URL to https. setAppContext would not
    // do here, as it replaces the body.
    setAccessToken(request);
    return request;
}
