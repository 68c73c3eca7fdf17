/*
 * Builds the JavaScript texts the app runs in its pages and hands them to the web view. Outside
 * data enters a script as a JSON literal, a quoted text or a formatted number; a name the page
 * sent becomes code only after a check. Builders that take such a name give nullopt when it is
 * refused, and run and send accept that nullopt and do nothing, so callers can pass a builder's
 * result straight on. No state is kept between calls.
 */
#include "templates/ZVBridgeAnswer.h"

#include "platform/Log.h"
#include "platform/LenientUrl.h"
#include "platform/ui/JavaScript.h"
#include "platform/ui/WebView.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVScreenServices.h"


// Gate for names a page chose that are then called or looked up on oTmpl. A refusal shows up in
// the caller as a missing script, so the log line is the only trace of why the page got no answer.
bool ZVBridgeAnswer::isAcceptableCallbackName(std::string_view callback) {
    if (platform::isPlainJavaScriptName(callback)) return true;
    // The name itself is not logged: it is whatever the page sent.
    ZVLog("[BRIDGE] callback name refused (not a plain JavaScript name, %zu bytes); no answer sent",
          callback.size());
    return false;
}

namespace {

using platform::PageScript;

PageScript literal(const platform::Json& value) { return PageScript::literal(value); }
PageScript quoted(std::string_view text) { return PageScript::quoted(text); }
// Goes by way of a JSON string, so the text is written by the same rule as other JSON values;
// quoted() uses PageScript's own text form instead.
PageScript textLiteral(std::string_view text) { return literal(platform::Json(std::string(text))); }

// The page's callback as a name of the script, when it is one.
std::optional<PageScript> callbackNamed(std::string_view callback) {
    // The check must stay ahead of PageScript::name, because from there on the text is part of the
    // code and no longer data.
    if (!ZVBridgeAnswer::isAcceptableCallbackName(callback)) return std::nullopt;
    return PageScript::name(callback);
}

}  // namespace

// With the callback "done" and the value 5 the script is oTmpl.done(5).
std::optional<PageScript> ZVBridgeAnswer::callbackScript(std::string_view callback, const platform::Json& value) {
    auto name = callbackNamed(callback);
    if (!name) return std::nullopt;
    return "oTmpl." + *name + "(" + literal(value) + ")";
}

// Each value becomes an argument of its own, in the vector's order: 1 and 2 give oTmpl.done(1,2).
// An empty vector gives oTmpl.done(), the same call as callbackScriptWithoutValue.
std::optional<PageScript> ZVBridgeAnswer::callbackScriptWithValues(std::string_view callback,
                                                                   const std::vector<platform::Json>& values) {
    auto name = callbackNamed(callback);
    if (!name) return std::nullopt;
    PageScript script = "oTmpl." + *name + "(";
    bool first = true;
    for (const platform::Json& value : values) {
        if (!first) script += ",";
        first = false;
        script += literal(value);
    }
    return script + ")";
}

// The text is not parsed: "5" reaches the page as a string, not as a number.
std::optional<PageScript> ZVBridgeAnswer::quotedTextCallbackScript(std::string_view callback, std::string_view text) {
    auto name = callbackNamed(callback);
    if (!name) return std::nullopt;
    return "oTmpl." + *name + "(" + quoted(text) + ")";
}

std::optional<PageScript> ZVBridgeAnswer::callbackScriptWithoutValue(std::string_view callback) {
    auto name = callbackNamed(callback);
    if (!name) return std::nullopt;
    return "oTmpl." + *name + "()";
}

// Looks the function up by a quoted key instead of writing the name as code, so it needs only the
// check and not callbackNamed. The same names are refused as elsewhere.
std::optional<PageScript> ZVBridgeAnswer::promptAnswerScript(std::string_view callback, bool value) {
    if (!isAcceptableCallbackName(callback)) return std::nullopt;
    return "oTmpl[" + quoted(callback) + "](" + (value ? PageScript("true") : PageScript("false")) + ")";
}

std::optional<PageScript> ZVBridgeAnswer::progressScript(std::string_view callback, double progress) {
    auto name = callbackNamed(callback);
    if (!name) return std::nullopt;
    return "oTmpl." + *name + "(" + PageScript::fixedPoint(progress) + ")";
}

// The function name is fixed here, so nothing can be refused and the result is not optional.
PageScript ZVBridgeAnswer::plainCallbackScript(const platform::Json& value) { return "_callback(" + literal(value) + ")"; }

// The timer lets the evaluation return first; _callback runs about 10 ms later in a turn of its
// own.
PageScript ZVBridgeAnswer::delayedCallbackScript(const platform::Json& value) {
    return "setTimeout(function(){ _callback(" + literal(value) + "); }, 10)";
}

