// The image slideshow page: which articles become slides, the age texts, the slide timer in
// virtual time, the zoom kinds and their rectangles, the pause, and the page's style JSON and logo
// fetched from a local server.

#include <gtest/gtest.h>

#include "support/ProcessState.h"

#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/net/LocalServers.h"
#include "platform/ui/ViewMotion.h"
#include "screens/ZVSlideshowPage.h"
#include "screens/ZVSplashController.h"
#include "screens/ZVSplashView.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using platform::Json;
using platform::Rect;

std::string fixture(const std::string& name) {
    // A fixture that cannot be read gives "", so a wrong path shows up in the test that uses the
    // picture and not here.
    return platform::readFile(std::string(ZV_TEST_FIXTURES) + "/" + name).value_or("");
}

// Fixture with a local server for the style and the logo, and a main loop whose time moves only
// when a test advances it. The server's answers are shared between two threads and guarded by the
// mutex.
class SlideshowTest : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::resetProcessState(loop, home);
        server = std::make_unique<nettest::HttpServer>([this](httplib::Server& s, nettest::HttpServer&) {
            // The address has an empty part between "settings" and the number, so the double slash
            // belongs to the pattern. Any number is answered with the style set last.
            s.Get(R"(/6\.0/getjson/settings//(\d+))", [this](const httplib::Request&, httplib::Response& res) {
                // The handler runs on the server's thread while the test changes the answer on its
                // own. Without the lock a request could read a half-written body.
                std::lock_guard<std::mutex> lock(mutex);
                res.status = styleStatus;
                res.set_content(styleBody, styleType);
            });
            s.Get("/pictures/logo.png", [](const httplib::Request&, httplib::Response& res) {
                res.set_content(fixture("logo-120x40.png"), "image/png");
            });
        });
        // Comes after the server has started, because the server's own address goes into it. The
        // "/6.0/" has to match the start of the style route above.
        ZVDomainURL = server->url("/6.0/");
    }
    void TearDown() override {
        // The controller goes first, then the loop runs what is still queued, while the server and
        // the process state are still there for it.
        controller.reset();
        loop->drain();
        ZVDomainURL.restoreBuildValue();
        // The server has to end here and not with the fixture's members. Those are destroyed in
        // reverse order, so the mutex and the answer texts that its handlers use would go before
        // it.
        server.reset();
        zvtest::releaseProcessState();
    }

    // Sets the answer for the style requests that come after this call. A test that never calls it
    // gets the 404 below, and so a slideshow without a style.
    void answerStyle(int status, std::string body, std::string type = "application/json") {
        std::lock_guard<std::mutex> lock(mutex);
        styleStatus = status;
        styleBody = std::move(body);
        styleType = std::move(type);
    }
    // Runs the loop until the slideshow has logged `line` (its style or logo applied).
    bool waitForLog(const std::string& line) { return loop->runUntil([&] { return log.contains(line); }, 10); }

    // The sides are Json values so that a test can pass a number, a text or null. The picture's
    // address is made from the id, which is how putOnDevice finds the same one.
    static Json article(const std::string& id, Json width, Json height) {
        Json item = {{"item_id", id}, {"item_title", "Title " + id}, {"network_title", "Gazette"},
                     {"image_url", "http://pictures.test/" + id + ".png"}, {"item_addDateTime", "1700000000"}};
        // A null side is normally stored as null. Only the ids "no-width" and "no-height" leave
        // the key out, so "null-width" has an image_width of null while "no-height" has no
        // image_height at all.
        if (!width.is_null() || id != "no-width") item["image_width"] = width;
        if (!height.is_null() || id != "no-height") item["image_height"] = height;
        return item;
    }
    static void putOnDevice(const std::string& id) {
        // Every id gets the same 400 × 300 picture, stored under the address that article() gives
        // it. What a slide shows is therefore told apart by its title and not by its picture.
        ZVCache::sharedCache().storeImageData(fixture("picture-400x300.png"), "http://pictures.test/" + id + ".png");
    }
    // Slides s0 … s(n−1) in this order, each with its title "Title s<i>".
    void ownSlides(int n) {
        // Replaces the slides collected at creation, so the order and the number are known to the
        // test.
        controller->splashDataSource = Json::array();
        for (int i = 0; i < n; ++i) {
            Json slide = article("s" + std::to_string(i), 800, 600);
            // Takes away the keys a collected slide does not have either, which leaves the
            // picture's address, the two titles and the time.
            slide.erase("image_width");
            slide.erase("image_height");
            slide.erase("item_id");
            controller->splashDataSource.push_back(slide);
        }
        // Position first, then the timer, then the first slide: performAnimation shows the slide
        // at the current position at once, so a title can be read before the first tick.
        controller->itemNo = 0;
        controller->startCustomTimer();
        controller->performAnimation();
    }
    std::string shownTitle() const { return controller->splashView->articlesNamesLabel->text(); }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    std::unique_ptr<nettest::HttpServer> server;
    std::mutex mutex;
    // These defaults are an error page, so a slideshow gets no style unless the test asks for one.
    int styleStatus = 404;
    std::string styleBody = "no such page";
    std::string styleType = "text/html";
    std::shared_ptr<ZVSplashController> controller;
    platform::LogCapture log{false};
};

