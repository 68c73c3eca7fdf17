// The content launch: the home screen is prepared and the launch downloads start; when the home
// screen's page has rendered it calls pushHomePage, which ends the launch by making the root
// container (the home screen's navigation controller beside the section menu) the window's root.
//
// Main thread, except the progress hand-off, which may come from download threads and moves every
// user-interface change to the main thread.

#include "appshell/Zelvo_IPadAppDelegate.h"

#include "accounts/ZLZelvoViewerMenuController.h"

#include <cstdlib>
#include <utility>
#include "documents/ZLOnDeviceSearchIndexer.h"
#include "platform/SearchableIndex.h"
#include "engagement/NotificationFactory.h"

#include "appshell/ArborNavigationController.h"
#include "appshell/ZLSplashViewController.h"
#include "appshell/ZVCachedRelaunch.h"
#include "appshell/ZVContainerViewController.h"
#include "appshell/ZVMainWindow.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVDataSourceManager+BackupPages.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "networking/GenericBackendHandler.h"
#include "networking/GenericUtilities.h"
#include "networking/ZVDataSource.h"
#include "platform/Dates.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Reachability.h"
#include "platform/UserDefaults.h"
#include "networking/ZLImageManager.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "networking/ZLAppVersionUpdater.h"
#include "networking/ZLUserDrivenDesignUpdater.h"
#include "screens/GenericVC.h"
#include "screens/ZVSectionViewController.h"
#include "templates/ZVViewController.h"

namespace {

// Shared by validateNetwork, which puts this tag on the offline picture or splash view, and
// launchApp, which finds the view by it again. No pointer to the view is kept, so the tag is the
// only link between the two.
constexpr int kOfflineImageTag = 1245;
constexpr double kImagePreloadDelay = 1.0;
// The notification store starts a second after the home page is in the window.
constexpr double kNotificationPollingDelay = 1.0;
// removeRefreshMsgView looks up the refresh message under the navigation controller's view by this
// tag.
constexpr int kRefreshMessageTag = 5908;

platform::UserDefaults& homePageDefaults() { return platform::UserDefaults::standardUserDefaults(); }

// Compares the raw orientation number with the two landscape values. Any other number, an unknown
// one included, counts as not landscape, so validateNetwork then uses the portrait picture.
bool isLandscape(long long orientation) {
    return orientation == static_cast<long long>(platform::InterfaceOrientation::LandscapeLeft) ||
           orientation == static_cast<long long>(platform::InterfaceOrientation::LandscapeRight);
}

}  // namespace

// ---- Content launch -------------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::launchApp() {
    setNeedToGetAllTemplate(needToFetchAllTemplate());
    setIsAppLunchedDynamically(true);
    setInterval(platform::currentTime());
    registerKeyboardNotifiction();
    if (!platform::Reachability::sharedReachability().isReachable()) validateNetwork();

    // Looks in one place only: the top screen when there is a navigation controller, otherwise the
    // window itself. Finding nothing is fine and leaves the views as they are.
    auto removeOfflineImageFromTop = [this] {
        if (auto nav = navController()) {
            if (auto* top = nav->topViewController())
                if (auto image = top->view().viewWithTagShared(kOfflineImageTag)) image->removeFromSuperview();
        } else if (auto win = window()) {
            if (auto image = win->viewWithTagShared(kOfflineImageTag)) image->removeFromSuperview();
        }
    };
    removeOfflineImageFromTop();

    // A new record for each launch, so readiness marked during an earlier launch cannot release a
    // waiting generic home page. It has to be in place before the requests below are started.
    setRequestType(std::make_shared<RequestType>());
    setLocUpdate(std::make_shared<locationUpdateType>());
    mHomePageTemplateDidLoad.store(false);
    mIsNotificationSend.store(false);
    // The net id is used twice in the folder key: 12 gives "cache_12/12". Without a net id the
    // text is empty and the key becomes "cache_/".
    const std::string netId = ZVUtilities::getNetId().value_or("");
    ZVCache::sharedCache().createFolderForKey("cache_" + netId + "/" + netId);
    setRefreshInProgress(false);
    GenericBackendHandler::setURLMappings();
    GenericBackendHandler::populateGenericTemplates();
    // Comes before the requests because it stores the waiting screen and sets the pending flag.
    // loadGenericHomePageIfNotLoaded returns at once while that flag is unset, so a download
    // finishing before this call would find nothing to release.
    addHomePage();

    requstCategoryData();
    requstSectionsTemplate();
    updateLocationInBackground();
    requstSearchTemplate();
    requestFavoritesPage();

    // The window is searched first. Only when it holds no tagged view, or there is no window, is
    // the top screen of the navigation controller searched directly.
    if (auto win = window(); win && win->viewWithTag(kOfflineImageTag)) {
        win->viewWithTagShared(kOfflineImageTag)->removeFromSuperview();
    } else if (auto nav = navController()) {
        if (auto* top = nav->topViewController())
            if (auto image = top->view().viewWithTagShared(kOfflineImageTag)) image->removeFromSuperview();
    }
    // The activity wheel needs both a running download and a reachable network, so an offline
    // launch does not show one.
    if (downloadInProgress() && platform::Reachability::sharedReachability().isReachable()) {
        if (auto nav = navController())
            if (auto* top = nav->topViewController())
                displayActivityWheelForView(top->view(), 0, ZVUtilities::isIpadApp() ? 200 : 150);
    }
    if (auto win = window()) win->makeKeyAndVisible();
}

