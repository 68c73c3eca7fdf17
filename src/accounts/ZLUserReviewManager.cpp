// The review service's instance, its store, the list fetch and the review events. The bridge
// commands are in ZLUserReviewManager+Commands.cpp.

#include "accounts/ZLUserReviewManager.h"

#include "accounts/ZLReviewStore.h"
#include <mutex>

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "engagement/ZVAnalyticsEventMap.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "networking/NSMutableURLRequest+Additions.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVFailureWords.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/SharedInstances.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"
#include "templates/ZVBridgeAnswer.h"
#include "screens/ZVArticleViewController.h"
#include "templates/ZVViewController.h"

using platform::Json;

namespace {

// Polling intervals at or below this many seconds mean no polling.
constexpr double kShortestPollingInterval = 0.5;

// Guards only the pointer below, not the manager's own state.
std::mutex gInstanceMutex;
// Shared ownership is required: sendOffMainThread() uses weak_from_this(), which gives a usable
// pointer only for an object held by a shared_ptr.
std::shared_ptr<ZLUserReviewManager> gInstance;

// The answer's "data" array, or null when it has none.
const Json* dataOf(const Json& answer) { return answer.is_object() ? platform::arrayForKey(answer, "data") : nullptr; }

}  // namespace

// ---- Instance ------------------------------------------------------------------------------------

ZLUserReviewManager::ZLUserReviewManager() : ZLContentDowloader(ZLReviewStore::kFileName) {}

// The polling manager was given a plain pointer to this object, so it has to stop before the
// object goes.
ZLUserReviewManager::~ZLUserReviewManager() { stopPolling(); }

// Only the call that creates the instance reaches start(). Later calls return from inside the
// lock.
ZLUserReviewManager& ZLUserReviewManager::sharedManager() {
    std::shared_ptr<ZLUserReviewManager> made;
    {
        std::lock_guard<std::mutex> lock(gInstanceMutex);
        if (gInstance) return *gInstance;
        made = std::shared_ptr<ZLUserReviewManager>(new ZLUserReviewManager());
        gInstance = made;
    }
    // Started outside the lock: the first polling tick and the foreground observer call back in.
    made->start();
    return *made;
}

void ZLUserReviewManager::resetSharedManagerForTesting() {
    std::shared_ptr<ZLUserReviewManager> old;
    {
        std::lock_guard<std::mutex> lock(gInstanceMutex);
        // The instance is taken out under the lock but stopped and destroyed after it, so that
        // code calling sharedManager() meanwhile cannot block on the same mutex.
        old.swap(gInstance);
    }
    if (old) old->stopPolling();
}

[[maybe_unused]] static const bool kUserReviewManagerResetRegistered = platform::SharedInstances::registerReset(
    "ZLUserReviewManager", platform::ResetStage::Model, &ZLUserReviewManager::resetSharedManagerForTesting);

// ---- Answers ---------------------------------------------------------------------------------------

platform::WebView* ZLUserReviewManager::PageAnswer::webView() const {
    // The page is held only weakly, so this is null once it has closed. The local shared_ptr ends
    // with the call, so the result is for immediate use and must not be kept.
    auto view = page.lock();
    return view ? dynamic_cast<platform::WebView*>(view.get()) : nullptr;
}

ZLUserReviewManager::PageAnswer ZLUserReviewManager::pageAnswer(platform::WebView* webView,
                                                                const std::optional<std::string>& callback) {
    PageAnswer answer;
    if (webView) answer.page = webView->weak_from_this();
    answer.callback = callback;
    return answer;
}

// Wraps a list in the form processServerResp() expects of the server, a "success" flag and a
// "data" array. Without a page there is nobody to answer and the call does nothing.
void ZLUserReviewManager::answerList(platform::WebView* webView, const std::optional<std::string>& callback,
                                     const Json& list) {
    if (!webView) return;
    ZVBridgeAnswer::answer(*webView, callback.value_or(""), Json{{"success", true}, {"data", list}});
}

