// Refreshes and restarts of a running reader against the local platform server, in virtual time:
// the refresh driver by type and tab, the return to the foreground after the server changed, the
// restart that fails and brings the old content back, the alert answers of the restart, the app
// switch and the reset that keeps favourites and tags.

#include "foreground_fixture.h"

#include "appshell/ZLSplashViewController.h"
#include "appshell/ZVMainWindow.h"
#include "appshell/ZVScreenMessages.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "documents/ZLDocumentRequestHandler.h"
#include "networking/ZLAppVersionUpdater.h"
#include "networking/ZLUserDrivenDesignUpdater.h"
#include "platform/Dates.h"
#include "platform/Reachability.h"
#include "platform/URLCache.h"
#include "platform/ui/Animation.h"
#include "platform/ui/HeadlessWebView.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZVNewsArticleView.h"
#include "templates/ZVViewController.h"

#include <filesystem>

namespace fs = std::filesystem;

using namespace foregroundtest;

// These tests push the app delegate of a launched reader through one trigger at a time: a refresh
// URL, a return from the background, a restart, an alert button, an app switch or a remote update.
// Many first change what the local server announces with bump, or make it fail with a route knob
// or a stop, and then pump the virtual-time loop until a condition holds. Results are read back
// from the captured log, the scripts run in the page, the data model, cached files and the
// server's request list. The delegate, caches, user defaults and forced reachability outlive a
// single step, so table-driven tests put back what they changed and return to the home page before
// the next row.
class RefreshTest : public ForegroundTest {};

// ---- refresh driver ------------------------------------------------------------------------------

TEST_F(RefreshTest, TheRefreshDriverActsByTypeAndTabOrder) {
    // The rows run in order on one running app. The expectations on doOneTimeSetUp and on the ads
    // file are read as soon as doRefresh returns, before the loop is pumped, so they pin what the
    // driver does synchronously and not what a later callback adds.
    struct Case {
        const char* name;
        const char* url;
        bool setUp;              // the per-launch set-up runs
        bool adsDeleted;         // the cached ads are replaced right away
        const char* logged;      // "" none
    } cases[] = {
        {"no refresh command: only the set-up", "http://example.invalid/other", true, false, ""},
        {"type 1, nothing changed", "http://appsurl/refresh?type=1&tab=all", true, false,
         "[APP_STATE] Nothing to refresh so launching the app"},
        {"type 0 ads then content", "http://appsurl/refresh?type=0&tab=tab2,tab3,tab5", true, true, ""},
        {"type 0 unknown entry", "http://appsurl/refresh?type=0&tab=tab9", true, false, "Do Nothing"},
        {"type 0 everything: the clean refresh", "http://appsurl/refresh?type=0&tab=all", false, false,
         "clean refresh: the content restarts from the server"},
        {"type 2: a report only", "http://appsurl/refresh?type=2&tab=all&cb=rep", false, false, ""},
    };
    // An entry the driver does not know, such as tab9, is logged as "Do Nothing" and still lets
    // the set-up run, whereas tab=all with type 0 leaves the set-up out and restarts the content
    // from the server.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A marker no server answer would contain is planted again for each row. The path is
        // looked up after the store, when the file is there to be found.
        ASSERT_TRUE(ZVCache::sharedCache().storeStringOfTypeForPath("[1]", ZVCacheDirectoryAds, kAdJsonDataPath));
        const std::string ads = ZVCache::sharedCache().cachePathForURL(kAdJsonDataPath, ZVCacheDirectoryAds).value_or("");
        platform::LogCapture log;
        delegate().doRefresh(c.url, "");
        // Compared for equality so that the rows with false also prove the absence of the set-up,
        // as in the clean refresh and the type 2 report.
        EXPECT_EQ(log.contains("doOneTimeSetUp"), c.setUp);
        // Deleted, and asked again from the server.
        if (c.adsDeleted) {
            // A missing file reads as "" and so counts as replaced, just like one that already
            // holds a new answer; what fails the row is the planted marker still being there.
            EXPECT_NE(platform::readFile(ads).value_or(""), "[1]");
        }
        // The first character is tested, so a row with "" skips the check; it does not claim that
        // the log stayed silent.
        if (*c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << lastLines(log);
        }
        // The refresh that the row started has to finish here, or its late callbacks would run
        // into the next row's log and cache file.
        ASSERT_TRUE(runToHomePage()) << lastLines(log);
        settle();
    }
}

// The cb parameter names the function called on the page's oTmpl object, and its argument holds
// one entry per tab. Nothing was bumped on the server in this test, so the five flags are empty
// strings.
TEST_F(RefreshTest, ATypeTwoRefreshReportsTheChangeFlagsToThePage) {
    auto scripts = recordPageScripts();
    ASSERT_TRUE(scripts) << "the home screen shows its page in an article view";
    delegate().doRefresh("http://appsurl/refresh?type=2&cb=rep", "pulldown");
    EXPECT_TRUE(scripts->empty()) << "the report runs after the call has returned";
    // Draining runs the work the call has queued. The check before it and the one after it
    // together show that the script is posted to the loop and not run inside doRefresh.
    loop->drain();
    ASSERT_EQ(scripts->size(), 1u);
    // The whole script is compared as text, so the order of the keys counts as well: tab2 to tab5
    // first and tab0 last.
    EXPECT_EQ(scripts->front(), R"(oTmpl.rep({"tab2":"","tab3":"","tab4":"","tab5":"","tab0":""}))");

    // A report without a callback runs nothing.
    scripts->clear();
    delegate().doRefresh("http://appsurl/refresh?type=2", "pulldown");
    loop->drain();
    EXPECT_TRUE(scripts->empty());
}

