// Page content views: the page's geometry, fitting, the double-tap zoom ladder, links under a
// tap, the tiles drawn at the zoom shown, and which links leave the reader.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "pdfreader/ReaderContentView.h"
#include "pdfreader/ReaderDocument.h"
#include "pdfreader/ReaderThumbQueue.h"
#include "platform/ui/ImageView.h"
#include "platform/Log.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/OutsideOpener.h"
#include "platform/ui/Window.h"
#include "support/PDFFixtures.h"
#include "support/ProcessState.h"

using platform::Rect;
using platform::Size;

namespace {

namespace readertest {

// A copy of what one tile view showed at the moment of asking, so a test can compare tiles after
// the layer has changed. `rect` is in the layer's own coordinates, `scale` is image pixels per
// point, and `pixels` is the image's size in pixels.
struct Tile {
    Rect rect;
    double scale = 0;
    Size pixels;
    platform::Image image;
};

// The drawn tiles of a page, as its tile layer shows them.
std::vector<Tile> shownTiles(const ReaderContentTile& layer) {
    std::vector<Tile> tiles;
    for (const auto& sub : layer.subviews()) {
        auto* view = dynamic_cast<platform::ImageView*>(sub.get());
        // Subviews of another kind, or image views still without an image, are not drawn tiles and
        // are left out.
        if (!view || !view->image()) continue;
        tiles.push_back({view->frame(), view->image()->scale(), view->image()->pixelSize(), *view->image()});
    }
    return tiles;
}

// Whether the topmost tile at `point` (page points) is dark there.
bool darkAt(const ReaderContentTile& layer, platform::Point point) {
    // Later subviews lie on top, so the walk goes from the back of the list and the first tile
    // holding the point decides. A point that no tile covers gives false, the same answer as a
    // light pixel.
    const auto tiles = shownTiles(layer);
    for (auto it = tiles.rbegin(); it != tiles.rend(); ++it) {
        if (!it->rect.contains(point)) continue;
        // From page points to pixels of this tile: at scale 2, a point 30 to the right of the
        // tile's left edge is read at pixel column 60.
        return zvtest::isDark(zvtest::pixelAt(it->image, int((point.x - it->rect.origin.x) * it->scale),
                                              int((point.y - it->rect.origin.y) * it->scale)));
    }
    return false;
}

}  // namespace readertest

class ReaderContentViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::resetProcessState(loop, home);
        // The phone fit may reserve a width inset, so the tests start as a tablet, where the fit
        // is plain view size over page size.
        platform::Application::shared().setDeviceKind(platform::DeviceKind::Tablet);
    }
    void TearDown() override {
        // Tiles still being drawn are finished and delivered before the shared state they use is
        // released.
        settle();
        zvtest::releaseProcessState();
    }
    platform::Url write(const std::string& name, const std::vector<zvtest::FixturePage>& pages) {
        const std::string path = home->path() + "/" + name;
        EXPECT_TRUE(zvtest::writeFixturePDF(path, pages));
        return platform::Url::fileUrlWithPath(path);
    }
    // The file is always `page.pdf`, so a second call in the same test replaces the first page.
    platform::Url onePage(double width, double height, int rotate = 0) {
        zvtest::FixturePage page;
        page.width = width;
        page.height = height;
        page.rotate = rotate;
        return write("page.pdf", {page});
    }
    // Lets the tiles draw and the main loop show them.
    void settle() {
        // Drawing ends on the queue but is shown by the main loop, so each round waits for the
        // queue and then drains the loop. What the drain runs may queue more tiles, hence the
        // further rounds.
        for (int round = 0; round < 3; ++round) {
            ReaderTileQueue::sharedInstance().queue().waitUntilAllOperationsAreFinished();
            loop->drain();
        }
    }
    // A tap of `touches` fingers at `point` of the page, as a recognizer on the view reports it.
    template <typename Act>
    void tap(ReaderContentView& view, platform::Point point, size_t touches, Act act) {
        auto recognizer = std::make_shared<platform::TapGestureRecognizer>();
        view.addGestureRecognizer(recognizer);
        recognizer->setNumberOfTouchesRequired(int(touches));
        // Capturing `act` by reference holds because the recognizer fires within this call and is
        // taken off the view before it returns.
        recognizer->addAction([&](platform::GestureRecognizer& r) {
            if (r.state() == platform::GestureRecognizerState::Ended) act(r);
        });
        // Tests name places on the page. Converting them here keeps a tap on the same spot of the
        // page at whatever zoom and offset the view has.
        EXPECT_TRUE(recognizer->fireTap(view.contentPage().convertPointToView(point, &view), 1, int(touches)));
        view.removeGestureRecognizer(recognizer.get());
    }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
};

