/*
 * Gives pages access to the user defaults through one stored list of key names. A write is refused
 * when isAppKey claims the key, while reads and removals go on only if isPageStoredKey finds it in
 * the list. The list is read from the defaults again on each check, so a change counts at once.
 * Both writes and removals update the list first and the value second.
 */
#include "core/ZVPageKeyValueStore.h"

#include "platform/UserDefaults.h"
#include "platform/Url.h"
#include "platform/Values.h"

#include <algorithm>
#include <string_view>

namespace {

const char* kPageStoredKeys = "ZVPageStoredKeys";

// The names the app keeps its own settings and state under. Most of them are in the defaults
// once the app has run; they are listed so that a page cannot take one before the app writes it.
constexpr std::string_view kAppKeys[] = {
    "ZVPageStoredKeys",
    "oAuthProvider",
    "defaultProvider",
    "lastSplash",
    "Dynamic_netId",
    "appLaunch_netId",
    "KNetId",
    "deepLinkUrl",
    "deeplinkCallbackParams",
    "callbackParams",
    "isDeeplinkUrlDisplayPending",
    "B2FDeeplinkRefreshPending",
    "bgToFgRefresh",
    "appCache",
    "NeedToShowCancelOnNetworkError",
    "HomePageURL",
    "CatDownloaded",
    "IsImageDownloadedForCategory",
    "IsImageDownloadInProgress",
    "IsIssueDownloadInProgress",
    "ImageCaching_Reload",
    "forceDesignPending",
    "restrictedResetInfo",
    "ISFirstLaunch",
    "QUOLL_TEMPLATE_CACHING_FINISHD",
    "TemplateDownloadDIdFinish",
    "CachedTemplateTimeStamp",
    "BundleVersion",
    "uniqueGlobalDeviceIdentifier",
    "APP_IN_READ_STATE",
    "appAlreadyLaunched",
    "enabled_preference",
    "install_date",
    "version",
    "package",
    "package_number",
    "major_version",
    "minor_version",
    "showSync",
    "uname",
    "pwd",
    "applistStr",
    "cacheStatusDelta",
    "supportedOrientationsMask",
    "featuredapp",
    "appTitle",
    "openPDF",
    "PDFFilePath",
    "Notification",
    "searchterm",
};

platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }

platform::Json storedKeys() {
    auto keys = defaults().arrayForKey(kPageStoredKeys);
    return keys ? *keys : platform::Json::array();
}

bool listHolds(const platform::Json& keys, const std::string& key) {
    return std::any_of(keys.begin(), keys.end(),
                       [&](const platform::Json& k) { return k.is_string() && k.get<std::string>() == key; });
}

}  // namespace

bool ZVPageKeyValueStore::isAppKey(const std::string& key) {
    if (std::find(std::begin(kAppKeys), std::end(kAppKeys), key) != std::end(kAppKeys)) return true;
    // A value held under an unlisted name counts as the app's. With "cart" in the page list and
    // "session" only in the defaults, "cart" gives false and "session" true; a name found in
    // neither gives false and is free for a page.
    return !isPageStoredKey(key) && defaults().objectForKey(key).has_value();
}

bool ZVPageKeyValueStore::setValueForKey(const std::string& value, const std::string& key) {
    if (key.empty() || key.size() > kMaxKeyLength || value.size() > kMaxValueLength) return false;
    if (isAppKey(key)) return false;
    platform::Json keys = storedKeys();
    if (!listHolds(keys, key)) {
        // Only new names meet this limit: with 512 listed, a listed key's value can still be
        // replaced, but a 513th name is refused before anything is written.
        if (keys.size() >= kMaxKeys) return false;
        keys.push_back(key);
        // Listing the name comes first because a value stored under an unlisted name would make
        // isAppKey refuse that key to pages from then on.
        defaults().setObject(keys, kPageStoredKeys);
    }
    defaults().setObject(value, key);
    return true;
}

std::optional<std::string> ZVPageKeyValueStore::valueForKey(const std::string& key) {
    if (!isPageStoredKey(key)) return std::nullopt;
    return defaults().stringForKey(key);
}

bool ZVPageKeyValueStore::removeValueForKey(const std::string& key) {
    if (!isPageStoredKey(key)) return false;
    platform::Json keys = platform::Json::array();
    for (const auto& k : storedKeys())
        if (!(k.is_string() && k.get<std::string>() == key)) keys.push_back(k);
    defaults().setObject(keys, kPageStoredKeys);
    defaults().removeObjectForKey(key);
    return true;
}

bool ZVPageKeyValueStore::isPageStoredKey(const std::string& key) {
    // The app's names are tested ahead of the list, so even a listed one stays closed to reads and
    // removals.
    if (std::find(std::begin(kAppKeys), std::end(kAppKeys), key) != std::end(kAppKeys)) return false;
    return listHolds(storedKeys(), key);
}

platform::Json ZVPageKeyValueStore::valuesForKeys(const platform::Json& keys) {
    platform::Json values = platform::Json::object();
    if (!keys.is_array()) return values;
    for (const platform::Json& key : keys) {
        if (!key.is_string()) continue;
        const std::string name = key.get<std::string>();
        const auto stored = valueForKey(name);
        // An empty text here means that no page stored the key, that the stored value is empty, or
        // that its escapes gave no result. A stored "a%20b" comes back as "a b".
        values[name] = stored ? platform::removingPercentEncoding(*stored).value_or(std::string()) : std::string();
    }
    return values;
}
