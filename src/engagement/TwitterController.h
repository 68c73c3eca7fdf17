#pragma once
// The Twitter OAuth page: a template screen that shows the network's sign-in page modally and
// watches its addresses. When the OAuth callback (an address with both "oauth_token" and
// "oauth_verifier") has loaded, it tells the screen that opened it, which posts its text again,
// and closes. A callback without the verifier (access denied) leaves it open for the user to
// cancel. It takes no bridge command: the page is not ours.
//
// Main thread only.

#include "templates/ZVPostingScreens.h"
#include "templates/ZVViewController.h"

#include <memory>
#include <string>

class TwitterController : public ZVViewController {
public:
    explicit TwitterController(std::string nibName);
    ~TwitterController() override;
    std::string className() const override { return "TwitterController"; }

    // The screen that opened the page; not retained, cleared when the page goes.
    std::weak_ptr<ZVPostingDelegate> controllerDelegate;
    // The OAuth callback has been seen; the page closes once it has loaded.
    bool mIsNeedToExit = false;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;

    // Every request is allowed (bridge commands excepted); the callback sets `mIsNeedToExit`.
    bool shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                         platform::NavigationType navigationType) override;
    void webViewDidStartLoad(platform::WebView& webView) override;
    void webViewDidFinishLoad(platform::WebView& webView) override;
    void webViewDidFailLoadWithError(platform::WebView& webView, const platform::Error& error) override;

    // Tells the delegate `modelWillCancel` and closes the page, animated.
    void cancel();
};
