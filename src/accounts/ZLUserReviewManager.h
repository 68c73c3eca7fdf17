#pragma once
// The reviews and replies of the app: pages read them (also offline, from the review store) and
// write them through "http://appsurl/feedback/…" commands; every write the server accepts is
// applied to the store and reported as an analytics event; the whole store is replaced by the
// server's list at launch, on the polling timer and when a push notification asks for it.
//
// The review store ("reviewContent", kept by the content-service base) is one JSON object: entity
// id (the reviewed item's "entity_id", as text) → array of review items in the server's order,
// later additions appended. The PDF reader's comments live in the same store: both services
// change it through the one ZLReviewStore.
//
// Commands (query values as the page sends them, still escaped):
//   /getReviews  callback, itemId, itemType, refresh   the store's list, or the server's with refresh=true
//   /getReply    callback, reviewId, itemId, refresh   a review's replies, from the store or the server
//   /addReview   callback, dataProvider, itemId, itemType[, reviewId]   adds (or updates) a review
//   /deleteReview callback, reviewId, itemId, itemType                 deletes a review
//   /addReply    callback, dataProvider, itemId, reviewId[, replyId]   adds (or updates) a reply
// Reading works offline; writing is refused offline with the failure answer. An id or type that
// goes into a server path must be present and name one path segment: an empty one, "." or "..",
// or one holding "/" or "\" as it travels, gets the failure answer and no request is sent.
//
// Answers: the list answer {"success":true,"data":[…]}, the failure answer {"success":false}, or
// after a write or a reply fetch the server's answer as it came (a transport failure, an error
// status, an empty body or a body that is no JSON object gives
// {"success":"0","reason":<the failure words' detail>}).
//
// Threads: commands arrive and are answered on the main thread; each server request is sent on
// the high-priority global queue and its answer applied to the store on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "networking/ZLContentDowloader.h"
#include "platform/UrlRequest.h"

namespace platform {
class View;
class WebView;
}  // namespace platform

class ZLUserReviewManager : public ZLContentDowloader, public std::enable_shared_from_this<ZLUserReviewManager> {
public:
    // The instance, made (loading the store and starting its polling) on the first call.
    static ZLUserReviewManager& sharedManager();
    // Tests: the next sharedManager() is a new instance; answers still in flight are dropped.
    static void resetSharedManagerForTesting();
    ~ZLUserReviewManager() override;

    // ---- bridge commands (main thread) ------------------------------------------------------
    // Routes a "/appsurl/feedback/" request; always answers false (the page never loads it).
    bool handleFeebackRequest(const platform::UrlRequest& request, platform::WebView* webView);
    void getReview(const platform::UrlRequest& request, platform::WebView* webView);
    void getReply(const platform::UrlRequest& request, platform::WebView* webView);
    void addFeedBack(const platform::UrlRequest& request, platform::WebView* webView);
    void deleteFeedBack(const platform::UrlRequest& request, platform::WebView* webView);
    void addReply(const platform::UrlRequest& request, platform::WebView* webView);

    // Reloads the store from its file and answers every review of every entity in one list.
    void sendAllReviewsToWebView(platform::WebView* webView, const std::optional<std::string>& callback);
    // Reloads the store from its file and answers the entity's reviews ([] when it has none).
    void sendReviewsForEntity(const std::string& entityId, platform::WebView* webView,
                              const std::optional<std::string>& callback);

    // ---- fetching the list ------------------------------------------------------------------
    // Every review of the app, sent off the main thread; a good answer replaces the whole store.
    void getAllReviewsFromServer();
    // The same fetch, sent on the calling thread; the store is replaced on the main thread before
    // this returns (inline when called there).
    void getAllReviewsFromServerSyncronously();
    // Sends the list request for `url` off the main thread and applies the answer on it. With an
    // entity id only that entity's reviews are replaced; the page (when given) gets the list.
    void getReviewsFromServerFor(const std::string& url, platform::WebView* webView,
                                 const std::optional<std::string>& callback, const std::optional<std::string>& entityId);
    // The list request: a POST of {"owner_id", "action": "GET", "get_replies": "yes"}.
    platform::UrlRequest formGetAllRequest(const std::string& url) const;
    // Merges a list answer into the store and answers the page (when given).
    void processServerResp(const Json& answer, platform::WebView* webView, const std::optional<std::string>& callback,
                           const std::optional<std::string>& entityId);

