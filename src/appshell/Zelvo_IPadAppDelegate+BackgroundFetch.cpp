// Background fetch: while the app is not in use, what changed on the server is fetched into the
// staging tree "bgFetch_<netId>" (the cache writes there while `bgFetch` is set), reported to the
// page on the next activation and moved into the live tree "cache_<netId>" when the staged data is
// applied. A fetch is one session: its parts are counted under one lock before any starts, a
// failure or the expiry cancels the others and the staging tree goes only once every part has
// ended, so that no late part writes into the live cache.

#include "appshell/Zelvo_IPadAppDelegate.h"

#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVCommitPoint.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "networking/ZVDataSource.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "screens/ZVSectionViewController.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVViewController.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using platform::BackgroundFetchResult;
using platform::Json;

namespace {

constexpr double kFetchExpiry = 30.0;
// How long a failed or expired fetch waits for its cancelled parts before its staging goes anyway.
constexpr double kDroppedPartsLimit = 60.0;
// How often a dropped fetch looks whether anything of it is still in flight.
constexpr double kQuietWatchInterval = 0.1;
constexpr const char* kCountKey = "typesNeedstoUpdatedCount";
constexpr const char* kFetchedKey = "bgFetched";

platform::UserDefaults& backgroundFetchDefaults() { return platform::UserDefaults::standardUserDefaults(); }

std::optional<Json> backgroundFetchSetting(const char* key) {
    const auto settings = ZVAppSettingsManager::sharedInstance().appSettingsDict();
    const Json* fetch = settings ? platform::objectForKey(*settings, "iOS7backgroundFetch") : nullptr;
    const Json* value = fetch && fetch->is_object() ? platform::objectForKey(*fetch, key) : nullptr;
    if (!value) return std::nullopt;
    return *value;
}

// The live path of a staging path and back: the first "bgFetch_" / "cache_" folder of the path.
std::string replacedOnce(std::string path, const std::string& from, const std::string& to) {
    if (const size_t at = path.find("/" + from); at != std::string::npos) path.replace(at + 1, from.size(), to);
    return path;
}
std::string liveOf(const std::string& staging) { return replacedOnce(staging, "bgFetch_", "cache_"); }
std::string stagingOf(const std::string& live) { return replacedOnce(live, "cache_", "bgFetch_"); }

// Whether a regular file lies anywhere below `folder` (a fetch that changed the templates staged them).
bool holdsAFile(const std::string& folder) {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        if (it->is_regular_file(error)) return true;
    return false;
}

// What a fetch staged is whole only once every part of it has ended: the count of parts still to
// end is kept on disk from the fetch's start, so a run ended half way (a signal, kill -9) leaves it
// above zero. Such a stage is never applied: its stamps would announce data it does not hold.
bool stagedFetchIsWhole() { return backgroundFetchDefaults().integerForKey(kCountKey) <= 0; }

// A template change fetched in the background is applied. The caching run the fetch started wrote
// the new design's resources into staging; its late answers would end the live design's next
// update with nothing in it (and so take every resource of the design away): it ends here, and
// what it fetched joins the live resources, file by file, beside those that stay. The restart
// that follows caches the new design's resources as a launch does.
void applyStagedDesign(Zelvo_IPadAppDelegate& app) {
    // Its downloads stop before they store anything (they would write into the staging tree).
    ZVDataSource::sharedInstance().cleanUpTemplateAttribute();
    app.resetAllQuollTemplateCachingFlags();
    const std::string resources = ZVCache::sharedCache().getRootPath() + "/" + ZVCache::kResourceFolderName;
    const fs::path live = liveOf(resources);
    const fs::path staging = stagingOf(live.string());
    std::vector<fs::path> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(staging, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const fs::path relative = it->path().lexically_relative(staging);
        // The templates move as their own folder.
        if (relative.empty() || *relative.begin() == kTemplateDirectory || !it->is_regular_file(error)) continue;
        files.push_back(relative);
    }
    size_t moved = 0;
    for (const auto& relative : files) {
        std::string step;
        if (platform::createDirectories((live / relative).parent_path().string(), &step) &&
            platform::movePath((staging / relative).string(), (live / relative).string(), &step))
            ++moved;
        else
            ZVLog("[BG_FETCH] the fetched resource %s was not moved: %s", relative.c_str(), step.c_str());
    }
    ZVLog("[BG_FETCH] the new design is applied; %zu fetched resources join the live ones", moved);
}

}  // namespace

