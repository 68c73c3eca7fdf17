// The favourites and tag commands of pages: answers, files and events in device mode; the
// dispatcher's order; the alert answers; the server mode against the sample server, online,
// offline and failing.

#include "core/ZVBridgeCommandUrl.h"
#include "support/BridgeCommandForTests.h"
#include "templates/favourites/favourites_fixture.h"

#include "core/UIDevice+IdentifierAddition.h"
#include "core/ZVEndpoints.h"
#include "core/ZVLocalizedString.h"
#include "engagement/InAppBrowserController.h"
#include "networking/ZVDataSource.h"
#include "platform/HttpClient.h"
#include "screens/ZVNewsArticleView.h"
#include "templates/ZVAlertTags.h"
#include "templates/ZVBridgeAnswer.h"
#include "support/TransferBody.h"

#include <algorithm>

namespace favtest {
namespace {

std::string cb(const std::string& json) { return "oTmpl.cb(" + json + ")"; }

// Table test: every command in device mode, one after the other on the same files, with the
// answer the page gets, the list and the tag table afterwards.
TEST_F(FavouritesTest, TableTestEveryCommandInDeviceModeAnswersAndKeepsItsFiles) {
    const struct {
        const char* url;
        std::vector<std::string> answers;
        std::vector<std::string> list;
        const char* tags;  // the table afterwards as JSON text
    } steps[] = {
        {"http://appsurl/addFav?item_id=12&callback=cb", {cb(R"({"item":"12","result":true})")}, {"12"}, "{}"},
        // Already there: nothing added, still true.
        {"http://appsurl/addFav?item_id=12&callback=cb", {cb(R"({"item":"12","result":true})")}, {"12"}, "{}"},
        // An id the content lacks adds nothing and says so.
        {"http://appsurl/addFav?item_id=99&callback=cb", {cb(R"({"item":"99","result":false})")}, {"12"}, "{}"},
        // Found under the second sub-category branch; tagged as it is added.
        {"http://appsurl/addFav?item_id=31&tag=Work&callback=cb",
         {cb(R"({"item":"31","tag":"Work","result":true})")}, {"12", "31"}, R"({"Work":["31"]})"},
        {"http://appsurl/isFav?item_id=31&callback=cb", {cb(R"({"item":"31","result":true})")}, {"12", "31"}, R"({"Work":["31"]})"},
        {"http://appsurl/isFav?item_id=5&callback=cb", {cb(R"({"item":"5","result":false})")}, {"12", "31"}, R"({"Work":["31"]})"},
        // "work" joins the existing "Work"; the second time is a duplicate and changes nothing.
        {"http://appsurl/fav/addTag?tag=work&item_id=12&callback=cb", {cb(R"({"tag":"work","result":true})")},
         {"12", "31"}, R"({"Work":["31","12"]})"},
        {"http://appsurl/fav/addTag?tag=work&item_id=12&callback=cb", {cb(R"({"tag":"work","result":true})")},
         {"12", "31"}, R"({"Work":["31","12"]})"},
        {"http://appsurl/fav/tags?callback=cb", {cb(R"({"Work":["31","12"]})")}, {"12", "31"}, R"({"Work":["31","12"]})"},
        {"http://appsurl/fav/tags?item_id=12&callback=cb", {cb(R"(["Work"])")}, {"12", "31"}, R"({"Work":["31","12"]})"},
        {"http://appsurl/fav/tags?item_id=7&callback=cb", {cb("[]")}, {"12", "31"}, R"({"Work":["31","12"]})"},
        // An encoded comma names two tags; the content item joins the list.
        {"http://appsurl/fav/addTag?tag=Home%2CWork&item_id=40&callback=cb", {cb(R"({"tag":"Home,Work","result":true})")},
         {"12", "31", "40"}, R"({"Work":["31","12","40"],"Home":["40"]})"},
        {"http://appsurl/fav/removeTag?tag=Home&item_id=40&callback=cb", {cb(R"({"item":"40","result":true})")},
         {"12", "31", "40"}, R"({"Work":["31","12","40"],"Home":[]})"},
        {"http://appsurl/fav/renameTag?tag=Missing&name=X&callback=cb", {cb(R"({"result":false})")}, {"12", "31", "40"},
         R"({"Work":["31","12","40"],"Home":[]})"},
        // A rename onto an existing name replaces its list.
        {"http://appsurl/fav/renameTag?tag=Home&name=Work&callback=cb", {cb(R"({"result":true})")}, {"12", "31", "40"},
         R"({"Work":[]})"},
        {"http://appsurl/fav/deleteTag?tag=Work&callback=cb", {cb(R"({"tag":"Work","result":true})")}, {"12", "31", "40"}, "{}"},
        {"http://appsurl/delFav?item_id=12&callback=cb", {cb(R"({"item":"12","result":true})")}, {"31", "40"}, "{}"},
        {"http://appsurl/delFav?item_id=77&callback=cb", {cb(R"({"item":"77","result":true})")}, {"31", "40"}, "{}"},
        // Without a callback nothing is answered.
        {"http://appsurl/isFav?item_id=31", {}, {"31", "40"}, "{}"},
    };
    for (const auto& step : steps) {
        EXPECT_FALSE(send(step.url)) << step.url;
        EXPECT_EQ(answers(), step.answers) << step.url;
        EXPECT_EQ(listIds(), step.list) << step.url;
        EXPECT_EQ(tags().dump(), step.tags) << step.url;
    }
    // What a page receives is JSON: a hostile id stays text.
    EXPECT_FALSE(send("http://appsurl/isFav?item_id=%22);alert(1);//&callback=cb"));
    EXPECT_EQ(answers(), std::vector<std::string>{cb(R"({"item":"%22);alert(1);//","result":false})")});
}

TEST_F(FavouritesTest, TheInAppBrowsersStarAddsAndRemovesItsArticle) {
    screen->isControllerCreated = false;
    screen->loadInAppBrowserWithRequest(
        platform::UrlRequest::withString("https://outside.example.org/story?addFavItemId=12"));
    auto* browser = dynamic_cast<InAppBrowserController*>(nav->topViewController());
    ASSERT_NE(browser, nullptr);
    loop->drain();
    ASSERT_TRUE(browser->favButton) << "an article id gives the browser its star";
    EXPECT_FALSE(browser->isItemFavourited);
    browser->addFav();
    EXPECT_TRUE(browser->isItemFavourited);
    EXPECT_EQ(listIds(), std::vector<std::string>{"12"});
    browser->addFav();
    EXPECT_FALSE(browser->isItemFavourited);
    EXPECT_TRUE(listIds().empty());
}

TEST_F(FavouritesTest, GetItemsListsAnItemOncePerTagAndAnswersTheCurrentPageOnlyOnceWhenItAsked) {
    send("http://appsurl/fav/addTag?tag=A&item_id=12");
    send("http://appsurl/fav/addTag?tag=B&item_id=12");
    answers();
    // Sent from a page that is not the screen's current page: both get the answer.
    EXPECT_FALSE(send("http://appsurl/fav/getItems?tag=A,B&callback=cb"));
    const auto sent = answers();
    ASSERT_EQ(sent.size(), 1u);
    const Json items = *platform::parseJson(sent[0].substr(9, sent[0].size() - 10));
    ASSERT_EQ(items.size(), 2u) << "item 12 once per tag";
    EXPECT_EQ(items[0]["item_id"], "12");
    EXPECT_EQ(screen->listPage->scriptHistory().size(), 1u);
    // The current page asks itself: one answer.
    screen->listPage->setDelegate(screen.get());
    screen->listPage->loadHTMLString("<html><body>list</body></html>", platform::Url());
    loop->drain();
    screen->listPage->clearHistory();
    EXPECT_FALSE(screen->listPage->simulatePageLoad("http://appsurl/fav/getItems?callback=cb"));
    EXPECT_EQ(screen->listPage->scriptHistory().size(), 1u);
    screen->listPage->setDelegate(nullptr);
    // Nothing for a tag nobody has.
    send("http://appsurl/fav/getItems?tag=none&callback=cb");
    EXPECT_EQ(answers(), std::vector<std::string>{cb(R"({"result":false})")});
}

// The longer command words are tested first: "fav/tags" is never the page script's "fav".
TEST_F(FavouritesTest, TableTestTheDispatcherTellsCommandsApartByTheirLongerWordsFirst) {
    const struct {
        const char* url;
        bool taken;
    } cases[] = {
        {"http://appsurl/fav/tags", true},    {"http://appsurl/isFav?item_id=1", true},
        {"http://appsurl/addFav?item_id=1", true}, {"http://appsurl/delFav", true},
        {"http://appsurl/other", false},      {"http://127.0.0.1:8089/6.0/favorites/40374", false},
    };
    for (const auto& c : cases) {
        // Only bridge commands reach the dispatcher.
        const auto command = zvtest::bridgeCommand(platform::UrlRequest(platform::Url(c.url)));
        EXPECT_EQ(command && !screen->favRelatedRequest(*command, screen->page.get()), c.taken) << c.url;
    }
    screen->favRelatedRequest(*zvtest::bridgeCommand(platform::UrlRequest(platform::Url("http://appsurl/fav/tags?callback=cb"))),
                              screen->page.get());
    EXPECT_EQ(answers(), std::vector<std::string>{cb("[]")});
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty()) << "no page-script favourite ran";
}

TEST_F(FavouritesTest, EventsReportWhatChangedWithTheItemsKeysAndThePagesActionParameters) {
    // The page's action parameters come with the command ("analytics", percent-encoded JSON).
    const Json parameters = Json{{"custom.section", "fav"}, {"section", "ignored"},
                                 {"title", "default.ZelvoEventArticleTitle"}, {"id", "default.ZelvoEventArticleId"}};
    send("http://appsurl/addFav?item_id=12&tag=Work&callback=cb&analytics=" +
         platform::addingPercentEncoding(parameters.dump(), platform::CharacterSet::alphanumerics()));
    send("http://appsurl/fav/addTag?tag=Home&item_id=12");
    send("http://appsurl/delFav?item_id=12&callback=cb");
    const auto sent = waitForEvents(3);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].name, "ZelvoFavoriteAdd");
    EXPECT_EQ(sent[1].name, "ZelvoFavoriteModify");
    EXPECT_EQ(sent[2].name, "ZelvoFavoriteRemove");
    const Json& added = sent[0].params;
    EXPECT_EQ(added["ZelvoFavoriteOperation"], "Add");
    EXPECT_EQ(added["ZelvoEventArticleId"], "12");
    EXPECT_EQ(added["ZelvoEventCategoryId"], "1");
    EXPECT_EQ(added["ZelvoEventFavTagNames"], "Work");
    // The title moved to the page's own name; the article id is no default key; custom names stay.
    EXPECT_EQ(added["title"], "Title 12");
    EXPECT_FALSE(added.contains("ZelvoEventArticleTitle"));
    EXPECT_FALSE(added.contains("id"));
    EXPECT_EQ(added["custom.section"], "fav");
    EXPECT_FALSE(added.contains("section"));
    EXPECT_EQ(sent[1].params["ZelvoEventFavModifyAction"], "AddTags");
    EXPECT_EQ(sent[1].params["ZelvoEventFavTagNames"], "Home");
    // The remove names every tag that held the item.
    EXPECT_EQ(sent[2].params["ZelvoEventFavTagNames"], "Work,Home");
}

TEST_F(FavouritesTest, TheTagEventCountsTimeSpentFromTheVisibleScreensStart) {
    const std::string start = ZVUtilities::getCurrentTimeString();
    screen->setStartTimeString(start);
    const Json event = ZVViewController::tagEventParameters(article("12", "1"), "Modify", std::string("T"),
                                                             std::string("AddTags"));
    EXPECT_EQ(event[kStartTime], start);
    // Same clock text on both ends: a number of seconds, never a garbage interval.
    EXPECT_NEAR(std::stod(event[kTimeSpent].get<std::string>()), 0.0, 2.0);
    // Off an article screen without an item, the favourite event has nothing to report.
    EXPECT_FALSE(screen->favouriteEventParameters("Add", std::nullopt, std::nullopt));
}

TEST_F(FavouritesTest, CorruptFilesCountAsMissingAndAreReplacedByTheNextWrite) {
    ASSERT_TRUE(ZVCache::sharedCache().storeDataOfTypeForPath("<html>oops", ZVCacheDirectoryJSONData, kFavoritePath));
    ASSERT_TRUE(ZVCache::sharedCache().storeDataOfTypeForPath("{not json", ZVCacheDirectoryJSONData, kAppTagsJsonDataPath));
    send("http://appsurl/isFav?item_id=12&callback=cb");
    send("http://appsurl/fav/tags?callback=cb");
    EXPECT_EQ(answers(), (std::vector<std::string>{cb(R"({"item":"12","result":false})"), cb("[]")}));
    send("http://appsurl/addFav?item_id=12&tag=T");
    EXPECT_EQ(listIds(), std::vector<std::string>{"12"});
    EXPECT_EQ(tags().dump(), R"({"T":["12"]})");
}

// ---- alerts --------------------------------------------------------------------------------------

TEST_F(FavouritesTest, TableTestTheAlertDispatcher) {
    // The prompt's answer reaches its page.
    auto prompt = platform::AlertView::create("t", "m", screen.get(), std::string("No"), {"Yes"});
    prompt->setTag(zvalert::kPromptAlertTag);
    screen->keepPromptAnswerTarget(*prompt, *screen->page, "asked");
    prompt->show();
    prompt->pressButtonAtIndex(1);
    EXPECT_EQ(answers(), std::vector<std::string>{"oTmpl['asked'](true)"});

    // A confirmation keeps the request: "Ok" deletes the kept item, "Cancel" runs nothing.
    send("http://appsurl/addFav?item_id=12");
    screen->displayFavoriteConfirmAlertForRequest(platform::UrlRequest::withString("http://appsurl/delFav?item_id=12&callback=cb"),
                                                  screen->page.get());
    auto alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->tag(), zvalert::kFavouriteDeleteConfirmAlertTag);
    alerts[0]->pressButtonAtIndex(1);
    EXPECT_TRUE(listIds().empty());
    EXPECT_EQ(answers(), std::vector<std::string>{cb(R"({"item":"12","result":true})")});

