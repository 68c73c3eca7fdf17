// The section menu's own page: what it is built from, when it is built again, its router (its own
// commands in order, the rest handed to the top screen), the swipe neighbours its page names, and
// its tags, stored-value and mail answers.

#include "screens/home/home_fixture.h"

#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVPageKeyValueStore.h"
#include "platform/Log.h"
#include "platform/ui/MailComposer.h"
#include "screens/ZVSectionViewController.h"
#include "templates/ZVBridgeAnswer.h"

namespace {

using Json = platform::Json;

// The top screen: records the commands handed to it.
class TopScreen : public ZVViewController {
public:
    std::string className() const override { return "TopScreen"; }
    // Records the call in three lists that grow together, so one index gives a command's URL, its
    // section flag and its web view. Returning false keeps the page from loading the command.
    bool shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                         platform::NavigationType) override {
        handed.push_back(request.url.absoluteString());
        // The flag is read during the call because it is down again once the menu's hand-over
        // returns.
        fromSection.push_back(ZVUtilities::getAppDelegate().isOriginatedFromSection());
        pages.push_back(&webView);
        return false;
    }
    ZVScreenKind screenKind() const override { return kind; }
    // Public and changeable, so a test can turn the recorder into a search screen before pushing
    // it.
    ZVScreenKind kind = ZVScreenKind::Template;
    std::vector<std::string> handed;
    std::vector<bool> fromSection;
    std::vector<platform::WebView*> pages;
};

// Sets up a model with two categories, a navigation stack whose root is a TopScreen on the home
// URL, and a menu that has loaded its page once. Tests send commands through the headless web view
// and read the results from its load and script histories, from the menu's state, or from the
// TopScreen on the stack.
class SectionMenuPageTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        base = ZVDomainURL.value();
        netId = ZVUtilities::getNetId().value_or("");
        auto& model = ZVDataSourceManager::sharedInstance();
        // The content holds category 7's articles under a key named after its cid, while the
        // skeleton below has the same categories without articles. Finding item 71 in a page
        // therefore shows that it was built from the content.
        model.setDataSource(Json::array({Json{{"cid", "7"}, {"title", "News"}, {"7", Json::array({Json{{"item_id", "71"}}})}},
                                         Json{{"cid", "8"}, {"title", "Sport"}}}));
        model.setJsonSkeleton(Json::array({Json{{"cid", "7"}, {"title", "News"}}, Json{{"cid", "8"}, {"title", "Sport"}}}));
        // The template has to be in the model before the load at the end, which fills it in.
        setMenuTemplate(kMenuTemplate, Json{{"style", "1"}});
        nav = std::make_shared<platform::NavigationController>(top(homeURL()));
        app().setNavController(nav);
        menu = std::make_shared<ZVSectionViewController>();
        app().setSectionViewController(menu);
        // The menu's page is its own HTML: only then may it send commands.
        menu->loadSectionMenuForURL(homeURL());
    }
    void TearDown() override {
        // The composers are static state. The mail test leaves its second one open, and without
        // this reset a later test could find it as the top composer.
        platform::MailComposer::resetForTesting();
        HomeTest::TearDown();
    }

    // The tag end before {jsonStr} and the bar after it let a test pin both ends of the inserted
    // JSON: ">{...}|" matches one bare category, not a list of them.
    static inline const std::string kMenuTemplate = "<html><head></head><body>{jsonStr}|{adStr}</body></html>";
    static Zelvo_IPadAppDelegate& app() { return ZVUtilities::getAppDelegate(); }
    static void setMenuTemplate(const std::string& html, const Json& settings) {
        auto& model = ZVDataSourceManager::sharedInstance();
        model.setTemplateDictionaryValue(Json(html), "ZVSections");
        model.setSectionsTemplateSettings(settings);
    }
    std::string homeURL() const { return base + "categories/" + netId; }
    std::string categoryURL(const std::string& id) const { return homeURL() + "?category=" + id; }
    std::string sectionsURL(const std::string& id) const { return base + "sections/" + netId + "/" + id; }

    // Gives the screen a request without loading it, which is enough for the menu to tell which
    // page is on top.
    std::shared_ptr<TopScreen> top(const std::string& url) {
        auto screen = std::make_shared<TopScreen>();
        screen->setWebRequest(platform::UrlRequest::withString(url));
        return screen;
    }
    // Looks at the stack on every call, so after a push or pop it answers a different recorder.
    // The reference cast throws if another kind of screen is on top.
    TopScreen& topScreen() { return dynamic_cast<TopScreen&>(*nav->topViewController()); }
    platform::HeadlessWebView& page() { return dynamic_cast<platform::HeadlessWebView&>(*menu->webView); }
    // Counts HTML loads since the web view was made, the one in SetUp included, so tests compare
    // with an earlier count and not with a fixed number.
    size_t htmlLoads() {
        size_t n = 0;
        for (const auto& record : page().loadHistory()) n += record.kind == platform::WebView::LoadRecord::Kind::HTMLString;
        return n;
    }
    // Later records overwrite earlier ones, so the newest page is left; the text is empty if no
    // HTML was loaded.
    std::string lastHTML() {
        std::string html;
        for (const auto& record : page().loadHistory())
            if (record.kind == platform::WebView::LoadRecord::Kind::HTMLString) html = record.html;
        return html;
    }
    // The page sends a command; answers whether the menu let it load.
    bool send(const std::string& url) { return page().simulatePageLoad(url); }
    // Matches the whole script text exactly, anywhere in the history; it tells nothing about order
    // or how often the script ran.
    bool ran(const std::string& script) {
        const auto& history = page().scriptHistory();
        return std::find(history.begin(), history.end(), script) != history.end();
    }
    void finishWithContext(const std::string& context) {
        // The answer must be in place before the finished command is sent, since that command
        // makes the menu ask its page for the context.
        page().setScriptAnswer(ZVBridgeAnswer::getContextScript().text(), context);
        send("http://appsurl/finished");
    }

    std::string base, netId;
    std::shared_ptr<platform::NavigationController> nav;
    std::shared_ptr<ZVSectionViewController> menu;
};

