/*
 * Decides whether a request of a web view loads or is consumed, by asking an ordered table of rows
 * until one gives an answer other than GoOn. Most rows hand the work to handlers and URL tests
 * that other parts install by name in two registries, and a pointer to the row being asked lets
 * the lookups refuse names which that row does not declare. ZVRouteContext carries the request,
 * its text forms and the parsed command through the rows. The order of the rows is part of the
 * behaviour. What no earlier row settles ends in tail(), and a second table lists the commands
 * that screens take themselves.
 */
#include "templates/ZVBridgeRouteTable.h"

#include "appshell/ArborNavigationController.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/NSURL+Addtions.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager+Toolbars.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Url.h"
#include "platform/ui/Application.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVLinkRule.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVViewController.h"

#include <algorithm>
#include <cctype>
#include <map>
#include "platform/SharedInstances.h"

namespace {

using Ctx = ZVRouteContext;
using Answer = ZVRouteAnswer;

// The video service's player address (the player commands use the same).
const std::string kYoutubeEmbedAddress = "http://www.youtube.com/embed/";
// This platform is of the newer system kind: the rule for loads of older systems never applies.
constexpr bool kSystemIsVersion7OrLater = true;

namespace Cmd = ZVBridgeCommand;
namespace Test = ZVBridgeUrlTest;

// The static inside the function is built on first use, so handlers can be installed during static
// initialisation whatever the order of the source files. std::less<> lets find() take the
// string_view of a name without building a std::string, while the stored key owns its characters.
std::map<std::string, ZVBridgeHandler, std::less<>>& handlerRegistry() {
    static std::map<std::string, ZVBridgeHandler, std::less<>> handlers;
    return handlers;
}

// A map of its own, because the callables differ: a test gets a const context and its answer is
// read as yes or no, a handler gets a context it may change and answers a ZVBridgeHandled. Neither
// map has a lock, so installing, removing and routing belong on one thread.
std::map<std::string, ZVBridgeUrlProbe, std::less<>>& urlTestRegistry() {
    static std::map<std::string, ZVBridgeUrlProbe, std::less<>> tests;
    return tests;
}

// The row being asked while route() runs: a row may ask only for the names it declares, so that
// its declaration (read by tests and by rowsWithoutHandlers) is what it does.
const ZVBridgeRoute*& currentRow() {
    // The function returns a reference to this pointer, so route() sets and restores it through
    // the call. It is null while nothing is being routed, and then the declaration checks let
    // names through, which allows perform() and applies() to be used outside a row.
    static const ZVBridgeRoute* row = nullptr;
    return row;
}

// Serves both name types; kind is only the word for the log line. A name passes when no row is
// being asked or when the current row's list holds it. The callers read that list through
// currentRow(), so they check the pointer before they call.
template <typename Name>
bool declaredByCurrentRow(Name name, const std::vector<Name>& declared, const char* kind) {
    const ZVBridgeRoute* row = currentRow();
    // Row 70, for example, declares articlesBack alone: if its action asked for home, this would
    // fail and log, even with a handler for home installed.
    if (!row || std::find(declared.begin(), declared.end(), name) != declared.end()) return true;
    // The name is printed with an explicit length because a string_view need not end in a null
    // character, and "%.*s" takes that length as an int.
    ZVLog("[BRIDGE] row %d (%s) asks for the %s %.*s, which it does not declare; taken as not installed", row->row,
          row->name.c_str(), kind, static_cast<int>(name.text.size()), name.text.data());
    return false;
}

// Gives nullptr for a name the current row does not declare and for one without a usable handler,
// so callers need a single check. The pointer leads into the registry itself: adding other
// handlers leaves it valid, but removing this one or resetting the registry does not.
const ZVBridgeHandler* findHandler(ZVBridgeHandlerName name) {
    if (currentRow() && !declaredByCurrentRow(name, currentRow()->handlers, "handler")) return nullptr;
    const auto it = handlerRegistry().find(name.text);
    // An entry that holds an empty callable counts as absent, the same rule as in hasHandler().
    return it == handlerRegistry().end() || !it->second ? nullptr : &it->second;
}

// A command the page sent whose performer is not part of this build: taken, so that the pseudo-URL
// never reaches the network, and logged by its command word.
Answer unavailable(const Ctx& c, ZVBridgeHandlerName name) {
    ZVLog("[BRIDGE] %.*s: no handler in this build; %s consumed", static_cast<int>(name.text.size()), name.text.data(),
          ZVBridgeRouteTable::commandWordOf(c.request.url).c_str());
    return Answer::Consume;
}

// The router returns what the handler did: taken is consumed, anything else loads.
Answer handlerAnswer(Ctx& c, ZVBridgeHandlerName name) {
    // Ends the routing in each case: a missing handler consumes the request, one that declines
    // lets it load, and GoOn is not among the answers. A row built on this therefore hides its
    // requests from the rows below it.
    const ZVBridgeHandler* handler = findHandler(name);
    if (!handler) return unavailable(c, name);
    return (*handler)(c) == ZVBridgeHandled::Taken ? Answer::Consume : Answer::Load;
}

// Asked about every request that reaches it: consumed when it took it, else the next row.
Answer consumedOrGoOn(Ctx& c, ZVBridgeHandlerName name) {
    // A handler that is not installed is passed over here instead of consuming the request. Row 31
    // asks its handler about each request that gets that far, so consuming would swallow ordinary
    // page loads as long as no part installs that handler.
    const ZVBridgeHandler* handler = findHandler(name);
    if (!handler) return Answer::GoOn;
    return (*handler)(c) == ZVBridgeHandled::Taken ? Answer::Consume : Answer::GoOn;
}

// A command whose row consumes the request whatever the handler did.
Answer command(Ctx& c, ZVBridgeHandlerName name) {
    // A missing handler and a declining one both end in Consume; the only difference is the log
    // line that unavailable() writes for the missing one.
    const ZVBridgeHandler* handler = findHandler(name);
    if (!handler) return unavailable(c, name);
    (*handler)(c);
    // The handler's answer is dropped, so the address does not load in the web view on top of what
    // the handler did, even when it reports that it took nothing.
    return Answer::Consume;
}

// A handler told about the request, whose answer changes nothing.
void note(Ctx& c, ZVBridgeHandlerName name) {
    // The declaration check applies here too: a row has to list the handler although its answer is
    // ignored. With no handler installed nothing happens and nothing is logged.
    if (const ZVBridgeHandler* handler = findHandler(name)) (*handler)(c);
}

// A URL test of another part; a test that is not there does not apply.
bool probe(const Ctx& c, ZVBridgeUrlTestName name) {
    // A test that is undeclared, not installed or empty answers false. Where a row negates the
    // test this widens the row: without shouldLoadVideoForRequest installed, row 43 finds its
    // second condition fulfilled for each request.
    if (currentRow() && !declaredByCurrentRow(name, currentRow()->urlTests, "URL test")) return false;
    const auto it = urlTestRegistry().find(name.text);
    return it != urlTestRegistry().end() && it->second && it->second(c);
}

// What the tail asks for (rows that end in the tail declare these).
const std::vector<ZVBridgeHandlerName> kTailHandlers = {Cmd::processNotificationRequest, Cmd::handleImageSaveRequest,
                                                        Cmd::randomAppsUrlRequest, Cmd::handleGenericAppsURLRequest};

// ADS: when an interstitial is due for the link and takes the request (kept and replayed when the
// ad closes), the request is consumed at once and nothing else runs.
template <typename Action>
Answer withAds(Ctx& c, Action action) {
    // The work comes in as a callable so that none of it runs before the ad is ruled out. The row
    // has to declare isAdsGetLoaded and shouldLoadAdWithBackUpRequest; otherwise both probes
    // answer false and the interstitial cannot take the request.
    if (ZVBridgeRouteTable::interstitialTakesRequest(c)) return Answer::Consume;
    return action();
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, and a
// plain char may hold those for bytes above 127. Changing the by-value copy leaves the caller's
// text alone.
std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return text;
}

Answer openOutside(const Ctx& c) {
    ZVBridgeRouteTable::openOutside(c.request.url);
    return Answer::Consume;
}

bool canOpen(const Ctx& c) { return platform::Application::shared().canOpenURL(c.request.url); }

// V: the last path component of the content server's base URL (the API version).
std::string apiVersion() {
    // Read on each call and not kept here. For a base whose path ends in "/api/v2" the result is
    // "v2", and sContainsVersioned(c, "/about") then looks for "v2/about".
    const std::string base = ZVUtilities::isWorkSpaceApp() ? ZVDomainURL.value() : ZVDomainURL.buildValue();
    return platform::Url(base).lastPathComponent();
}

// The text may stand anywhere in the address, its query included, so the match says nothing about
// whose page it is. The rows that use this (75, 77, 80 and 84) are wrapped in oursOnly, which
// settles the origin first.
bool sContainsVersioned(const Ctx& c, const std::string& suffix) { return c.sContains(apiVersion() + suffix); }

bool articleTemplateIsThere() { return ZVUtilities::isTemplateAvailabaleForType(3); }

bool isArticlesScreen(const ZVViewController& screen) { return screen.screenKind() == ZVScreenKind::Articles; }

// Navigation back (the "back" command): back by "backIndex" screens (1 when missing or 0).
Answer navigateBackCommand(Ctx& c) {
    // A missing key reads as empty text. Zero and negative numbers are raised to 1 before the
    // cast, because -1 turned into an unsigned number would be an enormous count: backIndex=2 goes
    // back two screens, backIndex=-1 goes back one.
    int64_t count = platform::intValue(valueForKey(c.request, "backIndex").value_or(""));
    if (count <= 0) count = 1;
    ZVBridgeRouteTable::navigateBack(c.screen, static_cast<uint64_t>(count));
    return Answer::Consume;
}

// The article list of a content URL, opened after the router has answered.
Answer openArticleList(Ctx& c) {
    // Changed at once and not in the block below, so the flag is already false when the router
    // answers.
    if (ZVAppSettingsManager::sharedInstance().getArticlesAnimationType() == 3) c.screen.mIsLazyLoadingTheNextPage = false;
    // The block captures what sharedScreen() returned and a copy of the request, never c itself:
    // the context holds references that may be gone by the time the block runs.
    auto screen = c.screen.sharedScreen();
    const platform::UrlRequest request = c.request;
    platform::runOnMain([screen, request] {
        // Without a screen the block does nothing; the request has been consumed by then in either
        // case.
        if (screen) screen->loadArticlesPageForRequest(request);
    });
    return Answer::Consume;
}

// Device information for the page: to its callback when it names one, else to "_callback".
Answer deviceInfoCommand(Ctx& c) {
    const auto text = ZVUtilities::getDeviceInfo();
    // Text that parses as JSON is sent as the parsed value, text that does not is wrapped whole in
    // one Json value, and a missing text gives a default Json. The page gets an answer in all
    // three cases, unless its callback name is refused.
    platform::Json info = text ? platform::parseJson(*text).value_or(platform::Json(*text)) : platform::Json();
    const auto callback = c.Q("callback");
    if (callback && !callback->empty()) {
        // A name that ZVBridgeAnswer refuses gets no answer at all. There is no second try with
        // "_callback", since that branch is only for a name that is missing or empty.
        ZVBridgeAnswer::answer(c.webView, *callback, info);
    } else {
        ZVBridgeAnswer::send(c.webView, ZVBridgeAnswer::plainCallbackScript(info));
    }
    return Answer::Consume;
}

Answer loadHomeScreen(Ctx& c) {
    // Capturing c by reference works only because this call waits until the block is done.
    // openArticleList() does not wait and has to copy what it needs.
    platform::runOnMainAndWait([&] { c.screen.loadCategoryPage(c.request); });
    return Answer::Consume;
}

// Rows that hand their command to one handler, by what the row does with its answer.
using RowTest = std::function<bool(const Ctx&)>;

// The handler performs the command; the request is consumed whatever it answers.
ZVBridgeRoute commandRow(int row, std::string name, RowTest test, ZVBridgeHandlerName handler) {
    // The one handler argument feeds both the action and the declared list, so the two cannot
    // differ. The list of URL tests stays empty: a handler that calls applies(), or perform() with
    // another name, is refused under such a row because the row is still the current one while it
    // runs. Rows with handlers of that kind are written out in full.
    return {row, std::move(name), std::move(test), [handler](Ctx& c) { return command(c, handler); }, {handler}, {}};
}

// The row answers what the handler did: taken is consumed, not taken loads.
ZVBridgeRoute answerRow(int row, std::string name, RowTest test, ZVBridgeHandlerName handler) {
    // Differs from commandRow only when an installed handler declines: there the request is
    // consumed, here it loads.
    return {row, std::move(name), std::move(test), [handler](Ctx& c) { return handlerAnswer(c, handler); }, {handler},
            {}};
}

// A row that reads mail addresses too: opening one outside, closing the players, composing the
// mail, and the tail.
ZVBridgeRoute mailRow(ZVBridgeRoute row) {
    // Takes a finished row and hands it back with the flag set, so it can wrap a row written in
    // braces as well as one made by a builder. route() passes over a row without the flag when the
    // address is a mailto one.
    row.readsMailAddresses = true;
    return row;
}

// A row that tells our servers' pages by their paths and queries: it reads only a URL whose origin
// is ours.
ZVBridgeRoute oursOnly(ZVBridgeRoute row) {
    // route() reads this flag before it runs the row's test, so the test itself need not look at
    // the origin. Without it, another site's address with a matching path would open one of our
    // screens.
    row.readsOurAddressesOnly = true;
    return row;
}

// The handler is asked whether the request is its own: taken is consumed, else the next row.
ZVBridgeRoute askRow(int row, std::string name, RowTest test, ZVBridgeHandlerName handler) {
    // One of the ways a request gets past a row whose test held: when the handler declines, the
    // search goes on as if the row had not matched.
    return {row, std::move(name), std::move(test), [handler](Ctx& c) { return consumedOrGoOn(c, handler); }, {handler},
            {}};
}
ZVBridgeRoute askEveryRequest(int row, std::string name, ZVBridgeHandlerName handler) {
    // The test always holds, so the handler also sees ordinary page loads and has to tell by
    // itself which requests are its own.
    return askRow(
        row, std::move(name), [](const Ctx&) { return true; }, handler);
}
// The handler is asked about every bridge command (it tells its own commands from the parsed one).
ZVBridgeRoute askEveryCommand(int row, std::string name, ZVBridgeHandlerName handler) {
    // A request without a parsed command skips the handler, so a handler installed for such a row
    // may read c.command without checking it when the router calls it from that row.
    return askRow(
        row, std::move(name), [](const Ctx& c) { return c.command.has_value(); }, handler);
}

// The place in this list decides who is asked first; the number only names a row in the log and in
// rowsWithoutHandlers(). Moving a row can change what others see. The imageviewer command, for
// instance, is served by row 66, so row 43, which comes earlier and looks at video addresses, has
// to leave it out by name. Besides the rows made by askRow, rows 41 and 57 do their work and then
// go on.
std::vector<ZVBridgeRoute> makeRows() {
    auto always = [](const Ctx&) { return true; };
    // Each row: number, name, test, action, then the handlers and URL tests it asks for.
    return {
        mailRow({1,
                 "external",
                 [](const Ctx& c) { return c.isLinkOrOther() && c.Q("external") == "true"; },
                 [](Ctx& c) { return openOutside(c); },
                 {},
                 {}}),
        commandRow(
            2, "inAppBrowser", [](const Ctx& c) { return c.isLinkOrOther() && c.Q("inAppBrowser") == "true"; },
            Cmd::loadInAppBrowserWithRequest),
        askRow(
            3, "target=articles", [](const Ctx& c) { return valueForKey(c.request, "target") == "articles"; },
            Cmd::targetArticles),
        commandRow(
            4, "target=inAppBrowser", [](const Ctx& c) { return valueForKey(c.request, "target") == "inAppBrowser"; },
            Cmd::loadInAppBrowserWithRequest),
        {5,
         "crash",
         [](const Ctx& c) { return c.isCommand("http://appsurl/crash"); },
         [](Ctx&) { return Answer::Consume; },
         {},
         {}},
        commandRow(
            6, "appLaunch", [](const Ctx& c) { return c.isCommand("http://appsurl/appLaunch"); }, Cmd::appLaunch),
        oursOnly(askRow(
            7, "handleGenericRequest",
            [](const Ctx& c) {
                // An empty base would be a prefix of every address, so an unset one switches the
                // row off instead of sending everything to the handler. rfind with position 0
                // compares at the start only, which makes it a prefix test.
                const std::string base = ZVAPIBaseURL.value();
                return !base.empty() && c.S.rfind(base, 0) == 0;
            },
            Cmd::handleGenericRequest)),
        answerRow(
            8, "handleUdateRegisterSettings",
            [](const Ctx& c) { return c.isCommand("http://appsurl/update?registerSettings"); },
            Cmd::handleUdateRegisterSettings),
        askEveryCommand(9, "favRelatedRequest", Cmd::favRelatedRequest),
        askEveryCommand(10, "appContextRequest", Cmd::appContextRequest),
        askEveryCommand(11, "iCloudRequest", Cmd::iCloudRequest),
        askEveryCommand(12, "customEventRequest", Cmd::customEventRequest),
        askEveryCommand(13, "hashRequest", Cmd::hashRequest),
        askEveryCommand(14, "documentRequest", Cmd::documentRequest),
        askEveryCommand(15, "handlePhotoCaptureRequest", Cmd::handlePhotoCaptureRequest),
        answerRow(
            16, "processCustomContentRequest",
            [](const Ctx& c) { return c.isCommand("http://appsurl/customContent/"); },
            Cmd::processCustomContentRequest),
        answerRow(
            17, "processBooksRequest", [](const Ctx& c) { return c.isCommand("http://appsurl/books/"); },
            Cmd::processBooksRequest),
        answerRow(
            18, "handleFeebackRequest",
            [](const Ctx& c) { return c.isCommand("http://appsurl/feedback/"); },
            Cmd::handleFeebackRequest),
        answerRow(
            19, "handleRemoteAdhocCall",
            [](const Ctx& c) { return c.isCommand("http://appsurl/remoteAdhocURL"); },
            Cmd::handleRemoteAdhocCall),
        commandRow(
            20, "processContactsRequest",
            [](const Ctx& c) { return c.isCommand("http://appsurl/getcontact"); },
            Cmd::processContactsRequest),
        commandRow(
            21, "processJsonRequest",
            [](const Ctx& c) { return c.isCommand("http://appsurl/getjson/jsonObject"); },
            Cmd::processJsonRequest),
        answerRow(
            22, "handlePublish", [](const Ctx& c) { return c.isCommand(kAppsURLPublish); }, Cmd::handlePublish),
        commandRow(
            23, "ratingAndReview", [](const Ctx& c) { return c.isCommand("http://appsurl/ratingAndReview"); },
            Cmd::ratingAndReview),
        commandRow(
            24, "home", [](const Ctx& c) { return c.isCommand("http://appsurl/home"); }, Cmd::home),
        answerRow(
            25, "handleNativeQuery", [](const Ctx& c) { return c.isCommand("http://appsurl/nativeQuery"); },
            Cmd::handleNativeQuery),
        commandRow(
            26, "getjson/articles", [](const Ctx& c) { return c.isCommand("http://appsurl/getjson/articles/"); },
            Cmd::getjsonArticles),
        commandRow(
            27, "loadPopOverForRequest", [](const Ctx& c) { return c.isCommand("http://appsurl/popover/?"); },
            Cmd::loadPopOverForRequest),
        commandRow(
            28, "QRReader", [](const Ctx& c) { return c.isCommand("http://appsurl/QRReader"); }, Cmd::QRReader),
        {29,
         "preloadImageCache",
         [](const Ctx& c) { return c.isCommand("http://appsurl/preloadImageCache"); },
         [](Ctx&) { return Answer::Consume; },
         {},
         {}},
        commandRow(
            30, "ios-log", [](const Ctx& c) { return c.U.rfind("ios-log:", 0) == 0; }, Cmd::iosLog),
        // The rule itself decides whether it applies (false from its handler: it did).
        askEveryRequest(31, "stackedScreens", Cmd::stackedScreens),
        commandRow(
            32, "open=safari", [](const Ctx& c) { return c.uContains("open=safari"); }, Cmd::openSafari),
        commandRow(
            33, "toggle_bottom_toolbar",
            [](const Ctx& c) { return c.isCommand("http://appsurl/toggle_bottom_toolbar"); }, Cmd::toggleBottomToolbar),
        commandRow(
            34, "toggle_top_toolbar", [](const Ctx& c) { return c.isCommand("http://appsurl/toggle_top_toolbar"); },
            Cmd::toggleTopToolbar),
        commandRow(
            35, "toggle_toolbar", [](const Ctx& c) { return c.isCommand("http://appsurl/toggle_toolbar"); },
            Cmd::toggleToolbar),
        commandRow(
            36, "alert", [](const Ctx& c) { return c.isCommand("http://appsurl/alert?msg="); }, Cmd::alert),
        commandRow(
            37, "prompt", [](const Ctx& c) { return c.isCommand("http://appsurl/prompt?msg="); }, Cmd::prompt),
        {38,
         "error",
         [](const Ctx& c) { return c.isCommand("http://appsurl/error"); },
         [](Ctx& c) {
             // A msg of "Not%20found" is shown as "Not found". Text whose escapes cannot be
             // decoded is shown as it came, and a missing msg still reports the failure to the
             // screen, with an empty message.
             const auto escaped = c.Q("msg");
             const std::string message =
                 escaped ? platform::removingPercentEncoding(*escaped).value_or(*escaped) : std::string();
             c.screen.webViewFailedWithErrorMessage(&c.webView, message);
             return Answer::Consume;
         },
         {},
         {}},
        commandRow(
            39, "nativesharepopup", [](const Ctx& c) { return c.isCommand("http://appsurl/nativesharepopup?"); },
            Cmd::nativesharepopup),
        {40,
         "olderSystemLoad",
         [](const Ctx& c) {
             return c.navigationType != platform::NavigationType::LinkClicked && !c.isMainDocument() &&
                    !kSystemIsVersion7OrLater;
         },
         [](Ctx&) { return Answer::Load; },
         {},
         {}},
        oursOnly({41,
         "clickCountAds",
         [](const Ctx& c) { return ZVUtilities::hasBaseURL(c.request); },
         [](Ctx& c) {
             // The count is compared first, so with 2 clicks the probe is not asked and the
             // handler below is told. With 3 or more it is told only when the probe finds no ad;
             // with an ad present the refresh is left out.
             const bool interstitialDue =
                 ZVDataSourceManager::sharedInstance().getClickCount() >= 3 && probe(c, Test::isAdsPresentForType0);
             if (!interstitialDue) {
                 note(c, Cmd::refreshFooterAndInterstitialAdsFor);
             }
             // Goes on in both cases, because this row only reacts to the request in passing. What
             // becomes of the page is settled further down.
             return Answer::GoOn;
         },
         {Cmd::refreshFooterAndInterstitialAdsFor},
         {Test::isAdsPresentForType0}}),
        {42,
         "loadVideoInMoviePlayer",
         [](const Ctx& c) {
             // The endings are looked for anywhere in the address, so a viewer command that
             // carries an .mp4 address in its query would match too. The second condition leaves
             // that command to the rows below.
             return (c.sContains(".mov") || c.sContains(".m4v") || c.sContains(".mp4")) &&
                    !c.isCommand(kVideoViewerURLString);
         },
         [](Ctx& c) { return withAds(c, [&] { return command(c, Cmd::loadVideoInMoviePlayer); }); },
         {Cmd::loadVideoInMoviePlayer},
         {Test::isAdsGetLoaded, Test::shouldLoadAdWithBackUpRequest}},
        {43,
         "loadVideoInYoutubePlayer",
         [](const Ctx& c) {
             // Leaves three things to later rows: what shouldLoadVideoForRequest claims goes to
             // row 45, and the video and imageviewer commands have rows of their own, 58 and 66.
             return ZVLinkRule::isVideoSite(c.request.url) && !probe(c, Test::shouldLoadVideoForRequest) &&
                    !c.isCommand("http://appsurl/video") && !c.isCommand("http://appsurl/imageviewer");
         },
         [](Ctx& c) { return withAds(c, [&] { return command(c, Cmd::loadVideoInYoutubePlayer); }); },
         {Cmd::loadVideoInYoutubePlayer},
         {Test::isAdsGetLoaded, Test::shouldLoadAdWithBackUpRequest, Test::shouldLoadVideoForRequest}},
        {44,
         "loadVideoInYoutubePlayer(embed)",
         [](const Ctx& c) {
             // Row 43 asks the same first and last questions and stands before this one. What
             // still matches here is one of the two commands which that row leaves out, with the
             // embed address inside it.
             return ZVLinkRule::isVideoSite(c.request.url) && c.sContains(kYoutubeEmbedAddress) &&
                    !probe(c, Test::shouldLoadVideoForRequest);
         },
         [](Ctx& c) { return withAds(c, [&] { return command(c, Cmd::loadVideoInYoutubePlayer); }); },
         {Cmd::loadVideoInYoutubePlayer},
         {Test::isAdsGetLoaded, Test::shouldLoadAdWithBackUpRequest, Test::shouldLoadVideoForRequest}},
        {45,
         "videoViewer",
         [](const Ctx& c) { return probe(c, Test::shouldLoadVideoForRequest); },
         [](Ctx& c) { return withAds(c, [&] { return command(c, Cmd::videoViewer); }); },
         {Cmd::videoViewer, Cmd::loadVideoInYoutubePlayer, Cmd::loadVideoInMoviePlayer},
         {Test::isAdsGetLoaded, Test::shouldLoadAdWithBackUpRequest, Test::shouldLoadVideoForRequest}},
        {46,
         "tail(navigation)",
         [](const Ctx& c) {
             // tail() never answers GoOn, so this row ends the search for reloads, form posts and
             // the like. The rows from 47 on see only link clicks and navigations of the kind
             // Other, and new rows for another kind must stand above this one.
             return c.navigationType != platform::NavigationType::LinkClicked &&
                    c.navigationType != platform::NavigationType::Other;
         },
         [](Ctx& c) { return ZVBridgeRouteTable::tail(c); },
         kTailHandlers,
         {}},
        {47,
         "about:blank",
         [](const Ctx& c) { return ZVLinkRule::isBlankPage(c.request.url); },
         [](Ctx&) { return Answer::Load; },
         {},
         {}},
        {48,
         "appStore",
         [](const Ctx& c) { return canOpen(c) && probe(c, Test::isiTunesLink); },
         [](Ctx& c) {
             // Cleared before the handler is looked up, so the counter is 0 even when no handler
             // is installed and the command is merely logged.
             c.screen.repeatCount = 0;
             return command(c, Cmd::presentAppStoreForID);
         },
         {Cmd::presentAppStoreForID},
         {Test::isiTunesLink}},
        mailRow({49,
                  "external(system)",
                  [](const Ctx& c) { return canOpen(c) && c.Q("external") == "true"; },
                  [](Ctx& c) { return openOutside(c); },
                  {},
                  {}}),
        {50,
         "externalLinks",
         [](const Ctx& c) { return probe(c, Test::isExternalLink); },
         [](Ctx& c) { return handlerAnswer(c, Cmd::externalLinks); },
         {Cmd::externalLinks, Cmd::loadInAppBrowserWithRequest},
         {Test::isExternalLink, Test::isOtherAppUrl, Test::isAdsGetLoaded, Test::shouldLoadAdWithBackUpRequest}},
        commandRow(
            51, "addToCal", [](const Ctx& c) { return c.isCommand("http://appsurl/addToCal"); }, Cmd::addToCal),
        commandRow(
            52, "trigger", [](const Ctx& c) { return c.isCommand("http://appsurl/trigger/"); }, Cmd::trigger),
        commandRow(
            53, "updatecontext", [](const Ctx& c) { return c.isCommand("http://appsurl/updatecontext"); },
            Cmd::updateToolbarContentAfterDelay),
        {54,
         "closeall",
         [](const Ctx& c) { return c.isCommand("http://appsurl/closeall"); },
         [](Ctx& c) {
             // Done before the handler runs, so the toolbar call takes effect whether or not a
             // part has installed the handler that closes the players.
             hideToolbar(ZVDataSourceManager::sharedInstance(), false);
             return command(c, Cmd::clsoseAllYoutubeVideoPlayer);
         },
         {Cmd::clsoseAllYoutubeVideoPlayer},
         {}},
        askEveryCommand(55, "shouldDownloadIssueRequest", Cmd::shouldDownloadIssueRequest),
        askEveryCommand(56, "shouldDeleteDownloadedIssueForRequest", Cmd::shouldDeleteDownloadedIssueForRequest),
        // Every player of the screen closes before the page URLs are looked at.
        mailRow({57,
                 "closePlayers",
                 always,
                 [](Ctx& c) {
                     // Runs only for requests that the rows above have left undecided; a video
                     // link taken by row 43 does not get here. An absent handler changes nothing,
                     // and the request travels on to the page rows in any case.
                     note(c, Cmd::closeAllPlayers);
                     return Answer::GoOn;
                 },
                 {Cmd::closeAllPlayers},
                 {}}),
        {58,
         "video?videoURL=",
         [](const Ctx& c) { return c.isCommand("http://appsurl/video?videoURL="); },
         [](Ctx& c) { return withAds(c, [&] { return command(c, Cmd::putYoutubePlayerViewInView); }); },
         {Cmd::putYoutubePlayerViewInView},
         {Test::isAdsGetLoaded, Test::shouldLoadAdWithBackUpRequest}},
        {59,
         "back",
         [](const Ctx& c) { return c.isCommand(kNavigateBackURL); },
         [](Ctx& c) { return navigateBackCommand(c); },
         {},
         {}},
        oursOnly({60,
         "pageURL(article)",
         [](const Ctx& c) {
             // The template check stands between the probes, so without that template the picture
             // and video tests are not asked. The two negations leave pictures and videos to later
             // rows. The ad tests are declared although the action does not use withAds: the row
             // stays current while its handler runs, so the handler can call
             // interstitialTakesRequest() itself.
             return probe(c, Test::isArticleURL) && articleTemplateIsThere() && !probe(c, Test::isVideoURLForRequest) &&
                    !probe(c, Test::isImageORPhotoURL);
         },
         [](Ctx& c) { return command(c, Cmd::pageURLArticle); },
         {Cmd::pageURLArticle},
         {Test::isArticleURL, Test::isVideoURLForRequest, Test::isImageORPhotoURL, Test::isAdsGetLoaded, Test::shouldLoadAdWithBackUpRequest}}),
        oursOnly({61,
         "pageURL(subCategoryWithTemplate)",
         [](const Ctx& c) { return probe(c, Test::isSubCategoryAndCustomTemplateURLRequest); },
         [](Ctx& c) { return command(c, Cmd::pageURLSubCategoryWithTemplate); },
         {Cmd::pageURLSubCategoryWithTemplate},
         {Test::isSubCategoryAndCustomTemplateURLRequest}}),
        oursOnly({62,
         "pageURL(categoryWithTemplate)",
         [](const Ctx& c) { return probe(c, Test::isCustomCategoryTemplateURLRequest); },
         [](Ctx& c) { return command(c, Cmd::pageURLCategoryWithTemplate); },
         {Cmd::pageURLCategoryWithTemplate},
         {Test::isCustomCategoryTemplateURLRequest, Test::isAdsGetLoaded, Test::shouldLoadAdWithBackUpRequest}}),
        oursOnly({63,
         "pageURL(subCategory)",
         [](const Ctx& c) { return probe(c, Test::isSubCategoryURLRequest); },
         [](Ctx& c) { return command(c, Cmd::pageURLSubCategory); },
         {Cmd::pageURLSubCategory},
         {Test::isSubCategoryURLRequest, Test::isAdsGetLoaded, Test::shouldLoadAdWithBackUpRequest}}),
        oursOnly({64,
         "pageURL(articleImage)",
         [](const Ctx& c) {
             return articleTemplateIsThere() && probe(c, Test::isImageORPhotoURL) &&
                    !probe(c, Test::isVideoURLForRequest) && c.isCommand(JSInAppBrowserPage);
         },
         [](Ctx& c) { return command(c, Cmd::pageURLArticleImage); },
         {Cmd::pageURLArticleImage, Cmd::loadPhotoGallery},
         {Test::isImageORPhotoURL, Test::isVideoURLForRequest, Test::isAdsGetLoaded, Test::shouldLoadAdWithBackUpRequest}}),
        {65,
         "pageURL(articleVideo)",
         [](const Ctx& c) {
             // An address that both the picture test and the video test claim is taken by none of
             // the rows 60, 64 and 65, since each of them wants at least one of the two tests to
             // fail.
             return articleTemplateIsThere() && !probe(c, Test::isImageORPhotoURL) &&
                    probe(c, Test::isVideoURLForRequest);
         },
         [](Ctx& c) { return command(c, Cmd::pageURLArticleVideo); },
         {Cmd::pageURLArticleVideo, Cmd::loadInAppBrowserWithRequest, Cmd::loadVideoInMoviePlayer},
         {Test::isImageORPhotoURL, Test::isVideoURLForRequest, Test::isAdsGetLoaded, Test::shouldLoadAdWithBackUpRequest}},
        {66,
         "imageviewer",
         [](const Ctx& c) { return c.isCommand("http://appsurl/imageviewer"); },
         [](Ctx& c) {
             return withAds(c, [&] {
                 // Stands inside the action, so it is not called for a request that the
                 // interstitial takes.
                 c.screen.initStartUpTime();
                 return command(c, Cmd::loadPhotoGallery);
             });
         },
         {Cmd::loadPhotoGallery},
         {Test::isAdsGetLoaded, Test::shouldLoadAdWithBackUpRequest}},
        oursOnly({67,
         "pageURL(articleList)",
         [](const Ctx& c) { return ZVUtilities::isArticlesBackButtonURL(c.request) && !isArticlesScreen(c.screen); },
         [](Ctx& c) { return withAds(c, [&] { return openArticleList(c); }); },
         {},
         {Test::isAdsGetLoaded, Test::shouldLoadAdWithBackUpRequest}}),
        oursOnly(commandRow(
            68, "sections", [](const Ctx& c) { return ZVUtilities::isSectionsURL(c.request); }, Cmd::sections)),
        oursOnly({69,
         "categoryPopover",
         [](const Ctx& c) {
             return ZVUtilities::isCategoryPoPOverURL(c.request) && isArticlesScreen(c.screen) &&
                    ZVUtilities::getAppDelegate().homePageType() == 1;
         },
         [](Ctx& c) { return withAds(c, [&] { return loadHomeScreen(c); }); },
         {},
         {Test::isAdsGetLoaded, Test::shouldLoadAdWithBackUpRequest}}),
        oursOnly({70,
         "categoryBack",
         [](const Ctx& c) { return ZVUtilities::isBackButtonURL(c.request); },
         [](Ctx& c) {
             // The back link means two things: on an article list the handler decides how to leave
             // it, on other screens the home page is loaded. Neither way asks for an interstitial,
             // unlike row 69.
             if (isArticlesScreen(c.screen)) return command(c, Cmd::articlesBack);
             return loadHomeScreen(c);
         },
         {Cmd::articlesBack},
         {}}),
        oursOnly({71,
         "favoritesPage",
         [](const Ctx& c) { return ZVUtilities::isFavoriteLoginURL(c.request); },
         [](Ctx& c) { return command(c, Cmd::favoritesPage); },
         {Cmd::favoritesPage},
         {Test::isAdsGetLoaded, Test::shouldLoadAdWithBackUpRequest}}),
        {72,
         "refresh",
         [](const Ctx& c) { return c.isCommand(kRefreshURL); },
         [](Ctx& c) {
             // Called directly, without a handler from the registry, so refreshing works even when
             // no part has installed anything.
             c.screen.processRefreshRequest(c.request, &c.webView);
             return Answer::Consume;
         },
         {},
         {}},
        commandRow(
            73, "email", [](const Ctx& c) { return c.isCommand(kEmailString); }, Cmd::sendEmail),
        mailRow(commandRow(
            74, "mailto", [](const Ctx& c) { return c.sContains(kEmailToString); }, Cmd::mailto)),
        oursOnly({75,
         "feedbackPage",
         [](const Ctx& c) { return sContainsVersioned(c, "/feedback"); },
         [](Ctx& c) {
             return withAds(c, [&] {
                 // Hands on S, the address as it was sent, and not U. In U the escapes are gone,
                 // so a "%26" inside a value would have turned into a separator between values.
                 c.screen.loadViewControllerWithURLString(c.S, ZVLocalizedString("FeedbackPageTitle"));
                 return Answer::Consume;
             });
         },
         {},
         {Test::isAdsGetLoaded, Test::shouldLoadAdWithBackUpRequest}}),
        oursOnly({76,
         "search",
         [](const Ctx& c) { return ZVUtilities::isSearchURL(c.request); },
         [](Ctx& c) {
             c.screen.displaySearchPageWithRequest(c.request, "");
             return Answer::Consume;
         },
         {},
         {}}),
        oursOnly({77,
         "aboutPage",
         [](const Ctx& c) { return sContainsVersioned(c, "/about"); },
         [](Ctx& c) {
             return withAds(c, [&] {
                 c.screen.loadViewControllerWithURLString(c.S, ZVLocalizedString("AboutPageTitle"));
                 return Answer::Consume;
             });
         },
         {},
         {Test::isAdsGetLoaded, Test::shouldLoadAdWithBackUpRequest}}),
        commandRow(
            78, "fb", [](const Ctx& c) { return c.isCommand(kPostToFBString); }, Cmd::postToFaceBook),
        commandRow(
            79, "tw", [](const Ctx& c) { return c.isCommand(kPostToTwitterString); }, Cmd::twitterThis),
        oursOnly({80,
         "login",
         [](const Ctx& c) { return sContainsVersioned(c, "/login"); },
         [](Ctx& c) {
             // The cast gives null both for a screen without a navigation controller and for a
             // controller of another class. The request is consumed either way, so the login
             // address does not load in the page.
             if (auto* navigation = dynamic_cast<ArborNavigationController*>(c.screen.navigationController())) {
                 navigation->displayLoginView(c.request, true);
             } else {
                 ZVLog("[BRIDGE] login: the screen is on no application navigation stack");
             }
             return Answer::Consume;
         },
         {},
         {}}),
        {81,
         "sponsorPage",
         [](const Ctx& c) { return probe(c, Test::isSponserPageURLRequest); },
         [](Ctx& c) {
             // Without a sponsor image in the cache the link does nothing: it is consumed before
             // the handler is looked up, and no line is logged.
             if (!ZVCache::sharedCache().isSponserImagePresent()) return Answer::Consume;
             return command(c, Cmd::loadSponserImagePageForRequest);
         },
         {Cmd::loadSponserImagePageForRequest},
         {Test::isSponserPageURLRequest}},
        // Sign-in tokens stay out of page data: a page of our own that must call a service with
        // the signed-in user's token asks for it here.
        commandRow(
            82, "getAccessToken", [](const Ctx& c) { return c.isCommand("http://appsurl/getAccessToken"); },
            Cmd::accessTokenRequest),
        {83,
         "deviceinfo",
         [](const Ctx& c) { return c.isCommand(kDeviceInfoRequest); },
         [](Ctx& c) { return deviceInfoCommand(c); },
         {},
         {}},
        // A link to the content server's community page opens it as the community screen, pushed
        // once its page has loaded (the page kind 7 of the server's "/<version>/community" pages).
        oursOnly({84,
         "communityPage",
         [](const Ctx& c) {
             // Only a tapped link opens the screen. A navigation of the kind Other to the same
             // address falls through to the tail and loads, so loading the community page itself
             // does not open yet another screen.
             return c.navigationType == platform::NavigationType::LinkClicked && sContainsVersioned(c, "/community");
         },
         [](Ctx& c) {
             c.screen.loadSocialPage(c.request);
             return Answer::Consume;
         },
         {},
         {}}),
        mailRow({85, "tail", always, [](Ctx& c) { return ZVBridgeRouteTable::tail(c); }, kTailHandlers, {}}),
    };
}

}  // namespace

