// The article screen's extras: ad entries interleaved into its list at the settings' counts and
// told apart by `isAdIndex`, the article-view event of the article left (with and without the
// analytics setting, shaped by the page's event set, for custom content), the page counter, and
// native pages that report "finished".

#include <algorithm>

#include "article_fixture.h"

#include "core/ZVAppSettingsManager.h"
#include "documents/ZLCustomContentManager.h"
#include "engagement/AnalyticsServiceClients.h"
#include "networking/ZVDataSource.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/Reachability.h"
#include "platform/ui/Application.h"
#include "screens/ZLNativeUIView.h"
#include "screens/ZVPageCountView.h"

#include <mutex>

namespace {

using Json = platform::Json;

// The list "1" … "n" of category 7.
Json articles(int n) {
    // Ids are text and start at 1, so index i holds id i + 1: articles(10) ends with "10" at index
    // 9. Starting from an array keeps articles(0) an empty list instead of null.
    Json list = Json::array();
    for (int i = 1; i <= n; ++i)
        list.push_back(Json{{"item_id", std::to_string(i)}, {"category_id", "7"}, {"item_title", "t" + std::to_string(i)},
                            {"category_title", "Harbour"}, {"article_tmpl", "story.html"}});
    return list;
}

// The list as "1,2,ad,3": ad-page entries are "ad", every other entry its item id.
std::string layout(const Json& list) {
    std::string out;
    for (const Json& entry : list) {
        if (!out.empty()) out += ",";
        // The mere presence of the key decides, whatever its value. An article's entry used as an
        // ad has no such key and would show as its id, which is why the test of chosen articles
        // builds its own id string.
        out += entry.contains("isAdPage") ? "ad" : platform::textForKey(entry, "item_id");
    }
    return out;
}

// Keeps the tracked events for the tests to read. Events arrive from the sender's threads while
// the test thread collects them, so add() and take() both go through the mutex.
class RecordingOmniture : public OmnitureClient {
public:
    struct Event {
        std::string name;
        Json params;
    };
    // Foreground and background tracking land in the same list, so a test sees that an event was
    // sent but not by which of the two calls.
    void trackAction(const std::string& name, const Json& data) override { add({name, data}); }
    void trackActionFromBackground(const std::string& name, const Json& data) override { add({name, data}); }
    std::vector<Event> take() {
        std::lock_guard lock(mutex_);
        // Hands over the list and leaves an empty one in a single step under the lock. An event is
        // therefore returned once, and the caller has to keep what it took.
        return std::exchange(events_, {});
    }

private:
    void add(Event e) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(e));
    }
    std::mutex mutex_;
    std::vector<Event> events_;
};

// A time stamp `seconds` ago, in the event's format.
std::string secondsAgo(double seconds) {
    // The format has no fraction of a second, so a time spent worked out from this stamp can come
    // out slightly above `seconds`. The tests allow for that with a range such as 100 to below
    // 103.
    return platform::formatDate(platform::currentTime() - seconds, "yyyy-MM-dd'T'HH:mm:ssZZZZZ", platform::kTimeZoneGMT);
}

// The event carries the time as text. std::stod throws on text that does not start with a number,
// so such a value fails the test instead of passing as 0.
double spent(const Json& params) { return std::stod(platform::textForKey(params, "ZelvoEventTimeSpent")); }

// Adds a forced WiFi connection and a recording analytics client to the article fixture. Tests act
// on a screen, then read the events through waitForEvents(), which drains the recorder into
// `events`.
class ArticleExtrasTest : public ArticleTest {
protected:
    void SetUp() override {
        ArticleTest::SetUp();
        // The screen's layout puts ads into its list only with a connection, so the tests must not
        // depend on the network of the machine they run on.
        platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
        omniture = std::make_shared<RecordingOmniture>();
        ZVAnalyticsClients::install(omniture, nullptr);
    }
    void TearDown() override {
        // The client is installed for the whole process, not for this fixture object. Taking it
        // out keeps events of later tests from reaching this test's recorder.
        ZVAnalyticsClients::install(nullptr, nullptr);
        ArticleTest::TearDown();
    }

    // Inline ads with these interstitial settings on top of `other` settings.
    static void inlineAds(Json interstitial, Json other = Json::object()) {
        // Both arguments are taken by value, so the caller's settings stay as they were. The
        // switch is set here whatever the caller passed, and an "interstitialAd" inside `other` is
        // replaced as a whole.
        interstitial["enableInline"] = "true";
        other["interstitialAd"] = std::move(interstitial);
        // A caller's own animation type wins; "2" is filled in when `other` names none.
        if (!other.contains("Article_AnimationType")) other["Article_AnimationType"] = "2";
        setSettings(other);
    }

