/*
 * Runs the search screen: it derives the search term from the request, asks the data source for
 * the results and shows them in a single page view, from which articles and videos are opened. An
 * answer arrives in jsonDidFinish and passes through showResults, which stores it and configures
 * the page; a failure takes the same path with an empty list and a text for the page. The page's
 * "finished" command and its load timeout both end in resultsPageFinished. An article screen is
 * prepared out of sight and navigated to once its own page reports that it has loaded.
 */
#include "screens/ZVSearchViewController.h"

#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVFailureWords.h"
#include "networking/ZVJsonDownloader.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZVArticleViewController.h"
#include "screens/ZVCustomWebPage.h"
#include "screens/ZVGestureRecognizerView.h"
#include "screens/ZVScreensShellSeam.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVRouterBridgeHandlers.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVLinkRule.h"

namespace {

using platform::Json;

// Template type given to the results page and also used to look up the template name in the view
// event, so both uses stay in step.
constexpr int kSearchType = 4;

}  // namespace

ZVSearchViewController::ZVSearchViewController() = default;
ZVSearchViewController::ZVSearchViewController(std::string nibName) : ZVGestureViewController(std::move(nibName)) {}

ZVSearchViewController::~ZVSearchViewController() {
    // A late results answer calls no one.
    ZVDataSource::sharedInstance().cancelOperationForController(this);
}

// The opener is held weakly, so this screen does not keep it alive. It must already be owned by a
// shared_ptr: for an object that is not, weak_from_this is empty and delegate() would answer null
// from the start.
void ZVSearchViewController::setDelegate(ZVViewController* delegate) {
    if (delegate) mDelegate = delegate->weak_from_this();
    else mDelegate.reset();
}

// Null when no opener was set, when it is gone or when it is of another class. The temporary lock
// ends with this statement, so use the pointer at once and do not store it.
ZVViewController* ZVSearchViewController::delegate() const {
    return dynamic_cast<ZVViewController*>(mDelegate.lock().get());
}

// ---- opening --------------------------------------------------------------------------------------

void ZVSearchViewController::saveSearchString(const platform::UrlRequest& request) {
    // The stack is kept just when the address says so in exactly these words; a missing or
    // differently written parameter leaves this false.
    keepsStack_ = request.url.absoluteString().find("clearStack=false") != std::string::npos;
    // A term that is already set wins over the address. Otherwise it is the last path segment,
    // decoded: "search/blue%20sky?clearStack=false" is cut at the question mark, then after the
    // last slash, and gives "blue sky". Text that cannot be decoded is used as it stands.
    if (searchString.empty()) {
        std::string last = request.url.absoluteString();
        last = last.substr(0, last.find('?'));
        last = last.substr(last.rfind('/') == std::string::npos ? 0 : last.rfind('/') + 1);
        searchString = platform::removingPercentEncoding(last).value_or(last);
    }
    // The search page itself ("search/<network id>") names no term.
    if (const auto netId = ZVUtilities::getNetId(); netId && searchString == *netId) searchString.clear();
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // Written even when the term is empty, so the term of an earlier search does not stay behind
    // in the defaults.
    defaults.setString(searchString, "searchterm");
    defaults.synchronize();
}

void ZVSearchViewController::getSearchJsonForRequest(const platform::UrlRequest& request) {
    const auto url = ZVEndpoints::current().searchResults(request.url.absoluteString());
    if (!url) {
        ZVLog("[NETWORK_STATE] Search: %s is no search of the content server; no results asked for",
              ZVBridgeRouteTable::commandWordOf(request.url).c_str());
        // No request goes out, so no answer will come to jsonDidFinish. The empty list is shown
        // right here; otherwise the page and the opener would wait for nothing.
        initiateArticlesViewWithDataSource(Json::array());
        return;
    }
    ZVDataSource::sharedInstance().getJsonForURL(*url, ZVDownloadKind::SearchResults,
                                                 std::static_pointer_cast<ZVOperationDelegate>(sharedScreen()), true);
}

