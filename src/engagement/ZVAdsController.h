#pragma once
// The ad controller through which the template screens, the photo gallery and the launch ask for
// banner and interstitial ads. This build has no ad network: every operation is inert. Creating,
// presenting, loading and refreshing do nothing, every query answers that there is no ad, and
// the banner is 0 high, so the callers' counters and decisions run as they would and always take
// their no-ad path.
//
// A screen that interrupts a navigation for an interstitial asks `isAdPresent` after presenting:
// while no ad is shown nothing will ever be dismissed, so it resumes the navigation at once.
//
// The calls are virtual so that tests can put a controller of their own in place
// (setSharedInstance) that records the calls and answers that an ad is there.
//
// Main thread only.

#include <memory>
#include <string>

namespace platform {
class Timer;
class View;
class ViewController;
}  // namespace platform

class ZVInterstitialAdControllerViewController;

class ZVAdsController {
public:
    virtual ~ZVAdsController() = default;

    // The one controller of the process, made on the first call.
    static ZVAdsController& sharedInstance();
    // Tests: the controller in use until the process state is reset (nil puts the inert one back).
    static void setSharedInstance(std::shared_ptr<ZVAdsController> controller);

    // ---- properties (none is set by this build apart from `delegate`) ----
    std::shared_ptr<platform::View> interstitial;
    // An ad is shown over the app.
    bool isAdPresent = false;
    int adsType = 0;
    // The screen that asked for ads last; not owned.
    std::weak_ptr<platform::ViewController> delegate;
    std::shared_ptr<platform::View> bannerView;
    bool isBannerViewPresent = false;
    std::shared_ptr<ZVInterstitialAdControllerViewController> zelvoInterstitalAds;
    std::string startTimeString;
    std::string startTimeAdViewString;
    bool isCurrentlyHoldingBannerAd = false;
    std::shared_ptr<platform::Timer> bannerAdRefreshTimer;

    // ---- ads of a type (0 the ad network's interstitial, 2 the app's own interstitial page) ----
    virtual void createAdOfType(int type);
    virtual void removeAdOfType(int type);
    // Whether an ad of the type has been made; no.
    virtual bool isAdsGetCreatedForType(int type);
    // Whether an ad of the type is ready to be shown; no.
    virtual bool isAdsPresentForType(int type);
    // Shows the ad of the type over the screen; nothing here.
    virtual void presentAdOfType(int type, platform::ViewController* screen);

    // ---- the ad service's requests for a section ("category_title") and a page type ----
    virtual void loadAdmobBannerAdWithSection(const std::string& section, const std::string& type);
    virtual void loadAdmobInterstitialAdWithSection(const std::string& section, const std::string& type);
    virtual void loadAdmobGalleryInterstitialAdWithSection(const std::string& section, const std::string& type);
    virtual void createDoubleClickBannerAd(platform::ViewController* screen);
    virtual void removeAndCreateDoDoubleClickBannerAd(platform::ViewController* screen);

    // ---- the banner ----
    virtual void hideBannerAd();
    virtual void refreshAdmobBannerAd(platform::ViewController* screen);
    virtual void makeAdRefreshCallWithTimer(platform::Timer* timer);
    virtual void requestAdMobAdsOnOrientationChange();
    virtual bool isBannerAdPresent();
    virtual float getBannerAdHeight();

    virtual void displayNativeInterstitialAd(platform::ViewController* screen);
    virtual void sendAdMobAnalytics(const std::string& adId, const std::string& action);
    virtual void hideStatusBar();

    // ---- what an ad service's banner view and interstitial tell their delegate ----
    virtual void adViewDidReceiveAd(platform::View* banner);
    virtual void adViewDidFailToReceiveAd(platform::View* banner, const std::string& error);
    virtual void interstitialDidReceiveAd(platform::View* interstitial);
    virtual void interstitialDidFailToReceiveAd(platform::View* interstitial, const std::string& error);
    virtual void interstitialWillPresentScreen(platform::View* interstitial);
    virtual void interstitialWillDismissScreen(platform::View* interstitial);
    virtual void interstitialDidDismissScreen(platform::View* interstitial);
};
