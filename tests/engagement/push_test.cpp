// The push service: which service a run gets, registration with the push server, what each kind
// of payload does (with and without a fetch handler, in use, opened, in the background), the
// in-app banner, the newsstand icon, the count told to pages, the pages' notification command, and
// the desktop transport (inbox, desktop notifications, launch notification).

#include <sys/stat.h>
#include "support/BridgeCommandForTests.h"
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "accounts/ZLUserReviewManager.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVBridgeCommandUrl.h"
#include "core/ZVEndpoints.h"
#include "core/ZVDataSourceManager.h"
#include "engagement/APIGeeNotificationManager.h"
#include "engagement/ZLNotificationManager.h"
#include "networking/ZVFailureWords.h"
#include "platform/FileUtil.h"
#include "platform/DispatchQueue.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/HeadlessWebView.h"
#include "platform/ui/ToastView.h"
#include "push_fixture.h"
#include "screens/ZVCustomWebPage.h"

using namespace pushtest;

namespace {

// Builds the payload most tests here send. With no third argument the "params" key is left out
// altogether, so alertPayload("1", "Hello") gives {"id":"1","aps":{"alert":"Hello"}}, which the
// type rules below class as 1.
Json alertPayload(const std::string& id, const std::string& alert, Json params = Json()) {
    Json payload = {{"id", id}, {"aps", {{"alert", alert}}}};
    // A default Json is null, while an empty object is not, so passing Json::object() would still
    // write an empty "params".
    if (!params.is_null()) payload["params"] = std::move(params);
    return payload;
}

// Finds the banner by its tag in the window, and gives null when no view carries the tag or the
// view is no toast. The tests use the null to say that no banner is up, and ask again after each
// delivery because a dismissed toast must not be reused.
platform::ToastView* banner(ZVMainWindow& window) {
    return dynamic_cast<platform::ToastView*>(window.viewWithTag(platform::ToastView::kTag));
}

// The stream closes when the function returns, so the whole text is in the file before a test
// turns the loop or scans the folder.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace

// The rows that match two rules fix the precedence: newsstand beats a deep link (3), and a deep
// link beats a background fetch (4). A link of one character does not count as a link, so that
// payload falls through to 5. Reordering the rules in the manager breaks these rows first.
TEST(PushPayloadTypes, FirstMatchingRuleWins) {
    ZLNotificationManager manager;
    const struct {
        const char* what;
        Json payload;
        int type;
    } cases[] = {
        {"nothing", Json(), 0},
        {"empty", Json::object(), 0},
        {"no params", Json{{"aps", {{"alert", "hi"}}}}, 1},
        {"params not a dictionary", Json{{"params", "x"}}, 1},
        {"newsstand with a deep link", Json{{"params", {{"newsstand", true}, {"deeplink", "http://h/article/1"}}}}, 3},
        {"deep link", Json{{"params", {{"deeplink", "ab"}, {"bgFetch", 1}}}}, 4},
        {"deep link of one character", Json{{"params", {{"deeplink", "a"}}}}, 5},
        {"background fetch (number)", Json{{"params", {{"bgFetch", 1}}}}, 2},
        {"background fetch (boolean)", Json{{"params", {{"bgFetch", true}}}}, 2},
        {"anything else", Json{{"params", {{"rating", true}}}}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(manager.remoteNotificationTypeFromNotificationPayload(c.payload), c.type);
    }
}

// One base is given without a closing slash and the other with it. Both must come out with a
// single slash before the next path part.
TEST(PushEndpoints, RegistrationAndListPaths) {
    ZVEndpointInputs in;
    in.netId = "40374";
    in.pnsBase = "http://push.test/pns";
    in.defaultPnsBase = "http://start.test/pns/";
    const ZVEndpoints endpoints(in);
    EXPECT_EQ(endpoints.pushRegistration("0a1b", "DEV", std::nullopt), "http://push.test/pns/register/40374/0a1b/DEV/APNS/0/0");
    // The location follows "0/0" directly, six decimals each.
    EXPECT_EQ(endpoints.pushRegistration("0a1b", "DEV", std::make_pair(48.8566, -2.35)),
              "http://push.test/pns/register/40374/0a1b/DEV/APNS/0/048.856600/-2.350000");
    // The list always asks the push server the run started with.
    EXPECT_EQ(endpoints.notificationList(), "http://start.test/pns/getNotifications/40374");
    // The length 5 is passed because the bytes include a zero, at which a plain C string would
    // end. Each byte gives two digits with its leading zero kept, so 0a 1b ff 00 01 becomes ten
    // characters.
    EXPECT_EQ(ZLNotificationManager::tokenText(ZLNotificationManager::tokenDescription(std::string("\x0a\x1b\xff\x00\x01", 5))),
              "0a1bff0001");
}

TEST_F(PushTest, TheServiceIsChosenOnceFromTheSettings) {
    // Asked before the settings are in, nothing is decided yet.
    setSettings(Json::object());
    // The null answer must not be remembered as the run's choice, or the next request, made with
    // the settings in, would get null too.
    EXPECT_EQ(service(), nullptr);
    setSettings(pushSettings());
    ASSERT_NE(service(), nullptr);
    // Push is on but no "apigee" block is given, so the service must be the ordinary one.
    EXPECT_EQ(dynamic_cast<APIGeeNotificationManager*>(service()), nullptr);
    // A later change of the settings does not change the run's service.
    setSettings(Json{{"isPushNotificationEnabled", "false"}});
    EXPECT_NE(service(), nullptr);

    // The factory holds on to its choice, so it has to be reset before the new settings can lead
    // to another service.
    NotificationFactory::resetShared();
    setSettings(pushSettings({{"pushNotificationSettings", {{"apigee", {{"enabled", true}, {"orgName", "org"}, {"appName", "app"}, {"notifierName", "n"}, {"apiUrl", "https://backend.test/"}}}}}}));
    EXPECT_NE(dynamic_cast<APIGeeNotificationManager*>(service()), nullptr);
}

TEST_F(PushTest, WithPushOffNothingRegistersStoresOrAnswers) {
    // The store stays required here, so an empty store further down is the result of push being
    // off and not of the store being off.
    setSettings(Json{{"isPushNotificationEnabled", "false"}, {"NotificationStoreRequired", "true"}});
    EXPECT_EQ(service(), nullptr);
    shell().registerForPushNotifications();
    // Any registration work queued on the loop gets its turn before the check, so the negative
    // result is not just a matter of timing.
    loop->drain();
    EXPECT_FALSE(transport().isRegistered());

    app().becomeActive();
    app().deliverRemoteNotification(alertPayload("1", "Hello"));
    // Counting the calls catches both a handler that is never answered and one that is answered
    // twice.
    int answers = 0;
    app().deliverRemoteNotificationWithFetchHandler(alertPayload("2", "Hello"), [&](platform::BackgroundFetchResult result) {
        ++answers;
        EXPECT_EQ(result, platform::BackgroundFetchResult::NoData);
    });
    // The loop is not turned between the delivery and this line, so the handler has to be answered
    // within the call itself.
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(storedCount(), 0u);
    EXPECT_FALSE(banner(*window));
    EXPECT_FALSE(shell().openURL(app(), platform::Url("zelvo://article/1"), "other"));
    // Nothing starts the store's polling without a service.
    EXPECT_EQ(ZLNotificationDataManager::existingManager(), nullptr);
}

TEST_F(PushTest, RegistrationReachesThePushServerWithAndWithoutTheLocation) {
    const std::string deviceId = UIDevice::deviceUniqueIdentifier();
    // The first pass has no location and the second has one. The order matters after the loop,
    // where the last request is the one with coordinates.
    for (const std::string location : {"", "48.856600,2.352200"}) {
        SCOPED_TRACE(location.empty() ? "no location" : "location");
        shell().setLocationInfo(location);
        // The badge starts at 3 so that the zero expected below can only come from the
        // registration.
        app().setApplicationIconBadgeNumber(3);
        // The server keeps the registrations of earlier passes, so each pass waits for one more
        // than it found rather than for a fixed number.
        const size_t before = server->pushRegistrations().size();
        shell().registerForPushNotifications();
        ASSERT_TRUE(waitFor([&] { return server->pushRegistrations().size() == before + 1; }));
        const auto registration = server->pushRegistrations().back();
        EXPECT_EQ(registration.netId, "40374");
        EXPECT_EQ(registration.withLocation, !location.empty());
        if (!location.empty()) {
            // The location goes in with a comma between its two numbers and travels as two path
            // parts, hence the slash.
            EXPECT_EQ(registration.location, "48.856600/2.352200");
        }
        EXPECT_EQ(app().applicationIconBadgeNumber(), 0);
        EXPECT_EQ(transport().enabledRemoteNotificationTypes(), 7u);
    }
    // The path carries the token as hexadecimal and the device id; the log shows neither.
    const auto requests = server->requests();
    const auto token = transport().deviceToken();
    ASSERT_TRUE(token);
    const std::string hex = ZLNotificationManager::tokenText(ZLNotificationManager::tokenDescription(*token));
    // Two digits for each byte: 64 characters stand for a token of 32 bytes.
    EXPECT_EQ(hex.size(), 64u);
    // The path is searched rather than compared whole because the last registration goes on after
    // "/0/0" with its coordinates, as in "/0/048.856600/2.352200".
    EXPECT_NE(requests.back().path.find("/pns/register/40374/" + hex + "/" + deviceId + "/APNS/0/0"), std::string::npos);
    // The server notes the request before the application has handled the answer, so this log line
    // has to be waited for. Only then is the log complete enough to be searched for the token and
    // the device id.
    ASSERT_TRUE(waitFor([&] { return log.contains("Registered with zelvo apn server"); }));
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find(hex), std::string::npos) << line;
        EXPECT_EQ(line.find(deviceId), std::string::npos) << line;
    }
    EXPECT_TRUE(log.contains("Registering device with Zelvo server for sending push notifications"));
}