// ---- the slides ---------------------------------------------------------------------------------

TEST_F(SlideshowTest, OnlyArticlesWithBothSidesFrom351To1499BecomeSlidesWithTheirFourKeys) {
    // Each article breaks the rule on one side only, or sits just inside it: 350 and 1500 are out,
    // 351 and 1499 are in. The sides "600" and "400" count although they are texts.
    Json articles = Json::array({
        article("350x800", 350, 800), article("351x1499", 351, 1499), article("1500x800", 1500, 800),
        article("800x1500", 800, 1500), article("text-sides", "600", "400"), article("null-width", nullptr, 600),
        article("no-height", 600, nullptr),
    });
    // The same limits with the sides swapped, in a second category. It shows that slides are
    // gathered from more than one category.
    Json other = Json::array({article("1499x351", 1499, 351)});
    // The article arrays of root categories count; "cid" and sub-category lists do not.
    Json categories = Json::array({
        Json{{"cid", "1"}, {"1", articles}, {"articles_url", Json::array({article("url-key", 600, 600)})},
             {"subcats", Json::array({Json{{"cid", "5"}, {"5", Json::array({article("inside-sub", 600, 600)})}}})}},
        Json{{"cid", "2"}, {"2", other}, {"TimeStamp", Json::array({article("stamp-key", 600, 600)})}},
    });
    // The slides are collected when the controller is created, so the data has to be in place
    // before. The 600 × 600 articles under other keys would pass by their size; only the place
    // they stand in keeps them out.
    ZVDataSourceManager::sharedInstance().setDataSource(categories);
    controller = ZVSplashController::create(Rect(0, 0, 768, 1004));

    // Collected in a set, so the test does not depend on the order in which the slides come.
    std::set<std::string> urls;
    for (const Json& slide : controller->splashDataSource) {
        urls.insert(platform::textForKey(slide, "image_url"));
        std::set<std::string> keys;
        for (auto it = slide.begin(); it != slide.end(); ++it) keys.insert(it.key());
        // Compares the whole key set, so a slide that carried along its id or its sides would fail
        // as well as one that lacks a title.
        EXPECT_EQ(keys, (std::set<std::string>{"image_url", "network_title", "item_title", "item_addDateTime"}));
    }
    EXPECT_EQ(urls, (std::set<std::string>{"http://pictures.test/351x1499.png", "http://pictures.test/text-sides.png",
                                           "http://pictures.test/1499x351.png"}));
}

