// The template web page: the load time-out, toolbar events published by other pages, and
// following the keyboard.

#include "page_fixture.h"

#include "platform/ui/Application.h"
#include "screens/ZVCustomWebPage.h"

using platform::Json;

namespace {

// Keeps the address of each page reported as expired, so a test can check both which page it was
// and that it was reported once.
class TimeoutListener : public ZVCustomWebPageDelegate {
public:
    void loadTimeExpiredForPage(ZVCustomWebPage& page) override { pages.push_back(&page); }
    std::vector<ZVCustomWebPage*> pages;
};

// Adds 1 for each script that equals the given text exactly, so a handler called twice shows up as
// 2.
size_t countScripts(const platform::WebView& web, const std::string& script) {
    size_t n = 0;
    for (const auto& s : web.scriptHistory()) n += s == script;
    return n;
}

}  // namespace

using WebPageTest = PageTest;

// Uses the page without a screen or page view around it, so the listener hears from the page's own
// timer directly.
TEST_F(WebPageTest, PageThatNeverFinishesEndsByItsTimeout) {
    setSettings(Json{{"appsurlFinishTimeout", {{"timeoutInSec", 20}}}});
    auto page = std::make_shared<ZVCustomWebPage>(platform::Rect(0, 0, 320, 480));
    TimeoutListener listener;
    page->setPageDelegate(&listener);
    page->createPageLoadTimer();
    page->createPageLoadTimer();  // a second call keeps the one timer
    // The two steps end at 19.9 and 20.1 seconds, one on each side of the limit of 20.
    loop->advance(19.9);
    EXPECT_TRUE(listener.pages.empty());
    loop->advance(0.2);
    ASSERT_EQ(listener.pages.size(), 1u);
    EXPECT_TRUE(page->isPageLoadedWithTimerExpire);
    // The timer is given up once it has fired. The further 30 seconds below show that it does not
    // repeat.
    EXPECT_EQ(page->pageLoadTimer(), nullptr);
    loop->advance(30);
    EXPECT_EQ(listener.pages.size(), 1u);
}

// Two ways of ending up without a timer: finishing removes a running one, and a time-out of 0
// keeps one from being made. Neither counts as an expiry.
TEST_F(WebPageTest, FinishedPageOrZeroTimeoutTellsNobody) {
    setSettings(Json{{"appsurlFinishTimeout", {{"timeoutInSec", 5}}}});
    auto page = std::make_shared<ZVCustomWebPage>();
    TimeoutListener listener;
    page->setPageDelegate(&listener);
    page->createPageLoadTimer();
    page->markFinished();
    EXPECT_EQ(page->pageLoadTimer(), nullptr);
    // Twice the time-out, so a timer that was dropped but still running would have fired by now.
    loop->advance(10);

    setSettings(Json{{"appsurlFinishTimeout", {{"timeoutInSec", 0}}}});
    page->createPageLoadTimer();
    EXPECT_EQ(page->pageLoadTimer(), nullptr);
    loop->advance(100);
    EXPECT_TRUE(listener.pages.empty());
    EXPECT_FALSE(page->isPageLoadedWithTimerExpire);
}

TEST_F(WebPageTest, LoadsClearTheFinishedFlagAndOweTheCallback) {
    auto page = std::make_shared<ZVCustomWebPage>();
    // Plays the part of a flag left over from an earlier page. If a load did not clear it, the new
    // page would count as finished before it had said so.
    page->isAppsURLFinishCalled = true;
    page->loadHTMLString("<html></html>");
    EXPECT_FALSE(page->isAppsURLFinishCalled);
    EXPECT_TRUE(page->needToExecuteCallBack);
    // Finds the page that belongs to a web view, and gives null for a null web view.
    EXPECT_EQ(ZVCustomWebPage::pageOf(page->webView()), page.get());
    EXPECT_EQ(ZVCustomWebPage::pageOf(nullptr), nullptr);
}

