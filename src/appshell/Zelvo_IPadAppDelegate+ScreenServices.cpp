// Small services the delegate offers screens that have no page of their own to act with: routing
// a page URL through the top screen, opening the in-app browser, the article arrays of a category,
// and keeping the location manager and the keyboard observers.

#include "appshell/Zelvo_IPadAppDelegate.h"

#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "engagement/InAppBrowserController.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZVArticlesViewController.h"
#include "screens/ZVCustomWebPage.h"
#include "screens/ZVNewsArticleView.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVViewController.h"

namespace {

// The status-bar style asked for before the in-app browser opens: that of a plain outside page.
constexpr const char* kOutsidePageForStatusBar = "http://www.example.com/";

// The web view a routed request is handed with when the routing screen has no page of its own to
// give: its current page, else its toolbar page. The router runs its answers there.
platform::WebView* pageOf(ZVViewController& screen) {
    if (platform::WebView* page = screen.currentPageWebView()) return page;
    if (screen.toolBarWebView) return screen.toolBarWebView->webView();
    return nullptr;
}

void route(ZVViewController& screen, platform::WebView* webView, const platform::UrlRequest& request) {
    if (!webView) {
        ZVLog("[APP_STATE] navigateTo: %s has no page to route with", screen.className().c_str());
        return;
    }
    screen.shouldStartLoad(*webView, request, platform::NavigationType::LinkClicked);
}

}  // namespace

void Zelvo_IPadAppDelegate::navigateToRequest(const std::string& urlString) {
    auto nav = navController();
    // The topmost template screen routes. Screens over it without a router of their own (the photo
    // gallery, whose related page asks for an article) give way to it first: while they show, its
    // router would take the request for a load of its own page.
    ZVViewController* top = nullptr;
    if (nav)
        for (auto it = nav->viewControllers().rbegin(); it != nav->viewControllers().rend() && !top; ++it)
            top = dynamic_cast<ZVViewController*>(it->get());
    if (top && nav->topViewController() != top) nav->popToViewController(top, false);
    ZVLog("--->>> %s", urlString.c_str());
    if (!top) {
        ZVLog("[APP_STATE] navigateTo: the top screen has no router");
        return;
    }
    ZVLog("********* Top view controller %s with view %p", top->className().c_str(),
          static_cast<const void*>(top->isViewLoaded() ? &top->view() : nullptr));
    const platform::UrlRequest request = platform::UrlRequest::withString(urlString);
    const platform::Json attributes = ZVUtilities::getURLAttributes(urlString).value_or(platform::Json::object());
    const std::string type = platform::textForKey(attributes, "type");

    if (urlString == kNavigateBackURL) {
        platform::WebView* toolbar = top->toolBarWebView ? top->toolBarWebView->webView() : nullptr;
        if (toolbar) top->shouldStartLoad(*toolbar, request, platform::NavigationType::LinkClicked);
        else ZVLog("[APP_STATE] navigateTo: the back command needs a toolbar page");
        return;
    }
    if (type == "categories" || type == "articles") {
        ZVLog(type == "categories" ? "navigateTo: Category request" : "navigateTo: Category articles");
        route(*top, pageOf(*top), request);
        return;
    }
    if (type == "article") {
        ZVLog("navigateTo: Category article");
        // The first article list from the top screen down the stack routes it; none, nothing.
        std::shared_ptr<platform::ViewController> holder;
        for (platform::ViewController* screen = top; screen;) {
            if (auto* list = dynamic_cast<ZVArticlesViewController*>(screen)) {
                platform::WebView* page = pageOf(*top);
                route(*list, page ? page : pageOf(*list), request);
                return;
            }
            holder = zvscreens::getViewContollerBelowTheController(screen);
            screen = holder.get();
        }
        // No list to open it: the top screen's page follows it as a link, so it opens by its kind
        // or is told, never dropped.
        ZVLog("[APP_STATE] navigateTo: no article list on the stack; the top screen follows it");
        route(*top, pageOf(*top), request);
        return;
    }
    // An address named so goes to the top screen's router, as its page had sent it: the router
    // makes the command only when that page may send it.
    if (platform::WebView::commandWordOf(request.url) == "http://appsurl/customview") {
        ZVLog("navigateto full custom---");
        route(*top, pageOf(*top), request);
        return;
    }
    // Any other address is a link the top screen's page follows by the one link rule: another
    // site's page opens in the in-app browser, what nothing opens is told.
    ZVLog("Need more routing conditions %s", platform::toJsonText(attributes).c_str());
    route(*top, pageOf(*top), request);
}

void Zelvo_IPadAppDelegate::loadInAppBrowserWithRequest(const std::string& urlString) {
    if (!isReachable()) {
        ZVUtilities::displayInternetAlertMessageWithTag(0, nullptr, std::string("Ok"), std::nullopt);
        return;
    }
    if (urlString.empty()) return;
    auto nav = navController();
    if (!nav) return;
    auto browser = std::make_shared<InAppBrowserController>(ZVUtilities::getNibNameForKey("InAppBrowserController"));
    browser->setWebRequest(platform::UrlRequest::withString(urlString));
    nav->pushViewController(browser, true);
    // Styled once it covers the screen below, which gets its own look back when the browser goes.
    cutomizeStatusBar(kOutsidePageForStatusBar);
}

platform::Json Zelvo_IPadAppDelegate::getCatAndSubCatArticlesArrayForCatId(const std::string& categoryId) {
    return ZVUtilities::getCatAndSubCatArticlesArrayForCatId(categoryId);
}

platform::Json Zelvo_IPadAppDelegate::getJsonDataForCatId(const std::string& categoryId) {
    return ZVUtilities::getCatAndSubCatArticlesArrayForCatId(categoryId);
}

void Zelvo_IPadAppDelegate::setLocationManager(std::shared_ptr<platform::LocationManager> manager) {
    auto kept = locationManager();
    if (kept == manager) return;
    if (kept) {
        kept->setDelegate(nullptr);
        kept->stopUpdatingLocation();
    }
    storeLocationManager(manager);
    if (manager) {
        manager->setDelegate(this);
        manager->startUpdatingLocation();
    }
}

void Zelvo_IPadAppDelegate::removeKeyBoardObserver() {
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(this, platform::kKeyboardWillShowNotification);
    center.removeObserver(this, platform::kKeyboardWillHideNotification);
}
