// Look-ups in the content model that page loading needs: the articles of a category at any depth,
// a combined list without duplicates in a chosen order, the first ids, the category id of a URL.

#include "screen_fixture.h"

namespace {

using platform::Json;

// Fills the shared ZVDataSourceManager with a small category tree before each test and checks what
// a screen reads back from it. The look-ups go through the screen, and the ids helper turns the
// returned lists into plain strings that are compared with literal ones. The test of request URLs
// uses neither the tree nor the screen, because it calls a static method.
class ContentLookupsTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The ids are numbers in some places and text in others, and the articles sit under a key
        // that is the id as text. Article "a" is in categories 1 and 2 with different dates, one
        // item has no id, and category 3 holds a string where a list belongs.
        ZVDataSourceManager::sharedInstance().setDataSource(Json::parse(R"([
          {"cid": 1, "1": [{"item_id": "a", "date": 3}, {"item_id": "b", "date": 1}],
           "subcats": [{"cid": 11, "11": [{"item_id": "c"}],
                        "subcats": [{"cid": "111", "111": [{"item_id": "d"}]}]}]},
          {"cid": "2", "2": [{"item_id": "a", "date": 2}, {"item_id": "e", "date": 5}, {"date": 4}]},
          {"cid": 3, "3": "not a list"}
        ])"));
        screen = std::make_shared<TestScreen>();
    }
    // An item without an id becomes "-", so the expected lists can show where it ends up.
    static std::vector<std::string> ids(const Json& items) {
        std::vector<std::string> out;
        for (const auto& item : items) out.push_back(item.value("item_id", std::string("-")));
        return out;
    }
    std::shared_ptr<TestScreen> screen;
};

TEST_F(ContentLookupsTest, ArticlesOfACategoryAreFoundAtAnyDepthAndAreEmptyWhenMissing) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"1", {"a", "b"}}, {"11", {"c"}}, {"111", {"d"}}, {"3", {}}, {"42", {}},
    };
    for (const auto& [id, expected] : cases) {
        const Json articles = screen->getDataSourceForId(id);
        // An empty id list alone would not tell an empty array from a null result, so the type is
        // checked too.
        EXPECT_TRUE(articles.is_array()) << id;
        EXPECT_EQ(ids(articles), expected) << id;
    }
}

TEST_F(ContentLookupsTest, FirstArticleIdLooksAtTopLevelCategoriesOnly) {
    EXPECT_EQ(screen->getFirstArticleIdOfCategory("1"), "a");
    EXPECT_EQ(screen->getFirstArticleIdOfCategory("2"), "a");
    // Category 11 exists and has article "c", but it is nested under 1, so this look-up does not
    // find it.
    EXPECT_EQ(screen->getFirstArticleIdOfCategory("11"), std::nullopt);
    EXPECT_EQ(screen->getFirstArticleIdOfCategory("3"), std::nullopt);
    EXPECT_EQ(screen->getFirstCategoryID(), "1");
    // The model is shared, so the existing screen sees the empty list at once; SetUp fills it
    // again for the next test.
    ZVDataSourceManager::sharedInstance().setDataSource(Json::array());
    EXPECT_EQ(screen->getFirstCategoryID(), std::nullopt);
}

TEST_F(ContentLookupsTest, CombinedListDropsDuplicatesSortsAndNumbersTheItems) {
    struct Case {
        Json parameters;
        std::vector<std::string> expected;
    };
    // With duplicates dropped the dates are a=3, b=1, e=5 and 4 for the item without an id.
    // Descending this gives 5, 4, 3, 1, which is e, -, a, b; ascending it is the reverse.
    const Case cases[] = {
        // Both lists, in the order of the ids.
        {{{"categoryIdArray", {1, "2"}}}, {"a", "b", "a", "e", "-"}},
        // The first "a" stays; the item without an id is kept.
        {{{"categoryIdArray", {1, 2}}, {"duplicateFilterKey", "item_id"}}, {"a", "b", "e", "-"}},
        // No order given: descending.
        {{{"categoryIdArray", {1, 2}}, {"duplicateFilterKey", "item_id"}, {"sortingKey", "date"}},
         {"e", "-", "a", "b"}},
        {{{"categoryIdArray", {1, 2}}, {"duplicateFilterKey", "item_id"}, {"sortingKey", "date"}, {"sortingOrder", "DESC"}},
         {"e", "-", "a", "b"}},
        {{{"categoryIdArray", {1, 2}}, {"duplicateFilterKey", "item_id"}, {"sortingKey", "date"}, {"sortingOrder", "asc"}},
         {"b", "a", "-", "e"}},
        {{{"categoryIdArray", {42}}}, {}},
    };
    for (const Case& c : cases) {
        const Json result = screen->articleDataSourceForParameters(c.parameters);
        EXPECT_EQ(ids(result), c.expected) << c.parameters.dump();
        for (size_t i = 0; i < result.size(); ++i) {
            // The numbers describe the finished list: with the second "a" dropped, the indexes run
            // from 0 to 3 and each item carries a count of 4.
            EXPECT_EQ(result[i]["currentIndex"], static_cast<long long>(i));
            EXPECT_EQ(result[i]["articlesCount"], static_cast<long long>(result.size()));
        }
    }
}

TEST_F(ContentLookupsTest, CategoryIdOfARequestIsTheLastPathComponentBeforeTheQuery) {
    // A path that ends in a slash gives an empty string, while a missing request gives no value at
    // all.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"http://127.0.0.1:8089/6.0/articles/40374/17?tmpl=list", "17"},
        {"http://127.0.0.1:8089/6.0/articles/40374/17", "17"},
        {"http://127.0.0.1:8089/6.0/articles/", ""},
    };
    for (const auto& [url, expected] : cases)
        EXPECT_EQ(ZVViewController::getCategoryIdForRequest(platform::UrlRequest(platform::Url(url))), expected) << url;
    EXPECT_EQ(ZVViewController::getCategoryIdForRequest(std::nullopt), std::nullopt);
}

}  // namespace