// ---- context -------------------------------------------------------------------------------------

ZVRouteContext::ZVRouteContext(ZVViewController& s, platform::WebView& w, const platform::UrlRequest& r,
                               platform::NavigationType type)
    : screen(s),
      webView(w),
      request(r),
      navigationType(type),
      command(ZVBridgeCommandUrl::sentBy(w, r)),
      ours(ZVLinkRule::isOurs(r.url)),
      S(r.url.absoluteString()) {
    // S keeps the escapes and U has them removed; when decoding fails U is a copy of S, so the
    // rows can search it without a check. It is set in the body, after all members exist, because
    // it is worked out from S.
    U = platform::removingPercentEncoding(S).value_or(S);
}

// The command is empty unless sentBy() accepted the request for this web view, so rows can ask
// about an ordinary address without checking first and get false.
bool ZVRouteContext::isCommand(std::string_view commandUrl) const { return command && command->names(commandUrl); }

namespace {

// A command's text looked for somewhere in an address would take another site's address that
// carries it in its path or query for the command.
bool looksForCommand(std::string_view text) {
    // Examines the text a row searches for, not the request. A row that hands a command to
    // sContains() or uContains() gets false for each request and a log line that shows which text
    // it used.
    if (text.find(ZVAppsURLString) == std::string_view::npos) return false;
    ZVLog("[BRIDGE] a row looked for the command text \"%.*s\" in a URL; commands are told by isCommand",
          static_cast<int>(text.size()), text.data());
    return true;
}

}  // namespace

