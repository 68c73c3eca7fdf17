// The refresh driver: what a refresh command URL asks for ("type" 0 forced, 1 what changed, 2 a
// report to the page), the return to the foreground (a restart for a new version or the Settings
// reset, else a refresh check at activation behind the window overlay), and the refresh upon JSON
// change that renews the skeleton and changed categories in place.

#include "appshell/Zelvo_IPadAppDelegate.h"

#include "appshell/ZLSplashViewController.h"
#include "appshell/ZVMainWindow.h"
#include "appshell/ZVScreenMessages.h"
#include "core/NSString+TemplateAdditions.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVCommitPoint.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager+Sections.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "documents/ZLDocumentRequestHandler.h"
#include "networking/ZLAppVersionUpdater.h"
#include "networking/ZLImageManager.h"
#include "networking/ZLUserDrivenDesignUpdater.h"
#include "platform/URLCache.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVFailureWords.h"
#include "platform/Bundle.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"
#include "platform/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZVArticleViewController.h"
#include "screens/ZVArticlesViewController.h"
#include "screens/ZVHomeViewController.h"
#include "screens/ZVNewsArticleView.h"
#include "screens/ZVSectionViewController.h"
#include "screens/ZVSectionsViewController.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVViewController.h"

#include <sstream>

namespace {

using platform::Json;

platform::UserDefaults& refreshDefaults() { return platform::UserDefaults::standardUserDefaults(); }

// The text is searched for anywhere in the URL. A URL without it leaves type, tab and cb unset in
// doRefresh, which then only runs the one-time set-up.
constexpr const char* kRefreshCommand = "http://appsurl/refresh";
constexpr int kRefreshDownloadOverlayTag = 4356;
constexpr int kOfflineLaunchImageTag = 1245;
constexpr int kRefreshWindowOverlayTag = 7777;
constexpr int kRefreshWindowOverlaySpinnerTag = 7776;

// Null when there is no navigation controller or when the top controller is not a template screen,
// so callers test the result. The pointer does not own the screen: look it up again after a step
// that may change the stack.
ZVViewController* refreshTopTemplateScreen(Zelvo_IPadAppDelegate& app) {
    auto nav = app.navController();
    return nav ? dynamic_cast<ZVViewController*>(nav->topViewController()) : nullptr;
}

// "tab2,tab4" gives two entries and an empty text gives none, so front() needs a check first.
// Entries are not trimmed: in "tab2, tab4" the second one keeps its space and matches no tab name.
std::vector<std::string> splitTabs(const std::string& text) {
    std::vector<std::string> tabs;
    std::stringstream parts(text);
    std::string tab;
    while (std::getline(parts, tab, ',')) tabs.push_back(tab);
    return tabs;
}

// The page of the top screen's article view, where the refresh's callback runs; null without one.
platform::WebView* callbackPage(Zelvo_IPadAppDelegate& app) {
    // The page is looked up at the moment of the answer rather than kept, because the reader may
    // have moved to another screen since the refresh was asked for.
    auto* top = refreshTopTemplateScreen(app);
    ZVNewsArticleView* article = top ? top->currentArticleView() : nullptr;
    return article ? article->pageWebView() : nullptr;
}

}  // namespace

