#pragma once
// The running application: its lifecycle, its delegate, its windows, the device it runs on, the
// screen and the status bar, the icon badge and the opening of outside URLs.
//
// Headless everything is driven by calls: tests (and the headless runner) move the application
// through its lifecycle, pick the device kind and turn the device; the GUI makes the same calls
// from its window events. `--device tablet|phone` on the command line picks the device kind.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/Url.h"
#include "platform/Values.h"
#include "platform/ui/Event.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Orientation.h"
#include "platform/ui/OutsideOpener.h"

namespace platform {

class Application;
class Timer;
class View;
class Window;

enum class ApplicationState { Active = 0, Inactive = 1, Background = 2 };
enum class StatusBarStyle { Default = 0, LightContent = 1, BlackTranslucent = 2, BlackOpaque = 3 };

// What the status bar looks like: its text style, whether it shows, and the strip the app paints
// behind it (its colour, whether it shows). A screen that covers the window finds a look and
// leaves that look behind when it goes, however it goes (see Application::statusBarLook).
struct StatusBarLook {
    StatusBarStyle style = StatusBarStyle::Default;
    bool hidden = false;
    std::optional<Color> stripColor;
    bool stripHidden = false;
    bool operator==(const StatusBarLook&) const = default;
};
// The device kind: its numbers are those of the platform's interface idiom.
enum class DeviceKind { Phone = 0, Tablet = 1 };
enum class BackgroundFetchResult { NewData = 0, NoData = 1, Failed = 2 };
// "new data", "no data" or "failed".
const char* backgroundFetchResultName(BackgroundFetchResult result);

// Posted as the application resigns active and before it ends (the system's names), after its
// delegate heard of it.
inline const std::string kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline const std::string kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
// Posted when the device orientation changes (the system's name).
inline const std::string kDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";

// The on-screen keyboard (the system's names); the user info holds the keyboard's frame in
// screen coordinates as "{{x, y}, {w, h}}" under kKeyboardFrameEndUserInfoKey.
inline const std::string kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline const std::string kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline const std::string kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline const std::string kKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline const std::string kKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    // Before didFinishLaunchingWithOptions, ahead of any window or web view.
    virtual bool willFinishLaunchingWithOptions(Application& /*app*/, const Json& /*options*/) { return true; }
    virtual bool didFinishLaunchingWithOptions(Application& /*app*/, const Json& /*options*/) { return true; }
    virtual void applicationDidBecomeActive(Application& /*app*/) {}
    virtual void applicationWillResignActive(Application& /*app*/) {}
    virtual void applicationDidEnterBackground(Application& /*app*/) {}
    virtual void applicationWillEnterForeground(Application& /*app*/) {}
    virtual void applicationWillTerminate(Application& /*app*/) {}
    virtual void applicationDidReceiveMemoryWarning(Application& /*app*/) {}
    // A URL of one of the application's own schemes was opened from outside.
    virtual bool openURL(Application& /*app*/, const Url& /*url*/, const std::string& /*sourceApplication*/) {
        return false;
    }
    // The system hands the running app an activity to continue (a picked search result:
    // {"activityType": …, "userInfo": {…}}). Answers whether the app took it.
    virtual bool continueUserActivity(Application& /*app*/, const Json& /*activity*/) { return false; }
    // The orientations the window may take; nullopt (the default) leaves it to the screens.
    virtual std::optional<unsigned> supportedInterfaceOrientationsForWindow(Application& /*app*/, Window* /*window*/) {
        return std::nullopt;
    }
    // Push notifications: the device token (bytes) or the failure, and a notification that
    // arrived. The system asks for nothing here; the notification service delivers them.
    virtual void didRegisterForRemoteNotificationsWithDeviceToken(Application& /*app*/, const std::string& /*token*/) {}
    virtual void didFailToRegisterForRemoteNotificationsWithError(Application& /*app*/, const Error& /*error*/) {}
    virtual void didReceiveRemoteNotification(Application& /*app*/, const Json& /*userInfo*/) {}
    // A notification delivered with a fetch handler (one that may ask for a background refresh):
    // `completion` must be called once. The base hands it to didReceiveRemoteNotification and
    // answers "no data".
    virtual void didReceiveRemoteNotificationWithFetchHandler(Application& app, const Json& userInfo,
                                                              std::function<void(BackgroundFetchResult)> completion) {
        didReceiveRemoteNotification(app, userInfo);
        completion(BackgroundFetchResult::NoData);
    }
    // A background fetch: the delegate must call `completion` once. The base answers "no data".
    virtual void performFetchWithCompletionHandler(Application& /*app*/,
                                                   std::function<void(BackgroundFetchResult)> completion) {
        completion(BackgroundFetchResult::NoData);
    }
    // Events of a background transfer session the system kept for the application; `completion`
    // must be called once they are handled. The base calls it at once.
    virtual void handleEventsForBackgroundURLSession(Application& /*app*/, const std::string& /*identifier*/,
                                                     std::function<void()> completion) {
        completion();
    }
    // Asked before a user activity of `type` is handed to continueUserActivity.
    virtual bool willContinueUserActivityWithType(Application& /*app*/, const std::string& /*type*/) { return false; }
    // Touches that no view or screen kept (the end of the responder chain).
    virtual void touchesBegan(const std::vector<Touch>& /*touches*/, const Event& /*event*/) {}
    virtual void touchesEnded(const std::vector<Touch>& /*touches*/, const Event& /*event*/) {}
};

