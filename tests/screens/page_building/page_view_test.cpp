// The template page view: the page's events forwarded to its screen, the finished call and the
// load time-out, renderers, page items per template type and the built pages.

#include "page_fixture.h"

#include "core/ZVPageKeyValueStore.h"

using platform::Json;

namespace {

// Holds the four spots the tests look at in a built page: the registered settings naming two hash
// keys, the oIP.params object, and the {jsonStr} and {adStr} placeholders. The bar between the
// last two keeps the items and the ads apart in the result, so an empty ad value can be matched
// exactly.
const std::string kCategoryTemplate =
    "<html><head><script>oIP.registerSettings('{\"hashValues\":[\"fontSize\",\"secretToken\"]}');oIP.params = {};"
    "</script></head><body>{jsonStr}|{adStr}</body></html>";

// Ids are strings counting from "0", so a slice can be recognised by its ids. Each call builds an
// equal list, which lets a test write categories(5)[2] as an expected value. With n of 0 the
// result is an empty array, not null.
Json categories(int n) {
    Json list = Json::array();
    for (int i = 0; i < n; ++i) list.push_back(Json{{"category_id", std::to_string(i)}});
    return list;
}

// The model holds `list`, and the screen's category template shows all of it on one page.
ZVDataSourceManager& showAllCategoriesOnOnePage(PageScreen& screen, const Json& list) {
    // The model is shared, so what is set here stays for pages built later in the test. It is
    // returned so that a test can change the attributes afterwards.
    auto& model = ZVDataSourceManager::sharedInstance();
    model.setDataSource(list);
    model.setTemplateToDataSource(kCategoryTemplate, 1, "home.html");
    // Turning paging off is what puts the whole list on one page. The value is the string "false",
    // as template attributes arrive as text.
    model.setCategoryTemplateAttribute(Json{{"paging", "false"}}, "home.html");
    // The screen has to name the same template the model was given above, since the page finds its
    // template and attributes by that name.
    screen.categoryTemplate = "home.html";
    return model;
}

// Stands in for a native page: it keeps the last data handed over and counts refreshes, so a test
// can check both what arrived and how often.
class FakeNativeView : public ZLNativeUIView {
public:
    using ZLNativeUIView::ZLNativeUIView;
    void setJsonDict(const Json& data) override { received = data; }
    void refreshView() override { ++refreshes; }
    Json received;
    int refreshes = 0;
};

}  // namespace

// Follows one load from start to the finished call. The web view finishing its load is not enough
// to end the page: the progress flag and the timer stay until the page's own script opens the
// finished address.
TEST_F(PageTest, FinishedCallMarksThePageAndReachesTheScreen) {
    setSettings(Json{{"appsurlFinishTimeout", {{"timeoutInSec", 20}}}});
    auto view = page(3);
    auto& w = web(*view);
    // With automatic finishing the load would complete by itself. Holding it back lets the test
    // end it at a chosen moment, before the finished call is made.
    w.setFinishesLoadsAutomatically(false);
    view->loadHTMLString("<html></html>");
    w.finishPendingLoad();
    ZVCustomWebPage* webPage = view->webPage();
    EXPECT_TRUE(webPage->loadingIsProgress);
    EXPECT_NE(webPage->pageLoadTimer(), nullptr);  // the screen wants a timer
    EXPECT_EQ(screen->starts, 1);
    EXPECT_EQ(screen->finishes, 1);

    // A false result means the web view does not navigate to the address; it serves as a message
    // from page to app.
    EXPECT_FALSE(w.simulatePageLoad("http://appsurl/finished"));  // consumed by the screen's router
    EXPECT_TRUE(webPage->isAppsURLFinishCalled);
    EXPECT_FALSE(webPage->loadingIsProgress);
    EXPECT_EQ(webPage->pageLoadTimer(), nullptr);
    EXPECT_EQ(screen->seenLoads.back(), "http://appsurl/finished");
    // Thirty seconds is well past the time-out of 20, so an empty list shows that the finished
    // call really stopped the timer and did not just hide it.
    loop->advance(30);
    EXPECT_TRUE(screen->expired.empty());
    // Phone numbers and addresses make no links in template pages.
    EXPECT_EQ(w.dataDetectorTypes(), platform::DataDetectorTypeNone);
}