// ---- doRefresh:withType: ------------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::doRefresh(const std::string& url, const std::string& label) {
    // The label goes into the log and decides nothing; what happens depends on the type and tab
    // values in the URL. The order is: overlay, reading the command, the document download check,
    // then one branch for each type.
    ZVLog("[APP_STATE] refresh %s (%s)", url.c_str(), label.empty() ? "no label" : label.c_str());
    auto nav = navController();
    ZVViewController* top = refreshTopTemplateScreen(*this);
    const bool onSplash = nav && dynamic_cast<ZLSplashViewController*>(nav->topViewController());
    // The overlay is added only when a template screen other than the splash is on top and the
    // navigation view does not already carry it. The isViewLoaded test comes first so that looking
    // for the tag does not itself load the view.
    if (top && !onSplash && nav && !(nav->isViewLoaded() && nav->view().viewWithTag(kRefreshDownloadOverlayTag)))
        top->displayDownloadProgressOverlay();

    std::optional<std::string> type, tab, cb;
    // Only a command URL is parsed. Each value stays an optional, so a missing type equals none of
    // "0", "1" and "2" and ends in the last branch.
    if (url.find(kRefreshCommand) != std::string::npos) {
        const platform::UrlRequest request = platform::UrlRequest::withString(url);
        type = ZVUtilities::getValueForKey("type", request);
        tab = ZVUtilities::getValueForKey("tab", request);
        cb = ZVUtilities::getValueForKey("cb", request);
    }
    // No refresh while a document downloads: the page hears why. The overlay goes again, and a
    // launch goes on with its set-up on the content it has, so that it never stays on the splash.
    if (ZLDocumentRequestHandler::sharedHandler().downloadIsInProgress()) {
        ZVLog("Refresh blocked. Document download in progrtess.");
        if (cb && !cb->empty())
            if (platform::WebView* page = callbackPage(*this))
                ZVBridgeAnswer::send(*page, ZVBridgeAnswer::callbackScriptWithValues(
                                               *cb, {Json::object(), Json{{"status", "false"}, {"reason", "DocDownloadInProgress"}}}));
        // This path returns before the removal at the end of the method, so it has to take the
        // overlay away itself.
        if (top) top->removeDownloadProgressOverlay();
        if (!isViewAddedToWindow()) doOneTimeSetUp();
        return;
    }

    const std::vector<std::string> tabs = tab ? splitTabs(*tab) : std::vector<std::string>{};
    // Only the first entry is compared with "all": "all,tab2" means everything, while "tab2,all"
    // is worked through as a list in which "all" matches no branch. A missing or empty tab also
    // means everything.
    const bool everything = !tab || tabs.empty() || tabs.front() == "all";
    auto& cache = ZVCache::sharedCache();
    auto& model = ZVDataSourceManager::sharedInstance();
    auto& source = ZVDataSource::sharedInstance();

    if (type == std::optional<std::string>("0")) {
        if (everything) {
            // Emptied only once set aside whole: the copy stays the committed state until the
            // clean refresh's restart commits.
            if (cache.backUpNecessaryData()) cache.deleteAllTheFilesRespectToNetId();
            // The flags are reset before performCleanRefresh, which only schedules the restart and
            // returns; the restart itself runs on a later turn of the main loop.
            resetAllQuollTemplateCachingFlags();
            performCleanRefresh();
        } else {
            // Remembers that tab3 has just cleared the content, so that the next tab5 does not
            // also ask for categories. "tab3,tab5" clears and skips the category update;
            // "tab5,tab3" runs the update first and clears afterwards. A tab5 resets the flag, so
            // it covers one tab5 only.
            bool contentCleared = false;
            for (const std::string& entry : tabs) {
                if (entry == "tab2") {
                    cache.deleteAllTheAdFiles();
                    requestAdsJsonData();
                } else if (entry == "tab3") {
                    contentCleared = true;
                    // tab3 sets only the first argument and tab4 only the second; the return with
                    // a new version in launchAppFromForeground sets both. Here the running JSON
                    // work is then cancelled and the downloaded flags are reset, before the set-up
                    // after the loop.
                    clearCachedData(true, false);
                    source.cancelJsonOperation();
                    resetDownloadedFlag();
                } else if (entry == "tab4") {
                    clearCachedData(false, true);
                } else if (entry == "tab5") {
                    // The order of the test matters: updateCategories is not called at all when
                    // tab3 has cleared the content, since && stops at the first false.
                    if (!contentCleared && updateCategories()) {
                        // A missing "CatDownloaded" becomes an empty array and a value of another
                        // kind is passed over, so the loop has nothing to ask for in either case.
                        // The in-progress mark below is set even then.
                        const Json kept = refreshDefaults().objectForKey("CatDownloaded").value_or(Json::array());
                        if (top && kept.is_array())
                            for (const Json& id : kept) top->requestCategoryDataForId(platform::textOf(id));
                        mCategoryUpdateIsInProgress.store(true);
                    }
                    contentCleared = false;
                } else {
                    ZVLog("Do Nothing");
                }
            }
            // Runs once after the whole list, not once for each tab, so every clearing the list
            // asked for has been carried out before the set-up starts.
            doOneTimeSetUp();
        }
    } else if (type == std::optional<std::string>("1")) {
        // The result is not used here, unlike in foregroundRefreshCheck, where it decides whether
        // a new design is offered to the reader.
        model.noteForcedDesignAnnouncement();
        // The status is read once, before anything is backed up or cleared. Each tab in the loop
        // below therefore acts on the same answers, even after an earlier tab has changed the
        // cache.
        const bool ads = model.isAdUpdated();
        const bool skeleton = model.isJsonSkeletonUpdated();
        const bool templates = model.isTemplatesDataUpdated();
        // At launch the content is not read yet: a category the status marks changed counts, as
        // the reader holds the categories it had.
        const bool categories = model.categoryCount() == 0 ? model.isAnyCategoryUpdated() : isAnyCategoryUpdated();
        // At most one copy is made, whichever of the three has changed: with both templates and
        // categories changed, the first branch takes it and the second is skipped. Changed ads
        // alone lead to no copy.
        if (templates) {
            ZVLog("[APP_STATE] Design refresh - starting");
            cache.backUpNecessaryData();
        } else if (categories) {
            ZVLog("[APP_STATE] Content refresh - starting");
            cache.backUpNecessaryData();
        } else {
            if (!ads && !skeleton) ZVLog("[APP_STATE] Nothing to refresh so launching the app");
            if (skeleton) cache.backUpNecessaryData();
        }
        // When everything is asked for, nothing is cleared tab by tab and control goes straight to
        // the set-up below. The loop is for a list of named tabs.
        if (!everything) {
            bool contentCleared = false;
            for (const std::string& entry : tabs) {
                if (entry == "tab2") {
                    // The stored ad files go only when the status marks ads as changed, but the ad
                    // request after it is made in either case.
                    if (ads) cache.deleteAllTheAdFiles();
                    requestAdsJsonData();
                } else if (entry == "tab3") {
                    // With an unchanged skeleton the entry is skipped before contentCleared is
                    // set, so a tab5 that follows still updates its categories.
                    if (!skeleton) continue;
                    contentCleared = true;
                    clearCachedData(true, false);
                    source.cancelJsonOperation();
                    resetDownloadedFlag();
                } else if (entry == "tab4") {
                    if (templates) clearCachedData(false, true);
                } else if (entry == "tab5") {
                    // Three conditions in turn: tab3 has not just cleared the content, the status
                    // marks a category as changed, and updateCategories reports that it has
                    // something to do. Only then is the update marked as running.
                    if (!contentCleared && categories && updateCategories()) mCategoryUpdateIsInProgress.store(true);
                    contentCleared = false;
                } else {
                    ZVLog("[APP_STATE] Nothing to refresh so launching the app");
                }
            }
        }
        doOneTimeSetUp();
    } else if (type == std::optional<std::string>("2")) {
        // The callback is copied into the posted block because the local values are gone when it
        // runs. The block holds the app delegate weakly and does nothing if the delegate no longer
        // exists by then.
        const std::string callback = cb.value_or("");
        std::weak_ptr<Zelvo_IPadAppDelegate> weak = sharedPointer();
        platform::MainLoop::main().postAfter(0, [weak, callback] {
            auto app = weak.lock();
            if (!app) return;
            if (auto* screen = refreshTopTemplateScreen(*app)) screen->removeDownloadProgressOverlay();
            auto& model = ZVDataSourceManager::sharedInstance();
            const bool templates = model.isTemplatesDataUpdated();
            const bool skeleton = model.isJsonSkeletonUpdated();
            const bool categories = app->isAnyCategoryUpdated();
            const bool ads = model.isAdUpdated();
            const bool design = model.isForceDesignUpdated();
            // Without a callback, or without an article view on top, there is no page to answer.
            // The blocks below test for that before sending.
            platform::WebView* page = callback.empty() ? nullptr : callbackPage(*app);
            // The page gets text and not booleans: "true" for changed and "" for unchanged. An
            // empty string counts as false in JavaScript, so a script can test the value directly.
            const auto flag = [](bool set) { return Json(set ? "true" : ""); };
            if (templates || skeleton || categories || ads || design) {
                Json report = Json::object();
                report["tab2"] = flag(ads);
                report["tab3"] = flag(skeleton);
                report["tab4"] = flag(templates);
                report["tab5"] = flag(categories);
                report["tab0"] = flag(design);
                // The entries for single categories are merged in after the five tab keys, so an
                // entry with the same key would replace the tab's value.
                const Json perCategory = model.getUpdateStatusForAllCategories();
                if (perCategory.is_object())
                    for (const auto& [key, value] : perCategory.items()) report[key] = value;
                if (page) ZVBridgeAnswer::answer(*page, callback, report);
                // Called whether or not a page received the report, and only in the branch where
                // something had changed.
                ZVCache::sharedCache().nuetralizeRefresh();
            } else if (page) {
                // With nothing changed the page still gets all five keys, each empty, so its
                // callback runs and can end its waiting state.
                Json report = Json::object();
                for (const char* key : {"tab2", "tab3", "tab4", "tab5", "tab0"}) report[key] = "";
                ZVBridgeAnswer::answer(*page, callback, report);
            }
        });
        return;  // the report removes the overlay itself, after this call has returned
    } else {
        // Reached without a type, with an unknown one, or with a URL that is not a refresh
        // command. Nothing is cleared and the app goes on with its set-up.
        doOneTimeSetUp();
    }
    // The top screen is looked up again instead of using the pointer from the start, because the
    // set-up in between may have put another screen on top.
    if (auto* screen = refreshTopTemplateScreen(*this)) screen->removeDownloadProgressOverlay();
}

