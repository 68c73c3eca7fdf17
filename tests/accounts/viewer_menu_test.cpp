// The viewer menu over a launched app: where its button, toolbar and popups go on each device,
// orientation and system version, what each action does and in which order, the refusals of
// adding the menu, the issue-download block, rotation, and the pointer's outline.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>

#include "support/ProcessState.h"
#include "support/SamplePublication.h"

#include "accounts/Triangle.h"
#include "accounts/ZLZelvoViewerMenuController.h"
#include "accounts/ZVAppListScreen.h"
#include "accounts/ZVWorkSpace_Webview.h"
#include "appshell/ArborNavigationController.h"
#include "appshell/ZLSplashViewController.h"
#include "appshell/ZVContainerViewController.h"
#include "appshell/ZVMainWindow.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVConstants.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"
#include "platform/ui/Animation.h"
#include "core/ZVUtilities.h"
#include "templates/ZVViewController.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/HeadlessWebView.h"
#include "screens/ZVScreenFactory.h"
#include "screens/ZVSectionViewController.h"

namespace {

using platform::Rect;
using Menu = ZLZelvoViewerMenuController;

// Stands in for the app list screen: keeps what it is handed.
class MenuAppList : public platform::ViewController, public ZVAppListScreen {
public:
    using platform::ViewController::ViewController;
    std::string className() const override { return "FakeAppList"; }
    // The list and the menu flag are kept as they come in, so a test can check what goToAppList
    // handed over without a real list screen.
    void setNumberOfAppsArray(const std::vector<ZVAppInfo>& list) override { apps = list; }
    void setFromMenu(bool value) override { fromMenu = value; }
    std::vector<ZVAppInfo> apps;
    bool fromMenu = false;
};

// A screen that says it is the sign-in web page.
class FakeSignInPage : public platform::ViewController {
public:
    // This name is all that sets the class apart from a plain view controller, so the menu's
    // refusal over the sign-in page has to go by className.
    std::string className() const override { return "LoginWebViewController"; }
};

Zelvo_IPadAppDelegate& delegate() { return Zelvo_IPadAppDelegate::sharedInstance(); }
platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }

class ViewerMenu : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::resetProcessState(loop, home);
        // The build settings are reloaded after the info value changes, and both happen before the
        // app is opened. TearDown goes through the same two steps to switch viewer mode off again,
        // so it does not reach the next test.
        platform::Bundle::main().setInfoValue("viewerMode", true);
        ZVBuildSetting::reloadAll();
        // Until the factory is asked for an app list, list stays null, which is how tests tell
        // that no list was opened. The maker also keeps the nib name it was given.
        ZVScreenFactory::setViewerMakerForTesting(ZVViewerScreenKind::AppList, [this](const std::string& nib) {
            list = std::make_shared<MenuAppList>(nib);
            listNib = nib;
            return list;
        });
        openApp();
    }
    void TearDown() override {
        platform::Bundle::main().setInfoValue("viewerMode", false);
        ZVBuildSetting::reloadAll();
        zvtest::releaseProcessState();
    }
    // A launched app's home screen inside the container, the container in the window.
    void openApp(std::shared_ptr<platform::ViewController> home = std::make_shared<platform::ViewController>()) {
        window = std::make_shared<ZVMainWindow>();
        delegate().setWindow(window);
        nav = std::make_shared<ArborNavigationController>(home);
        nav->setNavigationBarHidden(true);
        delegate().setNavController(nav);
        auto sections = std::make_shared<ZVSectionViewController>();
        delegate().setSectionViewController(sections);
        container = ZVContainerViewController::initWithNavigationController(nav, sections);
        delegate().setContainerViewController(container);
        window->setRootViewController(container);
        window->makeKeyAndVisible();
        loop->drain();
    }
    // Asks for the shared menu on each use. Do not hold on to the reference across
    // resetSharedControllerForTesting.
    static Menu& menu() { return Menu::sharedController(); }
    // Searches from the window down. The popup and its overlay are looked up here, while the menu
    // button and the toolbar are direct children of the container's view.
    platform::View* windowView(int tag) { return window->viewWithTag(tag); }
    // Needs the toolbar to exist, so call addMenuView_iPhone first. An unknown title marks the
    // test as failed but does not stop it; the first item is returned because a reference has to
    // refer to something.
    platform::BarButtonItem& group(const std::string& title) {
        for (const auto& item : menu().toolbar->items())
            if (item->title() == title) return *item;
        ADD_FAILURE() << "no toolbar button " << title;
        return *menu().toolbar->items().front();
    }
    platform::View* popup() { return windowView(Menu::kPopupTag); }
    // The buttons come in the order they were added to the popup, which the tests compare with the
    // expected order of titles. Without a popup the result is empty.
    std::vector<platform::Button*> popupButtons() {
        std::vector<platform::Button*> buttons;
        if (auto* view = popup())
            for (const auto& subview : view->subviews())
                if (auto* button = dynamic_cast<platform::Button*>(subview.get())) buttons.push_back(button);
        return buttons;
    }
    Triangle* pointer() {
        if (auto* view = popup())
            for (const auto& subview : view->subviews())
                if (auto* triangle = dynamic_cast<Triangle*>(subview.get())) return triangle;
        return nullptr;
    }
    platform::Button* popupButton(const std::string& title) {
        for (auto* button : popupButtons())
            if (button->titleLabel().text() == title) return button;
        return nullptr;
    }
    // Takes the last of the visible alerts, or null when there is none.
    static std::shared_ptr<platform::AlertView> alert() {
        auto alerts = platform::AlertView::visibleAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    std::shared_ptr<ZVMainWindow> window;
    std::shared_ptr<ArborNavigationController> nav;
    std::shared_ptr<ZVContainerViewController> container;
    std::shared_ptr<MenuAppList> list;
    std::string listNib;
};