TEST_F(WebPageTest, ToolbarEventsReachTheSubscribedHandlerOnce) {
    // The three events cover the three kinds of handler name: a usable one, an empty one, and one
    // that is more than a plain name.
    ZVDataSourceManager::sharedInstance().setToolbarTemplateAttribute(
        Json{{"subscribe", {{"search", "onSearch"}, {"other", ""}, {"bad", "x);alert(1"}}}}, "top.html");
    auto page = std::make_shared<ZVCustomWebPage>();
    // The subscriptions are stored under the template's name, so it must be set before
    // registering.
    page->templateName = "top.html";
    page->registerToolBarsForEvents();
    page->registerToolBarsForEvents();  // never doubles a subscription
    auto& center = platform::NotificationCenter::defaultCenter();
    center.postNotificationName("search", nullptr, Json{{"event", "search"}, {"publishData", "{\"q\":\"a</b>\"}"}});
    // No data: the handler still gets a complete argument list.
    center.postNotificationName("other", nullptr, Json{{"event", "other"}});
    center.postNotificationName("bad", nullptr, Json{{"event", "bad"}, {"publishData", "1"}});
    const auto& scripts = page->webView()->scriptHistory();
    // The slash of the closing tag is escaped, so published data cannot be read as markup. To the
    // script, the text is still the same.
    EXPECT_EQ(countScripts(*page->webView(), "oTmpl.onSearch(\"search\",{\"q\":\"a<\\/b>\"})"), 1u);
    // An empty handler name falls back to the general onEventTrigger, and missing data is passed
    // as null.
    EXPECT_EQ(countScripts(*page->webView(), "oTmpl.onEventTrigger(\"other\",null)"), 1u);
    EXPECT_EQ(scripts.size(), 2u);  // the handler that is no plain name runs nothing

    // After this, a posted event must run no script, so the count stays at 2.
    page->unregisterToolBarsForEvents();
    center.postNotificationName("search", nullptr, Json{{"event", "search"}});
    EXPECT_EQ(scripts.size(), 2u);
}

// The bar starts at y 700 and is 44 high; the keyboard is 264 high. Showing it moves the bar up to
// 700 - 264 = 436, and hiding it brings the bar back to 700.
TEST_F(WebPageTest, BottomToolbarFollowsTheKeyboard) {
    auto nav = std::make_shared<platform::NavigationController>(screen);
    nav->view().setFrame(platform::Rect(0, 0, 768, 1024));
    ZVUtilities::getAppDelegate().setNavController(nav);
    auto page = std::make_shared<ZVCustomWebPage>(platform::Rect(0, 700, 768, 44));
    nav->view().addSubview(page);
    page->setShouldRespondToKeyBoardEvent(true);
    page->registerKeyboardShowNotifiction();
    page->registerKeyBoardHideNotifiction();
    // The lowest position at which a bar of 44 still fits on the screen. The expected value is
    // capped by it, because the screen size comes from the platform and not from this test.
    const double limit = ZVUtilities::screenSizeWithoutStatusBar().height - 44;
    const Json keyboard{{platform::kKeyboardFrameEndUserInfoKey, "{{0, 760}, {768, 264}}"}};

    auto& center = platform::NotificationCenter::defaultCenter();
    center.postNotificationName(platform::kKeyboardWillShowNotification, nullptr, keyboard);
    EXPECT_DOUBLE_EQ(page->frame().origin.y, std::min(700.0 - 264, limit));
    // The view with this tag is present in the navigation view while the keyboard is up, and it is
    // gone after the hide.
    EXPECT_NE(nav->view().viewWithTag(2325), nullptr);
    // A second show while the keyboard is up moves nothing.
    center.postNotificationName(platform::kKeyboardWillShowNotification, nullptr, keyboard);
    // Moving by the keyboard's height again would put the bar at 436 - 264 = 172.
    EXPECT_DOUBLE_EQ(page->frame().origin.y, std::min(700.0 - 264, limit));

    center.postNotificationName(platform::kKeyboardWillHideNotification, nullptr, keyboard);
    EXPECT_DOUBLE_EQ(page->frame().origin.y, 700);
    EXPECT_EQ(nav->view().viewWithTag(2325), nullptr);
    ZVUtilities::getAppDelegate().setNavController(nullptr);
}
