#include "networking/NSMutableURLRequest+Additions.h"

#include "core/ZVUtilities.h"
#include "platform/Values.h"

void setAppContext(platform::UrlRequest& request) {
    request.httpBody = platform::toJsonText(ZVUtilities::getAppContextDict());
    request.setValueForHTTPHeaderField("application/json", "Content-Type");
    setAccessToken(request);
}

void setAccessToken(platform::UrlRequest& request) {
    const auto provider = ZVUtilities::getOAuthProviderInfo();
    if (!provider) return;
    const auto token = platform::stringForKey(*provider, "access_token");
    if (!token) return;
    request.setValueForHTTPHeaderField("Bearer " + *token, "Authorization");
}