    // The events the sender passed on so far (it sends off the main thread).
    std::vector<RecordingOmniture::Event> waitForEvents(size_t count) {
        loop->runUntil(
            [&] {
                auto more = omniture->take();
                // take() empties the recorder on every poll, so each batch is appended here;
                // otherwise an event seen in an early poll would be lost by the time the condition
                // holds.
                events.insert(events.end(), more.begin(), more.end());
                return events.size() >= count;
            },
            10);
        return events;
    }

    // Shared with the installed clients; the fixture keeps its own pointer to read the recorder.
    std::shared_ptr<RecordingOmniture> omniture;
    std::vector<RecordingOmniture::Event> events;
};

// ---- in-list ads ----------------------------------------------------------------------------------

TEST_F(ArticleExtrasTest, AdsStandBetweenTheArticlesAtTheCountersSeenFromTheOpenedArticle) {
    const std::string ad = "http://ads.example.org/inline.html";
    // The first case, traced: from the opened "6", forwards there is an ad after 6, then after 7,
    // 8, 9; backwards there is one before 6, then one before 5, 4, 3, which leaves 1 and 2 without
    // another. An id that is not in the list counts as standing before the first article, so its
    // first ad comes at the very front.
    struct Case {
        const char* what;
        std::string opened;
        Json first, every;  // null: not set
        std::string expected;
    } cases[] = {
        {"first 1, then every 3, both ways", "6", 1, 3, "1,2,ad,3,4,5,ad,6,ad,7,8,9,ad,10"},
        {"opened first: nothing before it", "1", 1, 3, "1,ad,2,3,4,ad,5,6,7,ad,8,9,10"},
        {"first 2 with 3 is 3 alone", "1", 2, 3, "1,2,3,ad,4,5,6,ad,7,8,9,ad,10"},
        {"3 alone", "1", nullptr, 3, "1,2,3,ad,4,5,6,ad,7,8,9,ad,10"},
        {"first 0 falls back to every", "1", 0, 3, "1,2,3,ad,4,5,6,ad,7,8,9,ad,10"},
        {"not in the list: all forwards", "99", 1, 3, "ad,1,2,3,ad,4,5,6,ad,7,8,9,ad,10"},
        {"a counter as text", "1", nullptr, "2", "1,2,ad,3,4,ad,5,6,ad,7,8,ad,9,10"},
        {"counters 0: no ads", "5", 0, 0, "1,2,3,4,5,6,7,8,9,10"},
        {"negative counters: no ads", "5", -1, -3, "1,2,3,4,5,6,7,8,9,10"},
        {"counters that are no numbers: no ads", "5", "soon", "often", "1,2,3,4,5,6,7,8,9,10"},
    };
    for (const auto& c : cases) {
        Json settings{{"adPage", ad}};
        // A null leaves the key out altogether, so "not set" is tested apart from an explicit 0.
        if (!c.first.is_null()) settings["firstDisplayCounterArticle"] = c.first;
        if (!c.every.is_null()) settings["displayCounter"] = c.every;
        inlineAds(settings);
        // Each case needs a fresh screen, because the call below changes the screen's own list and
        // a second run would count over ads already in it.
        auto screen = makeScreen(c.opened, articles(10));
        screen->addZelvoAdsToDataSource();
        const Json list = listOf(*screen);
        EXPECT_EQ(layout(list), c.expected) << c.what;
        for (size_t i = 0; i < list.size(); ++i) {
            // Checked at every position, so an article wrongly taken for an ad fails as surely as
            // an ad that is missed.
            EXPECT_EQ(screen->isAdIndex(static_cast<int32_t>(i)), list[i].contains("isAdPage")) << c.what << " at " << i;
            if (list[i].contains("isAdPage")) {
                // The whole entry is compared: a page ad has its URL and its mark and no item id,
                // so code reading the list cannot expect an id at every index.
                EXPECT_EQ(list[i], (Json{{"adURL", ad}, {"isAdPage", "YES"}})) << c.what;
            }
        }
        // One step outside either end has to answer false. With ten articles and no ads, that
        // means -1 and 10.
        EXPECT_FALSE(screen->isAdIndex(-1));
        EXPECT_FALSE(screen->isAdIndex(static_cast<int32_t>(list.size())));
        // The id is set when an article serves as the ad; these ads are plain pages.
        EXPECT_TRUE(screen->adItemId.empty());
    }
}

