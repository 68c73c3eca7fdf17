#pragma once
// One line per event on standard output. Tags such as "[APP_STATE]" are part of the text.
// Tests can capture the lines instead of (or as well as) printing them.

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Writes one line (a trailing newline is added when missing). Thread-safe.
void ZVLogLine(const std::string& line);

// printf-style convenience used everywhere: ZVLog("[APP_STATE] launch %d", n).
void ZVLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Test hook: while a capture is alive every line is also appended to its list;
// `echo` false keeps the lines off standard output.
class LogCapture {
public:
    explicit LogCapture(bool echo = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(const std::string& fragment) const;
    void clear();

    struct State;  // shared with the log writer

private:
    State* state_;
};

}  // namespace platform

using platform::ZVLog;
