#pragma once
// The platform's OAuth sign-in page: the in-app browser without its bars, filling the window,
// shown by the application delegate when the platform asks the user to sign in (at launch, or when
// a call is answered with 401). The page's answer signs the user in through the bridge
// ("setOAuthProvider", then "reset"); the delegate then replaces this screen.
//
// The app settings' auth.oAuth may give the page's look: "loginPagebackgroundColor" ("r,g,b,a";
// anything else clears both backgrounds) and "loginPageJavascript", a script of the platform's,
// run after every finished load, redirects included, but only in pages of the sign-in page's or
// the landing page's origin: other sites' sign-in forms reached from here never run it.
//
// Main thread only.

#include "engagement/InAppBrowserController.h"

#include <optional>
#include <string>

class LoginWebViewController : public InAppBrowserController {
public:
    explicit LoginWebViewController(std::string nibName = "InAppBrowserController");
    std::string className() const override { return "LoginWebViewController"; }
    ZVScreenKind screenKind() const override { return ZVScreenKind::OAuthSignIn; }

    // Kept for connection callbacks; nothing of the system sets them.
    bool authenticated = false;
    std::optional<platform::UrlRequest> failedRequest;

    // Both bars hidden; the web view fills the screen below the 20-point status bar.
    void hideToolBars() override;
    void webViewDidFinishLoad(platform::WebView& webView) override;
    bool shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                         platform::NavigationType navigationType) override;

    // Whether `url` is a page of the sign-in or the landing page's origin.
    bool isSignInOrLandingPage(const platform::Url& url) const;
};
