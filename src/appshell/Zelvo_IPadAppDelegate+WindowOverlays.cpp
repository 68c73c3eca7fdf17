// Services of the application delegate that act on the window and the whole app: the dimming
// overlay, the instant-navigation overlay, the banner-ad placeholder, the orientations the app
// supports, the reachability behind isReachable, and taps on the status bar.

#include "appshell/Zelvo_IPadAppDelegate.h"

#include "appshell/ZVMainWindow.h"
#include "core/UIColor+Additions.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "engagement/InAppBrowserController.h"
#include "media/ALThumbsViewController.h"
#include "media/YouTubeTestController.h"
#include "media/ZVVideoPlayer.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"
#include "platform/Url.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/NavigationController.h"
#include "templates/ZVViewController.h"

#include <algorithm>

namespace {

// Puts temporary views over the app's content and answers app-wide questions about orientation,
// network state and status-bar taps. The overlays are found again by the tags below, not by stored
// pointers, so each tag must stay unique within the window. Reachability runs as a start/stop pair
// around one state object, and both its first reading and its later notifications end in
// setIsReachable. Orientation and status-bar handling both begin with the navigation controller's
// top screen and must cope with there being none.
constexpr int kWindowOverlaysOverlayTag = 7777;
constexpr int kWindowOverlaysSpinnerTag = 7776;
constexpr int kInstantNavigationOverlayTag = 70021;

// Matches JSON strings only: a boolean true or a number 0 never equals "true" or "0", so the
// settings read with it must be written as text.
bool isText(const platform::Json& value, const std::string& text) {
    return value.is_string() && value.get<std::string>() == text;
}

}  // namespace

// The object's lifetime marks the monitoring as active: the delegate holds the owning pointer and
// the notification handler only a weak one, so dropping it silences the handler.
struct Zelvo_IPadAppDelegate::ReachabilityState {
    std::shared_ptr<platform::Reachability> reachability;
    std::optional<platform::ObserverToken> observer;
};

// ---- Window overlay --------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::addOverlayView() {
    auto win = window();
    // The tag lookup makes repeated calls harmless. Calls are not counted, so one
    // removeOverlayView ends the overlay however often it was requested.
    if (!win || win->viewWithTag(kWindowOverlaysOverlayTag)) return;
    const platform::Size size = win->bounds().size;
    auto overlay = std::make_shared<platform::View>(platform::Rect{0, 0, size.width, size.height});
    overlay->setBackgroundColor(platform::Color::blackColor());
    overlay->setAlpha(0.6);
    overlay->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    overlay->setTag(kWindowOverlaysOverlayTag);
    win->addSubview(overlay);

    auto spinner = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::WhiteLarge);
    // The overlay starts at the window's origin and fills it, so its centre is also the window's:
    // (512, 384) for 1024 by 768. The spinner is added to the window, not to the overlay, which
    // keeps it out of the overlay's 0.6 alpha.
    spinner->setCenter(overlay->center());
    spinner->setTag(kWindowOverlaysSpinnerTag);
    win->addSubview(spinner);
    spinner->startAnimating();
}

void Zelvo_IPadAppDelegate::removeOverlayView() {
    auto win = window();
    if (!win) return;
    // Each view is looked up separately, so a call with no overlay showing does nothing.
    for (int tag : {kWindowOverlaysOverlayTag, kWindowOverlaysSpinnerTag}) {
        if (auto view = win->viewWithTagShared(tag)) view->removeFromSuperview();
    }
}

// ---- Instant-navigation overlay --------------------------------------------------------------

