// The app's own popover box (its frame, arrow and content beside an anchor, kept on screen) and the
// floating panel a page opens with "http://appsurl/popover/?": reuse of the one panel, its frame
// and close button, its router, what it answers only to pages of our own, and articles it opens.

#include "templates/screen/screen_fixture.h"

#include "core/content/temporary_bundle.h"

#include "appshell/ZVMainWindow.h"
#include "core/ZVPageKeyValueStore.h"
#include "platform/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "screens/ZVCustomPopover.h"
#include "screens/ZVCustomPopover+Shared.h"
#include "screens/ZVPopoverController.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVToolbarBridgeHandlers.h"

#include <map>
#include <memory>
#include <string>

namespace {

using platform::Json;
using platform::Rect;
using platform::Size;

// An image of the given size: the header is all the view tree reads.
platform::Image imageOfSize(int width, int height) {
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char((v >> 16) & 0xff), char((v >> 8) & 0xff), char(v & 0xff)};
    };
    std::string png = "\x89PNG\r\n\x1a\n";
    png += be32(13) + "IHDR" + be32(width) + be32(height) + std::string("\x08\x06\x00\x00\x00", 5) + be32(0);
    return *platform::Image::withData(png);
}

// A content screen that names its own popover size.
class SizedContent : public platform::ViewController, public ZVPopoverContent {
public:
    Size contentSizeForViewInPopover() const override { return {200, 100}; }
};

// ---- the box ------------------------------------------------------------------------------------

