#pragma once
// The cloud key-value store: small values that follow the user from one installation to another.
//
// An interface, so that a real service can be plugged in (setDefaultStore). The local store keeps
// the values in one JSON object, <home>/cloud/kv.json, readable by the user only (0600, written by
// temporary file + rename). Changes made here are kept in memory until synchronize() writes them;
// synchronize() also takes what another process wrote to the file meanwhile and posts
// kCloudKeyValueStoreDidChangeExternallyNotification for those keys.
//
// The limits are the service's: keys of 1 to 64 bytes, at most 1024 keys and 1 MiB of keys and
// values together; a value past them is refused, never cut. A file that is not a JSON object counts
// as empty and is kept aside ("kv.json.corrupt") for the user; the next write starts a new file.
//
// Thread-safe: calls may come from any thread. The change notice is posted on the thread that
// synchronizes.

#include "platform/Values.h"

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace platform {

// userInfo: {"changeReason": 0, "changedKeys": [ …keys… ]} (0: the values changed elsewhere).
inline const std::string kCloudKeyValueStoreDidChangeExternallyNotification =
    "CloudKeyValueStoreDidChangeExternallyNotification";

class CloudKeyValueStore {
public:
    static constexpr size_t kMaxKeyLength = 64;
    static constexpr size_t kMaxKeys = 1024;
    static constexpr size_t kMaxTotalBytes = 1024 * 1024;

    virtual ~CloudKeyValueStore() = default;

    // Stores `value` under `key`; false (nothing changed) for an empty or too long key, or when
    // the store would pass its limits.
    virtual bool set(const Json& value, const std::string& key) = 0;
    // The value under `key`, or nothing.
    virtual std::optional<Json> get(const std::string& key) = 0;
    virtual void remove(const std::string& key) = 0;
    // Sends the changes made here and takes those made elsewhere. False when the changes could not
    // be kept (they stay pending for the next call).
    virtual bool synchronize() = 0;

    // The process's store: the local one in the home folder unless another was set.
    static CloudKeyValueStore& defaultStore();
    // Replaces the process's store (a real service, or tests); nullptr goes back to the local one.
    static void setDefaultStore(std::unique_ptr<CloudKeyValueStore> store);
    static void resetShared();
    // <home>/cloud/kv.json
    static std::string defaultStorePath();
};

class LocalCloudKeyValueStore : public CloudKeyValueStore {
public:
    explicit LocalCloudKeyValueStore(std::string path);

    bool set(const Json& value, const std::string& key) override;
    std::optional<Json> get(const std::string& key) override;
    void remove(const std::string& key) override;
    bool synchronize() override;

    const std::string& path() const { return path_; }

private:
    // The file's values; an empty object for a missing file and, kept aside first, a damaged one.
    Json readFileLocked(bool* damaged);
    void loadLocked();
    static size_t sizeOf(const Json& values);

    std::mutex mutex_;
    const std::string path_;
    bool loaded_ = false;
    Json values_ = Json::object();      // what this store answers
    Json lastSynced_ = Json::object();  // the file as read or written last
    std::set<std::string> pending_;     // keys set or removed here since the last synchronize
};

}  // namespace platform
