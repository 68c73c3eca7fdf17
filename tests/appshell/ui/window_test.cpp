// The main window's touch filter and the root container.

#include "ShellUiTest.h"

#include "appshell/ArborNavigationController.h"
#include "appshell/ZVContainerViewController.h"
#include "appshell/ZVMainWindow.h"
#include "screens/ZVCustomPopover.h"
#include "screens/ZVCustomWebPage.h"
#include "screens/ZVPopoverController.h"
#include "screens/ZVSectionViewController.h"
#include "templates/ZVViewController.h"

using namespace platform;
using shelltest::CountingView;

namespace {

// A template screen whose view is one counting view, and that records popover removals.
class TouchScreen : public ZVViewController {
public:
    // The view is kept in `content` as well as installed as the screen's view, so a test can read
    // its touch counters without a cast.
    void loadView() override {
        content = std::make_shared<CountingView>(Rect{0, 0, 768, 1004});
        setView(content);
    }
    // This override and the two appearance ones below are empty so that no base-class work runs
    // around the touches under test.
    void viewDidLoad() override {}
    void viewWillAppear(bool) override {}
    void viewDidAppear(bool) override {}
    // Takes the place of the base removal: it notes the flag and marks the popover as not
    // presented, but leaves customPopOverController set. A test can therefore present the same
    // popover again by setting the flag back.
    void removeCustomPopOverWithAnimated(bool animated) override {
        removals.push_back(animated);
        if (customPopOverController) customPopOverController->isPopOverPresented = false;
    }
    std::shared_ptr<CountingView> content;
    std::vector<bool> removals;
};

// `screen` and `menu` come from their member initialisers, so they exist before the constructor
// body hands `screen` to the navigation controller. The base fixture is built before either, which
// is why delegate() can be used there.
struct WindowTest : shelltest::ShellUiTest {
    std::shared_ptr<ZVMainWindow> window;
    std::shared_ptr<TouchScreen> screen = std::make_shared<TouchScreen>();
    std::shared_ptr<ArborNavigationController> nav;
    std::shared_ptr<ZVSectionViewController> menu = std::make_shared<ZVSectionViewController>();

    // The window, the screen stack and the menu are registered with the application delegate, so
    // code that asks the delegate for them gets the very objects the tests hold. The window has no
    // root yet; showContainer() gives it one.
    WindowTest() {
        window = std::make_shared<ZVMainWindow>();
        delegate().setWindow(window);
        nav = std::make_shared<ArborNavigationController>(screen);
        nav->setNavigationBarHidden(true);
        delegate().setNavController(nav);
        delegate().setSectionViewController(menu);
    }

    // A window popover over the right top corner, showing `content`.
    std::shared_ptr<ZVPopoverController> showWindowPopover(std::shared_ptr<ViewController> content) {
        auto popover = std::make_shared<ZVPopoverController>(std::move(content));
        popover->setPopoverWindow(window);
        // Covers x from 500 to 768 and y from 0 to 200: a tap at {600, 50} is inside it, one at
        // {100, 500} is outside.
        popover->popoverBGView()->setFrame({500, 0, 268, 200});
        // The background view goes straight into the window, and the controller is registered in a
        // separate step. A complete dismissal has to undo both, and the dismissal test checks
        // both.
        window->addSubview(popover->popoverBGView());
        window->setPopOverController(popover);
        return popover;
    }

