#pragma once
// The web page of template pages and toolbar pages: a view holding the platform web view (made by
// the running front end's factory) with what the template framework needs on top of it:
//   - the finished bookkeeping against the page's "http://appsurl/finished" call, with a load
//     time-out from the app settings;
//   - the page's HTML as built for portrait and for landscape;
//   - toolbar events published by other pages, delivered into this page;
//   - for the bottom toolbar page, following the on-screen keyboard with a dimming overlay.
//
// The finished call itself is seen by the page's web-view delegate (the page view, or the toolbar
// owner), which marks the page finished here.
//
// Main thread only.

#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/SharedText.h"
#include "platform/UrlRequest.h"
#include "platform/ui/View.h"
#include "platform/ui/WebView.h"

#include <memory>
#include <string>
#include <vector>

class ZVCustomWebPage;

// What a web page tells its owner (the page view or the toolbar owner).
class ZVCustomWebPageDelegate {
public:
    virtual ~ZVCustomWebPageDelegate() = default;
    // The page did not report finished within the time-out.
    virtual void loadTimeExpiredForPage(ZVCustomWebPage& page) = 0;
};

class ZVCustomWebPage : public platform::View {
public:
    explicit ZVCustomWebPage(const platform::Rect& frame = {});
    ~ZVCustomWebPage() override;
    std::string className() const override { return "ZVCustomWebPage"; }

    // The web page that owns `webView` (its direct superview), or nil.
    static ZVCustomWebPage* pageOf(const platform::WebView* webView);
    // Whether toolbar pages may still be added: fewer than two pages are direct subviews of the
    // application's navigation view (true without one). Main thread.
    static bool addToolBar();

    // The platform web view showing the page; nil only for a page view made without one
    // (see ZVNewsArticleView).
    platform::WebView* webView() const { return mWebView.get(); }
    std::shared_ptr<platform::WebView> webViewShared() const { return mWebView; }

    // Held weakly: the owner clears it before it goes away.
    ZVCustomWebPageDelegate* pageDelegate() const { return mPageDelegate; }
    void setPageDelegate(ZVCustomWebPageDelegate* delegate) { mPageDelegate = delegate; }

    // ---- fields ----
    // The page built for the portrait orientation, kept for a change of orientation. It is the
    // same string as the one the web view was given to show (no copy: it may be megabytes).
    platform::SharedText templateString;
    // The landscape page. When it is the portrait page (a page whose orientations hold the same
    // items, such as a home page holding the whole content), it is not kept twice.
    const platform::SharedText& landscapeTemplateString() const { return mLandscapeIsPortrait ? templateString : mTemplateStringForLandScape; }
    void setLandscapeTemplateString(platform::SharedText page) {
        mLandscapeIsPortrait = false;
        mTemplateStringForLandScape = std::move(page);
    }
    void setLandscapeIsPortrait() {
        mLandscapeIsPortrait = true;
        mTemplateStringForLandScape.clear();
    }
    std::string templateName;
    std::string articlesTemplateName;
    bool loadingIsProgress = false;
    bool isAppsURLFinishCalled = false;
    bool needToExecuteCallBack = false;
    bool isPageLoadedWithTimerExpire = false;
    bool shouldRespondToKeyBoardEvent() const { return mShouldRespondToKeyBoardEvent; }
    void setShouldRespondToKeyBoardEvent(bool respond) { mShouldRespondToKeyBoardEvent = respond; }
    bool isKeyboardPresent = false;
    double keyBoardHeight = 0;
    bool isCompulsaryLoad = false;
    std::string mediaURL;
    bool isInnerPageLoaded = false;
    const std::shared_ptr<platform::Timer>& pageLoadTimer() const { return mPageLoadTimer; }

    // ---- loading (each clears the finished flag and owes the owner its finish callback) ----
    void loadHTMLString(platform::SharedText html, const platform::Url& baseURL = platform::Url());
    void loadRequest(const platform::UrlRequest& request);
    void loadData(const std::string& data, const std::string& mimeType, const std::string& textEncodingName,
                  const platform::Url& baseURL = platform::Url());
    // Runs a script in the page and answers its text ("" without a web view).
    std::string stringByEvaluatingJavaScript(const platform::PageScript& script);
    void stopLoading();
    bool isLoading() const { return mWebView && mWebView->isLoading(); }

    // Marks the page finished: the page called "http://appsurl/finished".
    void markFinished();

    // ---- load time-out ----
    void createPageLoadTimer();
    void destroyPageLoadTimer();
    void pageLoadTimeOut();
    bool isLoadedThroughCallBack() const { return loadingIsProgress; }

    // Hides the scroll indicators and stops bouncing of the page's scroll views.
    void stopBouncing();

    // ---- toolbar events ----
    void registerToolBarsForEvents();
    void unregisterToolBarsForEvents();
    void handleTriggeredEvent(const platform::Notification& notification);
    // The event names a toolbar template subscribes to, and the handler of one event ("" none).
    static std::vector<std::string> getAllToolBarEventsForTemplateName(const std::string& name);
    static std::string getAllToolBarEventsHandlerForEvent(const std::string& event, const std::string& name);
    // "oTmpl.<handler>("<event>",<data>)"; nullopt when the handler is no plain JavaScript name.
    // Data that is not JSON text (and no data at all) goes in as null.
    static std::optional<platform::PageScript> toolbarEventScript(const std::string& handler, const std::string& event, const std::string& data);

    // ---- keyboard (bottom toolbar page) ----
    void registerKeyboardShowNotifiction();
    void registerKeyBoardHideNotifiction();
    void unRegisterKeyboardShowNotifiction();
    void unRegisterKeyBoardHideNotifiction();
    void willShowKeyBoard(const platform::Notification& notification);
    void willHideKeyBoard(const platform::Notification& notification);
    void addOverLay();
    void removeOverlay();

protected:
    // A page view keeps its web page as a separate child; its own part has no web view.
    struct NoWebView {};
    ZVCustomWebPage(const platform::Rect& frame, NoWebView);

private:
    void prepareForLoad();
    double keyboardHeightFrom(const platform::Notification& notification) const;
    void observe(const std::string& name, void (ZVCustomWebPage::*handler)(const platform::Notification&));
    void stopObserving(const std::string& name);

    std::shared_ptr<platform::WebView> mWebView;
    platform::SharedText mTemplateStringForLandScape;
    bool mLandscapeIsPortrait = false;
    ZVCustomWebPageDelegate* mPageDelegate = nullptr;
    std::shared_ptr<platform::Timer> mPageLoadTimer;
    bool mIsPageLoadTimerActive = false;
    bool mShouldRespondToKeyBoardEvent = false;
    std::vector<std::pair<std::string, platform::ObserverToken>> mObservers;
};
