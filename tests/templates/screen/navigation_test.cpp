// Moving between screens on the headless layer: the stack cut on pushes, an article replacing an
// article, the slide transition of the settings (and the plain push when the settings name no
// usable one), going back several screens, and going back to a screen that must reload its page.

#include "screen_fixture.h"

#include "platform/ui/Window.h"
#include "screens/ZVGeneralViewController.h"

namespace {

using platform::Json;

// Drives navigation between screens and checks the stack that results. A test builds a stack above
// root, calls a navigation method on one of its screens and then drains the loop, because part of
// the work, such as the push at the end of a slide, happens only there. Checks made before the
// drain therefore see the state in the middle of a transition. The fixture adds nothing to
// ScreenTest; the name just groups the tests.
class NavigationTest : public ScreenTest {};

TEST_F(NavigationTest, PushingAListScreenCutsTheStackUnlessTheUrlKeepsIt) {
    struct Case {
        const char* name;
        ZVScreenKind kind;
        const char* url;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"Search", ZVScreenKind::Search, "http://127.0.0.1:8089/6.0/search/40374/x", {"ZVHomeRoot", "Search"}},
        {"Favorites", ZVScreenKind::Favorites, "http://127.0.0.1:8089/6.0/favorites/40374", {"ZVHomeRoot", "Favorites"}},
        {"Search", ZVScreenKind::Search, "http://127.0.0.1:8089/6.0/search/40374/x?clearStack=false",
         {"ZVHomeRoot", "A", "B", "Search"}},
        // Other screens are added on top.
        {"General", ZVScreenKind::General, "http://127.0.0.1:8089/6.0/page", {"ZVHomeRoot", "A", "B", "General"}},
    };
    for (const Case& c : cases) {
        // Puts the stack back to root alone, so that screens pushed by the previous case do not
        // count in this one.
        nav->setViewControllers({root}, false);
        push("A");
        auto top = push("B");
        auto screen = std::make_shared<TestScreen>(c.name, c.url, c.kind);
        // The call goes to B, the top of root, A, B. A search or favorites screen removes A and B
        // but leaves root, unless the URL says clearStack=false.
        top->navigateTo(screen);
        loop->drain();
        EXPECT_EQ(stackNames(), c.expected) << c.url;
    }
}

TEST_F(NavigationTest, AnArticleReplacesTheArticleOnTopUnlessTheUrlKeepsIt) {
    auto first = std::make_shared<TestScreen>("Article", "http://127.0.0.1:8089/6.0/article/40374/1/9", ZVScreenKind::Article);
    nav->pushViewController(first, false);
    first->navigateTo(
        std::make_shared<TestScreen>("Article", "http://127.0.0.1:8089/6.0/article/40374/1/10", ZVScreenKind::Article));
    loop->drain();
    EXPECT_EQ(stackNames(), (std::vector<std::string>{"ZVHomeRoot", "Article"}));
    // Both screens are named "Article", so the name list cannot show the replacement; comparing
    // the pointers does. The test still holds first, so its address cannot have been reused.
    EXPECT_NE(nav->topViewController(), first.get());

    // The test kept no pointer to the replacing article, so it takes a shared one from the stack.
    auto second = std::dynamic_pointer_cast<TestScreen>(nav->topViewControllerShared());
    second->navigateTo(std::make_shared<TestScreen>(
        "Article", "http://127.0.0.1:8089/6.0/article/40374/1/11?clearStack=false", ZVScreenKind::Article));
    loop->drain();
    // Root, article 10 and article 11: this time the article below stays.
    EXPECT_EQ(nav->viewControllers().size(), 3u);
}

TEST_F(NavigationTest, SlideAndScaleTransitionLastsItsSettingAndPushesAtTheEnd) {
    setSettings({{"transitions",
                  {{"defaultTransition", "SlideAndScale"},
                   {"config", {{"SlideAndScale", {{"inDuration", 300}, {"outDuration", 200}, {"scaleX", 0.9},
                                                  {"scaleY", 0.8}, {"alpha", 0.5}, {"background", "#ff0000"}}}}}}}});
    auto screen = std::make_shared<TestScreen>("Next");
    root->navigateTo(screen);
    // Before the loop runs, the new screen already knows its previous controller, although it is
    // not on the stack yet.
    EXPECT_TRUE(screen->animationInProgress);
    EXPECT_EQ(screen->previousController(), root.get());
    EXPECT_EQ(nav->viewControllers().size(), 1u) << "pushed only when the slide ends";
    ASSERT_FALSE(platform::Animations::durations().empty());
    // The settings give milliseconds and the animation takes seconds, so 300 becomes 0.3.
    EXPECT_DOUBLE_EQ(platform::Animations::durations().back(), 0.3);
    loop->drain();
    EXPECT_FALSE(screen->animationInProgress);
    EXPECT_EQ(nav->topViewController(), screen.get());

    // Back: the out duration, and the screen leaves the stack.
    platform::Animations::clearRecords();
    // The records were cleared just before, so the first duration found below belongs to the way
    // back: 200 milliseconds, or 0.2 seconds.
    screen->navigateBack();
    loop->drain();
    EXPECT_EQ(nav->topViewController(), root.get());
    ASSERT_FALSE(platform::Animations::durations().empty());
    EXPECT_DOUBLE_EQ(platform::Animations::durations().front(), 0.2);
}

