// Books against the sample server: reads answer from the store also offline; every change reaches
// the store only from the server's confirmed answer, with the body the server expects; answers
// that are no confirmation, names that would change a server path and changes asked offline leave
// the store and its file as they were; full fetches replace the store only from a list; polling
// runs in virtual time; every confirmed change is one event of the right name.

#include "support/UserContentFixture.h"

#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVLocalizedString.h"
#include "documents/ZLBookManager.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/AlertView.h"

using platform::Json;

namespace {

// A change command is answered with one of these two objects. They are compared whole, so an
// answer with a further key would fail too.
const Json kTrue = {{"result", true}};
const Json kFalse = {{"result", false}};

// Builds an item from its id alone: "5001" gives the title "t5001" in category "101". The same
// builder fills the list on screen and the expected request bodies, so a body matches only when
// the item was sent with these three fields unchanged.
Json article(const std::string& id) { return Json{{"item_id", id}, {"category_id", "101"}, {"item_title", "t" + id}}; }

class BooksTest : public usercontenttest::UserContentTest {
protected:
    BooksTest() : UserContentTest("ZelvoBook", "book", "/books/") {}

    void SetUp() override {
        UserContentTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function. Without this check the
        // lines below would go on with a half-built fixture.
        ASSERT_FALSE(HasFatalFailure());
        // The list on screen is where added items are looked up first.
        screen->setArticlesDataSource(Json::array({article("5001"), article("5002"), article("5003")}));
        owner = UIDevice::deviceUniqueIdentifier();
    }

    // Looked up at each call and not kept in a field, because the polling test resets the shared
    // manager between its rounds.
    static ZLBookManager& books() { return ZLBookManager::sharedManager(); }

    // Hides the base method of the same name and puts the "books/" part in front. The base call
    // has to stay qualified, or this method would call itself without end.
    Json ask(const std::string& command) { return UserContentTest::ask("books/" + command); }
    void writeStore(const Json& store) const {
        // The file is written first and then loaded by the manager. In the other order the
        // manager's dictionary would still hold the earlier books while the file held the new
        // ones.
        writeStoreFile(store);
        books().initContentDictionary();
    }
    // Expects a record with a book_content list. The ids come back in list order, so comparing
    // them with a vector checks the order of the items as well as which ones are there.
    static std::vector<std::string> idsOf(const Json& record) {
        std::vector<std::string> ids;
        for (const Json& item : record["book_content"]) ids.push_back(platform::textForKey(item, "item_id"));
        return ids;
    }
    // The route of the owner's whole list. One book's route is this path plus "/" and its name,
    // and a rename adds "/rename" to that.
    std::string listPath() const { return "/6.0/books/40374/" + owner; }
    // A book of three items made on the server and in the store.
    void makeBook(const std::string& name = "Reading") {
        // The ASSERT lines only leave this helper, not the test that called it. Callers therefore
        // wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(ask("add?name=" + name + "&items=5001,5002,5003"), kTrue);
        ASSERT_EQ(idsOf(books().contentDictionary()[name]), (std::vector<std::string>{"5001", "5002", "5003"}));
        // Afterwards requests().at(0) is the first request of the test itself. The event of this
        // creation is not cleared, so tests that count events have to include it.
        server->clearRequests();
    }

