// The cache-status request against the local platform server: the wire form, what is stored and
// applied, the per-tab merge, the failure paths that keep the stored status, sign-in answers,
// the page-driven refresh, the background fetch and the offline use of the stored status.

#include <gtest/gtest.h>

#include "RequestsEnvironment.h"
#include "core/ZVCommitPoint.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "platform/FileUtil.h"

using namespace requeststest;
using platform::Json;
using sampleserver::RouteKnob;

namespace {

class CacheStatusRequestTest : public RequestsEnvironment {
protected:
    // Gives "" for a name with nothing stored, which the tests use to show that no status was
    // saved.
    static std::string stored(const std::string& name) {
        return ZVCache::sharedCache().getCachedObjectForPath(name).value_or("");
    }
    // Flattens entries to "tab:category:stamp", such as "5:101:n101", so a merged list can be
    // compared in order and a mismatch reads easily.
    static Json tabsOf(const Json& list) {
        Json tabs = Json::array();
        for (const Json& entry : list) tabs.push_back(platform::textForKey(entry, "tab") + ":" + platform::textForKey(entry, "category_id") + ":" + platform::textForKey(entry, "updated_datetime"));
        return tabs;
    }
    static Json entry(const std::string& tab, const std::string& id, const std::string& stamp) {
        return Json{{"tab", tab}, {"category_id", id}, {"updated_datetime", stamp}};
    }
};

TEST_F(CacheStatusRequestTest, PostsWithTheDeviceIdHeaderPerDeviceKindAndStoresTheAnswerAsReceived) {
    for (const bool phone : {false, true}) {
        SCOPED_TRACE(phone ? "phone" : "tablet");
        platform::Application::shared().setDeviceKind(phone ? platform::DeviceKind::Phone : platform::DeviceKind::Tablet);
        // The cache and the manager are both reset, otherwise the phone pass could be satisfied by
        // the status that the tablet pass stored and applied.
        ZVCache::resetSharedCacheForTesting();
        ZVDataSourceManager::resetSharedInstanceForTesting();
        server->clearRequests();
        shell.calls.clear();
        platform::LogCapture log;

        ASSERT_TRUE(facade().requestCacheStatus());

        const auto sent = requestsTo("cache/cacheStatus");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method, "POST");
        EXPECT_EQ(sent[0].path, "/6.0/cache/cacheStatus/40374");
        // The device kind travels in the query here, and a tablet sends none, whereas the settings
        // request puts the kind in the path.
        EXPECT_EQ(sent[0].query, phone ? "dev=smartphone" : "");
        EXPECT_EQ(sent[0].body, "{\"device_id\":\"" + UIDevice::deviceUniqueIdentifier() + "\"}");
        // The device id is sent twice, in the body and in this header.
        EXPECT_EQ(sent[0].header("ZL_DEVICE_ID"), UIDevice::deviceUniqueIdentifier());
        EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
        EXPECT_TRUE(log.contains("[NETWORK_STATE] CacheStatus request made for Url - " + statusURL(phone) + " "));
        EXPECT_TRUE(log.contains("[NETWORK_STATE] CacheStatus received sucessfuly for URL - " + statusURL(phone) + " "));

        const auto answer = platform::parseJson(stored("new_timeStamp"));
        ASSERT_TRUE(answer);
        // The status in use is the "cache" list of the stored answer, so memory and store agree.
        EXPECT_EQ(ZVDataSourceManager::sharedInstance().cacheStatus(), (*answer)["cache"]);
        EXPECT_EQ(defaults().stringForKey("HomePageURL"), platform::textForKey(*answer, "home"));
        // Only the host is checked, since the delegate's address need not equal the answer's text.
        EXPECT_NE(delegate().homePageURLString().find(server->rootURL()), std::string::npos);
        EXPECT_TRUE(defaults().objectForKey("ZLLastRefreshDateTime"));
        EXPECT_TRUE(defaults().objectForKey("cacheStatusDelta"));
        EXPECT_FALSE(delegate().isTimeStampFetchFailed());
        // Fatal, because the entry is indexed next. It also shows that a good answer causes just
        // one shell call.
        ASSERT_EQ(shell.calls.size(), 1u);
        EXPECT_EQ(shell.calls[0], "versionUpdate " + platform::toJsonText((*answer)["appInfo"]));
    }
}