bool Zelvo_IPadAppDelegate::isBackgroundFetchEnabled() const {
    const auto enabled = backgroundFetchSetting("enable");
    return enabled && platform::textOf(*enabled) == "true";
}

bool Zelvo_IPadAppDelegate::isBackgroundFetchRunning() const {
    std::lock_guard<std::mutex> lock(fetchMutex_);
    return fetch_.running;
}

// ---- starting a fetch -------------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::performFetchWithCompletionHandler(platform::Application& /*app*/,
                                                              std::function<void(BackgroundFetchResult)> completion) {
    if (!isBackgroundFetchEnabled()) {
        ZVLog("[BG_FETCH] background fetch is off in the app settings");
        completion(BackgroundFetchResult::NoData);
        return;
    }
    ZVLog("Background Fetch");
    doBgFetch(std::move(completion));
}

void Zelvo_IPadAppDelegate::doBgFetch(std::function<void(BackgroundFetchResult)> completion) {
    if (!completion) completion = [](BackgroundFetchResult) {};
    // What a fetch ended half way left goes before a new one stages anything.
    dropUnfinishedFetch();
    {
        std::lock_guard<std::mutex> lock(fetchMutex_);
        if (fetch_.running) {
            ZVLog("[BG_FETCH] a background fetch is running already; this one is not started");
            completion(BackgroundFetchResult::NoData);
            return;
        }
        if (backgroundFetchDefaults().boolForKey(kFetchedKey)) {
            // A second fetch would overwrite (or, failing, delete) what waits to be applied.
            ZVLog("[BG_FETCH] staged data waits to be applied; no new fetch");
            completion(BackgroundFetchResult::NoData);
            return;
        }
        fetch_ = BackgroundFetchSession{};
        fetch_.running = true;
        fetch_.completion = std::move(completion);
        std::weak_ptr<Zelvo_IPadAppDelegate> weak = sharedPointer();
        fetch_.expiry = platform::MainLoop::main().scheduleTimer(kFetchExpiry, false, [weak](platform::Timer&) {
            if (auto app = weak.lock()) app->bgFetchExpired();
        });
    }
    setBgFetch(true);
    ZVCache::sharedCache().createFolderForKey(ZVUtilities::getServerStructuredPath());
    if (!ZVDataSource::sharedInstance().requestCacheStatusFromBG()) {
        ZVLog("[BG_FETCH] the cache status did not come; the fetch failed");
        deleteBgFetchData();
        endBackgroundFetch(BackgroundFetchResult::Failed);
        return;
    }
    updateApplicationFromBG();
}

platform::Json Zelvo_IPadAppDelegate::changedCategoriesFromBG(bool request) {
    auto& model = ZVDataSourceManager::sharedInstance();
    Json ids = Json::array();
    const Json roots = model.dataSource();
    if (!roots.is_array()) return ids;
    auto consider = [&](const std::string& id, const std::string& rootId, bool isRoot) {
        if (id.empty() || !model.isCategoryArticlesPresentForID(id) || !model.isCategoryUpdated(id)) return;
        ids.push_back(id);
        if (request) ZVDataSource::sharedInstance().requestCategoryForId(id, rootId, isRoot);
    };
    for (const Json& root : roots) {
        if (!root.is_object()) continue;
        const std::string rootId = platform::textForKey(root, "cid");
        consider(rootId, rootId, true);
        const Json* subcats = platform::objectForKey(root, "subcats");
        if (!subcats || !subcats->is_array()) continue;
        for (const Json& sub : *subcats)
            if (sub.is_object()) consider(platform::textForKey(sub, "cid"), rootId, false);
    }
    return ids;
}

