// Picture downloads against the local server: what is stored (only non-empty 2xx answers), the
// cache check, the unreachable server, the time-outs, the preload run's progress and its one
// end notification, the rewrite of content items to local copies and the sponsor queue.

#include "../facade/NetFixture.h"

#include "core/KMURLCache.h"
#include "core/ZVDataSourceManager.h"
#include "networking/LocalSubstitutionCache.h"
#include "networking/ZLImageManager.h"
#include "platform/ui/LocalPictureUrls.h"
#include "networking/ZVImageDownloader.h"

#include <set>

namespace nettest {
namespace {

// Relative to the base that url() puts in front. The server sees the same picture under "/6.0/",
// so a route knob for it needs "/6.0/apps/40374/images/a5001.jpg"; a knob with the bare path would
// not name the requested route.
const std::string kPicture = "apps/40374/images/a5001.jpg";
const std::string kCategoryPicture = "apps/40374/images/c101.jpg";

// Records what the image downloads told their delegate.
class ImageDelegate : public ZVOperationDelegate {
public:
    // A copy of the operation's state at the moment it reported, so a test can still read it after
    // the operation and its queue are gone. Missing data and empty data both show as an empty
    // string here.
    struct Seen {
        std::optional<platform::Error> error;
        bool cached = false;
        std::string bytes;
    };
    // Entries are appended in the order of the callbacks. A delegate shared by several runs
    // therefore holds the first run at index 0, the second at index 1, and so on.
    void imageDownloadDidFinish(ZVImageDownloader& op) override {
        seen.push_back({op.error(), op.isCachedImage, op.responseData().value_or("")});
    }
    // The cached flag is fixed at false for icons, so it says nothing about where an icon came
    // from.
    void iconDownloadDidFinish(ZVIconDownloader& op) override { seen.push_back({op.error(), false, op.responseData().value_or("")}); }
    std::vector<Seen> seen;
};

class ImageDownloadsTest : public NetTest {
protected:
    // The base fixture is set up first. Each test then gets a fresh RequestType, because
    // setAdsDone() writes through requestType() without checking for null and must not see the ads
    // state of an earlier test.
    void SetUp() override {
        NetTest::SetUp();
        Zelvo_IPadAppDelegate::sharedInstance().setRequestType(std::make_shared<RequestType>());
    }

    // Runs one download operation on its own queue and turns the loop until it has ended.
    template <class Op>
    void run(const std::shared_ptr<Op>& op) {
        // The queue lives just for this call. The loop is turned while the operation runs, and
        // drained once more after the count reaches 0, so that what was left posted on it has run
        // before the caller looks at the delegate.
        platform::OperationQueue queue("test");
        queue.addOperation(op);
        runUntil([&] { return queue.operationCount() == 0; });
        loop->drain();
    }

    // Builds an operation without starting it, so a test can still cancel or change it before
    // run(). The cache check is switched on, which means a picture already in the store ends the
    // operation without a request.
    std::shared_ptr<ZVImageDownloader> imageOp(const std::string& path, int type, const std::shared_ptr<ImageDelegate>& d) {
        auto op = std::make_shared<ZVImageDownloader>();
        op->setDataURL(url(path));
        op->imageType = type;
        op->isNeedToCheckCache = true;
        op->setDelegate(d);
        return op;
    }

    // Waits until no preload picture is pending and both picture queues are empty. A queue pointer
    // is null until the facade first needs that queue, and null counts as finished. The ads queue
    // is not part of this wait.
    void finishImages() {
        runUntil([this] {
            auto* a = facade().mArticleImgDownloadQueue();
            auto* c = facade().mCategoryImgDownloadQueue();
            return facade().getPreloadedImageCount() == 0 && (!a || a->operationCount() == 0) &&
                   (!c || c->operationCount() == 0);
        });
        loop->drain();
    }

    // The end notification of a preload run depends on this flag as well as on the pictures: with
    // 0 set, a run whose pictures are done posts nothing.
    void setAdsDone(bool done) { Zelvo_IPadAppDelegate::sharedInstance().requestType()->adLogoFinished = done ? 1 : 0; }

