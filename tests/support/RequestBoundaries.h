#pragma once
// The requests of a run at which the tests that interrupt a step stop it: the first of every run
// of requests of one kind, and the last.

#include <string>
#include <vector>

namespace zvtest {

// What a request asks for, without the names and numbers that differ between requests of one
// kind: "/6.0/apps/#/images/*.jpg".
inline std::string requestKindOf(const std::string& path) {
    std::string kind;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(start, slash - start);
        const size_t dot = part.rfind('.');
        if (slash == path.size() && dot != std::string::npos && dot > 0) part = "*" + part.substr(dot);
        else if (!part.empty() && part.find_first_not_of("0123456789abcdef.-()") == std::string::npos) part = "#";
        kind += part + (slash < path.size() ? "/" : "");
        start = slash + 1;
    }
    return kind;
}

// The requests of a run at which it is stopped (from 1): the first of every run of requests of
// one kind and the last request. A stop inside a run of requests of one kind (the pictures after
// the home page) leaves the run where the first of them does.
inline std::vector<int> requestBoundariesOf(const std::vector<std::string>& paths) {
    std::vector<int> at;
    for (size_t i = 0; i < paths.size(); ++i)
        if (i == 0 || i + 1 == paths.size() || requestKindOf(paths[i]) != requestKindOf(paths[i - 1]))
            at.push_back(static_cast<int>(i) + 1);
    return at;
}

}  // namespace zvtest
