// What changed on the server: the current cache-status list compared with the previous one that
// the cache keeps on disk ("old_timeStamp"), the delta handed to pages, and the take-over of a
// design change.
//
// A time stamp counts as present when its entry exists and the value is not null; two present
// stamps are compared as text, and any difference means updated.

#include "core/ZVDataSourceManager.h"

#include "core/ZVCache.h"
#include "core/ZVCacheSupport.h"
#include "core/ZVCommitPoint.h"
#include "core/ZVUtilities.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

using platform::Json;

namespace {


bool hasTab(const Json& entry, const std::string& tab) {
    const Json* value = platform::objectForKey(entry, "tab");
    return value && !value->is_null() && platform::textOf(*value) == tab;
}

std::optional<std::string> categoryIdOf(const Json& entry) {
    const Json* value = platform::objectForKey(entry, "category_id");
    if (!value || value->is_null()) return std::nullopt;
    return platform::textOf(*value);
}

// "updated_datetime" of an entry: nothing when the key is missing, JSON null kept.
std::optional<Json> stampOf(const Json& entry) {
    const Json* value = platform::objectForKey(entry, "updated_datetime");
    return value ? std::optional<Json>(*value) : std::nullopt;
}

bool isPresent(const std::optional<Json>& stamp) { return stamp && !stamp->is_null(); }

// Both present and different.
bool differ(const std::optional<Json>& current, const std::optional<Json>& previous) {
    return isPresent(current) && isPresent(previous) && platform::textOf(*current) != platform::textOf(*previous);
}

std::optional<Json> stampForTab(const std::optional<Json>& entries, const std::string& tab) {
    if (!entries || !entries->is_array()) return std::nullopt;
    for (const auto& entry : *entries)
        if (hasTab(entry, tab)) return stampOf(entry);
    return std::nullopt;
}

// Updated when the current stamp is present and the category's previous entry has another stamp,
// or there is no previous entry (a category new on the server). A null stamp means not updated.
bool categoryStampUpdated(const std::optional<Json>& current, const std::string& categoryId, const Json& previous) {
    if (!isPresent(current)) return false;
    for (const auto& old : previous)
        if (hasTab(old, "5") && categoryIdOf(old) == categoryId) return differ(current, stampOf(old));
    return true;
}

bool isPreview() { return ZVUtilities::isPreviewLaunch() || ZVUtilities::isPreviewMacroEnabled(); }

}  // namespace

// ---- Time-stamp readers --------------------------------------------------------------------------

std::optional<Json> ZVDataSourceManager::getJsonSkeletonTimeStampFromStatusArray(const std::optional<Json>& entries) {
    return stampForTab(entries, "3");
}

std::optional<Json> ZVDataSourceManager::getTemplatesTimeStampFromStatusArray(const std::optional<Json>& entries) {
    return stampForTab(entries, "4");
}

std::optional<Json> ZVDataSourceManager::getAdsTimeStampFromStatusArray(const std::optional<Json>& entries) {
    return stampForTab(entries, "2");
}

std::optional<Json> ZVDataSourceManager::getForceDesignTimeStampFromStatusArray(const std::optional<Json>& entries) {
    return stampForTab(entries, "0");
}

namespace {
std::optional<Json> stampOfCategory(const std::string& categoryId, const Json& entries) {
    if (!entries.is_array()) return std::nullopt;
    for (const auto& entry : entries)
        if (hasTab(entry, "5") && categoryIdOf(entry) == categoryId) return stampOf(entry);
    return std::nullopt;
}
}  // namespace

std::optional<Json> ZVDataSourceManager::getTimeStampForCatId(const std::string& categoryId,
                                                              const std::optional<Json>& entries) {
    if (!entries) return std::nullopt;
    return stampOfCategory(categoryId, *entries);
}

// ---- Update checks -------------------------------------------------------------------------------

std::shared_ptr<const Json> ZVDataSourceManager::previousStatus() const { return ZVCache::sharedCache().previousStatusList(); }

namespace {
const Json kNoEntries = Json::array();

std::optional<Json> copyOf(const std::shared_ptr<const Json>& list) {
    if (!list) return std::nullopt;
    return *list;
}
}  // namespace

bool ZVDataSourceManager::isJsonSkeletonUpdated() const {
    if (numberOfCategoryUpdated() > 3) return true;
    return differ(getJsonSkeletonTimeStampFromStatusArray(cacheStatus()),
                  getJsonSkeletonTimeStampFromStatusArray(copyOf(previousStatus())));
}

bool ZVDataSourceManager::isTemplatesDataUpdated() const {
    // A forced design update has a path of its own.
    if (!isPreview() && isForceDesignEnabled()) return false;
    return differ(getTemplatesTimeStampFromStatusArray(cacheStatus()), getTemplatesTimeStampFromStatusArray(copyOf(previousStatus())));
}

bool ZVDataSourceManager::isAdUpdated() const {
    return differ(getAdsTimeStampFromStatusArray(cacheStatus()), getAdsTimeStampFromStatusArray(copyOf(previousStatus())));
}

