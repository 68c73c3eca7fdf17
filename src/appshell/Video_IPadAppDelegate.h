#pragma once
// The application delegate of the video variant: the launch splash plays a video
// (VideoSplashViewController), and the home page waits until the video has finished.
//
// Chosen for the process by the Info.plist switch "ZVVideoSplash" (off by default; the
// command line's --video-splash turns it on).

#include <memory>

#include "appshell/Zelvo_IPadAppDelegate.h"

class VideoSplashViewController;

class Video_IPadAppDelegate : public Zelvo_IPadAppDelegate {
public:
    // Shows the video splash as the root of the main navigation (bar hidden).
    void addCustomSplashScreen() override;
    // While the video plays, only notes that the home page waits.
    void pushHomePage() override;
    // The video has ended: a waiting home page is pushed.
    void videoFinished();

    bool isHomePageWaiting() const { return homePageWaiting_; }

private:
    std::shared_ptr<VideoSplashViewController> videoSplash() const;
    bool homePageWaiting_ = false;
};
