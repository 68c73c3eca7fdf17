// The searchable index: words matched as words whatever the text holds, items replaced by their
// identifier, domains cleared and re-filled apart and all at once, and the file kept between runs.

#include <gtest/gtest.h>

#include "platform/FileUtil.h"
#include "platform/SearchableIndex.h"

#include <filesystem>

#include <sqlite3.h>

namespace {

using platform::SearchableIndex;
using platform::SearchableItem;

// The content type is always "article". Leaving out the description means having none, which is
// not the same as an empty one.
SearchableItem item(std::string id, std::string domain, std::string title, std::optional<std::string> description = {},
                    std::vector<std::string> keywords = {}) {
    return {std::move(id), std::move(domain), "article", std::move(title), std::move(description), std::move(keywords)};
}

// Keeps the order in which the search returned the matches; callers that do not care about it sort
// the result themselves.
std::vector<std::string> ids(const std::vector<platform::SearchMatch>& matches) {
    std::vector<std::string> out;
    for (const auto& m : matches) out.push_back(m.uniqueIdentifier);
    return out;
}

// Gives each test a fresh index in memory with the same four items, so changes made by one test do
// not reach the next. The domain "B" is also the start of the two other domain names, which would
// expose any matching of domains by prefix.
class SearchableIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        index = SearchableIndex::inMemory();
        ASSERT_TRUE(index);
        // The calls that change the index answer with an error if there was one, so a false result
        // means success, here and below.
        ASSERT_FALSE(index->indexSearchableItems({
            item("a1", "B", "Harbour lights at dusk", "Boats \"come\" home OR stay; 50* off", {"sea", "evening"}),
            item("a2", "B", "Market day", "Fish and bread"),
            item("b1", "Bbook", "Harbour walks"),
            item("c1", "Bcontent", "Café notes", std::nullopt, {"coffee"}),
        }));
    }
    std::unique_ptr<SearchableIndex> index;
};

TEST_F(SearchableIndexTest, SearchTextIsMatchedAsWordsNeverAsQuerySyntax) {
    // The identifiers must be listed in sorted order, because the results are sorted before they
    // are compared.
    const struct {
        const char* text;
        std::vector<std::string> found;
    } cases[] = {
        {"harbour", {"a1", "b1"}},
        {"HARB", {"a1", "b1"}},                      // a prefix, any case
        {"harbour dusk", {"a1"}},                    // every word must be there
        {"cafe", {"c1"}},                            // accents aside
        {"coffee", {"c1"}},                          // keywords are searched
        {"\"come\"", {"a1"}},                        // quotes are no phrase syntax
        {"\"harbour", {"a1", "b1"}},                 // an unbalanced quote breaks nothing
        {"OR", {"a1"}},                              // a word, not an operator
        {"harbour OR market", {}},                   // ... so no union either
        {"*", {}},                                   // no wildcard: no words, nothing
        {"50*", {"a1"}},
        {"NEAR(harbour market)", {}},
        {"title:market", {}},                        // no column filter: "title" is a word no item has
        {"", {}},
        {"   ", {}},
        {"'; DROP TABLE items; --", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto found = ids(index->search(c.text));
        // Ranking is not under test here, so the order is evened out first.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.found);
    }
    EXPECT_EQ(index->count(), 4u);  // nothing above changed the store
}

TEST_F(SearchableIndexTest, ASearchHandsBackTitleKindAndIdentifierAndBoundsItsText) {
    const auto matches = index->search("market");
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].title, "Market day");
    EXPECT_EQ(matches[0].contentType, "article");
    EXPECT_EQ(matches[0].domainIdentifier, "B");
    // A very long text or too many words is cut, never refused with an error.
    EXPECT_TRUE(index->search(std::string(100000, 'x')).empty());
    std::string many;
    // A hundred repeats of one word still find the two items with "harbour"; the repeats neither
    // fail nor narrow the result.
    for (int i = 0; i < 100; ++i) many += "harbour ";
    EXPECT_EQ(index->search(many).size(), 2u);
    // Each word is put in quotes, so that it cannot act as an operator, and gets a star outside
    // them for prefix matching; AND makes all the words required. The quotes and the star in the
    // input itself are dropped.
    EXPECT_EQ(SearchableIndex::matchExpression("a \"b\" c*"), "\"a\"* AND \"b\"* AND \"c\"*");
}

