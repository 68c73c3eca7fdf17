// The home screen with the slideshow before its category pages: the slideshow is page 0, swipes
// move to the first category page and back, the launch waits for the page beside the slideshow,
// and a tap on the slideshow stops it.

#include "home_fixture.h"

#include "screens/ZVSplashController.h"
#include "screens/ZVGestureRecognizerView.h"

namespace {

// Drives the home screen through its own gesture recognizers, once with a slideshow and once
// without. SetUp selects image view type 0, which gives the screen a splash controller; type 2
// gives none. The type has to be set before makeHome, because the tests look at what the new
// screen was built with. Events are followed by a drain of the loop, and the checks read the state
// after it.
struct HomeSlideshowTest : HomeTest {
    void SetUp() override {
        HomeTest::SetUp();
        ZVUtilities::getAppDelegate().setImageViewControllerType(0);
    }
};

TEST_F(HomeSlideshowTest, TheSlideshowIsPageZeroAndSwipesReachTheCategoryPagesAndComeBack) {
    fillModel(4, Json{{"objCnt", "2"}, {"paging", "true"}});
    auto screen = makeHome();
    ASSERT_NE(screen->splashViewController(), nullptr);
    auto splash = screen->splashViewController()->splashView;
    EXPECT_EQ(splash->superview(), screen->containerView.get());
    EXPECT_EQ(splash->frame().size, screen->containerView->bounds().size);
    EXPECT_TRUE(screen->isSlideshowShown());
    // The slideshow fills the centre slot without being an article view, so the slot's article is
    // null and the first category moves from index 0 to index 1.
    EXPECT_EQ(screen->currentArticleView(), nullptr);

    // The launch waits for the first category page, which stands beside the slideshow.
    ASSERT_NE(screen->nextArticleView(), nullptr);
    EXPECT_EQ(indexOf(screen->nextArticleView()), 1);
    screen->webviewFinishLoadThroughCallback(&web(screen->nextArticleView()));
    loop->drain();
    EXPECT_EQ(pushes, 1);

    auto* gestures = dynamic_cast<ZVGestureRecognizerView*>(&screen->view());
    screen->viewWillAppear(false);
    gestures->leftSwipe()->fireSwipe(platform::SwipeDirectionLeft);
    loop->drain();
    expectSlotsAround(*screen, 1);
    EXPECT_FALSE(screen->isSlideshowShown());
    // Finding c1 in page 1 shows that the slideshow shifts page indexes but not the categories:
    // page 1 still holds the first one.
    EXPECT_NE(web(screen->currentArticleView()).pageHTML().find("\"c1\""), std::string::npos);

    gestures->rightSwipe()->fireSwipe(platform::SwipeDirectionRight);
    loop->drain();
    EXPECT_EQ(screen->mCenterIndex, 0);
    EXPECT_TRUE(screen->isSlideshowShown());
    // The view captured at the start is attached again, so coming back reuses it instead of
    // building another.
    EXPECT_EQ(splash->superview(), screen->containerView.get());
    EXPECT_EQ(indexOf(screen->nextArticleView()), 1);
    EXPECT_TRUE(screen->slideshowPage().isRestartPending()) << "settled on the slideshow: it restarts 2 s later";
    screen->viewWillDisappear(false);
}

TEST_F(HomeSlideshowTest, ATapOnTheSlideshowStopsItAndOffTheSettingThereIsNone) {
    fillModel(2);
    auto screen = makeHome();
    auto controller = screen->splashViewController();
    ASSERT_NE(controller, nullptr);
    // The timer already runs before the tap, so the later false can only come from stopping it.
    EXPECT_TRUE(controller->isTimerRunning());
    ASSERT_FALSE(controller->splashView->gestureRecognizers().empty());
    auto* tap = dynamic_cast<platform::TapGestureRecognizer*>(controller->splashView->gestureRecognizers().front().get());
    ASSERT_NE(tap, nullptr);
    tap->fireTap(platform::Point{100, 100});
    loop->drain();
    EXPECT_FALSE(controller->isTimerRunning());

    ZVUtilities::getAppDelegate().setImageViewControllerType(2);
    auto plain = makeHome();
    EXPECT_EQ(plain->splashViewController(), nullptr);
    ASSERT_NE(plain->currentArticleView(), nullptr);
    EXPECT_EQ(indexOf(plain->currentArticleView()), 0);
}

}  // namespace
