// A page's data requests ("http://appsurl/getjson/articles/…") sent through the router of a
// template screen, against the sample server in virtual time: answers from the held list, more
// articles fetched from the server and merged, every kind of failed answer ending in the held
// list, offline answers with and without the alert, stamps compared on the 24-hour clock, the
// downloads of the network facade taken for a pending command, and the category file merge.

#include <gtest/gtest.h>

#include "support/SamplePublication.h"
#include "templates/screen/screen_fixture.h"

#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "networking/ZVCategoryDownloader.h"
#include "networking/ZVDataSource.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "templates/ZVBridgeRouteTable.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::Json;

// The long list of the sample (a sub-category of 103): 45 articles, 20 of which the launch brings.
const std::string kArchive = "208";
// The literal 20s in the tests below follow from this number: it is how many articles of 208 the
// model holds after SetUp, and so also the offset in the first fetch path (".../208/20/10").
// Change them together.
constexpr size_t kLaunchFetch = 20;

// The order of the list is kept, so comparing two results checks the sequence of articles as well
// as which ones are there.
std::vector<std::string> idsOf(const Json& items) {
    std::vector<std::string> ids;
    for (const Json& item : items) ids.push_back(platform::textOf(platform::objectForKey(item, "item_id")));
    return ids;
}

class DataRequestsTest : public ScreenTest {
protected:
    // The base fixture goes first because the rest uses its root screen and loop. The server start
    // is wrapped in an assertion since a fatal failure inside a helper would otherwise only leave
    // that helper and let SetUp run on without a server.
    void SetUp() override {
        ScreenTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(zvtest::startSampleServer(server));
        // The limits are chosen around the tests: 100 lies above the 45 articles of 208, so the
        // maximum stays out of the way unless a test lowers it, and the time-out of 1 is shorter
        // than the 3000 ms stall but longer than the 300 ms delay that must still succeed.
        setSettings(Json{{"maxArticles", 100}, {"badNetwork", {{"reqTimeout", 1}}}});
        ZVDataSourceManager::sharedInstance().setDataSource(publication().contentObject(0, kLaunchFetch));
        // Saving here gives the tests a stored file to compare with, so that a failed fetch can be
        // shown to leave it unchanged.
        ASSERT_TRUE(ZVDataSourceManager::sharedInstance().saveJsonData());
        // The handler table is shared by the whole process, so it is emptied before the handlers
        // are installed, and again in TearDown.
        ZVBridgeRouteTable::resetHandlers();
        installBridgeHandlers();
        page = root->page;
        page->setDelegate(root.get());
        page->loadHTMLString("<html><body>list</body></html>", platform::Url());
        // The load has to finish before the history is cleared; scripts that ran during loading
        // would otherwise be counted among the answers.
        loop->drain();
        page->clearHistory();
    }
    void TearDown() override {
        // Lets a request still on its way end while the loop and the server are there.
        loop->runUntil([] { return platform::BackgroundWork::inFlight() == 0; }, 10);
        // The queue pointer can be null, hence the check. Waiting here keeps a download from
        // finishing after the screen and server it belongs to are gone.
        if (auto* json = ZVDataSource::sharedInstance().mJsonDownloaderQueue()) json->waitUntilAllOperationsAreFinished();
        // The page was given a raw pointer to the root screen, so it is cut before the base
        // fixture takes the screen down.
        page->setDelegate(nullptr);
        ZVBridgeRouteTable::resetHandlers();
        server->stop();
        // These three addresses are globals that outlive the fixture. They go back to their build
        // values so that a later test does not inherit the ones used here.
        ZVDomainURL.restoreBuildValue();
        ZVBasePNSURL.restoreBuildValue();
        ZVBaseResourceURL.restoreBuildValue();
        ScreenTest::TearDown();
    }