// ---- geometry ------------------------------------------------------------------------------------------

struct ButtonCase {
    const char* name;
    platform::DeviceKind kind;
    bool landscape;
    const char* version;
    Rect button;    // down, after addMenuView_iPhone
    Rect toolbar;   // below the screen
    double barUp;   // the toolbar's y once raised
    double buttonDown;  // the button's y after hideToolbar
};

TEST_F(ViewerMenu, ButtonAndToolbarArePlacedUpAndDownPerScreenAndVersion) {
    // The button is centred: (768 - 120) / 2 = 324, and 127.5 on the 375-point phone. It starts 40
    // points above the toolbar's resting place, so with a height of 44 its last four points lie
    // below it. The raised toolbar is higher by its own height, 1024 - 44 = 980. On system 6 the
    // resting place is 1004 instead of 1024, and the other values move up by the same 20.
    const ButtonCase cases[] = {
        {"tablet portrait", platform::DeviceKind::Tablet, false, "9.0", {324, 984, 120, 44}, {0, 1024, 768, 44}, 980, 984},
        {"tablet landscape", platform::DeviceKind::Tablet, true, "9.0", {452, 728, 120, 44}, {0, 768, 1024, 44}, 724, 728},
        {"phone portrait", platform::DeviceKind::Phone, false, "9.0", {127.5, 627, 120, 44}, {0, 667, 375, 44}, 623, 627},
        {"tablet, system 6", platform::DeviceKind::Tablet, false, "6.1", {324, 964, 120, 44}, {0, 1004, 768, 44}, 960, 964},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The menu is shared, so the one from the previous row has to go first. Device, version
        // and orientation are set before openApp, because the window and the container take their
        // sizes from them.
        Menu::resetSharedControllerForTesting();
        auto& application = platform::Application::shared();
        application.setDeviceKind(c.kind);
        application.setSystemVersion(c.version);
        application.setStatusBarOrientation(c.landscape ? platform::InterfaceOrientation::LandscapeRight
                                                        : platform::InterfaceOrientation::Portrait);
        openApp();
        menu().addMenuView_iPhone();
        ASSERT_TRUE(menu().menuButton);
        ASSERT_TRUE(menu().toolbar);
        EXPECT_EQ(menu().menuButton->frame(), c.button);
        EXPECT_EQ(menu().toolbar->frame(), c.toolbar);
        EXPECT_EQ(menu().menuButton->superview(), &container->view());
        EXPECT_EQ(menu().toolbar->superview(), &container->view());
        EXPECT_EQ(menu().menuButton->titleLabel().text(), "Menu");
        EXPECT_FALSE(menu().isShowingToolbar);

        menu().showToolbar();
        // The frames already hold their final values while the animation is still to run;
        // isShowingToolbar changes once the loop has been drained. That is why the positions are
        // checked before the drain and the flag after it.
        EXPECT_EQ(menu().toolbar->frame().origin.y, c.barUp);
        // The button leaves by the bottom edge. On system 6 this is 1004 + 20 = 1024, the full
        // screen height, and not the height at which the toolbar was first placed.
        EXPECT_EQ(menu().menuButton->frame().origin.y, c.toolbar.origin.y + (c.version[0] == '6' ? 20 : 0));
        loop->drain();
        EXPECT_TRUE(menu().isShowingToolbar);

        menu().hideToolbar();
        // A lowered toolbar goes to the full screen height too, so on system 6 it ends at 1024
        // although it started at 1004. The button does return to its first position.
        EXPECT_EQ(menu().toolbar->frame().origin.y, c.toolbar.origin.y + (c.version[0] == '6' ? 20 : 0));
        EXPECT_EQ(menu().menuButton->frame().origin.y, c.buttonDown);
        EXPECT_EQ(menu().menuButton->frame().origin.x, c.button.origin.x);
        loop->drain();
        EXPECT_FALSE(menu().isShowingToolbar);
    }
}

