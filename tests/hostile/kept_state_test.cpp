// What a run makes live beside the stamps is whole, or asked for again. The built reader's headless
// run is ended at the requests of three pieces of state: the design's common bundle (on a first
// launch, and on a launch after a new design was announced, whose home has the last bundle's
// files), the top-up of a category kept offline after a new content, and a background fetch (its
// stage and the restart of its apply) after a new design and a new edition. Each is ended by
// SIGTERM, by kill -9, by its time limit (the request held), by an HTTP 500, by an answer cut in
// half and by an answer refused (a maintenance page; the top-up also by an error object and by an
// empty category while the server's list still names it). After each, one honest launch in the
// same home must hold all of it, whole: the bundle's files as an honest launch keeps them, every
// category and article of the content with the kept category topped up, the new edition on the
// home page with every template of the design.
//
// The cases run side by side, a few at a time, each worker with a server of its own.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "EndedRuns.h"
#include "HostileServer.h"
#include "ReaderProcess.h"
#include "platform/FileUtil.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/Values.h"
#include "support/SamplePublication.h"

// A namespace of its own: the test programs are compiled in groups of sources.
namespace keptstate {

namespace fs = std::filesystem;
using hostile::HostileRoute;
using hostile::HostileServer;
using hostile::Misbehaviour;
using hostile::Stop;

const std::string kKeptStateReaderProgram = std::string(ZV_BINARY_DIR) + "/zelvo-reader";
const std::string kBundlePath = "/bundle/common.zip";
const char* const kCommonFiles[] = {"css/common.css", "js/common.js"};
// Culture is kept offline; the content holds part of its articles, the top-up brings the rest.
const std::string kKept = "103";
// The edition a background fetch brings, and the article it shows on the home page.
const std::string kChangedCategory = "102";
const std::string kNewArticleTitle = "Second edition: 102";

enum class Piece { BundleFirstLaunch, BundleNewDesign, TopUp, BackgroundFetch };
enum class Ending { Terminated, Killed, TimeLimit, ServerError, CutAnswer, Refused, ErrorObject, EmptyCategory };

const char* nameOf(Piece piece) {
    switch (piece) {
    case Piece::BundleFirstLaunch: return "the bundle of a first launch";
    case Piece::BundleNewDesign: return "the bundle of a new design";
    case Piece::TopUp: return "the top-up of a kept category";
    case Piece::BackgroundFetch: return "a background fetch";
    }
    return "";
}

const char* nameOf(Ending ending) {
    switch (ending) {
    case Ending::Terminated: return "SIGTERM";
    case Ending::Killed: return "kill -9";
    case Ending::TimeLimit: return "time limit";
    case Ending::ServerError: return "HTTP 500";
    case Ending::CutAnswer: return "cut answer";
    case Ending::Refused: return "maintenance page";
    case Ending::ErrorObject: return "error object";
    case Ending::EmptyCategory: return "empty category";
    }
    return "";
}

struct Case {
    Piece piece;
    int request = 1;  // the request of the piece that is stopped, from 1 (its first request)
    Ending ending = Ending::Terminated;
    std::string name() const { return std::string(nameOf(piece)) + ", request " + std::to_string(request) + ", " + nameOf(ending); }
};

// What the honest runs of the calibration found.
struct Reference {
    std::vector<std::string> commonFiles;  // the bytes an honest launch keeps of each common file
    size_t templates = 0;                  // the design's templates a home keeps
    int categories = 0, articles = 0;      // the content with the kept category topped up
    std::vector<int> fetchRequests;        // the background fetch's request boundaries, from its cache status
    double launchSeconds = 0, fetchSeconds = 0;
};
Reference reference;

using hostile::boundariesOf;
using hostile::keptTemplateCount;
std::vector<std::string> headless(const std::string& home, const HostileServer& server, double timeLimit) {
    return hostile::headlessRun(home, server, timeLimit);
}
std::string tail(const hostile::ReaderRun& run) { return hostile::tailOf(run); }

// A resource file of the home's live resource folder (not a stage of it).
std::optional<std::string> liveResource(const std::string& home, const std::string& relative) {
    const std::string tailPath = "/resources_6.0.x/" + zvtest::samplePublication().netId + "/" + relative;
    for (const std::string& file : hostile::listFiles(home + "/caches")) {
        if (!file.ends_with(tailPath) || file.find("bgFetch_") != std::string::npos) continue;
        const std::string folder = file.substr(0, file.size() - tailPath.size());
        if (folder.find("cache_") != std::string::npos) return platform::readFile(home + "/caches/" + file);
    }
    return std::nullopt;
}

// The categories and articles a run's summary says the cache holds.
std::pair<int, int> cached(const hostile::ReaderRun& run) {
    std::smatch found;
    if (!std::regex_search(run.out, found, std::regex(R"((\d+) categories, (\d+) articles)"))) return {0, 0};
    return {std::stoi(found[1]), std::stoi(found[2])};
}

std::string topUpPath() { return "/getjson/jsonObject/" + zvtest::samplePublication().netId + "/" + kKept + "/0/100"; }

// What is missing from the home's bundle files ("" when each is as an honest launch keeps it).
std::string commonFilesWrong(const std::string& home) {
    std::string wrong;
    for (size_t i = 0; i < std::size(kCommonFiles); ++i) {
        const auto bytes = liveResource(home, kCommonFiles[i]);
        if (!bytes) wrong += std::string(kCommonFiles[i]) + " missing\n";
        else if (*bytes != reference.commonFiles[i]) wrong += std::string(kCommonFiles[i]) + " not whole\n";
    }
    return wrong;
}

class Worker {
public:
    explicit Worker(const std::string& scratch) : scratch_(scratch), server_(zvtest::samplePublicationWithToolbars()) {}