    // Builds a new container around the same `nav` and `menu` on each call, so a test may call it
    // repeatedly. The drain runs work queued by the root change before any touch is sent.
    std::shared_ptr<ZVContainerViewController> showContainer() {
        auto container = ZVContainerViewController::initWithNavigationController(nav, menu);
        window->setRootViewController(container);
        window->makeKeyAndVisible();
        loop->drain();
        return container;
    }
};

TEST_F(WindowTest, RootSwapsFromTheSplashStackToTheContainer) {
    // Both controllers are plain platform ones, so the first root has nothing in common with the
    // container that replaces it.
    auto splashNav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
    window->setRootViewController(splashNav);
    window->makeKeyAndVisible();
    EXPECT_EQ(window->rootViewController(), splashNav.get());

    auto container = showContainer();
    EXPECT_EQ(window->rootViewController(), container.get());
    EXPECT_EQ(splashNav->view().superview(), nullptr) << "the splash stack left the window";
    // An ASSERT, because the next checks index into the list and must not run on a shorter one.
    ASSERT_EQ(container->childViewControllers().size(), 2u);
    EXPECT_EQ(container->childViewControllers()[0].get(), nav.get());
    EXPECT_EQ(container->childViewControllers()[1].get(), menu.get());
    // The menu lies right under the screens, uncovered when they slide aside (a status-bar
    // strip of the customization may lie below both).
    const auto& subviews = container->view().subviews();
    // The size is unsigned, so `size() - 2` would wrap to a huge index with fewer than two
    // subviews; the ASSERT stops the test first.
    ASSERT_GE(subviews.size(), 2u);
    EXPECT_EQ(subviews[subviews.size() - 2].get(), &menu->view());
    EXPECT_EQ(subviews.back().get(), &nav->view());
    EXPECT_TRUE(screen->isVisible());
}

TEST_F(WindowTest, ContainerLeavesTheStatusBarFreeUnlessTheSettingsSayFalse) {
    struct Case {
        const char* adjust;  // nullptr: key absent
        bool adjusted;
    };
    for (const Case& c : {Case{nullptr, true}, Case{"true", true}, Case{"false", false}}) {
        SCOPED_TRACE(c.adjust ? c.adjust : "absent");
        Json settings = Json::object();
        if (c.adjust) settings["adjustViewsForStatusBar"] = c.adjust;
        // The settings must be in place before the container is made, because the frames are
        // checked right after its creation, with no layout pass between.
        setAppSettings(settings);
        // New controllers for each case: the adjusted cases overwrite both frames, which would
        // spoil the starting point of the next one.
        auto navigation = std::make_shared<ArborNavigationController>(std::make_shared<ViewController>());
        auto sections = std::make_shared<ZVSectionViewController>();
        // The starting frames differ from the adjusted ones, so a change shows. The menu keeps its
        // width of 300 and goes from y 0, height 1024 to y 20, height 1004; the screens' {5, 5,
        // 100, 100} is replaced entirely.
        sections->view().setFrame({0, 0, 300, 1024});
        navigation->view().setFrame({5, 5, 100, 100});
        auto container = ZVContainerViewController::initWithNavigationController(navigation, sections);
        EXPECT_EQ(container->view().frame(), (Rect{0, 0, 768, 1024}));
        if (c.adjusted) {
            EXPECT_EQ(navigation->view().frame(), (Rect{0, 20, 768, 1004}));
            EXPECT_EQ(sections->view().frame(), (Rect{0, 20, 300, 1004}));
        } else {
            // With "false" both views keep the frames they came with, while the container itself
            // still fills 768 by 1024.
            EXPECT_EQ(navigation->view().frame(), (Rect{5, 5, 100, 100}));
            EXPECT_EQ(sections->view().frame(), (Rect{0, 0, 300, 1024}));
            EXPECT_TRUE(log.contains("no status bar customize"));
        }
    }
}

TEST_F(WindowTest, ContainerAnswersRotationQuestionsWithTheTopScreen) {
    // Gives two answers that a container deciding for itself would be unlikely to match by chance:
    // portrait alone, and no autorotation.
    class PortraitScreen : public ViewController {
    public:
        unsigned supportedInterfaceOrientations() const override { return InterfaceOrientationMaskPortrait; }
        bool shouldAutorotate() const override { return false; }
    };
    auto navigation = std::make_shared<ArborNavigationController>(std::make_shared<PortraitScreen>());
    auto container = ZVContainerViewController::initWithNavigationController(navigation, menu);
    EXPECT_EQ(container->supportedInterfaceOrientations(), unsigned(InterfaceOrientationMaskPortrait));
    EXPECT_FALSE(container->shouldAutorotate());
    // Landscape is refused and portrait accepted although shouldAutorotate() is false, so the
    // question about one orientation is not settled by that flag alone.
    EXPECT_FALSE(container->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::LandscapeLeft));
    EXPECT_TRUE(container->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::Portrait));
}

TEST_F(WindowTest, EachTouchPostponesTheIdleTimerBySixtySeconds) {
    showContainer();
    int fired = 0;
    // A one-shot timer due at 60. The tap at 50 moves it to 110, so it is still silent at 109 and
    // has fired once at 111. Had the tap not postponed it, it would have fired at 60.
    delegate().setIdleTimer(loop->scheduleTimer(60.0, false, [&](Timer&) { ++fired; }));
    loop->advance(50);
    window->tap({100, 500});
    EXPECT_DOUBLE_EQ(delegate().idleTimer()->fireDate(), loop->now() + 60.0);
    loop->advance(59);
    EXPECT_EQ(fired, 0);
    loop->advance(2);
    EXPECT_EQ(fired, 1);
}

