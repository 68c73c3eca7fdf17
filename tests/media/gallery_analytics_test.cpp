// The gallery's interstitial requests and photo analytics: the photo-change counter against the
// app setting "interstitialAd", one event per photo left, the close event of a visit, the
// active-screen event, and the events in the analytics file of a gallery opened by a page's
// command against the sample server.

#include "gallery_extras_fixture.h"

#include "SampleServer.h"
#include "core/ZVAppSettingsManager.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "platform/Dates.h"
#include "platform/Url.h"
#include "support/SamplePublication.h"

#include <algorithm>
#include <map>

namespace {

using galleryextras::ArticleScreen;
using galleryextras::GalleryExtrasTest;
using galleryextras::RecordingAds;
using platform::Json;

// A start stamp `seconds` ago, as the gallery writes them.
std::string stampSecondsAgo(double seconds) {
    // Fixed to GMT, so the stamp does not depend on the machine's time zone. The pattern has whole
    // seconds only.
    return platform::formatDate(platform::currentTime() - seconds, "yyyy-MM-dd'T'HH:mm:ssZZZZZ", platform::kTimeZoneGMT);
}

// Gives the parameters of the first event with that name, or null if there is none. The pointer
// leads into `events`, so the caller has to keep the list in a variable while using it.
const Json* eventNamed(const std::vector<std::pair<std::string, Json>>& events, const std::string& name) {
    for (const auto& [eventName, params] : events)
        if (eventName == name) return &params;
    return nullptr;
}

// Adds a recording ads controller to the gallery fixture. Tests set the app settings through
// `setInterstitial` before they open a gallery, then read `ads` and the recorded events.
class GalleryAnalyticsTest : public GalleryExtrasTest {
protected:
    void SetUp() override {
        GalleryExtrasTest::SetUp();
        ads = std::make_shared<RecordingAds>();
        // Replaces the shared controller before a gallery is opened, so the requests land in
        // `ads`.
        ZVAdsController::setSharedInstance(ads);
    }
    void setInterstitial(const Json& settings) {
        // A null setting leaves the settings empty, without the key "interstitialAd"; anything
        // else is stored under that key.
        ZVAppSettingsManager::sharedInstance().setAppSettingsDict(settings.is_null() ? Json::object() : Json{{"interstitialAd", settings}});
    }
    std::shared_ptr<RecordingAds> ads;
};

// ---- interstitials ------------------------------------------------------------------------------

TEST_F(GalleryAnalyticsTest, TheCounterAsksForAnAdAtTheFirstIntervalThenAtTheRegularOne) {
    const struct {
        const char* name;
        Json settings;
        // Whether an ad is ready before the gallery opens. Without one, the load itself has to
        // create it.
        bool made;
        // The photo shown at the opening counts as the first. With 4 the ad comes after change 3,
        // and 6 changes later after change 9; the next would be 15, past the 12 made here.
        std::vector<int> presentedAfter;  // photo changes after which an ad was shown (0: at load)
        // A change that shows an ad sends no photo event: 12 changes with two ads leave 10 events.
        // The ad shown at load costs none.
        int creates, photoEvents;
    } cases[] = {
        {"first 4, then 6", {{"firstDisplayCounterPhotoGallery", 4}, {"displayCounter", 6}}, true, {3, 9}, 0, 10},
        {"the same as texts", {{"firstDisplayCounterPhotoGallery", "4"}, {"displayCounter", "6"}}, true, {3, 9}, 0, 10},
        {"no first counter: the regular one", {{"displayCounter", 5}}, true, {4, 9}, 0, 10},
        {"N 0: only the decision at load, which needs 3 changes", {{"displayCounter", 0}}, true, {}, 0, 12},
        {"N 0 and no ad made yet: the load makes and shows one", {{"displayCounter", 0}}, false, {0}, 1, 12},
        {"a counter that is no number counts as 0", {{"displayCounter", "often"}}, true, {}, 0, 12},
        {"a negative counter never shows one", {{"displayCounter", -2}}, true, {}, 0, 12},
        {"no interstitial setting", nullptr, true, {}, 0, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New recorders for each case, so counts do not carry over from the one before.
        events = std::make_shared<zvtest::RecordingEvents>("Zelvo");
        ZVAnalyticsClients::install(events, nullptr);
        ads = std::make_shared<RecordingAds>();
        ads->created = c.made;
        ZVAdsController::setSharedInstance(ads);
        // Has to be in place before the gallery opens, as the load already makes a decision from
        // it.
        setInterstitial(c.settings);

        open(entries(13));
        // One 0 for each ad shown while opening. The round brackets matter: braces would make a
        // list of the two numbers instead.
        std::vector<int> presented(ads->presents, 0);
        for (int change = 1; change <= 12; ++change) {
            // Comparing the count before and after each change tells which change brought the ad.
            const int before = ads->presents;
            next();
            if (ads->presents > before) presented.push_back(change);
        }
        // An ad takes no photo away: 12 changes from photo 0 reach photo 12.
        EXPECT_EQ(gallery->currentIndex(), 12);
        EXPECT_EQ(presented, c.presentedAfter);
        EXPECT_EQ(ads->creates, c.creates);
        EXPECT_EQ(ads->loads, std::vector<std::string>{"Photo gallery/gallery"}) << "the gallery's ad is loaded once it loads";
        const auto names = sentNames();
        EXPECT_EQ(std::count(names.begin(), names.end(), "ZelvoPhotoDisplay"), c.photoEvents);
        // Takes the gallery off the stack before the next case opens its own.
        nav->popToRootViewControllerAnimated(false);
        settle();
    }

    // The interstitial's close loads the next one.
    open(entries(2));
    // Forgets the load made on opening, so the one below can only come from the dismissal.
    ads->loads.clear();
    gallery->willDismissTheAds();
    EXPECT_EQ(ads->loads, std::vector<std::string>{"Photo gallery/gallery"});
}

// ---- photo events -------------------------------------------------------------------------------

TEST_F(GalleryAnalyticsTest, OpeningAtPhotoFiveAndSwipingToSixReportsPhotoFiveWithItsTime) {
    article->article = Json{{"item_id", "77"}, {"category_id", "5"}, {"category_title", "Harbour news"}, {"item_title", "Boats"}};
    // Positions count from 0, so photo 5 is the sixth of eight.
    open(entries(8), 5);
    EXPECT_TRUE(sent().empty()) << "the first display reports nothing";

    const std::string start = stampSecondsAgo(90);
    // Backdates the start instead of waiting, so the event must report at least 90 seconds.
    gallery->startTimeString = start;
    next();
    const auto all = sent();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].first, "ZelvoPhotoDisplay");
    const Json& event = all[0].second;
    // The event is about the photo left, number 5, not number 6 that has just appeared.
    EXPECT_EQ(event.value("ZelvoEventPhotoURL", ""), photoURL(5));
    EXPECT_EQ(event.value("ZelvoEventGalleryTitle", ""), "Gallery 5");
    // The photo title is percent-encoded while the gallery title above stays plain text.
    EXPECT_EQ(event.value("ZelvoEventPhotoTitle", ""), "Photo%205");
    EXPECT_EQ(event.value("ZelvoEventStartTime", ""), start);
    const double spent = platform::doubleValue(event.value("ZelvoEventTimeSpent", ""));
    EXPECT_GE(spent, 90);
    // Well above 90, to leave room for a slow run.
    EXPECT_LT(spent, 300);
    EXPECT_EQ(event.value("ZelvoEventArticleId", ""), "77");
    EXPECT_EQ(event.value("ZelvoEventCategoryId", ""), "5");
    EXPECT_EQ(event.value("ZelvoEventCategoryTitle", ""), "Harbour news");
    EXPECT_EQ(event.value("ZelvoEventArticleTitle", ""), "Boats");
    EXPECT_TRUE(event.contains("ZelvoEventUniqueId")) << "the common parameters come along";
    EXPECT_NE(gallery->startTimeString, start) << "the new photo's time starts";
}

