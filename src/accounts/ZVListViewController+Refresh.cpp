// Refreshing the app list (a new sign-in with the stored credentials) and signing out.

#include "accounts/ZVListViewController.h"

#include "accounts/ZVSignInRequest.h"
#include "accounts/ZVViewerAccount.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVCache.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVFailureWords.h"
#include "networking/ZVURLConnection.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

namespace {

// Only the presence of the key counts, so a stored false or empty value turns showcase mode on
// just as well. doLogout() uses this to decide whether to ask before leaving.
bool refreshShowcaseMode() { return platform::UserDefaults::standardUserDefaults().objectForKey("featuredapp").has_value(); }

// The build's own network id (Info.plist), whatever app runs now.
std::string listBuildNetId() {
    // A missing key gives an empty string instead of failing. The logout answer treats that empty
    // id like the viewer mode, and showLoginView() compares the stored dynamic id with it.
    const platform::Json* value = platform::Bundle::main().objectForInfoDictionaryKey("netId");
    return value ? platform::textOf(*value) : std::string();
}

// The side from which the reveal in doLogout() comes follows the way the device is held. Portrait
// and an unknown orientation share the default.
std::string transitionSubtypeForStatusBar() {
    switch (platform::Application::shared().statusBarOrientation()) {
        case platform::InterfaceOrientation::PortraitUpsideDown: return "fromTop";
        case platform::InterfaceOrientation::LandscapeRight: return "fromRight";
        case platform::InterfaceOrientation::LandscapeLeft: return "fromLeft";
        default: return "fromBottom";
    }
}

}  // namespace

// Started by the pull on the table and by "TryAgain" in the failure alert. It only sends the
// request and blocks the screen; refreshDidFinish() undoes the block and takes in the new list,
// while the pull control is closed by a timer of its own.
void ZVListViewController::refreshAppsList() {
    ZVCache::sharedCache().removeSpringBoarDirectory();
    refreshView->setAlpha(0.8);
    refreshActivityIndicator->startAnimating();
    // With the flag down, effectiveLandscape() reports the status bar's orientation as it is, no
    // longer turned over as during a rotation.
    rotationFlag = false;

    const platform::UrlRequest request = ZVSignInRequestForRefresh();
    // Touches stay off until the answer arrives, so no tile can be tapped and no second pull
    // started while the list is about to be replaced. Each path through refreshDidFinish() turns
    // them on again, because that happens before its first branch.
    view().setUserInteractionEnabled(false);
    refreshing_ = true;
    platform::Application::shared().setNetworkActivityIndicatorVisible(true);
    ZVURLConnection::sendAsynchronousRequest(ZVDownloadKind::AppList, request,
                                             [alive = std::weak_ptr<bool>(alive_), this](const ZVJudgedAnswer& answer) {
                                                 // The screen may be gone when the answer comes. The
                                                 // weak pointer is checked before the captured this
                                                 // is touched, and the flag behind it covers the time
                                                 // in which the destructor is still running.
                                                 if (auto a = alive.lock(); a && *a) refreshDidFinish(answer);
                                             });
    // The pull control closes after 2.5 seconds whether or not the answer is there. The overlay
    // and the network indicator go by the answer instead.
    platform::MainLoop::main().postAfter(kStopRefreshSeconds, [alive = std::weak_ptr<bool>(alive_), this] {
        if (auto a = alive.lock(); a && *a) stopRefresh();
    });
}

// Reloading makes the table ask for its row height again, so a viewHeight changed since the last
// load takes effect here.
void ZVListViewController::stopRefresh() {
    if (refresh_) refresh_->endRefreshing();
    if (pulldownTableView_) pulldownTableView_->reloadData();
}

void ZVListViewController::hideRefreshOverlay() {
    refreshView->setAlpha(0);
    refreshActivityIndicator->stopAnimating();
}

// Three outcomes: no transport, an answer that was not accepted, and a new list. The first two
// leave both the stored list and the one in memory untouched and offer another try under the same
// alert tag.
void ZVListViewController::refreshDidFinish(const ZVJudgedAnswer& answer) {
    refreshing_ = false;
    platform::Application::shared().setNetworkActivityIndicatorVisible(false);
    view().setUserInteractionEnabled(true);
    if (answer.transportError()) {
        ZVUtilities::getAppDelegate().removeActivityViewInArticlePage(view());
        // The alert shows only while the network counts as unreachable; otherwise nothing would
        // ever take the overlay away.
        if (ZVUtilities::getAppDelegate().isReachable()) hideRefreshOverlay();
        ZVUtilities::displayInternetAlertMessageWithTag(kRefreshFailedAlertTag, this, "cancel", "TryAgain");
        return;
    }
    // Only an answer the gate took as a list of accounts replaces the stored one: an error page,
    // a report or an empty answer would empty the list at the next start.
    if (!answer.accepted()) {
        ZVLog("---> Error: the app list answer is not a list (status %d: %s); the list stays", answer.statusCode(),
              answer.reason().c_str());
        hideRefreshOverlay();
        // Told in the failure words, with the failed refresh's own answers (cancel, try again).
        ZVFailureWords::showAlert(answer.failure(), this, kRefreshFailedAlertTag, "cancel", {"TryAgain"});
        return;
    }
    const std::string& body = answer.body();
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setString(body, "applistStr");
    defaults.synchronize();
    std::vector<ZVAppInfo> apps = ZVDataSource::createDataSourceFromJsonString(body);
    // The addresses must be recorded before the next line moves the vector away, since its content
    // can't be relied on afterwards.
    ZVDataSource::recordSplashAddresses(apps);
    numberOfAppsArray_ = std::move(apps);
    hideRefreshOverlay();

    // The loop walks a copy of the list, because removeFromSuperview() changes the scroller's own.
    // Taking out every old subview keeps tiles of apps that are no longer listed from staying on
    // the grid.
    const auto subviews = springBoardScroller->subviews();
    int position = 0;
    for (const auto& subview : subviews) {
        ZVLog("%i", position++);
        subview->removeFromSuperview();
    }
    // As a double, the count keeps the divisions below from being cut to whole numbers. With 24
    // apps and a frame 400 high, the phone's content is 400 * 24 / 12 + 250 = 1050 high; on the
    // tablet, 24 apps take one and a half frame heights.
    const double n = static_cast<double>(numberOfAppsArray_.size());
    const platform::Rect frame = springBoardScroller->frame();
    springBoardScroller->setContentSize(
        {frame.width(), ZVUtilities::isIpadApp() ? frame.height() * n / 16 : frame.height() * n / 12 + 250});
    if (!numberOfAppsArray_.empty()) {
        noAccountMessage->setAlpha(0);
        createAppIcons();
        requestAllImagesForPage();
    } else {
        noAccountMessage->setAlpha(1);
    }
}

