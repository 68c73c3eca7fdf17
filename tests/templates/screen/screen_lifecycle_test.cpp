// The base screen's own behaviour: which notifications reach it when, the scripts it runs in its
// page on rotation and status-bar taps, rotation locking, the deep-link refresh flag of the home
// page, and what a page that reports "finished" sets off.

#include "screen_fixture.h"

#include "platform/ui/ImageView.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVBridgeAnswer.h"

namespace {

// Adds nothing to ScreenTest but a suite name. The second unnamed namespace below can still use
// it, because all unnamed namespaces of one source file are the same namespace.
class ScreenLifecycleTest : public ScreenTest {};

TEST_F(ScreenLifecycleTest, AScreenHearsEnterForegroundOnlyUntilItFirstAppears) {
    auto screen = std::make_shared<TestScreen>("S");
    // The result is dropped: the call is there so that the view is loaded before the first
    // notification, while the screen has not yet appeared.
    screen->view();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.postNotificationName("EnterForeground_Notification");
    EXPECT_EQ(screen->foregroundCalls, 1);
    nav->pushViewController(screen, false);
    // The two calls are a pair that walks the screen through one whole appearance. The second post
    // comes after it, so a screen still listening would count 2.
    screen->beginAppearanceTransition(true, false);
    screen->endAppearanceTransition();
    center.postNotificationName("EnterForeground_Notification");
    EXPECT_EQ(screen->foregroundCalls, 1);
    EXPECT_EQ(screen->requestType, 99);
    EXPECT_TRUE(screen->shouldSendArticleAnalytics);
}

TEST_F(ScreenLifecycleTest, RotationResetsThePageByTheStatusBarOrientation) {
    using platform::InterfaceOrientation;
    // The first and third rows tell the two orientations apart. With a Portrait status bar and
    // LandscapeLeft passed, a script made from the argument would say 90, not the expected 0.
    struct Case {
        InterfaceOrientation statusBar;
        InterfaceOrientation passed;
        const char* script;
    };
    const Case cases[] = {
        {InterfaceOrientation::Portrait, InterfaceOrientation::LandscapeLeft, "oTmpl.resetView(0)"},
        {InterfaceOrientation::PortraitUpsideDown, InterfaceOrientation::Portrait, "oTmpl.resetView(0)"},
        {InterfaceOrientation::LandscapeRight, InterfaceOrientation::Portrait, "oTmpl.resetView(90)"},
        {InterfaceOrientation::LandscapeLeft, InterfaceOrientation::LandscapeLeft, "oTmpl.resetView(90)"},
    };
    auto screen = push("S");
    for (const Case& c : cases) {
        // One screen serves all rows, so without this the second row would find two scripts and
        // fail the size check.
        screen->page->clearHistory();
        platform::Application::shared().setStatusBarOrientation(c.statusBar);
        screen->willRotateToInterfaceOrientation(c.passed, 0.3);
        ASSERT_EQ(screen->page->scriptHistory().size(), 1u);
        EXPECT_EQ(screen->page->scriptHistory()[0], c.script);
    }
    // The application object is shared, and the last row leaves it in LandscapeLeft.
    platform::Application::shared().setStatusBarOrientation(InterfaceOrientation::Portrait);
}

TEST_F(ScreenLifecycleTest, StatusBarTapScrollsThePageToTheTopAndLockingStopsRotation) {
    auto screen = push("S");
    screen->statusBarTappedAction();
    ASSERT_EQ(screen->page->scriptHistory().size(), 1u);
    EXPECT_EQ(screen->page->scriptHistory()[0], "oTmpl.scrollToTop()");
    EXPECT_TRUE(screen->shouldAutorotate());
    screen->isOrientationLockedTemporarily = true;
    EXPECT_FALSE(screen->shouldAutorotate());

    // Another orientation value resets nothing; a screen without a page runs nothing.
    screen->page->clearHistory();
    // The value still runs one script, but an empty one, so the history holds one entry and not
    // none.
    screen->adjustViewsForOrientation(0);
    ASSERT_EQ(screen->page->scriptHistory().size(), 1u);
    EXPECT_EQ(screen->page->scriptHistory()[0], "");
    // No expectation follows: the check is that both calls return although this screen was given
    // no page.
    ZVViewController bare;
    bare.statusBarTappedAction();
    bare.adjustViewsForOrientation(1);
}

TEST_F(ScreenLifecycleTest, HomePageDeepLinkRefreshFlagIsClearedOnlyOnTheHomePageAlone) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const std::string homeUrl = root->webRequest()->url.absoluteString();
    struct Case {
        std::string homePage;
        bool alone;
        bool deepLinkPending;
        bool cleared;
    };
    // The first row meets every condition for clearing; each later row breaks just one: another
    // screen on the stack, a pending deep link, a different home address.
    const Case cases[] = {
        {homeUrl, true, false, true},
        {homeUrl, false, false, false},
        {homeUrl, true, true, false},
        {"http://elsewhere/", true, false, false},
    };
    for (const Case& c : cases) {
        nav->setViewControllers({root}, false);
        if (!c.alone) push("Other");
        app().setHomePageURLString(c.homePage);
        // Set anew for each row, since the first row clears it.
        defaults.setObject(true, "B2FDeeplinkRefreshPending");
        // The third row leaves an address behind. If it stayed, the fourth row would keep its flag
        // for two reasons and prove nothing about the home address.
        if (c.deepLinkPending) defaults.setObject("http://x/", "deepLinkUrl");
        else defaults.removeObjectForKey("deepLinkUrl");
        root->refreshApp();
        EXPECT_EQ(!defaults.boolForKey("B2FDeeplinkRefreshPending"), c.cleared) << c.homePage << c.alone;
    }
}

