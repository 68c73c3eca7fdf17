#include "networking/ZVLaunchAttempt.h"

#include <atomic>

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

bool isThisWorkAbandoned() { return isAbandoned(ofThisWork()); }

Scope::Scope(Number attempt) : previous_(scopedAttempt), hadPrevious_(scoped) {
    scoped = true;
    scopedAttempt = attempt;
}

Scope::~Scope() {
    scoped = hadPrevious_;
    scopedAttempt = previous_;
}

}  // namespace ZVLaunchAttempt