class Application {
public:
    static Application& shared();
    ~Application();
    // A fresh application for a test: default device (tablet, portrait), no delegate, no
    // windows, nothing recorded.
    static void resetForTesting();

    // ---- delegate and lifecycle --------------------------------------------------------------
    ApplicationDelegate* delegate() const { return delegate_.get(); }
    // The application keeps its delegate for the whole run.
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }
    ApplicationState applicationState() const { return state_; }
    bool isTerminated() const { return terminated_; }
    // Launch: willFinishLaunchingWithOptions, didFinishLaunchingWithOptions, then becomeActive. Answers the delegate's answer.
    // A second launch is refused (false, logged).
    bool finishLaunching(const Json& options = Json::object());
    // Each step happens only from the state it belongs to (others are ignored):
    // becomeActive: inactive → active; resignActive: active → inactive; enterBackground:
    // (resigning first when active) → background; enterForeground: background → inactive, then
    // becomeActive, as the system does when the user comes back.
    void becomeActive();
    void resignActive();
    void enterBackground();
    void enterForeground();
    // willTerminate once; the application then counts as terminated.
    void terminate();
    void receiveMemoryWarning();
    // The outside world opening one of the application's URLs (a deep link).
    bool deliverOpenURL(const Url& url, const std::string& sourceApplication = "");
    // The notification service hands over what the system would.
    void deliverDeviceToken(const std::string& token);
    void deliverRegistrationFailure(const Error& error);
    void deliverRemoteNotification(const Json& userInfo);
    // The same with a fetch handler; `completion` hears one result, even when the delegate answers
    // twice. Without a delegate the result is "no data".
    void deliverRemoteNotificationWithFetchHandler(const Json& userInfo,
                                                   std::function<void(BackgroundFetchResult)> completion);
    // The user opened a notification: the application comes to the front as the system brings
    // it (from the background: willEnterForeground, then inactive), is inactive while the delegate
    // hears of the notification, and then becomes active.
    void deliverOpenedRemoteNotification(const Json& userInfo, bool withFetchHandler);
    // Posted whenever the icon badge number changes (the window shows it).
    static inline const std::string kBadgeNumberDidChangeNotification = "ZVApplicationBadgeNumberDidChange";
    // Runs a background fetch through the delegate; `completion` hears its result once, even
    // when the delegate answers twice. Without a delegate the result is "no data".
    void performBackgroundFetch(std::function<void(BackgroundFetchResult)> completion);
    // The desktop has no background-fetch service; the application runs one of its own. Once the
    // delegate asked for a minimum interval (kBackgroundFetchIntervalNever, the default, asks for
    // none), an application that stays in the background for the longer of that interval and the
    // fetch delay runs performBackgroundFetch, one fetch at a time, and again after each delay
    // while it stays there. Returning to the foreground stops the waiting (not a running fetch).
    static constexpr double kBackgroundFetchIntervalMinimum = 0;
    static constexpr double kBackgroundFetchIntervalNever = -1;
    double minimumBackgroundFetchInterval() const { return minimumFetchInterval_; }
    void setMinimumBackgroundFetchInterval(double seconds);
    // Seconds in the background before a fetch: the build's "backgroundFetchDelay" (Info.plist),
    // else 900. Tests and the demo set it shorter.
    double backgroundFetchDelay() const;
    void setBackgroundFetchDelay(double seconds) { fetchDelay_ = seconds; }
    bool isBackgroundFetchRunning() const { return fetchRunning_; }
    bool isBackgroundFetchScheduled() const { return fetchTimer_ != nullptr; }
    // Each fetch's result, once answered, in order.
    const std::vector<BackgroundFetchResult>& backgroundFetchResults() const { return fetchResults_; }
    // A user activity handed to the delegate (willContinue…, then continue…): whether it took it.
    bool deliverUserActivity(const std::string& activityType, const Json& userInfo);
    // A background transfer session's events handed to the delegate; `completion` is called once.
    void deliverBackgroundURLSessionEvents(const std::string& identifier, std::function<void()> completion);

    // ---- outside URLs ------------------------------------------------------------------------
    // Asks the desktop to open `url` (a browser, the mail program): recorded, then handed to
    // the outside opener (OutsideOpener.h: the desktop's in the window, a recorder headless),
    // answering on the main thread whether the URL was opened (the opening program's result;
    // false without an opener or for an invalid URL). There is no form that answers at once: a
    // program that starts and then fails is known only later, and telling the person about a
    // failure is the caller's.
    void openURL(const Url& url, std::function<void(bool)> opened);
    // Whether the opener has a program for the URL's scheme.
    bool canOpenURL(const Url& url) const;
    void setOutsideOpener(std::shared_ptr<OutsideOpener> opener) { outsideOpener_ = std::move(opener); }
    OutsideOpener* outsideOpener() const { return outsideOpener_.get(); }
    const std::vector<std::string>& openedURLs() const { return openedURLs_; }

    // ---- badge and indicators ----------------------------------------------------------------
    long applicationIconBadgeNumber() const { return badgeNumber_; }
    // Negative numbers clear the badge (0).
    void setApplicationIconBadgeNumber(long n);
    bool isNetworkActivityIndicatorVisible() const { return networkActivityVisible_; }
    void setNetworkActivityIndicatorVisible(bool on) { networkActivityVisible_ = on; }
    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool on) { idleTimerDisabled_ = on; }
    // While ignoring, windows deliver no touches.
    void beginIgnoringInteractionEvents() { ++ignoringInteraction_; }
    void endIgnoringInteractionEvents() { if (ignoringInteraction_ > 0) --ignoringInteraction_; }
    bool isIgnoringInteractionEvents() const { return ignoringInteraction_ > 0; }

    // ---- windows -----------------------------------------------------------------------------
    Window* keyWindow() const { return keyWindow_; }
    void setKeyWindow(Window* window) { keyWindow_ = window; }
    const std::vector<Window*>& windows() const { return windows_; }
    void addWindow(Window* window);
    void removeWindow(Window* window);

    // ---- status bar --------------------------------------------------------------------------
    StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(StatusBarStyle style, bool animated = false);
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden, bool animated = false);
    // The interface orientation.
    InterfaceOrientation statusBarOrientation() const { return interfaceOrientation_; }
    // Turns the interface to `orientation` at once (windows follow), without asking the screens.
    void setStatusBarOrientation(InterfaceOrientation orientation);
    // When on, the top screen's prefersStatusBarHidden / preferredStatusBarStyle set the status
    // bar (on setNeedsStatusBarAppearanceUpdate); off (the default), only the calls above do.
    bool viewControllerBasedStatusBarAppearance() const { return controllerBasedStatusBar_; }
    void setViewControllerBasedStatusBarAppearance(bool on) { controllerBasedStatusBar_ = on; }
    // Empty when hidden, else the width of the screen and 20 points high.
    Rect statusBarFrame() const;
    // The strip the app paints behind the status bar (held weakly): its colour and whether it
    // shows are part of the status bar's look.
    void setStatusBarStrip(const std::shared_ptr<View>& strip) { statusBarStrip_ = strip; }
    std::shared_ptr<View> statusBarStrip() const { return statusBarStrip_.lock(); }
    // The look in force, and putting a look back. The screens that cover the window own the
    // restoring: a screen pushed over another or presented keeps the look it found, and the
    // navigation controller or the dismissal puts it back when the screen goes, whichever way
    // it goes (platform/ui/NavigationController.h, ViewController::dismissViewController). So
    // a screen may change the look while it is on top and never has to undo it.
    StatusBarLook statusBarLook() const;
    void setStatusBarLook(const StatusBarLook& look);

    // ---- device and screen -------------------------------------------------------------------
    DeviceKind deviceKind() const { return deviceKind_; }
    bool isTablet() const { return deviceKind_ == DeviceKind::Tablet; }
    // Also resets the screen to the kind's size (tablet 768 × 1024, phone 375 × 667, scale 2).
    void setDeviceKind(DeviceKind kind);
    DeviceOrientation deviceOrientation() const { return deviceOrientation_; }
    // The device turns: posts kDeviceOrientationDidChangeNotification, then turns the interface
    // when the orientation is a flat one and the delegate and the top screen allow it. Answers
    // whether the interface turned.
    bool setDeviceOrientation(DeviceOrientation orientation);
    // The rotation itself: asks the application delegate's mask and the key window's top screen
    // (shouldAutorotate, supportedInterfaceOrientations), then tells the screens
    // willRotate…, the new size, willAnimateRotation…, didRotate…. Answers whether it turned.
    bool rotateInterfaceTo(InterfaceOrientation orientation);
    // Portrait size in points.
    Size screenPortraitSize() const { return screenSize_; }
    void setScreenPortraitSize(Size size);
    double screenScale() const { return screenScale_; }
    void setScreenScale(double scale) { screenScale_ = scale; }
    // The screen as the interface is turned now (width and height swap in landscape).
    Rect screenBounds() const;
    Rect screenBoundsForOrientation(InterfaceOrientation orientation) const;
    // The screen less the status bar when it shows.
    Rect applicationFrame() const;
    const std::string& systemVersion() const { return systemVersion_; }
    void setSystemVersion(std::string v) { systemVersion_ = std::move(v); }

    // ---- keyboard ----------------------------------------------------------------------------
    // A desktop has no on-screen keyboard, so nothing shows one by itself; tests (and a GUI
    // with a touch keyboard) call these. Each posts the will- and did- notifications once per
    // change: showing a shown keyboard does nothing.
    void showKeyboard();
    void hideKeyboard();
    bool isKeyboardShown() const { return keyboardShown_; }
    // Along the bottom of the screen: 264 points high on a tablet, 216 on a phone.
    Rect keyboardFrame() const;

    // ---- command line ------------------------------------------------------------------------
    // Takes "--device tablet|phone" (or "--device=…") out of `args` and applies it. Answers an
    // error text for a missing or unknown kind, nullopt otherwise.
    std::optional<std::string> applyCommandLine(std::vector<std::string>& args);
    static std::optional<DeviceKind> deviceKindFromText(const std::string& text);

    // ---- responder chain end -----------------------------------------------------------------
    void touchesReachedApplication(const std::vector<Touch>& touches, const Event& event, TouchPhase phase);

