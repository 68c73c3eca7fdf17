#pragma once
// The values that pages keep through the bridge's key-value commands. The values themselves live
// in the user defaults under the page's own key (pages read them back there); this store also
// keeps the list of keys that pages wrote, so that pages read, replace and delete only values that
// pages stored themselves, never other defaults (tokens, settings, state).
//
// A key the app keeps for itself is never a page's: one of the app's own names (whether or not it
// holds a value yet), or any key the defaults hold that no page stored. Such a key is refused.
//
// The list is the user default "ZVPageStoredKeys" (an array of texts). Thread-safe as the defaults.

#include "platform/Values.h"

#include <cstddef>
#include <optional>
#include <string>

class ZVPageKeyValueStore {
public:
    // Limits on what a page may keep: the key's and the value's length in bytes and the number of
    // keys pages may hold.
    static constexpr size_t kMaxKeyLength = 256;
    static constexpr size_t kMaxValueLength = 64 * 1024;
    static constexpr size_t kMaxKeys = 512;

    // Stores a page's value under its key and records the key as a page key. False, with nothing
    // changed, for an empty or too long key, a too long value, a key the app keeps, or a new key
    // once pages hold kMaxKeys.
    static bool setValueForKey(const std::string& value, const std::string& key);
    // The page's value, nil when none was stored by a page.
    static std::optional<std::string> valueForKey(const std::string& key);
    // Forgets a page's value and its key; false (nothing removed) for a key no page stored.
    static bool removeValueForKey(const std::string& key);
    // Whether a page stored a value under this key.
    static bool isPageStoredKey(const std::string& key);
    // Whether the key belongs to the app (see above).
    static bool isAppKey(const std::string& key);
    // For a list of key names, a dictionary name -> the page's value with its percent escapes
    // replaced (UTF-8), or "" when no page stored one; entries that are not texts are skipped.
    static platform::Json valuesForKeys(const platform::Json& keys);
};
