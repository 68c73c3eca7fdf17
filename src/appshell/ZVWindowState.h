#pragma once
// The application delegate's state of the window, its screen stack and overlays, the keyboard and
// the orientation.
// Zelvo_IPadAppDelegate holds it; code reaches it through the delegate's accessors, any thread:
// every flag and number is atomic and every object field is guarded by the lock of this part, and
// an accessor answers a copy (a shared object is held through std::shared_ptr). Text fields answer
// "" when no text is set.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace platform {
class NavigationController;
class View;
class ViewController;
}  // namespace platform

class ESHorizontalBrowserView;
class ZLSplashViewController;
class ZVContainerViewController;
class ZVMainWindow;
class ZVSectionViewController;
class ZVViewController;

class ZVWindowState {
public:
    // the app's window
    std::shared_ptr<ZVMainWindow> window() const { std::lock_guard<std::mutex> lock(mutex_); return window_; }
    void setWindow(std::shared_ptr<ZVMainWindow> value) { std::lock_guard<std::mutex> lock(mutex_); window_ = std::move(value); }
    // banner-ad placeholder
    std::shared_ptr<platform::View> bannerAdPlaceHolder() const { std::lock_guard<std::mutex> lock(mutex_); return mBannerAdPlaceHolder; }
    void setBannerAdPlaceHolder(std::shared_ptr<platform::View> value) { std::lock_guard<std::mutex> lock(mutex_); mBannerAdPlaceHolder = std::move(value); }
    // the next pop to a screen uses the system animation
    bool popControllerAnimation() const { return popControllerAnimation_.load(); }
    void setPopControllerAnimation(bool value) { popControllerAnimation_.store(value); }
    // URL of the custom popover being opened
    std::string customPopOver_Url() const { std::lock_guard<std::mutex> lock(mutex_); return customPopOver_Url_; }
    void setCustomPopOver_Url(std::string value) { std::lock_guard<std::mutex> lock(mutex_); customPopOver_Url_ = std::move(value); }
    // swipe back to the article list
    bool isSwipeBackToArticles() const { return isSwipeBackToArticles_.load(); }
    void setIsSwipeBackToArticles(bool value) { isSwipeBackToArticles_.store(value); }
    // the horizontal browser (not retained)
    std::shared_ptr<ESHorizontalBrowserView> horizontalBrowser() const { std::lock_guard<std::mutex> lock(mutex_); return horizontalBrowser_.lock(); }
    void setHorizontalBrowser(const std::shared_ptr<ESHorizontalBrowserView>& value) { std::lock_guard<std::mutex> lock(mutex_); horizontalBrowser_ = value; }
    // interface orientation stored at launch and on rotation
    long long deviceOrientaion() const { return mDeviceOrientaion.load(); }
    void setDeviceOrientaion(long long value) { mDeviceOrientaion.store(value); }
    // an appsurl redirect is completing; media screens wait in redirectController
    bool isAppsUrlFinishRedirect() const { return isAppsUrlFinishRedirect_.load(); }
    void setIsAppsUrlFinishRedirect(bool value) { isAppsUrlFinishRedirect_.store(value); }
    // the parked screen
    std::shared_ptr<platform::ViewController> redirectController() const { std::lock_guard<std::mutex> lock(mutex_); return redirectController_; }
    void setRedirectController(std::shared_ptr<platform::ViewController> value) { std::lock_guard<std::mutex> lock(mutex_); redirectController_ = std::move(value); }
    // the keyboard is on screen
    bool isKeyBoardPresented() const { return mIsKeyBoardPresented.load(); }
    void setIsKeyBoardPresented(bool value) { mIsKeyBoardPresented.store(value); }
    // an interstitial ad is shown
    bool isInterstitialAdPresent() const { return mIsInterstitialAdPresent.load(); }
    void setIsInterstitialAdPresent(bool value) { mIsInterstitialAdPresent.store(value); }
    // the navigation started from the section menu
    bool isOriginatedFromSection() const { return isOriginatedFromSection_.load(); }
    void setIsOriginatedFromSection(bool value) { isOriginatedFromSection_.store(value); }
    // an alert of the delegate is on screen
    bool isAlertBeingDisplayed() const { return isAlertBeingDisplayed_.load(); }
    void setIsAlertBeingDisplayed(bool value) { isAlertBeingDisplayed_.store(value); }
    // the screen stack (an ArborNavigationController)
    std::shared_ptr<platform::NavigationController> navController() const { std::lock_guard<std::mutex> lock(mutex_); return mNavController; }
    void setNavController(std::shared_ptr<platform::NavigationController> value) { std::lock_guard<std::mutex> lock(mutex_); mNavController = std::move(value); }
    // network-id entry view
    std::shared_ptr<platform::View> netIdView() const { std::lock_guard<std::mutex> lock(mutex_); return mNetIdView; }
    void setNetIdView(std::shared_ptr<platform::View> value) { std::lock_guard<std::mutex> lock(mutex_); mNetIdView = std::move(value); }
    // network-id text field
    std::shared_ptr<platform::View> netIDFeild() const { std::lock_guard<std::mutex> lock(mutex_); return mNetIDFeild; }
    void setNetIDFeild(std::shared_ptr<platform::View> value) { std::lock_guard<std::mutex> lock(mutex_); mNetIDFeild = std::move(value); }
    // toolbar above the keyboard
    std::shared_ptr<platform::View> keyBoardControls() const { std::lock_guard<std::mutex> lock(mutex_); return mKeyBoardControls; }
    void setKeyBoardControls(std::shared_ptr<platform::View> value) { std::lock_guard<std::mutex> lock(mutex_); mKeyBoardControls = std::move(value); }
    // text field of that toolbar
    std::shared_ptr<platform::View> toolBarTextField() const { std::lock_guard<std::mutex> lock(mutex_); return mToolBarTextField; }
    void setToolBarTextField(std::shared_ptr<platform::View> value) { std::lock_guard<std::mutex> lock(mutex_); mToolBarTextField = std::move(value); }
    // the launch splash
    std::shared_ptr<ZLSplashViewController> splashViewController() const { std::lock_guard<std::mutex> lock(mutex_); return mDefaultController; }
    void setSplashViewController(std::shared_ptr<ZLSplashViewController> value) { std::lock_guard<std::mutex> lock(mutex_); mDefaultController = std::move(value); }
    // home screen being prepared
    std::shared_ptr<ZVViewController> tempViewController() const { std::lock_guard<std::mutex> lock(mutex_); return mTempViewController; }
    void setTempViewController(std::shared_ptr<ZVViewController> value) { std::lock_guard<std::mutex> lock(mutex_); mTempViewController = std::move(value); }
    // the window's root container
    std::shared_ptr<ZVContainerViewController> containerViewController() const { std::lock_guard<std::mutex> lock(mutex_); return containerViewController_; }
    void setContainerViewController(std::shared_ptr<ZVContainerViewController> value) { std::lock_guard<std::mutex> lock(mutex_); containerViewController_ = std::move(value); }
    // the section menu
    std::shared_ptr<ZVSectionViewController> sectionViewController() const { std::lock_guard<std::mutex> lock(mutex_); return sectionViewController_; }
    void setSectionViewController(std::shared_ptr<ZVSectionViewController> value) { std::lock_guard<std::mutex> lock(mutex_); sectionViewController_ = std::move(value); }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<ZVMainWindow> window_;
    std::shared_ptr<platform::View> mBannerAdPlaceHolder;
    std::atomic<bool> popControllerAnimation_{false};
    std::string customPopOver_Url_;
    std::atomic<bool> isSwipeBackToArticles_{false};
    std::weak_ptr<ESHorizontalBrowserView> horizontalBrowser_;
    std::atomic<long long> mDeviceOrientaion{0};
    std::atomic<bool> isAppsUrlFinishRedirect_{false};
    std::shared_ptr<platform::ViewController> redirectController_;
    std::atomic<bool> mIsKeyBoardPresented{false};
    std::atomic<bool> mIsInterstitialAdPresent{false};
    std::atomic<bool> isOriginatedFromSection_{false};
    std::atomic<bool> isAlertBeingDisplayed_{false};
    std::shared_ptr<platform::NavigationController> mNavController;
    std::shared_ptr<platform::View> mNetIdView;
    std::shared_ptr<platform::View> mNetIDFeild;
    std::shared_ptr<platform::View> mKeyBoardControls;
    std::shared_ptr<platform::View> mToolBarTextField;
    std::shared_ptr<ZLSplashViewController> mDefaultController;
    std::shared_ptr<ZVViewController> mTempViewController;
    std::shared_ptr<ZVContainerViewController> containerViewController_;
    std::shared_ptr<ZVSectionViewController> sectionViewController_;
};