// The method's name does not fix the type: doRefresh still reads it from the URL, and "pulldown"
// is only the label for the log.
void Zelvo_IPadAppDelegate::type2Refresh(const std::string& url) { doRefresh(url, "pulldown"); }

// ---- A refresh that failed ----------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::tellRefreshFailure(const std::optional<ZVFailure>& failure) {
    // The callback is taken and cleared before anything is sent, so one refresh reports its
    // failure at most once. A second call finds it empty and returns, as does a call after a
    // refresh that ended well, since updateJsonRefreshStates clears it too.
    const std::string callback = refreshCallback();
    if (callback.empty()) return;
    setRefreshCallback("");
    ZVFailure cause;
    // The cause is chosen in this order: the failure handed in, then a missing network, then a
    // timeout as the general case. The page is thus given words for a cause even when the caller
    // knew none.
    if (failure) {
        cause = *failure;
    } else if (!platform::Reachability::sharedReachability().isReachable()) {
        cause.offline = true;
    } else {
        cause.what = "refresh";
        cause.transportError = platform::Error(platform::kURLErrorDomain, platform::URLErrorTimedOut);
    }
    const ZVFailureText words = ZVFailureWords::wordsFor(cause);
    ZVLog("[APP_STATE] the refresh failed: %s (told to the page's %s)", words.detail().c_str(), callback.c_str());
    ZVViewController* top = refreshTopTemplateScreen(*this);
    platform::WebView* page = top ? top->currentPageWebView() : nullptr;
    // The arguments have the same shape as in doRefresh's answer about a document download: an
    // empty object first, then the object with the reason.
    const auto script = ZVBridgeAnswer::callbackScriptWithValues(callback, {Json::object(), ZVFailureWords::answerForPage(words)});
    if (page && script) ZVBridgeAnswer::send(*page, *script);
}