    // Any other tag: its cancel runs the kept answer; a one-button alert keeps it.
    screen->keepBackUpRequest(platform::UrlRequest::withString("http://appsurl/x"), screen->page.get(),
                              platform::PageScript("oTmpl.cb(false)"));
    auto single = platform::AlertView::create("t", "m", screen.get(), std::string("Ok"));
    single->setTag(77);
    single->show();
    single->pressButtonAtIndex(0);
    EXPECT_TRUE(answers().empty());
    auto two = platform::AlertView::create("t", "m", screen.get(), std::string("cancel"), {"Go"});
    two->setTag(77);
    two->show();
    two->pressButtonAtIndex(0);
    EXPECT_EQ(answers(), std::vector<std::string>{"oTmpl.cb(false)"});
    EXPECT_TRUE(screen->backUpRequestInfo.is_null());
}

// ---- server mode -----------------------------------------------------------------------------------

TEST_F(FavouritesTest, AStarAddsOnTheServerThenIsFavIsTrue) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    EXPECT_FALSE(send("http://appsurl/addFav?item_id=5001&callback=favAdded"));
    EXPECT_TRUE(answers().empty()) << "the page hears only after the server";
    EXPECT_EQ(waitForAnswers(), std::vector<std::string>{R"(oTmpl.favAdded({"item":"5001","result":true}))"});
    const std::string device = UIDevice::deviceUniqueIdentifier();
    bool posted = false;
    for (const auto& r : server->requests())
        posted = posted || (r.method == "POST" && r.path == "/6.0/ajax/addFavorite/40374/5001/" + device);
    EXPECT_TRUE(posted);
    send("http://appsurl/isFav?item_id=5001&callback=cb");
    EXPECT_EQ(answers(), std::vector<std::string>{cb(R"({"item":"5001","result":true})")});
    // The server's own list for the device holds it too.
    platform::UrlRequest ask = platform::UrlRequest::withString(ZVEndpoints::current().favourites(device));
    ask.httpMethod = "POST";
    const auto kept = platform::parseJson(transferBody(platform::HttpClient::shared().send(ask)));
    ASSERT_TRUE(kept && kept->is_array());
    ASSERT_EQ(kept->size(), 1u);
    EXPECT_EQ((*kept)[0]["item_id"], "5001");
}

