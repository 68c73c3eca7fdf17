// The template attribute, all-templates, category and articles downloads against the local
// platform server: what they send, what they store, what the content model becomes, how bad
// answers leave the previous cache and model intact, and how cancelling ends them.

#include "networking/facade/NetFixture.h"

#include <filesystem>

#include "core/ZVCommitPoint.h"
#include "core/ZVDataSourceManager.h"
#include "networking/ZVAllTemplateDownloader.h"
#include "networking/ZVArticlesDownloader.h"
#include "networking/ZVCategoryDownloadManager.h"
#include "networking/ZVCategoryDownloader.h"
#include "networking/ZVTemplateAttributeDownloader.h"
#include "platform/FileUtil.h"
#include "platform/Reachability.h"

using namespace nettest;
using sampleserver::RouteKnob;

namespace {

// One way a server answer can go wrong. Cases marked transportFailure end without a usable HTTP
// answer (the connection drops or the request times out), while the others deliver a status and a
// body. The tests need the distinction because a download may report the two kinds differently.
struct BadAnswer {
    const char* name;
    // Holds no path. Each test copies the knob and sets the path of its own route before adding it
    // to the server, so the same matrix serves templates, resources, categories and articles.
    RouteKnob knob;
    bool transportFailure;
};

// The bad-answer matrix shared by the downloads; a stall past the time-out where the caller has
// made the request time-out short (resources wait 30 s).
std::vector<BadAnswer> badAnswers(bool withStall = false) {
    std::vector<BadAnswer> cases = {
        {"500", {.status = 500, .body = R"({"error":"boom"})"}, false},
        {"404 HTML page", {.status = 404, .body = "<html><body>Not here</body></html>", .contentType = "text/html"}, false},
        {"empty body", {.body = ""}, false},
        {"malformed JSON", {.body = R"({"json": [1, 2)"}, false},
        {"dropped connection", {.drop = true}, true},
        {"401", {.status = 401, .body = R"({"conf":{}})"}, false},
    };
    // The 3000 ms delay only becomes a failure if the client gives up earlier, so callers passing
    // true first call useShortRequestTimeout, which sets one second. Without that the answer could
    // simply arrive late and the case would prove nothing.
    if (withStall) cases.push_back({"stall past the time-out", {.delayMs = 3000}, true});
    return cases;
}

void useShortRequestTimeout() {
    ZVAppSettingsManager::sharedInstance().setAppSettingsDict(Json{{"badNetwork", {{"reqTimeout", 1}}}});
}

// Keeps what the delegate was handed at the moment of the call. The cache is read inside the
// callback, so storedWhenTold shows whether the list was already on disk when the delegate heard
// of it, which a read after the download could not tell.
class AllTemplatesRecorder : public ZVAllTemplateDownloaderDelegate {
public:
    void allTemplateDownloadDidFinish(ZVAllTemplateDownloader& op) override {
        calls.push_back({op.error(), op.dataSource, platform::MainLoop::main().isMainThread(),
                         ZVCache::sharedCache().getTemplateDataOfName(ZVAllTemplateDownloader::kAllTemplateFileName, 13)});
    }
    struct Call {
        std::optional<platform::Error> error;
        std::optional<Json> dataSource;
        bool onMain;
        std::optional<std::string> storedWhenTold;
    };
    std::vector<Call> calls;
};

// Writes down each message of an attribute run in the order it came, so a test can compare the
// whole sequence with one vector. The four stage messages add a word only; finish, fail and cancel
// go through end, which also copies the error and the progress.
class AttributeRecorder : public ZVTemplateAttributeDownloaderDelegate {
public:
    void templateAttributeIconDownloadDidFinish(ZVTemplateAttributeDownloader&) override { said.push_back("icons"); }
    void templateAttributeCssAndJSDownloadDidFinish(ZVTemplateAttributeDownloader&) override { said.push_back("css+js"); }
    void templateAttributeCssIconsDownloadDidFinish(ZVTemplateAttributeDownloader&) override { said.push_back("css icons"); }
    void templateAttributeCssFontDownloadDidFinish(ZVTemplateAttributeDownloader&) override { said.push_back("fonts"); }
    void templateAttributeDownloadDidFinish(ZVTemplateAttributeDownloader& op) override { end("finish", op); }
    void templateAttributeDownloadDidFail(ZVTemplateAttributeDownloader& op) override { end("fail", op); }
    void templateAttributeDidCancel(ZVTemplateAttributeDownloader& op) override { end("cancel", op); }
    // Looks at the last word only. A stage message arriving after the ending would turn this back
    // to false, and one arriving during the final drain would show up in a comparison of the whole
    // vector.
    bool ended() const { return !said.empty() && (said.back() == "finish" || said.back() == "fail" || said.back() == "cancel"); }
    std::vector<std::string> said;
    std::optional<platform::Error> error;
    float progress = 0;

private:
    // Copies the values out while the operation is being handed over, so the tests never have to
    // touch the operation after the callback. The progress is an atomic in the downloader and has
    // to be loaded.
    void end(const char* what, ZVTemplateAttributeDownloader& op) {
        said.push_back(what);
        error = op.error();
        progress = op.attributeCacheProgressFraction.load();
    }
};

// Adds an entry for each notice instead of overwriting the last one, so a test can check that the
// owner was told exactly once as well as what it was told.
class CategoryOwner : public ZVCategoryDownloadManagerDelegate {
public:
    void categoryDataDownloadDidFinish(ZVCategoryDownloadManager& manager) override {
        // Reading the manager here takes its lock: a manager still holding it would never return.
        told.push_back({manager.error(), manager.downloadedRequestNo(), platform::MainLoop::main().isMainThread()});
    }
    struct Call {
        std::optional<platform::Error> error;
        int downloaded;
        bool onMain;
    };
    std::vector<Call> told;
};

class DownloadsTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        // These callbacks replace the app's side effects with counters. They capture the fixture,
        // so downloads that could still call them have to end before the fixture goes away;
        // TearDown sees to that.
        ZVCategoryDownloaderCalls calls;
        calls.removeProgresViewFromToolBarForFalse = [this] { ++progressAlerts; };
        calls.generateArticleIndexing = [this] { ++indexings; };
        ZVCategoryDownloaderCalls::install(calls);
        // Drops whatever was recorded during the set-up, so that request counts and the checks for
        // an empty request list start from zero in each test.
        server->clearRequests();
    }
    // The order matters: the attribute run is ended and the article queue waited for first, then
    // the loop is drained so that messages they posted to the main loop are delivered while the
    // recorders' server and loop still exist. Only then does the base class take its part down.
    // The article queue may not have been created, hence the null check.
    void TearDown() override {
        facade().cleanUpTemplateAttribute();
        if (auto* articles = facade().mArticlesDownloadQueue()) articles->waitUntilAllOperationsAreFinished();
        loop->drain();
        NetTest::TearDown();
    }

    // The same tail names a resource on both sides: "css/gazette.css" is asked for at
    // /resources_6.0.x/<network id>/css/gazette.css, and storedResource gives that path below the
    // cache root. If one of the two helpers changes, the other has to follow.
    std::string resourcePath(const std::string& below) const { return "/resources_6.0.x/" + netId() + "/" + below; }
    std::string storedResource(const std::string& below) const {
        return ZVCache::sharedCache().getRootPath() + "/resources_6.0.x/" + netId() + "/" + below;
    }
    size_t requestCount(const std::string& recordPath) const { return requestsTo(recordPath).size(); }

    // Runs a whole attribute download for one template. The drain after the ending gives messages
    // that are still queued a chance to reach the recorder, so a second ending or a late stage
    // would not go unnoticed.
    void runAttributes(const std::string& html, const std::shared_ptr<AttributeRecorder>& recorder) {
        facade().requestTemplateAttributeForContent(html, recorder, "home.html", 1);
        EXPECT_TRUE(runUntil([&] { return recorder->ended(); }, 60));
        loop->drain();
    }

    // The sample categories without article lists, as the skeleton leaves the model.
    void seedModelWithoutArticles() { ZVDataSourceManager::sharedInstance().setDataSource(samplePublication().categories); }
    // Finds roots and subcategories alike. A category that is missing comes back as null Json, so
    // looking up its list gives size 0 and a plain failed comparison instead of an exception from
    // an empty optional.
    Json category(const std::string& id) {
        return ZVDataSourceManager::sharedInstance().getCategoryOrSubcategoryJsonWithID(id).value_or(Json());
    }

    // Downloads one root category through a new manager and waits until its owner is told.
    std::shared_ptr<CategoryOwner> downloadCategory(const std::string& id) {
        auto owner = std::make_shared<CategoryOwner>();
        // A fresh manager per call, so that the error and the request counts of an earlier
        // download cannot leak into the next case. The local pointer keeps it alive until the loop
        // is drained, and that drain is what lets a wrongly repeated notice appear in the owner's
        // list.
        auto manager = std::make_shared<ZVCategoryDownloadManager>();
        manager->setDelegate(owner);
        manager->downloadCategoryForId(id);
        EXPECT_TRUE(runUntil([&] { return !owner->told.empty(); }));
        loop->drain();
        return owner;
    }

    void finishArticles() {
        // Waits on the facade's count of pending article requests, which every download must bring
        // down again whether it succeeds, fails or is cancelled. A path that forgot to do so would
        // make this wait time out, so each article test also checks the balance of the count.
        auto done = [this] { return facade().mArticlesRequestCount() == 0; };
        EXPECT_TRUE(runUntil(done, 30));
        loop->drain();
    }

    int progressAlerts = 0;
    // Atomic because the indexing callback comes on the download's thread while the test reads the
    // counter from the main one.
    std::atomic<int> indexings{0};
};

