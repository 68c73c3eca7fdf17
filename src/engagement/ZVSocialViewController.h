#pragma once
// The social page screen: a template screen that shows one social-network page in its web view.
// It is made by the screen that opens it, loads its page off screen and tells its opener when the
// page has loaded (`communityPageDidFinishLoadWithController:`), which then pushes it.

#include "templates/ZVViewController.h"

#include <string>

class ZVSocialViewController : public ZVViewController {
public:
    using ZVViewController::ZVViewController;
    std::string className() const override { return "ZVSocialViewController"; }
    ZVScreenKind screenKind() const override { return ZVScreenKind::Social; }

    ZVViewController* delegate() const override { return mDelegate; }
    void setDelegate(ZVViewController* screen) override { mDelegate = screen; }

    // Makes the web view and loads the request.
    void viewDidLoad() override;
    void webViewDidFinishLoad(platform::WebView& webView) override;
    void webViewDidFailLoadWithError(platform::WebView& webView, const platform::Error& error) override;

private:
    ZVViewController* mDelegate = nullptr;
    bool mReported = false;
};