    std::string owner;
};

TEST_F(BooksTest, ReadsAnswerFromTheStoreOnlineAndOffline) {
    // Both rounds run the same expectations, which shows that reachability has no influence on a
    // plain read.
    for (bool online : {true, false}) {
        SCOPED_TRACE(online ? "online" : "offline");
        ZVUtilities::getAppDelegate().setIsReachable(online);
        writeStore(Json::object());
        EXPECT_EQ(ask("getBooks"), Json::array());
        EXPECT_EQ(ask("getBookNames"), Json::array());
        // The second name is stored in its escaped form. The answers below give it back as
        // "B%20C", so names are neither unescaped nor escaped again on the way to the page.
        writeStore(Json{{"A", {{"book_name", "A"}, {"book_content", Json::array({article("1"), article("2")})}}},
                        {"B%20C", {{"book_name", "B%20C"}, {"book_content", Json::array({article("2")})}}}});
        // Built after writeStore because the expected rows copy records out of the manager's
        // dictionary. getItems answers a list holding the one named book, or an empty list for an
        // unknown or absent name. With itemId, getBookNames keeps the books that hold the item: 2
        // is in both, 1 only in A, 9 in neither.
        const struct {
            std::string command;
            Json answer;
        } reads[] = {
            {"getBooks", Json::array({books().contentDictionary()["A"], books().contentDictionary()["B%20C"]})},
            {"getItems?name=B%20C", Json::array({books().contentDictionary()["B%20C"]})},
            {"getItems?name=Missing", Json::array()},
            {"getItems", Json::array()},
            {"getBookNames", Json::array({"A", "B%20C"})},
            {"getBookNames?itemId=2", Json::array({"A", "B%20C"})},
            {"getBookNames?itemId=1", Json::array({"A"})},
            {"getBookNames?itemId=9", Json::array()},
        };
        for (const auto& read : reads) EXPECT_EQ(ask(read.command), read.answer) << read.command;
    }
    // Nothing clears the requests between the rounds, so this covers the online and the offline
    // one.
    EXPECT_TRUE(requests().empty()) << "reads without refresh ask no server";
}

TEST_F(BooksTest, AddCreatesABookWithABareListAndAChangeSendsItsContentWithTheBitlyId) {
    // 4242 is not in the list set as the screen's data source, which holds 5001 to 5003. The
    // command still succeeds and sends 5002 alone.
    ASSERT_EQ(ask("add?name=Reading&items=5002,4242"), kTrue) << "an id that finds no item is skipped";
    auto sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].path, listPath() + "/Reading");
    EXPECT_EQ(sent[0].query, "modDevid=" + owner + "&ownBy=0");
    EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
    EXPECT_EQ(platform::parseJson(sent[0].body), Json::array({article("5002")})) << "a new book: the bare list";
    // A copy, taken before the second add changes the book. Its bitlyId is compared with the next
    // body, and its bookid with the second event.
    const Json created = books().contentDictionary()["Reading"];
    EXPECT_EQ(idsOf(created), std::vector<std::string>{"5002"});
    EXPECT_EQ(storeFile()["Reading"], created) << "the store's file follows";

    server->clearRequests();
    // The book already holds 5002, so of the two ids only 5001 is new. It goes behind the held
    // item, which gives 5002, 5001 and not the order of the command.
    ASSERT_EQ(ask("add?name=Reading&items=5001,5002"), kTrue);
    sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    const auto body = platform::parseJson(sent[0].body);
    // Checks both that the body parsed and that it is an object before the lines below look up
    // keys in it. A bare list, as sent for the new book, would stop here.
    ASSERT_TRUE(body && body->is_object()) << sent[0].body;
    EXPECT_EQ((*body)["bitlyId"], created["bitlyId"]);
    EXPECT_EQ((*body)["content"], Json::array({article("5002"), article("5001")})) << "held items are not added twice";
    EXPECT_EQ(idsOf(storeFile()["Reading"]), (std::vector<std::string>{"5002", "5001"}));

    // The same command raises two different events: creating the book is an Add event without an
    // operation, while adding to an existing book is an Update event whose operation is "Add".
    const auto raised = events(2);
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[0].first, "ZelvoBookAdd");
    EXPECT_FALSE(raised[0].second.contains("ZelvoEventOperation"));
    // The event carries the ids as the page asked for them, including 4242, which found no item
    // and was not sent.
    EXPECT_EQ(raised[0].second["ZelvoEventItemIds"], "5002,4242");
    EXPECT_EQ(raised[1].first, "ZelvoBookUpdate");
    EXPECT_EQ(raised[1].second["ZelvoEventOperation"], "Add");
    EXPECT_EQ(raised[1].second["ZelvoEventBookID"], created["bookid"]);
}

