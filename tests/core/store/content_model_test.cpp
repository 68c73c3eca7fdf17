// The content model: lookups by id text at any depth, presence tests, the page merge, saving,
// per-category files, cookies, and readers and writers on several threads.

#include "store_test_support.h"

#include "core/ZVConstants.h"
#include "core/ZVImageLocator.h"
#include "platform/Log.h"

#include <atomic>
#include <functional>
#include <thread>

using platform::Json;

namespace {

// Every test starts from the same small tree, as the assertions show: roots 12, 20 and 30, with 13
// directly under 12, 14 one level further down and 21 under 20. The tests lean on its gaps too: 20
// has a null list, 21 an empty one and 30 none, so a change to the fixture changes the expected
// values throughout.
class ContentModelTest : public StoreTest {
protected:
    // The base class sets up first, because the fixture is read and the model filled through its
    // helpers. The same JSON serves as content and as skeleton, so both kinds of lookup see the
    // same ids. A parse failure here is fatal and keeps the test body from running on an empty
    // model.
    void SetUp() override {
        StoreTest::SetUp();
        auto parsed = platform::parseJson(read(fixture("model_small.json")));
        ASSERT_TRUE(parsed);
        model().setDataSource(*parsed);
        model().setJsonSkeleton(*parsed);
    }
    // Order and duplicates are kept, so comparing the result with a list also checks where merged
    // or gathered items landed.
    static std::vector<std::string> ids(const Json& items) {
        std::vector<std::string> out;
        for (const auto& item : items) out.push_back(platform::textForKey(item, "item_id"));
        return out;
    }
    static std::string title(const std::optional<Json>& category) {
        return category ? platform::textForKey(*category, "category_title") : "<none>";
    }
};

TEST_F(ContentModelTest, CategoriesAreFoundByTheTextOfTheirIdAtAnyDepth) {
    struct Case { std::string id; std::string anyDepth; std::string rootOnly; };
    // Id 14 yields "" at any depth, which means it was found without a title, while 99 and the
    // empty id match nothing.
    const Case cases[] = {
        {"12", "News", "News"}, {"13", "Local", "<none>"}, {"14", "", "<none>"},
        {"20", "Sport", "Sport"}, {"99", "<none>", "<none>"}, {"", "<none>", "<none>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(title(model().getCategoryOrSubcategoryJsonWithID(c.id)), c.anyDepth) << c.id;
        EXPECT_EQ(title(model().getCategoryJsonWithID(c.id)), c.rootOnly) << c.id;
    }
    auto twelve = model().getCategoryJsonWithID("12");
    ASSERT_TRUE(twelve);
    EXPECT_EQ(ids((*twelve)["12"]), (std::vector<std::string>{"a1", "a2"}));
    // The search starts in the category passed in and goes one level down: 13 is a direct
    // subcategory of 12 and is found, 14 sits below 13 and is not.
    EXPECT_EQ(title(model().getCategoryForID("13", *twelve)), "Local");
    EXPECT_EQ(title(model().getCategoryForID("14", *twelve)), "<none>");
    EXPECT_EQ(title(model().getBgCategoryJsonWithRootID("12", "13", model().dataSource())), "Local");
    // A root asked for under its own id answers itself, so callers need no special case when the
    // category and its root are the same.
    EXPECT_EQ(title(model().getBgCategoryJsonWithRootID("20", "20", model().dataSource())), "Sport");
    EXPECT_EQ(title(model().getCategoryOrSubcategorySkeletonWithID("15")), "");
}

TEST_F(ContentModelTest, SubcategorySearchAnswersTheRoot) {
    // The answer is a list holding the root above the id, not the id's own subcategories: 13 gives
    // one entry, News, which is category 12.
    EXPECT_EQ(title(model().getSubCategoriesForCatagoryId("13")->at(0)), "News");
    EXPECT_EQ(model().getSubCategoriesForCatagoryId("13")->size(), 1u);
    EXPECT_EQ(title(model().getSubCategoriesForCatagoryId("12")->at(0)), "News");
    // An id two levels down gets the same empty answer as an unknown one, so nullopt here doesn't
    // prove that the category is absent from the tree.
    EXPECT_EQ(model().getSubCategoriesForCatagoryId("14"), std::nullopt);
    EXPECT_EQ(model().getSubCategoriesForCatagoryId("99"), std::nullopt);
    EXPECT_EQ(model().getRootCat(model().dataSource(), "21"), "20");
    EXPECT_EQ(model().getRootCat(model().dataSource(), "12"), "12");
    EXPECT_EQ(model().getRootCat(model().dataSource(), "14"), std::nullopt);
    EXPECT_EQ(model().getFirstCategoryID(), "12");
}

TEST_F(ContentModelTest, ArticlesAreGatheredAndCounted) {
    // The category's own items come first, then those of its subcategories at every depth: a1 and
    // a2 from 12, s1 from 13, then d1 and e1 from further down.
    EXPECT_EQ(ids(model().getAllArticlesForCategoryID("12")), (std::vector<std::string>{"a1", "a2", "s1", "d1", "e1"}));
    EXPECT_EQ(ids(model().getAllArticlesForCategoryID("20")), std::vector<std::string>{});
    EXPECT_TRUE(model().getAllArticlesForCategoryID("99").empty());

    struct Case { std::optional<std::string> id; long long count; };
    // The count is not the number of items held: 12 answers 42 although only five articles are
    // gathered for it above. An unknown id and a missing id both count as 0 instead of failing.
    const Case counts[] = {{"12", 42}, {"13", 7}, {"14", 3}, {"15", 0}, {"20", 0}, {"21", 0}, {"99", 0}, {std::nullopt, 0}};
    for (const auto& c : counts) EXPECT_EQ(model().getArticlesCountForCategoryid(c.id), c.count) << c.id.value_or("nil");

    EXPECT_EQ(platform::textForKey(*model().getArticleItem("a2"), "item_title"), "Two");
    // The capture has to exist before the lookup, since the message checked below is logged during
    // that call.
    platform::LogCapture log;
    EXPECT_EQ(model().getArticleItem("s1"), std::nullopt);  // lists of subcategories are not searched
    EXPECT_TRUE(log.contains("The temp ID and catid is 12"));
}

TEST_F(ContentModelTest, SkeletonWalks) {
    EXPECT_EQ(model().getAllRootCatIds(), (std::vector<std::string>{"12", "20", "30"}));
    EXPECT_EQ(model().allCategoryAndSubCategoryIdsForRootCatId("12"), (std::vector<std::string>{"12", "13", "14", "15"}));
    EXPECT_TRUE(model().allCategoryAndSubCategoryIdsForRootCatId("77").empty());
    // Flattening gives one entry for the category itself and one for each category below it, four
    // for root 12. An entry keeps its own fields, such as the title, but its subcategories and its
    // article list are emptied, so the result carries neither nesting nor articles.
    Json flat = model().allCategoryAndSubCategoriesForCatagoryJSON(*model().getCategoryJsonWithID("12"));
    ASSERT_EQ(flat.size(), 4u);
    // The flattened id is still a JSON number, although the lookups take ids as text.
    EXPECT_EQ(flat[1]["cid"], 13);
    EXPECT_EQ(flat[1]["subcats"], Json::array());
    EXPECT_EQ(flat[1]["13"], Json::array());
    EXPECT_EQ(flat[1]["category_title"], "Local");
    // Ids 5 and 6 are not among the model's roots or their listed descendants, so the match must
    // come from the array passed in and not from the stored skeleton.
    Json other = Json::parse(R"([{"cid": 5, "subcats": [{"cid": 6}]}])");
    EXPECT_EQ(model().skeletonDictionaryForCategoryID("6", other)->at("cid"), 6);
}

TEST_F(ContentModelTest, PresenceTestsLookOnlyAtTheCategoryAsked) {
    // `byId` is the answer for the category wherever the test looks for it, `inMain` the answer
    // when the id has to be a root. Only 13 separates the two: it holds articles but is not a
    // root.
    struct Case { std::string id; bool byId; bool inMain; };
    const Case cases[] = {
        {"12", true, true},
        {"13", true, false},   // a direct subcategory holding articles under its own id
        {"14", false, false},  // two levels down
        {"20", false, false},  // null list
        {"21", false, false},  // empty list
        {"30", false, false},  // no list, although other categories hold articles
        {"99", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(model().isCategoryArticlesPresentForID(c.id), c.byId) << c.id;
        EXPECT_EQ(model().isAnyCategoryOrSubcatsArticlePresentInMainCategoryWithCategoryID(c.id), c.inMain) << c.id;
    }
    // The category's own list is empty and its subcategory 2 holds one item. The object test
    // counts that item and answers true, while the category test looks at the own list alone and
    // answers false.
    Json withSub = Json::parse(R"({"cid": 1, "1": [], "subcats": [{"cid": 2, "2": [{"item_id": "x"}]}]})");
    EXPECT_TRUE(model().isCategoryArticlesPresentForObject(withSub));
    EXPECT_FALSE(model().isArticlesPresentForCategory(withSub));
    EXPECT_TRUE(model().isArticlesPresentForCategory(*model().getCategoryJsonWithID("12")));
    // A value under the category's id that is not a list counts as no articles, and the test
    // answers false without throwing.
    Json numberList = Json::parse(R"({"cid": 1, "1": 5})");
    EXPECT_FALSE(model().isArticlesPresentForCategory(numberList));
}

TEST_F(ContentModelTest, ArticleTemplateFallsBackToTheDefault) {
    // Registers the default name that the table expects wherever an article gives no template name
    // of its own.
    model().setTemplateToDataSource("<html>", 3, std::string("default_article.html"));
    struct Case { std::string article; std::string category; std::optional<std::string> name; };
    // The article's own name wins when it has one. The default covers an empty name, an unknown
    // article and an unknown category alike, so the caller can't tell these three apart from the
    // answer.
    const Case cases[] = {
        {"a2", "12", "special.html"},
        {"s1", "12", "local.html"},            // a direct subcategory's list counts for its root
        {"a1", "12", "default_article.html"},  // empty name
        {"zz", "12", "default_article.html"},  // no such item
        {"s1", "13", "local.html"},            // a subcategory asked directly
        {"a1", "99", "default_article.html"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model().getArticleTemplateNameForArticleId(c.article, c.category), c.name) << c.article << "/" << c.category;

    // The default registered above lives in the shared instance, so it is dropped and the content
    // loaded afresh. With no default left, the article with the empty name gets nullopt and an
    // error is logged.
    ZVDataSourceManager::resetSharedInstanceForTesting();
    model().setDataSource(*platform::parseJson(read(fixture("model_small.json"))));
    platform::LogCapture log;
    EXPECT_EQ(model().getArticleTemplateNameForArticleId("a1", "12"), std::nullopt);
    EXPECT_TRUE(log.contains("=====ERROR=======No Template exist for articles ID = 12, article ID = a1"));
}

TEST_F(ContentModelTest, APageMergedTwiceAddsItsItemsOnce) {
    // The page holds one item already in the list (a1) and one item twice (a3). Merging into a1,
    // a2 therefore appends only a3 and a4, in the page's order.
    Json page = Json::parse(R"([{"item_id": "a3"}, {"item_id": "a1"}, {"item_id": "a4"}, {"item_id": "a3"}])");
    EXPECT_TRUE(model().updateDataSourceForCategoryID("12", page));
    // The return value says whether anything was added. The second merge finds all the ids present
    // and answers false, which is not an error.
    EXPECT_FALSE(model().updateDataSourceForCategoryID("12", page));
    EXPECT_EQ(ids((*model().getCategoryJsonWithID("12"))["12"]), (std::vector<std::string>{"a1", "a2", "a3", "a4"}));
    // A merge reaches categories at any depth: 14 lies two levels down and grows from two articles
    // to three.
    EXPECT_TRUE(model().updateDataSourceForCategoryID("14", Json::parse(R"([{"item_id": "d2"}])")));
    EXPECT_EQ(model().getAllArticlesForCategoryID("14").size(), 3u);
    // No list yet, or a null one: the first page is installed elsewhere.
    EXPECT_FALSE(model().updateDataSourceForCategoryID("30", page));
    EXPECT_FALSE(model().updateDataSourceForCategoryID("20", page));
    EXPECT_FALSE(model().updateDataSourceForCategoryID("99", page));
    // The refused merge must not leave an empty list behind, or 30 would afterwards look like a
    // category whose first page had been installed.
    EXPECT_FALSE(model().getCategoryJsonWithID("30")->contains("30"));
}

TEST_F(ContentModelTest, AnswersAreCopies) {
    // The caller's copy is emptied here, and the whole content below. The five articles counted at
    // the end show that neither change reached the model.
    auto category = model().getCategoryJsonWithID("12");
    (*category)["12"].clear();
    Json all = model().dataSource();
    all.clear();
    EXPECT_EQ(model().getAllArticlesForCategoryID("12").size(), 5u);
}

TEST_F(ContentModelTest, SavingWritesTheWholeModelAndOneCategoryInPlace) {
    ASSERT_TRUE(model().saveJsonData());
    auto stored = platform::parseJson(read(cache().getJSONDataStoredPath()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, model().dataSource());

    Json items = Json::parse(R"([{"item_id": "new"}])");
    // The arguments are the new list, the category it belongs to and that category's root. The
    // stored file is edited, not the model in memory, so file and memory differ until one of them
    // is replaced.
    ASSERT_TRUE(model().saveJsonData(items, "13", "12"));
    stored = platform::parseJson(read(cache().getJSONDataStoredPath()));
    // Root 12 is the first element and 13 its first subcategory, hence the two zero indexes.
    EXPECT_EQ((*stored)[0]["subcats"][0]["13"], items);
    EXPECT_EQ(model().getAllArticlesForCategoryID("13").size(), 3u);  // memory unchanged
    EXPECT_FALSE(model().saveJsonData(items, "14", "12"));            // not a direct subcategory

    // During a background fetch with nothing staged yet, the live file is read and the result
    // goes to the staging tree.
    ZVUtilities::getAppDelegate().setBgFetch(true);
    ASSERT_TRUE(model().saveJsonData(items, "12", "12"));
    ZVUtilities::getAppDelegate().setBgFetch(false);
    auto staged = platform::parseJson(read(stagingServer() + "/JSON Data/" + ZVCache::keyForURL("JsonPath")));
    ASSERT_TRUE(staged);
    EXPECT_EQ((*staged)[0]["12"], items);
}

// Two downloads saving different categories at the same moment: neither save is lost.
TEST_F(ContentModelTest, ConcurrentSavesOfTwoCategoriesKeepBoth) {
    // The file must exist first, because saving a single category changes stored content and fails
    // where there is none.
    ASSERT_TRUE(model().saveJsonData());
    for (int round = 0; round < 40; ++round) {
        // The round number is part of each item, so a save lost in this round shows up as the
        // previous round's item instead of passing unnoticed.
        const Json local = Json::array({Json{{"item_id", "local-" + std::to_string(round)}}});
        const Json sport = Json::array({Json{{"item_id", "sport-" + std::to_string(round)}}});
        // Both threads spin on this flag, so that their saves start as close together as possible.
        // Each save reads the file, changes one category and writes the file back. If two of them
        // interleaved, the later write would restore the other's old list.
        std::atomic<bool> go{false};
        std::thread first([&] { while (!go) {} EXPECT_TRUE(model().saveJsonData(local, "13", "12")); });
        std::thread second([&] { while (!go) {} EXPECT_TRUE(model().saveJsonData(sport, "20", "20")); });
        go = true;
        // Both threads are joined before the fatal assertions below. Those return from the test at
        // once, and destroying a thread that is still joinable ends the process.
        first.join();
        second.join();
        auto stored = platform::parseJson(read(cache().getJSONDataStoredPath()));
        ASSERT_TRUE(stored);
        ASSERT_EQ((*stored)[0]["subcats"][0]["13"], local) << "round " << round;
        ASSERT_EQ((*stored)[1]["20"], sport) << "round " << round;
    }
}

// A single list can't stand in for the whole content, so without a stored file the save is refused
// and no partial file is created.
TEST_F(ContentModelTest, SavingOneCategoryWithoutStoredContentDoesNothing) {
    EXPECT_FALSE(model().saveJsonData(Json::array(), "12", "12"));
    EXPECT_FALSE(platform::fileExists(cache().getJSONDataStoredPath()));
}

TEST_F(ContentModelTest, PerCategoryFilesAreWrittenForArrayLists) {
    // One category for each kind of value under its own id: empty list, null, text, number,
    // nothing, an id with a path in it, and a filled list. Only 1 and 7 get a file, so an empty
    // list counts as valid content.
    Json categories = Json::parse(R"([
        {"cid": 1, "1": []},
        {"cid": 2, "2": null},
        {"cid": 3, "3": "text"},
        {"cid": 4, "4": 7},
        {"cid": 5},
        {"cid": "../6", "../6": []},
        {"cid": 7, "7": [{"item_id": "x"}]}])");
    platform::LogCapture log;
    model().catStoreUpdate(categories);
    const std::string base = cache().getJSONDataStoredPathBase();
    EXPECT_EQ(*platform::parseJson(read(base + "/1")), categories[0]);
    EXPECT_EQ(*platform::parseJson(read(base + "/7")), categories[6]);
    for (const char* absent : {"/2", "/3", "/4", "/5"}) EXPECT_FALSE(platform::fileExists(base + absent)) << absent;
    // Joined to the base folder, the id "../6" would name a file one level up. This checks that no
    // such file appears there.
    EXPECT_FALSE(platform::fileExists(liveServer() + "/6"));
    EXPECT_TRUE(log.contains("invalid articles type!! null articles"));
    EXPECT_TRUE(log.contains("invalid articles type!! text"));
}

// The text the categories were stored as is handed to the first page that asks, once, and only
// while nothing has changed the categories since.
TEST_F(ContentModelTest, TheStoredTextIsHandedOverOnceAndForgottenByAnyChange) {
    const Json categories = model().dataSource();
    const std::string stored = categories.dump();
    // The categories and the text they came from are set together, so the text can be passed on
    // without serialising the categories again.
    model().setDataSource(categories, stored);
    EXPECT_EQ(model().takeDataSourceText(), stored);
    EXPECT_EQ(model().takeDataSourceText(), std::nullopt) << "handed over once";
    // An object is not a list of categories, so its text is not kept and the content becomes an
    // empty array.
    model().setDataSource(Json::object(), "{}");
    EXPECT_EQ(model().takeDataSourceText(), std::nullopt) << "not a list of categories";
    EXPECT_EQ(model().dataSource(), Json::array());

    ZVImageLocator picture;
    picture.kind = ZVImageLocator::Kind::Category;
    picture.categoryId = "12";
    picture.field = "category_image";
    // Each entry is a different way to alter the categories. The change in place has an empty body
    // and still counts, because the model can't know what the function did. The appended page uses
    // the new id a9, so the merge really adds something.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"new categories", [&] { model().setDataSource(categories); }},
        {"a change in place", [&] { model().modifyDataSource([](Json&) {}); }},
        {"a page of articles appended", [&] { model().updateDataSourceForCategoryID("12", Json::array({Json{{"item_id", "a9"}}})); }},
        {"a picture pointed at its local file", [&] { model().pointAtLocalImage(picture, "http://x/p.png", "file:///p.png"); }},
        {"everything cleared", [&] { model().clearAllDataSource(); }},
        {"the objects released", [&] { model().releaseObjects(); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // The text is set again for each case, since taking it or changing the categories uses it
        // up. Without this the later cases would pass whatever the change did.
        model().setDataSource(categories, stored);
        change();
        EXPECT_EQ(model().takeDataSourceText(), std::nullopt);
    }
}

TEST_F(ContentModelTest, ClickCounter) {
    platform::LogCapture log;
    // Each step logs the value after the change, so two increments end with 2 in the log and the
    // reset logs 0.
    model().incrementClickCount();
    model().incrementClickCount();
    EXPECT_EQ(model().getClickCount(), 2);
    EXPECT_TRUE(log.contains("The Increment count is 2"));
    model().resetClickCount();
    EXPECT_EQ(model().getClickCount(), 0);
    EXPECT_TRUE(log.contains("The Reset count is 0"));
}

TEST_F(ContentModelTest, ClearingDropsContentAndTemplates) {
    model().setTemplateToDataSource("<html>", 1, std::string("home.html"));
    model().setCategoryTemplateAttribute(Json{{"paging", "true"}}, std::string("home.html"));
    // The attributes are an empty object, yet they must count as set further down: what matters is
    // presence, not content.
    model().setToolbarTemplateAttribute(Json::object(), "bar.html");
    model().clearAllDataSource();
    EXPECT_TRUE(model().dataSource().empty());
    EXPECT_EQ(model().getDefaultCategoryTemplateName(), std::nullopt);
    EXPECT_EQ(model().templateSettings(), std::nullopt);
    // Clearing the content keeps the toolbar settings. Only releasing the objects drops them, so
    // the two calls are not interchangeable.
    EXPECT_TRUE(model().toolBarTemplateSettings().has_value());
    model().releaseObjects();
    EXPECT_EQ(model().toolBarTemplateSettings(), std::nullopt);
}

TEST_F(ContentModelTest, CookiesSurviveARestartAndClearedCookiesStayCleared) {
    platform::HttpCookie cookie;
    cookie.name = "session";
    cookie.value = "s3cr3t";
    cookie.domain = "example.org";
    cookie.expiresDate = 4102444800.0;
    platform::CookieStore::sharedStore().setCookie(cookie);
    model().persistCookie();
    // Not kept in the defaults file.
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults().objectForKey("ZLCookie"), std::nullopt);

    // Stands for a restart: the store in memory is thrown away, so the cookie found after the
    // restore can only come from what was persisted.
    platform::CookieStore::resetSharedStoreForTesting();
    model().restoreCookie();
    ASSERT_EQ(platform::CookieStore::sharedStore().cookies().size(), 1u);
    EXPECT_EQ(platform::CookieStore::sharedStore().cookies()[0].value, "s3cr3t");

    model().clearCookies();
    EXPECT_TRUE(platform::CookieStore::sharedStore().cookies().empty());
    // Persisting after the clear must not leave the earlier cookie in storage, or the restore on
    // the next line would bring it back.
    model().persistCookie();
    model().restoreCookie();
    EXPECT_TRUE(platform::CookieStore::sharedStore().cookies().empty());
}

// Two writers append to 12 and to its subcategory 13 while a reader gathers from both, so
// unguarded access to the shared tree could crash, lose items or show a half-made list.
TEST_F(ContentModelTest, ThreadsMergeAndReadTogether) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w) {
        // The writer's number is captured by value, because the loop changes and then ends the
        // variable while the thread is still running.
        writers.emplace_back([this, w] {
            for (int page = 0; page < 200; ++page) {
                Json items = Json::array();
                // The ids never repeat: page 3 of writer 0 adds 0-15 to 0-19, and the prefix
                // separates the writers. The merge drops known ids, so a repeat would make the
                // final count too low.
                for (int i = 0; i < 5; ++i) items.push_back(Json{{"item_id", std::to_string(w) + "-" + std::to_string(page * 5 + i)}});
                model().updateDataSourceForCategoryID(w == 0 ? "12" : "13", items);
            }
        });
    }
    std::thread reader([this, &stop] {
        while (!stop) {
            auto all = model().getAllArticlesForCategoryID("12");
            // Merges only append, so a reader never sees fewer than the five articles the fixture
            // starts with.
            EXPECT_GE(all.size(), 5u);
            (void)model().isCategoryArticlesPresentForID("13");
            (void)model().getArticleItem("a1");
            (void)model().dataSource().size();
        }
    });
    // The order matters: the writers finish first, then the flag ends the reader's loop, then the
    // reader is joined. Joining the reader before setting the flag would wait for ever.
    for (auto& t : writers) t.join();
    stop = true;
    reader.join();
    // Two writers times 200 pages times 5 items make 2000, on top of the five from the fixture.
    // The items added to 13 count here because gathering for 12 includes its subcategories.
    EXPECT_EQ(model().getAllArticlesForCategoryID("12").size(), 5u + 2000u);
}

}  // namespace
