/*
 * Formats log lines, replaces registered secrets in them and hands them to the active captures and
 * to standard output. ZVLog builds the text and passes it to ZVLogLine, which does the rest under
 * one global mutex that also guards the secrets and the list of captures. Each capture's lines
 * have a second mutex, taken after the global one, so reading a capture does not need the global
 * lock.
 */
#include "platform/Log.h"

#include "platform/LogSecrets.h"
#include "platform/SharedInstances.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace platform {

struct LogCapture::State {
    bool echo;
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

namespace {
// Never destroyed: destructors log as the process ends, in whatever order its statics go.
std::mutex& logMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::vector<LogCapture::State*>& captures() {
    static auto* c = new std::vector<LogCapture::State*>;
    return *c;
}
// Guarded by logMutex().
std::vector<std::string>& secrets() {
    static auto* s = new std::vector<std::string>;
    return *s;
}
constexpr size_t kShortestSecret = 6;
constexpr std::string_view kHidden = "<hidden>";

// The search resumes behind the placeholder, so a secret such as "hidden", itself part of
// "<hidden>", cannot match its own replacement forever. For "key=abcdef" the match at 4 is
// replaced and the search goes on at 12.
void hideSecrets(std::string& line) {
    for (const std::string& secret : secrets())
        for (size_t at = line.find(secret); at != std::string::npos; at = line.find(secret, at + kHidden.size()))
            line.replace(at, secret.size(), kHidden);
}

// With ZV_LOG_TIMES set, each line printed begins with the wall-clock time in seconds since the
// epoch (to the microsecond), so that a benchmark outside can put the reader's steps on its own
// clock: "1766000000.123456 [WINDOW] …". Captured lines stay as logged.
bool printsTimes() {
    static const bool wanted = [] {
        const char* value = std::getenv("ZV_LOG_TIMES");
        return value && *value;
    }();
    return wanted;
}

std::string timePrefix() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char text[32];
    // Nanoseconds are cut to microseconds and padded to six digits: 5000 ns prints as ".000005".
    std::snprintf(text, sizeof text, "%lld.%06ld ", static_cast<long long>(now.tv_sec), now.tv_nsec / 1000);
    return text;
}
}  // namespace

void keepOutOfLog(const std::string& secret) {
    // Shorter text is not registered, as it would be blanked wherever it occurs in ordinary lines.
    // This also keeps out the empty string, which find would match at every position.
    if (secret.size() < kShortestSecret) return;
    std::lock_guard<std::mutex> lock(logMutex());
    auto& known = secrets();
    if (std::find(known.begin(), known.end(), secret) == known.end()) known.push_back(secret);
}

void ZVLogLine(const std::string& text) {
    std::string line = text;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    const std::string stamp = printsTimes() ? timePrefix() : std::string();
    std::lock_guard<std::mutex> lock(logMutex());
    hideSecrets(line);
    // Without captures the line is printed; with them, only if at least one asks for echo.
    bool echo = captures().empty();
    for (auto* c : captures()) {
        std::lock_guard<std::mutex> l(c->mutex);
        c->lines.push_back(line);
        echo = echo || c->echo;
    }
    if (echo) {
        std::fwrite(stamp.data(), 1, stamp.size(), stdout);
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}

void ZVLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring the length uses up a va_list, so the first pass works on a copy and the second on
    // the original.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        // One extra byte holds the terminator vsnprintf writes, and is cut off afterwards: "n=%d"
        // with 42 needs 4 characters, so 5 are reserved and 4 kept.
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, args);
        out.resize(static_cast<size_t>(n));
    }
    va_end(args);
    ZVLogLine(out);
}

LogCapture::LogCapture(bool echo) : state_(new State{echo, {}, {}}) {
    std::lock_guard<std::mutex> lock(logMutex());
    captures().push_back(state_);
}

LogCapture::~LogCapture() {
    {
        std::lock_guard<std::mutex> lock(logMutex());
        auto& c = captures();
        c.erase(std::remove(c.begin(), c.end(), state_), c.end());
    }
    // ZVLogLine uses the captures only under logMutex, so once the state is off the list no
    // logging thread can still hold it.
    delete state_;
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard<std::mutex> l(state_->mutex);
    return state_->lines;
}

bool LogCapture::contains(const std::string& fragment) const {
    std::lock_guard<std::mutex> l(state_->mutex);
    for (const auto& line : state_->lines)
        if (line.find(fragment) != std::string::npos) return true;
    return false;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> l(state_->mutex);
    state_->lines.clear();
}

// A new process knows no secrets yet (tests).
[[maybe_unused]] static const bool kLogResetRegistered =
    SharedInstances::registerReset("log secrets", ResetStage::Platform, [] {
        std::lock_guard<std::mutex> lock(logMutex());
        secrets().clear();
    });

}  // namespace platform
