#pragma once
// The device's lasting identity towards the platform's server and analytics, and fresh unique names.
//
// The device id is 32 lowercase hexadecimal digits: the MD5 of a per-device base text followed by
// the bundle identifier. It is made once and kept in the keychain store (account and service both
// the bundle identifier); every later call reads it back from there, so it stays the same across
// runs as long as that entry survives, even if the base text would now come out differently.
//
// The base text is the vendor identifier. This system has none of its own, so the reader makes
// one: a random (version 4) UUID created the first time it is asked for and kept in the keychain
// store as well (account "identifierForVendor", service the vendor part of the bundle identifier,
// i.e. everything before its last "."), so apps of the same vendor in the same home folder share
// it and a fresh home folder (a new install) gets a new one. Only when that cannot be kept does
// the base fall back to the hardware address of the first non-loopback network interface.

#include <optional>
#include <string>

namespace UIDevice {

// The lasting device id (see above). Safe on any thread.
std::string deviceUniqueIdentifier();

// The hardware address of the first network interface that is not a loopback (lowest interface
// index), as "%02X:%02X:%02X:%02X:%02X:%02X"; nothing (after printing why) when there is none.
std::optional<std::string> macaddress();

// The MD5 text of macaddress(); nothing without one.
std::optional<std::string> uniqueGlobalDeviceIdentifier();

// A new random UUID text on every call (upper-case hexadecimal with hyphens).
std::string GUID();

// The user default "uniqueGlobalDeviceIdentifier", created once as a new UUID text and stored.
std::string appUUID();

// The vendor identifier described above; nothing when the keychain store cannot keep it.
// FIXME: belongs to the platform layer's device services once there are any.
std::optional<std::string> identifierForVendor();

}  // namespace UIDevice
