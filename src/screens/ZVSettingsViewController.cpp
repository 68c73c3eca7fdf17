/*
 * Shows one web page and turns a tapped link into a screen pushed on the navigation controller.
 * viewDidLoad adds the web view and loads the request; shouldStartLoad then puts a navigation
 * through the shared link rule and, for a tapped link, asks linkTargetForRequest for an address
 * and a title key. loadViewControllerWithURLString builds a general screen from that pair, or
 * shows an alert when offline. The load callbacks put up and take down the activity view, and
 * methods that call out hold a shared reference to the screen meanwhile.
 */
#include "screens/ZVSettingsViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVConstants.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"
#include "screens/ZVGeneralViewController.h"
#include "screens/ZVScreenFactory.h"
#include "templates/ZVLinkRule.h"

namespace {

bool settingsTextContains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The last path piece of the content server's base ("6.0"): the server's own pages lie under it.
std::string serverPathPiece() {
    // Trailing slashes go first: with a base ending in "/6.0/" the cut below would otherwise give
    // an empty piece, and "/about" alone would then match in linkTargetForRequest.
    std::string base = ZVDomainURL + "";
    while (!base.empty() && base.back() == '/') base.pop_back();
    // In a base without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole base comes
    // back.
    return base.substr(base.rfind('/') + 1);
}

}  // namespace

ZVSettingsViewController::~ZVSettingsViewController() { mDelegate.reset(); }

ZVViewController* ZVSettingsViewController::delegate() const {
    // The locked pointer is a temporary, so the result does not keep the delegate alive. It is
    // null once the delegate has gone.
    return dynamic_cast<ZVViewController*>(mDelegate.lock().get());
}

void ZVSettingsViewController::setDelegate(ZVViewController* delegate) {
    mDelegate = delegate ? delegate->weak_from_this() : std::weak_ptr<platform::ViewController>();
}

void ZVSettingsViewController::viewDidLoad() {
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    zvgeneral::addWebViewAndCancelButton(*this, [weakSelf] {
        if (auto self = std::dynamic_pointer_cast<ZVSettingsViewController>(weakSelf.lock())) self->cancel();
    });
    ZVViewController::viewDidLoad();
    if (auto* nav = navigationController()) {
        if (platform::NavigationItem* top = nav->navigationBar().topItem()) {
            top->title = "Settings";
            nav->navigationBar().itemsChanged();
        }
    }
    navigationItem().title = "Settings";
    loadWebRequest();
}

void ZVSettingsViewController::viewWillAppear(bool animated) {
    ZVViewController::viewWillAppear(animated);
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false);
}

void ZVSettingsViewController::cancel() { dismissViewController(true); }

void ZVSettingsViewController::loadWebRequest() {
    const auto request = webRequest();
    if (!request || !webView) return;
    // Held to the end of the call, so a callback that drops the last reference cannot destroy the
    // screen between these steps. The screen must already be owned by a shared_ptr.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    if (webView->isLoading()) webView->stopLoading();
    webView->loadRequest(*request);
}

std::optional<ZVSettingsViewController::LinkTarget> ZVSettingsViewController::linkTargetForRequest(
    const platform::UrlRequest& request) const {
    const std::string url = request.url.absoluteString();
    const std::string base = serverPathPiece();
    // The tests run in order and the first match wins, wherever in the URL the text stands. A
    // location link is the one kind that gets the device's position added.
    if (settingsTextContains(url, base + "/location"))
        return LinkTarget{getReaditHereRequestFromRequest(request).value_or(url), "Read it here"};
    // The target is the text after the page name, not the link itself; a link that ends at the
    // name gives an empty target.
    if (settingsTextContains(url, JSAppearsPage)) return LinkTarget{queryStringFromURLRequest(request, JSAppearsPage), "WhosOnAppPageTitle"};
    if (settingsTextContains(url, JSOnlinePage)) return LinkTarget{queryStringFromURLRequest(request, JSOnlinePage), "WhosCheckedInTitle"};
    if (settingsTextContains(url, base + "/feedback")) return LinkTarget{url, "FeedbackPageTitle"};
    if (settingsTextContains(url, base + "/about")) return LinkTarget{url, "AboutPageTitle"};
    if (settingsTextContains(url, base + "/login")) return LinkTarget{url, "Accounts"};
    if (settingsTextContains(url, JSBumpPage) || settingsTextContains(url, JSFavPage) || settingsTextContains(url, JSLoginPage)) return std::nullopt;
    // A link no test knows still opens, with its own URL and the About title.
    return LinkTarget{url, "AboutPageTitle"};
}

std::optional<std::string> ZVSettingsViewController::getReaditHereRequestFromRequest(
    const std::optional<platform::UrlRequest>& request) const {
    if (!request) return std::nullopt;
    std::string url = request->url.absoluteString();
    const std::string location = ZVUtilities::getAppDelegate().locationInfo();
    // Exactly one slash joins the two: ".../location" and ".../location/" both become
    // ".../location/1.5,2.5". An unknown position leaves the URL as it is.
    if (!location.empty()) url += (url.empty() || url.back() == '/' ? "" : "/") + location;
    return url;
}

std::string ZVSettingsViewController::queryStringFromURLRequest(const platform::UrlRequest& request,
                                                                const std::string& reference) {
    const std::string url = request.url.absoluteString();
    const size_t at = reference.empty() ? std::string::npos : url.find(reference);
    // What follows the reference wherever it stands, not what follows its length from the start.
    if (at == std::string::npos) return url;
    return url.substr(at + reference.size());
}

void ZVSettingsViewController::loadViewControllerWithURLString(const std::string& urlString, const std::string& title) {
    if (!ZVUtilities::isInternetAvailable()) {
        ZVUtilities::displayInternetAlertMessageWithTag(50, this, std::string("cancel"), std::string("TryAgain"));
        return;
    }
    auto general = ZVScreenFactory::screenOfKind(ZVScreenKind::General);
    if (!general) return;
    general->setWebRequest(platform::UrlRequest(platform::Url(urlString)));
    general->setTitle(title);
    if (auto* nav = navigationController()) nav->pushViewController(general, true);
    else general->view();
    general->loadWebRequest();
}

bool ZVSettingsViewController::shouldStartLoad(platform::WebView& page, const platform::UrlRequest& request,
                                               platform::NavigationType navigationType) {
    // Deep links, mail, the store and what no program opens by the one link rule; a tapped web
    // link opens the general screen its address names.
    if (!ZVLinkRule::follow(*this, page, request, navigationType, ZVLinkPlace::Browse)) return false;
    // Loads that no tap started, such as the screen's own first request, go on in this web view.
    // Tapped links end in false below, with or without a target.
    if (navigationType != platform::NavigationType::LinkClicked) return true;
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    if (auto target = linkTargetForRequest(request))
        loadViewControllerWithURLString(target->url, ZVLocalizedString(target->titleKey));
    return false;
}

void ZVSettingsViewController::webViewDidStartLoad(platform::WebView& page) {
    ZVUtilities::getAppDelegate().setActivityViewForView(page);
}

void ZVSettingsViewController::webViewDidFinishLoad(platform::WebView& page) {
    // The delegate may let go of this screen when it hears that the page has loaded.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    ZVUtilities::getAppDelegate().removeActivityView(page);
    zvgeneral::tellDelegatePageLoaded(*this, delegate());
}

void ZVSettingsViewController::webViewDidFailLoadWithError(platform::WebView& page, const platform::Error&) {
    ZVUtilities::getAppDelegate().removeActivityView(page);
}
