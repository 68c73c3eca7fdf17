// The router's navigation commands: home, returning to a screen on the stack, the content URLs
// that open screens (and the loads handed to later work), the favourites page and target=articles.

#include "commands_fixture.h"

#include "core/ZVLocalizedString.h"

namespace {

using platform::AlertView;

// Works on whole stacks: a test lays named screens under the one that sends the command, then
// compares the names left on the stack and the calls each screen recorded.
class NavigationCommandsTest : public CommandsTest {
protected:
    // Replaces the stack with `names` (with their page URLs) below the screen under test.
    std::vector<std::shared_ptr<CommandScreen>> stackBelow(const std::vector<std::pair<std::string, std::string>>& names) {
        // Returned in the order given, bottom first, so index 0 is the root. Tests keep these
        // pointers to read the calls of screens below the top.
        std::vector<std::shared_ptr<CommandScreen>> made;
        std::vector<std::shared_ptr<platform::ViewController>> stack;
        for (const auto& [name, url] : names) {
            made.push_back(std::make_shared<CommandScreen>(name, url));
            stack.push_back(made.back());
        }
        // The sending screen goes last and so on top, which makes the stack one longer than
        // `names`.
        stack.push_back(screen);
        // The whole stack is replaced, so a test may call this again and start from a fresh one.
        nav->setViewControllers(stack, false);
        return made;
    }
};

TEST_F(NavigationCommandsTest, HomePopsToTheRootAndTellsItsPageWithTheParameters) {
    auto below = stackBelow({{"Root", "http://127.0.0.1:8089/6.0/categories/1"}, {"List", "http://127.0.0.1:8089/6.0/articles/2"}});
    // The parameter is the URL-encoded JSON {"tab":2}.
    EXPECT_FALSE(send("http://appsurl/home?params=%7B%22tab%22%3A2%7D"));
    loop->drain();
    EXPECT_EQ(stackNames(), std::vector<std::string>{"Root"});
    EXPECT_EQ(below[0]->calls, std::vector<std::string>{"shownAgain"});
    // The expected value comes from the same attribute parser, so the test requires the stored
    // parameters to equal what that parser gives for this link.
    const auto attributes = ZVUtilities::getAnyURLAttributes("http://appsurl/home?params=%7B%22tab%22%3A2%7D");
    ASSERT_TRUE(attributes && attributes->contains("params"));
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults().objectForKey("callbackParams"), (*attributes)["params"]);
}

TEST_F(NavigationCommandsTest, ALinkToAPageOnTheStackReturnsToIt) {
    const std::string rootUrl = "http://127.0.0.1:8089/6.0/categories/1";
    const std::string listUrl = "http://127.0.0.1:8089/6.0/articles/2";
    {
        SCOPED_TRACE("two places down: popped to, animated, and told it is shown again");
        // From the bottom the stack is Root, List, Other, CommandScreen, so returning to List
        // takes two screens off.
        auto below = stackBelow({{"Root", rootUrl}, {"List", listUrl}, {"Other", "http://127.0.0.1:8089/6.0/articles/3"}});
        EXPECT_FALSE(send(listUrl));
        EXPECT_EQ(stackNames(), (std::vector<std::string>{"Root", "List"}));
        EXPECT_TRUE(below[1]->calls.empty());  // on the next turn of the loop
        loop->drain();
        EXPECT_EQ(below[1]->calls, std::vector<std::string>{"shownAgain"});
    }
    {
        SCOPED_TRACE("just below: back one screen with the app's own pop animation");
        // Here List lies directly under the sending screen, and only one screen has to go.
        stackBelow({{"Root", rootUrl}, {"List", listUrl}});
        app().setPopControllerAnimation(false);
        EXPECT_FALSE(send(listUrl));
        loop->drain();
        EXPECT_EQ(stackNames(), (std::vector<std::string>{"Root", "List"}));
    }
    {
        SCOPED_TRACE("a page on no screen of the stack goes on through the table");
        stackBelow({{"Root", rootUrl}});
        // True means the router left the link to the web view, and the stack stays as it was.
        EXPECT_TRUE(send("https://elsewhere.example/page"));
        EXPECT_EQ(stackNames(), (std::vector<std::string>{"Root", "CommandScreen"}));
    }
}

