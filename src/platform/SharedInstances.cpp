/*
 * Keeps one process-wide list of named reset functions and runs them sorted by stage. resetAll and
 * names both walk the same kind of sorted copy, so the order names reports is the order the resets
 * run in.
 */
#include "platform/SharedInstances.h"

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

struct ResetEntry {
    std::string name;
    ResetStage stage;
    std::function<void()> reset;
};

struct Registry {
    std::mutex mutex;
    std::vector<ResetEntry> entries;  // in registration order
};

// Registration happens during static initialization, from any source in any order: the registry is
// made on first use and never torn down.
Registry& registry() {
    static auto* shared = new Registry;
    return *shared;
}

// The copy is used after the lock is released, so a reset may itself call registerReset without
// deadlock; what it adds waits for the next pass.
std::vector<ResetEntry> entriesInResetOrder() {
    Registry& r = registry();
    std::vector<ResetEntry> entries;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        entries = r.entries;
    }
    // Stable, so a stage keeps its registration order: Platform A, Network B, Platform C run as B,
    // A, C.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ResetEntry& a, const ResetEntry& b) { return a.stage < b.stage; });
    return entries;
}

}  // namespace

bool SharedInstances::registerReset(std::string name, ResetStage stage, std::function<void()> reset) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const bool known = std::any_of(r.entries.begin(), r.entries.end(), [&](const ResetEntry& e) { return e.name == name; });
    if (!known) r.entries.push_back({std::move(name), stage, std::move(reset)});
    return true;
}

void SharedInstances::resetAll() {
    for (const ResetEntry& entry : entriesInResetOrder()) entry.reset();
}

std::vector<std::string> SharedInstances::names() {
    std::vector<std::string> out;
    for (const ResetEntry& entry : entriesInResetOrder()) out.push_back(entry.name);
    return out;
}

}  // namespace platform
