// What the pager does when the page changes: the reading time of the article or ad page the
// reader leaves, the application's current article, and the incremental fetch that appends the
// category's further articles from the content model when the reader nears the end.

#include "media/ESHorizontalBrowserView.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "networking/ZVDataSource.h"
#include "core/ZVUtilities.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "media/ESHorizontalBrowserArticleScreen.h"
#include "networking/ZVJsonDownloader.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/ui/NavigationController.h"
#include "templates/ZVViewController.h"

#include <set>

namespace {

using Json = platform::Json;

// Looked up afresh at each use, since the application's navigation controller may be missing; the
// callers check for null.
std::shared_ptr<platform::NavigationController> navigation() { return ZVUtilities::getAppDelegate().navController(); }

// The article screen among the visible screen's capabilities, or nil.
ESHorizontalBrowserArticleScreen* visibleArticleScreen() {
    // Null when there is no navigation controller or when the visible screen does not implement
    // the capability. This asks the visible screen, while incrementalFetch asks the top of the
    // stack and fetchFinished searches down the stack.
    auto nav = navigation();
    return nav ? dynamic_cast<ESHorizontalBrowserArticleScreen*>(nav->visibleViewController()) : nullptr;
}

// The pointer leads into `list`, so the caller must keep that list alive and unchanged while using
// it. A list that is no array, a negative index and an index past the end give null, which lets
// callers pass page indexes without checking them first.
const Json* itemAt(const Json& list, long index) {
    if (!list.is_array() || index < 0 || index >= static_cast<long>(list.size())) return nullptr;
    return &list[static_cast<size_t>(index)];
}

// An item without an "item_id", or one that is no dictionary, gives an empty text; fetchFinished
// takes that as an item it cannot tell apart and leaves it out.
std::string itemIdOf(const Json& item) {
    const Json* id = item.is_object() ? platform::objectForKey(item, "item_id") : nullptr;
    return id ? platform::textOf(*id) : std::string();
}

}  // namespace

// ---- analytics ------------------------------------------------------------------------------------

void ESHorizontalBrowserView::sendPageChangeAnalytics(long oldIndex, long newIndex) {
    // An ad page is reported by the ads event instead of the article-view event. This branch
    // returns early, so the application's current article stays as it was.
    if (delegateResponds(ESHorizontalBrowserCall::isAdIndex) && mDelegate->isAdIndex(static_cast<int32_t>(oldIndex))) {
        std::optional<Json> adItem;
        auto nav = navigation();
        if (auto* screen = nav ? dynamic_cast<ZVViewController*>(nav->visibleViewController()) : nullptr) {
            const Json list = screen->articlesDataSource();  // a copy: the item is read from it
            if (const Json* item = itemAt(list, oldIndex)) adItem = *item;
        }
        // The item may be missing here; the event is still sent, then without the item's image.
        sendZelvoAdsAnalytics(adItem);
        // Restarted after the send, because sendZelvoAdsAnalytics reads the old start time to work
        // out the time spent. The page now shown is measured from here.
        setStartTimeString(ZVUtilities::getCurrentTimeString());
        return;
    }
    // Without an article screen the start time is left running and the current article is not
    // touched.
    ESHorizontalBrowserArticleScreen* screen = visibleArticleScreen();
    if (!screen) return;
    // Held in a local for the rest of the method, because `left` and `shown` point into it.
    const Json list = screen->articlesDataSource();
    if (const Json* left = itemAt(list, oldIndex)) screen->sendArticleAnalyticsWithTime(*left, startTimeString());
    setStartTimeString(ZVUtilities::getCurrentTimeString());
    const Json* shown = itemAt(list, newIndex);
    const bool preview = ZVUtilities::isPreviewLaunch() || ZVUtilities::isPreviewMacroEnabled();
    // In a preview the application learns the article now on screen; otherwise, or when the new
    // index has no article, its current article is set to null.
    ZVUtilities::getAppDelegate().setCurrArticleDict(preview && shown ? *shown : Json());
}

