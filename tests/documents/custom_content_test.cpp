// Custom content against the sample server: lists answer from the store (also offline), writes
// go to the entity's route with the page's data and reach the store only from a confirmed answer,
// one-entity refreshes merge or remove that entity, full fetches replace the store only from a
// list, ids that would change a server path send nothing, and each write is one event.

#include "support/UserContentFixture.h"

#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVAppSettingsManager.h"
#include "documents/ZLCustomContentManager.h"
#include "documents/ZLUserContentIndex.h"
#include "screens/ZVArticleViewController.h"

using platform::Json;

namespace {

// A boolean false, unlike the text "0" in the refusal below, so the two refusals cannot be
// mistaken for each other in a comparison.
const Json kOfflineRefusal = {{"success", false}};
// A command that would change a server path is refused in the failure words.
const Json kRefusedCommand = {{"success", "0"},
                              {"reason", "The page's command: it names no single item the reader may ask for, or carries more than the "
                                         "reader takes."}};

class CustomContentTest : public usercontenttest::UserContentTest {
protected:
    CustomContentTest() : UserContentTest("ZelvoPresentation", "customContent", "/customContent/") {}

    void SetUp() override {
        UserContentTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // What the page answers when a command names "deck" as its dataProvider. It includes
        // customize_content, which makes a created entity one with content for the index.
        page->setScriptAnswer("oTmpl.deck()", R"({"name":"Deck","customize_content":{"article_tmpl":"story.html"}})");
        // What reaches the search index.
        ZLUserContentIndexOperations index;
        // The index is replaced by functions that note the call and the entity's bitlyId, as in
        // "index:" plus the id. The tests compare this list instead of asking a real index.
        index.indexCustomContent = [this](const Json& entity) { indexed.push_back("index:" + platform::textForKey(entity, "bitlyId")); };
        index.deleteCustomContentIndex = [this](const Json& entity) { indexed.push_back("delete:" + platform::textForKey(entity, "bitlyId")); };
        index.generateCustomContentIndexing = [this] { indexed.push_back("all"); };
        ZLUserContentIndex::install(index);
    }

    static ZLCustomContentManager& custom() { return ZLCustomContentManager::sharedManager(); }

    // Hides the base method and adds the "customContent/" part. The qualified call keeps it from
    // calling itself.
    Json ask(const std::string& command) { return UserContentTest::ask("customContent/" + command); }
    // An entity of article `entityId` created through a page; answers its bitlyId.
    std::string create(const std::string& entityId) {
        // The request and the event of this creation stay recorded. Tests that count requests
        // afterwards have to clear them first.
        const Json answer = ask("create?dataProvider=deck&entityType=article&entityId=" + entityId);
        EXPECT_EQ(answer["success"], 1);
        // The server assigns the bitlyId, so it can only be read from the answer. It is also the
        // key of the entity in the store.
        return platform::textForKey(answer["data"][0], "bitlyId");
    }

