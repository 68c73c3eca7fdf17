#pragma once
// A view that shows a web page, whose delegate decides every load and which runs scripts in the
// page.
//
// The public calls here hold the policy once for every backend: empty-URL handling, the bridge
// guard, the delegate's say over every navigation, the loading state, recording and script
// encoding. A backend (HeadlessWebView here, the WebKit view of the GUI) overrides the protected
// `…Impl` hooks and reports what its engine does through `decidePolicy` and `report…`.
//
// Bridge guard: pages talk to native code by loading "http://appsurl/<command>?…". Only pages
// of our own may do that: the HTML the program loads itself (loadHTMLString, loadData) and pages
// whose URL the own-page policy accepts (file URLs by default; the application widens it to its
// configured server bases with setOwnPagePolicy). A bridge load from any other page, or from a
// frame inside one of ours, is refused and logged, and the delegate is not asked; a frame's other
// navigations go ahead without the delegate and never become the page's request. A backend puts a
// navigation to decidePolicy as the main frame's only when it knows it is (the page's identity is
// what its main frame shows, never a frame's address).
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"
#include "platform/SharedText.h"
#include "platform/UrlRequest.h"
#include "platform/ui/PageScript.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

class ZVPageLoad;

namespace platform {

class WebView;

// Why a navigation starts (values as the platform numbers them).
enum class NavigationType : int {
    LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5,
};

// Data detection in page text (bit values as the platform defines them).
enum DataDetectorTypes : unsigned {
    DataDetectorTypeNone = 0,
    DataDetectorTypePhoneNumber = 1u << 0,
    DataDetectorTypeLink = 1u << 1,
    DataDetectorTypeAddress = 1u << 2,
    DataDetectorTypeCalendarEvent = 1u << 3,
    DataDetectorTypeAll = ~0u,
};

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    // Asked before every load, the page's own (links, scripts, frames) and the program's.
    // Answering false cancels the load.
    virtual bool shouldStartLoad(WebView& /*webView*/, const UrlRequest& /*request*/, NavigationType /*type*/) {
        return true;
    }
    virtual void didStartLoad(WebView& /*webView*/) {}
    virtual void didFinishLoad(WebView& /*webView*/) {}
    virtual void didFailLoad(WebView& /*webView*/, const Error& /*error*/) {}
    // A bridge command of our own page's main frame that was refused because its text cannot be
    // read as a URL, even leniently (a port that is no number, too long to take): the page still
    // waits for its answer. `text` is the command as the page wrote it.
    virtual void didRefuseUnreadableCommand(WebView& /*webView*/, const std::string& /*text*/) {}
    // A person clicked a link (or sent a form) of a frame inside the page (an ad, an embed) that
    // is aimed at the whole page or at a new window. The page stays; it is not the page's
    // navigation and never a command. An http(s) address to show elsewhere, if at all.
    virtual void didClickFrameLink(WebView& /*webView*/, const UrlRequest& /*request*/) {}
};

class WebView : public View {
public:
    explicit WebView(const Rect& frame = {});
    ~WebView() override;
    std::string className() const override { return "WebView"; }

    // Screens make their web views here, so that they get the running front end's kind: the
    // GUI installs its factory when it starts; headless runs and tests get a HeadlessWebView.
    using Factory = std::function<std::shared_ptr<WebView>(const Rect& frame)>;
    static std::shared_ptr<WebView> create(const Rect& frame = {});
    // nullptr restores the headless default.
    static void setFactory(Factory factory);

    // Held weakly: the owner clears it (setDelegate(nullptr)) before the delegate goes away.
    WebViewDelegate* delegate() const { return delegate_; }
    void setDelegate(WebViewDelegate* delegate) { delegate_ = delegate; }

