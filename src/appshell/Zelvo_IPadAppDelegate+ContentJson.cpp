// The delegate's side of the content download: which content JSON the launch asks for (the whole
// object, one category with the skeleton, or the skeleton), the answer merged into the content
// model and written to the cache, the launch flags that let the home page be built, and the
// categories re-requested because the cache status reports them updated.
//
// An answer is taken only in the shape its request asks for (a dictionary with a "skeleton" array
// for a content request, an array for a skeleton request); anything else is a failed download, so
// the model and the cached "JsonPath" / "JsonSkeleton" keep the last good copy.

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "documents/ZLOnDeviceSearchIndexer.h"

#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager+Sections.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "appshell/ZVMainWindow.h"
#include "networking/ZVAppDelegateCalls.h"
#include "networking/ZVCategoryDownloader.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVFailureWords.h"
#include "networking/ZVJsonDownloader.h"
#include "networking/ZVDownloadGate.h"
#include "networking/ZVPlatformRequest.h"
#include "platform/DispatchQueue.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVViewController.h"

#include <algorithm>

namespace {

using platform::Json;

const std::string kCompleteDownloadKey = "CompleteDownload";
const std::string kDefaultProviderKey = "defaultProvider";

std::string netId() { return ZVUtilities::getNetId().value_or(""); }

// The content object of a category (none: of the whole publication), with its page segments.
std::string contentURL(const std::optional<std::string>& categoryId, const std::string& paging = "") {
    return ZVEndpoints::current().contentJson(categoryId, paging);
}

// The "fetch" app setting: the number of articles per category, when present and not empty.
std::optional<std::string> contentJsonFetchSetting() {
    const auto settings = ZVAppSettingsManager::sharedInstance().appSettingsDict();
    const Json* fetch = settings ? platform::objectForKey(*settings, "fetch") : nullptr;
    if (!fetch || fetch->is_null()) return std::nullopt;
    std::string text = platform::textOf(*fetch);
    if (text.empty()) return std::nullopt;
    return text;
}

// The page segments of the "fetch" setting: after the whole publication (no category, or the
// network id's own) "/-1/0/<fetch>", else "/0/<fetch>".
std::string fetchPaging(const std::optional<std::string>& categoryId, const std::string& fetch) {
    if (!categoryId || *categoryId == netId()) return "/-1/0/" + fetch;
    return "/0/" + fetch;
}

// A candidate category id counts when it is present and is not the network id.
const std::string kWholeObjectMarker = "-1";

// Whether the model holds at least one category (the content of an earlier answer or launch). A
// model still empty takes the stored content when that holds categories.
bool modelHoldsContent() {
    auto& model = ZVDataSourceManager::sharedInstance();
    bool holds = false;
    model.readDataSource([&](const Json& categories) { holds = categories.is_array() && !categories.empty(); });
    if (holds) return true;
    size_t textSize = 0;
    auto stored = ZVCache::sharedCache().storedJsonForPath(kJsonStoredPath, ZVCacheDirectoryJSONData,
                                                          ZVCache::JsonShape::Array, &textSize);
    if (!stored || stored->empty()) return false;
    model.setDataSource(std::move(*stored));
    model.noteDataSourceTextSize(textSize);
    return true;
}

bool counts(const std::optional<std::string>& id) { return id && !id->empty() && *id != netId(); }

std::optional<std::string> textAt(const Json* dictionary, const char* key) {
    if (!dictionary) return std::nullopt;
    const Json* value = platform::objectForKey(*dictionary, key);
    if (!value || value->is_null()) return std::nullopt;
    return platform::textOf(*value);
}

// The category of the cache status updated last, ignoring the entries of category "0"; of equal
// stamps the later entry wins. Entries whose stamp is not text are skipped.
std::optional<std::string> latestUpdatedCategory(const Json& entries) {
    std::optional<std::string> best, bestStamp;
    if (!entries.is_array()) return best;
    for (const Json& entry : entries) {
        const Json* category = platform::objectForKey(entry, "category_id");
        const Json* stamp = platform::objectForKey(entry, "updated_datetime");
        if (!category || category->is_null() || !stamp || !stamp->is_string()) continue;
        const std::string id = platform::textOf(*category);
        if (id == "0" || id.empty()) continue;
        if (!bestStamp || stamp->get<std::string>() >= *bestStamp) {
            bestStamp = stamp->get<std::string>();
            best = id;
        }
    }
    return best;
}

// The category with id `categoryId` in `categories`, depth first through "subcats".
Json* findCategory(Json& categories, const std::string& categoryId) {
    if (!categories.is_array()) return nullptr;
    for (Json& category : categories) {
        if (!category.is_object()) continue;
        const Json* cid = platform::objectForKey(category, "cid");
        if (cid && !cid->is_null() && platform::textOf(*cid) == categoryId) return &category;
        if (auto subcats = category.find("subcats"); subcats != category.end())
            if (Json* found = findCategory(*subcats, categoryId)) return found;
    }
    return nullptr;
}

// Null values of a profile, and of its dictionary values, become empty texts.
Json profileWithoutNulls(Json profile) {
    for (auto& [key, value] : profile.items()) {
        if (value.is_null()) {
            value = "";
        } else if (value.is_object()) {
            for (auto& [innerKey, inner] : value.items())
                if (inner.is_null()) inner = "";
        }
    }
    return profile;
}

void setLaunchFlags(Zelvo_IPadAppDelegate& app, bool content, bool category) {
    auto flags = app.requestType();
    if (!flags) {
        flags = std::make_shared<RequestType>();
        app.setRequestType(flags);
    }
    if (content) flags->contentJsonReady = 1;
    if (category) flags->categoryDataReady = 1;
}

// A damaged stored file is set aside and counts as missing.
std::optional<Json> cachedArray(const std::string& key, size_t* textSize = nullptr) {
    return ZVCache::sharedCache().storedJsonForPath(key, ZVCacheDirectoryJSONData, ZVCache::JsonShape::Array, textSize);
}

// Through the category downloads' hook when one is installed (the launch installs the indexer
// there), else the indexer itself.
void generateArticleIndexing() {
    const auto calls = ZVCategoryDownloaderCalls::installed();
    if (calls.generateArticleIndexing) calls.generateArticleIndexing();
    else ZLOnDeviceSearchIndexer::generateArticleIndexing();
}

// A manager the offline top-up started (held in catDwnldMgrArray).
bool isOfflineTopUp(const Zelvo_IPadAppDelegate& app, const ZVCategoryDownloadManager& manager) {
    const auto managers = app.catDwnldMgrArray();
    return managers && std::any_of(managers->begin(), managers->end(), [&](const auto& held) { return held.get() == &manager; });
}

}  // namespace

