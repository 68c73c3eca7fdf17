#pragma once
// The article screen: one article of a category's list in the article template page, and the
// other articles of that list a swipe, a page's "next" and "prev", or a link to an article of the
// same list away. The page on screen and its two neighbours are the paged base's three page
// views; each builds its page from the list entry at its index.
//
// Made by a screen that opens an article (webRequest, parameters, itemId, articlesID, the list,
// the opener as delegate, isDelayLoadingEnabled, then `view()`): it builds its first page off
// screen and tells its opener when that page has finished, and the opener pushes it. When the
// opened article is not in the list the opener hears at once that nothing opens.
//
// Paging follows the app setting "Article_AnimationType": 1 the page-flip pager, 2 swipes with a
// push transition (interstitial ads may come between), 3 (the default) the horizontal pager, of
// which the screen is the data source and delegate, any other value swipes with the push
// transition without interstitials.
//
// The methods are spread over sources by topic:
//   ZVArticleViewController.cpp            the class: list and template look-ups, layout, life cycle
//   ZVArticleViewController+Paging.cpp     moves, jumps, waits for loading pages, finished pages
//   ZVArticleViewController+Content.cpp    scripts into pages, refresh, the list growing near its end
//   ZVArticleViewController+Bridge.cpp     the screen's own bridge commands, redirects, other lists
//   ZVArticleViewController+Extras.cpp     in-list ads, article analytics, native pages' reports
//
// Main thread only.

#include "appshell/ZVScreenMessages.h"
#include "media/ESHorizontalBrowserArticleScreen.h"
#include "media/ESHorizontalBrowserView.h"
#include "networking/ZVOperation.h"
#include "platform/Values.h"
#include "screens/ZVGestureViewController.h"
#include "screens/ZVNewsArticleView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ZLDocumentManager;