TEST_F(SlideshowTest, NoSlidesShowNothingAndEveryTickEndsAtOnce) {
    ZVDataSourceManager::sharedInstance().setDataSource(Json::array({Json{{"cid", "1"}, {"1", Json::array()}}}));
    controller = ZVSplashController::create(Rect(0, 0, 768, 1004));
    EXPECT_TRUE(controller->splashDataSource.empty());
    // Lets three intervals go by, so a tick on an empty list would show itself by a failure or by
    // a title.
    loop->advance(ZVSplashController::kSlideInterval * 3);
    EXPECT_EQ(shownTitle(), "");
    // Passes when there is no picture or when the position is still 0. Only a picture together
    // with a position that has moved fails.
    EXPECT_FALSE(controller->splashView->imageView->image() && controller->itemNo != 0);
}

// ---- ages ---------------------------------------------------------------------------------------

TEST(SlideshowAges, AgeTextsFollowTheElapsedTime) {
    const double now = 1800000000;
    // std::to_string writes a double with six decimals, such as "1799999999.000000". The first ten
    // characters are the whole seconds, and for all the ages used here the number has exactly ten
    // digits.
    const auto ago = [&](double seconds) { return ZVSplashController::getPublishedDuration(std::to_string(now - seconds).substr(0, 10), now); };
    const double minute = 60, hour = 3600, day = 86400;
    struct Case {
        double elapsed;
        std::optional<std::string> text;
    };
    // Parts are cut off, not rounded: 1 hour and 59 minutes is "1 hour ago". Months fit a length
    // of 30 days, 45 giving 1 and 365 giving 12. Day 366 is shown in days, while 400 and 730 days
    // give 1 and 2 years.
    const Case cases[] = {
        {1, "1 sec ago"},           {59, "59 secs ago"},         {61, "1 min ago"},
        {hour + 59 * minute, "1 hour ago"}, {2 * hour, "2 hours ago"}, {26 * hour, "Yesterday"},
        {2 * day, "2 days ago"},    {29 * day, "29 days ago"},   {45 * day, "1 month ago"},
        {60 * day, "2 months ago"}, {365 * day, "12 months ago"}, {366 * day, "366 days ago"},
        {400 * day, "1 year ago"},  {730 * day, "2 years ago"},  {0, std::nullopt},
        {-120, std::nullopt},  // a time in the future
    };
    for (const auto& c : cases) EXPECT_EQ(ago(c.elapsed), c.text) << c.elapsed << " s";
    // No time at all gives an empty text, while a time without an age, now or in the future, gives
    // no value. A caller has to treat the two apart.
    EXPECT_EQ(ZVSplashController::getPublishedDuration(std::nullopt, now), std::optional<std::string>(""));
    // A date text is no number of seconds: no age rather than one counted from the year.
    EXPECT_EQ(ZVSplashController::getPublishedDuration(std::string("2026-11-03 08:05:00"), now), std::nullopt);
}

TEST(SlideshowColours, HexTextsGiveTheirColourAndAnythingElseBlack) {
    struct Case {
        const char* text;
        platform::Color colour;
    };
    // Six hex digits are needed, with spaces around them or "0x" in front allowed. "80" is 128 of
    // 255. A "#", three digits or a letter past f all give black and no error.
    const Case cases[] = {
        {"ff8000", platform::Color::rgba(1, 128 / 255.0, 0)}, {"  0x00FF00 ", platform::Color::rgba(0, 1, 0)},
        {"#ff8000", platform::Color::blackColor()},          {"fff", platform::Color::blackColor()},
        {"gg0000", platform::Color::blackColor()},
    };
    for (const auto& c : cases) EXPECT_EQ(ZVSplashController::colorWithHexString(c.text), c.colour) << c.text;
}

// ---- the slide timer ----------------------------------------------------------------------------