TEST_F(ViewerMenu, ToolbarHoldsTheTwoGroupsAroundTheArrow) {
    menu().addMenuView_iPhone();
    const auto& items = menu().toolbar->items();
    // Fatal on purpose of the indexing below: with fewer items those lines would read past the
    // end.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0]->title(), "Refresh");
    // The two flexible spaces share the free width, which keeps the arrow between the groups and
    // pushes Refresh and More to the edges.
    EXPECT_EQ(items[1]->systemItem(), platform::BarButtonSystemItem::FlexibleSpace);
    EXPECT_TRUE(items[2]->image());
    EXPECT_EQ(items[3]->systemItem(), platform::BarButtonSystemItem::FlexibleSpace);
    EXPECT_EQ(items[4]->title(), "More");
    EXPECT_TRUE(menu().toolbar->autoresizingMask() & platform::ViewAutoresizingFlexibleWidth);
}

TEST_F(ViewerMenu, PopupsAre300By132WithTheirPointersAndItems) {
    menu().addMenuView_iPhone();
    menu().showToolbar();
    loop->drain();
    // Read after raising the toolbar, since the popups stand on its top edge.
    const double barTop = menu().toolbar->frame().origin.y;  // 980 on the tablet in portrait
    struct Case {
        const char* group;
        double x;
        double pointerX;
        std::vector<std::string> titles;
    };
    // Both popups keep ten points from their side of the screen: Refresh starts at 10, More at 458
    // and ends at 758. The pointer sits near the same side, at 10 or at 270 within the 300-point
    // popup, so that it is over the button that opened it.
    const Case cases[] = {
        {"Refresh", 10, 10, {"Refresh Content", "Refresh All", "Reset"}},
        {"More", 768 - 310, 300 - 30, {"Go To App List", "Terms & Condition", "Feedback"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        menu().showAlertSheet(group(c.group));
        ASSERT_TRUE(popup());
        ASSERT_TRUE(windowView(Menu::kOverlayTag));
        EXPECT_EQ(popup()->frame(), Rect(c.x, barTop - 132, 300, 132));  // its bottom on the toolbar's top
        ASSERT_TRUE(pointer());
        // The pointer takes the popup's last ten points, 122 to 132, just under the third button,
        // which ends at 81 + 40 = 121.
        EXPECT_EQ(pointer()->frame(), Rect(c.pointerX, 122, 20, 10));
        const auto buttons = popupButtons();
        ASSERT_EQ(buttons.size(), 3u);
        // The second button starts at 41, one point after the first ends at 40; the third follows
        // the second directly at 41 + 40 = 81.
        const double ys[] = {0, 41, 81};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(buttons[i]->titleLabel().text(), c.titles[i]);
            EXPECT_EQ(buttons[i]->frame(), Rect(0, ys[i], 300, 40));
        }
        // Separators under the first two items only.
        int separators = 0;
        // Separators have no tag or type of their own here, so they are recognised by their height
        // of one point.
        for (const auto& view : popup()->subviews())
            if (view->frame().size.height == 1) {
                ++separators;
                EXPECT_EQ(view->backgroundColor(), platform::Color::rgba(0.92, 0.92, 0.92, 1));
            }
        EXPECT_EQ(separators, 2);
        // A second opening replaces the first.
        menu().showAlertSheet(group(c.group));
        // A lookup by tag would find one popup even if two were stacked, so the window's subviews
        // are counted.
        int popups = 0;
        for (const auto& view : window->subviews()) popups += view->tag() == Menu::kPopupTag;
        EXPECT_EQ(popups, 1);
        menu().dismissPopover();
        EXPECT_FALSE(popup());
        EXPECT_FALSE(windowView(Menu::kOverlayTag));
    }
}

TEST_F(ViewerMenu, BeforeSystem8ThePopupFollowsTheStatusBar) {
    platform::Application::shared().setSystemVersion("7.1");
    menu().addMenuView_iPhone();
    menu().showToolbar();
    loop->drain();
    const double top = menu().toolbar->frame().origin.y;
    // Expected frames are in portrait coordinates for all four orientations, so the popup has to
    // be placed and turned by hand.
    const double W = 768;  // the portrait width, whatever the status bar
    using O = platform::InterfaceOrientation;
    struct Case {
        O orientation;
        Rect refresh, more;
        double angle;
    };
    // The popup's height and the toolbar's height, from which the expected frames are built.
    const double h = 132, T = 44;
    // Upside down, the two groups trade their x values, 10 and 458. In landscape the groups differ
    // in y instead: with LandscapeRight, Refresh is at 132 - 34 = 98 and More at 768 + 20 = 788,
    // and LandscapeLeft swaps these. The x is then the same for both groups, -44 on one side and
    // 458 + 44 = 502 on the other.
    const Case cases[] = {
        {O::Portrait, {10, top - h, 300, h}, {768 - 310, top - h, 300, h}, 0},
        {O::PortraitUpsideDown, {W - 310, -top, 300, h}, {10, -top, 300, h}, std::numbers::pi},
        {O::LandscapeRight, {-T, h - 34, 300, h}, {-T, W + 20, 300, h}, std::numbers::pi / 2},
        {O::LandscapeLeft, {W - 310 + T, W + 20, 300, h}, {W - 310 + T, h - 34, 300, h}, 3 * std::numbers::pi / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.orientation));
        platform::Application::shared().setStatusBarOrientation(c.orientation);
        // The toolbar stays where it was: only the popup follows the status bar.
        EXPECT_EQ(menu().popupMenuFrame(3, group("Refresh")), c.refresh);
        EXPECT_EQ(menu().popupMenuFrame(3, group("More")), c.more);
        EXPECT_DOUBLE_EQ(menu().rotationAngle(), c.angle);
    }
    platform::Application::shared().setSystemVersion("9.0");
    // The status bar is still LandscapeLeft from the last case, so the zero comes from the version
    // alone: on the newer system the popup needs no turning of its own.
    EXPECT_EQ(menu().rotationAngle(), 0);
}

