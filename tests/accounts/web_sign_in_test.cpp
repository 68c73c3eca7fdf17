// The web sign-in against the local server: the status object and its workspace page, the
// page's commands and the alerts they open (by tag), the sign-in from the typed credentials to
// the app list, the sign-out's "splash_" keys, commands from other hosts, and bad status objects.

#include <gtest/gtest.h>

#include "support/ProcessState.h"
#include "support/SamplePublication.h"

#include "ViewerAccounts.h"
#include "accounts/ZVAppListScreen.h"
#include "accounts/ZVDynamicNetID_Controller_Webview.h"
#include "accounts/ZVViewerAccount.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVConstants.h"
#include "core/ZVLocalizedString.h"
#include "platform/Bundle.h"
#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/HeadlessWebView.h"
#include "platform/ui/Window.h"
#include "screens/ZVScreenFactory.h"

namespace {

using Controller = ZVDynamicNetID_Controller_Webview;

// Test double for the app list. It is a view controller, so the sign-in screen can present it, and
// a ZVAppListScreen, so it can be handed the apps; it shows nothing of them and keeps them for the
// test to read.
class WebSignInAppList : public platform::ViewController, public ZVAppListScreen {
public:
    using platform::ViewController::ViewController;
    // Replaces what was there, so `apps` holds the last list handed over and not a sum of several.
    void setNumberOfAppsArray(const std::vector<ZVAppInfo>& list) override { apps = list; }
    std::vector<ZVAppInfo> apps;
};

platform::UserDefaults& webSignInDefaults() { return platform::UserDefaults::standardUserDefaults(); }

// Drives the real sign-in screen of the shared app delegate against a local server. Much of what
// it touches is process-wide (keychain, defaults, bundle values, page policy), so SetUp puts it in
// a known state and TearDown puts it back. The main loop is manual: answers of the server take
// effect when a test pumps the loop, not on their own.
class WebSignIn : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Keychain::useFileBackend(true);
        zvtest::resetProcessState(loop, home);
        // A fatal assertion inside a helper leaves that helper alone. The wrapper ends SetUp as
        // well, so the lines below never use a server that did not start.
        ASSERT_NO_FATAL_FAILURE(zvtest::startSampleServer(server));
        // The address goes into the bundle first and the settings are reloaded after it, because
        // the reload is what picks up the new value. TearDown keeps the same order when it puts
        // the default back.
        platform::Bundle::main().setInfoValue("ZVWorkspaceServerURL", server->rootURL() + "/");
        ZVBuildSetting::reloadAll();
        ZVDomainURL = server->domainURL();
        const std::string root = server->rootURL();
        // The prefix is compared with its closing slash: without it, a root ending in port 80
        // would also match a page on port 8089. The lambda holds its own copy of the root, so it
        // does not depend on the server object.
        platform::WebView::setOwnPagePolicy([root](const platform::Url& page) {
            return page.absoluteString().rfind(root + "/", 0) == 0;
        });
        // The maker keeps a second reference in `list`. It stays null until the app list screen is
        // asked for, which lets the tests read a null `list` as "the list was not opened".
        ZVScreenFactory::setViewerMakerForTesting(ZVViewerScreenKind::AppList, [this](const std::string& nib) {
            list = std::make_shared<WebSignInAppList>(nib);
            return list;
        });
        screen = Zelvo_IPadAppDelegate::sharedInstance().getDynamicController();
        ASSERT_TRUE(screen);
        // The launch request is counted here and goes no further, so a test sees how often an app
        // would have been started.
        screen->launchRequested = [this] { ++launches; };
        // Nothing opens the screen: the test shows it as a window's content.
        window = std::make_shared<platform::Window>();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        // The capture starts last, so the tests search their own lines and not those of the
        // set-up.
        log = std::make_unique<platform::LogCapture>();
    }
    // GoogleTest calls this also when SetUp failed, and resetting pointers that are still null
    // does no harm. The window goes before the screen it shows, and the process state is released
    // once the window, the screen and the server are gone.
    void TearDown() override {
        log.reset();
        platform::WebView::setOwnPagePolicy(nullptr);
        platform::Bundle::main().setInfoValue("ZVWorkspaceServerURL", "http://127.0.0.1:8089/");
        ZVBuildSetting::reloadAll();
        window.reset();
        screen.reset();
        server.reset();
        zvtest::releaseProcessState();
    }
    // The workspace page shown, as a user would have it after the status object.
    void openWorkspace() {
        // The request runs in the background, so the loop is pumped until the screen reports that
        // it has ended. A request that does not end fails the assertion instead of letting the
        // test go on with half a state.
        screen->loadRequest();
        ASSERT_TRUE(loop->runUntil([&] { return !screen->isRequesting(); }, 20));
        ASSERT_EQ(screen->workspaceHomeURL(), server->rootURL() + "/workspace/");
        ASSERT_EQ(screen->webview->request().url.absoluteString(), server->rootURL() + "/workspace/");
    }
    // The cast is unchecked and relies on the screen's web view being the headless one, whose page
    // loads a test can simulate.
    platform::HeadlessWebView& page() { return static_cast<platform::HeadlessWebView&>(*screen->webview); }
    // The page loads `url` as a link; answers whether the load went ahead.
    bool follow(const std::string& url) { return page().simulatePageLoad(url); }
    // Answers the last of the visible alerts, or null when there is none, so callers check the
    // result before they use it.
    static std::shared_ptr<platform::AlertView> alert() {
        auto alerts = platform::AlertView::visibleAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }
    // Asks for the visible alerts anew after each press, because a press may open another alert.
    // The loop ends only if button 0 closes the alert it belongs to.
    static void closeAlerts() {
        while (auto shown = alert()) shown->pressButtonAtIndex(0);
    }
    // Signs in the way a user does: the page's command, the form, the button, then the wait for
    // the answer. It needs an account-free start, since with a stored user and password the same
    // command opens an alert with tag 0 instead of the form.
    void signInWith(const std::string& user, const std::string& password) {
        ASSERT_FALSE(follow("http://appsurl/workspace/login?"));
        auto shown = alert();
        ASSERT_TRUE(shown);
        ASSERT_EQ(shown->tag(), Controller::kSignInAlertTag);
        ASSERT_EQ(shown->alertViewStyle(), platform::AlertViewStyle::LoginAndPasswordInput);
        // Field 0 is the user name and field 1 the password. Both are filled before button 1 is
        // pressed, because the press sends what the fields hold at that moment.
        shown->setTextFieldTextAtIndex(0, user);
        shown->setTextFieldTextAtIndex(1, password);
        shown->pressButtonAtIndex(1);
        ASSERT_TRUE(loop->runUntil([&] { return !screen->isRequesting(); }, 20));
        // Runs what the end of the request left queued on the loop, so that callers look at the
        // outcome and not at a state in between.
        loop->drain();
    }
    // Compares the whole path and ignores the method, and returns copies in the order the server
    // recorded them. Tests use the size as a count since the server started, not since the last
    // call.
    std::vector<sampleserver::RequestRecord> requestsTo(const std::string& path) const {
        std::vector<sampleserver::RequestRecord> found;
        for (const auto& r : server->requests())
            if (r.path == path) found.push_back(r);
        return found;
    }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    std::unique_ptr<sampleserver::SampleServer> server;
    std::shared_ptr<Controller> screen;
    std::shared_ptr<platform::Window> window;
    // Null until the screen opens the app list. Tests reset it before a further sign-in to tell a
    // new list from the earlier one.
    std::shared_ptr<WebSignInAppList> list;
    // Held by pointer so that a test can start a fresh capture between its cases.
    std::unique_ptr<platform::LogCapture> log;
    int launches = 0;
};

