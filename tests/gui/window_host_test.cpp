// The window around the view tree: alerts as dialogs, navigation shown, the application's
// lifecycle from the window, rotation, the status-bar strip and the person's gestures.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/WayBack.h"
#include "GtkWebView.h"
#include "GtkWindowHost.h"
#include "Screenshot.h"
#include "view_support.h"
#include "platform/MainLoop.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/KeyCommand.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

using platform::Application;
using platform::Color;
using platform::Rect;
using viewtest::Picture;

// Records what the application delegate hears.
struct RecordingAppDelegate : platform::ApplicationDelegate {
    std::vector<std::string> heard;
    void applicationDidBecomeActive(Application&) override { heard.push_back("active"); }
    void applicationWillResignActive(Application&) override { heard.push_back("resign"); }
    void applicationDidEnterBackground(Application&) override { heard.push_back("background"); }
    void applicationWillTerminate(Application&) override { heard.push_back("terminate"); }
    void touchesBegan(const std::vector<platform::Touch>& touches, const platform::Event&) override {
        heard.push_back("touch at " + std::to_string(int(touches.front().locationInWindow.y)));
    }
};

struct RecordingAlertDelegate : platform::AlertViewDelegate {
    std::vector<long> clicked;
    std::vector<long> dismissed;
    void clickedButtonAtIndex(platform::AlertView&, long index) override { clicked.push_back(index); }
    void didDismissWithButtonIndex(platform::AlertView&, long index) override { dismissed.push_back(index); }
};

std::shared_ptr<platform::ViewController> coloredScreen(const Color& color) {
    auto screen = std::make_shared<platform::ViewController>();
    screen->view().setBackgroundColor(color);
    return screen;
}

struct WindowHostTest : viewtest::WindowTest {
    void SetUp() override {
        if (!viewtest::displayReady()) FAIL() << "no display: run under xvfb-run (xvfb-run -a test_gui)";
    }
};

TEST_F(WindowHostTest, AlertsAreDialogsThatAnswerTheirDelegateWithThePressedIndex) {
    RecordingAlertDelegate delegate;
    // Shown before any window: it comes up with the first one.
    auto early = platform::AlertView::create("Early", "before the window", &delegate, std::string("Cancel"), {"OK"});
    early->show();
    auto window = std::make_shared<platform::Window>(Rect(0, 0, 300, 200));
    gui::GtkWindowHost host(window, "alerts");
    host.show();
    GtkWindow* dialog = host.alertPresenter().dialogFor(*early);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(gtk_window_get_modal(dialog));
    EXPECT_EQ(gtk_window_get_transient_for(dialog), host.gtkWindow());
    auto buttons = host.alertPresenter().buttonsOf(*early);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(buttons[0])), "Cancel");
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(buttons[1])), "OK");
    g_signal_emit_by_name(buttons[1], "clicked");
    EXPECT_EQ(delegate.clicked, std::vector<long>{1});
    EXPECT_EQ(host.alertPresenter().dialogFor(*early), nullptr);
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());

    // What is typed reaches the alert's fields before its delegate hears the button.
    auto login = platform::AlertView::create("Sign in", "", &delegate, std::string("Cancel"), {"Login"});
    login->setAlertViewStyle(platform::AlertViewStyle::LoginAndPasswordInput);
    login->show();
    auto fields = host.alertPresenter().fieldsOf(*login);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_TRUE(GTK_IS_PASSWORD_ENTRY(fields[1]));
    gtk_editable_set_text(GTK_EDITABLE(fields[0]), "reader");
    gtk_editable_set_text(GTK_EDITABLE(fields[1]), "secret");
    g_signal_emit_by_name(host.alertPresenter().buttonsOf(*login)[1], "clicked");
    EXPECT_EQ(login->textFieldTextAtIndex(0), "reader");
    EXPECT_EQ(login->textFieldTextAtIndex(1), "secret");

    // Enter presses the first other button.
    auto enter = platform::AlertView::create("Enter", "", &delegate, std::string("Cancel"), {"OK"});
    enter->show();
    EXPECT_EQ(gtk_window_get_default_widget(host.alertPresenter().dialogFor(*enter)),
              host.alertPresenter().buttonsOf(*enter)[1]);
    enter->dismissWithClickedButtonIndex(0, false);

    // Closing the dialog is its cancel button; an alert without one stays until answered.
    auto closable = platform::AlertView::create("Closable", "", &delegate, std::string("Cancel"), {"OK"});
    closable->show();
    gtk_window_close(host.alertPresenter().dialogFor(*closable));
    EXPECT_EQ(delegate.clicked.back(), 0);
    EXPECT_FALSE(closable->isVisible());
    auto firm = platform::AlertView::create("Firm", "", &delegate, std::nullopt, {"OK"});
    firm->show();
    gtk_window_close(host.alertPresenter().dialogFor(*firm));
    EXPECT_TRUE(firm->isVisible());
    // Dismissed by the program, its dialog goes without a click.
    const size_t clicks = delegate.clicked.size();
    firm->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(host.alertPresenter().dialogFor(*firm), nullptr);
    EXPECT_EQ(delegate.clicked.size(), clicks);
    EXPECT_EQ(delegate.dismissed.back(), 0);
}