class ZVArticleViewController : public ZVGestureViewController,
                                public ZVNewsArticleViewDataSource,
                                public ZVPageRefreshTarget,
                                public ESHorizontalBrowserViewDatasource,
                                public ESHorizontalBrowserViewDelegate,
                                public ESHorizontalBrowserArticleScreen,
                                public ZVRefreshConsistencyCheck,
                                public ZVNativePageScreen {
public:
    using Json = platform::Json;

    ZVArticleViewController();
    explicit ZVArticleViewController(std::string nibName);
    ~ZVArticleViewController() override;
    std::string className() const override { return "ZVArticleViewController"; }
    ZVScreenKind screenKind() const override { return ZVScreenKind::Article; }

    // ---- what creators set before the view loads ----
    std::optional<std::string> itemId;
    std::string articleTemplateName;
    bool isBackUPView = false;
    bool mAllDataFetched = false;
    std::optional<std::string> searchArticleLoadURL;
    bool disableIncrementalFetchOnSwipe = false;
    // The horizontal pager never appends fetched articles to this screen.
    bool incrementalFetchOnScrollDisabled() const override { return mIncrementalFetchOnScrollDisabled; }
    void setIncrementalFetchOnScrollDisabled(bool value) { mIncrementalFetchOnScrollDisabled = value; }
    std::string adItemId;
    std::shared_ptr<ZLDocumentManager> documentManager;
    int64_t categoryIndex = -1;
    int64_t articleIndex = -1;
    bool isRedirectPushed = false;
    bool isCurrentArticle = false;
    std::string videoLinkURL;
    bool isVideoLinkPresent = false;
    bool jsonLoadedOrientation = true;

    void setOpenedArticle(const std::optional<std::string>& id, const std::string& articlesId) override {
        itemId = id;
        mArticlesID = articlesId;
    }
    Json articlesDataSource() const override { return mArticles; }
    void setArticlesDataSource(Json articles) override;
    std::string articlesID() const override { return mArticlesID; }
    void setArticlesID(const std::string& id) override { mArticlesID = id; }
    void setItemId(const std::optional<std::string>& id) override { itemId = id; }
    std::optional<std::string> shownArticleItemId() const override { return itemId; }
    void setVideoLinkURL(const std::string& url) override { videoLinkURL = url; }
    void setIsVideoLinkPresent(bool present) override { isVideoLinkPresent = present; }
    std::optional<std::string> currentListPageTemplateName() const override;
    platform::WebView* deepArtWebView() const override;
    ZVViewController* delegate() const override;
    void setDelegate(ZVViewController* delegate) override;
    bool didDisplayAdFirstTime() const override { return mDidDisplayAdFirstTime; }
    void setDidDisplayAdFirstTime(bool value) override { mDidDisplayAdFirstTime = value; }

    // ---- working flags ----
    bool isFirstTime = false;
    bool canPushRedirectController = false;
    bool isAppsURLFinishCalled = false;
    // A fetch of more articles is in flight (one at a time).
    bool mArticlesDownloaded = false;
    bool mIsRandomPageSelected = false;
    bool isStartedLoading = false;

    // The paging mode ("Article_AnimationType", 3 when absent).
    static unsigned animationType();

    // ---- list and template look-ups ----
    // 0 while searchArticleLoad is set; else the index of the first entry whose item_id has the
    // same text; -1 when none has.
    int64_t getIndexForItemId(const std::optional<std::string>& id) const;
    std::optional<std::string> getItemId() const { return itemId; }
    std::optional<Json> getArticleJSONForItemId(const std::optional<std::string>& id) const;
    std::optional<std::string> getCurrentArticleItemId() const;
    // The article shown: the current id's entry of the list (none for an index of -1).
    std::optional<Json> currentArticleItem() const override;
    std::optional<std::string> getFirstArticleID() const;
    std::optional<std::string> getArticleTemplateNameForIndex(long long index) override;
    std::optional<std::string> getTemplateNameForId(const std::optional<std::string>& id) const;
    bool isNeedToHideArticlePageController() const;
    // Pages: the list count, 1 for an empty list.
    long long articleCount() const;
    // The list count under "maxArticles"; 1 for none.
    long long getTotalPageCountForArticlesCount() const;
    bool isNextArticleAvailable() const;
    bool isPreviousArticleAvailable() const { return mCenterIndex > 0; }
    std::optional<std::string> getControllerCategoryId() const { return mArticlesID; }
    bool isBackUpPage() const { return isBackUPView; }
    bool isCurrentPageLoaded() const;
    // The array itself for n 0; else a copy whose first n entries (0 < n < count) moved to its end.
    static Json getUpadtedArrayOfIndex(long long n, const Json& array);

    // ---- the page's data questions (ZVNewsArticleViewDataSource) ----
    std::optional<Json> articlesDataSource() override { return mArticles; }
    std::optional<std::string> searchArticleLoad() override { return searchArticleLoadURL; }
    std::optional<std::string> getCustomContent() override;
    bool setJsonLoadedOrientation(bool portrait) override;

    // ---- layout and life cycle (ZVArticleViewController.cpp) ----
    void updateContentSize();
    std::shared_ptr<ZVNewsArticleView> getNextNewsArticle() override;
    std::shared_ptr<ZVNewsArticleView> getPreviousNewsArticle() override;
    void configurePageForIndex(ZVNewsArticleView& page, int64_t index) override;
    std::optional<std::string> templateHTMLForIndex(int64_t index) override;
    long numberOfPagesForPageFlipper(AFKPageFlipper& flipper) override;
    void didFlipperReachInnerBound() override;
    void updateControllerAttribute();
    void adjustToolBarsSuperview();
    void changeOrientation();
    void appEnteredForeGround(const platform::Notification& notification) override;
    void resetMemberVariable() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation fromOrientation) override;

    // ---- paging (+Paging) ----
    void swipeLeft(const platform::Notification& notification) override;
    void swipeRight(const platform::Notification& notification) override;
    void moveToNextArticle();
    void moveToPrevArticle();
    void moveToArticle(const platform::UrlRequest& request);
    bool isIndexValidForMoveToArticle(const platform::UrlRequest& request) const;
    bool isRequestValidForMoveToArticle(const platform::UrlRequest& request) const;
    void animateNextArticle();
    void animatePreviousArticle();
    void performPageTransition();
    void animatNewsArticleViewForView(std::shared_ptr<ZVNewsArticleView> view, int transition,
                                      const std::string& animationID) override;
    void animationDidStop(const std::string& animationID, bool finished, void* context) override;
    void animationDidFinishInOneShot() override;
    void controllerDidSelectedAtIndex(ZVPageController& controller, int32_t index) override;
    void setPageControlIndex() override;
    void reloadWebviews();
    void reloadPage() { reloadWebviews(); }
    // The interstitial's dismissal (or no interstitial shown): the move that asked goes on.
    void willDismissTheAds() override;
    void webviewFinishLoadThroughCallback(platform::WebView* webView) override;
    void loadTimeOutForPage(platform::WebView* webView) override;
    void webViewDidStartLoad(platform::WebView& webView) override;
    void webViewDidFinishLoad(platform::WebView& webView) override;

    // ---- content and list growth (+Content) ----
    void renderArticleContent();
    void performRefreshPullDown(const std::string& callbackName) override;
    void performIncrementalFetch(const std::string& callbackName) override;
    void requestMoreArticlesIfRequired();
    bool isLastArticle() const;
    platform::UrlRequest getArtclesRequestForItems(long long count) const;
    void requestJsonItemsForRequest(const platform::UrlRequest& request);
    void jsonDidFinish(ZVJsonDownloader& operation) override;
    void updateArticlesItemDataSource(const Json& items);
    bool isJsonDataConsistentAfterJsonRefresh() override;
    void refreshWebviewAfterJsonRefresh();
    void refreshNewsArticleView(ZVNewsArticleView* page);
    void reloadWebPageThroughJS(ZVNewsArticleView* page);

    // ---- the horizontal pager of the scroll mode (+Paging) ----
    long numberOfItemsInBrowserView(ESHorizontalBrowserView& browser) override;
    std::shared_ptr<platform::View> browserViewItemForIndex(ESHorizontalBrowserView& browser, long index) override;
    bool respondsTo(ESHorizontalBrowserCall call) const override;
    void updateDataForViewAtIndex(platform::View& view, long index) override;
    void selectionStopedToIndex(long index, platform::View* view) override;

    // ---- bridge and redirects (+Bridge) ----
    bool shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                         platform::NavigationType navigationType) override;
    bool isVideoNeedsToPlay(const std::optional<std::string>& mediaLength);
    void pushRedirectController();
    void videoLoaded();
    void addLoadingOverLay();
    void loadArticlePageForRequest(const std::optional<platform::UrlRequest>& request) override;
    void webpageDidFinishLoadWithController(ZVViewController* screen) override;
    void loadingFailedWithController(ZVViewController* screen) override;

    // The page views of this screen whose web view is `webView` (nil for none).
    ZVNewsArticleView* pageOfWebView(const platform::WebView* webView) const;

    // ---- in-list ads and article analytics (+Extras) ----
    // The article-view event of `article` (the current page's entry when none) timed from
    // `startTime` (the screen's start when none). Built here, on the main thread; the sender gets
    // the finished event on the high-priority global queue.
    void sendArticleAnalytics(const std::optional<Json>& article, const std::optional<std::string>& startTime);
    // The same for the article the horizontal pager left.
    void sendArticleAnalyticsWithTime(const Json& article, const std::optional<std::string>& startTime) override;
    // The event's parameters; `customEvent` gets the custom event name the page's event set asks
    // for (nothing for a plain article view). Main thread: it reads the list, the pages and the
    // network facade's event set, and clears that set once it has served an article view.
    Json createArticleEventDict(const std::optional<Json>& article, const std::optional<std::string>& startTime,
                                std::optional<std::string>* customEvent);
    // Rebuilds the list with ad entries at the settings' counts (see the source).
    void addZelvoAdsToDataSource();
    // Whether the list entry at `index` is an ad: a copy of the article chosen as ad, or an ad-page
    // entry. NO outside the list.
    bool isAdIndex(int32_t index) const override;
    bool isAdIndex(int32_t index) override { return std::as_const(*this).isAdIndex(index); }
    // A native page of this screen sent a bridge URL: "finished" ends its loading as a template
    // page's report does; anything else has no page to answer into and is refused.
    bool nativePageShouldStartLoad(ZVNewsArticleView& page, const platform::UrlRequest& request,
                                   platform::NavigationType navigationType) override;