// ---- All templates ----------------------------------------------------------------------------------

TEST_F(DownloadsTest, AllTemplatesArePostedWithGzipAndHandedOverUnstoredBeforeTheCountersEnd) {
    auto recorder = std::make_shared<AllTemplatesRecorder>();
    int announced = 0;
    platform::NotificationCenter::defaultCenter().addObserver(ZVAllTemplatesDownloaded, nullptr,
                                                              [&](const platform::Notification&) { ++announced; });
    facade().getAllTemplateForURL(url("getjson/getAllActiveTmpl/" + netId()), recorder);
    // The counter holds the downloads still pending, not those done: it is 1 as soon as the
    // request is made and must be back at 0 once the download has ended.
    EXPECT_EQ(facade().noOfTemplatesDownloaded(), 1);
    finishDownloads();

    const auto records = requestsTo(path("getjson/getAllActiveTmpl/" + netId()));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].method, "POST");
    EXPECT_EQ(records[0].header("Accept-Encoding"), "gzip");
    ASSERT_TRUE(records[0].requestContext);
    EXPECT_TRUE(records[0].requestContext->contains("device_id"));

    ASSERT_EQ(recorder->calls.size(), 1u);
    const auto& call = recorder->calls[0];
    EXPECT_TRUE(call.onMain);
    EXPECT_FALSE(call.error);
    ASSERT_TRUE(call.dataSource);
    EXPECT_TRUE((*call.dataSource)["templates"].contains("categories"));
    // The list announces the design: it is kept only with the templates, by the delegate's commit.
    EXPECT_FALSE(call.storedWhenTold);
    EXPECT_EQ(facade().noOfTemplatesDownloaded(), 0);
    EXPECT_EQ(announced, 1);
}

