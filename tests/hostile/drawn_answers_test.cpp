// Answers drawn from each JSON answer's own shape with one part changed, served to the built
// reader's headless launch. The honest answer of each route the launch asks for is the shape: a
// list or object emptied, a list made shorter, a key left out, a value of another type, a text that
// is not well-formed Unicode, a value past the reader's limits. Whatever is drawn, the launch:
//   - takes the answer whole (a broken text read as a browser reads it) or refuses it as the
//     answer's part asks, in words true of the cause (never "not JSON" for JSON);
//   - keeps the last good copy when it refuses (a launch from the cache leaves the cache as it
//     was; a first launch keeps nothing of the refused answer) and stores a taken one as it came;
//   - ends as it must (a launch from the cache shows its home page; a first launch shows it, or
//     ends at once in the refusal's words when it cannot go on without the answer), within its
//     bound.
//
// The routes asked for by every launch are drawn against copies of one prepared home; those a
// first launch alone asks for, against empty homes. A fixed seed in CI; ZV_ANSWER_SEED and
// ZV_READER_DRAWS (draws per route) draw more by hand.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "HostileServer.h"
#include "ReaderProcess.h"
#include "SampleServerTest.h"
#include "networking/ZVDownloadGate.h"
#include "networking/ZVFailureWords.h"
#include "platform/FileUtil.h"
#include "platform/HttpClient.h"
#include "platform/Values.h"
#include "support/AnswerDraws.h"
#include "support/SamplePublication.h"
#include "support/TransferBody.h"

// A namespace of its own: the test programs are compiled in groups of sources.
namespace drawnanswers {

namespace fs = std::filesystem;
using answerdraws::Change;
using answerdraws::Drawn;
using answerdraws::Expect;
using answerdraws::Role;
using answerdraws::Shape;
using hostile::HostileRoute;
using hostile::Misbehaviour;
using platform::Json;

// Every refusal of a launch is of an answer the server gave.
constexpr int kRefusedExit = 10;
// No launch here waits longer than this for what the local server answers at once.
constexpr double kBoundSeconds = 30;

struct Route {
    ZVDownloadKind kind;
    std::string path;    // the request's path below the content base
    std::string method;  // as the launch asks
    std::map<std::string, Role> roles;
    // A first launch cannot go on without it: a refusal ends the launch at once, in its words.
    bool launchNeedsIt = false;
    // A taken answer is kept as it came (the content is kept by category instead).
    bool keptAsItCame = true;
    std::string name() const { return ZVDownloadGate::ruleFor(kind).name; }
};

const std::string& net() { return zvtest::samplePublication().netId; }

// What every launch asks for.
std::vector<Route> everyLaunchRoutes() {
    return {
        {ZVDownloadKind::AppSettings, "settings/getSettings/" + net() + "/tablet", "POST", {{"", Role::Items}}},
        {ZVDownloadKind::MessageTable, "localization/" + net() + "/en", "GET", {{"", Role::Record}, {"iOSLabels", Role::Needed}}},
        {ZVDownloadKind::CacheStatus, "cache/cacheStatus/" + net(), "POST", {{"", Role::Record}, {"cache", Role::Items}, {"cache/*", Role::Typed}}},
    };
}

// What a first launch alone asks for (a launch from the cache keeps it).
std::vector<Route> firstLaunchRoutes() {
    return {
        {ZVDownloadKind::TemplatesList, "getjson/getAllActiveTmpl/" + net(), "POST",
         // The page kinds the publication's pages include must come with their pages.
         {{"", Role::Record},
          {"templates", Role::Items},
          {"templates/*", Role::Typed},
          {"templates/categories", Role::Record},
          {"templates/articles", Role::Record},
          {"templates/article", Role::Record}},
         true},
        {ZVDownloadKind::Ads, "getjson/ads/" + net(), "GET", {{"", Role::Items}, {"*", Role::Record}}},
        {ZVDownloadKind::Content, "getjson/jsonObject/" + net() + "/-1/0/20", "POST",
         {{"", Role::Record}, {"json", Role::Items}, {"json/*", Role::Record}}, true, false},
    };
}

// The honest server's answer to `route`.
std::string honestAnswer(const std::string& base, const Route& route) {
    platform::UrlRequest request = platform::UrlRequest::withString(base + route.path);
    request.httpMethod = route.method;
    const platform::HttpResult result = platform::HttpClient::shared().send(request);
    return result.ok() && result.statusCode() == 200 ? transferBody(result) : std::string();
}

// Whether a file under `folder` reads as `value` (a stored copy of a taken answer).
bool storedAs(const std::string& folder, const Json& value) {
    for (const auto& file : hostile::listFiles(folder)) {
        const auto text = platform::readFile(folder + "/" + file);
        if (!text || text->empty() || (text->front() != '{' && text->front() != '[')) continue;
        if (platform::parseJson(*text) == value) return true;
    }
    return false;
}

class DrawnAnswers : public hostile::SampleServerTest {
protected:
    std::mt19937 random{static_cast<std::mt19937::result_type>(answerdraws::envNumber("ZV_ANSWER_SEED", 1))};
    const unsigned long drawsPerRoute = answerdraws::envNumber("ZV_READER_DRAWS", 3);
    size_t drawnCount = 0;
    std::vector<std::string> wrong;
    // Each route's draws take turns over the kinds of change, so a few draws try them all.
    unsigned nextChange = 0;

