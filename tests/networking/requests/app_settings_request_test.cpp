// The app-settings and message-table requests against the local platform server: what goes on
// the wire, what is stored and applied, and what a bad answer leaves in place.

#include <gtest/gtest.h>

#include "RequestsEnvironment.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVLocalizedString.h"

using namespace requeststest;
using platform::Json;
using sampleserver::RouteKnob;

namespace {

class AppSettingsRequestTest : public RequestsEnvironment {
protected:
    // Reads the stored copy, not the applied settings; a missing copy and an empty one both give
    // "".
    std::string cachedSettings(bool phone = false) {
        return ZVCache::sharedCache().stringForPath(settingsURL(phone), ZVCacheDirectoryAppSettings).value_or("");
    }
    // Reads the settings applied in memory, so together with cachedSettings a test can tell stored
    // from applied. It gives "" when nothing is applied.
    std::string appName() {
        const auto settings = ZVAppSettingsManager::sharedInstance().appSettingsDict();
        return settings ? platform::textForKey(*settings, "appName") : "";
    }
};

TEST_F(AppSettingsRequestTest, PostsTheRequestContextToTheDeviceKindsURLAndStoresAndAppliesTheAnswer) {
    for (const bool phone : {false, true}) {
        SCOPED_TRACE(phone ? "phone" : "tablet");
        platform::Application::shared().setDeviceKind(phone ? platform::DeviceKind::Phone : platform::DeviceKind::Tablet);
        // Drops the settings applied by the tablet pass; otherwise the phone pass could find the
        // right name without having applied its own answer.
        ZVAppSettingsManager::resetSharedInstanceForTesting();
        server->clearRequests();
        platform::LogCapture log;

        facade().requestAppSettings();

        const auto sent = requestsTo("settings/getSettings");
        // Fatal on purpose, because sent[0] is read next and would be out of range if nothing had
        // been sent.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method, "POST");
        EXPECT_EQ(sent[0].path, std::string("/6.0/settings/getSettings/40374/") + (phone ? "smartphone" : "tablet"));
        EXPECT_EQ(sent[0].query, "");
        // Compared as exact text: with nobody signed in, the body holds the device id and no
        // "context" key, and the Authorization header below is empty.
        EXPECT_EQ(sent[0].body, "{\"device_id\":\"" + UIDevice::deviceUniqueIdentifier() + "\"}");
        EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
        EXPECT_EQ(sent[0].header("Authorization"), "");
        EXPECT_TRUE(log.contains("[NETWORK_STATE] Request for AppSettings: " + settingsURL(phone)));
        EXPECT_TRUE(log.contains("[NETWORK_STATE] Request succeeded for AppSettings: " + settingsURL(phone)));

        EXPECT_EQ(appName(), "Harbour Gazette");
        // Parsed before comparing, so this checks the content of the stored copy and not its
        // spacing.
        const auto cached = platform::parseJson(cachedSettings(phone));
        ASSERT_TRUE(cached && cached->is_object()) << "the stored answer is the server's settings";
        EXPECT_EQ(cached->value("appName", ""), "Harbour Gazette");
        ASSERT_TRUE(delegate().appLaunchData());
        EXPECT_EQ(delegate().appLaunchData()->settingsReceived, 1);
        EXPECT_TRUE(facade().isServerReachable);

        // Then the message table named by the settings, a plain GET.
        const auto labels = requestsTo("/localization/");
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels[0].method, "GET");
        EXPECT_EQ(labels[0].body, "");
        // The title resolves to the server's wording, which shows that the table was applied and
        // not merely fetched.
        EXPECT_EQ(ZVLocalizedString("ConnectionErrorTitle"), "No connection");
        EXPECT_FALSE(shell.has("displayNetWorkErrorOnCleanRefresh"));
    }
}

TEST_F(AppSettingsRequestTest, ASignedInUserSendsTheProviderContextAndTheBearerToken) {
    // The store maps a provider's name to its context and token; the default provider set below
    // selects which entry the request uses. Both are needed for the expected body and header.
    ASSERT_TRUE(ZVUtilities::setOAuthProviderStore(
        Json{{"platform", {{"context", {{"user", "u-7"}}}, {"access_token", "tok-123"}}}}));
    defaults().setString("platform", "defaultProvider");

    facade().requestAppSettings();

    const auto sent = requestsTo("settings/getSettings");
    ASSERT_EQ(sent.size(), 1u);
    // The context goes in as a nested object beside the device id. Since the text is compared
    // exactly, the order of the keys counts as well.
    EXPECT_EQ(sent[0].body, "{\"context\":{\"user\":\"u-7\"},\"device_id\":\"" + UIDevice::deviceUniqueIdentifier() + "\"}");
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer tok-123");
}

