// The readiness judge (updateDownloadingStatus) and the page services the launch relies on: the
// one announcement of "DataSource_Available", the toolbar render flags, the base-URL rewrite of
// seed templates and the small helpers.

#include "templates_fixture.h"

#include "platform/Regex.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressView.h"
#include "screens/ZVHomeViewController.h"

namespace {

// Launch readiness is judged here by setting the delegate's flags, settings and stored templates,
// calling its methods directly and checking what was posted, requested or changed. The
// announcement tests start from a state in which nothing is missing, undo one condition at a time
// and count posts through this scoped observer. Its callback writes to the object through `this`,
// so the observer is removed on destruction and copying is deleted. The later tests use the plain
// fixture and cover toolbar flags, base tags, the progress view and keyboard notifications.
class Announcements {
public:
    Announcements() {
        token_ = platform::NotificationCenter::defaultCenter().addObserver(
            ZVDataSourceDidAvailable, nullptr, [this](const platform::Notification& n) {
                ++count;
                sender = n.object;
            });
    }
    ~Announcements() { platform::NotificationCenter::defaultCenter().removeObserver(token_); }
    Announcements(const Announcements&) = delete;
    Announcements& operator=(const Announcements&) = delete;
    int count = 0;
    const void* sender = nullptr;

private:
    platform::ObserverToken token_;
};

}  // namespace

class ReadinessTest : public TemplatesTest {
protected:
    // The base set-up runs first because it resets the process state and gives the delegate a new
    // RequestType; a screen handed over earlier would be set on state that is about to be reset.
    // The screen's template name, home.html, is the one everythingReady() stores a template under.
    void SetUp() override {
        TemplatesTest::SetUp();
        screen = std::make_shared<ZVHomeViewController>();
        screen->setCategoryTemplateName("home.html");
        app().setTempViewController(screen);
    }
    // Everything the announcement waits for, with the home template and its settings in the store.
    void everythingReady() {
        // Only "categories" is declared, so neither article lists nor toolbars are part of this
        // ready state. Setting it again also replaces the "articles" settings that one of the
        // cases below leaves behind.
        setSettings(Json{{"includeTemplateTypes", {"categories"}}});
        model().setTemplateToDataSource("<html>home</html>", 1, std::string("home.html"));
        model().setCategoryTemplateAttribute(Json{{"objCnt", "1"}}, std::string("home.html"));
        // The pointer refers to the delegate's own request flags, so these writes are what the
        // judge reads, and a case can later clear one through requestType().
        auto flags = app().requestType();
        flags->contentJsonReady = 1;
        flags->categoryDataReady = 1;
        flags->adLogoFinished = 1;
        app().mIsTopPageGetRendered = true;
        app().mIsBottomPageGetRendered = true;
        // The content was requested already (its request is the content step's own business).
        app().mHomePageTemplateDidLoad = true;
    }
    std::shared_ptr<ZVHomeViewController> screen;
};

TEST_F(ReadinessTest, DataSourceAvailableIsPostedOncePerLaunch) {
    everythingReady();
    Announcements posted;
    // Three triggers follow with everything ready: two direct judgements and a toolbar render
    // callback. Only the first may post; mIsNotificationSend then stays set and marks the launch
    // as announced.
    app().updateDownloadingStatus();
    app().updateDownloadingStatus();
    app().topToolBarGetRender();
    EXPECT_EQ(posted.count, 1);
    EXPECT_EQ(posted.sender, &app());
    EXPECT_TRUE(app().mIsNotificationSend.load());
}

