#include "platform/Shutdown.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/OperationQueue.h"
#include "platform/RunEnd.h"
#include "platform/SharedInstances.h"
#include "platform/TerminationSignals.h"

namespace platform {

namespace {

std::atomic<int> gSignal{0};
std::atomic<bool> gShuttingDown{false};
// The signal handler's way to the main loop: a byte written to a pipe that the loop watches.
int gWakeRead = -1;
int gWakeWrite = -1;
// The exit code of a request that ends the process at once (EndAtOnceScope); -1 outside one.
std::atomic<int> gEndAtOnceCode{-1};

// Never destroyed: a signal may come while the process leaves.
struct Handler {
    std::mutex mutex;
    std::function<void()> handler;
    bool pending = false;  // a request came that the handler has not seen
};
Handler& handlerSlot() {
    static Handler* slot = new Handler;
    return *slot;
}

std::mutex& outcomeMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}
bool gWorkEndedOnce = false;
bool gShutDownOnce = false;
ShutdownOutcome gOutcome;

// Whether a request stops the transfers from the signal's handler (stopTransfersAtTerminationRequest).
std::atomic<bool> gStopTransfersAtRequest{false};

// Posted once per request, from the signal's handler too (sem_post is safe there): the bound of
// leaveWithinOfTerminationRequest waits on it. Never destroyed.
struct RequestSemaphore {
    sem_t semaphore;
    RequestSemaphore() { sem_init(&semaphore, 0, 0); }
};
RequestSemaphore& requestSemaphore() {
    static RequestSemaphore* posted = new RequestSemaphore;
    return *posted;
}
[[maybe_unused]] RequestSemaphore& kRequestSemaphoreMade = requestSemaphore();
std::atomic<bool> gRequestBoundArmed{false};

// The end of a run that outlived its bound: what is buffered for standard output goes (unless
// its writer holds it, stuck), the reason goes to standard error, and the process leaves.
[[noreturn]] void leaveNow(int code, const char* why) {
    for (std::FILE* stream : {stdout, stderr}) {
        if (ftrylockfile(stream) != 0) continue;
        fflush_unlocked(stream);
        funlockfile(stream);
    }
    const std::string line = std::string("zelvo-reader: ") + why + "; the run leaves now\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    ::_exit(code);
}

void sleepFor(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds > 0 ? seconds : 0));
}

void onSignal(int signal) {
    const int savedErrno = errno;
    int none = 0;
    gSignal.compare_exchange_strong(none, signal);
    if (gStopTransfersAtRequest.load()) stopAllTransfers("the run was asked to end");
    sem_post(&requestSemaphore().semaphore);
    if (const int code = gEndAtOnceCode.load(); code >= 0) {
        static const char kEnded[] = "zelvo-reader: ended at the termination request, before anything began\n";
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kEnded, sizeof kEnded - 1);
        ::_exit(code);
    }
    if (gWakeWrite >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(gWakeWrite, &byte, 1);
    }
    errno = savedErrno;
}

// On the main thread: hands a request that came to the handler.
void deliverRequest() {
    std::function<void()> handler;
    {
        Handler& slot = handlerSlot();
        std::lock_guard<std::mutex> lock(slot.mutex);
        if (!slot.pending || !slot.handler) return;
        slot.pending = false;
        handler = slot.handler;
    }
    handler();
}

void noteRequest() {
    {
        Handler& slot = handlerSlot();
        std::lock_guard<std::mutex> lock(slot.mutex);
        slot.pending = true;
    }
    ZVLog("[APP_STATE] termination requested (signal %d): the run ends in order", gSignal.load());
}

gboolean onWake(gint fd, GIOCondition, gpointer) {
    char bytes[64];
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
    noteRequest();
    deliverRequest();
    return G_SOURCE_CONTINUE;
}

[[maybe_unused]] const bool kShutdownResetRegistered =
    SharedInstances::registerReset("shutdown", ResetStage::Platform, [] {
        gSignal.store(0);
        gShuttingDown.store(false);
        gStopTransfersAtRequest.store(false);
        {
            Handler& slot = handlerSlot();
            std::lock_guard<std::mutex> lock(slot.mutex);
            slot.handler = nullptr;
            slot.pending = false;
        }
        std::lock_guard<std::mutex> lock(outcomeMutex());
        gShutDownOnce = false;
        gWorkEndedOnce = false;
        gOutcome = {};
    });

}  // namespace

