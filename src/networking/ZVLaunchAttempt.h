#pragma once
// Launch attempts. The launch, each "Try Again" and each start from scratch begin a new attempt;
// the downloads, launch-queue work and failure reports of the attempts before it are abandoned
// from then on: what they report is logged and ignored, so that an answer of the attempt the user
// has just given up on cannot raise an alert, stop the new attempt's downloads or change its flags.
//
// What an attempt reports is judged by the number of the attempt it belongs to, with one check
// (isAbandoned with what it is): a download carries the number it was made in
// (ZVOperation::launchAttempt), work on the launch queue carries it in a Scope (ofThisWork), and
// what that work hands the main thread captures it there. Any thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace ZVLaunchAttempt {

using Number = std::uint64_t;

// The attempt running now.
Number current();
// Begins a new attempt (every earlier one is abandoned) and answers its number.
Number begin();
// The attempt the calling thread works for: that of the innermost Scope it runs in, else current().
Number ofThisWork();
// Whether `attempt` has been followed by another.
bool isAbandoned(Number attempt);
// The one check of what an attempt reports (an answer, a failure, work it queued): whether
// `attempt` has been followed by another, in which case the log says that `what`, which belongs to
// it, is ignored.
bool isAbandoned(Number attempt, const std::string& what);

// While it lives, the calling thread's work belongs to `attempt` (a launch request on the launch
// queue, whose failures are reported from that thread).
class Scope {
public:
    explicit Scope(Number attempt);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    Number previous_;
    bool hadPrevious_;
};

}  // namespace ZVLaunchAttempt

// The transfers of the launch: how many of the kinds a launch waits for are on their way, and how
// many have ended. The launch timer judges the connection by them, not by the clock: a launch
// whose transfers have all ended is not slow, whatever time has passed (what ended them is said
// at once), and a transfer whose answer comes in while the timer falls due (a reader that could
// not run for a while, its answer waiting to be read) ends in the moment the timer gives it.
//
// Every transfer of such a kind is counted while its bytes are on their way (the answer's judging
// comes after), for the launch attempt it belongs to: the download gate counts the transfers it
// makes, and the in-line requests count theirs before the gate judges them. Any thread.

enum class ZVDownloadKind;  // networking/ZVDownloadGate.h
struct ZVFailure;           // networking/ZVFailureWords.h

namespace ZVLaunchTransfers {

// Whether the launch waits for answers of `kind` (its settings, status, design and content).
bool isLaunchKind(ZVDownloadKind kind);

// While it lives, one transfer of `kind` is on its way for the calling thread's launch attempt
// (ZVLaunchAttempt::ofThisWork); nothing is counted for other kinds.
class Transfer {
public:
    explicit Transfer(ZVDownloadKind kind);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

private:
    ZVLaunchAttempt::Number attempt_ = 0;
    bool counted_ = false;
};

// The transfers of `attempt` on their way now.
int outstanding(ZVLaunchAttempt::Number attempt);
// How many transfers of `attempt` have ended so far (whatever their answer).
std::uint64_t ended(ZVLaunchAttempt::Number attempt);

// Whether the launch cannot go on without answers of `kind` (its settings, status, design and
// content; not the pictures, style sheets or message table it goes on without).
bool isNeededKind(ZVDownloadKind kind);
// Notes what failed of a transfer or answer of a needed kind for `attempt`; other kinds are not
// noted.
void noteFailure(ZVLaunchAttempt::Number attempt, const ZVFailure& failure);
// The last failure noted for `attempt`: what ended it when nothing of it is on its way any more.
std::optional<ZVFailure> lastFailure(ZVLaunchAttempt::Number attempt);

// Called on the main thread each time the last transfer of an attempt on its way has ended (with
// that attempt's number). One listener; null removes it.
void setAllEndedListener(std::function<void(ZVLaunchAttempt::Number)> listener);

}  // namespace ZVLaunchTransfers
