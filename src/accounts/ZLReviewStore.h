#pragma once
// The review store "reviewContent": entity id (the item's "entity_id", as text) → array of review
// items, kept in the "JSON Data" folder of the cache. The reviews service and the PDF reader's
// comments and notes write the same file; this one object holds it for both, behind one lock, so
// that neither writer loses the other's changes.
//
// Every change is made on the copy in memory and written whole at once; when the file cannot be
// written the change is undone, so memory and file never part. Any thread may call.

#include <functional>
#include <mutex>

#include "platform/Values.h"

class ZLReviewStore {
public:
    using Json = platform::Json;

    // The store's name in the cache.
    static constexpr const char* kFileName = "reviewContent";

    static ZLReviewStore& sharedStore();
    // Tests: the next sharedStore() reads the file afresh.
    static void resetSharedStoreForTesting();

    // The store as it is in memory (a copy).
    Json snapshot() const;
    // One entity's items (a copy); an empty array when the store has none.
    Json itemsOfEntity(const std::string& entityId) const;
    // Reads the file again (an empty store when there is none or it holds no JSON object) and
    // answers the copy.
    Json reload();

    // Applies `change` to the store; when it answers true the whole store is written. Answers
    // whether the store now holds the change (false: nothing changed, or it could not be written
    // and was undone).
    bool update(const std::function<bool(Json& store)>& change);
    // Replaces the whole store.
    bool replace(Json store);

    // Files the item under its "entity_id": it takes the place of the last item with the same
    // "id", keeping its position, or is appended. False for an item without an entity id (it
    // cannot be filed) and when the store could not be written.
    bool upsertItem(const Json& item);
    // Removes every item of the answer item's own "entity_id" whose "id" equals its "id".
    bool removeItem(const Json& item);

    // The item's "entity_id" as a store key; "" when it has none.
    static std::string entityIdOf(const Json& item);

private:
    ZLReviewStore();
    bool writeLocked();

    mutable std::mutex mutex_;
    Json content_ = Json::object();
};
