/*
 * Holds the home page back while the splash video runs. If the push is asked for first, a flag
 * remembers it and the video's end carries it out. If the video ends first, the push goes straight
 * to the base class.
 */
#include "appshell/Video_IPadAppDelegate.h"

#include "platform/ui/NavigationController.h"
#include "appshell/VideoSplashViewController.h"
#include "platform/Log.h"

std::shared_ptr<VideoSplashViewController> Video_IPadAppDelegate::videoSplash() const {
    const auto nav = navController();
    if (!nav || nav->viewControllers().empty()) return nullptr;
    return std::dynamic_pointer_cast<VideoSplashViewController>(nav->viewControllers().front());
}

void Video_IPadAppDelegate::addCustomSplashScreen() {
    installSplashScreen([] { return std::make_shared<VideoSplashViewController>(); });
}

void Video_IPadAppDelegate::pushHomePage() {
    const auto splash = videoSplash();
    if (splash && !splash->played) {
        ZVLog("[APP_STATE] the home page waits for the splash video");
        homePageWaiting_ = true;
        return;
    }
    homePageWaiting_ = false;
    Zelvo_IPadAppDelegate::pushHomePage();
}

void Video_IPadAppDelegate::videoFinished() {
    if (!homePageWaiting_) return;
    // Cleared before the push, so a repeated call does not push the page twice.
    homePageWaiting_ = false;
    Zelvo_IPadAppDelegate::pushHomePage();
}