TEST_F(SlideshowTest, TicksShowThePicturesOnTheDeviceInOrderStayOnTheLastOnceAndWrap) {
    controller = ZVSplashController::create(Rect(0, 0, 768, 1004));
    for (const char* id : {"s0", "s1", "s2"}) putOnDevice(id);
    ownSlides(3);
    // Starts with what is shown before any tick, so the lists have one entry more than there are
    // ticks.
    std::vector<std::string> shown{shownTitle()};
    std::vector<long long> positions{controller->itemNo};
    for (int tick = 0; tick < 5; ++tick) {
        loop->advance(ZVSplashController::kSlideInterval);
        shown.push_back(shownTitle());
        positions.push_back(controller->itemNo);
    }
    // The three slides are at 0 to 2. Position 3 lies past the last one: that tick leaves "Title
    // s2" standing for one more interval, and the next one wraps to 0.
    EXPECT_EQ(positions, (std::vector<long long>{0, 1, 2, 3, 0, 1}));
    EXPECT_EQ(shown, (std::vector<std::string>{"Title s0", "Title s1", "Title s2", "Title s2", "Title s0", "Title s1"}));
}

TEST_F(SlideshowTest, SlidesWithoutTheirPictureAreSkippedAndOnlyNoPictureAtAllHalts) {
    struct Case {
        const char* name;
        std::vector<std::string> onDevice;
        std::vector<std::string> shown;  // after creation, then after each of three ticks
        bool running;                    // the timer at the end
    };
    // With s1 missing, the first tick goes straight to s2, the second rests there and the third
    // wraps to s0. With only s1, every round comes back to it. With no picture at all the first
    // title stays and the timer stops, since no slide could be reached.
    const Case cases[] = {
        {"middle missing", {"s0", "s2"}, {"Title s0", "Title s2", "Title s2", "Title s0"}, true},
        {"first missing", {"s1"}, {"Title s1", "Title s1", "Title s1", "Title s1"}, true},
        {"none on the device", {}, {"Title s0", "Title s0", "Title s0", "Title s0"}, false},
    };
    for (const auto& c : cases) {
        // The cache is shared by all cases, so the pictures of the case before have to go first or
        // a missing slide would be found.
        ZVCache::sharedCache().deleteSplashImagesFolder();
        for (const auto& id : c.onDevice) putOnDevice(id);
        controller = ZVSplashController::create(Rect(0, 0, 768, 1004));
        ownSlides(3);
        std::vector<std::string> shown{shownTitle()};
        for (int tick = 0; tick < 3; ++tick) {
            loop->advance(ZVSplashController::kSlideInterval);
            shown.push_back(shownTitle());
        }
        EXPECT_EQ(shown, c.shown) << c.name;
        EXPECT_EQ(controller->isTimerRunning(), c.running) << c.name;
        // Ends this controller and its timer before the next case, whose ticks would otherwise
        // drive two slideshows.
        controller.reset();
    }
}

// 127 is the largest value of a signed 8-bit number. A position kept in one would turn negative
// here and address no slide.
TEST_F(SlideshowTest, SlidesAreAddressedPastPosition127) {
    controller = ZVSplashController::create(Rect(0, 0, 768, 1004));
    // Only slide 130 has a picture, so the title below proves that exactly this slide was looked
    // up after the step from 129.
    putOnDevice("s130");
    ownSlides(140);
    controller->itemNo = 129;
    loop->advance(ZVSplashController::kSlideInterval);
    EXPECT_EQ(controller->itemNo, 130);
    EXPECT_EQ(shownTitle(), "Title s130");
}

