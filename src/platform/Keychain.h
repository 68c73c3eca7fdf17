#pragma once
// Generic passwords by account and service: the device id, tokens and other secrets.
//
// Two stores behind one interface: the desktop's Secret Service (through libsecret) when one runs
// and answers within a couple of seconds with an unlocked default collection; otherwise a JSON file
// in the home folder (<home>/support/keychain.json) that only the user can read (mode 0600, written
// by temporary file + rename with the mode set before the rename). The environment variable
// ZV_KEYCHAIN=file (or useFileBackend) forces the file. Secrets are never logged.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Error.h"

namespace platform {

// Errors: domain "ZVKeychainErrorDomain"; code -25300 when no item exists, -25293 when the store
// refused or could not be reached, -26275 when the file store is damaged.
inline const std::string kKeychainErrorDomain = "ZVKeychainErrorDomain";
enum KeychainErrorCode : long {
    KeychainErrorItemNotFound = -25300,
    KeychainErrorStoreFailed = -25293,
    KeychainErrorDecode = -26275,
};

class Keychain {
public:
    enum class Backend { SecretService, File };

    // The process's keychain; the store is chosen on first use.
    static Keychain& shared();
    // Drops the shared keychain: the next shared() chooses again (for a new home in tests).
    static void resetShared();
    // Forces (or, with false, stops forcing) the file store for keychains made afterwards.
    static void useFileBackend(bool force);

    Keychain(Backend backend, std::string filePath);
    ~Keychain();

    Backend backend() const { return backend_; }
    const std::string& filePath() const { return filePath_; }

    // The stored password; nullopt when there is none (code -25300) or the store failed.
    std::optional<std::string> passwordForAccount(std::string_view account, std::string_view service,
                                                  Error* error = nullptr) const;
    // Stores the password, replacing an existing one.
    bool setPassword(std::string_view password, std::string_view account, std::string_view service,
                     Error* error = nullptr);
    // Removes the password; true also when there was none.
    bool deletePassword(std::string_view account, std::string_view service, Error* error = nullptr);

private:
    std::optional<std::string> fileLookup(std::string_view account, std::string_view service, Error* error) const;
    bool fileStore(std::optional<std::string_view> password, std::string_view account, std::string_view service,
                   Error* error);

    Backend backend_;
    std::string filePath_;
    mutable std::mutex mutex_;
};

}  // namespace platform
