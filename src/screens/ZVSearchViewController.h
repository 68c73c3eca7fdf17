#pragma once
// The search screen: the results of a search of the publication's content on one page of the
// search template (template type 4), filled with the result items the content server returns,
// opening the articles and videos the results link to.
//
// Made by a template screen following a search URL (a URL holding "/search/"): the opener sets
// the term and itself as delegate, loads the view and asks for the results
// (`getSearchJsonForRequest`, or `initiateArticlesViewWithDataSource` with no results when its
// page fetches no data); it pushes the screen when `searchPageDidFinishLoadWithController` comes.
// The term travels in the request path and is kept in the user defaults ("searchterm") for the
// page.
//
// Main thread only, except the view event, which is sent from a queue.

#include "networking/ZVFailureWords.h"
#include "platform/Values.h"
#include "screens/ZVGestureViewController.h"
#include "screens/ZVNewsArticleView.h"
#include "templates/ZVSearchScreen.h"

#include <optional>
#include <string>

class ZVSearchViewController : public ZVGestureViewController,
                               public ZVNewsArticleViewDataSource,
                               public ZVSearchScreen {
public:
    using Json = platform::Json;

    ZVSearchViewController();
    explicit ZVSearchViewController(std::string nibName);
    ~ZVSearchViewController() override;
    std::string className() const override { return "ZVSearchViewController"; }

    ZVScreenKind screenKind() const override { return ZVScreenKind::Search; }
    // Pushed, the results cut the stack down to its first screen as a list does, unless the search
    // request asked to keep it ("clearStack=false"), as any screen's request may: the opener hands
    // the request only to saveSearchString, which notes it.
    bool clearsStackOnPush() const override { return !keepsStack_; }

    // ---- fields ----
    std::string searchString;
    // The result items (article dictionaries), in the server's order.
    Json searchDataSourceItems = Json::array();
    // The single results page (index 0), also the current page.
    std::shared_ptr<ZVNewsArticleView> searchView;
    // Set from viewDidLoad until the results page has finished or the screen is about to appear.
    bool isSearchControllerLoadProgress = false;
    // Seconds from the screen's start to the arrival of the results.
    std::string searchExecutionTimeString;
    bool isFirstTime = false;
    // The opener has been told once from a page finish.
    bool mFirstIteration = false;

    // The opener, not retained.
    ZVViewController* delegate() const override;
    void setDelegate(ZVViewController* delegate) override;
    ZVNewsArticleView* currentArticleView() const override { return searchView.get(); }

    // ---- opening (ZVSearchScreen) ----
    void setSearchString(const std::string& term) override { searchString = term; }
    void saveSearchString(const platform::UrlRequest& request) override;
    void getSearchJsonForRequest(const platform::UrlRequest& request) override;
    void initiateArticlesViewWithDataSource(const Json& results) override;
    // The results of an answer: the non-empty values of an object, an array as it is, nothing
    // for anything else.
    static Json resultsOfAnswer(const std::optional<Json>& answer);
    void jsonDidFinish(ZVJsonDownloader& operation) override;

    // ---- the page ----
    // The results, or, when the search failed, the failure as the page is told it (an object, see
    // ZVFailureWords::answerForPage): a failed search is never shown as an empty result.
    std::optional<Json> searchDataSource() override { return searchFailure_ ? searchFailure_ : searchDataSourceItems; }
    // The failure of the search's answer (an error status, a refused or no-JSON answer, a transfer
    // that failed or timed out), named "search"; nothing for an answer that holds results.
    static std::optional<ZVFailure> failureOf(const ZVJsonDownloader& operation);
    void configurePageForIndex(ZVNewsArticleView& page, int64_t index) override;
    bool shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                         platform::NavigationType navigationType) override;
    void webViewDidStartLoad(platform::WebView& webView) override;
    void webviewFinishLoadThroughCallback(platform::WebView* webView) override;
    void loadTimeOutForPage(platform::WebView* webView) override;

    // ---- results ----
    static bool isArticleURL(const platform::UrlRequest& request);
    static bool isVideoURLForRequest(const std::optional<platform::UrlRequest>& request);
    static std::optional<std::string> getVideoLinkStringFromRequest(const std::optional<platform::UrlRequest>& request);
    static std::optional<std::string> getArticleIdForRequest(const std::optional<platform::UrlRequest>& request);
    std::optional<std::string> getFirstArticleID() const;
    void loadArticlePageForRequest(const std::optional<platform::UrlRequest>& request) override;
    void webpageDidFinishLoadWithController(ZVViewController* screen) override;

    // ---- navigation ----
    void back() override;
    // The bar's Cancel: the screen is dismissed as a modal screen.
    void cancel();
    void clickedButtonAtIndex(platform::AlertView& alert, long buttonIndex) override;
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;
    // A search screen just below this one on the stack is removed.
    void removeDuplicatesFromStack();
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation fromOrientation) override;

    // ---- the view event ----
    Json createSearchEventDict() const;
    // Sends `event` as the search view event on the high-priority global queue.
    static void sendSearchAnalytics(Json event);
    std::optional<ZVScreenAnalyticsEvent> activeScreenEvent() override;

    // ---- life cycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    // The page shows `results`, or the search's failure when there is one.
    void showResults(const Json& results, std::optional<Json> failure);
    // The results page finished or timed out: the opener is told the first time.
    void resultsPageFinished(platform::WebView* webView);
    // The list an article screen opened on `itemId` pages through; nil when the item is nowhere
    // to be found. An item known only by its link leaves its URL in `searchArticleURL`.
    std::optional<Json> articleListForItem(const std::string& itemId, const std::optional<platform::UrlRequest>& request,
                                           std::optional<std::string>* searchArticleURL);
    // The toolbar pages join or leave the navigation controller's view with this screen.
    void adoptToolbars();
    void releaseToolbars();

    std::weak_ptr<platform::ViewController> mDelegate;
    bool keepsStack_ = false;
    std::optional<Json> searchFailure_;
};
