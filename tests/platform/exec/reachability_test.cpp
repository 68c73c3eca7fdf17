#include "platform/Reachability.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"

using namespace platform;

namespace {

struct ReachabilityTest : ::testing::Test {
    std::shared_ptr<ManualMainLoop> loop = std::make_shared<ManualMainLoop>();
    void SetUp() override {
        MainLoop::setMain(loop);
        NotificationCenter::resetDefaultCenter();
    }
    void TearDown() override {
        Reachability::setForcedStatus(std::nullopt);
        loop->drain();
        NotificationCenter::resetDefaultCenter();
        MainLoop::setMain(nullptr);
    }
};

TEST_F(ReachabilityTest, ForcedStatusIsWhatEveryMonitorAnswers) {
    auto host = Reachability::reachabilityWithHostName("www.example.com");
    EXPECT_EQ(host->hostName(), "www.example.com");
    struct Case {
        NetworkStatus status;
        bool reachable;
    };
    for (auto c : {Case{NotReachable, false}, Case{ReachableViaCarrierDataNetwork, true},
                   Case{ReachableViaWiFiNetwork, true}}) {
        SCOPED_TRACE(static_cast<int>(c.status));
        Reachability::setForcedStatus(c.status);
        EXPECT_EQ(Reachability::sharedReachability().internetConnectionStatus(), c.status);
        EXPECT_EQ(host->currentReachabilityStatus(), c.status);
        EXPECT_EQ(host->isReachable(), c.reachable);
    }
    EXPECT_EQ(static_cast<int>(ReachableViaCarrierDataNetwork), 1);
    EXPECT_EQ(static_cast<int>(ReachableViaWiFiNetwork), 2);
}

TEST_F(ReachabilityTest, NotifierPostsEachChangeOnTheMainLoop) {
    Reachability::setForcedStatus(ReachableViaWiFiNetwork);
    auto reach = Reachability::reachabilityWithHostName("www.example.com");
    std::vector<NetworkStatus> seen;
    NotificationCenter::defaultCenter().addObserver(
        kNetworkReachabilityChangedNotification, nullptr, [&](const Notification& n) {
            ASSERT_EQ(n.object, reach.get());
            EXPECT_TRUE(loop->isMainThread());
            seen.push_back(static_cast<const Reachability*>(n.object)->currentReachabilityStatus());
        });
    ASSERT_TRUE(reach->startNotifier());

    Reachability::setForcedStatus(NotReachable);
    EXPECT_TRUE(seen.empty());  // delivered on a later loop turn
    loop->drain();
    EXPECT_EQ(seen, (std::vector<NetworkStatus>{NotReachable}));

    Reachability::setForcedStatus(NotReachable);  // no change, no notification
    loop->drain();
    Reachability::setForcedStatus(ReachableViaCarrierDataNetwork);
    loop->drain();
    EXPECT_EQ(seen, (std::vector<NetworkStatus>{NotReachable, ReachableViaCarrierDataNetwork}));

    reach->stopNotifier();
    Reachability::setForcedStatus(ReachableViaWiFiNetwork);
    loop->drain();
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(ReachabilityTest, SystemStatusIsOneOfTheThreeValues) {
    // Read from the local network monitor only; nothing goes over the network.
    int status = Reachability::sharedReachability().currentReachabilityStatus();
    EXPECT_GE(status, 0);
    EXPECT_LE(status, 2);
}

}  // namespace
