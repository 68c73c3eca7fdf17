#pragma once
// The home screen (template type 1): the app's home page and every category or sub-category page
// opened from it. Its pages are category-template pages filled with the category JSON of the
// content model, the categories spread over pages of a fixed number per page. It pages in one of
// the ways the app setting "Category_AnimationType" chooses (1 the page-flip pager, 2 swipes and
// the "next"/"prev" bridge commands with push transitions, 3 the horizontal pager, other: the
// bridge commands only), tests its own bridge commands around the base router, re-lays its pages
// on rotation and, above all, tells the application delegate when its current page has rendered:
// the launch installs the home screen in the window only then.
//
// Made by the application delegate at launch (webRequest, template attributes, then `view()`)
// and by a template screen opening a category URL (webRequest, categoryTemplateName or
// iSSubCategoryPage, categoryId, isDelayLoadingEnabled, delegate, then `view()`). Sending
// `view()` starts the first render.
//
// Main thread only.

#include "appshell/ZVScreenMessages.h"
#include "media/ESHorizontalBrowserView.h"
#include "screens/ZVGestureViewController.h"
#include "screens/ZVNewsArticleView.h"
#include "screens/ZVSlideshowPage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class ZVCustomWebPage;

class ZVHomeViewController : public ZVGestureViewController,
                             public ZVNewsArticleViewDataSource,
                             public ESHorizontalBrowserViewDatasource,
                             public ESHorizontalBrowserViewDelegate,
                             public ZVRefreshConsistencyCheck {
public:
    ZVHomeViewController();
    explicit ZVHomeViewController(std::string nibName);
    ~ZVHomeViewController() override;
    std::string className() const override { return "ZVHomeViewController"; }

    ZVScreenKind screenKind() const override { return ZVScreenKind::Home; }
    bool clearsStackOnPush() const override { return true; }

    // ---- fields ----
    // Name of the category template; "cover.html" marks a cover page.
    const std::string& categoryTemplateName() const { return mCategoryTemplateName; }
    void setCategoryTemplateName(std::string name) { mCategoryTemplateName = std::move(name); }
    bool isSubCategoryPage() const { return mISSubCategoryPage; }
    void setISSubCategoryPage(bool value) { mISSubCategoryPage = value; }
    // Id of the category shown; nil or "-1" for the home page.
    const std::optional<std::string>& categoryId() const { return mCategoryId; }
    void setCategoryId(std::optional<std::string> id) { mCategoryId = std::move(id); }
    std::optional<std::string> getControllerCategoryId() const { return mCategoryId; }
    // The last request the current page's web view made (never "about:blank").
    const std::string& reqStr() const { return mReqStr; }
    void setReqStr(std::string value) { mReqStr = std::move(value); }
    // Device-orientation mode of the last layout (1 portrait, 0 landscape; 2 until the first).
    int32_t mOrientation = 2;
    platform::Json catArray = platform::Json::array();
    std::string catString;
    int32_t catCount = 0;
    bool isHomePage = false;

    void setOpenedCategory(const std::optional<std::string>& templateName, bool subCategoryPage,
                           const std::optional<std::string>& categoryId) override {
        if (templateName) mCategoryTemplateName = *templateName;
        mISSubCategoryPage = subCategoryPage;
        mCategoryId = categoryId;
    }
    ZVViewController* delegate() const override;
    void setDelegate(ZVViewController* delegate) override;

    // ---- the page's data questions (ZVNewsArticleViewDataSource) ----
    std::optional<bool> iSSubCategoryPage() override { return mISSubCategoryPage; }
    std::optional<std::string> getCategoryID() override { return mCategoryId; }
    std::optional<std::string> getCategoryTemplateName() override;

    // ---- analytics (ZVHomeViewController+Analytics.cpp) ----
    // The category page's event: the common parameters and the category id, and with analytics
    // settings the start stamp, time spent, template name and what the page registered. The
    // page's registered keys are forgotten unless one of them named a custom event; `customEvent`
    // is never filled.
    platform::Json createCategoryEventDict(std::optional<std::string>* customEvent);
    // "ZelvoCategoryDisplay" with createCategoryEventDict.
    std::optional<ZVScreenAnalyticsEvent> activeScreenEvent() override;
    // The category view event, built now (on the main thread) and sent from the high-priority
    // global queue.
    void sendCategoryAnalytics();
    // The wheel goes; the category view is reported when there are categories and a category
    // template.
    void viewDidDisappear(bool animated) override;

    // ---- settings ----
    // "Category_AnimationType" (2 when absent).
    static unsigned animationType();
    // The slideshow is page 0 and category page k sits at index k + 1.
    static bool isSlideshowOn();

    // ---- paged base ----
    void configurePageForIndex(ZVNewsArticleView& page, int64_t index) override;
    std::shared_ptr<ZVNewsArticleView> getNextNewsArticle() override;
    std::shared_ptr<ZVNewsArticleView> getPreviousNewsArticle() override;
    long numberOfPagesForPageFlipper(AFKPageFlipper& flipper) override;
    void didFlipperReachInnerBound() override;
    void controllerDidSelectedAtIndex(ZVPageController& controller, int32_t index) override;
    void animationDidFinishInOneShot() override;
    void animationDidStop(const std::string& animationID, bool finished, void* context) override;
    void validateViewWithName(const std::shared_ptr<ZVNewsArticleView>& view, const std::string& name) override;
    void animatNewsArticleViewForView(std::shared_ptr<ZVNewsArticleView> view, int transition,
                                      const std::string& animationID) override;
    void setPageControlIndex() override;
    void swipeLeft(const platform::Notification& notification) override;
    void swipeRight(const platform::Notification& notification) override;

    // ---- bridge and page loading ----
    // Own commands in their order around the base router.
    bool shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                         platform::NavigationType navigationType) override;
    void webviewFinishLoadThroughCallback(platform::WebView* webView) override;
    void loadTimeOutForPage(platform::WebView* webView) override;
    // Asks the application delegate to run pushHomePage on the next turn.
    void pushPage();
    void webViewDidFinishLoad(platform::WebView& webView) override;
    void webViewDidStartLoad(platform::WebView& webView) override;

    // ---- layout ----
    // The first render of the current page and its neighbours.
    void updateContentSize();
    // Pages of the categories: ⌈categories ÷ per-page count⌉, at least 1.
    unsigned categoriesCount() const;
    // Builds the missing page views around `centre`, the next one first, each on a turn of its
    // own; nothing once the centre has moved.
    void prepareNeighbours(int64_t centre);
    void changeOrientation();
    void relignThePageControl();
    int64_t getStartingIndexOfCenterPageForMode(int mode) const;
    void updatePageIndexWithCenterIndex(int64_t centerIndex);
    void updatePageForIndex(ZVNewsArticleView& page, int64_t index);
    using ZVViewController::reloadWebPage;
    void reloadWebPage(ZVCustomWebPage& page);
    void reloadWebPageThroughJS(ZVNewsArticleView& page);
    void validateWebpagesFrame();
    static platform::Size getSizeOfTheView(const platform::View& view) { return view.frame().size; }
    void clearWebView();

    // ---- paging of animation type 2 ----
    void moveToNextArticles();
    void moveToPrevArticles();
    bool isNextArticlesAvailable() const;
    bool isPreviousArticlesAvailable() const;
    // Transition 1 forwards, 2 backwards.
    // `view` is taken by value: callers pass a slot, which the rotation fills anew before the view
    // is put on screen.
    void animateArticles(std::shared_ptr<ZVNewsArticleView> view, int transition, const std::string& animationID);

    // ---- the horizontal pager (animation type 3) ----
    long numberOfItemsInBrowserView(ESHorizontalBrowserView& browser) override;
    std::shared_ptr<platform::View> browserViewItemForIndex(ESHorizontalBrowserView& browser, long index) override;
    bool respondsTo(ESHorizontalBrowserCall call) const override;
    void updateDataForViewAtIndex(platform::View& view, long index) override;
    void selectionStopedToIndex(long index, platform::View* view) override;
    // A backward move past the first page goes back; past the last nothing happens.
    void scrollViewDidReachInnerBound() { back(); }
    void scrollViewDidReachOuterBound() {}
    void updateNextControllerPage();

    // ---- slideshow ----
    // The slideshow page's controller, made on first use.
    std::shared_ptr<ZVSplashController> getSplashController();
    // The controller when one has been made (nil before).
    const std::shared_ptr<ZVSplashController>& splashViewController() const { return mSlideshow.splashController(); }
    // Whether the slideshow is the page on screen (page 0, no page view in the current slot).
    bool isSlideshowShown() const;
    void validatePageControlInSplashPage();
    void animateImageView();
    // The pager settled: on the slideshow it restarts 2 s later.
    void pageDidCleanUP();
    void didTapOnView() { mSlideshow.didTapOnView(); }
    ZVSlideshowPage& slideshowPage() { return mSlideshow; }

    // ---- screens opened from the page ----
    void webpageDidFinishLoadWithController(ZVViewController* screen) override;
    void articlePageDidRender(ZVViewController* screen);
    void resetMemberVariable() override;
    // An article link of a page opens the article screen with the list of the article's category.
    void loadArticlePageForRequest(const std::optional<platform::UrlRequest>& request) override;
    void articleDataSource() {}

    // ---- category download and refresh (ZVHomeViewController+Downloads.cpp) ----
    // Downloads the categories `categoryIds` (an array of ids; anything else: the request's own
    // category) for the request's page; the page learns the end through its download callback or
    // its redirection URL, once every category is in (and their pictures, when the request asked
    // "preloadImages=true").
    void fetchCategoryIncrementallyForRequest(const std::optional<platform::UrlRequest>& request,
                                              const platform::Json& categoryIds) override;
    void fetchCategoryIncrementallyForCategory(const std::optional<std::string>& categoryId);
    void categoryDataDownloadDidFinish(const std::shared_ptr<ZVCategoryDownloadManager>& manager) override;
    // A category that failed counts as finished, but the page is told the download failed.
    void categoryDataDidFail(const std::shared_ptr<ZVCategoryDownloadManager>& manager) override;
    void updateWebPage(const std::optional<platform::Notification>& notification) override;
    void callJSForDownloadFinished(platform::WebView& webView, const std::string& status);
    void performRefreshPullDown(const std::string& callback);
    void performIncrementalFetch(const std::string& callback);
    // After a content refresh: NO when the number of root categories changed, or when this
    // screen's category is gone.
    bool isJsonDataConsistentAfterJsonRefresh() override;
    void refreshWebviewAfterJsonRefresh();
    void refreshNewsArticleView(ZVNewsArticleView* page);
    void appEnteredForeGround(const platform::Notification& notification) override;
    // A category of the running download failed (reset when a download starts).
    bool categoryDownloadFailed() const { return mCategoryDownloadFailed; }

    // ---- other ----
    // The URL contains the server's base URL and "/articles/".
    static bool isCategoryURL(const platform::UrlRequest& request);
    void unRegisterNotification();
    void didReceiveMemoryWarning() override;

    // ---- lifecycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;

private:
    // What a finished or timed-out page means for the launch and the opener.
    void pageDidRender(platform::WebView* webView);
    // The page controls and the flipper's data source, after the pages are built.
    void finishFirstRender();
    void refillPreviousForCenter(int64_t centerIndex);

    std::string mCategoryTemplateName;
    bool mISSubCategoryPage = false;
    std::optional<std::string> mCategoryId;
    std::string mReqStr;
    std::weak_ptr<platform::ViewController> mDelegate;
    ZVSlideshowPage mSlideshow;
    platform::ObserverToken mImageViewerToken{};
    bool mCategoryDownloadFailed = false;
    platform::ObserverToken mImagesPreloadedToken{};
    void removeManager(const std::shared_ptr<ZVCategoryDownloadManager>& manager);
    void countFinishedCategory(const std::shared_ptr<ZVCategoryDownloadManager>& manager);
};