TEST_F(WebSignIn, TheStatusObjectNamesTheWorkspacePage) {
    openWorkspace();
    ASSERT_EQ(requestsTo("/4.0/cache/statusObject/42275").size(), 1u);
    EXPECT_TRUE(log->contains("---> workspace home url:"));
    // The delegate keeps one screen.
    EXPECT_EQ(Zelvo_IPadAppDelegate::sharedInstance().getDynamicController(), screen);
}

// Whatever is wrong with the status object, the screen ends its request, logs a line and leaves
// both the home address and the web view's request empty. The workspace is not opened beforehand,
// as a home address from a good answer would blur that check.
TEST_F(WebSignIn, ABadStatusObjectLoadsNothing) {
    struct Case {
        const char* name;
        sampleserver::RouteKnob knob;
        const char* line;
    };
    // The first three answers arrive but hold no usable "home": no JSON, a near miss of the key,
    // and a script address. The last two fail before there is a body to read. The script case has
    // the raw string delimiter "j" because its text contains a parenthesis followed by a quote,
    // which would end a plain raw string early.
    const Case cases[] = {
        {"no JSON", {.method = "GET", .path = "/4.0/cache/statusObject/42275", .body = "<html>down</html>"}, "names no workspace page"},
        {"no home", {.method = "GET", .path = "/4.0/cache/statusObject/42275", .body = R"({"homes":"x"})"}, "names no workspace page"},
        {"not a web address", {.method = "GET", .path = "/4.0/cache/statusObject/42275", .body = R"j({"home":"javascript:alert(1)"})j"},
         "names no workspace page"},
        {"server error", {.method = "GET", .path = "/4.0/cache/statusObject/42275", .status = 500}, "---> connection error..."},
        {"dropped", {.method = "GET", .path = "/4.0/cache/statusObject/42275", .drop = true}, "---> connection error..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->clearRouteKnobs();
        server->addRouteKnob(c.knob);
        // Several cases expect the same text. With a new capture, a line logged by the previous
        // case cannot satisfy this one.
        log = std::make_unique<platform::LogCapture>();
        screen->loadRequest();
        ASSERT_TRUE(loop->runUntil([&] { return !screen->isRequesting(); }, 20));
        EXPECT_TRUE(log->contains(c.line));
        EXPECT_TRUE(screen->workspaceHomeURL().empty());
        EXPECT_EQ(page().request().url.absoluteString(), "");
    }
}

TEST_F(WebSignIn, CommandsOpenTheirAlertsByTag) {
    openWorkspace();
    struct Case {
        const char* name;
        // Puts the stored account in the state the case needs; it runs after the credentials were
        // cleared.
        std::function<void()> before;
        const char* url;
        int tag;  // -1: no alert
        // An empty title means that the title is not compared.
        const char* title;
        platform::AlertViewStyle style;
    };
    const auto none = [] {};
    const auto stored = [] { ZVViewerAccount::storeCredentials("publisher@zelvo.test", "pw"); };
    const auto userOnly = [] { ZVViewerAccount::storeCredentials("publisher@zelvo.test", ""); };
    // Tag 100 is the sign-in form, 200 the quick access form, 300 the sign-out and "no account"
    // alerts, and 0 the remaining messages. A user name with an empty password counts as not
    // signed in and gets the form. The id "..%2F1" decodes to "../1", which is no network id, and
    // is answered like the empty one.
    const Case cases[] = {
        {"quick access", none, "http://appsurl/workspace/quickAccess", 200, "EnternetID", platform::AlertViewStyle::PlainTextInput},
        {"sign-in, nothing stored", none, "http://appsurl/workspace/login?", 100, "Username_and_Password",
         platform::AlertViewStyle::LoginAndPasswordInput},
        {"sign-in, password empty", userOnly, "http://appsurl/workspace/login?", 100, "Username_and_Password",
         platform::AlertViewStyle::LoginAndPasswordInput},
        {"sign-in, signed in", stored, "http://appsurl/workspace/login?", 0, "", platform::AlertViewStyle::Default},
        {"sign-out, signed in", stored, "http://appsurl/workspace/logout?", 300, "", platform::AlertViewStyle::Default},
        {"sign-out, nothing stored", none, "http://appsurl/workspace/logout?", -1, "", platform::AlertViewStyle::Default},
        {"apps, nothing stored", none, "http://appsurl/workspace/listOfApps", 300, "", platform::AlertViewStyle::Default},
        {"navigate without an id", none, "http://appsurl/workspace/navigate?netid=", 0, "", platform::AlertViewStyle::Default},
        {"navigate to a path", none, "http://appsurl/workspace/navigate?netid=..%2F1", 0, "", platform::AlertViewStyle::Default},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Alerts are closed before the account is prepared, so nothing a button sets off can
        // change the account, and alert() cannot return one from the previous case.
        closeAlerts();
        ZVViewerAccount::clearCredentials();
        c.before();
        EXPECT_FALSE(follow(c.url));  // a command never loads
        auto shown = alert();
        if (c.tag < 0) {
            EXPECT_FALSE(shown);
            continue;
        }
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->tag(), c.tag);
        if (*c.title) {
            EXPECT_EQ(shown->title(), ZVLocalizedString(c.title));
        }
        EXPECT_EQ(shown->alertViewStyle(), c.style);
    }
    closeAlerts();
    // Neither the refused ids nor closing the quick access form may have started an app.
    EXPECT_EQ(launches, 0);
    // Other addresses load as pages.
    EXPECT_TRUE(follow(server->rootURL() + "/terms-of-service/"));
}

