// Ads on template screens: when an interstitial falls due (a link count against the thresholds of
// the app settings' "interstitialAd"), which navigation it interrupts and how that navigation
// goes on, the banner's and interstitial's refresh per page, and the sponsor page.
//
// The ad controller of this build presents nothing; a navigation interrupted for an interstitial
// that did not show goes on at once, so no tap is lost.

#include "templates/ZVViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "engagement/ZVAdsController.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Url.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"
#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVScreenKind.h"

namespace {

using platform::Json;

// Ad types of the ads controller: the ad network's interstitial and the app's own page.
constexpr int kNetworkInterstitial = 0;
constexpr int kOwnInterstitialPage = 2;
// The interstitial counter when the settings give none.
constexpr long long kDefaultLinksBetweenAds = 3;
constexpr double kSponsorAnimationSeconds = 0.5;

// Case-sensitive and unanchored: a match at any position counts.
bool adTextContains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

ZVDataSourceManager& model() { return ZVDataSourceManager::sharedInstance(); }

// Despite its name the call hands back the settings value itself, not a yes or no; interstitialsOn
// does the deciding.
Json interstitialSettings() { return ZVAppSettingsManager::sharedInstance().shouldEnableInterstitialAd(); }

// Any JSON object counts as on, even one without counters; null, a boolean or an array counts as
// off.
bool interstitialsOn(const Json& settings) { return settings.is_object(); }

// A non-empty "adPage": the app's own interstitial page.
bool hasOwnAdPage(const Json& settings) {
    const std::optional<std::string> page = platform::stringForKey(settings, "adPage");
    return page && !page->empty();
}

// A missing key reads as 0, which threshold and isAdsGetLoaded treat as "not set".
long long counterOf(const Json& settings, const char* key) {
    const Json* value = platform::objectForKey(settings, key);
    return value ? platform::integerValue(*value) : 0;
}

// The links before the next interstitial: "displayCounter" once a network interstitial was shown
// on the screen, before that "firstDisplayCounterArticle" (or "displayCounter" when it is 0).
long long threshold(const Json& settings, bool displayedFirst) {
    // With displayCounter 5 and firstDisplayCounterArticle 2 the result is 2 until a network
    // interstitial has been shown on this screen, then 5. Without the first counter it is 5 from
    // the start, and with neither it is 0.
    const long long regular = counterOf(settings, "displayCounter");
    if (displayedFirst) return regular;
    const long long first = counterOf(settings, "firstDisplayCounterArticle");
    return first != 0 ? first : regular;
}

// Whether the top toolbar's context asks for an interstitial on the next link.
bool contextAsksForInterstitial(const std::string& context) {
    if (context.empty()) return false;
    // Exceptions are switched off, so malformed text gives a discarded value, which is not an
    // object and therefore means "no".
    const Json parsed = Json::parse(context, nullptr, false);
    const Json* flag = parsed.is_object() ? platform::objectForKey(parsed, "show_interstitial_ad") : nullptr;
    // Both the JSON boolean true and the text "true" are accepted, since a page may write the flag
    // either way.
    return flag && ((flag->is_boolean() && flag->get<bool>()) || platform::textOf(*flag) == "true");
}

long long clicks() { return model().getClickCount(); }

}  // namespace

// ---- interstitials ----------------------------------------------------------------------------------