    int imagesNotifications() {
        return static_cast<int>(notes.size());
    }
    // Has to be called before the run it is meant to watch, since earlier posts are not recorded.
    // The notes list gets one entry per end notification, and the fractions list gets the progress
    // values in order.
    void observeEnd() {
        token = platform::NotificationCenter::defaultCenter().addObserver(
            ZVJSONImagesPreloaded, nullptr, [this](const platform::Notification&) { notes.push_back(1); });
        // A notification without a progress value is recorded as -1, which no expected fraction
        // equals, so it shows up in the checks instead of passing for 0.
        progress = platform::NotificationCenter::defaultCenter().addObserver(
            "DownloadProgressNotification", nullptr,
            [this](const platform::Notification& n) { fractions.push_back(n.userInfo.value("progress", -1.0)); });
    }
    // The observers go first, because their lambdas write to members of this fixture. The queues
    // are then waited for, so that no operation still runs while the base fixture takes its part
    // down. Tokens are empty in tests that never called observeEnd().
    void TearDown() override {
        if (token) platform::NotificationCenter::defaultCenter().removeObserver(*token);
        if (progress) platform::NotificationCenter::defaultCenter().removeObserver(*progress);
        for (auto* q : {facade().mArticleImgDownloadQueue(), facade().mCategoryImgDownloadQueue(), facade().mAdsJsonImageQueue()})
            if (q) q->waitUntilAllOperationsAreFinished();
        NetTest::TearDown();
    }

