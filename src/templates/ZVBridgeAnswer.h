#pragma once
// The one way native code answers a page: every script that carries a callback name or a value
// from native code into a page is built here.
//
// A callback name comes from the page ("callback", "cb"); it is put into a script only when it is
// a plain JavaScript name (letters, digits, "_", "$", joined by dots). Any other name gets no
// answer: nothing runs and a log line names the refusal (not the name, which may be anything).
// Values go in through platform::PageScript's escaping (JSON literals, quoted texts), so no value
// can end the page's script element or become code; a web view runs nothing else.
//
// Main thread only (scripts run in web views).

#include "platform/Values.h"
#include "platform/ui/PageScript.h"

#include <optional>
#include <string>
#include <vector>
#include <string_view>

namespace platform {
class WebView;
}

class ZVBridgeAnswer {
public:
    ZVBridgeAnswer() = delete;

    // ---- scripts ----------------------------------------------------------------------------
    // "oTmpl.<callback>(<value>)"; nullopt when the name is refused.
    static std::optional<platform::PageScript> callbackScript(std::string_view callback, const platform::Json& value);
    // "oTmpl.<callback>(<value>,<value>…)": an answer of several arguments, each a JSON literal.
    static std::optional<platform::PageScript> callbackScriptWithValues(std::string_view callback,
                                                               const std::vector<platform::Json>& values);
    // "oTmpl.<callback>('<text>')": a JSON text the page reads as a string, escaped for the single
    // quotes (the document commands' answers).
    static std::optional<platform::PageScript> quotedTextCallbackScript(std::string_view callback, std::string_view text);
    // "oTmpl.<callback>()".
    static std::optional<platform::PageScript> callbackScriptWithoutValue(std::string_view callback);
    // "oTmpl['<callback>'](true|false)", the prompt's answer.
    static std::optional<platform::PageScript> promptAnswerScript(std::string_view callback, bool value);
    // "oTmpl.<callback>(<number>)" with the number as "%f" writes it (download progress).
    static std::optional<platform::PageScript> progressScript(std::string_view callback, double progress);
    // "_callback(<value>)", for pages that take their data without a callback name.
    static platform::PageScript plainCallbackScript(const platform::Json& value);
    // "setTimeout(function(){ _callback(<value>); }, 10)", data handed to a page after it shows.
    static platform::PageScript delayedCallbackScript(const platform::Json& value);
    // "_callback('{"toolbar_display":true}')" or "…false…": whether the toolbars show after a toggle.
    static platform::PageScript toolbarDisplayScript(bool shown);
    // The same with every apostrophe written "\'": the list's data for its page.
    static platform::PageScript incrementalDataScript(const platform::Json& value);
    // "_callback([<article>]);" with every apostrophe written "\'": a backup page's article.
    static platform::PageScript articleContentScript(const platform::Json& article);
    // "_setArtDevID('<device id>');".
    static platform::PageScript setArtDevIDScript(std::string_view deviceId);
    // "addFavorite('<device id>')" and "removeFavorite('<device id>')": the template's own
    // favourites functions, the id escaped for the single quotes.
    static platform::PageScript addFavoriteScript(std::string_view deviceId);
    static platform::PageScript removeFavoriteScript(std::string_view deviceId);
    // "setTimeout(function(){ _callback(<value>,<status>); }, 10)": a data request the page
    // cannot have now, with the reason.
    static platform::PageScript blockedDataScript(const platform::Json& value, const platform::Json& status);
    // "_setVersion('<version>')" and "_setDeviceType('<platform>')".
    static platform::PageScript setVersionScript(std::string_view version);
    static platform::PageScript setDeviceTypeScript(std::string_view platform);
    // "getNextPageURL()": the page names the page that follows it.
    static platform::PageScript nextPageURLScript();
    // "_callback(-2)" and "_callback(-2,<value>)": the page is shown again.
    static platform::PageScript pageShownAgainScript(const std::optional<platform::Json>& parameters);
    // "_trigger('<event>')".
    static platform::PageScript triggerScript(std::string_view eventName);
    // "_trigger("<callback>")": toolbar settings a page registered were taken (the name goes in as
    // a JSON text).
    static platform::PageScript triggerCallbackScript(std::string_view callback);
    // "_setHash('<value>')": a value a page stored, escaped for the single quotes.
    static platform::PageScript setHashScript(std::string_view value);
    // "oTmpl.getPublishData('<event>',<params>)": asks the page for the data of an event it
    // publishes; the parameters as JSON ("{}" when none, a JSON text when they do not parse).
    static platform::PageScript publishDataScript(std::string_view event, const std::optional<std::string>& paramsJson);
    // "oTmpl.<callback>({'isOnline':true})" or "…false…".
    static std::optional<platform::PageScript> networkStatusScript(std::string_view callback, bool online);
    // "_setContext('<context>')".
    static platform::PageScript setContextScript(std::string_view context);
    // "oTmpl.<handler>(<event>,<data>)": a toolbar page's handler of an event another page
    // published.
    static std::optional<platform::PageScript> eventHandlerScript(std::string_view handler, std::string_view event,
                                                         const platform::Json& data);
    // The launch callback, on a later turn: "setTimeout(function(){ _callback(-1); }, 10)", or with
    // the text the app was launched for: "setTimeout(function(){ _callback(-1,'<text>'); }, 10)".
    static platform::PageScript launchCallbackScript(std::string_view launchedFor);

