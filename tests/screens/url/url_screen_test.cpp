// The URL screen: where a "target=articles" link's outside page is placed and what it loads, that
// the outside page gets no command, the per-site scripts of "externalUrls", the toolbars' context,
// further links, the time-out alert and the view event; and the home screen's category event.

#include "../articles/articles_fixture.h"

#include "core/ZVConstants.h"
#include "networking/ZVDataSource.h"
#include "platform/Log.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/WayBack.h"
#include "screens/ZLURLViewController.h"
#include "support/OutsidePageLinkCases.h"
#include "templates/ZVRouterBridgeHandlers.h"

namespace {

using platform::Json;

const std::string kOutside = "http://127.0.0.1:9911/";

}  // namespace

class URLScreenTest : public ArticlesTest {
protected:
    void SetUp() override {
        ArticlesTest::SetUp();
        fillCategory(2, 2);
        platform::Application::shared().setStatusBarOrientation(platform::InterfaceOrientation::Portrait);
    }
    // The URL screen the opener's link opened, its view loaded and its page built.
    std::shared_ptr<ZLURLViewController> open(const std::string& url) {
        zvrouter::openURLScreen(*opener, platform::UrlRequest::withString(url));
        loop->drain();
        auto screen = std::dynamic_pointer_cast<ZLURLViewController>(nav->topViewController()->shared_from_this());
        if (screen) {
            screen->view();
            screen->updateContentSize();
            loop->drain();
        }
        return screen;
    }
    static platform::HeadlessWebView& page(ZLURLViewController& screen) {
        return dynamic_cast<platform::HeadlessWebView&>(*screen.currentArticleView()->pageWebView());
    }
};

