/*
 * Shows web pages in a screen with its own bars, and leaves it by close link, button or finished
 * print job. viewDidLoad builds the views, then loadWebRequest starts the stored request and
 * records the address and start time that the error, print and analytics code read later. From
 * there the web view drives the work through its delegate calls: shouldStartLoad decides whether a
 * load goes ahead, and the start, finish and fail calls keep spinners, title and buttons in step.
 * A print page runs from finish or fail through startPrintingOnce and printWebView to
 * printPanelClosed, which leaves it.
 */
#include "engagement/InAppBrowserController.h"

#include "platform/ui/WayBack.h"

#include "appshell/ArborNavigationController.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/DefaultCustomizationFactory.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager+Toolbars.h"
#include "core/ZVUtilities.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVFailureWords.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/WayBack.h"
#include "screens/ZVArticleViewController.h"
#include "screens/ZVCustomWebPage.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZLRequestHandler.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVLinkRule.h"

#include <algorithm>
#include <cctype>
#include <ctime>

using platform::Json;

namespace {

// titleLabel finds the title by this tag inside the customizer's top toolbar, so a custom bar must
// give its label the same number to have its title managed here.
constexpr int kTitleLabelTag = 1052;
// Marks the last item of the bottom bar as the spinner, which keeps it from being added twice and
// keeps removal from taking a real button.
constexpr int kToolbarSpinnerTag = 20;
// Lets a later load find the sign-in spinner already in the view and reuse it, and lets the
// offline branch remove it.
constexpr int kSignInSpinnerTag = 99;
constexpr int kOfflineAlertTag = 12;
// The hide and show methods use the literals 44 and 88 for one and two bars; a change of this
// height has to be made there as well.
constexpr double kSystemBarHeight = 44;
// Serves as the placeholder and as its own marker: a title that still starts with this text has
// not been set by the request or the page, so the finish and fail calls may replace it.
const char* const kLoadingTitle = "Loading ...";
const char* const kNotLoadedTitle = "Not loaded";
constexpr long kLoadCancelled = -999;

// An empty part counts as not found, whereas find alone would report it at position 0 of any text.
bool contains(const std::string& text, const std::string& part) { return !part.empty() && text.find(part) != std::string::npos; }

// Searching backwards from position 0 leaves the start as the one place that can match, so a long
// address is not scanned. An empty prefix matches everything, and callers have to rule that out
// themselves.
bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The lambda takes an unsigned char because tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return text;
}

// A plain, case-sensitive search of the whole address: "page?a=1&print=true" counts as a print
// page, "print=TRUE" does not.
bool isPrintPage(const std::string& url) { return contains(url, "print=true"); }

bool isLinkedInPage(const std::string& url) { return contains(url, ZVLinkedInHost.value()); }

// A close link's redirect goes only to a page of our own: http(s) on one of our server bases.
bool isOwnRedirect(const platform::Url& url) {
    const std::string scheme = platform::lowercaseScheme(url);
    return url.isValid() && (scheme == "http" || scheme == "https") && Zelvo_IPadAppDelegate::isPlatformHost(url);
}

}  // namespace

InAppBrowserController::InAppBrowserController(std::string nibName) : ZVViewController(std::move(nibName)) {}

// The web view and the customizer were both given a bare pointer to this screen. It is cleared in
// both, so that neither can call back into a destroyed object if something else still holds them.
InAppBrowserController::~InAppBrowserController() {
    if (webView) {
        if (webView->isLoading()) webView->stopLoading();
        webView->setDelegate(nullptr);
    }
    if (customClassInstance) customClassInstance->setInAppBrowserDelegate(nullptr);
}

// ---- set-up ------------------------------------------------------------------------------------------