// Brings the answer into one shape, an array. An array passes unchanged, even with empty entries.
// An object is reduced to its values: {"a": {"item_id": 7}, "b": {}, "c": null} gives one result.
// No answer, or a bare number or text, gives an empty array.
Json ZVSearchViewController::resultsOfAnswer(const std::optional<Json>& answer) {
    Json results = Json::array();
    if (!answer) return results;
    if (answer->is_array()) return *answer;
    if (!answer->is_object()) return results;
    for (const auto& [key, value] : answer->items()) {
        // Numbers and booleans are never treated as empty here; null and zero-length objects,
        // arrays and strings are.
        const bool empty = value.is_null() || ((value.is_object() || value.is_array() || value.is_string()) && value.empty());
        if (!empty) results.push_back(value);
    }
    return results;
}

void ZVSearchViewController::jsonDidFinish(ZVJsonDownloader& operation) {
    // The flag marks an answer that belongs to the base class's article request. It must be
    // checked first, or that answer would replace the search results.
    if (isGetJSONArticlesReq) {
        ZVViewController::jsonDidFinish(operation);
        return;
    }
    // Taken before the failure check, so a failed search reports its duration in the view event as
    // well.
    searchExecutionTimeString = ZVUtilities::timeSpentOnEvent(startTimeString());
    if (const auto failure = failureOf(operation)) {
        // An error page, a stalled request or an answer that is no JSON is no empty result: the
        // page is told the search failed, in the failure's words.
        const ZVFailureText words = ZVFailureWords::wordsFor(*failure);
        ZVLog("[NETWORK_STATE] Search: the results did not come: %s", words.detail().c_str());
        showResults(Json::array(), ZVFailureWords::answerForPage(words));
        return;
    }
    showResults(resultsOfAnswer(operation.dataSource), std::nullopt);
}

// The failure reported by the download goes first. If there is none but no parsed data either, one
// is made up as "not JSON" with status 200, so that missing data is not mistaken for a search
// without hits.
std::optional<ZVFailure> ZVSearchViewController::failureOf(const ZVJsonDownloader& operation) {
    std::optional<ZVFailure> failure = operation.failureToTell();
    if (!failure && !operation.dataSource) failure = ZVFailure{ZVDownloadKind::SearchResults, std::nullopt, 200, ZVRefusal::NotJson};
    if (failure) failure->what = "search";
    return failure;
}

void ZVSearchViewController::initiateArticlesViewWithDataSource(const Json& results) { showResults(results, std::nullopt); }

// Common end of successful, empty and failed searches. Both fields are replaced each time, so a
// later success clears an earlier failure. They must be set before the page is configured, and the
// opener is told last.
void ZVSearchViewController::showResults(const Json& results, std::optional<Json> failure) {
    searchDataSourceItems = results.is_array() ? results : Json::array();
    searchFailure_ = std::move(failure);
    // Before viewDidLoad there is no page view yet; the results are then just stored.
    if (searchView) configurePageForIndex(*searchView, 0);
    tellOpener(delegate(), [this](ZVViewController& opener) { opener.searchPageDidFinishLoadWithController(this); });
}

// ---- the page -------------------------------------------------------------------------------------

void ZVSearchViewController::configurePageForIndex(ZVNewsArticleView& page, int64_t index) {
    page.setTemplateType(kSearchType);
    ZVGestureViewController::configurePageForIndex(page, index);
}

bool ZVSearchViewController::shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                                             platform::NavigationType navigationType) {
    // Handling the request may lead to this screen being taken off the stack; the extra reference
    // keeps it alive until the method returns.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    // Between viewDidLoad and the first appearance or finished page, a search address is the
    // screen's own results page loading. It goes straight to the web view; sent through the router
    // it could be taken for a new search.
    if (isSearchControllerLoadProgress && ZVUtilities::isSearchURL(request)) return true;
    // The router runs before the screen's own checks, and its answer is kept because those checks
    // may overrule it.
    const bool routerAnswer = ZVViewController::shouldStartLoad(webView, request, navigationType);
    // The results come whole: "finished" is the page's one command of its own.
    if (ZVBridgeRouteTable::screenCommandFor(ZVBridgeScreen::Search, ZVBridgeStep::AfterRouter, webView, request)) {
        // The flag is set before the finish handling, so code called from there already sees that
        // the page has reported. The command is no address to load, hence the false below.
        if (ZVCustomWebPage* page = ZVCustomWebPage::pageOf(&webView)) page->isAppsURLFinishCalled = true;
        webviewFinishLoadThroughCallback(&webView);
        return false;
    }
    const bool linkOrOther =
        navigationType == platform::NavigationType::LinkClicked || navigationType == platform::NavigationType::Other;
    // A blank page is let through whatever the router answered, but just for link clicks and loads
    // of type Other.
    if (linkOrOther && ZVLinkRule::isBlankPage(request.url)) return true;
    return routerAnswer;
}

