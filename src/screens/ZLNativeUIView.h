#pragma once
// A page drawn by native views instead of a web page. A template asks for one in its registered
// settings ("nativeUI" with "enabled" and "class"); the page view makes the class of that name
// from its fixed registry, sized to the page, and installs it where its web page would be.
//
// ZLNativeUIView is the base of such pages. It answers the part of a web page's interface that
// the page view and the screens use (scripts run nothing and come back as they were sent, loads
// do nothing, it is always "loading"), so the rest of the reader treats it like a web page, and it
// reports "http://appsurl/finished" to its page view as a template page does. Subclasses draw
// `jsonDict` in `refreshView` and then report finished through the base's `refreshView` or
// `loadingFinished`.
//
// A device rotation refreshes the page a quarter of a second later. The rotation observer lives as
// long as the view and is removed when it goes.
//
// Main thread only.

#include "core/ZVBridgeCommandUrl.h"
#include "platform/NotificationCenter.h"
#include "platform/SharedText.h"
#include "platform/UrlRequest.h"
#include "platform/Values.h"
#include "platform/ui/Label.h"
#include "platform/ui/NamedPage.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/WebView.h"

#include <memory>
#include <optional>
#include <string>

class ZLNativeUIView;

// What a native page tells its owner, in the words a web page's delegate hears. Both optional.
class ZLNativeUIViewDelegate {
public:
    virtual ~ZLNativeUIViewDelegate() = default;
    // Whether the owner takes the web-page calls below at all.
    virtual bool handlesWebViewRequests() const { return false; }
    virtual bool shouldStartLoad(ZLNativeUIView& /*page*/, const platform::UrlRequest& /*request*/,
                                 platform::NavigationType /*type*/) {
        return true;
    }
    virtual void didFinishLoad(ZLNativeUIView& /*page*/) {}
};

class ZLNativeUIView : public platform::ScrollView, public platform::NamedPage {
public:
    using Json = platform::Json;
    explicit ZLNativeUIView(const platform::Rect& frame = {});
    ~ZLNativeUIView() override;
    std::string className() const override { return "ZLNativeUIView"; }

    // The page view that owns this page (not retained; it clears itself when it goes). Named apart
    // from the scroll view's own delegate, which the page view also is (pull-to-refresh).
    ZLNativeUIViewDelegate* pageDelegate() const { return mPageDelegate; }
    void setPageDelegate(ZLNativeUIViewDelegate* delegate) { mPageDelegate = delegate; }

    // The page's data: an article page's article, a list page's items.
    Json jsonDict = nullptr;
    virtual void setJsonDict(const Json& data) { jsonDict = data; }

    // Kept for the page view, as a web page keeps them.
    platform::SharedText templateString;
    std::string templateStringForLandScape;
    std::string templateName;
    bool isAppsURLFinishCalled = false;
    bool loadingIsProgress = false;
    bool needToExecuteCallBack = false;
    bool isCompulsaryLoad = false;
    // The image-viewer bridge URL that `openPhotoViewer` opens.
    std::optional<platform::Url> photoViewerUrl;

    // Draws `jsonDict`; the base only reports that loading has finished.
    virtual void refreshView();
    // Reports "http://appsurl/finished" and the end of loading to the page delegate, when it takes
    // web-page calls.
    void loadingFinished();
    // Sends `photoViewerUrl` to the page delegate as a page's link would (nothing without one).
    void openPhotoViewer();
    // The command a report of this page's own is: "http://appsurl/finished" or its photo viewer's
    // address, as the two calls above send them; nullopt for any other request. The page is drawn
    // by the program, so its own reports are the program's commands.
    std::optional<ZVBridgeCommandUrl> reportOf(const platform::UrlRequest& request) const;
    // The page's name: the data's title as plain text (an article's "item_title", else "title").
    std::string pageTitle() const override;
    // The page context a native page answers for the page's "getContext"; none here.
    virtual Json getContextForNativeView() { return nullptr; }

    // ---- the web page's interface ----
    // Runs nothing: the answer is the script itself.
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script) { return script; }
    void loadRequest(const platform::UrlRequest&) {}
    void loadHTMLString(const std::string&, const platform::Url&) {}
    void destroyPageLoadTimer() {}
    void stopLoading() {}
    bool isLoading() const { return true; }
    // The content server's base URL.
    std::string baseUrlStr() const;

    // How long after a rotation the page is refreshed.
    static constexpr double kRotationRefreshDelay = 0.25;

private:
    ZLNativeUIViewDelegate* mPageDelegate = nullptr;
    platform::ObserverToken mOrientationObserver{};
};

// The plain native page of this reader: the page data's title and text in two labels, for
// templates that name "ZLPlainNativePageView". An article's "item_title" and "item_description"
// are shown, else the data's "title" and "text"; anything else of the data is left out.
class ZLPlainNativePageView : public ZLNativeUIView {
public:
    explicit ZLPlainNativePageView(const platform::Rect& frame = {});
    std::string className() const override { return "ZLPlainNativePageView"; }
    static constexpr const char* kClassName = "ZLPlainNativePageView";

    void refreshView() override;
    void layoutSubviews() override;

    const std::shared_ptr<platform::Label>& titleLabel() const { return mTitle; }
    const std::shared_ptr<platform::Label>& textLabel() const { return mText; }

private:
    std::shared_ptr<platform::Label> mTitle;
    std::shared_ptr<platform::Label> mText;
    // What the toolbars cover, by the template's native settings.
    struct {
        double top = 0;
        double bottom = 0;
    } mInsets;
};
