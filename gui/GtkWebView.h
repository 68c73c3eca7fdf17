#pragma once
// platform::WebView on a WebKitWebView.
//
// The engine's "decide-policy" is the should-start question (the page's links, scripts and
// frames as well as the program's own loads); "load-changed" and "load-failed" report to the
// delegate through the base class. The synchronous script call spins GLib's default main
// context until WebKit answers (at most `scriptTimeout()` seconds). While it spins, bridge loads
// ("http://appsurl/…") that the page starts are refused at once and held; once the answer is in
// they are put to the delegate in the order they came, on a later loop turn, so that a bridge
// command never runs inside the script call that provoked it.
//
// Bridge commands count only from the main frame of our own page, and every navigation of that
// frame is put to the delegate; a navigation not known to be the main frame's is never the page's.
// WebKit does not say which frame navigates, so a script of our own, run in the top frame only and
// in a script world of its own, watches the page's navigations (the engine tells a page only of
// those that it starts itself), cancels them and sends them here ("script route"); what it leaves
// to the engine (reloads, history moves, form posts, new windows of its links, addresses without a
// document) it announces before the engine asks. A second script of that world, in every frame
// below the top, reports the frames' links and forms aimed at the whole page or a new window and
// where a person clicks. Whatever the engine asks about that nobody announced is a frame's own:
// a bridge load is refused, a new window refused, other loads go ahead as the frame's and never
// reach the delegate. A frame's link aimed at the whole page is stopped before it goes out; one a
// person clicked goes to the delegate as a frame's link (didClickFrameLink). A top-level load that
// starts unannounced is stopped and named by the engine's own report of it. Downloads the engine
// starts are refused (the program fetches what it saves). Text handed over without a base URL is
// shown at a local address of its own (see GtkWebView.cpp) so that its page gets those events too.
//
// A view made after gui::installWebMachinery() loads in that machinery's network session: its
// http loads go through the loopback proxy (local cache first, then the HTTP client with the
// program's cookies); the program's loads first bring the page's cookie jar in line with the store.
//
// The view's sources: GtkWebView.cpp (the view, its loads, drawing, scripts and printing),
// GtkWebView+Navigation.cpp (the engine's questions, the top-load rule, the page's route),
// PageScripts (the scripts of our world), FrameClaims (whose a navigation is) and
// GtkWebView+ProcessEnd.cpp (the page after its web process ended).
//
// Main thread only.

#include <webkit/webkit.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CCallback.h"
#include "CrashLoopBound.h"
#include "FrameClaims.h"
#include "GObjectPtr.h"
#include "platform/Error.h"
#include "platform/ui/WebView.h"

namespace gui {

class GtkWebView : public platform::WebView {
public:
    explicit GtkWebView(const platform::Rect& frame = {});
    ~GtkWebView() override;
    std::string className() const override { return "WebView"; }

    // The engine's widget, for the window to place.
    GtkWidget* widget() const { return GTK_WIDGET(webView_.get()); }
    // A window that places an engine widget in the tree it mirrors marks it (and unmarks it when
    // it lets it go): a web view that goes leaves a marked widget to the window, which takes it
    // out with the rest of the view's widgets at its next sync. Taken out at once, the window
    // would draw a frame of the old tree without the page before the change is mirrored.
    static void setHeldByWindow(GtkWidget* engineWidget, bool held);
    static bool isHeldByWindow(GtkWidget* engineWidget);
    // Whether the page's keyboard focus is in an element that takes typed text (a text field or
    // text area of a form, an editable element), in any of its frames, as our scripts in the page
    // report it. The window leaves every key such an element takes to the page (KeyInput.h).
    static bool isTyping(GtkWidget* engineWidget);
    // The page's typing is over: the window took the keyboard focus from it.
    static void typingEnded(GtkWidget* engineWidget);
    WebKitWebView* webKitView() const { return webView_.get(); }

    // Seconds the synchronous script call waits for WebKit (default 5); then it answers "".
    double scriptTimeout() const { return scriptTimeout_; }
    void setScriptTimeout(double seconds) { scriptTimeout_ = seconds; }
    // Whether a synchronous script call is spinning the main context now.
    bool isWaitingForScript() const { return scriptDepth_ > 0; }
    // Bridge loads refused during a synchronous script call and not yet put to the delegate.
    size_t heldBridgeLoadCount() const { return heldLoads_.size(); }

    // WebKit's navigation kinds in the platform's numbering.
    static platform::NavigationType navigationTypeFor(WebKitNavigationType type);
    // A WebKit, network or GIO load error in the platform's terms: cancelled loads are
    // "NSURLErrorDomain" -999, policy interruptions "WebKitErrorDomain" with WebKit's code,
    // connection failures the matching URL error; anything else keeps its domain and code.
    static platform::Error errorFromGError(const GError* error);

