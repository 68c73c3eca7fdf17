// The launch's content JSON: which URL the content policy and the home page URL choose, the launch
// entry with a current and a stale cache, the answers merged into the model and the cache (and bad
// answers leaving both as they were), the prefetch list, and the sign-in profile of an answer.

#include "content_fixture.h"

#include <filesystem>

#include "platform/FileUtil.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

using namespace contenttest;
using sampleserver::RouteKnob;

namespace {

// Rows are filled by position, so the field order matters. A null policy and a null fetch both
// mean that the key is left out of the settings, while an empty fetch text is stored as such and
// checked by its own row. withNet fills the network id into both home and expected before use.
struct UrlCase {
    const char* name;
    Json policy;             // null: no "contentOnLaunch" setting
    std::string home;        // home page URL below the domain base, "N" standing for the network id
    const char* fetch;       // the "fetch" setting, nullptr when absent
    bool phone;
    bool preview;
    std::string expected;    // below the domain base
    bool categoryAndSkeleton;
};

// "{N}" stands for the network id.
std::string withNet(std::string text, const std::string& net) {
    // Each pass replaces the three characters of "{N}" and searches on from the same position, so
    // a text may hold the mark more than once: with the id 7, "categories/{N}?category={N}"
    // becomes "categories/7?category=7". The id must not contain "{N}" itself, or the loop would
    // never end.
    for (size_t at = text.find("{N}"); at != std::string::npos; at = text.find("{N}", at)) text.replace(at, 3, net);
    return text;
}

}  // namespace

class ContentUrlTest : public ContentTest {};

