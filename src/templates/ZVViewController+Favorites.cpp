// The favourites list and the tag table as the device keeps them, the content look-up that turns
// an item id into its article, and the server's add and remove calls.
//
// Both files are read afresh by every operation and written whole; a file that does not parse
// counts as missing and is replaced by the next write (nothing else is lost: the write is atomic).

#include "accounts/ZVICloudManager.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "networking/ZVDownloadGate.h"
#include "networking/ZVPlatformRequest.h"
#include "platform/Log.h"
#include "platform/Values.h"
#include "templates/ZVFavoritesSupport.h"
#include "templates/ZVViewController.h"

#include <algorithm>
#include <cctype>

namespace {

using platform::Json;

// Gives nothing both for an absent file and for one that does not parse, so callers have a single
// missing case to handle. Only the parse failure is logged.
std::optional<Json> readJsonFile(const std::string& path) {
    const auto text = ZVCache::sharedCache().dataForPath(path, ZVCacheDirectoryJSONData);
    if (!text) return std::nullopt;
    std::string error;
    auto parsed = platform::parseJson(*text, &error);
    if (!parsed) {
        ZVLog("[CACHE_STATE] %s does not parse (%s); taken as missing", path.c_str(), error.c_str());
        return std::nullopt;
    }
    return parsed;
}

// The cloud store's mirror of a file just written (device mode): the same text as the document
// of that name. Without a cloud container nothing is mirrored.
void mirrorToCloud(const std::string& documentName, const std::string& text) {
    ZVICloudManager::shared().saveDocument(text, documentName);
}

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which
// bytes above 127 would be where char is signed.
std::string favoriteLowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return text;
}

// Only string elements can match: an id stored as the number 7 is not found when the text "7" is
// asked for. A value that is no array holds nothing.
bool arrayHoldsText(const Json& array, const std::string& text) {
    if (!array.is_array()) return false;
    return std::any_of(array.begin(), array.end(), [&](const Json& v) { return v.is_string() && v.get<std::string>() == text; });
}

// Expects an object, which getTagsInfo guarantees; for an array, items() would give the indexes as
// keys.
std::vector<std::string> keysOf(const Json& table) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : table.items()) keys.push_back(key);
    return keys;
}

// The first article of a category's list (under the text form of its cid) with that id.
std::optional<Json> articleOfCategory(const Json& category, const std::string& itemId) {
    // A category names its own list: with a cid of 12, the articles are under the key "12". The
    // item id must be stored as a string to match here, unlike in articleWithItemId, which
    // compares text forms.
    if (!category.is_object()) return std::nullopt;
    const auto cid = category.find("cid");
    if (cid == category.end()) return std::nullopt;
    const auto articles = category.find(platform::textOf(*cid));
    if (articles == category.end() || !articles->is_array()) return std::nullopt;
    for (const Json& article : *articles) {
        if (!article.is_object()) continue;
        const auto id = article.find("item_id");
        if (id != article.end() && id->is_string() && id->get<std::string>() == itemId) return article;
    }
    return std::nullopt;
}

// The result has three cases. True means the server accepted the change; false with requestError
// set means no answer came; false with requestError clear means the server answered but the answer
// was not accepted. The call waits for the answer, up to the app's request time-out.
bool serverFavouriteCall(const std::string& url, const char* what, bool* requestError) {
    // Cleared first, so a caller's flag left over from an earlier call cannot be read as a failure
    // of this one. The pointer may be null.
    if (requestError) *requestError = false;
    platform::UrlRequest request = platform::UrlRequest::withString(url);
    request.httpMethod = "POST";
    request.cachePolicy = platform::UrlRequestCachePolicy::ReloadIgnoringLocalCacheData;
    request.timeoutInterval = ZVAppSettingsManager::sharedInstance().getRequestTimeOutTime();
    request.kind = platform::RequestKind::ContentJson;
    const ZVJudgedAnswer result = ZVDownloadGate::fetch(ZVDownloadKind::FavouriteChange, request);
    if (result.transportError()) {
        if (requestError) *requestError = true;
        ZVLog("[NETWORK_STATE] %s favourite: no answer", what);
        return false;
    }
    // Done only when the server says so: a refusal ({"success": "0"}) or an error page is not.
    ZVLog("[NETWORK_STATE] %s favourite: status %d%s%s", what, result.statusCode(), result.accepted() ? "" : ", refused: ",
          result.reason().c_str());
    return result.accepted();
}

}  // namespace