// A push server that fails, or answers that it failed, leaves the device not registered, and the
// log says so with the cause (never "Registered").
TEST_F(PushTest, ARegistrationThePushServerRefusedIsNotLoggedAsRegistered) {
    // The token "t" and device "d" are only placeholders: the address is built to learn the path
    // in front of them, which is then cut off and reused.
    const std::string path = platform::Url(ZVEndpoints::current().pushRegistration("t", "d", std::nullopt)).path();
    const std::string registrations = path.substr(0, path.find("register/") + 9) + "*";
    const struct {
        const char* what;
        sampleserver::RouteKnob knob;
        const char* cause;
    } cases[] = {
        {"500", {.path = registrations, .status = 500}, "HTTP status 500"},
        {"an error object", {.path = registrations, .body = R"({"error":"no such app"})"}, "an error object"},
        {"a page", {.path = registrations, .body = "<html><body>Maintenance</body></html>", .contentType = "text/html"},
         "an HTML page"},
    };
    // The last two rows set no status, so the failure there has to be recognised from the body of
    // the answer.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server->addRouteKnob(c.knob);
        // A capture of its own for each case keeps the message of an earlier case from ending the
        // wait at once.
        platform::LogCapture caseLog;
        shell().registerForPushNotifications();
        ASSERT_TRUE(waitFor([&] { return caseLog.contains("Not registered with zelvo apn server"); }));
        EXPECT_TRUE(caseLog.contains(c.cause));
        // The refusal is worded "Not registered", with a small r, so this search does not find it.
        // Changing the capitals in either message would upset the check.
        EXPECT_FALSE(caseLog.contains("Registered with zelvo apn server"));
        // The cases share one path pattern, so the old answer is removed before the next is added.
        server->clearRouteKnobs();
    }
}

