/*
 * Drives the paged screens through swipes, the page flipper, page dots and the horizontal pager,
 * and through back navigation and rotation. Category_AnimationType picks the mechanism (1 flipper,
 * 2 swipes, 3 horizontal pager) and is set before the screen is built. Whichever is used, the
 * outcome is read from the same state: the centre index and the previous, current and next slots,
 * which must hold neighbouring indexes. Swipes and back finish when the loop is drained, while
 * jumps by the dots also need virtual time to advance.
 */
#include "home_fixture.h"

#include "core/ZVConstants.h"
#include "platform/ui/Animation.h"
#include "media/AFKPageFlipper.h"
#include "support/FlipDrag.h"
#include "media/ESHorizontalBrowserView.h"
#include "screens/ZVGestureRecognizerView.h"
#include "screens/ZVPageCountView.h"
#include "templates/ZVScreenServices.h"

namespace {

using Json = platform::Json;

// A screen the home screen is pushed over.
class LowerScreen : public ZVViewController {
public:
    std::string className() const override { return "LowerScreen"; }
    // back() depends on this answer of the screen below: true lets it pop at once, false makes it
    // wait until that screen has rendered.
    bool isCurrentPageIsLoaded() const override { return loaded; }
    bool loaded = false;
};

}  // namespace

TEST_F(HomeTest, SwipesPageOneStepAtATimeWithinTheCategories) {
    // Nine categories at four a page give three pages, with the indexes 0 to 2.
    fillModel(9, Json{{"objCnt", "4"}, {"paging", "true"}});
    auto screen = makeHome();
    auto* gestures = dynamic_cast<ZVGestureRecognizerView*>(&screen->view());
    ASSERT_NE(gestures, nullptr);
    EXPECT_EQ(gestures->leftSwipe(), nullptr) << "no recogniser before the screen appears";
    screen->viewWillAppear(false);
    ASSERT_NE(gestures->leftSwipe(), nullptr);
    // The recogniser is fetched for each swipe and not kept, because it exists only between
    // viewWillAppear and viewWillDisappear.
    auto swipeLeft = [&] { gestures->leftSwipe()->fireSwipe(platform::SwipeDirectionLeft); };
    auto swipeRight = [&] { gestures->rightSwipe()->fireSwipe(platform::SwipeDirectionRight); };
    swipeLeft();
    EXPECT_EQ(screen->mCenterIndex, 0) << "the move runs on the next turn";
    loop->drain();
    expectSlotsAround(*screen, 1);
    ASSERT_FALSE(platform::Animations::records().empty());
    EXPECT_EQ(platform::Animations::records().back().name, "Next");
    EXPECT_EQ(platform::Animations::records().back().duration, 0.25);
    swipeLeft();
    loop->drain();
    expectSlotsAround(*screen, 2);
    EXPECT_EQ(screen->nextArticleView(), nullptr) << "three pages: none after the last";
    swipeLeft();
    loop->drain();
    // The third swipe comes on the last page and is dropped, so the centre stays at 2 instead of
    // reaching an index without a page.
    EXPECT_EQ(screen->mCenterIndex, 2);
    swipeRight();
    loop->drain();
    expectSlotsAround(*screen, 1);
    EXPECT_NE(web(screen->currentArticleView()).pageHTML().find("\"c5\""), std::string::npos);
    // A tap hands its place to the screen.
    gestures->tap()->fireTap(platform::Point{30, 40});
    EXPECT_EQ(screen->location.x, 30);
    EXPECT_EQ(screen->location.y, 40);
    screen->viewWillDisappear(false);
    EXPECT_EQ(gestures->leftSwipe(), nullptr);
}

TEST_F(HomeTest, ATemplateThatDoesNotPageIgnoresLeftSwipes) {
    // Three pages exist here as in the test above, but the paging attribute is absent; that, and
    // not a lack of pages, keeps the centre at 0.
    fillModel(9, Json{{"objCnt", "4"}});
    auto screen = makeHome();
    screen->viewWillAppear(false);
    // The notification is posted directly, so the check covers the screen's reaction to it and
    // needs no recogniser.
    platform::NotificationCenter::defaultCenter().postNotificationName(ZVLeftSwipNotification);
    loop->drain();
    EXPECT_EQ(screen->mCenterIndex, 0);
}

