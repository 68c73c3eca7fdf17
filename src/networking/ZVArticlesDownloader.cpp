/*
 * Downloads the article list of one category and puts it into the kept content. The main method
 * builds the URL, sends the request, has listReplacingTheKeptOne weigh the answer against what is
 * kept, stores the result through storeArticles and reports to the facade on the main thread. A
 * background fetch differs at three points: the URL carries an article count, the answer may be
 * merged with the kept list, and the model saves it by category id instead of editing the roots in
 * place.
 */
#include "networking/ZVArticlesDownloader.h"

#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "networking/ZVCategoryDownloader.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVFailureWords.h"
#include "networking/ZVPlatformRequest.h"
#include "networking/ZVShellSeam.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/UserDefaults.h"

#include <set>

using platform::Json;

namespace {

constexpr long long kUnknownCategoryCount = 20;

// Ids are compared as text, because the callers hold them as strings whatever type the JSON uses.
bool hasCid(const Json& dict, const std::string& categoryId) {
    const Json* cid = platform::objectForKey(dict, "cid");
    return cid && platform::textOf(*cid) == categoryId;
}

// Empty when the article is no object or its item_id is absent or null; listToStore treats such
// articles as impossible to match.
std::string keptItemIdOf(const Json& article) {
    const Json* id = article.is_object() ? platform::objectForKey(article, "item_id") : nullptr;
    return id && !id->is_null() ? platform::textOf(*id) : std::string();
}

// The number of articles a background fetch asks for: as many as the category holds, 20 when it
// is not kept.
long long fetchedCount(const std::optional<Json>& kept, const std::string& categoryId) {
    // A category that is not kept and one kept without a list differ: the first asks for 20, the
    // second for 0.
    if (!kept) return kUnknownCategoryCount;
    const Json* list = platform::objectForKey(*kept, categoryId);
    return list && list->is_array() ? static_cast<long long>(list->size()) : 0;
}

}  // namespace

// Looks at the record itself, then at its direct subcategories, and goes no deeper. The result is
// a copy, so changing it does not touch the model.
std::optional<Json> ZVArticlesDownloader::getCategoryForID(const std::string& categoryId, const Json& category) {
    if (hasCid(category, categoryId)) return category;
    if (const Json* subcats = platform::arrayForKey(category, "subcats"))
        for (const Json& sub : *subcats)
            if (hasCid(sub, categoryId)) return sub;
    return std::nullopt;
}

// Outside a background fetch the paging part stays empty. In one, a category holding 35 articles
// gives "/0/35". listReplacingTheKeptOne works out the same count again to judge the answer, so
// the two computations must stay alike.
std::string ZVArticlesDownloader::articlesURL() const {
    std::string paging;
    if (ZVShellSeam::bgFetch()) {
        auto& model = ZVDataSourceManager::sharedInstance();
        const auto root = model.getCategoryJsonWithID(categoryId);
        paging = "/0/" + std::to_string(fetchedCount(root ? getCategoryForID(categoryId, *root) : std::nullopt, categoryId));
    }
    return ZVEndpoints::current().articles(categoryId, paging);
}

void ZVArticlesDownloader::main() {
    // A cancelled download still reports, as a failure, so the facade hears of its end.
    if (isCancelled()) {
        reportToFacade(false);
        return;
    }
    const std::string url = articlesURL();
    ZVLog("[NETWORK_STATE] Request made for URL: %s", url.c_str());
    const auto result = sendContentRequest(ZVDownloadKind::ArticleList, url, *this);
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setBool(true, kIsImageDownloadInProgress);
    defaults.synchronize();

    // A transport failure brings its own error. The refusals further down have none, so they set
    // one themselves and keep the failure with its reason.
    if (const auto& error = result.transportError()) {
        ZVLog("Request failed URL: %s with reason %s", url.c_str(), error->localizedDescription().c_str());
        connectionDidFailWithError(*error);
        reportToFacade(false);
        return;
    }
    // Only a list of articles is stored; anything else keeps the category's articles and fails.
    if (!result.accepted()) {
        ZVLog("Request failed URL: %s with reason %s", url.c_str(), ZVFailureWords::wordsFor(result.failure()).detail().c_str());
        keepFailure(result.failure());
        setError(ZVPlatformRequest::downloadError(true));
        reportToFacade(false);
        return;
    }
    const Json& answer = result.value();
    ZVLog("Request downloaded successfully for URL: %s", url.c_str());
    std::string why;
    const auto list = listReplacingTheKeptOne(answer, &why);
    if (!list) {
        // Less than the category kept: the download fails, the kept articles stay, the next one asks again.
        ZVFailure failure = result.failure();
        // The answer passed the first check, so the refusal has to be filled in here.
        failure.refusal = ZVRefusal::NotItsKind;
        keepFailure(failure);
        ZVLog("[NETWORK_STATE] Articles of category %s: %s; the content stays", categoryId.c_str(), why.c_str());
        setError(ZVPlatformRequest::downloadError(true));
        reportToFacade(false);
        return;
    }
    storeArticles(*list);
    reportToFacade(true);
}

