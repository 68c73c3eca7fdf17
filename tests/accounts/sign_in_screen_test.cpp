// The native sign-in and password-reset screens against the local server: the request as it
// arrives, success with the hand-over of the app list, refused credentials, empty fields, bad
// answers, "TryAgain", the showcase account, typed network ids, and a server whose certificate
// is not trusted.

#include <gtest/gtest.h>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "support/ProcessState.h"
#include "support/SamplePublication.h"

#include "ViewerAccounts.h"
#include "accounts/ZVAppListScreen.h"
#include "accounts/ZVDynamicNetID_Controller_Native.h"
#include "accounts/ZVForgotPassword_Controller_Native.h"
#include "accounts/ZVSignInRequest.h"
#include "accounts/ZVViewerAccount.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVConstants.h"
#include "core/ZVLocalizedString.h"
#include "networking/ZVDataSource.h"
#include "core/ZVUtilities.h"
#include "platform/Bundle.h"
#include "platform/FileUtil.h"
#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZVScreenFactory.h"

#include <atomic>
#include <thread>

namespace {

// Stands in for the app list screen: keeps what the sign-in hands it.
class FakeAppList : public platform::ViewController, public ZVAppListScreen {
public:
    using platform::ViewController::ViewController;
    std::string className() const override { return "FakeAppList"; }
    // Runs when the sign-in hands over an accepted list. The copy in apps lets tests look at it
    // after the request is over.
    void setNumberOfAppsArray(const std::vector<ZVAppInfo>& list) override { apps = list; }
    std::vector<ZVAppInfo> apps;
};

// Runs the real sign-in screen against a local sample server. SetUp starts the server, points the
// account addresses at it, registers a maker that records the app list screen, and puts the
// sign-in screen into a navigation controller. Tests type and sign in through signIn(), which
// turns the manual loop until the request ends, and then look at the server's records, the alerts,
// the defaults and the log.
class SignInScreen : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Keychain::useFileBackend(true);
        zvtest::resetProcessState(loop, home);
        // A fatal failure inside a helper returns from that helper alone. The macro stops SetUp
        // too, before the next line uses a server that did not start.
        ASSERT_NO_FATAL_FAILURE(zvtest::startSampleServer(server));
        pointAccountsAt(server->rootURL() + "/");
        // list is filled at the moment the sign-in asks for the app list screen, so a null list in
        // a test means that no hand-over took place.
        ZVScreenFactory::setViewerMakerForTesting(ZVViewerScreenKind::AppList, [this](const std::string& nib) {
            list = std::make_shared<FakeAppList>(nib);
            listNib = nib;
            return list;
        });
        screen = std::make_shared<ZVDynamicNetID_Controller_Native>("ZVDynamicNetID_Controller_Native_iPad");
        nav = std::make_shared<platform::NavigationController>(screen);
        screen->view();
        screen->viewDidLoad();
        // Capturing starts last, so the log text holds what the test does and not the set-up.
        log = std::make_unique<platform::LogCapture>();
    }
    void TearDown() override {
        log.reset();
        platform::Bundle::main().setInfoValue("ZVSignInBaseURL", "http://127.0.0.1:8089/");
        // A test that turns the viewer mode on can stop at a failed ASSERT before turning it off,
        // so it is turned off here as well.
        platform::Bundle::main().setInfoValue("viewerMode", false);
        // The settings take up the changed bundle values on a reload, so this has to follow the
        // setInfoValue calls.
        ZVBuildSetting::reloadAll();
        nav.reset();
        screen.reset();
        server.reset();
        zvtest::releaseProcessState();
    }
    // Moves the sign-in and site addresses to the given base, while the domain, PNS and resource
    // addresses stay with the sample server whatever the base is. The certificate test uses this
    // to send just the account traffic elsewhere.
    void pointAccountsAt(const std::string& base) {
        platform::Bundle::main().setInfoValue("ZVSignInBaseURL", base);
        platform::Bundle::main().setInfoValue("ZVCMSSiteURL", base);
        ZVBuildSetting::reloadAll();
        // Assigned after reloadAll, so that the reload cannot put build values back over the
        // server's addresses.
        ZVDomainURL = server->domainURL();
        ZVBasePNSURL = server->pnsURL();
        ZVBaseResourceURL = server->resourceURL();
    }
    // Goes through the same fields and login() call as the user, then waits. With input that sends
    // nothing, isRequesting() is already false and the wait ends at once.
    void signIn(const std::string& user, const std::string& password) {
        screen->usernameField->setText(user);
        screen->passwordField->setText(password);
        screen->login();
        finish();
    }
    // The ASSERT returns from this helper alone, so after a timeout the calling test goes on to
    // its own checks.
    void finish() { ASSERT_TRUE(loop->runUntil([&] { return !screen->isRequesting(); }, 20)); }
    // Matches a part of the path, so a request to "/5.0/secure/index" and one to the domain's own
    // sign-in address would both be counted.
    std::vector<sampleserver::RequestRecord> signInRequests() const {
        std::vector<sampleserver::RequestRecord> found;
        for (const auto& r : server->requests())
            if (r.path.find("secure/index") != std::string::npos) found.push_back(r);
        return found;
    }
    // Gives the last of the visible alerts, or null when there is none, which is why tests assert
    // on it before reading its title.
    static std::shared_ptr<platform::AlertView> alert() {
        auto alerts = platform::AlertView::visibleAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }
    static platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    std::unique_ptr<sampleserver::SampleServer> server;
    std::shared_ptr<ZVDynamicNetID_Controller_Native> screen;
    std::shared_ptr<platform::NavigationController> nav;
    std::shared_ptr<FakeAppList> list;
    // Kept apart from the screen because the nib name is what tells the tablet's list from the
    // phone's.
    std::string listNib;
    std::unique_ptr<platform::LogCapture> log;
    // Each line ends in a newline, so a search cannot match across the end of one line and the
    // start of the next.
    std::string logText() const {
        std::string all;
        for (const auto& line : log->lines()) all += line + "\n";
        return all;
    }
};

