// Restarting the content without a new process: the restart from scratch (full, keeping the
// cache, or wiping it for a new version and the Settings reset), the refreshed home page that
// replaces the screen stack, the harder reset before another app runs, the clean refresh, the app
// switch, and the reset-and-relaunch that keeps favourites and tags.

#include "appshell/Zelvo_IPadAppDelegate.h"

#include "accounts/ZVDynamicNetID_Controller_Native.h"
#include "accounts/ZVViewerAccount.h"
#include "appshell/ArborNavigationController.h"
#include "appshell/ZLSplashViewController.h"
#include "appshell/ZVContainerViewController.h"
#include "appshell/ZVMainWindow.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/NSString+TemplateAdditions.h"
#include "core/ZVDataSourceManager+BackupPages.h"
#include "core/ZVDataSourceManager+Sections.h"
#include "core/ZVDataSourceManager+Toolbars.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "documents/ZLDocumentManager.h"
#include "documents/ZLDocumentRequestHandler.h"
#include "networking/ZVDataSource.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/Reachability.h"
#include "platform/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/DispatchQueue.h"
#include "screens/ZVCustomWebPage.h"
#include "screens/ZVSectionViewController.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVViewController.h"

namespace {

platform::UserDefaults& restartDefaults() { return platform::UserDefaults::standardUserDefaults(); }

constexpr int kViewerMenuTag = 99631;
// switchApp and resetAndReLaunchApp show the offline alert under the same tag and both pass the
// app delegate along, so a handler cannot tell them apart by the tag alone.
constexpr int kOfflineAlertTag = 305;

// A text value of the build's Info.plist ("" when missing).
std::string infoText(std::string_view key) {
    const platform::Json* value = platform::Bundle::main().objectForInfoDictionaryKey(key);
    return value ? platform::textOf(*value) : std::string();
}

bool online() { return platform::Reachability::sharedReachability().isReachable(); }

// Every template screen of the stack stops listening (R2 of the reset).
void unregisterStack(Zelvo_IPadAppDelegate& app) {
    // Controllers on the stack that are not template screens are passed over. Each reset here
    // calls this so that the old screens no longer react to notifications sent while new content
    // arrives.
    if (auto nav = app.navController())
        for (const auto& screen : nav->viewControllers())
            if (auto* page = dynamic_cast<ZVViewController*>(screen.get())) page->unRegisterNotification();
}

ZVViewController* restartTopTemplateScreen(Zelvo_IPadAppDelegate& app) {
    auto nav = app.navController();
    return nav ? dynamic_cast<ZVViewController*>(nav->topViewController()) : nullptr;
}

// The scheme, host and port of a server base: what an app switch compares.
std::string originOf(const std::string& base) {
    // The path plays no part: two bases on the same server with different paths compare as equal.
    // A base that is not a valid URL gives an empty text.
    const platform::Url url(base);
    return url.isValid() ? platform::originOf(url) : std::string();
}

}  // namespace

// ---- Common reset ---------------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::clearContentForRestart() {
    // The state that every restart needs empty, shared by both restarts and by resetAllAppData. It
    // deletes no files; callers that want the cache emptied do so themselves.
    ZVDataSourceManager::sharedInstance().clearAllDataSource();
    setRootViewControllerUserInteraction(false);
    mIsNotificationSend.store(false);
    // This reopens the gate in pushRefreshedHomePage, which puts the new home page on the stack
    // only while this flag is false.
    setIsViewAddedToWindow(false);
    mHomePageTemplateDidLoad.store(false);
    // New objects are put in place instead of resetting the old ones field by field, so code that
    // still holds the earlier pointer keeps writing to the old flags and not to those of the new
    // run.
    setRequestType(std::make_shared<RequestType>());
    setLocUpdate(std::make_shared<locationUpdateType>());
}

void Zelvo_IPadAppDelegate::stopCurrentlyRunningProcess() {
    // Requests stop first, then the top page, the screens' notifications and both toolbar pages.
    // Neither the model nor the cache is emptied, which sets this apart from resetAllAppData.
    ZVDataSource::sharedInstance().cancelAllOperation();
    if (auto* top = restartTopTemplateScreen(*this)) top->stopLoadingController();
    unregisterStack(*this);
    auto& model = ZVDataSourceManager::sharedInstance();
    if (auto bar = model.toolBarWebPageView()) bar->stopLoading();
    if (auto bar = model.bottomToolBarView()) bar->stopLoading();
}

