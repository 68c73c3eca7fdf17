// What a step replaces stays the committed state until the step commits. A running reader at its
// home page (in virtual time, against the local platform server) runs each step that replaces
// kept state — a design install, a restart from scratch, the cached relaunch after a failed
// restart, the page's Refresh — and is interrupted at each of its requests (the first of every run
// of requests of one kind): killed there (kill -9 or SIGTERM leave the home as it is on disk when
// the request is out), answered with a 500, or answered with a cut body. After each, a start with
// the server gone must reach its home page at once on a whole state: the design's templates and
// the content as they were before the step, or as an honest step leaves them.

#include "foreground_fixture.h"

#include "core/ZVCommitPoint.h"
#include "networking/ZLUserDrivenDesignUpdater.h"
#include "platform/ui/HeadlessWebView.h"
#include "support/RequestBoundaries.h"

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace keptuntilcommit {

namespace fs = std::filesystem;

enum class Step { Install, Restart, CachedRelaunch, Refresh };
enum class Ending { Killed, ServerError, CutAnswer };

// The cache status's requests begin so.
constexpr const char* kCacheStatusPrefix = "/6.0/cache/cacheStatus/";

const char* nameOf(Step step) {
    switch (step) {
    case Step::Install: return "design install";
    case Step::Restart: return "restart";
    case Step::CachedRelaunch: return "cached relaunch";
    case Step::Refresh: return "Refresh";
    }
    return "";
}

const char* nameOf(Ending ending) {
    switch (ending) {
    case Ending::Killed: return "killed";
    case Ending::ServerError: return "HTTP 500";
    case Ending::CutAnswer: return "cut answer";
    }
    return "";
}

// Whether what a request brings is kept: the settings, the message table, the cache status, the
// content, the design and its bundle. Pictures, reviews, books and the analytics records are
// asked for again whatever a step leaves.
bool carriesKeptState(const std::string& path) {
    for (const char* fetchedAgain : {"/images/", "/ajax/", "/reviews/", "/books/"})
        if (path.find(fetchedAgain) != std::string::npos) return false;
    return true;
}

// The live design and content of the home: the design's templates, the content's skeleton and
// its categories, with their bytes (not the copies set aside, not a stage). What a launch asks for
// anew each time (favourites, custom content, pictures) is no part of it.
std::map<std::string, std::string> liveState() {
    std::map<std::string, std::string> state;
    const std::string root = platform::Paths::cachesDirectory();
    const std::string skeleton = ZVCache::sharedCache().cachePathForURL(kJsonStoredPath, ZVCacheDirectoryJSONData).value_or("");
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file()) continue;
        const std::string path = it->path().string();
        if (path.find("/_") != std::string::npos || path.find("bgFetch_") != std::string::npos || path.find(".new/") != std::string::npos)
            continue;
        const std::string name = it->path().filename().string();
        const bool category = path.find("/JSON Data/") != std::string::npos && name.find_first_not_of("0123456789") == std::string::npos;
        const bool design = path.find("/resources_6.0.x/") != std::string::npos && path.ends_with(".html");
        if (category || design || path == skeleton) state[path.substr(root.size())] = platform::readFile(path).value_or("");
    }
    return state;
}

// The files in which `found` differs from `expected`, by name: "+" one more, "-" one missing, "~"
// other bytes.
std::string filesDiffering(const std::map<std::string, std::string>& expected, const std::map<std::string, std::string>& found) {
    std::string text;
    for (const auto& [path, bytes] : found) {
        const auto it = expected.find(path);
        if (it == expected.end()) text += " +" + path;
        else if (it->second != bytes) {
            const auto at = std::mismatch(it->second.begin(), it->second.end(), bytes.begin(), bytes.end());
            const size_t from = static_cast<size_t>(at.first - it->second.begin());
            const size_t start = from > 40 ? from - 40 : 0;
            text += " ~" + path + " [at " + std::to_string(from) + ": \"" + it->second.substr(start, 80) + "\" / \"" + bytes.substr(start, 80) + "\"]";
        }
    }
    for (const auto& [path, bytes] : expected)
        if (!found.count(path)) text += " -" + path;
    return text.empty() ? "none" : text;
}

// Copies the files of `from` into `to` (emptied first). A file the reader replaces meanwhile is
// copied as it is then; one removed meanwhile is left out, as a kill at that moment leaves it.
void copyHome(const std::string& from, const std::string& to) {
    std::error_code error;
    fs::remove_all(to, error);
    fs::create_directories(to, error);
    for (auto it = fs::recursive_directory_iterator(from, error); !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code step;
        const fs::path target = fs::path(to) / fs::relative(it->path(), from, step);
        const auto status = it->symlink_status(step);
        if (step) continue;
        if (fs::is_directory(status)) fs::create_directories(target, step);
        else if (fs::is_symlink(status)) fs::copy_symlink(it->path(), target, step);
        else fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, step);
    }
}

