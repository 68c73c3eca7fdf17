/*
 * A navigation controller that keeps the section menu in step with its stack. Pushes, pops and
 * replaced stacks end in or schedule updateSectionViewController, except for the two "default"
 * variants, which go straight to the base class. It also presents the sign-in screens and answers
 * the alerts that lead to them, moves a single activity wheel between host views, and loads the
 * header image. That download runs on a background queue and comes back to the main thread, where
 * it is applied only if its link is still the current one.
 */
#include "appshell/ArborNavigationController.h"

#include "accounts/LoginController.h"
#include "accounts/LoginViewController.h"
#include "appshell/ZVCustomActivityView.h"
#include "appshell/ZVScreenMessages.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVEndpoints.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "networking/ZVDownloadGate.h"
#include "platform/DispatchQueue.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ui/Application.h"
#include "screens/ZVSectionViewController.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVViewController.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Gives no value both for a screen that is not a ZVViewController and for one that has no request
// yet, so callers treat the two alike.
std::optional<std::string> webRequestURL(const platform::ViewController* vc) {
    auto* owner = dynamic_cast<const ZVViewController*>(vc);
    if (!owner) return std::nullopt;
    auto request = owner->webRequest();
    if (!request) return std::nullopt;
    return request->url.absoluteString();
}

// A screen without an address never counts as a swipe screen; the menu's list is asked only when
// there is one.
bool isSwipeNavigationScreen(const ZVSectionViewController& menu, const platform::ViewController* vc) {
    auto url = webRequestURL(vc);
    return url && menu.isURLPresentInSwapNavURLList(*url);
}

// Tolerates null entries and keeps the order from root to top, for example "(A, nil, B)". An empty
// stack gives "()".
std::string describeStack(const std::vector<std::shared_ptr<platform::ViewController>>& stack) {
    std::string text = "(";
    for (size_t i = 0; i < stack.size(); ++i) {
        if (i) text += ", ";
        text += stack[i] ? stack[i]->className() : "nil";
    }
    return text + ")";
}

// The platform's sign-in page for this app.
platform::UrlRequest platformLoginRequest() {
    return platform::UrlRequest::withString(ZVEndpoints::current().login());
}

}  // namespace

ArborNavigationController::ArborNavigationController(std::shared_ptr<platform::ViewController> rootViewController)
    : platform::NavigationController(std::move(rootViewController)) {}

ArborNavigationController::~ArborNavigationController() {
    appDelegate = nullptr;
    viewControllerDelegate = nullptr;
}

// ---- fields ----------------------------------------------------------------------------------

std::shared_ptr<ZVCustomActivityView> ArborNavigationController::mDimSpinningWheelView() const { return locked(mDimSpinningWheelView_); }
void ArborNavigationController::setMDimSpinningWheelView(std::shared_ptr<ZVCustomActivityView> view) {
    setLocked(mDimSpinningWheelView_, std::move(view));
}
std::string ArborNavigationController::headerlink() const { return locked(mHeaderlink); }
std::string ArborNavigationController::headercolor() const { return locked(mHeadercolor); }
void ArborNavigationController::setHeadercolor(std::string value) { setLocked(mHeadercolor, std::move(value)); }
std::string ArborNavigationController::headertextcolor() const { return locked(mHeadertextcolor); }
void ArborNavigationController::setHeadertextcolor(std::string value) { setLocked(mHeadertextcolor, std::move(value)); }
std::string ArborNavigationController::headerTitle() const { return locked(mHeaderTitle); }
void ArborNavigationController::setHeaderTitle(std::string value) { setLocked(mHeaderTitle, std::move(value)); }
std::string ArborNavigationController::headerImageData() const { return locked(mHeaderImageData); }
void ArborNavigationController::setHeaderImageData(std::string value) { setLocked(mHeaderImageData, std::move(value)); }

// ---- stack -----------------------------------------------------------------------------------

