#pragma once
// A phone-sized window showing a navigation stack over a white root screen, for the PDF viewer's
// window tests: the viewer is pushed by the test; clicks and drags go through the window's input.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GtkWindowHost.h"
#include "TouchInput.h"
#include "pdfreader/ReaderViewController.h"
#include "platform/DispatchQueue.h"
#include "platform/Paths.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/OutsideOpener.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "view_support.h"

namespace viewtest {

struct PdfViewerWindowTest : WindowTest {
    static constexpr double kWidth = 320, kHeight = 480;

    PdfViewerWindowTest(std::string title, std::string picturePrefix)
        : title_(std::move(title)), prefix_(std::move(picturePrefix)) {}

    platform::TemporaryHome home;
    std::shared_ptr<platform::Window> window =
        std::make_shared<platform::Window>(platform::Rect(0, 0, kWidth, kHeight));
    std::shared_ptr<platform::ViewController> root = std::make_shared<platform::ViewController>();
    std::shared_ptr<platform::NavigationController> nav;
    std::unique_ptr<gui::GtkWindowHost> host;
    std::shared_ptr<ReaderViewController> viewer;
    double clock = 1;

    void SetUp() override {
        if (!displayReady()) FAIL() << "no display: run under xvfb-run (xvfb-run -a test_gui)";
        auto& app = platform::Application::shared();
        app.setDeviceKind(platform::DeviceKind::Phone);
        // The page views read their width inset once per process: a system without it keeps
        // the inset 0, as the other reader window tests draw with.
        app.setSystemVersion("7.1");
        app.setScreenPortraitSize({kWidth, kHeight});
        app.setStatusBarHidden(true);
        app.setOutsideOpener(std::make_shared<platform::RecordingOutsideOpener>());
        root->view().setBackgroundColor(platform::Color::whiteColor());
        nav = std::make_shared<platform::NavigationController>(root);
        window->setRootViewController(nav);
        host = std::make_unique<gui::GtkWindowHost>(window, title_);
        host->show();
    }
    void TearDown() override {
        viewer.reset();
        platform::DispatchQueue::awaitGlobalWork(10);
        spinFor(0.1);
    }

    Picture picture(const std::string& name) {
        const std::string path = picturePath(prefix_ + name);
        auto error = host->saveScreenshot(path);
        EXPECT_FALSE(error) << (error ? error->localizedDescription() : "");
        return Picture::load(path).value_or(Picture{});
    }
    // The page is the viewer's current one and its tiles are all drawn.
    bool pageDrawn(int page) {
        return spinUntil(
            [&] {
                auto it = viewer->contentViews().find(page);
                return viewer->currentPage() == page && it != viewer->contentViews().end() &&
                       it->second->contentPage().tileLayer().tileScale() > 0 &&
                       it->second->contentPage().tileLayer().pendingCount() == 0;
            },
            10);
    }
    void click(platform::Point p) {
        EXPECT_TRUE(untilShown(*host));
        host->input().pointerDown(p, clock);
        host->input().pointerUp(p, clock + 0.05);
        clock += 1;  // far enough apart to count as single clicks
    }
    void drag(platform::Point from, platform::Point to) {
        EXPECT_TRUE(untilShown(*host));
        host->input().pointerDown(from, clock);
        for (int i = 1; i <= 4; ++i)
            host->input().pointerMove({from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4},
                                      clock + 0.02 * i);
        host->input().pointerUp(to, clock + 0.1);
        clock += 1;
    }

private:
    std::string title_;
    std::string prefix_;
};

}  // namespace viewtest
