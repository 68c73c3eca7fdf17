// The launch timer: stopped by everything that ends a launch.

#include "appshell/Zelvo_IPadAppDelegate.h"

#include "core/ZVCache.h"
#include "platform/Log.h"
#include "platform/ui/JavaScript.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVViewController.h"

void Zelvo_IPadAppDelegate::resetAppLaunchTimer(bool /*unused*/) {
    if (!isViewAddedToWindow()) destroyAppLaunchTimer();
}

void Zelvo_IPadAppDelegate::destroyAppLaunchTimer() {
    platform::runOnMain([this] { destroyAppLaunchTimerOnMainThread(); });
}

void Zelvo_IPadAppDelegate::destroyAppLaunchTimerOnMainThread() {
    auto nav = navController();
    auto* top = nav ? dynamic_cast<ZVViewController*>(nav->topViewController()) : nullptr;
    if (top) top->removeDownloadProgressOverlay();
    const std::string callback = refreshCallback();
    if (top && !callback.empty()) {
        // The page named the callback: it runs only when it is a plain script name.
        if (auto script = ZVBridgeAnswer::callbackScriptWithoutValue(callback)) {
            if (platform::WebView* page = top->currentPageWebView()) {
                std::weak_ptr<platform::ViewController> alive = top->weak_from_this();
                platform::runOnMain([alive, page, script = *script] {
                    if (alive.lock()) ZVBridgeAnswer::send(*page, script);
                });
            }
        } else {
            ZVLog("[APP_STATE] refresh callback refused: %s is not a script name", callback.c_str());
        }
        ZVCache::sharedCache().nuetralizeRefresh();
    }
    std::shared_ptr<platform::Timer> timer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        timer = std::move(appLaunchGlobalTimer_);
        appLaunchGlobalTimer_.reset();
    }
    if (timer) timer->invalidate();
}