bool ZVViewController::isAdsGetLoaded() {
    // This is more than a question: on the paths that get past the exclusions below it may also
    // count the link, so ask it once per link. A true answer only says an interstitial is due;
    // requestForAds presents it.
    auto& settings = ZVAppSettingsManager::sharedInstance();
    // These cases leave before the counter is touched, so links followed there bring the next
    // interstitial no closer.
    if (settings.shouldShowZelvoAdsInlineWithArticle() || needPushNewControllerAfterRotatotion() ||
        screenKind() == ZVScreenKind::Sections)
        return false;
    const Json ads = interstitialSettings();
    long long n = threshold(ads, didDisplayAdFirstTime());
    // Neither counter is set, so every third link is the one that falls due.
    if (n == 0) n = kDefaultLinksBetweenAds;
    if (hasOwnAdPage(ads)) {
        // The due link itself is not counted here. With n = 3 and a count of 0, two links raise
        // the count to 2; the third finds 2 + 1 >= 3 and returns true with the count still at 2.
        // requestForAds uses the same "+ 1", so the two tests must change together.
        if (clicks() + 1 >= n) return true;
        model().incrementClickCount();
        return false;
    }
    if (!interstitialsOn(ads)) return false;
    ZVAdsController& controller = ZVAdsController::sharedInstance();
    // Created ahead of need, while the count is still below the threshold, so that the ad has time
    // to become ready.
    if (!controller.isAdsGetCreatedForType(kNetworkInterstitial)) controller.createAdOfType(kNetworkInterstitial);
    // Unlike the own-page path, the link is counted before the comparison: with n = 3 the third
    // link makes the count 3, and "3 > 3" no longer holds it back.
    model().incrementClickCount();
    // The page's flag overrides the threshold and does not look at whether the ad is ready;
    // requestForAds checks that before presenting.
    if (contextAsksForInterstitial(toolBarContext)) return true;
    if (n > clicks()) return false;
    // A due link is interrupted only if an ad is ready. Otherwise the count stays at or above the
    // threshold, and the next link tries again.
    return controller.isAdsPresentForType(kNetworkInterstitial);
}

bool ZVViewController::shouldLoadAdWithBackUpRequest(const platform::UrlRequest& request) {
    // Only article links are interrupted. Any other link that gets here starts the count over and
    // goes on as usual.
    if (!isArticleURL(request)) {
        model().resetClickCount();
        return false;
    }
    // Stored before the ad is asked for, because willDismissTheAds resumes the navigation from
    // this copy.
    backUpWebRequest = request;
    requestForAds();
    if (!ZVAdsController::sharedInstance().isAdPresent) {
        // Nothing is shown, so nothing will be dismissed: the kept navigation goes on once the
        // page's question has been answered.
        ZVLog("[ADS] no ad shown; the navigation goes on");
        // Held weakly because the screen may be gone by the time the main loop runs the task; then
        // there is nothing left to resume.
        std::weak_ptr<platform::ViewController> weak = weak_from_this();
        platform::runOnMain([weak] {
            if (auto self = std::dynamic_pointer_cast<ZVViewController>(weak.lock())) self->willDismissTheAds();
        });
    }
    // True whether or not an ad appeared: the link now belongs to backUpWebRequest and
    // willDismissTheAds loads it, so letting the original go on as well would load it twice.
    return true;
}

void ZVViewController::requestForAds() {
    // Decides again from the current settings and count instead of relying on isAdsGetLoaded,
    // since loadAdWithRequestType comes here without asking it. At most one ad is presented per
    // call, and presenting one sets the count back to zero.
    const Json ads = interstitialSettings();
    const long long n = threshold(ads, didDisplayAdFirstTime());
    ZVAdsController& controller = ZVAdsController::sharedInstance();
    // The controller is shared by the screens, so its delegate has to be moved to whichever one is
    // asking now.
    controller.delegate = weak_from_this();
    if (hasOwnAdPage(ads)) {
        // The "+ 1" stands for the current link, which isAdsGetLoaded leaves uncounted on this
        // path.
        if (!interstitialsOn(ads) || n > clicks() + 1) return;
        model().resetClickCount();
        ZVLog("[ADS] interstitial of type %d asked for", kOwnInterstitialPage);
        controller.presentAdOfType(kOwnInterstitialPage, this);
        didInterstitialAdPresented = true;
        return;
    }
    if (!interstitialsOn(ads)) return;
    // An ad created in this call is not presented in it; the count stays as it is and a later
    // request can show the ad.
    if (!controller.isAdsGetCreatedForType(kNetworkInterstitial)) {
        controller.createAdOfType(kNetworkInterstitial);
        return;
    }
    // Readiness is required even when the context asks for an ad. No "+ 1" is needed here, because
    // isAdsGetLoaded has already counted the link on the network path.
    if (controller.isAdsPresentForType(kNetworkInterstitial) &&
        (contextAsksForInterstitial(toolBarContext) || (n >= 1 && clicks() >= n))) {
        model().resetClickCount();
        ZVLog("[ADS] interstitial of type %d asked for", kNetworkInterstitial);
        controller.presentAdOfType(kNetworkInterstitial, this);
        // From here on threshold uses displayCounter alone for this screen. The own-page branch
        // leaves this flag untouched.
        setDidDisplayAdFirstTime(true);
        didInterstitialAdPresented = true;
        return;
    }
    // Nothing was due or ready, so the request counts as one more link towards the next
    // interstitial.
    model().incrementClickCount();
}

