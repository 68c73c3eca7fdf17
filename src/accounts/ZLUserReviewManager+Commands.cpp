// The review service's bridge commands: routing, reading from the store or the server, and the
// writes (add, update, delete, reply).

#include "accounts/ZLUserReviewManager.h"

#include "accounts/ZLReviewStore.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/Url.h"
#include "platform/ui/WebView.h"
#include "templates/NSURLRequest+Additions.h"
#include "networking/ZVFailureWords.h"
#include "templates/ZVBridgeAnswer.h"

using platform::Json;

namespace {

// The most a page's data provider may hand over for one write.
constexpr size_t kMaximumPageDataBytes = 256 * 1024;

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// A query value that goes into a server path as one segment: present, not empty, holding neither
// "/" nor "\" as it travels, and neither "." nor ".." once its escapes are replaced. Answers the
// value with its escapes replaced (the endpoint table escapes it again as one segment).
std::optional<std::string> pathValue(const std::optional<std::string>& raw) {
    // This checks the text before decoding. A literal slash is refused here, while "a%2Fb" passes
    // and becomes "a/b", which is one segment again once the endpoint table has escaped it.
    if (!raw || raw->empty() || contains(*raw, "/") || contains(*raw, "\\")) return std::nullopt;
    auto decoded = platform::removingPercentEncoding(*raw);
    // Dots are checked after decoding, so "%2E%2E" is refused just like "..".
    if (!decoded || decoded->empty() || *decoded == "." || *decoded == "..") return std::nullopt;
    return decoded;
}

// A query value used as a store key: with its escapes replaced (as it travels when they do not
// decode).
std::string storeKey(const std::optional<std::string>& raw) {
    // A missing value becomes the empty key, which the callers can look up without a check of
    // their own.
    if (!raw) return {};
    return platform::removingPercentEncoding(*raw).value_or(*raw);
}

ZVFailureText reviewCommandRefused() { return ZVFailureWords::wordsFor(ZVLocalFailure::CommandRefused); }

// Only logs. The caller still has to answer the page and return.
void refused(const char* command, const char* what) {
    ZVLog("[REVIEWS] %s refused: %s; nothing sent", command, what);
}

}  // namespace

// ---- Routing ---------------------------------------------------------------------------------------

bool ZLUserReviewManager::handleFeebackRequest(const platform::UrlRequest& request, platform::WebView* webView) {
    // Commands are recognised by substring anywhere in the URL and the first match wins, so the
    // order of the branches matters. Both reads come before the reachability check and therefore
    // also run offline. The result is false on every path, whether the command succeeded, failed
    // or was unknown.
    const std::string& url = request.url.absoluteString();
    if (contains(url, "/getReviews")) {
        getReview(request, webView);
    } else if (contains(url, "/getReply")) {
        getReply(request, webView);
    } else if (!ZVUtilities::getAppDelegate().isReachable()) {
        // Reading works from the store; writing needs the server.
        ZVLog("[REVIEWS] a review write while offline is refused");
        answerFailure(webView, valueForKey(request, "callback"), ZVFailureWords::wordsFor(ZVLocalFailure::NoConnection));
    } else if (contains(url, "/addReview")) {
        addFeedBack(request, webView);
    } else if (contains(url, "/deleteReview")) {
        deleteFeedBack(request, webView);
    } else if (contains(url, "/addReply")) {
        addReply(request, webView);
    } else {
        // The page hears nothing about an unknown command. Only the path is logged, which leaves
        // the query values out of the log.
        ZVLog("[REVIEWS] unknown feedback command %s; nothing done",
              platform::Url(url).path().c_str());
    }
    return false;
}

// ---- Reading ---------------------------------------------------------------------------------------

void ZLUserReviewManager::getReview(const platform::UrlRequest& request, platform::WebView* webView) {
    const auto callback = valueForKey(request, "callback");
    const auto itemId = valueForKey(request, "itemId");
    // Without "refresh" the answer comes from the store and no request is sent. An item id then
    // narrows it to one entity.
    if (!boolForKey(request, "refresh")) {
        if (itemId) {
            // The id serves only as a store key here and never enters a URL, so it needs no
            // pathValue() check.
            sendReviewsForEntity(storeKey(itemId), webView, callback);
        } else {
            sendAllReviewsToWebView(webView, callback);
        }
        return;
    }
    if (!itemId) {
        // The missing entity id tells processServerResp() that the answer is the complete list and
        // replaces the whole store.
        getReviewsFromServerFor(ZVEndpoints::current().allReviews(), webView, callback, std::nullopt);
        return;
    }
    const auto item = pathValue(itemId);
    const auto type = pathValue(valueForKey(request, "itemType"));
    if (!item || !type) {
        refused("/getReviews", "the item id or type is missing or names no single path segment");
        answerFailure(webView, callback, reviewCommandRefused());
        return;
    }
    // The decoded id is passed on as the store key too. It is the same text that storeKey() makes
    // of this value, so a later read without "refresh" finds the list.
    getReviewsFromServerFor(ZVEndpoints::current().itemReviews(*type, *item), webView, callback, *item);
}