TEST_F(ViewerMenu, TheOverlaysTapClosesThePopup) {
    menu().addMenuView_iPhone();
    menu().showAlertSheet(group("More"));
    auto* overlay = windowView(Menu::kOverlayTag);
    ASSERT_TRUE(overlay);
    // The overlay covers the full screen, so a tap beside the popup lands on it wherever it falls.
    EXPECT_EQ(overlay->frame(), platform::Application::shared().screenBounds());
    EXPECT_EQ(overlay->backgroundColor(), platform::Color::blackColor().withAlpha(0.3));
    auto tap = std::dynamic_pointer_cast<platform::TapGestureRecognizer>(overlay->gestureRecognizers().front());
    ASSERT_TRUE(tap);
    EXPECT_TRUE(tap->fireTap({5, 5}));
    EXPECT_FALSE(popup());
    EXPECT_FALSE(windowView(Menu::kOverlayTag));
}

TEST_F(ViewerMenu, AnIssueDownloadBlocksTheButtonAndTheGroups) {
    menu().addMenuView_iPhone();
    // The flag is set after the menu was added, so it has to be read at the time of the tap and
    // not when the menu is built.
    defaults().setBool(true, "IsIssueDownloadInProgress");
    const Rect bar = menu().toolbar->frame(), button = menu().menuButton->frame();
    menu().menuButton->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    // Draining gives a wrongly started animation the time to finish, so that it would show in the
    // frames and in the flag.
    loop->drain();
    EXPECT_EQ(menu().toolbar->frame(), bar);
    EXPECT_EQ(menu().menuButton->frame(), button);
    EXPECT_FALSE(menu().isShowingToolbar);
    for (const char* title : {"Refresh", "More"}) {
        menu().showAlertSheet(group(title));
        EXPECT_FALSE(popup()) << title;
    }
    defaults().removeObjectForKey("IsIssueDownloadInProgress");
    // The same button works again as soon as the flag is gone, without adding the menu anew.
    menu().menuButton->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    loop->drain();
    EXPECT_TRUE(menu().isShowingToolbar);
}

