// The caching of the stored templates' resources against the local server: a run knows its size
// before the first answer, ends once every answer is in, declares the app cached only when none
// failed, and ignores answers of a run that was reset. Also the delegate's page-settings parsers
// at the edges the shared page-format tests leave out.

#include "content_fixture.h"

#include "networking/ZLUserDrivenDesignUpdater.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"

using namespace contenttest;
using sampleserver::RouteKnob;

namespace {

// Three kinds of resource, in both quote styles: a style sheet, a script and an image.
const char* const kGood = R"(<link href="css/gazette.css"><script src="js/gazette.js"></script><img src='images/fav.png'>)";
const char* const kOtherGood = R"(<img src='images/back.png'>)";
// Names an image the server can't deliver, which makes the template that holds it fail.
const char* const kBroken = R"(<img src='images/missing.png'>)";

}  // namespace

class TemplateCachingTest : public ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        token = platform::NotificationCenter::defaultCenter().addObserver(
            "ZLAppCachingCompletionNotification", nullptr, [this](const platform::Notification&) { ++completions; });
        // A run starts only with the home page in the window and the first launch over, so both
        // are arranged here for every test; CachingWaitsForItsMoment takes them away one at a
        // time.
        app().setIsViewAddedToWindow(true);
        ZVUtilities::setFirstLaunchOfApp(true);  // the seed launch is over
    }

    // Three stored templates and one dynamic top toolbar (plus one that is neither top nor bottom).
    void storeTemplates(const std::string& listHtml) {
        // The run's size is 4: the three templates of types 1 to 3 and the toolbar "header.html",
        // whose position is top. "floating.html" is in the middle and does not count. Only the
        // list template varies, so a test can make exactly one of the four fail.
        model().setTemplateToDataSource(kGood, 1, std::string("home.html"));
        model().setTemplateToDataSource(listHtml, 2, std::string("list.html"));
        model().setTemplateToDataSource(kOtherGood, 3, std::string("story.html"));
        ZVCache::sharedCache().storeTemplateContent(kOtherGood, std::string("header.html"), 12);
        model().setToolBarTemplateSettings(Json{{"header.html", {{"tablet", {{"position", "top"}}}}},
                                                {"floating.html", {{"tablet", {{"position", "middle"}}}}}});
    }
    bool answeredAll() {
        // Before a run and after a reset both counts are 0 and would pass as equal, so a size
        // above 0 is asked for first. The downloaded count includes failures, so this means that
        // the run has ended, not that it went well.
        return app().getTotalTemplateSentForAttributeDownload() > 0 &&
               app().mTemplateAttributeDownloadedCount == app().getTotalTemplateSentForAttributeDownload();
    }
    static bool appCache() { return platform::UserDefaults::standardUserDefaults().boolForKey("appCache"); }

    platform::ObserverToken token;
    int completions = 0;
};

TEST_F(TemplateCachingTest, RunCountsEveryTemplateFirstAndDeclaresTheAppCachedOnce) {
    storeTemplates(kOtherGood);
    app().cacheTemplateIcons();
    // Nothing has answered yet (answers come on the main thread), and the run knows its size.
    EXPECT_EQ(app().getTotalTemplateSentForAttributeDownload(), 4);
    EXPECT_EQ(app().getTotalTemplateAttributeDownloadFinishCount(), 0.0f);
    EXPECT_FALSE(appCache());

    // After the last answer is counted, the drain lets work still queued on the main loop run, so
    // that a second completion notice would be seen by the checks below.
    ASSERT_TRUE(runUntil([&] { return answeredAll(); }, 60));
    loop->drain();
    EXPECT_EQ(app().getTotalTemplateAttributeDownloadFinishCount(), 4.0f);
    EXPECT_TRUE(appCache());
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(app().templateCachingFailures().empty());
    EXPECT_TRUE(app().needToShowCancelButtonOnNetworkError());
    // The list, the story and the toolbar template all name back.png, yet the server sees one
    // request for it.
    EXPECT_EQ(requestsTo("/resources_6.0.x/" + netId() + "/images/back.png").size(), 1u)
        << "one resource shared by templates is fetched once";
}

TEST_F(TemplateCachingTest, RunStartedOnABackgroundThreadEndsOnce) {
    storeTemplates(kOtherGood);
    // As the home page push starts it: off the main thread, while answers arrive on it.
    platform::DispatchQueue::global().async([] { ZVUtilities::getAppDelegate().cacheTemplateIcons(); });
    // Here the run starts on another thread, so the wait covers the completion notice as well as
    // the counts.
    ASSERT_TRUE(runUntil([&] { return answeredAll() && completions > 0; }, 60));
    loop->drain();
    EXPECT_EQ(app().getTotalTemplateSentForAttributeDownload(), 4);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(appCache());
}

