// Reviews and replies: pages read them from the store (also offline) and from the server, write
// them through the sample server with the exact bodies and headers the server expects, and see the
// store follow each write; every write is one analytics event; ids that would change a server path
// and answers that are no good answers leave the server and the store alone.

#include <gtest/gtest.h>

#include <algorithm>

#include <httplib.h>

#include <mutex>

#include "support/ProcessState.h"
#include "support/ReviewSupport.h"
#include "support/UserContentFixture.h"
#include "support/SamplePublication.h"

#include "accounts/ZLUserReviewManager.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "engagement/AnalyticsServiceClients.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVFailureWords.h"
#include "platform/Bundle.h"
#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/ui/HeadlessWebView.h"
#include "platform/ui/NavigationController.h"
#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVViewController.h"

using platform::Json;

namespace {

using RecordingOmniture = zvtest::RecordingReviewEvents;

// A failure is answered as a failed server request is, in the words' table.
Json failureOf(ZVLocalFailure failure) { return ZLContentDowloader::failureAnswer(ZVFailureWords::wordsFor(failure)); }
// The answer to a command turned down before anything is sent. The tests compare whole answers
// with it, so a changed wording in the table needs no change here.
const Json kRefused = failureOf(ZVLocalFailure::CommandRefused);
// The answer to a write while the app knows it is offline. A server that cannot be reached is told
// in other words, which name the reviews.
const Json kOffline = failureOf(ZVLocalFailure::NoConnection);

// The page is an article's page (its screen's request names the article the reviews are of).
class ReviewsTest : public usercontenttest::UserContentTest {
protected:
    ReviewsTest() : UserContentTest("ZelvoReview", "reviewContent", "/reviews") {}
    void SetUp() override {
        // Ends the set-up if the base's failed; `screen` and `server` are used right after.
        ASSERT_NO_FATAL_FAILURE(UserContentTest::SetUp());
        screen->setWebRequest(platform::UrlRequest(platform::Url(server->domainURL() + "article/40374/101/5001")));
    }

    // Asked for anew at each use: the polling test replaces the shared manager, and a kept
    // reference would then point to the old one.
    static ZLUserReviewManager& reviews() { return ZLUserReviewManager::sharedManager(); }

