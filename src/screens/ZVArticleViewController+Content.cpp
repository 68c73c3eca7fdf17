// What the article screen pushes into its pages by script (the article of a backup page with the
// device id, the page's pull callbacks, refreshed content, related articles) and the list growing
// while the reader nears its end: the next batch of up to 15 articles from the content server,
// merged into the list, the content model and its cache file.
//
// One fetch at a time (`mArticlesDownloaded`). A fetch that fails, answers no list or stalls past
// its time-out leaves the list as it was; the overlay goes and the next move retries.

#include "screens/ZVArticleViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "documents/ZLOnDeviceSearchIndexer.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVJsonDownloader.h"
#include "platform/Log.h"
#include "screens/ZVCustomWebPage.h"
#include "screens/ZVPageCountView.h"
#include "templates/ZVBridgeAnswer.h"

namespace {

using Json = platform::Json;

constexpr long long kBatchSize = 15;
// The next page is one of the last this many of the list: time to ask for more.
constexpr long long kNearEnd = 7;

// The articles of an answer: an array as it is, a dictionary's values in its order; only
// dictionaries count as articles.
Json itemsOfAnswer(const std::optional<Json>& answer) {
    Json items = Json::array();
    if (!answer) return items;
    if (answer->is_array()) {
        for (const Json& item : *answer)
            if (item.is_object()) items.push_back(item);
    } else if (answer->is_object()) {
        for (const auto& [key, value] : answer->items())
            if (value.is_object()) items.push_back(value);
    }
    return items;
}

}  // namespace

// ---- scripts into pages ---------------------------------------------------------------------------

void ZVArticleViewController::renderArticleContent() {
    const int64_t i = getIndexForItemId(itemId);
    if (i < 0 || static_cast<size_t>(i) >= mArticles.size()) {
        ZVLog("The Data source is empty\n");
        return;
    }
    mCenterIndex = static_cast<int32_t>(i);
    if (!mCurrentArticleView) return;
    // The page counts as finished: no load timer or overlay takes it for loading.
    if (ZVCustomWebPage* web = mCurrentArticleView->webPage()) web->markFinished();
    if (platform::WebView* page = mCurrentArticleView->pageWebView()) {
        ZVBridgeAnswer::send(*page, ZVBridgeAnswer::articleContentScript(mArticles[static_cast<size_t>(i)]));
        ZVBridgeAnswer::send(*page, ZVBridgeAnswer::setArtDevIDScript(UIDevice::deviceUniqueIdentifier()));
    }
    if (pageCounter) pageCounter->updatePageCount(mCenterIndex);
}

void ZVArticleViewController::performRefreshPullDown(const std::string& callbackName) {
    if (platform::WebView* page = currentPageWebView()) ZVBridgeAnswer::answerWithoutValue(*page, callbackName);
}

void ZVArticleViewController::performIncrementalFetch(const std::string& callbackName) {
    if (platform::WebView* page = currentPageWebView()) ZVBridgeAnswer::answerWithoutValue(*page, callbackName);
}

void ZVArticleViewController::reloadWebPageThroughJS(ZVNewsArticleView* page) {
    if (!page || !page->pageWebView()) return;
    const Json* portrait = platform::arrayForKey(page->newsItems, "Portrait");
    ZVBridgeAnswer::send(*page->pageWebView(), ZVBridgeAnswer::plainCallbackScript(portrait ? *portrait : Json::array()));
}

// ---- the list growing -----------------------------------------------------------------------------

bool ZVArticleViewController::isLastArticle() const {
    const long long next = mNextArticleView ? static_cast<long long>(mNextArticleView->index) : 0;
    return next + kNearEnd > articleCount();
}

platform::UrlRequest ZVArticleViewController::getArtclesRequestForItems(long long count) const {
    const std::string paging = "/" + std::to_string(mArticles.size()) + "/" + std::to_string(count);
    return platform::UrlRequest::withString(ZVEndpoints::current().articles(mArticlesID, paging));
}

void ZVArticleViewController::requestMoreArticlesIfRequired() {
    if (!ZVUtilities::isInternetAvailable() || !isLastArticle()) return;
    const long long have = static_cast<long long>(mArticles.size());
    const long long total = ZVDataSourceManager::sharedInstance().getArticlesCountForCategoryid(mArticlesID);
    const long long max = ZVAppSettingsManager::sharedInstance().getMaxArticlesCount();
    if (have >= total || have >= max || mArticlesDownloaded) return;
    addAnimationView(view());
    requestJsonItemsForRequest(getArtclesRequestForItems(have + kBatchSize > max ? max - have : kBatchSize));
}