// Each side is cut down to a whole even number: 595.3 by 841.9 becomes 594 by 840. A quarter turn
// swaps the sides first, so 200 by 101 is shown as 101 by 200 and then cut to 100 by 200.
TEST_F(ReaderContentViewTest, PagesAreShownInWholeEvenPointsAndOutOfRangeNumbersAreClamped) {
    struct Case {
        const char* name;
        Size page;
        int rotate;
        int asked;
        Size view;
        int opened;
    };
    const Case cases[] = {
        {"A4 in fractions", {595.3, 841.9}, 0, 1, {594, 840}, 1},
        {"turned a quarter", {200, 101}, 90, 1, {100, 200}, 1},
        {"page 0", {612, 792}, 0, 0, {612, 792}, 1},
        {"past the end", {612, 792}, 0, 9, {612, 792}, 2},
    };
    for (const auto& c : cases) {
        zvtest::FixturePage page;
        page.width = c.page.width;
        page.height = c.page.height;
        page.rotate = c.rotate;
        // Two pages, so asking for 9 opens page 2 and asking for 0 opens page 1.
        const auto url = write("geometry.pdf", {page, page});
        auto view = ReaderContentView::initWithFrame(Rect(0, 0, 768, 1024), url, c.asked, std::nullopt);
        EXPECT_EQ(view->contentPage().bounds().size, c.view) << c.name;
        EXPECT_EQ(view->contentPage().pageNumber(), c.opened) << c.name;
        // The tag keeps the number asked for, even where the page opened is another one.
        EXPECT_EQ(view->tag(), c.asked) << c.name;
    }
}

TEST_F(ReaderContentViewTest, AFileThatDoesNotOpenGivesAnEmptyPageAtZoomOne) {
    const std::string text = home->path() + "/notes.pdf";
    FILE* f = std::fopen(text.c_str(), "w");
    std::fputs("just some notes\n", f);
    std::fclose(f);
    // Three ways to fail: a file that is not a PDF, a path with nothing there, and an empty
    // address.
    for (const auto& url : {platform::Url::fileUrlWithPath(text), platform::Url::fileUrlWithPath(home->path() + "/gone.pdf"),
                            platform::Url()}) {
        auto view = ReaderContentView::initWithFrame(Rect(0, 0, 320, 480), url, 3, std::nullopt);
        EXPECT_TRUE(view->contentPage().bounds().isEmpty()) << url.absoluteString();
        EXPECT_TRUE(view->contentPage().links().empty());
        // All three zoom values are fixed at 1, since a fit worked out from an empty page would
        // divide by zero.
        EXPECT_EQ(view->minimumZoomScale(), 1.0);
        EXPECT_EQ(view->maximumZoomScale(), 1.0);
        EXPECT_EQ(view->zoomScale(), 1.0);
        EXPECT_EQ(view->tag(), 3);
        // A double tap on it zooms nowhere and breaks nothing.
        tap(*view, {0, 0}, 1, [&](platform::GestureRecognizer& r) { view->zoomIncrement(r); });
        EXPECT_TRUE(std::isfinite(view->zoomScale()));
    }
}

