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

using platform::Json;

namespace {

constexpr long long kUnknownCategoryCount = 20;

bool hasCid(const Json& dict, const std::string& categoryId) {
    const Json* cid = platform::objectForKey(dict, "cid");
    return cid && platform::textOf(*cid) == categoryId;
}

}  // namespace

std::optional<Json> ZVArticlesDownloader::getCategoryForID(const std::string& categoryId, const Json& category) {
    if (hasCid(category, categoryId)) return category;
    if (const Json* subcats = platform::arrayForKey(category, "subcats"))
        for (const Json& sub : *subcats)
            if (hasCid(sub, categoryId)) return sub;
    return std::nullopt;
}

std::string ZVArticlesDownloader::articlesURL() const {
    std::string paging;
    if (ZVShellSeam::bgFetch()) {
        long long count = kUnknownCategoryCount;
        auto& model = ZVDataSourceManager::sharedInstance();
        if (auto root = model.getCategoryJsonWithID(categoryId))
            if (auto category = getCategoryForID(categoryId, *root)) {
                const Json* list = platform::objectForKey(*category, categoryId);
                count = list && list->is_array() ? static_cast<long long>(list->size()) : 0;
            }
        paging = "/0/" + std::to_string(count);
    }
    return ZVEndpoints::current().articles(categoryId, paging);
}

void ZVArticlesDownloader::main() {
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
    storeArticles(answer);
    reportToFacade(true);
}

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
            break;
        }
        if (stored) saved = model.saveJsonData();
    });
    if (!stored) ZVLog("[NETWORK_STATE] Articles of category %s dropped: the content does not hold it", categoryId.c_str());
    return saved;
}

void ZVArticlesDownloader::reportToFacade(bool success) {
    if (reported_.exchange(true)) return;
    auto self = std::static_pointer_cast<ZVArticlesDownloader>(shared_from_this());
    platform::runOnMain([self, success] {
        auto& facade = ZVDataSource::sharedInstance();
        if (success)
            facade.articlesDownloadFinishForDownloader(*self);
        else
            facade.articlesDownloadDidFailForDownloader(*self);
    });
}