TEST(PopoverBoxTest, ThePanelSitsBesideItsAnchorOnTheArrowsSideAndMovesBackOnScreen) {
    // Content 300 x 200, borders top 0, bottom, left and right 20 (the defaults), arrow 24 x 12, a
    // navigation view of 768 x 1024.
    const Rect screen(0, 0, 768, 1024);
    struct Case {
        const char* name;
        int direction;
        Rect anchor;
        Rect panel, frame, arrow;
    } cases[] = {
        {"below", 0, {300, 100, 40, 20}, {150, 120, 340, 232}, {0, 12, 340, 220}, {158, 0, 24, 12}},
        {"above", 1, {300, 500, 40, 20}, {150, 268, 340, 232}, {0, 0, 340, 220}, {158, 220, 24, 12}},
        {"right of it", 2, {100, 400, 20, 40}, {120, 310, 364, 220}, {24, 0, 340, 220}, {0, 104, 24, 12}},
        {"left of it", 3, {600, 400, 20, 40}, {236, 310, 364, 220}, {0, 0, 340, 220}, {340, 104, 24, 12}},
        {"no arrow: at the corner", 4, {300, 100, 40, 20}, {0, 0, 340, 220}, {0, 0, 340, 220}, {0, 0, 0, 0}},
        // 40 points past the right edge: the panel moves left, its arrow right inside it.
        {"shifted left", 0, {618, 100, 40, 20}, {428, 120, 340, 232}, {0, 12, 340, 220}, {198, 0, 24, 12}},
        // 30 points above the top: the panel moves down, its arrow up inside it.
        {"shifted down", 1, {300, 202, 40, 20}, {150, 0, 340, 232}, {0, 0, 340, 220}, {158, 190, 24, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZVPopoverController box(std::make_shared<platform::ViewController>());
        box.setContentViewControllerSize({300, 200});
        box.setArrowImage(imageOfSize(24, 12));
        const auto layout = box.layoutForRect(c.anchor, c.direction, screen);
        EXPECT_EQ(layout.panel, c.panel);
        EXPECT_EQ(layout.frameImage, c.frame);
        EXPECT_EQ(layout.holder, Rect(20, 0, 300, 200));
        EXPECT_EQ(layout.arrow, c.arrow);
    }
}

TEST(PopoverBoxTest, TheContentSizeAndTheArrowImageDecideTheRoomTaken) {
    const Rect screen(0, 0, 768, 1024);
    // Half a size asks the content screen; a screen that names none gets 320 x 1100.
    ZVPopoverController sized(std::make_shared<SizedContent>());
    sized.setContentViewControllerSize({300, 0});
    EXPECT_EQ(sized.layoutForRect({0, 0, 10, 10}, 4, screen).holder, Rect(20, 0, 200, 100));
    ZVPopoverController plain(std::make_shared<platform::ViewController>());
    EXPECT_EQ(plain.layoutForRect({0, 0, 10, 10}, 4, screen).holder.size, Size(320, 1100));

    // Without an arrow image the panel is the content with its borders, and the arrow has no size.
    ZVPopoverController bare(std::make_shared<platform::ViewController>());
    bare.setContentViewControllerSize({300, 200});
    const auto layout = bare.layoutForRect({300, 100, 40, 20}, 0, screen);
    EXPECT_EQ(layout.panel.size, Size(340, 220));
    EXPECT_EQ(layout.arrow.size, Size(0, 0));

    // With the base screen's zero borders the content fills the frame, apart from the arrow.
    bare.topBorderOffset = bare.bottomBorderOffset = bare.leftBorderOffset = bare.rightBorderOffset = 0;
    bare.setArrowImage(imageOfSize(24, 12));
    const auto tight = bare.layoutForRect({300, 100, 40, 20}, 0, screen);
    EXPECT_EQ(tight.frameImage, Rect(0, 12, 300, 200));
    EXPECT_EQ(tight.holder, Rect(0, 0, 300, 200));
}

class PopoverTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        bundle = std::make_unique<TemporaryBundle>(std::map<std::string, std::string>{
            {"netId", "40374"}, {"ZVDomainURL", "http://127.0.0.1:8089/6.0/"}});
        platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
        installToolbarBridgeHandlers();
        window = std::make_shared<ZVMainWindow>();
        window->setFrame(Rect(0, 0, 768, 1024));
        app().setWindow(window);
        // Pages served from the platform's server are our own.
        platform::WebView::setOwnPagePolicy([](const platform::Url& url) { return url.host() == "127.0.0.1"; });
        opener = push("Opener", "http://127.0.0.1:8089/6.0/articles/40374/7");
        opener->view();
        opener->page->setDelegate(opener.get());
        // The opener's own page: HTML the program loads itself.
        opener->page->loadHTMLString("<html><body>article</body></html>", platform::Url());
        ZVDataSourceManager::sharedInstance().setDataSource(
            Json::array({Json{{"cid", "7"}, {"7", Json::array({Json{{"item_id", "71"}}, Json{{"item_id", "72"}}})}}}));
    }
    void TearDown() override {
        opener->page->setDelegate(nullptr);
        SharedCustomPopoverForUrlString("");
        platform::WebView::setOwnPagePolicy(nullptr);
        app().setWindow(nullptr);
        ScreenTest::TearDown();
        bundle.reset();
    }

    // The page opens a panel with the query; the fade runs out.
    void open(const std::string& query) {
        opener->loadPopOverForRequest(platform::UrlRequest::withString("http://appsurl/popover/?" + query));
        loop->drain();
    }
    std::shared_ptr<ZVCustomPopover> panel() const { return opener->customPopOverController; }
    platform::HeadlessWebView& panelPage() const {
        return dynamic_cast<platform::HeadlessWebView&>(*panel()->popOverWebView);
    }
    size_t pageLoads(platform::WebView& web) const {
        size_t n = 0;
        for (const auto& record : web.loadHistory()) n += record.kind == platform::WebView::LoadRecord::Kind::Request;
        return n;
    }
    bool shown(const std::shared_ptr<ZVCustomPopover>& p) const {
        return p && p->isPopOverPresented && p->isViewLoaded() && p->view().superview() == &nav->view();
    }

    static inline const std::string kPage = "http://127.0.0.1:8089/6.0/popover/40374";
    static inline const std::string kEscapedPage = "http%3A%2F%2F127.0.0.1%3A8089%2F6.0%2Fpopover%2F40374";

    std::unique_ptr<TemporaryBundle> bundle;
    std::shared_ptr<ZVMainWindow> window;
    std::shared_ptr<TestScreen> opener;
};