TEST_F(SearchableIndexTest, AnItemIsReplacedByItsIdentifierAndDeletedByIdentifierOrDomain) {
    // The identifier is already taken, so the count stays at 4 and the words of the old title must
    // no longer be found.
    ASSERT_FALSE(index->indexSearchableItems({item("a1", "B", "Lighthouse")}));
    EXPECT_EQ(index->count(), 4u);
    EXPECT_EQ(index->itemWithIdentifier("a1")->title, "Lighthouse");
    EXPECT_TRUE(index->search("dusk").empty());

    // An identifier that is not in the index is no error, and it does not keep the others from
    // being deleted.
    ASSERT_FALSE(index->deleteSearchableItemsWithIdentifiers({"a2", "not-there"}));
    EXPECT_FALSE(index->itemWithIdentifier("a2"));
    ASSERT_FALSE(index->deleteSearchableItemsWithDomainIdentifiers({"Bbook"}));
    // "B" is a prefix of the other domains' names, and they stay.
    EXPECT_EQ(index->count("B"), 1u);
    EXPECT_EQ(index->count("Bbook"), 0u);
    EXPECT_EQ(index->count("Bcontent"), 1u);
}

TEST_F(SearchableIndexTest, ADomainIsReplacedWholeAndTheOthersStay) {
    // The old items a1 and a2 go although the new list does not name them; that is the difference
    // from plain indexing, which touches only the identifiers it is given.
    ASSERT_FALSE(index->replaceItemsOfDomain("B", {item("a3", "B", "Ferry times")}));
    EXPECT_EQ(index->count("B"), 1u);
    EXPECT_TRUE(index->itemWithIdentifier("a3"));
    EXPECT_EQ(index->count("Bbook"), 1u);
    EXPECT_EQ(index->count("Bcontent"), 1u);

    // An empty list is a valid replacement and clears the domain, leaving b1 and c1.
    ASSERT_FALSE(index->replaceItemsOfDomain("B", {}));
    EXPECT_EQ(index->count("B"), 0u);
    EXPECT_EQ(index->count(), 2u);
}

TEST(SearchableIndexFileTest, TheFileKeepsItsItemsAndSomethingElseIsNotWrittenOver) {
    // The process number keeps test runs at the same time out of each other's folder; a leftover
    // from an earlier process with that number is removed next.
    const auto dir = std::filesystem::temp_directory_path() / ("zv-index-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    // Neither folder exists yet, so opening the index has to create them.
    const std::string path = (dir / "support" / "search-index.sqlite").string();
    {
        // The block ends the life of this index, and so closes the file, before it is opened again
        // below.
        auto index = SearchableIndex::openFile(path);
        ASSERT_TRUE(index);
        ASSERT_FALSE(index->indexSearchableItems({item("a1", "B", "Harbour", "Kept", {"k1", "k2"})}));
    }
    {
        auto index = SearchableIndex::openFile(path);
        ASSERT_TRUE(index);
        const auto kept = index->itemWithIdentifier("a1");
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->contentDescription, "Kept");
        EXPECT_EQ(kept->keywords, (std::vector<std::string>{"k1", "k2"}));
        // The index holds the text of the items, so other users of the machine must not be able to
        // read the file.
        EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::others_read,
                  std::filesystem::perms::none);
    }
    const std::string other = (dir / "other.sqlite").string();
    ASSERT_TRUE(platform::writeFileAtomically(other, "not a database at all, just text"));
    platform::Error error;
    // A file that is no database is refused with an error, and its content must be the same
    // afterwards: it is not replaced by a new index.
    EXPECT_FALSE(SearchableIndex::openFile(other, &error));
    EXPECT_FALSE(error.domain.empty());
    EXPECT_EQ(platform::readFile(other), "not a database at all, just text");
    std::filesystem::remove_all(dir);
}

