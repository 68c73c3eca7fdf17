#include "templates/ZVBridgeAnswer.h"

#include "platform/Log.h"
#include "platform/LenientUrl.h"
#include "platform/ui/JavaScript.h"
#include "platform/ui/WebView.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVScreenServices.h"

#include <cstdio>
#include <initializer_list>

bool ZVBridgeAnswer::isAcceptableCallbackName(std::string_view callback) {
    if (platform::isPlainJavaScriptName(callback)) return true;
    // The name itself is not logged: it is whatever the page sent.
    ZVLog("[BRIDGE] callback name refused (not a plain JavaScript name, %zu bytes); no answer sent",
          callback.size());
    return false;
}

std::optional<std::string> ZVBridgeAnswer::callbackScript(std::string_view callback, const platform::Json& value) {
    if (!isAcceptableCallbackName(callback)) return std::nullopt;
    return "oTmpl." + std::string(callback) + "(" + platform::javaScriptLiteral(value) + ")";
}

std::optional<std::string> ZVBridgeAnswer::callbackScriptWithValues(std::string_view callback,
                                                                   const std::vector<platform::Json>& values) {
    if (!isAcceptableCallbackName(callback)) return std::nullopt;
    std::string arguments;
    for (const platform::Json& value : values) {
        if (!arguments.empty()) arguments += ",";
        arguments += platform::javaScriptLiteral(value);
    }
    return "oTmpl." + std::string(callback) + "(" + arguments + ")";
}

std::optional<std::string> ZVBridgeAnswer::quotedTextCallbackScript(std::string_view callback, std::string_view text) {
    if (!isAcceptableCallbackName(callback)) return std::nullopt;
    return "oTmpl." + std::string(callback) + "('" + zvscreens::singleQuotedContent(std::string(text)) + "')";
}

std::optional<std::string> ZVBridgeAnswer::callbackScriptWithoutValue(std::string_view callback) {
    if (!isAcceptableCallbackName(callback)) return std::nullopt;
    return "oTmpl." + std::string(callback) + "()";
}

std::optional<std::string> ZVBridgeAnswer::promptAnswerScript(std::string_view callback, bool value) {
    if (!isAcceptableCallbackName(callback)) return std::nullopt;
    return "oTmpl['" + std::string(callback) + "'](" + (value ? "true" : "false") + ")";
}

std::optional<std::string> ZVBridgeAnswer::progressScript(std::string_view callback, double progress) {
    if (!isAcceptableCallbackName(callback)) return std::nullopt;
    char number[64];
    std::snprintf(number, sizeof number, "%f", progress);
    return "oTmpl." + std::string(callback) + "(" + number + ")";
}

std::string ZVBridgeAnswer::plainCallbackScript(const platform::Json& value) {
    return "_callback(" + platform::javaScriptLiteral(value) + ")";
}

std::string ZVBridgeAnswer::delayedCallbackScript(const platform::Json& value) {
    return "setTimeout(function(){ _callback(" + platform::javaScriptLiteral(value) + "); }, 10)";
}

std::string ZVBridgeAnswer::toolbarDisplayScript(bool shown) {
    return shown ? "_callback('{\"toolbar_display\":true}')" : "_callback('{\"toolbar_display\":false}')";
}

