/*
 * Prepares a request in place before it is sent, as a body with its content type or as a bearer
 * token alone. The token step reads the request's URL and may replace it, so the URL must be final
 * before either function is called.
 */
#include "networking/NSMutableURLRequest+Additions.h"

#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "platform/LogSecrets.h"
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
    platform::keepOutOfLog(*token);
    request.setValueForHTTPHeaderField("Bearer " + *token, "Authorization");
    // A URL a page or an answer named is held to the same rule as the endpoint table's.
    const std::string url = request.url.absoluteString();
    // The URL is assigned only when tokenCall answers a different text; otherwise the request
    // keeps its Url object.
    if (std::string secure = ZVEndpoints::current().tokenCall(url); secure != url) request.url = platform::Url(secure);
}
