// The network image view and its request queue against a local server: what is shown, what is
// stored in the image URL cache, and what bad pictures and bad URLs leave behind.

#include <gtest/gtest.h>

#include "bad_pictures.h"
#include "support/ProcessState.h"

#include "core/KMURLCache.h"
#include "media/KMImageView.h"
#include "media/KMURLRequestQueue.h"
#include "networking/ZVFailureWords.h"
#include "platform/FileUtil.h"
#include "platform/Paths.h"

#include <atomic>
#include <memory>
#include <string>

namespace {

// Counts the start, success and failure calls and keeps the error of the latest failure. A test
// that runs several cases assigns a new Recorder to the same member: the counts go back to zero
// while the pointer given to a view stays valid.
class Recorder : public KMImageViewDelegate {
public:
    int started = 0, loaded = 0, failed = 0;
    std::optional<platform::Error> error;
    void imageViewDidStartLoad(KMImageView&) override { ++started; }
    void imageViewDidLoadImage(KMImageView&, const platform::Image&) override { ++loaded; }
    void imageViewDidFailLoadWithError(KMImageView&, const std::optional<platform::Error>& e) override {
        ++failed;
        error = e;
    }
};

class ImageLoadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::resetProcessState(loop, home);
        // Made before the server, because the route handler reads it; the tests read it too but
        // leave it unchanged.
        photo = mediatest::pngOfSize(300, 200);
        server = std::make_unique<nettest::HttpServer>([this](httplib::Server& s, nettest::HttpServer& self) {
            s.Get("/photo.png", [this](const httplib::Request& req, httplib::Response& res) {
                ++hits;
                // The quotation marks belong to the tag and are compared with it. The 304 carries
                // no body, so a picture shown after it has to come from the stored copy.
                if (req.get_header_value("If-None-Match") == "\"v1\"") {
                    ++revalidations;
                    res.status = 304;
                    return;
                }
                res.set_header("ETag", "\"v1\"");
                res.set_content(photo, "image/png");
            });
            mediatest::addBadPictureRoutes(s, self);
        });
        // Low enough for /stall.png to end as timed out well before waitForLoad gives up.
        KMURLRequestQueue::mainQueue().timeout = 0.3;
    }
    void TearDown() override {
        // The view goes first: dropping it takes its pending request along, so nothing is still
        // asking when the server goes.
        view.reset();
        server.reset();
        zvtest::releaseProcessState();
    }

    // Views made here share one recorder, so its counts add up over the views of a test until the
    // recorder is replaced.
    std::shared_ptr<KMImageView> makeView() {
        auto v = std::make_shared<KMImageView>(platform::Rect(0, 0, 320, 480));
        v->setDefaultImage(mediatest::defaultImage());
        v->setDelegate(&recorder);
        return v;
    }
    // Ends when the load ends, well or badly, so callers check the outcome themselves. A failed
    // ASSERT here returns from this helper alone; the calling test goes on.
    void waitForLoad(KMImageView& v) {
        ASSERT_TRUE(loop->runUntil([&] { return !v.isLoading(); }, 10));
    }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    std::unique_ptr<nettest::HttpServer> server;
    std::string photo;
    // Atomic because the server's handlers count on their own threads while the test reads.
    std::atomic<int> hits{0}, revalidations{0};
    // Declared before the view, so it is destroyed after it: the view holds a plain pointer to it.
    Recorder recorder;
    std::shared_ptr<KMImageView> view;
};

