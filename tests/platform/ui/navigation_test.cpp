// Screens on a window and a navigation stack: the order of the appearance callbacks, animated
// changes ending on a later loop turn, and the stack operations.

#include <gtest/gtest.h>

#include "UiTest.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

using namespace platform;
using uitest::Journal;
using uitest::JournalScreen;

namespace {

// Puts screens on a window, directly or through a navigation controller, changes what is shown,
// and checks which callbacks the screens get and in what order. The screens write to one shared
// journal, which is mostly compared as a whole, so an extra or missing callback fails a test just
// as a wrong order does. An unanimated change is complete when the call returns. An animated one
// stops halfway until the loop is drained, so a test can look at the state before and after its
// end.
struct NavigationTest : uitest::UiTest {
    // Declared before the window and so destroyed after it: screens that the window still holds at
    // teardown write to this journal by reference.
    Journal journal;
    std::shared_ptr<Window> window = std::make_shared<Window>();

    std::shared_ptr<JournalScreen> screen(const std::string& name) { return std::make_shared<JournalScreen>(name, journal); }

    // A visible window whose root is a navigation controller around `root`.
    std::shared_ptr<NavigationController> shownNavigation(std::shared_ptr<ViewController> root) {
        auto nav = std::make_shared<NavigationController>(root);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        // Showing the window has already written the root's own load and appearance entries.
        // Dropping them leaves a test with only what its own change adds.
        journal.clear();
        return nav;
    }
};

TEST_F(NavigationTest, PushAndPopCallAppearanceInThePlatformOrder) {
    auto a = screen("A");
    auto b = screen("B");
    auto nav = shownNavigation(a);

    nav->pushViewController(b, false);
    // B's view is loaded before A hears anything, then both "will" calls come before either "did"
    // call. No drain is needed because the push is not animated.
    EXPECT_EQ(journal, (Journal{"B.load", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear"}));
    EXPECT_EQ(nav->topViewController(), b.get());
    EXPECT_EQ(b->navigationController(), nav.get());
    EXPECT_EQ(b->view().superview(), &nav->contentView());
    // The covered screen's view leaves the view tree, though the screen itself stays on the stack.
    EXPECT_EQ(a->view().superview(), nullptr);

    journal.clear();
    EXPECT_EQ(nav->popViewControllerAnimated(false), b);
    // There is no "A.load" here: A kept its view while it was covered, so coming back only brings
    // the appearance calls.
    EXPECT_EQ(journal, (Journal{"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"}));
    EXPECT_EQ(b->parentViewController(), nullptr);
    EXPECT_EQ(nav->popViewControllerAnimated(false), nullptr) << "the root stays";
}

TEST_F(NavigationTest, FirstShowOfTheWindowLoadsAndShowsTheTopScreenOnly) {
    auto a = screen("A");
    auto b = screen("B");
    auto nav = std::make_shared<NavigationController>(a);
    nav->pushViewController(b, true);  // off screen: no callbacks, no animation
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(nav->isTransitioning());
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    // A is the root but lies covered, so it is not even loaded. B gets its callbacks from the
    // window being shown, not from the earlier push.
    EXPECT_EQ(journal, (Journal{"B.load", "B.willAppear", "B.didAppear"}));
    EXPECT_EQ(Application::shared().keyWindow(), window.get());
}

TEST_F(NavigationTest, AnimatedPushEndsOnALaterTurnThenCallsDidAppearAndCompletion) {
    auto a = screen("A");
    auto b = screen("B");
    auto nav = shownNavigation(a);
    bool completed = false;

    // The callback captures locals by reference, so the loop has to be drained before this body
    // ends.
    nav->pushViewController(b, true, [&] {
        journal.push_back("completion");
        completed = true;
    });
    // The first half of an animated push runs inside the call. Both "did" calls and the completion
    // wait for a later turn.
    EXPECT_EQ(journal, (Journal{"B.load", "A.willDisappear", "B.willAppear"}));
    EXPECT_TRUE(nav->isTransitioning());
    EXPECT_FALSE(completed);
    // An ASSERT, because back() on an empty list in the next lines would be undefined.
    ASSERT_FALSE(Animations::records().empty());
    EXPECT_EQ(Animations::records().back().kind, AnimationRecord::Kind::Navigation);
    EXPECT_EQ(Animations::records().back().name, "push");

    loop->drain();
    EXPECT_EQ(journal, (Journal{"B.load", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear",
                                "completion"}));
    EXPECT_FALSE(nav->isTransitioning());
}

TEST_F(NavigationTest, AChangeDuringAnAnimationFinishesTheRunningOneFirst) {
    auto a = screen("A");
    auto b = screen("B");
    auto c = screen("C");
    auto nav = shownNavigation(a);
    nav->pushViewController(b, true);
    // The loop has not run since the push of B, so that animation is still under way when C
    // arrives.
    nav->pushViewController(c, true);
    // The running push is ended inside the second call: A.didDisappear and B.didAppear come before
    // C is loaded. Without that, B would be told that it will disappear before it had ever
    // appeared.
    EXPECT_EQ(journal, (Journal{"B.load", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear",
                                "C.load", "B.willDisappear", "C.willAppear"}));
    loop->drain();
    EXPECT_EQ(journal.back(), "C.didAppear");
    EXPECT_EQ(nav->viewControllers().size(), 3u);
}

TEST_F(NavigationTest, RootSwapReplacesTheScreenWithAppearanceCallbacks) {
    auto splash = screen("Splash");
    auto home = screen("Home");
    window->setRootViewController(splash);
    window->makeKeyAndVisible();
    journal.clear();

    window->setRootViewController(home);
    // The order differs from a push: the old root hears willDisappear before the new root's view
    // is loaded.
    EXPECT_EQ(journal, (Journal{"Splash.willDisappear", "Home.load", "Home.willAppear", "Splash.didDisappear",
                                "Home.didAppear"}));
    // One subview means that the splash view was taken out. The ASSERT also guards front() on the
    // next line.
    ASSERT_EQ(window->subviews().size(), 1u);
    EXPECT_EQ(window->subviews().front().get(), &home->view());
    EXPECT_EQ(home->view().frame(), window->bounds());
}

TEST_F(NavigationTest, RootSwapOnAHiddenWindowCallsNothing) {
    auto a = screen("A");
    window->setRootViewController(a);
    // Setting the root loads its view even though the window was never made visible. Only the
    // appearance calls depend on visibility.
    EXPECT_EQ(journal, (Journal{"A.load"}));
}

TEST_F(NavigationTest, PopToAndPopToRootAnswerThePoppedScreens) {
    auto a = screen("A"), b = screen("B"), c = screen("C"), d = screen("D");
    auto nav = shownNavigation(a);
    // Only the top screen, D, comes on screen here. B and C go on the stack beneath it without
    // being loaded, which is why "B.load" turns up in the pop below.
    nav->setViewControllers({a, b, c, d}, false);
    journal.clear();

    auto popped = nav->popToViewController(b.get(), false);
    // Popped screens are listed from the bottom up, so C comes before D. C was never on screen and
    // therefore leaves no entry in the journal.
    EXPECT_EQ(popped, (std::vector<std::shared_ptr<ViewController>>{c, d}));
    EXPECT_EQ(journal, (Journal{"B.load", "D.willDisappear", "B.willAppear", "D.didDisappear", "B.didAppear"}));
    EXPECT_TRUE(nav->popToViewController(b.get(), false).empty()) << "already on top";
    EXPECT_TRUE(nav->popToViewController(d.get(), false).empty()) << "not on the stack";

    popped = nav->popToRootViewControllerAnimated(false);
    EXPECT_EQ(popped, (std::vector<std::shared_ptr<ViewController>>{b}));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(NavigationTest, SetViewControllersKeepingTheTopCallsNoAppearance) {
    auto a = screen("A"), b = screen("B"), c = screen("C");
    auto nav = shownNavigation(a);
    nav->pushViewController(c, false);
    journal.clear();
    // A is swapped for B beneath an unchanged top, C. The parent links of A and B change, but
    // nothing visible does, so B is not loaded either.
    nav->setViewControllers({b, c}, false);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(a->parentViewController(), nullptr);
    EXPECT_EQ(b->parentViewController(), nav.get());
}

TEST_F(NavigationTest, PushingAScreenTwiceOrANavigationControllerIsRefused) {
    auto a = screen("A"), b = screen("B");
    auto nav = shownNavigation(a);
    nav->pushViewController(b, false);
    // Three pushes that must leave the stack at A, B: the screen already on top, one lower down,
    // and a navigation controller inside another.
    nav->pushViewController(b, false);
    nav->pushViewController(a, false);
    nav->pushViewController(std::make_shared<NavigationController>(), false);
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_TRUE(log.contains("already on a navigation stack"));
}

TEST_F(NavigationTest, DelegateHearsWillShowAndDidShowAroundTheChange) {
    struct Delegate : NavigationControllerDelegate {
        Journal& j;
        explicit Delegate(Journal& j) : j(j) {}
        void willShowViewController(NavigationController&, ViewController&, bool animated) override {
            j.push_back(animated ? "willShow(animated)" : "willShow");
        }
        void didShowViewController(NavigationController&, ViewController&, bool) override { j.push_back("didShow"); }
    } delegate(journal);
    auto a = screen("A"), b = screen("B");
    auto nav = shownNavigation(a);
    nav->setDelegate(&delegate);
    nav->pushViewController(b, true);
    loop->drain();
    // The delegate's calls enclose the whole change: willShow comes even before B is loaded, and
    // didShow follows the last appearance callback, after the animation.
    EXPECT_EQ(journal, (Journal{"willShow(animated)", "B.load", "A.willDisappear", "B.willAppear", "A.didDisappear",
                                "B.didAppear", "didShow"}));
    // The window is a fixture member and keeps nav alive after this body ends, while the delegate
    // is a local. Clearing the pointer keeps nav from holding a dangling one.
    nav->setDelegate(nullptr);
}

TEST_F(NavigationTest, HiddenBarGivesTheTopScreenTheWholeView) {
    auto a = screen("A");
    auto nav = shownNavigation(a);
    const Rect whole = nav->contentView().bounds();
    // The bar takes the top 44 points: the screen starts at y 44 and is 44 shorter than the
    // content view.
    EXPECT_EQ(a->view().frame(), (Rect{0, 44, whole.width(), whole.height() - 44}));
    nav->setNavigationBarHidden(true);
    EXPECT_TRUE(nav->navigationBar().isHidden());
    // Hiding the bar lays the screen out again within the call, with no turn of the loop.
    EXPECT_EQ(a->view().frame(), whole);
}

TEST_F(NavigationTest, InteractivePopGesturePopsUnlessDisabled) {
    auto a = screen("A"), b = screen("B");
    auto nav = shownNavigation(a);
    nav->pushViewController(b, false);
    auto& pan = nav->interactivePopGestureRecognizer();
    pan.setEnabled(false);
    // A drag from the left edge, x 0 to x 200 at a constant height. The same drag is repeated once
    // the recognizer is enabled, so only the switch explains the different result.
    EXPECT_FALSE(pan.firePan({0, 300}, {200, 300}));
    EXPECT_EQ(nav->topViewController(), b.get());
    pan.setEnabled(true);
    EXPECT_TRUE(pan.firePan({0, 300}, {200, 300}));
    // The gesture's pop may end on a later turn, so the loop is drained before the stack is read.
    loop->drain();
    EXPECT_EQ(nav->topViewController(), a.get());
}

TEST_F(NavigationTest, RotationAsksTheTopScreenAndTellsIt) {
    auto a = screen("A");
    auto nav = shownNavigation(a);
    a->mask = InterfaceOrientationMaskPortrait;
    // A navigation controller answers for itself; the top screen only hears the rotation.
    EXPECT_TRUE(Application::shared().setDeviceOrientation(DeviceOrientation::LandscapeLeft));
    EXPECT_EQ(journal, (Journal{"A.willRotate", "A.didRotate"}));
    // Device and interface turn opposite ways: a device turned to LandscapeLeft gives an interface
    // in LandscapeRight.
    EXPECT_EQ(Application::shared().statusBarOrientation(), InterfaceOrientation::LandscapeRight);
    EXPECT_EQ(window->bounds().size, (Size{1024, 768}));
    EXPECT_EQ(a->view().frame().size.width, 1024);
}

TEST_F(NavigationTest, RotationRefusedByTheRootScreenOrTheDelegateLeavesTheInterface) {
    struct PortraitOnly : ApplicationDelegate {
        std::optional<unsigned> supportedInterfaceOrientationsForWindow(Application&, Window*) override {
            return InterfaceOrientationMaskPortrait;
        }
    };
    auto a = screen("A");
    a->mask = InterfaceOrientationMaskPortrait;
    window->setRootViewController(a);
    window->makeKeyAndVisible();
    // Here A is the window's root itself, so its portrait mask decides, unlike under a navigation
    // controller.
    EXPECT_FALSE(Application::shared().setDeviceOrientation(DeviceOrientation::LandscapeRight));
    a->mask = InterfaceOrientationMaskAll;
    // A now allows every orientation, so the refusal that follows can only come from the
    // application delegate.
    Application::shared().setDelegate(std::make_shared<PortraitOnly>());
    EXPECT_FALSE(Application::shared().rotateInterfaceTo(InterfaceOrientation::LandscapeLeft));
    EXPECT_EQ(Application::shared().statusBarOrientation(), InterfaceOrientation::Portrait);
    // The device's orientation is recorded even when the interface refuses to follow it, so the
    // two can differ.
    EXPECT_EQ(Application::shared().deviceOrientation(), DeviceOrientation::LandscapeRight);
}

}  // namespace