    std::vector<int> notes;
    std::vector<double> fractions;
    std::optional<platform::ObserverToken> token, progress;
};

TEST_F(ImageDownloadsTest, OnlySuccessfulAnswersThatArePicturesAreStored) {
    struct Case {
        const char* what;
        sampleserver::RouteKnob knob;
        // True expects a download without an error and a stored copy; false expects an error and
        // nothing in the store.
        bool picture;
    };
    const Case cases[] = {
        {"200", {}, true},
        {"404 HTML", {.path = "/6.0/" + kPicture, .status = 404, .body = "<html>Not found</html>", .contentType = "text/html"}, false},
        {"500", {.path = "/6.0/" + kPicture, .status = 500}, false},
        {"empty", {.path = "/6.0/" + kPicture, .body = ""}, false},
        // Status 200, the picture's type, and no picture: an error page, a JSON answer.
        {"200 HTML", {.path = "/6.0/" + kPicture, .body = "<html><body>Sign in</body></html>", .contentType = "image/jpeg"}, false},
        {"200 JSON", {.path = "/6.0/" + kPicture, .body = "{\"error\":\"gone\"}", .contentType = "image/jpeg"}, false},
    };
    for (const Case& c : cases) {
        // The first case leaves the picture in the store. Without emptying the cache, the next
        // case would find that copy, and its failing answer would never be asked for. Knobs are
        // cleared too, so one case's answer does not reach the next.
        server->clearRouteKnobs();
        // The plain 200 case has a knob with an empty path. It is not added, and the server
        // answers with its own picture.
        if (!c.knob.path.empty()) server->addRouteKnob(c.knob);
        KMURLCache::sharedCache().removeAll(true);
        auto delegate = std::make_shared<ImageDelegate>();
        // The operation by itself reports the outcome to its delegate. The same picture is then
        // requested through the facade, which is the route that also stores it.
        run(imageOp(kPicture, ZVCacheImageURLCache, delegate));
        ASSERT_EQ(delegate->seen.size(), 1u) << c.what;
        EXPECT_EQ(!delegate->seen[0].error.has_value(), c.picture) << c.what;
        // Through the facade: stored only when it is a picture.
        facade().getImageWithURL(url(kPicture), ZVCacheImageURLCache, ZVImageLocator{});
        finishImages();
        EXPECT_EQ(ZVCache::sharedCache().hasSplashImageForPath(url(kPicture), ZVCacheImageURLCache), c.picture) << c.what;
    }
}

TEST_F(ImageDownloadsTest, ACachedPictureIsNotAskedForAgain) {
    auto delegate = std::make_shared<ImageDelegate>();
    run(imageOp(kCategoryPicture, ZVCacheImageSplash, delegate));
    ASSERT_EQ(delegate->seen.size(), 1u);
    // Running the operation alone does not store the picture, so the test puts the received bytes
    // into the store itself, under the same URL that the second run will look up.
    ASSERT_TRUE(ZVCache::sharedCache().storeImageData(delegate->seen[0].bytes, url(kCategoryPicture)));
    // Forgets the request of the first run, so the final check covers the second one alone.
    server->clearRequests();
    run(imageOp(kCategoryPicture, ZVCacheImageSplash, delegate));
    ASSERT_EQ(delegate->seen.size(), 2u);
    EXPECT_TRUE(delegate->seen[1].cached);
    // A cached result carries the flag but no bytes: a delegate that needs the picture has to read
    // it from the store.
    EXPECT_TRUE(delegate->seen[1].bytes.empty());
    EXPECT_TRUE(requestsTo(path(kCategoryPicture)).empty());
}

TEST_F(ImageDownloadsTest, AnUnreachableServerStopsPicturesUntilARunResetsTheFlag) {
    // Nothing is expected to answer at this address, so the probe fails. Together with the dropped
    // connection below, this is what lowers the reachable flag.
    facade().setReachabilityProbeURL("http://127.0.0.1:1/");
    server->addRouteKnob({.path = "/6.0/" + kPicture, .drop = true});
    auto delegate = std::make_shared<ImageDelegate>();
    run(imageOp(kPicture, ZVCacheImageURLCache, delegate));
    ASSERT_EQ(delegate->seen.size(), 1u);
    EXPECT_FALSE(ZVImageDownloader::isServerReachable());

    // The server would answer again from here on, so the flag alone can stop the next picture. It
    // is read through a static method and holds for later operations too, not just for the one
    // that failed.
    server->clearRouteKnobs();
    server->clearRequests();
    run(imageOp(kCategoryPicture, ZVCacheImageSplash, delegate));
    ASSERT_EQ(delegate->seen.size(), 2u);
    ASSERT_TRUE(delegate->seen[1].error);
    // The operation ends with its own error code, 100, before any request is sent, as the empty
    // request list confirms.
    EXPECT_EQ(delegate->seen[1].error->code, 100);
    EXPECT_TRUE(server->requests().empty());

    // A preloading run starts with the flag raised again.
    ZLImageManager::sharedManager().downloadALLImageOfCatId("999999");
    EXPECT_TRUE(ZVImageDownloader::isServerReachable());
    run(imageOp(kCategoryPicture, ZVCacheImageSplash, delegate));
    EXPECT_FALSE(delegate->seen[2].error.has_value());
}

TEST_F(ImageDownloadsTest, PicturesAreGivenThirtySecondsAndIconsTenMinutes) {
    auto delegate = std::make_shared<ImageDelegate>();
    auto image = imageOp(kPicture, ZVCacheImageURLCache, delegate);
    run(image);
    auto icon = std::make_shared<ZVIconDownloader>();
    icon->setDataURL(url(kPicture));
    icon->setDelegate(delegate);
    run(icon);
    // The connection object stays readable after the run, which is how the intervals it was given
    // can be checked.
    ASSERT_TRUE(image->dataURLConnection() && icon->dataURLConnection());
    EXPECT_EQ(image->dataURLConnection()->timeoutInterval, 30);
    EXPECT_EQ(image->dataURLConnection()->deadlineInterval, 30);
    EXPECT_EQ(icon->dataURLConnection()->timeoutInterval, 600);
    EXPECT_EQ(icon->dataURLConnection()->deadlineInterval, 600);
    // The platform's URL cache is bypassed, so whether a picture is fetched again is decided by
    // the program's own store check.
    EXPECT_EQ(image->dataURLConnection()->cachePolicy, platform::UrlRequestCachePolicy::ReloadIgnoringLocalCacheData);
}

TEST_F(ImageDownloadsTest, ACancelledDownloadTellsNobody) {
    auto delegate = std::make_shared<ImageDelegate>();
    auto op = imageOp(kPicture, ZVCacheImageURLCache, delegate);
    // Cancelled before it is queued. It must still leave the queue, or run() would wait for a
    // count of 0, and the delegate hears neither a result nor an error.
    op->cancel();
    run(op);
    EXPECT_TRUE(delegate->seen.empty());
}

TEST_F(ImageDownloadsTest, APreloadRunShowsItsProgressAndEndsOnceWithTheAds) {
    // Registered before the first request, so that a notification posted too early would be
    // counted as well.
    observeEnd();
    // Outside preload mode a pre-render request queues nothing.
    facade().getImageWithURL(url(kPicture), ZVCacheImageURLCache, ZVImageLocator{}, true, "image_url");
    EXPECT_EQ(facade().getPreloadedImageCount(), 0);
    // The queue is not even created, which is why finishImages() has to accept null.
    EXPECT_EQ(facade().mArticleImgDownloadQueue(), nullptr);

    facade().setPreloadFlag(true);
    setAdsDone(false);
    // One at a time, so the order of the progress is known.
    for (const char* name : {"a5001.jpg", "a5002.jpg", "a5003.jpg"}) {
        facade().getImageWithURL(url(std::string("apps/40374/images/") + name), ZVCacheImageURLCache, ZVImageLocator{},
                                 true, "image_url");
        // True in the first round alone, as that round's progress fills the list. The total is
        // taken after the picture has been queued, while one is pending.
        if (fractions.empty()) {
            ASSERT_EQ(facade().getPreloadedImageCount(), 1);
            facade().setProgressCount();
        }
        // Finishing inside the loop keeps the pictures from overlapping.
        finishImages();
    }
    // The totals of three single runs: each ends at 1; ads not done, nothing posted.
    EXPECT_EQ(notes.size(), 0u);

    // Starts the second run with a clean record. The reset also makes the facade ready to post an
    // end notification for this run.
    fractions.clear();
    facade().resetNotificationState();
    facade().getImageWithURL(url("apps/40374/images/a5004.jpg"), 2, ZVImageLocator{}, true, "image_url");  // never fetched
    for (const char* name : {"a5005.jpg", "a5006.jpg", "a5007.jpg"})
        facade().getImageWithURL(url(std::string("apps/40374/images/") + name), ZVCacheImageURLCache, ZVImageLocator{},
                                 true, "image_url");
    // Called after the requests, because the total comes from what is pending. Three pictures
    // count and the type 2 one does not, so the steps are 1/3, 2/3 and 3/3.
    facade().setProgressCount();
    // Set before the pictures are finished: the last one then finds the ads done and the
    // notification can go out.
    setAdsDone(true);
    finishImages();
    ASSERT_GE(fractions.size(), 3u);
    EXPECT_EQ(fractions.back(), 1.0);
    // Compares the last three reports, so any earlier report does not matter. The size check above
    // keeps the start of this range inside the list.
    std::vector<double> steps(fractions.end() - 3, fractions.end());
    EXPECT_NEAR(steps[0], 1.0 / 3, 1e-9);
    EXPECT_NEAR(steps[1], 2.0 / 3, 1e-9);
    EXPECT_EQ(notes.size(), 1u);
    // A status update with nothing pending posts again only when asked.
    facade().postPreloadingNotification();
    loop->drain();
    EXPECT_EQ(notes.size(), 1u);
}

TEST_F(ImageDownloadsTest, AnAdPictureInTheStoreIsNotFetchedAgain) {
    // The bytes are no real picture. For the ad lookup it is enough that something is stored under
    // this URL.
    ASSERT_TRUE(ZVCache::sharedCache().storeAdImageData(std::string("PNG"), url("apps/40374/images/ad_banner.png")));
    facade().getAdJsonImageWithURL(url("apps/40374/images/ad_banner.png"), ZVCacheImageAd);
    EXPECT_EQ(facade().mNumberOfAdsJsonImageDownloaded.load(), 0);
    EXPECT_EQ(facade().mAdsJsonImageQueue(), nullptr);
}

TEST_F(ImageDownloadsTest, ClearingTheSponsorQueueCancelsWhatRuns) {
    // The answer is held back for 800 ms, which leaves time to clear the queue while the download
    // is still running.
    server->addRouteKnob({.path = "/6.0/apps/40374/images/sponsor_large.png", .delayMs = 800});
    auto delegate = std::make_shared<ImageDelegate>();
    facade().getSponserImageWithURL(url("apps/40374/images/sponsor_large.png"), 0, delegate);
    // Waits for the request to arrive, so the clearing meets a running operation and not one that
    // is still queued.
    runUntil([this] { return !server->requests().empty(); }, 5);
    facade().clearSponserPageQueue();
    // The condition is never true, so each turn lasts its full 0.2 seconds. Twenty turns make 4
    // seconds, well beyond the 800 ms delay, so a late answer would have reached the delegate by
    // then.
    for (int i = 0; i < 20; ++i) loop->runUntil([] { return false; }, 0.2);
    EXPECT_TRUE(delegate->seen.empty());
}

// ---- Preloading runs ------------------------------------------------------------------------------

// Which pictures one run queues for each way of naming its categories: "all", "skeleton" and an
// id, several ids with their subcategories; pictures already local are skipped.
TEST_F(ImageDownloadsTest, APreloadRunQueuesThePicturesOfTheCategoriesItNames) {
    const auto pic = [this](const std::string& name) { return url("images/preload-" + name + ".jpg"); };
    // One id is a number and the other a string, since category data may hold either form while
    // the lists below name them as text. Category 11 is a subcategory of 1.
    const Json skeleton = Json::array({Json{{"cid", 1}, {"category_image_url", pic("c1")},
                                            {"subcats", Json::array({Json{{"cid", 11}, {"category_image_url", pic("c11")}}})}},
                                       Json{{"cid", "2"}, {"category_image_url", pic("c2")}, {"subcats", Json::array()}}});
    Json content = skeleton;
    // A category's articles sit under a key equal to its own id: "1" inside category 1, "11"
    // inside its subcategory.
    content[0]["1"] = Json::array({Json{{"item_id", "a1"}, {"image_url", pic("a1")}}});
    content[0]["subcats"][0]["11"] = Json::array({Json{{"item_id", "a11"}, {"image_url", pic("a11")}}});
    content[1]["2"] = Json::array({Json{{"item_id", "a2"}, {"image_url", pic("a2")}},
                                   Json{{"item_id", "a3"}, {"image_url", "file:///cache/a3.jpg"}}});
    const std::vector<std::string> articles = {"a1", "a11", "a2"};
    const struct {
        // Comma-separated. In "skeleton,2" the word adds no articles, so a2 alone is queued; "1,2"
        // takes a1 and a2 and, through category 1, also a11. An empty list still queues the
        // category pictures.
        const char* list;
        std::set<std::string> queued;  // article pictures
    } cases[] = {
        {"all", {"a1", "a11", "a2"}},  // a root's articles take in its subcategories
        {"skeleton,2", {"a2"}},
        {"1,2", {"a1", "a11", "a2"}},
        {"11", {"a11"}},
        {"", {}},
    };
    auto& model = ZVDataSourceManager::sharedInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        // Skeleton and content are both set again, so a case does not start from a model that an
        // earlier run has changed.
        model.setJsonSkeleton(skeleton);
        model.setDataSource(content);
        auto& images = ZLImageManager::sharedManager();
        images.downloadALLImageOfCatId(c.list);
        // Asking marks a picture as queued: each is asked once, after the run.
        for (const char* category : {"c1", "c11", "c2"})
            EXPECT_TRUE(images.isImagePresentInDownloadQueue(pic(category))) << "category pictures always: " << category;
        // The order of the cases matters here: a1 is queued by "all" and must be absent in
        // "skeleton,2", which holds only if a new run forgets the marks of the one before.
        for (const auto& article : articles)
            EXPECT_EQ(images.isImagePresentInDownloadQueue(pic(article)), c.queued.count(article) > 0) << article;
        EXPECT_FALSE(images.isImagePresentInDownloadQueue("file:///cache/a3.jpg")) << "already local";
        // Ends this case's downloads before the model is replaced for the next.
        finishImages();
    }
}

// ---- Rewrites ----------------------------------------------------------------------------------

class ModelRewriteTest : public NetTest {};

TEST_F(ModelRewriteTest, TheFieldTheUrlCameFromGetsTheLocalCopy) {
    const std::string remote = "http://host/p.jpg";
    const std::string local = "file:///cache/p.jpg";
    // The same remote URL stands in several fields of one item, so a rewrite that went by the URL
    // alone would change too many of them.
    Json categories = Json::parse(R"([{"cid": 1, "category_image_url": "http://host/p.jpg", "subcats": [],
        "1": [{"item_id": "7", "image_url": "http://host/p.jpg",
               "item_description": "<img src=\"http://host/p.jpg\"><img src=\"http://host/p.jpg\">",
               "sidebar": "<img src=\"http://host/p.jpg\">",
               "img_det": [{"link": "http://host/p.jpg", "desc": "x http://host/p.jpg"}]}]}])");
    auto& model = ZVDataSourceManager::sharedInstance();
    struct Case {
        const char* field;
        // -1 means a field of the item itself; 0 or more is an index into the item's img_det list.
        int listIndex;
        const char* key;
        std::string expected;
    };
    const Case cases[] = {
        {"image_url", -1, "image_url", local},
        {"item_description", -1, "item_description", "<img src=\"" + local + "\"><img src=\"" + local + "\">"},
        {"link", 0, "link", local},
        {"desc", 0, "desc", "x " + local},
    };
    for (const Case& c : cases) {
        // Starts again from the untouched content, because updateModelObject() changes the model
        // in place and the previous case's field would already be local.
        model.setDataSource(categories);
        ZVImageLocator locator;
        locator.kind = ZVImageLocator::Kind::Article;
        locator.categoryId = "1";
        locator.itemId = "7";
        locator.imageListIndex = c.listIndex;
        facade().updateModelObject(locator, remote, local, c.key);
        const Json item = model.getAllArticlesForCategoryID("1")[0];
        // Picks the object that owns the field: the item for -1, otherwise the entry of img_det.
        // The sidebar is always read from the item, as the field no case names.
        const Json& holder = c.listIndex < 0 ? item : item["img_det"][c.listIndex];
        EXPECT_EQ(holder[c.field], c.expected) << c.field;
        EXPECT_EQ(item["sidebar"], "<img src=\"http://host/p.jpg\">") << "untouched field, " << c.field;
    }
    // A rich-text extra field keeps its own local URLs.
    model.setDataSource(categories);
    ZVImageLocator extra;
    extra.kind = ZVImageLocator::Kind::Article;
    extra.categoryId = "1";
    extra.itemId = "7";
    // Marks the URL as one found inside a rich-text field, so the rewrite goes into the text of
    // the named field, here the sidebar.
    extra.inText = true;
    facade().updateModelObject(extra, remote, local, "sidebar");
    EXPECT_EQ(model.getAllArticlesForCategoryID("1")[0]["sidebar"], "<img src=\"" + local + "\">");
    EXPECT_EQ(model.getAllArticlesForCategoryID("1")[0]["item_description"], categories[0]["1"][0]["item_description"]);

    // Already local, or an item a refresh replaced: nothing changes.
    facade().updateModelObject(extra, "file://localhost/p.jpg", local, "sidebar");
    // Stands for a refresh during the download: the item keeps its id but now names new.jpg. The
    // finished copy belongs to p.jpg, no longer matches, and must not overwrite the newer URL.
    Json replaced = categories;
    replaced[0]["1"][0]["image_url"] = "http://host/new.jpg";
    model.setDataSource(replaced);
    ZVImageLocator picture = extra;
    picture.inText = false;
    facade().updateModelObject(picture, remote, local, "image_url");
    EXPECT_EQ(model.getAllArticlesForCategoryID("1")[0]["image_url"], "http://host/new.jpg");
}

}  // namespace
}  // namespace nettest