    // ---- page posting ------------------------------------------------------------------------
    // The posting functions of the article and community pages. Typed text and the device id go
    // in as JSON string literals, so the function receives exactly the text that was typed.
    // "getTwitterText()" and "getFacebookText()": the text the page offers for a post.
    static platform::PageScript twitterTextScript();
    static platform::PageScript facebookTextScript();
    // "postToTwitter(<text>, <device id>)" and "postToFacebook(<text>, <device id>)".
    static platform::PageScript postToTwitterScript(std::string_view text, std::string_view deviceId);
    static platform::PageScript postToFacebookScript(std::string_view text, std::string_view deviceId);
    // "isUserLoggedIn(<device id>)".
    static platform::PageScript isUserLoggedInScript(std::string_view deviceId);
    // "_shout(<network id>,<text>)": the network id as the text of its digits.
    static platform::PageScript shoutScript(long long netId, std::string_view text);

    // ---- questions and commands that carry nothing from outside ---------------------------------
    // "_getContext()": the page's context, handed to the toolbar pages; "" from a page that does
    // not define the function.
    static platform::PageScript getContextScript();
    // "getSourceLink()", "getEmailBody()" and "getEmailSubject()" (JSArticleLink, JSEmailBody,
    // JSEmailSubject): the article's link, the mail's body and subject, as the page offers them.
    static platform::PageScript articleLinkScript();
    static platform::PageScript emailSubjectScript();
    static platform::PageScript emailBodyScript();
    // "document.title": the page's title, which the in-app browser shows in its top bar.
    static platform::PageScript documentTitleScript();
    // "document.readyState": "complete" once an outside page has loaded whole (the URL screen).
    static platform::PageScript documentReadyStateScript();
    // The two scripts the in-app browser runs in a LinkedIn page: its body fits the width, and a
    // page that closes its window closes the browser ("back://close").
    static std::vector<platform::PageScript> linkedInPageScripts();
    // "oTmpl.resetView(<degrees>)": the page lays itself out for portrait (0) or landscape (90).
    static platform::PageScript resetViewScript(int degrees);
    // "oTmpl.scrollToTop()".
    static platform::PageScript scrollToTopScript();
    // "tagForMedia();" and "getMediaFileLength()": whether the page is about to play its media, and
    // the media's length in bytes.
    static platform::PageScript tagForMediaScript();
    static platform::PageScript mediaFileLengthScript();
    // "document.documentElement.outerHTML": the page's HTML as it is now.
    static platform::PageScript documentHtmlScript();

    // ---- answering --------------------------------------------------------------------------
    // Sends "oTmpl.<callback>(<value>)" to the page without waiting for it (answers reach each
    // page in the order they were made); false when the name was refused (nothing sent).
    static bool answer(platform::WebView& webView, std::string_view callback, const platform::Json& value);
    static bool answerWithoutValue(platform::WebView& webView, std::string_view callback);
    // A command whose text cannot be read as a URL: the page function its query names ("callback",
    // else "cb", read as every command's query is) gets
    // {"success":false,"reason":"UnreadableCommand"}; nothing when it names none.
    static bool answerUnreadableCommand(platform::WebView& webView, std::string_view commandText);
    // Sends a script built above (nothing for nullopt) without waiting; whether it was sent.
    static bool send(platform::WebView& webView, const std::optional<platform::PageScript>& script);
    // Runs a script built above (nothing for nullopt) and answers its result: for questions whose
    // answer native code reads.
    static std::optional<std::string> run(platform::WebView& webView, const std::optional<platform::PageScript>& script);

    // Whether a page's callback name may go into a script; logs the refusal.
    static bool isAcceptableCallbackName(std::string_view callback);
};
