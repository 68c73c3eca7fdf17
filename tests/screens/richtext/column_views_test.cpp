// The column view with its pictures and sidebar boxes, the sidebar box, the square grid and the
// two small drawn views, read from their views and their pixels.

#include <gtest/gtest.h>

#include "media/media_images.h"
#include "platform/net/LocalServers.h"
#include "richtext_support.h"
#include "support/ProcessState.h"

#include "screens/richtext/CTColumnView.h"
#include "screens/richtext/CustomLodingView.h"
#include "screens/richtext/SideBarTextView.h"
#include "screens/richtext/ZLRichTextImages.h"
#include "screens/richtext/ZLSquareBoxDesignView.h"
#include "screens/richtext/ZVGradientView.h"

namespace {

using platform::Color;
using platform::Rect;
using richtexttest::bodyStyle;
using richtexttest::Pixels;

// Fixture for columns that fetch pictures: a hand-driven main loop and a temporary home for each
// test, and a local server for a test that calls serve(). A test whose pictures come from file
// URLs runs without one.
class ColumnViewTest : public ::testing::Test {
protected:
    // This call is the one place that fills `loop` and `home`, so waitForPictures() may follow
    // `loop` only after SetUp has run.
    void SetUp() override { zvtest::resetProcessState(loop, home); }
    // The server goes before the process state is released. Left to the members' own destructors
    // it would go later, when the test object itself is destroyed.
    void TearDown() override {
        server.reset();
        zvtest::releaseProcessState();
    }
    // Must run before a test asks for server->url(), as `server` is null until then. The missing
    // picture is an explicit 404, so the failure comes from an answer and not from a refused
    // connection.
    void serve() {
        server = std::make_unique<nettest::HttpServer>([](httplib::Server& s, nettest::HttpServer&) {
            s.Get("/photo.png", [](const httplib::Request&, httplib::Response& res) {
                res.set_content(mediatest::pngOfSize(40, 20, 0x00ff00ff), "image/png");
            });
            s.Get("/missing.png", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        });
    }
    // Drives the loop until the picture queue has nothing pending, and fails after the limit of
    // 10. A failed ASSERT in a helper leaves just the helper, so the calling test would go on with
    // unfinished pictures.
    void waitForPictures() {
        ASSERT_TRUE(loop->runUntil([] { return ZLRichTextImageQueue().pendingCount() == 0; }, 10));
    }
    // A column of `text` filling the column view.
    static std::shared_ptr<CTColumnView> column(const Rect& frame, const ZLAttributedString& text) {
        auto view = std::make_shared<CTColumnView>(frame);
        // The text takes the size of `frame` but starts at (0, 0): it is laid out in the view's
        // own coordinates, wherever the view itself lies.
        view->setCTFrame(ZLTextFrame::create(text, 0, Rect(0, 0, frame.size.width, frame.size.height)));
        return view;
    }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    std::unique_ptr<nettest::HttpServer> server;
};

// Entries count y upward from the bottom, views count it downward from the top, so y becomes
// height − y − entry height: 400 − 20 − 50 = 330. Unreadable text acts as an empty rectangle at
// zero, which the same sum puts at y = 400.
TEST(CTColumnViewGeometryTest, EntryRectanglesAreMeasuredFromTheColumnsBottom) {
    const struct {
        const char* text;
        double height;
        Rect expected;
    } cases[] = {
        {"{{10, 20}, {100, 50}}", 400, Rect(10, 330, 100, 50)},
        {"{{0, 0}, {300, 300}}", 300, Rect(0, 0, 300, 300)},
        {"{{5.5, 10}, {20, 30}}", 100, Rect(5.5, 60, 20, 30)},
        {"not a rectangle", 400, Rect(0, 400, 0, 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(CTColumnView::viewRectForEntryRect(c.text, c.height), c.expected) << c.text;
}

TEST_F(ColumnViewTest, ItemViewsAreMadeOncePerSettingReplacedAndMovedWithTheHeight) {
    auto view = column(Rect(0, 0, 200, 400), richtexttest::sentences(5));
    view->setImages({{"file:///nowhere/a.png", "{{10, 20}, {100, 50}}"}, {"file:///nowhere/b.png", "{{0, 300}, {50, 50}}"}});
    view->setSidebars({{"{{0, 100}, {200, 100}}", ZLAttributedString("Box", bodyStyle()), Color::rgba(0, 0, 1)}});
    // The item views are there once the setters return, before the test has asked for a drawing.
    // ASSERT is used because the lines below index both lists.
    ASSERT_EQ(view->imageViews().size(), 2u);
    ASSERT_EQ(view->sidebarViews().size(), 1u);
    EXPECT_EQ(view->subviews().size(), 3u);
    EXPECT_EQ(view->imageViews()[0]->frame(), Rect(10, 330, 100, 50));
    EXPECT_EQ(view->imageViews()[0]->contentMode(), platform::ContentMode::ScaleAspectFit);
    // Flipped in a column of 400: 400 − 100 − 100 = 200.
    EXPECT_EQ(view->sidebarViews()[0]->frame(), Rect(0, 200, 200, 100));
    EXPECT_EQ(view->sidebarViews()[0]->rectColor(), Color::rgba(0, 0, 1));

    // Drawing again adds nothing.
    for (int i = 0; i < 3; ++i) {
        view->setNeedsDrawing();
        ASSERT_TRUE(view->drawing());
    }
    // Three passes, three draws: the setters above did not draw by themselves, and each mark leads
    // to one new drawing.
    EXPECT_EQ(view->drawCount(), 3);
    EXPECT_EQ(view->subviews().size(), 3u);

    // New images replace the old ones; the sidebar stays.
    auto replaced = view->imageViews()[0];
    view->setImages({{"file:///nowhere/c.png", "{{0, 0}, {10, 10}}"}});
    ASSERT_EQ(view->imageViews().size(), 1u);
    // The old view's handle was taken before the change. Leaving imageViews() is not enough: the
    // view must also leave the column, or the old picture would stay on screen under the new one.
    EXPECT_EQ(replaced->superview(), nullptr);
    EXPECT_EQ(view->subviews().size(), 2u);

    // A taller column moves its items: they keep their distance from the bottom edge.
    view->setFrame(Rect(0, 0, 200, 500));
    // Layout runs before the frames are read, so the test sees the items where the new height puts
    // them.
    view->layoutIfNeeded();
    // 500 − 0 − 10 = 490. The sidebar goes from 200 to 300, by the 100 points the column grew.
    EXPECT_EQ(view->imageViews()[0]->frame(), Rect(0, 490, 10, 10));
    EXPECT_EQ(view->sidebarViews()[0]->frame(), Rect(0, 300, 200, 100));
    // Empties the picture queue before TearDown releases the process state, so that no picture is
    // still under way then.
    waitForPictures();
}

TEST_F(ColumnViewTest, PicturesComeIntoTheirViewsAndAMissingOneLeavesItsViewEmpty) {
    serve();
    auto view = column(Rect(0, 0, 200, 300), richtexttest::sentences(8));
    view->setImages({{server->url("/photo.png"), "{{0, 200}, {100, 50}}"},
                     {server->url("/missing.png"), "{{0, 100}, {100, 50}}"},
                     {"file:///etc/passwd", "{{0, 0}, {100, 50}}"}});
    // The pictures end in three ways: a good answer, a 404 and a refused file. The failed ones
    // must leave the queue too, or this wait would run into its limit.
    waitForPictures();
    ASSERT_EQ(view->imageViews().size(), 3u);
    ASSERT_TRUE(view->imageViews()[0]->image());
    // The picture keeps its own 40 × 20 although its view is 100 × 50; fitting it in is left to
    // the view's content mode.
    EXPECT_EQ(view->imageViews()[0]->image()->size(), (platform::Size{40, 20}));
    EXPECT_FALSE(view->imageViews()[1]->image());
    EXPECT_FALSE(view->imageViews()[2]->image()) << "a file outside the app's folders is not read";
    const auto& drawing = view->drawing();
    ASSERT_TRUE(drawing && drawing->pixels());
    EXPECT_GT(Pixels{*drawing->pixels()}.count(0, 0, 200, 300, 0x000000), 100) << "the text is drawn all the same";
}

TEST_F(ColumnViewTest, AColumnDrawnIntoAnImageShowsItsTextAndAFramedSidebar) {
    auto view = column(Rect(0, 0, 200, 300), richtexttest::sentences(3));
    ZLAttributedString boxText("Boxed words in red", bodyStyle(14, Color::rgba(1, 0, 0)));
    view->setSidebars({{"{{20, 20}, {160, 100}}", boxText, Color::rgba(0, 0, 1)}});
    // Set before the drawing is asked for: 200 × 300 points become 400 × 600 pixels, and the
    // coordinates used with `column` count those pixels. The box is not given this scale, so its
    // drawing is measured at one pixel per point.
    view->setDrawingScale(2);

    const auto& drawing = view->drawing();
    ASSERT_TRUE(drawing && drawing->pixels());
    EXPECT_EQ(drawing->pixelSize(), (platform::Size{400, 600}));
    const Pixels column{*drawing->pixels()};
    EXPECT_GT(column.count(0, 0, 400, 60, 0x000000), 200) << "the first lines";
    EXPECT_EQ(column.inked(0, 590, 400, 10), 0) << "three sentences leave the bottom empty";
    // The last pixel of the 400 × 600, in the bottom right corner.
    EXPECT_EQ(column.alpha(399, 599), 0) << "a clear background";

    ASSERT_EQ(view->sidebarViews().size(), 1u);
    auto& box = *view->sidebarViews()[0];
    // 300 − 20 − 100 = 180, while x and the size stay as given.
    EXPECT_EQ(box.frame(), Rect(20, 180, 160, 100));
    EXPECT_EQ(box.backgroundColor(), Color::clearColor());
    const auto& boxDrawing = box.drawing();
    ASSERT_TRUE(boxDrawing && boxDrawing->pixels());
    const Pixels framed{*boxDrawing->pixels()};
    // The frame along every side, in its colour.
    EXPECT_EQ(framed.count(0, 0, 160, 1, 0x0000ff, 10), 160);
    // Row 99 and, below, column 159 are the last of 160 × 100, so the frame's line lies wholly
    // inside the box and is not cut at its edges.
    EXPECT_EQ(framed.count(0, 99, 160, 1, 0x0000ff, 10), 160);
    EXPECT_EQ(framed.count(0, 0, 1, 100, 0x0000ff, 10), 100);
    EXPECT_EQ(framed.count(159, 0, 1, 100, 0x0000ff, 10), 100);
    // The text 10 points inside: red ink there, nothing in the margin but the frame.
    EXPECT_GT(framed.count(10, 10, 140, 80, 0xff0000), 30);
    // Strips at the top, left and right between frame and text. They start 2 pixels in, to stay
    // clear of the frame, and end at pixel 9 or begin at 150, where the text's 140 points stop.
    EXPECT_EQ(framed.inked(2, 2, 156, 8) + framed.inked(2, 2, 8, 96) + framed.inked(150, 2, 8, 96), 0);
}

TEST(SquareBoxTest, TheGridFollowsTheSizeAndColoursOfItsSquares) {
    const Color theme = Color::rgba(0.8, 0.1, 0.1);
    const Color grey = Color::rgba(0.91, 0.91, 0.91, 1);
    const Color black = Color::blackColor();

    // 90 × 60 with 3 × 3: gaps of 3 (90 / 30 = 3, 60 / 30 = 2 raised to 3), squares of 28 × 18.
    const auto squares = ZLSquareBoxDesignView::squares({90, 60}, 3, 3, theme);
    ASSERT_EQ(squares.size(), 9u);
    // In reading order. Column plus row decides: 0 and 1 give the theme, 2 gives grey, 3 and 4
    // give black, so the colours run in diagonals from the top left.
    const Color colours[] = {theme, theme, grey, theme, grey, black, grey, black, black};
    for (int i = 0; i < 9; ++i) {
        // A step is a square and its gap: 28 + 3 = 31 across, 18 + 3 = 21 down. Square 5 is in
        // column 2 of row 1, at (62, 21).
        EXPECT_EQ(squares[i].rect, Rect((i % 3) * 31, (i / 3) * 21, 28, 18)) << i;
        EXPECT_EQ(squares[i].color, colours[i]) << i;
    }
    // Wider gaps for a larger view: 320 / 30 gives 10.
    EXPECT_EQ(ZLSquareBoxDesignView::squares({320, 320}, 3, 3, theme)[1].rect, Rect(110, 0, 100, 100));
    // Squares after the ninth stay black.
    const auto many = ZLSquareBoxDesignView::squares({200, 200}, 4, 4, theme);
    ASSERT_EQ(many.size(), 16u);
    // Index 8 is the ninth square, black in the 3 × 3 grid as well; the check goes on to index 15.
    for (std::size_t i = 8; i < many.size(); ++i) EXPECT_EQ(many[i].color, black) << i;
    // No columns or rows: nothing.
    for (auto [columns, rows] : {std::pair{0L, 3L}, {3L, 0L}, {-1L, -1L}})
        EXPECT_TRUE(ZLSquareBoxDesignView::squares({90, 60}, columns, rows, theme).empty()) << columns << "x" << rows;
}

TEST(SquareBoxTest, TheViewDrawsItsGridOnWhite) {
    auto view = std::make_shared<ZLSquareBoxDesignView>(Rect(0, 0, 90, 60), Color::rgba(1, 0, 0));
    // The constructor was given no counts: 3 × 3 is what the view starts with, so its squares are
    // the 28 × 18 ones of the test above.
    EXPECT_EQ(view->numberOfColumns(), 3);
    EXPECT_EQ(view->numberOfRows(), 3);
    const auto& drawing = view->drawing();
    ASSERT_TRUE(drawing && drawing->pixels());
    const Pixels p{*drawing->pixels()};
    EXPECT_EQ(p.count(0, 0, 28, 18, 0xff0000, 5), 28 * 18);    // top left: the theme
    // The last square starts at two steps each way: 2 × 31 = 62 and 2 × 21 = 42.
    EXPECT_EQ(p.count(62, 42, 28, 18, 0x000000, 5), 28 * 18);  // bottom right: black
    EXPECT_EQ(p.count(28, 0, 3, 60, 0xffffff, 5), 3 * 60);     // a gap: white

    // The setter alone must make the old drawing stale, as the test does not call
    // setNeedsDrawing(). With no columns there are no squares, but the white ground is still
    // drawn.
    view->setNumberOfColumns(0);
    const auto& blank = view->drawing();
    ASSERT_TRUE(blank && blank->pixels());
    EXPECT_EQ(Pixels{*blank->pixels()}.count(0, 0, 90, 60, 0xffffff, 5), 90 * 60);
}

TEST(SmallViewsTest, TheGradientFadesToTheMiddleAndStops) {
    auto view = std::make_shared<ZVGradientView>(Rect(0, 0, 10, 100));
    const auto& drawing = view->drawing();
    ASSERT_TRUE(drawing && drawing->pixels());
    const Pixels p{*drawing->pixels()};
    // About 89 of 255 at the top row and about 15 at row 49, the last of the upper half.
    EXPECT_NEAR(p.alpha(5, 0), 0.35 * 255, 3);
    EXPECT_NEAR(p.alpha(5, 49), 0.06 * 255, 3);
    EXPECT_GT(p.alpha(5, 10), p.alpha(5, 40));
    // Below the middle the view is wholly clear: the 0.06 reached there is not carried on
    // downward.
    EXPECT_EQ(p.alpha(5, 60), 0);
    EXPECT_EQ(p.alpha(5, 99), 0);
}

TEST(SmallViewsTest, TheLoadingBadgeIsARoundedSquareWithASpinningWheel) {
    auto badge = std::make_shared<CustomLodingView>(Rect(100, 50, 300, 300));
    // The origin is kept, but the 300 × 300 asked for is not: the badge has a fixed side of 32.
    EXPECT_EQ(badge->frame(), Rect(100, 50, 32, 32));
    EXPECT_DOUBLE_EQ(badge->alpha(), 0.6);
    EXPECT_FALSE(badge->isOpaque());
    EXPECT_DOUBLE_EQ(badge->cornerRadius(), 8);
    EXPECT_DOUBLE_EQ(badge->borderWidth(), 1);
    EXPECT_EQ(badge->borderColor(), Color::grayColor());
    ASSERT_TRUE(badge->activityIndicator());
    // Centred: (32 − 20) / 2 = 6 on each side.
    EXPECT_EQ(badge->activityIndicator()->frame(), Rect(6, 6, 20, 20));
    EXPECT_TRUE(badge->activityIndicator()->isAnimating());
    const auto& drawing = badge->drawing();
    ASSERT_TRUE(drawing && drawing->pixels());
    const Pixels p{*drawing->pixels()};
    // All 16 × 16 = 256 middle pixels are plain black, so the wheel is not part of the badge's own
    // drawing.
    EXPECT_EQ(p.count(8, 8, 16, 16, 0x000000, 5), 256);
    EXPECT_EQ(p.alpha(0, 0), 0) << "a rounded corner";
    // Opaque here although the view's alpha is 0.6: that alpha is not worked into the drawing's
    // pixels.
    EXPECT_EQ(p.alpha(16, 0), 255);
}

}  // namespace