// An account is signed out only after a question, answered in clickedButtonAtIndex(). The showcase
// leaves at once.
void ZVListViewController::doLogout() {
    if (!refreshShowcaseMode()) {
        // The logout button is passed in the cancel position and "Cancel" among the others, so the
        // alert's cancel index means "yes, log out".
        auto alert = platform::AlertView::create("", ZVLocalizedString("Are_you_sure_you_want_to_logout"), this,
                                                 ZVLocalizedString("logout_title"), {ZVLocalizedString("Cancel")});
        alert->setTag(kLogoutAlertTag);
        alert->show();
        return;
    }
    // Popping can drop the last reference to this screen while the method still runs; the local
    // pointer holds it until the end.
    auto keepAlive = shared_from_this();
    showLoginView_Native();
    ZVCache::sharedCache().removeSpringBoarDirectory();
    if (auto* nav = navigationController()) {
        platform::LayerAnimation reveal;
        reveal.type = platform::LayerAnimation::Type::Transition;
        reveal.duration = 0.2;
        reveal.transitionType = "reveal";
        reveal.transitionSubtype = transitionSubtypeForStatusBar();
        // The transition goes onto the navigation view before the pop, and the pop itself is not
        // animated, so the two movements don't run over each other.
        nav->view().addAnimation(reveal, "");
        platform::Animations::finishLater([alive = std::weak_ptr<bool>(alive_), this] {
            if (auto a = alive.lock(); a && *a) animationDidStop(true);
        });
        nav->popViewControllerAnimated(false);
    }
}

void ZVListViewController::animationDidStop(bool) { ZVLog("Animation Stopped"); }

void ZVListViewController::clickedButtonAtIndex(platform::AlertView& alert, long buttonIndex) {
    const bool cancel = buttonIndex == alert.cancelButtonIndex();
    switch (alert.tag()) {
        case kLogoutAlertTag: {
            // The buttons are swapped in this alert: the cancel index is the one that confirms the
            // logout, and the other button leaves everything as it was.
            if (!cancel) return;
            ZVViewerAccount::clearCredentials();
            // In the viewer mode the list is the start of the program, whatever network id the
            // build names: leaving it must reach the sign-in screen, not dismiss a list that
            // nothing presented.
            if (listBuildNetId().empty() || Zelvo_IPadAppDelegate::isViewerMode()) {
                auto keepAlive = shared_from_this();
                showLoginView_Native();
                if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
                ZVCache::sharedCache().removeSpringBoarDirectory();
            } else {
                showLoginView();
            }
            return;
        }
        case kRefreshFailedAlertTag:
            // After a failure without network the overlay is still up, so giving up has to remove
            // it. Trying again leaves it in place for the next refresh.
            if (cancel) hideRefreshOverlay();
            else refreshAppsList();
            return;
        case kLaunchOfflineAlertTag:
            // "TryAgain" launches the tile that found no network, testing the network again.
            if (!cancel && offlineLaunchTag_) {
                // A bare view carrying the remembered tag stands in for the tile, so the retry
                // takes the same path as a real tap.
                platform::View tile;
                tile.setTag(*offlineLaunchTag_);
                appIconTapped(tile);
            }
            return;
        default: return;
    }
}

namespace {

// What both ways out of the list forget: the icon downloads, the credentials and the stored list.
void forgetAccount() {
    ZVDataSource::sharedInstance().cancelSpringBoardImageOperation();
    ZVViewerAccount::clearCredentials();
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey("applistStr");
    defaults.synchronize();
}

}  // namespace

// The account is forgotten before the delegate resets its data and shows the sign-in interface.
// This method does not pop the screen; both callers do that themselves afterwards.
void ZVListViewController::showLoginView_Native() {
    forgetAccount();
    ZVUtilities::getAppDelegate().resetAllAppData();
    ZVUtilities::getAppDelegate().displayUITogetNet();
}

// The way out for a list that was presented over an app. With no dynamic id, or one equal to the
// build's own, dismissing is enough: build "12" and stored "12" dismiss, while a stored "40"
// brings up the loading overlay and resets to the home app.
void ZVListViewController::showLoginView() {
    forgetAccount();
    const auto dynamicNetId = platform::UserDefaults::standardUserDefaults().stringForKey("Dynamic_netId");
    if (!dynamicNetId || *dynamicNetId == listBuildNetId()) {
        dismissViewController(true);
        return;
    }
    startActivityIndicatorAnimation("Home App");
    ZVUtilities::getAppDelegate().resetToHomeApp();
}
