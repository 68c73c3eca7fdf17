// Template acquisition at launch against the local platform server: the first launch from the
// bundle's seed design, the all-templates request, a later launch that tops up one missing file,
// names answers with nulls and unusable names, and bad answers that must leave the last good
// design in place.

#include "templates_fixture.h"

#include "core/ZVEndpoints.h"

#include "platform/ui/NavigationController.h"
#include "templates/ZVViewController.h"
#include "ZVBuildPaths.h"

namespace fs = std::filesystem;

namespace {

const std::string kSeedTemplates = "seed/ZVCache/iPad/cache_40374/user/ipad/40374/templates";

std::string readFile(const fs::path& path) { return platform::readFile(path.string()).value_or(""); }

}  // namespace

// The first launch takes kinds 1 to 3 from the bundle's seed design with no request; every seed
// template passes through the base-URL rewrite; a kind whose seed list is empty stays empty.
TEST_F(TemplatesTest, FirstLaunchTakesTheSeedDesignWithoutRequests) {
    startServer();
    setSettings(perKindSettings());
    // A copy of the app bundle whose home template points its base at the publisher's site and
    // whose article-list names are empty.
    const fs::path bundle = fs::path(platform::Paths::tmpDirectory()) / "bundle";
    fs::copy(ZV_RESOURCES_DIR, bundle, fs::copy_options::recursive);
    const fs::path seed = bundle / kSeedTemplates;
    const std::string original = readFile(seed / "categories/home_default.html");
    ASSERT_FALSE(original.empty());
    std::string withBase = original;
    withBase.insert(withBase.find("<head>") + 6, "\n<BASE HREF = \"http://publisher.example/site/\">");
    ASSERT_TRUE(platform::writeFileAtomically((seed / "categories/home_default.html").string(), withBase));
    ASSERT_TRUE(platform::writeFileAtomically((seed / "ArticlesName").string(),
                                              "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"));
    platform::Bundle::setMainBundlePath(bundle.string());
    ZVCache::resetSharedCacheForTesting();
    ASSERT_TRUE(ZVUtilities::isFirstLaunchOfApp());

    app().requstCategoryData();
    finishDownloads();

    EXPECT_TRUE(templateRequests().empty()) << templateRequests().front();
    const auto home = stored("ZVCategories", "home_default.html");
    ASSERT_TRUE(home);
    const std::string bundleBase = cache().getBaseURLOfBundle();
    EXPECT_NE(home->find("<BASE HREF = \"" + bundleBase + "\">"), std::string::npos) << *home;
    EXPECT_EQ(home->find("publisher.example"), std::string::npos);
    EXPECT_EQ(storedCount("ZVArticles"), 0u);
    EXPECT_TRUE(stored("ZVArticle", "article_page.html"));
    EXPECT_TRUE(stored("ZVArticle", "sys_print.html")) << "system templates come from the seed's system folder";
    // The page settings of the seed template are recorded with it.
    EXPECT_TRUE(model().getCategoryTemplateAttributeForName(std::string("home_default.html")));
    // Toolbars are not in the app: both toolbar pages count as rendered.
    EXPECT_TRUE(app().mIsTopPageGetRendered.load());
    EXPECT_TRUE(app().mIsBottomPageGetRendered.load());
}