// The same download flag is tried in two states of the app. With a home page showing, the refresh
// is refused and the page is told why; with nothing in the window, refusing would leave the user
// without any content, so the set-up runs.
TEST_F(RefreshTest, ADocumentDownloadBlocksARefreshButNotTheLaunch) {
    auto scripts = recordPageScripts();
    ASSERT_TRUE(scripts);
    // The flag sits in the shared handler and stays up until it is lowered near the end of the
    // test, so the refresh, the foreground check and the simulated launch all see a download in
    // progress.
    ZLDocumentRequestHandler::sharedHandler().downloadIsInProgressStatus(true);
    platform::LogCapture log;
    delegate().doRefresh("http://appsurl/refresh?type=1&tab=all&cb=done", "");
    loop->drain();
    EXPECT_TRUE(log.contains("Refresh blocked. Document download in progrtess."));
    EXPECT_FALSE(log.contains("doOneTimeSetUp")) << "the running app is left as it is";
    ASSERT_EQ(scripts->size(), 1u);
    // A refused refresh answers with two arguments: an empty object where refreshed categories
    // would stand, then the status with its reason. The page's callback can tell a refusal from a
    // success by the second one.
    EXPECT_EQ(scripts->front(), R"(oTmpl.done({},{"status":"false","reason":"DocDownloadInProgress"}))");
    // The return to the foreground obeys the same block, so coming back to the app during a
    // download does not start a refresh either.
    EXPECT_FALSE(delegate().isB2FRefreshPossible());

    // At launch (nothing in the window yet) the set-up goes on.
    delegate().setIsViewAddedToWindow(false);
    log.clear();
    delegate().doRefresh("http://appsurl/refresh?type=1&tab=all", "");
    EXPECT_TRUE(log.contains("doOneTimeSetUp"));
    // Lowered before the loop is pumped, so that the rest of the launch and whatever follows it no
    // longer meet a download.
    ZLDocumentRequestHandler::sharedHandler().downloadIsInProgressStatus(false);
    ASSERT_TRUE(runToHomePage());
    settle();
}