// Each half has a single reason for showing no ads. The first has a page and a counter but the
// switch off; the second has the switch and the counter but an empty page. An empty "adPage"
// differs from a missing one, which brings the default page.
TEST_F(ArticleExtrasTest, NoAdsWhenInlineAdsAreOffOrAnEmptyAdPageIsNamed) {
    setSettings(Json{{"interstitialAd", {{"enableInline", "false"}, {"adPage", "http://ads.example.org/"}, {"displayCounter", 1}}}});
    auto off = makeScreen("1", articles(4));
    off->addZelvoAdsToDataSource();
    EXPECT_EQ(layout(listOf(*off)), "1,2,3,4");

    inlineAds(Json{{"displayCounter", 1}, {"adPage", ""}});
    auto emptyPage = makeScreen("1", articles(4));
    emptyPage->addZelvoAdsToDataSource();
    EXPECT_EQ(layout(listOf(*emptyPage)), "1,2,3,4");
}

TEST_F(ArticleExtrasTest, WithoutAdPageTheDefaultInterstitialPageOfTheContentServerIsTheAd) {
    inlineAds(Json{{"displayCounter", 2}});
    auto unnamed = makeScreen("1", articles(4));
    // Asked of the same screen before the ads go in, so the entries can be compared with exactly
    // the page this screen would choose.
    const std::optional<std::string> page = unnamed->getDefaultAdPageForZelvoInterstitial();
    ASSERT_TRUE(page);
    EXPECT_NE(page->find("/4.0/article/"), std::string::npos) << *page;
    unnamed->addZelvoAdsToDataSource();
    const Json list = listOf(*unnamed);
    // The loop below skips everything that is no ad and would pass on a list without ads, so this
    // makes sure there is at least one.
    EXPECT_NE(layout(list).find("ad"), std::string::npos) << layout(list);
    for (const Json& entry : list) {
        if (!entry.contains("isAdPage")) continue;
        EXPECT_EQ(platform::textForKey(entry, "adURL"), *page);
    }
}

TEST_F(ArticleExtrasTest, AnArticleChosenAsAdIsCopiedAndEveryCopyOfItIsAnAd) {
    fillArticles(6, 6);
    // The ad page is the URL of article 3, which is also in the list; this makes the screen use
    // the article's entry as the ad instead of a page entry.
    inlineAds(Json{{"adPage", articleUrl("3")}, {"displayCounter", 2}});
    auto screen = makeScreen("1", modelList());
    screen->addZelvoAdsToDataSource();
    EXPECT_EQ(screen->adItemId, "3");
    const Json list = listOf(*screen);
    std::string ids;
    for (size_t i = 0; i < list.size(); ++i) {
        ids += (i ? "," : "") + platform::textForKey(list[i], "item_id");
        // The chosen article itself, where it stands in the list, is recognised too.
        EXPECT_EQ(screen->isAdIndex(static_cast<int32_t>(i)), platform::textForKey(list[i], "item_id") == "3") << i;
    }
    // With a count of 2, an entry for 3 goes in after 2 and another after 4, while the article
    // keeps its own place. So 3 stands at indexes 2, 3 and 5, and isAdIndex answers true for all
    // three because it goes by the id.
    EXPECT_EQ(ids, "1,2,3,3,4,3,5,6");
    EXPECT_EQ(list[3], modelList()[2]) << "a copy of the article entry";

    // An article URL whose article is not in its list falls back to an ad page of that URL.
    inlineAds(Json{{"adPage", articleUrl("42")}, {"displayCounter", 2}});
    // Article 42 is not among the six, so no id is kept and the list gets ordinary page entries at
    // the same places.
    auto missing = makeScreen("1", modelList());
    missing->addZelvoAdsToDataSource();
    EXPECT_TRUE(missing->adItemId.empty());
    EXPECT_EQ(layout(listOf(*missing)), "1,2,ad,3,4,ad,5,6");
    EXPECT_EQ(listOf(*missing)[2]["adURL"], articleUrl("42"));
}