// ---- the two files -----------------------------------------------------------------------------------

std::optional<Json> ZVViewController::getFavItemsList() {
    // An empty list is reported as nothing, the same as a missing file or one that holds no array,
    // so a caller that gets a list can rely on at least one entry.
    auto list = readJsonFile(kFavoritePath);
    if (!list || !list->is_array() || list->empty()) return std::nullopt;
    return list;
}

// Unlike the favourites list, an empty table is returned as it is, so callers that need at least
// one tag test empty() themselves.
std::optional<Json> ZVViewController::getTagsInfo() {
    auto table = readJsonFile(kAppTagsJsonDataPath);
    if (!table || !table->is_object()) return std::nullopt;
    return table;
}

// The cloud copy is written only after the local write succeeded, so the mirror never gets ahead
// of the device. The return value speaks for the local file alone. The caller decides about the
// mirror here, whereas writeTagsInfo asks the settings.
bool ZVViewController::writeFavItemsList(const Json& list, bool cloud) {
    const std::string text = list.dump();
    const bool stored = ZVCache::sharedCache().storeDataOfTypeForPath(text, ZVCacheDirectoryJSONData, kFavoritePath);
    if (!stored) ZVLog("[CACHE_STATE] The favourites could not be stored");
    if (stored && cloud) mirrorToCloud(iCloudAddFav, text);
    return stored;
}

bool ZVViewController::writeTagsInfo(const Json& table) {
    const std::string text = table.dump();
    const bool stored = ZVCache::sharedCache().storeDataOfTypeForPath(text, ZVCacheDirectoryJSONData, kAppTagsJsonDataPath);
    if (!stored) ZVLog("[CACHE_STATE] The tags could not be stored");
    if (stored && ZVAppSettingsManager::sharedInstance().isFavICloudStorageEnabled()) mirrorToCloud(iCloudTags, text);
    return stored;
}

// ---- tags ------------------------------------------------------------------------------------------

std::optional<std::string> ZVViewController::isListHasCaseInSensitiveString(const std::vector<std::string>& names,
                                                                            const std::string& name) {
    // The match is returned in the list's own spelling so that the caller can use it as a key:
    // asking for "NEWS" in a list with "News" gives "News".
    const std::string wanted = favoriteLowercase(name);
    for (const auto& candidate : names)
        if (favoriteLowercase(candidate) == wanted) return candidate;
    return std::nullopt;
}

// Files the item under each tag, reusing an existing tag whatever its case. With {"News":["5"]},
// adding item 7 under news and Sport gives {"News":["5","7"],"Sport":["7"]}. The table is changed
// in memory and written once at the end.
void ZVViewController::addFavItemId(const std::string& itemId, const std::string& tags) {
    Json table = getTagsInfo().value_or(Json::object());
    // Names are compared with the tags that were on file when the call began; tags added by the
    // loop are not in this list.
    const std::vector<std::string> snapshot = keysOf(table);
    for (const std::string& name : zvfavourites::components(tags)) {
        if (const auto existing = isListHasCaseInSensitiveString(snapshot, name)) {
            // A tag whose value is no array starts again with an empty list. This is a copy, so it
            // has to be put back into the table after the id is appended.
            Json ids = table[*existing].is_array() ? table[*existing] : Json::array();
            if (arrayHoldsText(ids, itemId)) {
                ZVLog("Trying to duplicate itemid=%s  for tag=%s", itemId.c_str(), name.c_str());
                continue;
            }
            ids.push_back(itemId);
            table[*existing] = std::move(ids);
        } else {
            table[name] = Json::array({itemId});
        }
    }
    writeTagsInfo(table);
}