// The account service's answer as the download gate hands it to the sign-in.
ZVJudgedAnswer signInAnswer(int status, const std::string& text) {
    // Builds the result in memory and passes it through the same judging step as an app list
    // download, so any status and body can be tried without a server.
    platform::HttpResult result;
    result.response = platform::UrlResponse(platform::Url("http://127.0.0.1:8089/5.0/secure/index"), status, {});
    result.setBody(text);
    return ZVDownloadGate::judgeResult(ZVDownloadKind::AppList, std::move(result));
}

TEST(SignInAnswer, ValidListsSignInWhateverTheirTitlesSay) {
    using Kind = ZVSignInAnswerKind;
    struct Case {
        int status;
        const char* text;
        Kind kind;
    };
    // The word "error" decides nothing by itself. Inside a title of a valid list it still signs
    // in; as plain text or a JSON "error" object it means refused credentials; in an HTML page it
    // is a failure, even with status 401. Status counts too: "Internal error" with 500 is a
    // failure, and an empty body is Empty with 200 but Failure with 302.
    const Case cases[] = {
        {200, R"([{"account_title":"A","applications":[{"network_id":"1","network_title":"error news"}]}])", Kind::AppList},
        {200, "[]", Kind::AppList},
        {200, R"({"a":{"account_title":"A"}})", Kind::AppList},
        {200, "", Kind::Empty},
        {200, "error: wrong password", Kind::InvalidCredentials},
        {401, "error", Kind::InvalidCredentials},
        {403, "{\"error\":\"refused\"}", Kind::InvalidCredentials},
        {200, "{\"error\":\"wrong password\"}", Kind::InvalidCredentials},
        {200, "<html><body>error: maintenance</body></html>", Kind::Failure},
        {401, "<html><body>401 error: sign in first</body></html>", Kind::Failure},
        {404, "<html><body>404 error: page not found</body></html>", Kind::Failure},
        {414, "<html><body>error: URI too long</body></html>", Kind::Failure},
        {500, "Internal error", Kind::Failure},
        {200, "<html><body>Maintenance</body></html>", Kind::Failure},
        {200, "[{\"broken\":", Kind::Failure},
        {302, "", Kind::Failure},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZVSignInAnswerKindOf(signInAnswer(c.status, c.text)), c.kind) << c.status << " " << c.text;
}