TEST_F(RefreshTest, AForegroundRefreshNeedsTheHomePageAPassedIntervalAndNoDeepLink) {
    // Without a stored time there is no interval to wait for. The check that follows gives the
    // baseline: if a refresh were not possible here, the false answers in the table would prove
    // nothing.
    defaults().removeObjectForKey("ZLLastRefreshDateTime");
    ASSERT_TRUE(delegate().isB2FRefreshPossible());
    // Each row breaks one condition and knows how to mend it. The undo of the last row captures
    // the home page address while the table is being built, before arrange appends "?other" to it.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> undo;
    } cases[] = {
        {"a deep link waits", [] { defaults().setString("http://appsurl/article?id=1", "deepLinkUrl"); },
         [] { defaults().removeObjectForKey("deepLinkUrl"); }},
        {"refreshed a moment ago", [] { defaults().setDouble(platform::currentTime(), "ZLLastRefreshDateTime"); },
         [] { defaults().removeObjectForKey("ZLLastRefreshDateTime"); }},
        {"another page on top", [this] { delegate().setHomePageURLString(delegate().homePageURLString() + "?other"); },
         [this, home = delegate().homePageURLString()] { delegate().setHomePageURLString(home); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        EXPECT_FALSE(delegate().isB2FRefreshPossible());
        c.undo();
        // Asked again after the undo, so the refusal can be put down to this row's condition and
        // the next row starts from a state in which a refresh is possible.
        EXPECT_TRUE(delegate().isB2FRefreshPossible());
    }
}

// ---- return to the foreground against the server ---------------------------------------------------

TEST_F(RefreshTest, ACategoryBumpAndAForegroundReturnShowTheNewArticle) {
    // The new text must be absent at the start, otherwise the wait further down would be met at
    // once without any refresh.
    ASSERT_FALSE(modelHolds("Second edition: 101"));
    // A fatal assertion inside a helper returns from the helper and not from the test. This
    // wrapper stops the test when the bump itself failed, instead of letting the waits run out
    // later.
    ASSERT_NO_FATAL_FAILURE(bump(5, "101"));
    platform::LogCapture log;
    backgroundAndForeground();
    // The model is awaited before the home page, because a home page is on screen from the start
    // and would say little about the refresh.
    ASSERT_TRUE(runUntil([] { return modelHolds("Second edition: 101"); })) << lastLines(log);
    ASSERT_TRUE(runToHomePage()) << lastLines(log);
    settle();
    EXPECT_TRUE(log.contains("[APP STATE] backgroundToForeground refresh - started"));
    // The marker of a running foreground refresh has to be gone once it has ended, together with
    // the overlay and any alert; one left behind would outlast the refresh it belongs to.
    EXPECT_FALSE(defaults().boolForKey("bgToFgRefresh"));
    EXPECT_FALSE(delegate().window()->viewWithTag(7777)) << "the overlay is gone";
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
}

TEST_F(RefreshTest, ADesignBumpPromptsOnTheNextForegroundAndAcceptedRelaunchesKeepingDocuments) {
    // Two files are planted in folders below the cached server data, one in document and one in
    // Kelmora. The relaunch that installs the design clears cached content, and these two must
    // come through it.
    const std::string serverData = ZVCache::sharedCache().getServerPath();
    ASSERT_TRUE(platform::createDirectories(serverData + "/document") && platform::createDirectories(serverData + "/Kelmora"));
    ASSERT_TRUE(platform::writeFileAtomically(serverData + "/document/kept.pdf", "%PDF-1.4"));
    ASSERT_TRUE(platform::writeFileAtomically(serverData + "/Kelmora/kept.jpg", "jpg"));
    ASSERT_NO_FATAL_FAILURE(bump(0));
    platform::LogCapture log;
    backgroundAndForeground();
    ASSERT_TRUE(runUntil([] { return ZLUserDrivenDesignUpdater::shared().versionUpdateDailogDisplayed(); })) << lastLines(log);
    auto prompt = platform::AlertView::topAlert();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->title(), "A new look");
    EXPECT_EQ(prompt->numberOfButtons(), 1) << "a mandatory prompt offers only the accepting button";
    // The pending design is noted in the user defaults while the prompt is still open, so the
    // offer does not depend on the button being pressed in this run.
    EXPECT_TRUE(defaults().boolForKey("forceDesignPending"));

    ASSERT_TRUE(prompt->pressButtonAtIndex(0));
    // The accepted prompt first takes the old view out of the window. Waiting for that moment
    // keeps the following wait for the home page from being satisfied by the page that is about to
    // go.
    ASSERT_TRUE(runUntil([this] { return !delegate().isViewAddedToWindow(); }, 5)) << lastLines(log, 80);
    ASSERT_TRUE(runToHomePage()) << lastLines(log);
    settle();
    EXPECT_TRUE(platform::fileExists(serverData + "/document/kept.pdf"));
    EXPECT_TRUE(platform::fileExists(serverData + "/Kelmora/kept.jpg"));
    // The record kept for a reset that spares some data must not remain after the relaunch has
    // finished.
    EXPECT_FALSE(defaults().objectForKey("restrictedResetInfo"));
    // The relaunch runs on the bundle's templates.
    EXPECT_NE(ZVDataSourceManager::sharedInstance().templateDictionary().dump().find("Second edition of the design"), std::string::npos);
    EXPECT_GT(countRequests("bundle/design-2.zip"), 0);
    // Its pages take the server's resource folder as their base, and what they load from there
    // is answered from the files the bundle brought, with the server gone as well.
    const std::string base = server->resourceURL() + "/40374/";
    // The dictionary is searched as dumped JSON, where a quote inside a template is written as a
    // backslash and a quote. The three backslashes and the quote in this literal produce exactly
    // those two characters.
    EXPECT_NE(ZVDataSourceManager::sharedInstance().templateDictionary().dump().find("<base href=\\\"" + base + "\\\">"),
              std::string::npos);
    // With the server stopped, the answers below can come from nowhere but local storage. Their
    // bytes are then compared with what the publication holds, so a stored but damaged resource
    // fails too.
    server->stop();
    for (const char* resource : {"css/gazette.css", "js/gazette.js", "images/masthead.png"}) {
        const auto answer = URLCache::sharedURLCache()->cachedResponseForRequest(platform::UrlRequest::withString(base + resource));
        ASSERT_TRUE(answer) << resource;
        EXPECT_EQ(answer->data, publication.resources[resource]) << resource;
    }
}

// A bundle cut half-way installs nothing (an error answer is refused alike, see the design update
// tests): the relaunch ends on the design the server serves as its templates, with its resources
// on disk, and the new design stays to be installed.
TEST_F(RefreshTest, AnAcceptedDesignWhoseBundleComesCutRelaunchesOnTheServedDesign) {
    ASSERT_NO_FATAL_FAILURE(bump(0));
    // The bundle's answer ends after 300 bytes of its body, while the other routes of the server
    // keep working. The relaunch can therefore load the served design although the new one cannot
    // be unpacked.
    server->addRouteKnob({.path = "/resources_6.0.x/40374/bundle/design-2.zip", .bodyBytes = 300});
    platform::LogCapture log;
    backgroundAndForeground();
    ASSERT_TRUE(runUntil([] { return ZLUserDrivenDesignUpdater::shared().versionUpdateDailogDisplayed(); })) << lastLines(log);
    auto prompt = platform::AlertView::topAlert();
    ASSERT_TRUE(prompt);
    ASSERT_TRUE(prompt->pressButtonAtIndex(0));
    // As with a good bundle, the old view leaves the window first; a bundle that fails does not
    // stop the relaunch that the accepted prompt has begun.
    ASSERT_TRUE(runUntil([this] { return !delegate().isViewAddedToWindow(); }, 5)) << lastLines(log, 80);
    ASSERT_TRUE(runToHomePage()) << lastLines(log);
    settle();
    EXPECT_TRUE(log.contains("no design bundle was installed")) << lastLines(log, 80);
    // The update stays open after the failure. This is the state that lets a later launch offer
    // the design again.
    EXPECT_TRUE(ZLUserDrivenDesignUpdater::shared().isUpdateInProgress()) << "the new design stays to be installed";
    const std::string templates = ZVDataSourceManager::sharedInstance().templateDictionary().dump();
    EXPECT_EQ(templates.find("Second edition of the design"), std::string::npos);
    const std::string base = server->resourceURL() + "/40374/";
    EXPECT_NE(templates.find("<base href=\\\"" + base + "\\\">"), std::string::npos);
    // Resources may still be on their way when the home page is up. The flag is awaited before the
    // server stops, since stopping earlier could cut off the downloads the next check relies on.
    ASSERT_TRUE(runUntil([] { return platform::UserDefaults::standardUserDefaults().boolForKey("appCache"); }))
        << "the served design's resources were not cached";
    server->stop();
    const auto css = URLCache::sharedURLCache()->cachedResponseForRequest(platform::UrlRequest::withString(base + "css/gazette.css"));
    ASSERT_TRUE(css) << "the design's style sheet is not on disk";
    EXPECT_EQ(css->data, publication.resources["css/gazette.css"]);
}

