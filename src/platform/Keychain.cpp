/*
 * Keeps passwords under an account and service pair, sending each call either to libsecret or to a
 * JSON file according to the backend fixed at construction. shared() makes that choice under a
 * lock, by probing the service unless the file is forced. Calls into libsecret run beside a
 * Watchdog that cancels them at a deadline, while file calls hold the keychain's own mutex over
 * the whole read, change and rewrite. File reads go through readStore, which reuses the last
 * parsed dictionary while the file's stat fields are unchanged; fileStore drops that copy before
 * it writes.
 */
#include "platform/Keychain.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <libsecret/secret.h>
#include <sys/stat.h>

#include "platform/FileUtil.h"
#include "platform/LazyLibrary.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Values.h"
#include "platform/SharedInstances.h"

// The Secret Service's library is opened at the first keychain call that asks the service, so
// that runs which keep no secret there (a headless launch, the file store) do not load it and
// the cryptography libraries it brings.
#define secret_collection_for_alias_sync(...) ZV_REQUIRED_CALL(Secret, secret_collection_for_alias_sync)(__VA_ARGS__)
#define secret_collection_get_locked(...) ZV_REQUIRED_CALL(Secret, secret_collection_get_locked)(__VA_ARGS__)
#define secret_password_clear_sync(...) ZV_REQUIRED_CALL(Secret, secret_password_clear_sync)(__VA_ARGS__)
#define secret_password_free(...) ZV_REQUIRED_CALL(Secret, secret_password_free)(__VA_ARGS__)
#define secret_password_lookup_sync(...) ZV_REQUIRED_CALL(Secret, secret_password_lookup_sync)(__VA_ARGS__)
#define secret_password_store_sync(...) ZV_REQUIRED_CALL(Secret, secret_password_store_sync)(__VA_ARGS__)
#define secret_service_get_sync(...) ZV_REQUIRED_CALL(Secret, secret_service_get_sync)(__VA_ARGS__)

namespace platform {

namespace {

// The limit runs for the life of one Watchdog, not per call: the two calls in secretServiceAnswers
// share these three seconds.
constexpr auto kSecretServiceTimeout = std::chrono::seconds(3);

// With SECRET_SCHEMA_NONE libsecret also matches the schema's name, so items stored under this
// name are no longer found if the name or the attribute names change.
const SecretSchema& passwordSchema() {
    static const SecretSchema schema = {
        "com.zelvo.reader.GenericPassword",
        SECRET_SCHEMA_NONE,
        {
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return schema;
}

Error keychainError(long code, const std::string& what) {
    return Error(kKeychainErrorDomain, code, {{"NSLocalizedDescription", what}});
}

void setKeychainError(Error* error, long code, const std::string& what) {
    if (error) *error = keychainError(code, what);
}

// Cancels a GCancellable when a call into the Secret Service takes too long, so a hung bus never
// hangs the reader.
class Watchdog {
public:
    Watchdog() : cancellable_(g_cancellable_new()) {
        // Started in the constructor's body, when the mutex, the condition variable and done_ that
        // the thread uses already exist.
        thread_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            // The predicate is tested before waiting, so a done_ set before the thread gets here
            // is not missed. wait_for returns false only when the time has passed with done_ still
            // false.
            if (!cv_.wait_for(lock, kSecretServiceTimeout, [this] { return done_; })) g_cancellable_cancel(cancellable_);
        });
    }
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        // The join must come before the unref, because until it returns the thread may still
        // cancel the object.
        thread_.join();
        g_object_unref(cancellable_);
    }
    GCancellable* cancellable() const { return cancellable_; }

private:
    GCancellable* cancellable_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

// Takes ownership: the message is copied before the error is freed, so the caller must not use err
// afterwards. Null gives "unknown error".
std::string takeGError(GError* err) {
    std::string text = err && err->message ? err->message : "unknown error";
    if (err) g_error_free(err);
    return text;
}

// True when a Secret Service runs on the session bus and its default collection is unlocked.
bool secretServiceAnswers() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) return false;  // no session bus: do not let D-Bus try to start one
    Watchdog dog;
    GError* err = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, dog.cancellable(), &err);
    if (!service) {
        ZVLog("[APP_STATE] keychain: no secret service (%s), using the file store", takeGError(err).c_str());
        return false;
    }
    SecretCollection* collection =
        secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, dog.cancellable(), &err);
    // A missing default collection may come back as null without an error. That case and a locked
    // collection both leave err null, and the log line then carries no detail in brackets.
    bool usable = collection && !secret_collection_get_locked(collection);
    if (!usable) {
        ZVLog("[APP_STATE] keychain: secret service has no unlocked default collection%s, using the file store",
              err ? (" (" + takeGError(err) + ")").c_str() : "");
    }
    if (collection) g_object_unref(collection);
    g_object_unref(service);
    return usable;
}

