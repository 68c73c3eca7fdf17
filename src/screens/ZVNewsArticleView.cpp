/*
 * Holds one page's renderer, either a child web page or a registered native view, and stands
 * between it and the owning screen. A renderer's load events come here first; the page updates its
 * loading, finished and rendered flags and then passes most of them to mDelegate, which may be
 * null. Pages marked as inline ads take shortcuts past the screen, since they send no finished
 * report of their own. Pull-to-refresh is set up from the template's settings into
 * nativeRefreshDict, which the scroll callbacks then read to decide on bouncing, refreshing or
 * fetching more. Work put off to the main loop holds the page weakly, so it lapses when the page
 * is gone.
 */
#include "screens/ZVNewsArticleView.h"

#include "core/DefaultStatusBarCustomizationController.h"
#include "core/UIColor+Additions.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/Values.h"
#include "platform/ui/ImageView.h"
#include "screens/richtext/ZLNativeArticleView.h"
#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVViewController.h"

#include <map>
#include <mutex>
#include <stdexcept>

namespace {

constexpr int kWebPageTag = 32;

// A function-local static is built at the first call, so a registration made before any page
// exists still finds the two built-in entries in place.
std::map<std::string, ZVNewsArticleView::NativeViewFactory>& nativeViewRegistry() {
    // The reader's own native pages; tests may add theirs.
    static std::map<std::string, ZVNewsArticleView::NativeViewFactory> registry{
        {ZLPlainNativePageView::kClassName,
         [](const platform::Rect& bounds) { return std::make_shared<ZLPlainNativePageView>(bounds); }},
        {ZLNativeArticleView::kClassName,
         [](const platform::Rect& bounds) { return std::make_shared<ZLNativeArticleView>(bounds); }},
    };
    return registry;
}

bool newsArticleContains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

// ---- creation ------------------------------------------------------------------------------------

ZVNewsArticleView::ZVNewsArticleView(const platform::Rect& frame) : ZVCustomWebPage(frame, NoWebView{}) {
    setBackgroundColor(platform::Color::whiteColor());
    initWebView();
}

// The template name is still empty while a renderer is made here, so setTemplateName has to follow
// and hand the name on. With a "UIType" other than "native" or "webview" both renderer pointers
// stay null, which is why the methods below test them before use.
ZVNewsArticleView::ZVNewsArticleView(const platform::Rect& frame, const Json& uiDict)
    : ZVCustomWebPage(frame, NoWebView{}) {
    setBackgroundColor(platform::Color::whiteColor());
    const std::string type = platform::textForKey(uiDict, "UIType");
    if (type == "native") {
        // Only the system's own page views may be named; any other name gets the web page.
        if (!initNativeViewWithClassName(platform::textForKey(uiDict, "UIClassName"))) initWebView();
    } else if (type == "webview") {
        initWebView();
    }
}

// The renderers are shared and may outlive this page, while the delegate pointers they hold back
// to it are raw. Each one set during creation or refresh setup is therefore cleared here, or a
// late load or scroll event would call into a destroyed object.
ZVNewsArticleView::~ZVNewsArticleView() {
    *mAlive = false;
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    mDelegate = nullptr;
    if (mWebPage) {
        mWebPage->setPageDelegate(nullptr);
        if (mWebPage->webView()) {
            mWebPage->webView()->setDelegate(nullptr);
            mWebPage->webView()->scrollView().setDelegate(nullptr);
        }
    }
    if (mNativeUIView) {
        mNativeUIView->setDelegate(nullptr);
        mNativeUIView->setPageDelegate(nullptr);
    }
}

// Assigning through the index replaces an entry of the same name, built-in ones included. Views
// already made from the old factory are not touched.
void ZVNewsArticleView::registerNativeViewClass(const std::string& name, NativeViewFactory factory) {
    nativeViewRegistry()[name] = std::move(factory);
}

void ZVNewsArticleView::unregisterNativeViewClass(const std::string& name) { nativeViewRegistry().erase(name); }

// Keeps the name in the page as well as in the renderer, because a renderer created later copies
// it from mTemplateName.
void ZVNewsArticleView::setTemplateName(std::string name) {
    mTemplateName = std::move(name);
    if (mWebPage) mWebPage->templateName = mTemplateName;
    if (mNativeUIView) mNativeUIView->templateName = mTemplateName;
}

void ZVNewsArticleView::initWebView() {
    isNativeUI = false;
    const platform::Rect own = bounds();
    // The child is placed in the page's own coordinates, so its origin is zero wherever the page
    // lies: a 320 by 480 page gets (0, 0, 320, 480). The flexible mask then keeps it filling the
    // page on resize.
    mWebPage = std::make_shared<ZVCustomWebPage>(platform::Rect(0, 0, own.size.width, own.size.height));
    mWebPage->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    // Two delegates are needed: this one brings the load time-out (loadTimeExpiredForPage), while
    // the web view's own delegate, set below, brings the load events.
    mWebPage->setPageDelegate(this);
    mWebPage->setTag(kWebPageTag);
    mWebPage->templateName = mTemplateName;
    platform::WebView* web = mWebPage->webView();
    web->setDelegate(this);
    web->setScalesPageToFit(true);
    if (auto color = getBgColorForWebView()) web->setBackgroundColor(*color);
    mWebPage->stopBouncing();
    hideGradientBackground(web);
    addSubview(mWebPage);
}

// Changes nothing on the page until the factory has delivered a view. A false result, for an
// unknown name or a factory that returned null, thus leaves the caller free to call initWebView
// instead.
bool ZVNewsArticleView::initNativeViewWithClassName(const std::string& className) {
    auto found = nativeViewRegistry().find(className);
    if (found == nativeViewRegistry().end()) {
        ZVLog("[TEMPLATE_STATE] no native page view named %s", className.c_str());
        return false;
    }
    auto view = found->second(bounds());
    if (!view) return false;
    isNativeUI = true;
    view->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    addSubview(view);
    mNativeUIView = view;
    // The native view is itself the scroll view, so this delegate receives scrolling, and the page
    // delegate on the next line receives the page's requests and its finished load.
    view->setDelegate(this);
    view->setPageDelegate(this);
    view->templateName = mTemplateName;
    return true;
}

// Chooses by the isNativeUI flag and not by which pointer is set, so the flag has to agree with
// the renderer that was made.
platform::View* ZVNewsArticleView::newsArticleListPage() const {
    if (isNativeUI) return mNativeUIView.get();
    return mWebPage.get();
}

platform::WebView& ZVNewsArticleView::webView() const {
    if (!pageWebView()) throw std::logic_error("ZVNewsArticleView: a native page has no web view");
    return *pageWebView();
}

// Does nothing on a native page. The base address is an empty Url, so relative links in the HTML
// have no address to resolve against.
void ZVNewsArticleView::loadHTMLString(platform::SharedText html) {
    if (mWebPage) mWebPage->loadHTMLString(std::move(html), platform::Url());
}

void ZVNewsArticleView::loadWebRequest(const platform::UrlRequest& request) {
    if (mWebPage) mWebPage->loadRequest(request);
}

void ZVNewsArticleView::loadWebRequestInMainThread(const platform::UrlRequest& request) {
    // weak_from_this yields an empty pointer unless a shared_ptr owns the page, and then the
    // posted load quietly does nothing. The pointer is to the base View type, hence the cast back
    // when it is locked.
    std::weak_ptr<platform::View> weakSelf = weak_from_this();
    platform::runOnMain([weakSelf, request] {
        if (auto self = std::dynamic_pointer_cast<ZVNewsArticleView>(weakSelf.lock())) self->loadWebRequest(request);
    });
}

// An empty result can mean that there is no web page, as well as that the script returned nothing.
std::string ZVNewsArticleView::evaluvateJavaScript(const platform::PageScript& script) {
    return mWebPage ? mWebPage->stringByEvaluatingJavaScript(script) : std::string();
}

void ZVNewsArticleView::loadBlankPage() { loadHTMLString(""); }

bool ZVNewsArticleView::isLoading() const { return mWebPage && mWebPage->isLoading(); }

// Reads mode 1 first and falls back to mode 0 only while data is still null. Types 1, 2 and 5 hand
// over the whole array, and even an empty one counts as found. Type 3 hands over just the first
// item, so an empty array there lets the other mode be tried. For other types, or with no items,
// the view is given null.
void ZVNewsArticleView::refreshNativeUIView() {
    if (!mNativeUIView) return;
    Json data = nullptr;
    const auto take = [&](const Json* items) {
        if (!items || !items->is_array() || !data.is_null()) return;
        if (mTemplateType == 1 || mTemplateType == 2 || mTemplateType == 5) data = *items;
        else if (mTemplateType == 3 && !items->empty()) data = (*items)[0];
    };
    readItems(1, take);
    readItems(0, take);
    mNativeUIView->setJsonDict(data);
    mNativeUIView->refreshView();
}

platform::Json ZVNewsArticleView::getContextForNativeView() {
    return mNativeUIView ? mNativeUIView->getContextForNativeView() : Json(nullptr);
}

void ZVNewsArticleView::showImageView() {
    if (imageView) imageView->setHidden(false);
}

// Gives nothing when a level of the dictionary is absent, and the caller then leaves the web
// view's colour alone.
std::optional<platform::Color> ZVNewsArticleView::getBgColorForWebView() {
    const auto& plist = DefaultStatusBarCustomizationController::sharedInstance().dictionary;
    if (!plist) return std::nullopt;
    const Json* webViews = platform::dictionaryForKey(*plist, "WebViews");
    const Json* background = webViews ? platform::dictionaryForKey(*webViews, "BackgroundColor") : nullptr;
    if (!background) return std::nullopt;
    const std::string rgba = platform::textForKey(*background, "RGBA");
    double parts[4] = {0, 0, 0, 0};
    size_t start = 0;
    // Splits at commas, up to four parts. "51,102,255,0.5" gives 0.2, 0.4, 1.0 and alpha 0.5: the
    // first three are divided by 255, alpha is used as written. Parts that are absent stay 0, so
    // "51,102,255" ends the loop at the third part and yields alpha 0, a fully transparent colour.
    for (int i = 0; i < 4; ++i) {
        const size_t comma = rgba.find(',', start);
        parts[i] = platform::doubleValue(rgba.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return platform::Color::rgba(parts[0] / 255.0, parts[1] / 255.0, parts[2] / 255.0, parts[3]);
}

// Walks the whole tree below the view and hides image views at any depth. They are hidden and not
// removed, so the list of subviews does not change while it is being iterated.
void ZVNewsArticleView::hideGradientBackground(platform::View* view) {
    if (!view) return;
    for (const auto& subview : view->subviews()) {
        if (dynamic_cast<platform::ImageView*>(subview.get())) subview->setHidden(true);
        hideGradientBackground(subview.get());
    }
}

void ZVNewsArticleView::postWebRenderNotification() {
    // The user info carries the page view's address (a notification's values are JSON); the
    // receiver compares it with its own pages.
    platform::NotificationCenter::defaultCenter().postNotificationName(
        "pushAndRenderArticlePage", nullptr, Json{{"object", static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this))}});
}

// ---- web-page delegate ---------------------------------------------------------------------------

platform::Json ZVNewsArticleView::parameterDict() const { return mDelegate ? mDelegate->parameterDict : Json(nullptr); }

// A null delegate or a screen that does not implement the data source both give null, so callers
// need only one test.
ZVNewsArticleViewDataSource* ZVNewsArticleView::dataSource() const {
    return dynamic_cast<ZVNewsArticleViewDataSource*>(mDelegate);
}

bool ZVNewsArticleView::shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& original,
                                        platform::NavigationType navigationType) {
    platform::UrlRequest request = original;
    const std::string text = request.url.absoluteString();
    // Placeholders are filled in before anything else looks at the request, so the command lookup,
    // the ad test and the screen all work on the substituted address.
    if (newsArticleContains(text, "{{") && newsArticleContains(text, "}}")) request = ZVUtilities::substitueURLParamsInRequest(request);
    // The page view's own command (listed with the router's rows): the finished report is noted
    // here and still goes on to the screen.
    const ZVScreenCommand* command =
        ZVBridgeRouteTable::screenCommandFor(ZVBridgeScreen::PageView, ZVBridgeStep::BeforeRouter, webView, request);
    const bool finished = command && command->word == ZVBridgeScreenCommand::finished;
    if (finished) {
        ZVLog("[TEMPLATE_STATE] appsurl/finished called for %s", mTemplateName.c_str());
        if (ZVCustomWebPage* page = ZVCustomWebPage::pageOf(&webView)) page->markFinished();
        if (mNativeUIView) {
            mNativeUIView->loadingIsProgress = false;
            mNativeUIView->isAppsURLFinishCalled = true;
        }
    }
    // An inline ad's load is allowed without asking the screen. A finished report is excluded from
    // this shortcut because the screen still has to hear it.
    if (ZVAppSettingsManager::sharedInstance().shouldShowZelvoAdsInlineWithArticle() && isAdPage && !finished &&
        ZVUtilities::hasBaseURL(request))
        return true;  // the ad loads in place
    if (!mDelegate) return true;
    return mDelegate->shouldStartLoad(webView, request, navigationType);
}