void InAppBrowserController::viewDidLoad() {
    // The interface file: the web view under the two system bars and their buttons.
    const platform::Rect bounds = view().bounds();
    // A web view that already exists is kept as it is; its frame and delegate are set here just
    // for a new one. With bounds of 768 by 1024 the new one starts at y 44 and is 1024 - 88 = 936
    // high, which leaves room for both bars.
    if (!webView) {
        webView = platform::WebView::create(platform::Rect(0, kSystemBarHeight, bounds.size.width,
                                                           bounds.size.height - 2 * kSystemBarHeight));
        webView->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
        webView->setDelegate(this);
        view().addSubview(webView);
    }
    inAppBrowserTopToolBar = std::make_shared<platform::Toolbar>(platform::Rect(0, 0, bounds.size.width, kSystemBarHeight));
    inAppBrowserTopToolBar->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth);
    view().addSubview(inAppBrowserTopToolBar);
    inAppBrowserToolbar = std::make_shared<platform::Toolbar>(
        platform::Rect(0, bounds.size.height - kSystemBarHeight, bounds.size.width, kSystemBarHeight));
    inAppBrowserToolbar->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth |
                                             platform::ViewAutoresizingFlexibleTopMargin);
    prevButton = std::make_shared<platform::BarButtonItem>(platform::BarButtonSystemItem::Rewind,
                                                           [this](platform::BarButtonItem&) { goBack(); });
    nextButton = std::make_shared<platform::BarButtonItem>(platform::BarButtonSystemItem::FastForward,
                                                           [this](platform::BarButtonItem&) { goForward(); });
    safariButton = std::make_shared<platform::BarButtonItem>(
        platform::BarButtonSystemItem::Action, [this](platform::BarButtonItem&) { launchInSafariWithWebRequest(); });
    inAppBrowserToolbar->setItems({prevButton, nextButton, safariButton});
    view().addSubview(inAppBrowserToolbar);

    ZVViewController::viewDidLoad();
    validatePrevForwardButton();

    // "safari=no" in the address overrides both flags. One branch runs, and it must run once and
    // after the bars are built: the helpers use the bars without a null check and resize the web
    // view from its current frame, so a second call would add the height again.
    const std::string url = webRequest() ? webRequest()->url.absoluteString() : "";
    if (contains(url, "safari=no")) hideToolBars();
    else if (hideTopToolbar && hideBottomToolbar) hideToolBars();
    else if (hideTopToolbar) hideTopToolBarAlone();
    else if (hideBottomToolbar) hideBottomToolBarAlone();
    else showToolBars();

    loadWebRequest();

    // Without a factory or a customizer the browser keeps the system bars built above, and there
    // is no title label to manage.
    auto factory = DefaultCustomizationFactory::createByClassName("DefaultCustomizationFactory");
    customClassInstance = factory ? factory->getInAppBrowserCustomizer() : nullptr;
    if (customClassInstance) customClassInstance->setInAppBrowserDelegate(this);

    // The custom bar takes the place of the system one. The system bar stays in the view but
    // hidden, and webViewDidStartLoad later reads that hidden state to decide whether its alert
    // offers a way back.
    if (!hideTopToolbar && customClassInstance) {
        topToolbarViewBrowser = customClassInstance->getCustomTopToolbar();
        if (topToolbarViewBrowser) view().addSubview(topToolbarViewBrowser);
        inAppBrowserTopToolBar->setHidden(true);
        inAppBrowserTopToolBar->setBackgroundColor(platform::Color::whiteColor());
        if (platform::Label* title = titleLabel()) {
            // A title given in the request is shown percent-decoded, so "My%20Page" becomes "My
            // Page", or as it stands when it cannot be decoded. With none given the placeholder
            // goes in, which the finished load replaces by the document's title.
            const auto given = webRequest() ? ZVUtilities::getValueForKey("title", *webRequest()) : std::nullopt;
            title->setText(given ? platform::removingPercentEncoding(*given).value_or(*given) : kLoadingTitle);
            if (isPrintPage(url) || isLinkedInPage(url)) title->setHidden(true);
        }
    }
    if (!hideBottomToolbar && customClassInstance) {
        bottomToolbarViewBrowser = customClassInstance->getCustomBottomToolbar();
        if (bottomToolbarViewBrowser) view().addSubview(bottomToolbarViewBrowser);
        inAppBrowserToolbar->setHidden(true);
    }
    // The favourite and share buttons live on the custom top bar, so without that bar there is
    // nothing left to set up.
    if (hideTopToolbar || !topToolbarViewBrowser) return;
    const auto& app = platform::Application::shared();
    const platform::Rect screen = app.screenBounds();
    const double width = screen.size.width;
    // The two buttons fill the right end of the bar, 50 wide each: at a width of 768 the favourite
    // one covers 668 to 718 and the share one 718 to 768. changeOrientation repeats these sums and
    // has to stay in step.
    if (favItemId) {
        isItemFavourited = isFavItem();
        favButton = std::make_shared<platform::Button>(platform::Rect(width - 100, 0, 50, 44));
        favButton->setContentEdgeInsets({7, 10, 7, 10});
        favButton->setImage(platform::Image::named(isItemFavourited ? "fav_active.png" : "fav.png"));
        favButton->addAction([this](platform::Control&) { addFav(); }, platform::ControlEventTouchUpInside);
        topToolbarViewBrowser->addSubview(favButton);
    }
    if (mBrowserShareDict.is_object()) {
        shareButton = std::make_shared<platform::Button>(platform::Rect(width - 50, 0, 50, 44));
        shareButton->setContentEdgeInsets({0, 3, 0, 4});
        shareButton->setImage(platform::Image::named("share_.png"));
        // The share button's action ("share") does nothing.
        topToolbarViewBrowser->addSubview(shareButton);
    }
}

