// Which kept categories and articles the server has changed since they were downloaded: before an
// info answer the records are compared with the latest cache status and marked "refreshRequired"
// (7), so that pages can offer a refresh.

#include "documents/ZLDocumentManager.h"

#include "core/ZVCache.h"
#include "core/ZVDataSourceManager.h"
#include "documents/ZLDatabaseManager.h"
#include "platform/Dates.h"
#include "platform/Log.h"

namespace {

using platform::Json;

// The server's update times carry no zone: the platform writes them in UTC-7.
constexpr const char* kServerTimePattern = "yyyy-MM-dd HH:mm:ss Z";
// The leading space matches the one before Z in the pattern. "2014-03-01 10:00:00" is thus read as
// 17:00:00 UTC.
constexpr const char* kServerTimeZone = " -07:00";
// These dates name their own zone, as in "Sat, 1 Mar 2014 10:00:00 GMT", so nothing is appended.
constexpr const char* kPubDatePattern = "EEE, d MMM yyyy HH:mm:ss zzz";

// Treats a missing value and a JSON null alike; other values become text, so ids and times can be
// compared as strings.
std::optional<std::string> textOrNothing(const Json* value) {
    if (!value || value->is_null()) return std::nullopt;
    return platform::textOf(*value);
}

}  // namespace

// A time that cannot be read gives 0, which ranks it below every time after 1970.
double ZLDocumentManager::timeintervalSince1970For(const std::string& serverTime) {
    static const platform::DateFormatter formatter(kServerTimePattern);
    return formatter.dateFromString(serverTime + kServerTimeZone).value_or(0);
}

// Also 0 for a missing or unreadable date. Since the caller asks for strictly greater than its
// threshold, such an article is never marked, even with a threshold of 0.
double ZLDocumentManager::timeIntervalSince1970ForDateString(const Json& dateString) {
    if (dateString.is_null() || !dateString.is_string()) return 0;
    static const platform::DateFormatter formatter(kPubDatePattern);
    const auto seconds = formatter.dateFromString(dateString.get<std::string>());
    if (!seconds) {
        ZVLog("[ZLDocumentManager] Unable to convert date %s into interval", dateString.get<std::string>().c_str());
        return 0;
    }
    return *seconds;
}

std::optional<std::string> ZLDocumentManager::cacheUpdateTimeForCategoryId(const std::string& categoryId) const {
    const auto latest = ZVCache::sharedCache().getLatestStatusInfo();
    // Points into latest, which has to outlive it.
    const Json* entries = latest ? platform::objectForKey(*latest, "cache") : nullptr;
    if (!entries || !entries->is_array()) return std::nullopt;
    const auto stamp = ZVDataSourceManager::getTimeStampForCatId(categoryId, *entries);
    return stamp ? textOrNothing(&*stamp) : std::nullopt;
}

// Answers an object with one pair, the id and its time text. It is empty when none of the ids has
// a time; only an empty list of ids gives nothing.
std::optional<Json> ZLDocumentManager::latestUpdateTimeForCategoryIds(const std::vector<std::string>& categoryIds) const {
    if (categoryIds.empty()) return std::nullopt;
    Json latest = Json::object();
    // Starting value for the case that no time can be parsed: the first id's text is then still
    // answered.
    if (const auto first = cacheUpdateTimeForCategoryId(categoryIds.front())) latest[categoryIds.front()] = *first;
    double best = 0;
    for (const auto& id : categoryIds) {
        const auto time = cacheUpdateTimeForCategoryId(id);
        if (!time) continue;
        const double seconds = timeintervalSince1970For(*time);
        // Strictly greater, so the earlier id wins a tie. The assignment replaces the whole
        // object, which keeps it at one pair.
        if (seconds > best) {
            best = seconds;
            latest = Json{{id, *time}};
        }
    }
    return latest;
}

