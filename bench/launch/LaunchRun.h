#pragma once
// Running the reader as a separate process and watching what it asks of the local server.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "SampleServer.h"

namespace bench {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d);

// One run of `zelvo-reader --headless --home HOME --server BASE`.
struct ReaderRun {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;       // -1 when it did not exit normally
    double seconds = 0;      // from the spawn to its exit
    double homePageSeconds = -1;  // from the spawn to its home page (headless runs), -1 when unseen
    double cpuSeconds = 0;   // user and system time of the finished program
    long peakKiB = 0;        // the largest resident set of the program itself (see waitForProgram)
    std::string output;      // standard output and error, as written
    bool ok() const { return started && !timedOut && exitCode == 0; }
    // The last non-empty line of the output (the reader's summary), for the report.
    std::string lastLine() const;
};

// The home page is seen when the run's progress passes its content stage: a headless run writes
// the line "content: …" at the moment its home page is shown.
ReaderRun runReader(const std::string& readerPath, const std::string& home, const std::string& serverBase,
                    std::chrono::seconds timeout);
// Any program (args[0]) with its output in `outputPath` while it runs (removed afterwards). When
// `marker` is given, homePageSeconds is when the output first held it.
ReaderRun runProgram(std::vector<std::string> args, const std::string& outputPath, std::chrono::seconds timeout,
                     const std::string& marker = "");

// The reader in its window on the display of the environment, from its start until the first
// page of the launch is drawn (`seconds`); it is then asked to end as closing the window does.
// Not ok when no page was drawn within `timeout` or the program ended first.
ReaderRun runWindowUntilFirstPaint(const std::string& readerPath, const std::string& home,
                                   const std::string& serverBase, std::chrono::seconds timeout);

// The regular files below `folders` that `run` read from while it ran (seen by the kernel's file
// notices, so without slowing what is watched), each once and in the order first read. Files
// only written are not among them.
std::vector<std::string> filesReadDuring(const std::vector<std::string>& folders, const std::function<void()>& run);

// The requests of one launch with the order the reader kept between them: request i was sent
// only after every request in `after[i]` had been answered (all of them come before i), and at
// most `concurrency` requests were in flight at once.
struct RequestSchedule {
    std::vector<sampleserver::RequestRecord> requests;
    std::vector<std::vector<size_t>> after;
    size_t concurrency = 1;
};

// Runs the reader once (cold, in `home`) while every answer of the server is held back by
// `delayMs`, so that requests in flight together are seen together, and derives the schedule
// from what the server had received and answered at each look. The run's own outcome goes to
// *run.
RequestSchedule probeSchedule(sampleserver::SampleServer& server, const std::string& readerPath,
                              const std::string& home, int delayMs, std::chrono::seconds timeout, ReaderRun* run);

// A port of 127.0.0.1 that nothing listens on at the moment of asking; 0 when none is found.
int freePort();

// A fresh folder under the system's temporary folder; "" when none can be made.
std::string makeTempFolder(const std::string& label);
void removeFolder(const std::string& folder);

}  // namespace bench
