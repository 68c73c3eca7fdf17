// The busy overlays of the application delegate (wheel looks, preload indicator, article wheel,
// sync icon) and the window services (window and instant-navigation overlays, banner
// placeholder, orientations, reachability, status-bar taps).

#include "ShellUiTest.h"

#include "appshell/ArborNavigationController.h"
#include "appshell/ZVCustomActivityView.h"
#include "appshell/ZVMainWindow.h"
#include "core/ZVUtilities.h"
#include "engagement/InAppBrowserController.h"
#include "media/ALThumbsViewController.h"
#include "media/ZVVideoPlayer.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressView.h"
#include "templates/ZVViewController.h"

#include <cmath>

using namespace platform;
using shelltest::countTagged;

namespace {

// Counts status bar taps and answers landscape for its orientations. Landscape differs from the
// portrait list used in the orientation test, so the result shows whether the screen or the
// Info.plist was asked.
class QuietScreen : public ZVViewController {
public:
    void viewDidLoad() override {}
    void viewWillAppear(bool) override {}
    void viewDidAppear(bool) override {}
    void viewWillDisappear(bool) override {}
    void viewDidDisappear(bool) override {}
    void statusBarTappedAction() override { ++taps; }
    unsigned supportedInterfaceOrientations() const override { return InterfaceOrientationMaskLandscape; }
    int taps = 0;
};

// As screen is handed to nav's constructor, it has to be declared first. The loop is drained once
// the window is up, so no launch work is left to disturb the first check.
struct OverlaysTest : shelltest::ShellUiTest {
    std::shared_ptr<ZVMainWindow> window = std::make_shared<ZVMainWindow>();
    std::shared_ptr<QuietScreen> screen = std::make_shared<QuietScreen>();
    std::shared_ptr<ArborNavigationController> nav = std::make_shared<ArborNavigationController>(screen);

