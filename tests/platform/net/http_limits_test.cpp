// What a hostile server (or anything on the path of a plain-http connection) can send: answers
// without end, small answers that inflate without end, answers that trickle, and redirects that
// would carry a request's body elsewhere.
#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/RunEnd.h"
#include "platform/SharedInstances.h"
#include "ClientFixture.h"
#include "support/TransferBody.h"

using platform::HttpClient;
using platform::HttpResult;
using platform::Url;
using platform::UrlRequest;

namespace {

using nettest::Clock;

std::string gzipOf(const std::string& data) { return nettest::compress(data, true, Z_BEST_SPEED); }

constexpr long long kLimit = 1024 * 1024;

void hostileRoutes(httplib::Server& s, nettest::HttpServer& server) {
    // 64 KiB chunks for as long as anyone reads.
    s.Get("/endless", [&server](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/json", [&server](size_t, httplib::DataSink& sink) {
            static const std::string chunk(64 * 1024, '[');
            return !server.released() && sink.write(chunk.data(), chunk.size());
        });
    });
    // 32 MiB of zeros in about 150 KiB of gzip.
    s.Get("/bomb", [](const httplib::Request&, httplib::Response& res) {
        static const std::string bomb = gzipOf(std::string(32 * 1024 * 1024, '0'));
        res.set_header("Content-Encoding", "gzip");
        res.set_content(bomb, "application/json");
    });
    // Just under the limit once inflated: taken whole.
    s.Get("/fits", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content(gzipOf(std::string(kLimit, 'x')), "text/plain");
    });
    // One byte every 20 ms: never idle long enough for the idle time-out.
    s.Get("/trickle", [&server](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [&server](size_t, httplib::DataSink& sink) {
            server.waitUnlessReleased(20);
            return !server.released() && sink.write("x", 1);
        });
    });
}

class HttpLimitsTest : public nettest::ClientTest<hostileRoutes> {
protected:
    // A request bounded by its size only: no time limit competes with the size limit (a busy
    // machine may take seconds to make or send an answer), so the outcome says which one held.
    UrlRequest limited(const std::string& path) const {
        UrlRequest r = nettest::requestFor(server.url(path), kNoTimeLimit);
        r.maximumBodyBytes = kLimit;
        r.deadlineInterval = 0;
        return r;
    }
    static constexpr double kNoTimeLimit = 24 * 3600;
};

TEST_F(HttpLimitsTest, AnswersPastTheBodyLimitFailWithoutBeingKept) {
    for (const char* path : {"/endless", "/bomb"}) {
        platform::LogCapture log;
        HttpResult r = client.send(limited(path));
        ASSERT_FALSE(r.ok()) << path;
        EXPECT_EQ(r.error->code, platform::URLErrorDataLengthExceedsMaximum) << path;
        EXPECT_EQ(r.error->localizedDescription(), "The answer is too large.") << path;
        EXPECT_TRUE(transferBody(r).empty()) << path;
        EXPECT_TRUE(log.contains("GET " + server.url(path) + " failed: -1103")) << path;
        EXPECT_TRUE(log.contains("larger than the 1048576 bytes allowed")) << path;
    }
    HttpResult fits = client.send(limited("/fits"));
    ASSERT_TRUE(fits.ok()) << fits.error->localizedDescription();
    EXPECT_EQ(transferBody(fits).size(), static_cast<size_t>(kLimit));
}

TEST_F(HttpLimitsTest, TheBodyLimitHoldsForDownloadsToAFile) {
    const auto folder = std::filesystem::temp_directory_path() / ("zv-limits-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    platform::SendOptions options;
    options.destinationPath = (folder / "doc.pdf").string();
    HttpResult r = client.send(limited("/bomb"), options);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->code, platform::URLErrorDataLengthExceedsMaximum);
    EXPECT_EQ(r.error->localizedDescription(), "The answer is too large.");
    EXPECT_TRUE(std::filesystem::is_empty(folder));  // no partial file left behind
    std::filesystem::remove_all(folder);
}