// Empties `home` and puts the files of `saved` in it.
void putBack(const std::string& saved, const std::string& home) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(home, error)) fs::remove_all(entry.path(), error);
    for (const auto& entry : fs::directory_iterator(saved, error))
        fs::copy(entry.path(), fs::path(home) / entry.path().filename(), fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
}

}  // namespace keptuntilcommit

using namespace keptuntilcommit;
using namespace foregroundtest;

class KeptUntilCommitTest : public ForegroundTest {
protected:
    std::string scratch() const { return scratchFolder; }

    void SetUp() override {
        ForegroundTest::SetUp();
        // Beside this test's own home (made by the set-up), never beside the user's: two runs at
        // once must not share it.
        scratchFolder = platform::Paths::homeRoot() + ".scratch";
    }
    std::string home() const { return platform::Paths::homeRoot(); }

    // The published edition the reader's home was launched on, served again on the same port.
    void serveFirstEdition() {
        const int port = server->port();
        publication = firstEdition;
        startServer(port);
    }

    // A reader launched on the saved home, at its home page, with the server's first edition.
    bool launchOnSavedHome() {
        serveFirstEdition();
        newProcess();
        putBack(scratch() + "/base", home());
        newProcess();
        launch();
        if (!runToHomePage()) return false;
        settle();
        return true;
    }

    // Runs `step` from its beginning: what the server changes first, then `arm` (the interruption
    // of the case), then what sets the step off. Sets `requestsBefore` to the number of requests
    // the server had when the step began.
    ::testing::AssertionResult begin(Step step, const std::function<void()>& arm, size_t* requestsBefore) {
        if (step == Step::Install) {
            // The prompt comes with the foreground's own requests: the step begins at Install.
            bump(0);
            backgroundAndForeground();
            if (!runUntil([] { return ZLUserDrivenDesignUpdater::shared().versionUpdateDailogDisplayed(); }))
                return ::testing::AssertionFailure() << "no design prompt";
            settle();
            *requestsBefore = server->requests().size();
            arm();
            auto prompt = platform::AlertView::topAlert();
            if (!prompt || !prompt->pressButtonAtIndex(0)) return ::testing::AssertionFailure() << "the prompt has no Install";
            return ::testing::AssertionSuccess();
        }
        bump(5, "101");
        // The cached relaunch follows a restart whose cache status fails.
        if (step == Step::CachedRelaunch) server->addRouteKnob({.path = kCacheStatusPrefix + std::string("*"), .status = 500, .times = 1});
        arm();
        *requestsBefore = server->requests().size();
        if (step != Step::Refresh) {
            delegate().requestPageFromStarting();
            return ::testing::AssertionSuccess();
        }
        auto* page = top() ? dynamic_cast<platform::HeadlessWebView*>(top()->currentPageWebView()) : nullptr;
        if (!page) return ::testing::AssertionFailure() << "no page to refresh";
        page->simulatePageLoad("http://appsurl/refresh?type=1&tab=all&callback=homeRefreshed");
        return ::testing::AssertionSuccess();
    }

    void TearDown() override {
        ForegroundTest::TearDown();
        std::error_code error;
        fs::remove_all(scratchFolder, error);
    }

    // Lets the step run to its end, as far as virtual time goes.
    void runStepOut() {
        runUntil([] { return false; }, 90);
        settle();
    }

    // The paths of the requests since `from`.
    std::vector<std::string> pathsSince(size_t from) const {
        std::vector<std::string> paths;
        const auto all = server->requests();
        for (size_t i = from; i < all.size(); ++i) paths.push_back(all[i].path);
        return paths;
    }

    // A start with the server gone: its home page, at once, and the live state it has.
    ::testing::AssertionResult startOffline(std::map<std::string, std::string>* state) {
        server->stop();
        newProcess();
        launch();
        if (!runToHomePage()) return ::testing::AssertionFailure() << "no home page offline";
        settle();
        // A new design not installed stays on offer; nothing else is said.
        for (const auto& alert : platform::AlertView::visibleAlerts())
            if (!ZLUserDrivenDesignUpdater::shared().versionUpdateDailogDisplayed() || alert != platform::AlertView::topAlert())
                return ::testing::AssertionFailure() << "the offline start shows \"" << alert->title() << "\"";
        *state = liveState();
        return ::testing::AssertionSuccess();
    }

    sampleserver::Publication firstEdition;
    std::string scratchFolder;
};

