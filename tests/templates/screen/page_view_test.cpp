// Template screens with a real template page view: a page that never reports
// "http://appsurl/finished" ends by its load timer in virtual time, one that reports in time is
// left alone; the page template decides the toolbars, the section-menu pan and the slide-up entry.

#include "screen_fixture.h"

#include "core/ZVLocalizedString.h"
#include "screens/ZVNewsArticleView.h"
#include "appshell/ArborNavigationController.h"
#include "appshell/ZVContainerViewController.h"
#include "screens/ZVSectionViewController.h"

namespace {

using platform::Json;

// A paged screen with one real page view; its time-out pushes it, as the content screens do.
class PagedScreen : public ZVViewController {
public:
    PagedScreen() : ZVViewController("Paged_iPad") {}
    // Favorites is a kind whose failed load the parent cleans up, which the test without the
    // navigate setting relies on.
    ZVScreenKind screenKind() const override { return ZVScreenKind::Favorites; }
    // Null until a test assigns pageView; the screen keeps ownership and hands out a plain
    // pointer.
    ZVNewsArticleView* currentArticleView() const override { return pageView.get(); }
    ZVViewController* delegate() const override { return parent; }
    void setDelegate(ZVViewController* screen) override { parent = screen; }
    void loadTimeOutForPage(platform::WebView* webView) override {
        ZVViewController::loadTimeOutForPage(webView);
        // Reports after the base class has dealt with the time-out, so the parent pushes this
        // screen as though its page had finished.
        if (parent) parent->webpageDidFinishLoadWithController(this);
    }
    std::shared_ptr<ZVNewsArticleView> pageView;
    // Not owned: the parent has to outlive any report from this screen.
    ZVViewController* parent = nullptr;
};

class PageTimeoutTest : public ScreenTest {
protected:
    // Delayed loading, the delegates and the parent's slots are all in place before the HTML is
    // loaded, since events from that load go through them. The final drain runs the queued work,
    // and tests count their seconds from there.
    void open() {
        parent = push("Parent");
        screen = std::make_shared<PagedScreen>();
        screen->isDelayLoadingEnabled = true;
        screen->setDelegate(parent.get());
        screen->pageView = std::make_shared<ZVNewsArticleView>(platform::Rect(0, 0, 768, 1024));
        screen->pageView->setDelegate(screen.get());
        screen->view().addSubview(screen->pageView);
        parent->articlesController = screen;
        // The same screen fills both slots, so the parent can find it whether the time-out ends in
        // a push or in the cleanup of a failed load.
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
    // Just short of the 20 seconds, nothing may have happened yet. One more second makes 20.5 and
    // passes the limit.
    loop->advance(19.5);
    EXPECT_EQ(nav->topViewController(), parent.get());
    loop->advance(1);
    loop->drain();
    EXPECT_TRUE(screen->isDoneRendering);
    EXPECT_EQ(nav->topViewController(), screen.get());
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
}

TEST_F(PageTimeoutTest, APageThatNeverReportsFailsByItsTimerWithoutTheSetting) {
    setSettings({{"appsurlFinishTimeout", {{"enabled", "true"}, {"timeoutInSec", 20}}}});
    // Marks the application as launched, which selects the "UnableToNavigate" message; before the
    // launch another text would be shown.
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
    // The page is marked finished before the screen hears of it, in the order of a real report.
    // The 30 seconds that follow go well past the limit of 20, so a timer still alive would raise
    // its alert.
    page->markFinished();
    screen->webviewFinishLoadThroughCallback(screen->pageView->pageWebView());
    loop->advance(30);
    loop->drain();
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
    EXPECT_TRUE(screen->isDoneRendering);
    // The page heard once that it is shown.
    int callbacks = 0;
    // Script history exists only on the headless view, hence the cast. The count catches a second
    // callback, which a timer firing after the report would send.
    for (const auto& script : dynamic_cast<platform::HeadlessWebView*>(screen->pageView->pageWebView())->scriptHistory())
        callbacks += script == "setTimeout(function(){ _callback(-1); }, 10)";
    EXPECT_EQ(callbacks, 1);
}

}  // namespace

namespace {

class TemplateSettingsTest : public PageTimeoutTest {};

TEST_F(TemplateSettingsTest, ToolbarsFollowThePageTemplateWhenTheScreenAppears) {
    auto& manager = ZVDataSourceManager::sharedInstance();
    auto top = std::make_shared<ZVCustomWebPage>(platform::Rect(0, 0, 768, 44));
    auto bottom = std::make_shared<ZVCustomWebPage>(platform::Rect(0, 980, 768, 44));
    // Both toolbars belong to the shared manager and live through all passes. The "framed" pass
    // therefore also proves that toolbars hidden by "plain" come back.
    manager.setToolBarWebPageView(top);
    manager.setBottomToolBarView(bottom);
    manager.setCategoryTemplateAttribute(Json{{"hideToolbar", "true"}, {"allowRightPanning", "false"}}, std::string("plain"));
    manager.setCategoryTemplateAttribute(Json{{"hideToolbar", "false"}}, std::string("framed"));
    struct Case {
        const char* name;
        bool hidden;
        bool pan;
    };
    // "framed" says nothing about panning and the empty name has no attributes at all; in both
    // cases the defaults apply, toolbars visible and panning allowed.
    const Case cases[] = {{"plain", true, false}, {"framed", false, true}, {"", false, true}};
    for (const Case& c : cases) {
        auto screen = std::make_shared<PagedScreen>();
        screen->pageView = std::make_shared<ZVNewsArticleView>(platform::Rect(0, 0, 768, 1024));
        screen->pageView->setTemplateType(1);
        screen->pageView->setTemplateName(c.name);
        screen->view();
        screen->viewWillAppear(false);
        EXPECT_EQ(top->isHidden(), c.hidden) << c.name;
        EXPECT_EQ(bottom->isHidden(), c.hidden) << c.name;
        EXPECT_DOUBLE_EQ(top->alpha(), c.hidden ? 0.0 : 1.0) << c.name;
        EXPECT_EQ(screen->shouldShowSectionOnPan(), c.pan) << c.name;
        // Pairs with viewWillAppear, so each screen has left before the next one appears.
        screen->viewWillDisappear(false);
    }
}

TEST_F(TemplateSettingsTest, WithTheSectionMenuOpenNavigationClosesItAndSetsTheStack) {
    auto menu = std::make_shared<ZVSectionViewController>();
    app().setSectionViewController(menu);
    struct Case {
        const char* url;
        size_t expected;
    };
    // The stack is root, A, B before each navigation. By default it is cut to the root and the new
    // screen, 2 in all; with clearStack=false the screen goes on top, 3 + 1 = 4.
    const Case cases[] = {{"http://127.0.0.1:8089/6.0/page", 2}, {"http://127.0.0.1:8089/6.0/page?clearStack=false", 4}};
    for (const Case& c : cases) {
        nav->setViewControllers({root}, false);
        push("A");
        auto top = push("B");
        // Opened again in each pass, since the navigation of the pass before closed it.
        menu->setIsOpen(true);
        auto screen = std::make_shared<TestScreen>("Next", c.url);
        top->navigateTo(screen);
        loop->drain();
        EXPECT_FALSE(menu->isOpen()) << c.url;
        EXPECT_EQ(nav->viewControllers().size(), c.expected) << c.url;
        EXPECT_EQ(nav->topViewController(), screen.get()) << c.url;
        EXPECT_EQ(nav->viewControllers().front(), root) << c.url;
    }
}

}  // namespace

namespace {

class BottomTopTest : public PageTimeoutTest {
protected:
    // Builds a screen whose page view knows its template by type and name but has loaded no HTML,
    // so the animation can only come from the stored template.
    std::shared_ptr<PagedScreen> pagedScreen(const std::string& templateName) {
        auto screen = std::make_shared<PagedScreen>();
        screen->pageView = std::make_shared<ZVNewsArticleView>(platform::Rect(0, 0, 768, 1024));
        screen->pageView->setTemplateType(1);
        screen->pageView->setTemplateName(templateName);
        screen->view();
        return screen;
    }
};

TEST_F(BottomTopTest, APageThatSlidesUpComesFromBelowAndLeavesDownwards) {
    // The entry animation is read from the registerSettings call inside the template's HTML. The
    // "plain" template has no such call and so does not slide.
    ZVDataSourceManager::sharedInstance().setTemplateDictionary(Json{
        {"ZVCategories",
         Json::array({{{"sheet", "<html><script>oIP.registerSettings('{\"pageAnimation\":\"BottomTop\"}');</script></html>"}},
                      {{"plain", "<html></html>"}}})}});
    auto sheet = pagedScreen("sheet");
    EXPECT_TRUE(sheet->pageAnimationIsBottomTop());
    EXPECT_FALSE(pagedScreen("plain")->pageAnimationIsBottomTop());

    // The application's stack inside the root container, as after the launch.
    auto arbor = std::make_shared<ArborNavigationController>(root);
    arbor->view().setFrame(platform::Rect(0, 0, 768, 1024));
    app().setNavController(arbor);
    // The fixture's nav is replaced as well, so its helpers and the application delegate refer to
    // the same stack.
    nav = arbor;
    auto container = ZVContainerViewController::initWithNavigationController(arbor, std::make_shared<ZVSectionViewController>());
    app().setContainerViewController(container);

    // Earlier records are dropped so that front() below is the duration of this slide.
    platform::Animations::clearRecords();
    root->navigateTo(sheet);
    // Checked before the loop is drained: the view lies directly in the container and already has
    // its final frame, while the stack is checked only after the drain.
    EXPECT_EQ(sheet->view().superview(), &container->view()) << "the page slides up over the container";
    EXPECT_EQ(sheet->view().frame().origin.y, 0);
    ASSERT_FALSE(platform::Animations::durations().empty());
    EXPECT_DOUBLE_EQ(platform::Animations::durations().front(), 0.4);
    loop->drain();
    EXPECT_EQ(arbor->topViewController(), sheet.get());

    // Going back from a sliding page: the stack pops at once and a snapshot leaves downwards.
    platform::Animations::clearRecords();
    sheet->navigateBack();
    // Checked before the drain, because the pop does not wait for the animation.
    EXPECT_EQ(arbor->topViewController(), root.get());
    ASSERT_FALSE(platform::Animations::durations().empty());
    EXPECT_DOUBLE_EQ(platform::Animations::durations().back(), 0.4);
    loop->drain();
    // The fixture's TearDown clears only the navigation controller, so the container set here is
    // taken back by the test itself.
    app().setContainerViewController(nullptr);
}

}  // namespace
