// Remote ad-hoc calls: a page has the app call a web service for it and gets the answer back.
//
// What a page may reach is bounded: only the platform's own servers and the hosts the app settings
// list under "remoteAdhocHosts"; a listed host only over https, and it gets neither the signed-in
// user's profile nor the device's location. The answer counts as a success only with a 2xx status;
// its size and the wait for it are bounded. Queries and bodies are never logged (they may carry
// what the user typed or the device's id).

#include "templates/ZLRequestHandler.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVEndpoints.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "networking/ZVFailureWords.h"
#include "networking/ZVURLConnection.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/Url.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVRouterBridgeHandlers.h"
#include "templates/ZVScreenKind.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVViewController.h"

#include <algorithm>
#include <cctype>
#include <memory>

using platform::Json;

namespace {

constexpr int kNoConnectionAlertTag = 104;

// "GET", "POST", … : letters only, upper-cased; nullopt for anything else.
std::optional<std::string> methodOf(const std::optional<std::string>& scheme) {
    if (!scheme || scheme->empty()) return std::string("GET");
    if (scheme->size() > 16) return std::nullopt;
    std::string method;
    for (unsigned char c : *scheme) {
        if (!std::isalpha(c)) return std::nullopt;
        method += static_cast<char>(std::toupper(c));
    }
    return method;
}

// A value as it goes into a query: text as itself, null as "", anything else as compact JSON.
std::string queryText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return "";
    return value.dump();
}

const platform::CharacterSet& formAllowed() {
    static const platform::CharacterSet allowed = platform::CharacterSet::alphanumerics().adding("-._~");
    return allowed;
}

// The URL without its query, for log lines.
std::string withoutQuery(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

// The origins of the platform's servers: the bases in force and the ones the run started with.
std::vector<std::string> platformOrigins() {
    const ZVEndpoints endpoints = ZVEndpoints::current();
    const ZVEndpointInputs& in = endpoints.inputs();
    std::vector<std::string> origins;
    for (const std::string& base : {in.domain, in.resourceBase, in.apiBase, in.pnsBase, in.defaultPnsBase,
                                    in.analyticsBase, ZVDomainURL.buildValue(), ZVBasePNSURL.buildValue(),
                                    ZVBaseResourceURL.buildValue()}) {
        if (base.empty()) continue;
        const std::string origin = platform::originOf(platform::Url(base));
        if (!origin.empty()) origins.push_back(origin);
    }
    return origins;
}

// The article the top screen shows, when it is an article screen: its item and template name.
void addCurrentArticle(Json& analytics) {
    auto navigation = ZVUtilities::getAppDelegate().navController();
    auto* top = navigation ? dynamic_cast<ZVViewController*>(navigation->topViewController()) : nullptr;
    if (!top || top->screenKind() != ZVScreenKind::Article) return;
    const auto item = top->currentArticleItem();
    if (!item || !item->is_object()) return;
    const char* const keys[][2] = {{"category_id", "ZelvoEventCategoryId"},
                                   {"item_id", "ZelvoEventArticleId"},
                                   {"category_title", "ZelvoEventCategoryTitle"},
                                   {"item_title", "ZelvoEventArticleTitle"}};
    for (const auto& [from, to] : keys)
        if (const Json* value = platform::objectForKey(*item, from); value && !value->is_null()) analytics[to] = *value;
    analytics["ZelvoEventTemplateName"] = zvscreens::templateNameOfPageView(top->currentArticleView());
}

// The page's answer: the callback with one JSON value, run in the page that asked.
void answerPage(platform::WebView& webView, const std::string& callback, const Json& value) {
    if (!callback.empty()) ZVBridgeAnswer::answer(webView, callback, value);
}

Json failure(const std::string& reason, const std::string& url) {
    return Json{{"status", false}, {"reason", reason}, {"requestUrl", url}};
}

// The response as the page gets it: the JSON the body holds, else the body as a JSON string (text
// that is not UTF-8 is not handed on).
Json responseValue(const std::string& body) {
    if (auto parsed = platform::parseJson(body)) return *parsed;
    if (platform::isValidUtf8(body)) return Json(body);
    return Json("");
}

}  // namespace

// ---- who may be called ----------------------------------------------------------------------------