TEST_F(ReaderContentViewTest, TheFitLeavesRoomForTheWidthInsetOnNewerPhones) {
    struct Case {
        const char* name;
        platform::DeviceKind kind;
        std::string version;
        double inset;
    };
    // Version 10.3 is in the table because, compared as text, it would sort before 8.0 and lose
    // its inset.
    const Case cases[] = {
        {"phone 8.0", platform::DeviceKind::Phone, "8.0", 4},
        {"phone 10.3", platform::DeviceKind::Phone, "10.3", 4},
        {"phone 7.1", platform::DeviceKind::Phone, "7.1", 0},
        {"tablet 9.0", platform::DeviceKind::Tablet, "9.0", 0},
    };
    for (const auto& c : cases) {
        // Starts each case from fresh state, so the device and version of the case before do not
        // carry over. It also means the page file has to be written again for each case.
        zvtest::resetProcessState(loop, home);
        const auto url = onePage(594, 840);
        auto& app = platform::Application::shared();
        app.setDeviceKind(c.kind);
        app.setScreenScale(2);
        app.setSystemVersion(c.version);
        auto view = ReaderContentView::initWithFrame(Rect(0, 0, 320, 568), url, 1, std::nullopt);
        // With the inset the fit is 320 ÷ 598, about 0.535; without it 320 ÷ 594, about 0.539. The
        // height would allow 568 ÷ 840, about 0.676.
        EXPECT_EQ(ReaderContentView::bugFixWidthInset(), c.inset) << c.name;
        // 568 ÷ 840 is larger than 320 ÷ (594 + inset): the width decides.
        EXPECT_DOUBLE_EQ(view->minimumZoomScale(), 320.0 / (594 + c.inset)) << c.name;
        // The upper limit is sixteen times the fit, so it shrinks with the inset too.
        EXPECT_DOUBLE_EQ(view->maximumZoomScale(), 16 * 320.0 / (594 + c.inset)) << c.name;
        EXPECT_DOUBLE_EQ(view->zoomScale(), view->minimumZoomScale()) << c.name;
    }
}

TEST_F(ReaderContentViewTest, DoubleTapsClimbToTheLimitOvershootOnceAndReturnToFit) {
    auto view = ReaderContentView::initWithFrame(Rect(0, 0, 768, 1024), onePage(612, 792), 1, std::nullopt);
    // The width decides here: 768 ÷ 612 is about 1.255, while 1024 ÷ 792 is about 1.293.
    const double fit = view->minimumZoomScale();
    auto zoomIn = [&] { tap(*view, {300, 400}, 1, [&](platform::GestureRecognizer& r) { view->zoomIncrement(r); }); };
    // Each tap doubles the zoom, so the fourth lands exactly on the limit of sixteen times the
    // fit. Arriving there is not yet a bounce.
    for (double factor : {2.0, 4.0, 8.0, 16.0}) {
        zoomIn();
        EXPECT_DOUBLE_EQ(view->zoomScale(), fit * factor);
        EXPECT_FALSE(view->zoomBounced());
    }
    // At the limit: to twice the limit and straight back, remembered.
    zoomIn();
    EXPECT_DOUBLE_EQ(view->zoomScale(), fit * 16);
    EXPECT_TRUE(view->zoomBounced());
    // The limit is raised only for the overshoot. Afterwards the view has its real limit back, and
    // the doubled value stays readable in `tempMaximumZoom`.
    EXPECT_DOUBLE_EQ(view->maximumZoomScale(), view->realMaximumZoom());
    EXPECT_DOUBLE_EQ(view->tempMaximumZoom(), 2 * view->realMaximumZoom());
    zoomIn();
    // The remembered bounce is what makes this tap return to the fit. It is cleared in the same
    // step, so the climb can start again.
    EXPECT_DOUBLE_EQ(view->zoomScale(), fit);
    EXPECT_FALSE(view->zoomBounced());

    // Two fingers: from fit to the limit around the touch, then halving.
    tap(*view, {300, 400}, 2, [&](platform::GestureRecognizer& r) { view->zoomDecrement(r); });
    EXPECT_DOUBLE_EQ(view->zoomScale(), fit * 16);
    const Rect visible = view->visiblePageRect();
    // At the limit the view shows only about 38 by 51 page points, so the touched point can be
    // centred without running into the page's edge.
    EXPECT_NEAR(visible.midX(), 300, 1);
    EXPECT_NEAR(visible.midY(), 400, 1);
    tap(*view, {300, 400}, 2, [&](platform::GestureRecognizer& r) { view->zoomDecrement(r); });
    EXPECT_DOUBLE_EQ(view->zoomScale(), fit * 8);
    // Without animation the new zoom is in place when the call returns, so it can be checked on
    // the next line.
    view->zoomResetAnimated(false);
    EXPECT_DOUBLE_EQ(view->zoomScale(), fit);
}

