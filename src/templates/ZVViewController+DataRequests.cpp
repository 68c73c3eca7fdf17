// Article and category data that pages ask for after they are shown, the downloads behind them,
// and the merge of a downloaded category file at launch.
//
// A "getjson/articles/" command is answered exactly once. The answer is the articles asked for
// when the app holds them or the server sends them; in every other case (offline, the app already
// holds its maximum, a request for more is running, the server fails, stalls, drops the
// connection or answers something that is not a list of articles) it is the articles the app
// holds, and the log says why. A failure (offline, the server fails, stalls, drops the connection
// or answers something that is not a list of articles) is no success: the held articles come with
// the failure as a second argument, in the failure words (ZVFailureWords::answerForPage). A failed
// answer never changes the content model or its file.

#include "templates/ZVViewController.h"

#include <algorithm>
#include <memory>

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "documents/ZLOnDeviceSearchIndexer.h"
#include "networking/ZVCategoryDownloader.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVFailureWords.h"
#include "networking/ZVJsonDownloader.h"
#include "networking/ZVPlatformRequest.h"
#include "networking/ZVURLConnection.h"
#include "platform/DispatchQueue.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/ui/View.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVAlertTags.h"
#include "templates/ZVBridgeAnswer.h"

using platform::Json;

namespace {

std::string categoryIdOf(const platform::UrlRequest& request) {
    return ZVViewController::getCategoryIdForRequest(request).value_or("");
}

// The whole article list that the model holds for a category at any depth ([] when none).
Json heldArticlesOf(const std::string& categoryId) {
    const auto category = ZVDataSourceManager::sharedInstance().getCategoryOrSubcategoryJsonWithID(categoryId);
    const Json* list = category ? platform::objectForKey(*category, categoryId) : nullptr;
    return list && list->is_array() ? *list : Json::array();
}

// The article items of a download's answer: those of an array, or the values of an object in
// its order; anything that is no article item is left out.
Json itemsOfAnswer(const std::optional<Json>& answer) {
    Json items = Json::array();
    if (!answer || !(answer->is_array() || answer->is_object())) return items;
    for (const auto& [key, value] : answer->items())
        if (value.is_object()) items.push_back(value);
    return items;
}

// The category the items belong to: the "category_id" of the first item.
std::string categoryOfItems(const Json& items) {
    if (items.empty() || !items.front().is_object()) return "";
    return platform::textOf(platform::objectForKey(items.front(), "category_id"));
}

// The path segment after the network id of a server URL ("" when there is none).
std::string categoryIdAfterNetId(const std::string& url) {
    const auto parts = platform::Url(url).pathComponents();
    const std::string netId = ZVUtilities::getNetId().value_or("");
    for (size_t i = 0; !netId.empty() && i + 1 < parts.size(); ++i)
        if (parts[i] == netId) return parts[i + 1];
    return "";
}

// Appends fetched items to the category and stores the model. Answers whether the model changed.
bool mergeFetchedArticles(const std::string& categoryId, const Json& items) {
    auto& model = ZVDataSourceManager::sharedInstance();
    if (!model.updateDataSourceForCategoryID(categoryId, items)) return false;
    if (!model.saveJsonData()) ZVLog("[NETWORK_STATE] Articles of category %s merged but not stored", categoryId.c_str());
    return true;
}

// Cache-status stamps compare as dates on the 24-hour clock. Answers whether the page's data,
// stamped `pageStamp`, needs nothing from the app: the same stamp, or a later one. Without an app
// stamp that reads as a date the app knows of nothing newer; a page stamp that does not read as a
// date is taken as old, so the page gets the data.
bool pageIsUpToDate(const std::string& pageStamp, const std::optional<std::string>& appStamp) {
    if (!appStamp) return true;
    if (pageStamp == *appStamp) return true;
    const auto appDate = ZVDataSourceManager::dateFromTimeStamp(*appStamp);
    if (!appDate) return true;
    const auto pageDate = ZVDataSourceManager::dateFromTimeStamp(pageStamp);
    return pageDate && *pageDate > *appDate;
}

}  // namespace

// ---- answering the page --------------------------------------------------------------------------

namespace {

// Runs "oTmpl.<callback>(<articles>)" in the web view, or "oTmpl.<callback>(<articles>,<failure>)"
// when the articles asked for did not come, or says why nothing ran.
void answerPage(platform::WebView* webView, const std::string& callback, const Json& articles,
                const std::optional<ZVFailure>& failure = std::nullopt) {
    if (!webView) {
        ZVLog("[BRIDGE] getjson/articles: no page to answer");
        return;
    }
    if (!failure) {
        ZVBridgeAnswer::answer(*webView, callback, articles);
        return;
    }
    ZVFailure named = *failure;
    named.what = "list of more articles";
    const ZVFailureText words = ZVFailureWords::wordsFor(named);
    ZVLog("[BRIDGE] getjson/articles: %s (told to the page with the held articles)", words.detail().c_str());
    ZVBridgeAnswer::send(*webView,
                         ZVBridgeAnswer::callbackScriptWithValues(callback, {articles, ZVFailureWords::answerForPage(words)}));
}

}  // namespace