// All-templates mode: one request; the store, the cache files and the names lists are filled;
// "appCache" goes to NO and the templates-ready flag to 1. The sample design has no toolbars, so
// both toolbar pages count as rendered at once.
TEST_F(TemplatesTest, AllTemplatesModeFetchesTheWholeDesignInOneRequest) {
    startServer();
    setSettings(sampleSettings());
    platform::UserDefaults::standardUserDefaults().setBool(true, "appCache");
    ASSERT_TRUE(app().needToFetchAllTemplate()) << "no all-templates file yet";

    app().requstCategoryData();
    finishDownloads();

    const std::vector<std::string> expected = {"/6.0/getjson/getAllActiveTmpl/" + net()};
    EXPECT_EQ(templateRequests(), expected);
    const auto& pub = publication();
    for (const auto& [kind, key, namesFile] : {std::tuple{"categories", "ZVCategories", JSCategoryNameURL},
                                               std::tuple{"articles", "ZVArticles", JSArticlesNameURL},
                                               std::tuple{"article", "ZVArticle", JSArticleNameURL}}) {
        const auto& entries = pub.templates.at(kind);
        ASSERT_FALSE(entries.empty());
        Json names = Json::array();
        for (const auto& entry : entries) {
            names.push_back(entry.name);
            const std::string full = served(pub.header + entry.body + pub.footer);
            EXPECT_EQ(stored(key, entry.name), full) << kind << "/" << entry.name;
            const int type = ZVUtilities::getTemplateTypeForKeyString(kind);
            EXPECT_EQ(cache().getTemplateDataOfName(entry.name, type), full) << kind << "/" << entry.name;
        }
        EXPECT_EQ(cachedNames(namesFile), names) << namesFile;
    }
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults().boolForKey("appCache"));
    EXPECT_EQ(app().requestType()->templatesReady, 1);
    EXPECT_FALSE(app().needToGetAllTemplate());
    EXPECT_FALSE(app().needToFetchAllTemplate()) << "the answer is kept as the all-templates file";
    EXPECT_EQ(app().mNoOfToolBars.load(), 0);
    EXPECT_TRUE(app().mIsTopPageGetRendered.load());
    EXPECT_TRUE(app().mIsBottomPageGetRendered.load());
}

// A later launch reads the cached design and asks only for the one template file that is missing.
TEST_F(TemplatesTest, LaterLaunchRequestsOnlyTheMissingTemplate) {
    startServer();
    setSettings(perKindSettings());
    laterLaunch();
    ASSERT_TRUE(cache().storeArray(Json::array({"home.html"}), JSCategoryNameURL));
    ASSERT_TRUE(cache().storeArray(Json::array({"list.html"}), JSArticlesNameURL));
    ASSERT_TRUE(cache().storeArray(Json::array({"story.html"}), JSArticleNameURL));
    cacheTemplate(1, "home.html", "<html>cached home</html>");
    cacheTemplate(3, "story.html", "<html>cached story</html>");

    app().requstCategoryData();
    finishDownloads();

    const std::vector<std::string> expected = {"/6.0/articles/" + net() + "/16781/list.html"};
    EXPECT_EQ(templateRequests(), expected);
    EXPECT_EQ(stored("ZVCategories", "home.html"), "<html>cached home</html>") << "cached templates are not rewritten";
    EXPECT_EQ(stored("ZVArticle", "story.html"), "<html>cached story</html>");
    const auto& list = publication().templates.at("articles").front();
    EXPECT_EQ(stored("ZVArticles", "list.html"), served(publication().header + list.body + publication().footer));
    EXPECT_TRUE(app().downloadInProgress());
}

// A names answer: null entries are dropped, names that could leave the template folder are
// refused (never requested, never listed), and only the usable names are requested.
TEST_F(TemplatesTest, NamesAnswerKeepsOnlyUsableNames) {
    startServer();
    setSettings(perKindSettings());
    laterLaunch();
    server->addRouteKnob({.path = "/6.0/getjson/getTmplNames/" + net() + "/articles",
                          .body = R"([null, "list.html", "../escape.html", "a/b.html", "back\\slash.html", "", ".."])"});
    platform::LogCapture log;

    app().requestDiffrentArticleTemplate();
    finishDownloads();

    EXPECT_EQ(cachedNames(JSArticlesNameURL), Json::array({"list.html"}));
    const std::vector<std::string> expected = {"/6.0/getjson/getTmplNames/" + net() + "/articles",
                                               "/6.0/articles/" + net() + "/16781/list.html"};
    EXPECT_EQ(templateRequests(), expected);
    EXPECT_TRUE(log.contains("refused template name"));
    EXPECT_TRUE(stored("ZVArticles", "list.html"));
}

