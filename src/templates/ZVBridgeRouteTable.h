#pragma once
// The bridge router's decision, as data: the ordered rows of test → action that decide every load
// a template screen's web view is about to start, read top to bottom. The first row whose test
// applies decides: its action consumes the request (the web view must not load it), lets it load,
// or goes on to the next row. The order is part of the protocol between pages and native code:
// all tests are substring tests and several command words contain others.
//
// Commands that other parts of the system perform are reached by name through the handler
// registry below: each part installs its handlers (and the URL tests the table asks of it) when it
// is set up. Where a row's handler is not installed the row does what that absence means and no
// more: a command the page sent is consumed and logged as unavailable, a handler that is asked
// about every request recognises nothing, a URL test does not apply.
//
// Main thread only.

#include "platform/UrlRequest.h"
#include "platform/ui/WebView.h"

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

    ZVViewController& screen;
    platform::WebView& webView;
    const platform::UrlRequest& request;
    platform::NavigationType navigationType;
    // The URL's absolute text, and the same with its percent escapes replaced (the text itself
    // when it does not decode).
    std::string S;
    std::string U;

    // Case-sensitive substring tests.
    bool sContains(std::string_view text) const;
    bool uContains(std::string_view text) const;
    // A still-escaped query value (the first pair wins).
    std::optional<std::string> Q(const std::string& key) const;
    // Link clicked or other (a script or the program).
    bool isLinkOrOther() const;
    bool isMainDocument() const;
};

// A handler of a bridge command, or a URL test that the table asks of another part. Handlers
// answer as every bridge handler does: false when they consumed the request, true when it was
// not theirs (a few named in the table answer the other way round). URL tests answer whether the
// URL is of their kind.
using ZVBridgeHandler = std::function<bool(ZVRouteContext&)>;

struct ZVBridgeRoute {
    int row;
    // The command or rule the row stands for (log lines and tests name rows by it).
    std::string name;
    std::function<bool(const ZVRouteContext&)> test;
    std::function<ZVRouteAnswer(ZVRouteContext&)> action;
};

class ZVBridgeRouteTable {
public:
    ZVBridgeRouteTable() = delete;

    // The rows in order, ending with a row that always applies (the tail).
    static const std::vector<ZVBridgeRoute>& rows();

    // Runs the rows for the request; answers Consume or Load (never GoOn) and, when asked, the
    // row that decided.
    static ZVRouteAnswer route(ZVRouteContext& context, const ZVBridgeRoute** decidedBy = nullptr);

    // The end of the table: the notification, image-save, other-apps and generic-backend
    // handlers, then any "http://appsurl/…" command that nothing took is consumed and logged;
    // other URLs load as ordinary links.
    static ZVRouteAnswer tail(ZVRouteContext& context);

    // Whether the screen takes this bridge command itself once this router let it through: the
    // article-list and search screens their "http://appsurl/fetch" and "http://appsurl/finished",
    // the home screen its "http://appsurl/next" and "http://appsurl/prev". The tail lets these
    // load; on any other screen they are unknown commands.
    static bool screenTakesCommandAfterRouter(const ZVViewController& screen, const std::string& url);

    // The command word of a URL for log lines: "http://appsurl/<word>" for bridge URLs, the URL
    // without query and fragment otherwise. Never the query: some commands carry tokens.
    static std::string commandWordOf(const platform::Url& url);

    // ---- handler registry -------------------------------------------------------------------
    // Names are those the rows use (the operation names of the parts that perform them, such as
    // "appContextRequest", "alert", "isArticleURL"); installing again replaces.
    static void installHandler(const std::string& name, ZVBridgeHandler handler);
    static void removeHandler(const std::string& name);
    static bool hasHandler(const std::string& name);
    // Removes every installed handler (tests).
    static void resetHandlers();
};