    // The home every case but a first launch starts from: a first launch, then the kept category
    // topped up after a new content. "" when it went well.
    std::string prepare(hostile::ReaderRun* first = nullptr, hostile::ReaderRun* kept = nullptr) {
        std::string error;
        if (!server_.start(&error)) return "server: " + error;
        const std::string home = scratch_ + "/base";
        const auto launched = hostile::runReader(headless(home, server_, 60), scratch_ + "/base-first", 90);
        if (launched.exitCode != 0) return "the first launch failed:\n" + tail(launched);
        {
            platform::UserDefaults defaults(home + "/support/UserDefaults.json");
            defaults.setObject(platform::Json::array({kKept}), "CatDownloaded");
            defaults.synchronize();
        }
        if (!server_.bumpEdition(3, "")) return "the new content could not be announced";
        const auto topped = hostile::runReader(headless(home, server_, 60), scratch_ + "/base-kept", 90);
        if (topped.exitCode != 0) return "the launch that tops up the kept category failed:\n" + tail(topped);
        if (first) *first = launched;
        if (kept) *kept = topped;
        return "";
    }

    // Runs the case; answers what went wrong ("" when nothing did).
    std::string run(const Case& c, int number) {
        const std::string home = scratch_ + "/case-" + std::to_string(number);
        fs::remove_all(home);
        if (c.piece != Piece::BundleFirstLaunch)
            fs::copy(scratch_ + "/base", home, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        const std::string runs = scratch_ + "/runs-" + std::to_string(number);
        if (c.piece == Piece::BundleNewDesign) server_.bumpEdition(4, "");
        if (c.piece == Piece::TopUp) server_.bumpEdition(3, "");

        const Stop how = c.ending == Ending::ServerError ? Stop::Fail
                         : c.ending == Ending::CutAnswer ? Stop::Cut
                         : c.ending == Ending::Refused   ? Stop::Refuse
                                                         : Stop::Hold;
        const bool answered = c.ending == Ending::ErrorObject || c.ending == Ending::EmptyCategory;
        if (answered) {
            const std::string body = c.ending == Ending::ErrorObject ? R"({"status":"error","message":"maintenance"})" : R"({"json":{}})";
            server_.setRoute(HostileRoute{"/6.0" + topUpPath(), Misbehaviour::Text, body});
        } else if (c.piece == Piece::BackgroundFetch) {
            // The fetch's cache status (the run's second) finds a new design and a new edition.
            server_.stopAfterArrival(
                "/cache/cacheStatus/", 2,
                [this] {
                    server_.bumpEdition(4, "");
                    server_.bumpEdition(5, kChangedCategory);
                },
                c.request, how);
        } else {
            server_.stopAfterArrival(c.piece == Piece::TopUp ? topUpPath() : kBundlePath, 1, nullptr, c.request, how);
        }

        std::vector<std::string> extra;
        if (c.piece == Piece::BackgroundFetch) extra.push_back("--background-fetch");
        const double honest = c.piece == Piece::BackgroundFetch ? reference.fetchSeconds : reference.launchSeconds;
        const double bound = 30 + honest * 4;
        const auto args = [&](double limit) {
            auto all = headless(home, server_, limit);
            all.insert(all.end(), extra.begin(), extra.end());
            return all;
        };
        // How soon SIGTERM ends a background fetch is a test of its own; here only what it leaves
        // counts, also when it has to be killed a little after the signal.
        const bool lateEndAllowed = c.piece == Piece::BackgroundFetch && c.ending == Ending::Terminated;
        hostile::ReaderRun ended;
        if (c.ending == Ending::Terminated || c.ending == Ending::Killed) {
            ended = hostile::runReaderUntil(
                args(bound), runs + "/ended", bound + 10,
                [this](const std::string&, const std::string&) { return server_.stopReached(); },
                c.ending == Ending::Killed ? SIGKILL : SIGTERM, lateEndAllowed ? 3 : 10);
        } else if (c.ending == Ending::TimeLimit) {
            // Long enough for the held request to come on a machine that runs as calibrated.
            ended = hostile::runReader(args(honest * 1.5 + 1), runs + "/ended", bound + 10);
        } else {
            ended = hostile::runReader(args(bound), runs + "/ended", bound + 10);
        }
        server_.stopAtRequest(0, Stop::Hold);
        server_.setRoute(std::nullopt);
        if (ended.killedByUs && !lateEndAllowed) return "the ended run outlived its bound:\n" + tail(ended);

        std::string wrong;
        // A new design's launch that lost its bundle keeps the files of the last one.
        if (c.piece == Piece::BundleNewDesign) {
            const std::string lost = commonFilesWrong(home);
            if (!lost.empty()) wrong += "after the ended run: " + lost;
        }
        const auto honestRun = hostile::runReader(headless(home, server_, bound), runs + "/honest", bound + 10);
        if (honestRun.exitCode != 0) wrong += "the honest launch ended with " + std::to_string(honestRun.exitCode) + "\n";
        wrong += commonFilesWrong(home);
        const size_t kept = keptTemplateCount(home);
        if (kept < reference.templates)
            wrong += std::to_string(kept) + " of the design's " + std::to_string(reference.templates) + " templates kept\n";
        const auto page = platform::readFile(home + "/home.html");
        if (!page) wrong += "no home page\n";
        else if (c.piece == Piece::BackgroundFetch && page->find(kNewArticleTitle) == std::string::npos)
            wrong += "the home page lacks the new edition\n";
        if (c.piece != Piece::BundleFirstLaunch) {
            const auto [categories, articles] = cached(honestRun);
            if (categories < reference.categories || articles < reference.articles)
                wrong += std::to_string(categories) + " categories, " + std::to_string(articles) + " articles cached; " +
                         std::to_string(reference.categories) + ", " + std::to_string(reference.articles) + " at least expected\n";
        }
        if (!wrong.empty()) wrong += "ended run:\n" + tail(ended) + "\nhonest run:\n" + tail(honestRun);
        return wrong;
    }

    HostileServer& server() { return server_; }

private:
    std::string scratch_;
    HostileServer server_;
};

std::string calibrate(const std::string& scratch) {
    Worker worker(scratch);
    hostile::ReaderRun first, kept;
    if (std::string failed = worker.prepare(&first, &kept); !failed.empty()) return failed;
    const std::string base = scratch + "/base";
    for (const char* file : kCommonFiles) {
        const auto bytes = liveResource(base, file);
        if (!bytes || bytes->empty()) return std::string("an honest launch keeps no ") + file;
        reference.commonFiles.push_back(*bytes);
    }
    reference.templates = keptTemplateCount(base);
    std::tie(reference.categories, reference.articles) = cached(kept);
    reference.launchSeconds = std::max({first.seconds, kept.seconds, 0.5});
    if (kept.log.find("category " + kKept + " kept offline is missing articles") == std::string::npos)
        return "the kept category was not topped up:\n" + tail(kept);

    // An honest background fetch after a new design and a new edition.
    const std::string home = scratch + "/fetch";
    fs::copy(base, home, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    auto& server = worker.server();
    size_t fetchStart = 0;
    server.stopAfterArrival(
        "/cache/cacheStatus/", 2,
        [&server, &fetchStart] {
            fetchStart = server.requestPaths().size();
            server.bumpEdition(4, "");
            server.bumpEdition(5, kChangedCategory);
        },
        0, Stop::Hold);
    auto args = headless(home, server, 90);
    args.push_back("--background-fetch");
    const auto fetch = hostile::runReader(args, scratch + "/fetch-run", 120);
    if (fetch.exitCode != 0 || fetchStart == 0) return "the honest background fetch failed:\n" + tail(fetch);
    if (fetch.out.find("background fetch apply: the staged data is in the live cache") == std::string::npos)
        return "the honest background fetch applied nothing:\n" + tail(fetch);
    const auto paths = server.requestPaths();
    reference.fetchRequests = boundariesOf(std::vector<std::string>(paths.begin() + static_cast<long>(fetchStart) - 1, paths.end()));
    reference.fetchSeconds = std::max(fetch.seconds, reference.launchSeconds);
    if (!commonFilesWrong(home).empty()) return "an honest background fetch loses the bundle's files:\n" + tail(fetch);
    return "";
}

TEST(KeptState, EveryEndingOfTheBundleTheTopUpAndABackgroundFetchLeavesAHomeTheNextLaunchCompletes) {
    if (!fs::exists(kKeptStateReaderProgram)) GTEST_SKIP() << "program not built: " << kKeptStateReaderProgram;
    platform::TemporaryHome scratch;
    const std::string calibrationError = calibrate(scratch.path() + "/calibration");
    ASSERT_EQ(calibrationError, "");
    ASSERT_GE(reference.templates, 10u) << "an honest first launch keeps too few templates";
    ASSERT_GT(reference.articles, 0);

    const Ending common[] = {Ending::Terminated, Ending::Killed,    Ending::TimeLimit,
                             Ending::ServerError, Ending::CutAnswer, Ending::Refused};
    std::vector<Case> cases;
    for (Ending ending : common) {
        cases.push_back({Piece::BundleFirstLaunch, 1, ending});
        cases.push_back({Piece::BundleNewDesign, 1, ending});
        cases.push_back({Piece::TopUp, 1, ending});
        for (int request : reference.fetchRequests) cases.push_back({Piece::BackgroundFetch, request, ending});
    }
    cases.push_back({Piece::TopUp, 1, Ending::ErrorObject});
    cases.push_back({Piece::TopUp, 1, Ending::EmptyCategory});

    EXPECT_EQ(hostile::runSideBySide<Worker>(scratch.path(), cases), "");
}

}  // namespace keptstate
