#pragma once
// The notification store: the app's notifications kept on the device in one JSON file,
// "Notification/notif.json" below the cache's server path, with the number of new notifications
// since a page last reset it and the ids the user marked as read.
//
//   {"notifArray": [...], "newNotifCount": 0..100, "readNotifArray": [ids]}
//
// Received pushes are added at the front; the push server's list (polled while the app is in the
// foreground) replaces the whole array. Every operation on the data works on the file (class
// operations); the one instance only polls.
//
// Order of server lists: "msgId" values compare as integers when both are decimal numbers, else as
// text, so that "10" is newer than "9".
//
// Main thread, except the file access itself, which takes the store's lock.

#include <mutex>
#include <optional>
#include <string>

#include "networking/ZLContentDowloader.h"
#include "platform/Values.h"

extern const std::string kNotifFileName;
extern const std::string kNotifArrayKey;
extern const std::string kNewNotifCountKey;
extern const std::string kReadNotifArrayKey;

class ZLNotificationDataManager : public ZLContentDowloader {
public:
    using Json = platform::Json;
    static constexpr long kMaximumNewCount = 100;

    // Whether the app settings ask for the store.
    static bool isNotificationStoreEnabled();
    // The polling instance, made on first use while the store is enabled (nullptr otherwise): it
    // starts polling, restarts on every return to the foreground and tells open pages the count.
    static ZLNotificationDataManager* sharedManager();
    // The instance when it has been made (stopping the polling makes none).
    static ZLNotificationDataManager* existingManager();
    static void resetShared();

    // Polls the push server at the app setting's interval when it is above half a second.
    void startPolling() override;
    // A polling tick: pullNotifications.
    void updateContent() override;
    // Asks the push server for the app's notification list and stores a good answer.
    void pullNotifications();

    // ---- the file -----------------------------------------------------------------------------
    static void storeNotificationPayload(const Json& payload);
    static void storeNotifications(const Json& notifications);
    static long findNewNotificationCount(const Json& stored, const Json& received);
    // The whole stored list with a "read" flag on each (the start and count are not applied); an
    // empty list when nothing is stored yet, nullopt when the stored file does not read (it is
    // set aside). `reset` sets the new count to 0.
    static std::optional<Json> notificationsFromIndex(long start, long count, bool reset);
    // Flips the read mark of the notification `id`.
    static void updateNotificationPayloadForId(const std::string& id);
    static long newNotificationCount();
    // The file's object; nullopt when it is missing or unreadable.
    static std::optional<Json> readStoredNotificationsFromFile();
    static bool storeNotificationsInFile(const Json& object);
    static std::string notifFilePath();

    // The order of two "msgId" values: negative when a is older than b, 0 when equal.
    static int compareMessageIds(const Json& a, const Json& b);
    // What an answer of the notification list is: the list when it is a non-empty array.
    static std::optional<Json> notificationListFromAnswer(int status, const std::string& body);

    ~ZLNotificationDataManager() override;

private:
    ZLNotificationDataManager() = default;
    // Lives as long as the instance: a completion of a request still on its way finds it gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
