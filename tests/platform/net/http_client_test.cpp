/*
 * Sends requests to servers on the loopback address and checks what the caller gets: status,
 * headers, body, error code, cookies, saved files and log lines. Most tests use one shared set of
 * routes; the fixture starts a new server and a client with its own cookie store for each test, so
 * no cookie passes from one to the next. Answers that break off or are not HTTP come from raw
 * servers with fixed bytes. A result is ok() when an answer arrived whole, whatever its status, so
 * a 404 or 500 is ok() while a timeout is not.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/HttpClient.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "ClientFixture.h"
#include "support/TransferBody.h"

using platform::HttpClient;
using platform::HttpResult;
using platform::Url;
using platform::UrlRequest;

namespace {

using nettest::Clock;
using nettest::requestFor;
using nettest::secondsSince;

// Routes shared by the tests of this file.
void standardRoutes(httplib::Server& s, nettest::HttpServer& server) {
    s.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.status = std::stoi(req.matches[1]);
        // 204 and 304 answers have no body in HTTP, so none is set for them.
        if (res.status != 204 && res.status != 304) res.set_content("status " + std::string(req.matches[1]), "text/plain; charset=utf-8");
    });
    s.Get("/headers", [](const httplib::Request& req, httplib::Response& res) {
        platform::Json seen = platform::Json::object();
        // A name that arrives twice would keep only its last value here, so a joined value in the
        // answer shows that the client sent one header.
        for (const auto& [name, value] : req.headers) seen[name] = value;
        res.set_header("X-Answer", "42");
        // The mixed case is there to show that the client reports type and charset in lower case.
        res.set_content(platform::toJsonText(seen), "Application/JSON; Charset=UTF-8");
    });
    // Returns the body unchanged and puts the method and content type in headers, so a test can
    // see all three as the server received them.
    auto echo = [](const httplib::Request& req, httplib::Response& res) {
        res.set_header("X-Method", req.method);
        res.set_header("X-Content-Type", req.get_header_value("Content-Type"));
        res.set_content(req.body, "application/octet-stream");
    };
    s.Post("/echo", echo);
    s.Put("/echo", echo);
    s.Delete("/echo", echo);
    // Also the target of the 303 redirect, which arrives here as a GET.
    s.Get("/echo", echo);
    s.Get("/slow", [&server](const httplib::Request&, httplib::Response& res) {
        // Waits up to 3 s but ends early once the server is released, so that a test which gave up
        // on the answer does not hold up the server's shutdown.
        server.waitUnlessReleased(3000);
        res.set_content("late", "text/plain");
    });
    s.Get("/gzip", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content(nettest::compress(std::string(2000, 'z') + "end", true), "text/plain");
    });
    s.Get("/deflate", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Encoding", "deflate");
        // With false the helper writes the zlib wrapping, which is what "deflate" means in HTTP.
        res.set_content(nettest::compress("deflated text", false), "text/plain");
    });
    s.Get("/bad-gzip", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content("this is not gzip at all", "text/plain");
    });
    s.Get("/set-cookie", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "session=abc123; Path=/; HttpOnly");
        res.set_content("ok", "text/plain");
    });
    s.Get("/cookie", [](const httplib::Request& req, httplib::Response& res) {
        // A request without cookies gives an empty body.
        res.set_content(req.get_header_value("Cookie"), "text/plain");
    });
    // Counts down by redirects: /chain/3 leads to 2, 1 and then 0, which answers. The cookie comes
    // with /chain/2, so it is neither on the first answer nor on the last.
    s.Get(R"(/chain/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        int n = std::stoi(req.matches[1]);
        if (n == 0) {
            res.set_content("arrived", "text/plain");
            return;
        }
        res.status = 302;
        res.set_header("Location", "/chain/" + std::to_string(n - 1));
        if (n == 2) res.set_header("Set-Cookie", "hop=2; Path=/");
    });
    s.Post("/see-other", [](const httplib::Request&, httplib::Response& res) {
        res.status = 303;
        // A relative target: seen from /see-other, "echo" means /echo.
        res.set_header("Location", "echo");
    });
    s.Post("/temporary", [](const httplib::Request&, httplib::Response& res) {
        res.status = 307;
        res.set_header("Location", "/echo");
    });
    s.Get("/loop", [](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "/loop");
    });
    s.Get("/file", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(300000, 'f'), "application/pdf");
    });
}

using HttpClientTest = nettest::ClientTest<standardRoutes>;

TEST_F(HttpClientTest, EveryStatusComesBackWithItsBody) {
    const std::vector<std::pair<int, std::string>> cases = {
        {200, "status 200"}, {201, "status 201"}, {204, ""}, {304, ""},
        {404, "status 404"}, {401, "status 401"}, {500, "status 500"}, {503, "status 503"},
    };
    for (const auto& [status, body] : cases) {
        SCOPED_TRACE(status);
        UrlRequest request = requestFor(server.url("/status/" + std::to_string(status)));
        // Ask for the body as it is, so that its length is announced.
        request.setValueForHTTPHeaderField("identity", "Accept-Encoding");
        HttpResult r = client.send(request);
        // Holds for 404 and 500 as well; the status has to be checked apart from the error.
        ASSERT_TRUE(r.ok()) << r.error->localizedDescription();
        EXPECT_EQ(r.statusCode(), status);
        EXPECT_EQ(transferBody(r), body);
        if (!body.empty()) {
            // The Content-Type header is split: the part before the semicolon is the MIME type,
            // and the charset goes into its own field.
            EXPECT_EQ(r.response->mimeType, "text/plain");
            EXPECT_EQ(r.response->textEncodingName, "utf-8");
            EXPECT_EQ(r.response->expectedContentLength, static_cast<long long>(body.size()));
        }
    }
}

TEST_F(HttpClientTest, HeadersTravelBothWays) {
    UrlRequest r = requestFor(server.url("/headers"));
    r.setValueForHTTPHeaderField("Bearer token-1", "Authorization");
    // The value comes first and the field name second. Adding to a field joins the values with a
    // comma, where setting would replace the earlier one.
    r.addValueForHTTPHeaderField("dev-a", "ZL_DEVICE_ID");
    r.addValueForHTTPHeaderField("dev-b", "ZL_DEVICE_ID");
    r.setValueForHTTPHeaderField("text/json", "Accept");
    HttpResult result = client.send(r);
    ASSERT_TRUE(result.ok());
    auto seen = platform::parseJson(transferBody(result));
    ASSERT_TRUE(seen);
    EXPECT_EQ(platform::textForKey(*seen, "Authorization"), "Bearer token-1");
    EXPECT_EQ(platform::textForKey(*seen, "ZL_DEVICE_ID"), "dev-a, dev-b");
    EXPECT_EQ(platform::textForKey(*seen, "Accept"), "text/json");
    // The test sets no Accept-Encoding, so the offer of gzip comes from the client itself.
    EXPECT_NE(platform::textForKey(*seen, "Accept-Encoding").find("gzip"), std::string::npos);
    EXPECT_FALSE(platform::hasKey(*seen, "Expect"));
    // The server wrote "X-Answer"; the lookup ignores case.
    EXPECT_EQ(result.response->valueForHTTPHeaderField("x-answer"), "42");
    EXPECT_EQ(result.response->mimeType, "application/json");
    EXPECT_EQ(result.response->textEncodingName, "utf-8");
    EXPECT_EQ(result.response->url.absoluteString(), server.url("/headers"));
}

TEST_F(HttpClientTest, BodiesAreSentByteExactWithTheirMethod) {
    static const char raw[] = "{\"a\":1}\0\x01\xFF\xFE tail\r\n";
    // The length is given because a string made from the pointer alone would end at the NUL after
    // the closing brace. The one byte taken off is the terminator that the compiler adds to the
    // literal.
    const std::string body(raw, sizeof raw - 1);  // NUL and high bytes included
    for (const char* method : {"POST", "PUT", "DELETE"}) {
        SCOPED_TRACE(method);
        UrlRequest r = requestFor(server.url("/echo"));
        r.httpMethod = method;
        r.httpBody = body;
        r.setValueForHTTPHeaderField("application/json", "Content-Type");
        HttpResult result = client.send(r);
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(transferBody(result), body);
        EXPECT_EQ(result.response->valueForHTTPHeaderField("X-Method"), method);
        EXPECT_EQ(result.response->valueForHTTPHeaderField("X-Content-Type"), "application/json");
    }
    // A POST without a body must also complete, rather than wait for data or fail.
    UrlRequest empty = requestFor(server.url("/echo"));
    empty.httpMethod = "POST";
    HttpResult r = client.send(empty);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(transferBody(r), "");
}

TEST_F(HttpClientTest, ASlowAnswerTimesOutAfterTheRequestsInterval) {
    platform::LogCapture log;
    // The route holds its answer for 3 s, so the limit of 0.3 s is reached first. The query and
    // the Authorization header each carry a word that the log is searched for below.
    UrlRequest r = requestFor(server.url("/slow?access_token=secret"), 0.3);
    r.setValueForHTTPHeaderField("Bearer hidden-token", "Authorization");
    auto start = Clock::now();
    HttpResult result = client.send(r);
    double elapsed = secondsSince(start);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->domain, "NSURLErrorDomain");
    EXPECT_EQ(result.error->code, platform::URLErrorTimedOut);
    // The lower bound shows that the client really waited, with a little room for timer rounding;
    // the upper one lies well below the route's 3 s.
    EXPECT_GE(elapsed, 0.28);
    EXPECT_LT(elapsed, 1.5);
    // The error given to the caller keeps the whole URL with its query; only the log leaves the
    // query's value out.
    EXPECT_EQ(platform::textForKey(result.error->userInfo, "NSErrorFailingURLStringKey"), r.url.absoluteString());
    // One line, naming the failure but none of the secrets.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("-1001"));
    EXPECT_TRUE(log.contains("/slow"));
    EXPECT_FALSE(log.contains("secret"));
    EXPECT_FALSE(log.contains("hidden-token"));
}

TEST_F(HttpClientTest, CancellingFromAnotherThreadStopsPromptly) {
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancel = true;
    });
    auto start = Clock::now();
    HttpResult result = client.send(requestFor(server.url("/slow")), cancel);
    double elapsed = secondsSince(start);
    // Joined before the first ASSERT, because leaving the test with a joinable thread would end
    // the whole program.
    canceller.join();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->code, platform::URLErrorCancelled);
    // The flag is set after 100 ms, so 0.5 s leaves about 0.4 s for the client to notice it; the
    // route itself would take 3 s.
    EXPECT_LT(elapsed, 0.5);

    // The same through a callback, as operations ask their isCancelled().
    platform::SendOptions options;
    auto deadline = Clock::now() + std::chrono::milliseconds(80);
    // Answers false for the first 80 ms and true from then on, so the transfer is under way when
    // it is cancelled.
    options.isCancelled = [&] { return Clock::now() > deadline; };
    start = Clock::now();
    result = client.send(requestFor(server.url("/slow")), options);
    // If no error came back, the default Error makes this comparison fail instead of reading an
    // empty optional.
    EXPECT_EQ(result.error.value_or(platform::Error()).code, platform::URLErrorCancelled);
    EXPECT_LT(secondsSince(start), 0.5);
}

TEST_F(HttpClientTest, CompressedBodiesAreDecoded) {
    HttpResult gz = client.send(requestFor(server.url("/gzip")));
    ASSERT_TRUE(gz.ok());
    EXPECT_EQ(transferBody(gz), std::string(2000, 'z') + "end");
    // The announced length counts the compressed bytes, which says nothing about the decoded size,
    // so it is reported as unknown.
    EXPECT_EQ(gz.response->expectedContentLength, -1);
    HttpResult deflated = client.send(requestFor(server.url("/deflate")));
    ASSERT_TRUE(deflated.ok());
    EXPECT_EQ(transferBody(deflated), "deflated text");
    HttpResult bad = client.send(requestFor(server.url("/bad-gzip")));
    // The answer arrives whole with status 200, but a body that cannot be decoded turns the result
    // into an error.
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error->code, platform::URLErrorCannotDecodeContentData);
}

TEST_F(HttpClientTest, CookiesSetByOneAnswerGoBackOnTheNext) {
    ASSERT_TRUE(client.send(requestFor(server.url("/set-cookie"))).ok());
    ASSERT_EQ(cookies.cookies().size(), 1u);
    EXPECT_EQ(cookies.cookies()[0].domain, "127.0.0.1");
    EXPECT_TRUE(cookies.cookies()[0].isHTTPOnly);
    EXPECT_EQ(transferBody(client.send(requestFor(server.url("/cookie")))), "session=abc123");

    UrlRequest without = requestFor(server.url("/cookie"));
    // The stored cookie stays in the store; it is only left out of this request.
    without.httpShouldHandleCookies = false;
    EXPECT_EQ(transferBody(client.send(without)), "");

    UrlRequest own = requestFor(server.url("/cookie"));
    // A Cookie header set by the caller takes the place of the stored cookies and is not merged
    // with them.
    own.setValueForHTTPHeaderField("mine=1", "Cookie");
    EXPECT_EQ(transferBody(client.send(own)), "mine=1");
}

TEST_F(HttpClientTest, RedirectsAreFollowedToTheFinalUrl) {
    HttpResult r = client.send(requestFor(server.url("/chain/3")));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.statusCode(), 200);
    EXPECT_EQ(transferBody(r), "arrived");
    // The response carries the URL that finally answered, not the one asked for.
    EXPECT_EQ(r.response->url.absoluteString(), server.url("/chain/0"));
    // A cookie set on a hop of the chain is kept.
    EXPECT_EQ(cookies.cookieHeaderForUrl(Url(server.url("/"))), "hop=2");

    UrlRequest post = requestFor(server.url("/see-other"));
    post.httpMethod = "POST";
    post.httpBody = "payload";
    HttpResult seeOther = client.send(post);
    ASSERT_TRUE(seeOther.ok());
    // After a 303 the client goes on with GET and drops the body, so the echo is empty.
    EXPECT_EQ(seeOther.response->valueForHTTPHeaderField("X-Method"), "GET");
    EXPECT_EQ(transferBody(seeOther), "");

    // The same POST again, method and body included. A 307 must repeat both at the new address, in
    // contrast to the 303 above.
    post.url = Url(server.url("/temporary"));
    HttpResult temporary = client.send(post);
    ASSERT_TRUE(temporary.ok());
    EXPECT_EQ(temporary.response->valueForHTTPHeaderField("X-Method"), "POST");
    EXPECT_EQ(transferBody(temporary), "payload");

    // The route redirects to itself without end, so the result depends on the client's own limit
    // on redirects.
    HttpResult loop = client.send(requestFor(server.url("/loop")));
    ASSERT_FALSE(loop.ok());
    EXPECT_EQ(loop.error->code, platform::URLErrorHTTPTooManyRedirects);
}

TEST_F(HttpClientTest, CredentialsAreNotCarriedToAnotherHost) {
    nettest::HttpServer other([](httplib::Server& s, nettest::HttpServer&) {
        s.Get("/landing", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("auth=" + req.get_header_value("Authorization") + " cookie=" + req.get_header_value("Cookie"),
                            "text/plain");
        });
    });
    nettest::HttpServer away([&other](httplib::Server& s, nettest::HttpServer&) {
        s.Get("/away", [&other](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", other.url("/landing"));
        });
    });
    UrlRequest r = requestFor(away.url("/away"));
    r.setValueForHTTPHeaderField("Bearer t", "Authorization");
    r.setValueForHTTPHeaderField("sid=1", "Cookie");
    HttpResult result = client.send(r);
    ASSERT_TRUE(result.ok());
    // Empty values show that neither header reached the second server, though the caller had set
    // both by hand.
    EXPECT_EQ(transferBody(result), "auth= cookie=");
}

TEST_F(HttpClientTest, TransportFailuresMapToTheUrlErrorCodes) {
    nettest::RawServer silent("");                       // accepts, reads, closes: nothing back
    // Announces 100 bytes but sends 10 before closing.
    nettest::RawServer cut("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b");
    // The same with no body at all: the head is complete, yet 5 bytes are still owed.
    nettest::RawServer headersOnly("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n");
    nettest::RawServer notHttp("SSH-2.0-OpenSSH_9.2\r\nnonsense\r\n\r\n");
    // With false the server does not wait for a request and sends plain HTTP at once, where the
    // client expects a TLS handshake.
    nettest::RawServer notTls("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi", false);
    const std::string refused = "http://127.0.0.1:" + std::to_string(nettest::closedPort()) + "/x";

    struct Case { std::string url; long code; std::string method = "GET"; };
    // The first six rows fail in the connection or in the answer. The rest fail because of the
    // request itself: a scheme that is not supported, a malformed address, or a method with a line
    // break in it, which would otherwise add a header line to the request.
    const std::vector<Case> cases = {
        {refused, platform::URLErrorNotConnectedToInternet},
        {silent.url("http", "/"), platform::URLErrorNetworkConnectionLost},
        {cut.url("http", "/"), platform::URLErrorNetworkConnectionLost},
        {headersOnly.url("http", "/"), platform::URLErrorNetworkConnectionLost},
        {notHttp.url("http", "/"), platform::URLErrorBadServerResponse},
        {notTls.url("https", "/"), platform::URLErrorSecureConnectionFailed},
        {"ftp://127.0.0.1/file", platform::URLErrorUnsupportedURL},
        {"mailto:a@b.c", platform::URLErrorUnsupportedURL},
        {"http://bad url/", platform::URLErrorBadURL},
        {"http:///nohost", platform::URLErrorBadURL},
        {server.url("/echo"), platform::URLErrorBadURL, "GET\r\nX-Injected: 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // A new capture for each row, so that the count of one line below belongs to this failure
        // alone.
        platform::LogCapture log;
        UrlRequest r = requestFor(c.url, 5.0);
        r.httpMethod = c.method;
        auto start = Clock::now();
        HttpResult result = client.send(r);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error->domain, platform::kURLErrorDomain);
        EXPECT_EQ(result.error->code, c.code);
        EXPECT_FALSE(platform::textForKey(result.error->userInfo, "NSLocalizedDescription").empty());
        // Answered when the transport sees the failure, not when the 5 s without progress run out
        // (half of that leaves room for a loaded machine: a TLS refusal took 1.1 s under the
        // sanitizers beside another build).
        EXPECT_LT(secondsSince(start), 2.5);
        EXPECT_EQ(log.lines().size(), 1u);
    }
    UrlRequest injected = requestFor(server.url("/echo"));
    // The line break would end this header and start another, so the request is refused, with the
    // same code as a malformed address.
    injected.setValueForHTTPHeaderField("1\r\nX-Injected: yes", "X-Value");
    HttpResult r = client.send(injected);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->code, platform::URLErrorBadURL);
}

TEST_F(HttpClientTest, DownloadsReplaceTheDestinationOnlyWhenComplete) {
    auto folder = std::filesystem::temp_directory_path() / ("zv-net-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string destination = (folder / "doc.pdf").string();
    {
        // The temporary stream closes at the end of the statement, so the old copy is complete
        // before the first download.
        std::ofstream(destination) << "previous copy";
    }
    std::vector<std::pair<long long, long long>> progress;
    platform::SendOptions options;
    options.destinationPath = destination;
    options.onProgress = [&](long long received, long long expected) { progress.emplace_back(received, expected); };

    // An error page leaves the previous copy as it was and comes back in `data`.
    options.destinationPath = destination;
    HttpResult missing = client.send(requestFor(server.url("/status/404")), options);
    ASSERT_TRUE(missing.ok());
    // Having a destination is not enough: the body of a 404 is handed back in memory and the file
    // is not touched.
    EXPECT_FALSE(missing.savedToFile);
    EXPECT_EQ(transferBody(missing), "status 404");
    std::ifstream previous(destination);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(previous), {}), "previous copy");

    // A timed-out download also leaves it, and no partial file behind.
    HttpResult slow = client.send(requestFor(server.url("/slow"), 0.3), options);
    ASSERT_FALSE(slow.ok());

    // The two earlier requests used the same options and may have reported into this list.
    progress.clear();
    HttpResult done = client.send(requestFor(server.url("/file")), options);
    ASSERT_TRUE(done.ok());
    EXPECT_TRUE(done.savedToFile);
    // The bytes went to the file, so the result does not hold them a second time.
    EXPECT_TRUE(transferBody(done).empty());
    EXPECT_EQ(std::filesystem::file_size(destination), 300000u);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), (std::pair<long long, long long>{300000, 300000}));
    // Each report must be higher than the one before, so repeated counts are not allowed.
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i].first, progress[i - 1].first);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
    // Only doc.pdf may be left: a partial file from the timed-out or the finished download would
    // make it two.
    EXPECT_EQ(files, 1u);

    // The parent folder does not exist and the client does not create it, so the download fails as
    // unwritable.
    options.destinationPath = (folder / "no-such-folder" / "x").string();
    HttpResult unwritable = client.send(requestFor(server.url("/file")), options);
    ASSERT_FALSE(unwritable.ok());
    EXPECT_EQ(unwritable.error->code, platform::URLErrorCannotWriteToFile);
    std::filesystem::remove_all(folder);
}

// A download is streamed into the home only: a folder of the home replaced by a link that leads
// out of it takes nothing, not even the partial file.
TEST_F(HttpClientTest, ADownloadIsNeverStreamedThroughALinkOutOfTheHome) {
    platform::TemporaryHome home;
    platform::TemporaryHome elsewhere;  // the previous root (home's) comes back when this one ends
    // Creating the second temporary home made that one the root. Setting the first as root again
    // puts `outside` beyond the home.
    platform::Paths::setHomeRoot(home.path());
    const std::string outside = elsewhere.path() + "/outside";
    ASSERT_TRUE(platform::createDirectories(outside));
    std::filesystem::create_directory_symlink(outside, home.path() + "/Download");
    platform::SendOptions options;
    options.destinationPath = home.path() + "/Download/doc.pdf";
    HttpResult refused = client.send(requestFor(server.url("/file")), options);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error->code, platform::URLErrorCannotWriteToFile);
    EXPECT_TRUE(std::filesystem::is_empty(outside));

    // Removes the link itself, not the folder it leads to. With a real folder in its place the
    // same path works, which shows that the link was the reason for the refusal.
    std::filesystem::remove(home.path() + "/Download");
    ASSERT_TRUE(platform::createDirectories(home.path() + "/Download"));
    ASSERT_TRUE(client.send(requestFor(server.url("/file")), options).ok());
    EXPECT_EQ(std::filesystem::file_size(options.destinationPath), 300000u);
}

TEST_F(HttpClientTest, AThrowingProgressCallbackStopsTheTransferCleanly) {
    platform::SendOptions options;
    // The exception must not leave send(): it ends the transfer and comes back as an error result,
    // with its text kept in userInfo.
    options.onProgress = [](long long, long long) { throw std::runtime_error("observer broke"); };
    HttpResult r = client.send(requestFor(server.url("/file")), options);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->code, platform::URLErrorUnknown);
    EXPECT_NE(platform::textForKey(r.error->userInfo, "ZVTransportReason").find("observer broke"), std::string::npos);
}

TEST_F(HttpClientTest, AWrongContentLengthFromTheCallerIsReplaced) {
    UrlRequest r = requestFor(server.url("/echo"));
    r.httpMethod = "POST";
    r.httpBody = "twelve bytes";
    // The body has 12 bytes. If the 3 were sent as it stands, the server would read only "twe" as
    // the body.
    r.setValueForHTTPHeaderField("3", "Content-Length");
    HttpResult result = client.send(r);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(transferBody(result), "twelve bytes");
}

TEST_F(HttpClientTest, ManyThreadsShareOneClientAndCookieStore) {
    // Stores the cookie before the threads start, so that even the first read has one to send.
    ASSERT_TRUE(client.send(requestFor(server.url("/set-cookie"))).ok());
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {  // the test server queues at most 5 connections
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                HttpResult set = client.send(requestFor(server.url("/set-cookie")));
                HttpResult read = client.send(requestFor(server.url("/cookie")));
                // The threads only count their successes; the comparison is made once, after all
                // of them are joined.
                if (set.ok() && read.ok() && transferBody(read) == "session=abc123") ++good;
            }
        });
    }
    for (auto& t : threads) t.join();
    // Four threads with ten rounds each. The cookie was set 41 times in all, but with the same
    // name, domain and path each time, so the store holds one entry.
    EXPECT_EQ(good.load(), 40);
    EXPECT_EQ(cookies.cookies().size(), 1u);
}

TEST(HttpClientShared, UsesTheSharedCookieStore) {
    // Compares addresses: both must be the same object, not two stores with equal contents.
    EXPECT_EQ(&HttpClient::shared().cookieStore(), &platform::CookieStore::sharedStore());
}

}  // namespace
