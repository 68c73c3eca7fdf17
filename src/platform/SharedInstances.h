#pragma once
// The one list of how the process's shared instances are put back to new.
//
// Every shared…() accessor, hook table and registry of the program registers its reset here once,
// next to the instance it resets (a namespace-scope `const bool` in the accessor's source, so the
// reset is known as soon as the accessor is linked in). Tests start from a new process through
// resetAll(); the program's end (platform/Shutdown.h) calls it once, on the main thread, after the
// work of every queue has ended, so that the instances go in this order and not in the order the
// toolchain destroys statics.
//
// Order: resetAll() runs the stages below in turn, and within a stage the resets in the order they
// were registered. The network facade goes first: its queues end their work while the delegate and
// the hooks that work reads are still in place. The shell follows (its hooks and the delegate,
// which ends its own launch queue's work as it goes), then the subsystems' models and caches, and
// the platform's services last, since everything above uses them.
//
// Thread-safety: register and resetAll may be called from any thread; resets run on the calling
// thread (the tests' main thread) without the registry's lock held, so a reset may use other
// shared instances. A name registered twice keeps its first reset.

#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class ResetStage {
    Network,   // the network facade and its operation queues
    Shell,     // the application delegate and the hooks through which lower layers reach it
    Model,     // app settings, content model, caches of the subsystems
    Platform,  // the platform's services (defaults, notifications, application, keychain, …)
};

class SharedInstances {
public:
    // Registers `reset` under `name` (answers true so that a source can keep it in a constant).
    static bool registerReset(std::string name, ResetStage stage, std::function<void()> reset);
    // Runs every registered reset in the order above.
    static void resetAll();
    // The registered names in the order resetAll() runs them.
    static std::vector<std::string> names();
};

}  // namespace platform