TEST_F(PushTest, TheTokenIsKeptForTheInstallAndNewForAnother) {
    const auto first = transport().deviceToken();
    ASSERT_TRUE(first);
    // A new process on the same home finds the same token.
    zvtest::resetSharedInstances(loop);
    // Only the shared objects were dropped, while the home stayed. An equal token therefore has to
    // come from what was kept on disk, not from memory.
    EXPECT_EQ(transport().deviceToken(), first);
    // Another install (another home) gets another one.
    zvtest::resetProcessState(loop, home);
    // The keychain is put on its file backend before the token is asked for, so that it is looked
    // up in the new home.
    platform::Keychain::useFileBackend(true);
    EXPECT_NE(transport().deviceToken(), first);
}

TEST_F(PushTest, TheHostedBackendRegistersTheTokenForItsNotifier) {
    setSettings(pushSettings({{"pushNotificationSettings",
                               {{"apigee", {{"enabled", true}, {"orgName", "harbour"}, {"appName", "gazette"}, {"notifierName", "apple"}, {"apiUrl", "https://backend.test/"}}}}}}));
    shell().registerForPushNotifications();
    // The wait is on the sample push server: this service registers there as well as with its
    // hosted backend. The client is looked at only after that.
    ASSERT_TRUE(waitFor([&] { return !server->pushRegistrations().empty(); }));
    auto backend = APIGeeNotificationManager::dataClient();
    ASSERT_TRUE(backend);
    EXPECT_EQ(backend->orgName(), "harbour");
    EXPECT_EQ(backend->baseURL(), "https://backend.test/");
    // One call to register must lead to one registration at the backend, not one for each server
    // told.
    EXPECT_EQ(backend->registrations(), 1);
    EXPECT_TRUE(log.contains("registering token with app services"));
    EXPECT_TRUE(log.contains("device registered for notifier \"apple\" of harbour/gazette"));
    // The launch payload of this service shows an alert rather than opening a link.
    app().becomeActive();
    // The misspelt method name is the one the service declares, so it has to be used as it stands.
    service()->handlePushNotifcation(alertPayload("9", "Tide warning"));
    ASSERT_FALSE(platform::AlertView::visibleAlerts().empty());
    EXPECT_EQ(platform::AlertView::visibleAlerts().back()->message(), "Text:\nTide warning");
    // Without "aps" there is no text to show, so the service reports the lack in the log.
    service()->handlePushNotifcation(Json{{"params", Json::object()}});
    EXPECT_TRUE(log.contains("error: no aps payload found"));
}