void ZVNewsArticleView::didRefuseUnreadableCommand(platform::WebView& webView, const std::string& text) {
    if (mDelegate) mDelegate->didRefuseUnreadableCommand(webView, text);
}

void ZVNewsArticleView::didClickFrameLink(platform::WebView& webView, const platform::UrlRequest& request) {
    if (mDelegate) mDelegate->didClickFrameLink(webView, request);
}

// The load timer is made only for a non-empty address and only when both the time-out setting and
// the screen ask for one. The page is marked as loading before the screen is told, so the screen
// already sees the new state.
void ZVNewsArticleView::didStartLoad(platform::WebView& webView) {
    if (imageView) imageView->setHidden(false);
    if (ZVCustomWebPage* page = ZVCustomWebPage::pageOf(&webView)) {
        page->loadingIsProgress = true;
        if (!webView.request().url.absoluteString().empty() && needToCreateLoadTimerForWebView(webView))
            page->createPageLoadTimer();
    }
    if (mDelegate) mDelegate->webViewDidStartLoad(webView);
    // No links made from phone numbers or addresses in template pages.
    webView.setDataDetectorTypes(platform::DataDetectorTypeNone);
}

void ZVNewsArticleView::didFinishLoad(platform::WebView& webView) {
    ZVLog("[TEMPLATE_STATE] Web page loaded for %s", mTemplateName.c_str());
    if (mPendingAdRequest) {
        // The blank page of an ad slot is in: now the ad.
        const platform::UrlRequest ad = *mPendingAdRequest;
        // Cleared before the ad is loaded, so that the ad's own finish takes the normal path below
        // instead of loading it again. The request is copied first because reset destroys the
        // stored one. Returning here keeps the blank page from counting as rendered, and the image
        // view stays visible for the ad.
        mPendingAdRequest.reset();
        loadWebRequestInMainThread(ad);
        return;
    }
    if (imageView) imageView->setHidden(true);
    mIsRendered = true;
    if (mDelegate) mDelegate->webViewDidFinishLoad(webView);
    // An ad page is no template: it never reports "finished" itself. Once its ad (not the blank
    // page before it) has loaded it counts as finished, so that a move onto it does not wait for
    // the page time-out.
    const std::string loaded = webView.request().url.absoluteString();
    if (isAdPage && ZVAppSettingsManager::sharedInstance().shouldShowZelvoAdsInlineWithArticle() && !loaded.empty() &&
        loaded != "about:blank") {
        ZVCustomWebPage* page = ZVCustomWebPage::pageOf(&webView);
        // The test keeps the screen from getting this callback for a page that has already been
        // marked finished.
        if (page && !page->isAppsURLFinishCalled) {
            page->markFinished();
            if (mDelegate) mDelegate->webviewFinishLoadThroughCallback(&webView);
        }
    }
    if (mIsBackUpPage) {
        std::weak_ptr<platform::View> weakSelf = weak_from_this();
        // The notification is posted 0.2 seconds after the load and not from within this callback.
        // If the page is destroyed in between, nothing is posted.
        platform::MainLoop::main().postAfter(0.2, [weakSelf] {
            if (auto self = std::dynamic_pointer_cast<ZVNewsArticleView>(weakSelf.lock())) self->postWebRenderNotification();
        });
    }
    // Called last, so the handler finds isRendered true and the screen already informed.
    if (mOnRendered) mOnRendered(*this);
}

