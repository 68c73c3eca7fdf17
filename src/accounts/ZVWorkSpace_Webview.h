#pragma once
// A page of the platform's site shown full screen inside the app's navigation: the viewer menu's
// terms of service and support-request form. The page slides up from the bottom when it comes and
// down when it goes; a waiting overlay (tag 1113) stays on the window while the page loads, and
// the back button leaves. When the page goes, the viewer menu's button is put back.
//
// The view comes from the interface file the creator names ("ZVWorkSpace_Webview_ipad" or
// "ZVWorkSpace_Webview_iphone"): its "webview" outlet marks where the page goes, "backButton"
// (action "back:") leaves. Main thread only.

#include <memory>
#include <string>

#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

class ZVWorkSpace_Webview : public platform::ViewController,
                            public platform::WebViewDelegate,
                            public platform::AnimationDelegate {
public:
    static constexpr int kWaitingOverlayTag = 1113;

    explicit ZVWorkSpace_Webview(std::string nibName = {});
    ~ZVWorkSpace_Webview() override;
    std::string className() const override { return "ZVWorkSpace_Webview"; }

    std::shared_ptr<platform::WebView> webview;
    std::shared_ptr<platform::Button> backButton;
    void* delegate = nullptr;  // kept for callers; the page uses none
    std::string responseData;

    // Shows the waiting overlay and loads `url` in the page.
    void loadRequest(const std::string& url);
    void back();
    void removeToolBarWebViewFromNavController();
    void startActivityIndicatorAnimation();
    void stopActivityIndicatorAnimation();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidUnload() override;
    unsigned supportedInterfaceOrientations() const override { return 30u; }
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation) const override { return true; }

    bool shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                         platform::NavigationType type) override;
    void didFinishLoad(platform::WebView& webView) override;
    void didFailLoad(platform::WebView& webView, const platform::Error& error) override;

private:
    void ensureWebView();
    // The frame the page takes on screen (`y` 0) and below it.
    platform::Rect pageFrame(double y) const;

    // Whether the navigation bar was hidden before the page came; it is so again when it goes.
    bool barWasHidden_ = true;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
