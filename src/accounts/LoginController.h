#pragma once
// The web sign-in page: the platform's template login shown modally in a web view. It watches the
// page's addresses: when the sign-in ends (an address with a query parameter named "code", or the
// social network's logout page "<ZVSocialLogoutHost>/logout.php"), it closes once that page has
// loaded and tells the screen that opened it `refreshPage`, so that an interrupted post goes on.
// Cancel tells it `modelWillCancel`. The page takes no bridge command: it is not ours.
//
// Main thread only.

#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

#include <memory>
#include <string>

class LoginController : public platform::ViewController, public platform::WebViewDelegate {
public:
    explicit LoginController(std::string nibName);
    ~LoginController() override;
    std::string className() const override { return "LoginController"; }

    // Set by the opener; cleared when the view loads; not used otherwise.
    bool isNeedToDismiss = false;
    // The end of the sign-in has been seen; the page closes once it has loaded.
    bool mIsNeedToExit = false;
    // The screen to tell (the navigation controller's top screen); not retained, the owner
    // clears it.
    platform::ViewController* mDelegate = nullptr;
    // The web view that loads the sign-in request.
    std::shared_ptr<platform::WebView> tempWebView() const { return mTempWebView; }

    // Whether `url` ends the sign-in: a query parameter named "code" (not "zipcode=" or
    // "promocode="), or the address of the social network's logout page.
    static bool isSignInEndURL(const platform::Url& url);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;

    bool shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                         platform::NavigationType navigationType) override;
    void didStartLoad(platform::WebView& webView) override;
    void didFinishLoad(platform::WebView& webView) override;
    void didFailLoad(platform::WebView& webView, const platform::Error& error) override;

    // Tells the delegate `modelWillCancel` and closes the page, animated.
    void cancel();

private:
    std::shared_ptr<platform::WebView> mTempWebView;
};