private:
    friend class ZVArticleRouter;
    // Tells the opener at once that this screen opens nothing (the opened article is not in the
    // list): its wheel goes, it takes touches again and drops this screen.
    void reportOpeningFailure();
    // Makes the page view for `index` the current page (jumps outside scroll mode).
    void rebuildPagesAroundIndex(int64_t index);
    // A waiting move holds the view under the overlay; its end gives touches back.
    void holdForPage(const std::string& notification, void (ZVArticleViewController::*completion)());
    // `finished`: the web view of one of the three pages, or its native page.
    void pageDidFinish(platform::View* finished, bool throughCallback);
    static bool isPageViewOf(const ZVNewsArticleView* page, const platform::View* view);
    // Posts the screen to its opener's push (or its popover) on a later turn.
    void tellOpenerFinished(bool popover = false);
    static bool isWebViewOf(const ZVNewsArticleView* page, const platform::WebView* webView);

    Json mArticles = Json::array();
    std::string mArticlesID;
    std::weak_ptr<platform::ViewController> mDelegate;
    bool mDidDisplayAdFirstTime = false;
    bool mFailureReported = false;
    // The move a swipe asked for, run once the swipes have settled.
    std::shared_ptr<platform::Timer> mPendingMove;
    void schedulePendingMove(std::function<void()> move);
    // A move that an interstitial held goes on without asking for the ad again.
    bool mSkipAdOnce = false;
    void closeEmbeddedPlayers();
    // Scroll mode: the horizontal pager holds the pages.
    bool isScrollMode() const { return animationType() == 3 && mHorizontalBrowserView != nullptr; }
    void makeHorizontalBrowser();
    bool mIncrementalFetchOnScrollDisabled = false;
    platform::ObserverToken mDataSourceToken{};
};