TEST_F(WebSignIn, ANetworkIdRunsThatApp) {
    openWorkspace();
    // Set beforehand so that its absence after the launch shows that the launch removed it.
    webSignInDefaults().setBool(true, "CatDownloaded");
    EXPECT_FALSE(follow("http://appsurl/workspace/navigate?netid=40374"));
    EXPECT_EQ(launches, 1);
    EXPECT_EQ(webSignInDefaults().stringForKey("Dynamic_netId").value_or(""), "40374");
    // The fallback "x" tells a missing key from an empty one: the launch must have written an
    // empty string, and a missing key would read as "x" and fail.
    EXPECT_EQ(webSignInDefaults().stringForKey("threetap").value_or("x"), "");
    EXPECT_FALSE(webSignInDefaults().objectForKey("CatDownloaded"));
    // Typed in the quick-access alert.
    follow(server->rootURL() + "/workspace/");
    ASSERT_FALSE(follow("http://appsurl/workspace/quickAccess"));
    auto shown = alert();
    ASSERT_TRUE(shown);
    shown->setTextFieldTextAtIndex(0, "123");
    shown->pressButtonAtIndex(1);
    // The count runs on from the first launch, so 2 means that the typed id started exactly one
    // more, and its id replaces the stored one.
    EXPECT_EQ(launches, 2);
    EXPECT_EQ(webSignInDefaults().stringForKey("Dynamic_netId").value_or(""), "123");
}