// ---- Return to the foreground --------------------------------------------------------------------

void Zelvo_IPadAppDelegate::launchAppFromForeground() {
    // Read once and used for the whole method, so that a network coming or going part way cannot
    // mix the two cases. Offline, both restarts below are skipped, but the check at activation is
    // still asked for at the end.
    const bool reachable = platform::Reachability::sharedReachability().isReachable();
    if (!reachable) {
        validateNetwork();
        appEnteredForeground.store(true);
    }
    if (auto* top = refreshTopTemplateScreen(*this); top && top->isViewLoaded())
        if (auto image = top->view().viewWithTag(kOfflineLaunchImageTag)) image->removeFromSuperview();
    // A reload, issue download or refresh already under way has priority. Leaving here also means
    // that "bgToFgRefresh" is not set, so this return asks for no check of its own.
    if (ZVDataSourceManager::sharedInstance().isAppReloading() || quollIssueDownloadIsInProgress() || refreshInProgress())
        return;
    auto nav = navController();
    if (!nav) {
        launchApp();
        return;
    }
    // A pending support mail is offered again by the screen on top.
    if (refreshDefaults().boolForKey("send_mail"))
        if (auto* top = refreshTopTemplateScreen(*this)) top->displayMailComposerSheet();
    // The version comes before the Settings reset, and each of the two blocks ends in a return, so
    // one return to the foreground starts at most one restart. The new version is recorded before
    // the content is cleared.
    if (reachable && isNewVersion()) {
        setCurrentVersionToUserDefault();
        clearCachedData(true, true);
        setNeedToShowCancelButtonOnNetworkError(false);
        nav->popToRootViewControllerAnimated(true);
        ZVLog("Sent sync call in requestPageFromStarting");
        requestPageFromStartingWipingCache();
        updateLocationInBackground();
        return;
    }
    if (reachable && isNeedToClearTheCacheFromSettings()) {
        auto& store = refreshDefaults();
        // All stored defaults go first and "enabled_preference" is then written as false. The
        // write has to come after the removal, or it would be removed with the rest.
        store.removeAllObjects();
        store.setBool(false, "enabled_preference");
        store.removeObjectForKey("CatDownloaded");
        store.removeObjectForKey("hintShown");
        store.synchronize();
        auto& cache = ZVCache::sharedCache();
        // The files are deleted outright and no copy is made beforehand. That fits the restart
        // below, which runs in its wiping form and sets nothing aside either.
        cache.forceDeleteAllTheDataFiles();
        cache.forceDeleteAllTheTemplateFiles();
        clearAllData();
        setNeedToShowCancelButtonOnNetworkError(false);
        if (!platform::Bundle::main().boolForInfoDictionaryKey("handleCookies")) ZVDataSourceManager::sharedInstance().clearCookies();
        if (auto shared = URLCache::sharedURLCache()) shared->removeAllCachedResponses();
        nav->popToRootViewControllerAnimated(true);
        ZVLog("Sent sync call in requestPageFromStarting");
        requestPageFromStartingWipingCache();
        return;
    }
    // This only leaves a mark in the stored defaults. foregroundRefreshCheck acts on it and clears
    // it once the check is settled.
    refreshDefaults().setBool(true, "bgToFgRefresh");
    refreshDefaults().synchronize();
}