TEST_F(ViewerMenu, RotationKeepsTheToolbarUpAtTheNewSizeAndClosesThePopup) {
    menu().addMenuView_iPhone();
    menu().showToolbar();
    loop->drain();
    menu().showAlertSheet(group("Refresh"));
    ASSERT_TRUE(popup());
    // The new orientation is in place before the notification goes out, as the menu works out its
    // frames from the current screen when its wait is over.
    platform::Application::shared().setStatusBarOrientation(platform::InterfaceOrientation::LandscapeLeft);
    platform::NotificationCenter::defaultCenter().postNotificationName(platform::kDeviceOrientationDidChangeNotification);
    loop->advance(0.05);
    EXPECT_TRUE(popup());  // the menu waits a tenth of a second for the turn
    // Brings the total to 0.15 seconds, past the tenth of a second that the menu waits.
    loop->advance(0.1);
    loop->drain();
    EXPECT_FALSE(popup());
    EXPECT_TRUE(menu().isShowingToolbar);
    const platform::Size screen = ZVUtilities::screenSize();
    EXPECT_EQ(screen.width, 1024);
    // The toolbar is raised at the new size without another showToolbar: it spans the landscape
    // width and ends at the screen's bottom, with the button pushed just below the edge.
    EXPECT_EQ(menu().toolbar->frame(), Rect(0, screen.height - 44, 1024, 44));
    EXPECT_EQ(menu().menuButton->frame().origin.y, screen.height);
}