void Zelvo_IPadAppDelegate::isInstantNavigationRequired(const std::string& pageKind) {
    const platform::Json settings = ZVAppSettingsManager::sharedInstance().getInstantNavigationDict();
    if (!settings.is_object() || !isText(settings.value("enabled", platform::Json()), "true")) return;
    // The "article" kind needs no entry in the settings; any other kind must appear as a string in
    // the "scope" array. A missing scope, or one that is not an array, therefore leaves articles
    // only.
    bool qualifies = pageKind == "article";
    if (!qualifies) {
        const auto scope = settings.find("scope");
        qualifies = scope != settings.end() && scope->is_array() &&
                    std::any_of(scope->begin(), scope->end(), [&](const platform::Json& k) { return isText(k, pageKind); });
    }
    if (!qualifies) return;
    auto nav = navController();
    if (!nav) return;

    const platform::Rect frame = ZVUtilities::getMainViewFrame();
    const double width = frame.size.width;
    const double height = frame.size.height;
    auto overlay = std::make_shared<platform::View>(frame);

    platform::ActivityIndicatorViewStyle style = platform::ActivityIndicatorViewStyle::White;
    const auto indicator = settings.find("activityIndicator");
    // A value given here wins over the app-wide style: the text "0" keeps White, anything else
    // gives Gray. Only an absent or null entry lets the custom indicator style decide.
    if (indicator != settings.end() && !indicator->is_null()) {
        if (!isText(*indicator, "0")) style = platform::ActivityIndicatorViewStyle::Gray;
    } else if (ZVAppSettingsManager::sharedInstance().getCustomActivityIndicatorStyle() != 0) {
        style = platform::ActivityIndicatorViewStyle::Gray;
    }
    auto spinner = std::make_shared<platform::ActivityIndicatorView>(style);
    // Subtracting 10, half the spinner's side, centres it across the width and at 80 percent of
    // the height. In a 320 by 480 frame the origin is (150, 374) and the centre (160, 384).
    spinner->setFrame({width * 0.5 - 10, height * 80 / 100 - 10, 20, 20});
    spinner->startAnimating();
    overlay->addSubview(spinner);

    platform::Color background = colorForHex("#FFFFFF");
    const auto custom = settings.find("overlayBackgroundColor");
    // A missing or non-string colour leaves the white chosen above.
    if (custom != settings.end() && custom->is_string()) background = colorForHex(custom->get<std::string>());
    overlay->setBackgroundColor(background);
    overlay->setAlpha(0.6);
    overlay->setTag(kInstantNavigationOverlayTag);
    nav->view().addSubview(overlay);
    nav->view().bringSubviewToFront(overlay.get());
}

// ---- Banner placeholder ----------------------------------------------------------------------

std::shared_ptr<platform::View> Zelvo_IPadAppDelegate::getBannerAdPlaceHolderView() {
    // Made once and then shared, so the colour setting is read only when the placeholder is first
    // requested.
    if (auto existing = bannerAdPlaceHolder()) return existing;
    auto placeholder = std::make_shared<platform::View>(platform::Rect{});
    placeholder->setBackgroundColor(platform::Color::whiteColor());
    const platform::Json color = ZVAppSettingsManager::sharedInstance().getAdmobBackGroundColor();
    if (color.is_string()) placeholder->setBackgroundColor(colorForHex(color.get<std::string>()));
    // A flexible top margin keeps the view at the same distance from its parent's bottom edge when
    // the parent changes height.
    placeholder->setAutoresizingMask(platform::ViewAutoresizingFlexibleTopMargin);
    setBannerAdPlaceHolder(placeholder);
    return placeholder;
}

// ---- Orientations ----------------------------------------------------------------------------

std::optional<unsigned> Zelvo_IPadAppDelegate::supportedInterfaceOrientationsForWindow(platform::Application& /*app*/,
                                                                                       platform::Window* /*window*/) {
    auto nav = navController();
    auto top = nav ? nav->topViewControllerShared() : nullptr;
    // With no screen to ask, the orientations listed in the bundle decide.
    if (!top) return getPlistOrientation();
    // What the top screen shows modally (presented through the navigation controller).
    platform::ViewController* presented = top->presentedViewController();
    if (!presented) presented = nav->presentedViewController();
    const bool playerOrBrowserPresented = presented && (dynamic_cast<ZVVideoPlayer*>(presented) ||
                                                        dynamic_cast<YouTubeTestController*>(presented) ||
                                                        dynamic_cast<InAppBrowserController*>(presented));
    // These count when pushed on the stack as well; the in-app browser is in both tests because it
    // may be either presented or pushed.
    const bool viewerOnTop = dynamic_cast<ALThumbsViewController*>(top.get()) ||
                             dynamic_cast<InAppBrowserController*>(top.get());
    if (playerOrBrowserPresented || viewerOnTop) return platform::InterfaceOrientationMaskAll;
    return top->supportedInterfaceOrientations();
}

