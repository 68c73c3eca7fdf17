// The app list screen against the sample server, headless in virtual time: tiles and icons (a
// refused icon shows the blank picture, only pictures are kept), a tap that sends the launch
// record before the app's settings, an offline tap that changes nothing, the long press, the
// progress ticks, the pull to refresh (only a list replaces the stored one) and sign-out.

#include "appshell/launch/launch_fixture.h"

#include "accounts/ZVListViewController.h"
#include "accounts/ZVViewerAccount.h"
#include "core/ZVCache.h"
#include "networking/ZVDataSource.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "screens/ZVScreenFactory.h"

namespace {

using platform::UserDefaults;

// Runs each test against a sample server after a full launch to the home page. SetUp clears the
// request log last, so request checks see only what the list screen causes. A test then calls
// showList with a sign-in answer, acts on tiles or alerts, and lets the loop run until the effect
// can be seen.
class AppListScreen : public LaunchTest {
protected:
    void SetUp() override {
        LaunchTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(launchOnceToHomePage());
        UserDefaults::standardUserDefaults().setBool(true, "hintShown");
        server->clearRequests();
    }
    void TearDown() override {
        // The forced network status is process-wide and would carry over into the next test. The
        // screen is then released before the base class takes down what it was running on.
        platform::Reachability::setForcedStatus(std::nullopt);
        if (screen) screen.reset();
        LaunchTest::TearDown();
    }

    // The same full address serves as the icon's url in the answer and as its key in the cache
    // checks.
    std::string image(const std::string& file) const {
        return server->domainURL() + "apps/" + publication.netId + "/images/" + file;
    }

    // The sign-in answer: one account with two apps of this publication (the second one's icon is
    // refused), one without apps.
    std::string answer(const std::string& secondIcon = "missing-icon.png") const {
        auto appJson = [&](const std::string& title, const std::string& icon) {
            return platform::Json{{"network_id", publication.netId},
                                  {"network_title", title},
                                  {"base_url", server->domainURL()},
                                  {"base_resources_url", server->resourceURL()},
                                  {"base_pns_url", server->pnsURL()},
                                  {"assets", {{"ipad_ios7", {{"retina", {{"appicon", {{"url", image(icon)}}}}}}}}}};
        };
        platform::Json list = platform::Json::array();
        list.push_back({{"user_id", "17"},
                        {"useraccount_id", "170"},
                        {"account_id", "9"},
                        {"account_title", "Sample Publisher"},
                        {"applications", {appJson("Sample News", "a5001.jpg"), appJson("Second", secondIcon)}}});
        list.push_back({{"user_id", "17"}, {"useraccount_id", "171"}, {"account_id", "10"}, {"account_title", "Zz Empty"},
                        {"applications", platform::Json::array()}});
        return list.dump();
    }

    // The text goes in twice, raw into "applistStr" and parsed into the screen, matching the state
    // after a sign-in. A failed ASSERT here leaves only this helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to end the test as well.
    void showList(const std::string& text) {
        UserDefaults::standardUserDefaults().setString(text, "applistStr");
        UserDefaults::standardUserDefaults().setString("publisher@example.com", "uname");
        auto made = ZVScreenFactory::viewerScreenOfKind(ZVViewerScreenKind::AppList, "ZVListViewController");
        screen = std::dynamic_pointer_cast<ZVListViewController>(made);
        ASSERT_TRUE(screen);
        screen->setNumberOfAppsArray(ZVDataSource::createDataSourceFromJsonString(text));
        delegate().navController()->pushViewController(screen, false);
        loop->drain();
    }

    // Tiles are found by tag, which is the record's index. The result is null both when no view
    // has the tag and when that view is not an icon tile.
    std::shared_ptr<ZVAppIconView> tile(int tag) const {
        return std::dynamic_pointer_cast<ZVAppIconView>(screen->springBoardScroller->viewWithTagShared(tag));
    }

