// How much of the on-device cache may be kept: the Settings reset, a new build, the server's
// cache status at launch and while running, and the top-up of categories kept offline.

#include "appshell/Zelvo_IPadAppDelegate.h"

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "accounts/ZVViewerAccount.h"
#include "appshell/SettingsBundle.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "documents/ZLDocumentManager.h"
#include "documents/ZLDocumentRequestHandler.h"
#include "platform/URLCache.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVDownloadGate.h"
#include "platform/Bundle.h"
#include "platform/Dates.h"
#include "platform/FileUtil.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "screens/ZVCustomPopover+Shared.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVViewController.h"


namespace {

const std::string kResetSwitch = "enabled_preference";
const std::string kInstallDate = "install_date";
const std::string kNeedToShowCancelOnNetworkError = "NeedToShowCancelOnNetworkError";
const std::string kCatDownloaded = "CatDownloaded";
const std::string kCompleteDownload = "CompleteDownload";
const std::string kAppReadState = "APP_IN_READ_STATE";

platform::UserDefaults& versionCheckDefaults() { return platform::UserDefaults::standardUserDefaults(); }

// The shared popover is a screen: it is dropped and made anew on the main thread only, even when
// the cache-status step that asks for it runs on the background queue.
void replaceSharedPopover() {
    platform::runOnMain([] { SharedCustomPopoverForUrlString(""); });
}

// Empties the shared URL cache: every answer it stored, in memory and on disk. (The substitution
// cache's own answers come from files the reset has already removed.)
void emptySharedURLCache() { URLCache::sharedURLCache()->removeAllCachedResponses(); }

}  // namespace

bool Zelvo_IPadAppDelegate::needToShowCancelButtonOnNetworkError() const {
    return versionCheckDefaults().boolForKey(kNeedToShowCancelOnNetworkError);
}

void Zelvo_IPadAppDelegate::setNeedToShowCancelButtonOnNetworkError(bool value) {
    versionCheckDefaults().setBool(value, kNeedToShowCancelOnNetworkError);
    versionCheckDefaults().synchronize();
}

// ---- A. Launch cache-status step ----------------------------------------------------------------

bool Zelvo_IPadAppDelegate::performCleanUPcache() {
    auto& source = ZVDataSource::sharedInstance();
    if (ZVUtilities::isFirstLaunchOfApp() || !source.cacheStatusAvailableOffline()) {
        ZVUtilities::setFirstLaunchOfApp(true);
        if (!source.requestCacheStatus(std::nullopt)) return false;
    } else {
        const platform::Json refresh = ZVAppSettingsManager::sharedInstance().getRefreshOnLaunchInfo();
        if (refresh.is_string() && !refresh.get<std::string>().empty()) {
            auto tabs = ZVUtilities::getValueForKey("tab", platform::UrlRequest::withString(refresh.get<std::string>()));
            if (!source.requestCacheStatus(tabs)) return false;
        } else {
            source.requestOfflineCacheStatus();
        }
    }
    auto& model = ZVDataSourceManager::sharedInstance();
    const bool templatesUpdated = model.isTemplatesDataUpdated();
    const bool skeletonUpdated = model.isJsonSkeletonUpdated();
    if (templatesUpdated) {
        setDownloadInProgress(true);
        replaceSharedPopover();
    }
    clearCachedData(false, templatesUpdated);
    if (skeletonUpdated) {
        setDownloadInProgress(true);
        resetDownloadedFlag();
        replaceSharedPopover();
    }
    return true;
}

// ---- B. Clean-up primitive --------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::clearCachedData(bool clearData, bool andCachedTemplate) {
    if (clearData) {
        resetDownloadedFlag();
        ZVCache::sharedCache().deleteAllTheDataFiles();
    }
    if (andCachedTemplate) ZVCache::sharedCache().deleteAllTheTemplateFiles();
}

void Zelvo_IPadAppDelegate::clearAllData() { ZVCache::sharedCache().deleteAllAppData(); }

// ---- C. New version ---------------------------------------------------------------------------------

bool Zelvo_IPadAppDelegate::isNewVersion() {
    auto stored = versionCheckDefaults().stringForKey(kBundleVersion);
    auto current = ZVUtilities::bundleVersionString();
    return !stored || stored != current;
}