TEST_F(ArticleExtrasTest, TheLayoutInterleavesOnlyWithAConnectionAndSwipesMeetTheAdPage) {
    fillArticles(5, 5);
    const std::string adPage = kBase + "ads/inline.html";
    inlineAds(Json{{"adPage", adPage}, {"firstDisplayCounterArticle", 1}, {"displayCounter", 2}});
    platform::Reachability::setForcedStatus(platform::NotReachable);
    auto offline = makeScreen("2", modelList(), false);
    // Asking for the view builds the screen, and its layout is what would add the ads. Without
    // this call the list would be unchanged for the wrong reason.
    offline->view();
    EXPECT_EQ(layout(listOf(*offline)), "1,2,3,4,5") << "no ads offline";

    platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
    auto screen = showArticle("2");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(layout(listOf(*screen)), "1,ad,2,ad,3,4,ad,5");
    // Article 2 was at index 1 of the plain list. The ad put in before it moves it to 2, and the
    // centre has to follow, or the screen would open on the ad.
    EXPECT_EQ(screen->mCenterIndex, 2) << "the opened article's place in the new list";
    // A move on: the ad page, which loads its URL after a blank page and then counts as
    // finished (it reports nothing itself), so the move does not wait for it.
    loop->advance(1);
    loop->drain();
    // From article 2 at index 2 the next entry is the ad at index 3, so a single move has to land
    // on it.
    screen->moveToNextArticle();
    loop->advance(1);
    loop->drain();
    EXPECT_EQ(screen->mCenterIndex, 3);
    ASSERT_NE(screen->currentArticleView(), nullptr);
    EXPECT_TRUE(screen->currentArticleView()->isAdPage);
    EXPECT_EQ(web(screen->currentArticleView()).request().url.absoluteString(), adPage);
    EXPECT_TRUE(screen->currentArticleView()->webPage()->isAppsURLFinishCalled);
}

// An ad slot whose ad does not come: the slot shows its blank page (not the page the re-used view
// showed before) while the ad loads, and when the page's time runs out the ad is given up as any
// page is: its load stops, the wheel goes, the slot says so and counts as finished.
TEST_F(ArticleExtrasTest, AnAdThatDoesNotComeInTimeIsGivenUpAndTheSlotSaysSo) {
    fillArticles(5, 5);
    const std::string adPage = kBase + "ads/hangs.html";
    inlineAds(Json{{"adPage", adPage}, {"firstDisplayCounterArticle", 1}, {"displayCounter", 2}});
    auto screen = showArticle("2");
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(layout(listOf(*screen)), "1,ad,2,ad,3,4,ad,5");
    ZVNewsArticleView* ad = screen->nextArticleView();
    // The neighbour prepared after article 2 is the ad at index 3. The test needs its web page, so
    // all three conditions are asserted before it is used.
    ASSERT_TRUE(ad && ad->isAdPage && ad->pageWebView());
    // The slot is built again, as the pager re-uses it, with an ad that does not come.
    auto& page = web(ad);
    // From here on a load stays pending until the test finishes it, which makes the moment between
    // the blank page and the ad visible.
    page.setFinishesLoadsAutomatically(false);
    screen->updateDataForViewAtIndex(*ad, 3);
    loop->drain();
    ASSERT_TRUE(page.hasPendingLoad());
    EXPECT_NE(page.request().url.absoluteString(), adPage) << "the blank page comes first";
    EXPECT_NE(page.pageHTML().find("background:white"), std::string::npos);
    // The end of the blank page is what starts the ad's load. The ad is then left pending on
    // purpose, so the time limit has something to run out on.
    page.finishPendingLoad();
    loop->drain();
    ASSERT_TRUE(page.hasPendingLoad());
    EXPECT_EQ(page.request().url.absoluteString(), adPage) << "then the ad, which hangs";
    // The blank page has finished by now, but that must not count as the slot's finish, or the
    // time limit would have nothing left to give up.
    EXPECT_FALSE(ad->webPage()->isAppsURLFinishCalled);

    // Taken from the settings instead of a fixed number, plus one second to be past the limit and
    // not just at it.
    loop->advance(ZVAppSettingsManager::sharedInstance().getAppurlFinishTimeoutInSec() + 1);
    loop->drain();
    EXPECT_NE(page.pageHTML().find("The advertisement did not load"), std::string::npos) << page.pageHTML();
    EXPECT_TRUE(ad->webPage()->isAppsURLFinishCalled) << "the reader drags on";
    // The slot may have no wheel at all, which is as good as a hidden one.
    if (ad->imageView) {
        EXPECT_TRUE(ad->imageView->isHidden()) << "no wheel";
    }
}

// ---- article analytics ----------------------------------------------------------------------------

TEST_F(ArticleExtrasTest, WithoutTheAnalyticsSettingTheEventHoldsOnlyTheCommonParametersAndIds) {
    fillArticles(3, 3);
    auto screen = showArticle("2");
    ASSERT_NE(screen, nullptr);
    // No article and no start are given, so the event falls back to the screen's current article,
    // here "2".
    screen->sendArticleAnalytics(std::nullopt, std::nullopt);
    const auto sent = waitForEvents(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "ZelvoArticleDisplay");
    EXPECT_EQ(sent[0].params["ZelvoEventArticleId"], "2");
    EXPECT_EQ(sent[0].params["ZelvoEventCategoryId"], "7");
    // These parameters depend on the "analytics" setting, which this test leaves unset; the next
    // test turns it on and finds them.
    for (const char* key : {"ZelvoEventStartTime", "ZelvoEventTimeSpent", "ZelvoEventArticleTitle", "ZelvoEventTemplateName"})
        EXPECT_FALSE(sent[0].params.contains(key)) << key;
}

