// The search indexer: the identifier of each kind, titles, plain-text descriptions and mapped
// keywords, each kind re-indexed without touching the others, single changes, and a picked
// result handed on with its event.

#include <gtest/gtest.h>

#include "support/ProcessState.h"

#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "documents/ZLOnDeviceSearchIndexer.h"
#include "documents/recording_sender.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/SearchableIndex.h"

namespace {

using platform::Json;
using platform::SearchableIndex;

// Gives a test an in-memory index and a recording sender, and keeps the three strings from which
// the expected identifiers and domains are built.
class SearchIndexerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs first because it supplies the loop and the home that the rest of the fixture uses.
        zvtest::resetProcessState(loop, home);
        SearchableIndex::setDefaultSearchableIndex(SearchableIndex::inMemory());
        // The indexer is handed the address of a fixture member, so TearDown has to take it back
        // before the fixture is destroyed.
        ZLOnDeviceSearchIndexer::setSenderForTesting(&sender);
        D = ZVDomainURL.value();
        N = ZVUtilities::getNetId().value_or("");
        B = platform::Bundle::main().bundleIdentifier();
        // Articles are counted under B and the other kinds under B with a suffix. With an empty B
        // the article domain would be an empty string and the counts would prove little.
        ASSERT_FALSE(B.empty());
    }
    void TearDown() override {
        ZLOnDeviceSearchIndexer::setSenderForTesting(nullptr);
        zvtest::releaseProcessState();
    }
    static SearchableIndex& index() { return *SearchableIndex::defaultSearchableIndex(); }
    // A null argument stores settings without the spotlightSearch key, so the indexer falls back
    // on its default field names. Other values become the value of that key.
    static void setSettings(const Json& spotlight) {
        ZVAppSettingsManager::sharedInstance().setAppSettingsDict(
            spotlight.is_null() ? Json::object() : Json{{"spotlightSearch", spotlight}});
    }
    // Puts the articles in category 10 and leaves category 11 empty. A category keeps its articles
    // under a key that equals its cid, and the cid is a number in one and a string in the other,
    // so both forms are met.
    static void setArticles(const Json& articles) {
        ZVDataSourceManager::sharedInstance().setDataSource(
            Json::array({Json{{"cid", 10}, {"10", articles}}, Json{{"cid", "11"}, {"11", Json::array()}}}));
    }
    // Runs the loop until at least count custom events are there or the limit of 5 is reached,
    // then returns what has arrived. Running out of time is no failure here, so callers check the
    // size themselves.
    std::vector<std::pair<std::string, Json>> openedEvents(size_t count) {
        loop->runUntil([&] { return sender.takenCustomEvents().size() >= count; }, 5);
        return sender.takenCustomEvents();
    }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    zvtest::RecordingSender sender;
    std::string D, N, B;
};

TEST_F(SearchIndexerTest, ArticlesGetTheirPageAddressTitleAndAPlainTextDescription) {
    setSettings(nullptr);
    // Articles 1 to 3 bring their own address, article 4 has only the ids to build one from, and
    // article 5 has no address and no category, so it is left out. That makes the 4 items counted
    // below.
    setArticles(Json::array({
        Json{{"item_id", 1}, {"article_url", "article/40374/10/1"}, {"item_title", "Harbour lights"},
             {"item_description", "<p>Boats &amp; <b>ferries</b> &lt;3 caf&#233; & more</p>"}, {"section", "Sea"}},
        Json{{"item_id", 2}, {"article_url", "article/40374/10/2"}, {"item_title", "Empty"}, {"item_description", ""}},
        Json{{"item_id", 3}, {"article_url", "article/40374/10/3"}, {"item_title", "Null"}, {"item_description", nullptr}},
        Json{{"item_id", 4}, {"category_id", 10}, {"item_title", "Its article page"}},
        Json{{"item_id", 5}, {"item_title", "Nothing to open"}},
    }));
    ZLOnDeviceSearchIndexer::generateArticleIndexing();
    // Article runs are followed by this call before the index is read, since their work may still
    // be pending. The book and custom content runs further down are checked without it.
    ZLOnDeviceSearchIndexer::finishPendingIndexing();

    EXPECT_EQ(index().count(B), 4u);
    // Article 4 has no article_url, so its identifier is put together from N, category_id 10 and
    // item_id 4.
    EXPECT_TRUE(index().itemWithIdentifier(D + "article/" + N + "/10/4"));
    const auto first = index().itemWithIdentifier(D + "article/40374/10/1");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title, "Harbour lights");
    EXPECT_EQ(first->contentType, "article");
    EXPECT_EQ(first->domainIdentifier, B);
    // Tags are dropped, named and numeric entities are decoded, and the bare ampersand stays. The
    // less-than sign that comes from an entity must survive: stripping tags after decoding could
    // swallow the text that follows it.
    EXPECT_EQ(first->contentDescription, "Boats & ferries <3 café & more");
    EXPECT_TRUE(first->keywords.empty());
    // An empty and a null description both leave the optional unset instead of holding an empty
    // string.
    for (const char* id : {"article/40374/10/2", "article/40374/10/3"}) {
        const auto item = index().itemWithIdentifier(D + id);
        ASSERT_TRUE(item) << id;
        EXPECT_FALSE(item->contentDescription) << id;
    }
}