TEST_F(NavigationTest, TransitionSettingsWithoutAUsableSlideStillPushAndPop) {
    // Three ways to have no usable slide: a different transition name, no name at all, and the
    // right name without its config block. In each case going forward and back must still work.
    const Json settings[] = {
        {{"transitions", {{"defaultTransition", "Fade"}}}},
        {{"transitions", Json::object()}},
        {{"transitions", {{"defaultTransition", "SlideAndScale"}}}},
    };
    for (const Json& s : settings) {
        setSettings(s);
        nav->setViewControllers({root}, false);
        auto screen = std::make_shared<TestScreen>("Next");
        root->navigateTo(screen);
        loop->drain();
        EXPECT_EQ(nav->topViewController(), screen.get()) << s.dump();
        screen->navigateBack();
        loop->drain();
        EXPECT_EQ(nav->topViewController(), root.get()) << s.dump();
    }
}

TEST_F(NavigationTest, GoingBackSeveralScreensCountsFromTheBottomOfTheStack) {
    auto second = push("Second");
    push("Third");
    auto fourth = push("Fourth");
    // The stack is root, Second, Third, Fourth, so 2 leaves root and Second. The screen that comes
    // back to the top is reset once.
    fourth->navigateBack(2);
    loop->drain();
    EXPECT_EQ(nav->topViewController(), second.get());
    EXPECT_EQ(second->resets, 1);
}

TEST_F(NavigationTest, TheBackLinkOfAScreenThatDoesNotPageGoesBackOneScreen) {
    auto second = push("Second");
    auto third = push("Third");
    // On this screen back() has the same effect as going back one step, including the reset of the
    // screen below.
    third->back();
    loop->drain();
    EXPECT_EQ(nav->topViewController(), second.get());
    EXPECT_EQ(second->resets, 1);
}

TEST_F(NavigationTest, GoingBackToAScreenThatMustReloadWaitsForOneReportOnly) {
    auto target = push("Target");
    auto top = push("Top");
    // With this flag set on the screen below, going back does not pop at once but waits for the
    // "delayedBackNavigation" notification, so Top is still on top after the drain.
    target->setShouldControllerLoadAgain(true);
    top->navigateBack();
    top->navigateBack();  // asked twice while the page reloads: still one wait
    loop->drain();
    EXPECT_EQ(nav->topViewController(), top.get());

    // The reloaded page reports: the back navigation runs once.
    target->setShouldControllerLoadAgain(false);
    auto& center = platform::NotificationCenter::defaultCenter();
    center.postNotificationName("delayedBackNavigation");
    loop->drain();
    EXPECT_EQ(nav->topViewController(), target.get());
    // Two waits would have handled the report twice, and the target would have been reset again or
    // left as well.
    EXPECT_EQ(target->resets, 1);

    // Later reports of other pages do not move anything any more.
    push("Other");
    // The wait ended with the first report. If it were still registered, this post would take
    // Other off the stack.
    center.postNotificationName("delayedBackNavigation");
    loop->drain();
    EXPECT_EQ(nav->topViewController()->className(), "Other");
}

TEST_F(NavigationTest, SectionUrlAndPushHelpers) {
    // The net id is added as a last path component. Without a net id the expected URL just ends in
    // the slash.
    EXPECT_EQ(root->getSectionURLRequest(platform::UrlRequest(platform::Url("http://h/6.0/sections")))->url.absoluteString(),
              "http://h/6.0/sections/" + ZVUtilities::getNetId().value_or(""));
    EXPECT_EQ(root->getSectionURLRequest(std::nullopt), std::nullopt);

    auto screen = std::make_shared<TestScreen>("Pushed");
    root->pushViewController(screen);
    // Pushing a screen that is already on the stack, or a null one, changes nothing, so root and
    // Pushed make two.
    root->pushViewController(screen);
    root->pushViewController(nullptr);
    loop->drain();
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_TRUE(screen->navigationAlreadyHasViewController(screen.get()));
    EXPECT_FALSE(screen->navigationAlreadyHasViewController(nullptr));

    auto only = std::make_shared<TestScreen>("Only");
    // Unlike a push, this replaces the whole stack, root included.
    root->setViewController(only);
    loop->drain();
    EXPECT_EQ(stackNames(), (std::vector<std::string>{"Only"}));
}

}  // namespace

namespace {

TEST_F(NavigationTest, TheModalGeneralPageOpensLinksInANewScreenOnlyForAbout) {
    auto window = std::make_shared<platform::Window>(platform::Rect(0, 0, 768, 1024));
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    for (const char* title : {"About", "Terms"}) {
        root->loadViewControllerWithURLString("http://127.0.0.1:8089/6.0/page/about", title);
        loop->drain();
        // The page is presented inside its own navigation controller. The cast also gives null
        // when nothing is presented, so the assertion below covers both cases.
        auto* wrapper = dynamic_cast<platform::NavigationController*>(nav->presentedViewController());
        ASSERT_NE(wrapper, nullptr) << title;
        EXPECT_EQ(wrapper->modalPresentationStyle(), platform::ModalPresentationStyle::FormSheet);
        auto* general = dynamic_cast<ZVGeneralViewController*>(wrapper->topViewController());
        ASSERT_NE(general, nullptr);
        EXPECT_EQ(general->openLinkInNewVC(), std::string(title) == "About");
        EXPECT_EQ(general->title(), title);
        ASSERT_NE(general->webView, nullptr);
        EXPECT_EQ(general->webView->request().url.absoluteString(), "http://127.0.0.1:8089/6.0/page/about");
        // Dismissed before the next title, so that the next round finds its own page. The raw
        // pointers above are not used after this.
        nav->dismissViewController(false);
        loop->drain();
    }
    // Offline, the same call presents no page and shows a single alert, recognised by its tag.
    setOffline();
    root->loadViewControllerWithURLString("http://127.0.0.1:8089/6.0/page/about", "About");
    loop->drain();
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(platform::AlertView::visibleAlerts()[0]->tag(), 8);
}

}  // namespace