    OverlaysTest() {
        delegate().setWindow(window);
        delegate().setNavController(nav);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        loop->drain();
    }
    // The style is written as a number but the switch as the text "true" or "false", which is the
    // form the settings use for it.
    void wheelSettings(int style, bool enabled = true) {
        setAppSettings(Json{{"customActivityIndicator", style}, {"displayActivityWheel", enabled ? "true" : "false"}});
    }
};

// ---- the wheel -------------------------------------------------------------------------------

TEST_F(OverlaysTest, EachWheelLookIsShownOncePerHostAndRemoved) {
    // Each row adds the wheel twice and expects a single view with tag 12, so the tag is how an
    // existing wheel is recognised. Style 0 depends on the device: a tablet gets the bare
    // indicator, a phone gets it as a plain View.
    struct Case {
        int style;
        DeviceKind device;
        const char* kind;  // class of the tag-12 view
    };
    // Act2 is left out on purpose: the image wheel must pass over the gap and still pick up Act3,
    // which gives two frames.
    addBundleImage("Act1.png", 32, 32);
    addBundleImage("Act3.png", 32, 32);
    for (const Case& c : {Case{0, DeviceKind::Tablet, "ActivityIndicatorView"}, Case{0, DeviceKind::Phone, "View"},
                          Case{1, DeviceKind::Tablet, "ImageView"}, Case{2, DeviceKind::Tablet, "ZVCustomActivityView"}}) {
        SCOPED_TRACE(std::to_string(c.style) + " " + c.kind);
        Application::shared().setDeviceKind(c.device);
        wheelSettings(c.style);
        auto host = std::make_shared<View>(Rect{0, 0, 1024, 600});
        delegate().setActivityViewForView(*host);
        delegate().setActivityViewForView(*host);
        EXPECT_EQ(countTagged(*host, 12), 1);
        View* wheel = host->viewWithTag(12);
        ASSERT_NE(wheel, nullptr);
        EXPECT_EQ(wheel->className(), c.kind);
        if (c.style == 1) {
            auto* images = dynamic_cast<ImageView*>(wheel);
            EXPECT_EQ(images->animationImages().size(), 2u) << "missing frames are skipped";
            EXPECT_TRUE(images->isAnimating());
            // The image keeps its size of 32 by 32 and is centred in the host: (1024 - 32) / 2 =
            // 496 and (600 - 32) / 2 = 284.
            EXPECT_EQ(wheel->frame(), (Rect{496, 284, 32, 32}));
        }
        delegate().removeActivityView(*host);
        EXPECT_EQ(host->viewWithTag(12), nullptr);
        delegate().removeActivityView(*host);  // nothing to remove
    }
}

TEST_F(OverlaysTest, LoadingBoxSitsInTheMiddleOfItsHost) {
    wheelSettings(2);
    auto host = std::make_shared<View>(Rect{0, 0, 1024, 768});
    delegate().displayActivityWheelforView(*host);
    // The box is 150 by 46, so it starts at (1024 - 150) / 2 = 437 and (768 - 46) / 2 = 361.
    EXPECT_EQ(host->viewWithTag(12)->frame(), (Rect{437, 361, 150, 46}));
    // Offsets move it; a half point rounds away from zero.
    auto odd = std::make_shared<View>(Rect{0, 0, 301, 101});
    // Across, (301 - 150) / 2 + 10 = 85.5 becomes 86. Down, (101 - 46) / 2 - 5 = 22.5 becomes 23.
    // The odd host size is chosen to produce the halves.
    delegate().displayActivityWheelForView(*odd, 10, -5);
    EXPECT_EQ(odd->viewWithTag(12)->frame(), (Rect{86, 23, 150, 46}));
}

// The host is placed away from the origin so that the two calls can be told apart. Without offsets
// only its size counts: 400 / 2 - 16 = 184 and 300 / 2 - 16 = 134. With offsets its centre in the
// superview, (300, 250), is taken and (5, 6) added.
TEST_F(OverlaysTest, SystemWheelIsCentredWithoutOffsetsAndFollowsTheHostCentreWithThem) {
    wheelSettings(0);
    auto host = std::make_shared<View>(Rect{100, 100, 400, 300});
    delegate().displayActivityWheelforView(*host);
    EXPECT_EQ(host->viewWithTag(12)->center(), (Point{184, 134}));
    auto other = std::make_shared<View>(Rect{100, 100, 400, 300});
    delegate().displayActivityWheelForView(*other, 5, 6);
    EXPECT_EQ(other->viewWithTag(12)->center(), (Point{305, 256}));
    EXPECT_EQ(other->viewWithTag(12)->autoresizingMask(), 45u);
}

// The switch is read by setActivityViewForView and removeActivityView but not by
// displayActivityWheelforView. A wheel put up by the latter therefore appears with the switch off,
// and removeActivityView then leaves it in place.
TEST_F(OverlaysTest, SwitchedOffWheelChangesNothing) {
    wheelSettings(2, false);
    auto host = std::make_shared<View>(Rect{0, 0, 300, 300});
    delegate().setActivityViewForView(*host);
    EXPECT_EQ(host->viewWithTag(12), nullptr);
    delegate().displayActivityWheelforView(*host);
    delegate().removeActivityView(*host);
    EXPECT_NE(host->viewWithTag(12), nullptr) << "the switch also keeps the wheel";
}

TEST_F(OverlaysTest, LoadingBoxLook) {
    ZVCustomActivityView box({0, 0, 150, 46});
    EXPECT_EQ(box.backgroundColor(), Color::blackColor().withAlpha(0.5));
    EXPECT_FALSE(box.isUserInteractionEnabled());
    EXPECT_EQ(box.cornerRadius(), 7);
    EXPECT_EQ(box.autoresizingMask(), 45u);
    // Spinner and label share a middle line: 14 + 18 / 2 and 12 + 22 / 2 are both 23, half of the
    // box height of 46. Changing one of the heights means moving that part as well.
    EXPECT_EQ(box.spinner->frame(), (Rect{11, 14, 18, 18}));
    EXPECT_TRUE(box.spinner->isAnimating());
    EXPECT_EQ(box.messageLabel->text(), "Loading...");
    EXPECT_EQ(box.messageLabel->frame(), (Rect{34, 12, 100, 22}));
}

// ---- the preload indicator -------------------------------------------------------------------

TEST_F(OverlaysTest, PreloadIndicatorShowsOnlyWhenAskedAndOnTheDownloadOverlayWhenThereIsOne) {
    auto host = std::make_shared<View>(Rect{0, 0, 768, 1024});
    // Whether the indicator is shown is a text argument, and "false" builds it without adding it
    // to the host. The host must stay empty so that the next call's single subview can only be its
    // own.
    delegate().addCustomPreloadIndicatorToView(*host, {10, 200, 300, 6}, "Loading", "false", "#FF0000", 0.5f);
    EXPECT_EQ(host->subviews().size(), 0u) << "built but not shown";

    delegate().addCustomPreloadIndicatorToView(*host, {10, 200, 300, 6}, "Loading", "true", "#FF0000", 0.5f);
    ASSERT_EQ(host->subviews().size(), 1u);
    auto container = host->subviews().front();
    EXPECT_EQ(container->tag(), 12);
    EXPECT_EQ(container->frame(), (Rect{10, 200, 300, 46}));
    // The bar is read by position, second in the container, so the number of subviews is asserted
    // before indexing.
    ASSERT_EQ(container->subviews().size(), 2u);
    auto* bar = dynamic_cast<ProgressView*>(container->subviews()[1].get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->progressTintColor(), Color::rgba(1, 0, 0));
    EXPECT_DOUBLE_EQ(bar->alpha(), 0.5);

    // A view with tag 4356 in the navigation view redirects the indicator: it is added last to the
    // navigation view itself, and the host keeps only the one from the call before.
    auto overlay = std::make_shared<View>(Rect{0, 0, 10, 10});
    overlay->setTag(4356);
    nav->view().addSubview(overlay);
    delegate().addCustomPreloadIndicatorToView(*host, {0, 0, 300, 6}, "", "true", "", 1.0f);
    auto onNav = nav->view().subviews().back();
    EXPECT_EQ(onNav->tag(), 12);
    // The bar is 6 high, so the container is 6 + 10 = 16. With a message the same bar gave a
    // container of 46.
    EXPECT_EQ(onNav->frame().size.height, 16) << "bar bottom plus 10 without a message";
    EXPECT_EQ(host->subviews().size(), 1u);
}

// A bar 2 high is scaled by 6 / 2 = 3. Scaling works about the middle, so the bar would reach from
// -2 to 4; moving it down by 2 makes that 0 to 6, and its top edge stays where it was.
TEST_F(OverlaysTest, ProgressBarIsScaledToTheWantedHeight) {
    ProgressView bar(Rect{0, 0, 200, 2});
    delegate().progressImageOverlay(bar, 6, "", 0.3f);
    EXPECT_EQ(bar.transform().d, 3);
    EXPECT_EQ(bar.transform().ty, 2);
    EXPECT_DOUBLE_EQ(bar.alpha(), 1.0) << "without a tint the alpha is not applied";
}

// ---- article page wheel and sync icon ----------------------------------------------------------

TEST_F(OverlaysTest, ArticlePageWheelIsAddedOnceAndRemoved) {
    auto page = std::make_shared<View>(Rect{0, 0, 200, 100});
    delegate().setActivityViewViewInArticlePage(*page);
    delegate().setActivityViewViewInArticlePage(*page);
    EXPECT_EQ(countTagged(*page, 12), 1);
    // The wheel's centre comes from the page size in the same way as the system wheel without
    // offsets: 200 / 2 - 16 = 84 and 100 / 2 - 16 = 34.
    EXPECT_EQ(page->viewWithTag(12)->center(), (Point{84, 34}));
    delegate().removeActivityViewInArticlePage(*page);
    EXPECT_EQ(page->viewWithTag(12), nullptr);
}

// Without the setting the call adds nothing. With it, repeated starts still leave one icon, found
// by its tag, and a call with false takes the icon off the window together with its animation.
TEST_F(OverlaysTest, SyncIconSpinsOnTheWindowOnlyWhenTheSettingsAskForIt) {
    delegate().runSpinAnimationOnView(true);
    EXPECT_EQ(window->viewWithTag(786), nullptr);

    setAppSettings(Json{{"preloadImagesSyncIcon", "true"}});
    delegate().runSpinAnimationOnView(true);
    delegate().runSpinAnimationOnView(true);
    EXPECT_EQ(countTagged(*window, 786), 1);
    View* icon = window->viewWithTag(786);
    EXPECT_EQ(icon->frame(), (Rect{728, 75, 16, 16}));
    const LayerAnimation* spin = icon->animationForKey("rotationAnimation");
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->keyPath, "transform.rotation.z");
    EXPECT_DOUBLE_EQ(spin->duration, 120);
    EXPECT_TRUE(spin->cumulative);
    delegate().runSpinAnimationOnView(false);
    EXPECT_EQ(window->viewWithTag(786), nullptr);
}