namespace nettest {
namespace {

// Window pages name cache pictures by a reserved host; only the picture folders answer.
TEST_F(ModelRewriteTest, WindowPagesReachCachePicturesOnly) {
    auto& cache = ZVCache::sharedCache();
    ASSERT_TRUE(cache.storeImageData(std::string("\x89PNG"), std::string("http://host/c1.png")));
    // Gives the file URL of the stored copy, or nothing when the picture is not in the store,
    // hence the check before it is used.
    const auto local = cache.getSplashImageKey(std::string("http://host/c1.png"), ZVCacheImageSplash);
    ASSERT_TRUE(local);
    const std::string page = platform::withLocalPictureUrls("<img src=\"" + *local + "\">");
    ASSERT_NE(page.find(platform::kLocalPictureBase), std::string::npos) << page;
    const std::string shown = page.substr(page.find("http://"), page.rfind('"') - page.find("http://"));
    EXPECT_TRUE(LocalSubstitutionCache::localPictureFile(shown));
    // The refused addresses use the reserved host as well, so the host alone opens nothing: a data
    // folder, a path climbing out with "..", a style sheet folder and the same climb in
    // percent-encoded form are all turned down.
    const std::string tree = platform::kLocalPictureBase + "iPad/cache_40374/";
    for (const std::string& refused : {tree + "40374/JSON%20Data/x", tree + "../../../support/keychain.json",
                                       tree + "resources_6.0.x/40374/css/gazette.css", platform::kLocalPictureBase + "%2e%2e/x"})
        EXPECT_FALSE(LocalSubstitutionCache::localPictureFile(refused)) << refused;

    // With the substitution cache in place, other files of the cache (a document kept for the
    // page) keep their file URL: the page is told where the file is, not an address nobody answers.
    LocalSubstitutionCache installed;
    const std::string document = platform::Url::fileUrlWithPath(cache.getDownloadDataStoredPath() + "/report.pdf").absoluteString();
    // Both kinds of file URL stand in one script, so the choice has to be made for each URL and
    // not for the text as a whole.
    const std::string script = "oTmpl.kept('" + document + "');oTmpl.shown('" + *local + "')";
    const std::string sent = platform::withLocalPictureUrls(script);
    // The document's URL must come through unchanged, while the picture's now begins with the
    // reserved base.
    EXPECT_NE(sent.find("oTmpl.kept('" + document + "')"), std::string::npos) << sent;
    EXPECT_NE(sent.find("oTmpl.shown('" + platform::kLocalPictureBase), std::string::npos) << sent;
}

}  // namespace
}  // namespace nettest