bool ZVRouteContext::sContains(std::string_view text) const {
    // Empty text would be found in every address, so it is turned down first; a constant that
    // happens to be empty cannot make its row match everything.
    return !text.empty() && !looksForCommand(text) && S.find(text) != std::string::npos;
}
bool ZVRouteContext::uContains(std::string_view text) const {
    // Searches the decoded form: "open%3Dsafari" in an address is found here as "open=safari",
    // which sContains() would miss.
    return !text.empty() && !looksForCommand(text) && U.find(text) != std::string::npos;
}
// A missing key compares unequal to any text, so a test such as Q("external") == "true" needs no
// check of its own.
std::optional<std::string> ZVRouteContext::Q(const std::string& key) const { return ZVUtilities::getValueForKey(key, request); }
bool ZVRouteContext::isLinkOrOther() const {
    // The exact opposite of row 46's test, so the rows below that one need not ask it again.
    return navigationType == platform::NavigationType::LinkClicked || navigationType == platform::NavigationType::Other;
}
// False as well when the request names no main document; the pointer-like member is read only
// after that check.
bool ZVRouteContext::isMainDocument() const { return request.mainDocumentUrl && *request.mainDocumentUrl == request.url; }

// ---- table ---------------------------------------------------------------------------------------

const std::vector<ZVBridgeRoute>& ZVBridgeRouteTable::rows() {
    // Built once, on the first call, and not changed afterwards, so a pointer to a row stays valid
    // until the process ends. Building it copies kTailHandlers, which is a global of this source
    // file, so the table must not be asked for by a static initialiser that runs before that one.
    static const std::vector<ZVBridgeRoute> table = makeRows();
    return table;
}