// Takes several ids out of several tags in one write. Removing 5 and 9 from "News":["5","7","9"]
// leaves ["7"]. Tag names must match exactly here, case included, and unknown ones are skipped.
void ZVViewController::removeItem(const std::string& itemIds, const std::string& tags) {
    auto table = getTagsInfo();
    if (!table || table->empty()) return;
    const auto ids = zvfavourites::components(itemIds);
    for (const std::string& name : zvfavourites::components(tags)) {
        const auto entry = table->find(name);
        if (entry == table->end()) continue;
        // The tag stays in the table even when its list ends up empty, and a value that was no
        // array becomes an empty list.
        Json kept = Json::array();
        if (entry->is_array())
            for (const Json& id : *entry)
                if (!(id.is_string() && std::find(ids.begin(), ids.end(), id.get<std::string>()) != ids.end()))
                    kept.push_back(id);
        *entry = std::move(kept);
    }
    writeTagsInfo(*table);
}

// Removes the id from each tag that holds it and answers those tag names as comma-separated text,
// or nothing when no tag held it. Tags left without ids stay in the table.
std::optional<std::string> ZVViewController::deleteItemFromAllTags(const std::string& itemId) {
    auto table = getTagsInfo();
    if (!table || table->empty()) return std::nullopt;
    Json held = Json::array();
    // The binding refers to the value inside the table, so assigning to ids below changes the
    // table itself. No key is added or removed, which keeps the iteration valid.
    for (auto& [key, ids] : table->items()) {
        if (!arrayHoldsText(ids, itemId)) continue;
        Json kept = Json::array();
        for (const Json& id : ids)
            if (!(id.is_string() && id.get<std::string>() == itemId)) kept.push_back(id);
        ids = std::move(kept);
        held.push_back(key);
    }
    writeTagsInfo(*table);
    if (held.empty()) return std::nullopt;
    return ZVUtilities::getCSVStringFromArray(held);
}

// The form of the answer depends on the argument: without an item id it is the whole table as JSON
// text, with one it is a JSON array of the names of the tags holding that item.
std::optional<std::string> ZVViewController::fetchAllTags(const std::optional<std::string>& itemId) {
    const auto table = getTagsInfo();
    if (!table || table->empty()) return std::nullopt;
    if (!itemId) return ZVUtilities::jsonFromNSDict(*table);
    std::vector<std::string> names;
    // Tags differing only in case count as one: if "News" and "news" both hold the item, only the
    // first one met is listed.
    for (const auto& [key, ids] : table->items())
        if (arrayHoldsText(ids, *itemId) && !isListHasCaseInSensitiveString(names, key)) names.push_back(key);
    if (names.empty()) return std::nullopt;
    return Json(names).dump();
}

// Looks the tag up by its exact name and returns the value as stored, without checking that it is
// an array. An existing tag without ids gives an empty list, an unknown tag gives nothing.
std::optional<Json> ZVViewController::getFavItemIdsForTag(const std::string& tag) {
    const auto table = getTagsInfo();
    if (!table || table->empty()) return std::nullopt;
    const auto entry = table->find(tag);
    if (entry == table->end()) return std::nullopt;
    return *entry;
}

std::optional<Json> ZVViewController::getFavItemsListForTags(const std::string& tags) {
    const auto table = getTagsInfo();
    const auto list = getFavItemsList();
    if (!table || !list) return std::nullopt;
    Json collected = Json::array();
    // Tags form the outer loop, so the result is grouped by tag in the order asked, and an entry
    // filed under two of them comes once for each. Within a tag the entries keep the order of the
    // favourites list.
    for (const std::string& name : zvfavourites::components(tags)) {
        const auto ids = table->find(name);
        if (ids == table->end()) continue;
        for (const Json& entry : *list)
            if (entry.is_object() && entry.contains("item_id") && arrayHoldsText(*ids, platform::textOf(entry["item_id"])))
                collected.push_back(entry);
    }
    if (collected.empty()) return std::nullopt;
    return collected;
}

