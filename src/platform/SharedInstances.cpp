#include "platform/SharedInstances.h"

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

struct Entry {
    std::string name;
    ResetStage stage;
    std::function<void()> reset;
};

struct Registry {
    std::mutex mutex;
    std::vector<Entry> entries;  // in registration order
};

// Registration happens during static initialization, from any source in any order: the registry is
// made on first use and never torn down.
Registry& registry() {
    static auto* shared = new Registry;
    return *shared;
}

std::vector<Entry> entriesInResetOrder() {
    Registry& r = registry();
    std::vector<Entry> entries;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        entries = r.entries;
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.stage < b.stage; });
    return entries;
}

}  // namespace

bool SharedInstances::registerReset(std::string name, ResetStage stage, std::function<void()> reset) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const bool known = std::any_of(r.entries.begin(), r.entries.end(), [&](const Entry& e) { return e.name == name; });
    if (!known) r.entries.push_back({std::move(name), stage, std::move(reset)});
    return true;
}

void SharedInstances::resetAll() {
    for (const Entry& entry : entriesInResetOrder()) entry.reset();
}

std::vector<std::string> SharedInstances::names() {
    std::vector<std::string> out;
    for (const Entry& entry : entriesInResetOrder()) out.push_back(entry.name);
    return out;
}

}  // namespace platform