    // ---- the store ----------------------------------------------------------------------------
    // The review store as it is now (ZLReviewStore, shared with the PDF reader's comments).
    Json contentDictionary() const;
    // Reads the store again from its file.
    void initContentDictionary();
    // Files the item under its "entity_id": it takes the place of the (last) item with the same
    // "id", or is appended; the store is saved. An item without "entity_id" cannot be filed and
    // is left out (logged). Answers whether the item was filed and saved.
    bool saveContentInDevice(const Json& item);
    // Sets "replies" of the item's review `reviewId` and saves the store; nothing when the store
    // holds no such review.
    void saveReplyInDevice(const Json& replies, const std::string& reviewId, const std::string& itemId);

    // Raises the review event of a write ("Add", "Update" or "Delete") through the analytics sender.
    void sendAnalytics(const Json& item, const std::string& action);
    // The parts of a review event that the comments service shares: the event's name by the
    // item's "rating", the item's values under their event keys, and the hand-over (with the
    // page's action parameters applied) to the sender on the high-priority global queue.
    static std::string analyticsEventName(const Json& item);
    static void addItemAnalyticsValues(const Json& item, Json& event);
    static void sendReviewEvent(Json event, const std::string& name);

    // ---- polling ------------------------------------------------------------------------------
    // Polls at the app settings' review interval when it is above half a second (once).
    void startPolling() override;
    void updateContent() override;

private:
    ZLUserReviewManager();

    // Where an answer goes once the server has answered: the page (held weakly, it may close
    // meanwhile) and its callback name.
    struct PageAnswer {
        std::weak_ptr<platform::View> page;
        std::optional<std::string> callback;
        platform::WebView* webView() const;
    };
    static PageAnswer pageAnswer(platform::WebView* webView, const std::optional<std::string>& callback);

    void answerList(platform::WebView* webView, const std::optional<std::string>& callback, const Json& list);
    // A failure, in the words' table: {"success": "0", "reason": …}, as a failed server request.
    static void answerFailure(platform::WebView* webView, const std::optional<std::string>& callback, const ZVFailureText& words);
    static void answerServer(platform::WebView* webView, const std::optional<std::string>& callback, const Json& answer);

    // A review or reply write (add or update) for both commands.
    enum class WriteKind { Review, Reply };
    void write(WriteKind kind, const platform::UrlRequest& request, platform::WebView* webView);
    // The page's data for a write: the data provider's answer as a JSON object ({} when it gives
    // none or no object); nullopt when the page may not be asked (a name that is no plain name)
    // or its answer is too large.
    static std::optional<Json> pageData(const platform::UrlRequest& request, platform::WebView* webView);
    // Sends off the main thread; `then` runs on the main thread with the answer, unless this
    // instance has gone meanwhile.
    void sendInBackground(platform::UrlRequest request, std::function<void(ZLUserReviewManager&, const Json&)> then);
    // A write sent as above; a server that cannot be reached at all is being offline: the page
    // gets the failure answer, as for a write asked offline, and `then` does not run.
    void sendWriteInBackground(platform::UrlRequest request, const PageAnswer& target,
                               std::function<void(ZLUserReviewManager&, const Json&)> then);
    void sendOffMainThread(platform::UrlRequest request, std::function<void(ZLUserReviewManager&, const ServerAnswer&)> then);
    // The server's answer as the page gets it: an object, else the failure dictionary.
    static Json checkedAnswer(Json answer);
    // Whether the server says it succeeded: "success" (number or text) whose integer value is not 0.
    static bool succeeded(const Json& answer);
    // The first element of the answer's "data", or null.
    static const Json* firstDataItem(const Json& answer);
};