TEST_F(WindowHostTest, NavigationPushSlidesTheNewScreenInAndPopShowsTheOneBelow) {
    Application::shared().setStatusBarHidden(true);
    auto window = std::make_shared<platform::Window>(Rect(0, 0, 200, 150));
    auto navigation = std::make_shared<platform::NavigationController>(coloredScreen(Color::rgba(0, 0, 1)));
    navigation->setNavigationBarHidden(true);
    window->setRootViewController(navigation);
    gui::GtkWindowHost host(window, "navigation");
    host.show();
    EXPECT_EQ(Picture::load((host.saveScreenshot(picturePath("nav-root")), picturePath("nav-root")))->at(100, 75),
              0x0000ffu);

    auto next = coloredScreen(Color::rgba(1, 0, 0));
    navigation->pushViewController(next, true);
    host.sync();
    EXPECT_TRUE(host.isSliding(&next->view()));
    ASSERT_TRUE(viewtest::spinUntil([&] { return !host.isSliding(&next->view()) && !navigation->isTransitioning(); }));
    ASSERT_FALSE(host.saveScreenshot(picturePath("nav-pushed")));
    // The pushed screen covers the window below the strip of the Back button the navigation gives
    // a screen without a way back of its own; the strip shows none of the screen.
    const auto pushed = Picture::load(picturePath("nav-pushed"));
    ASSERT_TRUE(pushed);
    const int strip = static_cast<int>(platform::kGivenStripHeight);
    EXPECT_EQ(pushed->count(Rect(0, strip + 2, 200, 150 - strip - 2), 0xff0000, 8), 200 * (150 - strip - 2));
    EXPECT_EQ(pushed->count(Rect(100, 0, 100, strip - 2), 0xff0000, 8), 0);

    navigation->popViewControllerAnimated(false);
    ASSERT_TRUE(viewtest::spinUntil([&] { return host.widgetForView(&next->view()) == nullptr; }));
    ASSERT_FALSE(host.saveScreenshot(picturePath("nav-popped")));
    EXPECT_EQ(Picture::load(picturePath("nav-popped"))->at(100, 75), 0x0000ffu);
}

// Every kind of change of the window's screens, each made in the tree at once and shown frames
// later. A row brings a screen that has shown before (`before`), then makes the change and answers
// the screen on top after it; `left` tells whether that screen has left once a key acted on it.
struct ScreenChangeStage {
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::NavigationController> navigation;  // [root, list], the window's root
    std::shared_ptr<platform::ViewController> list;
};
struct ScreenChangeRow {
    const char* what;
    platform::KeyCommand key;  // the key that leaves the screen the change brings
    std::function<void(ScreenChangeStage&)> before;
    std::function<platform::ViewController*(ScreenChangeStage&)> change;
    std::function<bool(ScreenChangeStage&, platform::ViewController* top)> left;
};

