// A headless run with --background-fetch asked to end (SIGTERM) while one request of the fetch or
// of the apply's restart is held by the server: the fetch's cache status, the changed category,
// and every request the restart makes (settings, message table, push registration, templates,
// content, pictures). Each run ends within 2 s of the request with the terminated code, whatever
// the main thread was waiting for, and its home folder holds no half-written file.
//
// The requests are those an honest run makes after its launch, found by running it once; each case
// then holds the first request of one kind, served by a server of its own on the same port (a held
// answer keeps a server thread until that server stops).

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ReaderProcess.h"
#include "SampleServer.h"
#include "platform/FileUtil.h"
#include "platform/Paths.h"
#include "support/SamplePublication.h"

namespace bgfetchend {

namespace fs = std::filesystem;

const std::string kFetchReaderProgram = std::string(ZV_BINARY_DIR) + "/zelvo-reader";
// README: a run a termination request ended.
constexpr int kTerminatedExit = 9;
const std::string kCacheStatusPrefix = "/6.0/cache/";

// How long a run may take to end once asked: 2 s, stretched by what the machine's load explains.
double endBound(double stretch) { return 2.0 * stretch + hostile::kSanitizerSeconds; }

std::vector<std::string> fetchArgs(const std::string& home, const sampleserver::SampleServer& server) {
    return {"--headless", "--time-limit", "120", "--home", home, "--server", server.domainURL(), "--background-fetch"};
}

std::string tail(const hostile::ReaderRun& run) {
    return run.out + run.log.substr(run.log.size() > 6000 ? run.log.size() - 6000 : 0);
}

// A request by what it asks for: pictures, documents and templates of one folder are one kind.
std::string kindOf(const sampleserver::RequestRecord& request) {
    std::string path = request.path;
    if (const size_t slash = path.rfind('/'); slash != std::string::npos && path.find('.', slash) != std::string::npos)
        path = path.substr(0, slash + 1) + "*" + path.substr(path.rfind('.'));
    return request.method + " " + path;
}

// The request held: the `skip`+1-th request of `method path` from the start of the run.
struct Held {
    std::string kind;
    std::string method;
    std::string path;
    int skip = 0;
};

// The JSON files of `home` that do not read, and temporary files a cut write left.
std::vector<std::string> halfWrittenFiles(const std::string& home) {
    std::vector<std::string> found;
    for (const std::string& file : hostile::listFiles(home)) {
        if (fs::path(file).extension() != ".json") continue;
        const auto text = platform::readFile(home + "/" + file);
        if (text && !text->empty() && !platform::parseJson(*text)) found.push_back(file + " (does not read)");
    }
    if (const size_t left = platform::removeLeftoverTemporaryFiles(home))
        found.push_back(std::to_string(left) + " temporary files");
    return found;
}

class BackgroundFetchEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kFetchReaderProgram)) GTEST_SKIP() << "program not built: " << kFetchReaderProgram;
    }

    // A server on `port` (0: any) that serves the changed category while the launch's own cache
    // status still announces the old edition: the change is the fetch's to find.
    std::unique_ptr<sampleserver::SampleServer> changedServer(int port) {
        auto server = std::make_unique<sampleserver::SampleServer>(zvtest::samplePublication());
        server->setLogRequests(false);
        std::string error;
        if (!server->start(port, &error)) {
            ADD_FAILURE() << error;
            return nullptr;
        }
        const std::string oldStatus = server->publication().cacheStatus;
        EXPECT_TRUE(server->bumpEdition(5, "101"));
        server->addRouteKnob({.path = kCacheStatusPrefix + "*", .body = oldStatus, .times = 1});
        return server;
    }

    platform::TemporaryHome scratch_;
};