// Table test: the page's place by orientation and the URL it loads (the link without "target").
TEST_F(URLScreenTest, TableTestTheLinkPlacesThePageAndLosesItsTarget) {
    const struct {
        std::string query;
        std::string loads;
        platform::Point portrait;
        platform::Point landscape;
    } cases[] = {
        {"?x=0&y=60&xLand=0&yLand=40&target=articles", kOutside + "?x=0&y=60&xLand=0&yLand=40", {0, 60}, {0, 40}},
        {"?target=articles", kOutside, {0, 0}, {0, 0}},
        {"?target=articles&x=12", kOutside + "&x=12", {12, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        platform::Application::shared().setStatusBarOrientation(platform::InterfaceOrientation::Portrait);
        auto screen = open(kOutside + c.query);
        ASSERT_NE(screen, nullptr) << c.query;
        EXPECT_EQ(screen->webRequest()->url.absoluteString(), c.loads) << c.query;
        EXPECT_EQ(screen->webRequest()->timeoutInterval, 20);
        EXPECT_EQ(page(*screen).request().url.absoluteString(), c.loads) << c.query;
        const platform::Rect container = screen->containerView->frame();
        platform::Rect frame = screen->currentArticleView()->frame();
        EXPECT_EQ(frame.origin, c.portrait) << c.query;
        EXPECT_EQ(frame.size.width, container.size.width - c.portrait.x) << c.query;
        platform::Application::shared().setStatusBarOrientation(platform::InterfaceOrientation::LandscapeLeft);
        screen->positionView();
        EXPECT_EQ(screen->currentArticleView()->frame().origin, c.landscape) << c.query;
        EXPECT_EQ(screen->createURLEventDict()["ZelvoEventURL"], c.loads) << "the event's URL has no target";
        nav->popToViewController(opener.get(), false);
    }
}

TEST_F(URLScreenTest, TheOutsidePageGetsNoCommandAndItsRequestsTellTheToolbars) {
    auto screen = open(kOutside + "?target=articles");
    ASSERT_NE(screen, nullptr);

    // A toolbar page of this screen hears which outside page is shown.
    auto toolbar = std::make_shared<ZVCustomWebPage>();
    screen->toolBarWebView = toolbar;
    platform::LogCapture log;
    EXPECT_TRUE(page(*screen).simulatePageLoad(kOutside + "second"));
    EXPECT_EQ(screen->view().viewWithTag(ZLURLViewController::kIndicatorTag), nullptr);
    const auto& scripts = dynamic_cast<platform::HeadlessWebView&>(*toolbar->webView()).scriptHistory();
    ASSERT_FALSE(scripts.empty());
    EXPECT_NE(scripts.back().find("\"type\":\"external\""), std::string::npos) << scripts.back();
    EXPECT_NE(scripts.back().find(kOutside + "second"), std::string::npos);

    // Its bridge loads run nothing and load nothing.
    const size_t alerts = platform::AlertView::visibleAlerts().size();
    EXPECT_FALSE(page(*screen).simulatePageLoad("http://appsurl/alert?message=hi"));
    EXPECT_EQ(platform::AlertView::visibleAlerts().size(), alerts);
    EXPECT_TRUE(log.contains("http://appsurl/alert"));
}

// The outside page's own Close leaves the screen as its back button does, whatever it asks after;
// a look-alike that is no "back:" address is an ordinary link.
TEST_F(URLScreenTest, TheOutsidePagesOwnCloseLeavesTheScreen) {
    for (const std::string& close : std::vector<std::string>{"back://close", "back://close?redirect=" + kOutside + "elsewhere"}) {
        auto screen = open(kOutside + "?target=articles");
        ASSERT_NE(screen, nullptr);
        EXPECT_TRUE(page(*screen).simulatePageLoad(kOutside + "back://close")) << "a page of the site";
        loop->drain();
        EXPECT_EQ(nav->topViewController(), screen.get());
        EXPECT_FALSE(page(*screen).simulatePageLoad(close, platform::NavigationType::LinkClicked)) << close;
        loop->drain();
        EXPECT_EQ(nav->topViewController(), opener.get()) << close << ": the screen stays";
    }
}

TEST_F(URLScreenTest, SiteScriptsRunInTheOutsidePageOnlyAtLoadStartOrOnDocumentReady) {
    setSettings(Json{{"externalUrls", Json{{kOutside + "start", Json{{"pageJavascript", "start()"}, {"executeOnDocReady", false}}},
                                           {kOutside + "ready", Json{{"pageJavascript", "ready()"}, {"executeOnDocReady", true}}}}}});
    auto screen = open(kOutside + "?target=articles");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(ZLURLViewController::attribsForUrl(kOutside + "elsewhere"), std::nullopt);
    auto& outside = page(*screen);
    auto ran = [&](const std::string& script) {
        const auto& all = outside.scriptHistory();
        return std::count(all.begin(), all.end(), script);
    };
    outside.simulatePageLoad(kOutside + "start/one");
    EXPECT_EQ(ran("start()"), 1) << "at the start of the request";
    outside.simulatePageLoad(kOutside + "ready/one");
    outside.setScriptAnswer("document.readyState", "complete");
    loop->drain();
    EXPECT_EQ(ran("ready()"), 1) << "after the finished load of a complete document";

    // A toolbar page's load of such a URL runs nothing there.
    auto toolbar = std::make_shared<ZVCustomWebPage>();
    toolbar->webView()->setDelegate(screen.get());
    screen->webViewDidFinishLoad(*toolbar->webView());
    EXPECT_TRUE(dynamic_cast<platform::HeadlessWebView&>(*toolbar->webView()).scriptHistory().empty());
}

TEST_F(URLScreenTest, AFurtherTargetLinkPushesAnotherScreenOrOfflineShowsTheAlertAndStays) {
    auto screen = open(kOutside + "?target=articles");
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(page(*screen).simulatePageLoad(kOutside + "more?target=articles"));
    loop->drain();
    auto next = std::dynamic_pointer_cast<ZLURLViewController>(nav->topViewController()->shared_from_this());
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, screen);

    platform::Reachability::setForcedStatus(platform::NotReachable);
    ZVUtilities::getAppDelegate().setIsReachable(false);
    next->view();
    next->updateContentSize();
    loop->drain();
    EXPECT_FALSE(page(*next).simulatePageLoad(kOutside + "again?target=articles"));
    loop->drain();
    EXPECT_EQ(nav->topViewController(), next.get());
    ASSERT_FALSE(platform::AlertView::visibleAlerts().empty());
    EXPECT_EQ(platform::AlertView::visibleAlerts().back()->tag(), 104);
}

// A link of the outside page to one of our lists, with the target: no further URL screen, but the
// list itself, with the template the link names, as a link of ours opens it.
TEST_F(URLScreenTest, ATargetLinkToOneOfOurListsOpensTheListNotAnotherOutsidePage) {
    auto screen = open(kOutside + "?target=articles");
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(page(*screen).simulatePageLoad(kListBase + "7?tmpl=second.html&cid=7&target=articles"));
    loop->drain();
    EXPECT_EQ(nav->topViewController(), screen.get()) << "another screen was pushed at once";
    auto list = std::dynamic_pointer_cast<ZVArticlesViewController>(screen->articlesController);
    ASSERT_NE(list, nullptr) << "no list prepared";
    EXPECT_EQ(std::dynamic_pointer_cast<ZLURLViewController>(list), nullptr);
    EXPECT_EQ(list->articleId, "7");
    EXPECT_EQ(list->getTemplateNameForIndex(0), "second.html");
}

// The outside page follows the outside pages' one link rule, as the in-app browser's does: mail
// opens the composer, the store its page, "external=true" the desktop's browser, and another
// program's link is told, not loaded into a page that cannot show it.
TEST_F(URLScreenTest, TableTestTheOutsidePageFollowsTheOutsidePagesLinkRule) {
    auto desktop = std::make_shared<platform::RecordingOutsideOpener>();
    desktop->addScheme("itms-apps");
    desktop->addScheme("gopher");
    platform::Application::shared().setOutsideOpener(desktop);
    std::shared_ptr<ZLURLViewController> screen;
    zvtest::expectTheOutsidePageLinkRule(
        zvtest::outsidePageLinkCases(kOutside, ZVAppStoreHost.value()), *desktop,
        [&] {
            if (!screen || nav->topViewController() != screen.get()) screen = open(kOutside + "?target=articles");
            ASSERT_NE(screen, nullptr);
        },
        [&](const std::string& link) {
            const bool loads = page(*screen).simulatePageLoad(link, platform::NavigationType::LinkClicked);
            loop->drain();
            EXPECT_EQ(nav->topViewController(), screen.get()) << "the screen did not stay";
            return loads;
        });
}

TEST_F(URLScreenTest, ATimedOutLoadShowsTheTimeOutAlert) {
    auto screen = open(kOutside + "?target=articles");
    ASSERT_NE(screen, nullptr);
    screen->webViewDidFailLoadWithError(page(*screen), platform::Error("NSURLErrorDomain", -1001));
    const auto alerts = platform::AlertView::visibleAlerts();
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back()->message(), "The request timed out.");
    EXPECT_EQ(alerts.back()->buttonTitleAtIndex(0), "OK");  // the localized "Ok"
    EXPECT_EQ(screen->view().viewWithTag(ZLURLViewController::kIndicatorTag), nullptr);
}