// ---- getjson/articles ----------------------------------------------------------------------------

void ZVViewController::fetchArticlesForUrl(const platform::UrlRequest& request) {
    const std::string categoryId = categoryIdOf(request);
    const std::string count = ZVUtilities::getValueForKey("cnt", request).value_or("");
    const auto alertNoInternet = ZVUtilities::getValueForKey("alertNoInternet", request);
    // A missing or empty count (or one below zero) asks for every article.
    const int64_t wanted = count.empty() ? -1 : std::max<int64_t>(-1, platform::intValue(count));

    platform::WebView* callerOrPage = callingWebView() ? callingWebView() : currentPageWebView();
    // The command is answered now: the pending state goes with it, so the screen's next own
    // download is not taken for this command.
    auto answerNow = [&](platform::WebView* target, const Json& articles, const std::optional<ZVFailure>& failure = std::nullopt) {
        const std::string callback = getJsonCallBackMethod;
        getJsonCallBackMethod.clear();
        isGetJSONArticlesReq = false;
        answerPage(target, callback, articles, failure);
    };

    if (boolForKey(request, "includeSubCats")) {
        answerNow(callerOrPage, ZVDataSourceManager::sharedInstance().getAllArticlesForCategoryID(categoryId));
        return;
    }
    const Json held = getDataSourceForId(categoryId);
    if (held.empty()) ZVLog("--->> ==ERROR== THE Data source for the id %s is Empty or not present", categoryId.c_str());
    if (wanted == -1) {
        answerNow(currentPageWebView(), held);
        return;
    }
    if (!ZVUtilities::isInternetAvailable()) {
        answerNow(callerOrPage, held, ZVFailure{ZVDownloadKind::PageData, std::nullopt, 0, ZVRefusal::None, true});
        if (!alertNoInternet || alertNoInternet->empty() || *alertNoInternet == "true")
            ZVUtilities::displayInternetAlertMessageWithTag(zvalert::kOfflineFetchAlertTag, this, std::string("cancel"),
                                                            std::string("TryAgain"));
        return;
    }
    const int64_t holds = static_cast<int64_t>(held.size());
    if (holds >= wanted) {
        answerNow(callerOrPage, Json(held.begin(), held.begin() + wanted));
        return;
    }
    const int maximum = ZVAppSettingsManager::sharedInstance().getMaxArticlesCount();
    if (holds >= maximum) {
        ZVLog("[BRIDGE] getjson/articles: category %s holds %lld articles, the most the app keeps (%d); answering those",
              categoryId.c_str(), static_cast<long long>(holds), maximum);
        answerNow(callerOrPage, held);
        return;
    }
    if (mIsFetchingMoreArticles) {
        ZVLog("[BRIDGE] getjson/articles: more articles are already on their way; answering the %lld held",
              static_cast<long long>(holds));
        answerNow(callerOrPage, held);
        return;
    }

    // More articles from the server. The callback and the page that asked go with the request, so
    // the answer reaches them whatever the screen is asked meanwhile.
    ZVUtilities::getAppDelegate().setIsLoadRelatedArticles(true);
    mIsFetchingMoreArticles = true;
    const std::string callback = getJsonCallBackMethod;
    std::weak_ptr<platform::View> caller;
    if (platform::WebView* sender = callingWebView()) caller = sender->weak_from_this();
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    ZVURLConnection::sendAsynchronousRequest(
        ZVDownloadKind::PageData, getArtclesRequestForItems(wanted - holds, categoryId),
        [weakSelf, caller, callback, categoryId](const ZVJudgedAnswer& answer) {
            // Only a list of articles is merged: anything else (a report, a page, an empty list)
            // leaves the category as it is, and the page gets what is held.
            std::string merged = categoryId;
            std::optional<ZVFailure> failure;
            if (answer.accepted()) {
                const std::string itemsCategory = categoryOfItems(answer.value());
                if (!itemsCategory.empty()) merged = itemsCategory;
                if (!mergeFetchedArticles(merged, answer.value()))
                    ZVLog("[NETWORK_STATE] More articles of category %s: none merged (unknown category or items "
                          "already held)",
                          merged.c_str());
            } else {
                ZVLog("[NETWORK_STATE] More articles of category %s failed: %s; answering the held articles",
                      categoryId.c_str(), answer.reason().c_str());
                failure = answer.failure();
            }
            auto screen = std::dynamic_pointer_cast<ZVViewController>(weakSelf.lock());
            if (!screen) return;
            screen->mIsFetchingMoreArticles = false;
            if (screen->getJsonCallBackMethod == callback) {
                screen->getJsonCallBackMethod.clear();
                screen->isGetJSONArticlesReq = false;
            }
            if (callback.empty()) return;
            // Items of a category the model does not hold leave the page with its own category's list.
            if (!ZVDataSourceManager::sharedInstance().getCategoryOrSubcategoryJsonWithID(merged)) merged = categoryId;
            auto target = std::dynamic_pointer_cast<platform::WebView>(caller.lock());
            answerPage(target ? target.get() : screen->currentPageWebView(), callback, heldArticlesOf(merged), failure);
        });
}