TEST_F(PopoverTest, ThePresentedBoxHoldsItsContentOverTheScreensUntilDismissed) {
    auto content = std::make_shared<platform::ViewController>();
    auto box = ZVPopoverController::initWithPopoverContentViewController(content);
    box->setPopoverWindow(window);
    box->setBackgroundImage(imageOfSize(40, 40));
    box->setArrowImage(imageOfSize(24, 12));
    box->setContentViewControllerSize({300, 200});
    box->presentPopoverFromRect({300, 100, 40, 20}, false, 0);

    EXPECT_TRUE(box->isPopoverVisible());
    EXPECT_EQ(window->popOverController(), box);
    EXPECT_EQ(nav->view().subviews().back(), box->popoverBGView());
    EXPECT_EQ(box->popoverBGView()->frame(), Rect(150, 120, 340, 232));
    EXPECT_EQ(content->view().superview(), box->popoverHolderView().get());
    EXPECT_EQ(content->view().frame(), Rect(0, 0, 300, 200));
    EXPECT_EQ(box->arrowImageView()->frame(), Rect(158, 0, 24, 12));

    // Presenting again builds a new backdrop; the old one leaves the screen.
    auto first = box->popoverBGView();
    box->presentPopoverFromRect({300, 500, 40, 20}, false, 1);
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(box->popoverBGView()->superview(), &nav->view());

    box->dismissPopoverView();
    EXPECT_FALSE(box->isPopoverVisible());
    EXPECT_EQ(box->popoverBGView()->superview(), nullptr);
    EXPECT_EQ(window->popOverController(), nullptr);
}

// ---- the panel ----------------------------------------------------------------------------------

TEST_F(PopoverTest, TheSamePageUpToItsQueryKeepsThePanelAndItsPage) {
    open("x=10&y=20&w=300&h=200&url=" + kEscapedPage + "%3Fday%3D1");
    auto first = panel();
    ASSERT_TRUE(shown(first));
    EXPECT_EQ(first->popOverURL, kPage + "?day=1");
    EXPECT_EQ(first->view().frame(), Rect(10, 20, 300, 200));
    EXPECT_EQ(pageLoads(panelPage()), 1u);
    EXPECT_EQ(first->delegate(), opener.get());

    // Another query: the same panel and page, the new URL, nothing loaded again.
    open("x=0&y=0&w=0&h=0&url=" + kEscapedPage + "%3Fday%3D2");
    EXPECT_EQ(panel(), first);
    EXPECT_EQ(first->popOverURL, kPage + "?day=2");
    EXPECT_EQ(pageLoads(panelPage()), 1u);
    EXPECT_EQ(first->view().frame(), Rect(0, 0, 768, 1024)) << "a zero width or height is the navigation view's";

    // Another page, or the same without its query: a new panel with its own page.
    open("x=0&y=0&w=300&h=200&url=" + kEscapedPage);
    auto second = panel();
    EXPECT_NE(second, first);
    EXPECT_EQ(first->view().superview(), nullptr) << "the old panel went first";
    EXPECT_EQ(pageLoads(panelPage()), 1u);

    // Without a page nothing opens, and nothing is left waiting.
    open("x=0&y=0&w=300&h=200");
    EXPECT_EQ(panel(), second);
    EXPECT_TRUE(opener->view().isUserInteractionEnabled());
}