// Without "refresh" the replies are taken from the stored review. With it they are fetched,
// written into that review and passed on to the page. The item id is needed only to find the
// review in the store, so it is not checked as a path segment.
void ZLUserReviewManager::getReply(const platform::UrlRequest& request, platform::WebView* webView) {
    const auto callback = valueForKey(request, "callback");
    const auto reviewIdValue = valueForKey(request, "reviewId");
    const std::string itemId = storeKey(valueForKey(request, "itemId"));
    if (!boolForKey(request, "refresh")) {
        // From the store in memory, as it stands.
        const Json reviews = ZLReviewStore::sharedStore().itemsOfEntity(itemId);
        const std::string reviewId = storeKey(reviewIdValue);
        if (reviewIdValue) {
            for (const Json& review : reviews) {
                // The scan stops at the first review with this id.
                if (!review.is_object() || platform::textForKey(review, "id") != reviewId) continue;
                const Json* replies = platform::objectForKey(review, "replies");
                // A known review without replies is a success with an empty list. An unknown
                // review falls through to the failure below.
                answerList(webView, callback, replies && !replies->is_null() ? *replies : Json::array());
                return;
            }
        }
        answerFailure(webView, callback, reviewCommandRefused());
        return;
    }
    const auto reviewId = pathValue(reviewIdValue);
    if (!reviewId) {
        refused("/getReply", "the review id is missing or names no single path segment");
        answerFailure(webView, callback, reviewCommandRefused());
        return;
    }
    const std::string url = ZVEndpoints::current().reviewReplies(*reviewId);
    ZVLog("Download Replies URL =%s", url.c_str());
    // The request travels as a POST, and the "action" in its body marks it as a read.
    const Json body = {{"owner_id", getOwnerID()}, {"action", "GET"}};
    const PageAnswer target = pageAnswer(webView, callback);
    // The ids are captured by value because the block runs after this method has returned. The
    // page is held through PageAnswer, so it may close in the meantime.
    sendInBackground(serverRequest(url, "POST", body, true),
                     [target, reviewId = *reviewId, itemId](ZLUserReviewManager& self, const Json& answer) {
                         // Only the first element of "data" goes into the store, while the page
                         // receives the server's answer whole, including a failed one.
                         if (succeeded(answer))
                             if (const Json* replies = firstDataItem(answer)) self.saveReplyInDevice(*replies, reviewId, itemId);
                         answerServer(target.webView(), target.callback, answer);
                     });
}

// ---- Writing ---------------------------------------------------------------------------------------

std::optional<Json> ZLUserReviewManager::pageData(const platform::UrlRequest& request, platform::WebView* webView) {
    // Two outcomes must be kept apart: nullopt makes write() refuse the command, while an empty
    // object lets it go on with the reader's keys alone.
    const auto provider = valueForKey(request, "dataProvider");
    std::string text;
    if (provider && webView) {
        // When no script can be made for the provider's name, nothing is run in the page.
        const auto script = ZVBridgeAnswer::callbackScriptWithoutValue(*provider);
        if (!script) return std::nullopt;
        text = webView->stringByEvaluatingJavaScript(*script);
    }
    // The limit itself is allowed: 262144 bytes pass and 262145 are refused.
    if (text.size() > kMaximumPageDataBytes) {
        ZVLog("[REVIEWS] the page's data is %zu bytes, more than a review may hold", text.size());
        return std::nullopt;
    }
    // Empty text covers a missing provider, a missing page and a script that gave nothing. None of
    // these is an error.
    auto parsed = text.empty() ? std::nullopt : ZVUtilities::objectFromString(text);
    if (parsed && parsed->is_object()) return std::move(*parsed);
    if (!text.empty()) ZVLog("[REVIEWS] the page's data is no JSON object; only the reader's keys are sent");
    return Json::object();
}

void ZLUserReviewManager::addFeedBack(const platform::UrlRequest& request, platform::WebView* webView) {
    write(WriteKind::Review, request, webView);
}

void ZLUserReviewManager::addReply(const platform::UrlRequest& request, platform::WebView* webView) {
    write(WriteKind::Reply, request, webView);
}

