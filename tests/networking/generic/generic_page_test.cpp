// The generic entity page: its template by entity type and fallback, the data forms the page
// gets, how it shows once rendered (pushed, above the root alone, or as the home page), what it
// does without a template or with a failed answer, its view event, and a first page that fetches
// its record from the sample server without holding up the window.

#include "generic_fixture.h"

#include "core/ZVConstants.h"
#include "networking/GenericBackendHandler.h"
#include "networking/GenericUtilities.h"
#include "networking/ZVDataSource.h"
#include "platform/Log.h"
#include "screens/GenericVC.h"
#include "screens/ZVNewsArticleView.h"
#include "screens/ZVScreenFactory.h"
#include "screens/ZVScreensShellSeam.h"
#include "templates/ZVScreenServices+Popovers.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using platform::Json;

// Has three places: the record, the ad place with its semicolon and the ad place without it. The
// bars keep the parts apart, so a test can search for one result with its borders: with no record
// the body reads "{}|[];|{adStr}".
const std::string kCard = "<html><head></head><body>{jsonStr}|{adStr};|{adStr}</body></html>";

// Pages are either built directly or opened through openGenericEntityPage, whose factory hook
// stores them in made. The tests read the HTML given to the headless web view and play the page's
// "finished" report by simulating a navigation. Work is queued on the loop, so results are read
// after a drain.
class GenericPageTest : public GenericServerScreenTest {
protected:
    void SetUp() override {
        GenericServerScreenTest::SetUp();
        // A fatal failure inside the helper returns only from the helper. The wrapper stops SetUp
        // as well, before the server's URLs are used below.
        ASSERT_NO_FATAL_FAILURE(startBackend());
        setSettings(Json{{"zelvoNativeParametersList", {"tmpl", "entities", "dataURL", "clearStack"}}});
        auto& model = ZVDataSourceManager::sharedInstance();
        // A URL such as the API path "/event/regatta" matches this pattern and gets the entity
        // type "event", under which the templates below are stored.
        model.setUrlMapping(Json::array({{{"path", "/event/:id"},
                                          {"mapping", {{"entity", "event"}, {"url", "https://events.example.test/:id"}}}}}));
        // The "default" entry holds no template but the key of another entry: "default" gives
        // "card", and "card" gives the HTML.
        model.setTemplateDictionaryValue(
            Json::array({Json{{"default", "card"}}, Json{{"card", kCard}}, Json{{"list", "<list/>"}}}), "event");
        model.setDataSource(Json::array({Json{{"cid", "7"}}}));
        platform::UserDefaults::standardUserDefaults().setBool(true, ZVJsonDataAvailable);
        ZVHomePageCalls calls;
        calls.pushHomePage = [this] { ++homePushes; };
        ZVHomePageCalls::install(calls);
        // The pages the factory makes, to look at them.
        ZVScreenFactory::setMakerForTesting(ZVScreenKind::Generic, [this] {
            auto page = std::make_shared<GenericVC>("GenericVC_iPad");
            made.push_back(page);
            return page;
        });
        opener = push("Opener", server->domainURL() + "article/40374/7/71");
        // Called for its effect of loading the view, whose touch state the tests read later.
        opener->view();
    }
    void TearDown() override {
        // Lets go of the collected pages before the base class takes the server and the bundle
        // down.
        made.clear();
        GenericServerScreenTest::TearDown();
    }

    // An URL without a mapping gives an empty object, so callers get no error here but an entity
    // without a type.
    Json entityFor(const std::string& url) const {
        return GenericUtilities::getpageInfo(platform::UrlRequest::withString(url)).value_or(Json::object());
    }
    // The HTML the page's web view was last given.
    static std::string pageHTML(GenericVC& page) {
        // Walks the whole load history and keeps the last HTML load, passing over other kinds. The
        // result is empty while the page has no article view or was given no HTML yet.
        std::string html;
        if (ZVNewsArticleView* view = page.currentArticleView())
            for (const auto& record : view->webView().loadHistory())
                if (record.kind == platform::WebView::LoadRecord::Kind::HTMLString) html = record.html;
        return html;
    }
    // Needs a page that already has its article view, unlike pageHTML, which checks for it. The
    // cast to a reference throws if the web view is not the headless one.
    static platform::HeadlessWebView& pageWeb(GenericVC& page) {
        return dynamic_cast<platform::HeadlessWebView&>(page.currentArticleView()->webView());
    }