TEST_F(ArticleExtrasTest, TheEventIsTimedFromTheStartGivenOrTheScreensAndCarriesTitlesAndTemplate) {
    fillArticles(3, 3);
    // An empty object is enough: the presence of the setting turns on the times, titles and
    // template name.
    setSettings(Json{{"Article_AnimationType", "2"}, {"analytics", Json::object()}});
    auto screen = showArticle("2");
    ASSERT_NE(screen, nullptr);
    // The screen's start is 50 seconds back and the left article's 100, far enough apart for the
    // time spent to show which start was used.
    const std::string screenStart = secondsAgo(50);
    screen->setStartTimeString(screenStart);

    // The pager's article left, timed from its own start.
    screen->sendArticleAnalyticsWithTime(modelList()[0], secondsAgo(100));
    // The screen going: its current article, timed from the screen's start.
    screen->viewDidDisappear(false);
    const auto sent = waitForEvents(2);
    ASSERT_EQ(sent.size(), 2u);
    // Both events leave on a concurrent queue: they may arrive in either order.
    const bool leftFirst = sent[0].params["ZelvoEventArticleId"] == "1";
    // Picked by article id and not by position, so the checks hold in whichever order the two
    // events arrive.
    const Json& left = sent[leftFirst ? 0 : 1].params;
    EXPECT_EQ(left["ZelvoEventArticleId"], "1");
    EXPECT_EQ(left["ZelvoEventArticleTitle"], "t1");
    EXPECT_EQ(left["ZelvoEventStartTime"], screenStart) << "always the screen's start";
    // The two time values have different sources: the start time reported is the screen's, 50
    // seconds ago, while the time spent runs from the start passed in and so is at least 100.
    EXPECT_GE(spent(left), 100);
    EXPECT_LT(spent(left), 103);
    EXPECT_EQ(left["ZelvoEventTemplateName"], "story.html");
    const Json& gone = sent[leftFirst ? 1 : 0].params;
    EXPECT_EQ(gone["ZelvoEventArticleId"], "2");
    EXPECT_GE(spent(gone), 50);
    EXPECT_LT(spent(gone), 53);
    EXPECT_FALSE(gone.contains("ZelvoEventCategoryTitle")) << "the fixture's articles have none";
}

TEST_F(ArticleExtrasTest, ThePagesEventSetAddsParametersAndCanTurnTheViewIntoACustomEvent) {
    fillArticles(3, 3);
    setSettings(Json{{"Article_AnimationType", "2"}, {"analytics", Json::object()}});
    auto screen = showArticle("2");
    ASSERT_NE(screen, nullptr);
    // The event set lives in this shared object, not in the screen, so what one event leaves in it
    // shapes the next.
    auto& facade = ZVDataSource::sharedInstance();
    // The order of the keys matters, as the event is built by walking them. The last key stands
    // behind the custom one to show that the walk does not get that far.
    const Json keys = Json::array({"default.ZelvoArticleDisplay", "custom.ZelvoStoryRead", "default.ZelvoArticleDisplay2"});
    const Json values{
        {"default.ZelvoArticleDisplay",
         {{"headline", "default.ZelvoEventArticleTitle"}, {"section", "default.ZelvoEventCategoryTitle"}, {"custom.edition", "winter"}}},
        {"custom.ZelvoStoryRead", {{"reader", "regular"}}},
        {"default.ZelvoArticleDisplay2", {{"late", "never"}}},
    };
    facade.keysArray = keys;
    facade.valuesDict = values;

    std::optional<std::string> custom;
    // A value naming a default parameter is replaced by that parameter, so "headline" becomes
    // "t2"; other values, such as "winter", are taken as they are. A "custom." in front of a
    // parameter's key is dropped, which turns "custom.edition" into "edition".
    const Json event = screen->createArticleEventDict(std::nullopt, std::nullopt, &custom);
    EXPECT_EQ(custom, "custom.ZelvoStoryRead");
    EXPECT_EQ(event["headline"], "t2");
    // A reference to a parameter the event lacks adds nothing, not even an empty text.
    EXPECT_FALSE(event.contains("section")) << "the article has no category title";
    EXPECT_EQ(event["edition"], "winter");
    EXPECT_FALSE(event.contains("custom.edition"));
    EXPECT_EQ(event["reader"], "regular");
    EXPECT_FALSE(event.contains("late")) << "the walk ends at the custom key";
    EXPECT_EQ(facade.keysArray, keys) << "the set stays for the next event";

    screen->sendArticleAnalytics(std::nullopt, std::nullopt);
    auto sent = waitForEvents(1);
    ASSERT_EQ(sent.size(), 1u);
    // The event name keeps its "custom." prefix, unlike the parameter keys. The set was still in
    // place after the direct call above, so this second event is a custom one as well.
    EXPECT_EQ(sent[0].name, "custom.ZelvoStoryRead");

    // A set of article-view keys only: applied, then cleared.
    facade.keysArray = Json::array({"default.ZelvoArticleDisplay"});
    facade.valuesDict = Json{{"default.ZelvoArticleDisplay", {{"headline", "default.ZelvoEventArticleTitle"}}}};
    // `custom` still holds the name from the first call, so the check below also proves that the
    // call resets it when the set has no custom key.
    const Json plain = screen->createArticleEventDict(modelList()[2], std::nullopt, &custom);
    EXPECT_FALSE(custom);
    EXPECT_EQ(plain["headline"], "t3");
    // Unlike the set with a custom key, this one is used up by a single event. Null and an empty
    // array both count as cleared.
    EXPECT_TRUE(facade.keysArray.empty() || facade.keysArray.is_null());
}