void InAppBrowserController::viewDidAppear(bool animated) {
    ZVViewController::viewDidAppear(animated);
    // The template toolbar pages would cover the bars; the screen below shows them again by its
    // page's settings when it comes back.
    auto* nav = navigationController();
    if (!nav) return;
    auto& model = ZVDataSourceManager::sharedInstance();
    for (const auto& page : {model.getToolBarPage(), model.getBottomToolBarPage()}) {
        // A toolbar page is hidden just when it exists and sits directly in the navigation
        // controller's view; one placed elsewhere is left alone.
        if (page && page->superview() == &nav->view()) hideToolbar(*page, false);
    }
}

void InAppBrowserController::viewWillDisappear(bool animated) {
    ZVViewController::viewWillDisappear(animated);
    navigationItem().setLeftBarButtonItem(nullptr);
    navigationItem().setRightBarButtonItem(nullptr);
}

// Gives null until viewDidLoad has added the custom top bar, and also when that bar has no label
// with the tag. Delegate calls can come in either state, so callers test the result.
platform::Label* InAppBrowserController::titleLabel() const {
    if (!topToolbarViewBrowser) return nullptr;
    return dynamic_cast<platform::Label*>(topToolbarViewBrowser->viewWithTag(kTitleLabelTag));
}

// ---- loading -----------------------------------------------------------------------------------------

void InAppBrowserController::loadWebRequest() {
    if (!webView) return;
    const auto request = webRequest();
    if (!request) return;
    // Holds the screen for the length of this call, so that a delegate call made while stopping or
    // starting a load cannot destroy it halfway by closing the browser.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    if (webView->isLoading()) webView->stopLoading();
    webView->setScalesPageToFit(true);
    // The time stamp goes into this copy alone; the stored request and browserUrl keep the address
    // as it was given.
    platform::UrlRequest load = *request;
    const std::string url = request->url.absoluteString();
    if (contains(url, ZVTwitterHost.value())) {
        // Twitter's pages are asked for afresh every time.
        const std::string stamp = std::to_string(static_cast<long long>(std::time(nullptr)));
        // The stamp joins an existing query with "&" and otherwise starts one: "page?x=1" becomes
        // "page?x=1&t=1700000000", and "page" becomes "page?t=1700000000".
        load.url = platform::Url(url + (url.find('?') == std::string::npos ? "?t=" : "&t=") + stamp);
    }
    webView->loadRequest(load);
    // A fresh load may open the print panel again, so the guard is lifted here. The address and
    // start time are renewed here too, and links followed inside the page do not change them until
    // this method runs again.
    isPrinting = false;
    browserUrl = url;
    startInAppBrowserTime = ZVUtilities::getCurrentTimeString();
}

// Returns true for a document the web view should load itself; whatever is handled elsewhere
// returns false, which leaves the shown page in place. The order counts: page commands come before
// the close link, and both before the general link rule, so that a command is not followed as an
// ordinary link.
bool InAppBrowserController::shouldStartLoad(platform::WebView& page, const platform::UrlRequest& request,
                                             platform::NavigationType navigationType) {
    const std::string url = request.url.absoluteString();
    // Queries can carry sign-in codes and are never logged; the line says when one was left out,
    // so that a link read from the log is not taken for the whole one.
    ZVLog("InApp Browser urlString - %s%s", platform::WebView::commandWordOf(request.url).c_str(),
          request.url.query() ? " (its query is not logged)" : "");
    // 1. Our own pages' context, hash, workspace and custom-event commands. Only a page that may
    // send a command makes one (outside pages' bridge loads are refused before they come here).
    const auto command = ZVBridgeCommandUrl::sentBy(page, request);
    // Empty for a request that is no command from a page allowed to send one; the handlers are
    // then skipped and the later steps judge the address alone.
    if (command) {
        ZVRouteContext context(*this, page, request, navigationType);
        // A missing handler and an answer other than Taken are treated alike: the request moves on
        // to the next step.
        auto taken = [&context](ZVBridgeHandlerName name) {
            const auto handled = ZVBridgeRouteTable::perform(name, context);
            return handled && *handled == ZVBridgeHandled::Taken;
        };
        if (taken(ZVBridgeCommand::appContextRequest) || taken(ZVBridgeCommand::hashRequest)) return false;
        // Workspace commands are never taken.
        if (!ZLRequestHandler::workSpaceAppsUrlRequest(request, page)) return false;
        if (taken(ZVBridgeCommand::customEventRequest)) return false;
    }
    // 2. Close.
    if (contains(url, "back://") || (command && command->names("close"))) return closeLink(page, request, url);
    // 3. Deep links, mail, the store, the desktop's browser and other programs, by the one link
    // rule: what nothing can open is told rather than loaded into a page that cannot show it.
    if (!ZVLinkRule::follow(*this, page, request, navigationType, ZVLinkPlace::Browse)) return false;
    // 4. Ordinary pages.
    if (navigationType == platform::NavigationType::LinkClicked) setWebRequest(request);
    // The address needs only to begin with the sign-in address, so added query values still match.
    // The empty check is needed because startsWith would accept an empty prefix for any page.
    if (oAuthUrlStr && !oAuthUrlStr->empty() && startsWith(url, *oAuthUrlStr)) {
        auto spinner = view().viewWithTagShared(kSignInSpinnerTag);
        auto* indicator = dynamic_cast<platform::ActivityIndicatorView*>(spinner.get());
        if (!indicator) {
            auto made = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::Gray);
            made->setTag(kSignInSpinnerTag);
            view().addSubview(made);
            // The bare pointer outlives the local shared one because the view holds the spinner
            // from addSubview on.
            indicator = made.get();
        }
        // The centre is worked out anew each time, so a reused spinner is right after the view has
        // changed size.
        const platform::Rect bounds = view().bounds();
        indicator->setCenter(platform::Point{bounds.size.width / 2, bounds.size.height / 2});
        indicator->startAnimating();
    }
    // A bridge address no handler took (a page's "finished", say) names no document: loading it
    // would leave the page for an address that cannot load, and the page shown stays.
    if (platform::WebView::isBridgeUrl(request.url)) return false;
    return true;
}

