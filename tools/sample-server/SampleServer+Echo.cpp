// The echo service pages call through the reader's remote ad-hoc command:
//
//   ANY ajax/echo[?…]      {"method": …, "query": {name: value, …}, "body": …}
//
// "query" holds the query's pairs decoded ("+" read as a blank; the last value of a name wins);
// "body" is the body's JSON, else its text, null when there is none. A body over 64 KiB answers 413.
// Three query pairs change the answer, so that a reader's failure paths can be tried by hand or
// from a test: "status=N" answers N (200 to 599) with the same echo, "html=1" answers an HTML page
// instead, and "stall=S" holds the answer S seconds first (at most 60; a stopping server lets go
// at once).

#include <algorithm>
#include <cctype>

#include "SampleServer.h"
#include "platform/Url.h"

namespace sampleserver {

namespace {

constexpr size_t kMaximumEchoBody = 64 * 1024;
constexpr int kMaximumStallSeconds = 60;

bool isEcho(const std::vector<std::string>& parts) {
    return parts.size() == 3 && parts[0] == "6.0" && parts[1] == "ajax" && parts[2] == "echo";
}

std::string echoFormDecoded(std::string text) {
    std::replace(text.begin(), text.end(), '+', ' ');
    return platform::removingPercentEncoding(text).value_or(text);
}

Json queryPairs(const std::string& query) {
    Json pairs = Json::object();
    size_t start = 0;
    while (start < query.size()) {
        size_t amp = query.find('&', start);
        if (amp == std::string::npos) amp = query.size();
        const std::string pair = query.substr(start, amp - start);
        const size_t eq = pair.find('=');
        if (!pair.empty()) pairs[echoFormDecoded(pair.substr(0, eq))] = eq == std::string::npos ? "" : echoFormDecoded(pair.substr(eq + 1));
        start = amp + 1;
    }
    return pairs;
}

// A small whole number from the query, or -1.
int knob(const Json& pairs, const char* name) {
    const std::string text = platform::textForKey(pairs, name);
    if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), ::isdigit)) return -1;
    return std::stoi(text);
}

}  // namespace

int SampleServer::echoStallMilliseconds(const std::vector<std::string>& parts, const std::string& query) {
    if (!isEcho(parts)) return 0;
    const int seconds = knob(queryPairs(query), "stall");
    return seconds > 0 ? std::min(seconds, kMaximumStallSeconds) * 1000 : 0;
}

std::optional<SampleServer::Answer> SampleServer::routeEcho(const std::vector<std::string>& parts,
                                                            const RequestRecord& record) const {
    if (!isEcho(parts)) return std::nullopt;
    const char* const json = "application/json";
    if (record.body.size() > kMaximumEchoBody)
        return Answer{413, Json{{"error", "the body is larger than the echo takes"}}.dump(), json};
    const Json pairs = queryPairs(record.query);
    Json body;
    if (!record.body.empty()) {
        if (auto parsed = platform::parseJson(record.body)) body = *parsed;
        else body = platform::isValidUtf8(record.body) ? Json(record.body) : Json("(not UTF-8 text)");
    }
    const int status = knob(pairs, "status");
    Answer answer{status >= 200 && status <= 599 ? status : 200,
                  Json{{"method", record.method}, {"query", pairs}, {"body", body}}.dump(), json};
    if (knob(pairs, "html") == 1) {
        answer.body = "<!DOCTYPE html><html><head><title>Service page</title></head>"
                      "<body><h1>Service page</h1><p>This is a page, not an answer of the service.</p></body></html>";
        answer.contentType = "text/html; charset=utf-8";
    }
    return answer;
}

}  // namespace sampleserver