TEST_F(ReaderContentViewTest, ANewFrameKeepsAFittedPageFittedAndAZoomedPageZoomed) {
    auto window = std::make_shared<platform::Window>(Rect(0, 0, 1024, 1024));
    auto view = ReaderContentView::initWithFrame(Rect(0, 0, 768, 1024), onePage(612, 792), 1, std::nullopt);
    window->addSubview(view);
    // Turned on its side, the view is limited by height: 768 ÷ 792 is about 0.970, while 1024 ÷
    // 612 is about 1.673.
    view->setFrame(Rect(0, 0, 1024, 768));
    // The new fit is worked out during layout, which is forced here rather than left to the main
    // loop.
    view->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(view->zoomScale(), 768.0 / 792);
    // The fitted page sits in the middle.
    EXPECT_NEAR(view->contentInset().left, (1024 - 612 * 768.0 / 792) / 2, 1e-9);

    tap(*view, {100, 100}, 1, [&](platform::GestureRecognizer& r) { view->zoomIncrement(r); });
    // Twice the fit of the wide frame, about 1.94. That is above the fit of the tall frame, about
    // 1.25, so the zoom is still allowed after the next change.
    const double zoomed = view->zoomScale();
    view->setFrame(Rect(0, 0, 768, 1024));
    view->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(view->zoomScale(), zoomed);
    // The lower limit follows the new frame even though the zoom itself stayed.
    EXPECT_DOUBLE_EQ(view->minimumZoomScale(), 768.0 / 612);
}

TEST_F(ReaderContentViewTest, ATapAnswersTheTopmostLinkUnderItOrNothing) {
    zvtest::FixturePage first;
    // The first two areas overlap from x 100 to 210 and y 20 to 50. The point (150, 30) is in
    // both, and the later link wins. The third address holds a blank, which has to come back as
    // `%20`.
    first.links = {{Rect(10, 10, 200, 40), "https://example.org/under", 0, ""},
                   {Rect(100, 20, 200, 40), "", 2, ""},  // later in the page: drawn over the first
                   {Rect(10, 300, 100, 20), "https://example.org/a b", 0, ""}};
    const auto url = write("links.pdf", {first, zvtest::FixturePage{}});
    auto view = ReaderContentView::initWithFrame(Rect(0, 0, 768, 1024), url, 1, std::nullopt);
    struct Case {
        const char* name;
        platform::Point at;
        ReaderLinkTarget expected;
    };
    const Case cases[] = {
        {"only the first", {20, 20}, platform::Url("https://example.org/under")},
        {"where both lie", {150, 30}, 2},
        {"only the second", {250, 55}, 2},
        {"an address with a blank", {20, 310}, platform::Url("https://example.org/a%20b")},
        {"no link", {500, 500}, std::monostate{}},
    };
    for (const auto& c : cases) {
        ReaderLinkTarget got;
        tap(*view, c.at, 1, [&](platform::GestureRecognizer& r) { got = view->processSingleTap(r); });
        // Stops the test when the kind of answer differs, since the `std::get` calls below would
        // throw on the wrong alternative.
        ASSERT_EQ(got.index(), c.expected.index()) << c.name;
        if (auto* page = std::get_if<int>(&got)) {
            EXPECT_EQ(*page, std::get<int>(c.expected)) << c.name;
        }
        if (auto* link = std::get_if<platform::Url>(&got)) {
            EXPECT_EQ(link->absoluteString(), std::get<platform::Url>(c.expected).absoluteString()) << c.name;
        }
    }
    // A recognizer that has not ended asks nothing.
    platform::TapGestureRecognizer idle;
    EXPECT_TRUE(std::holds_alternative<std::monostate>(view->processSingleTap(idle)));
}

