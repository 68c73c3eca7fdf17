// Books against the sample server: reads answer from the store also offline; every change reaches
// the store only from the server's confirmed answer, with the body the server expects; answers
// that are no confirmation, names that would change a server path and changes asked offline leave
// the store and its file as they were; full fetches replace the store only from a list; polling
// runs in virtual time; every confirmed change is one event of the right name.

#include <gtest/gtest.h>

#include <mutex>

#include "support/ProcessState.h"
#include "support/SamplePublication.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "documents/ZLBookManager.h"
#include "engagement/AnalyticsServiceClients.h"
#include "platform/Keychain.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/HeadlessWebView.h"
#include "platform/ui/NavigationController.h"
#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVViewController.h"

using platform::Json;

namespace {

class BookScreen : public ZVViewController {
public:
    std::string className() const override { return "BookScreen"; }
};

// The book events the analytics sender hands to the hosted service's client.
class RecordingOmniture : public OmnitureClient {
public:
    void trackAction(const std::string& name, const Json& data) override { record(name, data); }
    void trackActionFromBackground(const std::string& name, const Json& data) override { record(name, data); }
    std::vector<std::pair<std::string, Json>> events() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }

private:
    void record(const std::string& name, const Json& data) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (name.rfind("ZelvoBook", 0) == 0) events_.emplace_back(name, data);
    }
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, Json>> events_;
};

const Json kTrue = {{"result", true}};
const Json kFalse = {{"result", false}};

Json article(const std::string& id) { return Json{{"item_id", id}, {"category_id", "101"}, {"item_title", "t" + id}}; }

class BooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Keychain::useFileBackend(true);
        zvtest::resetProcessState(loop, home);
        ASSERT_NO_FATAL_FAILURE(zvtest::startSampleServer(server));
        omniture = std::make_shared<RecordingOmniture>();
        ZVAnalyticsClients::install(omniture, nullptr);
        ZVUtilities::getAppDelegate().setIsReachable(true);
        installBridgeHandlers();
        screen = std::make_shared<BookScreen>();
        screen->setWebRequest(platform::UrlRequest(platform::Url(server->domainURL() + "articles/40374/101")));
        // The list on screen is where added items are looked up first.
        screen->setArticlesDataSource(Json::array({article("5001"), article("5002"), article("5003")}));
        nav = std::make_shared<platform::NavigationController>(screen);
        ZVUtilities::getAppDelegate().setNavController(nav);
        page = std::make_shared<platform::HeadlessWebView>();
        page->setDelegate(screen.get());
        page->loadHTMLString("<html><body>article</body></html>", platform::Url());
        loop->drain();
        page->clearHistory();
        owner = UIDevice::deviceUniqueIdentifier();
    }
    void TearDown() override {
        page->setDelegate(nullptr);
        platform::DispatchQueue::awaitGlobalWork(10);
        loop->drain();
        ZVUtilities::getAppDelegate().setNavController(nullptr);
        ZVBridgeRouteTable::resetHandlers();
        ZVAnalyticsClients::install(nullptr, nullptr);
        server.reset();
        zvtest::releaseProcessState();
        platform::Keychain::useFileBackend(false);
    }

    static ZLBookManager& books() { return ZLBookManager::sharedManager(); }

    void send(const std::string& command) {
        EXPECT_FALSE(page->simulatePageLoad("http://appsurl/books/" + command, platform::NavigationType::Other)) << command;
    }
    std::vector<Json> answers(const std::string& callback) const {
        std::vector<Json> values;
        const std::string head = "oTmpl." + callback + "(";
        for (const auto& script : page->scriptHistory()) {
            if (script.rfind(head, 0) != 0 || script.back() != ')') continue;
            values.push_back(platform::parseJson(script.substr(head.size(), script.size() - head.size() - 1)).value_or(Json("?")));
        }
        return values;
    }
    Json answerOf(const std::string& callback) {
        EXPECT_TRUE(loop->runUntil([&] { return !answers(callback).empty(); }, 15)) << callback;
        const auto all = answers(callback);
        return all.empty() ? Json() : all.back();
    }
    // Sends a command and waits for its one answer.
    Json ask(const std::string& command, const std::string& callback = "cb") {
        page->clearHistory();
        send(command + (command.find('?') == std::string::npos ? "?" : "&") + "callback=" + callback);
        return answerOf(callback);
    }
    std::vector<sampleserver::RequestRecord> bookRequests() const {
        std::vector<sampleserver::RequestRecord> found;
        for (auto& record : server->requests())
            if (record.path.find("/books/") != std::string::npos) found.push_back(record);
        return found;
    }
    static Json storeFile() {
        const auto text = ZVCache::sharedCache().dataForPath(std::string("book"), 0);
        if (!text) return Json();
        if (text->empty()) return Json("");
        return platform::parseJson(*text).value_or(Json("?"));
    }
    static void writeStore(const Json& store) {
        ASSERT_TRUE(ZVCache::sharedCache().storeStringOfTypeForPath(store.dump(), 0, std::string("book")));
        books().initContentDictionary();
    }
    static std::vector<std::string> idsOf(const Json& record) {
        std::vector<std::string> ids;
        for (const Json& item : record["book_content"]) ids.push_back(platform::textForKey(item, "item_id"));
        return ids;
    }
    std::string listPath() const { return "/6.0/books/40374/" + owner; }
    std::vector<std::pair<std::string, Json>> events(size_t count) {
        EXPECT_TRUE(loop->runUntil([&] { return omniture->events().size() >= count; }, 10));
        return omniture->events();
    }
    // A book of three items made on the server and in the store.
    void makeBook(const std::string& name = "Reading") {
        ASSERT_EQ(ask("add?name=" + name + "&items=5001,5002,5003"), kTrue);
        ASSERT_EQ(idsOf(books().contentDictionary()[name]), (std::vector<std::string>{"5001", "5002", "5003"}));
        server->clearRequests();
    }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    std::unique_ptr<sampleserver::SampleServer> server;
    std::shared_ptr<RecordingOmniture> omniture;
    std::shared_ptr<BookScreen> screen;
    std::shared_ptr<platform::NavigationController> nav;
    std::shared_ptr<platform::HeadlessWebView> page;
    std::string owner;
};

}  // namespace

