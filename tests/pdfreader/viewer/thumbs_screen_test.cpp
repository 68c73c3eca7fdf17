// The thumbnails screen: cell sizes by device, the bookmarked filter, taps that send the page,
// long presses that toggle bookmarks, and the title.

#include <vector>

#include "pdfreader/ThumbsViewController.h"
#include "platform/ui/OutsideOpener.h"
#include "viewer_fixture.h"

using platform::Rect;
using platform::Size;

namespace {

// The test object is the screen's own delegate, so page requests and dismissals land in `pages`
// and `dismissed`. Both keep growing while one test builds several screens, and start empty in the
// next test, because GoogleTest makes a new object for each.
class ThumbsScreenTest : public readertest::ReaderFixture, public ThumbsViewControllerDelegate {
protected:
    void thumbsViewControllerGotoPage(ThumbsViewController&, int page) override { pages.push_back(page); }
    void dismissThumbsViewController(ThumbsViewController&) override { ++dismissed; }

    // Runs the screen's life cycle by hand, with no window. The delegate, title and frame are set
    // before viewDidLoad, so the bar and grid are built from them. A second call in one test
    // replaces `screen` and `document`, which is why callers clear the old screen's delegate
    // first. `document` is kept so that a test can look at its bookmarks after the screen has
    // changed them.
    std::shared_ptr<ThumbsViewController> screenFor(std::shared_ptr<ReaderDocument> doc, Size viewSize,
                                                    const std::string& title = {}) {
        document = std::move(doc);
        screen = ThumbsViewController::initWithReaderDocument(document);
        screen->setDelegate(this);
        screen->setDisplayTitle(title);
        screen->view().setFrame(Rect(0, 0, viewSize.width, viewSize.height));
        screen->viewDidLoad();
        screen->viewWillAppear(false);
        return screen;
    }
    // Setting the index is followed by the value-changed event sent by hand, so the mode changes
    // along the route from control to toolbar to screen and not through a direct call on the
    // screen.
    void switchTo(long segment) {
        auto& control = screen->mainToolbar()->showControl();
        control.setSelectedSegmentIndex(segment);
        control.sendActionsForControlEvents(platform::ControlEventValueChanged);
    }
    // Finds a cell by its tag, which holds the index in the list now shown, not the page number.
    // Only visible cells are searched, so an index scrolled out of view throws and fails the test.
    // Fetch the cell again after a mode change instead of keeping the reference, since the grid
    // owns its cells.
    ThumbsPageThumb& cellOfIndex(long index) {
        for (const auto& cell : screen->thumbsView()->visibleCells())
            if (cell->tag() == index) return static_cast<ThumbsPageThumb&>(*cell);
        throw std::runtime_error("no cell");
    }
    // The screen lets go of its delegate and is released before the base class drains the loop and
    // releases the process state, so that work still queued cannot call back into this object.
    void TearDown() override {
        if (screen) screen->setDelegate(nullptr);
        screen.reset();
        ReaderFixture::TearDown();
    }

