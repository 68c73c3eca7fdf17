// The notification store: pushes kept once each with the new count capped at 100, the push
// server's list replacing the stored one with the count of what is new in it, the order of message
// ids, what a failed or odd answer leaves, an unreadable file, and the polling timer.

#include "core/UIDevice+IdentifierAddition.h"
#include "platform/DispatchQueue.h"
#include "platform/NotificationCenter.h"
#include "push_fixture.h"

using namespace pushtest;

namespace {

using Store = ZLNotificationDataManager;

Json listOf(std::initializer_list<const char*> ids) {
    Json list = Json::array();
    for (const char* id : ids) list.push_back(Json{{"id", std::string("m") + id}, {"msgId", id}});
    return list;
}

Json numbered(int from, int to) {
    Json list = Json::array();
    for (int i = to; i >= from; --i) list.push_back(Json{{"id", "m" + std::to_string(i)}, {"msgId", std::to_string(i)}});
    return list;
}

}  // namespace

TEST(NotificationStoreOrder, MessageIdsCompareAsNumbersWhenBothAreDecimal) {
    const struct {
        Json a, b;
        int order;
    } cases[] = {
        {"9", "10", -1},  {"10", "9", 1},      {"010", "10", 0}, {"9", 10, -1},  {12, 12, 0},
        {"99999999999999999999", "100000000000000000000", -1},
        {"b", "a", 1},    {"9", "10a", 1},     {"", "1", -1},    {Json(), "1", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.dump() + " vs " + c.b.dump());
        EXPECT_EQ(Store::compareMessageIds(c.a, c.b), c.order);
    }
}

TEST(NotificationStoreOrder, WhatIsNewInAServerList) {
    const struct {
        const char* what;
        Json stored;
        Json received;
        long fresh;
    } cases[] = {
        {"nothing received", numbered(1, 10), Json::array(), 0},
        {"12 for 10", numbered(1, 10), numbered(1, 12), 2},
        {"10 for 12, same newest", numbered(1, 12), numbered(3, 12), 0},
        {"10 for 12, stored newest third", numbered(1, 12), numbered(5, 14), 2},
        {"10 for 12, stored newest absent", numbered(1, 12), numbered(20, 29), 10},
        // "10" is newer than "9": the stored newest is "10", found second in the received order.
        {"past nine", listOf({"10", "9", "8"}), listOf({"11", "10"}), 1},
        {"100 for 100, two new", numbered(1, 100), numbered(3, 102), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Store::findNewNotificationCount(Json{{kNotifArrayKey, c.stored}}, c.received), c.fresh);
    }
}

TEST_F(PushTest, APushIsKeptOnceAndTheCountStopsAtAHundred) {
    const Json payload = {{"id", "p1"}, {"aps", {{"alert", "hello"}}}};
    Store::storeNotificationPayload(payload);
    Store::storeNotificationPayload(payload);
    EXPECT_EQ(storedCount(), 1u);
    EXPECT_EQ(Store::newNotificationCount(), 1);
    // A payload without an id is never a duplicate; the list keeps growing past 100.
    for (int i = 0; i < 100; ++i) Store::storeNotificationPayload(Json{{"aps", {{"alert", "x"}}}});
    EXPECT_EQ(storedCount(), 101u);
    EXPECT_EQ(Store::newNotificationCount(), 100);
    // Pushes come first, the newest at the front.
    Store::storeNotificationPayload(Json{{"id", 7}});
    EXPECT_EQ(storeFile()[kNotifArrayKey][0]["id"], 7);
    // The file lives under the server path's cache folder.
    EXPECT_NE(Store::notifFilePath().find("/Notification/notif.json"), std::string::npos);
    EXPECT_EQ(Store::notifFilePath().find("JSON Data"), std::string::npos);
}

TEST_F(PushTest, AServerListReplacesTheStoredOneAndKeepsTheReadMarks) {
    Store::storeNotificationPayload(Json{{"id", "push-only"}});
    Store::updateNotificationPayloadForId("m2");
    Store::storeNotifications(Json::array({Json{{"id", "m1"}, {"msgId", "1"}}, "not an object", Json{{"id", "m2"}, {"msgId", "2"}}}));
    const Json file = storeFile();
    ASSERT_EQ(file[kNotifArrayKey].size(), 2u);
    EXPECT_EQ(file[kNotifArrayKey][0]["id"], "m1");
    EXPECT_EQ(file[kReadNotifArrayKey], Json::array({"m2"}));
    // One stored, two received: one new, on top of the push's one.
    EXPECT_EQ(file[kNewNotifCountKey], 2);
    EXPECT_TRUE(log.contains("is not an object and is not filed"));
}