// Each row builds fresh settings, a home page URL, a device kind and the preview mode, then
// compares the chosen URL. No request for content is awaited here: getContentRequestForLaunch only
// makes the choice, and its result also says whether category and skeleton belong together and
// which categories to prefetch.
TEST_F(ContentUrlTest, PolicyAndHomePageChooseTheContentURL) {
    // Two entries, so that a prefetch list taken over whole has size 2.
    const Json list = Json::array({"101", "202"});
    const std::vector<UrlCase> cases = {
        {"all", "all", "categories/{N}", nullptr, false, false, "getjson/jsonObject/{N}", false},
        {"all with fetch: the whole-object marker -1", "all", "categories/{N}", "10", false, false, "getjson/jsonObject/{N}/-1/0/10", false},
        {"all, phone, fetch after the path", "all", "categories/{N}", "10", true, false, "getjson/jsonObject/{N}/-1/0/10?dev=smartphone", false},
        {"all, preview", "all", "categories/{N}", nullptr, false, true, "getjson/jsonObject/{N}?preview=true", false},
        {"all, phone preview", "all", "categories/{N}", nullptr, true, true, "getjson/jsonObject/{N}?dev=smartphone&preview=true", false},
        {"all, empty fetch is off", "all", "categories/{N}", "", false, false, "getjson/jsonObject/{N}", false},
        {"absent, home names only the network", nullptr, "categories/{N}", nullptr, false, false, "getjson/jsonObject/{N}", false},
        {"absent, category from the path", nullptr, "categories/{N}/101", nullptr, false, false, "getjson/jsonObject/{N}/101", false},
        {"absent, category with fetch", nullptr, "categories/{N}/101", "5", false, false, "getjson/jsonObject/{N}/101/0/5", false},
        {"absent, category query before the path", nullptr, "categories/{N}/101?category=202&preload=303", nullptr, false, false, "getjson/jsonObject/{N}/202", false},
        {"absent, preload when no category", nullptr, "categories/{N}?preload=303", nullptr, false, false, "getjson/jsonObject/{N}/303", false},
        {"absent, a category equal to the network id does not count", nullptr, "categories/{N}?category={N}", nullptr, false, false, "getjson/jsonObject/{N}", false},
        {"none without candidates: skeleton, never a fetch suffix", "none", "categories/{N}", "10", false, false, "getjson/skeleton/{N}", false},
        {"none, phone skeleton", "none", "categories/{N}", nullptr, true, false, "getjson/skeleton/{N}?dev=smartphone", false},
        {"none with a category", "none", "categories/{N}/101", nullptr, false, false, "getjson/jsonObject/{N}/101", false},
        {"prefetch list: category and skeleton, no fetch suffix", list, "categories/{N}?category=202", "10", false, false, "getjson/jsonObject/{N}/202", true},
        {"prefetch list without candidates: whole object", list, "categories/{N}", "10", false, false, "getjson/jsonObject/{N}", true},
        {"prefetch list, the home page's own id first", list, "categories/{N}/101?category=202", nullptr, false, false, "getjson/jsonObject/{N}/101", true},
        {"other policy text behaves as a list", "some", "categories/{N}", nullptr, true, false, "getjson/jsonObject/{N}?dev=smartphone", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json settings = Json::object();
        // An absent policy has to be a missing key and not a stored null, since the "absent" rows
        // check what the home page URL decides when there is no setting at all.
        if (!c.policy.is_null()) settings["contentOnLaunch"] = c.policy;
        if (c.fetch) settings["fetch"] = c.fetch;
        setSettings(settings);
        setHome(withNet(c.home, netId()));
        // Device kind and preview mode are set in every row, in both directions, so that a phone
        // or preview row does not add its query to the URL of the next one.
        platform::Application::shared().setDeviceKind(c.phone ? platform::DeviceKind::Phone : platform::DeviceKind::Tablet);
        app().setPreviewMode(c.preview);
        const auto request = app().getContentRequestForLaunch();
        EXPECT_EQ(request.url, url(withNet(c.expected, netId())));
        EXPECT_EQ(request.categoryAndSkeleton, c.categoryAndSkeleton);
        // The list is filled only from an array policy. Other text such as "some" sets
        // categoryAndSkeleton too, but leaves nothing to prefetch, so 0 is expected there.
        EXPECT_EQ(request.prefetchList.size(), c.categoryAndSkeleton && c.policy.is_array() ? 2u : 0u);
    }
    // ContentTest::SetUp renews the settings and the home page URL but does not touch the preview
    // mode, so the test switches it off itself.
    app().setPreviewMode(false);
}

TEST_F(ContentUrlTest, LatestPolicyTakesTheCategoryUpdatedLastButNeverCategoryZero) {
    setSettings(Json{{"contentOnLaunch", "latest"}, {"fetch", "10"}});
    // Five entries, one choice. Category 0 has the newest stamp but is out, 9 has a number for a
    // stamp and is out, and 6 is older. That leaves 7 and 8 with the same stamp, where the later
    // entry wins: 8, followed by "/0/10" from the fetch setting.
    const Json status = {{"cache", Json::array({
        Json{{"tab", "5"}, {"category_id", "7"}, {"updated_datetime", "2026-01-02 00:00:00"}},
        Json{{"tab", "2"}, {"category_id", "0"}, {"updated_datetime", "2027-12-31 00:00:00"}},
        Json{{"tab", "5"}, {"category_id", "8"}, {"updated_datetime", "2026-01-02 00:00:00"}},
        Json{{"tab", "5"}, {"category_id", "9"}, {"updated_datetime", 20990101}},
        Json{{"tab", "5"}, {"category_id", "6"}, {"updated_datetime", "2025-06-01 00:00:00"}},
    })}};
    server->addRouteKnob({.path = path("cache/cacheStatus/" + netId()), .body = status.dump()});
    EXPECT_EQ(app().getContentRequestForLaunch().url, url("getjson/jsonObject/" + netId() + "/8/0/10"))
        << "of equal stamps the later entry; category 0 and a stamp that is not text never chosen";

    // Only category "0" entries: the whole object.
    server->clearRouteKnobs();
    // With category 0 as the only entry nothing can be chosen, and the URL falls back to the whole
    // object. As a fetch value is set, the whole-object marker takes the category's place:
    // "/-1/0/10".
    server->addRouteKnob({.path = path("cache/cacheStatus/" + netId()),
                          .body = Json{{"cache", Json::array({Json{{"tab", "3"}, {"category_id", "0"}, {"updated_datetime", "2026-01-01 00:00:00"}}})}}.dump()});
    // The model's own cache status is emptied as well as the route, so that no entry of the first
    // answer, such as category 8, can decide the second choice.
    model().setCacheStatus(Json::array());
    EXPECT_EQ(app().getContentRequestForLaunch().url, url("getjson/jsonObject/" + netId() + "/-1/0/10"));
}

TEST_F(ContentUrlTest, LatestPolicyAsksTheCacheStatusOffTheMainThread) {
    setSettings(Json{{"contentOnLaunch", "latest"}});
    const Json status = {{"cache", Json::array({Json{{"tab", "5"}, {"category_id", "102"}, {"updated_datetime", "2026-01-02 00:00:00"}}})}};
    // The delay is what makes the check below meaningful: a call that waited for this answer would
    // take at least 200 ms, well over the 150 ms allowed.
    server->addRouteKnob({.path = path("cache/cacheStatus/" + netId()), .body = status.dump(), .delayMs = 200});
    const auto turnsBefore = std::chrono::steady_clock::now();
    app().requestSkeletonAndCategoryDataWithCategoryID(std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - turnsBefore, std::chrono::milliseconds(150)) << "the main thread does not wait";
    // The content request can only follow the delayed cache status answer, which names its
    // category. contentRequests leaves the cacheStatus path out, so this waits for the content
    // request itself, and finishDownloads then has something to finish.
    ASSERT_TRUE(runUntil([&] { return !contentRequests().empty(); }));
    finishDownloads();
    EXPECT_EQ(contentRequests(), std::vector<std::string>{"jsonObject/" + netId() + "/102"});
    EXPECT_TRUE(contentFlag());
}

// The id is the path segment after the network id, whatever stands before it: "x/" serves as well
// as "getjson/jsonObject/". The query is no part of the segment, and its "category" value counts
// when the path ends at the network id. The marker "-1" comes back as text like any other id.
TEST_F(ContentUrlTest, CategoryIdIsReadBackFromContentURLs) {
    const std::string n = netId();
    EXPECT_EQ(app().getCatIdFromURLString(url("getjson/jsonObject/" + n + "/-1/0/10")), "-1");
    EXPECT_EQ(app().getCatIdFromURLString(url("getjson/jsonObject/" + n + "/101?dev=smartphone")), "101");
    EXPECT_EQ(app().getCatIdFromURLString(url("getjson/jsonObject/" + n)), std::nullopt);
    EXPECT_EQ(app().getCatIdFromURLString(url("getjson/jsonObject/" + n + "?category=55")), "55");
    EXPECT_EQ(app().getCatIdFromRequest(platform::UrlRequest::withString(url("x/" + n + "/12"))), "12");
}

// The settings and home page are picked to pull the other way: policy "none" with category 101 in
// the path would choose "jsonObject/{N}/101" at launch. This entry follows neither, but still
// applies the fetch value 4 and the phone query.
TEST_F(ContentUrlTest, BackgroundFetchAlwaysAsksTheWholeObject) {
    setSettings(Json{{"contentOnLaunch", "none"}, {"fetch", "4"}});
    setHome("categories/" + netId() + "/101");
    platform::Application::shared().setDeviceKind(platform::DeviceKind::Phone);
    app().requestSkeletonAndCategoryData();
    finishDownloads();
    EXPECT_EQ(contentRequests(), std::vector<std::string>{"jsonObject/" + netId() + "/-1/0/4?dev=smartphone"});
}

// ---- Launch entry ---------------------------------------------------------------------------------

class LaunchEntryTest : public ContentTest {};

TEST_F(LaunchEntryTest, CurrentCacheNeedsNoRequestAndSetsTheFlagsAtOnce) {
    // A category keeps its article list under a key equal to its own id, here "1" for cid 1. The
    // skeleton holds the same category without that key. Both are written to the cache only, so
    // finding them in the model below shows that the launch entry loaded them.
    const Json content = Json::array({Json{{"cid", 1}, {"1", Json::array({Json{{"item_id", "x"}}})}}});
    const Json skeleton = Json::array({Json{{"cid", 1}}});
    app().writeJsonOfDataSource(content, kJsonStoredPath);
    app().writeJsonOfDataSource(skeleton, kSkeletonStoredPath);
    // Set to true first, so that the false at the end can only come from the launch entry.
    app().setIsFirstLaunch(true);

    app().requestSkeletonAndCategoryDataBasedOnPreload();
    finishDownloads();
    EXPECT_TRUE(contentRequests().empty());
    EXPECT_TRUE(contentFlag());
    EXPECT_TRUE(categoryFlag());
    EXPECT_FALSE(app().downloadInProgress());
    EXPECT_EQ(model().dataSource(), content);
    EXPECT_EQ(model().jsonSkeleton(), skeleton);
    EXPECT_FALSE(app().isFirstLaunch()) << "nothing to update: the first check is over";
}

// Either half of the cache is enough to force a request: the first pass lacks the skeleton file,
// the second has content that does not parse. Both must end with the server's categories in the
// cache.
TEST_F(LaunchEntryTest, MissingOrUnreadableCacheRequestsTheContent) {
    for (const char* broken : {"missing skeleton", "content that is not JSON"}) {
        SCOPED_TRACE(broken);
        server->clearRequests();
        // The first pass ends with both flags set, and set flags make the launch entry skip its
        // request, so the second pass needs a fresh RequestType and a cleared progress mark.
        app().setRequestType(std::make_shared<RequestType>());
        app().setDownloadInProgress(false);
        if (std::string(broken) == "missing skeleton") {
            seedPreviousContent();
            // The path is dereferenced unchecked, which holds because seedPreviousContent has just
            // written this file. Only the skeleton goes; the content file stays readable.
            std::filesystem::remove(*ZVCache::sharedCache().cachePathForURL(kSkeletonStoredPath, 0));
        } else {
            ZVCache::sharedCache().storeDataOfTypeForPath("<html>oops</html>", 0, kJsonStoredPath);
        }
        setSettings(Json{{"contentOnLaunch", "all"}});

        app().requestSkeletonAndCategoryDataBasedOnPreload();
        // The progress mark is already up when the call returns, whereas the content flag has to
        // wait for the answer.
        EXPECT_TRUE(app().downloadInProgress());
        EXPECT_FALSE(contentFlag()) << "not before the answer";
        finishDownloads();
        EXPECT_EQ(contentRequests(), std::vector<std::string>{"jsonObject/" + netId()});
        EXPECT_TRUE(contentFlag());
        EXPECT_TRUE(categoryFlag());
        ASSERT_TRUE(cached(kJsonStoredPath));
        // The count is that of the sample publication, so the old or broken content has been
        // replaced and not merely kept.
        EXPECT_EQ(cached(kJsonStoredPath)->size(), samplePublication().categories.size());
    }
}

TEST_F(LaunchEntryTest, FlagsAlreadySetMakeNoRequest) {
    // contentJsonReady alone is enough to stop the request; the test leaves categoryDataReady as
    // the fixture's fresh RequestType has it.
    app().requestType()->contentJsonReady = 1;
    app().requestSkeletonAndCategoryDataBasedOnPreload();
    finishDownloads();
    EXPECT_TRUE(contentRequests().empty());
}

// ---- Completion -----------------------------------------------------------------------------------

class JsonAnswerTest : public ContentTest {
protected:
    // Passes no category, which leaves the choice of URL to the settings and the home page set
    // just before. It returns after finishDownloads, so a test can check model, cache and flags
    // directly. Downloads that a refresh starts afterwards need a wait of their own.
    void request(const Json& settings, const std::string& home) {
        setSettings(settings);
        setHome(home);
        app().requestSkeletonAndCategoryDataWithCategoryID(std::nullopt);
        finishDownloads();
    }
};

TEST_F(JsonAnswerTest, WholeObjectFillsModelAndCache) {
    request(Json{{"contentOnLaunch", "all"}}, "categories/" + netId());
    const Json content = model().dataSource();
    ASSERT_EQ(content.size(), samplePublication().categories.size());
    EXPECT_TRUE(content[0].contains("101")) << "the root holds its article list";
    EXPECT_EQ(cached(kJsonStoredPath), content);
    EXPECT_EQ(cached(kSkeletonStoredPath), model().jsonSkeleton());
    // The first category has id 101. Its article list is in the content but must not be in the
    // skeleton, which holds the categories alone.
    EXPECT_FALSE(model().jsonSkeleton()[0].contains("101"));
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    EXPECT_TRUE(defaults.boolForKey("CompleteDownload"));
    EXPECT_TRUE(defaults.boolForKey(ZVJsonDataAvailable));
    EXPECT_TRUE(contentFlag());
    EXPECT_TRUE(categoryFlag());
    EXPECT_EQ(indexings, 1) << "the article index is rebuilt";
    // One file per category with articles, written as the JSON library writes the category; the
    // content file is the library's text of the whole list, made once from those texts: the model
    // hands it to the home page once.
    const std::string folder = ZVCache::sharedCache().getJSONDataStoredPathBase();
    size_t categoryFiles = 0;
    for (const Json& category : content) {
        const std::string id = platform::textForKey(category, "cid");
        // Categories without an article list have no file of their own and are passed over.
        // contains is asked first, so that the lookup by id never meets a missing key on the const
        // category.
        if (!category.contains(id) || !category[id].is_array()) continue;
        EXPECT_EQ(platform::readFile(folder + "/" + id), category.dump()) << id;
        ++categoryFiles;
    }
    // Without this the loop could pass without having compared a single file.
    EXPECT_GE(categoryFiles, 1u);
    const auto stored = platform::readFile(ZVCache::sharedCache().getJSONDataStoredPath());
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, content.dump());
    // Taking the text uses it up, so it is read once, as the last check. stored is known to hold a
    // text here, so an empty hand-over would fail the comparison too.
    EXPECT_EQ(model().takeDataSourceText(), stored);
}

