#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pdfreader/ReaderDocument.h"
#include "pdfreader/ReaderThumbCache.h"
#include "pdfreader/ReaderThumbFetch.h"
#include "pdfreader/ReaderThumbQueue.h"
#include "pdfreader/ReaderThumbRender.h"
#include "pdfreader/ReaderThumbRequest.h"
#include "pdfreader/ReaderThumbView.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/ui/Application.h"
#include "support/PDFFixtures.h"
#include "support/ProcessState.h"

namespace fs = std::filesystem;
using platform::Size;

namespace {

TEST(ReaderThumbSizes, NamesAndSizesFollowThePageAndTheThumbnail) {
    EXPECT_EQ(ReaderThumbRequest::thumbNameFor(3, {144, 144}), "0000003-0144x0144");
    EXPECT_EQ(ReaderThumbRequest::thumbNameFor(12, {32, 42}), "0000012-0032x0042");
    struct Case {
        Size page, thumb, expected;
    };
    const Case cases[] = {
        {{612, 792}, {144, 144}, {110, 144}},  // 111.27 truncated, made even
        {{792, 612}, {144, 144}, {144, 110}},
        {{100, 100}, {22, 28}, {22, 22}},      // square page, taller thumbnail: the width decides
        {{612, 792}, {32, 42}, {32, 40}},      // taller page, taller thumbnail: the width decides
        {{0, 792}, {144, 144}, {0, 0}},        // an empty page draws nothing
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReaderThumbRender::targetSizeFor(c.page, c.thumb), c.expected)
            << platform::toString(c.page) << " in " << platform::toString(c.thumb);
    }
}

class ReaderThumbsTest : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::resetProcessState(loop, home);
        platform::Application::shared().setScreenScale(2);
        path = home->path() + "/doc.pdf";
        zvtest::FixturePage page;
        page.blackBoxes = {platform::Rect(0, 0, 612, 396)};  // the top half black
        ASSERT_TRUE(zvtest::writeFixturePDF(path, {page, page, page}));
        record = ReaderDocument::withDocumentFilePath(path, std::nullopt);
        ASSERT_NE(record, nullptr);
    }
    void TearDown() override { zvtest::releaseProcessState(); }

    std::shared_ptr<ReaderThumbRequest> ask(const std::shared_ptr<ReaderThumbView>& view, int page,
                                            Size size = {144, 144}) {
        return ReaderThumbRequest::newForView(view, record->fileURL(), record->password(), record->guid(), page, size);
    }
    // Lets the load and work queues run dry and the main loop deliver what they posted.
    void settle() {
        auto& queue = ReaderThumbQueue::sharedInstance();
        for (int round = 0; round < 3; ++round) {
            queue.loadQueue().waitUntilAllOperationsAreFinished();
            queue.workQueue().waitUntilAllOperationsAreFinished();
        }
        loop->drain();
    }
    std::shared_ptr<ReaderThumbView> view() { return std::make_shared<ReaderThumbView>(platform::Rect(0, 0, 144, 144)); }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    std::string path;
    std::shared_ptr<ReaderDocument> record;
};

TEST_F(ReaderThumbsTest, TwoViewsAskingForOnePageGetOneRenderAndOneFile) {
    auto& cache = ReaderThumbCache::sharedInstance();
    auto first = view(), second = view();
    auto request = ask(first, 1);
    EXPECT_EQ(request->cacheKey(), "0000001-0144x0144+" + record->guid());
    EXPECT_EQ(first->targetTag(), request->targetTag());
    EXPECT_FALSE(cache.thumbRequest(request, true));
    EXPECT_FALSE(cache.thumbRequest(ask(second, 1), true));  // the marker answers: nothing new starts
    settle();

    ASSERT_TRUE(first->imageView()->image());
    EXPECT_FALSE(second->imageView()->image());
    const platform::Image shown = *first->imageView()->image();
    EXPECT_EQ(shown.size(), (Size{110, 144}));
    EXPECT_EQ(shown.pixelSize(), (Size{220, 288}));
    EXPECT_TRUE(zvtest::isDark(zvtest::pixelAt(shown, 110, 40)));
    EXPECT_FALSE(zvtest::isDark(zvtest::pixelAt(shown, 110, 250)));

    const std::string file = ReaderThumbCache::thumbCachePathForGUID(record->guid()) + "/0000001-0144x0144.png";
    ASSERT_TRUE(fs::exists(file));
    auto png = platform::Image::withContentsOfFile(file);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->pixelSize(), (Size{220, 288}));
    // From memory at once on the next ask; another size is another key and another file.
    EXPECT_TRUE(cache.thumbRequest(ask(second, 1), true));
    EXPECT_FALSE(cache.thumbRequest(ask(second, 1, {240, 240}), true));
    settle();
    EXPECT_TRUE(fs::exists(ReaderThumbCache::thumbCachePathForGUID(record->guid()) + "/0000001-0240x0240.png"));
}

