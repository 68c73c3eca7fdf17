#pragma once

// The signals that ask the program to end (SIGTERM from the desktop at logout, SIGINT from the
// terminal, SIGHUP when the terminal goes), and holding them back until their handling is in
// place. Header-only: the small program that opens the reader holds them before it opens the
// reader's module (which takes a while), and the reader lets them through once its handlers are
// installed, so a request that came meanwhile is kept by the system and handled then.

#include <pthread.h>
#include <signal.h>

namespace platform {

inline constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

inline sigset_t terminationSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kTerminationSignals) sigaddset(&set, signal);
    return set;
}

// Requests that come from now on wait, pending, instead of ending the process.
inline void holdTerminationSignals() {
    const sigset_t set = terminationSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// Requests reach their handlers again; one that waited is handled at once.
inline void releaseTerminationSignals() {
    const sigset_t set = terminationSignalSet();
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace platform