// With no policy set, category 102 comes from the home page path. The answer is merged into the
// full list of categories: the model has as many as the sample publication, but only 102 gains its
// articles. CompleteDownload stays off, as only part of the content has come.
TEST_F(JsonAnswerTest, OneCategoryAnswerFillsThatCategoryOfTheSkeleton) {
    request(Json::object(), "categories/" + netId() + "/102");
    EXPECT_EQ(contentRequests(), std::vector<std::string>{"jsonObject/" + netId() + "/102"});
    const Json content = model().dataSource();
    ASSERT_EQ(content.size(), samplePublication().categories.size());
    const auto category = model().getCategoryOrSubcategoryJsonWithID("102");
    ASSERT_TRUE(category);
    ASSERT_TRUE(category->contains("102"));
    EXPECT_FALSE((*category)["102"].empty());
    EXPECT_FALSE(content[0].contains("101")) << "the other categories stay without articles";
    EXPECT_EQ(cached(kJsonStoredPath), content);
    EXPECT_EQ(cached(kSkeletonStoredPath)->size(), content.size());
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults().boolForKey("CompleteDownload"));
    EXPECT_TRUE(contentFlag());
    EXPECT_TRUE(categoryFlag());
}

// "-1" in the path is the whole-object marker, not a category: the answer's categories with their
// first articles are the content.
TEST_F(JsonAnswerTest, WholeObjectWithFetchKeepsTheArticlesOfEveryCategory) {
    request(Json{{"contentOnLaunch", "all"}, {"fetch", "2"}}, "categories/" + netId());
    EXPECT_EQ(contentRequests(), std::vector<std::string>{"jsonObject/" + netId() + "/-1/0/2"});
    const Json content = model().dataSource();
    ASSERT_EQ(content.size(), samplePublication().categories.size());
    ASSERT_TRUE(content[0].contains("101"));
    // Two is the fetch value in the request. The sample's first category must have at least two
    // articles for this to hold.
    EXPECT_EQ(content[0]["101"].size(), 2u);
    EXPECT_EQ(cached(kJsonStoredPath), content);
    EXPECT_TRUE(contentFlag());
}

