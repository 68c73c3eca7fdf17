// The built reader asked to end (SIGTERM, as the desktop asks at logout) at any moment of its
// work, against a server that answers every request 0.3 s late: at each phase of a cold launch,
// headless and in a window, and in the window while a document downloads, the PDF reader draws
// its first page, a gallery is open and a search is asked. Every run ends within 2 s of the
// request and in order: the window run with exit code 0 (as closing the window does), the
// headless run with its documented code; never by a signal, never hanging, and its home folder
// holds no half-written file. The same holds for a request in the program's first instants, while
// it opens the reader and begins its run.

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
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
using hostile::HostileServer;
using hostile::Misbehaviour;

const std::string kReaderProgram = std::string(ZV_BINARY_DIR) + "/zelvo-reader";
const std::string kWindowModuleFile = std::string(ZV_BINARY_DIR) + "/zelvo-reader-window.so";
// How late the server answers each request.
constexpr int kServerDelayMs = 300;
using hostile::loadStretch;
// How long a run may take to end once asked: 2 s (unloaded it ends in 0.1-0.4 s), stretched by
// what the cores explain: the last minute's load, or the other programs' threads ready to run
// while it ended, whichever is more (the test programs beside it start and end their windows and
// page engines in bursts that the load average reads only later).
double endBound(double stretch) { return 2.0 * stretch + hostile::kSanitizerSeconds; }
// How long the test waits for the end before it kills the run.
double endWait() { return endBound(2 * loadStretch()) + 8; }
// How long a run may take to reach its moment: a window launch to its home page and the page's
// ask takes 5-15 s unloaded.
double momentBound() { return 60 * loadStretch() + 4 * hostile::kSanitizerSeconds; }
// README: a headless launch that a termination request ended.
constexpr int kHeadlessTerminated = 9;

enum class Kind { Headless, Window };

struct Seen {
    const HostileServer& server;
    const std::string& out;
    const std::string& log;
};

struct Moment {
    const char* name;
    Kind kind;
    std::function<bool(const Seen&)> when;
    // What the home page asks the reader for once it has loaded (a script statement; B is the
    // content base), "" for nothing.
    std::string homePageAsks = "";
    // A route of the server that never finishes its answer.
    std::optional<HostileRoute> endless = std::nullopt;
    // The headless run may end with the launch's own outcome when the request comes as it ends.
    bool launchMayHaveEnded = false;
    // In place of `when`: this long after the start (the program's first instants, while it opens
    // the reader and begins its run).
    double atSeconds = -1;
};

std::string momentName(const ::testing::TestParamInfo<Moment>& info) {
    return std::string(info.param.kind == Kind::Window ? "Window" : "Headless") + info.param.name;
}
void PrintTo(const Moment& m, std::ostream* os) { *os << momentName({m, 0}); }

bool asked(const Seen& seen, const char* part) { return seen.server.wasAskedFor(part); }
bool logged(const Seen& seen, const char* text) {
    return seen.log.find(text) != std::string::npos || seen.out.find(text) != std::string::npos;
}

// The program's first lines: its signal handling is in place from there.
bool started(const Seen& seen) { return seen.out.find("home: ") != std::string::npos; }

const char* const kGallery =
    "go('http://appsurl/imageviewer?list=' + encodeURIComponent(B + 'apps/40374/images/gallery/photo-01.png##1600*1200##' + "
    "B + 'apps/40374/images/gallery/photo-02.png##1600*1200') + '&captions=' + encodeURIComponent('One,Two') + '&title=Photos&index=0');";
const char* const kPdf =
    "go('http://appsurl/pdf?pdfLink=' + encodeURIComponent(B + 'documents/40374/harbour-report.pdf') + "
    "'&name=Report&viewer=pdfviewer&url=' + encodeURIComponent(B + 'documents/40374/harbour-report.pdf'));";
const char* const kDocument =
    "go('http://appsurl/document/download?url=' + encodeURIComponent(B + 'documents/40374/annual-report.pdf') + "
    "'&name=annual-report.pdf&callback=docProgress&failureCallback=docFailed');";
const char* const kSearch = "go(B + 'search/40374/harbour');";

std::vector<Moment> moments() {
    std::vector<Moment> all;
    for (Kind kind : {Kind::Headless, Kind::Window}) {
        all.push_back({"AtStart", kind, started});
        all.push_back({"DuringSettings", kind, [](const Seen& s) { return asked(s, "/settings/getSettings/"); }});
        all.push_back({"DuringTemplates", kind, [](const Seen& s) { return asked(s, "getAllActiveTmpl"); }});
        all.push_back({"DuringContent", kind, [](const Seen& s) { return asked(s, "/getjson/jsonObject/"); }});
        all.push_back({"DuringPictures", kind, [](const Seen& s) { return asked(s, "/images/"); }, "", std::nullopt, true});
    }
    all.push_back({"AtTheHomePage", Kind::Headless, [](const Seen& s) { return logged(s, "appsurl/finished called for home.html"); }, "",
                   std::nullopt, true});
    all.push_back({"AtTheHomePage", Kind::Window, [](const Seen& s) { return logged(s, "[WINDOW] home page drawn"); }});
    all.push_back({"DuringADocumentDownload", Kind::Window,
                   [](const Seen& s) { return asked(s, "annual-report.pdf"); }, kDocument,
                   HostileRoute{"/6.0/documents/40374/annual-report.pdf", Misbehaviour::Trickle, "", "application/pdf"}});
    all.push_back({"DuringAPdfPage", Kind::Window, [](const Seen& s) { return logged(s, "[READER] "); }, kPdf});
    all.push_back({"WithAGalleryOpen", Kind::Window, [](const Seen& s) { return logged(s, "title: 1 of 2") && asked(s, "photo-01.png"); }, kGallery});
    all.push_back({"DuringASearch", Kind::Window, [](const Seen& s) { return asked(s, "/search/40374/"); }, kSearch});
    const std::pair<const char*, double> firstInstants[] = {{"At10ms", 0.01},   {"At20ms", 0.02},   {"At40ms", 0.04},
                                                            {"At80ms", 0.08},   {"At150ms", 0.15}, {"At250ms", 0.25},
                                                            {"At400ms", 0.4},   {"At600ms", 0.6}};
    for (Kind kind : {Kind::Headless, Kind::Window})
        for (const auto& [name, seconds] : firstInstants) all.push_back({name, kind, nullptr, "", std::nullopt, false, seconds});
    return all;
}