// A new design announced to the page's own Refresh is offered as at a launch, and stays on offer
// until it is installed: a run that ends with the prompt unanswered, or a relaunch whose bundle
// cannot be installed, leaves it to the next launch; once installed it is offered no more.
TEST_F(RefreshTest, ADesignAnnouncedToThePagesRefreshIsOfferedUntilItIsInstalled) {
    const auto prompted = [] { return ZLUserDrivenDesignUpdater::shared().versionUpdateDailogDisplayed(); };
    // A new process followed by a launch drops what lived in memory and keeps what was stored. An
    // offer that appears after it must come from stored state or from the server.
    const auto relaunch = [this] {
        newProcess();
        launch();
        return runToHomePage();
    };
    // The prompt's Install, and the relaunch it starts, to its home page.
    const auto accept = [this, &prompted] {
        auto prompt = platform::AlertView::topAlert();
        // The helper reports failure by returning false because the fatal assertion macros work
        // only in functions returning void. The callers wrap it in ASSERT_TRUE, so a missing
        // prompt or a dead button still ends the test.
        if (!prompted() || !prompt || !prompt->pressButtonAtIndex(0)) return false;
        if (!runUntil([this] { return !delegate().isViewAddedToWindow(); }, 5) || !runToHomePage()) return false;
        settle();
        return true;
    };
    const auto designInstalled = [] {
        return ZVDataSourceManager::sharedInstance().templateDictionary().dump().find("Second edition of the design") !=
               std::string::npos;
    };
    ASSERT_NO_FATAL_FAILURE(bump(0));
    platform::LogCapture log;
    auto* page = top() ? dynamic_cast<platform::HeadlessWebView*>(top()->currentPageWebView()) : nullptr;
    ASSERT_TRUE(page);
    // The page asks for its refresh by navigating to an app address, as a tap on its own Refresh
    // would, so the request passes through the web view's handling instead of a direct call to the
    // delegate.
    page->simulatePageLoad("http://appsurl/refresh?type=1&tab=all&callback=homeRefreshed");
    ASSERT_TRUE(runUntil(prompted, 10)) << "the page's Refresh did not offer the new design\n" << lastLines(log);
    EXPECT_EQ(platform::AlertView::topAlert()->title(), "A new look");
    settle();

    // Left unanswered: the next launch offers it, though its cache status announces nothing new.
    ASSERT_TRUE(relaunch()) << lastLines(log);
    settle();
    // Nothing on the server has moved since the first offer, so this prompt has to rest on what
    // the earlier run stored about the unanswered one.
    ASSERT_TRUE(prompted()) << "the next launch did not offer the design\n" << lastLines(log);

    // Accepted, its bundle comes cut: the relaunch runs on the served design without asking again,
    // and the next launch offers the design again.
    server->addRouteKnob({.path = "/resources_6.0.x/40374/bundle/design-2.zip", .bodyBytes = 300});
    ASSERT_TRUE(accept()) << lastLines(log, 80);
    EXPECT_TRUE(log.contains("no design bundle was installed")) << lastLines(log, 80);
    EXPECT_FALSE(designInstalled());
    // Asking during the run that has just failed to install the design would send the user round
    // in a circle: accept, fail, accept again. The offer is held back until the next process.
    EXPECT_FALSE(prompted()) << "the run that tries to install it does not ask again";
    ASSERT_TRUE(relaunch()) << lastLines(log);
    settle();
    ASSERT_TRUE(prompted()) << "a design that could not be installed was not offered again\n" << lastLines(log);

    // Accepted with its bundle whole: the new design, and no offer at the next launch.
    server->clearRouteKnobs();
    // The knob is gone, so the same acceptance now gets the whole bundle. It must both show the
    // new design and clear forceDesignPending, which the last relaunch then confirms by staying
    // silent.
    ASSERT_TRUE(accept()) << lastLines(log, 80);
    EXPECT_TRUE(designInstalled());
    EXPECT_FALSE(defaults().boolForKey("forceDesignPending"));
    ASSERT_TRUE(relaunch()) << lastLines(log);
    settle();
    EXPECT_FALSE(prompted()) << "an installed design was offered again";
}

TEST_F(RefreshTest, AServerStoppedMidRestartBringsTheOldContentBack) {
    // With this flag set, a failed restart goes back to the cached content by itself. With it
    // cleared, the failure would ask the user, and this test would wait for an answer nobody
    // gives.
    ASSERT_TRUE(delegate().needToShowCancelButtonOnNetworkError());
    // A snapshot of the cached JSON files, taken before the restart touches them. It must not be
    // empty, because two empty sets would compare equal at the end and hide a lost cache.
    const auto before = cachedFiles("/JSON Data/");
    ASSERT_FALSE(before.empty());
    server->stop();
    platform::LogCapture log;
    delegate().requestPageFromStarting();
    // The return to the cache can be logged by either of two messages, depending on the way the
    // failure took; both mean that the old content is being used.
    ASSERT_TRUE(runUntil([&] { return log.contains("continuing with cached data") || log.contains("launching with cached data"); }))
        << lastLines(log);
    ASSERT_TRUE(runToHomePage()) << lastLines(log);
    settle();
    // The files must match the snapshot exactly: none lost, and none left over from the restart
    // that broke off.
    EXPECT_EQ(cachedFiles("/JSON Data/"), before);
    EXPECT_FALSE(ZVDataSourceManager::sharedInstance().dataSource().empty()) << lastLines(log);
    EXPECT_LE(platform::AlertView::visibleAlerts().size(), 1u);
}