TEST_F(PopoverTest, AutocloseLeavesOutTheCloseButtonWhichOtherwiseClosesThePanel) {
    open("x=0&y=0&w=300&h=200&autoclose=true&url=" + kEscapedPage);
    EXPECT_TRUE(panel()->autoclose);
    EXPECT_EQ(panel()->popOverCloseButton, nullptr);
    SharedCustomPopoverForUrlString("");

    open("x=0&y=0&w=300&h=200&url=" + kEscapedPage);
    auto p = panel();
    ASSERT_NE(p->popOverCloseButton, nullptr);
    const Rect button = p->popOverCloseButton->frame();
    EXPECT_EQ(button.maxX(), 300);
    EXPECT_EQ(button.origin.y, 0);
    // Reopened with autoclose, the panel keeps the button of its first opening.
    open("x=0&y=0&w=300&h=200&autoclose=true&url=" + kEscapedPage);
    EXPECT_EQ(panel(), p);
    EXPECT_TRUE(p->autoclose);
    EXPECT_NE(p->popOverCloseButton, nullptr);

    p->popOverCloseButton->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    loop->drain();
    EXPECT_FALSE(p->isPopOverPresented);
    EXPECT_EQ(p->view().superview(), nullptr);
    EXPECT_EQ(opener->customPopOverController, nullptr);
}

