#pragma once
// The page of one generic entity (an event, a venue, …) kept on a separate backend: the app's
// URL mapping maps a page path to an entity description; the page's template is chosen by the
// entity type (or its fallback type) and filled with the entity record fetched from the backend.
//
// It opens in two ways: as the home screen when the home page URL is a generic page (it then
// fetches its record itself), or from a link a page follows (GenericRequestHandler fetched the
// record and hands it over). Either way it shows itself only once its page reports
// "http://appsurl/finished": installed as home, pushed, or set as the only screen above the root.
//
// Main thread only; the record fetch runs on a worker and fills the page when the answer is in,
// and the view event is built here and sent from the analytics queue.

#include "screens/ZVGestureViewController.h"

#include <memory>
#include <optional>
#include <string>

class GenericVC : public ZVGestureViewController {
public:
    using ZVGestureViewController::ZVGestureViewController;
    ~GenericVC() override;
    std::string className() const override { return "GenericVC"; }
    ZVScreenKind screenKind() const override { return ZVScreenKind::Generic; }

    // ---- fields ----
    // The URL-mapping entry of the page: "mapping" ("entity", "referred_entity",
    // "referred_entity_layout"), "pathParams", "cache" and what the backend calls read.
    platform::Json entity = platform::Json::object();
    // The fetched records; the page shows the first.
    platform::Json dataSource = platform::Json::array();
    // The record came from the entity's data URL: the page reads it as oIP.oDataURLJson.
    bool isContentFromDataURL = false;
    // The page URL made relative, without the app's own query parameters.
    std::string entityURL;
    // The screen whose view waits (no touches, the wheel) until this page shows; not retained.
    void setOpener(ZVViewController* opener);

    // ---- life ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Builds and loads the page once (also on "DataSource_Available").
    void updateContentSize();
    // A first page fetches its record: a stored copy, else the server on a worker.
    void loadContentForFirstPage();
    // Whether a record fetch is under way.
    bool isFetchingContent() const { return mFetching; }

    // The one-entry dictionary {template name: HTML} for the name (nil: the type's "default") and
    // entity type; nil when there is none.
    static std::optional<platform::Json> getTemplateForName(const std::optional<std::string>& name,
                                                            const std::string& entityType);
    // The template for this page: by `templateName` and the entity type, else by the fallback
    // layout and type.
    std::optional<platform::Json> chooseTemplate() const;
    // The chosen template's HTML (what the pager reads its settings from).
    std::optional<std::string> templateHTMLForIndex(int64_t index) override;
    // The dictionary the page gets as oIP.params; sets `entityURL`.
    platform::Json addOIPParams();
    // The data "{jsonStr}" takes: {} without records, the first record for a multi-entity page,
    // else {entityURL: first record}.
    platform::Json addJSON() const;
    // The template HTML filled for this page.
    std::string pageHTMLForTemplate(const std::string& html);
    bool isMultiEntityPageRequest() const;

    // ---- the page ----
    bool shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                         platform::NavigationType navigationType) override;
    void webviewFinishLoadThroughCallback(platform::WebView* webView) override;
    void webpageDidFinishLoadWithController(ZVViewController* screen) override;
    // Its opener gave it up (the opening's time ran out): the page lets itself go.
    void stopLoadingController() override;

    // ---- analytics ----
    void sendViewAnalytics();
    // The view event; `eventName` gets its name.
    platform::Json createViewEvent(std::string* eventName);

private:
    // The page cannot be built: the opener gets its touches back without its wheel, and the
    // screen lets go of itself.
    void failToShow(const char* reason);
    // The opener gets its touches back and loses its wheel.
    void releaseOpener();
    std::string entityType() const;

    bool mFetching = false;
    bool mWaitingForData = false;
    bool mGaveUp = false;
    std::weak_ptr<platform::ViewController> mOpener;
};