void ZLUserReviewManager::answerFailure(platform::WebView* webView, const std::optional<std::string>& callback,
                                        const ZVFailureText& words) {
    if (!webView) return;
    ZVBridgeAnswer::answer(*webView, callback.value_or(""), failureAnswer(words));
}

// Passes the answer on unchanged, so the page sees the server's own fields or the failure that
// stands in for them.
void ZLUserReviewManager::answerServer(platform::WebView* webView, const std::optional<std::string>& callback,
                                       const Json& answer) {
    if (!webView) return;
    ZVBridgeAnswer::answer(*webView, callback.value_or(""), answer);
}

// Reads the file again and flattens it: {"a": [r1, r2], "b": [r3]} is answered as [r1, r2, r3].
// The entity keys are dropped, so a page has to take the entity from each item.
void ZLUserReviewManager::sendAllReviewsToWebView(platform::WebView* webView, const std::optional<std::string>& callback) {
    const Json store = ZLReviewStore::sharedStore().reload();
    Json all = Json::array();
    for (const auto& [entity, reviews] : store.items()) {
        (void)entity;
        // An entity whose value is not a list is skipped and does not spoil the rest.
        if (!reviews.is_array()) continue;
        for (const Json& review : reviews) all.push_back(review);
    }
    answerList(webView, callback, all);
}

void ZLUserReviewManager::sendReviewsForEntity(const std::string& entityId, platform::WebView* webView,
                                               const std::optional<std::string>& callback) {
    // Called for its effect on the store. The copy it returns is not needed, since the next line
    // reads just the one entity.
    ZLReviewStore::sharedStore().reload();
    answerList(webView, callback, ZLReviewStore::sharedStore().itemsOfEntity(entityId));
}

// ---- Requests --------------------------------------------------------------------------------------

bool ZLUserReviewManager::succeeded(const Json& answer) {
    // A missing flag, or an answer that is no object, counts as failure.
    const Json* success = answer.is_object() ? platform::objectForKey(answer, "success") : nullptr;
    return success && platform::integerValue(*success) != 0;
}

// The result points into `answer`, so the caller must keep that alive while using it. A missing or
// empty "data" gives null.
const Json* ZLUserReviewManager::firstDataItem(const Json& answer) {
    const Json* data = dataOf(answer);
    return data && !data->empty() ? &data->front() : nullptr;
}

// Everything behind this call can rely on getting an object. Any other answer is replaced by a
// failure, which succeeded() and the page can then read in the usual way.
Json ZLUserReviewManager::checkedAnswer(Json answer) {
    if (answer.is_object()) return answer;
    ZVLog("[REVIEWS] the server's answer is no JSON object; taken as a failed request");
    return failureAnswer(ZVFailure{ZVDownloadKind::Reviews, std::nullopt, 200, ZVRefusal::WrongShape});
}

// Used for the complete list and for a single entity alike; only the URL differs.
platform::UrlRequest ZLUserReviewManager::formGetAllRequest(const std::string& url) const {
    ZVLog("Download Comments and ratings URL =%s", url.c_str());
    const Json body = {{"owner_id", getOwnerID()}, {"action", "GET"}, {"get_replies", "yes"}};
    return serverRequest(url, "POST", body, true);
}

// Carries a request to a worker thread and its answer back. The blocking call and the shape check
// run on the high-priority queue, then `then` runs on the main queue, where it may touch the store
// and the page.
void ZLUserReviewManager::sendOffMainThread(platform::UrlRequest request,
                                            std::function<void(ZLUserReviewManager&, const ServerAnswer&)> then) {
    // Only a weak reference travels with the request, so a slow server does not keep the manager
    // alive after a reset.
    std::weak_ptr<ZLUserReviewManager> weakSelf = weak_from_this();
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High)
        .async([weakSelf, request = std::move(request), then = std::move(then)]() mutable {
            ServerAnswer sent = sendSyncServerRequest(request, ZVDownloadKind::Reviews);
            sent.answer = checkedAnswer(std::move(sent.answer));
            platform::DispatchQueue::main().async([weakSelf, sent = std::move(sent), then = std::move(then)] {
                // When the manager has gone, `then` is dropped. The store is not changed and the
                // page gets no answer.
                if (auto self = weakSelf.lock()) then(*self, sent);
            });
        });
}

