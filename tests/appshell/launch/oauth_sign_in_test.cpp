// The platform's OAuth sign-in page against the sample server: a content call answered 401 shows
// the page full screen with the device id in its request (never in the log), in the colour the app
// settings give, running the settings' script after every load of the sign-in site and nowhere
// else; the form's answer signs in and the launch goes on to the home page.

#include "launch_fixture.h"

#include "accounts/LoginWebViewController.h"
#include "appshell/ZVMainWindow.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toolbar.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "platform/HttpClient.h"
#include "platform/Regex.h"
#include "platform/ui/HeadlessWebView.h"
#include "support/TransferBody.h"

#include <regex>

namespace {

const char* const kToken = "tok-7f3a";
const char* const kScript = "document.body.dataset.signIn='ready'";

class OAuthSignInTest : public LaunchTest {
protected:
    // The sample server asks for a sign-in; the app settings give the page's look.
    void serveSignInRequired(const Json& oAuth) {
        auto settings = platform::parseJson(publication.tabletSettings);
        ASSERT_TRUE(settings);
        (*settings)["auth"] = Json{{"oAuth", oAuth}};
        publication.tabletSettings = settings->dump();
        startServer();
        server->requireSignIn(server->rootURL() + "/oauth/sign-in", kToken);
        makeBundle();
        newProcess();
    }

    // The launch as far as the sign-in page.
    LoginWebViewController* launchToSignInPage() {
        launch();
        if (!runUntil([this] { return delegate().signInPage() != nullptr; }, 20)) return nullptr;
        settle();
        return dynamic_cast<LoginWebViewController*>(delegate().signInPage().get());
    }

    static platform::HeadlessWebView* pageOf(LoginWebViewController& screen) {
        return dynamic_cast<platform::HeadlessWebView*>(screen.webView.get());
    }
    static size_t timesRun(const platform::WebView& page, const std::string& script) {
        size_t n = 0;
        for (const auto& ran : page.scriptHistory()) n += ran == script;
        return n;
    }
};

TEST_F(OAuthSignInTest, TheAnswerOfTheSignInFormLetsTheLaunchReachTheHomePage) {
    ASSERT_NO_FATAL_FAILURE(serveSignInRequired(Json{{"loginPagebackgroundColor", "32,64,128,1"}, {"loginPageJavascript", kScript}}));
    platform::LogCapture log;
    LoginWebViewController* screen = launchToSignInPage();
    ASSERT_TRUE(screen) << lastLines(log);
    EXPECT_EQ(delegate().window()->rootViewController(), screen);
    EXPECT_EQ(delegate().navController()->topViewController()->className(), "ZLSplashViewController")
        << "the launch stopped behind the page";

    // The page's request names this device; the log never does.
    const std::string signIn = server->rootURL() + "/oauth/sign-in";
    const std::string deviceId = UIDevice::deviceUniqueIdentifier();
    ASSERT_TRUE(screen->webRequest());
    EXPECT_EQ(screen->webRequest()->url.absoluteString(), signIn + "?device_id=" + deviceId);
    EXPECT_EQ(screen->oAuthUrlStr, signIn);
    EXPECT_EQ(screen->oAuthLandingUrlStr, signIn) << "no landing page in the settings: the sign-in page's";

    // Full screen below the status bar, both bars hidden, in the settings' colour.
    const platform::Rect window = delegate().window()->bounds();
    EXPECT_TRUE(screen->inAppBrowserTopToolBar->isHidden());
    EXPECT_TRUE(screen->inAppBrowserToolbar->isHidden());
    EXPECT_EQ(screen->webView->frame(), platform::Rect(0, 20, window.size.width, window.size.height - 20));
    const platform::Color blue = platform::Color::rgba(32 / 255.0, 64 / 255.0, 128 / 255.0, 1);
    EXPECT_EQ(screen->view().backgroundColor(), blue);
    EXPECT_EQ(screen->webView->backgroundColor(), blue);
    EXPECT_FALSE(screen->view().viewWithTag(99)) << "the loading spinner goes with the load";

    // The script runs after each load of the sign-in site, a redirect included, and not elsewhere.
    platform::HeadlessWebView* page = pageOf(*screen);
    ASSERT_TRUE(page);
    EXPECT_EQ(timesRun(*page, kScript), 1u);
    ASSERT_TRUE(page->simulatePageLoad(signIn + "?step=redirected", platform::NavigationType::Other));
    loop->drain();
    EXPECT_EQ(timesRun(*page, kScript), 2u);
    ASSERT_TRUE(page->simulatePageLoad("https://accounts.example.org/login", platform::NavigationType::LinkClicked));
    loop->drain();
    EXPECT_EQ(timesRun(*page, kScript), 2u);
    EXPECT_TRUE(log.contains("the sign-in script is not run in https://accounts.example.org:443"));

    // The form's answer: the page the server sends back hands over the token, then asks for a reset.
    platform::UrlRequest form = platform::UrlRequest::withString(signIn);
    form.httpMethod = "POST";
    form.httpBody = "user=ann&password=secret";
    const platform::HttpResult answer = platform::HttpClient::shared().send(form);
    ASSERT_EQ(answer.statusCode(), 200);
    std::vector<std::string> commands;
    const std::regex bridge(R"(http://appsurl/[^"]+)");
    for (auto it = std::sregex_iterator(transferBody(answer).begin(), transferBody(answer).end(), bridge); it != std::sregex_iterator(); ++it)
        commands.push_back(it->str());
    ASSERT_EQ(commands.size(), 2u) << transferBody(answer);
    ASSERT_TRUE(page->simulatePageLoad(signIn, platform::NavigationType::FormSubmitted));
    loop->drain();
    for (const std::string& command : commands) {
        EXPECT_FALSE(page->simulatePageLoad(command, platform::NavigationType::Other)) << command;
        loop->drain();
    }
    ASSERT_TRUE(runToHomePage()) << lastLines(log);
    settle();
    EXPECT_NE(delegate().window()->rootViewController(), screen) << "the home page replaced the sign-in page";
    bool passed = false;
    for (const auto& record : server->requests())
        passed = passed || (record.path.find("cache/cacheStatus/") != std::string::npos && record.bearerToken == kToken &&
                            record.status == 200);
    EXPECT_TRUE(passed) << "the cache status went with the token and passed the gate";

