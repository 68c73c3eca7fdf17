// The in-app banner: a toast over the top of the window that the notifPopup command and the
// push-notification service show, and what its taps open.

#include "documents/ZLDocumentManager.h"

#include "appshell/ZVMainWindow.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVUtilities.h"
#include "engagement/NotificationFactory.h"
#include "platform/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/WebView.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVViewController.h"

namespace {

// With the status bar visible the banner covers 20 to 64 from the top of the window, with it
// hidden 0 to 44.
constexpr double kStatusBarHeight = 20;
constexpr double kNavigationBarHeight = 44;

}  // namespace

// Answers null when there is no window to show the banner in. The link is not examined here: it
// travels inside the toast and is judged by processDeeplink when the toast is tapped.
std::shared_ptr<platform::ToastView> ZLDocumentManager::showNotificationWithText(const std::string& text,
                                                                                 const std::optional<platform::Url>& url) {
    auto window = ZVUtilities::getAppDelegate().window();
    if (!window) {
        ZVLog("[DOCUMENTS] no window for the in-app banner");
        return nullptr;
    }
    platform::ToastStyle style;
    style.text = text;
    style.textFont = platform::Font::boldSystemFont(12);
    style.textColor = platform::Color::whiteColor();
    style.textAlignment = platform::TextAlignment::Left;
    style.subtitle = ZVUtilities::getAppName().value_or("");
    style.subtitleAlignment = platform::TextAlignment::Left;
    style.background = platform::Color::rgba(0, 0, 0, 0.8);
    style.height = kNavigationBarHeight;
    style.top = platform::Application::shared().isStatusBarHidden() ? 0 : kStatusBarHeight;
    style.padding = 2;
    style.image = platform::Image::named("icon27.png");
    // Second choice when the first icon is not in the bundle.
    if (!style.image) style.image = platform::Image::named("ip_icon.png");
    style.displaySeconds = ZVAppSettingsManager::sharedInstance().inAppNotificationDisplayTimeout();
    auto toast = std::make_shared<platform::ToastView>(style, url, inAppNotificationResponder());
    toast->showIn(*window);
    ZVLog("Notification Shown");
    return toast;
}

std::vector<platform::ToastResponder> ZLDocumentManager::inAppNotificationResponder() {
    platform::ToastResponder tap;
    tap.kind = platform::ToastInteraction::Kind::Tap;
    // Captures nothing, so the banner may outlive the manager that made it.
    tap.action = [](platform::ToastView& toast, const platform::ToastInteraction& interaction) {
        // A copy taken before the dismissal, so that the link does not depend on the toast
        // afterwards.
        const auto url = toast.url();
        toast.dismiss();
        // Any tap closes the banner, but only a single tap with one finger opens the link; a
        // double tap just dismisses it.
        if (interaction.taps == 1 && interaction.touches == 1) processDeeplink(url);
    };
    platform::ToastResponder swipe;
    swipe.kind = platform::ToastInteraction::Kind::SwipeUp;
    swipe.action = [](platform::ToastView& toast, const platform::ToastInteraction&) { toast.dismiss(); };
    return {tap, swipe};
}

// The order of the tests matters: bridge commands are turned away before the article test, so a
// command whose address contains "/article/" is refused too.
void ZLDocumentManager::processDeeplink(const std::optional<platform::Url>& url) {
    if (!url || url->absoluteString().empty()) return;
    const std::string address = url->absoluteString();
    // A banner comes from a page or a push: it opens what a link may open, never a command.
    if (platform::WebView::isBridgeUrl(*url)) {
        // Logs the command word alone, not the whole address.
        ZVLog("[DOCUMENTS] in-app banner link %s refused: it is a bridge command",
              platform::WebView::commandWordOf(*url).c_str());
        return;
    }
    if (address.find("/article/") != std::string::npos) {
        // Without a notification service an article link is dropped; it does not fall through to
        // the screen below.
        if (NotificationDelegate* service = NotificationFactory::shared().getNotificationService())
            service->openArticleForDeepLinkURL(*url, "pushNotification");
        return;
    }
    auto screen = zvscreens::topMostZVViewController();
    if (!screen || !screen->webView) return;
    platform::UrlRequest linkRequest(*url);
    // The link goes to the top screen's own navigation handling, as if its web view were about to
    // load it; this method itself loads nothing.
    screen->shouldStartLoad(*screen->webView, linkRequest, platform::NavigationType::Other);
}