TEST_F(ScreenLifecycleTest, AFinishedReportMarksThePageDoneAndRunsTheCallbackLater) {
    auto screen = push("S");
    int backNavigations = 0;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        "delayedBackNavigation", nullptr, [&](const platform::Notification&) { ++backNavigations; });
    screen->webviewFinishLoadThroughCallback(screen->page.get());
    EXPECT_TRUE(screen->isDoneRendering);
    EXPECT_EQ(backNavigations, 1);
    // A toolbar page's report is not the current page's.
    auto toolbar = std::make_shared<platform::HeadlessWebView>();
    screen->webviewFinishLoadThroughCallback(toolbar.get());
    EXPECT_EQ(backNavigations, 1);
    // The observer holds a reference to the local counter, so it must be gone before the test
    // returns.
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(ScreenLifecycleTest, AFinishedReportDuringADeepLinkHandsThePageItsLaunchCallbackAtOnce) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setObject("http://127.0.0.1:8089/6.0/article/40374/1/2", "deepLinkUrl");
    app().setRemDeepLink(true);
    auto screen = push("S");
    screen->webviewFinishLoadThroughCallback(screen->page.get());
    // Read before the loop is drained, which shows that the flag falls within the report itself
    // and not in a later task.
    EXPECT_FALSE(app().remDeepLink());
    loop->drain();
    const auto& scripts = screen->page->scriptHistory();
    ASSERT_FALSE(scripts.empty());
    // Only the first and last scripts are fixed: the context comes before the callback, and
    // scripts between them are not checked.
    EXPECT_EQ(scripts.front(), ZVBridgeAnswer::getContextScript().text());
    EXPECT_EQ(scripts.back(), "setTimeout(function(){ _callback(-1); }, 10)");
}

}  // namespace

namespace {

// A "<" is escaped only where it could open a script or a comment, in either letter case, and "</"
// gets a backslash, while the lone slash of "a/b" stays. The euro sign shares its first byte, E2,
// with the two separators and must pass unchanged, so matching on that byte alone would fail.
TEST(ScriptTextTest, TextBetweenSingleQuotesCannotEndTheStringOrTheScript) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"it's", "it\\'s"},
        {"back\\slash", "back\\\\slash"},
        {"two\nlines\r", "two\\nlines\\r"},
        {"</script><script>x()</script>", "<\\/script>\\u003Cscript>x()<\\/script>"},
        {"town<!--<SCRIPT>", "town\\u003C!--\\u003CSCRIPT>"},
        {"a/b", "a/b"},
        {"sep\xE2\x80\xA8par\xE2\x80\xA9", "sep\\u2028par\\u2029"},
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(zvscreens::singleQuotedContent(text), expected) << text;
}

TEST_F(ScreenLifecycleTest, TheSearchFieldShowsHidesAndSearchesOfflineWithTheConnectionAlert) {
    auto screen = push("S");
    screen->showSearchField();
    ASSERT_NE(screen->searchField, nullptr);
    EXPECT_FALSE(screen->searchField->isHidden());
    EXPECT_FALSE(screen->clearButton->isHidden());
    screen->searchFieldText = "harbour";
    // Hiding the keyboard both hides the field and empties its text, which is why the offline half
    // shows the field and fills it again.
    platform::NotificationCenter::defaultCenter().postNotificationName(platform::kKeyboardWillHideNotification);
    EXPECT_TRUE(screen->searchField->isHidden());
    EXPECT_TRUE(screen->searchFieldText.empty());

    setOffline();
    screen->showSearchField();
    screen->searchFieldText = "harbour";
    EXPECT_TRUE(screen->textFieldShouldReturn());
    EXPECT_TRUE(screen->searchBar->isHidden());
    // The alert is looked for only after queued work has run.
    loop->drain();
    ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(platform::AlertView::visibleAlerts()[0]->tag(), 7);
}

}  // namespace
