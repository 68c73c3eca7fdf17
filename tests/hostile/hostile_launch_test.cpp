// The built reader's headless launch against a server that misbehaves on one route: a body that
// never ends, a gzip bomb, a trickle (also of what the main thread waits for: content, the design
// and its resources), silence, JSON nested 100,000 deep, 200,000 keys, a number
// beyond any double, a NUL inside a template name, and content and templates made to break out
// of the page. The reader runs as a child process with 2 GiB of address space; every launch must
// end by itself in one of its documented exit codes within its time limit, and a launch that
// starts from a cache must leave that cache exactly as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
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
// The launch's own bound; the child is killed if it outlives it by this margin.
constexpr int kLaunchTimeLimit = 5;
constexpr double kMargin = 4 + hostile::kSanitizerSeconds;

// README: 0 home page, 3 slow-network alert, 5 no server and nothing cached, 6 time limit,
// 7 network-error alert. (1 and 2 are the program's own failures, 4 the sign-in page.)
const std::vector<int> kLaunchOutcomes = {0, 3, 5, 6, 7};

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
};

std::string caseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::vector<Case> kCases = {
    {"EndlessSettings", "settings", Misbehaviour::Endless},
    {"EndlessCacheStatus", "cache status", Misbehaviour::Endless},
    {"EndlessContent", "content", Misbehaviour::Endless},
    {"GzipBombSettings", "settings", Misbehaviour::GzipBomb},
    {"GzipBombTemplates", "all templates", Misbehaviour::GzipBomb},
    {"GzipBombContent", "content", Misbehaviour::GzipBomb},
    {"TrickleSettings", "settings", Misbehaviour::Trickle},
    {"TrickleCacheStatus", "cache status", Misbehaviour::Trickle},
    {"TrickleContent", "content", Misbehaviour::Trickle},
    {"TrickleAllTemplates", "all templates", Misbehaviour::Trickle},
    {"TrickleResources", "resources", Misbehaviour::Trickle},
    {"SilentSettings", "settings", Misbehaviour::Silence},
    {"SilentCacheStatus", "cache status", Misbehaviour::Silence},
    {"DeepArraysSettings", "settings", Misbehaviour::Text, [] { return nested("[", "1", "]", 100000); }},
    {"DeepObjectsCacheStatus", "cache status", Misbehaviour::Text,
     [] { return nested("{\"a\":", "1", "}", 100000); }},
    {"DeepArraysContent", "content", Misbehaviour::Text, [] { return nested("[", "1", "]", 100000); }},
    {"DeepObjectsTemplates", "all templates", Misbehaviour::Text, [] { return nested("{\"a\":", "1", "}", 100000); }},
    {"ManyKeysSettings", "settings", Misbehaviour::Text, [] { return manyKeys(200000); }, true},
    {"ManyKeysContent", "content", Misbehaviour::Text, [] { return manyKeys(200000); }, true},
    {"HugeNumberSettings", "settings", Misbehaviour::Text, settingsWithHugeNumber},
    {"HugeNumberCacheStatus", "cache status", Misbehaviour::Text, [] { return std::string("{\"cache\":[1e400]}"); }},
    {"MessageTableOfNulKeys", "message table", Misbehaviour::Text,
     [] { return std::string("{\"iOSLabels\":{\"Try\\u0000Again\":\"x\\u0000y\"}}"); }, true},
};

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
        }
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
        if (!fs::exists(made)) {
            for (const char* label : {"first", "second", "third"}) {
                const auto run = launch(made, label);
                EXPECT_EQ(run.exitCode, 0) << label << " launch\n" << run.out << run.log;
            }
        }
        const std::string home = scratch_.path() + "/warm";
        fs::copy(made, home, fs::copy_options::recursive);
        return home;
    }

    hostile::ReaderRun launch(const std::string& home, const std::string& label) {
        return hostile::runReader({"--headless", "--home", home, "--server", server_->domainURL(), "--time-limit",
                                   std::to_string(kLaunchTimeLimit)},
                                  scratch_.path() + "/" + label, kLaunchTimeLimit + kMargin);
    }

    void misbehave(const Case& c) {
        HostileRoute route{routeOf(c.route), c.misbehaviour};
        if (c.body) route.body = c.body();
        server_->setRoute(route);
    }

    static void expectEndedByItself(const hostile::ReaderRun& run) {
        EXPECT_FALSE(run.killedByUs) << "still running " << kMargin << " s after its time limit\n" << run.out;
        EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal << "\n" << run.out << run.log.substr(0, 4000);
        EXPECT_NE(std::find(kLaunchOutcomes.begin(), kLaunchOutcomes.end(), run.exitCode), kLaunchOutcomes.end())
            << "exit code " << run.exitCode << "\n" << run.out;
        EXPECT_LE(run.seconds, kLaunchTimeLimit + 1.5 + hostile::kSanitizerSeconds) << run.out;
    }

    static std::unique_ptr<platform::TemporaryHome> suiteHome_;
    static std::unique_ptr<hostile::HostileServer> server_;
    platform::TemporaryHome scratch_;
};

std::unique_ptr<platform::TemporaryHome> HostileLaunch::suiteHome_;
std::unique_ptr<hostile::HostileServer> HostileLaunch::server_;

TEST_P(HostileLaunch, AFirstLaunchEndsInADocumentedWay) {
    misbehave(GetParam());
    const auto run = launch(scratch_.path() + "/cold", "cold");
    expectEndedByItself(run);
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
    expectEndedByItself(run);
    if (GetParam().wellFormed) {
        EXPECT_EQ(run.exitCode, 0) << run.out;
    } else {
        EXPECT_EQ(hostile::folderFingerprint(cache, kLaunchLog), before) << run.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, HostileLaunch, ::testing::ValuesIn(kCases), caseName);

}  // namespace