// Walks the rows in order; the first whose test holds and whose action does not answer GoOn
// decides. decidedBy may be null. It is written only when a row decides, so callers that read it
// should set it to null beforehand.
ZVRouteAnswer ZVBridgeRouteTable::route(ZVRouteContext& context, const ZVBridgeRoute** decidedBy) {
    // A handler may route another request (a page loading in place): the outer row comes back after.
    struct RowScope {
        // Saved here and put back by the destructor on each way out, an exception included.
        // Without it, a handler that had routed another request would have its next perform() or
        // applies() checked against the inner row's declaration.
        const ZVBridgeRoute* saved = currentRow();
        ~RowScope() { currentRow() = saved; }
    } scope;
    // A mail address's subject and body are the writer's text: a subject naming the sections or
    // a body linking an article must not open them.
    const bool mailAddress = lowercase(context.request.url.scheme().value_or("")) == "mailto";
    for (const ZVBridgeRoute& row : rows()) {
        // Both flags are read before the row becomes the current one, so a row that is passed over
        // runs none of its own code.
        if (mailAddress && !row.readsMailAddresses) continue;
        // The origin was compared once, when the context was made, so the many rows marked this
        // way cost one flag check each.
        if (row.readsOurAddressesOnly && !context.ours) continue;
        // Has to come before the test, because tests call probe(), which checks a name against the
        // declaration of the current row.
        currentRow() = &row;
        if (!row.test(context)) continue;
        const ZVRouteAnswer answer = row.action(context);
        if (answer == ZVRouteAnswer::GoOn) continue;
        // Leads into the static table, so the caller may keep the pointer after the context is
        // gone.
        if (decidedBy) *decidedBy = &row;
        return answer;
    }
    // The last row always decides; kept for safety.
    currentRow() = nullptr;
    // With no current row the declaration check is off, so the tail finds its handlers whichever
    // row was asked last.
    return tail(context);
}