TEST_F(PopoverTest, ThePanelsRouterKeepsItsPageAndHandsOtherLinksBack) {
    auto below = std::make_shared<TestScreen>("Below", "http://127.0.0.1:8089/6.0/categories/40374/9");
    nav->setViewControllers({root, below, opener}, false);
    struct Case {
        const char* name;
        std::string url;
        platform::NavigationType type;
        bool loads;
        bool panelStays;
        std::vector<std::string> stack;
    } cases[] = {
        {"its own page", kPage, platform::NavigationType::Other, true, true, {"ZVHomeRoot", "Below", "Opener"}},
        {"close", "http://appsurl/close", platform::NavigationType::LinkClicked, false, false, {"ZVHomeRoot", "Below", "Opener"}},
        {"the top screen's page", "http://127.0.0.1:8089/6.0/articles/40374/7", platform::NavigationType::LinkClicked, false,
         false, {"ZVHomeRoot", "Below", "Opener"}},
        {"a screen further down", "http://127.0.0.1:8089/6.0/categories/40374/9", platform::NavigationType::LinkClicked,
         false, true, {"ZVHomeRoot", "Below"}},
        // What the opener's router then does with it is its own affair.
        {"another page goes to the opener", "http://127.0.0.1:8089/6.0/about/40374",
         platform::NavigationType::LinkClicked, false, false, {}},
        // Last: the panel's page is blank from here on.
        {"a blank page", "about:blank", platform::NavigationType::LinkClicked, true, true, {"ZVHomeRoot", "Below", "Opener"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nav->setViewControllers({root, below, opener}, false);
        opener->removeCustomPopOverWithAnimated(false);
        open("x=0&y=0&w=300&h=200&url=" + kEscapedPage);
        auto p = panel();
        ASSERT_TRUE(shown(p));
        opener->page->clearHistory();
        EXPECT_EQ(panelPage().simulatePageLoad(c.url, c.type), c.loads);
        loop->drain();
        EXPECT_EQ(shown(p), c.panelStays);
        if (!c.stack.empty()) {
            EXPECT_EQ(stackNames(), c.stack);
        }
    }

    // A link that opens a panel replaces this one at once, without a fade.
    nav->setViewControllers({root, opener}, false);
    opener->removeCustomPopOverWithAnimated(false);
    SharedCustomPopoverForUrlString("");
    open("x=0&y=0&w=300&h=200&url=" + kEscapedPage);
    auto p = panel();
    panelPage().simulatePageLoad("http://appsurl/popover/?x=5&y=5&w=100&h=100&url=http%3A%2F%2F127.0.0.1%3A8089%2F6.0%2Fabout%2F40374",
                                 platform::NavigationType::LinkClicked);
    ASSERT_NE(panel(), nullptr);
    EXPECT_NE(panel(), p) << "the opener opened the next panel";
    EXPECT_EQ(p->view().superview(), nullptr);
    EXPECT_EQ(panel()->popOverURL, "http://127.0.0.1:8089/6.0/about/40374");
}

TEST_F(PopoverTest, StoredValuesAndDeviceFactsGoOnlyToPagesOfOurOwn) {
    ASSERT_TRUE(ZVPageKeyValueStore::setValueForKey("it's <b>", "fontSize"));
    platform::UserDefaults::standardUserDefaults().setString("secret-token", "accessToken");
    open("x=0&y=0&w=300&h=200&url=" + kEscapedPage);
    auto& page = panelPage();

    page.clearHistory();
    EXPECT_FALSE(page.simulatePageLoad("http://appsurl/gethash/fontSize"));
    ASSERT_EQ(page.scriptHistory().size(), 1u);
    EXPECT_EQ(page.scriptHistory()[0], ZVBridgeAnswer::setHashScript("it's <b>").text()) << "through the encoder";

    // A key no page stored gets no answer, the app's own values least of all.
    page.clearHistory();
    EXPECT_FALSE(page.simulatePageLoad("http://appsurl/gethash/accessToken"));
    EXPECT_TRUE(page.scriptHistory().empty());

    page.clearHistory();
    EXPECT_FALSE(page.simulatePageLoad("http://appsurl/deviceinfo"));
    ASSERT_EQ(page.scriptHistory().size(), 1u);
    EXPECT_EQ(page.scriptHistory()[0].find("_callback("), 0u);

    // A prompt from our own page asks the user.
    EXPECT_FALSE(page.simulatePageLoad("http://appsurl/prompt?msg=Sure%3F&cb=answer"));
    EXPECT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
    for (const auto& alert : platform::AlertView::visibleAlerts()) alert->dismissWithClickedButtonIndex(0, false);

    // The panel may show any site: an outside page's requests are answered by none of these.
    open("x=0&y=0&w=300&h=200&url=https%3A%2F%2Foutside.example%2Ftides");
    auto& outside = panelPage();
    outside.clearHistory();
    for (const char* url : {"http://appsurl/gethash/fontSize", "http://appsurl/deviceinfo",
                            "http://appsurl/prompt?msg=Sure%3F&cb=answer"})
        EXPECT_FALSE(outside.simulatePageLoad(url)) << url;
    EXPECT_TRUE(outside.scriptHistory().empty());
    EXPECT_EQ(platform::AlertView::visibleAlerts().size(), 0u);
}

TEST_F(PopoverTest, AnArticleLinkRemovesThePanelAndTheArticleReplacesOnlyAnArticleOnTop) {
    open("x=0&y=0&w=300&h=200&url=" + kEscapedPage);
    auto p = panel();
    EXPECT_FALSE(panelPage().simulatePageLoad("http://127.0.0.1:8089/6.0/article/40374/7/72"));
    loop->drain();
    // The panel goes the normal way: nothing is left marked as shown to swallow the next touch.
    EXPECT_FALSE(p->isPopOverPresented);
    EXPECT_EQ(p->view().superview(), nullptr);
    EXPECT_EQ(opener->customPopOverController, nullptr);
    auto article = p->popoverArticleController;
    ASSERT_NE(article, nullptr);
    EXPECT_EQ(article->screenKind(), ZVScreenKind::Article);
    EXPECT_EQ(article->articlesDataSource().size(), 2u);

    // Rendered over a screen of another kind: pushed on top of it.
    p->webpageDidFinishLoadWithController(article.get());
    EXPECT_EQ(stackNames(), (std::vector<std::string>{"ZVHomeRoot", "Opener", "ZVArticleViewController"}));

    // Rendered over an article: that article gives way.
    auto on = std::make_shared<TestScreen>("OldArticle", "", ZVScreenKind::Article);
    nav->setViewControllers({root, opener, on}, false);
    open("x=0&y=0&w=300&h=200&url=" + kEscapedPage);
    panelPage().simulatePageLoad("http://127.0.0.1:8089/6.0/article/40374/7/71");
    auto next = panel() ? panel()->popoverArticleController : p->popoverArticleController;
    ASSERT_NE(next, nullptr);
    p->webpageDidFinishLoadWithController(next.get());
    EXPECT_EQ(stackNames(), (std::vector<std::string>{"ZVHomeRoot", "Opener", "ZVArticleViewController"}));
}

}  // namespace
