// Platform calls as the server receives them: the request context body and the bearer header byte
// for byte per sign-in state, the device and preview markers, the time-outs, the error objects of
// failed downloads and which sign-in pages a 401 may open.

#include "NetFixture.h"

#include "core/ZVEndpoints.h"
#include "core/ZVLocalizedString.h"
#include "networking/NSMutableURLRequest+Additions.h"
#include "networking/ZVPlatformRequest.h"
#include "platform/Bundle.h"
#include "platform/HttpClient.h"

using namespace nettest;

namespace {

// The tests set process-wide state such as the provider store, user defaults, bundle switch,
// device kind or app settings, then ask ZVPlatformRequest for a request or a single value. Where
// the bytes on the wire matter, the request is really sent and the server's records are compared,
// so the order is set state, clear records, send, read records. The class adds nothing of its own
// to NetTest.
class RequestConventionsTest : public NetTest {};

TEST_F(RequestConventionsTest, BodyAndBearerHeaderFollowTheSignInRecord) {
    // Read at run time and spliced into the expected bodies. These are compared as text, so key
    // order (context before device_id) and the absence of spaces are part of the check.
    const std::string deviceId = UIDevice::deviceUniqueIdentifier();
    struct Case {
        const char* name;
        // nullopt stands for no store at all, which differs from a store whose platform entry
        // lacks a key.
        std::optional<Json> providers;       // the oAuthProvider store
        std::optional<std::string> chosen;   // the defaultProvider default
        std::string body;
        std::optional<std::string> authorization;
    };
    // Context and token act independently: "ctx" without a token gives a body with the context and
    // no Authorization header, while token "t" without a context gives the header and a body
    // holding only the device id. With no default provider neither is used, although the store has
    // both.
    const Case cases[] = {
        {"context and token", Json{{"platform", {{"context", {{"user", "u-1"}, {"tier", 2}}}, {"access_token", "tok-9"}}}},
         "platform", R"({"context":{"user":"u-1","tier":2},"device_id":")" + deviceId + R"("})", "Bearer tok-9"},
        {"context without token", Json{{"platform", {{"context", "ctx"}}}}, "platform",
         R"({"context":"ctx","device_id":")" + deviceId + R"("})", std::nullopt},
        {"token without context", Json{{"platform", {{"access_token", "t"}}}}, "platform",
         R"({"device_id":")" + deviceId + R"("})", "Bearer t"},
        {"no default provider", Json{{"platform", {{"context", "ctx"}, {"access_token", "t"}}}}, std::nullopt,
         R"({"device_id":")" + deviceId + R"("})", std::nullopt},
        {"no provider store", std::nullopt, "platform", R"({"device_id":")" + deviceId + R"("})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZVUtilities::setOAuthProviderStore(c.providers);
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        // The default outlives a pass, so nullopt has to remove it. Otherwise the fourth row would
        // still find the "platform" set by the third and send its context and token.
        if (c.chosen) defaults.setString(*c.chosen, "defaultProvider");
        else defaults.removeObjectForKey("defaultProvider");
        server->clearRequests();

        auto request = ZVPlatformRequest::platformPost(url("getjson/skeleton/" + netId()), 15);
        request.setValueForHTTPHeaderField("Bearer stale", "Authorization");
        // Where a token is expected, the stale header stays and must be overwritten. Where none is
        // expected it is taken off by hand, so those rows check only that setAppContext adds no
        // header.
        if (!c.authorization) request.allHTTPHeaderFields.remove("Authorization");
        setAppContext(request);  // a second call replaces, never doubles
        const auto result = platform::HttpClient::shared().send(request);
        ASSERT_TRUE(result.ok());

        // Exactly one record must exist before records[0] is read; the clearing above keeps the
        // requests of earlier rows out of the count.
        const auto records = server->requests();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].method, "POST");
        EXPECT_EQ(records[0].body, c.body);
        EXPECT_EQ(records[0].header("Content-Type"), "application/json");
        // A header that was not sent is expected to read as empty text, hence nullopt is compared
        // as "".
        EXPECT_EQ(records[0].header("Authorization"), c.authorization.value_or(""));
        EXPECT_EQ(request.cachePolicy, platform::UrlRequestCachePolicy::ReloadIgnoringLocalCacheData);
    }
}

