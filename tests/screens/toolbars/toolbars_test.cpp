// Template toolbars: their settings by device and orientation, the frames of their pages, the
// merged toolbar page, their render reports to the launch, the context screens hand them and the
// popovers screens open.

#include "screens/page_building/page_fixture.h"

#include "core/ZVDataSourceManager+Toolbars.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "screens/ZVCustomWebPage.h"
#include "core/ZVPageKeyValueStore.h"
#include "screens/ZVScreenFactory.h"
#include "networking/ZVDataSource.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/ShareSheet.h"
#include "platform/ui/Window.h"
#include "engagement/InAppBrowserController.h"
#include "screens/ZVSectionViewController.h"
#include "templates/ZLRequestHandler.h"
#include "templates/ZVToolbarBridgeHandlers.h"
#include "templates/ZVBridgeAnswer.h"

using platform::Json;

namespace {

// A top and a bottom toolbar for tablets; phones get a top toolbar that is not displayed.
Json toolbarSettings() {
    // The keys run template name, then device, then orientation, and the numbers are strings, so a
    // test that changes one must write "0" and not 0. Tests also lean on what is absent:
    // bottom.html has no "smartphone" block, and the landscape block of top.html has no "x".
    return Json{
        {"top.html",
         {{"tablet",
           {{"position", "top"},
            {"transparent", "true"},
            {"portrait", {{"x", "0"}, {"y", "0"}, {"width", "768"}, {"height", "56"}}},
            {"landscape", {{"width", "1024"}, {"height", "60"}}}}},
          {"smartphone", {{"position", "top"}, {"display", "none"}}},
          {"fetchSkeleton", "true"}}},
        {"bottom.html",
         {{"tablet", {{"position", "bottom"}, {"portrait", {{"y", "980"}, {"width", "768"}, {"height", "44"}}}}},
          {"subscribe", {{"shared", "onShared"}}}}},
    };
}

// Settings, toolbar pages and render flags live on shared objects that outlast a single test, so
// each test starts from the settings, navigation controller and orientation that SetUp puts in
// place.
class ToolbarTest : public PageTest {
protected:
    // The base SetUp has to run first, because the navigation controller below is built around the
    // fixture's screen.
    void SetUp() override {
        PageTest::SetUp();
        // RenderReportsFeedTheLaunch steps its clock around these 5 seconds, so a change here
        // means changing its steps too.
        setSettings(Json{{"appsurlFinishTimeout", {{"timeoutInSec", 5}}}});
        model().setToolBarTemplateSettings(toolbarSettings());
        nav = std::make_shared<platform::NavigationController>(screen);
        // The expected frames follow from this size: a bottom toolbar 44 high ends up at y 1024 -
        // 44 = 980, and a popover without a size of its own becomes 768 by 1024.
        nav->view().setFrame(platform::Rect(0, 0, 768, 1024));
        ZVUtilities::getAppDelegate().setNavController(nav);
        // One test turns the status bar to landscape and does not turn it back, so the orientation
        // is set here for every test.
        platform::Application::shared().setStatusBarOrientation(platform::InterfaceOrientation::Portrait);
    }
    void TearDown() override {
        // SetUp does not choose a device, so a test that switched to a phone would pass that on to
        // the next one without this line.
        platform::Application::shared().setDeviceKind(platform::DeviceKind::Tablet);
        PageTest::TearDown();
    }
    static ZVDataSourceManager& model() { return ZVDataSourceManager::sharedInstance(); }
    // The cast is to a reference, so a web view of another kind throws std::bad_cast here and does
    // not come back as null. The page itself must not be null.
    static platform::HeadlessWebView& webOf(const std::shared_ptr<ZVCustomWebPage>& page) {
        return dynamic_cast<platform::HeadlessWebView&>(*page->webView());
    }
    // Walks the load history from the newest record back and skips loads that were not HTML
    // strings. The result is empty when no HTML string was loaded.
    static std::string lastHTML(const std::shared_ptr<ZVCustomWebPage>& page) {
        const auto& history = page->webView()->loadHistory();
        for (auto it = history.rbegin(); it != history.rend(); ++it)
            if (it->kind == platform::WebView::LoadRecord::Kind::HTMLString) return it->html;
        return {};
    }
    std::shared_ptr<platform::NavigationController> nav;
};

// MergedToolbarPage relies on both parts of this text: the registerSettings call names the stored
// values the page wants, "city" and "none", and {jsonStr} and {adStr} are placeholders that the
// merge fills in.
const std::string kTemplate =
    "<html><head><title>bar</title><script>oIP.registerSettings('{\"hashValues\":[\"city\",\"none\"]}');</script>"
    "</head><body>{jsonStr} {adStr}</body></html>";

// Runs the lookups on the settings alone, with no page prepared, so a failure here points at the
// reading of the settings and not at layout.
TEST_F(ToolbarTest, SettingsByDeviceAndOrientation) {
    struct Case {
        platform::DeviceKind device;
        const char* name;
        bool displayed;
        // Empty means that the settings give no position for the device, which is a different
        // answer from a toolbar that has a position but is not displayed.
        std::optional<std::string> position;
        bool transparent;
    } cases[] = {
        {platform::DeviceKind::Tablet, "top.html", true, "top", true},
        {platform::DeviceKind::Tablet, "bottom.html", true, "bottom", false},
        {platform::DeviceKind::Phone, "top.html", false, "top", false},
        // No settings for phones: no position, shown by default.
        {platform::DeviceKind::Phone, "bottom.html", true, std::nullopt, false},
        {platform::DeviceKind::Tablet, "unknown.html", true, std::nullopt, false},
    };
    // Position and display are independent answers: on a phone top.html still reports "top"
    // although its "display" is "none". Transparency is read per device as well, so the tablet's
    // "true" does not carry over to the phone.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.device == platform::DeviceKind::Phone ? " phone" : " tablet"));
        platform::Application::shared().setDeviceKind(c.device);
        EXPECT_EQ(shouldDisplayToolbar(model(), c.name), c.displayed);
        EXPECT_EQ(templatePostionForName(model(), c.name), c.position);
        EXPECT_EQ(isToolbarTransparent(model(), c.name), c.transparent);
    }
    platform::Application::shared().setDeviceKind(platform::DeviceKind::Phone);
    // Existence follows the position and not the display setting, so the undisplayed phone toolbar
    // still counts. bottom.html has no phone block and therefore does not.
    EXPECT_TRUE(isTopToolbarExist(model()));
    EXPECT_FALSE(isBottomToolBarExist(model()));
    // Back to the tablet before the dimension lookups below, since the portrait and landscape
    // blocks exist only under "tablet".
    platform::Application::shared().setDeviceKind(platform::DeviceKind::Tablet);
    EXPECT_TRUE(isBottomToolBarExist(model()));