// The action of rows 46 and 85, which declare its four handlers. It answers Consume or Load and
// never GoOn, so a row that ends in it is the last one asked.
ZVRouteAnswer ZVBridgeRouteTable::tail(ZVRouteContext& c) {
    // The tail's handlers are asked about bridge commands only.
    if (c.command) {
        // The first handler that takes the command ends the search, and the generic one is asked
        // after the three others. A handler that is not installed is passed over.
        if (consumedOrGoOn(c, Cmd::processNotificationRequest) == Answer::Consume) return Answer::Consume;
        if (consumedOrGoOn(c, Cmd::handleImageSaveRequest) == Answer::Consume) return Answer::Consume;
        if (consumedOrGoOn(c, Cmd::randomAppsUrlRequest) == Answer::Consume) return Answer::Consume;
        if (const ZVBridgeHandler* generic = findHandler(Cmd::handleGenericAppsURLRequest)) {
            if ((*generic)(c) == ZVBridgeHandled::Taken) return Answer::Consume;
        } else if (c.isCommand("http://appsurl/v1.0/")) {
            return unavailable(c, Cmd::handleGenericAppsURLRequest);
        }
    }
    // A bridge command that nothing took must not go out as a link: consumed and named in the log,
    // except the commands that screens take themselves once this router let them through.
    if (platform::WebView::isBridgeUrl(c.request.url)) {
        // Letting the command through is what gives the screen its turn. It depends on the
        // screen's kind: next is let through on the home screen, while on the search screen, which
        // lists only finished for this step, it is logged and consumed.
        if (!screenTakesCommandAfterRouter(c)) {
            ZVLog("[BRIDGE] unknown command %s consumed", commandWordOf(c.request.url).c_str());
            return Answer::Consume;
        }
    }
    // Reached by ordinary addresses and by the commands that a screen still has to see. For the
    // latter Load means only that the router does not object.
    return Answer::Load;
}