platform::UrlRequest ZVViewController::getArtclesRequestForItems(int64_t count, const std::string& categoryId) const {
    const int64_t offset = static_cast<int64_t>(heldArticlesOf(categoryId).size());
    const std::string paging = "/" + std::to_string(offset) + "/" + std::to_string(count);
    // A plain GET (no request context, no bearer token), bounded like every content answer and
    // given the app's request time-out, so a stalled server ends in the held list.
    platform::UrlRequest request(platform::Url(ZVEndpoints::current().articles(categoryId, paging)),
                                 platform::UrlRequestCachePolicy::UseProtocolCachePolicy,
                                 ZVAppSettingsManager::sharedInstance().getRequestTimeOutTime());
    request.setKind(platform::RequestKind::ContentJson);
    return request;
}

void ZVViewController::jsonDidFinish(ZVJsonDownloader& download) {
    const auto error = download.error();
    if (!error && isGetJSONArticlesReq) {
        const Json items = itemsOfAnswer(download.dataSource);
        std::string categoryId = categoryOfItems(items);
        if (!items.empty() && !categoryId.empty()) mergeFetchedArticles(categoryId, items);
        if (categoryId.empty() || !ZVDataSourceManager::sharedInstance().getCategoryOrSubcategoryJsonWithID(categoryId))
            categoryId = categoryIdAfterNetId(download.dataURL());
        if (!getJsonCallBackMethod.empty()) {
            const std::string callback = getJsonCallBackMethod;
            getJsonCallBackMethod.clear();
            answerPage(callingWebView() ? callingWebView() : currentPageWebView(), callback,
                       heldArticlesOf(categoryId));
        }
        removeLoadingViewOnSuccess(true);
        ZLOnDeviceSearchIndexer::generateArticleIndexing();
        isGetJSONArticlesReq = false;
        return;
    }
    if (loadingView) {
        removeLoadingViewOnSuccess(false);
        const Json info = error ? error->userInfo : Json::object();
        addLoadingViewWithMessage(platform::stringForKey(info, "Title").value_or(""),
                                  platform::stringForKey(info, "Description").value_or(""));
    }
    // A pending command whose download failed still gets the articles the app holds.
    if (isGetJSONArticlesReq && !getJsonCallBackMethod.empty()) {
        const std::string callback = getJsonCallBackMethod;
        getJsonCallBackMethod.clear();
        const std::string categoryId = categoryIdAfterNetId(download.dataURL());
        ZVLog("[NETWORK_STATE] Articles download of category %s failed; answering the held articles",
              categoryId.c_str());
        answerPage(callingWebView() ? callingWebView() : currentPageWebView(), callback, heldArticlesOf(categoryId),
                   download.failureToTell().value_or(ZVFailure{ZVDownloadKind::Content, std::nullopt, 200, ZVRefusal::NotJson}));
    }
    isGetJSONArticlesReq = false;
}

void ZVViewController::bgfetchArticlesForUrl(const platform::UrlRequest& request) {
    const std::string categoryId = categoryIdOf(request);
    const std::string callback = ZVUtilities::getValueForKey("callback", request).value_or("");
    const auto pageStamp = unEscapedValueForKey(request, "currCatTS");
    if (!pageStamp) return;
    Json data;
    if (!categoryId.empty()) {
        if (pageIsUpToDate(*pageStamp, ZVUtilities::getCurrentTimeStampForCategory(categoryId))) return;
        data = getDataSourceForId(categoryId);
        if (data.empty()) return;
    } else {
        if (pageIsUpToDate(*pageStamp, ZVUtilities::getCurrentTimeStampTab5())) return;
        data = ZVDataSourceManager::sharedInstance().dataSource();
    }
    answerPage(currentPageWebView(), callback, data);
}