    // Whether the page has been drawn on screen since it came in: the page ran two animation
    // frames there and the widget holds the engine's picture of it. (With compositing the engine
    // hands its frames to the widget some time after the page's own frames ran; until the first
    // one arrives the widget shows nothing, the window's white.) A page that comes back on screen
    // (its screen uncovered) counts while its widget still holds its last frame. A window keeps
    // what it showed before in front until then.
    bool hasDrawnPage() const;
    // Where the page stands on its way to the screen, for a window that keeps what it showed
    // before in front of a page coming on screen.
    enum class PageDrawing {
        Drawn,    // hasDrawnPage()
        Coming,   // a page is on its way or being drawn
        Nothing,  // nothing is coming: no page was given (or its load failed before it came in), or
                  // the engine's process of the page ended with no reload due (the program ended
                  // it; a crashed page that is loaded again, or whose words come, is Coming)
    };
    PageDrawing pageDrawing() const;
    // When the page's drawing was last reported (g_get_monotonic_time); 0 before.
    gint64 drawnAt() const { return drawnAt_; }
    // Posted (the view as its object) when the page may have become drawn: its animation frames
    // have run, or the frame they drew has reached the widget. A window waiting for the page
    // shows it at once rather than at its next frame.
    static constexpr const char* kPageDrawnNotification = "ZVGtkWebViewPageDrawn";

    // The clock the crash-loop bound reads (microseconds, g_get_monotonic_time when unset): tests
    // move it to put crashes far apart or close together.
    void setCrashClock(std::function<gint64()> now) { crashClock_ = std::move(now); }
    // Whether the view shows the words of a page whose process ended again and again (see
    // CrashLoopBound.h) in place of the page, with their control to load it again.
    bool showsEndedPage() const { return endedPage_ == EndedPage::Shown; }
    // The least size (points) that holds those words and their control; a smaller view is loaded
    // again after a pause instead.
    static constexpr double kEndedPageLeastWidth = 200;
    static constexpr double kEndedPageLeastHeight = 160;
    // Whether the page the program gave has ended: its process ended (a reload may be on its
    // way, until the page is in again) or the words stand in its place. Scripts meant for it are not run then: the words are
    // no page of the program's, and a page on its way has not set itself up yet.
    bool pageHasEnded() const;

    // Whether the page now shown sends its bridge commands through our script (see above).
    bool usesScriptRoute() const { return scriptRoute_; }

    // What the engine paints behind a page that paints no background of its own: the view's
    // background colour when it is fully opaque, nothing for a clear view that is not opaque, else
    // the engine's white. The window calls it when it lays the view out.
    void applyBackgroundColor();

protected:
    void loadRequestImpl(const platform::UrlRequest& request) override;
    void loadHTMLStringImpl(const std::string& html, const platform::Url& baseURL) override;
    void loadDataImpl(const std::string& data, const std::string& mimeType, const std::string& textEncodingName,
                      const platform::Url& baseURL) override;
    void reloadImpl() override;
    void stopLoadingImpl() override;
    bool canGoBackImpl() const override;
    bool canGoForwardImpl() const override;
    void goBackImpl() override;
    void goForwardImpl() override;
    std::string evaluateJavaScriptImpl(const std::string& script) override;
    void evaluateJavaScriptAsyncImpl(
        const std::string& script,
        std::function<void(const std::string& result, const std::optional<platform::Error>& error)> completion) override;
    void setScalesPageToFitImpl(bool on) override;
    void printImpl(const PrintJob& job, PrintCompletion completion) override;
    void printToPDFImpl(const PdfPageSetup& setup, const std::string& path,
                        std::function<void(const std::optional<platform::Error>& error)> completion) override;

private:
    struct HeldLoad {
        platform::UrlRequest request;
        platform::NavigationType type;
        bool mainFrame;
        // A command too long to take, as the page sent it: it is refused in its turn.
        std::string unreadable;
    };
    // Page text or bytes the program handed over.
    struct Content {
        std::string data;
        std::string mimeType;
        std::string encoding;
        platform::Url baseURL;
    };
    // A script's result (nullptr on failure; borrowed for the call) or its error.
    using ScriptAnswer = std::function<void(JSCValue* value, const std::optional<platform::Error>& error)>;

