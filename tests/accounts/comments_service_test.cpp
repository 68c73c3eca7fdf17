// The PDF reader's comments and notes service: its writes reach the reviews paths of the sample
// server with the bodies the server expects, the review store follows every write the server
// accepts (and only those), ids that would change a path are refused before anything is sent,
// and the reviews service and this one keep one store between them.

#include <gtest/gtest.h>

#include <httplib.h>

#include "support/ProcessState.h"
#include "support/ReviewSupport.h"
#include "support/SamplePublication.h"

#include "accounts/ZLCommentWSCoordinator.h"
#include "accounts/ZLReviewStore.h"
#include "accounts/ZLUserReviewManager.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVCache.h"
#include "core/ZVUtilities.h"
#include "platform/DispatchQueue.h"
#include "platform/Keychain.h"

using platform::Json;

namespace {


// A note on page 3 of the sample report's article, as the reader sends it.
Json noteInfo(const std::string& text) {
    // Two kinds of fields travel together here. itemId and itemType only build the path, as in
    // article/5006, and stay out of the body, while description, private, parent_id and the nested
    // extended_attributes are sent. There is no id, which makes it a new note.
    return Json{{"action", "POST"},
                {"itemId", "5006"},
                {"itemType", "article"},
                {"title", "Fishing quotas stay as they are for another year"},
                {"description", text},
                {"extended_attributes",
                 {{"data", ""}, {"categoryId", "201"}, {"articleId", "5006"}, {"type", "notes"}, {"page", 3},
                  {"viewX", 120.5}, {"viewY", 300.0}, {"pdfX", 120.5}, {"pdfY", 300.0}}},
                {"private", 1},
                {"shared_with", ""},
                {"shared_with_type", ""},
                {"shared_with_provider", ""},
                {"parent_id", "201"}};
}

// The defaults read as a failure, so a write whose completion never comes cannot be taken for a
// success.
struct Result {
    bool done = false;
    Json answer;
    bool success = false;
};

// The writes go over HTTP to a sample server that the fixture owns. Completions run only when the
// test turns the main loop, and review events end in a recorder, so a test can compare the
// requests sent, the store file and the events of one write.
class CommentsServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The file backend is chosen before the state is reset and given up only after it is
        // released in TearDown, so both run on the same keychain.
        platform::Keychain::useFileBackend(true);
        zvtest::resetProcessState(loop, home);
        // A fatal failure inside the helper would leave only the helper; the macro ends SetUp as
        // well.
        ASSERT_NO_FATAL_FAILURE(zvtest::startSampleServer(server));
        omniture = std::make_shared<zvtest::RecordingReviewEvents>();
        ZVAnalyticsClients::install(omniture, nullptr);
        ZVUtilities::getAppDelegate().setIsReachable(true);
        // Two seconds keep a request without an answer short, well inside the 15 seconds that
        // run() waits. TearDown puts the 60 back, as the value is shared by the whole process.
        ZLCommentWSCoordinator::requestTimeout = 2;
    }
    void TearDown() override {
        // The order matters: background work ends first, then the loop delivers what that work
        // posted, and only then do the event clients and the server go away. Otherwise a late
        // request or completion could meet objects already gone.
        platform::DispatchQueue::awaitGlobalWork(10);
        loop->drain();
        ZVAnalyticsClients::install(nullptr, nullptr);
        server.reset();
        zvtest::releaseProcessState();
        platform::Keychain::useFileBackend(false);
        ZLCommentWSCoordinator::requestTimeout = 60;
    }

    // Runs one write and waits for its completion.
    Result run(void (*write)(const Json&, ZLCommentWSCoordinator::CompletionBlock), const Json& info) {
        // The completion shares ownership of the result, so one that comes after the wait has run
        // out still writes to live memory.
        auto result = std::make_shared<Result>();
        write(info, [result](const Json& answer, bool success, const std::optional<ZVFailure>&) {
            result->done = true;
            result->answer = answer;
            result->success = success;
        });
        // The loop has not been turned since the write began, so a completion that has already run
        // must have been called directly.
        EXPECT_FALSE(result->done) << "the completion runs later, on the main loop";
        EXPECT_TRUE(loop->runUntil([&] { return result->done; }, 15));
        return *result;
    }
    std::vector<sampleserver::RequestRecord> reviewRequests() const { return zvtest::reviewRequests(*server); }
    static Json storeFile() { return zvtest::reviewStoreFile(); }
    // Keeps the stored order, so comparing the texts also shows whether a note was replaced in
    // place or moved to the end.
    static std::vector<std::string> descriptionsOf(const Json& list) {
        std::vector<std::string> texts;
        for (const Json& item : list) texts.push_back(platform::textForKey(item, "description"));
        return texts;
    }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    std::unique_ptr<sampleserver::SampleServer> server;
    std::shared_ptr<zvtest::RecordingReviewEvents> omniture;
};