TEST_F(TemplateCachingTest, FailedTemplateKeepsTheAppUncachedAndIsNamed) {
    storeTemplates(kBroken);
    // The capture has to exist before the run starts, or the line naming the failed template would
    // be missed.
    platform::LogCapture log;
    app().cacheTemplateIcons();
    ASSERT_TRUE(runUntil([&] { return answeredAll(); }, 60));
    loop->drain();
    EXPECT_EQ(app().mTemplateAttributeDownloadedCount, 4) << "the failure counts as answered";
    EXPECT_FALSE(appCache());
    EXPECT_EQ(completions, 0);
    // A failure is named by type and template name, so "2/list.html" is the type 2 template stored
    // as list.html.
    EXPECT_EQ(app().templateCachingFailures(), std::vector<std::string>{"2/list.html"});
    EXPECT_TRUE(log.contains("2/list.html"));

    // The next run, with the template mended, completes.
    model().setTemplateToDataSource(kOtherGood, 2, std::string("list.html"));
    // The new run has to start its counts and its failures afresh. With the old 4 of 4 left
    // standing, answeredAll would be true at once, and the old failure would keep the app
    // uncached.
    app().cacheTemplateIcons();
    ASSERT_TRUE(runUntil([&] { return answeredAll(); }, 60));
    loop->drain();
    EXPECT_TRUE(appCache());
    EXPECT_EQ(completions, 1);
}

TEST_F(TemplateCachingTest, AnswersOfAResetRunCountForNothing) {
    storeTemplates(kOtherGood);
    app().cacheTemplateIcons();
    // Answers are counted on the main thread, which has not run its loop since the start, so none
    // can have been counted before the reset.
    app().resetAllQuollTemplateCachingFlags();
    // The downloads are allowed to finish and their answers to be delivered. Only then do the
    // zeros below show that the answers were ignored and had not merely failed to arrive yet.
    if (auto* queue = facade().templateAttributeDownloaderQueue()) queue->waitUntilAllOperationsAreFinished();
    loop->drain();
    EXPECT_EQ(app().mTemplateAttributeDownloadedCount, 0);
    EXPECT_EQ(app().getTotalTemplateSentForAttributeDownload(), 0);
    EXPECT_FALSE(appCache());
    EXPECT_EQ(completions, 0);
}

TEST_F(TemplateCachingTest, CachingWaitsForItsMoment) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    // Each case breaks one condition and leaves the rest in order. The forced design takes two
    // settings together: the cache status entry for tab 0 and category 0 that announces it, and
    // the pending mark for a prompt not yet answered.
    const std::vector<Case> cases = {
        {"first launch of the app", [&] { ZVUtilities::setFirstLaunchOfApp(false); }},
        {"home page not in the window", [&] { app().setIsViewAddedToWindow(false); }},
        {"templates still downloading", [&] { facade().setNoOfTemplatesDownloaded(1); }},
        {"forced design waiting for its prompt", [&] {
             model().setCacheStatus(Json::array({Json{{"tab", "0"}, {"category_id", "0"}, {"enabled", "true"}}}));
             platform::UserDefaults::standardUserDefaults().setBool(true, "forceDesignPending");
         }},
    };
    storeTemplates(kOtherGood);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        app().cacheTemplateIcons();
        // A run knows its size as soon as it starts, so 0 directly after the call means that none
        // was started.
        EXPECT_EQ(app().getTotalTemplateSentForAttributeDownload(), 0);
        // Puts back everything a case may have changed, whichever it was, so that the next one is
        // held back by its own condition alone.
        ZVUtilities::setFirstLaunchOfApp(true);
        app().setIsViewAddedToWindow(true);
        facade().setNoOfTemplatesDownloaded(0);
        model().setCacheStatus(Json::array());
        platform::UserDefaults::standardUserDefaults().setBool(false, "forceDesignPending");
        ZLUserDrivenDesignUpdater::shared().setIsUpdateInProgress(false);
    }
    // A forced design the user accepted, which the server goes on announcing: its pages get their
    // resources, whether its bundle installed or none did (the relaunch then runs on the templates
    // the server serves).
    for (const bool bundleInstalled : {true, false}) {
        SCOPED_TRACE(bundleInstalled ? "bundle installed" : "no bundle installed");
        // The same announcement as in the case above, but with the pending mark off. It is
        // therefore the waiting prompt that holds caching back, not the announcement.
        model().setCacheStatus(Json::array({Json{{"tab", "0"}, {"category_id", "0"}, {"enabled", "true"}}}));
        ZLUserDrivenDesignUpdater::shared().setIsUpdateInProgress(!bundleInstalled);
        app().cacheTemplateIcons();
        EXPECT_EQ(app().getTotalTemplateSentForAttributeDownload(), 4);
        ASSERT_TRUE(runUntil([&] { return answeredAll(); }, 60));
        loop->drain();
        // Clears the counts, so that the 4 expected in the second pass can't be left over from the
        // first.
        app().resetAllQuollTemplateCachingFlags();
        model().setCacheStatus(Json::array());
        ZLUserDrivenDesignUpdater::shared().setIsUpdateInProgress(false);
    }
    // In preview the forced design refresh does not hold it back.
    app().setPreviewMode(true);
    model().setCacheStatus(Json::array({Json{{"tab", "0"}, {"category_id", "0"}, {"enabled", "true"}}}));
    app().cacheTemplateIcons();
    EXPECT_EQ(app().getTotalTemplateSentForAttributeDownload(), 4);
    ASSERT_TRUE(runUntil([&] { return answeredAll(); }, 60));
    app().setPreviewMode(false);
}

