/*
 * Pins a picture by composing an address on the pin site's create page and handing it to the
 * desktop to open. A client takes its id, suffix and page address when it is made, and later calls
 * work from those stored values. createPinWithImageURL checks the picture, gets the address from
 * pinPageURL and passes it on; whether a program opened it is known only in the callback.
 */
#include "engagement/PinterestClient.h"

#include "core/ZVConstants.h"
#include "platform/Log.h"
#include "platform/ui/Application.h"
#include "networking/ZVFailureWords.h"

namespace {

// The pin site's create page ("…/pin/create/button/"); empty where the build has none.
ZVBuildSetting ZVPinPageURL("ZVPinPageURL");
// The app's registration number with the pin site.
ZVBuildSetting ZVPinterestClientId("ZVPinterestClientId");

// Whatever lies outside the alphanumerics is escaped, so the '&', '=' or '?' of a nested address
// stays inside its own query value: "a?b=1" becomes "a%3Fb%3D1".
std::string escaped(const std::string& value) {
    return platform::addingPercentEncoding(value, platform::CharacterSet::alphanumerics());
}

bool isWebPage(const platform::Url& url) {
    const std::string scheme = platform::lowercaseScheme(url);
    return url.isValid() && (scheme == "http" || scheme == "https");
}

}  // namespace

std::string PinterestClient::buildClientId() { return ZVPinterestClientId.value(); }

std::shared_ptr<PinterestClient> PinterestClient::create() {
    const std::string clientId = buildClientId();
    // An id "123" gives the suffix "pin123"; an empty id gives just "pin".
    return create(clientId, "pin" + clientId);
}

std::shared_ptr<PinterestClient> PinterestClient::create(const std::string& clientId, const std::string& urlSchemeSuffix) {
    auto client = std::make_shared<PinterestClient>();
    client->clientId_ = clientId;
    client->urlSchemeSuffix_ = urlSchemeSuffix;
    client->pinPage_ = ZVPinPageURL.value();
    return client;
}

bool PinterestClient::canPinWithSDK() const {
    const platform::Url page(pinPage_);
    // The desktop is asked last, once the id and a web address are known to be there.
    // createPinWithImageURL does not consult this answer.
    return !clientId_.empty() && !pinPage_.empty() && isWebPage(page) && platform::Application::shared().canOpenURL(page);
}

std::optional<platform::Url> PinterestClient::pinPageURL(const platform::Url& imageURL, const platform::Url& sourceURL,
                                                         const std::string& description) const {
    if (pinPage_.empty()) return std::nullopt;
    // A page address that already has a query is extended: "…/create?x=1" goes on with "&url=",
    // while "…/create/" goes on with "?url=".
    const char separator = pinPage_.find('?') == std::string::npos ? '?' : '&';
    return platform::Url(pinPage_ + separator + "url=" + escaped(sourceURL.absoluteString()) +
                         "&media=" + escaped(imageURL.absoluteString()) + "&description=" + escaped(description));
}

bool PinterestClient::createPinWithImageURL(const platform::Url& imageURL, const platform::Url& sourceURL,
                                            const std::string& description, std::function<void()> pinned) {
    // Only web pictures: the pin site fetches the picture itself.
    if (!isWebPage(imageURL)) {
        ZVLog("[SHARE] a pin needs a web picture; nothing pinned");
        return false;
    }
    const auto page = pinPageURL(imageURL, sourceURL, description);
    if (!page) {
        ZVLog("[SHARE] no pin page to open");
        return false;
    }
    // The true returned below means the address was handed over, not that it opened. `pinned` is
    // moved into the callback so that it outlives this call, and an empty one is skipped.
    ZVFailureWords::handOver(*page, ZVHandOver::Link, [pinned = std::move(pinned)](bool opened) {
        ZVLog(opened ? "[SHARE] pin page opened" : "[SHARE] the pin page did not open");
        if (opened && pinned) pinned();
    });
    return true;
}