platform::Json Zelvo_IPadAppDelegate::updateCategoriesFromBG() { return changedCategoriesFromBG(true); }

void Zelvo_IPadAppDelegate::updateApplicationFromBG() {
    auto& model = ZVDataSourceManager::sharedInstance();
    const bool templates = model.isTemplatesDataUpdated();
    const bool skeleton = model.isJsonSkeletonUpdated();
    if (templates || skeleton) clearCachedData(skeleton, templates);
    const Json categories = changedCategoriesFromBG(false);

    // Every part is counted before the first one starts: a part may end before the next begins.
    const int parts = (templates ? 2 : 0) + (skeleton ? 1 : 0) + (categories.empty() ? 0 : 1);
    {
        std::lock_guard<std::mutex> lock(fetchMutex_);
        fetch_.pendingParts = parts;
        backgroundFetchDefaults().setInteger(parts, kCountKey);
        backgroundFetchDefaults().synchronize();
    }
    ZVLog("[BG_FETCH] parts to fetch: %d (templates %s, skeleton %s, categories %zu)", parts, templates ? "yes" : "no",
          skeleton ? "yes" : "no", categories.size());
    if (parts == 0) {
        // Nothing is staged and nothing is to report: the cache goes back to the live copy at once
        // (while marked, every read and write of the cache, the user's stores too, would go to
        // the empty staging tree).
        setBgFetch(false);
        endBackgroundFetch(BackgroundFetchResult::NoData);
        return;
    }
    backgroundFetchDefaults().setBool(true, kFetchedKey);
    backgroundFetchDefaults().synchronize();
    Json report = Json::object();
    report["tab3"] = skeleton ? "true" : "";
    report["tab4"] = templates ? "true" : "";
    if (!categories.empty()) report["tab5"] = categories.dump();
    setBgFetchCallBackContent(report.dump());

    auto& source = ZVDataSource::sharedInstance();
    if (templates) {
        setNeedToGetAllTemplate(true);
        resetAllQuollTemplateCachingFlags();
        mTemplateCachingProgress.store(0);
        source.requestAppSettings();
        getAllTemplates();
    }
    if (skeleton) {
        source.cancelJsonOperation();
        requestSkeletonAndCategoryData();
    }
    if (!categories.empty()) updateCategoriesFromBG();
}

// ---- the parts' reports ------------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::bgFetchComplete() {
    bool last = false;
    bool dropped = false;
    {
        std::lock_guard<std::mutex> lock(fetchMutex_);
        if (!fetch_.running) {
            ZVLog("[BG_FETCH] a part ended outside a background fetch");
            return;
        }
        const int before = fetch_.pendingParts;
        fetch_.pendingParts = before > 0 ? before - 1 : 0;
        backgroundFetchDefaults().setInteger(fetch_.pendingParts, kCountKey);
        backgroundFetchDefaults().synchronize();
        last = before == 1;
        dropped = fetch_.dropped;
    }
    if (!last) return;
    std::weak_ptr<Zelvo_IPadAppDelegate> weak = sharedPointer();
    platform::runOnMain([weak, dropped] {
        auto app = weak.lock();
        if (!app) return;
        if (dropped) return app->finishDroppedFetch();
        app->endBackgroundFetch(BackgroundFetchResult::NewData);
        if (app->foregroundBGFetch()) {
            ZVLog("bgFetchComplete");
            app->updateTemplateAboutBgFetch();
            app->setForegroundBGFetch(false);
        }
    });
}