// Each case pairs template settings with a URL and looks for a piece of the built page that tells
// skeleton from content and one category from the whole list.
TEST_F(SectionMenuPageTest, ThePageIsBuiltFromTheSkeletonOrTheContentForItsCategory) {
    const struct {
        const char* name;
        Json settings;
        std::string url;
        const char* expected;  // in the page; nullptr: nothing built
    } cases[] = {
        {"home page: the skeleton", Json::object(), homeURL(), R"([{"cid":"7","title":"News"},{"cid":"8","title":"Sport"}]|[])"},
        {"content with articles", Json{{"fetchData", "true"}}, homeURL(), R"("7":[{"item_id":"71"}])"},
        {"sections URL: its category", Json::object(), sectionsURL("8"), R"(>{"cid":"8","title":"Sport"}|)"},
        {"a category page's category", Json::object(), categoryURL("7"), R"(>{"cid":"7","title":"News"}|)"},
        {"category ignored", Json{{"ignoreCategory", "true"}}, sectionsURL("8"), R"(>[{"cid":"7")"},
        {"no such category", Json::object(), sectionsURL("99"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setMenuTemplate(kMenuTemplate, c.settings);
        // Taken anew for each case, so loads by SetUp and earlier cases do not count.
        const size_t before = htmlLoads();
        menu->loadSectionMenuForURL(c.url);
        if (!c.expected) {
            // An unknown category must leave the page shown in place, so not even an empty page
            // may be loaded.
            EXPECT_EQ(htmlLoads(), before);
            continue;
        }
        ASSERT_EQ(htmlLoads(), before + 1);
        EXPECT_NE(lastHTML().find(c.expected), std::string::npos) << lastHTML();
        // The template has no such text, so the script with the device id is added by the build
        // itself.
        EXPECT_NE(lastHTML().find("oIP.oDeviceId ='"), std::string::npos);
        EXPECT_EQ(menu->sectionURL, c.url);
    }
    // Rests on the unknown category being the last case of the table.
    EXPECT_EQ(menu->loadedCatID, "99");  // a sections URL names the category even when none is found
}

// The first file is valid JSON whose label tries to end the script block and start another. The
// expected text stops at "Schlie", which leaves open how the character after it is written.
TEST_F(SectionMenuPageTest, TheLocalizationFileGoesInAsJsonOrNotAtAll) {
    setSettings(Json{{"localizationUrl", "http://h/labels.json"}});
    const struct {
        const char* file;
        const char* expected;  // nullptr: no messages in the page
    } cases[] = {
        {R"js({"Close":"Schlie\u00dfen </script><script>x()"})js", R"(oIP.oLocalizationMessages ={"Close":"Schlie)"},
        {"alert(1)//not json", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        platform::LogCapture log;
        // Stored under the same address as the localizationUrl setting, so the menu finds it in
        // the cache. The second case replaces the first one's file.
        ASSERT_TRUE(ZVCache::sharedCache().storeDataOfTypeForPath(c.file, 5, "http://h/labels.json"));
        menu->loadSectionMenuForURL(homeURL());
        const std::string html = lastHTML();
        if (c.expected) {
            EXPECT_NE(html.find(c.expected), std::string::npos) << html;
            // The label's closing tag must not appear as it was written, or the browser would end
            // the script there and run the rest.
            EXPECT_EQ(html.find("</script><script>x()"), std::string::npos) << html;
        } else {
            EXPECT_EQ(html.find("oLocalizationMessages"), std::string::npos);
            EXPECT_EQ(html.find("alert(1)"), std::string::npos);
            EXPECT_TRUE(log.contains("localization file is no JSON"));
        }
    }
}

TEST_F(SectionMenuPageTest, ThePageIsRebuiltOnlyWhenTheTopScreensCategoryChanges) {
    menu->loadSectionMenuForURL(homeURL());
    // SetUp has already loaded the home page once, so the checks below count on from here.
    const size_t first = htmlLoads();
    menu->updateSectionMenu();  // the home page again: no category on either side
    EXPECT_EQ(htmlLoads(), first);

    nav->pushViewController(top(categoryURL("7")), false);
    menu->updateSectionMenu();
    EXPECT_EQ(htmlLoads(), first + 1);
    EXPECT_EQ(menu->categoryID, "7");
    // Category 7 is now the loaded one, so asking again with the same screen on top builds
    // nothing.
    menu->updateSectionMenu();
    EXPECT_EQ(htmlLoads(), first + 1);

    // A sections link of the same category tells the page it shows again, with its parameters.
    menu->updateSectionMenuforSectionsURL(sectionsURL("7"));
    EXPECT_TRUE(ran("_callback(-2)"));
    menu->updateSectionMenuforSectionsURL(sectionsURL("7") + "?tab=2");
    // The query becomes a JSON object in a second argument; without a query, as above, that
    // argument is left out.
    EXPECT_TRUE(ran(R"(_callback(-2,{"tab":"2"}))"));
    EXPECT_EQ(htmlLoads(), first + 1);
    // The top screen still shows category 7, so it is the link's own category that decides here.
    menu->updateSectionMenuforSectionsURL(sectionsURL("8"));
    EXPECT_EQ(htmlLoads(), first + 2);
    EXPECT_EQ(menu->loadedCatID, "8");
}

TEST_F(SectionMenuPageTest, ABuildThatLoadsNothingKeepsTheLoadingStateItHad) {
    menu->loadSectionMenuForURL(homeURL());
    // A load that went through raises the flag, and the page's finished command lowers it. A build
    // without a load must not raise it, as no finished command would follow.
    EXPECT_TRUE(menu->isSectionLoading);
    finishWithContext("");
    EXPECT_FALSE(menu->isSectionLoading);
    // The page shown stays and no page will report: the menu must still open by a gesture.
    menu->loadSectionMenuForURL(sectionsURL("99"));
    EXPECT_FALSE(menu->isSectionLoading);
    // A second way to load nothing: the URL is fine but there is no template to fill.
    setMenuTemplate("", Json::object());
    menu->loadSectionMenuForURL(homeURL());
    EXPECT_FALSE(menu->isSectionLoading);
}

TEST_F(SectionMenuPageTest, ItsOwnCommandsAreAnsweredInOrderAndTheRestGoToTheTopScreen) {
    // Opened first, so that the link to the page on top can be seen to close it further down.
    menu->setIsOpen(true);
    // A command of another part goes to the top screen as if its page had sent it.
    EXPECT_FALSE(send("http://appsurl/share?title=x"));
    ASSERT_EQ(topScreen().handed.size(), 1u);
    EXPECT_EQ(topScreen().handed[0], "http://appsurl/share?title=x");
    // The recorder saw the flag raised during the hand-over; the next check finds it lowered after
    // send has returned.
    EXPECT_TRUE(topScreen().fromSection[0]);
    EXPECT_FALSE(app().isOriginatedFromSection());
    // A prompt is answered in the menu's page.
    EXPECT_FALSE(send("http://appsurl/prompt?msg=Sure"));
    // The top screen is handed the menu's web view and not its own, so the answer to the prompt
    // runs in the page that asked.
    EXPECT_EQ(topScreen().pages.back(), menu->webView.get());

    // The menu's own commands never reach it.
    for (const char* own : {"http://appsurl/finished", "http://appsurl/fav/tags?callback=t", "http://appsurl/gethash/k"})
        EXPECT_FALSE(send(own)) << own;
    // Still the share and the prompt: finished, fav/tags and gethash were answered by the menu.
    EXPECT_EQ(topScreen().handed.size(), 2u);

    // A link to the page on top closes the menu and loads nothing.
    EXPECT_FALSE(send(homeURL()));
    EXPECT_FALSE(menu->isOpen());
    EXPECT_EQ(topScreen().handed.size(), 2u);

    menu->setIsOpen(true);
    EXPECT_FALSE(send("http://appsurl/close"));
    EXPECT_FALSE(menu->isOpen());
    // In contrast to the commands above, a blank page is let through to load.
    EXPECT_TRUE(send("about:blank"));
}

TEST_F(SectionMenuPageTest, HomePopsToTheRootAndHandsItTheParameters) {
    // Gives the stack a second screen, so that there is something to pop.
    nav->pushViewController(top(categoryURL("7")), false);
    menu->setIsOpen(true);
    EXPECT_FALSE(send("http://appsurl/home?params=1&tab=news"));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_FALSE(menu->isOpen());
    // topScreen() is now the root. The home command must not reach it as a command of the page.
    EXPECT_TRUE(topScreen().handed.empty());
}

TEST_F(SectionMenuPageTest, ASearchScreenOnTopIsPoppedForAContentLinkButNotForASearchLink) {
    auto search = top(base + "search/" + netId + "/boats");
    search->kind = ZVScreenKind::Search;
    nav->pushViewController(search, false);
    // The search screen can take another search itself, so the stack keeps its two screens.
    EXPECT_FALSE(send(base + "search/" + netId + "/ferries"));
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_FALSE(send(categoryURL("8")));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    // After the pop this is the root's list. It holds the category link alone, so the earlier
    // search link was not given to the root.
    EXPECT_EQ(topScreen().handed, std::vector<std::string>{categoryURL("8")});
}

TEST_F(SectionMenuPageTest, TheNeighboursComeFromTheSwipePagesTheContextNames) {
    const std::string a = categoryURL("7"), b = categoryURL("8"), c = categoryURL("9");
    // Builds the context text a page would answer with: an object whose swipe_nav lists the page
    // URLs in swipe order.
    auto swipe = [&](std::vector<std::string> pages) {
        Json list = Json::array();
        for (const auto& p : pages) list.push_back(p);
        return platform::toJsonText(Json{{"swipe_nav", list}});
    };
    nav->pushViewController(top(a), false);
    // The top screen shows the first of the three pages, so there is a way forward and none back.
    finishWithContext(swipe({a, b, c}));
    EXPECT_EQ(menu->pages(), (std::vector<std::string>{a, b, c}));
    EXPECT_TRUE(menu->isURLPresentInSwapNavURLList(b));
    EXPECT_FALSE(menu->shouldNavigateBack);
    EXPECT_FALSE(menu->prevViewController());
    EXPECT_TRUE(menu->shouldNavigateForward);
    EXPECT_EQ(menu->getNextURL(a), b);

    // At the last page: the previous one is the screen the stack holds.
    auto screenB = top(b);
    nav->pushViewController(screenB, false);
    nav->pushViewController(top(c), false);
    // The stack has changed but the page list has not, so the neighbours are worked out again
    // without a new context.
    menu->prepareViewControllers();
    EXPECT_TRUE(menu->shouldNavigateBack);
    // The very screen pushed above, not a new one for the same URL.
    EXPECT_EQ(menu->prevViewController(), screenB);
    EXPECT_FALSE(menu->shouldNavigateForward);
    EXPECT_FALSE(menu->nextViewController());

    // A page listed twice counts from its first place.
    EXPECT_EQ(menu->getPrevURL(a), std::nullopt);
    // Page a stands at places 1 and 3, counted from 0. From place 1 the neighbours are b and c;
    // from place 3 the previous page would be c and there would be no next one.
    finishWithContext(swipe({b, a, c, a}));
    EXPECT_EQ(menu->getNextURL(a), c);
    EXPECT_EQ(menu->getPrevURL(a), b);

    // A context that is no JSON, or names no pages: no neighbours.
    for (const char* context : {"{not json", "{\"other\":1}", ""}) {
        SCOPED_TRACE(context);
        finishWithContext(context);
        // The list of the context before must be dropped, not kept, when the new one gives none.
        EXPECT_TRUE(menu->pages().empty());
        EXPECT_FALSE(menu->prevViewController());
        EXPECT_FALSE(menu->nextViewController());
    }
}

TEST_F(SectionMenuPageTest, TagsAndStoredValuesAnswerOnlyWhatPagesKept) {
    // Maps each tag to the ids of its articles. "Boats" and "boats" differ in case alone, and
    // their lists show whether they are kept apart.
    ASSERT_TRUE(ZVCache::sharedCache().storeDataOfTypeForPath(
        R"({"Boats":["71","72"],"boats":["73"],"Trains":["72"],"Empty":[]})", ZVCacheDirectoryJSONData, kAppTagsJsonDataPath));
    EXPECT_FALSE(send("http://appsurl/fav/tags?callback=onTags&item_id=72"));
    // Article 72 is listed under Boats and Trains, while "boats" holds just 73 and so stays out.
    EXPECT_TRUE(ran(R"(oTmpl.onTags(["Boats","Trains"]))"));
    EXPECT_FALSE(send("http://appsurl/fav/tags?callback=onTags&item_id=99"));
    EXPECT_TRUE(ran("oTmpl.onTags([])"));
    EXPECT_FALSE(send("http://appsurl/fav/tags?callback=all"));
    // Without an item_id the whole map is answered, empty tags included.
    EXPECT_TRUE(ran(R"(oTmpl.all({"Boats":["71","72"],"boats":["73"],"Trains":["72"],"Empty":[]}))"));
    EXPECT_FALSE(send("http://appsurl/fav/tags?callback=bad-name()"));
    ASSERT_TRUE(ZVCache::sharedCache().storeDataOfTypeForPath("{not json", ZVCacheDirectoryJSONData, kAppTagsJsonDataPath));
    EXPECT_FALSE(send("http://appsurl/fav/tags?callback=broken"));
    // An unreadable file is answered with an empty list, even though this request has no item_id
    // and would otherwise get the map.
    EXPECT_TRUE(ran("oTmpl.broken([])"));

    ASSERT_TRUE(ZVPageKeyValueStore::setValueForKey("14", "score"));
    ASSERT_TRUE(ZVPageKeyValueStore::setValueForKey("it's </script>", "note"));
    // Written past the page store, straight into the app's defaults. A page asking for this key
    // must get the same answer as for one that does not exist.
    platform::UserDefaults::standardUserDefaults().setObject(Json("secret-token"), "appOwnKey");
    const struct {
        const char* key;
        const char* script;
    } cases[] = {
        {"score", "_setHash('14')"},
        {"nothing", "_setHash('')"},
        {"appOwnKey", "_setHash('')"},  // a value the app keeps is no page's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_FALSE(send(std::string("http://appsurl/gethash/") + c.key));
        EXPECT_TRUE(ran(c.script));
    }
    EXPECT_FALSE(send("http://appsurl/gethash/note"));
    // The script puts the value between single quotes, so a raw apostrophe would end the string
    // early and a raw closing tag could end a script block. The check is on what must be absent,
    // leaving the form of escaping open.
    const std::string last = page().scriptHistory().back();
    EXPECT_EQ(last.find("</script>"), std::string::npos) << last;
    EXPECT_EQ(last.find("it's"), std::string::npos) << last;
}

TEST_F(SectionMenuPageTest, AMailLinkOpensAComposerWithItsPartsUnescaped) {
    // The address, subject and body are each percent-encoded, so %40 has to become @ and the body
    // has to regain its tags.
    EXPECT_FALSE(send("mailto:desk%40example.com?subject=Hello%20there&body=%3Cb%3EHi%3C%2Fb%3E"));
    auto composer = platform::MailComposer::topComposer();
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->message().toRecipients, std::vector<std::string>{"desk@example.com"});
    EXPECT_EQ(composer->message().subject, "Hello there");
    EXPECT_EQ(composer->message().body, "<b>Hi</b>");
    EXPECT_TRUE(composer->message().bodyIsHTML);
    EXPECT_EQ(menu->mailComposer, composer);
    composer->cancel();
    // The menu holds the composer while it is open and lets go of it once it is cancelled.
    EXPECT_FALSE(menu->mailComposer);

    // Without a query there is a recipient and nothing else, and the subject stays empty.
    EXPECT_FALSE(send("mailto:news@example.com"));
    composer = platform::MailComposer::topComposer();
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->message().toRecipients, std::vector<std::string>{"news@example.com"});
    EXPECT_TRUE(composer->message().subject.empty());
}

}  // namespace