// An empty toolbar names answer: no toolbar will arrive, so both toolbar pages count as rendered
// when the store knows no top or bottom toolbar.
TEST_F(TemplatesTest, EmptyToolbarNamesAnswerMarksBothToolbarsRendered) {
    startServer();
    setSettings(Json{{"includeTemplateTypes", {"categories", "toolbars"}}, {"enableGetAllActiveTemplates", "false"}});
    laterLaunch();
    server->addRouteKnob({.path = "/6.0/getjson/getTmplNames/" + net() + "/toolbars", .body = "[]"});

    app().requestDynamicToolbar();
    EXPECT_FALSE(app().mIsTopPageGetRendered.load()) << "a toolbar names request is out";
    finishDownloads();

    EXPECT_EQ(app().mNoOfToolBars.load(), 0);
    EXPECT_TRUE(app().mIsTopPageGetRendered.load());
    EXPECT_TRUE(app().mIsBottomPageGetRendered.load());
}

// Bad all-templates answers keep the last good design: no cached template, names list or
// all-templates file is deleted or replaced, and the store is not emptied.
TEST_F(TemplatesTest, BadAllTemplatesAnswersLeaveTheCachedDesign) {
    struct Case {
        const char* name;
        sampleserver::RouteKnob knob;
        bool parsedNothing;  // a 2xx answer without a design (the launch goes on with the cached one)
    };
    const std::string path = "/6.0/getjson/getAllActiveTmpl/40374";
    const Case cases[] = {
        {"500", {.path = path, .status = 500, .body = R"({"error":"boom"})"}, false},
        {"HTML error page", {.path = path, .status = 404, .body = "<html>Not here</html>", .contentType = "text/html"}, false},
        {"malformed JSON", {.path = path, .body = R"({"templates": {"categories": )"}, true},
        {"HTML with 200", {.path = path, .body = "<html>maintenance</html>", .contentType = "text/html"}, true},
        {"empty body", {.path = path, .body = ""}, true},
    };
    startServer();
    setSettings(sampleSettings());
    const Json good = {{"header", "<h>"}, {"footer", "<f>"}, {"templates", {{"categories", {{"home.html", "GOOD"}}}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last good design, as a previous launch left it.
        ASSERT_TRUE(cache().storeTemplateOfType(13, std::string("All_Template"), platform::toJsonText(good)));
        ASSERT_TRUE(cache().storeArray(Json::array({"home.html"}), JSCategoryNameURL));
        cacheTemplate(1, "home.html", "<h>GOOD<f>");
        platform::UserDefaults::standardUserDefaults().setBool(true, "appCache");
        ZVDataSourceManager::resetSharedInstanceForTesting();
        app().setRequestType(std::make_shared<RequestType>());
        server->clearRouteKnobs();
        server->addRouteKnob(c.knob);

        app().getAllTemplates();
        finishDownloads();

        EXPECT_EQ(cache().getTemplateDataOfName(std::string("home.html"), 1), "<h>GOOD<f>");
        EXPECT_EQ(cachedNames(JSCategoryNameURL), Json::array({"home.html"}));
        EXPECT_EQ(platform::parseJson(cache().getTemplateDataOfName(std::string("All_Template"), 13).value_or("")), good);
        EXPECT_TRUE(platform::UserDefaults::standardUserDefaults().boolForKey("appCache")) << "no new design arrived";
        if (c.parsedNothing) {
            // Goes on with the cached design.
            EXPECT_EQ(stored("ZVCategories", "home.html"), "<h>GOOD<f>");
            EXPECT_EQ(app().requestType()->templatesReady, 1);
        } else {
            EXPECT_EQ(app().requestType()->templatesReady, 0);
        }
    }
}

// Server names become file names: a name that is not plain is logged and skipped, never written.
TEST_F(TemplatesTest, AllTemplatesEntriesWithUnsafeNamesAreNeverWritten) {
    platform::LogCapture log;
    const Json answer = {{"header", ""},
                         {"footer", ""},
                         {"templates",
                          {{"categories", {{"../../escape.html", "X"}, {"a/b.html", "X"}, {"c\\d.html", "X"}, {"home.html", "H"}}},
                           {"widgets", {{"..", "X"}}}}}};
    app().recievedAllTemplateInfo(answer, true);

    EXPECT_EQ(stored("ZVCategories", "home.html"), "H");
    EXPECT_EQ(storedCount("ZVCategories"), 1u);
    EXPECT_EQ(cachedNames(JSCategoryNameURL), Json::array({"home.html"}));
    EXPECT_TRUE(log.contains("refused template name"));
    // No file of those names was written anywhere.
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(platform::Paths::homeDirectory())))
        EXPECT_EQ(entry.path().filename().string().find("escape"), std::string::npos) << entry.path();
}

