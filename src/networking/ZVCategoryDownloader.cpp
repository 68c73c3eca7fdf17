#include "networking/ZVCategoryDownloader.h"

#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "networking/ZVCategoryDownloadManager.h"
#include "networking/ZVFailureWords.h"
#include "networking/ZVPlatformRequest.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/SharedInstances.h"
#include "platform/UserDefaults.h"

using platform::Json;

// ---- Calls into other parts -------------------------------------------------------------------------

namespace {

[[maybe_unused]] const bool kCategoryDownloaderResetRegistered = platform::SharedInstances::registerReset(
    "ZVCategoryDownloaderCalls", platform::ResetStage::Shell, &ZVCategoryDownloaderCalls::reset);

std::string categoryCallNotProvided(const char* name) {
    return std::string("[NETWORK_STATE] ") + name + " is not provided by the application";
}

}  // namespace

ZVJudgedAnswer sendContentRequest(ZVDownloadKind kind, const std::string& url, const platform::Operation& operation,
                                  const std::string& name) {
    const auto request = ZVPlatformRequest::platformPost(url, ZVPlatformRequest::requestTimeout())
                             .setKind(platform::RequestKind::ContentJson);
    platform::SendOptions options;
    options.isCancelled = [&operation] { return operation.isCancelled(); };
    return ZVDownloadGate::fetch(kind, request, options, name);
}

// ---- The download -----------------------------------------------------------------------------------

std::shared_ptr<ZVCategoryDownloadManager> ZVCategoryDownloader::manager() const {
    std::lock_guard<std::mutex> lock(managerMutex_);
    return manager_.lock();
}

void ZVCategoryDownloader::setManager(const std::shared_ptr<ZVCategoryDownloadManager>& manager) {
    std::lock_guard<std::mutex> lock(managerMutex_);
    manager_ = manager;
}

std::string ZVCategoryDownloader::categoryURLForId(const std::string& categoryId, bool fetchAll) {
    std::string paging = fetchAll ? "/0/100" : "";
    std::string fetch;
    if (auto settings = ZVAppSettingsManager::sharedInstance().appSettingsDict()) {
        const Json* value = platform::objectForKey(*settings, "fetch");
        if (value && value->is_string()) fetch = value->get<std::string>();
    }
    if (!fetch.empty()) paging += "/0/" + fetch;
    const std::string url = ZVEndpoints::current().contentJson(categoryId, paging);
    if (!fetch.empty()) ZVLog("Category Download with URL %s", url.c_str());
    return url;
}

void ZVCategoryDownloader::main() {
    if (categoryId.empty()) return;
    const std::string url = categoryURLForId(categoryId, fetchAll);
    ZVLog("[NETWORK_STATE] Category Download Request made for URL: %s", url.c_str());
    auto result = sendContentRequest(ZVDownloadKind::Category, url, *this, categoryId);

    auto& defaults = platform::UserDefaults::standardUserDefaults();
    if (result.accepted()) {
        ZVLog("[NETWORK_STATE] Category answer received for URL: %s; judged against the kept copy next", url.c_str());
    } else if (const auto& error = result.transportError()) {
        ZVLog("Connection failed! Error - %s %s", error->localizedDescription().c_str(), url.c_str());
        if (defaults.boolForKey(kIsIssueDownloadInProgress)) defaults.setBool(false, kIsIssueDownloadInProgress);
        const auto alert = ZVCategoryDownloaderCalls::installed().removeProgresViewFromToolBarForFalse;
        platform::runOnMain([alert] { platform::callOrLog(alert, categoryCallNotProvided("removeProgresViewFromToolBarForFalse")); });
    }
    defaults.setBool(true, kIsImageDownloadInProgress);
    defaults.setBool(false, kIsImageDownloadedForCategory);
    defaults.synchronize();

    auto owner = manager();
    if (const auto& error = result.transportError()) {
        connectionDidFailWithError(*error);
        if (owner) owner->categoryDownloadDidFailForDownloader(*this);
        return;
    }
    // What the gate refused (an error status, an error object, no such category) is not the
    // category: the model stays as it is and the owner hears of a failure.
    if (!result.accepted()) {
        ZVLog("[NETWORK_STATE] Category download failed for URL - %s (%s)", url.c_str(),
              ZVFailureWords::wordsFor(result.failure()).detail().c_str());
        keepFailure(result.failure());
        setError(ZVPlatformRequest::downloadError(true));
        if (owner) owner->categoryDownloadDidFailForDownloader(*this);
        return;
    }
    // An answer that is less than the category kept (a top-up answered so would take articles away
    // for good) is a failure: nothing changes, and the category is asked for again.
    if (isRootCategory) {
        if (const auto refusal = mergeRootCategoryAnswer(categoryId, result.value())) {
            ZVFailure failure = result.failure();
            failure.refusal = refusal->refusal;
            keepFailure(failure);
            ZVLog("[NETWORK_STATE] Category %s: %s (%s); the content stays", categoryId.c_str(),
                  ZVFailureWords::wordsFor(failure).detail().c_str(), refusal->reason.c_str());
            setError(ZVPlatformRequest::downloadError(true));
            if (owner) owner->categoryDownloadDidFailForDownloader(*this);
            return;
        }
    }

    if (owner) owner->categoryDownloadFinishForDownloader(*this);
    ZVCategoryDownloaderCalls::call(&ZVCategoryDownloaderCalls::generateArticleIndexing, categoryCallNotProvided("generateArticleIndexing"));
}

