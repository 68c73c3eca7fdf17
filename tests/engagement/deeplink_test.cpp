// Deep links on a reader launched to its home page against the sample server: the URLs that push
// payloads stand for, the screen each link opens, links that arrive before the home page, and
// the failures (an article nobody has, a link that is no web page).
#include "appshell/launch/launch_fixture.h"

#include "core/ZVLocalizedString.h"
#include "documents/ZLOnDeviceSearchIndexer.h"
#include "engagement/InAppBrowserController.h"
#include "engagement/NotificationFactory.h"
#include "engagement/ZLNotificationManager.h"
#include "platform/ui/HeadlessWebView.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZLBookViewController.h"
#include "screens/ZVArticleViewController.h"
#include "screens/ZVArticlesViewController.h"
#include "support/RecordingEvents.h"

namespace {

using platform::Json;

constexpr int kWheelTag = 12;
const std::string kScheme = "zelvo40374";

class DeepLinkTest : public LaunchTest {
protected:
    void SetUp() override {
        LaunchTest::SetUp();
        events = std::make_shared<zvtest::RecordingEvents>("ZelvoDeepLink");
    }

    // A reader at its home page; `beforeLaunch` runs between the new process and the launch.
    void launchToHome(const std::function<void()>& beforeLaunch = nullptr) {
        startServer();
        makeBundle();
        newProcess();
        ZVAnalyticsClients::install(events, nullptr);
        platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
        if (beforeLaunch) beforeLaunch();
        launch();
        ASSERT_TRUE(runToHomePage()) << lastLines(log);
        settle();
        ASSERT_NE(manager(), nullptr) << "push (and with it deep links) is on in the sample";
    }
    void TearDown() override {
        platform::Reachability::setForcedStatus(std::nullopt);
        LaunchTest::TearDown();
    }

    static ZLNotificationManager* manager() {
        return dynamic_cast<ZLNotificationManager*>(NotificationFactory::shared().getNotificationService());
    }
    std::string base() const { return ZVDomainURL.buildValue(); }
    std::string articleUrl(const std::string& category = "101", const std::string& id = "5002") const {
        return base() + "article/40374/" + category + "/" + id;
    }
    static bool open(const std::string& url, const std::string& source = "org.example.Mail") {
        return platform::Application::shared().deliverOpenURL(platform::Url(url), source);
    }
    std::shared_ptr<platform::NavigationController> nav() { return delegate().navController(); }
    platform::ViewController* top() { return nav() ? nav()->topViewController() : nullptr; }
    ZVViewController& home() { return dynamic_cast<ZVViewController&>(*nav()->viewControllers().front()); }
    template <class Screen>
    Screen* waitForTop(double seconds = 20) {
        runUntil([this] { return dynamic_cast<Screen*>(top()) != nullptr; }, seconds);
        settle();
        return dynamic_cast<Screen*>(top());
    }
    static std::string defaultText(const char* key) {
        return platform::UserDefaults::standardUserDefaults().stringForKey(key).value_or("");
    }
    std::vector<Json> sentEvents() const {
        std::vector<Json> sent;
        for (const auto& [name, data] : events->events()) sent.push_back(data);
        return sent;
    }
    void expectHomeUsable() {
        EXPECT_EQ(nav()->viewControllers().size(), 1u);
        EXPECT_TRUE(home().view().isUserInteractionEnabled());
        EXPECT_EQ(home().view().viewWithTag(kWheelTag), nullptr) << "the wheel stayed";
    }

