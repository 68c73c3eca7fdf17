/*
 * Replays a recorded request schedule over libcurl and separately times reading a list of files.
 * The replay's worker threads share one cursor into the schedule and one table of answered
 * requests, both guarded by a mutex, and a condition variable wakes them as answers come in. Each
 * worker keeps its own curl handle and totals, merging the totals as it ends. The file reading
 * runs on the calling thread alone.
 */
#include "Floors.h"

#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/FileUtil.h"
#include "platform/Values.h"

namespace bench {

namespace {

std::string lower(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Counts the body and drops it. Returning less than the size offered would make libcurl abort the
// transfer.
size_t countBytes(char*, size_t size, size_t count, void* total) {
    *static_cast<size_t*>(total) += size * count;
    return size * count;
}

// One request as the reader sent it; the answer's status, or 0 when none came. The answer's
// length, decoded, goes to *bytes.
long send(CURL* curl, const sampleserver::RequestRecord& record, const std::string& rootURL, size_t* bytes) {
    *bytes = 0;
    std::string url = rootURL + record.path + (record.query.empty() ? "" : "?" + record.query);
    // The worker reuses its handle, so the method, body and headers of its previous request must
    // be cleared first.
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Several threads run transfers at once, so libcurl must not use signals for its timeouts.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A connection per request, as the reader opens them: the local server answers in several
    // writes without TCP_NODELAY, so a reused connection waits on delayed acknowledgements.
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, countBytes);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, bytes);

    // The reader's headers, except those that belong to its connection (or that the server
    // adds to what it records); a compressed answer is decoded as the reader decodes it.
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    for (const auto& [name, value] : record.headers) {
        std::string key = lower(name);
        if (key == "host" || key == "content-length" || key == "connection" || key == "expect" ||
            key.starts_with("remote_") || key.starts_with("local_"))
            continue;
        // Set as an option, not a header, because only then does libcurl decode the answer;
        // otherwise the count would be of compressed bytes.
        if (key == "accept-encoding") {
            curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, value.c_str());
            continue;
        }
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (record.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps only the pointer, so the record must outlive the transfer. The explicit
        // size lets a body hold zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, record.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(record.body.size()));
    } else if (record.method != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, record.method.c_str());
        if (!record.body.empty()) {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, record.body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(record.body.size()));
        }
    }
    long status = 0;
    // A failed transfer, a timeout included, leaves the status 0, though part of the body may
    // already be counted.
    if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    return status;
}

}  // namespace

ReplayResult replay(const RequestSchedule& schedule, const std::string& rootURL) {
    const size_t n = schedule.requests.size();
    ReplayResult result;
    result.requests = n;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<char> answered(n, 0);
    size_t next = 0;
    // Call with the mutex held. A request that waited for nothing is ready at once; one with the
    // list {0, 2} needs both answered.
    auto ready = [&](size_t i) {
        return std::all_of(schedule.after[i].begin(), schedule.after[i].end(), [&](size_t j) { return answered[j] != 0; });
    };

    auto worker = [&] {
        CURL* curl = curl_easy_init();
        size_t bytes = 0, largest = 0, failed = 0, otherStatus = 0;
        for (;;) {
            size_t i;
            {
                std::unique_lock lock(mutex);
                // Only the request at the cursor is considered: if 4 is blocked, 5 waits behind it
                // even when ready, which keeps the recorded start order. Testing for the end first
                // keeps the lookup within the schedule.
                changed.wait(lock, [&] { return next == n || ready(next); });
                if (next == n) break;
                i = next++;
            }
            size_t answer = 0;
            long status = curl ? send(curl, schedule.requests[i], rootURL, &answer) : 0;
            bytes += answer;
            largest = std::max(largest, answer);
            if (status == 0) ++failed;
            else if (status != schedule.requests[i].status) ++otherStatus;
            {
                std::lock_guard lock(mutex);
                // Marked after a failure too, or the requests waiting for this one would never
                // start.
                answered[i] = 1;
            }
            // One answer can release several requests, so every idle worker rechecks.
            changed.notify_all();
        }
        if (curl) curl_easy_cleanup(curl);
        std::lock_guard lock(mutex);
        result.bytes += bytes;
        result.largest = std::max(result.largest, largest);
        result.failed += failed;
        result.otherStatus += otherStatus;
    };

    auto start = Clock::now();
    std::vector<std::thread> workers;
    // A concurrency of 0 still gets one worker.
    for (size_t w = 0; w < std::max<size_t>(schedule.concurrency, 1); ++w) workers.emplace_back(worker);
    for (auto& thread : workers) thread.join();
    result.seconds = seconds(Clock::now() - start);
    return result;
}

CacheReadResult readFiles(const std::vector<std::string>& paths) {
    CacheReadResult result;
    auto start = Clock::now();
    for (const auto& path : paths) {
        auto bytes = platform::readFile(path);
        if (!bytes) continue;
        ++result.files;
        result.bytes += bytes->size();
        // For "  {}" this is 2, the brace; blank or empty text gives npos.
        size_t first = bytes->find_first_not_of(" \t\r\n");
        bool json = path.ends_with(".json") ||
                    (first != std::string::npos && ((*bytes)[first] == '{' || (*bytes)[first] == '['));
        // With exceptions off, bad JSON comes back as discarded: the file still counts in files
        // and bytes, but not in parsed.
        if (json && !platform::Json::parse(*bytes, nullptr, false).is_discarded()) ++result.parsed;
    }
    result.seconds = seconds(Clock::now() - start);
    return result;
}

}  // namespace bench