TEST_F(GalleryAnalyticsTest, APhotoWithoutTitlesReportsNAForBoth) {
    // The first entry has no titles and the second has both, so "NA" has to appear for one photo
    // only.
    open(Json::array({entry(0), entry(1, "Quay", "Nets", "")}));
    next();
    // Going back leaves photo 1, which adds the second event.
    previous();
    // By photo: the two events may arrive in either order.
    std::map<std::string, std::string> titles;
    for (const auto& [name, params] : sent())
        titles[params.value("ZelvoEventPhotoURL", "")] =
            params.value("ZelvoEventGalleryTitle", "") + " / " + params.value("ZelvoEventPhotoTitle", "");
    EXPECT_EQ(titles, (std::map<std::string, std::string>{{photoURL(0), "NA / NA"}, {photoURL(1), "Quay / Nets"}}));
}

TEST_F(GalleryAnalyticsTest, TheArticleIsTheOneOnTheFirstArticleScreenOfTheStack) {
    // This article has no category title, so the event must lack that key instead of carrying an
    // empty one.
    const Json boats = {{"item_id", "77"}, {"category_id", "5"}, {"item_title", "Boats"}};
    const Json ferries = {{"item_id", "78"}, {"category_id", "6"}, {"category_title", "Ferries"}, {"item_title", "Ferry"}};
    auto plain = [] { return std::make_shared<ZVViewController>("Plain"); };
    auto showing = [](std::optional<Json> item) {
        auto screen = std::make_shared<ArticleScreen>();
        screen->article = std::move(item);
        return screen;
    };
    const struct {
        const char* name;
        // Listed from the bottom of the navigation stack up; the gallery opens on top of it.
        std::vector<std::shared_ptr<platform::ViewController>> stack;
        Json expected;  // the article keys of the event
    } cases[] = {
        {"an article under a list", {plain(), showing(boats)},
         {{"ZelvoEventArticleId", "77"}, {"ZelvoEventCategoryId", "5"}, {"ZelvoEventArticleTitle", "Boats"}}},
        {"the first of two articles", {showing(ferries), showing(boats)},
         {{"ZelvoEventArticleId", "78"}, {"ZelvoEventCategoryId", "6"}, {"ZelvoEventCategoryTitle", "Ferries"},
          {"ZelvoEventArticleTitle", "Ferry"}}},
        {"the first article screen shows none: no article", {showing(std::nullopt), showing(boats)}, Json::object()},
        {"no article screen", {plain()}, Json::object()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nav->setViewControllers(c.stack, false);
        open(entries(2));
        // Builds the event directly, so no photo change is needed.
        const Json event = gallery->createPhotoEventDict(gallery->getPhotoInfo());
        Json keys = Json::object();
        // Copies only the keys that are there, so the comparison also catches a key too many.
        for (const char* key : {"ZelvoEventArticleId", "ZelvoEventCategoryId", "ZelvoEventCategoryTitle", "ZelvoEventArticleTitle"})
            if (event.contains(key)) keys[key] = event[key];
        EXPECT_EQ(keys, c.expected);
        nav->popToRootViewControllerAnimated(false);
        settle();
    }
}

// ---- closing ------------------------------------------------------------------------------------

TEST_F(GalleryAnalyticsTest, TheCloseEventSumsUpTheVisitWithItsTwoNamesCrossed) {
    // The visit goes 2, 3, 4 and back to 3. It ends on photo 3 although photo 4 was the furthest.
    open(entries(6), 2);
    next();
    next();
    previous();
    ASSERT_EQ(gallery->currentIndex(), 3);
    ASSERT_TRUE(gallery->albumSessionStartTime);
    // Copied before the close, which clears the stamp.
    const std::string visit = *gallery->albumSessionStartTime;
    close();
    EXPECT_EQ(nav->topViewController(), article.get());

    // Each photo left, and the one on screen at the close; the events may arrive in any order.
    const auto all = sent();
    std::vector<std::string> photos;
    for (const auto& [name, params] : all)
        if (name == "ZelvoPhotoDisplay") photos.push_back(params.value("ZelvoEventPhotoURL", ""));
    std::sort(photos.begin(), photos.end());
    // Photo 3 counts twice: once when it was left for 4, and once as the photo on screen at the
    // close.
    EXPECT_EQ(photos, (std::vector<std::string>{photoURL(2), photoURL(3), photoURL(3), photoURL(4)}));
    const Json* close = eventNamed(all, "ZelvoEventPhotoDisplayClose");
    ASSERT_NE(close, nullptr);
    // Position 3 plus 1, as people count from 1.
    EXPECT_EQ(close->value("LastImageVisited", ""), "4");
    // Photo 4 plus 1. It is not the number of photos seen, which would be three here.
    EXPECT_EQ(close->value("NoOfImagesVisited", ""), "5") << "the highest page reached, plus 1";
    EXPECT_EQ(close->value("ZelvoEventTotalImages", ""), "6");
    // The crossed names: the album title key holds the current photo's caption, and the caption
    // key holds "Harbour".
    EXPECT_EQ(close->value("ZelvoEventGalleryAlbumTitle", ""), "Caption 3");
    EXPECT_EQ(close->value("ZelvoEventGalleryImageCaption", ""), "Harbour");
    EXPECT_EQ(close->value("ZelvoEventStartTime", ""), visit);
    EXPECT_TRUE(close->contains("ZelvoEventTimeSpent"));
    // These keys belong to single photos and must not reach the event for the whole visit.
    for (const char* gone : {"ZelvoEventPhotoURL", "ZelvoEventGalleryTitle", "ZelvoEventPhotoTitle"})
        EXPECT_FALSE(close->contains(gone)) << gone;
    EXPECT_EQ(gallery->albumSessionStartTime, std::nullopt) << "the visit is over";
}

TEST_F(GalleryAnalyticsTest, AGalleryClosedWithoutAPhotoChangeSendsNothing) {
    open(entries(4), 2);
    // Without a photo change the close reports neither the photo on screen nor the visit, unlike
    // the visit above.
    close();
    EXPECT_EQ(nav->topViewController(), article.get());
    EXPECT_TRUE(sent().empty());
}

// ---- the screen in use --------------------------------------------------------------------------

TEST_F(GalleryAnalyticsTest, TheGalleryOnTopIsTheActiveScreenEvent) {
    AnalyticDelegate* sender = ZVAnalyticsFactory::sharedInstance().getAnalyticSender();
    open(entries(3), 1);
    // Asks for the event of the screen in use; with the gallery on top that is its current photo,
    // without any swipe.
    sender->sendActiveEventFromLastSession();
    auto all = sent();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].first, "ZelvoPhotoDisplay");
    EXPECT_EQ(all[0].second.value("ZelvoEventPhotoURL", ""), photoURL(1));
    EXPECT_EQ(all[0].second.value("ZelvoEventGalleryTitle", ""), "Gallery 1");

    // Without the gallery, this article screen has nothing to say.
    nav->popToRootViewControllerAnimated(false);
    settle();
    sender->sendActiveEventFromLastSession();
    // The list keeps growing over the test, so a size still at 1 means that the second request
    // added nothing.
    EXPECT_EQ(sent().size(), 1u);
}

