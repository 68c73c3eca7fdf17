/*
 * Hashes non-empty text through platform::md5Hex; empty text has no digest.
 */
#include "core/NSString+MD5Addition.h"

#include "platform/Crypto.h"

std::optional<std::string> stringFromMD5(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return platform::md5Hex(text);
}
