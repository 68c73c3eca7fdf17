/*
 * Shows one web request under a navigation bar with a Cancel button. The web view is made in
 * viewDidLoad and the opener supplies the request; loadWebRequest does nothing until both are
 * there. Navigation then passes through shouldStartLoad, where the shared link rule decides first
 * and a tapped link may go to a new screen instead. The start and end of a load put up and take
 * down the activity view, and a finished load is also reported to the delegate.
 */
#include "screens/ZVGeneralViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVUtilities.h"
#include "platform/MainLoop.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"
#include "screens/ZVScreenFactory.h"
#include "templates/ZVLinkRule.h"

namespace zvgeneral {

// A screen that already has a web view keeps it, but the bar button is replaced on every call. The
// button holds the cancel closure and the screen's navigation item holds the button, so a closure
// that captured the screen strongly would keep it alive for ever.
void addWebViewAndCancelButton(ZVViewController& screen, std::function<void()> cancel) {
    if (!screen.webView) {
        screen.webView = platform::WebView::create(screen.view().bounds());
        screen.webView->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth |
                                            platform::ViewAutoresizingFlexibleHeight);
        screen.webView->setDelegate(&screen);
        screen.view().addSubview(screen.webView);
    }
    screen.navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(
        platform::BarButtonSystemItem::Cancel, [cancel = std::move(cancel)](platform::BarButtonItem&) { cancel(); }));
}

// The delegate and the listener are one object seen through two types. The screen is captured by
// reference, which relies on this call waiting for the main thread to finish.
void tellDelegatePageLoaded(ZVViewController& screen, ZVViewController* delegate) {
    auto* listener = dynamic_cast<ZVSettingsPageLoadDelegate*>(delegate);
    if (!listener) return;
    platform::runOnMainAndWait([delegate, listener, &screen] {
        ZVViewController::tellOpener(delegate, [&](ZVViewController&) { listener->settingsPageDidFinishLoadWithController(&screen); });
    });
}

}  // namespace zvgeneral

ZVGeneralViewController::~ZVGeneralViewController() { mDelegate.reset(); }

// The lock ends with this call, so the returned pointer does not keep the delegate alive. It is
// null once the delegate is gone.
ZVViewController* ZVGeneralViewController::delegate() const {
    return dynamic_cast<ZVViewController*>(mDelegate.lock().get());
}

void ZVGeneralViewController::setDelegate(ZVViewController* delegate) {
    mDelegate = delegate ? delegate->weak_from_this() : std::weak_ptr<platform::ViewController>();
}

void ZVGeneralViewController::viewDidLoad() {
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    zvgeneral::addWebViewAndCancelButton(*this, [weakSelf] {
        if (auto self = std::dynamic_pointer_cast<ZVGeneralViewController>(weakSelf.lock())) self->cancel();
    });
    ZVViewController::viewDidLoad();
}

void ZVGeneralViewController::viewWillAppear(bool animated) {
    ZVViewController::viewWillAppear(animated);
    // Cancel sits in this bar, so a hidden bar would leave no button to close the screen.
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false);
}

void ZVGeneralViewController::cancel() { dismissViewController(true); }

void ZVGeneralViewController::loadWebRequest() {
    const auto request = webRequest();
    if (!request || !webView) return;
    // Holds the screen until loadRequest returns, should a callback during the call drop its last
    // owner.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    webView->loadRequest(*request);
}

bool ZVGeneralViewController::shouldStartLoad(platform::WebView& page, const platform::UrlRequest& request,
                                              platform::NavigationType navigationType) {
    // Deep links, mail, the store and what no program opens by the one link rule; a web page
    // loads here, or in a new general screen when this one opens its links so.
    if (!ZVLinkRule::follow(*this, page, request, navigationType, ZVLinkPlace::Browse)) return false;
    // Redirects and loads started by code stay here even with the flag on. The new screen is not
    // given the flag here.
    if (navigationType != platform::NavigationType::LinkClicked || !mOpenLinkInNewVC) return true;
    auto next = ZVScreenFactory::screenOfKind(ZVScreenKind::General);
    if (!next) return false;
    next->setWebRequest(request);
    if (auto* nav = navigationController()) nav->pushViewController(next, true);
    else next->view();
    // Comes after the view is set up, because loadWebRequest returns at once without a web view.
    next->loadWebRequest();
    return false;
}

void ZVGeneralViewController::webViewDidStartLoad(platform::WebView& page) {
    ZVUtilities::getAppDelegate().setActivityViewForView(page);
}

void ZVGeneralViewController::webViewDidFinishLoad(platform::WebView& page) {
    // The delegate may let go of this screen when told, so it is held to the end of the call.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    ZVUtilities::getAppDelegate().removeActivityView(page);
    zvgeneral::tellDelegatePageLoaded(*this, delegate());
}

void ZVGeneralViewController::webViewDidFailLoadWithError(platform::WebView& page, const platform::Error&) {
    ZVUtilities::getAppDelegate().removeActivityView(page);
}