TEST_F(SignInScreen, RequestArrivesAsAFormAndTheListIsHandedToTheAppListScreen) {
    signIn(sampleserver::kSamplePublisherUser, sampleserver::kSamplePublisherPassword);
    const auto requests = signInRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/5.0/secure/index");
    EXPECT_EQ(requests[0].query, "device=ios_tablet");
    EXPECT_EQ(requests[0].header("Accept"), "application/xml");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
    // The sample password holds "&" and "+", so this shows that both arrive as %26 and %2B within
    // one field.
    EXPECT_EQ(requests[0].body, "username=publisher%40zelvo.test&password=harbour%26read%2B1");
    EXPECT_EQ(requests[0].header("Content-Length"), std::to_string(requests[0].body.size()));

    ASSERT_TRUE(list);
    EXPECT_EQ(listNib, "ZVListViewController");
    ASSERT_EQ(list->apps.size(), 3u);
    EXPECT_EQ(list->apps[0].index, 500);
    EXPECT_EQ(list->apps[0].appNetID, zvtest::samplePublication().netId);
    EXPECT_EQ(list->apps[2].accountName, "Quiet Press");
    // Compares addresses: the screen on top must be the very object the maker returned, not merely
    // one of the same kind.
    EXPECT_EQ(nav->topViewController(), list.get());
    // The answer is kept as text under "applistStr", and it must still be recognised as an app
    // list when read back.
    EXPECT_TRUE(ZVDataSource::isAppListAnswer(defaults().stringForKey("applistStr").value_or("")));
    EXPECT_EQ(defaults().stringForKey("uname"), sampleserver::kSamplePublisherUser);
    EXPECT_EQ(ZVViewerAccount::storedPassword(), sampleserver::kSamplePublisherPassword);
    // The screen has to take touches again after a success too, since the user can come back to it
    // from the list.
    EXPECT_TRUE(screen->view().isUserInteractionEnabled());
}

TEST_F(SignInScreen, NoLogLineAndNoDefaultsFileHoldsThePassword) {
    signIn(sampleserver::kSamplePublisherUser, sampleserver::kSamplePublisherPassword);
    // Had the sign-in failed, a missing password would prove nothing, so success is required
    // first.
    ASSERT_TRUE(list);
    defaults().synchronize();
    const auto file = platform::readFile(defaults().filePath());
    ASSERT_TRUE(file);
    // Looks for the password as typed and for the start of its encoded form, which is how it would
    // appear if the request body were logged.
    for (const std::string& secret : {std::string(sampleserver::kSamplePublisherPassword), std::string("harbour%26read")}) {
        EXPECT_EQ(file->find(secret), std::string::npos) << secret;
        EXPECT_EQ(logText().find(secret), std::string::npos) << secret;
    }
}

TEST_F(SignInScreen, PhoneSignsInOnThePhonePathAndGetsThePhoneList) {
    // Set after the screen was built with the tablet's nib, so the kind must be read when the
    // request is made and not when the screen is created.
    platform::Application::shared().setDeviceKind(platform::DeviceKind::Phone);
    signIn(sampleserver::kSamplePublisherUser, sampleserver::kSamplePublisherPassword);
    // Put back before the ASSERT, which could otherwise leave the test with the phone kind still
    // set.
    platform::Application::shared().setDeviceKind(platform::DeviceKind::Tablet);
    ASSERT_EQ(signInRequests().size(), 1u);
    EXPECT_EQ(signInRequests()[0].query, "device=ios_smartphone");
    EXPECT_EQ(listNib, "ZVListViewController_iPhone");
}

TEST_F(SignInScreen, RefusedCredentialsEmptyTheStoredAccountAndKeepTheLastList) {
    // Stands for the list of an earlier sign-in. It is checked below because a refusal empties the
    // account but must leave this alone.
    defaults().setString("[]", "applistStr");
    signIn(sampleserver::kSamplePublisherUser, "wrong");
    EXPECT_FALSE(list);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), ZVLocalizedString("InvalidCredentials"));
    EXPECT_TRUE(screen->alertShowing);
    // The name is stored as an empty string here, whereas a sign-in that was never sent leaves no
    // "uname" entry at all.
    EXPECT_EQ(defaults().stringForKey("uname"), "");
    EXPECT_EQ(ZVViewerAccount::storedPassword(), "");
    EXPECT_EQ(defaults().stringForKey("applistStr"), "[]");
    alert()->pressButtonAtIndex(0);
    EXPECT_FALSE(screen->alertShowing);
}

