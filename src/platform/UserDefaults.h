#pragma once
// The app's preferences and small state: a dictionary of named values kept in one JSON file of
// the home folder (<home>/support/UserDefaults.json).
//
// Reads fall back to the registered defaults (never written to the file). Changes are written
// (temporary file + rename, flushed to disk) once per turn of the main loop, however many there
// were, and at once by synchronize(), which also retries a write that failed and reports whether
// the file now holds what is in memory; a defaults object ending with changes pending writes them
// first. A killed process loses at most the changes of its last turn. A file that cannot
// be parsed is moved aside (".corrupt") with one log line and the defaults start empty; it is
// never overwritten. All calls are thread-safe.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Values.h"

namespace platform {

class UserDefaults {
public:
    // The process's defaults, in the home folder chosen when first asked for.
    static UserDefaults& standardUserDefaults();
    // Drops the shared instance so that the next standardUserDefaults() reads the current home's
    // file afresh (tests with a temporary home, restarts after a reset). Earlier references stay
    // valid but are no longer the shared instance.
    static void resetStandardUserDefaults();

    // Defaults kept in the file at `filePath` (loaded now; created on the first change).
    explicit UserDefaults(std::string filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    const std::string& filePath() const { return filePath_; }

    // ---- reading (stored value first, then the registered defaults) ----
    // The value; nullopt when neither holds the key.
    std::optional<Json> objectForKey(std::string_view key) const;
    // A text as itself, a number as its text ("%@"); nullopt for anything else.
    std::optional<std::string> stringForKey(std::string_view key) const;
    // Platform value rules (Values.h): numbers and booleans directly, texts by boolValue /
    // integerValue / doubleValue; missing or another type gives false / 0.
    bool boolForKey(std::string_view key) const;
    long long integerForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    // The value when it is an array / a dictionary; nullopt otherwise.
    std::optional<Json> arrayForKey(std::string_view key) const;
    std::optional<Json> dictionaryForKey(std::string_view key) const;
    // Everything readable: registered defaults overlaid with the stored values.
    Json dictionaryRepresentation() const;

    // ---- writing ----
    // Stores the value; a JSON null removes the key (setting nothing means removal).
    void setObject(const Json& value, std::string_view key);
    void setString(const std::string& value, std::string_view key);
    void setBool(bool value, std::string_view key);
    void setInteger(long long value, std::string_view key);
    void setDouble(double value, std::string_view key);
    void removeObjectForKey(std::string_view key);
    // Removes every stored value (the registered defaults stay).
    void removeAllObjects();

    // Values answered for keys that hold nothing; merged into earlier registrations.
    void registerDefaults(const Json& dictionary);

    // Writes pending changes. True when the file holds the current values.
    bool synchronize();

private:
    void load();
    bool persistLocked();  // caller holds mutex_
    void changedLocked();  // caller holds mutex_: marks the values dirty and asks for one write

    // Shared with the write posted to the main loop, which may run after this object is gone.
    struct PendingWrite {
        std::mutex mutex;
        UserDefaults* owner = nullptr;  // under mutex
        std::atomic<bool> posted{false};
    };
    const Json* lookupLocked(std::string_view key) const;

    std::string filePath_;
    mutable std::mutex mutex_;
    Json values_ = Json::object();
    Json registered_ = Json::object();
    bool dirty_ = false;
    bool blockedByDamagedFile_ = false;
    std::shared_ptr<PendingWrite> pendingWrite_ = std::make_shared<PendingWrite>();
};

}  // namespace platform