std::optional<ZLRequestHandler::RemoteAudience> ZLRequestHandler::remoteAdhocAudience(const std::string& url,
                                                                                      std::string* reason) {
    const platform::Url target(url);
    if (!target.isWebUrl()) {
        if (reason) *reason = "not an http or https URL";
        return std::nullopt;
    }
    const std::string origin = platform::originOf(target);
    for (const std::string& own : platformOrigins())
        if (own == origin) return RemoteAudience::Platform;
    std::string host = target.host().value_or("");
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    const auto listed = ZVAppSettingsManager::sharedInstance().remoteAdhocHosts();
    if (std::find(listed.begin(), listed.end(), host) == listed.end()) {
        if (reason) *reason = "the host is not one the app may call";
        return std::nullopt;
    }
    std::string scheme = target.scheme().value_or("");
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme != "https") {
        if (reason) *reason = "an outside host is called over https only";
        return std::nullopt;
    }
    return RemoteAudience::OutsideHost;
}

// ---- URL and body ---------------------------------------------------------------------------------

std::string ZLRequestHandler::remoteAdhocGetURL(const std::string& url, const Json& pageData) {
    if (!pageData.is_object() || pageData.empty()) return url;
    std::string pairs;
    for (const auto& [key, value] : pageData.items()) {
        if (!pairs.empty()) pairs += "&";
        pairs += platform::addingPercentEncoding(key, formAllowed()) + "=" +
                 platform::addingPercentEncoding(queryText(value), formAllowed());
    }
    const size_t hash = url.find('#');
    std::string head = url.substr(0, hash);
    const std::string fragment = hash == std::string::npos ? "" : url.substr(hash);
    if (head.find('?') == std::string::npos) head += "?";
    else if (head.back() != '?' && head.back() != '&') head += "&";
    return head + pairs + fragment;
}

Json ZLRequestHandler::fromPostBodyDict(const std::optional<std::string>& pageData, RemoteAudience audience) {
    Json analytics = Json::object();
    analytics[kNetworkID] = ZVUtilities::getNetId().value_or("");
    analytics[kDeviceIdentifier] = UIDevice::deviceUniqueIdentifier();
    analytics[kDeviceType] = ZVUtilities::getDeviceType();
    analytics[kOrientationMode] = std::to_string(ZVUtilities::getDeviceCurrentOrientaion());
    analytics[kOSVersion] = platform::Application::shared().systemVersion();
    analytics[kOSBundleIdentifier] = ZVUtilities::getAppBundleIdentifier().value_or("");
    analytics[kAppVersion] = ZVUtilities::getAppVersion().value_or("");
    analytics[kAppBuildNumber] = ZVUtilities::getAppBuildNumber().value_or("");
    if (audience == RemoteAudience::Platform) {
        // "<latitude>,<longitude>" when the location is known; "0" and "0" otherwise.
        const std::string location = ZVUtilities::getAppDelegate().locationInfo();
        const size_t comma = location.find(',');
        const bool two = comma != std::string::npos && location.find(',', comma + 1) == std::string::npos;
        analytics["ZelvoLocationLatitude"] = two ? location.substr(0, comma) : "0";
        analytics["ZelvoLocationLongitude"] = two ? location.substr(comma + 1) : "0";
    }
    const auto languages = platform::Bundle::main().preferredLocalizations();
    analytics["ZelvoDeviceLocale"] = languages.empty() ? std::string() : languages.front();
    addCurrentArticle(analytics);

    Json body = Json::object();
    if (pageData && !pageData->empty()) {
        const auto parsed = platform::parseJson(*pageData);
        if (parsed && parsed->is_object()) {
            for (const auto& [key, value] : parsed->items()) {
                if (key == "analytics" && value.is_object()) {
                    for (const auto& [name, entry] : value.items()) analytics[name] = entry;
                } else if (key != "analytics") {
                    body[key] = value;
                }
            }
        } else {
            ZVLog("[BRIDGE] remoteAdhocURL: the page data are not a JSON dictionary; the body holds the app's fields only");
        }
    }
    body["analytics"] = std::move(analytics);

    if (audience == RemoteAudience::Platform) {
        if (const auto provider = ZVUtilities::getOAuthProviderInfo()) {
            const Json* context = platform::dictionaryForKey(*provider, "context");
            const Json* profile = context ? platform::objectForKey(*context, "profile") : nullptr;
            if (profile && !profile->is_null()) body["ZelvoUserProfile"] = *profile;
        }
    }
    return body;
}

// ---- the command ----------------------------------------------------------------------------------