// The alpha reads 0 as soon as the fade starts, since the property holds the final value while the
// animation runs. The child stays in its host until the loop has run the end of the fade, so alpha
// alone does not tell that it is gone.
TEST_F(OverlaysTest, FadedOutViewLeavesItsSuperviewWhenTheFadeEnds) {
    auto host = std::make_shared<View>(Rect{0, 0, 100, 100});
    auto child = std::make_shared<View>(Rect{0, 0, 10, 10});
    host->addSubview(child);
    delegate().removeViewFromSuperViewWithAnimation(child);
    EXPECT_EQ(child->alpha(), 0);
    EXPECT_EQ(child->superview(), host.get());
    loop->drain();
    EXPECT_EQ(child->superview(), nullptr);
}

// ---- window overlays -------------------------------------------------------------------------

TEST_F(OverlaysTest, WindowOverlayIsAddedOnceAndRemovedWithItsSpinner) {
    // Overlay and spinner carry separate tags, 7777 and 7776. A second add must duplicate neither,
    // and the removal has to clear both, or a spinner would be left turning on the window.
    delegate().addOverlayView();
    delegate().addOverlayView();
    EXPECT_EQ(countTagged(*window, 7777), 1);
    EXPECT_EQ(countTagged(*window, 7776), 1);
    View* overlay = window->viewWithTag(7777);
    EXPECT_EQ(overlay->frame(), window->bounds());
    EXPECT_DOUBLE_EQ(overlay->alpha(), 0.6);
    EXPECT_TRUE(dynamic_cast<ActivityIndicatorView*>(window->viewWithTag(7776))->isAnimating());
    delegate().removeOverlayView();
    EXPECT_EQ(window->viewWithTag(7777), nullptr);
    EXPECT_EQ(window->viewWithTag(7776), nullptr);
}