TEST_F(ReadinessTest, NothingIsPostedWhileAnythingIsMissing) {
    struct Case {
        const char* name;
        // Each case undoes exactly one condition of the ready state, so a count of zero can be
        // traced to that condition.
        std::function<void(Zelvo_IPadAppDelegate&)> spoil;
    };
    const Case cases[] = {
        {"category update in progress", [](Zelvo_IPadAppDelegate& a) { a.mCategoryUpdateIsInProgress = true; }},
        {"content JSON not ready", [](Zelvo_IPadAppDelegate& a) { a.requestType()->contentJsonReady = 0; }},
        {"category data not ready", [](Zelvo_IPadAppDelegate& a) { a.requestType()->categoryDataReady = 0; }},
        {"ads not done", [](Zelvo_IPadAppDelegate& a) { a.requestType()->adLogoFinished = 0; }},
        {"top toolbar not rendered", [](Zelvo_IPadAppDelegate& a) { a.mIsTopPageGetRendered = false; }},
        {"bottom toolbar not rendered", [](Zelvo_IPadAppDelegate& a) { a.mIsBottomPageGetRendered = false; }},
        {"home template missing", [](Zelvo_IPadAppDelegate&) { ZVDataSourceManager::resetSharedInstanceForTesting(); }},
        {"article lists declared but no list template",
         [](Zelvo_IPadAppDelegate&) { ZVAppSettingsManager::sharedInstance().setAppSettingsDict(Json{{"includeTemplateTypes", {"articles"}}}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // These two flags are reset by hand because everythingReady() doesn't touch them. A sent
        // flag left set would keep the count at zero whatever the case spoils, and the first case
        // leaves the category update marked as in progress.
        app().mIsNotificationSend = false;
        app().mCategoryUpdateIsInProgress = false;
        everythingReady();
        // Spoiling has to come after everythingReady(), which would otherwise restore the very
        // condition the case removes.
        c.spoil(app());
        // A new observer per case starts from zero and is unregistered at the end of the
        // iteration, so counts don't carry over.
        Announcements posted;
        app().updateDownloadingStatus();
        EXPECT_EQ(posted.count, 0);
    }
    // Once the category update is over, the next judgement announces.
    app().mIsNotificationSend = false;
    // The last case left settings that declare "articles" without a list template; this call puts
    // the ready settings back, so the category update is the only thing holding the announcement.
    everythingReady();
    app().mCategoryUpdateIsInProgress = true;
    Announcements posted;
    app().updateDownloadingStatus();
    app().mCategoryUpdateIsInProgress = false;
    app().updateDownloadingStatus();
    EXPECT_EQ(posted.count, 1);
}

// The content is requested once the home page's template is present, and only then.
TEST_F(ReadinessTest, ContentIsRequestedOnceTheHomeTemplateIsPresent) {
    // The server is started first because the judgement that finds the home template goes on to
    // request content.
    startServer();
    app().updateDownloadingStatus();
    // The model starts empty, so the first judgement finds no home template and must leave the
    // flag clear for the second one to act on.
    EXPECT_FALSE(app().mHomePageTemplateDidLoad.load());
    app().setTemplateToDataSource("<html>home</html>", 1, std::string("home.html"));
    app().updateDownloadingStatus();
    EXPECT_TRUE(app().mHomePageTemplateDidLoad.load());
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults().boolForKey("ZVCategories")) << "the kind is registered";
}

// The judge belongs to the main thread: a call from a download thread is handed over.
TEST_F(ReadinessTest, JudgeCalledFromAWorkerRunsOnTheMainThread) {
    everythingReady();
    // Atomic, like `done` below, because both are shared between the worker and the thread that
    // turns the loop.
    std::atomic<bool> onMain{false};
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        ZVDataSourceDidAvailable, nullptr, [&](const platform::Notification&) { onMain = platform::MainLoop::main().isMainThread(); });
    std::atomic<bool> done{false};
    std::thread worker([&] {
        app().updateDownloadingStatus();
        done = true;
    });
    // The worker waits for the main loop to run its call: turn the loop until it is back.
    for (int turn = 0; turn < 5000 && !done.load(); ++turn) {
        loop->drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    EXPECT_TRUE(onMain.load());
    // The observer refers to the local `onMain`, so it must be removed before the test returns.
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

// ---- Toolbars ------------------------------------------------------------------------------------

TEST_F(TemplatesTest, ToolbarsDisabledMarkBothToolbarPagesRendered) {
    // "toolbars" is absent from the declared kinds, so both pages count as rendered at once, with
    // no download to wait for.
    setSettings(Json{{"includeTemplateTypes", {"categories"}}});
    app().requestDynamicToolbar();
    EXPECT_TRUE(app().mIsTopPageGetRendered.load());
    EXPECT_TRUE(app().mIsBottomPageGetRendered.load());
}

// A cached toolbar whose template is empty is requested again and does not count as ready; when
// that request fails it counts, so the launch does not wait for a toolbar that will not come.
TEST_F(TemplatesTest, EmptyCachedToolbarIsRequestedAgain) {
    startServer();
    setSettings(Json{{"includeTemplateTypes", {"categories", "toolbars"}}});
    laterLaunch();
    ASSERT_TRUE(cache().storeArray(Json::array({"top.html", "empty.html"}), "ToolbarName"));
    cacheTemplate(12, "top.html", "<html>oIP.registerSettings({\"tablet\":{\"position\":\"none\"}});</html>");
    cacheTemplate(12, "empty.html", "");

    app().requestDynamicToolbar();
    // Both names are counted as expected, but only top.html, which has text in the cache, counts
    // as downloaded. With 1 of 2 done, the top page isn't marked rendered yet.
    EXPECT_EQ(app().mNoOfToolBars.load(), 2);
    EXPECT_EQ(app().mNoOfToolBarsDownloaded.load(), 1);
    EXPECT_FALSE(app().mIsTopPageGetRendered.load());
    finishDownloads();

    // Only the empty toolbar is asked for; a request for top.html would show that its cached copy
    // had been ignored.
    const std::vector<std::string> expected = {"/6.0/toolbar/" + net() + "/empty.html"};
    EXPECT_EQ(templateRequests(), expected);
    // The failed request still raises the count from 1 to 2, which matches the expected number and
    // lets both pages be marked rendered.
    EXPECT_EQ(app().mNoOfToolBarsDownloaded.load(), 2);
    EXPECT_TRUE(app().mIsTopPageGetRendered.load());
    EXPECT_TRUE(app().mIsBottomPageGetRendered.load());
}

// ---- Base URL rewrite ----------------------------------------------------------------------------

TEST_F(TemplatesTest, BaseUrlRewrite) {
    const std::string seed = cache().getBaseURLOfBundle();
    ASSERT_FALSE(seed.empty());
    struct Case {
        const char* name;
        std::string html;
        std::string expected;
    };
    // Only a non-empty, double-quoted href inside a base tag is replaced; letter case and spacing
    // around it stay as written. In the case with several copies, the link has the same address as
    // the base tags, so a plain search and replace of that address would wrongly change the link
    // too.
    const std::vector<Case> cases = {
        {"no base tag", "<html><head></head></html>", "<html><head></head></html>"},
        {"base tag", "<head><base href=\"http://x.example/t/\"></head>", "<head><base href=\"" + seed + "\"></head>"},
        {"upper case and spaces", "<BASE  HREF = \"http://x.example/\" >", "<BASE  HREF = \"" + seed + "\" >"},
        {"single quotes", "<base href='http://x.example/'>", "<base href='http://x.example/'>"},
        {"unquoted", "<base href=http://x.example/>", "<base href=http://x.example/>"},
        {"empty value", "<base href=\"\">", "<base href=\"\">"},
        {"every copy of the tag, only the tag",
         "<base href=\"http://x/\">\n<a href=\"http://x/\">a</a>\n<base href=\"http://x/\">",
         "<base href=\"" + seed + "\">\n<a href=\"http://x/\">a</a>\n<base href=\"" + seed + "\">"},
        {"empty page", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(app().getBaseURLReplacedString(c.html), c.expected) << c.name;
}

// ---- Helpers -------------------------------------------------------------------------------------

TEST_F(TemplatesTest, SmallPageServices) {
    auto progress = app().getAndSetProgressView();
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->tag(), 1234);
    EXPECT_EQ(ZVDataSource::sharedInstance().progressView, progress);
    auto* bar = dynamic_cast<platform::ProgressView*>(progress.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->style(), platform::ProgressViewStyle::Bar);

    // The time ends in a colon and three digits, as in "2024/01/31 08:05:09:123", and matchesWhole
    // rejects any extra text around it.
    auto pattern = platform::Regex::create("^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3}$");
    ASSERT_TRUE(pattern);
    EXPECT_TRUE(pattern->matchesWhole(app().getCurrentTime())) << app().getCurrentTime();

    app().registerKeyboardNotifiction();
    app().registerKeyboardNotifiction();
    auto& center = platform::NotificationCenter::defaultCenter();
    // The count is taken after two registrations and compared after a third, so registering again
    // must not add observers. The posts in between show that the registration still works after
    // being repeated.
    const size_t observers = center.observerCount();
    center.postNotificationName(platform::kKeyboardWillShowNotification);
    EXPECT_TRUE(app().isKeyBoardPresented());
    center.postNotificationName(platform::kKeyboardWillHideNotification);
    EXPECT_FALSE(app().isKeyBoardPresented());
    app().registerKeyboardNotifiction();
    EXPECT_EQ(center.observerCount(), observers) << "one registration per notification";
}

// The toolbar progress bar goes when offline, or when everything is cached; otherwise it stays.
// A failed category download offers the alert of tag 104, answered by the delegate.
TEST_F(TemplatesTest, ToolbarProgressBarRemoval) {
    auto nav = std::make_shared<platform::NavigationController>();
    app().setNavController(nav);
    auto busy = std::make_shared<platform::View>();
    busy->setTag(12);
    nav->view().addSubview(busy);
    auto progress = app().getAndSetProgressView();
    nav->view().addSubview(progress);
    app().bringProgressViewToFront();
    EXPECT_EQ(nav->view().subviews().back(), progress);

    // Online and nothing cached yet: the bar stays.
    app().removeProgresViewFromToolBar("true");
    EXPECT_EQ(nav->view().viewWithTag(1234), progress.get());
    EXPECT_EQ(ZVDataSource::sharedInstance().progressView, progress);

    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // These three defaults together stand for "everything is cached". The next call passes the
    // same "true" as the one before, so the different outcome comes from them.
    defaults.setObject(Json::array({"1"}), "CatDownloaded");
    defaults.setBool(true, "appCache");
    defaults.setBool(true, "IsImageDownloadedForCategory");
    platform::LogCapture log;
    app().removeProgresViewFromToolBar("true");
    // Both the bar (tag 1234) and the busy view (tag 12) leave the toolbar, and the facade drops
    // its reference to the bar as well.
    EXPECT_EQ(nav->view().viewWithTag(1234), nullptr);
    EXPECT_EQ(nav->view().viewWithTag(12), nullptr);
    EXPECT_FALSE(ZVDataSource::sharedInstance().progressView);
    EXPECT_TRUE(log.contains("--->> js called with download status value: true"));

    // The network alert shows while the network is down.
    app().setIsReachable(false);
    app().removeProgresViewFromToolBarForFalse();
    // Draining runs whatever the call queued on the main loop before the top alert is looked up.
    loop->drain();
    auto alert = platform::AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), 104);
    EXPECT_EQ(alert->numberOfButtons(), 1);
}