TEST_F(ArticleExtrasTest, ACustomContentPresentationIsReportedAsAPresentationView) {
    fillArticles(3, 3);
    setSettings(Json{{"Article_AnimationType", "2"}, {"analytics", Json::object()}});
    // The entry's key is the id that the article request names below. It has to be saved and the
    // dictionary set up before the article opens, so that the screen can find the presentation's
    // name and id.
    ASSERT_TRUE(ZLCustomContentManager::sharedManager().saveContent(Json{{"bit-9", {{"name", "Winter deck"}, {"id", "77"}}}}));
    ZLCustomContentManager::sharedManager().initContentDictionary();
    auto screen = showArticle("2", "?customContentId=bit-9");
    ASSERT_NE(screen, nullptr);
    screen->sendArticleAnalytics(std::nullopt, std::nullopt);
    const auto sent = waitForEvents(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "ZelvoPresentationView");
    // The id reported here is the key of the content entry, while the "77" inside the entry goes
    // out as the presentation id.
    EXPECT_EQ(sent[0].params["ZelvoEventBitlyID"], "bit-9");
    EXPECT_EQ(sent[0].params["ZelvoEventPresentationTitle"], "Winter deck");
    EXPECT_EQ(sent[0].params["ZelvoEventPresentationId"], "77");
    EXPECT_EQ(sent[0].params["ZelvoEventArticleId"], "2") << "the request's article";
}

// ---- page counter ---------------------------------------------------------------------------------

TEST_F(ArticleExtrasTest, ThePageCounterShowsPageOfTotalWithTheSettingsLook) {
    // The page given is counted from 0 and shown from 1: updatePageCount(0, 12) gives "1 of 12".
    // The texts in the last case show that a start style without an end style is ignored, and its
    // size "x", being no number, falls back to 16.
    struct Case {
        const char* what;
        Json info;
        std::string first, second;
        std::string font;
        double size;
    } cases[] = {
        {"plain", Json{{"width", 90}}, "1 of 12", "5 of 12", "Futura", 16},
        {"start and end styles", Json{{"width", 90}, {"customSettings", {{"color", "#ff0000"}, {"size", "20"}, {"font", "Georgia"},
                                                                          {"startStyle", "Page "}, {"endStyle", "."}}}},
         "Page 1 of 12.", "Page 5 of 12.", "Georgia", 20},
        {"only a start style", Json{{"width", 90}, {"customSettings", {{"startStyle", "Page "}, {"size", "x"}}}}, "1 of 12", "5 of 12", "", 16},
    };
    for (const auto& c : cases) {
        // The look comes from the settings, so they are set before the counter is built.
        setSettings(Json{{"pageCountInfo", c.info}});
        ZVPageCountView counter(platform::Rect(10, 10, 90, 30));
        counter.updatePageCount(0, 12);
        EXPECT_EQ(counter.text(), c.first) << c.what;
        EXPECT_EQ(counter.selectedPage, "1");
        EXPECT_EQ(counter.totalCount, "12");
        // Without a total the earlier one stays: index 4 gives "5 of 12".
        counter.updatePageCount(4);
        EXPECT_EQ(counter.text(), c.second) << c.what;
        EXPECT_EQ(counter.pageCountLabel->font().name, c.font) << c.what;
        EXPECT_EQ(counter.pageCountLabel->font().pointSize, c.size) << c.what;
        // The label is inset by 5 at each side and by 4 above and below: 90 - 10 = 80 wide and 30
        // - 8 = 22 high. Its origin is relative to the counter, so the counter's own 10, 10 does
        // not show.
        EXPECT_EQ(counter.pageCountLabel->frame(), platform::Rect(5, 4, 80, 22));
        // The counter takes no touches, so it cannot catch a drag meant for the page.
        EXPECT_FALSE(counter.isUserInteractionEnabled());
    }
    setSettings(Json{{"pageCountInfo", {{"customSettings", {{"color", "#ff0000"}}}}}});
    ZVPageCountView red;
    EXPECT_EQ(red.pageCountLabel->textColor(), platform::Color::rgba(1, 0, 0, 1));
    // With no width to start from, the inset of 5 at each side would give -10; the label stops at
    // 0.
    EXPECT_EQ(red.pageCountLabel->frame().size.width, 0) << "no width: an empty label, not a negative one";
}

