// The screen in use when the app leaves the foreground reports itself once: the rows of the
// screens that exist, read from what the local analytics client wrote to the home folder.

#include "articles_fixture.h"

#include "engagement/AnalyticsServiceClients.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "platform/DispatchQueue.h"
#include "platform/FileUtil.h"
#include "screens/ZVSectionViewController.h"

#include <sstream>

namespace {

using platform::Json;

// The Omniture lines of the analytics file, in order.
std::vector<Json> omnitureLines() {
    std::vector<Json> lines;
    std::istringstream in(platform::readFile(ZVAnalyticsClients::logPath()).value_or(""));
    for (std::string line; std::getline(in, line);) {
        auto json = platform::parseJson(line);
        if (json && platform::textForKey(*json, "service") == "omniture") lines.push_back(*json);
    }
    return lines;
}

}  // namespace

class ActiveScreenEventTest : public ArticlesTest {
protected:
    // The active-screen event of the moment, as the background sends it: the new lines it wrote.
    std::vector<Json> activeEvent() {
        settleAnalytics();
        const size_t before = omnitureLines().size();
        ZVAnalyticsFactory::sharedInstance().getAnalyticSender()->sendActiveEventFromLastSession();
        settleAnalytics();
        auto lines = omnitureLines();
        return std::vector<Json>(lines.begin() + static_cast<long>(before), lines.end());
    }
    void settleAnalytics() {
        loop->runUntil([] { return platform::BackgroundWork::inFlight() == 0; }, 5);
        loop->drain();
    }
};

TEST_F(ActiveScreenEventTest, TheListOnTopReportsItsVisitWithTheTimeSpentSoFar) {
    fillCategory(2, 2);
    setSettings(Json{{"Articles_AnimationType", "2"}, {"analytics", Json::object()}});
    auto list = openList();
    ASSERT_NE(list, nullptr);
    web(list->currentArticleView()).simulatePageLoad("http://appsurl/finished", platform::NavigationType::Other);
    loop->drain();
    ASSERT_EQ(nav->topViewController(), list.get());

    const auto lines = activeEvent();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(platform::textForKey(lines[0], "event"), "ZelvoArticlesDisplay");
    const Json& params = lines[0]["parameters"];
    EXPECT_EQ(platform::textForKey(params, "ZelvoEventCategoryId"), "7");
    EXPECT_FALSE(platform::textForKey(params, "ZelvoEventTimeSpent").empty());
    EXPECT_FALSE(platform::textForKey(params, "ZelvoEventNetId").empty()) << "the common parameters";
    EXPECT_EQ(list->eventName, "ZelvoArticlesDisplay") << "the visit's own event is still to come";

    // Leaving the list sends its visit once, as a custom event of its name.
    list->viewWillDisappear(false);
    settleAnalytics();
    const auto after = omnitureLines();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(platform::textForKey(after.back(), "event"), "ZelvoArticlesDisplay");
    EXPECT_TRUE(list->eventDict.empty());
}

TEST_F(ActiveScreenEventTest, TheHomeScreenOnTopReportsItsCategoryTheOpenMenuItsOwnAndAPlainScreenNothing) {
    fillModel(3);
    auto homeScreen = makeHome();
    homeScreen->setCategoryId(std::string("12"));
    nav->pushViewController(homeScreen, false);
    loop->drain();
    auto lines = activeEvent();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(platform::textForKey(lines[0], "event"), "ZelvoCategoryDisplay");
    EXPECT_EQ(platform::textForKey(lines[0]["parameters"], "ZelvoEventCategoryId"), "12");

    // The section menu open over it reports itself instead, with the category of its page.
    auto menu = std::make_shared<ZVSectionViewController>();
    menu->setIsOpen(true);
    menu->loadedCatID = "12";
    ZVUtilities::getAppDelegate().setSectionViewController(menu);
    lines = activeEvent();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(platform::textForKey(lines[0], "event"), "ZelvoCategoryMenuDisplay");
    EXPECT_EQ(platform::textForKey(lines[0]["parameters"], "ZelvoEventCategoryId"), "12");
    menu->setIsOpen(false);

    nav->popViewControllerAnimated(false);
    loop->drain();
    ASSERT_EQ(nav->topViewController(), opener.get());
    EXPECT_TRUE(activeEvent().empty()) << "a screen that offers no event";
}

TEST_F(ActiveScreenEventTest, TheHomePageOnScreenAsTheOnlyScreenOfItsStackIsAHomeDisplay) {
    fillModel(2);
    auto homeScreen = makeHome();
    auto stack = std::make_shared<platform::NavigationController>();
    ZVUtilities::getAppDelegate().setNavController(stack);
    const size_t before = omnitureLines().size();
    stack->pushViewController(homeScreen, false);
    homeScreen->viewDidAppear(false);
    settleAnalytics();
    auto lines = omnitureLines();
    ASSERT_GT(lines.size(), before);
    EXPECT_EQ(platform::textForKey(lines.back(), "event"), "ZelvoHomeDisplay");
    EXPECT_FALSE(platform::textForKey(lines.back()["parameters"], "ZelvoEventStartTime").empty());

    // A second screen on the stack: no home display when it appears.
    auto second = makeHome();
    stack->pushViewController(second, false);
    const size_t now = omnitureLines().size();
    second->viewDidAppear(false);
    settleAnalytics();
    EXPECT_EQ(omnitureLines().size(), now);
}
