// Templates in memory (store and settings by page kind and name) and on disk (template files,
// name lists, the bundle's seed, the resource tree and its clearing).

#include "store_test_support.h"

#include "core/ZVConstants.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

#include <filesystem>
#include <fstream>

using platform::Json;
namespace fs = std::filesystem;

namespace {

// Drives the content model and the disk cache through their public calls and compares the results
// with exact JSON, file contents and paths. The model tests set templates and settings by kind
// number and name and read them back; the disk tests write through the cache and look at the files
// below the live root; the reload test joins both by filling the model from cached files. The base
// fixture gives each test a new home folder and new shared objects, so no test relies on what
// another left behind. Some answers depend on state set beforehand: the first-launch flag, the
// delegate's permission or a pending resource update.
class TemplateStoreTest : public StoreTest {};

TEST_F(TemplateStoreTest, StoringANameAgainReplacesItsEntryAtTheEnd) {
    model().setTemplateToDataSource("<a1>", 1, std::string("a.html"));
    model().setTemplateToDataSource("<b>", 1, std::string("b.html"));
    model().setTemplateToDataSource("<a2>", 1, std::string("a.html"));
    model().setTemplateToDataSource("ignored", 1, std::nullopt);
    model().setTemplateToDataSource("ignored", 4, std::string("search.html"));
    Json store = model().templateDictionary();
    // Storing a, b, a ends as b, a: the old a.html entry is removed and the new one appended, not
    // overwritten in place. The order matters because the default template can be the first entry.
    EXPECT_EQ(store["ZVCategories"], Json::parse(R"([{"b.html": "<b>"}, {"a.html": "<a2>"}])"));
    // Neither ignored call leaves a trace: a missing name stores nothing, and kind 4 is not stored
    // through this call even when it has a name.
    EXPECT_FALSE(store.contains("ZVSearch"));
    EXPECT_EQ(model().getTemplateContentOfType(1, std::string("a.html")), "<a2>");
    // No home_default.html is stored, so a missing name resolves to the first entry, which is
    // b.html now that a.html has moved to the end. An unknown name gets no such fallback and finds
    // nothing.
    EXPECT_EQ(model().getCategoryTemplateContentForName(std::nullopt), "<b>");
    EXPECT_EQ(model().getCategoryTemplateContentForName(std::string("zz")), std::nullopt);
}

TEST_F(TemplateStoreTest, NamesAndDefaults) {
    // An empty store answers with no value rather than an empty list, so a caller must test the
    // result before using it.
    EXPECT_EQ(model().getTemplateNamesForType(1), std::nullopt);
    EXPECT_EQ(model().getDefaultCategoryTemplateName(), std::nullopt);
    model().setTemplateToDataSource("<x>", 1, std::string("first.html"));
    EXPECT_EQ(model().getDefaultCategoryTemplateName(), "first.html");
    model().setTemplateToDataSource("<y>", 1, std::string("home_default.html"));
    // home_default.html wins wherever it stands in the list: it was stored second here, yet it
    // replaces first.html as the default.
    EXPECT_EQ(model().getDefaultCategoryTemplateName(), "home_default.html");
    // Kind 1 answers with the store's key, not with the two names stored above, while kinds 2 and
    // 3 below list their names in stored order.
    EXPECT_EQ(model().getTemplateNamesForType(1), std::vector<std::string>{"ZVCategories"});

    model().setTemplateToDataSource("<l>", 2, std::string("list.html"));
    model().setTemplateToDataSource("<p1>", 3, std::string("page1.html"));
    model().setTemplateToDataSource("<p2>", 3, std::string("page2.html"));
    EXPECT_EQ(model().getTemplateNamesForType(2), std::vector<std::string>{"list.html"});
    EXPECT_EQ(model().getTemplateNamesForType(3), (std::vector<std::string>{"page1.html", "page2.html"}));
    EXPECT_EQ(model().getTemplateNamesForType(4), std::nullopt);
    EXPECT_EQ(model().getDefaultArticleTemplateName(), "page1.html");
    EXPECT_EQ(model().getArticleTemplateContentForName(std::nullopt), "<p1>");
    EXPECT_EQ(model().getArticleTemplateContentForName(std::string("page2.html")), "<p2>");
    // The capture has to exist before the lookup, since the message is logged during the call. A
    // missing name falls back to the first page, but an unknown name is logged and gives nothing.
    platform::LogCapture log;
    EXPECT_EQ(model().getArticleTemplateContentForName(std::string("gone.html")), std::nullopt);
    EXPECT_TRUE(log.contains("=====ERROR=======No template content for template gone.html"));
}

TEST_F(TemplateStoreTest, SingleTemplatesAnswerWhateverTheName) {
    model().setTemplateDictionaryValue("<fav>", "ZVFavorites");
    model().setTemplateDictionaryValue("<search>", "ZVSearch");
    model().setTemplateDictionaryValue("<book>", "ZVBook");
    // These kinds hold one text instead of a list of named entries, so the name is ignored,
    // whether it is unknown or missing.
    EXPECT_EQ(model().getTemplateContentOfType(5, std::string("anything")), "<fav>");
    EXPECT_EQ(model().getTemplateContentOfType(5, std::nullopt), "<fav>");
    EXPECT_EQ(model().getTemplateContentOfType(14, std::nullopt), "<book>");
    // Kind 4 gives nothing here even though ZVSearch was filled above; kind 3 gives nothing as no
    // article page is stored.
    EXPECT_EQ(model().getTemplateContentOfType(4, std::string("x")), std::nullopt);
    EXPECT_EQ(model().getTemplateContentOfType(3, std::nullopt), std::nullopt);
}

TEST_F(TemplateStoreTest, SettingsOfANameStoredAgainReplaceTheOldOnes) {
    model().setCategoryTemplateAttribute(Json{{"paging", "false"}}, std::string("home.html"));
    model().setCategoryTemplateAttribute(Json{{"paging", "true"}}, std::string("second.html"));
    model().setCategoryTemplateAttribute(Json{{"paging", "true"}, {"displayAd", "no"}}, std::string("home.html"));
    model().setCategoryTemplateAttribute(std::nullopt, std::string("home.html"));
    model().setCategoryTemplateAttribute(Json::object(), std::nullopt);
    auto list = model().getTemplateArrtibutesOfType(1);
    ASSERT_TRUE(list);
    // Five calls leave two entries: home.html counts once because its second settings replace the
    // first, missing settings do not erase stored ones, and settings without a name are not added.
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(model().getCategoryTemplateAttributeForName(std::string("home.html")),
              (Json{{"paging", "true"}, {"displayAd", "no"}}));
    EXPECT_EQ(model().getCategoryTemplateAttributeForName(std::nullopt), (Json{{"paging", "true"}, {"displayAd", "no"}}));
    // This call returns the whole entry with the template name as its key, while the lookup by
    // name above returns only the settings inside it.
    EXPECT_EQ(model().getTemplateSettingsForType(1, std::string("second.html")),
              (Json{{"second.html", {{"paging", "true"}}}}));
    // Unlike getCategoryTemplateAttributeForName, this lookup has no fallback for a missing name
    // and treats it like an unknown one.
    EXPECT_EQ(model().getTemplateArrtibutesForType(1, std::nullopt), std::nullopt);
    EXPECT_EQ(model().getTemplateArrtibutesForType(1, std::string("none.html")), std::nullopt);
}

TEST_F(TemplateStoreTest, ArticlePageSettingsAreNotListedByKind) {
    EXPECT_EQ(model().getTemplateSettingForType(2), std::nullopt);
    model().setArticlePageTemplateAttribute(Json{{"paging", "true"}}, std::string("page.html"));
    model().setArticleTemplateAttribute(Json{{"rows", "3"}}, std::string("list.html"));
    // The page settings were stored two lines above, yet this call does not give them; they are
    // reached through getTemplateArrtibutesOfType instead.
    EXPECT_EQ(model().getTemplateSettingForType(3), std::nullopt);
    EXPECT_TRUE(model().getTemplateArrtibutesOfType(3).has_value());
    // With a single entry stored, the random choice has one possible outcome, so the result can be
    // compared exactly.
    EXPECT_EQ(model().getRandomArticlesAttributes(), (Json{{"rows", "3"}}));
    EXPECT_EQ(model().getArticlesTemplateArrtibutes(), Json::parse(R"([{"list.html": {"rows": "3"}}])"));
    // setSettings replaces the whole list of the kind. With an empty list there is nothing to
    // choose from, and the random lookup must answer with no value.
    model().setSettings(Json::array(), 2);
    EXPECT_EQ(model().getRandomArticlesAttributes(), std::nullopt);
}

TEST_F(TemplateStoreTest, FavouritesAndSearchSettingsAreFoundUnderTheirKindKey) {
    EXPECT_FALSE(model().isPagingEnabledForFavorites());
    model().setSearchTemplateAttribute(Json{{"paging", "true"}});
    // No settings were stored under search.html; kind 4 has one set of settings, so the name plays
    // no part in finding it.
    EXPECT_EQ(model().getTemplateArrtibutesForType(4, std::string("search.html")), (Json{{"paging", "true"}}));
    // Only the word true enables paging, in upper, lower or mixed case; another affirmative word
    // such as yes counts as false.
    const std::pair<std::string, bool> cases[] = {{"true", true}, {"TRUE", true}, {"True", true}, {"false", false}, {"yes", false}};
    for (const auto& [value, enabled] : cases) {
        model().setFavoritesTemplateAttribute(Json{{"paging", value}});
        EXPECT_EQ(model().isPagingEnabledForFavorites(), enabled) << value;
        // Each pass stores the settings again, and the size stays 1 because the new value replaces
        // the former one instead of adding to it.
        EXPECT_EQ(model().getFavoritesTemplateArrtibutes()->size(), 1u);
    }
    // The value is yes because that was the last case of the loop above.
    EXPECT_EQ(model().getTemplateArrtibutesForType(5, std::string("any")), (Json{{"paging", "yes"}}));
    model().setToolbarTemplateAttribute(Json{{"h", "44"}}, "bar.html");
    // Toolbar settings are kept under their template's name, so the name is needed to reach them,
    // while the sections settings below come back without such a level.
    EXPECT_EQ((*model().toolBarTemplateSettings())["bar.html"], (Json{{"h", "44"}}));
    model().setSectionsTemplateAttribute(Json{{"w", "300"}});
    EXPECT_EQ(model().sectionsTemplateSettings(), (Json{{"w", "300"}}));
}

TEST_F(TemplateStoreTest, TemplateFilesByTypeAndName) {
    ASSERT_TRUE(cache().storeTemplateOfType(1, std::nullopt, "<home>"));
    // Without a name, kind 1 uses the key of the word Category as its file name. Reading without a
    // name must derive the same key, or the stored file would not be found.
    EXPECT_EQ(read(liveRoot() + "/resources_6.0.x/templates/tablet/categories/" + ZVCache::keyForURL("Category")), "<home>");
    EXPECT_EQ(cache().getTemplateDataOfName(std::nullopt, 1), "<home>");
    ASSERT_TRUE(cache().storeTemplateContent("<page>", std::string("page.html"), 3));
    EXPECT_TRUE(cache().isTemplateFileExistForName(std::string("page.html"), 3));
    EXPECT_EQ(cache().getTemplatePathOfType(3), liveRoot() + "/resources_6.0.x/templates/tablet/article");
    EXPECT_EQ(cache().getTemplateDataOfName(std::string("missing.html"), 3), std::nullopt);
    // Types without a folder name of their own share one folder.
    ASSERT_TRUE(cache().storeTemplateOfType(15, std::string("generic.html"), "<g>"));
    EXPECT_EQ(cache().getTemplateDataOfName(std::string("generic.html"), 15), "<g>");
    EXPECT_EQ(cache().getTemplatePathOfType(7), cache().getTemplatePathOfType(15));

    // The file is stored under the key of the URL, while the lookups below are given the plain
    // URL. They find it only because they turn the path into the same key themselves.
    ASSERT_TRUE(cache().storeTemplateOfType(2, ZVCache::keyForURL("http://h/t"), "<md5>"));
    EXPECT_TRUE(cache().hasDataForPathOfTemplateType(std::string("http://h/t"), 2));
    EXPECT_EQ(cache().templateDataForPath(std::string("http://h/t"), 2), "<md5>");
    EXPECT_FALSE(cache().hasDataForPathOfTemplateType(std::nullopt, 2));
}

TEST_F(TemplateStoreTest, ATemplateReadAgainIsTheFileAsItIsNow) {
    // Reads are kept between page builds; a template stored again, changed in place to the same
    // size, or removed is never answered from what was kept.
    ASSERT_TRUE(cache().storeTemplateContent("<v1>", std::string("list.html"), 2));
    EXPECT_EQ(cache().getTemplateDataOfName(std::string("list.html"), 2), "<v1>");
    // The second read may be answered from the kept copy and must not differ from the first.
    EXPECT_EQ(cache().getTemplateDataOfName(std::string("list.html"), 2), "<v1>");
    ASSERT_TRUE(cache().storeTemplateContent("<v2>", std::string("list.html"), 2));
    EXPECT_EQ(cache().getTemplateDataOfName(std::string("list.html"), 2), "<v2>");
    const std::string path = *cache().getTemplatePathOfType(2) + "/list.html";
    {
        // Opening for both input and output neither truncates nor replaces the file, so four bytes
        // are overwritten where they are and the size stays 4. A kept copy checked by size alone
        // would still answer with the v2 text. The inner scope closes the stream, so the bytes are
        // written out before the next read.
        std::ofstream inPlace(path, std::ios::binary | std::ios::in | std::ios::out);
        inPlace << "<v3>";
    }
    EXPECT_EQ(cache().getTemplateDataOfName(std::string("list.html"), 2), "<v3>");
    fs::remove(path);
    EXPECT_EQ(cache().getTemplateDataOfName(std::string("list.html"), 2), std::nullopt);
}

TEST_F(TemplateStoreTest, TemplateNamesFromTheServerMustBePlainFileNames) {
    platform::LogCapture log;
    // The names cover climbing out at the start and in the middle, an absolute path, a backslash,
    // a bare parent folder and the empty name. Both ways of storing refuse them, and reading does
    // too, so a bad name cannot reach a file from either side.
    for (const std::string name : {"../../x.html", "", "/abs.html", "a\\b.html", "..", "sub/../../x"}) {
        EXPECT_FALSE(cache().storeTemplateOfType(1, name, "x")) << name;
        EXPECT_FALSE(cache().storeTemplateContent("x", name, 1)) << name;
        EXPECT_EQ(cache().getTemplateDataOfName(name, 1), std::nullopt) << name;
    }
    EXPECT_TRUE(log.contains("== ERROR== Disk Error while writing the path 0--->"));
    // This is where the first name would have led: from templates/tablet/categories, two steps up
    // is templates, which gives templates/x.html.
    EXPECT_FALSE(platform::fileExists(liveRoot() + "/resources_6.0.x/templates/x.html"));
}

TEST_F(TemplateStoreTest, NameListsComeFromTheSeedOnTheFirstLaunch) {
    // The list is stored before the first-launch read so that two candidates exist; the checks
    // below then show that the seed's list wins over the stored one.
    ASSERT_TRUE(cache().storeArray(Json::array({"stored.html"}), "CategoryName"));
    ASSERT_TRUE(ZVUtilities::isFirstLaunchOfApp());
    auto seeded = cache().getArrayFromFileName("CategoryName");
    ASSERT_TRUE(seeded);
    EXPECT_EQ(*seeded, cache().getArrayFromFileNameInBundle("CategoryName"));
    EXPECT_NE(*seeded, Json::array({"stored.html"}));

    // Passing true records that the first launch has taken place. From here on the same call
    // answers with the stored list instead of the seed's.
    ZVUtilities::setFirstLaunchOfApp(true);
    EXPECT_EQ(cache().getArrayFromFileName("CategoryName"), Json::array({"stored.html"}));
    EXPECT_EQ(cache().getTemplateNamesOftype(1), Json::array({"stored.html"}));
    EXPECT_EQ(cache().getTemplateNamesOftype(4), std::nullopt);
    // Once the first launch is over, a list that was not stored gives nothing; the seed no longer
    // steps in.
    EXPECT_EQ(cache().getArrayFromFileName("ArticleName"), std::nullopt);
    // Only a JSON array is accepted as a name list, and the list's own name may not climb out of
    // its folder.
    EXPECT_FALSE(cache().storeArray(Json::object(), "CategoryName"));
    EXPECT_FALSE(cache().storeArray(Json::array(), "../CategoryName"));
}

TEST_F(TemplateStoreTest, SeedTemplatesAndPageBase) {
    auto names = cache().getArrayFromFileNameInBundle("CategoryName");
    ASSERT_TRUE(names && !names->empty());
    // Taking the name from the seed's own list also shows that its first entry has a template file
    // behind it.
    const std::string first = (*names)[0].get<std::string>();
    EXPECT_TRUE(cache().isTemplateAvailableInBundleForName(first, 1));
    EXPECT_NE(cache().getTemplateDataOfNameFromBundle(first, 1)->find("<html"), std::string::npos);
    // "sys_" templates live in the seed's system folder.
    EXPECT_TRUE(cache().getTemplateDataOfNameFromBundle(std::string("sys_print.html"), 3).has_value());
    EXPECT_FALSE(cache().getTemplateDataOfNameFromBundle(std::string("../../Info.plist"), 1).has_value());
    EXPECT_EQ(cache().getBaseURLOfBundle(),
              "file://" + ZVCache::seedRoot() + "/ZVCache/iPad/cache_40374/user/ipad/40374");
    EXPECT_EQ(cache().getBundleObjectForPath("old_timeStamp").has_value(), true);
}

TEST_F(TemplateStoreTest, ReloadFromDiskReplacesByNameAndSkipsUnusableFiles) {
    // Without this the reload would read its name lists from the seed and not the two stored
    // below.
    ZVUtilities::setFirstLaunchOfApp(true);
    cache().storeArray(Json::array({"home.html", "empty.html", "binary.html", "absent.html"}), "CategoryName");
    cache().storeArray(Json::array({"page.html"}), "ArticleName");
    cache().storeTemplateOfType(1, std::string("home.html"), "<home v2>");
    cache().storeTemplateOfType(1, std::string("empty.html"), "");
    // The explicit length of 4 keeps the zero byte and the x after it; without it the string would
    // end at the zero byte, after two bytes. The leading bytes are not valid UTF-8, so the file
    // cannot be taken as text.
    cache().storeTemplateOfType(1, std::string("binary.html"), std::string("\xff\xfe\x00x", 4));
    cache().storeTemplateOfType(3, std::string("page.html"), "<page>");
    model().setTemplateToDataSource("<home v1>", 1, std::string("home.html"));
    model().setTemplateToDataSource("<kept>", 1, std::string("kept.html"));
    std::vector<int> singles;
    model().setSingleTemplateLoader([&](int type) { singles.push_back(type); });

    model().reloadTemplateDataSourceFromDisk();
    // Of the four listed names only home.html is loaded: the others are empty, not valid text or
    // absent. kept.html is not in the list on disk but survives, because the reload replaces
    // entries by name and does not clear the store first. home.html moves to the end, as with any
    // name stored again.
    EXPECT_EQ(model().templateDictionary()["ZVCategories"],
              Json::parse(R"([{"kept.html": "<kept>"}, {"home.html": "<home v2>"}])"));
    EXPECT_EQ(model().getDefaultArticleTemplateName(), "page.html");
    // The reload hands the single templates to the installed loader, once for kind 5 and then once
    // for kind 6.
    EXPECT_EQ(singles, (std::vector<int>{5, 6}));
}

TEST_F(TemplateStoreTest, ResourcePathsStayInsideTheRoot) {
    const std::string url = "http://127.0.0.1:8089/resources_6.0.x/40374/js/app.js";
    // The scheme, host and port are dropped, and the rest of the URL becomes a path below the live
    // root.
    EXPECT_EQ(cache().getFullPathOfFileForRelativePath(url), liveRoot() + "/resources_6.0.x/40374/js/app.js");
    EXPECT_FALSE(cache().isFilePresentForAlphaServerForURL(url));
    write(liveRoot() + "/resources_6.0.x/40374/js/app.js", "js");
    EXPECT_TRUE(cache().isFilePresentForAlphaServerForURL(url));
    // The last case shows why checking the start of the path is not enough: it begins with a valid
    // folder, but three steps up from one level down ends outside the root.
    for (const std::string hostile : {"http://127.0.0.1:8089/../../etc/passwd", "/etc/passwd",
                                      "http://127.0.0.1:8089/resources_6.0.x/../../../x"}) {
        EXPECT_EQ(cache().getFullPathOfFileForRelativePath(hostile), std::nullopt) << hostile;
    }
    // Storing cuts some URLs at the system or branches part, and what follows the cut may still
    // climb: system/../../../x.js would leave the root. The last URL has no usable file name at
    // its end.
    for (const std::string hostile : {"http://h/system/../../../x.js", "http://h/branches/../../../../x.js", "http://h/a/.."})
        EXPECT_FALSE(cache().storeDataOfTemplateAttributeTypeForKey("x", 0, hostile)) << hostile;
    EXPECT_EQ(cache().getBaseURL(), "file://" + liveRoot() + "/resources_6.0.x/40374");
}

TEST_F(TemplateStoreTest, AttributeRuleFindsResourcesByKind) {
    struct Case { std::string path; int type; };
    // The last case fixes the precedence: a.css.js counts as kind 1, so .css wins even when .js is
    // the final extension. The font file, being neither script, style sheet nor image, falls into
    // kind 2.
    const Case kinds[] = {{"a/b.css", 1}, {"a/b.js", 0}, {"x/images/a.png", 3}, {"font.woff", 2}, {"a.css.js", 1}};
    for (const auto& c : kinds) EXPECT_EQ(ZVCache::getTemplateAttributeForPath(c.path), c.type) << c.path;
    // The result starts with the marker itself and runs to the end of the text; a marker that does
    // not occur gives an empty string.
    EXPECT_EQ(ZVCache::getSubstringFromString("http://h/a/system/css/a.css", "system"), "system/css/a.css");
    EXPECT_EQ(ZVCache::getSubstringFromString("abc", "z"), "");

    ASSERT_TRUE(cache().storeDataOfTemplateAttributeTypeForKey("css", 1, "http://h/x/system/css/a.css"));
    EXPECT_EQ(read(liveRoot() + "/system/css/a.css"), "css");
    // The host differs from the one used for storing, and the file is still found, because only
    // the part from system onwards decides the place.
    EXPECT_TRUE(cache().isFilePresentAtPath("http://other/system/css/a.css"));
    ASSERT_TRUE(cache().storeDataOfTemplateAttributeTypeForKey("png", 3, "http://h/app/images/logo.png"));
    // The folder comes from the kind and only the last part of the URL is kept, so
    // app/images/logo.png becomes images/logo.png below the server folder.
    EXPECT_EQ(read(liveServer() + "/images/logo.png"), "png");
    ASSERT_TRUE(cache().storeDataOfTemplateAttributeTypeForKey("b", 0, "http://h/branches/v1/a.js"));
    // Branch files go beside the cache_40374 folder, not inside it, so they lie outside the live
    // root.
    EXPECT_EQ(read(caches() + "/ZVCache/iPad/branches/v1/a.js"), "b");
    EXPECT_EQ(cache().getTemplateAttributePathOfType(2), liveServer() + "/misc");
    EXPECT_FALSE(cache().isFilePresentAtPath("http://h/app/images/none.png"));
}

// Lays out files in the areas that clearing treats differently: the shared templates, the system
// folder, and the network's own scripts, styles and templates. Both download flags start as true,
// so a test can tell whether a clearing reset them.
class ResourceClearingTest : public StoreTest {
protected:
    std::string res() const { return liveRoot() + "/resources_6.0.x"; }
    void SetUp() override {
        // The base set-up comes first because it creates the temporary home in which the paths
        // below are resolved.
        StoreTest::SetUp();
        write(res() + "/templates/tablet/categories/home.html", "t");
        write(res() + "/system/css/sys.css", "s");
        write(res() + "/40374/js/app.js", "j");
        write(res() + "/40374/templates/extra.html", "kept below a removed-looking folder");
        write(res() + "/40374/css/a.css", "c");
        platform::UserDefaults::standardUserDefaults().setBool(true, "TemplateDownloadDIdFinish");
        platform::UserDefaults::standardUserDefaults().setBool(true, ZVAllTemplatesDownloaded);
    }
};

TEST_F(ResourceClearingTest, NothingHappensUnlessTheDelegateAllowsIt) {
    // A fresh delegate does not give permission, so the call returns false and leaves both the
    // files and the download flags as they were.
    EXPECT_FALSE(cache().deleteAllTheTemplateFiles());
    EXPECT_TRUE(platform::fileExists(res() + "/40374/js/app.js"));
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults().boolForKey("TemplateDownloadDIdFinish"));
}