void ArborNavigationController::pushViewController(const std::shared_ptr<platform::ViewController>& vc, bool animated,
                                                   Completion completion) {
    // Has to come before the push: afterwards topViewController() would be the new screen, and the
    // player of the covered one would stay.
    if (auto* player = dynamic_cast<ZVMoviePlayerOwner*>(topViewController())) player->removeMoviePlayer();
    platform::NavigationController::pushViewController(vc, animated, std::move(completion));

    auto menu = ZVUtilities::getAppDelegate().sectionViewController();
    // Only screens on the menu's swipe list become its current one. For others the menu keeps the
    // screen it had.
    if (menu && isSwipeNavigationScreen(*menu, vc.get())) menu->setCurrentViewController(vc);
    updateSectionViewController();

    const auto* screen = dynamic_cast<const ZVViewController*>(vc.get());
    // A controller that is not a ZVViewController is treated as a template screen, so it falls
    // under the plain case below.
    const ZVScreenKind kind = screen ? screen->screenKind() : ZVScreenKind::Template;
    const bool homeOrList = kind == ZVScreenKind::Home || kind == ZVScreenKind::Articles;
    // The section menu is closed on both paths; the difference is the click count. It is reset for
    // a home or article list screen, or when the menu is open at the time of the push. A template
    // screen pushed with the menu closed leaves the count as it was.
    if (!homeOrList && !(menu && menu->isOpen())) {
        zvscreens::closeSectionMenuAnimated(true);
        return;
    }
    ZVDataSourceManager::sharedInstance().resetClickCount();
    zvscreens::closeSectionMenuAnimated(true);
}

std::shared_ptr<platform::ViewController> ArborNavigationController::popViewControllerAnimated(bool animated,
                                                                                               Completion completion) {
    std::weak_ptr<const int> alive = mAlive;
    // Posted rather than called, so that the menu is updated in a later turn of the main loop,
    // when the pop below has already changed the stack. The weak pointer covers the case that this
    // controller is gone by then.
    platform::MainLoop::main().post([this, alive] {
        if (alive.lock()) updateSectionViewController();
    });
    return platform::NavigationController::popViewControllerAnimated(animated, std::move(completion));
}

std::vector<std::shared_ptr<platform::ViewController>> ArborNavigationController::popToRootViewControllerAnimated(
    bool animated, Completion completion) {
    std::weak_ptr<const int> alive = mAlive;
    // The same delayed update as in popViewControllerAnimated: the menu should see the stack with
    // only the root left.
    platform::MainLoop::main().post([this, alive] {
        if (alive.lock()) updateSectionViewController();
    });
    return platform::NavigationController::popToRootViewControllerAnimated(animated, std::move(completion));
}

std::vector<std::shared_ptr<platform::ViewController>> ArborNavigationController::popToViewController(
    const platform::ViewController* vc, bool animated, Completion completion) {
    auto& delegate = ZVUtilities::getAppDelegate();
    if (auto menu = delegate.sectionViewController()) {
        const auto& stack = viewControllers();
        // The caller passes a raw pointer but the menu takes a shared one, so the owner is looked
        // up in the stack. A target that is not in the stack gives null, which clears the menu's
        // current screen. This must happen before the pop changes the stack.
        auto it = std::find_if(stack.begin(), stack.end(), [vc](const auto& s) { return s.get() == vc; });
        menu->setCurrentViewController(it != stack.end() ? *it : nullptr);
        updateSectionViewController();
    }
    // A flag for one pop: it is reset here before the base class animates the pop in its own way.
    // The next call takes the layer transition again unless the flag is set anew.
    if (delegate.popControllerAnimation()) {
        delegate.setPopControllerAnimation(false);
        return platform::NavigationController::popToViewController(vc, animated, std::move(completion));
    }
    std::vector<std::shared_ptr<platform::ViewController>> popped;
    if (animated) {
        const platform::LayerAnimation transition = setupTransition();
        // The transition is put on the layer before the stack changes, so that it covers the swap
        // of screens made by the unanimated pop that follows. With no subviews the pop simply
        // happens without it.
        if (!view().subviews().empty()) view().subviews().front()->addAnimation(transition, "someAnimation");
        popWithoutAnimation(vc, std::move(completion), popped);
        finishTransition();
    } else {
        popWithoutAnimation(vc, std::move(completion), popped);
    }
    return popped;
}