bool Zelvo_IPadAppDelegate::isB2FRefreshPossible() {
    // Each test can only say no: a setting must exist, the home page must be on top, the interval
    // must be over, and neither a deep link nor a document download may be pending.
    const Json setting = ZVAppSettingsManager::sharedInstance().getBackgroundToForegroundRefresh();
    if (setting.is_null() || (setting.is_string() && setting.get<std::string>().empty())) return false;
    auto* top = refreshTopTemplateScreen(*this);
    const auto request = top ? top->webRequest() : std::nullopt;
    if (!request || request->url.absoluteString() != homePageURLString()) return false;
    // With a last refresh at 1000 and an interval of 300 the next is due at 1300: at 1200 the
    // answer is no, at exactly 1300 it is yes. Without a stored number the interval is not
    // applied.
    if (const auto last = refreshDefaults().objectForKey("ZLLastRefreshDateTime"); last && last->is_number()) {
        const double due = platform::doubleValue(*last) + ZVAppSettingsManager::sharedInstance().B2FRefreshInterval();
        if (due > platform::currentTime()) return false;
    }
    if (const auto deepLink = refreshDefaults().stringForKey("deepLinkUrl"); deepLink && !deepLink->empty()) return false;
    return !ZLDocumentRequestHandler::sharedHandler().downloadIsInProgress();
}

void Zelvo_IPadAppDelegate::overlayIfNeededForB2FRefresh() {
    if (refreshDefaults().boolForKey("IsIssueDownloadInProgress")) return;
    addOverlayView();
    auto win = window();
    if (!win) return;
    // The overlay is put in place fully transparent with its spinner hidden.
    // foregroundRefreshCheck shows the spinner when a check really starts, so a return that needs
    // none shows no sign of one.
    if (auto overlay = win->viewWithTag(kRefreshWindowOverlayTag)) overlay->setAlpha(0);
    if (auto spinner = win->viewWithTag(kRefreshWindowOverlaySpinnerTag)) spinner->setHidden(true);
}