void Zelvo_IPadAppDelegate::setCurrentVersionToUserDefault() {
    if (auto version = ZVUtilities::bundleVersionString()) versionCheckDefaults().setString(*version, kBundleVersion);
    versionCheckDefaults().synchronize();
}

void Zelvo_IPadAppDelegate::resetUserDefaults() {
    versionCheckDefaults().setBool(true, kResetSwitch);
    versionCheckDefaults().synchronize();
}

void Zelvo_IPadAppDelegate::checkVersionUpdate() {
    if (!isNewVersion()) return;
    setNeedToShowCancelButtonOnNetworkError(false);
    // A new build resets the defaults as the Settings switch does. In viewer mode the first app
    // launched from the list is such a first run, after the sign-in: the account (its user name and
    // app list) and the app being launched are not the build's data and stay.
    auto& store = versionCheckDefaults();
    std::vector<std::pair<const char*, std::optional<platform::Json>>> account;
    for (const char* key : {ZVViewerAccount::kUserNameKey, ZVViewerAccount::kAppListKey, ZVViewerAccount::kDynamicNetIdKey})
        account.emplace_back(key, store.objectForKey(key));
    resetUserDefaults();
    checkAndValidateAppSetting();
    for (const auto& [key, value] : account) {
        if (value) store.setObject(*value, key);
    }
    setCurrentVersionToUserDefault();
    resetDownloadedFlag();
}

// ---- D. Settings-bundle reset -----------------------------------------------------------------------

bool Zelvo_IPadAppDelegate::isNeedToClearTheCacheFromSettings() {
    SettingsBundle::applyToDefaults(versionCheckDefaults());
    versionCheckDefaults().synchronize();
    return versionCheckDefaults().boolForKey(kResetSwitch);
}

void Zelvo_IPadAppDelegate::checkAndValidateAppSetting() {
    if (!isNeedToClearTheCacheFromSettings()) return;
    ZVLog("[APP STATE] Reset and lanuch :: Clear Cache from setting");
    auto& cache = ZVCache::sharedCache();
    cache.forceDeleteAllTheDataFiles();
    cache.forceDeleteAllTheTemplateFiles();
    if (!platform::Bundle::main().boolForInfoDictionaryKey("handleCookies")) ZVDataSourceManager::sharedInstance().clearCookies();
    emptySharedURLCache();
    clearAllData();
    ZLDocumentRequestHandler::sharedHandler().cancelAllDownloads();
    ZLDocumentManager().archiveEverything(std::nullopt);
    setNeedToShowCancelButtonOnNetworkError(false);

    auto& store = versionCheckDefaults();
    auto installDate = store.objectForKey(kInstallDate);
    store.removeAllObjects();
    store.setBool(false, kResetSwitch);
    store.removeObjectForKey(kCatDownloaded);
    saveSettingsParams();
    if (installDate) store.setObject(*installDate, kInstallDate);
    store.synchronize();
    SettingsBundle::writeFromDefaults(store);
    resetDownloadedFlag();
}

// ---- E. Update while the app runs ---------------------------------------------------------------------

void Zelvo_IPadAppDelegate::updateApplication() {
    auto& model = ZVDataSourceManager::sharedInstance();
    const bool templatesUpdated = model.isTemplatesDataUpdated();
    const bool skeletonUpdated = model.isJsonSkeletonUpdated();
    const bool categoryUpdated = model.isAnyCategoryUpdated();
    clearCachedData(skeletonUpdated || categoryUpdated, templatesUpdated);
    auto& source = ZVDataSource::sharedInstance();
    if (templatesUpdated) {
        ZVUtilities::setFirstLaunchOfApp(true);
        // The template caching starts over: no resource counted, no template download left.
        mTemplateAttributeToDownloadCount.store(0);
        mTemplateAttributeDownloadedCount.store(0);
        source.cancelTemplateOperation();
        source.setFilesDownloadedCount(0);
        source.setFilesToDownloadCount(0);
        mTemplateCachingProgress.store(0);
    }
    if (skeletonUpdated || categoryUpdated) {
        source.cancelJsonOperation();
        resetDownloadedFlag();
    }
    if (!templatesUpdated && !skeletonUpdated && !categoryUpdated) return;
    if (auto screen = zvscreens::topMostZVViewController()) screen->displayDownloadProgressOverlay();
    requestPageFromStartingForBackGround();
}

