#pragma once
// The silent fallback's relaunches from the cached content after failures in a row: each waits
// twice as long as the one before (0.2 s, at most 30 s), none is made while the slow-network or
// network-error alert is shown, and a home page in the window starts the count again. A server
// that fails every time is otherwise asked again five times a second for as long as the app runs.
// Main thread; a new process (tests) starts from no failures.

namespace zvshell {

// The wait before the relaunch that answers one more failure in a row.
double nextCachedRelaunchDelay();
// How many failures in a row have been answered so far.
int cachedRelaunchesInARow();
// The home page is in the window: the next failure is the first again.
void resetCachedRelaunches();

}  // namespace zvshell
