/*
 * Carries out the commands that web pages send through the bridge, from switching the app, sharing
 * and toolbars to video, calendar and mail. Each handler receives a route context with the asking
 * screen, its web view and the request, reads its parameters from the query and answers Taken, or
 * NotTaken when the page is to load the link itself. Longer work is passed to the screen, and what
 * that work needs later, such as a callback name or the share dictionary, is put on the screen
 * first. Replies go back to pages as scripts through ZVBridgeAnswer. No command is reachable until
 * the install functions at the end have run.
 */
#include "templates/ZVRouterBridgeHandlers.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVDataSourceManager+Toolbars.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "networking/ZVFailureWords.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/Reachability.h"
#include "platform/Url.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/MailComposer.h"
#include "platform/ui/NavigationController.h"
#include "templates/ZVAlertTags.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVLinkRule.h"
#include "templates/ZVScreenKind.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVViewController.h"

#include <algorithm>
#include <cctype>

namespace zvrouter {

// Only writes to the log: the command is not queued and is not tried again later.
void pending(const char* operation, const char* issue) { ZVLog("[BRIDGE] %s: pending: %s", operation, issue); }

// An absent value stays absent, so callers can still tell it from an empty one. Text that cannot
// be decoded is kept as sent: "a%20b" becomes "a b", while a stray "100%" stays "100%".
std::optional<std::string> unescaped(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    return platform::removingPercentEncoding(*value).value_or(*value);
}

void performOrPending(ZVBridgeHandlerName name, ZVRouteContext& c, const platform::UrlRequest& request,
                      const char* issue) {
    // The other command sees the same screen, web view and navigation type but reads the request
    // given here, which may differ from the one that came in.
    ZVRouteContext other(c.screen, c.webView, request, c.navigationType);
    if (!ZVBridgeRouteTable::perform(name, other)) pending(std::string(name.text).c_str(), issue);
}

}  // namespace zvrouter

namespace {

using namespace zvrouter;
namespace Cmd = ZVBridgeCommand;
using Handled = ZVBridgeHandled;


// The longest page message a log line carries.
constexpr size_t kMaxLoggedMessage = 2000;


// An empty text is no number. "0042" passes, while "-1", "1.5" and "1/2" do not, so the result
// cannot carry a path separator into a folder name. The characters go in as unsigned because
// isdigit is undefined for negative values.
bool isDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char ch) { return std::isdigit(ch); });
}

bool isWebBase(const std::string& text) {
    const platform::Url url(text);
    const std::string scheme = url.scheme().value_or("");
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().value_or("").empty();
}

// ---- appLaunch ------------------------------------------------------------------------------------

// The app to switch to. Its network id names cache folders, so it is digits or nothing; its
// servers are web addresses or nothing.
Handled appLaunch(ZVRouteContext& c) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const auto netId = c.Q("netId");
    // A bad network id ends the command before anything is stored, so the app does not switch. A
    // bad server address further down only loses its own entry.
    if (netId && !isDigits(*netId)) {
        ZVLog("[BRIDGE] appLaunch refused: the network id is not a number");
        return Handled::Taken;
    }
    // Without an id in the link the stored one is removed, so that an id from an earlier launch is
    // not used for this one.
    if (netId) defaults.setString(*netId, "appLaunch_netId");
    else defaults.removeObjectForKey("appLaunch_netId");
    for (const char* key : {"base_url", "base_resources_url", "base_pns_url"}) {
        const std::string defaultsKey = std::string("appLaunch_") + key;
        const auto value = unescaped(c.Q(key));
        if (value && isWebBase(*value)) {
            defaults.setString(*value, defaultsKey);
            continue;
        }
        if (value) ZVLog("[BRIDGE] appLaunch: %s is no web address; not kept", key);
        // Reached for a missing address as well as for a refused one. Either way an older server
        // does not stay behind.
        defaults.removeObjectForKey(defaultsKey);
    }
    // The values are written out before switchApp, so that the switch finds the new ones.
    defaults.synchronize();
    ZVUtilities::getAppDelegate().switchApp();
    return Handled::Taken;
}

