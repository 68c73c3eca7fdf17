/*
 * Keeps named values in two dictionaries, stored and registered, and saves the stored one as JSON.
 * Setters and removals change values_ under mutex_ and end in changedLocked, which has the main
 * loop call synchronize; that writes through persistLocked when dirty_ is set. Getters look up and
 * convert under the same mutex and hand out copies. The file-wide mutex guards the shared and
 * retired instances; it and the PendingWrite mutex are each taken before an object's mutex_.
 * Functions ending in Locked expect mutex_ to be held and must not lock it again.
 */
#include "platform/UserDefaults.h"

#include <filesystem>
#include <vector>

#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Paths.h"
#include "platform/SharedInstances.h"

namespace platform {

namespace {

std::mutex& userDefaultsMutex() {
    // A function-local static is built on first use, so code run during static initialization can
    // call this too.
    static std::mutex m;
    return m;
}
std::unique_ptr<UserDefaults>& sharedInstance() {
    static std::unique_ptr<UserDefaults> instance;
    return instance;
}
// Instances replaced by a reset stay alive: callers may still hold references to them.
std::vector<std::unique_ptr<UserDefaults>>& retiredInstances() {
    static std::vector<std::unique_ptr<UserDefaults>> retired;
    return retired;
}

}  // namespace

UserDefaults& UserDefaults::standardUserDefaults() {
    std::lock_guard<std::mutex> lock(userDefaultsMutex());
    auto& instance = sharedInstance();
    if (!instance) instance = std::make_unique<UserDefaults>(Paths::homeRoot() + "/support/UserDefaults.json");
    return *instance;
}

void UserDefaults::resetStandardUserDefaults() {
    std::lock_guard<std::mutex> lock(userDefaultsMutex());
    if (!sharedInstance()) return;
    // Written before the instance is retired, so that a successor reading the same file finds
    // these changes.
    sharedInstance()->synchronize();
    // The move leaves the shared pointer null, which makes the next standardUserDefaults() build a
    // new instance.
    retiredInstances().push_back(std::move(sharedInstance()));
}

UserDefaults::UserDefaults(std::string filePath) : filePath_(std::move(filePath)) {
    pendingWrite_->owner = this;
    load();
}

UserDefaults::~UserDefaults() {
    {
        // Waits for a posted write that is running now; one that runs later finds no owner and
        // does nothing.
        std::lock_guard<std::mutex> lock(pendingWrite_->mutex);
        pendingWrite_->owner = nullptr;
    }
    synchronize();
}

void UserDefaults::changedLocked() {
    dirty_ = true;
    // Only the flag is touched here: the posted write takes the pending lock before this
    // object's, so taking it under mutex_ could deadlock.
    if (pendingWrite_->posted.exchange(true)) return;
    // The copied shared_ptr keeps the PendingWrite alive even when this object is destroyed first.
    runOnMain([pending = pendingWrite_] {
        // Cleared before the write, not after: a change that comes once the values are written
        // must be able to post a new task, or it would stay unsaved until something else asked for
        // a write.
        pending->posted = false;
        std::lock_guard<std::mutex> lock(pending->mutex);
        if (pending->owner) pending->owner->synchronize();
    });
}

void UserDefaults::load() {
    std::lock_guard<std::mutex> lock(mutex_);
    // A missing file is the normal first start, not an error.
    if (!fileExists(filePath_)) return;
    std::string error;
    auto text = readFile(filePath_, &error);
    if (!text) {
        ZVLog("[APP_STATE] user defaults unreadable, starting empty: %s", error.c_str());
        return;
    }
    auto parsed = parseJson(*text, &error);
    if (parsed && parsed->is_object()) {
        values_ = std::move(*parsed);
        return;
    }
    // Valid JSON of another type, such as an array, leaves no parser message, so the log line gets
    // its reason here.
    if (parsed) error = "the top level is not a dictionary";
    std::string moveError;
    auto aside = keepAside(filePath_, &moveError);
    // A damaged file that could not be moved is never written over.
    if (!aside) blockedByDamagedFile_ = true;
    ZVLog("[APP_STATE] user defaults file malformed (%s); kept as %s, starting empty", error.c_str(),
          aside ? aside->c_str() : (filePath_ + " (" + moveError + ")").c_str());
}

// The pointer leads into values_ or registered_ and holds only while mutex_ is held, so callers
// copy before they return. A stored value of the wrong type still hides the registered one: the
// typed getters check the type after the lookup.
const Json* UserDefaults::lookupLocked(std::string_view key) const {
    // The platform:: prefix is needed because the member objectForKey hides the free function.
    if (const Json* v = platform::objectForKey(values_, key)) return v;
    return platform::objectForKey(registered_, key);
}

std::optional<Json> UserDefaults::objectForKey(std::string_view key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Json* v = lookupLocked(key);
    if (!v) return std::nullopt;
    return *v;
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Json* v = lookupLocked(key);
    // A boolean is not a number to the JSON library, so a value stored by setBool gives nullopt
    // here.
    if (!v || !(v->is_string() || v->is_number())) return std::nullopt;
    return textOf(*v);
}

bool UserDefaults::boolForKey(std::string_view key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Json* v = lookupLocked(key);
    return v ? boolValue(*v) : false;
}

long long UserDefaults::integerForKey(std::string_view key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Json* v = lookupLocked(key);
    // Fractions are cut off and a text counts by its leading digits: 3.9 gives 3 and "12 items"
    // gives 12.
    return v ? integerValue(*v) : 0;
}

double UserDefaults::doubleForKey(std::string_view key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Json* v = lookupLocked(key);
    return v ? doubleValue(*v) : 0.0;
}

std::optional<Json> UserDefaults::arrayForKey(std::string_view key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Json* v = lookupLocked(key);
    if (!v || !v->is_array()) return std::nullopt;
    return *v;
}

std::optional<Json> UserDefaults::dictionaryForKey(std::string_view key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Json* v = lookupLocked(key);
    if (!v || !v->is_object()) return std::nullopt;
    return *v;
}

Json UserDefaults::dictionaryRepresentation() const {
    std::lock_guard<std::mutex> lock(mutex_);
    Json all = registered_;
    // Stored values go in last and win: registered {a: 0, b: 2} and stored {a: 1} give {a: 1, b:
    // 2}.
    for (auto it = values_.begin(); it != values_.end(); ++it) all[it.key()] = it.value();
    return all;
}

void UserDefaults::setObject(const Json& value, std::string_view key) {
    if (value.is_null() || value.is_discarded()) {
        // Called before the lock is taken, since removeObjectForKey locks the same non-recursive
        // mutex.
        removeObjectForKey(key);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Old and new values are not compared, so setting an equal value also leads to a write.
    values_[std::string(key)] = value;
    changedLocked();
}

void UserDefaults::setString(const std::string& value, std::string_view key) { setObject(Json(value), key); }
void UserDefaults::setBool(bool value, std::string_view key) { setObject(Json(value), key); }
void UserDefaults::setInteger(long long value, std::string_view key) { setObject(Json(value), key); }
void UserDefaults::setDouble(double value, std::string_view key) { setObject(Json(value), key); }

void UserDefaults::removeObjectForKey(std::string_view key) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Removing an absent key changes nothing and asks for no write. After a real removal a
    // registered default shows through again.
    if (values_.erase(std::string(key)) == 0) return;
    changedLocked();
}

void UserDefaults::removeAllObjects() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (values_.empty()) return;
    values_ = Json::object();
    changedLocked();
}