    using O = platform::InterfaceOrientation;
    // The lookup goes by position, not by template name, and hands back the setting's string
    // unconverted. Both portrait orientations share one block, giving "56", and the landscape ones
    // share the other, giving "60".
    EXPECT_EQ(getDynamicToolBarDimensionAttributeForKey(model(), "height", "top", int(O::Portrait)), "56");
    EXPECT_EQ(getDynamicToolBarDimensionAttributeForKey(model(), "height", "top", int(O::PortraitUpsideDown)), "56");
    EXPECT_EQ(getDynamicToolBarDimensionAttributeForKey(model(), "height", "top", int(O::LandscapeLeft)), "60");
    // A key missing from the landscape block stays missing: the portrait block's "0" is not used
    // in its place.
    EXPECT_EQ(getDynamicToolBarDimensionAttributeForKey(model(), "x", "top", int(O::LandscapeRight)), std::nullopt);
    // Face up or down (and unknown) has no key: the defaults apply.
    EXPECT_EQ(getDynamicToolBarDimensionAttributeForKey(model(), "height", "top", 5), std::nullopt);
    EXPECT_EQ(getDynamicToolBarDimensionAttributeForKey(model(), "height", "top", 0), std::nullopt);
    // The event names are the keys of the template's "subscribe" object, and the handler is the
    // value stored under the event's key.
    EXPECT_EQ(getAllToolBarEventsForTemplateName("bottom.html"), std::vector<std::string>{"shared"});
    EXPECT_EQ(getAllToolBarEventsHandlerForEvent("shared", "bottom.html"), "onShared");
}