// The sample publication whose home page asks for `statement` once it has loaded. The page sends
// its own commands one at a time (the engine starts only the last of location changes made close
// together); `go` adds the statement's address to the page's own queue.
sampleserver::Publication publicationAsking(const std::string& statement) {
    sampleserver::Publication publication = zvtest::samplePublication();
    if (statement.empty()) return publication;
    const std::string script =
        "<script>function go(u) { if (window.oTmpl && oTmpl.go) oTmpl.go(u); else location.href = u; }"
        "window.addEventListener('load', function () { setTimeout(function () { var B = '" +
        std::string(sampleserver::kServerPlaceholder) + "/6.0/'; " + statement + " }, 300); });</script>";
    for (auto* kinds : {&publication.templates, &publication.phoneTemplates})
        for (auto& entry : (*kinds)["categories"]) entry.body += script;
    return publication;
}

// The files of `home` that a write cut short would leave: temporary files (by the program's own
// rule, the one its next start clears them by) and JSON that does not read.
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

class ReaderAskedToEnd : public ::testing::TestWithParam<Moment> {
protected:
    void SetUp() override {
        if (!fs::exists(kReaderProgram)) GTEST_SKIP() << "program not built: " << kReaderProgram;
        if (GetParam().kind == Kind::Window) {
            if (!fs::exists(kWindowModuleFile)) GTEST_SKIP() << "the window module is not built";
            if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
        }
        server_ = std::make_unique<HostileServer>(publicationAsking(GetParam().homePageAsks));
        std::string error;
        ASSERT_TRUE(server_->start(&error)) << error;
        server_->setDelay(kServerDelayMs);
        if (GetParam().endless) server_->setRoute(*GetParam().endless);
    }

    std::unique_ptr<HostileServer> server_;
    platform::TemporaryHome scratch_;
};

TEST_P(ReaderAskedToEnd, EndsInOrderWithinTwoSeconds) {
    const Moment& moment = GetParam();
    const std::string home = scratch_.path() + "/home";
    std::vector<std::string> args = {"--home", home, "--server", server_->domainURL()};
    if (moment.kind == Kind::Headless) args.insert(args.begin(), {"--headless", "--time-limit", "120"});
    const unsigned long long memory = moment.kind == Kind::Window ? RLIM_INFINITY : 2ULL << 30;
    const auto run =
        moment.atSeconds >= 0
            ? hostile::runReaderSignalledAfter(args, scratch_.path() + "/run", moment.atSeconds, SIGTERM, endWait(), memory)
            : hostile::runReaderUntil(
                  args, scratch_.path() + "/run", momentBound(),
                  [&](const std::string& out, const std::string& log) { return moment.when(Seen{*server_, out, log}); },
                  SIGTERM, endWait(), memory);
    const std::string shown = run.out + run.log.substr(run.log.size() > 6000 ? run.log.size() - 6000 : 0);
    ASSERT_TRUE(run.signalled) << "the moment never came\n" << shown;
    EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal << "\n" << shown;
    EXPECT_FALSE(run.killedByUs) << "still running " << run.secondsToEnd << " s after the request\n" << shown;
    const double minute = loadStretch();
    const double stretch = std::max(minute, run.stretchDuringEnd);
    EXPECT_LE(run.secondsToEnd, endBound(stretch))
        << "the load stretched the end " << stretch << " times (the last minute's load " << minute << ", the ready threads while it ended "
        << run.stretchDuringEnd << ")\n" << shown;
    if (moment.kind == Kind::Window) {
        EXPECT_EQ(run.exitCode, 0) << shown;
    } else if (moment.launchMayHaveEnded) {
        EXPECT_TRUE(run.exitCode == kHeadlessTerminated || run.exitCode == 0) << "exit code " << run.exitCode << "\n" << shown;
    } else {
        EXPECT_EQ(run.exitCode, kHeadlessTerminated) << shown;
        EXPECT_NE(run.out.find("launch failed (terminated)"), std::string::npos) << shown;
    }
    EXPECT_EQ(halfWrittenFiles(home), std::vector<std::string>{}) << shown;
}

INSTANTIATE_TEST_SUITE_P(Moments, ReaderAskedToEnd, ::testing::ValuesIn(moments()), momentName);

}  // namespace