void ZVViewController::loadAdWithRequestType(int32_t type) {
    // No web request is kept here, unlike in shouldLoadAdWithBackUpRequest, and without an ad
    // willDismissTheAds runs directly, before this method returns, not through the main loop.
    requestType = type;
    requestForAds();
    // The move that asked goes on when the ad closes; without an ad on screen, at once.
    if (ZVAdsController::sharedInstance().isAdPresent) return;
    ZVLog("[ADS] no ad shown; the navigation goes on");
    willDismissTheAds();
}

void ZVViewController::willDismissTheAds() {
    // While this is set, isHrefCountEqualToIntertitialCount answers false.
    isAdNowGetDismissed = true;
    if (backUpWebRequest) {
        // Copied out and cleared before loading, so a second dismissal, or one arriving during the
        // load, finds nothing to resume and the page is not loaded twice.
        const platform::UrlRequest request = *backUpWebRequest;
        backUpWebRequest.reset();
        // The kept request is asked about ads no more.
        mResumedAdRequest = request;
        // The screen's own web view takes the request first; a screen without one uses its current
        // page.
        if (webView) {
            enableUserInteraction();
            webView->loadRequest(request);
        } else if (platform::WebView* page = currentPageWebView()) {
            ZVUtilities::getAppDelegate().setActivityViewForView(*page);
            page->loadRequest(request);
        } else {
            // Nothing was loaded, so the mark must go: left in place, it would let a later tap on
            // the same address skip the ad check.
            mResumedAdRequest.reset();
        }
    }
    ZVLog("The Ads Get Dismissed");
}

bool ZVViewController::isHrefCountEqualToIntertitialCount() {
    if (isAdNowGetDismissed) return false;
    ZVAdsController& controller = ZVAdsController::sharedInstance();
    // Creating the ad here gives it a chance to be ready on a later call even if this one answers
    // false.
    if (!controller.isAdsGetCreatedForType(kNetworkInterstitial)) controller.createAdOfType(kNetworkInterstitial);
    // A fixed limit that ignores the settings' counters: the count has to be at least 3.
    return clicks() > 2 && controller.isAdsPresentForType(kNetworkInterstitial);
}

void ZVViewController::incrementTheHrefCount() { model().incrementClickCount(); }

void ZVViewController::presentIntertialAds() {
    // Repeats the tests of isHrefCountEqualToIntertitialCount except the dismissal flag, so a call
    // made too early does nothing. It does not create a missing ad.
    ZVAdsController& controller = ZVAdsController::sharedInstance();
    if (!controller.isAdsGetCreatedForType(kNetworkInterstitial) || !controller.isAdsPresentForType(kNetworkInterstitial) ||
        clicks() <= 2)
        return;
    model().resetClickCount();
    controller.presentAdOfType(kNetworkInterstitial, this);
    didInterstitialAdPresented = true;
}