    std::shared_ptr<zvtest::RecordingEvents> events;
    platform::LogCapture log;
};

TEST_F(DeepLinkTest, APushDeepLinkStandsForOneUrlOfItsForm) {
    ASSERT_NO_FATAL_FAILURE(launchToHome());
    struct Case {
        const char* what;
        Json deeplink;
        std::optional<std::string> url;  // "@" stands for the content base
    };
    const std::vector<Case> cases = {
        {"absent", nullptr, std::nullopt},
        {"empty", "", std::nullopt},
        {"a number is no text", 42, std::nullopt},
        {"a web address as it is", "https://other.example/page?a=1", "https://other.example/page?a=1"},
        {"a list after the content base", "articles/102", "@articles/102"},
        {"a book after the content base", "books/40374/me/reading", "@books/40374/me/reading"},
        {"an article path after the content base", "article/40374/101/5002", "@article/40374/101/5002"},
        {"the app's own scheme as it is", kScheme + "://x/article/1/2", kScheme + "://x/article/1/2"},
        {"an article id", "5002", "@article/40374/5002"},
        {"a script is no article id", "javascript:alert(document.cookie)", std::nullopt},
        {"a script in capitals neither", "JavaScript:alert(1)", std::nullopt},
        {"a local file is no article id", "file:///etc/passwd", std::nullopt},
        {"nor is another program's link", "data:text/html,<b>x</b>", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json params = Json::object();
        if (!c.deeplink.is_null()) params["deeplink"] = c.deeplink;
        const auto url = manager()->deeplinkUrlFromPushNotificationPayload(Json{{"aps", Json::object()}, {"params", params}});
        std::optional<std::string> expected = c.url;
        if (expected && expected->rfind("@", 0) == 0) expected = base() + expected->substr(1);
        EXPECT_EQ(url ? std::optional<std::string>(url->absoluteString()) : std::nullopt, expected);
    }
}

// Each form of link opens its own screen, with its marks and its analytics event.
TEST_F(DeepLinkTest, ALinkOpensTheScreenOfItsRoute) {
    ASSERT_NO_FATAL_FAILURE(launchToHome());

    // An article in the app's own scheme: the request uses http, the marks keep the link.
    const std::string http = articleUrl() + "?utm_campaign=spring";
    const std::string own = kScheme + http.substr(4);
    EXPECT_TRUE(open(own));
    auto* article = waitForTop<ZVArticleViewController>();
    ASSERT_NE(article, nullptr) << lastLines(log);
    EXPECT_EQ(article->itemId.value_or(""), "5002");
    EXPECT_EQ(article->articlesID(), "101");
    EXPECT_EQ(article->webRequest()->url.absoluteString(), http);
    EXPECT_EQ(defaultText("deepLinkUrl"), own);
    const auto callback = platform::UserDefaults::standardUserDefaults().dictionaryForKey("deeplinkCallbackParams");
    ASSERT_TRUE(callback);
    EXPECT_EQ(*callback, (Json{{"deeplinkSource", "share"}, {"deeplinkUrl", own}}));
    EXPECT_TRUE(delegate().isDeepLink());
    ASSERT_EQ(sentEvents().size(), 1u);
    const Json sent = sentEvents()[0];
    EXPECT_EQ(platform::textForKey(sent, "ZelvoEventDeepLinkURL"), http);
    EXPECT_EQ(platform::textForKey(sent, "ZelvoEventDeepLinkType"), "Article");
    EXPECT_EQ(platform::textForKey(sent, "ZelvoEventArticleId"), "5002");
    EXPECT_EQ(platform::textForKey(sent, "ZelvoEventDeepLinkSource"), "org.example.Mail");
    EXPECT_EQ(platform::textForKey(sent, "ZelvoEventDeepLinkCampaign"), "spring");

    // A list: the article screen goes, the list of the last segment comes; once it shows, the
    // link's mark goes (also for a link in the app's own scheme).
    EXPECT_TRUE(open(kScheme + base().substr(4) + "articles/102"));
    auto* list = waitForTop<ZVArticlesViewController>();
    ASSERT_NE(list, nullptr) << lastLines(log);
    EXPECT_EQ(list->articleId, "102");
    EXPECT_EQ(list->webRequest()->url.absoluteString(), base() + "articles/102");
    EXPECT_EQ(defaultText("deepLinkUrl"), "");
    EXPECT_EQ(nav()->viewControllers().size(), 2u);
    EXPECT_EQ(platform::textForKey(sentEvents().back(), "ZelvoEventDeepLinkType"), "Articles");

    // The content base itself: back home, nothing else.
    const size_t sent_before = sentEvents().size();
    EXPECT_TRUE(open(kScheme + base().substr(4)));
    settle();
    EXPECT_EQ(nav()->viewControllers().size(), 1u);
    EXPECT_EQ(sentEvents().size(), sent_before);

    // Another site: the in-app browser over the home screen.
    EXPECT_TRUE(open("https://other.example/story"));
    auto* browser = waitForTop<InAppBrowserController>(2);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->webRequest()->url.absoluteString(), "https://other.example/story");
    EXPECT_EQ(platform::textForKey(sentEvents().back(), "ZelvoEventDeepLinkType"), "ExternalUrl");
    EXPECT_EQ(nav()->viewControllers().size(), 2u);
}

// A link of the reader's own scheme is a deep link from whichever page follows it: a publisher's
// "open in the reader" link on an outside page in the in-app browser, or on our home page, opens
// the article as the desktop's hand-over of the same link does.
TEST_F(DeepLinkTest, TheReadersOwnLinkOnAnyPageOpensAsADeepLink) {
    ASSERT_NO_FATAL_FAILURE(launchToHome());
    const std::string own = kScheme + articleUrl().substr(4);
    EXPECT_TRUE(open("https://other.example/story"));
    auto* browser = waitForTop<InAppBrowserController>(2);
    ASSERT_NE(browser, nullptr);
    auto& outside = dynamic_cast<platform::HeadlessWebView&>(*browser->webView);
    EXPECT_FALSE(outside.simulatePageLoad(own, platform::NavigationType::LinkClicked));
    auto* article = waitForTop<ZVArticleViewController>();
    ASSERT_NE(article, nullptr) << lastLines(log);
    EXPECT_EQ(article->itemId.value_or(""), "5002");
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
    EXPECT_EQ(platform::textForKey(sentEvents().back(), "ZelvoEventDeepLinkSource"),
              ZVUtilities::getAppBundleIdentifier().value_or(""));

    nav()->popToRootViewControllerAnimated(false);
    settle();
    platform::WebView* homePage = home().currentPageWebView();
    ASSERT_NE(homePage, nullptr);
    EXPECT_FALSE(dynamic_cast<platform::HeadlessWebView&>(*homePage).simulatePageLoad(own, platform::NavigationType::LinkClicked));
    article = waitForTop<ZVArticleViewController>();
    ASSERT_NE(article, nullptr) << lastLines(log);
    EXPECT_EQ(article->itemId.value_or(""), "5002");
}

// Only http and https pages open from outside; the scheme is changed at the start only.
TEST_F(DeepLinkTest, OutsideLinksOpenOnlyWebPages) {
    ASSERT_NO_FATAL_FAILURE(launchToHome());
    for (const std::string url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://files.example/x"}) {
        SCOPED_TRACE(url);
        open(url);
        settle();
        EXPECT_EQ(dynamic_cast<InAppBrowserController*>(top()), nullptr);
        EXPECT_TRUE(events->events().empty());
    }
    open(kScheme + "://site.example/" + kScheme + "/page");
    auto* browser = waitForTop<InAppBrowserController>(2);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->webRequest()->url.absoluteString(), "http://site.example/" + kScheme + "/page");
}