// A kind key that is none of the known ones: stored under that key; the "default" body without
// header and footer, the others with them, in the cache as well.
TEST_F(TemplatesTest, UnknownKindKeyStoresDefaultWithoutHeaderAndFooter) {
    const Json answer = {{"header", "<h>"},
                         {"footer", "<f>"},
                         {"templates", {{"widgets", {{"default", "D"}, {"card.html", "C"}, {"none.html", nullptr}}}}},
                         {"url_mappings", Json::array({{{"entity", "widgets"}}})}};
    app().recievedAllTemplateInfo(answer, true);

    const Json store = model().templateDictionary();
    EXPECT_EQ(store["widgets"], Json::array({{{"default", "D"}}, {{"card.html", "<h>C<f>"}}}));
    EXPECT_EQ(cache().getTemplateDataOfName(std::string("default"), 11), "D");
    EXPECT_EQ(cache().getTemplateDataOfName(std::string("card.html"), 11), "<h>C<f>");
    EXPECT_EQ(model().urlMapping(), answer["url_mappings"]);
}

// A new names list deletes the cached templates of the names it drops and keeps those it lists.
TEST_F(TemplatesTest, NewNamesListDeletesOnlyDroppedTemplates) {
    laterLaunch();
    ASSERT_TRUE(cache().storeArray(Json::array({"old.html", "kept.html"}), JSCategoryNameURL));
    cacheTemplate(1, "old.html", "old");
    cacheTemplate(1, "kept.html", "kept");

    app().writeCategoryTemplateNames(Json::array({"kept.html", "new.html"}));

    EXPECT_FALSE(cache().getTemplateDataOfName(std::string("old.html"), 1));
    EXPECT_EQ(cache().getTemplateDataOfName(std::string("kept.html"), 1), "kept");
    EXPECT_EQ(cachedNames(JSCategoryNameURL), Json::array({"kept.html", "new.html"}));
}

// needToFetchAllTemplate: NO only with the all-templates file present and no template update.
TEST_F(TemplatesTest, NeedToFetchAllTemplateFollowsTheStoredFile) {
    laterLaunch();
    EXPECT_TRUE(app().needToFetchAllTemplate());
    ASSERT_TRUE(cache().storeTemplateOfType(13, std::string("All_Template"), "{}"));
    EXPECT_FALSE(app().needToFetchAllTemplate());
}

// Without a stored design, an answer that holds none leaves the store empty and the templates
// not ready.
TEST_F(TemplatesTest, AnswerWithoutDesignAndNothingStoredLeavesTemplatesNotReady) {
    startServer();
    setSettings(sampleSettings());
    server->addRouteKnob({.path = "/6.0/getjson/getAllActiveTmpl/40374", .body = "[]"});
    app().getAllTemplates();
    finishDownloads();
    EXPECT_EQ(model().templateDictionary(), Json::object());
    EXPECT_EQ(app().requestType()->templatesReady, 0);
    EXPECT_FALSE(app().needToGetAllTemplate());
}