// ---- native pages ---------------------------------------------------------------------------------

TEST_F(ArticleExtrasTest, ANativePageAnswersLikeAWebPageAndReportsFinishedAgainAfterARotation) {
    auto page = std::make_shared<ZLPlainNativePageView>(platform::Rect(0, 0, 400, 600));
    EXPECT_TRUE(page->isLoading());
    // A native page runs no script; the text passed in comes straight back, so callers written for
    // a web page still get an answer.
    EXPECT_EQ(page->stringByEvaluatingJavaScriptFromString("oTmpl.go(1)"), "oTmpl.go(1)");
    EXPECT_EQ(page->baseUrlStr(), kBase);
    EXPECT_TRUE(page->getContextForNativeView().is_null());
    page->refreshView();  // no delegate: nothing to report to, nothing breaks

    // Records what the page asks and reports. Each request is kept as its URL, a space and the
    // number of its navigation type.
    struct Delegate : ZLNativeUIViewDelegate {
        bool handlesWebViewRequests() const override { return true; }
        bool shouldStartLoad(ZLNativeUIView&, const platform::UrlRequest& request, platform::NavigationType type) override {
            loads.push_back(request.url.absoluteString() + " " + std::to_string(static_cast<int>(type)));
            // Refusing the request does not hold back the finish: after one refresh the delegate
            // has both the refused load and one finish report.
            return false;
        }
        void didFinishLoad(ZLNativeUIView&) override { ++finished; }
        std::vector<std::string> loads;
        int finished = 0;
    };
    auto shared = std::make_shared<ZLPlainNativePageView>(platform::Rect(0, 0, 400, 600));
    Delegate delegate;
    // The page gets a plain pointer, so the delegate has to live as long as the page may report to
    // it. The test drops the page further down, before the delegate goes out of scope.
    shared->setPageDelegate(&delegate);
    shared->setJsonDict(Json{{"item_title", "Tides &amp; <b>times</b>"}, {"item_description", "<p>High water at noon.</p><p>Low at six.</p>"}});
    shared->refreshView();
    // Tags are removed and entities decoded, and in the text below the end of a paragraph becomes
    // a blank line.
    EXPECT_EQ(shared->titleLabel()->text(), "Tides & times");
    EXPECT_EQ(shared->textLabel()->text(), "High water at noon.\n\nLow at six.") << "HTML shows as its words";
    EXPECT_EQ(delegate.loads, std::vector<std::string>{"http://appsurl/finished 5"});
    EXPECT_EQ(delegate.finished, 1);

    shared->photoViewerUrl = platform::Url("http://appsurl/imageviewer##http://x/a.jpg");
    // The photo viewer goes through the same request to the delegate as a link in a web page
    // would, so whoever handles web requests needs no separate path for native pages.
    shared->openPhotoViewer();
    EXPECT_EQ(delegate.loads.back(), "http://appsurl/imageviewer##http://x/a.jpg 5");

    // A rotation refreshes a quarter of a second later.
    platform::NotificationCenter::defaultCenter().post(platform::kDeviceOrientationDidChangeNotification);
    // The delay is 0.25 seconds: at 0.2 nothing may have happened yet, and after another 0.1 the
    // refresh has run once.
    loop->advance(0.2);
    EXPECT_EQ(delegate.finished, 1);
    loop->advance(0.1);
    EXPECT_EQ(delegate.finished, 2);
    // Once the page is gone, a rotation reaches nothing.
    const size_t observers = platform::NotificationCenter::defaultCenter().observerCount();
    shared.reset();
    // Exactly one observer less: destroying the page ends its own registration. The posting that
    // follows would otherwise call into a page that no longer exists.
    EXPECT_EQ(platform::NotificationCenter::defaultCenter().observerCount(), observers - 1);
    platform::NotificationCenter::defaultCenter().post(platform::kDeviceOrientationDidChangeNotification);
    loop->advance(1);
    EXPECT_EQ(delegate.finished, 2);
}