// Covers both ways a toolbar gets its frame, when its template is prepared and when the frame is
// reset. The two place a bottom toolbar by different rules.
TEST_F(ToolbarTest, FramesWhenPreparedAndReset) {
    prepareDynamicToolBarWithTemplate(model(), kTemplate, "top.html");
    prepareDynamicToolBarWithTemplate(model(), kTemplate, "bottom.html");
    auto top = model().getToolBarPage();
    auto bottom = model().getBottomToolBarPage();
    // Stops the test when a page is missing, because the lines below dereference both.
    ASSERT_TRUE(top && bottom);
    EXPECT_EQ(top->frame(), platform::Rect(0, 0, 768, 56));
    EXPECT_FALSE(top->isOpaque()) << "a transparent toolbar";
    // Prepared: its "y" lifted by 20; reset: at the bottom of the screen whatever "y" says.
    EXPECT_EQ(bottom->frame(), platform::Rect(0, 960, 768, 44));
    // The reset measures from the screen's height: 1024 - 44 = 980, where preparing had used the
    // setting's 980 - 20 = 960.
    resetDynamicToolBarFrameForOrientaion(model(), 0);
    EXPECT_EQ(bottom->frame(), platform::Rect(0, 980, 768, 44));

    // A second template of a position only reloads the page.
    prepareDynamicToolBarWithTemplate(model(), kTemplate, "top.html");
    // Compares the pointers, so a new page with an equal frame would fail. Screens keep a
    // reference to this page, which is why it has to stay the same object.
    EXPECT_EQ(model().getToolBarPage(), top);

    // Landscape has no top width below 1 … a zero height gives a zero size on reset.
    Json settings = toolbarSettings();
    // The width in this block is still 1024, yet the size expected below is 0 by 0: one side of
    // zero collapses both.
    settings["top.html"]["tablet"]["landscape"]["height"] = "0";
    model().setToolBarTemplateSettings(settings);
    // The changed height sits in the landscape block, so the status bar has to be in landscape
    // before the reset. The portrait block still says 56.
    platform::Application::shared().setStatusBarOrientation(platform::InterfaceOrientation::LandscapeLeft);
    resetDynamicToolBarFrameForOrientaion(model(), 0);
    EXPECT_EQ(top->frame().size, (platform::Size{0, 0}));
}

// Two ways to end up without a page, with opposite results for the launch: a toolbar switched off
// by its settings is reported as rendered, while one without settings for the device reports
// nothing.
TEST_F(ToolbarTest, TemplatesThatShowNoPageCountAsRenderedOrAreLeftToTheLaunch) {
    auto& app = ZVUtilities::getAppDelegate();
    platform::Application::shared().setDeviceKind(platform::DeviceKind::Phone);
    // Cleared first, so that a true below can only come from the prepare call.
    app.mIsTopPageGetRendered = false;
    prepareDynamicToolBarWithTemplate(model(), kTemplate, "top.html");
    EXPECT_EQ(model().getToolBarPage(), nullptr);
    EXPECT_TRUE(app.mIsTopPageGetRendered.load()) << "\"display\" \"none\" counts as rendered at once";

    // Without settings for the device: no page and no signal from here.
    app.mIsBottomPageGetRendered = false;
    // The display lookup answers true for this template on a phone, as the first test shows, but
    // it has no position there, and without one no page is made.
    prepareDynamicToolBarWithTemplate(model(), kTemplate, "bottom.html");
    EXPECT_EQ(model().getBottomToolBarPage(), nullptr);
    EXPECT_FALSE(app.mIsBottomPageGetRendered.load());
}

