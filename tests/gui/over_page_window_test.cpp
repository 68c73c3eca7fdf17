// Views put over a web page (an embedded player) show in the window above the page, where the
// page's coordinates place them, and leave it when they are taken away.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>

#include "GtkWebView.h"
#include "Screenshot.h"
#include "view_support.h"
#include "fake_pointer.h"
#include "platform/ui/View.h"

namespace {

using platform::Color;
using platform::Rect;

struct OverPageWindow : viewtest::HostedWindowTest {
    OverPageWindow() : HostedWindowTest("over page", "over-page-") {}
};

TEST_F(OverPageWindow, AViewOverAPageShowsAtItsPlaceInThePage) {
    auto page = add(std::make_shared<gui::GtkWebView>(Rect(20, 20, 280, 200)));
    page->loadHTMLString("<html><body style='margin:0;background:#ffffff;height:100vh' "
                         "onclick=\"document.title='clicked'\"></body></html>",
                         platform::Url("http://127.0.0.1/"));
    ASSERT_TRUE(viewtest::spinUntil([&] { return !page->isLoading(); }, 10));
    auto player = std::make_shared<platform::View>(Rect(40, 60, 100, 50));
    player->setBackgroundColor(Color::rgba(1, 0, 0));
    page->addSubview(player);
    ASSERT_TRUE(gui::waitForFrames(host->contentWidget(), 2, 5));

    // The page's (40, 60) is the window's (60, 80).
    const auto shown = picture("shown");
    EXPECT_GT(shown.count(Rect(64, 84, 92, 42), 0xff0000), 92 * 42 * 9 / 10);
    EXPECT_EQ(shown.count(Rect(170, 150, 100, 50), 0xff0000), 0);

    // The page beside the view still takes its clicks (its own scroll view is not put over it).
    viewtest::FakePointer pointer;
    if (pointer.usable()) {
        int x = 0, y = 0;
        ASSERT_TRUE(pointer.screenPoint(host->contentWidget(), {240, 180}, x, y));
        pointer.moveTo(x, y);
        pointer.press(true);
        pointer.press(false);
        EXPECT_TRUE(viewtest::spinUntil([&] { return page->stringByEvaluatingJavaScript("document.title") == "clicked"; }, 5));
    }

    player->removeFromSuperview();
    ASSERT_TRUE(gui::waitForFrames(host->contentWidget(), 2, 5));
    EXPECT_EQ(picture("gone").count(Rect(64, 84, 92, 42), 0xff0000), 0);
}

}  // namespace
