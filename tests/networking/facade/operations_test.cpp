// The download operations against the local platform server: what they send, what their
// delegates hear for good and bad answers (status matrix, stalls, dropped connections, sign-in
// answers), what they store, and how cancelling ends them with the facade's counters balanced.

#include "NetFixture.h"

#include "networking/ZVPlatformRequest.h"
#include "platform/FileUtil.h"

using namespace nettest;
using sampleserver::RouteKnob;

namespace {

// Queues downloads through the facade, turns the main loop until they have ended, and then
// compares what the delegate heard, what the server received and what the cache holds. A route
// knob shapes the answer for one path; without a knob the server gives its own. Knobs and request
// records use the path with its "/6.0/" prefix, while the facade takes full URLs, so most tests
// build both forms. Cancelling is tested with long server delays and timers on the main loop,
// which fire because finishDownloads() turns the loop while the transfer is out. Delegates gather
// calls over a whole test, so a second download in the same test adds to the count.
class OperationsTest : public NetTest {
protected:
    // The fixture holds the owning pointer, because a queued operation doesn't keep its delegate
    // alive.
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();

    std::string skeletonPath() const { return path("getjson/skeleton/" + netId()); }
    std::string skeletonURL() const { return url("getjson/skeleton/" + netId()); }

    // Runs one JSON download of `target` to its end.
    void downloadJson(const std::string& target) {
        facade().getJsonForURL(target, ZVDownloadKind::Content, delegate, false);
        finishDownloads();
    }

    std::optional<std::string> storedFavorites() {
        return ZVCache::sharedCache().dataForPath(kFavoritePath, ZVCacheDirectoryJSONData);
    }
};

TEST_F(OperationsTest, JsonDownloadPostsTheRequestContextAndTellsItsDelegateOnTheMainThread) {
    // Both parts of the entry are used: the context goes into the posted body beside the device
    // id, and the access token becomes the Bearer header.
    signIn(Json{{"context", {{"user", "u-1"}}}, {"access_token", "tok"}});
    platform::LogCapture log;
    downloadJson(skeletonURL());

    ASSERT_EQ(delegate->count(), 1u);
    const Told told = delegate->last();
    EXPECT_EQ(told.statusCode, 200);
    EXPECT_FALSE(told.error);
    ASSERT_TRUE(told.dataSource);
    EXPECT_TRUE(told.onMainThread);

    const auto records = requestsTo(skeletonPath());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].method, "POST");
    // The body is compared as text, so the order of the keys and the absence of spaces matter too.
    EXPECT_EQ(records[0].body, R"({"context":{"user":"u-1"},"device_id":")" + UIDevice::deviceUniqueIdentifier() + R"("})");
    EXPECT_EQ(records[0].header("Authorization"), "Bearer tok");
    EXPECT_TRUE(log.contains("[NETWORK_STATE] Request made for URL - " + skeletonURL()));
    EXPECT_TRUE(log.contains("[NETWORK_STATE] Download completed successfully for URL - " + skeletonURL()));
}

// An accepted answer is parsed once: the gate's parse is the download's value (a second tree of
// the whole content stayed with the allocator). A large one takes the worker's way.
TEST_F(OperationsTest, AnAcceptedAnswerIsParsedOnce) {
    // Builds a JSON array of about the given size. The count starts at 2 for the brackets and adds
    // each item's text plus 1 for a comma, stopping at the first total that isn't below the
    // target. The last item has no comma, so the real text is one byte shorter than the count.
    const auto answerOf = [](size_t bytes) {
        Json list = Json::array();
        for (size_t size = 2; size < bytes;) {
            list.push_back(Json{{"id", std::to_string(list.size())}, {"title", std::string(200, 'x')}});
            size += list.back().dump().size() + 1;
        }
        return list.dump();
    };
    // Parsed where it came in, and by a worker.
    for (const std::string& answer : {answerOf(ZVJsonDownloader::kParseOffMainThreadSize / 2),
                                      answerOf(2 * ZVJsonDownloader::kParseOffMainThreadSize)}) {
        SCOPED_TRACE(answer.size());
        server->clearRouteKnobs();
        server->addRouteKnob({.path = skeletonPath(), .body = answer});
        const auto before = platform::jsonTextParsed();
        downloadJson(skeletonURL());
        // The parser's counter is a running total, so the difference belongs to this download. It
        // has to be taken before the comparison below, which parses the answer once more.
        const auto parsed = platform::jsonTextParsed() - before;
        ASSERT_GT(delegate->count(), 0u);
        ASSERT_TRUE(delegate->last().dataSource);
        EXPECT_EQ(*delegate->last().dataSource, *platform::parseJson(answer));
        // At least one answer's length shows that the text was parsed at all. The upper limit
        // leaves room for other small JSON, but not for a second pass over the whole answer.
        EXPECT_GE(parsed, answer.size());
        EXPECT_LT(parsed, 2 * answer.size()) << "the answer was parsed more than once";
    }
}