// An answer that holds no categories, or none its skeleton lists, is no content: a first launch,
// with nothing held, takes nothing of it and does not go on as if content had come (a launch
// that holds content keeps it: BadAnswersKeepTheLastGoodCopy).
TEST_F(JsonAnswerTest, AFirstLaunchTakesNothingOfAnAnswerWithoutCategories) {
    const std::string stored = ZVCache::sharedCache().getJSONDataStoredPath();
    // The first body has two empty lists and the second no "json" at all. The third names category
    // 1 in both lists but gives it an empty article list, and that is refused like the others.
    for (const char* body : {R"({"skeleton":[],"json":[]})", R"({"skeleton":[{"cid":1}]})", R"({"skeleton":[{"cid":1}],"json":[{"cid":1,"1":[]}]})"}) {
        SCOPED_TRACE(body);
        // Every pass has to start with nothing held: an empty model, no content file and fresh
        // flags. Otherwise content left from elsewhere could be mistaken for something taken from
        // the answer.
        model().setDataSource(Json::array());
        platform::removePath(stored);
        app().setRequestType(std::make_shared<RequestType>());
        // The knobs are cleared first, so that the body of the previous pass does not go on
        // answering this path.
        server->clearRouteKnobs();
        server->addRouteKnob({.path = path("getjson/jsonObject/" + netId()), .body = body});
        request(Json{{"contentOnLaunch", "all"}}, "categories/" + netId());
        EXPECT_EQ(model().dataSource(), Json::array());
        EXPECT_FALSE(platform::fileExists(stored));
        EXPECT_FALSE(contentFlag());
    }
}