// Merges a template directly first and checks the text piece by piece, then checks that preparing
// the toolbar loads exactly the same text.
TEST_F(ToolbarTest, MergedToolbarPage) {
    // The value comes first and the key second. It is stored percent-encoded and must reach the
    // page decoded, as "Harbour Town"; "none" is left without a value and must come out as an
    // empty string.
    ZVPageKeyValueStore::setValueForKey("Harbour%20Town", "city");
    // A title holding a closing script tag would end the inserted script early if it were written
    // out unchanged, and the rest would be read as markup.
    model().setJsonSkeleton(Json::array({{{"cid", "1"}, {"title", "</script><script>alert(1)</script>"}}}));
    model().setUrlMapping(Json::array({"a"}));
    const std::string html = mergedToolbarPage(model(), "top.html", kTemplate);
    EXPECT_NE(html.find("<body>[] {}</body>"), std::string::npos) << html;
    const size_t script = html.find("<script language=\"javascript\" type=\"text/javascript\">");
    ASSERT_NE(script, std::string::npos);
    // The script must stand inside the head, so that its oIP values are set before the body is
    // parsed.
    EXPECT_LT(script, html.find("</head>"));
    EXPECT_NE(html.find("oIP.oDeviceInfo ="), std::string::npos);
    EXPECT_NE(html.find("oIP.oHash ={\"city\":\"Harbour Town\",\"none\":\"\"};"), std::string::npos) << html;
    EXPECT_NE(html.find("oIP.urlMappings =[\"a\"];"), std::string::npos);
    EXPECT_NE(html.find("oIP.oSkeleton ="), std::string::npos);
    EXPECT_EQ(html.find("</script><script>alert(1)"), std::string::npos) << "skeleton text stays text";
    // The bottom toolbar asks for no skeleton.
    EXPECT_EQ(mergedToolbarPage(model(), "bottom.html", kTemplate).find("oIP.oSkeleton"), std::string::npos);

    // The stored value, skeleton and URL mapping have not changed since the direct merge, so the
    // page's last HTML must equal that text.
    prepareDynamicToolBarWithTemplate(model(), kTemplate, "top.html");
    EXPECT_EQ(lastHTML(model().getToolBarPage()), html);
}

// Follows the two ways a toolbar counts as rendered, a report from the page itself and the
// time-out, using one page for each.
TEST_F(ToolbarTest, RenderReportsFeedTheLaunch) {
    auto& app = ZVUtilities::getAppDelegate();
    app.mIsTopPageGetRendered = false;
    app.mIsBottomPageGetRendered = false;
    prepareDynamicToolBarWithTemplate(model(), kTemplate, "top.html");
    prepareDynamicToolBarWithTemplate(model(), kTemplate, "bottom.html");
    loop->advance(0.1);
    // The top page reports; the bottom page never does and counts once its time-out is over.
    EXPECT_TRUE(webOf(model().getToolBarPage()).simulatePageLoad("http://appsurl/finished") == false);
    // The report counts at once, with no further step of the clock.
    EXPECT_TRUE(app.mIsTopPageGetRendered.load());
    EXPECT_TRUE(model().getToolBarPage()->isAppsURLFinishCalled);
    // Brings the clock to 0.1 + 4.8 = 4.9 seconds, just short of the 5 second time-out. The next
    // step takes it to 5.2, past it.
    loop->advance(4.8);
    EXPECT_FALSE(app.mIsBottomPageGetRendered.load());
    loop->advance(0.3);
    EXPECT_TRUE(app.mIsBottomPageGetRendered.load());
    // This flag tells a page that was counted by time-out from one that reported by itself.
    EXPECT_TRUE(model().getBottomToolBarPage()->isPageLoadedWithTimerExpire);
}

// Checks the calls for a single page first, then the call that works on the model's toolbars
// through their settings.
TEST_F(ToolbarTest, ShowingAndHiding) {
    prepareDynamicToolBarWithTemplate(model(), kTemplate, "top.html");
    auto top = model().getToolBarPage();
    hideToolbar(*top, true);
    EXPECT_FALSE(top->isHidden()) << "visible while it fades";
    // Stops just before the fade ends; the next step brings the total to 0.31 seconds. The page
    // becomes hidden at the end of the fade, not at its start.
    loop->advance(0.29);
    EXPECT_FALSE(top->isHidden());
    loop->advance(0.02);
    EXPECT_TRUE(top->isHidden());
    // Without animation the page must be back at full alpha at once, even though the fade before
    // it ended in hiding.
    showToolbar(*top, false);
    EXPECT_FALSE(top->isHidden());
    EXPECT_EQ(top->alpha(), 1.0);
    // The half alpha is a marker: if showing a visible page ran the fade again, the value would
    // not stay at 0.5.
    top->setAlpha(0.5);
    showToolbar(*top, true);
    EXPECT_EQ(top->alpha(), 0.5) << "a visible page is left alone";

    // hideToolbar(NO) shows only the pages whose templates are displayed.
    hideToolbar(model(), true);
    EXPECT_TRUE(top->isHidden());
    Json settings = toolbarSettings();
    settings["top.html"]["tablet"]["display"] = "none";
    model().setToolBarTemplateSettings(settings);
    // This call would show the page again if its template were displayed, but the settings now say
    // "none", so it stays hidden.
    hideToolbar(model(), false);
    EXPECT_TRUE(top->isHidden());
}