TEST_F(WindowTest, TouchOutsideTheWindowPopoverDismissesItAndReachesTheScreenOnlyInThePassThroughBuild) {
    struct Case {
        const char* netId;
        int delivered;
    };
    // The same tap is made under both network ids; the popover goes away in both cases, and just
    // the delivery to the screen differs.
    for (const Case& c : {Case{"12345", 0}, Case{"40374", 1}}) {
        SCOPED_TRACE(c.netId);
        setInfo("netId", c.netId);
        showContainer();
        // The screen is shared by both passes, so its counter starts again from zero.
        screen->content->began = 0;
        auto popover = showWindowPopover(std::make_shared<ViewController>());

        window->tap({100, 500});
        EXPECT_EQ(screen->content->began, c.delivered);
        EXPECT_EQ(window->popOverController(), popover) << "dismissed on the next turn";
        loop->drain();
        EXPECT_EQ(window->popOverController(), nullptr);
        EXPECT_EQ(popover->popoverBGView()->superview(), nullptr);
    }
}

TEST_F(WindowTest, TouchOnTheWindowPopoverIsDeliveredAndKeepsIt) {
    showContainer();
    auto content = std::make_shared<ViewController>();
    // As large as the popover's background view, so the tap inside the popover lands on it.
    auto inside = std::make_shared<CountingView>(Rect{0, 0, 268, 200});
    content->setView(inside);
    auto popover = showWindowPopover(content);

    window->tap({600, 50});
    // Dismissal happens on a later turn, so without this drain the popover would still be there
    // even if the touch had wrongly scheduled one.
    loop->drain();
    EXPECT_EQ(inside->began, 1);
    EXPECT_EQ(window->popOverController(), popover);
}

TEST_F(WindowTest, OpenSectionMenuKeepsScreenTouchesButLetsMenuTouchesThrough) {
    showContainer();
    // The menu view is 300 wide and the screens are moved to x 300 below, so x 100 hits the menu
    // and x 500 hits the screens.
    auto menuView = std::make_shared<CountingView>(Rect{0, 0, 300, 1004});
    menu->view().addSubview(menuView);
    menu->setIsOpen(true);
    // The screens slide aside and uncover the menu.
    nav->view().setFrame({300, 20, 768, 1004});

    window->tap({100, 500});
    EXPECT_EQ(menuView->began, 1) << "a touch on the menu itself is delivered";
    EXPECT_TRUE(menu->isOpen());

    // Sent as separate phases so the checks run after the touch begins: the menu is already closed
    // then, without waiting for the touch to end.
    window->touch({500, 500}, TouchPhase::Began);
    EXPECT_EQ(screen->content->began, 0) << "a touch on the screen area only closes the menu";
    EXPECT_FALSE(menu->isOpen());
    window->touch({500, 500}, TouchPhase::Ended);

    // The same point again, now with the menu closed: the touch reaches the screen, so the earlier
    // one was held back because of the open menu.
    window->tap({500, 500});
    EXPECT_EQ(screen->content->began, 1);
}

TEST_F(WindowTest, AutoClosingScreenPopoverTakesItsTouchesOnceAndClosesOnOthers) {
    showContainer();
    auto popover = std::make_shared<ZVCustomPopover>();
    auto popoverContent = std::make_shared<CountingView>(Rect{0, 0, 200, 200});
    popover->setView(popoverContent);
    // The popover's view sits inside the screen's own view, so an ordinary hit test would find it
    // too. The counts of exactly one below would be two if the touch were delivered by both
    // routes.
    screen->content->addSubview(popoverContent);
    popover->autoclose = true;
    popover->isPopOverPresented = true;
    screen->customPopOverController = popover;

    window->tap({50, 50});
    EXPECT_EQ(popoverContent->began, 1);
    EXPECT_EQ(popoverContent->ended, 1);
    EXPECT_TRUE(screen->removals.empty());

    window->touch({500, 500}, TouchPhase::Began);
    EXPECT_EQ(screen->content->began, 0);
    // One animated removal. The override also cleared isPopOverPresented, which is why the next
    // step sets it again.
    EXPECT_EQ(screen->removals, (std::vector<bool>{true}));

    // A popover that does not close itself lets the touch through.
    popover->isPopOverPresented = true;
    popover->autoclose = false;
    window->touch({500, 500}, TouchPhase::Began);
    EXPECT_EQ(screen->content->began, 1);
}

TEST_F(WindowTest, BottomToolbarPageHearsWhetherTheTouchIsInsideIt) {
    showContainer();
    // The page starts at y 900 in the screen, so a tap at 950 falls inside it and one at 300 well
    // above it.
    auto bottom = std::make_shared<ZVCustomWebPage>(Rect{0, 900, 768, 104});
    screen->content->addSubview(bottom);
    ZVDataSourceManager::sharedInstance().setBottomToolBarView(bottom);

    window->tap({10, 950});
    EXPECT_TRUE(bottom->shouldRespondToKeyBoardEvent());
    // The answer goes back to false, so it follows the latest touch and is not latched by the
    // first one inside.
    window->tap({10, 300});
    EXPECT_FALSE(bottom->shouldRespondToKeyBoardEvent());
}

}  // namespace