// Every bad answer reaches the caller as a clear failure, is logged, and leaves the stored
// favourites (the facade's own JSON download) as they were.
// Screens are told while the download waits; the application delegate on a later turn, after the
// download has ended.
TEST_F(OperationsTest, ApplicationDelegateHearsOfJsonWithoutTheDownloadWaiting) {
    // Whether the operation is over can only be read during the callback, so this delegate notes
    // it there. A look after finishDownloads() would find both operations ended.
    struct Watcher : ZVOperationDelegate {
        explicit Watcher(bool app) : app(app) {}
        void jsonDidFinish(ZVJsonDownloader& op) override {
            calls.push_back({op.isFinishedOperation(), platform::MainLoop::main().isMainThread()});
        }
        // This answer is the only difference between the two delegates; URL, kind and server
        // answer are the same for both downloads.
        bool isApplicationDelegate() const override { return app; }
        bool app;
        std::vector<std::pair<bool, bool>> calls;  // (download already over, on the main thread)
    };
    auto screen = std::make_shared<Watcher>(false);
    auto application = std::make_shared<Watcher>(true);
    facade().getJsonForURL(skeletonURL(), ZVDownloadKind::Content, screen, false);
    facade().getJsonForURL(skeletonURL(), ZVDownloadKind::Content, application, false);
    finishDownloads();
    ASSERT_EQ(screen->calls.size(), 1u);
    // The first value is false because the operation is still waiting for the callback to return.
    // A screen may therefore rely on the operation being unfinished while it is told, which the
    // application delegate may not.
    EXPECT_EQ(screen->calls[0], std::make_pair(false, true));
    ASSERT_EQ(application->calls.size(), 1u);
    EXPECT_EQ(application->calls[0], std::make_pair(true, true));
}

