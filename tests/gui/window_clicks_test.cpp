// Real pointer events from the X server: what a person's clicks and drags do in the window (the
// GTK controllers are wired to the view tree, with the title bar taken into account, and the web
// views still get their own clicks). Needs Xvfb with the XTEST extension (xvfb-run has it).

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <memory>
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

// What is shown is what a click and typing act on. A screen whose page stalls comes: while the
// window still holds the picture of the screen it showed, a click where the new screen's button
// lies and letters typed into its focused field reach nothing (each logged as dropped); once the
// window shows the new screen (its page in its loading state), the same click taps the button and
// the letters land in the field.
TEST_F(WindowClicksTest, AClickOrTypingWhileThePictureIsHeldReachesNothingAndOnceTheScreenShowsActs) {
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
    TypingWatch typing;
    typing.window = window;
    std::shared_ptr<platform::TextField> field;
    std::shared_ptr<gui::GtkWebView> page;
    std::shared_ptr<platform::Button> button;
    auto comes = [&] {
        auto screen = std::make_shared<platform::ViewController>();
        screen->view().setBackgroundColor(Color::whiteColor());
        button = std::make_shared<platform::Button>(Rect(20, 120, 120, 60));
        button->setBackgroundColor(Color::rgba(1, 0, 0));
        button->addAction([&](platform::Control&) { tappedShown.push_back(window->showsTopScreen()); }, platform::ControlEventTouchUpInside);
        screen->view().addSubview(button);
        field = std::make_shared<platform::TextField>(Rect(20, 220, 160, 30));
        field->setDelegate(&typing);
        screen->view().addSubview(field);
        if (page) page->setDelegate(nullptr);
        page = std::make_shared<gui::GtkWebView>(Rect(200, 100, 180, 180));
        screen->view().addSubview(page);
        navigation->pushViewController(screen, false);
        // A page that is never drawn: its script never ends.
        page->loadHTMLString("<html><head><script>while (true) {}</script></head><body>never</body></html>", platform::Url());
        field->becomeFirstResponder();
        // The pointer waits over the button (laid out below the back strip the push gives it).
        window->layoutIfNeeded();
        int x = 0, y = 0;
        const platform::Point at = button->convertPointToView(button->bounds().center(), window.get());
        if (pointer.screenPoint(host.contentWidget(), at, x, y)) pointer.moveTo(x, y, 0);
        return screen;
    };

    // A click and letters sent while the window holds its picture arrive then, unless a busy
    // machine held them back past the picture's bound: such a round is made again.
    platform::LogCapture log(true);
    auto logged = [&](const char* fragment) {
        const auto lines = log.lines();
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
    };
    std::shared_ptr<platform::ViewController> screen;
    bool pressDropped = false, typingDropped = false;
    for (int round = 0; round < 5 && !(pressDropped && typingDropped); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (screen) {
            navigation->popViewControllerAnimated(false);
            ASSERT_TRUE(viewtest::spinUntil([&] { host.sync(); return window->showsOnTop(*first); }, 10));
        }
        log.clear();
        const size_t taps = tappedShown.size();
        screen = comes();
        ASSERT_TRUE(viewtest::spinUntil([&] { return host.isHoldingPreviousLook(); }, 10)) << "the window did not hold its picture";
        pointer.press(true, 0);
        pointer.press(false, 0);
        ASSERT_TRUE(pointer.type("abc", 0));
        EXPECT_TRUE(viewtest::spinUntil([&] { return logged("[POINTER] press dropped") > 0 || tappedShown.size() > taps; }, 5));
        viewtest::spinUntil([&] { return logged("[KEYS] typing dropped") >= 3 || field->text().size() >= 3; }, 5);
        EXPECT_EQ(std::count(tappedShown.begin(), tappedShown.end(), false), 0) << "a click acted on a screen the window did not show";
        EXPECT_EQ(std::count(typing.shown.begin(), typing.shown.end(), false), 0) << "typing landed on a screen the window did not show";
        pressDropped = pressDropped || logged("[POINTER] press dropped") > 0;
        typingDropped = typingDropped || logged("[KEYS] typing dropped") > 0;
    }
    ASSERT_TRUE(pressDropped) << "no click came while the window held its picture";
    ASSERT_TRUE(typingDropped) << "no letter came while the window held its picture";

    // Shown (its page in the loading state), the screen takes the click and the letters.
    ASSERT_TRUE(viewtest::spinUntil([&] { host.sync(); return window->showsOnTop(*screen) && host.showsLoadingState(*page); }, 10));
    const size_t taps = tappedShown.size();
    field->setText("");
    field->becomeFirstResponder();
    pointer.press(true);
    pointer.press(false);
    EXPECT_TRUE(viewtest::spinUntil([&] { return tappedShown.size() == taps + 1; }, 5)) << "the click did not tap the screen shown";
    field->becomeFirstResponder();
    ASSERT_TRUE(viewtest::spinUntil([&] { host.sync(); GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(host.gtkWindow())); return field->isEditing() && focus && gtk_widget_is_ancestor(focus, host.contentWidget()); }, 5));
    ASSERT_TRUE(pointer.type("abc"));
    EXPECT_TRUE(viewtest::spinUntil([&] { return field->text() == "abc"; }, 5)) << "the letters did not reach the field; it holds " << field->text();
    EXPECT_EQ(std::count(tappedShown.begin(), tappedShown.end(), false), 0);
    page->setDelegate(nullptr);
    window->setRootViewController(nullptr);
}

}  // namespace
