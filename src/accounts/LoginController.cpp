/*
 * Runs a modal web sign-in and reports its outcome to the screen that opened it. Each permitted
 * address is checked as its load starts, and a match only raises a flag; the closing waits for the
 * finished load. Both ways out, finishing and cancelling, tell the opener first and dismiss the
 * page afterwards.
 */
#include "accounts/LoginController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVConstants.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "templates/ZVPostingScreens.h"
#include "templates/ZVLinkRule.h"

namespace {

// The opener, when it takes the sign-in page's messages.
ZVPostingDelegate* postingDelegateOf(platform::ViewController* screen) { return dynamic_cast<ZVPostingDelegate*>(screen); }

}  // namespace

LoginController::LoginController(std::string nibName) : platform::ViewController(std::move(nibName)) {}

LoginController::~LoginController() {
    // The web view is shared and can outlive this controller, so its raw delegate pointer is
    // cleared here.
    if (mTempWebView) mTempWebView->setDelegate(nullptr);
}

bool LoginController::isSignInEndURL(const platform::Url& url) {
    const std::string logoutHost = ZVSocialLogoutHost.value();
    // With no host configured this test is skipped; otherwise "/logout.php" on any site would end
    // the sign-in.
    if (!logoutHost.empty() && url.absoluteString().find(logoutHost + "/logout.php") != std::string::npos) return true;
    const std::string query = url.query().value_or("");
    size_t start = 0;
    // For "a=1&code=x" the first pass reads "a=1" and moves start to 4, the second reads "code=x"
    // and matches. An empty query gets one pass with an empty pair, then start exceeds the size
    // and the loop ends.
    while (start <= query.size()) {
        const size_t end = std::min(query.find('&', start), query.size());
        const std::string pair = query.substr(start, end - start);
        // The whole name is compared, so "zipcode=1" fails, while a bare "code" without "="
        // passes.
        if (pair.substr(0, pair.find('=')) == "code") return true;
        start = end + 1;
    }
    return false;
}

void LoginController::loadView() {
    mTempWebView = zvLoadSignInPageView(*this, nibName());
    mTempWebView->setDelegate(this);
}

void LoginController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    isNeedToDismiss = false;
    setTitle(ZVLocalizedString("Login"));
}

void LoginController::viewWillAppear(bool animated) {
    platform::ViewController::viewWillAppear(animated);
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    // The bar's callback holds the page weakly, so it does nothing once the page is gone.
    zvShowSignInPageBar(*this, "Login", [weak] {
        if (auto self = std::dynamic_pointer_cast<LoginController>(weak.lock())) self->cancel();
    });
}

bool LoginController::shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const {
    return zvPostingScreenAllowsOrientation(orientation);
}

bool LoginController::shouldStartLoad(platform::WebView& page, const platform::UrlRequest& request,
                                      platform::NavigationType navigationType) {
    // No command, and each link by the one link rule: the sign-in page browses.
    if (!ZVLinkRule::follow(page, request, navigationType)) return false;
    // Reached only for addresses the link rule lets through, so a refused address never ends the
    // sign-in.
    if (isSignInEndURL(request.url)) mIsNeedToExit = true;
    return true;
}

void LoginController::didStartLoad(platform::WebView& page) { ZVUtilities::getAppDelegate().setActivityViewForView(page); }

void LoginController::didFailLoad(platform::WebView& page, const platform::Error&) {
    ZVUtilities::getAppDelegate().removeActivityView(page);
}

void LoginController::didFinishLoad(platform::WebView& page) {
    ZVUtilities::getAppDelegate().removeActivityView(page);
    if (!mIsNeedToExit) return;
    // Cleared before the opener is told, so a further finished load does not report the same
    // sign-in twice.
    mIsNeedToExit = false;
    // The page stays alive while its opener goes on and it closes.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    // An opener that is null or takes no posting messages is skipped, and the page still closes.
    if (auto* opener = postingDelegateOf(mDelegate)) opener->refreshPage();
    dismissViewController(true);
}

void LoginController::cancel() {
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    if (auto* opener = postingDelegateOf(mDelegate)) opener->modelWillCancel();
    dismissViewController(true);
}
