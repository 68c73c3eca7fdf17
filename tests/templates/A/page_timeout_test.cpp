// A real template page view on a screen that loads it before it is pushed: a page that never
// reports "http://appsurl/finished" ends by its load timer in virtual time; one that reports in
// time is left alone.

#include "screen_fixture.h"

#include "core/ZVLocalizedString.h"
#include "screens/ZVNewsArticleView.h"

namespace {

using platform::Json;

// A paged screen with one real page view; its time-out pushes it, as the content screens do.
class PagedScreen : public ZVViewController {
public:
    PagedScreen() : ZVViewController("Paged_iPad") {}
    std::string className() const override { return "ZVFavoriteViewController"; }
    ZVNewsArticleView* currentArticleView() const override { return pageView.get(); }
    ZVViewController* delegate() const override { return parent; }
    void setDelegate(ZVViewController* screen) override { parent = screen; }
    // After the base class has handled the time-out, the parent is told of a finished load
    // although the page never reported one. Without a parent that step is skipped.
    void loadTimeOutForPage(platform::WebView* webView) override {
        ZVViewController::loadTimeOutForPage(webView);
        if (parent) parent->webpageDidFinishLoadWithController(this);
    }
    std::shared_ptr<ZVNewsArticleView> pageView;
    // A plain pointer that owns nothing: the fixture's own `parent` keeps the screen behind it
    // alive.
    ZVViewController* parent = nullptr;
};

class PageTimeoutTest : public ScreenTest {
protected:
    // Call it after setSettings, as the tests do. Delegates and the parent's two slots are wired
    // before the HTML is loaded, so that whatever the load or its timer reports already finds its
    // receiver.
    void open() {
        parent = push("Parent");
        screen = std::make_shared<PagedScreen>();
        screen->isDelayLoadingEnabled = true;
        screen->setDelegate(parent.get());
        screen->pageView = std::make_shared<ZVNewsArticleView>(platform::Rect(0, 0, 768, 1024));
        screen->pageView->setDelegate(screen.get());
        screen->view().addSubview(screen->pageView);
        parent->articlesController = screen;
        parent->favController = screen;
        parent->stillLoading = true;
        screen->pageView->loadHTMLString("<html><body>page</body></html>");
        loop->drain();
    }
    std::shared_ptr<TestScreen> parent;
    std::shared_ptr<PagedScreen> screen;
};

TEST_F(PageTimeoutTest, APageThatNeverReportsIsPushedByItsTimerWhenTheSettingsSaySo) {
    setSettings({{"appsurlFinishTimeout", {{"enabled", "true"}, {"timeoutInSec", 20}, {"navigate", 1}}}});
    open();
    // With a limit of 20 seconds, 19.5 is still too early and the parent stays on top; one more
    // second makes 20.5 and the timer has fired.
    loop->advance(19.5);
    EXPECT_EQ(nav->topViewController(), parent.get());
    loop->advance(1);
    loop->drain();
    EXPECT_TRUE(screen->isDoneRendering);
    EXPECT_EQ(nav->topViewController(), screen.get());
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
}

TEST_F(PageTimeoutTest, APageThatNeverReportsFailsByItsTimerWithoutTheSetting) {
    // The same limit as in the test above but without "navigate": the time-out now ends in an
    // alert and no push.
    setSettings({{"appsurlFinishTimeout", {{"enabled", "true"}, {"timeoutInSec", 20}}}});
    app().setIsViewAddedToWindow(true);
    open();
    loop->advance(21);
    loop->drain();
    ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(platform::AlertView::visibleAlerts()[0]->message(), ZVLocalizedString("UnableToNavigate"));
    EXPECT_EQ(nav->topViewController(), parent.get());
    EXPECT_EQ(parent->favController, nullptr) << "the parent drops the failed screen";
}

TEST_F(PageTimeoutTest, APageThatReportsInTimeHasNoTimeOut) {
    setSettings({{"appsurlFinishTimeout", {{"enabled", "true"}, {"timeoutInSec", 20}}}});
    open();
    ZVCustomWebPage* page = screen->pageView->webPage();
    ASSERT_NE(page, nullptr);
    // The page is marked as finished before the screen hears of it, both ahead of any advance of
    // the clock. The 30 seconds that follow go well past the limit of 20, so a timer still running
    // would show its alert.
    page->markFinished();
    screen->webviewFinishLoadThroughCallback(screen->pageView->pageWebView());
    loop->advance(30);
    loop->drain();
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
    EXPECT_TRUE(screen->isDoneRendering);
    // The page heard once that it is shown.
    int callbacks = 0;
    // Each script equal to the callback adds 1 to the count, so a second notice to the page would
    // make it 2 and fail the test.
    for (const auto& script : dynamic_cast<platform::HeadlessWebView*>(screen->pageView->pageWebView())->scriptHistory())
        callbacks += script == "setTimeout(function(){ _callback(-1); }, 10)";
    EXPECT_EQ(callbacks, 1);
}

}  // namespace