void UserDefaults::registerDefaults(const Json& dictionary) {
    if (!dictionary.is_object()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // Merges the top level only: a nested dictionary replaces the earlier one whole. dirty_ stays
    // as it is because these values are not saved.
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it) registered_[it.key()] = it.value();
}

bool UserDefaults::synchronize() {
    std::lock_guard<std::mutex> lock(mutex_);
    // With nothing pending this answers true without touching the disk.
    return !dirty_ || persistLocked();
}

bool UserDefaults::persistLocked() {
    // The flag is set in load() and not cleared afterwards, so this object saves nothing for the
    // rest of its life.
    if (blockedByDamagedFile_) {
        ZVLog("[APP_STATE] user defaults not saved: the damaged file %s is still in the way", filePath_.c_str());
        return false;
    }
    std::string error;
    std::string folder = std::filesystem::path(filePath_).parent_path().string();
    // The folder is empty when the path is a bare file name; there is nothing to create then.
    if (!folder.empty() && !createDirectories(folder, &error)) {
        ZVLog("[APP_STATE] user defaults not saved: %s", error.c_str());
        return false;
    }
    if (!writeFileAtomically(filePath_, toPrettyJsonText(values_), &error, 0600)) {
        ZVLog("[APP_STATE] user defaults not saved: %s", error.c_str());
        return false;
    }
    // Reached only after a successful write. The failure returns above leave dirty_ set, so the
    // next synchronize() tries again.
    dirty_ = false;
    return true;
}

}  // namespace platform

// A new process's UserDefaults (tests).
[[maybe_unused]] static const bool kUserDefaultsResetRegistered = platform::SharedInstances::registerReset(
    "UserDefaults", platform::ResetStage::Platform, &platform::UserDefaults::resetStandardUserDefaults);
