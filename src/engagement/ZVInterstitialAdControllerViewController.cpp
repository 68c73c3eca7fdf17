/*
 * Shows one full-screen ad page and tells a delegate when it closes. Loading the view picks the
 * page through adPageURL, which also records whether the page came from the settings or from a
 * cached ad; taps and closing later branch on that record. A missing page, a finished load and a
 * failed load all meet in pageEnded, which brings out the close button. Swipes and the button both
 * end in close, which runs the delegate calls in a set order.
 */
#include "engagement/ZVInterstitialAdControllerViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "engagement/ZVAdsController.h"
#include "engagement/ZVAdsLinks.h"
#include "templates/ZVLinkRule.h"
#include "platform/Error.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/WebView.h"

#include <vector>

namespace {

using platform::Json;

// The spelling is part of the stored data: with a changed key the id saved earlier is no longer
// found and the rotation starts again from the first ad.
const char* const kPresentedAdKey = "PresntedAdID";
constexpr double kDismissDelaySeconds = 1.0;
constexpr int kOfflineAlertTag = 7;

// Passing this test guarantees a non-empty images array, which adPageURL relies on when it reads
// element 0.
bool isInterstitialWithImages(const Json& ad) {
    if (!ad.is_object() || platform::textOf(platform::objectForKey(ad, "ad_type")) != "1") return false;
    const Json* images = platform::objectForKey(ad, "images");
    return images && images->is_array() && !images->empty();
}

}  // namespace

unsigned zvAdScreenOrientations() {
    switch (ZVAppSettingsManager::sharedInstance().getSupportedOrientation()) {
        case 2: return platform::InterfaceOrientationMaskPortrait | platform::InterfaceOrientationMaskPortraitUpsideDown;
        case 3: return platform::InterfaceOrientationMaskLandscape;
        // Takes in 1 and also any value outside the known settings, so an odd setting leaves the
        // screen free to rotate.
        default: return platform::InterfaceOrientationMaskAll;
    }
}

void ZVInterstitialAdView::touchesEnded(const std::vector<platform::Touch>& touches, const platform::Event& event) {
    platform::View::touchesEnded(touches, event);
    if (delegate) delegate->interstitialViewTapped();
}

void ZVInterstitialAdControllerViewController::loadView() {
    auto root = std::make_shared<ZVInterstitialAdView>(platform::Application::shared().applicationFrame());
    root->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    // A plain back pointer: the controller holds the view, so an owning pointer here would keep
    // both alive.
    root->delegate = this;
    setView(root);
}

// Has side effects beyond its result: it resets the current ad, sets mHasOwnPage and, when it
// picks a cached ad, stores that ad's id. Each further call therefore moves the rotation on by one
// pick.
std::optional<std::string> ZVInterstitialAdControllerViewController::adPageURL() {
    mAd.reset();
    const Json settings = ZVAppSettingsManager::sharedInstance().shouldEnableInterstitialAd();
    if (auto page = platform::stringForKey(settings, "adPage"); page && !page->empty()) {
        mHasOwnPage = true;
        return page;
    }
    mHasOwnPage = false;
    const std::optional<Json> ads =
        ZVUtilities::objectFromString(ZVCache::sharedCache().stringForPath(kAdJsonDataPath, ZVCacheDirectoryAds));
    if (!ads || !ads->is_object() || ads->empty()) return std::nullopt;
    // From the ad after the one shown last to the end, then from the start up to that one.
    std::vector<std::pair<std::string, const Json*>> order;
    // The entries point into the parsed ads, which must stay alive and unchanged until the search
    // ends.
    for (const auto& [id, ad] : ads->items()) order.emplace_back(id, &ad);
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const std::optional<std::string> last = defaults.stringForKey(kPresentedAdKey);
    // Stays 0 when no id is stored or the stored ad has left the cache, so the search begins at
    // the first ad.
    size_t start = 0;
    for (size_t i = 0; last && i < order.size(); ++i)
        if (order[i].first == *last) start = i + 1;
    // With ads A, B, C and B shown last, start is 2 and the order tried is C, A, B. With C last,
    // start is 3 and wraps to A. The ad shown last is tried at the end, so a lone ad is shown
    // again.
    for (size_t k = 0; k < order.size(); ++k) {
        const auto& [id, ad] = order[(start + k) % order.size()];
        if (!isInterstitialWithImages(*ad)) continue;
        const std::optional<std::string> link = platform::stringForKey((*ad)["images"][0], "link");
        if (!link || link->empty()) continue;
        // Stored only once a usable link is found, so ads that were passed over do not count as
        // shown.
        defaults.setString(id, kPresentedAdKey);
        mAd = *ad;
        return link;
    }
    return std::nullopt;
}

