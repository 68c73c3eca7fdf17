/*
 * Shows a web page with a Done button and reports the visit on leaving. loadViewWithURL() comes
 * first: it builds the views and records the address and start time that createVideoEventDict()
 * reads later. Done leads to cancel(), which queues the callback, resizes the screen below,
 * leaves, stops loading and sends the event. Meanwhile the web view's load callbacks switch the
 * app delegate's activity view on and off, and rotation moves the no-connection label.
 */
#include "media/YouTubeTestController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVUtilities.h"
#include "media/ZVVideoAnalytics.h"
#include "media/ZVVideoPlayer.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Url.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "templates/ZVViewController.h"

namespace {

// The label is kept in no field; changeNoInternetLbl() finds it by this tag, so other views under
// the root must not use the same number.
constexpr int kNoInternetLabelTag = 99;

}  // namespace

YouTubeTestController::YouTubeTestController() = default;

YouTubeTestController::~YouTubeTestController() {
    // The web view was given a plain pointer to this screen, which must not remain if the web view
    // lives longer.
    if (youTubeView_) youTubeView_->setDelegate(nullptr);
}

void YouTubeTestController::loadViewWithURL(const platform::Url& url) {
    platform::View& root = view();
    root.setBackgroundColor(platform::Color::blackColor());
    auto& application = platform::Application::shared();
    platform::Rect frame = root.frame();
    frame.origin.y = 20;
    root.setFrame(frame);

    mVideoUrl = url.absoluteString();
    mStartSectionTime = ZVUtilities::getCurrentTimeString();

    youTubeView_ = platform::WebView::create(root.bounds());
    youTubeView_->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    youTubeView_->setBackgroundColor(platform::Color::blackColor());
    youTubeView_->setDelegate(this);
    root.addSubview(youTubeView_);
    // With any other address the web view stays empty, but the button below is still built, so the
    // user can leave.
    if (ZVIsWebPageURL(url.absoluteString())) {
        youTubeView_->loadRequest(platform::UrlRequest{url});
    } else {
        ZVLog("[VIDEO] the video page is no web page; nothing loads");
    }

    // The frame's y is 20 by now, so the button sits at y 30. In a root 768 wide it starts at x
    // 703 and ends at 763, 5 short of the edge.
    mDismissButton = ZVMakeDoneButton({root.frame().size.width - 65, root.frame().origin.y + 10, 60, 30});
    // The screen owns the button and the button owns this action; a strong reference here would
    // form a cycle and keep the screen alive.
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    mDismissButton->addAction(
        [weak](platform::Control&) {
            if (auto self = std::static_pointer_cast<YouTubeTestController>(weak.lock())) self->cancel();
        },
        platform::ControlEventTouchDown);
    root.addSubview(mDismissButton);

    if (!ZVUtilities::isInternetAvailable()) {
        const platform::Rect screen = application.screenBounds();
        const bool landscape = platform::isLandscape(interfaceOrientation());
        // S is the height and T the width as the user sees them, given bounds that stay portrait.
        // For 768 by 1024, portrait puts the label at y 984, 768 wide; landscape puts it at y 728
        // if S is 768, with T as the width.
        const double S = landscape ? screen.size.width : screen.size.height;
        const double T = landscape ? screen.size.height : screen.size.width;
        auto label = std::make_shared<platform::Label>(platform::Rect{0, S - 40, T, 40});
        label->setTag(kNoInternetLabelTag);
        label->setText(platform::Bundle::main().localizedStringForKey("ConnectionErrorMsg"));
        label->setNumberOfLines(0);
        label->setFont(platform::Font::boldSystemFont(18));
        label->setTextAlignment(platform::TextAlignment::Center);
        label->setTextColor(platform::Color::whiteColor());
        root.addSubview(label);
    }
}

void YouTubeTestController::viewWillAppear(bool animated) {
    platform::ViewController::viewWillAppear(animated);
    // Hidden once the page covers the window: its going gives the bar back.
    platform::Application::shared().setStatusBarHidden(true, true);
}