// ---- banner and interstitial refresh per page -----------------------------------------------------

void ZVViewController::refreshFooterAndInterstitialAdsFor(const platform::UrlRequest& request) {
    // Derives two labels from the address, the section (a category's title) and the type of page,
    // and passes them to whichever of the two ads is enabled. The address work is skipped when
    // neither is.
    auto& settings = ZVAppSettingsManager::sharedInstance();
    const bool banner = settings.isAdMobMobBannerAdPresent();
    const bool interstitial = interstitialsOn(interstitialSettings());
    if (!banner && !interstitial) return;
    std::optional<std::string> categoryId;
    const std::string url = request.url.absoluteString();
    const std::string query = request.url.query().value_or("");
    if (!request.url.query()) {
        // With no query, the category id can only come from the path.
        categoryId = getCategoryIdForAllRequest(request);
    } else if (!adTextContains(query, "category=")) {
        // The query is cut off first because the path is split at "/" alone: "N/12?x=1" with net
        // id N would otherwise give "12?x=1" instead of "12".
        std::string rest = url;
        const std::string marker = "?" + query;
        if (const size_t at = rest.find(marker); at != std::string::npos) rest.erase(at, marker.size());
        categoryId = getCategoryIdForAllRequest(platform::UrlRequest::withString(rest));
    } else {
        categoryId = ZVUtilities::getValueForKey("category", request);
    }
    const std::optional<std::string> section = getAdSectionForCategoryId(categoryId);
    const std::optional<std::string> type = getAdTypeForRequest(request);
    ZVLog("Ad params are %s %s", section.value_or("(null)").c_str(), type.value_or("(null)").c_str());
    ZVAdsController& controller = ZVAdsController::sharedInstance();
    // An unknown section or type goes out as an empty string; the ad is still loaded.
    if (banner) controller.loadAdmobBannerAdWithSection(section.value_or(""), type.value_or(""));
    if (interstitial) controller.loadAdmobInterstitialAdWithSection(section.value_or(""), type.value_or(""));
}

std::optional<std::string> ZVViewController::getAdTypeForRequest(const platform::UrlRequest& request) const {
    const std::string url = request.url.absoluteString();
    // The first match wins, so the order matters: an address that passes both the video and the
    // article test is labelled "video". An address matching none has no type.
    if (ZVUtilities::isArticlesBackButtonURL(request) || adTextContains(url, "php_json/categories/")) return "index";
    if (shouldLoadVideoForRequest(request)) return "video";
    // Labels by the address's word: the ad is chosen for the page shown, no command runs.
    if (platform::WebView::commandWordOf(request.url) == JSImageViewerUrl) return "gallery";
    if (isArticleURL(request)) return "article";
    return std::nullopt;
}

std::optional<std::string> ZVViewController::getAdSectionForCategoryId(const std::optional<std::string>& categoryId) const {
    if (!categoryId) return std::nullopt;
    Json category;
    // The entry found comes back through the last argument; its title, not its id, names the ad
    // section.
    getDataForData(model().dataSource(), *categoryId, category);
    return platform::stringForKey(category, "category_title");
}