// With no categories yet, the skeleton stands in as the content: the model's data source and both
// cache files hold the same list. Both flags are set, so the launch can go on with categories that
// have no articles.
TEST_F(JsonAnswerTest, SkeletonAnswerIsTheModelUntilCategoriesArrive) {
    request(Json{{"contentOnLaunch", "none"}}, "categories/" + netId());
    EXPECT_EQ(contentRequests(), std::vector<std::string>{"skeleton/" + netId()});
    EXPECT_EQ(model().jsonSkeleton().size(), samplePublication().categories.size());
    EXPECT_EQ(model().dataSource(), model().jsonSkeleton());
    EXPECT_EQ(cached(kSkeletonStoredPath), model().jsonSkeleton());
    EXPECT_EQ(cached(kJsonStoredPath), model().jsonSkeleton());
    EXPECT_TRUE(contentFlag());
    EXPECT_TRUE(categoryFlag());
}

TEST_F(JsonAnswerTest, RefreshWithOnlyTheRootListEndsAfterTheSkeleton) {
    app().mJsonRefreshIsProgress = true;
    // "-1" is the root list and not a category that could be fetched, so the refresh has nothing
    // left to ask for once the skeleton is in. The mark and the ids are set before the request
    // because they decide what its completion does next.
    app().setRefreshedCatIds(Json::array({"-1"}));
    request(Json{{"contentOnLaunch", "none"}}, "categories/" + netId());
    EXPECT_TRUE(contentFlag());
    EXPECT_FALSE(categoryFlag()) << "the refresh, not the launch, goes on";
    EXPECT_EQ(facade().filesToDownloadCount(), 0) << "no category download";
    app().mJsonRefreshIsProgress = false;
}

