// Links of template pages: which are outside, article, video, store or other programs' links, the
// in-app browser they open, and the store's page.

#include "commands_fixture.h"

#include "core/ZVLocalizedString.h"
#include "engagement/InAppBrowserController.h"
#include "platform/ui/OutsideOpener.h"
#include "templates/ZVLinkBridgeHandlers.h"

namespace {

using platform::AlertView;
using platform::Url;
using platform::UrlRequest;

class LinkTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        installLinkBridgeHandlers();
        opener = std::make_shared<platform::RecordingOutsideOpener>();
        platform::Application::shared().setOutsideOpener(opener);
    }
    InAppBrowserController* browserOnTop() const {
        return dynamic_cast<InAppBrowserController*>(nav->topViewController());
    }
    static UrlRequest req(const std::string& url) { return UrlRequest(Url(url)); }

    std::shared_ptr<platform::RecordingOutsideOpener> opener;
};

// Ours is our servers' origin, never our address elsewhere in a link; the other kinds are tested
// in their order.
TEST_F(LinkTest, LinkKindsInTheirOrder) {
    const struct {
        const char* url;
        bool external, article, video, store, otherApp;
    } cases[] = {
        {"https://news.example.org/story", true, false, false, false, false},
        // Our server is never external, even with "mailto:" in it.
        {"http://127.0.0.1:8089/6.0/page?to=mailto:x@example.org", false, false, false, false, false},
        {"http://127.0.0.1:8089/6.0/article/12", false, true, false, false, false},
        // Another site's share link that carries our article's address is another site's page.
        {"http://other.example.org/share?u=http://127.0.0.1:8089/6.0/article/12", true, false, false, false, false},
        {"http://127.0.0.1:8090/6.0/article/12", true, false, false, false, false},
        {"https://news.example.org/story?to=mailto:x@example.org&f=file:x", true, false, false, false, false},
        {"https://cdn.example.org/page?clip=a.mp4", false, false, true, false, false},
        {"https://itunes.apple.com/app/id42", false, false, false, true, false},
        {"itms-apps://itunes.apple.com/app/id42", false, false, false, true, true},
        {"https://www.youtube.com/watch?v=1", false, false, false, false, false},
        {"file:///tmp/x.html", false, false, false, false, true},
        {"mailto:desk@example.org", false, false, false, false, false},
        {"ssh://host.example.org/", true, false, false, false, true},
        {"https://ads.example.org/sponsor_large.png", false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const UrlRequest r = req(c.url);
        EXPECT_EQ(screen->isExternalLink(r), c.external);
        EXPECT_EQ(screen->isArticleURL(r), c.article);
        EXPECT_EQ(ZVViewController::isVideoURL(r), c.video);
        EXPECT_EQ(ZVViewController::isiTunesLink(r), c.store);
        EXPECT_EQ(ZVViewController::isOtherAppUrl(r), c.otherApp);
    }
}

TEST_F(LinkTest, StoreIdsComeFromTheLastPathPartThatBeginsWithId) {
    const struct {
        const char* url;
        std::optional<int64_t> id;
    } cases[] = {
        {"https://itunes.apple.com/us/app/news/id123456?mt=8", 123456},
        {"https://itunes.apple.com/id1/app/id22", 22},
        {"itms-apps://itunes.apple.com/app/id123456", 123456},
        {"https://itunes.apple.com/app/idea", 0},
        {"https://itunes.apple.com/app/id", std::nullopt},
        {"https://itunes.apple.com/app/news?id=5", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(ZVViewController::iTunesAppIdFromUrl(Url(c.url)), c.id);
    }
}

TEST_F(LinkTest, AnOutsideLinkOpensTheBrowserOnceWithTheOpenersSwitches) {
    EXPECT_FALSE(send("https://news.example.org/story?addFavItemId=77&hideBottomToolbar=true&orientation=portrait"));
    auto* browser = browserOnTop();
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->webRequest()->url.absoluteString(),
              "https://news.example.org/story?addFavItemId=77&hideBottomToolbar=true&orientation=portrait");
    EXPECT_EQ(browser->favItemId, "77");
    EXPECT_TRUE(browser->hideBottomToolbar);
    EXPECT_FALSE(browser->hideTopToolbar);
    EXPECT_EQ(browser->inAppBrowserOrientation, 1);
    EXPECT_EQ(browser->delegate(), screen.get());
    // A second link while the first browser is being made does nothing.
    const size_t depth = nav->viewControllers().size();
    screen->loadInAppBrowserWithRequest(req("https://other.example.org/"));
    EXPECT_EQ(nav->viewControllers().size(), depth);
}

// A screen below the top one routes for a screen without a router (the gallery's related page):
// the browser it opens leaves to the top screen, and this screen is not shown again meanwhile.
// Its next link still opens a browser, as long as the first one has gone.
TEST_F(LinkTest, AScreenBelowTheTopOpensTheBrowserAgainOnceTheFirstHasGone) {
    auto above = std::make_shared<CommandScreen>("CommandScreen", "http://127.0.0.1:8089/6.0/article/40374/1/2");
    nav->pushViewController(above, false);
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        screen->loadInAppBrowserWithRequest(req("https://news.example.org/story"));
        auto* browser = browserOnTop();
        ASSERT_TRUE(browser) << "the link opened no browser";
        EXPECT_EQ(browser->delegate(), screen.get());
        // While it is open a second link of the same screen stacks nothing.
        const size_t depth = nav->viewControllers().size();
        screen->loadInAppBrowserWithRequest(req("https://other.example.org/"));
        EXPECT_EQ(nav->viewControllers().size(), depth);
        nav->popViewControllerAnimated(false);
        ASSERT_EQ(nav->topViewController(), above.get());
    }
    // A browser parked for a redirect keeps the next link out too, until it is taken.
    app().setIsAppsUrlFinishRedirect(true);
    screen->loadInAppBrowserWithRequest(req("https://news.example.org/story"));
    auto parked = app().redirectController();
    ASSERT_TRUE(std::dynamic_pointer_cast<InAppBrowserController>(parked));
    screen->loadInAppBrowserWithRequest(req("https://other.example.org/"));
    EXPECT_EQ(app().redirectController(), parked);
    app().setRedirectController(nullptr);
    screen->loadInAppBrowserWithRequest(req("https://other.example.org/"));
    EXPECT_NE(app().redirectController(), nullptr);
    app().setRedirectController(nullptr);
    app().setIsAppsUrlFinishRedirect(false);
}

