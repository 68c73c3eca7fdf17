// A window larger than the desktop is drawn scaled to fit it, so the edges of its views fall
// between pixels. Pictures here are drawn by the window's own renderer at that scale, as the
// desktop shows them, not at the reader's own size as the other window tests take them.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "GtkWebView.h"
#include "GtkWindowHost.h"
#include "Screenshot.h"
#include "view_support.h"
#include "web_support.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WayBack.h"
#include "platform/ui/Window.h"

namespace {

using platform::Color;
using platform::Rect;
using viewtest::Picture;

// Taller than the test display (1024 pixels): the window is drawn at about 0.8.
constexpr double kWidth = 768, kHeight = 1280;

// The window's content as the desktop shows it, drawn by the window's renderer at its scale.
std::optional<Picture> asShownOnTheDesktop(gui::GtkWindowHost& host) {
    host.sync();
    if (!gui::waitForFrames(host.contentWidget(), 2, 10)) return std::nullopt;
    GtkWidget* scaled = gtk_widget_get_parent(host.contentWidget());
    GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(host.gtkWindow()));
    const int width = gtk_widget_get_width(scaled), height = gtk_widget_get_height(scaled);
    if (!renderer || width <= 0 || height <= 0) return std::nullopt;
    GdkPaintable* paintable = gtk_widget_paintable_new(scaled);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, GDK_SNAPSHOT(snapshot), width, height);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    g_object_unref(paintable);
    if (!node) return std::nullopt;
    const graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, float(width), float(height));
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &bounds);
    gsk_render_node_unref(node);
    if (!texture) return std::nullopt;
    Picture picture = Picture::of(texture);
    g_object_unref(texture);
    return picture;
}

// The largest difference of one channel between two colours.
int channelGap(unsigned a, unsigned b) {
    int gap = 0;
    for (int shift : {0, 8, 16}) gap = std::max(gap, std::abs(int(a >> shift & 0xff) - int(b >> shift & 0xff)));
    return gap;
}

struct ScaledWindowTest : viewtest::WindowTest {
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(Rect(0, 0, kWidth, kHeight));
    void SetUp() override {
        if (!viewtest::displayReady()) FAIL() << "no display: run under xvfb-run (xvfb-run -a test_gui)";
        platform::Application::shared().setStatusBarHidden(true);
    }
};

// Views side by side, each painting a plain colour, over a black window: their common edge shows
// no line of the black beneath (each pixel of the edge row is one view's or the other's).
TEST_F(ScaledWindowTest, PlainColoursMeetWithoutALineOfWhatLiesBeneath) {
    auto root = std::make_shared<platform::ViewController>();
    root->view().setBackgroundColor(Color::blackColor());
    window->setRootViewController(root);
    // Edges at 101, 203, 305 points: between two pixels at any scale but 1.
    const double edges[] = {101, 203, 305, 407};
    for (int k = 0; k < 3; ++k) {
        auto band = std::make_shared<platform::View>(Rect(0, edges[k], kWidth, edges[k + 1] - edges[k]));
        band->setBackgroundColor(k == 1 ? Color::rgba(0.96, 0.96, 0.96) : Color::whiteColor());
        root->view().addSubview(band);
    }
    gui::GtkWindowHost host(window, "scaled");
    host.show();
    auto shown = asShownOnTheDesktop(host);
    ASSERT_TRUE(shown);
    const double scale = shown->height / kHeight;
    ASSERT_LT(scale, 0.95) << "the window is not drawn scaled";
    for (double edge : {edges[1], edges[2]}) {
        SCOPED_TRACE("edge at " + std::to_string(int(edge)) + " points");
        const int row = int(edge * scale);
        for (int y = row - 1; y <= row + 1; ++y) {
            const unsigned c = shown->at(shown->width / 2, y);
            EXPECT_LE(channelGap(c, 0xf5f5f5), 12) << "row " << y << " is " << std::hex << c;
        }
    }
}

// A navigation's screens over a window whose left part holds a light view (as the side menu lies
// under the stack): every edge in the stack looks the same over the light part and over the
// window's black, whatever draws the views that meet there — a plain colour, a page.
TEST_F(ScaledWindowTest, TableTestEdgesInTheStackLookTheSameOverWhateverLiesUnderIt) {
    struct Case {
        const char* name;
        bool barIsPage;
    } cases[] = {{"a bar of plain colour above the given strip", false}, {"a page as the bar above the given strip", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = std::make_shared<platform::ViewController>();
        root->view().setBackgroundColor(Color::blackColor());
        window->setRootViewController(root);
        auto menu = std::make_shared<platform::View>(Rect(0, 0, kWidth / 2, kHeight));
        menu->setBackgroundColor(Color::whiteColor());
        root->view().addSubview(menu);
        auto first = std::make_shared<platform::ViewController>();
        first->view().setBackgroundColor(Color::whiteColor());
        auto navigation = std::make_shared<platform::NavigationController>(first);
        navigation->setNavigationBarHidden(true);
        root->addChildViewController(navigation);
        navigation->view().setFrame(Rect(0, 0, kWidth, kHeight));
        root->view().addSubview(navigation->viewShared());
        // The app's bar over the top of the screens: the given strip lies below it.
        std::shared_ptr<platform::View> bar;
        std::shared_ptr<gui::GtkWebView> page;
        const Rect barFrame(0, 0, kWidth, 57);
        if (c.barIsPage) {
            page = std::make_shared<gui::GtkWebView>(barFrame);
            page->loadHTMLString("<html><body style='margin:0;background:#1f3d5c'></body></html>", platform::Url());
            bar = page;
        } else {
            bar = std::make_shared<platform::View>(barFrame);
            bar->setBackgroundColor(Color::rgba(0x1f / 255.0, 0x3d / 255.0, 0x5c / 255.0));
        }
        navigation->view().addSubview(bar);
        auto pushed = std::make_shared<platform::ViewController>();
        pushed->view().setBackgroundColor(Color::whiteColor());
        navigation->pushViewController(pushed, false);

        gui::GtkWindowHost host(window, "scaled");
        host.show();
        if (page) {
            ASSERT_TRUE(viewtest::spinUntil([&] { return !page->isLoading() && page->hasDrawnPage(); }, 30));
        }
        auto shown = asShownOnTheDesktop(host);
        ASSERT_TRUE(shown);
        const double scale = shown->width / kWidth;
        ASSERT_LT(scale, 0.95) << "the window is not drawn scaled";
        // From the bar's top to below the strip's lower edge (57 + the strip's height).
        const int last = int((barFrame.maxY() + platform::kGivenStripHeight) * scale) + 2;
        const int overMenu = int(kWidth / 4 * scale), overBlack = int(kWidth * 3 / 4 * scale);
        int differing = 0;
        for (int y = 0; y <= last; ++y) {
            const unsigned a = shown->at(overMenu, y), b = shown->at(overBlack, y);
            if (channelGap(a, b) > 8) {
                ++differing;
                ADD_FAILURE() << "row " << y << ": " << std::hex << a << " over the light part, " << b << " over the black";
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace
