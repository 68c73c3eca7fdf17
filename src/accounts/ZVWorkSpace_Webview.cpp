/*
 * Shows one web page full screen, with its own slide in and out in place of the navigation
 * controller's animation. loadRequest puts up the waiting overlay, makes sure the view exists and
 * starts the load; the web view's finish and failure callbacks take the overlay down again. The
 * overlay belongs to the app's window, not to this view, so leaving the page has to remove it too.
 * The navigation bar and the banner are hidden while the page is up, the bar from viewWillAppear
 * and the banner from viewDidLoad.
 */
#include "accounts/ZVWorkSpace_Webview.h"

#include "accounts/ZLZelvoViewerMenuController.h"
#include "appshell/ZVMainWindow.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "screens/ZVCustomWebPage.h"
#include "templates/ZVLinkRule.h"

namespace {

constexpr const char* kAnimationName = "AnimatePresent";

Zelvo_IPadAppDelegate& workspaceAppDelegate() { return Zelvo_IPadAppDelegate::sharedInstance(); }

void setBannerHidden(bool hidden) {
    if (auto banner = workspaceAppDelegate().getBannerAdPlaceHolderView()) banner->setHidden(hidden);
}

// Runs until no view with the tag is left. Each pass takes one off the window, which is what ends
// the loop.
void removeWaitingOverlay() {
    auto window = workspaceAppDelegate().window();
    if (!window) return;
    while (auto overlay = window->viewWithTagShared(ZVWorkSpace_Webview::kWaitingOverlayTag)) overlay->removeFromSuperview();
}

}  // namespace

ZVWorkSpace_Webview::ZVWorkSpace_Webview(std::string nibName) : platform::ViewController(std::move(nibName)) {}

ZVWorkSpace_Webview::~ZVWorkSpace_Webview() {
    *alive_ = false;
    // The web view is a shared pointer that others may hold longer than this object, so it must
    // not keep a pointer to it. A delegate set by someone else is left alone.
    if (webview && webview->delegate() == this) {
        webview->setDelegate(nullptr);
        webview->stopLoading();
    }
}

// Only y varies: 0 is the shown position, and the screen height puts the page just below the
// visible area. The width and height stay those of the screen.
platform::Rect ZVWorkSpace_Webview::pageFrame(double y) const {
    // The page fills the screen of the device it runs on.
    const platform::Size screen = ZVUtilities::screenSize();
    return platform::Rect(0, y, screen.width, screen.height);
}

void ZVWorkSpace_Webview::loadView() {
    // An empty nib name and a file that fails to load take the same path: a plain view with the
    // web view filling it and a button made in code.
    auto file = nibName().empty() ? std::nullopt : platform::InterfaceFile::load(nibName());
    std::shared_ptr<platform::View> area;
    if (file) {
        setView(file->view);
        area = file->outlet<platform::View>("webview");
        backButton = file->outlet<platform::Button>("backButton");
    } else {
        setView(std::make_shared<platform::View>(pageFrame(0)));
    }
    // The root view has to be set by now, because without a placeholder the frame comes from its
    // bounds.
    const platform::Rect webFrame = area ? area->frame() : view().bounds();
    webview = platform::WebView::create(webFrame);
    if (area) {
        webview->setAutoresizingMask(area->autoresizingMask());
        // The placeholder only lends its frame, resizing mask and place in the view order. The web
        // view goes in while the placeholder is still there to mark the spot, and only then is it
        // removed.
        area->superview()->insertSubviewBelow(webview, area.get());
        area->removeFromSuperview();
    } else {
        webview->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
        view().addSubview(webview);
    }
    webview->setDelegate(this);
    // Also covers an interface file that has no "backButton" outlet, so there is a way to leave in
    // either case.
    if (!backButton) {
        backButton = std::make_shared<platform::Button>(platform::Rect(10, 24, 80, 36), platform::ButtonType::System);
        backButton->setTitle("Back");
        view().addSubview(backButton);
    }
    // The button can be held elsewhere and outlive this controller. The weak pointer expires with
    // alive_, and the action then does nothing instead of using a dead `this`.
    std::weak_ptr<bool> alive = alive_;
    backButton->addAction([this, alive](platform::Control&) {
        if (!alive.expired()) back();
    }, platform::ControlEventTouchUpInside);
}

// view() is called for its effect: it loads the view, and loadView creates the web view. This lets
// loadRequest be called before the page has been shown.
void ZVWorkSpace_Webview::ensureWebView() {
    if (!webview) view();
}

void ZVWorkSpace_Webview::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    removeToolBarWebViewFromNavController();
    // The start position is set outside the animation block and the end position inside it, so
    // only the move up is animated. On a screen 1024 high, y goes from 1024 to 0 in 0.2 seconds.
    view().setFrame(pageFrame(pageFrame(0).size.height));
    platform::View::beginAnimations(kAnimationName);
    platform::View::setAnimationDuration(0.2);
    platform::View::setAnimationCurve(platform::AnimationCurve::EaseOut);
    platform::View::setAnimationDelegate(this);
    view().setFrame(pageFrame(0));
    platform::View::commitAnimations();
}

