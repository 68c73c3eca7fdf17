// The native article view in a real window: its header, its text columns with a picture and a
// sidebar box on the first page, and a drag that turns to the second page (pictures of both pages
// are kept in the build folder). Needs Xvfb (run under xvfb-run).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/FileUtil.h"
#include "platform/Paths.h"
#include "platform/Url.h"
#include "screens/richtext/ZLRichTextImages.h"
#include "screens/richtext/ZelvoTextView.h"
#include "view_support.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include "fake_pointer.h"

namespace {

using platform::Color;
using platform::Rect;
using viewtest::Picture;

constexpr unsigned kInkRed = 0xff0000, kInkGreen = 0x00a000, kInkBlue = 0x0000ff, kInkBlack = 0x000000;

struct Delegate : ZelvoTextViewProtocol {
    std::vector<int64_t> totals, pages;
    void updateTotalPages(int64_t total) override { totals.push_back(total); }
    void currentPageChangedToPage(int64_t page) override { pages.push_back(page); }
};

struct RichTextWindow : viewtest::HostedWindowTest {
    RichTextWindow() : HostedWindowTest("native article", "rich-text-", Rect(0, 0, 600, 480)) {}
    platform::TemporaryHome home;

    static ZLTextStyle style(double size, Color color = Color::blackColor()) {
        ZLTextStyle s;
        s.font = "DejaVu Sans";
        s.fontSize = size;
        s.foregroundColor = color;
        return s;
    }
    // Where a view's rectangle lies in the window.
    static Rect inWindow(const platform::View& view) { return view.convertRectToView(view.bounds(), nullptr); }
};

TEST_F(RichTextWindow, ColumnsWithAPictureAndASidebarShowAndADragTurnsToPageTwo) {
    // The picture: a red PNG in the app's caches, named by a file URL.
    const std::string file = platform::Paths::cachesDirectory() + "/native-article-red.png";
    ASSERT_TRUE(platform::writeFileAtomically(file, viewtest::solidImage(60, 40, kInkRed).data()));
    const std::string pictureUrl = platform::Url::fileUrlWithPath(file).absoluteString();

    ZLAttributedString body("The article begins here with a first sentence. ", style(15));
    const std::size_t pictureAt = body.length();
    body.appendPlaceholder({120, 80, 0}, style(15));
    body.append("Text under the picture goes on. ", style(15));
    const std::size_t boxAt = body.length();
    body.appendPlaceholder({200, 110, 0}, style(15));
    for (int i = 0; i < 70; ++i)
        body.append("Sentence " + std::to_string(i) + " of the body fills the columns of both pages. ", style(15));
    ZLSidebarRecord sidebar{200, 110, "Sidebar1", Color::rgba(0, 0.63, 0), boxAt,
                            ZLAttributedString("Boxed words in blue", style(14, Color::rgba(0, 0, 1)))};

    Delegate delegate;
    auto view = add(std::make_shared<ZelvoTextView>(Rect(0, 0, 600, 480)));
    view->setBackgroundColor(Color::whiteColor());
    view->numberOfColumnsInPortrait = 2;
    view->categoryTitle = "World";
    view->themeColor = Color::rgba(0.8, 0.1, 0.1);
    view->articleTitle = ZLAttributedString("Native columns", style(20));
    view->authorName = "Ann Lee";
    view->publicationDateString = "1 May 2024";
    view->textViewDelegate = &delegate;
    view->setAttString(body, {{120, 80, pictureUrl, pictureAt}}, {sidebar});
    view->buildFrames();

    ASSERT_EQ(delegate.totals.size(), 1u);
    ASSERT_GE(delegate.totals[0], 2) << "the body fills two pages";
    const auto& columns = view->columnViews();
    ASSERT_GE(columns.size(), 3u);
    ASSERT_EQ(columns[0]->imageViews().size(), 1u) << "the picture's place is in the first column";
    ASSERT_EQ(columns[0]->sidebarViews().size(), 1u) << "so is the sidebar's";
    ASSERT_TRUE(viewtest::spinUntil([&] { return columns[0]->imageViews()[0]->image().has_value(); }, 10))
        << "the picture did not load";

    Picture first = picture("page1");
    // Both columns of the first page show text.
    for (int i = 0; i < 2; ++i) {
        const Rect c = inWindow(*columns[i]);
        EXPECT_GT(first.count(Rect(c.origin.x, c.origin.y, c.size.width, std::min(c.size.height, 400.0)), kInkBlack, 80), 200)
            << "column " << i;
    }
    // The picture, fitted into its box.
    const Rect photo = inWindow(*columns[0]->imageViews()[0]);
    EXPECT_GT(first.count(photo.insetBy(4, 4), kInkRed, 40), int(photo.size.width * photo.size.height / 3));
    // The sidebar box: its green frame and its blue words.
    const Rect box = inWindow(*columns[0]->sidebarViews()[0]);
    EXPECT_GT(first.count(Rect(box.origin.x, box.origin.y, box.size.width, 1), kInkGreen, 60), int(box.size.width * 0.8));
    EXPECT_GT(first.count(Rect(box.origin.x, box.origin.y, 1, box.size.height), kInkGreen, 60), int(box.size.height * 0.8));
    EXPECT_GT(first.count(box.insetBy(10, 10), kInkBlue, 90), 20);
    // The category box in the theme colour at the top left.
    EXPECT_GT(first.count(Rect(10, 20, 12, 12), 0xcc1a1a, 30), 100);

    // A drag up turns to the second page (the pointer where the server has one, else the drag itself).
    viewtest::FakePointer pointer;
    host->sync();
    GtkWidget* widget = host->widgetForView(view.get());
    int x = 0, y = 0;
    if (pointer.usable() && widget && pointer.screenPoint(widget, {300, 420}, x, y)) {
        pointer.moveTo(x, y);
        pointer.press(true);
        for (int step = 1; step <= 6; ++step) pointer.moveTo(x, y - 55 * step);
        pointer.press(false);
    } else {
        view->simulateDrag({0, 330});
    }
    ASSERT_TRUE(viewtest::spinUntil([&] { return view->contentOffset().y == 480; }, 10)) << "the drag did not turn the page";
    EXPECT_EQ(delegate.pages, std::vector<int64_t>{1});

    Picture second = picture("page2");
    const Rect third = inWindow(*columns[2]);
    EXPECT_EQ(third.origin.y, 20) << "the second page's first column at the top margin";
    EXPECT_GT(second.count(Rect(third.origin.x, third.origin.y, third.size.width, 200), kInkBlack, 80), 200);
    EXPECT_EQ(second.count(Rect(10, 20, 12, 12), 0xcc1a1a, 30), 0) << "the header scrolled away";

    // A wheel notch turns a whole page back; a touchpad's small steps turn it once they add up to one.
    ASSERT_TRUE(viewtest::untilShown(*host));
    EXPECT_TRUE(host->input().scroll({300, 300}, 0, -40, false));
    EXPECT_EQ(view->contentOffset().y, 0);
    EXPECT_EQ(delegate.pages, (std::vector<int64_t>{1, 0}));
    EXPECT_TRUE(host->input().scroll({300, 300}, 0, 25, false));
    EXPECT_EQ(view->contentOffset().y, 0);
    EXPECT_TRUE(host->input().scroll({300, 300}, 0, 25, false));
    EXPECT_EQ(view->contentOffset().y, 480);
    EXPECT_EQ(delegate.pages, (std::vector<int64_t>{1, 0, 1}));
}

}  // namespace