TEST_F(PushTest, EveryFetchHandlerPathAnswersOnce) {
    // A refresh needs all three: the setting on, "content-available" in "aps", and "bgFetch" in
    // "params". With the setting off, or without "content-available", the payload is stored like
    // an ordinary one. A silent payload without "bgFetch" is neither stored nor refreshed, yet its
    // handler must still be answered.
    const struct {
        const char* what;
        const char* fetchSetting;
        Json payload;
        bool stored;
        bool backgroundRefresh;
    } cases[] = {
        {"refresh off: an ordinary notification", "false",
         Json{{"id", "a"}, {"aps", {{"content-available", 1}}}, {"params", {{"bgFetch", 1}}}}, true, false},
        {"not silent", "true", Json{{"id", "b"}, {"aps", {{"alert", "x"}}}, {"params", {{"bgFetch", 1}}}}, true, false},
        {"silent without a refresh", "true", Json{{"id", "c"}, {"aps", {{"content-available", 1}}}}, false, false},
        {"silent refresh", "true", Json{{"id", "d"}, {"aps", {{"content-available", 1}}}, {"params", {{"bgFetch", 1}}}}, false, true},
    };
    app().becomeActive();
    shell().setIsInForeground(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setSettings(pushSettings({{"iOS7backgroundFetch", {{"enable", c.fetchSetting}}}}));
        // The flag lives in the shared application delegate, so it is cleared to make sure that
        // what is read below was set by this case.
        shell().setForegroundBGFetch(false);
        log.clear();
        // The store fills up over the cases, so each one is judged by the difference it makes.
        const size_t before = storedCount();
        std::vector<platform::BackgroundFetchResult> results;
        app().deliverRemoteNotificationWithFetchHandler(c.payload, [&](platform::BackgroundFetchResult r) { results.push_back(r); });
        // A silent refresh runs the background fetch, which answers the handler when it ends.
        loop->runUntil([&] { return !results.empty() && !shell().isBackgroundFetchRunning(); }, 30);
        // The wait above also lasts until the background fetch is over, so a second answer given
        // at its end would be counted here. Stopping on a wrong count also protects the access to
        // the first element.
        ASSERT_EQ(results.size(), 1u);
        // The result of a real refresh depends on what the fetch finds, so only the cases without
        // one are held to NoData.
        if (!c.backgroundRefresh) {
            EXPECT_EQ(results[0], platform::BackgroundFetchResult::NoData);
        }
        EXPECT_EQ(storedCount(), before + (c.stored ? 1 : 0));
        EXPECT_EQ(log.contains("requestCacheStatusFromBG called"), c.backgroundRefresh);
        // A refresh may show itself in either of two ways, the foreground flag or the log line,
        // and one is enough. Where no refresh is due, neither may appear.
        EXPECT_EQ(shell().foregroundBGFetch() || log.contains("Bg Fecth from silent Push"), c.backgroundRefresh);
    }
}

TEST_F(PushTest, ANotificationWhileInUseShowsTheBannerAndIsStored) {
    app().becomeActive();
    // The text holds tags and an ampersand on purpose: markup that was interpreted, or an
    // ampersand escaped and left so, would change what the label shows.
    app().deliverRemoteNotification(alertPayload("n1", "Ferry <b>delayed</b> & more"));
    auto* toast = banner(*window);
    ASSERT_TRUE(toast);
    // The text reaches the banner as text, decoded once.
    EXPECT_EQ(toast->textLabel().text(), "Ferry <b>delayed</b> & more");
    EXPECT_EQ(storedCount(), 1u);
    // The first banner is taken down and the loop emptied, so the next lookup finds the banner of
    // the second notification.
    toast->dismiss();
    loop->drain();

    // A deep link rides with the banner (a refresh is owed for it) and a tap opens it.
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // The mark is removed first, so finding it set shows that this notification set it.
    defaults.removeObjectForKey("B2FDeeplinkRefreshPending");
    // With the view in the window the application counts as launched, so the tapped link is opened
    // at once instead of being put off.
    shell().setIsViewAddedToWindow(true);
    app().deliverRemoteNotification(alertPayload("n2", "Read this", {{"deeplink", "http://example.test/article/7/8"}}));
    toast = banner(*window);
    ASSERT_TRUE(toast);
    EXPECT_TRUE(defaults.boolForKey("B2FDeeplinkRefreshPending"));
    // The log is emptied between showing the banner and tapping it, so the deep link message must
    // be caused by the tap.
    log.clear();
    toast->interact({platform::ToastInteraction::Kind::Tap, 1, 1});
    loop->drain();
    EXPECT_TRUE(log.contains("Deep linked article request : http://example.test/article/7/8"));
    EXPECT_EQ(defaults.stringForKey("deepLinkUrl").value_or(""), "http://example.test/article/7/8");
    // The delegate is shared, so the flag is put back for the cases that follow.
    shell().setIsViewAddedToWindow(false);

    const struct {
        const char* what;
        bool switchOn;
        Json aps;
    } quiet[] = {
        {"switch off", false, {{"alert", "x"}}},
        {"empty alert", true, {{"alert", ""}}},
        {"null alert", true, {{"alert", nullptr}}},
        {"alert as a dictionary", true, {{"alert", {{"body", "x"}}}}},
    };
    int id = 0;
    for (const auto& c : quiet) {
        SCOPED_TRACE(c.what);
        platform::Bundle::main().setInfoValue("EnableInAppNotificationForAPN", c.switchOn);
        const size_t before = storedCount();
        // Each payload gets its own id because the store keeps an id only once. With a repeated id
        // the count would not rise and the check below would fail.
        app().deliverRemoteNotification(Json{{"id", "q" + std::to_string(++id)}, {"aps", c.aps}});
        // This also relies on the earlier tap having removed its banner, since one still standing
        // would be found here.
        EXPECT_FALSE(banner(*window));
        EXPECT_EQ(storedCount(), before + 1);
    }
}