// The server's word on an add is a text that says "success", whatever its type; a JSON report
// says it by its own "success".
TEST_F(FavouritesTest, TableTestAServerAnswerThatSaysSuccessIsAnAddTheServerTook) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    const struct {
        const char* item;
        std::string body;
        const char* type;
    } cases[] = {
        {"5001", "success", "text/plain"},
        {"5002", "success\n", "text/html"},
        {"5003", "no success today", "text/plain"},
        {"5004", R"({"success":"1"})", "application/json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        server->clearRouteKnobs();
        server->addRouteKnob({"POST", "/6.0/ajax/addFavorite/*", std::nullopt, c.body, c.type});
        send(std::string("http://appsurl/addFav?item_id=") + c.item + "&callback=cb");
        const std::string taken = std::string(R"({"item":")") + c.item + R"(","result":true})";
        EXPECT_EQ(waitForAnswers(), std::vector<std::string>{cb(taken)});
        send(std::string("http://appsurl/isFav?item_id=") + c.item + "&callback=cb");
        EXPECT_EQ(answers(), std::vector<std::string>{cb(taken)});
    }
}

TEST_F(FavouritesTest, TableTestServerFailuresAnswerFalseAndKeepTheList) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    const struct {
        const char* what;
        sampleserver::RouteKnob knob;
    } cases[] = {
        {"500", {"POST", "/6.0/ajax/addFavorite/*", 500}},
        {"an answer without success", {"POST", "/6.0/ajax/addFavorite/*", std::nullopt, std::string(R"({"ok":1})")}},
        {"an error page that says success", {"POST", "/6.0/ajax/addFavorite/*", 503, std::string("<html>success?</html>"), "text/html"}},
        {"a dropped connection", {.method = "POST", .path = "/6.0/ajax/addFavorite/*", .drop = true}},
        // The server's own refusals, which name "success" too.
        {"a refusal", {"POST", "/6.0/ajax/addFavorite/*", std::nullopt, std::string(R"({"success":"0"})")}},
        {"a refusal with its reason", {"POST", "/6.0/ajax/addFavorite/*", std::nullopt, std::string(R"({"success":0,"message":"limit reached"})")}},
        {"a failure report beside success", {"POST", "/6.0/ajax/addFavorite/*", std::nullopt, std::string(R"({"success":"1","status":"error"})")}},
        {"a text without the word", {"POST", "/6.0/ajax/addFavorite/*", std::nullopt, std::string("done"), "text/plain"}},
    };
    for (const auto& c : cases) {
        server->clearRouteKnobs();
        server->addRouteKnob(c.knob);
        send("http://appsurl/addFav?item_id=5001&callback=cb");
        EXPECT_EQ(waitForAnswers(), std::vector<std::string>{cb(R"({"item":"5001","result":false})")}) << c.what;
        EXPECT_TRUE(listIds().empty()) << c.what;
        // The page's star asks whether the article is a favourite: it is not.
        send("http://appsurl/isFav?item_id=5001&callback=cb");
        EXPECT_EQ(answers(), std::vector<std::string>{cb(R"({"item":"5001","result":false})")}) << c.what;
    }
}

