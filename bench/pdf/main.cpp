// Benchmark: the PDF reader's time to the first page of a large document, cold (no record, no
// thumbnails: the first open) and warm (the record and thumbnail folder a cold open left), against
// the PDF library alone opening the file and drawing page 1 at the same size; then the resident
// memory while paging through the whole document, against the library alone keeping the same
// three pages.
//
// Every measurement runs in a new process (this program started again with --child), so that
// fonts, caches and allocations of one run never help the next; cold, warm and the library take
// turns round by round, and each round's ratio is its own.
//
//   bench_pdf [--pages N] [--rounds R] [--view WxH] [--keep DIR]

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Ways.h"
#include "support/PDFFixtures.h"

// Drives the benchmark and also serves as its own child process: `main` takes the child branch
// when --child is given and otherwise writes a test document, starts the measurements and prints
// two tables. A measurement travels as text, from the structs in Ways.h through the line
// `runChild` prints and the pipe `spawnChild` reads, to string fields that `main` picks by
// position. The print formats in `runChild` and the indexes in `main` therefore have to change
// together. Children run one after another, since `spawnChild` returns only once its child has
// exited. A failed measurement ends the whole run through `fail`, so the tables hold complete
// rounds only.
extern char** environ;

namespace fs = std::filesystem;
using benchpdf::ViewSize;

namespace {

using Clock = std::chrono::steady_clock;

// Exits with 2, while a child whose measurement failed returns 1 from `runChild`.
[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "bench_pdf: %s\n", why.c_str());
    std::exit(2);
}