TEST_F(WebSignIn, CommandsFromAnotherHostAreRefused) {
    openWorkspace();
    // A page of another host (the outside site of a link) asks for the commands.
    platform::WebView::setOwnPagePolicy([](const platform::Url&) { return true; });
    // The foreign page has to be the current one before the commands are tried, because the
    // refusal depends on the page that asks and not on the address it asks for.
    ASSERT_TRUE(follow("http://127.0.0.2:9/elsewhere.html"));
    // The same address starts an app when the workspace page asks for it, so the asking page is
    // the only difference here.
    EXPECT_FALSE(follow("http://appsurl/workspace/navigate?netid=40374"));
    EXPECT_FALSE(follow("http://appsurl/workspace/quickAccess"));
    EXPECT_FALSE(alert());
    EXPECT_EQ(launches, 0);
    // The view's declared rule (the workspace page's host alone) refuses them before the screen.
    EXPECT_TRUE(log->contains("bridge call refused from a page that is not ours"));
}

TEST_F(WebSignIn, FromStatusObjectToTheAppList) {
    openWorkspace();
    signInWith(sampleserver::kSamplePublisherUser, sampleserver::kSamplePublisherPassword);
    const auto posts = requestsTo("/6.0/secure");
    ASSERT_EQ(posts.size(), 1u);
    // In a form body a bare "&" ends a field and a "+" is read as a space, so the check below
    // looks for them as %26 and %2B.
    EXPECT_EQ(posts[0].method, "POST");
    // The form is encoded: "&" and "+" of the password reach the server as typed.
    EXPECT_NE(posts[0].body.find("password=harbour%26read%2B1"), std::string::npos);
    ASSERT_TRUE(list);
    EXPECT_EQ(screen->presentedViewController(), list.get());
    ASSERT_EQ(list->apps.size(), 2u);
    // Indexes count up from 500, not from 0.
    EXPECT_EQ(list->apps[0].index, 500);
    EXPECT_FALSE(list->apps[0].appNetID.empty());
    EXPECT_FALSE(list->apps[0].iconURL.empty());
    // No record for the account without apps, and no account fields.
    EXPECT_TRUE(list->apps[0].accountName.empty());
    EXPECT_FALSE(webSignInDefaults().stringForKey("applistStr").value_or("").empty());
    // The password is in the keychain store, never in the defaults or the log.
    EXPECT_EQ(ZVViewerAccount::storedPassword(), sampleserver::kSamplePublisherPassword);
    // Searches the text of the whole defaults, whatever key might hold the password. The fragment
    // is a part of the password that form encoding leaves unchanged, so an encoded copy would be
    // found too.
    EXPECT_EQ(webSignInDefaults().dictionaryRepresentation().dump().find("harbour"), std::string::npos);
    for (const auto& line : log->lines()) {
        EXPECT_EQ(line.find("harbour"), std::string::npos) << line;
        EXPECT_EQ(line.find("u: "), std::string::npos) << line;
    }
    // Signed in, "My apps" signs in again with the stored pair.
    list.reset();
    // The first list is dismissed and its pointer dropped, so a non-null `list` at the end proves
    // that the second sign-in opened a new one.
    screen->dismissViewController(false);
    EXPECT_FALSE(follow("http://appsurl/workspace/listOfApps"));
    ASSERT_TRUE(loop->runUntil([&] { return !screen->isRequesting(); }, 20));
    // One post from the form and one from the stored pair, which was sent without asking the user
    // again.
    EXPECT_EQ(requestsTo("/6.0/secure").size(), 2u);
    EXPECT_TRUE(list);
}

