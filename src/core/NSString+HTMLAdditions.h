#pragma once
// Form-style encoding, tag stripping and entity decoding of texts.

#include <string>

// Each UTF-8 byte: a blank becomes "+", A-Z a-z 0-9 - . _ ~ stay, anything else "%XX" (upper case).
std::string urlencode(const std::string& text);

// The text with every match of "<[^>]+>" removed, again and again until none is left.
std::string stringByStrippingHTML(const std::string& text);

// The text with HTML character references replaced: the common named ones ("&amp;", "&lt;",
// "&nbsp;", …) and numeric ones ("&#38;", "&#x26;"); anything else, a lone "&" too, stays.
std::string stringByDecodingHTMLEntities(const std::string& text);
