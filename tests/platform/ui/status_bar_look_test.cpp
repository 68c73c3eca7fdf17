// The status bar's look (its style, whether it shows, the colour of the strip the app paints
// behind it and whether that shows) as screens come and go: a screen that covers the window
// leaves the look it found, whichever way it goes and whatever it did to the look meanwhile; and
// a screen presented over the whole window is laid out below the status bar.

#include <gtest/gtest.h>

#include <functional>

#include "UiTest.h"
#include "platform/ui/KeyCommand.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/WayBack.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

const Color kNavy = Color::rgba(34 / 255.0, 52 / 255.0, 71 / 255.0, 1);
const Color kLight = Color::rgba(240 / 255.0, 240 / 255.0, 240 / 255.0, 1);

// A screen that restyles the status bar as it appears: a light strip with dark text, or (with
// `hides`) everything hidden, as a gallery does for a photo.
class RestylingScreen : public ViewController {
public:
    explicit RestylingScreen(bool hides = false) : hides_(hides) {}
    void viewDidAppear(bool) override {
        Application& app = Application::shared();
        if (hides_) {
            app.setStatusBarHidden(true);
            app.statusBarStrip()->setHidden(true);
        } else {
            app.setStatusBarStyle(StatusBarStyle::Default);
            app.statusBarStrip()->setBackgroundColor(kLight);
        }
    }

private:
    bool hides_;
};

struct StatusBarLookTest : uitest::UiTest {
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<View> strip = std::make_shared<View>(Rect{0, 0, 768, 20});
    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
    std::shared_ptr<NavigationController> nav = std::make_shared<NavigationController>(root);
    StatusBarLook home;

    void SetUp() override {
        UiTest::SetUp();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        window->addSubview(strip);
        Application& app = Application::shared();
        app.setStatusBarStrip(strip);
        strip->setBackgroundColor(kNavy);
        app.setStatusBarStyle(StatusBarStyle::LightContent);
        home = app.statusBarLook();
    }
    void expectHomeLook(const std::string& road) {
        const StatusBarLook now = Application::shared().statusBarLook();
        EXPECT_EQ(now.style, StatusBarStyle::LightContent) << road;
        EXPECT_FALSE(now.hidden) << road;
        EXPECT_EQ(now.stripColor, std::optional<Color>(kNavy)) << road;
        EXPECT_FALSE(now.stripHidden) << road;
    }
};

TEST_F(StatusBarLookTest, TheLookIsPartOfTheStripAndTheBar) {
    Application& app = Application::shared();
    EXPECT_EQ(home.stripColor, std::optional<Color>(kNavy));
    app.setStatusBarLook({StatusBarStyle::Default, true, kLight, true});
    EXPECT_EQ(app.statusBarStyle(), StatusBarStyle::Default);
    EXPECT_TRUE(app.isStatusBarHidden());
    EXPECT_TRUE(strip->isHidden());
    EXPECT_EQ(strip->backgroundColor(), std::optional<Color>(kLight));
    app.setStatusBarLook(home);
    expectHomeLook("set back");
}

// Every way a pushed screen goes off a stack on screen gives the look back: the pops, a stack
// replaced, the way back's keys and control; and the screen that restyled it never undoes it.
TEST_F(StatusBarLookTest, APushedScreenLeavesTheLookItFoundHoweverItGoes) {
    struct Road {
        const char* name;
        std::function<void(StatusBarLookTest&, const std::shared_ptr<ViewController>&)> leave;
    };
    const Road roads[] = {
        {"pop", [](StatusBarLookTest& t, const auto&) { t.nav->popViewControllerAnimated(true); }},
        {"pop to the root", [](StatusBarLookTest& t, const auto&) { t.nav->popToRootViewControllerAnimated(false); }},
        {"pop to a screen", [](StatusBarLookTest& t, const auto&) { t.nav->popToViewController(t.root.get(), true); }},
        {"the stack replaced",
         [](StatusBarLookTest& t, const auto&) { t.nav->setViewControllers({t.root}, false); }},
        {"Escape", [](StatusBarLookTest& t, const auto&) { KeyCommands::perform(*t.window, KeyCommand::Close); }},
        {"Alt+Left", [](StatusBarLookTest& t, const auto&) { KeyCommands::perform(*t.window, KeyCommand::Back); }},
        {"the way back's control", [](StatusBarLookTest&, const auto& screen) { leaveScreen(*screen); }},
    };
    for (const Road& road : roads) {
        for (bool hides : {false, true}) {
            auto screen = std::make_shared<RestylingScreen>(hides);
            nav->pushViewController(screen, true);
            loop->drain();
            ASSERT_NE(Application::shared().statusBarLook(), home) << road.name << ": the screen did not restyle";
            road.leave(*this, screen);
            loop->drain();
            ASSERT_EQ(nav->topViewController(), root.get()) << road.name;
            expectHomeLook(std::string(road.name) + (hides ? ", hidden" : ", light"));
        }
    }
}