void Zelvo_IPadAppDelegate::bgFetchFailed() {
    bool firstFailure = false;
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(fetchMutex_);
        if (!fetch_.running) {
            ZVLog("[BG_FETCH] a part failed outside a background fetch");
            return;
        }
        fetch_.pendingParts = fetch_.pendingParts > 0 ? fetch_.pendingParts - 1 : 0;
        backgroundFetchDefaults().setInteger(fetch_.pendingParts, kCountKey);
        backgroundFetchDefaults().synchronize();
        firstFailure = !fetch_.dropped;
        last = fetch_.pendingParts == 0;
    }
    std::weak_ptr<Zelvo_IPadAppDelegate> weak = sharedPointer();
    platform::runOnMain([weak, firstFailure, last] {
        auto app = weak.lock();
        if (!app) return;
        if (firstFailure) app->dropBackgroundFetch("a part failed");
        if (last) app->finishDroppedFetch();
    });
}

void Zelvo_IPadAppDelegate::bgFetchExpired() {
    if (isInForeground()) {
        // In use, the fetch may finish; should the app leave before it does, the expiry comes
        // round again.
        std::lock_guard<std::mutex> lock(fetchMutex_);
        if (fetch_.running && !fetch_.dropped) {
            std::weak_ptr<Zelvo_IPadAppDelegate> weak = sharedPointer();
            fetch_.expiry = platform::MainLoop::main().scheduleTimer(kFetchExpiry, false, [weak](platform::Timer&) {
                if (auto app = weak.lock()) app->bgFetchExpired();
            });
        }
        return;
    }
    int pending = 0;
    bool running = false;
    {
        std::lock_guard<std::mutex> lock(fetchMutex_);
        pending = fetch_.pendingParts;
        running = fetch_.running && !fetch_.dropped;
    }
    if (running && pending != 0 && bgFetch()) dropBackgroundFetch("it did not end in 30 s");
}

void Zelvo_IPadAppDelegate::dropBackgroundFetch(const char* why) {
    int pending = 0;
    {
        std::lock_guard<std::mutex> lock(fetchMutex_);
        if (!fetch_.running || fetch_.dropped) return;
        fetch_.dropped = true;
        pending = fetch_.pendingParts;
        std::weak_ptr<Zelvo_IPadAppDelegate> weak = sharedPointer();
        fetch_.dropLimit = platform::MainLoop::main().scheduleTimer(kDroppedPartsLimit, false, [weak](platform::Timer&) {
            auto app = weak.lock();
            if (!app) return;
            ZVLog("[BG_FETCH] cancelled parts did not end; the staged data goes now");
            app->finishDroppedFetch();
        });
    }
    ZVLog("[BG_FETCH] the background fetch is dropped (%s); %d part(s) still to end", why, pending);
    // The system hears the failure now; staging stays on until the other parts have ended, so
    // that none of them writes into the live cache.
    std::function<void(BackgroundFetchResult)> completion;
    {
        std::lock_guard<std::mutex> lock(fetchMutex_);
        completion = std::move(fetch_.completion);
        fetch_.completion = nullptr;
    }
    if (completion) completion(BackgroundFetchResult::Failed);
    auto& source = ZVDataSource::sharedInstance();
    if (isInForeground()) {
        source.cancelTemplateOperation();
        source.cancelJsonOperation();
    } else {
        source.cancelAllOperation();
    }
    if (pending == 0) return finishDroppedFetch();
    // A part that is cancelled, or whose answer belongs to an abandoned launch, ends without a
    // report: what tells that the parts have ended is that no download is left in flight.
    std::weak_ptr<Zelvo_IPadAppDelegate> weak = sharedPointer();
    auto watch = platform::MainLoop::main().scheduleTimer(kQuietWatchInterval, true, [weak](platform::Timer&) {
        auto app = weak.lock();
        if (!app || ZVDataSource::sharedInstance().downloadsInFlight() != 0) return;
        ZVLog("[BG_FETCH] no download of the dropped fetch is in flight; the staged data goes");
        app->finishDroppedFetch();
    });
    std::lock_guard<std::mutex> lock(fetchMutex_);
    if (fetch_.running) fetch_.quietWatch = std::move(watch);
    else watch->invalidate();
}