std::optional<std::string> ZVViewController::getFavItemsForTags(const std::string& tags) {
    const auto items = getFavItemsListForTags(tags);
    if (!items) return std::nullopt;
    return ZVUtilities::getStringFromObject(items);
}

// ---- items ------------------------------------------------------------------------------------------

bool ZVViewController::isArticlePresentInArrayWithItemId(const std::string& itemId, const Json& list) {
    return articleWithItemId(itemId, list).has_value();
}

// Ids are compared by their text form, so an entry whose item_id is the number 7 matches "7". The
// first match wins.
std::optional<Json> ZVViewController::articleWithItemId(const std::string& itemId, const Json& list) {
    if (!list.is_array()) return std::nullopt;
    for (const Json& entry : list)
        if (entry.is_object() && entry.contains("item_id") && platform::textOf(entry["item_id"]) == itemId) return entry;
    return std::nullopt;
}

std::optional<Json> ZVViewController::getItemForItemID(const std::string& itemId) {
    return getSubCatItem(ZVDataSourceManager::sharedInstance().dataSource(), itemId);
}

// Searches depth first: a category's own list comes before its subcategories, and those before the
// next sibling. An article listed in several places is therefore taken from the first one reached
// in that order.
std::optional<Json> ZVViewController::getSubCatItem(const Json& categories, const std::string& itemId) {
    if (!categories.is_array()) return std::nullopt;
    for (const Json& category : categories) {
        if (auto article = articleOfCategory(category, itemId)) return article;
        if (!category.is_object()) continue;
        const auto subcats = category.find("subcats");
        if (subcats != category.end() && subcats->is_array() && !subcats->empty())
            if (auto article = getSubCatItem(*subcats, itemId)) return article;
    }
    return std::nullopt;
}

void ZVViewController::addFavTagForRequest(const platform::UrlRequest& request) {
    Json list = getFavItemsList().value_or(Json::array());
    // Only the exact text "true" allows duplicates; a missing parameter compares unequal and keeps
    // the check on.
    const bool allowDuplicates = ZVUtilities::getValueForKey("allowDuplicates", request) == std::optional<std::string>("true");
    const auto customJson = ZVUtilities::getValueForKey("customJson", request);
    for (const std::string& id : zvfavourites::components(ZVUtilities::getValueForKey("item_id", request).value_or(""))) {
        const auto item = getItemForItemID(id);
        // An id without an article in the content model is skipped, since the favourites file
        // stores the article itself and not just its id.
        if (!item || item->empty()) continue;
        // The comparison covers the whole article, not only its id.
        if (!allowDuplicates && std::find(list.begin(), list.end(), *item) != list.end()) continue;
        // Works on a copy, so customJson goes into the stored favourite and not into the article
        // that was looked up.
        Json entry = *item;
        if (customJson) entry["customJson"] = *customJson;
        list.push_back(std::move(entry));
    }
    // Reached with an empty list only when nothing was on file and no id gave an article; no file
    // is created then.
    if (list.empty()) return;
    // The cloud copy follows whatever the storage mode: the pages' tags work on it in both.
    writeFavItemsList(list, true);
}

// ---- server ----------------------------------------------------------------------------------------

bool ZVViewController::addFavItemInServer(const std::string& itemId, bool* requestError) {
    // The favourite is registered for this device's identifier. Neither server call touches the
    // local list or the tags, so the caller has to keep those in step.
    return serverFavouriteCall(ZVEndpoints::current().addFavourite(itemId, UIDevice::deviceUniqueIdentifier()), "add",
                               requestError);
}

bool ZVViewController::removeFavItemInServer(const std::string& itemId, bool* requestError) {
    return serverFavouriteCall(ZVEndpoints::current().removeFavourite(itemId, UIDevice::deviceUniqueIdentifier()),
                               "remove", requestError);
}
