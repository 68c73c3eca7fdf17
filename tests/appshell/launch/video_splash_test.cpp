// The video variant of the launch: the splash plays the bundle's video chosen by the device table,
// the home page waits for its end, and a video that cannot play ends as finished.

#include "launch_fixture.h"

#include "appshell/VideoSplashViewController.h"
#include "appshell/Video_IPadAppDelegate.h"
#include "platform/MoviePlayer.h"
#include "platform/ui/NavigationController.h"

namespace {

// Checks which model strings get the large splash video, then launches the app with a movie
// backend that never ends a film by itself. The device table is asked directly, with no launch. In
// the launches, the fixture switches the variant on and the held backend records the player it is
// given; a test then ends that player, fails it or lets the stall limit pass. The home page has to
// come up after each of these. The backend's list of players is static, so it outlives a test and
// is emptied before each video launch.
TEST(VideoSplashDeviceTable, TheLargeVideoGoesToTheModelsTheTableAdmits) {
    // An empty model and "aarch64" expect the large video while "i386" and "x86_64" do not, so a
    // string that names no known device can fall on either side. The iPhone rows change between
    // 6,2 and 7,1, the iPad rows between 3,6 and 4,1.
    const struct {
        const char* model;
        bool large;
    } cases[] = {
        {"iPhone1,1", false}, {"iPhone6,2", false}, {"iPhone7,1", true}, {"iPhone7,2", true},
        {"iPod5,1", false},   {"iPad1,1", false},   {"iPad2,7", false},  {"iPad3,6", false},
        {"iPad4,1", true},    {"iPad4,5", true},    {"i386", false},     {"x86_64", false},
        {"iPhone9,3", true},  {"aarch64", true},    {"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        EXPECT_EQ(VideoSplashViewController::is2048PVideoSupported(c.model), c.large);
    }
    EXPECT_FALSE(VideoSplashViewController::hardwareString().empty());
}

// Movies that play until the test ends them.
struct HeldBackend : platform::MoviePlayer::Backend {
    // Recording the player is all that happens here: no end or failure is reported, so the film
    // plays on until a test calls backendEnded or backendFailed on it.
    void start(platform::MoviePlayer& player) override { started.push_back(&player); }
    static inline std::vector<platform::MoviePlayer*> started;
};

class VideoSplashLaunchTest : public LaunchTest {
protected:
    void startVideoVariant() {
        startServer();
        makeBundle();
        newProcess();
        // The switch goes into the bundle before the shared delegate is reset and before the
        // launch, so that the delegate then in use is the video variant. makeBundle comes first
        // because the value is set on the main bundle.
        platform::Bundle::main().setInfoValue("ZVVideoSplash", true);
        Zelvo_IPadAppDelegate::resetSharedInstance();
        HeldBackend::started.clear();
        platform::MoviePlayer::setFactory([](const std::string&) { return std::make_unique<HeldBackend>(); });
        platform::MoviePlayer::setStallLimit(stallLimit);
        launch();
    }
    // Read when startVideoVariant runs, so a test that wants another limit assigns it before that
    // call. The default lies far beyond the 30 s wait for the home page, so a held film does not
    // end by stalling in the other tests.
    double stallLimit = 1000;
    std::shared_ptr<VideoSplashViewController> splash() {
        return std::dynamic_pointer_cast<VideoSplashViewController>(delegate().splashViewController());
    }
};

TEST_F(VideoSplashLaunchTest, TheHomePageWaitsForTheVideosEnd) {
    startVideoVariant();
    auto* variant = dynamic_cast<Video_IPadAppDelegate*>(&delegate());
    ASSERT_TRUE(variant);
    auto shown = splash();
    ASSERT_TRUE(shown);
    ASSERT_EQ(HeldBackend::started.size(), 1u);
    const std::string expected = shown->is2048PVideoSupported() ? "/Splash2048.mp4" : "/Splash1024.mp4";
    const std::string url = HeldBackend::started[0]->contentURL();
    // The comparison covers just the end of the URL, since the folder in front of it depends on
    // where the bundle was made.
    EXPECT_EQ(url.substr(url.size() - expected.size()), expected);
    EXPECT_EQ(HeldBackend::started[0]->controlStyle, platform::MovieControlStyle::None);
    EXPECT_EQ(HeldBackend::started[0]->scalingMode, platform::MovieScalingMode::AspectFill);

    // The launch has done its part at this point and the finished home page is held back by the
    // film alone; that is why the view is not yet in the window.
    ASSERT_TRUE(runUntil([&] { return variant->isHomePageWaiting(); }, 30));
    EXPECT_FALSE(delegate().isViewAddedToWindow());
    // A busy wheel put on the splash stays hidden while the video plays.
    auto wheel = std::make_shared<platform::View>(platform::Rect{0, 0, 20, 20});
    wheel->setTag(12);
    shown->view().addSubview(wheel);
    EXPECT_TRUE(wheel->isHidden());

    // Ending the film by hand releases both things it held: the wheel becomes visible again and
    // the waiting home page can be shown.
    HeldBackend::started[0]->backendEnded();
    EXPECT_TRUE(shown->played);
    EXPECT_FALSE(wheel->isHidden());
    ASSERT_TRUE(runToHomePage());
    EXPECT_EQ(delegate().navController()->topViewController()->className(), "ZVHomeViewController");
}

TEST_F(VideoSplashLaunchTest, AVideoThatCannotPlayEndsAsFinished) {
    startVideoVariant();
    ASSERT_EQ(HeldBackend::started.size(), 1u);
    HeldBackend::started[0]->backendFailed(platform::Error("gst", 1));
    EXPECT_TRUE(splash()->played);
    ASSERT_TRUE(runToHomePage());
}

TEST_F(VideoSplashLaunchTest, AStalledVideoEndsWithinTheStallLimit) {
    // Assigned ahead of startVideoVariant, which hands it to the player. Nothing ends the held
    // film here, so the home page can come within 60 s only if the 20 s limit ends it.
    stallLimit = 20;
    startVideoVariant();
    ASSERT_TRUE(runToHomePage(60));
    // The splash may already be gone once the home page is up, so a null one is accepted as well.
    EXPECT_TRUE(splash() == nullptr || splash()->played);
}

TEST_F(VideoSplashLaunchTest, WithoutTheSwitchTheImageSplashShows) {
    startServer();
    makeBundle();
    newProcess();
    launch();
    EXPECT_FALSE(dynamic_cast<Video_IPadAppDelegate*>(&delegate()));
    EXPECT_EQ(delegate().splashViewController()->className(), "ZLSplashViewController");
}

}  // namespace
