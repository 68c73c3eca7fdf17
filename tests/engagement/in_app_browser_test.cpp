// The in-app browser: its link policy, its bars and their colours, printing and closing.

#include "templates/commands/commands_fixture.h"
#include "support/WebViewForTests.h"

#include "core/DefaultInAppBrowserCustomizationController.h"
#include "core/ZVConstants.h"
#include "engagement/InAppBrowserController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/OutsideOpener.h"
#include "platform/ui/Toolbar.h"
#include "support/OutsidePageLinkCases.h"
#include "templates/ZVLinkBridgeHandlers.h"

namespace {

using platform::HeadlessWebView;
using platform::NavigationType;
using platform::Url;
using platform::UrlRequest;

class BrowserTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        installLinkBridgeHandlers();
        opener = std::make_shared<platform::RecordingOutsideOpener>();
        platform::Application::shared().setOutsideOpener(opener);
    }
    // Opens the browser from the screen's page on `url` and lets its page load.
    InAppBrowserController& open(const std::string& url) {
        screen->isControllerCreated = false;
        screen->loadInAppBrowserWithRequest(UrlRequest(Url(url)));
        auto* browser = dynamic_cast<InAppBrowserController*>(nav->topViewController());
        EXPECT_TRUE(browser);
        loop->drain();
        return *browser;
    }
    static HeadlessWebView& pageOf(InAppBrowserController& browser) {
        return static_cast<HeadlessWebView&>(*browser.webView);
    }
    bool browserShows() const { return dynamic_cast<InAppBrowserController*>(nav->topViewController()) != nullptr; }
    static platform::Button* bottomButton(InAppBrowserController& browser, int tag) {
        return dynamic_cast<platform::Button*>(browser.bottomToolbarViewBrowser->viewWithTag(tag));
    }

    std::shared_ptr<platform::RecordingOutsideOpener> opener;
};

TEST_F(BrowserTest, TheRedrawnPageBelowTakesTheBrowserAway) {
    open("https://outside.example.org/");
    ASSERT_TRUE(browserShows());
    auto& browser = *dynamic_cast<InAppBrowserController*>(nav->topViewController());
    browser.updateActivityView();  // the page has loaded: nothing to show, nothing breaks
    browser.previousPageDidRender();
    loop->drain();
    EXPECT_FALSE(browserShows());
}