    for (const auto& line : log.lines()) EXPECT_EQ(line.find(deviceId), std::string::npos) << line;
}

TEST_F(OAuthSignInTest, TheBackgroundsTakeTheSettingsColourOrAreClearedByATextThatIsNoColour) {
    struct Case {
        const char* name;
        std::optional<Json> colour;
        std::optional<platform::Color> view;  // nullopt: cleared
        bool asTheInterfaceFileSetsIt;
    } cases[] = {
        {"four numbers", Json("255,0,0,0.5"), platform::Color::rgba(1, 0, 0, 0.5), false},
        {"three numbers", Json("255,0,0"), std::nullopt, false},
        {"five numbers", Json("1,2,3,4,5"), std::nullopt, false},
        {"not text", Json(12), std::nullopt, false},
        {"no setting", std::nullopt, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json oAuth = Json::object();
        if (c.colour) oAuth["loginPagebackgroundColor"] = *c.colour;
        ASSERT_NO_FATAL_FAILURE(serveSignInRequired(oAuth));
        LoginWebViewController* screen = launchToSignInPage();
        ASSERT_TRUE(screen);
        if (c.asTheInterfaceFileSetsIt) {
            LoginWebViewController untouched;
            EXPECT_EQ(screen->view().backgroundColor(), untouched.view().backgroundColor());
            EXPECT_EQ(screen->webView->backgroundColor(), untouched.webView->backgroundColor());
        } else {
            EXPECT_EQ(screen->view().backgroundColor(), c.view);
            EXPECT_EQ(screen->webView->backgroundColor(), c.view);
        }
        settle();
    }
}

TEST_F(OAuthSignInTest, BeforeSystemVersionSevenThePageStartsAtTheTopOfTheScreen) {
    newProcess();
    // The browser's own web view lies between its two 44-point bars; the page without them takes
    // their 88 points less the status bar's 20 from version 7 on.
    struct Case {
        const char* version;
        double y;
    } cases[] = {{"6.1", 0}, {"7.0", 20}, {"9.0", 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        platform::Application::shared().setSystemVersion(c.version);
        LoginWebViewController screen;
        screen.hideTopToolbar = screen.hideBottomToolbar = true;
        const platform::Rect bounds = screen.view().bounds();
        EXPECT_EQ(screen.webView->frame(), platform::Rect(0, c.y, bounds.size.width, bounds.size.height - c.y));
    }
}

}  // namespace