TEST_F(JsonAnswerTest, RefreshAsksEachRefreshedCategoryAfterTheSkeleton) {
    app().mJsonRefreshIsProgress = true;
    app().setRefreshedCatIds(Json::array({"101", "102"}));
    request(Json{{"contentOnLaunch", "none"}}, "categories/" + netId());
    // request returns once the skeleton is handled, but the two category downloads start only
    // after that, so they are awaited by their own count. The drain then lets work still queued on
    // the main loop finish before the model is read.
    ASSERT_TRUE(runUntil([&] { return facade().filesDownloadedCount() == 2; }, 30));
    loop->drain();
    EXPECT_EQ(facade().filesToDownloadCount(), 2);
    // The skeleton has no article lists, so a list under the category's own id shows that its
    // separate download was merged.
    EXPECT_TRUE(model().getCategoryJsonWithID("101")->contains("101"));
    EXPECT_TRUE(model().getCategoryJsonWithID("102")->contains("102"));
    app().mJsonRefreshIsProgress = false;
}

TEST_F(JsonAnswerTest, BadAnswersKeepTheLastGoodCopy) {
    struct Bad {
        const char* name;
        std::string policy;
        std::string path;
        RouteKnob knob;
    };
    const std::string n = netId();
    // The expected shape depends on the request: a complete one needs a dictionary with skeleton
    // and categories, a skeleton request needs an array. Two rows swap these shapes. The others
    // fail by status, by text that does not parse, by missing or empty parts, or by a connection
    // that gives no answer.
    const std::vector<Bad> cases = {
        {"500", "all", "getjson/jsonObject/" + n, {.status = 500, .body = R"({"error":"boom"})"}},
        {"HTML error page", "all", "getjson/jsonObject/" + n, {.status = 404, .body = "<html>no</html>", .contentType = "text/html"}},
        {"array for a complete request", "all", "getjson/jsonObject/" + n, {.body = R"([{"cid":1}])"}},
        {"dictionary without a skeleton", "all", "getjson/jsonObject/" + n, {.body = R"({"json":[]})"}},
        {"no categories", "all", "getjson/jsonObject/" + n, {.body = R"({"skeleton":[],"json":[]})"}},
        {"a skeleton without its categories", "all", "getjson/jsonObject/" + n, {.body = R"({"skeleton":[{"cid":1}]})"}},
        {"not JSON", "all", "getjson/jsonObject/" + n, {.body = "garbage"}},
        {"dictionary for a skeleton request", "none", "getjson/skeleton/" + n, {.body = R"({"json":[],"skeleton":[]})"}},
        {"dropped", "all", "getjson/jsonObject/" + n, {.drop = true}},
    };
    // Each case is copied because the table is const and the knob's path is filled in below.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        app().setRequestType(std::make_shared<RequestType>());
        // The seeded content is category 9, which no bad body mentions, so anything taken over
        // from an answer would show. The skeleton is read back from the cache after seeding, to
        // have a baseline in the form in which it is stored.
        const Json previous = seedPreviousContent();
        const auto previousSkeleton = cached(kSkeletonStoredPath);
        server->clearRouteKnobs();
        c.knob.path = path(c.path);
        server->addRouteKnob(c.knob);
        request(Json{{"contentOnLaunch", c.policy}}, "categories/" + n);
        EXPECT_EQ(model().dataSource(), previous);
        EXPECT_EQ(cached(kJsonStoredPath), previous);
        EXPECT_EQ(cached(kSkeletonStoredPath), previousSkeleton);
        EXPECT_FALSE(contentFlag());
        EXPECT_FALSE(platform::UserDefaults::standardUserDefaults().boolForKey(ZVJsonDataAvailable));
    }
}

// ---- Prefetch list --------------------------------------------------------------------------------

