// The home screen's category download on a page's request, and its refresh operations.

#include "screens/ZVHomeViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "networking/ZLImageManager.h"
#include "networking/ZVCategoryDownloadManager.h"
#include "networking/ZVDataSource.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"
#include "platform/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZVScreensShellSeam.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVScreenServices.h"

#include <algorithm>

namespace {

// Downloads the categories a page asks for, reports the end to that page's JavaScript, and
// refreshes the page views after new content has arrived. fetchCategoryIncrementallyForRequest
// starts one request per id; finishes and failures both reach countFinishedCategory, which
// compares catCount with the size of catArray. The last one leads to updateWebPage, at once or
// after the images are in, and that answers the page and gives the screen back to the user. The
// handlers count only while mIsIncrementalFetching is set, so the caller must set it before the
// fetch starts.
bool networkReachable() {
    return platform::Reachability::sharedReachability().currentReachabilityStatus() != platform::NotReachable;
}

}  // namespace

// ---- category download ----------------------------------------------------------------------------

void ZVHomeViewController::fetchCategoryIncrementallyForRequest(const std::optional<platform::UrlRequest>& request,
                                                                const platform::Json& categoryIds) {
    // The count restarts with each run; a value left from an earlier run would end this one before
    // its last category.
    catCount = 0;
    if (!request) return;
    mCategoryDownloadFailed = false;
    categoryURL = request;
    catString = getCategoryIdForRequest(request).value_or("");
    // An empty list would leave the screen busy for ever: it downloads the request's own category.
    catArray = categoryIds.is_array() && !categoryIds.empty() ? categoryIds : platform::Json::array({catString});
    // The posted checks hold the screen weakly: if it closes before the main loop reaches them,
    // they do nothing.
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    for (const platform::Json& value : catArray) {
        const std::string id = platform::textOf(value);
        platform::runOnMain([weakSelf, id] {
            if (auto self = std::dynamic_pointer_cast<ZVHomeViewController>(weakSelf.lock()))
                self->checkCatData(self.get(), id);
        });
        requestCategoryDataForId(id);
    }
}

void ZVHomeViewController::fetchCategoryIncrementallyForCategory(const std::optional<std::string>& categoryId) {
    if (categoryId) requestCategoryDataForId(*categoryId);
}

void ZVHomeViewController::removeManager(const std::shared_ptr<ZVCategoryDownloadManager>& manager) {
    // This is a copy of the list, so the shortened list has to be set back. A manager that is not
    // in it leaves the list as it was.
    auto managers = catDownloadManagerArray();
    managers.erase(std::remove(managers.begin(), managers.end(), manager), managers.end());
    setCatDownloadManagerArray(std::move(managers));
}

// Successes and failures count alike. With three ids in catArray the first two calls return at
// catCount 1 and 2, and the third goes on to the end of the download.
void ZVHomeViewController::countFinishedCategory(const std::shared_ptr<ZVCategoryDownloadManager>& manager) {
    // Dropping the manager or answering the page may release the last outside reference to this
    // screen; the local one holds it until the method returns.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    removeManager(manager);
    ++catCount;
    // The page hears of the download once every category of it is in, not after the first.
    if (catCount < static_cast<int32_t>(catArray.size())) return;
    if (valueForKey(platform::UrlRequest(platform::Url(reqStr())), "preloadImages") == "true") {
        // One observation for the whole download; updateWebPage ends it.
        auto& center = platform::NotificationCenter::defaultCenter();
        // An observation left from an earlier download would call updateWebPage a second time for
        // the same notification.
        if (mImagesPreloadedToken) center.removeObserver(mImagesPreloadedToken);
        std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
        mImagesPreloadedToken = center.addObserver(this, ZVJSONImagesPreloaded, nullptr,
                                                   [weakSelf](const platform::Notification& n) {
                                                       if (auto self = std::dynamic_pointer_cast<ZVHomeViewController>(weakSelf.lock()))
                                                           self->updateWebPage(n);
                                                   });
        // The ids are copied because the task runs later and does not hold the screen.
        const std::string ids = catString;
        platform::runOnMain([ids] { ZLImageManager::sharedManager().downloadALLImageOfCatId(ids); });
        // The categories are in, so later finishes go to the base class again. The view stays
        // disabled until updateWebPage runs on the preload notification.
        mIsIncrementalFetching = false;
        return;
    }
    ZVScreensShellSeam::removeActivityView(view());
    mIsIncrementalFetching = false;
    updateWebPage(std::nullopt);
    view().setUserInteractionEnabled(true);
}

void ZVHomeViewController::categoryDataDownloadDidFinish(const std::shared_ptr<ZVCategoryDownloadManager>& manager) {
    // Outside a run started by this screen the finish belongs to the base class and must not touch
    // the count.
    if (!mIsIncrementalFetching) {
        ZVViewController::categoryDataDownloadDidFinish(manager);
        return;
    }
    countFinishedCategory(manager);
}

void ZVHomeViewController::categoryDataDidFail(const std::shared_ptr<ZVCategoryDownloadManager>& manager) {
    if (!mIsIncrementalFetching) {
        ZVViewController::categoryDataDidFail(manager);
        return;
    }
    ZVLog("Home page: category %s not downloaded", manager ? manager->categoryId().c_str() : "");
    // The flag is set before counting, as this may be the last category and updateWebPage picks
    // the page's answer by it. It stays set until the next fetch clears it.
    mCategoryDownloadFailed = true;
    if (manager && manager->failure()) mIssueDownloadFailure = manager->failure();
    // A failure has to be counted too: otherwise catCount would never reach the size of catArray
    // and the view would stay disabled.
    countFinishedCategory(manager);
}

