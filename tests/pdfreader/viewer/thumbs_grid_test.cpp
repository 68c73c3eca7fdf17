// The thumbnail grid: columns and rows, cell frames, centring, recycling, taps, long presses and
// the touched cell.

#include <vector>

#include "pdfreader/ReaderThumbsView.h"
#include "viewer_fixture.h"

using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// Stands in for the screen that owns a grid: it says how many cells there are, makes them, and
// notes which indexes the grid reports back. The tests change its count and answers to steer the
// grid, then compare the lists.
class CellRecorder : public ReaderThumbsViewDelegate {
public:
    size_t count = 0;
    int made = 0;
    std::vector<long> selected, pressed, refreshed;
    // Long presses are optional for a delegate; false makes the recorder one that doesn't take
    // them.
    bool pressAnswers = true;
    size_t numberOfThumbsInThumbsView(ReaderThumbsView&) override { return count; }
    std::shared_ptr<ReaderThumbView> thumbsViewThumbCellWithFrame(ReaderThumbsView&, const Rect& frame) override {
        // Counts new cells only, which is how a test tells recycling from making.
        ++made;
        return std::make_shared<TouchedCell>(frame);
    }
    void thumbsViewUpdateThumbCell(ReaderThumbsView&, ReaderThumbView&, long) override {}
    void thumbsViewDidSelectThumbWithIndex(ReaderThumbsView&, long index) override { selected.push_back(index); }
    bool respondsToRefreshThumbCell() const override { return true; }
    void thumbsViewRefreshThumbCell(ReaderThumbsView&, ReaderThumbView&, long index) override { refreshed.push_back(index); }
    bool respondsToDidPressThumb() const override { return pressAnswers; }
    void thumbsViewDidPressThumbWithIndex(ReaderThumbsView&, long index) override { pressed.push_back(index); }

    struct TouchedCell : ReaderThumbView {
        using ReaderThumbView::ReaderThumbView;
        bool touched = false;
        int reused = 0;
        void showTouched(bool on) override { touched = on; }
        void reuse() override {
            ++reused;
            // The base class must still do its own part of the recycling; the count is merely
            // added to it.
            ReaderThumbView::reuse();
        }
    };
};

class ThumbsGridTest : public readertest::ReaderFixture {
protected:
    // The delegate and the cell size are set before the reload, which asks the delegate for the
    // count and lays out the cells. Calling this again replaces the grid.
    std::shared_ptr<ReaderThumbsView> gridOf(double width, double height, Size cell, size_t count) {
        grid = ReaderThumbsView::create(Rect(0, 0, width, height));
        grid->setDelegate(&recorder);
        grid->setThumbSize(cell);
        recorder.count = count;
        grid->reloadThumbsCenterOnIndex(0);
        return grid;
    }
    void TearDown() override {
        // Detached first, so the grid can't call the recorder while the fixture is taken down.
        if (grid) grid->setDelegate(nullptr);
        ReaderFixture::TearDown();
    }
    CellRecorder recorder;
    std::shared_ptr<ReaderThumbsView> grid;
};

TEST_F(ThumbsGridTest, ColumnsAreAsManyAsFitAndTheRowIsCentred) {
    struct Case {
        double width, cell;
        long columns, margin;
    };
    // 800 holds three columns of 256, 768 in all, and the 32 left over are halved into a margin of
    // 16. A width of 100 holds no whole cell of 160, yet one column remains, with no negative
    // margin.
    for (const Case& c : {Case{768, 256, 3, 0}, Case{1024, 256, 4, 0}, Case{320, 160, 2, 0}, Case{375, 125, 3, 0},
                          Case{800, 256, 3, 16}, Case{100, 160, 1, 0}}) {
        SCOPED_TRACE(c.width);
        gridOf(c.width, 1000, {c.cell, c.cell}, 20);
        EXPECT_EQ(grid->columns(), c.columns);
        EXPECT_EQ(grid->leftMargin(), c.margin);
        grid->setDelegate(nullptr);
    }
}

TEST_F(ThumbsGridTest, TenCellsInThreeColumnsMakeFourRows) {
    gridOf(768, 1024, {256, 256}, 10);
    // Ten cells fill three rows and start a fourth; index 9 is the first cell of row 3, counted
    // from 0, so its top is 3 × 256 = 768.
    EXPECT_EQ(grid->rows(), 4);
    EXPECT_EQ(grid->contentSize(), (Size{768, 1024}));
    EXPECT_EQ(grid->thumbCellFrameForIndex(9), Rect(0, 768, 256, 256));
    EXPECT_EQ(grid->visibleCells().size(), 10u) << "four rows of 256 fill 1024 points";
}

TEST_F(ThumbsGridTest, CentringStopsAtTheTopAndAtTheBottomLimit) {
    gridOf(768, 1024, {256, 256}, 300);  // 100 rows, 25600 points
    EXPECT_EQ(grid->contentOffset().y, 0);
    grid->reloadThumbsCenterOnIndex(299);
    // Index 299 is in row 99, whose centring would give 25472 − 512 = 24960; the limit is 24575,
    // one point short of the full scroll range.
    EXPECT_EQ(grid->contentOffset().y, 25600 - 1024 - 1);
    grid->reloadThumbsCenterOnIndex(30);  // row 10: 128 + 2560 − 512
    EXPECT_EQ(grid->contentOffset().y, 2176);
    grid->reloadThumbsContentOffset({0, -40});
    EXPECT_EQ(grid->contentOffset().y, 0);

    // Five cells make two rows, 512 points in a view of 1024, so there is nothing to scroll and
    // the offset must not go below 0.
    gridOf(768, 1024, {256, 256}, 5);  // shorter than the view
    grid->reloadThumbsCenterOnIndex(4);
    EXPECT_EQ(grid->contentOffset().y, 0);
}