    // ---- loading ---------------------------------------------------------------------------
    // A request with an empty or invalid URL loads nothing: the delegate is told
    // didFailLoad with "NSURLErrorDomain" -1000 (bad URL) on a later loop turn.
    void loadRequest(const UrlRequest& request);
    // The page is `html`, its relative links resolve against `baseURL` (an empty Url means
    // "about:blank"). The web view keeps the page; a page given as a SharedText is not copied.
    void loadHTMLString(SharedText html, const Url& baseURL);
    // Page bytes of the given MIME type ("text/html", "application/pdf", ...).
    void loadData(const std::string& data, const std::string& mimeType, const std::string& textEncodingName,
                  const Url& baseURL);
    void reload();
    // Stops the load in progress; the delegate is told didFailLoad with -999 (cancelled).
    void stopLoading();
    bool isLoading() const { return loading_; }
    // The request of the page shown or loading (an empty request before the first load).
    const UrlRequest& request() const { return request_; }
    bool canGoBack() const { return canGoBackImpl(); }
    bool canGoForward() const { return canGoForwardImpl(); }
    void goBack();
    void goForward();

    // ---- scripts ---------------------------------------------------------------------------
    // Runs the script and answers the text of its result ("" for undefined, null, a failure or
    // a page that does not answer in time), as the platform's synchronous call does. A script is
    // a PageScript: code of the program with values put in through its escaping, never raw text.
    std::string stringByEvaluatingJavaScript(const PageScript& script);
    // Runs the script and hands its text answer (or an error) to `completion` on a later turn.
    void evaluateJavaScript(const PageScript& script,
                            std::function<void(const std::string& result, const std::optional<Error>& error)> completion);
    // Calls a page function with JSON-encoded arguments: "name(arg,...)". A name that is not a
    // plain JavaScript name is refused (logged, nothing runs) and nullopt answered; otherwise
    // the script's text answer.
    std::optional<std::string> callFunction(const std::string& functionName, const Json& arguments = Json::array());

    // ---- printing --------------------------------------------------------------------------
    // A print job of the page: its name, orientation and margins (points), as the print panel
    // starts with them.
    struct PrintJob {
        std::string jobName;
        bool portrait = true;
        double contentInset = 30;
        double headerHeight = 30;
        double footerHeight = 30;
        bool showsPageRange = false;
    };
    // Shows the print panel for the page; `completion` hears, once the panel has closed,
    // whether it printed and, for a job that failed, the engine's error (its words are the
    // caller's to tell). Headless the job is only recorded (printJobs) and the panel counts as
    // closed on a later turn, not printed.
    using PrintCompletion = std::function<void(bool printed, const std::optional<Error>& failure)>;
    void print(const PrintJob& job, PrintCompletion completion);
    const std::vector<PrintJob>& printJobs() const { return printJobs_; }

    // Paper and margins of a page laid out into a PDF file, in points.
    struct PdfPageSetup {
        double width = 595;
        double height = 842;
        double top = 0;
        double left = 0;
        double bottom = 0;
        double right = 0;
    };
    // Lays the page out on pages of the setup's paper and margins, without a dialog, and writes
    // them as a PDF file at `path`; `completion` hears once, on a later turn, nothing when the
    // file is written, else why not. A web view that cannot lay out pages (the headless one)
    // fails with that reason.
    void printToPDF(const PdfPageSetup& setup, const std::string& path,
                    std::function<void(const std::optional<Error>& error)> completion);