TEST_F(PushTest, AnOpenedNotificationLeavesItsMarks) {
    const Json link = alertPayload("o1", "Read this", {{"deeplink", "http://example.test/article/5"}});
    for (const bool launched : {false, true}) {
        SCOPED_TRACE(launched ? "after the launch" : "during the launch");
        // Both marks are removed at the start of each pass, so the second cannot pass on what the
        // first left behind.
        platform::UserDefaults::standardUserDefaults().removeObjectForKey("B2FDeeplinkRefreshPending");
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(kLaunchSource);
        // This flag is what the two passes differ in: false stands for a launch still under way,
        // true for one that is over.
        shell().setIsViewAddedToWindow(launched);
        app().becomeActive();
        // The application has to be in the background first, so that opening the notification
        // brings it forward: the delegate sees Inactive during the call, and the state is Active
        // afterwards.
        app().enterBackground();
        forwarding->states.clear();
        log.clear();
        transport().deliver({link, /*opened=*/true, /*withFetchHandler=*/false});
        ASSERT_EQ(forwarding->states.size(), 1u);
        EXPECT_EQ(forwarding->states[0], platform::ApplicationState::Inactive);
        EXPECT_EQ(app().applicationState(), platform::ApplicationState::Active);
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        EXPECT_EQ(defaults.stringForKey(kLaunchSource).value_or(""), "Notification");
        // The refresh mark and the pending mark exclude each other: after the launch the first is
        // set, and during it only the second.
        EXPECT_EQ(defaults.boolForKey("B2FDeeplinkRefreshPending"), launched);
        // The link opens at once after the launch; during it, it waits for the home page.
        EXPECT_EQ(log.contains("Deep linked article request : http://example.test/article/5"), launched);
        EXPECT_EQ(defaults.boolForKey("isDeeplinkUrlDisplayPending"), !launched);
        // Left in place, the pending mark of the first pass would make the second one fail, where
        // it must be absent.
        defaults.removeObjectForKey("isDeeplinkUrlDisplayPending");
        EXPECT_TRUE(log.contains("[APN_STATE] App is inactive : background/lanching"));
        // Opened, it shows no banner: the user is already looking at it.
        EXPECT_FALSE(banner(*window));
    }
    // In the background a notification is only stored.
    const size_t before = storedCount();
    app().enterBackground();
    app().deliverRemoteNotificationWithFetchHandler(alertPayload("bg", "later"), [](platform::BackgroundFetchResult) {});
    EXPECT_EQ(storedCount(), before + 1);
}