// ---- page services ---------------------------------------------------------------------------------

Handled ratingAndReview(ZVRouteContext& c) {
    const auto appId = c.Q("appleId");
    if (appId && !appId->empty()) ZVUtilities::appReview(*appId);
    return Handled::Taken;
}

Handled getjsonArticles(ZVRouteContext& c) {
    // With "currCatTS" in the query the articles are fetched in the background, and the callback
    // state below is left untouched.
    if (c.Q("currCatTS")) {
        c.screen.bgfetchArticlesForUrl(c.request);
        return Handled::Taken;
    }
    // Without a callback name the page gets no answer (an empty name is refused by the encoder).
    c.screen.getJsonCallBackMethod = c.Q("callback").value_or("");
    // The callback name, this flag and the calling web view are all set before the fetch starts,
    // because its answer needs them when it arrives.
    c.screen.isGetJSONArticlesReq = true;
    c.screen.setCallingWebView(&c.webView);
    c.screen.fetchArticlesForUrl(c.request);
    return Handled::Taken;
}

Handled iosLog(ZVRouteContext& c) {
    static const std::string kMarker = ":#iOS#";
    // The message is what stands between the first marker and the next: "x:#iOS#hello:#iOS#y" logs
    // "hello". Without a marker nothing is logged.
    const size_t at = c.U.find(kMarker);
    if (at == std::string::npos) return Handled::Taken;
    std::string message = c.U.substr(at + kMarker.size());
    // The second part only, up to the next marker; one log line however the page wrote it.
    if (const size_t next = message.find(kMarker); next != std::string::npos) message.resize(next);
    // Cut to 2000 bytes, so that a page cannot flood the log with one message.
    if (message.size() > kMaxLoggedMessage) message.resize(kMaxLoggedMessage);
    std::replace_if(message.begin(), message.end(), [](char ch) { return ch == '\n' || ch == '\r'; }, ' ');
    const std::string templateName = zvscreens::templateNameOfPageView(c.screen.currentArticleView());
    // The page's text goes in as an argument and never as the format, so percent signs in it are
    // printed and not interpreted.
    ZVLog("[UIWebView:%s] [TemplateName: %s] %s", c.screen.className().c_str(), templateName.c_str(), message.c_str());
    return Handled::Taken;
}

Handled openSafari(ZVRouteContext& c) {
    std::string text = c.U;
    static const std::string kFlag = "&open=safari";
    // The flag is meant for the router, so it is taken out of the address: "?x=1&open=safari" goes
    // out as "?x=1". The search starts again from the front after each removal, which also catches
    // a flag formed by joining the two ends.
    for (size_t at = text.find(kFlag); at != std::string::npos; at = text.find(kFlag)) text.erase(at, kFlag.size());
    ZVBridgeRouteTable::openOutside(platform::Url(text));
    return Handled::Taken;
}

// ---- toolbars ------------------------------------------------------------------------------------
// The toolbar pages of the content model, shown and hidden with their fade. The answer says what
// the toggle did (shown or hidden), also when no such page exists.

enum class Toolbar { Top, Bottom };

// Null when the model has no such page. The caller does not own the view and should ask for it
// afresh each time.
platform::View* toolbarView(Toolbar which) {
    auto& model = ZVDataSourceManager::sharedInstance();
    return zvscreens::viewOfWebPage(which == Toolbar::Top ? model.getToolBarPage().get()
                                                          : model.getBottomToolBarPage().get());
}

// A toolbar that does not exist counts as not hidden, so toggling it asks for "hide" and the page
// is told that it is hidden.
bool toolbarHidden(Toolbar which) {
    platform::View* view = toolbarView(which);
    return view && view->isHidden();
}

// Shows or hides the toolbars, animated; answers `show`.
bool setToolbarsShown(std::initializer_list<Toolbar> toolbars, bool show) {
    // A missing toolbar is skipped without changing the answer, which repeats what was asked for
    // and not what was found.
    for (Toolbar which : toolbars) {
        platform::View* view = toolbarView(which);
        if (!view) continue;
        if (show) showToolbar(*view, true);
        else hideToolbar(*view, true);
    }
    return show;
}