void ZVWorkSpace_Webview::removeToolBarWebViewFromNavController() {
    if (auto* nav = navigationController(); nav && nav->isViewLoaded()) {
        // The pages are collected first and removed afterwards, so the list of subviews does not
        // change while it is being walked.
        std::vector<std::shared_ptr<platform::View>> pages;
        for (const auto& subview : nav->view().subviews())
            if (dynamic_cast<ZVCustomWebPage*>(subview.get())) pages.push_back(subview);
        for (const auto& page : pages) page->removeFromSuperview();
    }
    setBannerHidden(true);
}

void ZVWorkSpace_Webview::viewWillAppear(bool animated) {
    platform::ViewController::viewWillAppear(animated);
    if (auto* nav = navigationController()) {
        // Read before the bar is hidden on the next line; the other way round the old state would
        // be lost and viewWillDisappear could not restore it.
        barWasHidden_ = nav->isNavigationBarHidden();
        nav->setNavigationBarHidden(true, false);
    }
}

void ZVWorkSpace_Webview::viewWillDisappear(bool animated) {
    platform::ViewController::viewWillDisappear(animated);
    // The screens below never had a bar: it comes back only where it was before.
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(barWasHidden_, false);
    ZLZelvoViewerMenuController::sharedController().addMenuView_iPhone();
    const platform::Rect below = pageFrame(pageFrame(0).size.height);
    platform::View::beginAnimations(kAnimationName);
    platform::View::setAnimationDuration(0.6);
    platform::View::setAnimationCurve(platform::AnimationCurve::EaseOut);
    platform::View::setAnimationDelegate(this);
    view().setFrame(below);
    platform::View::commitAnimations();
}

void ZVWorkSpace_Webview::viewDidDisappear(bool animated) {
    platform::ViewController::viewDidDisappear(animated);
    // Puts the view at the end position of the slide whether or not the animation ran through. The
    // check keeps a view that is not loaded from being loaded just for this.
    if (isViewLoaded()) view().setFrame(pageFrame(pageFrame(0).size.height));
}

void ZVWorkSpace_Webview::viewDidUnload() {
    if (webview) webview->setDelegate(nullptr);
    webview.reset();
}

void ZVWorkSpace_Webview::startActivityIndicatorAnimation() {
    auto window = workspaceAppDelegate().window();
    // At most one overlay is added: a second load while the first is running keeps the one already
    // on the window.
    if (!window || window->viewWithTag(kWaitingOverlayTag)) return;
    const platform::Size screen = ZVUtilities::screenSize();
    auto overlay = std::make_shared<platform::View>(
        platform::Rect((screen.width - 100) / 2, (screen.height - 100) / 2, 100, 100));
    // The tag is the only link to the overlay, since no pointer is kept. Both the check above and
    // the removal find it by this number.
    overlay->setTag(kWaitingOverlayTag);
    overlay->setCornerRadius(12);
    overlay->setBackgroundColor(platform::Color::blackColor());
    overlay->setAlpha(0.5);
    auto spinner = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::WhiteLarge);
    spinner->setFrame(platform::Rect(0, 0, 100, 100));
    spinner->startAnimating();
    overlay->addSubview(spinner);
    window->addSubview(overlay);
}

void ZVWorkSpace_Webview::stopActivityIndicatorAnimation() { removeWaitingOverlay(); }

void ZVWorkSpace_Webview::loadRequest(const std::string& url) {
    startActivityIndicatorAnimation();
    ensureWebView();
    // Only the command word taken from the address is logged, not the whole address.
    ZVLog("[VIEWER_MENU] page %s", platform::WebView::commandWordOf(platform::Url(url)).c_str());
    webview->loadRequest(platform::UrlRequest(platform::Url(url)));
}

void ZVWorkSpace_Webview::back() {
    // A load may still be running when the user leaves, and popping the page would not take the
    // overlay off the window.
    stopActivityIndicatorAnimation();
    // The pop itself is not animated because viewWillDisappear runs the slide down.
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(false);
    setBannerHidden(false);
}

bool ZVWorkSpace_Webview::shouldStartLoad(platform::WebView& page, const platform::UrlRequest& request,
                                          platform::NavigationType navigationType) {
    // The link rule's answer decides whether the web view goes on with this load.
    return ZVLinkRule::follow(page, request, navigationType);
}

void ZVWorkSpace_Webview::didFinishLoad(platform::WebView&) { stopActivityIndicatorAnimation(); }

void ZVWorkSpace_Webview::didFailLoad(platform::WebView&, const platform::Error& error) {
    ZVLog("[VIEWER_MENU] the page failed to load: %s (%ld)", error.domain.c_str(), error.code);
    stopActivityIndicatorAnimation();
}