// No finished call is made here, so the timer is the one thing that can end the page.
TEST_F(PageTest, PageThatNeverReportsIsEndedByTheTimeout) {
    setSettings(Json{{"appsurlFinishTimeout", {{"timeoutInSec", 20}}}});
    auto view = page(3);
    view->loadHTMLString("<html></html>");
    // Stops one second short of the 20 second limit; the next step reaches 21 and crosses it.
    loop->advance(19);
    EXPECT_TRUE(screen->expired.empty());
    loop->advance(2);
    // An assertion that stops the test, because the next line reads the first element.
    ASSERT_EQ(screen->expired.size(), 1u);
    EXPECT_EQ(screen->expired[0], &view->webView());
    EXPECT_TRUE(view->webPage()->isPageLoadedWithTimerExpire);

    // A screen that wants no timer, or a time-out of 0, starts none.
    screen->wantsTimer = false;
    // The time-out setting is still 20 here, so the missing timer comes from the screen's answer
    // alone.
    auto other = page(3);
    other->loadHTMLString("<html></html>");
    loop->advance(1);
    EXPECT_EQ(other->webPage()->pageLoadTimer(), nullptr);
}

// The check is that no opening braces are left in the address the screen sees. The value put in
// place of netid is not fixed by this test.
TEST_F(PageTest, UrlPlaceholdersAreFilledBeforeTheScreenSeesTheLoad) {
    auto view = page(3);
    view->loadHTMLString("<html></html>");
    // Lets the first load settle, so that the last load seen below is the simulated one.
    loop->drain();
    web(*view).simulatePageLoad("http://appsurl/openpage?net={{netid}}");
    ASSERT_FALSE(screen->seenLoads.empty());
    EXPECT_EQ(screen->seenLoads.back().find("{{"), std::string::npos) << screen->seenLoads.back();
}

// Two pages load the same template, one of them marked as a backup. Both are loaded, yet a single
// notification is expected, and it comes after rendering rather than with it.
TEST_F(PageTest, BackupPageAnnouncesItsRenderLater) {
    int posts = 0;
    platform::NotificationCenter::defaultCenter().addObserver("pushAndRenderArticlePage", nullptr,
                                                              [&](const platform::Notification&) { ++posts; });
    ZVDataSourceManager::sharedInstance().setTemplateToDataSource("<html><head></head>{jsonStr}|{adStr}</html>", 3, "a.html");
    auto backup = page(3);
    // The mark has to be set before the template is loaded, since it decides how the page is
    // filled and whether it announces itself.
    backup->setIsBackUpPage(true);
    auto ordinary = page(3);
    ASSERT_TRUE(backup->loadTemplateForType(3, "a.html"));
    ASSERT_TRUE(ordinary->loadTemplateForType(3, "a.html"));
    // An unknown template name is reported through the return value. The page loaded just before
    // is not disturbed, as the checks below still find it rendered.
    EXPECT_FALSE(backup->loadTemplateForType(3, "missing.html"));
    // Runs the work already queued without moving the clock. The page is rendered by then, but the
    // announcement is on a delay, so the count is still 0 until time advances.
    loop->drain();
    EXPECT_TRUE(backup->isRendered());
    EXPECT_EQ(posts, 0);
    loop->advance(0.25);
    EXPECT_EQ(posts, 1);
    // No oIP script and no data in a backup page: an empty string in place of the JSON.
    EXPECT_EQ(backup->webView().pageHTML(), "<html><head></head>''|\"\"</html>");
}

