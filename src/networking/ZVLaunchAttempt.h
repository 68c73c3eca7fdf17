#pragma once
// Launch attempts. The launch, each "Try Again" and each start from scratch begin a new attempt;
// the downloads, launch-queue work and failure reports of the attempts before it are abandoned
// from then on: what they report is logged and ignored, so that an answer of the attempt the user
// has just given up on cannot raise an alert, stop the new attempt's downloads or change its flags.
//
// A download carries the attempt it was made in (ZVOperation::launchAttempt); work on a queue
// thread says which attempt it runs for with a Scope. Any thread.

#include <cstdint>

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
// Whether the calling thread works for an abandoned attempt.
bool isThisWorkAbandoned();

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