// ---- Restart from scratch ---------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::requestPageFromStarting() { restartFromScratch(true); }

// The wiping form passes false, so no copy is set aside and a failed restart has no earlier
// content to return to. The form above keeps one.
void Zelvo_IPadAppDelegate::requestPageFromStartingWipingCache() { restartFromScratch(false); }

void Zelvo_IPadAppDelegate::restartFromScratch(bool keepBackup) {
    // Nothing is touched while the failure alert is up or while the app runs on its existing
    // cache. pushRefreshedHomePage lifts the second condition once a refreshed page is in place.
    if (mIsCleanRefreshIsInFailedAlertDisplayed.load() || launchedWithExistingCache()) return;
    // The new number marks the work queued below. Steps that belong to an earlier attempt find
    // themselves abandoned and return without changing the new run.
    const ZVLaunchAttempt::Number attempt = beginLaunchAttempt("start from scratch");
    // Stays true until the new home page is on the stack or a JSON refresh ends. Meanwhile a
    // return to the foreground leaves early and starts nothing of its own.
    setRefreshInProgress(true);
    clearContentForRestart();
    auto& model = ZVDataSourceManager::sharedInstance();
    model.setIsAppReloading(true);
    auto& source = ZVDataSource::sharedInstance();
    // Running requests are cancelled before the cache is emptied, as their answers belong to the
    // content that is about to go.
    source.cancelAllOperation();
    auto& cache = ZVCache::sharedCache();
    // What the server sends next replaces the cache; until the restart commits, the last good copy
    // is kept aside as the committed state: a failed restart brings it back (the cached relaunch),
    // and so does the next start after a run ended part way. Without a whole copy nothing is
    // emptied: the restart replaces what the server changed in place. A new version and the
    // Settings reset want nothing back.
    if (!keepBackup || cache.backUpNecessaryData()) {
        // Reached at once in the wiping form, because || then skips the backup call. In the
        // keeping form it is reached only if the copy was made in full.
        cache.deleteAllTheDataFiles();
        cache.deleteAllTheTemplateFiles();
    } else {
        ZVLog("[APP_STATE] restart: the cache could not be set aside; nothing is emptied");
    }
    // The ad data is cleared on both paths, even when the rest of the cache was kept because no
    // copy could be made.
    clearCachedAdData();
    if (auto* top = restartTopTemplateScreen(*this)) {
        // The splash is itself a template screen here, so it is left out by its class: it gets no
        // progress display, but its loading is stopped like that of any other screen.
        if (!dynamic_cast<ZLSplashViewController*>(top)) top->displayDownloadProgress();
        top->stopLoadingController();
    }
    unregisterStack(*this);
    resetDownloadedFlag();
    source.setFilesDownloadedCount(0);
    source.setFilesToDownloadCount(0);
    std::weak_ptr<Zelvo_IPadAppDelegate> weak = sharedPointer();
    launchQueue()->async([weak, attempt] {
        // Time may have passed in the queue, so the attempt is checked before the first request
        // and again on the main loop before the downloads.
        if (ZVLaunchAttempt::isAbandoned(attempt, "the restart's requests")) return;
        {
            // The scope covers only the two requests. The inner braces end it, and release the
            // data source, before the work for the main loop is posted.
            const ZVLaunchAttempt::Scope scope(attempt);
            // The queue's work holds the data source: a teardown meanwhile frees it only afterwards.
            const auto source = ZVDataSource::sharedPointer();
            source->requestAppSettings();
            source->requestCacheStatus();
        }
        platform::runOnMain([weak, attempt] {
            auto app = weak.lock();
            if (!app || ZVLaunchAttempt::isAbandoned(attempt, "the restart's downloads")) return;
            // The conditions from the start are tested again, because the alert or a relaunch on
            // the cache may have come up while the requests were running.
            if (app->mIsCleanRefreshIsInFailedAlertDisplayed.load() || app->launchedWithExistingCache()) return;
            app->addRefreshedHomePage();
            app->setNeedToGetAllTemplate(app->needToFetchAllTemplate());
            app->requestCategoryDataAndTemplatesFromStarting();
        });
    });
}