TEST_F(PushTest, APulledListIsStoredAndABadAnswerLeavesTheStore) {
    auto* store = Store::sharedManager();
    ASSERT_NE(store, nullptr);
    store->pullNotifications();
    ASSERT_TRUE(waitFor([&] { return storedCount() == 2; }));
    const std::string kept = platform::readFile(Store::notifFilePath()).value_or("");
    const auto request = server->requests().back();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/pns/getNotifications/40374");
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.body, "deviceIds=" + ZVUtilities::encodedURLString(UIDevice::deviceUniqueIdentifier()));

    const struct {
        const char* what;
        sampleserver::RouteKnob knob;
        const char* logged;
    } bad[] = {
        {"server error", {.path = "/pns/getNotifications/*", .status = 500, .body = "[{\"id\":\"x\"}]"}, "status 500"},
        {"an HTML page", {.path = "/pns/getNotifications/*", .body = "<html>oops</html>", .contentType = "text/html"}, ""},
        {"an empty body", {.path = "/pns/getNotifications/*", .body = ""}, ""},
        {"an empty list", {.path = "/pns/getNotifications/*", .body = "[]"}, "No notification received or empty array received"},
        {"an error object", {.path = "/pns/getNotifications/*", .body = "{\"message\":\"unknown device\"}"},
         "Notification web-service error - unknown device"},
        {"no answer", {.path = "/pns/getNotifications/*", .drop = true}, ""},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        server->clearRouteKnobs();
        server->addRouteKnob(c.knob);
        log.clear();
        const size_t before = server->requests().size();
        store->pullNotifications();
        // The pull ends on a worker (which has heard the answer, or the dropped connection, by
        // then) and reports on the main loop. The server may note a drop only after the worker
        // saw it, so the request's own record is not waited for.
        ASSERT_TRUE(platform::DispatchQueue::awaitGlobalWork(10));
        loop->drain();
        EXPECT_GT(server->requests().size(), before);
        EXPECT_EQ(platform::readFile(Store::notifFilePath()).value_or(""), kept);
        if (*c.logged) {
            EXPECT_TRUE(log.contains(c.logged));
        }
    }
}

TEST_F(PushTest, AnUnreadableStoreCountsAsEmptyAndIsKeptAside) {
    ASSERT_TRUE(Store::storeNotificationsInFile(Json{{kNotifArrayKey, Json::array()}}));
    const std::string path = Store::notifFilePath();
    std::string error;
    ASSERT_TRUE(platform::writeFileAtomically(path, "{\"notifArray\": [", &error)) << error;
    EXPECT_EQ(Store::notificationsFromIndex(0, 10, false), std::nullopt);
    EXPECT_EQ(Store::newNotificationCount(), 0);
    EXPECT_TRUE(platform::fileExists(path + ".corrupt"));
    Store::storeNotificationPayload(Json{{"id", "after"}});
    EXPECT_EQ(storedCount(), 1u);
}

TEST_F(PushTest, PollingRunsOnlyAboveHalfASecondAndRestartsOnce) {
    for (const double interval : {0.0, 0.5}) {
        SCOPED_TRACE(interval);
        Store::resetShared();
        setSettings(pushSettings({{"polling", {{"intervals", {{"notification", interval}}}}}}));
        ASSERT_NE(Store::sharedManager(), nullptr);
        EXPECT_EQ(Store::sharedManager()->pollMgr(), nullptr);
    }
    Store::resetShared();
    setSettings(pushSettings({{"polling", {{"intervals", {{"notification", 0.6}}}}}}));
    auto* store = Store::sharedManager();
    ASSERT_TRUE(store->pollMgr());
    const auto timer = store->pollMgr()->timer();
    loop->advance(0.5);
    loop->drain();
    EXPECT_TRUE(server->requests().empty());
    loop->advance(0.2);
    ASSERT_TRUE(waitFor([&] { return storedCount() == 2; }));
    // The foreground notice does not make a second timer while one runs.
    platform::NotificationCenter::defaultCenter().postNotificationName(kAppEnterForegroundNotification, nullptr);
    EXPECT_EQ(store->pollMgr()->timer(), timer);
    // Leaving the foreground stops it; coming back starts a new one.
    shell().destroyAllTimers();
    EXPECT_EQ(store->pollMgr(), nullptr);
    platform::NotificationCenter::defaultCenter().postNotificationName(kAppEnterForegroundNotification, nullptr);
    EXPECT_TRUE(store->pollMgr());
    // The store off: no instance at all.
    Store::resetShared();
    setSettings(pushSettings({{"NotificationStoreRequired", "false"}}));
    EXPECT_EQ(Store::sharedManager(), nullptr);
}
