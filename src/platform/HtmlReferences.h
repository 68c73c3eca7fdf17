#pragma once
// Reading HTML character references ("&amp;", "&#39;", "&#x27;") in text taken from markup, and
// writing text into markup as text.

#include <cstddef>
#include <string>

namespace platform {

// Reads the character reference that starts at `at` (an "&") onto `out` and answers where it ends.
// The common named references and numeric ones are read; a code point that is no character reads
// as U+FFFD; an "&" that starts no known reference is copied as it is.
size_t readHtmlReference(const std::string& text, size_t at, std::string& out);

// The text with every character reference read.
std::string decodedHtmlReferences(const std::string& text);

// The text as markup shows it, in an element or a quoted attribute: "&", "<", ">", quotes written
// as references.
std::string escapedHtml(const std::string& text);

}  // namespace platform
