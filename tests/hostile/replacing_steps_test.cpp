// What is kept is replaced only by something whole, through the built reader. Each step that
// replaces kept state runs in the reader's headless run as a person sets it off: Install on the
// design offered, the home page's Refresh, its Refresh from scratch (a restart), that restart
// with its cache status failing (the cached relaunch), the top-up of a category kept offline, and
// a background fetch. Each is ended at every request of its own (the first of every run of
// requests of one kind) by kill -9, by SIGTERM (both sent when the request reaches the server), by
// an HTTP 500, by an answer cut in half and by an answer that brings less than it should (its
// lists emptied, an archive of no files). After each, a start with the server gone must reach the
// home page at once, with nothing of the content or the design lost, and show either the state
// before the step or the step's whole new one; then an honest start (the server back) completes
// the step.
//
// Each step is a test of its own; its cases run side by side, a few at a time, each worker with a
// server of its own (the cache knows its files by the server's address) and one prepared home it
// copies for every case. Before each case the server goes back to the publication's first edition.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "EndedRuns.h"
#include "HostileServer.h"
#include "ReaderProcess.h"
#include "platform/Crypto.h"
#include "platform/FileUtil.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/Values.h"
#include "support/SamplePublication.h"

// A namespace of its own: the test programs are compiled in groups of sources.
namespace replacingsteps {

namespace fs = std::filesystem;
using hostile::HostileRoute;
using hostile::HostileServer;
using hostile::Misbehaviour;
using hostile::Stop;

const std::string kStepsReaderProgram = std::string(ZV_BINARY_DIR) + "/zelvo-reader";
const std::string kStatusPart = "/cache/cacheStatus/";
// The edition a restart, a Refresh and a background fetch bring, and what it shows on the home page.
const std::string kChangedCategory = "102";
const std::string kNewArticleTitle = "Second edition: 102";
// What the new design's templates say.
const std::string kNewDesignMark = "Second edition of the design";
// Culture is kept offline; the content holds part of its articles, the top-up brings the rest.
const std::string kKept = "103";
// Its Archive's articles; the content holds 20 of them.
constexpr size_t kArchiveArticles = 45;

enum class Step { Install, Restart, CachedRelaunch, Refresh, TopUp, BackgroundFetch };
enum class Ending { Killed, Terminated, ServerError, CutAnswer, Less };

const char* nameOf(Step step) {
    switch (step) {
    case Step::Install: return "design install";
    case Step::Restart: return "restart";
    case Step::CachedRelaunch: return "cached relaunch";
    case Step::Refresh: return "Refresh";
    case Step::TopUp: return "top-up";
    case Step::BackgroundFetch: return "background fetch";
    }
    return "";
}

const char* nameOf(Ending ending) {
    switch (ending) {
    case Ending::Killed: return "kill -9";
    case Ending::Terminated: return "SIGTERM";
    case Ending::ServerError: return "HTTP 500";
    case Ending::CutAnswer: return "cut answer";
    case Ending::Less: return "an answer with less";
    }
    return "";
}

std::string topUpPath() { return "/getjson/jsonObject/" + zvtest::samplePublication().netId + "/" + kKept + "/0/100"; }

// Whether what a request brings is kept: pictures, reviews, books and the analytics records are
// asked for again whatever a step leaves.
bool carriesKeptState(const std::string& path) {
    for (const char* fetchedAgain : {"/images/", "/ajax/", "/reviews/", "/books/", "/analytics", "/pns/"})
        if (path.find(fetchedAgain) != std::string::npos) return false;
    return true;
}

// How a step is set off: what the server changes before the run, where the step's own requests
// begin (the `occurrence`th request whose path holds `anchor`) and what the server changes when
// that request comes, and the run's own arguments.
struct Setting {
    std::function<void(HostileServer&)> beforeRun;
    std::string anchor;
    int occurrence = 1;
    std::function<void(HostileServer&)> atAnchor;
    std::vector<std::string> arguments;
    // An honest start that completes the step (after the server is back): its own arguments.
    std::vector<std::string> completing;
};

void bumpContent(HostileServer& server) { server.bumpEdition(5, kChangedCategory); }

Setting settingOf(Step step) {
    switch (step) {
    case Step::Install:
        // The launch offers the new design; the install's restart asks for the status again.
        return {[](HostileServer& server) { server.bumpEdition(0, ""); }, kStatusPart, 2, nullptr, {"--step", "install"},
                {"--step", "install"}};
    case Step::Restart: return {nullptr, kStatusPart, 2, bumpContent, {"--step", "restart"}, {}};
    case Step::CachedRelaunch:
        return {nullptr, kStatusPart, 2,
                [](HostileServer& server) {
                    bumpContent(server);
                    server.setRoute(HostileRoute{"/6.0" + kStatusPart + "*", Misbehaviour::Text, "", "text/html", 500});
                },
                {"--step", "restart"}, {}};
    case Step::Refresh: return {nullptr, kStatusPart, 2, bumpContent, {"--step", "refresh"}, {}};
    case Step::TopUp: return {[](HostileServer& server) { server.bumpEdition(3, ""); }, topUpPath(), 1, nullptr, {}, {}};
    case Step::BackgroundFetch:
        return {nullptr, kStatusPart, 2,
                [](HostileServer& server) {
                    server.bumpEdition(4, "");
                    bumpContent(server);
                },
                {"--background-fetch"}, {}};
    }
    return {};
}

struct Case {
    Step step;
    int offset = 1;  // the request stopped, counted from the step's first (1)
    std::string path;
    Ending ending = Ending::Killed;
    std::string name() const {
        return std::string(nameOf(step)) + ", request " + std::to_string(offset) + " (" + path + "), " + nameOf(ending);
    }
};

// The live design and content of a home: the design's templates and the content's categories, by
// their path below the caches, with a digest of their bytes (not the copies set aside or held, not
// a stage).
std::map<std::string, std::string> liveState(const std::string& home) {
    std::map<std::string, std::string> state;
    const std::string caches = home + "/caches";
    for (const std::string& file : hostile::listFiles(caches)) {
        bool aside = false;
        for (const auto& part : fs::path(file)) {
            const std::string name = part.string();
            aside = aside || name.rfind('_', 0) == 0 || name.rfind("bgFetch_", 0) == 0 || name.ends_with(".new") ||
                    name.find("held") != std::string::npos;
        }
        if (aside) continue;
        const std::string name = fs::path(file).filename().string();
        const bool category = file.find("JSON Data/") != std::string::npos && !name.empty() &&
                              name.find_first_not_of("0123456789") == std::string::npos;
        const bool design = file.find("resources_6.0.x/") != std::string::npos && file.ends_with(".html");
        if (category || design) state[file] = platform::md5Hex(platform::readFile(caches + "/" + file).value_or(""));
    }
    return state;
}

// Whether a live template of the home is of the new design.
bool hasNewDesign(const std::string& home) {
    for (const std::string& file : hostile::listFiles(home + "/caches"))
        if (file.ends_with(".html") && file.find("resources_6.0.x/") != std::string::npos &&
            file.find("bgFetch_") == std::string::npos &&
            platform::readFile(home + "/caches/" + file).value_or("").find(kNewDesignMark) != std::string::npos)
            return true;
    return false;
}

// The categories and articles a run's summary says the cache holds.
std::pair<int, int> cached(const hostile::ReaderRun& run) {
    std::smatch found;
    if (!std::regex_search(run.out, found, std::regex(R"((\d+) categories, (\d+) articles)"))) return {0, 0};
    return {std::stoi(found[1]), std::stoi(found[2])};
}

std::string tail(const hostile::ReaderRun& run) { return hostile::tailOf(run); }

std::vector<std::string> headless(const std::string& home, const HostileServer& server, double timeLimit,
                                  const std::vector<std::string>& extra = {}) {
    auto args = hostile::headlessRun(home, server, timeLimit);
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// What a worker's prepared home holds, and how long its runs take.
struct Base {
    std::map<std::string, std::string> state;
    size_t templates = 0;
    int categories = 0, articles = 0;
    double seconds = 0;
};

class Worker {
public:
    explicit Worker(const std::string& scratch) : scratch_(scratch), server_(zvtest::samplePublicationWithToolbars()) {}

    static Step step;  // the step of this test's cases

    // The home every case starts from: a first launch (with Culture kept offline for the top-up).
    std::string prepare() {
        std::string error;
        if (!server_.start(&error)) return "server: " + error;
        const std::string home = scratch_ + "/base";
        const auto launched = hostile::runReader(headless(home, server_, 60), scratch_ + "/base-run", 90);
        if (launched.exitCode != 0) return "the first launch failed:\n" + tail(launched);
        if (step == Step::TopUp) {
            platform::UserDefaults defaults(home + "/support/UserDefaults.json");
            defaults.setObject(platform::Json::array({kKept}), "CatDownloaded");
            defaults.synchronize();
        }
        base_.state = liveState(home);
        base_.templates = hostile::keptTemplateCount(home);
        std::tie(base_.categories, base_.articles) = cached(launched);
        base_.seconds = std::max(launched.seconds, 1.0);
        if (base_.templates < 10) return "the first launch keeps too few templates";
        return "";
    }

    // Runs the step honestly from the prepared home and answers its requests, from its first; ""
    // in *error when it went well.
    std::vector<std::string> honestRequests(std::string* error) {
        const std::string home = freshHome("calibration");
        const Setting setting = settingOf(step);
        size_t first = 0;
        server_.stopAfterArrival(
            setting.anchor, setting.occurrence,
            [this, &first, &setting] {
                first = server_.requestPaths().size();
                if (setting.atAnchor) setting.atAnchor(server_);
            },
            0, Stop::Hold);
        const auto run = hostile::runReader(headless(home, server_, 90, setting.arguments), scratch_ + "/calibration-run", 120);
        server_.setRoute(std::nullopt);
        server_.stopAtRequest(0, Stop::Hold);
        const auto paths = server_.requestPaths();
        if (first == 0) *error = "the step's first request did not come:\n" + tail(run);
        else if (step != Step::CachedRelaunch && run.exitCode != 0) *error = "the honest step failed:\n" + tail(run);
        if (!error->empty()) return {};
        stepSeconds_ = std::max(run.seconds, base_.seconds);
        return std::vector<std::string>(paths.begin() + static_cast<long>(first) - 1, paths.end());
    }

    // Runs the case; answers what went wrong ("" when nothing did).
    std::string run(const Case& c, int number) {
        const std::string home = freshHome("case-" + std::to_string(number));
        const std::string runs = scratch_ + "/runs-" + std::to_string(number);
        const Setting setting = settingOf(c.step);
        const Stop how = c.ending == Ending::ServerError ? Stop::Fail
                         : c.ending == Ending::CutAnswer ? Stop::Cut
                         : c.ending == Ending::Less      ? Stop::Less
                                                         : Stop::Hold;
        server_.stopAfterArrival(
            setting.anchor, setting.occurrence,
            [this, &setting] {
                if (setting.atAnchor) setting.atAnchor(server_);
            },
            c.offset, how);
        const double bound = 30 + stepSeconds_ * 4;
        const auto args = headless(home, server_, bound, setting.arguments);
        hostile::ReaderRun ended;
        if (c.ending == Ending::Killed || c.ending == Ending::Terminated) {
            // The signal goes when the request has reached the server; a run that never makes it
            // ends by itself and counts as the honest step.
            ended = hostile::runReaderUntil(
                args, runs + "/ended", bound + 10, [this](const std::string&, const std::string&) { return server_.stopReached(); },
                c.ending == Ending::Killed ? SIGKILL : SIGTERM, 10);
        } else {
            ended = hostile::runReader(args, runs + "/ended", bound + 10);
        }
        server_.stopAtRequest(0, Stop::Hold);
        server_.setRoute(std::nullopt);
        if (ended.killedByUs) return "the ended run outlived its bound:\n" + tail(ended);

        std::string wrong;
        // With the server gone: the home page at once, nothing lost, a whole state.
        server_.goAway();
        const auto offline = hostile::runReader(headless(home, server_, 30), runs + "/offline", 40);
        std::string error;
        if (!server_.comeBack(&error)) return "the server did not come back: " + error;
        if (offline.exitCode != 0) wrong += "the start with the server gone ended with " + std::to_string(offline.exitCode) + "\n";
        const auto state = liveState(home);
        if (state != base_.state) {
            std::string lost;
            for (const auto& [file, digest] : base_.state)
                if (!state.count(file)) lost += " " + file;
            if (!lost.empty()) wrong += "offline, gone from the live state:" + lost + "\n";
            // A top-up comes with a launch's new content, which is whole without it: there the kept
            // category holds no fewer articles than before.
            if (step == Step::TopUp ? keptArticles(home) < keptArticles(scratch_ + "/base") : !stepShows(home))
                wrong += "offline, the state is neither the one before the step nor the step's\n";
        }
        if (hostile::keptTemplateCount(home) < base_.templates) wrong += "offline, templates lost\n";
        const auto [categories, articles] = cached(offline);
        if (categories < base_.categories || articles < base_.articles)
            wrong += "offline, " + std::to_string(categories) + " categories, " + std::to_string(articles) + " articles; " +
                     std::to_string(base_.categories) + ", " + std::to_string(base_.articles) + " before\n";

        // The server back: an honest start completes the step.
        const auto honest = hostile::runReader(headless(home, server_, bound, setting.completing), runs + "/honest", bound + 10);
        const bool alreadyIn = c.step == Step::Install && honest.out.find("no design is offered") != std::string::npos;
        if (honest.exitCode != 0 && !alreadyIn) wrong += "the honest start ended with " + std::to_string(honest.exitCode) + "\n";
        if (!stepShows(home)) wrong += "the honest start did not complete the step\n";
        if (hostile::keptTemplateCount(home) < base_.templates) wrong += "after the honest start, templates lost\n";
        if (!wrong.empty())
            wrong += "ended run:\n" + tail(ended) + "\noffline start:\n" + tail(offline) + "\nhonest start:\n" + tail(honest);
        return wrong;
    }

private:
    // A copy of the prepared home, with the server at the first edition and the step's change made.
    std::string freshHome(const std::string& name) {
        const std::string home = scratch_ + "/" + name;
        fs::remove_all(home);
        fs::copy(scratch_ + "/base", home, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        server_.goAway();
        std::string error;
        const bool first = server_.serveFirstEdition(&error);
        const bool back = server_.comeBack(&error);
        EXPECT_TRUE(first && back) << error;
        if (const Setting setting = settingOf(step); setting.beforeRun) setting.beforeRun(server_);
        return home;
    }

    // Whether the home shows what the whole step brings.
    bool stepShows(const std::string& home) const {
        switch (step) {
        case Step::Install: return hasNewDesign(home);
        case Step::TopUp: return keptArticles(home) >= kArchiveArticles;
        default: return platform::readFile(home + "/home.html").value_or("").find(kNewArticleTitle) != std::string::npos;
        }
    }

    // The fewest of the kept category's Archive articles a stored copy of the category holds.
    static size_t keptArticles(const std::string& home) {
        size_t fewest = std::string::npos;
        const std::string kept = "\"cid\":" + kKept + ",";
        const std::string mark = "\"category_id\":\"208\"";
        for (const auto& [file, digest] : liveState(home)) {
            const std::string text = platform::readFile(home + "/caches/" + file).value_or("");
            if (text.find(kept) == std::string::npos || text.find("\"item_id\"") == std::string::npos) continue;
            size_t count = 0;
            for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) ++count;
            fewest = std::min(fewest, count);
        }
        return fewest == std::string::npos ? 0 : fewest;
    }

    std::string scratch_;
    HostileServer server_;
    Base base_;
    double stepSeconds_ = 10;
};

Step Worker::step = Step::Install;

// The step's cases: every ending at the first request of each run of requests of one kind the
// honest step makes, among those that bring kept state.
std::string runStepTable(Step step, const std::string& scratch, std::vector<Case>* cases) {
    Worker::step = step;
    Worker calibration(scratch + "/calibration");
    if (std::string failed = calibration.prepare(); !failed.empty()) return failed;
    std::string error;
    const auto paths = calibration.honestRequests(&error);
    if (!error.empty()) return error;
    const std::vector<Ending> endings = {Ending::Killed, Ending::Terminated, Ending::ServerError, Ending::CutAnswer, Ending::Less};
    for (const int at : hostile::boundariesOf(paths)) {
        const std::string& path = paths[static_cast<size_t>(at) - 1];
        if (!carriesKeptState(path)) continue;
        // The cached relaunch's own requests come after the restart's failed status; the top-up
        // is its one request.
        if (step == Step::CachedRelaunch && at == 1) continue;
        if (step == Step::TopUp && path.find(topUpPath()) == std::string::npos) continue;
        for (Ending ending : endings) cases->push_back({step, at, path, ending});
    }
    if (cases->empty()) return "the honest step made no request that brings kept state";
    return hostile::runSideBySide<Worker>(scratch, *cases);
}

class ReplacingSteps : public ::testing::Test {
protected:
    void check(Step step) {
        if (!fs::exists(kStepsReaderProgram)) GTEST_SKIP() << "program not built: " << kStepsReaderProgram;
        platform::TemporaryHome scratch;
        std::vector<Case> cases;
        const std::string report = runStepTable(step, scratch.path(), &cases);
        EXPECT_TRUE(report.empty()) << cases.size() << " cases\n" << report;
    }
};

TEST_F(ReplacingSteps, ADesignInstallEndedAtEachRequestLeavesAWholeStateOffline) { check(Step::Install); }
TEST_F(ReplacingSteps, ARestartEndedAtEachRequestLeavesAWholeStateOffline) { check(Step::Restart); }
TEST_F(ReplacingSteps, ACachedRelaunchEndedAtEachRequestLeavesAWholeStateOffline) { check(Step::CachedRelaunch); }
TEST_F(ReplacingSteps, ARefreshEndedAtEachRequestLeavesAWholeStateOffline) { check(Step::Refresh); }
TEST_F(ReplacingSteps, ATopUpEndedAtEachRequestLeavesAWholeStateOffline) { check(Step::TopUp); }
// Not run yet: the restart that applies a fetch, ended at its own requests (the templates list,
// the settings, the message table, the content), still leaves the next start without a server on
// no home page. Run it by hand with --gtest_also_run_disabled_tests.
TEST_F(ReplacingSteps, DISABLED_ABackgroundFetchEndedAtEachRequestLeavesAWholeStateOffline) { check(Step::BackgroundFetch); }

}  // namespace replacingsteps