bool ZLRequestHandler::handleRemoteAdhocCall(platform::WebView& webView, const platform::UrlRequest& request) {
    const std::string callback = valueForKey(request, "callback").value_or("");
    const bool ignoreAlert = boolForKey(request, "ignoreAlert");
    std::string url = zvrouter::unescaped(valueForKey(request, "url")).value_or("");
    const auto scheme = valueForKey(request, "urlScheme");
    const auto contentType = zvrouter::unescaped(valueForKey(request, "contentType"));
    const auto dataProvider = valueForKey(request, "dataProvider");

    if (!ZVUtilities::isInternetAvailable()) {
        if (!ignoreAlert)
            ZVUtilities::displayInternetAlertMessageWithTag(kNoConnectionAlertTag, nullptr, std::string("OK"), std::nullopt);
        answerPage(webView, callback, failure(ZVLocalizedString("ConnectionErrorMsg"), url));
        return false;
    }
    // A refused call is the page's mistake: it is told, and nothing is sent.
    auto refuse = [&](const std::string& reason) {
        ZVLog("[BRIDGE] remoteAdhocURL refused (%s): %s", reason.c_str(), withoutQuery(url).c_str());
        answerPage(webView, callback, failure(reason, url));
        return false;
    };
    std::string why;
    const auto audience = remoteAdhocAudience(url, &why);
    if (!audience) return refuse(why);
    const auto method = methodOf(scheme);
    if (!method) return refuse("not an HTTP method");
    if (contentType && contentType->find_first_of("\r\n") != std::string::npos) return refuse("not a content type");

    std::optional<std::string> pageData;
    if (dataProvider && !dataProvider->empty())
        pageData = ZVBridgeAnswer::run(webView, ZVBridgeAnswer::callbackScriptWithoutValue(*dataProvider));
    if (pageData && pageData->size() > kMaxRemoteAdhocPageData) return refuse("the page data are too large");
    if (*method == "GET" && pageData && !pageData->empty()) {
        const auto parsed = platform::parseJson(*pageData);
        if (parsed && parsed->is_object()) url = remoteAdhocGetURL(url, *parsed);
        else ZVLog("[BRIDGE] remoteAdhocURL: the page data are not a JSON dictionary; no query added");
    }

    platform::UrlRequest call(platform::Url(url), platform::UrlRequestCachePolicy::UseProtocolCachePolicy, remoteAdhocTimeOut);
    call.setKind(platform::RequestKind::ContentJson);
    call.maximumBodyBytes = kMaxRemoteAdhocAnswerBytes;
    call.deadlineInterval = std::max(60.0, 3 * remoteAdhocTimeOut);
    call.httpMethod = *method;
    if (*method == "POST") {
        call.setValueForHTTPHeaderField(contentType && !contentType->empty() ? *contentType : "application/json",
                                        "Content-Type");
        call.httpBody = fromPostBodyDict(pageData, *audience).dump(2);
    }

    std::weak_ptr<platform::View> page = webView.weak_from_this();
    const std::string shown = withoutQuery(url);
    // The page gets the answer as it came: the gate bounds it and judges only its status.
    ZVURLConnection::sendAsynchronousRequest(ZVDownloadKind::RemoteCall, std::move(call),
                                             [page, callback, ignoreAlert, url, shown,
                                              method = *method](const ZVJudgedAnswer& result) {
        auto target = std::dynamic_pointer_cast<platform::WebView>(page.lock());
        if (!target || callback.empty()) {
            ZVLog("[BRIDGE] remoteAdhocURL %s %s: the page is gone or names no callback; the answer is dropped",
                  method.c_str(), shown.c_str());
            return;
        }
        const int status = result.statusCode();
        if (result.accepted()) {
            ZVLog("[BRIDGE] remoteAdhocURL %s %s: status %d", method.c_str(), shown.c_str(), status);
            answerPage(*target, callback,
                       Json{{"status", true}, {"response", responseValue(result.body())}, {"requestUrl", url}});
            return;
        }
        // The page and the user hear the failure in the words table's words: what failed and why.
        const ZVFailureText words = ZVFailureWords::wordsFor(result.failure());
        Json answer = failure(words.detail(), url);
        if (!result.transportError() && result.refusal() == ZVRefusal::Status) answer["httpStatus"] = status;
        ZVLog("[BRIDGE] remoteAdhocURL %s %s failed: %s", method.c_str(), shown.c_str(), words.detail().c_str());
        if (!ignoreAlert) ZVFailureWords::showAlert(words, nullptr, 0, std::string("OK"));
        answerPage(*target, callback, answer);
    });
    return false;
}