bool ZVDataSourceManager::isForceDesignUpdated() const {
    return differ(getForceDesignTimeStampFromStatusArray(cacheStatus()),
                  getForceDesignTimeStampFromStatusArray(copyOf(previousStatus())));
}

bool ZVDataSourceManager::isForceDesignEnabled() const {
    if (isPreview()) return false;
    for (const auto& entry : cacheStatus()) {
        if (!hasTab(entry, "0")) continue;
        const Json* enabled = platform::objectForKey(entry, "enabled");
        return enabled && platform::boolValue(*enabled);
    }
    return false;
}

// A category is updated when its current stamp is present and its previous entry (matched by
// "category_id") has another stamp or does not exist: a category new on the server is updated.
// A null stamp on either side means not updated. Without a previous list nothing is updated.
std::vector<std::string> ZVDataSourceManager::getAllUpdatedCategory() const {
    std::vector<std::string> updated;
    auto previous = previousStatus();
    if (!previous) return updated;
    for (const auto& entry : cacheStatus()) {
        if (!hasTab(entry, "5")) continue;
        auto id = categoryIdOf(entry);
        if (id && categoryStampUpdated(stampOf(entry), *id, *previous)) updated.push_back(*id);
    }
    return updated;
}

bool ZVDataSourceManager::isAnyCategoryUpdated() const { return !getAllUpdatedCategory().empty(); }

bool ZVDataSourceManager::isCategoryUpdated(const std::string& categoryId) const {
    // Outside a background fetch, more than three changed categories reload the whole skeleton.
    if (!zvcache::isBackgroundFetch() && numberOfCategoryUpdated() > 3) return false;
    std::optional<Json> current;
    {
        // Asked once per category: the status is read in place, not copied.
        std::lock_guard<std::recursive_mutex> lock(mLock);
        current = stampOfCategory(categoryId, mCacheStatus);
    }
    auto previousList = previousStatus();
    if (!previousList) return false;
    return categoryStampUpdated(current, categoryId, *previousList);
}

Json ZVDataSourceManager::getUpdateStatusForAllCategories() const {
    Json result = Json::object();
    auto previousList = previousStatus();
    const Json& previous = previousList ? *previousList : kNoEntries;
    for (const auto& entry : cacheStatus()) {
        if (!hasTab(entry, "5")) continue;
        auto id = categoryIdOf(entry);
        if (!id) continue;
        for (const auto& old : previous) {
            if (!hasTab(old, "5") || categoryIdOf(old) != id) continue;
            result[*id] = differ(stampOf(entry), stampOf(old)) ? "true" : "false";
            break;
        }
    }
    return result;
}

// ---- Delta ---------------------------------------------------------------------------------------

bool ZVDataSourceManager::istab5Updated(const Json& status) {
    if (!status.is_object()) return false;
    for (const auto& value : status)
        if (value.is_string() && value.get<std::string>() == "true") return true;
    return false;
}

Json ZVDataSourceManager::calcCacheStatusDelta() const {
    Json delta = Json::object();
    delta["tab3"] = isJsonSkeletonUpdated() ? "true" : "false";
    delta["tab4"] = isTemplatesDataUpdated() ? "true" : "false";
    Json categories = getUpdateStatusForAllCategories();
    delta["tab5"] = istab5Updated(categories) ? "true" : "false";
    for (auto it = categories.begin(); it != categories.end(); ++it) delta[it.key()] = it.value();
    return delta;
}

void ZVDataSourceManager::persistCacheStatusDelta() const {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setString(platform::toJsonText(calcCacheStatusDelta()), "cacheStatusDelta");
    defaults.synchronize();
}

std::optional<std::string> ZVDataSourceManager::getCacheStatusDelta() const {
    return platform::UserDefaults::standardUserDefaults().stringForKey("cacheStatusDelta");
}

// ---- Take-over -----------------------------------------------------------------------------------

bool ZVDataSourceManager::writeStampIntoStoredStatus(const std::string& fileName, const std::string& tab,
                                                     const std::optional<Json>& stamp, bool stepOfItsOwn) {
    auto& cache = ZVCache::sharedCache();
    auto status = ZVUtilities::objectFromString(cache.getCachedObjectForPath(fileName));
    Json* list = status && status->is_object() ? platform::objectForKey(*status, "cache") : nullptr;
    if (!list || !list->is_array()) {
        // Writing back what could not be read would leave an unusable file: keep the old one.
        ZVLog("[CACHE_STATUS] stored status %s missing or damaged; tab %s not rewritten", fileName.c_str(), tab.c_str());
        return false;
    }
    for (auto& entry : *list) {
        if (!hasTab(entry, tab)) continue;
        if (stamp) entry["updated_datetime"] = *stamp;
        else if (entry.is_object()) entry.erase("updated_datetime");
        break;
    }
    const auto file = ZVCommitPoint::stampNamed(fileName).value_or(ZVCommitPoint::Stamp::LatestStatus);
    // A background fetch's tree is a stage of its own: its stamps are kept there at once.
    if (stepOfItsOwn || zvcache::isBackgroundFetch()) return ZVCommitPoint::stageAndCommitUnlessOpen(file, platform::toJsonText(*status), "tab " + tab + " taken over");
    return ZVCommitPoint::stage(file, platform::toJsonText(*status));
}