TEST_F(PushTest, TheNewsstandIconIsFetchedOffTheMainThread) {
    app().becomeActive();
    const std::string picture = server->domainURL() + "apps/40374/images/a5001.jpg";
    // The rows cover the ways the icon can end: fetched and written, fetched but no image, refused
    // for its scheme before any fetch, and no address at all. Only the first may change the icon
    // file and the badge.
    const struct {
        const char* what;
        std::string url;
        bool replaced;
        const char* logged;
    } cases[] = {
        {"a picture", picture, true, "image got downloaded"},
        {"not a picture", server->domainURL() + "apps/40374/images/missing.jpg", false, "Something wrong: Icon didn't update"},
        {"a file", "file:///etc/passwd", false, "only http and https"},
        {"no address", "", false, "iconImgeUrl "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The icon file is deleted for each case, so its presence afterwards means that this case
        // wrote it.
        platform::removePath(platform::PushTransport::newsstandIconPath());
        app().setApplicationIconBadgeNumber(0);
        log.clear();
        const size_t before = storedCount();
        app().deliverRemoteNotification(alertPayload(c.what, "New issue", {{"newsstand", true}, {"icon_url", c.url}}));
        // Handled at once: not stored, no banner, whatever the icon does later.
        EXPECT_EQ(storedCount(), before);
        EXPECT_FALSE(banner(*window));
        // The outcome comes from a worker at a time the test does not know, so the case's own log
        // text marks the end of the work.
        ASSERT_TRUE(waitFor([&] { return log.contains(c.logged); }));
        // Steps that the worker handed to the main loop, such as setting the badge, run here
        // before they are checked.
        loop->drain();
        EXPECT_EQ(platform::fileExists(platform::PushTransport::newsstandIconPath()), c.replaced);
        EXPECT_EQ(app().applicationIconBadgeNumber(), c.replaced ? 1 : 0);
    }
    // No worker may still be running when the fixture takes down the server and the window.
    ASSERT_TRUE(platform::DispatchQueue::awaitGlobalWork(10));
}

TEST_F(PushTest, ChangedReviewsAreFetchedOffTheMainThreadAndTheNotificationStillStored) {
    app().becomeActive();
    app().deliverRemoteNotification(alertPayload("r1", "New reviews", {{"rating", true}}));
    // Checked before the loop is turned: the notification is stored during delivery and does not
    // wait for the reviews.
    EXPECT_EQ(storedCount(), 1u);
    ASSERT_TRUE(waitFor([&] { return log.contains("[PUSH] reviews changed; fetching them"); }));
    // The server's list lands in the review store (changed on the main thread).
    ASSERT_TRUE(waitFor([] { return !ZLUserReviewManager::sharedManager().contentDictionary().empty(); }));
}

TEST_F(PushTest, PagesThatAskForItHearTheNewCount) {
    auto& model = ZVDataSourceManager::sharedInstance();
    auto asking = std::make_shared<ZVCustomWebPage>(platform::Rect{0, 0, 768, 56});
    auto silent = std::make_shared<ZVCustomWebPage>(platform::Rect{0, 0, 768, 56});
    // The cast to a reference throws if the page has another kind of web view, so a wrong setup
    // ends the test here.
    auto& askingWeb = dynamic_cast<platform::HeadlessWebView&>(*asking->webView());
    auto& silentWeb = dynamic_cast<platform::HeadlessWebView&>(*silent->webView());
    // The service learns what a page wants from the settings call in the page's own HTML. The
    // scripted answer stands in for that HTML and names "newCount" as the function to call.
    askingWeb.setScriptAnswer("document.documentElement.outerHTML",
                              "<script>oIP.registerSettings('{\"notificationCallback\":\"newCount\"}');</script>");
    // This page registers settings too but names no callback, so it shows that having settings is
    // not enough to be told.
    silentWeb.setScriptAnswer("document.documentElement.outerHTML", "<script>oIP.registerSettings('{\"fetchData\":\"true\"}');</script>");
    model.setToolBarWebPageView(asking);
    model.setBottomToolBarView(silent);

    app().becomeActive();
    app().deliverRemoteNotification(alertPayload("c1", "one"));
    app().deliverRemoteNotification(alertPayload("c2", "two"));
    const auto& scripts = askingWeb.scriptHistory();
    // Each delivery tells the page the count at that moment, so 1 and 2 are each heard exactly
    // once.
    EXPECT_EQ(std::count(scripts.begin(), scripts.end(), "oTmpl.newCount(1)"), 1);
    EXPECT_EQ(std::count(scripts.begin(), scripts.end(), "oTmpl.newCount(2)"), 1);
    for (const auto& script : silentWeb.scriptHistory()) EXPECT_EQ(script.find("oTmpl."), std::string::npos) << script;

    // A name that is not a plain one gets nothing.
    askingWeb.clearHistory();
    // Put into the usual "oTmpl.name(count)" form, this name would close the first call and begin
    // another. The service must drop it whole rather than run any part of it.
    askingWeb.setScriptAnswer("document.documentElement.outerHTML",
                              "<script>oIP.registerSettings('{\"notificationCallback\":\"x);alert(1\"}');</script>");
    // The notice is sent directly, without a further payload, so only the page's callback name
    // differs from before.
    service()->notifyNewNotification();
    for (const auto& script : askingWeb.scriptHistory()) EXPECT_EQ(script.find("alert"), std::string::npos) << script;
    // The model is shared and holds on to its pages, so both are let go before the next test.
    model.setToolBarWebPageView(nullptr);
    model.setBottomToolBarView(nullptr);
}

TEST_F(PushTest, ThePagesCommandReadsTheListAndFlipsReadMarks) {
    platform::HeadlessWebView page;
    // Turns an address into a bridge command and hands it to the service with the page that asks.
    // The returned flag says whether the service took the command; the answer itself arrives as a
    // script in the page's history.
    auto send = [&](const std::string& url) {
        return service()->processNotificationRequest(*zvtest::bridgeCommand(platform::UrlRequest(platform::Url(url))), &page);
    };
    // Nothing stored yet is no notifications; a store that does not read is a failure, told in
    // its words (it is set aside, and the next ask finds nothing stored).
    EXPECT_TRUE(send("http://appsurl/notifications/getjson/0/10?callback=list"));
    ASSERT_FALSE(page.scriptHistory().empty());
    EXPECT_EQ(page.scriptHistory().back(), "oTmpl.list([])");
    std::string error;
    // Nothing has been stored in this test so far, so the store's folder may not exist and the
    // broken file would have nowhere to go.
    ASSERT_TRUE(platform::createDirectories(ZLNotificationDataManager::notifFilePath().substr(
                                                0, ZLNotificationDataManager::notifFilePath().find_last_of('/')),
                                            &error));
    ASSERT_TRUE(platform::writeFileAtomically(ZLNotificationDataManager::notifFilePath(), "{\"notifArray\": [", &error)) << error;
    EXPECT_TRUE(send("http://appsurl/notifications/getjson/0/10?callback=list"));
    const Json unreadable = ZVFailureWords::answerForPage(ZVFailureWords::wordsFor(ZVLocalFailure::KeptCopyUnreadable));
    const std::string told = page.scriptHistory().back();
    // Searching backwards from position 0 can only match at the start, so this is a test for the
    // prefix.
    ASSERT_EQ(told.rfind("oTmpl.list(", 0), 0u) << told;
    // "oTmpl.list(" is 11 characters long, and 12 with the closing bracket. For "oTmpl.list([])",
    // 14 characters long, the cut takes 2 characters from position 11 and leaves "[]".
    EXPECT_EQ(platform::parseJson(told.substr(11, told.size() - 12)), unreadable) << told;
    EXPECT_TRUE(send("http://appsurl/notifications/getjson/0/10?callback=list"));
    EXPECT_EQ(page.scriptHistory().back(), "oTmpl.list([])");

    // In the background the two notifications are stored without a banner, which leaves a count of
    // 2 for the reset below to clear.
    app().enterBackground();
    app().deliverRemoteNotification(alertPayload("a", "first"));
    app().deliverRemoteNotification(alertPayload("b", "second"));
    EXPECT_EQ(ZLNotificationDataManager::newNotificationCount(), 2);
    EXPECT_TRUE(send("http://appsurl/notifications/toggleReadStatus?id=a"));
    // Reading the list does two jobs here: it answers the page and, because of resetCounter, sets
    // the new count back to zero. The read marks are not touched by it.
    EXPECT_TRUE(send("http://appsurl/notifications/getjson/0/1?callback=list&resetCounter=true"));
    const std::string answer = page.scriptHistory().back();
    ASSERT_EQ(answer.rfind("oTmpl.list(", 0), 0u);
    const auto list = platform::parseJson(answer.substr(11, answer.size() - 12));
    ASSERT_TRUE(list && list->is_array());
    // The whole list, newest first, whatever the start and count.
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0]["id"], "b");
    EXPECT_EQ((*list)[0]["read"], false);
    EXPECT_EQ((*list)[1]["read"], true);
    EXPECT_EQ(ZLNotificationDataManager::newNotificationCount(), 0);
    // Twice: the mark goes again.
    EXPECT_TRUE(send("http://appsurl/notifications/toggleReadStatus?id=a"));
    // Taking away the last mark leaves an empty list under the key, not a missing key.
    EXPECT_EQ(storeFile()[kReadNotifArrayKey], Json::array());
    // Unknown sub-commands are taken; other URLs are not the service's.
    EXPECT_TRUE(send("http://appsurl/notifications/other"));
    // False leaves the address to other handlers, whereas an unknown command under "notifications"
    // is still claimed.
    EXPECT_FALSE(send("http://appsurl/favorites/list"));
    // A callback that is not a plain name gets no answer.
    page.clearHistory();
    EXPECT_TRUE(send("http://appsurl/notifications/getjson/0/1?callback=a(1)"));
    EXPECT_TRUE(page.scriptHistory().empty());
}