    std::shared_ptr<ZVListViewController> screen;
};

TEST_F(AppListScreen, ShowsTilesAndIconsAndBlanksARefusedIcon) {
    ASSERT_NO_FATAL_FAILURE(showList(answer()));
    EXPECT_EQ(screen->emailLabel->text(), "publisher@example.com");
    ASSERT_TRUE(tile(500));
    ASSERT_TRUE(tile(501));
    EXPECT_EQ(tile(500)->titleLabel->text(), "Sample News");
    const std::string good = image("a5001.jpg");
    // Waits for three things at once: the good icon's exact bytes, the blank picture on the
    // refused tile, and an empty downLoadProgressDict. Without the last one the cache checks could
    // run while an icon is still on its way.
    ASSERT_TRUE(runUntil([&] {
        auto background = tile(500)->iconButton->backgroundImageForState(platform::ControlStateNormal);
        auto blank = tile(501)->iconButton->backgroundImageForState(platform::ControlStateNormal);
        return background && background->data() == publication.images.at("a5001.jpg") && blank &&
               blank->path().find("blank_icon_gray_144.png") != std::string::npos &&
               !screen->downLoadProgressDict.has_value();
    }, 10));
    settle();
    EXPECT_TRUE(ZVCache::sharedCache().hasDataForPath(good, 4));
    EXPECT_FALSE(ZVCache::sharedCache().hasDataForPath(image("missing-icon.png"), 4));
    // The account without apps is a label, not a tile.
    EXPECT_FALSE(tile(502));
}

TEST_F(AppListScreen, AnIconThatIsNoPictureIsNotKept) {
    // Unlike the missing icon, this address does get an answer, but an HTML page under a .png
    // name. Keeping it out of the cache therefore depends on looking at what arrived.
    sampleserver::RouteKnob page;
    page.path = "/6.0/apps/" + publication.netId + "/images/page.png";
    page.body = "<html><body>Sorry</body></html>";
    page.contentType = "text/html";
    server->addRouteKnob(page);
    ASSERT_NO_FATAL_FAILURE(showList(answer("page.png")));
    ASSERT_TRUE(runUntil([&] { return !screen->downLoadProgressDict.has_value(); }, 10));
    settle();
    EXPECT_FALSE(ZVCache::sharedCache().hasDataForPath(image("page.png"), 4));
    // The other icon of the same list is still kept, so the check above cannot pass merely because
    // nothing was cached.
    EXPECT_TRUE(ZVCache::sharedCache().hasDataForPath(image("a5001.jpg"), 4));
}

TEST_F(AppListScreen, ATapSendsTheLaunchRecordBeforeTheAppsSettingsAndFillsTheBar) {
    ASSERT_NO_FATAL_FAILURE(showList(answer()));
    settle();
    server->clearRequests();
    ASSERT_TRUE(tile(500)->iconButton->simulateTap());
    auto& defaults = UserDefaults::standardUserDefaults();
    // These values are read straight after the tap without running the loop, so the tap itself
    // must write them before it returns.
    EXPECT_EQ(defaults.stringForKey("Dynamic_netId"), publication.netId);
    EXPECT_EQ(defaults.stringForKey("KNetId"), publication.netId);
    EXPECT_EQ(defaults.stringForKey("appTitle"), "Sample News");
    EXPECT_TRUE(defaults.boolForKey("apptapped"));
    // Waiting for the settings request is enough: the launch record has to come before it and so
    // must already be in the list.
    ASSERT_TRUE(runUntil([&] { return firstRequest("settings/getSettings") >= 0; }, 10));
    // The path is built from the tapped record: user id 17, user account id 170, account id 9,
    // then the network id.
    const long record = firstRequest("records/recordViewerApplaunch/17/170/9/" + publication.netId);
    // firstRequest gives a negative number for a request that never came, and that would pass the
    // less-than check below by itself.
    ASSERT_GE(record, 0);
    EXPECT_LT(record, firstRequest("settings/getSettings"));
    for (const auto& r : server->requests()) {
        if (r.path.find("recordViewerApplaunch") != std::string::npos) {
            EXPECT_EQ(r.query, "device=ios_tablet");
        }
    }
}

TEST_F(AppListScreen, ProgressTicksFillTheBarInOneSecondThenStop) {
    ASSERT_NO_FATAL_FAILURE(showList(answer()));
    screen->startCount();
    // Five ticks raise the bar by 0.2 each, and the timer is still alive at 1.0. It takes a sixth
    // tick, with count at 12, to stop it.
    const double expected[] = {0.2, 0.4, 0.6, 0.8, 1.0};
    for (double value : expected) {
        loop->advance(ZVListViewController::kProgressTickSeconds);
        EXPECT_DOUBLE_EQ(screen->progressView->progress(), value);
        EXPECT_TRUE(screen->timer);
    }
    loop->advance(ZVListViewController::kProgressTickSeconds);
    EXPECT_EQ(screen->count, 12);
    EXPECT_FALSE(screen->timer);
}

TEST_F(AppListScreen, OfflineATapChangesNothingAndTryAgainLaunchesThatTile) {
    ASSERT_NO_FATAL_FAILURE(showList(answer()));
    auto& defaults = UserDefaults::standardUserDefaults();
    // This id and the domain set below are markers that a launch would overwrite, so finding them
    // unchanged shows that the offline tap stopped before touching any setting.
    defaults.setString("12345", "Dynamic_netId");
    const std::string domainBefore = ZVDomainURL.value();
    ZVDomainURL = "http://192.0.2.1/6.0/";
    // Reachability is held in two places, the forced platform status and the delegate's own flag.
    // The test changes them together so that they never disagree.
    platform::Reachability::setForcedStatus(platform::NotReachable);
    delegate().setIsReachable(false);
    ASSERT_TRUE(tile(501)->iconButton->simulateTap());
    loop->drain();
    EXPECT_EQ(defaults.stringForKey("Dynamic_netId"), "12345");
    EXPECT_FALSE(defaults.objectForKey("apptapped"));
    EXPECT_EQ(ZVDomainURL.value(), "http://192.0.2.1/6.0/");
    auto alert = alertWithTag(ZVListViewController::kLaunchOfflineAlertTag);
    ASSERT_TRUE(alert);

    platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
    delegate().setIsReachable(true);
    server->clearRequests();
    ASSERT_TRUE(alert->pressButtonAtIndex(1));  // "TryAgain"
    loop->drain();
    EXPECT_EQ(defaults.stringForKey("Dynamic_netId"), publication.netId);
    // The title shows that the alert remembered which tile was tapped; the network id could not,
    // because both apps share it.
    EXPECT_EQ(defaults.stringForKey("appTitle"), "Second");
    EXPECT_EQ(ZVDomainURL.value(), server->domainURL());
    ASSERT_TRUE(runUntil([&] { return firstRequest("recordViewerApplaunch") >= 0; }, 10));
    (void)domainBefore;
}

TEST_F(AppListScreen, ALongPressLaunchesOnceAsAPreviewAndNotInShowcaseMode) {
    ASSERT_NO_FATAL_FAILURE(showList(answer()));
    // Both flags are cleared so that finding them true later can only be the work of the long
    // press.
    delegate().setIsLaunched(false);
    delegate().setPreviewMode(false);
    auto& defaults = UserDefaults::standardUserDefaults();
    // With "featuredapp" set, the press is recognised but launches nothing: no preview mode and no
    // network id stored.
    defaults.setBool(true, "featuredapp");
    ASSERT_TRUE(tile(500)->longPressRecognizer()->firePress({10, 10}, 1.5));
    EXPECT_FALSE(delegate().previewMode());
    EXPECT_FALSE(defaults.objectForKey("Dynamic_netId"));

    defaults.removeObjectForKey("featuredapp");
    // Capturing starts after the ignored press, so the count below belongs to the second press
    // alone.
    platform::LogCapture capture;
    ASSERT_TRUE(tile(500)->longPressRecognizer()->firePress({10, 10}, 1.5));  // began, then ended: two posts
    EXPECT_TRUE(delegate().previewMode());
    EXPECT_TRUE(delegate().isLaunched());
    long taps = 0;
    // Adds 1 for each line with the marker. One press posts twice, when it begins and when it
    // ends, so a total of 1 shows that the second post did not launch again.
    for (const auto& line : capture.lines()) taps += line.find("appicon tapped") != std::string::npos;
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(screen->loadingTextLabel->text(), "Loading your application in preview mode...");
}

TEST_F(AppListScreen, APullSignsInAgainAndOnlyAListReplacesTheStoredOne) {
    ASSERT_NO_FATAL_FAILURE(showList(answer()));
    // The address and password contain &, +, = and @, which would break or change a form body if
    // sent as they are. The expected body has them as %26, %2B, %3D and %40.
    ZVViewerAccount::storeCredentials("pub&lisher+1@example.com", "p&ss=w+rd");
    const std::string stored = answer();

    struct Case {
        const char* name;
        int status;
        std::string body;
        bool replaces;
        // What the failed refresh's alert tells ("" for none).
        std::string said;
    };
    platform::Json fresh = platform::Json::parse(answer());
    fresh.erase(1);  // the account without apps has gone
    // The order matters: the three refused answers come first and are compared with the list
    // stored at the start, and the one that replaces it comes last. Two of the refusals arrive
    // with status 200, so the status alone cannot decide.
    const std::vector<Case> cases = {
        {"an error page", 500, "<html>Internal Server Error</html>", false, "HTTP status 500"},
        {"invalid credentials", 200, "error", false, "app list"},
        {"an empty answer", 200, "", false, "app list"},
        {"a list", 200, fresh.dump(), true, ""},
    };
    for (const Case& c : cases) {
        // Removes the previous case's answer for the same path, and its requests, so that each
        // case sees its own.
        server->clearRouteKnobs();
        server->clearRequests();
        sampleserver::RouteKnob knob;
        knob.method = "POST";
        knob.path = "/6.0/secure/index";
        knob.status = c.status;
        knob.body = c.body;
        server->addRouteKnob(knob);
        auto table = screen->pulldownTableView();
        ASSERT_TRUE(table);
        table->simulateDrag({0, -80});
        EXPECT_TRUE(screen->refreshControl()->isRefreshing()) << c.name;
        // The screen blocks touches while it refreshes, so touches being allowed again marks the
        // end of the refresh.
        ASSERT_TRUE(runUntil([&] { return screen->view().isUserInteractionEnabled(); }, 10)) << c.name;
        // The server notes a request once it has answered it, which may be after the screen heard.
        ASSERT_TRUE(server->waitForRequests(1, std::chrono::seconds(10))) << c.name;
        ASSERT_GE(firstRequest("secure/index"), 0) << c.name;
        // The pull spinner stops on a delay, so virtual time has to move past it before the
        // spinner and the overlay are checked.
        loop->advance(ZVListViewController::kStopRefreshSeconds);
        EXPECT_FALSE(screen->refreshControl()->isRefreshing()) << c.name;
        EXPECT_EQ(screen->refreshView->alpha(), 0) << c.name;
        const auto requests = server->requests();
        const auto signIn = std::find_if(requests.begin(), requests.end(),
                                         [](const auto& r) { return r.path.find("secure/index") != std::string::npos; });
        ASSERT_NE(signIn, requests.end());
        EXPECT_EQ(signIn->method, "POST");
        EXPECT_EQ(signIn->query, "device=ios_tablet");
        EXPECT_EQ(signIn->body, "username=pub%26lisher%2B1%40example.com&password=p%26ss%3Dw%2Brd") << c.name;
        const auto now = UserDefaults::standardUserDefaults().stringForKey("applistStr");
        // The answer is stored as received, byte for byte, so a replaced list equals the response
        // body itself.
        EXPECT_EQ(now, c.replaces ? c.body : stored) << c.name;
        // Three records are the two apps and the account without apps; the fresh list has dropped
        // that account, which leaves two.
        EXPECT_EQ(screen->numberOfAppsArray().size(), c.replaces ? 2u : 3u) << c.name;
        // A refused answer is told, never only logged; the network counts as reachable here.
        loop->drain();
        auto alert = alertWithTag(ZVListViewController::kRefreshFailedAlertTag);
        // Checks both directions: a refused answer must raise the alert, and an accepted list must
        // not.
        ASSERT_EQ(alert != nullptr, !c.said.empty()) << c.name;
        if (alert) {
            EXPECT_NE((alert->title() + "\n" + alert->message()).find(c.said), std::string::npos)
                << c.name << ": " << alert->title() << " / " << alert->message();
            // The alert is dismissed so that the next case cannot find this one under the same
            // tag.
            ASSERT_TRUE(alert->pressButtonAtIndex(alert->cancelButtonIndex()));
            loop->drain();
        }
    }
}

TEST_F(AppListScreen, SignOutForgetsTheAccountAndCancelsTheIcons) {
    ASSERT_NO_FATAL_FAILURE(showList(answer()));
    ZVViewerAccount::storeCredentials("publisher@example.com", "secret-pass");
    screen->logoutBtn->simulateTap();
    auto alert = alertWithTag(ZVListViewController::kLogoutAlertTag);
    ASSERT_TRUE(alert);
    platform::LogCapture capture;
    // In this alert the button at the cancel index is the one that signs out.
    ASSERT_TRUE(alert->pressButtonAtIndex(alert->cancelButtonIndex()));
    loop->drain();
    auto& defaults = UserDefaults::standardUserDefaults();
    // The user name is kept as an empty string, while the list and the "pwd" entry are removed
    // entirely. The password has to be gone from the account store as well as from the defaults.
    EXPECT_EQ(defaults.stringForKey("uname"), "");
    EXPECT_FALSE(defaults.objectForKey("applistStr"));
    EXPECT_FALSE(defaults.objectForKey("pwd"));
    EXPECT_EQ(ZVViewerAccount::storedPassword(), "");
    EXPECT_FALSE(capture.contains("secret-pass"));
}

// Every refresh here fails because the server drops the connection, so no answer arrives at all.
// What differs is reachability: offline, the screen stays dimmed behind an alert until a button is
// pressed; reachable, it uncovers itself without one.
TEST_F(AppListScreen, AFailedRefreshAsksToTryAgainOnlyWhenOfflineAndNeverLeavesTheScreenCovered) {
    ASSERT_NO_FATAL_FAILURE(showList(answer()));
    sampleserver::RouteKnob drop;
    drop.path = "/6.0/secure/index";
    drop.drop = true;
    server->addRouteKnob(drop);

    // Offline: alert 321; "cancel" uncovers the list, "TryAgain" refreshes again.
    platform::Reachability::setForcedStatus(platform::NotReachable);
    delegate().setIsReachable(false);
    screen->refreshAppsList();
    ASSERT_TRUE(runUntil([&] { return alertShown(ZVListViewController::kRefreshFailedAlertTag); }, 10));
    // The overlay stays at 0.8 while the alert is up, although touches are already allowed again,
    // so the end of the touch block does not by itself mean the list is uncovered.
    EXPECT_DOUBLE_EQ(screen->refreshView->alpha(), 0.8);
    EXPECT_TRUE(screen->view().isUserInteractionEnabled());
    auto alert = alertWithTag(ZVListViewController::kRefreshFailedAlertTag);
    ASSERT_TRUE(alert->pressButtonAtIndex(alert->cancelButtonIndex()));
    // Cancelling uncovers the list at once, with no loop run in between.
    EXPECT_EQ(screen->refreshView->alpha(), 0);
    screen->refreshAppsList();
    ASSERT_TRUE(runUntil([&] { return alertShown(ZVListViewController::kRefreshFailedAlertTag); }, 10));
    server->clearRequests();
    ASSERT_TRUE(alertWithTag(ZVListViewController::kRefreshFailedAlertTag)->pressButtonAtIndex(1));  // "TryAgain"
    // "TryAgain" starts a whole new refresh under the overlay; it fails in the same way and brings
    // the alert back.
    EXPECT_DOUBLE_EQ(screen->refreshView->alpha(), 0.8);
    ASSERT_TRUE(runUntil([&] { return alertShown(ZVListViewController::kRefreshFailedAlertTag); }, 10));
    // The last offline alert must be closed here, or the later check that none is shown would find
    // it.
    alertWithTag(ZVListViewController::kRefreshFailedAlertTag)->pressButtonAtIndex(0);

    // Reachable: no alert, and the overlay goes.
    platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
    // With the network reachable, a dropped connection raises no alert. That differs from an
    // answer that arrives but is refused, which the pull test expects to be told even when
    // reachable.
    delegate().setIsReachable(true);
    screen->refreshAppsList();
    ASSERT_TRUE(runUntil([&] { return screen->view().isUserInteractionEnabled(); }, 10));
    loop->drain();
    EXPECT_EQ(screen->refreshView->alpha(), 0);
    EXPECT_FALSE(alertShown(ZVListViewController::kRefreshFailedAlertTag));
    // After four failed refreshes, counting the one from "TryAgain", the stored list is still the
    // first answer.
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("applistStr"), answer());
}

}  // namespace