    // Puts back what a web view and its window changed of a kept engine view (WebViewPool.h).
    void takeOverKeptView();
    // Gives the loopback proxy its credential when it asks; other challenges go to the engine.
    static gboolean answerProxyChallenge(WebKitAuthenticationRequest* request);
    gboolean onDecidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
    gboolean onDecideResponse(WebKitResponsePolicyDecision* decision);
    // Hands a frame's clicked link to the delegate (didClickFrameLink) on a later turn.
    void offerFrameLink(const platform::UrlRequest& request);
    // A top-level load stopped by stopsUnstartedTopLoad, as the engine named it.
    void onStoppedTopLoad(const std::string& uri);
    void expectHistoryMove(WebKitBackForwardListItem* item);
    bool isProgramLoad(const std::string& uri, platform::NavigationType navigationType) const;
    void onLoadChanged(WebKitLoadEvent event);
    // At the start of a top-level load: stops one that neither the program nor the delegate let
    // through and puts its address to the delegate. Answers whether it stopped it.
    bool stopsUnstartedTopLoad();
    void onLoadFailed(const char* failingUri, GError* error);
    // The page's web process ended: the page is loaded again, or says it stays ended.
    void onProcessEnded(WebKitWebProcessTerminationReason reason);
    void showEndedPage();
    // Loads the page again after `seconds`, unless the view goes or loads another first.
    void reloadAfterEnd(int seconds);
    void reloadEndedPage();
    bool hasRoomForEndedPage() const;
    // The ended page's own load, or its control's move to load the page again: taken here.
    bool takesEndedPageNavigation(WebKitPolicyDecision* decision, const std::string& uri, bool newWindow);
    // The program loads a page of its own: the last page's crashes are forgotten.
    void pageLoadedAfresh();
    void showContent(Content content, bool reload);
    void syncCookies();
    void onScriptMessage(JSCValue* message);
    // Asks the page for two animation frames; once they have run, the page counts as drawn.
    void watchForDrawing();
    void notePageDrawn();
    // Whether the widget shows a picture now rather than nothing.
    bool showsPicture() const;
    // Whether the page is a document the engine shows in its own viewer (a PDF).
    bool showsDocumentViewer() const;
    // Puts a navigation of the main frame that the engine was not let to start (a bridge command,
    // or a load the page's route sent) to the delegate; one it allows is loaded after all.
    void putPageNavigation(const platform::UrlRequest& request, platform::NavigationType type, bool mainFrame);
    void scheduleHeldLoads();
    void deliverHeldLoads();
    // Whether a script for the page is not run, the page having ended (see pageHasEnded).
    bool skipsScriptOfEndedPage();
    // Runs `script` in the page; `answer` runs once WebKit answers, unless the view has gone.
    void runScript(const std::string& script, ScriptAnswer answer);
    void fitPageToWidth();

    GObjectPtr<WebKitWebView> webView_;
    GObjectPtr<GCancellable> cancellable_;
    std::optional<platform::Color> engineBackground_;  // as last given to the engine
    std::vector<SignalConnection> connections_;
    // The program's own load whose policy question is still to come: the request as the program
    // made it, the content it shows (text or bytes handed over), whether it is a reload.
    struct ProgramLoad {
        platform::UrlRequest request;
        std::optional<Content> content;
        bool isReload = false;
    };
    std::optional<ProgramLoad> programLoad_;
    // A navigation the delegate has already allowed: let through without asking again.
    std::optional<std::string> preApprovedUri_;
    // Set when a top-level load was let through as the page's own (the program's, or put to the
    // delegate as the main frame's), until that load starts; a top-level load that starts without
    // it was started by nobody we know of and is stopped (stoppedTopLoad_ until the engine names it).
    bool topLoadApproved_ = false;
    bool stoppedTopLoad_ = false;
    // What our scripts reported before the engine asks: whose a navigation is.
    FrameClaims claims_;
    // What the program handed over and the page still shows (reloaded from here).
    std::optional<Content> content_;
    // The page the engine has committed.
    std::optional<std::string> committedUri_;
    // Set when the committed page's script reported that it watches the page's navigations.
    bool scriptRoute_ = false;
    bool drawn_ = false;
    bool processEnded_ = false;  // the engine's process of the page ended; cleared by the next load
    // When the page's process ended unasked lately; cleared when the program loads a page.
    CrashLoopBound crashes_;
    std::function<gint64()> crashClock_;
    // The words of a page that stays ended: on their way (their load tells the delegate nothing),
    // or shown.
    enum class EndedPage { None, Loading, Shown };
    EndedPage endedPage_ = EndedPage::None;
    // Set when the load in progress is the ended page's words.
    bool wordsLoad_ = false;
    SourceHandle crashReload_;  // the reload (or the words) after an end; cancelled when the view goes
    bool toldScriptsNotRun_ = false;  // logged once while the page has ended
    bool endedPageLoading_ = false;   // the ended page is loaded again and not yet in (or failed)
    bool pageAsked_ = false;     // the program asked for a page that has not finished loading
    gint64 drawnAt_ = 0;
    mutable bool pictureShown_ = false;  // the widget held the engine's picture since drawn_ was set
    // The widget's drawing as a paintable: it tells when the engine hands the widget a new frame.
    GObjectPtr<GdkPaintable> frames_;
    bool frameSinceWatch_ = false;  // a frame came to the widget since the watch began
    // The page's animation frames have run but no frame has come to the widget since the watch
    // began: the one they drew may still be on its way (see hasDrawnPage).
    bool frameDue_ = false;
    // Bumped whenever the page shown changes or the widget comes on screen; an answer of an
    // earlier watch is ignored.
    unsigned drawWatch_ = 0;
    bool loadInProgress_ = false;
    // Set when load-failed came for the load in progress, so that its closing "finished" event
    // is not reported as a success.
    bool currentLoadFailed_ = false;
    // Set by stopLoadingImpl: the base class tells the delegate of the cancellation itself.
    bool ignoreNextCancellation_ = false;
    double scriptTimeout_ = 5.0;
    int scriptDepth_ = 0;
    std::deque<HeldLoad> heldLoads_;
    SourceHandle heldLoadDelivery_;  // cancelled when the view goes
    // Cleared in the destructor; answers of the engine that outlive the view see it gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace gui
