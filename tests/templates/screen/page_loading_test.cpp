// Page reports, time-outs and failures of a screen that loads its page before it is pushed, and
// the overlays the refresh raises over every screen.

#include "screen_fixture.h"

#include "core/ZVLocalizedString.h"
#include "platform/ui/Label.h"
#include "screens/ZVArticlesViewController.h"
#include "screens/ZVHomeViewController.h"
#include "screens/ZVScreenFactory.h"

namespace {

using platform::AlertView;
using platform::Json;

// A screen whose time-out pushes it, as the content screens extend loadTimeOutForPage.
class PushingScreen : public TestScreen {
public:
    using TestScreen::TestScreen;
    // The base class handles the time-out first, then the screen reports to its parent as if its
    // page had loaded. A time-out thus ends in the same push as a normal report.
    void loadTimeOutForPage(platform::WebView* webView) override {
        ZVViewController::loadTimeOutForPage(webView);
        // A TestScreen starts with a null delegate, so the report is sent only once a parent has
        // been set.
        if (ZVViewController* parent = delegate()) parent->webpageDidFinishLoadWithController(this);
    }
};

// Puts a parent and its child into the middle of a load by hand, so a test can fire a single page
// event and look at how the parent leaves that state.
class PageLoadingTest : public ScreenTest {
protected:
    // A parent on the stack and a child it is loading, as an article list is opened.
    // The favourites screen is one of the kinds whose failed loading the parent cleans up.
    void openChild(ZVScreenKind kind = ZVScreenKind::Template) {
        parent = push("Parent");
        // The kind goes through the inherited constructor and becomes the answer of screenKind(),
        // which has to match the parent's slot filled below.
        child = std::make_shared<PushingScreen>("Child", "http://127.0.0.1:8089/6.0/articles/40374/17", kind);
        child->isDelayLoadingEnabled = true;
        // The delegate is a raw pointer. The fixture's parent member keeps the target alive for as
        // long as the child may report to it.
        child->setDelegate(parent.get());
        (kind == ZVScreenKind::Favorites ? parent->favController : parent->articlesController) = child;
        // The loading flag and the blocked touches are set here because no real opening call ran.
        // Without them the later checks that both are undone would prove nothing.
        parent->stillLoading = true;
        parent->view().setUserInteractionEnabled(false);
        // The returned view is dropped. The call only makes sure the screen has been asked for its
        // view before a page event reaches it.
        child->view();
    }
    std::shared_ptr<TestScreen> parent;
    std::shared_ptr<PushingScreen> child;
};

// Two conditions must hold together: delayed loading is on, and the web view is the one that
// currentPageWebView() returns, here the page member made in the constructor.
TEST_F(PageLoadingTest, OnlyTheCurrentPageOfADelayedScreenGetsALoadTimer) {
    auto screen = std::make_shared<TestScreen>("S");
    auto other = std::make_shared<platform::HeadlessWebView>();
    // Even the current page gets no timer here, because delayed loading is off until a caller
    // turns it on.
    EXPECT_FALSE(screen->needToCreateLoadTimerForWebView(screen->page.get()));
    screen->isDelayLoadingEnabled = true;
    EXPECT_TRUE(screen->needToCreateLoadTimerForWebView(screen->page.get()));
    EXPECT_FALSE(screen->needToCreateLoadTimerForWebView(other.get()));
    EXPECT_FALSE(screen->needToCreateLoadTimerForWebView(nullptr));
}

TEST_F(PageLoadingTest, ATimedOutPageIsPushedWhenTheSettingsSaySo) {
    // The test turns on "navigate" and calls the expiry itself, so the five seconds are never
    // waited for.
    setSettings({{"appsurlFinishTimeout", {{"enabled", "true"}, {"timeoutInSec", 5}, {"navigate", 1}}}});
    // Stops early if the setting was not read. Otherwise the checks below would fail for a reason
    // that has nothing to do with pushing.
    ASSERT_TRUE(ZVAppSettingsManager::sharedInstance().needNavigationOnPageLoadTimeOut());
    openChild();
    child->loadTimeExpiredForPage(child->page.get());
    loop->drain();
    EXPECT_TRUE(child->isDoneRendering);
    EXPECT_EQ(nav->topViewController(), child.get());
    EXPECT_FALSE(parent->stillLoading);
    EXPECT_TRUE(parent->view().isUserInteractionEnabled());
    // Once the child is on the stack the parent gives up its own reference, leaving the slot free
    // for the next article list.
    EXPECT_EQ(parent->articlesController, nullptr);
    // Calling back() on an empty vector is undefined, so an empty history has to end the test
    // here.
    ASSERT_FALSE(child->page->scriptHistory().empty());
    EXPECT_EQ(child->page->scriptHistory().back(), "setTimeout(function(){ _callback(-1); }, 10)");
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
}

// No settings are stored, so an expired page counts as a failure. After the launch the message is
// the same online and offline; before it, being offline selects the connection alert with tag 14
// instead.
TEST_F(PageLoadingTest, ATimedOutPageWithoutTheSettingShowsWhyAndTheParentDropsIt) {
    struct Case {
        bool launched;
        bool online;
        int tag;
        const char* key;
    };
    const Case cases[] = {
        {true, true, 0, "UnableToNavigate"},
        {true, false, 0, "UnableToNavigate"},
        {false, true, 15, "UnableToLaunchMsg"},
        {false, false, 14, nullptr},  // the connection alert
    };
    for (const Case& c : cases) {
        // Alerts, stack, reachability and launch flag are all set anew in each pass. A leftover
        // alert would break the count of one, and the last pass's parent would still be on the
        // stack.
        AlertView::resetForTesting();
        nav->setViewControllers({root}, false);
        // Reachability is held in two places, the platform's status and the application delegate's
        // flag, and both are set so that they agree.
        platform::Reachability::setForcedStatus(c.online ? platform::ReachableViaWiFiNetwork : platform::NotReachable);
        app().setIsReachable(c.online);
        app().setIsViewAddedToWindow(c.launched);
        openChild(ZVScreenKind::Favorites);
        child->loadTimeExpiredForPage(child->page.get());
        loop->drain();
        const auto alerts = AlertView::visibleAlerts();
        // Also guards alerts[0] below. The two flags are printed side by side on failure, so "10"
        // means launched but offline.
        ASSERT_EQ(alerts.size(), 1u) << c.launched << c.online;
        EXPECT_EQ(alerts[0]->tag(), c.tag);
        // The connection alert has no key in the table and is recognised by its tag alone.
        if (c.key) {
            EXPECT_EQ(alerts[0]->message(), ZVLocalizedString(c.key));
            EXPECT_EQ(alerts[0]->title(), ZVLocalizedString("Error"));
        }
        // The parent stays, drops the child and takes touches again.
        EXPECT_EQ(nav->topViewController(), parent.get());
        EXPECT_EQ(parent->favController, nullptr);
        EXPECT_TRUE(parent->view().isUserInteractionEnabled());
        // A page that failed must not count as rendered, unlike the timed-out page that is pushed.
        EXPECT_FALSE(child->isDoneRendering);
    }
}

TEST_F(PageLoadingTest, FailuresOfOtherPagesThanTheCurrentOneAreIgnored) {
    openChild();
    // A second web view with its own address stands for a page the child does not regard as
    // current, so the failure reported for it must leave the load alone.
    auto toolbar = std::make_shared<platform::HeadlessWebView>();
    child->webViewFailedWithErrorMessage(toolbar.get(), "broken");
    // Queued work runs before the check; an alert still waiting in the loop would otherwise go
    // unnoticed.
    loop->drain();
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    EXPECT_EQ(parent->articlesController, child);
}

TEST_F(PageLoadingTest, TheLaunchCallbackCarriesTheLaunchTextOnceAndEscaped) {
    auto screen = std::make_shared<TestScreen>("S");
    // The text holds the two sequences that could break the script: a single quote would end the
    // JavaScript string, and "</script>" would end a surrounding script block. They are expected
    // as \' and <\/script>.
    app().setQuitToLanchString(R"({"quitToLaunch":true,"title":"it's </script>"})");
    screen->loadTimeOutForPage(screen->page.get());
    // The second call shows that the text is used up: the first callback carries it as a second
    // argument, the next one has only -1.
    screen->loadTimeOutForPage(screen->page.get());
    const auto& scripts = screen->page->scriptHistory();
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_EQ(scripts[0],
              R"(setTimeout(function(){ _callback(-1,'{"quitToLaunch":true,"title":"it\'s <\/script>"}'); }, 10))");
    EXPECT_EQ(scripts[1], "setTimeout(function(){ _callback(-1); }, 10)");
    // The delegate's copy is emptied on use, which is what keeps the text from being delivered
    // twice.
    EXPECT_EQ(app().quitToLanchString(), "");
}

