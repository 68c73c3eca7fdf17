#pragma once
// The first screen of every launch: the launch image that fits the device, the screen size and
// the orientation (optionally one of several numbered images in turn on successive launches).
// 0.1 s after it became visible it starts the second launch stage; when the ads name a splash
// logo it fades the logo in over the launch image, and tells the launch when the logo has been
// shown or there is none.
//
// Main thread, except the logo download (on a background queue that hands the image back).

#include "platform/Error.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "templates/ZVViewController.h"

#include <memory>
#include <optional>
#include <string>

// What the splash asks of the launch (the application delegate's launch steps). The splash
// sends each step to the receiver set with ZLSplashViewController::setLaunchStepsReceiver, else to
// the application delegate when it takes these steps; otherwise the step is logged as missing.
class ZLSplashLaunchSteps {
public:
    virtual ~ZLSplashLaunchSteps() = default;
    // The second launch stage (0.1 s after the splash appeared).
    virtual void loadinRemainingForAppLaunch() = 0;
    // The splash logo has been shown, or there is none.
    virtual void adLogoDisplayFinished() = 0;
    // Restyles the status bar for a page URL.
    virtual void cutomizeStatusBar(const std::string& url) = 0;
};

// A template screen used only as a plain screen: its overrides go straight to the platform's
// screen behaviour.
class ZLSplashViewController : public ZVViewController, public platform::AnimationDelegate {
public:
    ZLSplashViewController();
    ~ZLSplashViewController() override;
    std::string className() const override { return "ZLSplashViewController"; }
    ZVScreenKind screenKind() const override { return ZVScreenKind::Splash; }
    bool followsPageToolbarSettings() const override { return false; }

    // Where the launch steps go (not retained; nullptr: the application delegate).
    static void setLaunchStepsReceiver(ZLSplashLaunchSteps* receiver);

    // The launch image view, the screen's only subview apart from the status-bar strip.
    std::shared_ptr<platform::ImageView> defaultImageView() const { return mDefaultImageView; }
    // Set once the screen has rotated: a rotation does not advance the image counter.
    bool isFromOrientationMethod = false;

    void loadView() override;
    void viewDidLoad() override {}
    void viewWillAppear(bool /*animated*/) override {}
    void viewDidAppear(bool animated) override;
    void viewWillTransitionToSize(platform::Size size) override;
    void willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;
    bool shouldAutorotate() const override { return true; }
    unsigned supportedInterfaceOrientations() const override;

    // ---- launch image --------------------------------------------------------------------------
    void addDefaultImageForSize(double width, double height);
    void resizeView(double width, double height);
    void setiPadSplashImages(double width, double height);
    std::optional<platform::Image> getDynamicSplash(const std::string& suffix);
    void incrementImageCounter();

    // ---- splash logo ---------------------------------------------------------------------------
    void downloadAdLogo();
    void getAdLogoImageForURL(const std::string& url);
    void adLogoDownloaded(const std::optional<platform::Image>& image);
    void addLogoDisplayed();
    void noAddLogoPresent();
    // The failure of a connection that has the splash as delegate: the network error of a failed
    // clean refresh.
    void connectionDidFailWithError(const platform::Error& error);

    // ---- not called by the app ---------------------------------------------------------------
    // A 0.5 s flip of the view ("View Flip") that makes it opaque as it starts.
    void animationCode();
    void afterAnimationProceed();
    // The image at `url`, downloaded at once with the app settings' request time-out.
    std::optional<platform::Image> downloadSplashImage(const std::string& url);

    void animationWillStart(const std::string& animationID, void* context) override;
    void animationDidStop(const std::string& animationID, bool finished, void* context) override;

    // Suffix of the launch image name for a phone of the given size.
    static std::string phoneSplashSuffix(double width, double height, double scale);
    // Suffix of the launch image name for a tablet of the given height.
    static std::string tabletSplashSuffix(double height, double scale, bool system7OrLater);

private:
    static ZLSplashLaunchSteps* launchSteps();

    std::shared_ptr<platform::ImageView> mDefaultImageView;
};