    hostile::ReaderRun launch(const std::string& home, const std::string& label) {
        return hostile::runReader({"--headless", "--home", home, "--server", server_->domainURL(), "--time-limit", "40"},
                                  scratch_.path() + "/" + label, kBoundSeconds + 20);
    }

    // The draws of one route: `draws` answers of its own shape, each with one part changed.
    std::vector<Drawn> drawsOf(const Route& route) {
        const std::string honest = honestAnswer(server_->domainURL(), route);
        EXPECT_TRUE(platform::parseJson(honest).has_value()) << route.path << " answers no JSON: " << honest.substr(0, 200);
        if (!platform::parseJson(honest)) return {};
        const Shape shape{route.kind, honest, route.roles};
        std::vector<Drawn> drawn;
        for (unsigned long i = 0; i < drawsPerRoute; ++i) {
            const auto change = static_cast<Change>(nextChange++ % 6);
            // A change that has no place in this shape (nothing to empty, no text) draws another place, then another change.
            for (int attempt = 0; attempt < 400; ++attempt) {
                auto one = answerdraws::draw(shape, random, attempt < 300 ? std::optional<Change>(change) : std::nullopt);
                if (!one) continue;
                drawn.push_back(std::move(*one));
                break;
            }
        }
        return drawn;
    }

    // What went wrong with one launch given `drawn` for `route` ("" when nothing did).
    std::string judged(const Route& route, const Drawn& drawn, const hostile::ReaderRun& run, const std::string& home,
                       const std::optional<std::string>& keptBefore) {
        const std::string all = run.out + run.log;
        const std::string lastLine = run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1);
        const std::string exitWas = "exit " + std::to_string(run.exitCode) + " (" + lastLine.substr(0, 300) + ")";
        // Refused by the gate, or by the launch that read it (a first launch ends in the words of its kind).
        const std::string kindWords = ZVFailureWords::wordsFor({route.kind, std::nullopt, 200, ZVRefusal::WrongShape}).detail();
        const std::string told = kindWords.substr(0, kindWords.find(':') + 1);
        const bool refused = run.log.find(route.name() + " refused for URL") != std::string::npos ||
                             (run.exitCode == kRefusedExit && run.out.find(told) != std::string::npos);
        const std::string words = [&] {
            switch (drawn.expect) {
                case Expect::RefusedAsEmpty: return ZVFailureWords::wordsFor({route.kind, std::nullopt, 200, ZVRefusal::NothingInside}).detail();
                case Expect::RefusedPastLimits: return ZVFailureWords::wordsFor({route.kind, std::nullopt, 200, ZVRefusal::PastLimits}).detail();
                default: return std::string();
            }
        }();
        if (run.killedByUs || run.seconds >= kBoundSeconds) return "not ended within " + std::to_string(kBoundSeconds) + " s";
        if (all.find("not JSON") != std::string::npos) return "told as not JSON";
        if (refused != (drawn.expect != Expect::Taken)) return refused ? "refused, though an answer of its kind" : "taken, though it must be refused";
        if (!words.empty() && all.find(words) == std::string::npos) return "refused, but not told as \"" + words + "\"";
        const std::string cache = home + "/caches/ZVCache";
        if (keptBefore) {
            // A launch from the cache goes on from it.
            if (run.exitCode != 0) return exitWas;
            if (refused && hostile::folderFingerprint(cache, "/logs/") != *keptBefore) return "refused, and the cache changed";
        } else {
            const bool endedByIt = route.launchNeedsIt && refused;
            if (run.exitCode != (endedByIt ? kRefusedExit : 0)) return exitWas;
            if (endedByIt && run.out.find(told) == std::string::npos) return "ended, but not told why";
            if (refused && drawn.whole && storedAs(cache, *drawn.whole)) return "refused, and kept";
        }
        if (!refused && run.out.find("home page written") == std::string::npos) return "taken, and no home page: " + exitWas;
        if (!refused && route.keptAsItCame && drawn.whole && !storedAs(cache, *drawn.whole)) return "taken, but not kept as it came";
        return "";
    }

