#pragma once
// The bridge router's decision, as data: the ordered rows of test → action that decide every load
// a template screen's web view is about to start, read top to bottom. The first row whose test
// applies decides: its action consumes the request (the web view must not load it), lets it load,
// or goes on to the next row. The order is part of the protocol between pages and native code:
// several command words begin with others. A row tells a bridge command by the context's parsed
// command (ZVBridgeCommandUrl), never by looking for its text in the URL.
//
// Commands that other parts of the system perform are reached by name (ZVBridgeCommands.h)
// through the handler registry below: each part installs its handlers (and the URL tests the
// table asks of it) from its own <Name>BridgeHandlers.cpp, listed in installBridgeHandlers(). Where a row's handler is
// not installed the row does what that absence means and no more: a command the page sent is consumed and logged as
// unavailable, a handler that is asked about every request recognises nothing, a URL test does not apply.
//
// The few commands that screens take themselves are listed here too (screenCommands()), so this
// table is the one place to read what a URL does.
//
// Main thread only.

#include "platform/UrlRequest.h"
#include "platform/ui/WebView.h"
#include "core/ZVBridgeCommandUrl.h"
#include "templates/ZVBridgeCommands.h"
#include "templates/ZVLinkRule.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ZVViewController;

// What a row decided.
enum class ZVRouteAnswer {
    Consume,  // the request was taken (the router answers NO)
    Load,     // the web view loads it (the router answers YES)
    GoOn,     // the next row is asked
};

// One request on its way through the table.
struct ZVRouteContext {
    ZVRouteContext(ZVViewController& screen, platform::WebView& webView, const platform::UrlRequest& request,
                   platform::NavigationType navigationType);
    // The context keeps a reference to the request: a temporary one would be gone before its use.
    ZVRouteContext(ZVViewController& screen, platform::WebView& webView, platform::UrlRequest&& request,
                   platform::NavigationType navigationType) = delete;

    ZVViewController& screen;
    platform::WebView& webView;
    const platform::UrlRequest& request;
    platform::NavigationType navigationType;
    // The bridge command the request is, parsed once; nullopt for any other URL.
    std::optional<ZVBridgeCommandUrl> command;
    // The URL's origin is one of our servers' or the bridge's (ZVLinkRule::isOurs): the rows that
    // read our addresses read only such a URL.
    bool ours = false;
    // The URL's absolute text, and the same with its percent escapes replaced (the text itself
    // when it does not decode).
    std::string S;
    std::string U;

    // Whether the request is the bridge command `commandUrl` ("http://appsurl/home", or one that
    // begins with it).
    bool isCommand(std::string_view commandUrl) const;
    // Case-sensitive substring tests, for what is no command (file kinds, other sites, link
    // options). A command is never looked for this way: text naming the bridge host never matches.
    bool sContains(std::string_view text) const;
    bool uContains(std::string_view text) const;
    // A still-escaped query value (the first pair wins).
    std::optional<std::string> Q(const std::string& key) const;
    // Link clicked or other (a script or the program).
    bool isLinkOrOther() const;
    bool isMainDocument() const;
};

// What a handler did with the request. The system's handlers answer the web view's question
// instead ("should it load?": NO when they took the request); fromShouldLoad reads that answer,
// the one place where the inversion lives.
enum class ZVBridgeHandled {
    Taken,     // the handler performed the command (or took the request for later)
    NotTaken,  // not its request
};
constexpr ZVBridgeHandled fromShouldLoad(bool shouldLoad) {
    return shouldLoad ? ZVBridgeHandled::NotTaken : ZVBridgeHandled::Taken;
}

// A handler of a bridge command, installed by the part that performs it.
using ZVBridgeHandler = std::function<ZVBridgeHandled(ZVRouteContext&)>;
// A URL test that the table asks of another part: whether the URL is of its kind.
using ZVBridgeUrlProbe = std::function<bool(const ZVRouteContext&)>;

struct ZVBridgeRoute {
    int row;
    // The command or rule the row stands for (log lines and tests name rows by it).
    std::string name;
    std::function<bool(const ZVRouteContext&)> test;
    std::function<ZVRouteAnswer(ZVRouteContext&)> action;
    // What the row may ask of other parts, by name: the handlers its action runs and the URL tests
    // its test and action ask. Asking for anything else is logged and answered as not installed.
    std::vector<ZVBridgeHandlerName> handlers;
    std::vector<ZVBridgeUrlTestName> urlTests;
    // A mail address ("mailto:") names no page and no command, whatever words and addresses its
    // subject and body quote: only the rows that read mail addresses see one (see mailRow).
    bool readsMailAddresses = false;
    // The row tells our servers' pages (lists, sections, search, about…) by their paths and
    // queries: it reads only a URL whose origin is ours, so another site's address that carries
    // ours, or the same words, is never taken for one of ours (see oursOnly).
    bool readsOurAddressesOnly = false;
};

// The screens that take bridge commands themselves, outside the rows.
enum class ZVBridgeScreen { PageView, Home, ArticleList, Article, Search, Social };
enum class ZVBridgeStep {
    BeforeRouter,  // the screen looks at the URL before the router runs
    AfterRouter,   // the router let the load through (the tail loads these words), then the screen takes it
};

