// The launch splash: the launch image by device, size and orientation, numbered images in turn,
// the second launch stage 0.1 s after it appeared, and the splash logo of the ads.

#include "ShellUiTest.h"

#include "appshell/ArborNavigationController.h"
#include "appshell/ZLSplashViewController.h"
#include "appshell/ZVMainWindow.h"
#include "platform/ui/ImageView.h"

#include <httplib.h>

#include <thread>

using namespace platform;

namespace {

// Writes all three callbacks into one list, so a test can check their order and number together
// and not only that each was called.
class RecordingSteps : public ZLSplashLaunchSteps {
public:
    void loadinRemainingForAppLaunch() override { steps.push_back("second stage"); }
    void adLogoDisplayFinished() override { steps.push_back("logo finished"); }
    void cutomizeStatusBar(const std::string& url) override { steps.push_back("status bar " + url); }
    std::vector<std::string> steps;
};

// The receiver is static and holds a plain pointer to a member of the fixture, so the destructor
// has to clear it. Its body runs before the members are destroyed, so the pointer never outlives
// the recorder.
struct SplashTest : shelltest::ShellUiTest {
    RecordingSteps steps;
    std::shared_ptr<ZVMainWindow> window = std::make_shared<ZVMainWindow>();

    SplashTest() { ZLSplashViewController::setLaunchStepsReceiver(&steps); }
    ~SplashTest() override { ZLSplashViewController::setLaunchStepsReceiver(nullptr); }