    std::shared_ptr<TestScreen> opener;
    // These are strong references, so a test about a page's lifetime has to clear the list before
    // it can see the page go.
    std::vector<std::shared_ptr<GenericVC>> made;
    int homePushes = 0;
};

TEST_F(GenericPageTest, TheTemplateComesByNameOrDefaultThenFromTheFallbackType) {
    auto& model = ZVDataSourceManager::sharedInstance();
    model.setTemplateDictionaryValue(Json::array({Json{{"plain", "<venue/>"}}}), "venue");
    // Two "default" entries are given on purpose: the first names "a", the second "b", and "b" has
    // to be chosen.
    model.setTemplateDictionaryValue(
        Json::array({Json{{"default", "a"}}, Json{{"a", "<a/>"}}, Json{{"b", "<b/>"}}, Json{{"default", "b"}}}), "race");
    model.setTemplateDictionaryValue(Json::array(), "empty");
    // The lookup first tries the entity's own type, then the referred one. "event" has no
    // "missing", so the search moves to "venue" with layout "plain" and finds it. Without a layout
    // "venue" gives nothing, because it has no default, even though it holds one template.
    struct Case {
        const char* name;
        std::string type, templateName;
        Json mapping;
        std::optional<std::string> chosen;  // key of the template found
    } cases[] = {
        {"the default names it", "event", "", Json::object(), "card"},
        {"the type is read in lower case", "Event", "", Json::object(), "card"},
        {"the request names it", "event", "list", Json::object(), "list"},
        {"the last default wins", "race", "", Json::object(), "b"},
        {"the fallback type and layout", "event", "missing", Json{{"referred_entity", "venue"}, {"referred_entity_layout", "plain"}},
         "plain"},
        {"no templates, fallback without layout or default", "empty", "", Json{{"referred_entity", "venue"}}, std::nullopt},
        {"no such type", "nothing", "", Json::object(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GenericVC page("GenericVC_iPad");
        Json mapping = c.mapping;
        mapping["entity"] = c.type;
        page.entity = Json{{"mapping", mapping}};
        page.templateName = c.templateName;
        const auto chosen = page.chooseTemplate();
        // Both sides must agree on whether there is a template before the expected key is read.
        ASSERT_EQ(chosen.has_value(), c.chosen.has_value());
        if (chosen) {
            EXPECT_TRUE(chosen->contains(*c.chosen)) << chosen->dump();
        }
    }
}

TEST_F(GenericPageTest, ThePageGetsItsParametersAndItsRecordInTheRightForm) {
    // The title carries a script end and one of the template's own places, to catch record text
    // that is taken for markup or filled in a second time.
    const Json record = Json{{"success", "1"}, {"data", {{"title", "Regatta </script><script>alert(1)</script> {adStr};"}}}};
    struct Case {
        const char* name;
        std::string query;
        Json records;
        bool dataURL;
        std::string jsonPart;     // what "{jsonStr}" became
        // An empty text here means the row checks no script. Only the data-URL row does: its
        // "{jsonStr}" stays unfilled and the list arrives as a script variable instead.
        std::string scriptPart;   // in the inserted scripts
    } cases[] = {
        {"no record: an empty object", "", Json::array(), false, "<body>{}|", ""},
        {"keyed by the page's relative path", "", Json::array({record}), false, "<body>{\"/event/regatta\":{\"success\"", ""},
        {"a multi-entity page gets the record itself", "?entities=%2Fevent%2Fmarket", Json::array({record}), false,
         "<body>{\"success\"", ""},
        {"a data-URL page reads the whole list", "", Json::array({record, Json{{"n", 2}}}), true, "<body>{jsonStr}|",
         "oIP.oDataURLJson =[{\"success\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = std::make_shared<GenericVC>("GenericVC_iPad");
        const std::string url = api("/event/regatta") + c.query;
        page->setWebRequest(platform::UrlRequest::withString(url));
        page->entity = entityFor(url);
        page->dataSource = c.records;
        // The flag, the records and the entity are all set before view() and updateContentSize();
        // the HTML is read only after both.
        page->isContentFromDataURL = c.dataURL;
        page->view();
        page->updateContentSize();
        const std::string html = pageHTML(*page);
        EXPECT_NE(html.find(c.jsonPart), std::string::npos) << html;
        if (!c.scriptPart.empty()) {
            EXPECT_NE(html.find(c.scriptPart), std::string::npos) << html;
        }
        // The ad place with its semicolon is an empty list; without it, it stays.
        EXPECT_NE(html.find("|[];|{adStr}</body>"), std::string::npos) << html;
        // Record text stays text: it never closes the script, and its own places are not filled.
        EXPECT_EQ(html.find("</script><script>alert"), std::string::npos) << html;
        if (!c.records.empty()) {
            // The quote and brace after the place close the title and its data object, so this
            // match can only be the record's own text and not a place of the template.
            EXPECT_NE(html.find("{adStr};\"}"), std::string::npos) << html;
        }
        // The parameters: the URL, the path parameters, the relative page URL.
        EXPECT_NE(html.find("oIP.params ={\"url\":\"" + url + "\""), std::string::npos) << html;
        // The search text stops before the closing quote, so it holds whether or not a query
        // follows the path.
        EXPECT_NE(html.find("\"pathParams\":\"\",\"entityUrl\":\"/event/regatta"), std::string::npos) << html;
    }
}

TEST_F(GenericPageTest, ARenderedPageIsPushedOrStandsAloneAboveTheRootOrBecomesHome) {
    struct Case {
        const char* name;
        std::string query;
        bool fromSection;
        std::vector<std::string> stack;
    } cases[] = {
        {"pushed", "", false, {"ZVHomeRoot", "Middle", "Opener", "GenericVC"}},
        {"from the section menu", "", true, {"ZVHomeRoot", "GenericVC"}},
        {"asked to clear the stack", "&clearStack=true", false, {"ZVHomeRoot", "GenericVC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass starts again from root, Middle and Opener, since the pass before has changed
        // the stack. A plain push keeps all three, while the other two ways drop Middle and Opener
        // and leave the page directly above the root.
        nav->setViewControllers({root, std::make_shared<TestScreen>("Middle"), opener}, false);
        app().setIsOriginatedFromSection(c.fromSection);
        made.clear();
        // The template is always named first, which is why the rows' own queries begin with "&".
        const std::string url = api("/event/regatta") + "?tmpl=card" + c.query;
        zvscreens::openGenericEntityPage(entityFor(url), platform::UrlRequest::withString(url),
                                         Json{{"success", "1"}, {"data", {{"title", "Regatta"}}}}, false);
        loop->drain();
        ASSERT_EQ(made.size(), 1u);
        auto page = made[0];
        // The opener waits without touches until the page has rendered; the page is not shown yet.
        EXPECT_FALSE(opener->view().isUserInteractionEnabled());
        EXPECT_EQ(nav->topViewController(), opener.get());
        EXPECT_NE(pageHTML(*page).find("Regatta"), std::string::npos);

        // The report is a navigation that the page takes as a signal, so the load itself is
        // expected to return false. Only after it and a drain does the stack change.
        EXPECT_FALSE(pageWeb(*page).simulatePageLoad("http://appsurl/finished", platform::NavigationType::Other));
        loop->drain();
        EXPECT_EQ(stackNames(), c.stack);
        EXPECT_TRUE(opener->view().isUserInteractionEnabled());
        EXPECT_TRUE(page->view().isUserInteractionEnabled());
        // Until it is shown, the page is kept alive through articleController. If that stayed set,
        // the page would hold itself forever.
        EXPECT_EQ(page->articleController, nullptr) << "it no longer keeps itself";
    }
    app().setIsOriginatedFromSection(false);

    // A first page is installed as the home page.
    auto home = std::make_shared<GenericVC>("GenericVC_iPad");
    const std::string url = api("/event/regatta");
    home->setWebRequest(platform::UrlRequest::withString(url));
    home->entity = entityFor(url);
    home->dataSource = Json::array({Json{{"success", "1"}}});
    home->view();
    home->updateContentSize();
    pageWeb(*home).simulatePageLoad("http://appsurl/finished", platform::NavigationType::Other);
    // The same page reports twice with only isFirstPage changed in between, so the flag alone
    // makes the difference.
    EXPECT_EQ(homePushes, 0) << "not a first page";
    home->isFirstPage = true;
    pageWeb(*home).simulatePageLoad("http://appsurl/finished", platform::NavigationType::Other);
    loop->drain();
    // The drain would also bring out a push queued by the first report; a count of exactly 1 rules
    // that out.
    EXPECT_EQ(homePushes, 1);
    EXPECT_FALSE(home->isFirstPage);
}

TEST_F(GenericPageTest, APageThatNeverReportsIsGivenUpAndLetsItselfGo) {
    platform::LogCapture log;
    const std::string url = api("/event/regatta") + "?tmpl=card";
    zvscreens::openGenericEntityPage(entityFor(url), platform::UrlRequest::withString(url),
                                     Json{{"success", "1"}, {"data", {{"title", "Regatta"}}}}, false);
    loop->drain();
    ASSERT_EQ(made.size(), 1u);
    // With only a weak pointer here and made cleared, the test holds no reference of its own.
    // Whether the pointer has expired then tells if the page let itself go.
    std::weak_ptr<GenericVC> page = made[0];
    made.clear();
    EXPECT_FALSE(opener->view().isUserInteractionEnabled());
    // The page never says "finished".
    loop->advance(60);
    loop->drain();
    EXPECT_TRUE(opener->view().isUserInteractionEnabled()) << "the opener still waits";
    EXPECT_TRUE(log.contains("the opening is given up"));
    // Two messages are expected, one about the opening and one giving the page's reason.
    EXPECT_TRUE(log.contains("cannot be shown: it did not report in time"));
    EXPECT_EQ(stackNames(), (std::vector<std::string>{"ZVHomeRoot", "Opener"}));
    EXPECT_TRUE(page.expired()) << "the page still keeps itself";
}

TEST_F(GenericPageTest, WithoutATemplateTheOpenerGetsItsTouchesBackAtOnce) {
    platform::LogCapture log;
    const std::string url = server->apiURL() + "40374/board/harbour";
    // Replaces the event mapping with one to "notices", a type that has no templates and names no
    // fallback, so the choice of a template must fail.
    ZVDataSourceManager::sharedInstance().setUrlMapping(
        Json::array({{{"path", "/board/:area"}, {"mapping", {{"entity", "notices"}, {"url", "https://board.example.test/:area"}}}}}));
    zvscreens::openGenericEntityPage(entityFor(url), platform::UrlRequest::withString(url), std::nullopt, false);
    // One drain has to be enough: with no page to wait for, neither a "finished" report nor the
    // time-out may be needed to release the opener.
    loop->drain();
    EXPECT_TRUE(opener->view().isUserInteractionEnabled());
    EXPECT_TRUE(log.contains("[GENERIC] the notices page cannot be shown: no template for the entity nor its fallback"));
    EXPECT_EQ(stackNames(), (std::vector<std::string>{"ZVHomeRoot", "Opener"}));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->articleController, nullptr);
}

TEST_F(GenericPageTest, AFailedAnswerShowsThePageWithEmptyData) {
    const std::string url = api("/event/regatta");
    // Failure comes as the text "0" with a message or as the number 0. Both must lead to the same
    // empty object in the page.
    for (const Json& answer : {Json{{"success", "0"}, {"error", "no such event"}}, Json{{"success", 0}}}) {
        SCOPED_TRACE(answer.dump());
        made.clear();
        zvscreens::openGenericEntityPage(entityFor(url), platform::UrlRequest::withString(url), answer, false);
        loop->drain();
        ASSERT_EQ(made.size(), 1u);
        EXPECT_NE(pageHTML(*made[0]).find("<body>{}|"), std::string::npos) << pageHTML(*made[0]);
        // The page rendered over empty data is shown as any other, and then no longer keeps itself.
        EXPECT_FALSE(pageWeb(*made[0]).simulatePageLoad("http://appsurl/finished", platform::NavigationType::Other));
        loop->drain();
        EXPECT_EQ(nav->topViewController(), made[0].get());
        EXPECT_EQ(made[0]->articleController, nullptr);
        // Takes the page off again so that the next answer starts with the opener on top.
        nav->popViewControllerAnimated(false);
        loop->drain();
    }
}

TEST_F(GenericPageTest, AFirstPageFetchesItsRecordOffTheMainThreadAndRendersIt) {
    // The sample server knows "regatta" but answers 404 for "nowhere". The ids give different
    // URLs, so a record kept in the first pass cannot serve the second.
    for (const char* id : {"regatta", "nowhere"}) {
        SCOPED_TRACE(id);
        const std::string url = api(std::string("/event/") + id);
        auto page = std::make_shared<GenericVC>("GenericVC_iPad");
        page->setWebRequest(platform::UrlRequest::withString(url));
        page->entity = entityFor(url);
        // Has to be set before view(), because loading the view is what starts the fetch.
        page->isFirstPage = true;
        page->view();
        // The view is loaded and the window turns while the server is asked.
        EXPECT_TRUE(page->isFetchingContent());
        EXPECT_EQ(pageHTML(*page), "");
        // The answer is delivered through the loop, so it must be turned until the fetch ends; the
        // limit of 10 keeps a lost answer from hanging the test.
        loop->runUntil([&] { return !page->isFetchingContent(); }, 10);
        const std::string html = pageHTML(*page);
        if (std::string(id) == "regatta") {
            EXPECT_NE(html.find("Summer regatta"), std::string::npos) << html;
            EXPECT_TRUE(GenericBackendHandler::getData(url)) << "kept for the next time";
        } else {
            // A 404 answer: the page shows without a record, and nothing is kept.
            EXPECT_NE(html.find("<body>{}|"), std::string::npos) << html;
            EXPECT_FALSE(GenericBackendHandler::getData(url));
        }
    }
}

TEST_F(GenericPageTest, TheViewEventNamesTheEntityTypeUnlessThePageNamesIt) {
    GenericVC page("GenericVC_iPad");
    page.setWebRequest(platform::UrlRequest::withString(api("/event/regatta")));
    page.templateName = "card";
    page.parameterDict = Json{{"from", "tides"}};
    page.entity = Json{{"mapping", {{"entity", "music festival"}}}, {"pathParams", Json{{"id", "regatta"}}}};
    std::string name;
    Json event = page.createViewEvent(&name);
    // Each word of the type gets a capital and the space stays: "music festival" between "Zelvo"
    // and "View" gives "ZelvoMusic FestivalView".
    EXPECT_EQ(name, "ZelvoMusic FestivalView");
    EXPECT_EQ(event["ZelvoEventTemplateName"], "card");
    EXPECT_EQ(event["ZelvoEventURL"], api("/event/regatta"));
    EXPECT_EQ(event["from"], "tides");
    EXPECT_FALSE(event.contains("ZelvoEventPathParams")) << "path parameters that are no text stay out";

    page.entity["pathParams"] = "id=regatta";
    // The "events" value of the shared data source replaces the built name, and other values such
    // as "section" are copied into the event.
    ZVDataSource::sharedInstance().valuesDict = Json{{"events", "RegattaSeen"}, {"section", "harbour"}};
    event = page.createViewEvent(&name);
    EXPECT_EQ(name, "RegattaSeen");
    EXPECT_EQ(event["ZelvoEventPathParams"], "id=regatta");
    EXPECT_EQ(event["section"], "harbour");
}

}  // namespace
