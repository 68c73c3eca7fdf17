#include "screens/ZLURLViewController.h"

#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVFailureWords.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WayBack.h"
#include "screens/ZVCustomWebPage.h"
#include "screens/ZVScreensShellSeam.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVLinkRule.h"
#include "templates/ZVRouterBridgeHandlers.h"

namespace {

using platform::Json;

constexpr int kRequestTimedOut = -1001;
constexpr double kOutsidePageTimeout = 20;

double offsetOf(const std::optional<platform::UrlRequest>& request, const char* key) {
    const auto value = valueForKey(request, key);
    return value ? platform::doubleValue(Json(*value)) : 0;
}

// "executeOnDocReady": YES runs the site's script once the document is complete, NO when each
// load starts.
bool runsOnDocumentReady(const Json& site) {
    const Json* flag = platform::objectForKey(site, "executeOnDocReady");
    return flag && platform::boolValue(*flag);
}

std::string replaceFirst(std::string text, const std::string& from) {
    if (const size_t at = text.find(from); at != std::string::npos) text.erase(at, from.size());
    return text;
}

}  // namespace

ZLURLViewController::ZLURLViewController() = default;
ZLURLViewController::ZLURLViewController(std::string nibName) : ZVArticlesViewController(std::move(nibName)) {}
ZLURLViewController::~ZLURLViewController() = default;

// ---- the page ---------------------------------------------------------------------------------------

std::string ZLURLViewController::urlWithoutTarget(std::string url) {
    return replaceFirst(replaceFirst(std::move(url), "&target=articles"), "?target=articles");
}

void ZLURLViewController::updateContentSize() {
    if (mCurrentArticleView || !webRequest()) return;
    const auto request = webRequest();
    pY = offsetOf(request, "y");
    pX = offsetOf(request, "x");
    landY = offsetOf(request, "yLand");
    landX = offsetOf(request, "xLand");
    mCurrentArticleView = getNewsArticleViewForIndex(mCenterIndex);
    mCurrentArticleView->setDelegate(this);
    // Its page is an outside one wherever it goes, one of our server's addresses included: no
    // page of this view is ours, so none sends a command.
    if (platform::WebView* page = mCurrentArticleView->pageWebView())
        page->setPageRule({.ownPagesOnly = [](const platform::Url&) { return false; }, .outsidePageCommands = {}});
    positionView();
    if (containerView) containerView->addSubview(mCurrentArticleView);
    const platform::UrlRequest outside(platform::Url(urlWithoutTarget(request->url.absoluteString())),
                                       platform::UrlRequestCachePolicy::UseProtocolCachePolicy, kOutsidePageTimeout);
    setWebRequest(outside);
    if (ZVCustomWebPage* page = mCurrentArticleView->webPage()) page->loadRequest(outside);
    showIndicator();
}

void ZLURLViewController::showIndicator() {
    if (mIndicator) return;
    mIndicator = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::Gray);
    mIndicator->setTag(kIndicatorTag);
    const platform::Rect bounds = view().bounds();
    mIndicator->setCenter(platform::Point(bounds.size.width / 2, bounds.size.height / 2));
    mIndicator->setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin | platform::ViewAutoresizingFlexibleRightMargin |
                                    platform::ViewAutoresizingFlexibleTopMargin | platform::ViewAutoresizingFlexibleBottomMargin);
    view().addSubview(mIndicator);
    mIndicator->startAnimating();
}

std::optional<std::string> ZLURLViewController::getTemplateNameForIndex(long long) { return std::nullopt; }

void ZLURLViewController::positionView() {
    if (!mCurrentArticleView) return;
    const bool landscape = platform::isLandscape(platform::Application::shared().statusBarOrientation());
    const double x = landscape ? landX : pX;
    const double y = landscape ? landY : pY;
    const platform::Rect container = containerView ? containerView->frame() : view().bounds();
    mCurrentArticleView->setFrame(platform::Rect(x, y, container.size.width - x, container.size.height - y));
}

void ZLURLViewController::removeIndicator() {
    if (mStallTimer) mStallTimer->invalidate();
    mStallTimer.reset();
    if (!mIndicator) return;
    mIndicator->stopAnimating();
    mIndicator->removeFromSuperview();
    mIndicator.reset();
}

std::string ZLURLViewController::toolbarContextForURL(const std::string& url) {
    const Json context = {{"title", ZVUtilities::getAppName().value_or("")}, {"type", "external"}, {"url", url}};
    return ZVUtilities::getStringFromObject(context).value_or("{}");
}

