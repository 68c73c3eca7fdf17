#pragma once
// The program's one end, taken whatever it is doing: by the window's ×, a termination request
// (SIGTERM from the desktop at logout, SIGINT from the terminal, SIGHUP when the terminal goes),
// the end of a headless run and a launch that failed for good alike.
//
// The order, on the main thread while the main loop still turns:
//  1. No new work: operations added to any queue from now on end without running, a worker's
//     wait for the main thread (runOnMainAndWait and its kin) returns at once without its task,
//     a wait of the main thread for a worker is left (abandonMainThreadWaits).
//  2. Every transfer stops (stopAllTransfers) and every operation of every queue is cancelled.
//  3. The queues' work ends: the main loop turns (so that what the workers hand it still runs)
//     until no operation of any queue is in flight, for at most the given bound.
//  4. The shared instances are released on the main thread, in the order of the shared-instance
//     registry (the network facade, the shell, the models, the platform), and only when step 3
//     ended: a worker still at work may be using them.
//  5. The process leaves with the run's exit code (leaveProcess): standard output and error are
//     flushed; no destructor of a process-wide object runs after that, so the order in which the
//     toolchain would destroy them does not matter.
// What must reach the disk is written where it is made (files are written whole and renamed into
// place; user defaults, cookies and secrets are flushed as they are written), so a process that
// leaves at any of these steps leaves nothing half-written.

#include <functional>

namespace platform {

// Installs the handlers of SIGTERM, SIGINT and SIGHUP and lets those signals through (the program
// holds them while it opens the reader: platform/TerminationSignals.h). Called first thing in the
// reader's main: a request that came before is handled now, and one that comes before the main
// loop runs is kept and acted on as soon as it does.
void installTerminationSignals();
// Whether a termination request came (a signal, or requestTermination), and which signal.
bool isTerminationRequested();
int terminationSignal();
// What the main thread does when a request comes (the window closes, the headless launch is
// judged ended). Runs on the main loop, once per request; a handler set after the request came
// runs on the next loop turn. Null: the request is only kept.
void setTerminationHandler(std::function<void()> handler);
// A termination request as a signal makes it (tests, and the program's own fatal paths).
void requestTermination(int signal);

// For a run whose main thread may wait for a server outside the loop (a headless run's requests
// made in line): from now on a termination request stops every transfer the moment it comes, in
// the signal's own handler, so that such a wait ends at once rather than at its time-out; the
// handler of setTerminationHandler follows as usual.
void stopTransfersAtTerminationRequest();

// The latest end of a run, whatever holds it (a wait that does not end, a worker that does not
// let go): once armed, the process leaves with `exitCode` (standard output and error flushed, a
// line on standard error naming `why`) when it has not left by itself within `seconds`. Each
// call arms a bound of its own; the earliest one ends the process. `why` must live as long as
// the process.
void leaveWithin(double seconds, int exitCode, const char* why);
// The same bound, counted from the termination request: armed now, it starts when a request
// comes (at once when one came before). At most one such bound; later calls do nothing.
void leaveWithinOfTerminationRequest(double seconds, int exitCode);

// While an instance lives, on a thread that has begun nothing that must reach the disk (the
// toolkit opening the display, which loads the graphics drivers: seconds of a busy processor), a
// termination signal ends the process at once with `exitCode`, from the signal handler: there is
// nothing to end in order, and the program would hear the request only once that start is over.
// Standard output is flushed when the scope begins; nothing may be written to it inside. A request
// that came before the scope began is only kept: the caller asks isTerminationRequested() in it.
class EndAtOnceScope {
public:
    explicit EndAtOnceScope(int exitCode);
    ~EndAtOnceScope();
    EndAtOnceScope(const EndAtOnceScope&) = delete;
    EndAtOnceScope& operator=(const EndAtOnceScope&) = delete;
};

// Whether the end has begun (step 1 above). Stays set for the rest of the process; tests start
// afresh through the shared-instance registry.
bool isShuttingDown();

struct ShutdownOutcome {
    bool workEnded = false;         // every queue's work ended within the bound
    bool instancesReleased = false; // the shared instances were released (only when it did)
};

// Steps 1 to 3 above, on the main thread: a run that must end its work before it takes down what
// that work may still reach (the window, the pages' local proxy) calls it first. Answers whether
// the work ended within the bound; later calls do nothing and answer the first call's answer.
bool endAllWork(double boundSeconds);
// Steps 1 to 4 above, on the main thread (steps 1 to 3 unless endAllWork did them). Later calls do
// nothing and answer the first outcome.
ShutdownOutcome shutDown(double boundSeconds);

// Step 5: flushes standard output and error and ends the process with `code`.
[[noreturn]] void leaveProcess(int code);

}  // namespace platform
