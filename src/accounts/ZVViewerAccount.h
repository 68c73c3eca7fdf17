#pragma once
// The viewer mode's stored account. The user name lives in the user defaults under "uname"; the
// password lives in the keychain store (account "pwd"), never in the defaults file. An older
// defaults file that still holds "pwd" has it moved into the keychain on first read.
//
// "Empty" and "missing" mean the same: no account is stored.

#include <string>

namespace ZVViewerAccount {

// User-defaults keys of the viewer mode.
inline constexpr const char* kUserNameKey = "uname";
inline constexpr const char* kPasswordKey = "pwd";
inline constexpr const char* kAppListKey = "applistStr";
inline constexpr const char* kFeaturedAppKey = "featuredapp";
inline constexpr const char* kDynamicNetIdKey = "Dynamic_netId";

std::string storedUserName();
std::string storedPassword();
// Both texts stored (an empty text clears that one).
void storeCredentials(const std::string& userName, const std::string& password);
// The empty text under both: the sign-out and a refused sign-in.
void clearCredentials();
// True when both a user name and a password are stored.
bool hasStoredAccount();

}  // namespace ZVViewerAccount