// ---- F. Any category updated ------------------------------------------------------------------------

bool Zelvo_IPadAppDelegate::isAnyCategoryUpdated() {
    auto& model = ZVDataSourceManager::sharedInstance();
    const platform::Json categories = model.dataSource();
    auto updated = [&](const platform::Json& category) {
        const platform::Json* cid = platform::objectForKey(category, "cid");
        if (!cid) return false;
        const std::string id = platform::textOf(*cid);
        return model.isCategoryArticlesPresentForID(id) && model.isCategoryUpdated(id);
    };
    for (const auto& category : categories) {
        if (!category.is_object()) continue;
        if (updated(category)) return true;
        if (const platform::Json* subcats = platform::arrayForKey(category, "subcats"))
            for (const auto& sub : *subcats)
                if (sub.is_object() && updated(sub)) return true;
    }
    return false;
}

// ---- G. Offline top-up --------------------------------------------------------------------------------

namespace {

// The top-up of the categories kept offline belongs to the content that came before it: the
// content's stamp is held back while it runs and committed only once every kept category it asked
// for has come, so a top-up that fails (or a run that ends before it is answered) leaves the
// content announced and the next launch asks for it, and for the top-up, again.
class OfflineTopUpRun {
public:
    // The whole content is in and some kept category is short: its stamp is held back.
    void holdBack() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            held_ = true;
            pending_ = 0;
            failed_ = false;
        }
        ZVDataSourceManager::sharedInstance().holdBackContentTimeStamp();
    }
    // The top-up sends `count` downloads (none: nothing held back stays so).
    void start(size_t count) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!held_) return;
            pending_ = count;
            failed_ = false;
            if (count > 0) return;
        }
        finish(true);
    }
    // One of them was answered.
    void ended(const std::string& categoryId, bool succeeded) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!held_ || pending_ == 0) return;
            failed_ = failed_ || !succeeded;
            if (--pending_ > 0) return;
            succeeded = !failed_;
        }
        if (!succeeded)
            ZVLog("[APP_STATE] the top-up ended with category %s; a kept category is not complete: the content's stamp stays "
                  "held back and the next launch asks for it again", categoryId.c_str());
        finish(succeeded);
    }

private:
    void finish(bool succeeded) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            held_ = false;
        }
        if (succeeded) ZVDataSourceManager::sharedInstance().commitContentTimeStamp();
    }

    std::mutex mutex_;
    bool held_ = false;
    size_t pending_ = 0;
    bool failed_ = false;
};

OfflineTopUpRun& offlineTopUpRun() {
    static OfflineTopUpRun run;
    return run;
}

}  // namespace

void Zelvo_IPadAppDelegate::holdBackContentForTopUp() {
    if (bgFetch() || categoriesToTopUp().empty()) return;
    offlineTopUpRun().holdBack();
}

void Zelvo_IPadAppDelegate::offlineTopUpEnded(const std::string& categoryId, bool succeeded) {
    offlineTopUpRun().ended(categoryId, succeeded);
}

std::vector<std::string> Zelvo_IPadAppDelegate::categoriesToTopUp() const {
    std::vector<std::string> ids;
    auto kept = versionCheckDefaults().arrayForKey(kCatDownloaded);
    if (!kept) return ids;
    auto& model = ZVDataSourceManager::sharedInstance();
    for (const auto& entry : *kept) {
        if (entry.is_null()) continue;
        const std::string id = platform::textOf(entry);
        if (id.empty()) continue;
        auto category = model.getCategoryOrSubcategoryJsonWithID(id);
        if (!category) continue;
        const platform::Json* list = platform::objectForKey(*category, id);
        bool complete = false;
        if (list && list->is_array() && !list->empty()) {
            const platform::Json* total = platform::objectForKey(list->front(), "total_records");
            complete = !total || static_cast<long long>(list->size()) >= platform::integerValue(*total);
        }
        if (!complete) ids.push_back(id);
    }
    return ids;
}