// Leaves out the menu update, the one-time flag and the layer transition of popToViewController.
std::vector<std::shared_ptr<platform::ViewController>> ArborNavigationController::popToViewController_Default(
    const platform::ViewController* vc, bool animated) {
    return platform::NavigationController::popToViewController(vc, animated);
}

// Calls the base class by name, because popToViewController on this object would run the override
// again. The removed screens go back through `popped`.
void ArborNavigationController::popWithoutAnimation(const platform::ViewController* vc, Completion completion,
                                                    std::vector<std::shared_ptr<platform::ViewController>>& popped) {
    popped = platform::NavigationController::popToViewController(vc, false, std::move(completion));
}

void ArborNavigationController::setViewControllers(std::vector<std::shared_ptr<platform::ViewController>> controllers,
                                                   bool animated, Completion completion) {
    platform::NavigationController::setViewControllers(std::move(controllers), animated, std::move(completion));
    // Logs the stack as the base class now holds it; `controllers` was moved from in the line
    // above and can no longer be read.
    ZVLog("setViewControllers %s", describeStack(viewControllers()).c_str());
    auto menu = ZVUtilities::getAppDelegate().sectionViewController();
    auto last = topViewControllerShared();
    if (menu && last && isSwipeNavigationScreen(*menu, last.get())) {
        // All three entries are emptied before the new top is set, so no neighbour from the
        // replaced stack stays beside it. If the new top is not a swipe screen, the menu's entries
        // are not touched.
        menu->setPrevViewController(nullptr);
        menu->setNextViewController(nullptr);
        menu->setCurrentViewController(nullptr);
        menu->setCurrentViewController(last);
    }
    updateSectionViewController();
}

void ArborNavigationController::setViewControllers_default(
    std::vector<std::shared_ptr<platform::ViewController>> controllers) {
    // Logged before the call, since the list is moved into the base class on the next line.
    ZVLog("setViewControllers_default %s", describeStack(controllers).c_str());
    platform::NavigationController::setViewControllers(std::move(controllers), false);
}

void ArborNavigationController::updateSectionViewController() {
    // Does nothing while the app has no section menu, so callers need not check for one.
    if (auto menu = ZVUtilities::getAppDelegate().sectionViewController()) menu->updateSectionMenu();
}

// ---- transition ------------------------------------------------------------------------------

platform::LayerAnimation ArborNavigationController::setupTransition() {
    // The pop shows at once; only the layer transition moves, so implicit animations stay off
    // until finishTransition.
    platform::View::setAnimationsEnabled(false);
    // A push from the right, 0.3 seconds long. Each call of this method needs a finishTransition
    // after it, or view animations stay off for the whole app.
    platform::LayerAnimation transition;
    transition.type = platform::LayerAnimation::Type::Transition;
    transition.transitionType = "push";
    transition.transitionSubtype = "fromRight";
    transition.duration = 0.3;
    transition.timingFunction = "easeInEaseOut";
    return transition;
}

void ArborNavigationController::finishTransition() { platform::View::setAnimationsEnabled(true); }

// ---- rotation --------------------------------------------------------------------------------

void ArborNavigationController::willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                                                 double duration) {
    platform::NavigationController::willRotateToInterfaceOrientation(orientation, duration);
}

void ArborNavigationController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation fromOrientation) {
    // The toolbar is laid out for the orientation the app has now. The parameter names the one it
    // came from, so the status bar is asked instead.
    ZVUtilities::getAppDelegate().resetToolBarFrameOnOrientationChange(
        static_cast<int>(platform::Application::shared().statusBarOrientation()));
    platform::NavigationController::didRotateFromInterfaceOrientation(fromOrientation);
}

unsigned ArborNavigationController::supportedInterfaceOrientations() const {
    // The top screen decides which way the app may turn; the base class answers only when the
    // stack is empty.
    auto* top = topViewController();
    return top ? top->supportedInterfaceOrientations() : platform::NavigationController::supportedInterfaceOrientations();
}

void ArborNavigationController::viewDidLoad() {
    platform::NavigationController::viewDidLoad();
    // The version is compared as a number: "7.1.2" reads as 7.1, and "10.0" as 10, which a text
    // comparison would place before "7". From 7 on, the swipe from the edge that pops a screen is
    // switched off.
    if (std::atof(platform::Application::shared().systemVersion().c_str()) >= 7.0) {
        interactivePopGestureRecognizer().setEnabled(false);
    }
}