// Answers false on each path, since a close link is not a document to load. With a usable redirect
// the screen below is asked to load it and this method does not pop the browser; a refused
// redirect changes nothing; otherwise the browser is popped without animation.
bool InAppBrowserController::closeLink(platform::WebView&, const platform::UrlRequest&, const std::string& url) {
    const size_t at = url.find("redirect=");
    if (at != std::string::npos) {
        // The 9 is the length of "redirect=". All that follows belongs to the target, including
        // any "&" parts, up to a second "redirect=". Decoding comes after that cut, so an encoded
        // "redirect%3D" inside the target does not end it.
        std::string target = url.substr(at + 9);
        if (const size_t next = target.find("redirect="); next != std::string::npos) target.resize(next);
        const platform::Url R(platform::removingPercentEncoding(target).value_or(target));
        auto* nav = navigationController();
        const auto& stack = nav ? nav->viewControllers() : std::vector<std::shared_ptr<platform::ViewController>>{};
        // An empty target, or a stack with no screen below, falls through to the plain close.
        if (!target.empty() && stack.size() >= 2) {
            if (!isOwnRedirect(R)) {
                ZVLog("[BROWSER] close link's redirect to a page that is not ours refused");
                return false;
            }
            // Second from the end is the screen below when the browser is on top: index 1 in a
            // stack of 3. If that screen is of another type nothing is loaded, and the browser
            // stays.
            auto* below = dynamic_cast<ZVViewController*>(stack[stack.size() - 2].get());
            const platform::UrlRequest request(R);
            if (below) below->loadArticlesPageWithTemplateName(valueForKey(request, "tmpl"), R.lastPathComponent(), request);
            return false;
        }
    }
    popBrowser(false);
    return false;
}

void InAppBrowserController::popBrowser(bool animated) {
    // The stack may hold the last reference to this screen, so popping could otherwise destroy it
    // while the method is still running.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    auto* nav = navigationController();
    // Pops just when the browser is on top; a second close arriving after it has gone must not
    // take away another screen.
    if (nav && nav->topViewController() == this) nav->popViewControllerAnimated(animated);
}

// ---- loading feedback ----------------------------------------------------------------------------

void InAppBrowserController::webViewDidStartLoad(platform::WebView& page) {
    auto& app = ZVUtilities::getAppDelegate();
    // Online, progress shows over the page and in the bottom bar; the finish and fail calls remove
    // both.
    if (app.isReachable()) {
        app.setActivityViewForView(page);
        setSpinningWheelOnToolbar();
        return;
    }
    auto* nav = navigationController();
    // "Go Back" is offered when the system top bar is hidden and the stack has a screen below to
    // return to. It becomes the alert's second button, index 1, which clickedButtonAtIndex checks
    // for.
    const bool canGoBack = inAppBrowserTopToolBar && inAppBrowserTopToolBar->isHidden() && nav &&
                           nav->viewControllers().size() >= 2;
    ZVUtilities::displayInternetAlertMessageWithTag(kOfflineAlertTag, this, std::string("OK"),
                                                    canGoBack ? std::optional<std::string>("Go Back") : std::nullopt);
    if (auto spinner = view().viewWithTagShared(kSignInSpinnerTag)) spinner->removeFromSuperview();
}