// The template endpoints as sent, tablet and phone.
TEST_F(TemplatesTest, TemplateRequestsUseTheEndpointsOfTheDevice) {
    startServer();
    setSettings(perKindSettings());
    struct Case {
        const char* name;
        std::function<void()> request;
        std::string tablet;
        std::string phone;
    };
    const std::string n = net();
    const std::vector<Case> cases = {
        {"category names", [] { app().requestCategoryTemplatesName(); }, "/6.0/getjson/getTmplNames/" + n + "/categories",
         "/6.0/getjson/getTmplNames/" + n + "/categories?dev=smartphone"},
        {"toolbar names", [] { app().requestToolbarTemplatesName(); }, "/6.0/getjson/getTmplNames/" + n + "/toolbars",
         "/6.0/getjson/getTmplNames/" + n + "/toolbars?dev=smartphone"},
        {"category by name", [] { app().requestCategoryTemplatesName(std::string("home.html")); },
         "/6.0/categories/" + n + "/?tmpl=home.html", "/6.0/categories/" + n + "/?tmpl=home.html&dev=smartphone"},
        {"article by name", [] { app().requestArticleTemplateWithName("story.html"); }, "/6.0/article/" + n + "/16781/story.html",
         "/6.0/article/" + n + "/16781/story.html?dev=smartphone"},
        {"toolbar by name", [] { app().requestDynamicToolBarTemplateWithName("top.html"); }, "/6.0/toolbar/" + n + "/top.html",
         "/6.0/toolbar/" + n + "/top.html?dev=smartphone"},
        {"all templates", [] { app().getAllTemplates(); }, "/6.0/getjson/getAllActiveTmpl/" + n,
         "/6.0/getjson/getAllActiveTmpl/" + n + "/smartphone"},
    };
    for (const auto& device : {platform::DeviceKind::Tablet, platform::DeviceKind::Phone}) {
        platform::Application::shared().setDeviceKind(device);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            server->clearRequests();
            c.request();
            finishDownloads();
            const auto sent = templateRequests();
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent.front(), device == platform::DeviceKind::Tablet ? c.tablet : c.phone);
        }
    }
    platform::Application::shared().setDeviceKind(platform::DeviceKind::Tablet);
}

// Search, favourites and sections: cached templates are taken; a request goes out only when the
// per-kind chains are in use and the launch must fetch; a sections template without page settings
// is not stored.
TEST_F(TemplatesTest, SingleTemplateKinds) {
    startServer();
    platform::LogCapture log;
    // First launch with the bundle's seed lists: favourites and sections come from the seed.
    setSettings(Json{{"includeTemplateTypes", {"categories", "search", "favorite", "sections"}},
                     {"enableGetAllActiveTemplates", "false"}});
    app().requestFavoritesPage();
    app().requstSectionsTemplate();
    const Json store = model().templateDictionary();
    ASSERT_TRUE(store.contains("ZVFavorites"));
    EXPECT_NE(store["ZVFavorites"].get<std::string>().find("<"), std::string::npos);
    EXPECT_TRUE(model().getFavoritesTemplateArrtibutes());
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults().boolForKey("ZVFavorites"));
    EXPECT_FALSE(store.contains("ZVSections")) << "the seed sections template registers no settings";
    EXPECT_TRUE(log.contains("ERROR:: The Sections template doesnot contain any settings"));
    finishDownloads();
    EXPECT_TRUE(templateRequests().empty());

    // A later launch with nothing cached: search is requested (its names first) only in the
    // per-kind mode when the templates must be fetched.
    laterLaunch();
    app().setNeedToGetAllTemplate(false);
    app().requstSearchTemplate();
    finishDownloads();
    EXPECT_TRUE(templateRequests().empty()) << "nothing to fetch";
    app().setNeedToGetAllTemplate(true);
    setSettings(Json{{"includeTemplateTypes", {"search"}}, {"enableGetAllActiveTemplates", "true"}});
    app().requstSearchTemplate();
    finishDownloads();
    EXPECT_TRUE(templateRequests().empty()) << "the all-templates request brings it";
    setSettings(Json{{"includeTemplateTypes", {"search"}}, {"enableGetAllActiveTemplates", "false"}});
    app().requstSearchTemplate();
    finishDownloads();
    // The download asks for the kind's names first (the server folds the doubled "/").
    const std::vector<std::string> expected = {"/6.0//getjson/getTmplNames/" + net() + "/search"};
    EXPECT_EQ(templateRequests(), expected);
}