TEST_F(SearchIndexerTest, MappingsNameTheTitleDescriptionAndKeywordsOfEachKind) {
    // The mapping for customContent names keywords only, so the title of that kind still has to
    // come from its default field.
    setSettings(Json{
        {"article", {{"title", "headline"}, {"description", "summary"}, {"keywords", {"section", "missing", "empty", "author"}}}},
        {"book", {{"title", "label"}, {"description", "note"}, {"keywords", {"owner_id"}}}},
        {"customContent", {{"keywords", {"kind"}}}},
    });
    // Both headline and item_title are present, so the test can tell that the mapped field wins
    // over the default one.
    setArticles(Json::array({Json{{"article_url", "a/1"}, {"headline", "Mapped title"}, {"item_title", "Unmapped"},
                                  {"summary", "Mapped <i>summary</i>"}, {"section", "Sea"}, {"empty", nullptr},
                                  {"author", 7}}}));
    ZLOnDeviceSearchIndexer::generateArticleIndexing();
    ZLOnDeviceSearchIndexer::finishPendingIndexing();
    const auto article = index().itemWithIdentifier(D + "a/1");
    ASSERT_TRUE(article);
    EXPECT_EQ(article->title, "Mapped title");
    EXPECT_EQ(article->contentDescription, "Mapped summary");
    // The keywords follow the order of the mapping: section gives "Sea", missing is not in the
    // record, empty is null, and the number 7 of author becomes text. Two of the four names are
    // left.
    EXPECT_EQ(article->keywords, (std::vector<std::string>{"Sea", "7"}));

    // The item is checked as returned, without going through the index. The %20 in the label must
    // come out as a space in the title.
    const auto book = ZLOnDeviceSearchIndexer::createSearchableBook(
        Json{{"book_name", "Summer%20reading"}, {"owner_id", "u1"}, {"label", "Summer%20reading"}, {"note", nullptr}});
    ASSERT_TRUE(book);
    EXPECT_EQ(book->title, "Summer reading");
    EXPECT_FALSE(book->contentDescription);
    EXPECT_EQ(book->keywords, std::vector<std::string>{"u1"});

    // Here parent_id and entity_id are numbers, while the other tests pass them as strings.
    const auto entity = ZLOnDeviceSearchIndexer::createSearchableCustomContent(
        Json{{"name", "Note"}, {"kind", "memo"}, {"parent_id", 5}, {"entity_id", 6}, {"bitlyId", "bx"},
             {"customize_content", {{"article_tmpl", "note.html"}}}});
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->title, "Note");
    EXPECT_EQ(entity->keywords, std::vector<std::string>{"memo"});
}