const std::vector<ZVScreenCommand>& ZVBridgeRouteTable::screenCommands() {
    using Screen = ZVBridgeScreen;
    using Step = ZVBridgeStep;
    namespace Word = ZVBridgeScreenCommand;
    // A word may stand in several entries, since the lookup also compares screen and step: next
    // has one entry for Home and one for Article. The bool is withoutQuery, which is set for
    // download alone. Entries of the step BeforeRouter do not help a command past tail(), which
    // asks for AfterRouter only.
    static const std::vector<ZVScreenCommand> table = {
        // Before the router, so that the report counts whichever screen is on top.
        {Screen::PageView, Step::BeforeRouter, Word::finished, false,
         "marks the page finished (its load timer stops), then hands the load to its screen"},
        {Screen::Home, Step::BeforeRouter, Word::finished, false,
         "the page has rendered: the launch's home-page contract, consumed"},
        {Screen::Article, Step::BeforeRouter, Word::finished, false,
         "the article page has finished: touches back, a first tap's redirect parked once, the page's report"},
        {Screen::Home, Step::BeforeRouter, Word::download, true,
         "downloads the category of the request and tells the page when it is in, consumed"},
        // After the router let the load through.
        {Screen::Home, Step::AfterRouter, Word::next, false, "pages to the next categories, consumed"},
        {Screen::Home, Step::AfterRouter, Word::prev, false, "pages to the previous categories, consumed"},
        {Screen::Home, Step::AfterRouter, Word::fullPageAd, false,
         "opens the full-page ad in the in-app browser, consumed"},
        {Screen::ArticleList, Step::AfterRouter, Word::finished, false, "the article list's page has rendered"},
        {Screen::ArticleList, Step::AfterRouter, Word::fetch, false, "the article list fetches its next page"},
        {Screen::Article, Step::AfterRouter, Word::next, false, "moves to the next article of the list, consumed"},
        {Screen::Article, Step::AfterRouter, Word::prev, false, "moves to the previous article of the list, consumed"},
        {Screen::Search, Step::AfterRouter, Word::finished, false, "the search page has rendered"},
        {Screen::Social, Step::AfterRouter, Word::shout, false,
         "the community page's shout: the posting screen or the sign-in prompt, consumed"},
        {Screen::Social, Step::AfterRouter, Word::location, false,
         "the community page's location link: the location page with where the reader is, consumed"},
    };
    return table;
}

