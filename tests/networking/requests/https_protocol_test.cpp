// The https protocol: which requests it takes, the re-issued request (scheme changed, nothing
// else lost), that it never takes its own requests, and that errors reach the requester.

#include <gtest/gtest.h>

#include <httplib.h>

#include "networking/ZLNSURLProtocol.h"
#include "platform/Log.h"
#include "platform/net/LocalServers.h"
#include "support/TransferBody.h"

namespace {

// Each URL is put both to the bare URL check and to canInitWithRequest, and the two must agree.
// The paths in capitals or mixed case show that letter case does not decide, while a template page
// and a stylesheet are left alone.
TEST(HttpsProtocolTest, TakesThePlatformsJsonCacheAndSettingsRequestsOnce) {
    const std::pair<const char*, bool> cases[] = {
        {"http://h/6.0/GetJson/jsonObject/1", true}, {"http://h/6.0/cache/cacheStatus/1", true},
        {"http://h/6.0/settings/getSettings/1/tablet", true}, {"http://h/6.0/CACHE/x", true},
        {"http://h/6.0/categories/1?tmpl=home.html", false}, {"http://h/style.css", false},
    };
    for (const auto& [url, taken] : cases) {
        EXPECT_EQ(ZLNSURLProtocol::isValidJSONRequest(url), taken) << url;
        EXPECT_EQ(ZLNSURLProtocol::canInitWithRequest(platform::UrlRequest::withString(url)), taken) << url;
    }
    // This is a URL that was taken above, so the refusal must come from what re-issuing changed.
    // If the protocol took its own request again, a load would start itself over without end.
    platform::UrlRequest own = ZLNSURLProtocol::httpsRequestForRequest(platform::UrlRequest::withString(cases[0].first));
    EXPECT_FALSE(ZLNSURLProtocol::canInitWithRequest(own));
}

TEST(HttpsProtocolTest, TheReissuedRequestChangesOnlyTheScheme) {
    platform::UrlRequest request = platform::UrlRequest::withString("http://h:8089/6.0/getjson/http/x?next=http://h/a");
    request.httpMethod = "POST";
    request.httpBody = "{\"device_id\":\"d\"}";
    request.setValueForHTTPHeaderField("Bearer t-1", "Authorization");
    request.setValueForHTTPHeaderField("application/json", "Content-Type");
    request.timeoutInterval = 4;

    const platform::UrlRequest secure = ZLNSURLProtocol::httpsRequestForRequest(request);

    EXPECT_EQ(secure.url.absoluteString(), "https://h:8089/6.0/getjson/http/x?next=http://h/a");
    EXPECT_EQ(secure.httpMethod, "POST");
    EXPECT_EQ(secure.httpBody, request.httpBody);
    EXPECT_EQ(secure.allHTTPHeaderFields, request.allHTTPHeaderFields);
    EXPECT_EQ(secure.timeoutInterval, 4);
    // The mark travels as a property of the request and not as a header, which is why the header
    // fields above can be compared for plain equality.
    EXPECT_EQ(URLProtocol::propertyForKey("MyURLProtocolHandledKey", secure), platform::Json(true));
}

TEST(HttpsProtocolTest, RegisteredItSendsTheRequestOverHttpsAndHandsBackTheError) {
    // The handler counts on a thread of the server while the test reads here, hence the atomic. It
    // is declared before the server so that it outlives the handler that refers to it.
    std::atomic<int> plainRequests{0};
    nettest::HttpServer server([&](httplib::Server& s, nettest::HttpServer&) {
        s.Post(".*", [&](const httplib::Request&, httplib::Response& res) {
            ++plainRequests;
            res.set_content("{\"cache\":[]}", "application/json");
        });
    });
    platform::UrlRequest request = platform::UrlRequest::withString(server.url("/6.0/cache/cacheStatus/1"));
    request.httpMethod = "POST";
    request.timeoutInterval = 3;

    // A control run before registration: the same request is answered over plain HTTP, so the
    // failure further down can only come from the protocol.
    platform::HttpResult plain = URLLoadingSystem::sendSynchronousRequest(request);
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(transferBody(plain), "{\"cache\":[]}");
    EXPECT_EQ(plainRequests, 1);

    ZLNSURLProtocol::registerProtocol();
    platform::LogCapture log;
    platform::HttpResult secure = URLLoadingSystem::sendSynchronousRequest(request);
    // Registration outlives this test, so it is undone before the first ASSERT, which returns at
    // once on failure and would leave the protocol in place for later tests.
    ZLNSURLProtocol::unregisterProtocol();

    // The test server speaks plain HTTP: the TLS handshake fails and that error comes back.
    ASSERT_FALSE(secure.ok());
    EXPECT_EQ(secure.error->domain, platform::kURLErrorDomain);
    EXPECT_NE(secure.error->code, platform::URLErrorCancelled);
    // Still the one request of the control run: a failed handshake must not fall back to plain
    // HTTP.
    EXPECT_EQ(plainRequests, 1);
    bool logged = false;
    for (const auto& line : log.lines())
        logged = logged || (line.rfind("newRequest #", 0) == 0 &&
                            line.find(": URL = https://127.0.0.1:" + std::to_string(server.port()) + "/6.0/cache/cacheStatus/1") != std::string::npos);
    EXPECT_TRUE(logged);
}

TEST(HttpsProtocolTest, StoppingALoadCancelsItsConnection) {
    nettest::HttpServer server([](httplib::Server& s, nettest::HttpServer& self) {
        s.Post(".*", [&self](const httplib::Request&, httplib::Response& res) {
            self.waitUnlessReleased(5000);
            res.set_content("{}", "application/json");
        });
    });
    struct Recorder : URLProtocolClient {
        std::atomic<int> events{0};
        void didReceiveResponse(URLProtocol&, const platform::UrlResponse&, URLCacheStoragePolicy) override { ++events; }
        void didLoadData(URLProtocol&, const std::string&) override { ++events; }
        void didFinishLoading(URLProtocol&) override { ++events; }
        void didFailWithError(URLProtocol&, const platform::Error&) override { ++events; }
    } client;
    platform::UrlRequest request = platform::UrlRequest::withString(server.url("/6.0/getjson/x"));
    request.httpMethod = "POST";
    ZLNSURLProtocol protocol(request, &client);
    protocol.startLoading();
    // The clock starts after startLoading, so only stopLoading is timed. It has to return well
    // before the handler's wait of 5000 would end.
    const auto started = std::chrono::steady_clock::now();
    protocol.stopLoading();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(protocol.connection, nullptr);
    // One counter serves all four callbacks, so zero means that the client heard nothing at all,
    // not even an error for the cancelled load.
    EXPECT_EQ(client.events, 0);
}

}  // namespace
