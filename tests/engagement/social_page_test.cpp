// The community page against the sample server: a shout asks for the web sign-in first, the
// posting screen comes back after it, the shout is answered with the Twitter OAuth page, and once
// that page's callback has loaded the same shout is posted again and taken. The page's functions
// call the server as the community page's own script does; the headless pages follow the server's
// redirects as a browser would. Also the link handling of the page and its location link.

#include "social_fixture.h"

#include "support/SamplePublication.h"

#include "accounts/LoginController.h"
#include "core/ZVLocalizedString.h"
#include "engagement/TwitterController.h"
#include "engagement/ZVPostingViewController.h"
#include "engagement/ZVSocialViewController.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/Url.h"
#include "support/TransferBody.h"

namespace {

using SocialPage = socialtest::SocialTest<ZVSocialViewController>;

// Runs the page fixture against a live sample server. The shared HttpClient carries both the
// page's functions (`fetch`) and the sign-in pages (`browse`). The table of canned script answers
// is replaced by a handler that makes real requests, so what a shout is answered depends on what
// the server has seen before it.
class SocialPageOnServer : public SocialPage {
protected:
    // The base set-up has to come first: it resets the process state and creates `page`, which the
    // last statement here needs.
    void SetUp() override {
        SocialPage::SetUp();
        // The wrapper ends the set-up when the start fails, before the lines below dereference
        // `server`.
        ASSERT_NO_FATAL_FAILURE(zvtest::startSampleServer(server));
        // The port is known once the server runs, so the OAuth host is put in here. The reload
        // comes after the change so that the build settings read the new value.
        platform::Bundle::main().setInfoValue("ZVTwitterOAuthHost", "127.0.0.1:" + std::to_string(server->port()));
        ZVBuildSetting::reloadAll();
        ZVDomainURL = server->domainURL();
        const std::string root = server->rootURL();
        platform::WebView::setOwnPagePolicy([root](const platform::Url& url) {
            return url.absoluteString().rfind(root + "/6.0/", 0) == 0;
        });
        page->setScriptHandler([this](const std::string& script) { return communityPageFunction(script); });
    }
    // The policy and the bundle's values belong to the process, not to this object, so they are
    // put back for the tests that follow. The base tear-down comes last because it releases the
    // process state.
    void TearDown() override {
        platform::WebView::setOwnPagePolicy(nullptr);
        zvtest::stopSampleServer(server);
        platform::Bundle::main().setInfoValue("ZVTwitterOAuthHost", "127.0.0.1:8089");
        ZVBuildSetting::reloadAll();
        SocialPage::TearDown();
    }

