#pragma once
// The article-list screen: the articles of one category on template pages of the articles kind
// (template type 2). Every page gets the whole held list and its template draws its own share;
// each page names the template of the page after it. The screen pages through them (by the app
// setting "Articles_AnimationType"), fetches more articles of its category as its templates ask,
// opens further lists and articles from its links, and returns to the root screen.
//
// Made by a template screen opening a category URL (webRequest, delegate, articleId, urlString,
// parameters, articlesDataSource, isDelayLoadingEnabled, then `view()`), or by the launch as the
// app's home page. Its opener pushes it when its first page has rendered.
//
// The methods are spread over sources by topic:
//   ZVArticlesViewController.cpp            the class, its page-template table, building the pages,
//                                           life cycle, the visit's analytics event
//   ZVArticlesViewController+Bridge.cpp     its bridge commands, finished pages, opening links,
//                                           prepared screens, going back, alert answers
//   ZVArticlesViewController+Fetching.cpp   more articles from the server, data for the pages,
//                                           next-page templates, content refresh
//   ZVArticlesViewController+Paging.cpp     neighbour pages, the paging modes, page controls
//
// Main thread only.

#include "appshell/ZVScreenMessages.h"
#include "media/ESHorizontalBrowserView.h"
#include "networking/ZVOperation.h"
#include "platform/Values.h"
#include "screens/ZVGestureViewController.h"
#include "screens/ZVNewsArticleView.h"
#include "screens/ZVSlideshowPage.h"

#include <cstdint>
#include <optional>
#include <string>