TEST_F(LinkTest, OrientationCodesOfTheBrowser) {
    const struct {
        const char* url;
        int64_t code;
    } cases[] = {{"https://a.example/", 0}, {"https://a.example/?orientation=landscape", 3},
                 {"https://a.example/?orientation=portrait", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        screen->isControllerCreated = false;
        app().setIsAppsUrlFinishRedirect(true);
        screen->loadInAppBrowserWithRequest(req(c.url));
        auto parked = std::dynamic_pointer_cast<InAppBrowserController>(app().redirectController());
        ASSERT_TRUE(parked) << "a first-finish redirect parks the browser instead of pushing it";
        EXPECT_EQ(parked->inAppBrowserOrientation, c.code);
        app().setRedirectController(nullptr);
    }
    app().setIsAppsUrlFinishRedirect(false);
}

TEST_F(LinkTest, OfflineTheBrowserDoesNotOpenAndTheConnectionAlertShows) {
    app().setIsReachable(false);
    EXPECT_FALSE(send("http://appsurl/page?target=inAppBrowser"));
    loop->drain();
    EXPECT_FALSE(browserOnTop());
    ASSERT_TRUE(AlertView::topAlert());
    EXPECT_EQ(AlertView::topAlert()->tag(), 0);
}

TEST_F(LinkTest, StoreLinksOpenTheStoresPage) {
    opener->addScheme("itms-apps");
    EXPECT_FALSE(send("itms-apps://itunes.apple.com/app/news/id123456"));
    loop->drain();
    EXPECT_EQ(opener->opened(), std::vector<std::string>{"https://itunes.apple.com/app/id123456"});
    EXPECT_FALSE(AlertView::topAlert());
    EXPECT_FALSE(screen->storeProductPage) << "let go once handed over";
}

// Table test: a store link whose page is not handed over, or whose program does not open it, is
// told with its reason in the store's alert.
TEST_F(LinkTest, TableTestAStoreLinkNotOpenedIsToldWithItsReason) {
    const struct {
        const char* what;
        std::optional<int64_t> item;
        std::shared_ptr<platform::OutsideOpener> opener;
        const char* reason;
    } cases[] = {
        {"no item", std::nullopt, opener, "The store link: it names no app."},
        {"no program for web pages", 5, nullptr, "The store link: no program of the desktop opens web pages."},
        {"the program fails", 5, std::make_shared<FailingProgram>(),
         "The store link: the program it was handed to did not open it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& alert : AlertView::visibleAlerts()) alert->dismissWithClickedButtonIndex(0, false);
        platform::Application::shared().setOutsideOpener(c.opener);
        screen->presentAppStoreForID(c.item);
        loop->drain();
        ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
        const auto alert = AlertView::topAlert();
        EXPECT_EQ(alert->title(), ZVLocalizedString("LinkNotOpenedTitle"));
        EXPECT_EQ(alert->message(), "There was a problem opening the app store\n" + std::string(c.reason));
        // The words table's alerts localize their button: "Ok" reads as every alert's "OK".
        EXPECT_EQ(buttonsOf(*alert), std::vector<std::string>{ZVLocalizedString("Ok")});
        EXPECT_FALSE(screen->storeProductPage);
    }
    platform::Application::shared().setOutsideOpener(opener);
}

TEST_F(LinkTest, OtherProgramsLinksReachTheDesktopOnlyForWebAndMailAndTheRestIsTold) {
    opener->addScheme("ssh");
    EXPECT_FALSE(send("ssh://host.example.org/"));
    loop->drain();
    EXPECT_TRUE(opener->opened().empty());
    EXPECT_FALSE(browserOnTop());
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(AlertView::topAlert()->title(), "Not opened");
}

}  // namespace
