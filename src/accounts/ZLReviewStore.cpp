/*
 * Keeps the reviews of every entity as one JSON object in memory and mirrors it to a single cache
 * file. The shared store is built on first use from that file. Each change then goes through
 * update(), which edits the copy in memory under the lock, writes the whole object and puts the
 * earlier copy back when the write fails. upsertItem(), removeItem() and replace() only supply the
 * edit, so locking and undoing live in one place.
 */
#include "accounts/ZLReviewStore.h"

#include <memory>

#include "core/ZVCache.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/SharedInstances.h"

using platform::Json;

namespace {

// The cache's "JSON Data" folder.
constexpr int kJsonDataFolder = 0;

std::mutex gStoreMutex;
std::unique_ptr<ZLReviewStore> gStore;

// Gives an object in every case: a missing file, an empty one and text that is no JSON object all
// read as an empty store.
Json readFile() {
    const auto text = ZVCache::sharedCache().dataForPath(std::string(ZLReviewStore::kFileName), kJsonDataFolder);
    if (!text || text->empty()) return Json::object();
    auto parsed = ZVUtilities::objectWithData(*text);
    if (parsed && parsed->is_object()) return std::move(*parsed);
    ZVLog("[REVIEWS] the stored %s is not a JSON object and is read as empty", ZLReviewStore::kFileName);
    return Json::object();
}

// An item without an "id" equals nothing, so upsertItem() appends it and removeItem() keeps it.
bool sameId(const Json& a, const Json& b) {
    const Json* idA = a.is_object() ? platform::objectForKey(a, "id") : nullptr;
    const Json* idB = b.is_object() ? platform::objectForKey(b, "id") : nullptr;
    return idA && idB && *idA == *idB;
}

}  // namespace

ZLReviewStore::ZLReviewStore() : content_(readFile()) {}

ZLReviewStore& ZLReviewStore::sharedStore() {
    std::lock_guard lock(gStoreMutex);
    if (!gStore) gStore.reset(new ZLReviewStore());
    return *gStore;
}

void ZLReviewStore::resetSharedStoreForTesting() {
    std::lock_guard lock(gStoreMutex);
    gStore.reset();
}

[[maybe_unused]] static const bool kReviewStoreResetRegistered = platform::SharedInstances::registerReset(
    "ZLReviewStore", platform::ResetStage::Model, &ZLReviewStore::resetSharedStoreForTesting);

Json ZLReviewStore::snapshot() const {
    std::lock_guard lock(mutex_);
    return content_;
}

Json ZLReviewStore::itemsOfEntity(const std::string& entityId) const {
    std::lock_guard lock(mutex_);
    const Json* items = platform::arrayForKey(content_, entityId);
    return items ? *items : Json::array();
}

Json ZLReviewStore::reload() {
    std::lock_guard lock(mutex_);
    content_ = readFile();
    return content_;
}

bool ZLReviewStore::writeLocked() {
    const auto text = ZVUtilities::getStringFromObject(content_);
    return text && ZVCache::sharedCache().storeStringOfTypeForPath(*text, kJsonDataFolder, std::string(ZLReviewStore::kFileName));
}

// The lock is held while `change` runs and is not recursive, so `change` must not call back into
// the store.
bool ZLReviewStore::update(const std::function<bool(Json&)>& change) {
    std::lock_guard lock(mutex_);
    Json before = content_;
    // Answering false also takes back whatever `change` had already edited.
    if (!change(content_)) {
        content_ = std::move(before);
        return false;
    }
    // readFile() accepts only an object, so nothing else may reach the file.
    if (!content_.is_object()) content_ = Json::object();
    if (writeLocked()) return true;
    ZVLog("[REVIEWS] the review store could not be written; the change is undone");
    content_ = std::move(before);
    return false;
}

bool ZLReviewStore::replace(Json store) {
    return update([&](Json& content) {
        content = store.is_object() ? std::move(store) : Json::object();
        return true;
    });
}

std::string ZLReviewStore::entityIdOf(const Json& item) {
    const Json* id = item.is_object() ? platform::objectForKey(item, "entity_id") : nullptr;
    if (!id || id->is_null() || id->is_structured()) return "";
    return platform::textOf(*id);
}

bool ZLReviewStore::upsertItem(const Json& item) {
    const std::string entity = entityIdOf(item);
    if (entity.empty()) {
        ZVLog("[REVIEWS] an item without an entity id cannot be kept");
        return false;
    }
    return update([&](Json& store) {
        Json* items = platform::objectForKey(store, entity);
        if (!items || !items->is_array()) {
            store[entity] = Json::array({item});
            return true;
        }
        // There is no break, so the last match wins: with ids 1, 2, 1 a new item 1 replaces the
        // third and leaves the first.
        Json* same = nullptr;
        for (Json& stored : *items)
            if (sameId(stored, item)) same = &stored;
        if (same) *same = item;
        else items->push_back(item);
        return true;
    });
}

bool ZLReviewStore::removeItem(const Json& item) {
    const std::string entity = entityIdOf(item);
    return update([&](Json& store) {
        Json* items = platform::objectForKey(store, entity);
        // No list for the entity means there is nothing to remove, which counts as success.
        if (!items || !items->is_array()) return true;
        Json kept = Json::array();
        for (const Json& stored : *items)
            if (!sameId(stored, item)) kept.push_back(stored);
        *items = std::move(kept);
        return true;
    });
}