TEST_F(CommentsServiceTest, AddUpdateAndDeleteGoToTheItemsPathsAndTheStoreFollows) {
    const std::string device = UIDevice::deviceUniqueIdentifier();
    const Result added = run(&ZLCommentWSCoordinator::addComment, noteInfo("Check the quota table"));
    ASSERT_TRUE(added.success);
    // The server gives the new note its id in the first item of the answer's data; the update and
    // the delete below need it.
    const Json note = added.answer["data"][0];
    const std::string id = platform::textForKey(note, "id");
    ASSERT_EQ(descriptionsOf(storeFile()["5006"]), std::vector<std::string>{"Check the quota table"});
    const Result other = run(&ZLCommentWSCoordinator::addComment, noteInfo("Second note"));
    ASSERT_TRUE(other.success);

    // A note saved before goes to its own path and replaces the stored one in place.
    Json again = noteInfo("Check the quota table, page 3");
    // The id turns the same call into an update: the path gains it as a last segment and the body
    // carries it as review_id.
    again["id"] = note["id"];
    ASSERT_TRUE(run(&ZLCommentWSCoordinator::addComment, again).success);
    EXPECT_EQ(descriptionsOf(storeFile()["5006"]),
              (std::vector<std::string>{"Check the quota table, page 3", "Second note"}));

    Json gone = noteInfo("Check the quota table, page 3");
    gone["id"] = note["id"];
    const Result deleted = run(&ZLCommentWSCoordinator::deleteComment, gone);
    ASSERT_TRUE(deleted.success);
    EXPECT_EQ(descriptionsOf(storeFile()["5006"]), std::vector<std::string>{"Second note"});

    const auto requests = reviewRequests();
    // Fatal on purpose, since the loop below uses one index for both the requests and the four
    // expected rows.
    ASSERT_EQ(requests.size(), 4u);
    // Two new notes, one update and one delete. The update is still a POST and differs only by the
    // id, and the delete sends DELETE as its action although noteInfo() says POST.
    const struct {
        const char* method;
        std::string path;
        const char* action;
        bool reviewId;
    } expected[] = {
        {"POST", "/6.0/reviews/40374/article/5006", "POST", false},
        {"POST", "/6.0/reviews/40374/article/5006", "POST", false},
        {"POST", "/6.0/reviews/40374/article/5006/" + id, "POST", true},
        {"DELETE", "/6.0/reviews/40374/article/5006/" + id, "DELETE", true},
    };
    for (size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].method, expected[i].method);
        EXPECT_EQ(requests[i].path, expected[i].path);
        // A request without a JSON body becomes null here, so the checks below fail one by one
        // instead of reading an empty optional.
        const Json body = requests[i].requestContext.value_or(Json());
        EXPECT_EQ(platform::textForKey(body, "action"), expected[i].action);
        EXPECT_EQ(platform::textForKey(body, "device_id"), device);
        EXPECT_EQ(platform::textForKey(body, "owner_id"), device);
        EXPECT_EQ(platform::textForKey(body, "ownBy"), "0");
        EXPECT_EQ(body.contains("review_id"), expected[i].reviewId);
        if (expected[i].reviewId) {
            EXPECT_EQ(body["review_id"], note["id"]);
        }
        EXPECT_EQ(body["extended_attributes"]["type"], "notes");
        EXPECT_EQ(body["private"], 1);
        EXPECT_EQ(body["parent_id"], "201");
        // noteInfo() gives no owner_type and none is made up; the next test passes one and finds
        // it in the body.
        EXPECT_FALSE(body.contains("owner_type"));
        // The request's bookkeeping stays out of the body.
        EXPECT_FALSE(body.contains("itemId"));
        EXPECT_FALSE(body.contains("shared_with_type"));
        EXPECT_NE(std::find(requests[i].headers.begin(), requests[i].headers.end(),
                            std::pair<std::string, std::string>("Content-Type", "application/json")),
                  requests[i].headers.end());
    }
}