TEST_F(FavouritesTest, OfflineTryAgainRepeatsTheCommandAndCancelAnswersFalse) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    setOffline();
    EXPECT_FALSE(send("http://appsurl/addFav?item_id=5001&callback=cb"));
    loop->drain();
    auto alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->tag(), zvalert::kOfflineRetryAlertTag);
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(1), ZVLocalizedString("TryAgain"));
    EXPECT_TRUE(answers().empty());
    // Back online, "TryAgain" sends the same command again through the router.
    platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
    app().setIsReachable(true);
    alerts[0]->pressButtonAtIndex(1);
    EXPECT_EQ(waitForAnswers(), std::vector<std::string>{cb(R"({"item":"5001","result":true})")});
    EXPECT_EQ(listIds(), std::vector<std::string>{"5001"});

    // Offline again: a delete's cancel answers false for that id.
    setOffline();
    send("http://appsurl/delFav?item_id=5001&callback=cb");
    loop->drain();
    alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    alerts[0]->pressButtonAtIndex(0);
    EXPECT_EQ(answers(), std::vector<std::string>{cb(R"({"item":"5001","result":false})")});
    EXPECT_EQ(listIds(), std::vector<std::string>{"5001"}) << "nothing removed";
}

TEST_F(FavouritesTest, AServerRemoveThatGetsNoAnswerOffersARetryWhoseCancelAnswersFalse) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    send("http://appsurl/addFav?item_id=5001&callback=cb");
    waitForAnswers();
    // The connection drops while the network is there: the page hears false at once.
    server->addRouteKnob({.method = "POST", .path = "/6.0/ajax/removeFavorite/*", .drop = true, .times = 1});
    send("http://appsurl/delFav?item_id=5001&callback=cb");
    EXPECT_EQ(waitForAnswers(), std::vector<std::string>{cb(R"({"item":"5001","result":false})")});
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
    // The network goes while the server takes its time: the retry alert.
    server->addRouteKnob({.method = "POST", .path = "/6.0/ajax/removeFavorite/*", .delayMs = 300, .drop = true, .times = 1});
    send("http://appsurl/delFav?item_id=5001&callback=cb");
    setOffline();
    loop->runUntil([] { return !platform::AlertView::visibleAlerts().empty(); }, 10);
    auto alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->tag(), zvalert::kOfflineRetryAlertTag);
    alerts[0]->pressButtonAtIndex(0);
    EXPECT_EQ(answers(), std::vector<std::string>{cb(R"({"item":"5001","result":false})")});
    EXPECT_EQ(listIds(), std::vector<std::string>{"5001"});
    platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
    app().setIsReachable(true);
    // A remove the server refuses answers false at once.
    server->clearRouteKnobs();
    server->addRouteKnob({"POST", "/6.0/ajax/removeFavorite/*", 500});
    send("http://appsurl/delFav?item_id=5001&callback=cb");
    EXPECT_EQ(waitForAnswers(), std::vector<std::string>{cb(R"({"item":"5001","result":false})")});
    // And one it takes removes the item.
    server->clearRouteKnobs();
    send("http://appsurl/delFav?item_id=5001&callback=cb");
    EXPECT_EQ(waitForAnswers(), std::vector<std::string>{cb(R"({"item":"5001","result":true})")});
    EXPECT_TRUE(listIds().empty());
}

