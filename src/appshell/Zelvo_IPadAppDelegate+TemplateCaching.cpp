// What a template page declares about itself (page layout, page settings, toolbar settings), and
// the caching of the resources the stored templates refer to.
//
// A caching run knows its size before the first download starts: the store is walked first, the
// count set, then the downloads are queued. Every answer (finished, failed or cancelled) is counted
// once against the run; the app counts as cached ("appCache") when the last answer is in and none
// of them failed, or when the design is on disk all the same (a resource several templates share
// fails for one and arrives for the next). Otherwise the run names its failed templates in the log
// and leaves "appCache" as it was.

#include "appshell/Zelvo_IPadAppDelegate.h"

#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "documents/ZLDocumentRequestHandler.h"
#include "networking/ZLUserDrivenDesignUpdater.h"
#include "networking/ZVCategoryDownloader.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVTemplateAttributeDownloader.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "screens/ZVTemplatePageFormat.h"
#include "templates/ZVScreenServices.h"

#include <algorithm>

namespace {

using platform::Json;

const std::string kTemplateCachingAppCacheKey = "appCache";
const std::string kCachingFinishedKey = "QUOLL_TEMPLATE_CACHING_FINISHD";
const std::string kTemplatesWrittenKey = "TemplateDownloadDIdFinish";
const std::string kAppCachingCompletion = "ZLAppCachingCompletionNotification";
constexpr int kDynamicToolbar = 12;
constexpr size_t kSettingsWindow = 800;

std::string runKey(int templateType, const std::optional<std::string>& name) {
    return std::to_string(templateType) + "/" + name.value_or("");
}

// The position ("top" or "bottom") a dynamic toolbar declares for this device kind.
std::string toolbarPosition(const Json& settings) {
    const Json* device = platform::objectForKey(settings, ZVUtilities::isIpadApp() ? "tablet" : "smartphone");
    return device ? platform::textForKey(*device, "position") : std::string();
}

std::string describeFailures(const std::vector<std::string>& failures) {
    std::string names;
    for (const auto& failed : failures) names += (names.empty() ? "" : ", ") + failed;
    return names;
}

struct AttributeRequest {
    std::optional<std::string> content;
    std::optional<std::string> name;
    int templateType = 0;
};

// One request per template of the stored template store and per dynamic top or bottom toolbar.
std::vector<AttributeRequest> storedTemplateRequests() {
    auto& model = ZVDataSourceManager::sharedInstance();
    const Json store = model.templateDictionary();
    std::vector<AttributeRequest> requests;
    if (!store.is_object()) return requests;
    auto textOrNothing = [](const Json& value) -> std::optional<std::string> {
        if (value.is_null()) return std::nullopt;
        return platform::textOf(value);
    };
    for (const auto& [key, value] : store.items()) {
        const int kind = ZVUtilities::getTemplateTypeForString(key);
        if (value.is_array()) {
            for (const Json& entry : value) {
                if (!entry.is_object()) continue;
                for (const auto& [name, html] : entry.items()) requests.push_back({textOrNothing(html), name, kind});
            }
        } else {
            requests.push_back({textOrNothing(value), std::nullopt, kind});
        }
    }
    if (const auto toolbars = model.toolBarTemplateSettings(); toolbars && toolbars->is_object()) {
        for (const auto& [name, settings] : toolbars->items()) {
            const std::string position = toolbarPosition(settings);
            if (position != "top" && position != "bottom") continue;
            requests.push_back({ZVCache::sharedCache().getTemplateDataOfName(name, kDynamicToolbar), name, kDynamicToolbar});
        }
    }
    return requests;
}

}  // namespace

// ---- Parsers ------------------------------------------------------------------------------------

Json Zelvo_IPadAppDelegate::getPageControllerInfoFromContent(const std::string& html) {
    return zvpage::getPageControllerInfoFromContent(html);
}

std::optional<Json> Zelvo_IPadAppDelegate::getRegisterSettingInfoFromContent(const std::string& html) {
    return zvpage::registerSettings(html);
}

std::optional<Json> Zelvo_IPadAppDelegate::getToolBarAttributeInfoFromContent(const std::string& html) {
    // Toolbar pages register their settings without the quotes around the object, or with single
    // quotes inside it: every "'" goes before parsing.
    static const std::string kStart = "oIP.registerSettings(";
    const size_t start = html.find(kStart);
    if (start == std::string::npos) return std::nullopt;
    const std::string window = html.substr(start + kStart.size(), kSettingsWindow);
    const size_t end = window.find(");");
    if (end == std::string::npos) return std::nullopt;
    std::string text = window.substr(0, end);
    text.erase(std::remove(text.begin(), text.end(), '\''), text.end());
    auto parsed = platform::parseJson(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return parsed;
}

// ---- Resource caching ---------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::cacheMissingTemplateResources() {
    if (isTemplateAttributesGetDownloaded()) return;
    ZVLog("[RESOURCE_BG_CACHE] About to begin downloading in background");
    // The offline start stays as it was: the cached resources are replaced only once a new
    // design's resources have all arrived, so the cache stays complete meanwhile.
    platform::DispatchQueue::global().async([self = sharedPointer()] { self->cacheTemplateIcons(); });
}

