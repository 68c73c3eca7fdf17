// The web view's policy (delegate, empty URLs, bridge guard), the headless web view's loads,
// script table and page navigations, and the script encoder against hostile input.

#include <gtest/gtest.h>
#include "support/WebViewForTests.h"

#include "UiTest.h"
#include "platform/ui/HeadlessWebView.h"
#include "platform/ui/JavaScript.h"
#include "platform/ui/PrintInteractionController.h"

using namespace platform;

namespace {

// A delegate that records what it is told and refuses the URLs it is given.
struct RecordingDelegate : WebViewDelegate {
    std::vector<std::string> events;
    // Compared with the whole absolute URL, so an entry has to match it to the character, final
    // slash included.
    std::vector<std::string> refuse;
    // Gains one entry for each question asked, in step with the "should" events.
    std::vector<NavigationType> types;
    std::optional<Error> lastError;

    // Writes the question down before deciding, so refused loads appear in the events as well.
    bool shouldStartLoad(WebView&, const UrlRequest& request, NavigationType type) override {
        const std::string& url = request.url.absoluteString();
        events.push_back("should " + url);
        types.push_back(type);
        return std::find(refuse.begin(), refuse.end(), url) == refuse.end();
    }
    void didStartLoad(WebView&) override { events.push_back("start"); }
    void didFinishLoad(WebView&) override { events.push_back("finish"); }
    void didFailLoad(WebView&, const Error& error) override {
        events.push_back("fail " + std::to_string(error.code));
        // Keeps the latest error whole, for tests that need more than the code written in the
        // event.
        lastError = error;
    }
};

// Joins one recording delegate to one headless web view for each test. The view is declared after
// the delegate and so destroyed first, which keeps the delegate's address valid for as long as the
// view holds it.
struct WebViewTest : uitest::UiTest {
    RecordingDelegate delegate;
    std::shared_ptr<HeadlessWebView> web = std::make_shared<HeadlessWebView>(Rect{0, 0, 320, 480});

    void SetUp() override {
        UiTest::SetUp();
        web->setDelegate(&delegate);
    }
    void TearDown() override {
        // One test destroys the view itself, so the pointer may be null here.
        if (web) web->setDelegate(nullptr);
        // The policy is shared by all web views; left in place it would decide which pages count
        // as own in later tests.
        WebView::setOwnPagePolicy(nullptr);
        UiTest::TearDown();
    }
};

TEST_F(WebViewTest, AnAllowedLoadAsksTheDelegateThenFinishesOnALaterTurn) {
    web->loadRequest(UrlRequest::withString("file:///cache/home.html"));
    // The delegate is asked inside the call, while start and finish wait for the loop. The new
    // request can be read as soon as the load is allowed.
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"should file:///cache/home.html"}));
    EXPECT_EQ(delegate.types, (std::vector{NavigationType::Other}));
    EXPECT_TRUE(web->isLoading());
    EXPECT_EQ(web->request().url.absoluteString(), "file:///cache/home.html");
    loop->drain();
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"should file:///cache/home.html", "start", "finish"}));
    EXPECT_FALSE(web->isLoading());
}

TEST_F(WebViewTest, ARefusedLoadDoesNothingMoreAndIsRecordedAsRefused) {
    delegate.refuse = {"http://example.org/"};
    web->loadRequest(UrlRequest::withString("http://example.org/"));
    loop->drain();
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"should http://example.org/"}));
    EXPECT_FALSE(web->isLoading());
    // A refused load must not replace the current request, which is still empty here as nothing
    // was loaded before.
    EXPECT_TRUE(web->request().url.absoluteString().empty());
    // One call leaves two records: what the program asked for, and the navigation that came of it
    // with its outcome and who refused.
    const auto& history = web->loadHistory();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].kind, WebView::LoadRecord::Kind::Request);
    EXPECT_EQ(history[1].kind, WebView::LoadRecord::Kind::Navigation);
    EXPECT_FALSE(history[1].allowed);
    EXPECT_EQ(history[1].refusal, "delegate");
}