TEST_F(CommentsServiceTest, AnEmptyItemIdOrTypeGivesWayToTheItemsOwnEntity) {
    Json info = noteInfo("From a stored item");
    // Both fields are present but empty, so entity_id and entity_type take their place and the
    // path ends in article/5005, not 5006.
    info["itemId"] = "";
    info["itemType"] = "";
    info["entity_id"] = "5005";
    info["entity_type"] = "article";
    // A stored item may bring an action of its own; addComment sends POST whatever stands here.
    info["action"] = "GET";
    info["owner_type"] = "user";
    ASSERT_TRUE(run(&ZLCommentWSCoordinator::addComment, info).success);
    const auto requests = reviewRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/6.0/reviews/40374/article/5005");
    const Json body = requests[0].requestContext.value_or(Json());
    EXPECT_EQ(body["action"], "POST");
    EXPECT_EQ(body["owner_type"], "user");
    EXPECT_EQ(body["entity_id"], "5005");
    EXPECT_EQ(descriptionsOf(storeFile()["5005"]), std::vector<std::string>{"From a stored item"});
}

TEST_F(CommentsServiceTest, IdsThatWouldChangeAPathAreRefusedAndNothingIsSent) {
    // Each case spoils one field of a good note. An empty itemId is refused here because there is
    // no entity_id to fall back on. An id of "3/../4" would resolve to review 4, and an empty id
    // is not the same as none, which would mean a new note.
    const struct {
        const char* key;
        Json value;
    } cases[] = {
        {"itemId", ""}, {"itemId", "."}, {"itemId", ".."}, {"itemId", "50/06"}, {"itemId", "50\\06"},
        {"itemType", "/"}, {"itemType", ".."}, {"id", ".."}, {"id", "3/../4"}, {"id", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value.dump());
        Json info = noteInfo("Never sent");
        info[c.key] = c.value;
        // run() also checks that a refusal reaches its completion through the main loop, just like
        // an answer from the server.
        const Result added = run(&ZLCommentWSCoordinator::addComment, info);
        EXPECT_FALSE(added.success);
        const Result deleted = run(&ZLCommentWSCoordinator::deleteComment, info);
        EXPECT_FALSE(deleted.success);
        EXPECT_TRUE(deleted.answer.is_null());
    }
    // Waits for background work, so a request sent late would already be on record when the list
    // is checked.
    platform::DispatchQueue::awaitGlobalWork(10);
    EXPECT_TRUE(reviewRequests().empty());
    // No write was accepted, so there may be no store file at all, or one without entries.
    EXPECT_TRUE(storeFile().is_null() || storeFile().empty());

    // Other ids travel escaped, as one segment each.
    Json info = noteInfo("Odd id");
    info["itemId"] = "50 06?x#y";
    // The outcome is left unchecked, as only the path matters here.
    run(&ZLCommentWSCoordinator::addComment, info);
    ASSERT_EQ(reviewRequests().size(), 1u);
    // The space becomes %20, "?" becomes %3F and "#" becomes %23. Unescaped, the "?" would begin a
    // query and cut the id short.
    EXPECT_EQ(reviewRequests()[0].path, "/6.0/reviews/40374/article/50%2006%3Fx%23y");
}