// The enabled setting must be the text "true"; a JSON true shows nothing, and neither do missing
// settings. Without a scope an article gets the overlay and home does not, while a scope naming
// home lets home have it.
TEST_F(OverlaysTest, InstantNavigationOverlayByPageKind) {
    struct Case {
        Json settings;
        std::string kind;
        bool shown;
        // Rows that leave the spinner out expect the white style; only the row with
        // activityIndicator "1" expects gray.
        ActivityIndicatorViewStyle spinner = ActivityIndicatorViewStyle::White;
    };
    const std::vector<Case> cases{
        {Json{{"enabled", "true"}}, "article", true},
        {Json{{"enabled", "true"}}, "home", false},
        {Json{{"enabled", "true"}, {"scope", {"home"}}, {"activityIndicator", "1"}}, "home", true,
         ActivityIndicatorViewStyle::Gray},
        {Json{{"enabled", "false"}}, "article", false},
        {Json{{"enabled", true}}, "article", false},
        {nullptr, "article", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings.dump() + " " + c.kind);
        setAppSettings(Json{{"instantNavigation", c.settings}});
        delegate().isInstantNavigationRequired(c.kind);
        View* overlay = nav->view().viewWithTag(70021);
        ASSERT_EQ(overlay != nullptr, c.shown);
        if (!overlay) continue;
        EXPECT_EQ(nav->view().subviews().back().get(), overlay);
        EXPECT_DOUBLE_EQ(overlay->alpha(), 0.6);
        EXPECT_EQ(overlay->backgroundColor(), Color::whiteColor());
        auto* spinner = dynamic_cast<ActivityIndicatorView*>(overlay->subviews().front().get());
        ASSERT_NE(spinner, nullptr);
        EXPECT_EQ(spinner->style(), c.spinner);
        const Rect frame = ZVUtilities::getMainViewFrame();
        // The spinner is 20 by 20, with its middle at half the width and four fifths of the
        // height. In a main view of 768 by 1024 that puts its corner at 384 - 10 = 374 and 819.2 -
        // 10 = 809.2.
        EXPECT_EQ(spinner->frame(), (Rect{frame.size.width * 0.5 - 10, frame.size.height * 0.8 - 10, 20, 20}));
        // The overlay would otherwise still be found by its tag in the next row, which may expect
        // none.
        overlay->removeFromSuperview();
    }
}

TEST_F(OverlaysTest, BannerPlaceholderIsMadeOnceInTheAdColour) {
    // The colour is set before the first request because that is when the view is made; the second
    // request returns the same object.
    setAppSettings(Json{{"adMob", {{"adBackgroundColor", "#000000"}}}});
    auto placeholder = delegate().getBannerAdPlaceHolderView();
    EXPECT_EQ(delegate().getBannerAdPlaceHolderView(), placeholder);
    EXPECT_EQ(placeholder->backgroundColor(), Color::blackColor());
    EXPECT_EQ(placeholder->autoresizingMask(), unsigned(ViewAutoresizingFlexibleTopMargin));
}

// ---- orientations ----------------------------------------------------------------------------