// Runs every kind of change: the screen before it shown, the change made, then `whileUnseen` before
// the window has shown the screen now on top and `onceShown` after.
void forEachScreenChange(const std::function<void(const ScreenChangeRow&, ScreenChangeStage&, gui::GtkWindowHost&, platform::ViewController*)>& whileUnseen,
                         const std::function<void(const ScreenChangeRow&, ScreenChangeStage&, gui::GtkWindowHost&, platform::ViewController*)>& onceShown) {
    using platform::KeyCommand;
    using platform::NavigationController;
    using platform::ViewController;
    Application::shared().setStatusBarHidden(true);
    auto stackOf = [](std::initializer_list<std::shared_ptr<ViewController>> screens) {
        auto navigation = std::make_shared<NavigationController>(*screens.begin());
        navigation->setNavigationBarHidden(true);
        for (auto it = screens.begin() + 1; it != screens.end(); ++it) navigation->pushViewController(*it, false);
        return navigation;
    };
    // A screen that leaves by itself on a later turn of the loop, as the player does at its movie's end.
    struct LeavesByItself : ViewController {
        void leaveSoon() {
            platform::MainLoop::main().post([self = shared_from_this()] {
                if (auto* navigation = self->navigationController()) navigation->popViewControllerAnimated(false);
            });
        }
    };
    using Stage = ScreenChangeStage;
    auto popped = [](Stage& s, ViewController* top) {
        const auto& stack = s.navigation->viewControllers();
        return std::none_of(stack.begin(), stack.end(), [&](const auto& screen) { return screen.get() == top; });
    };
    auto dismissed = [](Stage&, ViewController* top) { return top->presentingViewController() == nullptr; };
    auto nothing = [](Stage&) {};
    std::shared_ptr<ViewController> kept;  // a screen the change takes away, alive for the row
    const std::vector<ScreenChangeRow> rows = {
        {"push, Escape", KeyCommand::Close, nothing,
         [](Stage& s) {
             auto pushed = coloredScreen(Color::rgba(1, 0, 0));
             s.navigation->pushViewController(pushed, false);
             return pushed.get();
         },
         popped},
        {"push animated, Alt+Left", KeyCommand::Back, nothing,
         [](Stage& s) {
             auto pushed = coloredScreen(Color::rgba(1, 0, 0));
             s.navigation->pushViewController(pushed, true);
             return pushed.get();
         },
         popped},
        {"pop, Escape", KeyCommand::Close,
         [&](Stage& s) { s.navigation->pushViewController(kept = coloredScreen(Color::rgba(1, 0, 0)), false); },
         [](Stage& s) {
             s.navigation->popViewControllerAnimated(false);
             return s.list.get();
         },
         popped},
        {"pop animated, BackSpace", KeyCommand::Back,
         [&](Stage& s) { s.navigation->pushViewController(kept = coloredScreen(Color::rgba(1, 0, 0)), false); },
         [](Stage& s) {
             s.navigation->popViewControllerAnimated(true);
             return s.list.get();
         },
         popped},
        {"pop to root of a presented stack, Escape", KeyCommand::Close,
         [&](Stage& s) {
             kept = stackOf({coloredScreen(Color::rgba(1, 1, 0)), coloredScreen(Color::rgba(1, 0, 0)), coloredScreen(Color::rgba(1, 0, 1))});
             s.list->presentViewController(kept, false);
         },
         [&](Stage&) {
             auto* stack = static_cast<NavigationController*>(kept.get());
             stack->popToRootViewControllerAnimated(false);
             return stack->topViewController();
         },
         [&](Stage&, ViewController*) { return kept->presentingViewController() == nullptr; }},
        {"set the stack, Alt+Left", KeyCommand::Back, nothing,
         [](Stage& s) {
             auto other = coloredScreen(Color::rgba(1, 0, 0));
             s.navigation->setViewControllers({s.navigation->viewControllers().front(), other}, false);
             return other.get();
         },
         popped},
        {"present, Escape", KeyCommand::Close, nothing,
         [](Stage& s) {
             auto sheet = coloredScreen(Color::rgba(1, 0, 0));
             s.list->presentViewController(sheet, false);
             return sheet.get();
         },
         dismissed},
        {"dismiss, Escape", KeyCommand::Close,
         [&](Stage& s) { s.list->presentViewController(kept = coloredScreen(Color::rgba(1, 0, 0)), false); },
         [&](Stage& s) {
             kept->dismissViewController(false);
             return s.list.get();
         },
         popped},
        {"set the window's root, Escape", KeyCommand::Close, nothing,
         [&](Stage& s) {
             auto other = stackOf({coloredScreen(Color::rgba(1, 1, 0)), coloredScreen(Color::rgba(1, 0, 0))});
             s.window->setRootViewController(other);
             s.navigation = other;
             return other->topViewController();
         },
         popped},
        {"a screen leaving by itself, Escape", KeyCommand::Close,
         [&](Stage& s) {
             auto player = std::make_shared<LeavesByItself>();
             player->view().setBackgroundColor(Color::rgba(0, 0, 0));
             s.navigation->pushViewController(kept = player, false);
         },
         [&](Stage& s) {
             static_cast<LeavesByItself&>(*kept).leaveSoon();
             viewtest::spinUntil([&] { return s.navigation->topViewController() == s.list.get(); }, 5);
             return s.list.get();
         },
         popped},
        {"a screen opened a second time before the one under it showed, Escape", KeyCommand::Close,
         [&](Stage& s) { s.navigation->pushViewController(kept = coloredScreen(Color::rgba(1, 0, 0)), false); },
         [](Stage& s) {
             s.navigation->popViewControllerAnimated(false);
             auto again = coloredScreen(Color::rgba(1, 0, 0));
             s.navigation->pushViewController(again, false);
             return again.get();
         },
         popped},
    };
    for (const ScreenChangeRow& row : rows) {
        SCOPED_TRACE(row.what);
        Stage s;
        s.window = std::make_shared<platform::Window>(Rect(0, 0, 200, 150));
        s.list = coloredScreen(Color::rgba(0, 1, 0));
        s.navigation = stackOf({coloredScreen(Color::rgba(0, 0, 1)), s.list});
        s.window->setRootViewController(s.navigation);
        gui::GtkWindowHost host(s.window, "shown screen");
        host.show();
        auto shows = [&](ViewController* screen) {
            return viewtest::spinUntil([&] {
                host.sync();
                return platform::topScreen(*s.window) == screen && s.window->showsOnTop(*screen);
            }, 10);
        };
        row.before(s);
        ASSERT_TRUE(shows(platform::topScreen(*s.window))) << "the screen before did not show";
        ViewController* top = row.change(s);
        ASSERT_EQ(platform::topScreen(*s.window), top);
        ASSERT_FALSE(s.window->showsTopScreen()) << "the window showed the change before it drew it";
        whileUnseen(row, s, host, top);
        if (!onceShown) {
            kept.reset();
            continue;
        }
        if (!shows(top)) {
            ADD_FAILURE() << "the window did not show the screen on top";
            kept.reset();
            continue;
        }
        onceShown(row, s, host, top);
        kept.reset();
    }
}

// A key acts on the screen the window shows: a key that comes between a change and its showing
// is held (nothing leaves meanwhile), and once the window shows the screen now on top, the key
// leaves it; none is lost.
TEST_F(WindowHostTest, TableTestAKeyDuringAChangeActsOnTheScreenOnceTheWindowShowsIt) {
    forEachScreenChange(
        [](const ScreenChangeRow& row, ScreenChangeStage& s, gui::GtkWindowHost& host, platform::ViewController* top) {
            EXPECT_TRUE(host.performKeyCommand(row.key));
            EXPECT_EQ(platform::topScreen(*s.window), top) << "the key left a screen the window had not shown";
            EXPECT_FALSE(row.left(s, top));
            EXPECT_TRUE(s.window->holdsInput());
            EXPECT_TRUE(viewtest::spinUntil([&] { host.sync(); return row.left(s, top); }, 10))
                << "the key was lost: it did not leave the screen once the window showed it";
        },
        nullptr);
}

