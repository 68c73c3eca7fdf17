#pragma once
// The in-app browser: an outside web page inside the reader, full screen, with the customizer's
// top bar (back arrow, page title, optional favourite button) and bottom bar (back, forward,
// refresh). Its page's links to mail, the store and the desktop's browser follow the outside
// one link rule (templates/ZVLinkRule.h). It prints pages marked "print=true" (and
// leaves them once the print panel closes), closes on "back://" or the close command, and reports the visit to analytics when it
// closes.
//
// The pages it shows are not ours: they reach no bridge command (the web view's guard refuses
// their "http://appsurl/…" loads) and a "redirect=" of a close link is followed only to our own
// server bases. The window's orientation answer tests for this class (every orientation while it
// shows).
//
// Opened by a template screen (loadInAppBrowserWithRequest) or the application delegate; it
// loads its page when its view loads. Main thread only, except the analytics event after back().

#include "core/CustomizationFactoryInterface.h"
#include "templates/ZVViewController.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class BarButtonItem;
class Button;
class Toolbar;
}  // namespace platform

class InAppBrowserController : public ZVViewController, public InAppBrowserCustomizationDelegate {
public:
    explicit InAppBrowserController(std::string nibName = "InAppBrowserController");
    ~InAppBrowserController() override;
    std::string className() const override { return "InAppBrowserController"; }
    bool adjustsBannerOnRotation() const override { return false; }
    bool followsPageToolbarSettings() const override { return false; }

    // ---- set by the opener ----
    // The screen that opened the browser (not retained).
    ZVViewController* delegate() const override { return mDelegate; }
    void setDelegate(ZVViewController* delegate) override { mDelegate = delegate; }
    // Article id of the favourite button; no button without it.
    std::optional<std::string> favItemId;
    bool hideTopToolbar = false;
    bool hideBottomToolbar = false;
    // When set, a share button shows (no opener sets it; its action does nothing).
    platform::Json shareDict() const override { return mBrowserShareDict; }
    void setShareDict(platform::Json value) override { mBrowserShareDict = std::move(value); }
    // The sign-in page's prefix: pages under it show a loading spinner (tag 99).
    std::optional<std::string> oAuthUrlStr;
    std::optional<std::string> oAuthLandingUrlStr;
    // Recorded for the opener; the browser does not act on them.
    int64_t inAppBrowserOrientation = 0;
    int64_t appOrientation = 0;

    // ---- the browser's own parts ----
    // The system bars of the interface file: hidden when the customizer supplies its own.
    std::shared_ptr<platform::Toolbar> inAppBrowserTopToolBar;
    std::shared_ptr<platform::Toolbar> inAppBrowserToolbar;
    std::shared_ptr<platform::BarButtonItem> prevButton;
    std::shared_ptr<platform::BarButtonItem> nextButton;
    std::shared_ptr<platform::BarButtonItem> safariButton;
    std::shared_ptr<platform::View> topToolbarViewBrowser;
    std::shared_ptr<platform::View> bottomToolbarViewBrowser;
    std::shared_ptr<BrowserCustomizationInterface> customClassInstance;
    std::shared_ptr<platform::Button> favButton;
    std::shared_ptr<platform::Button> shareButton;
    bool isItemFavourited = false;
    // Printing of the page loaded last has started (each loaded page prints at most once).
    bool isPrinting = false;
    // Taken when the page is loaded (not when the user follows links in it), for analytics.
    std::string startInAppBrowserTime;
    std::string browserUrl;

    // ---- lifecycle ----
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void loadWebRequest() override;

    // ---- navigation (the bars' buttons) ----
    void back() override;
    // The way back (platform/ui/WayBack.h): the top bar's back arrow, when the bar shows; the
    // keys and a back button the navigation gives leave as it does.
    platform::View* ownWayBackControl() override;
    bool leaveByOwnControl() override {
        back();
        return true;
    }
    void goBack() override;
    void goForward() override;
    void refresh() override;
    void launchInSafariWithWebRequest() override;
    // "next" (any letter case): the page history goes forward; "back": it goes back.
    bool isNavigationPossible(const std::string& direction) const override;
    // The toolbar pages of the screen below are laid out again for the present orientation when
    // that screen is not the root and every orientation is allowed.
    void realignPrevControllerToobar();
    // The screen below has drawn its page again ("PreviousPageDidRender"): the browser goes.
    void previousPageDidRender();
    // The navigation controller shows the network activity of the browser's page.
    void updateActivityView();

    // ---- bars ----
    virtual void hideToolBars();
    void hideTopToolBarAlone();
    void hideBottomToolBarAlone();
    void showToolBars();
    void validatePrevForwardButton();
    void setSpinningWheelOnToolbar();
    void removeSpinningWheelOnToolbar();
    void changeOrientation(const platform::Size& size);
    // The page title label of the top bar (tag 1052), nil without a top bar.
    platform::Label* titleLabel() const;

    // ---- favourites ----
    void addFav();
    bool isFavItem() const;

    // ---- printing ----
    void printWebView(platform::WebView& webView);
    // The print panel of the printable page has closed: the browser goes back to the page before
    // it, or leaves when it was the browser's first page.
    void printPanelClosed();

    // ---- analytics ----
    void sendInAppBrowserAnalytics();
    // The visit's event; nullopt when the screen below is an article screen whose article is
    // not in its list. Main thread (it reads screens and the model).
    std::optional<platform::Json> createInappBrowserEventDict() const;

    // ---- web view and alerts ----
    bool shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                         platform::NavigationType navigationType) override;
    void webViewDidStartLoad(platform::WebView& webView) override;
    void webViewDidFinishLoad(platform::WebView& webView) override;
    void webViewDidFailLoadWithError(platform::WebView& webView, const platform::Error& error) override;
    void clickedButtonAtIndex(platform::AlertView& alert, long buttonIndex) override;

    void willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;
    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotate() const override { return true; }

private:
    bool closeLink(platform::WebView& webView, const platform::UrlRequest& request, const std::string& url);
    void popBrowser(bool animated);
    void startPrintingOnce(platform::WebView& webView);

    ZVViewController* mDelegate = nullptr;
    platform::Json mBrowserShareDict;
};