TEST_F(OverlaysTest, InfoPlistOrientationsGiveTheMask) {
    // The list is matched from the widest case down. All four give the full mask, both landscapes
    // win over portrait, a single landscape side also wins over portrait, and upside down wins
    // over upright. An empty list falls back to portrait.
    struct Case {
        std::vector<std::string> list;
        unsigned mask;
    };
    const std::string L = "UIInterfaceOrientationLandscapeLeft", R = "UIInterfaceOrientationLandscapeRight",
                      P = "UIInterfaceOrientationPortrait", U = "UIInterfaceOrientationPortraitUpsideDown";
    const std::vector<Case> cases{
        {{P, U, L, R}, InterfaceOrientationMaskAll},
        {{L, R, P}, InterfaceOrientationMaskLandscape},
        {{L, P}, InterfaceOrientationMaskLandscapeLeft},
        {{R}, InterfaceOrientationMaskLandscapeRight},
        {{P, U}, InterfaceOrientationMaskPortraitUpsideDown},
        {{P}, InterfaceOrientationMaskPortrait},
        {{}, InterfaceOrientationMaskPortrait},
    };
    for (const Case& c : cases) {
        setInfo("UISupportedInterfaceOrientations", c.list);
        EXPECT_EQ(delegate().getPlistOrientation(), c.mask) << c.list.size();
    }
}

// The answer depends on what is on screen. The plain screen is asked itself and says landscape
// although the Info.plist lists portrait, while a thumbnail viewer on top of the stack or a
// presented video player gives the full mask.
TEST_F(OverlaysTest, ViewersAndPlayersMayTurnEveryWayOtherScreensAnswerThemselves) {
    setInfo("UISupportedInterfaceOrientations", std::vector<std::string>{"UIInterfaceOrientationPortrait"});
    auto& app = Application::shared();
    EXPECT_EQ(delegate().supportedInterfaceOrientationsForWindow(app, window.get()),
              unsigned(InterfaceOrientationMaskLandscape));

    nav->pushViewController(std::make_shared<ALThumbsViewController>(), false);
    EXPECT_EQ(delegate().supportedInterfaceOrientationsForWindow(app, window.get()), unsigned(InterfaceOrientationMaskAll));
    // The viewer has to go before the player is presented, otherwise it could be what yields the
    // full mask in the second check.
    nav->popViewControllerAnimated(false);

    screen->presentViewController(std::make_shared<ZVVideoPlayer>(), false);
    EXPECT_EQ(delegate().supportedInterfaceOrientationsForWindow(app, window.get()), unsigned(InterfaceOrientationMaskAll));
    screen->dismissViewController(false);
    loop->drain();

    // With no navigation controller there is no screen to ask, and the result is portrait, which
    // is also what the list set above gives.
    delegate().setNavController(nullptr);
    EXPECT_EQ(delegate().supportedInterfaceOrientationsForWindow(app, window.get()),
              unsigned(InterfaceOrientationMaskPortrait));
}

// ---- reachability and status bar ---------------------------------------------------------------

TEST_F(OverlaysTest, ReachabilityChangesReachIsReachable) {
    // The status is forced before following starts, so the delegate's first value is already the
    // offline one. Later changes arrive only after checkForChange and a drained loop.
    Reachability::setForcedStatus(NotReachable);
    delegate().startReachability();
    EXPECT_FALSE(delegate().isReachable());
    Reachability::setForcedStatus(ReachableViaCarrierDataNetwork);
    Reachability::sharedReachability().checkForChange();
    loop->drain();
    EXPECT_TRUE(delegate().isReachable());

    // Once following has stopped, isReachable keeps its last value, true, although the network is
    // reported gone. It is a remembered state and not a fresh query.
    delegate().stopReachability();
    Reachability::setForcedStatus(NotReachable);
    Reachability::sharedReachability().checkForChange();
    loop->drain();
    EXPECT_TRUE(delegate().isReachable()) << "no longer followed";
}

// Only the height of the touch changes between the two calls: at 10 the tap reaches the screen, at
// 100 it does not and the count stays at 1.
TEST_F(OverlaysTest, StatusBarTapReachesTheTopTemplateScreen) {
    Touch touch;
    touch.locationInWindow = {300, 10};
    Event event;
    event.touches.push_back(touch);
    delegate().touchesBegan(event.touches, event);
    EXPECT_EQ(screen->taps, 1);
    event.touches.front().locationInWindow = {300, 100};
    delegate().touchesBegan(event.touches, event);
    EXPECT_EQ(screen->taps, 1);
}

}  // namespace