unsigned Zelvo_IPadAppDelegate::getPlistOrientation() const {
    const platform::Json* list = platform::Bundle::main().objectForInfoDictionaryKey("UISupportedInterfaceOrientations");
    auto has = [list](const char* name) {
        return list && list->is_array() &&
               std::any_of(list->begin(), list->end(), [name](const platform::Json& v) { return isText(v, name); });
    };
    const bool left = has("UIInterfaceOrientationLandscapeLeft");
    const bool right = has("UIInterfaceOrientationLandscapeRight");
    const bool portrait = has("UIInterfaceOrientationPortrait");
    const bool upsideDown = has("UIInterfaceOrientationPortraitUpsideDown");
    // The widest sets are tested first: with all four listed, the landscape pair below would match
    // too and narrow the answer.
    if (left && right && portrait && upsideDown) return platform::InterfaceOrientationMaskAll;
    if (left && right) return platform::InterfaceOrientationMaskLandscape;
    if (left) return platform::InterfaceOrientationMaskLandscapeLeft;
    if (right) return platform::InterfaceOrientationMaskLandscapeRight;
    if (upsideDown) return platform::InterfaceOrientationMaskPortraitUpsideDown;
    // Also the answer when the bundle has no such list or it names none of the four.
    return platform::InterfaceOrientationMaskPortrait;
}

// ---- Reachability ----------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::startReachability() {
    // Ends an earlier run first, so a second start does not leave two observers or two notifiers
    // behind.
    stopReachability();
    auto state = std::make_shared<ReachabilityState>();
    // The state belongs to this delegate alone: while it lives, so does the delegate.
    std::weak_ptr<ReachabilityState> alive = state;
    // The handler must capture the state weakly: a strong copy would keep it alive after
    // stopReachability, and the check would always pass. Until the last line of this method the
    // local pointer keeps the state alive, so a change reported during the start is handled too.
    state->observer = platform::NotificationCenter::defaultCenter().addObserver(
        platform::kNetworkReachabilityChangedNotification, nullptr,
        [this, alive](const platform::Notification& note) {
            if (alive.lock()) reachabilityChanged(note.object);
        });
    // The monitor answers for the network as a whole; it is named after the platform's server.
    std::string host = platform::Url(ZVDomainURL.value()).host().value_or("");
    if (host.empty()) host = "localhost";
    state->reachability = platform::Reachability::reachabilityWithHostName(host);
    state->reachability->startNotifier();
    // Notifications tell of changes only, so the starting value is read here.
    setIsReachable(state->reachability->currentReachabilityStatus() != platform::NotReachable);
    reachabilityState_ = std::move(state);
}

void Zelvo_IPadAppDelegate::reachabilityChanged(const void* object) {
    // The cast from void is unchecked: whoever posts this notification must pass a Reachability or
    // null as its object. The status is read from that object, not from the stored monitor.
    const auto* reachability = static_cast<const platform::Reachability*>(object);
    if (!reachability) return;
    setIsReachable(reachability->currentReachabilityStatus() != platform::NotReachable);
}

void Zelvo_IPadAppDelegate::stopReachability() {
    if (!reachabilityState_) return;
    if (reachabilityState_->observer) platform::NotificationCenter::defaultCenter().removeObserver(*reachabilityState_->observer);
    if (reachabilityState_->reachability) reachabilityState_->reachability->stopNotifier();
    // Released last, since the observer token and the monitor are both reached through it. With
    // the state gone, a handler call that still arrives finds its weak pointer empty.
    reachabilityState_.reset();
}

// ---- Status-bar tap --------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::touchesBegan(const std::vector<platform::Touch>& touches, const platform::Event& event) {
    // The base class gets every touch, whether or not it turns out to be a status-bar tap.
    platform::ApplicationDelegate::touchesBegan(touches, event);
    const platform::Touch* touch = event.anyTouch();
    auto win = window();
    if (!touch || !win) return;
    const platform::Point location = touch->locationInView(win.get());
    if (!platform::Application::shared().statusBarFrame().contains(location)) return;
    auto nav = navController();
    // The cast gives null for a missing controller as well as for a top screen of another type,
    // and the tap is then ignored.
    if (auto* receiver = dynamic_cast<ZVViewController*>(nav ? nav->topViewController() : nullptr)) {
        receiver->statusBarTappedAction();
    }
}
