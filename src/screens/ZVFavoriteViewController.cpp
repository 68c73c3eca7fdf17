/*
 * Runs the favourites screen from loading to page turning, article opening and the view event. The
 * list and the template arrive by separate routes, at once from the device or later through a
 * download callback, and each route raises its flag in favType. When both flags are 1,
 * updateContentView draws the page layout if paging is on and builds the current page, with its
 * neighbours when paging is on. mCenterIndex is the position that page building, moving and page
 * reports share. The first report from the current page tells the opener, once, that the
 * favourites are ready.
 */
#include "screens/ZVFavoriteViewController.h"

#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVBridgeCommandUrl.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager+BackupPages.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "engagement/ZVAnalyticsEventMap.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVJsonDownloader.h"
#include "networking/ZVTemplateDownloader.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZVScreensShellSeam.h"
#include "screens/ZVTemplatePageFormat.h"
#include "templates/ZVAlertTags.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVLinkRule.h"

namespace {

using platform::Json;

// The same type number goes out with the template request, is checked when the answer returns, and
// marks the pages, so these uses have to stay in step.
constexpr int kFavoritesType = 5;
constexpr int kFavoritesOperationType = kFavouritesListOperationType;

}  // namespace

ZVFavoriteViewController::ZVFavoriteViewController() = default;
ZVFavoriteViewController::ZVFavoriteViewController(std::string nibName) : ZVGestureViewController(std::move(nibName)) {}

ZVFavoriteViewController::~ZVFavoriteViewController() {
    ZVLog("--->> dealloc favourites...");
    // A late list download calls no one.
    ZVDataSource::sharedInstance().cancelOperationForController(this);
}

// ---- server URLs -------------------------------------------------------------------------------------

std::string ZVFavoriteViewController::getFavoritesJSONURL() {
    return ZVEndpoints::current().favourites(UIDevice::deviceUniqueIdentifier());
}

std::string ZVFavoriteViewController::getFavoritesTemplateURL() { return ZVEndpoints::current().favouritesTemplate(); }

// ---- life cycle -----------------------------------------------------------------------------------------

void ZVFavoriteViewController::viewDidLoad() {
    ZVGestureViewController::viewDidLoad();
    // The reset has to come before loadWebRequest, which can raise both flags and build the pages
    // before it returns when the list and the template are already on the device.
    favType = FavoritesType{};
    userId = webRequest() ? webRequest()->url.absoluteString() : std::string();
    const platform::Rect main = ZVUtilities::getMainViewFrame();
    // A main frame without any size leaves the view's own frame alone, as copying it would make
    // the view vanish.
    if (main.size.width != 0 || main.size.height != 0)
        view().setFrame(platform::Rect(0, 0, main.size.width, main.size.height));
    setTitle("Favorites");
    // The timer holds a weak reference, so a screen closed within the 0.1 seconds is not kept
    // alive. The delay also spares the wheel when everything was at hand and both flags are
    // already up.
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    platform::MainLoop::main().postAfter(0.1, [weak] {
        auto screen = std::dynamic_pointer_cast<ZVFavoriteViewController>(weak.lock());
        // Only while the pages are still being built.
        if (screen && screen->containerView && (screen->favType.templateReady == 0 || screen->favType.listReady == 0))
            ZVScreensShellSeam::setActivityViewForView(*screen->containerView);
    });
    loadWebRequest();
}

void ZVFavoriteViewController::viewWillAppear(bool animated) {
    ZVGestureViewController::viewWillAppear(animated);
    ZVLog("favorites will appear %s", ZVUtilities::getCurrentTimeString().c_str());
    // The view event measures the time spent from this stamp, so each appearance starts a new
    // count.
    setStartTimeString(ZVUtilities::getCurrentTimeString());
}

void ZVFavoriteViewController::viewDidDisappear(bool animated) {
    ZVGestureViewController::viewDidDisappear(animated);
    // What the page registered is read now, on the main thread; the sending happens on a queue.
    ZVScreenAnalyticsEvent event = createFavouriteEventDictWithCustomEvent();
    // The task owns a copy of the event and does not capture the screen, which may be gone by the
    // time the queue runs it.
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([event]() mutable {
        AnalyticDelegate* sender = ZVAnalyticsFactory::sharedInstance().getAnalyticSender();
        if (!sender) return;
        // An empty name means that no event of the page's own applied, and the view is then sent
        // as an article view under the general favourites name.
        if (!event.name.empty()) sender->sendCustomEvent(event.params, event.name);
        else sender->sendArticleViewEvent(event.params, "ZelvoFavoritesDisplay");
    });
}

