/*
 * Passes small values straight to the platform's cloud key-value store and mirrors two named
 * documents between the cloud container and the local JSON cache. A save wraps the text in a
 * ZVDocument and writes it to the container; the copy back unwraps the bytes and checks their JSON
 * form before the cache is touched. Both directions look the container up on each call and
 * remember nothing about it. The one instance sits in a mutex-guarded slot that can be emptied and
 * is refilled on demand.
 */
#include "accounts/ZVICloudManager.h"

#include "accounts/ZVDocument.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "platform/CloudDocuments.h"
#include "platform/CloudKeyValueStore.h"
#include "platform/Log.h"
#include "platform/SharedInstances.h"

#include <memory>
#include <mutex>

namespace {

// A function-local static is built on first use, so the mutex and the slot are ready even if
// another file's static initialiser asks for the manager early.
std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<ZVICloudManager>& sharedSlot() {
    static std::unique_ptr<ZVICloudManager> slot;
    return slot;
}

// The constant exists for its initialiser, which registers resetShared before the program's normal
// work begins.
[[maybe_unused]] const bool kICloudManagerResetRegistered =
    platform::SharedInstances::registerReset("ZVICloudManager", platform::ResetStage::Model, &ZVICloudManager::resetShared);

bool isMirroredName(const std::string& name) { return name == iCloudAddFav || name == iCloudTags; }

// The container named by the app settings, or none.
std::optional<std::string> container() {
    const platform::Json name = ZVAppSettingsManager::sharedInstance().getiCloudContainerName();
    std::optional<std::string> identifier;
    // A missing, non-text or empty setting leaves the identifier as nullopt, never as an empty
    // string.
    if (name.is_string() && !name.get<std::string>().empty()) identifier = name.get<std::string>();
    return platform::CloudDocuments::shared().containerURLForIdentifier(identifier);
}

// Whether a document's text is what its local copy holds: the favourites a list, the tags a table.
bool holdsLocalForm(const std::string& name, const std::string& text) {
    // "[]" passes for the favourites and "{}" for the tags, so an emptied list is still copied;
    // "{}" as favourites is refused.
    const auto parsed = platform::parseJson(text);
    if (!parsed) return false;
    return name == iCloudAddFav ? parsed->is_array() : parsed->is_object();
}

}  // namespace

ZVICloudManager& ZVICloudManager::shared() {
    std::lock_guard<std::mutex> lock(sharedMutex());
    auto& slot = sharedSlot();
    // After resetShared the next call builds a new manager. A reference obtained earlier ends with
    // the reset, so fetch it anew instead of keeping it.
    if (!slot) slot = std::make_unique<ZVICloudManager>();
    return *slot;
}

void ZVICloudManager::resetShared() {
    std::lock_guard<std::mutex> lock(sharedMutex());
    sharedSlot().reset();
}

// ---- values ------------------------------------------------------------------------------------------

bool ZVICloudManager::set(const platform::Json& value, const std::string& key) {
    auto& store = platform::CloudKeyValueStore::defaultStore();
    // False has two meanings: the store refused the value, or it took the value and only the
    // synchronizing failed.
    if (!store.set(value, key)) return false;
    return store.synchronize();
}

std::optional<platform::Json> ZVICloudManager::get(const std::string& key) {
    return platform::CloudKeyValueStore::defaultStore().get(key);
}

void ZVICloudManager::remove(const std::string& key) { platform::CloudKeyValueStore::defaultStore().remove(key); }

// ---- documents -------------------------------------------------------------------------------------

bool ZVICloudManager::saveDocument(const std::string& content, const std::string& name) {
    if (!isMirroredName(name)) return false;
    const auto folder = container();
    if (!folder) return false;
    platform::Error error;
    const bool saved =
        platform::CloudDocuments::shared().save(*folder, name, ZVDocument(content).contentsForType("ZVDocument"), &error);
    if (!saved) ZVLog("[CLOUD] the document %s could not be saved (%s)", name.c_str(), error.localizedDescription().c_str());
    return saved;
}

int ZVICloudManager::startiCloudFavObserver() {
    const auto folder = container();
    if (!folder) return 0;
    auto& documents = platform::CloudDocuments::shared();
    int copied = 0;
    for (const std::string& name : documents.list(*folder)) {
        // Only the two documents of these exact names; any other file of the container is not ours.
        if (!isMirroredName(name)) continue;
        platform::Error error;
        const auto bytes = documents.read(*folder, name, &error);
        ZVDocument document;
        // The load is tried only when bytes were read. A failure skips this document alone, so the
        // other one is still copied.
        if (!bytes || !document.loadFromContents(*bytes, "ZVDocument", &error)) {
            ZVLog("[CLOUD] the document %s cannot be read (%s); the local copy stays", name.c_str(),
                  error.localizedDescription().c_str());
            continue;
        }
        if (!holdsLocalForm(name, document.content())) {
            ZVLog("[CLOUD] the document %s is empty or not in its form; the local copy stays", name.c_str());
            continue;
        }
        const std::string& path = name == iCloudAddFav ? kFavoritePath : kAppTagsJsonDataPath;
        if (ZVCache::sharedCache().storeDataOfTypeForPath(document.content(), ZVCacheDirectoryJSONData, path)) ++copied;
        else ZVLog("[CLOUD] the document %s could not be copied into the cache", name.c_str());
    }
    // Zero covers several cases: no container, neither document present, or each one refused or
    // not stored.
    return copied;
}