TEST(SearchableIndexFileTest, AnIndexFileOfTheEarlierFormKeepsItsItemsAndTakesChanges) {
    const auto dir = std::filesystem::temp_directory_path() / ("zv-index-old-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "search-index.sqlite").string();
    {
        // The earlier form: the full-text table alone.
        sqlite3* db = nullptr;
        // Uses SQLite directly, since the file must have a layout that `SearchableIndex` did not
        // write itself.
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE VIRTUAL TABLE items USING fts5(uid UNINDEXED, domain UNINDEXED, type UNINDEXED, "
                               "title, description, keywords, tokenize = 'unicode61 remove_diacritics 2');"
                               "INSERT INTO items VALUES ('a1', 'B', 'article', 'Harbour', NULL, '');"
                               "INSERT INTO items VALUES ('b1', 'Bbook', 'book', 'Walks', 'Kept', 'k1');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // Closed before the index opens the same file, so that no second connection is in the way.
        sqlite3_close(db);
    }
    // Opens the file twice: the first time the old layout is met, and the second time shows that
    // the items were not taken over again, as the count is still 2.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        auto index = SearchableIndex::openFile(path);
        ASSERT_TRUE(index);
        EXPECT_EQ(index->count(), 2u);
        EXPECT_EQ(index->count("Bbook"), 1u);
        ASSERT_TRUE(index->itemWithIdentifier("b1"));
        EXPECT_EQ(index->itemWithIdentifier("b1")->contentDescription, "Kept");
        EXPECT_EQ(ids(index->search("harbour")), std::vector<std::string>{"a1"});
    }
    auto index = SearchableIndex::openFile(path);
    ASSERT_TRUE(index);
    // An item of the earlier file is replaced, not doubled; its domain is replaced whole.
    ASSERT_FALSE(index->indexSearchableItems({item("a1", "B", "Lighthouse")}));
    EXPECT_EQ(index->count(), 2u);
    EXPECT_TRUE(index->search("harbour").empty());
    // The old item b1 must go even though it came from the earlier file; with a1 replaced and b2
    // added, the count is 2 again.
    ASSERT_FALSE(index->replaceItemsOfDomain("Bbook", {item("b2", "Bbook", "Ferries")}));
    EXPECT_FALSE(index->itemWithIdentifier("b1"));
    EXPECT_EQ(ids(index->search("ferries")), std::vector<std::string>{"b2"});
    EXPECT_EQ(index->count(), 2u);
    std::filesystem::remove_all(dir);
}

// An identifier is unique across the whole index, not just within its domain. So b1 moves from
// "Bbook" to "B" and leaves its old domain empty, and the two entries for a3 become one.
TEST_F(SearchableIndexTest, ADomainReplacedWithRepeatedIdentifiersKeepsOneItemEach) {
    // The last of two items of one identifier wins, inside one replacement and across domains.
    ASSERT_FALSE(index->replaceItemsOfDomain("B", {item("a3", "B", "Ferry times"), item("a3", "B", "Ferry fares"),
                                                   item("b1", "B", "Moved here")}));
    EXPECT_EQ(index->count("B"), 2u);
    EXPECT_EQ(index->itemWithIdentifier("a3")->title, "Ferry fares");
    EXPECT_EQ(index->itemWithIdentifier("b1")->domainIdentifier, "B");
    EXPECT_EQ(index->count("Bbook"), 0u);
    EXPECT_EQ(ids(index->search("ferry")), std::vector<std::string>{"a3"});
    // What is left is a3 and b1 in "B", and c1, which was not touched; a1 and a2 went with the
    // replaced domain.
    EXPECT_EQ(index->count(), 3u);
}

}  // namespace