TEST_F(SlideshowTest, TheZoomStartsAfterTheFadeAndEndsBeforeTheNextSlide) {
    controller = ZVSplashController::create(Rect(0, 0, 768, 1004));
    putOnDevice("s0");
    ownSlides(1);
    platform::ImageView& picture = *controller->splashView->imageView;
    // The picture is smaller than the view on both sides, which gives the kind that grows from
    // scale 1 to 2.
    EXPECT_EQ(controller->splashView->currentType, 5);  // 400 × 300 in 768 × 1004
    // Stops just short of the delay: the picture must still be unscaled, so the fade is not
    // disturbed by the zoom.
    loop->advance(ZVSplashController::kZoomDelay - 0.1);
    EXPECT_EQ(picture.transform(), platform::AffineTransform::identity());
    loop->advance(0.1 + 4.0);  // half-way through the 8 s zoom
    // The transform set on the view is already the final one while a motion runs, so the value in
    // between has to be asked of ViewMotion. Half-way from 1 to 2 is 1.5.
    EXPECT_NEAR(platform::ViewMotion::presentationTransform(picture).a, 1.5, 1e-9);
    loop->advance(4.0);
    EXPECT_EQ(platform::ViewMotion::presentationTransform(picture), platform::AffineTransform::makeScale(2, 2));
}

TEST_F(SlideshowTest, ClearingTheCacheEmptiesTheSlideshowAndDeletesItsPictures) {
    controller = ZVSplashController::create(Rect(0, 0, 768, 1004));
    putOnDevice("s0");
    ownSlides(2);
    // The slideshow listens for this notice. It drops its slides, goes back to position 0 and
    // stops the timer, so that no tick looks for pictures that have been deleted.
    platform::NotificationCenter::defaultCenter().postNotificationName(kClearCache);
    EXPECT_TRUE(controller->splashDataSource.empty());
    EXPECT_EQ(controller->itemNo, 0);
    EXPECT_FALSE(controller->isTimerRunning());
    EXPECT_FALSE(ZVCache::sharedCache().hasSplashImageForPath(std::string("http://pictures.test/s0.png"), ZVCacheImageSplash));
}

TEST_F(SlideshowTest, AControllerThatGoesLeavesNoTimerBehind) {
    controller = ZVSplashController::create(Rect(0, 0, 768, 1004));
    putOnDevice("s0");
    ownSlides(2);
    // A second owner keeps the view alive after the controller is gone, which is the case the test
    // is about.
    std::shared_ptr<ZVSplashView> view = controller->splashView;
    controller.reset();
    // The view points back to its controller without owning it. The pointer has to be cleared when
    // the controller goes, because the view is still used below.
    EXPECT_EQ(view->controller, nullptr);
    // Three intervals give a timer left behind the time to fire into the destroyed controller.
    loop->advance(ZVSplashController::kSlideInterval * 3);
    view->stopAnimation();  // nothing to stop any more
}

// ---- the slideshow page of a screen -------------------------------------------------------------

TEST_F(SlideshowTest, TheScreenRestartsTheSlideshow2sAfterSettlingAndATapStopsIt) {
    for (const char* id : {"s0", "s1", "s2"}) putOnDevice(id);
    auto container = std::make_shared<platform::View>(Rect(0, 0, 768, 1004));
    ZVSlideshowPage page;
    page.showIn(*container);
    // The fixture keeps a share of the controller, so TearDown can release it in its usual order
    // after the local page object has gone.
    controller = page.splashController();
    ASSERT_TRUE(page.isIn(*container));
    EXPECT_EQ(controller->splashView->frame(), Rect(0, 0, 768, 1004));
    ownSlides(3);

    page.pageDidCleanUP();
    // Ends just before the delay is over, so the position shows that nothing restarts early. The
    // remaining 0.1 then brings the restart.
    loop->advance(ZVSlideshowPage::kRestartDelay - 0.1);
    EXPECT_EQ(controller->itemNo, 0);
    loop->advance(0.1);
    EXPECT_EQ(controller->itemNo, 1) << "the restart shows the next slide at once";

    page.pageDidCleanUP();
    page.didTapOnView();  // cancels the pending restart, stops on the next turn
    // Runs what is due now without moving the time, which is enough for the stop that the tap has
    // queued.
    loop->advance(0);
    EXPECT_FALSE(controller->isTimerRunning());
    EXPECT_TRUE(controller->splashView->isAnimationStopped);
    // Long enough for the ticks of a timer that was still running. The unchanged position shows
    // that the slideshow stays stopped.
    loop->advance(ZVSplashController::kSlideInterval * 2);
    EXPECT_EQ(controller->itemNo, 1);
}