TEST_F(DownloadsTest, BadAllTemplatesAnswersKeepTheLastGoodDesign) {
    useShortRequestTimeout();
    const std::string good = R"({"header":"<html>","footer":"</html>","templates":{}})";
    auto cases = badAnswers(true);
    cases.push_back({"JSON that is not an object", {.body = "[1,2]"}, false});
    // What a refusing platform answers with status 200: no design, whatever its shape.
    cases.push_back({"an error text under 200", {.body = R"({"error":"Invalid network id"})"}, false});
    cases.push_back({"an error object under 200", {.body = R"({"error":{"code":403,"message":"Not allowed"}})"}, false});
    cases.push_back({"a refusal under 200", {.body = R"({"success":"0","message":"Not allowed"})"}, false});
    cases.push_back({"an object without templates", {.body = R"({"header":"<html>","footer":"</html>"})"}, false});
    cases.push_back({"an HTML page under a JSON type", {.body = "<html><body>Maintenance</body></html>"}, false});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored anew for every case, so that a case which damaged the file could not influence
        // the next. Comparing the file with these exact bytes afterwards shows that the bad answer
        // neither replaced nor removed it.
        ASSERT_TRUE(ZVCommitPoint::commitNamed(ZVAllTemplateDownloader::kAllTemplateFileName, good));
        RouteKnob knob = c.knob;
        knob.path = path("getjson/getAllActiveTmpl/" + netId());
        server->clearRouteKnobs();
        server->addRouteKnob(knob);
        auto recorder = std::make_shared<AllTemplatesRecorder>();
        facade().getAllTemplateForURL(url("getjson/getAllActiveTmpl/" + netId()), recorder);
        finishDownloads();

        EXPECT_EQ(ZVCache::sharedCache().getTemplateDataOfName(ZVAllTemplateDownloader::kAllTemplateFileName, 13), good);
        ASSERT_EQ(recorder->calls.size(), 1u);
        EXPECT_FALSE(recorder->calls[0].dataSource);
        // Only a failed transport or a bad status sets an error. "401" carries a status, so an
        // error is expected; "malformed JSON" and "an error text under 200" arrive as ordinary
        // answers, so there is no error and just no data source. A delegate therefore has to check
        // the data source too, not the error alone.
        const bool statusFailure = c.knob.status.has_value();
        EXPECT_EQ(recorder->calls[0].error.has_value(), c.transportFailure || statusFailure);
        EXPECT_EQ(facade().noOfTemplatesDownloaded(), 0);
    }
}

TEST_F(DownloadsTest, TemplateNamesThatAreNotPlainNamesAreDropped) {
    // Three of the four category names contain a separator or climb to a parent folder and would
    // lead elsewhere when used as file names. They are dropped one by one: "home.html" stays and
    // the answer as a whole is still accepted.
    server->addRouteKnob({.path = path("getjson/getAllActiveTmpl/" + netId()),
                          .body = R"({"templates":{"categories":{"../../evil":"x","a/b":"y","home.html":"z",".." : "w"},)"
                                  R"("articles":{"list.html":"l"},"article":{"story.html":"s"}}})"});
    auto recorder = std::make_shared<AllTemplatesRecorder>();
    facade().getAllTemplateForURL(url("getjson/getAllActiveTmpl/" + netId()), recorder);
    finishDownloads();
    ASSERT_EQ(recorder->calls.size(), 1u);
    ASSERT_TRUE(recorder->calls[0].dataSource);
    EXPECT_EQ((*recorder->calls[0].dataSource)["templates"]["categories"], (Json{{"home.html", "z"}}));
}

TEST_F(DownloadsTest, CancelledAllTemplatesDownloadsTellNobodyAndBalanceTheTemplateCount) {
    // The delay keeps both downloads unfinished when the cancel comes. Two are started so that the
    // count has to come back from 2 to 0; a cancel that settled only one of them would leave it at
    // 1.
    server->addRouteKnob({.path = path("getjson/getAllActiveTmpl/" + netId()), .delayMs = 1500});
    auto recorder = std::make_shared<AllTemplatesRecorder>();
    facade().getAllTemplateForURL(url("getjson/getAllActiveTmpl/" + netId()), recorder);
    facade().getAllTemplateForURL(url("getjson/getAllActiveTmpl/" + netId()), recorder);
    ASSERT_TRUE(server->waitForRequests(0, std::chrono::milliseconds(10)));
    facade().cancelTemplateOperation();
    finishDownloads();
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_EQ(facade().noOfTemplatesDownloaded(), 0);
}

// ---- Template attributes ----------------------------------------------------------------------------

const char* const kTemplate =
    R"(<link href="css/gazette.css"><script src="js/gazette.js"></script><img src='images/fav.png'>)";

