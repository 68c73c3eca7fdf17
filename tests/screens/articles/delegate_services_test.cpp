// The delegate's services for screens without a page of their own: a URL routed through the top
// screen or the article list below it, the in-app browser, and the kept location manager.

#include "articles_fixture.h"

#include "core/ZVConstants.h"
#include "engagement/InAppBrowserController.h"
#include "platform/LocationManager.h"
#include "platform/ui/HeadlessWebView.h"

namespace {

using platform::Json;

// Records what its router is asked to load, and with which web view.
template <class Screen>
class Recording : public Screen {
public:
    // Returning false refuses the load, and the base class's own routing is not run, so a test
    // sees just the request that arrived. Both lists grow together: routed[i] came with the web
    // view with[i].
    bool shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                         platform::NavigationType) override {
        routed.push_back(request.url.absoluteString());
        with.push_back(&webView);
        return false;
    }
    // Gives the screen a page of its own, so a test can tell by address whose page a request was
    // routed with.
    platform::WebView* currentPageWebView() const override { return page.get(); }
    std::shared_ptr<platform::HeadlessWebView> page = std::make_shared<platform::HeadlessWebView>();
    std::vector<std::string> routed;
    std::vector<platform::WebView*> with;
};

// Counts each call and then passes it on, so the manager still behaves as the base class does.
class CountingManager : public platform::LocationManager {
public:
    void startUpdatingLocation() override {
        ++starts;
        platform::LocationManager::startUpdatingLocation();
    }
    void stopUpdatingLocation() override {
        ++stops;
        platform::LocationManager::stopUpdatingLocation();
    }
    int starts = 0;
    int stops = 0;
};

}  // namespace

class DelegateServicesTest : public ArticlesTest {
protected:
    static Zelvo_IPadAppDelegate& app() { return ZVUtilities::getAppDelegate(); }
    // Puts the path under the app's own domain, which sets these pages apart from the outside ones
    // in the cases below.
    static std::string page(const std::string& path) { return ZVDomainURL.value() + path; }
};

