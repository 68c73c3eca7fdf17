// Internet availability, the device-information post to the platform server, and the location
// and reachability callbacks.

#include "services_test_support.h"

#include "core/UIDevice+IdentifierAddition.h"
#include "platform/Log.h"

namespace {

// Drives the delegate's network and location callbacks and judges them by what the sample server
// received, what was logged and what the delegate kept. Connectivity is forced through the
// reachability monitor, so the host's real network plays no part. The device posts are picked out
// of the server's request records by path, and a post made in the background has to be waited for
// before they are read. The device kind, the last location and the domain URL together decide the
// form of the post and whether it is sent.
class ReachabilityTest : public ServicesTest {
protected:
    std::vector<sampleserver::RequestRecord> devicePosts() {
        std::vector<sampleserver::RequestRecord> found;
        for (const auto& record : server->requests())
            if (record.path.find("/device/") != std::string::npos) found.push_back(record);
        return found;
    }
    // Posts and waits until the server has answered and the completion has run on the main loop.
    void postAndWait() {
        // The count is taken before the post is started. Taken afterwards it could already include
        // the new request, and the wait for one more would then run into its limit.
        const size_t before = server->requests().size();
        delegate().updateLocationInBackground();
        ASSERT_TRUE(server->waitForRequests(before + 1, std::chrono::seconds(10)));
        // The condition never holds, so the loop is turned for the whole half second. The server
        // having seen the request is not enough: the completion, with its log line, still has to
        // run on this loop.
        loop().runUntil([] { return false; }, 0.5);
    }
    std::string id() { return UIDevice::deviceUniqueIdentifier(); }
};

TEST_F(ReachabilityTest, InternetAvailabilityFollowsTheReachabilityMonitor) {
    struct Case { platform::NetworkStatus status; bool available; };
    for (const Case c : {Case{platform::NotReachable, false}, Case{platform::ReachableViaCarrierDataNetwork, true},
                         Case{platform::ReachableViaWiFiNetwork, true}}) {
        platform::Reachability::setForcedStatus(c.status);
        EXPECT_EQ(delegate().isInternetAvailable(), c.available) << c.status;
    }
}

TEST_F(ReachabilityTest, WithoutALocationTheShortFormIsPostedWithAnEmptyBody) {
    // No location has been delivered yet, so the path ends with the device id. The tablet kind set
    // by the fixture gives "iPad" in the path and no query.
    postAndWait();
    auto posts = devicePosts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].path, "/6.0/device/40374/6.1/iPad/" + id());
    EXPECT_EQ(posts[0].query, "");
    EXPECT_EQ(posts[0].body, "");
    EXPECT_FALSE(posts[0].phone);
}

TEST_F(ReachabilityTest, PhonesAndKnownLocationsUseTheirForms) {
    platform::Application::shared().setDeviceKind(platform::DeviceKind::Phone);
    // A phone differs from a tablet in two places: "iPhone" in the path and the query
    // dev=smartphone, which the server reads back as its phone mark.
    EXPECT_EQ(delegate().deviceInformationURL(), server->domainURL() + "device/40374/6.1/iPhone/" + id() + "?dev=smartphone");

    // A location arrives: it is kept and posted once in the long form.
    delegate().setLocUpdate(std::make_shared<locationUpdateType>());
    delegate().locationManager(nullptr, {48.8566, 2.3522}, std::nullopt);
    // Coordinates are written with six decimals, so 48.8566 becomes 48.856600; the same text forms
    // the last two path parts of the post.
    EXPECT_EQ(delegate().locationInfo(), "48.856600,2.352200");
    ASSERT_TRUE(server->waitForRequests(1, std::chrono::seconds(10)));
    loop().runUntil([] { return false; }, 0.3);
    // With an earlier location passed in, the new one is kept but not posted. The failure reported
    // next posts what was kept, which is why the second record ends in 1.000000/2.000000 and the
    // total stays at two.
    delegate().locationManager(nullptr, {1, 2}, Zelvo_IPadAppDelegate::Location{48.8566, 2.3522});
    delegate().locationManager(nullptr, platform::Error("kCLErrorDomain", 0));
    ASSERT_TRUE(server->waitForRequests(2, std::chrono::seconds(10)));
    loop().runUntil([] { return false; }, 0.3);

    auto posts = devicePosts();
    ASSERT_EQ(posts.size(), 2u);  // one for the location, one for the failure
    EXPECT_EQ(posts[0].path, "/6.0/device/40374/6.1/iPhone/" + id() + "/48.856600/2.352200");
    EXPECT_EQ(posts[0].query, "dev=smartphone");
    EXPECT_TRUE(posts[0].phone);
    EXPECT_EQ(posts[1].path, "/6.0/device/40374/6.1/iPhone/" + id() + "/1.000000/2.000000");
    // Two locations were delivered but one was reported, so the counter stands at 1, as does the
    // one for the failure.
    EXPECT_EQ(delegate().locUpdate()->locationReported, 1);
    EXPECT_EQ(delegate().locUpdate()->failureReported, 1);

    delegate().reverseGeocoder(nullptr, std::string("FR"));
    EXPECT_EQ(delegate().userLocation(), "FR");
}

