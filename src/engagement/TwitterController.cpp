/*
 * Shows the sign-in page in a web view and follows its loads to notice the end of the sign-in.
 * shouldStartLoad only marks that the callback address was requested; webViewDidFinishLoad acts on
 * the mark, telling the opener and then closing. The cancel button takes the other way out,
 * through cancel.
 */
#include "engagement/TwitterController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVUtilities.h"
#include "platform/ui/WebView.h"
#include "templates/ZVLinkRule.h"

TwitterController::TwitterController(std::string nibName) : ZVViewController(std::move(nibName)) {}

TwitterController::~TwitterController() {
    controllerDelegate.reset();
    // The web view was given a plain pointer to this controller, so the pointer is taken back
    // before the controller goes.
    if (webView) webView->setDelegate(nullptr);
}

void TwitterController::loadView() {
    webView = zvLoadSignInPageView(*this, nibName());
    webView->setDelegate(this);
}

void TwitterController::viewWillAppear(bool animated) {
    ZVViewController::viewWillAppear(animated);
    // The bar's button holds only a weak reference, so it does not keep the controller alive, and
    // a press after its end does nothing.
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    zvShowSignInPageBar(*this, "Twitter", [weak] {
        if (auto self = std::dynamic_pointer_cast<TwitterController>(weak.lock())) self->cancel();
    });
}

bool TwitterController::shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const {
    return zvPostingScreenAllowsOrientation(orientation);
}

bool TwitterController::shouldStartLoad(platform::WebView& page, const platform::UrlRequest& request,
                                        platform::NavigationType navigationType) {
    // No command, and each link by the one link rule: the sign-in page browses.
    if (!ZVLinkRule::follow(*this, page, request, navigationType, ZVLinkPlace::Browse)) return false;
    // Both words must occur in the same address. The load still goes ahead, and closing waits
    // until it has finished.
    const std::string& url = request.url.absoluteString();
    if (url.find("oauth_token") != std::string::npos && url.find("oauth_verifier") != std::string::npos)
        mIsNeedToExit = true;
    return true;
}

void TwitterController::webViewDidStartLoad(platform::WebView& page) {
    ZVUtilities::getAppDelegate().setActivityViewForView(page);
}

void TwitterController::webViewDidFailLoadWithError(platform::WebView& page, const platform::Error&) {
    ZVUtilities::getAppDelegate().removeActivityView(page);
}

void TwitterController::webViewDidFinishLoad(platform::WebView& page) {
    // The page stays alive while its opener posts and it closes.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    if (mIsNeedToExit) {
        // Cleared before the opener is called, so a further finished load does not report the
        // sign-in twice.
        mIsNeedToExit = false;
        if (auto opener = controllerDelegate.lock()) opener->controllerDidTweetSucessfully(this);
        dismissViewController(true);
    }
    ZVUtilities::getAppDelegate().removeActivityView(page);
}

void TwitterController::cancel() {
    // Holds the controller through the opener's call and the dismissal, either of which could drop
    // the last other reference.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    if (auto opener = controllerDelegate.lock()) opener->modelWillCancel();
    dismissViewController(true);
}
