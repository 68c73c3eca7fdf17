/*
 * Sends new, changed and deleted comments to the server and mirrors the accepted ones in the local
 * review store. A write builds its request on the calling thread, sends it from a background
 * queue, and returns to the main queue for the store, the analytics and the completion. It
 * succeeds only when the server reports success with an item and the store takes that item. A
 * shared generation number, read when a write starts, lets a reset silence all writes still under
 * way.
 */
#include "accounts/ZLCommentWSCoordinator.h"

#include <atomic>

#include "accounts/ZLReviewStore.h"
#include "accounts/ZLUserReviewManager.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVEndpoints.h"
#include "networking/NSMutableURLRequest+Additions.h"
#include "networking/ZLContentDowloader.h"
#include "networking/ZVDataSource.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/SharedInstances.h"

using platform::Json;

// Read whenever a request is built, so a change affects later requests only.
double ZLCommentWSCoordinator::requestTimeout = 60;

namespace {

// Bumped by a reset: answers of requests sent before it are dropped.
std::atomic<unsigned> gGeneration{0};

// The body keys copied from the comment info.
const char* const kBodyKeys[] = {"title",        "description", "extended_attributes", "private", "shared_with",
                                 "shared_with_provider", "owner_type", "parent_id", "entity_id"};

// The info's value for `key`, else for `fallback`, as text: `key` wins when it is a non-empty text.
std::string valueOrFallback(const Json& info, const char* key, const char* fallback) {
    // An empty text or a number under `key` is passed over: {"itemId": "", "entity_id": "42"}
    // gives "42", and so does {"itemId": 7, "entity_id": "42"}.
    if (const Json* value = platform::objectForKey(info, key); value && value->is_string() && !value->get<std::string>().empty())
        return value->get<std::string>();
    const Json* other = platform::objectForKey(info, fallback);
    // The fallback may be a number or another plain value, but null, an array or an object gives
    // an empty text, which isSegment then refuses.
    return other && !other->is_null() && !other->is_structured() ? platform::textOf(*other) : "";
}

// A value that goes into the URL as one path segment.
bool isSegment(const std::string& value) {
    // A separator or a dot segment would make the address name another path: "12" is accepted,
    // "12/3" and ".." are not.
    return !value.empty() && value != "." && value != ".." && value.find('/') == std::string::npos &&
           value.find('\\') == std::string::npos;
}

// The info's item id ("id"), when it has one.
std::optional<std::string> itemIdOf(const Json& info) {
    const Json* id = platform::objectForKey(info, "id");
    // A null, array or object id counts as no id at all, whereas an empty text is returned as it
    // is.
    if (!id || id->is_null() || id->is_structured()) return std::nullopt;
    return platform::textOf(*id);
}

bool succeeded(const Json& answer) {
    const Json* success = answer.is_object() ? platform::objectForKey(answer, "success") : nullptr;
    return success && platform::integerValue(*success) != 0;
}

// The result points into `answer`, so it is valid only as long as that object lives unchanged.
const Json* firstDataItem(const Json& answer) {
    const Json* data = answer.is_object() ? platform::arrayForKey(answer, "data") : nullptr;
    return data && !data->empty() && (*data)[0].is_object() ? &(*data)[0] : nullptr;
}

// Runs the completion on the main loop, unless a reset came in between.
void finish(unsigned generation, ZLCommentWSCoordinator::CompletionBlock completion, Json answer, bool success) {
    // Even an immediate refusal is answered through the main queue, so the completion does not run
    // inside the call that started the write.
    platform::DispatchQueue::main().async([generation, completion = std::move(completion), answer = std::move(answer), success] {
        if (generation == gGeneration.load() && completion) completion(answer, success, std::nullopt);
    });
}

}  // namespace

// Requests already sent are not cancelled. A write that started at generation 0 finds 1 when its
// answer arrives, and the answer is dropped.
void ZLCommentWSCoordinator::resetForTesting() { ++gGeneration; }