void Zelvo_IPadAppDelegate::cacheTemplateIcons() {
    // The very first launch of the app runs on the seed design, whose resources are in the bundle.
    if (ZVUtilities::isFirstLaunchOfApp()) return;
    const bool preview = ZVUtilities::isPreviewLaunch() || ZVUtilities::isPreviewMacroEnabled();
    // A forced design whose prompt is still unanswered replaces the stored one: its resources are
    // not worth fetching. Once the user has accepted it, the server may go on announcing it, and
    // the pages run on what the relaunch installed (the bundle's templates, or the served ones
    // when no bundle could be installed): they need their resources, also offline.
    const bool forcedDesignWaits = ZLUserDrivenDesignUpdater::shared().isDesignAwaitingAnswer();
    if (!preview && forcedDesignWaits && ZVDataSourceManager::sharedInstance().isForceDesignEnabled()) return;
    if (isViewAddedToWindow() && ZVDataSource::sharedInstance().noOfTemplatesDownloaded() == 0) {
        resetAllQuollTemplateCachingFlags();
        downloadTemplatesAttributes();
    }
}

void Zelvo_IPadAppDelegate::downloadTemplatesAttributes() {
    std::lock_guard<std::recursive_mutex> storeLock(templateLock());
    auto& model = ZVDataSourceManager::sharedInstance();
    const Json store = model.templateDictionary();
    if (!store.is_object() || store.empty()) return;

    // The whole run first, so no answer can arrive before the run knows its size.
    const std::vector<AttributeRequest> requests = storedTemplateRequests();
    if (requests.empty()) return;
    {
        std::lock_guard<std::mutex> lock(cachingRunMutex_);
        for (const auto& request : requests) cachingRunPending_.push_back(runKey(request.templateType, request.name));
        mTemplateAttributeToDownloadCount += static_cast<int>(requests.size());
    }
    auto& facade = ZVDataSource::sharedInstance();
    for (const auto& request : requests)
        facade.requestTemplateAttributeForContent(request.content, sharedPointer(), request.name, request.templateType);
}

void Zelvo_IPadAppDelegate::templateAttributeDownloadDidFinish(ZVTemplateAttributeDownloader& download) {
    templateAttributeAnswered(download, true);
}

void Zelvo_IPadAppDelegate::templateAttributeDownloadDidFail(ZVTemplateAttributeDownloader& download) {
    templateAttributeAnswered(download, false);
}

void Zelvo_IPadAppDelegate::templateAttributeDidCancel(ZVTemplateAttributeDownloader& download) {
    templateAttributeAnswered(download, false);
}

std::vector<std::string> Zelvo_IPadAppDelegate::templateCachingFailures() const {
    std::lock_guard<std::mutex> lock(cachingRunMutex_);
    return cachingRunFailures_;
}