// For reads. The unreachable flag is dropped, so being offline looks like any other failed answer
// to `then`.
void ZLUserReviewManager::sendInBackground(platform::UrlRequest request,
                                           std::function<void(ZLUserReviewManager&, const Json&)> then) {
    sendOffMainThread(std::move(request), [then = std::move(then)](ZLUserReviewManager& self, const ServerAnswer& sent) {
        then(self, sent.answer);
    });
}

// For writes. `then` is skipped when the server could not be reached, so no store change or review
// event can follow. The page is answered here instead.
void ZLUserReviewManager::sendWriteInBackground(platform::UrlRequest request, const PageAnswer& target,
                                                std::function<void(ZLUserReviewManager&, const Json&)> then) {
    sendOffMainThread(std::move(request),
                      [target, then = std::move(then)](ZLUserReviewManager& self, const ServerAnswer& sent) {
                          if (sent.unreachable) {
                              ZVLog("[REVIEWS] the server cannot be reached: the write is refused as offline");
                              answerServer(target.webView(), target.callback, sent.answer);
                              return;
                          }
                          then(self, sent.answer);
                      });
}

// Shared by the polling update, which has no page, and by the bridge commands. An entity id limits
// the store change to that entity, and without one the whole store is replaced.
void ZLUserReviewManager::getReviewsFromServerFor(const std::string& url, platform::WebView* webView,
                                                  const std::optional<std::string>& callback,
                                                  const std::optional<std::string>& entityId) {
    const PageAnswer target = pageAnswer(webView, callback);
    // Noted before sending, because a null page afterwards could mean either that it closed or
    // that none ever asked.
    const bool pageAsked = webView != nullptr;
    sendInBackground(formGetAllRequest(url), [target, pageAsked, entityId](ZLUserReviewManager& self, const Json& answer) {
        platform::WebView* page = target.webView();
        // A page that closed meanwhile gets nothing; the store is still brought up to date.
        if (pageAsked && !page) {
            self.processServerResp(answer, nullptr, std::nullopt, entityId);
            return;
        }
        self.processServerResp(answer, page, target.callback, entityId);
    });
}

void ZLUserReviewManager::getAllReviewsFromServer() {
    getReviewsFromServerFor(ZVEndpoints::current().allReviews(), nullptr, std::nullopt, std::nullopt);
}

// Blocks the calling thread, first for the server's answer and then until the main thread has
// processed it. The block below may capture `answer` by reference only because of that second
// wait.
void ZLUserReviewManager::getAllReviewsFromServerSyncronously() {
    const Json answer = checkedAnswer(getSyncServerResp(formGetAllRequest(ZVEndpoints::current().allReviews()), ZVDownloadKind::Reviews));
    // The store is changed on the main thread only, whoever waits for the answer.
    platform::runOnMainAndWait([&] { processServerResp(answer, nullptr, std::nullopt, std::nullopt); });
}