void ZVViewController::sendBgFetchData(const platform::UrlRequest& request, platform::WebView* webView) {
    ZVUtilities::getAppDelegate().applyBgFetchData();
    const std::string callback = ZVUtilities::getValueForKey("cb", request).value_or("");
    if (callback.empty()) return;
    const auto page = webRequest();
    const std::string pageUrl = page ? page->url.absoluteString() : "";
    Json data;
    if (pageUrl.find("/categories/") != std::string::npos) {
        data = ZVDataSourceManager::sharedInstance().dataSource();
    } else if (pageUrl.find("/articles/") != std::string::npos) {
        data = getCatorSubCatJson(getCategoryIdForRequest(page).value_or("")).value_or(Json::array());
    } else {
        return;
    }
    answerPage(webView ? webView : currentPageWebView(), callback, data);
}

// ---- article arrays ------------------------------------------------------------------------------

std::optional<Json> ZVViewController::getCatorSubCatJson(const std::string& categoryId) const {
    std::optional<Json> found;
    ZVDataSourceManager::sharedInstance().readDataSource([&](const Json& roots) {
        if (!roots.is_array()) return;
        auto listOf = [&](const Json& category) -> bool {
            if (!category.is_object() || platform::textOf(platform::objectForKey(category, "cid")) != categoryId)
                return false;
            const Json* list = platform::objectForKey(category, categoryId);
            if (list && list->is_array()) found = *list;
            return true;
        };
        for (const Json& root : roots) {
            if (listOf(root)) return;
            if (const Json* subcats = root.is_object() ? platform::arrayForKey(root, "subcats") : nullptr)
                for (const Json& sub : *subcats)
                    if (listOf(sub)) return;
        }
    });
    return found;
}

void ZVViewController::setArticlesItemDataSource(const Json& items) {
    Json list = Json::array();
    if (items.is_array()) list = items;
    setArticlesDataSource(std::move(list));
}

void ZVViewController::updateArticlesItemDataSource(const Json& items) {
    Json list = articlesDataSource();
    if (!list.is_array()) list = Json::array();
    if (items.is_array())
        for (const Json& item : items) list.push_back(item);
    setArticlesDataSource(std::move(list));
}

void ZVViewController::requestJsonItemsForRequest(const platform::UrlRequest& request, bool isFetchAllRequest) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setBool(true, kIsImageDownloadInProgress);
    defaults.synchronize();
    ZVDataSource::sharedInstance().getJsonForURL(request.url.absoluteString(), ZVDownloadKind::PageData, sharedScreen(), isFetchAllRequest);
}

void ZVViewController::checkDataForArticleIds() { getRelatedArticlesIds(contextJson); }

// ---- category file merge -------------------------------------------------------------------------

void ZVViewController::processTheData(const Json& parameters) {
    if (!parameters.is_array() || parameters.size() < 2) return;
    const Json& data = parameters[0];
    const auto file = data.is_string() ? platform::parseJson(data.get<std::string>()) : std::optional<Json>(data);
    const std::string categoryId = platform::textOf(parameters[1]);
    const Json* json = file && file->is_object() ? platform::objectForKey(*file, "json") : nullptr;
    const Json* skeleton = file && file->is_object() ? platform::objectForKey(*file, "skeleton") : nullptr;
    if (!json || !json->is_object() || !skeleton) {
        ZVLog("[NETWORK_STATE] Category file %s not merged: no category and skeleton in it", categoryId.c_str());
        return;
    }
    const auto rootId = getRootCat(*skeleton, categoryId);
    if (!rootId) {
        ZVLog("[NETWORK_STATE] Category file %s not merged: the skeleton has no root for it", categoryId.c_str());
        return;
    }
    ZVDataSourceManager::sharedInstance().modifyDataSource([&](Json& roots) {
        if (!roots.is_array()) return;
        for (Json& root : roots)
            if (root.is_object() && platform::textOf(platform::objectForKey(root, "cid")) == *rootId) root = *json;
    });
    const auto path = platform::safeJoin(ZVCache::sharedCache().getJSONDataStoredPathBase(), *rootId);
    std::string error;
    if (!path || !platform::writeCacheFileAtomically(*path, json->dump(), &error))
        ZVLog("[NETWORK_STATE] Category file %s not stored: %s", rootId->c_str(), path ? error.c_str() : "bad name");
}

std::optional<std::string> ZVViewController::getRootCat(const Json& skeleton, const std::string& categoryId) {
    if (!skeleton.is_array()) return std::nullopt;
    for (const Json& root : skeleton) {
        if (!root.is_object()) continue;
        const std::string rootId = platform::textOf(platform::objectForKey(root, "cid"));
        if (rootId == categoryId) return categoryId;
        if (const Json* subcats = platform::arrayForKey(root, "subcats"))
            for (const Json& sub : *subcats)
                if (sub.is_object() && platform::textOf(platform::objectForKey(sub, "cid")) == categoryId) return rootId;
    }
    return std::nullopt;
}

void ZVViewController::getCache() {
    // The request waits for the server: never on the main thread.
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([] {
        ZVDataSource::sharedInstance().requestCacheStatus();
    });
}

// ---- the category-loading box --------------------------------------------------------------------

