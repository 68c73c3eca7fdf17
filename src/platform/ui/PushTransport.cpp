/*
 * Brings notifications to the application from two sources: direct calls to deliver and JSON files
 * found in an inbox folder. A scan reads each file, rejects it or removes it, and passes the
 * result to deliver, which either hands it to the application or parks it under an id until its
 * desktop notification is activated. Registration fetches or makes the device token, reports it on
 * the main loop and may then start the inbox timer. Callbacks look the instance up in a static
 * slot, so they do nothing once it has been reset.
 */
#include "platform/ui/PushTransport.h"

#include <sys/stat.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Bundle.h"
#include "platform/Crypto.h"
#include "platform/FileUtil.h"
#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/SharedInstances.h"
#include "platform/ui/Application.h"

namespace platform {

namespace {

// Together with tokenService this is the key the token is kept under; changing either makes an
// existing install get a new token.
constexpr const char* kTokenAccount = "remoteNotificationDeviceToken";
constexpr size_t kTokenBytes = 32;

// Lets callbacks test whether an instance exists without creating one, as shared would.
std::unique_ptr<PushTransport>& transportSlot() {
    static std::unique_ptr<PushTransport> shared;
    return shared;
}

std::string tokenService() { return Bundle::main().bundleIdentifier() + ".push"; }

std::string toHex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Unsigned, so a byte such as 0xf0 gives the indexes 15 and 0 rather than a negative one.
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::optional<std::string> fromHex(const std::string& text) {
    if (text.size() % 2) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        if (std::sscanf(text.substr(i, 2).c_str(), "%2x", &value) != 1) return std::nullopt;
        out.push_back(static_cast<char>(value));
    }
    return out;
}

std::string pushFolder() { return Paths::homeDirectory() + "/push"; }

// The alert text of a payload, when it has one to show.
std::optional<std::string> alertText(const Json& payload) {
    const Json* aps = dictionaryForKey(payload, "aps");
    if (!aps) return std::nullopt;
    const Json* alert = objectForKey(*aps, "alert");
    if (!alert) return std::nullopt;
    if (alert->is_string() && !alert->get<std::string>().empty()) return alert->get<std::string>();
    // The richer form: {"title", "body"}.
    if (alert->is_object()) {
        // An object with a title but no body has no text to show, so deliver passes the payload
        // straight to the application.
        if (auto body = stringForKey(*alert, "body"); body && !body->empty()) return body;
    }
    return std::nullopt;
}

}  // namespace

PushTransport& PushTransport::shared() {
    if (!transportSlot()) transportSlot().reset(new PushTransport());
    return *transportSlot();
}

// The timer is stopped while the instance still exists. A later call to shared makes a new
// instance with no registration and nothing waiting.
void PushTransport::resetShared() {
    if (transportSlot()) transportSlot()->stopWatchingInbox();
    transportSlot().reset();
}

// ---- registration ------------------------------------------------------------------------------

std::optional<std::string> PushTransport::deviceToken() {
    // Held across the keychain calls, so two threads asking at once cannot each make a token.
    std::lock_guard lock(tokenMutex_);
    if (token_) return token_;
    auto& keychain = Keychain::shared();
    if (auto kept = keychain.passwordForAccount(kTokenAccount, tokenService())) {
        // A kept value that does not decode to exactly 32 bytes is passed over, and a fresh token
        // replaces it below.
        if (auto bytes = fromHex(*kept); bytes && bytes->size() == kTokenBytes) return token_ = bytes;
    }
    std::string fresh = randomBytes(kTokenBytes);
    // The token is cached only after the keychain has taken it. On failure token_ stays empty and
    // the next call tries again.
    if (fresh.size() != kTokenBytes || !keychain.setPassword(toHex(fresh), kTokenAccount, tokenService()))
        return std::nullopt;
    return token_ = std::move(fresh);
}

void PushTransport::registerUserNotificationSettings(unsigned types) { enabledTypes_ = types; }

void PushTransport::registerForRemoteNotificationTypes(unsigned types) {
    enabledTypes_ = types;
    registerForRemoteNotifications();
}

void PushTransport::registerForRemoteNotifications() {
    registered_ = true;
    // Captures no instance, since the transport may be reset before this runs.
    runOnMain([] {
        if (!transportSlot()) return;
        if (auto token = transportSlot()->deviceToken()) {
            Application::shared().deliverDeviceToken(*token);
        } else {
            Application::shared().deliverRegistrationFailure(
                Error("ZVPushErrorDomain", 3000, {{"NSLocalizedDescription", "the device token cannot be kept"}}));
        }
        // The slot is tested again because the application's code, called just above, may have
        // reset the transport. Watching starts after a failed registration too.
        if (transportSlot() && transportSlot()->watchesInboxOnRegistration_ && !transportSlot()->isWatchingInbox())
            transportSlot()->startWatchingInbox();
    });
}