// Null pages are skipped, so callers may pass neighbours that do not exist.
void answerToolbarState(bool shown, std::initializer_list<platform::WebView*> pages) {
    for (platform::WebView* page : pages)
        if (page) ZVBridgeAnswer::send(*page, ZVBridgeAnswer::toolbarDisplayScript(shown));
}

Handled toggleBottomToolbar(ZVRouteContext& c) {
    // The present hidden state is the new shown state: a hidden toolbar gives true and is shown, a
    // visible one gives false and is hidden.
    const bool shown = setToolbarsShown({Toolbar::Bottom}, toolbarHidden(Toolbar::Bottom));
    answerToolbarState(shown, {c.screen.currentPageWebView()});
    return Handled::Taken;
}

Handled toggleTopToolbar(ZVRouteContext& c) {
    const bool shown = setToolbarsShown({Toolbar::Top}, toolbarHidden(Toolbar::Top));
    // The pages before and after the current one are told as well, so that they agree with the
    // toolbar when the reader turns to them.
    answerToolbarState(shown, {c.screen.currentPageWebView(), zvscreens::webViewOfPageView(c.screen.nextArticleView()),
                               zvscreens::webViewOfPageView(c.screen.previousArticleView())});
    return Handled::Taken;
}

Handled toggleToolbar(ZVRouteContext& c) {
    // The top toolbar alone decides for both. If the top is hidden and the bottom visible, both
    // end up shown, so the two are in step afterwards.
    const bool shown = setToolbarsShown({Toolbar::Top, Toolbar::Bottom}, toolbarHidden(Toolbar::Top));
    answerToolbarState(shown, {c.screen.currentPageWebView()});
    return Handled::Taken;
}

// ---- alert and prompt ----------------------------------------------------------------------------

Handled alert(ZVRouteContext& c) {
    // The page's own words, as it sent them.
    platform::AlertView::create("", unescaped(c.Q("msg")).value_or(""), nullptr, ZVLocalizedString("OK"))->show();
    return Handled::Taken;
}

Handled prompt(ZVRouteContext& c) {
    const std::string message = unescaped(c.Q("msg")).value_or("");
    const std::string callback = c.Q("cb").value_or("");
    auto cancelTitle = unescaped(c.Q("cancelButtonTitle"));
    auto actionTitle = unescaped(c.Q("actionButtonTitle"));
    // The default pair is used only when the page names neither title. When it names one, the
    // alert has that single button and no default is added.
    if (!cancelTitle && !actionTitle) {
        cancelTitle = "Cancel";
        actionTitle = "Ok";
    }
    std::vector<std::string> others;
    std::string first;
    if (cancelTitle && actionTitle) {
        first = ZVLocalizedString(*cancelTitle);
        others.push_back(ZVLocalizedString(*actionTitle));
    } else {
        // The single button takes the first place whichever title it came from: with only
        // "actionButtonTitle=Save", the first and only button is "Save".
        first = ZVLocalizedString(cancelTitle ? *cancelTitle : *actionTitle);
    }
    auto alert = platform::AlertView::create("", message, &c.screen, first, others);
    alert->setTag(zvalert::kPromptAlertTag);
    // The web view and the callback name are tied to this alert before it is shown, so that a tap
    // finds where to send the answer. The alert reports to the screen, not to the page.
    c.screen.keepPromptAnswerTarget(*alert, c.webView, callback);
    alert->show();
    return Handled::Taken;
}

// ---- sharing ---------------------------------------------------------------------------------------