    // The page loads a feedback command (which never loads).
    void sendFeedback(const std::string& command) { send("feedback/" + command); }
    // Waits for the callback's `count`th answer and answers the last.
    Json answerOf(const std::string& callback, size_t count = 1) {
        // Runs the main loop for up to 15 seconds. A missing answer fails the test but does not
        // end it, and the caller gets null; with `count` 2 and one answer so far, it waits for the
        // second and returns `all[1]`.
        EXPECT_TRUE(loop->runUntil([&] { return answers(callback).size() >= count; }, 15)) << callback;
        const auto all = answers(callback);
        return all.size() >= count ? all[count - 1] : Json();
    }
    std::vector<sampleserver::RequestRecord> reviewRequests() const { return zvtest::reviewRequests(*server); }
    // The store as its file holds it (null when erased or unreadable).
    static Json storedReviews() { return zvtest::reviewStoreFile(); }
    // The server's list in the store, as the launch fetches it.
    void fetchAll() {
        // Blocks until the fetch is over, so the file can be checked at once. The assertion leaves
        // only this helper, which is why callers wrap it in `ASSERT_NO_FATAL_FAILURE`.
        reviews().getAllReviewsFromServerSyncronously();
        ASSERT_TRUE(storedReviews().contains("5001"));
    }
    // Ids as text, in the order of the list, so that a numeric id such as 2 can be compared with
    // the text "2" from a command or a path.
    static std::vector<std::string> idsOf(const Json& list) {
        std::vector<std::string> ids;
        for (const Json& item : list) ids.push_back(platform::textForKey(item, "id"));
        return ids;
    }
};

// Works from a store file written by hand, with no fetch before it, to show that reads need
// nothing but the store.
TEST_F(ReviewsTest, ReadsFromTheStoreAlsoOfflineAndRefusesWritesOffline) {
    // The store maps an item's id to the list of its reviews. The replies come in the three forms
    // a read must cope with: null, a list, and no key at all.
    writeStoreFile(Json{{"5001", Json::array({{{"id", 2}, {"entity_id", "5001"}, {"replies", nullptr}},
                                          {{"id", 3}, {"entity_id", "5001"}, {"replies", Json::array({{{"id", 9}}})}}})},
                    {"5002", Json::array({{{"id", 1}, {"entity_id", "5002"}}})}});
    ZVUtilities::getAppDelegate().setIsReachable(false);

    sendFeedback("getReviews?callback=all");
    Json all = answerOf("all");
    ASSERT_EQ(all["success"], true);
    auto ids = idsOf(all["data"]);
    // Sorted because the order of the items in the joined list is not part of what is promised.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3"})) << "every review of every item in one list";

    // What a read gives when there is little to give: an unknown item has an empty list of
    // reviews, and null replies are an empty list, both successes. Asking for the replies of a
    // review that is not in the store is refused, whether the review (77) or the whole item (4242)
    // is missing.
    const struct {
        const char* command;
        Json answer;
    } reads[] = {
        {"getReviews?callback=cb&itemId=5002", Json{{"success", true}, {"data", Json::array({{{"id", 1}, {"entity_id", "5002"}}})}}},
        {"getReviews?callback=cb&itemId=4242", Json{{"success", true}, {"data", Json::array()}}},
        {"getReply?callback=cb&itemId=5001&reviewId=2", Json{{"success", true}, {"data", Json::array()}}},
        {"getReply?callback=cb&itemId=5001&reviewId=3", Json{{"success", true}, {"data", Json::array({{{"id", 9}}})}}},
        {"getReply?callback=cb&itemId=5001&reviewId=77", kRefused},
        {"getReply?callback=cb&itemId=4242&reviewId=2", kRefused},
    };
    for (const auto& read : reads) {
        // Earlier answers went to the same callback; without clearing, the comparison with exactly
        // one answer would fail from the second command on.
        page->clearHistory();
        sendFeedback(read.command);
        // Uses `answers` and not `answerOf`: the main loop is not run, so the answer has to be
        // there when the command returns.
        EXPECT_EQ(answers("cb"), std::vector<Json>{read.answer}) << read.command << ": one answer, at once";
    }

    // One of each kind of write, all well formed, so that being offline is the only ground for the
    // failure.
    for (const char* write : {"addReply?callback=cb&itemId=5001&reviewId=2&dataProvider=replyData",
                              "addReview?callback=cb&itemId=5001&itemType=article&dataProvider=reviewData",
                              "deleteReview?callback=cb&itemId=5001&itemType=article&reviewId=2"}) {
        page->clearHistory();
        sendFeedback(write);
        EXPECT_EQ(answers("cb"), std::vector<Json>{kOffline}) << write;
    }
    // Gives a request that was queued by mistake the chance to go out before the log is checked.
    loop->drain();
    EXPECT_TRUE(reviewRequests().empty()) << "nothing reaches the server offline";
}

// Unlike the test before, the app believes it is online, so each write is really tried and fails
// at the connection.
TEST_F(ReviewsTest, AServerThatRefusesTheConnectionIsOfflineForWrites) {
    // The store is filled while the server still runs; the comparison at the end then has
    // something to lose.
    ASSERT_NO_FATAL_FAILURE(fetchAll());
    const Json before = storedReviews();
    // The network is up, but nobody answers at the server's address: the writes end as offline
    // ones do, not as a server's failure.
    server->stop();
    for (const char* write : {"addReply?callback=cb&itemId=5001&reviewId=2&dataProvider=replyData",
                              "addReview?callback=cb&itemId=5001&itemType=article&dataProvider=reviewData",
                              "deleteReview?callback=cb&itemId=5001&itemType=article&reviewId=2"}) {
        SCOPED_TRACE(write);
        page->clearHistory();
        sendFeedback(write);
        // The failure is known only after the attempt, so the answer has to be waited for.
        const Json answer = answerOf("cb");
        // Local failures carry the text "0", not the number 0.
        EXPECT_EQ(answer["success"], "0");
        EXPECT_NE(platform::textForKey(answer, "reason").find("The reviews: "), std::string::npos) << answer.dump() << ": not told why";
    }
    EXPECT_EQ(storedReviews(), before);
}

// The old reviews, 50 and 51, are ones the sample server does not have, so whatever remains of
// them came from the store and not from the fetch.
TEST_F(ReviewsTest, AFullFetchReplacesTheStoreAndAnItemFetchOnlyThatItem) {
    writeStoreFile(Json{{"999", Json::array({{{"id", 50}, {"entity_id", "999"}}})},
                    {"5001", Json::array({{{"id", 51}, {"entity_id", "5001"}}})}});

    // `refresh=true` sends the read to the server; an item's id and type narrow it to that item.
    // Review 51 gives way to the server's 2 while item 999 is left as it was.
    sendFeedback("getReviews?callback=mine&itemId=5001&itemType=article&refresh=true");
    Json answer = answerOf("mine");
    EXPECT_EQ(answer["success"], true);
    EXPECT_EQ(idsOf(answer["data"]), std::vector<std::string>{"2"}) << "the server's list, read back from the file";
    EXPECT_EQ(idsOf(storedReviews()["5001"]), std::vector<std::string>{"2"});
    EXPECT_EQ(idsOf(storedReviews()["999"]), std::vector<std::string>{"50"}) << "other items stay";

    sendFeedback("getReviews?callback=everything&refresh=true");
    answer = answerOf("everything");
    auto ids = idsOf(answer["data"]);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2"}));
    EXPECT_FALSE(storedReviews().contains("999")) << "an item the server no longer lists is gone";
    // The replies arrive inside their reviews, as the request's `get_replies` asks, so no second
    // request is needed.
    EXPECT_EQ(storedReviews()["5002"][0]["replies"][0]["description"], "Thank you for reading.");

    // Both requests as the server expects them.
    const auto requests = reviewRequests();
    // Exact, and fatal, since the lines below index both requests.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/6.0/reviews/40374/article/5001");
    EXPECT_EQ(requests[1].path, "/6.0/reviews/40374");
    // A read is a POST too; its body says "GET" in `action`. With nobody signed in, the device's
    // identifier stands as the owner.
    const Json listBody = {{"owner_id", UIDevice::deviceUniqueIdentifier()}, {"action", "GET"}, {"get_replies", "yes"}};
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        // Compared as text, so the layout counts as well as the content.
        EXPECT_EQ(request.body, platform::toPrettyJsonText(listBody));
        EXPECT_EQ(request.bearerToken, "") << "nobody is signed in";
    }
}