class PrefetchTest : public ContentTest {
protected:
    // The screen is kept as a plain pointer, to be compared by address only; it does not keep the
    // screen alive. The thread is noted inside the receiver, as it can't be told afterwards.
    struct Delivery {
        platform::ViewController* screen;
        Json data;
        bool onMain;
    };
    // The base SetUp must run first: it replaces the settings with an empty object, which would
    // wipe the prefetch list set here.
    void SetUp() override {
        ContentTest::SetUp();
        app().setPrefetchedCategoryReceiver([this](platform::ViewController& screen, const Json& data) {
            deliveries.push_back({&screen, data, platform::MainLoop::main().isMainThread()});
        });
        setSettings(Json{{"contentOnLaunch", Json::array({"101", "nope"})}});
    }
    std::vector<Delivery> deliveries;
};

TEST_F(PrefetchTest, CategoriesReachTheLiveTopScreenOnTheMainThreadInOrder) {
    auto screen = std::make_shared<platform::ViewController>();
    app().setNavController(std::make_shared<platform::NavigationController>(screen));
    // "nope" is made to fail, to show that a failed category still gets its turn: two deliveries
    // are awaited for the two list entries, in the order of the list.
    server->addRouteKnob({.path = path("getjson/jsonObject/" + netId() + "/nope"), .status = 404});
    app().requestSkeletonAndCategoryDataWithCategoryID(std::nullopt);
    ASSERT_TRUE(runUntil([&] { return deliveries.size() == 2; }));
    finishDownloads();
    EXPECT_EQ(deliveries[0].screen, screen.get());
    EXPECT_TRUE(deliveries[0].onMain);
    // A delivery for a category that was read is a pair: the answer as unparsed text, then the
    // category id. A failed one is empty and so carries no id.
    ASSERT_EQ(deliveries[0].data.size(), 2u);
    EXPECT_EQ(deliveries[0].data[1], "101");
    const auto answer = platform::parseJson(deliveries[0].data[0].get<std::string>());
    ASSERT_TRUE(answer && answer->contains("json"));
    EXPECT_TRUE(deliveries[1].data.empty()) << "an error page is nothing read";
    EXPECT_TRUE(deliveries[1].onMain);
}

TEST_F(PrefetchTest, ScreenThatHasGoneReceivesNothing) {
    auto screen = std::make_shared<platform::ViewController>();
    app().setNavController(std::make_shared<platform::NavigationController>(screen));
    // The answer is held back so that the screen is gone before it arrives.
    server->addRouteKnob({.path = path("getjson/jsonObject/" + netId() + "/101"), .delayMs = 300});
    app().requestSkeletonAndCategoryDataWithCategoryID(std::nullopt);
    // The navigation controller and the local pointer both hold the screen, so both must let go.
    // After that it lives on only if the prefetch itself keeps it, and in that case a delivery
    // would follow and fail the test.
    app().setNavController(nullptr);
    screen.reset();
    // The launch's content request and the two list entries make three. Waiting for them ensures
    // that the prefetch really ran, so that the empty result is not just a matter of being early.
    ASSERT_TRUE(runUntil([&] { return server->requests().size() >= 3; }));
    finishDownloads();
    // The condition is never true, so the loop runs for its full time and a late delivery has the
    // chance to appear before the check that there is none.
    loop->runUntil([] { return false; }, 2);
    EXPECT_TRUE(deliveries.empty());
}

// ---- Sign-in profile of a content answer ---------------------------------------------------------

class ProfileTest : public ContentTest {};