// ---- Launch entry -------------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::requestSkeletonAndCategoryDataBasedOnPreload() {
    const auto attributes = ZVUtilities::getURLAttributes(homePageURLString());
    const Json* params = attributes ? platform::dictionaryForKey(*attributes, "params") : nullptr;
    const Json* preload = params ? platform::objectForKey(*params, "preloadImages") : nullptr;
    auto& facade = ZVDataSource::sharedInstance();
    facade.mIsPreload = preload && platform::boolValue(*preload);
    facade.getFavoriteItemsIfNescessary();

    auto flags = requestType();
    if (!flags || (flags->contentJsonReady == 0 && flags->categoryDataReady == 0)) {
        auto& cache = ZVCache::sharedCache();
        auto& model = ZVDataSourceManager::sharedInstance();
        const bool updated = model.isJsonSkeletonUpdated() || model.isAnyCategoryUpdated();
        // A cached file that does not read as content counts as missing.
        size_t contentTextSize = 0;
        auto content = cache.hasDataForPath(kJsonStoredPath, ZVCacheDirectoryJSONData)
                           ? cachedArray(kJsonStoredPath, &contentTextSize)
                           : std::nullopt;
        auto skeleton = cache.hasDataForPath(kSkeletonStoredPath, ZVCacheDirectoryJSONData) ? cachedArray(kSkeletonStoredPath)
                                                                                             : std::nullopt;
        if (updated || !content || !skeleton) {
            requestSkeletonAndCategoryDataWithCategoryID(std::nullopt);
            setDownloadInProgress(true);
        } else {
            // The parsed trees are handed over, not copied: the content is the largest thing held.
            model.setDataSource(std::move(*content));
            model.noteDataSourceTextSize(contentTextSize);
            model.setJsonSkeleton(std::move(*skeleton));
            model.checkDownloadedCat();
            setLaunchFlags(*this, true, true);
            updateDownloadingStatus();
        }
    }

    if (isFirstLaunch() && !downloadInProgress()) {
        mCategoryUpdateIsInProgress = updateCategories();
        if (mCategoryUpdateIsInProgress) {
            updateDownloadingStatus();
            setDownloadInProgress(true);
        } else {
            setIsFirstLaunch(false);
        }
    }
}

