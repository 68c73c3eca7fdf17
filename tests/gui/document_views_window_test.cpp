// The views the document viewers add, in a real window: a text view's text and the in-app
// banner's strip.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>

#include "GtkWindowHost.h"
#include "view_support.h"
#include "platform/ui/Application.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ToastView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

using platform::Color;
using platform::Rect;
using viewtest::Picture;

constexpr unsigned kRed = 0xff0000, kBlack = 0x000000;

// GoogleTest builds a new fixture for each test, so no test inherits a window or subviews from
// another. Members are destroyed in reverse order, so the host goes before the window it was
// given.
struct DocumentViews : viewtest::WindowTest {
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(Rect(0, 0, 320, 240));
    std::shared_ptr<platform::ViewController> root = std::make_shared<platform::ViewController>();
    std::unique_ptr<gui::GtkWindowHost> host;

    // FAIL returns from SetUp, and GoogleTest then skips the test body, so no test reaches a null
    // `host`.
    void SetUp() override {
        if (!viewtest::displayReady()) FAIL() << "no display: run under xvfb-run (xvfb-run -a test_gui)";
        platform::Application::shared().setStatusBarHidden(true);
        root->view().setBackgroundColor(Color::whiteColor());
        window->setRootViewController(root);
        host = std::make_unique<gui::GtkWindowHost>(window, "documents");
        host->show();
    }
    // Saves the window to a file and reads it back. Polling under one name overwrites that file,
    // so the last state looked at remains. A failed save is recorded without stopping the test,
    // and an unreadable file yields an empty Picture.
    Picture picture(const std::string& name) {
        const std::string path = picturePath("documents-" + name);
        auto error = host->saveScreenshot(path);
        EXPECT_FALSE(error) << (error ? error->localizedDescription() : "");
        return Picture::load(path).value_or(Picture{});
    }
};

TEST_F(DocumentViews, TextViewShowsItsTextAsTextInItsColour) {
    auto text = std::make_shared<platform::TextView>(Rect(10, 10, 300, 100));
    text->setText("<b>MMMM</b> MMMM MMMM");
    text->setFont(platform::Font::boldSystemFont(20));
    text->setTextColor(Color::rgba(1, 0, 0));
    root->view().addSubview(text);
    ASSERT_TRUE(viewtest::spinUntil([&] { return picture("text").count(Rect(10, 10, 300, 100), kRed, 80) > 50; }));
    // An empty text leaves no ink.
    text->setText("");
    // The wait above has already seen red here, so a count of zero means the ink went, not that it
    // was yet to be drawn.
    ASSERT_TRUE(viewtest::spinUntil([&] { return picture("text-empty").count(Rect(10, 10, 300, 100), kRed, 80) == 0; }));
}

TEST_F(DocumentViews, BannerSlidesInAsADarkStripAtTheTopAndGoes) {
    platform::ToastStyle style;
    style.text = "Harbour news";
    style.top = 0;
    style.displaySeconds = 1;
    style.slideSeconds = 0.1;
    auto toast = std::make_shared<platform::ToastView>(style, std::nullopt, std::vector<platform::ToastResponder>{});
    toast->showIn(window->rootViewController()->view());
    // Black at 0.8 over white is a dark grey strip the height of a bar.
    auto dark = [&](const Picture& p) { return p.count(Rect(100, 5, 200, 30), kBlack, 70); };
    // The region holds 200 x 30 = 6000 pixels, so over half must be dark. The blend leaves 255 x
    // 0.2 = 51 per channel, hence the tolerance of 70 around black.
    ASSERT_TRUE(viewtest::spinUntil([&] { return dark(picture("banner")) > 3000; }));
    EXPECT_EQ(picture("banner-below").count(Rect(100, 60, 200, 100), kBlack, 70), 0);
    // Nothing here dismisses the banner: it must leave by its own timing, 1 second shown plus 0.1
    // second slides, well within the 5 seconds.
    ASSERT_TRUE(viewtest::spinUntil([&] { return dark(picture("banner-gone")) == 0; }, 5));
}

}  // namespace