void ZVHomeViewController::updateWebPage(const std::optional<platform::Notification>& notification) {
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    // The observation serves one download: it is removed and cleared, so a later preload does not
    // end a download that is already over.
    if (mImagesPreloadedToken) {
        platform::NotificationCenter::defaultCenter().removeObserver(mImagesPreloadedToken);
        mImagesPreloadedToken = {};
    }
    if (isIssueDownload && !mCategoryDownloadFailed && networkReachable()) {
        // A page's issue download ("download/<ids>?…") that went well ends as on every screen:
        // the page hears of the articles the content now holds, and the categories are recorded
        // as kept.
        ZVViewController::updateWebPage(notification);
        return;
    }
    platform::WebView* page = currentPageWebView();
    // A stored redirection goes before the callback, online or offline, and is used once. Without
    // one, the page's callback hears a failure when the network is gone or a category failed, and
    // "true" otherwise.
    if (!networkReachable() || !redirectionURLAfterPreload.empty()) {
        if (!redirectionURLAfterPreload.empty()) {
            if (page) page->loadRequest(platform::UrlRequest(platform::Url(redirectionURLAfterPreload)));
            redirectionURLAfterPreload.clear();
        } else if (!downloadCallBack.empty()) {
            downloadFailedCallBack();
        }
    } else if (!downloadCallBack.empty()) {
        if (mCategoryDownloadFailed) downloadFailedCallBack();
        else if (page) callJSForDownloadFinished(*page, "true");
    }
    // Every path but the issue download above ends here, so the indicator, the touch lock and the
    // progress flags are undone whether the page was answered or not.
    ZVScreensShellSeam::removeActivityView(view());
    view().setUserInteractionEnabled(true);
    ZVUtilities::getAppDelegate().setQuollIssueDownloadIsInProgress(false);
    ZVDataSource::sharedInstance().setPreloadFinished(false);
}

void ZVHomeViewController::callJSForDownloadFinished(platform::WebView& page, const std::string& status) {
    // The status is read as JSON first, so "true" reaches the page as the boolean true; text that
    // does not parse is passed as a string.
    ZVBridgeAnswer::answer(page, downloadCallBack, platform::parseJson(status).value_or(platform::Json(status)));
}

// ---- refresh --------------------------------------------------------------------------------------

void ZVHomeViewController::performRefreshPullDown(const std::string& callback) {
    if (platform::WebView* page = currentPageWebView()) ZVBridgeAnswer::answerWithoutValue(*page, callback);
}

void ZVHomeViewController::performIncrementalFetch(const std::string& callback) {
    if (platform::WebView* page = currentPageWebView()) ZVBridgeAnswer::answerWithoutValue(*page, callback);
}

// The refreshed content fits the screen when the number of root categories is unchanged and the
// shown category can still be found. With 8 roots stored before and 9 now the answer is false; the
// id "-1", or no id, needs no lookup.
bool ZVHomeViewController::isJsonDataConsistentAfterJsonRefresh() {
    size_t roots = 0;
    ZVDataSourceManager::sharedInstance().readDataSource(
        [&](const platform::Json& categories) { roots = categories.is_array() ? categories.size() : 0; });
    const long long before = platform::UserDefaults::standardUserDefaults().integerForKey("NumberOfCategoryBeforerefresh");
    if (static_cast<long long>(roots) != before) return false;
    if (!categoryId() || *categoryId() == "-1") return true;
    return ZVDataSourceManager::sharedInstance().getSubCategoriesForCatagoryId(*categoryId()).has_value();
}

void ZVHomeViewController::refreshWebviewAfterJsonRefresh() {
    refreshNewsArticleView(currentArticleView());
    refreshNewsArticleView(nextArticleView());
    refreshNewsArticleView(previousArticleView());
}

void ZVHomeViewController::refreshNewsArticleView(ZVNewsArticleView* page) {
    if (!page) return;
    // The old items are dropped before the refill, so the page view does not keep them beside the
    // new ones.
    page->newsItems = platform::Json::object();
    page->fillItemsForType(1);
    const std::string callback = ZVUtilities::getAppDelegate().refreshCallback();
    // Without a refresh callback the page view holds the new items, but its web page is not told.
    if (callback.empty()) return;
    // The portrait items, read in place (on a home page they are the model's whole list): one copy,
    // for the answer.
    platform::Json data;
    page->readItems(1 /* portrait */, [&](const platform::Json* items) {
        if (items) data = *items;
    });
    if (platform::WebView* web = zvscreens::webViewOfPageView(page)) ZVBridgeAnswer::answer(*web, callback, data);
}

void ZVHomeViewController::appEnteredForeGround(const platform::Notification&) {
    for (ZVNewsArticleView* page : {currentArticleView(), nextArticleView(), previousArticleView()})
        if (platform::WebView* web = zvscreens::webViewOfPageView(page)) web->stopLoading();
    // The screen on top may be another one than this; it is the one whose indicator and touch lock
    // are lifted, in case a load was under way when the app left the foreground.
    auto top = std::dynamic_pointer_cast<ZVViewController>(zvscreens::getTopViewController());
    if (!top) return;
    ZVScreensShellSeam::removeActivityView(top->view());
    top->view().setUserInteractionEnabled(true);
    top->homeController.reset();
}