TEST_F(BooksTest, PageFunctionsAddExtendedAttributesAndOneMoreEntry) {
    // The names in the command's getExtendedParams and dataProvider become calls on the page's
    // oTmpl object, so "extra" is answered by the script "oTmpl.extra()".
    page->setScriptAnswer("oTmpl.extra()", R"({"colour":"blue"})");
    page->setScriptAnswer("oTmpl.slide()", R"({"kind":"slide","text":"Opening"})");
    page->setScriptAnswer("oTmpl.nothing()", "no json");
    ASSERT_EQ(ask("add?name=Deck&items=5001&getExtendedParams=extra&dataProvider=slide"), kTrue);
    const auto body = platform::parseJson(requests().at(0).body);
    ASSERT_TRUE(body);
    // With extended attributes even a new book is sent as an object instead of the bare list. The
    // whole body is compared, so it also must not carry a bitlyId. The provider's entry follows
    // the items found by id.
    EXPECT_EQ(*body, (Json{{"content", Json::array({article("5001"), Json{{"kind", "slide"}, {"text", "Opening"}}})},
                           {"extended_attributes", {{"colour", "blue"}}}}));
    server->clearRequests();
    ASSERT_EQ(ask("add?name=Deck2&dataProvider=nothing"), kTrue) << "a page answer that is no JSON adds nothing";
    // No items were named and the provider gave nothing usable, yet the book is still created,
    // with an empty list as its body.
    EXPECT_EQ(platform::parseJson(requests().at(0).body), Json::array());
}

TEST_F(BooksTest, ReorderKeepsUnnamedItemsRemoveDeletesThemAndRenameMovesTheBook) {
    ASSERT_NO_FATAL_FAILURE(makeBook());
    // A reorder must not delete what it does not name.
    ASSERT_EQ(ask("changeOrder?name=Reading&items=5003,4242"), kTrue);
    // Named items come first in the order asked, then the rest in their former order: from 5001,
    // 5002, 5003 the command's 5003 moves to the front and 5001, 5002 follow. The id 4242 is not
    // in the book and is passed over.
    EXPECT_EQ(idsOf(books().contentDictionary()["Reading"]), (std::vector<std::string>{"5003", "5001", "5002"}));
    const auto order = platform::parseJson(requests().at(0).body);
    ASSERT_TRUE(order);
    EXPECT_TRUE(order->contains("bitlyId"));

    ASSERT_EQ(ask("removeItems?name=Reading&items=5001"), kTrue);
    EXPECT_EQ(idsOf(storeFile()["Reading"]), (std::vector<std::string>{"5003", "5002"}));

    server->clearRequests();
    ASSERT_EQ(ask("rename?name=Reading&newName=Later"), kTrue);
    EXPECT_EQ(requests().at(0).path, listPath() + "/Reading/rename");
    EXPECT_EQ(platform::parseJson(requests().at(0).body)->at("name"), "Later");
    // The store is keyed by name, so a rename has to drop the old key as well as write the new
    // one. The items and their order move along unchanged.
    EXPECT_FALSE(books().contentDictionary().contains("Reading"));
    EXPECT_EQ(idsOf(storeFile()["Later"]), (std::vector<std::string>{"5003", "5002"}));

    ASSERT_EQ(ask("delete?name=Later"), kTrue);
    // Taken from the back because the rename's request is still in the list.
    EXPECT_EQ(requests().back().method, "DELETE");
    EXPECT_EQ(storeFile(), Json::object());

    std::vector<std::string> names;
    // Joins each event's name with its operation. An event without one ends in a bare colon, so a
    // single comparison checks names, operations and order.
    for (const auto& [name, params] : events(5)) names.push_back(name + ":" + platform::textForKey(params, "ZelvoEventOperation"));
    // Five events for four commands, because the first comes from makeBook.
    EXPECT_EQ(names, (std::vector<std::string>{"ZelvoBookAdd:", "ZelvoBookUpdate:ReOrder", "ZelvoBookUpdate:Remove",
                                               "ZelvoBookRename:", "ZelvoBookDelete:"}));
    EXPECT_EQ(events(5)[3].second["ZelvoEventOldBookName"], "Reading");
}