// The template names three of the six files checked below. The masthead, back and share_ pictures
// are not in it and can only be found by reading the fetched style sheet, which is why the stages
// have a fixed order: the sheet must be there before its icons and fonts can be looked up.
TEST_F(DownloadsTest, AttributeRunStoresTemplateAndStyleSheetResourcesOnceAndSendsEveryStage) {
    auto recorder = std::make_shared<AttributeRecorder>();
    runAttributes(kTemplate, recorder);
    EXPECT_EQ(recorder->said, (std::vector<std::string>{"icons", "css+js", "css icons", "fonts", "finish"}));
    EXPECT_FLOAT_EQ(recorder->progress, 1.0f);
    const auto& resources = samplePublication();
    (void)resources;
    for (const char* file : {"css/gazette.css", "js/gazette.js", "images/fav.png", "images/masthead.png",
                             "images/back.png", "images/share_.png"}) {
        SCOPED_TRACE(file);
        auto stored = platform::readFile(storedResource(file));
        ASSERT_TRUE(stored);
        EXPECT_FALSE(stored->empty());
    }
    EXPECT_EQ(requestCount(resourcePath("images/fav.png")), 1u);

    // A second run over the same template asks for nothing.
    server->clearRequests();
    auto again = std::make_shared<AttributeRecorder>();
    runAttributes(kTemplate, again);
    EXPECT_EQ(again->said.back(), "finish");
    // An empty request list means the run was served from the files already on disk, style sheet
    // included, and still reached its normal ending.
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(DownloadsTest, BadResourceAnswersAreNeverStoredAndAreAskedForAgain) {
    for (const auto& c : badAnswers()) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "malformed JSON") continue;  // any non-empty bytes make a resource
        // A resource that is already stored is not asked for again, so the file left by the
        // previous pass's retry would keep the next bad answer from ever being requested. The
        // folder has to go before each case.
        std::filesystem::remove_all(ZVCache::sharedCache().getRootPath() + "/resources_6.0.x");
        server->clearRouteKnobs();
        RouteKnob knob = c.knob;
        knob.path = resourcePath("images/fav.png");
        server->addRouteKnob(knob);
        auto recorder = std::make_shared<AttributeRecorder>();
        runAttributes("<img src='images/fav.png'>", recorder);
        // A single resource that could not be had makes the whole run fail, and an empty body
        // under a good status counts as not had, just like an error status.
        EXPECT_EQ(recorder->said.back(), "fail");
        EXPECT_TRUE(recorder->error);
        EXPECT_FALSE(platform::isRegularFile(storedResource("images/fav.png")));

        server->clearRouteKnobs();
        // The same template again with the server answering normally. It has to succeed, which
        // shows that a failed fetch leaves behind neither a file nor a remembered state that would
        // stop later attempts.
        auto retry = std::make_shared<AttributeRecorder>();
        runAttributes("<img src='images/fav.png'>", retry);
        EXPECT_EQ(retry->said.back(), "finish");
        EXPECT_TRUE(platform::isRegularFile(storedResource("images/fav.png")));
    }
}

TEST_F(DownloadsTest, AnEmptyResourceFileLeftFromBeforeIsFetchedAgain) {
    platform::createDirectories(storedResource("images"));
    // Writes a file of zero bytes where the resource belongs. If the mere existence of a file
    // counted as stored, the run would finish without fetching and the picture would stay empty
    // for good.
    ASSERT_TRUE(platform::writeFileAtomically(storedResource("images/fav.png"), ""));
    auto recorder = std::make_shared<AttributeRecorder>();
    runAttributes("<img src='images/fav.png'>", recorder);
    EXPECT_EQ(recorder->said.back(), "finish");
    EXPECT_FALSE(platform::readFile(storedResource("images/fav.png")).value_or("").empty());
}

TEST_F(DownloadsTest, ResourcePathsLeavingTheResourceFolderAreRefused) {
    auto recorder = std::make_shared<AttributeRecorder>();
    // From <root>/resources_6.0.x/<network id>/ the first path climbs two folders and would land
    // at <root>/evil.png, the second aims at /tmp. The third leaves css only to enter images, so
    // it ends at images/fav.png inside the folder.
    runAttributes("<img src='../../evil.png'><img src='../../../../../tmp/zv-evil.png'><img src='css/../images/fav.png'>",
                  recorder);
    // Refused paths are left out of the run rather than counted as failures, so one bad reference
    // in a template does not keep its other resources from finishing.
    EXPECT_EQ(recorder->said.back(), "finish");
    EXPECT_FALSE(platform::isRegularFile(ZVCache::sharedCache().getRootPath() + "/evil.png"));
    EXPECT_FALSE(platform::isRegularFile("/tmp/zv-evil.png"));
    for (const auto& record : server->requests()) EXPECT_EQ(record.path.find("evil"), std::string::npos) << record.path;
    // A path that folds back inside the folder is fine.
    EXPECT_TRUE(platform::isRegularFile(storedResource("images/fav.png")));
}

