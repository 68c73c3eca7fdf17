#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

TEST(NotificationCenterTest, DeliversByNameAndObjectFilter) {
    int sender = 0, other = 0;
    struct Case {
        const char* what;
        std::string observedName;
        const void* observedObject;
        std::string postedName;
        const void* postedObject;
        bool delivered;
    };
    const Case cases[] = {
        {"same name, any object", "CancelOperation", nullptr, "CancelOperation", &sender, true},
        {"same name, same object", "CancelOperation", &sender, "CancelOperation", &sender, true},
        {"same name, other object", "CancelOperation", &sender, "CancelOperation", &other, false},
        {"same name, posted without object", "CancelOperation", &sender, "CancelOperation", nullptr, false},
        {"other name", "CancelOperation", nullptr, "EnterForeground_Notification", nullptr, false},
        {"every name", "", nullptr, "DataSource_Available", nullptr, true},
        {"every name from one sender", "", &sender, "DataSource_Available", &other, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NotificationCenter center;
        std::vector<Notification> got;
        center.addObserver(c.observedName, c.observedObject, [&](const Notification& n) { got.push_back(n); });
        center.postNotificationName(c.postedName, c.postedObject, Json{{"progress", 0.5}});
        ASSERT_EQ(got.size(), c.delivered ? 1u : 0u);
        if (c.delivered) {
            EXPECT_EQ(got[0].name, c.postedName);
            EXPECT_EQ(got[0].object, c.postedObject);
            EXPECT_EQ(got[0].userInfo, (Json{{"progress", 0.5}}));
        }
    }
}

TEST(NotificationCenterTest, ObserversRemovedDuringAPostAreNotCalledAfterwards) {
    NotificationCenter center;
    std::vector<std::string> calls;
    ObserverToken self, later;
    self = center.addObserver("DownloadProgressNotification", nullptr, [&](const Notification&) {
        calls.push_back("self");
        center.removeObserver(self);   // removes itself while being called
        center.removeObserver(later);  // and one that is still to come in this post
    });
    center.addObserver("DownloadProgressNotification", nullptr, [&](const Notification&) { calls.push_back("middle"); });
    later = center.addObserver("DownloadProgressNotification", nullptr, [&](const Notification&) { calls.push_back("later"); });

    center.post("DownloadProgressNotification");
    center.post("DownloadProgressNotification");
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "middle", "middle"}));
    EXPECT_EQ(center.observerCount(), 1u);
}

TEST(NotificationCenterTest, RemovesByObserverAndByObserverAndName) {
    NotificationCenter center;
    int screen = 0;
    int a = 0, b = 0, c = 0;
    center.addObserver(&screen, "CancelOperation", nullptr, [&](const Notification&) { ++a; });
    center.addObserver(&screen, "EnterForeground_Notification", nullptr, [&](const Notification&) { ++b; });
    center.addObserver("CancelOperation", nullptr, [&](const Notification&) { ++c; });

    center.removeObserver(&screen, "CancelOperation");
    center.post("CancelOperation");
    center.post("EnterForeground_Notification");
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 1);

    center.removeObserver(&screen);
    center.post("EnterForeground_Notification");
    EXPECT_EQ(b, 1);
    EXPECT_EQ(center.observerCount(), 1u);
}

TEST(NotificationCenterTest, RemovalWaitsForACallRunningOnAnotherThread) {
    NotificationCenter center;
    std::latch inCallback(1);
    std::atomic<bool> letGo{false};
    std::atomic<bool> callEnded{false};
    std::atomic<int> calls{0};
    auto token = center.addObserver("CancelOperation", nullptr, [&](const Notification&) {
        ++calls;
        inCallback.count_down();
        while (!letGo) std::this_thread::yield();
        callEnded = true;
    });
    std::thread poster([&] { center.post("CancelOperation"); });
    inCallback.wait();
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        letGo = true;
    });
    center.removeObserver(token);
    EXPECT_TRUE(callEnded);  // the running call ended before removal returned
    center.post("CancelOperation");
    poster.join();
    releaser.join();
    EXPECT_EQ(calls.load(), 1);
}

TEST(NotificationCenterTest, PostsFromManyThreadsReachEveryObserverOnce) {
    NotificationCenter center;
    std::atomic<int> received{0};
    center.addObserver("JSONImagesDownloaded", nullptr, [&](const Notification&) { ++received; });
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        while (!stop) {
            auto t = center.addObserver("JSONImagesDownloaded", nullptr, [](const Notification&) {});
            center.removeObserver(t);
        }
    });
    std::vector<std::thread> posters;
    for (int i = 0; i < 4; ++i)
        posters.emplace_back([&] {
            for (int k = 0; k < 500; ++k) center.post("JSONImagesDownloaded");
        });
    for (auto& t : posters) t.join();
    stop = true;
    churn.join();
    EXPECT_EQ(received.load(), 2000);
}

}  // namespace