// One review goes through its whole life, add, update, reply and delete, and each step builds on
// the store and the id left by the one before. The steps cannot be reordered or taken out singly;
// the request count and the four events at the end depend on them too.
TEST_F(ReviewsTest, WritesSendTheServersBodiesAndTheStoreFollowsEachOne) {
    ASSERT_NO_FATAL_FAILURE(fetchAll());
    // Signing in takes two settings: the provider store holds the token and the profile, and the
    // default provider says which entry is in use. From here on the owner is "reader-7" and
    // requests carry the token.
    ASSERT_TRUE(ZVUtilities::setOAuthProviderStore(
        Json{{"Mail", {{"access_token", "tok-3a9f1c"}, {"profile", {{"_ZLUserId", "reader-7"}}}}}}));
    platform::UserDefaults::standardUserDefaults().setObject("Mail", "defaultProvider");
    const std::string device = UIDevice::deviceUniqueIdentifier();
    // A body that cannot be parsed becomes null, so the comparison fails with a readable message
    // instead of an exception.
    const auto bodyOf = [](const sampleserver::RequestRecord& r) { return platform::parseJson(r.body).value_or(Json()); };

    // Add: the page's data with the reader's keys, which win over the page's.
    page->setScriptAnswer("oTmpl.reviewData()", R"({"description":"Well told","rating":5,"owner_id":"forged"})");
    sendFeedback("addReview?callback=added&itemId=5001&itemType=article&dataProvider=reviewData");
    Json added = answerOf("added");
    ASSERT_EQ(platform::intValue(added["success"]), 1) << added.dump();
    const Json review = added["data"][0];
    // The server chooses the id, so the rest of the test takes it from the answer.
    const std::string id = platform::textForKey(review, "id");
    auto requests = reviewRequests();
    // The list request of `fetchAll` and the add.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].path, "/6.0/reviews/40374/article/5001");
    EXPECT_EQ(requests[1].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[1].bearerToken, "tok-3a9f1c");
    EXPECT_EQ(requests[1].body.find('\n') != std::string::npos, true) << "pretty-printed";
    // The whole body is compared: the page's description and rating come through, the forged owner
    // has become "reader-7", and device, `ownBy` and `action` are added.
    EXPECT_EQ(bodyOf(requests[1]), (Json{{"description", "Well told"}, {"rating", 5}, {"owner_id", "reader-7"},
                                         {"device_id", device}, {"ownBy", "1"}, {"action", "POST"}}));
    EXPECT_EQ(idsOf(storedReviews()["5001"]), (std::vector<std::string>{"2", id})) << "an added review is appended";

    // Update: same place in the list.
    page->setScriptAnswer("oTmpl.reviewData()", R"({"description":"Well told, twice","rating":null})");
    // Puts review 88 in front, so the list goes from 2, id to 88, 2, id. The review to update now
    // stands at index 2 instead of 1 and has to be found by its id.
    writeStoreFile([&] {
        Json store = storedReviews();
        store["5001"].insert(store["5001"].begin(), Json{{"id", 88}, {"entity_id", "5001"}});
        return store;
    }());
    // The file was written behind the manager's back; this has it take up the content again.
    // Otherwise its next save could work from a list without 88.
    reviews().initContentDictionary();
    // The same command as the add; the `reviewId` makes it an update and becomes the last segment
    // of the path.
    sendFeedback("addReview?callback=updated&itemId=5001&itemType=article&dataProvider=reviewData&reviewId=" + id);
    ASSERT_EQ(platform::intValue(answerOf("updated")["success"]), 1);
    requests = reviewRequests();
    EXPECT_EQ(requests.back().path, "/6.0/reviews/40374/article/5001/" + id);
    EXPECT_EQ(idsOf(storedReviews()["5001"]), (std::vector<std::string>{"88", "2", id})) << "an update keeps its place";
    EXPECT_EQ(storedReviews()["5001"][2]["description"], "Well told, twice");

    // A reply: the whole reply list becomes the review's replies.
    page->setScriptAnswer("oTmpl.replyData()", R"({"description":"Agreed"})");
    sendFeedback("addReply?callback=replied&itemId=5001&reviewId=" + id + "&dataProvider=replyData");
    const Json replied = answerOf("replied");
    ASSERT_EQ(platform::intValue(replied["success"]), 1);
    EXPECT_EQ(reviewRequests().back().path, "/6.0/reviews/reply/40374/" + id);
    // `data[0]` of the answer is itself the list of replies, and it is stored as it is, in place
    // of the old one.
    EXPECT_EQ(storedReviews()["5001"][2]["replies"], replied["data"][0]);
    EXPECT_EQ(storedReviews()["5001"][2]["replies"][0]["description"], "Agreed");
    page->clearHistory();
    sendFeedback("getReply?callback=replies&itemId=5001&reviewId=" + id);
    // From the store, the answer is built by the app: `data` is the plain list of replies. With
    // `refresh=true` below, the server's own answer is passed on, where that list sits one level
    // deeper, in `data[0]`.
    EXPECT_EQ(answers("replies"), std::vector<Json>{(Json{{"success", true}, {"data", replied["data"][0]}})});
    sendFeedback("getReply?callback=fresh&itemId=5001&refresh=true&reviewId=" + id);
    EXPECT_EQ(answerOf("fresh"), replied) << "a fetched reply list answers as the server sent it";
    // Asking for replies needs only the owner and the action; the device and `get_replies` belong
    // to other requests.
    EXPECT_EQ(bodyOf(reviewRequests().back()), (Json{{"owner_id", "reader-7"}, {"action", "GET"}}));

    // Delete: the six keys, no page data.
    sendFeedback("deleteReview?callback=deleted&itemId=5001&itemType=article&reviewId=" + id);
    ASSERT_EQ(platform::intValue(answerOf("deleted")["success"]), 1);
    const auto deletion = reviewRequests().back();
    // The only write sent with a method of its own; the others are POSTs with an `action` in the
    // body, and so this body has none.
    EXPECT_EQ(deletion.method, "DELETE");
    EXPECT_EQ(deletion.path, "/6.0/reviews/40374/article/5001/" + id);
    EXPECT_EQ(deletion.bearerToken, "tok-3a9f1c");
    // The item's id goes in twice, as parent and as entity.
    EXPECT_EQ(bodyOf(deletion), (Json{{"owner_id", "reader-7"}, {"ownBy", "1"}, {"device_id", device},
                                      {"parent_id", "5001"}, {"entity_id", "5001"}, {"review_id", id}}));
    // Only the deleted review has gone; 88 and 2 keep their order.
    EXPECT_EQ(idsOf(storedReviews()["5001"]), (std::vector<std::string>{"88", "2"}));

    // One event per write, named by the item's rating.
    const auto seen = events(4);
    ASSERT_EQ(seen.size(), 4u);
    // In the order of the writes: the add has rating 5, the update a null rating, the reply no
    // rating key, and the delete concerns the review whose rating the update made null. Null makes
    // it a comment; a number or a missing key makes it a rating. A reply counts as "Add".
    const std::pair<const char*, const char*> expected[] = {
        {"ZelvoReviewRating", "Add"}, {"ZelvoReviewComment", "Update"}, {"ZelvoReviewRating", "Add"}, {"ZelvoReviewComment", "Delete"}};
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, expected[i].first) << i;
        EXPECT_EQ(platform::textForKey(seen[i].second, "ZelvoEventOperation"), expected[i].second) << i;
    }
    EXPECT_EQ(platform::textForKey(seen[0].second, "ZelvoEventReviewId"), id);
    EXPECT_EQ(platform::textForKey(seen[0].second, "ZelvoEventArticleId"), "5001");
    EXPECT_EQ(platform::textForKey(seen[0].second, "ZelvoEventMessage"), "Well told");
    EXPECT_EQ(platform::intValue(seen[0].second["ZelvoEventRating"]), 5);
    // The event names the device as its user, although the request named the signed-in reader as
    // owner.
    EXPECT_EQ(platform::textForKey(seen[0].second, "ZelvoEventUserId"), device);
}

