/*
 * Turns a category's description into the work list of its offline download. Picture addresses are
 * first gathered from the flattened category tree into resource records, while article entries lie
 * beside them in `dictionary`. The joined list is then built from pointers to those same records,
 * so whatever is written through the list, merge pairs included, lands in `dictionary` itself.
 * Articles are joined before pictures, which decides whose record stands for a shared address. The
 * total count reads the same description but ignores download status.
 */
#include "documents/ZLCategoryDocumentManager.h"

#include "core/ZVDataSourceManager.h"
#include "documents/ZLDatabaseManager.h"

#include <set>

namespace {

using platform::Json;

// The article entries of a description: every object value but the category pictures'.
template <typename Visit>
void forEachArticleEntry(Json& description, Visit visit) {
    // A description that is still null, or is no object, has no entries, so nothing is visited.
    if (!description.is_object()) return;
    for (auto it = description.begin(); it != description.end(); ++it)
        if (it.key() != ZLCategoryDocumentManager::kCategoryResourcesKey && it.value().is_object()) visit(it.value());
}

}  // namespace

const ZLArticleDocumentManager& ZLCategoryDocumentManager::articleManager() {
    if (!mArticleManager) mArticleManager = std::make_shared<ZLArticleDocumentManager>();
    return *mArticleManager;
}

std::optional<ZLCategoryDocumentManager::Addresses> ZLCategoryDocumentManager::resourceUrlsToDownloadForCategory(
    const Json& categories) const {
    if (!categories.is_array()) return std::nullopt;
    Addresses addresses;
    for (const auto& category : categories) {
        // A category without such addresses adds nothing and does not stop the others. Repeated
        // addresses stay in the result.
        const auto found = ZLArticleDocumentManager::addressesUnderKeySpecs(category, "catKeysToDownload");
        if (found) addresses.insert(addresses.end(), found->begin(), found->end());
    }
    return addresses.empty() ? std::nullopt : std::optional<Addresses>(std::move(addresses));
}

std::optional<Json> ZLCategoryDocumentManager::parseResourceURLForCategory(const Json& category) {
    const Json flat = ZVDataSourceManager::sharedInstance().allCategoryAndSubCategoriesForCatagoryJSON(category);
    const auto addresses = resourceUrlsToDownloadForCategory(flat);
    if (!addresses) return std::nullopt;
    // A `categoryId` already set wins over the category's own "cid", and 0 stands in when both are
    // missing. The number is worked out once, before the loop, so subcategory pictures carry it
    // too.
    const Json downloaded =
        platform::integerValue(categoryId.empty() ? category.value("cid", Json(0)) : Json(categoryId));
    Json resources = Json::object();
    for (const auto& address : *addresses)
        articleManager().setFileInfo(Json{{"categoryId", downloaded}, {"articleId", -1}, {kZLFileUrlKey, address}}, resources);
    return resources.empty() ? std::nullopt : std::optional<Json>(std::move(resources));
}

void ZLCategoryDocumentManager::mergeFromArray(const std::vector<Json*>& records, std::vector<Json*>& list) {
    for (Json* record : records) {
        const std::string address = platform::textForKey(*record, kZLFileUrlKey);
        // The first record met for an address is the one kept. Say three articles of category 7
        // name the same file: article 1's record enters the list, article 2 turns its merge list
        // into [[7,1],[7,2]], and article 3 appends [7,3].
        Json* kept = nullptr;
        for (Json* candidate : list)
            if (platform::textForKey(*candidate, kZLFileUrlKey) == address) {
                kept = candidate;
                break;
            }
        if (!kept) {
            list.push_back(record);
            continue;
        }
        const auto pairOf = [](const Json& r) {
            return Json::array({r.value(kZLFileCatIdKey, Json(nullptr)), r.value(kZLFileArtIdKey, Json(nullptr))});
        };
        // The kept record's own pair is written only when the first duplicate arrives, so a file
        // used once carries no merge list.
        Json merged = kept->contains(kZLFileMergeInfoKey) ? (*kept)[kZLFileMergeInfoKey] : Json::array({pairOf(*kept)});
        merged.push_back(pairOf(*record));
        (*kept)[kZLFileMergeInfoKey] = std::move(merged);
    }
}

std::optional<std::vector<Json*>> ZLCategoryDocumentManager::downloadableResourcesForCategoryAttributes() {
    if (!dictionary.is_object()) return std::nullopt;
    auto resources = dictionary.find(kCategoryResourcesKey);
    if (resources == dictionary.end() || !resources->is_object()) return std::nullopt;
    // Any status other than "succeeded" counts as still to download, so failed or interrupted
    // pictures are listed again.
    std::vector<Json*> pending;
    for (auto it = resources->begin(); it != resources->end(); ++it)
        if (it.value().is_object() && platform::textForKey(it.value(), kZLDownloadStatusNameKey) != "succeeded")
            pending.push_back(&it.value());
    return pending.empty() ? std::nullopt : std::optional<std::vector<Json*>>(std::move(pending));
}

void ZLCategoryDocumentManager::mergedListOfResourcesForCategoryAttributes(std::vector<Json*>& list) {
    if (const auto pictures = downloadableResourcesForCategoryAttributes()) mergeFromArray(*pictures, list);
}

std::vector<Json*> ZLCategoryDocumentManager::prepareArrayOfDownloadableFiles() {
    std::vector<Json*> list;
    forEachArticleEntry(dictionary, [&](Json& entry) {
        mergeFromArray(ZLArticleDocumentManager::prepareArrayOfDownloadableFiles(entry), list);
    });
    // Joined last, so a picture that is also an article's file adds its pair to the article's
    // record instead of a second entry.
    mergedListOfResourcesForCategoryAttributes(list);
    return list;
}

long long ZLCategoryDocumentManager::totalResourceUrlCount() const {
    // File maps are keyed by address, so the set counts a shared file once: articles with {a, b}
    // and {b, c} plus a picture a give 3.
    std::set<std::string> addresses;
    const auto collect = [&](const Json& files) {
        if (!files.is_object()) return;
        for (auto it = files.begin(); it != files.end(); ++it) addresses.insert(it.key());
    };
    if (!dictionary.is_object()) return 0;
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
        if (it.key() == kCategoryResourcesKey) {
            collect(it.value());
        } else if (it.value().is_object()) {
            if (const Json* files = platform::objectForKey(it.value(), "files")) collect(*files);
        }
    }
    return static_cast<long long>(addresses.size());
}