void ZVInterstitialAdControllerViewController::viewDidLoad() {
    adWebView = zvads::addPageWebView(*this);
    adWebView->scrollView().setBounces(false);
    adWebView->scrollView().setScrollEnabled(false);
    ZVViewController::viewDidLoad();

    // The gestures and the button are members of this screen and hold these callbacks; a strong
    // reference in them would form a cycle and keep the screen from being freed.
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    auto closer = [weak](platform::GestureRecognizer& g) {
        if (g.state() != platform::GestureRecognizerState::Ended) return;
        if (auto self = std::dynamic_pointer_cast<ZVInterstitialAdControllerViewController>(weak.lock())) self->close();
    };
    rightGesture = std::make_shared<platform::SwipeGestureRecognizer>(closer);
    rightGesture->setDirection(platform::SwipeDirectionRight);
    leftGesture = std::make_shared<platform::SwipeGestureRecognizer>(closer);
    leftGesture->setDirection(platform::SwipeDirectionLeft);
    view().addGestureRecognizer(rightGesture);
    view().addGestureRecognizer(leftGesture);

    closeButton = std::make_shared<platform::Button>();
    // The left edge is 50 from the right and the button is 40 wide, leaving a margin of 10: at
    // width 768 it spans 718 to 758. The flexible left margin keeps it at the right edge when the
    // view resizes.
    closeButton->setFrame(platform::Rect{view().bounds().size.width - 50, 20, 40, 40});
    closeButton->setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin);
    closeButton->setTitle(std::string("X"));
    // Hidden until pageEnded; the swipes can close the screen even while the page is loading.
    closeButton->setHidden(true);
    closeButton->addAction(
        [weak](platform::Control&) {
            if (auto self = std::dynamic_pointer_cast<ZVInterstitialAdControllerViewController>(weak.lock())) self->close();
        },
        platform::ControlEventTouchUpInside);
    view().addSubview(closeButton);

    mAdPage = adPageURL();
    // No load starts on this path, so no web view callback would come to end the wait; pageEnded
    // is called directly to give the user the close button.
    if (!mAdPage || !zvads::isWebLink(mAdPage)) {
        ZVLog("[ADS] the interstitial has no page to show");
        pageEnded();
        return;
    }
    // The wheel goes up before the request starts, and pageEnded takes it down when the load
    // finishes or fails.
    ZVUtilities::getAppDelegate().setActivityViewForView(view());
    adWebView->loadRequest(platform::UrlRequest::withString(*mAdPage));
}

void ZVInterstitialAdControllerViewController::pageEnded() {
    ZVUtilities::getAppDelegate().removeActivityView(view());
    if (closeButton) closeButton->setHidden(false);
}

bool ZVInterstitialAdControllerViewController::shouldStartLoad(platform::WebView& page, const platform::UrlRequest& request,
                                                              platform::NavigationType navigationType) {
    // The ad's page is not ours: no bridge command ("finished" included); its followed web links
    // open in the in-app browser, and the rest goes by the one link rule.
    return ZVLinkRule::follow(*this, page, request, navigationType, ZVLinkPlace::Ad);
}

void ZVInterstitialAdControllerViewController::webViewDidFinishLoad(platform::WebView& page) {
    ZVViewController::webViewDidFinishLoad(page);
    pageEnded();
}

void ZVInterstitialAdControllerViewController::webViewDidFailLoadWithError(platform::WebView& page, const platform::Error& error) {
    ZVViewController::webViewDidFailLoadWithError(page, error);
    pageEnded();
    // Both the error code and the app's own reachability must say offline; other failures just
    // leave the close button showing.
    if (error.code == platform::URLErrorNotConnectedToInternet && !ZVUtilities::getAppDelegate().isReachable())
        ZVUtilities::displayInternetAlertMessageWithTag(kOfflineAlertTag, this, std::string("cancel"), std::string("TryAgain"));
}

void ZVInterstitialAdControllerViewController::interstitialViewTapped() {
    // Only a cached ad carries an "action_url"; a page from the settings leaves mAd empty, and a
    // tap then does nothing.
    if (mHasOwnPage || !mAd) return;
    const std::optional<std::string> action = platform::stringForKey(*mAd, "action_url");
    if (!action) return;
    if (!ZVUtilities::getAppDelegate().isReachable()) {
        ZVUtilities::displayInternetAlertMessageWithTag(0, nullptr, std::string("OK"), std::nullopt);
        return;
    }
    zvads::openInBrowser(*this, action);
}

// The delegate hears willDismissController first. didDismissController follows at once if the
// screen is not presented, otherwise when the animated dismissal completes and only if the screen
// still exists. The last notice depends on the page's source: immediate for a cached ad, delayed
// for a settings page.
void ZVInterstitialAdControllerViewController::close() {
    // Keeps the screen alive to the end of this method, since the delegate calls, the dismissal or
    // the reset at the bottom may drop the last other reference.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    ZVInterstitialAdDelegate* delegate = adDelegate;
    if (delegate) delegate->willDismissController(this);
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    auto dismissed = [weak, delegate] {
        if (auto self = std::dynamic_pointer_cast<ZVInterstitialAdControllerViewController>(weak.lock()); self && delegate)
            delegate->didDismissController(self.get());
    };
    if (presentingViewController()) dismissViewController(true, dismissed);
    else dismissed();
    if (!mHasOwnPage) {
        if (delegate) delegate->willDissmissInterstitialAd(this);
    } else if (delegate) {
        platform::MainLoop::main().postAfter(kDismissDelaySeconds, [delegate] { delegate->willDismissTheAds(); });
    }
    ZVAdsController::sharedInstance().zelvoInterstitalAds.reset();
}

bool ZVInterstitialAdControllerViewController::shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const {
    // Tests the one orientation's bit against the allowed mask: with setting 2, a landscape bit is
    // not in the mask and the result is false.
    return (zvAdScreenOrientations() & platform::maskForOrientation(orientation)) != 0;
}

unsigned ZVInterstitialAdControllerViewController::supportedInterfaceOrientations() const { return zvAdScreenOrientations(); }