TEST_F(ResourceClearingTest, KeptEntriesSurviveBelowRemovedFolders) {
    ZVUtilities::getAppDelegate().setShouldDeleteTemplateResources(true);
    int posted = 0;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        ZVAllTemplatesDownloaded, nullptr, [&](const platform::Notification&) { ++posted; });
    EXPECT_TRUE(cache().deleteAllTheTemplateFiles());
    // The observer counts into a local variable, so it is removed before that variable goes out of
    // scope.
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(platform::fileExists(res() + "/templates/tablet/categories/home.html"));
    EXPECT_TRUE(platform::fileExists(res() + "/system/css/sys.css"));
    // Kept names count at any depth tried here: the clearing has to go into the 40374 folder and
    // remove js and css one by one, since deleting the folder as a whole would take its templates
    // along.
    EXPECT_TRUE(platform::fileExists(res() + "/40374/templates/extra.html"));
    EXPECT_FALSE(platform::fileExists(res() + "/40374/js"));
    EXPECT_FALSE(platform::fileExists(res() + "/40374/css"));
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults().boolForKey("TemplateDownloadDIdFinish"));
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults().boolForKey(ZVAllTemplatesDownloaded));
    EXPECT_FALSE(ZVUtilities::getAppDelegate().needToGetAllTemplate());
}