TEST_F(OperationsTest, StatusMatrixGivesClearFailuresAndKeepsTheStoredCopy) {
    // Shortens the request time-out so that the case with a 3000 ms delay fails instead of getting
    // its answer late.
    ZVAppSettingsManager::sharedInstance().setAppSettingsDict(Json{{"badNetwork", {{"reqTimeout", 1}}}});
    const std::string favoritesPath = path("getjson/favorites/" + netId() + "/" + UIDevice::deviceUniqueIdentifier());
    struct Case {
        const char* name;
        RouteKnob knob;
        int status;           // what the delegate reads as statusCode
        bool hasError;
        bool hasDataSource;
        const char* logged;
    };
    // An error doesn't rule out a data source. The 500, the error object under 200 and the 401
    // hold valid JSON, which is handed over together with the error; HTML, an empty body, cut-off
    // JSON and failed transfers leave none. The status is 0 where no answer arrived, and stays 200
    // where the answer came but its content was refused.
    const Case cases[] = {
        {"500", {.status = 500, .body = R"({"error":"boom"})"}, 500, true, true, "HTTP status 500"},
        {"404 HTML page", {.status = 404, .body = "<html><body>Not here</body></html>", .contentType = "text/html"},
         404, true, false, "HTTP status 404"},
        // An answer that is no content is a failed download (the gate refuses it), not a success.
        {"empty body", {.body = ""}, 200, true, false, "refused for URL"},
        {"malformed JSON", {.body = R"({"items": [1, 2)"}, 200, true, false, "not JSON"},
        {"error object under 200", {.body = R"({"error":{"code":3,"message":"no"}})"}, 200, true, true, "an error object"},
        {"HTML page under a JSON type", {.body = "<html><body>Not here</body></html>"}, 200, true, false, "an HTML page"},
        {"stall past the time-out", {.delayMs = 3000}, 0, true, false, "Download failed for URL"},
        {"dropped connection", {.drop = true}, 0, true, false, "Download failed for URL"},
        {"401 without sign-in URL", {.status = 401, .body = R"({"conf":{}})"}, 401, true, true, "HTTP status 401"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The stored copy is put back for every case with a text that none of the answers
        // contains, so any write by the facade shows up as a difference.
        ASSERT_TRUE(ZVCache::sharedCache().storeDataOfTypeForPath("[\"kept\"]", ZVCacheDirectoryJSONData, kFavoritePath));
        RouteKnob knob = c.knob;
        knob.path = favoritesPath;
        server->clearRouteKnobs();
        server->addRouteKnob(knob);
        // A new recorder for each case lets the count of 1 below speak for this case alone.
        auto recorder = std::make_shared<RecordingDelegate>();
        platform::LogCapture log;

        // The facade stores the favourites; a second delegate on the same URL shows what callers see.
        facade().getForcedFavoriteItemsIfNescessary();
        // The knob is bound to the path, so this download and the facade's own get the same bad
        // answer.
        facade().getJsonForURL(url(favoritesPath.substr(5)), ZVDownloadKind::Content, recorder, false);
        finishDownloads();

        EXPECT_EQ(storedFavorites(), "[\"kept\"]");
        ASSERT_EQ(recorder->count(), 1u);
        const Told told = recorder->last();
        EXPECT_EQ(told.statusCode, c.status);
        EXPECT_EQ(told.error.has_value(), c.hasError);
        EXPECT_EQ(told.dataSource.has_value(), c.hasDataSource);
        if (c.hasError && told.error) {
            // Failed transfers and refused answers share this domain, so it doesn't tell them
            // apart; the status and the log do.
            EXPECT_EQ(told.error->domain, "Zelvo-IPad");
        }
        EXPECT_TRUE(log.contains(c.logged));
        // The phrase occurs only in the bodies of the two HTML cases, so finding it would mean
        // that a body had been logged.
        EXPECT_FALSE(log.contains("Not here")) << "bodies are never logged";
    }

    // With the knobs gone the server gives the publication's favourites again. This closing step
    // is needed because a facade that stored nothing at all would pass every case above.
    server->clearRouteKnobs();
    facade().getForcedFavoriteItemsIfNescessary();
    finishDownloads();
    EXPECT_EQ(storedFavorites(), samplePublication().favorites) << "a good answer replaces the stored copy";
}

TEST_F(OperationsTest, OfflineFailureCarriesTheNoInternetError) {
    ZVUtilities::getAppDelegate().setIsReachable(false);
    // The dropped connection makes the transfer fail while the application is marked as
    // unreachable; the delegate then gets code 100.
    server->addRouteKnob({.path = skeletonPath(), .drop = true});
    downloadJson(skeletonURL());
    ASSERT_EQ(delegate->count(), 1u);
    ASSERT_TRUE(delegate->last().error);
    EXPECT_EQ(delegate->last().error->code, 100);
}

TEST_F(OperationsTest, SignInAnswerOnAContentCallShowsTheSignInPageInsteadOfTheDelegate) {
    const std::string page = server->rootURL() + "/oauth/login";
    // The page lies below the local server's root, and a page there is accepted as belonging to
    // the platform. A page on another host is refused in the next test.
    server->requireSignIn(page);
    auto& appDelegate = ZVUtilities::getAppDelegate();
    // Progress is shown only during a refresh, so the refresh is switched on to make the end of
    // this download visible. The totals start at 0, so one download makes a batch of one: the
    // shell sees 1/1 and both counts return to 0.
    appDelegate.setRefreshInProgress(true);
    facade().setFilesToDownloadCount(0);
    facade().setFilesDownloadedCount(0);

    downloadJson(skeletonURL());

    EXPECT_EQ(delegate->count(), 0u);
    ASSERT_EQ(shell.loginPages.size(), 1u);
    EXPECT_EQ(shell.loginPages[0], page);
    // The download still ended for the batch: the counters are back at rest.
    EXPECT_EQ(facade().filesToDownloadCount(), 0);
    EXPECT_EQ(facade().filesDownloadedCount(), 0);
    ASSERT_EQ(shell.progress.size(), 1u);
    EXPECT_EQ(shell.progress[0], std::make_pair(1, 1));
}

TEST_F(OperationsTest, SignInAnswerElsewhereOrOffPlatformReachesTheDelegate) {
    // Not a content call: the delegate hears the 401 with the parsed answer.
    const std::string page = server->rootURL() + "/oauth/login";
    const std::string body = Json{{"conf", {{"oAuth", {{"url", page}}}}}}.dump();
    server->addRouteKnob({.path = path("getjson/ads/" + netId()), .status = 401, .body = body});
    // The helper passes the Content kind for this URL too, so that argument alone doesn't lead to
    // the sign-in page. The skeleton request in the previous test gets the page shown; this one
    // hands the 401 to its delegate.
    downloadJson(url("getjson/ads/" + netId()));
    ASSERT_EQ(delegate->count(), 1u);
    EXPECT_EQ(delegate->last().statusCode, 401);
    ASSERT_TRUE(delegate->last().dataSource);
    EXPECT_EQ(platform::textOf((*delegate->last().dataSource)["conf"]["oAuth"]["url"]), page);

    // A content call naming a sign-in page off the platform: refused, the delegate hears the 401.
    server->requireSignIn("https://elsewhere.example.com/steal");
    platform::LogCapture log;
    downloadJson(skeletonURL());
    // The recorder still holds the ads answer from above, so the refused sign-in is the second
    // entry and last() reads it.
    ASSERT_EQ(delegate->count(), 2u);
    EXPECT_EQ(delegate->last().statusCode, 401);
    EXPECT_TRUE(delegate->last().error);
    EXPECT_TRUE(shell.loginPages.empty());
    EXPECT_TRUE(log.contains("Sign-in page refused"));
}

TEST_F(OperationsTest, OperationWithoutURLEndsAtOnceWithoutRequestOrCallback) {
    facade().getJsonForURL("", ZVDownloadKind::Content, delegate, false);
    facade().getDataForURL("", delegate, 2);
    // A template is counted when it is queued, so an operation that ends early for lack of a URL
    // has to take its count back. Otherwise the count could not reach 0 and the notice that all
    // templates are there would stay out.
    facade().getTemplateForURL("", 1, delegate);
    finishDownloads();
    EXPECT_EQ(delegate->count(), 0u);
    EXPECT_TRUE(server->requests().empty());
    EXPECT_EQ(facade().noOfTemplatesDownloaded(), 0) << "the template count still balances";
}

TEST_F(OperationsTest, FreedDelegateIsNeverCalled) {
    // The delay keeps the answer away until the delegate has been freed.
    server->addRouteKnob({.path = skeletonPath(), .delayMs = 300});
    auto doomed = std::make_shared<RecordingDelegate>();
    std::weak_ptr<RecordingDelegate> watch = doomed;
    facade().getJsonForURL(skeletonURL(), ZVDownloadKind::Content, doomed, false);
    doomed.reset();
    // Checked before the loop turns, while the download is still pending, so a strong reference
    // held by the queue would be seen here.
    EXPECT_TRUE(watch.expired()) << "the operation does not keep its delegate alive";
    finishDownloads();
    // The request did go out, so the download ran with nobody left to tell.
    EXPECT_EQ(requestsTo(skeletonPath()).size(), 1u);
}

TEST_F(OperationsTest, ControllerThatLeavesLosesItsDownloadsButTheBatchStillCounts) {
    ZVUtilities::getAppDelegate().setRefreshInProgress(true);
    // The delay makes sure that the first answer can't arrive before its controller has left.
    server->addRouteKnob({.path = skeletonPath(), .delayMs = 200});
    auto other = std::make_shared<RecordingDelegate>();
    facade().getJsonForURL(skeletonURL(), ZVDownloadKind::Content, delegate, false);
    facade().getJsonForURL(url("getjson/ads/" + netId()), ZVDownloadKind::Content, other, false);
    // The controller is matched by its address. The second download has another delegate and must
    // still report to it.
    facade().cancelOperationForController(delegate.get());
    finishDownloads();
    EXPECT_EQ(delegate->count(), 0u);
    EXPECT_EQ(other->count(), 1u);
    EXPECT_EQ(requestsTo(skeletonPath()).size(), 1u) << "the download went on";
    // Leaving takes away the callback but not the count: both downloads end, and the batch of two
    // closes at 2/2.
    EXPECT_EQ(shell.progress.back(), std::make_pair(2, 2));
}

TEST_F(OperationsTest, CancelOperationStopsARunningJsonDownloadWithinASlice) {
    ZVUtilities::getAppDelegate().setRefreshInProgress(true);
    // The times are chosen to tell the outcomes apart. The cancel comes at 0.5 s and the limit is
    // 2.5 s, while waiting for the server would take at least 5 s.
    server->addRouteKnob({.path = skeletonPath(), .delayMs = 5000});
    facade().getJsonForURL(skeletonURL(), ZVDownloadKind::Content, delegate, false);
    // The download turns the main loop while it waits; a timer on it cancels everything.
    bool requestWasOut = false;
    loop->postAfter(0.5, [&] {
        // Noted before the cancel. Without it the test could pass by dropping a download that had
        // never reached the server.
        requestWasOut = !server->requests().empty();
        facade().cancelAllOperation();
    });
    const auto started = std::chrono::steady_clock::now();
    finishDownloads();
    const auto took = std::chrono::steady_clock::now() - started;

    EXPECT_TRUE(requestWasOut);
    EXPECT_LT(took, std::chrono::milliseconds(2500)) << "the stalled transfer itself was stopped";
    EXPECT_EQ(delegate->count(), 0u);
    // A cancelled download must still leave the batch. A count left behind would keep the next
    // refresh from closing at the right number.
    EXPECT_EQ(facade().filesToDownloadCount(), 0);
    EXPECT_EQ(facade().filesDownloadedCount(), 0);
}

TEST_F(OperationsTest, CancelledTemplateDownloadsStillCompleteTheTemplateCount) {
    int posted = 0;
    platform::NotificationCenter::defaultCenter().addObserver(ZVAllTemplatesDownloaded, nullptr,
                                                              [&](const platform::Notification&) { ++posted; });
    // Knobs match the path without the query, so this one also catches the URL with
    // "?tmpl=home.html".
    const std::string first = path("categories/" + netId() + "/");
    server->addRouteKnob({.path = first, .delayMs = 5000});
    // The template queue runs one operation at a time, so the stalled first download holds the
    // other two back. The cancel then meets one running and two waiting operations.
    facade().getTemplateForURL(url("categories/" + netId() + "/?tmpl=home.html"), 1, delegate);
    facade().getTemplateForURL(url("articles/" + netId() + "/x/list.html"), 2, delegate);
    facade().getTemplateForURL(url("article/" + netId() + "/x/story.html"), 3, delegate);
    bool firstWasRunning = false;
    loop->postAfter(0.5, [&] {
        const auto waiting = facade().mQueue().operations();
        // The running operation still stands at the front of the queue. This confirms that the
        // cancel struck a live transfer and not only waiting ones.
        firstWasRunning = !waiting.empty() && waiting.front()->isExecuting();
        facade().cancelAllOperation();
    });
    const auto started = std::chrono::steady_clock::now();
    finishDownloads();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2500));
    EXPECT_TRUE(firstWasRunning);

    // All three operations count down, the two that never started included, so the count goes from
    // 3 to 0 and the notification is posted once. An operation that skipped its count would leave
    // observers waiting.
    EXPECT_EQ(facade().noOfTemplatesDownloaded(), 0);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(delegate->count(), 0u) << "cancelled downloads tell nobody";
    EXPECT_TRUE(server->requests().size() <= 1u) << "the queued ones never started";
}