TEST_F(SearchIndexerTest, IdentifiersPerKindAndEachKindReindexedApart) {
    setSettings(nullptr);
    setArticles(Json::array({Json{{"article_url", "article/40374/10/1"}, {"item_title", "Harbour"}}}));
    // The keys k1 and k2 play no part in the identifiers, which are made from owner_id and
    // book_name.
    const Json books = {{"k1", {{"book_name", "Trips"}, {"owner_id", "u1"}, {"name", "Trips"}}},
                        {"k2", {{"book_name", "Food"}, {"owner_id", "u1"}, {"name", "Food"}}}};
    const Json custom = {
        {"e1", {{"name", "Harbour memo"}, {"parent_id", "5"}, {"entity_id", "6"}, {"bitlyId", "bx1"},
                {"customize_content", {{"article_tmpl", "note.html"}}}}},
        {"e2", {{"name", "No content"}, {"parent_id", "5"}, {"entity_id", "7"}, {"customize_content", nullptr}}},
    };
    ZLOnDeviceSearchIndexer::generateArticleIndexing();
    ZLOnDeviceSearchIndexer::finishPendingIndexing();
    ZLOnDeviceSearchIndexer::generateBookIndexing(books);
    ZLOnDeviceSearchIndexer::generateCustomContentIndexing(custom);

    EXPECT_TRUE(index().itemWithIdentifier(D + "article/40374/10/1"));
    const auto book = index().itemWithIdentifier(D + "books/" + N + "/u1/Trips");
    ASSERT_TRUE(book);
    EXPECT_EQ(book->domainIdentifier, B + "book");
    EXPECT_EQ(book->contentType, "book");
    // The template and the bitlyId go into the query, so two entities under the same parent and
    // entity id can still have different identifiers.
    const auto entity = index().itemWithIdentifier(D + "article/" + N + "/5/6?tmpl=note.html&customContentId=bx1");
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->domainIdentifier, B + "content");
    EXPECT_EQ(entity->contentType, "customContent");
    EXPECT_EQ(index().count(B + "content"), 1u);  // the entity without customize_content is left out

    // Re-indexing one kind replaces its own items only.
    setArticles(Json::array());
    ZLOnDeviceSearchIndexer::generateArticleIndexing();
    ZLOnDeviceSearchIndexer::finishPendingIndexing();
    // B is also the beginning of the two other domains. Counting 0 here while 2 books remain shows
    // that a domain is matched as a whole and not as a prefix.
    EXPECT_EQ(index().count(B), 0u);
    EXPECT_EQ(index().count(B + "book"), 2u);
    EXPECT_EQ(index().count(B + "content"), 1u);
    // An empty object is a valid run that clears the book domain and adds nothing.
    ZLOnDeviceSearchIndexer::generateBookIndexing(Json::object());
    EXPECT_EQ(index().count(B + "book"), 0u);
    EXPECT_EQ(index().count(B + "content"), 1u);
    // A search finds what is left, by its words.
    const auto matches = index().search("harbour");
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].contentType, "customContent");
}

TEST_F(SearchIndexerTest, SingleChangesAddReplaceAndRemoveExactlyTheirItem) {
    setSettings(nullptr);
    const Json entity = {{"name", "Memo"}, {"parent_id", "5"}, {"entity_id", "6"}, {"bitlyId", "bx1"},
                         {"customize_content", {{"article_tmpl", "note.html"}}}};
    // Differs from the first entity in name and bitlyId. Parent and entity ids are equal, so only
    // customContentId keeps the two identifiers apart.
    const Json other = {{"name", "Other"}, {"parent_id", "5"}, {"entity_id", "6"}, {"bitlyId", "bx2"},
                        {"customize_content", {{"article_tmpl", "note.html"}}}};
    ZLOnDeviceSearchIndexer::indexCustomContent(entity);
    ZLOnDeviceSearchIndexer::indexCustomContent(other);
    ZLOnDeviceSearchIndexer::indexBook({{"book_name", "Trips"}, {"owner_id", "u1"}, {"name", "Trips"}});
    // Same book_name and owner_id as the line before, hence the same identifier: the item is
    // replaced, and its title is taken from the new name.
    ZLOnDeviceSearchIndexer::indexBook({{"book_name", "Trips"}, {"owner_id", "u1"}, {"name", "Trips again"}});
    EXPECT_EQ(index().count(B + "book"), 1u);
    EXPECT_EQ(index().itemWithIdentifier(D + "books/" + N + "/u1/Trips")->title, "Trips again");

    // The server's answer to a deletion carries the bitlyId the identifier was made with.
    ZLOnDeviceSearchIndexer::deleteCustomContentIndex(entity);
    EXPECT_FALSE(index().itemWithIdentifier(D + "article/" + N + "/5/6?tmpl=note.html&customContentId=bx1"));
    EXPECT_TRUE(index().itemWithIdentifier(D + "article/" + N + "/5/6?tmpl=note.html&customContentId=bx2"));
    // The book name comes first here, although the owner precedes it in the identifier.
    ZLOnDeviceSearchIndexer::deleteBookIndex("Trips", "u1");
    EXPECT_EQ(index().count(B + "book"), 0u);
}