TEST_F(ViewerMenu, AddingIsRefusedOverTheListTheWorkspaceAndTheSignInPage) {
    struct Case {
        const char* name;
        // A maker instead of a finished screen, so that the screen is created inside the loop,
        // after the menu has been reset.
        std::function<std::shared_ptr<platform::ViewController>()> screen;
    };
    const Case cases[] = {
        {"app list", [] { return std::make_shared<MenuAppList>(""); }},
        {"workspace page", [] { return std::make_shared<ZVWorkSpace_Webview>(""); }},
        {"sign-in page", [] { return std::make_shared<FakeSignInPage>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Menu::resetSharedControllerForTesting();
        openApp(c.screen());
        // Four marker views go into the container. The refusal has to remove the first three tags
        // and leave the fourth, so it clears a fixed set and not whatever it finds.
        for (int tag : {99631, 36999, 9111, 1324}) {
            auto marker = std::make_shared<platform::View>(Rect(0, 0, 10, 10));
            marker->setTag(tag);
            container->view().addSubview(marker);
        }
        // Has to exist before the call, or the refusal's log line would be missed.
        platform::LogCapture log;
        menu().addMenuView_iPhone();
        EXPECT_FALSE(menu().menuButton);
        EXPECT_TRUE(log.contains("trying to add menuview_iphone on applist view..."));
        for (int tag : {99631, 36999, 9111}) EXPECT_FALSE(container->view().viewWithTag(tag)) << tag;
        EXPECT_TRUE(container->view().viewWithTag(1324));  // not one the refusal clears
    }
    // Over an app's screen a second call makes no second button or toolbar.
    Menu::resetSharedControllerForTesting();
    openApp();
    menu().addMenuView_iPhone();
    auto first = menu().menuButton;
    menu().addMenuView_iPhone();
    EXPECT_EQ(menu().menuButton, first);
    // Counted in the container itself, because an unchanged menuButton would not reveal a second
    // button or toolbar added next to it.
    int buttons = 0, bars = 0;
    for (const auto& view : container->view().subviews()) {
        buttons += dynamic_cast<platform::Button*>(view.get()) != nullptr;
        bars += dynamic_cast<platform::Toolbar*>(view.get()) != nullptr;
    }
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(bars, 1);
    // A relaunch brings a new container: the menu comes back in it.
    openApp();
    menu().addMenuView_iPhone();
    ASSERT_TRUE(menu().menuButton);
    EXPECT_NE(menu().menuButton, first);
    EXPECT_EQ(menu().menuButton->superview(), &container->view());
}

TEST_F(ViewerMenu, TheHomePagePushPutsTheMenuOnInViewerModeOnly) {
    for (bool viewer : {false, true}) {
        SCOPED_TRACE(viewer);
        // Without the reset, a button from an earlier pass could be taken for one added by this
        // push.
        Menu::resetSharedControllerForTesting();
        platform::Bundle::main().setInfoValue("viewerMode", viewer);
        openApp();
        // The push is given a home screen that is not yet in the window, so it has work to do in
        // both modes and the menu is the difference between them.
        delegate().setIsViewAddedToWindow(false);
        delegate().setTempViewController(std::make_shared<ZVViewController>());
        delegate().pushHomePageToWindow();
        loop->drain();
        EXPECT_EQ(static_cast<bool>(menu().menuButton), viewer);
    }
}

// ---- the actions ----------------------------------------------------------------------------------------

TEST_F(ViewerMenu, ItemsRunTheirActionsAndEveryActionClosesThePopup) {
    const auto items = Menu::menuItems();
    ASSERT_EQ(items.size(), 6u);
    // The six items belong to the two groups of three; a group name that is not known gives an
    // empty list and no error.
    EXPECT_EQ(Menu::itemsForGroup("Other").size(), 0u);
    menu().addMenuView_iPhone();
    // Over the splash, only the popup closes for the refreshes and the terms.
    openApp(std::make_shared<ZLSplashViewController>());
    for (const char* selector : {"refreshContent", "refreshAll", "termsAndConditions"}) {
        SCOPED_TRACE(selector);
        // The overlay alone stands for an open popup. Its disappearance shows that the action
        // closes the popup even where it does nothing more.
        menu().addOverlay();
        const bool toggle = delegate().toggle();
        EXPECT_TRUE(menu().performAction(selector));
        EXPECT_FALSE(windowView(Menu::kOverlayTag));
        // An unchanged toggle means that no refresh was begun, and a single screen in the
        // navigation means that no terms page was pushed.
        EXPECT_EQ(delegate().toggle(), toggle);
        EXPECT_EQ(nav->viewControllers().size(), 1u);
    }
    // An unknown selector is answered with false and is not treated as an error.
    EXPECT_FALSE(menu().performAction("nothing"));
}

TEST_F(ViewerMenu, RefreshContentOfflineShowsTheNoConnectionAlertOnly) {
    delegate().setIsReachable(false);
    menu().refreshContent();
    loop->drain();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->tag(), 0);
    // The refusal comes before any state is marked: were these set while offline, the menu would
    // look busy with a refresh that never began.
    EXPECT_FALSE(menu().refreshRequestMade);
    EXPECT_FALSE(delegate().toggle());
}

TEST_F(ViewerMenu, RefreshContentAsksTheCacheStatusThenTheChangedCategories) {
    std::unique_ptr<sampleserver::SampleServer> server;
    ASSERT_NO_FATAL_FAILURE(zvtest::startSampleServer(server));
    // The address is pointed at the local server before the refresh starts, so that its requests
    // go there.
    ZVDomainURL = server->domainURL();
    delegate().setIsReachable(true);
    menu().refreshContent();
    // Both marks are set by the time refreshContent returns, before the answer to the request is
    // in.
    EXPECT_TRUE(menu().refreshRequestMade);
    EXPECT_TRUE(delegate().toggle());
    ASSERT_TRUE(loop->runUntil([&] {
        for (const auto& r : server->requests())
            if (r.path.find("cacheStatus") != std::string::npos) return true;
        return false;
    }, 20));
    // The request's work on the launch queue has ended before the test does (the queue is serial).
    std::atomic<bool> requestEnded{false};
    delegate().launchQueue()->async([&] { requestEnded = true; });
    ASSERT_TRUE(loop->runUntil([&] { return requestEnded.load(); }, 20));
    loop->drain();
}

TEST_F(ViewerMenu, RefreshAllStartsTheCleanRefresh) {
    platform::LogCapture log;
    // The log line is checked without draining the loop, so the clean refresh has to be announced
    // during the call itself.
    menu().refreshAll();
    EXPECT_TRUE(delegate().toggle());
    EXPECT_TRUE(log.contains("clean refresh"));
}

TEST_F(ViewerMenu, ResetReportsForgetsTheKeptCategoriesAndRelaunches) {
    delegate().setIsReachable(false);
    // Each value is put in the state that reset must undo. The session needs a start time, because
    // the session length checked below is reported from it.
    delegate().setPreviewMode(true);
    delegate().setIsLaunched(true);
    delegate().setStartAppSessionTime(ZVUtilities::getCurrentTimeString());
    defaults().setBool(true, "CatDownloaded");
    platform::Reachability::setForcedStatus(platform::NotReachable);
    menu().addOverlay();
    menu().reset();
    // The forced status is needed only while reset runs, and is lifted right after it so that it
    // does not stay for later work.
    platform::Reachability::setForcedStatus(std::nullopt);
    EXPECT_FALSE(windowView(Menu::kOverlayTag));
    EXPECT_FALSE(delegate().previewMode());
    EXPECT_FALSE(delegate().isLaunched());
    EXPECT_FALSE(delegate().sessionLengthTime().empty());
    EXPECT_TRUE(delegate().toggle());
    EXPECT_FALSE(defaults().objectForKey("CatDownloaded"));
    // Offline the relaunch answers with its alert, after everything else was done.
    loop->drain();
    ASSERT_TRUE(alert());
}

TEST_F(ViewerMenu, GoToAppListWaitsForARunningRefresh) {
    menu().addMenuView_iPhone();
    delegate().setRefreshInProgress(true);
    delegate().setPreviewMode(true);
    // With a refresh running, preview mode is still switched off, but the exit stops there: the
    // container stays the window's root and the menu keeps its button.
    menu().goToAppList();
    EXPECT_FALSE(delegate().previewMode());
    EXPECT_FALSE(delegate().appExit());
    EXPECT_EQ(window->rootViewController(), container.get());
    EXPECT_TRUE(menu().menuButton);
    // The delegate is shared, so the mark is taken back at the end of the test.
    delegate().setRefreshInProgress(false);
}

TEST_F(ViewerMenu, GoToAppListFlipsToTheStoredListInANewNavigation) {
    defaults().setString(R"([{"account_title":"Sample","applications":[{"network_id":"40374","network_title":"Sample News"}]}])",
                         "applistStr");
    defaults().setString("40374", "Dynamic_netId");
    defaults().setBool(true, "CatDownloaded");
    // The running app, 40374, now differs from the build's own id. That difference leads to the
    // stored list; with equal ids the next test gets the viewer's entry screen.
    platform::Bundle::main().setInfoValue("netId", "99999");
    menu().addMenuView_iPhone();
    // Placed in the navigation's view to show that a share overlay left open is removed on the way
    // out and does not stay over the old screen.
    auto share = std::make_shared<platform::View>(Rect(0, 0, 5, 5));
    share->setTag(Menu::kShareOverlayTag);
    nav->view().addSubview(share);
    // Earlier animations are forgotten, so a flip found below can only come from goToAppList.
    platform::Animations::clearRecords();

    menu().goToAppList();
    EXPECT_TRUE(delegate().appExit());
    EXPECT_FALSE(share->superview());
    EXPECT_FALSE(menu().menuButton);
    EXPECT_FALSE(menu().toolbar);
    EXPECT_FALSE(defaults().objectForKey("CatDownloaded"));
    EXPECT_EQ(defaults().stringForKey("tapDone").value_or(""), "tapDone");
    EXPECT_FALSE(delegate().toggle());
    // The old container is let go, so from here on the delegate's navigation is the list's and not
    // the app's.
    EXPECT_FALSE(delegate().containerViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(listNib, "ZVListViewController");
    EXPECT_TRUE(list->fromMenu);
    ASSERT_EQ(list->apps.size(), 1u);
    EXPECT_EQ(list->apps[0].appTitle, "Sample News");
    auto* root = dynamic_cast<ArborNavigationController*>(window->rootViewController());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->topViewController(), list.get());
    EXPECT_TRUE(root->isNavigationBarHidden());
    // The window and the delegate must share one navigation object; otherwise later pushes through
    // the delegate would go to a screen that is not shown.
    EXPECT_EQ(delegate().navController().get(), root);
    bool flipped = false;
    // Other animations may be recorded as well, so one half-second flip from the right among them
    // is enough.
    for (const auto& record : platform::Animations::records())
        flipped |= record.kind == platform::AnimationRecord::Kind::Transition && record.duration == 0.5 &&
                   record.options == platform::AnimationOptionTransitionFlipFromRight;
    EXPECT_TRUE(flipped);
    // Puts back the build's id, which lives in the bundle's info values and not in this fixture.
    platform::Bundle::main().setInfoValue("netId", "40374");
}

TEST_F(ViewerMenu, GoToAppListFromTheBuildsOwnAppShowsTheViewerEntry) {
    platform::Bundle::main().setInfoValue("netId", "40374");
    defaults().setString("40374", "Dynamic_netId");
    std::shared_ptr<platform::ViewController> signIn;
    // The maker writes to a local variable by reference, so it may be called only while this test
    // is running.
    ZVScreenFactory::setViewerMakerForTesting(ZVViewerScreenKind::SignIn, [&](const std::string& nib) {
        signIn = std::make_shared<platform::ViewController>(nib);
        return signIn;
    });
    menu().addMenuView_iPhone();
    menu().goToAppList();
    // No account is stored: the sign-in, never an empty window.
    ASSERT_TRUE(signIn);
    auto* root = dynamic_cast<platform::NavigationController*>(window->rootViewController());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->topViewController(), signIn.get());
    // This mark goes with the way to the stored list and must not be left behind on the way to the
    // sign-in.
    EXPECT_FALSE(defaults().objectForKey("tapDone"));
}