TEST_F(SignInScreen, EmptyFieldsSendNothing) {
    // One empty field is enough to hold the request back: the user name is filled in here.
    signIn("someone@example.com", "");
    EXPECT_TRUE(signInRequests().empty());
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), ZVLocalizedString("Please_check_your_login_information_and_try_again"));
    EXPECT_FALSE(defaults().objectForKey("uname")) << "nothing typed is kept before the service accepts it";
}

// Whatever goes wrong, the typed account is not kept: only an accepted sign-in stores it.
// A server that fails, answers something that is no app list, or drops the connection, while the
// network is up: nothing is stored, the screen stays usable, and an alert names what failed (the
// no-connection alert is only for a device that is offline).
TEST_F(SignInScreen, BadAnswersLeaveTheScreenUsableAndStoreNothing) {
    struct Case {
        int status;
        const char* body;
        bool drop;
        const char* titleKey;
        const char* detailHolds;
    };
    // Each row pairs what the server does with the alert it must lead to. A page saying "error"
    // with status 200 is a parse error, not refused credentials. In the last row the server drops
    // the connection, so its status 0 is a placeholder that is not sent.
    const Case cases[] = {{500, "Internal Server Error", false, "ServerFailedTitle", "HTTP status 500"},
                          {200, "<html>down</html>", false, "PARSE_ERROR", "an HTML page"},
                          {200, "<html><body>error: maintenance</body></html>", false, "PARSE_ERROR", "an HTML page"},
                          {200, "", false, "PARSE_ERROR", "an empty answer"},
                          {200, "[{\"x\":", false, "PARSE_ERROR", "an HTML page"},  // served as text/html
                          {404, "<html><body>404 error: page not found</body></html>", false, "ServerMissingTitle",
                           "HTTP status 404"},
                          {414, "<html><body>error</body></html>", false, "RequestRefusedTitle", "HTTP status 414 (URI too long)"},
                          {0, "", true, "AnswerBrokeOffTitle", "the answer broke off"}};
    Zelvo_IPadAppDelegate::sharedInstance().setIsReachable(true);
    for (const Case& c : cases) {
        // A knob added without a times limit would still stand in the next pass, so the last row's
        // answer is taken away first.
        server->clearRouteKnobs();
        // Status 0 becomes nullopt, which leaves the knob without a status of its own; the other
        // rows set theirs.
        sampleserver::RouteKnob knob{.method = "POST", .path = "/5.0/secure/index", .status = c.status ? std::optional(c.status) : std::nullopt};
        if (!c.drop) knob.body = std::string(c.body);
        knob.contentType = "text/html";
        knob.drop = c.drop;
        server->addRouteKnob(knob);
        // Set again in each pass, so that a row that overwrote the list cannot affect the check of
        // the next one.
        defaults().setString("[]", "applistStr");
        signIn(sampleserver::kSamplePublisherUser, sampleserver::kSamplePublisherPassword);
        EXPECT_FALSE(list) << c.body;
        EXPECT_EQ(defaults().stringForKey("applistStr"), "[]") << c.body;
        EXPECT_TRUE(screen->view().isUserInteractionEnabled()) << c.body;
        EXPECT_FALSE(defaults().objectForKey("uname")) << c.body;
        EXPECT_EQ(ZVViewerAccount::storedPassword(), "") << c.body;
        // The alert is made a loop turn after the answer, so signIn() can return before it is
        // visible.
        ASSERT_TRUE(loop->runUntil([] { return !platform::AlertView::visibleAlerts().empty(); }, 5)) << c.body << ": no alert";
        EXPECT_EQ(alert()->title(), ZVLocalizedString(c.titleKey)) << c.body;
        EXPECT_NE(alert()->message().find("The sign-in: "), std::string::npos) << alert()->message();
        EXPECT_NE(alert()->message().find(c.detailHolds), std::string::npos) << alert()->message();
        EXPECT_EQ(alert()->tag(), 321);
        alert()->pressButtonAtIndex(0);
        // Runs what closing the alert may have queued, so that it does not fall into the next
        // row's sign-in.
        loop->drain();
    }
}