// Creates the home screen and parks it in tempViewController, where it stays until
// pushHomePageToWindow moves it into the navigation controller. If no screen matches the template
// type, the method returns with tempViewController and the pending flag unchanged.
void Zelvo_IPadAppDelegate::addHomePage() {
    auto screen = getViewControllerFromTemplateType(getTemplateType());
    if (!screen) {
        ZVLog("[APP_STATE] no screen for the home page %s", homePageURLString().c_str());
        return;
    }
    prepareViewContollerAttribute(*screen);
    setTempViewController(screen);
    screen->setWebRequest(platform::UrlRequest::withString(homePageURLString()));
    // A generic home page whose mapping is not known yet waits for the templates and content.
    auto* generic = dynamic_cast<GenericVC*>(screen.get());
    // An entity that is not an object, such as null, and an empty object both count as unknown.
    // Screens that are not generic need no entity and take the other branch.
    if (generic && (!generic->entity.is_object() || generic->entity.empty())) {
        genericHomePageLoadingPending.store(true);
    } else {
        genericHomePageLoadingPending.store(false);
        // The returned view is not used; the call is made to have the view built. The attributes
        // and the web request are therefore set beforehand.
        screen->view();
    }
    screen->isDelayLoadingEnabled = true;
}

// May be called after each download step. It does its work only once the templates and the content
// are both ready, whichever arrives last, and clearing the pending flag turns later calls into
// no-ops.
void Zelvo_IPadAppDelegate::loadGenericHomePageIfNotLoaded() {
    if (!genericHomePageLoadingPending.load()) return;
    auto flags = requestType();
    auto screen = tempViewController();
    // Returning here leaves the pending flag set, so the next call tries again.
    if (!flags || !flags->templatesReady || !flags->contentJsonReady || !screen) return;
    // The page info is looked up again now that its sources have arrived. If there is still no
    // match, the entity becomes an empty object and the view is loaded all the same, so the launch
    // does not keep waiting for a mapping.
    if (auto* generic = dynamic_cast<GenericVC*>(screen.get()))
        generic->entity =
            GenericUtilities::getpageInfo(platform::UrlRequest::withString(homePageURLString())).value_or(platform::Json::object());
    screen->view();
    genericHomePageLoadingPending.store(false);
}

// ---- Home page push --------------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::pushHomePage() {
    destroyAppLaunchTimer();
    zvshell::resetCachedRelaunches();
    pushHomePageToWindow();
    // Must follow the push: an activity that arrived early was stored in the launch options by
    // continueUserActivity, and an item opened from it needs the home page underneath.
    ZLOnDeviceSearchIndexer::pushSelectedSpotLightItem();
    removeImageViewAsSplashScreen();
    ZLAppVersionUpdater::shared().updateAppIfPending();
    ZLUserDrivenDesignUpdater::shared().offerDesignUpdate();
    // The exchange empties the member before the loop starts, so each failure is told once, and
    // one added while the loop runs goes into the new list instead of changing the one being
    // walked. The temporary list lives until the loop ends.
    for (const auto& failure : std::exchange(failuresToTellOverHome_, {})) tellFailureOverHome(failure);
    if (ZVAppSettingsManager::sharedInstance().isAdMobMobBannerAdPresent())
        ZVLog("[APP_STATE] banner ads are not part of this build");
    captureLogs();
}

bool Zelvo_IPadAppDelegate::continueUserActivity(platform::Application& app, const platform::Json& activity) {
    // The version is compared as a number, so "10.1" ranks above 9, which a text comparison would
    // get wrong. "8.4" ends here, and so does text that does not start with a number, because atof
    // gives 0 for it.
    if (std::atof(app.systemVersion().c_str()) < 9) return true;
    if (!isViewAddedToWindow()) {
        // Before the home page there is nothing to open over: the result waits in the launch
        // options for the home page's push.
        platform::Json options = launchOptions();
        // Launch options that are not an object, null for example, are replaced by an empty object
        // so that the key can be set. Other entries are kept, while a second activity before the
        // push replaces the first.
        if (!options.is_object()) options = platform::Json::object();
        options[platform::kLaunchOptionsUserActivityKey] = activity;
        // The change was made on a local copy, so it has to be written back.
        setLaunchOptions(options);
        return true;
    }
    return ZLOnDeviceSearchIndexer::handleUserActivity(activity);
}