TEST_F(PageLoadingTest, TheWheelIsShownOnlyWhileAChildLoadsAndNotTwice) {
    setSettings({{"displayActivityWheel", "true"}});
    auto screen = push("S");
    platform::View& view = screen->view();
    // Counts the direct subviews with tag 12; each comparison adds 0 or 1.
    auto countWheels = [&] {
        int n = 0;
        for (const auto& s : view.subviews()) n += s->tag() == 12;
        return n;
    };
    screen->displayActivityWheelOnView(&view);
    // The setting alone is not enough: with stillLoading false the call adds nothing.
    EXPECT_EQ(countWheels(), 0);
    screen->stillLoading = true;
    screen->displayActivityWheelOnView(&view);
    screen->displayActivityWheelOnView(&view);
    EXPECT_LE(countWheels(), 1);
}

TEST_F(PageLoadingTest, DownloadOverlayIsAddedOnceAndRemoved) {
    auto screen = push("S");
    // Both passes share one navigation view, so the overlay has to be gone at the end of the
    // first. The second expects alpha 0.0 where the first had 0.6.
    for (bool transparent : {false, true}) {
        app().setOverlayTransparent(transparent);
        screen->displayDownloadProgressOverlay();
        screen->displayDownloadProgressOverlay();
        int count = 0;
        // The search is in the navigation controller's view and not in the screen's own, which is
        // why the overlay covers whichever screen is on top.
        for (const auto& s : nav->view().subviews())
            if (s->tag() == 4356) {
                ++count;
                EXPECT_DOUBLE_EQ(s->alpha(), transparent ? 0.0 : 0.6);
            }
        EXPECT_EQ(count, 1);
        screen->removeDownloadProgressOverlay();
        EXPECT_EQ(nav->view().viewWithTag(4356), nullptr);
    }
}

