#pragma once
// Runs the built reader as a child process with a bound on its memory and on its wall-clock time,
// and fingerprints the folders it keeps its state in.

#include <functional>
#include <string>
#include <vector>

#include "support/Sanitizers.h"

namespace hostile {

// A reader built with AddressSanitizer (as this test program then is) reserves terabytes of
// address space for its shadow memory at start, so an address-space bound stops it before main.
// It is bounded by the sanitizer's own limit on resident memory instead.
using testsupport::kAddressSanitizer;

// The resident memory of a reader that holds at most `bytes` itself: built with AddressSanitizer
// it holds about as much again (freed blocks kept in its quarantine, shadow memory, the
// allocator's records of every block).
constexpr long long residentBoundOf(long long bytes) { return kAddressSanitizer ? 2 * bytes : bytes; }

using testsupport::kSanitizerSeconds;

struct ReaderRun {
    int exitCode = -1;        // -1 unless it exited by itself
    int signal = 0;           // the signal that ended it (a crash, or our kill)
    bool killedByUs = false;  // it outlived its wall-clock bound
    double seconds = 0;
    long long peakResidentBytes = 0;  // the most memory it held at once
    std::string out;  // standard output
    std::string log;  // the launch log (standard error)
};

// Runs `zelvo-reader args…` with an address-space bound of `memoryBytes` (a bound on its resident
// memory when it is built with AddressSanitizer) and kills it after `wallSeconds`. Standard output and error are kept in files under `scratchDir`.
ReaderRun runReader(const std::vector<std::string>& args, const std::string& scratchDir, double wallSeconds,
                    unsigned long long memoryBytes = 2ULL << 30);

// A run ended by a signal of ours at a moment of its choosing.
struct SignalledRun : ReaderRun {
    bool signalled = false;       // the moment came and the signal was sent
    double secondsToEnd = 0;      // from the signal to the end of the process
    // How far the machine's other work stretched that end: the threads of other programs ready to
    // run, per processor this test may use, on average while the end was awaited (1 at least).
    double stretchDuringEnd = 1;
};

// The threads of the whole machine ready to run at this moment, leaving out those of the process
// `leftOut` (0: none), per processor this process may use; 1 at least.
double machineStretchNow(pid_t leftOut = 0);
// How far the machine is loaded past the cores this process may run on, over the last minute or
// at this moment (the load is the whole machine's: a run pinned to two cores of a busy machine is
// slowed by its whole queue); 1 at least.
double loadStretch();

// Runs `zelvo-reader args…` (as runReader does) and reads its standard output and error every
// 20 ms; once `moment(out, log)` holds, sends it `signal` and waits for its end (no `moment`: it
// runs to its end as with runReader). It is killed
// when the moment does not come within `wallSeconds`, or when it outlives the signal by
// `endSeconds`. Its address space is bounded by `memoryBytes` (a window's page engine reserves far
// more than it uses: give it no bound, RLIM_INFINITY).
SignalledRun runReaderUntil(const std::vector<std::string>& args, const std::string& scratchDir, double wallSeconds,
                            const std::function<bool(const std::string& out, const std::string& log)>& moment,
                            int signal, double endSeconds, unsigned long long memoryBytes = 2ULL << 30);

// Runs `zelvo-reader args…` (as runReader does) and sends it `signal` `afterSeconds` after the
// program took its first step (it holds `signal` from its first instant; one that does not counts
// from 50 ms after the child became the program), unless it ended before; then waits for its end
// as runReaderUntil does.
SignalledRun runReaderSignalledAfter(const std::vector<std::string>& args, const std::string& scratchDir, double afterSeconds,
                                     int signal, double endSeconds, unsigned long long memoryBytes = 2ULL << 30);

// One line per file under `folder`: its path relative to it and the MD5 of its bytes, in path
// order, leaving out the files whose relative path holds `skipped` (when not empty); "" for a
// missing folder. Two folders with the same fingerprint hold the same files with the same bytes.
std::string folderFingerprint(const std::string& folder, const std::string& skipped = "");

// The regular files under `folder`, relative to it, in path order.
std::vector<std::string> listFiles(const std::string& folder);

}  // namespace hostile