// A page that is missing is no refused password: the stored account stays.
TEST_F(SignInScreen, AMissingSignInPageThatSaysErrorKeepsTheStoredAccount) {
    Zelvo_IPadAppDelegate::sharedInstance().setIsReachable(true);
    // Puts an account in place before the failure. Refused credentials would empty it, so finding
    // it afterwards shows that this answer, despite its word "error", was not taken for a refusal.
    ZVViewerAccount::storeCredentials(sampleserver::kSamplePublisherUser, sampleserver::kSamplePublisherPassword);
    server->addRouteKnob({.method = "POST", .path = "/5.0/secure/index", .status = 404,
                          .body = std::string("<html><body>404 error: page not found</body></html>"), .contentType = "text/html"});
    signIn(sampleserver::kSamplePublisherUser, sampleserver::kSamplePublisherPassword);
    ASSERT_TRUE(loop->runUntil([] { return !platform::AlertView::visibleAlerts().empty(); }, 5));
    EXPECT_EQ(alert()->title(), ZVLocalizedString("ServerMissingTitle")) << alert()->message();
    EXPECT_EQ(ZVViewerAccount::storedUserName(), sampleserver::kSamplePublisherUser);
    EXPECT_EQ(ZVViewerAccount::storedPassword(), sampleserver::kSamplePublisherPassword);
}

// The failure's alert is made a loop turn after the answer: a screen closed in between is not
// called (it is gone), and the alert still says what failed.
TEST_F(SignInScreen, AFailureAlertMadeAfterItsScreenClosedCallsNoOne) {
    Zelvo_IPadAppDelegate::sharedInstance().setIsReachable(true);
    // Watches the screen without keeping it alive. The check for expired() below would fail if the
    // waiting alert work held a strong reference.
    std::weak_ptr<ZVDynamicNetID_Controller_Native> gone = screen;
    // Hands the judged answer straight to the screen, so the test controls exactly what happens
    // between the answer and the loop turn that makes the alert.
    screen->showSpringBoardUI(signInAnswer(500, "Internal error"));
    nav.reset();
    screen.reset();
    ASSERT_TRUE(gone.expired());
    loop->drain();
    ASSERT_TRUE(alert()) << "the failure was not told";
    EXPECT_EQ(alert()->title(), ZVLocalizedString("ServerFailedTitle"));
    // With no delegate left, pressing the button below has no closed screen to call and must still
    // succeed.
    EXPECT_EQ(alert()->delegate(), nullptr);
    EXPECT_TRUE(alert()->pressButtonAtIndex(0));
}

TEST_F(SignInScreen, TryAgainAfterAFailureSignsInWithTheFieldsAgain) {
    Zelvo_IPadAppDelegate::sharedInstance().setIsReachable(false);
    // times = 1 limits the drop to the first request, so the second one reaches the server's
    // normal answer.
    server->addRouteKnob({.method = "POST", .path = "/5.0/secure/index", .drop = true, .times = 1});
    signIn(sampleserver::kSamplePublisherUser, sampleserver::kSamplePublisherPassword);
    ASSERT_TRUE(loop->runUntil([] { return !platform::AlertView::visibleAlerts().empty(); }, 5));
    EXPECT_EQ(alert()->tag(), 321);
    // Button 1 sends again with what the fields still hold; nothing is typed a second time.
    alert()->pressButtonAtIndex(1);
    finish();
    Zelvo_IPadAppDelegate::sharedInstance().setIsReachable(true);
    // The server's record includes the dropped request: one dropped plus one answered makes two.
    EXPECT_EQ(signInRequests().size(), 2u);
    EXPECT_TRUE(list);
}

TEST_F(SignInScreen, ShowcaseSignsInWithTheBuildsAccountAndKeepsTheTypedOne) {
    // Stored first so the checks below can show that the showcase sign-in, although accepted, does
    // not replace it.
    ZVViewerAccount::storeCredentials("typed@example.com", "typed-pw");
    screen->showFearturedApps();
    finish();
    ASSERT_EQ(signInRequests().size(), 1u);
    EXPECT_EQ(signInRequests()[0].body, "username=showcase%40zelvo.test&password=shw4case");
    EXPECT_TRUE(defaults().boolForKey("featuredapp"));
    EXPECT_EQ(defaults().stringForKey("uname"), "typed@example.com");
    EXPECT_EQ(ZVViewerAccount::storedPassword(), "typed-pw");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->apps.size(), 1u);
    EXPECT_EQ(list->apps[0].accountName, "App Showcase");
    // A typed sign-in afterwards leaves the showcase.
    nav->popToRootViewControllerAnimated(false);
    signIn(sampleserver::kSamplePublisherUser, sampleserver::kSamplePublisherPassword);
    // The entry must be gone, not merely false, which is why this asks for the object and not for
    // the bool.
    EXPECT_FALSE(defaults().objectForKey("featuredapp"));
}