namespace {

// Every apostrophe written "\'" (the article texts travel so to their pages).
std::string escapingApostrophes(const std::string& script) {
    std::string escaped;
    escaped.reserve(script.size());
    for (char c : script) {
        if (c == '\'') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace

std::string ZVBridgeAnswer::incrementalDataScript(const platform::Json& value) {
    return escapingApostrophes(delayedCallbackScript(value));
}

std::string ZVBridgeAnswer::articleContentScript(const platform::Json& article) {
    return escapingApostrophes(plainCallbackScript(platform::Json::array({article})) + ";");
}

std::string ZVBridgeAnswer::setArtDevIDScript(std::string_view deviceId) {
    return "_setArtDevID('" + zvscreens::singleQuotedContent(std::string(deviceId)) + "');";
}

// ---- page posting ----------------------------------------------------------------------------

namespace {

std::string postingCall(const char* function, std::initializer_list<std::string_view> texts) {
    std::string script = std::string(function) + "(";
    bool first = true;
    for (std::string_view text : texts) {
        if (!first) script += ", ";
        first = false;
        script += platform::javaScriptLiteral(platform::Json(std::string(text)));
    }
    return script + ")";
}

}  // namespace

std::string ZVBridgeAnswer::twitterTextScript() { return "getTwitterText()"; }

std::string ZVBridgeAnswer::facebookTextScript() { return "getFacebookText()"; }

std::string ZVBridgeAnswer::postToTwitterScript(std::string_view text, std::string_view deviceId) {
    return postingCall("postToTwitter", {text, deviceId});
}

std::string ZVBridgeAnswer::postToFacebookScript(std::string_view text, std::string_view deviceId) {
    return postingCall("postToFacebook", {text, deviceId});
}

std::string ZVBridgeAnswer::isUserLoggedInScript(std::string_view deviceId) {
    return postingCall("isUserLoggedIn", {deviceId});
}

std::string ZVBridgeAnswer::shoutScript(long long netId, std::string_view text) {
    return postingCall("_shout", {std::to_string(netId), text});
}

std::string ZVBridgeAnswer::addFavoriteScript(std::string_view deviceId) {
    return "addFavorite('" + zvscreens::singleQuotedContent(std::string(deviceId)) + "')";
}

std::string ZVBridgeAnswer::removeFavoriteScript(std::string_view deviceId) {
    return "removeFavorite('" + zvscreens::singleQuotedContent(std::string(deviceId)) + "')";
}

std::string ZVBridgeAnswer::blockedDataScript(const platform::Json& value, const platform::Json& status) {
    return "setTimeout(function(){ _callback(" + platform::javaScriptLiteral(value) + "," +
           platform::javaScriptLiteral(status) + "); }, 10)";
}

std::string ZVBridgeAnswer::setVersionScript(std::string_view version) {
    return "_setVersion('" + zvscreens::singleQuotedContent(std::string(version)) + "')";
}

std::string ZVBridgeAnswer::setDeviceTypeScript(std::string_view platform) {
    return "_setDeviceType('" + zvscreens::singleQuotedContent(std::string(platform)) + "')";
}

std::string ZVBridgeAnswer::nextPageURLScript() { return "getNextPageURL()"; }

std::string ZVBridgeAnswer::tagForMediaScript() { return "tagForMedia();"; }

std::string ZVBridgeAnswer::mediaFileLengthScript() { return "getMediaFileLength()"; }

std::string ZVBridgeAnswer::pageShownAgainScript(const std::optional<platform::Json>& parameters) {
    if (!parameters) return "_callback(-2)";
    return "_callback(-2," + platform::javaScriptLiteral(*parameters) + ")";
}

std::string ZVBridgeAnswer::triggerScript(std::string_view eventName) {
    return "_trigger('" + zvscreens::singleQuotedContent(std::string(eventName)) + "')";
}

std::string ZVBridgeAnswer::triggerCallbackScript(std::string_view callback) {
    return "_trigger(" + platform::javaScriptLiteral(platform::Json(std::string(callback))) + ")";
}

std::string ZVBridgeAnswer::setHashScript(std::string_view value) {
    return "_setHash('" + zvscreens::singleQuotedContent(std::string(value)) + "')";
}

std::string ZVBridgeAnswer::publishDataScript(std::string_view event, const std::optional<std::string>& paramsJson) {
    platform::Json params = platform::Json::object();
    if (paramsJson) params = platform::parseJson(*paramsJson).value_or(platform::Json(*paramsJson));
    return "oTmpl.getPublishData('" + zvscreens::singleQuotedContent(std::string(event)) + "'," +
           platform::javaScriptLiteral(params) + ")";
}

std::optional<std::string> ZVBridgeAnswer::networkStatusScript(std::string_view callback, bool online) {
    if (!isAcceptableCallbackName(callback)) return std::nullopt;
    return "oTmpl." + std::string(callback) + "({'isOnline':" + (online ? "true" : "false") + "})";
}

std::string ZVBridgeAnswer::setContextScript(std::string_view context) {
    return "_setContext('" + zvscreens::singleQuotedContent(std::string(context)) + "')";
}

std::optional<std::string> ZVBridgeAnswer::eventHandlerScript(std::string_view handler, std::string_view event,
                                                              const platform::Json& data) {
    if (!isAcceptableCallbackName(handler)) return std::nullopt;
    return "oTmpl." + std::string(handler) + "(" + platform::javaScriptLiteral(platform::Json(std::string(event))) +
           "," + platform::javaScriptLiteral(data) + ")";
}

std::string ZVBridgeAnswer::launchCallbackScript(std::string_view launchedFor) {
    const std::string arguments =
        launchedFor.empty() ? "-1" : "-1,'" + zvscreens::singleQuotedContent(std::string(launchedFor)) + "'";
    return "setTimeout(function(){ _callback(" + arguments + "); }, 10)";
}

// Asked of every page a screen shows, also of pages that are none of the templates (an ad, the
// blank page a screen starts from): a page without the function has no context, not an error.
std::string ZVBridgeAnswer::getContextScript() { return "(typeof _getContext === 'function' ? _getContext() : '')"; }

std::string ZVBridgeAnswer::documentTitleScript() { return "document.title"; }

std::string ZVBridgeAnswer::documentReadyStateScript() { return "document.readyState"; }

std::vector<std::string> ZVBridgeAnswer::linkedInPageScripts() {
    return {"document.body.style.maxWidth='100%';",
            "window.close = function () { window.location.assign(\"back://close\");};"};
}

std::string ZVBridgeAnswer::resetViewScript(int degrees) { return "oTmpl.resetView(" + std::to_string(degrees) + ")"; }

std::string ZVBridgeAnswer::scrollToTopScript() { return "oTmpl.scrollToTop()"; }

std::string ZVBridgeAnswer::documentHtmlScript() { return "document.documentElement.outerHTML"; }

std::optional<std::string> ZVBridgeAnswer::run(platform::WebView& webView, const std::optional<std::string>& script) {
    if (!script) return std::nullopt;
    return webView.stringByEvaluatingJavaScript(*script);
}

bool ZVBridgeAnswer::send(platform::WebView& webView, const std::optional<std::string>& script) {
    if (!script) return false;
    webView.evaluateJavaScript(*script, nullptr);
    return true;
}

bool ZVBridgeAnswer::answer(platform::WebView& webView, std::string_view callback, const platform::Json& value) {
    return send(webView, callbackScript(callback, value));
}

bool ZVBridgeAnswer::answerUnreadableCommand(platform::WebView& webView, std::string_view commandText) {
    // Only the query is read, put behind an address that is one (what made the text unreadable
    // may be anywhere before it); the fragment is no part of it.
    const std::string_view beforeFragment = commandText.substr(0, commandText.find('#'));
    const size_t query = beforeFragment.find('?');
    std::optional<std::string> callback;
    if (query != std::string_view::npos) {
        const std::string_view part = beforeFragment.substr(query);
        const platform::UrlRequest readable(platform::urlReadLeniently("http://appsurl/" + std::string(part)));
        callback = unEscapedValueForKey(readable, "callback");
        if (!callback) callback = unEscapedValueForKey(readable, "cb");
    }
    ZVLog("[BRIDGE] a command that cannot be read was refused%s",
          callback ? ": the page is told" : " (it names no callback)");
    return callback && answer(webView, *callback, platform::Json{{"success", false}, {"reason", "UnreadableCommand"}});
}

bool ZVBridgeAnswer::answerWithoutValue(platform::WebView& webView, std::string_view callback) {
    return send(webView, callbackScriptWithoutValue(callback));
}
