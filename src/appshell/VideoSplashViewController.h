#pragma once
// The launch splash of the video variant: a video of the app's resources plays full screen in
// place of the launch image ("Splash2048" where the device table admits it, else "Splash1024",
// both "mp4"). When it ends, or cannot play, the application delegate hears `videoFinished`
// and the activity wheel (tag 12), kept hidden while the video plays, shows.
//
// Made only by the variant delegate (Video_IPadAppDelegate). Main thread only.

#include <memory>
#include <string>

#include "appshell/ZLSplashViewController.h"
#include "platform/MoviePlayer.h"

class VideoSplashViewController : public ZLSplashViewController {
public:
    VideoSplashViewController();
    ~VideoSplashViewController() override;
    std::string className() const override { return "VideoSplashViewController"; }

    // The video's player (nullptr before the view loads).
    std::shared_ptr<platform::MoviePlayer> mp;
    // YES once the video has finished; never back.
    bool played = false;

    // A plain empty view.
    void loadView() override;
    // Plays the video.
    void viewDidLoad() override;
    void viewWillAppear(bool) override {}
    // 0.1 s later the second launch stage.
    void viewDidAppear(bool animated) override;
    // Turning: the video fills the view as it resizes (there is no launch image to choose).
    void viewWillTransitionToSize(platform::Size size) override { platform::ViewController::viewWillTransitionToSize(size); }
    void willRotateToInterfaceOrientation(platform::InterfaceOrientation o, double duration) override {
        platform::ViewController::willRotateToInterfaceOrientation(o, duration);
    }
    // The video has ended (or could not play).
    void playbackCompleted();

    static class Zelvo_IPadAppDelegate& getAppDelegate();
    // The machine's model identifier (uname's machine name).
    static std::string hardwareString();
    // Whether `model` gets the large video (the device table).
    static bool is2048PVideoSupported(const std::string& model);
    bool is2048PVideoSupported() const { return is2048PVideoSupported(hardwareString()); }
};