TEST_F(WebViewTest, AnEmptyOrInvalidURLFailsWithBadURLWithoutAskingTheDelegate) {
    // The two ways to have no usable URL: an empty text, and a host with a space in it.
    for (const std::string text : {"", "http://exa mple.org/"}) {
        delegate.events.clear();
        web->loadRequest(UrlRequest::withString(text));
        // The failure waits for the loop, so a caller is never called back from within its own
        // load call.
        EXPECT_TRUE(delegate.events.empty()) << "fails later, not inline";
        loop->drain();
        EXPECT_EQ(delegate.events, (std::vector<std::string>{"fail -1000"})) << text;
        ASSERT_TRUE(delegate.lastError);
        EXPECT_EQ(delegate.lastError->domain, "NSURLErrorDomain");
    }
}

TEST_F(WebViewTest, HTMLStringsLoadAgainstTheirBaseURLOrAboutBlank) {
    web->loadHTMLString("<p>hi</p>", Url("file:///cache/templates/"));
    // No turn of the loop lies between the two loads, so both questions come first. The replaced
    // load then reports -999, cancelled, without having started, and only the second one starts
    // and finishes. An empty base URL is shown to the delegate as about:blank.
    web->loadHTMLString("<p>two</p>", Url());
    loop->drain();
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"should file:///cache/templates/", "should about:blank",
                                                          "fail -999", "start", "finish"}))
        << "the first load is given up once the second is allowed";
    EXPECT_EQ(web->pageHTML(), "<p>two</p>");
}

TEST_F(WebViewTest, ScriptsAreRecordedInOrderAndAnsweredFromTheTable) {
    web->setScriptAnswer("document.title", "Home");
    ASSERT_TRUE(web->setScriptAnswerForPattern("^oTmpl\\.getContext\\(", "{\"a\":1}"));
    // A pattern that is not a valid regular expression is turned down by the return value instead
    // of an exception.
    EXPECT_FALSE(web->setScriptAnswerForPattern("(unclosed", "x"));
    web->setScriptHandler([](const std::string& s) -> std::optional<std::string> {
        if (s.find("outerHTML") != std::string::npos) return "<html></html>";
        // No value means the handler has no answer. A script that neither the table nor the
        // handler knows evaluates to an empty string, as unknown() does below.
        return std::nullopt;
    });
    EXPECT_EQ(web->stringByEvaluatingJavaScript("document.title"), "Home");
    EXPECT_EQ(web->stringByEvaluatingJavaScript("oTmpl.getContext('x')"), "{\"a\":1}");
    EXPECT_EQ(web->stringByEvaluatingJavaScript("document.documentElement.outerHTML"), "<html></html>");
    EXPECT_EQ(web->stringByEvaluatingJavaScript("unknown()"), "");
    // Setting the same script again replaces its answer, and later evaluations use the new one.
    web->setScriptAnswer("document.title", "Changed");
    EXPECT_EQ(web->stringByEvaluatingJavaScript("document.title"), "Changed");

    std::string asyncAnswer = "unset";
    // The callback writes to a local by reference, so the loop has to be drained before the test
    // returns.
    web->evaluateJavaScript("document.title", [&](const std::string& r, const std::optional<Error>& e) {
        asyncAnswer = r;
        EXPECT_FALSE(e);
    });
    EXPECT_EQ(asyncAnswer, "unset");
    loop->drain();
    EXPECT_EQ(asyncAnswer, "Changed");
    // Every evaluation is recorded, with or without an answer. The last of the two equal titles at
    // the end is the asynchronous one.
    EXPECT_EQ(web->scriptHistory(),
              (std::vector<std::string>{"document.title", "oTmpl.getContext('x')", "document.documentElement.outerHTML",
                                        "unknown()", "document.title", "document.title"}));
}

