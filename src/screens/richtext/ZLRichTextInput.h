#pragma once
// Bounds and small text helpers shared by the article-text converter and the markup reader.
//
// Article texts come from the server: they are cut to a fixed size before any work, and the tag
// expressions only ever run over the part of a text that can hold a tag (up to its last ">"), so a
// text full of "<" without ">" costs linear time, not quadratic.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Regex.h"

namespace zvrichtext {

// The text, or its first `limit` bytes cut back to a character's start, with one log line naming
// `what` when it had to be cut.
std::string_view boundedText(std::string_view text, std::size_t limit, const char* what);

// One of our own fixed patterns, compiled (they all compile).
platform::Regex fixedExpression(const char* pattern, unsigned options = platform::Regex::None);

// Bytes of the UTF-8 character that starts at `at` (1 for a stray byte; 0 at the end).
std::size_t characterLength(std::string_view text, std::size_t at);

// Every match of `expression` replaced by `replacement`, where every match ends in ">": the text
// after the last ">" is left out of the search and kept as it is.
std::string replaceTags(const platform::Regex& expression, std::string_view text, std::string_view replacement);

// The text with '"', '<' and '>' left out: a value put inside a tag's attribute cannot end the
// attribute or the tag.
std::string attributeText(std::string_view value);

}  // namespace zvrichtext