TEST_F(FavouritesTest, ServerPathsCarryIdsAsOneEscapedSegment) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    send("http://appsurl/addFav?item_id=..%2F..%2Fsettings&callback=cb");
    waitForAnswers();
    int adds = 0;
    for (const auto& r : server->requests()) {
        if (r.path.find("/6.0/ajax/addFavorite/40374/") != 0) continue;
        ++adds;
        // "", "6.0", "ajax", "addFavorite", "40374", the id, the device: the id stayed one segment.
        EXPECT_EQ(std::count(r.path.begin(), r.path.end(), '/'), 6) << r.path;
    }
    EXPECT_EQ(adds, 1);
}

}  // namespace
}  // namespace favtest

namespace favtest {
namespace {

// The page script's favourite of the current article ("fav"): the template's own function gets
// the device id as quoted text, and only a "success" shows the alert.
TEST_F(FavouritesTest, ThePageScriptFavouriteCallsTheTemplateWithTheDeviceIdAsText) {
    EXPECT_EQ(ZVBridgeAnswer::addFavoriteScript("a'b</s"), "addFavorite('a\\'b<\\/s')");
    EXPECT_EQ(ZVBridgeAnswer::removeFavoriteScript("d1"), "removeFavorite('d1')");
    const std::string script = ZVBridgeAnswer::addFavoriteScript(UIDevice::deviceUniqueIdentifier()).text();
    screen->listPage->setScriptAnswer(script, "{\"success\":true}");
    EXPECT_FALSE(send("http://appsurl/fav"));
    loop->advance(0.2);
    const auto& ran = screen->listPage->scriptHistory();
    EXPECT_NE(std::find(ran.begin(), ran.end(), script), ran.end());
    auto alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), ZVLocalizedString("FavoritesTitle"));
    alerts[0]->pressButtonAtIndex(0);
    // Offline: the retry alert of tag 5, whose "TryAgain" asks again.
    setOffline();
    send("http://appsurl/fav");
    loop->drain();
    alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->tag(), zvalert::kFavouriteAddAlertTag);
}

}  // namespace
}  // namespace favtest


