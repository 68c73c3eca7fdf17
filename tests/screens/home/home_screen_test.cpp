/*
 * Runs the paged home screen with a headless web view and checks its page count, its page contents
 * and its answers to what a page asks for. Except where the wait for content is itself tested, the
 * shared model is filled before the screen, because the first render reads it. Reports and
 * commands reach the screen as page loads, and the returned bool says whether the web view may go
 * on loading. Their effects run on later turns of the manual loop, so tests drain it before they
 * look.
 */
#include "home_fixture.h"

#include "core/ZVConstants.h"
#include "screens/ZVCustomWebPage.h"
#include "screens/ZVSectionViewController.h"
#include "templates/ZVBridgeAnswer.h"

namespace {

using Json = platform::Json;

// One row of the page count table. `attributes` left empty means that the template gets none at
// all, and `pages` is the expected result of categoriesCount().
struct CountCase {
    const char* name;
    int categories;
    std::optional<Json> attributes;
    int orientation;  // 1 portrait, 3 landscape
    unsigned pages;
};

}  // namespace

TEST_F(HomeTest, PageCountFollowsThePerPageCountOfTheOrientation) {
    // The expected count is the categories divided by those on a page, rounded up and at least
    // one: 10 ÷ 4 gives 3, 10 ÷ 6 gives 2, 8 ÷ 4 gives exactly 2, an empty list gives 1. pObjCnt
    // and lObjCnt count as a pair; with pObjCnt alone objCnt decides, hence 10 ÷ 5 = 2. Paging set
    // to "false" overrides the division, which would give 10 ÷ 2 = 5.
    const CountCase cases[] = {
        {"no categories", 0, std::nullopt, 1, 1},
        {"no attributes: four a page", 10, std::nullopt, 1, 3},
        {"portrait count", 10, Json{{"pObjCnt", "4"}, {"lObjCnt", "6"}}, 1, 3},
        {"landscape count", 10, Json{{"pObjCnt", "4"}, {"lObjCnt", "6"}}, 3, 2},
        {"objCnt without both", 10, Json{{"pObjCnt", "4"}, {"objCnt", "5"}}, 1, 2},
        {"zero count falls back to four", 10, Json{{"objCnt", "0"}}, 1, 3},
        {"chosen key missing falls back to four", 9, Json{{"pObjCnt", "3"}, {"lObjCnt", "x"}}, 3, 3},
        {"template hides the page control", 10, Json{{"paging", "false"}, {"objCnt", "2"}}, 1, 1},
        {"exact multiple", 8, Json{{"objCnt", "4"}}, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // fillModel stores no attributes for a row without them, so a new model keeps a row from
        // depending on what the row before it left.
        ZVDataSourceManager::resetSharedInstanceForTesting();
        fillModel(c.categories, c.attributes);
        ZVUtilities::getAppDelegate().setDeviceOrientaion(c.orientation);
        // The view is not loaded here; the count is worked out from the model, the template name
        // and the delegate's orientation, which must be set before the call.
        ZVHomeViewController screen;
        screen.setCategoryTemplateName("home.html");
        EXPECT_EQ(screen.categoriesCount(), c.pages);
    }
}

TEST_F(HomeTest, StartIndexAfterRotationKeepsTheFirstCategoryInView) {
    // Used for both orientations, objCnt would give (2 × 3) ÷ 3 = 2 in either mode, so the results
    // 1 and 3 show that the orientation pair goes first.
    fillModel(10, Json{{"pObjCnt", "4"}, {"lObjCnt", "6"}, {"objCnt", "3"}});
    auto screen = makeHome();
    // No page is moved and the centre index stays 0, so the results below have to come from the
    // index of the current view.
    screen->mCurrentArticleView->index = 2;
    EXPECT_EQ(screen->getStartingIndexOfCenterPageForMode(0), 1);  // (2 × 4) ÷ 6
    EXPECT_EQ(screen->getStartingIndexOfCenterPageForMode(1), 3);  // (2 × 6) ÷ 4
    EXPECT_EQ(screen->getStartingIndexOfCenterPageForMode(7), 0);
    // Without lObjCnt the pair is incomplete and objCnt serves both sides of the conversion, which
    // leaves the index as it was: (2 × 2) ÷ 2 = 2.
    ZVDataSourceManager::sharedInstance().setCategoryTemplateAttribute(Json{{"pObjCnt", "4"}, {"objCnt", "2"}},
                                                                      std::string("home.html"));
    EXPECT_EQ(screen->getStartingIndexOfCenterPageForMode(0), 2);  // both objCnt
    ZVDataSourceManager::sharedInstance().setCategoryTemplateAttribute(Json{{"pObjCnt", "4"}}, std::string("home.html"));
    EXPECT_EQ(screen->getStartingIndexOfCenterPageForMode(0), 0);  // no usable count
}

TEST_F(HomeTest, FirstRenderBuildsTheCurrentPageAndItsNextNeighbour) {
    fillModel(10, Json{{"objCnt", "4"}});
    // countType 1 asks for page dots. The values are text here, yet yOffset must reach the frame
    // as the number 900.
    setSettings(Json{{"Category_AnimationType", "2"}, {"pageCountInfo", {{"countType", "1"}, {"yOffset", "900"}}}});
    auto screen = makeHome();
    expectSlotsAround(*screen, 0);
    // expectSlotsAround accepts an empty neighbour slot, so the missing previous page and the
    // existing next page are checked separately.
    EXPECT_EQ(screen->previousArticleView(), nullptr);
    ASSERT_NE(screen->nextArticleView(), nullptr);
    EXPECT_EQ(screen->currentArticleView()->superview(), screen->containerView.get());
    EXPECT_EQ(screen->currentArticleView()->templateType(), 1);
    // The current page holds categories 1 to 4 in the template, the next page 5 to 8.
    const std::string html = web(screen->currentArticleView()).pageHTML();
    // Titles are searched with their quotes, so that "c1" cannot match inside "c10".
    EXPECT_NE(html.find("\"c1\""), std::string::npos);
    EXPECT_NE(html.find("\"c4\""), std::string::npos);
    EXPECT_EQ(html.find("\"c5\""), std::string::npos);
    EXPECT_NE(web(screen->nextArticleView()).pageHTML().find("\"c5\""), std::string::npos);
    ASSERT_TRUE(screen->pageController);
    EXPECT_EQ(screen->pageController->view().frame().origin.y, 900);
}

TEST_F(HomeTest, WithoutContentTheScreenWaitsForDataSourceAvailable) {
    // The model is still empty when the view loads, so the first drain leaves no page view;
    // filling the model and posting the notice starts the render.
    auto screen = makeHome();
    EXPECT_EQ(screen->currentArticleView(), nullptr);
    fillModel(3);
    platform::NotificationCenter::defaultCenter().postNotificationName(ZVDataSourceDidAvailable);
    loop->drain();
    // Three categories fit on one page at the default of four, so there is a current page and no
    // neighbour.
    expectSlotsAround(*screen, 0);
    // A loaded but empty list is one page.
    EXPECT_EQ(screen->nextArticleView(), nullptr);
}

TEST_F(HomeTest, EachFinishedReportOfTheCurrentPageAsksForTheHomePagePush) {
    // Six categories at the default four a page make two pages, which gives the last step a
    // neighbour to report from.
    fillModel(6);
    auto screen = makeHome();
    auto& page = web(screen->currentArticleView());
    EXPECT_FALSE(page.simulatePageLoad("http://appsurl/finished", platform::NavigationType::Other));
    EXPECT_EQ(pushes, 0) << "the push comes on a later turn";
    loop->drain();
    EXPECT_EQ(pushes, 1);
    page.simulatePageLoad("http://appsurl/finished", platform::NavigationType::Other);
    loop->drain();
    EXPECT_EQ(pushes, 2) << "the delegate, not the screen, installs the home page only once";
    // A neighbour's report is no launch signal.
    web(screen->nextArticleView()).simulatePageLoad("http://appsurl/finished", platform::NavigationType::Other);
    loop->drain();
    EXPECT_EQ(pushes, 2);
}

TEST_F(HomeTest, WithoutAPushHomePageOperationNothingIsPushed) {
    // Drops the counting callbacks installed by SetUp. The report must still be consumed, and the
    // later turn has to cope with nothing to call.
    ZVHomePageCalls::reset();
    fillModel(2);
    auto screen = makeHome();
    EXPECT_FALSE(web(screen->currentArticleView()).simulatePageLoad("http://appsurl/finished", platform::NavigationType::Other));
    loop->drain();
    EXPECT_EQ(pushes, 0);
}

TEST_F(HomeTest, TheFirstPageAfterARefreshRebuildsTheStackInsteadOfPushing) {
    fillModel(2);
    auto screen = makeHome();
    // The flag selects the rebuild in place of the push and is cleared by the report that uses it.
    screen->isFirstPage = true;
    web(screen->currentArticleView()).simulatePageLoad("http://appsurl/finished", platform::NavigationType::Other);
    loop->drain();
    EXPECT_EQ(pushes, 0);
    EXPECT_EQ(refreshedPushes, 1);
    EXPECT_FALSE(screen->isFirstPage);
}

TEST_F(HomeTest, APageBelowAWaitingScreenOnlyTellsItHasRendered) {
    fillModel(2);
    auto screen = makeHome();
    int posted = 0;
    platform::NotificationCenter::defaultCenter().addObserver(KPreviousPageDidCompleteRendering, nullptr,
                                                              [&](const platform::Notification&) { ++posted; });
    // In the paging tests back() sets this flag on the screen below when it has to wait. Here it
    // is set by hand to test the answering side: the report becomes a notification, replaces the
    // push and clears the flag.
    screen->isPreviousPageLoading = true;
    web(screen->currentArticleView()).simulatePageLoad("http://appsurl/finished", platform::NavigationType::Other);
    loop->drain();
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(screen->isPreviousPageLoading);
    EXPECT_EQ(pushes, 0);
}

TEST_F(HomeTest, ACategoryScreenTellsItsOpenerOnceWhenItsPageEndsByTimeOut) {
    fillModel(3);
    setSettings(Json{{"Category_AnimationType", "2"},
                     {"appsurlFinishTimeout", {{"enabled", 1}, {"timeoutInSec", 5}, {"navigate", 1}}}});
    auto opener = std::make_shared<OpenerScreen>();
    // makeHome() does not fit, because the category id, the opener and delayed loading must be in
    // place before view() starts the render. The opener goes in as a raw pointer and is declared
    // first, so it is destroyed after this handle to the screen.
    auto screen = std::make_shared<ZVHomeViewController>();
    screen->setCategoryTemplateName("home.html");
    screen->setCategoryId(std::string("2"));
    screen->setDelegate(opener.get());
    screen->isDelayLoadingEnabled = true;
    screen->view();
    loop->drain();
    ASSERT_NE(screen->currentArticleView(), nullptr);
    ASSERT_TRUE(screen->currentArticleView()->webPage()->pageLoadTimer()) << "the page never reports finished";
    // Virtual time stops at 4.9 s, short of the five second limit, and then passes it at 5.1 s,
    // which pins the time-out without real waiting.
    loop->advance(4.9);
    EXPECT_TRUE(opener->rendered.empty());
    loop->advance(0.2);
    loop->drain();
    ASSERT_EQ(opener->rendered.size(), 1u);
    EXPECT_EQ(opener->rendered[0], screen.get());
    EXPECT_FALSE(screen->isDelayLoadingEnabled);
    EXPECT_EQ(pushes, 1);
    // A late report does not tell the opener again.
    web(screen->currentArticleView()).simulatePageLoad("http://appsurl/finished", platform::NavigationType::Other);
    loop->drain();
    EXPECT_EQ(opener->rendered.size(), 1u);
}

namespace {

// `allowed` is the expected return value of simulatePageLoad: true lets the web view load the
// address, false means the screen consumed or refused it.
struct RouteCase {
    const char* url;
    platform::NavigationType type;
    bool allowed;
};

}  // namespace

TEST_F(HomeTest, OwnCommandsComeBeforeAndAfterTheBaseRouter) {
    // Twelve categories make three pages and paging is on, so next and prev have somewhere to go
    // after the refused loads.
    fillModel(12, Json{{"objCnt", "4"}, {"paging", "true"}});
    auto screen = makeHome();
    auto& page = web(screen->currentArticleView());
    const RouteCase cases[] = {
        // A download without a query is the home screen's own and always consumed.
        {"http://appsurl/download/7", platform::NavigationType::Other, false},
        // A link click that the base router would let load is refused.
        {"http://127.0.0.1:8089/6.0/page.html", platform::NavigationType::LinkClicked, false},
        {"http://127.0.0.1:8089/6.0/php_json/article/1", platform::NavigationType::Other, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(page.simulatePageLoad(c.url, c.type), c.allowed);
        loop->drain();
    }
    EXPECT_EQ(screen->mCenterIndex, 0);
    EXPECT_FALSE(page.simulatePageLoad("http://appsurl/next", platform::NavigationType::Other));
    loop->drain();
    expectSlotsAround(*screen, 1);
    // The turn has put another view in the current slot, so prev is sent through
    // currentArticleView(); `page` still refers to the first page.
    EXPECT_FALSE(web(screen->currentArticleView()).simulatePageLoad("http://appsurl/prev", platform::NavigationType::Other));
    loop->drain();
    expectSlotsAround(*screen, 0);
}

TEST_F(HomeTest, ARepeatedRequestIsRefusedOnlyForItsNetworkId) {
    fillModel(2);
    auto screen = makeHome();
    auto& page = web(screen->currentArticleView());
    const std::string url = "http://127.0.0.1:8089/6.0/about.html";
    EXPECT_TRUE(page.simulatePageLoad(url, platform::NavigationType::Other));
    EXPECT_EQ(screen->reqStr(), url);
    // From here on the bundle carries the network id concerned. The same address is now refused
    // while a different one passes, so the refusal rests on comparing with the request kept in
    // reqStr().
    TemporaryBundle bundle(std::map<std::string, std::string>{{"netId", "40013"}});
    EXPECT_FALSE(page.simulatePageLoad(url, platform::NavigationType::Other));
    EXPECT_TRUE(page.simulatePageLoad("http://127.0.0.1:8089/6.0/other.html", platform::NavigationType::Other));
}

TEST_F(HomeTest, TemplateSettingsChooseOnlyRegisteredNativePageViews) {
    const std::string nativeTemplate =
        "<html><head><script>oIP.registerSettings('{\"fetchJson\":\"false\",\"articlePaging\":\"false\","
        "\"nativeUI\":{\"enabled\":\"true\",\"class\":\"NoSuchView\"}}');</script></head><body>{jsonStr}</body></html>";
    fillModel(3);
    ZVDataSourceManager::sharedInstance().setTemplateToDataSource(nativeTemplate, 1, std::string("native.html"));
    ZVHomeViewController screen;
    screen.setCategoryTemplateName("native.html");
    std::string className;
    // The answer tells what the template asks for, not whether the class exists. That is settled
    // when the page view is built, where this name leads to a web page.
    EXPECT_TRUE(screen.isNativeUIEnabledForIndex(0, &className));
    EXPECT_EQ(className, "NoSuchView");
    EXPECT_FALSE(screen.fetchJson);
    EXPECT_FALSE(screen.articlePagingEnabled);
    // The name is no page view of the system's own: the page is a web page.
    auto page = screen.getNewsArticleViewForIndex(0);
    EXPECT_FALSE(page->isViewNative());
    EXPECT_NE(page->pageWebView(), nullptr);
    // home.html registers no settings. Reusing the screen shows that both flags return to true
    // instead of keeping the values of the template before.
    screen.setCategoryTemplateName("home.html");
    EXPECT_FALSE(screen.isNativeUIEnabledForIndex(0, &className));
    EXPECT_TRUE(screen.fetchJson) << "absent settings default to YES";
    EXPECT_TRUE(screen.articlePagingEnabled);
}

TEST_F(HomeTest, ThePageContextReachesTheToolbarAsOneQuotedText) {
    fillModel(2);
    auto screen = makeHome();
    auto menu = std::make_shared<ZVSectionViewController>();
    menu->setPages({"http://127.0.0.1:8089/6.0/categories/40374"});
    auto& app = ZVUtilities::getAppDelegate();
    app.setSectionViewController(menu);
    app.setIsSwipeBackToArticles(true);
    screen->toolBarWebView = std::make_shared<ZVCustomWebPage>(platform::Rect(0, 0, 768, 44));
    // The answer holds a quote and a closing script tag, either of which could end the text early
    // once it is placed inside a script.
    web(screen->currentArticleView()).setScriptAnswer(ZVBridgeAnswer::getContextScript().text(), "it's');alert(1);//</script>");
    screen->viewWillDisappear(false);
    auto& toolbar = dynamic_cast<platform::HeadlessWebView&>(*screen->toolBarWebView->webView());
    ASSERT_FALSE(toolbar.scriptHistory().empty());
    // In the script each quote gets a backslash before it and the closing tag one before its
    // slash; the doubled backslashes are C++ escaping. The context thus stays a single argument.
    EXPECT_EQ(toolbar.scriptHistory().back(), "_setContext('it\\'s\\');alert(1);//<\\/script>')");
    EXPECT_FALSE(app.isSwipeBackToArticles());
}

// After a refresh of the content each page answers the refresh callback the page named with its
// portrait items as the model now holds them: a page of some categories its slice, a page of every
// category the whole list (which it reads from the model in place).
TEST_F(HomeTest, ARefreshAnswersEachPageWithItsCategoriesAsTheModelNowHoldsThem) {
    // One refresh, in which the model grows from `before` to `after` categories at the same page
    // size. The two title lists mark what the answer must contain and the first title beyond its
    // end.
    struct Case {
        const char* name;
        int before, after;  // categories in the model before and after the refresh
        const char* perPage;
        std::vector<std::string> shown, notShown;
    };
    // At four a page, the first page of 12 categories holds c1 to c4 and leaves out c5. The page
    // built from 2 categories covers the whole list, so with 3 in the model it must also answer
    // with c3, which came later.
    const Case cases[] = {
        {"a page of some categories", 10, 12, "4", {"\"c1\"", "\"c4\""}, {"\"c5\""}},
        {"a page of every category", 2, 3, "4", {"\"c1\"", "\"c3\""}, {"\"c4\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fillModel(c.before, Json{{"objCnt", c.perPage}});
        auto screen = makeHome();
        ASSERT_NE(screen->currentArticleView(), nullptr);
        auto& page = web(screen->currentArticleView());
        fillModel(c.after, Json{{"objCnt", c.perPage}});
        ZVUtilities::getAppDelegate().setRefreshCallback("fresh");
        // Forgets the scripts of the first render, so that a match below comes from the refresh.
        page.clearHistory();
        screen->refreshWebviewAfterJsonRefresh();
        loop->drain();
        const auto& scripts = page.scriptHistory();
        // rfind with position 0 can match at the start alone, which makes it a prefix test; the
        // name in the prefix is the callback set on the delegate.
        const auto answer = std::find_if(scripts.begin(), scripts.end(),
                                         [](const std::string& s) { return s.rfind("oTmpl.fresh([", 0) == 0; });
        ASSERT_NE(answer, scripts.end()) << ::testing::PrintToString(scripts);
        for (const auto& title : c.shown) EXPECT_NE(answer->find(title), std::string::npos) << title << " in " << *answer;
        for (const auto& title : c.notShown) EXPECT_EQ(answer->find(title), std::string::npos) << title << " in " << *answer;
        // Both cases share the delegate, so the callback is taken back before the next screen is
        // built.
        ZVUtilities::getAppDelegate().setRefreshCallback("");
    }
}