TEST_F(PushTest, InboxFilesAreDeliveredOrRejected) {
    app().becomeActive();
    transport().registerUserNotificationSettings(platform::PushTransport::Alert);
    // The interval of one second is what the loop is advanced by further down, so the files are
    // picked up by a single look at the folder.
    ASSERT_TRUE(transport().startWatchingInbox(1.0));
    const std::string inbox = platform::PushTransport::inboxDirectory();
    struct stat info {};
    ASSERT_EQ(::stat(inbox.c_str(), &info), 0);
    // The mask keeps the nine permission bits and drops the file type. What remains must be 0700:
    // full access for the owner and none for others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    writeFile(inbox + "/1-good.json", R"({"payload": {"id": "i1", "aps": {"alert": "From the inbox"}}})");
    writeFile(inbox + "/2-array.json", "[1, 2]");
    writeFile(inbox + "/3-broken.json", R"({"payload": )");
    writeFile(inbox + "/4-payload-text.json", R"({"payload": "x"})");
    // The padding alone is 70 × 1024 = 71680 bytes, above the limit of 65536. The text is
    // otherwise well formed, so its size is the only reason to reject it.
    writeFile(inbox + "/5-large.json", R"({"payload": {"id": "big", "pad": ")" + std::string(70 * 1024, 'x') + "\"}}");
    writeFile(home->path() + "/outside.json", R"({"payload": {"id": "link"}})");
    // The file behind the link holds a payload that would be accepted on its own, so the rejection
    // is due to its being a link.
    ASSERT_EQ(::symlink((home->path() + "/outside.json").c_str(), (inbox + "/6-link.json").c_str()), 0);
    writeFile(inbox + "/.7-partial.json", R"({"payload": {"id": "partial"}})");

    loop->advance(1.0);
    loop->drain();
    // Several files hold readable payloads, but only the first may reach the store.
    EXPECT_EQ(storedCount(), 1u);
    EXPECT_EQ(storeFile()[kNotifArrayKey][0]["id"], "i1");
    EXPECT_FALSE(platform::fileExists(inbox + "/1-good.json"));
    // A rejected file is moved, not deleted: it must be gone from the inbox and present under the
    // same name in the rejected folder.
    for (const char* name : {"2-array.json", "3-broken.json", "4-payload-text.json", "5-large.json", "6-link.json"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(platform::fileExists(inbox + "/" + name));
        EXPECT_TRUE(platform::fileExists(platform::PushTransport::rejectedDirectory() + "/" + name));
    }
    // A writer's temporary file waits for its rename; the link's target is untouched.
    EXPECT_TRUE(platform::fileExists(inbox + "/.7-partial.json"));
    EXPECT_TRUE(platform::fileExists(home->path() + "/outside.json"));
    EXPECT_TRUE(log.contains("inbox file 5-large.json rejected: larger than 64 KiB"));
    // The transport is shared, so its watch is ended before the home folder goes away.
    transport().stopWatchingInbox();
}