void Zelvo_IPadAppDelegate::abandonBackgroundFetch(const char* why) { dropBackgroundFetch(why); }

void Zelvo_IPadAppDelegate::finishDroppedFetch() {
    {
        std::lock_guard<std::mutex> lock(fetchMutex_);
        if (!fetch_.running) return;
    }
    deleteBgFetchData();
    endBackgroundFetch(BackgroundFetchResult::Failed);
}

void Zelvo_IPadAppDelegate::endBackgroundFetch(BackgroundFetchResult result) {
    std::function<void(BackgroundFetchResult)> completion;
    std::shared_ptr<platform::Timer> expiry, dropLimit, quietWatch;
    {
        std::lock_guard<std::mutex> lock(fetchMutex_);
        if (!fetch_.running) return;
        fetch_.running = false;
        completion = std::move(fetch_.completion);
        fetch_.completion = nullptr;
        expiry = std::move(fetch_.expiry);
        dropLimit = std::move(fetch_.dropLimit);
        quietWatch = std::move(fetch_.quietWatch);
    }
    for (const auto& timer : {expiry, dropLimit, quietWatch})
        if (timer) timer->invalidate();
    ZVLog("[BG_FETCH] background fetch ended: %s", platform::backgroundFetchResultName(result));
    if (completion) completion(result);
}

// ---- the report ----------------------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::updateTemplateAboutBgFetch() {
    if (isBackgroundFetchRunning()) {
        // Its parts still write into staging: the last of them reports.
        setForegroundBGFetch(true);
        return;
    }
    setBgFetch(false);
    const auto status = backgroundFetchSetting("bgFetchStatus");
    const std::string function = status ? platform::textOf(*status) : "";
    const std::string content = bgFetchCallBackContent();
    if (function.empty() || content.empty()) return;
    const auto report = platform::parseJson(content);
    const auto call = report ? ZVBridgeAnswer::callbackScript(function, *report) : std::nullopt;
    if (!call) {
        ZVLog("[BG_FETCH] the page function named by \"bgFetchStatus\" is no plain name; the report is not sent");
    } else if (auto screen = zvscreens::topMostZVViewController()) {
        if (auto* page = screen->currentPageWebView()) {
            ZVLog("[BG_FETCH] the fetch is reported to the page's %s", function.c_str());
            page->evaluateJavaScript(*call, nullptr);
        }
    }
    setBgFetchCallBackContent("");
}

// ---- removing the staged data ---------------------------------------------------------------------

void Zelvo_IPadAppDelegate::deleteBgFetchData() {
    setBgFetchCallBackContent("");
    setBgFetch(false);
    setForegroundBGFetch(false);
    auto& cache = ZVCache::sharedCache();
    cache.removeTimeStampFolder();
    cache.removeCompleteBGFetchFolder();
    backgroundFetchDefaults().removeObjectForKey(kFetchedKey);
    backgroundFetchDefaults().removeObjectForKey(kCountKey);
    backgroundFetchDefaults().synchronize();
    // The fetch's cache-status request changed the model's status; the live one holds again.
    if (auto live = cache.getLatestStatusInfo(); live && live->is_object())
        if (const Json* entries = platform::objectForKey(*live, "cache"); entries && entries->is_array())
            ZVDataSourceManager::sharedInstance().setCacheStatus(*entries);
}

// ---- applying the staged data ---------------------------------------------------------------------

bool Zelvo_IPadAppDelegate::dropUnfinishedFetch() {
    if (!backgroundFetchDefaults().boolForKey(kFetchedKey) || stagedFetchIsWhole() || isBackgroundFetchRunning()) return false;
    ZVLog("[BG_FETCH] the staged data of a fetch that never ended is dropped; nothing of it is applied");
    deleteBgFetchData();
    return true;
}