double minimum(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

// Takes a copy because sorting would otherwise disturb the caller's round order. An even count
// averages the middle two: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and gives 2.5.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

ViewSize parseView(const std::string& text) {
    ViewSize view;
    if (std::sscanf(text.c_str(), "%lfx%lf", &view.width, &view.height) != 2 || view.width < 1 || view.height < 1)
        fail("--view takes WIDTHxHEIGHT in points, for example 1280x1024");
    return view;
}

// Drops fractions, so a child given this text measures 1280x1024 when the driver was asked for
// 1280.9x1024. `parseView` refuses sides below 1, so the cut never yields 0.
std::string viewText(ViewSize view) {
    return std::to_string(int(view.width)) + "x" + std::to_string(int(view.height));
}

// ---- the child: one measurement, one line on standard output ----

int runChild(const std::string& what, const std::string& file, const std::string& home, ViewSize view) {
    if (what == "reader-first" || what == "poppler-first") {
        const auto r = what == "reader-first" ? benchpdf::readerFirstPage(file, home, view)
                                              : benchpdf::popplerFirstPage(file, view);
        if (!r.ok) {
            std::printf("fail %s\n", r.why.c_str());
            return 1;
        }
        // `main` reads these by position: field 0 is the milliseconds, field 1 the resident KB.
        std::printf("ok %.3f %ld\n", r.ms, r.residentKB);
        return 0;
    }
    if (what == "reader-paging" || what == "poppler-paging") {
        const auto r = what == "reader-paging" ? benchpdf::readerPaging(file, home, view)
                                               : benchpdf::popplerPaging(file, view);
        if (!r.ok) {
            std::printf("fail %s\n", r.why.c_str());
            return 1;
        }
        // Six fields, again read by position: 0 pages, 1 ms per page, then the KB at start, after
        // page 1, at peak and at the end.
        std::printf("ok %d %.3f %ld %ld %ld %ld\n", r.pages, r.msPerPage, r.startKB, r.firstKB, r.peakKB, r.endKB);
        return 0;
    }
    // Goes to standard error because standard output is the pipe the driver searches for the
    // answer.
    std::fprintf(stderr, "bench_pdf: unknown child task %s\n", what.c_str());
    return 2;
}

// ---- the driver ----

struct ChildRun {
    std::vector<std::string> fields;  // after "ok"
    double processMs = 0;             // the whole child, start to exit
};

ChildRun spawnChild(const std::string& what, const std::string& file, const std::string& home, ViewSize view) {
    // /proc/self/exe starts this same binary wherever it lies and whatever name it was called by.
    std::vector<std::string> args = {"/proc/self/exe", "--child", what, "--file", file, "--home", home,
                                     "--view", viewText(view)};
    std::vector<char*> argv;
    // `argv` points into the strings of `args`, so `args` must stay alive and unchanged until the
    // spawn. The closing null marks the end of the list.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) fail("no pipe for a child");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) fail("cannot start a child");
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its own write end, or the read loop below would never see end of file
    // and would hang after the child exits.
    close(out[1]);
    std::string text;
    char buffer[512];
    // Draining the pipe before `waitpid` matters: a child with more log output than the pipe holds
    // would block on writing while the parent waited for its exit.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ChildRun run;
    // Taken after `waitpid`, so it also covers process start, library loading and teardown, which
    // the child's own figure leaves out.
    run.processMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // The child's own log lines come before its answer: the answer is the last line.
    std::istringstream lines(text);
    std::string line, last;
    while (std::getline(lines, line))
        if (line.rfind("ok ", 0) == 0 || line.rfind("fail ", 0) == 0) last = line;
    // An "ok" line alone is not enough: a child that answers and then crashes while shutting down
    // still counts as failed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || last.rfind("ok ", 0) != 0)
        fail(what + " failed: " + (last.empty() ? "no answer (status " + std::to_string(status) + ")" : last));
    // Skips the three characters of "ok ", so "ok 412.500 90112" becomes the fields "412.500" and
    // "90112".
    std::istringstream words(last.substr(3));
    for (std::string word; words >> word;) run.fields.push_back(word);
    return run;
}

std::string mib(long kb) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", double(kb) / 1024.0);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    int pages = 500;
    int rounds = 5;
    ViewSize view;
    std::string child, file, home, keep;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves `i` on to the value it returns, so the loop's own step then lands on the next
        // option.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) fail(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--pages") pages = std::atoi(value().c_str());
        else if (arg == "--rounds") rounds = std::atoi(value().c_str());
        else if (arg == "--view") view = parseView(value());
        else if (arg == "--keep") keep = value();
        else if (arg == "--child") child = value();
        else if (arg == "--file") file = value();
        else if (arg == "--home") home = value();
        else fail("unknown option " + arg + " (--pages N, --rounds R, --view WxH, --keep DIR)");
    }
    // Comes before any folder or document is made: a child works on the paths it was given and
    // prints nothing but its answer.
    if (!child.empty()) return runChild(child, file, home, view);
    if (pages < 1 || rounds < 1) fail("--pages and --rounds take a number above 0");

    const fs::path work = keep.empty() ? fs::temp_directory_path() / ("bench_pdf." + std::to_string(getpid()))
                                       : fs::path(keep);
    fs::create_directories(work);
    const std::string pdf = (work / "report.pdf").string();
    const auto made = Clock::now();
    if (!zvtest::writeTextPagesPDF(pdf, pages)) fail("cairo did not write the document");
    std::printf("document: %d pages of text (A4), %.1f MB, made in %.0f ms; view %s points\n", pages,
                double(fs::file_size(pdf)) / 1e6,
                std::chrono::duration<double, std::milli>(Clock::now() - made).count(), viewText(view).c_str());

    std::vector<double> cold, warm, library, coldRatio, warmRatio, coldProcess, warmProcess, libraryProcess;
    long coldKB = 0, warmKB = 0, libraryKB = 0;
    for (int round = 0; round < rounds; ++round) {
        const std::string roundHome = (work / ("home-" + std::to_string(round))).string();
        // Emptying the home is what makes the first run cold, which matters with --keep, where an
        // earlier benchmark may have left records here.
        fs::remove_all(roundHome);
        fs::create_directories(roundHome);
        const ChildRun c = spawnChild("reader-first", pdf, roundHome, view);
        // Must follow the cold run and share its home, because the record that run left is what
        // makes this one warm.
        const ChildRun w = spawnChild("reader-first", pdf, roundHome, view);
        const ChildRun p = spawnChild("poppler-first", pdf, roundHome, view);
        const double cms = std::stod(c.fields[0]), wms = std::stod(w.fields[0]), pms = std::stod(p.fields[0]);
        cold.push_back(cms);
        warm.push_back(wms);
        library.push_back(pms);
        // Divided within the round, so a slow spell of the machine weighs on both sides: 600 ms
        // against 200 ms gives 3.
        coldRatio.push_back(cms / pms);
        warmRatio.push_back(wms / pms);
        coldProcess.push_back(c.processMs);
        warmProcess.push_back(w.processMs);
        libraryProcess.push_back(p.processMs);
        // Memory keeps the largest round, unlike the times, which are shown as minimum and median.
        coldKB = std::max(coldKB, std::stol(c.fields[1]));
        warmKB = std::max(warmKB, std::stol(w.fields[1]));
        libraryKB = std::max(libraryKB, std::stol(p.fields[1]));
        if (keep.empty()) fs::remove_all(roundHome);
    }

    std::printf("\ntime to the first page, min / median of %d rounds (each its own process)\n", rounds);
    std::printf("  %-28s | %20s | %17s | %13s | %10s\n", "", "open->page", "ratio", "whole process", "resident");
    // A null `ratio` marks the library's row, the baseline, which prints a plain 1. The others
    // show the median of the per-round ratios, which can differ from the ratio of the two median
    // times.
    auto row = [&](const char* name, const std::vector<double>& ms, const std::vector<double>* ratio,
                   const std::vector<double>& process, long kb) {
        char ratios[32] = "1";
        if (ratio) std::snprintf(ratios, sizeof ratios, "%6.2fx / %6.2fx", minimum(*ratio), median(*ratio));
        std::printf("  %-28s | %7.1f / %7.1f ms | %17s | %10.1f ms | %10s\n", name, minimum(ms), median(ms), ratios,
                    median(process), mib(kb).c_str());
    };
    row("reader, cold (first open)", cold, &coldRatio, coldProcess, coldKB);
    row("reader, warm (record kept)", warm, &warmRatio, warmProcess, warmKB);
    row("poppler alone, page 1", library, nullptr, libraryProcess, libraryKB);

    // A fresh home of its own, because `readerPaging` waits for page 1 first and a kept record
    // could open the viewer on another page.
    const std::string pagingHome = (work / "home-paging").string();
    fs::remove_all(pagingHome);
    fs::create_directories(pagingHome);
    const ChildRun rp = spawnChild("reader-paging", pdf, pagingHome, view);
    const ChildRun pp = spawnChild("poppler-paging", pdf, pagingHome, view);
    std::printf("\nresident memory while paging through all %s pages (three pages kept at a time)\n",
                rp.fields[0].c_str());
    std::printf("  %-28s | %9s | %10s | %10s | %10s | %10s\n", "", "per page", "before", "page 1", "peak", "last page");
    for (const auto* run : {&rp, &pp}) {
        const auto& f = run->fields;
        std::printf("  %-28s | %6.1f ms | %10s | %10s | %10s | %10s\n",
                    run == &rp ? "reader" : "poppler alone", std::stod(f[1]), mib(std::stol(f[2])).c_str(),
                    mib(std::stol(f[3])).c_str(), mib(std::stol(f[4])).c_str(), mib(std::stol(f[5])).c_str());
    }
    // Only the temporary folder is removed; one named with --keep stays, with its document and
    // homes.
    if (keep.empty()) fs::remove_all(work);
    return 0;
}
