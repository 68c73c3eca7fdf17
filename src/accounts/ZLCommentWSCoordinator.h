#pragma once
// The PDF reader's comments and notes on a document: each is a review item on the document's
// article, written to the reviews endpoints of the content server and kept in the review store
// (ZLReviewStore, shared with the reviews service), from which the reader lists them offline.
//
// Comment info (what callers pass): "id" (a saved item: its URL and the body's "review_id"),
// "itemId" else "entity_id" and "itemType" else "entity_type" (the URL's entity; the first wins
// when it is a non-empty text), and "title", "description", "extended_attributes", "private",
// "shared_with", "shared_with_provider", "owner_type", "parent_id", "entity_id", copied into the
// body when present. An entity id, entity type or item id that is missing, empty, "." or "..",
// or holds "/" or "\" names no single path segment: the request is refused, nothing is sent and
// the completion hears NO.
//
// Writes are sent on the high-priority global queue; the completion runs on the main loop with
// the server's answer and a success flag, after the store holds the change. A failed write
// leaves the store as it was.

#include <functional>
#include <optional>
#include <string>

#include "networking/ZVFailureWords.h"
#include "platform/UrlRequest.h"
#include "platform/Values.h"

class ZLCommentWSCoordinator {
public:
    using Json = platform::Json;
    // The answer (the server's; null for a failed delete), whether the write succeeded and, when
    // it did not, what failed (none when nothing was sent, or the store did not take the item).
    using CompletionBlock = std::function<void(const Json& answer, bool success, const std::optional<ZVFailure>& failure)>;

    enum RequestType { kRequestTypeAdd = 3, kRequestTypeUpdate = 4, kRequestTypeDelete = 5 };

    // The review store as the file holds it (entity id → items); `unused` is not read.
    static Json allComments(const Json& unused = Json());
    static Json commentsFromLocalCacheFile();

    static void addComment(const Json& info, CompletionBlock completion);
    static void updateComment(const Json& info, CompletionBlock completion);
    static void deleteComment(const Json& info, CompletionBlock completion);

    // POST to "<D>reviews/<N>/<type>/<entity>[/<id>]" with Content-Type "application/json";
    // nullopt when a value names no single path segment.
    static std::optional<platform::UrlRequest> urlRequestFromInfo(const Json& info);
    // The pretty-printed body of a request of this type.
    static std::string commentRequestBodyData(const Json& info, int requestType);
    static Json getSyncServerResp(const platform::UrlRequest& request);
    // Files the item in the store (see ZLReviewStore::upsertItem).
    static bool saveContentInDevice(const Json& item);
    // The review event of a write, with the item's extended attributes added.
    static void sendAnalytics(const Json& item, const std::string& action);

    // Longest wait for progress of one request, in seconds.
    static double requestTimeout;

    // Tests: completions of requests still in flight are dropped.
    static void resetForTesting();

private:
    static void write(const Json& info, int requestType, const std::string& action, CompletionBlock completion);
};