void Zelvo_IPadAppDelegate::applyBgFetch() {
    if (!backgroundFetchDefaults().boolForKey(kFetchedKey)) return;
    if (isBackgroundFetchRunning()) {
        ZVLog("[BG_FETCH] the fetch is still running; its data is applied later");
        return;
    }
    if (dropUnfinishedFetch()) return;
    ZVLog("[BG_FETCH] applying the staged data");
    // The data goes in first; the stamps that announce it follow through the commit point, so an
    // apply cut short leaves the stamps as they were and the next launch asks again.
    moveBgFetchToNormalCache();
    moveTSfromBgToCache();
    updateDSFromBG();
    deleteBgFetchData();
}

void Zelvo_IPadAppDelegate::applyBgFetchData() {
    if (!backgroundFetchDefaults().boolForKey(kFetchedKey)) return;
    if (isBackgroundFetchRunning()) {
        ZVLog("[BG_FETCH] the fetch is still running; its data is applied later");
        return;
    }
    if (dropUnfinishedFetch()) return;
    moveDataAlone();
    updateDataAlone();
    timeStampUpdateForData();
}

void Zelvo_IPadAppDelegate::moveAllFilesFrom(const std::string& source, const std::string& destination) {
    std::error_code error;
    if (!fs::is_directory(source, error)) return;
    platform::createDirectories(destination);
    for (const auto& entry : fs::directory_iterator(source, error)) {
        const std::string name = entry.path().filename().string();
        const std::string from = source + "/" + name;
        const std::string to = destination + "/" + name;
        if (!platform::fileExists(from)) continue;
        std::error_code step;
        // A file is replaced in one rename; a folder in its place goes first.
        if (fs::is_directory(to, step) && !fs::is_symlink(to, step)) fs::remove_all(to, step);
        ZVLog("Moving is =%s", platform::movePath(from, to) ? "Fine" : "failed");
    }
}

void Zelvo_IPadAppDelegate::moveTSfromBgToCache() {
    auto& cache = ZVCache::sharedCache();
    const std::string staging = cache.getBgfetchPathForType(100);
    // A launch or refresh under way commits these with its own data.
    const bool stepUnderWay = ZVCommitPoint::isOpen();
    for (const auto stamp : {ZVCommitPoint::Stamp::PreviousStatus, ZVCommitPoint::Stamp::LatestStatus}) {
        const std::string name = ZVCommitPoint::nameOf(stamp);
        if (const auto bytes = platform::readFile(staging + "/" + name)) ZVCommitPoint::stage(stamp, *bytes);
    }
    if (!stepUnderWay) ZVCommitPoint::commit("the background fetch's data applied");
    const auto live = cache.getLatestStatusInfo();
    if (live && live->is_object())
        if (const Json* entries = platform::objectForKey(*live, "cache"); entries && entries->is_array())
            ZVDataSourceManager::sharedInstance().setCacheStatus(*entries);
}

void Zelvo_IPadAppDelegate::moveDataAlone() {
    const std::string staging = ZVCache::sharedCache().getBgfetchPathForType(ZVCacheDirectoryJSONData);
    moveAllFilesFrom(staging, liveOf(staging));
}

void Zelvo_IPadAppDelegate::moveBgFetchToNormalCache() {
    auto& cache = ZVCache::sharedCache();
    moveDataAlone();
    const std::string settingsStaging = cache.getBgfetchPathForType(ZVCacheDirectoryAppSettings);
    moveAllFilesFrom(settingsStaging, liveOf(settingsStaging));
    const auto settingsPath = platform::safeJoin(liveOf(settingsStaging), ZVCache::keyForURL(kAppSettingsJsonDataPath));
    if (settingsPath) {
        if (auto settings = cache.storedJsonAtPath(*settingsPath, ZVCache::JsonShape::Object))
            ZVAppSettingsManager::sharedInstance().setAppSettingsDict(std::move(*settings));
    }
    if (const auto templates = cache.cachePathForType(ZVCacheDirectoryTemplates)) {
        const std::string live = liveOf(*templates);
        if (holdsAFile(stagingOf(live))) applyStagedDesign(*this);
        // The fetched templates list announces the design: it is staged, not moved with it.
        if (const auto listFolder = cache.getTemplatePathOfType(ZVCommitPoint::kTemplatesListKind)) {
            const std::string fetchedList = stagingOf(liveOf(*listFolder)) + "/" + ZVCommitPoint::kTemplatesListName;
            if (const auto bytes = platform::readFile(fetchedList)) {
                ZVCommitPoint::stage(ZVCommitPoint::Stamp::TemplatesList, *bytes);
                platform::removePath(fetchedList);
            }
        }
        moveAllFilesFrom(stagingOf(live), live);
    }
}