std::optional<std::string> ZVViewController::getCategoryIdForAllRequest(const platform::UrlRequest& request) {
    const std::optional<std::string> netId = ZVUtilities::getNetId();
    // An empty net id would match the empty piece between the two slashes after the scheme, and
    // the host would be returned as the category.
    if (!netId || netId->empty()) return std::nullopt;
    const std::string url = request.url.absoluteString();
    std::vector<std::string> pieces;
    // Splits at each "/" and keeps empty pieces: "a/N/7" becomes "a", "N", "7". The last piece has
    // no slash after it, which is what ends the loop.
    for (size_t start = 0;;) {
        const size_t end = url.find('/', start);
        pieces.push_back(url.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // The category is the piece right after the first one equal to the net id, so "a/N/7" gives
    // "7". The bound leaves out the last piece, which has no successor.
    for (size_t i = 0; i + 1 < pieces.size(); ++i)
        if (pieces[i] == *netId) return pieces[i + 1];
    return std::nullopt;
}

std::optional<std::string> ZVViewController::getDefaultAdPageForZelvoInterstitial() const {
    // The content server's version-4.0 article base: its base with the version replaced.
    std::string base = ZVEndpoints::withTrailingSlash(ZVEndpoints::current().inputs().domain);
    const std::optional<std::string> netId = ZVUtilities::getNetId();
    // The empty check must come before pop_back, which is undefined on an empty string.
    if (base.empty() || !netId) return std::nullopt;
    // With the final slash gone, the last remaining one stands before the version: "host/3.1/"
    // becomes "host/3.1", is cut to "host/" and ends as "host/4.0/article/".
    base.pop_back();
    const size_t slash = base.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    base = base.substr(0, slash + 1) + "4.0/article/";
    return base + *netId + (ZVUtilities::isIpadApp() ? "/1/1?tmpl=interstitial_ad.html"
                                                      : "/1/1?tmpl=interstitial_ad.html&dev=smartphone");
}

// ---- the sponsor page -------------------------------------------------------------------------------

bool ZVViewController::isSponserPageURLRequest(const platform::UrlRequest& request) {
    return adTextContains(request.url.absoluteString(), "sponsor_large.png");
}

std::optional<std::string> ZVViewController::getSponserPageURLFromRequest(const platform::UrlRequest& request) {
    // The link is the whole "link" value, whatever "=" or "?" it holds, unescaped once: it is the
    // last thing of the sponsor URL.
    const std::string url = request.url.absoluteString();
    const size_t query = url.find('?');
    if (query == std::string::npos) return std::nullopt;
    // A match counts only right after "?" or "&", so "deeplink=" is passed over. Searching from
    // the "?" also guarantees a character before each match. For "?id=4&link=a%3Fb=c" the result
    // is "a?b=c".
    size_t at = url.find("link=", query);
    while (at != std::string::npos && url[at - 1] != '?' && url[at - 1] != '&') at = url.find("link=", at + 1);
    if (at == std::string::npos) return std::nullopt;
    const std::string escaped = url.substr(at + 5);
    if (escaped.empty()) return std::nullopt;
    // Text that cannot be unescaped is returned as it stands, so a link is not lost over a stray
    // "%".
    return platform::removingPercentEncoding(escaped).value_or(escaped);
}

void ZVViewController::loadSponserImagePageForRequest(const platform::UrlRequest& request) {
    const std::optional<std::string> link = getSponserPageURLFromRequest(request);
    // A filled slot means a sponsor page is already being opened, and this request is dropped.
    if (model().sponserPageController()) return;
    std::shared_ptr<ZVViewController> sponsor = makeScreenOfKind(ZVScreenKind::Sponsor);
    if (!sponsor) return;
    // The slot stays filled only while the page is loaded and pushed, so a second request arriving
    // from inside those calls meets the check above.
    model().setSponserPageController(sponsor);
    sponsor->loadSponserImageViewWithURLString(link);
    if (auto* nav = navigationController()) nav->pushViewController(sponsor, true);
    model().setSponserPageController(nullptr);
}

void ZVViewController::expandViewWithAnimation(const std::shared_ptr<platform::View>& view) {
    if (!view) return;
    const platform::Rect bounds = this->view().frame();
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    // The view grows from its present frame to fill the screen's view; the origin is 0, 0 because
    // the frame is in the parent's coordinates. The change block captures locals by reference and
    // must run before animate returns. The completion may run later, so it owns the view and holds
    // the screen weakly.
    platform::View::animate(
        kSponsorAnimationSeconds, [&] { view->setFrame(platform::Rect{0, 0, bounds.size.width, bounds.size.height}); },
        [weak, view](bool finished) {
            if (auto self = std::dynamic_pointer_cast<ZVViewController>(weak.lock()))
                self->animationDidStop("Expand", finished, view);
        });
}

void ZVViewController::collapseViewWithAnimation(const std::shared_ptr<platform::View>& view) {
    if (!view) return;
    const platform::Rect bounds = this->view().frame();
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    // Shrinks to nothing at the centre: on a 1024 by 768 view the target is a 0 by 0 frame at 512,
    // 384. The view stays in its parent until animationDidStop removes it.
    platform::View::animate(
        kSponsorAnimationSeconds, [&] { view->setFrame(platform::Rect{bounds.size.width / 2, bounds.size.height / 2, 0, 0}); },
        [weak, view](bool finished) {
            if (auto self = std::dynamic_pointer_cast<ZVViewController>(weak.lock()))
                self->animationDidStop("collapse", finished, view);
        });
}

void ZVViewController::animationDidStop(const std::string& animationID, bool, const std::shared_ptr<platform::View>& view) {
    std::shared_ptr<ZVViewController> sponsor = model().sponserPageController();
    // The names are compared exactly, capital letter included, and must match those passed by the
    // two methods above. The finished flag is ignored, so an interrupted animation is followed up
    // the same way.
    if (animationID == "Expand") {
        if (sponsor) sponsor->showSponserCloseButton();
    } else if (animationID == "collapse") {
        if (view) view->removeFromSuperview();
        model().setSponserPageController(nullptr);
    }
}

// ---- the router's questions ---------------------------------------------------------------------------

void ZVViewController::installAdsBridgeHandlers() {
    namespace Test = ZVBridgeUrlTest;
    // The ADS step: an interstitial is due for this link (the kept request that goes on after the
    // interstitial is not asked again).
    ZVBridgeRouteTable::installUrlTest(Test::isAdsGetLoaded, [](const ZVRouteContext& c) {
        // The mark works once: the first request with the same address clears it and passes
        // uncounted, and a later tap on that link is asked about again. A different address leaves
        // the mark standing.
        if (c.screen.mResumedAdRequest && c.screen.mResumedAdRequest->url == c.request.url) {
            c.screen.mResumedAdRequest.reset();
            return false;
        }
        return c.screen.isAdsGetLoaded();
    });
    // Asking this has effects: it keeps the request, may present an ad and may reset the count.
    ZVBridgeRouteTable::installUrlTest(Test::shouldLoadAdWithBackUpRequest,
                                       [](const ZVRouteContext& c) { return c.screen.shouldLoadAdWithBackUpRequest(c.request); });
    ZVBridgeRouteTable::installUrlTest(Test::isAdsPresentForType0, [](const ZVRouteContext&) {
        return ZVAdsController::sharedInstance().isAdsPresentForType(kNetworkInterstitial);
    });
    ZVBridgeRouteTable::installUrlTest(Test::isSponserPageURLRequest,
                                       [](const ZVRouteContext& c) { return ZVViewController::isSponserPageURLRequest(c.request); });
    ZVBridgeRouteTable::installHandler(ZVBridgeCommand::refreshFooterAndInterstitialAdsFor, [](ZVRouteContext& c) {
        // Reports NotTaken because refreshing the ads does not use up the link; the navigation
        // itself still has to be handled.
        c.screen.refreshFooterAndInterstitialAdsFor(c.request);
        return ZVBridgeHandled::NotTaken;
    });
    ZVBridgeRouteTable::installHandler(ZVBridgeCommand::loadSponserImagePageForRequest, [](ZVRouteContext& c) {
        // Reports Taken even when no page was pushed, since a sponsor address is not meant to load
        // as an ordinary page.
        c.screen.loadSponserImagePageForRequest(c.request);
        return ZVBridgeHandled::Taken;
    });
}
