#pragma once
// One page of a paged content screen (home, article list, article, favourites, search, book), and
// the content model's pre-rendered backup pages. It owns the view that renders the page — its
// template web page (`newsArticleListPage`, tag 32) or a native page view named by the template —
// builds the page's HTML from a template and the page's items, is the delegate of its web page
// (forwarding the page's events to the owning screen, feeding the load time-out) and runs the
// page's pull-to-refresh.
//
// The page view is a ZVCustomWebPage only so that the content model can keep backup pages with
// the toolbar pages' type; its own web page is the child `newsArticleListPage`.
//
// The methods are spread over sources by topic:
//   ZVNewsArticleView.cpp            creation, renderers, web-page delegate, pull-to-refresh
//   ZVNewsArticleView+Building.cpp   the page items, template choice and merging, loading
//
// Main thread only.

#include "platform/ui/ScrollView.h"
#include "platform/ui/WebView.h"
#include "screens/ZVCustomWebPage.h"
#include "screens/ZLNativeUIView.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace zvpage {
struct PageFills;
}  // namespace zvpage

class ZVViewController;
class ZVNewsArticleView;

// What the owning screen answers about the page's data. Every question is optional: nil means
// "the screen does not answer it", and each building step then falls back to its own default.
class ZVNewsArticleViewDataSource {
public:
    using Json = platform::Json;
    virtual ~ZVNewsArticleViewDataSource() = default;
    // Category pages.
    virtual std::optional<bool> iSSubCategoryPage() { return std::nullopt; }
    virtual std::optional<std::string> getCategoryID() { return std::nullopt; }
    virtual std::optional<std::string> getCategoryTemplateName() { return std::nullopt; }
    // Article-list and book pages: the page's items for the page index and "pObjCnt" / "lObjCnt".
    virtual std::optional<Json> getItemForIndexForKey(long long /*index*/, const std::string& /*key*/) { return std::nullopt; }
    virtual std::optional<bool> isHomeViewController() { return std::nullopt; }
    virtual std::optional<std::string> getTemplateNameForIndex(long long /*index*/) { return std::nullopt; }
    // Article pages.
    virtual std::optional<Json> articlesDataSource() { return std::nullopt; }
    virtual std::optional<std::string> getArticleTemplateNameForIndex(long long /*index*/) { return std::nullopt; }
    virtual std::optional<std::string> searchArticleLoad() { return std::nullopt; }
    virtual std::optional<std::string> articlesTemplateName() { return std::nullopt; }
    // The custom-content JSON text of an article screen opened for custom content.
    virtual std::optional<std::string> getCustomContent() { return std::nullopt; }
    // Search and favourites pages.
    virtual std::optional<Json> searchDataSource() { return std::nullopt; }
    virtual std::optional<Json> favoritesDataSource() { return std::nullopt; }
    virtual std::optional<Json> getItemForIndex(long long /*index*/) { return std::nullopt; }
    virtual std::optional<std::string> getRandomArticlesTemplate() { return std::nullopt; }
    // Book pages.
    virtual std::optional<std::string> getTemplateName() { return std::nullopt; }
    // Told which orientation's page was loaded; answers whether the screen hears it.
    virtual bool setJsonLoadedOrientation(bool /*portrait*/) { return false; }
};

// What the top screen answers to a page's pull-down refresh and to scrolling to its end (the
// names of the page functions to call back).
class ZVPageRefreshTarget {
public:
    virtual ~ZVPageRefreshTarget() = default;
    virtual void performRefreshPullDown(const std::string& callbackName) = 0;
    virtual void performIncrementalFetch(const std::string& callbackName) = 0;
};

// A screen whose pages may be native (ZLNativeUIView): hears what a native page sends, as its
// router hears a web page's loads. A native page has no web page to answer into, so the screen
// answers nothing back to it.
class ZVNativePageScreen {
public:
    virtual ~ZVNativePageScreen() = default;
    // "http://appsurl/finished" or another bridge URL from the native page of `page`.
    virtual bool nativePageShouldStartLoad(ZVNewsArticleView& page, const platform::UrlRequest& request,
                                           platform::NavigationType navigationType) = 0;
};