void YouTubeTestController::cancel() {
    // A second tap while the screen is leaving must not pop another screen or send the event
    // twice.
    if (cancelled_) return;
    cancelled_ = true;
    auto& delegate = ZVUtilities::getAppDelegate();
    // The status bar comes back as the page found it when the page goes (its dismissal).
    if (didDismissYouTubePlayer) {
        std::weak_ptr<platform::ViewController> weak = weak_from_this();
        // The callback is copied and posted, so it runs after cancel() has returned; if the screen
        // is gone by then, it is skipped.
        auto tell = didDismissYouTubePlayer;
        platform::MainLoop::main().postAfter(0, [weak, tell] {
            if (auto self = std::static_pointer_cast<YouTubeTestController>(weak.lock())) tell(*self);
        });
    }
    // Leaving may drop the last outside reference, and members are still used after it.
    auto self = shared_from_this();
    if (const auto nav = delegate.navController()) {
        if (platform::ViewController* last = nav->topViewController()) {
            // Size is read only from a loaded view, so that asking for it does not build one;
            // otherwise it is zero.
            const platform::Size size = isViewLoaded() ? view().frame().size : platform::Size{};
            const bool portrait = platform::isPortrait(platform::Application::shared().statusBarOrientation());
            last->view().setFrame(portrait ? platform::Rect{0, 0, size.width, size.height}
                                           : platform::Rect{0, 0, size.height, size.width});
            // Only a ZVViewController has web content to realign after the new frame; other
            // screens are just resized.
            if (auto* page = dynamic_cast<ZVViewController*>(last)) page->callJSForWebViewContentAlignMent();
            // Presented (by that screen or the navigation holding it): dismissed; pushed: popped.
            if (last->presentedViewController() || presentingViewController()) {
                dismissViewController(true);
            } else if (platform::NavigationController* own = navigationController()) {
                own->popViewControllerAnimated(false);
            }
        }
    }
    if (youTubeView_) youTubeView_->stopLoading();
    // Gathered here, on the main thread, once the screen below is on top again.
    sendVideoAnalytics();
}

void YouTubeTestController::changeNoInternetLbl(platform::InterfaceOrientation o) {
    if (!isViewLoaded()) return;
    // The label exists only if there was no connection when the screen was built, so finding none
    // is normal.
    platform::View* label = view().viewWithTag(kNoInternetLabelTag);
    if (!label) return;
    const platform::Rect screen = platform::Application::shared().screenBounds();
    label->setFrame(platform::isPortrait(o) ? platform::Rect{0, screen.size.height - 40, screen.size.width, 40}
                                             : platform::Rect{0, screen.size.width - 40, screen.size.height, 40});
}

void YouTubeTestController::willRotateToInterfaceOrientation(platform::InterfaceOrientation o, double duration) {
    ViewController::willRotateToInterfaceOrientation(o, duration);
    const int target = static_cast<int>(o);
    // Captures just the number, not the screen, so the delayed call stays valid if the screen
    // closes within the 0.1 seconds.
    platform::MainLoop::main().postAfter(0.1, [target] { ZVUtilities::getAppDelegate().resetToolBarFrameOnOrientationChange(target); });
    changeNoInternetLbl(o);
    ZVUtilities::setInterfaceOrientaion(target);
}

unsigned YouTubeTestController::supportedInterfaceOrientations() const { return platform::InterfaceOrientationMaskAll; }

void YouTubeTestController::didStartLoad(platform::WebView& webView) {
    ZVUtilities::getAppDelegate().setActivityViewForView(webView);
}

void YouTubeTestController::didFinishLoad(platform::WebView& webView) {
    ZVUtilities::getAppDelegate().removeActivityView(webView);
}

void YouTubeTestController::didFailLoad(platform::WebView& webView, const platform::Error&) {
    // A page that cannot load leaves no wheel turning.
    ZVUtilities::getAppDelegate().removeActivityView(webView);
}

platform::Json YouTubeTestController::createVideoEventDict() const {
    const auto nav = ZVUtilities::getAppDelegate().navController();
    std::optional<std::string> url;
    // An empty address is reported as no value instead of an empty string.
    if (!mVideoUrl.empty()) url = mVideoUrl;
    return ZVVideoAnalytics::eventDict(mStartSectionTime, url, nav ? nav->topViewController() : nullptr);
}

void YouTubeTestController::sendVideoAnalytics() { ZVVideoAnalytics::send(createVideoEventDict()); }