// Only error code -1009 on an inline ad marks the page finished; other errors leave that state as
// it is. The screen hears of the failure in either case.
void ZVNewsArticleView::didFailLoad(platform::WebView& webView, const platform::Error& error) {
    if (isAdPage && ZVAppSettingsManager::sharedInstance().shouldShowZelvoAdsInlineWithArticle() && error.code == -1009) {
        if (ZVCustomWebPage* page = ZVCustomWebPage::pageOf(&webView)) page->markFinished();
    }
    if (mDelegate) mDelegate->webViewDidFailLoadWithError(webView, error);
}

// ---- native-page delegate -----------------------------------------------------------------------

bool ZVNewsArticleView::shouldStartLoad(ZLNativeUIView& page, const platform::UrlRequest& request,
                                        platform::NavigationType navigationType) {
    // A natively drawn page is the program's own: its reports are the program's commands.
    const auto made = page.reportOf(request);
    // Noting the finished report does not consume it: the request still goes on to the screen
    // below, as with a web page. A screen that is not a ZVNativePageScreen, or no screen at all,
    // lets the load proceed.
    const ZVScreenCommand* command = ZVBridgeRouteTable::screenCommandFor(
        ZVBridgeScreen::PageView, ZVBridgeStep::BeforeRouter, made ? &*made : nullptr, request.url.absoluteString());
    if (command && command->word == ZVBridgeScreenCommand::finished) {
        ZVLog("[TEMPLATE_STATE] appsurl/finished called for native page %s", mTemplateName.c_str());
        page.loadingIsProgress = false;
        page.isAppsURLFinishCalled = true;
    }
    auto* screen = dynamic_cast<ZVNativePageScreen*>(mDelegate);
    if (!screen) return true;
    return screen->nativePageShouldStartLoad(*this, request, navigationType);
}