namespace {

// A cache status whose design (tab 4) carries `stamp`.
std::string statusWithDesignStamp(const std::string& stamp) {
    const platform::Json status = {{"cache", platform::Json::array({{{"tab", "3"}, {"category_id", "0"}, {"updated_datetime", "s1"}},
                                                                    {{"tab", "4"}, {"category_id", "0"}, {"updated_datetime", stamp}}})}};
    return platform::toJsonText(status);
}

}  // namespace

// A design the cache status announces stays announced until it is stored: after a failed or
// malformed all-templates answer the next launch's status still finds the design updated and asks
// again; once a good answer is stored, the launch after it does not.
TEST_F(TemplatesTest, AnnouncedDesignIsAskedForAgainUntilItIsStored) {
    const std::string path = "/6.0/getjson/getAllActiveTmpl/40374";
    const sampleserver::RouteKnob bad[] = {
        {.path = path, .body = R"({"templates": {"categories": )"},
        {.path = path, .body = "<html>maintenance</html>", .contentType = "text/html"},
        {.path = path, .status = 500, .body = R"({"error":"boom"})"},
    };
    startServer();
    setSettings(sampleSettings());
    laterLaunch();
    auto& source = ZVDataSource::sharedInstance();
    // A launch's status step, which rotates the stored status.
    auto statusStep = [&] {
        ZVDataSourceManager::resetSharedInstanceForTesting();
        ASSERT_TRUE(source.storeCache(statusWithDesignStamp("B"), std::nullopt));
    };
    for (const auto& knob : bad) {
        SCOPED_TRACE(knob.body.value_or(""));
        // The previous launches: design "A" stored and taken.
        ASSERT_TRUE(cache().storeTemplateOfType(13, std::string("All_Template"), R"({"templates": {}})"));
        ASSERT_TRUE(source.storeCache(statusWithDesignStamp("A"), std::nullopt));
        statusStep();
        ASSERT_TRUE(model().isTemplatesDataUpdated());
        ASSERT_TRUE(app().needToFetchAllTemplate());
        server->clearRouteKnobs();
        server->addRouteKnob(knob);

        app().getAllTemplates();
        finishDownloads();

        statusStep();
        EXPECT_TRUE(model().isTemplatesDataUpdated()) << "the lost design is still announced";
        EXPECT_TRUE(app().needToFetchAllTemplate());
    }
    server->clearRouteKnobs();
    app().getAllTemplates();
    finishDownloads();
    statusStep();
    EXPECT_FALSE(model().isTemplatesDataUpdated()) << "the stored design is taken";
    EXPECT_FALSE(app().needToFetchAllTemplate());
}

// The names-list mode fetches an announced design kind by kind: one template answered with an
// error keeps the design announced for the next launch; once every template is stored, the
// launch after it takes the design as current.
TEST_F(TemplatesTest, AnnouncedDesignFetchedKindByKindStaysAnnouncedUntilEveryTemplateIsStored) {
    startServer();
    setSettings(perKindSettings());
    laterLaunch();
    auto& source = ZVDataSource::sharedInstance();
    // The previous launches stored the per-kind design "A"; this launch's status announces "B".
    for (const auto& [kind, type] : {std::pair{"categories", 1}, std::pair{"articles", 2}, std::pair{"article", 3}})
        for (const auto& entry : publication().templates.at(kind)) cacheTemplate(type, entry.name, "<html>A</html>");
    auto statusStep = [&] {
        ZVDataSourceManager::resetSharedInstanceForTesting();
        app().setRequestType(std::make_shared<RequestType>());
        ASSERT_TRUE(source.storeCache(statusWithDesignStamp("B"), std::nullopt));
    };
    ASSERT_TRUE(source.storeCache(statusWithDesignStamp("A"), std::nullopt));
    statusStep();
    ASSERT_TRUE(model().isTemplatesDataUpdated());

    const std::string name = publication().templates.at("articles").front().name;
    server->addRouteKnob({.path = platform::Url(ZVEndpoints::current().articlesTemplateNamed(name)).path(),
                          .status = 500,
                          .body = R"({"error":"boom"})"});
    app().requstCategoryData();
    finishDownloads();
    ASSERT_NE(std::find_if(server->requests().begin(), server->requests().end(),
                           [&](const auto& r) { return r.path.find(name) != std::string::npos; }),
              server->requests().end())
        << "the failing template was asked for";
    statusStep();
    EXPECT_TRUE(model().isTemplatesDataUpdated()) << "the design with a lost template is still announced";

    server->clearRouteKnobs();
    app().requstCategoryData();
    finishDownloads();
    statusStep();
    EXPECT_FALSE(model().isTemplatesDataUpdated()) << "the stored design is taken";
}