// The argument is a string holding JSON, not an object: the page has to parse it before it can
// read toolbar_display.
PageScript ZVBridgeAnswer::toolbarDisplayScript(bool shown) {
    return shown ? PageScript("_callback('{\"toolbar_display\":true}')") : PageScript("_callback('{\"toolbar_display\":false}')");
}

// The escaping covers the whole script, not just the value. That works because the wrapper has no
// apostrophes of its own; one used there as a string delimiter would be escaped too and break the
// script.
PageScript ZVBridgeAnswer::incrementalDataScript(const platform::Json& value) {
    // Every apostrophe written "\'" (the article texts travel so to their pages).
    return delayedCallbackScript(value).withApostrophesEscaped();
}

// The single article goes out as a list of one, so the page's _callback receives an array here.
PageScript ZVBridgeAnswer::articleContentScript(const platform::Json& article) {
    return (plainCallbackScript(platform::Json::array({article})) + ";").withApostrophesEscaped();
}

PageScript ZVBridgeAnswer::setArtDevIDScript(std::string_view deviceId) { return "_setArtDevID(" + quoted(deviceId) + ");"; }

// ---- page posting ----------------------------------------------------------------------------

PageScript ZVBridgeAnswer::twitterTextScript() { return "getTwitterText()"; }

PageScript ZVBridgeAnswer::facebookTextScript() { return "getFacebookText()"; }

PageScript ZVBridgeAnswer::postToTwitterScript(std::string_view text, std::string_view deviceId) {
    return "postToTwitter(" + textLiteral(text) + ", " + textLiteral(deviceId) + ")";
}

PageScript ZVBridgeAnswer::postToFacebookScript(std::string_view text, std::string_view deviceId) {
    return "postToFacebook(" + textLiteral(text) + ", " + textLiteral(deviceId) + ")";
}

PageScript ZVBridgeAnswer::isUserLoggedInScript(std::string_view deviceId) {
    return "isUserLoggedIn(" + textLiteral(deviceId) + ")";
}

// The id travels as text: 7 arrives as "7". As a JavaScript number, an id beyond 2^53 could lose
// digits.
PageScript ZVBridgeAnswer::shoutScript(long long netId, std::string_view text) {
    return "_shout(" + textLiteral(std::to_string(netId)) + ", " + textLiteral(text) + ")";
}

PageScript ZVBridgeAnswer::addFavoriteScript(std::string_view deviceId) { return "addFavorite(" + quoted(deviceId) + ")"; }

PageScript ZVBridgeAnswer::removeFavoriteScript(std::string_view deviceId) {
    return "removeFavorite(" + quoted(deviceId) + ")";
}

PageScript ZVBridgeAnswer::blockedDataScript(const platform::Json& value, const platform::Json& status) {
    return "setTimeout(function(){ _callback(" + literal(value) + "," + literal(status) + "); }, 10)";
}

PageScript ZVBridgeAnswer::setVersionScript(std::string_view version) { return "_setVersion(" + quoted(version) + ")"; }

PageScript ZVBridgeAnswer::setDeviceTypeScript(std::string_view platform) {
    return "_setDeviceType(" + quoted(platform) + ")";
}

PageScript ZVBridgeAnswer::nextPageURLScript() { return "getNextPageURL()"; }

PageScript ZVBridgeAnswer::tagForMediaScript() { return "tagForMedia();"; }

PageScript ZVBridgeAnswer::mediaFileLengthScript() { return "getMediaFileLength()"; }

// Without parameters the call has one argument; parameters that are present but JSON null still
// give a second one, null.
PageScript ZVBridgeAnswer::pageShownAgainScript(const std::optional<platform::Json>& parameters) {
    if (!parameters) return "_callback(-2)";
    return "_callback(-2," + literal(*parameters) + ")";
}

PageScript ZVBridgeAnswer::triggerScript(std::string_view eventName) { return "_trigger(" + quoted(eventName) + ")"; }

// The callback is passed as data for _trigger and not called by name, so no name check applies.
PageScript ZVBridgeAnswer::triggerCallbackScript(std::string_view callback) {
    return "_trigger(" + textLiteral(callback) + ")";
}

PageScript ZVBridgeAnswer::setHashScript(std::string_view value) { return "_setHash(" + quoted(value) + ")"; }

PageScript ZVBridgeAnswer::publishDataScript(std::string_view event, const std::optional<std::string>& paramsJson) {
    platform::Json params = platform::Json::object();
    // Text that parses goes in as its value, so {"a":1} arrives as an object; text that does not
    // parse goes in whole as a string. Absent parameters leave the empty object.
    if (paramsJson) params = platform::parseJson(*paramsJson).value_or(platform::Json(*paramsJson));
    return "oTmpl.getPublishData(" + quoted(event) + "," + literal(params) + ")";
}

std::optional<PageScript> ZVBridgeAnswer::networkStatusScript(std::string_view callback, bool online) {
    auto name = callbackNamed(callback);
    if (!name) return std::nullopt;
    return "oTmpl." + *name + (online ? PageScript("({'isOnline':true})") : PageScript("({'isOnline':false})"));
}

