// Page turns in a window, with real pointer events from the X server: a flip drag held mid-turn
// shows the leaf turning over the next page and completes on release; the curl turns two pages,
// mid-curl showing the page below beyond the fold. Needs Xvfb with the XTEST extension (xvfb-run
// has it).

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fake_pointer.h"
#include "media/AFKPageFlipper.h"
#include "core/UIView+Extended.h"
#include "media/LeavesView.h"
#include "platform/ui/Label.h"
#include "view_support.h"

namespace {

constexpr unsigned kRed = 0xDD2222, kGreen = 0x22AA44, kBlue = 0x2244DD;

std::vector<std::shared_ptr<platform::View>> colouredPages(platform::Size size) {
    std::vector<std::shared_ptr<platform::View>> pages;
    for (unsigned rgb : {kRed, kGreen, kBlue}) {
        auto page = std::make_shared<platform::View>(platform::Rect(0, 0, size.width, size.height));
        page->setBackgroundColor(platform::Color((rgb >> 16) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, 1));
        pages.push_back(page);
    }
    return pages;
}

// Three coloured pages; a completed turn moves the centre on.
struct ColouredPages {
    explicit ColouredPages(platform::Size size) : views(colouredPages(size)) {}
    std::shared_ptr<platform::View> at(int64_t index) {
        return index >= 0 && index < int64_t(views.size()) ? views[size_t(index)] : nullptr;
    }
    std::vector<std::shared_ptr<platform::View>> views;
    int32_t centre = 0;
};

class FlipPages : public ColouredPages, public AFKPageFlipperDataSource {
public:
    using ColouredPages::ColouredPages;
    long numberOfPagesForPageFlipper(AFKPageFlipper&) override { return long(views.size()); }
    std::shared_ptr<platform::View> viewForPage(long index, AFKPageFlipper&) override { return at(index); }
    int32_t getCenterIndex() override { return centre; }
    void animationDidStop(const std::string&, bool, void*) override { ++centre; }
};

class CurlPages : public ColouredPages, public LeavesViewDataSource, public LeavesViewDelegate {
public:
    using ColouredPages::ColouredPages;
    uint64_t numberOfPagesInLeavesView(LeavesView&) override { return views.size(); }
    int64_t getCenterIndex() override { return centre; }
    std::shared_ptr<platform::View> getViewForIndex(int64_t index) override { return at(index); }
    void animationDidStop(const std::string&, bool, void*) override { ++centre; }
};

class PageTurnWindowTest : public viewtest::HostedWindowTest {
protected:
    PageTurnWindowTest() : HostedWindowTest("Page turns", "page_turn_") {}
    void SetUp() override {
        HostedWindowTest::SetUp();
        if (HasFatalFailure()) return;
        if (!pointer.usable()) GTEST_SKIP() << "no X server with the XTEST extension";
    }
    // Presses at `from` (window points) and moves by `dx` in steps, holding the button.
    void hold(platform::Point from, double dx) {
        int x = 0, y = 0;
        ASSERT_TRUE(pointer.screenPoint(host->contentWidget(), from, x, y));
        pointer.moveTo(x, y);
        pointer.press(true, 0.05);
        for (int step = 1; step <= 8; ++step) pointer.moveTo(x + int(dx * step / 8), y, 0.03);
        viewtest::spinFor(0.2);  // at rest
    }
    void release() {
        pointer.press(false, 0.05);
        viewtest::spinFor(1.0);
    }
    // How much of a half of the window shows `rgb`, in hundredths.
    static int share(const viewtest::Picture& p, bool left, unsigned rgb) {
        const platform::Rect half(left ? 0 : 160, 20, 160, 200);
        return p.count(half, rgb) * 100 / (160 * 200);
    }