    void expectNoneWrong(const char* what) {
        std::string list;
        for (const auto& line : wrong) list += "\n  " + line;
        EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << drawnCount << " " << what << " went wrong:" << list;
        std::printf("[ drawn    ] %zu %s\n", drawnCount, what);
    }
};

TEST_F(DrawnAnswers, ALaunchFromTheCacheTakesEachAnswerWholeOrKeepsTheLastGoodCopy) {
    // After three honest launches a launch from the cache leaves it as it found it.
    const std::string made = scratch_.path() + "/made";
    for (const char* label : {"first", "second", "third"}) ASSERT_EQ(launch(made, label).exitCode, 0) << label;
    const std::string before = hostile::folderFingerprint(made + "/caches/ZVCache", "/logs/");
    for (const auto& route : everyLaunchRoutes()) {
        for (const auto& drawn : drawsOf(route)) {
            const std::string label = "warm" + std::to_string(drawnCount++);
            const std::string home = scratch_.path() + "/" + label;
            fs::copy(made, home, fs::copy_options::recursive);
            server_->setRoute(HostileRoute{"/6.0/" + route.path, Misbehaviour::Text, drawn.body});
            const auto run = launch(home, label);
            if (server_->hits() == 0) wrong.push_back(drawn.what + ": not asked for");
            else if (std::string why = judged(route, drawn, run, home, before); !why.empty()) wrong.push_back(drawn.what + ": " + why);
            std::printf("[ drawn    ] %s: exit %d in %.1f s\n", drawn.what.c_str(), run.exitCode, run.seconds);
            fs::remove_all(home);
        }
    }
    expectNoneWrong("answers to a launch from the cache");
}

TEST_F(DrawnAnswers, AFirstLaunchTakesEachAnswerWholeOrKeepsNothingOfIt) {
    for (const auto& route : firstLaunchRoutes()) {
        for (const auto& drawn : drawsOf(route)) {
            const std::string label = "cold" + std::to_string(drawnCount++);
            const std::string home = scratch_.path() + "/" + label;
            server_->setRoute(HostileRoute{"/6.0/" + route.path, Misbehaviour::Text, drawn.body});
            const auto run = launch(home, label);
            if (server_->hits() == 0) wrong.push_back(drawn.what + ": not asked for");
            else if (std::string why = judged(route, drawn, run, home, std::nullopt); !why.empty()) wrong.push_back(drawn.what + ": " + why);
            std::printf("[ drawn    ] %s: exit %d in %.1f s\n", drawn.what.c_str(), run.exitCode, run.seconds);
            fs::remove_all(home);
        }
    }
    expectNoneWrong("answers to a first launch");
}

}  // namespace drawnanswers