TEST_F(WebViewTest, APageLoadGoesToTheDelegateWithItsNavigationType) {
    web->loadHTMLString("<a href='x'>x</a>", Url("file:///cache/"));
    loop->drain();
    // Drops what the first load reported, so that only the navigations made by the page are
    // compared.
    delegate.events.clear();
    delegate.types.clear();
    delegate.refuse = {"http://appsurl/finished", "file:///cache/form"};
    // The result is the decision itself: false for the two URLs the delegate refuses, true for the
    // link.
    EXPECT_FALSE(web->simulatePageLoad("http://appsurl/finished", NavigationType::Other));
    EXPECT_FALSE(web->simulatePageLoad("file:///cache/form", NavigationType::FormSubmitted));
    EXPECT_TRUE(web->simulatePageLoad("file:///cache/next.html", NavigationType::LinkClicked));
    EXPECT_EQ(delegate.types, (std::vector{NavigationType::Other, NavigationType::FormSubmitted,
                                           NavigationType::LinkClicked}));
    loop->drain();
    EXPECT_EQ(web->request().url.absoluteString(), "file:///cache/next.html");
    EXPECT_TRUE(web->canGoBack());
    web->goBack();
    EXPECT_EQ(delegate.types.back(), NavigationType::BackForward);
    // Goes straight back to the first page, as the two refused loads left no entry to return to.
    EXPECT_EQ(web->request().url.absoluteString(), "file:///cache/");
    web->reload();
    EXPECT_EQ(delegate.types.back(), NavigationType::Reload);
}

TEST_F(WebViewTest, BridgeCallsFromPagesThatAreNotOursAreRefusedBeforeTheDelegate) {
    // An outside page shown after a link: its bridge loads never reach the delegate.
    web->loadHTMLString("<p>ours</p>", Url("http://127.0.0.1:8089/"));
    loop->drain();
    EXPECT_TRUE(zvtest::showsOwnPage(*web)) << "HTML the program loads itself is ours";
    // From an own page the bridge URL reaches the delegate, which refuses nothing here, so the
    // load is allowed.
    EXPECT_TRUE(web->simulatePageLoad("http://appsurl/ping?callback=cb", NavigationType::Other));
    // Following this link changes which page is showing, and with it what the same bridge URL is
    // allowed to do.
    EXPECT_TRUE(web->simulatePageLoad("https://news.example.com/story", NavigationType::LinkClicked));
    loop->drain();
    EXPECT_FALSE(zvtest::showsOwnPage(*web));
    delegate.events.clear();
    // Host names ignore case and may end in a dot, so APPSURL and appsurl. both name the bridge
    // host. The guard has to catch these spellings too.
    EXPECT_FALSE(web->simulatePageLoad("http://APPSURL/deleteAll", NavigationType::Other));
    EXPECT_FALSE(web->simulatePageLoad("http://appsurl./deleteAll", NavigationType::Other));
    // Empty events show that the guard decided before the delegate was asked; the reason is kept
    // in the load history.
    EXPECT_TRUE(delegate.events.empty());
    EXPECT_EQ(web->loadHistory().back().refusal, "bridge guard");
    EXPECT_TRUE(log.contains("bridge call refused"));

    // The application widens "ours" to its server.
    WebView::setOwnPagePolicy([](const Url& u) { return u.host() == std::optional<std::string>("127.0.0.1"); });
    web->loadRequest(UrlRequest::withString("http://127.0.0.1:8089/page"));
    loop->drain();
    // The page's host matches the policy, so a page fetched over HTTP now counts as own and its
    // bridge call passes again.
    EXPECT_TRUE(zvtest::showsOwnPage(*web));
    EXPECT_TRUE(web->simulatePageLoad("http://appsurl/ping", NavigationType::Other));
}