// ---- sign-in prompts -------------------------------------------------------------------------

void ArborNavigationController::displayLoginView(const platform::UrlRequest& request) {
    displayLoginView(request, true);
}

void ArborNavigationController::displayLoginView(const platform::UrlRequest& request, bool withDismiss) {
    // Without a connection no sign-in screen is made. The alert carries the number 11, which
    // clickedButtonAtIndex checks to try again.
    if (!ZVUtilities::isInternetAvailable()) {
        ZVUtilities::displayInternetAlertMessageWithTag(11, this, std::string("cancel"), std::string("TryAgain"));
        return;
    }
    // The top screen presents the sign-in and is also its delegate. With an empty stack the
    // delegate is null and this controller presents instead.
    auto* top = topViewController();
    auto login = std::make_shared<LoginController>(ZVUtilities::getNibNameForKey("LoginController"));
    login->isNeedToDismiss = withDismiss;
    login->mDelegate = top;
    auto wrapper = std::make_shared<platform::NavigationController>(login);
    wrapper->navigationBar().setBarStyle(platform::BarStyle::Black);
    wrapper->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
    wrapper->setModalTransitionStyle(platform::ModalTransitionStyle::CrossDissolve);
    (top ? static_cast<platform::ViewController*>(top) : this)->presentViewController(wrapper, true);
    // Called for its effect: the view has to be loaded before the login's web view is used on the
    // next line.
    login->view();
    login->tempWebView()->loadRequest(request);
}

void ArborNavigationController::showLoginView(const platform::UrlRequest& request) {
    auto login = std::make_shared<LoginViewController>("LoginView");
    login->setDelegate(this);
    login->setWebRequest(request);
    login->setMessageToDelegateRequiredImmediately(true);
    // The controller is set up first and then asked. If the user is already signed in, it is
    // dropped here and nothing is shown.
    if (login->isLoggedIn()) return;
    auto wrapper = std::make_shared<platform::NavigationController>(login);
    auto* top = topViewController();
    (top ? static_cast<platform::ViewController*>(top) : this)->presentViewController(wrapper, true);
}

void ArborNavigationController::loadLoginViewRequest(const platform::UrlRequest& request) {
    if (auto* loader = dynamic_cast<ZVViewController*>(viewControllerDelegate)) {
        loader->setWebRequest(request);
        loader->loadWebRequest();
    }
    // The target serves one request only. It is cleared even when it is not a ZVViewController, so
    // a later call does nothing until a new one is set.
    viewControllerDelegate = nullptr;
}

void ArborNavigationController::showLoginAlertView(const std::string& message) {
    // Cancel is button 0 and Login is button 1, the only index that clickedButtonAtIndex acts on.
    // That method recognises the alert by its text, so `message` should be the localized text of
    // one of its keys.
    auto alert = platform::AlertView::create("", message, this, ZVLocalizedString("Cancel"), {ZVLocalizedString("Login")});
    alert->show();
}

// The alert's localized text selects the action. With button 1, the text of "TwitterLoginMessage"
// opens the sign-in page, while that of "LoginDialogueMsg" does nothing. The sign-in list is
// checked first, so it wins if two keys have the same translation. The number 11 counts only when
// no text matched.
void ArborNavigationController::clickedButtonAtIndex(platform::AlertView& alert, long buttonIndex) {
    if (buttonIndex != 1) return;
    static const char* const kSignInMessages[] = {"LoginDialogueMsgForShout", "LoginDialogueMsgForAddFav",
                                                  "LoginDialogueMsgToSeeTheFav", "FacebookLoginMessage",
                                                  "TwitterLoginMessage"};
    static const char* const kNoActionMessages[] = {"LoginDialogueMsg", "LoginDialogueMsgForComment"};
    const std::string& message = alert.message();
    for (const char* key : kSignInMessages) {
        if (message == ZVLocalizedString(key)) {
            displayLoginView(platformLoginRequest());
            return;
        }
    }
    for (const char* key : kNoActionMessages) {
        if (message == ZVLocalizedString(key)) return;
    }
    // The retry of the alert shown without a connection. It asks for the platform's sign-in page
    // and goes through the connection check again, so the alert can come back.
    if (alert.tag() == 11) displayLoginView(platformLoginRequest());
}