TEST_F(ImageLoadingTest, APictureIsShownAndStoredWithItsTagThenRevalidatedOnceStale) {
    const std::string url = server->url("/photo.png");
    view = makeView();
    view->setUrlPath(url);
    EXPECT_TRUE(view->isLoading());
    // setUrlPath returns before the picture is there; the loop has to run first.
    EXPECT_EQ(view->image(), mediatest::defaultImage());  // meanwhile
    waitForLoad(*view);
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->pixelSize(), platform::Size(300, 200));
    EXPECT_EQ(recorder.started, 1);
    EXPECT_EQ(recorder.loaded, 1);
    KMURLCache& cache = KMURLCache::sharedCache();
    const std::string key = KMURLCache::keyForURL(url);
    // The stored bytes equal what the server sent, so the picture is not encoded anew, and the tag
    // keeps its quotation marks.
    EXPECT_EQ(cache.dataForKey(key, 60), photo);
    EXPECT_EQ(cache.etagForKey(key), "\"v1\"");

    // Fresh: the disk copy serves without asking the server.
    KMURLCache::sharedCache().removeAll(false);
    auto second = makeView();
    second->setUrlPath(url);
    waitForLoad(*second);
    // Still the one request of the first view. removeAll(false) leaves the disk copy, so this load
    // passes without the server.
    EXPECT_EQ(hits, 1);
    ASSERT_TRUE(second->image());

    // Stale: a conditional request, answered 304, keeps the copy and makes it young again.
    cache.removeAll(false);
    // The entry turns stale but keeps its bytes and its tag: the tag makes the next request
    // conditional, and the bytes supply the picture after the 304.
    cache.invalidateKey(key);
    auto third = makeView();
    third->setUrlPath(url);
    waitForLoad(*third);
    EXPECT_EQ(revalidations, 1);
    ASSERT_TRUE(third->image());
    EXPECT_EQ(third->image()->pixelSize(), platform::Size(300, 200));
    EXPECT_TRUE(cache.hasDataForKey(key, 60));
}