TEST_F(ReaderContentViewTest, TilesCoverWhatShowsAtTheZoomShownAndOlderTilesStayUntilReplaced) {
    // With one pixel per point on the screen, the scale of a tile equals the zoom and can be
    // compared with it directly.
    platform::Application::shared().setScreenScale(1);
    zvtest::FixturePage page;
    page.blackBoxes = {Rect(0, 0, 306, 396)};  // the top-left quarter black
    const auto url = write("tiles.pdf", {page});
    auto window = std::make_shared<platform::Window>(Rect(0, 0, 768, 1024));
    auto view = ReaderContentView::initWithFrame(Rect(0, 0, 768, 1024), url, 1, std::nullopt);
    window->addSubview(view);
    settle();

    ReaderContentTile& layer = view->contentPage().tileLayer();
    const double fit = view->zoomScale();
    EXPECT_DOUBLE_EQ(layer.tileScale(), fit);
    auto tiles = readertest::shownTiles(layer);
    ASSERT_FALSE(tiles.empty());
    // Starts from the first tile, not from an empty rect, so the union holds tile areas and
    // nothing else.
    Rect covered = tiles.front().rect;
    for (const auto& tile : tiles) {
        covered = covered.unionWith(tile.rect);
        EXPECT_DOUBLE_EQ(tile.scale, fit);
    }
    // Together the tiles reach every outer edge of the page and do not go past it.
    EXPECT_EQ(covered, Rect(0, 0, 612, 792));
    EXPECT_TRUE(readertest::darkAt(layer, {100, 100}));
    EXPECT_FALSE(readertest::darkAt(layer, {500, 600}));

    // Zoomed in: the fit tiles stay until the tiles of the new zoom are in, then go.
    auto& queue = ReaderTileQueue::sharedInstance().queue();
    // Holds back the drawing, so the moment between asking for the new tiles and getting them
    // lasts long enough to be looked at.
    queue.setSuspended(true);
    tap(*view, {100, 100}, 1, [&](platform::GestureRecognizer& r) { view->zoomIncrement(r); });
    loop->drain();
    // The layer already works for the new zoom, although what it shows is still the picture of the
    // old one.
    EXPECT_DOUBLE_EQ(layer.tileScale(), 2 * fit);
    EXPECT_GT(layer.pendingCount(), 0u);
    tiles = readertest::shownTiles(layer);
    ASSERT_EQ(tiles.size(), 1u) << "the page went blank while drawn again";
    EXPECT_DOUBLE_EQ(tiles.front().scale, fit);
    queue.setSuspended(false);
    settle();
    tiles = readertest::shownTiles(layer);
    ASSERT_FALSE(tiles.empty());
    for (const auto& tile : tiles) {
        // No tile of the fit is left once the new ones are in.
        EXPECT_DOUBLE_EQ(tile.scale, 2 * fit);
        // Twice the fit no longer fits into the view, and tiles are kept only where some of the
        // page is visible.
        EXPECT_TRUE(tile.rect.intersects(view->visiblePageRect()));
        // A tile has a whole number of pixels on each side: 100 points at about 2.51 give 250.98,
        // drawn as 251.
        EXPECT_EQ(tile.pixels, (Size{std::round(tile.rect.size.width * 2 * fit), std::round(tile.rect.size.height * 2 * fit)}));
    }
    EXPECT_EQ(layer.pendingCount(), 0u);
}