TEST_F(HomeTest, ThePageFlipperTurnsThroughTheSlots) {
    // Type 1 places the page views in a flipper, which has the screen as its data source.
    setSettings(Json{{"Category_AnimationType", "1"}});
    fillModel(12, Json{{"objCnt", "4"}});
    auto screen = makeHome();
    AFKPageFlipper* flipper = screen->pageFlipper();
    ASSERT_NE(flipper, nullptr);
    EXPECT_EQ(flipper->dataSource(), screen.get());
    EXPECT_EQ(flipper->numberOfPages(), 3);
    // flipByDrag returns whether a turn took place. With pages 0 to 2, two forward drags succeed
    // and the third must return false.
    ASSERT_TRUE(zvtest::flipByDrag(*loop, *flipper, AFKPageFlipper::kForward));
    expectSlotsAround(*screen, 1);
    EXPECT_EQ(screen->currentArticleView()->superview(), flipper);
    ASSERT_TRUE(zvtest::flipByDrag(*loop, *flipper, AFKPageFlipper::kForward));
    expectSlotsAround(*screen, 2);
    EXPECT_FALSE(zvtest::flipByDrag(*loop, *flipper, AFKPageFlipper::kForward)) << "no turn past the last page";
    ASSERT_TRUE(zvtest::flipByDrag(*loop, *flipper, AFKPageFlipper::kBackward));
    expectSlotsAround(*screen, 1);
}

TEST_F(HomeTest, AFlipEndingOnAViewOfTheWrongIndexChangesNothing) {
    setSettings(Json{{"Category_AnimationType", "1"}});
    fillModel(12, Json{{"objCnt", "4"}});
    auto screen = makeHome();
    ZVNewsArticleView* current = screen->currentArticleView();
    ZVNewsArticleView* next = screen->nextArticleView();
    // At centre 0 the next slot should hold index 1. With 5 it fits neither neighbour, and
    // accepting it as the new current page would break the rule that the slots hold centre − 1,
    // centre and centre + 1. The end of the animation is then reported by hand.
    next->index = 5;
    screen->animationDidStop("", false, nullptr);
    EXPECT_EQ(screen->mCenterIndex, 0);
    EXPECT_EQ(screen->currentArticleView(), current);
    EXPECT_EQ(screen->nextArticleView(), next);
}

TEST_F(HomeTest, PageDotsJumpToTheirPageButNotToThePageShown) {
    setSettings(Json{{"Category_AnimationType", "1"}, {"pageCountInfo", {{"countType", 1}}}});
    // Sixteen categories give pages 0 to 3, so a jump from 0 to 3 goes past the one neighbour
    // already built and the slots have to be filled anew.
    fillModel(16, Json{{"objCnt", "4"}});
    auto screen = makeHome();
    ASSERT_TRUE(screen->pageController);
    ZVNewsArticleView* current = screen->currentArticleView();
    // Choosing the dot of the page already shown must start no flip: the same view stays current
    // and the flipper's mark for a page control turn stays unset.
    screen->controllerDidSelectedAtIndex(*screen->pageController, 0);
    EXPECT_EQ(screen->currentArticleView(), current) << "direction 2: no animation";
    EXPECT_FALSE(screen->pageFlipper()->isPageControlSet());
    screen->controllerDidSelectedAtIndex(*screen->pageController, 3);
    // The jump is a one-shot animation, so the clock runs through its delay, its duration and the
    // clean-up before the slots are checked.
    loop->advance(AFKPageFlipper::kOneShotDelay + AFKPageFlipper::kOneShotDuration + AFKPageFlipper::kCleanupDelay);
    expectSlotsAround(*screen, 3);
    EXPECT_EQ(screen->pageController->selectedPageIndex, 3);
    screen->controllerDidSelectedAtIndex(*screen->pageController, 1);
    loop->advance(AFKPageFlipper::kOneShotDelay + AFKPageFlipper::kOneShotDuration + AFKPageFlipper::kCleanupDelay);
    expectSlotsAround(*screen, 1);
}

