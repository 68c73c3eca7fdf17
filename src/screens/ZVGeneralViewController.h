#pragma once
// A plain web screen for one request that is not a template page (the about, feedback, location
// and sign-in pages and other links a template page opens): made with its interface file, given
// its request and title, and loaded with loadWebRequest. It answers no bridge command: its own
// load question replaces the router. With `openLinkInNewVC` a tapped link opens in a new general
// screen pushed on this one's navigation controller; otherwise links load in place. Its "Cancel"
// bar button dismisses the modal presentation.
//
// Main thread only.

#include "templates/ZVViewController.h"

#include <functional>
#include <memory>
#include <string>

class ZVGeneralViewController : public ZVViewController {
public:
    using ZVViewController::ZVViewController;
    ~ZVGeneralViewController() override;
    std::string className() const override { return "ZVGeneralViewController"; }
    ZVScreenKind screenKind() const override { return ZVScreenKind::General; }

    bool openLinkInNewVC() const { return mOpenLinkInNewVC; }
    void setOpenLinkInNewVC(bool open) override { mOpenLinkInNewVC = open; }
    // Told settingsPageDidFinishLoadWithController: once the page has loaded (not retained; a
    // delegate that is no ZVSettingsPageLoadDelegate is told nothing).
    ZVViewController* delegate() const override;
    void setDelegate(ZVViewController* delegate) override;
    static std::nullptr_t some() { return nullptr; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Its bar shows (see viewWillAppear): pushed on its sheet's stack, the bar's back item is its
    // way back, not its page, which is a plain page that draws none.
    platform::View* ownWayBackControl() override { return nullptr; }
    void cancel();
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation) const override { return true; }
    void loadWebRequest() override;

    bool shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                         platform::NavigationType navigationType) override;
    void webViewDidStartLoad(platform::WebView& webView) override;
    void webViewDidFinishLoad(platform::WebView& webView) override;
    void webViewDidFailLoadWithError(platform::WebView& webView, const platform::Error& error) override;

private:
    bool mOpenLinkInNewVC = false;
    std::weak_ptr<platform::ViewController> mDelegate;
};

// The web view and "Cancel" button both general and settings screens set up in viewDidLoad, and
// their page-load reports: the wheel over the page while it loads, the delegate told once it has.
namespace zvgeneral {
void addWebViewAndCancelButton(ZVViewController& screen, std::function<void()> cancel);
void tellDelegatePageLoaded(ZVViewController& screen, ZVViewController* delegate);
}  // namespace zvgeneral