void Zelvo_IPadAppDelegate::requestPageFromStartingForBackGround() {
    // Differs from restartFromScratch in three ways: it joins the current attempt instead of
    // beginning one, it asks for the settings but not the cache status, and it deletes no cached
    // files.
    setRefreshInProgress(true);
    std::weak_ptr<Zelvo_IPadAppDelegate> weak = sharedPointer();
    // The attempt number is read when the lambda is created and not when the queue runs it, so an
    // attempt begun in between makes this work return.
    launchQueue()->async([weak, attempt = ZVLaunchAttempt::current()] {
        if (ZVLaunchAttempt::isAbandoned(attempt, "the background restart's settings request")) return;
        {
            const ZVLaunchAttempt::Scope scope(attempt);
            ZVDataSource::sharedPointer()->requestAppSettings();
        }
        platform::runOnMain([weak, attempt] {
            auto app = weak.lock();
            if (!app || ZVLaunchAttempt::isAbandoned(attempt, "the background restart")) return;
            if (app->mIsCleanRefreshIsInFailedAlertDisplayed.load() || app->launchedWithExistingCache()) return;
            // The content is cleared only after the settings request has returned, so the reader
            // keeps the current pages while it runs.
            app->clearContentForRestart();
            ZVDataSourceManager::sharedInstance().setIsAppReloading(true);
            if (auto* top = restartTopTemplateScreen(*app)) {
                top->displayDownloadProgress();
                top->stopLoadingController();
            }
            unregisterStack(*app);
            app->setNeedToGetAllTemplate(app->needToFetchAllTemplate());
            app->addRefreshedHomePage();
            app->requestCategoryDataAndTemplatesFromStarting();
        });
    });
}

void Zelvo_IPadAppDelegate::requestCategoryDataAndTemplatesFromStarting() {
    // Called after addRefreshedHomePage has prepared the new page, by both restarts and by
    // refreshUponJsonChangeCatStore.
    requstCategoryData();
    requstSectionsTemplate();
    requstSearchTemplate();
    requestFavoritesPage();
}

void Zelvo_IPadAppDelegate::transitionToViewController(std::shared_ptr<platform::ViewController> controller, unsigned transition) {
    auto win = window();
    if (!win || !controller) return;
    // The block captures the window and the controller by value, so both stay alive until it has
    // set the new root, even if the caller lets go of them.
    platform::View::transition(win.get(), 0.65, transition, [win, controller] { win->setRootViewController(controller); });
}

// ---- The refreshed home page ------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::addRefreshedHomePage() {
    // During a JSON refresh the address already known is used; otherwise getHomePageURLString
    // supplies it. For the screen's type the known address wins whenever it is not empty, and url
    // decides only when it is.
    const std::string url = mJsonRefreshIsProgress.load() ? homePageURLString() : getHomePageURLString();
    const int type = !homePageURLString().empty() ? static_cast<int>(getTemplateTypeFromString(homePageURLString()))
                                                  : getTemplateTypeFromURL(url);
    // Without a screen for this type the method returns before setTempViewController, so no new
    // page is prepared for pushRefreshedHomePage.
    auto screen = getViewControllerFromTemplateType(type);
    if (!screen) {
        ZVLog("[APP_STATE] no screen for the refreshed home page %s", url.c_str());
        return;
    }
    // True only when both a navigation controller and a container exist; the next line takes it
    // back when the container is missing.
    screen->isFirstPage = static_cast<bool>(navController());
    if (!containerViewController()) screen->isFirstPage = false;
    prepareViewContollerAttribute(*screen);
    // The screen is stored before its view is loaded. This reference also keeps it alive until
    // pushRefreshedHomePage moves it to the stack and clears the slot.
    setTempViewController(screen);
    // The returned view is not used: the call is made so that the view is loaded now, ahead of the
    // page being shown.
    screen->view();
    screen->isDelayLoadingEnabled = true;
    closeSectionMenuAnimated(true);
    // The viewer menu's buttons (refresh, exit, terms, feedback) work again.
    if (auto container = containerViewController(); container && container->isViewLoaded()) {
        if (auto menu = container->view().viewWithTag(kViewerMenuTag))
            for (const auto& button : menu->subviews()) button->setUserInteractionEnabled(true);
    }
}