TEST_F(BrowserTest, LinkPolicyOfTheBrowser) {
    const struct {
        const char* link;
        bool loads;
        bool stays;  // the browser is still on top
        const char* belowCall;
    } cases[] = {
        {"https://outside.example.org/next", true, true, ""},
        {"back://close", false, false, ""},
        {"back://close?redirect=http://127.0.0.1:8089/6.0/articles/55?tmpl=list", false, true, "articles:list:55"},
        // A redirect to another site is not followed.
        {"back://close?redirect=https://evil.example/articles/1", false, true, ""},
        // Mail, the store and the desktop's browser leave the browser where it is.
        {"mailto:desk@example.org?subject=Hi", false, true, ""},
        {"https://outside.example.org/doc?external=true", false, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        while (nav->viewControllers().size() > 2) nav->popViewControllerAnimated(false);
        if (!browserShows()) open("https://outside.example.org/");
        auto& browser = *dynamic_cast<InAppBrowserController*>(nav->topViewController());
        screen->calls.clear();
        EXPECT_EQ(pageOf(browser).simulatePageLoad(c.link, NavigationType::LinkClicked), c.loads);
        loop->drain();
        EXPECT_EQ(browserShows(), c.stays);
        EXPECT_EQ(screen->calls, *c.belowCall ? std::vector<std::string>{c.belowCall} : std::vector<std::string>{});
        if (auto composer = platform::MailComposer::topComposer()) composer->cancel();
    }
}

// The browser's page follows the outside pages' one link rule, as the URL screen's does: mail
// opens the composer, the store its page, "external=true" the desktop's browser, and another
// program's link is told, not loaded into a page that cannot show it.
TEST_F(BrowserTest, TableTestTheBrowsersPageFollowsTheOutsidePagesLinkRule) {
    opener->addScheme("itms-apps");
    opener->addScheme("gopher");
    InAppBrowserController* browser = nullptr;
    zvtest::expectTheOutsidePageLinkRule(
        zvtest::outsidePageLinkCases("https://outside.example.org/", ZVAppStoreHost.value()), *opener,
        [&] {
            while (nav->viewControllers().size() > 2) nav->popViewControllerAnimated(false);
            if (!browserShows()) open("https://outside.example.org/");
            browser = dynamic_cast<InAppBrowserController*>(nav->topViewController());
        },
        [&](const std::string& link) {
            const bool loads = pageOf(*browser).simulatePageLoad(link, NavigationType::LinkClicked);
            loop->drain();
            EXPECT_TRUE(browserShows());
            return loads;
        });
}

// A page that did not come leaves no "Loading ..." over the failure; a load stopped for the next
// one leaves the title to that one.
TEST_F(BrowserTest, TableTestTheTitleOfAPageThatDidNotComeSaysSo) {
    const struct {
        long code;
        const char* title;
    } cases[] = {{-1001, "Not loaded"}, {-1004, "Not loaded"}, {-999, "Loading ..."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        while (nav->viewControllers().size() > 1) nav->popViewControllerAnimated(false);
        auto& browser = open("https://outside.example.org/");
        ASSERT_TRUE(browser.titleLabel());
        browser.titleLabel()->setText("Loading ...");
        browser.webViewDidFailLoadWithError(pageOf(browser), platform::Error(platform::kURLErrorDomain, c.code));
        EXPECT_EQ(browser.titleLabel()->text(), c.title);
        EXPECT_FALSE(browser.titleLabel()->isHidden());
    }
}

TEST_F(BrowserTest, OutsidePagesReachNoBridgeCommandButBackCloses) {
    auto& browser = open("https://outside.example.org/");
    EXPECT_FALSE(zvtest::showsOwnPage(pageOf(browser)));
    platform::LogCapture log;
    EXPECT_FALSE(pageOf(browser).simulatePageLoad("http://appsurl/close", NavigationType::Other));
    EXPECT_FALSE(pageOf(browser).simulatePageLoad("http://appsurl/alert?msg=hi", NavigationType::Other));
    EXPECT_TRUE(browserShows()) << "the guard refused the command before the browser saw it";
    EXPECT_FALSE(platform::AlertView::topAlert());
    EXPECT_FALSE(pageOf(browser).simulatePageLoad("back://close", NavigationType::Other));
    EXPECT_FALSE(browserShows());
}

// A bridge address of our own page that no handler takes (its "finished") loads nothing: the
// page stays, and so does the address the browser reports for it.
TEST_F(BrowserTest, AnOwnPagesUntakenBridgeAddressLeavesThePageInPlace) {
    auto& browser = open("file:///zelvo-page/print.html");
    ASSERT_TRUE(zvtest::showsOwnPage(pageOf(browser)));
    EXPECT_FALSE(pageOf(browser).simulatePageLoad("http://appsurl/finished", NavigationType::Other));
    loop->drain();
    EXPECT_TRUE(browserShows());
    EXPECT_EQ(browser.webView->request().url.absoluteString(), "file:///zelvo-page/print.html");
}

TEST_F(BrowserTest, BarsTitleAndHistoryArrows) {
    auto& browser = open("https://outside.example.org/?title=Desk%20news&addFavItemId=9");
    ASSERT_TRUE(browser.topToolbarViewBrowser && browser.bottomToolbarViewBrowser);
    EXPECT_TRUE(browser.inAppBrowserTopToolBar->isHidden());
    EXPECT_TRUE(browser.inAppBrowserToolbar->isHidden());
    ASSERT_TRUE(browser.titleLabel());
    EXPECT_EQ(browser.titleLabel()->text(), "Desk news");
    EXPECT_TRUE(browser.favButton);
    EXPECT_FALSE(bottomButton(browser, 2001)->isEnabled());
    EXPECT_FALSE(bottomButton(browser, 2002)->isEnabled());
    // A followed link: back goes, forward not; going back enables forward.
    EXPECT_TRUE(pageOf(browser).simulatePageLoad("https://outside.example.org/second", NavigationType::LinkClicked));
    loop->drain();
    EXPECT_EQ(browser.webRequest()->url.absoluteString(), "https://outside.example.org/second");
    EXPECT_TRUE(bottomButton(browser, 2001)->isEnabled());
    EXPECT_FALSE(bottomButton(browser, 2002)->isEnabled());
    EXPECT_TRUE(bottomButton(browser, 2001)->simulateTap());
    loop->drain();
    EXPECT_TRUE(bottomButton(browser, 2002)->isEnabled());
    EXPECT_FALSE(bottomButton(browser, 2001)->isEnabled());
    // The top bar's back arrow closes.
    auto* backArrow = dynamic_cast<platform::Button*>(browser.topToolbarViewBrowser->subviews().front().get());
    ASSERT_TRUE(backArrow);
    EXPECT_TRUE(backArrow->simulateTap());
    loop->drain();
    EXPECT_FALSE(browserShows());
    EXPECT_EQ(nav->topViewController(), screen.get());
}

TEST_F(BrowserTest, TitleComesFromThePageWhenTheOpenerGaveNone) {
    auto& browser = open("https://outside.example.org/");
    EXPECT_EQ(browser.titleLabel()->text(), "Loading ...");
    pageOf(browser).setScriptAnswer("document.title", "Outside <b>page</b>");
    browser.refresh();
    loop->drain();
    EXPECT_EQ(browser.titleLabel()->text(), "Outside <b>page</b>");
}

TEST_F(BrowserTest, ToolbarSwitches) {
    const struct {
        const char* url;
        bool top, bottom, fav;
    } cases[] = {
        {"https://a.example/?addFavItemId=1", true, true, true},
        {"https://a.example/?safari=no&addFavItemId=1", true, true, true},
        {"https://a.example/?hideTopToolbar=true&addFavItemId=1", false, true, false},
        {"https://a.example/?hideBottomToolbar=true", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        while (nav->viewControllers().size() > 2) nav->popViewControllerAnimated(false);
        auto& browser = open(c.url);
        EXPECT_EQ(browser.topToolbarViewBrowser != nullptr, c.top);
        EXPECT_EQ(browser.bottomToolbarViewBrowser != nullptr, c.bottom);
        EXPECT_EQ(browser.favButton != nullptr, c.fav);
    }
    // "safari=no": the web view takes the whole screen.
    while (nav->viewControllers().size() > 2) nav->popViewControllerAnimated(false);
    auto& browser = open("https://a.example/?safari=no");
    EXPECT_EQ(browser.webView->frame().origin.y, 0);
}

// A printable page is opened to be printed: once the print panel closes (printed or not; the
// headless panel closes unprinted on a later turn), the reader is back where it was, on the
// screen that opened the browser.
TEST_F(BrowserTest, APrintPageOpenedForPrintingLeavesWhenThePanelCloses) {
    auto* below = nav->topViewController();
    screen->isControllerCreated = false;
    screen->loadInAppBrowserWithRequest(UrlRequest(Url("https://outside.example.org/paper?print=true")));
    auto browser = std::dynamic_pointer_cast<InAppBrowserController>(nav->viewControllers().back());
    ASSERT_TRUE(browser);
    loop->drain();
    ASSERT_EQ(pageOf(*browser).printJobs().size(), 1u);
    // Without a title the job is named after the page's file; its address is no file name.
    EXPECT_EQ(pageOf(*browser).printJobs()[0].jobName, "paper");
    EXPECT_FALSE(browserShows()) << "the printable page stayed after its print panel closed";
    EXPECT_EQ(nav->topViewController(), below);
}

// A printable page prints once per load, also when it fails to load, and the browser leaves it
// once the panel closes.
TEST_F(BrowserTest, PrintPagesPrintOncePerLoadEvenWhenTheyFail) {
    auto& browser = open("https://outside.example.org/");
    pageOf(browser).setFinishesLoadsAutomatically(false);
    browser.setWebRequest(UrlRequest(Url("https://outside.example.org/paper?print=true")));
    browser.loadWebRequest();
    pageOf(browser).failPendingLoad(platform::Error("NSURLErrorDomain", -1004));
    ASSERT_EQ(pageOf(browser).printJobs().size(), 1u);
    browser.webViewDidFinishLoad(*browser.webView);
    EXPECT_EQ(pageOf(browser).printJobs().size(), 1u) << "one load, one print";
    loop->drain();
    pageOf(browser).finishPendingLoad();
    loop->drain();
    ASSERT_TRUE(browserShows());
    EXPECT_EQ(browser.webView->request().url.absoluteString(), "https://outside.example.org/")
        << "the failed printable page stayed after its print panel closed";
}

// A printable page reached by a link inside the browser: once the panel closes the browser shows
// the page the link was on again, and the printable page loaded again prints again.
TEST_F(BrowserTest, APrintPageReachedInTheBrowserGoesBackToItsLinkWhenThePanelCloses) {
    auto& browser = open("https://outside.example.org/");
    ASSERT_TRUE(pageOf(browser).simulatePageLoad("https://outside.example.org/paper?print=true"));
    loop->drain();
    ASSERT_EQ(pageOf(browser).printJobs().size(), 1u);
    ASSERT_TRUE(browserShows());
    EXPECT_EQ(browser.webView->request().url.absoluteString(), "https://outside.example.org/");
    // A page with a title names the job, made a file name a file printer can write.
    pageOf(browser).setScriptAnswer("document.title", "Tides / week 12");
    ASSERT_TRUE(pageOf(browser).simulatePageLoad("https://outside.example.org/paper?print=true"));
    loop->drain();
    ASSERT_EQ(pageOf(browser).printJobs().size(), 2u);
    EXPECT_EQ(pageOf(browser).printJobs()[1].jobName, "Tides - week 12");
    EXPECT_EQ(browser.webView->request().url.absoluteString(), "https://outside.example.org/");
    browser.back();
    loop->drain();
    EXPECT_FALSE(browserShows());
}

TEST_F(BrowserTest, TwitterPagesAreAskedForAfresh) {
    auto& browser = open("https://twitter.com/desk");
    const auto& history = pageOf(browser).loadHistory();
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.front().request.url.absoluteString().rfind("https://twitter.com/desk?t=", 0), 0u);
    EXPECT_EQ(browser.browserUrl, "https://twitter.com/desk");
}

TEST(BrowserBars, ColoursAndStylesOfTheCustomizationEntries) {
    using C = DefaultInAppBrowserCustomizationController;
    const platform::Json light = {{"RGBA", "255,0,0,0.5"}};
    const platform::Json dark = {{"RGBA", "10,20,30,1"}, {"Style", "0"}};
    EXPECT_TRUE(C::isLightStyle(light));
    EXPECT_TRUE(C::isLightStyle({{"Style", "1"}}));
    EXPECT_FALSE(C::isLightStyle(dark));
    EXPECT_EQ(C::imageNameForStyle("arrowLeft_.png", light), "arrowLeft_.png");
    EXPECT_EQ(C::imageNameForStyle("arrowLeft_.png", dark), "black_arrowLeft_.png");

    const struct {
        platform::Json entry;
        std::optional<platform::Color> top;
        platform::Color bottom;
        platform::Color text;
    } cases[] = {
        {light, platform::Color::rgba(1, 0, 0, 0.5), platform::Color::rgba(1, 0, 0, 0.5), platform::Color::whiteColor()},
        {dark, platform::Color::rgba(10 / 255.0, 20 / 255.0, 30 / 255.0, 1),
         platform::Color::rgba(10 / 255.0, 20 / 255.0, 30 / 255.0, 1), platform::Color::blackColor()},
        {platform::Json::object(), platform::Color::rgba(66 / 255.0, 65 / 255.0, 67 / 255.0, 1),
         platform::Color::rgba(66 / 255.0, 65 / 255.0, 67 / 255.0, 1), platform::Color::whiteColor()},
        // Not four numbers: no top colour; the bottom bar reads what it can and is clear.
        {{{"RGBA", "1,2"}}, std::nullopt, platform::Color::rgba(1 / 255.0, 2 / 255.0, 0, 0), platform::Color::whiteColor()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.dump());
        C bars;
        bars.topToolbarColorDict = c.entry;
        bars.bottomToolbarColorDict = c.entry;
        auto top = bars.getCustomTopToolbar();
        auto bottom = bars.getCustomBottomToolbar();
        EXPECT_EQ(top, bars.getCustomTopToolbar()) << "built once";
        EXPECT_EQ(top->backgroundColor(), c.top);
        EXPECT_EQ(bottom->backgroundColor(), c.bottom);
        auto* title = dynamic_cast<platform::Label*>(top->viewWithTag(1052));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->textColor(), c.text);
    }
}

TEST(BrowserBars, LayoutFollowsTheScreenSize) {
    DefaultInAppBrowserCustomizationController bars;
    auto top = bars.getCustomTopToolbar();
    auto bottom = bars.getCustomBottomToolbar();
    EXPECT_EQ(top->frame(), platform::Rect(0, 0, 768, 45));
    EXPECT_EQ(bottom->frame(), platform::Rect(0, 1024 - 65, 768, 45));
    EXPECT_EQ(top->viewWithTag(1052)->frame(), platform::Rect(60, 2, 648, 45));
    bars.didOrientationChanged(platform::Size{1024, 748});
    EXPECT_EQ(top->frame(), platform::Rect(0, 0, 1024, 45));
    EXPECT_EQ(bottom->frame(), platform::Rect(0, 703, 1024, 45));
    EXPECT_EQ(top->viewWithTag(1052)->frame(), platform::Rect(60, 0, 904, 45));
}

}  // namespace