TEST_F(DownloadsTest, ReferenceFinderTakesQuotedPathsAndScriptIncludesOnly) {
    ZVTemplateAttributeDownloader finder;
    const std::string base = ZVBaseResourceURL.value() + "/" + netId() + "/";
    struct Case {
        const char* text;
        std::vector<std::string> urls;
    };
    // Relative quoted paths are joined to the resource base as they stand, absolute URLs are
    // passed over. A script under lib/ yields nothing while the same one under js/lib/ is taken, a
    // name given to includeJS gets the js/ folder put in front, and the unquoted url(...) of a
    // style sheet is not matched here.
    const Case cases[] = {
        {"<img src='images/logo.png'>", {base + "images/logo.png"}},
        {"<img src=\"http://elsewhere/x.png\">", {}},
        {"<script src='lib/app.js'></script><script src='js/lib/app.js'></script>", {base + "js/lib/app.js"}},
        {"includeJS('util.js');", {base + "js/util.js"}},
        {"body { background: url(../img/a.png); }", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> found;
        for (const auto& record : finder.getAllRelativeURLsFromTemplateContent(c.text))
            found.push_back(record[kDownloadURL].get<std::string>());
        EXPECT_EQ(found, c.urls);
    }
    // Fonts written in the template itself are not fetched; those of a style sheet are, from its folder.
    Json icons = Json::array(), styles = Json::array();
    finder.getIconsArrayCssAndJsArrayFromContent(icons, styles, "<style>src: 'fonts/a.woff'</style>");
    EXPECT_TRUE(icons.empty() && styles.empty());
    const auto fonts = finder.getAllFontRelativeURLsInCSSContent("src: url('../fonts/a.woff');", base + "css");
    ASSERT_EQ(fonts.size(), 1u);
    // The path is joined to the style sheet's folder exactly as written, so "../fonts/a.woff" seen
    // from css becomes css/../fonts/a.woff with the dots still in it. Code comparing these URLs
    // must not expect them to be folded.
    EXPECT_EQ(fonts[0][kDownloadURL], base + "css/../fonts/a.woff");
}

TEST_F(DownloadsTest, WithoutInternetNothingIsAskedAndTheRunFailsWithNoConnection) {
    platform::Reachability::setForcedStatus(platform::NotReachable);
    auto recorder = std::make_shared<AttributeRecorder>();
    runAttributes(kTemplate, recorder);
    // All four stage messages are sent even with no connection; only the last word changes from
    // finish to fail. A delegate must not take a stage message as proof that the resources of that
    // stage are there.
    EXPECT_EQ(recorder->said, (std::vector<std::string>{"icons", "css+js", "css icons", "fonts", "fail"}));
    ASSERT_TRUE(recorder->error);
    EXPECT_EQ(recorder->error->domain, "Error");
    EXPECT_EQ(recorder->error->code, -1009);
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(DownloadsTest, ATemplateAlreadyPointingAtTheLocalCopyFinishesAtOnce) {
    auto recorder = std::make_shared<AttributeRecorder>();
    // A base tag with the cache's own URL marks the template as already converted. The run then
    // skips its stages entirely, so finish can come without any stage message before it.
    runAttributes("<base href=\"" + ZVCache::sharedCache().getBaseURL() + "\"><img src='images/fav.png'>", recorder);
    EXPECT_EQ(recorder->said, (std::vector<std::string>{"finish"}));
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(DownloadsTest, AttributeRunCancelledInTheStyleSheetStageSaysCancelOnly) {
    // Holds the style sheet back for three seconds. The icons message is the first to come, so
    // waiting for it and then cancelling hits the run while the style sheet stage is still open;
    // that stage must then never be announced, and cancel takes the place of finish or fail.
    server->addRouteKnob({.path = resourcePath("css/gazette.css"), .delayMs = 3000});
    auto recorder = std::make_shared<AttributeRecorder>();
    facade().requestTemplateAttributeForContent(std::string(kTemplate), recorder, std::nullopt, 1);
    ASSERT_TRUE(runUntil([&] { return !recorder->said.empty(); }, 20));
    facade().cleanUpTemplateAttribute();
    EXPECT_TRUE(runUntil([&] { return recorder->ended(); }, 20));
    EXPECT_EQ(recorder->said, (std::vector<std::string>{"icons", "cancel"}));
}

// ---- Categories -------------------------------------------------------------------------------------

TEST_F(DownloadsTest, CategoryDownloadReplacesTheRootCategoryAndStoresTheContent) {
    // The article lists have to be missing at first: a category that already holds articles is not
    // requested at all, as the end of this test shows.
    seedModelWithoutArticles();
    auto owner = downloadCategory("101");

    const auto records = requestsTo(path("getjson/jsonObject/" + netId() + "/101"));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].method, "POST");
    ASSERT_EQ(owner->told.size(), 1u);
    EXPECT_FALSE(owner->told[0].error);
    EXPECT_TRUE(owner->told[0].onMain);
    // A category keeps its articles under a key equal to its own id, as in
    // {"cid":"101","101":[...]}. The first lookup finds the category object, the second one its
    // article list.
    EXPECT_EQ(category("101")["101"].size(), samplePublication().articles.at("101").size());
    const auto stored = ZVCache::sharedCache().dataForPath(kJsonStoredPath, ZVCacheDirectoryJSONData);
    ASSERT_TRUE(stored);
    // Compared after parsing, so the layout of the stored text does not matter. What counts is
    // that the file and the model hold the same content once the download is done.
    EXPECT_EQ(platform::parseJson(*stored), ZVDataSourceManager::sharedInstance().dataSource());
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults().boolForKey(kIsImageDownloadInProgress));
    // The search index hears of it after the owner, on the download's thread.
    EXPECT_TRUE(runUntil([&] { return indexings.load() == 1; }, 10));

    // Holding articles now, the category is not asked for again and the owner is told at once.
    server->clearRequests();
    auto second = std::make_shared<ZVCategoryDownloadManager>();
    second->setDelegate(owner);
    second->downloadCategoryForId("101");
    // The loop is not run between the call and this check, so the second notice must have been
    // given inside downloadCategoryForId itself. Callers have to be ready for the delegate to be
    // called before that function returns.
    EXPECT_EQ(owner->told.size(), 2u);
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(DownloadsTest, CategoryURLCarriesPagingAndDeviceMarkers) {
    platform::Application::shared().setDeviceKind(platform::DeviceKind::Phone);
    const std::string base = ZVDomainURL.value() + "getjson/jsonObject/" + netId() + "/12";
    // The two page parts are independent. The true argument adds /0/100, a "fetch" setting of "20"
    // adds /0/20, and with both the URL carries /0/100/0/20 in that order. With neither, the
    // device marker follows the id directly.
    EXPECT_EQ(ZVCategoryDownloader::categoryURLForId("12", true), base + "/0/100?dev=smartphone");
    ZVAppSettingsManager::sharedInstance().setAppSettingsDict(Json{{"fetch", "20"}});
    EXPECT_EQ(ZVCategoryDownloader::categoryURLForId("12", false), base + "/0/20?dev=smartphone");
    EXPECT_EQ(ZVCategoryDownloader::categoryURLForId("12", true), base + "/0/100/0/20?dev=smartphone");
    ZVAppSettingsManager::sharedInstance().setAppSettingsDict(Json{{"fetch", 20}});  // not text: ignored
    EXPECT_EQ(ZVCategoryDownloader::categoryURLForId("12", false), base + "?dev=smartphone");
}

TEST_F(DownloadsTest, RootAnswersChangeTheModelOnlyWhenTheyAreValid) {
    struct Case {
        const char* name;
        std::string id;
        std::string body;
        size_t rootsAfter;
        bool hasCategory101;
        bool refused = false;  // no answer of that category: a failure the owner hears of
        bool listed = false;   // the server's list of categories (the skeleton) still names it
    };
    const size_t roots = samplePublication().categories.size();
    // The id "-1" asks for the whole list of roots, so a valid answer of one category leaves one
    // root and 101 is gone. For a single id, the answer must be about that id and carry its
    // article list. Keeping the model and reporting a failure are separate results: null json for
    // an unlisted category changes nothing, yet is no error.
    const Case cases[] = {
        {"-1 with a list replaces the model", "-1", R"([{"cid":7}])", 1, false},
        {"-1 with an empty list keeps it", "-1", R"({"json":[]})", roots, true, true},
        {"null json keeps the category", "101", R"({"json":null})", roots, true},
        {"text json keeps the category", "101", R"({"json":"gone"})", roots, true, true},
        {"another category keeps the category", "101", R"({"json":{"cid":"102","102":[]}})", roots, true, true},
        {"a category without its articles keeps the category", "101", R"({"json":{"cid":"101","name":"x"}})", roots, true, true},
        {"a failure report keeps the category", "101", R"({"status":"error","message":"down","json":{"cid":"101","101":[]}})",
         roots, true, true},
        {"explicitly empty json removes it", "101", R"({"json":[]})", roots - 1, false},
        // While the server's list still names the category, an empty answer is no news that it is
        // gone: the category stays and the owner hears of a failure.
        {"empty list json while listed keeps it", "101", R"({"json":[]})", roots, true, true, true},
        {"empty object json while listed keeps it", "101", R"({"json":{}})", roots, true, true, true},
        {"null json while listed keeps it", "101", R"({"json":null})", roots, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seedModelWithoutArticles();
        // Set for every case because it decides how an empty answer is read. With an empty
        // skeleton {"json":[]} removes 101 and leaves one root less; with the sample list in place
        // the same body leaves the model alone and is reported as an error.
        ZVDataSourceManager::sharedInstance().setJsonSkeleton(c.listed ? samplePublication().categories : Json::array());
        server->clearRouteKnobs();
        server->addRouteKnob({.path = path("getjson/jsonObject/" + netId() + "/" + c.id), .body = c.body});
        auto owner = downloadCategory(c.id);
        ASSERT_FALSE(owner->told.empty());
        EXPECT_EQ(owner->told[0].error.has_value(), c.refused);
        EXPECT_EQ(ZVDataSourceManager::sharedInstance().dataSource().size(), c.rootsAfter);
        EXPECT_EQ(ZVDataSourceManager::sharedInstance().getCategoryJsonWithID("101").has_value(), c.hasCategory101);
    }
}

TEST_F(DownloadsTest, FailedCategoryDownloadsLeaveTheModelAndTellTheOwnerOfTheError) {
    useShortRequestTimeout();
    for (const auto& c : badAnswers(true)) {
        SCOPED_TRACE(c.name);
        seedModelWithoutArticles();
        // The whole model is compared with this copy, not just category 101, so damage to a
        // neighbouring category would be noticed as well.
        const Json before = ZVDataSourceManager::sharedInstance().dataSource();
        progressAlerts = 0;
        server->clearRouteKnobs();
        RouteKnob knob = c.knob;
        knob.path = path("getjson/jsonObject/" + netId() + "/101");
        server->addRouteKnob(knob);
        auto owner = downloadCategory("101");
        ASSERT_FALSE(owner->told.empty());
        EXPECT_EQ(ZVDataSourceManager::sharedInstance().dataSource(), before);
        // Whatever was wrong, the owner hears of a failure (and the category is asked again).
        EXPECT_TRUE(owner->told[0].error.has_value());
        // The progress callback is for failures of the transport only. "500" gives the owner an
        // error and no call here, a dropped connection gives both. The counter is set back for
        // each case so that the expected number is never a running total.
        EXPECT_EQ(progressAlerts, c.transportFailure ? 1 : 0);
    }
}

TEST_F(DownloadsTest, ManagerTellsItsOwnerOnceAfterEveryQueuedDownloadWithItsLockReleased) {
    seedModelWithoutArticles();
    auto owner = std::make_shared<CategoryOwner>();
    auto manager = std::make_shared<ZVCategoryDownloadManager>();
    manager->setDelegate(owner);
    manager->setIsIncremantalFetching(true);
    // All three are requested before the loop runs, so the manager has several downloads open at
    // once. The owner may be told only when the last has ended: a notice after the first would
    // carry a count of 1 instead of 3, and one per download would make three entries.
    for (const char* id : {"101", "102", "103"}) manager->requestCategoryObjectForID(id);
    ASSERT_TRUE(runUntil([&] { return !owner->told.empty(); }));
    loop->drain();
    ASSERT_EQ(owner->told.size(), 1u);
    EXPECT_EQ(owner->told[0].downloaded, 3);
    EXPECT_EQ(manager->numberOfRequest(), 3);
}

// ---- Articles ---------------------------------------------------------------------------------------

TEST_F(DownloadsTest, ArticlesOfARootAndOfASubcategoryAreStoredInTheirDictionaries) {
    seedModelWithoutArticles();
    // The arguments are the category wanted, the root it belongs to and whether it is that root
    // itself. Category 201 lies below root 101, so both downloads change the same root, and the
    // second to finish must not undo the list the first has stored.
    facade().requestCategoryForId("101", "101", true);
    facade().requestCategoryForId("201", "101", false);
    EXPECT_EQ(facade().mArticlesRequestCount(), 2);
    finishArticles();

    EXPECT_EQ(requestCount(path("getjson/articles/" + netId() + "/101")), 1u);
    EXPECT_EQ(requestCount(path("getjson/articles/" + netId() + "/201")), 1u);
    EXPECT_EQ(category("101")["101"].size(), samplePublication().articles.at("101").size());
    EXPECT_EQ(category("201")["201"].size(), samplePublication().articles.at("201").size());
    const auto stored = ZVCache::sharedCache().dataForPath(kJsonStoredPath, ZVCacheDirectoryJSONData);
    ASSERT_TRUE(stored);
    EXPECT_EQ(platform::parseJson(*stored), ZVDataSourceManager::sharedInstance().dataSource());
    EXPECT_EQ(shell.networkErrors, 0);
}

TEST_F(DownloadsTest, BackgroundFetchAsksForAsManyArticlesAsTheCategoryHolds) {
    Json roots = samplePublication().categories;
    Json list = Json::array();
    // 35 differs from 20, the number asked for when the category is unknown, so the URL shows
    // which of the two was used: /0/35 comes from the kept list, /0/20 from the fallback.
    for (int i = 0; i < 35; ++i) list.push_back(Json{{"item_id", std::to_string(i)}});
    roots[0]["101"] = list;
    ZVDataSourceManager::sharedInstance().setDataSource(roots);
    ZVUtilities::getAppDelegate().setBgFetch(true);
    ZVArticlesDownloader known;
    known.categoryId = "101";
    EXPECT_EQ(known.articlesURL(), ZVDomainURL.value() + "getjson/articles/" + netId() + "/101/0/35");
    ZVArticlesDownloader unknown;
    unknown.categoryId = "999";
    EXPECT_EQ(unknown.articlesURL(), ZVDomainURL.value() + "getjson/articles/" + netId() + "/999/0/20");
    ZVUtilities::getAppDelegate().setBgFetch(false);
}

// An article list replaces the kept one only when it holds as much, whichever download brought it.
// A background fetch asks for as many articles as are kept: a page as full as that may end before
// the category does, so the kept articles it did not reach follow it; one with fewer than are kept
// takes articles away. The download asked when the person opens the category stores the server's
// list as it is, by the same rule. A list with less than is kept is never stored as the category.
TEST_F(DownloadsTest, AnArticleListReplacesTheKeptOneWholeOrKeepsWhatItHas) {
    const auto items = [](std::initializer_list<const char*> ids) {
        Json list = Json::array();
        for (const char* id : ids) list.push_back(Json{{"item_id", id}, {"item_title", std::string("Article ") + id}});
        return list;
    };
    struct Case {
        const char* name;
        Json answer;
        // Per download (background fetch, opened category); nothing: refused, the download fails
        // and the kept list stays.
        std::optional<Json> fetched, opened;
    };
    // Every case starts from the kept list 5002, 5001. The page 9101, 5002 holds two, as many as
    // are kept, so a background fetch accepts it and appends 5001, which it did not reach; an
    // opened category stores just the two. A page of three already contains both kept articles and
    // gains nothing, and a page of one or none is below two and is refused.
    const std::vector<Case> cases = {
        {"a new article first", items({"9101", "5002"}), items({"9101", "5002", "5001"}), items({"9101", "5002"})},
        {"two new articles", items({"9102", "9101"}), items({"9102", "9101", "5002", "5001"}), items({"9102", "9101"})},
        {"the same articles", items({"5002", "5001"}), items({"5002", "5001"}), items({"5002", "5001"})},
        {"one more article", items({"9101", "5002", "5001"}), items({"9101", "5002", "5001"}), items({"9101", "5002", "5001"})},
        {"one article where two are kept", items({"9101"}), std::nullopt, std::nullopt},
        {"no article where two are kept", Json::array(), std::nullopt, std::nullopt},
    };
    // The list of category `id` in `roots`: the first root's own, or one of its subcategories'.
    const auto listIn = [](Json& roots, const std::string& id) -> Json& {
        if (platform::textOf(roots[0]["cid"]) == id) return roots[0][id];
        for (Json& sub : roots[0]["subcats"])
            if (platform::textOf(sub["cid"]) == id) return sub[id];
        static Json none;
        ADD_FAILURE() << "no category " << id;
        return none;
    };
    Json roots = samplePublication().categories;
    listIn(roots, "101") = items({"5002", "5001"});
    listIn(roots, "201") = items({"5002", "5001"});
    // The server still lists the categories.
    ZVDataSourceManager::sharedInstance().setJsonSkeleton(samplePublication().categories);
    auto& delegate = ZVUtilities::getAppDelegate();
    struct Road { const char* name; bool background; const char* id; };
    const Road roads[] = {{"background fetch", true, "101"}, {"opened category", false, "101"}, {"opened subcategory", false, "201"}};
    for (const auto& road : roads) {
        const std::string id = road.id;
        // Two articles are kept, so a background fetch must ask for the page /0/2, while an opened
        // category asks without a page. The prepared answer is tied to this exact path, and the
        // request count below confirms that it was used.
        const std::string asked = path("getjson/articles/" + netId() + "/" + id + (road.background ? "/0/2" : ""));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(road.name) + ": " + c.name);
            const auto& expected = road.background ? c.fetched : c.opened;
            // The seed has to be written with the flag off so that it goes to the live content.
            // With the flag on, storing and reading use a separate background copy, which is why a
            // refused background fetch later finds no stored data although the seed was saved.
            delegate.setBgFetch(false);
            ZVDataSourceManager::sharedInstance().setDataSource(roots);
            ASSERT_TRUE(ZVDataSourceManager::sharedInstance().saveJsonData());
            delegate.setBgFetch(road.background);
            // Removes the background copy of the previous case; otherwise its file would be read
            // as the result of this one and a refused answer would look as if it had been stored.
            ZVCache::sharedCache().removeCompleteBGFetchFolder();
            shell.networkErrors = 0;
            server->clearRouteKnobs();
            server->clearRequests();
            server->addRouteKnob({.path = asked, .body = c.answer.dump()});
            facade().requestCategoryForId(id, "101", id == "101");
            finishArticles();
            EXPECT_EQ(requestCount(asked), 1u);
            // Read before the flag is changed back, so for a background fetch this is the
            // background copy and for an opened category the live file.
            const auto stored = ZVCache::sharedCache().dataForPath(kJsonStoredPath, ZVCacheDirectoryJSONData);
            auto storedRoots = stored ? platform::parseJson(*stored) : std::nullopt;
            EXPECT_EQ(shell.networkErrors, expected ? 0 : 1);
            const Json kept = listIn(roots, id);
            if (road.background) {
                if (expected) {
                    ASSERT_TRUE(storedRoots && storedRoots->is_array());
                    EXPECT_EQ(listIn(*storedRoots, id), *expected);
                } else {
                    EXPECT_FALSE(storedRoots) << *stored;
                }
                // Switched off first so that the lookup on the next line reads the live content.
                // It must still be the seeded list, whether or not the background fetch was
                // accepted.
                delegate.setBgFetch(false);
                EXPECT_EQ(category(id)[id], kept) << "the live content waits for the apply";
            } else {
                ASSERT_TRUE(storedRoots && storedRoots->is_array());
                // A refused answer leaves the file as it was seeded, so the kept list is expected
                // wherever the case names no result.
                EXPECT_EQ(listIn(*storedRoots, id), expected.value_or(kept));
                EXPECT_EQ(category(id)[id], expected.value_or(kept));
            }
        }
    }
    // The delegate, the cache and the data source manager are shared objects that outlive this
    // test, so the flag, the background folder and the skeleton are put back for whatever runs
    // next.
    delegate.setBgFetch(false);
    ZVCache::sharedCache().removeCompleteBGFetchFolder();
    ZVDataSourceManager::sharedInstance().setJsonSkeleton(Json::array());
}