    static const sampleserver::Publication& publication() { return zvtest::samplePublication(); }
    static std::string netId() { return publication().netId; }
    // The server's list of a category, as it would serve it.
    static std::vector<std::string> serverIds(const std::string& cid, size_t count) {
        // The ids are a copy, so shortening them leaves the shared publication alone. An unknown
        // category makes at() throw, which fails the test instead of yielding an empty
        // expectation.
        auto ids = idsOf(publication().articles.at(cid));
        // Without the min, resize would pad a short list with empty ids: asking for 50 of the 45
        // articles in 208 must give 45.
        ids.resize(std::min(count, ids.size()));
        return ids;
    }
    Json heldArticles(const std::string& cid) const { return root->getDataSourceForId(cid); }
    std::string storedContent() const {
        // A file that cannot be read counts as empty text.
        return platform::readFile(ZVCache::sharedCache().getJSONDataStoredPath()).value_or("");
    }

    // The page sends a command; answers whether the web view would load it.
    bool pageSends(const std::string& url) { return page->simulatePageLoad(url, platform::NavigationType::LinkClicked); }

    // The answers the page got, in order: callback name, value, and the failure that came with
    // it as a second argument (null when none).
    struct PageAnswer {
        std::string callback;
        Json value;
        Json failure;
    };
    // The whole script history is read again on each call, so the result covers everything since
    // the last clearHistory. A test that sends two commands without clearing finds the second
    // answer at index 1.
    std::vector<PageAnswer> answers() const {
        std::vector<PageAnswer> found;
        for (const std::string& script : page->scriptHistory()) {
            // Scripts that are not a call on oTmpl are passed over. An empty script already fails
            // the first test, so back() is not reached on it.
            if (script.rfind("oTmpl.", 0) != 0 || script.back() != ')') continue;
            const size_t open = script.find('(');
            // Takes the text between the outer brackets. For oTmpl.cb([1],{"a":2}) the bracket is
            // at 8 and the length is 21, so 21 - 8 - 2 = 11 characters remain: [1],{"a":2}. The
            // name below is the 8 - 6 = 2 characters from position 6, "cb".
            std::string value = script.substr(open + 1, script.size() - open - 2);
            // Undoes the escaping of "</" in scripts. Dropping the character after "<" removes the
            // backslash, and the search can go on from the same place because the text there no
            // longer matches.
            for (size_t at = value.find("<\\/"); at != std::string::npos; at = value.find("<\\/", at)) value.erase(at + 1, 1);
            // The square brackets turn one or two arguments into a single JSON array. Text that
            // does not parse becomes the value "unreadable", so a test fails on its comparison
            // rather than on a missing answer.
            const Json arguments = platform::parseJson("[" + value + "]").value_or(Json::array({Json("unreadable")}));
            found.push_back({script.substr(6, open - 6), arguments[0], arguments.size() > 1 ? arguments[1] : Json()});
        }
        return found;
    }
    // The count is a total since the last clearHistory, not a number of further answers: after one
    // answer has come, waiting for the next takes a count of 2. The result is false when the limit
    // passes first, so callers assert on it.
    bool waitForAnswers(size_t count) {
        return loop->runUntil([&] { return answers().size() >= count; }, 10);
    }
    // The records are copies, so they stay valid after the server's own list is cleared. Other
    // traffic to the server is filtered out by path.
    std::vector<sampleserver::RequestRecord> articlesRequests() const {
        std::vector<sampleserver::RequestRecord> found;
        for (auto& record : server->requests())
            if (record.path.find("/getjson/articles/") != std::string::npos) found.push_back(record);
        return found;
    }
    // A command is pending while the flag is set and a callback name is kept. Both must be gone
    // after an answer, or a later download would be taken for this command and answered to the
    // page again.
    void expectCommandSettled() const {
        EXPECT_FALSE(root->isGetJSONArticlesReq);
        EXPECT_EQ(root->getJsonCallBackMethod, "");
    }