// Whatever comes back instead of a cache status, the stored one stays and the failure shows.
TEST_F(CacheStatusRequestTest, BadAnswersKeepTheStoredStatusAndTakeTheFailurePath) {
    const std::string path = "/6.0/cache/cacheStatus/40374";
    struct Case {
        const char* name;
        RouteKnob knob;
        const char* firstLaunchSays;  // "" for the network-error path
    };
    // The 500 answer carries a well-formed "cache" list, so it is refused for its status and not
    // for its body. The stall lasts 3000 ms against a 2 s time-out and counts as no answer.
    const Case cases[] = {
        {"500", {.path = path, .status = 500, .body = "{\"cache\":[]}"}, "launchFailed ServerFailedTitle"},
        {"404 HTML page", {.path = path, .status = 404, .body = "<html>gone</html>", .contentType = "text/html"},
         "launchFailed ServerMissingTitle"},
        {"empty body", {.path = path, .body = ""}, "launchFailed PARSE_ERROR"},
        {"malformed JSON", {.path = path, .body = "{\"cache\": [ {"}, "launchFailed PARSE_ERROR"},
        {"object without cache", {.path = path, .body = "{\"home\":\"x\"}"}, "launchFailed PARSE_ERROR"},
        {"error object", {.path = path, .body = "{\"error\":\"no such publication\"}"}, "launchFailed PARSE_ERROR"},
        {"stall past the time-out", {.path = path, .delayMs = 3000}, ""},  // the default time-out is 2 s
        {"dropped connection", {.path = path, .drop = true}, ""},
    };
    // A first launch, with no status kept, whose server answered at once is told so at once, in
    // words naming the failure; a time-out or a dropped connection are left to the slow-network path.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " (a first launch)");
        // Time-outs and dropped connections have no launch message to check, so they are left to
        // the second part.
        if (!*c.firstLaunchSays) continue;  // the same path as below
        server->clearRouteKnobs();
        server->addRouteKnob(c.knob);
        shell.calls.clear();
        // None of these answers stores a status, so the next pass is still a first launch.
        EXPECT_FALSE(facade().requestCacheStatus());
        EXPECT_EQ(stored("new_timeStamp"), "");
        EXPECT_EQ(shell.calls, std::vector<std::string>{c.firstLaunchSays});
    }
    // The server must answer normally again for the two requests that build up the stored status.
    server->clearRouteKnobs();

    // With a status kept, and in a refresh of a launched app, the stored status stays and the
    // network-error path follows.
    ASSERT_TRUE(facade().requestCacheStatus());
    // A successful request moves the previous new status to the old one, so it takes two to fill
    // both names.
    ASSERT_TRUE(facade().requestCacheStatus());  // old and new stamps both in place
    // These values are taken before the failures start, and each failure below is compared with
    // them.
    const std::string newStamp = stored("new_timeStamp"), oldStamp = stored("old_timeStamp");
    const Json status = ZVDataSourceManager::sharedInstance().cacheStatus();
    const Json lastRefresh = *defaults().objectForKey("ZLLastRefreshDateTime");
    // The flag tells a launch from a refresh of an app already on screen; both must behave the
    // same once a status is kept.
    for (const bool launched : {false, true}) {
        delegate().setIsViewAddedToWindow(launched);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (launched ? " (a refresh)" : " (a launch with a kept status)"));
            // The stall costs real waiting time, so it runs in the launch pass alone.
            if (launched && c.knob.delayMs) continue;  // the same path as a launch's, seen above
            server->clearRouteKnobs();
            server->addRouteKnob(c.knob);
            shell.calls.clear();
            // The previous case left this set; clearing it makes the check below prove that this
            // case set it again.
            delegate().setIsTimeStampFetchFailed(false);
            platform::LogCapture log;

            EXPECT_FALSE(facade().requestCacheStatus());

            EXPECT_EQ(stored("new_timeStamp"), newStamp);
            EXPECT_EQ(stored("old_timeStamp"), oldStamp);
            EXPECT_EQ(ZVDataSourceManager::sharedInstance().cacheStatus(), status);
            // A failed request must not count as a refresh, so the time of the last one stays.
            EXPECT_EQ(*defaults().objectForKey("ZLLastRefreshDateTime"), lastRefresh);
            EXPECT_TRUE(log.contains("[NETWORK_STATE] CacheStatus failed for URL - " + statusURL()));
            EXPECT_TRUE(delegate().isTimeStampFetchFailed());
            // With a status to run on, even a 500 gives the network-error call and not the launch
            // message of a first launch.
            EXPECT_EQ(shell.calls, std::vector<std::string>{"displayNetWorkErrorOnCleanRefresh"});
        }
    }
    delegate().setIsViewAddedToWindow(false);
}