TEST_F(DownloadsTest, BadArticlesAnswersKeepTheArticlesAndAreReportedAsFailures) {
    Json roots = samplePublication().categories;
    roots[0]["101"] = Json::array({Json{{"item_id", "kept"}}});
    useShortRequestTimeout();
    for (const auto& c : badAnswers(true)) {
        SCOPED_TRACE(c.name);
        ZVDataSourceManager::sharedInstance().setDataSource(roots);
        shell.networkErrors = 0;
        server->clearRouteKnobs();
        RouteKnob knob = c.knob;
        knob.path = path("getjson/articles/" + netId() + "/101");
        server->addRouteKnob(knob);
        facade().requestCategoryForId("101", "101", true);
        finishArticles();
        EXPECT_EQ(category("101")["101"], roots[0]["101"]);
        // Unlike the template list, where a malformed or empty body only means no data source,
        // every bad answer counts here as one network error, and as exactly one.
        EXPECT_EQ(shell.networkErrors, 1);
    }
}

TEST_F(DownloadsTest, CancelledArticlesDownloadsReportOnceEachAndBalanceTheCount) {
    seedModelWithoutArticles();
    server->addRouteKnob({.path = path("getjson/articles/" + netId() + "/101"), .delayMs = 2000});
    // Three requests for the same category are not merged: each one counts, and each must report
    // its own ending. After the cancel the errors therefore number three and the pending count
    // returns to zero, where cancelled template list downloads say nothing at all.
    for (int i = 0; i < 3; ++i) facade().requestCategoryForId("101", "101", true);
    ASSERT_TRUE(server->waitForRequests(0, std::chrono::milliseconds(10)));
    facade().cancelAllOperation();
    finishArticles();
    EXPECT_EQ(facade().mArticlesRequestCount(), 0);
    EXPECT_EQ(shell.networkErrors, 3);
    // No list may appear under the category's key, not even an empty one, because a cancelled
    // download brought no news about its articles.
    EXPECT_FALSE(category("101").contains("101"));
}

}  // namespace