platform::Json shareDictionary(ZVRouteContext& c) {
    platform::Json share = platform::Json::object();
    // A parameter the page did not send gets no key at all, so whoever reads the dictionary can
    // tell it from one sent empty.
    auto unescapedOrLeftOut = [&](std::initializer_list<const char*> keys) {
        for (const char* key : keys)
            if (auto value = unescaped(c.Q(key))) share[key] = *value;
    };
    // These values are not unescaped, and they stay texts: the default for "x" is the text "740",
    // not a number. The dictionary key and the query key can differ, as with "arrowDirection",
    // which is read from "arrow".
    auto asSentOr = [&](const char* key, const char* queryKey, const char* fallback) {
        share[key] = c.Q(queryKey).value_or(fallback);
    };
    unescapedOrLeftOut({"shareMesg", "fbShareMesg", "twShareMesg", "emShareMesg", "shareSubj", "shareLink",
                        "fbShareLink", "twShareLink", "emShareLink", "fbShareImage", "twShareImage", "emShareImage",
                        "shareImage", "disableShareOptions"});
    asSentOr("x", "x", "740");
    asSentOr("y", "y", "30");
    asSentOr("xLand", "xLand", "1020");
    asSentOr("yLand", "yLand", "30");
    asSentOr("arrowDirection", "arrow", "top");
    asSentOr("enableLinkedIn", "enableLinkedIn", "false");
    asSentOr("enablePdf", "enablePdf", "false");
    asSentOr("enablePinterest", "enablePinterest", "false");
    unescapedOrLeftOut({"printLink", "pdfLink", "pdfOrientation", "pdfFileName"});
    // What the PDF made of the page allows: printing ("print": "true", the default) and its mail.
    unescapedOrLeftOut({"print", "emailSubj", "emailBody"});
    asSentOr("pinterestShareImage", "pinterestShareImage", "");
    share["pinterestTitle"] = unescaped(c.Q("pinterestTitle")).value_or("");

    // The events are collected from the full parameter list, because the names of the custom ones
    // are not known beforehand and cannot be asked for one by one.
    const platform::Json parameters = ZVUtilities::getQueryStringParametersForURL(c.request.url);
    if (const auto event = parameters.find("event");
        event != parameters.end() && event->is_string() && !event->get<std::string>().empty())
        share["event"] = *event;
    platform::Json custom = platform::Json::object();
    for (const auto& [name, value] : parameters.items()) {
        // rfind with position 0 matches only at the start of the name. "ZelvoEventColor=red%20car"
        // is kept as "red car", while "myZelvoEvent" is left out.
        if (name.rfind("ZelvoEvent", 0) != 0 || !value.is_string()) continue;
        custom[name] = unescaped(value.get<std::string>()).value_or("");
    }
    // Added after the loop and for every share. The name lies outside the "ZelvoEvent" prefix, so
    // a page parameter cannot replace it.
    custom["ZelvoShareGUID"] = UIDevice::GUID();
    share["CustomParamEvents"] = custom;
    return share;
}

// The tests look for a piece of text and the first hit wins, so "target=twitter" gives 2 just as
// "target=tw" does. 0 means that the link names none of the three.
int shareTarget(const ZVRouteContext& c) {
    if (c.uContains("target=fb")) return 1;
    if (c.uContains("target=tw")) return 2;
    if (c.uContains("target=email")) return 3;
    return 0;
}

Handled nativesharepopup(ZVRouteContext& c) {
    c.screen.articleitemId = c.Q("articleId").value_or("");
    // Checked before anything is collected, so an offline tap ends with the alert and leaves the
    // earlier share dictionary in place. The article id above has been replaced by then.
    if (!platform::Reachability::sharedReachability().isReachable()) {
        ZVUtilities::displayInternetAlertMessageWithTag(0, &c.screen, std::string("Ok"), std::nullopt);
        return Handled::Taken;
    }
    c.screen.initStartUpTime();
    c.screen.shouldSendArticleAnalytics = false;
    ZVViewController::saveURLParamsForAnalytics(unescaped(c.Q("analytics")));
    platform::Json share = shareDictionary(c);
    // The link is there only if the page sent one, and shareDictionary stores it as a text, so
    // reading it as a string cannot fail.
    if (const auto link = share.find("shareLink"); link != share.end())
        ZVUtilities::getAppDelegate().setAirDropShareUrl(link->get<std::string>());
    // share() is given nothing but the target number, so the dictionary has to be on the screen
    // before that call.
    c.screen.setShareDict(share);
    // Only the keys: the values are the page's and may carry what the user wrote.
    std::string keys;
    for (const auto& [key, value] : share.items()) keys += (keys.empty() ? "" : ", ") + key;
    ZVLog("Article Share dictionary: %s", keys.c_str());
    c.screen.share(shareTarget(c));
    return Handled::Taken;
}