// Both items hold a review 7, and the command and the server's answer name different items, so the
// store shows which of the two was followed.
TEST_F(ReviewsTest, ADeleteRemovesTheItemFromTheEntityTheAnswerNames) {
    writeStoreFile(Json{{"other", Json::array({{{"id", 7}, {"entity_id", "other"}}, {{"id", 8}, {"entity_id", "other"}}})},
                    {"5001", Json::array({{{"id", 7}, {"entity_id", "5001"}}})}});
    // Replaces the sample server's own answer to deletes; it names the item "other", while the
    // command below says 5001.
    server->addRouteKnob({.method = "DELETE", .path = "/6.0/reviews/*",
                          .body = R"({"success":"1","data":[{"id":7,"entity_id":"other","rating":null}]})"});
    sendFeedback("deleteReview?callback=gone&itemId=5001&itemType=article&reviewId=7");
    // This answer's `success` is the text "1"; `intValue` reads it as the number 1.
    EXPECT_EQ(platform::intValue(answerOf("gone")["success"]), 1);
    // The list of "other" goes from 7, 8 to 8. Item 5001 keeps its 7, though it was the one in the
    // command.
    EXPECT_EQ(idsOf(storedReviews()["other"]), std::vector<std::string>{"8"});
    EXPECT_EQ(idsOf(storedReviews()["5001"]), std::vector<std::string>{"7"});
    // The rating in the answer is null, which makes the event a comment.
    EXPECT_EQ(events(1).front().first, "ZelvoReviewComment");
}