void InAppBrowserController::webViewDidFinishLoad(platform::WebView& page) {
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    // A title that came with the request stays; just the placeholder gives way to the document's
    // own, and an empty or "undefined" answer leaves the placeholder standing.
    if (platform::Label* title = titleLabel(); title && startsWith(title->text(), kLoadingTitle)) {
        const std::string text = page.stringByEvaluatingJavaScript(ZVBridgeAnswer::documentTitleScript());
        if (!text.empty() && text != "undefined") title->setText(text);
    }
    ZVUtilities::getAppDelegate().removeActivityView(page);
    removeSpinningWheelOnToolbar();
    // The page's history may have changed with this load, so the two arrow buttons are judged
    // again.
    validatePrevForwardButton();
    const auto request = webRequest();
    if (customClassInstance && request) customClassInstance->onViewDidFinishLoad(*request);
    // The address the web view now holds, which can differ from the stored request after a server
    // redirect.
    const std::string url = page.request().url.absoluteString();
    if (isLinkedInPage(url)) {
        for (const platform::PageScript& script : ZVBridgeAnswer::linkedInPageScripts()) page.evaluateJavaScript(script, nullptr);
        if (platform::Label* title = titleLabel()) title->setHidden(true);
    }
    if (isPrintPage(url)) {
        if (platform::Label* title = titleLabel()) title->setHidden(true);
        ZVUtilities::getAppDelegate().removeOverlayView();
        startPrintingOnce(page);
    }
}

void InAppBrowserController::webViewDidFailLoadWithError(platform::WebView& page, const platform::Error& error) {
    ZVLog("InAppBrowser webview error: %s", error.localizedDescription().c_str());
    removeSpinningWheelOnToolbar();
    ZVUtilities::getAppDelegate().removeActivityView(page);
    // Judged by browserUrl, the address last started by loadWebRequest, because the load that
    // failed may not have become the web view's page.
    if (platform::Label* title = titleLabel(); title && !isPrintPage(browserUrl)) {
        title->setHidden(false);
        // The bar over a page that did not come says so, not that it is still coming. A load
        // stopped for the next one (cancelled) leaves the title to that one.
        if (startsWith(title->text(), kLoadingTitle) && error.code != kLoadCancelled) title->setText(kNotLoadedTitle);
    }
    if (isPrintPage(browserUrl)) {
        ZVUtilities::getAppDelegate().removeOverlayView();
        startPrintingOnce(page);
    }
}

// Finish and fail can both report for one print page, and a page can finish more than once. The
// flag lets the first report open the panel and drops the rest, until printPanelClosed or
// loadWebRequest clears it.
void InAppBrowserController::startPrintingOnce(platform::WebView& page) {
    if (isPrinting) return;
    isPrinting = true;
    printWebView(page);
}

void InAppBrowserController::clickedButtonAtIndex(platform::AlertView& alert, long buttonIndex) {
    // Index 1 is "Go Back"; "OK" at index 0 just closes the alert. Alerts with other tags are not
    // this method's concern.
    if (alert.tag() != kOfflineAlertTag || buttonIndex != 1) return;
    auto* nav = navigationController();
    if (nav && nav->viewControllers().size() > 1) back();
}

// ---- navigation --------------------------------------------------------------------------------------

void InAppBrowserController::back() {
    // Leaving may release the last outside reference, and the analytics call at the end still
    // reads this screen's members.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    // The status bar is left as the browser found it by its going (platform::Application::statusBarLook).
    needPopAnimation = true;
    // Has to come before the pop, because it looks for this screen in the navigation stack and
    // does nothing once it is gone.
    realignPrevControllerToobar();
    // Pushed, it goes back on its stack; presented (the home page's full-page ad), it is
    // dismissed: either way its close button and the keys leave it.
    auto* nav = navigationController();
    if (platform::coveringOf(*this) == platform::Covering::Presented) {
        // A second tap while the dismissal is still running is ignored.
        if (!isBeingDismissed()) dismissViewController(true);
    } else if (nav && nav->topViewController() == this) {
        navigateBack();
    }
    // The event (of the screen now shown) is built here, on the main thread, and sent from the
    // high-priority queue.
    sendInAppBrowserAnalytics();
}