// A press acts on what the window shows, by the keys' rule: one that comes between a change and
// its showing is held — no tap, no touch, no move of its own reaches a screen the reader does not
// see, nor does the wheel or a pinch — and taps the screen once the window shows it; then a
// press taps it, the wheel scrolls it and a pinch reaches it.
TEST_F(WindowHostTest, TableTestAPressDuringAChangeActsOnceTheWindowShowsTheScreen) {
    struct Reached {
        int taps = 0;
        int pinches = 0;
        std::shared_ptr<platform::ScrollView> scroll;
    };
    auto reached = std::make_shared<Reached>();
    // The screen on top takes taps and scrolls over its whole face.
    auto fit = [reached](platform::ViewController* top) {
        auto scroll = std::make_shared<platform::ScrollView>(top->view().bounds());
        scroll->setContentSize({200, 600});
        scroll->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([reached](platform::GestureRecognizer&) { ++reached->taps; }));
        scroll->addGestureRecognizer(std::make_shared<platform::PinchGestureRecognizer>([reached](platform::GestureRecognizer&) { ++reached->pinches; }));
        top->view().addSubview(scroll);
        *reached = Reached{0, 0, scroll};
    };
    double clock = 1;
    auto tapAndWheel = [&clock](gui::GtkWindowHost& host) {
        host.input().pointerDown({100, 80}, clock);
        host.input().pointerMove({100, 84}, clock + 0.02);
        host.input().pointerUp({100, 84}, clock + 0.05);
        host.input().scroll({100, 80}, 0, 40, false);
        host.input().pinchBegin({100, 80});
        host.input().pinchChange(1.5, clock + 0.1);
        host.input().pinchEnd();
        clock += 1;
    };
    forEachScreenChange(
        [&](const ScreenChangeRow&, ScreenChangeStage& s, gui::GtkWindowHost& host, platform::ViewController* top) {
            fit(top);
            tapAndWheel(host);
            EXPECT_EQ(reached->taps, 0) << "a press tapped a screen the window had not shown";
            EXPECT_EQ(reached->scroll->contentOffset().y, 0) << "the wheel scrolled a screen the window had not shown";
            EXPECT_EQ(reached->pinches, 0) << "a pinch reached a screen the window had not shown";
            EXPECT_EQ(platform::topScreen(*s.window), top);
            EXPECT_TRUE(s.window->holdsInput());
        },
        [&](const ScreenChangeRow&, ScreenChangeStage& s, gui::GtkWindowHost& host, platform::ViewController*) {
            EXPECT_TRUE(viewtest::spinUntil([&] { return !s.window->holdsInput(); }, 5));
            EXPECT_EQ(reached->taps, 1) << "the press held during the change did not tap the screen once shown";
            EXPECT_EQ(reached->pinches, 0) << "the pinch during the change reached the screen";
            tapAndWheel(host);
            EXPECT_EQ(reached->taps, 2) << "the press did not tap the screen shown";
            EXPECT_GT(reached->scroll->contentOffset().y, 0) << "the wheel did not scroll the screen shown";
            EXPECT_GT(reached->pinches, 0) << "the pinch did not reach the screen shown";
        });
}

// Two presses made during a change of screens wait in order: the first, played once the window
// shows the screen, taps it, and that tap brings another screen; the second waits again, for that
// one, and taps it, not the screen the first tap left.
TEST_F(WindowHostTest, PressesHeldDuringChangesActInOrderEachOnTheScreenShownWhenItPlays) {
    Application::shared().setStatusBarHidden(true);
    auto window = std::make_shared<platform::Window>(Rect(0, 0, 200, 150));
    auto navigation = std::make_shared<platform::NavigationController>(coloredScreen(Color::rgba(0, 1, 0)));
    navigation->setNavigationBarHidden(true);
    window->setRootViewController(navigation);
    gui::GtkWindowHost host(window, "presses in order");
    host.show();
    ASSERT_TRUE(viewtest::untilShown(host));
    std::vector<std::string> taps;
    auto third = coloredScreen(Color::rgba(0, 0, 1));
    third->view().addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([&](platform::GestureRecognizer&) {
        taps.push_back("third");
    }));
    auto second = coloredScreen(Color::rgba(1, 0, 0));
    second->view().addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([&](platform::GestureRecognizer&) {
        taps.push_back("second");
        navigation->pushViewController(third, false);
    }));
    navigation->pushViewController(second, false);
    ASSERT_FALSE(window->showsTopScreen());
    host.input().pointerDown({100, 100}, 1.0);
    host.input().pointerUp({100, 100}, 1.05);
    host.input().pointerDown({100, 100}, 2.0);
    host.input().pointerUp({100, 100}, 2.05);
    EXPECT_TRUE(taps.empty()) << "a press acted on a screen the window had not shown";
    ASSERT_TRUE(viewtest::spinUntil([&] { host.sync(); return taps.size() >= 2; }, 10)) << "a press was lost";
    EXPECT_EQ(taps, (std::vector<std::string>{"second", "third"}));
    window->setRootViewController(nullptr);
}

// A popover over the screens is shown itself: while the window has not shown a screen that came
// under it, a press on the popover still reaches it at once, and a press beside it waits for that
// screen (it reaches nothing yet, and the popover stays).
TEST_F(WindowHostTest, APopoverShownTakesItsPressWhileTheScreenUnderItIsNotShownYet) {
    Application::shared().setStatusBarHidden(true);
    auto window = std::make_shared<platform::Window>(Rect(0, 0, 400, 300));
    auto list = coloredScreen(Color::rgba(0, 1, 0));
    auto navigation = std::make_shared<platform::NavigationController>(list);
    navigation->setNavigationBarHidden(true);
    window->setRootViewController(navigation);
    gui::GtkWindowHost host(window, "popover");
    host.show();
    int onPopover = 0, beside = 0;
    auto content = coloredScreen(Color::whiteColor());
    content->view().addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([&](platform::GestureRecognizer&) { ++onPopover; }));
    auto popover = std::make_shared<platform::PopoverController>(content);
    popover->setPopoverContentSize({150, 100});
    popover->presentPopoverFromRect(Rect(10, 10, 20, 20), &list->view(), platform::PopoverArrowDirectionAny, false);
    ASSERT_TRUE(viewtest::untilShown(host));

    auto pushed = coloredScreen(Color::rgba(1, 0, 0));
    pushed->view().addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([&](platform::GestureRecognizer&) { ++beside; }));
    navigation->pushViewController(pushed, false);
    ASSERT_FALSE(window->showsTopScreen());
    ASSERT_TRUE(popover->isPopoverVisible());
    const platform::Point on = popover->popoverView().convertRectToView(popover->popoverView().bounds(), nullptr).center();
    host.input().pointerDown(on, 1.0);
    host.input().pointerUp(on, 1.05);
    EXPECT_EQ(onPopover, 1) << "the popover shown did not take its press";
    host.input().pointerDown({390, 290}, 2.0);
    host.input().pointerUp({390, 290}, 2.05);
    EXPECT_EQ(beside, 0) << "a press beside the popover reached the screen not shown";
    EXPECT_TRUE(window->holdsInput());
    EXPECT_TRUE(popover->isPopoverVisible());
    popover->dismissPopoverAnimated(false);
}