// A fetch that finds no file hands its render to the queues that ran it. When those are ending
// (the process state is being replaced), the render goes nowhere: before, it went to the next
// shared queues and drew into a home that was already gone.
// The render that goes nowhere does not keep its view alive either: the view holds the render as
// its operation, the render holds the request, and the request names the view only weakly (a
// strong name made a cycle that outlived the viewer).
TEST_F(ReaderThumbsTest, AFetchWhoseQueuesEndHandsItsRenderToNoOtherQueue) {
    ReaderThumbQueue ending;
    ending.ending_ = true;
    std::weak_ptr<ReaderThumbView> waiting;
    {
        auto shown = view();
        waiting = shown;
        auto fetch = std::make_shared<ReaderThumbFetch>(ask(shown, 1));
        shown->setOperation(fetch);  // as the cache does when it starts the fetch
        fetch->setQueue(&ending);
        fetch->main();
        EXPECT_NE(shown->operation(), fetch) << "the render took the fetch's place on the view";
    }
    EXPECT_TRUE(waiting.expired()) << "the view, its render and its request keep one another";
    EXPECT_EQ(ending.workQueue().operationCount(), 0u);
    EXPECT_EQ(ReaderThumbQueue::sharedInstance().workQueue().operationCount(), 0u);

    // Queues still running take the render.
    ReaderThumbQueue running;
    running.workQueue().setSuspended(true);
    auto second = std::make_shared<ReaderThumbFetch>(ask(view(), 2));
    second->setQueue(&running);
    second->main();
    EXPECT_EQ(running.workQueue().operationCount(), 1u);
    EXPECT_EQ(ReaderThumbQueue::sharedInstance().workQueue().operationCount(), 0u);
    running.cancelAllOperations();
    running.workQueue().setSuspended(false);
    running.workQueue().waitUntilAllOperationsAreFinished();
}

TEST_F(ReaderThumbsTest, AFileFromAnEarlierRunIsLoadedNotDrawn) {
    auto& cache = ReaderThumbCache::sharedInstance();
    auto first = view();
    cache.thumbRequest(ask(first, 2), true);
    settle();
    cache.removeAllObjects();
    const std::string file = ReaderThumbCache::thumbCachePathForGUID(record->guid()) + "/0000002-0144x0144.png";
    const auto written = fs::last_write_time(file);
    auto target = view();
    cache.thumbRequest(ask(target, 2), true);
    settle();
    EXPECT_TRUE(target->imageView()->image());
    EXPECT_EQ(fs::last_write_time(file), written);
}

TEST_F(ReaderThumbsTest, AnUndecodableFileIsReplacedAndThePageShows) {
    const std::string folder = ReaderThumbCache::thumbCachePathForGUID(record->guid());
    fs::create_directories(folder);
    std::ofstream(folder + "/0000001-0144x0144.png") << "\x89PNG but not really";
    auto target = view();
    platform::LogCapture log;
    ReaderThumbCache::sharedInstance().thumbRequest(ask(target, 1), true);
    settle();
    EXPECT_TRUE(log.contains("cannot be decoded"));
    EXPECT_TRUE(target->imageView()->image());
    EXPECT_TRUE(platform::Image::withContentsOfFile(folder + "/0000001-0144x0144.png"));
}