// Atomic because useFileBackend sets it without taking keychainMutex. It is read only when
// shared() builds a keychain, so one that already exists keeps its backend.
std::atomic<bool>& forcedFile() {
    static std::atomic<bool> forced{false};
    return forced;
}
std::mutex& keychainMutex() {
    static std::mutex m;
    return m;
}
std::unique_ptr<Keychain>& keychainSlot() {
    static std::unique_ptr<Keychain> k;
    return k;
}
// Keychains dropped by resetShared stay alive here, so references handed out earlier by shared()
// remain valid.
std::vector<std::unique_ptr<Keychain>>& retired() {
    static std::vector<std::unique_ptr<Keychain>> r;
    return r;
}

bool fileForcedByEnvironment() {
    const char* v = std::getenv("ZV_KEYCHAIN");
    return v && std::string_view(v) == "file";
}

}  // namespace

Keychain& Keychain::shared() {
    std::lock_guard<std::mutex> lock(keychainMutex());
    auto& k = keychainSlot();
    if (!k) {
        // The order matters: a forced file ends the test before the session bus is contacted. The
        // probe runs with keychainMutex held, so other threads calling shared() meanwhile wait for
        // its result.
        bool file = forcedFile() || fileForcedByEnvironment() || !secretServiceAnswers();
        k = std::make_unique<Keychain>(file ? Backend::File : Backend::SecretService,
                                       Paths::homeRoot() + "/support/keychain.json");
    }
    return *k;
}

void Keychain::resetShared() {
    std::lock_guard<std::mutex> lock(keychainMutex());
    // Moving out of the slot leaves it null, which is what makes the next shared() build a new
    // keychain.
    if (keychainSlot()) retired().push_back(std::move(keychainSlot()));
}

void Keychain::useFileBackend(bool force) { forcedFile() = force; }

Keychain::Keychain(Backend backend, std::string filePath) : backend_(backend), filePath_(std::move(filePath)) {}
Keychain::~Keychain() = default;

std::optional<std::string> Keychain::passwordForAccount(std::string_view account, std::string_view service,
                                                        Error* error) const {
    if (backend_ == Backend::File) {
        std::lock_guard<std::mutex> lock(mutex_);
        return fileLookup(account, service, error);
    }
    Watchdog dog;
    GError* err = nullptr;
    // The views need not end in a zero byte, while libsecret takes C strings; these copies supply
    // the terminator and live through the call.
    std::string a(account), s(service);
    gchar* found = secret_password_lookup_sync(&passwordSchema(), dog.cancellable(), &err, "account", a.c_str(),
                                               "service", s.c_str(), nullptr);
    // The error is tested first because a failed lookup and an absent item both return null; only
    // err tells them apart, and the caller gets a different code for each.
    if (err) {
        setKeychainError(error, KeychainErrorStoreFailed, "secret service lookup failed: " + takeGError(err));
        return std::nullopt;
    }
    if (!found) {
        setKeychainError(error, KeychainErrorItemNotFound, "no password stored for this account and service");
        return std::nullopt;
    }
    std::string password(found);
    // libsecret's own release function wipes the buffer before freeing it, so plain g_free is no
    // substitute. The copy above must be made first.
    secret_password_free(found);
    return password;
}

bool Keychain::setPassword(std::string_view password, std::string_view account, std::string_view service, Error* error) {
    if (backend_ == Backend::File) {
        std::lock_guard<std::mutex> lock(mutex_);
        return fileStore(password, account, service, error);
    }
    Watchdog dog;
    GError* err = nullptr;
    std::string p(password), a(account), s(service);
    // The label is only what a keyring program displays; lookups go by the two attributes. Service
    // "reader" with account "token" is shown as "reader (token)".
    std::string label = s + " (" + a + ")";
    gboolean ok = secret_password_store_sync(&passwordSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), p.c_str(),
                                             dog.cancellable(), &err, "account", a.c_str(), "service", s.c_str(), nullptr);
    if (!ok) {
        setKeychainError(error, KeychainErrorStoreFailed, "secret service store failed: " + takeGError(err));
        return false;
    }
    return true;
}

bool Keychain::deletePassword(std::string_view account, std::string_view service, Error* error) {
    if (backend_ == Backend::File) {
        std::lock_guard<std::mutex> lock(mutex_);
        return fileStore(std::nullopt, account, service, error);
    }
    Watchdog dog;
    GError* err = nullptr;
    std::string a(account), s(service);
    // The returned flag is ignored because it is also false when nothing matched, which counts as
    // success here; only err marks a failure.
    secret_password_clear_sync(&passwordSchema(), dog.cancellable(), &err, "account", a.c_str(), "service", s.c_str(),
                               nullptr);
    if (err) {
        setKeychainError(error, KeychainErrorStoreFailed, "secret service delete failed: " + takeGError(err));
        return false;
    }
    return true;
}

// ---- file store: {"<service>": {"<account>": "<password>"}} -------------------------------------------

