/*
 * Keeps JSON values in memory and merges them with a file that other processes may write too. set,
 * get and remove load the file at first use and then work on values_ alone; nothing reaches the
 * disk until synchronize. pending_ names the keys changed here and not yet written, and
 * lastSynced_ holds the file's contents as last seen. synchronize uses both to tell local changes
 * from foreign ones, then writes the merge and announces the foreign ones.
 */
#include "platform/CloudKeyValueStore.h"

#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/SharedInstances.h"

#include <filesystem>
#include <sys/stat.h>

namespace platform {

namespace {

std::mutex& keyValueStoreMutex() {
    static std::mutex mutex;
    return mutex;
}

// Guarded by keyValueStoreMutex(); null makes defaultStore() build the local store.
std::unique_ptr<CloudKeyValueStore>& keyValueStoreSlot() {
    static std::unique_ptr<CloudKeyValueStore> slot;
    return slot;
}

[[maybe_unused]] const bool kCloudKeyValueStoreResetRegistered =
    SharedInstances::registerReset("CloudKeyValueStore", ResetStage::Platform, &CloudKeyValueStore::resetShared);

// A file this much larger than the store may hold is not read at all.
constexpr size_t kMaxFileBytes = 2 * CloudKeyValueStore::kMaxTotalBytes;

// The length is in bytes, not characters.
bool acceptableKey(const std::string& key) { return !key.empty() && key.size() <= CloudKeyValueStore::kMaxKeyLength; }

}  // namespace

// ---- the process's store ----------------------------------------------------------------------------

CloudKeyValueStore& CloudKeyValueStore::defaultStore() {
    // Held while building too, so two first callers cannot end up with separate stores.
    std::lock_guard<std::mutex> lock(keyValueStoreMutex());
    auto& slot = keyValueStoreSlot();
    if (!slot) slot = std::make_unique<LocalCloudKeyValueStore>(defaultStorePath());
    return *slot;
}

void CloudKeyValueStore::setDefaultStore(std::unique_ptr<CloudKeyValueStore> store) {
    std::lock_guard<std::mutex> lock(keyValueStoreMutex());
    keyValueStoreSlot() = std::move(store);
}

void CloudKeyValueStore::resetShared() { setDefaultStore(nullptr); }

std::string CloudKeyValueStore::defaultStorePath() { return Paths::homeRoot() + "/cloud/kv.json"; }

// ---- the local store -----------------------------------------------------------------------------

LocalCloudKeyValueStore::LocalCloudKeyValueStore(std::string path) : path_(std::move(path)) {}

// Counts key bytes plus each value's JSON text: {"a":"xy"} gives 1 + 4 = 5. The quotes around
// keys, colons, commas and braces are left out, so the file is somewhat larger than this sum.
size_t LocalCloudKeyValueStore::sizeOf(const Json& values) {
    size_t total = 0;
    for (const auto& [key, value] : values.items()) total += key.size() + value.dump().size();
    return total;
}

// Needs mutex_ held. A missing file and an unreadable one both give an empty object; *damaged
// tells them apart.
Json LocalCloudKeyValueStore::readFileLocked(bool* damaged) {
    *damaged = false;
    if (!fileExists(path_)) return Json::object();
    std::string why;
    std::optional<Json> parsed;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path_, ec);
    if (ec) {
        why = ec.message();
    } else if (size > kMaxFileBytes) {
        why = "larger than the store may be";
    } else if (auto bytes = readFile(path_, &why)) {
        parsed = parseJson(*bytes, &why);
        // Valid JSON such as an array has no keys to merge, so it takes the same path as text that
        // does not parse.
        if (parsed && !parsed->is_object()) {
            why = "not a JSON object";
            parsed.reset();
        }
    }
    if (parsed) return *parsed;
    *damaged = true;
    // Done before the caller can write path_ afresh.
    const auto aside = keepAside(path_);
    ZVLog("[CLOUD] %s cannot be read (%s); the store starts empty%s", path_.c_str(), why.c_str(),
          aside ? (" and the file is kept as " + *aside).c_str() : "");
    return Json::object();
}