// A book link whose URL names the network's books: the record is fetched and the book screen opens.
TEST_F(DeepLinkTest, ABookLinkOpensTheBookScreen) {
    ASSERT_NO_FATAL_FAILURE(launchToHome());
    manager()->openDeeplinkedItemForUrl(platform::Url(base() + "books/40374/reader/Weekend"), "search");
    auto* book = waitForTop<ZLBookViewController>();
    ASSERT_NE(book, nullptr) << lastLines(log);
    EXPECT_TRUE(book->articleId.empty());
    const Json sent = sentEvents().back();
    EXPECT_EQ(platform::textForKey(sent, "ZelvoEventDeepLinkType"), "Book");
    EXPECT_EQ(platform::textForKey(sent, "ZelvoEventBookName"), "Weekend");
    EXPECT_TRUE(home().view().isUserInteractionEnabled());
    EXPECT_EQ(home().view().viewWithTag(kWheelTag), nullptr);
}

// A result picked in the reader's own search opens over the screen the search started from, so
// that going back returns there, articles and books alike; a push's link starts again from the
// home screen.
TEST_F(DeepLinkTest, TableTestASearchResultOpensOverTheScreenTheSearchStartedFrom) {
    ASSERT_NO_FATAL_FAILURE(launchToHome());
    const std::string tides = articleUrl("102", "5011");
    const std::string book = base() + "books/40374/reader/Weekend";
    const struct {
        const char* what;
        std::string url;
        bool searched;  // picked in the search, else a push's link
        bool isBook;
    } cases[] = {
        {"an article found by the search", tides, true, false},
        {"a book found by the search", book, true, true},
        {"an article of a push", tides, false, false},
        {"a book of a push", book, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(open(base() + "articles/101"));
        auto isNews = [this] {
            auto* list = dynamic_cast<ZVArticlesViewController*>(top());
            return list && !dynamic_cast<ZLBookViewController*>(list) && list->articleId == "101";
        };
        ASSERT_TRUE(runUntil(isNews, 20)) << lastLines(log);
        settle();
        auto* news = top();
        ASSERT_EQ(nav()->viewControllers().size(), 2u);

        if (c.searched)
            EXPECT_TRUE(ZLOnDeviceSearchIndexer::handleUserActivity(ZLOnDeviceSearchIndexer::userActivityForIdentifier(c.url)));
        else
            manager()->openDeeplinkedItemForUrl(platform::Url(c.url), "pushNotification");
        ASSERT_TRUE(runUntil(
            [&] { return c.isBook ? dynamic_cast<ZLBookViewController*>(top()) != nullptr : dynamic_cast<ZVArticleViewController*>(top()) != nullptr; },
            20))
            << lastLines(log);
        settle();
        const auto stack = nav()->viewControllers();
        if (c.searched) {
            ASSERT_EQ(stack.size(), 3u);
            EXPECT_EQ(stack[1].get(), news) << "not opened over the list the search started from";
            nav()->popViewControllerAnimated(false);
            settle();
            EXPECT_EQ(top(), news);
            EXPECT_TRUE(news->view().isUserInteractionEnabled()) << "the list takes no touches";
        } else {
            EXPECT_EQ(stack.size(), 2u) << "a push's link starts again from the home screen";
            EXPECT_EQ(stack[0].get(), &home());
        }
        nav()->popToRootViewControllerAnimated(false);
        settle();
    }
}

// A book link whose record could not be fetched says what failed, not that the book is gone, and
// opens no book screen.
TEST_F(DeepLinkTest, ABookLinkWhoseFetchFailsSaysWhatFailed) {
    ASSERT_NO_FATAL_FAILURE(launchToHome());
    const struct {
        const char* what;
        sampleserver::RouteKnob knob;
        std::string said;
    } cases[] = {
        {"500", {.path = "/6.0/books/*", .status = 500, .body = "{}"}, "The linked book: HTTP status 500."},
        {"a dropped connection", {.path = "/6.0/books/*", .drop = true}, "The linked book: "},
        {"an error report", {.path = "/6.0/books/*", .body = R"({"status":"error","message":"down","data":null})"},
         "The linked book: the server answered with an error object."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server->clearRouteKnobs();
        server->addRouteKnob(c.knob);
        log.clear();
        manager()->openDeeplinkedItemForUrl(platform::Url(base() + "books/40374/reader/Weekend"), "search");
        runUntil([] { return !platform::AlertView::visibleAlerts().empty(); }, 20);
        settle();
        const auto alerts = platform::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1u) << lastLines(log);
        EXPECT_NE(alerts[0]->message().find(c.said), std::string::npos) << alerts[0]->message();
        EXPECT_EQ(alerts[0]->message().find(ZVLocalizedString("Book_Doesnt_Exist")), std::string::npos) << alerts[0]->message();
        EXPECT_EQ(dynamic_cast<ZLBookViewController*>(top()), nullptr) << "the book screen opened";
        expectHomeUsable();
        alerts[0]->dismissWithClickedButtonIndex(0, false);
        settle();
    }
}

// An article (or the custom content of its link) the reader does not have: fetched off the main
// thread, the alert when the server has none either or when offline; nothing opens and the home
// page stays usable.
TEST_F(DeepLinkTest, AnArticleNobodyHasShowsTheAlertAndLeavesHomeUsable) {
    ASSERT_NO_FATAL_FAILURE(launchToHome());
    struct Case {
        const char* what;
        bool online;
        std::string url;
        const char* logged;
        std::string said;  // what the alert's message holds
        std::optional<sampleserver::RouteKnob> knob = std::nullopt;
    };
    const std::vector<Case> cases = {
        {"online", true, articleUrl("101", "999999"), "PUSH: Article: Not Found in server", "The linked article: "},
        // The server's report is no article: the failure is told at once, naming it.
        {"an error object for the article", true, articleUrl("101", "999998"), "PUSH: Article: Not Found in server",
         "The linked article: the server answered with an error object.",
         sampleserver::RouteKnob{.path = "/6.0/getjson/article/*", .body = R"({"error":"no such article"})"}},
        // JSON that is not the article asked for (another one, or no article at all) opens nothing.
        {"another article", true, articleUrl("101", "999997"), "PUSH: Article: Not Found in server",
         "The linked article: the server answered with an answer that is not what was asked for.",
         sampleserver::RouteKnob{.path = "/6.0/getjson/article/*", .body = R"({"item_id":"5001","title":"Another"})"}},

        // Each says its own cause, in the words table's words.
        {"offline", false, articleUrl("101", "999999"), "PUSH:NO Internet:to download article",
         "The linked article: the device is offline."},
        {"custom content nobody has", true, articleUrl() + "?customContentId=nothing-here",
         "PUSH: Custom Content: Not Found in server", "The linked content: the server's list does not hold it."},
        {"custom content offline", false, articleUrl() + "?customContentId=nothing-here",
         "PUSH:NO Internet:to download custom content", "The linked content: the device is offline."},
        {"custom content whose list fails", true, articleUrl() + "?customContentId=nothing-here",
         "PUSH: Custom Content: the list did not come", "The linked content: HTTP status 500.",
         sampleserver::RouteKnob{.path = "/6.0/customContent/getContent/*", .status = 500}},
        {"custom content whose list is a report of failure", true, articleUrl() + "?customContentId=nothing-here",
         "PUSH: Custom Content: the list did not come", "The linked content: the server answered with",
         sampleserver::RouteKnob{.path = "/6.0/customContent/getContent/*", .body = R"({"success":0,"reason":"down"})"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool online = c.online;
        platform::Reachability::setForcedStatus(online ? platform::ReachableViaWiFiNetwork : platform::NotReachable);
        server->clearRouteKnobs();
        if (c.knob) server->addRouteKnob(*c.knob);
        log.clear();
        EXPECT_TRUE(open(c.url));
        runUntil([] { return !platform::AlertView::visibleAlerts().empty(); }, 20);
        settle();
        const auto alerts = platform::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1u) << lastLines(log);
        EXPECT_NE(alerts[0]->message().find(c.said), std::string::npos) << alerts[0]->message();
        EXPECT_TRUE(log.contains(c.logged)) << lastLines(log);
        expectHomeUsable();
        alerts[0]->dismissWithClickedButtonIndex(0, false);
        settle();
    }
}

// Links that arrive before the home page wait for it; of two, the second opens. A push payload's
// link waits the same way.
TEST_F(DeepLinkTest, EarlyLinksWaitForTheHomePageAndTheLastOneOpens) {
    const auto twoLinks = [this] {
        platform::Application::shared().setDelegate(Zelvo_IPadAppDelegate::sharedPointer());
        EXPECT_TRUE(open(base() + "articles/103"));
        EXPECT_TRUE(open(articleUrl()));
    };
    ASSERT_NO_FATAL_FAILURE(launchToHome(twoLinks));
    auto* article = waitForTop<ZVArticleViewController>();
    ASSERT_NE(article, nullptr) << lastLines(log);
    EXPECT_EQ(article->itemId.value_or(""), "5002");
    EXPECT_FALSE(log.contains("Deeplinked request : " + base() + "articles/103"));
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults().boolForKey("isDeeplinkUrlDisplayPending"));

    // A push opened from a killed app: its link is the network's article id.
    const auto keptPush = [] {
        const Json payload = {{"aps", {{"alert", "x"}}}, {"params", {{"deeplink", "101/5001"}}}};
        platform::UserDefaults::standardUserDefaults().setObject(Json{{"requestType", 1}, {"payload", payload}},
                                                                 "deeplinkParams");
        platform::UserDefaults::standardUserDefaults().setBool(true, "isDeeplinkUrlDisplayPending");
    };
    ASSERT_NO_FATAL_FAILURE(launchToHome(keptPush));
    article = waitForTop<ZVArticleViewController>();
    ASSERT_NE(article, nullptr) << lastLines(log);
    EXPECT_EQ(article->itemId.value_or(""), "5001");
    EXPECT_EQ(defaultText("deepLinkUrl"), base() + "article/40374/101/5001");
}

// The service's own keeping: while the launch has not finished, each request replaces the kept one;
// the home page takes the last.
TEST_F(DeepLinkTest, TheServiceKeepsTheLastRequestUntilTheLaunchHasFinished) {
    ASSERT_NO_FATAL_FAILURE(launchToHome());
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    delegate().setIsViewAddedToWindow(false);
    for (const std::string& url : {base() + "articles/103", articleUrl()})
        manager()->applicationOpenURLSourceApplicationAnnotation(platform::Application::shared(), platform::Url(url),
                                                                 "org.example.Mail", Json());
    // Without a request nothing kept is lost.
    manager()->openDeeplinkedItem(std::nullopt);
    settle();
    EXPECT_EQ(nav()->viewControllers().size(), 1u);
    EXPECT_TRUE(defaults.boolForKey("isDeeplinkUrlDisplayPending"));
    EXPECT_EQ(defaults.dictionaryForKey("deeplinkParams").value_or(Json()),
              (Json{{"openUrl", articleUrl()}, {"requestType", 2}, {"sourceApplication", "org.example.Mail"}}));

    delegate().setIsViewAddedToWindow(true);
    manager()->openDeeplinkedItem(std::nullopt);
    auto* article = waitForTop<ZVArticleViewController>();
    ASSERT_NE(article, nullptr) << lastLines(log);
    EXPECT_EQ(article->itemId.value_or(""), "5002");
    EXPECT_FALSE(defaults.boolForKey("isDeeplinkUrlDisplayPending"));
    EXPECT_EQ(sentEvents().size(), 1u) << "only the last request opened";
}

// Links that make no URL, and requests of other types, open nothing.
TEST_F(DeepLinkTest, ARequestWithoutAUrlOpensNothing) {
    ASSERT_NO_FATAL_FAILURE(launchToHome());
    const std::vector<Json> requests = {
        {{"requestType", 2}},
        {{"requestType", 2}, {"openUrl", ""}},
        {{"requestType", 1}, {"payload", {{"params", {{"deeplink", ""}}}}}},
        {{"requestType", 7}, {"openUrl", articleUrl()}},
    };
    for (const Json& request : requests) {
        SCOPED_TRACE(request.dump());
        manager()->openDeeplinkedItem(request);
        settle();
        EXPECT_EQ(nav()->viewControllers().size(), 1u);
        EXPECT_TRUE(events->events().empty());
    }
}

}  // namespace