// One command a screen takes itself: the first entry of the screen and step whose word the URL's
// bridge command begins with is the screen's command.
struct ZVScreenCommand {
    ZVBridgeScreen screen;
    ZVBridgeStep step;
    std::string_view word;  // a ZVBridgeScreenCommand constant
    // Only when the URL has no query ("http://appsurl/download/<id>").
    bool withoutQuery;
    // What the screen does (read by people; tests list it).
    std::string_view does;
};

class ZVBridgeRouteTable {
public:
    ZVBridgeRouteTable() = delete;

    // The rows in order, ending with a row that always applies (the tail).
    static const std::vector<ZVBridgeRoute>& rows();

    // The end of the table: the notification, image-save, other-apps and generic-backend
    // handlers, then any "http://appsurl/…" command that nothing took is consumed and logged;
    // other URLs load as ordinary links.
    static ZVRouteAnswer tail(ZVRouteContext& context);

    // The commands screens take themselves, in order: the page-finished report and the home
    // screen's paging and downloads. Read with rows(): together they say what every URL does.
    static const std::vector<ZVScreenCommand>& screenCommands();
    // The screen's command for what `page` sent at this step (nullptr when none): a bridge word
    // only when the page may send it (ZVBridgeCommandUrl::sentBy).
    static const ZVScreenCommand* screenCommandFor(ZVBridgeScreen screen, ZVBridgeStep step, const platform::WebView& page,
                                                   const platform::UrlRequest& request);
    // The same for a command already made (`command` nullptr: the URL is no command) and its URL.
    static const ZVScreenCommand* screenCommandFor(ZVBridgeScreen screen, ZVBridgeStep step,
                                                   const ZVBridgeCommandUrl* command, std::string_view url);

    // Whether the screen takes this bridge command itself once this router let it through (the
    // AfterRouter entries of screenCommands()). The tail lets these load; on any other screen
    // they are unknown commands.
    static bool screenTakesCommandAfterRouter(const ZVRouteContext& context);
    static bool screenTakesCommandAfterRouter(const ZVViewController& screen, const ZVBridgeCommandUrl* command,
                                              std::string_view url);

    // The command word of a URL for log lines: "http://appsurl/<word>" for bridge URLs, the URL
    // without query and fragment otherwise. Never the query: some commands carry tokens.
    static std::string commandWordOf(const platform::Url& url);

    // What the "back" command does, `count` screens down: also the template screen's own way back
    // (the keys, the back button given to it), which asks nothing of its page, since the page may
    // be an outside one that takes no command, or one that never loaded.
    static void navigateBack(ZVViewController& screen, uint64_t count = 1);

    // ---- for handlers -----------------------------------------------------------------------
    // What a handler of a row may ask while that row runs (the row declares the names):
    // ADS, whether an interstitial ad takes the request (it is then kept and replayed when the ad
    // closes, and the handler does nothing more);
    static bool interstitialTakesRequest(ZVRouteContext& context);
    // another part's handler, with this or another request; nullopt when none is installed.
    static std::optional<ZVBridgeHandled> perform(ZVBridgeHandlerName name, ZVRouteContext& context);
    // another part's URL test; false when none is installed.
    static bool applies(ZVBridgeUrlTestName name, const ZVRouteContext& context);
    // Hands a URL to the desktop, for web and mail addresses only (a page's link must not start
    // whatever program another scheme would reach); told when refused or when nothing opened it
    // (ZVLinkRule::openOnDesktop).
    static void openOutside(const platform::Url& url);

    // ---- handler registry -------------------------------------------------------------------
    // Each part installs its handlers and URL tests from its own <Name>BridgeHandlers.cpp, called
    // from installBridgeHandlers() at launch. Installing again replaces. A name missing from
    // ZVBridgeCommands.h is refused (logged): the table could never ask for it.
    static bool installHandler(ZVBridgeHandlerName name, ZVBridgeHandler handler);
    static bool installUrlTest(ZVBridgeUrlTestName name, ZVBridgeUrlProbe test);
    static void removeHandler(ZVBridgeHandlerName name);
    static void removeUrlTest(ZVBridgeUrlTestName name);
    static bool hasHandler(ZVBridgeHandlerName name);
    static bool hasUrlTest(ZVBridgeUrlTestName name);
    // Removes every installed handler and URL test (tests).
    static void resetHandlers();

    // The rows that ask for a handler or URL test nothing installed, one line each:
    // "<row> <row name>: <names>" (what this build does not perform yet).
    static std::vector<std::string> rowsWithoutHandlers();

private:
    // Runs the rows for the request; answers Consume or Load (never GoOn) and, when asked, the
    // row that decided. Only the link rule runs them, for our page's loads: every page's link
    // passes that one decision first.
    friend bool ZVLinkRule::follow(ZVViewController&, platform::WebView&, const platform::UrlRequest&,
                                   platform::NavigationType, ZVLinkPlace);
    static ZVRouteAnswer route(ZVRouteContext& context, const ZVBridgeRoute** decidedBy = nullptr);
};

// The one list at launch: calls every part's install…BridgeHandlers(). Installing twice is harmless.
void installBridgeHandlers();