void Zelvo_IPadAppDelegate::templateAttributeAnswered(ZVTemplateAttributeDownloader& download, bool succeeded) {
    const std::string key = runKey(download.templateType, download.templateName);
    std::vector<std::string> failures;
    {
        std::lock_guard<std::mutex> lock(cachingRunMutex_);
        auto at = std::find(cachingRunPending_.begin(), cachingRunPending_.end(), key);
        if (at == cachingRunPending_.end()) {
            // An answer of a run that was reset since: it counts for nothing.
            ZVLog("[TEMPLATE_STATE] resources of %s answered outside a caching run", key.c_str());
            return;
        }
        cachingRunPending_.erase(at);
        if (!succeeded) cachingRunFailures_.push_back(key);
        mTemplateAttributeDownloadedCount += 1;
        mTemplateCachingProgress = static_cast<float>(mTemplateAttributeDownloadedCount.load());
        if (!cachingRunPending_.empty()) return;
        failures = cachingRunFailures_;
    }

    if (!failures.empty() && isDesignCompletelyOnDisk()) {
        ZVLog("[APP_STATE] template caching had failures (%s), yet every template and resource of the design is on disk",
              describeFailures(failures).c_str());
        failures.clear();
    }
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // The staged resources become live only when every one the stored design names is there.
    if (failures.empty() && !ZVCache::sharedCache().finishTemplateResourceUpdate([this] { return isDesignCompletelyOnDisk(); })) {
        failures.push_back("the new design's resources could not replace the previous ones");
        ZVLog("[APP_STATE] the new design's resources stay staged for the next caching run");
    }
    if (failures.empty()) {
        ZVDataSourceManager::sharedInstance().reloadTemplateDataSourceFromDisk();
        setNeedToShowCancelButtonOnNetworkError(true);
        ZVLog("\n\n\n\n[APP_STATE] THE CACHING IS DONE FOR THIS APP \n\n\n\n\n");
        defaults.setBool(true, kTemplateCachingAppCacheKey);
        defaults.synchronize();
        platform::NotificationCenter::defaultCenter().postNotificationName(kAppCachingCompletion);
        // Category downloads that waited for the new design are let go once it is in place.
        platform::MainLoop::main().postAfter(1.0, [] { ZLDocumentRequestHandler::sharedHandler().cleanTemplateUpdatePendingQueue(); });
        if (defaults.boolForKey(kIsImageDownloadInProgress) && defaults.boolForKey(kIsImageDownloadedForCategory))
            platform::NotificationCenter::defaultCenter().postNotificationName(ZVJSONImagesPreloaded);
        if (ZVAppSettingsManager::sharedInstance().isAdMobMobBannerAdPresent())
            platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async(
                [self = sharedPointer()] { self->sendAdMobAnalytics(); });
    } else {
        ZVLog("[APP_STATE] template caching ended with failures, the app is not cached: %s", describeFailures(failures).c_str());
    }

    // With image preloading the caching-finished flag is kept across launches, and the end of the
    // caching may be what the preload run still waited for.
    const auto preload = ZVUtilities::getValueForKey("preloadImages", platform::UrlRequest::withString(homePageURLString()));
    if (preload && *preload == "true") {
        auto& facade = ZVDataSource::sharedInstance();
        if (!isQUollTemplateCachingFinished()) facade.resetNotificationState();
        setQuollTemplateCachingFinishedInUserDefault();
        facade.postPreloadingNotification();
        if (facade.getPreloadedImageCount() < 1) {
            removeProgresViewFromToolBar("true");
            ZVLog("--->> remove progressbar 1");
        }
    }
}

bool Zelvo_IPadAppDelegate::isDesignCompletelyOnDisk() {
    std::lock_guard<std::recursive_mutex> storeLock(templateLock());
    const auto requests = storedTemplateRequests();
    if (requests.empty()) return false;
    auto& cache = ZVCache::sharedCache();
    ZVTemplateAttributeDownloader finder;
    for (const auto& request : requests) {
        if (request.name && !cache.isTemplateFileExistForName(request.name, request.templateType)) return false;
        finder.templateString = request.content;
        if (!finder.missingResources().empty()) return false;
    }
    return true;
}

int Zelvo_IPadAppDelegate::getTotalTemplateSentForAttributeDownload() { return mTemplateAttributeToDownloadCount; }

float Zelvo_IPadAppDelegate::getTotalTemplateAttributeDownloadFinishCount() { return mTemplateCachingProgress; }

// ---- Flags --------------------------------------------------------------------------------------

bool Zelvo_IPadAppDelegate::isTemplateAttributesGetDownloaded() {
    return platform::UserDefaults::standardUserDefaults().boolForKey(kTemplatesWrittenKey);
}

void Zelvo_IPadAppDelegate::resetAllQuollTemplateCachingFlags() {
    {
        std::lock_guard<std::mutex> lock(cachingRunMutex_);
        cachingRunPending_.clear();
        cachingRunFailures_.clear();
        mTemplateAttributeToDownloadCount = 0;
        mTemplateAttributeDownloadedCount = 0;
    }
    auto& facade = ZVDataSource::sharedInstance();
    facade.cancelTemplateOperation();
    facade.setFilesDownloadedCount(0);
    facade.setFilesToDownloadCount(0);
}

void Zelvo_IPadAppDelegate::setQuollTemplateCachingFinishedInUserDefault() {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setBool(true, kCachingFinishedKey);
    defaults.synchronize();
}

bool Zelvo_IPadAppDelegate::isQUollTemplateCachingFinished() {
    return platform::UserDefaults::standardUserDefaults().boolForKey(kCachingFinishedKey);
}

void Zelvo_IPadAppDelegate::resetTemplateCachingFinishedFlagInUserDefault() {
    platform::UserDefaults::standardUserDefaults().setBool(false, kCachingFinishedKey);
}

void Zelvo_IPadAppDelegate::handleNoNetWorkConditionWhileQuollTemplateCaching() {
    platform::NotificationCenter::defaultCenter().postNotificationName(ZVJSONImagesPreloaded, this);
    auto& facade = ZVDataSource::sharedInstance();
    facade.cancelTemplateOperation();
    facade.setFilesDownloadedCount(0);
    facade.setFilesToDownloadCount(0);
}