// ---- a page's gallery against the sample server ---------------------------------------------------

TEST_F(GalleryAnalyticsTest, APagesGalleryWritesItsPhotoAndCloseEventsToTheAnalyticsFile) {
    ZVAnalyticsClients::install(nullptr, nullptr);  // the local client: the analytics file
    sampleserver::SampleServer sample(zvtest::samplePublication());
    sample.setLogRequests(false);
    std::string error;
    // Port 0 lets the system pick a free port, so the addresses below are read only after the
    // start.
    ASSERT_TRUE(sample.start(0, &error)) << error;
    // Serves the caption template that the command names in `captionHtmlUrl`.
    sample.addRouteKnob({.path = "/caption/photo.html", .body = "<p class=\"caption\">{{@1}}</p>", .contentType = "text/html"});
    const std::string photos = sample.domainURL() + "apps/" + sample.publication().netId + "/images/gallery/";
    // Encodes everything but letters and digits, so the "#", "*", "/" and "," inside a value
    // cannot be taken for parts of the command's own address.
    const auto escaped = [](const std::string& text) { return platform::addingPercentEncoding(text, platform::CharacterSet::alphanumerics()); };
    // The list alternates address and size, with "##" between the parts; three photos are matched
    // by three captions separated by commas.
    const std::string command = "http://appsurl/imageviewer?list=" +
                                escaped(photos + "photo-01.png##1600*1200##" + photos + "photo-02.png##1600*1200##" + photos +
                                        "photo-03.png##1600*1200") +
                                "&captions=" + escaped("Dawn,Ferry,Nets") + "&title=" + escaped("Harbour photos") +
                                "&captionHtmlUrl=" + escaped(sample.rootURL() + "/caption/photo.html") + "&index=0";

    article->loadPhotoGallery(platform::UrlRequest::withString(command));
    loop->advance(1);
    // The screen keeps only a weak reference, so the lock gives null if no gallery was opened.
    gallery = article->galleryController.lock();
    ASSERT_NE(gallery, nullptr);
    ASSERT_EQ(nav->topViewController(), gallery.get());
    // The template arrives over the network, so the test waits for it before it swipes.
    ASSERT_TRUE(loop->runUntil([&] { return gallery->captionHtml.has_value(); }, 10));
    next();
    next();
    // Two swipes leave photos 1 and 2; closing adds photo 3 and the event for the visit, which
    // makes four lines.
    close();

    // The file is read only after the background work is done, or the last events could still be
    // missing from it.
    ASSERT_TRUE(platform::DispatchQueue::awaitGlobalWork(5));
    std::vector<std::string> lines;
    const std::string text = platform::readFile(ZVAnalyticsClients::logPath()).value_or("");
    for (size_t start = 0; start < text.size();) {
        // Each event is one line of JSON. A last line without a line break ends at the end of the
        // text, and `start` then passes the size and stops the loop.
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const auto line = platform::parseJson(text.substr(start, end - start));
        // Skips lines that are not JSON objects and events that have nothing to do with photos.
        if (line && line->is_object() && platform::textForKey(*line, "event").find("Photo") != std::string::npos) {
            const Json params = line->value("parameters", Json::object());
            // A photo event has the address and the close event has the last image, so joining the
            // two gives whichever is there.
            lines.push_back(platform::textForKey(*line, "service") + " " + platform::textForKey(*line, "event") + " " +
                            platform::textForKey(params, "ZelvoEventPhotoURL") + platform::textForKey(params, "LastImageVisited"));
        }
        start = end + 1;
    }
    // The order of writing is not fixed, so the lines are sorted before they are compared.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"omniture ZelvoEventPhotoDisplayClose 3",
                                               "omniture ZelvoPhotoDisplay " + photos + "photo-01.png",
                                               "omniture ZelvoPhotoDisplay " + photos + "photo-02.png",
                                               "omniture ZelvoPhotoDisplay " + photos + "photo-03.png"}))
        << text;
    // The template was asked for once and kept for the next gallery.
    int asked = 0;
    // Adds 1 for each request with that path, since a true comparison counts as 1.
    for (const auto& request : sample.requests()) asked += request.path == "/caption/photo.html";
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(gallery->getStoredCaptionHtml(), "<p class=\"caption\">{{@1}}</p>");
    sample.stop();
}

}  // namespace