    // The splash as the launch shows it: the root of a navigation controller with a hidden bar.
    std::shared_ptr<ZLSplashViewController> showSplash() {
        // Showing the window makes the splash appear, which at once reports the status bar step
        // and starts the wait for the second launch stage. Tests that need only the image build a
        // splash and call view() instead.
        auto splash = std::make_shared<ZLSplashViewController>();
        auto nav = std::make_shared<ArborNavigationController>(splash);
        nav->setNavigationBarHidden(true);
        delegate().setNavController(nav);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        return splash;
    }
    std::string shownImage(const ZLSplashViewController& splash) {
        // Gives an empty string when no image is set. Otherwise it cuts the path after the last
        // slash; a path without a slash comes back whole, as npos + 1 wraps to 0.
        const auto& image = splash.defaultImageView()->image();
        if (!image) return "";
        return image->path().substr(image->path().find_last_of('/') + 1);
    }
};

TEST(SplashNames, TabletImageByHeightScaleAndSystem) {
    struct Case {
        double height;
        double scale;
        bool system7;
        const char* suffix;
    };
    for (const Case& c : {Case{768, 2, true, "-Landscape7@2x.png"}, Case{768, 1, true, "-Landscape7.png"},
                          Case{768, 2, false, "-Landscape@2x.png"}, Case{1024, 2, true, "-Portrait7@2x.png"},
                          Case{1024, 1, false, "-Portrait.png"}, Case{1366, 1, true, "-Portrait7.png"}}) {
        EXPECT_EQ(ZLSplashViewController::tabletSplashSuffix(c.height, c.scale, c.system7), c.suffix)
            << c.height << " " << c.scale << " " << c.system7;
    }
}

TEST(SplashNames, PhoneImageByWidthFirstThenHeight) {
    struct Case {
        double width;
        double height;
        double scale;
        const char* suffix;
    };
    for (const Case& c :
         {Case{568, 320, 2, "-568h-Landscape-iPhone@2x.png"}, Case{480, 320, 1, "-Landscape-iPhone.png"},
          Case{480, 320, 2, "-Landscape-iPhone@2x.png"}, Case{667, 375, 2, "-667h-Landscape-iPhone@2x.png"},
          Case{736, 414, 3, "-1104h-Landscape-iPhone@3x.png"}, Case{320, 568, 2, "-568h@2x.png"},
          Case{375, 667, 2, "-667h@2x.png"}, Case{414, 736, 3, "-1104h@3x.png"}, Case{320, 480, 2, "@2x.png"},
          Case{320, 480, 1, ".png"}}) {
        EXPECT_EQ(ZLSplashViewController::phoneSplashSuffix(c.width, c.height, c.scale), c.suffix)
            << c.width << "x" << c.height << " @" << c.scale;
    }
}

TEST_F(SplashTest, ShowsTheLaunchImageOfTheDeviceAndOrientation) {
    addBundleImage("Default-Portrait7@2x.png");
    addBundleImage("Default-Landscape7@2x.png");
    addBundleImage("Default-667h@2x.png");
    auto splash = showSplash();
    EXPECT_EQ(shownImage(*splash), "Default-Portrait7@2x.png");
    EXPECT_EQ(splash->view().frame(), (Rect{0, 0, 768, 1024}));
    EXPECT_EQ(splash->defaultImageView()->frame(), (Rect{0, 0, 768, 1024}));

    // Turning the tablet to landscape (height 768) shows the landscape image.
    ASSERT_TRUE(Application::shared().rotateInterfaceTo(InterfaceOrientation::LandscapeLeft));
    EXPECT_TRUE(splash->isFromOrientationMethod);
    EXPECT_EQ(shownImage(*splash), "Default-Landscape7@2x.png");

    // The tablet was left in landscape, so the orientation goes back to portrait before the device
    // becomes a phone. The new splash is never put on a window: asking for its view is enough to
    // load it and choose the image.
    Application::shared().setStatusBarOrientation(InterfaceOrientation::Portrait);
    Application::shared().setDeviceKind(DeviceKind::Phone);
    auto phoneSplash = std::make_shared<ZLSplashViewController>();
    phoneSplash->view();
    EXPECT_EQ(shownImage(*phoneSplash), "Default-667h@2x.png");
}

TEST_F(SplashTest, MissingLaunchImageLeavesTheImageViewEmpty) {
    auto splash = showSplash();
    EXPECT_FALSE(splash->defaultImageView()->image().has_value());
    EXPECT_TRUE(log.contains("Default image is nil"));
}

// Each new splash takes the next number and stores it as lastSplash. With images 1 and 2 in the
// bundle the third launch finds no 3 and starts again at 1, so five launches end on 1 and the
// sixth shows 2.
TEST_F(SplashTest, NumberedImagesTakeTurnsAcrossLaunchesAndRotationDoesNotAdvance) {
    setInfo("dynamicSplashScreen", true);
    addBundleImage("Default1-Portrait7@2x.png");
    addBundleImage("Default2-Portrait7@2x.png");
    addBundleImage("Default2-Landscape7@2x.png");
    std::vector<std::string> shown;
    for (int launch = 0; launch < 5; ++launch) {
        auto splash = std::make_shared<ZLSplashViewController>();
        splash->view();
        shown.push_back(shownImage(*splash));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Default1-Portrait7@2x.png", "Default2-Portrait7@2x.png",
                                               "Default1-Portrait7@2x.png", "Default2-Portrait7@2x.png",
                                               "Default1-Portrait7@2x.png"}));
    EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey("lastSplash"), 1);

    auto splash = std::make_shared<ZLSplashViewController>();
    splash->view();
    EXPECT_EQ(shownImage(*splash), "Default2-Portrait7@2x.png");
    // Height 768 selects landscape, and the number already shown is used again. Only image 2 has a
    // landscape file, so a rotation that advanced the counter would not find the expected image.
    splash->viewWillTransitionToSize({1024, 768});
    EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey("lastSplash"), 2) << "rotation keeps the counter";
    EXPECT_EQ(shownImage(*splash), "Default2-Landscape7@2x.png");
}

TEST_F(SplashTest, SecondLaunchStageStartsATenthOfASecondAfterTheSplashAppeared) {
    auto splash = showSplash();
    EXPECT_EQ(steps.steps, (std::vector<std::string>{"status bar http://appsurl/splashscreen"}));
    // Stops just short of the 0.1 s, then the next step passes it. The long wait after that shows
    // that the timer does not repeat.
    loop->advance(0.09);
    EXPECT_EQ(steps.steps.size(), 1u);
    loop->advance(0.02);
    EXPECT_EQ(steps.steps.back(), "second stage");
    loop->advance(5);
    EXPECT_EQ(steps.steps.size(), 2u) << "once";
    EXPECT_EQ(splash->supportedInterfaceOrientations(), delegate().getPlistOrientation());
    EXPECT_TRUE(splash->shouldAutorotate());
}