// ---- video viewer ------------------------------------------------------------------------------------

// The article a video link names in its "redirect" opens under the player, on this screen's list.
void openRedirectedVideoArticle(ZVRouteContext& c) {
    const auto redirect = unescaped(c.Q("redirect"));
    if (!redirect) return;
    auto article = makeScreenOfKind(ZVScreenKind::Article);
    if (!article) {
        ZVLog("[BRIDGE] video redirect: the screen factory makes no article screen");
        return;
    }
    const platform::UrlRequest target{platform::Url(*redirect)};
    // The article's id comes from the redirect address, whereas the request kept on the article is
    // the video link itself.
    article->setItemId(ZVViewController::getArticleIdForRequest(target));
    article->setParameterForWebRequest(c.request);
    article->setArticlesDataSource(c.screen.articlesDataSource());
    // Not animated, since the player is to open over the article straight after.
    if (auto* navigation = c.screen.navigationController()) navigation->pushViewController(article, false);
}


Handled videoViewer(ZVRouteContext& c) {
    ZVLog("%s", platform::WebView::commandWordOf(c.request.url).c_str());
    // The redirect is handled before the link, so that the article is on the stack when the player
    // opens over it.
    if (c.sContains("redirect") && c.Q("redirect") && ZVUtilities::isTemplateAvailabaleForType(3)) {
        openRedirectedVideoArticle(c);
    }
    // Without a link there is nothing to play, but the command still counts as taken; a redirected
    // article may have been opened by then.
    if (!c.sContains("link")) return Handled::Taken;
    ZVViewController::saveURLParamsForAnalytics(unescaped(c.Q("analytics")));
    const auto link = unescaped(c.Q("link"));
    if (!link) return Handled::Taken;
    std::string text = *link;
    const auto blank = [](unsigned char ch) { return std::isspace(ch) != 0; };
    // Blanks at both ends are cut off after unescaping, since "%20" turns into a blank only then.
    // For the tail, base() points just past the last character that is not blank; a text of blanks
    // alone becomes empty.
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
    text.erase(std::find_if_not(text.rbegin(), text.rend(), blank).base(), text.end());
    const platform::UrlRequest video{platform::Url(text)};
    // Looks at the trimmed link and not at the whole command, so "youtube" in another parameter
    // does not change the player.
    const bool youtube = text.find("youtube") != std::string::npos;
    if (youtube) {
        c.screen.loadVideoInYoutubePlayer(video);
    } else {
        c.screen.loadVideoInMoviePlayer(video);
    }
    return Handled::Taken;
}

// ---- outside links ---------------------------------------------------------------------------------

constexpr int kStoreLinkRepeatLimit = 3;

Handled externalLinks(ZVRouteContext& c) {
    // Another program's link goes by the link rule: handed on, or told that it does not open.
    if (ZVBridgeRouteTable::applies(ZVBridgeUrlTest::isOtherAppUrl, c)) {
        ZVLinkRule::leave(c.request.url);
        return Handled::Taken;
    }
    if (ZVBridgeRouteTable::interstitialTakesRequest(c)) return Handled::Taken;
    if (c.sContains("store=true")) {
        // The count lives on the screen and is not reset here. Starting from 0, the first three
        // store links give 1, 2 and 3 and load in the page; the fourth gives 4, ends the overlay
        // and goes on to the in-app browser. This stops a store page that keeps sending the reader
        // to itself.
        ++c.screen.repeatCount;
        if (c.screen.repeatCount <= kStoreLinkRepeatLimit) {
            // The page loads the link itself, under the overlay.
            c.screen.showOverlayWhileStoreLinkLoads(c.webView);
            return Handled::NotTaken;
        }
        c.screen.storeLinkLoadEnded(c.webView);
        ZVUtilities::getAppDelegate().removeOverlayView();
    }
    // Reached by ordinary outside links and by store links past the limit. If no in-app browser
    // command is installed, this is only logged.
    performOrPending(Cmd::loadInAppBrowserWithRequest, c, c.request, kLinksIssue);
    return Handled::Taken;
}