void ZVFavoriteViewController::viewDidUnload() {
    ZVGestureViewController::viewDidUnload();
    clearRamdomTemplate();
}

// ---- refresh ------------------------------------------------------------------------------------------

void ZVFavoriteViewController::setNeedToRefreshFavorites(bool refresh) {
    mNeedToRefreshFavorites = refresh;
    // Lowering the flag keeps a template that arrives in the meantime from building pages out of
    // the old list. The template flag stays, since a refresh concerns the list.
    if (refresh) favType.listReady = 0;
}

bool ZVFavoriteViewController::shouldControllerLoadAgain() const {
    // loadWebRequest clears the refresh wish, so after a load this answers false until
    // setNeedToRefreshFavorites asks again.
    return !ZVViewController::shouldControllerLoadAgain() && mNeedToRefreshFavorites;
}

void ZVFavoriteViewController::reloadWebviews() {
    // Configures the current page again in place; the layout and the neighbouring pages are not
    // rebuilt.
    if (mCurrentArticleView) configurePageForIndex(*mCurrentArticleView, mCenterIndex);
}

// ---- loading -------------------------------------------------------------------------------------------

bool ZVFavoriteViewController::favouritesPagingOn() const {
    return ZVDataSourceManager::sharedInstance().isPagingEnabledForFavorites();
}

// Starts both routes, the list first. Either may finish inside this call, and whichever raises the
// second flag builds the pages. A template named by "tmpl" in the request goes before the default
// one for the favourites type; a template that is already present saves the download.
void ZVFavoriteViewController::loadWebRequest() {
    requestJsonDataWithURL(getFavoritesJSONURL());
    const auto requested = ZVUtilities::getValueForKey("tmpl", webRequest());
    bool present = false;
    if (requested && !requested->empty()) {
        templateName = *requested;
        present = ZVUtilities::getTemplateStringForTemplateName(templateName).has_value();
    } else {
        templateName = ZVUtilities::getTemplateStringForType(ZVTemplateType(kFavoritesType)).value_or("ZVFavorites");
        present = ZVDataSourceManager::sharedInstance().templateDictionary().contains(templateName);
    }
    if (present) {
        favType.templateReady = 1;
        updateDownloadingStatus();
    } else {
        requestFavoritesTemplateWithURL(getFavoritesTemplateURL());
    }
    mNeedToRefreshFavorites = false;
}

// Tries the sources in order: the list from getFavItemsList, then the server when iCloud storage
// is off, and otherwise an empty list. The first and the last raise the flag before returning,
// while the server's answer comes later through jsonDidFinish.
void ZVFavoriteViewController::requestJsonDataWithURL(const std::string& url) {
    if (auto list = ZVViewController::getFavItemsList()) {
        mFavoritesDataSource = std::move(*list);
        favType.listReady = 1;
        updateDownloadingStatus();
        return;
    }
    if (!ZVAppSettingsManager::sharedInstance().isFavICloudStorageEnabled()) {
        ZVDataSource::sharedInstance().getJsonForURLOfOperationType(
            url, std::static_pointer_cast<ZVOperationDelegate>(sharedScreen()), kFavoritesOperationType);
        return;
    }
    // Nothing stored on the device: the screen shows an empty list.
    mFavoritesDataSource = Json::array();
    favType.listReady = 1;
    updateDownloadingStatus();
}