    std::unique_ptr<sampleserver::SampleServer> server;
    // The root screen's own page, shared with it, so commands sent here go through the screen as
    // its delegate.
    std::shared_ptr<platform::HeadlessWebView> page;
};

// ---- answers from the held list ------------------------------------------------------------------

TEST_F(DataRequestsTest, HeldArticlesAnswerAtOnceWithoutAskingTheServer) {
    // A missing or empty count and a count of zero are different cases: the first two give the
    // whole held list, zero gives an empty list that still counts as an answer.
    struct Case {
        const char* name;
        std::string query;
        std::string category;
        std::vector<std::string> expected;
    } cases[] = {
        {"a count below what is held: the first ones", "cnt=5", kArchive, serverIds(kArchive, 5)},
        {"exactly what is held", "cnt=20", kArchive, serverIds(kArchive, 20)},
        {"no count: everything held", "", kArchive, serverIds(kArchive, 20)},
        {"an empty count: everything held", "cnt=", kArchive, serverIds(kArchive, 20)},
        {"a count of zero", "cnt=0", kArchive, {}},
        {"with sub-categories, whatever the count", "cnt=2&includeSubCats=true", "101",
         idsOf(ZVDataSourceManager::sharedInstance().getAllArticlesForCategoryID("101"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page->clearHistory();
        server->clearRequests();
        EXPECT_FALSE(pageSends("http://appsurl/getjson/articles/" + c.category + "?callback=gotList&" + c.query));
        // Read without running the loop, so an answer that came only on a later turn would fail
        // the count below.
        const auto got = answers();
        ASSERT_EQ(got.size(), 1u) << "answered at once, on the same turn";
        EXPECT_EQ(got[0].callback, "gotList");
        EXPECT_EQ(idsOf(got[0].value), c.expected);
        EXPECT_TRUE(articlesRequests().empty());
        expectCommandSettled();
    }
    // The sub-category case takes its expected ids from this same call, so an empty result on both
    // sides would match. The fixed 10 rules that out, and being above the count of 2 it shows that
    // the count was not applied.
    EXPECT_EQ(ZVDataSourceManager::sharedInstance().getAllArticlesForCategoryID("101").size(), 10u)
        << "the sub-category case covers the category and its two sub-categories";
}

TEST_F(DataRequestsTest, ApostrophesInHandedOverArticlesReachThePageIntact) {
    EXPECT_FALSE(pageSends("http://appsurl/getjson/articles/208?callback=gotList&cnt=3"));
    ASSERT_EQ(answers().size(), 1u);
    const Json value = answers()[0].value;
    ASSERT_EQ(value.size(), 3u);
    // Kept in a local because heldArticles returns by value: begin() and end() from two separate
    // calls would belong to two different objects.
    const Json held = heldArticles(kArchive);
    const Json expected(held.begin(), held.begin() + 3);
    EXPECT_EQ(value, expected);
    // The comparison above would also hold for titles without an apostrophe. This makes sure the
    // sample really has one in the first article.
    EXPECT_NE(platform::textOf(value[0]["item_title"]).find("harbourmaster's"), std::string::npos);
}

// ---- more articles from the server ---------------------------------------------------------------

TEST_F(DataRequestsTest, MoreThanHeldAreFetchedMergedStoredAndAnsweredWhole) {
    EXPECT_FALSE(pageSends("http://appsurl/getjson/articles/208?callback=gotMore&cnt=30"));
    EXPECT_TRUE(answers().empty()) << "the page waits for the server";
    // Checked before the loop runs, while the fetch is still on its way.
    EXPECT_TRUE(ZVUtilities::getAppDelegate().isLoadRelatedArticles());
    ASSERT_TRUE(waitForAnswers(1));

    const auto requests = articlesRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/6.0/getjson/articles/" + netId() + "/208/20/10") << "offset held, count wanted";
    EXPECT_EQ(requests[0].body, "");
    EXPECT_FALSE(requests[0].requestContext.has_value());

    const auto got = answers();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].callback, "gotMore");
    EXPECT_EQ(idsOf(got[0].value), serverIds(kArchive, 30));
    EXPECT_EQ(heldArticles(kArchive).size(), 30u);
    const auto stored = platform::parseJson(storedContent());
    ASSERT_TRUE(stored);
    // The 30th article was not part of the launch fetch, so its id can be in the file only if the
    // model was saved after the merge.
    EXPECT_NE(storedContent().find(serverIds(kArchive, 30).back()), std::string::npos) << "the model was stored";
    expectCommandSettled();

    // Now held: answered at once.
    server->clearRequests();
    // The same count as before now equals what is held, so no fetch is needed. The history was not
    // cleared, which is why this answer is the second one.
    EXPECT_FALSE(pageSends("http://appsurl/getjson/articles/208?callback=again&cnt=30"));
    ASSERT_EQ(answers().size(), 2u);
    EXPECT_EQ(idsOf(answers()[1].value), serverIds(kArchive, 30));
    EXPECT_TRUE(articlesRequests().empty());
}

TEST_F(DataRequestsTest, APhoneAsksWithTheDeviceMarker) {
    platform::Application::shared().setDeviceKind(platform::DeviceKind::Phone);
    // The 8 is the number of articles to add, not the total wanted: it goes into the path as it
    // is, after the offset of 20 held. A page's cnt is a total, so cnt=30 becomes 10 here.
    const auto request = root->getArtclesRequestForItems(8, kArchive);
    EXPECT_EQ(request.url.absoluteString(),
              server->domainURL() + "getjson/articles/" + netId() + "/208/20/8?dev=smartphone");
    EXPECT_EQ(request.httpMethod, "GET");
    EXPECT_TRUE(request.httpBody.empty());
    EXPECT_FALSE(request.allHTTPHeaderFields.contains("Authorization"));
}

// Every failed answer is told to the page as one: the held list comes with the failure, in the
// failure words, as the answer's second argument; it is never a plain success.
TEST_F(DataRequestsTest, AFailedFetchAnswersTheHeldListWithItsFailureAndKeepsModelAndFile) {
    // One exact path serves all the cases, because a failed fetch leaves 20 articles held and the
    // next case therefore asks for the same offset and count.
    const std::string route = "/6.0/getjson/articles/" + netId() + "/208/20/10";
    // "logged" is a piece of the expected log text. A null "reason" means that the test does not
    // pin the reason down, as for the dropped connection.
    struct Case {
        const char* name;
        sampleserver::RouteKnob knob;
        const char* logged;
        const char* reason;
    } cases[] = {
        {"server error", {.path = route, .status = 500}, "HTTP status 500", "serverError"},
        {"an HTML page", {.path = route, .body = "<html><body>Maintenance</body></html>", .contentType = "text/html"},
         "an HTML page", "invalidAnswer"},
        {"an object", {.path = route, .body = "{}"}, "no list of articles", "invalidAnswer"},
        {"malformed JSON", {.path = route, .body = "[{\"item_id\": "}, "not JSON", "invalidAnswer"},
        {"an empty list", {.path = route, .body = "[]"}, "no articles", "invalidAnswer"},
        {"a list of other things", {.path = route, .body = "[1, \"two\"]"}, "an article that is no record", "invalidAnswer"},
        {"a stall past the time-out", {.path = route, .delayMs = 3000}, "failed", "timedOut"},
        {"a dropped connection", {.path = route, .drop = true}, "failed", nullptr},
    };
    const std::string fileBefore = storedContent();
    const Json heldBefore = heldArticles(kArchive);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the fault of the case before would still be set on the same route.
        server->clearRouteKnobs();
        server->addRouteKnob(c.knob);
        page->clearHistory();
        // Created anew in each round, so a line logged by an earlier case cannot satisfy the log
        // checks of this one.
        platform::LogCapture log;
        EXPECT_FALSE(pageSends("http://appsurl/getjson/articles/208?callback=gotMore&cnt=30"));
        ASSERT_TRUE(waitForAnswers(1));
        const auto got = answers();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].callback, "gotMore");
        EXPECT_EQ(got[0].value, heldBefore);
        EXPECT_EQ(platform::textForKey(got[0].failure, "status"), "false") << got[0].failure.dump();
        if (c.reason) {
            EXPECT_EQ(platform::textForKey(got[0].failure, "reason"), c.reason);
        }
        EXPECT_NE(platform::textForKey(got[0].failure, "message").find("The list of more articles: "), std::string::npos)
            << got[0].failure.dump();
        EXPECT_EQ(heldArticles(kArchive), heldBefore);
        EXPECT_EQ(storedContent(), fileBefore);
        EXPECT_TRUE(log.contains("More articles of category 208 failed"));
        EXPECT_TRUE(log.contains(c.logged));
        expectCommandSettled();
    }
}

