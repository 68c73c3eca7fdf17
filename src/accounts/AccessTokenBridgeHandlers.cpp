#include "accounts/AccessTokenBridgeHandlers.h"

#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/Values.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVBridgeRouteTable.h"

namespace {

// The defaults key naming the current sign-in provider (its entry is in the secrets store).
const char* const kDefaultProviderKey = "defaultProvider";

// {"provider", "access_token"} of the current provider, or null.
platform::Json currentToken() {
    const auto name = platform::UserDefaults::standardUserDefaults().stringForKey(kDefaultProviderKey);
    const auto entry = ZVUtilities::getOAuthProviderInfo();
    const platform::Json* token = entry ? platform::objectForKey(*entry, "access_token") : nullptr;
    if (!name || !token || !token->is_string() || token->get<std::string>().empty()) return nullptr;
    return platform::Json{{"provider", *name}, {"access_token", *token}};
}

ZVBridgeHandled answerAccessToken(ZVRouteContext& c) {
    // The row names the command made for a page that may send it (ZVBridgeCommandUrl::sentBy):
    // no other page reaches here.
    const auto callback = c.Q("callback");
    if (!callback || callback->empty()) {
        ZVLog("[SIGN_IN] access token asked without a callback; nothing answered");
        return ZVBridgeHandled::Taken;
    }
    ZVBridgeAnswer::answer(c.webView, *callback, currentToken());
    return ZVBridgeHandled::Taken;
}

}  // namespace

void installAccessTokenBridgeHandlers() {
    ZVBridgeRouteTable::installHandler(ZVBridgeCommand::accessTokenRequest, answerAccessToken);
}