// Turns a list answer into store content and then answers the page, if there is one. The page's
// list is read back from the store and not copied from the answer, so it shows what was really
// kept.
void ZLUserReviewManager::processServerResp(const Json& answer, platform::WebView* webView,
                                            const std::optional<std::string>& callback,
                                            const std::optional<std::string>& entityId) {
    const Json* data = dataOf(answer);
    // Both the flag and the array are required before the store is touched, so a failed fetch
    // cannot empty it.
    if (!succeeded(answer) || !data) {
        ZVLog("[REVIEWS] the review list was not received; the store stays as it is");
        // A failed request is answered in its own words; a success without a list is of the wrong shape.
        if (!succeeded(answer)) answerServer(webView, callback, answer);
        else answerFailure(webView, callback, ZVFailureWords::wordsFor(ZVFailure{ZVDownloadKind::Reviews, std::nullopt, 200, ZVRefusal::WrongShape}));
        return;
    }
    if (entityId) {
        ZLReviewStore::sharedStore().update([&](Json& store) {
            // Replaces this entity's list whole. An empty "data" is stored as well, which clears
            // reviews that the server no longer lists.
            store[*entityId] = *data;
            return true;
        });
        if (webView) sendReviewsForEntity(*entityId, webView, callback);
        return;
    }
    // Rebuilds the store from nothing, so an entity missing from the answer disappears. Items a, b
    // and c with the entity ids "5", "7" and "5" become {"5": [a, c], "7": [b]}.
    Json store = Json::object();
    size_t unfiled = 0;
    for (const Json& item : *data) {
        const std::string entity = ZLReviewStore::entityIdOf(item);
        // Without an entity id there is no key to file the item under. It is counted and skipped,
        // and the other items are still kept.
        if (entity.empty()) {
            ++unfiled;
            continue;
        }
        Json& reviews = store[entity];
        // The first item of an entity finds a fresh null value here, which has to become an array
        // before push_back.
        if (!reviews.is_array()) reviews = Json::array();
        reviews.push_back(item);
    }
    if (unfiled) ZVLog("[REVIEWS] %zu listed items name no entity and are not kept", unfiled);
    if (!ZLReviewStore::sharedStore().replace(std::move(store)))
        ZVLog("[REVIEWS] the review list could not be stored; the store stays as it was");
    // Runs after a failed replace() too, and then shows the reviews that were already stored.
    if (webView) sendAllReviewsToWebView(webView, callback);
}

// ---- Store -----------------------------------------------------------------------------------------

Json ZLUserReviewManager::contentDictionary() const { return ZLReviewStore::sharedStore().snapshot(); }

// Replaces the copy in memory with what the file holds.
void ZLUserReviewManager::initContentDictionary() { ZLReviewStore::sharedStore().reload(); }

bool ZLUserReviewManager::saveContentInDevice(const Json& item) { return ZLReviewStore::sharedStore().upsertItem(item); }

// Sets the "replies" of a stored review. The given value takes the place of the earlier one and is
// not appended to it.
void ZLUserReviewManager::saveReplyInDevice(const Json& replies, const std::string& reviewId, const std::string& itemId) {
    ZLReviewStore::sharedStore().update([&](Json& store) {
        Json* reviews = platform::objectForKey(store, itemId);
        // Answering false leaves the store as it is and saves a write of the whole file. The same
        // happens below when no review has this id.
        if (!reviews || !reviews->is_array()) return false;
        bool changed = false;
        for (Json& review : *reviews) {
            // The loop does not stop at the first match, so every review of the entity with this
            // id gets the replies.
            if (!review.is_object() || platform::textForKey(review, "id") != reviewId) continue;
            review["replies"] = replies;
            changed = true;
        }
        return changed;
    });
}

// ---- Analytics -------------------------------------------------------------------------------------

std::string ZLUserReviewManager::analyticsEventName(const Json& item) {
    const Json* rating = item.is_object() ? platform::objectForKey(item, "rating") : nullptr;
    // Only an explicit null makes a comment: {"rating": null} gives "ZelvoReviewComment", while
    // {"rating": 4} and an item with no "rating" key give "ZelvoReviewRating".
    return rating && rating->is_null() ? "ZelvoReviewComment" : "ZelvoReviewRating";
}

