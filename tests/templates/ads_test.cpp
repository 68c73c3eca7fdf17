// Ads on template screens: when an interstitial falls due and which navigation it interrupts, how
// that navigation goes on (at once when no ad shows), the banner's and interstitial's refresh per
// page, the default interstitial page, and the sponsor page and its link.

#include "templates/commands/commands_fixture.h"

#include "engagement/ZVAdsController.h"
#include "screens/ZVScreenFactory.h"
#include "templates/ZVScreenKind.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using platform::Json;
using platform::UrlRequest;

// The 201 in the path is the category id, which the refresh test below maps to the section
// "World"; the last number is the article.
const std::string kArticle = "http://127.0.0.1:8089/6.0/article/40374/201/5001";

// An ad controller whose ads are made and ready as a test says; every call recorded.
class RecordingAds : public ZVAdsController {
public:
    // `created` is set by a test or by createAdOfType; `present` is changed by tests alone, so an
    // ad that has just been made is not yet there to show.
    bool created = false;
    bool present = false;
    // Whether presenting shows the ad (the inert controller shows nothing).
    bool shows = false;
    std::vector<std::string> calls;
    bool isAdsGetCreatedForType(int) override { return created; }
    void createAdOfType(int type) override {
        calls.push_back("create:" + std::to_string(type));
        created = true;
    }
    bool isAdsPresentForType(int) override { return present; }
    // The caller learns from `isAdPresent` whether an ad came up. With `shows` false the call is
    // recorded but the flag stays false, which is the path where the navigation goes on without an
    // ad.
    void presentAdOfType(int type, platform::ViewController*) override {
        calls.push_back("present:" + std::to_string(type));
        isAdPresent = shows;
    }
    void loadAdmobBannerAdWithSection(const std::string& section, const std::string& type) override {
        calls.push_back("banner:" + section + "/" + type);
    }
    void loadAdmobInterstitialAdWithSection(const std::string& section, const std::string& type) override {
        calls.push_back("interstitial:" + section + "/" + type);
    }
};

// Puts a recording controller in the place of the shared one, so that tests can compare the exact
// calls the screen makes. The click count lives in the shared data source manager, not in the
// screen, hence the static helpers.
class AdsTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        ZVViewController::installAdsBridgeHandlers();
        ads = std::make_shared<RecordingAds>();
        ZVAdsController::setSharedInstance(ads);
    }
    static int clicks() { return ZVDataSourceManager::sharedInstance().getClickCount(); }
    // Starts from zero and counts up one by one, so the result is `count` whatever an earlier step
    // left behind.
    static void setClicks(int count) {
        ZVDataSourceManager::sharedInstance().resetClickCount();
        for (int i = 0; i < count; ++i) ZVDataSourceManager::sharedInstance().incrementClickCount();
    }
    // The router opens article links once an article-list template is there.
    static void routeArticles() {
        installRouterBridgeHandlers();
        ZVViewController::installAdsBridgeHandlers();
        ZVDataSourceManager::sharedInstance().setArticleTemplateAttribute(Json{{"name", "list"}}, std::string("list"));
    }
    // One followed article link as the router asks about it: due, then taken.
    bool interrupts(const std::string& url = kArticle) {
        // The order matters: isAdsGetLoaded counts the link, and the request is handed over only
        // if that answer is true. A link that is not due therefore raises the count and leaves no
        // kept request.
        return screen->isAdsGetLoaded() && screen->shouldLoadAdWithBackUpRequest(UrlRequest::withString(url));
    }
    std::shared_ptr<RecordingAds> ads;
};

// ---- when an interstitial is due --------------------------------------------------------------------

TEST_F(AdsTest, TheOwnAdPageInterruptsTheThirdArticleTapAndTheCountStartsAgain) {
    // The count goes 0 to 1, 1 to 2 and 2 to 3, and the third ask meets the limit of 3. Presenting
    // the ad then sets the count back to 0.
    setSettings(Json{{"interstitialAd", {{"adPage", "http://ads.example.org/page"}, {"firstDisplayCounterArticle", 3}}}});
    ads->shows = true;
    EXPECT_FALSE(interrupts());
    EXPECT_FALSE(interrupts());
    EXPECT_EQ(clicks(), 2);
    EXPECT_TRUE(interrupts());
    ASSERT_TRUE(screen->backUpWebRequest);
    EXPECT_EQ(screen->backUpWebRequest->url.absoluteString(), kArticle);
    EXPECT_EQ(ads->calls, std::vector<std::string>{"present:2"});
    EXPECT_TRUE(screen->didInterstitialAdPresented);
    EXPECT_EQ(clicks(), 0);
}

