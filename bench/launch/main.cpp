// Benchmark: the reader's launch to its home page, cold (empty home folder) and warm (the home
// folder the cold launch left), against the local server with generated publications of several
// sizes; each against its floor, measured in the same run:
//   cold floor: the requests of the cold launch, with the same bodies, sent through plain
//               libcurl in the same order and with the same concurrency;
//   warm floor: reading the files a warm launch reads (found in an untimed warm launch),
//               parsing those that hold JSON.
// Launch and floor rounds take turns and each round's ratio is its own; the medians are shown,
// with the reader's peak memory. Under a display (--window), also the time to the first paint
// of a warm launch in the window.
//
//   bench_launch [--sizes 10x20,50x100,200x200] [--rounds N] [--probe-delay MS] [--timeout S]
//                [--reader PATH] [--list-requests] [--window]

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Floors.h"
#include "LaunchRun.h"
#include "Publication.h"
#include "PublicationGenerator.h"
#include "SampleServer.h"
#include "ServerOptions.h"
#include "ZVBuildPaths.h"

using namespace bench;

namespace {

struct Settings {
    std::vector<std::pair<int, int>> sizes = {{10, 20}, {50, 100}, {200, 200}};
    int rounds = 3;
    int probeDelayMs = 20;
    int timeoutSeconds = 300;
    bool listRequests = false;
    bool window = false;
    std::string reader = ZV_READER_PATH;
};

const char* const kUsage =
    "usage: bench_launch [--sizes CxA[,CxA...]] [--rounds N] [--probe-delay MS] [--timeout S] [--reader PATH]\n"
    "                    [--list-requests] [--window]\n"
    "  --sizes        generated publications: C categories of A articles (default 10x20,50x100,200x200)\n"
    "  --rounds       timed launches of each kind per size; the median is shown (default 3)\n"
    "  --probe-delay  how long the server holds each answer in the run that finds the reader's\n"
    "                 request order and concurrency (default 20 ms)\n"
    "  --timeout      longest a launch may take before it counts as failed (default 300 s)\n"
    "  --reader       the zelvo-reader program (default: the one built with this benchmark)\n"
    "  --list-requests  also print each cold launch's requests and which answers each one waited for\n"
    "  --window       also time a warm launch in the window to its first paint (needs a display)\n";

bool positive(const std::string& text, int* out) {
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 1 || value > 1000000) return false;
    *out = static_cast<int>(value);
    return true;
}

std::optional<Settings> parse(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        if (arg == "--list-requests") {
            settings.listRequests = true;
            continue;
        }
        if (arg == "--window") {
            settings.window = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "bench_launch: %s needs a value\n%s", arg.c_str(), kUsage);
            return std::nullopt;
        }
        std::string value = argv[++i];
        bool ok = true;
        if (arg == "--sizes") {
            settings.sizes.clear();
            std::stringstream list(value);
            for (std::string item; ok && std::getline(list, item, ',');) {
                auto size = sampleserver::parseGenerateSize(item);
                ok = size.has_value();
                if (size) settings.sizes.push_back(*size);
            }
            ok = ok && !settings.sizes.empty();
        } else if (arg == "--rounds") {
            ok = positive(value, &settings.rounds);
        } else if (arg == "--probe-delay") {
            ok = positive(value, &settings.probeDelayMs);
        } else if (arg == "--timeout") {
            ok = positive(value, &settings.timeoutSeconds);
        } else if (arg == "--reader") {
            settings.reader = value;
        } else {
            std::fprintf(stderr, "bench_launch: unknown option %s\n%s", arg.c_str(), kUsage);
            return std::nullopt;
        }
        if (!ok) {
            std::fprintf(stderr, "bench_launch: %s: '%s' is not usable\n%s", arg.c_str(), value.c_str(), kUsage);
            return std::nullopt;
        }
    }
    if (settings.window && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "bench_launch: --window needs a display (DISPLAY or WAYLAND_DISPLAY; or run under xvfb-run)\n");
        return std::nullopt;
    }
    return settings;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::string milliseconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", s * 1000);
    return text;
}