// Tiles of a zoomed page meet without a seam: each tile's rows and columns that lie inside the
// page are drawn, at every zoom of a table whose tile sides round to pixels differently (a tile
// fitted into its rounded pixels once left a white hairline along one side).
TEST_F(ReaderContentViewTest, TilesOfAZoomedPageMeetWithoutAWhiteSeam) {
    platform::Application::shared().setScreenScale(1);
    zvtest::FixturePage page;
    page.width = 595.3;
    page.height = 841.9;
    page.blackBoxes = {Rect(0, 0, 595.3, 841.9)};
    const auto url = write("black.pdf", {page});
    auto view = ReaderContentView::initWithFrame(Rect(0, 0, 768, 1024), url, 1, std::nullopt);
    // The tests below call this drawing directly, without queue or layer, so each tile can be
    // asked for at a chosen scale.
    std::shared_ptr<const ReaderPageDrawing> drawing = view->contentPage().drawingForTiles();
    ASSERT_NE(drawing, nullptr);
    const Size shown = drawing->viewSize;
    for (const double scale : {1.164, 2.7, 3.3, 5.17}) {
        SCOPED_TRACE(scale);
        // The side is a whole number of points, but times the scale it is seldom a whole number of
        // pixels: 100 points at 1.164 are 116.4, rounded to 116. That difference is where a seam
        // could appear.
        const double side = std::floor(ReaderContentTile::tileSize() / scale);
        for (double y = 0; y < shown.height; y += side) {
            for (double x = 0; x < shown.width; x += side) {
                // The last tile of a row or column is cut at the page's edge, so it can be
                // narrower or lower than the rest.
                const Rect rect{x, y, std::min(side, shown.width - x), std::min(side, shown.height - y)};
                // A thin remainder could round to zero pixels, so at least one is asked for.
                const Size pixels{std::max(1.0, std::round(rect.size.width * scale)),
                                  std::max(1.0, std::round(rect.size.height * scale))};
                const auto image = drawing->draw(rect, scale, pixels, nullptr);
                ASSERT_TRUE(image) << x << "," << y;
                EXPECT_EQ(image->pixelSize(), pixels);
                EXPECT_DOUBLE_EQ(image->scale(), scale);
                const int w = int(pixels.width), h = int(pixels.height);
                // The page's own outer edge may be partly covered; every other edge is page.
                const int left = x > 0 ? 0 : 2, top = y > 0 ? 0 : 2;
                const int right = x + side < shown.width ? w - 1 : w - 3, bottom = y + side < shown.height ? h - 1 : h - 3;
                for (int px = left; px <= right; ++px) {
                    EXPECT_TRUE(zvtest::isDark(zvtest::pixelAt(*image, px, top))) << "top row, x " << px;
                    EXPECT_TRUE(zvtest::isDark(zvtest::pixelAt(*image, px, bottom))) << "bottom row, x " << px;
                    // One light pixel usually means a whole line of them, so the test ends at the
                    // first instead of reporting each.
                    if (HasFailure()) return;
                }
                for (int py = top; py <= bottom; ++py) {
                    EXPECT_TRUE(zvtest::isDark(zvtest::pixelAt(*image, left, py))) << "left column, y " << py;
                    EXPECT_TRUE(zvtest::isDark(zvtest::pixelAt(*image, right, py))) << "right column, y " << py;
                    if (HasFailure()) return;
                }
            }
        }
    }
}

TEST_F(ReaderContentViewTest, APageTakenAwayDrawsNothingMore) {
    auto window = std::make_shared<platform::Window>(Rect(0, 0, 768, 1024));
    auto view = ReaderContentView::initWithFrame(Rect(0, 0, 768, 1024), onePage(612, 792), 1, std::nullopt);
    window->addSubview(view);
    // Suspended before the loop runs, so the tiles are asked for but none can be drawn before the
    // page is removed.
    ReaderTileQueue::sharedInstance().queue().setSuspended(true);
    loop->drain();
    ReaderContentTile& layer = view->contentPage().tileLayer();
    EXPECT_GT(layer.pendingCount(), 0u);
    view->contentPage().removeFromSuperview();
    // Leaving the superview drops the requests at once, with no turn of the main loop in between.
    EXPECT_EQ(layer.pendingCount(), 0u);
    // The queue is shared by the whole process, so it has to run again. Any request that had
    // survived the removal would now be drawn and show up below.
    ReaderTileQueue::sharedInstance().queue().setSuspended(false);
    settle();
    EXPECT_TRUE(readertest::shownTiles(layer).empty());
}

