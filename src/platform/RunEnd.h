#pragma once
// The end of a run that comes before the end of its work: its time limit passed, its window was
// closed, it gave up at an alert. Nothing of the run may then wait for a slow server.

namespace platform {

// A wait of the main thread for a worker that may be left behind (runOffMainThread with a
// `giveUp`) gives up at once, so that the loop below it can leave; transfers waited for so stop
// too. Stays set for the rest of the process (tests start afresh through the reset registry).
void abandonMainThreadWaits();
bool areMainThreadWaitsAbandoned();

// Every HTTP transfer in flight stops within about 50 ms and every later one fails at once, both
// as cancelled (-999), so that quitting never waits for a server. For the very end of the run:
// stays set for the rest of the process (tests start afresh through the reset registry).
// `why` (a text that lives as long as the process) is the transfers' reason: a failure told
// after it names the run's end ("the run's time limit passed"), not a connection of its own. The
// first reason given stays.
void stopAllTransfers(const char* why = "the run is ending");
bool areTransfersStopped();
// The reason given to stopAllTransfers, or nullptr while transfers run.
const char* transfersStoppedReason();

}  // namespace platform
