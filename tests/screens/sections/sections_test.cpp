// The sections page (its builds and its own commands), the general and settings screens' links,
// and the home screen's category download and refresh checks.

#include "screens/home/home_fixture.h"

#include "core/ZVDataSourceManager+Sections.h"
#include "platform/Log.h"
#include "platform/ui/PopoverController.h"
#include "screens/ZVGeneralViewController.h"
#include "screens/ZVPopoverController.h"
#include "screens/ZVScreenFactory.h"
#include "screens/ZVSectionsViewController.h"
#include "screens/ZVSettingsViewController.h"

#include <filesystem>
#include <fstream>

namespace {

using Json = platform::Json;

// The cast is to a reference, so a web view of any other class throws std::bad_cast here and fails
// the test, instead of giving a null pointer that breaks later.
platform::HeadlessWebView& headless(platform::WebView* web) { return dynamic_cast<platform::HeadlessWebView&>(*web); }

// The last HTML the web view was given, or "".
std::string lastHTML(platform::WebView* web) {
    std::string html;
    // Each HTML record overwrites the one before, so the last one wins. Records of plain requests
    // are passed over, so a request loaded after the HTML does not hide it.
    for (const auto& record : web->loadHistory())
        if (record.kind == platform::WebView::LoadRecord::Kind::HTMLString) html = record.html;
    return html;
}

// A screen that shows the sections and records what the page tells it.
class SectionsOwner : public ZVViewController {
public:
    std::string className() const override { return "SectionsOwner"; }
    std::vector<ZVViewController*> loaded;
};

// Fixture with two categories, "7" and "8", held twice: as content with an article, and as a
// skeleton without articles. The difference lets a test tell from a page's JSON which of the two
// it was built from.
class SectionsTest : public HomeTest {
protected:
    void SetUp() override {
        // An override of SetUp replaces the base one, so that has to be called by hand. It goes
        // first so that the model values set below are put on top of whatever it prepares.
        HomeTest::SetUp();
        // Without a network id this is "", and the tests go on with it. They append it to the
        // sections address, where it stands in the place of a category.
        netId = ZVUtilities::getNetId().value_or("");
        auto& model = ZVDataSourceManager::sharedInstance();
        // An article list is kept under a key equal to the category's own cid: "7" holds item 71.
        // Category 8 has no such key, so it is a category without articles.
        model.setDataSource(Json::array({Json{{"cid", "7"}, {"title", "News"}, {"7", Json::array({Json{{"item_id", "71"}}})}},
                                         Json{{"cid", "8"}, {"title", "Sport"}}}));
        model.setJsonSkeleton(Json::array({Json{{"cid", "7"}, {"title", "News"}}, Json{{"cid", "8"}, {"title", "Sport"}}}));
    }

    // Puts the page's HTML template and its layout settings in the shared data source manager.
    // Call it before the page loads, because the build takes both from there; a later call
    // replaces them for the next build.
    static void setSectionsTemplate(const std::string& html, const Json& settings) {
        auto& model = ZVDataSourceManager::sharedInstance();
        model.setTemplateDictionaryValue(Json(html), "ZVSections");
        model.setSectionsTemplateSettings(settings);
    }

    // Makes a sections page and runs its first load to the end. The request has to be set before
    // loadWebRequest, which works from it, and view() is called only for its effect, so that the
    // page has its views by then.
    std::shared_ptr<ZVSectionsViewController> makeSections(const std::string& url) {
        auto page = std::dynamic_pointer_cast<ZVSectionsViewController>(makeScreenOfKind(ZVScreenKind::Sections));
        page->setWebRequest(platform::UrlRequest::withString(url));
        page->view();
        page->loadWebRequest();
        // Runs whatever the load has queued on the main loop, so that a test sees the finished
        // state as soon as this returns.
        loop->drain();
        return page;
    }