TEST_F(SplashTest, WithoutASplashLogoTheLaunchIsToldAtOnce) {
    // The four texts stop the search at different points: no ads, an ad of another kind, a splash
    // logo whose image has no link, and text that is not JSON. In each case the launch is told
    // before downloadAdLogo returns, without the loop having run.
    for (const char* ads : {"[]", "{\"a\":{\"ad_description\":\"banner\",\"images\":[{\"link\":\"x\"}]}}",
                            "{\"a\":{\"ad_description\":\"SplashLogo\",\"images\":[{}]}}", "not json"}) {
        SCOPED_TRACE(ads);
        ZVCache::sharedCache().storeStringOfTypeForPath(ads, ZVCacheDirectoryAds, kAdJsonDataPath);
        auto splash = std::make_shared<ZLSplashViewController>();
        steps.steps.clear();
        splash->downloadAdLogo();
        EXPECT_EQ(steps.steps, (std::vector<std::string>{"logo finished"}));
    }
}

TEST_F(SplashTest, CachedSplashLogoFadesInThenTheLaunchIsTold) {
    const std::string link = "http://127.0.0.1:1/logo.png";
    // The description is spelled in mixed case here and differently in the other tests, because it
    // is matched without regard to case.
    ZVCache::sharedCache().storeStringOfTypeForPath(
        "{\"x\":{\"ad_description\":\"splashLOGO\",\"images\":[{\"link\":\"" + link + "\"}]}}", ZVCacheDirectoryAds,
        kAdJsonDataPath);
    // The picture is stored under its link, the key the splash looks it up by, so no download is
    // needed; the address itself is not expected to answer.
    ZVCache::sharedCache().storeDataOfTypeForPath(shelltest::pngBytes(200, 50), ZVCacheDirectoryAds, link);
    auto splash = showSplash();
    loop->advance(0.2);  // past the second launch stage
    steps.steps.clear();
    splash->downloadAdLogo();
    ASSERT_EQ(splash->defaultImageView()->subviews().size(), 1u);
    View& logo = *splash->defaultImageView()->subviews().front();
    // The logo keeps the picture's size and is centred across the 768 wide splash: (768 - 200) / 2
    // = 284.
    EXPECT_EQ(logo.frame(), (Rect{284, 780, 200, 50}));
    EXPECT_DOUBLE_EQ(logo.alpha(), 1.0);
    EXPECT_TRUE(steps.steps.empty());
    loop->drain();  // the 0.4 s fade ends
    // The end of the fade does not yet tell the launch. A further short delay follows, which the
    // drain leaves pending and the advance by 0.1 completes.
    EXPECT_TRUE(steps.steps.empty());
    loop->advance(0.1);
    EXPECT_EQ(steps.steps, (std::vector<std::string>{"logo finished"}));
}

TEST_F(SplashTest, LogoThatCannotBeDownloadedIsNotStoredAndTheLaunchIsStillTold) {
    httplib::Server server;
    server.Get("/logo.png", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("<html>not found</html>", "text/html");
    });
    // The port is bound before the thread starts, so its number is known for the link. The loop
    // below then waits, for about two seconds at least before giving up, until the server accepts
    // requests.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    for (int i = 0; i < 2000 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string link = "http://127.0.0.1:" + std::to_string(port) + "/logo.png";
    ZVCache::sharedCache().storeStringOfTypeForPath(
        "{\"x\":{\"ad_description\":\"splashlogo\",\"images\":[{\"link\":\"" + link + "\"}]}}", ZVCacheDirectoryAds,
        kAdJsonDataPath);
    auto splash = showSplash();
    loop->advance(0.2);  // past the second launch stage
    steps.steps.clear();
    splash->downloadAdLogo();
    // The download takes real time, so the loop is run until a step arrives, with a limit in case
    // none does. The steps were cleared after the second launch stage, so this one can only come
    // from the logo.
    EXPECT_TRUE(loop->runUntil([&] { return !steps.steps.empty(); }, 10));
    EXPECT_EQ(steps.steps, (std::vector<std::string>{"logo finished"}));
    EXPECT_FALSE(ZVCache::sharedCache().hasDataForPath(link, ZVCacheDirectoryAds)) << "an error page is no logo";
    // The download handed back to the main thread, which made the (empty) logo view and faded it.
    ASSERT_EQ(splash->defaultImageView()->subviews().size(), 1u);
    EXPECT_FALSE(dynamic_cast<ImageView&>(*splash->defaultImageView()->subviews().front()).image().has_value());
    // listen_after_bind returns only once the server is stopped, so stop has to come before join.
    // The thread uses the server by reference and must have ended before the server goes out of
    // scope.
    server.stop();
    serving.join();
}

}  // namespace
