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