void ZVSearchViewController::webViewDidStartLoad(platform::WebView& webView) {
    // Starts from other web views are ignored, so the busy wheel is put on the results page alone.
    // resultsPageFinished takes it off.
    if (searchView && searchView->pageWebView() == &webView) ZVScreensShellSeam::setActivityViewForView(webView);
}

void ZVSearchViewController::webviewFinishLoadThroughCallback(platform::WebView* webView) {
    ZVGestureViewController::webviewFinishLoadThroughCallback(webView);
    resultsPageFinished(webView);
}

// A page that never reports "finished" ends here. It takes the same last step as a finished one,
// so the busy wheel does not turn forever.
void ZVSearchViewController::loadTimeOutForPage(platform::WebView* webView) {
    ZVGestureViewController::loadTimeOutForPage(webView);
    resultsPageFinished(webView);
}

// The wheel is removed before the opener is looked up, so it goes away even when the opener no
// longer exists. With an opener, the first finish is announced to it and later ones refresh the
// toolbars instead. showResults makes the same announcement, so the opener has to cope with
// hearing it more than once.
void ZVSearchViewController::resultsPageFinished(platform::WebView* webView) {
    if (webView) ZVScreensShellSeam::removeActivityView(*webView);
    ZVViewController* opener = delegate();
    if (!opener) return;
    isSearchControllerLoadProgress = false;
    if (!mFirstIteration) {
        mFirstIteration = true;
        tellOpener(opener, [this](ZVViewController& o) { o.searchPageDidFinishLoadWithController(this); });
    } else {
        updateToolbarContent();
    }
}

// ---- results ----------------------------------------------------------------------------------------

bool ZVSearchViewController::isArticleURL(const platform::UrlRequest& request) {
    return ZVLinkRule::isOurPage(request.url, "/article/");
}

// The marker "articleid" is matched anywhere in the address and in lower case only.
bool ZVSearchViewController::isVideoURLForRequest(const std::optional<platform::UrlRequest>& request) {
    return request && request->url.absoluteString().find("articleid") != std::string::npos;
}

// Keeps what stands before the picture parameter: "clip?articleid=7&imageURL=x" gives
// "clip?articleid=7". Without that parameter there is no value, not the whole address.
std::optional<std::string> ZVSearchViewController::getVideoLinkStringFromRequest(
    const std::optional<platform::UrlRequest>& request) {
    if (!request) return std::nullopt;
    const std::string& url = request->url.absoluteString();
    const size_t end = url.find("&imageURL");
    if (end == std::string::npos) return std::nullopt;
    return url.substr(0, end);
}

std::optional<std::string> ZVSearchViewController::getArticleIdForRequest(
    const std::optional<platform::UrlRequest>& request) {
    return ZVViewController::getArticleIdForRequest(request);
}

// Serves an opening without a request. No value comes back when there are no results or when the
// first one is no object with an "item_id".
std::optional<std::string> ZVSearchViewController::getFirstArticleID() const {
    if (!searchDataSourceItems.is_array() || searchDataSourceItems.empty()) return std::nullopt;
    const Json& first = searchDataSourceItems[0];
    if (!first.is_object() || !first.contains("item_id")) return std::nullopt;
    return platform::textOf(first["item_id"]);
}