void InAppBrowserController::realignPrevControllerToobar() {
    auto* nav = navigationController();
    if (!nav) return;
    // With a stack of root, article and browser the index is 2 and the work goes on; with root and
    // browser it is 1 and the method returns.
    const auto stack = nav->viewControllers();
    const auto at = std::find_if(stack.begin(), stack.end(), [this](const auto& c) { return c.get() == this; });
    // Only a screen below that is not the root of the stack.
    if (at == stack.end() || at - stack.begin() < 2) return;
    if (platform::UserDefaults::standardUserDefaults().integerForKey("supportedOrientationsMask") != 30) return;
    const int orientation = static_cast<int>(platform::Application::shared().statusBarOrientation());
    // The lambda holds the orientation by value and not the screen, so it can still run after the
    // browser has gone, which is likely 0.1 seconds into a pop.
    platform::DispatchQueue::main().asyncAfter(
        0.1, [orientation] { ZVUtilities::getAppDelegate().resetToolBarFrameOnOrientationChange(orientation); });
    ZVUtilities::setInterfaceOrientaion(orientation);
}

void InAppBrowserController::previousPageDidRender() {
    // The browser does not watch for the notification before it comes: nothing to stop observing.
    auto* nav = navigationController();
    ZVLog("INApp:PopVC=%p:stack=%zu", static_cast<const void*>(this), nav ? nav->viewControllers().size() : 0);
    if (nav) nav->popViewControllerAnimated(true);
}

void InAppBrowserController::updateActivityView() {
    // The network activity display belongs to one kind of navigation controller; under any other,
    // or before the web view exists, nothing happens.
    auto* arbor = dynamic_cast<ArborNavigationController*>(navigationController());
    if (arbor && webView) arbor->updateNetworkActivityForWebView(*webView);
}

void InAppBrowserController::goBack() {
    if (webView && webView->canGoBack()) webView->goBack();
}

void InAppBrowserController::goForward() {
    if (webView && webView->canGoForward()) webView->goForward();
}

// Loads the stored request anew instead of reloading the web view's page, and so also restarts the
// time measured for analytics and allows another print.
void InAppBrowserController::refresh() { loadWebRequest(); }

void InAppBrowserController::launchInSafariWithWebRequest() {
    // Hands over the stored request, which a tapped link updates in shouldStartLoad.
    if (const auto request = webRequest()) ZVBridgeRouteTable::openOutside(request->url);
}

bool InAppBrowserController::isNavigationPossible(const std::string& direction) const {
    if (!webView) return false;
    const std::string word = lowercase(direction);
    if (word == "next") return webView->canGoForward();
    if (direction == "back") return webView->canGoBack();
    return false;
}

// ---- bars --------------------------------------------------------------------------------------------

void InAppBrowserController::hideToolBars() {
    // With the 936-high web view at y 44 from the example size of 1024, this moves it to 0 and
    // makes it 936 + 88 = 1024 high, the whole view.
    inAppBrowserTopToolBar->setHidden(true);
    inAppBrowserToolbar->setHidden(true);
    const platform::Rect f = webView->frame();
    webView->setFrame(platform::Rect(0, 0, f.size.width, f.size.height + 88));
}

void InAppBrowserController::hideTopToolBarAlone() {
    inAppBrowserTopToolBar->setHidden(true);
    // The web view moves up into the freed 44 and grows by as much: from 44 and 936 to 0 and 980,
    // which still ends where the bottom bar begins.
    const platform::Rect f = webView->frame();
    webView->setFrame(platform::Rect(f.origin.x, 0, f.size.width, f.size.height + 44));
}

void InAppBrowserController::hideBottomToolBarAlone() {
    inAppBrowserToolbar->setHidden(true);
    // The top edge stays and the height grows downwards: from 44 with 936 to 44 with 980, reaching
    // 1024.
    const platform::Rect f = webView->frame();
    webView->setFrame(platform::Rect(f.origin.x, f.origin.y, f.size.width, f.size.height + 44));
}

void InAppBrowserController::showToolBars() {
    inAppBrowserTopToolBar->setHidden(false);
    inAppBrowserToolbar->setHidden(false);
    // Keeps the height, so it expects a web view still sized for both bars. It does not undo the
    // hide methods, whose added height would remain.
    const platform::Rect f = webView->frame();
    webView->setFrame(platform::Rect(0, 44, f.size.width, f.size.height));
}

void InAppBrowserController::validatePrevForwardButton() {
    if (!webView) return;
    // Called during set-up and after each finished load; either button may not have been built
    // yet.
    if (prevButton) prevButton->setEnabled(webView->canGoBack());
    if (nextButton) nextButton->setEnabled(webView->canGoForward());
}

