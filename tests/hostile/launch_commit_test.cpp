// A launch is kept whole or not at all. The built reader's headless launch is ended at each of its
// request boundaries in turn (the first request of every run of requests of one kind, as an honest
// launch makes them) — a first launch, and a launch over a kept cache after the server announced
// a changed category — by SIGTERM, by kill -9, by its time limit (the request held), by an HTTP 500
// and by an answer cut in half. After each, one honest launch in the same home must reach the home
// page with every template of the design kept, and (after the announced change) the category's
// new article on it: nothing the ended launch left behind may claim to be current when it is not.
//
// The cases run side by side, a few at a time, each worker with a server of its own (the cache
// knows its files by the server's address, so a worker's homes all belong to its server).

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "EndedRuns.h"
#include "HostileServer.h"
#include "ReaderProcess.h"
#include "platform/FileUtil.h"
#include "platform/Paths.h"
#include "support/SamplePublication.h"

// A namespace of its own: the test programs are compiled in groups of sources.
namespace launchcommit {

namespace fs = std::filesystem;
using hostile::HostileServer;
using hostile::Stop;

const std::string kCommitReaderProgram = std::string(ZV_BINARY_DIR) + "/zelvo-reader";
// The change the server announces before the warm launch, and the article it brings.
constexpr int kChangedTab = 5;
const std::string kChangedCategory = "102";
const std::string kNewArticleTitle = "Second edition: 102";

enum class Ending { Terminated, Killed, TimeLimit, ServerError, CutAnswer };

const char* nameOf(Ending ending) {
    switch (ending) {
    case Ending::Terminated: return "SIGTERM";
    case Ending::Killed: return "kill -9";
    case Ending::TimeLimit: return "time limit";
    case Ending::ServerError: return "HTTP 500";
    case Ending::CutAnswer: return "cut answer";
    }
    return "";
}

struct Case {
    bool warm = false;  // a launch over the kept cache of a first launch, after the announced change
    int request = 0;    // the request of the launch that is stopped, from 1
    Ending ending = Ending::Terminated;
    std::string name() const {
        return std::string(warm ? "warm" : "first") + " launch, request " + std::to_string(request) + ", " + nameOf(ending);
    }
};

double honestLaunchSeconds = 0;
// The design's templates an honest first launch keeps.
size_t designTemplateCount = 0;

std::vector<std::string> headless(const std::string& home, const HostileServer& server, double timeLimit) {
    return hostile::headlessRun(home, server, timeLimit);
}

std::string tail(const hostile::ReaderRun& run) { return hostile::tailOf(run); }

using hostile::boundariesOf;
using hostile::keptTemplateCount;

// One worker: a server of its own, the home of a finished first launch against it, and then the
// announced change that every warm launch of this worker starts from.
class Worker {
public:
    explicit Worker(const std::string& scratch) : scratch_(scratch), server_(zvtest::samplePublicationWithToolbars()) {}

    // The first launch whose home the warm cases start from; "" when it went well.
    std::string prepare() {
        std::string error;
        if (!server_.start(&error)) return "server: " + error;
        const std::string home = scratch_ + "/base";
        const auto run = hostile::runReader(headless(home, server_, 60), scratch_ + "/base-run", 90);
        if (run.exitCode != 0) return "the first launch failed:\n" + tail(run);
        if (!server_.bumpEdition(kChangedTab, kChangedCategory)) return "the change could not be announced";
        return "";
    }