// ---- zoom kinds, rectangles and the pause --------------------------------------------------------

TEST(SlideshowZoom, KindsAndStartRectanglesFollowThePictureSize) {
    struct Case {
        // w and h are the picture's sides, W and H the view's.
        double w, h, W, H;
        int kind;
        Rect start;
        Rect end;
    };
    // A picture that is larger on one side is enough for kind 6: 1200 × 900 starts at (768 − 1200)
    // / 2 = −216 and (1004 − 900) / 2 = 52, with twice the view's size. The same size on both
    // sides gives 7, without rectangles. One equal and one smaller side, as 800 × 900 in 800 ×
    // 1004, still gives 5.
    const Case cases[] = {
        {400, 300, 768, 1004, 5, Rect(0, 0, 768, 1004), Rect(0, 0, 1536, 2008)},
        {1200, 900, 768, 1004, 6, Rect((768 - 1200) / 2.0, (1004 - 900) / 2.0, 1536, 2008), Rect(0, 0, 768, 1004)},
        {700, 1100, 768, 1004, 6, Rect(34, -48, 1536, 2008), Rect(0, 0, 768, 1004)},
        {768, 1004, 768, 1004, 7, Rect(), Rect()},
        {800, 900, 800, 1004, 5, Rect(0, 0, 800, 1004), Rect(0, 0, 1600, 2008)},
    };
    for (const auto& c : cases) {
        const Rect picture(0, 0, c.w, c.h);
        const platform::Size view{c.W, c.H};
        EXPECT_EQ(ZVSplashView::getSplashAnimationTypeForRect(picture, view), c.kind) << c.w << "x" << c.h;
        EXPECT_EQ(ZVSplashView::getImageViewFrameForType(c.kind, picture, view), c.start) << c.w << "x" << c.h;
        EXPECT_EQ(ZVSplashView::getImageViewEndFrameForType(c.kind, picture, view), c.end) << c.w << "x" << c.h;
    }
    // The kinds nothing chooses keep their tables.
    const Rect picture(0, 0, 300, 200);
    const platform::Size view{768, 1004};
    // The start of kind 0 is the same rectangle as the end of kind 1: the picture's width at the
    // right edge, 768 − 300 = 468, over the full height. Kinds 2 and 3 do the same at the bottom,
    // 1004 − 200 = 804.
    EXPECT_EQ(ZVSplashView::getImageViewFrameForType(0, picture, view), Rect(468, 0, 300, 1004));
    EXPECT_EQ(ZVSplashView::getImageViewEndFrameForType(1, picture, view), Rect(468, 0, 300, 1004));
    EXPECT_EQ(ZVSplashView::getImageViewFrameForType(2, picture, view), Rect(0, 804, 768, 200));
    EXPECT_EQ(ZVSplashView::getImageViewEndFrameForType(3, picture, view), Rect(0, 804, 768, 200));
    // The position is the middle of the rectangle: 10 + 100 / 2 = 60 and 20 + 40 / 2 = 40.
    EXPECT_EQ(ZVSplashView::getPositionFromRect(Rect(10, 20, 100, 40)), (platform::Point{60, 40}));
}

// Tests the view alone, without a controller, a server or slides. Only a manual main loop is
// needed to move its zoom.
struct SlideshowViewTest : ::testing::Test {
    std::shared_ptr<platform::ManualMainLoop> loop = std::make_shared<platform::ManualMainLoop>();
    std::shared_ptr<ZVSplashView> view;
    SlideshowViewTest() {
        // The loop is made the main one before the view is loaded, so that whatever the view
        // schedules goes to the loop the tests advance.
        platform::MainLoop::setMain(loop);
        platform::Animations::setEnabled(true);
        view = ZVSplashView::loadFromInterface(Rect(0, 0, 768, 1004));
    }
    ~SlideshowViewTest() override {
        // The view goes before the loop is drained, so work it left behind runs now and not in a
        // later test. The main loop is taken away last because draining still needs it.
        view.reset();
        loop->drain();
        platform::MainLoop::setMain(nullptr);
    }
    double scaleShown() const { return platform::ViewMotion::presentationTransform(*view->imageView).a; }
};

