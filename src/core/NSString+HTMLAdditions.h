#pragma once
// Form-style encoding and tag stripping of texts.

#include <string>

// Each UTF-8 byte: a blank becomes "+", A-Z a-z 0-9 - . _ ~ stay, anything else "%XX" (upper case).
std::string urlencode(const std::string& text);

// The text with every match of "<[^>]+>" removed, again and again until none is left.
std::string stringByStrippingHTML(const std::string& text);