// Frames inside our own page are not ours: their bridge loads are refused before the delegate,
// and their other loads go ahead without it (a frame's "external=true" link opens nothing).
TEST_F(WebViewTest, FramesInsideOurPageGetNoBridgeAndNoDelegate) {
    web->loadHTMLString("<iframe src='https://ads.example.com/'></iframe>", Url("file:///cache/"));
    loop->drain();
    ASSERT_TRUE(zvtest::showsOwnPage(*web));
    delegate.events.clear();
    // Six combinations in all. The last URL also changes the scheme, the case and the ending dot,
    // none of which may get a frame past the guard.
    for (const char* url : {"http://appsurl/reset", "http://appsurl/deviceinfo?callback=cb", "https://AppsUrl./reset"})
        for (auto type : {NavigationType::Other, NavigationType::LinkClicked}) {
            // The final argument, false, says that the load comes from a frame and not from the
            // main page.
            EXPECT_FALSE(web->simulatePageLoad(url, type, false)) << url;
            EXPECT_EQ(web->loadHistory().back().refusal, "bridge guard") << url;
        }
    EXPECT_TRUE(web->simulatePageLoad("https://ads.example.com/next?external=true", NavigationType::LinkClicked, false));
    EXPECT_TRUE(delegate.events.empty());
    // A frame's navigation leaves the main page as it was: still own, with its request unchanged.
    EXPECT_TRUE(zvtest::showsOwnPage(*web));
    EXPECT_EQ(web->request().url.absoluteString(), "file:///cache/");
    EXPECT_TRUE(log.contains("bridge call refused from a frame"));
    // The page's own main frame still reaches the delegate.
    delegate.refuse = {"http://appsurl/finished"};
    EXPECT_FALSE(web->simulatePageLoad("http://appsurl/finished", NavigationType::Other));
    // The return value alone would not tell the guard from the delegate, since both give false.
    // The event shows that the delegate was asked.
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"should http://appsurl/finished"}));
}

TEST_F(WebViewTest, TestsCanHoldLoadsBackOrMakeThemFail) {
    // Keeps an allowed load open through any number of loop turns, until the test finishes or
    // fails it.
    web->setFinishesLoadsAutomatically(false);
    web->loadRequest(UrlRequest::withString("file:///a.html"));
    loop->drain();
    EXPECT_TRUE(web->hasPendingLoad());
    EXPECT_TRUE(web->isLoading());
    // The failure is delivered within this call, so the event can be read without another drain.
    EXPECT_TRUE(web->failPendingLoad(Error(kURLErrorDomain, URLErrorNotConnectedToInternet)));
    EXPECT_EQ(delegate.events.back(), "fail -1009");
    // The failed load is no longer pending, so there is nothing left to finish and the call says
    // so.
    EXPECT_FALSE(web->finishPendingLoad());

    web->setFinishesLoadsAutomatically(true);
    // Set before the load is made: it is then the automatic finish on the loop that turns into
    // this failure.
    web->failNextLoad(Error(kURLErrorDomain, URLErrorTimedOut));
    web->loadRequest(UrlRequest::withString("file:///b.html"));
    loop->drain();
    EXPECT_EQ(delegate.events.back(), "fail -1001");
}

TEST_F(WebViewTest, StoppingALoadTellsTheDelegateItWasCancelled) {
    web->loadRequest(UrlRequest::withString("file:///a.html"));
    // Stopped before the loop turned, so the load never started. The delegate hears -999,
    // cancelled, and no start or finish.
    web->stopLoading();
    loop->drain();
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"should file:///a.html", "fail -999"}));
    EXPECT_FALSE(web->isLoading());
}

TEST_F(WebViewTest, NothingReachesADelegateThatWasClearedOrAViewThatIsGone) {
    web->loadRequest(UrlRequest::withString("file:///a.html"));
    web->setDelegate(nullptr);
    loop->drain();
    // The single event is the question asked while the delegate was still set; start and finish
    // had nobody to tell.
    EXPECT_EQ(delegate.events.size(), 1u);
    web->setDelegate(&delegate);
    web->loadRequest(UrlRequest::withString("file:///b.html"));
    // The load is still queued in the loop when its view is destroyed. The queued work has to
    // notice that instead of using the view.
    web.reset();
    loop->drain();  // must not touch the destroyed view
    // Only the second question was added, and no failure was reported for the load that went with
    // the view.
    EXPECT_EQ(delegate.events.size(), 2u);
}

