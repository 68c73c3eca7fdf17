// More articles for the list: the page's "fetch", the fetch-all and paging requests, merging the
// answers into the held list, the content model and its cache file, handing data to the pages,
// the templates of following pages and the content refresh.
//
// Every list request goes through one guard (`mArticlesDownloaded`): while one is in flight no
// other starts, and a page that asks meanwhile gets the held list at once. A page whose request
// cannot be answered from the server (nothing more allowed, server error, empty answer) gets the
// held list too, so it never waits for an answer that does not come.

#include "screens/ZVArticlesViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVEndpoints.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVJsonDownloader.h"
#include "networking/ZVFailureWords.h"
#include "platform/Log.h"
#include "platform/Url.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "screens/ZVPageCountView.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVAlertTags.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVScreenServices.h"

namespace {

using Json = platform::Json;

constexpr long long kPagingFetchCount = 20;
constexpr long long kDefaultFetchAllCount = 100;

// An id put into a server path stays one path segment whatever it holds.
std::string pathSegment(const std::string& id) {
    static const platform::CharacterSet unreserved = platform::CharacterSet::fromCharacters(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~");
    return platform::addingPercentEncoding(id, unreserved);
}

long long heldCount(const Json& items) { return items.is_array() ? static_cast<long long>(items.size()) : 0; }

}  // namespace

// ---- held list ------------------------------------------------------------------------------------

void ZVArticlesViewController::setArticlesItemDataSource(const Json& items) {
    mArticles = items.is_array() ? items : Json::array();
}

void ZVArticlesViewController::updateArticlesItemDataSource(const Json& items) {
    if (!items.is_array()) return;
    for (const Json& item : items) mArticles.push_back(item);
}

// ---- data for the page ----------------------------------------------------------------------------

void ZVArticlesViewController::updateArticlesPageWithNewData(const Json& data) {
    if (!mCurrentArticleView) return;
    if (mCurrentArticleView->isViewNative()) {
        // A native page takes its data through its own refresh.
        mCurrentArticleView->nativeRefreshDict = Json{{"data", data}};
        mCurrentArticleView->refreshNativeUIView();
        return;
    }
    if (platform::WebView* page = mCurrentArticleView->pageWebView())
        ZVBridgeAnswer::send(*page, ZVBridgeAnswer::incrementalDataScript(data));
}

void ZVArticlesViewController::answerHeldArticles() { updateArticlesPageWithNewData(mArticles); }

// ---- the page asks for more ("fetch") -------------------------------------------------------------

void ZVArticlesViewController::fetchIncrementally() {
    const long long h = heldCount(mArticles);
    const long long t = totalNoOfArticles;
    const long long m = ZVAppSettingsManager::sharedInstance().getMaxArticlesCount();
    if (h < t) {
        // A sub-category's articles live inside its root: looked up at any depth, or a list of a
        // sub-category would ask the server for what the model already holds.
        const auto category = ZVDataSourceManager::sharedInstance().getCategoryOrSubcategoryJsonWithID(articleId);
        const Json* modelList = category ? platform::objectForKey(*category, articleId) : nullptr;
        if (modelList && heldCount(*modelList) > h) {
            updateArticlesPageWithNewData(*modelList);
            return;
        }
    }
    if (!ZVUtilities::isInternetAvailable()) {
        if (h < t) ZVUtilities::displayInternetAlertMessageWithTag(zvalert::kOfflineFetchAlertTag, this, std::string("cancel"), std::string("TryAgain"));
        answerHeldArticles();
        return;
    }
    if (h >= t || h >= m || mArticlesDownloaded) {
        if (mArticlesDownloaded) ZVLog("Articles of %s: a request is in flight; the page gets the held list", articleId.c_str());
        answerHeldArticles();
        return;
    }
    addAnimationView(view());
    mListRequest = ListRequest::PageAsked;
    requestJsonItemsForRequest(getArtclesRequestForItems(m - h), false);
}

// ---- requests -------------------------------------------------------------------------------------

platform::UrlRequest ZVArticlesViewController::getArtclesRequestForItems(long long count) const {
    const std::string paging = "/" + std::to_string(heldCount(mArticles)) + "/" + std::to_string(count);
    return platform::UrlRequest::withString(ZVEndpoints::current().articles(pathSegment(articleId), paging));
}

void ZVArticlesViewController::requestArticlesIfNeededObjCnt() {
    if (!ZVUtilities::isInternetAvailable()) return;
    const auto attributes = currentTemplateAttributes();
    if (!attributes || platform::textForKey(*attributes, "fetchAll") != "true") return;
    const Json* objCnt = platform::objectForKey(*attributes, "objCnt");
    const long long n = objCnt ? platform::intValue(*objCnt) : kDefaultFetchAllCount;
    const long long h = heldCount(mArticles);
    const long long m = ZVAppSettingsManager::sharedInstance().getMaxArticlesCount();
    if (h >= totalNoOfArticles || h >= m) return;
    if (n - h < 1) return;  // the template shows no more than is held
    addAnimationView(view());
    ZVLog("Incremental fetch with start index = %lld, offset = %lld", h, n - h);
    mListRequest = ListRequest::FetchAll;
    requestJsonItemsForRequest(getArtclesRequestForItems(n - h), true);
}

void ZVArticlesViewController::requestArticlesIfNeeded() {
    if (!ZVUtilities::isInternetAvailable()) return;
    const long long h = heldCount(mArticles);
    const long long m = ZVAppSettingsManager::sharedInstance().getMaxArticlesCount();
    if (!isAllArticleVisited() || h >= totalNoOfArticles || h >= m || mArticlesDownloaded) return;
    addAnimationView(view());
    mListRequest = ListRequest::Paging;
    requestJsonItemsForRequest(getArtclesRequestForItems(m < h + kPagingFetchCount ? m - h : kPagingFetchCount), false);
}

void ZVArticlesViewController::requestJsonItemsForRequest(const platform::UrlRequest& request, bool isFetchAllRequest) {
    if (mArticlesDownloaded) return;
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setBool(true, "IsImageDownloadInProgress");
    defaults.synchronize();
    mArticlesDownloaded = true;
    auto self = std::dynamic_pointer_cast<ZVArticlesViewController>(sharedScreen());
    ZVDataSource::sharedInstance().getJsonForURL(request.url.absoluteString(), ZVDownloadKind::Content, self, isFetchAllRequest);
}

// ---- answers --------------------------------------------------------------------------------------

Json ZVArticlesViewController::itemsOfAnswer(const std::optional<Json>& answer, bool* understood) {
    *understood = false;
    Json items = Json::array();
    if (!answer) return items;
    if (answer->is_array()) {
        *understood = true;
        for (const Json& item : *answer)
            if (item.is_object()) items.push_back(item);
    } else if (answer->is_object()) {
        *understood = true;
        for (auto it = answer->begin(); it != answer->end(); ++it)
            if (it.value().is_object() && !it.value().empty()) items.push_back(it.value());
    }
    return items;
}

void ZVArticlesViewController::mergeFetchedItems(const Json& items) {
    auto& model = ZVDataSourceManager::sharedInstance();
    model.updateDataSourceForCategoryID(articleId, items);
    updateArticlesItemDataSource(items);
}

void ZVArticlesViewController::jsonDidFinish(ZVJsonDownloader& operation) {
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    const ListRequest kind = mListRequest;
    if (isGetJSONArticlesReq && kind == ListRequest::None) {
        // A page's own data request: the base screen answers it.
        ZVViewController::jsonDidFinish(operation);
        return;
    }
    ZVLog("--->> json did finish called....");
    // After every answer, a fetch that a swipe on a pager started gets the held list.
    struct SwipeFetchHandOver {
        ZVArticlesViewController& list;
        ~SwipeFetchHandOver() {
            auto& app = ZVUtilities::getAppDelegate();
            if (!app.swipeFetchInProgress()) return;
            app.setSwipeFetchInProgress(false);
            app.swipeFetchFinished(list.mArticles);
        }
    } handOver{*this};
    mListRequest = ListRequest::None;
    mArticlesDownloaded = false;
    removeAnimationView(view());
    if (const auto error = operation.error()) {
        ZVLog("Articles of %s: the request failed (%s); the held list stays", articleId.c_str(), error->localizedDescription().c_str());
        if (kind == ListRequest::FetchAll) displayFetchAllFailAlert(operation.failure());
        answerHeldArticles();
        return;
    }
    bool understood = false;
    const Json items = itemsOfAnswer(operation.dataSource, &understood);
    if (understood && operation.dataSource->is_array())
        ZVLog("Recieved Incremental fetch with start index = %lld, offset = %zu", heldCount(mArticles), items.size());
    if (items.empty()) {
        ZVLog("Articles of %s: the answer holds no articles (%s); the held list stays", articleId.c_str(),
              understood ? "empty" : "not a list");
        answerHeldArticles();
        return;
    }
    mergeFetchedItems(items);
    const auto attributes = currentTemplateAttributes();
    const bool paging = attributes && platform::boolValue(platform::Json(platform::textForKey(*attributes, "paging")));
    const bool fetchAll = attributes && platform::textForKey(*attributes, "fetchAll") == "true";
    if (kind == ListRequest::PageAsked) {
        answerHeldArticles();
    } else if (paging) {
        updateArticlesPage();
    } else {
        mNeedCall_callbackAfterFetchAll = true;
        ZVCustomWebPage* page = mCurrentArticleView ? mCurrentArticleView->webPage() : nullptr;
        if (!fetchAll || (page && page->isAppsURLFinishCalled)) {
            mNeedCall_callbackAfterFetchAll = false;
            answerHeldArticles();
        }
    }
    ZVDataSourceManager::sharedInstance().saveJsonData();
}

void ZVArticlesViewController::displayFetchAllFailAlert(const std::optional<ZVFailure>& cause) {
    // The publication words the failure itself; the title and detail say what failed.
    const ZVFailureText words = cause ? ZVFailureWords::wordsFor(*cause) : ZVFailureWords::wordsFor(ZVLocalFailure::NoConnection);
    ZVFailureWords::showAlert(
        ZVFailureWords::wordsWithPublicationMessage(words, ZVAppSettingsManager::sharedInstance().getFetchAllRequestTimeOutMsg()), this,
        zvalert::kFetchAllFailAlertTag, std::string("Cancel"), {"Yes"});
}

// ---- pages after a fetch --------------------------------------------------------------------------

bool ZVArticlesViewController::takesLongerListInPlace(ZVNewsArticleView& page, int64_t index) {
    ZVCustomWebPage* web = page.webPage();
    if (!web || page.isViewNative() || indexOf(&page) != index) return false;
    const auto name = getTemplateNameForIndex(index);
    if (!name || *name != page.templateName()) return false;
    if (web->isAppsURLFinishCalled) {
        page.isNeedToCallThroughJS = true;
        return false;  // configured again below, by script
    }
    page.takesListWhenFinished = true;
    return true;
}

void ZVArticlesViewController::updateArticlesPage() {
    const int64_t c = mCenterIndex;
    // A neighbour that shows (or is loading) the template of its index takes the longer list in
    // place, as the current page does: loading the same template again would build the same page
    // a second time for every fetch.
    // The pager configures only its next page here; its previous one is left as it is.
    const bool pager = animationType() == 3 && mHorizontalBrowserView;
    const bool nextWaits = mNextArticleView && takesLongerListInPlace(*mNextArticleView, c + 1);
    const bool previousWaits = !pager && mPreviousArticleView && takesLongerListInPlace(*mPreviousArticleView, c - 1);
    if (pager) {
        // The pager holds the page views: the next one takes the new items, or is set up.
        if (mNextArticleView) {
            if (!nextWaits) updateDataForViewAtIndex(*mNextArticleView, c + 1);
        } else {
            getNextPageTemplate(currentPageWebView());
            mHorizontalBrowserView->setUpNextPageAfterIncrementalFetch();
        }
    } else if (!mNextArticleView) {
        mNextArticleView = getNewsArticleViewForIndex(c + 1);
        if (mNextArticleView) mNextArticleView->index = static_cast<uint64_t>(c + 1);
    }
    if (!pager) {
        if (mNextArticleView && !nextWaits) configurePageForIndex(*mNextArticleView, c + 1);
        if (mPreviousArticleView && !previousWaits) configurePageForIndex(*mPreviousArticleView, c - 1);
    }
    if (mCurrentArticleView) {
        mCurrentArticleView->isNeedToCallThroughJS = true;
        configurePageForIndex(*mCurrentArticleView, c);
    }
    updatePageControls();
}

bool ZVArticlesViewController::templateNeededToDisplayNextPage() const {
    long long shown = 0;
    if (multiArticlesTemplate.is_object()) {
        for (auto it = multiArticlesTemplate.begin(); it != multiArticlesTemplate.end(); ++it) {
            if (!it.value().is_object() || it.value().empty()) continue;
            if (const Json* count = platform::objectForKey(it.value().begin().value(), "pObjCnt"))
                shown += platform::intValue(*count);
        }
    }
    return shown < heldCount(mArticles);
}

void ZVArticlesViewController::getNextPageTemplate(platform::WebView* webView) {
    ZVNewsArticleView* page = nullptr;
    for (ZVNewsArticleView* candidate : {mCurrentArticleView.get(), mNextArticleView.get(), mPreviousArticleView.get()})
        if (isWebViewOf(candidate, webView)) page = candidate;
    if (!page) return;
    const long long next = static_cast<long long>(page->index) + 1;
    if (isTemplateAvailableForIndex(next) || !templateNeededToDisplayNextPage()) return;
    const std::string answer = ZVBridgeAnswer::run(*webView, ZVBridgeAnswer::nextPageURLScript()).value_or("");
    std::optional<std::string> name;
    if (!answer.empty()) name = valueForKey(platform::UrlRequest::withString(answer), "tmpl");
    if (!name || name->empty()) name = ZVUtilities::getAppDelegate().getDefaultTemplateForType(2);
    if (!name) return;
    const auto settings = ZVDataSourceManager::sharedInstance().getTemplateSettingsForType(2, *name);
    if (!settings) {
        ZVLog("Articles of %s: the next page's template %s has no settings; no further page", articleId.c_str(), name->c_str());
        return;
    }
    multiArticlesTemplate[std::to_string(next)] = *settings;
    if (animationType() == 3 && mHorizontalBrowserView) mHorizontalBrowserView->reloadContent();
    updatePageControls();
}

// ---- content refresh and pull gestures ------------------------------------------------------------

bool ZVArticlesViewController::isJsonDataConsistentAfterJsonRefresh() {
    const Json list = getDataSourceForId(articleId);
    setArticlesItemDataSource(list);
    const auto attributes = currentTemplateAttributes();
    if (mCurrentArticleView && ZVUtilities::isNeedToHidePageControlForDict(attributes))
        return !articleId.empty() && !list.empty();
    if (!mCurrentArticleView) return true;
    return !mArticles.empty();
}

void ZVArticlesViewController::refreshWebviewAfterJsonRefresh() {
    setArticlesItemDataSource(getDataSourceForId(articleId));
    platform::runOnMainAndWait([this] { refreshWebviews(); });
}

void ZVArticlesViewController::refreshWebviews() {
    refreshNewsArticleView(mCurrentArticleView.get());
    refreshNewsArticleView(mNextArticleView.get());
    refreshNewsArticleView(mPreviousArticleView.get());
}

void ZVArticlesViewController::refreshNewsArticleView(ZVNewsArticleView* page) {
    if (!page) return;
    page->newsItems = Json::object();
    const Json items = page->getItemsArrayForType(2);
    // The refreshed items reach the page through the refresh callback a page's refresh command
    // named; without one nothing is sent.
    const std::string callback = ZVUtilities::getAppDelegate().refreshCallback();
    if (callback.empty()) return;
    const Json* portrait = platform::objectForKey(items, ZVPortraitItems);
    if (platform::WebView* web = zvscreens::webViewOfPageView(page))
        ZVBridgeAnswer::answer(*web, callback, portrait ? *portrait : Json());
}

void ZVArticlesViewController::reloadWebviews() {
    const int64_t c = mCenterIndex;
    if (mCurrentArticleView) configurePageForIndex(*mCurrentArticleView, c);
    if (mNextArticleView) configurePageForIndex(*mNextArticleView, c + 1);
    if (mPreviousArticleView) configurePageForIndex(*mPreviousArticleView, c - 1);
}

void ZVArticlesViewController::performRefreshPullDown(const std::string& callbackName) {
    if (platform::WebView* page = currentPageWebView()) ZVBridgeAnswer::answerWithoutValue(*page, callbackName);
}

void ZVArticlesViewController::performIncrementalFetch(const std::string& callbackName) {
    if (platform::WebView* page = currentPageWebView()) ZVBridgeAnswer::answerWithoutValue(*page, callbackName);
}