TEST_F(SignInScreen, WithoutAnAppListScreenTheHandOverIsLogged) {
    // Takes the recording maker away, so the sign-in succeeds but finds no screen to hand the list
    // to.
    ZVScreenFactory::setViewerMakerForTesting(ZVViewerScreenKind::AppList, nullptr);
    // Without the test's maker a built-in one may still be registered. The log line is then not to
    // be expected, so the test is skipped.
    if (ZVScreenFactory::canMakeViewerScreenOfKind(ZVViewerScreenKind::AppList)) GTEST_SKIP() << "the app list is built";
    signIn(sampleserver::kSamplePublisherUser, sampleserver::kSamplePublisherPassword);
    EXPECT_TRUE(log->contains("[SIGNIN] app list screen not registered"));
}

TEST_F(SignInScreen, TypedNetworkIdsMustBeDigits) {
    // A typed id counts in viewer mode alone; the end of this test turns the mode off and gets the
    // build's id back.
    platform::Bundle::main().setInfoValue("viewerMode", true);
    // As the viewer mode's start does: a first run's reset comes before the sign-in screen.
    Zelvo_IPadAppDelegate::sharedInstance().checkAndValidateAppSetting();
    Zelvo_IPadAppDelegate::sharedInstance().checkVersionUpdate();
    // "../40374" and "40 374" contain a usable number, so these show that the whole text must be
    // digits and that no digits are picked out of it.
    for (const char* typed : {"", "12a", "../40374", "40 374", "-1"}) {
        screen->netIdFeild->setText(typed);
        screen->launchApplication();
        ASSERT_TRUE(alert()) << typed;
        EXPECT_EQ(alert()->title(), ZVLocalizedString("Please_enter_proper_network_ID"));
        alert()->pressButtonAtIndex(0);
        EXPECT_FALSE(defaults().objectForKey("Dynamic_netId")) << typed;
    }
    // None of the refused entries was stored, so the id in use is still the one from the bundle.
    EXPECT_EQ(ZVUtilities::getNetId(), platform::Bundle::main().netId());
    int launches = 0;
    // Counts the launches the screen asks for, so that an accepted id can be told from one that
    // was merely stored.
    screen->launchRequested = [&] { ++launches; };
    screen->netIdFeild->setText("40999");
    screen->launchApplication();
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
    EXPECT_EQ(launches, 1);
    EXPECT_EQ(defaults().stringForKey("Dynamic_netId"), "40999");
    EXPECT_EQ(ZVUtilities::getNetId(), "40999");
    // Without the viewer mode the build's own id stays.
    platform::Bundle::main().setInfoValue("viewerMode", false);
    // "40999" is still stored under "Dynamic_netId" at this point, but it is ignored while the
    // viewer mode is off.
    EXPECT_EQ(ZVUtilities::getNetId(), platform::Bundle::main().netId());
}

TEST_F(SignInScreen, ReturnKeyOnThePasswordSignsIn) {
    screen->usernameField->setText(sampleserver::kSamplePublisherUser);
    screen->passwordField->becomeFirstResponder();
    screen->passwordField->insertText(sampleserver::kSamplePublisherPassword);
    // Nothing calls login() here: the return key alone must start the request and end editing.
    screen->passwordField->pressReturn();
    finish();
    EXPECT_EQ(signInRequests().size(), 1u);
    EXPECT_FALSE(screen->passwordField->isEditing());
    EXPECT_TRUE(list);
}

// ---- an https server whose certificate nobody trusts ------------------------------------------------

struct SelfSignedFiles {
    // These are the paths of the two PEM files, not their contents, because the server below loads
    // them from disk.
    std::string cert, key;
};