TEST_F(HomeTest, ACounterFollowsEveryPageChange) {
    // countType 2 gives a text counter in place of the dots, and the four numbers become its
    // frame.
    setSettings(Json{{"Category_AnimationType", "1"},
                     {"pageCountInfo", {{"countType", 2}, {"xOffset", 10}, {"yOffset", 20}, {"width", 80}, {"height", 30}}}});
    fillModel(12, Json{{"objCnt", "4"}});
    auto screen = makeHome();
    ASSERT_TRUE(screen->pageCounter);
    EXPECT_EQ(screen->pageController, nullptr);
    EXPECT_EQ(screen->pageCounter->frame(), platform::Rect(10, 20, 80, 30));
    // The text counts from one while the centre index counts from zero, so centre 0 of three pages
    // reads "1 of 3".
    EXPECT_EQ(screen->pageCounter->text(), "1 of 3");
    zvtest::flipByDrag(*loop, *screen->pageFlipper(), AFKPageFlipper::kForward);
    EXPECT_EQ(screen->pageCounter->text(), "2 of 3");
}

TEST_F(HomeTest, NoIndicatorWithoutItsSettingOrOnAnArticleScreen) {
    fillModel(12, Json{{"objCnt", "4"}});
    // The fixture's settings hold no pageCountInfo, so having three pages is not enough to bring
    // up an indicator.
    auto screen = makeHome();
    EXPECT_FALSE(screen->pageController);
    EXPECT_FALSE(screen->pageCounter);
    class ArticleScreen : public ZVGestureViewController {
    public:
        ZVScreenKind screenKind() const override { return ZVScreenKind::Article; }
    };
    // The setting now asks for dots, which leaves the screen kind as the reason why
    // addPageControls() adds none. The same arguments passed to addPageControlForArticlePage() do
    // create them.
    setSettings(Json{{"pageCountInfo", {{"countType", 1}}}});
    auto article = std::make_shared<ArticleScreen>();
    article->view();
    article->addPageControls(5, 0);
    EXPECT_FALSE(article->pageController);
    article->addPageControlForArticlePage(5, 0);
    EXPECT_TRUE(article->pageController);
}

