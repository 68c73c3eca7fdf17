/*
 * Fetches the notification list from the server and keeps it in one JSON file, together with the
 * number of new notifications and the ids marked as read. A pull runs on a background queue and
 * comes back to the main thread, where storeNotifications replaces the stored list, raises the
 * count and tells the pages if it changed. storeNotificationPayload files a single notification
 * into the same store. Each change reads the file, alters it and writes it back under one lock,
 * and keys it does not touch are carried over.
 */
#include "engagement/ZLNotificationDataManager.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "engagement/NotificationFactory.h"
#include "networking/ZVDownloadGate.h"
#include "platform/DispatchQueue.h"
#include "platform/FileUtil.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/SharedInstances.h"

using platform::Json;

// Takes the place of the JSON directory in the cache path, see notifFilePath.
const std::string kNotifFileName = "Notification/notif.json";
const std::string kNotifArrayKey = "notifArray";
const std::string kNewNotifCountKey = "newNotifCount";
const std::string kReadNotifArrayKey = "readNotifArray";

namespace {

// The list is small: a body past this is not a notification list.
constexpr long long kMaximumListBytes = 2 * 1024 * 1024;
constexpr double kListDeadline = 60;

// Recursive because the storing functions hold it across their whole read, change and write, while
// the read and write helpers lock it again on the same thread. A plain mutex would block there.
std::recursive_mutex& fileLock() {
    static std::recursive_mutex lock;
    return lock;
}

// Holds the only polling instance. It is filled by sharedManager and emptied by resetShared.
std::unique_ptr<ZLNotificationDataManager>& managerSlot() {
    static std::unique_ptr<ZLNotificationDataManager> shared;
    return shared;
}

// The identity of a notification as text (a number printed as text); "" without one.
std::string idText(const Json& notification) {
    const Json* id = notification.is_object() ? platform::objectForKey(notification, "id") : nullptr;
    // An id sent as the number 42 and one sent as the text "42" both give "42", so they count as
    // the same notification. A null id counts as none.
    return id && !id->is_null() ? platform::textOf(*id) : std::string();
}

bool isDecimal(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Json messageId(const Json& notification) {
    // "msgId" serves for ordering by age, whereas "id" serves for recognising a notification and
    // its read mark.
    const Json* id = notification.is_object() ? platform::objectForKey(notification, "msgId") : nullptr;
    return id ? *id : Json();
}

long countOf(const Json& file) {
    const Json* count = file.is_object() ? platform::objectForKey(file, kNewNotifCountKey) : nullptr;
    // The file's value is forced into the range from 0 to the maximum, so a stored -3 is read as
    // 0.
    return count ? std::clamp<long>(static_cast<long>(platform::integerValue(*count)), 0, ZLNotificationDataManager::kMaximumNewCount)
                 : 0;
}

void notifyPages() {
    if (auto* service = NotificationFactory::shared().getNotificationService()) service->notifyNewNotification();
}

}  // namespace

// ---- the polling instance ------------------------------------------------------------------------

bool ZLNotificationDataManager::isNotificationStoreEnabled() {
    return ZVAppSettingsManager::sharedInstance().notificationStoreEnabled();
}

ZLNotificationDataManager* ZLNotificationDataManager::sharedManager() {
    // The setting is asked on every call: once the store is disabled the answer is null, even if
    // an instance was made earlier.
    if (!isNotificationStoreEnabled()) return nullptr;
    if (!managerSlot()) {
        // The slot is filled before start and notifyPages run, so a call back into sharedManager
        // from there finds this instance instead of making another.
        managerSlot().reset(new ZLNotificationDataManager());
        // Observes the return to the foreground and starts polling.
        managerSlot()->start();
        notifyPages();
    }
    return managerSlot().get();
}

// Neither creates an instance nor asks the setting; null until sharedManager has made one.
ZLNotificationDataManager* ZLNotificationDataManager::existingManager() { return managerSlot().get(); }

void ZLNotificationDataManager::resetShared() { managerSlot().reset(); }

ZLNotificationDataManager::~ZLNotificationDataManager() {
    *alive_ = false;
    // The answer of a pull still under way is dropped separately, through the weak reference to
    // alive_ that the pull holds.
    stopPolling();
}

void ZLNotificationDataManager::startPolling() {
    // One polling manager at a time, so calling this again does not start a second one.
    if (pollMgr()) return;
    const double interval = ZVAppSettingsManager::sharedInstance().pollingIntervalForNotification();
    // An interval of 0.5 or less means no polling at all.
    if (interval <= 0.5) return;
    setPollMgr(std::make_shared<ZLPollingManager>(this, interval));
}

void ZLNotificationDataManager::updateContent() { pullNotifications(); }

void ZLNotificationDataManager::pullNotifications() {
    platform::UrlRequest request(platform::Url(ZVEndpoints::current().notificationList()));
    request.httpMethod = "POST";
    request.setValueForHTTPHeaderField("application/x-www-form-urlencoded", "Content-Type");
    // A logged-in user is asked for by user id; otherwise the list is requested for this device.
    const auto user = ZVUtilities::loggedInUserID();
    const Json form = user ? Json{{"userIds", *user}} : Json{{"deviceIds", UIDevice::deviceUniqueIdentifier()}};
    request.httpBody = ZVUtilities::createPostBodyDataFromDict(form).value_or("");
    request.maximumBodyBytes = kMaximumListBytes;
    request.deadlineInterval = kListDeadline;
    // The background work never touches the object itself, only this weak reference, so the object
    // may go while the request runs.
    std::weak_ptr<bool> alive = alive_;
    platform::DispatchQueue::global().async([request, alive] {
        // Only an answer the gate takes as a list is stored: an error page or report never
        // replaces what is stored. A report is read for the server's message, for the log.
        ZVJudgedAnswer answer = ZVDownloadGate::fetch(ZVDownloadKind::NotificationList, request);
        // 0 stands for an answer that never arrived, which notificationListFromAnswer drops
        // without logging a status.
        const int status = answer.transportError() ? 0 : answer.statusCode();
        // An accepted list and a server's error report both travel on as text; any other refusal
        // becomes an empty body, which does not parse and so stores nothing.
        std::string body = answer.accepted() ? answer.takeBody()
                           : answer.refusal() == ZVRefusal::ErrorObject ? answer.reportBody()
                                                                         : std::string();
        platform::runOnMain([alive, status, body = std::move(body)] {
            // Checked on the main thread just before storing: if the manager was reset in the
            // meantime, the answer is thrown away.
            if (!alive.lock()) return;
            if (auto list = notificationListFromAnswer(status, body)) storeNotifications(*list);
        });
    });
}

std::optional<Json> ZLNotificationDataManager::notificationListFromAnswer(int status, const std::string& body) {
    // Only a successful answer is a list: an error page must never replace what is stored.
    if (status < 200 || status > 299) {
        if (status != 0) ZVLog("Notification web-service error - status %d", status);
        return std::nullopt;
    }
    const auto parsed = platform::parseJson(body);
    if (!parsed) return std::nullopt;
    // Only a non-empty array counts as a list.
    if (parsed->is_array() && !parsed->empty()) return *parsed;
    // An object is the server's way of reporting an error; its message is logged and nothing is
    // stored.
    if (parsed->is_object() && !parsed->empty()) {
        const Json* message = platform::objectForKey(*parsed, "message");
        ZVLog("Notification web-service error - %s", message ? platform::textOf(*message).c_str() : "(none)");
        return std::nullopt;
    }
    // An empty array ends here too, so it leaves the stored notifications in place instead of
    // clearing them.
    ZVLog("No notification received or empty array received");
    return std::nullopt;
}

// ---- the file ----------------------------------------------------------------------------------------

std::string ZLNotificationDataManager::notifFilePath() {
    std::string path = ZVCache::sharedCache().getJSONDataStoredPath();
    // Drops the file name, leaving the directory that is searched next.
    path = path.substr(0, path.find_last_of('/'));
    // The last occurrence is replaced, so a folder of the same name higher up stays. If D is the
    // JSON directory, "/c/D/x" is first cut to "/c/D" and then becomes
    // "/c/Notification/notif.json".
    const size_t at = path.rfind(kJsonDirectory);
    if (at != std::string::npos) path.replace(at, kJsonDirectory.size(), kNotifFileName);
    return path;
}

std::optional<Json> ZLNotificationDataManager::readStoredNotificationsFromFile() {
    std::lock_guard lock(fileLock());
    const std::string path = notifFilePath();
    // A missing file and a damaged one both give nullopt; a caller that must tell them apart has
    // to check for the file beforehand.
    if (!platform::fileExists(path)) return std::nullopt;
    const auto text = platform::readFile(path);
    auto parsed = text ? platform::parseJson(*text) : std::nullopt;
    // Valid JSON that is not an object, such as a bare array, is treated as damaged as well.
    if (parsed && parsed->is_object()) return parsed;
    // Kept aside rather than written over: the store starts empty and the damaged file stays.
    ZVLog("[APN_STATE] the notification store does not read and is kept aside");
    platform::keepAside(path);
    return std::nullopt;
}

bool ZLNotificationDataManager::storeNotificationsInFile(const Json& object) {
    const std::string text = platform::toJsonText(object);
    std::lock_guard lock(fileLock());
    const std::string path = notifFilePath();
    std::string error;
    // The directory has to exist before the file can be written in it. False is returned if either
    // step fails.
    if (!platform::createDirectories(path.substr(0, path.find_last_of('/')), &error) ||
        !platform::writeFileAtomically(path, text, &error)) {
        ZVLog("Notification file writing error!");
        return false;
    }
    return true;
}

void ZLNotificationDataManager::storeNotificationPayload(const Json& payload) {
    if (!payload.is_object()) return;
    // Held until the write is done, so no other change to the store can slip in between and be
    // lost.
    std::lock_guard lock(fileLock());
    Json file = readStoredNotificationsFromFile().value_or(Json::object());
    const Json* stored = platform::arrayForKey(file, kNotifArrayKey);
    Json list = stored ? *stored : Json::array();
    const std::string id = idText(payload);
    // A notification already filed is left alone and does not raise the count. One without an id
    // cannot be recognised, so it is always added.
    if (!id.empty()) {
        for (const Json& entry : list)
            if (idText(entry) == id) return;
    }
    // Goes to the front, ahead of the entries already stored.
    list.insert(list.begin(), payload);
    file[kNotifArrayKey] = std::move(list);
    file[kNewNotifCountKey] = std::min(countOf(file) + 1, kMaximumNewCount);
    storeNotificationsInFile(file);
}

void ZLNotificationDataManager::storeNotifications(const Json& notifications) {
    if (!notifications.is_array()) return;
    // Entries that are not objects are left out before counting, so they do not add to the number
    // of new notifications.
    Json received = Json::array();
    for (const Json& entry : notifications) {
        if (entry.is_object()) {
            received.push_back(entry);
        } else {
            ZVLog("[APN_STATE] a notification of the server's list is not an object and is not filed");
        }
    }
    std::lock_guard lock(fileLock());
    Json file = readStoredNotificationsFromFile().value_or(Json::object());
    const long oldCount = countOf(file);
    // Must run before the list is replaced below, because it compares the received list with the
    // stored one.
    const long fresh = findNewNotificationCount(file, received);
    const long newCount = std::min(oldCount + fresh, kMaximumNewCount);
    file[kNewNotifCountKey] = newCount;
    file[kNotifArrayKey] = received;
    // The pages are told only about a state that was really written.
    if (!storeNotificationsInFile(file)) return;
    // A count already at its maximum does not change, so the pages are not told again even though
    // the list was replaced.
    if (newCount != oldCount) notifyPages();
}

int ZLNotificationDataManager::compareMessageIds(const Json& a, const Json& b) {
    // A missing id becomes the empty text, which sorts below every other id.
    std::string x = a.is_null() ? std::string() : platform::textOf(a);
    std::string y = b.is_null() ? std::string() : platform::textOf(b);
    // "007" against "12" becomes "7" against "12", and the shorter one is the smaller. An id made
    // only of zeros keeps its last one, so "000" becomes "0".
    if (isDecimal(x) && isDecimal(y)) {
        // As whole numbers of any length: leading zeros go, then the longer is the greater.
        x.erase(0, std::min(x.find_first_not_of('0'), x.size() - 1));
        y.erase(0, std::min(y.find_first_not_of('0'), y.size() - 1));
        if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    }
    // For digits of equal length the text order is also the number order. Ids that are not both
    // decimal are compared as plain text, so "a9" ranks above "a10".
    const int order = x.compare(y);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

long ZLNotificationDataManager::findNewNotificationCount(const Json& stored, const Json& received) {
    const Json* storedList = stored.is_object() ? platform::arrayForKey(stored, kNotifArrayKey) : nullptr;
    const long s = storedList ? static_cast<long>(storedList->size()) : 0;
    const long n = received.is_array() ? static_cast<long>(received.size()) : 0;
    if (n == 0) return 0;
    auto newestFirst = [](const Json& list) {
        std::vector<Json> ids;
        for (const Json& entry : list) ids.push_back(messageId(entry));
        // Ordered from the greatest message id down, so the front entry is the newest.
        std::stable_sort(ids.begin(), ids.end(), [](const Json& a, const Json& b) { return compareMessageIds(a, b) > 0; });
        return ids;
    };
    // A list that has not shrunk is counted by length alone: 3 stored and 5 received give 2 new.
    // When both are at the maximum the lengths say nothing more, so the ids decide, as they do for
    // a shorter list.
    if (n >= s && !(n == kMaximumNewCount && s == kMaximumNewCount)) return n - s;
    // Here the stored list has at least one entry: it is either longer than the received one or as
    // long, and the received one is not empty. That makes storedList and front() below valid.
    const std::vector<Json> receivedIds = newestFirst(received);
    const std::vector<Json> storedIds = newestFirst(*storedList);
    const Json& newestStored = storedIds.front();
    if (compareMessageIds(receivedIds.front(), newestStored) == 0) return 0;
    // The ids ahead of the newest stored one are the new ones: received 12, 11, 10 against stored
    // 11, 10, 9, 8 finds 11 at position 1, so one is new. If it is not found, the position stays
    // at n and the whole list counts as new.
    long position = n;
    for (long i = 0; i < n; ++i) {
        if (compareMessageIds(receivedIds[static_cast<size_t>(i)], newestStored) == 0) {
            position = i;
            break;
        }
    }
    return position >= kMaximumNewCount ? n : position;
}

// Start and count are not used; the whole list is returned.
std::optional<Json> ZLNotificationDataManager::notificationsFromIndex(long /*start*/, long /*count*/, bool reset) {
    std::lock_guard lock(fileLock());
    // Asked before the read, which puts a damaged file aside. A damaged store thus gives nullopt,
    // while a missing one gives an empty list.
    const bool kept = platform::fileExists(notifFilePath());
    const auto readable = readStoredNotificationsFromFile();
    if (kept && !readable) return std::nullopt;
    Json file = readable.value_or(Json::object());
    std::optional<Json> list = Json::array();
    if (const Json* stored = platform::arrayForKey(file, kNotifArrayKey)) {
        const Json* readIds = platform::arrayForKey(file, kReadNotifArrayKey);
        for (const Json& entry : *stored) {
            if (!entry.is_object()) continue;
            // The "read" flag is set on a copy for the caller; the file keeps read ids only in
            // their own array.
            Json copy = entry;
            const std::string id = idText(entry);
            bool read = false;
            // A notification without an id cannot be matched and is reported as unread.
            if (readIds && !id.empty())
                for (const Json& r : *readIds)
                    if (!r.is_null() && platform::textOf(r) == id) read = true;
            copy["read"] = read;
            list->push_back(std::move(copy));
        }
    }
    if (reset) {
        // Only the count goes back to 0 and is written; the list and the read marks stay as they
        // were.
        file[kNewNotifCountKey] = 0;
        storeNotificationsInFile(file);
    }
    return list;
}

// Works as a switch: an id not yet in the read list is added, and one already there is removed, so
// a second call for "7" makes it unread again.
void ZLNotificationDataManager::updateNotificationPayloadForId(const std::string& id) {
    std::lock_guard lock(fileLock());
    Json file = readStoredNotificationsFromFile().value_or(Json::object());
    const Json* stored = platform::arrayForKey(file, kReadNotifArrayKey);
    Json readIds = stored ? *stored : Json::array();
    const auto it = std::find_if(readIds.begin(), readIds.end(),
                                 [&](const Json& r) { return !r.is_null() && platform::textOf(r) == id; });
    if (it != readIds.end()) {
        readIds.erase(it);
    } else {
        readIds.push_back(id);
    }
    file[kReadNotifArrayKey] = std::move(readIds);
    storeNotificationsInFile(file);
}

long ZLNotificationDataManager::newNotificationCount() {
    const auto file = readStoredNotificationsFromFile();
    // Without a readable store the count is 0.
    return file ? countOf(*file) : 0;
}

// Registers the reset while static objects are being set up, before anything asks for the manager.
// The variable exists only to make that call happen, so its value is never read.
[[maybe_unused]] static const bool kNotificationDataManagerResetRegistered = platform::SharedInstances::registerReset(
    "ZLNotificationDataManager", platform::ResetStage::Model, &ZLNotificationDataManager::resetShared);