// The engine gives a page a new frame buffer each time its widget is realized again and keeps the
// old one (in the program and in the web process), so a screen under one pushed over it keeps its
// page's widget where it is, only hidden, and shows it again when the pushed screen goes.
TEST_F(WindowHostTest, AScreenUnderAPushedOneKeepsItsPageWidgetRealized) {
    Application::shared().setStatusBarHidden(true);
    auto window = std::make_shared<platform::Window>(Rect(0, 0, 200, 150));
    auto below = coloredScreen(Color::rgba(0, 0, 1));
    auto page = std::make_shared<gui::GtkWebView>(Rect(0, 0, 200, 150));
    below->view().addSubview(page);
    auto navigation = std::make_shared<platform::NavigationController>(below);
    navigation->setNavigationBarHidden(true);
    window->setRootViewController(navigation);
    gui::GtkWindowHost host(window, "page kept");
    host.show();
    page->loadHTMLString("<html><body style='background:#0f0'>page</body></html>", platform::Url("http://127.0.0.1/"));
    ASSERT_TRUE(viewtest::spinUntil([&] { return !page->isLoading() && gtk_widget_get_mapped(page->widget()); }, 10));
    int unrealized = 0;
    const gulong handler = g_signal_connect_swapped(page->widget(), "unrealize", G_CALLBACK(+[](int* count) { ++*count; }),
                                                    &unrealized);

    for (int round = 0; round < 2; ++round) {
        auto over = coloredScreen(Color::rgba(1, 0, 0));
        navigation->pushViewController(over, false);
        ASSERT_TRUE(viewtest::spinUntil([&] { return !gtk_widget_get_mapped(page->widget()); }));
        navigation->popViewControllerAnimated(false);
        ASSERT_TRUE(viewtest::spinUntil([&] { return gtk_widget_get_mapped(page->widget()); }));
        ASSERT_TRUE(viewtest::spinUntil([&] { return host.widgetForView(&over->view()) == nullptr; }));
    }
    EXPECT_EQ(unrealized, 0);
    EXPECT_EQ(host.widgetForView(page.get()), page->widget());
    g_signal_handler_disconnect(page->widget(), handler);

    // A page that goes takes its widget out of the window, at the window's next sync: until then
    // the window draws the tree it mirrors, with the page where it was.
    GtkWidget* widget = page->widget();
    g_object_ref(widget);
    page->removeFromSuperview();
    page.reset();
    EXPECT_NE(gtk_widget_get_parent(widget), nullptr) << "the page left the window before the change was mirrored";
    host.sync();
    EXPECT_EQ(gtk_widget_get_parent(widget), nullptr);
    g_object_unref(widget);
}

TEST_F(WindowHostTest, ChangesReachTheWindowWhileTheLoopIsBusy) {
    auto window = std::make_shared<platform::Window>(Rect(0, 0, 100, 100));
    auto screen = coloredScreen(Color::whiteColor());
    window->setRootViewController(screen);
    gui::GtkWindowHost host(window, "busy");
    host.show();
    // Work that is always ready (a launch's posts, the engine's sources) must not hold back the
    // mirror of the tree.
    gui::SourceHandle busy = gui::SourceHandle::timeout(0, [] { return true; });
    auto late = std::make_shared<platform::View>(Rect(10, 10, 20, 20));
    screen->view().addSubview(late);
    for (int i = 0; i < 50 && !host.widgetForView(late.get()); ++i) g_main_context_iteration(nullptr, FALSE);
    EXPECT_NE(host.widgetForView(late.get()), nullptr);
}

TEST_F(WindowHostTest, DraggingMovesTheContentOfAScrollViewAndPagesSnap) {
    Application::shared().setStatusBarHidden(true);
    auto window = std::make_shared<platform::Window>(Rect(0, 0, 200, 200));
    auto screen = coloredScreen(Color::whiteColor());
    window->setRootViewController(screen);
    auto pages = std::make_shared<platform::ScrollView>(Rect(0, 0, 200, 200));
    pages->setContentSize({600, 200});
    pages->setPagingEnabled(true);
    auto content = std::make_shared<platform::View>(Rect(0, 0, 600, 200));
    pages->addSubview(content);
    screen->view().addSubview(pages);
    struct Heard : platform::ScrollViewDelegate {
        int ended = 0;
        void scrollViewDidEndDragging(platform::ScrollView&, bool) override { ++ended; }
    } heard;
    pages->setDelegate(&heard);
    gui::GtkWindowHost host(window, "paging");
    host.show();
    auto& input = host.input();

    input.pointerDown({150, 100}, 1.0);
    input.pointerMove({100, 100}, 2.0);
    EXPECT_EQ(pages->contentOffset().x, 50);  // the content follows the finger
    input.pointerMove({30, 100}, 3.0);
    input.pointerUp({30, 100}, 4.0);
    EXPECT_EQ(pages->contentOffset().x, 200);  // 120 points: on to the next page
    EXPECT_EQ(heard.ended, 1);
    // Not past half a page: back to where it was; never before the first page.
    input.pointerDown({100, 100}, 5.0);
    input.pointerUp({160, 100}, 6.0);
    EXPECT_EQ(pages->contentOffset().x, 200);
    input.pointerDown({10, 100}, 7.0);
    input.pointerUp({190, 100}, 8.0);
    input.pointerDown({10, 100}, 9.0);
    input.pointerUp({190, 100}, 10.0);
    EXPECT_EQ(pages->contentOffset().x, 0);
    pages->setDelegate(nullptr);
}