void ZVArticleViewController::requestJsonItemsForRequest(const platform::UrlRequest& request) {
    if (mArticlesDownloaded) return;
    mArticlesDownloaded = true;
    ZVLog("[NETWORK_STATE] More articles of list %s: %zu held", mArticlesID.c_str(), mArticles.size());
    auto self = std::dynamic_pointer_cast<ZVArticleViewController>(sharedScreen());
    ZVDataSource::sharedInstance().getJsonForURL(request.url.absoluteString(), ZVDownloadKind::Content, self, false);
}

void ZVArticleViewController::updateArticlesItemDataSource(const Json& items) {
    if (!items.is_array()) return;
    for (const Json& item : items) mArticles.push_back(item);
}

void ZVArticleViewController::jsonDidFinish(ZVJsonDownloader& operation) {
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    if (isGetJSONArticlesReq && !mArticlesDownloaded) {
        // A page's own data request: the base screen answers it.
        ZVViewController::jsonDidFinish(operation);
        return;
    }
    mArticlesDownloaded = false;
    if (const auto error = operation.error()) {
        ZVLog("[NETWORK_STATE] More articles of list %s failed (%s); the list stays", mArticlesID.c_str(),
              error->localizedDescription().c_str());
    } else {
        const Json items = itemsOfAnswer(operation.dataSource);
        if (items.empty()) {
            ZVLog("[NETWORK_STATE] More articles of list %s: the answer holds none; the list stays", mArticlesID.c_str());
        } else {
            auto& model = ZVDataSourceManager::sharedInstance();
            model.updateDataSourceForCategoryID(mArticlesID, items);
            updateArticlesItemDataSource(items);
            if (!isScrollTemplate() && pageCounter)
                pageCounter->updatePageCount(indexOf(mCurrentArticleView.get()), getTotalPageCountForArticlesCount());
            model.saveJsonData();
            ZVLog("[NETWORK_STATE] More articles of list %s: %zu added, %zu held", mArticlesID.c_str(), items.size(),
                  mArticles.size());
        }
        if (!items.empty()) ZLOnDeviceSearchIndexer::generateArticleIndexing();
    }
    removeAnimationView(view());
    auto& app = ZVUtilities::getAppDelegate();
    if (app.isLoadRelatedArticles()) {
        app.setIsLoadRelatedArticles(false);
        ZVLog("--->> returned data count: %zu", mArticles.size());
        if (platform::WebView* page = currentPageWebView())
            ZVBridgeAnswer::answer(*page, "loadRelatedArticlesIOS", mArticles);
    }
}

// ---- content refresh ------------------------------------------------------------------------------

bool ZVArticleViewController::isJsonDataConsistentAfterJsonRefresh() {
    const Json refreshed = getDataSourceForId(mArticlesID);
    if (!refreshed.is_array() || refreshed.empty()) return false;
    for (ZVNewsArticleView* page : {mCurrentArticleView.get(), mPreviousArticleView.get(), mNextArticleView.get()}) {
        if (!page) continue;
        if (page->index >= refreshed.size()) return false;
        if (platform::textForKey(refreshed[page->index], "article_tmpl") != page->templateName()) return false;
    }
    return true;
}

void ZVArticleViewController::refreshWebviewAfterJsonRefresh() {
    setArticlesDataSource(getDataSourceForId(mArticlesID));
    refreshNewsArticleView(mCurrentArticleView.get());
    refreshNewsArticleView(mNextArticleView.get());
    refreshNewsArticleView(mPreviousArticleView.get());
}

void ZVArticleViewController::refreshNewsArticleView(ZVNewsArticleView* page) {
    if (!page) return;
    page->newsItems = Json::object();
    page->getItemsArrayForType(3);
    const std::string callback = ZVUtilities::getAppDelegate().refreshCallback();
    if (callback.empty() || !page->pageWebView()) return;
    const Json* portrait = platform::arrayForKey(page->newsItems, "Portrait");
    ZVBridgeAnswer::answer(*page->pageWebView(), callback, portrait ? *portrait : Json::array());
}