std::string mebibytes(long kib) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f MiB", kib / 1024.0);
    return text;
}

std::string times(double value) {
    if (value <= 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1fx", value);
    return text;
}

// A launch's rounds: its times, its floor's, each round's ratio, the reader's peak memory.
struct Rounds {
    std::vector<double> launch, floor, ratio, peakKiB;
    void add(const ReaderRun& run, double floorSeconds) {
        launch.push_back(run.seconds);
        floor.push_back(floorSeconds);
        ratio.push_back(floorSeconds > 0 ? run.seconds / floorSeconds : 0);
        peakKiB.push_back(static_cast<double>(run.peakKiB));
    }
};

struct SizeFigures {
    std::string size;
    bool ok = false;
    std::string failure;
    std::string summary;         // the reader's last line of a cold launch
    size_t coldRequests = 0, concurrency = 0, warmRequests = 0;
    Rounds cold, warm;
    std::vector<double> firstPaint;  // under --window
    std::string windowFailure;
    ReplayResult replayed;
    CacheReadResult read;            // what the warm floor read
};

// What is being measured, on standard error: one line updated in place on a terminal, one line
// per step otherwise.
void progress(const char* step, const std::string& size, int done, int total) {
    static const bool terminal = ::isatty(STDERR_FILENO) != 0;
    if (terminal) std::fprintf(stderr, "\r%-10s %-28s %d/%d   ", size.c_str(), step, done, total);
    else if (done == 0) std::fprintf(stderr, "%s: %s (%d)\n", size.c_str(), step, total);
    std::fflush(stderr);
}

// Ends the line `progress` updates in place.
void endProgress() {
    if (::isatty(STDERR_FILENO)) std::fprintf(stderr, "\r%-60s\r", "");
}

// Request numbers as ranges: "1-4,6".
std::string ranges(const std::vector<size_t>& indexes) {
    std::string text;
    for (size_t k = 0; k < indexes.size();) {
        size_t end = k;
        while (end + 1 < indexes.size() && indexes[end + 1] == indexes[end] + 1) ++end;
        text += (text.empty() ? "" : ",") + std::to_string(indexes[k] + 1);
        if (end > k) text += "-" + std::to_string(indexes[end] + 1);
        k = end + 1;
    }
    return text.empty() ? "-" : text;
}

// The cold launch's requests in the order they came, each with the requests whose answers it
// waited for.
void listRequests(const std::string& size, const RequestSchedule& schedule) {
    endProgress();
    std::printf("%s: %zu requests of the cold launch, at most %zu at once\n", size.c_str(), schedule.requests.size(),
                schedule.concurrency);
    for (size_t i = 0; i < schedule.requests.size(); ++i) {
        const auto& r = schedule.requests[i];
        std::string after = ranges(schedule.after[i]);
        std::printf("  #%-4zu after %-8s %-4s %s%s%s -> %d\n", i + 1, after.c_str(), r.method.c_str(), r.path.c_str(),
                    r.query.empty() ? "" : "?", r.query.c_str(), r.status);
    }
}

std::string failureOf(const ReaderRun& run) {
    std::string why = !run.started ? "could not start"
                      : run.timedOut ? "timed out"
                                     : "exit " + std::to_string(run.exitCode);
    // The reader names the reason on a line of its own; else its last line says where it stopped.
    std::string reason = run.lastLine();
    if (size_t at = run.output.rfind("zelvo-reader: "); at != std::string::npos)
        reason = run.output.substr(at, run.output.find('\n', at) - at);
    return why + ": " + reason;
}

SizeFigures measure(const sampleserver::Publication& design, std::pair<int, int> size, const Settings& settings) {
    SizeFigures figures;
    figures.size = std::to_string(size.first) + "x" + std::to_string(size.second);
    const auto timeout = std::chrono::seconds(settings.timeoutSeconds);

    // The server's address is written into the content as it is made: the server then serves
    // the large answers as they are instead of filling in its address on every request.
    sampleserver::PublicationGenerator generator(design);
    std::unique_ptr<sampleserver::SampleServer> started;
    std::string error = "no free port";
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        int port = freePort();
        if (port == 0) continue;
        generator.setServerRoot("http://127.0.0.1:" + std::to_string(port));
        auto candidate = std::make_unique<sampleserver::SampleServer>(generator.generate(size.first, size.second));
        candidate->setLogRequests(false);
        if (candidate->start(port, &error)) started = std::move(candidate);
    }
    if (!started) {
        figures.failure = "the server did not start: " + error;
        return figures;
    }
    sampleserver::SampleServer& server = *started;

    // The order and concurrency of the cold launch's requests, from one untimed cold launch.
    progress("finding the request order", figures.size, 0, 1);
    std::string probeHome = makeTempFolder("probe");
    if (probeHome.empty()) {
        figures.failure = "no temporary folder for the home folder";
        return figures;
    }
    ReaderRun probe;
    RequestSchedule schedule = probeSchedule(server, settings.reader, probeHome, settings.probeDelayMs, timeout, &probe);
    removeFolder(probeHome);
    if (!probe.ok()) {
        figures.failure = "cold launch failed (" + failureOf(probe) + ")";
        return figures;
    }
    figures.summary = probe.lastLine();
    if (size_t at = probe.output.rfind("\nsummary: "); at != std::string::npos)
        figures.summary = probe.output.substr(at + 1, probe.output.find('\n', at + 1) - at - 1);
    if (settings.listRequests) listRequests(figures.size, schedule);
    figures.coldRequests = schedule.requests.size();
    figures.concurrency = schedule.concurrency;

    std::string home;
    auto launch = [&](const char* label, ReaderRun* run) {
        server.clearRequests();
        *run = runReader(settings.reader, home, server.domainURL(), timeout);
        if (!run->ok()) figures.failure = std::string(label) + " failed (" + failureOf(*run) + ")";
        return run->ok();
    };
    bool ok = true;
    // Cold: a launch from an empty home folder, then its requests replayed through libcurl
    // against the same server.
    for (int r = 0; ok && r < settings.rounds; ++r) {
        progress("cold launch and its floor", figures.size, r, settings.rounds);
        removeFolder(home);
        home = makeTempFolder("home");
        if (home.empty()) {
            figures.failure = "no temporary folder for the home folder";
            return figures;
        }
        ReaderRun run;
        ok = launch("cold launch", &run);
        if (!ok) break;
        figures.replayed = replay(schedule, server.rootURL());
        figures.cold.add(run, figures.replayed.seconds);
    }
    // Warm: the home folder the last cold launch left. One untimed launch finds the files a
    // warm launch reads (the home folder's and the app bundle's); its own requests are counted,
    // not replayed.
    std::vector<std::string> readByWarm;
    if (ok) {
        progress("finding the files it reads", figures.size, 0, 1);
        ReaderRun run;
        readByWarm = filesReadDuring({home, ZV_RESOURCES_DIR}, [&] { ok = launch("warm launch", &run); });
        figures.warmRequests = server.requests().size();
    }
    for (int r = 0; ok && r < settings.rounds; ++r) {
        progress("warm launch and its floor", figures.size, r, settings.rounds);
        ReaderRun run;
        ok = launch("warm launch", &run);
        if (!ok) break;
        figures.read = readFiles(readByWarm);
        figures.warm.add(run, figures.read.seconds);
    }
    // The window: a warm launch to its first paint.
    for (int r = 0; ok && settings.window && figures.windowFailure.empty() && r < settings.rounds; ++r) {
        progress("warm launch in the window", figures.size, r, settings.rounds);
        ReaderRun run = runWindowUntilFirstPaint(settings.reader, home, server.domainURL(), timeout);
        if (run.ok()) figures.firstPaint.push_back(run.seconds);
        else figures.windowFailure = failureOf(run);
    }
    removeFolder(home);
    if (!ok) return figures;
    endProgress();
    figures.ok = true;
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    auto settings = parse(argc, argv);
    if (!settings) return 2;
    curl_global_init(CURL_GLOBAL_DEFAULT);

    std::string error;
    auto design = sampleserver::Publication::load(sampleserver::defaultPublicationDir(), &error);
    if (!design) {
        std::fprintf(stderr, "bench_launch: cannot read the sample publication: %s\n", error.c_str());
        return 1;
    }
    std::printf("launch to the home page: %s --headless, median of %d rounds\n", settings->reader.c_str(),
                settings->rounds);

    // What every launch pays before it does anything: starting and ending the program.
    std::vector<double> starts;
    std::string scratch = makeTempFolder("start");
    for (int r = 0; r < settings->rounds && !scratch.empty(); ++r) {
        ReaderRun run = runProgram({settings->reader, "--version"}, scratch + "/out", std::chrono::seconds(30));
        if (run.ok()) starts.push_back(run.seconds);
    }
    removeFolder(scratch);

    std::vector<SizeFigures> all;
    for (auto size : settings->sizes) all.push_back(measure(*design, size, *settings));

    const bool window = std::any_of(all.begin(), all.end(), [](const SizeFigures& f) { return !f.firstPaint.empty(); });
    std::printf("\n%-9s | %-15s | %9s | %9s | %6s | %8s | %5s | %9s | %9s | %6s | %8s | %8s |%s %s\n", "size",
                "cold requests", "cold", "floor", "ratio", "peak", "warm reqs", "warm", "floor", "ratio", "peak",
                "content", window ? " first paint |" : "", "warm floor read");
    bool allOk = true;
    for (const auto& f : all) {
        if (!f.ok) {
            std::printf("%-9s | %s\n", f.size.c_str(), f.failure.c_str());
            allOk = false;
            continue;
        }
        char requests[40], read[48], paint[32] = "";
        std::snprintf(requests, sizeof requests, "%zu (%zu at once)", f.coldRequests, f.concurrency);
        std::snprintf(read, sizeof read, "%zu files, %zu JSON, %.1f MB", f.read.files, f.read.parsed, f.read.bytes / 1e6);
        if (window) std::snprintf(paint, sizeof paint, " %11s |", f.firstPaint.empty() ? "-" : milliseconds(median(f.firstPaint)).c_str());
        std::printf("%-9s | %-15s | %9s | %9s | %6s | %8s | %9zu | %9s | %9s | %6s | %8s | %5.1f MB |%s %s\n",
                    f.size.c_str(), requests, milliseconds(median(f.cold.launch)).c_str(),
                    milliseconds(median(f.cold.floor)).c_str(), times(median(f.cold.ratio)).c_str(),
                    mebibytes(long(median(f.cold.peakKiB))).c_str(), f.warmRequests,
                    milliseconds(median(f.warm.launch)).c_str(), milliseconds(median(f.warm.floor)).c_str(),
                    times(median(f.warm.ratio)).c_str(), mebibytes(long(median(f.warm.peakKiB))).c_str(),
                    f.replayed.largest / 1e6, paint, read);
    }
    std::printf("ratio: the median of the rounds' own ratios; peak: the reader's largest resident set; content: the\n"
                "largest answer of a cold launch (the content JSON), decoded\n");
    if (!starts.empty())
        std::printf("starting and ending the program alone (zelvo-reader --version): %s\n",
                    milliseconds(median(starts)).c_str());
    for (const auto& f : all) {
        if (f.ok && (f.replayed.failed || f.replayed.otherStatus))
            std::printf("%s: the floor's replay got %zu requests without an answer and %zu with another status\n",
                        f.size.c_str(), f.replayed.failed, f.replayed.otherStatus);
        if (!f.summary.empty()) std::printf("%s: the reader ended with: %s\n", f.size.c_str(), f.summary.c_str());
        if (!f.windowFailure.empty())
            std::printf("%s: the window's first paint was not measured: %s\n", f.size.c_str(), f.windowFailure.c_str());
    }
    curl_global_cleanup();
    return allOk ? 0 : 1;
}