[[maybe_unused]] static const bool kCommentCoordinatorResetRegistered = platform::SharedInstances::registerReset(
    "ZLCommentWSCoordinator", platform::ResetStage::Model, &ZLCommentWSCoordinator::resetForTesting);

// ---- the store -------------------------------------------------------------------------------------

Json ZLCommentWSCoordinator::allComments(const Json&) { return commentsFromLocalCacheFile(); }

Json ZLCommentWSCoordinator::commentsFromLocalCacheFile() { return ZLReviewStore::sharedStore().reload(); }

bool ZLCommentWSCoordinator::saveContentInDevice(const Json& item) { return ZLReviewStore::sharedStore().upsertItem(item); }

// ---- requests --------------------------------------------------------------------------------------

std::optional<platform::UrlRequest> ZLCommentWSCoordinator::urlRequestFromInfo(const Json& info) {
    if (!info.is_object()) return std::nullopt;
    const std::string entity = valueOrFallback(info, "itemId", "entity_id");
    const std::string type = valueOrFallback(info, "itemType", "entity_type");
    const auto id = itemIdOf(info);
    // A missing id is allowed, but one that is present must be a proper segment; an empty id
    // therefore refuses the request instead of passing as absent.
    if (!isSegment(entity) || !isSegment(type) || (id && !isSegment(*id))) return std::nullopt;
    platform::UrlRequest request{platform::Url(ZVEndpoints::current().itemReviews(type, entity, id))};
    request.setKind(platform::RequestKind::ContentJson);
    request.timeoutInterval = requestTimeout;
    request.setValueForHTTPHeaderField("application/json", "Content-Type");
    return request;
}

std::string ZLCommentWSCoordinator::commentRequestBodyData(const Json& info, int requestType) {
    const std::string owner = ZLContentDowloader::getOwnerID();
    Json body = {{"device_id", UIDevice::deviceUniqueIdentifier()},
                 {"owner_id", owner},
                 {"ownBy", ZLContentDowloader::getOwnByFor(owner)},
                 {"action", requestType == kRequestTypeDelete || requestType == 2 ? "DELETE" : "POST"}};
    if (info.is_object()) {
        // Keys the info lacks are left out of the body.
        for (const char* key : kBodyKeys)
            if (const Json* value = platform::objectForKey(info, key)) body[key] = *value;
        // The body keeps the id's own JSON type: 15 stays a number here, while the address carries
        // it as text.
        if (const auto id = itemIdOf(info)) body["review_id"] = *platform::objectForKey(info, "id");
    }
    return platform::toPrettyJsonText(body);
}

Json ZLCommentWSCoordinator::getSyncServerResp(const platform::UrlRequest& request) {
    // Blocks the calling thread until the exchange ends; write() does its own sending on a
    // background queue.
    return ZLContentDowloader::objectOrFailure(ZLContentDowloader::sendSyncServerRequest(request), ZVDownloadKind::Content);
}

// ---- writes ----------------------------------------------------------------------------------------

