// Pages come on screen drawn: while a web view that has not drawn its page yet comes into the
// window (the splash giving way to the home page, a screen sliding in), the window goes on
// showing what it showed before. Every frame the window draws during the change is looked at.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "CCallback.h"
#include "GtkWebView.h"
#include "GtkWindowHost.h"
#include "Screenshot.h"
#include "view_support.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

using platform::Color;
using platform::Rect;
using viewtest::Picture;

constexpr unsigned kSplash = 0x203060;
constexpr unsigned kPage = 0xffcc00;

// A page that takes a moment before it can be drawn (its script runs first), as a template page
// does while it fills itself.
const char* kYellowPage = R"(<!DOCTYPE html>
<html><head><style>html,body{margin:0;height:100%;background:#ffcc00}</style>
<script>var start = Date.now(); while (Date.now() - start < 300) {}</script></head><body></body></html>)";

// What share of a picture is white, and of the page's colour.
struct FrameLook {
    double white = 0;
    double page = 0;
};

// Draws the window's content at every tick of its frame clock while it lives.
class FrameRecorder {
public:
    explicit FrameRecorder(GtkWidget* widget) : widget_(widget) {
        using Tick = gui::BoxFor<gboolean(GtkWidget*, GdkFrameClock*)>;
        id_ = gtk_widget_add_tick_callback(widget, &Tick::Box::call, Tick::make([this](GtkWidget* w, GdkFrameClock*) {
            record(w);
            gtk_widget_queue_draw(w);  // the clock goes on ticking while nothing else changes
            return G_SOURCE_CONTINUE;
        }, G_SOURCE_REMOVE), &Tick::Box::destroy);
    }
    ~FrameRecorder() { gtk_widget_remove_tick_callback(widget_, id_); }
    const std::vector<FrameLook>& frames() const { return frames_; }

private:
    void record(GtkWidget* widget) {
        auto texture = gui::drawWidget(widget);
        if (!texture) return;
        Picture picture = Picture::of(texture.get());
        const Rect all(0, 0, picture.width, picture.height);
        const double area = double(picture.width) * picture.height;
        frames_.push_back({picture.count(all, 0xffffff, 12) / area, picture.count(all, kPage, 30) / area});
    }
    GtkWidget* widget_;
    guint id_ = 0;
    std::vector<FrameLook> frames_;
};

struct PageRevealTest : viewtest::WindowTest {
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(Rect(0, 0, 480, 360));
    std::shared_ptr<gui::GtkWebView> webView;
    webtest::LoadCounter loads;

    void SetUp() override {
        if (!viewtest::displayReady()) FAIL() << "no display: run under xvfb-run (xvfb-run -a test_gui)";
        webView = std::make_shared<gui::GtkWebView>(Rect(0, 0, 480, 360));
    }
    ~PageRevealTest() override {
        if (webView) webView->setDelegate(nullptr);
    }

    void loadPage() { webView->loadHTMLString(kYellowPage, platform::Url()); }
    // A screen (white, as template screens are) holding the web view.
    std::shared_ptr<platform::ViewController> pageScreen() {
        auto screen = std::make_shared<platform::ViewController>();
        screen->view().setFrame(Rect(0, 0, 480, 360));
        screen->view().setBackgroundColor(Color::rgba(1, 1, 1));
        screen->view().addSubview(webView);
        return screen;
    }
    static std::shared_ptr<platform::ViewController> splashScreen() {
        auto screen = std::make_shared<platform::ViewController>();
        screen->view().setBackgroundColor(Color::rgba(0x20 / 255.0, 0x30 / 255.0, 0x60 / 255.0));
        return screen;
    }
    // No frame drawn during the change was mostly white.
    static void expectNoWhiteFrame(const FrameRecorder& recorder) {
        ASSERT_FALSE(recorder.frames().empty());
        for (size_t i = 0; i < recorder.frames().size(); ++i) {
            EXPECT_LT(recorder.frames()[i].white, 0.5) << "frame " << i << " of " << recorder.frames().size()
                                                       << " is mostly white";
        }
    }
};

TEST_F(PageRevealTest, TheSplashStaysUntilTheHomePageIsDrawn) {
    window->setRootViewController(splashScreen());
    gui::GtkWindowHost host(window, "reveal");
    host.show();
    ASSERT_TRUE(gui::waitForFrames(host.contentWidget(), 3, 5));

    FrameRecorder recorder(host.contentWidget());
    window->setRootViewController(pageScreen());
    loadPage();
    ASSERT_TRUE(viewtest::spinUntil(
        [&] { return !recorder.frames().empty() && recorder.frames().back().page > 0.9; }, 10))
        << "the page never showed";
    EXPECT_FALSE(host.isHoldingPreviousLook());
    expectNoWhiteFrame(recorder);
}

TEST_F(PageRevealTest, AScreenSlidesInWithItsPageDrawn) {
    auto navigation = std::make_shared<platform::NavigationController>(splashScreen());
    navigation->setNavigationBarHidden(true);
    window->setRootViewController(navigation);
    gui::GtkWindowHost host(window, "reveal");
    host.show();
    ASSERT_TRUE(gui::waitForFrames(host.contentWidget(), 3, 5));

    FrameRecorder recorder(host.contentWidget());
    auto screen = pageScreen();
    navigation->pushViewController(screen, true);
    loadPage();
    ASSERT_TRUE(viewtest::spinUntil([&] { return host.isHoldingPreviousLook(); }, 5));
    ASSERT_TRUE(viewtest::spinUntil([&] { return !host.isHoldingPreviousLook(); }, 10)) << "the page was never drawn";
    // The slide begins once the page is drawn.
    EXPECT_TRUE(host.isSliding(&screen->view()));
    ASSERT_TRUE(viewtest::spinUntil(
        [&] { return !recorder.frames().empty() && recorder.frames().back().page > 0.9; }, 10))
        << "the page never showed";
    expectNoWhiteFrame(recorder);
}

}  // namespace
