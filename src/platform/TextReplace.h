#pragma once
// Replacing every occurrence of a text in one pass: the cost grows with the text's length, not with
// the number of occurrences times the length (as repeated in-place replacements do).

#include <string>
#include <string_view>

namespace platform {

// `text` with every non-overlapping occurrence of `from`, searched left to right, replaced by
// `to`. An empty `from` leaves the text as it is.
inline std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(text);
    std::string result;
    size_t start = 0;
    size_t at = text.find(from);
    if (at == std::string_view::npos) return std::string(text);
    // One counting pass first, so the result is allocated once at its exact size: guessing from
    // a large inserted text reserved many times what was needed.
    size_t count = 0;
    for (size_t found = at; found != std::string_view::npos; found = text.find(from, found + from.size())) ++count;
    result.reserve(text.size() - count * from.size() + count * to.size());
    while (at != std::string_view::npos) {
        result.append(text, start, at - start);
        result.append(to);
        start = at + from.size();
        at = text.find(from, start);
    }
    result.append(text, start, std::string_view::npos);
    return result;
}

}  // namespace platform
