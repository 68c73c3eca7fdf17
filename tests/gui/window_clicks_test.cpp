// Real pointer events from the X server: what a person's clicks and drags do in the window (the
// GTK controllers are wired to the view tree, with the title bar taken into account, and the web
// views still get their own clicks). Needs Xvfb with the XTEST extension (xvfb-run has it).

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "GtkWebView.h"
#include "GtkWindowHost.h"
#include "Screenshot.h"
#include "view_support.h"
#include "platform/ui/Button.h"
#include "platform/Log.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include "fake_pointer.h"

namespace {

using platform::Color;
using platform::Rect;

struct WindowClicksTest : viewtest::WindowTest {
    viewtest::FakePointer pointer;
    void SetUp() override {
        if (!viewtest::displayReady()) FAIL() << "no display: run under xvfb-run (xvfb-run -a test_gui)";
        if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    }
};

TEST_F(WindowClicksTest, ClicksAndDragsOfThePointerReachTheViewsAndTheWebViews) {
    platform::Application::shared().setStatusBarHidden(true);
    auto window = std::make_shared<platform::Window>(Rect(0, 0, 400, 300));
    auto screen = std::make_shared<platform::ViewController>();
    screen->view().setBackgroundColor(Color::whiteColor());
    window->setRootViewController(screen);
    auto button = std::make_shared<platform::Button>(Rect(20, 20, 120, 60));
    button->setBackgroundColor(Color::rgba(1, 0, 0));
    int taps = 0;
    button->addAction([&](platform::Control&) { ++taps; }, platform::ControlEventTouchUpInside);
    screen->view().addSubview(button);
    int swipes = 0;
    auto swipe = std::make_shared<platform::SwipeGestureRecognizer>([&](platform::GestureRecognizer&) { ++swipes; });
    swipe->setDirection(platform::SwipeDirectionLeft);
    screen->view().addGestureRecognizer(swipe);
    auto web = std::make_shared<gui::GtkWebView>(Rect(200, 100, 180, 180));
    screen->view().addSubview(web);
    gui::GtkWindowHost host(window, "clicks");
    host.show();
    web->loadHTMLString("<html><body style='margin:0;height:100vh' onclick=\"document.title='clicked'\">page</body></html>",
                        platform::Url("http://127.0.0.1/"));
    ASSERT_TRUE(viewtest::spinUntil([&] { return !web->isLoading(); }, 10));
    ASSERT_TRUE(gui::waitForFrames(host.contentWidget(), 2, 5));

    int x = 0, y = 0;
    ASSERT_TRUE(pointer.screenPoint(host.contentWidget(), {80, 50}, x, y));
    pointer.moveTo(x, y);
    pointer.press(true);
    EXPECT_TRUE(button->isHighlighted());
    pointer.press(false);
    EXPECT_EQ(taps, 1);

    // A quick drag to the left over the screen is a swipe.
    ASSERT_TRUE(pointer.screenPoint(host.contentWidget(), {180, 200}, x, y));
    pointer.moveTo(x, y);
    pointer.press(true);
    for (int step = 1; step <= 4; ++step) pointer.moveTo(x - 30 * step, y);
    pointer.press(false);
    EXPECT_EQ(swipes, 1);
    EXPECT_EQ(taps, 1);

    // The page in the web view still gets its click.
    ASSERT_TRUE(pointer.screenPoint(host.contentWidget(), {290, 190}, x, y));
    pointer.moveTo(x, y);
    pointer.press(true);
    pointer.press(false);
    EXPECT_TRUE(viewtest::spinUntil([&] { return web->stringByEvaluatingJavaScript("document.title") == "clicked"; }, 5));
}

// Whether the window showed the screen on top each time a field's text was to change.
struct TypingWatch : platform::TextFieldDelegate {
    std::shared_ptr<platform::Window> window;
    std::vector<bool> shown;
    bool textFieldShouldChangeCharactersInRange(platform::TextField&, size_t, size_t, const std::string&) override {
        shown.push_back(window->showsTopScreen());
        return true;
    }
};

// A click or letters that come while the window still holds the picture of the screen it showed
// (the new screen's page stalls) are not lost: the click waits until the window shows the new
// screen (its page in its loading state) and then taps the button under it; the letters reach the
// field that has the focus, the new screen's.
TEST_F(WindowClicksTest, AClickOrTypingWhileThePictureIsHeldReachesTheScreenThatComes) {
    platform::Application::shared().setStatusBarHidden(true);
    auto window = std::make_shared<platform::Window>(Rect(0, 0, 400, 300));
    auto first = std::make_shared<platform::ViewController>();
    first->view().setBackgroundColor(Color::rgba(0.2, 0.6, 0.3));
    auto navigation = std::make_shared<platform::NavigationController>(first);
    navigation->setNavigationBarHidden(true);
    window->setRootViewController(navigation);
    gui::GtkWindowHost host(window, "held picture");
    host.show();
    ASSERT_TRUE(gui::waitForFrames(host.contentWidget(), 2, 10));
    // Whether the window showed the screen on top each time the new screen's button acted.
    std::vector<bool> tappedShown;
    auto screen = std::make_shared<platform::ViewController>();
    screen->view().setBackgroundColor(Color::whiteColor());
    auto button = std::make_shared<platform::Button>(Rect(20, 120, 120, 60));
    button->setBackgroundColor(Color::rgba(1, 0, 0));
    button->addAction([&](platform::Control&) { tappedShown.push_back(window->showsTopScreen()); }, platform::ControlEventTouchUpInside);
    screen->view().addSubview(button);
    auto field = std::make_shared<platform::TextField>(Rect(20, 220, 160, 30));
    screen->view().addSubview(field);
    auto page = std::make_shared<gui::GtkWebView>(Rect(200, 100, 180, 180));
    screen->view().addSubview(page);
    navigation->pushViewController(screen, false);
    // A page that is never drawn: its script never ends.
    page->loadHTMLString("<html><head><script>while (true) {}</script></head><body>never</body></html>", platform::Url());
    field->becomeFirstResponder();
    // The pointer waits over the button (laid out below the back strip the push gives it).
    window->layoutIfNeeded();
    int x = 0, y = 0;
    const platform::Point at = button->convertPointToView(button->bounds().center(), window.get());
    ASSERT_TRUE(pointer.screenPoint(host.contentWidget(), at, x, y));
    pointer.moveTo(x, y, 0);

    platform::LogCapture log(true);
    ASSERT_TRUE(viewtest::spinUntil([&] { return host.isHoldingPreviousLook(); }, 10)) << "the window did not hold its picture";
    pointer.press(true, 0);
    pointer.press(false, 0);
    ASSERT_TRUE(pointer.type("abc", 0));
    ASSERT_TRUE(viewtest::spinUntil([&] { return !tappedShown.empty(); }, 10)) << "the click was lost";
    EXPECT_TRUE(viewtest::spinUntil([&] { return field->text() == "abc"; }, 5)) << "letters were lost; the field holds " << field->text();
    const auto lines = log.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.find("[POINTER] press held") != std::string::npos; }))
        << "the click did not come while the window held its picture";
    EXPECT_EQ(tappedShown, std::vector<bool>{true}) << "a click acted twice, or on a screen the window did not show";
    EXPECT_TRUE(host.showsLoadingState(*page));
    page->setDelegate(nullptr);
    window->setRootViewController(nullptr);
}