// Unlike the web version this tells neither the screen nor the notification centre; only the
// mOnRendered handler hears of it.
void ZVNewsArticleView::didFinishLoad(ZLNativeUIView&) {
    if (imageView) imageView->setHidden(true);
    mIsRendered = true;
    if (mOnRendered) mOnRendered(*this);
}

bool ZVNewsArticleView::needToCreateLoadTimerForWebView(platform::WebView& webView) {
    // A time-out of zero or less switches the timer off for every page, whatever the screen would
    // answer.
    if (ZVAppSettingsManager::sharedInstance().getAppurlFinishTimeoutInSec() <= 0) return false;
    return mDelegate && mDelegate->needToCreateLoadTimerForWebView(&webView);
}

void ZVNewsArticleView::loadTimeExpiredForPage(ZVCustomWebPage& page) {
    if (isAdPage && ZVAppSettingsManager::sharedInstance().shouldShowZelvoAdsInlineWithArticle()) {
        // An ad that did not come in time is given up as any page is: its load ends, the wheel
        // goes, and the slot says so (the reader drags on); the screen has no failure to show.
        ZVLog("--->> the inter ad did not load in time: given up");
        // Dropped before the replacement HTML is loaded: that load also ends in didFinishLoad,
        // which would otherwise find the request and start the ad after all.
        mPendingAdRequest.reset();
        if (platform::WebView* web = page.webView(); web && web->isLoading()) web->stopLoading();
        if (imageView) imageView->setHidden(true);
        loadHTMLString(zvpage::adNotLoadedPageHTML());
        page.markFinished();  // at once: the reader need not wait for the page to say so
        return;
    }
    if (mDelegate) mDelegate->loadTimeExpiredForPage(page.webView());
}