class ZVNewsArticleView : public ZVCustomWebPage,
                          private platform::WebViewDelegate,
                          private ZVCustomWebPageDelegate,
                          private platform::ScrollViewDelegate,
                          private ZLNativeUIViewDelegate {
public:
    using Json = platform::Json;
    explicit ZVNewsArticleView(const platform::Rect& frame);
    // The renderer chosen by `uiDict`: "UIType" "native" with "UIClassName" (a registered native
    // page view; an unknown name gets the web page), "webview", or none for any other value.
    ZVNewsArticleView(const platform::Rect& frame, const Json& uiDict);
    ~ZVNewsArticleView() override;
    std::string className() const override { return "ZVNewsArticleView"; }

    // The fixed registry of native page views a template may name.
    using NativeViewFactory = std::function<std::shared_ptr<ZLNativeUIView>(const platform::Rect& bounds)>;
    static void registerNativeViewClass(const std::string& name, NativeViewFactory factory);
    static void unregisterNativeViewClass(const std::string& name);

    // ---- fields ----
    bool isNativeUI = false;
    int32_t templateType() const { return mTemplateType; }
    void setTemplateType(int32_t type) { mTemplateType = type; }
    const std::string& templateName() const { return mTemplateName; }
    // Also the web page's template name.
    void setTemplateName(std::string name);
    uint64_t index = 0;
    // The owning screen (not retained); its data questions go to it when it is a data source.
    ZVViewController* delegate() const { return mDelegate; }
    void setDelegate(ZVViewController* screen) { mDelegate = screen; }
    // The page's items per orientation ("Portrait", "Landscape"), as fillItemsForType sets them.
    // A page holding the same items in both orientations keeps only "Portrait", and a page holding
    // every category in both (a home page: the whole content) keeps neither and reads the model's
    // list in place: read an orientation's items through readItems.
    Json newsItems = Json::object();
    // Sets the page's items for its template type (1 category, 2/14 articles, 3 article, …).
    void fillItemsForType(int type);
    // Hands `reader` the items of an orientation (mode as ZVUtilities::getKeyForMode; nullptr: none).
    void readItems(int mode, const std::function<void(const Json* items)>& reader) const;
    int32_t noOfItemsInPortrait = 0;
    int32_t noOfItemsInLandScape = 0;
    bool isBackUpPage() const { return mIsBackUpPage; }
    void setIsBackUpPage(bool backup) { mIsBackUpPage = backup; }
    bool isNeedToCallThroughJS = false;
    // The list grew while this page was loading its template: when it reports finished it takes
    // the longer list in place (one-shot, as isNeedToCallThroughJS).
    bool takesListWhenFinished = false;
    bool isAdPage = false;
    bool needUpdate = false;
    bool prevControllerPageRenderIsProgress = false;
    std::shared_ptr<platform::View> imageView;
    Json nativeRefreshDict = Json::object();

    // ---- renderers ----
    void initWebView();
    // False (no native view) when the name is not registered.
    bool initNativeViewWithClassName(const std::string& className);
    // The view that renders the page: the native view or the web page (nil for neither).
    platform::View* newsArticleListPage() const;
    ZVCustomWebPage* webPage() const { return mWebPage.get(); }
    std::shared_ptr<ZVCustomWebPage> webPageShared() const { return mWebPage; }
    ZLNativeUIView* nativeUIView() const { return mNativeUIView.get(); }
    // The platform web view of the web page; nil for a native page.
    platform::WebView* pageWebView() const { return mWebPage ? mWebPage->webView() : nullptr; }
    // The same as a reference; only for pages that have a web page (throws std::logic_error
    // otherwise).
    platform::WebView& webView() const;
    bool isViewNative() const { return isNativeUI; }

    void loadHTMLString(platform::SharedText html);
    void loadWebRequest(const platform::UrlRequest& request);
    void loadWebRequestInMainThread(const platform::UrlRequest& request);
    std::string evaluvateJavaScript(const platform::PageScript& script);
    void loadBlankPage();
    bool isLoading() const;
    void refreshNativeUIView();
    Json getContextForNativeView();
    void showImageView();
    static std::optional<platform::Color> getBgColorForWebView();
    static void hideGradientBackground(platform::View* view);
    void postWebRenderNotification();
    // Whether the page has finished loading, and who hears it (kept for the backup pages).
    bool isRendered() const { return mIsRendered; }
    void setOnRendered(std::function<void(ZVNewsArticleView&)> handler) { mOnRendered = std::move(handler); }

    // ---- pull-to-refresh ----
    void configureRefreshControlForRegisterSettings(const std::optional<Json>& settings);
    void addRefreshControl();
    bool hasRefreshControl() const { return mHasRefreshHeader; }
    void performRefresh();
    void stopRefresh();
    bool isReloading() const { return mReloading; }
    bool isNativeRefreshInProgress() const { return mNativeRefreshInProgress; }

    // ---- building (ZVNewsArticleView+Building.cpp) ----
    void displayTiledImageNamed();
    void prepareWebPageBasedOnStyle();
    void prepareCategoryPage();
    Json getItemsArrayForType(int type);
    std::optional<std::string> getCategoriesTemplateForData(const Json& items, int mode);
    std::optional<std::string> getCategoryJsonWithTemplateForArray(const std::optional<Json>& items);
    // The category page for items read in place (nullptr: none).
    std::optional<std::string> categoryPageForItems(const Json* items);
    // The landscape page (built by getCategoriesTemplateForData, mode 0), or nothing when it is
    // the portrait page.
    std::optional<std::string> landscapePage();
    std::optional<std::string> getMergedJsonAndTemplateString(const std::optional<std::string>& templateHTML,
                                                              const std::optional<Json>& items);
    std::optional<std::string> getArticleJsonWithTemplateForArray(const std::optional<Json>& items);
    std::optional<std::string> getSearchJsonWithTemplateForArray(const std::optional<Json>& items);
    std::optional<std::string> getFavoritesJsonWithTemplateForArray(const std::optional<Json>& items);
    // The statements of the oIP script the template's settings ask for.
    platform::PageScript skeletonStatementsForTemplate(const std::string& html);
    Json getHashValuesFromDefaults(const Json& keys);
    static std::optional<std::string> cachedAdJson();
    std::optional<std::string> getArticlesTemplateStringWithTemplateNme(const std::optional<std::string>& name);
    std::optional<std::string> getArticlesTemplateStringWithTemplateNme(const std::optional<std::string>& name, int type);
    std::optional<std::string> getFavoritesTemplateStringWithTemplateNme(const std::optional<std::string>& name, int type);
    static std::optional<std::string> getRandomArticleTemplateName();
    std::optional<Json> getArticleJsonStringForData(const Json& items, int mode) const;
    bool loadTemplateForType(int type, const std::string& name);
    Json getCategoryItems();
    bool isNeedToHideArticlesPageController();
    std::optional<std::string> getCurrentArticleRequestURL();

private:
    // platform::WebViewDelegate (the web page's platform web view)
    bool shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                         platform::NavigationType navigationType) override;
    void didStartLoad(platform::WebView& webView) override;
    void didFinishLoad(platform::WebView& webView) override;
    void didFailLoad(platform::WebView& webView, const platform::Error& error) override;
    void didRefuseUnreadableCommand(platform::WebView& webView, const std::string& text) override;
    void didClickFrameLink(platform::WebView& webView, const platform::UrlRequest& request) override;
    // ZVCustomWebPageDelegate
    void loadTimeExpiredForPage(ZVCustomWebPage& page) override;
    // platform::ScrollViewDelegate
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;
    // ZLNativeUIViewDelegate (the native page)
    bool handlesWebViewRequests() const override { return true; }
    bool shouldStartLoad(ZLNativeUIView& page, const platform::UrlRequest& request,
                         platform::NavigationType navigationType) override;
    void didFinishLoad(ZLNativeUIView& page) override;

    bool needToCreateLoadTimerForWebView(platform::WebView& webView);
    ZVNewsArticleViewDataSource* dataSource() const;
    Json parameterDict() const;
    platform::ScrollView* refreshScrollView() const;
    // Building helpers.
    // The stored category template of the page's template name (none when it is missing).
    std::optional<std::string> categoryTemplateHTML() const;
    long long articlesPageIndex();
    std::string mergePage(const std::string& templateHTML, const Json* pageJson, bool readsRefresh);
    // As above, the page's JSON text made by `jsonText` from the template's settings.
    std::string mergePage(const std::string& templateHTML,
                          const std::function<platform::PageScript(const std::optional<Json>& settings)>& jsonText, bool readsRefresh);
    // As above, the page's JSON put into `fills` by `putJson` from the template's settings (its
    // text, or a writer of it: see zvpage::PageFills::writeJson).
    std::string mergePageFilling(const std::string& templateHTML,
                                 const std::function<void(const std::optional<Json>& settings, zvpage::PageFills& fills)>& putJson,
                                 bool readsRefresh);
    void loadPageHTML(platform::SharedText html);

    std::shared_ptr<ZVCustomWebPage> mWebPage;
    std::shared_ptr<ZLNativeUIView> mNativeUIView;
    ZVViewController* mDelegate = nullptr;
    int32_t mTemplateType = 0;
    // Set by fillItemsForType when the landscape items are the portrait items (not kept twice).
    bool mLandscapeIsPortrait = false;
    // Set by fillItemsForType when the page's items are all of the model's categories.
    bool mItemsAreAllCategories = false;
    std::string mTemplateName;
    bool mIsBackUpPage = false;
    bool mIsRendered = false;
    // An ad slot's ad, loaded once the slot's blank page is in.
    std::optional<platform::UrlRequest> mPendingAdRequest;
    std::function<void(ZVNewsArticleView&)> mOnRendered;
    bool mHasRefreshHeader = false;
    bool mReloading = false;
    bool mNativeRefreshInProgress = false;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};
