#pragma once
// A server's request log against the reader's log of judged answers. The download gate writes
// "[NETWORK_STATE] <kind> judged for URL - <address>" for every answer it judged (after a
// redirect also " (asked for <address>)"); a request the server received that no such line names
// had its answer read without the gate, or is of a kind the gate has no row for.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace hostile {

inline const std::string kJudgedMark = " judged for URL - ";

// The path of an address ("http://host:port/a/b" → "/a/b") as a server receives it: repeated
// slashes folded as the server folds them, "." and ".." segments resolved as the transport resolves
// them before it sends.
inline std::string pathOf(const std::string& url) {
    const size_t scheme = url.find("://");
    const size_t start = scheme == std::string::npos ? 0 : url.find('/', scheme + 3);
    if (start == std::string::npos) return "/";
    const size_t query = url.find('?');
    const std::string raw = url.substr(start, query == std::string::npos ? std::string::npos : query - start);
    std::vector<std::string> segments;
    for (size_t at = 1; at <= raw.size();) {
        const size_t end = std::min(raw.find('/', at), raw.size());
        const std::string segment = raw.substr(at, end - at);
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        at = end + 1;
    }
    std::string path;
    for (const auto& segment : segments) path += "/" + segment;
    return path.empty() || raw.back() == '/' ? path + "/" : path;
}

// Whether a path the log names (where a secret shows as "<hidden>") is `path`.
inline bool namesPath(const std::string& logged, const std::string& path) {
    static const std::string hiddenMark = "<hidden>";
    const size_t hidden = logged.find(hiddenMark);
    if (hidden == std::string::npos) return logged == path;
    if (path.compare(0, hidden, logged, 0, hidden) != 0) return false;
    const std::string rest = logged.substr(hidden + hiddenMark.size());
    for (size_t end = hidden + 1; end <= path.size(); ++end) {
        if (path[end - 1] == '/') break;
        if (namesPath(rest, path.substr(end))) return true;
    }
    return false;
}

// The paths of every answer the log lines say the gate judged: the address answered and, after
// a redirect, the address asked for.
inline std::vector<std::string> judgedPaths(const std::string& log) {
    std::vector<std::string> paths;
    for (size_t at = log.find(kJudgedMark); at != std::string::npos; at = log.find(kJudgedMark, at + 1)) {
        const size_t end = log.find('\n', at);
        const std::string rest =
            log.substr(at + kJudgedMark.size(), end == std::string::npos ? std::string::npos : end - at - kJudgedMark.size());
        const size_t asked = rest.find(" (asked for ");
        paths.push_back(pathOf(rest.substr(0, asked)));
        if (asked != std::string::npos) paths.push_back(pathOf(rest.substr(asked + 12, rest.size() - asked - 13)));
    }
    return paths;
}

// Each request path (as the server received it) matched one to one with a judged answer of the
// log: the paths left over, each with how often it went unjudged.
inline std::map<std::string, int> unjudgedRequests(const std::vector<std::string>& requests, const std::string& log) {
    const std::vector<std::string> judged = judgedPaths(log);
    std::vector<bool> used(judged.size(), false);
    std::map<std::string, int> unjudged;
    for (const auto& request : requests) {
        const std::string path = pathOf(request);
        bool found = false;
        for (size_t i = 0; i < judged.size() && !found; ++i)
            if (!used[i] && namesPath(judged[i], path)) used[i] = found = true;
        if (!found) ++unjudged[path];
    }
    return unjudged;
}

// The list above as lines for a failure message.
inline std::string listed(const std::map<std::string, int>& unjudged) {
    std::string list;
    for (const auto& [path, count] : unjudged)
        list += "  " + path + (count > 1 ? " (" + std::to_string(count) + " times)" : "") + "\n";
    return list;
}

}  // namespace hostile