// ---- calendar, trigger -----------------------------------------------------------------------------

// The dates of "addToCal": two blanks between the day and the time, the machine's time zone. The
// date parser takes any run of blanks for the pattern's two, so the two are checked first.
std::optional<double> calendarDate(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    // In "yyyy-MM-dd  HH:mm" the first blank is at index 10, the two characters from there must
    // both be blanks, and none may follow from index 12 on. One blank, three blanks or a blank at
    // the end are all refused.
    const size_t blank = text->find(' ');
    if (blank == std::string::npos || text->compare(blank, 2, "  ") != 0 ||
        text->find(' ', blank + 2) != std::string::npos)
        return std::nullopt;
    return platform::parseDate(*text, "yyyy-MM-dd  HH:mm", platform::kTimeZoneLocal);
}

Handled addToCal(ZVRouteContext& c) {
    // A date that is missing or does not parse goes on as no value; the command is not stopped
    // here, and createEvent has to deal with it.
    const auto start = calendarDate(unescaped(c.Q("startDate")));
    const auto end = calendarDate(unescaped(c.Q("endDate")));
    c.screen.createEvent(unescaped(c.Q("title")).value_or(""), start, end, unescaped(c.Q("callback")),
                         unescaped(c.Q("msg")));
    return Handled::Taken;
}

// A page's result goes on as JSON when it is JSON, else as a text.
platform::Json resultValue(const std::string& text) {
    // The text 12 goes on as a number and {"a":1} as an object, while a bare hello is no JSON and
    // goes on as a string.
    if (auto parsed = platform::parseJson(text)) return *parsed;
    return platform::Json(text);
}

Handled trigger(ZVRouteContext& c) {
    // The row runs for the trigger command only: the event is what follows "trigger/".
    static constexpr std::string_view kTrigger = "trigger/";
    // The event keeps its query: "trigger/open?x=1" gives "open?x=1". For any other command the
    // event is empty.
    std::string event = c.command && c.command->names(kTrigger) ? std::string(c.command->rest().substr(kTrigger.size())) : "";
    c.screen.initStartUpTime();
    platform::WebView* listPage = c.screen.currentPageWebView();
    if (const auto callback = c.Q("callback")) {
        // The page's result goes on to the list page, so this one call waits for it.
        const auto result = ZVBridgeAnswer::run(c.webView, ZVBridgeAnswer::callbackScriptWithoutValue(*callback));
        // The query is cut off for the answer, so "open?callback=f" is answered as "open". Without
        // a question mark the whole event is the name.
        const std::string eventName = event.substr(0, event.find('?'));
        // Nothing is sent when the callback gave no result or the screen has no list page.
        if (result && listPage) ZVBridgeAnswer::answer(*listPage, eventName, resultValue(*result));
        return Handled::Taken;
    }
    const platform::PageScript script = ZVBridgeAnswer::triggerScript(event);
    // While a deep link is stored, the event also goes to the deep page of the article on top. The
    // list page below gets it in either case.
    if (platform::UserDefaults::standardUserDefaults().objectForKey("deepLinkUrl")) {
        auto navigation = c.screen.navigationController();
        const auto* top = navigation ? dynamic_cast<const ZVViewController*>(navigation->topViewController()) : nullptr;
        if (top && top->screenKind() == ZVScreenKind::Article) {
            if (platform::WebView* deepPage = top->deepArtWebView()) ZVBridgeAnswer::send(*deepPage, script);
        }
    }
    if (listPage) ZVBridgeAnswer::send(*listPage, script);
    return Handled::Taken;
}

// ---- mailto ----------------------------------------------------------------------------------------

}  // namespace

namespace zvrouter {

// Tells the reader itself when no account is set up, so a caller that gets false just stops and
// shows nothing more.
bool mailAccountAvailable() {
    if (platform::MailComposer::canSendMail()) return true;
    ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVLocalFailure::NoMailAccount), nullptr, 0, std::string("Ok"));
    return false;
}