TEST_F(SlideshowViewTest, EachKindSetsItsStartAndZoomsOver8Seconds) {
    struct Case {
        double w, h;
        double from, to;  // scale before and after the zoom
        platform::Size bounds;
    };
    // The picture's size alone decides the row: smaller than the view grows from 1 to 2, larger
    // shrinks from 2 to 1 with bounds of twice the view, and the same size stays at 1.
    const Case cases[] = {
        {400, 300, 1, 2, {768, 1004}},
        {1200, 900, 2, 1, {1536, 2008}},
        {768, 1004, 1, 1, {768, 1004}},
    };
    for (const auto& c : cases) {
        // All cases share one view, and the zoom before has left its scale on the picture. Without
        // this reset the next start would build on it.
        view->imageView->setTransform(platform::AffineTransform::identity());
        view->setImageViewFrame(Rect(0, 0, c.w, c.h));
        EXPECT_EQ(view->imageView->bounds().size, c.bounds) << c.w;
        EXPECT_DOUBLE_EQ(scaleShown(), c.from) << c.w;
        view->performAnimation();
        loop->advance(4.0);
        // Half-way in time is also the middle of the two scales, for instance (1 + 2) / 2 = 1.5,
        // so the easing has to be symmetric.
        EXPECT_NEAR(scaleShown(), (c.from + c.to) / 2, 1e-9) << c.w;
        loop->advance(4.0);
        EXPECT_DOUBLE_EQ(scaleShown(), c.to) << c.w;
    }
}

TEST_F(SlideshowViewTest, StoppingDuringAZoomKeepsThePictureWhereItWas) {
    view->setImageViewFrame(Rect(0, 0, 400, 300));
    view->performAnimation();
    loop->advance(2.0);  // a quarter of the way, eased
    // Taken before the stop, as the value on the screen. The stop has to leave exactly this one
    // behind, or the picture would jump.
    const platform::AffineTransform shown = platform::ViewMotion::presentationTransform(*view->imageView);
    EXPECT_GT(shown.a, 1.0);
    EXPECT_LT(shown.a, 1.5);
    view->stopAnimation();
    EXPECT_TRUE(view->isAnimationStopped);
    // Now the view's own transform, not only the one on the screen, is the value in between. The
    // final scale that the zoom had set is gone.
    EXPECT_EQ(view->imageView->transform(), shown);
    // Six seconds of the zoom were left, so ten would show a motion that had only been paused.
    loop->advance(10.0);
    EXPECT_EQ(platform::ViewMotion::presentationTransform(*view->imageView), shown);
    // The middle of 768 × 1004: stopping must not move the picture either.
    EXPECT_EQ(view->imageView->center(), (platform::Point{384, 502}));
}

// ---- the style JSON and the logo ----------------------------------------------------------------