bool ZVDataSourceManager::takeOverTimeStamp(const std::string& tab) {
    return writeStampIntoStoredStatus(ZVCommitPoint::kPreviousStatusName, tab, stampForTab(cacheStatus(), tab), true);
}

bool ZVDataSourceManager::resetDesignUpdateTimeStamp() { return takeOverTimeStamp("4"); }

bool ZVDataSourceManager::resetForceDesignTimeStamp() {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setBool(false, "forceDesignPending");
    defaults.synchronize();
    return takeOverTimeStamp("0");
}

bool ZVDataSourceManager::claimInstalledDesign() {
    // Nothing of the claim is staged: a step called off puts back its stage's previous status, and
    // a claim there would outlive the design it claims.
    ZVCommitPoint::withCommit([this] {
        takeOverTimeStamp("0");
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        defaults.setBool(false, "forceDesignPending");
        defaults.synchronize();
        ZVLog("[CACHE_STATUS] the installed design is committed; it is no longer on offer");
    });
    return true;
}

bool ZVDataSourceManager::noteForcedDesignAnnouncement() {
    if (!isForceDesignUpdated()) return false;
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    if (!defaults.boolForKey("forceDesignPending")) ZVLog("[CACHE_STATUS] a new design is announced; it waits for the user's answer");
    defaults.setBool(true, "forceDesignPending");
    defaults.synchronize();
    return true;
}

bool ZVDataSourceManager::holdBackDesignTimeStamp() {
    if (!isTemplatesDataUpdated()) return true;
    ZVLog("[CACHE_STATUS] design update announced; its stamp is kept back until the design is stored");
    return writeStampIntoStoredStatus(ZVCommitPoint::kLatestStatusName, "4", stampForTab(copyOf(previousStatus()), "4"), false);
}

bool ZVDataSourceManager::commitDesignTimeStamp() {
    return writeStampIntoStoredStatus(ZVCommitPoint::kLatestStatusName, "4", stampForTab(cacheStatus(), "4"), false);
}

namespace {

// What a tab's stamp is held back to so that the next launch finds the tab changed: the previous
// status's stamp, unless there is none or it is the current one (a first launch, whose seed status
// may not hold the tab); then an empty stamp, which no server sends and which so reads as changed.
Json heldBackStamp(const std::optional<Json>& previousEntries, const Json& currentEntries, const std::string& tab) {
    const auto previous = stampForTab(previousEntries, tab);
    const auto current = stampForTab(currentEntries, tab);
    if (isPresent(previous) && !(isPresent(current) && platform::textOf(*previous) == platform::textOf(*current))) return *previous;
    return Json("");
}

}  // namespace

bool ZVDataSourceManager::withholdDesignTimeStamp() {
    ZVLog("[CACHE_STATUS] the design's stamp is not taken: what came with the design is not whole");
    return writeStampIntoStoredStatus(ZVCommitPoint::kLatestStatusName, "4", heldBackStamp(copyOf(previousStatus()), cacheStatus(), "4"), true);
}

bool ZVDataSourceManager::holdBackContentTimeStamp() {
    ZVLog("[CACHE_STATUS] the content's stamp is kept back until the categories kept offline are complete");
    return writeStampIntoStoredStatus(ZVCommitPoint::kLatestStatusName, "3", heldBackStamp(copyOf(previousStatus()), cacheStatus(), "3"), true);
}

bool ZVDataSourceManager::commitContentTimeStamp() {
    return writeStampIntoStoredStatus(ZVCommitPoint::kLatestStatusName, "3", stampForTab(cacheStatus(), "3"), true);
}

// ---- Stamps as dates ------------------------------------------------------------------------------

std::optional<double> ZVDataSourceManager::dateFromTimeStamp(const std::string& text) {
    return platform::parseDate(text, kCacheStatusTimeStampPattern);
}

std::string ZVDataSourceManager::timeStampFromDate(double secondsSince1970) {
    return platform::formatDate(secondsSince1970, kCacheStatusTimeStampPattern);
}

// ---- Accessors -----------------------------------------------------------------------------------

Json ZVDataSourceManager::cacheStatus() const { return lockedGet(mCacheStatus); }

void ZVDataSourceManager::setCacheStatus(Json entries) {
    if (!entries.is_array()) entries = Json::array();
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mCacheStatus = std::move(entries);
}

long long ZVDataSourceManager::numberOfCategoryUpdated() const { return lockedGet(mNumberOfCategoryUpdated); }

void ZVDataSourceManager::setNumberOfCategoryUpdated(long long count) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mNumberOfCategoryUpdated = count;
}