// For callers that hold the page and the request: parses the command and asks the overload below.
// The result points into the static table and not into the local command, so it may be kept.
const ZVScreenCommand* ZVBridgeRouteTable::screenCommandFor(ZVBridgeScreen screen, ZVBridgeStep step,
                                                            const platform::WebView& page,
                                                            const platform::UrlRequest& request) {
    const auto command = ZVBridgeCommandUrl::sentBy(page, request);
    // Turns the optional into a pointer that is null when the page sent no command. Words without
    // the bridge prefix can still match then, through the address.
    return screenCommandFor(screen, step, command ? &*command : nullptr, request.url.absoluteString());
}

// The first entry in table order that fits screen, step, word and query rule is the answer, and
// nullptr means the screen takes no such command. url serves the words without the prefix and the
// query check; bridge words are matched through command alone.
const ZVScreenCommand* ZVBridgeRouteTable::screenCommandFor(ZVBridgeScreen screen, ZVBridgeStep step,
                                                            const ZVBridgeCommandUrl* command, std::string_view url) {
    // A bridge word is the command made (only one the page may send); the full-page ad is an
    // address of the content server.
    auto isWord = [&](std::string_view word) {
        // "php_json/ads/fullpageImage" and "php_json/location" do not start with the prefix, so
        // they are searched for anywhere in the address and need no parsed command.
        if (!word.starts_with(ZVBridgeCommandUrl::kPrefix)) return url.find(word) != std::string_view::npos;
        return command && command->names(word);
    };
    // The loop variable hides the parameter of the same name. isWord was made before the loop and
    // still refers to the parsed command.
    for (const ZVScreenCommand& command : screenCommands()) {
        if (command.screen != screen || command.step != step) continue;
        if (!isWord(command.word)) continue;
        // The download entry demands an address without a query: a download command that carries
        // "?" and values is not the home screen's, and the search goes on with the later entries.
        if (command.withoutQuery && url.find('?') != std::string_view::npos) continue;
        return &command;
    }
    return nullptr;
}

bool ZVBridgeRouteTable::screenTakesCommandAfterRouter(const ZVRouteContext& c) {
    // Passes U, the decoded address, so a word without the bridge prefix is found even when the
    // page escaped its slashes.
    return screenTakesCommandAfterRouter(c.screen, c.command ? &*c.command : nullptr, c.U);
}

bool ZVBridgeRouteTable::screenTakesCommandAfterRouter(const ZVViewController& screen, const ZVBridgeCommandUrl* command,
                                                       std::string_view url) {
    // Translates the kind a screen reports into the kind the table uses. PageView is left out
    // because its only entry belongs to the step before the router. A screen of a kind not listed
    // here takes no commands, so tail() consumes them.
    const struct {
        ZVBridgeScreen kind;
        bool (*is)(const ZVViewController&);
    } kinds[] = {
        {ZVBridgeScreen::ArticleList, [](const ZVViewController& s) { return s.screenKind() == ZVScreenKind::Articles; }},
        {ZVBridgeScreen::Article, [](const ZVViewController& s) { return s.screenKind() == ZVScreenKind::Article; }},
        {ZVBridgeScreen::Search, [](const ZVViewController& s) { return s.screenKind() == ZVScreenKind::Search; }},
        {ZVBridgeScreen::Home, [](const ZVViewController& s) { return s.screenKind() == ZVScreenKind::Home; }},
        {ZVBridgeScreen::Social, [](const ZVViewController& s) { return s.screenKind() == ZVScreenKind::Social; }},
    };
    // The kind is compared first, so the table is searched only for the kind the screen really
    // has.
    for (const auto& kind : kinds)
        if (kind.is(screen) && screenCommandFor(kind.kind, ZVBridgeStep::AfterRouter, command, url)) return true;
    return false;
}