TEST_F(ProfileTest, OnlyTheSignedInProviderTakesTheProfileAndItsTokensStay) {
    const Json entry = {{"access_token", "tok-1"}, {"refresh_token", "r-1"}, {"profile", {{"name", "Old"}}}};
    // The context carries a token of its own, which must not replace the stored "tok-1". Its nulls
    // sit at three places: directly in the profile, in a nested dictionary and in an array. The
    // first two become empty text, while the one in the array stays null.
    const Json context = {{"provider", "platform"},
                          {"access_token", "stolen"},
                          {"profile", {{"name", "Ann"}, {"mail", nullptr}, {"address", {{"city", nullptr}, {"zip", "1"}}}, {"tags", Json::array({nullptr})}}}};
    struct Case {
        const char* name;
        std::optional<std::string> signedIn;
        Json store;
        Json context;
        bool merged;
    };
    // A merge needs three things together: a signed-in provider, the same provider named in the
    // context, and a store entry for it with an access token. Each refused row breaks one of them;
    // "other" is refused even though it has a complete entry, since it is not the one signed in.
    const std::vector<Case> cases = {
        {"signed-in provider", "platform", Json{{"platform", entry}}, context, true},
        {"another provider named", "platform", Json{{"platform", entry}, {"other", entry}},
         Json{{"provider", "other"}, {"profile", {{"name", "Eve"}}}}, false},
        {"nobody signed in", std::nullopt, Json{{"platform", entry}}, context, false},
        {"provider without a token", "platform", Json{{"platform", {{"profile", Json::object()}}}}, context, false},
        {"provider not in the store", "platform", Json{{"other", entry}}, context, false},
        {"empty provider", "platform", Json{{"platform", entry}}, Json{{"provider", ""}, {"profile", Json::object()}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        // The "defaultProvider" default says who is signed in. It is removed and not just left
        // alone for the signed-out case, because the row before has set it.
        if (c.signedIn) defaults.setString(*c.signedIn, "defaultProvider");
        else defaults.removeObjectForKey("defaultProvider");
        ZVUtilities::setOAuthProviderStore(c.store);
        EXPECT_EQ(app().mergeSignedInProfileFromContext(c.context), c.merged);
        const auto store = ZVUtilities::getOAuthProviderStore();
        ASSERT_TRUE(store);
        if (!c.merged) {
            // A refusal has to leave the whole store as it was, other providers included.
            EXPECT_EQ(*store, c.store);
            continue;
        }
        const Json& stored = (*store)["platform"];
        EXPECT_EQ(stored["access_token"], "tok-1");
        EXPECT_EQ(stored["refresh_token"], "r-1");
        EXPECT_EQ(stored["profile"]["name"], "Ann");
        EXPECT_EQ(stored["profile"]["mail"], "") << "a null becomes the empty text";
        EXPECT_EQ(stored["profile"]["address"]["city"], "");
        EXPECT_EQ(stored["profile"]["tags"], Json::array({nullptr})) << "only dictionaries are cleaned inside";
        // The context is stored beside the profile, and its copy of the profile is the cleaned
        // one, without the nulls.
        EXPECT_EQ(stored["context"]["profile"], stored["profile"]);
        EXPECT_EQ(stored["context"]["provider"], "platform");
    }
}

TEST_F(ProfileTest, ContentAnswerCarriesTheProfileIntoTheKeychainStore) {
    signIn(Json{{"access_token", "tok-9"}});
    // A complete answer, with category 1 holding one article, that carries the context next to
    // "json" and "skeleton". The user id is a number here and is read back as the text "42".
    const Json answer = {{"json", Json::array({Json{{"cid", 1}, {"1", Json::array({Json{{"item_id", "1"}}})}}})},
                         {"skeleton", Json::array({Json{{"cid", 1}}})},
                         {"context", {{"provider", "platform"}, {"profile", {{"_ZLUserId", 42}, {"nick", nullptr}}}}}};
    server->addRouteKnob({.path = path("getjson/jsonObject/" + netId()), .body = answer.dump()});
    setSettings(Json{{"contentOnLaunch", "all"}});
    app().requestSkeletonAndCategoryDataWithCategoryID(std::nullopt);
    finishDownloads();
    const auto store = ZVUtilities::getOAuthProviderStore();
    ASSERT_TRUE(store);
    EXPECT_EQ((*store)["platform"]["access_token"], "tok-9");
    EXPECT_EQ((*store)["platform"]["profile"]["nick"], "");
    EXPECT_EQ(ZVUtilities::loggedInUserID(), "42");
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults().objectForKey("oAuthProvider")) << "never in the defaults file";
}

TEST_F(ContentUrlTest, DefaultTemplateIsTheFirstCachedNameOfItsKind) {
    ZVUtilities::setFirstLaunchOfApp(true);  // read the cache, not the bundle's seed
    auto& cache = ZVCache::sharedCache();
    ASSERT_TRUE(cache.storeArray(Json::array({"home.html", "other.html"}), JSCategoryNameURL));
    ASSERT_TRUE(cache.storeArray(Json::array(), JSArticlesNameURL));
    // The type picks the list: 1 reads the names under JSCategoryNameURL and 2 those under
    // JSArticlesNameURL. For type 3 the test stores no list, and a missing list gives nothing,
    // just like an empty one.
    EXPECT_EQ(app().getDefaultTemplateForType(1), "home.html");
    EXPECT_EQ(app().getDefaultTemplateForType(2), std::nullopt) << "an empty list names none";
    EXPECT_EQ(app().getDefaultTemplateForType(3), std::nullopt);
}