// The plain native page lies between the toolbars its template says they cover, as the native
// text page does: its title begins below the top one, its end above the bottom one.
TEST_F(ArticleExtrasTest, APlainNativePageBeginsBelowWhatItsToolbarsCover) {
    // The page has a margin of 20 of its own, to which the insets are added: 20 + 52 = 72 above
    // and 20 + 50 = 70 below. A missing, negative or non-numeric inset counts as 0 and leaves the
    // 20.
    const struct {
        std::string nativeSettings;
        double titleTop;
        double spaceBelowText;
    } cases[] = {
        {R"({"enabled":"true","class":"ZLPlainNativePageView","insetTop":52,"insetBottom":50})", 72, 70},
        {R"({"enabled":"true","class":"ZLPlainNativePageView"})", 20, 20},
        {R"({"enabled":"true","class":"ZLPlainNativePageView","insetTop":-4,"insetBottom":"a"})", 20, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nativeSettings);
        auto page = std::make_shared<ZLPlainNativePageView>(platform::Rect(0, 0, 400, 600));
        // The settings are read out of the template's registerSettings call, where they stand as
        // JSON inside a single-quoted script string. A case's settings therefore must not contain
        // a single quote.
        page->templateString = "<html><head><script>oIP.registerSettings('{\"nativeUI\":" + c.nativeSettings +
                               "}');</script></head><body></body></html>";
        page->setJsonDict(Json{{"item_title", "Tides"}, {"item_description", "High water at noon."}});
        page->refreshView();
        EXPECT_EQ(page->titleLabel()->frame().origin.y, c.titleTop);
        // The space is measured from the end of the scrollable content and not of the frame, so it
        // is what a reader sees below the text after scrolling all the way down.
        EXPECT_EQ(page->contentSize().height - page->textLabel()->frame().maxY(), c.spaceBelowText);
    }
}

TEST_F(ArticleExtrasTest, AnArticleTemplateNamingANativeClassOpensTheArticleAsANativePage) {
    fillArticles(3, 3);
    const std::string native =
        "<html><head><script>oIP.registerSettings('{\"nativeUI\":{\"enabled\":\"true\",\"class\":\"ZLPlainNativePageView\"}}');"
        "</script></head><body>{jsonStr}</body></html>";
    auto& model = ZVDataSourceManager::sharedInstance();
    // Stored under the name the fixture's articles give as their template, so opening any of them
    // meets the native settings.
    model.setTemplateToDataSource(native, 3, std::string("story.html"));
    openArticle("2");
    // Its page reported at once: the opener has pushed it already.
    auto* screen = dynamic_cast<ZVArticleViewController*>(nav->topViewController());
    ASSERT_NE(screen, nullptr);
    ZVNewsArticleView* page = screen->currentArticleView();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isViewNative());
    // The cast checks that the class named in the template was really the one created, not just
    // that the page is native.
    auto* plain = dynamic_cast<ZLPlainNativePageView*>(page->nativeUIView());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->titleLabel()->text(), "t2");
    EXPECT_TRUE(plain->isAppsURLFinishCalled);

    // An unregistered class: the web page, and nothing breaks.
    const std::string unknown =
        "<html><head><script>oIP.registerSettings('{\"nativeUI\":{\"enabled\":\"true\",\"class\":\"NoSuchPage\"}}');"
        "</script></head><body>{jsonStr}</body></html>";
    model.setTemplateToDataSource(unknown, 3, std::string("story.html"));
    // Back to the opener without animation, so the next article is opened from the same starting
    // point as the first.
    nav->popToViewController(opener.get(), false);
    auto other = openArticle("3");
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other->currentArticleView(), nullptr);
    // A class name that cannot be resolved leaves the slot with its web view, so a template naming
    // one still shows its article.
    EXPECT_FALSE(other->currentArticleView()->isViewNative());
    EXPECT_NE(other->currentArticleView()->pageWebView(), nullptr);
}

}  // namespace