TEST_F(CacheStatusRequestTest, SignInAnswersShowOnlyPlatformSignInPagesAndStoreNothing) {
    struct Case {
        const char* name;
        std::string signInURL;
        std::vector<std::string> expected;
    };
    // A sign-in page is shown when it lies on the platform's own server, here the local one.
    // Another host, a script address and an empty address are all refused with the same launch
    // message.
    const Case cases[] = {
        {"platform page", server->rootURL() + "/signin?app=40374", {"showLoginPage " + server->rootURL() + "/signin?app=40374"}},
        // A launch stops there, and says why at once.
        {"outside site", "https://elsewhere.example/login", {"launchFailed LaunchSignInRefusedTitle"}},
        {"script URL", "javascript:alert(1)", {"launchFailed LaunchSignInRefusedTitle"}},
        {"no sign-in URL", "", {"launchFailed LaunchSignInRefusedTitle"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->requireSignIn(c.signInURL);
        shell.calls.clear();
        // Set beforehand so that the check below shows the sign-in answer ending a page-driven
        // refresh.
        facade().templateDrivenRefresh = true;

        EXPECT_FALSE(facade().requestCacheStatus());

        EXPECT_EQ(shell.calls, c.expected);  // never the network-error display
        EXPECT_FALSE(facade().templateDrivenRefresh);
        // The sign-in answer leaves neither a stored status nor one in memory.
        EXPECT_EQ(stored("new_timeStamp"), "");
        EXPECT_TRUE(ZVDataSourceManager::sharedInstance().cacheStatus().empty());
    }
}

TEST_F(CacheStatusRequestTest, AnUnreachableServerUsesTheStoredStatusWithoutRotatingIt) {
    ASSERT_TRUE(facade().requestCacheStatus());
    // The second request puts different roles on the two names, so an unwanted rotation would have
    // an old status to overwrite.
    ASSERT_TRUE(facade().requestCacheStatus());
    const std::string newStamp = stored("new_timeStamp"), oldStamp = stored("old_timeStamp");
    // A made-up time that a real refresh would replace with the current one.
    defaults().setDouble(1000.0, "ZLLastRefreshDateTime");
    // Emptied so that the list checked below must have been read from the stored status.
    ZVDataSourceManager::sharedInstance().setCacheStatus(Json::array());
    server->clearRequests();
    // This mark makes the next request use the stored status; the call then sets it back to true.
    facade().isServerReachable = false;

    EXPECT_TRUE(facade().requestCacheStatus());

    EXPECT_TRUE(server->requests().empty());
    EXPECT_EQ(stored("new_timeStamp"), newStamp);
    EXPECT_EQ(stored("old_timeStamp"), oldStamp);
    EXPECT_EQ(defaults().doubleForKey("ZLLastRefreshDateTime"), 1000.0);
    EXPECT_EQ(ZVDataSourceManager::sharedInstance().cacheStatus(), (*platform::parseJson(newStamp))["cache"]);
    EXPECT_TRUE(facade().isServerReachable);
}

TEST_F(CacheStatusRequestTest, TheTabListMergesTheAnswerWithTheOldStatus) {
    // Stamps start with "o" for old and "n" for new, so the merged list shows where each entry
    // came from. Category 102 exists only in the old status.
    const Json old = Json::array({entry("0", "0", "o0"), entry("2", "0", "o2"), entry("3", "0", "o3"), entry("4", "0", "o4"),
                                  entry("5", "101", "o101"), entry("5", "102", "o102")});
    const Json fresh = Json::array({entry("0", "0", "n0"), entry("2", "0", "n2"), entry("3", "0", "n3"), entry("4", "0", "n4"),
                                    entry("5", "101", "n101")});
    struct Case {
        const char* tabs;
        Json answer;
        std::vector<std::string> merged;
    };
    // A listed tab takes the answer's entries and an unlisted one keeps its old ones, except tab
    // 2, which is new in every result that has it. With "tab3,tab5", tabs 3 and 5 are new and 102
    // disappears because the answer lacks it; with "tab0", tab 5 keeps both 101 and 102. The order
    // of the list matters: "tab4,tab0" keeps o4, while "tab0,tab4" takes n4.
    const Case cases[] = {
        {"tab3,tab5", fresh, {"0:0:o0", "2:0:n2", "3:0:n3", "4:0:o4", "5:101:n101"}},
        {"tab4,tab0", fresh, {"0:0:n0", "2:0:n2", "3:0:o3", "4:0:o4", "5:101:o101", "5:102:o102"}},
        {"tab0,tab4", fresh, {"0:0:n0", "2:0:n2", "3:0:o3", "4:0:n4", "5:101:o101", "5:102:o102"}},
        {"tab0", fresh, {"0:0:n0", "2:0:n2", "3:0:o3", "4:0:o4", "5:101:o101", "5:102:o102"}},
        {"tab4, tab9", fresh, {"0:0:o0", "2:0:n2", "3:0:o3", "4:0:n4", "5:101:o101", "5:102:o102"}},
        // Two new entries of an unmarked tab take the old entries once; a missing tab stays missing.
        {"tab5", Json::array({entry("3", "0", "n3"), entry("3", "0", "n3b"), entry("5", "101", "n101")}),
         {"3:0:o3", "5:101:n101"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tabs);
        // Storing replaces the status in memory, so the old one has to be put back for each case.
        ZVDataSourceManager::sharedInstance().setCacheStatus(old);
        const Json answer = {{"cache", c.answer}, {"home", ""}, {"appInfo", {{"version", "2"}}}};

        // Calls the storing step directly, with no request, to test the merge alone.
        ASSERT_TRUE(facade().storeCache(platform::toJsonText(answer), std::string(c.tabs)));

        Json expected = Json::array();
        for (const auto& text : c.merged) expected.push_back(text);
        EXPECT_EQ(tabsOf(ZVDataSourceManager::sharedInstance().cacheStatus()), expected);
        Json storedAnswer = answer;
        // What is stored is the answer with its list replaced by the merged one; "home" and
        // "appInfo" stay as received.
        storedAnswer["cache"] = ZVDataSourceManager::sharedInstance().cacheStatus();
        EXPECT_EQ(stored("new_timeStamp"), platform::toJsonText(storedAnswer));
    }
}

TEST_F(CacheStatusRequestTest, WithoutATabListOrOldStatusTheAnswerIsStoredByteForByte) {
    // The odd spacing is deliberate: parsing and writing the text again would lose it, so equality
    // proves that the received bytes were kept.
    const std::string answer = "{ \"cache\" : [ {\"tab\":\"3\",\"updated_datetime\":\"x\"} ], \"home\": \"\" }";
    // An old status is present, but without a tab list it is not merged, and its tab 4 entry
    // disappears.
    ZVDataSourceManager::sharedInstance().setCacheStatus(Json::array({entry("4", "0", "o4")}));
    ASSERT_TRUE(facade().storeCache(answer, std::nullopt));
    EXPECT_EQ(stored("new_timeStamp"), answer);
    EXPECT_EQ(ZVDataSourceManager::sharedInstance().cacheStatus(), (*platform::parseJson(answer))["cache"]);

    // The opposite case: a tab list is given, but there is no old status to merge with.
    ZVDataSourceManager::sharedInstance().setCacheStatus(Json::array());
    ASSERT_TRUE(facade().storeCache(answer, std::string("tab3")));
    EXPECT_EQ(stored("new_timeStamp"), answer);

    // Text that is no JSON is refused before anything is written, so the earlier answer stays.
    EXPECT_FALSE(facade().storeCache("<html>error</html>", std::nullopt));
    EXPECT_EQ(stored("new_timeStamp"), answer);
}

TEST_F(CacheStatusRequestTest, TheHomePageFollowsTheAnswersHome) {
    const std::string path = "/6.0/cache/cacheStatus/40374";
    // Without a value the "home" key is left out altogether, which is a different answer from an
    // empty one.
    auto answerWith = [&](const std::optional<std::string>& home) {
        Json answer = {{"cache", Json::array({entry("3", "0", "s")})}};
        if (home) answer["home"] = *home;
        server->clearRouteKnobs();
        server->addRouteKnob({.path = path, .body = platform::toJsonText(answer)});
        ASSERT_TRUE(facade().requestCacheStatus());
    };
    answerWith("http://host/home?a=1");
    EXPECT_EQ(defaults().stringForKey("HomePageURL"), "http://host/home?a=1");
    EXPECT_EQ(delegate().homePageURLString(), "http://host/home?a=1");

    answerWith("");  // no change: the stored page
    // Clears the page in memory, so the next empty "home" has to bring it back from the stored
    // default.
    delegate().setHomePageURLString("");
    answerWith("");
    EXPECT_EQ(delegate().homePageURLString(), "http://host/home?a=1");
    EXPECT_EQ(defaults().stringForKey("HomePageURL"), "http://host/home?a=1");

    answerWith(std::nullopt);  // no home at all: none
    EXPECT_EQ(delegate().homePageURLString(), "");
    // A missing "home" also removes the stored default, so a later launch cannot bring the old
    // page back.
    EXPECT_FALSE(defaults().objectForKey("HomePageURL"));
}

TEST_F(CacheStatusRequestTest, APageRefreshOfTypeTwoIsHandedOnAndOtherTypesAreKept) {
    // Type 1 goes first: the request succeeds, but the address stays in place and is not passed to
    // the shell.
    facade().setRefreshURL("http://appsurl/refresh?type=1&tab=all");
    ASSERT_TRUE(facade().requestCacheStatus());
    EXPECT_EQ(facade().getRefreshURL(), "http://appsurl/refresh?type=1&tab=all");
    EXPECT_FALSE(shell.has("type2Refresh http://appsurl/refresh?type=1&tab=all"));

    facade().setRefreshURL("http://appsurl/refresh?type=2&tab=tab3&cb=done");
    facade().templateDrivenRefresh = true;
    ASSERT_TRUE(facade().requestCacheStatus());
    EXPECT_TRUE(shell.has("type2Refresh http://appsurl/refresh?type=2&tab=tab3&cb=done"));
    // Once handed on, the address and the page-driven mark are both cleared, so the same refresh
    // is not handed on twice.
    EXPECT_EQ(facade().getRefreshURL(), "");
    EXPECT_FALSE(facade().templateDrivenRefresh);
}

TEST_F(CacheStatusRequestTest, APageDrivenRefreshWithoutAnswerEndsQuietly) {
    server->addRouteKnob({.path = "/6.0/cache/cacheStatus/40374", .drop = true});
    // Even a type 2 address, which a good answer would hand on, is dropped when no answer comes.
    facade().setRefreshURL("http://appsurl/refresh?type=2");
    facade().templateDrivenRefresh = true;
    platform::LogCapture log;

    EXPECT_FALSE(facade().requestCacheStatus());

    // The two spaces before "Timed" are part of the logged text, and the match needs them.
    EXPECT_TRUE(log.contains("[NETWORK_STATE] CacheStatus from TemplateDrivenRefresh  Timed out."));
    EXPECT_EQ(facade().getRefreshURL(), "");
    EXPECT_FALSE(facade().templateDrivenRefresh);
    // A dropped connection normally gives this call and sets the failed mark; a refresh started by
    // a page does neither.
    EXPECT_FALSE(shell.has("displayNetWorkErrorOnCleanRefresh"));
    EXPECT_FALSE(delegate().isTimeStampFetchFailed());
}

TEST_F(CacheStatusRequestTest, NoRequestWhileTheRefreshAlertIsUpOrTheAppRunsOnItsCache) {
    delegate().setLaunchedWithExistingCache(true);
    facade().templateDrivenRefresh = true;
    EXPECT_FALSE(facade().requestCacheStatus());
    // A refused request still ends the page-driven refresh, so the mark cannot linger into a later
    // one.
    EXPECT_FALSE(facade().templateDrivenRefresh);
    EXPECT_TRUE(requestsTo("cache/cacheStatus").empty());

    // The existing-cache flag is still set here, so the background flag is what lets the request
    // through.
    delegate().setBgFetch(true);  // a background fetch always asks
    EXPECT_TRUE(facade().requestCacheStatus());
    // The count covers the whole test, so it also confirms that the first call sent nothing.
    EXPECT_EQ(requestsTo("cache/cacheStatus").size(), 1u);
}

TEST_F(CacheStatusRequestTest, ABackgroundFetchStoresInTheStagingAreaOnlyWhatIsAStatus) {
    ASSERT_TRUE(facade().requestCacheStatus());
    // The launch's status is live once its data is stored.
    ASSERT_TRUE(ZVCommitPoint::commit("the launch's design and content are stored"));
    // Kept to compare with both the staged old status and the live one at the end.
    const std::string live = stored("new_timeStamp");
    delegate().setBgFetch(true);
    // Reopens the cache with the background flag already set, so that the reads and writes below
    // go to the staging area.
    ZVCache::resetSharedCacheForTesting();
    platform::LogCapture log;

    // This answer is used up after one request, so the second fetch below gets the server's normal
    // one.
    server->addRouteKnob({.path = "/6.0/cache/cacheStatus/40374", .status = 200, .body = "", .times = 1});
    EXPECT_FALSE(facade().requestCacheStatusFromBG());
    EXPECT_TRUE(delegate().isTimeStampFetchFailed());
    // The empty answer is not stored, and the read returns the staging area's value, not the live
    // one.
    EXPECT_EQ(stored("new_timeStamp"), "");
    EXPECT_TRUE(log.contains("requestCacheStatusFromBG called"));
    EXPECT_TRUE(log.contains("--->> error: "));

    EXPECT_TRUE(facade().requestCacheStatusFromBG());
    EXPECT_FALSE(delegate().isTimeStampFetchFailed());
    // The good fetch rotates as a launch does: the live status becomes the staged old one and the
    // answer the new one.
    EXPECT_EQ(stored("old_timeStamp"), live);  // the staging area starts from the live status
    EXPECT_FALSE(stored("new_timeStamp").empty());
    EXPECT_EQ(requestsTo("cache/cacheStatus").back().header("ZL_DEVICE_ID"), UIDevice::deviceUniqueIdentifier());

    // Turning the flag off points the same lookup back at the live cache.
    delegate().setBgFetch(false);
    EXPECT_EQ(stored("new_timeStamp"), live);  // the live status is untouched
}

TEST_F(CacheStatusRequestTest, TheOfflineStatusAppliesTheStoredCopyOrShowsTheNetworkError) {
    // Nothing has been stored yet, so the offline request below has no copy to apply.
    EXPECT_FALSE(facade().cacheStatusAvailableOffline());
    facade().requestOfflineCacheStatus();
    EXPECT_EQ(shell.calls, std::vector<std::string>{"displayNetWorkErrorOnCleanRefresh"});
    EXPECT_TRUE(delegate().isTimeStampFetchFailed());

    ASSERT_TRUE(facade().requestCacheStatus());
    // Status and home page are emptied in memory, so both must be filled again from what the
    // request stored.
    ZVDataSourceManager::sharedInstance().setCacheStatus(Json::array());
    delegate().setHomePageURLString("");
    shell.calls.clear();

    EXPECT_TRUE(facade().cacheStatusAvailableOffline());
    facade().requestOfflineCacheStatus();
    // No shell call at all, not even a version update, when the stored copy is applied.
    EXPECT_TRUE(shell.calls.empty());
    EXPECT_FALSE(delegate().isTimeStampFetchFailed());
    // The fallback "-" keeps a missing default from matching an empty page address.
    EXPECT_EQ(delegate().homePageURLString(), defaults().stringForKey("HomePageURL").value_or("-"));
    EXPECT_FALSE(ZVDataSourceManager::sharedInstance().cacheStatus().empty());
}

}  // namespace