// A photo viewer closed once returns two screens below it; otherwise back by `count` screens.
void ZVBridgeRouteTable::navigateBack(ZVViewController& screen, uint64_t count) {
    // There are three ways back, tried in this order: a clean refresh for a refreshed preview
    // article, a jump past the photo viewer, and the plain way by count. The first two return
    // early and pay no attention to count.
    ZVLog("--->>> navigate back...");
    auto& delegate = ZVUtilities::getAppDelegate();
    // A preview whose article was refreshed starts clean instead of going back.
    const auto* top = dynamic_cast<const ZVViewController*>(zvscreens::getTopViewController().get());
    // top is null when the top controller is absent or is not a ZVViewController, so it is checked
    // before its kind is read.
    if ((ZVUtilities::isPreviewLaunch() || ZVUtilities::isPreviewMacroEnabled()) && top &&
        top->screenKind() == ZVScreenKind::Article && delegate.isPreviewArticleRefreshed()) {
        // Set before the refresh starts, so code that runs during the refresh can already read it.
        delegate.setIsPreviewRefreshOnArticleBack(true);
        delegate.performCleanRefresh();
        return;
    }
    auto navigation = delegate.navController();
    if (navigation) {
        const auto stack = navigation->viewControllers();
        for (size_t i = 0; i < stack.size(); ++i) {
            // A screen whose view is not loaded counts as tag 0, so it cannot be mistaken for the
            // tagged one and its view is not asked for.
            const long tag = stack[i]->isViewLoaded() ? static_cast<long>(stack[i]->view().tag()) : 0;
            ZVLog("--->> vc tag %ld && isPhtoview closed once: %i", tag, delegate.isPhotoViewerCloseOnce() ? 1 : 0);
            if (tag == 5005 && delegate.isPhotoViewerCloseOnce()) {
                // The flag stands for one close only. Cleared here, it sends the next back command
                // down the plain way, even if a screen with the tag is still on the stack.
                delegate.setIsPhotoViewerCloseOnce(false);
                delegate.setPopControllerAnimation(true);
                delegate.setIsControllerTagged(false);
                // Two places below the photo viewer; the root when fewer lie below it.
                const size_t target = i >= 2 ? i - 2 : 0;
                // With the tagged screen at index 4 this returns to index 2. At index 1 the
                // subtraction would wrap round to a huge unsigned number, so the target is then
                // index 0.
                navigation->popToViewController(stack[target].get(), true);
                ZVLog("--->>> reached condition 5005... popped controller");
                return;
            }
        }
    }
    ZVLog("--->>> not reached... 5005");
    hideToolbar(ZVDataSourceManager::sharedInstance(), false);
    // Both animation flags are set before the screen is asked to go back, so they hold by the time
    // the move begins.
    screen.needPopAnimation = true;
    delegate.setPopControllerAnimation(true);
    // navigateBackCommand() passes at least 1, but other callers may pass 0, which is taken as one
    // screen.
    screen.navigateBack(count == 0 ? 1 : count);
}

std::string ZVBridgeRouteTable::commandWordOf(const platform::Url& url) {
    return platform::WebView::commandWordOf(url);
}

// ---- for handlers --------------------------------------------------------------------------------

bool ZVBridgeRouteTable::interstitialTakesRequest(ZVRouteContext& context) {
    // The second test is asked only when the first says yes, since asking it may make the
    // interstitial keep the request. A handler that calls this needs both names in the declaration
    // of its row.
    return probe(context, Test::isAdsGetLoaded) && probe(context, Test::shouldLoadAdWithBackUpRequest);
}

// Lets one handler run another on the same context. nullopt means that nothing was run, because
// the name is not installed or the current row does not declare it, and it must not be confused
// with a handler that ran and declined. Nothing is consumed here; that is up to the caller.
std::optional<ZVBridgeHandled> ZVBridgeRouteTable::perform(ZVBridgeHandlerName name, ZVRouteContext& context) {
    const ZVBridgeHandler* handler = findHandler(name);
    if (!handler) return std::nullopt;
    return (*handler)(context);
}

// Opens probe() to other parts under the same rules: a test that is missing, or that the current
// row does not declare, answers false.
bool ZVBridgeRouteTable::applies(ZVBridgeUrlTestName name, const ZVRouteContext& context) {
    return probe(context, name);
}

void ZVBridgeRouteTable::openOutside(const platform::Url& url) { ZVLinkRule::openOnDesktop(url); }

// ---- registry ------------------------------------------------------------------------------------

bool ZVBridgeRouteTable::installHandler(ZVBridgeHandlerName name, ZVBridgeHandler handler) {
    // Refusing unlisted names brings a misspelt one to light at installation, with a log line, and
    // not later as a command that nobody seems to perform.
    if (!isBridgeHandlerName(name.text)) {
        ZVLog("[BRIDGE] handler %.*s refused: it is not a command of ZVBridgeCommands.h",
              static_cast<int>(name.text.size()), name.text.data());
        return false;
    }
    // Installing a name again replaces the earlier handler without a log line, so the last one
    // counts. The key is a copy of the text and does not depend on the caller's string. An empty
    // handler is stored, but the lookups treat it as absent.
    handlerRegistry()[std::string(name.text)] = std::move(handler);
    return true;
}

// Follows the rules of installHandler() with the other list, so a handler's name is refused here.
// A new test counts from the next question on, because probe() looks the name up each time.
bool ZVBridgeRouteTable::installUrlTest(ZVBridgeUrlTestName name, ZVBridgeUrlProbe test) {
    if (!isBridgeUrlTestName(name.text)) {
        ZVLog("[BRIDGE] URL test %.*s refused: it is not a URL test of ZVBridgeCommands.h",
              static_cast<int>(name.text.size()), name.text.data());
        return false;
    }
    urlTestRegistry()[std::string(name.text)] = std::move(test);
    return true;
}

// A name that is not installed is ignored. The entry is found first and erased by iterator,
// because erasing by a string_view key needs a newer standard library than finding by one. A
// handler must not remove itself while it runs, as that destroys the callable being executed.
void ZVBridgeRouteTable::removeHandler(ZVBridgeHandlerName name) {
    if (const auto it = handlerRegistry().find(name.text); it != handlerRegistry().end()) handlerRegistry().erase(it);
}

// After this, rows that negate the test behave as if it had said no, so removing a test can widen
// a row as well as switch it off.
void ZVBridgeRouteTable::removeUrlTest(ZVBridgeUrlTestName name) {
    if (const auto it = urlTestRegistry().find(name.text); it != urlTestRegistry().end()) urlTestRegistry().erase(it);
}

// Reads the registry directly, without the check of the current row, so the answer is the same
// inside and outside routing.
bool ZVBridgeRouteTable::hasHandler(ZVBridgeHandlerName name) {
    const auto it = handlerRegistry().find(name.text);
    return it != handlerRegistry().end() && it->second;
}

// An entry with an empty callable counts as missing, in line with probe(), which would answer
// false for it.
bool ZVBridgeRouteTable::hasUrlTest(ZVBridgeUrlTestName name) {
    const auto it = urlTestRegistry().find(name.text);
    return it != urlTestRegistry().end() && it->second;
}

// Empties both registries, the tests as well as the handlers. The table of rows stays, since it
// holds names and not the installed callables. Until the parts install theirs again, rows for
// single commands consume them as unavailable.
void ZVBridgeRouteTable::resetHandlers() {
    handlerRegistry().clear();
    urlTestRegistry().clear();
}

// Compares what each row declares with what is installed now, so it is of use only after the parts
// have installed theirs. With neither name installed, row 48 gives "48 appStore:
// presentAppStoreForID, isiTunesLink". An empty result means that each declared name is there.
std::vector<std::string> ZVBridgeRouteTable::rowsWithoutHandlers() {
    std::vector<std::string> lines;
    for (const ZVBridgeRoute& row : rows()) {
        std::string missing;
        // Puts the separator before each name except the first, so the line does not end in a
        // comma.
        auto add = [&](std::string_view name) {
            missing += missing.empty() ? "" : ", ";
            missing += name;
        };
        // Missing handlers come before missing tests, each in the order the row declares them. A
        // name that several rows declare is reported once for each of those rows.
        for (ZVBridgeHandlerName name : row.handlers)
            if (!hasHandler(name)) add(name.text);
        for (ZVBridgeUrlTestName name : row.urlTests)
            if (!hasUrlTest(name)) add(name.text);
        if (!missing.empty()) lines.push_back(std::to_string(row.row) + " " + row.name + ": " + missing);
    }
    return lines;
}

// A new process's ZVBridgeRouteTable handlers (tests).
[[maybe_unused]] static const bool kBridgeRouteTableResetRegistered = platform::SharedInstances::registerReset(
    "ZVBridgeRouteTable handlers", platform::ResetStage::Shell, &ZVBridgeRouteTable::resetHandlers);
