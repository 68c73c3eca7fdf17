// Openings of screens always end. A route to a kind of screen this build does not make is refused
// before anything changes (the page stays usable tap after tap), and lifts once the factory makes
// the kind; every wait of an opener for a screen has a time limit whose expiry takes the failure
// path: the wheel goes, touches come back, a half-made child is dropped and cannot be pushed later.

#include "screen_fixture.h"
#include "support/WebViewForTests.h"

#include "core/ZVLocalizedString.h"
#include "platform/Log.h"
#include "screens/ZVArticlesViewController.h"
#include "screens/ZVHomeViewController.h"
#include "screens/ZVScreenFactory.h"

namespace {

using platform::AlertView;
using platform::Json;

constexpr int kWheelTag = 12;
const char* const kCategoryUrl = "http://127.0.0.1:8089/6.0/articles/40374/17?tmpl=list.html";

bool hasWheel(platform::View& view) { return view.viewWithTag(kWheelTag) != nullptr; }

class ScreenOpeningTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        setSettings({{"displayActivityWheel", "true"}});
        app().setIsViewAddedToWindow(true);
        ZVDataSourceManager::sharedInstance().setDataSource(Json::parse(R"([{"cid": 17, "17": [{"item_id": "a"}]}])"));
        const auto kind = ZVUtilities::getTemplateStringForType(ZVTemplateType(2));
        ASSERT_TRUE(kind.has_value());
        ZVDataSourceManager::sharedInstance().setTemplateDictionaryValue(Json::array({{{"list", "<html></html>"}}}), *kind);
    }
    // An article list made for the test: its page has no template to report with.
    static void buildArticleList() {
        ZVScreenFactory::setMakerForTesting(ZVScreenKind::Articles, [] {
            return std::make_shared<ZVArticlesViewController>("ZVArticlesViewController_iPad");
        });
    }
    static bool unableToNavigateShown() {
        for (const auto& alert : AlertView::visibleAlerts())
            if (alert->message() == ZVLocalizedString("UnableToNavigate")) return true;
        return false;
    }
};

TEST_F(ScreenOpeningTest, ACategoryTapIsRefusedUntilTheArticleListIsBuiltAndThePageStaysUsable) {
    ZVScreenFactory::withholdKindForTesting(ZVScreenKind::Articles, true);
    auto homePage = push("Home", "http://127.0.0.1:8089/6.0/categories/40374");
    homePage->page->setDelegate(homePage.get());
    homePage->page->loadHTMLString("<html><body>home</body></html>", platform::Url());
    loop->drain();
    ASSERT_TRUE(zvtest::showsOwnPage(*homePage->page));
    EXPECT_FALSE(canMakeScreenOfKind(ZVScreenKind::Articles));

    platform::LogCapture log;
    for (int tap = 1; tap <= 2; ++tap) {
        SCOPED_TRACE(tap);
        // The tap is the page's: it is taken, so the home page is not replaced by the link.
        EXPECT_FALSE(homePage->page->simulatePageLoad(kCategoryUrl));
        loop->drain();
        EXPECT_EQ(homePage->articlesController, nullptr);
        EXPECT_FALSE(homePage->stillLoading);
        EXPECT_FALSE(hasWheel(homePage->view()));
        EXPECT_TRUE(homePage->view().isUserInteractionEnabled());
        EXPECT_FALSE(homePage->isWatchingOpening());
        EXPECT_EQ(nav->viewControllers().size(), 2u);
    }
    EXPECT_TRUE(log.contains("refused: the article list screen is not part of this build"));
    EXPECT_TRUE(AlertView::visibleAlerts().empty());

    // Once the factory makes the kind, the same tap opens the list.
    buildArticleList();
    EXPECT_FALSE(homePage->page->simulatePageLoad(kCategoryUrl));
    loop->drain();
    ASSERT_NE(homePage->articlesController, nullptr);
    EXPECT_TRUE(hasWheel(homePage->view()));
    EXPECT_FALSE(homePage->view().isUserInteractionEnabled());
    EXPECT_TRUE(homePage->isWatchingOpening());
}

TEST_F(ScreenOpeningTest, ASectionsTapToAnArticleListIsRefusedToo) {
    ZVScreenFactory::withholdKindForTesting(ZVScreenKind::Articles, true);
    auto screen = push("Screen");
    platform::LogCapture log;
    screen->sectionDidClickOnRequest(platform::UrlRequest(platform::Url(kCategoryUrl)));
    loop->drain();
    EXPECT_EQ(nav->topViewController(), screen.get());
    EXPECT_TRUE(log.contains("refused: the article list screen is not part of this build"));
}