void Zelvo_IPadAppDelegate::startImagePreloadTimer() {
    // The pictures of the chosen categories are preloaded a second after the home page is shown.
    // The timer is the main loop's, so it goes with the loop that scheduled it; what it starts
    // is light (the run hands its downloads to the facade's queues).
    platform::MainLoop::main().postAfter(kImagePreloadDelay, [] { ZLImageManager::sharedManager().downloadImagesInTheBackground(); });
}

void Zelvo_IPadAppDelegate::pushHomePageToWindow() {
    removeRefreshMsgView();
    auto home = tempViewController();
    // The home page goes in once per prepared screen. With the page already in the window or no
    // screen waiting, everything in this block is skipped and only the notification part below
    // runs.
    if (!isViewAddedToWindow() && home) {
        auto& model = ZVDataSourceManager::sharedInstance();
        if (auto nav = navController())
            if (auto* top = dynamic_cast<ZVViewController*>(nav->topViewController())) top->removeReloadViewFromSuperView();
        // With a container from an earlier launch, the controllers and the section menu are kept
        // and just the navigation stack is replaced by the new home screen. Otherwise the whole
        // set is built below.
        if (containerViewController()) {
            ZVLog("pushHomePageToWindow:Set VC:%s", home->className().c_str());
            if (auto nav = navController()) nav->setViewControllers({home}, true);
        } else {
            // Takes the previous navigation controller's view off screen before the member is
            // overwritten. Asking isViewLoaded first avoids building a view just to remove it.
            if (auto old = navController(); old && old->isViewLoaded()) old->view().removeFromSuperview();
            auto nav = std::make_shared<ArborNavigationController>(home);
            nav->setNavigationBarHidden(true);
            setNavController(nav);
            ZVLog("[APP_STATE] Home page is pushed \n New Added : %s , %zu", nav->className().c_str(),
                  nav->viewControllers().size());
            auto sections = std::make_shared<ZVSectionViewController>();
            setSectionViewController(sections);
            auto container = ZVContainerViewController::initWithNavigationController(nav, sections);
            setContainerViewController(container);
            sections->loadSectionMenuForURL(homePageURLString());
            sections->setSectionFrame();
            if (auto win = window()) win->setRootViewController(container);
            model.setIsAppReloading(false);
        }
        model.setIsAppReloading(false);
        setRefreshInProgress(false);
        if (auto win = window()) win->makeKeyAndVisible();
        // While articles are still downloading, the window takes no input and the top screen shows
        // the progress. updateDownloadProgressLabelX turns input on again when the last item is
        // reported and no template caching is running.
        if (ZVDataSource::sharedInstance().isArticlesUpdating()) {
            enableUserInteratcionOfWindow(false);
            if (auto nav = navController())
                if (auto* top = dynamic_cast<ZVViewController*>(nav->topViewController())) top->displayDownloadProgress();
        }
        // From here on a repeated push skips this block, and continueUserActivity hands activities
        // straight to the indexer instead of storing them.
        setIsViewAddedToWindow(true);
        // In the viewer mode an app launched from the list gets the menu once its home page is in.
        if (isViewerMode()) ZLZelvoViewerMenuController::sharedController().addMenuView_iPhone();
        startImagePreloadTimer();
        cacheMissingTemplateResources();
        if (const auto settings = ZVAppSettingsManager::sharedInstance().appSettingsDict();
            settings && settings->is_object() && platform::textForKey(*settings, "backupArticlePage") == "true")
            prepareBackupPageForType(model, 3);
        // The navigation controller holds the screen by now. Clearing the member means another
        // push needs a new addHomePage first.
        setTempViewController(nullptr);
        setIsBackgroundRefreshIsInProgress(false);
        ZVCache::sharedCache().deleteAllBackUpFile();
        setLaunchedWithExistingCache(false);
        ZVAppSettingsManager::sharedInstance().setRefreshFailMsg("");
    }
    if (NotificationDelegate* service = NotificationFactory::shared().getNotificationService()) {
        // What came before the service existed reaches it now at the latest.
        handLaunchNotificationToPushService();
        if (homePageDefaults().boolForKey("isDeeplinkUrlDisplayPending")) service->openDeeplinkedItem(std::nullopt);
        // The service is looked up again when the delay is over, instead of capturing the raw
        // pointer, which might no longer be valid a second later.
        platform::MainLoop::main().postAfter(kNotificationPollingDelay, [] {
            if (NotificationDelegate* later = NotificationFactory::shared().getNotificationService())
                later->startPollingForNotification();
        });
    }
}

