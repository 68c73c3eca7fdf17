// The launch timer: stopped by everything that ends a launch.

#include "appshell/Zelvo_IPadAppDelegate.h"

void Zelvo_IPadAppDelegate::resetAppLaunchTimer(bool /*unused*/) {
    if (!isViewAddedToWindow()) destroyAppLaunchTimer();
}

void Zelvo_IPadAppDelegate::destroyAppLaunchTimer() {
    platform::runOnMain([this] { destroyAppLaunchTimerOnMainThread(); });
}

void Zelvo_IPadAppDelegate::destroyAppLaunchTimerOnMainThread() {
    // FIXME: the launch sequence adds its page steps here (the top screen's download overlay and
    // the page-driven refresh callback) before the timer goes.
    std::shared_ptr<platform::Timer> timer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        timer = std::move(appLaunchGlobalTimer_);
        appLaunchGlobalTimer_.reset();
    }
    if (timer) timer->invalidate();
}