private:
    Application();
    void moveToState(ApplicationState state);

    std::shared_ptr<ApplicationDelegate> delegate_;
    // Read on any thread (analytics asks it where an event is raised); changed on the main thread.
    std::atomic<ApplicationState> state_{ApplicationState::Inactive};
    bool launched_ = false;
    bool terminated_ = false;
    std::shared_ptr<OutsideOpener> outsideOpener_;
    std::vector<std::string> openedURLs_;
    long badgeNumber_ = 0;
    bool networkActivityVisible_ = false;
    bool idleTimerDisabled_ = false;
    int ignoringInteraction_ = 0;
    Window* keyWindow_ = nullptr;
    std::vector<Window*> windows_;
    StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
    bool statusBarHidden_ = false;
    std::weak_ptr<View> statusBarStrip_;
    InterfaceOrientation interfaceOrientation_ = InterfaceOrientation::Portrait;
    DeviceKind deviceKind_ = DeviceKind::Tablet;
    DeviceOrientation deviceOrientation_ = DeviceOrientation::Portrait;
    Size screenSize_{768, 1024};
    double screenScale_ = 2.0;
    std::string systemVersion_ = "9.0";
    bool keyboardShown_ = false;
    bool controllerBasedStatusBar_ = false;
    void scheduleBackgroundFetch();
    void cancelScheduledBackgroundFetch();

    double minimumFetchInterval_ = kBackgroundFetchIntervalNever;
    std::optional<double> fetchDelay_;
    std::shared_ptr<Timer> fetchTimer_;
    bool fetchRunning_ = false;
    // Answers that arrive after a test replaced the application find it gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
    std::vector<BackgroundFetchResult> fetchResults_;
};

}  // namespace platform