    // Runs the case; answers what went wrong ("" when nothing did).
    std::string run(const Case& c, int number) {
        const std::string home = scratch_ + "/case-" + std::to_string(number);
        fs::remove_all(home);
        if (c.warm) fs::copy(scratch_ + "/base", home, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        const std::string runs = scratch_ + "/runs-" + std::to_string(number);
        const Stop how = c.ending == Ending::ServerError ? Stop::Fail : c.ending == Ending::CutAnswer ? Stop::Cut : Stop::Hold;
        server_.stopAtRequest(c.request, how);
        const double bound = 30 + honestLaunchSeconds * 4;
        hostile::ReaderRun ended;
        if (c.ending == Ending::Terminated || c.ending == Ending::Killed) {
            ended = hostile::runReaderUntil(
                headless(home, server_, bound), runs + "/ended", bound + 10,
                [this](const std::string&, const std::string&) { return server_.stopReached(); },
                c.ending == Ending::Killed ? SIGKILL : SIGTERM, 10);
        } else if (c.ending == Ending::TimeLimit) {
            // Long enough for the held request to come on a machine that launches as calibrated.
            ended = hostile::runReader(headless(home, server_, honestLaunchSeconds * 1.5 + 1), runs + "/ended", bound + 10);
        } else {
            ended = hostile::runReader(headless(home, server_, bound), runs + "/ended", bound + 10);
        }
        server_.stopAtRequest(0, Stop::Hold);
        if (ended.killedByUs) return "the ended launch outlived its bound:\n" + tail(ended);

        const auto honest = hostile::runReader(headless(home, server_, bound), runs + "/honest", bound + 10);
        std::string wrong;
        if (honest.exitCode != 0) wrong += "the honest launch ended with " + std::to_string(honest.exitCode) + "\n";
        const size_t kept = keptTemplateCount(home);
        if (kept < designTemplateCount)
            wrong += std::to_string(kept) + " of the design's " + std::to_string(designTemplateCount) + " templates kept\n";
        const auto page = platform::readFile(home + "/home.html");
        if (!page) wrong += "no home page\n";
        else if (c.warm && page->find(kNewArticleTitle) == std::string::npos) wrong += "the home page lacks the new edition\n";
        if (!wrong.empty()) wrong += "ended run:\n" + tail(ended) + "\nhonest run:\n" + tail(honest);
        return wrong;
    }

    HostileServer& server() { return server_; }

private:
    std::string scratch_;
    HostileServer server_;
};

// The requests an honest launch makes (first, and warm after the change), and how long it takes.
struct Calibration {
    std::vector<int> first;
    std::vector<int> warm;
    double seconds = 0;
    size_t templates = 0;
};

std::optional<Calibration> calibrate(const std::string& scratch, std::string* error) {
    Worker worker(scratch);
    if (std::string failed = worker.prepare(); !failed.empty()) {
        *error = failed;
        return std::nullopt;
    }
    Calibration found;
    found.first = boundariesOf(worker.server().requestPaths());
    found.templates = keptTemplateCount(scratch + "/base");
    const std::string home = scratch + "/warm";
    fs::copy(scratch + "/base", home, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    const size_t before = worker.server().requestPaths().size();
    const auto warm = hostile::runReader(headless(home, worker.server(), 60), scratch + "/warm-run", 90);
    if (warm.exitCode != 0) {
        *error = "the warm launch failed:\n" + tail(warm);
        return std::nullopt;
    }
    const auto all = worker.server().requestPaths();
    found.warm = boundariesOf(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()));
    found.seconds = std::max(warm.seconds, 0.5);
    const auto page = platform::readFile(home + "/home.html");
    if (!page || page->find(kNewArticleTitle) == std::string::npos) {
        *error = "an honest warm launch does not show the new edition";
        return std::nullopt;
    }
    return found;
}

TEST(LaunchCommit, EveryEndingAtEveryRequestLeavesAHomeTheNextLaunchCompletes) {
    if (!fs::exists(kCommitReaderProgram)) GTEST_SKIP() << "program not built: " << kCommitReaderProgram;
    platform::TemporaryHome scratch;
    std::string error;
    const auto calibration = calibrate(scratch.path() + "/calibration", &error);
    ASSERT_TRUE(calibration) << error;
    honestLaunchSeconds = calibration->seconds;
    designTemplateCount = calibration->templates;
    ASSERT_GE(designTemplateCount, 10u) << "an honest first launch keeps too few templates";

    std::vector<Case> cases;
    for (Ending ending : {Ending::Terminated, Ending::Killed, Ending::TimeLimit, Ending::ServerError, Ending::CutAnswer}) {
        for (int request : calibration->first) cases.push_back({false, request, ending});
        for (int request : calibration->warm) cases.push_back({true, request, ending});
    }

    EXPECT_EQ(hostile::runSideBySide<Worker>(scratch.path(), cases), "");
}

}  // namespace launchcommit
