/*
 * Keeps string values in the user defaults, next to a list of the keys stored through it. Reading
 * and removing consult that list first, so a key missing from it reads as absent and is left
 * alone.
 */
#include "screens/ZVPageKeyValueStore.h"

#include "platform/UserDefaults.h"
#include "platform/Values.h"

namespace {

const char* kPageStoredKeys = "ZVPageStoredKeys";

platform::Json storedKeys() {
    auto keys = platform::UserDefaults::standardUserDefaults().arrayForKey(kPageStoredKeys);
    return keys ? *keys : platform::Json::array();
}

}  // namespace

void ZVPageKeyValueStore::setValueForKey(const std::string& value, const std::string& key) {
    // The list's own name is refused because a value stored there would overwrite the list.
    if (key.empty() || key == kPageStoredKeys) return;
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    platform::Json keys = storedKeys();
    // Lists a key once, however often its value is set.
    if (!isPageStoredKey(key)) {
        keys.push_back(key);
        defaults.setObject(keys, kPageStoredKeys);
    }
    defaults.setObject(value, key);
}

std::optional<std::string> ZVPageKeyValueStore::valueForKey(const std::string& key) {
    if (!isPageStoredKey(key)) return std::nullopt;
    return platform::UserDefaults::standardUserDefaults().stringForKey(key);
}

void ZVPageKeyValueStore::removeValueForKey(const std::string& key) {
    if (!isPageStoredKey(key)) return;
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    platform::Json keys = platform::Json::array();
    for (const auto& k : storedKeys())
        if (!(k.is_string() && k.get<std::string>() == key)) keys.push_back(k);
    defaults.setObject(keys, kPageStoredKeys);
    defaults.removeObjectForKey(key);
}

bool ZVPageKeyValueStore::isPageStoredKey(const std::string& key) {
    for (const auto& k : storedKeys())
        if (k.is_string() && k.get<std::string>() == key) return true;
    return false;
}