TEST_F(SearchIndexerTest, APickedResultIsHandedOnWithItsEvent) {
    platform::LogCapture log;
    // The path gives category and article, as 10 and 101 in the first case, and customContentId
    // gives the bitlyId. The %20 in the book name is decoded for the event, and an address under
    // categories is refused.
    const struct {
        std::string identifier;
        bool opens;
        Json event;  // the keys the opened event must carry
    } cases[] = {
        {D + "article/" + N + "/10/101", true, {{"ZelvoEventCategoryId", "10"}, {"ZelvoEventArticleId", "101"}}},
        {D + "article/" + N + "/5/6?tmpl=note.html&customContentId=bx1", true,
         {{"ZelvoEventCategoryId", "5"}, {"ZelvoEventArticleId", "6"}, {"ZelvoEventBitlyID", "bx1"}}},
        {D + "books/" + N + "/u1/Summer%20reading", true, {{"ZelvoEventBookName", "Summer reading"}}},
        {D + "categories/" + N, false, nullptr},
    };
    size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        EXPECT_EQ(ZLOnDeviceSearchIndexer::handleUserActivity(ZLOnDeviceSearchIndexer::userActivityForIdentifier(c.identifier)),
                  c.opens);
        if (!c.opens) continue;
        // One more event is expected for each case that opens, so the exact size shows a missing
        // event as well as one sent twice by then.
        const auto events = openedEvents(++sent);
        ASSERT_EQ(events.size(), sent);
        EXPECT_EQ(events.back().first, "ZelvoSpotLightItemDisplayed");
        // Only the listed keys are compared, so the event may carry further ones.
        for (const auto& [key, value] : c.event.items()) EXPECT_EQ(events.back().second[key], value) << key;
        EXPECT_TRUE(events.back().second.contains(kStartTime));
        // Without a bitlyId in the identifier the key has to be absent, not merely empty.
        if (!c.event.contains("ZelvoEventBitlyID")) {
            EXPECT_FALSE(events.back().second.contains("ZelvoEventBitlyID"));
        }
    }
    EXPECT_TRUE(log.contains("SpotLight item opened=" + D + "books/"));
    // Activities without an identifier open nothing.
    EXPECT_FALSE(ZLOnDeviceSearchIndexer::handleUserActivity(Json{{"activityType", "x"}}));
    // An array has no keys to look up, so it must be refused before a field is read from it.
    EXPECT_FALSE(ZLOnDeviceSearchIndexer::handleUserActivity(Json::array()));
}

TEST_F(SearchIndexerTest, TheLaunchsResultIsOpenedOnceAndTheLaunchOptionsCleared) {
    auto& app = ZVUtilities::getAppDelegate();
    const std::string id = D + "books/" + N + "/u1/Trips";
    // Puts the picked result where a launch caused by it would leave it, under the platform's user
    // activity key.
    app.setLaunchOptions(Json{{platform::kLaunchOptionsUserActivityKey, ZLOnDeviceSearchIndexer::userActivityForIdentifier(id)}});
    ZLOnDeviceSearchIndexer::pushSelectedSpotLightItem();
    EXPECT_EQ(openedEvents(1).size(), 1u);
    // The options are reset to an empty object, not to null. This is what leaves the second call
    // below with nothing to open.
    EXPECT_EQ(app.launchOptions(), Json::object());
    ZLOnDeviceSearchIndexer::pushSelectedSpotLightItem();
    // Draining gives a wrongly repeated event the chance to arrive before the count is checked.
    loop->drain();
    EXPECT_EQ(sender.takenCustomEvents().size(), 1u);
}

}  // namespace