TEST_F(WindowHostTest, ADragGoesToTheNearestScrollViewWithRoomAlongIt) {
    // A pager of two 200-point pages inside a view with a pan of its own; page 1 holds a zoomable
    // page view whose content fits it, page 2 one zoomed to twice its width.
    Application::shared().setStatusBarHidden(true);
    auto window = std::make_shared<platform::Window>(Rect(0, 0, 200, 200));
    auto screen = coloredScreen(Color::whiteColor());
    window->setRootViewController(screen);
    auto pager = std::make_shared<platform::ScrollView>(Rect(0, 0, 200, 200));
    pager->setContentSize({400, 200});
    pager->setPagingEnabled(true);
    auto fits = std::make_shared<platform::ScrollView>(Rect(0, 0, 200, 200));
    fits->setContentSize({200, 200});
    auto zoomed = std::make_shared<platform::ScrollView>(Rect(200, 0, 200, 200));
    zoomed->setContentSize({400, 200});
    pager->addSubview(fits);
    pager->addSubview(zoomed);
    screen->view().addSubview(pager);
    int panned = 0;
    auto pan = std::make_shared<platform::PanGestureRecognizer>([&](platform::GestureRecognizer&) { ++panned; });
    screen->view().addGestureRecognizer(pan);
    gui::GtkWindowHost host(window, "nested scrolling");
    host.show();
    auto& input = host.input();

    // The fitting page has no room: the pager takes the drag, not the pan around it.
    input.pointerDown({150, 100}, 1.0);
    input.pointerMove({100, 100}, 2.0);
    input.pointerMove({30, 100}, 3.0);
    input.pointerUp({30, 100}, 4.0);
    EXPECT_EQ(pager->contentOffset().x, 200);
    EXPECT_EQ(panned, 0);
    // The zoomed page has room to the left: it scrolls; at its edge the pager has the drag back.
    input.pointerDown({150, 100}, 5.0);
    input.pointerMove({50, 100}, 6.0);
    input.pointerUp({50, 100}, 7.0);
    EXPECT_EQ(zoomed->contentOffset().x, 100);
    EXPECT_EQ(pager->contentOffset().x, 200);
    input.pointerDown({50, 100}, 8.0);
    input.pointerMove({150, 100}, 9.0);
    input.pointerUp({150, 100}, 10.0);
    EXPECT_EQ(zoomed->contentOffset().x, 0);
    input.pointerDown({10, 100}, 11.0);
    input.pointerMove({100, 100}, 12.0);
    input.pointerMove({190, 100}, 13.0);
    input.pointerUp({190, 100}, 14.0);
    EXPECT_EQ(pager->contentOffset().x, 0);
    // Where no scroll view has room (a drag up), the pan takes it.
    input.pointerDown({100, 150}, 15.0);
    input.pointerMove({100, 50}, 16.0);
    input.pointerUp({100, 50}, 17.0);
    EXPECT_GT(panned, 0);
}

TEST_F(WindowHostTest, TheWindowsFocusAndClosingDriveTheApplicationLifecycle) {
    auto delegate = std::make_shared<RecordingAppDelegate>();
    Application& app = Application::shared();
    app.setDelegate(delegate);
    app.finishLaunching();
    auto window = std::make_shared<platform::Window>(Rect(0, 0, 200, 150));
    gui::GtkWindowHost host(window, "lifecycle");
    int closed = 0;
    host.setCloseHandler([&] {
        EXPECT_TRUE(app.isTerminated());  // the application has ended before the program quits
        ++closed;
    });
    host.show();
    // A window of a test leaves the application alone until asked.
    host.windowActiveChanged(false);
    EXPECT_EQ(app.applicationState(), platform::ApplicationState::Active);

    host.setDrivesApplicationLifecycle(true);
    host.windowActiveChanged(false);
    EXPECT_EQ(app.applicationState(), platform::ApplicationState::Inactive);
    host.windowActiveChanged(true);
    EXPECT_EQ(app.applicationState(), platform::ApplicationState::Active);
    // Minimized: in the background, whatever the focus does; restored: back in front.
    delegate->heard.clear();
    host.windowMinimizedChanged(true);
    host.windowActiveChanged(true);
    EXPECT_EQ(app.applicationState(), platform::ApplicationState::Background);
    host.windowMinimizedChanged(false);
    EXPECT_EQ(app.applicationState(), platform::ApplicationState::Active);
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"resign", "background", "active"}));
    delegate->heard.clear();
    gtk_window_close(host.gtkWindow());
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"resign", "background", "terminate"}));
    EXPECT_EQ(closed, 1);
}

