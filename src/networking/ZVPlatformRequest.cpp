/*
 * Builds the POST requests and error objects that downloads share, and recognises answers that ask
 * the user to sign in. For those, showLoginPageForAnswer reads the page's URL from the JSON body,
 * checks its scheme and host against the configured bases, and only then has the main thread show
 * it. Timeouts, marker queries and base hosts are looked up on each call, so a changed setting
 * applies from the next one.
 */
#include "networking/ZVPlatformRequest.h"

#include <algorithm>
#include <cctype>

#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVEndpoints.h"
#include "core/ZVLocalizedString.h"
#include "networking/NSMutableURLRequest+Additions.h"
#include "networking/ZVAppDelegateCalls.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Url.h"
#include "platform/Values.h"

using platform::Json;

const std::string ZVPlatformRequest::kErrorDomain = "Zelvo-IPad";
// Writable, unlike the domain above: downloadError puts its value at that moment into each error
// it makes for a reachable network.
long ZVPlatformRequest::ZVErrorCode = 0;

std::string ZVPlatformRequest::deviceMarkerQuery() { return ZVEndpoints::current().deviceMarkerQuery(); }

std::string ZVPlatformRequest::previewMarkerQuery() { return ZVEndpoints::current().previewMarkerQuery(); }

double ZVPlatformRequest::requestTimeout() {
    return ZVAppSettingsManager::sharedInstance().getRequestTimeOutTime();
}

double ZVPlatformRequest::fetchAllRequestTimeout() {
    return ZVAppSettingsManager::sharedInstance().getFetchAllRequestTimeOutTime();
}

platform::UrlRequest ZVPlatformRequest::platformPost(const std::string& url, double timeout) {
    // The local cache is bypassed, so each call asks the server. No body is set here; that is left
    // to the caller.
    platform::UrlRequest request(platform::Url(url), platform::UrlRequestCachePolicy::ReloadIgnoringLocalCacheData,
                                 timeout);
    request.httpMethod = "POST";
    setAppContext(request);
    return request;
}

// Knows just two cases. With the network reachable the result is the parse error, even when the
// transfer itself broke off, as connectionDidFailWithError passes only reachability.
platform::Error ZVPlatformRequest::downloadError(bool reachable) {
    Json info = Json::object();
    if (!reachable) {
        info[kTitleKey] = ZVLocalizedString("NO_INTERNET");
        info[kDescriptionKey] = ZVLocalizedString("NO_INTERNET_MESSAGE");
        return platform::Error(kErrorDomain, kNotReachableCode, std::move(info));
    }
    info[kTitleKey] = ZVLocalizedString("PARSE_ERROR");
    info[kDescriptionKey] = ZVLocalizedString("PARSE_ERROR_MESSAGE");
    return platform::Error(kErrorDomain, ZVErrorCode, std::move(info));
}

// 200 and 299 pass, 300 does not; neither does 0, the status an operation holds before a response.
bool ZVPlatformRequest::isSuccessStatus(int statusCode) { return statusCode >= 200 && statusCode < 300; }

bool ZVPlatformRequest::isSignInContentURL(const std::string& url) {
    static const char* const paths[] = {"/getjson/jsonObject/", "/getjson/skeleton/", "/getjson/articles/",
                                        "/ajax/search/"};
    // A match anywhere in the URL counts, and case matters.
    return std::any_of(std::begin(paths), std::end(paths),
                       [&](const char* path) { return url.find(path) != std::string::npos; });
}

// Expects {"conf": {"oAuth": {"url": "..."}}}. A body that is not JSON, a missing level or an
// empty url gives nothing, which callers read as "no sign-in asked for".
std::optional<std::string> ZVPlatformRequest::signInURLOfAnswer(const std::string& body) {
    const auto answer = platform::parseJson(body);
    if (!answer) return std::nullopt;
    const Json* conf = platform::dictionaryForKey(*answer, "conf");
    const Json* oAuth = conf ? platform::dictionaryForKey(*conf, "oAuth") : nullptr;
    auto url = oAuth ? platform::stringForKey(*oAuth, "url") : std::nullopt;
    if (!url || url->empty()) return std::nullopt;
    return url;
}

namespace {

std::string lowercase(std::string text) {
    // Taken as unsigned char because tolower is undefined for negative values, which bytes above
    // 127 can be as plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

// The host must equal the host of one of the bases, ignoring case; a subdomain of a base host is
// not enough. The scheme may be either of the two, whichever the base uses.
bool ZVPlatformRequest::isAcceptedSignInURL(const std::string& url) {
    const platform::Url candidate(url);
    if (!candidate.isValid()) return false;
    const auto scheme = candidate.scheme();
    const auto host = candidate.host();
    if (!scheme || !host || host->empty()) return false;
    const std::string lowerScheme = lowercase(*scheme);
    if (lowerScheme != "http" && lowerScheme != "https") return false;
    const std::string lowerHost = lowercase(*host);
    const std::string bases[] = {ZVDomainURL.value(), ZVBasePNSURL.value(), ZVBaseResourceURL.value(),
                                 ZVAPIBaseURL.value()};
    return std::any_of(std::begin(bases), std::end(bases), [&](const std::string& base) {
        const auto baseHost = platform::Url(base).host();
        // A base that is unset or has no host is passed over and matches nothing.
        return baseHost && !baseHost->empty() && lowercase(*baseHost) == lowerHost;
    });
}

// True means the page call was made. A refused URL gives false just like an ordinary answer, so
// the caller cannot tell the two apart by the result.
bool ZVPlatformRequest::showLoginPageForAnswer(const std::string& body) {
    const auto url = signInURLOfAnswer(body);
    if (!url) return false;
    if (!isAcceptedSignInURL(*url)) {
        // The answer's text is not logged: only that a sign-in page off the platform was refused.
        ZVLog("[NETWORK_STATE] Sign-in page refused: not an http(s) URL on a platform host");
        return false;
    }
    ZVLog("[NETWORK_STATE] Sign-in required; showing the sign-in page");
    const std::string target = *url;
    // Waits until the main thread has made the call, so the caller must not hold a lock the main
    // thread may need.
    platform::runOnMainAndWait([target] { ZVAppDelegateCalls::callShowLoginPage(target); });
    return true;
}