namespace {

// A category record's id ("" for none).
std::string recordIdOf(const Json& record) {
    const Json* cid = record.is_object() ? platform::objectForKey(record, "cid") : nullptr;
    return cid && !cid->is_null() ? platform::textOf(*cid) : std::string();
}

// The record of category `id`: `category` itself or one of its subcategories.
const Json* recordOf(const Json& category, const std::string& id) {
    if (recordIdOf(category) == id) return &category;
    if (const Json* subcats = category.is_object() ? platform::arrayForKey(category, "subcats") : nullptr)
        for (const Json& sub : *subcats)
            if (recordIdOf(sub) == id) return &sub;
    return nullptr;
}

// Where category `id`'s record stands in the content: the list holding it (the roots, or a root's
// subcategories) and its place there; no list when the content holds no such record.
struct RecordPlace {
    Json* list = nullptr;
    size_t index = 0;
};

RecordPlace placeOf(Json& roots, const std::string& id) {
    for (size_t index = 0; index < roots.size(); ++index)
        if (recordIdOf(roots[index]) == id) return {&roots, index};
    for (Json& root : roots) {
        Json* subcats = root.is_object() ? platform::objectForKey(root, "subcats") : nullptr;
        if (!subcats || !subcats->is_array()) continue;
        for (size_t index = 0; index < subcats->size(); ++index)
            if (recordIdOf((*subcats)[index]) == id) return {subcats, index};
    }
    return {};
}

}  // namespace

std::optional<ZVCheckFinding> ZVCategoryDownloader::lessThanKept(const std::string& categoryId, const Json& json,
                                                                 const Json* kept) {
    auto& model = ZVDataSourceManager::sharedInstance();
    auto listed = [&](const std::string& id) { return model.getCategoryOrSubcategorySkeletonWithID(id).has_value(); };
    if (json.is_null() || (json.is_structured() && json.empty())) {
        if (!listed(categoryId)) return std::nullopt;
        return ZVCheckFinding{ZVRefusal::NothingInside, "no record of the category while the server's category list names it"};
    }
    if (!kept || !kept->is_object()) return std::nullopt;
    // The category's record and each of its subcategories' that holds a list of articles.
    std::vector<std::string> ids{categoryId};
    if (const Json* subcats = platform::arrayForKey(*kept, "subcats"))
        for (const Json& sub : *subcats)
            ids.push_back(recordIdOf(sub));
    for (const std::string& id : ids) {
        const Json* record = recordOf(*kept, id);
        const Json* keptList = record ? platform::objectForKey(*record, id) : nullptr;
        if (id.empty() || !keptList || !keptList->is_array() || !listed(id)) continue;
        const Json* answered = recordOf(json, id);
        if (!answered)
            return ZVCheckFinding{ZVRefusal::NothingInside, "no record of category " + id + ", of which " +
                                                                 std::to_string(keptList->size()) + " article(s) are kept"};
        const Json* list = platform::objectForKey(*answered, id);
        if (!list || !list->is_array())
            return ZVCheckFinding{ZVRefusal::WrongShape, "category " + id + " without its list of articles, of which " +
                                                              std::to_string(keptList->size()) + " are kept"};
        if (list->size() < keptList->size())
            return ZVCheckFinding{ZVRefusal::NotItsKind, "category " + id + " with " + std::to_string(list->size()) +
                                                              " article(s) where " + std::to_string(keptList->size()) + " are kept"};
    }
    return std::nullopt;
}

std::optional<ZVCheckFinding> ZVCategoryDownloader::mergeRootCategoryAnswer(const std::string& categoryId, const Json& answer) {
    auto& model = ZVDataSourceManager::sharedInstance();
    if (categoryId == "-1") {
        // The list of root categories; any other value says nothing about the model.
        if (!answer.is_array()) {
            ZVLog("[NETWORK_STATE] Category -1: the answer is not a list of categories; the content stays");
            return std::nullopt;
        }
        model.modifyDataSource([&](Json& categories) { categories = answer; });
        return std::nullopt;
    }
    const Json* json = answer.is_object() ? platform::objectForKey(answer, "json") : nullptr;
    if (json && json->is_null()) return lessThanKept(categoryId, *json, nullptr);
    const bool replace = json && json->is_object() && !json->empty();
    const bool remove = json && (json->is_array() || json->is_object()) && json->empty();
    if (!replace && !remove) return ZVCheckFinding{ZVRefusal::WrongShape, "no category in the answer"};
    std::optional<ZVCheckFinding> refusal;
    // Judged and stored under the model's lock, so a download that merged earlier never writes
    // last and the copy judged against is the one replaced. The category is a root or one of a
    // root's subcategories (a subcategory kept offline is fetched on its own); an answer with no
    // record to go to is stored nowhere, and so is no success.
    model.modifyDataSource([&](Json& roots) {
        if (!roots.is_array()) return;
        const auto [list, index] = placeOf(roots, categoryId);
        if (!list) {
            if (replace)
                refusal = ZVCheckFinding{ZVRefusal::NotItsKind, "category " + categoryId + ", which the content does not hold"};
            return;
        }
        if ((refusal = lessThanKept(categoryId, *json, &(*list)[index]))) return;
        if (replace)
            (*list)[index] = *json;
        else
            list->erase(index);
        model.catStoreUpdate(roots);
        if (!model.saveJsonData())
            ZVLog("[NETWORK_STATE] Category %s: the content JSON could not be stored", categoryId.c_str());
    });
    return refusal;
}
