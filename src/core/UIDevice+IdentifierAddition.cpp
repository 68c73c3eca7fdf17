/*
 * Makes and remembers the texts that identify a device or an installation. deviceUniqueIdentifier
 * returns the id kept in the keychain, or else hashes a base text (vendor identifier, then
 * hardware address, then random UUID) with the bundle identifier and stores the result. It shares
 * one lock with identifierForVendor, so reading, creating and storing act as one step. appUUID
 * follows the same read-or-create pattern in the user defaults, under a lock of its own.
 */
#include "core/UIDevice+IdentifierAddition.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <climits>
#include <cstdio>
#include <mutex>

#include "core/NSString+MD5Addition.h"
#include "platform/Bundle.h"
#include "platform/Crypto.h"
#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

namespace UIDevice {

namespace {

const char* const kVendorAccount = "identifierForVendor";
const char* const kAppUUIDKey = "uniqueGlobalDeviceIdentifier";

// One first computation at a time, so two threads on a fresh device cannot make two vendor
// identifiers (and so two different device ids).
std::mutex& identityLock() {
    static std::mutex lock;
    return lock;
}

std::string vendorService(const std::string& bundleIdentifier) {
    // "com.example.reader" gives "com.example"; without a dot, or with the only dot in front, the
    // whole identifier serves.
    size_t dot = bundleIdentifier.rfind('.');
    return dot == std::string::npos || dot == 0 ? bundleIdentifier : bundleIdentifier.substr(0, dot);
}

std::optional<std::string> storedPassword(const std::string& account, const std::string& service) {
    // A read error counts as "nothing stored".
    auto value = ::platform::Keychain::shared().passwordForAccount(account, service);
    // An empty entry counts as missing, so a new value is made instead of handing out an empty id.
    if (value && value->empty()) return std::nullopt;
    return value;
}

// The caller must hold identityLock(). A std::mutex must not be locked twice by one thread, which
// is why deviceUniqueIdentifier calls this and not identifierForVendor.
std::optional<std::string> identifierForVendorLocked() {
    const std::string service = vendorService(::platform::Bundle::main().bundleIdentifier());
    if (auto stored = storedPassword(kVendorAccount, service)) return stored;
    std::string fresh = ::platform::newUuidString();
    // An identifier that was not stored is withheld, because the next call would make a different
    // one.
    if (!::platform::Keychain::shared().setPassword(fresh, kVendorAccount, service)) return std::nullopt;
    return fresh;
}

}  // namespace

std::optional<std::string> identifierForVendor() {
    std::lock_guard<std::mutex> guard(identityLock());
    return identifierForVendorLocked();
}

std::string deviceUniqueIdentifier() {
    std::lock_guard<std::mutex> guard(identityLock());
    const std::string bundleIdentifier = ::platform::Bundle::main().bundleIdentifier();
    if (auto stored = storedPassword(bundleIdentifier, bundleIdentifier)) return *stored;

    std::optional<std::string> base = identifierForVendorLocked();
    if (!base) base = macaddress();
    // Without either, a random base still gives this device an id of its own rather than the
    // id every such device would share.
    if (!base) base = ::platform::newUuidString();

    // If hashing gives nothing, the empty text stored below reads as missing in storedPassword, so
    // the next call tries again.
    std::string identifier = stringFromMD5(*base + bundleIdentifier).value_or(std::string());
    // A failure to store only means the id is made again next time.
    ::platform::Keychain::shared().setPassword(identifier, bundleIdentifier, bundleIdentifier);
    return identifier;
}

std::optional<std::string> macaddress() {
    struct ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0) {
        ZVLog("Error: sysctl, take 1");
        return std::nullopt;
    }
    // The lowest interface index wins whatever the order of the list: indexes 3 and then 2 give
    // the address of 2.
    unsigned bestIndex = UINT_MAX;
    std::optional<std::string> address;
    for (struct ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
        // An interface can be listed once per address family; only its AF_PACKET entry holds the
        // hardware address.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) continue;
        if ((entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
        const auto* link = reinterpret_cast<const struct sockaddr_ll*>(entry->ifa_addr);
        if (link->sll_halen != 6) continue;
        const unsigned char* b = link->sll_addr;
        if ((b[0] | b[1] | b[2] | b[3] | b[4] | b[5]) == 0) continue;
        unsigned index = static_cast<unsigned>(link->sll_ifindex);
        if (index >= bestIndex) continue;
        // Six pairs of digits, five colons and the terminating zero make 18.
        char text[18];
        std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
        bestIndex = index;
        address = text;
    }
    ::freeifaddrs(interfaces);
    if (!address) ZVLog("Error: if_nametoindex error");
    return address;
}

std::optional<std::string> uniqueGlobalDeviceIdentifier() {
    auto address = macaddress();
    if (!address) return std::nullopt;
    // Hashes the address alone, without the bundle identifier, and stores nothing.
    return stringFromMD5(*address);
}

std::string GUID() { return ::platform::newUuidString(); }

std::string appUUID() {
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    ::platform::UserDefaults& defaults = ::platform::UserDefaults::standardUserDefaults();
    if (auto stored = defaults.stringForKey(kAppUUIDKey); stored && !stored->empty()) return *stored;
    std::string fresh = ::platform::newUuidString();
    defaults.setString(fresh, kAppUUIDKey);
    return fresh;
}

}  // namespace UIDevice
