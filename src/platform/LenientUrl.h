#pragma once
// URL text as a browser engine reads what a page gives it.

#include <string_view>

#include "platform/Url.h"

namespace platform {

// A well-formed URL as it is; in any other text the characters that keep it from being one
// (blanks, quotes, "\", "^", "|", braces, a "%" without two hex digits, a "#" after the first,
// brackets past the host, bytes outside ASCII) written as percent escapes, the rest untouched, so
// that its parts read as in the text. Invalid only when that does not make a URL either (a bad
// port, ...).
Url urlReadLeniently(std::string_view text);

}  // namespace platform