TEST_F(PushTest, AnOpenedInboxFileAtStartIsTheLaunchNotification) {
    // No watch is started in this test, so the folder is made by hand.
    ASSERT_TRUE(platform::createDirectories(platform::PushTransport::inboxDirectory()));
    writeFile(platform::PushTransport::inboxDirectory() + "/a.json", R"({"payload": {"id": "plain"}})");
    // The opened file comes second by name, so it must be picked for its "opened" flag and not for
    // being first.
    writeFile(platform::PushTransport::inboxDirectory() + "/b.json", R"({"payload": {"id": "tapped"}, "opened": true})");
    const auto launch = transport().takeLaunchNotification();
    ASSERT_TRUE(launch);
    EXPECT_EQ((*launch)["id"], "tapped");
    EXPECT_FALSE(platform::fileExists(platform::PushTransport::inboxDirectory() + "/b.json"));
    // The others wait for the watch.
    EXPECT_TRUE(platform::fileExists(platform::PushTransport::inboxDirectory() + "/a.json"));
    // Taking the launch notification uses it up. The file that is left was not opened, so a second
    // request finds nothing.
    EXPECT_FALSE(transport().takeLaunchNotification());
}

TEST_F(PushTest, AwayFromTheWindowAnAlertGoesToTheDesktopAndOpensFromThere) {
    // The recording notifier stands in for the real desktop and keeps what it was asked to show,
    // with the id needed to open it later.
    auto desktop = std::make_shared<platform::RecordingDesktopNotifier>();
    transport().setDesktopNotifier(desktop);
    transport().registerUserNotificationSettings(platform::PushTransport::Badge | platform::PushTransport::Alert);
    app().becomeActive();
    app().enterBackground();

    // Without a fetch handler it waits on the desktop until it is opened.
    transport().deliver({alertPayload("d1", "Storm warning"), false, false});
    ASSERT_EQ(desktop->shown.size(), 1u);
    EXPECT_EQ(desktop->shown[0].body, "Storm warning");
    // A notification that only waits on the desktop has not reached the application, so neither
    // the store nor the delegate may know of it yet.
    EXPECT_EQ(storedCount(), 0u);
    EXPECT_TRUE(forwarding->states.empty());
    EXPECT_TRUE(transport().activateDesktopNotification(desktop->shown[0].id));
    ASSERT_EQ(forwarding->states.size(), 1u);
    // Opening from the desktop looks to the application like any opened notification: it is handed
    // over while Inactive, and stored then.
    EXPECT_EQ(forwarding->states[0], platform::ApplicationState::Inactive);
    EXPECT_EQ(storedCount(), 1u);
    // An id can be opened once. A second try is refused, so the notification is not delivered
    // twice.
    EXPECT_FALSE(transport().activateDesktopNotification(desktop->shown[0].id));

    // With one it reaches the application at once as well.
    app().enterBackground();
    // The recorded states are cleared so that the single entry expected below belongs to this
    // delivery.
    forwarding->states.clear();
    transport().deliver({alertPayload("d2", "Tide table"), false, true});
    EXPECT_EQ(desktop->shown.size(), 2u);
    ASSERT_EQ(forwarding->states.size(), 1u);
    // Background, not Inactive, shows that the notification was handed over without having been
    // opened.
    EXPECT_EQ(forwarding->states[0], platform::ApplicationState::Background);
    EXPECT_EQ(storedCount(), 2u);

    // In use, nothing goes to the desktop.
    app().enterForeground();
    transport().deliver({alertPayload("d3", "Now"), false, false});
    EXPECT_EQ(desktop->shown.size(), 2u);

    // A desktop that cannot show it: the application gets it unopened at once, not never.
    app().enterBackground();
    forwarding->states.clear();
    // From here on the notifier turns down what it is given, so its list stays at two entries.
    desktop->refuses = true;
    const size_t before = storedCount();
    transport().deliver({alertPayload("d4", "Ferry cancelled"), false, false});
    EXPECT_EQ(desktop->shown.size(), 2u);
    ASSERT_EQ(forwarding->states.size(), 1u);
    EXPECT_EQ(forwarding->states[0], platform::ApplicationState::Background);
    EXPECT_EQ(storedCount(), before + 1);
    // The transport outlives the test, so it must not keep this notifier.
    transport().setDesktopNotifier(nullptr);
}
