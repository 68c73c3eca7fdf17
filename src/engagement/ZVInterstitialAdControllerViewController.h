#pragma once
// The interstitial ad screen: a full-screen page between articles. Its page is the app settings'
// "interstitialAd"."adPage" when that is set, otherwise the first image link of the next
// interstitial ad ("ad_type" "1" with images) of the cached ads JSON, going round from the ad
// shown last ("PresntedAdID"). A swipe either way or the close button closes it, and the
// delegate hears of it so that the navigation it interrupted goes on.
//
// The page is not ours: it runs no bridge command, a tapped link opens only when it is an http(s)
// address and only in the in-app browser. With no page to show (no ad, an ads JSON that is an
// array or empty) or a page that fails, the wheel goes and the close button shows.
//
// The view is a `ZVInterstitialAdView`, whose taps come here. Main thread only.

#include "templates/ZVViewController.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class Button;
class SwipeGestureRecognizer;
}  // namespace platform

class ZVInterstitialAdControllerViewController;

// What the screen tells the screen that showed it.
class ZVInterstitialAdDelegate {
public:
    virtual ~ZVInterstitialAdDelegate() = default;
    virtual void willDismissController(ZVInterstitialAdControllerViewController* /*screen*/) {}
    virtual void didDismissController(ZVInterstitialAdControllerViewController* /*screen*/) {}
    // Closed without an "adPage".
    virtual void willDissmissInterstitialAd(ZVInterstitialAdControllerViewController* /*screen*/) {}
    // Closed with an "adPage", 1.0 s later.
    virtual void willDismissTheAds() {}
};

// The interstitial's view: its taps go to the delegate (not retained).
class ZVInterstitialAdView : public platform::View {
public:
    using platform::View::View;
    std::string className() const override { return "ZVInterstitialAdView"; }
    ZVInterstitialAdControllerViewController* delegate = nullptr;
    void touchesEnded(const std::vector<platform::Touch>& touches, const platform::Event& event) override;
};

class ZVInterstitialAdControllerViewController : public ZVViewController {
public:
    using ZVViewController::ZVViewController;
    std::string className() const override { return "ZVInterstitialAdControllerViewController"; }
    bool followsPageToolbarSettings() const override { return false; }

    std::shared_ptr<platform::WebView> adWebView;
    ZVInterstitialAdDelegate* adDelegate = nullptr;
    std::shared_ptr<platform::SwipeGestureRecognizer> leftGesture;
    std::shared_ptr<platform::SwipeGestureRecognizer> rightGesture;
    std::shared_ptr<platform::Button> closeButton;

    // The page the screen shows, chosen as the header says (the chosen ad's id is stored); nil
    // when there is none.
    std::optional<std::string> adPageURL();
    // The chosen ad (nil with an "adPage" or without an ad).
    const std::optional<platform::Json>& currentAd() const { return mAd; }

    void viewDidLoad() override;
    // A tap on the view: the ad's "action_url" in the in-app browser (only without an "adPage").
    void interstitialViewTapped();
    // Closes the screen (the close button and the swipes).
    void close();

    bool shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                         platform::NavigationType navigationType) override;
    void webViewDidFinishLoad(platform::WebView& webView) override;
    void webViewDidFailLoadWithError(platform::WebView& webView, const platform::Error& error) override;
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;
    unsigned supportedInterfaceOrientations() const override;

protected:
    void loadView() override;

private:
    void pageEnded();
    std::optional<std::string> mAdPage;
    std::optional<platform::Json> mAd;
    bool mHasOwnPage = false;
};

// The orientations the app setting "orientation" allows (1 all, 2 portrait, 3 landscape).
unsigned zvAdScreenOrientations();