TEST_F(BooksTest, RefusedChangesSendNothingAndLeaveTheStore) {
    ASSERT_NO_FATAL_FAILURE(makeBook());
    const Json before = storeFile();
    const char* refused[] = {
        "removeItems?name=Reading&items=4242",  // none of the items is in the book
        "removeItems?name=Reading",             // no ids
        "changeOrder?name=Reading&items=",      // no ids
        "rename?name=Missing&newName=X",        // not stored
        // names that would reach another route once unescaped
        "add?name=a%2Fb&items=5001", "add?name=..&items=5001", "add?name=%2E%2E&items=5001", "add?name=a%3Fb&items=5001",
        "add?name=a%23b&items=5001", "add?name=a%5Cb&items=5001", "delete?name=%2E%2E", "rename?name=Reading&newName=x%2Fy",
    };
    // makeBook cleared the requests, so the check after this loop covers all of these commands and
    // the one after it shows that none touched the file.
    for (const char* command : refused) EXPECT_EQ(ask(command), kFalse) << command;
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(storeFile(), before);

    // Offline every change is refused at once with the no-connection alert; reads still answer.
    ZVUtilities::getAppDelegate().setIsReachable(false);
    for (const char* command : {"add?name=New&items=5001", "delete?name=Reading", "unknownCommand?x=1"}) {
        // Clears earlier answers so that the comparison below sees this command's alone. Comparing
        // a whole vector also fails when the callback is called twice.
        page->clearHistory();
        send("books/" + std::string(command) + "&callback=cb");
        EXPECT_EQ(answers("cb"), std::vector<Json>{kFalse}) << command;
    }
    // Runs the work still queued on the main loop, so that the alert is up before it is looked
    // for.
    loop->drain();
    EXPECT_NE(platform::AlertView::visibleAlerts().size(), 0u) << "the no-connection alert";
    EXPECT_EQ(ask("getItems?name=Reading").size(), 1u);
    EXPECT_TRUE(requests().empty());
}

TEST_F(BooksTest, AServerThatRefusesTheConnectionIsOfflineForChanges) {
    ASSERT_NO_FATAL_FAILURE(makeBook());
    const Json before = storeFile();
    // The network is up, but nobody answers at the server's address.
    server->stop();
    for (const char* command : {"add?name=Reading&items=5001", "delete?name=Reading", "rename?name=Reading&newName=X"}) {
        SCOPED_TRACE(command);
        // Clears the alerts of the previous command. Otherwise the count of exactly one below
        // would fail from the second round on.
        platform::AlertView::resetForTesting();
        EXPECT_EQ(ask(command), kFalse);
        loop->drain();
        ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1u) << "the no-connection alert";
        EXPECT_EQ(platform::AlertView::visibleAlerts().front()->title(), ZVLocalizedString("ConnectionErrorTitle"));
        EXPECT_EQ(storeFile(), before);
    }
}

TEST_F(BooksTest, OnlyAConfirmedWriteChangesTheStore) {
    ASSERT_NO_FATAL_FAILURE(makeBook());
    const Json before = storeFile();
    const std::string route = listPath() + "/Reading";
    const struct {
        const char* what;
        sampleserver::RouteKnob knob;
    } answers[] = {
        {"an error status", {.method = "POST", .path = route, .status = 500}},
        {"success \"0\"", {.method = "POST", .path = route, .body = R"({"success":"0","book_name":"Reading"})"}},
        {"an empty body", {.method = "POST", .path = route, .body = ""}},
        {"an HTML page", {.method = "POST", .path = route, .body = "<html>oops</html>", .contentType = "text/html"}},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.what);
        server->addRouteKnob(a.knob);
        // Taken as confirmed, this order would turn 5001, 5002, 5003 into 5002, 5001, 5003, so a
        // wrongly accepted answer shows up in the file.
        EXPECT_EQ(ask("changeOrder?name=Reading&items=5002"), kFalse);
        // Removed in each round so that the next answer does not compete with this one on the same
        // route.
        server->clearRouteKnobs();
        EXPECT_EQ(storeFile(), before);
    }
    EXPECT_EQ(events(1).size(), 1u) << "only the book's creation was an event";
}