TEST_F(KeptUntilCommitTest, EveryStepInterruptedAtEveryRequestLeavesAWholeStateOffline) {
    firstEdition = publication;
    copyHome(home(), scratch() + "/base");
    const auto before = liveState();
    ASSERT_FALSE(before.empty());

    // The honest steps: their requests, and the state each leaves.
    struct Calibrated {
        std::vector<std::string> paths;
        std::map<std::string, std::string> after;
    };
    std::map<Step, Calibrated> honest;
    const Step steps[] = {Step::Install, Step::Restart, Step::CachedRelaunch, Step::Refresh};
    for (Step step : steps) {
        SCOPED_TRACE(nameOf(step));
        ASSERT_TRUE(launchOnSavedHome());
        size_t from = 0;
        ASSERT_TRUE(begin(step, [] {}, &from));
        runStepOut();
        EXPECT_FALSE(ZVCommitPoint::isOpen()) << "the step left its stamps staged";
        EXPECT_FALSE(ZVCommitPoint::isHeld()) << "the step left its copy held";
        honest[step].paths = pathsSince(from);
        ASSERT_TRUE(startOffline(&honest[step].after));
    }
    EXPECT_NE(honest[Step::Install].after, before) << "the install brought no new design";
    EXPECT_NE(honest[Step::Restart].after, before) << "the restart brought no new edition";
    EXPECT_NE(honest[Step::Refresh].after, before) << "the Refresh brought no new edition";

    struct Case {
        Step step;
        std::string path;
        int earlier;  // requests of the same path the step made before
        Ending ending;
    };
    std::vector<Case> cases;
    for (Step step : steps) {
        const auto& paths = honest[step].paths;
        // The cached relaunch's own requests come after the restart's failed status.
        size_t first = 0;
        if (step == Step::CachedRelaunch)
            while (first < paths.size() && !paths[first].starts_with(kCacheStatusPrefix)) ++first;
        first = std::min(first + (step == Step::CachedRelaunch), paths.size());
        const std::vector<std::string> own(paths.begin() + static_cast<long>(first), paths.end());
        for (const int at : zvtest::requestBoundariesOf(own)) {
            const size_t i = paths.size() - own.size() + static_cast<size_t>(at) - 1;
            if (!carriesKeptState(paths[i])) continue;
            const int earlier = static_cast<int>(std::count(paths.begin(), paths.begin() + static_cast<long>(i), paths[i]));
            for (Ending ending : {Ending::Killed, Ending::ServerError, Ending::CutAnswer})
                cases.push_back({step, paths[i], earlier, ending});
        }
    }

    std::string failures;
    for (const Case& c : cases) {
        const std::string name = std::string(nameOf(c.step)) + " at " + c.path + " (" + std::to_string(c.earlier) + " before), " +
                                 nameOf(c.ending);
        // By hand: only the cases whose name holds this text.
        if (const char* only = std::getenv("ZV_KEPT_ONLY"); only && name.find(only) == std::string::npos) continue;
        SCOPED_TRACE(name);
        ASSERT_TRUE(launchOnSavedHome());
        platform::LogCapture log;
        size_t from = 0;
        sampleserver::RouteKnob knob{.path = c.path, .times = 1, .skip = c.earlier};
        if (c.ending == Ending::Killed) knob.delayMs = 600000;
        if (c.ending == Ending::ServerError) knob.status = 500;
        if (c.ending == Ending::CutAnswer) knob.bodyBytes = 1;
        ASSERT_TRUE(begin(c.step, [&] { server->addRouteKnob(knob); }, &from));
        if (c.ending == Ending::Killed) {
            // The home as it is on disk once the request is out is what a kill there leaves: it is
            // copied while the request is held (the reader may wait for it on its main thread),
            // and only then the server goes.
            std::atomic<bool> copied{false}, watcherDone{false};
            std::thread watcher([&] {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
                while (std::chrono::steady_clock::now() < until) {
                    const auto paths = pathsSince(from);
                    if (std::count(paths.begin(), paths.end(), c.path) > c.earlier) {
                        copyHome(home(), scratch() + "/killed");
                        copied = true;
                        break;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                server->stop();
                watcherDone = true;
            });
            for (int turn = 0; turn < 600 && !copied && !watcherDone; ++turn) loop->runUntil([&] { return copied || watcherDone; }, 0.05);
            watcher.join();
            // A request this run did not make (the pictures' order, a page's own call) leaves the
            // step ended by the server going: that end is checked instead.
            if (copied) {
                newProcess();
                putBack(scratch() + "/killed", home());
            }
        } else {
            runStepOut();
        }
        std::map<std::string, std::string> state;
        const auto offline = startOffline(&state);
        std::string wrong;
        if (!offline) wrong = offline.message();
        else if (state != before && state != honest[c.step].after)
            wrong = "the state is neither the one before the step nor the step's (against before: " + filesDiffering(before, state) +
                    "; against the step's: " + filesDiffering(honest[c.step].after, state) + ")";
        if (!wrong.empty()) failures += name + ": " + wrong + "\n" + lastLines(log, 25) + "----\n";
    }
    EXPECT_EQ(failures, "") << cases.size() << " cases";
}