TEST_F(PageLoadingTest, UpdatingBoxWithoutSizesFitsItsMessageCentredAtEightyPercent) {
    auto screen = push("S");
    app().setRefreshFrameDict(std::make_shared<Json>(Json{{"refreshViewMsg", "Fetching the latest issue"}}));
    app().setUpdateString("Updating 3 of 9");
    screen->displayDownloadProgress();
    ASSERT_NE(screen->reloadView, nullptr);
    // Measures the same message in the same font, so the expected width follows the text metrics
    // instead of being a fixed number.
    platform::Label probe;
    probe.setFont({"TimesNewRomanPS-ItalicMT", 14, false});
    probe.setNumberOfLines(0);
    probe.setText("Fetching the latest issue");
    // The fraction is cut off, not rounded: a measured 151.7 would give 151.
    const double w = static_cast<long long>(probe.sizeThatFits({768, 1024}).width);
    const platform::Rect frame = screen->reloadView->frame();
    EXPECT_DOUBLE_EQ(frame.size.width, w);
    // Integer arithmetic throughout: a width of 151 gives 384 - 75 = 309.
    EXPECT_DOUBLE_EQ(frame.origin.x, static_cast<double>(768 / 2 - static_cast<long long>(w) / 2));
    // Also integer division: 81920 / 100 is 819, not 819.2.
    EXPECT_DOUBLE_EQ(frame.origin.y, 1024 * 80 / 100);
    EXPECT_EQ(screen->reloadView->tag(), 5908);
    EXPECT_FALSE(screen->reloadView->isHidden());
    EXPECT_EQ(screen->downloadProgress->text(), "Updating 3 of 9");
    // The dictionary is consumed by the display, so a later refresh does not pick up old sizes or
    // text.
    EXPECT_EQ(app().refreshFrameDict(), nullptr);

    // Sizes given by the page win; an empty value counts as missing.
    screen->removeReloadViewFromSuperView();
    EXPECT_EQ(nav->view().viewWithTag(5908), nullptr);
    EXPECT_FALSE(ZVDataSourceManager::sharedInstance().isAppReloading());
    // Sizes may come as strings or numbers. The empty x falls back to centring, 384 - 100 = 284,
    // while the given y of 30 replaces the eighty percent rule.
    app().setRefreshFrameDict(std::make_shared<Json>(
        Json{{"refreshViewWidth", "200"}, {"refreshViewHeight", 40}, {"refreshViewXPortrait", ""}, {"refreshViewYPortrait", 30}}));
    screen->displayDownloadProgress();
    ASSERT_NE(screen->reloadView, nullptr);
    EXPECT_EQ(screen->reloadView->frame(), platform::Rect(768 / 2 - 100, 30, 200, 40));
}

}  // namespace