// Per-kind mode keeps what it fetched on disk: the next launch, with the server stopped, takes
// every template from the cache and asks for nothing.
TEST_F(TemplatesTest, PerKindTemplatesAreKeptOnDiskForTheNextLaunch) {
    startServer();
    setSettings(perKindSettings());
    laterLaunch();
    app().requstCategoryData();
    finishDownloads();
    const Json online = model().templateDictionary();
    ASSERT_TRUE(online.contains("ZVCategories") && online.contains("ZVArticle"));
    for (const auto& [kind, type] : {std::pair{"categories", 1}, std::pair{"articles", 2}, std::pair{"article", 3}})
        for (const auto& entry : publication().templates.at(kind))
            EXPECT_TRUE(cache().getTemplateDataOfName(entry.name, type)) << kind << "/" << entry.name;

    server->stop();
    server->clearRequests();
    ZVDataSourceManager::resetSharedInstanceForTesting();
    app().setRequestType(std::make_shared<RequestType>());
    app().requstCategoryData();
    finishDownloads();

    EXPECT_TRUE(server->requests().empty());
    for (const char* key : {"ZVCategories", "ZVArticles", "ZVArticle"})
        EXPECT_EQ(model().templateDictionary()[key], online[key]) << key;
}

// A new design does not delete the cached resources: they stay in use until the new ones have
// all arrived (see the cache's resource update).
TEST_F(TemplatesTest, NewDesignKeepsTheCachedResourcesUntilTheNewOnesArrive) {
    startServer();
    setSettings(sampleSettings());
    const std::string css = cache().getRootPath() + "/" + ZVCache::kResourceFolderName + "/" + net() + "/css/gazette.css";
    ASSERT_TRUE(platform::createDirectories(std::filesystem::path(css).parent_path().string()));
    ASSERT_TRUE(platform::writeFileAtomically(css, "body{}"));

    app().getAllTemplates();
    finishDownloads();

    EXPECT_EQ(platform::readFile(css), "body{}");
    EXPECT_TRUE(cache().isTemplateResourceUpdatePending());
}

namespace {

// A template screen that records the categories it is asked to check.
class CheckingScreen : public ZVViewController {
public:
    std::vector<std::string> checked;
    std::optional<platform::Json> checkCatData(ZVViewController*, const std::string& categoryId) override {
        checked.push_back(categoryId);
        return std::nullopt;
    }
};

}  // namespace

// What the shell installs at its start for the content model: the loader that brings the
// favourites template back with the others when the templates are read from disk again, and the
// call that lets the top template screen check the categories whose content has arrived.
TEST_F(TemplatesTest, TheShellsStartLetsTheModelReachTheSingleTemplatesAndTheTopScreen) {
    laterLaunch();
    app().installLaunchHooks();
    ASSERT_TRUE(cache().storeArray(Json::array({"favs.html"}), KFavoriteTemplateNames));
    cacheTemplate(5, "favs.html", "<html>favourites</html>");
    platform::LogCapture log;
    model().reloadTemplateDataSourceFromDisk();
    EXPECT_FALSE(log.contains("no loader"));
    EXPECT_EQ(model().templateDictionary()["ZVFavorites"], "<html>favourites</html>");

    auto screen = std::make_shared<CheckingScreen>();
    app().setNavController(std::make_shared<platform::NavigationController>(screen));
    platform::UserDefaults::standardUserDefaults().setObject(Json::array({"101", 102}), "CatDownloaded");
    model().checkDownloadedCat();
    EXPECT_EQ(screen->checked, (std::vector<std::string>{"101", "102"}));
}