// A refused password and an accepted account without apps end alike, with no stored account and no
// list; the alert's title tells them apart. That leaves the next pass the account-free start
// signInWith needs.
TEST_F(WebSignIn, RefusedAndEmptyAccountsClearTheCredentials) {
    struct Case {
        const char* user;
        const char* password;
        const char* title;
    };
    const Case cases[] = {
        {"publisher@zelvo.test", "wrong", "InvalidCredentials"},
        {sampleserver::kSampleEmptyUser, sampleserver::kSampleEmptyPassword, "Info"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        closeAlerts();
        openWorkspace();
        signInWith(c.user, c.password);
        auto shown = alert();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->title(), ZVLocalizedString(c.title));
        EXPECT_FALSE(ZVViewerAccount::hasStoredAccount());
        EXPECT_FALSE(list);
    }
    // Empty fields never reach the server.
    closeAlerts();
    // The cases above have already posted, so the check compares with this count and not with
    // zero.
    const size_t before = requestsTo("/6.0/secure").size();
    // Called directly, past the form. The password is filled in, so one empty field is enough to
    // be turned away.
    screen->loginWithUname("", "x");
    EXPECT_EQ(requestsTo("/6.0/secure").size(), before);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), ZVLocalizedString("InvalidCredentials"));
}

TEST_F(WebSignIn, AServerErrorPageIsNeverKeptAsTheList) {
    Zelvo_IPadAppDelegate::sharedInstance().setIsReachable(true);
    openWorkspace();
    server->addRouteKnob({.method = "POST", .path = "/6.0/secure", .status = 502, .body = "<html>bad gateway</html>",
                          .contentType = "text/html"});
    signInWith(sampleserver::kSamplePublisherUser, sampleserver::kSamplePublisherPassword);
    // Asks for the key itself: the error page must not leave even an empty list behind.
    EXPECT_FALSE(webSignInDefaults().objectForKey("applistStr"));
    EXPECT_FALSE(list);
    // The alert may come later than the end of the request, so the loop is pumped until one is
    // visible.
    ASSERT_TRUE(loop->runUntil([] { return !platform::AlertView::visibleAlerts().empty(); }, 5));
    EXPECT_EQ(alert()->title(), ZVLocalizedString("ServerFailedTitle"));
    EXPECT_NE(alert()->message().find("The sign-in: HTTP status 502"), std::string::npos) << alert()->message();
}

