#pragma once
// Remote notifications on a desktop: what the mobile system's push service does for the
// application, done locally.
//
// - The device token: 32 random bytes made once per install and kept in the keychain. Registering
//   hands them to the application delegate on a later turn of the main loop (or the failure when
//   the keychain cannot keep them).
// - Payloads come from tests (deliver()) or from files in `<home>/push/inbox/` (a folder of mode
//   0700, scanned while watched). A file holds one JSON object {"payload": {…}, "opened": bool,
//   "withFetchHandler": bool}; it must be a regular file of at most 64 KiB. A good file is delivered
//   on the main thread and removed; a bad one is moved to `<home>/push/rejected/` with one log line.
//   An "opened" file found at start is the launch notification (takeLaunchNotification()).
// - While the application is not active, a payload with an alert text also shows on the desktop
//   (DesktopNotifier); its activation delivers it as opened. Without a fetch handler such a payload
//   waits there, as the system's do, until the user opens it.
// - The newsstand icon is written to `<home>/newsstand/icon.png`; the badge is the application's.
//
// Main thread only, except deviceToken().

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/MainLoop.h"
#include "platform/Values.h"

namespace platform {

// One notification as the system hands it over.
struct PushDelivery {
    Json payload;
    bool opened = false;
    bool withFetchHandler = false;
};

// Where a notification shows while the window is not in use. The window installs the desktop's
// own (gui/); headless runs and tests record.
class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    // Shows a notification named `id` with a title and a body text; answers whether the desktop
    // took it (false: it has no service that shows notifications).
    virtual bool show(const std::string& id, const std::string& title, const std::string& body) = 0;
    virtual void withdraw(const std::string& /*id*/) {}
};

class RecordingDesktopNotifier : public DesktopNotifier {
public:
    struct Shown {
        std::string id, title, body;
    };
    bool show(const std::string& id, const std::string& title, const std::string& body) override {
        if (refuses) return false;
        shown.push_back({id, title, body});
        return true;
    }
    void withdraw(const std::string& id) override { withdrawn.push_back(id); }
    std::vector<Shown> shown;
    std::vector<std::string> withdrawn;
    // A desktop that cannot show notifications.
    bool refuses = false;
};

class PushTransport {
public:
    // Remote-notification types (the system's mask values).
    enum Types : unsigned { Badge = 1, Sound = 2, Alert = 4, NewsstandContentAvailability = 8 };
    // Largest inbox file taken.
    static constexpr size_t kMaximumInboxFileBytes = 64 * 1024;

    static PushTransport& shared();
    static void resetShared();

    // ---- registration ------------------------------------------------------------------------
    // The install's token as bytes (made and kept on first use); nullopt when the keychain cannot
    // keep one. Never logged.
    std::optional<std::string> deviceToken();
    // The types the user allows; recorded for enabledRemoteNotificationTypes().
    void registerUserNotificationSettings(unsigned types);
    void registerForRemoteNotificationTypes(unsigned types);
    // Hands the token (or the failure) to the application delegate on a later turn.
    void registerForRemoteNotifications();
    unsigned enabledRemoteNotificationTypes() const { return enabledTypes_; }
    // The program's runs: the inbox is watched from the first registration on (payloads reach
    // the application once it can take them).
    void setWatchesInboxOnRegistration(bool on) { watchesInboxOnRegistration_ = on; }
    bool isRegistered() const { return registered_; }

    // ---- delivery ----------------------------------------------------------------------------
    // Delivers as the system would for the application's state now (see the file comment).
    void deliver(const PushDelivery& delivery);
    // The desktop notification `id` was activated: its payload is delivered as opened. Answers
    // whether one was waiting under that id.
    bool activateDesktopNotification(const std::string& id);
    void setDesktopNotifier(std::shared_ptr<DesktopNotifier> notifier) { notifier_ = std::move(notifier); }
    DesktopNotifier* desktopNotifier() const { return notifier_.get(); }

    // ---- inbox -------------------------------------------------------------------------------
    static std::string inboxDirectory();
    static std::string rejectedDirectory();
    // Reads one inbox file: the delivery, or the reason it is refused.
    static std::optional<PushDelivery> readInboxFile(const std::string& path, std::string* reason);
    // Creates the inbox (0700) and scans it now and every `interval` seconds until stopped.
    bool startWatchingInbox(double interval = 1.0);
    void stopWatchingInbox();
    bool isWatchingInbox() const { return static_cast<bool>(watchTimer_); }
    // Delivers every good file (oldest name first), rejects the bad ones; answers how many were
    // delivered.
    int scanInbox();
    // At start: the first "opened" file of the inbox, removed and answered as the launch
    // notification's payload.
    std::optional<Json> takeLaunchNotification();

    // ---- newsstand icon ----------------------------------------------------------------------
    static std::string newsstandIconPath();
    // Writes the icon's bytes whole (temporary file, then rename).
    bool setNewsstandIconData(const std::string& bytes);

private:
    void rejectInboxFile(const std::string& path, const std::string& reason);
    // The file's delivery; a bad file is rejected and nullopt answered.
    std::optional<PushDelivery> takeInboxFile(const std::string& path);
    std::vector<std::string> inboxFiles() const;
    void deliverNow(const PushDelivery& delivery);

    mutable std::mutex tokenMutex_;
    std::optional<std::string> token_;
    unsigned enabledTypes_ = 0;
    bool registered_ = false;
    bool watchesInboxOnRegistration_ = false;
    std::shared_ptr<DesktopNotifier> notifier_;
    std::map<std::string, PushDelivery> waiting_;
    unsigned long nextNotificationId_ = 0;
    std::shared_ptr<Timer> watchTimer_;
};

}  // namespace platform