// ---- Content URL --------------------------------------------------------------------------------

Zelvo_IPadAppDelegate::ContentRequest Zelvo_IPadAppDelegate::getContentRequestForLaunch() {
    const std::string home = homePageURLString();
    const auto attributes = ZVUtilities::getURLAttributes(home);
    const Json* params = attributes ? platform::dictionaryForKey(*attributes, "params") : nullptr;
    const std::optional<std::string> fromHome = getCategoryIdForString(home);
    std::optional<std::string> fromCategory = textAt(params, "category");
    if (!fromCategory) fromCategory = attributes ? textAt(&*attributes, "categoryID") : std::nullopt;
    const std::optional<std::string> fromPreload = textAt(params, "preload");
    const auto fetch = contentJsonFetchSetting();

    const Json policyValue = ZVAppSettingsManager::sharedInstance().getContentOnLaunchInfo();
    std::optional<std::string> policy;
    ContentRequest request;
    if (policyValue.is_array()) {
        policy = "";
        for (const Json& id : policyValue)
            if (!id.is_null()) request.prefetchList.push_back(platform::textOf(id));
    } else if (!policyValue.is_null()) {
        policy = platform::textOf(policyValue);
    }

    // The category whose content object is asked for (none: the whole publication's).
    std::optional<std::string> category;
    if (policy == kAppLaunchAll) {
        category = std::nullopt;
    } else if (policy == kAppLaunchLatest) {
        ZVDataSource::sharedInstance().requestCacheStatus();
        // No category entry in the status: the whole object.
        category = latestUpdatedCategory(ZVDataSourceManager::sharedInstance().cacheStatus());
    } else if (policy && *policy != kAppLaunchNone) {
        request.categoryAndSkeleton = true;
        if (counts(fromHome)) category = fromHome;
        else if (counts(fromCategory)) category = fromCategory;
        request.url = contentURL(category);
        return request;
    } else if (counts(fromCategory)) {
        category = fromCategory;
    } else if (counts(fromPreload)) {
        category = fromPreload;
    } else if (counts(fromHome)) {
        category = fromHome;
    } else if (policy) {
        // The "none" policy: the skeleton alone, never paged.
        request.prefetchList.clear();
        request.url = ZVEndpoints::current().skeleton();
        return request;
    }
    request.prefetchList.clear();
    request.url = contentURL(category, fetch ? fetchPaging(category, *fetch) : std::string());
    return request;
}

void Zelvo_IPadAppDelegate::requestSkeletonAndCategoryDataWithCategoryID(const std::optional<std::string>&) {
    const Json policy = ZVAppSettingsManager::sharedInstance().getContentOnLaunchInfo();
    const bool asksCacheStatus = policy.is_string() && policy.get<std::string>() == kAppLaunchLatest;
    if (asksCacheStatus && platform::MainLoop::main().isMainThread()) {
        // The cache status is a blocking request: it runs off the main thread, and the content
        // request starts on the main thread once it is in.
        auto self = sharedPointer();
        platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([self] {
            ContentRequest request = self->getContentRequestForLaunch();
            platform::runOnMain([self, request] { self->startContentRequest(request); });
        });
        return;
    }
    startContentRequest(getContentRequestForLaunch());
}

void Zelvo_IPadAppDelegate::startContentRequest(const ContentRequest& request) {
    if (request.categoryAndSkeleton) ZVLog("Category and Skeleton Download with URL %s", request.url.c_str());
    else ZVLog("[NETWORK_STATE] Category and Skeleton Download request made for URL - %s", request.url.c_str());
    ZVDataSource::sharedInstance().getJsonForURLNeedToCacheIsCompleteJsonRequest(request.url, sharedPointer(), true, true);
    if (request.categoryAndSkeleton && !request.prefetchList.empty()) fetchPrefetchList(request.prefetchList);
}

void Zelvo_IPadAppDelegate::setPrefetchedCategoryReceiver(PrefetchedCategoryReceiver receiver) {
    std::lock_guard<std::mutex> lock(contentMutex_);
    prefetchedCategoryReceiver_ = std::move(receiver);
}

