/*
 * Keeps the number of the launch attempt now running and, for each attempt, a census of its
 * transfers. Threads tie their work to an attempt through a thread-local pair that Scope sets and
 * restores; a Transfer reads it once when made, counts itself in, and counts itself out when
 * destroyed. When an attempt's count falls to zero, the listener is called from a block posted to
 * the main thread. The number is atomic and stands alone, while the map and the listener share the
 * census mutex, which is released before the listener runs.
 */
#include "networking/ZVLaunchAttempt.h"

#include <atomic>
#include <map>
#include <mutex>
#include <optional>

#include "networking/ZVDownloadGate.h"
#include "networking/ZVFailureWords.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/SharedInstances.h"

namespace ZVLaunchAttempt {

namespace {

// Only ever grows: a number once abandoned stays abandoned, also across the tests' fresh processes.
std::atomic<Number> running{1};

// A flag of its own marks "no scope", so that no attempt number has to stand for it. Both values
// are per thread: a Scope on one thread leaves the others at current().
thread_local bool scoped = false;
thread_local Number scopedAttempt = 0;

}  // namespace

Number current() { return running.load(); }

// fetch_add gives back the old value, hence the + 1: with 1 running, this stores 2 and answers 2.
// Two threads calling at once get different numbers.
Number begin() { return running.fetch_add(1) + 1; }

Number ofThisWork() { return scoped ? scopedAttempt : current(); }

bool isAbandoned(Number attempt) { return attempt != current(); }

bool isAbandoned(Number attempt, const std::string& what) {
    if (!isAbandoned(attempt)) return false;
    ZVLog("[APP_STATE] %s of launch attempt %llu ignored: attempt %llu has replaced it", what.c_str(),
          static_cast<unsigned long long>(attempt), static_cast<unsigned long long>(current()));
    return true;
}

// The thread's pair is saved before the body overwrites it, so scopes nest: inside 3, a Scope for
// 4 gives 3 back when it ends. A Scope must end on the thread that made it, innermost first.
Scope::Scope(Number attempt) : previous_(scopedAttempt), hadPrevious_(scoped) {
    scoped = true;
    scopedAttempt = attempt;
}

Scope::~Scope() {
    scoped = hadPrevious_;
    scopedAttempt = previous_;
}

}  // namespace ZVLaunchAttempt