    std::vector<std::string> indexed;
};

TEST_F(CustomContentTest, CreateAndUpdateGoToTheirRoutesAndTheStoreFollowsTheAnswer) {
    EXPECT_EQ(ask("list?x=1"), Json::array()) << "an empty store lists nothing";
    const std::string bitly = create("5001");
    auto sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    // A create has no bitlyId yet, so its route ends in the article's id. The update below uses
    // the same route with the bitlyId at its end.
    EXPECT_EQ(sent[0].path, "/6.0/customContent/article/40374/5001");
    const auto body = platform::parseJson(sent[0].body);
    ASSERT_TRUE(body);
    // The page's own data and the fields added for the server travel in one flat object.
    EXPECT_EQ((*body)["name"], "Deck");
    EXPECT_EQ((*body)["action"], "POST");
    EXPECT_EQ((*body)["ownBy"], "0");
    EXPECT_EQ((*body)["owner_id"], UIDevice::deviceUniqueIdentifier());
    EXPECT_EQ(storeFile()[bitly]["entity_id"], "5001");
    EXPECT_EQ(indexed, std::vector<std::string>{"index:" + bitly}) << "a new entity with content is indexed";

    server->clearRequests();
    // A changed name makes the update visible in the store, since the entity keeps its key.
    page->setScriptAnswer("oTmpl.deck()", R"({"name":"Deck two"})");
    ask("update?dataProvider=deck&entityType=article&entityId=5001&bitlyId=" + bitly);
    EXPECT_EQ(requests().at(0).path, "/6.0/customContent/article/40374/" + bitly);
    EXPECT_EQ(storeFile()[bitly]["name"], "Deck two");
    // The count is still the one from the creation, so the update added no call.
    EXPECT_EQ(indexed.size(), 1u) << "an update leaves the index to the next full indexing";

    // Filtering goes by the article's id and answers a list, which is empty when nothing in the
    // store belongs to that article.
    EXPECT_EQ(ask("list?entityId=5001"), Json::array({storeFile()[bitly]}));
    EXPECT_EQ(ask("list?entityId=9999"), Json::array());

    // The article screen opened for the entity reads its content.
    auto article = std::make_shared<ZVArticleViewController>();
    // The screen learns which entity to show from customContentId in its address, which holds the
    // bitlyId and not the article's id.
    article->setWebRequest(platform::UrlRequest(platform::Url(server->domainURL() + "article/40374/101/5001?customContentId=" + bitly)));
    const auto content = article->getCustomContent();
    ASSERT_TRUE(content);
    EXPECT_EQ(platform::parseJson(*content), storeFile()[bitly]);

    server->clearRequests();
    EXPECT_EQ(ask("delete?entityType=article&bitlyId=" + bitly)["success"], 1);
    EXPECT_EQ(requests().at(0).method, "DELETE");
    EXPECT_EQ(storeFile(), Json::object());

    // Events may arrive after the command's answer, so all three are awaited before their names
    // and order are compared.
    ASSERT_TRUE(loop->runUntil([&] { return omniture->events().size() >= 3; }, 10));
    std::vector<std::string> names;
    for (const auto& [name, params] : omniture->events()) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"ZelvoPresentationCreate", "ZelvoPresentationEdit", "ZelvoPresentationDelete"}));
    EXPECT_EQ(omniture->events()[0].second["ZelvoEventBitlyID"], bitly);
    EXPECT_FALSE(omniture->events()[0].second.contains("EventType"));
}

TEST_F(CustomContentTest, OfflineListsAnswerFromTheStoreAndWritesAreRefusedAtOnce) {
    const std::string bitly = create("5002");
    // Drops the request of the creation, so the check for none below speaks of the offline
    // commands alone.
    server->clearRequests();
    ZVUtilities::getAppDelegate().setIsReachable(false);
    // refresh=true asks for a fetch, but offline the page still gets the stored record and no
    // error.
    EXPECT_EQ(ask("list?refresh=true").size(), 1u);
    EXPECT_EQ(ask("list?refresh=true&entityId=5002").size(), 1u);
    // The update and the delete name an entity that exists, so being offline is the only reason
    // left to refuse them.
    for (const std::string& command : std::vector<std::string>{"create?entityId=5001", "update?entityId=5001&bitlyId=" + bitly, "delete?bitlyId=" + bitly})
        EXPECT_EQ(ask(command), kOfflineRefusal) << command;
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(storeFile().contains(bitly));
}

TEST_F(CustomContentTest, IdsThatWouldChangeTheRouteSendNothing) {
    // Three kinds of command are refused alike: ids that unescape to a path or query character
    // such as "/", "?" or "#", the parent step ".." plain or escaped, and commands without the id
    // they need. The last entry shows that the entity type is checked as well as the ids.
    for (const char* command : {"create?entityId=a%2Fb", "create?entityId=..", "create?entityId=%2E%2E", "create?x=1",
                                "update?entityId=1&bitlyId=a%3Fb", "delete?bitlyId=a%23b", "delete?x=1",
                                "create?entityId=1&entityType=a%5Cb"})
        EXPECT_EQ(ask(command), kRefusedCommand) << command;
    EXPECT_TRUE(requests().empty());
}