// Writes a fresh RSA key and a certificate signed with that same key. Subject and issuer are the
// same name, so no authority vouches for it and a client that checks trust refuses it.
SelfSignedFiles makeSelfSigned(const std::string& folder) {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* x509 = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
    // The adjustment is in seconds from now, so the certificate is valid from this moment for 3600
    // seconds and its dates give no cause for a refusal.
    X509_gmtime_adj(X509_getm_notBefore(x509), 0);
    X509_gmtime_adj(X509_getm_notAfter(x509), 3600);
    X509_set_pubkey(x509, key);
    X509_NAME* name = X509_get_subject_name(x509);
    // The first -1 lets OpenSSL measure the string, the second appends the entry at the end, and 0
    // starts a new name part.
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(x509, name);
    X509_sign(x509, key, EVP_sha256());
    SelfSignedFiles files{folder + "/cert.pem", folder + "/key.pem"};
    FILE* out = std::fopen(files.cert.c_str(), "w");
    PEM_write_X509(out, x509);
    std::fclose(out);
    out = std::fopen(files.key.c_str(), "w");
    // Without a cipher the key is written unencrypted, so the server can load it with no password.
    PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(out);
    // These OpenSSL objects have to be freed by hand. The certificate holds its own reference to
    // the key, so both are released, while name belongs to the certificate and must not be freed
    // separately.
    X509_free(x509);
    EVP_PKEY_free(key);
    return files;
}

TEST_F(SignInScreen, UntrustedCertificateRefusesTheSignInAndStoresNothing) {
    const SelfSignedFiles files = makeSelfSigned(platform::Paths::homeRoot());
    httplib::SSLServer tls(files.cert.c_str(), files.key.c_str());
    // Atomic because the handler raises it on the server's threads while the test reads it on its
    // own.
    std::atomic<int> answered{0};
    // Takes a POST to any path and would answer with "[]", a valid empty list. If the certificate
    // were accepted, the sign-in would succeed and the checks below would notice.
    tls.Post(".*", [&](const httplib::Request&, httplib::Response& res) {
        ++answered;
        res.set_content("[]", "application/json");
    });
    // Binding comes before the thread starts, so the port the system chose is known when the
    // address is built.
    const int port = tls.bind_to_any_port("127.0.0.1");
    // Must stay ahead of the thread: an ASSERT that returned while the thread was still joinable
    // would end the process.
    ASSERT_GT(port, 0);
    std::thread serving([&] { tls.listen_after_bind(); });
    pointAccountsAt("https://127.0.0.1:" + std::to_string(port) + "/");

    signIn(sampleserver::kSamplePublisherUser, sampleserver::kSamplePublisherPassword);
    // listen_after_bind() returns only once the server is stopped, so joining first would wait
    // forever.
    tls.stop();
    serving.join();
    // Zero means that the connection was refused before any form, and so any password, reached the
    // handler.
    EXPECT_EQ(answered.load(), 0);
    EXPECT_FALSE(list);
    EXPECT_FALSE(defaults().objectForKey("applistStr"));
    EXPECT_FALSE(defaults().objectForKey("uname"));
    EXPECT_EQ(ZVViewerAccount::storedPassword(), "");
    EXPECT_TRUE(screen->view().isUserInteractionEnabled());
    // The network is up, so the user hears of the certificate rather than of no connection.
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), ZVLocalizedString("SignInCertificateRefusedTitle"));
    EXPECT_EQ(alert()->message(), ZVLocalizedString("SignInCertificateRefusedMsg"));
    alert()->pressButtonAtIndex(0);
    EXPECT_FALSE(screen->alertShowing);
}

// ---- password reset ----------------------------------------------------------------------------------

TEST(ForgotPasswordAddress, PatternAsTheSiteChecksIt) {
    struct Case {
        const char* address;
        bool valid;
    };
    const Case cases[] = {{"a@b.cd", true},          {"first.last+tag@mail.example.org", true},
                          {"a@b.c", false},          {"a@b.abcde", false},
                          {"a b@c.de", false},       {"@c.de", false},
                          {"a@c.de\nx@y.zz", false}, {"", false}};
    for (const Case& c : cases) EXPECT_EQ(ZVForgotPassword_Controller_Native::validateEmail(c.address), c.valid) << c.address;
}