void ZVFavoriteViewController::jsonDidFinish(ZVJsonDownloader& operation) {
    // While isGetJSONArticlesReq is set, the answer belongs to a request for articles and goes to
    // the base class. Taken further here, it would replace the favourites list.
    if (isGetJSONArticlesReq) {
        ZVViewController::jsonDidFinish(operation);
        return;
    }
    // The order of the tests matters: dataSource is looked into only after it is known to hold
    // something.
    const bool isList = !operation.error() && operation.dataSource && operation.dataSource->is_array();
    if (!isList) {
        // An error page or an answer that is no list takes the failure path; the stored copy stays.
        ZVLog("[NETWORK_STATE] The favourites did not come; the stored favourites stay");
        if (containerView) ZVScreensShellSeam::removeActivityView(*containerView);
        if (ZVViewController* opener = delegate()) opener->showFavoritesDownloadError();
        return;
    }
    mFavoritesDataSource = *operation.dataSource;
    favType.listReady = 1;
    // An empty answer is shown but not written, so whatever was stored under kFavoritePath before
    // stays there.
    if (!mFavoritesDataSource.empty())
        ZVCache::sharedCache().storeDataOfTypeForPath(mFavoritesDataSource.dump(), ZVCacheDirectoryJSONData, kFavoritePath);
    updateDownloadingStatus();
}

void ZVFavoriteViewController::requestFavoritesTemplateWithURL(const std::string& url) {
    ZVDataSource::sharedInstance().getTemplateForURL(url, kFavoritesType,
                                                     std::static_pointer_cast<ZVOperationDelegate>(sharedScreen()));
}

void ZVFavoriteViewController::templateDidFinish(ZVTemplateDownloader& operation) {
    if (operation.error()) {
        // Reported as a failed list is: the opener takes its wheel away and offers a retry.
        ZVLog("[TEMPLATE_STATE] The favourites template did not come");
        if (containerView) ZVScreensShellSeam::removeActivityView(*containerView);
        if (ZVViewController* opener = delegate()) opener->showFavoritesDownloadError();
        return;
    }
    if (operation.templateType != kFavoritesType) return;
    // An empty answer without an error still raises the flag, so the pages are not held back, and
    // it does not overwrite the template in the model.
    if (operation.templateString.empty()) favType.templateReady = 1;
    else setTemplateToDataSource(operation.templateString, kFavoritesType, "Favorites");
    updateDownloadingStatus();
}

// Puts the template into the model under the key of its type, takes its page settings out of the
// HTML and caches it. The flag goes up last, after the settings that the page layout depends on.
// The lock is released on return, so templateDidFinish starts the page building without holding
// it.
void ZVFavoriteViewController::setTemplateToDataSource(const std::string& html, int type, const std::string& name) {
    std::lock_guard<std::mutex> lock(mTemplateLock);
    auto& model = ZVDataSourceManager::sharedInstance();
    const auto key = ZVUtilities::getTemplateStringForType(ZVTemplateType(type));
    if (key) model.setTemplateDictionaryValue(html, *key);
    if (type == kFavoritesType && !name.empty()) {
        const Json settings = zvpage::getPageControllerInfoFromContent(html);
        // The favourites' page controls are their own: the home pages' stay as they are.
        if (!settings.is_null() && !settings.empty()) model.setFavoritesTemplateAttribute(settings);
        cacheFavoritesTemplate(html, name);
    }
    favType.templateReady = 1;
}

void ZVFavoriteViewController::cacheFavoritesTemplate(const std::string& html, const std::string& name) {
    if (name.empty()) return;
    ZVCache::sharedCache().storeDataOfTypeForPath(html, ZVCacheDirectoryTemplates, name);
}

void ZVFavoriteViewController::updateDownloadingStatus() {
    // Both routes end here, so their order does not matter. The flags stay up afterwards, and a
    // further call builds the pages again, as a refreshed list needs.
    if (favType.templateReady == 1 && favType.listReady == 1) updateContentView();
}