TEST_F(WebViewTest, CallFunctionEncodesArgumentsAndRefusesNamesThatAreNotPlain) {
    auto script = web->callFunction("cb", Json::array({"pong", 1, Json{{"ok", true}}}));
    ASSERT_TRUE(script);
    // The array's elements become separate arguments, each written as a JavaScript literal.
    EXPECT_EQ(web->scriptHistory().back(), "cb(\"pong\",1,{\"ok\":true})");
    // Joined unchecked, this name would put a statement of its own before the call. The refusal
    // gives no script and leaves the history at one entry.
    EXPECT_FALSE(web->callFunction("alert(1);cb", Json::array()));
    EXPECT_EQ(web->scriptHistory().size(), 1u);
    EXPECT_TRUE(log.contains("not a plain JavaScript name"));
}

TEST_F(WebViewTest, ScreensGetTheFrontEndsWebViewFromTheFactory) {
    auto plain = WebView::create({0, 0, 10, 10});
    EXPECT_NE(std::dynamic_pointer_cast<HeadlessWebView>(plain), nullptr);
    EXPECT_EQ(plain->frame(), (Rect{0, 0, 10, 10}));
    int made = 0;
    // The factory is shared by all web views and captures a local counter, so it has to be removed
    // before the test returns.
    WebView::setFactory([&](const Rect& frame) {
        ++made;
        auto v = std::make_shared<HeadlessWebView>(frame);
        v->setTag(77);
        return v;
    });
    EXPECT_EQ(WebView::create()->tag(), 77);
    WebView::setFactory([](const Rect&) { return std::shared_ptr<WebView>(); });
    EXPECT_NE(WebView::create(), nullptr) << "a factory that fails falls back to headless";
    WebView::setFactory(nullptr);
    // Tag 0 shows a view from the default maker again, as the test's own factory would have given
    // it 77.
    EXPECT_EQ(WebView::create()->tag(), 0);
    // The counting factory served one create; the failing factory and the cleared one did not go
    // through it.
    EXPECT_EQ(made, 1);
}