    // What the community page's functions do: ask the server by XHR and answer its text.
    std::optional<std::string> communityPageFunction(const std::string& script) {
        // A login question carries no further input than the publication's id. A script that is
        // neither this question nor a shout gets nullopt, meaning that this handler has no answer
        // for it.
        const std::string net = server->publication().netId;
        if (script.rfind("isUserLoggedIn(", 0) == 0) return fetch("GET", "ajax/isUserLoggedIn/" + net, "");
        if (script.rfind("_shout(", 0) != 0) return std::nullopt;
        // "_shout(" is 7 characters and the closing parenthesis one more, hence size - 8. For
        // _shout("40374", "it's"), 23 characters long, substr(7, 15) gives "40374", "it's", and
        // the added brackets make that a JSON array. This works because the app writes its
        // arguments as JSON strings.
        const auto arguments = platform::Json::parse("[" + script.substr(7, script.size() - 8) + "]");
        const std::string text = arguments.at(1).get<std::string>();
        // Recorded before the request goes out, so a shout that the server answers with a sign-in
        // address counts here as well, while socialPosts() lists what the server took.
        shoutsSent.push_back(text);
        // Encoding everything but letters and digits keeps the text inside its one form field:
        // "a&b" is sent as text=a%26b.
        return fetch("POST", "ajax/shout/" + arguments.at(0).get<std::string>(),
                     "text=" + platform::addingPercentEncoding(text, platform::CharacterSet::alphanumerics()));
    }
    // `path` is appended directly to domainURL(), so it has no leading slash.
    std::string fetch(const std::string& method, const std::string& path, const std::string& body) {
        platform::UrlRequest request{platform::Url(server->domainURL() + path)};
        request.httpMethod = method;
        request.httpBody = body;
        return transferBody(platform::HttpClient::shared().send(request));
    }
    // A sign-in page loads `url` as a browser would: the navigation, the server's answer and the
    // redirect it follows.
    void browse(platform::HeadlessWebView& signInPage, const std::string& url, const std::string& method = "GET") {
        platform::UrlRequest request{platform::Url(url)};
        request.httpMethod = method;
        // The page's delegate is asked first, as for a real navigation; a refusal fails here
        // before anything is sent to the server.
        ASSERT_TRUE(signInPage.simulatePageLoad(request, method == "POST" ? platform::NavigationType::FormSubmitted
                                                                          : platform::NavigationType::Other));
        const platform::HttpResult result = platform::HttpClient::shared().send(request);
        ASSERT_TRUE(result.ok());
        const std::string landed = result.response->url.absoluteString();
        // The response's address is the one reached after redirects. When it differs from `url`,
        // the second load shows it to the page's delegate, which is how a callback address gets
        // noticed. With no redirect, as for a denied OAuth, there is just the first load.
        if (landed != url) {
            ASSERT_TRUE(signInPage.simulatePageLoad(landed, platform::NavigationType::Other));
        }
        // Finishes the simulated load; the sign-in pages act on a callback after it has loaded,
        // not when it is requested.
        loop->drain();
    }
    static platform::HeadlessWebView& webOf(LoginController& login) {
        return static_cast<platform::HeadlessWebView&>(*login.tempWebView());
    }

    std::unique_ptr<sampleserver::SampleServer> server;
    std::vector<std::string> shoutsSent;
};

// mPostShout marks the shout as pending. It is set by the link, stays set through both sign-ins
// and is cleared once the server has taken the text.
TEST_F(SocialPageOnServer, AShoutGoesThroughTheSignInAndTheOAuthDetourAndIsPostedOnce) {
    // Not signed in: the sign-in prompt, then the web sign-in page.
    EXPECT_FALSE(page->simulatePageLoad("http://appsurl/shout"));
    EXPECT_TRUE(screen->mPostShout);
    auto prompt = alert();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->message(), ZVLocalizedString("LoginDialogueMsgForShout"));
    // Button 1 goes on to the sign-in; closeAlerts() dismisses with button 0.
    prompt->pressButtonAtIndex(1);
    auto* login = dynamic_cast<LoginController*>(presented());
    ASSERT_NE(login, nullptr);
    // The screen is the login page's delegate, which lets it resume the pending shout when the
    // sign-in ends.
    EXPECT_EQ(login->mDelegate, screen.get());
    loop->drain();

    // The form's answer redirects with "code=": the page closes once that page has loaded.
    browse(webOf(*login), server->domainURL() + "login/" + server->publication().netId, "POST");
    // Half a second is enough for the page to close but falls short of the 2 s delay, so nothing
    // is presented in between.
    wait(0.5);
    EXPECT_EQ(presented(), nullptr);

    // Signed in now: the posting screen comes back 2 s later.
    wait(2.1);
    auto* posting = dynamic_cast<ZVPostingViewController*>(presented());
    ASSERT_NE(posting, nullptr);
    posting->postTextView->beginEditing();
    // An apostrophe, double quotes and a closing script tag would each break a carelessly built
    // script or form body; the comparison with socialPosts() below shows the text arriving
    // unchanged.
    posting->postTextView->insertText("Harbour's \"fog\" </script>");
    posting->postComment();
    wait(0.5);
    EXPECT_TRUE(server->socialPosts().empty()) << "Twitter wants its sign-in first";
    EXPECT_TRUE(screen->mPostShout);
    EXPECT_EQ(alert(), nullptr);