TEST_F(HttpLimitsTest, ATricklingAnswerTimesOutAtTheDeadline) {
    UrlRequest r = limited("/trickle");
    r.deadlineInterval = 0.3;
    const auto started = Clock::now();
    HttpResult result = client.send(r);
    const double elapsed = nettest::secondsSince(started);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->code, platform::URLErrorTimedOut);
    EXPECT_NE(result.error->userInfo.value("ZVTransportReason", "").find("whole load"), std::string::npos);
    EXPECT_GE(elapsed, 0.3);
    EXPECT_LT(elapsed, 3.0);
}

// Eight endless pictures at once: each may hold 64 MiB, all of them together only 256 MiB, so
// some are refused for what the others hold before they reach their own bound. Each reader waits
// at 40 MiB until all eight have got that far or ended: what the server has sent says little of
// what a reader holds (a socket may buffer tens of MiB), and a busy machine runs them unevenly.
TEST_F(HttpLimitsTest, PictureTransfersTogetherHoldNoMoreThanTheirShare) {
    constexpr int kPictures = 8;
    constexpr long long kWaitAt = 40LL * 1024 * 1024;
    struct Together {
        std::mutex mutex;
        std::condition_variable changed;
        int arrived = 0;  // at the waiting point, or ended before it
    } together;
    auto arrive = [&together] {
        std::lock_guard lock(together.mutex);
        ++together.arrived;
        together.changed.notify_all();
    };
    std::vector<HttpResult> results(kPictures);
    std::vector<std::thread> transfers;
    for (int i = 0; i < kPictures; ++i)
        transfers.emplace_back([&, i] {
            UrlRequest r = nettest::requestFor(server.url("/endless"), kNoTimeLimit);
            r.setKind(platform::RequestKind::Image);
            r.deadlineInterval = 0;
            bool waited = false;
            platform::SendOptions options;
            options.onProgress = [&](long long received, long long) {
                if (waited || received < kWaitAt) return;
                waited = true;
                arrive();
                std::unique_lock lock(together.mutex);
                together.changed.wait_for(lock, std::chrono::seconds(4), [&] { return together.arrived >= kPictures; });
            };
            results[static_cast<size_t>(i)] = client.send(r, options);
            if (!waited) arrive();
        });
    for (auto& transfer : transfers) transfer.join();
    int refusedForTheOthers = 0;
    std::string reasons;
    for (const auto& result : results) {
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error->localizedDescription(), "The answer is too large.");
        const std::string reason = result.error->userInfo.value("ZVTransportReason", "");
        reasons += "\n  " + reason;
        if (reason.find("hold together") != std::string::npos) ++refusedForTheOthers;
    }
    EXPECT_GT(refusedForTheOthers, 0) << reasons;
    // What they held is given back: a picture alone gets its whole bound again.
    UrlRequest alone = nettest::requestFor(server.url("/endless"), kNoTimeLimit);
    alone.setKind(platform::RequestKind::Image);
    alone.deadlineInterval = 0;
    const HttpResult last = client.send(alone);
    ASSERT_FALSE(last.ok());
    EXPECT_NE(last.error->userInfo.value("ZVTransportReason", "").find("bytes allowed for a image request"), std::string::npos)
        << last.error->userInfo.value("ZVTransportReason", "");
}

