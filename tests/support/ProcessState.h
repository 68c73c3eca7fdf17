#pragma once
// Starts a test from a clean process.

#include <memory>

#include "platform/MainLoop.h"
#include "platform/Paths.h"

namespace zvtest {

// Installs a new manual main loop and a throwaway home folder, and puts every shared instance
// back to new (platform::SharedInstances), with an empty app settings object. The network counts
// as reachable over Wi-Fi.
void resetProcessState(std::shared_ptr<platform::ManualMainLoop>& loop,
                       std::unique_ptr<platform::TemporaryHome>& home);

// The same without touching the home folder or the app settings: a new process on the files an
// earlier one left (a restart of the program).
void resetSharedInstances(std::shared_ptr<platform::ManualMainLoop>& loop);

// Puts every shared instance back to new and lets go of the main loop: what a test leaves behind
// reaches no later test.
void releaseProcessState();

}  // namespace zvtest