void InAppBrowserController::setSpinningWheelOnToolbar() {
    if (!inAppBrowserToolbar) return;
    // This is a copy of the bar's list, so the changed list must be set back for the bar to show
    // it. A bar that already ends with the spinner is left alone, since several loads may start
    // before one finishes.
    auto items = inAppBrowserToolbar->items();
    if (!items.empty() && items.back()->tag() == kToolbarSpinnerTag) return;
    // The holder centres the wheel sideways: 6 before it, 20 for the wheel and 6 after make up the
    // 32.
    auto holder = std::make_shared<platform::View>(platform::Rect(0, 0, 32, 20));
    auto indicator = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::White);
    indicator->setFrame(platform::Rect(6, 0, 20, 20));
    indicator->startAnimating();
    holder->addSubview(indicator);
    auto item = std::make_shared<platform::BarButtonItem>(holder);
    item->setTag(kToolbarSpinnerTag);
    items.push_back(item);
    inAppBrowserToolbar->setItems(items);
}

void InAppBrowserController::removeSpinningWheelOnToolbar() {
    if (!inAppBrowserToolbar) return;
    auto items = inAppBrowserToolbar->items();
    // A load can end without having added a spinner, as when it started offline; without the tag
    // check the last real button would be removed instead.
    if (items.empty() || items.back()->tag() != kToolbarSpinnerTag) return;
    items.pop_back();
    inAppBrowserToolbar->setItems(items);
}

void InAppBrowserController::changeOrientation(const platform::Size& size) {
    // The same places as in viewDidLoad, counted from the right edge: at a width of 1024 the
    // buttons start at 924 and 974.
    if (favButton) favButton->setFrame(platform::Rect(size.width - 100, 0, 50, 44));
    if (shareButton) shareButton->setFrame(platform::Rect(size.width - 50, 0, 50, 44));
    if (customClassInstance) customClassInstance->didOrientationChanged(size);
}

void InAppBrowserController::willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                                              double duration) {
    ZVViewController::willRotateToInterfaceOrientation(orientation, duration);
    // The size is asked for the orientation to come, so the buttons and the customizer are laid
    // out for the new width at the start of the turn.
    changeOrientation(ZVUtilities::screenSizeWithoutStatusBar(static_cast<int>(orientation)));
}

unsigned InAppBrowserController::supportedInterfaceOrientations() const { return platform::InterfaceOrientationMaskAll; }

// ---- favourites --------------------------------------------------------------------------------------

void InAppBrowserController::addFav() {
    if (!favButton || !favItemId) return;
    if (isItemFavourited) {
        // The removal goes through a command address, with the id encoded down to letters and
        // digits so that it stays one value: "a&b" is sent as "a%26b".
        favButton->setImage(platform::Image::named("fav.png"));
        // The handler reads the item id only; there is no page to answer.
        deleteFavoritesWithRequest(platform::UrlRequest::withString("http://appsurl/fav/delete?item_id=" +
                                                                     platform::addingPercentEncoding(*favItemId, platform::CharacterSet::alphanumerics())),
                                   nullptr);
    } else {
        favButton->setImage(platform::Image::named("fav_active.png"));
        addMultipleItemsToFavourites(*favItemId, std::nullopt, std::nullopt, nullptr);
    }
    // Read back from the stored list instead of being flipped, so that the next tap acts on what
    // is stored.
    isItemFavourited = isFavItem();
}

bool InAppBrowserController::isFavItem() const {
    if (!favItemId) return false;
    const auto list = getFavItemsList();
    // No list at all counts as not a favourite.
    if (!list) return false;
    return isArticlePresentInArrayWithItemId(*favItemId, *list);
}

// ---- printing ----------------------------------------------------------------------------------------

void InAppBrowserController::printWebView(platform::WebView& page) {
    platform::WebView::PrintJob job;
    // Named after the page, as a person knows it: its title, else the last part of its address
    // (the address itself is no file name a file printer could write).
    std::string title = page.stringByEvaluatingJavaScript(ZVBridgeAnswer::documentTitleScript());
    // The search for a character that is not blank fails for an empty title as well as for one of
    // spaces, so both take the fallback. A path of "/news/42" then gives "42", and a bare "/"
    // gives the host, or an empty name if there is none.
    if (title == "undefined" || title.find_first_not_of(" \t\r\n") == std::string::npos) {
        const platform::Url& url = page.request().url;
        title = url.lastPathComponent();
        if (title.empty() || title == "/") title = url.host().value_or("");
    }
    job.jobName = title;
    job.portrait = true;
    job.contentInset = 30;
    job.headerHeight = 30;
    job.footerHeight = 30;
    job.showsPageRange = false;
    // The job can outlast the browser, so the callback holds it weakly. A failure is reported
    // before the browser is looked up, and so is told even when the screen has gone.
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    page.print(job, [weakSelf](bool, const std::optional<platform::Error>& failure) {
        // A job that failed after the panel closed (a file that cannot be written, a printer
        // that refuses) is told with the engine's reason.
        if (failure)
            ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVSystemFailure::PrintFailed, failure->localizedDescription()), nullptr,
                                      0, std::string("OK"));
        auto self = std::dynamic_pointer_cast<InAppBrowserController>(weakSelf.lock());
        if (!self) return;
        if (platform::Label* title = self->titleLabel()) title->setHidden(true);
        // The panel may close within the page's own load report: the page is left on the next
        // turn, once that report has returned.
        platform::DispatchQueue::main().async([weakSelf] {
            // Looked up once more, because the browser may have been closed between the callback
            // and this turn.
            if (auto browser = std::dynamic_pointer_cast<InAppBrowserController>(weakSelf.lock())) browser->printPanelClosed();
        });
    });
}