namespace ZVLaunchTransfers {

namespace {

struct Counts {
    int outstanding = 0;
    std::uint64_t ended = 0;
    std::optional<ZVFailure> lastFailure;  // of the kinds the launch cannot go on without
};

struct Census {
    std::mutex mutex;
    // One entry for each attempt that made a transfer of the launch's kinds (a handful a run).
    std::map<ZVLaunchAttempt::Number, Counts> attempts;
    std::function<void(ZVLaunchAttempt::Number)> listener;
};

Census& census() {
    // Never deleted, so a transfer that ends while the process is shutting down still finds a live
    // mutex.
    static Census* made = new Census;
    return *made;
}

// The constant exists for its initializer, which registers the reset at start-up. Entries go even
// if transfers are still alive; their destructors cope with that.
[[maybe_unused]] const bool kResetRegistered = platform::SharedInstances::registerReset(
    "launch transfers", platform::ResetStage::Network, [] {
        std::lock_guard<std::mutex> lock(census().mutex);
        census().attempts.clear();
        census().listener = nullptr;
    });

}  // namespace

bool isLaunchKind(ZVDownloadKind kind) {
    switch (kind) {
        case ZVDownloadKind::AppSettings:
        case ZVDownloadKind::MessageTable:
        case ZVDownloadKind::CacheStatus:
        case ZVDownloadKind::TemplatesList:
        case ZVDownloadKind::TemplateNames:
        case ZVDownloadKind::Template:
        case ZVDownloadKind::StyleSheet:
        case ZVDownloadKind::Script:
        case ZVDownloadKind::Font:
        case ZVDownloadKind::Picture:
        case ZVDownloadKind::Bundle:
        case ZVDownloadKind::Content:
        case ZVDownloadKind::Category:
        case ZVDownloadKind::ArticleList:
        case ZVDownloadKind::WorkspaceStatus: return true;
        default: return false;
    }
}

Transfer::Transfer(ZVDownloadKind kind) {
    if (!isLaunchKind(kind)) return;
    // Fixed here because the destructor may run under another Scope or after a new attempt began,
    // and must count down the same entry.
    attempt_ = ZVLaunchAttempt::ofThisWork();
    counted_ = true;
    std::lock_guard<std::mutex> lock(census().mutex);
    ++census().attempts[attempt_].outstanding;
}

Transfer::~Transfer() {
    if (!counted_) return;
    bool allEnded = false;
    {
        std::lock_guard<std::mutex> lock(census().mutex);
        // After a reset this makes a new entry at 0, which the decrement takes to -1; the clamp
        // below brings it back to 0, so that the next transfer counts from 1.
        Counts& counts = census().attempts[attempt_];
        ++counts.ended;
        allEnded = --counts.outstanding <= 0;
        if (allEnded) counts.outstanding = 0;
        if (!census().listener) allEnded = false;
    }
    if (!allEnded) return;
    // If another transfer begins before this block runs (0 to 1), the block returns and that
    // transfer's own end posts again. The listener is copied and called without the lock, since it
    // may ask outstanding() or ended(), which take the same non-recursive mutex.
    platform::runOnMain([attempt = attempt_] {
        std::function<void(ZVLaunchAttempt::Number)> listener;
        {
            std::lock_guard<std::mutex> lock(census().mutex);
            const auto it = census().attempts.find(attempt);
            if (it != census().attempts.end() && it->second.outstanding > 0) return;  // another began meanwhile
            listener = census().listener;
        }
        if (listener) listener(attempt);
    });
}

int outstanding(ZVLaunchAttempt::Number attempt) {
    std::lock_guard<std::mutex> lock(census().mutex);
    // Uses find, not [], so that asking about an unknown attempt adds no entry.
    const auto it = census().attempts.find(attempt);
    return it == census().attempts.end() ? 0 : it->second.outstanding;
}

std::uint64_t ended(ZVLaunchAttempt::Number attempt) {
    std::lock_guard<std::mutex> lock(census().mutex);
    const auto it = census().attempts.find(attempt);
    return it == census().attempts.end() ? 0 : it->second.ended;
}

bool isNeededKind(ZVDownloadKind kind) {
    switch (kind) {
        case ZVDownloadKind::AppSettings:
        case ZVDownloadKind::CacheStatus:
        case ZVDownloadKind::TemplatesList:
        case ZVDownloadKind::TemplateNames:
        case ZVDownloadKind::Template:
        case ZVDownloadKind::Bundle:
        case ZVDownloadKind::Content:
        case ZVDownloadKind::Category:
        case ZVDownloadKind::WorkspaceStatus: return true;
        default: return false;
    }
}

void noteFailure(ZVLaunchAttempt::Number attempt, const ZVFailure& failure) {
    if (!isNeededKind(failure.kind)) return;
    std::lock_guard<std::mutex> lock(census().mutex);
    census().attempts[attempt].lastFailure = failure;
}

std::optional<ZVFailure> lastFailure(ZVLaunchAttempt::Number attempt) {
    std::lock_guard<std::mutex> lock(census().mutex);
    const auto it = census().attempts.find(attempt);
    return it == census().attempts.end() ? std::nullopt : it->second.lastFailure;
}

// A block already posted reads the listener when it runs, so a replacement or a null set here
// applies to it too.
void setAllEndedListener(std::function<void(ZVLaunchAttempt::Number)> listener) {
    std::lock_guard<std::mutex> lock(census().mutex);
    census().listener = std::move(listener);
}

}  // namespace ZVLaunchTransfers