// Chooses the list an article is opened with. No value, meaning "do not open", comes back just
// when paging is off and the item is not found; with paging on there is always a list.
// searchArticleURL is written only on the last path, where the item is unknown and a request
// exists, so callers start with it empty.
std::optional<Json> ZVSearchViewController::articleListForItem(const std::string& itemId,
                                                               const std::optional<platform::UrlRequest>& request,
                                                               std::optional<std::string>* searchArticleURL) {
    const bool hasContext = !categoryIdInfo.is_null() && !(categoryIdInfo.is_string() && categoryIdInfo.empty());
    std::optional<Json> source;
    // The stored results serve as the source only when this screen fetched its JSON and no
    // category context is set; in the other cases the template is asked, which may give nothing.
    if (fetchJson && !hasContext) source = searchDataSourceItems;
    else source = getJSONFromTemplate();

    // Without paging the list holds the one article, so there is nothing to swipe to. Index and
    // count are added after the cut and thus describe this list of one, not the full results.
    if (!articlePagingEnabled) {
        const auto item = source ? articleWithItemId(itemId, *source) : std::nullopt;
        if (!item) return std::nullopt;
        Json list = Json::array({*item});
        ZVUtilities::addIndexAndCount(list);
        return list;
    }
    // The copy is numbered, not the stored results, which stay as they were received. A list that
    // belongs to a category context is passed on without new numbers.
    if (source && isArticlePresentInArrayWithItemId(itemId, *source)) {
        Json list = *source;
        if (!hasContext) ZVUtilities::addIndexAndCount(list);
        return list;
    }
    // A context is set but the template gave no list: the search results stand in, without a check
    // that the item is among them.
    if (!source && hasContext) {
        Json list = searchDataSourceItems;
        ZVUtilities::addIndexAndCount(list);
        return list;
    }
    // Not among the results: the item from its category's list, else an empty item that the
    // article screen loads from the search-article URL.
    const Json category = getDataSourceForId(getArticlesIDFromRequest(request).value_or(""));
    if (const auto item = articleWithItemId(itemId, category)) return Json::array({*item});
    if (request) {
        const std::string url = request->url.absoluteString();
        *searchArticleURL = ZVUtilities::isIpadApp() ? url : url + "?dev=smartphone";
    }
    return Json::array({Json::object()});
}

// Sorts the request in a fixed order: articles with id -1, addresses that are neither article nor
// video, videos, openings by index or subcategory, and last a single item. Without a request the
// earlier cases do not apply and the first result is opened.
void ZVSearchViewController::loadArticlePageForRequest(const std::optional<platform::UrlRequest>& request) {
    if (request && isArticleURL(*request) && getArticlesIDFromRequest(request) == "-1") {
        // An article outside the publication's lists: the in-app browser shows it, nothing else.
        loadInAppBrowserWithRequest(*request);
        return;
    }
    // Addresses of other kinds are ignored here, so the item lookup below sees article requests or
    // no request at all.
    if (request && !isArticleURL(*request) && !isVideoURLForRequest(request)) return;
    if (isVideoURLForRequest(request)) {
        loadVideoInMoviePlayer(*request);
        return;
    }
    if (request && (valueForKey(*request, "index") || valueForKey(*request, "includeSubCats") == "true")) {
        loadArticlePageWithIndexOrSubCats(*request);
        return;
    }
    const auto itemId = request ? getArticleIdForRequest(request) : getFirstArticleID();
    if (!itemId) return;
    std::optional<std::string> searchArticleURL;
    const auto list = articleListForItem(*itemId, request, &searchArticleURL);
    if (!list) {
        ZVLog("[APP_STATE] Search: article %s is not among the results; not opened", itemId->c_str());
        return;
    }
    // An opening without a request gets one built from the item: id 42 gives the domain followed
    // by "article/42". The steps below can then rely on having a request.
    const platform::UrlRequest opening =
        request ? *request : platform::UrlRequest::withString(ZVDomainURL.value() + "article/" + *itemId);
    auto screen = createNewArticleViewControllerForRequest(opening);
    if (!screen) return;
    if (auto* article = dynamic_cast<ZVArticleViewController*>(screen.get())) {
        article->disableIncrementalFetchOnSwipe = true;
        // Has a value just when articleListForItem fell back to an empty item; the article screen
        // then needs this address to load its content.
        article->searchArticleLoadURL = searchArticleURL;
    }
    screen->setOpenedArticle(itemId, getArticlesIDFromRequest(opening).value_or(""));
    screen->setArticlesDataSource(*list);
    screen->isDelayLoadingEnabled = true;
    screen->currentOrientation = static_cast<int64_t>(platform::Application::shared().statusBarOrientation());
    ZVScreensShellSeam::setActivityViewForView(view());
    // This member keeps the prepared screen alive while it loads, since it is not on the
    // navigation stack yet. webpageDidFinishLoadWithController navigates to it and lets go.
    articleController = screen;
    // Blocks touches so that a second tap cannot start another opening while this one is loading.
    // The same finish call turns them on again.
    view().setUserInteractionEnabled(false);
    watchOpening(screen);
    // Called for its effect, not its result: asking for the view makes the screen load it. The
    // list, the article and the orientation must be set before this.
    screen->view();
}

