// Real pointer events from the X server: what a person's clicks and drags do in the window (the
// GTK controllers are wired to the view tree, with the title bar taken into account, and the web
// views still get their own clicks). Needs Xvfb with the XTEST extension (xvfb-run has it).

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <dlfcn.h>

#include <memory>
#include <string>

#include "GtkWebView.h"
#include "GtkWindowHost.h"
#include "Screenshot.h"
#include "view_support.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include <gdk/x11/gdkx.h>

namespace {

using platform::Color;
using platform::Rect;

// The few calls of Xlib and its XTEST extension the test needs, found at run time.
class FakePointer {
public:
    FakePointer() {
        x11_ = dlopen("libX11.so.6", RTLD_NOW);
        xtst_ = dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11_ || !xtst_) return;
        translate_ = reinterpret_cast<Translate>(dlsym(x11_, "XTranslateCoordinates"));
        flush_ = reinterpret_cast<Flush>(dlsym(x11_, "XFlush"));
        root_ = reinterpret_cast<Root>(dlsym(x11_, "XDefaultRootWindow"));
        motion_ = reinterpret_cast<Motion>(dlsym(xtst_, "XTestFakeMotionEvent"));
        button_ = reinterpret_cast<Button>(dlsym(xtst_, "XTestFakeButtonEvent"));
    }
    ~FakePointer() {
        if (xtst_) dlclose(xtst_);
        if (x11_) dlclose(x11_);
    }
    bool usable() const { return translate_ && flush_ && root_ && motion_ && button_ && GDK_IS_X11_DISPLAY(gdk_display_get_default()); }

    // Where `p` of `widget` lies on the screen.
    bool screenPoint(GtkWidget* widget, platform::Point p, int& x, int& y) {
        GtkNative* native = gtk_widget_get_native(widget);
        graphene_point_t in = GRAPHENE_POINT_INIT(float(p.x), float(p.y)), out;
        if (!native || !gtk_widget_compute_point(widget, GTK_WIDGET(native), &in, &out)) return false;
        double sx = 0, sy = 0;
        gtk_native_get_surface_transform(native, &sx, &sy);
        void* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
        unsigned long child = 0;
        return translate_(display, gdk_x11_surface_get_xid(gtk_native_get_surface(native)), root_(display),
                          int(out.x + sx), int(out.y + sy), &x, &y, &child) != 0;
    }
    void moveTo(int x, int y) { send([&](void* d) { motion_(d, -1, x, y, 0); }); }
    void press(bool down) { send([&](void* d) { button_(d, 1, down, 0); }); }

private:
    template <typename F>
    void send(F f) {
        void* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
        f(display);
        flush_(display);
        viewtest::spinFor(0.05);
    }
    using Translate = int (*)(void*, unsigned long, unsigned long, int, int, int*, int*, unsigned long*);
    using Flush = int (*)(void*);
    using Root = unsigned long (*)(void*);
    using Motion = int (*)(void*, int, int, int, unsigned long);
    using Button = int (*)(void*, unsigned, int, unsigned long);
    void* x11_ = nullptr;
    void* xtst_ = nullptr;
    Translate translate_ = nullptr;
    Flush flush_ = nullptr;
    Root root_ = nullptr;
    Motion motion_ = nullptr;
    Button button_ = nullptr;
};

struct WindowClicksTest : viewtest::WindowTest {
    FakePointer pointer;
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

}  // namespace
