// Content, template and page-control answers of the utilities, read from the content model, the
// template store, the cache status and the cache.

#include "content_test_support.h"

#include "core/ZVConstants.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "support/SamplePublication.h"
#include "ZVBuildPaths.h"

using platform::Json;

namespace {

class ContentUtilitiesTest : public ContentTest {};

// Without a category the category_id key is left out altogether, whereas a missing stamp is stored
// as an explicit null.
Json statusEntry(const std::string& tab, const char* updated, const char* category = nullptr) {
    Json entry = {{"tab", tab}};
    if (category) entry["category_id"] = category;
    entry["updated_datetime"] = updated ? Json(updated) : Json(nullptr);
    return entry;
}

// Covers the two ways to read the status list: the latest valid stamp of tab 5, and the stamp of
// one category. Both answer the text as it was stored, not a reformatted date.
TEST_F(ContentUtilitiesTest, TimeStampsOfTheCacheStatusReadTheTwentyFourHourClock) {
    model().setCacheStatus(Json::array({
        statusEntry("5", "2026-03-02 09:30:00", "11"),
        statusEntry("5", "2026-03-02 17:45:10", "12"),  // an afternoon stamp is the latest
        statusEntry("5", "not a date", "13"),           // does not count
        statusEntry("3", "2027-01-01 00:00:00"),        // another tab does not count
        statusEntry("5", "2026-03-01 23:59:59", "11"),  // a later entry for the same id
    }));
    // If hour 17 were not understood, the second entry would drop out and 09:30:00 would be
    // answered instead. The 2027 stamp is later than both but belongs to tab 3.
    EXPECT_EQ(ZVUtilities::getCurrentTimeStampTab5(), "2026-03-02 17:45:10");
    // The first entry of a category wins; an unknown id answers nothing.
    EXPECT_EQ(ZVUtilities::getCurrentTimeStampForCategory("11"), "2026-03-02 09:30:00");
    EXPECT_EQ(ZVUtilities::getCurrentTimeStampForCategory("99"), std::nullopt);

    // The only tab 5 entry cannot be read as a date and the only readable stamp belongs to tab 4,
    // so no candidate is left.
    model().setCacheStatus(Json::array({statusEntry("5", "25:00 garbage"), statusEntry("4", "2026-03-02 10:00:00")}));
    EXPECT_EQ(ZVUtilities::getCurrentTimeStampTab5(), std::nullopt);

    auto morning = ZVDataSourceManager::dateFromTimeStamp("2026-03-02 09:30:00");
    // Without this check the comparisons with morning below would also pass if both sides were
    // empty.
    ASSERT_TRUE(morning);
    // latesDate takes a stamp as text and a date and gives the later one: 13:00 on March 2 beats
    // 09:30 that day, but 13:00 on March 1 does not. Unreadable text leaves the given date
    // standing, and with neither value there is no answer.
    EXPECT_EQ(ZVUtilities::latesDate(std::string("2026-03-02 13:00:00"), morning),
              ZVDataSourceManager::dateFromTimeStamp("2026-03-02 13:00:00"));
    EXPECT_EQ(ZVUtilities::latesDate(std::string("2026-03-01 13:00:00"), morning), morning);
    EXPECT_EQ(ZVUtilities::latesDate(std::string("nonsense"), morning), morning);
    EXPECT_EQ(ZVUtilities::latesDate(std::nullopt, std::nullopt), std::nullopt);
}

// A missing or null setting keeps the page control visible. Once a value is present, only the
// boolean true or the text "true" in any letter case keeps it; the number 1 does not count as true
// and hides it.
TEST_F(ContentUtilitiesTest, PageControlIsHiddenOnlyWhenPagingIsPresentAndNotTrue) {
    struct Case { std::optional<Json> settings; bool hidden; };
    const Case cases[] = {
        {std::nullopt, false},
        {Json::object(), false},
        {Json{{"paging", nullptr}}, false},
        {Json{{"paging", "true"}}, false},
        {Json{{"paging", "TRUE"}}, false},
        {Json{{"paging", "True"}}, false},
        {Json{{"paging", "false"}}, true},
        {Json{{"paging", "no"}}, true},
        {Json{{"paging", ""}}, true},
        {Json{{"paging", true}}, false},
        {Json{{"paging", false}}, true},
        {Json{{"paging", 1}}, true},
    };
    // The settings are printed on failure because the cases share one assertion and would
    // otherwise look alike.
    for (const auto& c : cases)
        EXPECT_EQ(ZVUtilities::isNeedToHidePageControlForDict(c.settings), c.hidden)
            << (c.settings ? c.settings->dump() : "nil");
}

// The first block has to run before any setter, since it checks the answers for a model without
// settings. The later blocks build on the settings stored in between.
TEST_F(ContentUtilitiesTest, PageControlQuestionsReadTheSettingsOfTheirKindAndName) {
    // Without any settings nothing is hidden, except the article-list question that needs them.
    EXPECT_FALSE(ZVUtilities::isNeedToHidePageControlForType(2));
    EXPECT_FALSE(ZVUtilities::isNeedToHidePageControlForTemplateName(std::string("home.html")));
    EXPECT_TRUE(ZVUtilities::isNeedToHideArticlesPageController());
    EXPECT_TRUE(ZVUtilities::isNeedToHidePageControlForArticlesTemplateName(std::nullopt));
    EXPECT_FALSE(ZVUtilities::isTemplateAvailabaleForType(7));
    EXPECT_FALSE(ZVUtilities::isPageControllerAtrributeAvailableForType(2));

    model().setCategoryTemplateAttribute(Json{{"paging", "false"}}, std::string("home.html"));
    // The order of these two calls matters: list.html becomes the first article-list entry, and
    // its "true" answers the questions below that give no template name. With grid.html first, its
    // "false" would hide the control there.
    model().setArticleTemplateAttribute(Json{{"paging", "true"}}, std::string("list.html"));
    model().setArticleTemplateAttribute(Json{{"paging", "false"}}, std::string("grid.html"));
    model().setArticlePageTemplateAttribute(Json{{"paging", "no"}}, std::string("article.html"));

    EXPECT_TRUE(ZVUtilities::isNeedToHidePageControlForTemplateName(std::string("home.html")));
    EXPECT_FALSE(ZVUtilities::isNeedToHidePageControlForArticlesTemplateName(std::string("list.html")));
    EXPECT_TRUE(ZVUtilities::isNeedToHidePageControlForArticlesTemplateName(std::string("grid.html")));
    // A name without settings of its own does not borrow those of the first entry; it counts as
    // having no paging setting, so nothing is hidden.
    EXPECT_FALSE(ZVUtilities::isNeedToHidePageControlForArticlesTemplateName(std::string("unknown.html")));
    EXPECT_TRUE(ZVUtilities::isNeedToHidePageControlForArticleTemplateName(std::string("article.html")));
    // The first article-list entry decides for the list screens as a whole.
    EXPECT_FALSE(ZVUtilities::isNeedToHideArticlesPageController());
    EXPECT_FALSE(ZVUtilities::isNeedToHidePageControlForArticlesTemplateName(std::nullopt));

    EXPECT_TRUE(ZVUtilities::isTemplateAvailabaleForType(7));  // any kind: article-list settings exist
    EXPECT_TRUE(ZVUtilities::isTemplateAvailabaleForType(2, std::string("grid.html")));
    EXPECT_FALSE(ZVUtilities::isTemplateAvailabaleForType(2, std::string("other.html")));
    EXPECT_TRUE(ZVUtilities::isPageTemplateAvailabaleForType(2));
    EXPECT_FALSE(ZVUtilities::isPageTemplateAvailabaleForType(4));
    EXPECT_TRUE(ZVUtilities::isPageControllerAtrributeAvailableForType(2));
    // Kinds of one template keep one settings entry: its settings decide.
    model().setFavoritesTemplateAttribute(Json{{"paging", "false"}});
    EXPECT_TRUE(ZVUtilities::isNeedToHidePageControlForType(5));
    // The second call must replace the first entry. If it were added behind it, the old "false"
    // would still decide and the control would stay hidden.
    model().setFavoritesTemplateAttribute(Json{{"paging", "true"}});
    EXPECT_FALSE(ZVUtilities::isNeedToHidePageControlForType(5));
}

TEST_F(ContentUtilitiesTest, TemplateTextIsFoundByKeyOrInsideAnArrayOfNamedTemplates) {
    // list.html appears under two kinds to fix the search order: ZVArticles has to be looked at
    // before ZVArticle. A walk in alphabetical order would reach ZVArticle first and answer
    // "<second/>".
    model().setTemplateDictionary(Json{
        {"ZVSearch", "<search/>"},
        {"ZVArticles", Json::array({Json{{"list.html", "<list/>"}}, Json{{"grid.html", Json{{"not", "text"}}}}})},
        {"ZVArticle", Json::array({Json{{"list.html", "<second/>"}}, Json{{"page.html", "<page/>"}}})},
        {"ZVFavorites", 12},
    });
    EXPECT_EQ(ZVUtilities::getTemplateStringForTemplateName(std::string("ZVSearch")), "<search/>");
    EXPECT_EQ(ZVUtilities::getTemplateStringForTemplateName(std::string("list.html")), "<list/>");  // first in order
    EXPECT_EQ(ZVUtilities::getTemplateStringForTemplateName(std::string("page.html")), "<page/>");
    // The name exists here, but its value is an object and not text, so it answers nothing, just
    // like the number stored under ZVFavorites below.
    EXPECT_EQ(ZVUtilities::getTemplateStringForTemplateName(std::string("grid.html")), std::nullopt);
    EXPECT_EQ(ZVUtilities::getTemplateStringForTemplateName(std::string("ZVFavorites")), std::nullopt);
    EXPECT_EQ(ZVUtilities::getTemplateStringForTemplateName(std::string("missing")), std::nullopt);
    EXPECT_EQ(ZVUtilities::getTemplateStringForTemplateName(std::nullopt), std::nullopt);
}

TEST_F(ContentUtilitiesTest, TemplateNamesComeFromTheCachedNameLists) {
    ZVUtilities::setFirstLaunchOfApp(true);  // past the first launch the cache's lists count
    // The writes are asserted because a failed one would look the same as a kind without a list,
    // and the checks for no name would then prove nothing.
    ASSERT_TRUE(cache().storeArray(Json::array({"search.html", "other.html"}), "searchName"));
    ASSERT_TRUE(cache().storeArray(Json::array(), "sectionName"));
    ASSERT_TRUE(cache().storeArray(Json::array({"social.html"}), "socialName"));
    // The list holds two names and the first one is the answer.
    EXPECT_EQ(ZVUtilities::getTemplateNameForType(4), "search.html");
    EXPECT_EQ(ZVUtilities::getTemplateNameForType(5), std::nullopt);  // no list
    EXPECT_EQ(ZVUtilities::getTemplateNameForType(6), std::nullopt);  // empty list
    EXPECT_EQ(ZVUtilities::getTemplateNameForType(8), "social.html");
    EXPECT_EQ(ZVUtilities::getTemplateNameForType(3), std::nullopt);  // kinds outside 4-8
    EXPECT_EQ(ZVUtilities::getTemplateNameForType(9), std::nullopt);

    EXPECT_FALSE(ZVUtilities::isTemplatePresent(std::nullopt, 2));
    EXPECT_FALSE(ZVUtilities::isTemplatePresent(std::string(""), 2));
    // This list belongs to kind 2 only, so the same name is not found for kind 3. list.html stands
    // second, which shows that the search goes past the first element.
    ASSERT_TRUE(cache().storeArray(Json::array({"grid.html", "list.html"}), JSArticlesNameURL));
    EXPECT_TRUE(ZVUtilities::isTemplatePresent(std::string("list.html"), 2));
    EXPECT_FALSE(ZVUtilities::isTemplatePresent(std::string("list.html"), 3));
    EXPECT_FALSE(ZVUtilities::isTemplatePresent(std::string("nothing.html"), 2));
}

TEST_F(ContentUtilitiesTest, SectionMenuLayoutWithoutSettingsUsesTheDefaults) {
    auto navigation = std::make_shared<platform::NavigationController>();
    // The default size is taken from this view: 768 / 2 = 384 for the width and the full 1024 for
    // the height. Computed sizes are written with six decimals, the fixed defaults without.
    navigation->view().setFrame({0, 0, 768, 1024});
    ZVUtilities::getAppDelegate().setNavController(navigation);

    const Json layout = ZVUtilities::sectionAttributeDictionary();
    const Json expected = {
        {"x", "0"}, {"y", "0"}, {"width", "384.000000"}, {"height", "1024.000000"},
        {"xPortrait", "0"}, {"yPortrait", "0"}, {"widthPortrait", "0"}, {"heightPortrait", "0"},
        {"xLandscape", "0"}, {"yLandscape", "0"}, {"widthLandscape", "0"}, {"heightLandscape", "0"},
        {"transparent", "false"}, {"style", "1"}, {"animationType", "0"}, {"fetchData", "false"},
        {"ignoreCategory", "false"},
    };
    // Comparing whole objects also catches a missing or extra key. Every value is text, so a
    // numeric 0 in place of "0" would fail.
    EXPECT_EQ(layout, expected);
}

TEST_F(ContentUtilitiesTest, SectionMenuLayoutFollowsDeviceAndOrientation) {
    // Style, animation type and data fetching are set once for all devices, while transparency and
    // the frames are set per device. The tablet's landscape frame leaves out y and height to show
    // that a missing value becomes "0" and is not taken from portrait.
    model().setSectionsTemplateSettings(Json{
        {"style", "0"}, {"animationType", 2}, {"fetchData", "true"},
        {"tablet", {{"transparent", "true"},
                    {"portrait", {{"x", "10"}, {"y", 20}, {"width", "300"}, {"height", "900"}}},
                    {"landscape", {{"x", "5"}, {"width", "400"}}}}},
        {"smartphone", {{"portrait", {{"x", "1"}, {"y", "2"}, {"width", "3"}, {"height", "4"}}}}},
    });
    Json layout = ZVUtilities::sectionAttributeDictionary();
    // The keys without a suffix repeat the frame of the current orientation; the suffixed keys
    // give both frames whatever the orientation.
    EXPECT_EQ(layout["x"], "10");
    EXPECT_EQ(layout["y"], "20");  // numbers are given as text
    EXPECT_EQ(layout["width"], "300");
    EXPECT_EQ(layout["height"], "900");
    EXPECT_EQ(layout["xLandscape"], "5");
    EXPECT_EQ(layout["yLandscape"], "0");
    EXPECT_EQ(layout["widthLandscape"], "400");
    EXPECT_EQ(layout["transparent"], "true");
    EXPECT_EQ(layout["style"], "0");
    EXPECT_EQ(layout["animationType"], "2");
    EXPECT_EQ(layout["fetchData"], "true");
    EXPECT_EQ(layout["ignoreCategory"], "false");

    platform::Application::shared().setStatusBarOrientation(platform::InterfaceOrientation::LandscapeLeft);
    // The layout has to be asked for again, because the earlier answer is a plain value that does
    // not follow the rotation. With the same settings x goes from 10 to 5 and width from 300 to
    // 400, while xPortrait stays 10.
    layout = ZVUtilities::sectionAttributeDictionary();
    EXPECT_EQ(layout["x"], "5");
    EXPECT_EQ(layout["y"], "0");
    EXPECT_EQ(layout["width"], "400");
    EXPECT_EQ(layout["xPortrait"], "10");

    platform::Application::shared().setDeviceKind(platform::DeviceKind::Phone);
    // Upside down counts as portrait, so the phone's portrait frame is used.
    platform::Application::shared().setStatusBarOrientation(platform::InterfaceOrientation::PortraitUpsideDown);
    layout = ZVUtilities::sectionAttributeDictionary();
    EXPECT_EQ(layout["x"], "1");
    EXPECT_EQ(layout["height"], "4");
    // The phone settings say nothing about transparency, so the default applies; the tablet's
    // "true" does not carry over.
    EXPECT_EQ(layout["transparent"], "false");
}

// ---- Content lists and the reset of a category ---------------------------------------------------

Json article(const std::string& id) { return Json{{"item_id", id}}; }

// Each article list sits under a key equal to its category id, and the lists of subcategories 2
// and 3 lie in the entry of their parent. Ids are given both as numbers and as text, since lookups
// must accept either. The value under "3" is deliberately not a list.
Json sampleModel() {
    return Json::array({
        Json{{"cid", 1}, {"category_title", "News"}, {"1", Json::array({article("a"), article("b")})},
             {"subcats", Json::array({Json{{"cid", "2"}}, Json{{"cid", 3}}})},
             {"2", Json::array({article("c")})}, {"3", "not a list"}},
        Json{{"cid", "4"}, {"4", Json::array({article("d")})}, {"subcats", Json::array()}},
    });
}

TEST_F(ContentUtilitiesTest, ArticlesOfACategoryAndItsDirectSubcategories) {
    model().setDataSource(sampleModel());
    Json articles = ZVUtilities::getCatAndSubCatArticlesArrayForCatId("1");
    // The category's own articles come first, then those of its subcategories in their order: a
    // and b from 1, then c from 2. Subcategory 3 adds nothing.
    EXPECT_EQ(articles, Json::array({article("a"), article("b"), article("c")}));
    EXPECT_EQ(ZVUtilities::getCatAndSubCatArticlesArrayForCatId("4"), Json::array({article("d")}));
    EXPECT_EQ(ZVUtilities::getCatAndSubCatArticlesArrayForCatId("77"), Json::array());
    // Without an id all categories are gathered: three articles from category 1 and one from
    // category 4.
    EXPECT_EQ(ZVUtilities::getCatAndSubCatArticlesArray().size(), 4u);

    Json items = Json::array({Json::object(), Json::object(), Json::object()});
    // Indexes start at 0 and each element gets the full count, so the last of three has index 2
    // and count 3.
    Json answered = ZVUtilities::addIndexAndCount(items);
    EXPECT_EQ(answered, items);  // the elements themselves are changed
    EXPECT_EQ(items[2]["currentIndex"], 2);
    EXPECT_EQ(items[2]["articlesCount"], 3);
    EXPECT_EQ(items[0]["currentIndex"], 0);

    // After the viewer prefix the text alternates between address and caption, split by "##", so
    // only every second part is an image: 1.jpg and 2.jpg, not "one" or "two". The links of
    // img_det follow, and an entry without a link is skipped.
    EXPECT_EQ(ZVUtilities::extractArticleImageURLs(Json{
                  {"photoviewer", JSImageViewerUrl + "##http://x/1.jpg##one##http://x/2.jpg##two"},
                  {"img_det", Json::array({Json{{"link", "http://x/3.jpg"}}, Json{{"desc", "no link"}}})}}),
              (std::vector<std::string>{"http://x/1.jpg", "http://x/2.jpg", "http://x/3.jpg"}));
}

// The content as the server sends it and the model keeps it: each subcategory's list inside the
// subcategory's own entry.
TEST_F(ContentUtilitiesTest, ArticlesOfTheSamplePublicationComeFromTheCategoryAndItsSubcategoryEntries) {
    const auto& publication = zvtest::samplePublication();
    model().setDataSource(publication.contentObject());
    auto idsOf = [](const Json& items) {
        std::vector<std::string> ids;
        for (const auto& item : items) ids.push_back(platform::textForKey(item, "item_id"));
        return ids;
    };
    // The expected ids are in the order of the answer: category 101 itself, then its subcategories
    // 201 and 202.
    std::vector<std::string> expected;
    for (const char* cid : {"101", "201", "202"})
        for (auto& id : idsOf(publication.articlesOf(cid))) expected.push_back(id);
    // If 201 had no articles, the comparison could pass even when subcategory entries are never
    // read.
    ASSERT_FALSE(publication.articlesOf("201").empty());
    EXPECT_EQ(idsOf(ZVUtilities::getCatAndSubCatArticlesArrayForCatId("101")), expected);

    // Counts each top-level category and its direct subcategories once, so a list that is missed
    // or taken twice changes the total.
    size_t all = 0;
    for (const auto& root : publication.contentObject()) {
        all += publication.articlesOf(platform::textForKey(root, "cid")).size();
        for (const auto& sub : root["subcats"]) all += publication.articlesOf(platform::textForKey(sub, "cid")).size();
    }
    EXPECT_EQ(ZVUtilities::getCatAndSubCatArticlesArray().size(), all);
}

TEST_F(ContentUtilitiesTest, ResettingATopLevelCategoryPutsBackItsSkeletonAndRemovesItsFile) {
    model().setDataSource(sampleModel());
    // The skeleton keeps the title of category 1 but has no article list, so a missing "1" key
    // afterwards shows that the entry was replaced.
    model().setJsonSkeleton(Json::array({Json{{"cid", 1}, {"category_title", "News"}, {"subcats", Json::array()}},
                                         Json{{"cid", "4"}}}));
    // Writes the category files, each named by its id. The file has to exist before the reset, or
    // its absence later would prove nothing.
    model().catStoreUpdate(model().dataSource());
    const std::string file = cache().getJSONDataStoredPathBase() + "/1";
    ASSERT_TRUE(platform::fileExists(file));

    EXPECT_TRUE(ZVUtilities::deleteJSONDataForCategory("1"));
    auto category = model().getCategoryJsonWithID("1");
    ASSERT_TRUE(category);
    EXPECT_FALSE(category->contains("1"));
    EXPECT_EQ((*category)["category_title"], "News");
    EXPECT_FALSE(platform::fileExists(file));
    // The stored content JSON holds the reset model.
    auto stored = cache().stringForPath(std::string("JsonPath"), ZVCacheDirectoryJSONData);
    ASSERT_TRUE(stored);
    // The stored text is parsed before comparing, so only its content has to match the model, not
    // its spacing.
    EXPECT_EQ(platform::parseJson(*stored), model().dataSource());
    // The other category is untouched.
    EXPECT_EQ(ZVUtilities::getCatAndSubCatArticlesArrayForCatId("4"), Json::array({article("d")}));
}

TEST_F(ContentUtilitiesTest, ResettingASubcategoryOrAnUnknownCategoryAnswersNoAndChangesNothing) {
    model().setDataSource(sampleModel());
    // Three different reasons to refuse follow: 2 has a skeleton but only as a subcategory, 77 is
    // in neither list, and 4 has content but no skeleton.
    model().setJsonSkeleton(Json::array({Json{{"cid", 1}, {"subcats", Json::array({Json{{"cid", "2"}}})}}}));
    // A copy taken before the calls, so that any partial change to the model shows up in the
    // comparison at the end.
    const Json before = model().dataSource();
    EXPECT_FALSE(ZVUtilities::deleteJSONDataForCategory("2"));
    EXPECT_FALSE(ZVUtilities::deleteJSONDataForCategory("77"));
    EXPECT_FALSE(ZVUtilities::deleteJSONDataForCategory("4"));  // no skeleton to put back
    EXPECT_EQ(model().dataSource(), before);

    // The skeleton of category 1 is still set here, so a skeleton alone is not enough: the
    // category must also be in the content.
    model().setDataSource(Json::array());
    EXPECT_FALSE(ZVUtilities::deleteJSONDataForCategory("1"));
}

TEST_F(ContentUtilitiesTest, ACategoryIdThatIsNoFileNameIsRefused) {
    // The id becomes the last part of a file path, as in base + "/1", and "../x" would lead out of
    // that directory. Content and skeleton both hold the id, so its form is the only reason left
    // for the refusal.
    Json categories = Json::array({Json{{"cid", "../x"}, {"../x", Json::array({article("a")})}}});
    model().setDataSource(categories);
    model().setJsonSkeleton(Json::array({Json{{"cid", "../x"}}}));
    EXPECT_FALSE(ZVUtilities::deleteJSONDataForCategory("../x"));
}

TEST_F(ContentUtilitiesTest, PhotoCaptionTemplateFileIsRemovedWhenPresent) {
    // The path is built from the same key and directory as the store call below, so it names the
    // file that call writes.
    auto path = cache().cachePathForKey("photoCaptionName", ZVCacheDirectoryTemplates);
    ASSERT_TRUE(path);
    ZVUtilities::deletePhotoCaptionHTML();  // nothing there: nothing happens
    ASSERT_TRUE(cache().storeDataOfTypeForKey("<caption/>", ZVCacheDirectoryTemplates, "photoCaptionName"));
    ASSERT_TRUE(platform::fileExists(*path));
    ZVUtilities::deletePhotoCaptionHTML();
    EXPECT_FALSE(platform::fileExists(*path));
}

}  // namespace

namespace {

// Uses the base fixture directly, as it needs no settings or content: the fresh home starts
// without a cached splash image.
TEST_F(ContentTest, TheImageViewerDefaultImageIsTheCachedSplashImage) {
    // Neither a cached splash image nor a bundle image: nothing.
    EXPECT_FALSE(ZVUtilities::getImageViewerDefaultImage());
    auto image = platform::Image::withContentsOfFile(std::string(ZV_SOURCE_DIR) + "/tests/core/fixtures/B_200x50.png");
    // Checked here so that an unreadable fixture fails at this point and not as an empty answer
    // from the cache.
    ASSERT_TRUE(image);
    ASSERT_TRUE(cache().storeSplashScreenDefaultImage(image));
    auto answered = ZVUtilities::getImageViewerDefaultImage();
    ASSERT_TRUE(answered);
    // The cached image may come back as another object, so a property of it is compared and not
    // the pointer.
    EXPECT_EQ(answered->size().width, image->size().width);
}

}  // namespace
