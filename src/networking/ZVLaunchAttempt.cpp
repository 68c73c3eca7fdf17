#include "networking/ZVLaunchAttempt.h"

#include <atomic>

#include "platform/Log.h"

namespace ZVLaunchAttempt {

namespace {

// Only ever grows: a number once abandoned stays abandoned, also across the tests' fresh processes.
std::atomic<Number> running{1};

thread_local bool scoped = false;
thread_local Number scopedAttempt = 0;

}  // namespace

Number current() { return running.load(); }

Number begin() { return running.fetch_add(1) + 1; }

Number ofThisWork() { return scoped ? scopedAttempt : current(); }

bool isAbandoned(Number attempt) { return attempt != current(); }

bool isAbandoned(Number attempt, const std::string& what) {
    if (!isAbandoned(attempt)) return false;
    ZVLog("[APP_STATE] %s of launch attempt %llu ignored: attempt %llu has replaced it", what.c_str(),
          static_cast<unsigned long long>(attempt), static_cast<unsigned long long>(current()));
    return true;
}

Scope::Scope(Number attempt) : previous_(scopedAttempt), hadPrevious_(scoped) {
    scoped = true;
    scopedAttempt = attempt;
}

Scope::~Scope() {
    scoped = hadPrevious_;
    scopedAttempt = previous_;
}

}  // namespace ZVLaunchAttempt