// Turns the mail link into an ordinary query, so that the usual parameter lookup can read it.
// "mailto:a%40b.org?subject=Hi" becomes "to=a%40b.org&subject=Hi". Answers null when there is no
// mail account; otherwise the composer is filled but not yet shown, and the caller has to keep and
// present it.
std::shared_ptr<platform::MailComposer> composerForMailtoURL(const std::string& absoluteURL,
                                                             platform::MailComposerDelegate* delegate) {
    if (!mailAccountAvailable()) return nullptr;
    std::string query = absoluteURL;
    // A scheme's letters are of either case ("MAILTO:" is a mail link too).
    size_t at = query.find("mailto:");
    // The length is checked first because the comparison reads seven characters. Capital letters
    // are accepted only at the very start of the text.
    if (at == std::string::npos && query.size() >= 7 &&
        std::equal(query.begin(), query.begin() + 7, "mailto:", [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
        at = 0;
    if (at != std::string::npos) query.replace(at, 7, "to=");
    // The question mark that ended the address would otherwise stay inside the "to" value. Every
    // one is replaced, so one written unescaped in the subject or the body also becomes a
    // separator.
    std::replace(query.begin(), query.end(), '?', '&');
    // The host is there only to make a complete address for the lookup; nothing is loaded from it.
    const platform::UrlRequest placeholder{platform::Url("http://mail.invalid/?" + query)};
    auto composer = platform::MailComposer::create();
    composer->setMailComposeDelegate(delegate);
    if (auto subject = unescaped(ZVUtilities::getValueForKey("subject", placeholder))) composer->setSubject(*subject);
    if (auto body = unescaped(ZVUtilities::getValueForKey("body", placeholder))) composer->setMessageBody(*body, true);
    // The recipient is unescaped like the rest: "a%40b.org" is no address.
    if (auto to = unescaped(ZVUtilities::getValueForKey("to", placeholder))) composer->setToRecipients({*to});
    return composer;
}

}  // namespace zvrouter

namespace {

Handled sendEmail(ZVRouteContext& c) {
    c.screen.sendEmail();
    return Handled::Taken;
}

Handled mailto(ZVRouteContext& c) {
    auto composer = composerForMailtoURL(c.S, &c.screen);
    // The reader has already been told about the missing account, so the handler ends quietly.
    if (!composer) return Handled::Taken;
    // The screen keeps the composer, because the local pointer ends with this handler while the
    // mail window is still open.
    c.screen.mailComposer = composer;
    composer->present();
    return Handled::Taken;
}

}  // namespace

void installRouterCommandBridgeHandlers() {
    // Pairs each command name with its function. A new handler has to be added here, or its
    // command does not reach it.
    const std::pair<ZVBridgeHandlerName, ZVBridgeHandled (*)(ZVRouteContext&)> handlers[] = {
        {Cmd::appLaunch, appLaunch},
        {Cmd::ratingAndReview, ratingAndReview},
        {Cmd::getjsonArticles, getjsonArticles},
        {Cmd::iosLog, iosLog},
        {Cmd::openSafari, openSafari},
        {Cmd::toggleBottomToolbar, toggleBottomToolbar},
        {Cmd::toggleTopToolbar, toggleTopToolbar},
        {Cmd::toggleToolbar, toggleToolbar},
        {Cmd::alert, alert},
        {Cmd::prompt, prompt},
        {Cmd::nativesharepopup, nativesharepopup},
        {Cmd::videoViewer, videoViewer},
        {Cmd::externalLinks, externalLinks},
        {Cmd::addToCal, addToCal},
        {Cmd::trigger, trigger},
        {Cmd::mailto, mailto},
        {Cmd::sendEmail, sendEmail},
    };
    for (const auto& [name, handler] : handlers) ZVBridgeRouteTable::installHandler(name, handler);
}

// Installs both groups of handlers. The in-app browser and photo gallery commands that some of
// them call are in neither table, so those calls work only once something else has installed them.
void installRouterBridgeHandlers() {
    installRouterCommandBridgeHandlers();
    installRouterNavigationBridgeHandlers();
}
