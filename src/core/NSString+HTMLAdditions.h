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

// Markup from outside made safe to put into a page: the formatting tags a caption may use (b, i,
// u, em, strong, br, p, span, div, font, a, lists, headings, …) are kept with only harmless
// attributes (a font's colour, size and face, a class, a link's http(s) address); every other tag
// — a script, a picture, a frame, a form, a style, a comment — stays text ("<script>" shows as
// "<script>"), so nothing in it runs or loads. Tags are balanced, "&" that starts no character
// reference becomes "&amp;". Linear in the text.
std::string stringBySanitizingHTML(const std::string& text);