// Collects the kept categories in which the category itself or one below it is flagged, keyed by
// the kept category's id. Should several records share an id, the last one stays.
std::optional<Json> ZLDocumentManager::categoriesWhichNeedToBeCheckedForRefreshRequiredStatus() {
    const auto records = docDBManager.categoryInfoFromDb(std::nullopt);
    if (!records || records->empty()) return std::nullopt;
    auto& model = ZVDataSourceManager::sharedInstance();
    const Json flags = model.getUpdateStatusForAllCategories();
    Json checked = Json::object();
    for (const auto& record : *records) {
        const auto ownId = textOrNothing(platform::objectForKey(record, "categoryId"));
        if (!ownId) continue;
        const auto ids = model.allCategoryAndSubCategoryIdsForRootCatId(*ownId);
        for (const auto& id : ids) {
            if (platform::textForKey(flags, id) != "true") continue;
            Json entry = {{"catInfo", record}};
            // For ids 10, 11 and 12 under category 10 with only 12 flagged, the entry of 10 gets
            // all three as "subcats"; if 10 is the first one flagged, it gets none and its own
            // time counts.
            if (id != *ownId) entry["subcats"] = ids;
            checked[*ownId] = std::move(entry);
            break;
        }
    }
    return checked.empty() ? std::nullopt : std::optional<Json>(std::move(checked));
}

// Compares each collected category's kept time with the server's, marks its newer articles first
// and then the category itself.
void ZLDocumentManager::updateCategoryStatusForRefreshEvent() {
    const auto checked = categoriesWhichNeedToBeCheckedForRefreshRequiredStatus();
    if (!checked) return;
    auto& model = ZVDataSourceManager::sharedInstance();
    for (const auto& [categoryKey, entry] : checked->items()) {
        const Json& record = entry["catInfo"];
        std::optional<std::string> serverTime;
        if (const Json* subcats = platform::objectForKey(entry, "subcats")) {
            const auto latest = latestUpdateTimeForCategoryIds(subcats->get<std::vector<std::string>>());
            if (latest && !latest->empty()) serverTime = platform::textOf(latest->begin().value());
        } else {
            serverTime = cacheUpdateTimeForCategoryId(categoryKey);
        }
        // Nothing to compare with: the category keeps its state until the server names a time.
        if (!serverTime) {
            ZVLog("[ZLDocumentManager] no server time for category %s; its refresh state stays", categoryKey.c_str());
            continue;
        }
        const auto keptTime = textOrNothing(platform::objectForKey(record, "updatedAt"));
        // The server's time is stored as updatedAt below, so a category marked once is skipped
        // here until the server names a different time.
        if (keptTime == serverTime) continue;
        // Without a kept time the threshold is 0, and every article with a readable date after
        // 1970 counts as newer.
        const double threshold = keptTime ? timeintervalSince1970For(*keptTime) : 0;

        // Not null here, because records without a category id were left out when the entries were
        // collected.
        const Json* categoryIdValue = platform::objectForKey(record, "categoryId");
        // Asks for succeeded articles only, so those already marked are not handled again.
        const auto articles = docDBManager.articleInfoFromDb(
            Json{{"categoryId", *categoryIdValue}, {"status", static_cast<int>(ZLDownloadStatusSucceeded)}});
        const auto category = model.getCategoryOrSubcategoryJsonWithID(categoryKey);
        const Json* items = category ? platform::objectForKey(*category, categoryKey) : nullptr;
        for (const auto& article : articles.value_or(Json::array())) {
            const auto articleId = textOrNothing(platform::objectForKey(article, "articleId"));
            if (!articleId || !items || !items->is_array()) continue;
            for (const auto& item : *items) {
                if (!item.is_object() || platform::textForKey(item, "item_id") != *articleId) continue;
                const Json* published = platform::objectForKey(item, "item_pubDate");
                // With a kept time of "2014-03-01 10:00:00", which is 17:00 UTC, an item published
                // at 18:00 GMT that day is marked and one from 16:00 is not.
                if (published && timeIntervalSince1970ForDateString(*published) > threshold) {
                    Json marked = {{"articleId", article["articleId"]}, {"categoryId", *categoryIdValue},
                                   {"status", static_cast<int>(ZLDownloadStatusRefreshRequired)}};
                    // The article's own times are carried over; one it lacks goes in as null,
                    // which the store counts as missing.
                    for (const char* key : {"createdAt", "downloadedAt", "updatedAt"})
                        marked[key] = article.value(key, Json(nullptr));
                    docDBManager.addArticleInfoInDb(marked);
                }
                // The first item with the article's id decides, whether it was newer or not.
                break;
            }
        }
        // The category is marked even if no article was newer. Coming after the articles, this
        // leaves the old time in place if the run stops earlier, and the next run compares again.
        Json marked = {{"categoryId", *categoryIdValue},
                       {"status", static_cast<int>(ZLDownloadStatusRefreshRequired)},
                       {"updatedAt", *serverTime}};
        if (const Json* created = platform::objectForKey(record, "createdAt")) marked["createdAt"] = *created;
        docDBManager.updateCategoryInfoInDb(marked);
    }
}
