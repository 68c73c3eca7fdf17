// Launching an app from the list: the app's servers, the launch record, the new network id, the
// relaunch and the progress overlay.

#include "accounts/ZVListViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "platform/DispatchQueue.h"
#include "networking/ZVDownloadGate.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/ui/NavigationController.h"

namespace {

bool isLaunchBaseWebAddress(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

// The app's base, or the build's own when the record has none or names no web address.
void pointBase(ZVServerBaseURL& base, const std::string& appValue) {
    // The bases outlive a single launch, so the else branch matters: without it an app that names
    // no server would go on using the previous app's.
    if (!appValue.empty() && isLaunchBaseWebAddress(appValue)) base = appValue;
    else base.restoreBuildValue();
}

}  // namespace

// Turns a tile's tag back into its record: kFirstRecordIndex + 2 gives the third one. The
// subtraction is signed, so a smaller tag turns negative and answers null instead of wrapping. The
// pointer leads into numberOfAppsArray_ and holds only while that list is unchanged.
const ZVAppInfo* ZVListViewController::appForTag(int tag) const {
    const long position = static_cast<long>(tag) - kFirstRecordIndex;
    if (position < 0 || position >= static_cast<long>(numberOfAppsArray_.size())) return nullptr;
    return &numberOfAppsArray_[static_cast<size_t>(position)];
}

void ZVListViewController::appIconTapped(platform::View& sender) {
    ZVLog("--->> appicon tapped...");
    if (auto banner = ZVUtilities::getAppDelegate().getBannerAdPlaceHolderView()) banner->setHidden(false);
    // Offline nothing changes: the running app keeps its servers and id, and "TryAgain" launches
    // this same tile.
    if (!ZVUtilities::isInternetAvailable()) {
        offlineLaunchTag_ = sender.tag();
        ZVUtilities::displayInternetAlertMessageWithTag(kLaunchOfflineAlertTag, this, "cancel", "TryAgain");
        return;
    }
    // Going online drops the remembered tag, so an earlier offline tap is no longer pending.
    offlineLaunchTag_.reset();
    const ZVAppInfo* found = appForTag(sender.tag());
    // The record is copied, so the launch does not lean on the list staying as it is. A tag
    // without a record still launches, with the build's own servers and no network id.
    launchApp(found ? std::optional<ZVAppInfo>(*found) : std::nullopt);
}

// Prepares the stored state before any launch data is asked for: the tap flags, the three server
// bases, the launch record, the reset, then the network id and title. requestDataForAppLaunch
// comes after the defaults are synchronized, so keep new settings above it. The progress overlay
// goes up last.
void ZVListViewController::launchApp(std::optional<ZVAppInfo> app) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    auto& delegate = ZVUtilities::getAppDelegate();
    defaults.setBool(true, "apptapped");
    defaults.setString("", "threetap");
    defaults.setString("", "tapDone");
    defaults.removeObjectForKey("oAuthProvider");
    defaults.synchronize();

    pointBase(ZVDomainURL, app ? app->baseURL : "");
    pointBase(ZVBasePNSURL, app ? app->basePnsURL : "");
    pointBase(ZVBaseResourceURL, app ? app->baseResourcesURL : "");

    // The record goes on the queue ahead of the launch requests, so it is sent first.
    if (app) {
        if (auto queue = delegate.backgroundOperationQueue()) {
            // The lambda owns a copy of the record and does not capture the list, so it can run
            // after this method has returned.
            queue->async([record = *app] { sendAnaytics(record); });
        } else {
            // Without a queue the record is sent right here, and the launch waits for the answer.
            sendAnaytics(*app);
        }
    }
    delegate.resetAllAppData();
    delegate.setAppExit(false);
    delegate.setStartAppSessionTime(ZVUtilities::getCurrentTimeString());
    if (app && !app->appNetID.empty()) {
        defaults.setString(app->appNetID, "Dynamic_netId");
        defaults.setString(app->appNetID, "KNetId");
    } else {
        // Removed, not left alone, so the previous app's id does not carry over into this launch.
        defaults.removeObjectForKey("Dynamic_netId");
        defaults.removeObjectForKey("KNetId");
    }
    if (app && !app->appTitle.empty()) defaults.setString(app->appTitle, "appTitle");
    else defaults.removeObjectForKey("appTitle");
    defaults.synchronize();
    delegate.requestDataForAppLaunch();