TEST_F(OperationsTest, TemplatesArriveOnTheMainThreadAndTheLastOnePostsAllTemplatesDownloaded) {
    std::vector<int> postedAfter;
    platform::NotificationCenter::defaultCenter().addObserver(
        ZVAllTemplatesDownloaded, nullptr, [&](const platform::Notification&) {
            // Notes how many templates the delegate had received when the notification came. The
            // expected list with the single entry 3 therefore checks two things: it was posted
            // once, and only after the last delivery.
            postedAfter.push_back(static_cast<int>(delegate->count()));
        });
    facade().getTemplateForURL(url("categories/" + netId() + "/?tmpl=home.html"), 1, delegate);
    facade().getTemplateForURL(url("articles/" + netId() + "/x/list.html"), 2, delegate);
    facade().getTemplateForURL(url("article/" + netId() + "/x/story.html"), 3, "article", delegate);
    // All three are counted before the loop has turned. Counting at the start of each download
    // instead could let the first one bring the count to 0 and announce completion too soon.
    EXPECT_EQ(facade().noOfTemplatesDownloaded(), 3);
    finishDownloads();

    ASSERT_EQ(delegate->count(), 3u);
    for (const auto& told : delegate->all()) {
        EXPECT_FALSE(told.error);
        EXPECT_FALSE(told.text.empty());
        EXPECT_TRUE(told.onMainThread);
    }
    // The serial queue delivers in the order of the calls, so index 2 is the request that was
    // given a name.
    EXPECT_EQ(delegate->all()[2].templateName, "article");
    EXPECT_EQ(postedAfter, std::vector<int>{3});
    // The same constant names the notification and the stored flag, so changing its value affects
    // both.
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults().boolForKey(ZVAllTemplatesDownloaded));
    EXPECT_EQ(shell.iconCaching, 1);
}