void ZVFavoriteViewController::updateContentView() {
    if (containerView) ZVScreensShellSeam::removeActivityView(*containerView);
    if (favouritesPagingOn()) {
        // The order counts: the old pages and templates go first, then the templates are read in,
        // then pages are drawn from them. Drawing before the templates are in would give no pages.
        clearRamdomTemplate();
        resetArticlesTemplate();
        setGeneralFavoritesTemplate();
        randomizeTheTemplateArrayForCount(static_cast<int64_t>(mFavoritesDataSource.size()));
    }
    if (mCurrentArticleView && containerHolds(mCurrentArticleView.get())) mCurrentArticleView->removeFromSuperview();
    mCurrentArticleView = getNewsArticleViewForIndex(mCenterIndex);
    if (containerView) containerView->addSubview(mCurrentArticleView);
    configurePageForIndex(*mCurrentArticleView, mCenterIndex);
    // With paging off the work ends here: the neighbours, the page controls and the flipper belong
    // to the drawn layout. moveToNextArticles then makes the next page when it is asked for.
    if (!favouritesPagingOn()) return;
    mNextArticleView = getNextNewsArticle();
    if (mNextArticleView) configurePageForIndex(*mNextArticleView, int64_t(mCenterIndex) + 1);
    mPreviousArticleView = getPreviousNewsArticle();
    if (mPreviousArticleView) configurePageForIndex(*mPreviousArticleView, int64_t(mCenterIndex) - 1);
    addPageControls(static_cast<long>(getFavoritesPageCount()), 0);
    // The flipper gets its page count from numberOfPagesForPageFlipper, so it is connected after
    // the layout has been drawn.
    if (ZVAppSettingsManager::sharedInstance().getFavoritesAnimationType() == 1)
        if (AFKPageFlipper* flipper = pageFlipper()) flipper->setDataSource(this);
}

// ---- pages ------------------------------------------------------------------------------------------

void ZVFavoriteViewController::configurePageForIndex(ZVNewsArticleView& page, int64_t index) {
    // The type is set before the base class configures the page, so that it is already in place
    // during that work.
    page.setTemplateType(kFavoritesType);
    ZVGestureViewController::configurePageForIndex(page, index);
}

long ZVFavoriteViewController::numberOfPagesForPageFlipper(AFKPageFlipper&) {
    return static_cast<long>(favouritesPagingOn() ? getFavoritesPageCount() : favoritesCount());
}

std::shared_ptr<ZVNewsArticleView> ZVFavoriteViewController::getNextNewsArticle() {
    const int64_t pages = favouritesPagingOn() ? getFavoritesPageCount() : favoritesCount();
    // Gives no page after the last one: with 3 pages, index 2 is not below 2 and stops. With 0
    // pages the limit is -1, so index 0 stops as well.
    if (int64_t(mCenterIndex) >= pages - 1) return nullptr;
    return getNewsArticleViewForIndex(int64_t(mCenterIndex) + 1);
}

std::shared_ptr<ZVNewsArticleView> ZVFavoriteViewController::getPreviousNewsArticle() {
    if (mCenterIndex < 1) return nullptr;
    return getNewsArticleViewForIndex(int64_t(mCenterIndex) - 1);
}

// Moves on only while this screen is on top and a next page exists. A missing next page is built
// and configured here first; on the last page the call does nothing.
void ZVFavoriteViewController::moveToNextArticles() {
    if (zvscreens::getTopViewController().get() != this) return;
    if (!mNextArticleView) {
        const int64_t pages = favouritesPagingOn() ? getFavoritesPageCount() : favoritesCount();
        if (int64_t(mCenterIndex) >= pages - 1) return;
        mNextArticleView = getNextNewsArticle();
        if (!mNextArticleView) return;
        configurePageForIndex(*mNextArticleView, int64_t(mCenterIndex) + 1);
    }
    // The kept page must be the direct successor of the current one. At index 2, a kept page with
    // index 2 or 4 is left over from another position, and pushing it would make mCenterIndex
    // disagree with what is shown.
    if (indexOf(mNextArticleView.get()) != int64_t(mCenterIndex) + 1) return;
    ++mCenterIndex;
    pushPageWithTransition(mNextArticleView, 1, KZVNext);
    setPageControlIndex();
}

void ZVFavoriteViewController::moveToPrevArticles() {
    if (zvscreens::getTopViewController().get() != this) return;
    if (!mPreviousArticleView) return;
    // The mirror of the check for moving on: from index 3 only a kept page with index 2 may be
    // pushed. The index changes before the push and the page control follows after it.
    if (int64_t(mCenterIndex) != indexOf(mPreviousArticleView.get()) + 1) return;
    --mCenterIndex;
    pushPageWithTransition(mPreviousArticleView, 2, KZVPrevious);
    setPageControlIndex();
}

// ---- bridge and page reports ---------------------------------------------------------------------------