namespace favtest {
namespace {

// An article screen: its current page shows the first article of its list.
class ArticleScreen : public CommandScreen {
public:
    ArticleScreen() : CommandScreen("ArticleScreen", "http://127.0.0.1:8089/6.0/article/40374/1/12", ZVScreenKind::Article) {}
    ZVNewsArticleView* currentArticleView() const override { return pageView.get(); }
    std::shared_ptr<ZVNewsArticleView> pageView = std::make_shared<ZVNewsArticleView>(platform::Rect(0, 0, 10, 10));
};

class ArticleFavouritesTest : public FavouritesTest {
protected:
    void showArticle(const Json& item) {
        article = std::make_shared<ArticleScreen>();
        article->setArticlesDataSource(Json::array({item}));
        nav->pushViewController(article, false);
        article->view();
        article->page->setDelegate(article.get());
        article->page->loadHTMLString("<html><body>article</body></html>", platform::Url());
        loop->drain();
        article->page->clearHistory();
    }
    void TearDown() override {
        if (article) article->page->setDelegate(nullptr);
        FavouritesTest::TearDown();
    }
    std::vector<std::string> sendOnArticle(const std::string& url, bool wait = false) {
        if (!url.empty()) article->page->simulatePageLoad(url, platform::NavigationType::LinkClicked);
        if (wait) loop->runUntil([&] { return article->page->scriptHistory().size() > seenOnArticle; }, 10);
        const auto& all = article->page->scriptHistory();
        std::vector<std::string> fresh(all.begin() + static_cast<long>(seenOnArticle), all.end());
        seenOnArticle = all.size();
        return fresh;
    }
    std::shared_ptr<ArticleScreen> article;
    size_t seenOnArticle = 0;
};

TEST_F(ArticleFavouritesTest, DeviceModeAddsTheShownArticleOnceUnlessDuplicatesAreAllowed) {
    showArticle(favtest::article("12", "1"));
    EXPECT_EQ(sendOnArticle("http://appsurl/addFav?item_id=12&callback=cb&customJson=%7B%7D"),
              std::vector<std::string>{cb(R"({"item":"12","result":true})")});
    EXPECT_EQ(sendOnArticle("http://appsurl/addFav?item_id=12&callback=cb"),
              std::vector<std::string>{cb(R"({"item":"12","result":true})")});
    EXPECT_EQ(listIds(), std::vector<std::string>{"12"});
    EXPECT_EQ(ZVViewController::getFavItemsList()->at(0)["customJson"], "%7B%7D") << "kept as the page sent it";
    sendOnArticle("http://appsurl/addFav?item_id=12&allowDuplicates=true&tag=T&callback=cb");
    EXPECT_EQ(listIds(), (std::vector<std::string>{"12", "12"}));
    EXPECT_EQ(tags().dump(), R"({"T":["12"]})");
    const auto sent = waitForEvents(2);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].params["ZelvoEventFavTagNames"], "T");
    EXPECT_EQ(sent[1].params["ZelvoEventArticleId"], "12");
}

