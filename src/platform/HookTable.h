#pragma once
// A table of calls that one part of the program makes and another part provides (the application
// shell's operations that the network layer or the screens call). The provider installs the
// table when it starts; tests install recorders. A call that no one installed writes a log line
// saying so and does nothing else, so a missing step is visible in the log, never a silent success.
//
// Use: `struct ZVSomeCalls : platform::HookTable<ZVSomeCalls> { std::function<void()> step; };`
// then `ZVSomeCalls::install(calls)`, `ZVSomeCalls::installed().step`, and
// `ZVSomeCalls::call(&ZVSomeCalls::step, "<log line when missing>")`. Each table registers its
// reset with platform::SharedInstances in its own source.
//
// Thread-safe: installed() answers a copy, so a call runs outside the table's lock.

#include <mutex>
#include <string>
#include <utility>

#include "platform/Log.h"

namespace platform {

// Runs `call` with `args` when it is set; otherwise writes `missing` to the log.
template <typename Function, typename... Args>
void callOrLog(const Function& call, const std::string& missing, Args&&... args) {
    if (call) {
        call(std::forward<Args>(args)...);
        return;
    }
    ZVLog("%s", missing.c_str());
}

template <typename Calls>
struct HookTable {
    // The calls in force (a copy).
    static Calls installed() {
        std::lock_guard<std::mutex> lock(mutex());
        return slot();
    }
    // Installs `calls` (a call left empty stays "not provided").
    static void install(Calls calls) {
        std::lock_guard<std::mutex> lock(mutex());
        slot() = std::move(calls);
    }
    // Back to nothing installed.
    static void reset() { install(Calls{}); }
    // Runs the installed `member`, or logs `missing`.
    template <typename Member, typename... Args>
    static void call(Member Calls::*member, const std::string& missing, Args&&... args) {
        callOrLog(installed().*member, missing, std::forward<Args>(args)...);
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static Calls& slot() {
        static Calls calls;
        return calls;
    }
};

}  // namespace platform