// A screen whose kind is chosen by the test and whose article data is fixed: index 2 in a list of
// 12, which the context must report as position "3" of "12".
class ContextScreen : public PageScreen {
public:
    explicit ContextScreen(ZVScreenKind kind) : kind(kind) {}
    ZVScreenKind screenKind() const override { return kind; }
    ZVScreenKind kind;
    // Hands out a plain pointer; `current` keeps the article view alive, and the result is null
    // until a test sets it.
    ZVNewsArticleView* currentArticleView() const override { return current.get(); }
    int32_t currentArticleIndex() const override { return 2; }
    platform::Json articlesDataSource() const override { return Json(std::vector<Json>(12, Json::object())); }
    std::shared_ptr<ZVNewsArticleView> current;
};

// Counts the scripts that begin with the prefix; rfind at position 0 does not look further into
// the text. The history keeps growing, so callers compare a count from before with one from after.
size_t countScripts(const platform::WebView& web, const std::string& prefix) {
    size_t n = 0;
    for (const auto& s : web.scriptHistory()) n += s.rfind(prefix, 0) == 0;
    return n;
}

// Both rounds use the same two toolbar pages, and the article round must come first, because the
// last check is about the list screen clearing what the article left behind.
TEST_F(ToolbarTest, ContextHandOver) {
    prepareDynamicToolBarWithTemplate(model(), kTemplate, "top.html");
    prepareDynamicToolBarWithTemplate(model(), kTemplate, "bottom.html");
    for (ZVScreenKind kind : {ZVScreenKind::Article, ZVScreenKind::Articles}) {
        const bool article = kind == ZVScreenKind::Article;
        SCOPED_TRACE(article ? "article screen" : "list screen");
        auto shown = std::make_shared<ContextScreen>(kind);
        shown->current = page(3);
        nav->setViewControllers({shown}, false);
        // Plays the page's reply to the context script. The values return in the checks below:
        // "listOf" as the category info, the analytics key "k" in keysArray and "3" as the
        // template type.
        web(*shown->current).setScriptAnswer(ZVBridgeAnswer::getContextScript().text(),
                                             R"({"categoryIDInfo":"listOf","analytics":{"k":"v"},"type":"3"})");
        shown->addToolBarToTheNavigationController();
        shown->addBottomToolBarToTheNavigationController();
        EXPECT_EQ(model().getToolBarPage()->superview(), &nav->view());
        EXPECT_EQ(shown->toolBarWebView, model().getToolBarPage());
        auto& bar = webOf(model().getToolBarPage());
        auto& bottomBar = webOf(model().getBottomToolBarPage());
        // The second round starts with the first round's scripts still in the history, so the
        // checks use differences from these counts.
        const size_t before = countScripts(bar, "_setContext(");
        const size_t bottomBefore = countScripts(bottomBar, "_setContext(");
        // The same context twice: an article screen hands it once, any other screen each time.
        shown->updateToolbarContentAfterDelay();
        shown->updateToolbarContentAfterDelay();
        EXPECT_EQ(countScripts(bar, "_setContext(") - before, article ? 1u : 2u);
        EXPECT_EQ(countScripts(bottomBar, "_setContext(") - bottomBefore, article ? 1u : 2u);
        if (article) {
            const std::string& sent = bar.scriptHistory().back();
            EXPECT_NE(sent.find(R"("_total_records":"12")"), std::string::npos) << sent;
            // The position counts from one: the screen's index 2 is sent as "3".
            EXPECT_NE(sent.find(R"("_position":"3")"), std::string::npos) << sent;
        }
        EXPECT_EQ(shown->categoryIdInfo, Json("listOf"));
        // The analytics values are read only after this wait, whereas the category info above is
        // there at once.
        loop->advance(0.6);
        EXPECT_EQ(ZVDataSource::sharedInstance().keysArray, Json::array({"k"}));
        EXPECT_EQ(ZVDataSource::sharedInstance().templateTypeAnalytics, Json("3"));
        // Takes the pages off the navigation view, so that the next round again starts with
        // detached pages.
        shown->removeToolBarWebViewFromNavController();
        shown->removeBottomToolBarWebViewFromNavController();
        EXPECT_EQ(model().getToolBarPage()->superview(), nullptr);
    }
    EXPECT_EQ(ZVViewController::bottomBarContext(), "") << "a list screen forgets the article's context";
}