// Counterpart of sendPageChangeAnalytics for programmatic moves: moveToIndex calls it before
// anything moves, while `oldIndex` is still the page on screen. It leaves the current article
// alone and restarts the start time even when no article screen was found.
void ESHorizontalBrowserView::sendPageLeftAnalytics(long oldIndex) {
    if (ESHorizontalBrowserArticleScreen* screen = visibleArticleScreen()) {
        const Json list = screen->articlesDataSource();
        if (const Json* left = itemAt(list, oldIndex)) screen->sendArticleAnalyticsWithTime(*left, startTimeString());
    }
    setStartTimeString(ZVUtilities::getCurrentTimeString());
}

void ESHorizontalBrowserView::sendZelvoAdsAnalytics(const std::optional<Json>& adItem) {
    if (!ZVAnalyticsFactory::sharedInstance().getAnalyticSender()) return;
    // Everything the event says is read here, on the main thread, which is where the screen, the
    // settings and the start time change; only the sending goes off it.
    Json params = ZVDataSource::getAnalyticsDataDict();
    // Without a start time both the start and the time spent stay out of the event.
    if (const auto start = startTimeString()) {
        params[kStartTime] = *start;
        params[kTimeSpent] = ZVUtilities::timeSpentOnEvent(*start);
    }
    // An interstitial setting takes precedence over the item: once it is not null, the image comes
    // from its "adPage", and an "adPage" that is missing does not fall back to the item's "adURL".
    const Json interstitial = ZVAppSettingsManager::sharedInstance().shouldEnableInterstitialAd();
    const Json* image = nullptr;
    if (!interstitial.is_null()) image = platform::objectForKey(interstitial, "adPage");
    else if (adItem) image = platform::objectForKey(*adItem, "adURL");
    if (image && !image->is_null()) params["ZelvoAdImage"] = *image;
    // The block owns a copy of the parameters and does not touch the pager, so it may outlive it.
    // The sender is asked for again on the queue and checked again, as it may have gone since the
    // first check.
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([params]() mutable {
        if (AnalyticDelegate* chosen = ZVAnalyticsFactory::sharedInstance().getAnalyticSender()) chosen->sendAdViewEvent(params);
    });
}

// ---- incremental fetch ----------------------------------------------------------------------------

void ESHorizontalBrowserView::checkIncrementalFetch(long index) {
    auto& app = ZVUtilities::getAppDelegate();
    if (auto nav = navigation()) {
        const auto& stack = nav->viewControllers();
        // The screen directly below the top one tells where the reader came from; pages opened
        // from the favorites are not extended with category articles.
        if (stack.size() >= 2) {
            auto* below = dynamic_cast<ZVViewController*>(stack[stack.size() - 2].get());
            if (below && below->screenKind() == ZVScreenKind::Favorites) return;
        }
    }
    // The second flag belongs to the application, so a fetch started by another pager also holds
    // this one back.
    if (disableIncrementalFetchOnSwipe.load() || app.swipeFetchInProgress()) return;
    const long count = numberOfItems();
    // The third page from the end and the last one.
    if (index != count - 3 && index < count - 1) return;
    // The application gets a shared pointer to this pager, which requires the pager to be owned by
    // one; create() sees to that.
    app.setHorizontalBrowser(std::static_pointer_cast<ESHorizontalBrowserView>(shared_from_this()));
    // Set before the call because incrementalFetch clears it on its way out, whether it finds
    // articles or gives up.
    app.setSwipeFetchInProgress(true);
    incrementalFetch();
}