    std::shared_ptr<ReaderDocument> document;
    std::shared_ptr<ThumbsViewController> screen;
    std::vector<int> pages;
    int dismissed = 0;
};

// The cell side is the view width divided by the columns: 768 / 3 = 256, 320 / 2 = 160 and 375 / 3
// = 125. The picture inside may be 16 points smaller each way, which gives 240, 144 and 109.
TEST_F(ThumbsScreenTest, CellSizesFollowTheDevice) {
    struct Case {
        platform::DeviceKind kind;
        Size view;
        double cell, thumb;
        long columns;
    };
    for (const Case& c : {Case{platform::DeviceKind::Tablet, {768, 1024}, 256, 240, 3},
                          Case{platform::DeviceKind::Phone, {320, 568}, 160, 144, 2},
                          Case{platform::DeviceKind::Phone, {375, 667}, 125, 109, 3}}) {
        SCOPED_TRACE(c.view.width);
        useDevice(c.kind, c.view);
        screenFor(documentWithPages(30), c.view);
        EXPECT_EQ(screen->thumbsView()->thumbSize(), (Size{c.cell, c.cell}));
        EXPECT_EQ(screen->thumbsView()->columns(), c.columns);
        EXPECT_EQ(cellOfIndex(0).maximumContentSize(), (Size{c.thumb, c.thumb}));
        EXPECT_EQ(cellOfIndex(0).textLabel().text(), "1");
        const bool tablet = c.kind == platform::DeviceKind::Tablet;
        // On a phone the grid's content starts 44 points down, while on a tablet it needs no
        // inset. The title label exists on the tablet alone.
        EXPECT_EQ(screen->thumbsView()->contentInset().top, tablet ? 0 : 44);
        EXPECT_EQ(screen->mainToolbar()->titleLabel() != nullptr, tablet);
        // The next round replaces this screen, so it must stop reporting to the fixture first.
        screen->setDelegate(nullptr);
    }
}

TEST_F(ThumbsScreenTest, BookmarkedModeListsMarkedPagesAndTapsSendThePageNotTheIndex) {
    useDevice(platform::DeviceKind::Tablet);
    auto doc = documentWithPages(40);
    // Bookmarks hold page numbers counted from 1, while the grid's indexes count from 0.
    doc->bookmarks() = {12, 30};
    screenFor(doc, {768, 1024});
    switchTo(ThumbsMainToolbar::kBookmarkedSegment);
    EXPECT_EQ(screen->bookmarked(), (std::vector<int>{12, 30}));
    EXPECT_EQ(screen->thumbsView()->thumbCount(), 2u);
    EXPECT_FALSE(cellOfIndex(0).bookMark().isHidden());

    // Calls the grid's delegate method directly. In the bookmarked list index 0 stands for page
    // 12; an index taken for a page position would have sent page 1. The same tap also dismisses
    // the screen.
    screen->thumbsViewDidSelectThumbWithIndex(*screen->thumbsView(), 0);
    EXPECT_EQ(pages, std::vector<int>{12});
    EXPECT_EQ(dismissed, 1);
}

TEST_F(ThumbsScreenTest, ALongPressTogglesTheBookmarkAndTheListIsRebuiltFromTheTop) {
    useDevice(platform::DeviceKind::Tablet);
    screenFor(documentWithPages(40), {768, 1024});
    switchTo(ThumbsMainToolbar::kBookmarkedSegment);
    EXPECT_EQ(screen->thumbsView()->thumbCount(), 0u) << "no bookmarks: an empty grid";
    switchTo(ThumbsMainToolbar::kAllPagesSegment);
    EXPECT_EQ(screen->thumbsView()->thumbCount(), 40u);

    // With all pages shown, index 4 is page 5, so 5 is the number that must turn up in the
    // bookmarks. The cell's mark has to appear at once, without a change of mode.
    screen->thumbsViewDidPressThumbWithIndex(*screen->thumbsView(), 4);
    EXPECT_EQ(document->bookmarks().count(5), 1u);
    EXPECT_FALSE(cellOfIndex(4).bookMark().isHidden());
    screen->thumbsViewDidPressThumbWithIndex(*screen->thumbsView(), 6);
    screen->thumbsViewDidPressThumbWithIndex(*screen->thumbsView(), 6);  // on and off again
    EXPECT_EQ(document->bookmarks().count(7), 0u);
    EXPECT_TRUE(cellOfIndex(6).bookMark().isHidden());

    // Page 5 is the one bookmark left, since page 7 was marked and unmarked. The list is gathered
    // anew on the switch, and the grid stands at its top.
    switchTo(ThumbsMainToolbar::kBookmarkedSegment);
    EXPECT_EQ(screen->bookmarked(), std::vector<int>{5});
    EXPECT_EQ(screen->thumbsView()->insetContentOffset().y, 0);
}

TEST_F(ThumbsScreenTest, TheTitleIsTheDisplayTitleOrTheStoredNameAfterTheMarker) {
    useDevice(platform::DeviceKind::Tablet);
    screenFor(documentWithPages(3), {768, 1024}, "Yearly review");
    EXPECT_EQ(screen->mainToolbar()->titleLabel()->text(), "Yearly review");
    // The first screen is about to be replaced; `dismissed` below must count the second screen's
    // Done button alone.
    screen->setDelegate(nullptr);
    // With an empty display title the bar falls back on the file name: the fixture's "…_@$#_Annual
    // Report.pdf" loses everything up to the marker, and its extension.
    screenFor(documentWithPages(3), {768, 1024});
    EXPECT_EQ(screen->mainToolbar()->titleLabel()->text(), "Annual Report");
    EXPECT_TRUE(screen->mainToolbar()->doneButton().simulateTap());
    EXPECT_EQ(dismissed, 1);
}

}  // namespace

