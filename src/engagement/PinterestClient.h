#pragma once
// The pin client: pins a picture with its source page and a description. A desktop has no pin
// program, so the client opens the pin site's create page (the build setting "ZVPinPageURL") with
// the pin's values in its query, through the desktop's opener. Without that setting, or without a
// program for its scheme, it cannot pin.

#include <memory>
#include <optional>
#include <string>

#include "platform/Url.h"

class PinterestClient {
public:
    static std::shared_ptr<PinterestClient> create();
    // Whether pins can be made here.
    bool canPinWithSDK() const;
    // The create page for the pin (nullopt without a pin page).
    std::optional<platform::Url> pinPageURL(const platform::Url& imageURL, const platform::Url& sourceURL,
                                            const std::string& description) const;
    // Hands the pin page to the opener; false when nothing took it.
    bool createPinWithImageURL(const platform::Url& imageURL, const platform::Url& sourceURL,
                               const std::string& description);

private:
    std::string pinPage_;
};