void Zelvo_IPadAppDelegate::fetchPrefetchList(const std::vector<std::string>& ids) {
    // The screen on top now receives the categories, on the main thread and only while it lives.
    std::weak_ptr<platform::ViewController> screen = zvscreens::getTopViewController();
    std::vector<std::pair<std::string, std::string>> urls;
    const auto fetch = contentJsonFetchSetting();
    for (const std::string& id : ids) urls.emplace_back(contentURL(id, fetch ? "/0/" + *fetch : std::string()), id);
    auto self = sharedPointer();
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([self, screen, urls] {
        for (const auto& [url, id] : urls) {
            // The platform's content calls are POSTs with the request context, as every other.
            const platform::UrlRequest request = ZVPlatformRequest::platformPost(url, ZVPlatformRequest::requestTimeout())
                                                     .setKind(platform::RequestKind::ContentJson);
            // Only the category asked for is read: an error page or report is nothing read.
            const ZVJudgedAnswer result = ZVDownloadGate::fetch(ZVDownloadKind::Category, request, {}, id);
            const bool read = result.accepted();
            Json data = read ? Json::array({result.body(), id}) : Json::array();
            if (!read) ZVLog("[NETWORK_STATE] prefetch of category %s failed", id.c_str());
            platform::runOnMain([self, screen, data = std::move(data), id = id] {
                auto target = screen.lock();
                if (!target) {
                    ZVLog("[APP_STATE] prefetched category %s: its screen has gone", id.c_str());
                    return;
                }
                PrefetchedCategoryReceiver receiver;
                {
                    std::lock_guard<std::mutex> lock(self->contentMutex_);
                    receiver = self->prefetchedCategoryReceiver_;
                }
                if (receiver) receiver(*target, data);
                else ZVLog("[APP_STATE] prefetched category %s: no receiver installed", id.c_str());
            });
        }
    });
}

void Zelvo_IPadAppDelegate::requestSkeletonAndCategoryData() {
    const auto fetch = contentJsonFetchSetting();
    const std::string url = contentURL(std::nullopt, fetch ? fetchPaging(std::nullopt, *fetch) : std::string());
    ZVLog("Category and Skeleton Download with URL %s", url.c_str());
    ZVDataSource::sharedInstance().getJsonForURLNeedToCacheIsCompleteJsonRequest(url, sharedPointer(), true, true);
}

// ---- Completion ---------------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::contentDownloadFailed(const char* reason, const ZVFailure* failure) {
    ZVLog("json (getjson/jsonObject/%s) download failed%s", netId().c_str(), reason);
    if (bgFetch()) ZVAppDelegateCalls::callBgFetchFailed();
    // A launch over a good cache goes on from it, as after a dropped connection: the relaunch
    // puts the previous stamps back, so the next launch asks again for what this one missed, and
    // the cached home page it shows tells what failed.
    const bool goodCache = needToShowCancelButtonOnNetworkError();
    // A first launch, with no content kept to go on with, whose server answered at once says so
    // at once and names what failed (not at the launch timer's end, as a slow connection).
    if (failure && !goodCache && !bgFetch() && !launchedWithExistingCache() && !isAppLaunched() && !refreshInProgress() &&
        !isBackgroundRefreshIsInProgress() && ZVFailureWords::knownAtOnce(*failure)) {
        const auto words = ZVFailureWords::wordsFor(*failure);
        ZVAppDelegateCalls::callLaunchFailed(words);
        return;
    }
    displayNetWorkErrorOnCleanRefresh(failure ? std::optional<ZVFailure>(*failure) : std::nullopt);
}

bool Zelvo_IPadAppDelegate::mergeSignedInProfileFromContext(const Json& context) {
    if (!context.is_object() || context.empty()) return false;
    const Json* providerValue = platform::objectForKey(context, "provider");
    if (!providerValue || !providerValue->is_string() || providerValue->get<std::string>().empty()) return false;
    const std::string provider = providerValue->get<std::string>();
    // Only the provider signed in now, with a token of its own, takes a profile from content.
    const auto signedIn = platform::UserDefaults::standardUserDefaults().stringForKey(kDefaultProviderKey);
    auto store = ZVUtilities::getOAuthProviderStore();
    const Json* entry = store ? platform::objectForKey(*store, provider) : nullptr;
    const auto token = entry && entry->is_object() ? platform::stringForKey(*entry, "access_token") : std::nullopt;
    if (!signedIn || *signedIn != provider || !token || token->empty()) {
        ZVLog("[APP_STATE] content context for provider %s ignored: not the signed-in provider", provider.c_str());
        return false;
    }
    const Json* profileValue = platform::objectForKey(context, "profile");
    Json profile = profileValue && profileValue->is_object() ? profileWithoutNulls(*profileValue) : Json::object();
    Json merged = *entry;
    Json newContext = context;
    newContext["profile"] = profile;
    merged["profile"] = profile;
    merged["context"] = newContext;
    (*store)[provider] = merged;
    if (!ZVUtilities::setOAuthProviderStore(store)) {
        ZVLog("[APP_STATE] signed-in profile could not be stored");
        return false;
    }
    return true;
}