    std::string netId;
};

TEST_F(SectionsTest, TheBuildTakesItsDataByTheLayoutAndTheCategory) {
    // The bars mark where one placeholder ends and the next begins. They let a check say which
    // placeholder a text came from: "|[]|" can only be the middle one.
    const std::string tmpl = "<html><head></head><body>{jsonStr}|{adStr}|\"{appSettings}\"</body></html>";
    // One row for each way to choose the data: the layout settings pick the source, and the last
    // part of the address picks the category. With fetchData the articles come along; with
    // ignoreCategory even the unknown category "99" gives the whole list.
    struct Case {
        const char* name;
        Json settings;
        std::string category;
        const char* expected;  // text in the page's JSON; nullptr: no page built
    } cases[] = {
        {"skeleton of the category", Json{{"style", "0"}}, "7", R"({"cid":"7","title":"News"}|)"},
        {"content with its articles", Json{{"fetchData", "true"}}, "7", R"("7":[{"item_id":"71"}])"},
        {"the whole list for the network id", Json::object(), netId, R"([{"cid":"7","title":"News"},{"cid":"8")"},
        {"the whole list when told to", Json{{"ignoreCategory", "true"}}, "99", R"([{"cid":"7")"},
        {"no such category", Json::object(), "99", nullptr},
    };
    setSettings(Json{{"Category_AnimationType", "2"}, {"colour", "red"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings go in before the page is made, since makeSections builds at once. Every
        // case gets a new page, so no HTML is left over from the case before.
        setSectionsTemplate(tmpl, c.settings);
        auto page = makeSections("http://127.0.0.1:8089/6.0/sections/" + c.category);
        const std::string html = lastHTML(page->webView.get());
        if (!c.expected) {
            // An empty result means that no HTML string was loaded. The empty templateString also
            // shows that the page holds nothing it could fall back on at a later load.
            EXPECT_TRUE(html.empty());
            EXPECT_TRUE(page->templateString.empty());
            // Without a page to build, the request itself is loaded.
            EXPECT_EQ(page->webView->loadHistory().front().kind, platform::WebView::LoadRecord::Kind::Request);
            continue;
        }
        // The skeleton case looks for the object from its opening brace to the bar, so it matches
        // only a category with cid and title and no other key. The content's category 7, with its
        // article list, would not match.
        EXPECT_NE(html.find(c.expected), std::string::npos) << html;
        // Stands for the ads: with none at hand the placeholder becomes an empty JSON list, not an
        // empty text, so the page's script still gets a valid value.
        EXPECT_NE(html.find("|[]|"), std::string::npos);
        // The quoted placeholder becomes the settings object, quotes and all.
        EXPECT_NE(html.find(R"(|{"Category_AnimationType":"2","colour":"red"}</body>)"), std::string::npos) << html;
        // The template holds neither this text nor the offline one checked next, so both checks
        // are about what the build itself adds to the page.
        EXPECT_NE(html.find("oIP.oDeviceId ='"), std::string::npos);
        EXPECT_EQ(html.find("oIP.isOffline"), std::string::npos);
    }
}

// An unknown category makes a new page load its request, as the last case above shows. Here the
// page already has a built template, and that one is loaded again instead.
TEST_F(SectionsTest, ARebuildWithoutDataKeepsThePageItHad) {
    setSectionsTemplate("<html><head></head><body>{jsonStr}</body></html>", Json::object());
    auto page = makeSections("http://127.0.0.1:8089/6.0/sections/7");
    const std::string first = page->templateString;
    // Without this check two empty strings would compare equal below, and the test would pass for
    // a page that was never built.
    ASSERT_FALSE(first.empty());
    page->setWebRequest(platform::UrlRequest::withString("http://127.0.0.1:8089/6.0/sections/99"));
    // The first load's HTML has to go from the history. Otherwise lastHTML would find it there,
    // and the last check would hold even if the second load did nothing.
    page->webView->clearHistory();
    // The loop is not drained after this call, so the old HTML has to be loaded again within the
    // call itself.
    page->loadWebRequest();
    EXPECT_EQ(page->templateString, first);
    EXPECT_EQ(lastHTML(page->webView.get()), first);
}

TEST_F(SectionsTest, LinksGoToTheRouterAndTheFinishedReportTellsTheOwner) {
    setSectionsTemplate("<html><head></head><body>{jsonStr}</body></html>", Json::object());
    // The page gets the owner as a raw pointer. Declared before the page, the owner is destroyed
    // after the test's hold on the page ends, so the pointer stays valid while the page is used
    // here.
    auto owner = std::make_shared<SectionsOwner>();
    owner->view();
    auto page = makeSections("http://127.0.0.1:8089/6.0/sections/7");
    page->setDelegate(owner.get());
    // Set to true by hand so that the false expected at the end can only come from the finished
    // report.
    page->isDelayLoadingEnabled = true;
    auto& web = headless(page->webView.get());
    // The page has loaded its own content by now. Counting those records first lets the loop below
    // look only at what the link added.
    const size_t loads = web.loadHistory().size();
    // False means that the web view is told not to follow the link: the page hands the article
    // address on. The drain after it lets queued work run, so that a late load would show up in
    // the history too.
    EXPECT_FALSE(web.simulatePageLoad("http://127.0.0.1:8089/6.0/articles/40374/7", platform::NavigationType::LinkClicked));
    loop->drain();
    for (size_t i = loads; i < web.loadHistory().size(); ++i)
        EXPECT_NE(web.loadHistory()[i].kind, platform::WebView::LoadRecord::Kind::Request);
    ZVUtilities::getAppDelegate().setDeviceOrientaion(3);
    // The page reports by going to a special address by itself, hence the type Other and not a
    // click. The answer is false because the address is a signal and not a page to load.
    EXPECT_FALSE(web.simulatePageLoad("http://appsurl/finished", platform::NavigationType::Other));
    EXPECT_EQ(page->orientationMode(), 0);
    EXPECT_FALSE(page->isDelayLoadingEnabled);
    EXPECT_TRUE(page->isDoneRendering);
}

TEST_F(SectionsTest, TheRefreshLinkKeepsTheCacheWhenTheRestartDoesNotTake) {
    setSectionsTemplate("<html><head></head><body>{jsonStr}</body></html>", Json::object());
    auto page = makeSections("http://127.0.0.1:8089/6.0/sections/7");
    auto& cache = ZVCache::sharedCache();
    // Puts a file into the templates cache that the test can look for later. The check on its path
    // below proves that the path worked out here is the one storeArray writes to.
    ASSERT_TRUE(cache.storeArray(Json::array({1, 2}), "kept"));
    const std::string kept = *cache.cachePathForType(ZVCacheDirectoryTemplates) + "/kept";
    ASSERT_TRUE(std::filesystem::exists(kept));
    auto& web = headless(page->webView.get());
    // Offline the link is only loaded (nothing restarts).
    ZVUtilities::getAppDelegate().setIsReachable(false);
    // The app delegate's flag and the platform's status both tell whether there is a network. The
    // test changes them together, here and when it goes online again, so that they do not
    // contradict each other.
    platform::Reachability::setForcedStatus(platform::NotReachable);
    platform::LogCapture log;
    EXPECT_TRUE(web.simulatePageLoad("http://appsurl/refresh", platform::NavigationType::LinkClicked));
    EXPECT_FALSE(ZVDataSourceManager::sharedInstance().isAppReloading());
    ZVUtilities::getAppDelegate().setIsReachable(true);
    platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
    // The offline link was allowed to load, so the page is loaded afresh before the link is tried
    // a second time.
    page->loadWebRequest();
    loop->drain();
    // Online, while the failure alert of an earlier restart is up, no restart starts: the cache
    // comes back from its backup.
    ZVUtilities::getAppDelegate().mIsCleanRefreshIsInFailedAlertDisplayed.store(true);
    EXPECT_FALSE(web.simulatePageLoad("http://appsurl/refresh", platform::NavigationType::LinkClicked));
    // The app delegate outlives this test. The flag is taken back right after the link, since it
    // would go on blocking restarts.
    ZVUtilities::getAppDelegate().mIsCleanRefreshIsInFailedAlertDisplayed.store(false);
    // The file alone would also be there if the link had done nothing. The log line shows that a
    // restart was really tried and turned down.
    EXPECT_TRUE(log.contains("the restart did not start"));
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_FALSE(ZVDataSourceManager::sharedInstance().isAppReloading());
}

TEST_F(SectionsTest, AScreenShowsTheSectionsInItsPopoverOnceThePageHasReported) {
    setSectionsTemplate("<html><head></head><body>{jsonStr}</body></html>", Json{{"style", "0"}});
    auto opener = std::make_shared<SectionsOwner>();
    auto nav = std::make_shared<platform::NavigationController>(opener);
    // The opener is the root of the navigation controller that the app delegate now holds, so code
    // that asks the delegate for the current screens finds the opener.
    ZVUtilities::getAppDelegate().setNavController(nav);
    opener->displaySectionsPageWithRequest(platform::UrlRequest::withString("http://127.0.0.1:8089/6.0/sections"));
    auto kept = std::dynamic_pointer_cast<ZVSectionsViewController>(ZVDataSourceManager::sharedInstance().sectionViewController());
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(opener->sectionsPopover, nullptr);
    // The request was given without a category. The network id is appended to it, ".../sections"
    // becoming ".../sections/" and the id, which is the address that stands for the whole list.
    EXPECT_EQ(kept->webRequest()->url.absoluteString(), "http://127.0.0.1:8089/6.0/sections/" + netId);
    // No real page runs in the headless view, so its report is played by hand. The popover's
    // content is checked only after it.
    headless(kept->webView.get()).simulatePageLoad("http://appsurl/finished", platform::NavigationType::Other);
    EXPECT_EQ(opener->sectionsPopover->contentViewController(), kept.get());
}

TEST_F(SectionsTest, TheLaunchBuildsTheSharedPageOnlyForTheCustomPopover) {
    // With ignoreCategory the build has data whatever address the shared page is given, so a
    // missing page below cannot come from a missing category.
    setSectionsTemplate("<html><head></head><body>{jsonStr}</body></html>", Json{{"style", "0"}, {"ignoreCategory", "true"}});
    auto& model = ZVDataSourceManager::sharedInstance();
    createAndLoadSectionPage(model);
    EXPECT_EQ(model.sectionViewController(), nullptr);
    setSettings(Json{{"customPopover", "true"}});
    createAndLoadSectionPage(model);
    auto page = model.sectionViewController();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isNeedToRedrawThroughJS());
    EXPECT_TRUE(page->isContentModelDelegate());
    // A second launch call must keep the page: the same object is expected afterwards, not just an
    // equal one.
    createAndLoadSectionPage(model);
    EXPECT_EQ(model.sectionViewController(), page);
    // The redraw mark stays set from the creation until the page reports. The report clears it.
    headless(page->webView.get()).simulatePageLoad("http://appsurl/finished", platform::NavigationType::Other);
    EXPECT_FALSE(page->isNeedToRedrawThroughJS());
}

TEST_F(SectionsTest, TheAppsOwnPopoverStyleKeepsOnePageAndReloadsItOnlyForAnotherCategory) {
    setSettings(Json{{"customPopover", "true"}});
    setSectionsTemplate("<html><head></head><body>{jsonStr}</body></html>", Json{{"style", "1"}});
    auto opener = std::make_shared<SectionsOwner>();
    auto nav = std::make_shared<platform::NavigationController>(opener);
    ZVUtilities::getAppDelegate().setNavController(nav);
    auto& model = ZVDataSourceManager::sharedInstance();
    // Category addresses carry the network id first and the category last. The two requests differ
    // only in that last part, which is what decides between showing at once and loading again.
    const auto news = platform::UrlRequest::withString("http://127.0.0.1:8089/6.0/sections/" + netId + "/7");
    const auto sport = platform::UrlRequest::withString("http://127.0.0.1:8089/6.0/sections/" + netId + "/8");

    // A side menu style: no popover, no page.
    opener->showSocialPostPopoverInRect(platform::Rect(1, 2, 100, 0), 0, news);
    EXPECT_EQ(model.sectionViewController(), nullptr);

    // Only the settings change from style 1 to style 0, so the page that appears now is due to the
    // style and not to another request or rectangle.
    setSectionsTemplate("<html><head></head><body>{jsonStr}</body></html>", Json{{"style", "0"}, {"ignoreCategory", "true"}});
    platform::LogCapture log;
    opener->showSocialPostPopoverInRect(platform::Rect(1, 2, 100, 0), 0, news);
    auto kept = model.sectionViewController();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(opener->mPoPOverRect, platform::Rect(1, 2, 100, 0));
    // Looks at the opener anew on each call. A popover controller that was never made counts as
    // not shown.
    auto shown = [&] { return opener->popOverController && opener->popOverController->isPopoverVisible(); };
    EXPECT_FALSE(shown()) << "shown only once the page has loaded";
    auto& web = headless(kept->webView.get());
    web.simulatePageLoad("http://appsurl/finished", platform::NavigationType::Other);
    ASSERT_TRUE(shown());
    EXPECT_EQ(opener->popOverController->contentViewController(), kept.get());
    // The last subview is drawn on top, so the popover's background has to be the last one in the
    // navigation controller's view to cover the screens.
    EXPECT_EQ(nav->view().subviews().back(), opener->popOverController->popoverBGView()) << "over the screens";

    // The same request again: shown at once, not loaded again.
    const size_t loads = web.loadHistory().size();
    log.clear();
    opener->showSocialPostPopoverInRect(platform::Rect(1, 2, 100, 0), 0, news);
    EXPECT_EQ(web.loadHistory().size(), loads);
    EXPECT_TRUE(shown());
    EXPECT_EQ(model.sectionViewController(), kept) << "one page for the run";

    // Another category: loaded first, shown when it reports.
    log.clear();
    opener->showSocialPostPopoverInRect(platform::Rect(1, 2, 100, 0), 0, sport);
    // The repeated request added no record, so the count taken before it still holds as the base
    // for this comparison.
    EXPECT_GT(web.loadHistory().size(), loads);
    // The popover is closed while the other category loads, so the old list is not shown for the
    // new request. The page object stays the same and only its request changes.
    EXPECT_FALSE(shown());
    EXPECT_EQ(kept->webRequest()->url.absoluteString(), sport.url.absoluteString());
}

// ---- general and settings screens ----------------------------------------------------------------

TEST_F(SectionsTest, SettingsLinksOpenTheirPagesWithTheirTitles) {
    auto settings = std::dynamic_pointer_cast<ZVSettingsViewController>(makeScreenOfKind(ZVScreenKind::Settings));
    ASSERT_NE(settings, nullptr);
    const std::string B = "http://127.0.0.1:8089/6.0";
    // Both optionals are set together or both empty. For the addresses with "?u=" the page is not
    // an address but the text after it, such as "42". An address that fits no other rule still
    // opens, under the About title.
    const struct {
        std::string url;
        std::optional<std::string> page, titleKey;
    } cases[] = {
        {B + "/feedback", B + "/feedback", "FeedbackPageTitle"},
        {B + "/about?x=1", B + "/about?x=1", "AboutPageTitle"},
        {B + "/login", B + "/login", "Accounts"},
        {"http://other.example/x.html", "http://other.example/x.html", "AboutPageTitle"},
        {"http://x.example/r?next=http://appurls/appers/?u=42", "42", "WhosOnAppPageTitle"},
        {"http://appurls/location/?u=7", "7", "WhosCheckedInTitle"},
        {"http://appurls/favs", std::nullopt, std::nullopt},
        {"http://x.example/login.aspx", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto target = settings->linkTargetForRequest(platform::UrlRequest::withString(c.url));
        // An ASSERT, because the lines below read the expected values without a further check.
        // When no target is expected and none comes, the loop goes on with the next address.
        ASSERT_EQ(target.has_value(), c.page.has_value());
        if (!target) continue;
        EXPECT_EQ(target->url, *c.page);
        EXPECT_EQ(target->titleKey, *c.titleKey);
    }
}

TEST_F(SectionsTest, GeneralAndSettingsScreensLoadInPlaceOrOpenLinks) {
    auto settings = makeScreenOfKind(ZVScreenKind::Settings);
    auto settingsNav = std::make_shared<platform::NavigationController>(settings);
    // This test never calls loadWebRequest for the settings screen, so the request has to be there
    // before the navigation controller brings up the view.
    settings->setWebRequest(platform::UrlRequest::withString("http://127.0.0.1:8089/6.0/settings"));
    settingsNav->view();
    loop->drain();
    auto& page = headless(settings->webView.get());
    // A redirect or form loads in place; a tapped link opens a general screen on top.
    EXPECT_TRUE(page.simulatePageLoad("http://127.0.0.1:8089/6.0/settings?2", platform::NavigationType::FormSubmitted));
    // The link is refused and nothing is pushed either, which agrees with the empty target this
    // address has in the test above.
    EXPECT_FALSE(page.simulatePageLoad("http://appurls/favs", platform::NavigationType::LinkClicked));
    EXPECT_EQ(settingsNav->viewControllers().size(), 1u);
    EXPECT_FALSE(page.simulatePageLoad("http://127.0.0.1:8089/6.0/about", platform::NavigationType::LinkClicked));
    ASSERT_EQ(settingsNav->viewControllers().size(), 2u);
    // Both have a "Cancel" button on the right of their bar.
    auto item = settingsNav->topViewController()->navigationItem().rightBarButtonItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->systemItem(), platform::BarButtonSystemItem::Cancel);

    for (bool newScreens : {true, false}) {
        auto general = makeScreenOfKind(ZVScreenKind::General);
        general->setOpenLinkInNewVC(newScreens);
        auto nav = std::make_shared<platform::NavigationController>(general);
        nav->view();
        auto& web = headless(general->webView.get());
        // The answer is the opposite of the setting: with new screens the web view must not follow
        // the link itself, and without them it must.
        EXPECT_EQ(web.simulatePageLoad("http://example.org/a", platform::NavigationType::LinkClicked), !newScreens);
        EXPECT_EQ(nav->viewControllers().size(), newScreens ? 2u : 1u);
        // The screen opened for the link follows its own links in place.
        auto pushed = std::dynamic_pointer_cast<ZVViewController>(nav->topViewController()->shared_from_this());
        EXPECT_TRUE(headless(pushed->webView.get()).simulatePageLoad("http://example.org/b", platform::NavigationType::LinkClicked) ||
                    !newScreens);
    }
}

TEST(SettingsQueryText, TheTextAfterTheReferenceWhereverItStands) {
    const auto request = platform::UrlRequest::withString("http://x.example/r?next=http://appurls/appers/?u=42");
    EXPECT_EQ(ZVSettingsViewController::queryStringFromURLRequest(request, "http://appurls/appers/?u="), "42");
    // When the reference does not occur, the whole address comes back and not an empty text. A
    // caller cannot tell a miss by testing for "".
    EXPECT_EQ(ZVSettingsViewController::queryStringFromURLRequest(request, "nothing"), request.url.absoluteString());
}

// ---- the home screen's category download ------------------------------------------------------------

TEST_F(SectionsTest, ACategoryDownloadTellsThePageOnceEveryCategoryIsIn) {
    // Four categories are in the model but only three are asked for below, so the end of the
    // download has to be judged by the list of the request.
    fillModel(4, Json{{"objCnt", "4"}});
    struct Case {
        const char* name;
        bool preload;
        bool fails;
        const char* answer;
    } cases[] = {
        {"three categories", false, false, "oTmpl.done(true)"},
        {"three categories with their pictures", true, false, "oTmpl.done(true)"},
        {"one of them failed", false, true, "oTmpl.done(false)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = makeHome();
        auto& web = headless(screen->currentPageWebView());
        screen->setReqStr(std::string("http://appsurl/download/1,2,3") + (c.preload ? "?preloadImages=true" : ""));
        screen->downloadCallBack = "done";
        // The state of a running download is set by hand, with three ids and none counted yet, so
        // that the test can play each answer itself without a server.
        screen->mIsIncrementalFetching = true;
        screen->catArray = Json::array({"1", "2", "3"});
        screen->catCount = 0;
        for (int i = 0; i < 3; ++i) {
            web.clearHistory();
            // The failure is the second of three, with a success after it. The screen has to
            // remember it until the end: the last good answer must not turn the result into true.
            if (c.fails && i == 1) screen->categoryDataDidFail(nullptr);
            else screen->categoryDataDownloadDidFinish(nullptr);
            loop->drain();
            // Nothing is told before the last category.
            if (i < 2) {
                EXPECT_TRUE(web.scriptHistory().empty());
            }
        }
        if (c.preload) {
            // With pictures asked for, even the third category is not the end. The page is told
            // only when the preloading has reported as well.
            EXPECT_TRUE(web.scriptHistory().empty());
            platform::NotificationCenter::defaultCenter().postNotificationName(ZVJSONImagesPreloaded);
            // Posted twice on purpose: the answer is expected exactly once below, so the second
            // notice must find nothing left to tell.
            platform::NotificationCenter::defaultCenter().postNotificationName(ZVJSONImagesPreloaded);
            loop->drain();
        }
        const auto& scripts = web.scriptHistory();
        // Counts exact matches, so a second call to the page fails the test just as a missing one
        // does. Other scripts may be in the history.
        EXPECT_EQ(std::count(scripts.begin(), scripts.end(), std::string(c.answer)), 1) << ::testing::PrintToString(scripts);
        EXPECT_TRUE(screen->view().isUserInteractionEnabled());
        EXPECT_FALSE(screen->mIsIncrementalFetching);
    }
}

TEST_F(SectionsTest, TheRefreshIsConsistentWhileTheCategoriesStay) {
    fillModel(3);
    auto screen = makeHome();
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // The model holds three categories. The refresh is consistent when the count before it was
    // also 3 and the chosen category still exists: 2 and 4 fail by the count, "404" by the
    // category. No category and "-1" both skip the second condition.
    const struct {
        long long before;
        std::optional<std::string> category;
        bool consistent;
    } cases[] = {
        {3, std::nullopt, true}, {3, "-1", true}, {2, std::nullopt, false}, {4, "-1", false}, {3, "404", false},
    };
    for (const auto& c : cases) {
        defaults.setInteger(c.before, "NumberOfCategoryBeforerefresh");
        screen->setCategoryId(c.category);
        EXPECT_EQ(screen->isJsonDataConsistentAfterJsonRefresh(), c.consistent) << c.before;
    }
}

}  // namespace
