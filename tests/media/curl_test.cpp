// The page curl in virtual time: where a released leaf settles, refused turns, the fold's layers,
// the one-shot turn, the tap zones, the fitting of pages and the page cache.

#include <gtest/gtest.h>

#include <cairo.h>

#include <memory>
#include <vector>

#include "core/UIView+Extended.h"
#include "media/LeavesView.h"
#include "platform/MainLoop.h"
#include "platform/Paths.h"
#include "support/ProcessState.h"

namespace {

// Stands in for both the data source and the delegate of the curl view, so one object supplies the
// pages and tallies the callbacks. The tests steer it through `centre` and `selected` and read the
// counters once virtual time has passed.
class CurlPages : public LeavesViewDataSource, public LeavesViewDelegate {
public:
    explicit CurlPages(int count) {
        for (int i = 0; i < count; ++i) {
            auto page = std::make_shared<platform::View>(platform::Rect(0, 0, 320, 480));
            // The colour differs by index, so pictures of two pages never compare equal: page 1 is
            // (0.2, 0.3, 0.8), page 2 is (0.4, 0.3, 0.6). Up to six pages keep the components
            // within 0 to 1.
            page->setBackgroundColor(platform::Color(0.2 * i, 0.3, 1 - 0.2 * i, 1));
            views.push_back(page);
        }
    }
    uint64_t numberOfPagesInLeavesView(LeavesView&) override { return views.size(); }
    int64_t getCenterIndex() override { return centre; }
    std::shared_ptr<platform::View> getViewForIndex(int64_t index) override {
        // With three pages, both -1 and 3 give null, which stands for "no page on that side". The
        // cast keeps the comparison signed.
        if (index < 0 || index >= int64_t(views.size())) return nullptr;
        return views[size_t(index)];
    }
    std::shared_ptr<platform::View> getPageControlSelectedPage() override { return views[size_t(selected)]; }
    void didFlipperReachInnerBound() override { ++innerBound; }
    void animationDidFinishInOneShot() override { ++oneShots; }
    void renderPageAtIndex(uint64_t, cairo_t* context) override {
        // Counts real draws, so the cache test can tell a drawn page from a kept one.
        ++renders;
        cairo_set_source_rgb(context, 1, 0, 0);
        cairo_paint(context);
    }
    void animationDidStop(const std::string&, bool, void*) override { ++stops; }

    std::vector<std::shared_ptr<platform::View>> views;
    // The middle of three pages, so a turn has a neighbour either way. Nothing here moves it after
    // a turn; a test that needs another page sets it.
    int64_t centre = 1;
    int64_t selected = 0;
    int innerBound = 0, oneShots = 0, renders = 0, stops = 0;
};

class CurlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fills `loop` and `home`; the tests use `loop` without creating it themselves.
        zvtest::resetProcessState(loop, home);
        curl = std::make_shared<LeavesView>(platform::Rect(0, 0, 320, 480));
        // The view gets the address of a fixture member, so `pages` is declared before `curl` and
        // outlives it.
        curl->setDataSource(&pages);
        curl->setDelegate(&pages);
    }
    void TearDown() override {
        curl.reset();
        zvtest::releaseProcessState();
    }
    platform::PanGestureRecognizer& pan() { return *curl->panGestureRecognizer(); }
    // The finger from `fromX` to `toX` across the middle, stopped there.
    void move(double fromX, double toX) {
        // A failed ASSERT leaves only this helper, not the calling test, so a caller that needs
        // the leaf checks `topPage()` again.
        ASSERT_TRUE(pan().beginPan({fromX, 240}, 1, {toX - fromX, 0}));
        pan().movePan({toX, 240}, 0.1);
    }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    CurlPages pages{3};
    std::shared_ptr<LeavesView> curl;
};