TEST_F(WindowHostTest, RotationTurnsTheInterfaceAndTheWindowFollows) {
    Application& app = Application::shared();
    app.setDeviceKind(platform::DeviceKind::Phone);
    auto window = std::make_shared<platform::Window>();
    window->setRootViewController(coloredScreen(Color::whiteColor()));
    gui::GtkWindowHost host(window, "rotation");
    host.show();
    ASSERT_TRUE(viewtest::spinUntil([&] { return gtk_widget_get_width(host.contentWidget()) == 375; }));
    EXPECT_EQ(gtk_widget_get_height(host.contentWidget()), 667);

    EXPECT_TRUE(host.rotate());
    EXPECT_EQ(app.deviceOrientation(), platform::DeviceOrientation::LandscapeLeft);
    EXPECT_TRUE(platform::isLandscape(app.statusBarOrientation()));
    ASSERT_TRUE(viewtest::spinUntil([&] { return gtk_widget_get_width(host.contentWidget()) == 667; }));
    EXPECT_EQ(gtk_widget_get_height(host.contentWidget()), 375);
    // The menu item and Ctrl+R run the same action.
    EXPECT_TRUE(gtk_widget_activate_action(GTK_WIDGET(host.gtkWindow()), "win.rotate", nullptr));
    EXPECT_EQ(app.deviceOrientation(), platform::DeviceOrientation::PortraitUpsideDown);
}

TEST_F(WindowHostTest, ATabletScreenTallerThanTheDesktopIsDrawnScaledDownToFitIt) {
    // The tablet's portrait screen (1024 points) and a title bar do not fit a 1024-pixel desktop:
    // the window keeps the device's proportions and draws the content smaller, the content keeps
    // its size in points.
    Application::shared().setDeviceKind(platform::DeviceKind::Tablet);
    auto window = std::make_shared<platform::Window>();
    auto screen = coloredScreen(Color::rgba(0, 0, 1));
    window->setRootViewController(screen);
    gui::GtkWindowHost host(window, "fit");
    host.show();
    GdkDisplay* display = gdk_display_get_default();
    auto* monitor = static_cast<GdkMonitor*>(g_list_model_get_item(gdk_display_get_monitors(display), 0));
    ASSERT_NE(monitor, nullptr);
    GdkRectangle screenArea{};
    gdk_monitor_get_geometry(monitor, &screenArea);
    g_object_unref(monitor);
    GtkWidget* toplevel = GTK_WIDGET(host.gtkWindow());
    ASSERT_TRUE(viewtest::spinUntil([&] { return gtk_widget_get_height(toplevel) > 0 && gtk_widget_get_mapped(toplevel); }));
    gui::waitForFrames(host.contentWidget(), 2, 5);

    const bool tooTall = screenArea.height < 1024 + 60;
    if (tooTall) {
        EXPECT_LT(host.drawingScale(), 1.0);
    }
    EXPECT_LE(gtk_widget_get_height(toplevel), screenArea.height) << "the window is taller than the screen";
    EXPECT_EQ(gtk_widget_get_width(host.contentWidget()), 768);
    EXPECT_EQ(gtk_widget_get_height(host.contentWidget()), 1024);
    // The content's far corner, as drawn in the window, keeps the screen's proportions.
    graphene_point_t corner = GRAPHENE_POINT_INIT(768.f, 1024.f), origin = GRAPHENE_POINT_INIT(0.f, 0.f), far, near;
    ASSERT_TRUE(gtk_widget_compute_point(host.contentWidget(), toplevel, &corner, &far));
    ASSERT_TRUE(gtk_widget_compute_point(host.contentWidget(), toplevel, &origin, &near));
    EXPECT_NEAR((far.x - near.x) / (far.y - near.y), 768.0 / 1024.0, 0.01);
    EXPECT_NEAR(far.y - near.y, 1024 * host.drawingScale(), 1.0);
    EXPECT_LE(far.y, gtk_widget_get_height(toplevel));

    // Turned, the landscape screen fits as it is.
    ASSERT_TRUE(host.rotate());
    EXPECT_DOUBLE_EQ(host.drawingScale(), host.fittingScale({1024, 768}));
    ASSERT_TRUE(viewtest::spinUntil([&] { return gtk_widget_get_width(host.contentWidget()) == 1024; }));
}

TEST_F(WindowHostTest, TheStatusBarStripShowsTheTimeAndTakesItsTaps) {
    auto delegate = std::make_shared<RecordingAppDelegate>();
    Application::shared().setDelegate(delegate);
    Application::shared().setStatusBarStyle(platform::StatusBarStyle::BlackOpaque);
    auto window = std::make_shared<platform::Window>(Rect(0, 0, 200, 150));
    auto screen = coloredScreen(Color::whiteColor());
    window->setRootViewController(screen);
    int touched = 0;
    auto tapped = std::make_shared<platform::TapGestureRecognizer>([&](platform::GestureRecognizer&) { ++touched; });
    screen->view().addGestureRecognizer(tapped);
    gui::GtkWindowHost host(window, "status bar");
    host.show();
    ASSERT_FALSE(host.saveScreenshot(picturePath("status-bar")));
    Picture p = *Picture::load(picturePath("status-bar"));
    EXPECT_EQ(p.at(5, 10), 0x000000u);  // the opaque black strip
    EXPECT_GT(p.count(Rect(60, 0, 80, 20), 0xffffff, 80), 5);  // the clock in white
    EXPECT_EQ(p.at(5, 25), 0xffffffu);

    host.input().pointerDown({100, 10}, 1.0);
    host.input().pointerUp({100, 10}, 1.05);
    EXPECT_EQ(delegate->heard, std::vector<std::string>{"touch at 10"});
    EXPECT_EQ(touched, 0);
    host.input().pointerDown({100, 80}, 2.0);
    host.input().pointerUp({100, 80}, 2.05);
    EXPECT_EQ(touched, 1);

    // Hidden, the strip is gone and the screen gets the whole window.
    Application::shared().setStatusBarHidden(true);
    host.sync();
    ASSERT_FALSE(host.saveScreenshot(picturePath("status-bar-hidden")));
    EXPECT_EQ(Picture::load(picturePath("status-bar-hidden"))->at(5, 10), 0xffffffu);
    host.input().pointerDown({100, 10}, 3.0);
    host.input().pointerUp({100, 10}, 3.05);
    EXPECT_EQ(touched, 2);
}