    // ---- page settings ---------------------------------------------------------------------
    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool on);
    unsigned dataDetectorTypes() const { return dataDetectorTypes_; }
    void setDataDetectorTypes(unsigned types) { dataDetectorTypes_ = types; }
    bool allowsInlineMediaPlayback() const { return allowsInlineMediaPlayback_; }
    void setAllowsInlineMediaPlayback(bool on) { allowsInlineMediaPlayback_ = on; }
    bool mediaPlaybackRequiresUserAction() const { return mediaPlaybackRequiresUserAction_; }
    void setMediaPlaybackRequiresUserAction(bool on) { mediaPlaybackRequiresUserAction_ = on; }
    bool keyboardDisplayRequiresUserAction() const { return keyboardDisplayRequiresUserAction_; }
    void setKeyboardDisplayRequiresUserAction(bool on) { keyboardDisplayRequiresUserAction_ = on; }
    // The scroll view the page scrolls in (a subview of the web view).
    ScrollView& scrollView() const { return *scrollView_; }
    std::shared_ptr<ScrollView> scrollViewShared() const { return scrollView_; }

    // The HTML and base URL last given to loadHTMLString (or loadData of text), "" otherwise.
    const std::string& pageHTML() const { return html_; }
    const Url& pageBaseURL() const { return baseURL_; }

    // ---- bridge guard ----------------------------------------------------------------------
    // "http://appsurl/…" (host compared without regard to case and to a trailing dot, http or
    // https).
    static bool isBridgeUrl(const Url& url);
    // Longer commands from a page are refused (a page has no reason to send them) and reported
    // as unreadable, so that the page, or else the reader, hears of it.
    static constexpr size_t kMaxCommandLength = 256 * 1024;
    // Whether a text that is no URL still names the bridge's host the way a URL would (scheme
    // "http" or "https", host "appsurl" after any user part, before any port).
    static bool namesBridge(std::string_view text);
    // The URL as log lines show it: "http://appsurl/<word>" for bridge URLs, the URL without query
    // and fragment otherwise. Never the query: some commands carry tokens.
    static std::string commandWordOf(const Url& url);
    // Decides which page URLs are our own. nullptr restores the default (file URLs only).
    static void setOwnPagePolicy(std::function<bool(const Url& pageUrl)> policy);
    static bool isOwnPage(const Url& pageUrl);

    // What a screen declares about the pages of its web view, given to the one rule rather than
    // checked by the screen itself.
    struct PageRule {
        // Narrows our pages for this view: a committed page is ours only when the own-page policy
        // and this both accept it (a screen whose commands come from one site only). Empty: the
        // own-page policy alone.
        std::function<bool(const Url& pageUrl)> ownPagesOnly;
        // Command words an outside page of this view may still send (a screen that shows an
        // outside page on purpose and offers it a close control). Matched whole, as the bridge
        // command's word: "close" takes "close?x=1" and "close/", never "closeall".
        std::vector<std::string> outsidePageCommands;
    };
    void setPageRule(PageRule rule) { pageRule_ = std::move(rule); }
    // What the rule says of a load is read through ZVPageLoad (core/ZVBridgeCommandUrl.h), which
    // makes the command a page may send and tells a screen whether a load is its page's to route.
    // The rule's own answers (showsOwnPage, acceptsCommand, below) are for the backends and for it.

    // ---- a page that stays ended ----------------------------------------------------------
    // What a web view shows in place of a page whose engine ended again and again (and was not
    // loaded again): a title, a message, a detail that names what happened, and the label of the
    // control that loads the page again. The application installs its own words; nullptr restores
    // plain ones.
    struct EndedPageWords {
        std::string title;
        std::string message;
        std::string detail;
        std::string loadAgain;
    };
    static void setEndedPageWords(std::function<EndedPageWords(int ends, int seconds)> words);
    // The words for a page that ended `ends` times within `seconds`.
    static EndedPageWords endedPageWords(int ends, int seconds);

    // ---- history for tests -----------------------------------------------------------------
    struct LoadRecord {
        enum class Kind { Request, HTMLString, Data, Reload, BackForward, Navigation };
        Kind kind = Kind::Navigation;
        UrlRequest request;
        NavigationType navigationType = NavigationType::Other;
        bool mainFrame = true;
        // For Navigation records: whether it went ahead; `refusal` says who stopped it
        // ("delegate", "bridge guard", "empty URL").
        bool allowed = true;
        std::string refusal;
        std::string html;  // HTMLString and Data records
    };
    // Off by default (a screen runs many scripts over a long session); HeadlessWebView turns
    // it on.
    void setRecordsHistory(bool on) { recordsHistory_ = on; }
    bool recordsHistory() const { return recordsHistory_; }
    // The program's load calls and every navigation decision, in order.
    const std::vector<LoadRecord>& loadHistory() const { return loadHistory_; }
    // Every script run in the page, in order (also those built by callFunction).
    const std::vector<std::string>& scriptHistory() const { return scriptHistory_; }
    void clearHistory();