TEST_F(DataRequestsTest, AtTheMaximumTheHeldListIsAnsweredWithoutAsking) {
    // Replaces the 100 from SetUp with exactly the number held. The page still asks for 30, so it
    // is the maximum and not the count that stops the fetch.
    setSettings(Json{{"maxArticles", 20}});
    EXPECT_FALSE(pageSends("http://appsurl/getjson/articles/208?callback=gotMore&cnt=30"));
    ASSERT_EQ(answers().size(), 1u);
    EXPECT_EQ(idsOf(answers()[0].value), serverIds(kArchive, 20));
    EXPECT_TRUE(articlesRequests().empty());
    expectCommandSettled();
}

TEST_F(DataRequestsTest, WhileMoreAreOnTheirWayEachCommandGetsOneAnswer) {
    // The delay keeps the first fetch open long enough for the second command to arrive, yet stays
    // below the request time-out.
    server->addRouteKnob({.path = "/6.0/getjson/articles/*", .delayMs = 300});
    EXPECT_FALSE(pageSends("http://appsurl/getjson/articles/208?callback=first&cnt=30"));
    EXPECT_FALSE(pageSends("http://appsurl/getjson/articles/208?callback=second&cnt=40"));
    ASSERT_EQ(answers().size(), 1u) << "the second is answered at once with what is held";
    EXPECT_EQ(answers()[0].callback, "second");
    EXPECT_EQ(idsOf(answers()[0].value), serverIds(kArchive, 20));

    ASSERT_TRUE(waitForAnswers(2));
    // The answers come in the reverse order of the commands. The first gets its own 30 articles;
    // the second's wish for 40 neither starts a fetch nor widens the one under way.
    EXPECT_EQ(answers()[1].callback, "first");
    EXPECT_EQ(idsOf(answers()[1].value), serverIds(kArchive, 30));
    EXPECT_TRUE(answers()[1].failure.is_null()) << "a success carries no failure";
    EXPECT_EQ(articlesRequests().size(), 1u);
    // The condition never holds, so the loop runs for the full time and a late duplicate answer
    // would have the chance to show up.
    loop->runUntil([] { return false; }, 1);
    EXPECT_EQ(answers().size(), 2u) << "nothing is answered twice";
}

