#pragma once
// Digests and random identifiers.

#include <string>
#include <string_view>

namespace platform {

// MD5 of the bytes as 32 lowercase hexadecimal digits (each byte "%02x", in order). The digest of
// no bytes is "d41d8cd98f00b204e9800998ecf8427e"; callers that must answer nothing for an empty
// text test for it themselves.
std::string md5Hex(std::string_view bytes);

// A new random (version 4) UUID as upper-case hexadecimal with hyphens,
// e.g. "1B4E28BA-2FA1-41D2-883F-0016D3CCA427".
std::string newUuidString();

// `count` bytes from the system's cryptographic random source.
std::string randomBytes(size_t count);

}  // namespace platform
