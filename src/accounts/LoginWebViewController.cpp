/*
 * Adapts the in-app browser to the OAuth sign-in: it enlarges the web view over the hidden bars
 * and, after each finished load, applies the look given in the app settings. The settings are read
 * again at every load, so a change takes effect with the next page. The configured script passes
 * an origin check first, and the base class handles the finished load last.
 */
#include "accounts/LoginWebViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/UIColor+Additions.h"
#include "core/ZVAppSettingsManager.h"
#include "platform/Log.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/WebView.h"

namespace {

constexpr int kSignInSpinnerTag = 99;
constexpr double kStatusBarHeight = 20;
constexpr double kBothBarsHeight = 88;

// auth.oAuth.<key> of the app settings; null when absent.
platform::Json oAuthSetting(const char* key) {
    // Each level is checked to be an object before the next lookup, so settings of an unexpected
    // shape read as absent.
    const auto settings = ZVAppSettingsManager::sharedInstance().appSettingsDict();
    if (!settings || !settings->is_object()) return nullptr;
    const platform::Json* auth = platform::objectForKey(*settings, "auth");
    const platform::Json* oAuth = auth && auth->is_object() ? platform::objectForKey(*auth, "oAuth") : nullptr;
    const platform::Json* value = oAuth && oAuth->is_object() ? platform::objectForKey(*oAuth, key) : nullptr;
    return value ? *value : platform::Json();
}

}  // namespace

LoginWebViewController::LoginWebViewController(std::string nibName) : InAppBrowserController(std::move(nibName)) {}

void LoginWebViewController::hideToolBars() {
    inAppBrowserToolbar->setHidden(true);
    inAppBrowserTopToolBar->setHidden(true);
    if (!webView) return;
    const double y = Zelvo_IPadAppDelegate::isIOS7() ? kStatusBarHeight : 0;
    const platform::Rect f = webView->frame();
    // The added bar height is reduced by the top offset, which keeps the bottom edge in place. A
    // height of 660 becomes 728 from y 20, or 748 from y 0; both end at 748.
    webView->setFrame(platform::Rect(0, y, f.size.width, f.size.height + kBothBarsHeight - y));
}

bool LoginWebViewController::isSignInOrLandingPage(const platform::Url& url) const {
    const std::string origin = platform::originOf(url);
    // An address without an origin is refused at once; otherwise it would equal a configured
    // address that has none either.
    if (origin.empty()) return false;
    for (const auto& page : {oAuthUrlStr, oAuthLandingUrlStr}) {
        // Only origins are compared, so every path on the same site counts, while an unset or
        // empty configured address matches nothing.
        if (page && !page->empty() && platform::originOf(platform::Url(*page)) == origin) return true;
    }
    return false;
}

void LoginWebViewController::webViewDidFinishLoad(platform::WebView& page) {
    // Keeps the screen alive to the end of this method, even if its owner lets go of it meanwhile.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    if (auto spinner = view().viewWithTagShared(kSignInSpinnerTag)) {
        // A view with this tag that is no activity indicator is still removed, just not stopped.
        if (auto* indicator = dynamic_cast<platform::ActivityIndicatorView*>(spinner.get())) indicator->stopAnimating();
        spinner->removeFromSuperview();
    }
    const platform::Json colour = oAuthSetting("loginPagebackgroundColor");
    // Without a configured colour, or without a sign-in address, the backgrounds stay as they are.
    if (!colour.is_null() && oAuthUrlStr) {
        // A text that is not "r,g,b,a" gives no colour: both backgrounds are cleared.
        const auto background = colour.is_string() ? colorFromRGBA(colour.get<std::string>()) : std::nullopt;
        view().setBackgroundColor(background);
        if (webView) webView->setBackgroundColor(background);
    }
    const platform::Json script = oAuthSetting("loginPageJavascript");
    if (script.is_string() && !script.get<std::string>().empty()) {
        // The origin tested is that of the page's current request, not of the address the sign-in
        // began with.
        if (isSignInOrLandingPage(page.request().url)) {
            page.evaluateJavaScript(platform::PageScript::publisherCode(script.get<std::string>()), nullptr);
        } else {
            ZVLog("[SIGN_IN] the sign-in script is not run in %s: not the sign-in or landing page's site",
                  platform::originOf(page.request().url).c_str());
        }
    }
    InAppBrowserController::webViewDidFinishLoad(page);
}

bool LoginWebViewController::shouldStartLoad(platform::WebView& page, const platform::UrlRequest& request,
                                             platform::NavigationType navigationType) {
    // Adds no rule of its own: the in-app browser decides on each address.
    return InAppBrowserController::shouldStartLoad(page, request, navigationType);
}