TEST_F(ArticleFavouritesTest, ServerModeAnswersAfterTheServerAndAddsOnlyWhatItTook) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    const Json* item = server->publication().findArticle("", "5001");
    ASSERT_NE(item, nullptr);
    showArticle(*item);
    ASSERT_TRUE(ZVCache::sharedCache().storeDataOfTypeForPath(Json::array({favtest::article("12", "1")}).dump(), ZVCacheDirectoryJSONData,
                                                              kFavoritePath));
    server->addRouteKnob({"POST", "/6.0/ajax/addFavorite/*", 500, std::nullopt, "application/json", 0, false, 1});
    EXPECT_TRUE(sendOnArticle("http://appsurl/addFav?item_id=5001&callback=cb").empty());
    EXPECT_EQ(sendOnArticle("", true), std::vector<std::string>{cb(R"({"item":"5001","result":false})")});
    EXPECT_EQ(listIds(), std::vector<std::string>{"12"});
    sendOnArticle("http://appsurl/addFav?item_id=5001&callback=cb");
    EXPECT_EQ(sendOnArticle("", true), std::vector<std::string>{cb(R"({"item":"5001","result":true})")});
    EXPECT_EQ(listIds(), (std::vector<std::string>{"12", "5001"}));
}

}  // namespace
}  // namespace favtest