    // The OAuth page opens 2 s later; its redirect to the callback closes it and posts again.
    wait(2.1);
    auto* twitter = dynamic_cast<TwitterController*>(presented());
    ASSERT_NE(twitter, nullptr);
    const std::string authorize = twitter->webView->request().url.absoluteString();
    EXPECT_EQ(authorize, server->rootURL() + "/oauth/authorize?oauth_token=sample-request-token");
    browse(static_cast<platform::HeadlessWebView&>(*twitter->webView), authorize);
    wait(0.5);
    EXPECT_EQ(presented(), nullptr);
    EXPECT_EQ(server->socialPosts(), std::vector<std::string>{"shout: Harbour's \"fog\" </script>"});
    // Two sends, one post: the first was answered with the OAuth address, the second was taken.
    EXPECT_EQ(shoutsSent, (std::vector<std::string>(2, "Harbour's \"fog\" </script>")));
    auto done = alert();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->title(), ZVLocalizedString("ShoutsTitle"));
    EXPECT_FALSE(screen->mPostShout);
}

// The Twitter page is opened directly, without a shout. As the denied answer brings no full
// callback, the page stays until cancel(), and the 3 s wait outlasts the 2 s delay to show that
// nothing is reopened or posted.
TEST_F(SocialPageOnServer, ADeniedOAuthLeavesThePageOpenUntilCancelled) {
    screen->showTwitterController(platform::UrlRequest(platform::Url(server->rootURL() + "/oauth/authorize?denied=1")));
    auto* twitter = dynamic_cast<TwitterController*>(presented());
    ASSERT_NE(twitter, nullptr);
    browse(static_cast<platform::HeadlessWebView&>(*twitter->webView), server->rootURL() + "/oauth/authorize?denied=1");
    wait(1);
    EXPECT_EQ(presented(), twitter);
    twitter->cancel();
    wait(3);
    EXPECT_EQ(presented(), nullptr);
    EXPECT_TRUE(shoutsSent.empty());
}

