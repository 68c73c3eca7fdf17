#pragma once
// The values that pages keep through the bridge's key-value commands. The values themselves live
// in the user defaults under the page's own key (pages read them back there); this store also
// keeps the list of keys that pages wrote, so that a template asking for "hashValues" is handed
// only values that pages stored themselves, never other defaults (tokens, settings, state).
//
// The list is the user default "ZVPageStoredKeys" (an array of texts).

#include <optional>
#include <string>

class ZVPageKeyValueStore {
public:
    // Stores a page's value under its key and records the key as a page key.
    static void setValueForKey(const std::string& value, const std::string& key);
    // The page's value, nil when none was stored by a page.
    static std::optional<std::string> valueForKey(const std::string& key);
    // Forgets a page's value and its key.
    static void removeValueForKey(const std::string& key);
    // Whether a page stored a value under this key.
    static bool isPageStoredKey(const std::string& key);
};