// Every answer that is not a settings object keeps the cached settings and applies them.
TEST_F(AppSettingsRequestTest, BadAnswersKeepTheCachedSettingsAndApplyThem) {
    // A good answer first fills the cache, giving the bad answers below something to fall back on.
    facade().requestAppSettings();
    const std::string good = cachedSettings();
    // An empty copy would make the later comparison with the cached settings pass without proving
    // anything.
    ASSERT_FALSE(good.empty());

    struct Case {
        const char* name;
        RouteKnob knob;
    };
    const std::string path = "/6.0/settings/getSettings/40374/tablet";
    // Status alone does not decide: many of these answers are 200 and still must be refused.
    // Several carry the name "Other", so an answer that was wrongly applied would show up as
    // "Other" in place of "Harbour Gazette". For example, {"success":false,"appName":"Other"} has
    // a usable key but reports failure, and {"maintenance":true} is a valid object with none of
    // the settings in it.
    const Case cases[] = {
        {"500", {.path = path, .status = 500, .body = "{\"error\":\"boom\"}"}},
        {"404 HTML page", {.path = path, .status = 404, .body = "<html><body>Not found</body></html>", .contentType = "text/html"}},
        {"empty body", {.path = path, .body = ""}},
        {"malformed JSON", {.path = path, .body = "{\"appName\": "}},
        {"empty object", {.path = path, .body = "{}"}},
        {"JSON array", {.path = path, .body = "[1,2]"}},
        {"200 error object", {.path = path, .body = "{\"success\":\"0\",\"error\":\"netId disabled\"}"}},
        {"200 error object, false", {.path = path, .body = "{\"success\":false,\"appName\":\"Other\"}"}},
        {"200 error table", {.path = path, .body = "{\"error\":{\"code\":403,\"message\":\"netId disabled\"}}"}},
        {"200 error list", {.path = path, .body = "{\"errors\":[\"netId disabled\"],\"appName\":\"Other\"}"}},
        {"200 status report", {.path = path, .body = "{\"status\":\"fail\",\"message\":\"maintenance\"}"}},
        {"200 error report with data", {.path = path, .body = R"({"status":"error","message":"maintenance","data":null})"}},
        {"200 error report with settings", {.path = path, .body = R"({"status":"error","appName":"Other","fetch":5})"}},
        {"200 object of other keys", {.path = path, .body = R"({"maintenance":true,"window":"02:00"})"}},
        {"dropped connection", {.path = path, .drop = true}},
        {"401 with sign-in URL", {.path = path, .status = 401, .body = "{\"conf\":{\"oAuth\":{\"url\":\"" + server->rootURL() + "/signin\"}}}"}},
        {"401 without sign-in URL", {.path = path, .status = 401, .body = "{}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's answer before adding this one, as they all share one path.
        server->clearRouteKnobs();
        server->addRouteKnob(c.knob);
        // Empties the applied settings while the stored copy stays, so the name checked below has
        // to come from the cache.
        ZVAppSettingsManager::resetSharedInstanceForTesting();
        shell.calls.clear();
        platform::LogCapture log;

        facade().requestAppSettings();

        EXPECT_EQ(cachedSettings(), good);
        EXPECT_EQ(appName(), "Harbour Gazette");
        // An answer that arrives but is rejected and a request that fails are logged in different
        // words; either one will do here.
        EXPECT_TRUE(log.contains("AppSettings answer refused") || log.contains("Request for AppSettings failed"));
        // With a cached copy to run on, the shell is asked for nothing, not even a login page for
        // the 401 that names one. The streamed front() is evaluated only when the check fails, and
        // then the list is not empty.
        EXPECT_TRUE(shell.calls.empty()) << shell.calls.front();
    }
}

TEST_F(AppSettingsRequestTest, ATimeOutUsesTheCachedSettingsAndMessagesAndTheStoredCacheStatusNext) {
    facade().requestAppSettings();
    // Stores a cache status as well, because the last part of this test needs one to fall back on.
    ASSERT_TRUE(facade().requestCacheStatus());
    const std::string storedStatus = ZVCache::sharedCache().getCachedObjectForPath("new_timeStamp").value_or("");
    // Both in-memory copies, settings and messages, are cleared so that the values seen after the
    // time-out can come only from the cache.
    ZVAppSettingsManager::resetSharedInstanceForTesting();
    facade().setMessagesDict(Json());
    server->clearRequests();
    // The 6000 ms delay outlasts the 5 s time-out, so the client gives up before the answer
    // arrives.
    server->addRouteKnob({.path = "/6.0/settings/getSettings/40374/tablet", .delayMs = 6000});

    facade().requestAppSettings();  // the call's own time-out is 5 s

    // The time-out leaves this mark behind, and the next cache-status request reads it.
    EXPECT_FALSE(facade().isServerReachable);
    EXPECT_EQ(appName(), "Harbour Gazette");
    // No table is requested after the time-out, yet the title still resolves, so the messages came
    // from their stored copy.
    EXPECT_TRUE(requestsTo("/localization/").empty());
    EXPECT_EQ(ZVLocalizedString("ConnectionErrorTitle"), "No connection");

    // Exactly the next cache status uses the stored one without asking the server.
    server->clearRequests();
    // Returns true without touching the network. The unreachable mark is used up by this call, as
    // the last check shows, so the request after it would go to the server again.
    EXPECT_TRUE(facade().requestCacheStatus());
    EXPECT_TRUE(requestsTo("cache/cacheStatus").empty());
    EXPECT_EQ(ZVCache::sharedCache().getCachedObjectForPath("new_timeStamp").value_or(""), storedStatus);
    EXPECT_TRUE(facade().isServerReachable);
}

TEST_F(AppSettingsRequestTest, OfflineTakesTheCachedCopyWithoutARequest) {
    facade().requestAppSettings();
    // The stored copy remains, while the applied settings have to be loaded again.
    ZVAppSettingsManager::resetSharedInstanceForTesting();
    server->clearRequests();
    delegate().setIsReachable(false);
    platform::LogCapture log;

    facade().requestAppSettings();

    // Covers the message table too: no request of any kind reaches the server while offline.
    EXPECT_TRUE(server->requests().empty());
    EXPECT_EQ(appName(), "Harbour Gazette");
    EXPECT_FALSE(facade().isServerReachable);
    EXPECT_TRUE(log.contains("[NETWORK_STATE] Request for AppSettings failed, Offline"));
    EXPECT_EQ(ZVLocalizedString("ConnectionErrorTitle"), "No connection");
}

TEST_F(AppSettingsRequestTest, WithoutAnyCopyTheLaunchSaysWhyOrTheBackgroundFetchFails) {
    // A server that fails is named as one; an address without the publication as a wrong address.
    for (const auto& [status, title] : {std::pair<int, std::string>{500, "ServerFailedTitle"},
                                        std::pair<int, std::string>{503, "ServerFailedTitle"},
                                        std::pair<int, std::string>{404, "LaunchWrongAddressTitle"}}) {
        // Nothing good has been stored in this test, so every pass is a launch with no copy to
        // fall back on.
        server->clearRouteKnobs();
        server->addRouteKnob({.path = "/6.0/settings/getSettings/40374/tablet", .status = status, .body = "oops"});
        shell.calls.clear();
        facade().requestAppSettings();
        // Comparing the whole list also proves that the failure is told once and that no other
        // shell call goes with it.
        EXPECT_EQ(shell.calls, std::vector<std::string>{"launchFailed " + title}) << status;
        EXPECT_EQ(appName(), "");
    }
    server->clearRouteKnobs();
    // The same 500 answer as in the first pass, so the different result below comes from the
    // background flag alone.
    server->addRouteKnob({.path = "/6.0/settings/getSettings/40374/tablet", .status = 500, .body = "oops"});

    shell.calls.clear();
    delegate().setBgFetch(true);
    facade().requestAppSettings();
    // In the background no launch message is shown; the failure is reported to the fetch instead.
    EXPECT_EQ(shell.calls, std::vector<std::string>{"bgFetchFailed"});
}

// Table test: a settings answer the reader refuses, from a server that is there, is told as the
// answer it is, never as a wrong address: the same address may answer well at the next launch.
TEST_F(AppSettingsRequestTest, TableTestARefusedSettingsAnswerIsToldAsItIsNotAsAWrongAddress) {
    const std::string path = "/6.0/settings/getSettings/40374/tablet";
    // The first three bodies cannot be read as a settings object and are told as parse errors. The
    // next two break a limit of the reader: 1e400 is beyond the largest double, about 1.8e308, and
    // ten thousand nested arrays are too deep. The last has a byte that is not valid UTF-8.
    const struct {
        const char* what;
        RouteKnob knob;
        const char* title;  // nullptr: any words but a wrong address (the answer may be read)
    } cases[] = {
        {"an HTML page", {.path = path, .body = "<html><body>Welcome</body></html>", .contentType = "text/html"}, "PARSE_ERROR"},
        {"another shape", {.path = path, .body = R"(["conf", "iOSLabels"])"}, "PARSE_ERROR"},
        {"cut without a length", {.path = path, .body = R"({"conf":{"appName":"Harbour)"}, "PARSE_ERROR"},
        {"a number past every bound", {.path = path, .body = R"({"conf":{"size":1e400}})"}, "AnswerPastLimitsTitle"},
        {"nesting ten thousand deep", {.path = path, .body = "{\"conf\":" + std::string(10000, '[') + std::string(10000, ']') + "}"},
         "AnswerPastLimitsTitle"},
        {"a bad UTF-8 byte", {.path = path, .body = "{\"conf\":{\"appName\":\"Harbour \xFF\"}}"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server->clearRouteKnobs();
        server->addRouteKnob(c.knob);
        shell.calls.clear();
        facade().requestAppSettings();
        // Runs for each case, including the one with no fixed title, where this is the whole
        // check.
        for (const auto& call : shell.calls) EXPECT_NE(call, "launchFailed LaunchWrongAddressTitle");
        // A null title leaves open whether the answer was read or refused, so the exact call is
        // compared only for the others.
        if (c.title) {
            EXPECT_EQ(shell.calls, std::vector<std::string>{"launchFailed " + std::string(c.title)});
        }
    }
}

TEST_F(AppSettingsRequestTest, ABackgroundFetchStoresTheSettingsWithoutApplyingThem) {
    delegate().setBgFetch(true);
    facade().requestAppSettings();
    EXPECT_EQ(shell.calls, std::vector<std::string>{"bgFetchComplete"});
    // Nothing is applied to the running app, although the copy checked below was stored.
    EXPECT_EQ(appName(), "");
    EXPECT_FALSE(cachedSettings().empty());
}

TEST_F(AppSettingsRequestTest, AFailedMessageTableKeepsTheCachedTable) {
    // The settings request also fetches the message table they name, which stores the good copy
    // used below.
    facade().requestAppSettings();
    const std::string path = "/6.0/localization/40374/en";
    // The table is stored under its full address, which is the server's root followed by the path.
    const std::string stored =
        ZVCache::sharedCache().stringForPath(server->rootURL() + path, ZVCacheDirectoryAppSettings).value_or("");
    ASSERT_FALSE(stored.empty());
    for (const RouteKnob& knob : {RouteKnob{.path = path, .status = 500, .body = "{}"}, RouteKnob{.path = path, .body = "not json"},
                                  RouteKnob{.path = path, .drop = true},
                                  RouteKnob{.path = path, .body = "{\"success\":\"0\",\"error\":\"no table\"}"},
                                  RouteKnob{.path = path, .body = "{\"error\":{\"message\":\"no table\"},\"iOSLabels\":{}}"},
                                  // Well-formed, but no table: without labels, or labels that are no dictionary.
                                  RouteKnob{.path = path, .body = "{\"other\":{}}"},
                                  RouteKnob{.path = path, .body = "{\"iOSLabels\":[\"TryAgain\"]}"}}) {
        server->clearRouteKnobs();
        server->addRouteKnob(knob);
        // Clears the table in memory so that the title below has to be read back from the stored
        // copy.
        facade().setMessagesDict(Json());
        // Asks for the table directly, without another settings request before it.
        facade().requestLocalizationData();
        // The body labels a failed check; the dropped connection has none, hence the fallback.
        EXPECT_EQ(ZVLocalizedString("ConnectionErrorTitle"), "No connection") << knob.body.value_or("");
        // The stored copy, which the next offline start reads, is the good one.
        EXPECT_EQ(ZVCache::sharedCache().stringForPath(server->rootURL() + path, ZVCacheDirectoryAppSettings).value_or(""),
                  stored) << knob.body.value_or("");
    }
}

}  // namespace