TEST_F(ResourceClearingTest, TheForcedClearingKeepsOnlySystemFiles) {
    // The delegate's permission was not given in this test, and the forced clearing goes ahead all
    // the same.
    EXPECT_TRUE(cache().forceDeleteAllTheTemplateFiles());
    EXPECT_TRUE(platform::fileExists(res() + "/system/css/sys.css"));
    EXPECT_FALSE(platform::fileExists(res() + "/templates"));
    // Here the whole network folder goes, including the nested templates that the ordinary
    // clearing keeps.
    EXPECT_FALSE(platform::fileExists(res() + "/40374"));
    // The forced clearing raises this flag, while the ordinary one leaves it false.
    EXPECT_TRUE(ZVUtilities::getAppDelegate().needToGetAllTemplate());
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults().boolForKey(ZVAllTemplatesDownloaded));
}

// A new design's resources: the live ones stay while the new ones are staged; the swap moves the
// staged files into place and drops the live resources the new design does not use, keeping the
// templates and the system folder.
TEST_F(TemplateStoreTest, NewDesignResourcesReplaceTheLiveOnesOnlyWhenSwapped) {
    const std::string live = liveRoot() + "/resources_6.0.x";
    write(live + "/40374/css/site.css", "old css");
    write(live + "/40374/images/gone.png", "old png");
    write(live + "/templates/iPad/categories/home.html", "home");
    write(live + "/system/js/base.js", "system");
    EXPECT_FALSE(cache().stagedResourcePath(live + "/40374/css/site.css"));
    // The check would answer false, yet the call succeeds: without a pending update its answer
    // does not count. With one pending, the same check makes the call fail further below.
    EXPECT_TRUE(cache().finishTemplateResourceUpdate([] { return false; })) << "nothing pending: nothing to do";

    ASSERT_TRUE(cache().beginTemplateResourceUpdate());
    ASSERT_TRUE(cache().isTemplateResourceUpdatePending());
    const auto staged = cache().stagedResourcePath(live + "/40374/css/site.css");
    ASSERT_TRUE(staged);
    // Only paths below the resources folder have a staged counterpart; other files under the live
    // root get none.
    EXPECT_EQ(cache().stagedResourcePath(liveRoot() + "/other/file"), std::nullopt);
    write(*staged, "new css");
    write(*cache().stagedResourcePath(live + "/40374/js/app.js"), "new js");
    EXPECT_EQ(platform::readFile(live + "/40374/css/site.css"), "old css") << "the live copy stays in use meanwhile";

    // A newer design drops what an older one staged.
    ASSERT_TRUE(cache().beginTemplateResourceUpdate());
    // Starting again empties the stage, but the staged path of a live file stays the same, so the
    // value obtained earlier can be written to again on the next line.
    EXPECT_FALSE(platform::fileExists(*staged));
    write(*staged, "newer css");

    // A stage the design's check finds lacking is not made live; it stays for another run.
    EXPECT_FALSE(cache().finishTemplateResourceUpdate([] { return false; }));
    EXPECT_TRUE(cache().isTemplateResourceUpdatePending());
    EXPECT_EQ(platform::readFile(live + "/40374/css/site.css"), "old css");
    EXPECT_EQ(platform::readFile(live + "/40374/images/gone.png"), "old png");

    // The design's bundle came whole: what the new design does not use may go.
    cache().templateResourceBundleArrived();
    ASSERT_TRUE(cache().finishTemplateResourceUpdate([] { return true; }));
    EXPECT_FALSE(cache().isTemplateResourceUpdatePending());
    EXPECT_EQ(platform::readFile(live + "/40374/css/site.css"), "newer css");
    EXPECT_FALSE(platform::fileExists(live + "/40374/images/gone.png"));
    // app.js was staged only before the second start, which dropped it, so the swap has nothing to
    // move for it. It shows that leftovers of an abandoned design do not reach the live folder.
    EXPECT_FALSE(platform::fileExists(live + "/40374/js/app.js"));
    EXPECT_EQ(platform::readFile(live + "/templates/iPad/categories/home.html"), "home");
    EXPECT_EQ(platform::readFile(live + "/system/js/base.js"), "system");
}

}  // namespace