protected:
    // ---- the rule of our page ---------------------------------------------------------------
    // Whether the page now shown is ours: the one rule of our page, applied when the main frame
    // commits a page (see reportCommitted), for every backend.
    bool showsOwnPage() const { return pageIsOwn_; }
    // The one entry every command passes, from a page or from the program on its behalf: whether
    // the page now shown may send `url` as a bridge command. A bridge address (isBridgeUrl) from
    // our page, or one of the words the view's rule lets its outside page send; nothing else.
    bool acceptsCommand(const Url& url) const;

    // ---- backend hooks ---------------------------------------------------------------------
    // Each starts the engine's work; the engine then asks decidePolicy before the navigation
    // (also for the program's own loads) and reports start, finish or failure.
    virtual void loadRequestImpl(const UrlRequest& request) = 0;
    virtual void loadHTMLStringImpl(const std::string& html, const Url& baseURL) = 0;
    // Default: text types go to loadHTMLStringImpl; other types fail with "unsupported URL".
    virtual void loadDataImpl(const std::string& data, const std::string& mimeType,
                              const std::string& textEncodingName, const Url& baseURL);
    virtual void reloadImpl() = 0;
    virtual void stopLoadingImpl() = 0;
    virtual bool canGoBackImpl() const { return false; }
    virtual bool canGoForwardImpl() const { return false; }
    virtual void goBackImpl() {}
    virtual void goForwardImpl() {}
    virtual std::string evaluateJavaScriptImpl(const std::string& script) = 0;
    virtual void evaluateJavaScriptAsyncImpl(
        const std::string& script,
        std::function<void(const std::string& result, const std::optional<Error>& error)> completion) = 0;
    virtual void setScalesPageToFitImpl(bool /*on*/) {}
    // The engine's print panel; the default (headless) closes it on a later turn, not printed.
    virtual void printImpl(const PrintJob& job, PrintCompletion completion);
    // Writing the laid-out pages to a file; the default fails: it has no page layout.
    virtual void printToPDFImpl(const PdfPageSetup& setup, const std::string& path,
                                std::function<void(const std::optional<Error>& error)> completion);

    // ---- what the engine reports -----------------------------------------------------------
    // The engine is about to navigate (main frame or a frame). Applies the empty-URL rule and the
    // bridge guard, asks the delegate, records the decision; an allowed main-frame navigation
    // becomes the page's request and sets the loading state. Answers whether it may go ahead.
    bool decidePolicy(const UrlRequest& request, NavigationType type, bool isMainFrame);
    // A load that could not be read: when it names the bridge and comes from our page's main
    // frame, the delegate hears of it (didRefuseUnreadableCommand), so that the page is answered.
    void reportUnreadableCommand(const std::string& text, bool isMainFrame);
    // The main frame committed a page: our page from now on when its address is one the own-page
    // policy accepts, or when it is content the program handed over (`programContent`). A backend
    // calls it as its engine commits, and nowhere else decides whose the page is.
    void reportCommitted(const Url& committed, bool programContent);
    // Whether the main-frame navigation last let through is content the program handed over.
    bool decidedProgramContent() const { return decidedProgramContent_; }
    // While the delegate decides a main-frame navigation: whether the program asked for it itself
    // (loadRequest and the like), rather than the page shown (a link, a script, a form).
    bool decidingProgramLoad() const { return decidingProgramLoad_; }
    void reportDidStartLoad();
    void reportDidFinishLoad();
    void reportDidFailLoad(const Error& error);

private:
    friend class ::ZVPageLoad;          // the one reader of the rule outside the web views
    friend struct WebViewTestAccess;    // tests ask whose page is shown (tests/support)
    std::vector<PrintJob> printJobs_;
    void record(LoadRecord record);
    void failLater(const Error& error);

    WebViewDelegate* delegate_ = nullptr;
    std::shared_ptr<ScrollView> scrollView_;
    UrlRequest request_;
    bool loading_ = false;
    bool pageIsOwn_ = false;
    bool decidedProgramContent_ = false;
    bool decidingProgramLoad_ = false;
    PageRule pageRule_;
    // The program's own load waiting for its policy decision, and whether its content is ours.
    std::optional<Url> pendingProgramLoad_;
    bool pendingProgramContentIsOwn_ = false;
    SharedText html_;
    Url baseURL_;
    bool scalesPageToFit_ = false;
    unsigned dataDetectorTypes_ = DataDetectorTypePhoneNumber;
    bool allowsInlineMediaPlayback_ = false;
    bool mediaPlaybackRequiresUserAction_ = true;
    bool keyboardDisplayRequiresUserAction_ = true;
    bool recordsHistory_ = false;
    std::vector<LoadRecord> loadHistory_;
    std::vector<std::string> scriptHistory_;
};

}  // namespace platform
