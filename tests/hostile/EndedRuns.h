#pragma once
// What the tests that end the built reader at its requests share: the requests at which a run is
// stopped, the arguments of a headless run, and what a home keeps of the design.

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HostileServer.h"
#include "ReaderProcess.h"
#include "support/RequestBoundaries.h"

namespace hostile {

inline std::vector<int> boundariesOf(const std::vector<std::string>& paths) { return zvtest::requestBoundariesOf(paths); }

// The arguments of a headless run in `home` against `server`, ended by `timeLimit` seconds.
inline std::vector<std::string> headlessRun(const std::string& home, const HostileServer& server, double timeLimit) {
    std::ostringstream limit;
    limit << timeLimit;
    return {"--headless", "--time-limit", limit.str(), "--home", home, "--server", server.domainURL()};
}

// A run's output and the end of its log, for a failure's report.
inline std::string tailOf(const ReaderRun& run) {
    return run.out + run.log.substr(run.log.size() > 4000 ? run.log.size() - 4000 : 0);
}

// The design's templates a home keeps in its live cache: the pages of the templates folder (not
// its lists, not a backup folder, whose name begins with "_", not a background fetch's stage).
inline size_t keptTemplateCount(const std::string& home) {
    size_t count = 0;
    for (const std::string& file : listFiles(home + "/caches")) {
        const std::filesystem::path path(file);
        if (path.extension() != ".html") continue;
        bool inTemplates = false, inBackup = false;
        for (const auto& part : path) {
            inTemplates = inTemplates || part == "templates";
            inBackup = inBackup || part.string().rfind('_', 0) == 0 || part.string().rfind("bgFetch_", 0) == 0;
        }
        if (inTemplates && !inBackup) ++count;
    }
    return count;
}

// Runs `cases` side by side on a few workers, each a `Worker` made on a folder of its own below
// `scratch` and prepared (`prepare()`, "" when it went well) before its first case; a case's
// `Worker::run(case, number)` answers what went wrong. Answers the report of the cases that failed,
// "" when none did.
template <class Worker, class Case>
std::string runSideBySide(const std::string& scratch, const std::vector<Case>& cases) {
    const unsigned workers = std::clamp(std::thread::hardware_concurrency() / 2, 2u, 4u);
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::vector<std::string> failures;
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            Worker worker(scratch + "/worker-" + std::to_string(w));
            if (std::string failed = worker.prepare(); !failed.empty()) {
                std::lock_guard<std::mutex> lock(mutex);
                failures.push_back("worker " + std::to_string(w) + ": " + failed);
                return;
            }
            for (size_t i = next++; i < cases.size(); i = next++) {
                std::string wrong = worker.run(cases[i], static_cast<int>(i));
                if (wrong.empty()) continue;
                std::lock_guard<std::mutex> lock(mutex);
                failures.push_back(cases[i].name() + ":\n" + wrong);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    if (failures.empty()) return "";
    std::sort(failures.begin(), failures.end());
    std::string report = std::to_string(failures.size()) + " of " + std::to_string(cases.size()) + " cases failed:\n";
    for (const auto& failure : failures) report += failure.substr(0, failure.find('\n')) + "\n";
    report += "----\n";
    for (size_t i = 0; i < failures.size() && i < 4; ++i) report += failures[i] + "\n----\n";
    return report;
}

}  // namespace hostile