void Zelvo_IPadAppDelegate::removeRefreshMsgView() {
    auto nav = navController();
    if (!nav) return;
    // The view is asked for only if it is loaded already; an unloaded one cannot be showing a
    // message.
    if (nav->isViewLoaded())
        if (auto message = nav->view().viewWithTagShared(kRefreshMessageTag)) message->removeFromSuperview();
    if (auto* top = dynamic_cast<ZVViewController*>(nav->topViewController())) {
        top->removeReloadViewFromSuperView();
        top->removeDownloadProgressOverlay();
    }
}

// ---- Offline launch image ---------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::validateNetwork() {
    // One orientation check picks both frame and picture, so the two always belong together.
    const bool landscape = isLandscape(deviceOrientaion());
    const platform::Rect frame = landscape ? platform::Rect{0, 0, 1024, 768} : platform::Rect{0, 0, 768, 1044};
    const std::string imageName = landscape ? "Default-Landscape.png" : "Default-Portrait.png";
    auto win = window();
    auto nav = navController();
    // With a navigation controller the picture is laid over its top screen, and the inner tag
    // check keeps repeated calls from stacking a second one. The splash screen below is for a
    // window that has neither a navigation controller nor a tagged view.
    if ((win && win->viewWithTag(kOfflineImageTag)) || nav) {
        if (nav && nav->topViewController() && !nav->topViewController()->view().viewWithTag(kOfflineImageTag)) {
            auto image = std::make_shared<platform::ImageView>(platform::Image::named(imageName));
            image->setFrame(frame);
            image->setTag(kOfflineImageTag);
            nav->topViewController()->view().addSubview(image);
        }
    } else if (win) {
        auto splash = std::make_shared<ZLSplashViewController>();
        splash->view().setTag(kOfflineImageTag);
        splash->view().setFrame(frame);
        win->setRootViewController(splash);
        win->makeKeyAndVisible();
    }
    showNetworkErrorPage();
}

// ---- Progress hand-off ------------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::updateDownloadProgressLabelX(int done, int total) {
    // During a JSON refresh the counts are ignored and the refresh state is updated instead. The
    // flag is read again on the main thread because the refresh may have ended while the block was
    // queued; the captured shared pointer keeps the delegate alive until then.
    if (mJsonRefreshIsProgress.load()) {
        platform::runOnMain([self = sharedPointer()] {
            if (self->mJsonRefreshIsProgress.load()) self->updateJsonRefreshStates();
        });
        return;
    }
    platform::runOnMain([this, done, total] {
        if (auto nav = navController())
            if (auto* top = dynamic_cast<ZVViewController*>(nav->topViewController())) {
                ZVLog("View Controller %s", top->className().c_str());
                top->updateDownloadProgressLabelX(done, total);
            }
    });
    // Only the final report goes further: 3 of 10 just updates the label, 10 of 10 continues. 0 of
    // 0 also counts as finished.
    if (done != total) return;
    if (!mIsTemplateCachingIsInPrgoress.load()) {
        setRefreshInProgress(false);
        // Waits until the main thread has enabled the window, so input is back before the category
        // steps below. The calling thread must not hold a lock that the main thread needs, or both
        // would stand still.
        platform::runOnMainAndWait([this] { userInteratcionOfWindow(true); });
    }
    // Reads and clears the flag in one atomic step. If two download threads both report 10 of 10,
    // only one gets past this line and the follow-up runs once.
    if (!mCategoryUpdateIsInProgress.exchange(false)) return;
    // The first launch only refreshes the download status. Later launches request the pages again
    // from the start, except during a background fetch, when nothing follows.
    if (isFirstLaunch()) {
        platform::runOnMain([this] { updateDownloadingStatus(); });
        setIsFirstLaunch(false);
    } else if (!bgFetch()) {
        platform::runOnMain([self = sharedPointer()] { self->requestPageFromStartingForBackGround(); });
    }
}

void Zelvo_IPadAppDelegate::userInteratcionOfWindow(bool enabled) { enableUserInteratcionOfWindow(enabled); }

void Zelvo_IPadAppDelegate::updateCategoryAfterLanch() {
    // Stores whether a category update was started. The final progress report uses up this flag to
    // decide whether follow-up work is due.
    mCategoryUpdateIsInProgress.store(updateCategories());
    updateDownloadingStatus();
}

void Zelvo_IPadAppDelegate::addBottomNetId() {}