void Zelvo_IPadAppDelegate::pushRefreshedHomePage() {
    ZVLog("\n\nThe Navigation Take Place\n");
    // Interaction is restored before the gate below, so it comes back even when there is no new
    // page to put on the stack.
    platform::runOnMainAndWait([this] { enableRootViewControllerUserInteraction(true); });
    removeRefreshMsgView();
    auto home = tempViewController();
    auto nav = navController();
    // The gate lets one call through for each restart: the flag is set at once, so a further call
    // skips the block until a restart clears it again.
    if (!isViewAddedToWindow() && home && nav) {
        setIsViewAddedToWindow(true);
        if (auto sections = sectionViewController()) sections->updateSectionMenu();
        if (auto* top = restartTopTemplateScreen(*this)) top->removeReloadViewFromSuperView();
        if (nav->isViewLoaded())
            for (const auto& view : nav->view().subviews())
                if (dynamic_cast<ZVCustomWebPage*>(view.get())) view->removeFromSuperview();
        const bool preview = ZVUtilities::isPreviewLaunch() || ZVUtilities::isPreviewMacroEnabled();
        if (!preview || isPreviewRefreshOnArticleBack()) {
            setIsPreviewRefreshOnArticleBack(false);
            setIsPreviewArticleRefreshed(false);
            ZVLog("2.pushRefreshedHomePage:Set VC:%s", home->className().c_str());
        } else {
            pushPreviewArticleOnRefresh();
        }
        // The whole stack is replaced by the new home page, so no screen with the old content
        // remains to go back to.
        nav->setViewControllers({home}, true);
        ZVLog("Refresh Pushed : %s , %zu", nav->className().c_str(), nav->viewControllers().size());
        enableUserInteratcionOfWindow(true);
        cacheMissingTemplateResources();
        std::weak_ptr<Zelvo_IPadAppDelegate> weak = sharedPointer();
        // The refresh is marked as ended on a later turn of the main loop, so the flag still reads
        // true while the remaining steps of this method are carried out.
        platform::MainLoop::main().postAfter(0, [weak] {
            if (auto app = weak.lock()) app->setRefreshInProgress(false);
        });
        startImagePreloadTimer();
        setUpdateString("");
        setRefreshCallback("");
        setRefreshedCatIds(nullptr);
        // Together with its neighbours this clears what a JSON refresh leaves behind, for the case
        // where the new page arrives by this path and not through updateJsonRefreshStates.
        mJsonRefreshIsProgress.store(false);
        setRefreshedViewCnt(nullptr);
        auto& model = ZVDataSourceManager::sharedInstance();
        if (isTemplateAvailableInCacheForType(6)) createAndLoadSectionPage(model);
        resetToolBarFrameOnOrientationChange(static_cast<int>(platform::Application::shared().statusBarOrientation()));
        setIsBackgroundRefreshIsInProgress(false);
        // The new page is in place, so the copy set aside by the restart is no longer needed as a
        // way back.
        ZVCache::sharedCache().deleteAllBackUpFile();
        // Lets restartFromScratch run again, which returns at once while this flag is true.
        setLaunchedWithExistingCache(false);
        ZVAppSettingsManager::sharedInstance().setRefreshFailMsg("");
    }
    // Outside the gate: the backup page is prepared even when the stack was not replaced. The
    // setting is compared as text, so only "true" turns it on.
    if (const auto settings = ZVAppSettingsManager::sharedInstance().appSettingsDict();
        settings && settings->is_object() && platform::textForKey(*settings, "backupArticlePage") == "true")
        prepareBackupPageForType(ZVDataSourceManager::sharedInstance(), 3);
    // Cleared on every call. If the page was put on the stack, the stack now holds it; if not, the
    // prepared page is dropped here.
    setTempViewController(nullptr);
}

void Zelvo_IPadAppDelegate::pushPreviewArticleOnRefresh() {
    auto nav = navController();
    auto* top = restartTopTemplateScreen(*this);
    if (!nav || !top) return;
    // A screen without a request gives an empty address. Only an address whose attributes name the
    // type "article" goes on; for others the method leaves the stack alone.
    const auto request = top->webRequest();
    const std::string topURL = request ? request->url.absoluteString() : std::string();
    const auto attributes = ZVUtilities::getURLAttributes(topURL);
    if (!attributes || platform::textForKey(*attributes, "type") != "article") {
        ZVLog("1.pushRefreshedHomePage:Set VC:%s", top->className().c_str());
        return;
    }
    setIsPreviewArticleRefreshed(true);
    std::string articleURL = topURL;
    const std::string itemId = platform::textForKey(currArticleDict(), "item_id");
    // Everything after the last slash is replaced by the current article's id: an address ending
    // in "news/12" with item_id "34" becomes one ending in "news/34". Without a slash or an id the
    // address stays as it was.
    if (const size_t slash = articleURL.rfind('/'); slash != std::string::npos && !itemId.empty())
        articleURL = articleURL.substr(0, slash) + "/" + itemId;
    nav->popViewControllerAnimated(false);
    if (auto screen = loadViewControllerForRequest(ZVDataSourceManager::sharedInstance(), articleURL))
        nav->pushViewController(screen, false);
}