    progressImageOverlay();
    progressOverlayView->setAlpha(0.8);
    if (!ZVUtilities::isIpadApp()) progressOverlayView->setFrame({{0, 0}, ZVUtilities::screenSize()});
    // The overlay goes on the navigation controller's top view when that is loaded, otherwise on
    // the list's own view.
    platform::View* host = &view();
    if (auto nav = delegate.navController()) {
        if (auto* top = nav->topViewController(); top && top->isViewLoaded()) host = &top->view();
    }
    host->addSubview(progressOverlayView);
    platform::Rect frame = progressOverlayView->frame();
    frame.origin.y = 0;
    progressOverlayView->setFrame(frame);
    startCount();
}

// Launches one app on behalf of a notification, at most once while the delegate's launched flag is
// set. The notification's object must be a ZVAppIconView, for the cast does not check it.
void ZVListViewController::receiveLaunchNotification(const platform::Notification& notification) {
    auto& delegate = ZVUtilities::getAppDelegate();
    if (delegate.isLaunched()) return;
    auto* tile = static_cast<const ZVAppIconView*>(notification.object);
    if (!tile) return;
    // Set only after a tile was found, so a notification without one does not use up the launch.
    // It is set before the tap, so a second notification arriving during the launch is ignored.
    delegate.setIsLaunched(true);
    appIconTapped(const_cast<ZVAppIconView&>(*tile));
    ZVLog("--->> notif received...");
}

// Reports the launch to the server and waits for the answer on the calling thread. The user, user
// account and account ids must all be present; the network id may be empty. A failure is only
// logged, so it does not stop the launch.
void ZVListViewController::sendAnaytics(const ZVAppInfo& app) {
    if (app.userID.empty() || app.userAccountID.empty() || app.accountId.empty()) return;
    const std::string url = ZVEndpoints::current().viewerAppLaunchRecord(app.userID, app.userAccountID, app.accountId,
                                                                         app.appNetID);
    ZVLog("URL Call to %s", url.c_str());
    platform::UrlRequest request = platform::UrlRequest::withString(url);
    request.setKind(platform::RequestKind::Settings);
    request.timeoutInterval = ZVAppSettingsManager::sharedInstance().getRequestTimeOutTime();
    const ZVJudgedAnswer answer = ZVDownloadGate::fetch(ZVDownloadKind::AnalyticsRecord, request);
    if (!answer.accepted()) ZVLog("-> Not able to send the Analytics : %s", answer.reason().c_str());
    else ZVLog("-> Sucessfully sent the Analytics : %s", url.c_str());
}

void ZVListViewController::progressImageOverlay() {
    platform::View& root = view();
    progressView->setTransform(platform::AffineTransform::makeScale(1, 0.5));
    progressView->setCenter({root.bounds().width() / 2, root.bounds().height() / 2});
    const platform::EdgeInsets caps{1, 1, 1, 1};
    if (auto track = bundleImage("bar.jpg")) progressView->setTrackImage(track->resizableWithCapInsets(caps));
    if (auto bar = bundleImage("activebar.jpg")) progressView->setProgressImage(bar->resizableWithCapInsets(caps));
    progressView->setStyle(platform::ProgressViewStyle::Default);
    if (ZVUtilities::getAppDelegate().previewMode())
        loadingTextLabel->setText("Loading your application in preview mode...");
    const double width = loadingTextLabel->frame().width();
    // Centres the label and rests its lower edge on the bar's centre line. In a 768 x 1004 view a
    // label 200 wide lands at x = 284, y = 442, and ends at 502.
    loadingTextLabel->setFrame({{(root.bounds().width() - width) / 2, root.bounds().height() / 2 - 60}, {width, 60}});
    loadingTextLabel->setTextAlignment(platform::TextAlignment::Center);
}

void ZVListViewController::startCount() {
    count = 0;
    // A second launch restarts the count, and the old timer must go first, or two timers would
    // advance the same bar.
    if (timer) timer->invalidate();
    timer = platform::MainLoop::main().scheduleTimer(kProgressTickSeconds, true,
                                                     [alive = std::weak_ptr<bool>(alive_), this](platform::Timer&) {
                                                         // The timer holds a bare this, so each tick first
                                                         // checks the weak alive_ token and does nothing once
                                                         // the list is gone.
                                                         if (auto a = alive.lock(); a && *a) updateUI();
                                                     });
}

void ZVListViewController::updateUI() {
    // The bar follows the clock, not the real loading: the ticks show 0.2, 0.4, 0.6, 0.8 and 1.0,
    // and the sixth, at count 12, stops the timer.
    count += 2;
    if (count <= 10) {
        const double progress = count / 10.0;
        progressView->setProgress(progress);
        ZVLog("%f", progress);
        return;
    }
    if (timer) timer->invalidate();
    timer.reset();
}