TEST_F(BooksTest, ReadsAnswerFromTheStoreOnlineAndOffline) {
    for (bool online : {true, false}) {
        SCOPED_TRACE(online ? "online" : "offline");
        ZVUtilities::getAppDelegate().setIsReachable(online);
        writeStore(Json::object());
        EXPECT_EQ(ask("getBooks"), Json::array());
        EXPECT_EQ(ask("getBookNames"), Json::array());
        writeStore(Json{{"A", {{"book_name", "A"}, {"book_content", Json::array({article("1"), article("2")})}}},
                        {"B%20C", {{"book_name", "B%20C"}, {"book_content", Json::array({article("2")})}}}});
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
    EXPECT_TRUE(bookRequests().empty()) << "reads without refresh ask no server";
}

TEST_F(BooksTest, AddCreatesABookWithABareListAndAChangeSendsItsContentWithTheBitlyId) {
    ASSERT_EQ(ask("add?name=Reading&items=5002,4242"), kTrue) << "an id that finds no item is skipped";
    auto requests = bookRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, listPath() + "/Reading");
    EXPECT_EQ(requests[0].query, "modDevid=" + owner + "&ownBy=0");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(platform::parseJson(requests[0].body), Json::array({article("5002")})) << "a new book: the bare list";
    const Json created = books().contentDictionary()["Reading"];
    EXPECT_EQ(idsOf(created), std::vector<std::string>{"5002"});
    EXPECT_EQ(storeFile()["Reading"], created) << "the store's file follows";

    server->clearRequests();
    ASSERT_EQ(ask("add?name=Reading&items=5001,5002"), kTrue);
    requests = bookRequests();
    ASSERT_EQ(requests.size(), 1u);
    const auto body = platform::parseJson(requests[0].body);
    ASSERT_TRUE(body && body->is_object()) << requests[0].body;
    EXPECT_EQ((*body)["bitlyId"], created["bitlyId"]);
    EXPECT_EQ((*body)["content"], Json::array({article("5002"), article("5001")})) << "held items are not added twice";
    EXPECT_EQ(idsOf(storeFile()["Reading"]), (std::vector<std::string>{"5002", "5001"}));

    const auto sent = events(2);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].first, "ZelvoBookAdd");
    EXPECT_FALSE(sent[0].second.contains("ZelvoEventOperation"));
    EXPECT_EQ(sent[0].second["ZelvoEventItemIds"], "5002,4242");
    EXPECT_EQ(sent[1].first, "ZelvoBookUpdate");
    EXPECT_EQ(sent[1].second["ZelvoEventOperation"], "Add");
    EXPECT_EQ(sent[1].second["ZelvoEventBookID"], created["bookid"]);
}

