#pragma once
// The least work a launch can do: for a cold launch, the same requests with the same bodies sent
// through plain libcurl in the same order and with the same concurrency; for a warm launch,
// reading and parsing the files it opens.

#include <string>
#include <vector>

#include "LaunchRun.h"

namespace bench {

struct ReplayResult {
    double seconds = 0;
    size_t requests = 0;
    size_t failed = 0;          // no answer
    size_t otherStatus = 0;     // answered with a status other than the reader got
    size_t bytes = 0;           // answer bodies, decoded
    size_t largest = 0;         // the largest answer body, decoded (the content)
};

// Sends every request of `schedule` to `rootURL` ("http://127.0.0.1:PORT"): a request starts
// once the requests it waited for are answered and all before it have started, on at most
// `schedule.concurrency` requests at once, each on a connection of its own as the reader's are.
ReplayResult replay(const RequestSchedule& schedule, const std::string& rootURL);

struct CacheReadResult {
    double seconds = 0;
    size_t files = 0;
    size_t parsed = 0;          // JSON files parsed
    size_t bytes = 0;
};

// Reads each of `paths` (those that are there); files named *.json, or whose text starts with
// "{" or "[", are parsed as JSON too.
CacheReadResult readFiles(const std::vector<std::string>& paths);

}  // namespace bench