TEST_F(BooksTest, AFullFetchReplacesTheStoreOnlyFromAList) {
    ASSERT_NO_FATAL_FAILURE(makeBook());
    // "Old" exists in the local store only, while the server knows "Reading" alone. A fetch that
    // is accepted therefore shows itself by the loss of "Old".
    writeStore(Json{{"Old", {{"book_name", "Old"}}}, {"Reading", books().contentDictionary()["Reading"]}});
    const Json before = storeFile();
    const struct {
        const char* what;
        sampleserver::RouteKnob knob;
    } failures[] = {
        {"500", {.method = "GET", .path = listPath(), .status = 500, .body = "[]"}},
        {"HTML", {.method = "GET", .path = listPath(), .body = "<html></html>", .contentType = "text/html"}},
        {"an object", {.method = "GET", .path = listPath(), .body = "{}"}},
        {"an empty body", {.method = "GET", .path = listPath(), .body = ""}},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        server->addRouteKnob(f.knob);
        const Json answer = ask("getBooks?refresh=true");
        server->clearRouteKnobs();
        EXPECT_EQ(storeFile(), before);
        // Two books means that the answer still includes "Old", so it came from the store and not
        // from the server.
        EXPECT_EQ(answer.size(), 2u) << "the page gets the stored books";
    }
    // The server's list is authoritative: the book it no longer lists goes.
    EXPECT_EQ(ask("getBooks?refresh=true").size(), 1u);
    EXPECT_FALSE(storeFile().contains("Old"));
    // An empty list empties the store and its file.
    server->addRouteKnob({.method = "GET", .path = listPath(), .body = "[]"});
    EXPECT_EQ(ask("getBooks?refresh=true"), Json::array());
    EXPECT_EQ(storeFile(), Json(""));
    EXPECT_TRUE(books().contentDictionary().empty());
}

TEST_F(BooksTest, PollingStartsAboveHalfASecondAndStopsWithTheForeground) {
    // The limit itself does not poll: 0.5 starts nothing and 0.6 does.
    for (const auto& [interval, polls] : std::vector<std::pair<double, bool>>{{0, false}, {0.5, false}, {0.6, true}}) {
        SCOPED_TRACE(interval);
        // The reset comes before the settings change, and books() is first called after both, so
        // each round's manager starts under that round's interval.
        ZLBookManager::resetSharedManagerForTesting();
        ZVAppSettingsManager::sharedInstance().setAppSettingsDict(Json{{"polling", {{"intervals", {{"book", interval}}}}}});
        server->clearRequests();
        EXPECT_EQ(books().pollMgr() != nullptr, polls);
        // Just short of the 0.6 second interval. The second step brings the clock to 0.61 and so
        // past it.
        loop->advance(0.59);
        // Waits for background work, so that a request started too early would be recorded before
        // the check for none.
        platform::DispatchQueue::awaitGlobalWork(5);
        EXPECT_TRUE(requests().empty());
        loop->advance(0.02);
        if (polls) {
            // The clock is virtual but the request is real, so its arrival at the server has to be
            // waited for.
            ASSERT_TRUE(loop->runUntil([&] { return !requests().empty(); }, 10));
            EXPECT_EQ(requests()[0].path, listPath());
        }
    }
    // The last round left a manager that polls at 0.6 seconds. Stopping the timers drops its
    // polling object, and the foreground notification below brings one back.
    ZVUtilities::getAppDelegate().destroyAllTimers();
    EXPECT_EQ(books().pollMgr(), nullptr);
    platform::NotificationCenter::defaultCenter().post(kAppEnterForegroundNotification);
    EXPECT_NE(books().pollMgr(), nullptr);
    ZLBookManager::resetSharedManagerForTesting();
}