// Ends the opening begun in loadArticlePageForRequest: stops the watch, removes the wheel,
// navigates to the waiting screen and enables touches again. Touches come back even when no screen
// is waiting, so the results never stay locked after this call.
void ZVSearchViewController::webpageDidFinishLoadWithController(ZVViewController*) {
    if (!searchView) return;
    endOpeningWatch();
    ZVScreensShellSeam::removeActivityView(view());
    auto pending = articleController ? articleController : articlesController;
    if (pending) navigateTo(pending, appNavigationController().get());
    // Released only after navigating, when the navigation has received the screen; dropping the
    // references earlier could destroy it.
    articleController.reset();
    articlesController.reset();
    view().setUserInteractionEnabled(true);
}

// ---- navigation -------------------------------------------------------------------------------------

void ZVSearchViewController::back() {
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

// The screen may be presented itself or sit inside a presented navigation controller; both cases
// are dismissed as a whole.
void ZVSearchViewController::cancel() {
    const platform::NavigationController* nav = navigationController();
    if (presentingViewController() || (nav && nav->presentingViewController())) {
        dismissViewController(true);
        return;
    }
    // Pushed, not presented: leaving the search is going back.
    back();
}

// Whichever button closes the alert, the search is left.
void ZVSearchViewController::clickedButtonAtIndex(platform::AlertView&, long) { back(); }

// Setting 1 allows every orientation, 2 exactly Portrait, 3 both landscape ones. Another value
// allows no rotation.
bool ZVSearchViewController::shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const {
    switch (ZVAppSettingsManager::sharedInstance().getSupportedOrientation()) {
        case 1: return true;
        case 2: return orientation == platform::InterfaceOrientation::Portrait;
        case 3: return platform::isLandscape(orientation);
        default: return false;
    }
}

// Removes an older search lying directly under the top screen: home, search A, search B becomes
// home, search B, so going back from the new search does not lead to the old one. A search further
// down stays. This relies on the new screen already being on the stack, and fewer than two screens
// leave nothing to remove.
void ZVSearchViewController::removeDuplicatesFromStack() {
    auto nav = appNavigationController();
    if (!nav) return;
    auto stack = nav->viewControllers();
    if (stack.size() < 2) return;
    const auto below = stack[stack.size() - 2];
    if (!dynamic_cast<ZVSearchViewController*>(below.get()) || below.get() == this) return;
    stack.erase(stack.end() - 2);
    nav->setViewControllers(stack, false);
}

void ZVSearchViewController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation fromOrientation) {
    ZVGestureViewController::didRotateFromInterfaceOrientation(fromOrientation);
    // A side menu that slides the screens over keeps its width and the toolbars beside it.
    const int style = zvscreens::sectionAttribute("style");
    if ((style == 1 || style == 2) && ZVScreensShellSeam::sectionViewController()) orientaionDidChange();
    adjustBannerViewPosition(static_cast<int64_t>(fromOrientation));
}

// ---- toolbars ---------------------------------------------------------------------------------------

void ZVSearchViewController::adoptToolbars() {
    addToolBarToTheNavigationController();
    addBottomToolBarToTheNavigationController();
    updateToolbarContent();
}

void ZVSearchViewController::releaseToolbars() {
    removeToolBarWebViewFromNavController();
    removeBottomToolBarWebViewFromNavController();
}

// ---- the view event ---------------------------------------------------------------------------------