void ZLCommentWSCoordinator::write(const Json& info, int requestType, const std::string& action,
                                   CompletionBlock completion) {
    // Taken before anything is queued, so a reset at any later point of the write is noticed.
    const unsigned generation = gGeneration.load();
    auto request = urlRequestFromInfo(info);
    if (!request) {
        ZVLog("[COMMENTS] %s refused: the item id or type names no single path segment; nothing sent", action.c_str());
        // A refused delete hands its completion a null answer, the other writes a failure answer
        // with words for it; all of them report false.
        finish(generation, std::move(completion),
               requestType == kRequestTypeDelete ? Json()
                                                 : ZLContentDowloader::failureAnswer(ZVFailureWords::wordsFor(ZVLocalFailure::CommandRefused)),
               false);
        return;
    }
    request->httpMethod = requestType == kRequestTypeDelete ? "DELETE" : "POST";
    request->httpBody = commentRequestBodyData(info, requestType);
    setAccessToken(*request);
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High)
        .async([generation, requestType, action, request = std::move(*request), completion = std::move(completion)]() mutable {
            // Only the exchange and the reading of the answer happen on this queue; the store and
            // the analytics wait for the main queue.
            ZLContentDowloader::ServerAnswer sent = ZLContentDowloader::sendSyncServerRequest(request);
            // Copied out first, because the next statement moves `sent` away.
            std::optional<ZVFailure> failure = sent.failure;
            Json answer = ZLContentDowloader::objectOrFailure(std::move(sent), ZVDownloadKind::Content);
            platform::DispatchQueue::main().async([generation, requestType, action, answer = std::move(answer),
                                                   failure = std::move(failure), completion = std::move(completion)] {
                // After a reset nothing is stored or counted, and the completion is not called at
                // all.
                if (generation != gGeneration.load()) return;
                // `item` points into the answer captured by this closure, which outlives every use
                // of it below.
                const Json* item = succeeded(answer) ? firstDataItem(answer) : nullptr;
                bool kept = false;
                if (item) {
                    // The item removed or saved is the one the server sent back, not the caller's
                    // info.
                    kept = requestType == kRequestTypeDelete ? ZLReviewStore::sharedStore().removeItem(*item)
                                                             : saveContentInDevice(*item);
                    if (!kept) ZVLog("[COMMENTS] the server's answer to %s could not be kept in the store", action.c_str());
                } else {
                    ZVLog("[COMMENTS] %s failed: %s", action.c_str(), platform::textForKey(answer, "reason").c_str());
                }
                // Events are sent only for writes the store has kept, so a failed write leaves no
                // trace in the analytics.
                if (kept) sendAnalytics(*item, action);
                if (!completion) return;
                if (kept) return completion(answer, true, std::nullopt);
                // An answer the gate took without the item: the server's own report of failure,
                // or no item where one was asked for.
                std::optional<ZVFailure> why = failure;
                // With no failure from the exchange, {"success": 0} becomes ErrorObject and
                // {"success": 1, "data": []} becomes WrongShape. If the item arrived but the store
                // did not keep it, `why` stays empty and the completion gets false without a
                // failure.
                if (!why && !item)
                    why = ZVFailure{ZVDownloadKind::Content, std::nullopt, 200,
                                    succeeded(answer) ? ZVRefusal::WrongShape : ZVRefusal::ErrorObject};
                // A failed delete passes null in place of the answer; a failed add or update
                // passes the answer on, so the caller can read its reason.
                completion(requestType == kRequestTypeDelete ? Json() : answer, false, why);
            });
        });
}

// The type shapes the request, while the action word goes into the log lines and the analytics
// event; the same holds for the other two writes.
void ZLCommentWSCoordinator::addComment(const Json& info, CompletionBlock completion) {
    write(info, kRequestTypeAdd, "Add", std::move(completion));
}

void ZLCommentWSCoordinator::updateComment(const Json& info, CompletionBlock completion) {
    write(info, kRequestTypeUpdate, "Update", std::move(completion));
}

void ZLCommentWSCoordinator::deleteComment(const Json& info, CompletionBlock completion) {
    write(info, kRequestTypeDelete, "Delete", std::move(completion));
}

// ---- analytics -------------------------------------------------------------------------------------

void ZLCommentWSCoordinator::sendAnalytics(const Json& item, const std::string& action) {
    Json event = ZVDataSource::getAnalyticsDataDict();
    event["ZelvoEventOperation"] = action;
    ZLUserReviewManager::addItemAnalyticsValues(item, event);
    // The item's extended attributes are copied in last, so one that shares a key with an earlier
    // value replaces it. Attributes that are not an object are skipped.
    if (const Json* attributes = item.is_object() ? platform::objectForKey(item, "extended_attributes") : nullptr;
        attributes && attributes->is_object())
        for (const auto& [key, value] : attributes->items()) event[key] = value;
    ZLUserReviewManager::sendReviewEvent(std::move(event), ZLUserReviewManager::analyticsEventName(item));
}