// A plain name is made of parts joined by single dots. A part is not empty, does not begin with a
// digit and uses only ASCII letters, digits, underscore and dollar. A letter such as é is refused
// although JavaScript itself would take it, and so is a line break at the very end.
TEST(JavaScriptEncoding, NamesMustBePlain) {
    const struct {
        const char* name;
        bool plain;
    } cases[] = {
        {"cb", true},           {"oTmpl.resetView", true}, {"$app._callback2", true}, {"_", true},
        {"", false},            {"2cb", false},            {"cb()", false},           {"a..b", false},
        {"a.", false},          {".a", false},             {"a b", false},            {"a;alert(1)", false},
        {"a['b']", false},      {"cb\n", false},           {"caf\xC3\xA9", false},    {"a-b", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isPlainJavaScriptName(c.name), c.plain) << c.name;
}

// A literal has to keep its value and still not disturb the page it is written into. The rows show
// what is rewritten: the slash in "</", the "<" before "!--" or "script" in either case, the two
// Unicode line separators, and bytes that are not valid UTF-8, which become the replacement
// character. Any other "<" is left alone, so "a<b" stays readable.
TEST(JavaScriptEncoding, HostileValuesStayInsideTheirLiteral) {
    const struct {
        Json value;
        std::string literal;
    } cases[] = {
        {"</script><script>alert(1)</script>", "\"<\\/script>\\u003Cscript>alert(1)<\\/script>\""},
        // An unclosed comment before a script start would keep the page's script element open.
        {"<!-- <script>", "\"\\u003C!-- \\u003Cscript>\""},
        {"<!--<SCRIPT src=x><Script", "\"\\u003C!--\\u003CSCRIPT src=x>\\u003CScript\""},
        {"<!- <scrip <!--", "\"<!- <scrip \\u003C!--\""},
        {"\"); alert(1); (\"", "\"\\\"); alert(1); (\\\"\""},
        {"line\nbreak\\", "\"line\\nbreak\\\\\""},
        {"a\xE2\x80\xA8" "b\xE2\x80\xA9", "\"a\\u2028b\\u2029\""},
        {"'single'", "\"'single'\""},
        {Json{{"k", "</"}}, "{\"k\":\"<\\/\"}"},
        {"bad \xFF byte", "\"bad \xEF\xBF\xBD byte\""},
        // Next to what looks like them, and at the text's ends.
        {"<", "\"<\""},
        {"a<b<</", "\"a<b<<\\/\""},
        {"\xE2\x82\xAC\xE2\x80\xA9", "\"\xE2\x82\xAC\\u2029\""},
        {Json::array({"</", "\xE2\x80\xA8"}), "[\"<\\/\",\"\\u2028\"]"},
    };
    for (const auto& c : cases) {
        // The replace handler matters: by default the library throws on invalid UTF-8, and one row
        // holds such a byte. Characters beyond ASCII are kept as they are, so the line separators
        // reach the encoder unescaped.
        const std::string dumped = c.value.dump(-1, ' ', false, Json::error_handler_t::replace);
        EXPECT_EQ(javaScriptLiteral(c.value), c.literal) << dumped;
        // Written in place after what a page holds already, which stays as it was.
        const std::string before = "<script></script>x=";
        std::string page = before;
        appendJavaScriptLiteral(page, c.value);
        EXPECT_EQ(page, before + c.literal) << dumped;
        page = before;
        // Room for four times the dump is more than any rewrite here needs: the widest turns the 4
        // bytes of "<!--" into 9. The text can therefore be appended without the buffer growing.
        page.reserve(before.size() + 4 * dumped.size());  // room set aside is used as it is
        appendJavaScriptLiteralOfDump(page, dumped);
        EXPECT_EQ(page, before + c.literal) << dumped;
    }
    EXPECT_EQ(javaScriptCall("f", Json("x")), "f(\"x\")");
    // Without arguments the call is still complete, with empty brackets.
    EXPECT_EQ(javaScriptCall("f"), "f()");
    // The name is held to the same rule as above, and a name that fails gives no script at all.
    EXPECT_FALSE(javaScriptCall("f(x)"));
}

// A print job's name is what a file printer proposes as its file's name: it must be one.
TEST_F(WebViewTest, APrintJobIsNamedAsAFileAFilePrinterCanWrite) {
    // 190 bytes leave room for 10 more under the limit of 200, which is five of the two-byte
    // letters.
    const std::string longTitle(190, 'a');
    const struct {
        std::string given, expected;
    } cases[] = {
        {"Storm warning for the weekend", "Storm warning for the weekend"},
        {"http://127.0.0.1:8090/paper?print=true", "http:--127.0.0.1:8090-paper?print=true"},
        {"a\\b/c", "a-b-c"},
        {"  ../secret  ", "-secret"},
        {"tab\there\n", "tabhere"},
        {"", "Document"},
        {" .. ", "Document"},
        // Cut at 200 bytes, never inside a character (each "é" is two bytes).
        {longTitle + "éééééééé", longTitle + "ééééé"},
    };
    // Slashes of both kinds become dashes, control characters are dropped, and spaces at the ends
    // and leading dots go. So "  ../secret  " loses its spaces and dots and ends as "-secret".
    // Colons and question marks stay. A name with nothing left becomes "Document".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(printJobFileName(c.given), c.expected);
    }
    // The web view names its job so before any printer sees it.
    web->print({"News / today", true, 30, 30, 30, false}, nullptr);
    ASSERT_EQ(web->printJobs().size(), 1u);
    EXPECT_EQ(web->printJobs()[0].jobName, "News - today");
}

}  // namespace