class ZVArticlesViewController : public ZVGestureViewController,
                                 public ZVNewsArticleViewDataSource,
                                 public ZVPageRefreshTarget,
                                 public ESHorizontalBrowserViewDatasource,
                                 public ESHorizontalBrowserViewDelegate,
                                 public ZVRefreshConsistencyCheck {
public:
    using Json = platform::Json;

    ZVArticlesViewController();
    explicit ZVArticlesViewController(std::string nibName);
    ~ZVArticlesViewController() override;
    std::string className() const override { return "ZVArticlesViewController"; }

    ZVScreenKind screenKind() const override { return ZVScreenKind::Articles; }
    bool clearsStackOnPush() const override { return true; }
    void setListedCategory(const std::string& categoryId, const std::string& url) override;
    void setFirstPageTemplate(const std::optional<std::string>& templateName,
                              const std::optional<Json>& settings) override;

    // ---- fields ----
    // The category whose articles are listed ("-1" is never taken).
    std::string articleId;
    std::string articlesID() const override { return articleId; }
    std::string urlString;
    // A preset list taken instead of the model's when the pages are built.
    std::optional<Json> dataSourceArray;
    long long totalNoOfArticles = 0;
    std::string articlesTemplateName;
    // Template settings by page number ("0", "1", …): one-key objects {name: attributes}.
    Json multiArticlesTemplate = Json::object();
    bool isHomeViewController = false;
    Json eventDict = Json::object();
    std::string eventName;
    bool currentArticleLoaded = false;
    bool isStartedLoading = false;
    bool isLoaded = false;
    // A list request of this screen is in flight: no other starts meanwhile.
    bool mArticlesDownloaded = false;
    bool mNeedCall_callbackAfterFetchAll = false;

    Json articlesDataSource() const override { return mArticles; }
    void setArticlesDataSource(Json articles) override;
    ZVViewController* delegate() const override;
    void setDelegate(ZVViewController* delegate) override;

    // ---- page-template table ----
    void prepareArticlesTemplateForString(const std::string& url);
    std::optional<std::string> getTemplateNameFromArticlesDatasourceForIndex(long long index) const;
    std::optional<std::string> templateNameOfEntry(long long index) const;
    long long getTotalArticlesPageCount() const;
    long long getStaringItemIndexForItemIndex(long long index, const std::string& key) const;
    static long long getArticlesTemplateItemsCount(const Json& entry, int mode);
    // Also the pager's question whether a page can be filled yet.
    bool isTemplateAvailableForIndex(long long index) const override;
    std::optional<std::string> getTemplateNameArticlesController();
    bool isNeedToHideArticlesPageController();
    // The attributes of the current page's template (its type and name), or nil.
    std::optional<Json> currentTemplateAttributes() const;

    // ---- the page's data questions (ZVNewsArticleViewDataSource) ----
    std::optional<Json> getItemForIndexForKey(long long index, const std::string& key) override;
    std::optional<std::string> getTemplateNameForIndex(long long index) override;

    // ---- building and paging (Paging) ----
    // Builds the pages; the URL screen builds its one outside page instead.
    virtual void updateContentSize();
    long long articlesCount();
    bool isNextArticlesAvailable();
    bool isPreviousArticlesAvailable() const { return mCenterIndex > 0; }
    static unsigned animationType();
    // The slideshow page stands before the template pages (the app's home list only).
    bool isSlideshowOn() const;
    // The slideshow page's controller, made on first use; nil before (splashViewController).
    std::shared_ptr<ZVSplashController> getSplashController();
    const std::shared_ptr<ZVSplashController>& splashViewController() const { return mSlideshow.splashController(); }
    // Whether the slideshow is the page on screen (page 0, no page view in the current slot).
    bool isSlideshowShown() const;
    // The pager settled: on the slideshow it restarts 2 s later.
    void pageDidCleanUP();
    void didTapOnView() { mSlideshow.didTapOnView(); }
    ZVSlideshowPage& slideshowPage() { return mSlideshow; }
    void configurePageForIndex(ZVNewsArticleView& page, int64_t index) override;
    std::shared_ptr<ZVNewsArticleView> getNextNewsArticle() override;
    std::shared_ptr<ZVNewsArticleView> getPreviousNewsArticle() override;
    void prepareNextAndPrevPage();
    long numberOfPagesForPageFlipper(AFKPageFlipper& flipper) override;
    void didFlipperReachInnerBound() override;
    void swipeLeft(const platform::Notification& notification) override;
    void swipeRight(const platform::Notification& notification) override;
    void moveToNextArticles();
    void moveToPrevArticles();
    void animateNextArticles();
    void animatePreviousArticles();
    // Takes the page by value: the move replaces the neighbour slot the caller may have passed.
    void animateArticles(std::shared_ptr<ZVNewsArticleView> view, int transition, const std::string& animationID);
    void validateViewWithName(const std::shared_ptr<ZVNewsArticleView>& view, const std::string& name) override;
    void animatNewsArticleViewForView(std::shared_ptr<ZVNewsArticleView> view, int transition,
                                      const std::string& animationID) override;
    void animationDidStop(const std::string& animationID, bool finished, void* context) override;
    void animationDidFinishInOneShot() override;
    void controllerDidSelectedAtIndex(ZVPageController& controller, int32_t index) override;
    void animateImageView();
    void setPageControlIndex() override;
    void validatePageControlInSplashPage();
    // Dots rebuilt and placed after the page count changed.
    void updatePageControls();

    // ---- the horizontal pager, animation type 3 (Paging) ----
    long numberOfItemsInBrowserView(ESHorizontalBrowserView& browser) override;
    std::shared_ptr<platform::View> browserViewItemForIndex(ESHorizontalBrowserView& browser, long index) override;
    bool respondsTo(ESHorizontalBrowserCall call) const override;
    void updateDataForViewAtIndex(platform::View& view, long index) override;
    void selectionStopedToIndex(long index, platform::View* view) override;
    void scrollViewDidReachOuterBound() {}
    void updateNextControllerPage();

    // ---- bridge and pages (Bridge) ----
    bool shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                         platform::NavigationType navigationType) override;
    void webviewFinishLoadThroughCallback(platform::WebView* webView) override;
    void loadTimeOutForPage(platform::WebView* webView) override;
    void webViewDidStartLoad(platform::WebView& webView) override;
    void webViewDidFinishLoad(platform::WebView& webView) override;
    void webViewDidFailLoadWithError(platform::WebView& webView, const platform::Error& error) override;
    bool isPageRenderedForRequest(const platform::UrlRequest& request) const override;
    void loadArticlePageForRequest(const std::optional<platform::UrlRequest>& request) override;
    void webpageDidFinishLoadWithController(ZVViewController* screen) override;
    void articlePageDidRender(ZVViewController* screen) override;
    void back() override;
    void cancel();
    void resetMemberVariable() override;
    void appEnteredForeGround(const platform::Notification& notification) override;
    void clickedButtonAtIndex(platform::AlertView& alert, long buttonIndex) override;

    // ---- fetching (Fetching) ----
    void fetchIncrementally();
    void updateArticlesPageWithNewData(const Json& data);
    void requestArticlesIfNeededObjCnt();
    void requestArticlesIfNeeded();
    // The articles request for `count` items after the held ones.
    platform::UrlRequest getArtclesRequestForItems(long long count) const;
    void requestJsonItemsForRequest(const platform::UrlRequest& request, bool isFetchAllRequest);
    void jsonDidFinish(ZVJsonDownloader& operation) override;
    void updateArticlesPage();
    // For a page at `index` after the list grew: whether it keeps its template and takes the list
    // in place, marked to take it now (false: configure it again) or when it reports finished (true).
    bool takesLongerListInPlace(ZVNewsArticleView& page, int64_t index);
    // The fetch of every article failed (`cause`: why, when known; none: the device is offline).
    void displayFetchAllFailAlert(const std::optional<ZVFailure>& cause);
    void getNextPageTemplate(platform::WebView* webView);
    bool templateNeededToDisplayNextPage() const;
    bool isAllArticleVisited() const { return !templateNeededToDisplayNextPage(); }
    bool isJsonDataConsistentAfterJsonRefresh() override;
    void refreshWebviewAfterJsonRefresh();
    void refreshWebviews();
    void refreshNewsArticleView(ZVNewsArticleView* page);
    void reloadWebviews();
    void performRefreshPullDown(const std::string& callbackName) override;
    void performIncrementalFetch(const std::string& callbackName) override;
    void setArticlesItemDataSource(const Json& items);
    void updateArticlesItemDataSource(const Json& items);

    // ---- analytics ----
    // The visit's event (common parameters, the category, and when there are analytics settings
    // the start stamp, titles and what the page registered), built when the view loads.
    void createArticlesEventDict();
    // Sends the visit's event (with its time spent) on a global queue and forgets it.
    void sendArticlesAnalytics();
    // The visit's event so far, with its time spent.
    std::optional<ZVScreenAnalyticsEvent> activeScreenEvent() override;

    // ---- lifecycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // The slides drop their pictures with the view.
    void viewDidUnload() override;

private:
    // Whether `webView` is the web view of the page view `page`.
    static bool isWebViewOf(const ZVNewsArticleView* page, const platform::WebView* webView);
    // A page finished or timed out (its own base handling already ran).
    void pageDidFinish(platform::WebView* webView);
    void openArticleList(const platform::UrlRequest& request);
    // The page of the screen asked for a data it cannot have: it gets the held list.
    void answerHeldArticles();
    void mergeFetchedItems(const Json& items);
    // Every JSON value of a dictionary answer that is not empty, in its order.
    static Json itemsOfAnswer(const std::optional<Json>& answer, bool* understood);

    Json mArticles = Json::array();
    std::weak_ptr<platform::ViewController> mDelegate;
    // What the list request in flight is for.
    enum class ListRequest { None, FetchAll, Paging, PageAsked };
    ListRequest mListRequest = ListRequest::None;
    platform::ObserverToken mImageViewerToken{};
    bool mFirstRequestLogged = false;
    ZVSlideshowPage mSlideshow;
};