// "My apps" signs in with the stored account. Only an answer that reads as the service refusing
// the credentials empties it; a missing page, a server error, a page where the list was asked for,
// an answer cut short or a dropped connection are told as what they are, and the account stays.
TEST_F(WebSignIn, OnlyARefusalOfTheCredentialsEmptiesTheStoredAccount) {
    using sampleserver::RouteKnob;
    struct Case {
        const char* name;
        // Without a knob the server gives its own answer to the credentials.
        std::optional<RouteKnob> knob;
        const char* password;
        const char* titleKey;   // "" : no alert, the app list
        const char* detailHolds;
        bool accountStays;
    };
    // The page contains the word "error", as does one of the 200 answers below; that word alone
    // must not be taken for a refused password.
    const std::string page404 = "<html><body><h1>404 error</h1>page not found</body></html>";
    // In the "cut" case the body is 4000 blanks and "[]", 4002 bytes, of which 100 are sent. What
    // arrives is blank and ends too early, so it must be told as a broken-off answer and not as an
    // empty list.
    const Case cases[] = {
        {"404 page saying error", RouteKnob{.status = 404, .body = page404, .contentType = "text/html"},
         sampleserver::kSamplePublisherPassword, "ServerMissingTitle", "HTTP status 404", true},
        {"500", RouteKnob{.status = 500, .body = std::string("Internal error")}, sampleserver::kSamplePublisherPassword,
         "ServerFailedTitle", "HTTP status 500", true},
        {"200 page saying error", RouteKnob{.status = 200, .body = std::string("<html><body>error: maintenance</body></html>"),
                                            .contentType = "text/html"},
         sampleserver::kSamplePublisherPassword, "PARSE_ERROR", "an HTML page", true},
        {"cut", RouteKnob{.status = 200, .body = std::string(4000, ' ') + "[]", .bodyBytes = 100},
         sampleserver::kSamplePublisherPassword, "AnswerBrokeOffTitle", "broke off", true},
        {"dropped", RouteKnob{.drop = true}, sampleserver::kSamplePublisherPassword, "AnswerBrokeOffTitle", "broke off", true},
        {"refused credentials", std::nullopt, "wrong", "InvalidCredentials", "", false},
        {"good answer", std::nullopt, sampleserver::kSamplePublisherPassword, "", "", true},
    };
    Zelvo_IPadAppDelegate::sharedInstance().setIsReachable(true);
    openWorkspace();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closeAlerts();
        list.reset();
        // Only a case that opened the list leaves something presented, so the dismissal is
        // conditional and the cases do not depend on their order.
        if (screen->presentedViewController()) screen->dismissViewController(false);
        server->clearRouteKnobs();
        if (c.knob) {
            // The cases are constant and leave out the method and path, which are the same for all
            // of them; they are filled in on a copy.
            RouteKnob knob = *c.knob;
            knob.method = "POST";
            knob.path = "/6.0/secure";
            server->addRouteKnob(knob);
        }
        // Stored anew for each case, since a refusal empties the account. With a user and password
        // present, the command below signs in without showing the form.
        ZVViewerAccount::storeCredentials(sampleserver::kSamplePublisherUser, c.password);
        // A known earlier list. After a failed sign-in it must still be there unchanged, neither
        // overwritten nor removed.
        webSignInDefaults().setString("[]", "applistStr");
        EXPECT_FALSE(follow("http://appsurl/workspace/listOfApps"));
        ASSERT_TRUE(loop->runUntil([&] { return !screen->isRequesting(); }, 20));
        if (*c.titleKey) {
            ASSERT_TRUE(loop->runUntil([] { return !platform::AlertView::visibleAlerts().empty(); }, 5)) << "no alert";
            EXPECT_EQ(alert()->title(), ZVLocalizedString(c.titleKey)) << alert()->message();
            // For the refused credentials the expected detail is empty; an empty text is found in
            // any message, so that case checks the title alone.
            EXPECT_NE(alert()->message().find(c.detailHolds), std::string::npos) << alert()->message();
            EXPECT_FALSE(list);
            EXPECT_EQ(webSignInDefaults().stringForKey("applistStr"), "[]");
        } else {
            EXPECT_TRUE(list);
        }
        EXPECT_EQ(ZVViewerAccount::storedUserName(), c.accountStays ? sampleserver::kSamplePublisherUser : "");
        EXPECT_EQ(ZVViewerAccount::hasStoredAccount(), c.accountStays);
    }
}