void ZLURLViewController::webPageLoaded(const std::optional<std::string>& url) {
    removeIndicator();
    const auto request = webRequest();
    const std::string shown = url ? *url : (request ? request->url.absoluteString() : std::string());
    const platform::PageScript script = ZVBridgeAnswer::setContextScript(toolbarContextForURL(shown));
    for (const auto& toolbar : {toolBarWebView, bottomToolBarWebView})
        if (toolbar && toolbar->webView()) toolbar->webView()->evaluateJavaScript(script, nullptr);
}

void ZLURLViewController::executeJS(const platform::PageScript& script) {
    if (platform::WebView* page = mCurrentArticleView ? mCurrentArticleView->pageWebView() : nullptr)
        page->evaluateJavaScript(script, nullptr);
}

std::optional<Json> ZLURLViewController::attribsForUrl(const std::string& url) {
    const auto settings = ZVAppSettingsManager::sharedInstance().appSettingsDict();
    const Json* sites = settings ? platform::objectForKey(*settings, "externalUrls") : nullptr;
    if (!sites || !sites->is_object()) return std::nullopt;
    for (const auto& [prefix, entry] : sites->items())
        if (!prefix.empty() && url.starts_with(prefix) && entry.is_object()) return entry;
    return std::nullopt;
}

bool ZLURLViewController::isOutsidePage(const platform::WebView* webView) const {
    return webView && mCurrentArticleView && mCurrentArticleView->pageWebView() == webView;
}

// ---- web view ---------------------------------------------------------------------------------------

bool ZLURLViewController::shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                                          platform::NavigationType navigationType) {
    // The toolbars' own commands go the list's way (its router first).
    if (!isOutsidePage(&webView)) return ZVArticlesViewController::shouldStartLoad(webView, request, navigationType);
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    const std::string& url = request.url.absoluteString();
    if (platform::WebView::isBridgeUrl(request.url)) {
        // Outside pages are not ours: no command, and the bridge URL is not loaded either.
        ZVLog("[BRIDGE] %s from an outside page refused", ZVBridgeRouteTable::commandWordOf(request.url).c_str());
        return false;
    }
    if (request.url.scheme() == std::optional<std::string>("back")) {
        // The outside page's own Close ("back://close", as its window.close() is in the in-app
        // browser) leaves this screen as its back button does; it runs nothing else.
        ZVLog("[BROWSER] the outside page closed the screen");
        platform::leaveScreen(*this);
        return false;
    }
    // Deep links, mail, the store and the desktop's browser by the one link rule; what does not
    // open is told, and is no page the toolbars hear of.
    if (!ZVLinkRule::follow(*this, webView, request, navigationType, ZVLinkPlace::Browse)) return false;
    webPageLoaded(url);
    const auto site = attribsForUrl(url);
    if (site && !runsOnDocumentReady(*site))
        executeJS(platform::PageScript::publisherCode(platform::textForKey(*site, "pageJavascript")));
    // A target link to our own content other than a list goes on below, like any link of ours.
    if (valueForKey(request, "target") == "articles" && zvrouter::openURLScreen(*this, request)) return false;
    if (!ZVLinkRule::isOurs(request.url)) return true;
    return ZVArticlesViewController::shouldStartLoad(webView, request, navigationType);
}

void ZLURLViewController::webViewDidStartLoad(platform::WebView& webView) {
    if (!isOutsidePage(&webView)) return;
    // Every load of the outside page shows the screen's loading state, the first and each one its
    // links start, and ends within the bound: in the page, or in the failure words.
    showIndicator();
    if (mStallTimer) mStallTimer->invalidate();
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    mStallTimer = platform::MainLoop::main().scheduleTimer(kOutsidePageTimeout, false, [weak](platform::Timer&) {
        auto self = std::dynamic_pointer_cast<ZLURLViewController>(weak.lock());
        if (self) self->pageStalled();
    });
}

void ZLURLViewController::pageStalled() {
    mStallTimer.reset();
    platform::WebView* page = mCurrentArticleView ? mCurrentArticleView->pageWebView() : nullptr;
    ZVLog("[URL] the outside page did not come within %.0f s: it is stopped", kOutsidePageTimeout);
    // A screen that has left (or lies under another) tells nothing over the screen shown.
    auto* nav = navigationController();
    if (!nav || nav->topViewController() != this) {
        if (page) page->stopLoading();
        return;
    }
    // The page stays as it was before the load (none at first: the screen's back button leads back).
    if (page) page->stopLoading();
    requestTimedOut(platform::Error(platform::kURLErrorDomain, kRequestTimedOut,
                                    {{"NSLocalizedDescription", "The request timed out."}}));
}