void ArborNavigationController::alertViewCancel(platform::AlertView& /*alert*/) {}

// ---- activity wheel --------------------------------------------------------------------------

void ArborNavigationController::setActivityViewForView(platform::View& host) {
    // A host that already has a wheel keeps it, so repeated calls while a page loads do not stack
    // up wheels.
    if (host.viewWithTag(kActivityViewTag)) return;
    // There is one wheel for the whole controller: showing it on a new host takes it away from the
    // earlier one.
    if (auto previous = mDimSpinningWheelView()) previous->removeFromSuperview();
    auto wheel = std::make_shared<ZVCustomActivityView>(platform::Rect{});
    setMDimSpinningWheelView(wheel);
    host.addSubview(wheel);
    view().bringSubviewToFront(wheel.get());
    wheel->setCenter(host.center());
    wheel->setTag(kActivityViewTag);
}

void ArborNavigationController::removeActivityView(platform::View& host) {
    // Keeps one host from removing another's wheel. If page A loads and then page B, the wheel has
    // moved to B; when A finishes, the tag is not found in it and B's wheel stays.
    if (!host.viewWithTag(kActivityViewTag)) return;
    if (auto wheel = mDimSpinningWheelView()) wheel->removeFromSuperview();
    setMDimSpinningWheelView(nullptr);
}

// Follows the web view's state at the time of the call, so it has to be called both when a load
// starts and when it ends.
void ArborNavigationController::updateNetworkActivityForWebView(platform::WebView& webView) {
    if (webView.isLoading()) {
        setActivityViewForView(webView);
    } else {
        removeActivityView(webView);
    }
}

// ---- header image ----------------------------------------------------------------------------

void ArborNavigationController::setHeaderlink(const std::string& link) {
    {
        // The comparison and the write share one lock, so two threads setting the same link cannot
        // both start a download. The lock ends with this block and is not held while drawing or
        // downloading. Setting the same link again does nothing, even if its picture failed to
        // load.
        std::lock_guard<std::mutex> lock(mutex_);
        if (link == mHeaderlink) return;
        mHeaderlink = link;
    }
    // No link means no picture: the old one is cleared and the bar redrawn at once, on the calling
    // thread.
    if (link.empty()) {
        setHeaderImageData("");
        drawNavigationBar(nullptr);
        return;
    }
    // The download does not keep the controller alive. If it is gone when the picture arrives, the
    // result is dropped.
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    platform::DispatchQueue::global().async([weak, link] {
        ZVJudgedAnswer result = ZVDownloadGate::fetch(
            ZVDownloadKind::Picture, platform::UrlRequest::withString(link).setKind(platform::RequestKind::Image));
        // Only a whole picture becomes the header image; an error page never does.
        std::string bytes;
        // A refused answer leaves `bytes` empty but is still passed on, so the picture of the
        // previous link is cleared rather than shown under the new one.
        if (result.accepted()) {
            bytes = result.takeBody();
        } else {
            ZVLog("[HEADER] header image not loaded (%s)", result.reason().c_str());
        }
        // `bytes` is captured by reference, which works only because this thread waits until the
        // block has run. The weak pointer is locked inside the block, so if this turns out to be
        // the last reference, the controller is destroyed on the main thread.
        platform::runOnMainAndWait([weak, link, &bytes] {
            auto self = std::dynamic_pointer_cast<ArborNavigationController>(weak.lock());
            if (self) self->headerImageLoaded(link, std::move(bytes));
        });
    });
}

void ArborNavigationController::headerImageLoaded(std::string link, std::string bytes) {
    // A later link replaced this one meanwhile: its own download sets the image.
    if (headerlink() != link) return;
    // Stored before the redraw, so that the new data is in place when the bar is drawn.
    setHeaderImageData(std::move(bytes));
    drawNavigationBar(nullptr);
}