TEST_F(WebSignIn, SigningOutRemovesEverySplashKey) {
    openWorkspace();
    ZVViewerAccount::storeCredentials("publisher@zelvo.test", "pw");
    // Three keys hold "splash_" at the start, in the middle and at the end, so the sign-out has to
    // match it anywhere in a key. "splash" lacks the underscore and must stay, as must "other".
    for (const char* key : {"splash_40374_portrait", "old_splash_x", "xsplash_", "splash", "other"}) webSignInDefaults().setString("v", key);
    ASSERT_FALSE(follow("http://appsurl/workspace/logout?"));
    auto question = alert();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->message(), "Do you want to log out ?");
    // Signing out waits for this answer; the command alone only asks the question.
    question->pressButtonWithTitle("Yes");
    EXPECT_FALSE(ZVViewerAccount::hasStoredAccount());
    for (const char* gone : {"splash_40374_portrait", "old_splash_x", "xsplash_"}) EXPECT_FALSE(webSignInDefaults().objectForKey(gone)) << gone;
    for (const char* kept : {"splash", "other"}) EXPECT_TRUE(webSignInDefaults().objectForKey(kept)) << kept;
    // A second alert, opened by the answer, confirms the sign-out.
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), ZVLocalizedString("LoggedOut"));
}

// Needs no fixture: the reader is a static function from text to a list, without screen or server.
TEST(WebSignInReader, ReadsOnlyTheAppsOfAccountsThatHaveSome) {
    // The first account has no apps and adds nothing. The second lists three entries: an app whose
    // id is a number, a string that is skipped, and an app with an empty id that is kept.
    const std::string text = R"([{"account_title":"Empty","applications":[]},
        {"account_title":"Press","user_id":"7","applications":[
          {"network_id":40374,"network_title":"News","base_url":"http://x/",
           "assets":{"ipad":{"standard":{"appicon":{"url":"http:\/\/i\/a.png"}}},
                     "ipad_ios7":{"retina":{"appicon":{"url":"http://i/b.png"}}},
                     "iphone5":{"retina":{"portrait":{"url":"http://i/p.png"}}}}},
          "not an app",
          {"network_id":"","network_title":"Untitled"}]}])";
    const auto apps = ZVDynamicNetID_Controller_Webview::createDataSourceFromJsonString(text);
    ASSERT_EQ(apps.size(), 2u);
    // The index follows the apps kept, not their place in the text: the skipped string takes none,
    // so the third entry gets 501.
    EXPECT_EQ(apps[0].index, 500);
    EXPECT_EQ(apps[0].appNetID, "40374");
    EXPECT_EQ(apps[0].appTitle, "News");
    // The raw string passes "\/" on to the JSON reader, which turns this escape into a plain
    // slash.
    EXPECT_EQ(apps[0].iconURL, "http://i/a.png");
    EXPECT_EQ(apps[0].portraiteSplashImageURL_iphone_5, "http://i/p.png");
    EXPECT_TRUE(apps[0].iconURL_ipad_ios7_retina.empty());  // no ios7 groups
    EXPECT_TRUE(apps[0].baseURL.empty());                   // no base addresses
    EXPECT_TRUE(apps[0].userID.empty());                    // no account fields
    EXPECT_EQ(apps[1].index, 501);
    EXPECT_TRUE(apps[1].appNetID.empty());
    // Text that is no JSON gives an empty list, the same result as an answer without apps.
    EXPECT_TRUE(ZVDynamicNetID_Controller_Webview::createDataSourceFromJsonString("no json").empty());
}

}  // namespace