TEST_F(BooksTest, PageFunctionsAddExtendedAttributesAndOneMoreEntry) {
    page->setScriptAnswer("oTmpl.extra()", R"({"colour":"blue"})");
    page->setScriptAnswer("oTmpl.slide()", R"({"kind":"slide","text":"Opening"})");
    page->setScriptAnswer("oTmpl.nothing()", "no json");
    ASSERT_EQ(ask("add?name=Deck&items=5001&getExtendedParams=extra&dataProvider=slide"), kTrue);
    const auto body = platform::parseJson(bookRequests().at(0).body);
    ASSERT_TRUE(body);
    EXPECT_EQ(*body, (Json{{"content", Json::array({article("5001"), Json{{"kind", "slide"}, {"text", "Opening"}}})},
                           {"extended_attributes", {{"colour", "blue"}}}}));
    server->clearRequests();
    ASSERT_EQ(ask("add?name=Deck2&dataProvider=nothing"), kTrue) << "a page answer that is no JSON adds nothing";
    EXPECT_EQ(platform::parseJson(bookRequests().at(0).body), Json::array());
}

TEST_F(BooksTest, ReorderKeepsUnnamedItemsRemoveDeletesThemAndRenameMovesTheBook) {
    ASSERT_NO_FATAL_FAILURE(makeBook());
    // A reorder must not delete what it does not name.
    ASSERT_EQ(ask("changeOrder?name=Reading&items=5003,4242"), kTrue);
    EXPECT_EQ(idsOf(books().contentDictionary()["Reading"]), (std::vector<std::string>{"5003", "5001", "5002"}));
    const auto order = platform::parseJson(bookRequests().at(0).body);
    ASSERT_TRUE(order);
    EXPECT_TRUE(order->contains("bitlyId"));

    ASSERT_EQ(ask("removeItems?name=Reading&items=5001"), kTrue);
    EXPECT_EQ(idsOf(storeFile()["Reading"]), (std::vector<std::string>{"5003", "5002"}));

    server->clearRequests();
    ASSERT_EQ(ask("rename?name=Reading&newName=Later"), kTrue);
    EXPECT_EQ(bookRequests().at(0).path, listPath() + "/Reading/rename");
    EXPECT_EQ(platform::parseJson(bookRequests().at(0).body)->at("name"), "Later");
    EXPECT_FALSE(books().contentDictionary().contains("Reading"));
    EXPECT_EQ(idsOf(storeFile()["Later"]), (std::vector<std::string>{"5003", "5002"}));

    ASSERT_EQ(ask("delete?name=Later"), kTrue);
    EXPECT_EQ(bookRequests().back().method, "DELETE");
    EXPECT_EQ(storeFile(), Json::object());

    std::vector<std::string> names;
    for (const auto& [name, params] : events(5)) names.push_back(name + ":" + platform::textForKey(params, "ZelvoEventOperation"));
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
    for (const char* command : refused) EXPECT_EQ(ask(command), kFalse) << command;
    EXPECT_TRUE(bookRequests().empty());
    EXPECT_EQ(storeFile(), before);

    // Offline every change is refused at once with the no-connection alert; reads still answer.
    ZVUtilities::getAppDelegate().setIsReachable(false);
    for (const char* command : {"add?name=New&items=5001", "delete?name=Reading", "unknownCommand?x=1"}) {
        page->clearHistory();
        send(std::string(command) + "&callback=cb");
        EXPECT_EQ(answers("cb"), std::vector<Json>{kFalse}) << command;
    }
    loop->drain();
    EXPECT_NE(platform::AlertView::visibleAlerts().size(), 0u) << "the no-connection alert";
    EXPECT_EQ(ask("getItems?name=Reading").size(), 1u);
    EXPECT_TRUE(bookRequests().empty());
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
        EXPECT_EQ(ask("changeOrder?name=Reading&items=5002"), kFalse);
        server->clearRouteKnobs();
        EXPECT_EQ(storeFile(), before);
    }
    EXPECT_EQ(events(1).size(), 1u) << "only the book's creation was an event";
}