// The counterpart of the restart above. The wiping variant drops the old content instead of moving
// it to the "_JSON Data" folder, so after a failure there is nothing to bring back.
TEST_F(RefreshTest, TheWipingRestartOfANewVersionKeepsNoBackup) {
    server->stop();
    platform::LogCapture log;
    delegate().requestPageFromStartingWipingCache();
    // Checked before the loop runs: with the server stopped the failure can come back within the drain.
    EXPECT_TRUE(delegate().refreshInProgress());
    loop->drain();
    EXPECT_TRUE(cachedFiles("/_JSON Data/").empty()) << "nothing is kept aside";
    // Both folders are checked. An empty backup alone would also be seen if the old files had
    // simply stayed where they were.
    EXPECT_TRUE(cachedFiles("/JSON Data/").empty());
    // The test does not wait for a home page here: the cache is wiped and the server is stopped,
    // so there is no content to show one from.
    settle();
}

// ---- alert answers ----------------------------------------------------------------------------------

TEST_F(RefreshTest, TheRestartFailureAlertAnswersByButton) {
    // The button's index means different things depending on how many buttons there are. Index 0
    // is cancel beside a TryAgain button and returns to the cache, but with a single button the
    // same index starts a refresh.
    struct Case {
        const char* name;
        int buttons;
        long index;
        bool online;
        const char* logged;
    } cases[] = {
        {"two buttons, try again online: a clean refresh", 2, 1, true, "clean refresh: the content restarts from the server"},
        {"two buttons, cancel: the cached content", 2, 0, true, "App continuing with cached data"},
        {"one button online: a refresh on launch and a restart", 1, 0, true, "doOneTimeSetUp"},
        {"offline: the alert again", 2, 1, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::AlertView::resetForTesting();
        // Reachability is set in two places, in the platform and in the delegate's own flag.
        // Setting one alone would leave the two disagreeing about the network.
        platform::Reachability::setForcedStatus(c.online ? platform::ReachableViaWiFiNetwork : platform::NotReachable);
        delegate().setIsReachable(c.online);
        // Offline the failure asks again instead of going back to the cache by itself.
        delegate().setNeedToShowCancelButtonOnNetworkError(c.online);
        // This and the next line set up by hand the state a failed clean refresh leaves behind, so
        // the answer can be tested without first failing a real restart.
        delegate().setRefreshInProgress(true);
        delegate().mIsCleanRefreshIsInFailedAlertDisplayed.store(true);
        auto alert = platform::AlertView::create("", "failed", &delegate(), "cancel",
                                                 c.buttons == 2 ? std::vector<std::string>{"TryAgain"} : std::vector<std::string>{});
        alert->setTag(1534);
        platform::LogCapture log;
        // The delegate is handed the answer directly and the alert is never shown. The tag set
        // above is what tells the delegate which question is being answered.
        delegate().clickedButtonAtIndex(*alert, c.index);
        // Half a second of virtual time lets work posted by the answer run before the log is read.
        loop->advance(0.5);
        if (*c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << lastLines(log);
        }
        if (!c.online) {
            EXPECT_TRUE(delegate().isRefreshAlertDisplayed());
            // The offline answer has put the question up again. The marker is lowered by hand so
            // that the clean-up below is not taken for a restart still waiting for its answer.
            delegate().mIsCleanRefreshIsInFailedAlertDisplayed.store(false);
        }
        platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
        delegate().setIsReachable(true);
        runToHomePage();
        settle();
    }
}

// ---- app switch and reset ------------------------------------------------------------------------------

TEST_F(RefreshTest, AnAppSwitchGoesOnlyToAKnownAppAndOnlyOnline) {
    const std::string ownNetId = ZVUtilities::getNetId().value_or("");
    const std::string ownBase = ZVDomainURL.value();
    auto& store = defaults();
    // An empty base means that no address is stored for the switch, so the decision rests on the
    // net id. The first row pairs the app's own id with an unknown host, which shows that a known
    // id alone is not enough.
    struct Case {
        const char* name;
        std::string netId, base;
        bool online;
        bool relaunches;
        const char* logged;
    } cases[] = {
        {"an unknown host", ownNetId, "http://evil.example/6.0/", true, false, "app switch refused"},
        {"an app of no list", "777", "", true, false, "app switch refused"},
        {"the build's own app, offline", ownNetId, "", false, false, ""},
        {"the build's own app", ownNetId, "", true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Alerts of the previous row are cleared, along with the delegate's note that one is
        // showing, so the alert found on top in the offline row belongs to that row.
        platform::AlertView::resetForTesting();
        delegate().setIsAlertBeingDisplayed(false);
        store.setString(c.netId, "appLaunch_netId");
        if (c.base.empty()) store.removeObjectForKey("appLaunch_base_url");
        else store.setString(c.base, "appLaunch_base_url");
        platform::Reachability::setForcedStatus(c.online ? platform::ReachableViaWiFiNetwork : platform::NotReachable);
        delegate().setIsReachable(c.online);
        const bool homeBefore = delegate().isViewAddedToWindow();
        platform::LogCapture log;
        delegate().switchApp();
        loop->drain();
        if (*c.logged) {
            EXPECT_TRUE(log.contains(c.logged));
        }
        EXPECT_FALSE(log.contains("evil.example/6.0")) << "only the host is logged";
        // Holds for refused, offline and accepted rows alike: the accepted row switches to the
        // app's own id, for which the base address is the one already in use.
        EXPECT_EQ(ZVDomainURL.value(), ownBase);
        if (!c.online) {
            auto alert = platform::AlertView::topAlert();
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->tag(), 305);
        }
        // A switch that goes ahead takes the view out of the window, the others leave it alone.
        // Starting from a shown home page, a refused row expects true && !false, which is true,
        // and the last row expects true && !true, which is false.
        EXPECT_EQ(delegate().isViewAddedToWindow(), homeBefore && !c.relaunches);
        platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
        delegate().setIsReachable(true);
        ASSERT_TRUE(runToHomePage()) << lastLines(log);
        settle();
    }
}

TEST_F(RefreshTest, AResetAndRelaunchKeepsFavouritesAndTags) {
    auto& cache = ZVCache::sharedCache();
    ASSERT_TRUE(cache.storeStringOfTypeForPath(R"([{"item_id":"5002"}])", ZVCacheDirectoryJSONData, kFavoritePath));
    ASSERT_TRUE(cache.storeStringOfTypeForPath(R"(["town"])", ZVCacheDirectoryJSONData, kAppTagsJsonDataPath));
    // The paths are resolved while both files exist and are kept as plain strings, so the later
    // checks look at the same places even after the reset has cleared the cache around them.
    const std::string favourites = cache.cachePathForURL(kFavoritePath, ZVCacheDirectoryJSONData).value_or("");
    const std::string tags = cache.cachePathForURL(kAppTagsJsonDataPath, ZVCacheDirectoryJSONData).value_or("");
    platform::LogCapture log;
    delegate().resetAndReLaunchApp();
    EXPECT_FALSE(delegate().isViewAddedToWindow());
    // Checked before the loop runs, to show that the reset itself spares the files. The content is
    // read again after the relaunch, which could still have overwritten them with fresh, empty
    // ones.
    EXPECT_TRUE(platform::fileExists(favourites));
    EXPECT_TRUE(platform::fileExists(tags));
    ASSERT_TRUE(runToHomePage()) << lastLines(log);
    settle();
    EXPECT_NE(platform::readFile(favourites).value_or("").find("5002"), std::string::npos);
    EXPECT_NE(platform::readFile(tags).value_or("").find("town"), std::string::npos);
}

// ---- refresh upon JSON change ---------------------------------------------------------------------------

TEST_F(RefreshTest, ARefreshUponJsonChangeWithOnlyCategoriesChangedRequestsThemAndEnds) {
    ASSERT_NO_FATAL_FAILURE(bump(5, "101"));
    // The refresh acts on the change flags of the last cache status, so the status is fetched
    // first. The two checks after it make sure that the categories changed and the skeleton did
    // not, which is the path under test.
    ASSERT_TRUE(ZVDataSource::sharedInstance().requestCacheStatus(std::nullopt));
    ASSERT_FALSE(ZVDataSourceManager::sharedInstance().isJsonSkeletonUpdated());
    ASSERT_TRUE(delegate().isAnyCategoryUpdated());
    // Earlier requests for the category, from the launch for instance, are forgotten so that the
    // count below speaks for this refresh alone.
    server->clearRequests();
    platform::LogCapture log;
    delegate().refreshUponJsonChange();
    EXPECT_TRUE(delegate().isJsonRefreshIsInProgress());
    // The in-progress flag goes up within the call and comes down only when the requests have been
    // dealt with. Were it to stay up, the wait would give out after 20 virtual seconds.
    ASSERT_TRUE(runUntil([this] { return !delegate().isJsonRefreshIsInProgress(); }, 20)) << lastLines(log);
    EXPECT_GT(countRequests("101"), 0) << "the changed category is asked again";
    EXPECT_TRUE(log.contains("refresh upon JSON change ended"));
    settle();
}

// The page's Refresh after a category changed, whose answer fails: the page hears the failure in
// its words (its callback's second argument), never the refreshed categories, and nothing later
// tells it the refresh succeeded.
TEST_F(RefreshTest, ARefreshWhoseAnswerFailsTellsThePageTheFailureNeverRefreshed) {
    // Each knob breaks the answer in a different way, and the reason is the word the page receives
    // for it. An answer with status 500 gives serverError, one cut after 12 bytes gives brokeOff,
    // and one that arrives whole but is no article list gives invalidAnswer.
    struct Case {
        const char* name;
        sampleserver::RouteKnob knob;
        const char* reason;  // the page's reason
    } cases[] = {
        {"the category answers 500", {.path = "/6.0/getjson/articles/40374/101*", .status = 500}, "serverError"},
        {"the category's answer breaks off", {.path = "/6.0/getjson/articles/40374/101*", .bodyBytes = 12}, "brokeOff"},
        {"the category answers an error page",
         {.path = "/6.0/getjson/articles/40374/101*", .body = "<html><body>Service unavailable</body></html>",
          .contentType = "text/html"},
         "invalidAnswer"},
        {"the cache status answers 500", {.path = "/6.0/cache/cacheStatus/*", .status = 500}, "serverError"},
        // The server still lists the category: no articles is no answer of it.
        {"the category answers an empty list", {.path = "/6.0/getjson/articles/40374/101*", .body = "[]"}, "invalidAnswer"},
    };
    // One bump serves the whole table. No row lets the new articles in, so the category still
    // counts as changed when the next row refreshes.
    ASSERT_NO_FATAL_FAILURE(bump(5, "101"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Knobs add up until they are cleared. Without this, the category's failure from an
        // earlier row would still be in force when the cache status is the one meant to fail.
        server->clearRouteKnobs();
        server->addRouteKnob(c.knob);
        // Recording starts afresh in each row, on the page now showing, so the answers counted
        // below contain none from the row before.
        auto scripts = recordPageScripts();
        ASSERT_TRUE(scripts);
        auto* page = top() ? dynamic_cast<platform::HeadlessWebView*>(top()->currentPageWebView()) : nullptr;
        ASSERT_TRUE(page);
        platform::LogCapture log;
        page->simulatePageLoad("http://appsurl/refresh?type=1&tab=all&callback=homeRefreshed");
        const auto told = [&] {
            return std::any_of(scripts->begin(), scripts->end(), [](const std::string& s) { return s.starts_with("oTmpl.homeRefreshed("); });
        };
        ASSERT_TRUE(runUntil(told, 60)) << "the page heard nothing of its refresh\n" << lastLines(log, 60);
        // Past the refresh's own time-out: whatever comes later tells the page nothing else.
        runUntil([] { return false; }, 45);
        settle();
        std::vector<std::string> answers;
        for (const std::string& script : *scripts)
            if (script.starts_with("oTmpl.homeRefreshed(")) answers.push_back(script);
        ASSERT_EQ(answers.size(), 1u) << answers.size() << " answers\n" << lastLines(log, 60);
        const std::string answer = answers.front().substr(0, 300);
        // For the first row the script must begin with
        // oTmpl.homeRefreshed({},{"status":"false","reason":"serverError". The closing quote is
        // part of the comparison, so a longer reason with the same start does not pass.
        EXPECT_TRUE(answer.starts_with(R"(oTmpl.homeRefreshed({},{"status":"false","reason":")" + std::string(c.reason) + "\""))
            << answer << "\n" << lastLines(log, 60);
        EXPECT_EQ(answer.find("Second edition: 101"), std::string::npos) << answer;
        EXPECT_FALSE(modelHolds("Second edition: 101"));
        // The card keeps the articles it had.
        const auto category = ZVDataSourceManager::sharedInstance().getCategoryJsonWithID("101");
        // The articles are stored in the category under its own id as the key. The pointer leads
        // into the local category object, which outlives the check.
        const Json* articles = category ? platform::arrayForKey(*category, "101") : nullptr;
        EXPECT_TRUE(articles && !articles->empty()) << "the category's articles are gone";
        // A failed refresh may leave an alert up. It is removed together with the delegate's note
        // of it before the next row begins.
        platform::AlertView::resetForTesting();
        delegate().setIsAlertBeingDisplayed(false);
        ASSERT_TRUE(runToHomePage()) << lastLines(log, 60);
        settle();
    }
}


// ---- entries nothing calls yet, each doing its whole step when called ----------------------------------

namespace {

// A screen of the stack that finds its data broken after a refresh.
class BrokenAfterRefresh : public ZVViewController, public ZVRefreshConsistencyCheck {
public:
    // It is a view controller so that it can sit on the navigation stack, and it implements the
    // check's interface so that the delegate can find and ask it. Its fixed answer makes it the
    // one screen that objects.
    bool isJsonDataConsistentAfterJsonRefresh() override { return false; }
};

}  // namespace

TEST_F(RefreshTest, TheConsistencyCheckCountsTheRootsAndAsksEveryScreenThatCanTell) {
    const platform::Json roots = ZVDataSourceManager::sharedInstance().dataSource();
    ASSERT_TRUE(roots.is_array());
    // This is the count a refresh would have noted before it began. With 4 roots loaded, a stored
    // 4 agrees; the next step stores 5, which no longer matches the 4 present, and the check
    // fails.
    defaults().setInteger(static_cast<long long>(roots.size()), "NumberOfCategoryBeforerefresh");
    EXPECT_TRUE(delegate().isJsonDataConsistentAfterJsonRefresh());
    defaults().setInteger(static_cast<long long>(roots.size()) + 1, "NumberOfCategoryBeforerefresh");
    EXPECT_FALSE(delegate().isJsonDataConsistentAfterJsonRefresh()) << "a root category came or went";

    // The matching count is put back first, so the refusal that follows can come from the pushed
    // screen and not from the number of roots.
    defaults().setInteger(static_cast<long long>(roots.size()), "NumberOfCategoryBeforerefresh");
    delegate().navController()->pushViewController(std::make_shared<BrokenAfterRefresh>(), false);
    EXPECT_FALSE(delegate().isJsonDataConsistentAfterJsonRefresh()) << "one screen of the stack says no";
    // The objecting screen is taken off again, so the test ends with the stack it started from.
    delegate().navController()->popViewControllerAnimated(false);
    settle();
}

TEST_F(RefreshTest, ARemoteUpdateRestartsOnWhatChangedAndOnlyThen) {
    platform::LogCapture log;
    // With the server unchanged, the update asks for the cache status and stops there. The refresh
    // flag checked afterwards shows that no restart was begun.
    delegate().updateAppOnRemoteNotification();
    ASSERT_TRUE(runUntil([&] { return log.contains("remote update: nothing changed"); })) << lastLines(log);
    EXPECT_FALSE(delegate().refreshInProgress());

    ASSERT_NO_FATAL_FAILURE(bump(5, "101"));
    delegate().updateAppOnRemoteNotification();
    // The same call now finds a changed category and restarts. The new article in the model is the
    // proof, since the log alone would not show that the content arrived.
    ASSERT_TRUE(runUntil([] { return modelHolds("Second edition: 101"); })) << lastLines(log);
    ASSERT_TRUE(runToHomePage()) << lastLines(log);
    settle();

    // No status at all (server gone, none stored for offline use) changes nothing.
    server.reset();
    ZVCache::sharedCache().deleteAllBackUpFile();
    delegate().updateAppOnRemoteNotification();
    ASSERT_TRUE(runUntil([&] { return log.contains("remote update: no cache status") || log.contains("remote update: nothing changed"); }))
        << lastLines(log);
    // The content brought by the second update is still in the model, so an update without a
    // server does not throw away what is loaded.
    EXPECT_TRUE(modelHolds("Second edition: 101"));
}

TEST_F(RefreshTest, PicturesThatFailedOfflineAreAskedForOnceTheInternetAnswers) {
    platform::LogCapture log;
    // This stored flag is the app's memory that pictures failed to download. It is set by hand
    // here in place of a real failed download.
    defaults().setBool(true, "ImageCaching_Reload");
    platform::Reachability::setForcedStatus(platform::NotReachable);
    delegate().cacheJsonImageBasedOnUserDefault();
    // Clearing the flag while offline would forget the failed pictures for good, as nothing else
    // in this sequence sets it again.
    EXPECT_TRUE(defaults().boolForKey("ImageCaching_Reload")) << "offline: kept for later";
    platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
    delegate().cacheJsonImageBasedOnUserDefault();
    // An empty value lifts the forced status, so the tests after this one do not inherit it.
    platform::Reachability::setForcedStatus(std::nullopt);
    EXPECT_FALSE(defaults().boolForKey("ImageCaching_Reload"));
    EXPECT_TRUE(log.contains("pictures that failed offline are downloaded again"));
    // Emptied so that the silence of the third call can be seen; the message of the second call
    // would otherwise still be in the capture.
    log.clear();
    delegate().cacheJsonImageBasedOnUserDefault();
    EXPECT_FALSE(log.contains("pictures that failed offline")) << "once per failure";
    settle();
}

TEST_F(RefreshTest, TheSplashRefreshRenewsTheChangedCategoriesAndEndsOnTheNewHomePage) {
    ASSERT_NO_FATAL_FAILURE(bump(5, "101"));
    // The splash refresh, too, works from the flags of the last cache status, so the status has to
    // be fetched after the bump and before the call.
    ASSERT_TRUE(ZVDataSource::sharedInstance().requestCacheStatus(std::nullopt));
    server->clearRequests();
    platform::LogCapture log;
    delegate().refreshUponJsonChangeCatStore();
    // The splash is on top as soon as the call returns, before the loop has run, so the old home
    // page is covered while its data is being replaced.
    EXPECT_TRUE(dynamic_cast<ZLSplashViewController*>(delegate().navController()->topViewController()));
    // Two flags follow this refresh, one for the JSON requests and one for the refresh as a whole.
    // Waiting for just one could end while the other part is still at work.
    ASSERT_TRUE(runUntil([this] { return !delegate().isJsonRefreshIsInProgress() && !delegate().refreshInProgress(); }, 30))
        << lastLines(log);
    // The new home page replaces the splash once it has rendered (or at its load time limit).
    ASSERT_TRUE(runUntil([this] { return !dynamic_cast<ZLSplashViewController*>(delegate().navController()->topViewController()); }, 30))
        << lastLines(log);
    settle();
    EXPECT_GT(countRequests("101"), 0);
    EXPECT_TRUE(modelHolds("Second edition: 101"));
}

TEST_F(RefreshTest, ATransitionReplacesTheWindowsRootAndTheWebSignInIsMadeOnce) {
    // Animations of the launch are dropped from the record, so a match found below comes from this
    // transition.
    platform::Animations::clearRecords();
    auto next = std::make_shared<platform::NavigationController>(std::make_shared<platform::ViewController>());
    delegate().transitionToViewController(next, platform::AnimationOptionTransitionFlipFromLeft);
    // The window's root is compared by identity: the very controller passed in must be installed,
    // and at once, without waiting for the animation to end.
    EXPECT_EQ(delegate().window()->rootViewController(), next.get());
    bool recorded = false;
    // The records are searched instead of taking the first or last one, since other animations may
    // be recorded beside the transition. Kind, duration and option must match in the same record.
    for (const auto& record : platform::Animations::records())
        if (record.kind == platform::AnimationRecord::Kind::Transition && record.duration == 0.65 &&
            record.options == platform::AnimationOptionTransitionFlipFromLeft)
            recorded = true;
    EXPECT_TRUE(recorded);
    settle();

    auto web = delegate().getDynamicController();
    ASSERT_TRUE(web);
    // The second call must return the same object, so whatever the sign-in page holds is not lost
    // when it is asked for again.
    EXPECT_EQ(delegate().getDynamicController(), web);
}
