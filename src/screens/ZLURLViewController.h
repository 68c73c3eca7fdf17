#pragma once
// The URL screen: an outside web page (any site) shown in the app's content frame between the
// template toolbars, instead of a template page. Pages open it with a link whose query has
// "target=articles"; the link may place the page with "x", "y" (portrait) and "xLand", "yLand"
// (landscape), and the page fills the rest of the container. The toolbars are told through their
// context that an outside page is shown, and the app setting "externalUrls" may name a script to
// run in outside pages whose URL begins with a given prefix.
//
// The outside page is not ours: it gets no bridge command (its "http://appsurl/…" loads are
// refused and logged), and the per-site scripts run in that page only, never in a toolbar.
//
// Made by the router (or by this screen for a further "target=articles" link) with `webRequest`
// and `currentOrientation`, and pushed at once.
//
// Main thread only, except the view event, which is sent from a queue.

#include "screens/ZVArticlesViewController.h"

#include <optional>
#include <string>

namespace platform {
class ActivityIndicatorView;
class Timer;
}

class ZLURLViewController : public ZVArticlesViewController {
public:
    using Json = platform::Json;

    ZLURLViewController();
    explicit ZLURLViewController(std::string nibName);
    ~ZLURLViewController() override;
    std::string className() const override { return "ZLURLViewController"; }
    ZVScreenKind screenKind() const override { return ZVScreenKind::Url; }
    bool clearsStackOnPush() const override { return false; }

    // Tag of the screen's activity indicator.
    static constexpr int kIndicatorTag = 99;

    // ---- fields ----
    // Top-left offset of the page in portrait and in landscape.
    double pX = 0;
    double pY = 0;
    double landX = 0;
    double landY = 0;

    // ---- the page ----
    // Builds the single page for `webRequest` (once).
    void updateContentSize() override;
    // An outside page is no template page: there is no template to name, for any index.
    std::optional<std::string> getTemplateNameForIndex(long long index) override;
    void positionView();
    // The indicator goes; the toolbars get the context of `url` (of `webRequest` when nil).
    void webPageLoaded(const std::optional<std::string>& url);
    void executeJS(const platform::PageScript& script);
    // The "externalUrls" entry for the URL: the value of the first key the URL begins with.
    static std::optional<Json> attribsForUrl(const std::string& url);
    // The context handed to the toolbars for a request of the outside page.
    static std::string toolbarContextForURL(const std::string& url);
    // `url` without "&target=articles", then without "?target=articles".
    static std::string urlWithoutTarget(std::string url);

    // ---- web view ----
    bool shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                         platform::NavigationType navigationType) override;
    void webViewDidStartLoad(platform::WebView& webView) override;
    bool needToCreateLoadTimerForWebView(platform::WebView* webView) override;
    void webviewFinishLoadThroughCallback(platform::WebView* webView) override;
    void loadTimeOutForPage(platform::WebView* webView) override;
    void webViewDidFinishLoad(platform::WebView& webView) override;
    void webViewDidFailLoadWithError(platform::WebView& webView, const platform::Error& error) override;
    void requestTimedOut(const platform::Error& error);
    // The outside page has no back link of the reader's and takes no command: the screen names no
    // control of its own and is given a back button (platform/ui/WayBack.h).
    platform::View* ownWayBackControl() override { return nullptr; }

    // ---- the view event ----
    Json createURLEventDict() const;
    void sendAnalytics();
    std::optional<ZVScreenAnalyticsEvent> activeScreenEvent() override;

    // ---- life cycle ----
    // The list's, and the page is built at once: the screen comes into the window with its page,
    // so that the window keeps what it showed until the outside page is drawn rather than showing
    // the screen without it.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation fromOrientation) override;

private:
    // Whether `webView` shows the outside page (not a toolbar).
    bool isOutsidePage(const platform::WebView* webView) const;
    // The screen's loading state: its indicator in the middle, while the outside page loads.
    void showIndicator();
    // The indicator goes, and with it the bound of the load it showed.
    void removeIndicator();
    // The outside page's load did not end within its bound: stopped, told in the failure words.
    void pageStalled();

    std::shared_ptr<platform::ActivityIndicatorView> mIndicator;
    std::shared_ptr<platform::Timer> mStallTimer;
};