namespace {

class OpeningScreensTest : public ScreenTest {
protected:
    // The base SetUp has to come first, because it resets the process state that the content and
    // the maker below are stored in.
    void SetUp() override {
        ScreenTest::SetUp();
        ZVDataSourceManager::sharedInstance().setDataSource(
            Json::parse(R"([{"cid": 17, "17": [{"item_id": "a"}, {"item_id": "b"}]}])"));
        // The base screen's hand-shake with an article list, whichever screen the build makes.
        ZVScreenFactory::setMakerForTesting(ZVScreenKind::Articles, [] {
            return std::make_shared<ZVArticlesViewController>("ZVArticlesViewController_iPad");
        });
    }
    // ASSERT_TRUE needs a function returning void. A failure leaves only this helper, not the
    // calling test, but it does keep the empty optional from being dereferenced.
    static void storeArticlesTemplate() {
        const auto kind = ZVUtilities::getTemplateStringForType(ZVTemplateType(2));
        ASSERT_TRUE(kind.has_value());
        ZVDataSourceManager::sharedInstance().setTemplateDictionaryValue(Json::array({{{"list", "<html></html>"}}}), *kind);
    }
};

TEST_F(OpeningScreensTest, AnArticleListOpensOffScreenAndIsPushedWhenItsPageReports) {
    storeArticlesTemplate();
    auto parent = push("Parent");
    // The category is the last path component without the query: "17?tmpl=list" gives "17", which
    // selects the two items stored in SetUp.
    parent->loadArticlesPageForRequest(platform::UrlRequest(platform::Url("http://127.0.0.1:8089/6.0/articles/40374/17?tmpl=list")));
    ASSERT_NE(parent->articlesController, nullptr);
    auto list = std::dynamic_pointer_cast<ZVArticlesViewController>(parent->articlesController);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->articleId, "17");
    EXPECT_EQ(list->articlesDataSource().size(), 2u);
    EXPECT_TRUE(list->isDelayLoadingEnabled);
    EXPECT_TRUE(parent->stillLoading);
    EXPECT_FALSE(parent->view().isUserInteractionEnabled());
    EXPECT_EQ(nav->topViewController(), parent.get()) << "not pushed before its page reports";

    // Called directly in place of the page's own report. The local list pointer keeps the screen
    // alive when the parent clears its slot.
    parent->webpageDidFinishLoadWithController(list.get());
    loop->drain();
    EXPECT_EQ(nav->topViewController(), list.get());
    EXPECT_FALSE(parent->stillLoading);
    EXPECT_TRUE(parent->view().isUserInteractionEnabled());
    EXPECT_EQ(parent->articlesController, nullptr);
}