void InAppBrowserController::printPanelClosed() {
    // A printable page is opened to be printed, not read: printed or not, the reader returns to
    // where it was, the page before it in the browser or else the screen that opened the browser.
    // A printable page loaded again later prints again.
    isPrinting = false;
    // With history, the web view steps back and the browser stays open; a print page that was the
    // first one leaves the browser itself.
    if (webView && webView->canGoBack()) goBack();
    else back();
}

// ---- analytics ---------------------------------------------------------------------------------------

void InAppBrowserController::sendInAppBrowserAnalytics() {
    // Without an event nothing is sent; createInappBrowserEventDict gives none when the article
    // screen on top has no data for its current item.
    auto event = createInappBrowserEventDict();
    if (!event) return;
    // The finished event is moved into the task, which therefore needs nothing from this screen
    // and can run after it has been destroyed.
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([event = std::move(*event)]() mutable {
        if (AnalyticDelegate* sender = ZVAnalyticsFactory::sharedInstance().getAnalyticSender())
            sender->sendInAppBrowserEvent(event);
    });
}

std::optional<Json> InAppBrowserController::createInappBrowserEventDict() const {
    std::optional<Json> article;
    auto nav = ZVUtilities::getAppDelegate().navController();
    auto* visible = nav ? dynamic_cast<ZVArticleViewController*>(nav->topViewController()) : nullptr;
    // Another kind of screen on top is no obstacle: the event is then built without the article
    // fields. An article screen without article data drops the whole event.
    if (visible) {
        article = visible->getArticleJSONForItemId(visible->getCurrentArticleItemId());
        if (!article) return std::nullopt;
    }
    Json event = ZVDataSource::getAnalyticsDataDict();
    // The fields below need an object to be written into, so anything else is replaced by an empty
    // one.
    if (!event.is_object()) event = Json::object();
    event["ZelvoEventStartTime"] = startInAppBrowserTime;
    event["ZelvoEventTimeSpent"] = ZVUtilities::timeSpentOnEvent(startInAppBrowserTime);
    event["ZelvoEventInAppBrowserURL"] = browserUrl;
    if (article && article->is_object()) {
        const std::pair<const char*, const char*> keys[] = {{"item_id", "ZelvoEventArticleId"},
                                                            {"category_id", "ZelvoEventCategoryId"},
                                                            {"category_title", "ZelvoEventCategoryTitle"},
                                                            {"item_title", "ZelvoEventArticleTitle"}};
        // A field the article lacks leaves no entry in the event, instead of an empty one.
        for (const auto& [from, to] : keys)
            if (article->contains(from)) event[to] = (*article)[from];
    }
    const Json params = ZVDataSource::sharedInstance().actionValueParams;
    if (params.is_object()) {
        for (const auto& [name, value] : params.items()) {
            // A value that is not text is treated as empty, so it can enter the event just by a
            // "custom." name.
            const std::string text = value.is_string() ? value.get<std::string>() : "";
            if (contains(text, "default.")) {
                for (const std::string& key : ZVDataSource::returnDefaultKeys()) {
                    // Moves a default field to the name the parameter gives it. With a parameter
                    // "section" set to "default.area" and "area" among the default keys,
                    // event["area"] becomes event["section"] and "area" is erased. A second
                    // parameter asking for the same default finds it gone and adds nothing.
                    if (text != "default." + key || !event.contains(key)) continue;
                    event[name] = event[key];
                    event.erase(key);
                }
            } else if (contains(name, "custom.")) {
                event[name] = value;
            }
        }
    }
    return event;
}

// Gives the close button of the custom top bar while that bar is shown, or null when the bar is
// absent, hidden or has no view with that tag. The bar keeps ownership, so the pointer should not
// be stored.
platform::View* InAppBrowserController::ownWayBackControl() {
    if (!topToolbarViewBrowser || topToolbarViewBrowser->isHidden()) return nullptr;
    return topToolbarViewBrowser->viewWithTag(BrowserCustomizationInterface::kCloseButtonTag);
}