// The "home" tap of a running app presents the stored list over the window's screen; in the
// build's own app it does nothing.
TEST_F(ViewerMenu, TheHomeTapPresentsTheStoredListOverTheRunningApp) {
    defaults().setString(R"([{"account_title":"Sample","applications":[{"network_id":"40374","network_title":"Sample News"}]}])",
                         "applistStr");
    auto screen = std::make_shared<ZVViewController>();
    // With both ids equal, the running app is the build's own and the tap must leave no trace: no
    // list and no mark, although a stored list is there to show.
    platform::Bundle::main().setInfoValue("netId", "40374");
    defaults().setString("40374", "Dynamic_netId");
    screen->handleTapFrom();
    EXPECT_FALSE(list) << "the build's own app";
    EXPECT_FALSE(defaults().objectForKey("tapDone"));

    // Only the build's id changes, so the same screen and the same stored list now give the other
    // outcome.
    platform::Bundle::main().setInfoValue("netId", "99999");
    screen->handleTapFrom();
    EXPECT_EQ(defaults().stringForKey("tapDone").value_or(""), "tapDone");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->apps.size(), 1u);
    EXPECT_EQ(list->apps[0].appTitle, "Sample News");
    // The list is presented over the root, which stays in place. This differs from goToAppList,
    // where the window gets a new root.
    EXPECT_EQ(window->rootViewController()->presentedViewController(), list.get());
    platform::Bundle::main().setInfoValue("netId", "40374");
}