TEST_F(SocialPage, LinksOfThePage) {
    struct Case {
        const char* name;
        std::string url;
        platform::NavigationType type;
        bool loads;
        bool offersShout;
        bool opensLocation;
    };
    page->setScriptAnswer("isUserLoggedIn", "");
    // The "yes" stands for a signed-in user, so a shout link leads straight to the posting screen
    // and not to the prompt.
    page->setScriptAnswerForPattern("^isUserLoggedIn\\(", "yes");
    const std::vector<Case> cases{
        {"a shout link", "http://appsurl/shout", platform::NavigationType::LinkClicked, false, true, false},
        {"a shout by script", "http://appsurl/shout?x=1", platform::NavigationType::Other, false, true, false},
        {"a location link", "http://host/6.0/php_json/location/40374", platform::NavigationType::LinkClicked, false, false, true},
        {"a form is simply allowed", "http://host/form", platform::NavigationType::FormSubmitted, true, false, false},
        {"about:blank", "about:blank", platform::NavigationType::Other, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps an earlier case's log lines out of the check below.
        platform::LogCapture log;
        EXPECT_EQ(page->simulatePageLoad(c.url, c.type), c.loads);
        EXPECT_EQ(dynamic_cast<ZVPostingViewController*>(presented()) != nullptr, c.offersShout);
        auto* general = dynamic_cast<ZVViewController*>(presented());
        // The title tells the location page from other template screens; with nothing presented
        // the expression is simply false.
        EXPECT_EQ(general && general->title() == "I read it here", c.opensLocation);
        // The router knows these for the community page's own: it names none of them unknown.
        EXPECT_FALSE(log.contains("unknown command"));
        // A leftover screen or a pending shout would leak into the next case, since a page load
        // offers a pending shout again.
        if (presented()) {
            nav->dismissViewController(false);
            loop->drain();
        }
        screen->mPostShout = false;
    }
}

TEST_F(SocialPage, EveryShoutAnswerIsToldAndAShoutNotTakenKeepsItsText) {
    platform::Bundle::main().setInfoValue("ZVTwitterOAuthHost", "auth.example.test");
    ZVBuildSetting::reloadAll();
    const std::string typed = "Seals on the north pier";
    struct Case {
        const char* name;
        std::string answer;
        std::string titleKey, messageKey;  // the alert's words ("" when none is shown)
        bool signInOpens;
        bool kept;  // the next Shout offers the typed text
    };
    // The host must be compared as a host: the third answer holds the configured name, but in the
    // query of an address elsewhere, and is refused with an alert. The second has line breaks
    // around it, which are trimmed before it is opened.
    const std::vector<Case> cases{
        {"success", R"({"status":"success","posted":"shout"})", "ShoutsTitle", "ShoutsMsg", false, false},
        {"the Twitter sign-in first", "\n https://auth.example.test/oauth/authorize?oauth_token=t\n", "", "", true, true},
        {"a sign-in address on another host", "https://evil.test/?u=auth.example.test/oauth", "LaunchSignInRefusedTitle",
         "LaunchSignInRefusedMsg", false, true},
        {"the server refused it (the page answers nothing)", "", "PostNotTakenTitle", "PostNotTakenMsg", false, true},
        {"the server's refusal passed on", R"({"status":"error","reason":"a post needs a text"})", "PostNotTakenTitle",
         "PostNotTakenMsg", false, true},
        {"an error page", "<html><h1>502 Bad Gateway</h1></html>", "PostNotTakenTitle", "PostNotTakenMsg", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page->clearScriptAnswers();
        page->setScriptAnswerForPattern("^isUserLoggedIn\\(", "yes");
        page->setScriptAnswerForPattern("^_shout\\(", c.answer);
        screen->postComment(typed);
        EXPECT_TRUE(socialtest::alertSays(alert(), c.titleKey, c.messageKey));
        EXPECT_EQ(screen->mPostShout, c.signInOpens);
        closeAlerts();
        // Passes the 2 s delay in every case, so the check below also shows that no sign-in page
        // opens late after the other answers.
        wait(2.1);
        auto* twitter = dynamic_cast<TwitterController*>(presented());
        EXPECT_EQ(twitter != nullptr, c.signInOpens);
        if (twitter) {
            EXPECT_EQ(twitter->webView->request().url.absoluteString(), "https://auth.example.test/oauth/authorize?oauth_token=t");
            twitter->cancel();
            loop->drain();
        }
        // The next Shout starts from the text typed when the page did not take it.
        screen->postShouts();
        auto* posting = dynamic_cast<ZVPostingViewController*>(presented());
        ASSERT_NE(posting, nullptr);
        // A shout has no suggested text from the page, so after a success the editor starts empty.
        EXPECT_EQ(posting->postTextView->text(), c.kept ? typed : "");
        posting->cancel();
        loop->drain();
        screen->mPostShout = false;
    }
    platform::Bundle::main().setInfoValue("ZVTwitterOAuthHost", "127.0.0.1:8089");
    ZVBuildSetting::reloadAll();
}

TEST_F(SocialPage, TheLocationLinkOpensTheGeneralPageWithTheDeviceLocation) {
    ZVUtilities::getAppDelegate().setLocationInfo("52.52,13.40");
    EXPECT_FALSE(page->simulatePageLoad("http://host/6.0/php_json/location/40374"));
    auto* general = dynamic_cast<ZVViewController*>(presented());
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->title(), "I read it here");
    // The location is added as a last path segment behind the link's own address.
    EXPECT_EQ(general->webRequest()->url.absoluteString(), "http://host/6.0/php_json/location/40374/52.52,13.40");
}

TEST_F(SocialPage, ACancelledShoutIsOfferedAgainAfterTheNextPageLoad) {
    page->setScriptAnswerForPattern("^isUserLoggedIn\\(", "yes");
    screen->postShouts();
    auto* posting = dynamic_cast<ZVPostingViewController*>(presented());
    ASSERT_NE(posting, nullptr);
    posting->cancel();
    wait(0.5);
    page->loadHTMLString("<html>again</html>", platform::Url());
    loop->drain();
    // The page load uses up the pending flag at once, although the editor appears 2 s later, so
    // one load leads to one offer.
    EXPECT_FALSE(screen->mPostShout);
    wait(2.1);
    EXPECT_NE(dynamic_cast<ZVPostingViewController*>(presented()), nullptr);
}

}  // namespace