TEST_F(BooksTest, AFullFetchReplacesTheStoreOnlyFromAList) {
    ASSERT_NO_FATAL_FAILURE(makeBook());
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
    for (const auto& [interval, polls] : std::vector<std::pair<double, bool>>{{0, false}, {0.5, false}, {0.6, true}}) {
        SCOPED_TRACE(interval);
        ZLBookManager::resetSharedManagerForTesting();
        ZVAppSettingsManager::sharedInstance().setAppSettingsDict(Json{{"polling", {{"intervals", {{"book", interval}}}}}});
        server->clearRequests();
        EXPECT_EQ(books().pollMgr() != nullptr, polls);
        loop->advance(0.59);
        platform::DispatchQueue::awaitGlobalWork(5);
        EXPECT_TRUE(bookRequests().empty());
        loop->advance(0.02);
        if (polls) {
            ASSERT_TRUE(loop->runUntil([&] { return !bookRequests().empty(); }, 10));
            EXPECT_EQ(bookRequests()[0].path, listPath());
        }
    }
    ZVUtilities::getAppDelegate().destroyAllTimers();
    EXPECT_EQ(books().pollMgr(), nullptr);
    platform::NotificationCenter::defaultCenter().post(kAppEnterForegroundNotification);
    EXPECT_NE(books().pollMgr(), nullptr);
    ZLBookManager::resetSharedManagerForTesting();
}

TEST_F(BooksTest, EventsNameTheirOperationAndMapThePageParameters) {
    const Json made = ZLBookManager::createBookAnalyticsDict(
        Json{{"ZelvoEventOperation", "View"}, {"ZelvoEventItemIds", Json::array({"1", 2})}, {"ZelvoEventBookName", "B"}});
    EXPECT_EQ(made["ZelvoEventItemIds"], "1,2");
    EXPECT_TRUE(made.contains(kStartTime));
    EXPECT_EQ(ZLBookManager::createBookAnalyticsDict(Json{{"ZelvoEventItemIds", ""}})["ZelvoEventItemIds"], "");

    const struct {
        const char* operation;
        const char* event;
        Json sentOperation;
    } table[] = {
        {"Update", "ZelvoBookUpdate", "Add"}, {"Remove", "ZelvoBookUpdate", "Remove"}, {"ReOrder", "ZelvoBookUpdate", "ReOrder"},
        {"Add", "ZelvoBookAdd", nullptr},     {"Rename", "ZelvoBookRename", nullptr},  {"Delete", "ZelvoBookDelete", nullptr},
        {"View", "ZelvoBookView", nullptr},
    };
    for (const auto& row : table) ZLBookManager::sendBookAnalytics(Json{{"ZelvoEventOperation", row.operation}, {"row", row.operation}});
    const auto sent = events(std::size(table));
    ASSERT_EQ(sent.size(), std::size(table));
    for (const auto& row : table) {
        const auto found = std::find_if(sent.begin(), sent.end(), [&](const auto& e) { return e.second["row"] == row.operation; });
        ASSERT_NE(found, sent.end()) << row.operation;
        EXPECT_EQ(found->first, row.event) << row.operation;
        EXPECT_EQ(found->second.value("ZelvoEventOperation", Json()), row.sentOperation) << row.operation;
    }
}

TEST_F(BooksTest, ALinkedBookIsReadOffTheMainThreadAndHandedBackOnIt) {
    ASSERT_NO_FATAL_FAILURE(makeBook());
    std::optional<std::optional<Json>> got;
    bool onMain = false;
    books().bookForUrl(server->domainURL() + "books/40374/" + owner + "/Reading", [&](std::optional<Json> book) {
        onMain = platform::MainLoop::main().isMainThread();
        got = std::move(book);
    });
    ASSERT_TRUE(loop->runUntil([&] { return got.has_value(); }, 10));
    EXPECT_TRUE(onMain);
    ASSERT_TRUE(got->has_value());
    EXPECT_EQ((**got)["book_name"], "Reading");

    got.reset();
    books().bookForUrl(server->domainURL() + "books/40374/" + owner + "/Missing", [&](std::optional<Json> book) { got = book; });
    ASSERT_TRUE(loop->runUntil([&] { return got.has_value(); }, 10));
    EXPECT_FALSE(got->has_value()) << "a 404 answer is no book";
}