// ---- pull-to-refresh -----------------------------------------------------------------------------

platform::ScrollView* ZVNewsArticleView::refreshScrollView() const {
    // Null when the page has neither renderer, so callers test the result.
    if (mNativeUIView) return mNativeUIView.get();
    return pageWebView() ? &pageWebView()->scrollView() : nullptr;
}

// An absent "pullDown" or "pullUp" entry counts as disabled, and an entry is enabled only when its
// text is exactly "true". The scroll delegate is set in any case, because scrollViewDidScroll also
// turns bouncing off where no callback is set.
void ZVNewsArticleView::configureRefreshControlForRegisterSettings(const std::optional<Json>& settings) {
    Json refresh = Json::object();
    if (settings)
        if (const Json* r = platform::dictionaryForKey(*settings, "refresh")) refresh = *r;
    const Json* pullDownEntry = platform::dictionaryForKey(refresh, "pullDown");
    const Json* pullUpEntry = platform::dictionaryForKey(refresh, "pullUp");
    const Json pullDown = pullDownEntry ? *pullDownEntry
                                        : Json{{"enabled", "false"}, {"bgColor", "#303030"}, {"fontColor", "#ffffff"},
                                               {"callback", "pullDownCallback"}};
    const Json pullUp = pullUpEntry ? *pullUpEntry : Json{{"enabled", "false"}, {"callback", "pullUpCallback"}};

    // Black on white is stored first, and an enabled pull-down entry overrides each colour
    // separately. With only "bgColor" given, the font colour stays "#000000".
    nativeRefreshDict["fontColor"] = "#000000";
    nativeRefreshDict["bgColor"] = "#ffffff";
    platform::ScrollView* scroll = refreshScrollView();
    if (scroll) scroll->setDelegate(this);
    if (platform::textForKey(pullDown, "enabled") == "true") {
        if (scroll) scroll->setBounces(true);
        if (auto c = platform::stringForKey(pullDown, "fontColor")) nativeRefreshDict["fontColor"] = *c;
        if (auto c = platform::stringForKey(pullDown, "bgColor")) nativeRefreshDict["bgColor"] = *c;
        const std::string callback = platform::textForKey(pullDown, "callback");
        // An empty name is replaced by the default because the scroll and refresh methods read an
        // empty callback as "no pull-down here". The name must be stored whenever the feature is
        // on.
        nativeRefreshDict["pullDownCallback"] = callback.empty() ? "pullDownCallback" : callback;
        addRefreshControl();
    }
    if (platform::textForKey(pullUp, "enabled") == "true") {
        if (scroll) scroll->setBounces(true);
        const std::string callback = platform::textForKey(pullUp, "callback");
        nativeRefreshDict["pullUpCallback"] = callback.empty() ? "pullUpCallback" : callback;
    }
}