TEST_F(ImageLoadingTest, BadPicturesFailKeepTheDefaultImageAndStoreNothing) {
    // A refused or stalled answer carries the URL error domain; an answer that arrived but cannot
    // be used as a picture carries the image domain, which is worded plainly as "Error".
    struct Case {
        const char* path;
        std::string domain;
        long code;
        const char* status;
    } cases[] = {
        {"/missing.png", platform::kURLErrorDomain, platform::URLErrorBadServerResponse, "Connection error"},
        {"/empty.png", kKMImageErrorDomain, KMImageErrorUndecodable, "Error"},
        {"/garbage.png", kKMImageErrorDomain, KMImageErrorUndecodable, "Error"},
        {"/huge.png", kKMImageErrorDomain, KMImageErrorTooLarge, "Error"},
        {"/wide.png", kKMImageErrorDomain, KMImageErrorTooLarge, "Error"},
        {"/stall.png", platform::kURLErrorDomain, platform::URLErrorTimedOut, "Connection Timed Out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case counts from zero, so exactly one failure can be expected.
        recorder = Recorder();
        view = makeView();
        view->setUrlPath(server->url(c.path));
        waitForLoad(*view);
        EXPECT_EQ(recorder.failed, 1);
        ASSERT_TRUE(recorder.error);
        EXPECT_EQ(recorder.error->domain, c.domain);
        EXPECT_EQ(recorder.error->code, c.code);
        EXPECT_EQ(KMDescriptionForError(*recorder.error), c.status);
        EXPECT_EQ(view->image(), mediatest::defaultImage());
        EXPECT_FALSE(view->isLoaded());
        const std::string key = KMURLCache::keyForURL(server->url(c.path));
        // With so large an age limit even a very old entry would be found, so nothing found means
        // nothing stored, not merely something stale.
        EXPECT_FALSE(KMURLCache::sharedCache().dataForKey(key, 1e9));
        EXPECT_FALSE(KMURLCache::sharedCache().etagForKey(key));
    }
}

// What the queue draws is what the reader draws: one side past 16384 pixels is too large, whether
// the picture comes from the server or from the device, and is told so.
TEST_F(ImageLoadingTest, APictureLargerThanTheReaderDrawsIsRefusedAsTooLargeFromTheDeviceToo) {
    // The limit itself still passes. 16385 by 10 is just 163850 pixels, so the refusal comes from
    // the long side and not from the area; the last row checks the same for the height.
    const struct {
        int width, height;
        bool drawn;
    } cases[] = {{16384, 10, true}, {16385, 10, false}, {10, 16385, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const KMImageResult decoded = KMURLRequestQueue::decodeImage(mediatest::pngOfSize(c.width, c.height), {});
        EXPECT_EQ(decoded.image.has_value(), c.drawn);
        // A drawn picture has no error to look at.
        if (c.drawn) continue;
        ASSERT_TRUE(decoded.error);
        EXPECT_EQ(decoded.error->domain, kKMImageErrorDomain);
        EXPECT_EQ(decoded.error->code, KMImageErrorTooLarge);
        EXPECT_EQ(decoded.error->localizedDescription(), ZVFailureWords::wordsFor(ZVLocalFailure::PictureTooLarge).detail());
    }
}

TEST_F(ImageLoadingTest, NoInternetConnectionIsNamed) {
    EXPECT_EQ(KMDescriptionForError(platform::Error(platform::kURLErrorDomain, platform::URLErrorNotConnectedToInternet)),
              "No Internet Connection");
}

TEST_F(ImageLoadingTest, AViewThatGoesAwayCancelsItsRequest) {
    view = makeView();
    view->setUrlPath(server->url("/stall.png"));
    // Counted before the loop runs: the request is queued within setUrlPath, and below it is
    // dropped within the view's destruction.
    EXPECT_EQ(KMURLRequestQueue::mainQueue().pendingCount(), 1u);
    view.reset();
    EXPECT_EQ(KMURLRequestQueue::mainQueue().pendingCount(), 0u);
    // A new URL path drops the old request too: only the last one answers.
    view = makeView();
    view->setUrlPath(server->url("/stall.png"));
    view->setUrlPath(server->url("/photo.png"));
    EXPECT_EQ(KMURLRequestQueue::mainQueue().pendingCount(), 1u);
    waitForLoad(*view);
    EXPECT_EQ(recorder.loaded, 1);
    // Neither the request dropped with the first view nor the one replaced on the second has
    // reported a failure to the shared recorder.
    EXPECT_EQ(recorder.failed, 0);
}

TEST_F(ImageLoadingTest, LocalPicturesAreReadOnlyFromInsideTheirFolders) {
    const std::string documents = platform::Paths::documentsDirectory();
    ASSERT_TRUE(platform::writeFileAtomically(documents + "/in.png", photo));
    const std::string outside = home->path() + "/outside.png";
    ASSERT_TRUE(platform::writeFileAtomically(outside, photo));
    struct Case {
        std::string url;
        bool shown;
    } cases[] = {
        {"documents://in.png", true},
        {"file://" + documents + "/in.png", true},
        {"documents://../outside.png", false},
        {"file://" + outside, false},
        {"file://" + documents + "/../outside.png", false},
        {"file:///etc/passwd", false},
        {"bundle://../../../etc/passwd", false},
        {"ftp://example.invalid/p.png", false},
        {"javascript:alert(1)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Keeps a picture held in memory by an earlier case from answering for this one.
        KMURLCache::sharedCache().removeAll(false);
        recorder = Recorder();
        view = makeView();
        view->setUrlPath(c.url);
        waitForLoad(*view);
        EXPECT_EQ(view->isLoaded(), c.shown);
        // A refusal is reported once, like a failed download, and does not pass in silence.
        EXPECT_EQ(recorder.failed, c.shown ? 0 : 1);
        if (!c.shown) {
            EXPECT_EQ(view->image(), mediatest::defaultImage());
        }
    }
}

TEST(ImageDecoding, APictureLargerThanItIsShownIsDecodedDownKeepingItsSizeInPoints) {
    const auto result = KMURLRequestQueue::decodeImage(mediatest::pngOfSize(400, 300), {100, 100});
    ASSERT_TRUE(result.image);
    // The tighter side decides: 100/400 is 0.25 and 100/300 is about 0.33, so 400 by 300 becomes
    // 100 by 75 pixels. The size in points stays 400 by 300, so a layout built on it does not
    // change.
    EXPECT_EQ(result.image->pixelSize(), platform::Size(100, 75));
    EXPECT_EQ(result.image->size(), platform::Size(400, 300));
    // Within the bound: the encoded bytes are kept as they are.
    const auto small = KMURLRequestQueue::decodeImage(mediatest::pngOfSize(80, 60), {100, 100});
    ASSERT_TRUE(small.image);
    EXPECT_EQ(small.image->mimeType(), "image/png");
}

}  // namespace