// ---- delivery ----------------------------------------------------------------------------------

void PushTransport::deliverNow(const PushDelivery& delivery) {
    auto& app = Application::shared();
    if (delivery.opened) {
        app.deliverOpenedRemoteNotification(delivery.payload, delivery.withFetchHandler);
    } else if (delivery.withFetchHandler) {
        // Nobody waits for the fetch result here, so it is dropped.
        app.deliverRemoteNotificationWithFetchHandler(delivery.payload, [](BackgroundFetchResult) {});
    } else {
        app.deliverRemoteNotification(delivery.payload);
    }
}

// A payload goes to the desktop only if it is unopened, the application is not active, it has
// alert text and the Alert type is enabled. With types 3 (Badge and Sound) the mask 3 & 4 is 0, so
// it goes straight to the application; with 7 it is shown.
void PushTransport::deliver(const PushDelivery& delivery) {
    if (!delivery.payload.is_object()) {
        ZVLog("[APN_STATE] a notification that is not a JSON object is dropped");
        return;
    }
    const bool active = Application::shared().applicationState() == ApplicationState::Active;
    const auto alert = alertText(delivery.payload);
    if (!delivery.opened && !active && alert && (enabledTypes_ & Alert)) {
        const std::string id = "push-" + std::to_string(++nextNotificationId_);
        PushDelivery opened = delivery;
        opened.opened = true;
        // Stored before show is called, so an activation that arrives during the call finds its
        // payload. With a fetch handler the application gets the payload now, unopened, and again
        // as opened when the user activates it.
        waiting_[id] = opened;
        if (notifier_ && notifier_->show(id, Bundle::main().displayName(), *alert)) {
            ZVLog("[APN_STATE] notification shown on the desktop (%s)", id.c_str());
            // Without a fetch handler it reaches the application when the user opens it.
            if (!delivery.withFetchHandler) return;
        } else {
            // Nobody could open it from the desktop: it reaches the application now, unopened,
            // rather than never.
            waiting_.erase(id);
            ZVLog("[APN_STATE] the desktop cannot show notifications; notification %s goes to the reader unopened",
                  id.c_str());
        }
    }
    deliverNow(delivery);
}

bool PushTransport::activateDesktopNotification(const std::string& id) {
    auto it = waiting_.find(id);
    if (it == waiting_.end()) return false;
    // Taken out of the map before delivery, so a second activation of the same id answers false
    // and the delivery may change waiting_ freely.
    PushDelivery delivery = std::move(it->second);
    waiting_.erase(it);
    deliverNow(delivery);
    return true;
}

// ---- inbox ---------------------------------------------------------------------------------------

std::string PushTransport::inboxDirectory() { return pushFolder() + "/inbox"; }
std::string PushTransport::rejectedDirectory() { return pushFolder() + "/rejected"; }

// O_NONBLOCK keeps the open from hanging on a named pipe, and the fstat check then refuses it.
// Every return after the open must close the descriptor.
std::optional<PushDelivery> PushTransport::readInboxFile(const std::string& path, std::string* reason) {
    auto fail = [reason](const char* why) -> std::optional<PushDelivery> {
        if (reason) *reason = why;
        return std::nullopt;
    };
    // Opened without following a link, then checked on the open file: what is read is what was checked.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(errno == ELOOP ? "not a regular file" : "cannot be read");
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail("not a regular file");
    }
    if (static_cast<size_t>(info.st_size) > kMaximumInboxFileBytes) {
        ::close(fd);
        return fail("larger than 64 KiB");
    }
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            ::close(fd);
            return fail("cannot be read");
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
        // Counted again while reading, because the file may grow after fstat. Exactly 65536 bytes
        // pass; one more is refused.
        if (text.size() > kMaximumInboxFileBytes) {
            ::close(fd);
            return fail("larger than 64 KiB");
        }
    }
    ::close(fd);
    const auto parsed = parseJson(text);
    if (!parsed || !parsed->is_object()) return fail("not a JSON object");
    const Json* payload = objectForKey(*parsed, "payload");
    if (!payload || !payload->is_object()) return fail("its \"payload\" is not a JSON object");
    PushDelivery delivery;
    delivery.payload = *payload;
    // Both flags are optional and stay false when the file does not have them.
    if (const Json* opened = objectForKey(*parsed, "opened")) delivery.opened = boolValue(*opened);
    if (const Json* fetch = objectForKey(*parsed, "withFetchHandler")) delivery.withFetchHandler = boolValue(*fetch);
    return delivery;
}

