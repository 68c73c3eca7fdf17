#pragma once
// The community page: a template screen whose page offers shouts (short messages the page posts
// itself) and a location link. It is made by the screen that opens it, loads its page off screen
// and tells its opener when the page has loaded (`communityPageDidFinishLoadWithController:`),
// which then pushes it. A shout goes through the posting screen and, when the network asks for
// it, the sign-in prompt or the Twitter OAuth page; the shout is offered again after the detour.
//
// Main thread only.

#include "templates/ZVViewController.h"

#include <string>

class ZVSocialViewController : public ZVViewController {
public:
    using ZVViewController::ZVViewController;
    std::string className() const override { return "ZVSocialViewController"; }
    ZVScreenKind screenKind() const override { return ZVScreenKind::Social; }

    ZVViewController* delegate() const override { return mDelegate; }
    void setDelegate(ZVViewController* screen) override { mDelegate = screen; }

    // A shout is wanted: the posting screen is offered again after the next page load or sign-in.
    bool mPostShout = false;

    // Title "Social", the main content frame, a Done button (`cancel:`), then the page loads.
    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;

    // Link handling: "http://appsurl/shout" starts a shout, "php_json/location" opens the location
    // page; a link click is shown to the base router first.
    bool shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                         platform::NavigationType navigationType) override;
    void webViewDidStartLoad(platform::WebView& webView) override;
    void webViewDidFinishLoad(platform::WebView& webView) override;
    void webViewDidFailLoadWithError(platform::WebView& webView, const platform::Error& error) override;

    // Asks the page whether the reader is signed in; the posting screen (600 × 400, centred, with
    // the text of a shout the page did not take) or the sign-in prompt "LoginDialogueMsgForShout".
    void postShouts();
    // Posts a shout through the page ("_shout"): "success" shows the "ShoutsTitle" alert; the
    // Twitter OAuth address opens that page 2.0 s later and keeps the shout wanted; any other
    // answer is told (`tellPostNotTaken`) and the text kept for the next posting screen.
    void postComment(const std::string& text) override;
    // The web sign-in page closed after a sign-in: the posting screen 2.0 s later when a shout is
    // wanted.
    void refreshPage() override;
    // The request's address with the device location ("<lat>,<lon>") as a further path piece,
    // opened as "I read it here".
    void appendLocationToRequest(const platform::UrlRequest& request);
    void loadLocationViewControllerWithURLString(const std::string& urlString, const std::string& title);
    // Pops the navigation controller, animated.
    void back();
    // A right swipe on the page: back now (nothing here puts a `back` off).
    void swipeRight();
    // Dismisses the screen this page presented, animated.
    void cancel();

private:
    void offerShoutAgainLater();
    ZVViewController* mDelegate = nullptr;
    bool mReported = false;
};