bool ZVFavoriteViewController::shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                                               platform::NavigationType navigationType) {
    const auto command = ZVBridgeCommandUrl::sentBy(webView, request);
    // The page's "finished" command is a report and not an address, so it is handled here and the
    // web view is told not to load it.
    if (command && command->names("finished")) {
        webviewFinishLoadThroughCallback(&webView);
        return false;
    }
    // The base class sees the request first and can act on it; an incremental fetch command is
    // then refused as a page load whatever the base class answered.
    const bool load = ZVViewController::shouldStartLoad(webView, request, navigationType);
    return load && !(command && command->names(JSIncrementalFetchURL));
}

void ZVFavoriteViewController::webviewFinishLoadThroughCallback(platform::WebView* webView) {
    ZVGestureViewController::webviewFinishLoadThroughCallback(webView);
    firstPageRendered(webView);
}

// A timeout counts as rendered too, so the opener does not wait for a page that never reports.
void ZVFavoriteViewController::loadTimeOutForPage(platform::WebView* webView) {
    ZVGestureViewController::loadTimeOutForPage(webView);
    ZVLog("favorites finished loading %s", ZVUtilities::getCurrentTimeString().c_str());
    firstPageRendered(webView);
}

void ZVFavoriteViewController::firstPageRendered(platform::WebView* webView) {
    // A report that comes while a previous page is loading is used up by that page's notification
    // and does not count as the first render.
    if (isPreviousPageLoading) {
        isPreviousPageLoading = false;
        postPreviousPageRenderedNotification();
        return;
    }
    // mIsFirstTimeRender turns true once the opener has been told, so later reports stop here.
    // Reports from a neighbouring page's web view stop here too, as they say nothing about the
    // page on show.
    if (mIsFirstTimeRender || !webView || webView != currentPageWebView() || !delegate()) return;
    mIsFirstTimeRender = true;
    // The opener is told from the main loop after this callback has returned, and the weak
    // reference covers a screen that closes in between.
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    platform::MainLoop::main().post([weak] {
        auto screen = std::dynamic_pointer_cast<ZVFavoriteViewController>(weak.lock());
        if (screen)
            tellOpener(screen->delegate(), [&](ZVViewController& opener) { opener.favoritesPageDidFinishLoadWithController(screen.get()); });
    });
    // An article page rendered in advance for the article the reader may open from the list.
    if (ZVAppSettingsManager::sharedInstance().shouldBackupArticlePage())
        prepareBackupPageForType(ZVDataSourceManager::sharedInstance(), 3);
}

// ---- articles -------------------------------------------------------------------------------------------

bool ZVFavoriteViewController::isArticleURL(const platform::UrlRequest& request) {
    return ZVLinkRule::isOurPage(request.url, "/article/");
}

// An empty list or a first entry without "item_id" gives no id, and loadArticlePageForRequest then
// opens nothing.
std::optional<std::string> ZVFavoriteViewController::getFirstArticleID() const {
    if (!mFavoritesDataSource.is_array() || mFavoritesDataSource.empty()) return std::nullopt;
    const Json& first = mFavoritesDataSource[0];
    if (!first.is_object() || !first.contains("item_id")) return std::nullopt;
    return platform::textOf(first["item_id"]);
}

// Opens the article of the request or, without a request, the first favourite. A request that is
// not for an article page is ignored.
void ZVFavoriteViewController::loadArticlePageForRequest(const std::optional<platform::UrlRequest>& request) {
    if (request && !isArticleURL(*request)) return;
    const auto itemId = request ? getCategoryIdForRequest(request) : getFirstArticleID();
    if (!itemId) return;
    if (request) {
        const auto index = ZVUtilities::getValueForKey("index", request);
        const auto subCats = ZVUtilities::getValueForKey("includeSubCats", request);
        // "index" counts by its presence, whatever its value, while "includeSubCats" has to read
        // as true.
        if (index || (subCats && platform::boolValue(*subCats))) {
            loadArticlePageWithIndexOrSubCats(*request);
            return;
        }
    }
    const platform::UrlRequest opening =
        request ? *request : platform::UrlRequest::withString(ZVDomainURL.value() + "article/" + *itemId);
    auto screen = createNewArticleViewControllerForRequest(opening);
    if (!screen) return;
    screen->setOpenedArticle(itemId, "");
    // Works on a copy, so that the index and count added below, or the swap for a single article,
    // leave the screen's own list unchanged.
    Json articles = mFavoritesDataSource;
    // An article outside the favourites opens alone, in a list of one, if the content knows its
    // id.
    if (!ZVViewController::isArticlePresentInArrayWithItemId(*itemId, articles)) {
        const auto item = ZVViewController::getItemForItemID(*itemId);
        articles = item ? Json::array({*item}) : Json::array();
    }
    if (articles.empty()) {
        ZVLog("[APP_STATE] Favourite %s is neither in the favourites nor in the content; not opened", itemId->c_str());
        return;
    }
    ZVUtilities::addIndexAndCount(articles);
    screen->setArticlesDataSource(articles);
    screen->currentOrientation = ZVScreensShellSeam::deviceOrientaion();
    screen->isDelayLoadingEnabled = true;
    ZVScreensShellSeam::setActivityViewForView(view());
    stillLoading = true;
    // The new screen is kept in articleController, because the local pointer ends with this call
    // while the page is still loading.
    articleController = screen;
    // The view is asked for last and its result is not used: whatever loads along with it finds
    // the articles and the orientation already set.
    screen->view();
}