bool Zelvo_IPadAppDelegate::foregroundRefreshCheck() {
    // True means that the check is settled or none was wanted. False means that it is still open:
    // either the conditions were not met and the mark stays for a later call, or the status
    // request has just been started.
    if (!refreshDefaults().boolForKey("bgToFgRefresh")) return true;
    // The lambda captures nothing, so the copies handed to the launch queue and the main loop can
    // still run after this method has returned.
    const auto finish = [] {
        refreshDefaults().setBool(false, "bgToFgRefresh");
        refreshDefaults().synchronize();
    };
    const Json setting = ZVAppSettingsManager::sharedInstance().getBackgroundToForegroundRefresh();
    const std::string refresh = setting.is_string() ? setting.get<std::string>() : std::string();
    // A setting that is not text has already become "", so it ends here together with "none" and
    // "true". Any other text is taken as the refresh command to carry out.
    if (refresh.empty() || refresh == "none" || refresh == "true") {
        finish();
        return true;
    }
    const std::string homeClass =
        ZVUtilities::getViewControllerNameFromTemplateType(getTemplateTypeFromString(homePageURLString())).value_or("");
    auto* top = refreshTopTemplateScreen(*this);
    auto& source = ZVDataSource::sharedInstance();
    // The check has to wait if the home screen is not on top, the network is missing, images are
    // still being preloaded or a progress view is up. finish is deliberately not called here: the
    // mark stays set and the next call tries again.
    if (!top || top->className() != homeClass || !platform::Reachability::sharedReachability().isReachable() ||
        source.getPreloadedImageCount() > 0 || source.progressView) {
        removeOverlayView();
        return false;
    }
    // A second activation while a status request is running ends here instead of starting another.
    // Clearing the mark twice does no harm.
    if (!isB2FRefreshPossible() || foregroundCheckRunning_.load()) {
        finish();
        return true;
    }
    if (refreshDefaults().boolForKey("bgFetched") && !isBackgroundFetchRunning()) {
        // What a background fetch staged is what the server had a moment ago: applying it
        // restarts the content, and that one restart is this return's refresh.
        ZVLog("[APP STATE] backgroundToForeground refresh - the background fetch is applied");
        applyBgFetch();
        finish();
        return true;
    }
    ZVLog("[APP STATE] backgroundToForeground refresh - started");
    if (auto win = window())
        if (auto spinner = win->viewWithTag(kRefreshWindowOverlaySpinnerTag)) spinner->setHidden(false);
    // "all" (or no tab) asks for the whole status.
    auto tab = ZVUtilities::getValueForKey("tab", platform::UrlRequest::withString(refresh));
    // The test for an empty tab must come before front(), because splitTabs returns no entries for
    // an empty text. After the reset, requestCacheStatus gets no tab at all.
    if (tab && (tab->empty() || splitTabs(*tab).front() == "all")) tab.reset();
    // The cache status is asked on the launch queue; the overlay keeps touches away meanwhile, and
    // the main loop goes on drawing.
    foregroundCheckRunning_.store(true);
    std::weak_ptr<Zelvo_IPadAppDelegate> weak = sharedPointer();
    launchQueue()->async([weak, tab, refresh, finish] {
        // The request runs on the launch queue and its result is handed back to the main loop,
        // where the flags, the overlay and the screens are touched.
        const bool answered = ZVDataSource::sharedInstance().requestCacheStatus(tab);
        platform::runOnMain([weak, answered, refresh, finish] {
            auto app = weak.lock();
            if (!app) return;
            // The running mark and the overlay go first, whatever the answer was, so a failed
            // request cannot leave the screen covered or block later checks.
            app->foregroundCheckRunning_.store(false);
            app->removeOverlayView();
            // An accepted design offer takes the place of the refresh and does not depend on the
            // status answer. The offer is tried only if a forced design was noted, since && stops
            // at the first false.
            if (ZVDataSourceManager::sharedInstance().noteForcedDesignAnnouncement() &&
                ZLUserDrivenDesignUpdater::shared().offerDesignUpdate()) {
                ZVLog("[APP STATE] backgroundToForeground refresh - a new design is offered");
            } else if (answered && !ZLAppVersionUpdater::shared().ignoreRefresh()) {
                const auto type = ZVUtilities::getValueForKey("type", platform::UrlRequest::withString(refresh));
                // Type 1 goes through the topmost screen together with its page, with
                // "B2FType1Refresh" stored beforehand. Any other type goes straight to doRefresh.
                if (type == std::optional<std::string>("1")) {
                    refreshDefaults().setBool(true, "B2FType1Refresh");
                    refreshDefaults().synchronize();
                    if (auto screen = zvscreens::topMostZVViewController())
                        screen->processRefreshRequest(platform::UrlRequest::withString(refresh), screen->currentPageWebView());
                } else {
                    app->doRefresh(refresh, "backgroundToForeground");
                }
            }
            finish();
        });
    });
    return false;
}

// ---- Refresh upon JSON change ----------------------------------------------------------------------

