/*
 * Holds the state of the one running application and turns outside events into delegate calls and
 * notifications. Lifecycle calls move it between inactive, active and background, each ignored
 * from a state it does not fit, and entering the background may start a repeating fetch timer.
 * Orientation, device kind and screen size feed the frames computed here, and a change to them is
 * passed on to the registered windows. The delegate is optional throughout, and the windows are
 * plain pointers that must be removed before they die.
 */
#include "platform/ui/Application.h"

#include <algorithm>

#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/SharedInstances.h"

namespace platform {

namespace {

std::unique_ptr<Application>& instance() {
    static std::unique_ptr<Application> app;
    return app;
}

const char* stateName(ApplicationState s) {
    switch (s) {
        case ApplicationState::Active: return "active";
        case ApplicationState::Inactive: return "inactive";
        case ApplicationState::Background: return "background";
    }
    return "?";
}

// The screen that decides rotation: the top of the key window's presented chain.
ViewController* rotationDecider(Window* window) {
    // Without a key window, or with one that has no root screen, the answer is null, and
    // rotateInterfaceTo then asks no screen.
    if (!window) return nullptr;
    ViewController* vc = window->rootViewController();
    while (vc && vc->presentedViewController()) vc = vc->presentedViewController();
    return vc;
}

}  // namespace

Application::Application() = default;

// The timer's callback holds a plain pointer to this object, so the timer must be cancelled before
// the object goes.
Application::~Application() { cancelScheduledBackgroundFetch(); }

Application& Application::shared() {
    auto& app = instance();
    if (!app) app.reset(new Application());
    return *app;
}

// The new application is built first; replacing the pointer then destroys the old one, whose
// destructor cancels its fetch timer. References obtained earlier from shared() are dead
// afterwards.
void Application::resetForTesting() { instance().reset(new Application()); }

// ---- lifecycle ----------------------------------------------------------------------------------

void Application::moveToState(ApplicationState state) {
    if (state_ == state) return;
    ZVLog("[UI] application %s -> %s", stateName(state_), stateName(state));
    state_ = state;
}

bool Application::finishLaunching(const Json& options) {
    if (launched_) {
        ZVLog("[UI] application already launched; second launch ignored");
        return false;
    }
    // Set before the delegate is called, so a launch attempted from inside a delegate callback is
    // refused as well.
    launched_ = true;
    bool ok = true;
    if (delegate_) {
        ok = delegate_->willFinishLaunchingWithOptions(*this, options);
        // The call stands before "&& ok" so that it is made even when
        // willFinishLaunchingWithOptions answered false. The result is true only when both
        // answered true, and the application becomes active either way.
        ok = delegate_->didFinishLaunchingWithOptions(*this, options) && ok;
    }
    becomeActive();
    return ok;
}

void Application::becomeActive() {
    if (terminated_ || state_ != ApplicationState::Inactive) return;
    moveToState(ApplicationState::Active);
    // The state has already changed, so the delegate sees Active.
    if (delegate_) delegate_->applicationDidBecomeActive(*this);
}

void Application::resignActive() {
    if (terminated_ || state_ != ApplicationState::Active) return;
    // The delegate and then the observers hear of it while the state is still Active; the move
    // comes last.
    if (delegate_) delegate_->applicationWillResignActive(*this);
    NotificationCenter::defaultCenter().post(kApplicationWillResignActiveNotification, this);
    moveToState(ApplicationState::Inactive);
}

void Application::enterBackground() {
    if (terminated_ || state_ == ApplicationState::Background) return;
    // Does nothing when already inactive, so from Active the path is Active, Inactive, Background,
    // and from Inactive the delegate gets no second resign call.
    resignActive();
    moveToState(ApplicationState::Background);
    if (delegate_) delegate_->applicationDidEnterBackground(*this);
    // Comes after the move because scheduling is refused in any state but Background.
    scheduleBackgroundFetch();
}

void Application::enterForeground() {
    if (terminated_ || state_ != ApplicationState::Background) return;
    // Stops a waiting timer only; a fetch already running goes on and adds its result when it is
    // answered.
    cancelScheduledBackgroundFetch();
    if (delegate_) delegate_->applicationWillEnterForeground(*this);
    // The stop at Inactive is needed because becomeActive accepts no other starting state.
    moveToState(ApplicationState::Inactive);
    becomeActive();
}

void Application::terminate() {
    if (terminated_) return;
    if (delegate_) delegate_->applicationWillTerminate(*this);
    NotificationCenter::defaultCenter().post(kApplicationWillTerminateNotification, this);
    // Set last, so the delegate and the observers still see an application that is not terminated.
    // From here on the lifecycle calls do nothing.
    terminated_ = true;
}

void Application::receiveMemoryWarning() {
    if (delegate_) delegate_->applicationDidReceiveMemoryWarning(*this);
}

bool Application::deliverOpenURL(const Url& url, const std::string& sourceApplication) {
    if (!url.isValid()) {
        ZVLog("[UI] refused to deliver an invalid URL to the application");
        return false;
    }
    // False both when there is no delegate and when the delegate declines the URL.
    return delegate_ && delegate_->openURL(*this, url, sourceApplication);
}

void Application::deliverDeviceToken(const std::string& token) {
    if (delegate_) delegate_->didRegisterForRemoteNotificationsWithDeviceToken(*this, token);
}

void Application::deliverRegistrationFailure(const Error& error) {
    if (delegate_) delegate_->didFailToRegisterForRemoteNotificationsWithError(*this, error);
}

void Application::deliverRemoteNotification(const Json& userInfo) {
    if (delegate_) delegate_->didReceiveRemoteNotification(*this, userInfo);
}

namespace {

// The delegate may call its completion more than once by mistake; the caller hears one.
std::function<void(BackgroundFetchResult)> answeredOnce(std::function<void(BackgroundFetchResult)> completion) {
    auto once = std::make_shared<std::function<void(BackgroundFetchResult)>>(std::move(completion));
    return [once](BackgroundFetchResult result) {
        if (!*once) return;
        // Emptied before the call, so a completion that leads back to this function finds nothing
        // to call. The explicit null is needed because a moved-from std::function has an
        // unspecified value.
        auto call = std::move(*once);
        *once = nullptr;
        call(result);
    };
}

}  // namespace

void Application::deliverRemoteNotificationWithFetchHandler(const Json& userInfo,
                                                            std::function<void(BackgroundFetchResult)> completion) {
    auto answer = answeredOnce(std::move(completion));
    if (!delegate_) return answer(BackgroundFetchResult::NoData);
    delegate_->didReceiveRemoteNotificationWithFetchHandler(*this, userInfo, answer);
}

void Application::deliverOpenedRemoteNotification(const Json& userInfo, bool withFetchHandler) {
    if (terminated_) return;
    // The starting state decides both how the application steps to Inactive and how it gets back
    // to Active.
    const ApplicationState before = state_;
    if (before == ApplicationState::Background) {
        if (delegate_) delegate_->applicationWillEnterForeground(*this);
        moveToState(ApplicationState::Inactive);
    } else if (before == ApplicationState::Active) {
        // The user answered the desktop's notification: the window is not the one in use meanwhile.
        moveToState(ApplicationState::Inactive);
    }
    if (withFetchHandler)
        deliverRemoteNotificationWithFetchHandler(userInfo, [](BackgroundFetchResult) {});
    else
        deliverRemoteNotification(userInfo);
    // From Active the state is put back directly: the delegate was not told of resigning, so it
    // gets no applicationDidBecomeActive. From Background or Inactive, becomeActive tells it.
    if (before == ApplicationState::Active)
        moveToState(ApplicationState::Active);
    else
        becomeActive();
}

void Application::setApplicationIconBadgeNumber(long n) {
    // A negative number counts as 0, so -3 on a clear badge changes nothing and posts nothing.
    const long value = n < 0 ? 0 : n;
    if (value == badgeNumber_) return;
    badgeNumber_ = value;
    NotificationCenter::defaultCenter().post(kBadgeNumberDidChangeNotification, this);
}

void Application::performBackgroundFetch(std::function<void(BackgroundFetchResult)> completion) {
    auto answer = answeredOnce(std::move(completion));
    // Without a delegate the caller is answered at once, before this returns.
    if (!delegate_) return answer(BackgroundFetchResult::NoData);
    delegate_->performFetchWithCompletionHandler(*this, answer);
}

// ---- the local background-fetch service -----------------------------------------------------------

namespace {

constexpr double kDefaultBackgroundFetchDelay = 900;

}  // namespace

const char* backgroundFetchResultName(BackgroundFetchResult result) {
    switch (result) {
        case BackgroundFetchResult::NewData: return "new data";
        case BackgroundFetchResult::NoData: return "no data";
        case BackgroundFetchResult::Failed: return "failed";
    }
    return "?";
}

// A negative interval turns fetching off and drops a waiting timer. Any other value is read at the
// next scheduling; a timer already waiting keeps its time.
void Application::setMinimumBackgroundFetchInterval(double seconds) {
    minimumFetchInterval_ = seconds;
    if (seconds < 0) cancelScheduledBackgroundFetch();
}

// A delay set in code wins, even 0. The bundle's value counts only when it is above 0; otherwise
// the default applies.
double Application::backgroundFetchDelay() const {
    if (fetchDelay_) return *fetchDelay_;
    if (const auto text = Bundle::main().objectForInfoDictionaryKey("backgroundFetchDelay")) {
        const double seconds = doubleValue(*text);
        if (seconds > 0) return seconds;
    }
    return kDefaultBackgroundFetchDelay;
}

// Keeps at most one timer or one fetch at a time. When the application enters the background
// during a running fetch nothing is scheduled here; the end of that fetch schedules the next.
void Application::scheduleBackgroundFetch() {
    if (terminated_ || fetchTimer_ || fetchRunning_ || minimumFetchInterval_ < 0 || state_ != ApplicationState::Background)
        return;
    // The longer of the two decides: an interval of 0 with the default delay waits 900 seconds, an
    // interval of 3600 waits 3600.
    const double wait = std::max(minimumFetchInterval_, backgroundFetchDelay());
    fetchTimer_ = MainLoop::main().scheduleTimer(wait, false, [this](Timer&) {
        // Cleared first, because a set fetchTimer_ would make the next scheduleBackgroundFetch
        // return early.
        fetchTimer_.reset();
        // Checked again on firing: terminate and deliverOpenedRemoteNotification change the
        // situation without cancelling the timer.
        if (terminated_ || state_ != ApplicationState::Background || fetchRunning_) return;
        fetchRunning_ = true;
        ZVLog("[UI] background fetch started");
        // Lets a late answer detect that this application was destroyed, without keeping it alive.
        std::weak_ptr<int> alive = lifetime_;
        performBackgroundFetch([this, alive](BackgroundFetchResult result) {
            // The delegate may answer on any thread; the bookkeeping stays on the main loop.
            runOnMain([this, alive, result] {
                // Must come before any use of a member, since the object behind "this" may be gone
                // by now.
                if (alive.expired()) return;
                ZVLog("[UI] background fetch ended: %s", backgroundFetchResultName(result));
                fetchResults_.push_back(result);
                // Cleared before scheduling, which refuses while a fetch runs. If the application
                // has left the background meanwhile, the call schedules nothing and the cycle
                // ends.
                fetchRunning_ = false;
                scheduleBackgroundFetch();
            });
        });
    });
}

void Application::cancelScheduledBackgroundFetch() {
    if (!fetchTimer_) return;
    fetchTimer_->invalidate();
    fetchTimer_.reset();
}

bool Application::deliverUserActivity(const std::string& activityType, const Json& userInfo) {
    // The delegate has to accept the type first; only then is the activity built and handed over,
    // and its second answer is the result.
    if (!delegate_ || !delegate_->willContinueUserActivityWithType(*this, activityType)) return false;
    Json activity = Json::object();
    activity["activityType"] = activityType;
    activity["userInfo"] = userInfo;
    return delegate_->continueUserActivity(*this, activity);
}

void Application::deliverBackgroundURLSessionEvents(const std::string& identifier, std::function<void()> completion) {
    // The same one-call guard as answeredOnce, for a completion without a result: the slot is
    // emptied before the call, and later calls find it empty.
    auto once = std::make_shared<std::function<void()>>(std::move(completion));
    auto answer = [once] {
        if (!*once) return;
        auto call = std::move(*once);
        *once = nullptr;
        call();
    };
    if (!delegate_) return answer();
    delegate_->handleEventsForBackgroundURLSession(*this, identifier, answer);
}

// ---- outside URLs -------------------------------------------------------------------------------

void Application::openURL(const Url& url, std::function<void(bool)> opened) {
    // Recorded before any check, so the list also holds URLs that were refused or had no opener.
    openedURLs_.push_back(url.absoluteString());
    if (!url.isValid() || !url.scheme()) {
        ZVLog("[UI] cannot open an invalid URL");
        return opened(false);
    }
    if (!outsideOpener_) {
        ZVLog("[UI] no desktop opener for the \"%s\" scheme", lowercaseScheme(url).c_str());
        return opened(false);
    }
    outsideOpener_->openURL(url, std::move(opened));
}

bool Application::canOpenURL(const Url& url) const {
    return url.isValid() && url.scheme() && outsideOpener_ && outsideOpener_->canOpenURL(url);
}

// ---- windows ------------------------------------------------------------------------------------

void Application::addWindow(Window* window) {
    // A window is listed once however often it is added. The list does not own it.
    if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.push_back(window);
}

void Application::removeWindow(Window* window) {
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
    // Otherwise the key window pointer would outlive the window's registration, and rotation would
    // still use it.
    if (keyWindow_ == window) keyWindow_ = nullptr;
}

// ---- status bar -------------------------------------------------------------------------------

void Application::setStatusBarStyle(StatusBarStyle style, bool) { statusBarStyle_ = style; }

void Application::setStatusBarHidden(bool hidden, bool) { statusBarHidden_ = hidden; }

void Application::setStatusBarOrientation(InterfaceOrientation orientation) {
    if (orientation == InterfaceOrientation::Unknown || orientation == interfaceOrientation_) return;
    // Stored before the windows are told, so that screenBounds already gives the turned size while
    // they update.
    interfaceOrientation_ = orientation;
    // Loops over a copy, so a window added or removed during an update does not invalidate the
    // iteration.
    for (Window* w : std::vector<Window*>(windows_)) w->updateForScreen();
}

StatusBarLook Application::statusBarLook() const {
    StatusBarLook look{statusBarStyle_, statusBarHidden_, std::nullopt, false};
    // The strip is held weakly. Once it is gone, the look carries no strip colour and stripHidden
    // false.
    if (auto strip = statusBarStrip()) {
        look.stripColor = strip->backgroundColor();
        look.stripHidden = strip->isHidden();
    }
    return look;
}

void Application::setStatusBarLook(const StatusBarLook& look) {
    setStatusBarStyle(look.style);
    setStatusBarHidden(look.hidden);
    // Without a strip, only the style and the hidden flag are put back.
    if (auto strip = statusBarStrip()) {
        strip->setBackgroundColor(look.stripColor);
        strip->setHidden(look.stripHidden);
    }
}

Rect Application::statusBarFrame() const {
    if (statusBarHidden_) return {};
    return {0, 0, screenBounds().size.width, 20};
}

// ---- device and screen ------------------------------------------------------------------------

void Application::setDeviceKind(DeviceKind kind) {
    deviceKind_ = kind;
    screenScale_ = 2.0;
    // Setting the size also makes the windows update, so the kind and scale are stored before it.
    setScreenPortraitSize(kind == DeviceKind::Tablet ? Size{768, 1024} : Size{375, 667});
}

void Application::setScreenPortraitSize(Size size) {
    screenSize_ = size;
    for (Window* w : std::vector<Window*>(windows_)) w->updateForScreen();
}

Rect Application::screenBounds() const { return screenBoundsForOrientation(interfaceOrientation_); }

Rect Application::screenBoundsForOrientation(InterfaceOrientation orientation) const {
    // Width and height swap: the default 768 by 1024 becomes 1024 by 768 in landscape.
    if (isLandscape(orientation)) return {0, 0, screenSize_.height, screenSize_.width};
    return {0, 0, screenSize_.width, screenSize_.height};
}

// Takes 20 points off the top: a tablet in portrait with its bar showing gives y 20 and height
// 1004.
Rect Application::applicationFrame() const {
    Rect r = screenBounds();
    if (!statusBarHidden_) {
        r.origin.y += 20;
        r.size.height -= 20;
    }
    return r;
}

bool Application::setDeviceOrientation(DeviceOrientation orientation) {
    if (orientation == deviceOrientation_) return false;
    deviceOrientation_ = orientation;
    ZVLog("[UI] device orientation %d", static_cast<int>(orientation));
    // Posted on every change of device orientation, before it is known whether the interface will
    // follow.
    NotificationCenter::defaultCenter().post(kDeviceOrientationDidChangeNotification);
    const InterfaceOrientation target = interfaceOrientationForDevice(orientation);
    // A device orientation with no matching interface orientation leaves the interface as it is.
    if (target == InterfaceOrientation::Unknown) return false;
    return rotateInterfaceTo(target);
}

bool Application::rotateInterfaceTo(InterfaceOrientation orientation) {
    if (orientation == InterfaceOrientation::Unknown || orientation == interfaceOrientation_) return false;
    const unsigned bit = maskForOrientation(orientation);
    if (delegate_) {
        // An empty answer from the delegate forbids nothing and leaves the choice to the screen; a
        // mask without the wanted bit stops the turn.
        if (auto mask = delegate_->supportedInterfaceOrientationsForWindow(*this, keyWindow_); mask && !(*mask & bit)) {
            return false;
        }
    }
    ViewController* decider = rotationDecider(keyWindow_);
    // Both the delegate and the top screen must allow the turn. The checks come before any
    // callback or change, so a refusal leaves no trace.
    if (decider && (!decider->shouldAutorotate() || !(decider->supportedInterfaceOrientations() & bit))) return false;

    const double duration = 0.4;
    const InterfaceOrientation from = interfaceOrientation_;
    // The top presented screen decides, but the rotation callbacks go to the key window's root
    // screen.
    ViewController* root = keyWindow_ ? keyWindow_->rootViewController() : nullptr;
    if (root) root->willRotateToInterfaceOrientation(orientation, duration);
    setStatusBarOrientation(orientation);
    if (root) {
        // Must follow setStatusBarOrientation: only then does screenBounds give the new size.
        root->viewWillTransitionToSize(screenBounds().size);
        root->willAnimateRotationToInterfaceOrientation(orientation, duration);
        root->didRotateFromInterfaceOrientation(from);
    }
    return true;
}

// ---- keyboard ---------------------------------------------------------------------------------

Rect Application::keyboardFrame() const {
    const Rect screen = screenBounds();
    const double h = isTablet() ? 264 : 216;
    // Measured from the screen as turned now: a portrait tablet gives y 1024 - 264 = 760, a
    // landscape phone 375 - 216 = 159.
    return {0, screen.height() - h, screen.width(), h};
}

void Application::showKeyboard() {
    if (keyboardShown_) return;
    const Json info{{kKeyboardFrameEndUserInfoKey, toString(keyboardFrame())}};
    NotificationCenter::defaultCenter().post(kKeyboardWillShowNotification, nullptr, info);
    // Changed between the two posts, so observers find isKeyboardShown false during the will-
    // notification and true during the did- one.
    keyboardShown_ = true;
    NotificationCenter::defaultCenter().post(kKeyboardDidShowNotification, nullptr, info);
}

void Application::hideKeyboard() {
    if (!keyboardShown_) return;
    Rect gone = keyboardFrame();
    // The end frame keeps its size but starts at the bottom edge, just off the screen: y 1024 on a
    // portrait tablet.
    gone.origin.y = screenBounds().height();
    const Json info{{kKeyboardFrameEndUserInfoKey, toString(gone)}};
    NotificationCenter::defaultCenter().post(kKeyboardWillHideNotification, nullptr, info);
    keyboardShown_ = false;
    NotificationCenter::defaultCenter().post(kKeyboardDidHideNotification, nullptr, info);
}

// ---- command line -------------------------------------------------------------------------------

std::optional<DeviceKind> Application::deviceKindFromText(const std::string& text) {
    if (text == "tablet") return DeviceKind::Tablet;
    if (text == "phone") return DeviceKind::Phone;
    return std::nullopt;
}

// Options are applied as they are met, so with several the last one wins. On an error, earlier
// ones have already been applied and removed from the list.
std::optional<std::string> Application::applyCommandLine(std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::optional<std::string> value;
        size_t consumed = 1;
        if (args[i] == "--device") {
            if (i + 1 >= args.size()) return std::string("--device needs a kind: tablet or phone");
            value = args[i + 1];
            consumed = 2;
        } else if (args[i].rfind("--device=", 0) == 0) {
            // The prefix "--device=" is 9 characters long; what follows it is the kind. An empty
            // kind is reported as unknown.
            value = args[i].substr(9);
        } else {
            continue;
        }
        auto kind = deviceKindFromText(*value);
        if (!kind) return "unknown device kind \"" + *value + "\": use tablet or phone";
        setDeviceKind(*kind);
        args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i + consumed));
        // The next argument has moved into this slot, so the loop must visit it again. At index 0
        // the unsigned value wraps around, and the loop's increment brings it back to 0.
        --i;
    }
    return std::nullopt;
}

// ---- responder chain end ------------------------------------------------------------------------

void Application::touchesReachedApplication(const std::vector<Touch>& touches, const Event& event, TouchPhase phase) {
    if (!delegate_) return;
    if (phase == TouchPhase::Began) delegate_->touchesBegan(touches, event);
    if (phase == TouchPhase::Ended) delegate_->touchesEnded(touches, event);
}

}  // namespace platform

// A new process's Application (tests).
[[maybe_unused]] static const bool kApplicationResetRegistered = platform::SharedInstances::registerReset(
    "Application", platform::ResetStage::Platform, &platform::Application::resetForTesting);