TEST_F(CommentsServiceTest, FailedWritesLeaveTheStoreAsItWasAndRaiseNoEvent) {
    ASSERT_TRUE(run(&ZLCommentWSCoordinator::addComment, noteInfo("Kept")).success);
    // The item as stored, with the id that the deletes below need to name it.
    const Json saved = storeFile()["5006"][0];
    // The event of the first write may come after its completion; it must arrive before the count,
    // or it would look like one raised by a failure.
    platform::DispatchQueue::awaitGlobalWork(10);
    loop->drain();
    const size_t eventsBefore = omniture->events().size();
    const Json before = storeFile();
    // All but the 500 and the dropped connection leave the status alone, so the body has to be
    // judged: it must be JSON, report success and name an item.
    const struct {
        const char* what;
        sampleserver::RouteKnob knob;
    } cases[] = {
        {"a 500", {.path = "/6.0/reviews/*", .status = 500}},
        {"an HTML page", {.path = "/6.0/reviews/*", .body = "<html><body>Down</body></html>", .contentType = "text/html"}},
        {"a refusal", {.path = "/6.0/reviews/*", .body = R"({"success":0})"}},
        {"a success naming no item", {.path = "/6.0/reviews/*", .body = R"({"success":1,"data":[]})"}},
        {"a dropped connection", {.path = "/6.0/reviews/*", .drop = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the current case's knob may answer, or an earlier one could still match the same
        // path.
        server->clearRouteKnobs();
        server->addRouteKnob(c.knob);
        const Result added = run(&ZLCommentWSCoordinator::addComment, noteInfo("Lost?"));
        EXPECT_FALSE(added.success);
        // The two writes fail differently: a failed add still hands over an object, a failed
        // delete null.
        EXPECT_TRUE(added.answer.is_object());
        const Result deleted = run(&ZLCommentWSCoordinator::deleteComment, saved);
        EXPECT_FALSE(deleted.success);
        EXPECT_TRUE(deleted.answer.is_null());
        EXPECT_EQ(storeFile(), before);
    }
    // Gives late events time to arrive, so that an unchanged count really means none was raised.
    platform::DispatchQueue::awaitGlobalWork(10);
    loop->drain();
    EXPECT_EQ(omniture->events().size(), eventsBefore);
}

TEST_F(CommentsServiceTest, ADeleteRemovesTheItemFromTheEntityTheAnswerNames) {
    // Id 7 stands under both entities, so removing by id alone, or under the item asked for, would
    // take the wrong entry.
    ASSERT_TRUE(ZLReviewStore::sharedStore().replace(
        Json{{"5006", Json::array({{{"id", 7}, {"entity_id", "5006"}}})},
             {"other", Json::array({{{"id", 7}, {"entity_id", "other"}}, {{"id", 8}, {"entity_id", "other"}}})}}));
    // The answer gives success as the text "1" and a null rating; the delete must cope with both.
    // It names "other" although the request is for 5006.
    server->addRouteKnob({.method = "DELETE", .path = "/6.0/reviews/*",
                          .body = R"({"success":"1","data":[{"id":7,"entity_id":"other","rating":null}]})"});
    Json info = noteInfo("x");
    info["id"] = 7;
    ASSERT_TRUE(run(&ZLCommentWSCoordinator::deleteComment, info).success);
    // Only id 8 is left under "other", and the 7 under 5006 stays.
    EXPECT_EQ(storeFile()["other"], Json::array({{{"id", 8}, {"entity_id", "other"}}}));
    EXPECT_EQ(storeFile()["5006"].size(), 1u);
}

TEST_F(CommentsServiceTest, TheReviewsServiceAndTheCommentsKeepOneStore) {
    // The reviews service is running (its store read) before the comment is written.
    ZLUserReviewManager& reviews = ZLUserReviewManager::sharedManager();
    ASSERT_TRUE(run(&ZLCommentWSCoordinator::addComment, noteInfo("A note")).success);
    // If this service wrote back the store as it read it at the start, the note added just before
    // would be lost.
    ASSERT_TRUE(reviews.saveContentInDevice(Json{{"id", 90}, {"entity_id", "5001"}, {"description", "A review"}}));
    const Json store = storeFile();
    EXPECT_EQ(descriptionsOf(store["5006"]), std::vector<std::string>{"A note"});
    EXPECT_EQ(descriptionsOf(store["5001"]), std::vector<std::string>{"A review"});
    // Both services must show what the file holds, not a copy of their own that has fallen behind.
    EXPECT_EQ(reviews.contentDictionary(), store);
    EXPECT_EQ(ZLCommentWSCoordinator::allComments(), store);

    // A store file that is no JSON reads as empty, and the next write makes it whole again.
    ASSERT_TRUE(ZVCache::sharedCache().storeStringOfTypeForPath("{not json", 0, std::string("reviewContent")));
    EXPECT_EQ(ZLCommentWSCoordinator::commentsFromLocalCacheFile(), Json::object());
    // The damaged store counted as empty, so the new note is the only one under 5006 afterwards;
    // the earlier "A note" does not return.
    ASSERT_TRUE(run(&ZLCommentWSCoordinator::addComment, noteInfo("After the damage")).success);
    EXPECT_EQ(descriptionsOf(storeFile()["5006"]), std::vector<std::string>{"After the damage"});
}

TEST_F(CommentsServiceTest, TheEventOfAWriteCarriesTheNotesAttributes) {
    ASSERT_TRUE(run(&ZLCommentWSCoordinator::addComment, noteInfo("Evented")).success);
    // The event may come after the completion that run() waits for, so the loop is turned until
    // the recorder has one.
    ASSERT_TRUE(loop->runUntil([&] { return !omniture->events().empty(); }, 10));
    const auto [name, event] = omniture->events().front();
    EXPECT_EQ(name, "ZelvoReviewComment");
    EXPECT_EQ(event["ZelvoEventOperation"], "Add");
    EXPECT_EQ(event["ZelvoEventArticleId"], "5006");
    EXPECT_EQ(event["ZelvoEventMessage"], "Evented");
    // type and page lie inside extended_attributes in the request, but at the top level of the
    // event.
    EXPECT_EQ(event["type"], "notes");
    EXPECT_EQ(platform::intValue(event["page"]), 3);
}

}  // namespace