// Adds and updates both reviews and replies. The ids are checked and the URL built first, then the
// page is asked for its data, the reader's own keys are added and the request is sent. Every
// refusal on the way answers the page and returns before anything is sent.
void ZLUserReviewManager::write(WriteKind kind, const platform::UrlRequest& request, platform::WebView* webView) {
    const bool review = kind == WriteKind::Review;
    const char* command = review ? "/addReview" : "/addReply";
    const auto callback = valueForKey(request, "callback");
    const auto reviewIdValue = valueForKey(request, "reviewId");
    const auto itemIdValue = valueForKey(request, "itemId");
    // The id whose presence makes the write an update.
    const auto updatedIdValue = valueForKey(request, review ? "reviewId" : "replyId");
    // Presence alone decides. An id that is present but unusable is refused below and does not
    // turn the update into an add.
    const bool update = updatedIdValue.has_value();

    std::string url;
    const auto endpoints = ZVEndpoints::current();
    if (review) {
        const auto type = pathValue(valueForKey(request, "itemType"));
        const auto item = pathValue(itemIdValue);
        // Stays nullopt for an add, and the same variable then goes to the endpoint table. The
        // check below must therefore ask for a review id only when updating.
        const auto reviewId = update ? pathValue(reviewIdValue) : std::nullopt;
        if (!type || !item || (update && !reviewId)) {
            refused(command, "an item id, item type or review id is missing or names no single path segment");
            answerFailure(webView, callback, reviewCommandRefused());
            return;
        }
        url = endpoints.itemReviews(*type, *item, reviewId);
    } else {
        // A reply always needs the id of its review. The reply's own id is needed only for an
        // update.
        const auto reviewId = pathValue(reviewIdValue);
        const auto replyId = update ? pathValue(updatedIdValue) : std::nullopt;
        if (!reviewId || (update && !replyId)) {
            refused(command, "a review id or reply id is missing or names no single path segment");
            answerFailure(webView, callback, reviewCommandRefused());
            return;
        }
        url = endpoints.reviewReplies(*reviewId, replyId);
    }

    // The page's script runs only once the ids have passed, so a refused command has no effect in
    // the page.
    auto body = pageData(request, webView);
    if (!body) {
        refused(command, "the page's data provider may not be asked or gave too much");
        answerFailure(webView, callback, reviewCommandRefused());
        return;
    }
    // These keys are set after the page's data was read and replace any values the page gave under
    // the same names.
    const std::string owner = getOwnerID();
    (*body)["device_id"] = UIDevice::deviceUniqueIdentifier();
    (*body)["owner_id"] = owner;
    (*body)["ownBy"] = getOwnByFor(owner);
    (*body)["action"] = "POST";
    if (!review) {
        // The owner and the device stay out of the log.
        Json logged = *body;
        logged["device_id"] = "<hidden>";
        logged["owner_id"] = "<hidden>";
        ZVLog("jsonString=%s", platform::toPrettyJsonText(logged).c_str());
    }

    const std::string action = update ? "Update" : "Add";
    const PageAnswer target = pageAnswer(webView, callback);
    // The store keys are taken with storeKey() and captured by value. For an added review both are
    // unused later, since saveContentInDevice() reads the entity from the item itself.
    sendWriteInBackground(serverRequest(url, "POST", *body, true), target,
                     [target, review, action, reviewId = storeKey(reviewIdValue), itemId = storeKey(itemIdValue)](
                         ZLUserReviewManager& self, const Json& answer) {
                         if (succeeded(answer)) {
                             // The store and the event use the item as the server returned it, not
                             // the body that was sent.
                             if (const Json* item = firstDataItem(answer)) {
                                 if (review) {
                                     self.saveContentInDevice(*item);
                                 } else {
                                     self.saveReplyInDevice(*item, reviewId, itemId);
                                 }
                                 self.sendAnalytics(*item, action);
                             } else {
                                 ZVLog("[REVIEWS] the server accepted the write without naming the item; the store stays");
                             }
                         }
                         // The page is answered last, whatever the outcome, so a page that reads
                         // the store on success finds the change there.
                         answerServer(target.webView(), target.callback, answer);
                     });
}

void ZLUserReviewManager::deleteFeedBack(const platform::UrlRequest& request, platform::WebView* webView) {
    const auto callback = valueForKey(request, "callback");
    const auto reviewId = pathValue(valueForKey(request, "reviewId"));
    const auto itemId = pathValue(valueForKey(request, "itemId"));
    const auto type = pathValue(valueForKey(request, "itemType"));
    // All three ids are path segments of the address, so a single bad one refuses the whole
    // command.
    if (!reviewId || !itemId || !type) {
        refused("/deleteReview", "a review id, item id or item type is missing or names no single path segment");
        answerFailure(webView, callback, reviewCommandRefused());
        return;
    }
    const std::string owner = getOwnerID();
    // The item's id is sent both as the parent and as the entity.
    const Json body = {{"owner_id", owner},  {"ownBy", getOwnByFor(owner)}, {"device_id", UIDevice::deviceUniqueIdentifier()},
                       {"parent_id", *itemId}, {"entity_id", *itemId},       {"review_id", *reviewId}};
    const PageAnswer target = pageAnswer(webView, callback);
    sendWriteInBackground(serverRequest(ZVEndpoints::current().itemReviews(*type, *itemId, *reviewId), "DELETE", body, false), target,
                     [target](ZLUserReviewManager& self, const Json& answer) {
                         // Points into `answer` and is valid only inside this block. It is null
                         // after a failure or an empty "data", and then the store and the
                         // analytics are left alone.
                         const Json* item = succeeded(answer) ? firstDataItem(answer) : nullptr;
                         if (item && item->is_object()) {
                             // The item names its own entity, which may differ from the page's.
                             ZLReviewStore::sharedStore().removeItem(*item);
                             self.sendAnalytics(*item, "Delete");
                         }
                         answerServer(target.webView(), target.callback, answer);
                     });
}