TEST_F(OperationsTest, TemplateErrorPageIsAFailureWithoutText) {
    const std::string page = path("article/" + netId() + "/x/story.html");
    // Two ways to have no template: an error status with a page, and a good status with nothing in
    // it. Text from the error page must not reach the delegate, which could take it for a
    // template.
    for (const RouteKnob& knob : {RouteKnob{.status = 404, .body = "<html>missing</html>", .contentType = "text/html"},
                                  RouteKnob{.body = ""}}) {
        RouteKnob k = knob;
        k.path = page;
        server->clearRouteKnobs();
        server->addRouteKnob(k);
        facade().getTemplateForURL(url(page.substr(5)), 3, delegate);
        finishDownloads();
        ASSERT_TRUE(delegate->last().error);
        EXPECT_TRUE(delegate->last().text.empty());
    }
}

TEST_F(OperationsTest, TemplateNamesAreLookedUpForSearchToSocialPages) {
    // The lookup URL holds two slashes after the base ("%@/getjson/…" on a base ending in "/").
    const std::string namesPath = "/6.0//getjson/getTmplNames/" + netId() + "/favorites";
    const std::string listFile = *ZVCache::sharedCache().cachePathForType(ZVCacheDirectoryTemplates) + "/favoritesName";

    ZVUtilities::setFirstLaunchOfApp(true);  // lists are read from the cache, not the bundle's seed
    // The server lists no favourites template: the empty list is stored and nothing is requested.
    server->addRouteKnob({.path = namesPath, .body = "[]"});
    facade().getTemplateForURL(url("favorites/" + netId()), 5, delegate);
    finishDownloads();
    // An empty list leaves no name to ask for. The download ends without a page request or a
    // callback, yet the template count still returns to 0.
    EXPECT_EQ(delegate->count(), 0u);
    EXPECT_TRUE(requestsTo(path("favorites/" + netId())).empty());
    EXPECT_EQ(facade().noOfTemplatesDownloaded(), 0);
    EXPECT_EQ(ZVCache::sharedCache().getArrayFromFileName("favoritesName").value_or(Json()), Json::array());

    // A list with a null first: the names are stored without it and the first one is used.
    server->clearRouteKnobs();
    server->addRouteKnob({.path = namesPath, .body = R"([null,"fav-a","fav-b"])"});
    facade().getTemplateForURL(url("favorites/" + netId()), 5, delegate);
    finishDownloads();
    ASSERT_EQ(delegate->count(), 1u);
    // From null, "fav-a" and "fav-b" the null is dropped, so "fav-a" becomes the first name and is
    // the one reported to the delegate.
    EXPECT_EQ(delegate->last().templateName, "fav-a");
    EXPECT_EQ(ZVCache::sharedCache().getArrayFromFileName("favoritesName").value_or(Json()),
              Json::array({"fav-a", "fav-b"}));
    // The list holds the lookups of both rounds, and back() is the latest. Unlike a JSON download,
    // a lookup is a GET without a body.
    const auto lookups = requestsTo(namesPath);
    ASSERT_FALSE(lookups.empty());
    EXPECT_EQ(lookups.back().method, "GET");
    EXPECT_TRUE(lookups.back().body.empty());

    // An error answer or a non-JSON one says nothing about the list: the stored list stays.
    for (const RouteKnob& knob : {RouteKnob{.status = 500, .body = R"({"error":1})"}, RouteKnob{.body = "oops"}}) {
        RouteKnob k = knob;
        k.path = namesPath;
        server->clearRouteKnobs();
        server->addRouteKnob(k);
        // Asks for the name directly, without queueing a template. An empty list is a valid answer
        // and is stored, as above; a failed lookup gives no name and must not replace the stored
        // names.
        EXPECT_EQ(ZVTemplateDownloader::getTemplateNameOfType(5), std::nullopt);
        EXPECT_EQ(ZVCache::sharedCache().getArrayFromFileName("favoritesName").value_or(Json()),
                  Json::array({"fav-a", "fav-b"}));
    }
    EXPECT_TRUE(platform::isRegularFile(listFile));
}