void Zelvo_IPadAppDelegate::refreshUponJsonChange() {
    auto& model = ZVDataSourceManager::sharedInstance();
    const Json roots = model.dataSource();
    // The number of categories before the refresh is stored so that
    // isJsonDataConsistentAfterJsonRefresh can compare it with the number afterwards. Without an
    // array it is stored as 0.
    refreshDefaults().setInteger(roots.is_array() ? static_cast<long long>(roots.size()) : 0, "NumberOfCategoryBeforerefresh");
    auto& source = ZVDataSource::sharedInstance();
    auto nav = navController();
    // A changed skeleton is handled first and returns, because the categories are then asked for
    // again along with it. The lighter path for changed categories alone is further down.
    if (model.isJsonSkeletonUpdated()) {
        source.setFilesDownloadedCount(0);
        source.setFilesToDownloadCount(0);
        mJsonRefreshIsProgress.store(true);
        Json ids = Json::array();
        if (refreshDefaults().boolForKey("CompleteDownload")) {
            ids.push_back("-1");
        } else if (roots.is_array()) {
            for (const Json& category : roots) {
                // A category is kept if it has articles itself or if one of its subcategories has.
                // For category 10 without its own articles, and subcategories 11 and 12 that both
                // have some, "10" is added once: the parent's id is used and the loop stops at 11.
                const std::string id = platform::textForKey(category, "cid");
                if (model.isArticlesPresentForCategory(category)) {
                    ids.push_back(id);
                    continue;
                }
                const Json* subcats = platform::objectForKey(category, "subcats");
                if (!subcats || !subcats->is_array()) continue;
                for (const Json& sub : *subcats)
                    if (model.isArticlesPresentForCategory(sub)) {
                        ids.push_back(id);
                        break;
                    }
            }
        }
        // The ids have been collected by now, as the model's data is dropped a few lines below.
        // Running JSON work is cancelled and the flags are reset before the new requests start.
        source.cancelJsonOperation();
        resetDownloadedFlag();
        if (auto* top = refreshTopTemplateScreen(*this)) top->displayDownloadProgress();
        setRefreshedViewCnt(nav ? nav->topViewControllerShared() : nullptr);
        model.setDataSource(nullptr);
        if (auto flags = requestType()) flags->contentJsonReady = 0;
        setRefreshedCatIds(ids);
        requestSkeletonAndCategoryDataWithCategoryID(std::nullopt);
        return;
    }
    if (!isAnyCategoryUpdated()) return;
    // Only categories changed: those the user has are asked again, and the refresh ends on their
    // answers (with none to ask it ends now).
    mJsonRefreshIsProgress.store(true);
    // The screen on top at the start is remembered, because the refresh ends later in
    // updateJsonRefreshStates, which renews this screen's toolbar and removes its reload view.
    setRefreshedViewCnt(nav ? nav->topViewControllerShared() : nullptr);
    // The overlay goes and touches are allowed again before the categories are asked for, so the
    // reader can go on using the app while the answers come in.
    if (auto* top = refreshTopTemplateScreen(*this)) top->removeDownloadProgressOverlay();
    setRootViewControllerUserInteraction(true);
    enableUserInteratcionOfWindow(true);
    source.setFilesDownloadedCount(0);
    source.setFilesToDownloadCount(0);
    // With nothing to ask for, both counters are still 0, so updateJsonRefreshStates finds 0 of 0
    // done and ends the refresh at once.
    if (!updateCategories()) updateJsonRefreshStates();
}

void Zelvo_IPadAppDelegate::updateJsonRefreshStates() {
    // With three files asked for, a call at 2 of 3 only updates the label and returns; the call at
    // 3 of 3 carries out the end of the refresh below.
    auto& source = ZVDataSource::sharedInstance();
    const int done = source.filesDownloadedCount();
    const int total = source.filesToDownloadCount();
    if (auto* top = refreshTopTemplateScreen(*this)) top->updateDownloadProgressLabelX(done, total);
    if (done != total) return;
    platform::runOnMainAndWait([this] { userInteratcionOfWindow(true); });
    setRootViewControllerUserInteraction(true);
    // The failures are read before the counters go back to 0, and the value then decides whether
    // the refresh is committed.
    const int failed = source.filesFailedCount();
    source.setFilesDownloadedCount(0);
    source.setFilesToDownloadCount(0);
    setIsBackgroundRefreshIsInProgress(false);
    // Every category the refresh asked for is in: its stamps go live with it. One that failed
    // leaves them staged; its failure calls the refresh off, and the kept stamps stay.
    if (failed > 0) {
        ZVLog("[APP_STATE] %d of the refresh's categories did not come; its stamps are not taken", failed);
    } else {
        ZVCommitPoint::commit("the refresh's categories are stored");
        // The backup is deleted only after the commit. When a category has failed, neither happens
        // and the copy stays.
        ZVCache::sharedCache().deleteAllBackUpFile();
    }
    ZVAppSettingsManager::sharedInstance().setRefreshFailMsg("");
    // Every screen on the stack is visited, not only the top one, so that going back does not lead
    // to a page with the old content. Screens of other classes are left alone.
    if (auto nav = navController())
        for (const auto& screen : nav->viewControllers()) {
            if (auto* home = dynamic_cast<ZVHomeViewController*>(screen.get())) home->refreshWebviewAfterJsonRefresh();
            else if (auto* list = dynamic_cast<ZVArticlesViewController*>(screen.get())) list->refreshWebviewAfterJsonRefresh();
            else if (auto* article = dynamic_cast<ZVArticleViewController*>(screen.get())) article->refreshWebviewAfterJsonRefresh();
        }
    const Json sectionSettings = ZVUtilities::sectionAttributeDictionary();
    const Json* styleValue = platform::objectForKey(sectionSettings, "style");
    // A missing style becomes -1, which matches neither branch, so the section menu stays as it
    // is.
    const long long style = styleValue ? platform::integerValue(*styleValue) : -1;
    auto& model = ZVDataSourceManager::sharedInstance();
    if (style == 1 || style == 2) {
        if (auto menu = sectionViewController()) menu->updateSectionMenu();
    } else if (style == 0) {
        // The old section controller is let go before the new page is created, whereas styles 1
        // and 2 only update the menu they already have.
        model.setSectionViewController(nullptr);
        createAndLoadSectionPage(model);
    }
    if (auto* refreshed = dynamic_cast<ZVViewController*>(refreshedViewCnt().get())) {
        refreshed->updateToolbarContent();
        refreshed->removeReloadViewFromSuperView();
    }
    removeRefreshMsgView();
    platform::runOnMainAndWait([this] { userInteratcionOfWindow(true); });
    // From here the refresh's shared state returns to its resting values. The flags must be
    // cleared on this path, since launchAppFromForeground leaves early for as long as
    // refreshInProgress is true.
    setRefreshCallback("");
    setRefreshedCatIds(nullptr);
    mJsonRefreshIsProgress.store(false);
    setUpdateString("");
    setRefreshInProgress(false);
    mCategoryUpdateIsInProgress.store(false);
    ZVLog("[APP_STATE] refresh upon JSON change ended");
}