// ---- alerts ------------------------------------------------------------------------------------------------

void ZVFavoriteViewController::clickedButtonAtIndex(platform::AlertView& alert, long buttonIndex) {
    // The alert's tag tells which question was answered. Apart from prompts, button 1 carries out
    // the action and returns, while other buttons reach runBackUpCallbackAndClear at the end.
    switch (alert.tag()) {
        case zvalert::kPromptAlertTag:
            // A prompt answered here reaches its page, as on every template screen.
            ZVViewController::clickedButtonAtIndex(alert, buttonIndex);
            return;
        case zvalert::kOfflineRetryAlertTag:
            if (buttonIndex == 1) {
                reloadBackUpRequest();
                return;
            }
            break;
        case zvalert::kFavouriteDeleteConfirmAlertTag:
            if (buttonIndex == 1) {
                // The kept request is stored as text. If it is empty there is nothing to delete,
                // and the answer has no effect.
                const std::string kept = platform::textForKey(backUpRequestInfo, kBackUpRequest);
                if (!kept.empty()) deleteFavoritesWithRequest(platform::UrlRequest::withString(kept), backUpRequestPage());
                return;
            }
            break;
        default:
            if (buttonIndex == 1) {
                if (auto nav = ZVScreensShellSeam::navController()) nav->popViewControllerAnimated(true);
                return;
            }
            break;
    }
    runBackUpCallbackAndClear();
}

// ---- the view event --------------------------------------------------------------------------------------

ZVScreenAnalyticsEvent ZVFavoriteViewController::createFavouriteEventDictWithCustomEvent() {
    Json event = ZVDataSource::getAnalyticsDataDict();
    event[kStartTime] = startTimeString();
    event[kTimeSpent] = ZVUtilities::timeSpentOnEvent(startTimeString());
    event[kSourceTemplate] = "Favorite";
    // With no template name the key is still present, holding null.
    event["ZelvoEventTemplateName"] = templateName.empty() ? Json(nullptr) : Json(templateName);
    // The keys only: the values carry the device id.
    std::string keys;
    for (const auto& [key, value] : event.items()) keys += (keys.empty() ? "" : ",") + key;
    ZVLog("Dict=%s", keys.c_str());
    auto& facade = ZVDataSource::sharedInstance();
    const auto custom = ZVAnalyticsEventMap::applyPageAnalytics(event, facade.keysArray, facade.valuesDict,
                                                                "default.ZelvoFavoritesDisplay");
    if (custom) return {event, *custom};
    // The page's event names served this view; the next page registers its own.
    facade.keysArray = Json::array();
    facade.valuesDict = Json::object();
    // The empty name tells the callers that no custom event applied; both then use
    // "ZelvoFavoritesDisplay".
    return {event, std::string()};
}

std::optional<ZVScreenAnalyticsEvent> ZVFavoriteViewController::activeScreenEvent() {
    // This is more than a read: when no custom event applies, building the event also empties the
    // names and values the page had registered.
    ZVScreenAnalyticsEvent event = createFavouriteEventDictWithCustomEvent();
    if (event.name.empty()) event.name = "ZelvoFavoritesDisplay";
    return event;
}
