#pragma once
// The sections page: a template screen that lists the publication's categories (the sections
// template) and lets the user jump to a category or an article. One page serves the whole run:
// the content model keeps it (built at launch when the custom popover is on, else by the first
// screen that is asked for the sections), and each screen that shows it in its popover makes
// itself the page's delegate and re-targets it for its own category.
//
// The page counts as finished only on its "http://appsurl/finished" call (or its load time-out);
// link clicks go to the base router and never load here; the refresh link restarts the app from
// the server, keeping the cached files aside until the restart has taken.
//
// Main thread only.

#include "screens/ZVCustomWebPage.h"
#include "templates/ZVSectionsPage.h"
#include "templates/ZVViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class ZVSectionsViewController : public ZVViewController, public ZVSectionsPage, public ZVCustomWebPageDelegate {
public:
    using ZVViewController::ZVViewController;
    ~ZVSectionsViewController() override;
    std::string className() const override { return "ZVSectionsViewController"; }
    ZVScreenKind screenKind() const override { return ZVScreenKind::Sections; }

    // ---- fields ----
    // The built HTML of the page ("" before the first build).
    std::string templateString;
    bool needToLoadSection = false;
    bool isDeleyedNavigationEnabled = false;

    // ---- the shared page's questions (ZVSectionsPage) ----
    bool isNeedToRedrawThroughJS() const override { return mIsNeedToRedrawThroughJS; }
    void setIsNeedToRedrawThroughJS(bool value) override { mIsNeedToRedrawThroughJS = value; }
    const std::optional<platform::UrlRequest>& tappedRequest() const override { return mTappedRequest; }
    void setTappedRequest(std::optional<platform::UrlRequest> request) override { mTappedRequest = std::move(request); }
    bool isSectionHaveSameCategoryForRequest(const std::optional<platform::UrlRequest>& request) const override;
    void rederContextThroughJS() override;
    int32_t orientationMode() const override { return mOrientationMode; }
    void setOrientationMode(int32_t mode) override { mOrientationMode = mode; }

    // ---- delegate: a screen (not retained), or the content model while the page loads ----
    ZVViewController* delegate() const override;
    void setDelegate(ZVViewController* delegate) override;
    void setContentModelAsDelegate();
    bool isContentModelDelegate() const { return mContentModelIsDelegate; }

    // ---- building ----
    void loadWebRequest() override;
    // The page's oIP script with its closing "</head>".
    std::string otherInformations() const;
    // The template with its oIP.params initialisers filled by `parameterDict`.
    std::string replaceParmeterStringInContent(const std::string& html) const;
    // The data the page lists: the whole list for the network id or with "ignoreCategory", else
    // the category of the id (the last that matches); nil when none matches.
    // The statements of the sections template's oIP script (device id and information, skeleton,
    // cache-status delta, localization messages, URL mappings), shared with the section menu.
    static platform::PageScript sectionsScriptStatements();
    static std::optional<platform::Json> sectionsDataForCategory(const platform::Json& list,
                                                                 const std::optional<std::string>& categoryId,
                                                                 bool ignoreCategory);
    // The category id the page is built for: the request's, or with custom popovers the last
    // path piece of the application's custom popover URL.
    std::optional<std::string> sectionsCategoryId() const;
    // The alternative page made of the category's sub-categories ("-1": every category); nil when
    // there is no template or no data.
    std::optional<std::string> getSectionsDataForRequest(const std::optional<platform::UrlRequest>& request) const;
    std::optional<std::string> getSectionsJsonDataForCatID(const std::string& categoryId) const;

    // ---- bridge and page reports ----
    bool shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                         platform::NavigationType navigationType) override;
    void webviewFinishLoadThroughCallback(platform::WebView* webView) override;
    void loadTimeOutForPage(platform::WebView* webView) override;
    void webViewDidFinishLoad(platform::WebView& webView) override;
    void webViewDidFailLoadWithError(platform::WebView& webView, const platform::Error& error) override;
    void loadTimeExpiredForPage(ZVCustomWebPage& page) override;
    // The refresh link: restarts the app from the server (see the source for what is kept).
    void refreshFromSectionsPage();

    // ---- screens opened from the page ----
    void loadArticlePageForRequest(const std::optional<platform::UrlRequest>& request) override;
    void webpageDidFinishLoadWithController(ZVViewController* screen) override;
    void categoryPageDidFinishRender(ZVViewController* home) override;
    void push(const std::shared_ptr<ZVViewController>& screen);
    void back();
    void cancel();
    void dismissSectionsPopoverView();
    // Every scroll view among the view's direct subviews stops bouncing and scrolling.
    static void stopWebPageBouncing(platform::View* view);
    static bool some() { return false; }

    // ---- lifecycle ----
    void viewDidLoad() override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;

private:
    void pageReported(platform::WebView* webView);

    bool mIsNeedToRedrawThroughJS = false;
    std::optional<platform::UrlRequest> mTappedRequest;
    int32_t mOrientationMode = 2;
    std::weak_ptr<platform::ViewController> mDelegate;
    bool mContentModelIsDelegate = false;
};