void ZVNewsArticleView::addRefreshControl() {
    // The header area shows the page's refresh colours; the header itself is a plain view of
    // ours above the content (tag 0), made once.
    if (!mHasRefreshHeader) {
        // Both arms are cast to View because the conditional operator needs one common type.
        platform::View* host = mNativeUIView ? static_cast<platform::View*>(mNativeUIView.get())
                                             : static_cast<platform::View*>(refreshScrollView());
        // Without a renderer the flag stays false, so a later call can still add the header.
        if (host) {
            auto header = std::make_shared<platform::View>(platform::Rect(0, -20, 300, 70));
            host->addSubview(header);
            mHasRefreshHeader = true;
        }
        if (auto* scroll = refreshScrollView()) {
            scroll->setBounces(true);
            scroll->setDelegate(this);
        }
    }
    const std::string bg = platform::textForKey(nativeRefreshDict, "bgColor");
    // Runs on each call, even when the header already exists, so changed settings still recolour
    // the web page. A native page keeps its own background.
    if (mWebPage) mWebPage->setBackgroundColor(bg.empty() ? platform::Color::whiteColor() : colorForHex(bg));
}

// Switches bouncing by position. At or above the top it depends on the pull-down callback, at the
// exact end on the pull-up callback, and in between the last setting stands.
void ZVNewsArticleView::scrollViewDidScroll(platform::ScrollView& scrollView) {
    const bool hasPullDown = !platform::textForKey(nativeRefreshDict, "pullDownCallback").empty();
    const std::string pullUp = platform::textForKey(nativeRefreshDict, "pullUpCallback");
    const double offset = scrollView.contentOffset().y;
    if (offset <= 0) {
        scrollView.setBounces(hasPullDown);
        return;
    }
    // Both sides are narrowed to float so that tiny differences between doubles do not defeat the
    // equality test. With a height of 480, an offset of 1020 and content 1500 high, the visible
    // end is 1500 and the fetch is requested; at offset 1000 it is 1480 and nothing happens.
    const float visibleEnd = static_cast<float>(scrollView.bounds().size.height + offset);
    if (visibleEnd != static_cast<float>(scrollView.contentSize().height)) return;
    if (pullUp.empty()) {
        scrollView.setBounces(false);
        return;
    }
    scrollView.setBounces(true);
    if (auto* target = dynamic_cast<ZVPageRefreshTarget*>(zvscreens::getTopViewController().get()))
        target->performIncrementalFetch(pullUp);
}