TEST_F(CurlTest, AReleasedLeafTurnsAwayOrFallsBackByWhereItWas) {
    struct Case {
        const char* name;
        double fromX, toX;
        // Edges are fractions of the 320-point width: a finger at 224 puts the edge at 224 / 320 =
        // 0.7. A forward leaf starts from 1 and ends at 0, a back leaf the other way round.
        double edgeWhenReleased, edgeAfter;
        bool turns;
    };
    const Case cases[] = {
        {"forward at 0.7 turns away", 300, 224, 0.7, 0, true},
        {"forward at 0.85 falls back", 300, 272, 0.85, 1, false},
        {"back at 0.3 turns in", 20, 96, 0.3, 1, true},
        {"back at 0.1 falls back", 20, 32, 0.1, 0, false},
        {"a finger that hardly moved", 200, 203, 203.0 / 320, 203.0 / 320, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All the cases share one `pages`, so the count has to start from 0 again each time.
        pages.stops = 0;
        move(c.fromX, c.toX);
        ASSERT_NE(curl->topPage(), nullptr);
        EXPECT_NEAR(curl->leafEdge(), c.edgeWhenReleased, 1e-9);
        pan().endPan();
        // Read before the clock moves: the edge takes its final value at the release, while the
        // layers stay until the animation has run.
        EXPECT_NEAR(curl->leafEdge(), c.edgeAfter, 1e-9);
        loop->advance(1.3);
        // Only a completed turn is reported; a leaf that falls back ends without this callback.
        EXPECT_EQ(pages.stops, c.turns ? 1 : 0);
        // The last case alone starts at 200. Its finger moved 3 points, so the leaf stays where it
        // was released and its layers remain.
        const bool settled = c.fromX != 200;
        EXPECT_EQ(curl->layers().empty(), settled) << "the layers go once the leaf has settled";
        EXPECT_FALSE(curl->interactionLocked());
        if (!settled) {
            // Clears the leaf left standing, through a second pan that is cancelled.
            pan().beginPan({200, 240}, 1, {10, 0});
            pan().cancelPan();
            loop->advance(1.3);
            EXPECT_TRUE(curl->layers().empty()) << "a pan taken away falls back";
        }
    }
}

TEST_F(CurlTest, ATurnBackOnTheFirstPageIsRefused) {
    pages.centre = 0;
    move(20, 200);
    // A further move in the same pan must not report the bound again.
    pan().movePan({220, 240}, 0.1);
    EXPECT_EQ(pages.innerBound, 1) << "heard once a pan";
    EXPECT_TRUE(curl->layers().empty());
    pan().endPan();
    loop->advance(1.3);
    EXPECT_EQ(pages.stops, 0);
    // Page 2 is the last of three, so there is no page to turn forward to.
    pages.centre = 2;
    move(300, 100);
    EXPECT_TRUE(curl->layers().empty()) << "nor forward on the last";
    pan().endPan();
}

TEST_F(CurlTest, TheFoldIsLaidOutFromTheEdge) {
    move(300, 200);
    ASSERT_NE(curl->topPage(), nullptr);
    EXPECT_EQ(curl->topPage()->contents(), imageByRenderingView(*pages.views[1])) << "forward: the page shown on top";
    EXPECT_EQ(curl->topPageReverseImage()->contents(), imageByRenderingView(*pages.views[1]));
    EXPECT_EQ(curl->bottomPage()->contents(), imageByRenderingView(*pages.views[2]));
    EXPECT_EQ(curl->topPageReverseImage()->transform(), platform::Transform3D::scale(-1, 1)) << "mirrored";
    struct Case {
        double edge;
        platform::Rect top, reverse, topShadow, bottomShadow, shading;
        double topShadowOpacity, bottomShadowOpacity;
    };
    const Case cases[] = {
        {0.5, {0, 0, 160, 480}, {0, 0, 160, 480}, {-40, 0, 40, 480}, {160, 0, 40, 480}, {110, 0, 51, 480}, 1, 1},
        {0.75, {0, 0, 240, 480}, {160, 0, 80, 480}, {120, 0, 40, 480}, {240, 0, 40, 480}, {30, 0, 51, 480}, 0.5, 1},
        {0.25, {0, 0, 80, 480}, {-160, 0, 240, 480}, {-200, 0, 40, 480}, {80, 0, 40, 480}, {190, 0, 51, 480}, 1, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        // Sets the edge directly, so the layout is checked without a finger. For an edge e, the
        // reverse starts at (2e - 1) × 320 and is (1 - e) × 320 wide: at 0.75 that is 160 and 80.
        // The top shadow ends where the reverse starts, and the bottom shadow begins at the edge.
        curl->setLeafEdge(c.edge);
        EXPECT_EQ(curl->topPage()->frame(), c.top);
        EXPECT_EQ(curl->topPageReverse()->frame(), c.reverse);
        // The page below keeps its full size at each edge; the layers above only cover less or
        // more of it.
        EXPECT_EQ(curl->bottomPage()->frame(), platform::Rect(0, 0, 320, 480));
        EXPECT_EQ(curl->topPageShadow()->frame(), c.topShadow);
        EXPECT_EQ(curl->bottomPageShadow()->frame(), c.bottomShadow);
        EXPECT_EQ(curl->topPageReverseShading()->frame(), c.shading);
        // The rows fit twice the distance to the nearer end, capped at 1: at 0.75 the top shadow
        // has 2 × 0.25 = 0.5.
        EXPECT_NEAR(curl->topPageShadow()->opacity(), c.topShadowOpacity, 1e-9);
        EXPECT_NEAR(curl->topPageOverlay()->opacity(), c.topShadowOpacity, 1e-9);
        EXPECT_NEAR(curl->bottomPageShadow()->opacity(), c.bottomShadowOpacity, 1e-9);
    }
    pan().cancelPan();
}

TEST_F(CurlTest, AOneShotTurnWaitsHalfASecondThenLands) {
    pages.selected = 2;
    curl->swipeLeftAction();
    ASSERT_NE(curl->topPage(), nullptr);
    EXPECT_EQ(curl->topPage()->contents(), imageByRenderingView(*pages.views[1]));
    EXPECT_EQ(curl->bottomPage()->contents(), imageByRenderingView(*pages.views[2]));
    EXPECT_EQ(curl->leafEdge(), 1);
    // The two steps add up to 0.51 and so enclose the half second: nothing is reported at 0.49.
    loop->advance(0.49);
    EXPECT_EQ(pages.oneShots, 0);
    loop->advance(0.02);
    EXPECT_EQ(curl->leafEdge(), 0);
    EXPECT_EQ(pages.oneShots, 1);
    // The layers outlive the callback for a moment and are gone 0.25 seconds later.
    EXPECT_FALSE(curl->layers().empty());
    loop->advance(0.25);
    EXPECT_TRUE(curl->layers().empty());

    pages.centre = 2;
    pages.selected = 0;
    curl->swipeRightAction();
    EXPECT_EQ(curl->leafEdge(), 0);
    EXPECT_EQ(curl->topPage()->contents(), imageByRenderingView(*pages.views[0])) << "back: the chosen page curls in";
    loop->advance(0.51);
    EXPECT_EQ(curl->leafEdge(), 1);
    EXPECT_EQ(pages.oneShots, 2);
    pages.centre = 0;
    // Lets the layers of the previous turn go first, so the empty list below speaks for the
    // refused turn alone.
    loop->advance(1);
    curl->swipeRightAction();
    EXPECT_EQ(pages.innerBound, 1);
    EXPECT_TRUE(curl->layers().empty());
}

TEST_F(CurlTest, TapZonesAreAFifthOfTheWidthAtLeast28) {
    struct Case {
        double width, preferred, target;
    };
    // A fifth of 320 is 64; a fifth of 100 is 20 and is raised to 28. A preferred 50 is taken as
    // it is, while 160, half the width, and -5 fall back to the fifth.
    const Case cases[] = {{320, 0, 64}, {100, 0, 28}, {320, 50, 50}, {320, 160, 64}, {320, -5, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        LeavesView view(platform::Rect(0, 0, c.width, 400));
        view.setPreferredTargetWidth(c.preferred);
        EXPECT_EQ(view.targetWidth(), c.target);
        EXPECT_EQ(view.nextPageRect(), platform::Rect(c.width - c.target, 0, c.target, 400));
        EXPECT_EQ(view.prevPageRect(), platform::Rect(0, 0, c.target, 400));
    }
}

TEST_F(CurlTest, AspectFitScalesAndCentres) {
    struct Case {
        platform::Rect inner, outer;
        platform::AffineTransform fit;
    };
    // The smaller ratio sets the scale and the rest is split evenly: 200 × 100 into 100 × 100
    // scales by 0.5 to a height of 50, leaving 25 above. The third row shows that the outer origin
    // (10, 10) is not added. An empty width gives the identity, as there is no ratio to form.
    const Case cases[] = {
        {{0, 0, 200, 100}, {0, 0, 100, 100}, {0.5, 0, 0, 0.5, 0, 25}},
        {{0, 0, 100, 200}, {0, 0, 100, 100}, {0.5, 0, 0, 0.5, 25, 0}},
        {{0, 0, 50, 50}, {10, 10, 100, 200}, {2, 0, 0, 2, 0, 50}},
        {{0, 0, 0, 50}, {0, 0, 100, 100}, platform::AffineTransform::identity()},
    };
    for (const Case& c : cases) EXPECT_EQ(LeavesView::aspectFit(c.inner, c.outer), c.fit);
}

TEST_F(CurlTest, TheCacheDrawsOnceAndKeepsTheNearPages) {
    curl->awakeFromNib();
    LeavesCache* cache = curl->pageCache();
    ASSERT_NE(cache, nullptr);
    auto image = cache->cachedImageForPageIndex(4);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), platform::Size(320, 480));
    // The second request must come from the cache, so `renders` stays at 1.
    cache->cachedImageForPageIndex(4);
    EXPECT_EQ(pages.renders, 1);
    for (uint64_t i = 0; i < 10; ++i) cache->store(i, *image);
    // Keeps two pages on either side of the given one: 5 leaves 3 to 7.
    cache->minimizeToPageIndex(5);
    EXPECT_EQ(cache->cachedIndexes(), (std::vector<uint64_t>{3, 4, 5, 6, 7}));
    // Pictures of the old size are no use after a change, so the cache empties.
    cache->setPageSize({100, 100});
    EXPECT_TRUE(cache->cachedIndexes().empty());
    curl->setDataSource(nullptr);
    EXPECT_FALSE(cache->imageForPageIndex(1)) << "nothing to draw without a data source";
}

TEST_F(CurlTest, APageDrawsFittedIntoTheContext) {
    auto page = std::make_shared<platform::View>(platform::Rect(0, 0, 200, 100));
    page->setBackgroundColor(platform::Color(0, 0, 1, 1));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100);
    cairo_t* context = cairo_create(surface);
    // The 200 × 100 page is scaled by 0.5 and fills rows 25 to 75, so rows 10 and 90 stay
    // untouched.
    curl->renderPageForView(*page, context, "page");
    // Cairo needs the flush before the pixels are read directly from memory.
    cairo_surface_flush(surface);
    auto pixel = [&](int x, int y) {
        // The stride is in bytes, so the row is found before the cast. Each pixel is a 32-bit
        // number with alpha in the top byte.
        return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface))[x];
    };
    EXPECT_EQ(pixel(50, 10), 0u) << "above the fitted page";
    EXPECT_EQ(pixel(50, 50), 0xff0000ffu) << "the page, blue";
    EXPECT_EQ(pixel(50, 90), 0u) << "below it";
    cairo_destroy(context);
    cairo_surface_destroy(surface);
}

}  // namespace
