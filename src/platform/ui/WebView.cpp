/*
 * Carries the loading, script and printing calls of a web view and decides what its pages may ask
 * for, while the Impl methods do the engine's work. A load call notes the address it expects
 * before it starts the engine. The engine's navigations come to decidePolicy, which compares them
 * with that address to tell the program's loads from the page's own. reportCommitted then settles
 * whether the page is ours, and later bridge commands are judged by that answer until the next
 * commit. The view factory, own-page policy and ended-page words are shared by the whole process.
 */
#include "platform/ui/WebView.h"

#include <algorithm>
#include <cctype>

#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ui/HeadlessWebView.h"
#include "platform/ui/JavaScript.h"
#include "platform/ui/PrintInteractionController.h"
#include "platform/LenientUrl.h"

namespace platform {

namespace {

// A static inside a function is built on first use, so a policy can be installed even while other
// globals are still being initialised.
std::function<bool(const Url&)>& ownPagePolicy() {
    static std::function<bool(const Url&)> policy;
    return policy;
}

// The unsigned char parameter matters: std::tolower is undefined for negative values, which bytes
// above 127 can be as plain char.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

Error badUrlError(const std::string& text) {
    return Error(kURLErrorDomain, URLErrorBadURL,
                 Json{{"NSLocalizedDescription", "The URL is empty or not valid."}, {"NSErrorFailingURLStringKey", text}});
}

// Case is ignored. Anything beginning with "text/" passes, parameters included, while the XHTML
// type must match as a whole.
bool isTextType(const std::string& mimeType) {
    const std::string m = lower(mimeType);
    return m.rfind("text/", 0) == 0 || m == "application/xhtml+xml";
}

WebView::Factory& factory() {
    static WebView::Factory f;
    return f;
}

const Url& aboutBlank() {
    static const Url blank("about:blank");
    return blank;
}

}  // namespace

WebView::WebView(const Rect& frame) : View(frame) {
    scrollView_ = std::make_shared<ScrollView>(bounds());
    scrollView_->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    addSubview(scrollView_);
}

WebView::~WebView() = default;

std::shared_ptr<WebView> WebView::create(const Rect& frame) {
    // A factory may decline by answering null; the caller then still gets a view, the headless
    // one.
    if (auto& f = factory()) {
        if (auto view = f(frame)) return view;
        ZVLog("[WEBVIEW] the installed factory made no web view; using a headless one");
    }
    return std::make_shared<HeadlessWebView>(frame);
}

void WebView::setFactory(Factory f) { factory() = std::move(f); }

// ---- bridge guard --------------------------------------------------------------------------------

namespace {

// The one rule of the bridge's address: scheme http or https, host "appsurl" whatever its case and
// trailing dots ("appsurl." names the same host to a resolver). Every test of an address for the
// bridge comes here, whether it reads the address as a URL or as text that is none.
bool isBridgeAddress(std::string_view scheme, std::string_view host) {
    // Both parts are lowered and trailing dots dropped before comparing, so "HTTPS" with
    // "AppsURL.." matches, while a longer host such as "appsurl.x" does not.
    const std::string s = lower(std::string(scheme));
    std::string h = lower(std::string(host));
    while (!h.empty() && h.back() == '.') h.pop_back();
    return (s == "http" || s == "https") && h == "appsurl";
}

}  // namespace

// An address lacking a scheme or a host is no bridge address, whatever the rest of it says.
bool WebView::isBridgeUrl(const Url& url) {
    if (!url.isValid()) return false;
    const auto scheme = url.scheme();
    const auto host = url.host();
    return scheme && host && isBridgeAddress(*scheme, *host);
}

bool WebView::namesBridge(std::string_view text) {
    const size_t slashes = text.find("://");
    if (slashes == std::string_view::npos) return false;
    std::string_view authority = text.substr(slashes + 3);
    // The authority ends at the first slash, question mark, hash or backslash. With none of them
    // find_first_of answers npos, and substr then keeps the whole rest.
    authority = authority.substr(0, authority.find_first_of("/?#\\"));
    // The last "@" is used, because only what follows it is the host.
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    return isBridgeAddress(text.substr(0, slashes), authority.substr(0, authority.find(':')));
}

std::string WebView::commandWordOf(const Url& url) {
    const std::string& text = url.absoluteString();
    // For the bridge the result is rebuilt in one fixed spelling with the first path segment
    // alone: path "//open/12" gives the word "open", and a path of slashes gives an empty word.
    if (isBridgeUrl(url)) {
        const std::string path = url.path();
        const size_t start = path.find_first_not_of('/');
        const std::string word =
            start == std::string::npos ? std::string() : path.substr(start, path.find('/', start) - start);
        return "http://appsurl/" + word;
    }
    // Other addresses lose their query and fragment. The log lines in this class print this
    // result, which keeps such parameters out of the log.
    const size_t cut = text.find_first_of("?#");
    return cut == std::string::npos ? text : text.substr(0, cut);
}

// A page of ours may send any bridge command; another page only those whose first path word is
// listed in its rule, compared with case. An empty list entry is skipped, so it cannot admit a
// command without a word.
bool WebView::acceptsCommand(const Url& url) const {
    if (!isBridgeUrl(url)) return false;
    if (pageIsOwn_) return true;
    // The word as commandWordOf reads it, whole.
    const std::string word = commandWordOf(url).substr(std::string_view("http://appsurl/").size());
    for (const std::string& allowed : pageRule_.outsidePageCommands)
        if (!allowed.empty() && word == allowed) return true;
    return false;
}

void WebView::setOwnPagePolicy(std::function<bool(const Url&)> policy) { ownPagePolicy() = std::move(policy); }

// An installed policy decides alone; the file address rule applies only while none is set, and
// setting an empty function brings it back.
bool WebView::isOwnPage(const Url& pageUrl) {
    if (auto& policy = ownPagePolicy()) return policy(pageUrl);
    return pageUrl.isValid() && pageUrl.isFileUrl();
}

// ---- a page that stays ended ---------------------------------------------------------------------

namespace {
std::function<WebView::EndedPageWords(int, int)>& endedWords() {
    static std::function<WebView::EndedPageWords(int, int)> words;
    return words;
}
}  // namespace

void WebView::setEndedPageWords(std::function<EndedPageWords(int ends, int seconds)> words) {
    endedWords() = std::move(words);
}

// Without installed words the numbers are put into an English text: 3 and 60 give "It ended 3
// times within 60 seconds."
WebView::EndedPageWords WebView::endedPageWords(int ends, int seconds) {
    if (auto& words = endedWords()) return words(ends, seconds);
    return {"This page stopped", "The page stopped working several times in a row and was not loaded again.",
            "It ended " + std::to_string(ends) + " times within " + std::to_string(seconds) + " seconds.", "Load it again"};
}

// ---- loading -------------------------------------------------------------------------------------

void WebView::record(LoadRecord r) {
    if (recordsHistory_) loadHistory_.push_back(std::move(r));
}

// The failure is posted, so the delegate hears of it after the load call has returned. A view
// owned by a shared pointer may be gone by then, and the report is dropped.
void WebView::failLater(const Error& error) {
    auto weak = weak_from_this();
    const bool shared = !weak.expired();
    MainLoop::main().post([this, weak, shared, error] {
        auto keep = weak.lock();
        if (shared && !keep) return;
        if (delegate_) delegate_->didFailLoad(*this, error);
    });
}

void WebView::loadRequest(const UrlRequest& request) {
    LoadRecord r;
    r.kind = LoadRecord::Kind::Request;
    r.request = request;
    // A refused load leaves the current page, its HTML and any pending load as they were; only the
    // record and the later failure report show it.
    if (request.url.absoluteString().empty() || !request.url.isValid()) {
        ZVLog("[WEBVIEW] load refused: the URL \"%s\" is empty or not valid", commandWordOf(request.url).c_str());
        r.allowed = false;
        r.refusal = "empty URL";
        record(std::move(r));
        failLater(badUrlError(request.url.absoluteString()));
        return;
    }
    record(std::move(r));
    html_.clear();
    baseURL_ = Url();
    // Must be set before the engine starts, which may ask decidePolicy from within the call.
    // Content is marked as not the program's own, so the committed address will decide whose page
    // it is.
    pendingProgramLoad_ = request.url;
    pendingProgramContentIsOwn_ = false;
    loadRequestImpl(request);
}

void WebView::loadHTMLString(SharedText html, const Url& baseURL) {
    LoadRecord r;
    r.kind = LoadRecord::Kind::HTMLString;
    r.request = UrlRequest(baseURL.absoluteString().empty() ? aboutBlank() : baseURL);
    if (recordsHistory_) r.html = html.str();  // a page may be megabytes: copied only for a history kept
    record(std::move(r));
    // Comes after the history copy above, because the move empties the parameter; from here on
    // html_ holds the text.
    html_ = std::move(html);
    baseURL_ = baseURL;
    // With no base address the engine is expected to name about:blank, so that is what
    // decidePolicy will compare with.
    pendingProgramLoad_ = baseURL.absoluteString().empty() ? aboutBlank() : baseURL;
    pendingProgramContentIsOwn_ = true;
    loadHTMLStringImpl(html_.str(), baseURL);
}

void WebView::loadData(const std::string& data, const std::string& mimeType, const std::string& textEncodingName,
                       const Url& baseURL) {
    LoadRecord r;
    r.kind = LoadRecord::Kind::Data;
    r.request = UrlRequest(baseURL.absoluteString().empty() ? aboutBlank() : baseURL);
    if (recordsHistory_ && isTextType(mimeType)) r.html = data;
    record(std::move(r));
    // Data that is not text leaves html_ empty, and a later reload then does not treat the page as
    // HTML handed over by the program.
    html_ = isTextType(mimeType) ? SharedText(data) : SharedText();
    baseURL_ = baseURL;
    pendingProgramLoad_ = baseURL.absoluteString().empty() ? aboutBlank() : baseURL;
    pendingProgramContentIsOwn_ = true;
    loadDataImpl(data, mimeType, textEncodingName, baseURL);
}

void WebView::loadDataImpl(const std::string& data, const std::string& mimeType, const std::string&,
                           const Url& baseURL) {
    // Text goes the way of an HTML string here. Other types are answered with a posted failure, so
    // the caller learns of it through the delegate.
    if (isTextType(mimeType)) {
        loadHTMLStringImpl(data, baseURL);
        return;
    }
    ZVLog("[WEBVIEW] cannot show data of type %s", mimeType.c_str());
    failLater(Error(kURLErrorDomain, URLErrorUnsupportedURL,
                    Json{{"NSLocalizedDescription", "This kind of content cannot be shown."}, {"MIMEType", mimeType}}));
}

void WebView::reload() {
    // With neither an address nor HTML there is nothing to load again, and no record is made.
    if (request_.url.absoluteString().empty() && html_.empty()) return;
    LoadRecord r;
    r.kind = LoadRecord::Kind::Reload;
    r.request = request_;
    record(std::move(r));
    pendingProgramLoad_ = request_.url;
    // Kept HTML means the program supplied the page, so the reloaded page counts as its content
    // again; after following a link html_ is empty and the address decides.
    pendingProgramContentIsOwn_ = !html_.empty();
    reloadImpl();
}

void WebView::stopLoading() {
    // Without a running load there is nothing to cancel, and the delegate gets no failure report.
    if (!loading_) return;
    stopLoadingImpl();
    reportDidFailLoad(Error(kURLErrorDomain, URLErrorCancelled, Json{{"NSLocalizedDescription", "cancelled"}}));
}

// The record carries no address. No program load is noted either, so the address reached is not
// announced to decidePolicy as one the program asked for.
void WebView::goBack() {
    if (!canGoBack()) return;
    LoadRecord r;
    r.kind = LoadRecord::Kind::BackForward;
    record(std::move(r));
    goBackImpl();
}

void WebView::goForward() {
    if (!canGoForward()) return;
    LoadRecord r;
    r.kind = LoadRecord::Kind::BackForward;
    record(std::move(r));
    goForwardImpl();
}

void WebView::setScalesPageToFit(bool on) {
    scalesPageToFit_ = on;
    setScalesPageToFitImpl(on);
}

// ---- printing ------------------------------------------------------------------------------------

void WebView::print(const PrintJob& job, PrintCompletion completion) {
    // The job's name is the one a file printer proposes for its file: it must be a file name.
    PrintJob named = job;
    // The cleaned name goes both into the kept list and to the printer, so the two agree.
    named.jobName = printJobFileName(job.jobName);
    printJobs_.push_back(named);
    printImpl(named, std::move(completion));
}

// This base version prints nothing and answers false without an error, posted so that the
// completion does not run inside the print call.
void WebView::printImpl(const PrintJob&, PrintCompletion completion) {
    MainLoop::main().post([completion = std::move(completion)] {
        if (completion) completion(false, std::nullopt);
    });
}

void WebView::printToPDF(const PdfPageSetup& setup, const std::string& path,
                         std::function<void(const std::optional<Error>& error)> completion) {
    printToPDFImpl(setup, path, std::move(completion));
}

void WebView::printToPDFImpl(const PdfPageSetup&, const std::string& path,
                             std::function<void(const std::optional<Error>& error)> completion) {
    Error error("ZVWebViewErrorDomain", 1,
                {{"NSLocalizedDescription", "this web view cannot lay out pages to print"}, {"NSFilePath", path}});
    MainLoop::main().post([completion = std::move(completion), error] {
        if (completion) completion(error);
    });
}

// ---- what the engine reports ---------------------------------------------------------------------

bool WebView::decidePolicy(const UrlRequest& asked, NavigationType type, bool isMainFrame) {
    // A page may name a URL that is not well-formed ("\" in a query, a second "#"): it is read
    // as an engine reads it, so that the command reaches the delegate and gets its answer.
    UrlRequest readLeniently;
    // Filled only for a non-empty address that does not parse. Its address otherwise stays empty,
    // which the choice below reads as "use the request as asked".
    if (!asked.url.isValid() && !asked.url.absoluteString().empty()) {
        readLeniently = asked;
        readLeniently.url = urlReadLeniently(asked.url.absoluteString());
    }
    const UrlRequest& request = readLeniently.url.absoluteString().empty() ? asked : readLeniently;
    LoadRecord r;
    r.kind = LoadRecord::Kind::Navigation;
    r.request = request;
    r.navigationType = type;
    r.mainFrame = isMainFrame;

    // Needs the main frame and exactly the noted address. A link the page follows elsewhere
    // differs from it and is judged as the page's own request.
    const bool fromProgram = isMainFrame && pendingProgramLoad_ && *pendingProgramLoad_ == request.url;
    // The length is taken from the text as asked, before any lenient reading, and a text of
    // exactly kMaxCommandLength bytes still passes. The program's own loads are exempt.
    if (!fromProgram && asked.url.absoluteString().size() > kMaxCommandLength && namesBridge(asked.url.absoluteString())) {
        r.allowed = false;
        r.refusal = "too long";
        record(std::move(r));
        ZVLog("[WEBVIEW] bridge command refused: %zu bytes, more than a command may be", asked.url.absoluteString().size());
        reportUnreadableCommand(asked.url.absoluteString(), isMainFrame);
        return false;
    }
    // Reached with an invalid address only if the lenient reading did not help either.
    if (request.url.absoluteString().empty() || !request.url.isValid()) {
        r.allowed = false;
        r.refusal = "empty URL";
        record(std::move(r));
        ZVLog("[WEBVIEW] navigation refused: the URL \"%s\" is empty or not valid", commandWordOf(request.url).c_str());
        reportUnreadableCommand(asked.url.absoluteString(), isMainFrame);
        return false;
    }
    // A page may only speak to the bridge when it is one of ours, and only from its main frame:
    // frames inside our pages (an embedded player, an ad) are not ours. The program's own loads
    // are not page requests.
    if (!fromProgram && isBridgeUrl(request.url) && (!isMainFrame || !acceptsCommand(request.url))) {
        // The delegate is not told of this refusal, and the shown page and any pending load stay
        // as they were.
        r.allowed = false;
        r.refusal = "bridge guard";
        record(std::move(r));
        ZVLog("[WEBVIEW] bridge call refused from %s: %s (page %s)", isMainFrame ? "a page that is not ours" : "a frame",
              commandWordOf(request.url).c_str(), commandWordOf(request_.url).c_str());
        return false;
    }
    // A frame's own navigation is the frame's business: it goes ahead without being put to the
    // delegate, whose answers (opening outside links, commands) belong to the page.
    if (!isMainFrame) {
        record(std::move(r));
        return true;
    }
    // The delegate may release the view while answering, yet members are used afterwards. Declared
    // before the scope object below, this reference is dropped after it, so the flag is restored
    // while the view still exists.
    auto keepAlive = weak_from_this().lock();
    // The delegate may ask (through ZVPageLoad) whether the program asked for this load itself.
    struct DecidingScope {
        // The earlier value is kept because a delegate may start another load while answering,
        // which can enter decidePolicy again; the outer decision then gets its own flag back.
        bool& flag;
        bool saved;
        DecidingScope(bool& f, bool now) : flag(f), saved(f) { flag = now; }
        ~DecidingScope() { flag = saved; }
    } deciding(decidingProgramLoad_, fromProgram);
    if (delegate_ && !delegate_->shouldStartLoad(*this, request, type)) {
        r.allowed = false;
        r.refusal = "delegate";
        record(std::move(r));
        // Forgets the refused load. Otherwise a later request by the page for the same address
        // would pass as the program's.
        if (fromProgram) pendingProgramLoad_.reset();
        return false;
    }
    record(std::move(r));
    if (isMainFrame) {
        // Whose the page is, is decided when it commits (reportCommitted), by what it then shows.
        decidedProgramContent_ = fromProgram && pendingProgramContentIsOwn_;
        // The page has moved on by itself, so HTML handed over earlier no longer describes it, and
        // a reload must not treat it as such.
        if (!fromProgram) {
            html_.clear();
            baseURL_ = Url();
        }
        // A noted load is good for one navigation only; the next one to the same address counts as
        // the page's.
        pendingProgramLoad_.reset();
        request_ = request;
        loading_ = true;
    }
    return true;
}

// Until the next commit the old answer stands, so commands sent while a new page is still loading
// are judged by the page on screen. An own-page rule can only narrow the policy: an address the
// policy rejects is not asked about.
void WebView::reportCommitted(const Url& committed, bool programContent) {
    // The one rule of our page: the main frame's committed address is ours (the own-page policy),
    // or it shows what the program handed over itself. Its frames never are.
    pageIsOwn_ = programContent || (isOwnPage(committed) && (!pageRule_.ownPagesOnly || pageRule_.ownPagesOnly(committed)));
}

// Passes the text on only for the main frame of one of our pages, and only if it names the bridge;
// other unreadable addresses are dropped here without a report.
void WebView::reportUnreadableCommand(const std::string& text, bool isMainFrame) {
    if (!isMainFrame || !pageIsOwn_ || !delegate_ || !namesBridge(text)) return;
    auto keepAlive = weak_from_this().lock();
    delegate_->didRefuseUnreadableCommand(*this, text);
}

void WebView::reportDidStartLoad() {
    loading_ = true;
    auto keepAlive = weak_from_this().lock();
    if (delegate_) delegate_->didStartLoad(*this);
}

void WebView::reportDidFinishLoad() {
    // Cleared before the delegate is told, since it may start a new load from the callback, and
    // clearing afterwards would wipe out that load's flag.
    loading_ = false;
    auto keepAlive = weak_from_this().lock();
    if (delegate_) delegate_->didFinishLoad(*this);
}

void WebView::reportDidFailLoad(const Error& error) {
    loading_ = false;
    auto keepAlive = weak_from_this().lock();
    if (delegate_) delegate_->didFailLoad(*this, error);
}

// ---- scripts -------------------------------------------------------------------------------------

std::string WebView::stringByEvaluatingJavaScript(const PageScript& script) {
    // Recorded before it runs, so the history also holds a script that fails.
    if (recordsHistory_) scriptHistory_.push_back(script.text());
    return evaluateJavaScriptImpl(script.text());
}

void WebView::evaluateJavaScript(const PageScript& script,
                                 std::function<void(const std::string&, const std::optional<Error>&)> completion) {
    if (recordsHistory_) scriptHistory_.push_back(script.text());
    evaluateJavaScriptAsyncImpl(script.text(), std::move(completion));
}

std::optional<std::string> WebView::callFunction(const std::string& functionName, const Json& arguments) {
    // The name becomes code in the page, so anything but a plain JavaScript name is refused before
    // text is joined to it.
    auto script = PageScript::name(functionName);
    if (!script) {
        ZVLog("[WEBVIEW] refused to call \"%s\": not a plain JavaScript name", functionName.c_str());
        return std::nullopt;
    }
    *script += "(";
    // A value that is no array becomes the only argument: 5 calls show(5), while [1, 2] calls
    // show(1,2) and an empty array show(). To pass one array as an argument, wrap it in another.
    const Json list = arguments.is_array() ? arguments : Json::array({arguments});
    for (size_t at = 0; at < list.size(); ++at) {
        if (at) *script += ",";
        *script += PageScript::literal(list[at]);
    }
    return stringByEvaluatingJavaScript(*script + ")");
}

// Only loads and scripts are cleared; the list of print jobs is kept.
void WebView::clearHistory() {
    loadHistory_.clear();
    scriptHistory_.clear();
}

}  // namespace platform