TEST_F(HomeTest, BackOnTheFirstPageGoesBackUnlessTheNetworkIdKeepsIt) {
    setSettings(Json{{"Category_AnimationType", "1"}});
    fillModel(8, Json{{"objCnt", "4"}});
    auto nav = std::make_shared<platform::NavigationController>();
    auto lower = std::make_shared<LowerScreen>();
    // With its page loaded, the lower screen does not hold up the pop; the next test covers the
    // other path.
    lower->loaded = true;
    nav->pushViewController(lower, false);
    auto screen = makeHome();
    nav->pushViewController(screen, false);
    loop->drain();
    {
        // The bundle lasts for this block. Under its network id a backward drag on page 0 leaves
        // both screens on the stack; after the block the same drag pops the upper one. flipByDrag
        // is false both times, since going back is no page turn.
        TemporaryBundle bundle(std::map<std::string, std::string>{{"netId", "40343"}});
        EXPECT_FALSE(zvtest::flipByDrag(*loop, *screen->pageFlipper(), AFKPageFlipper::kBackward));
        loop->drain();
        EXPECT_EQ(nav->viewControllers().size(), 2u);
    }
    EXPECT_FALSE(zvtest::flipByDrag(*loop, *screen->pageFlipper(), AFKPageFlipper::kBackward));
    loop->drain();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(HomeTest, BackWaitsForTheScreenBelowToRenderItsPage) {
    fillModel(4);
    auto nav = std::make_shared<platform::NavigationController>();
    ZVUtilities::getAppDelegate().setNavController(nav);
    auto lower = std::make_shared<LowerScreen>();
    nav->pushViewController(lower, false);
    auto screen = makeHome();
    nav->pushViewController(screen, false);
    loop->drain();
    // The lower screen reports its page as not loaded, so nothing is popped yet. Instead that
    // screen is marked as being waited for and this one stops taking touches until the
    // notification arrives.
    screen->back();
    loop->drain();
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_TRUE(lower->isPreviousPageLoading);
    EXPECT_FALSE(screen->view().isUserInteractionEnabled());
    platform::NotificationCenter::defaultCenter().postNotificationName(KPreviousPageDidCompleteRendering);
    loop->drain();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    // The observation ended with the pop: a second notice pops nothing more.
    platform::NotificationCenter::defaultCenter().postNotificationName(KPreviousPageDidCompleteRendering);
    loop->drain();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(HomeTest, BackOnTheRootScreenDoesNothingButTellsTheOpener) {
    fillModel(4);
    auto opener = std::make_shared<OpenerScreen>();
    auto nav = std::make_shared<platform::NavigationController>();
    auto screen = makeHome();
    screen->setDelegate(opener.get());
    nav->pushViewController(screen, false);
    // There is no screen below to return to, yet the opener's resetMemberVariable() must still run
    // once.
    screen->back();
    loop->drain();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(opener->resets, 1);
}

namespace {

// A list of allowed orientations, as a template may give it, and the bit mask it must produce.
struct MaskCase {
    Json allowed;
    unsigned mask;
};

}  // namespace

TEST_F(HomeTest, OrientationMasks) {
    // The masks combine: portrait gives 6, landscape 24 and both together 6 + 24 = 30. Letter case
    // does not matter. An empty list or a null value falls back to 2, which is one bit of the
    // portrait mask.
    const MaskCase lists[] = {{Json::array({"Portrait", "LANDSCAPE"}), 30u},
                              {Json::array({"landscape"}), 24u},
                              {Json::array({"LandScape"}), 24u},
                              {Json::array({"portrait"}), 6u},
                              {Json::array(), 2u},
                              {Json(), 2u}};
    for (const auto& c : lists) EXPECT_EQ(ZVGestureViewController::maskForAllowedOrientations(c.allowed), c.mask) << c.allowed;
    // The numeric app setting leads to the same masks: 1 for both, 2 for portrait, 3 for
    // landscape. Values outside that range, here 0 and 9, fall back to 2.
    const std::pair<int, unsigned> settings[] = {{1, 30u}, {2, 6u}, {3, 24u}, {0, 2u}, {9, 2u}};
    for (const auto& [setting, mask] : settings)
        EXPECT_EQ(ZVGestureViewController::maskForSupportedOrientationSetting(setting), mask) << setting;
}

TEST_F(HomeTest, AForcedOrientationComesFromThePageAndIsRemembered) {
    fillModel(4);
    auto screen = makeHome();
    // The app setting gives 6 for portrait, so the 24 found later has to come from the page.
    setSettings(Json{{"orientation", "portrait"}});
    EXPECT_EQ(screen->supportedInterfaceOrientations(), 6u);
    TemporaryBundle bundle(std::map<std::string, std::string>{{"ForcedInterfaceOrientation", "YES"}});
    // The mask is worked out from the HTML that the page returns at the time of the call, so a
    // changed answer changes the result without a new load.
    web(screen->currentArticleView())
        .setScriptAnswer("document.documentElement.outerHTML",
                         "<html><script>oIP.registerSettings('{\"orientation\":{\"allowedOrientations\":[\"LANDSCAPE\"]}}');"
                         "</script></html>");
    EXPECT_EQ(screen->supportedInterfaceOrientations(), 24u);
    // The forced mask is kept both in the screen and in the user defaults.
    EXPECT_EQ(screen->supportedOrientationMask, 24u);
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults().integerForKey("supportedOrientationsMask"), 24);
    web(screen->currentArticleView()).setScriptAnswer("document.documentElement.outerHTML", "<html></html>");
    EXPECT_EQ(screen->supportedInterfaceOrientations(), 6u) << "no orientation settings: the app setting decides";
}

TEST_F(HomeTest, RotationReLaysThePagesAroundTheFirstCategoryShown) {
    setSettings(Json{{"Category_AnimationType", "2"}});
    // With objCnt the page index would stay at 2 after the rotation; the pair 4 and 6 is what
    // makes it change.
    fillModel(10, Json{{"pObjCnt", "4"}, {"lObjCnt", "6"}, {"objCnt", "1"}});
    auto screen = makeHome();
    screen->moveToNextArticles();
    screen->moveToNextArticles();
    loop->drain();
    expectSlotsAround(*screen, 2);
    ZVUtilities::getAppDelegate().setDeviceOrientaion(3);
    // Portrait page 2 starts at position 2 × 4 = 8, which is c9. In landscape 8 ÷ 6 gives page 1,
    // holding c7 to c10, so c9 stays in view. The slots are already right when the call returns,
    // without a drain.
    screen->relignThePageControl();
    expectSlotsAround(*screen, 1);
    // The pages are refilled in place for the new orientation.
    const auto& scripts = web(screen->currentArticleView()).scriptHistory();
    ASSERT_FALSE(scripts.empty());
    // The last script run in the page must be the refill, and c7 is the first category of
    // landscape page 1.
    EXPECT_EQ(scripts.back().rfind("_callback([", 0), 0u) << scripts.back();
    EXPECT_NE(scripts.back().find("\"c7\""), std::string::npos);
}

TEST_F(HomeTest, CentreIndexesAboveAByteStayWhole) {
    fillModel(1000, Json{{"objCnt", "1"}});
    auto screen = makeHome();
    // 200 is above 127, the largest value of a signed byte, where it would turn into −56. The
    // neighbours 199 and 201 are checked along with it.
    screen->updatePageIndexWithCenterIndex(200);
    expectSlotsAround(*screen, 200);
}

// Thirteen pages: every swipe turns exactly one page, from each page in both directions, and one
// past either end changes nothing. The page put on top of the pager is the page of the centre,
// holding that page's categories.
TEST_F(HomeTest, EachSwipeTurnsOnePageAndShowsThatPage) {
    // 50 ÷ 4 rounds up to 13 pages, the last one holding c49 and c50.
    fillModel(50, Json{{"objCnt", "4"}, {"paging", "true"}});
    auto screen = makeHome();
    screen->viewWillAppear(false);
    auto* gestures = dynamic_cast<ZVGestureRecognizerView*>(&screen->view());
    ASSERT_NE(gestures, nullptr);
    ASSERT_EQ(screen->categoriesCount(), 13u);
    auto topPage = [&]() -> ZVNewsArticleView* {
        const auto& pages = screen->containerView->subviews();
        // Later subviews lie on top of earlier ones, so the search starts at the end; the cast
        // passes over views that are not pages.
        for (auto it = pages.rbegin(); it != pages.rend(); ++it)
            if (auto* page = dynamic_cast<ZVNewsArticleView*>(it->get())) return page;
        return nullptr;
    };
    // Right indexes do not prove that the right view is in front or filled, so both are checked as
    // well. Page p starts with category 4p + 1, for example c49 on page 12. A failed ASSERT leaves
    // just this lambda, and the remaining steps still run.
    auto expectShown = [&](int64_t page) {
        SCOPED_TRACE("page " + std::to_string(page));
        expectSlotsAround(*screen, page);
        ASSERT_EQ(topPage(), screen->currentArticleView()) << "another page view is on top";
        const std::string html = web(topPage()).pageHTML();
        EXPECT_NE(html.find("\"c" + std::to_string(4 * page + 1) + "\""), std::string::npos) << html;
    };
    // A swipe and the page expected after it; for a swipe past either end that is the page already
    // shown.
    struct Step {
        platform::SwipeDirection direction;
        int64_t to;
    };
    std::vector<Step> steps;
    // Twelve left swipes reach page 12 and one more stays there; twelve right swipes return to
    // page 0 and one more stays there too.
    for (int64_t page = 1; page <= 12; ++page) steps.push_back({platform::SwipeDirectionLeft, page});
    steps.push_back({platform::SwipeDirectionLeft, 12});
    for (int64_t page = 11; page >= 0; --page) steps.push_back({platform::SwipeDirectionRight, page});
    steps.push_back({platform::SwipeDirectionRight, 0});
    // Back and forth in the middle, where both neighbours exist.
    for (int64_t page : {1, 2, 1, 2, 3, 2}) {
        // The last stored step tells where the previous swipe ends, so the direction follows from
        // the targets: 0 to 1 is a left swipe, 2 back to 1 a right one.
        const auto direction = page > steps.back().to ? platform::SwipeDirectionLeft : platform::SwipeDirectionRight;
        steps.push_back({direction, page});
    }
    expectShown(0);
    for (const Step& step : steps) {
        if (step.direction == platform::SwipeDirectionLeft) gestures->leftSwipe()->fireSwipe(step.direction);
        else gestures->rightSwipe()->fireSwipe(step.direction);
        loop->drain();
        expectShown(step.to);
    }
}

TEST_F(HomeTest, TheHorizontalPagerPagesTheHomeScreenAndTheDotsFollow) {
    setSettings(Json{{"Category_AnimationType", "3"}, {"pageCountInfo", Json{{"countType", "1"}}}});
    fillModel(10, Json{{"objCnt", "4"}});
    auto screen = makeHome();
    ESHorizontalBrowserView* pager = screen->mHorizontalBrowserView.get();
    ASSERT_NE(pager, nullptr);
    EXPECT_EQ(pager->tag(), 1000);
    EXPECT_EQ(pager->superview(), screen->containerView.get());
    ASSERT_NE(screen->pageController, nullptr);
    EXPECT_EQ(screen->pageController->view().superview(), screen->containerView.get());
    // The current slot must be the pager's own view for index 0, so that screen and pager work on
    // the same object.
    ASSERT_EQ(screen->currentArticleView(), pager->viewAtIndex(0));
    EXPECT_NE(web(screen->currentArticleView()).pageHTML().find("\"c1\""), std::string::npos);

    // The current page's report still ends the launch.
    web(screen->currentArticleView()).simulatePageLoad("http://appsurl/finished", platform::NavigationType::Other);
    loop->drain();
    EXPECT_EQ(pushes, 1);

    // Its neighbour is filled a moment later; once it has rendered, a swipe shows it.
    loop->advance(ESHorizontalBrowserView::kNeighbourFillDelay);
    auto* second = dynamic_cast<ZVNewsArticleView*>(pager->viewAtIndex(1));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(web(second).pageHTML().find("\"c5\""), std::string::npos);
    web(second).simulatePageLoad("http://appsurl/finished", platform::NavigationType::Other);
    loop->drain();
    const double width = pager->scrollView().bounds().width();
    // A drag of one page width brings index 1 into view, after which the centre, the current slot
    // and the selected dot must all follow the pager.
    pager->scrollView().simulateDrag({width, 0});
    loop->drain();
    EXPECT_EQ(screen->mCenterIndex, 1);
    EXPECT_EQ(screen->currentArticleView(), second);
    EXPECT_EQ(screen->pageController->selectedPageIndex, 1);
    // Ten categories at four a page make three pages, so page 1 has a neighbour on either side.
    EXPECT_EQ(indexOf(screen->previousArticleView()), 0);
    EXPECT_EQ(indexOf(screen->nextArticleView()), 2);

    // Leaving the screen lets go of the pager.
    std::weak_ptr<ESHorizontalBrowserView> kept = screen->mHorizontalBrowserView;
    screen->viewDidUnload();
    EXPECT_EQ(screen->mHorizontalBrowserView, nullptr);
    EXPECT_TRUE(kept.expired() || kept.lock()->hbDelegate() == nullptr);
}
