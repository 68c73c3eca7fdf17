// The reader in a real window as a new user meets it: the splash shows the launch image for the
// device and its orientation, and "Try Again" after a first launch that lost the server brings
// the home page.
// Pictures are kept in the build folder. Needs a display (run under xvfb-run).

#include <gtest/gtest.h>

#include <string>

#include "appshell/ZLSplashViewController.h"
#include "reader_window_support.h"

namespace {

using readertest::ReaderWindowTest;
using webtest::spinUntil;

// The launch images' background colour.
constexpr unsigned kSplashColour = 0x1d3557;

inline double share(const viewtest::Picture& picture, unsigned rgb, int tolerance) {
    const platform::Rect all(0, 0, picture.width, picture.height);
    return double(picture.count(all, rgb, tolerance)) / (double(picture.width) * picture.height);
}

class SplashWindowTest : public ReaderWindowTest {
protected:
    ZLSplashViewController* splash() {
        auto window = delegate().window();
        auto* nav = window ? dynamic_cast<platform::NavigationController*>(window->rootViewController()) : nullptr;
        return nav ? dynamic_cast<ZLSplashViewController*>(nav->topViewController()) : nullptr;
    }

    std::optional<viewtest::Picture> picture(const std::string& name) {
        const std::string path = webtest::outputPath(name);
        if (!gui::waitForFrames(host_->contentWidget(), 2, 5) || host_->saveScreenshot(path)) return std::nullopt;
        return viewtest::Picture::load(path);
    }
};

TEST_F(SplashWindowTest, TheSplashShowsTheLaunchImageOfTheDeviceAndItsOrientation) {
    struct Case {
        platform::DeviceKind kind;
        const char* name;
    };
    for (const Case& c : {Case{platform::DeviceKind::Tablet, "tablet"}, Case{platform::DeviceKind::Phone, "phone"}}) {
        SCOPED_TRACE(c.name);
        startServer();
        // The launch waits for its settings, so the splash stays.
        server->addRouteKnob({.path = "/6.0/*", .delayMs = 3000});
        makeBundle();
        newWindowedProcess();
        platform::Application::shared().setDeviceKind(c.kind);
        launchInWindow();
        ASSERT_TRUE(spinUntil([this] { return splash() && splash()->defaultImageView()->image(); }, 5))
            << "the splash has no launch image";
        for (const char* orientation : {"portrait", "landscape"}) {
            SCOPED_TRACE(orientation);
            auto shown = picture(std::string("splash-") + c.name + "-" + orientation + ".png");
            ASSERT_TRUE(shown);
            EXPECT_GT(share(*shown, kSplashColour, 6), 0.8) << "the splash is blank";
            // The publication's name in white in the middle.
            const platform::Rect middle(shown->width / 4, shown->height / 2 - 40, shown->width / 2, 80);
            EXPECT_GT(shown->count(middle, 0xffffff, 30), 100);
            if (std::string(orientation) == "portrait") {
                ASSERT_TRUE(host_->rotate());
                host_->sync();
            }
        }
        server->clearRouteKnobs();
        endProcess();
    }
}

// A first launch whose content requests fail says so once nothing of it is on its way (not as a
// slow connection at its timer's end); once the server answers again, "Try Again" brings the home
// page into the window.
TEST_F(ReaderWindowTest, TryAgainAfterAFirstLaunchThatLostTheServerDrawsTheHomePage) {
    startServer();
    makeBundle();
    newWindowedProcess();
    server->addRouteKnob({.path = "/6.0/getjson/*", .drop = true});
    launchInWindow();
    ASSERT_TRUE(spinUntil(
        [this] {
            for (const auto& request : server->requests())
                if (request.dropped && request.path.find("/getjson/") != std::string::npos) return true;
            return false;
        },
        30))
        << "the content was never asked for";
    ASSERT_TRUE(spinUntil([] { return alertShown(1535) || alertShown(1); }, 20)) << "the launch did not say what ended it";
    ASSERT_TRUE(alertShown(1535)) << "told as a slow connection";
    EXPECT_FALSE(delegate().isViewAddedToWindow());

    server->clearRouteKnobs();
    // The first attempt's downloads may still be failing as the retry begins: what they report
    // belongs to the attempt given up on and leaves the retry alone.
    ASSERT_TRUE(alertWithTag(1535)->pressButtonAtIndex(1));  // "Try Again"
    ASSERT_TRUE(waitForHomePage(30)) << "Try Again did not bring the home page";
    expectHomePageDrawn("home-window-try-again.png");
    EXPECT_FALSE(delegate().isRefreshAlertDisplayed());
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
}

}  // namespace