// Touches and recognizers of a view that records everything.
struct TouchView : platform::View {
    using View::View;
    std::vector<std::string> phases;
    void touchesBegan(const std::vector<platform::Touch>& t, const platform::Event&) override {
        phases.push_back("began x" + std::to_string(t.front().tapCount));
    }
    void touchesMoved(const std::vector<platform::Touch>&, const platform::Event&) override {
        if (phases.empty() || phases.back() != "moved") phases.push_back("moved");
    }
    void touchesEnded(const std::vector<platform::Touch>&, const platform::Event&) override { phases.push_back("ended"); }
    void touchesCancelled(const std::vector<platform::Touch>&, const platform::Event&) override {
        phases.push_back("cancelled");
    }
};

TEST_F(WindowHostTest, PointerGesturesReachTheRecognizersOfTheTouchedViewAndItsSuperviews) {
    Application::shared().setStatusBarHidden(true);
    auto window = std::make_shared<platform::Window>(Rect(0, 0, 300, 300));
    auto screen = coloredScreen(Color::whiteColor());
    window->setRootViewController(screen);
    auto view = std::make_shared<TouchView>(Rect(50, 50, 200, 200));
    screen->view().addSubview(view);
    std::vector<std::string> seen;
    auto note = [&](const std::string& what) { return [&, what](platform::GestureRecognizer& g) {
        if (g.state() != platform::GestureRecognizerState::Changed) seen.push_back(what + " " + std::to_string(int(g.state())));
    }; };
    auto doubleTap = std::make_shared<platform::TapGestureRecognizer>(note("double"));
    doubleTap->setNumberOfTapsRequired(2);
    view->addGestureRecognizer(doubleTap);
    auto swipe = std::make_shared<platform::SwipeGestureRecognizer>(note("swipe"));
    swipe->setDirection(platform::SwipeDirectionLeft);
    screen->view().addGestureRecognizer(swipe);  // on the superview
    auto pan = std::make_shared<platform::PanGestureRecognizer>(note("pan"));
    view->addGestureRecognizer(pan);
    auto press = std::make_shared<platform::LongPressGestureRecognizer>(note("press"));
    view->addGestureRecognizer(press);
    auto pinch = std::make_shared<platform::PinchGestureRecognizer>(note("pinch"));
    view->addGestureRecognizer(pinch);
    gui::GtkWindowHost host(window, "gestures");
    host.show();
    auto& input = host.input();

    // Two quick clicks in the same place: a double tap.
    input.pointerDown({100, 100}, 1.0);
    input.pointerUp({100, 100}, 1.05);
    input.pointerDown({102, 101}, 1.2);
    input.pointerUp({102, 101}, 1.25);
    EXPECT_EQ(seen, std::vector<std::string>{"double 3"});
    EXPECT_EQ(view->phases, (std::vector<std::string>{"began x1", "ended", "began x2", "cancelled"}));

    // A quick drag to the left: the pan takes the finger, the superview's swipe fires on release.
    seen.clear();
    view->phases.clear();
    input.pointerDown({200, 150}, 5.0);
    input.pointerMove({170, 150}, 5.05);
    input.pointerMove({120, 152}, 5.1);
    input.pointerUp({90, 152}, 5.15);
    EXPECT_EQ(seen, (std::vector<std::string>{"pan 1", "pan 3", "swipe 3"}));
    EXPECT_NEAR(pan->translationInView(view.get()).x, -110, 0.01);
    EXPECT_EQ(view->phases, (std::vector<std::string>{"began x1", "moved", "cancelled"}));

    // The wrong direction is no swipe; slowly is no swipe either.
    seen.clear();
    input.pointerDown({90, 150}, 8.0);
    input.pointerUp({200, 150}, 8.1);
    input.pointerDown({200, 150}, 9.0);
    input.pointerUp({90, 150}, 10.0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "swipe 3"), 0);

    // Held still: a long press, and the view's touch is cancelled.
    seen.clear();
    view->phases.clear();
    input.pointerDown({150, 150}, 12.0);
    input.longPress({150, 150});
    input.pointerUp({150, 150}, 12.8);
    EXPECT_EQ(seen, (std::vector<std::string>{"press 1", "press 3"}));
    EXPECT_EQ(view->phases.back(), "cancelled");

    // Two fingers, or Ctrl with the wheel: a pinch.
    seen.clear();
    input.pinchBegin({150, 150});
    input.pinchChange(1.5, 20.1);
    input.pinchEnd();
    EXPECT_EQ(seen, (std::vector<std::string>{"pinch 1", "pinch 3"}));
    EXPECT_DOUBLE_EQ(pinch->scale(), 1.5);
    EXPECT_TRUE(input.scroll({150, 150}, 0, -1, true));
    EXPECT_GT(pinch->scale(), 1.0);
    EXPECT_FALSE(input.scroll({10, 10}, 0, -1, true));  // nothing to pinch there

    // While the application ignores interaction, nothing reaches the view or its recognizers.
    seen.clear();
    view->phases.clear();
    Application::shared().beginIgnoringInteractionEvents();
    input.pointerDown({200, 150}, 30.0);
    input.pointerMove({100, 150}, 30.05);
    input.pointerUp({90, 150}, 30.1);
    Application::shared().endIgnoringInteractionEvents();
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(view->phases.empty());
}

}  // namespace