// Covers the three outcomes of the UI settings: a registered native class, a web page when the
// class name is not registered, and no page view for an unknown UI type.
TEST_F(PageTest, NativePagesOnlyFromTheRegistry) {
    // The registry maps a class name to a function that makes the view, so the name in the
    // settings can never create anything that was not registered beforehand.
    ZVNewsArticleView::registerNativeViewClass("ZLTestNativeView", [](const platform::Rect& bounds) {
        return std::make_shared<FakeNativeView>(bounds);
    });
    ZVNewsArticleView native(platform::Rect(0, 0, 100, 100), Json{{"UIType", "native"}, {"UIClassName", "ZLTestNativeView"}});
    EXPECT_TRUE(native.isViewNative());
    // The list page is whichever view the article view shows: the native view here, the web page
    // in the second case and null in the third.
    EXPECT_EQ(native.newsArticleListPage(), native.nativeUIView());
    EXPECT_EQ(native.pageWebView(), nullptr);
    native.setTemplateType(1);
    // Items are kept under an orientation key. The native view is expected to get the bare list
    // from under "Portrait", not this wrapping object.
    native.newsItems = Json{{"Portrait", categories(2)}};
    native.refreshNativeUIView();
    auto* fake = dynamic_cast<FakeNativeView*>(native.nativeUIView());
    // Stops the test if the factory's view was not the one used; the lines below would otherwise
    // go through a null pointer.
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(fake->received, categories(2));
    EXPECT_EQ(fake->refreshes, 1);

    // Any other class name gets the web page.
    ZVNewsArticleView unknown(platform::Rect(0, 0, 100, 100), Json{{"UIType", "native"}, {"UIClassName", "system"}});
    EXPECT_FALSE(unknown.isViewNative());
    EXPECT_NE(unknown.pageWebView(), nullptr);
    EXPECT_EQ(unknown.newsArticleListPage()->tag(), 32);
    ZVNewsArticleView none(platform::Rect(0, 0, 100, 100), Json{{"UIType", "other"}});
    EXPECT_EQ(none.newsArticleListPage(), nullptr);
    // The registry is static and outlives the views, so the name is taken out again to keep it
    // from reaching later tests.
    ZVNewsArticleView::unregisterNativeViewClass("ZLTestNativeView");
}

