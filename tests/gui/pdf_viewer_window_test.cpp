// The PDF viewer in a real window: page 1 is drawn, a pointer drag over the page and a click in
// the right strip turn the page, the thumbnails screen shows the pages and a long press bookmarks one, Done goes back.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "GtkWindowHost.h"
#include "TouchInput.h"
#include "pdfreader/ReaderDocument.h"
#include "pdfreader/ReaderViewController.h"
#include "platform/DispatchQueue.h"
#include "platform/Paths.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/PDFFixtures.h"
#include "pdf_viewer_window_support.h"

namespace {

using platform::Color;
using platform::Rect;
using viewtest::Picture;

constexpr double kWidth = viewtest::PdfViewerWindowTest::kWidth, kHeight = viewtest::PdfViewerWindowTest::kHeight;

bool isDarkInk(unsigned c) { return ((c >> 16) & 0xff) < 80 && ((c >> 8) & 0xff) < 80 && (c & 0xff) < 80; }
bool isLight(unsigned c) { return ((c >> 16) & 0xff) > 200 && ((c >> 8) & 0xff) > 200 && (c & 0xff) > 200; }

struct PdfViewerWindow : viewtest::PdfViewerWindowTest {
    PdfViewerWindow() : PdfViewerWindowTest("pdf viewer", "pdf-viewer-") {}
};

TEST_F(PdfViewerWindow, PagesShowTurnByTapAndDragAndThumbnailsBookmarkUntilDone) {
    // Page 1 black on its left half, page 2 on its right half, page 3 on its top half.
    std::vector<zvtest::FixturePage> pages(3);
    pages[0].blackBoxes = {Rect(0, 0, 306, 792)};
    pages[1].blackBoxes = {Rect(306, 0, 306, 792)};
    pages[2].blackBoxes = {Rect(0, 0, 612, 396)};
    const std::string path = home.path() + "/report.pdf";
    ASSERT_TRUE(zvtest::writeFixturePDF(path, pages));
    auto document = ReaderDocument::withDocumentFilePath(path, std::nullopt);
    ASSERT_NE(document, nullptr);
    viewer = ReaderViewController::initWithReaderDocument(document);
    nav->pushViewController(viewer, false);

    ASSERT_TRUE(pageDrawn(1));
    viewtest::spinFor(0.2);
    // The page fits the width: 312 × 404 in the middle of the screen, under the bars.
    Picture p = picture("page1");
    EXPECT_TRUE(isDarkInk(p.at(80, 240))) << std::hex << p.at(80, 240);
    EXPECT_TRUE(isLight(p.at(240, 240))) << std::hex << p.at(240, 240);

    // A pointer drag to the left over the page turns to page 2: the page fits its view, so the
    // drag is the pager's. It starts in the right strip, so the bars stay.
    drag({kWidth - 20, 240}, {90, 240});
    ASSERT_TRUE(pageDrawn(2));
    viewtest::spinFor(0.2);
    p = picture("page2");
    EXPECT_TRUE(isLight(p.at(80, 240))) << std::hex << p.at(80, 240);
    EXPECT_TRUE(isDarkInk(p.at(240, 240))) << std::hex << p.at(240, 240);

    // A click in the right strip turns to page 3, a drag to the right back to page 2.
    click({kWidth - 10, 240});
    ASSERT_TRUE(pageDrawn(3));
    drag({20, 240}, {230, 240});
    ASSERT_TRUE(pageDrawn(2));

    // Thumbnails: the screen shows over the viewer; a long press bookmarks a page and a click on a
    // thumbnail goes to it.
    const Rect thumbs = viewer->mainToolbar()->thumbsButton().convertRectToView(
        viewer->mainToolbar()->thumbsButton().bounds(), nullptr);
    click(thumbs.center());
    ASSERT_TRUE(viewtest::spinUntil([&] { return dynamic_cast<ThumbsViewController*>(nav->presentedViewController()); }, 5));
    auto* screen = dynamic_cast<ThumbsViewController*>(nav->presentedViewController());
    ASSERT_TRUE(viewtest::spinUntil(
        [&] {
            for (const auto& view : screen->thumbsView()->subviews())
                if (auto* cell = dynamic_cast<ThumbsPageThumb*>(view.get()); cell && cell->imageView()->image())
                    return true;
            return false;
        },
        10))
        << "a thumbnail picture shows";
    viewtest::spinFor(0.2);
    EXPECT_GT(picture("thumbs").count(Rect(0, 44, kWidth, kHeight - 44), 0x000000, 60), 200) << "pages drawn";

    // The grid reuses its cells in any order: page 1's is the one at the top left.
    ThumbsPageThumb* first = nullptr;
    for (const auto& view : screen->thumbsView()->subviews()) {
        auto* cell = dynamic_cast<ThumbsPageThumb*>(view.get());
        if (!cell || cell->isHidden()) continue;
        const auto at = cell->frame().origin;
        if (!first || at.y < first->frame().origin.y || (at.y == first->frame().origin.y && at.x < first->frame().origin.x))
            first = cell;
    }
    ASSERT_NE(first, nullptr);
    const auto cellCenter = first->convertRectToView(first->bounds(), nullptr).center();
    host->input().pointerDown(cellCenter, clock);
    host->input().longPress(cellCenter);
    host->input().pointerUp(cellCenter, clock + 0.8);
    clock += 1;
    EXPECT_EQ(document->bookmarks(), std::set<int>{1});
    click(cellCenter);
    ASSERT_TRUE(viewtest::spinUntil([&] { return nav->presentedViewController() == nullptr; }, 5));
    ASSERT_TRUE(pageDrawn(1));
    EXPECT_EQ(viewer->mainToolbar()->markButton().tag(), 1);

    // Done goes back to the screen below.
    const Rect done = viewer->mainToolbar()->doneButton().convertRectToView(
        viewer->mainToolbar()->doneButton().bounds(), nullptr);
    click(done.center());
    ASSERT_TRUE(viewtest::spinUntil([&] { return nav->topViewController() == root.get(); }, 5));
    EXPECT_EQ(ReaderDocument::withDocumentFilePath(path, std::nullopt)->bookmarks(), std::set<int>{1});
}

}  // namespace