// With the build's https switch on, a signed-in call never reaches a plain-http server with its
// token, whether its URL came from the endpoint table or from elsewhere; without a token the URL
// stays as it was.
TEST_F(RequestConventionsTest, WithTheHttpsSwitchOnTheTokenNeverTravelsInTheClear) {
    // The switch belongs to the shared bundle and has to be turned off again at the end. The loop
    // uses only EXPECT checks, so a failed row does not skip that.
    platform::Bundle::main().setInfoValue("enableHttpsJson", true);
    struct Case {
        const char* name;
        std::string url;
        bool signedIn;
        const char* scheme;
    };
    // The last two rows use the same URL and differ only in the sign-in, which shows that the
    // token is what turns http into https.
    const Case cases[] = {
        {"table URL, signed in", ZVEndpoints::current().skeleton(), true, "https"},
        {"outside URL, signed in", server->rootURL() + "/getjson/page/1", true, "https"},
        {"outside URL, not signed in", server->rootURL() + "/getjson/page/1", false, "http"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZVUtilities::setOAuthProviderStore(c.signedIn ? std::optional<Json>(Json{{"platform", {{"access_token", "tok-9"}}}})
                                                      : std::nullopt);
        platform::UserDefaults::standardUserDefaults().setString("platform", "defaultProvider");
        server->clearRequests();
        // The https rows are aimed at a server that speaks plain http, so the answer is not
        // checked and a short time-out of 2 limits the wait.
        const auto request = ZVPlatformRequest::platformPost(c.url, 2);
        EXPECT_EQ(request.url.scheme(), std::optional<std::string>(c.scheme));
        platform::HttpClient::shared().send(request);
        // This also holds when nothing arrived. What counts is that a request which did reach the
        // server carried no token.
        for (const auto& record : server->requests()) EXPECT_EQ(record.bearerToken, "") << record.path;
    }
    platform::Bundle::main().setInfoValue("enableHttpsJson", false);
}

TEST_F(RequestConventionsTest, MarkersPerDeviceKindAndPreview) {
    struct Case {
        platform::DeviceKind kind;
        bool preview;
        const char* device;
        const char* category;
    };
    // Preview changes only the second query. On a tablet it opens the query itself,
    // "?preview=true"; on a phone the device marker has already used the "?", so it is joined with
    // "&".
    const Case cases[] = {
        {platform::DeviceKind::Tablet, false, "", ""},
        {platform::DeviceKind::Tablet, true, "", "?preview=true"},
        {platform::DeviceKind::Phone, false, "?dev=smartphone", "?dev=smartphone"},
        {platform::DeviceKind::Phone, true, "?dev=smartphone", "?dev=smartphone&preview=true"},
    };
    for (const auto& c : cases) {
        platform::Application::shared().setDeviceKind(c.kind);
        ZVUtilities::getAppDelegate().setPreviewMode(c.preview);
        EXPECT_EQ(ZVPlatformRequest::deviceMarkerQuery(), c.device);
        EXPECT_EQ(ZVPlatformRequest::previewMarkerQuery(), c.category);
    }
}

TEST_F(RequestConventionsTest, TimeOutsComeFromTheAppSettings) {
    auto& settings = ZVAppSettingsManager::sharedInstance();
    struct Case {
        Json appSettings;
        bool preview;
        double request;
        double fetchAll;
    };
    // Without settings both values are 15, and preview raises only the request time-out, to 60.
    // Zero and negative settings count as unset, so 0 and -3 both give 15. A positive setting
    // beats preview: 7 stays 7 in the last row.
    const Case cases[] = {
        {Json::object(), false, 15, 15},
        {Json::object(), true, 60, 15},
        {Json{{"badNetwork", {{"reqTimeout", 0}, {"fetchAllReqTimeout", -3}}}}, false, 15, 15},
        {Json{{"badNetwork", {{"reqTimeout", 7}, {"fetchAllReqTimeout", 25}}}}, true, 7, 25},
    };
    for (const auto& c : cases) {
        settings.setAppSettingsDict(c.appSettings);
        ZVUtilities::getAppDelegate().setPreviewMode(c.preview);
        EXPECT_DOUBLE_EQ(ZVPlatformRequest::requestTimeout(), c.request);
        EXPECT_DOUBLE_EQ(ZVPlatformRequest::fetchAllRequestTimeout(), c.fetchAll);
        // The time-out handed to platformPost must reach the request unchanged.
        EXPECT_DOUBLE_EQ(ZVPlatformRequest::platformPost(url("x"), ZVPlatformRequest::requestTimeout()).timeoutInterval,
                         c.request);
    }
}

TEST_F(RequestConventionsTest, ErrorObjectsTellOfflineFromOtherFailures) {
    // The argument false selects the offline error with code 100; true selects the general one
    // with code 0. Both share one domain, so callers have to tell them apart by the code.
    const auto offline = ZVPlatformRequest::downloadError(false);
    EXPECT_EQ(offline.domain, "Zelvo-IPad");
    EXPECT_EQ(offline.code, 100);
    EXPECT_EQ(offline.userInfo.value("Title", ""), ZVLocalizedString("NO_INTERNET"));
    EXPECT_EQ(offline.userInfo.value("Description", ""), ZVLocalizedString("NO_INTERNET_MESSAGE"));
    // The title check above would also pass if the lookup merely handed the key back on both
    // sides, so the text must differ from the key.
    EXPECT_NE(offline.userInfo.value("Title", ""), "NO_INTERNET") << "the message table has a text for the key";

    const auto other = ZVPlatformRequest::downloadError(true);
    EXPECT_EQ(other.domain, "Zelvo-IPad");
    EXPECT_EQ(other.code, 0);
    EXPECT_EQ(other.userInfo.value("Title", ""), ZVLocalizedString("PARSE_ERROR"));
    EXPECT_EQ(other.userInfo.value("Description", ""), ZVLocalizedString("PARSE_ERROR_MESSAGE"));
}

TEST_F(RequestConventionsTest, OnlySignInPagesOnPlatformHostsAreAccepted) {
    ZVDomainURL = "http://platform.example.org:8089/6.0/";
    struct Case {
        std::string url;
        bool accepted;
    };
    // Only the host is compared, ignoring case: the second row differs from the domain URL in
    // scheme, port and capitals and is still accepted. The whole host has to match, so one that
    // merely begins with the platform's name is refused. The right host under ftp is refused too,
    // as are texts without any host.
    const Case cases[] = {
        {"http://platform.example.org:8089/oauth/login?x=1", true},
        {"https://PLATFORM.example.org/oauth/login", true},
        {server->rootURL() + "/login", true},  // the resource base's host
        {"http://evil.example.com/login", false},
        {"http://platform.example.org.evil.example.com/login", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"ftp://platform.example.org/login", false},
        {"", false},
        {"/relative/login", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ZVPlatformRequest::isAcceptedSignInURL(c.url), c.accepted) << c.url;
}

TEST_F(RequestConventionsTest, SignInURLIsReadFromConfOAuthUrl) {
    // Only a non-empty text at conf.oAuth.url counts. An empty text, a number, a missing key and
    // an answer that is no JSON all give nullopt, not an exception.
    EXPECT_EQ(ZVPlatformRequest::signInURLOfAnswer(R"({"conf":{"oAuth":{"url":"http://h/l"}}})"), "http://h/l");
    EXPECT_EQ(ZVPlatformRequest::signInURLOfAnswer(R"({"conf":{"oAuth":{"url":""}}})"), std::nullopt);
    EXPECT_EQ(ZVPlatformRequest::signInURLOfAnswer(R"({"conf":{"oAuth":{"url":5}}})"), std::nullopt);
    EXPECT_EQ(ZVPlatformRequest::signInURLOfAnswer(R"({"conf":{}})"), std::nullopt);
    EXPECT_EQ(ZVPlatformRequest::signInURLOfAnswer("<html>401</html>"), std::nullopt);
    // The "articles" list and the search count as sign-in content while a single "article" does
    // not, so a match on the shorter word would be too wide.
    EXPECT_TRUE(ZVPlatformRequest::isSignInContentURL(url("getjson/articles/1/2")));
    EXPECT_TRUE(ZVPlatformRequest::isSignInContentURL(server->rootURL() + "/ajax/search/q"));
    EXPECT_FALSE(ZVPlatformRequest::isSignInContentURL(url("getjson/article/1/2/3")));
}

TEST_F(RequestConventionsTest, RefusedSignInPageIsLoggedAndNotShown) {
    // The capture has to exist before the call whose messages it should hold.
    platform::LogCapture log;
    EXPECT_FALSE(ZVPlatformRequest::showLoginPageForAnswer(R"({"conf":{"oAuth":{"url":"https://evil.example.com/x"}}})"));
    EXPECT_TRUE(log.contains("Sign-in page refused"));
    EXPECT_FALSE(log.contains("evil.example.com"));
    EXPECT_TRUE(shell.loginPages.empty());

    // An accepted page follows in the same test, on the resource base's host. It proves that the
    // empty list above came from the refusal and not from a shell that records nothing.
    const std::string page = server->rootURL() + "/oauth";
    EXPECT_TRUE(ZVPlatformRequest::showLoginPageForAnswer(Json{{"conf", {{"oAuth", {{"url", page}}}}}}.dump()));
    ASSERT_EQ(shell.loginPages.size(), 1u);
    EXPECT_EQ(shell.loginPages[0], page);
}

}  // namespace