void ZLUserReviewManager::addItemAnalyticsValues(const Json& item, Json& event) {
    // One item field can fill several event keys: an "entity_id" of "42" is written to both
    // "ZelvoEventArticleId" and "ZelvoEventEntityID".
    static const std::pair<const char*, std::vector<const char*>> kEventKeys[] = {
        {"entity_id", {"ZelvoEventArticleId", "ZelvoEventEntityID"}},
        {"parent_id", {"ZelvoEventCategoryId", "ZelvoEventParentID"}},
        {"title", {"ZelvoEventArticleTitle"}},
        {"id", {"ZelvoEventCommentId", "ZelvoEventReviewId"}},
        {"entity_type", {"ZelvoEventEntityType", "ZelvoShareEventObjectType"}},
        {"description", {"ZelvoEventMessage"}},
        {"rating", {"ZelvoEventRating"}},
        {"last_modified_device_id", {"ZelvoEventUserId"}},
    };
    if (!item.is_object()) return;
    for (const auto& [field, keys] : kEventKeys) {
        const Json* value = platform::objectForKey(item, field);
        // A missing or null field leaves the event's keys untouched, so a value set earlier
        // survives.
        if (!value || value->is_null()) continue;
        for (const char* key : keys) event[key] = *value;
    }
}

// Takes the event by value, because the action parameters may rewrite it before it is sent.
void ZLUserReviewManager::sendReviewEvent(Json event, const std::string& name) {
    const Json params = ZVDataSource::sharedInstance().actionValueParams;
    // Without action parameters the event goes out exactly as it was built.
    if (params.is_object() && !params.empty())
        event = ZVAnalyticsEventMap::applyActionParameters(std::move(event), params, ZVDataSource::returnDefaultKeys());

    AnalyticDelegate* sender = ZVAnalyticsFactory::sharedInstance().getAnalyticSender();
    if (!sender) return;
    // The block holds its own copies of the event and the name but only a plain pointer to the
    // sender, which must still exist when the block runs.
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([sender, event, name]() mutable {
        sender->sendCustomEvent(event, name);
    });
}

// Builds the event in layers: the common data, the screen's start time, the operation, the item's
// fields and finally the category title. A later layer overwrites an equal key of an earlier one,
// so the order decides which value is sent.
void ZLUserReviewManager::sendAnalytics(const Json& item, const std::string& action) {
    Json event = ZVDataSource::getAnalyticsDataDict();
    const auto nav = ZVUtilities::getAppDelegate().navController();
    // Null when there is no navigation controller or its top screen is of another type. The event
    // is then sent without the start time and the category title.
    const auto* top = nav ? dynamic_cast<const ZVViewController*>(nav->topViewController()) : nullptr;
    if (top && !top->startTimeString().empty()) event[kStartTime] = top->startTimeString();
    event["ZelvoEventOperation"] = action;
    addItemAnalyticsValues(item, event);

    // On an article screen, the shown article's category title.
    const auto* articleScreen = dynamic_cast<const ZVArticleViewController*>(top);
    if (const auto article = articleScreen ? articleScreen->getArticleJSONForItemId(articleScreen->getItemId()) : std::nullopt;
        article && article->is_object())
        if (const Json* title = platform::objectForKey(*article, "category_title"); title && !title->is_null())
            event["ZelvoEventCategoryTitle"] = *title;

    // The name is chosen from the item, since the event no longer shows whether "rating" was null
    // or absent.
    sendReviewEvent(std::move(event), analyticsEventName(item));
}

// ---- Polling ---------------------------------------------------------------------------------------

void ZLUserReviewManager::startPolling() {
    // A second call while polling is set up changes nothing, so there is never more than one
    // polling manager at a time.
    if (pollMgr()) return;
    const double interval = ZVAppSettingsManager::sharedInstance().pollingIntervalForReview();
    // An interval of 0.5 seconds or less leaves polling off. The setting is read only here, so a
    // new value has no effect on polling that already runs.
    if (interval <= kShortestPollingInterval) return;
    // `this` is passed as a plain pointer, which is why the destructor and the test reset call
    // stopPolling().
    setPollMgr(std::make_shared<ZLPollingManager>(this, interval));
}

// Returns as soon as the request is queued. The log line therefore marks the start of an update,
// and the store changes later, when the answer arrives.
void ZLUserReviewManager::updateContent() {
    getAllReviewsFromServer();
    ZVLog("User Review - polling update");
}
