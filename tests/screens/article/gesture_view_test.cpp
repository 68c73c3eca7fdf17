// The root view of the paged screens: its six recognisers, the swipes removed alone, taps noted
// for the redirect rule and handed to the screen, the pan's recogniser delegate, and the toolbar
// pages following the view's touches.

#include "article_fixture.h"

#include "screens/ZVCustomWebPage.h"
#include "screens/ZVGestureRecognizerView.h"

namespace {

// Counts the pans that reach the screen and overrides nothing else, so the tap location checked
// further down is set by the base class's own handling.
class TouchedScreen : public ZVGestureViewController {
public:
    void pan(platform::GestureRecognizer&) override { ++pans; }
    int pans = 0;
};

}  // namespace

TEST_F(ArticleTest, TheGestureViewRegistersOneSetOfSixAndRemovesTheSwipesAlone) {
    auto screen = std::make_shared<TouchedScreen>();
    ZVGestureRecognizerView view(platform::Rect(0, 0, 300, 400));
    view.registerGesture();
    EXPECT_EQ(view.panGesture()->delegate(), nullptr) << "no screen yet: the pan has no recogniser delegate";
    // Setting the screen does not touch recognisers that already exist. The pan takes its delegate
    // inside registerGesture, so a screen set later needs another registration.
    view.setDelegate(screen.get());
    EXPECT_EQ(view.panGesture()->delegate(), nullptr) << "until the next registration";
    view.registerGesture();
    EXPECT_EQ(view.gestureRecognizers().size(), 6u) << "registering again leaves one set";
    EXPECT_EQ(view.panGesture()->delegate(), static_cast<platform::GestureRecognizerDelegate*>(screen.get()));
    EXPECT_EQ(view.pinchGesture()->numberOfTapsRequired(), 4);
    for (const auto& recognizer : view.gestureRecognizers())
        EXPECT_FALSE(recognizer->cancelsTouchesInView()) << recognizer->className() << " only watches";
    EXPECT_TRUE(view.shouldRecognizeSimultaneously(*view.tapGesture(), *view.panGesture()));

    // A tap is noted for the redirect rule and its place handed to the screen; a pan is forwarded.
    auto& app = ZVUtilities::getAppDelegate();
    // The flag lives in the app delegate, outside the view, so it is cleared first. Otherwise a
    // true left by earlier code would pass for this tap.
    app.setViewTapped(false);
    EXPECT_TRUE(view.tapGesture()->fireTap(platform::Point{30, 40}));
    EXPECT_TRUE(app.viewTapped());
    EXPECT_EQ(screen->location.x, 30);
    EXPECT_EQ(screen->location.y, 40);
    // Only a lower bound is checked on the pan count, so a drag forwarded in several steps passes
    // as well as one forwarded once.
    EXPECT_TRUE(view.panGesture()->firePan(platform::Point{10, 10}, platform::Point{200, 10}));
    EXPECT_GT(screen->pans, 0);

    int lefts = 0;
    // The block writes to the local counter by reference, so the observer has to be removed before
    // this test returns.
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        ZVLeftSwipNotification, nullptr, [&](const platform::Notification&) { ++lefts; });
    // The swipe is fired before disableGesture, because leftGesture() is null afterwards. Six
    // recognisers less the two swipes leaves the four counted below.
    view.leftGesture()->fireSwipe(platform::SwipeDirectionLeft);
    EXPECT_EQ(lefts, 1);
    view.disableGesture();
    EXPECT_EQ(view.leftGesture(), nullptr);
    EXPECT_EQ(view.rightGesture(), nullptr);
    EXPECT_EQ(view.gestureRecognizers().size(), 4u);
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    view.removeGesture();
    EXPECT_TRUE(view.gestureRecognizers().empty());
}

TEST_F(ArticleTest, TheToolbarPagesFollowTheRootViewsTouches) {
    auto& model = ZVDataSourceManager::sharedInstance();
    auto top = std::make_shared<ZVCustomWebPage>(platform::Rect(0, 0, 300, 44));
    auto bottom = std::make_shared<ZVCustomWebPage>(platform::Rect(0, 0, 300, 44));
    model.setToolBarWebPageView(top);
    model.setBottomToolBarView(bottom);
    ZVGestureRecognizerView view(platform::Rect(0, 0, 300, 400));
    // Both pages are checked in both directions, so a page that merely started out disabled or
    // enabled cannot satisfy the test.
    view.setUserInteractionEnabled(false);
    EXPECT_FALSE(top->isUserInteractionEnabled());
    EXPECT_FALSE(bottom->isUserInteractionEnabled());
    view.setUserInteractionEnabled(true);
    EXPECT_TRUE(top->isUserInteractionEnabled());
    EXPECT_TRUE(bottom->isUserInteractionEnabled());
}