TEST_F(SlideshowTest, TheStyleGivesTheFontsAndALongEnoughWebLogo) {
    const std::string logo = server->url("/pictures/logo.png");
    // Quoted, the logo text is two characters longer than the address; pad it to 49 and 50.
    const auto padded = [&](size_t quotedLength) {
        // The query only adds length: the server still answers with the logo, as the path stays
        // the same. The number of characters in the server's address is not fixed, so the padding
        // is worked out here and not written down.
        std::string url = logo + "?";
        while (url.size() + 2 < quotedLength) url += "x";
        return url;
    };
    struct Case {
        const char* name;
        int status;
        std::string body;
        platform::Font header, title;
        bool logoShown;
        platform::Size logoSize;
    };
    // The fonts the labels keep when no style is applied. A server error, an HTML page and a JSON
    // list all lead there.
    const platform::Font none{};
    const Json theme = {{"colors", {{"hfont", "Theme Serif"}, {"pfont", "Theme Sans"}}}};
    // An empty header font falls back to the theme's, and where neither exists the name is "" but
    // the size is still set. The quoted logo text counts from 50 characters on, so an address of
    // 48 is the shortest that is used.
    const Case cases[] = {
        {"own fonts", 200, Json{{"color_settings", {{"hfont", "Georgia"}, {"pfont", "Verdana"}}}, {"theme", theme}}.dump(),
         {"Georgia", 72, false}, {"Verdana", 32, false}, false, {}},
        {"empty header font takes the theme's", 200,
         Json{{"color_settings", {{"hfont", ""}, {"pfont", "Verdana"}}}, {"theme", theme}}.dump(),
         {"Theme Serif", 72, false}, {"Verdana", 32, false}, false, {}},
        {"server error", 500, "{}", none, none, false, {}},
        {"an HTML page", 200, "<html><body>Not here</body></html>", none, none, false, {}},
        {"not a dictionary", 200, "[1, 2]", none, none, false, {}},
        {"logo of 49", 200, Json{{"color_settings", {{"lrglogo", padded(49)}}}}.dump(), {"", 72, false}, {"", 32, false}, false, {}},
        {"logo of 50", 200, Json{{"color_settings", {{"lrglogo", padded(50)}}}}.dump(), {"", 72, false}, {"", 32, false}, true, {120, 40}},
        {"logo that does not load", 200,
         Json{{"color_settings", {{"lrglogo", server->url("/pictures/missing-logo-of-a-long-enough-name.png")}}}}.dump(),
         {"", 72, false}, {"", 32, false}, true, {0, 0}},
        {"logo not on the web", 200,
         Json{{"color_settings", {{"lrglogo", "file:///etc/hostname/of-a-long-enough-name-to-count.png"}}}}.dump(),
         {"", 72, false}, {"", 32, false}, false, {}},
    };
    for (const auto& c : cases) {
        // The HTML body and the server error go out as text/html and everything else as JSON, so
        // these two cases differ from the rest in their type as well.
        answerStyle(c.status, c.body, c.status == 200 && c.body[0] != '<' ? "application/json" : "text/html");
        // Old lines have to go before the controller is created, or the wait below would be
        // satisfied by the case before.
        log.clear();
        controller = ZVSplashController::create(Rect(0, 0, 768, 1004));
        // The style comes from a real server on another thread, so there is no fixed moment to
        // check at. Each outcome has its own log line, and with a logo the test has to wait for
        // the later one.
        ASSERT_TRUE(waitForLog(c.logoShown ? "logo in place" : c.header == none ? "default fonts" : "style applied")) << c.name;
        ZVSplashView& view = *controller->splashView;
        EXPECT_EQ(view.titleNamesLabel->font(), c.header) << c.name;
        EXPECT_EQ(view.articlesNamesLabel->font(), c.title) << c.name;
        EXPECT_EQ(view.timesLabel->font(), platform::Font::systemFont(18)) << c.name;
        EXPECT_EQ(!view.logoImageView->isHidden(), c.logoShown) << c.name;
        // The logo takes the place of the title, so exactly one of the two is hidden. That holds
        // even for a logo that did not load.
        EXPECT_EQ(view.titleNamesLabel->isHidden(), c.logoShown) << c.name;
        if (c.logoShown) {
            // The logo sits at (50, 50) in its own size, 120 × 40. One that failed to load has an
            // empty frame there and no image.
            EXPECT_EQ(view.logoImageView->frame(), Rect({50, 50}, c.logoSize)) << c.name;
            EXPECT_EQ(view.logoImageView->image().has_value(), c.logoSize.width > 0) << c.name;
        }
        controller.reset();
    }
}

}  // namespace