TEST_F(ReaderThumbsTest, AReusedViewShowsOnlyItsNewPage) {
    auto& cache = ReaderThumbCache::sharedInstance();
    auto target = view();
    ReaderThumbQueue::sharedInstance().loadQueue().setSuspended(true);
    auto old = ask(target, 1);
    cache.thumbRequest(old, true);
    target->reuse();  // scrolled away: its fetch is cancelled and the marker goes
    EXPECT_EQ(cache.stateForKey(old->cacheKey()), ReaderThumbCache::EntryState::Absent);
    auto fresh = ask(target, 3);
    cache.thumbRequest(fresh, true);
    ReaderThumbQueue::sharedInstance().loadQueue().setSuspended(false);
    settle();
    ASSERT_TRUE(target->imageView()->image());
    EXPECT_EQ(cache.stateForKey(old->cacheKey()), ReaderThumbCache::EntryState::Absent);
    EXPECT_EQ(cache.stateForKey(fresh->cacheKey()), ReaderThumbCache::EntryState::Picture);
}

TEST_F(ReaderThumbsTest, AViewLetGoOfEndsItsWaitAndItsPageIsNotDrawn) {
    // Pages turned past quickly: their views go before their thumbnails are drawn.
    auto& cache = ReaderThumbCache::sharedInstance();
    auto& queue = ReaderThumbQueue::sharedInstance();
    queue.workQueue().setSuspended(true);
    auto gone = view();
    auto request = ask(gone, 2);
    cache.thumbRequest(request, true);
    queue.loadQueue().waitUntilAllOperationsAreFinished();  // no file yet: a render is queued
    ASSERT_TRUE(gone->operation());
    gone.reset();
    EXPECT_EQ(cache.stateForKey(request->cacheKey()), ReaderThumbCache::EntryState::Absent);
    queue.workQueue().setSuspended(false);
    settle();
    EXPECT_FALSE(platform::isRegularFile(reader_thumbs::thumbFilePath(*request)));
    EXPECT_EQ(cache.stateForKey(request->cacheKey()), ReaderThumbCache::EntryState::Absent);
    // A later view of the page asks again and gets it.
    auto later = view();
    EXPECT_FALSE(cache.thumbRequest(ask(later, 2), true));
    settle();
    EXPECT_TRUE(later->imageView()->image());
}

TEST_F(ReaderThumbsTest, CancellingADocumentShowsNothingAndLetsALaterAskStartAgain) {
    auto& cache = ReaderThumbCache::sharedInstance();
    auto target = view();
    ReaderThumbQueue::sharedInstance().loadQueue().setSuspended(true);
    auto request = ask(target, 2);
    cache.thumbRequest(request, true);
    ReaderThumbQueue::sharedInstance().cancelOperationsWithGUID(record->guid());
    settle();
    EXPECT_FALSE(target->imageView()->image());
    EXPECT_EQ(cache.stateForKey(request->cacheKey()), ReaderThumbCache::EntryState::Absent);
    EXPECT_FALSE(cache.thumbRequest(ask(target, 2), true));
    settle();
    EXPECT_TRUE(target->imageView()->image());
}

TEST_F(ReaderThumbsTest, APageThatCannotBeDrawnClearsItsKey) {
    auto& cache = ReaderThumbCache::sharedInstance();
    auto target = view();
    auto request = ask(target, 9);  // past the end
    cache.thumbRequest(request, true);
    settle();
    EXPECT_FALSE(target->imageView()->image());
    EXPECT_EQ(cache.stateForKey(request->cacheKey()), ReaderThumbCache::EntryState::Absent);
}

TEST_F(ReaderThumbsTest, TheMemoryCacheKeepsToItsLimit) {
    auto& cache = ReaderThumbCache::sharedInstance();
    platform::Image::Pixels pixels{240, 240, 960, std::vector<std::uint8_t>(960 * 240, 0xff)};
    const auto image = *platform::Image::withPixels(pixels, 1);  // 230,400 each
    for (int i = 0; i < 20; ++i) cache.setObject(image, "key" + std::to_string(i));
    EXPECT_LE(cache.totalCost(), ReaderThumbCache::kTotalCostLimit);
    EXPECT_EQ(cache.stateForKey("key19"), ReaderThumbCache::EntryState::Picture);
    EXPECT_EQ(cache.stateForKey("key0"), ReaderThumbCache::EntryState::Absent);
}

}  // namespace