// ---- offline -------------------------------------------------------------------------------------

TEST_F(DataRequestsTest, OfflineTheHeldListIsAnsweredWithTheAlertUnlessThePageAsksForSilence) {
    setOffline();
    // A missing or empty parameter counts as a wish for the alert; of the values tried here,
    // "false" and "no" silence it.
    struct Case {
        const char* query;
        bool alert;
    } cases[] = {
        {"", true},
        {"&alertNoInternet=true", true},
        {"&alertNoInternet=", true},
        {"&alertNoInternet=false", false},
        {"&alertNoInternet=no", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // An alert left from the case before would be counted in this one, so the screen is
        // cleared first.
        for (const auto& alert : platform::AlertView::visibleAlerts()) alert->dismissWithClickedButtonIndex(0, false);
        loop->drain();
        page->clearHistory();
        EXPECT_FALSE(pageSends(std::string("http://appsurl/getjson/articles/208?callback=gotMore&cnt=30") + c.query));
        ASSERT_EQ(answers().size(), 1u);
        EXPECT_EQ(idsOf(answers()[0].value), serverIds(kArchive, 20));
        EXPECT_EQ(platform::textForKey(answers()[0].failure, "reason"), "offline") << "the page hears it is offline";
        loop->drain();
        // The answer is there at once, but the alerts are counted only after the loop has been
        // drained, so one that is put up on a later turn is not missed.
        const auto alerts = platform::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), c.alert ? 1u : 0u);
        if (c.alert) {
            EXPECT_EQ(alerts[0]->tag(), 10);
        }
        expectCommandSettled();
    }
    EXPECT_TRUE(articlesRequests().empty());
}