namespace {

class ThumbsOutlineTest : public ThumbsScreenTest {
protected:
    // A document of six pages with an outline: two chapters, the first with a section, and a
    // web address.
    std::shared_ptr<ReaderDocument> documentWithOutline() {
        // The name has the same shape as the fixture's: 32 characters, the marker, then the
        // readable name.
        const std::string path = ReaderDocument::documentsPath() + "/0123456789abcdef0123456789abcdef_@$#_Outlined.pdf";
        // Each entry gives its title, page and level. The web entry has page 0 and carries a URI
        // action in place of a target page.
        EXPECT_TRUE(zvtest::writeFixturePDF(path, std::vector<zvtest::FixturePage>(6),
                                            {{"Chapter one", 2, 0},
                                             {"Section", 3, 1},
                                             {"Chapter two", 5, 0},
                                             {"Website", 0, 0, "/A << /S /URI /URI (https://example.org/more) >>"}}));
        return ReaderDocument::withDocumentFilePath(path, std::nullopt);
    }
    // Row numbers count through the flattened outline, in the single section 0. A missing row
    // throws, so a test never goes on with an empty cell.
    ThumbsOutlineCell& rowCell(long row) {
        auto cell = screen->outlineView()->cellForRowAtIndexPath({0, row});
        if (!cell) throw std::runtime_error("no row");
        return static_cast<ThumbsOutlineCell&>(*cell);
    }
};

TEST_F(ThumbsOutlineTest, TheOutlineSegmentIsThereOnlyForADocumentWithAnOutline) {
    useDevice(platform::DeviceKind::Tablet);
    screenFor(documentWithPages(3), {768, 1024});
    EXPECT_EQ(screen->mainToolbar()->showControl().numberOfSegments(), 2u);
    EXPECT_FALSE(screen->outline().has_value());
    EXPECT_EQ(screen->outlineView(), nullptr);
    // Asking for the third segment of a bar that has none changes nothing.
    switchTo(ThumbsMainToolbar::kOutlineSegment);
    EXPECT_FALSE(screen->showOutline());
    EXPECT_FALSE(screen->thumbsView()->isHidden());
    screen->setDelegate(nullptr);

    screenFor(documentWithOutline(), {768, 1024});
    auto& control = screen->mainToolbar()->showControl();
    EXPECT_EQ(control.numberOfSegments(), 3u);
    // Three segments of 39 points make 117, and the control ends 8 points before the right edge:
    // 643 + 117 = 760 of 768.
    EXPECT_EQ(control.frame(), Rect(768 - 117 - 8, 8, 117, 30));
    ASSERT_NE(screen->outlineView(), nullptr);
    EXPECT_TRUE(screen->outlineView()->isHidden());
}

TEST_F(ThumbsOutlineTest, EntriesAreIndentedByLevelAndATapGoesToThePage) {
    useDevice(platform::DeviceKind::Tablet);
    // The recording opener must be in place before the web entry is tapped; it notes the address
    // so the test can read it back.
    platform::Application::shared().setOutsideOpener(std::make_shared<platform::RecordingOutsideOpener>());
    screenFor(documentWithOutline(), {768, 1024});
    switchTo(ThumbsMainToolbar::kOutlineSegment);
    EXPECT_TRUE(screen->showOutline());
    EXPECT_TRUE(screen->thumbsView()->isHidden());
    EXPECT_FALSE(screen->outlineView()->isHidden());
    ASSERT_EQ(screen->outlineView()->numberOfRows(), 4);
    // Titles start at 16 points and move 20 further per level, so the section at level 1 starts at
    // 36. An entry without a page shows an empty page label.
    const struct {
        const char* title;
        const char* page;
        double x;
    } rows[] = {{"Chapter one", "2", 16}, {"Section", "3", 36}, {"Chapter two", "5", 16}, {"Website", "", 16}};
    for (long row = 0; row < 4; ++row) {
        EXPECT_EQ(rowCell(row).titleLabel().text(), rows[row].title);
        EXPECT_EQ(rowCell(row).pageLabel().text(), rows[row].page);
        EXPECT_EQ(rowCell(row).titleLabel().frame().minX(), rows[row].x) << row;
    }

    // A web entry opens outside and leaves the screen up.
    EXPECT_TRUE(rowCell(3).button().simulateTap());
    // The cast holds because this test installed the recording opener itself.
    auto* opener = static_cast<platform::RecordingOutsideOpener*>(platform::Application::shared().outsideOpener());
    EXPECT_EQ(opener->opened(), std::vector<std::string>{"https://example.org/more"});
    EXPECT_EQ(dismissed, 0);
    EXPECT_TRUE(rowCell(1).button().simulateTap());
    EXPECT_EQ(pages, std::vector<int>{3});
    EXPECT_EQ(dismissed, 1);

    // Back to the grid: the list goes away.
    switchTo(ThumbsMainToolbar::kAllPagesSegment);
    EXPECT_FALSE(screen->thumbsView()->isHidden());
    EXPECT_TRUE(screen->outlineView()->isHidden());
}

}  // namespace
