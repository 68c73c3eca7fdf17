// The page bar: its sampled thumbnails, the sliding page thumbnail, the badge, and scrubbing in
// virtual time.

#include <vector>

#include "pdfreader/ReaderMainPagebar.h"
#include "pdfreader/ReaderThumbQueue.h"
#include "viewer_fixture.h"

using platform::Rect;

namespace {

// The bar is tested without a viewer: a real document, a parent view for its width and a recorder
// in place of the delegate. Time moves only when a test advances the loop, so the timers can be
// checked to a hundredth of a second.
class PagebarTest : public readertest::ReaderFixture {
protected:
    struct Recorder : ReaderMainPagebarDelegate {
        std::vector<int> pages;
        std::shared_ptr<ReaderDocument> document;
        void pagebarGotoPage(ReaderMainPagebar&, int page) override {
            pages.push_back(page);
            // The recorder changes the document's page as it notes the call. Without this the
            // document would stay on its old page, and lifting the finger after a rest would count
            // as another jump.
            document->setPageNumber(page);
        }
    };

    // Each call replaces the document and the parent, so a bar from an earlier call must not be
    // used together with the document member afterwards.
    std::shared_ptr<ReaderMainPagebar> barFor(int pages, double width = 768) {
        document = documentWithPages(pages);
        parent = std::make_shared<platform::View>(Rect(0, 0, width, 1024));
        auto bar = ReaderMainPagebar::create(Rect(0, 1024 - 48, width, 48), document);
        parent->addSubview(bar);
        // Layout is run by hand so that the thumbnails exist before the loop has turned.
        bar->layoutSubviews();
        recorder.document = document;
        bar->setDelegate(&recorder);
        return bar;
    }
    std::vector<int> sampledPages(const ReaderMainPagebar& bar) const {
        std::vector<int> out;
        // Views of pages that are no longer sampled stay in the map, hidden, so the map's keys
        // alone would list too many pages.
        for (const auto& [page, thumb] : bar.miniThumbViews())
            if (!thumb->isHidden()) out.push_back(page);
        return out;
    }
    // Only x varies, as the page follows from it; y stays at 20, inside the 48 points of the bar.
    // Each call sends one phase, so a test must begin before it moves or ends.
    void touch(ReaderTrackControl& control, double x, platform::TouchPhase phase) {
        const auto t = readertest::touchAt(control, {x, 20}, phase);
        const auto e = readertest::eventWith({t});
        if (phase == platform::TouchPhase::Began) control.touchesBegan({t}, e);
        if (phase == platform::TouchPhase::Moved) control.touchesMoved({t}, e);
        if (phase == platform::TouchPhase::Ended) control.touchesEnded({t}, e);
    }