PageScript ZVBridgeAnswer::setContextScript(std::string_view context) { return "_setContext(" + quoted(context) + ")"; }

// Only the handler becomes code and is checked; the event name is an argument and may hold any
// text.
std::optional<PageScript> ZVBridgeAnswer::eventHandlerScript(std::string_view handler, std::string_view event,
                                                             const platform::Json& data) {
    auto name = callbackNamed(handler);
    if (!name) return std::nullopt;
    return "oTmpl." + *name + "(" + textLiteral(event) + "," + literal(data) + ")";
}

// An empty launchedFor leaves the second argument out instead of passing an empty string.
PageScript ZVBridgeAnswer::launchCallbackScript(std::string_view launchedFor) {
    if (launchedFor.empty()) return "setTimeout(function(){ _callback(-1); }, 10)";
    return "setTimeout(function(){ _callback(-1," + quoted(launchedFor) + "); }, 10)";
}

// Asked of every page a screen shows, also of pages that are none of the templates (an ad, the
// blank page a screen starts from): a page without the function has no context, not an error.
PageScript ZVBridgeAnswer::getContextScript() { return "(typeof _getContext === 'function' ? _getContext() : '')"; }

PageScript ZVBridgeAnswer::articleLinkScript() { return "getSourceLink()"; }

PageScript ZVBridgeAnswer::emailBodyScript() { return "getEmailBody()"; }

PageScript ZVBridgeAnswer::emailSubjectScript() { return "getEmailSubject()"; }

PageScript ZVBridgeAnswer::documentTitleScript() { return "document.title"; }

PageScript ZVBridgeAnswer::documentReadyStateScript() { return "document.readyState"; }

std::vector<PageScript> ZVBridgeAnswer::linkedInPageScripts() {
    return {"document.body.style.maxWidth='100%';",
            "window.close = function () { window.location.assign(\"back://close\");};"};
}

PageScript ZVBridgeAnswer::resetViewScript(int degrees) { return "oTmpl.resetView(" + PageScript::number(degrees) + ")"; }

PageScript ZVBridgeAnswer::scrollToTopScript() { return "oTmpl.scrollToTop()"; }

PageScript ZVBridgeAnswer::documentHtmlScript() { return "document.documentElement.outerHTML"; }

// For scripts whose result is wanted at once, such as getEmailBody(). Without a script the web
// view is not touched.
std::optional<std::string> ZVBridgeAnswer::run(platform::WebView& webView, const std::optional<PageScript>& script) {
    if (!script) return std::nullopt;
    return webView.stringByEvaluatingJavaScript(*script);
}

// True means the script was handed over, not that it ran well in the page: no completion handler
// is given, so a script error goes unnoticed here.
bool ZVBridgeAnswer::send(platform::WebView& webView, const std::optional<PageScript>& script) {
    if (!script) return false;
    webView.evaluateJavaScript(*script, nullptr);
    return true;
}

bool ZVBridgeAnswer::answer(platform::WebView& webView, std::string_view callback, const platform::Json& value) {
    return send(webView, callbackScript(callback, value));
}

// Tells the page that its command failed even though the command could not be parsed. For "x
// y?callback=done#top" the fragment is cut first, "?callback=done" is kept, and done gets success
// false with the reason.
bool ZVBridgeAnswer::answerUnreadableCommand(platform::WebView& webView, std::string_view commandText) {
    // Only the query is read, put behind an address that is one (what made the text unreadable
    // may be anywhere before it); the fragment is no part of it.
    const std::string_view beforeFragment = commandText.substr(0, commandText.find('#'));
    // Searched only ahead of the "#": in "x#a?cb=f" the question mark belongs to the fragment, so
    // no callback is found.
    const size_t query = beforeFragment.find('?');
    std::optional<std::string> callback;
    if (query != std::string_view::npos) {
        const std::string_view part = beforeFragment.substr(query);
        const platform::UrlRequest readable(platform::urlReadLeniently("http://appsurl/" + std::string(part)));
        callback = unEscapedValueForKey(readable, "callback");
        // "cb" counts only when "callback" gave nothing.
        if (!callback) callback = unEscapedValueForKey(readable, "cb");
    }
    ZVLog("[BRIDGE] a command that cannot be read was refused%s",
          callback ? ": the page is told" : " (it names no callback)");
    // False both when no callback was found and when its name is refused; the test comes first so
    // that an empty optional is not dereferenced.
    return callback && answer(webView, *callback, platform::Json{{"success", false}, {"reason", "UnreadableCommand"}});
}

// The page's function gets no argument at all, unlike answer() with a JSON null, which passes
// null.
bool ZVBridgeAnswer::answerWithoutValue(platform::WebView& webView, std::string_view callback) {
    return send(webView, callbackScriptWithoutValue(callback));
}
