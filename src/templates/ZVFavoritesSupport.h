#pragma once
// Small readers shared by the favourites sources: the "," lists of the commands' query values.

#include <string>
#include <vector>

namespace zvfavourites {

// The parts between ","s, as NSString splits them: "" is one empty part, "a," ends with one.
inline std::vector<std::string> components(const std::string& text) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return parts;
        start = comma + 1;
    }
}

}  // namespace zvfavourites