void ZVNewsArticleView::scrollViewDidEndDragging(platform::ScrollView& scrollView, bool /*willDecelerate*/) {
    // The header triggers a refresh when the page was pulled down past it and let go.
    constexpr double kTriggerDistance = 65;
    // Pulling down makes the offset negative: letting go at -65 or beyond, such as -80, triggers a
    // refresh, while -64 does not. A refresh that is still marked as running blocks another.
    if (!mHasRefreshHeader || mReloading || scrollView.contentOffset().y > -kTriggerDistance) return;
    std::weak_ptr<platform::View> weakSelf = weak_from_this();
    platform::runOnMain([weakSelf] {
        if (auto self = std::dynamic_pointer_cast<ZVNewsArticleView>(weakSelf.lock())) self->performRefresh();
    });
}

void ZVNewsArticleView::performRefresh() {
    const std::string callback = platform::textForKey(nativeRefreshDict, "pullDownCallback");
    // Checked again here because this method is public and the drag handler's call arrives through
    // the main loop, when the state may have changed since the finger was lifted.
    if (mNativeRefreshInProgress || callback.empty()) return;
    if (auto* target = dynamic_cast<ZVPageRefreshTarget*>(zvscreens::getTopViewController().get())) {
        // Both flags are set before the target is called, so a nested call to performRefresh from
        // inside it is turned away by the guard above.
        mReloading = true;
        mNativeRefreshInProgress = true;
        ZVLog("---> perform refresh...");
        target->performRefreshPullDown(callback);
    } else {
        ZVLog("--->> perform refresh not responding...");
    }
    std::weak_ptr<platform::View> weakSelf = weak_from_this();
    // The flags are cleared one second later whether or not the target has its new data, so they
    // limit how often a refresh can start and do not show that loading is complete. The timer is
    // also started when no target answered; stopRefresh then just clears flags that are already
    // false.
    platform::MainLoop::main().postAfter(1.0, [weakSelf] {
        if (auto self = std::dynamic_pointer_cast<ZVNewsArticleView>(weakSelf.lock())) self->stopRefresh();
    });
}

void ZVNewsArticleView::stopRefresh() {
    mReloading = false;
    mNativeRefreshInProgress = false;
}