// Such ids become segments of the request's path, where "." and ".." would lead to another address
// and an empty one would drop a segment. They are refused before a request is made.
TEST_F(ReviewsTest, IdsThatWouldChangeAServerPathGetTheFailureAnswerAndSendNothing) {
    // Ids are judged after unescaping, so "%2E%2E" fares like "..", and a bare "/" is refused. A
    // missing or empty id or type is refused as well, also for reads that go to the server, and so
    // is a data provider that is no plain name, since it would be run as script in the page.
    const char* refused[] = {
        "addReview?callback=cb&itemId=..&itemType=article",
        "addReview?callback=cb&itemId=%2E%2E&itemType=article",
        "addReview?callback=cb&itemId=50/01&itemType=article",
        "addReview?callback=cb&itemId=5001",
        "addReview?callback=cb&itemId=&itemType=article",
        "addReview?callback=cb&itemId=5001&itemType=article&reviewId=",
        "addReview?callback=cb&itemId=5001&itemType=article&reviewId=.",
        "addReview?callback=cb&itemId=5001&itemType=article&dataProvider=alert(1)//",
        "deleteReview?callback=cb&itemId=5001&itemType=article",
        "deleteReview?callback=cb&itemId=5001&itemType=article&reviewId=../1",
        "addReply?callback=cb&itemId=5001",
        "addReply?callback=cb&itemId=5001&reviewId=2&replyId=..",
        "getReviews?callback=cb&itemId=.&itemType=article&refresh=true",
        "getReviews?callback=cb&itemId=5001&refresh=true",
        "getReply?callback=cb&itemId=5001&reviewId=&refresh=true",
    };
    for (const char* command : refused) {
        page->clearHistory();
        sendFeedback(command);
        // The refusal comes at once, without the main loop having run.
        EXPECT_EQ(answers("cb"), std::vector<Json>{kRefused}) << command;
    }
    // Requests may start on a worker, so the workers are waited for first and the main loop is
    // emptied after them. Only then does an empty log mean that nothing was sent.
    platform::DispatchQueue::awaitGlobalWork(10);
    loop->drain();
    EXPECT_TRUE(reviewRequests().empty());

    // An escaped "/" is part of the id: it travels as one segment.
    sendFeedback("getReviews?callback=one&itemId=50%2F01&itemType=article&refresh=true");
    // The sample server has no reviews for this item; an empty list is still a success.
    EXPECT_EQ(answerOf("one"), (Json{{"success", true}, {"data", Json::array()}}));
    ASSERT_EQ(reviewRequests().size(), 1u);
    EXPECT_EQ(reviewRequests()[0].path, "/6.0/reviews/40374/article/50%2F01");

    // A callback that is no plain name gets nothing, and the page's data provider is not asked.
    page->clearHistory();
    sendFeedback("getReviews?callback=alert(1)//");
    // The history holds every script run in the page, so its being empty covers the callback and
    // the data provider together.
    EXPECT_TRUE(page->scriptHistory().empty());
}