// Adds the password reset screen to the sign-in fixture. It is opened through the sign-in screen's
// own forgotPassword(), so the tests also cover how it is reached and can check which screen is on
// top afterwards.
class ForgotPasswordScreen : public SignInScreen {
protected:
    void SetUp() override {
        // Comes first because the server, the sign-in screen and the navigation controller used
        // below are made there.
        SignInScreen::SetUp();
        screen->forgotPassword();
        // The cast gives null if some other screen is on top, and the ASSERT then stops SetUp
        // before it is used.
        forgot = std::dynamic_pointer_cast<ZVForgotPassword_Controller_Native>(nav->topViewControllerShared());
        ASSERT_TRUE(forgot);
        forgot->view();
        forgot->viewDidLoad();
    }
    void send(const std::string& address) {
        forgot->usernameField->setText(address);
        forgot->sendMailId();
        // An address refused by the screen starts no request, so the wait then ends at once. The
        // fixture's own pointer keeps the screen alive here even after it has left the navigation
        // stack.
        ASSERT_TRUE(loop->runUntil([&] { return !forgot->isRequesting(); }, 20));
    }
    // Compares the whole path, so the site address, which ends in a slash, must not lead to a
    // doubled one.
    std::vector<sampleserver::RequestRecord> resetRequests() const {
        std::vector<sampleserver::RequestRecord> found;
        for (const auto& r : server->requests())
            if (r.path == "/forgotpasswordnew.aspx") found.push_back(r);
        return found;
    }
    std::shared_ptr<ZVForgotPassword_Controller_Native> forgot;
};

TEST_F(ForgotPasswordScreen, KnownAddressIsSentEncodedAndTheScreenGoes) {
    send("publisher@zelvo.test");
    ASSERT_EQ(resetRequests().size(), 1u);
    EXPECT_EQ(resetRequests()[0].body, "pageTextBoxEmailForgotPass=publisher%40zelvo.test");
    EXPECT_EQ(resetRequests()[0].header("Accept"), "application/xml");
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "An e-mail has been sent containing instructions to reset your password.");
    // After a success the sign-in screen is on top again, without the test closing anything.
    EXPECT_EQ(nav->topViewController(), screen.get());
}

TEST_F(ForgotPasswordScreen, UnknownAddressKeepsTheScreenUsable) {
    send("new+user@zelvo.test");
    ASSERT_EQ(resetRequests().size(), 1u);
    // A bare "+" would be read as a space by form decoding and name a different address, so it has
    // to arrive as %2B.
    EXPECT_EQ(resetRequests()[0].body, "pageTextBoxEmailForgotPass=new%2Buser%40zelvo.test");
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "There is no account registered with this e-mail address.");
    EXPECT_EQ(nav->topViewController(), forgot.get());
    EXPECT_TRUE(forgot->view().isUserInteractionEnabled());
}

TEST_F(ForgotPasswordScreen, AnswerWithNeitherPhraseGivesTheScreenBack) {
    // The body "oops" holds neither of the site's two known phrases, so the outcome has to come
    // from the status.
    server->addRouteKnob({.method = "POST", .path = "/forgotpasswordnew.aspx", .status = 500, .body = std::string("oops")});
    Zelvo_IPadAppDelegate::sharedInstance().setIsReachable(true);
    send("publisher@zelvo.test");
    ASSERT_TRUE(loop->runUntil([] { return !platform::AlertView::visibleAlerts().empty(); }, 5));
    // The alert says what failed, in words.
    EXPECT_EQ(alert()->title(), ZVLocalizedString("ServerFailedTitle"));
    EXPECT_NE(alert()->message().find("The password reset: HTTP status 500."), std::string::npos) << alert()->message();
    // The reset screen stays open after a failure, and the next check makes sure it takes touches,
    // so the user can send again.
    EXPECT_EQ(nav->topViewController(), forgot.get());
    EXPECT_TRUE(forgot->view().isUserInteractionEnabled());
    EXPECT_FALSE(forgot->view().viewWithTag(12));
}

TEST_F(ForgotPasswordScreen, InvalidAddressSendsNothingAndEmptiesTheField) {
    send("not-an-address");
    EXPECT_TRUE(resetRequests().empty());
    EXPECT_EQ(forgot->usernameField->text(), "");
    // The button follows the field: once the refused address is cleared there is nothing to send.
    EXPECT_FALSE(forgot->retrieveButton->isEnabled());
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), ZVLocalizedString("Please_enter_a_valid_email_address"));
}

TEST_F(ForgotPasswordScreen, TypingEnablesTheButtonAndDeletingTheLastCharacterDisablesIt) {
    EXPECT_FALSE(forgot->retrieveButton->isEnabled());
    forgot->usernameField->insertText("a");
    EXPECT_TRUE(forgot->retrieveButton->isEnabled());
    // Removes the single "a" typed above, so the field goes from one character to empty, the point
    // at which the button must switch off.
    forgot->usernameField->deleteBackward();
    EXPECT_FALSE(forgot->retrieveButton->isEnabled());
}

}  // namespace