// Slices five categories with a different page size for each orientation. Portrait takes 2 per
// page, giving ids 0-1, 2-3 and 4. Landscape takes 3, giving 0-2 and 3-4, so page 2 would start at
// item 6 and has no landscape entry.
TEST_F(PageTest, CategoryPagesSliceTheCategories) {
    auto& model = ZVDataSourceManager::sharedInstance();
    model.setDataSource(categories(5));
    model.setTemplateToDataSource(kCategoryTemplate, 1, "home.html");
    // The counts are strings, like the other template attributes, and portrait and landscape are
    // read from separate keys.
    model.setCategoryTemplateAttribute(Json{{"pObjCnt", "2"}, {"lObjCnt", "3"}, {"objCnt", "1"}}, "home.html");
    screen->categoryTemplate = "home.html";
    ZVUtilities::getAppDelegate().setImageViewControllerType(1);  // no slideshow page first
    // One row per page index, with the slice expected in each orientation. The last row lies past
    // the end in both.
    struct Case {
        uint64_t index;
        Json portrait, landscape;  // null: no entry
    } cases[] = {
        {0, Json::array({categories(5)[0], categories(5)[1]}), Json::array({categories(5)[0], categories(5)[1], categories(5)[2]})},
        {1, Json::array({categories(5)[2], categories(5)[3]}), Json::array({categories(5)[3], categories(5)[4]})},
        {2, Json::array({categories(5)[4]}), nullptr},
        {3, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        auto view = page(1, c.index);
        const Json items = view->getItemsArrayForType(1);
        // A missing key is turned into null before comparing. A page past the end must therefore
        // lack the key: an empty array under it would not match.
        EXPECT_EQ(items.contains("Portrait") ? items["Portrait"] : Json(nullptr), c.portrait) << c.index;
        EXPECT_EQ(items.contains("Landscape") ? items["Landscape"] : Json(nullptr), c.landscape) << c.index;
        EXPECT_EQ(view->templateName(), "home.html");
    }
    // With the slideshow as the screen's first page, page 1 shows the first slice.
    ZVUtilities::getAppDelegate().setImageViewControllerType(0);
    // The slideshow takes index 0 and moves the category pages up by one, so index 1 now gives ids
    // 0-1, where the loop above got 2-3 for the same index.
    EXPECT_EQ(page(1, 1)->getItemsArrayForType(1)["Portrait"], cases[0].portrait);
}

// Builds a full category page and checks each value the builder puts into the script and body.
// Stored values and parameters carry characters that need care: an apostrophe and a
// percent-encoded space.
TEST_F(PageTest, CategoryPageIsBuiltAndLoaded) {
    showAllCategoriesOnOnePage(*screen, categories(3));
    // The parameters are written as JSON with double quotes, so the apostrophe needs no escaping
    // and is expected unchanged.
    screen->parameterDict = Json{{"catId", "it's"}};
    // Stored in percent-encoded form and expected decoded in the page: "14%20px" comes out as "14
    // px".
    ZVPageKeyValueStore::setValueForKey("14%20px", "fontSize");
    // The template asks for this key too, but it lives in the user defaults and not in the page
    // store. The page gets an empty string for it, so a template cannot read app settings by
    // naming them.
    platform::UserDefaults::standardUserDefaults().setObject("s3cret", "secretToken");

    auto view = page(1);
    view->displayTiledImageNamed();
    // The build and load are finished by queued work, so the HTML is read after the loop is
    // drained.
    loop->drain();
    const std::string html = view->webView().pageHTML();
    EXPECT_EQ(view->webPage()->templateString, html);
    // The bar and the two quotes after it are the empty ad value, as no ads are stored in this
    // test.
    EXPECT_NE(html.find("<body>" + platform::toJsonText(categories(3)) + "|\"\"</body>"), std::string::npos) << html;
    EXPECT_NE(html.find("oIP.params = {\"catId\":\"it's\"};"), std::string::npos) << html;
    // Only values pages stored themselves reach the page.
    EXPECT_NE(html.find("oIP.oHash ={\"fontSize\":\"14 px\",\"secretToken\":\"\"};"), std::string::npos) << html;
    EXPECT_EQ(html.find("s3cret"), std::string::npos);
    EXPECT_NE(html.find("oIP.isOffline =false;"), std::string::npos);
    // A type with template settings is built for both orientations.
    EXPECT_EQ(view->webPage()->landscapeTemplateString(), html);
}

// A page of every category in both orientations (a home page, whose items are the whole content)
// keeps no copy of them: it reads the model's list, and still answers both orientations' items
// and pages, and its page is one string for the page view and its web view. A page that shows part of the list keeps its own slices.
TEST_F(PageTest, APageOfEveryCategoryReadsTheModelsListInPlace) {
    auto& model = showAllCategoriesOnOnePage(*screen, categories(3));

    auto view = page(1);
    view->displayTiledImageNamed();
    loop->drain();
    // Empty items on the view are the sign that it made no copy of its own. The checks below show
    // that the items can still be read.
    EXPECT_TRUE(view->newsItems.empty()) << view->newsItems;
    const std::string html = view->webView().pageHTML();
    EXPECT_NE(html.find("<body>" + platform::toJsonText(categories(3)) + "|"), std::string::npos) << html;
    EXPECT_EQ(view->webPage()->landscapeTemplateString(), view->webPage()->templateString);
    // The page (megabytes for a large publication) is held once: the page view keeps the very
    // string its web view shows.
    EXPECT_EQ(&view->webPage()->templateString.str(), &view->webView().pageHTML());
    // Both orientations are asked for, and both must give the full list although the view holds
    // none.
    for (int mode : {0, 1}) {
        Json seen;
        // The callback gets a pointer that may be null, which becomes a JSON null here. The items
        // are copied out inside the callback, so the comparison does not rely on the pointer
        // afterwards.
        view->readItems(mode, [&](const Json* items) { seen = items ? *items : Json(nullptr); });
        EXPECT_EQ(seen, categories(3)) << mode;
    }
    const Json items = view->getItemsArrayForType(1);
    EXPECT_EQ(items["Portrait"], categories(3));
    EXPECT_EQ(items["Landscape"], categories(3));

    // Two of three per page: the page keeps its slice in both orientations, once.
    model.setCategoryTemplateAttribute(Json{{"pObjCnt", "2"}, {"lObjCnt", "2"}, {"objCnt", "1"}}, "home.html");
    // Without the slideshow, index 0 is the first category page, so it holds the slice checked
    // below.
    ZVUtilities::getAppDelegate().setImageViewControllerType(1);
    auto first = page(1);
    first->displayTiledImageNamed();
    loop->drain();
    const Json firstTwo = Json::array({categories(3)[0], categories(3)[1]});
    // Both orientations show ids 0 and 1, so one entry under "Portrait" is enough and no
    // "Landscape" key is stored.
    EXPECT_EQ(first->newsItems, Json({{"Portrait", firstTwo}}));
    Json landscape;
    // Mode 0 is landscape. There is no entry for it, so the answer has to come from the equal
    // portrait slice.
    first->readItems(0, [&](const Json* items) { landscape = items ? *items : Json(nullptr); });
    EXPECT_EQ(landscape, firstTwo);
    EXPECT_EQ(first->webPage()->landscapeTemplateString(), first->webPage()->templateString);
    EXPECT_NE(first->webView().pageHTML().find("<body>" + platform::toJsonText(firstTwo) + "|"), std::string::npos);
}

// Content from the server holding placeholders is filled into the template once, as text: the
// ads go only where the template asks for them, and an ad key never becomes page script.
TEST_F(PageTest, ContentHoldingPlaceholdersStaysText) {
    auto& model = ZVDataSourceManager::sharedInstance();
    Json titled = categories(1);
    // The title contains both placeholder names. A builder that replaced placeholders in text it
    // had already filled in would expand them inside the title.
    titled[0]["title"] = "News {adStr} {jsonStr}";
    model.setDataSource(titled);
    // The skeleton is the same list, so the title enters the page in two places, once in the
    // script and once in the body, and must stay unchanged in both.
    model.setJsonSkeleton(titled);
    // This template differs from the shared one in two ways that matter: the ads go into the
    // script, and the parameters stand inside a quoted string rather than as an object.
    model.setTemplateToDataSource("<html><head><script>oIP.registerSettings('{\"fetchSkeleton\":\"true\"}');"
                                  "oIP.params=\"{}\";var ads = {adStr};</script></head><body>{jsonStr}</body></html>",
                                  1, "home.html");
    model.setCategoryTemplateAttribute(Json{{"paging", "false"}}, "home.html");
    // The ad's key has the form of script that would run if it landed inside a double-quoted
    // string. It is harmless in its own place, where it is an ordinary property name.
    ASSERT_TRUE(ZVCache::sharedCache().storeDataOfTypeForPath(R"({"+alert(1)+":"x"})", 2, std::string("Ads")));
    screen->categoryTemplate = "home.html";
    // The value starts with a quote and a semicolon, which would close the quoted parameter string
    // if it were inserted as it is.
    screen->parameterDict = Json{{"catId", "\";alert(2);\""}};

    auto view = page(1);
    view->displayTiledImageNamed();
    loop->drain();
    const std::string html = view->webView().pageHTML();
    const std::string ads = R"({"+alert(1)+":"x"})";
    // First and last position are equal when the text occurs once, but also when it does not occur
    // at all. The next check, which needs it to be found, rules out the second case.
    EXPECT_EQ(html.find(ads), html.rfind(ads)) << html;  // once, in its own place
    EXPECT_NE(html.find("var ads = " + ads + ";"), std::string::npos) << html;
    EXPECT_NE(html.find(R"(oIP.oSkeleton =[{"category_id":"0","title":"News {adStr} {jsonStr}"}];)"), std::string::npos)
        << html;
    EXPECT_NE(html.find(R"(<body>[{"category_id":"0","title":"News {adStr} {jsonStr}"}]</body>)"), std::string::npos)
        << html;
    // The parameters are escaped twice: once as JSON, and again for the script string around them.
    // A quote in the value first becomes a backslash and a quote, then three backslashes and a
    // quote, so it cannot end the string.
    EXPECT_NE(html.find(R"(oIP.params="{\"catId\":\"\\\";alert(2);\\\"\"}";)"), std::string::npos) << html;
}

// With no categories set, the page is left without HTML and the reason goes to the log. Search
// pages differ: they are built even with an empty list.
TEST_F(PageTest, NoCategoriesBuildsNothing) {
    // Capturing has to begin before the page is built, or the message would be missed.
    platform::LogCapture capture;
    auto view = page(1);
    view->displayTiledImageNamed();
    loop->drain();
    EXPECT_EQ(view->webView().pageHTML(), "");
    EXPECT_TRUE(capture.contains("The Data source count is zero"));
}

// The items of a list page come from the screen and not from the model. The first pass loads a
// whole page; the second hands the same items to the page already shown.
TEST_F(PageTest, ArticleListPagesAskTheScreenAndCanPushDataInPlace) {
    auto& model = ZVDataSourceManager::sharedInstance();
    model.setTemplateToDataSource("<html><head></head><body>{jsonStr}</body></html>", 2, "list.html");
    screen->articlesTemplate = "list.html";
    screen->articlePage = Json::array({Json{{"item_id", "a1"}, {"category_id", "4"}}});
    auto view = page(2, 1);
    view->prepareWebPageBasedOnStyle();
    loop->drain();
    // The screen is asked once for each orientation, portrait first.
    EXPECT_EQ(screen->asked, (std::vector<std::string>{"pObjCnt:1", "lObjCnt:1"}));
    EXPECT_NE(view->webView().pageHTML().find("<body>[{\"item_id\":\"a1\",\"category_id\":\"4\"}]</body>"),
              std::string::npos);
    EXPECT_EQ(view->templateName(), "list.html");

    // Remembers how many loads there were, so the second pass can be shown to add none.
    const size_t loads = view->webView().loadHistory().size();
    // This flag makes the next build call the page's script instead of loading HTML. It works for
    // one build: it is cleared again, and a later build loads a page unless the flag is set anew.
    view->isNeedToCallThroughJS = true;
    view->prepareWebPageBasedOnStyle();
    loop->drain();
    EXPECT_FALSE(view->isNeedToCallThroughJS);
    EXPECT_EQ(view->webView().scriptHistory().back(), "_callback([{\"item_id\":\"a1\",\"category_id\":\"4\"}])");
    EXPECT_EQ(view->webView().loadHistory().size(), loads);
}

// Search results are not sliced: all seven are on page 0, which leaves page 1 without a portrait
// entry.
TEST_F(PageTest, SearchPageHoldsEveryResultAndTheTerm) {
    auto& model = ZVDataSourceManager::sharedInstance();
    // The search template is found by this fixed name and not by a type and file name like the
    // others.
    model.setTemplateDictionaryValue("<html><head></head><body>{jsonStr}</body></html>", "ZVSearch");
    platform::UserDefaults::standardUserDefaults().setObject("it's", "searchterm");
    screen->searchResults = Json::array({1, 2, 3, 4, 5, 6, 7});
    auto first = page(4, 0);
    first->prepareWebPageBasedOnStyle();
    loop->drain();
    const std::string html = first->webView().pageHTML();
    EXPECT_NE(html.find("<body>[1,2,3,4,5,6,7]</body>"), std::string::npos) << html;
    // The term goes into a single-quoted script string, so its apostrophe must be escaped. The
    // category page's parameters are double-quoted and keep theirs as it is.
    EXPECT_NE(html.find("oIP.params ={'searchterm':'it\\'s'}"), std::string::npos) << html;

    auto second = page(4, 1);
    EXPECT_FALSE(second->getItemsArrayForType(4).contains("Portrait"));
    screen->searchResults = Json::array();
    second->prepareWebPageBasedOnStyle();  // no results still builds a page
    loop->drain();
    EXPECT_NE(second->webView().pageHTML().find("<body>[]</body>"), std::string::npos);
}

// The same ad article is shown twice, with the network state as the one difference: offline it
// gives a message page, online a request for the ad's address.
TEST_F(PageTest, InterstitialAdPageOfflineShowsTheNoConnectionPage) {
    // Forces the answer of the reachability check, so the result does not depend on the network of
    // the machine running the test.
    platform::Reachability::setForcedStatus(platform::NotReachable);
    screen->articles = Json::array({Json{{"isAdPage", true}, {"adURL", "http://127.0.0.1:8089/ad"}}});
    auto view = page(3);
    view->prepareWebPageBasedOnStyle();
    loop->drain();
    // The view takes this mark from the article during the build; the test does not set it.
    EXPECT_TRUE(view->isAdPage);
    EXPECT_NE(view->webView().pageHTML().find("No Internet Connection. Content can't be downloaded."), std::string::npos);

    platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
    auto online = page(3);
    online->prepareWebPageBasedOnStyle();
    // Online the slot's blank page comes in first, and the ad's load follows it.
    loop->drain();
    EXPECT_EQ(online->webView().request().url.absoluteString(), "http://127.0.0.1:8089/ad");
}

TEST_F(PageTest, PullToRefreshSettings) {
    auto view = page(2);
    // Only "enabled" is given, so the colours and the callback name checked below are the
    // defaults.
    view->configureRefreshControlForRegisterSettings(Json{{"refresh", {{"pullDown", {{"enabled", "true"}}}}}});
    EXPECT_EQ(view->nativeRefreshDict["fontColor"], "#000000");
    EXPECT_EQ(view->nativeRefreshDict["bgColor"], "#ffffff");
    EXPECT_EQ(view->nativeRefreshDict["pullDownCallback"], "pullDownCallback");
    EXPECT_TRUE(view->hasRefreshControl());

    auto red = page(2);
    red->configureRefreshControlForRegisterSettings(
        Json{{"refresh", {{"pullDown", {{"enabled", "true"}, {"fontColor", "#ff0000"}, {"callback", "reloadAll"}}}}}});
    EXPECT_EQ(red->nativeRefreshDict["fontColor"], "#ff0000");
    EXPECT_EQ(red->nativeRefreshDict["pullDownCallback"], "reloadAll");

    // Pull-up only: no bounce at the top.
    auto up = page(2);
    up->configureRefreshControlForRegisterSettings(Json{{"refresh", {{"pullUp", {{"enabled", "true"}}}}}});
    EXPECT_FALSE(up->hasRefreshControl());
    auto& scroll = up->webView().scrollView();
    scroll.setContentSize(platform::Size(768, 3000));
    // Scrolls a little way down and back to the top, so the bounce is read after a scroll has
    // arrived at offset 0.
    scroll.setContentOffset(platform::Point(0, 10));
    scroll.setContentOffset(platform::Point(0, 0));
    EXPECT_FALSE(scroll.bounces());
}

namespace {

// A screen that can also take refresh requests. It records the callback names it is given, in
// order, so a test can check both how many requests came and which callback each named.
class RefreshScreen : public PageScreen, public ZVPageRefreshTarget {
public:
    void performRefreshPullDown(const std::string& callback) override { pullDowns.push_back(callback); }
    void performIncrementalFetch(const std::string& callback) override { fetches.push_back(callback); }
    std::vector<std::string> pullDowns, fetches;
};

}  // namespace

// Goes through one page's refreshes in order: a repeat that is ignored, one that is let through
// after the wait, one started by dragging, and finally a fetch at the end of the content.
TEST_F(PageTest, PullDownWhileRefreshingDoesNothing) {
    auto top = std::make_shared<RefreshScreen>();
    auto nav = std::make_shared<platform::NavigationController>(top);
    // The view is not told about this screen directly; it is reached as the top of the app's
    // navigation controller.
    ZVUtilities::getAppDelegate().setNavController(nav);
    auto view = page(2);
    view->configureRefreshControlForRegisterSettings(
        Json{{"refresh", {{"pullDown", {{"enabled", "true"}}}, {"pullUp", {{"enabled", "true"}, {"callback", "more"}}}}}});
    view->performRefresh();
    view->performRefresh();
    EXPECT_EQ(top->pullDowns, std::vector<std::string>{"pullDownCallback"});
    EXPECT_TRUE(view->isReloading());
    // The refresh state ends by time, so after 1.1 seconds another request is accepted. Without
    // this wait the next call would be dropped like the second one above.
    loop->advance(1.1);
    EXPECT_FALSE(view->isNativeRefreshInProgress());
    view->performRefresh();
    EXPECT_EQ(top->pullDowns.size(), 2u);

    // Pulling the page down past the header and letting go refreshes on a later turn.
    loop->advance(1.1);
    // A new wait comes first, because the refresh just counted would otherwise block the one
    // started by the drag.
    auto& pulled = view->webView().scrollView();
    pulled.setContentOffset(platform::Point(0, -80));
    // The test plays the scroll view's part and reports the end of the drag itself; false means
    // the content does not go on moving.
    pulled.delegate()->scrollViewDidEndDragging(pulled, false);
    EXPECT_EQ(top->pullDowns.size(), 2u);
    loop->drain();
    EXPECT_EQ(top->pullDowns.size(), 3u);

    // Scrolling exactly to the end asks for more with the page's callback.
    auto& scroll = view->webView().scrollView();
    // Frame and content size come before the offset, because the end is worked out from them: 2024
    // - 1024 = 1000, which is the offset set below. Reaching it exactly must count as the end.
    scroll.setFrame(platform::Rect(0, 0, 768, 1024));
    scroll.setContentSize(platform::Size(768, 2024));
    scroll.setContentOffset(platform::Point(0, 1000));
    EXPECT_EQ(top->fetches, std::vector<std::string>{"more"});
    // The app delegate is shared, so the controller is removed again to keep later tests from
    // finding this screen.
    ZVUtilities::getAppDelegate().setNavController(nullptr);
}

TEST_F(PageTest, WebPageBackgroundFromTheCustomization) {
    auto& customization = DefaultStatusBarCustomizationController::sharedInstance();
    // The customization is shared too; the old dictionary is kept and put back at the end.
    const auto saved = customization.dictionary;
    customization.dictionary = Json{{"WebViews", {{"BackgroundColor", {{"RGBA", "255,0,51,0.5"}}}}}};
    // Colour parts are divided by 255 while alpha is taken as it stands: 255 gives 1, 51 gives 0.2
    // and 0.5 stays 0.5.
    EXPECT_EQ(ZVNewsArticleView::getBgColorForWebView(), platform::Color::rgba(1, 0, 0.2, 0.5));
    customization.dictionary = Json{{"WebViews", Json::object()}};
    // Without a colour entry the result is empty, so a caller can tell "not set" from a real
    // colour.
    EXPECT_FALSE(ZVNewsArticleView::getBgColorForWebView().has_value());
    customization.dictionary = saved;
}

// A missing template is logged by name and nothing is loaded. The same view can then build its
// page once the template has arrived, so the failed attempt leaves nothing behind that blocks it.
TEST_F(PageTest, ArticlePageWithoutItsTemplateLoadsNothing) {
    platform::LogCapture capture;
    screen->articles = Json::array({Json{{"item_id", "1"}}});
    screen->articleTemplate = "gone.html";
    auto view = page(3);
    view->prepareWebPageBasedOnStyle();
    loop->drain();
    EXPECT_TRUE(capture.contains("The template named gone.html not present"));
    EXPECT_EQ(view->webView().pageHTML(), "");

    // Type 3 matches the page's type, and the name is the one the screen has been giving all
    // along.
    ZVDataSourceManager::sharedInstance().setTemplateToDataSource("<head></head>{jsonStr}", 3, "gone.html");
    view->prepareWebPageBasedOnStyle();
    loop->drain();
    // A single article is still written as a list of one.
    EXPECT_NE(view->webView().pageHTML().find("</head>[{\"item_id\":\"1\"}]"), std::string::npos);
    EXPECT_EQ(view->templateName(), "gone.html");
}

// An ad that fails to load will not make the finished call, so the failure itself has to mark the
// page as finished. The screen is still told about the error.
TEST_F(PageTest, InlineAdPageThatCannotConnectCountsAsFinished) {
    setSettings(Json{{"interstitialAd", {{"enableInline", "true"}}}});
    auto view = page(2);
    // Set by hand here, because no article is built that would mark the page as an ad.
    view->isAdPage = true;
    auto& w = web(*view);
    w.setFinishesLoadsAutomatically(false);
    view->webView().loadRequest(platform::UrlRequest::withString("http://127.0.0.1:8089/ad"));
    // Code -1009 in this domain is the system's "not connected to the internet" error. The
    // assertion also shows that a load was really pending.
    ASSERT_TRUE(w.failPendingLoad(platform::Error{"NSURLErrorDomain", -1009, nullptr}));
    EXPECT_TRUE(view->webPage()->isAppsURLFinishCalled);
    EXPECT_EQ(screen->failures.back(), -1009);
}