// ---- Harder reset before another app ---------------------------------------------------------------

void Zelvo_IPadAppDelegate::resetAllAppData() {
    // The documents are archived first, before downloads are cancelled and files deleted. No copy
    // of the cache is made here, so a caller that wants to keep something must set it aside
    // beforehand, as resetAndReLaunchApp does with favourites and tags.
    ZLDocumentManager().archiveEverything(std::nullopt);
    mCategoryUpdateIsInProgress.store(false);
    setTempViewController(nullptr);
    ZVDataSource::sharedInstance().cleanUpTemplateAttribute();
    clearContentForRestart();
    // Requests and document downloads are both cancelled before the cached files go.
    ZVDataSource::sharedInstance().cancelAllOperation();
    ZLDocumentRequestHandler::sharedHandler().cancelAllDownloads();
    auto& cache = ZVCache::sharedCache();
    cache.deleteAllTheDataFiles();
    cache.deleteAllTheTemplateFiles();
    clearCachedAdData();
    if (auto* top = restartTopTemplateScreen(*this)) top->stopLoadingController();
    unregisterStack(*this);
    resetDownloadedFlag();
}

// ---- Clean refresh ------------------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::performCleanRefresh() {
    ZVLog("[APP_STATE] clean refresh: the content restarts from the server");
    // Set at once, although the restart comes later: launchAppFromForeground returns early while
    // this flag is true, so the pause below is covered as well.
    ZVDataSourceManager::sharedInstance().setIsAppReloading(true);
    ZVDataSource::sharedInstance().cancelAllOperation();
    ZVCache::sharedCache().nuetralizeRefresh();
    // A refresh can arrive before the app has been set up; the set-up is then done now, so that
    // the restart finds it finished.
    if (!doneOneTimeSetUp()) doOneTimeSetUp();
    if (!platform::Bundle::main().boolForInfoDictionaryKey("handleCookies")) ZVDataSourceManager::sharedInstance().clearCookies();
    std::weak_ptr<Zelvo_IPadAppDelegate> weak = sharedPointer();
    // The short delay lets this call return first. The restart then goes through
    // requestPageFromStarting, the form that keeps a copy, and its own conditions can still stop
    // it.
    platform::MainLoop::main().postAfter(0.2, [weak] {
        if (auto app = weak.lock()) app->requestPageFromStarting();
    });
}

// ---- App switch -----------------------------------------------------------------------------------------

std::optional<ZVAppInfo> Zelvo_IPadAppDelegate::knownAppForSwitch(const std::string& netId, const std::string& baseURL) {
    const std::string buildNetId = infoText("netId");
    const std::string wanted = originOf(baseURL);
    // The build's own app on the build's own servers.
    if (netId == buildNetId && (baseURL.empty() || wanted == originOf(ZVDomainURL.buildValue()))) {
        // Only the net id is filled in, and the base URL stays empty, which in this method's
        // comparisons stands for the build's own server.
        ZVAppInfo own;
        own.appNetID = netId;
        return own;
    }
    // An app of the signed-in account's list, on the servers that list names for it.
    const std::string text = restartDefaults().stringForKey(ZVViewerAccount::kAppListKey).value_or("");
    // An entry must match the id and, when a base was asked for, the server too. An entry without
    // a base counts as being on the build's server. A mismatch moves on to the next entry, so an
    // id listed twice on different servers can still match the second time.
    for (const ZVAppInfo& app : ZVDynamicNetID_Controller_Native::createDataSourceFromJsonString(text)) {
        if (app.appNetID != netId) continue;
        if (!baseURL.empty() && wanted != originOf(app.baseURL.empty() ? ZVDomainURL.buildValue() : app.baseURL)) continue;
        return app;
    }
    return std::nullopt;
}