// ---- downloads of the network facade -------------------------------------------------------------

TEST_F(DataRequestsTest, AScreensOwnDownloadAfterADirectAnswerIsNotTakenForTheCommand) {
    EXPECT_FALSE(pageSends("http://appsurl/getjson/articles/208?callback=gotList&cnt=5"));
    ASSERT_EQ(answers().size(), 1u);
    // The screen's own next page: not merged by the base, no second answer.
    root->requestJsonItemsForRequest(root->getArtclesRequestForItems(10, kArchive), false);
    // Set as soon as the request is handed over, before the loop has run the download.
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults().boolForKey(kIsImageDownloadInProgress));
    // No answer is expected here, so the test waits for the queue to empty instead. The drain that
    // follows lets any remaining callbacks run before the counts are checked.
    ASSERT_TRUE(loop->runUntil([&] { return ZVDataSource::sharedInstance().mJsonDownloaderQueue()->operationCount() == 0; }, 10));
    loop->drain();
    EXPECT_EQ(answers().size(), 1u);
    EXPECT_EQ(heldArticles(kArchive).size(), 20u);
}

TEST_F(DataRequestsTest, APendingCommandTakesTheDownloadOrItsFailure) {
    // A success has no failure argument, and its reason then reads as empty text, which is what
    // the default stands for.
    struct Case {
        const char* name;
        std::optional<sampleserver::RouteKnob> knob;
        size_t answered;
        size_t held;
        const char* reason = "";  // the failure the page is told
    } cases[] = {
        {"merged and answered whole", std::nullopt, 30, 30},
        {"failed: the held list", sampleserver::RouteKnob{.path = "/6.0/getjson/articles/*", .status = 500}, 20, 20, "serverError"},
        // An answer of no articles is no answer to the page's request for more: told as a failure.
        {"no articles: the held list", sampleserver::RouteKnob{.path = "/6.0/getjson/articles/*", .body = "[]"}, 20, 20, "invalidAnswer"},
        {"no article's records: the held list", sampleserver::RouteKnob{.path = "/6.0/getjson/articles/*", .body = R"({"count":10})"}, 20, 20,
         "invalidAnswer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case grows the list to 30. Starting again from 20 keeps the offset and the
        // expected counts the same for the failing cases.
        ZVDataSourceManager::sharedInstance().setDataSource(publication().contentObject(0, kLaunchFetch));
        server->clearRouteKnobs();
        if (c.knob) server->addRouteKnob(*c.knob);
        page->clearHistory();
        root->loadingView = std::make_shared<platform::View>();
        // The callback name, the flag and the calling page together make a command pending. They
        // are set by hand so that the download started below, which does not come from the router,
        // is taken as its answer.
        root->getJsonCallBackMethod = "pending";
        root->isGetJSONArticlesReq = true;
        root->setCallingWebView(page.get());
        root->requestJsonItemsForRequest(root->getArtclesRequestForItems(10, kArchive), false);
        ASSERT_TRUE(waitForAnswers(1));
        EXPECT_EQ(answers()[0].callback, "pending");
        EXPECT_EQ(answers()[0].value.size(), c.answered);
        EXPECT_EQ(platform::textForKey(answers()[0].failure, "reason"), c.reason) << "a failure is told as one";
        EXPECT_EQ(heldArticles(kArchive).size(), c.held);
        // The loading box goes; a failure puts up the box with the download's error texts instead.
        EXPECT_EQ(root->loadingView != nullptr, c.knob.has_value());
        expectCommandSettled();
    }
}

// ---- stamps --------------------------------------------------------------------------------------

TEST_F(DataRequestsTest, APageStampedOlderThanTheAppGetsTheNewerData) {
    // With these two entries the latest stamp overall is 15:40 on the 28th, which is what a
    // request without a category is measured against.
    ZVDataSourceManager::sharedInstance().setCacheStatus(Json::array({
        {{"tab", "5"}, {"category_id", "208"}, {"updated_datetime", "2026-11-28 15:40:00"}},
        {{"tab", "5"}, {"category_id", "104"}, {"updated_datetime", "2026-11-20 09:10:00"}},
    }));
    // No value in "answered" means that the page must get no answer at all, as when its stamp is
    // equal or later. The 03:40 case matters most: read on a 12-hour clock it would equal 15:40
    // and the page would miss the newer data. A stamp that is no date counts as old, while a
    // category without an entry is never answered, however old the page's stamp.
    struct Case {
        const char* name;
        std::string path;
        std::string stamp;  // percent-encoded, as pages send it
        std::optional<size_t> answered;
    } cases[] = {
        {"the same stamp", "208", "2026-11-28%2015:40:00", std::nullopt},
        {"a later afternoon stamp", "208", "2026-11-28%2016:05:00", std::nullopt},
        {"an earlier morning stamp", "208", "2026-11-28%2003:40:00", 20},
        {"an earlier afternoon stamp", "208", "2026-11-28%2013:00:00", 20},
        {"a stamp that is no date", "208", "yesterday", 20},
        {"a category without a stamp", "101", "2020-01-01%2000:00:00", std::nullopt},
        {"no category: the latest stamp, the whole model", "", "2026-11-28%2012:00:00", 4},
        {"no category, up to date", "", "2026-11-28%2015:40:00", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page->clearHistory();
        EXPECT_FALSE(pageSends("http://appsurl/getjson/articles/" + c.path + "?callback=fresh&currCatTS=" + c.stamp));
        const auto got = answers();
        ASSERT_EQ(got.size(), c.answered ? 1u : 0u);
        if (c.answered) {
            EXPECT_EQ(got[0].callback, "fresh");
            EXPECT_EQ(got[0].value.size(), *c.answered);
        }
        EXPECT_FALSE(root->isGetJSONArticlesReq) << "a stamped request is no pending command";
    }
    EXPECT_TRUE(articlesRequests().empty());
}

// ---- refresh hand-over, article arrays, category file merge ---------------------------------------

TEST_F(DataRequestsTest, TheRefreshHandsThePageItsListsData) {
    // The screen's own address decides what is handed over: an article list gives its articles,
    // the categories page the 4 entries of the model, a single article nothing. Without a callback
    // name there is nobody to answer.
    struct Case {
        std::string screenUrl;
        std::string query;
        std::optional<size_t> answered;
    } cases[] = {
        {server->domainURL() + "articles/" + netId() + "/208?tmpl=list.html", "cb=refreshed", kLaunchFetch},
        {server->domainURL() + "categories/" + netId() + "/0", "cb=refreshed", 4},
        {server->domainURL() + "article/" + netId() + "/208/5055", "cb=refreshed", std::nullopt},
        {server->domainURL() + "articles/" + netId() + "/208", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screenUrl + " " + c.query);
        page->clearHistory();
        // Set before the call because the refresh reads the kind of list from the screen's
        // request, not from the refresh address.
        root->setWebRequest(platform::UrlRequest(platform::Url(c.screenUrl)));
        root->sendBgFetchData(platform::UrlRequest(platform::Url("http://appsurl/refresh?" + c.query)), page.get());
        ASSERT_EQ(answers().size(), c.answered ? 1u : 0u);
        if (c.answered) {
            EXPECT_EQ(answers()[0].value.size(), *c.answered);
        }
    }
}

TEST_F(DataRequestsTest, ArticleArraysOfRootsAndDirectSubCategories) {
    EXPECT_EQ(root->getCatorSubCatJson("208")->size(), kLaunchFetch);
    EXPECT_EQ(root->getCatorSubCatJson("201")->size(), 4u);
    // An unknown id gives no value at all, which differs from a category with an empty list.
    EXPECT_FALSE(root->getCatorSubCatJson("999"));

    root->setArticlesItemDataSource(Json::array({{{"item_id", "1"}}}));
    // Updating appends to what was set, while setting replaces it; a value that is not a list
    // leaves an empty array behind.
    root->updateArticlesItemDataSource(Json::array({{{"item_id", "2"}}, {{"item_id", "3"}}}));
    EXPECT_EQ(idsOf(root->articlesDataSource()), (std::vector<std::string>{"1", "2", "3"}));
    root->setArticlesItemDataSource(Json("not a list"));
    EXPECT_EQ(root->articlesDataSource(), Json::array());
}

TEST_F(DataRequestsTest, ADownloadedCategoryFileReplacesItsRootAndIsStoredUnderIt) {
    const Json skeleton = publication().skeleton();
    // The root is the topmost category above an id: 202 leads to 101, a root leads to itself, and
    // an id that is not in the tree leads to nothing.
    struct RootCase {
        const char* id;
        std::optional<std::string> root;
    } roots[] = {{"101", "101"}, {"202", "101"}, {"208", "103"}, {"104", "104"}, {"999", std::nullopt}};
    for (const RootCase& c : roots) EXPECT_EQ(ZVViewController::getRootCat(skeleton, c.id), c.root) << c.id;

    Json news = publication().categoryWithArticles(*publication().findCategory("101"));
    news["category_title"] = "News, refreshed";
    const Json file = {{"json", news}, {"skeleton", skeleton}};
    // The array holds the file as text, then a category id. The id is the sub-category 202 on
    // purpose: the data must still replace and be stored under its root, 101.
    root->processTheData(Json::array({file.dump(), "202"}));
    EXPECT_EQ(ZVDataSourceManager::sharedInstance().getCategoryJsonWithID("101")->at("category_title"), "News, refreshed");
    const auto path = platform::safeJoin(ZVCache::sharedCache().getJSONDataStoredPathBase(), "101");
    ASSERT_TRUE(path);
    // Just the "json" part is stored; the skeleton serves to find the root and is not written with
    // it.
    EXPECT_EQ(platform::parseJson(platform::readFile(*path).value_or("")), news);

    // Files that cannot be merged change nothing.
    const Json before = ZVDataSourceManager::sharedInstance().dataSource();
    // In turn: no category id, text that is broken JSON, an id outside the skeleton, and a null
    // category. One comparison after all four is enough, since a change by any of them would show
    // in the model.
    root->processTheData(Json::array({file.dump()}));
    root->processTheData(Json::array({"{\"json\": ", "101"}));
    root->processTheData(Json::array({file.dump(), "999"}));
    root->processTheData(Json::array({Json{{"json", nullptr}, {"skeleton", skeleton}}, "101"}));
    EXPECT_EQ(ZVDataSourceManager::sharedInstance().dataSource(), before);
}

}  // namespace