TEST_F(BooksTest, EventsNameTheirOperationAndMapThePageParameters) {
    // The ids may be a list of mixed types: "1" and the number 2 are joined to the text "1,2".
    const Json made = ZLBookManager::createBookAnalyticsDict(
        Json{{"ZelvoEventOperation", "View"}, {"ZelvoEventItemIds", Json::array({"1", 2})}, {"ZelvoEventBookName", "B"}});
    EXPECT_EQ(made["ZelvoEventItemIds"], "1,2");
    EXPECT_TRUE(made.contains(kStartTime));
    EXPECT_EQ(ZLBookManager::createBookAnalyticsDict(Json{{"ZelvoEventItemIds", ""}})["ZelvoEventItemIds"], "");

    // Update, Remove and ReOrder share one event name and are told apart by the operation sent,
    // where "Update" goes out as "Add". The other four have an event name of their own and drop
    // the operation, which the null stands for.
    const struct {
        const char* operation;
        const char* event;
        Json sentOperation;
    } table[] = {
        {"Update", "ZelvoBookUpdate", "Add"}, {"Remove", "ZelvoBookUpdate", "Remove"}, {"ReOrder", "ZelvoBookUpdate", "ReOrder"},
        {"Add", "ZelvoBookAdd", nullptr},     {"Rename", "ZelvoBookRename", nullptr},  {"Delete", "ZelvoBookDelete", nullptr},
        {"View", "ZelvoBookView", nullptr},
    };
    // The extra "row" key marks each event with the operation it was made from, since the sent
    // operation may be changed or gone.
    for (const auto& row : table) ZLBookManager::sendBookAnalytics(Json{{"ZelvoEventOperation", row.operation}, {"row", row.operation}});
    const auto sent = events(std::size(table));
    ASSERT_EQ(sent.size(), std::size(table));
    for (const auto& row : table) {
        // Finds the event by its mark, so the order of arrival does not matter.
        const auto found = std::find_if(sent.begin(), sent.end(), [&](const auto& e) { return e.second["row"] == row.operation; });
        ASSERT_NE(found, sent.end()) << row.operation;
        EXPECT_EQ(found->first, row.event) << row.operation;
        // A missing operation reads as null here and so equals the nullptr rows of the table.
        EXPECT_EQ(found->second.value("ZelvoEventOperation", Json()), row.sentOperation) << row.operation;
    }
}

TEST_F(BooksTest, ALinkedBookIsReadOffTheMainThreadAndHandedBackOnIt) {
    ASSERT_NO_FATAL_FAILURE(makeBook());
    // The outer optional tells whether the callback has run, the inner one whether it brought a
    // book. A single optional could not tell "no book" from "not answered yet".
    std::optional<std::optional<Json>> got;
    bool onMain = false;
    books().bookForUrl(server->domainURL() + "books/40374/" + owner + "/Reading",
                       [&](std::optional<Json> book, std::optional<ZVFailure> failure) {
                           onMain = platform::MainLoop::main().isMainThread();
                           EXPECT_FALSE(failure);
                           got = std::move(book);
                       });
    // Keeps the main loop running so that the callback can be delivered on it. The callback writes
    // to locals by reference, so the test must not leave before it has run.
    ASSERT_TRUE(loop->runUntil([&] { return got.has_value(); }, 10));
    EXPECT_TRUE(onMain);
    ASSERT_TRUE(got->has_value());
    EXPECT_EQ((**got)["book_name"], "Reading");

    // What failed is handed on with the missing book: a 404 says it is gone, nothing else does.
    std::optional<ZVFailure> failed;
    // Without this reset the next wait would end at once on the first book's answer.
    got.reset();
    books().bookForUrl(server->domainURL() + "books/40374/" + owner + "/Missing",
                       [&](std::optional<Json> book, std::optional<ZVFailure> failure) {
                           failed = failure;
                           got = book;
                       });
    ASSERT_TRUE(loop->runUntil([&] { return got.has_value(); }, 10));
    EXPECT_FALSE(got->has_value()) << "a 404 answer is no book";
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 404);
}

}  // namespace