void Zelvo_IPadAppDelegate::startDownloadedIssueDownload() {
    if (auto managers = catDwnldMgrArray()) {
        managers->clear();
        setCatDwnldMgrArray(nullptr);
    }
    const std::vector<std::string> ids = categoriesToTopUp();
    offlineTopUpRun().start(ids.size());
    for (const auto& id : ids) {
        // All of the category's articles, fetched as the offline download does; the manager is
        // kept until its answer has come (cleanupMemoryForCategoryDownloader).
        ZVLog("[APP_STATE] category %s kept offline is missing articles; fetching all of them", id.c_str());
        auto manager = std::make_shared<ZVCategoryDownloadManager>();
        manager->setDelegate(sharedPointer());
        manager->setIsIncremantalFetching(true);
        manager->setCategoryId(id);
        manager->setCategoryURL(std::nullopt);
        manager->setFetchAll(true);
        auto managers = catDwnldMgrArray();
        auto held = managers ? std::make_shared<std::vector<std::shared_ptr<ZVCategoryDownloadManager>>>(*managers)
                             : std::make_shared<std::vector<std::shared_ptr<ZVCategoryDownloadManager>>>();
        held->push_back(manager);
        setCatDwnldMgrArray(held);
        manager->downloadCategoryForId(id);
    }
}

// ---- H. Template stamp and read state ---------------------------------------------------------------

bool Zelvo_IPadAppDelegate::isNeedToClearTheCachedTemplate() {
    const std::string url = ZVEndpoints::current().templateStatusStamp();
    const ZVJudgedAnswer answer = ZVDownloadGate::fetch(
        ZVDownloadKind::TemplateStamp, platform::UrlRequest::withString(url).setKind(platform::RequestKind::Status));
    if (!answer.accepted()) return false;
    auto stored = versionCheckDefaults().stringForKey(kCachedTemplateTimeStamp);
    return !stored || *stored != answer.body();
}

void Zelvo_IPadAppDelegate::setAppReadStateToUserDefault() {
    versionCheckDefaults().setBool(true, kAppReadState);
    versionCheckDefaults().synchronize();
}

bool Zelvo_IPadAppDelegate::getAppReadState() { return versionCheckDefaults().boolForKey(kAppReadState); }

void Zelvo_IPadAppDelegate::resetDownloadedFlag() {
    versionCheckDefaults().setBool(false, kCompleteDownload);
    versionCheckDefaults().synchronize();
}

// ---- First-run information and the support log --------------------------------------------------------

void Zelvo_IPadAppDelegate::saveSettingsParams() {
    auto& store = versionCheckDefaults();
    if (!store.objectForKey(kInstallDate)) {
        const auto& bundle = platform::Bundle::main();
        store.setString(platform::formatDate(platform::currentTime(), "MM/dd/yyyy"), kInstallDate);
        // "version" holds the app's version (it once held the device id by mistake).
        store.setString(ZVUtilities::getAppVersion().value_or(std::string()), "version");
        store.setString(bundle.bundleIdentifier(), "package");
        store.setString(ZVUtilities::getNetId().value_or(std::string()), "package_number");
        store.setString(bundle.shortVersionString(), "major_version");
        store.setString(bundle.bundleVersion(), "minor_version");
        store.synchronize();
        SettingsBundle::writeFromDefaults(store);
    }
    captureLogs();
}

std::string Zelvo_IPadAppDelegate::logFileDefaultInfo() {
    auto value = [](const char* key) { return versionCheckDefaults().stringForKey(key).value_or("(null)"); };
    return "#### Application Information ####" + std::string("\nInstall Date : ") + value("install_date") +
           "\nDevice Id : " + UIDevice::deviceUniqueIdentifier() + "\nPackage : " + value("package") + "\nPackageNumber : " +
           value("package_number") + "\nMajorVersion : " + value("major_version") + "\nMinorVersion : " +
           value("minor_version") + "\n#### End of Application Information #####\n";
}

void Zelvo_IPadAppDelegate::captureLogs() {
    const std::string path = ZVCache::sharedCache().getDownloadDataStoredPath() + "/logs.txt";
    if (platform::fileExists(path)) return;
    std::string error;
    if (!platform::writeFileAtomically(path, logFileDefaultInfo(), &error)) ZVLog("[APP_STATE] logs.txt not written: %s", error.c_str());
}