TEST_F(AdsTest, DecisionsOfIsAdsGetLoadedAndRequestForAds) {
    // One row drives two separate runs from the same start: first isAdsGetLoaded, then
    // requestForAds. The expected counts of both are measured from `clicksBefore`, not from each
    // other.
    struct Case {
        const char* what;
        Json settings;
        std::string context;  // the top toolbar's context
        bool created, present;
        int clicksBefore;
        bool due;             // isAdsGetLoaded
        int clicksAfterAsk;   // the count after isAdsGetLoaded
        std::vector<std::string> askCalls;
        int clicksAfterRequest;  // the count after requestForAds (from clicksBefore)
        std::vector<std::string> requestCalls;
    };
    // No counter is given here, and the rows show the limit that then applies: a count going from
    // 1 to 2 is not due, from 2 to 3 it is.
    const Json ownPage = {{"adPage", "http://ads.example.org/page"}};
    // An empty "adPage" leads to the network's ad, recorded as type 0, where an own page is
    // recorded as type 2.
    const Json network = {{"adPage", ""}, {"displayCounter", 2}};
    // This toolbar context makes a link due at once: in its rows the count is only 1, below the
    // display counter of 2, and isAdsGetLoaded answers true even with no ad there.
    const std::string showAd = R"({"show_interstitial_ad": true})";
    // requestForAds does not wait for the count: the own page is presented from a count of 1 as
    // well as 2. Presenting resets the count to 0. A network ad that is made but not there is not
    // presented, and the link is counted instead, as from 2 to 3.
    const Case cases[] = {
        {"no interstitial settings", Json::object(), "", false, false, 5, false, 5, {}, 5, {}},
        {"own page, counters missing: the third link is due", {{"interstitialAd", ownPage}}, "", false, false, 1,
         false, 2, {}, 0, {"present:2"}},
        {"own page, counters missing, third link", {{"interstitialAd", ownPage}}, "", false, false, 2, true, 2, {}, 0,
         {"present:2"}},
        {"network, no ad made yet: it is made and the link counted", {{"interstitialAd", network}}, "", false, false, 0,
         false, 1, {"create:0"}, 0, {"create:0"}},
        {"network, count reached but no ad there", {{"interstitialAd", network}}, "", true, false, 2, false, 3, {}, 3, {}},
        {"network, count reached and an ad there", {{"interstitialAd", network}}, "", true, true, 2, true, 3, {}, 0,
         {"present:0"}},
        {"network, the toolbar asks for one, no ad there", {{"interstitialAd", network}}, showAd, true, false, 0, true, 1,
         {}, 1, {}},
        {"network, the toolbar asks for one, an ad there", {{"interstitialAd", network}}, showAd, true, true, 0, true, 1,
         {}, 0, {"present:0"}},
        {"inline ads instead", {{"interstitialAd", {{"enableInline", "true"}, {"adPage", "http://ads.example.org/"}}}}, "",
         false, false, 5, false, 5, {}, 0, {"present:2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setSettings(c.settings);
        screen->toolBarContext = c.context;
        // A network ad presented in an earlier row leaves this flag set, and the regular counter
        // would then be used in place of the first one. Clearing it keeps the rows independent.
        screen->setDidDisplayAdFirstTime(false);
        ads->created = c.created;
        ads->present = c.present;
        ads->calls.clear();
        setClicks(c.clicksBefore);
        EXPECT_EQ(screen->isAdsGetLoaded(), c.due);
        EXPECT_EQ(clicks(), c.clicksAfterAsk);
        EXPECT_EQ(ads->calls, c.askCalls);

        // The ask may have made an ad, which sets `created`. It is put back to the row's value,
        // along with the calls and the count, or the request would start from a different state
        // than the row describes.
        ads->created = c.created;
        ads->calls.clear();
        setClicks(c.clicksBefore);
        screen->requestForAds();
        EXPECT_EQ(clicks(), c.clicksAfterRequest);
        EXPECT_EQ(ads->calls, c.requestCalls);
    }
}

TEST_F(AdsTest, AfterANetworkInterstitialTheRegularCounterApplies) {
    // Two limits: 2 for the first interstitial and 4 afterwards. Presenting the network ad sets
    // the first-time flag; from a count of 1 the asks then reach 2, 3 and 4, and only the last is
    // due. Under the first limit the ask that reaches 2 would have been due already.
    setSettings(Json{{"interstitialAd", {{"displayCounter", 4}, {"firstDisplayCounterArticle", 2}}}});
    ads->created = ads->present = true;
    setClicks(2);
    screen->requestForAds();
    EXPECT_TRUE(screen->didDisplayAdFirstTime());
    setClicks(1);
    EXPECT_FALSE(screen->isAdsGetLoaded()) << "4 links now, not 2";
    EXPECT_FALSE(screen->isAdsGetLoaded());
    EXPECT_TRUE(screen->isAdsGetLoaded());
}

TEST_F(AdsTest, NoInterstitialOnTheSectionsPage) {
    setSettings(Json{{"interstitialAd", {{"adPage", "http://ads.example.org/page"}}}});
    auto sections = std::make_shared<TestScreen>("ZVSectionsViewController", "", ZVScreenKind::Sections);
    // A count of 7 is far past the three links that suffice on an ordinary screen with the same
    // settings, so the refusal comes from the kind of screen.
    setClicks(7);
    EXPECT_FALSE(sections->isAdsGetLoaded());
}

TEST_F(AdsTest, ARequestThatIsNoArticleIsNotKeptAndRestartsTheCount) {
    // Starting from 2 makes the restart visible: the refused request still brings the count to 0.
    setClicks(2);
    EXPECT_FALSE(screen->shouldLoadAdWithBackUpRequest(UrlRequest::withString("http://appsurl/imageviewer?index=1")));
    EXPECT_FALSE(screen->backUpWebRequest);
    EXPECT_EQ(clicks(), 0);
}

// ---- the interrupted navigation ------------------------------------------------------------------

// An article screen whose page is its main web view: the router asks about interstitials for the
// article links of its page.
class ArticleAdsTest : public AdsTest {
protected:
    // The article routes are installed before the page is shown and tapped. The page serves as the
    // screen's main web view and has the screen as its delegate, so a simulated tap reaches the
    // screen's own decision.
    void SetUp() override {
        AdsTest::SetUp();
        routeArticles();
        article = std::make_shared<CommandScreen>("ArticleScreen", kArticle, ZVScreenKind::Article);
        nav->pushViewController(article, false);
        article->view();
        article->webView = article->page;
        article->page->setDelegate(article.get());
        showArticlePage();
    }
    void TearDown() override {
        // The page was given the screen as a plain pointer; it is detached before the base class
        // takes the rest down.
        article->page->setDelegate(nullptr);
        AdsTest::TearDown();
    }
    void showArticlePage() {
        article->page->loadHTMLString("<html><body>article</body></html>", platform::Url());
        loop->drain();
        // Forgets the load of the page itself, so that a test sees only what its taps cause.
        article->page->clearHistory();
    }
    // False means that the page does not load the link itself. That holds for an interrupted tap
    // and for one routed to its article alike, so tests tell the two apart by programLoadsOf and
    // the recorded calls.
    bool tap(const std::string& url) { return article->page->simulatePageLoad(url, platform::NavigationType::LinkClicked); }
    // The program's loads of `url` into the page, and whether the router let each go.
    std::vector<bool> programLoadsOf(const std::string& url) const {
        std::vector<bool> out;
        const auto& history = article->page->loadHistory();
        // A program load is a Request record and the router's answer is the next Navigation record
        // after it. A Request for the URL followed by a refused Navigation gives {false}; a load
        // without a decision yet adds nothing, so an empty result can also mean that the load is
        // still undecided.
        for (size_t i = 0; i < history.size(); ++i) {
            if (history[i].kind != platform::WebView::LoadRecord::Kind::Request || history[i].request.url.absoluteString() != url)
                continue;
            // The decision that follows the load call.
            for (size_t j = i + 1; j < history.size(); ++j) {
                if (history[j].kind != platform::WebView::LoadRecord::Kind::Navigation) continue;
                out.push_back(history[j].allowed);
                break;
            }
        }
        return out;
    }
    std::shared_ptr<CommandScreen> article;
};

TEST_F(ArticleAdsTest, WithNoAdShownTheInterruptedArticleGoesOnAtOnceAndIsNotAskedAgain) {
    setSettings(Json{{"interstitialAd", {{"adPage", "http://ads.example.org/page"}, {"firstDisplayCounterArticle", 3}}}});
    const std::string next = "http://127.0.0.1:8089/6.0/article/40374/201/5002";
    platform::LogCapture log;
    EXPECT_FALSE(tap(next));
    EXPECT_FALSE(tap(next));
    loop->drain();
    EXPECT_EQ(clicks(), 2);
    EXPECT_TRUE(programLoadsOf(next).empty()) << "the first two taps were not interrupted";
    // The third tap is interrupted: no ad shows, so the kept request loads on the next turn and
    // goes through the router to its article without being asked about ads again.
    EXPECT_FALSE(tap(next));
    // Each tap refreshes the interstitial first, and on the third the ad is presented after that
    // refresh. The settings have no "adMob", so no banner call appears, and the section before the
    // slash is empty here.
    EXPECT_EQ(ads->calls, (std::vector<std::string>{"interstitial:/article", "interstitial:/article", "interstitial:/article",
                                                    "present:2"}));
    EXPECT_TRUE(programLoadsOf(next).empty()) << "not while the page's question is answered";
    loop->drain();
    EXPECT_EQ(programLoadsOf(next), std::vector<bool>{false}) << "taken by the article row";
    EXPECT_TRUE(log.contains("[ADS] no ad shown; the navigation goes on"));
    EXPECT_TRUE(log.contains("The Ads Get Dismissed"));
    EXPECT_FALSE(article->backUpWebRequest);
    EXPECT_FALSE(article->mResumedAdRequest);
    // The interruption reset the count, and the resumed load has not been counted as a further
    // link.
    EXPECT_EQ(clicks(), 0);
}

TEST_F(ArticleAdsTest, AShownInterstitialKeepsTheNavigationUntilItIsDismissed) {
    // With a display counter of 1 the very first tap is due. Unlike in the test above the ad does
    // show, so draining the loop must not start the kept request.
    setSettings(Json{{"interstitialAd", {{"adPage", "http://ads.example.org/page"}, {"displayCounter", 1}}}});
    ads->shows = true;
    const std::string next = "http://127.0.0.1:8089/6.0/article/40374/201/5002";
    EXPECT_FALSE(tap(next));
    loop->drain();
    ASSERT_TRUE(article->backUpWebRequest);
    EXPECT_TRUE(programLoadsOf(next).empty());
    // Stands in for the user closing the ad. The kept request is loaded once the loop has run, and
    // is then given up.
    article->willDismissTheAds();
    loop->drain();
    EXPECT_TRUE(article->isAdNowGetDismissed);
    EXPECT_EQ(programLoadsOf(next), std::vector<bool>{false});
    EXPECT_FALSE(article->backUpWebRequest);
}

TEST_F(ArticleAdsTest, WithoutInterstitialSettingsNoTapIsInterrupted) {
    setSettings(Json::object());
    // Four taps go past the third, where an own ad page without counters would be due. The empty
    // record shows that neither an ad nor a refresh was asked for.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(tap("http://127.0.0.1:8089/6.0/article/40374/201/5002"));
    loop->drain();
    EXPECT_TRUE(ads->calls.empty());
    EXPECT_FALSE(article->backUpWebRequest);
}

// ---- banner and interstitial refresh per page ----------------------------------------------------------

TEST_F(AdsTest, TheRefreshNamesTheSectionAndTheKindOfPage) {
    // "Ports" (203) sits inside "World" (201), so the cases with 203 show that subcategories are
    // searched too and that the inner title is the one used.
    ZVDataSourceManager::sharedInstance().setDataSource(Json::array(
        {{{"cid", "201"}, {"category_title", "World"}, {"subcats", Json::array({{{"cid", "203"}, {"category_title", "Ports"}}})}}}));
    struct Case {
        const char* url;
        std::string section, type;
    };
    // The category comes from different places: before the article's number, at the end of a
    // categories path, or from the "category" parameter. The last URL has none of these, and the
    // refresh is still asked for, with an empty section and type ("banner:/").
    const Case cases[] = {
        {"http://127.0.0.1:8089/6.0/article/40374/201/5001", "World", "article"},
        {"http://127.0.0.1:8089/6.0/article/40374/203/5009?tmpl=story", "Ports", "article"},
        {"http://127.0.0.1:8089/6.0/php_json/categories/40374/203", "Ports", "index"},
        {"http://appsurl/imageviewer?category=201&index=1", "World", "gallery"},
        {"http://127.0.0.1:8089/6.0/about/777", "", ""},
    };
    // Empty objects are enough: it is the presence of each setting that turns its refresh on.
    setSettings(Json{{"adMob", Json::object()}, {"interstitialAd", Json::object()}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ads->calls.clear();
        screen->refreshFooterAndInterstitialAdsFor(UrlRequest::withString(c.url));
        const std::string params = c.section + "/" + c.type;
        EXPECT_EQ(ads->calls, (std::vector<std::string>{"banner:" + params, "interstitial:" + params}));
    }
    // Neither banner nor interstitial settings: nothing is asked.
    setSettings(Json::object());
    ads->calls.clear();
    screen->refreshFooterAndInterstitialAdsFor(UrlRequest::withString(cases[0].url));
    EXPECT_TRUE(ads->calls.empty());
    EXPECT_FALSE(ZVViewController::getCategoryIdForAllRequest(UrlRequest::withString("http://example.org/a/b")));
    EXPECT_FALSE(screen->getAdSectionForCategoryId(std::nullopt));
}

TEST_F(AdsTest, TheDefaultInterstitialPageIsOnTheContentServerAndMarksPhones) {
    const std::optional<std::string> tablet = screen->getDefaultAdPageForZelvoInterstitial();
    ASSERT_TRUE(tablet);
    EXPECT_EQ(*tablet, "http://127.0.0.1:8089/4.0/article/40374/1/1?tmpl=interstitial_ad.html");
    // The device kind belongs to the shared application, so the tablet's address is read before it
    // changes. The phone's mark is joined with "&" because the address already has a query.
    platform::Application::shared().setDeviceKind(platform::DeviceKind::Phone);
    EXPECT_EQ(screen->getDefaultAdPageForZelvoInterstitial().value_or(""),
              "http://127.0.0.1:8089/4.0/article/40374/1/1?tmpl=interstitial_ad.html&dev=smartphone");
}

TEST_F(AdsTest, TheInertControllerAnswersNoAdAndTheCallersTakeTheirNoAdPath) {
    // Clearing the shared instance brings back the inert controller; the recorder in `ads` is no
    // longer asked.
    ZVAdsController::setSharedInstance(nullptr);
    ZVAdsController& inert = ZVAdsController::sharedInstance();
    // Making and presenting come before the questions, so the answers show that neither call has
    // an effect on types 0 to 3.
    for (int type = 0; type < 4; ++type) {
        inert.createAdOfType(type);
        inert.presentAdOfType(type, screen.get());
        EXPECT_FALSE(inert.isAdsGetCreatedForType(type));
        EXPECT_FALSE(inert.isAdsPresentForType(type));
    }
    EXPECT_FALSE(inert.isAdPresent);
    EXPECT_FALSE(inert.isBannerAdPresent());
    EXPECT_EQ(inert.getBannerAdHeight(), 0.0f);
    // A network interstitial never comes, so every link goes through while the count grows.
    setSettings(Json{{"interstitialAd", {{"displayCounter", 1}}}});
    // The limit of 1 is reached by the first link, but no ad is ever there. Nothing is presented,
    // so nothing resets the count and five links leave it at 5.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(interrupts());
    EXPECT_EQ(clicks(), 5);
}

// ---- the sponsor page -------------------------------------------------------------------------------

TEST_F(AdsTest, TheSponsorLinkIsTheWholeLinkValueUnescapedOnce) {
    const std::string base = "http://127.0.0.1:8089/6.0/apps/40374/images/sponsor_large.png";
    // The value runs from "link=" to the end of the URL, so "&from=gazette" stays part of it.
    // Unescaping happens once: "%253A" becomes "%3A", not ":". A name that merely ends in "link",
    // such as "backlink", does not count, and an empty value is the same as none.
    const struct {
        std::string url;
        std::optional<std::string> link;
    } cases[] = {
        {base + "?link=https://sponsor.example.org/", "https://sponsor.example.org/"},
        {base + "?link=https://sponsor.example.org/offer?id=7&from=gazette", "https://sponsor.example.org/offer?id=7&from=gazette"},
        {base + "?link=https%3A%2F%2Fsponsor.example.org%2Foffer%3Fid%3D7", "https://sponsor.example.org/offer?id=7"},
        {base + "?link=https%253A%252F%252Fx.example", "https%3A%2F%2Fx.example"},
        {base + "?size=large&link=http://sponsor.example.org/", "http://sponsor.example.org/"},
        {base + "?backlink=http://elsewhere.example/", std::nullopt},
        {base + "?link=", std::nullopt},
        {base, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto request = UrlRequest::withString(c.url);
        // The image path alone makes it a sponsor page; the rows without a usable link pass this
        // check as well.
        EXPECT_TRUE(ZVViewController::isSponserPageURLRequest(request));
        EXPECT_EQ(ZVViewController::getSponserPageURLFromRequest(request), c.link);
    }
    EXPECT_FALSE(ZVViewController::isSponserPageURLRequest(UrlRequest::withString(kArticle)));
}

// A sponsor screen standing in for the engagement one: it notes its hooks.
class SponsorStandIn : public TestScreen {
public:
    SponsorStandIn() : TestScreen("SponsorStandIn", "", ZVScreenKind::Sponsor) {}
    // A missing link is noted as "-", which keeps it apart from an empty one.
    void loadSponserImageViewWithURLString(const std::optional<std::string>& link) override {
        calls.push_back("image:" + link.value_or("-"));
    }
    void showSponserCloseButton() override { calls.push_back("closeButton"); }
    std::vector<std::string> calls;
};

TEST_F(AdsTest, TheSponsorScreenIsHeldWhileItIsSetUpAndOnlyOneAtATime) {
    std::shared_ptr<SponsorStandIn> made;
    // The maker runs in the middle of the screen's set-up. Its check shows that the manager holds
    // no sponsor screen yet at that moment.
    ZVScreenFactory::setMakerForTesting(ZVScreenKind::Sponsor, [&] {
        made = std::make_shared<SponsorStandIn>();
        EXPECT_FALSE(ZVDataSourceManager::sharedInstance().sponserPageController());
        return made;
    });
    const auto request = UrlRequest::withString("http://127.0.0.1:8089/6.0//apps/40374/images/sponsor_large.png?link=https://sponsor.example.org/");
    // One is being set up already: nothing happens.
    auto busy = std::make_shared<SponsorStandIn>();
    // The held screen acts as a lock: while one is there, the request neither calls the maker nor
    // pushes anything. Setting it to null below opens the way for the second attempt.
    ZVDataSourceManager::sharedInstance().setSponserPageController(busy);
    screen->loadSponserImagePageForRequest(request);
    EXPECT_FALSE(made);
    ZVDataSourceManager::sharedInstance().setSponserPageController(nullptr);

    screen->loadSponserImagePageForRequest(request);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->calls, std::vector<std::string>{"image:https://sponsor.example.org/"});
    EXPECT_EQ(nav->topViewController(), made.get());
    // The manager lets go of the screen once it is pushed; the navigation stack has it on top, and
    // a later request is not blocked.
    EXPECT_FALSE(ZVDataSourceManager::sharedInstance().sponserPageController());
}

TEST_F(AdsTest, TheSponsorViewExpandsToTheScreenAndCollapsesToItsCentre) {
    screen->view().setFrame(platform::Rect(0, 0, 768, 1024));
    auto sponsor = std::make_shared<SponsorStandIn>();
    // The manager's sponsor screen is the one told to show its close button when the view has
    // expanded, so it has to be held before the animation starts.
    ZVDataSourceManager::sharedInstance().setSponserPageController(sponsor);
    auto shown = std::make_shared<platform::View>(platform::Rect(10, 10, 20, 20));
    screen->view().addSubview(shown);
    screen->expandViewWithAnimation(shown);
    loop->advance(0.5);
    loop->drain();
    EXPECT_EQ(shown->frame(), platform::Rect(0, 0, 768, 1024));
    EXPECT_EQ(sponsor->calls, std::vector<std::string>{"closeButton"});

    screen->collapseViewWithAnimation(shown);
    loop->advance(0.5);
    loop->drain();
    // The centre of 768 by 1024 is (384, 512), and the view shrinks to nothing there. Afterwards
    // it has left its parent view and the manager holds no sponsor screen.
    EXPECT_EQ(shown->frame(), platform::Rect(384, 512, 0, 0));
    EXPECT_FALSE(shown->superview());
    EXPECT_FALSE(ZVDataSourceManager::sharedInstance().sponserPageController());
}

}  // namespace