TEST_F(DelegateServicesTest, AURLIsRoutedByItsKindThroughTheTopScreenOrTheListBelowIt) {
    auto list = std::make_shared<Recording<ZVArticlesViewController>>();
    auto top = std::make_shared<Recording<ZVViewController>>();
    // The list goes in first so that it lies directly below the top screen when the requests are
    // made.
    nav->pushViewController(list, false);
    nav->pushViewController(top, false);
    loop->drain();

    // In each row one of the two flags is true: the request reaches a single screen, and the other
    // must stay untouched.
    struct Case {
        const char* what;
        std::string url;
        bool byTop;
        bool byList;
    };
    const Case cases[] = {
        {"a category page", page("categories/40374/7"), true, false},
        {"an article list", page("articles/40374/7"), true, false},
        {"an article: the list below routes it", page("article/40374/7/12"), false, true},
        {"a custom view command", "http://appsurl/customview?u=1", true, false},
        {"an outside page: the top screen follows it as a link", "http://elsewhere.example/x", true, false},
        {"a page of no kind: the top screen follows it as a link", "tel:+15550100", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied each round, so the counts and with[0] belong to the current case alone.
        top->routed.clear();
        list->routed.clear();
        list->with.clear();
        app().navigateToRequest(c.url);
        EXPECT_EQ(top->routed.size(), c.byTop ? 1u : 0u);
        EXPECT_EQ(list->routed.size(), c.byList ? 1u : 0u);
        if (c.byList) {
            // The list has a page too, so comparing addresses shows that the top screen's page was
            // handed down and not the list's own.
            EXPECT_EQ(list->with[0], top->page.get()) << "with the top screen's page";
        }
    }

    // A screen without a router over them (the photo gallery's related page asks for an article)
    // gives way first: while it shows, the list would take the request for a load of its page.
    auto gallery = std::make_shared<platform::ViewController>();
    // A plain view controller has no router. It is expected to be popped, leaving the recording
    // screen on top again, and the article then goes to the list once.
    nav->pushViewController(gallery, false);
    loop->drain();
    list->routed.clear();
    app().navigateToRequest(page("article/40374/7/13"));
    EXPECT_EQ(nav->topViewController(), top.get());
    EXPECT_EQ(list->routed, std::vector<std::string>{page("article/40374/7/13")});

    // Without a list on the stack the top screen follows an article as a link: it is not dropped.
    nav->setViewControllers({opener, top}, false);
    loop->drain();
    // The stack now holds just the opener and the recording screen, so the article URL that went
    // to the list in the table above must come to the top screen.
    top->routed.clear();
    app().navigateToRequest(page("article/40374/7/12"));
    EXPECT_EQ(top->routed, std::vector<std::string>{page("article/40374/7/12")});
}

TEST_F(DelegateServicesTest, TheBackCommandGoesWithTheToolbarPageAndNeedsOne) {
    auto top = std::make_shared<Recording<ZVViewController>>();
    nav->pushViewController(top, false);
    loop->drain();
    // The screen does have a current page here, so an empty record shows that this page is not
    // used in place of the toolbar's.
    app().navigateToRequest(kNavigateBackURL);
    EXPECT_TRUE(top->routed.empty()) << "no toolbar page: nothing to route with";

    top->toolBarWebView = std::make_shared<ZVCustomWebPage>();
    app().navigateToRequest(kNavigateBackURL);
    ASSERT_EQ(top->routed.size(), 1u);
    // The same command is now routed once, with the toolbar's web view and not the screen's
    // current page.
    EXPECT_EQ(top->with[0], top->toolBarWebView->webView());
}

TEST_F(DelegateServicesTest, TheInAppBrowserOpensOnlineForAURL) {
    const size_t depth = nav->viewControllers().size();
    // Online first, so that the empty URL is the only reason left for nothing to open.
    app().setIsReachable(true);
    app().loadInAppBrowserWithRequest("");
    EXPECT_EQ(nav->viewControllers().size(), depth) << "an empty URL opens nothing";

    app().setIsReachable(false);
    app().loadInAppBrowserWithRequest("http://example.com/a");
    // Drained before counting, so a push that was merely queued would show up in the depth.
    loop->drain();
    EXPECT_EQ(nav->viewControllers().size(), depth) << "offline: the connection alert instead";

    app().setIsReachable(true);
    app().loadInAppBrowserWithRequest("http://example.com/a");
    loop->drain();
    // The cast gives null for a screen of another class, so it is asserted before the request is
    // read.
    auto* browser = dynamic_cast<InAppBrowserController*>(nav->topViewController());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(browser->webRequest());
    EXPECT_EQ(browser->webRequest()->url.absoluteString(), "http://example.com/a");
}

TEST_F(DelegateServicesTest, ALocationManagerIsKeptStartedAndReplacedOnce) {
    // The test keeps its own reference, so the counters can still be read after the app has let
    // the manager go.
    auto first = std::make_shared<CountingManager>();
    app().setLocationManager(first);
    EXPECT_EQ(first->delegate(), &app());
    EXPECT_EQ(first->starts, 1);
    app().setLocationManager(first);
    EXPECT_EQ(first->starts, 1) << "the same manager again changes nothing";

    auto second = std::make_shared<CountingManager>();
    // Replacing a manager detaches and stops the old one, once, and starts the new one. The old
    // delegate must be cleared, or late updates from it would still reach the app.
    app().setLocationManager(second);
    EXPECT_EQ(first->delegate(), nullptr);
    EXPECT_EQ(first->stops, 1);
    EXPECT_EQ(second->starts, 1);

    // Null takes the same path without a successor: the second manager is stopped and none is
    // kept.
    app().setLocationManager(nullptr);
    EXPECT_EQ(second->stops, 1);
    EXPECT_EQ(app().locationManager(), nullptr);
}