bool Zelvo_IPadAppDelegate::isJsonDataConsistentAfterJsonRefresh() {
    // The number of categories is compared first; with a different number no screen is asked.
    // Otherwise the first screen that finds its data inconsistent decides the result, and without
    // a navigation controller the number alone counts.
    const long long count = static_cast<long long>(ZVDataSourceManager::sharedInstance().categoryCount());
    if (count != refreshDefaults().integerForKey("NumberOfCategoryBeforerefresh")) return false;
    auto nav = navController();
    if (!nav) return true;
    for (const auto& screen : nav->viewControllers())
        if (auto* check = dynamic_cast<ZVRefreshConsistencyCheck*>(screen.get()); check && !check->isJsonDataConsistentAfterJsonRefresh())
            return false;
    return true;
}

void Zelvo_IPadAppDelegate::refreshUponJsonChangeCatStore() {
    // A new splash covers the screens while the design's pages come again; the refreshed home
    // page takes the splash's place once it has rendered, as after a restart.
    addCustomSplashScreen();
    // Must be false here: pushRefreshedHomePage replaces the stack only while the view does not
    // count as added.
    setIsViewAddedToWindow(false);
    setNeedToGetAllTemplate(needToFetchAllTemplate());
    // The page is prepared before refreshUponJsonChange marks the JSON refresh as running, and
    // addRefreshedHomePage uses that mark to choose where the page's address comes from.
    addRefreshedHomePage();
    requestCategoryDataAndTemplatesFromStarting();
    refreshUponJsonChange();
}

// ---- Unused entries: a remote notification's update and the picture retry -----------------------------

void Zelvo_IPadAppDelegate::updateAppOnRemoteNotification() {
    std::weak_ptr<Zelvo_IPadAppDelegate> weak = sharedPointer();
    launchQueue()->async([weak] {
        // The status is asked on the launch queue, and the comparison with the model is made on
        // the main loop. Changed ads alone do not lead to an update here.
        if (!ZVDataSource::sharedInstance().requestCacheStatus()) {
            ZVLog("[APP_STATE] remote update: no cache status; nothing changes");
            return;
        }
        platform::runOnMain([weak] {
            auto app = weak.lock();
            if (!app) return;
            auto& model = ZVDataSourceManager::sharedInstance();
            if (model.isTemplatesDataUpdated() || model.isJsonSkeletonUpdated() || app->isAnyCategoryUpdated())
                app->updateApplication();
            else
                ZVLog("[APP_STATE] remote update: nothing changed");
        });
    });
}

void Zelvo_IPadAppDelegate::cacheJsonImageBasedOnUserDefault() {
    // Offline the method returns with the mark still set, so a later call with a network can do
    // the work. The mark is cleared before the download starts, so a further call does not start
    // it again.
    if (!refreshDefaults().boolForKey("ImageCaching_Reload") || !ZVUtilities::isInternetAvailable()) return;
    refreshDefaults().setBool(false, "ImageCaching_Reload");
    refreshDefaults().synchronize();
    ZVLog("[APP_STATE] pictures that failed offline are downloaded again");
    ZLImageManager::sharedManager().downloadImagesInTheBackground();
}