TEST_F(ThumbsGridTest, OnlyVisibleCellsAreInUseAndQueuedCellsAreReusedFirst) {
    gridOf(768, 1024, {256, 256}, 300);
    // Four rows of 256 fill the height, three cells each.
    EXPECT_EQ(grid->visibleCells().size(), 12u);
    const int made = recorder.made;
    // Row 3 begins at index 3 × 3 = 9, the lowest tag that may still be in use.
    grid->setContentOffset({0, 256 * 3});  // three rows further: the first rows go to the queue
    for (const auto& cell : grid->visibleCells()) {
        EXPECT_GE(cell->tag(), 9);
        EXPECT_FALSE(cell->isHidden());
    }
    for (const auto& cell : grid->queuedCells()) {
        EXPECT_EQ(cell->tag(), ReaderThumbsView::kNoIndex);
        EXPECT_TRUE(cell->isHidden());
    }
    // A jump of 17 rows leaves no cell in common with the ones shown before, so the whole set has
    // to be recycled.
    grid->setContentOffset({0, 256 * 20});
    EXPECT_EQ(recorder.made, made) << "scrolling reuses cells instead of making new ones";
}

TEST_F(ThumbsGridTest, TapsAndLongPressesReportTheCellUnderTheFinger) {
    gridOf(768, 1024, {256, 256}, 10);
    // The grid adds its tap recognizer first and the long press second; the casts are unchecked
    // and rely on that order.
    auto& tap = static_cast<platform::TapGestureRecognizer&>(*grid->gestureRecognizers().at(0));
    auto& press = static_cast<platform::LongPressGestureRecognizer&>(*grid->gestureRecognizers().at(1));
    // Both coordinates fall in the second cell of their direction: row 1, column 1, index 1 × 3 +
    // 1 = 4. For the press below, 800 is in row 3, index 9.
    EXPECT_TRUE(tap.fireTap({300, 300}));
    EXPECT_FALSE(press.firePress({10, 800}, 0.5)) << "shorter than 0.8 s";
    EXPECT_TRUE(press.firePress({10, 800}, 0.9));
    EXPECT_EQ(recorder.selected, std::vector<long>{4});
    EXPECT_EQ(recorder.pressed, std::vector<long>{9});

    recorder.pressAnswers = false;
    press.firePress({10, 10}, 1.0);
    EXPECT_EQ(recorder.pressed, std::vector<long>{9});

    grid->refreshThumbWithIndex(4);
    EXPECT_EQ(recorder.refreshed, std::vector<long>{4});

    // The new count takes effect at the reload, which then has to clear the content size as well.
    recorder.count = 0;
    grid->reloadThumbsCenterOnIndex(0);
    EXPECT_EQ(grid->contentSize(), (Size{0, 0}));
    tap.fireTap({10, 10});
    EXPECT_EQ(recorder.selected, std::vector<long>{4}) << "an empty grid reports nothing";
}

TEST_F(ThumbsGridTest, OneFingerShowsTheTouchedCellTwoShowNone) {
    gridOf(768, 1024, {256, 256}, 10);
    const auto one = readertest::touchAt(*grid, {20, 20});
    grid->touchesBegan({one}, readertest::eventWith({one}));
    ASSERT_NE(grid->touchedCell(), nullptr);
    // The cast holds because the recorder makes every cell of this grid as a TouchedCell.
    auto* cell = static_cast<CellRecorder::TouchedCell*>(grid->touchedCell());
    EXPECT_TRUE(cell->touched);
    grid->touchesEnded({one}, readertest::eventWith({one}));
    EXPECT_FALSE(cell->touched);
    EXPECT_EQ(grid->touchedCell(), nullptr);

    const auto two = readertest::touchAt(*grid, {300, 20});
    // The first touch has ended by now, so this shows that two fingers mark no cell at all, rather
    // than leaving an old mark.
    grid->touchesBegan({one, two}, readertest::eventWith({one, two}));
    EXPECT_EQ(grid->touchedCell(), nullptr);
}

TEST_F(ThumbsGridTest, TheCellSizeIsSetOnceAndRotationReflowsTheColumns) {
    gridOf(768, 1024, {256, 256}, 40);
    // Once set, the cell size stays: this second call is ignored.
    grid->setThumbSize({100, 100});
    EXPECT_EQ(grid->thumbSize(), (Size{256, 256}));
    grid->layoutSubviews();  // the first layout only records the size
    grid->setFrame(Rect(0, 0, 1024, 768));
    grid->layoutSubviews();
    // 1024 / 256 gives four columns, so cells change place: index 4 moves from column 1 of row 1
    // to column 0. The loop below checks that the frames really followed.
    EXPECT_EQ(grid->columns(), 4);
    for (const auto& cell : grid->visibleCells()) EXPECT_EQ(cell->frame(), grid->thumbCellFrameForIndex(cell->tag()));
}

}  // namespace
