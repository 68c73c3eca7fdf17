// The built reader's headless launch against a server that misbehaves on one route: a body that
// never ends, a gzip bomb, a trickle (also of what the main thread waits for: content, the design
// and its resources), silence, JSON nested 100,000 deep, 200,000 keys, a number
// beyond any double, a NUL inside a template name, and content and templates made to break out
// of the page. The reader runs as a child process with 2 GiB of address space; every launch must
// end by itself in one of its documented exit codes within its time limit, and a launch that
// starts from a cache must leave that cache exactly as it was. Each run must end for the reason the
// route gives it (its time limit, or an answer refused for its size) in that order; the time it
// may take is scaled by what an honest launch takes on the same machine in the same run, so that
// a busy machine stretches both alike.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "HostileServer.h"
#include "ReaderProcess.h"
#include "platform/FileUtil.h"
#include "platform/Paths.h"
#include "platform/Values.h"
#include "support/SamplePublication.h"

namespace {

namespace fs = std::filesystem;
using hostile::HostileRoute;
using hostile::Misbehaviour;

const std::string kLaunchReaderProgram = std::string(ZV_BINARY_DIR) + "/zelvo-reader";
// The launch's own bound on a machine that launches honestly within a third of it.
constexpr int kLaunchTimeLimit = 5;

// README: 0 home page, 3 slow-network alert, 5 no server and nothing cached, 6 time limit,
// 7 network-error alert. (1 and 2 are the program's own failures, 4 the sign-in page.)
const std::vector<int> kLaunchOutcomes = {0, 3, 5, 6, 7, 10};
constexpr int kTimeLimitExit = 6;

bool isDocumentedOutcome(int exitCode) {
    return std::find(kLaunchOutcomes.begin(), kLaunchOutcomes.end(), exitCode) != kLaunchOutcomes.end();
}

// How a launch against a misbehaving route may end (one or more of the first three), and whether
// an answer was refused for its size on the way: before the time limit, which would have stopped
// it as cancelled instead.
enum Ends : unsigned {
    HomePage = 1,       // 0: from what the route answered, or from the cache
    Alert = 2,          // 7 or 10: the launch cannot go on and says so at once
    TimeLimit = 4,      // 6: the route holds the launch until its time limit, and no longer
    RefusedForSize = 8,
    SlowNetwork = 16,   // 3: the route still holds a transfer of the launch 40 s after it began
};

// The launch's own bounds, which a time limit made long by a slow machine (three honest launches
// under the sanitizers) lets end a run first: a resource that brings nothing for 10 s is dropped
// and the launch goes on without it (the sample's 11, four at a time, within about 30 s), and a
// launch whose transfer the route still holds 40 s after it began says the network is slow. A
// route that answers at once holds no transfer: the slow-network alert is never its end.
constexpr int kResourcesDroppedSeconds = 30;
constexpr int kSlowNetworkSeconds = 40;

std::string routeOf(const std::string& what) {
    const std::string net = zvtest::samplePublication().netId;
    if (what == "settings") return "/6.0/settings/getSettings/" + net + "/tablet";
    if (what == "cache status") return "/6.0/cache/cacheStatus/" + net;
    if (what == "all templates") return "/6.0/getjson/getAllActiveTmpl/" + net;
    if (what == "content") return "/6.0/getjson/jsonObject/" + net + "*";
    if (what == "message table") return "/6.0/localization/*";
    if (what == "resources") return "/resources_6.0.x/*";
    return what;
}

std::string nested(const std::string& open, const std::string& inner, const std::string& close, int depth) {
    std::string text;
    text.reserve((open.size() + close.size()) * depth + inner.size());
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

std::string manyKeys(int count) {
    std::string text = "{";
    for (int i = 0; i < count; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    return text + "}";
}

// The publication's own settings with one number no double holds.
std::string settingsWithHugeNumber() {
    std::string settings = zvtest::samplePublication().tabletSettings;
    settings.insert(settings.find('{') + 1, "\"requestTimeOut\":1e400,");
    return settings;
}

struct Case {
    const char* name;
    const char* route;
    Misbehaviour misbehaviour;
    std::function<std::string()> body = {};
    // The answer is well-formed, only large or odd: the reader may keep it (and must still reach
    // the home page from its cache). Any other answer must change nothing the cache holds.
    bool wellFormed = false;
    unsigned cold = TimeLimit;  // a first launch
    unsigned warm = HomePage;   // a launch from the cache
};

std::string caseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A first launch has nothing to fall back on: a route it cannot do without holds it until its
// time limit, unless it answered something the launch refuses: that failure is an alert at once. A launch from the cache
// starts from it; one still waiting for the settings or the status may meet its time limit first.
// The content's and the templates' bounds (128 and 32 MiB) may take a busy machine longer to
// reach than the time limit: whether those are refused for their size is the transfer tests' to
// check (tests/platform/net/http_limits_test.cpp); the settings' and the status' (4 and 16 MiB)
// are refused here.
const std::vector<Case> kCases = {
    {"EndlessSettings", "settings", Misbehaviour::Endless, {}, false, Alert | RefusedForSize, HomePage | RefusedForSize},
    {"EndlessCacheStatus", "cache status", Misbehaviour::Endless, {}, false, Alert | TimeLimit | RefusedForSize,
     HomePage | RefusedForSize},
    {"EndlessContent", "content", Misbehaviour::Endless, {}, false, Alert | TimeLimit},
    {"GzipBombSettings", "settings", Misbehaviour::GzipBomb, {}, false, Alert | RefusedForSize, HomePage | RefusedForSize},
    // Refused for its size as it inflates: a first launch says so at once, or meets its time limit
    // on a machine too busy to inflate that far in time.
    {"GzipBombTemplates", "all templates", Misbehaviour::GzipBomb, {}, false, Alert | TimeLimit},
    {"GzipBombContent", "content", Misbehaviour::GzipBomb, {}, false, Alert | TimeLimit},
    // A request that times out by its own bound (the settings', the status') leaves nothing of a
    // first launch on its way: it says so then, unless a busy machine meets its time limit first.
    {"TrickleSettings", "settings", Misbehaviour::Trickle, {}, false, Alert | TimeLimit, HomePage | TimeLimit},
    {"TrickleCacheStatus", "cache status", Misbehaviour::Trickle, {}, false, Alert | TimeLimit, HomePage | TimeLimit},
    {"TrickleContent", "content", Misbehaviour::Trickle},
    {"TrickleAllTemplates", "all templates", Misbehaviour::Trickle},
    {"TrickleResources", "resources", Misbehaviour::Trickle},
    {"SilentSettings", "settings", Misbehaviour::Silence, {}, false, Alert | TimeLimit, HomePage | TimeLimit},
    // The cache status is given 4 s (the publication's "CacheStatusTimeout"): once it has timed
    // out a first launch has nothing on its way and says what ended it then, not at 40 s.
    {"SilentCacheStatus", "cache status", Misbehaviour::Silence, {}, false, Alert, HomePage | TimeLimit},
    {"DeepArraysSettings", "settings", Misbehaviour::Text, [] { return nested("[", "1", "]", 100000); }, false, Alert},
    // A status or content that does not read is refused as it comes: a first launch says so at once.
    {"DeepObjectsCacheStatus", "cache status", Misbehaviour::Text,
     [] { return nested("{\"a\":", "1", "}", 100000); }, false, Alert},
    {"DeepArraysContent", "content", Misbehaviour::Text, [] { return nested("[", "1", "]", 100000); }, false, Alert},
    // A templates list that does not read is refused as it comes: the launch says so at once.
    {"DeepObjectsTemplates", "all templates", Misbehaviour::Text, [] { return nested("{\"a\":", "1", "}", 100000); },
     false, Alert},
    // 200,000 keys, none of them a setting, are no settings: a first launch says so (unless reading
    // them keeps a busy machine until its time limit), one from the cache keeps its settings.
    {"ManyKeysSettings", "settings", Misbehaviour::Text, [] { return manyKeys(200000); }, false, Alert | TimeLimit},
    {"ManyKeysContent", "content", Misbehaviour::Text, [] { return manyKeys(200000); }, true, Alert | TimeLimit},
    {"HugeNumberSettings", "settings", Misbehaviour::Text, settingsWithHugeNumber, false, Alert},
    {"HugeNumberCacheStatus", "cache status", Misbehaviour::Text, [] { return std::string("{\"cache\":[1e400]}"); },
     false, Alert | TimeLimit},
    {"MessageTableOfNulKeys", "message table", Misbehaviour::Text,
     [] { return std::string("{\"iOSLabels\":{\"Try\\u0000Again\":\"x\\u0000y\"}}"); }, true, HomePage},
};

// The exit codes of the ends in `ends`.
std::vector<int> exitCodesOf(unsigned ends) {
    std::vector<int> codes;
    if (ends & HomePage) codes.push_back(0);
    // A launch that cannot go on says why at once: the slow-network alert (3) is no such end, it
    // comes only while a transfer of the launch is still on its way 40 s after the launch began.
    if (ends & Alert) codes.insert(codes.end(), {7, 10});
    if (ends & SlowNetwork) codes.push_back(3);
    if (ends & TimeLimit) codes.push_back(kTimeLimitExit);
    return codes;
}

// One server per test program, so that the cache of the first launch (made through it) is found
// again by the launches that start from it.
class HostileLaunch : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() {
        suiteHome_ = std::make_unique<platform::TemporaryHome>();
        server_ = std::make_unique<hostile::HostileServer>(zvtest::samplePublication());
        std::string error;
        if (!server_->start(&error)) {
            ADD_FAILURE() << error;
            server_.reset();
            return;
        }
        if (!fs::exists(kLaunchReaderProgram)) return;
        // What an honest launch from an empty cache takes here and now; it is the first launch of
        // the warm home folder too.
        platform::TemporaryHome scratch;
        const auto plain = runReader(suiteHome_->path() + "/first", scratch.path() + "/plain", 120, 120);
        EXPECT_EQ(plain.exitCode, 0) << "honest launch\n" << plain.out << plain.log;
        plainLaunchSeconds_ = plain.seconds;
    }
    static void TearDownTestSuite() {
        server_.reset();
        suiteHome_.reset();
    }

    void SetUp() override {
        if (!fs::exists(kLaunchReaderProgram)) GTEST_SKIP() << "program not built: " << kLaunchReaderProgram;
        ASSERT_TRUE(server_);
        server_->setRoute(std::nullopt);
    }
    void TearDown() override {
        if (server_) server_->setRoute(std::nullopt);
    }

    // A home folder that has launched against the honest server three times, copied for this
    // test. (Each launch from a cache keeps the status it had as the previous one; once both are
    // the server's, an honest launch leaves the cache as it found it.)
    std::string warmHome() {
        const std::string made = suiteHome_->path() + "/first";
        if (!warmed_) {
            for (const char* label : {"second", "third"}) {
                const auto run = launch(made, label);
                EXPECT_EQ(run.exitCode, 0) << label << " launch\n" << run.out << run.log;
            }
            warmed_ = true;
        }
        const std::string home = scratch_.path() + "/warm";
        fs::copy(made, home, fs::copy_options::recursive);
        return home;
    }

    // The launch's time limit: 5 s, or three honest launches on a machine slower than that now.
    static int timeLimit() { return std::max(kLaunchTimeLimit, static_cast<int>(std::ceil(3 * plainLaunchSeconds_))); }
    // The ends `c` allows as `ends`, with those the launch's own bounds add when the time limit
    // is past them.
    static unsigned endsWithin(const Case& c, unsigned ends) {
        if (!(ends & TimeLimit)) return ends;
        const bool holds = c.misbehaviour == Misbehaviour::Trickle || c.misbehaviour == Misbehaviour::Silence ||
                           c.misbehaviour == Misbehaviour::Endless;
        if (timeLimit() >= kSlowNetworkSeconds && holds) ends |= SlowNetwork;
        if (timeLimit() >= kResourcesDroppedSeconds && std::string_view(c.route) == "resources") ends |= HomePage;
        return ends;
    }
    // How long a run may take past its time limit to end by itself (leaving its waits, stopping
    // its transfers, keeping what it keeps, and the process's own start and end): 1.5 s, or one
    // and a half honest launches, whichever is more.
    static double endAllowance() { return std::max(1.5, 1.5 * plainLaunchSeconds_) + hostile::kSanitizerSeconds; }

    static hostile::ReaderRun runReader(const std::string& home, const std::string& scratch, int limit,
                                        double wallSeconds) {
        return hostile::runReader({"--headless", "--home", home, "--server", server_->domainURL(), "--time-limit",
                                   std::to_string(limit)},
                                  scratch, wallSeconds);
    }
    // A run still going this long after its end was due is killed.
    hostile::ReaderRun launch(const std::string& home, const std::string& label) {
        return runReader(home, scratch_.path() + "/" + label, timeLimit(), timeLimit() + endAllowance() + 4);
    }

    void misbehave(const Case& c) {
        HostileRoute route{routeOf(c.route), c.misbehaviour};
        if (c.body) route.body = c.body();
        server_->setRoute(route);
    }

    // The run ended by itself in one of the ways `ends` allows, for the reason its exit code
    // gives and in that order, within its allowance past the time limit.
    static void expectEndedByItself(const hostile::ReaderRun& run, unsigned ends) {
        const std::string seen = "\n(an honest launch took " + std::to_string(plainLaunchSeconds_) + " s; time limit " +
                                 std::to_string(timeLimit()) + " s)\n" + run.out;
        ASSERT_FALSE(run.killedByUs) << "still running " << endAllowance() + 4 << " s after its time limit" << seen;
        ASSERT_EQ(run.signal, 0) << "ended by signal " << run.signal << seen << run.log.substr(0, 4000);
        EXPECT_TRUE(isDocumentedOutcome(run.exitCode)) << "exit code " << run.exitCode << seen;
        const std::vector<int> allowed = exitCodesOf(ends);
        EXPECT_TRUE(std::find(allowed.begin(), allowed.end(), run.exitCode) != allowed.end())
            << "exit code " << run.exitCode << ", expected one of " << ::testing::PrintToString(allowed) << seen;
        // A slow network is said only while a transfer of the launch is outstanding: never once
        // the launch's design and content are stored.
        if (run.exitCode == 3) {
            EXPECT_EQ(run.log.find("[COMMIT] the launch's design and content are stored"), std::string::npos)
                << "the slow-network alert came after the launch's content was stored" << seen;
        }
        // A run that gave up at its time limit says so, and did so no earlier.
        const bool byTimeLimit = run.exitCode == kTimeLimitExit;
        EXPECT_EQ(run.out.find("launch failed (time limit)") != std::string::npos, byTimeLimit) << seen;
        if (byTimeLimit) {
            EXPECT_GE(run.seconds, timeLimit()) << "gave up before its time limit" << seen;
        }
        // An answer refused for its size was refused before the time limit stopped the transfers
        // (which would have ended it as cancelled).
        if (ends & RefusedForSize) {
            EXPECT_TRUE(run.log.find("bytes allowed for a") != std::string::npos) << "no answer refused for its size" << seen;
        }
        EXPECT_LE(run.seconds, timeLimit() + endAllowance()) << "ended too long after its time limit" << seen;
    }

    static std::unique_ptr<platform::TemporaryHome> suiteHome_;
    static std::unique_ptr<hostile::HostileServer> server_;
    static double plainLaunchSeconds_;
    static bool warmed_;
    platform::TemporaryHome scratch_;
};

std::unique_ptr<platform::TemporaryHome> HostileLaunch::suiteHome_;
std::unique_ptr<hostile::HostileServer> HostileLaunch::server_;
double HostileLaunch::plainLaunchSeconds_ = 0;
bool HostileLaunch::warmed_ = false;

TEST_P(HostileLaunch, AFirstLaunchEndsInADocumentedWay) {
    misbehave(GetParam());
    const auto run = launch(scratch_.path() + "/cold", "cold");
    expectEndedByItself(run, endsWithin(GetParam(), GetParam().cold));
    EXPECT_GT(server_->hits(), 0) << "the misbehaving route was never asked";
}

TEST_P(HostileLaunch, ALaunchFromTheCacheLeavesTheCacheAsItWas) {
    const std::string home = warmHome();
    const std::string cache = home + "/caches/ZVCache";
    // The launch statistics are a log every launch adds to, not cached content.
    const std::string kLaunchLog = "/logs/";
    const std::string before = hostile::folderFingerprint(cache, kLaunchLog);
    ASSERT_FALSE(before.empty());

    misbehave(GetParam());
    const auto run = launch(home, "warm");
    expectEndedByItself(run, endsWithin(GetParam(), GetParam().warm));
    if (GetParam().wellFormed) {
        EXPECT_EQ(run.exitCode, 0) << run.out;
    } else {
        EXPECT_EQ(hostile::folderFingerprint(cache, kLaunchLog), before) << run.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, HostileLaunch, ::testing::ValuesIn(kCases), caseName);

}  // namespace