// Two screens over the root: each gives back what it found, and a pop of both at once gives back
// what the lower one found. A screen that takes the place of another (a gallery closing as the
// browser opens) finds what the one before it found.
TEST_F(StatusBarLookTest, StackedScreensGiveBackTheLookEachFound) {
    Application& app = Application::shared();
    auto light = std::make_shared<RestylingScreen>();
    auto hiding = std::make_shared<RestylingScreen>(true);
    nav->pushViewController(light, false);
    const StatusBarLook lightLook = app.statusBarLook();
    nav->pushViewController(hiding, false);
    EXPECT_TRUE(app.isStatusBarHidden());
    nav->popViewControllerAnimated(false);
    EXPECT_EQ(app.statusBarLook(), lightLook);
    nav->pushViewController(hiding, false);
    nav->popToRootViewControllerAnimated(false);
    expectHomeLook("both popped");

    auto gallery = std::make_shared<RestylingScreen>(true);
    nav->pushViewController(gallery, false);
    auto browser = std::make_shared<ViewController>();
    nav->setViewControllers({root, browser}, false);
    expectHomeLook("the replacing screen came");
    app.setStatusBarStyle(StatusBarStyle::Default);
    nav->popViewControllerAnimated(false);
    expectHomeLook("the replacing screen went");
}

// Presented screens, full screen or as a sheet, give the look back when they are dismissed, by
// their own dismissal or by Escape, and with what they presented in turn.
TEST_F(StatusBarLookTest, APresentedScreenLeavesTheLookItFound) {
    for (bool phone : {false, true}) {
        Application::shared().setDeviceKind(phone ? DeviceKind::Phone : DeviceKind::Tablet);
        for (auto style : {ModalPresentationStyle::FullScreen, ModalPresentationStyle::FormSheet}) {
            auto sheet = std::make_shared<RestylingScreen>();
            sheet->setModalPresentationStyle(style);
            root->presentViewController(sheet, true);
            loop->drain();
            ASSERT_NE(Application::shared().statusBarLook(), home);
            sheet->dismissViewController(true);
            loop->drain();
            expectHomeLook("dismissed");

            auto outer = std::make_shared<RestylingScreen>();
            outer->setModalPresentationStyle(style);
            root->presentViewController(outer, false);
            auto inner = std::make_shared<RestylingScreen>(true);
            outer->presentViewController(inner, false);
            ASSERT_TRUE(Application::shared().isStatusBarHidden());
            KeyCommands::perform(*window, KeyCommand::Close);
            loop->drain();
            ASSERT_EQ(nav->presentedViewController(), outer.get());
            EXPECT_FALSE(Application::shared().isStatusBarHidden()) << "the inner screen's look stayed";
            root->dismissViewController(false);
            expectHomeLook("both dismissed");
        }
    }
}

// A screen over the whole window lies below the status bar, so the bar is drawn over none of it;
// with the bar hidden it takes the whole window. A tablet's form sheet stays in the middle.
TEST_F(StatusBarLookTest, AScreenOverTheWholeWindowLiesBelowTheStatusBar) {
    struct Case {
        DeviceKind device;
        ModalPresentationStyle style;
        bool barHidden;
        Rect area;  // where the screen and the close button given to it lie
    };
    const Case cases[] = {
        {DeviceKind::Phone, ModalPresentationStyle::FormSheet, false, {0, 20, 375, 647}},
        {DeviceKind::Phone, ModalPresentationStyle::PageSheet, false, {0, 20, 375, 647}},
        {DeviceKind::Phone, ModalPresentationStyle::FullScreen, false, {0, 20, 375, 647}},
        {DeviceKind::Phone, ModalPresentationStyle::FormSheet, true, {0, 0, 375, 667}},
        {DeviceKind::Tablet, ModalPresentationStyle::FullScreen, false, {0, 20, 768, 1004}},
        {DeviceKind::Tablet, ModalPresentationStyle::PageSheet, false, {0, 20, 768, 1004}},
        {DeviceKind::Tablet, ModalPresentationStyle::FormSheet, false, {(768 - 540) / 2.0, (1024 - 620) / 2.0, 540, 620}},
    };
    for (const Case& c : cases) {
        Application& app = Application::shared();
        app.setDeviceKind(c.device);
        app.setStatusBarHidden(c.barHidden);
        auto sheet = std::make_shared<ViewController>();
        sheet->setModalPresentationStyle(c.style);
        root->presentViewController(sheet, false);
        EXPECT_EQ(sheet->view().frame(), screenFrameBelowGivenStrip(c.area))
            << static_cast<int>(c.device) << "/" << static_cast<int>(c.style) << "/" << c.barHidden;
        ASSERT_NE(sheet->givenCloseButton(), nullptr);
        EXPECT_EQ(sheet->givenCloseButton()->superview()->frame().minY(), c.area.minY());
        root->dismissViewController(false);
    }
}

}  // namespace
