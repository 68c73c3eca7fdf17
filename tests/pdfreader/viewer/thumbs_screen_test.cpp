// The thumbnails screen: cell sizes by device, the bookmarked filter, taps that send the page,
// long presses that toggle bookmarks, and the title.

#include <vector>

#include "pdfreader/ThumbsViewController.h"
#include "viewer_fixture.h"

using platform::Rect;
using platform::Size;

namespace {

class ThumbsScreenTest : public readertest::ReaderFixture, public ThumbsViewControllerDelegate {
protected:
    void thumbsViewControllerGotoPage(ThumbsViewController&, int page) override { pages.push_back(page); }
    void dismissThumbsViewController(ThumbsViewController&) override { ++dismissed; }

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
    void switchTo(long segment) {
        auto& control = screen->mainToolbar()->showControl();
        control.setSelectedSegmentIndex(segment);
        control.sendActionsForControlEvents(platform::ControlEventValueChanged);
    }
    ThumbsPageThumb& cellOfIndex(long index) {
        for (const auto& cell : screen->thumbsView()->visibleCells())
            if (cell->tag() == index) return static_cast<ThumbsPageThumb&>(*cell);
        throw std::runtime_error("no cell");
    }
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
        EXPECT_EQ(screen->thumbsView()->contentInset().top, tablet ? 0 : 44);
        EXPECT_EQ(screen->mainToolbar()->titleLabel() != nullptr, tablet);
        screen->setDelegate(nullptr);
    }
}

TEST_F(ThumbsScreenTest, BookmarkedModeListsMarkedPagesAndTapsSendThePageNotTheIndex) {
    useDevice(platform::DeviceKind::Tablet);
    auto doc = documentWithPages(40);
    doc->bookmarks() = {12, 30};
    screenFor(doc, {768, 1024});
    switchTo(ThumbsMainToolbar::kBookmarkedSegment);
    EXPECT_EQ(screen->bookmarked(), (std::vector<int>{12, 30}));
    EXPECT_EQ(screen->thumbsView()->thumbCount(), 2u);
    EXPECT_FALSE(cellOfIndex(0).bookMark().isHidden());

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

    screen->thumbsViewDidPressThumbWithIndex(*screen->thumbsView(), 4);
    EXPECT_EQ(document->bookmarks().count(5), 1u);
    EXPECT_FALSE(cellOfIndex(4).bookMark().isHidden());
    screen->thumbsViewDidPressThumbWithIndex(*screen->thumbsView(), 6);
    screen->thumbsViewDidPressThumbWithIndex(*screen->thumbsView(), 6);  // on and off again
    EXPECT_EQ(document->bookmarks().count(7), 0u);
    EXPECT_TRUE(cellOfIndex(6).bookMark().isHidden());

    switchTo(ThumbsMainToolbar::kBookmarkedSegment);
    EXPECT_EQ(screen->bookmarked(), std::vector<int>{5});
    EXPECT_EQ(screen->thumbsView()->insetContentOffset().y, 0);
}

TEST_F(ThumbsScreenTest, TheTitleIsTheDisplayTitleOrTheStoredNameAfterTheMarker) {
    useDevice(platform::DeviceKind::Tablet);
    screenFor(documentWithPages(3), {768, 1024}, "Yearly review");
    EXPECT_EQ(screen->mainToolbar()->titleLabel()->text(), "Yearly review");
    screen->setDelegate(nullptr);
    screenFor(documentWithPages(3), {768, 1024});
    EXPECT_EQ(screen->mainToolbar()->titleLabel()->text(), "Annual Report");
    EXPECT_TRUE(screen->mainToolbar()->doneButton().simulateTap());
    EXPECT_EQ(dismissed, 1);
}

}  // namespace