void Zelvo_IPadAppDelegate::updateDataAlone() {
    auto& cache = ZVCache::sharedCache();
    const std::string folder = liveOf(cache.getBgfetchPathForType(ZVCacheDirectoryJSONData));
    const auto path = platform::safeJoin(folder, ZVCache::keyForURL(kJsonStoredPath));
    const auto categories = path ? cache.storedJsonAtPath(*path, ZVCache::JsonShape::Array) : std::nullopt;
    if (!categories) return;
    auto& model = ZVDataSourceManager::sharedInstance();
    model.setDataSource(*categories);
    model.catStoreUpdate(*categories);
}

void Zelvo_IPadAppDelegate::updateDSFromBG() {
    auto& cache = ZVCache::sharedCache();
    auto& model = ZVDataSourceManager::sharedInstance();
    const std::string folder = liveOf(cache.getBgfetchPathForType(ZVCacheDirectoryJSONData));
    const auto skeletonPath = platform::safeJoin(folder, ZVCache::keyForURL(kSkeletonStoredPath));
    const auto skeleton = skeletonPath ? cache.storedJsonAtPath(*skeletonPath, ZVCache::JsonShape::Array) : std::nullopt;
    if (skeleton) {
        model.setJsonSkeleton(*skeleton);
        if (auto menu = sectionViewController()) menu->updateSectionMenu();
    }
    const auto contentPath = platform::safeJoin(folder, ZVCache::keyForURL(kJsonStoredPath));
    const bool content = contentPath && platform::fileExists(*contentPath);
    updateDataAlone();
    if (!skeleton && !content && !model.isTemplatesDataUpdated()) return;
    if (backgroundFetchDefaults().boolForKey("isFromBG2FGRefresh")) {
        backgroundFetchDefaults().removeObjectForKey("isFromBG2FGRefresh");
        backgroundFetchDefaults().synchronize();
        return;
    }
    requestPageFromStartingForBackGround();
}

void Zelvo_IPadAppDelegate::timeStampUpdateForData() {
    auto& cache = ZVCache::sharedCache();
    const std::string stagingPath = cache.getBgfetchPathForType(100) + "/" + ZVCommitPoint::kLatestStatusName;
    const auto staged = cache.storedJsonAtPath(stagingPath, ZVCache::JsonShape::CacheStatus);
    if (!staged) return;
    auto& model = ZVDataSourceManager::sharedInstance();
    Json merged = Json::array();
    const Json current = model.cacheStatus();
    if (current.is_array())
        for (const Json& entry : current)
            if (!(entry.is_object() && platform::textForKey(entry, "tab") == "5")) merged.push_back(entry);
    for (const Json& entry : (*staged)["cache"])
        if (entry.is_object() && platform::textForKey(entry, "tab") == "5") merged.push_back(entry);
    model.setCacheStatus(merged);
    Json live = cache.getLatestStatusInfo().value_or(Json::object());
    if (!live.is_object()) live = Json::object();
    live["cache"] = merged;
    if (!ZVCommitPoint::stageAndCommitUnlessOpen(ZVCommitPoint::Stamp::LatestStatus, live.dump(), "the fetched categories' stamps"))
        ZVLog("[BG_FETCH] the live cache status could not be written");
}