void ESHorizontalBrowserView::incrementalFetch() {
    auto& app = ZVUtilities::getAppDelegate();
    // A fetch that hands nothing over ends here too, so that the next swipe may try again.
    auto nothing = [&app](const char* why) {
        ZVLog("Pager: no incremental fetch (%s)", why);
        app.setSwipeFetchInProgress(false);
    };
    if (!ZVUtilities::isInternetAvailable()) return nothing("no internet");
    auto nav = navigation();
    platform::ViewController* top = nav ? nav->topViewController() : nullptr;
    if (auto* article = dynamic_cast<ESHorizontalBrowserArticleScreen*>(top); article && article->incrementalFetchOnScrollDisabled())
        return nothing("the article screen fetches no more");
    auto* screen = dynamic_cast<ZVViewController*>(top);
    const auto request = screen ? screen->webRequest() : std::nullopt;
    if (!request) return nothing("no page request");
    // The category id is the part of the page URL before its last part.
    const std::string url = request->url.absoluteString();
    std::vector<std::string> parts;
    for (size_t from = 0;;) {
        const size_t slash = url.find('/', from);
        parts.push_back(url.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    if (parts.size() < 2) return nothing("no category in the page request");
    // Kept in a field because jsonDidFinish files downloaded articles under the same category.
    cateId = parts[parts.size() - 2];
    auto& model = ZVDataSourceManager::sharedInstance();
    const auto total = static_cast<int32_t>(model.getArticlesCountForCategoryid(cateId));
    const auto count = static_cast<int32_t>(numberOfItems());
    if (total <= count) return nothing("every article of the category is shown");
    const Json all = model.getAllArticlesForCategoryID(cateId);
    Json more = Json::array();
    // The number of pages shown doubles as the position of the next article in the category: with
    // 20 pages the batch starts at index 20. Positions past the end give null, so the last batch
    // may be shorter.
    for (long i = count; i < count + kFetchBatch; ++i)
        if (const Json* item = itemAt(all, i)) more.push_back(*item);
    // Cleared before the hand-over, so that the early returns of fetchFinished cannot leave
    // further fetches blocked.
    app.setSwipeFetchInProgress(false);
    fetchFinished(more);
}

void ESHorizontalBrowserView::fetchFinished(const Json& items) {
    fetchInProgress = false;
    auto nav = navigation();
    if (!nav) return;
    const auto stack = nav->viewControllers();
    // Searched from the top of the stack down, and the first article screen found decides: if it
    // refuses more articles, the screens below it are not tried.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        auto* screen = dynamic_cast<ESHorizontalBrowserArticleScreen*>(it->get());
        if (!screen) continue;
        if (screen->incrementalFetchOnScrollDisabled()) return;
        // Only articles the list does not hold yet: a list screen hands over its whole list.
        Json list = screen->articlesDataSource();
        if (!list.is_array()) list = Json::array();
        std::set<std::string> held;
        for (const Json& item : list) held.insert(itemIdOf(item));
        size_t added = 0;
        if (items.is_array()) {
            for (const Json& item : items) {
                const std::string id = itemIdOf(item);
                // The insert also catches repeats within the batch: with 1 and 2 held, the items
                // 2, 3, 3 append 3 once.
                if (id.empty() || !held.insert(id).second) continue;
                list.push_back(item);
                ++added;
            }
        }
        ZVLog("Pager: %zu articles appended", added);
        // The screen gets its longer list before reloadContent asks the datasource for the number
        // of pages again.
        if (added > 0) screen->setArticlesDataSource(std::move(list));
        reloadContent();
        return;
    }
}

void ESHorizontalBrowserView::jsonDidFinish(ZVJsonDownloader& operation) {
    if (!operation.error() && operation.dataSource) {
        const Json& data = *operation.dataSource;
        Json items = Json::array();
        if (data.is_object()) {
            // A dictionary's values are taken in its iteration order and the keys are dropped, so
            // both forms of answer continue as a list.
            for (auto it = data.begin(); it != data.end(); ++it) items.push_back(it.value());
        } else if (data.is_array()) {
            items = data;
        }
        if (!items.empty()) {
            // The model receives the whole download, the pager just the first batch.
            ZVDataSourceManager::sharedInstance().updateDataSourceForCategoryID(cateId, items);
            Json first = Json::array();
            for (size_t i = 0; i < items.size() && i < static_cast<size_t>(kFetchBatch); ++i) first.push_back(items[i]);
            fetchFinished(first);
        }
    }
    // Reached after an error or an empty answer too, so a failed download does not block the next
    // fetch.
    ZVUtilities::getAppDelegate().setSwipeFetchInProgress(false);
}
