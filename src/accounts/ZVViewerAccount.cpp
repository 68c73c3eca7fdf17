/*
 * Keeps one viewer account, the user name in the user defaults and the password in the keychain.
 * Reading and storing the password both run the migration first, so an entry still in the defaults
 * is dealt with before the keychain is used. Clearing is a store of two empty texts, and a missing
 * value reads back as empty.
 */
#include "accounts/ZVViewerAccount.h"

#include "core/ZVUtilities.h"
#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

namespace ZVViewerAccount {

namespace {

std::string keychainService() { return ZVUtilities::getAppBundleIdentifier().value_or("zelvo-reader") + ".viewer"; }

// A password left in the defaults by an older build goes to the keychain and out of the file.
void migrateDefaultsPassword() {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const auto left = defaults.stringForKey(kPasswordKey);
    // The entry's presence decides, not its text, so an entry without usable text is still removed
    // below.
    if (!defaults.objectForKey(kPasswordKey)) return;
    if (left && !left->empty() && !platform::Keychain::shared().setPassword(*left, kPasswordKey, keychainService())) {
        ZVLog("[SIGNIN] the stored password could not be moved to the keychain; it is dropped");
    }
    defaults.removeObjectForKey(kPasswordKey);
    defaults.synchronize();
}

}  // namespace

std::string storedUserName() {
    return platform::UserDefaults::standardUserDefaults().stringForKey(kUserNameKey).value_or("");
}

std::string storedPassword() {
    migrateDefaultsPassword();
    return platform::Keychain::shared().passwordForAccount(kPasswordKey, keychainService()).value_or("");
}

void storeCredentials(const std::string& userName, const std::string& password) {
    // This must come before the new password is set. Otherwise the next storedPassword would move
    // the old one over it.
    migrateDefaultsPassword();
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setString(userName, kUserNameKey);
    defaults.synchronize();
    auto& keychain = platform::Keychain::shared();
    const bool stored = password.empty() ? keychain.deletePassword(kPasswordKey, keychainService())
                                         : keychain.setPassword(password, kPasswordKey, keychainService());
    if (!stored) ZVLog("[SIGNIN] the keychain refused the password");
}

void clearCredentials() { storeCredentials("", ""); }

bool hasStoredAccount() { return !storedUserName().empty() && !storedPassword().empty(); }

}  // namespace ZVViewerAccount