// A document's links leave by the one link rule: web and mail to the desktop, anything else told.
TEST(ReaderOutsideLinks, OnlyWebAndMailLinksLeaveTheReaderAndTheRestIsTold) {
    // This opener would also take `file` and `ftp`, so their refusal below must come from the
    // reader's own rule.
    auto opener = std::make_shared<platform::RecordingOutsideOpener>(std::set<std::string>{"http", "https", "mailto", "file", "ftp"});
    platform::Application::shared().setOutsideOpener(opener);
    struct Case {
        const char* url;
        bool opened;
    };
    const Case cases[] = {
        {"https://example.org/report", true},
        {"HTTP://example.org/", true},
        {"www.example.org/x", true},
        {"mailto:desk@example.org", true},
        {"file:///etc/passwd", false},
        {"ftp://example.org/x", false},
        {"javascript:alert(1)", false},
        {"appsurl/document/archive", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        ReaderOpenDocumentLink(platform::Url(c.url));
        // The list is a copy, so dismissing alerts while walking through it is fine.
        const auto alerts = platform::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), c.opened ? 0u : 1u) << "a link that does not leave is told, once";
        for (const auto& alert : alerts) {
            EXPECT_EQ(alert->title(), "Not opened");
            // Visible alerts are shared state. Each is dismissed so that the next case counts from
            // none.
            alert->dismissWithClickedButtonIndex(0, false);
        }
    }
    EXPECT_EQ(opener->opened(), (std::vector<std::string>{"https://example.org/report", "HTTP://example.org/",
                                                           "http://www.example.org/x", "mailto:desk@example.org"}));
    // The application outlives this test, so the recorder is taken out again.
    platform::Application::shared().setOutsideOpener(nullptr);
}

}  // namespace

namespace {

TEST_F(ReaderContentViewTest, ThePageThumbnailShowsUnderThePageAndComesFromMemoryTheNextTime) {
    const std::string path = home->path() + "/thumbs.pdf";
    zvtest::FixturePage page;
    page.blackBoxes = {Rect(0, 0, 612, 396)};
    ASSERT_TRUE(zvtest::writeFixturePDF(path, {page, page}));
    // The record supplies the address, password and guid that both views below pass on, so the two
    // ask for the same thumbnail.
    auto record = ReaderDocument::withDocumentFilePath(path, std::nullopt);
    ASSERT_NE(record, nullptr);

    auto first = ReaderContentView::initWithFrame(Rect(0, 0, 768, 1024), record->fileURL(), 2, std::nullopt);
    first->showPageThumb(record->fileURL(), 2, record->password(), record->guid());
    EXPECT_FALSE(first->thumbView().imageView()->image()) << "drawn on the thumbnail queues first";
    auto& queues = ReaderThumbQueue::sharedInstance();
    // The load queue is waited for before the work queue, as loading may pass work on, and the
    // drain lets results reach the view. The rounds repeat this for work that a drain starts.
    for (int round = 0; round < 3; ++round) {
        queues.loadQueue().waitUntilAllOperationsAreFinished();
        queues.workQueue().waitUntilAllOperationsAreFinished();
        loop->drain();
    }
    const auto shown = first->thumbView().imageView()->image();
    ASSERT_TRUE(shown);
    // 240 points square on a tablet: the page's thumbnail fits that square.
    EXPECT_EQ(shown->size().height, 240);
    // The page is 612 by 792, so the height takes the full 240 and the width is about 185. Filling
    // the page's frame then stretches this picture over the page.
    EXPECT_EQ(first->thumbView().imageView()->contentMode(), platform::ContentMode::ScaleAspectFill);
    EXPECT_EQ(first->thumbView().frame(), first->contentPage().frame());

    // A new view has no picture of its own. Nothing is waited for or drained after its request, so
    // the image found below can only come from memory.
    auto second = ReaderContentView::initWithFrame(Rect(0, 0, 768, 1024), record->fileURL(), 2, std::nullopt);
    second->showPageThumb(record->fileURL(), 2, record->password(), record->guid());
    EXPECT_TRUE(second->thumbView().imageView()->image()) << "the second ask is answered at once";
}

}  // namespace