// Three cases in a row: the rectangle read from the request, the same request while offline, and
// the native popover with a screen of its own.
TEST_F(ToolbarTest, PopoverFrames) {
    auto& app = ZVUtilities::getAppDelegate();
    screen->loadPopOverForRequest(platform::UrlRequest(
        platform::Url("http://appsurl/popover/?url=http%3A%2F%2Fexample.org%2Fsections%2F1&x=10&y=20&w=0&h=0")));
    // The address arrives percent-encoded inside the query and must be stored decoded.
    EXPECT_EQ(app.customPopOver_Url(), "http://example.org/sections/1");
    EXPECT_EQ(screen->mPoPOverRect, platform::Rect(10, 20, 768, 1024)) << "w and h 0: the navigation view";
    screen->loadPopOverForRequest(
        platform::UrlRequest(platform::Url("http://appsurl/popover/?url=http%3A%2F%2Fx.org%2Fp&x=1&y=2&w=300&h=200")));
    EXPECT_EQ(screen->mPoPOverRect, platform::Rect(1, 2, 300, 200));

    // Offline, anything but the sections page gets the no-connection alert and opens nothing.
    app.setIsReachable(false);
    platform::Reachability::setForcedStatus(platform::NotReachable);
    // Emptied first, so that a rectangle still empty afterwards shows that the request was stopped
    // before it set one.
    screen->mPoPOverRect = {};
    screen->loadPopOverForRequest(
        platform::UrlRequest(platform::Url("http://appsurl/popover/?url=http%3A%2F%2Fx.org%2Fp&x=1&y=2&w=3&h=4")));
    EXPECT_EQ(screen->mPoPOverRect, platform::Rect());

    // The native popover builds the screen its URL names, framed to the rectangle's size.
    app.setIsReachable(true);
    // The forced status holds until it is cleared, so it has to be lifted before the native
    // popover can be opened.
    platform::Reachability::setForcedStatus(std::nullopt);
    std::shared_ptr<ZVViewController> made;
    // Keeps a second reference to the screen being built, so that the test can check that this
    // very object became popoverScreen.
    ZVScreenFactory::setMakerForTesting(ZVScreenKind::General, [&made] {
        made = std::make_shared<PageScreen>();
        return made;
    });
    screen->loadPageWithPopoverForRequest(
        platform::UrlRequest(platform::Url("http://appsurl/x?x=5&y=6&w=320&h=400&url=http%3A%2F%2Fx.org%2Fabout")));
    ASSERT_TRUE(made);
    EXPECT_EQ(screen->popoverScreen, made);
    EXPECT_EQ(screen->mPoPOverRect, platform::Rect(5, 6, 320, 400));
    EXPECT_EQ(screen->mArrowDirection, 4);
    // The screen inside the popover takes only the size, 320 by 400; the 5 and 6 stay with the
    // rectangle on the screen that opened it.
    EXPECT_EQ(made->view().frame().size, (platform::Size{320, 400}));
    EXPECT_TRUE(made->iSNeedToDisplayAsPoPover);
    // The popover is checked after the inner page reports that it has finished loading, and it
    // must hold the same screen that reported.
    screen->settingsPageDidFinishLoadWithController(made.get());
    ASSERT_TRUE(screen->sectionsPopover);
    EXPECT_EQ(screen->sectionsPopover->contentViewController(), made.get());
}

// ---- screens that carry the toolbars ------------------------------------------------------------