// Whatever the moment of a click during a change of screens — a screen sliding in, a back sliding
// out, a screen whose page keeps the window's picture held and then shows the loading state — the
// click acts exactly once, on a screen the window shows. The moment is drawn
// from a generator (a fixed seed; ZV_CLICK_SEED and ZV_CLICK_ROUNDS draw others by hand).
TEST_F(WindowClicksTest, AClickAtAnyMomentOfAChangeOfScreensActsOnceOnAScreenShown) {
    platform::Application::shared().setStatusBarHidden(true);
    auto window = std::make_shared<platform::Window>(Rect(0, 0, 400, 300));
    // Taps of the screens' buttons, and whether the window showed the screen on top then.
    std::vector<std::string> taps;
    std::vector<bool> tapsShown;
    auto screenWithButton = [&](const std::string& name, Color color) {
        auto screen = std::make_shared<platform::ViewController>();
        screen->view().setBackgroundColor(color);
        auto button = std::make_shared<platform::Button>(screen->view().bounds());
        button->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
        button->setBackgroundColor(color);
        button->addAction([&, name](platform::Control&) {
            taps.push_back(name);
            tapsShown.push_back(window->showsTopScreen());
        }, platform::ControlEventTouchUpInside);
        screen->view().addSubview(button);
        return screen;
    };
    auto first = screenWithButton("first", Color::rgba(0.2, 0.6, 0.3));
    auto navigation = std::make_shared<platform::NavigationController>(first);
    navigation->setNavigationBarHidden(true);
    window->setRootViewController(navigation);
    gui::GtkWindowHost host(window, "click moments");
    host.show();
    ASSERT_TRUE(gui::waitForFrames(host.contentWidget(), 2, 10));
    int x = 0, y = 0;
    ASSERT_TRUE(pointer.screenPoint(host.contentWidget(), {200, 200}, x, y));
    pointer.moveTo(x, y);
    // At rest, the click taps the screen under it.
    pointer.press(true);
    pointer.press(false);
    ASSERT_TRUE(viewtest::spinUntil([&] { return !taps.empty(); }, 5)) << "the pointer does not reach the window";
    ASSERT_EQ(taps, std::vector<std::string>{"first"});
    auto settled = [&] {
        return viewtest::spinUntil([&] {
            host.sync();
            platform::ViewController* top = navigation->topViewController();
            return window->showsTopScreen() && !window->holdsInput() && !host.isHoldingPreviousLook() &&
                   !(top && host.isSliding(&top->view()));
        }, 10);
    };

    enum Change { SlideIn, BackSlidesOut, StalledPage, kChanges };
    const char* names[] = {"a screen slides in", "a back slides out", "a stalled page"};
    const char* seedText = std::getenv("ZV_CLICK_SEED");
    const char* roundsText = std::getenv("ZV_CLICK_ROUNDS");
    const unsigned seed = seedText ? unsigned(std::strtoul(seedText, nullptr, 10)) : 97u;
    const int rounds = roundsText ? std::atoi(roundsText) : 12;
    std::mt19937 random(seed);
    for (int round = 0; round < rounds; ++round) {
        const auto change = Change(std::uniform_int_distribution<int>(0, kChanges - 1)(random));
        const int frames = std::uniform_int_distribution<int>(0, 24)(random);
        SCOPED_TRACE(std::string("seed ") + std::to_string(seed) + ", round " + std::to_string(round) + ": " + names[change] +
                     ", click after " + std::to_string(frames) + " frames");
        navigation->popToRootViewControllerAnimated(false);
        if (change == BackSlidesOut) navigation->pushViewController(screenWithButton("second", Color::rgba(0.3, 0.3, 0.8)), false);
        ASSERT_TRUE(settled());
        taps.clear();
        tapsShown.clear();
        switch (change) {
            case SlideIn: navigation->pushViewController(screenWithButton("second", Color::rgba(0.3, 0.3, 0.8)), true); break;
            case BackSlidesOut: navigation->popViewControllerAnimated(true); break;
            case StalledPage: {
                auto screen = screenWithButton("stalled", Color::whiteColor());
                auto page = std::make_shared<gui::GtkWebView>(Rect(0, 0, screen->view().bounds().width(), 80));
                screen->view().addSubview(page);
                navigation->pushViewController(screen, false);
                // Drawn only after three seconds: the window holds its picture, then shows the
                // loading state.
                page->loadHTMLString("<html><head><script>var t = Date.now(); while (Date.now() - t < 3000) {}</script>"
                                     "</head><body>late</body></html>", platform::Url());
                break;
            }
            case kChanges: break;
        }
        if (frames > 0) gui::waitForFrames(host.contentWidget(), frames, 10);
        pointer.press(true, 0);
        pointer.press(false, 0);
        EXPECT_TRUE(viewtest::spinUntil([&] { return !taps.empty(); }, 10)) << "the click was lost";
        ASSERT_TRUE(settled());
        gui::waitForFrames(host.contentWidget(), 2, 5);
        EXPECT_EQ(taps.size(), 1u) << "the click acted more than once";
        EXPECT_EQ(std::count(tapsShown.begin(), tapsShown.end(), false), 0) << "the click acted on a screen the window did not show";
    }
    window->setRootViewController(nullptr);
}

}  // namespace