TEST_F(NavigationCommandsTest, SubCategoryLinksOpenTheirScreenKind) {
    // Both URL tests are set here to look for a marker, so a case chooses its row by carrying
    // sub=1 or tmpl= in its link.
    ZVBridgeRouteTable::installUrlTest(ZVBridgeUrlTest::isSubCategoryURLRequest,
                                       [](const ZVRouteContext& c) { return c.S.find("sub=1") != std::string::npos; });
    ZVBridgeRouteTable::installUrlTest(ZVBridgeUrlTest::isSubCategoryAndCustomTemplateURLRequest,
                                       [](const ZVRouteContext& c) { return c.S.find("tmpl=") != std::string::npos; });
    // Category 50 is listed with null content, which is what sends the last case through
    // updateWebPage first.
    ZVDataSourceManager::sharedInstance().setDataSource(platform::Json::parse(R"([{"cid":"50","50":null}])"));
    // The path picks the kind of screen and the query the template. With articles/50, tmpl=wide
    // records "articles:wide:50", while sub=1 names no template and records "-" in its place. Only
    // the subcategories link with a template asks for the update, and that must come before the
    // load.
    const struct {
        const char* url;
        std::vector<std::string> calls;
    } cases[] = {
        {"http://127.0.0.1:8089/6.0/subcategories/50?sub=1&category=50", {"subCategory:50"}},
        {"http://127.0.0.1:8089/6.0/articles/50?sub=1&category=50", {"articles:-:50"}},
        {"http://127.0.0.1:8089/6.0/articles/50?tmpl=wide&category=50", {"articles:wide:50"}},
        // Not downloaded yet (null in the skeleton): the page is brought up to date first.
        {"http://127.0.0.1:8089/6.0/subcategories/50?tmpl=wide&category=50",
         {"updateWebPage", "subCategoryWithTemplate:wide:50"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        screen->calls.clear();
        EXPECT_FALSE(send(c.url));
        EXPECT_EQ(screen->calls, c.calls);
    }
}

TEST_F(NavigationCommandsTest, ABookScreenThatNeverGetsReadyGivesThePageItsTouchesBack) {
    // Accepts any URL, so the link below is taken as a custom category template whatever its path
    // says.
    ZVBridgeRouteTable::installUrlTest(ZVBridgeUrlTest::isCustomCategoryTemplateURLRequest,
                                       [](const ZVRouteContext&) { return true; });
    // A TestScreen is used because CommandScreen replaces many loads with mere records, and this
    // test needs a controller that is really made.
    auto plain = std::make_shared<TestScreen>("Plain", "http://127.0.0.1:8089/6.0/categories/9");
    nav->pushViewController(plain, false);
    plain->view();
    plain->page->setDelegate(plain.get());
    plain->page->loadHTMLString("<html></html>", platform::Url());
    loop->drain();
    // The book screen opens off screen; without content to show it never reports, and the page
    // takes touches again once the opening's time is up.
    EXPECT_FALSE(plain->page->simulatePageLoad("http://127.0.0.1:8089/6.0/books/4/owner/Missing?tmpl=a"));
    ASSERT_NE(plain->articlesController, nullptr);
    EXPECT_EQ(plain->articlesController->className(), "ZLBookViewController");
    EXPECT_FALSE(plain->view().isUserInteractionEnabled());
    // Moves the loop's time just past the limit. No report has come from the book screen, so it is
    // the time limit that turns touches on again.
    loop->advance(ZVViewController::openingTimeLimit() + 1);
    EXPECT_TRUE(plain->view().isUserInteractionEnabled());
    // The fixture clears the delegate of its own screen only; this one is a raw pointer to `plain`
    // and has to be cleared here.
    plain->page->setDelegate(nullptr);
}

TEST_F(NavigationCommandsTest, FavouritesOpenOnlineOrFromTheCache) {
    const std::string url = "http://127.0.0.1:8089/6.0/favorites/list";
    EXPECT_FALSE(send(url));
    EXPECT_EQ(screen->calls, std::vector<std::string>{"favorites:" + url});
    // The link is also kept as the backup request; the empty default makes a missing entry fail
    // the comparison.
    EXPECT_EQ(screen->backUpRequestInfo.value("BackUpRequest", ""), url);

    setOffline();
    screen->calls.clear();
    EXPECT_FALSE(send(url));
    // The whole list is compared, so offline the error takes the place of the favourites load and
    // does not follow it.
    EXPECT_EQ(screen->calls, std::vector<std::string>{"favoritesError"});
}

TEST_F(NavigationCommandsTest, TargetArticlesOfflineShowsTheNoConnectionAlert) {
    setOffline();
    // The link is consumed although nothing opens; its port differs from that of the fixture's own
    // pages.
    EXPECT_FALSE(send("http://127.0.0.1:9911/page?target=articles"));
    loop->drain();
    auto alert = AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), 104);
    // Two screens, as before the command: nothing was pushed.
    EXPECT_EQ(nav->viewControllers().size(), 2u);
}

// Our own content is no outside page, online or not (it may be kept): a list opens with the
// template its link names, and an article link goes on to the page-URL rows, which take it as the
// article's link.
TEST_F(NavigationCommandsTest, TargetArticlesToOurOwnContentIsNoOutsidePage) {
    // The templates are there.
    ZVDataSourceManager::sharedInstance().setTemplateSettings(platform::Json{
        {*ZVUtilities::getTemplateStringForType(ZVTemplateType(2)), platform::Json::array({{{"list.html", platform::Json::object()}}})}});
    // The paths below are appended directly, so the base has to end with a slash.
    const std::string base = ZVDomainURL.value();
    const struct {
        std::string link;
        std::vector<std::string> calls;
    } cases[] = {
        {base + "articles/40374/50?tmpl=wide.html&cid=50&target=articles", {"articles:wide.html:50"}},
        {base + "article/40374/50/7?target=articles", {}},
    };
    // Online has to come first, because setOffline() is not undone between rounds.
    for (const bool online : {true, false}) {
        if (!online) setOffline();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.link + (online ? ", online" : ", offline"));
            // Without this the list load of the first case would still be recorded when the
            // article case expects no calls.
            screen->calls.clear();
            EXPECT_FALSE(send(c.link));
            loop->drain();
            EXPECT_EQ(screen->calls, c.calls);
            EXPECT_EQ(nav->viewControllers().size(), 2u) << "an outside-page screen was pushed";
            // Offline, a target=articles link to another origin raises the connection alert; for
            // our own content none may appear.
            EXPECT_FALSE(AlertView::topAlert());
        }
    }
}

}  // namespace