    viewtest::FakePointer pointer;
};

TEST_F(PageTurnWindowTest, AFlipDragHeldMidTurnShowsTheLeafAndCompletesOnRelease) {
    FlipPages pages({320, 240});
    auto flipper = add(std::make_shared<AFKPageFlipper>(platform::Rect(0, 0, 320, 240)));
    flipper->setDataSource(&pages);
    flipper->addSubview(pages.views[0]);
    ASSERT_TRUE(viewtest::spinUntil([&] { return share(picture("flip_before"), true, kRed) > 90; }));

    hold({300, 120}, -200);
    ASSERT_NE(flipper->flipAnimationLayer(), nullptr) << "the drag turns the page";
    const viewtest::Picture mid = picture("flip_mid");
    // Past the middle the leaf shows the next page's left half over the page shown.
    EXPECT_GT(share(mid, true, kGreen), 10) << "the leaf, turned over";
    EXPECT_GT(share(mid, true, kRed), 10) << "the page shown, not yet covered";
    EXPECT_GT(share(mid, false, kGreen), 90) << "the next page's right half";

    release();
    EXPECT_EQ(pages.centre, 1);
    EXPECT_EQ(flipper->flipAnimationLayer(), nullptr);
    const viewtest::Picture after = picture("flip_after");
    EXPECT_GT(share(after, true, kGreen), 90);
    EXPECT_GT(share(after, false, kGreen), 90);
    flipper->setDataSource(nullptr);
}

TEST_F(PageTurnWindowTest, TheCurlTurnsTwoPages) {
    CurlPages pages({320, 240});
    auto curl = add(std::make_shared<LeavesView>(platform::Rect(0, 0, 320, 240)));
    curl->setDataSource(&pages);
    curl->setDelegate(&pages);
    curl->addSubview(pages.views[0]);
    ASSERT_TRUE(viewtest::spinUntil([&] { return share(picture("curl_before"), false, kRed) > 90; }));
    const unsigned tops[] = {kRed, kGreen};
    const unsigned belows[] = {kGreen, kBlue};
    for (int turn = 0; turn < 2; ++turn) {
        SCOPED_TRACE(turn);
        hold({310, 120}, -70);
        ASSERT_NE(curl->topPage(), nullptr);
        EXPECT_NEAR(curl->leafEdge(), 0.75, 0.02);
        const viewtest::Picture mid = picture("curl_mid_" + std::to_string(turn + 1));
        // The top page up to the fold's back (160 to 240, washed), the page below right of the
        // edge.
        EXPECT_GT(mid.count(platform::Rect(0, 20, 110, 200), tops[turn]), 110 * 200 * 8 / 10);
        EXPECT_EQ(mid.count(platform::Rect(0, 20, 240, 200), belows[turn]), 0);
        EXPECT_EQ(mid.count(platform::Rect(170, 20, 60, 200), tops[turn]), 0) << "the back is washed";
        EXPECT_GT(mid.count(platform::Rect(290, 20, 30, 200), belows[turn]), 30 * 200 * 8 / 10);
        release();
        EXPECT_EQ(pages.centre, turn + 1);
        EXPECT_TRUE(curl->layers().empty());
        const viewtest::Picture after = picture("curl_after_" + std::to_string(turn + 1));
        EXPECT_GT(share(after, true, belows[turn]), 90);
        EXPECT_GT(share(after, false, belows[turn]), 90);
    }
    curl->setDataSource(nullptr);
    curl->setDelegate(nullptr);
}

// The pages' pictures come from what the window draws: a label's text, which the headless
// drawing leaves out, is in the snapshot of a shown view, also between its frames.
TEST_F(PageTurnWindowTest, SnapshotsOfShownViewsAreDrawnByTheWindow) {
    auto page = add(std::make_shared<platform::View>(platform::Rect(0, 0, 200, 100)));
    page->setBackgroundColor(platform::Color::whiteColor());
    auto label = std::make_shared<platform::Label>(platform::Rect(10, 10, 180, 80));
    label->setText("WWWW");
    label->setFont(platform::Font::boldSystemFont(48));
    label->setTextColor(platform::Color::blackColor());
    page->addSubview(label);
    ASSERT_TRUE(viewtest::spinUntil([&] { return picture("snapshot").count(platform::Rect(10, 10, 180, 80), 0x000000) > 200; }));
    auto dark = [](const platform::Image& image) {
        int n = 0;
        const auto& pixels = image.pixels();
        if (!pixels) return -1;
        for (size_t i = 0; i + 3 < pixels->bytes.size(); i += 4) n += pixels->bytes[i] < 64 && pixels->bytes[i + 3] > 200;
        return n;
    };
    const std::optional<platform::Image> shown = imageByRenderingView(*page);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->pixelSize(), platform::Size(200, 100));
    EXPECT_GT(dark(*shown), 200) << "the text is in the picture";
    // A view whose next frame is still to come (a page that moved under the pointer, say) lets go
    // of what it drew last; it is pictured all the same.
    gtk_widget_queue_draw(host->widgetForView(page.get()));
    const std::optional<platform::Image> pending = imageByRenderingView(*page);
    ASSERT_TRUE(pending);
    EXPECT_GT(dark(*pending), 200) << "a view waiting for its next frame is pictured without its text";
    auto unshown = std::make_shared<platform::View>(platform::Rect(0, 0, 50, 50));
    unshown->setBackgroundColor(platform::Color::blackColor());
    EXPECT_TRUE(imageByRenderingView(*unshown)) << "a view the window has not shown is drawn headless";
}

}  // namespace