TEST_F(ToolbarTest, SearchAndOutsidePageScreensCarryTheToolbarsWhileShown) {
    prepareDynamicToolBarWithTemplate(model(), kTemplate, "top.html");
    prepareDynamicToolBarWithTemplate(model(), kTemplate, "bottom.html");
    auto top = model().getToolBarPage();
    auto bottom = model().getBottomToolBarPage();
    for (ZVScreenKind kind : {ZVScreenKind::Search, ZVScreenKind::Url}) {
        SCOPED_TRACE(screenKindName(kind));
        auto shown = makeScreenOfKind(kind);
        ASSERT_TRUE(shown);
        // The fixture's screen stays underneath, so the screen under test is on top, as it would
        // be after a push.
        nav->setViewControllers({screen, shown}, false);
        shown->view();
        shown->viewWillAppear(false);
        EXPECT_EQ(top->superview(), &nav->view());
        EXPECT_EQ(bottom->superview(), &nav->view());
        EXPECT_EQ(shown->toolBarWebView, top);
        EXPECT_EQ(shown->bottomToolBarWebView, bottom);
        // The cast gives both sides the same pointer type, since the screen's own address may
        // differ from that of its delegate part.
        EXPECT_EQ(webOf(top).delegate(), static_cast<platform::WebViewDelegate*>(shown.get())) << "the toolbar's commands reach the shown screen";
        shown->viewWillDisappear(false);
        EXPECT_EQ(top->superview(), nullptr);
        EXPECT_EQ(bottom->superview(), nullptr);
        // The pages outlive the screen: they go back to the content model, never left calling a
        // screen that is gone.
        EXPECT_EQ(webOf(top).delegate(), &toolbarPagesDelegate());
        EXPECT_EQ(webOf(bottom).delegate(), &toolbarPagesDelegate());
        nav->setViewControllers({screen}, false);
    }
}

TEST_F(ToolbarTest, TheInAppBrowserHidesTheToolbarsUnderItsBarsAndTheScreenBelowShowsThemAgain) {
    prepareDynamicToolBarWithTemplate(model(), kTemplate, "top.html");
    auto top = model().getToolBarPage();
    // The toolbar has to be attached and visible first, otherwise finding it hidden later would
    // prove nothing.
    screen->addToolBarToTheNavigationController();
    ASSERT_EQ(top->superview(), &nav->view());
    auto browser = std::make_shared<InAppBrowserController>();
    nav->pushViewController(browser, false);
    browser->viewDidAppear(false);
    EXPECT_TRUE(top->isHidden());
    nav->popViewControllerAnimated(false);
    // The template has no "display" setting on tablets, so going by the settings means showing it.
    screen->showToolBarsBasedOnTemplateSetting();
    EXPECT_FALSE(top->isHidden());
}