TEST_F(TemplateCachingTest, PreloadingHomeKeepsTheCachingFinishedFlag) {
    setHome("categories/" + netId() + "?preloadImages=true");
    storeTemplates(kOtherGood);
    EXPECT_FALSE(app().isQUollTemplateCachingFinished());
    app().cacheTemplateIcons();
    ASSERT_TRUE(runUntil([&] { return answeredAll(); }, 60));
    loop->drain();
    EXPECT_TRUE(app().isQUollTemplateCachingFinished());
    // Drops the defaults object held in memory, so that the next read has to come from what was
    // stored.
    platform::UserDefaults::resetStandardUserDefaults();
    EXPECT_TRUE(app().isQUollTemplateCachingFinished()) << "stored, not only in memory";
    app().resetTemplateCachingFinishedFlagInUserDefault();
    EXPECT_FALSE(app().isQUollTemplateCachingFinished());
}

// ---- Parsers --------------------------------------------------------------------------------------

TEST(TemplateSettingsParsers, ToolbarSettingsLoseTheirSingleQuotes) {
    auto& app = ZVUtilities::getAppDelegate();
    struct Case {
        std::string html;
        std::optional<Json> expected;
    };
    // All single quotes are removed before parsing, also those inside a value, so "it's" becomes
    // "its". Without the closing ");", or with text that does not parse, there is no result. The
    // last two rows mark the limit: 7 characters of JSON and 791 spaces put the closing 798
    // characters after the parenthesis, which is still found; one more space and it is not.
    const std::vector<Case> cases = {
        {"x oIP.registerSettings('{\"tablet\":{\"position\":\"top\"}}'); y", Json{{"tablet", {{"position", "top"}}}}},
        {"oIP.registerSettings({\"a\":1});", Json{{"a", 1}}},
        {"oIP.registerSettings('{\"a\":\"it's\"}');", Json{{"a", "its"}}},
        {"oIP.registerSettings({\"a\":1})", std::nullopt},
        {"no settings here", std::nullopt},
        {"oIP.registerSettings({'a':);", std::nullopt},
        {"oIP.registerSettings(" + std::string("{\"a\":1}") + std::string(791, ' ') + ");", Json{{"a", 1}}},
        {"oIP.registerSettings(" + std::string("{\"a\":1}") + std::string(792, ' ') + ");", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(app.getToolBarAttributeInfoFromContent(c.html), c.expected) << c.html.substr(0, 60);
}

TEST(TemplateSettingsParsers, PageSettingsWindowAndControlSettings) {
    auto& app = ZVUtilities::getAppDelegate();
    // Seven characters long: with 790 spaces the closing starts at 797 and is found, with 791 it
    // starts at 798 and is not.
    const std::string json = "{\"a\":1}";
    // The closing "');" must start within 797 characters after the marker to lie inside the window.
    EXPECT_EQ(app.getRegisterSettingInfoFromContent("oIP.registerSettings('" + json + std::string(790, ' ') + "');"),
              (Json{{"a", 1}}));
    EXPECT_EQ(app.getRegisterSettingInfoFromContent("oIP.registerSettings('" + json + std::string(791, ' ') + "');"),
              std::nullopt);
    // Each line is a name and a value parted by a slash, and the value stays text: "2", not the
    // number.
    EXPECT_EQ(app.getPageControllerInfoFromContent("<!-- CONTROL_SETTINGS\nswipeCnt/2\n-->"), (Json{{"swipeCnt", "2"}}));
    EXPECT_EQ(app.getPageControllerInfoFromContent("<!-- CONTROL_SETTINGS\nswipeCnt\npaging/false\nswipeCnt/3\nswipeCnt/4\n-->"),
              (Json{{"paging", "false"}, {"swipeCnt", "4"}}))
        << "a line without a value is skipped; a later line wins";
}
