#pragma once
// MD5 digests of texts, the names of cached files and the device id.

#include <optional>
#include <string>

// The MD5 of the text's UTF-8 bytes as 32 lowercase hexadecimal digits; nothing for an empty text.
std::optional<std::string> stringFromMD5(const std::string& text);