void LocalCloudKeyValueStore::loadLocked() {
    if (loaded_) return;
    loaded_ = true;
    bool damaged = false;
    values_ = readFileLocked(&damaged);
    // Starting equal to values_, it lets the first synchronize report just what changed in the
    // file after this load.
    lastSynced_ = values_;
}

bool LocalCloudKeyValueStore::set(const Json& value, const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    if (!acceptableKey(key)) {
        ZVLog("[CLOUD] a value was refused: its key is empty or longer than %zu bytes", kMaxKeyLength);
        return false;
    }
    // The limits are tried on a copy, so a refused value leaves values_ and pending_ as they were.
    // Replacing an existing key adds none, so a store with kMaxKeys keys still takes it if the
    // bytes fit.
    Json next = values_;
    next[key] = value;
    if (next.size() > kMaxKeys || sizeOf(next) > kMaxTotalBytes) {
        ZVLog("[CLOUD] a value was refused: the store would pass its limit of %zu keys and %zu bytes", kMaxKeys,
              kMaxTotalBytes);
        return false;
    }
    values_ = std::move(next);
    pending_.insert(key);
    return true;
}

std::optional<Json> LocalCloudKeyValueStore::get(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    // A copy, usable after the lock is gone.
    return *found;
}

void LocalCloudKeyValueStore::remove(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    // The removal must be remembered, or the next merge would bring the key back from the file. A
    // key unknown to both maps causes no write.
    if (values_.erase(key) > 0 || lastSynced_.contains(key)) pending_.insert(key);
}

// A three-way merge by key. Last seen {a:1, b:1}, a set to 2 here, file now {a:3, b:5}: the result
// is {a:2, b:5} and only b is reported.
bool LocalCloudKeyValueStore::synchronize() {
    std::vector<std::string> changedElsewhere;
    bool kept = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        loadLocked();
        bool damaged = false;
        const Json onDisk = readFileLocked(&damaged);
        // What another process wrote since we last looked, except the keys changed here.
        Json merged = onDisk;
        // Finds keys added or altered in the file.
        for (const auto& [key, value] : onDisk.items()) {
            const auto before = lastSynced_.find(key);
            if (pending_.count(key) == 0 && (before == lastSynced_.end() || *before != value)) changedElsewhere.push_back(key);
        }
        // Finds keys that vanished from the file, which the loop above cannot see.
        for (const auto& [key, value] : lastSynced_.items()) {
            (void)value;
            if (!onDisk.contains(key) && pending_.count(key) == 0) changedElsewhere.push_back(key);
        }
        for (const std::string& key : pending_) {
            const auto here = values_.find(key);
            // Pending but not in values_ means removed here.
            if (here == values_.end()) merged.erase(key);
            else merged[key] = *here;
        }
        values_ = merged;
        // With no local change and a sound file, nothing is written.
        if (!pending_.empty() || damaged) {
            const std::string folder = std::filesystem::path(path_).parent_path().string();
            std::string why;
            kept = createDirectories(folder, &why);
            if (kept) {
                ::chmod(folder.c_str(), 0700);
                kept = writeFileAtomically(path_, merged.dump(), &why, 0600);
            }
            if (kept) {
                // Cleared only after a successful write, so a failed one is tried again with the
                // same keys.
                pending_.clear();
                lastSynced_ = merged;
            } else {
                ZVLog("[CLOUD] the values could not be kept (%s); they are kept again at the next synchronize", why.c_str());
                // Foreign changes found now are reported below even though the write failed;
                // taking the file's state as seen keeps them from being reported twice.
                lastSynced_ = onDisk;
            }
        } else {
            lastSynced_ = merged;
        }
    }
    // Posted after the lock is released, so an observer may call get or set on this store without
    // a deadlock.
    if (!changedElsewhere.empty()) {
        NotificationCenter::defaultCenter().postNotificationName(
            kCloudKeyValueStoreDidChangeExternallyNotification, this,
            Json{{"changeReason", 0}, {"changedKeys", changedElsewhere}});
    }
    // Tells of the write alone; it is also true when there was nothing to write.
    return kept;
}

}  // namespace platform