void PushTransport::rejectInboxFile(const std::string& path, const std::string& reason) {
    const std::string name = path.substr(path.find_last_of('/') + 1);
    ZVLog("[APN_STATE] inbox file %s rejected: %s", name.c_str(), reason.c_str());
    createDirectories(rejectedDirectory());
    ::chmod(rejectedDirectory().c_str(), 0700);
    const std::string target = rejectedDirectory() + "/" + name;
    // If the move fails the file is deleted, or every scan would reject it and log it again.
    if (!movePath(path, target)) removePath(path);
}

// Lists the names before any file is handled, so moving or removing files does not disturb the
// directory read. A folder that cannot be opened gives an empty list. Subfolders are listed too,
// and readInboxFile refuses them.
std::vector<std::string> PushTransport::inboxFiles() const {
    std::vector<std::string> names;
    DIR* dir = ::opendir(inboxDirectory().c_str());
    if (!dir) return names;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Dot files are a writer's temporary files; they are taken once renamed into place.
        if (name.empty() || name[0] == '.') continue;
        names.push_back(name);
    }
    ::closedir(dir);
    // Sorted by bytes, not by number: "10.json" comes before "2.json", so writers that need an
    // order must pad their numbers.
    std::sort(names.begin(), names.end());
    for (auto& name : names) name = inboxDirectory() + "/" + name;
    return names;
}

bool PushTransport::startWatchingInbox(double interval) {
    const std::string inbox = inboxDirectory();
    if (!createDirectories(inbox) || ::chmod(inbox.c_str(), 0700) != 0) {
        ZVLog("[APN_STATE] the push inbox cannot be made");
        return false;
    }
    // Files already in the inbox are delivered before this returns, without waiting for the first
    // tick.
    scanInbox();
    watchTimer_ = MainLoop::main().scheduleTimer(interval, true, [](Timer&) {
        if (transportSlot()) transportSlot()->scanInbox();
    });
    return true;
}

void PushTransport::stopWatchingInbox() {
    if (watchTimer_) watchTimer_->invalidate();
    watchTimer_.reset();
}

std::optional<PushDelivery> PushTransport::takeInboxFile(const std::string& path) {
    std::string reason;
    auto delivery = readInboxFile(path, &reason);
    if (!delivery) rejectInboxFile(path, reason);
    return delivery;
}

int PushTransport::scanInbox() {
    int delivered = 0;
    for (const std::string& path : inboxFiles()) {
        auto delivery = takeInboxFile(path);
        if (!delivery) continue;
        // Removed before it is delivered: a delivery that fails must not repeat at every scan.
        removePath(path);
        deliver(*delivery);
        ++delivered;
    }
    return delivered;
}

// Must run before watching starts, or scanInbox would take the opened file and deliver it as an
// ordinary one. Given a bad "a", an unopened "b" and an opened "c", it rejects "a", leaves "b" for
// a later scan, and removes and returns "c".
std::optional<Json> PushTransport::takeLaunchNotification() {
    for (const std::string& path : inboxFiles()) {
        auto delivery = takeInboxFile(path);
        if (!delivery || !delivery->opened) continue;
        removePath(path);
        return delivery->payload;
    }
    return std::nullopt;
}

// ---- newsstand icon --------------------------------------------------------------------------------

std::string PushTransport::newsstandIconPath() { return Paths::homeDirectory() + "/newsstand/icon.png"; }

bool PushTransport::setNewsstandIconData(const std::string& bytes) {
    const std::string path = newsstandIconPath();
    std::string error;
    // The icon's folder, the path up to its last slash, must exist before the file can be written.
    if (!createDirectories(path.substr(0, path.find_last_of('/')), &error) ||
        !writeCacheFileAtomically(path, bytes, &error)) {
        ZVLog("[APN_STATE] the newsstand icon cannot be written: %s", error.c_str());
        return false;
    }
    return true;
}

}  // namespace platform

// The variable exists only so that the registration runs during static initialization.
[[maybe_unused]] static const bool kPushTransportResetRegistered = platform::SharedInstances::registerReset(
    "PushTransport", platform::ResetStage::Platform, &platform::PushTransport::resetShared);