bool ZLURLViewController::needToCreateLoadTimerForWebView(platform::WebView* webView) {
    // An outside page never reports "finished"; the toolbars' pages do.
    return !isOutsidePage(webView) && ZVArticlesViewController::needToCreateLoadTimerForWebView(webView);
}

void ZLURLViewController::webviewFinishLoadThroughCallback(platform::WebView* webView) {
    if (!isOutsidePage(webView)) ZVViewController::webviewFinishLoadThroughCallback(webView);
}

void ZLURLViewController::loadTimeOutForPage(platform::WebView* webView) {
    if (!isOutsidePage(webView)) ZVViewController::loadTimeOutForPage(webView);
}

void ZLURLViewController::webViewDidFinishLoad(platform::WebView& webView) {
    if (!isOutsidePage(&webView)) return;
    removeIndicator();
    const auto site = attribsForUrl(webView.request().url.absoluteString());
    if (!site || !runsOnDocumentReady(*site)) return;
    if (webView.stringByEvaluatingJavaScript(ZVBridgeAnswer::documentReadyStateScript()) == "complete")
        executeJS(platform::PageScript::publisherCode(platform::textForKey(*site, "pageJavascript")));
}

void ZLURLViewController::webViewDidFailLoadWithError(platform::WebView& webView, const platform::Error& error) {
    if (!isOutsidePage(&webView)) return;
    removeIndicator();
    if (error.code != kRequestTimedOut) return;
    auto nav = ZVScreensShellSeam::navController();
    if (auto* top = nav ? dynamic_cast<ZLURLViewController*>(nav->topViewController()) : nullptr)
        top->requestTimedOut(error);
    else
        requestTimedOut(error);
}

void ZLURLViewController::requestTimedOut(const platform::Error& error) {
    std::string why = platform::textForKey(error.userInfo, "NSLocalizedDescription");
    if (why.empty()) why = "The request timed out.";
    ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVSystemFailure::PageNotLoaded, why), nullptr, 0, std::string("Ok"));
    removeIndicator();
}

// ---- the view event ---------------------------------------------------------------------------------

Json ZLURLViewController::createURLEventDict() const {
    Json event = ZVDataSource::getAnalyticsDataDict();
    event[kStartTime] = startTimeString();
    const auto request = webRequest();
    event["ZelvoEventURL"] = request ? request->url.absoluteString() : std::string();
    event["ZelvoEventDisplayType"] = "Articles";
    event[kTimeSpent] = ZVUtilities::timeSpentOnEvent(startTimeString());
    return event;
}

void ZLURLViewController::sendAnalytics() {
    // The screen's fields are read here, on the main thread; only the sending leaves it.
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([event = createURLEventDict()]() mutable {
        if (AnalyticDelegate* sender = ZVAnalyticsFactory::sharedInstance().getAnalyticSender())
            sender->sendCustomEvent(event, "ZelvoURLDisplay");
    });
}

std::optional<ZVScreenAnalyticsEvent> ZLURLViewController::activeScreenEvent() {
    return ZVScreenAnalyticsEvent{createURLEventDict(), "ZelvoURLDisplay"};
}

// ---- life cycle -------------------------------------------------------------------------------------

void ZLURLViewController::viewDidLoad() {
    ZVArticlesViewController::viewDidLoad();
    updateContentSize();
}

void ZLURLViewController::viewWillAppear(bool animated) {
    // The list's own appearance handling does not run: the outside page only sits between the
    // toolbars.
    platform::ViewController::viewWillAppear(animated);
    addToolBarToTheNavigationController();
    addBottomToolBarToTheNavigationController();
}

void ZLURLViewController::viewWillDisappear(bool animated) {
    platform::ViewController::viewWillDisappear(animated);
    removeToolBarWebViewFromNavController();
    removeBottomToolBarWebViewFromNavController();
}

void ZLURLViewController::viewDidAppear(bool animated) { platform::ViewController::viewDidAppear(animated); }

void ZLURLViewController::viewDidDisappear(bool animated) {
    platform::ViewController::viewDidDisappear(animated);
    sendAnalytics();
}

void ZLURLViewController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation fromOrientation) {
    ZVArticlesViewController::didRotateFromInterfaceOrientation(fromOrientation);
    positionView();
}