void Zelvo_IPadAppDelegate::jsonDidFinish(ZVJsonDownloader& download) {
    if (ZVLaunchAttempt::isAbandoned(download.launchAttempt(), "a content answer")) return;
    if (download.error()) {
        const ZVFailure failure =
            download.failure().value_or(ZVFailure{ZVDownloadKind::Content, download.transportError() ? download.transportError() : download.error()});
        contentDownloadFailed("", &failure);
        return;
    }
    const std::string url = download.dataURL();
    // The answer is taken over from the download (nothing reads it after this call): its parts
    // move into the model instead of being copied.
    std::optional<Json>& answer = download.dataSource;
    const bool skeletonRequest = url.find("getjson/skeleton") != std::string::npos || !download.isSkeletonWithCategoryData;
    const bool wellFormed =
        answer && (skeletonRequest ? answer->is_array()
                                   : answer->is_object() && platform::arrayForKey(*answer, "skeleton") != nullptr);
    if (!wellFormed) {
        const ZVFailure failure{ZVDownloadKind::Content, std::nullopt, 200, ZVRefusal::WrongShape};
        contentDownloadFailed(": the answer is not content", &failure);
        return;
    }

    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setBool(true, ZVJsonDataAvailable);
    defaults.synchronize();
    if (answer->is_object())
        if (const Json* context = platform::objectForKey(*answer, "context")) mergeSignedInProfileFromContext(*context);
    // The services that keep other user content (books, custom content, reviews) sync with it.
    ZVDataSource::sharedInstance().downloadOtherContent();

    auto& model = ZVDataSourceManager::sharedInstance();
    if (!skeletonRequest) {
        Json* jsonValue = platform::objectForKey(*answer, "json");
        Json content = jsonValue ? std::move(*jsonValue) : Json();
        Json skeleton = std::move((*answer)["skeleton"]);
        // "-1" is the whole-object marker that a "fetch" setting puts in the path: no category.
        const auto categoryId = getCatIdFromURLString(url);
        if (categoryId && *categoryId != kWholeObjectMarker) {
            model.setJsonSkeleton(skeleton);
            writeJsonOfDataSource(skeleton, kSkeletonStoredPath);
            Json* category = findCategory(skeleton, *categoryId);
            if (category && content.is_object() && !content.empty()) {
                (*category)[*categoryId] = content.contains(*categoryId) ? content[*categoryId] : Json();
                if (content.contains("subcats")) (*category)["subcats"] = content["subcats"];
            }
            model.setDataSource(skeleton);
            model.checkDownloadedCat();
            model.catStoreUpdate(skeleton);
            writeJsonOfDataSource(skeleton, kJsonStoredPath);
            setLaunchFlags(*this, true, true);
            updateDownloadingStatus();
        } else {
            Json categories = content.is_array() ? std::move(content) : Json::array();
            // An answer without categories ("json" missing or empty) would leave the reader with
            // nothing to show: the content already held stays, in memory and on disk.
            if (categories.empty() && modelHoldsContent()) {
                ZVLog("[APP_STATE] the content answer holds no categories; the content already held stays");
                if (!bgFetch()) {
                    setLaunchFlags(*this, true, true);
                    updateDownloadingStatus();
                }
                if (bgFetch()) ZVAppDelegateCalls::callBgFetchComplete();
                loadGenericHomePageIfNotLoaded();
                return;
            }
            if (!bgFetch()) {
                defaults.setBool(true, kCompleteDownloadKey);
                defaults.synchronize();
                // The model takes the tree by move, with its stored text for the home page to reuse.
                std::optional<std::string> storedText = storeWholeContent(categories, skeleton);
                if (storedText) model.setDataSource(std::move(categories), std::move(*storedText));
                else model.setDataSource(std::move(categories));
                model.setJsonSkeleton(skeleton);
                model.checkDownloadedCat();
                // Before the content is announced: a kept category it holds short is topped up
                // below, and the content counts as taken only once that has come.
                holdBackContentForTopUp();
                setLaunchFlags(*this, true, true);
                updateDownloadingStatus();
            } else {
                writeJsonOfDataSource(categories, kJsonStoredPath);
                writeJsonOfDataSource(skeleton, kSkeletonStoredPath);
            }
            // The answer's tree is freed by a worker too.
            platform::DispatchQueue::global().async([doomed = std::move(categories)] {});
            // The whole object is in: the categories kept offline are topped up.
            auto self = sharedPointer();
            platform::runOnMain([self] { self->startDownloadedIssueDownload(); });
        }
    } else {
        const Json& skeleton = *answer;
        model.setJsonSkeleton(skeleton);
        writeJsonOfDataSource(skeleton, kSkeletonStoredPath);
        const Json merged = getMostRecentCategoriesMergedData(skeleton);
        if (!bgFetch()) {
            model.setDataSource(merged);
            writeJsonOfDataSource(merged, kJsonStoredPath);
        }
        setLaunchFlags(*this, true, false);
        model.checkDownloadedCat();
        if (mJsonRefreshIsProgress) {
            const Json ids = refreshedCatIds();
            const bool onlyTheRoots = ids.is_array() && ids.size() == 1 && platform::intValue(ids[0]) == -1;
            if (!ids.is_array() || ids.empty() || onlyTheRoots) {
                ZVLog("[APP_STATE] refresh upon JSON change: skeleton in, no category to download");
                return;
            }
            for (const Json& id : ids) {
                ZVDataSource::sharedInstance().incrementFilesToDownloadCount();
                requestCategoryDataForId(platform::textOf(id));
            }
            return;
        }
        setLaunchFlags(*this, true, true);
        updateDownloadingStatus();
    }

    if (bgFetch()) ZVAppDelegateCalls::callBgFetchComplete();
    loadGenericHomePageIfNotLoaded();
    generateArticleIndexing();
}