// Each wait an opener can be left in, and the late report that must no longer act.
struct Wait {
    const char* name;
    // Starts the wait on `opener` (on top of the stack), answers the child being made (or nil).
    std::function<std::shared_ptr<ZVViewController>(platform::NavigationController& nav, TestScreen& opener)> start;
    // What arrives after the time-out: a report of the child, a render notification.
    std::function<void(TestScreen& opener, ZVViewController* child)> lateReport;
};

TEST_F(ScreenOpeningTest, AnOpeningThatNeverReportsEndsAtItsTimeLimit) {
    const Wait waits[] = {
        {"article list whose page never reports",
         [](platform::NavigationController&, TestScreen& opener) {
             buildArticleList();
             opener.loadArticlesPageForRequest(platform::UrlRequest(platform::Url(kCategoryUrl)));
             return opener.articlesController;
         },
         [](TestScreen& opener, ZVViewController* child) { opener.webpageDidFinishLoadWithController(child); }},
        {"home screen whose page never reports",
         [](platform::NavigationController&, TestScreen& opener) {
             opener.loadCategoryPage(platform::UrlRequest(platform::Url("http://127.0.0.1:8089/6.0/categories/40374/2")));
             return opener.homeController;
         },
         [](TestScreen&, ZVViewController* child) {
             // The dropped child has no one to report to any more.
             if (ZVViewController* parent = child->delegate()) parent->categoryPageDidFinishRender(child);
         }},
        {"home screen on the stack that never renders again",
         [](platform::NavigationController& nav, TestScreen& opener) {
             auto home = std::make_shared<ZVHomeViewController>("ZVHomeViewController_iPad");
             auto stack = nav.viewControllers();
             stack.insert(stack.begin(), home);
             nav.setViewControllers(stack, false);
             opener.loadCategoryPage(platform::UrlRequest(platform::Url("http://127.0.0.1:8089/6.0/categories/40374/3")));
             return std::shared_ptr<ZVViewController>();
         },
         [](TestScreen&, ZVViewController*) {
             platform::NotificationCenter::defaultCenter().postNotificationName("PreviousPageDidRender");
         }},
        {"screen below that must load its page again before going back",
         [](platform::NavigationController& nav, TestScreen& opener) {
             auto* below = dynamic_cast<TestScreen*>(nav.viewControllers().front().get());
             below->setShouldControllerLoadAgain(true);
             opener.navigateBack();
             return std::shared_ptr<ZVViewController>();
         },
         [](TestScreen&, ZVViewController*) {
             platform::NotificationCenter::defaultCenter().postNotificationName("delayedBackNavigation");
         }},
    };
    for (const Wait& wait : waits) {
        SCOPED_TRACE(wait.name);
        AlertView::resetForTesting();
        root->setShouldControllerLoadAgain(false);
        nav->setViewControllers({root}, false);
        auto opener = push("Opener");
        std::shared_ptr<ZVViewController> child = wait.start(*nav, *opener);
        loop->drain();
        const auto stackWhileWaiting = stackNames();
        ASSERT_TRUE(opener->isWatchingOpening());

        // Nothing gives up before the limit.
        loop->advance(ZVViewController::openingTimeLimit() - 1);
        EXPECT_TRUE(opener->isWatchingOpening());
        EXPECT_FALSE(unableToNavigateShown());

        loop->advance(2);
        EXPECT_FALSE(opener->isWatchingOpening());
        EXPECT_FALSE(opener->stillLoading);
        EXPECT_FALSE(hasWheel(opener->view()));
        EXPECT_TRUE(opener->view().isUserInteractionEnabled());
        EXPECT_EQ(opener->articlesController, nullptr);
        EXPECT_EQ(opener->homeController, nullptr);
        EXPECT_TRUE(unableToNavigateShown());
        EXPECT_EQ(stackNames(), stackWhileWaiting);

        // What was waited for acts no more when it comes after all.
        wait.lateReport(*opener, child.get());
        loop->drain();
        EXPECT_EQ(stackNames(), stackWhileWaiting);
        if (child) {
            EXPECT_EQ(child->delegate(), nullptr);
        }
    }
}

TEST_F(ScreenOpeningTest, AReportInTimeEndsTheWatch) {
    setSettings({{"displayActivityWheel", "true"}, {"appsurlFinishTimeout", {{"timeoutInSec", 5}}}});
    EXPECT_EQ(ZVViewController::openingTimeLimit(), 15);
    buildArticleList();
    auto opener = push("Opener");
    opener->loadArticlesPageForRequest(platform::UrlRequest(platform::Url(kCategoryUrl)));
    auto list = opener->articlesController;
    ASSERT_NE(list, nullptr);
    loop->advance(3);
    opener->webpageDidFinishLoadWithController(list.get());
    EXPECT_FALSE(opener->isWatchingOpening());
    loop->advance(ZVViewController::openingTimeLimit() + 1);
    EXPECT_EQ(nav->topViewController(), list.get());
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
}

}  // namespace
