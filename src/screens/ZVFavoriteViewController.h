#pragma once
// The favourites screen: the user's favourite articles on pages of the favourites template
// (template type 5). It takes the list from the cache, or from the server when the app keeps its
// favourites there, makes sure the template is in the content model, lays the favourites out on
// pages (with paging on, each page a favourites template holding a given number of items, partly
// chosen at random), opens an article from its links and reloads itself after a delete elsewhere.
//
// Made by a template screen opening the favourites page (`loadFavoritesPage`: webRequest,
// delegate, then `view()`); its opener pushes it when its first page has rendered, and shows its
// retry alert when the list or the template did not come.
//
// The methods are spread over sources by topic:
//   ZVFavoriteViewController.cpp          loading the list and the template, building the pages,
//                                         paging, bridge commands, articles, alerts, the view event
//   ZVFavoriteViewController+Layout.cpp   the page layout, page counts and each page's slice
//
// Main thread only, except the view event, which is sent from a queue.

#include "platform/Values.h"
#include "screens/ZVGestureViewController.h"
#include "screens/ZVNewsArticleView.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

class ZVFavoriteViewController : public ZVGestureViewController, public ZVNewsArticleViewDataSource {
public:
    using Json = platform::Json;

    ZVFavoriteViewController();
    explicit ZVFavoriteViewController(std::string nibName);
    ~ZVFavoriteViewController() override;
    std::string className() const override { return "ZVFavoriteViewController"; }

    ZVScreenKind screenKind() const override { return ZVScreenKind::Favorites; }
    bool clearsStackOnPush() const override { return true; }
    bool reloadsRequestWhenReturnedTo() const override { return true; }

    // What is ready: the template and the list (1 each when ready).
    struct FavoritesType {
        int templateReady = 0;
        int listReady = 0;
    };

    // ---- fields ----
    FavoritesType favType;
    bool mIsFirstTimeRender = false;
    int64_t jsonLoadedOrientation = 0;
    // The favourites page URL that opened the screen.
    std::string userId;
    // The page layout: one template attribute entry per page, in page order.
    Json randomArticlesTemplateAttributes = Json::array();
    // The favourites shown (article dictionaries).
    Json mFavoritesDataSource = Json::array();
    // The candidate page templates.
    Json articlesTemplates = Json::array();
    // The random source of the layout: a number in [0, bound). Tests seed it.
    std::function<int64_t(int64_t bound)> randomSource;

    ZVViewController* delegate() const override { return mDelegate; }
    void setDelegate(ZVViewController* delegate) override { mDelegate = delegate; }
    bool needToRefreshFavorites() const { return mNeedToRefreshFavorites; }
    void setNeedToRefreshFavorites(bool refresh) override;
    bool shouldControllerLoadAgain() const override;

    // ---- server URLs ----
    static std::string getFavoritesJSONURL();
    static std::string getFavoritesTemplateURL();

    // ---- loading ----
    void loadWebRequest() override;
    void requestJsonDataWithURL(const std::string& url);
    void jsonDidFinish(ZVJsonDownloader& operation) override;
    void requestFavoritesTemplateWithURL(const std::string& url);
    void templateDidFinish(ZVTemplateDownloader& operation) override;
    void setTemplateToDataSource(const std::string& html, int type, const std::string& name);
    static void cacheFavoritesTemplate(const std::string& html, const std::string& name);
    void updateDownloadingStatus();
    void updateContentView();

    // ---- the page layout (ZVFavoriteViewController+Layout.cpp) ----
    void setGeneralFavoritesTemplate();
    void resetArticlesTemplate() { articlesTemplates = Json::array(); }
    Json getSmartSelectionArticlesTemplates() const { return articlesTemplates; }
    void clearRamdomTemplate() { randomArticlesTemplateAttributes = Json::array(); }
    void randomizeTheTemplateArrayForCount(int64_t count);
    bool isItemInRange(int64_t count);
    bool isSmartSelectionOfTemplateIsNeededOfCount(int64_t placed, int64_t total);
    std::optional<std::vector<int64_t>> getSeperatedIndexForIndex(int64_t remainder) const;
    std::optional<Json> getDictinoryForIndex(int64_t count) const;
    int64_t getArticlesRandomNoBound() const;
    int64_t getArticlesRandomNumberForIndex(int64_t bound);
    static int64_t getArticlesTemplateItemsCount(const Json& settings, int mode);
    int64_t getFavoritesPageCount() const;
    int64_t favoritesCount() const;
    Json getItemForIndexRange(int64_t start, int64_t length) const;
    int64_t getStaringItemIndexForItemIndex(int64_t page, const std::string& key) const;

    // ---- data source of the page views ----
    std::optional<Json> favoritesDataSource() override { return mFavoritesDataSource; }
    std::optional<Json> getItemForIndex(long long page) override;
    std::optional<std::string> getTemplateNameForIndex(long long page) override;
    std::optional<std::string> getRandomArticlesTemplate() override;

    // ---- pages ----
    void configurePageForIndex(ZVNewsArticleView& page, int64_t index) override;
    std::shared_ptr<ZVNewsArticleView> getNextNewsArticle() override;
    std::shared_ptr<ZVNewsArticleView> getPreviousNewsArticle() override;
    void moveToNextArticles();
    void moveToPrevArticles();
    void swipeLeft(const platform::Notification&) override {}
    void swipeRight(const platform::Notification&) override {}
    void reloadWebviews();
    long numberOfPagesForPageFlipper(AFKPageFlipper& flipper) override;

    // ---- bridge, pages and articles ----
    bool shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                         platform::NavigationType navigationType) override;
    void webviewFinishLoadThroughCallback(platform::WebView* webView) override;
    void loadTimeOutForPage(platform::WebView* webView) override;
    static bool isArticleURL(const platform::UrlRequest& request);
    void loadArticlePageForRequest(const std::optional<platform::UrlRequest>& request) override;
    std::optional<std::string> getFirstArticleID() const;
    void clickedButtonAtIndex(platform::AlertView& alert, long buttonIndex) override;

    // ---- the view event ----
    // The event of the screen: the page's custom event name (or none) and its parameters.
    ZVScreenAnalyticsEvent createFavouriteEventDictWithCustomEvent();
    std::optional<ZVScreenAnalyticsEvent> activeScreenEvent() override;

    // ---- life cycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidUnload() override;

private:
    void firstPageRendered(platform::WebView* webView);
    bool favouritesPagingOn() const;
    bool mNeedToRefreshFavorites = false;
    ZVViewController* mDelegate = nullptr;
    std::mutex mTemplateLock;
};