// An answer shorter than what was asked for is stored as it came; otherwise kept articles it does
// not name are appended in their old order. With 3 asked and a, b, c kept, the answer d, a, b
// becomes d, a, b, c, while the answer d, a stays as it is and b and c go.
Json ZVArticlesDownloader::listToStore(const Json& answer, const Json* kept, long long asked) {
    Json list = answer;
    if (!list.is_array() || !kept || !kept->is_array() || static_cast<long long>(list.size()) < asked) return list;
    std::set<std::string> named;
    for (const Json& article : list) named.insert(keptItemIdOf(article));
    for (const Json& article : *kept) {
        const std::string id = keptItemIdOf(article);
        // The empty test must come first: an article without an id in the answer puts an empty
        // string into the set, and kept articles without one would then be dropped as duplicates.
        if (id.empty() || named.insert(id).second) list.push_back(article);
    }
    return list;
}

// Returns the list to store, or nothing, with the reason in why, when it would leave less than is
// kept. With no kept record there is nothing to compare, so the list passes.
std::optional<Json> ZVArticlesDownloader::listReplacingTheKeptOne(const Json& answer, std::string* why) const {
    auto& model = ZVDataSourceManager::sharedInstance();
    const auto root = model.getCategoryJsonWithID(rootCategoryId.empty() ? categoryId : rootCategoryId);
    const auto kept = root ? getCategoryForID(categoryId, *root) : std::nullopt;
    Json list = answer;
    if (ZVShellSeam::bgFetch()) {
        // As many were asked for as articlesURL found; the kept list is found through the root.
        const auto asked = model.getCategoryJsonWithID(categoryId);
        const long long count = fetchedCount(asked ? getCategoryForID(categoryId, *asked) : std::nullopt, categoryId);
        const Json* keptList = kept ? platform::objectForKey(*kept, categoryId) : nullptr;
        list = listToStore(answer, keptList, count);
    }
    if (!root || !kept) return list;
    // The category's record as it would be stored, judged by the rule every answer that replaces a
    // kept category goes through.
    Json candidate = *root;
    // The candidate is a copy, so a refused list leaves the model unchanged. The list sits under a
    // key equal to the category's own id, in the root or in the matching subcategory.
    if (hasCid(candidate, categoryId)) {
        candidate[categoryId] = list;
    } else if (Json* subcats = platform::objectForKey(candidate, "subcats"); subcats && subcats->is_array()) {
        for (Json& sub : *subcats)
            if (hasCid(sub, categoryId)) sub[categoryId] = list;
    }
    const Json* rootCid = platform::objectForKey(*root, "cid");
    const std::string rootId = rootCid ? platform::textOf(*rootCid) : categoryId;
    if (const auto refusal = ZVCategoryDownloader::lessThanKept(rootId, candidate, &*root)) {
        if (why) *why = refusal->reason;
        return std::nullopt;
    }
    return list;
}

// False covers both a category the content does not hold and a failed save; only the first is
// logged here.
bool ZVArticlesDownloader::storeArticles(const Json& list) {
    auto& model = ZVDataSourceManager::sharedInstance();
    if (ZVShellSeam::bgFetch()) return model.saveJsonData(list, categoryId, rootCategoryId);
    bool stored = false;
    bool saved = false;
    // Stored under the model's lock too, so a download that merged earlier never writes last.
    model.modifyDataSource([&](Json& roots) {
        if (!roots.is_array()) return;
        for (Json& root : roots) {
            if (!hasCid(root, rootCategoryId)) continue;
            if (isRootCategory) {
                root[rootCategoryId] = list;
                stored = true;
            } else if (Json* subcats = platform::objectForKey(root, "subcats"); subcats && subcats->is_array()) {
                for (Json& sub : *subcats)
                    if (hasCid(sub, categoryId)) {
                        sub[categoryId] = list;
                        stored = true;
                        break;
                    }
            }
            // Only the first root with this id is considered, whether or not the subcategory was
            // found in it.
            break;
        }
        // Saved inside the callback so that the edit and its write stay together; nothing is
        // written when no list was replaced.
        if (stored) saved = model.saveJsonData();
    });
    if (!stored) ZVLog("[NETWORK_STATE] Articles of category %s dropped: the content does not hold it", categoryId.c_str());
    return saved;
}

void ZVArticlesDownloader::reportToFacade(bool success) {
    // The exchange returns the previous value, so only the first report gets through, even if two
    // threads arrive together.
    if (reported_.exchange(true)) return;
    auto self = std::static_pointer_cast<ZVArticlesDownloader>(shared_from_this());
    // The lambda owns a shared pointer because it may run after this method has returned, and the
    // operation must live until then.
    platform::runOnMain([self, success] {
        auto& facade = ZVDataSource::sharedInstance();
        if (success)
            facade.articlesDownloadFinishForDownloader(*self);
        else
            facade.articlesDownloadDidFailForDownloader(*self);
    });
}