TEST_F(CustomContentTest, RefreshesMergeOrRemoveAndFailedAnswersLeaveTheStore) {
    const std::string first = create("5001");
    const std::string second = create("5002");
    // A refresh without an entity goes to this route, and one that names an entity goes to the
    // longer route below. An empty list means something different on each: on the first the whole
    // store goes, on the second that entity alone.
    const std::string fullRoute = "/6.0/customContent/getContent/40374";
    const std::string oneRoute = "/6.0/customContent/getContent/40374/article/5002";
    const Json before = storeFile();
    // The answer must pass several checks: the status, the success value, and data that is present
    // and a list. Each row breaks a different one or leaves the body out, and the two stored
    // entities must survive it.
    const struct {
        const char* what;
        sampleserver::RouteKnob knob;
    } failures[] = {
        {"500", {.method = "POST", .path = fullRoute, .status = 500}},
        {"success \"0\"", {.method = "POST", .path = fullRoute, .body = R"({"success":"0","data":[]})"}},
        {"no data", {.method = "POST", .path = fullRoute, .body = R"({"success":1})"}},
        {"data that is no list", {.method = "POST", .path = fullRoute, .body = R"({"success":1,"data":{}})"}},
        {"an empty body", {.method = "POST", .path = fullRoute, .body = ""}},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        server->addRouteKnob(f.knob);
        EXPECT_EQ(ask("list?refresh=true").size(), 2u) << "the page gets the stored records";
        // Taken away before the next round, so that each failure is tried on its own.
        server->clearRouteKnobs();
        EXPECT_EQ(storeFile(), before);
    }
    // One entity that the server no longer lists goes from the store.
    server->addRouteKnob({.method = "POST", .path = oneRoute, .body = R"({"success":1,"data":[]})", .times = 1});
    // The server's answer lists nothing, and the command names one entity. So only 5002 leaves the
    // store, while 5001 stays.
    EXPECT_EQ(ask("list?refresh=true&entityId=5002&entityType=article"), Json::array());
    EXPECT_FALSE(storeFile().contains(second));
    EXPECT_TRUE(storeFile().contains(first));
    // A full fetch that lists nothing empties the store and its file.
    server->addRouteKnob({.method = "POST", .path = fullRoute, .body = R"({"success":1,"data":[]})"});
    EXPECT_EQ(ask("list?refresh=true"), Json::array());
    EXPECT_EQ(storeFile(), Json(""));
}

TEST_F(CustomContentTest, TheFetchForOpeningAnswersOnTheMainThreadAndPollingNeedsMoreThanHalfASecond) {
    const std::string bitly = create("5003");
    // Blanks the stored text and reloads, so the manager no longer holds the entity. Finding it
    // again below then proves that it came from the server.
    ZVCache::sharedCache().storeStringOfTypeForPath("", 0, std::string("customContent"));
    custom().initContentDictionary();
    // The outer optional says that the callback has run, the inner one whether it brought a store.
    std::optional<std::optional<Json>> got;
    bool onMain = false;
    custom().getSyncrounsCustomContentFromServer([&](std::optional<Json> store, std::optional<ZVFailure>) {
        onMain = platform::MainLoop::main().isMainThread();
        got = std::move(store);
    });
    ASSERT_TRUE(loop->runUntil([&] { return got.has_value(); }, 10));
    EXPECT_TRUE(onMain);
    ASSERT_TRUE(got->has_value());
    EXPECT_TRUE((**got).contains(bitly));
    // This fetch has a route of its own, with "article" before the number, unlike the refresh of
    // the lists.
    EXPECT_EQ(requests().back().path, "/6.0/customContent/getContent/article/40374");
    // The entity is also found through the manager, so the fetch filled its store and did not just
    // hand the data to the callback.
    EXPECT_TRUE(custom().getCustomContentFromDataSourceForId(bitly));

    for (const auto& [interval, polls] : std::vector<std::pair<double, bool>>{{0, false}, {0.5, false}, {0.6, true}}) {
        // Reset first, so that the manager made by the custom() call below starts under the
        // interval of this round.
        ZLCustomContentManager::resetSharedManagerForTesting();
        ZVAppSettingsManager::sharedInstance().setAppSettingsDict(Json{{"polling", {{"intervals", {{"customContent", interval}}}}}});
        EXPECT_EQ(custom().pollMgr() != nullptr, polls) << interval;
    }
    server->clearRequests();
    // The manager of the last round polls every 0.6 seconds, so 0.61 is just past its first turn.
    // The request itself is real and is awaited below.
    loop->advance(0.61);
    ASSERT_TRUE(loop->runUntil([&] { return !requests().empty(); }, 10));
    EXPECT_EQ(requests()[0].path, "/6.0/customContent/getContent/40374");
    // Drops the polling manager so that it does not reach into the tests that follow.
    ZLCustomContentManager::resetSharedManagerForTesting();
}

}  // namespace
