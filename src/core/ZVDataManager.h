#pragma once
// Base of the keyed stores. The operations are empty here; the cloud value store overrides them.

#include "platform/Values.h"

#include <optional>
#include <string>

class ZVDataManager {
public:
    virtual ~ZVDataManager() = default;

    // Stores an object under a key; answers whether it was kept. The base keeps nothing.
    virtual bool set(const platform::Json& object, const std::string& key);
    // The object under a key. The base holds nothing and answers nothing.
    virtual std::optional<platform::Json> get(const std::string& key);
    // Removes a key. The base has nothing to remove.
    virtual void remove(const std::string& key);
};