// The end of the run: what is under way stops at once, and nothing new starts.
TEST_F(HttpLimitsTest, StoppingAllTransfersEndsTheOnesUnderWayAndRefusesNewOnes) {
    HttpResult under;
    std::atomic<bool> begun{false};
    platform::SendOptions options;
    options.onProgress = [&begun](long long, long long) { begun = true; };
    const auto started = Clock::now();
    std::thread transfer([&] { under = client.send(nettest::requestFor(server.url("/endless")), options); });
    // Once its first bytes have come.
    while (!begun && nettest::secondsSince(started) < 10) std::this_thread::yield();
    const auto stopped = Clock::now();
    platform::stopAllTransfers();
    transfer.join();
    const HttpResult later = client.send(nettest::requestFor(server.url("/fits")));
    platform::SharedInstances::resetAll();
    EXPECT_TRUE(begun);
    ASSERT_FALSE(under.ok());
    EXPECT_EQ(under.error->code, platform::URLErrorCancelled);
    EXPECT_LT(nettest::secondsSince(stopped), 1.0);
    ASSERT_FALSE(later.ok());
    EXPECT_EQ(later.error->code, platform::URLErrorCancelled);
    // A fresh start of the process's services lets transfers run again.
    EXPECT_TRUE(client.send(limited("/fits")).ok());
}

TEST(RequestKinds, EveryKindBoundsSizeAndTimeAndSettingsLeaveTimeForTheCache) {
    using platform::RequestKind;
    for (RequestKind kind : {RequestKind::Unspecified, RequestKind::Settings, RequestKind::Status,
                             RequestKind::ContentJson, RequestKind::Template, RequestKind::Resource,
                             RequestKind::Image, RequestKind::Document}) {
        UrlRequest r;
        r.setKind(kind);
        EXPECT_GT(r.maximumBodyBytes, 0) << platform::requestKindName(kind);
        EXPECT_GT(r.deadlineInterval, 0) << platform::requestKindName(kind);
    }
    // Settings then status, one after the other, end before the launch's 40 s alert.
    EXPECT_LT(platform::limitsForRequestKind(RequestKind::Settings).deadlineInterval +
                  platform::limitsForRequestKind(RequestKind::Status).deadlineInterval,
              40);
}

// Every redirect code answering a POST, to this host and to another one ("localhost" is another
// host name for the same server).
TEST(HttpRedirects, APostBodyGoesOnlyWhereItWasMeantFor) {
    nettest::HttpServer server([](httplib::Server& s, nettest::HttpServer&) {
        s.Post(R"(/redirect/(\d+)/(\w+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            const std::string host = req.matches[2] == "same" ? "127.0.0.1" : "localhost";
            res.set_header("Location", "http://" + host + ":" + req.get_header_value("X-Port") + "/target");
            res.set_content("redirect page", "text/plain");
        });
        auto target = [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.method + " [" + req.body + "] " + req.get_header_value("Content-Type"), "text/plain");
        };
        s.Get("/target", target);
        s.Post("/target", target);
    });
    platform::CookieStore cookies;
    HttpClient client(cookies);
    struct Case { int status; const char* host; int answerStatus; std::string answer; };
    const Case cases[] = {
        {301, "same", 200, "GET [] "},           {301, "other", 200, "GET [] "},
        {302, "same", 200, "GET [] "},           {302, "other", 200, "GET [] "},
        {303, "same", 200, "GET [] "},           {303, "other", 200, "GET [] "},
        {307, "same", 200, "POST [secret=1] application/x-www-form-urlencoded"},
        {308, "same", 200, "POST [secret=1] application/x-www-form-urlencoded"},
        {307, "other", 307, "redirect page"},    {308, "other", 308, "redirect page"},
    };
    for (const auto& c : cases) {
        UrlRequest post{Url(server.url("/redirect/" + std::to_string(c.status) + "/" + c.host))};
        post.timeoutInterval = 5;
        post.httpMethod = "POST";
        post.httpBody = "secret=1";
        post.setValueForHTTPHeaderField("application/x-www-form-urlencoded", "Content-Type");
        post.setValueForHTTPHeaderField(std::to_string(server.port()), "X-Port");
        HttpResult r = client.send(post);
        ASSERT_TRUE(r.ok()) << c.status << " " << c.host << ": " << r.error->localizedDescription();
        EXPECT_EQ(r.statusCode(), c.answerStatus) << c.status << " " << c.host;
        EXPECT_EQ(transferBody(r), c.answer) << c.status << " " << c.host;
    }
}

}  // namespace
