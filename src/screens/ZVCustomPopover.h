#pragma once
// The floating panel a template page opens with "http://appsurl/popover/?": a template screen
// whose view lies over the navigation view and whose web view shows another page. One panel
// serves the whole app (ZVCustomPopover+Shared.h) and keeps its page while the same page, up to
// its query, is asked for again.
//
// The panel answers the commands of its own page; a link that leads elsewhere goes back to the
// screen that opened it (`tappedURL_InPopOver`), an article link opens the article, and a link to a
// screen further down the stack pops to it. The opener places, shows and removes the panel and
// sets `isPopOverPresented`; the main window closes an `autoclose` panel on a touch outside it.
//
// Main thread only.

#include "templates/ZVViewController.h"

#include <memory>
#include <string>

namespace platform {
class Button;
class WebView;
}  // namespace platform

class ZVCustomPopover : public ZVViewController {
public:
    using ZVViewController::ZVViewController;
    ~ZVCustomPopover() override;
    std::string className() const override { return "ZVCustomPopover"; }
    ZVScreenKind screenKind() const override { return ZVScreenKind::Popover; }

    // A panel made from its interface file whose view takes `frame`. Nothing opens panels this
    // way; the shared panel is the one in use.
    static std::shared_ptr<ZVCustomPopover> initWithFrame(const platform::Rect& frame);

    // ---- fields ----
    // The page the panel shows, as the opening command gave it.
    std::string popOverURL;
    std::shared_ptr<platform::Button> popOverCloseButton;
    // The page; for a sections URL the sections screen's web view, borrowed.
    std::shared_ptr<platform::WebView> popOverWebView;
    // Shown over the screen; set and cleared by the opener.
    bool isPopOverPresented = false;
    // A touch outside closes it and there is no close button.
    bool autoclose = false;
    // The opener, not retained: told to remove the panel and handed the links that leave it.
    ZVViewController* delegate() const override;
    void setDelegate(ZVViewController* delegate) override;
    // The article screen an article link in the panel is opening.
    std::shared_ptr<ZVViewController> popoverArticleController;

    // ---- life ----
    void viewDidLoad() override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation) const override { return true; }
    // Scrolling and bouncing off for every scroll view directly inside the page.
    void stopBouncing();
    // Without `autoclose`: the "InfoClose.png" button at the top right corner.
    void showCloseButton();
    void closePopOver();
    // Loads `popOverURL`, borrowing the sections screen's page for a sections URL.
    void loadRequest();

    // ---- the panel's page ----
    bool shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                         platform::NavigationType navigationType) override;
    void webViewDidStartLoad(platform::WebView& webView) override;
    void webViewDidFinishLoad(platform::WebView& webView) override;

    // ---- an article opened from the panel ----
    void loadArticlePageForRequestHavingArticleAndArticlesId(const platform::UrlRequest& request);
    void webpageDidFinishLoadWithController(ZVViewController* screen) override;

private:
    // The router's first test: a link to the page of the top screen closes the panel.
    bool shouldLoadNewRequest(const platform::UrlRequest& request);
    bool showsSectionsPage() const;

    std::weak_ptr<platform::ViewController> mDelegate;
};