// Each kind of bad answer is given to a read and to a write, and both have to leave the store as
// `fetchAll` filled it.
TEST_F(ReviewsTest, AnswersThatAreNoGoodAnswersLeaveTheStoreAndRaiseNoEvent) {
    ASSERT_NO_FATAL_FAILURE(fetchAll());
    const Json before = storedReviews();
    // Far below the 3000 ms of the "a stall" case, so that case ends by the time limit and not
    // with a late answer.
    reviews().requestTimeout = 0.5;
    page->setScriptAnswer("oTmpl.reviewData()", R"({"description":"Lost?"})");
    // The write's answer names the failure in the failure words, whatever it was: a review that
    // timed out says so, a 500 says its status.
    const struct {
        // More than a label: the checks below choose what to expect by this text. A new case whose
        // name starts with "a refusal" is expected to give back the server's body with a reason,
        // so it needs a JSON object as its body.
        const char* what;
        sampleserver::RouteKnob knob;
        // The reason the page is to be told. It stays empty for the success without a list, where
        // it is not used.
        const char* reason;
    } cases[] = {
        {"a 500", {.path = "/6.0/reviews/*", .status = 500}, "The reviews: HTTP status 500."},
        {"an HTML page", {.path = "/6.0/reviews/*", .body = "<html><body>Maintenance</body></html>", .contentType = "text/html"},
         "The reviews: the server answered with an HTML page."},
        {"an empty body", {.path = "/6.0/reviews/*", .body = ""}, "The reviews: the server answered with an empty answer."},
        {"bad JSON", {.path = "/6.0/reviews/*", .body = R"({"success":1,"data":[)"},
         "The reviews: the server answered with an answer that is not JSON."},
        {"no JSON object", {.path = "/6.0/reviews/*", .body = R"([{"success":1}])"},
         "The reviews: the server answered with JSON of the wrong shape."},
        // A refusal the server explains keeps its reason; one without a reason gets the table's words.
        {"a refusal", {.path = "/6.0/reviews/*", .body = R"({"success":"0","data":[{"id":1,"entity_id":"5001"}]})"},
         "The reviews: the server answered with an error object."},
        {"a refusal of no more than success 0", {.path = "/6.0/reviews/*", .body = R"({"success":0})"},
         "The reviews: the server answered with an error object."},
        {"a refusal with its message", {.path = "/6.0/reviews/*", .body = R"({"success":0,"message":"You reviewed this already."})"},
         "You reviewed this already."},
        {"a refusal with its reason under 403",
         {.path = "/6.0/reviews/*", .status = 403, .body = R"({"success":"0","reason":"Sign in to review."})"}, "Sign in to review."},
        {"a success without a list", {.path = "/6.0/reviews/*", .body = R"({"success":1,"data":{"id":1}})"}, ""},
        {"a stall", {.path = "/6.0/reviews/*", .delayMs = 3000}, "The reviews: the server did not answer in time."},
        {"a dropped connection", {.path = "/6.0/reviews/*", .drop = true}, "The reviews: the answer broke off before its end."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the knob of the case before, so that only this case's answer is in force for
        // both requests.
        server->clearRouteKnobs();
        server->addRouteKnob(c.knob);
        page->clearHistory();
        // Without an item this is the full fetch, which on success would replace the whole store.
        sendFeedback("getReviews?callback=list&refresh=true");
        const Json listed = answerOf("list");
        sendFeedback("addReview?callback=write&itemId=5001&itemType=article&dataProvider=reviewData");
        const Json written = answerOf("write");
        // The list is told as failed in the same words as the write, never as a bare failure.
        if (std::string(c.what).starts_with("a refusal")) {
            // The server's answer is kept and only `reason` is set. `{"success":0}` becomes the
            // same object with the table's words as its reason, while "You reviewed this already."
            // is copied from `message`.
            Json explained = platform::parseJson(*c.knob.body).value();
            explained["reason"] = c.reason;
            EXPECT_EQ(written, explained) << "the server's own answer, with its reason";
            EXPECT_EQ(listed, explained);
        } else if (std::string(c.what) == "a success without a list") {
            // The write passes on what the server said, since it calls itself a success. The list
            // needs an array in `data`, finds an object, and so fails as the wrong shape under
            // status 200.
            EXPECT_EQ(written, platform::parseJson(*c.knob.body).value()) << "the server's own answer";
            EXPECT_EQ(listed, ZLContentDowloader::failureAnswer(ZVFailure{ZVDownloadKind::Reviews, std::nullopt, 200, ZVRefusal::WrongShape}));
        } else {
            // Nothing usable came back, so the answer is made by the app: the text "0" and the
            // words for the failure.
            EXPECT_EQ(written, (Json{{"success", "0"}, {"reason", c.reason}}));
            EXPECT_EQ(listed, written);
        }
        // Checked in each round, so a change is reported under the case that made it.
        EXPECT_EQ(storedReviews(), before);
    }
    server->clearRouteKnobs();
    loop->drain();
    // No write in the loop succeeded in storing anything, and none may be counted as an event.
    EXPECT_TRUE(omniture->events().empty());
}

// Calls `sendAnalytics` directly, without the server, with one item in three states of its rating:
// null, missing and 3.
TEST_F(ReviewsTest, ReviewEventsCarryTheItemUnderTheirKeysAndTheShownArticlesCategory) {
    Json item = {{"id", 12},         {"entity_id", "5001"},         {"parent_id", "101"},
                 {"title", "Storm"}, {"entity_type", "article"},    {"description", "Fine"},
                 {"rating", nullptr}, {"last_modified_device_id", "d-1"}};
    reviews().sendAnalytics(item, "Add");
    item.erase("rating");
    reviews().sendAnalytics(item, "Update");
    // A value starting with "default." names an event key whose value moves to the new key: the
    // title "Storm" goes from `ZelvoEventArticleTitle` to `article`. Another value, such as
    // "harbour", is taken as it stands and added under its key.
    ZVDataSource::sharedInstance().actionValueParams = Json{{"article", "default.ZelvoEventArticleTitle"}, {"custom.desk", "harbour"}};
    item["rating"] = 3;
    reviews().sendAnalytics(item, "Delete");
    // The data source is shared, so the parameters are taken back. The third event is expected to
    // carry them all the same, so they have to be read before `sendAnalytics` returns.
    ZVDataSource::sharedInstance().actionValueParams = Json::object();

    // The events are sent from workers: they arrive in any order, each naming its operation.
    auto seen = events(3);
    ASSERT_EQ(seen.size(), 3u);
    // Puts the events in the order of the calls: Add is 0, Update 1, and whatever else, here
    // Delete, 2.
    const auto rank = [](const std::pair<std::string, Json>& event) {
        const Json operation = event.second.value("ZelvoEventOperation", Json());
        return operation == "Add" ? 0 : operation == "Update" ? 1 : 2;
    };
    std::stable_sort(seen.begin(), seen.end(), [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
    EXPECT_EQ(seen[0].first, "ZelvoReviewComment") << "a null rating is a comment";
    EXPECT_EQ(seen[1].first, "ZelvoReviewRating") << "no rating at all counts as a rating";
    EXPECT_EQ(seen[2].first, "ZelvoReviewRating");
    const Json& first = seen[0].second;
    // Several fields go out under two keys: the entity's id as article and entity, the parent's as
    // category and parent, the review's as comment and review. The user is the device that last
    // changed the item.
    const std::pair<const char*, Json> keys[] = {
        {"ZelvoEventArticleId", "5001"},       {"ZelvoEventEntityID", "5001"},  {"ZelvoEventCategoryId", "101"},
        {"ZelvoEventParentID", "101"},         {"ZelvoEventArticleTitle", "Storm"}, {"ZelvoEventCommentId", 12},
        {"ZelvoEventReviewId", 12},            {"ZelvoEventEntityType", "article"}, {"ZelvoShareEventObjectType", "article"},
        {"ZelvoEventMessage", "Fine"},         {"ZelvoEventUserId", "d-1"},     {"ZelvoEventOperation", "Add"},
    };
    // A missing key reads as null, so it fails the comparison and the message names it.
    for (const auto& [key, value] : keys) EXPECT_EQ(first.value(key, Json()), value) << key;
    EXPECT_FALSE(first.contains("ZelvoEventRating")) << "a null value is left out";
    // The page's action parameters rename and add keys.
    EXPECT_EQ(seen[2].second.value("article", Json()), "Storm");
    EXPECT_FALSE(seen[2].second.contains("ZelvoEventArticleTitle"));
    EXPECT_EQ(seen[2].second.value("custom.desk", Json()), "harbour");
    EXPECT_EQ(seen[2].second.value("ZelvoEventRating", Json()), 3);
}

// The limit itself does not poll: an interval of 0.5 starts no timer, 0.6 does.
TEST_F(ReviewsTest, PollsAboveHalfASecondWhileOnline) {
    const struct {
        double interval;
        bool polls;
    } cases[] = {{0.5, false}, {0.6, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        // The order matters: the old manager goes first, then the settings are changed, and the
        // first `reviews()` after that makes a manager which finds the new interval.
        ZLUserReviewManager::resetSharedManagerForTesting();
        ZVAppSettingsManager::sharedInstance().setAppSettingsDict(Json{{"polling", {{"intervals", {{"review", c.interval}}}}}});
        // The count below is for this round alone.
        server->clearRequests();
        EXPECT_EQ(reviews().pollMgr() != nullptr, c.polls);
        // Just short of the 0.6 interval, yet past 0.5, so a timer wrongly started for the first
        // case would have fired by now.
        loop->advance(0.59);
        platform::DispatchQueue::awaitGlobalWork(5);
        EXPECT_TRUE(reviewRequests().empty());
        // Brings the clock to 0.61, past the first tick at 0.6 and well before a second at 1.2,
        // hence exactly one request.
        loop->advance(0.02);
        if (c.polls) {
            // The tick's fetch runs in the background; item 5002 in the file shows that it has
            // been stored.
            ASSERT_TRUE(loop->runUntil([&] { return storedReviews().contains("5002"); }, 10));
            EXPECT_EQ(reviewRequests().size(), 1u);
            EXPECT_EQ(reviewRequests()[0].path, "/6.0/reviews/40374");
        }
    }
    // Leaving the foreground stops the timer; coming back starts a new one.
    ZVUtilities::getAppDelegate().destroyAllTimers();
    EXPECT_EQ(reviews().pollMgr(), nullptr);
    platform::NotificationCenter::defaultCenter().post(kAppEnterForegroundNotification);
    EXPECT_NE(reviews().pollMgr(), nullptr);
    // The new manager has a running timer, which must not reach into the next test.
    ZLUserReviewManager::resetSharedManagerForTesting();
}

// Starts from the launch's own entry point, not from a page's command.
TEST_F(ReviewsTest, TheLaunchFetchesEveryReviewWhenFeedbackIsOn) {
    // The build's Info.plist turns reviews, books and custom content on.
    ASSERT_TRUE(platform::Bundle::main().boolForInfoDictionaryKey("userFeedbackEnabled"));
    ZVDataSource::sharedInstance().downloadOtherContent();
    // The launch does not wait for the fetch, so the test runs the main loop until the file has
    // the reviews.
    ASSERT_TRUE(loop->runUntil([&] { return storedReviews().contains("5002"); }, 10));
    EXPECT_EQ(reviewRequests().size(), 1u);
    // Offline, the page still reads what the launch brought.
    ZVUtilities::getAppDelegate().setIsReachable(false);
    sendFeedback("getReviews?callback=offline&itemId=5002");
    EXPECT_EQ(idsOf(answerOf("offline")["data"]), std::vector<std::string>{"1"});
}

}  // namespace