// Table test: every load of the outside page that stalls (the screen's first, and one a link of
// the page starts) shows the screen's loading state until it ends, and one that does not end
// within its bound is stopped and ends in the failure words, the screen staying with its way back;
// a load that comes in time says nothing.
TEST_F(URLScreenTest, TableTestAStalledLoadShowsTheLoadingStateAndEndsInTheFailureWords) {
    const struct {
        const char* name;
        bool firstLoad;      // else a link of the page loaded before
        double comesAfter;   // seconds until the load finishes; 0: never; -1: the screen leaves first
    } cases[] = {
        {"the first load stalls", true, 0},
        {"a link's load stalls", false, 0},
        {"a link's load comes late but in time", false, 15},
        {"the first load comes in time", true, 5},
        {"the screen leaves while its load stalls", true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::AlertView::resetForTesting();
        // Pushed at once, with its page, whose load starts on a later turn.
        zvrouter::openURLScreen(*opener, platform::UrlRequest::withString(kOutside + "?target=articles"));
        auto screen = std::dynamic_pointer_cast<ZLURLViewController>(nav->topViewController()->shared_from_this());
        ASSERT_NE(screen, nullptr);
        screen->view();
        auto& outside = page(*screen);
        outside.setStallsAfterStart(true);
        loop->drain();
        if (!c.firstLoad) {
            ASSERT_TRUE(outside.finishPendingLoad());
            loop->drain();
            ASSERT_EQ(screen->view().viewWithTag(ZLURLViewController::kIndicatorTag), nullptr) << "the page came";
            ASSERT_TRUE(outside.simulatePageLoad(kOutside + "next", platform::NavigationType::LinkClicked));
            loop->drain();
        }
        auto indicator = [&] { return screen->view().viewWithTag(ZLURLViewController::kIndicatorTag) != nullptr; };
        EXPECT_TRUE(indicator()) << "no loading state while the page loads";
        if (c.comesAfter < 0) {
            nav->popToViewController(opener.get(), false);
            loop->advance(30);
            EXPECT_TRUE(platform::AlertView::visibleAlerts().empty()) << "a screen that left tells its stall";
            continue;
        }
        loop->advance(c.comesAfter ? c.comesAfter : 19);
        EXPECT_TRUE(platform::AlertView::visibleAlerts().empty()) << "told before the bound";
        if (c.comesAfter) {
            ASSERT_TRUE(outside.finishPendingLoad());
            loop->drain();
            EXPECT_FALSE(indicator());
            loop->advance(30);
            EXPECT_TRUE(platform::AlertView::visibleAlerts().empty()) << "a load that came is told as stalled";
        } else {
            EXPECT_TRUE(indicator());
            loop->advance(2);
            const auto alerts = platform::AlertView::visibleAlerts();
            ASSERT_EQ(alerts.size(), 1u) << "the stall is not told";
            EXPECT_EQ(alerts.back()->message(), "The request timed out.");
            EXPECT_FALSE(indicator()) << "the loading state outlives the failure";
            EXPECT_FALSE(outside.hasPendingLoad()) << "the stalled load goes on";
            EXPECT_EQ(nav->topViewController(), screen.get());
            EXPECT_TRUE(platform::wayBackControl(*screen)) << "no way back from the failure";
        }
        nav->popToViewController(opener.get(), false);
        loop->drain();
    }
}

// Table test: the home screen's category event, with and without analytics settings and the
// page's registered keys.
TEST_F(URLScreenTest, TableTestTheCategoryEventOfTheHomeScreen) {
    auto& source = ZVDataSource::sharedInstance();
    const struct {
        const char* what;
        Json settings;
        std::string tmplQuery;
        Json keys;
        Json values;
        std::function<void(const Json& event)> check;
        bool keysKept;
    } cases[] = {
        {"no analytics settings", Json::object(), "", Json::array({"custom.x"}), Json{{"custom.x", Json{{"a", "b"}}}},
         [](const Json& e) {
             EXPECT_EQ(platform::textForKey(e, "ZelvoEventCategoryId"), "12");
             EXPECT_FALSE(e.contains("ZelvoEventTemplateName"));
         },
         true},
        {"a custom parameter copying the start", Json{{"analytics", Json::object()}}, "?tmpl=named.html",
         Json::array({"custom.view"}), Json{{"custom.view", Json{{"custom.when", "default.ZelvoEventStartTime"}}}},
         [](const Json& e) {
             EXPECT_EQ(e["when"], e["ZelvoEventStartTime"]);
             EXPECT_EQ(platform::textForKey(e, "ZelvoEventTemplateName"), "named.html");
         },
         true},
        {"no template name at all", Json{{"analytics", Json::object()}}, "", Json::array(), Json::object(),
         [](const Json& e) { EXPECT_TRUE(e["ZelvoEventTemplateName"].is_null()); }, false},
    };
    for (const auto& c : cases) {
        setSettings(c.settings);
        source.keysArray = c.keys;
        source.valuesDict = c.values;
        auto home = std::make_shared<ZVHomeViewController>("ZVHomeViewController_iPad");
        home->setCategoryId(std::string("12"));
        home->setWebRequest(platform::UrlRequest::withString("http://127.0.0.1:8089/6.0/categories/40374/12" + c.tmplQuery));
        const Json event = home->createCategoryEventDict(nullptr);
        SCOPED_TRACE(c.what);
        c.check(event);
        EXPECT_EQ(!source.keysArray.empty(), c.keysKept && !c.keys.empty());
    }
}
