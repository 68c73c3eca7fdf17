#pragma once
// The pin client: pins a picture with its source page and a description. A desktop has no pin
// program, so the client opens the pin site's create page (the build setting "ZVPinPageURL") with
// the pin's values in its query, through the desktop's opener. It is made for the app's
// registration with the pin site (the build setting "ZVPinterestClientId") and the URL-scheme
// suffix of that registration. Without a client id, without a create page, or without a program
// for its scheme, it cannot pin.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Url.h"

class PinterestClient {
public:
    // A client for the build's client id (URL-scheme suffix "pin" and the id).
    static std::shared_ptr<PinterestClient> create();
    static std::shared_ptr<PinterestClient> create(const std::string& clientId, const std::string& urlSchemeSuffix);
    // The build's client id ("" where the build has none).
    static std::string buildClientId();
    const std::string& clientId() const { return clientId_; }
    const std::string& urlSchemeSuffix() const { return urlSchemeSuffix_; }
    // Whether pins can be made here.
    bool canPinWithSDK() const;
    // The create page for the pin (nullopt without a pin page).
    std::optional<platform::Url> pinPageURL(const platform::Url& imageURL, const platform::Url& sourceURL,
                                            const std::string& description) const;
    // Hands the pin page to the desktop (a failure is told); `pinned` runs once a program opened
    // it. False when there is no pin page to hand over (a picture that is not on the web).
    bool createPinWithImageURL(const platform::Url& imageURL, const platform::Url& sourceURL, const std::string& description,
                               std::function<void()> pinned);

private:
    std::string clientId_;
    std::string urlSchemeSuffix_;
    std::string pinPage_;
};