namespace {

// Stores a content text made from the tree under its key; no text (it could not be made) or a
// failed store is logged, and the last stored copy stays.
void storeJsonText(const std::optional<std::string>& text, const std::string& key) {
    if (!text || !ZVCache::sharedCache().storeDataOfTypeForPath(*text, ZVCacheDirectoryJSONData, key))
        ZVLog("[APP_STATE] content JSON could not be stored under %s", key.c_str());
}

}  // namespace

// The large work on the whole object is done by workers while the window keeps answering. Its
// text is made once, a category at a time by several workers side by side: a category's text is
// its file's, and the list's text (the stored content, later the home page's JSON) is those texts
// joined, as the JSON library writes a list. Each worker only reads the tree and writes files of
// its own. Answers the list's text, or nullopt when it could not be made.
std::optional<std::string> Zelvo_IPadAppDelegate::storeWholeContent(const Json& categories, const Json& skeleton) {
    if (!categories.is_array()) {
        writeJsonOfDataSource(categories, kJsonStoredPath);
        writeJsonOfDataSource(skeleton, kSkeletonStoredPath);
        return std::nullopt;
    }
    auto& model = ZVDataSourceManager::sharedInstance();
    const std::string folder = ZVCache::sharedCache().getJSONDataStoredPathBase();
    constexpr size_t kWorkers = 4;
    std::vector<std::string> texts(categories.size());
    std::vector<platform::Task> parts;
    for (size_t first = 0; first < kWorkers; ++first)
        parts.push_back([&, first] {
            // Every kWorkers-th category, so that large and small ones spread over the workers.
            for (size_t at = first; at < texts.size(); at += kWorkers) {
                texts[at] = platform::toJsonText(categories[at]);
                model.storeCategoryFile(categories[at], texts[at], folder);
            }
        });
    parts.push_back([&] { writeJsonOfDataSource(skeleton, kSkeletonStoredPath); });
    platform::runPartsOffMainThread(std::move(parts));

    std::optional<std::string> text;
    platform::runOffMainThread([&] {
        size_t size = 2 + texts.size();
        for (const std::string& part : texts) size += part.size();
        text.emplace();
        text->reserve(size);
        *text += '[';
        for (std::string& part : texts) {
            if (text->size() > 1) *text += ',';
            *text += part;
            std::string().swap(part);  // each category's text goes as soon as it is in
        }
        *text += ']';
        storeJsonText(text, kJsonStoredPath);
    });
    return text;
}