Json ZVSearchViewController::createSearchEventDict() const {
    Json event = ZVDataSource::getAnalyticsDataDict();
    event["ZelvoEventTemplateName"] = ZVUtilities::getTemplateStringForType(ZVTemplateType(kSearchType)).value_or("ZVSearch");
    event[kStartTime] = startTimeString();
    event[kTimeSpent] = ZVUtilities::timeSpentOnEvent(startTimeString());
    if (!searchExecutionTimeString.empty()) event["ZelvoSearchResultExecutionTime"] = searchExecutionTimeString;
    if (searchDataSourceItems.is_array() && !searchDataSourceItems.empty())
        event["ZelvoSearchResult"] = static_cast<long long>(searchDataSourceItems.size());
    if (!searchString.empty()) event["ZelvoSearchTerm"] = searchString;
    return event;
}

// The event is moved into the block, so the background queue works on its own data and does not
// touch the screen, which may be gone by then. Without a sender the event is dropped.
void ZVSearchViewController::sendSearchAnalytics(Json event) {
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([event = std::move(event)]() mutable {
        if (AnalyticDelegate* sender = ZVAnalyticsFactory::sharedInstance().getAnalyticSender())
            sender->sendSearchViewEvent(event);
    });
}

std::optional<ZVScreenAnalyticsEvent> ZVSearchViewController::activeScreenEvent() {
    return ZVScreenAnalyticsEvent{createSearchEventDict(), "ZelvoSearch"};
}

// ---- life cycle -------------------------------------------------------------------------------------

void ZVSearchViewController::viewDidLoad() {
    ZVGestureViewController::viewDidLoad();
    isFirstTime = true;
    // Done while loading, before the screen appears, so the older search is already gone when the
    // user can go back.
    removeDuplicatesFromStack();
    const platform::Rect main = ZVUtilities::getMainViewFrame();
    // A main frame of 0 by 0 is not taken over; the view then keeps the frame it has.
    if (main.size.width != 0 || main.size.height != 0)
        view().setFrame(platform::Rect(main.origin.x, main.origin.y, main.size.width, main.size.height));
    isSearchControllerLoadProgress = true;
    if (navigationController()) navigationItem().title = "Search";
    // The button belongs to this screen's navigation item. A strong reference in its action would
    // form a cycle and the screen would never be destroyed, so the action checks whether the
    // screen still exists.
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    navigationItem().setRightBarButtonItem(
        std::make_shared<platform::BarButtonItem>(platform::BarButtonSystemItem::Cancel, [weak](platform::BarButtonItem&) {
            if (auto screen = std::dynamic_pointer_cast<ZVSearchViewController>(weak.lock())) screen->cancel();
        }));
    searchView = getNewsArticleViewForIndex(0);
    // The results page is also the current page of the base class, so code there that works on the
    // current page reaches this one.
    mCurrentArticleView = searchView;
    searchView->setDelegate(this);
    view().addSubview(searchView);
}

void ZVSearchViewController::viewWillAppear(bool animated) {
    // While an animation runs the base class is skipped too, so gestures and toolbars are not
    // touched halfway. viewWillDisappear has the same check.
    if (animationInProgress) return;
    ZVGestureViewController::viewWillAppear(animated);
    // From the first appearance on, search addresses go through the router in shouldStartLoad
    // instead of being let straight in.
    isSearchControllerLoadProgress = false;
    if (auto* gestures = dynamic_cast<ZVGestureRecognizerView*>(&view())) gestures->registerGesture();
    adoptToolbars();
}

void ZVSearchViewController::viewDidAppear(bool animated) {
    ZVGestureViewController::viewDidAppear(animated);
    // The first appearance skips the resizing, as the bars have just been added. On a return from
    // another screen the size may have changed in the meantime.
    if (!isFirstTime) resizeToolBars();
    isFirstTime = false;
}

void ZVSearchViewController::viewWillDisappear(bool animated) {
    if (animationInProgress) return;
    ZVGestureViewController::viewWillDisappear(animated);
    if (auto* gestures = dynamic_cast<ZVGestureRecognizerView*>(&view())) gestures->removeGesture();
    releaseToolbars();
}

// Runs whenever the screen goes out of sight, also when an opened article covers it, so one search
// may send several view events.
void ZVSearchViewController::viewDidDisappear(bool animated) {
    ZVGestureViewController::viewDidDisappear(animated);
    // The screen's fields are read here, on the main thread; only the sending leaves it.
    sendSearchAnalytics(createSearchEventDict());
}
