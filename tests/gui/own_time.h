#pragma once
// The program's own time on a busy machine: a bound the program promises (a key answered, a page
// shown) is counted less the time its main thread waited for a core while it could run, which the
// scheduler counts per thread. What the program did meanwhile, or waited for of its own, still
// counts; what other processes took of the machine does not.

#include <glib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace owntime {

// The calling thread's id, to ask about it from another thread.
inline long threadId() { return syscall(SYS_gettid); }

// The time thread `tid` of this process has waited so far for a core while it could run
// (microseconds; 0 where the system keeps no such count).
inline gint64 waitedForACore(long tid) {
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/schedstat";
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return 0;
    unsigned long long onCore = 0, waiting = 0;
    const int read = std::fscanf(file, "%llu %llu", &onCore, &waiting);
    std::fclose(file);
    return read == 2 ? gint64(waiting / 1000) : 0;
}

}  // namespace owntime