    std::shared_ptr<ReaderDocument> document;
    std::shared_ptr<platform::View> parent;
    Recorder recorder;
};

TEST_F(PagebarTest, LayoutSpreadsThumbnailsEvenlyOverTheDocument) {
    struct Case {
        int pages;
        double controlX, controlWidth;
        std::vector<int> sampled;
    };
    std::vector<int> every4;
    for (int p = 1; p <= 117; p += 4) every4.push_back(p);
    every4.push_back(120);  // 121 capped to the last page
    // Thumbnails are 22 wide with a gap of 2, so n of them take 24n - 2: 31 make 742, 3 make 70
    // and 1 makes 22. The control is centred: (768 - 742) / 2 = 13. The step is pages / (n - 1),
    // here 120 / 30 = 4.
    const std::vector<Case> cases = {
        {120, 13, 742, every4},
        {3, 349, 70, {1, 2, 3}},  // step 1.5: pages 1, 2 and 4 capped to 3
        {1, 373, 22, {1}},
    };
    for (const Case& c : cases) {
        auto bar = barFor(c.pages);
        SCOPED_TRACE(c.pages);
        EXPECT_EQ(bar->trackControl().frame(), Rect(c.controlX, 0, c.controlWidth, 48));
        EXPECT_EQ(sampledPages(*bar), c.sampled);
        const auto& first = *bar->miniThumbViews().at(1);
        // Both kinds are centred in the height of 48: (48 - 28) / 2 = 10 for the small ones and
        // (48 - 42) / 2 = 3 for the sliding one.
        EXPECT_EQ(first.frame(), Rect(0, 10, 22, 28));
        ASSERT_NE(bar->pageThumbView(), nullptr);
        EXPECT_EQ(bar->pageThumbView()->frame(), Rect(0, 3, 32, 42)) << "page 1 sits at the left end";
        EXPECT_EQ(bar->pageNumberLabel().text(), "1 of " + std::to_string(c.pages));
        bar->removeFromSuperview();
    }
    auto bar = barFor(120);
    // Page 117 is the thirtieth sample, so 29 steps of 24 lie before it and it starts at 696.
    EXPECT_EQ(bar->miniThumbViews().at(117)->frame().origin.x, 24 * 29);
}

TEST_F(PagebarTest, TheSlidingThumbnailAndBadgeFollowTheCurrentPage) {
    auto bar = barFor(120);
    document->setPageNumber(120);
    bar->updatePagebar();
    // On the last page the sliding thumbnail ends flush with the control: 710 + 32 = 742.
    EXPECT_EQ(bar->pageThumbView()->frame().origin.x, 742 - 32);
    EXPECT_EQ(bar->pageThumbView()->tag(), 120);
    EXPECT_EQ(bar->pageNumberLabel().text(), "120 of 120");

    bar->hidePagebar();
    loop->drain();
    EXPECT_TRUE(bar->isHidden());
    document->setPageNumber(7);
    bar->updatePagebar();
    EXPECT_EQ(bar->pageNumberLabel().text(), "120 of 120") << "a hidden bar is not refreshed";
    // Showing the bar refreshes it by itself: page 7 was set while it was hidden, and
    // updatePagebar() is not called again.
    bar->showPagebar();
    EXPECT_EQ(bar->pageNumberLabel().text(), "7 of 120");
    EXPECT_EQ(bar->alpha(), 1.0);
}

TEST_F(PagebarTest, RestingTheFingerChangesThePageOnceAndLiftingOnTheSamePageSendsNothing) {
    auto bar = barFor(120);
    auto& control = bar->trackControl();
    touch(control, 390, platform::TouchPhase::Began);
    const int previewed = control.tag();
    // A page takes 742 / 120 = 6.18 points, so 390 falls at 63.07 and gives page 64. The 392 used
    // below falls at 63.4, still page 64. The control's tag holds the previewed page.
    EXPECT_EQ(previewed, int(390 / (742.0 / 120)) + 1);
    EXPECT_EQ(bar->pageNumberLabel().text(), std::to_string(previewed) + " of 120");
    EXPECT_TRUE(recorder.pages.empty());

    loop->advance(0.2);
    touch(control, 392, platform::TouchPhase::Moved);  // same page: the timer is not restarted
    // 0.26 s have now passed since the touch began. Had the small move restarted the timer, it
    // would have run for just 0.06 s and nothing would have been sent.
    loop->advance(0.06);
    EXPECT_EQ(recorder.pages, std::vector<int>{previewed});
    loop->advance(1.0);
    EXPECT_EQ(recorder.pages, std::vector<int>{previewed}) << "one change per rest";

    touch(control, 392, platform::TouchPhase::Ended);  // already on that page
    EXPECT_EQ(recorder.pages, std::vector<int>{previewed});
    // Lifting clears the previewed page in any case, but touches stay enabled here because no jump
    // was made.
    EXPECT_EQ(control.tag(), 0);
    EXPECT_TRUE(control.isUserInteractionEnabled());
}

TEST_F(PagebarTest, LiftingOnAnotherPageJumpsAndIgnoresTouchesForAQuarterSecond) {
    auto bar = barFor(120);
    auto& control = bar->trackControl();
    touch(control, 10, platform::TouchPhase::Began);
    touch(control, 700, platform::TouchPhase::Moved);
    touch(control, 700, platform::TouchPhase::Ended);
    // 700 / 6.18 is 113.2, so page 114. The touch began at 10, on page 2, and never rested there,
    // so page 2 is not sent.
    const int target = int(700 / (742.0 / 120)) + 1;
    EXPECT_EQ(recorder.pages, std::vector<int>{target});
    EXPECT_FALSE(control.isUserInteractionEnabled());
    EXPECT_FALSE(bar->trackTimerRunning());
    // The two steps stand on either side of a quarter second, 0.24 and 0.26, and pin down when
    // touches are taken again.
    loop->advance(0.24);
    EXPECT_FALSE(control.isUserInteractionEnabled());
    loop->advance(0.02);
    EXPECT_TRUE(control.isUserInteractionEnabled());
    EXPECT_EQ(recorder.pages, std::vector<int>{target}) << "the stopped track timer never fires";
}

TEST_F(PagebarTest, WideningResamplesAndHidesViewsOfPagesNoLongerSampled) {
    auto bar = barFor(120, 320);
    const auto portrait = sampledPages(*bar);
    const size_t made = bar->miniThumbViews().size();
    // Only the parent is resized; the bar has to take its new width from it before the layout
    // samples again.
    parent->setFrame(Rect(0, 0, 480, 320));
    bar->layoutSubviews();
    const auto landscape = sampledPages(*bar);
    EXPECT_GT(landscape.size(), portrait.size());
    EXPECT_GE(bar->miniThumbViews().size(), made) << "views are kept, not destroyed";
    bar->removeFromSuperview();
    EXPECT_FALSE(bar->trackTimerRunning());
    EXPECT_FALSE(bar->enableTimerRunning());
}

}  // namespace

namespace {

TEST_F(PagebarTest, ThumbnailsOfThePagesArriveFromThePipeline) {
    auto bar = barFor(5);
    auto& queues = ReaderThumbQueue::sharedInstance();
    // Loading, drawing and delivery can follow one another across the two queues and the loop, so
    // a single round could end with an image still on its way.
    for (int round = 0; round < 3; ++round) {
        queues.loadQueue().waitUntilAllOperationsAreFinished();
        queues.workQueue().waitUntilAllOperationsAreFinished();
        loop->drain();
    }
    ASSERT_NE(bar->pageThumbView(), nullptr);
    EXPECT_TRUE(bar->pageThumbView()->imageView()->image()) << "the sliding thumbnail of page 1";
    for (const auto& [page, thumb] : bar->miniThumbViews()) {
        EXPECT_TRUE(thumb->imageView()->image()) << "the sampled thumbnail of page " << page;
    }
}

}  // namespace