namespace {

// The file's dictionary; an empty one when there is no file. nullopt when it is damaged (moved aside,
// one log line without any of its content).
// The last store read, with the file's identity when it was read: the launch asks for secrets many
// times, and a file that is unchanged (same inode, size and time of change: every write replaces
// it) is not read and parsed again.
struct ReadStore {
    std::string path;
    struct stat seen {};
    Json store;
};

std::mutex& readStoreMutex() {
    static std::mutex m;
    return m;
}

ReadStore& lastReadStore() {
    static ReadStore held;
    return held;
}

// The change time is compared as well as the modification time, since a program can set the latter
// back to an old value but not the former.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

std::optional<Json> readStore(const std::string& path, Error* error) {
    // Taken before the file is read: if the file is replaced in between, the new text is held
    // under the old identity, the next call sees a mismatch and reads again.
    struct stat before {};
    if (::lstat(path.c_str(), &before) != 0) return Json::object();
    {
        std::lock_guard<std::mutex> lock(readStoreMutex());
        const ReadStore& held = lastReadStore();
        // lstat describes a symbolic link itself, which does not change when its target does, so
        // only a regular file may be answered from the held copy.
        if (held.path == path && S_ISREG(before.st_mode) && sameFile(held.seen, before)) return held.store;
    }
    std::string why;
    auto text = readFile(path, &why);
    if (!text) {
        setKeychainError(error, KeychainErrorStoreFailed, "keychain file unreadable: " + why);
        return std::nullopt;
    }
    auto parsed = parseJson(*text);
    if (parsed && parsed->is_object()) {
        std::lock_guard<std::mutex> lock(readStoreMutex());
        lastReadStore() = ReadStore{path, before, *parsed};
        return parsed;
    }
    // Once the damaged file is moved aside, an empty dictionary is returned and the next write
    // starts a new file. If the move fails, nullopt makes fileStore stop, so the damaged file is
    // not overwritten.
    auto aside = keepAside(path, &why);
    ZVLog("[APP_STATE] keychain file damaged; %s", aside ? ("kept as " + *aside).c_str() : why.c_str());
    if (!aside) {
        setKeychainError(error, KeychainErrorDecode, "keychain file damaged and could not be moved aside");
        return std::nullopt;
    }
    return Json::object();
}

}  // namespace

std::optional<std::string> Keychain::fileLookup(std::string_view account, std::string_view service, Error* error) const {
    auto store = readStore(filePath_, error);
    // readStore has already filled in the error, so a store that cannot be read is not reported as
    // a missing item.
    if (!store) return std::nullopt;
    const Json* forService = dictionaryForKey(*store, service);
    auto password = forService ? stringForKey(*forService, account) : std::nullopt;
    if (!password) setKeychainError(error, KeychainErrorItemNotFound, "no password stored for this account and service");
    return password;
}

// A null password means delete. Both cases rewrite the whole dictionary, so the caller must hold
// mutex_ from the read to the write or a change made by another thread through this keychain could
// be lost.
bool Keychain::fileStore(std::optional<std::string_view> password, std::string_view account, std::string_view service,
                         Error* error) {
    auto store = readStore(filePath_, error);
    if (!store) return false;
    std::string s(service), a(account);
    if (password) {
        // A service entry that is absent or is not a dictionary is replaced by an empty one, since
        // an account cannot be added to it otherwise.
        if (!(*store)[s].is_object()) (*store)[s] = Json::object();
        (*store)[s][a] = std::string(*password);
    } else {
        Json* forService = objectForKey(*store, s);
        // Nothing to remove is success and leaves the file untouched, so deleting from a store
        // that does not exist creates no file.
        if (!forService || !forService->is_object() || forService->erase(a) == 0) return true;
        // Removing the last account removes its service too: {"s": {"a": "x"}} becomes {} after
        // "a" is deleted, not {"s": {}}.
        if (forService->empty()) store->erase(s);
    }
    {
        // What this process writes is read again from the file (an inode freed by the replace may
        // come back for the next file within the same clock tick).
        std::lock_guard<std::mutex> lock(readStoreMutex());
        lastReadStore() = ReadStore{};
    }
    std::string why;
    std::string folder = std::filesystem::path(filePath_).parent_path().string();
    // The folder must exist before the file can be written in it; a bare file name has an empty
    // parent and skips that step. Whichever step fails leaves its reason in why.
    if ((!folder.empty() && !createDirectories(folder, &why)) ||
        !writeFileAtomically(filePath_, toJsonText(*store), &why, 0600)) {
        setKeychainError(error, KeychainErrorStoreFailed, "keychain file not written: " + why);
        return false;
    }
    return true;
}

}  // namespace platform

// A new process's Keychain (tests).
[[maybe_unused]] static const bool kKeychainResetRegistered = platform::SharedInstances::registerReset(
    "Keychain", platform::ResetStage::Platform, &platform::Keychain::resetShared);