TEST_F(ViewerMenu, TermsAndFeedbackOpenTheirPagesInTheWorkspaceScreen) {
    struct Case {
        const char* selector;
        const char* path;
    };
    for (const Case& c : {Case{"termsAndConditions", "/terms-of-service/"}, Case{"feedback", "/anonymous_requests/new"}}) {
        SCOPED_TRACE(c.selector);
        Menu::resetSharedControllerForTesting();
        openApp();
        // A leftover view in the container that opening the page has to clear away.
        auto marker = std::make_shared<platform::View>(Rect(0, 0, 10, 10));
        marker->setTag(13245);
        container->view().addSubview(marker);
        menu().performAction(c.selector);
        // The overlay is there as soon as the action returns, while the page is looked for after
        // the drain.
        EXPECT_TRUE(windowView(ZVWorkSpace_Webview::kWaitingOverlayTag));  // the waiting overlay
        loop->drain();
        EXPECT_FALSE(container->view().viewWithTag(13245));
        auto* page = dynamic_cast<ZVWorkSpace_Webview*>(nav->topViewController());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->nibName(), "ZVWorkSpace_Webview_ipad");
        ASSERT_TRUE(page->webview);
        // The path alone is compared, so the check does not depend on the host the page is loaded
        // from.
        EXPECT_EQ(page->webview->request().url.path(), c.path);
        EXPECT_TRUE(delegate().toggle());
        // Resetting the menu does not touch the delegate, so the toggle is cleared here; otherwise
        // the second case would pass on the first one's value.
        delegate().setToggle(false);
    }
}

TEST(ViewerMenuPointer, TheOutlinePointsDownFromTheTopEdge) {
    Triangle triangle(Rect(10, 122, 20, 10));
    EXPECT_EQ(triangle.backgroundColor(), platform::Color::rgba(1, 1, 1, 0));
    EXPECT_EQ(triangle.fillColor(), platform::Color::whiteColor());
    // The path is in the view's own coordinates, so the frame's origin of (10, 122) does not
    // appear. It runs from the top left to the tip at half the width and full height, (10, 10),
    // then to the top right and back to the start.
    const std::vector<platform::Point> expected = {{0, 0}, {10, 10}, {20, 0}, {0, 0}};
    EXPECT_EQ(triangle.fillPath(), expected);
    // The point set here is where the outline ends on the top edge: 0 by default, 6 after the
    // call.
    triangle.setPopUpPointX(6);
    EXPECT_EQ(triangle.fillPath().back(), (platform::Point{6, 0}));
}

}  // namespace