// ---- Category ids of content URLs ---------------------------------------------------------------

std::optional<std::string> Zelvo_IPadAppDelegate::getCatIdFromURLString(const std::string& url) {
    const std::string path = url.substr(0, url.find('?'));
    const std::string net = netId();
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    const auto at = std::find(parts.begin(), parts.end(), net);
    if (!net.empty() && at != parts.end() && at + 1 != parts.end()) return *(at + 1);
    return ZVUtilities::getValueForKey(KCatIdKey, platform::UrlRequest::withString(url));
}

std::optional<std::string> Zelvo_IPadAppDelegate::getCatIdFromRequest(const platform::UrlRequest& request) {
    return getCatIdFromURLString(request.url.absoluteString());
}

void Zelvo_IPadAppDelegate::writeJsonOfDataSource(const Json& object, const std::string& key) {
    // The text is made from the tree in place: handing `object` to the text helper, which takes an
    // optional value, copied the whole content before writing it.
    std::optional<std::string> text;
    if (object.is_object() || object.is_array()) {
        try {
            text = object.dump();
        } catch (const std::exception& e) {
            ZVLog("Error while creating string  from object, Error = %s", e.what());
        }
    } else {
        text = ZVUtilities::getStringFromObject(object);  // logs why it gives no text
    }
    storeJsonText(text, key);
}

// ---- Updated categories -------------------------------------------------------------------------

bool Zelvo_IPadAppDelegate::updateCategories() {
    auto& model = ZVDataSourceManager::sharedInstance();
    const bool designAndSkeletonUpdated = model.isTemplatesDataUpdated() && model.isJsonSkeletonUpdated();
    bool requested = false;
    auto request = [&](const std::string& id, const std::string& rootId, bool isRoot) {
        if (!model.isCategoryArticlesPresentForID(id) || !model.isCategoryUpdated(id)) return;
        setRefreshInProgress(true);
        if (!designAndSkeletonUpdated) {
            setRootViewControllerUserInteraction(false);
            if (!isFirstLaunch())
                if (auto* top = dynamic_cast<ZVViewController*>(zvscreens::getTopViewController().get()))
                    top->displayDownloadProgress();
        }
        ZVDataSource::sharedInstance().requestCategoryForId(id, rootId, isRoot);
        requested = true;
    };
    // The ids are read in place (the model is the whole content); the requests go out after.
    struct Candidate {
        std::string id, rootId;
        bool isRoot;
    };
    std::vector<Candidate> candidates;
    model.readDataSource([&](const Json& roots) {
        for (const Json& root : roots) {
            const Json* cid = platform::objectForKey(root, "cid");
            if (!cid || cid->is_null()) continue;
            const std::string rootId = platform::textOf(*cid);
            candidates.push_back({rootId, rootId, true});
            if (const Json* subcats = platform::arrayForKey(root, "subcats")) {
                for (const Json& sub : *subcats) {
                    const Json* subId = platform::objectForKey(sub, "cid");
                    if (subId && !subId->is_null()) candidates.push_back({platform::textOf(*subId), rootId, false});
                }
            }
        }
    });
    for (const Candidate& candidate : candidates) request(candidate.id, candidate.rootId, candidate.isRoot);
    return requested;
}

// ---- Single categories --------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::requestCategoryDataForId(const std::string& categoryId) {
    auto manager = std::make_shared<ZVCategoryDownloadManager>();
    {
        std::lock_guard<std::mutex> lock(contentMutex_);
        categoryManagers_.push_back(manager);
    }
    manager->setDelegate(sharedPointer());
    manager->downloadCategoryForId(categoryId);
}