// A resource answer must be what was asked for: an HTML page (a portal's or a proxy's) never is
// one, and a style sheet or a script comes as its own type or an unspecific one.
TEST(TemplateResourceAnswers, AnHTMLPageIsNeverStoredAsAStyleSheetOrScript) {
    struct Case {
        const char* url;
        const char* mimeType;
        const char* body;
        bool fits;
    };
    // Type and body must both fit. A script sent as text/html is refused although its body is
    // plain script, and with an empty or unspecific type the body decides: leading white space and
    // letter case do not hide an HTML page. The kind of resource is still recognised with a query
    // such as ?v=2 behind the name.
    const Case cases[] = {
        {"http://h/r/1/css/a.css", "text/css", "body{}", true},
        {"http://h/r/1/css/a.css", "", "body{}", true},
        {"http://h/r/1/css/a.css?v=2", "text/plain", "body{}", true},
        {"http://h/r/1/css/a.css", "text/html", "<html><body>Sign in</body></html>", false},
        {"http://h/r/1/css/a.css", "", "\n  <!DOCTYPE html><html></html>", false},
        {"http://h/r/1/css/a.css", "application/json", "{}", false},
        {"http://h/r/1/js/a.js", "application/javascript", "var a;", true},
        {"http://h/r/1/js/a.js", "text/javascript", "var a;", true},
        {"http://h/r/1/js/a.js", "text/html", "var a;", false},
        {"http://h/r/1/js/a.js", "application/octet-stream", "<HTML>", false},
        {"http://h/r/1/images/a.png", "image/png", "\x89PNG", false},  // a picture's start is no picture
        {"http://h/r/1/images/a.png", "text/html", "<p>gone</p>", false},
        {"http://h/r/1/images/a.svg", "image/svg+xml", "<svg/>", true},
        {"http://h/r/1/fonts/a.woff", "font/woff", "wOFF", false},  // nor a font's (its header holds its length)
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZVTemplateAttributeDownloader::answerFitsResource(c.url, c.mimeType, c.body), c.fits)
            << c.url << " " << c.mimeType << " " << c.body;
}