TEST_F(OperationsTest, DataDownloadAnswersOnItsOwnThreadAndIgnoresCancelOperation) {
    // The data download fetches a page kind's template names.
    const std::string page = path("article/" + netId() + "/x/names.json");
    // The answer takes 400 ms and the timer fires at 0.2 s, so the notification arrives while the
    // transfer is still out.
    server->addRouteKnob({.path = page, .body = R"(["page text"])", .delayMs = 400});
    facade().getDataForURL(url(page.substr(5)), delegate, 3);
    loop->postAfter(0.2, [] {
        // The notification is posted by itself, not through cancelAllOperation(), so only the
        // reaction to it is tested.
        platform::NotificationCenter::defaultCenter().postNotificationName(kCancelOperationNotification);
    });
    finishDownloads();
    ASSERT_EQ(delegate->count(), 1u);
    EXPECT_EQ(delegate->last().text, R"(["page text"])");
    // Here the callback doesn't come on the main thread, so a delegate for data downloads has to
    // guard its state, as the recorder does with its mutex.
    EXPECT_FALSE(delegate->last().onMainThread);
}

TEST_F(OperationsTest, AdsJsonIsAPlainGetAndOnlyAGoodAnswerIsStored) {
    // A user is signed in so that a token exists. The empty Authorization header below then shows
    // that the ads request leaves the token out, not that there was none to send.
    signIn(Json{{"context", "c"}, {"access_token", "tok"}});
    const std::string ads = path("getjson/ads/" + netId());
    auto storedAds = [] { return ZVCache::sharedCache().stringForPath(kAdJsonDataPath, ZVCacheDirectoryAds); };

    facade().getAdJsonForURL(url(ads.substr(5)), delegate, true);
    finishDownloads();
    ASSERT_EQ(delegate->count(), 1u);
    EXPECT_FALSE(delegate->last().error);
    EXPECT_TRUE(delegate->last().onMainThread);
    // Kept as the reference for the failing rounds, which must all leave exactly this text in the
    // cache.
    const std::string served = delegate->last().text;
    EXPECT_EQ(storedAds(), served);
    const auto records = requestsTo(ads);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].method, "GET");
    EXPECT_TRUE(records[0].body.empty());
    EXPECT_EQ(records[0].header("Authorization"), "");

    // The three failures differ in kind: valid JSON under status 500, broken JSON under 200, and
    // no answer at all. Status and content must both be good before the stored text is replaced.
    for (const RouteKnob& knob : {RouteKnob{.status = 500, .body = R"({"e":1})"}, RouteKnob{.body = "{broken"},
                                  RouteKnob{.drop = true}}) {
        RouteKnob k = knob;
        k.path = ads;
        server->clearRouteKnobs();
        server->addRouteKnob(k);
        facade().getAdJsonForURL(url(ads.substr(5)), delegate, true);
        finishDownloads();
        EXPECT_TRUE(delegate->last().error);
        EXPECT_EQ(storedAds(), served);
    }
    EXPECT_EQ(facade().filesToDownloadCount(), 0) << "ads JSON counts in no batch";
}

}  // namespace