void Zelvo_IPadAppDelegate::categoryDataDownloadDidFinish(ZVCategoryDownloadManager& manager) {
    // The manager stays alive until this answer has run.
    std::shared_ptr<ZVCategoryDownloadManager> keep;
    {
        std::lock_guard<std::mutex> lock(contentMutex_);
        auto at = std::find_if(categoryManagers_.begin(), categoryManagers_.end(),
                               [&](const auto& held) { return held.get() == &manager; });
        if (at != categoryManagers_.end()) {
            keep = *at;
            categoryManagers_.erase(at);
        }
    }
    const bool topUp = isOfflineTopUp(*this, manager);
    if (ZVLaunchAttempt::isAbandoned(manager.launchAttempt(), "a category answer")) {
        if (topUp) offlineTopUpEnded(manager.categoryId(), false);
        cleanupMemoryForCategoryDownloader(manager);
        return;
    }
    if (topUp) offlineTopUpEnded(manager.categoryId(), !manager.error());
    if (manager.error()) {
        if (topUp) {
            // The content has arrived; a kept category that could not be completed keeps the
            // articles it has and is asked for again at the next launch.
            const auto failure = manager.failure();
            ZVLog("[APP_STATE] category %s kept offline could not be completed: %s", manager.categoryId().c_str(),
                  failure ? ZVFailureWords::wordsFor(*failure).detail().c_str() : manager.error()->localizedDescription().c_str());
            // Told as the launch's other refusals are: its kept articles stay shown.
            if (!bgFetch())
                tellLaunchRefusalOverHome(ZVFailureWords::wordsOverHome(
                    ZVFailureWords::wordsFor(failure.value_or(ZVFailure{ZVDownloadKind::Category, *manager.error()})),
                    ZVShownInstead::KeptContent));
            cleanupMemoryForCategoryDownloader(manager);
            return;
        }
        displayNetWorkErrorOnCleanRefresh(manager.failure());
        cleanupMemoryForCategoryDownloader(manager);
        return;
    }
    setLaunchFlags(*this, false, true);
    if (mJsonRefreshIsProgress) {
        ZVDataSource::sharedInstance().incrementFilesDownloadedCount();
        ZVLog("[APP_STATE] refresh upon JSON change: category %s in", manager.categoryId().c_str());
    } else {
        updateDownloadingStatus();
    }
    cleanupMemoryForCategoryDownloader(manager);

    // The sections template comes with the content.
    constexpr int kSections = 6;
    if (ZVUtilities::isFirstLaunchOfApp()) {
        if (!isSectionTemplateAvailableFromBundle()) return;
        if (const auto html = getTemplateForType(kSections))
            setTemplateToDataSource(getBaseURLReplacedString(*html), kSections);
    } else {
        const bool wasCached = isTemplateAvailableInCacheForType(kSections);
        if (const auto html = getTemplateForType(kSections)) setTemplateToDataSource(*html, kSections);
        if (!wasCached) return;
    }
    if (!ZVDataSourceManager::sharedInstance().sectionViewController())
        createAndLoadSectionPage(ZVDataSourceManager::sharedInstance());
}

void Zelvo_IPadAppDelegate::cleanupMemoryForCategoryDownloader(ZVCategoryDownloadManager& manager) {
    auto managers = catDwnldMgrArray();
    if (!managers || managers->empty()) {
        setCatDwnldMgrArray(nullptr);
        return;
    }
    auto copy = std::make_shared<std::vector<std::shared_ptr<ZVCategoryDownloadManager>>>(*managers);
    const std::string id = manager.categoryId();
    auto at = std::find_if(copy->begin(), copy->end(), [&](const auto& held) { return held && held->categoryId() == id; });
    if (at != copy->end()) copy->erase(at);
    setCatDwnldMgrArray(copy);
}

// ---- Templates and touches ----------------------------------------------------------------------

std::optional<std::string> Zelvo_IPadAppDelegate::getDefaultTemplateForType(int templateType) {
    const std::string* file = templateType == 1 ? &JSCategoryNameURL : templateType == 2 ? &JSArticlesNameURL : nullptr;
    if (!file) return std::nullopt;
    const auto names = ZVCache::sharedCache().getArrayFromFileName(*file);
    if (!names || !names->is_array() || names->empty() || (*names)[0].is_null()) return std::nullopt;
    return platform::textOf((*names)[0]);
}

void Zelvo_IPadAppDelegate::setRootViewControllerUserInteraction(bool enabled) {
    zvscreens::setRootViewControllerUserInteraction(enabled);
    ZVLog("setRootViewControllerUserInteraction =%d", enabled ? 1 : 0);
}

void Zelvo_IPadAppDelegate::enableUserInteratcionOfWindow(bool enabled) {
    ZVLog("enableUserInteratcionOfWindow=%d", enabled ? 1 : 0);
    if (auto w = window()) w->setUserInteractionEnabled(enabled);
}