TEST_F(ReachabilityTest, TheDeviceInformationGoesToThePlatformServersOnly) {
    platform::LogCapture log;
    // This is a global that outlives the test; the fixture's TearDown restores the build's value.
    ZVDomainURL = "http://127.0.0.2:9/6.0/";  // a base that is no platform server of the build
    delegate().updateLocationInBackground();
    // A wait for a request would be no use when none is expected, so the loop gets a fixed time in
    // which a wrongly sent post could still show up.
    loop().runUntil([] { return false; }, 0.3);
    EXPECT_TRUE(devicePosts().empty());
    EXPECT_TRUE(log.contains("device information not sent"));

    struct Case { const char* url; bool platform; };
    const std::string root = server->rootURL();
    const Case cases[] = {
        {"http://127.0.0.1:1/6.0/", false},
        {"https://127.0.0.1/6.0/", false},
        {"http://evil.example/6.0/", false},
        {"not a url", false},
    };
    // The first two rows name the host the sample server runs on, yet with another port or scheme,
    // so a matching host alone is not enough. Text that is no URL is refused too.
    for (const auto& c : cases)
        EXPECT_EQ(Zelvo_IPadAppDelegate::isPlatformHost(platform::Url(c.url)), c.platform) << c.url;
    // The server takes a free port at start, so the accepted URLs are built from its own bases
    // instead of being written into the table.
    EXPECT_TRUE(Zelvo_IPadAppDelegate::isPlatformHost(platform::Url(root + "/6.0/device/x")));
    EXPECT_TRUE(Zelvo_IPadAppDelegate::isPlatformHost(platform::Url(server->apiURL())));
}

TEST_F(ReachabilityTest, AFailedPostIsLoggedWithoutTheDeviceIdOnTheMainThread) {
    // The connection is dropped without an answer, which makes the post fail in transport; the
    // status 500 further down is the other kind of failure, an answer that reports an error.
    server->addRouteKnob({.method = "POST", .path = "/6.0/device/*", .drop = true});
    platform::LogCapture log;
    postAndWait();
    loop().runUntil([&] { return log.contains("Not able to record device install info"); }, 5);
    EXPECT_TRUE(log.contains("Not able to record device install info"));
    EXPECT_FALSE(log.contains("info for device - " + id())) << "the device id stays out of the line";

    // The capture is emptied before each round, otherwise the line of the round before would
    // satisfy the next check, or spoil the last one, which expects no line at all.
    log.clear();
    server->clearRouteKnobs();
    server->addRouteKnob({.method = "POST", .path = "/6.0/device/*", .status = 500});
    postAndWait();
    loop().runUntil([&] { return log.contains("Not able to record"); }, 5);
    EXPECT_TRUE(log.contains("Not able to record device install info"));

    log.clear();
    server->clearRouteKnobs();
    postAndWait();
    EXPECT_FALSE(log.contains("Not able to record"));
}

TEST_F(ReachabilityTest, TheMobileNetworkStopsImagePreloadingOnlyWhenTheHomePagePreloads) {
    delegate().registerReachablityStatus();
    ASSERT_TRUE(delegate().reachabilityStatusObserver_);

    // Preloading is off in this URL, so the mobile network gives no reason to stop anything and
    // the observer stays registered.
    delegate().setHomePageURLString("http://appsurl/categories/40374?preloadImages=false");
    platform::Reachability::setForcedStatus(platform::ReachableViaCarrierDataNetwork);
    delegate().handleReachability(nullptr);
    EXPECT_TRUE(delegate().reachabilityStatusObserver_);

    // Now preloading is on but the network is Wi-Fi, so the observer stays again: both conditions
    // are needed.
    delegate().setHomePageURLString("http://appsurl/categories/40374?preloadImages=true");
    platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
    delegate().handleReachability(nullptr);
    EXPECT_TRUE(delegate().reachabilityStatusObserver_);

    platform::Reachability::setForcedStatus(platform::ReachableViaCarrierDataNetwork);
    // Posted through the notification center instead of calling the handler, which also proves
    // that the registration above is connected. With mobile data and preloading both present, the
    // observer is given up.
    platform::NotificationCenter::defaultCenter().postNotificationName(platform::kNetworkReachabilityChangedNotification,
                                                                      nullptr);
    EXPECT_FALSE(delegate().reachabilityStatusObserver_);
}

}  // namespace