void installTerminationSignals() {
    if (gWakeWrite < 0) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            gWakeRead = fds[0];
            gWakeWrite = fds[1];
            // The default context is the one the program's loop (and the toolkit's) turns.
            // Ahead of the work already waiting on the loop: the request is heard first.
            g_unix_fd_add_full(G_PRIORITY_HIGH, gWakeRead, G_IO_IN, &onWake, nullptr, nullptr);
        }
    }
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kTerminationSignals) ::sigaction(signal, &action, nullptr);
    // The program held them until now: one that came meanwhile is handled here.
    releaseTerminationSignals();
}

bool isTerminationRequested() { return gSignal.load() != 0; }

EndAtOnceScope::EndAtOnceScope(int exitCode) {
    std::fflush(stdout);
    std::fflush(stderr);
    gEndAtOnceCode.store(exitCode);
}

EndAtOnceScope::~EndAtOnceScope() { gEndAtOnceCode.store(-1); }

int terminationSignal() { return gSignal.load(); }

void setTerminationHandler(std::function<void()> handler) {
    bool pending = false;
    {
        Handler& slot = handlerSlot();
        std::lock_guard<std::mutex> lock(slot.mutex);
        slot.handler = std::move(handler);
        pending = slot.pending && slot.handler;
    }
    if (pending) runOnMain(&deliverRequest);
}

void requestTermination(int signal) {
    int none = 0;
    gSignal.compare_exchange_strong(none, signal);
    if (gStopTransfersAtRequest.load()) stopAllTransfers("the run was asked to end");
    sem_post(&requestSemaphore().semaphore);
    noteRequest();
    runOnMain(&deliverRequest);
}

void stopTransfersAtTerminationRequest() {
    gStopTransfersAtRequest.store(true);
    if (isTerminationRequested()) stopAllTransfers("the run was asked to end");
}

void leaveWithin(double seconds, int exitCode, const char* why) {
    std::thread([seconds, exitCode, why] {
        sleepFor(seconds);
        leaveNow(exitCode, why);
    }).detach();
}

void leaveWithinOfTerminationRequest(double seconds, int exitCode) {
    if (gRequestBoundArmed.exchange(true)) return;
    std::thread([seconds, exitCode] {
        while (sem_wait(&requestSemaphore().semaphore) != 0 && errno == EINTR) {
        }
        sleepFor(seconds);
        leaveNow(exitCode, "the run did not end in order after the termination request");
    }).detach();
}

bool isShuttingDown() { return gShuttingDown.load(); }

bool endAllWork(double boundSeconds) {
    {
        std::lock_guard<std::mutex> lock(outcomeMutex());
        if (gWorkEndedOnce) return gOutcome.workEnded;
        gWorkEndedOnce = true;
    }
    // 1 and 2: nothing new starts, nothing waits, nothing downloads.
    gShuttingDown.store(true);
    abandonMainThreadWaits();
    stopAllTransfers();
    OperationQueue::cancelEveryQueue();
    // 3: the work in flight ends while the loop turns for what it hands the main thread.
    const bool ended = MainLoop::main().runUntil([] { return BackgroundWork::inFlight() == 0; }, boundSeconds);
    if (!ended)
        ZVLog("[APP_STATE] %d operations were still at work %g s into the end: the shared instances stay",
              BackgroundWork::inFlight(), boundSeconds);
    std::lock_guard<std::mutex> lock(outcomeMutex());
    gOutcome.workEnded = ended;
    return ended;
}

ShutdownOutcome shutDown(double boundSeconds) {
    {
        std::lock_guard<std::mutex> lock(outcomeMutex());
        if (gShutDownOnce) return gOutcome;
        gShutDownOnce = true;
    }
    const bool ended = endAllWork(boundSeconds);
    if (ended) {
        // 4: in the registry's order, on this thread. The registry puts the end's own marks back
        // to new with the rest: they hold again for whatever the releases set off.
        SharedInstances::resetAll();
        gShuttingDown.store(true);
        stopAllTransfers();
    }
    std::lock_guard<std::mutex> lock(outcomeMutex());
    gShutDownOnce = true;
    gWorkEndedOnce = true;
    gOutcome.workEnded = ended;
    gOutcome.instancesReleased = ended;
    return gOutcome;
}

void leaveProcess(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(code);
}

}  // namespace platform