// Three rotations in turn: with the menu closed, with it open, and with it open in a style that
// does not slide the screens.
TEST_F(ToolbarTest, RotationWithTheSideMenuKeepsTheToolbarsBesideIt) {
    prepareDynamicToolBarWithTemplate(model(), kTemplate, "top.html");
    prepareDynamicToolBarWithTemplate(model(), kTemplate, "bottom.html");
    model().setSectionsTemplateSettings(Json{{"style", "1"}, {"tablet", {{"portrait", {{"width", "300"}}}}}});
    auto& app = ZVUtilities::getAppDelegate();
    auto menu = std::make_shared<ZVSectionViewController>();
    // A size that no layout would give, so the 300 by 1004 expected later must come from the
    // rotation.
    menu->view().setFrame(platform::Rect(0, 0, 10, 10));
    app.setSectionViewController(menu);
    auto search = makeScreenOfKind(ZVScreenKind::Search);
    nav->setViewControllers({screen, search}, false);
    search->view().setFrame(platform::Rect(0, 0, 768, 1004));
    const platform::Rect topBefore = model().getToolBarPage()->frame();

    // A closed menu leaves everything in place.
    search->didRotateFromInterfaceOrientation(platform::InterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(model().getToolBarPage()->frame(), topBefore);

    menu->setIsOpen(true);
    // The argument is the orientation being left. The status bar is still in portrait, so the
    // menu's width comes from the portrait block, 300, and its height from the search screen's
    // view, 1004.
    search->didRotateFromInterfaceOrientation(platform::InterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(menu->view().frame().size, (platform::Size{300, 1004}));
    EXPECT_EQ(model().getToolBarPage()->frame().origin.x, 300);
    // Only the origin moves; the toolbar keeps its full width and is not narrowed by the menu's
    // 300.
    EXPECT_EQ(model().getToolBarPage()->frame().size, topBefore.size);
    EXPECT_EQ(model().getBottomToolBarPage()->frame().origin.x, 300);

    // A menu that does not slide the screens (style 0) is not laid out by the search screen.
    model().setSectionsTemplateSettings(Json{{"style", "0"}, {"tablet", {{"portrait", {{"width", "200"}}}}}});
    search->didRotateFromInterfaceOrientation(platform::InterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(menu->view().frame().size.width, 300);
    // The app delegate outlives this test, so the menu is taken off it again.
    app.setSectionViewController(nullptr);
}

// Runs each case for the plain share popover and for the PDF panel. Reopening needs both a tablet
// and a popover that was visible at the time.
TEST_F(ToolbarTest, SharePopoversOpenAgainAfterARotationOnTabletsOnly) {
    struct Case {
        platform::DeviceKind device;
        bool visible;
        bool reopened;
    } cases[] = {
        {platform::DeviceKind::Tablet, true, true},
        {platform::DeviceKind::Tablet, false, false},
        {platform::DeviceKind::Phone, true, false},
    };
    auto window = std::make_shared<platform::Window>(platform::Rect(0, 0, 768, 1024));
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    // The PDF screen the PDF panel points into.
    screen->pdfViewController = std::make_shared<PageScreen>();
    nav->view().addSubview(screen->pdfViewController->viewShared());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device == platform::DeviceKind::Phone ? "phone" : "tablet") +
                     (c.visible ? " visible" : " hidden"));
        platform::Application::shared().setDeviceKind(c.device);
        for (const bool pdf : {false, true}) {
            auto popover = std::make_shared<platform::PopoverController>(std::make_shared<PageScreen>());
            if (c.visible)
                popover->presentPopoverFromRect(platform::Rect(0, 0, 10, 10), &nav->view(), platform::PopoverArrowDirectionUp, false);
            // Checks the starting state, since a popover that failed to open would make the
            // visible cases meaningless.
            ASSERT_EQ(popover->isPopoverVisible(), c.visible);
            screen->iPadSharePopOver = popover;
            // A new capture for each round, so that a message from an earlier round cannot satisfy
            // the check below.
            platform::LogCapture log;
            if (pdf) screen->resetPDFPopoverIfVisible();
            else screen->resetNativePopoverIfVisible();
            // A reopened popover means the old one was closed. On a phone nothing is touched, so
            // the visible one stays open: true and not false.
            EXPECT_EQ(popover->isPopoverVisible(), c.visible && !c.reopened);
            // Reopened, the PDF panel is a new popover; the share sheet shows without one.
            EXPECT_EQ(screen->iPadSharePopOver != popover, c.reopened);
            if (c.reopened && pdf) {
                ASSERT_TRUE(screen->iPadSharePopOver);
                EXPECT_TRUE(screen->iPadSharePopOver->isPopoverVisible());
            }
            EXPECT_EQ(log.contains(pdf ? "share panel shown (pdfShare_iPad)" : "share sheet shown"), c.reopened);
            // The share sheet's state and the screen's popover are carried from round to round, so
            // both are cleared before the next.
            platform::ShareSheet::resetForTesting();
            screen->dissmissShareController();
        }
    }
}

TEST_F(ToolbarTest, RegisteredSettingsLayThePagesOutAgainAndShowOrHideTheirPage) {
    // Must come before installed() is used below, since this is what puts the handlers in place.
    installToolbarBridgeHandlers();
    prepareDynamicToolBarWithTemplate(model(), kTemplate, "top.html");
    prepareDynamicToolBarWithTemplate(model(), kTemplate, "bottom.html");
    auto top = model().getToolBarPage();
    auto bottom = model().getBottomToolBarPage();
    EXPECT_EQ(bottom->frame().origin.y, 960);

    Json settings = toolbarSettings();
    settings["top.html"]["tablet"]["display"] = "none";
    model().setToolBarTemplateSettings(settings);
    // Storing the settings does not move or hide the pages by itself; this call applies them. It
    // names only the top template, yet the bottom page is laid out again too, going from 960 to
    // 1024 - 44 = 980.
    ZLToolbarSettingsCalls::installed().toolbarSettingsChanged("top.html");
    EXPECT_TRUE(top->isHidden());
    EXPECT_EQ(bottom->frame().origin.y, 980) << "laid out again at the bottom of the screen";

    model().setToolBarTemplateSettings(toolbarSettings());
    // The original settings have no "display" for tablets, so the same call now shows the page it
    // had hidden.
    ZLToolbarSettingsCalls::installed().toolbarSettingsChanged("top.html");
    EXPECT_FALSE(top->isHidden());
}

}  // namespace