TEST_F(BackgroundFetchEnd, ATerminationRequestAtEachRequestOfTheFetchAndItsApplyEndsTheRunInTwoSeconds) {
    const std::string base = scratch_.path() + "/base";
    int port = 0;
    std::vector<Held> cases;
    {
        // The home of a first launch of the old edition; then the requests of an honest fetch
        // over it, once the category has changed.
        auto server = std::make_unique<sampleserver::SampleServer>(zvtest::samplePublication());
        server->setLogRequests(false);
        std::string error;
        ASSERT_TRUE(server->start(0, &error)) << error;
        port = server->port();
        const auto first = hostile::runReader({"--headless", "--time-limit", "120", "--home", base, "--server", server->domainURL()},
                                              scratch_.path() + "/first", 150);
        ASSERT_EQ(first.exitCode, 0) << tail(first);
        server->stop();
    }
    {
        auto server = changedServer(port);
        ASSERT_TRUE(server);
        const std::string home = scratch_.path() + "/calibration";
        fs::copy(base, home, fs::copy_options::recursive);
        const auto honest = hostile::runReader(fetchArgs(home, *server), scratch_.path() + "/calibration-run", 150);
        ASSERT_EQ(honest.exitCode, 0) << tail(honest);
        ASSERT_NE(honest.out.find("background fetch apply: the staged data is in the live cache"), std::string::npos) << tail(honest);
        const auto requests = server->requests();
        size_t statuses = 0, fetchStart = requests.size();
        for (size_t i = 0; i < requests.size() && fetchStart == requests.size(); ++i)
            if (requests[i].path.starts_with(kCacheStatusPrefix) && ++statuses == 2) fetchStart = i;
        ASSERT_LT(fetchStart, requests.size()) << "the fetch asked for no cache status";
        std::set<std::string> kinds;
        for (size_t i = fetchStart; i < requests.size(); ++i) {
            if (!kinds.insert(kindOf(requests[i])).second) continue;
            int before = 0;
            for (size_t j = 0; j < i; ++j) before += requests[j].method == requests[i].method && requests[j].path == requests[i].path;
            cases.push_back({kindOf(requests[i]), requests[i].method, requests[i].path, before});
        }
        server->stop();
    }
    ASSERT_GE(cases.size(), 3u) << "the fetch and its apply made too few requests to show anything";

    const double minute = hostile::loadStretch();
    size_t heldBeforeTheOutcome = 0;
    for (size_t n = 0; n < cases.size(); ++n) {
        const Held& held = cases[n];
        SCOPED_TRACE(held.kind);
        auto server = changedServer(port);
        ASSERT_TRUE(server);
        // The launch's own requests of the path pass; the first one after them is held.
        const int passing = held.path.starts_with(kCacheStatusPrefix) ? held.skip - 1 : held.skip;
        if (passing > 0) server->addRouteKnob({.method = held.method, .path = held.path, .times = passing});
        server->addRouteKnob({.method = held.method, .path = held.path, .times = 1, .bodyBytes = 0, .stallBody = true});
        const std::string home = scratch_.path() + "/case-" + std::to_string(n);
        fs::copy(base, home, fs::copy_options::recursive);
        const auto heldNow = [&] {
            int seen = 0;
            for (const auto& request : server->requests()) seen += request.method == held.method && request.path == held.path;
            return seen > held.skip;
        };
        const auto run = hostile::runReaderUntil(
            fetchArgs(home, *server), scratch_.path() + "/case-run-" + std::to_string(n), 150,
            [&](const std::string&, const std::string&) { return heldNow(); }, SIGTERM, endBound(2 * minute) + 8);
        server->stop();
        // An honest run's requests vary a little (a picture its page already has is not asked
        // again): a request this run never made holds nothing.
        if (!run.signalled) {
            std::printf("held %s: never asked in this run (exit %d)\n", held.kind.c_str(), run.exitCode);
            continue;
        }
        // A request the outcome does not wait for (a resource cached in the background, the
        // session's record) may be held after the outcome was decided: the run then ends as it
        // was going to, only sooner. The log names the outcome once it is decided: a request
        // that came before is "terminated".
        const bool afterTheOutcome = run.log.find("the run's outcome is decided: home page shown") != std::string::npos;
        std::printf("held %s: %s, exit %d, %.2f s after the request\n", held.kind.c_str(),
                    afterTheOutcome ? "after the outcome" : "before the outcome", run.exitCode, run.secondsToEnd);
        EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal << "\n" << tail(run);
        EXPECT_FALSE(run.killedByUs) << "still running " << run.secondsToEnd << " s after the request\n" << tail(run);
        const double stretch = std::max(minute, run.stretchDuringEnd);
        EXPECT_LE(run.secondsToEnd, endBound(stretch)) << "the load stretched the end " << stretch << " times\n" << tail(run);
        if (afterTheOutcome) {
            EXPECT_EQ(run.exitCode, 0) << tail(run);
        } else {
            ++heldBeforeTheOutcome;
            EXPECT_EQ(run.exitCode, kTerminatedExit) << tail(run);
            EXPECT_NE(run.out.find("(terminated)"), std::string::npos) << tail(run);
        }
        EXPECT_EQ(halfWrittenFiles(home), std::vector<std::string>{}) << tail(run);
    }
    EXPECT_GE(heldBeforeTheOutcome, 3u) << "too few requests were held before the run's outcome to show anything";
}

// The restart that applies a fetch may cache the design's resources again; a run that ends before
// they are all in (their last request held) keeps the design it had, and the next start without
// the server shows the fetched edition from the cache.
TEST_F(BackgroundFetchEnd, ARunEndedBeforeTheRestartCachedTheDesignStillStartsOfflineFromWhatItKept) {
    const std::string home = scratch_.path() + "/home";
    int port = 0;
    {
        auto server = std::make_unique<sampleserver::SampleServer>(zvtest::samplePublication());
        server->setLogRequests(false);
        std::string error;
        ASSERT_TRUE(server->start(0, &error)) << error;
        port = server->port();
        const auto first = hostile::runReader({"--headless", "--time-limit", "120", "--home", home, "--server", server->domainURL()},
                                              scratch_.path() + "/first", 150);
        ASSERT_EQ(first.exitCode, 0) << tail(first);
        server->stop();
    }
    auto server = changedServer(port);
    ASSERT_TRUE(server);
    // The design's own style sheet is held: the caching of the restart cannot end before the run does.
    server->addRouteKnob({.method = "GET", .path = "/resources_6.0.x/" + server->publication().netId + "/css/gazette.css",
                          .bodyBytes = 0, .stallBody = true});
    const auto fetch = hostile::runReader(fetchArgs(home, *server), scratch_.path() + "/fetch", 150);
    server->stop();
    ASSERT_EQ(fetch.exitCode, 0) << tail(fetch);
    ASSERT_NE(fetch.out.find("background fetch apply: the staged data is in the live cache"), std::string::npos) << tail(fetch);

    const auto offline = hostile::runReader({"--headless", "--time-limit", "60", "--home", home, "--server", server->domainURL()},
                                            scratch_.path() + "/offline", 90);
    EXPECT_EQ(offline.exitCode, 0) << tail(offline);
    EXPECT_NE(offline.out.find("home page written"), std::string::npos) << tail(offline);
}

}  // namespace bgfetchend
