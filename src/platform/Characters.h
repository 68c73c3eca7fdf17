#pragma once
// Counting and cutting UTF-8 text by characters (code points): a cut never splits a character.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The number of characters of a UTF-8 text (continuation bytes do not count).
inline size_t characterCount(std::string_view text) {
    size_t count = 0;
    for (const char byte : text)
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++count;
    return count;
}

// The first `count` characters of a UTF-8 text (all of it when it is shorter).
inline std::string firstCharacters(std::string_view text, size_t count) {
    size_t at = 0;
    for (size_t seen = 0; at < text.size() && seen < count; ++seen) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return std::string(text.substr(0, at));
}

}  // namespace platform