void Zelvo_IPadAppDelegate::switchApp() {
    auto& store = restartDefaults();
    const auto netId = store.stringForKey("appLaunch_netId");
    // The request for a switch arrives through stored "appLaunch_" values. Without a net id there
    // is no target, and the running app is left as it is.
    if (!netId || netId->empty()) {
        ZVLog("--->> Cannot launch app. appswitch net id is nil....");
        return;
    }
    const std::string baseURL = store.stringForKey("appLaunch_base_url").value_or("");
    const std::string pnsURL = store.stringForKey("appLaunch_base_pns_url").value_or("");
    const std::string resourcesURL = store.stringForKey("appLaunch_base_resources_url").value_or("");
    // The token, the device id and the request context follow the launch to these servers: only an
    // app the account lists (or the build's own) may take them, and nothing is cleared before that
    // is known, nor before the network is there to launch it.
    const auto known = knownAppForSwitch(*netId, baseURL);
    // Used only as a yes or no: the launch below takes its values from the stored request, not
    // from the entry that was found.
    if (!known) {
        ZVLog("--->> app switch refused: %s on %s is neither this build's app nor one of the account's apps",
              netId->c_str(), originOf(baseURL).empty() ? "(no server)" : originOf(baseURL).c_str());
        return;
    }
    if (!online()) {
        ZVUtilities::displayInternetAlertMessageWithTag(kOfflineAlertTag, this, ZVLocalizedString("cancel"), ZVLocalizedString("TryAgain"));
        ZVLog("---> back to main app...");
        return;
    }
    ZVDataSourceManager::sharedInstance().releaseObjects();
    resetAllAppData();
    // An empty value restores the build's server instead of leaving the base alone, so a switch
    // never keeps the server of the app that ran before it.
    const auto point = [](ZVServerBaseURL& base, const std::string& value) {
        if (value.empty()) base.restoreBuildValue();
        else base = value;
    };
    point(ZVDomainURL, baseURL);
    point(ZVBasePNSURL, pnsURL);
    point(ZVBaseResourceURL, resourcesURL);
    // The reset runs a second time now that the bases point at the new servers, still before the
    // new net id is stored.
    resetAllAppData();
    setStartAppSessionTime(ZVUtilities::getCurrentTimeString());
    store.setString(*netId, "Dynamic_netId");
    store.setString(*netId, "KNetId");
    // The id is stored and written out before the launch data is requested, so the launch begins
    // with the new app's id in place.
    store.synchronize();
    requestDataForAppLaunch();
    ZVLog("---> back to main app...");
}

// ---- Reset and relaunch ---------------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::resetAndReLaunchApp() {
    // Tested before anything is deleted, so without a network the app keeps its content and the
    // reader only sees the alert.
    if (!online()) {
        ZVUtilities::displayInternetAlertMessageWithTag(kOfflineAlertTag, this, ZVLocalizedString("cancel"), ZVLocalizedString("TryAgain"));
        return;
    }
    auto& cache = ZVCache::sharedCache();
    // The copy must be made before the deletions below. A false result does not stop the reset,
    // because the copy already kept aside is the one that moveBackedUpFilesToCache uses later.
    if (!cache.backupFilesBeforeReset()) ZVLog("[APP_STATE] reset: favourites or tags were already kept aside; that copy stays");
    ZVDataSourceManager::sharedInstance().releaseObjects();
    cache.deleteAllAppData();
    cache.deleteAllTheFilesRespectToNetId();
    resetAllAppData();
    setStartAppSessionTime(ZVUtilities::getCurrentTimeString());
    restartDefaults().synchronize();
    // The old screens are taken down from the outside in: container, window root, then navigation
    // controller. The splash comes after that, so the window shows something while the launch data
    // is fetched.
    setContainerViewController(nullptr);
    if (auto win = window()) win->setRootViewController(nullptr);
    setNavController(nullptr);
    addCustomSplashScreen();
    // Must follow the last deletion, or the restored files would be deleted again, and must
    // precede the launch, so that it finds favourites and tags in the cache.
    if (!cache.moveBackedUpFilesToCache())
        ZVLog("[APP_STATE] favourites and tags stay in their backup; the next reset brings them back");
    requestDataForAppLaunch();
}

void Zelvo_IPadAppDelegate::resetToHomeApp() {
    resetAllAppData();
    const std::string netId = infoText("netId");
    if (netId.empty()) {
        ZVLog("--->error: plist netID invalid or nil");
    } else {
        // All three server bases go back to the build's values before the id is stored and the
        // launch is requested, so that the home app is asked for from its own servers.
        ZVDomainURL.restoreBuildValue();
        ZVBasePNSURL.restoreBuildValue();
        ZVBaseResourceURL.restoreBuildValue();
        restartDefaults().setString(netId, "Dynamic_netId");
        restartDefaults().synchronize();
        requestDataForAppLaunch();
    }
    ZVLog("button pressed...");
}
