// The shell's side of the seams through which the network layer and the screens reach it.

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "networking/ZVFailureWords.h"
#include "networking/ZVLaunchAttempt.h"
#include "networking/ZVShellSeam.h"
#include "platform/SharedInstances.h"
#include "screens/ZVScreensShellSeam.h"
#include "platform/ui/NavigationController.h"
#include "templates/ZVViewController.h"

namespace {

// Looked up on each call; no reference to the delegate is kept here.
Zelvo_IPadAppDelegate& shell() { return Zelvo_IPadAppDelegate::sharedInstance(); }

// Launch-queue work of an attempt that a retry has replaced writes none of the launch's state.
bool abandonedWork(const char* what) { return ZVLaunchAttempt::isAbandoned(ZVLaunchAttempt::ofThisWork(), what); }

// The initializer runs for its side effect: it registers the reset during static initialization,
// and the bool itself is never read.
[[maybe_unused]] const bool kShellSeamsResetRegistered =
    platform::SharedInstances::registerReset("ZVHomePageCalls", platform::ResetStage::Shell, &ZVHomePageCalls::reset);

}  // namespace

// ---- Network layer ----------------------------------------------------------------------------

namespace ZVShellSeam {

bool isReachable() { return shell().isReachable(); }
// Has no check for an abandoned attempt, unlike the launch setters below: reachability is stored
// whichever work reports it.
void setIsReachable(bool reachable) { shell().setIsReachable(reachable); }
bool bgFetch() { return shell().bgFetch(); }
bool refreshInProgress() { return shell().refreshInProgress(); }
bool isBackgroundRefreshIsInProgress() { return shell().isBackgroundRefreshIsInProgress(); }
bool isRefreshAlertDisplayed() { return shell().isRefreshAlertDisplayed(); }
bool launchedWithExistingCache() { return shell().launchedWithExistingCache(); }
// Without the check, a late result of a replaced attempt could overwrite the outcome its retry has
// already stored.
void setIsTimeStampFetchFailed(bool failed) {
    if (!abandonedWork("the cache status outcome")) shell().setIsTimeStampFetchFailed(failed);
}
void setShouldDeleteTemplateResources(bool value) { shell().setShouldDeleteTemplateResources(value); }
void setHomePageURLString(std::string url) {
    if (!abandonedWork("the home page address")) shell().setHomePageURLString(std::move(url));
}

void markAppSettingsReceived() {
    // Checked before anything is created, so replaced work neither makes launch data nor marks it.
    if (abandonedWork("the app settings")) return;
    auto& delegate = shell();
    auto launchData = delegate.appLaunchData();
    // The first caller to find no launch data makes it and hands it to the delegate; the flag is
    // then set through the same shared object, which is why it needs no second store.
    if (!launchData) {
        launchData = std::make_shared<AppLaunchData>();
        delegate.setAppLaunchData(launchData);
    }
    launchData->settingsReceived = 1;
}

void destroyAppLaunchTimer() {
    // A replaced attempt that ends late must not take down the launch timer its retry is relying
    // on.
    if (!abandonedWork("the end of the launch timer")) shell().destroyAppLaunchTimer();
}

void tellRefreshFailure(const std::optional<ZVFailure>& failure) {
    // The check is made here, in the calling work, because ofThisWork asks about the work that is
    // running; inside the main-thread closure it would be asked in another context. The closure
    // copies the failure, so the caller's reference need not outlive this call.
    if (abandonedWork("a refresh's failure")) return;
    platform::runOnMain([failure] { shell().tellRefreshFailure(failure); });
}

bool launchAdsDone() {
    const auto flags = shell().requestType();
    // Missing flags count as not done, and so does any value other than 1.
    return flags && flags->adLogoFinished == 1;
}

bool isQUollTemplateCachingFinished() { return shell().isQUollTemplateCachingFinished(); }
void runSpinAnimationOnView(bool show) { shell().runSpinAnimationOnView(show); }
bool isInternetAvailable() { return shell().isInternetAvailable(); }
bool isAppLaunched() { return shell().isAppLaunched(); }

// Reading consumes the mark: with isIssueDownload set, the first call clears it and answers
// catDownloaded, and a second call answers nullopt until the screen sets it again. Nullopt also
// covers no navigation controller, an empty stack and a top screen that is not a ZVViewController.
// catDownloaded itself stays on the screen.
std::optional<platform::Json> takeIssueDownloadOfTopScreen() {
    auto nav = shell().navController();
    auto* top = nav ? dynamic_cast<ZVViewController*>(nav->topViewController()) : nullptr;
    if (!top || !top->isIssueDownload) return std::nullopt;
    top->isIssueDownload = false;
    return top->catDownloaded;
}

}  // namespace ZVShellSeam

// ---- Screens ----------------------------------------------------------------------------------

bool ZVHomePageCalls::hasPushHomePage() { return static_cast<bool>(installed().pushHomePage); }

// Tells only whether a call is installed, without running it, so a caller can ask before relying
// on it.
bool ZVHomePageCalls::hasPushRefreshedHomePage() { return static_cast<bool>(installed().pushRefreshedHomePage); }

namespace ZVScreensShellSeam {

long long deviceOrientaion() { return shell().deviceOrientaion(); }
bool refreshInProgress() { return shell().refreshInProgress(); }
bool isReachable() { return shell().isReachable(); }
bool isDeepLink() { return shell().isDeepLink(); }
// This and the next two answer shared pointers: the object stays alive while the caller holds the
// result, and the result can be null when none is set, so check it before use.
std::shared_ptr<platform::NavigationController> navController() { return shell().navController(); }
std::shared_ptr<ZVViewController> tempViewController() { return shell().tempViewController(); }
std::shared_ptr<ZVSectionViewController> sectionViewController() { return shell().sectionViewController(); }
void openSectionMenuAnimated(bool animated) { shell().openSectionMenuAnimated(animated); }
void closeSectionMenuAnimated(bool animated) { shell().closeSectionMenuAnimated(animated); }
bool isSwipeBackToArticles() { return shell().isSwipeBackToArticles(); }
void setIsSwipeBackToArticles(bool value) { shell().setIsSwipeBackToArticles(value); }
// Taken by reference, so the caller must have a live view; there is no null case to pass.
void setActivityViewForView(platform::View& view) { shell().setActivityViewForView(view); }
void removeActivityView(platform::View& view) { shell().removeActivityView(view); }

}  // namespace ZVScreensShellSeam