TEST_F(OpeningScreensTest, AMissingCategoryGivesAnEmptyListAndAMissingTemplateAnAlertWithoutAStuckWheel) {
    storeArticlesTemplate();
    auto parent = push("Parent");
    // Category 99 is not in the data source. That is no error: the screen is still made, with no
    // rows.
    parent->loadArticlesPageForRequest(platform::UrlRequest(platform::Url("http://127.0.0.1:8089/6.0/articles/40374/99")));
    ASSERT_NE(parent->articlesController, nullptr);
    EXPECT_TRUE(parent->articlesController->articlesDataSource().empty());

    ZVDataSourceManager::sharedInstance().setTemplateDictionary(Json::object());
    // A fresh screen is needed because the first one still holds the list it opened, which would
    // spoil the check for a null slot.
    auto other = push("Other");
    other->loadArticlesPageForRequest(platform::UrlRequest(platform::Url("http://127.0.0.1:8089/6.0/articles/40374/17")));
    EXPECT_EQ(other->articlesController, nullptr);
    EXPECT_FALSE(other->stillLoading);
    EXPECT_TRUE(other->view().isUserInteractionEnabled());
    // Alerts are not reset in between, so a count of one also proves that the empty category
    // raised none.
    ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(platform::AlertView::visibleAlerts()[0]->message(), ZVLocalizedString("Articles_template_downloadingMsg"));
}

TEST_F(OpeningScreensTest, TheHomePageReplacesTheWholeStackWhenItReports) {
    const std::string homeUrl = "http://127.0.0.1:8089/6.0/categories/40374/1";
    app().setHomePageURLString(homeUrl);
    auto parent = push("Parent");
    parent->loadCategoryPage(platform::UrlRequest(platform::Url(homeUrl)));
    ASSERT_NE(parent->homeController, nullptr);
    // A second owner, so the screen can still be compared after the parent has dropped its
    // reference.
    auto home = parent->homeController;
    EXPECT_TRUE(home->isDelayLoadingEnabled);
    parent->categoryPageDidFinishRender(home.get());
    loop->drain();
    // The root and the parent are both gone; a plain push would have left three screens.
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(nav->topViewController(), home.get());
    EXPECT_EQ(parent->homeController, nullptr);

}

TEST_F(OpeningScreensTest, ReturningToAHomeScreenStillLoadingWaitsForItsPage) {
    auto home = std::make_shared<ZVHomeViewController>("ZVHomeViewController_iPad");
    nav->setViewControllers({home}, false);
    auto top = push("Top");
    top->loadCategoryPage(platform::UrlRequest(platform::Url("http://127.0.0.1:8089/6.0/categories/40374/2")));
    loop->drain();
    // The existing home screen is reused and marked as loading. The top screen stays in place with
    // touches blocked until the notification arrives.
    EXPECT_TRUE(home->isPreviousPageLoading);
    EXPECT_EQ(nav->topViewController(), top.get());
    EXPECT_FALSE(top->view().isUserInteractionEnabled());
    platform::NotificationCenter::defaultCenter().postNotificationName("PreviousPageDidRender");
    loop->drain();
    EXPECT_EQ(nav->topViewController(), home.get());
}

}  // namespace

namespace {

class SocialPageTest : public ScreenTest {};

TEST_F(SocialPageTest, ASocialPageIsPushedOnceItHasLoadedAndNotOpenedOffline) {
    auto parent = push("Parent");
    parent->loadSocialPage(platform::UrlRequest(platform::Url("https://social.example/page")));
    EXPECT_FALSE(parent->view().isUserInteractionEnabled());
    // Checked before the loop runs, while the load is still pending; the drain that follows lets
    // it finish and brings the push.
    EXPECT_EQ(nav->topViewController(), parent.get());
    loop->drain();
    ASSERT_EQ(nav->topViewController()->className(), "ZVSocialViewController");
    EXPECT_TRUE(parent->view().isUserInteractionEnabled());
    auto* social = dynamic_cast<ZVViewController*>(nav->topViewController());
    ASSERT_NE(social, nullptr);
    ASSERT_NE(social->webView, nullptr);
    EXPECT_EQ(social->webView->request().url.absoluteString(), "https://social.example/page");

    setOffline();
    // Back to the root alone, so a stack size of one afterwards means that nothing was pushed.
    nav->setViewControllers({root}, false);
    root->loadSocialPage(platform::UrlRequest(platform::Url("https://social.example/page")));
    loop->drain();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
}

}  // namespace
