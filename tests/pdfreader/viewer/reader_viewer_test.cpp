// The PDF viewer screen: which page views exist, the stored page, tap zones and swipes, links,
// the bars, the thumbnails screen, Done, and the page and bookmarks kept over a restart.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "engagement/AnalyticsServiceClients.h"
#include "pdfreader/QLPreviewController.h"
#include "pdfreader/ReaderDocument.h"
#include "pdfreader/ReaderThumbCache.h"
#include "pdfreader/ReaderViewController.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/OutsideOpener.h"
#include "platform/ui/Window.h"
#include "screens/ZVScreenFactory.h"
#include "support/PDFFixtures.h"
#include "templates/screen/screen_fixture.h"
#include "viewer_fixture.h"

namespace {

using platform::Point;
using platform::Rect;

// The tests share one way of working: a fixture PDF is written into the home directory, the viewer
// is pushed on the navigation stack over it, and input goes in through the recognizers, the scroll
// view or the bars' delegate methods. Page turns, thumbnails and tiles finish later, on the main
// loop or on background queues, so a check comes after the matching drain, settle or settleTiles.
// Pages count from 1 here, and positions are points of a 768 × 1024 tablet window.
class ReaderViewerTest : public ScreenTest {
protected:
    // The base class sets up first, because the window is made from its stack and loop. The
    // recording opener notes links instead of handing them to the desktop.
    void SetUp() override {
        ScreenTest::SetUp();
        platform::Application::shared().setOutsideOpener(std::make_shared<platform::RecordingOutsideOpener>());
        window = readertest::tabletWindow(*nav, *loop);
    }
    // The viewer is let go first, then background work and the main loop are run down while the
    // base class still has its loop; the base goes last.
    void TearDown() override {
        viewer.reset();
        settle();
        ScreenTest::TearDown();
    }

    // A document of `pages` plain pages, or of the pages given.
    std::string pdf(int pages, std::vector<zvtest::FixturePage> given = {}, const std::string& name = "report.pdf") {
        // Two calls with the same name in one test write to the same path, so a test that needs
        // several files must name them.
        const std::string path = home->path() + "/" + name;
        // When pages are given, the count is ignored: pdf(0, {first, {}, {}}) makes three pages,
        // while pdf(3) makes three plain ones.
        if (given.empty()) given.resize(size_t(pages));
        // EXPECT and not ASSERT, since a fatal assertion can't be used in a function that returns
        // a value.
        EXPECT_TRUE(zvtest::writeFixturePDF(path, given));
        return path;
    }

    // The viewer pushed on the stack, its first page shown.
    std::shared_ptr<ReaderViewController> open(const std::string& path, int storedPage = 1,
                                               platform::Json info = platform::Json::object()) {
        // The member keeps the latest viewer for the helpers below; a second open in the same test
        // replaces it.
        viewer = readertest::pushViewer(*nav, *loop, path, storedPage, std::move(info));
        return viewer;
    }

    // Thumbnails are made off the main thread.
    void settle() {
        // Waiting comes before draining, so that what the background work has posted to the main
        // loop runs here too.
        platform::DispatchQueue::awaitGlobalWork(10);
        loop->drain();
    }
    // Page tiles are drawn on their own queue and shown on the main loop.
    void settleTiles() {
        // Work run on the main loop can ask for more tiles, so the queue and the loop are emptied
        // in turn, three times over.
        for (int round = 0; round < 3; ++round) {
            ReaderTileQueue::sharedInstance().queue().waitUntilAllOperationsAreFinished();
            settle();
        }
    }

    // The page events the analytics sender's local client has written.
    size_t pageEvents() const {
        // The wait lets events still on their way reach the log before it is read.
        platform::DispatchQueue::awaitGlobalWork(10);
        // If no event was ever written there may be no file; reading then fails at once and the
        // count stays 0.
        std::ifstream file(ZVAnalyticsClients::logPath());
        size_t count = 0;
        // The comparison adds 0 or 1, so a line counts once however often the name stands in it.
        for (std::string line; std::getline(file, line);) count += line.find("ZelvoContentView") != std::string::npos;
        return count;
    }

    // These come in the order of the page views' keys, which the tests expect to rise. The order
    // in which the views were made comes from takeAddedPages instead.
    std::vector<int> loadedPages() const {
        std::vector<int> pages;
        for (const auto& [page, view] : viewer->contentViews()) pages.push_back(page);
        return pages;
    }
    platform::Point offsetOfPage(int page) const {
        // Pages start at 1 and offsets at 0: with a paging view 784 wide, page 3 begins at x = 2 ×
        // 784 = 1568.
        return {viewer->scrollView()->bounds().size.width * (page - 1), 0};
    }
    // One tap with one finger. The last two arguments are the taps and the fingers: the double
    // taps further down pass 2, 1 and the two-finger one 2, 2.
    bool tap(Point point) { return viewer->singleTapRecognizer()->fireTap(point, 1, 1); }
    // Lets an animated step finish.
    void step(Point point) {
        tap(point);
        loop->drain();
    }

    // Held by the fixture so that the window outlives the single steps of a test.
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<ReaderViewController> viewer;
};

// A viewer holds the shown page and its direct neighbours. The test checks which views exist, the
// order they are made in, and the geometry that paging rests on.
TEST_F(ReaderViewerTest, OpensAtTheStoredPageWithItsNeighboursTheMiddleOneMadeFirst) {
    open(pdf(5), 3);
    ASSERT_NE(viewer->scrollView(), nullptr);
    EXPECT_EQ(viewer->currentPage(), 3);
    EXPECT_EQ(viewer->maximumPage(), 5);
    EXPECT_EQ(loadedPages(), (std::vector<int>{2, 3, 4}));
    // The shown page comes first, then the next one, then the one before, so the reader's own page
    // is not kept waiting.
    EXPECT_EQ(viewer->takeAddedPages(), (std::vector<int>{3, 4, 2}));
    EXPECT_EQ(viewer->scrollView()->contentOffset(), offsetOfPage(3));
    // Pages sit 8 points apart on a tablet: the paging view overhangs the screen by 8 each side.
    EXPECT_EQ(viewer->scrollView()->frame(), Rect(-8, 0, 784, 1024));
    // Page 3 starts after two paging widths, 1568, and the 8 point overhang puts it at 1576. Less
    // the scroll offset of 1568 and the view's own −8, it lands at 0 on the screen.
    EXPECT_EQ(viewer->contentViews().at(3)->frame(), Rect(784 * 2 + 8, 0, 768, 1024));
    EXPECT_EQ(viewer->scrollView()->contentSize(), platform::Size(784 * 5, 1024));
    // A time after the reference date shows that opening the document has stamped its record.
    EXPECT_GT(viewer->document()->lastOpen(), ReaderDocument::kReferenceDate);

    // At the last page only it and the one before exist; the last is made first.
    viewer->showDocumentPage(5);
    EXPECT_EQ(loadedPages(), (std::vector<int>{4, 5}));
    // Empties the list left by the jump to page 5, so the next check sees just the views made for
    // page 1.
    viewer->takeAddedPages();
    viewer->showDocumentPage(1);
    EXPECT_EQ(loadedPages(), (std::vector<int>{1, 2}));
    EXPECT_EQ(viewer->takeAddedPages(), (std::vector<int>{1, 2}));
    EXPECT_EQ(viewer->document()->pageNumber(), 1);
}

// Opening pulls a bad stored page to the nearest real one: 0 and −3 give 1, 5 and 400 give 4 of
// four pages, and 2 stays.
TEST_F(ReaderViewerTest, AStoredPageOutsideTheDocumentShowsTheNearestPage) {
    const std::string path = pdf(4);
    const struct {
        int stored;
        int shown;
    } cases[] = {{0, 1}, {-3, 1}, {5, 4}, {400, 4}, {2, 2}};
    for (const auto& c : cases) {
        // A new capture for each case, so a message from the case before can't satisfy this one.
        platform::LogCapture log;
        open(path, c.stored);
        EXPECT_EQ(viewer->currentPage(), c.shown) << c.stored;
        EXPECT_FALSE(viewer->contentViews().empty()) << c.stored;
        // The message is expected exactly when the page had to be moved; a good stored page must
        // stay silent.
        EXPECT_EQ(log.contains("stored page"), c.stored != c.shown) << c.stored;
        nav->popViewControllerAnimated(false);
        loop->drain();
    }
    // Asked directly, a page outside the document changes nothing.
    open(path, 2);
    // Unlike the stored page, these requests are not pulled to the nearest page: 9 does not lead
    // to 4, nor 0 to 1.
    viewer->showDocumentPage(9);
    viewer->showDocumentPage(0);
    EXPECT_EQ(viewer->currentPage(), 2);
}

// The cases are one walk and not separate tests: each tap starts on the page the one before left,
// so their order matters.
TEST_F(ReaderViewerTest, TapsInTheSideStripsStepAndTheMiddleDoesNot) {
    open(pdf(3), 2);
    const struct {
        Point at;
        int page;
    } taps[] = {
        {{760, 500}, 3},  // right strip: next
        {{760, 500}, 3},  // already the last page
        {{5, 500}, 2},    // left strip: previous
        {{5, 20}, 1},     // the strips run the whole height
        {{5, 1000}, 1},   // already the first page
        {{384, 500}, 1},  // the middle turns nothing
    };
    for (const auto& t : taps) {
        step(t.at);
        EXPECT_EQ(viewer->currentPage(), t.page) << platform::toString(t.at);
        // The offset is checked as well, since the page number alone would not show a scroll view
        // left between pages.
        EXPECT_EQ(viewer->scrollView()->contentOffset(), offsetOfPage(t.page));
    }
    EXPECT_EQ(viewer->document()->pageNumber(), 1);
}

// With one page there is neither a next nor a previous one, so the strips, a double tap and a drag
// must all leave page 1 in place.
TEST_F(ReaderViewerTest, AOnePageDocumentStaysOnItsPage) {
    open(pdf(1));
    step({760, 500});
    step({5, 500});
    // This point lies in the right strip and close to the top edge, away from the middle where a
    // double tap zooms.
    viewer->doubleTapRecognizer()->fireTap({760, 10}, 2, 1);
    loop->drain();
    EXPECT_EQ(viewer->currentPage(), 1);
    EXPECT_EQ(loadedPages(), std::vector<int>{1});
    // A swipe cannot leave the page.
    viewer->scrollView()->simulateDrag({300, 0});
    loop->drain();
    EXPECT_EQ(viewer->currentPage(), 1);
}

TEST_F(ReaderViewerTest, SwipesTurnPagesAndOnlyASwipeToAnotherPageReportsTheChange) {
    open(pdf(4), 1);
    platform::LogCapture log;
    auto& scroller = *viewer->scrollView();
    // The drag ends exactly at the start of page 2, x = 784, as a full swipe to the left would.
    scroller.simulateDrag(offsetOfPage(2));
    loop->drain();
    EXPECT_EQ(viewer->currentPage(), 2);
    EXPECT_EQ(loadedPages(), (std::vector<int>{1, 2, 3}));
    // The log grows through the test, so the same count of 1 at the end proves that nothing later
    // added an event.
    EXPECT_EQ(pageEvents(), 1u);

    log.clear();
    // A short drag comes back to the same page: no event.
    scroller.simulateDrag({offsetOfPage(2).x + 40, 0});
    loop->drain();
    EXPECT_EQ(viewer->currentPage(), 2);
    // Steps, the page bar and the thumbnails send none either.
    step({760, 500});
    // The tap before led to page 3; the page bar's delegate method is called directly, as the bar
    // would call it, to go back to 1.
    viewer->pagebarGotoPage(*viewer->mainPagebar(), 1);
    EXPECT_EQ(viewer->currentPage(), 1);
    EXPECT_EQ(pageEvents(), 1u);
}

TEST_F(ReaderViewerTest, LeavingAPageResetsItsZoom) {
    open(pdf(3), 2);
    settle();
    // Page 2 remains loaded as a neighbour once page 3 is shown, so its zoom can still be read
    // after the turn.
    auto page2 = viewer->contentViews().at(2);
    // The smallest zoom is the one that fits the page, and the double tap is measured against it:
    // twice the fit, whatever the page size.
    const double fit = page2->minimumZoomScale();
    viewer->doubleTapRecognizer()->fireTap({384, 500}, 2, 1);
    EXPECT_DOUBLE_EQ(page2->zoomScale(), fit * 2);
    // A two-finger double tap zooms back out.
    viewer->twoFingerDoubleTapRecognizer()->fireTap({384, 500}, 2, 2);
    EXPECT_DOUBLE_EQ(page2->zoomScale(), fit);
    // Zoomed in again on purpose: at the fitting scale neither the top band check nor the reset on
    // leaving would prove anything.
    viewer->doubleTapRecognizer()->fireTap({384, 500}, 2, 1);
    // In the top band, outside the side strips, a double tap does nothing.
    viewer->doubleTapRecognizer()->fireTap({384, 20}, 2, 1);
    EXPECT_DOUBLE_EQ(page2->zoomScale(), fit * 2);
    step({760, 500});
    EXPECT_EQ(viewer->currentPage(), 3);
    EXPECT_DOUBLE_EQ(page2->zoomScale(), fit);
}

TEST_F(ReaderViewerTest, ATapOnALinkFollowsItAndOnlyWebAndMailLinksLeaveTheReader) {
    zvtest::FixturePage first;
    // Links across the middle of a 612 × 792 page, shown at 768 / 612 on the tablet.
    const std::vector<std::string> uris = {"https://example.org/a", "www.example.org/b", "mailto:desk@example.org",
                                           "file:///etc/passwd", "javascript:alert(1)", "zvreader-unknown:x"};
    // The rows are 40 high and start 60 apart, at 100, 160 and so on up to 400, which leaves a gap
    // of 20 between two links.
    for (size_t i = 0; i < uris.size(); ++i)
        first.links.push_back({Rect(100, 100 + 60 * double(i), 400, 40), uris[i], 0, ""});
    // The last row has no address but a page number, so it is a jump inside the document.
    first.links.push_back({Rect(100, 500, 400, 40), "", 3, ""});
    // A desktop that would open every one of these: the reader alone decides what leaves it.
    auto opener = std::make_shared<platform::RecordingOutsideOpener>(
        std::set<std::string>{"http", "https", "mailto", "file", "javascript", "zvreader-unknown"});
    // Set before the viewer opens, in place of the opener from SetUp, so that the links tapped
    // below are noted here.
    platform::Application::shared().setOutsideOpener(opener);
    open(pdf(0, {first, {}, {}}), 1);
    settle();
    const double scale = 768.0 / 612;
    // Turns a row's top into the window height of its middle. The page is 792 × 1.2549 ≈ 993.9
    // high, so about 15.1 points stay free above it; the row at 100 is hit at 120 × 1.2549 + 15.1
    // ≈ 165.6.
    auto rowY = [&](double pageY) { return (pageY + 20) * scale + (1024 - 792 * scale) / 2; };

    platform::LogCapture log;
    // Bars hidden first: a link is followed all the same.
    viewer->mainToolbar()->hideToolbar();
    viewer->mainPagebar()->hidePagebar();
    for (size_t i = 0; i < uris.size(); ++i) tap({300, rowY(100 + 60 * double(i))});
    EXPECT_EQ(opener->opened(),
              (std::vector<std::string>{"https://example.org/a", "http://www.example.org/b", "mailto:desk@example.org"}));
    // The other three never reach the opener, though it would take them; each leaves a log line
    // naming its scheme.
    for (const char* scheme : {"file", "javascript", "zvreader-unknown"})
        EXPECT_TRUE(log.contains(std::string("The \"") + scheme + "\" link: ")) << scheme;

    tap({300, rowY(500)});
    // The page link is followed in the viewer itself and shows page 3.
    EXPECT_EQ(viewer->currentPage(), 3);
}

// Touches hide the bars and single taps show them, and both come from the same finger. The pause
// after hiding keeps the tap that ends such a touch from bringing the bars straight back.
TEST_F(ReaderViewerTest, ATouchOnAPageHidesTheBarsAndATapBringsThemBackOnlyAfterAMoment) {
    open(pdf(3), 2);
    auto& page = *viewer->contentViews().at(2);
    // Makes a touch that has just begun on page 2's view, for handing to the page directly; the
    // tap recognizer is not involved.
    auto touchAt = [&](Point p) {
        platform::Touch touch;
        touch.phase = platform::TouchPhase::Began;
        touch.locationInWindow = p;
        touch.view = page.weak_from_this();
        return touch;
    };
    // One touch near the edge leaves the bars.
    page.touchesBegan({touchAt({10, 500})}, {});
    EXPECT_EQ(viewer->mainToolbar()->alpha(), 1);
    page.touchesBegan({touchAt({384, 500})}, {});
    // The bars fade, so time must pass before they count as hidden.
    loop->advance(0.3);
    EXPECT_TRUE(viewer->mainToolbar()->isHidden());
    EXPECT_TRUE(viewer->mainPagebar()->isHidden());

    tap({384, 500});
    loop->drain();
    EXPECT_TRUE(viewer->mainToolbar()->isHidden()) << "within 0.75 s of hiding";
    // With the 0.3 s from before, about 1.3 s have now passed since the touch, beyond the 0.75 s
    // in which a tap is ignored.
    loop->advance(1);
    tap({384, 500});
    loop->advance(0.3);
    EXPECT_FALSE(viewer->mainToolbar()->isHidden());
    EXPECT_FALSE(viewer->mainPagebar()->isHidden());
    // Showing must also bring the alpha back to 1, or the bar would be there but not visible.
    EXPECT_EQ(viewer->mainToolbar()->alpha(), 1);
}

TEST_F(ReaderViewerTest, ThumbnailsOpenOverTheViewerAndAPickedPageShows) {
    open(pdf(6), 1, {{"item_title", "Annual report"}});
    viewer->tappedInToolbarThumbsButton(*viewer->mainToolbar(), viewer->mainToolbar()->thumbsButton());
    loop->drain();
    auto* thumbs = dynamic_cast<ThumbsViewController*>(nav->presentedViewController());
    ASSERT_NE(thumbs, nullptr);
    // The title comes from the item_title given when the viewer was opened.
    EXPECT_EQ(thumbs->displayTitle(), "Annual report");
    EXPECT_EQ(thumbs->modalTransitionStyle(), platform::ModalTransitionStyle::CrossDissolve);
    // A long press bookmarks page 5; a tap goes there and closes the screen.
    thumbs->thumbsViewDidPressThumbWithIndex(*thumbs->thumbsView(), 4);
    thumbs->thumbsViewDidSelectThumbWithIndex(*thumbs->thumbsView(), 4);
    loop->drain();
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(viewer->currentPage(), 5);
    EXPECT_EQ(viewer->document()->bookmarks(), std::set<int>{5});
    // A tag of 1 is the marked state: the bar has to follow the bookmark set from the other screen
    // once page 5 shows.
    EXPECT_EQ(viewer->mainToolbar()->markButton().tag(), 1);
}

TEST_F(ReaderViewerTest, DoneKeepsTheRecordGoesBackAndTurnsTheDeviceBackLater) {
    // Done needs a known screen under the viewer to go back to.
    auto below = push("Article");
    open(pdf(3), 2);
    viewer->lastScreenInterfaceOrientation = platform::InterfaceOrientation::LandscapeRight;
    viewer->showDocumentPage(3);
    viewer->document()->bookmarks().insert(3);
    viewer->tappedInToolbarDoneButton(*viewer->mainToolbar(), viewer->mainToolbar()->doneButton());
    // Checked before the loop runs: Done empties the thumbnail cache at once, not after the screen
    // has gone.
    EXPECT_EQ(ReaderThumbCache::sharedInstance().totalCost(), 0u);
    loop->drain();
    EXPECT_EQ(nav->topViewController(), below.get());
    EXPECT_EQ(platform::Application::shared().deviceOrientation(), platform::DeviceOrientation::Portrait);
    // The opener's orientation comes back a moment later (landscape right of the interface is the
    // device turned to its left).
    loop->advance(0.25);
    EXPECT_EQ(platform::Application::shared().deviceOrientation(), platform::DeviceOrientation::LandscapeLeft);

    // The shared objects are dropped so that the document below is read from its kept record and
    // not found in memory.
    zvtest::resetSharedInstances(loop);
    auto again = ReaderDocument::withDocumentFilePath(home->path() + "/report.pdf", std::nullopt);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->pageNumber(), 3);
    EXPECT_EQ(again->bookmarks(), std::set<int>{3});
}

// The index counts from the viewer down: Fourth is 1, Third 2, Second 3.
TEST_F(ReaderViewerTest, DoneWithABackIndexGoesThatManyScreensDown) {
    auto second = push("Second");
    push("Third");
    push("Fourth");
    open(pdf(2), 1, {{"backIndex", 3}});
    viewer->tappedInToolbarDoneButton(*viewer->mainToolbar(), viewer->mainToolbar()->doneButton());
    loop->drain();
    EXPECT_EQ(nav->topViewController(), second.get());
}

TEST_F(ReaderViewerTest, ANewRunOpensAtTheKeptPageWithItsBookmark) {
    const std::string path = pdf(6);
    open(path, 1);
    viewer->showDocumentPage(4);
    viewer->document()->bookmarks().insert(4);
    // The program ends without Done: the record is written as the application goes.
    platform::Application::shared().terminate();

    // The old viewer is let go and taken off the stack before the reset, so the next document
    // starts as in a new run.
    viewer.reset();
    nav->popViewControllerAnimated(false);
    zvtest::resetSharedInstances(loop);
    auto document = ReaderDocument::withDocumentFilePath(path, std::nullopt);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->pageNumber(), 4);
    EXPECT_EQ(document->bookmarks(), std::set<int>{4});
    // No page is passed here, so page 4 can only come from the document's own record.
    viewer = ReaderViewController::initWithReaderDocument(document);
    nav->pushViewController(viewer, false);
    loop->drain();
    EXPECT_EQ(viewer->currentPage(), 4);
    EXPECT_EQ(viewer->mainToolbar()->markButton().tag(), 1);
}

TEST_F(ReaderViewerTest, ThePageViewsDrawTheirPageInPixels) {
    zvtest::FixturePage page;
    page.blackBoxes = {Rect(0, 0, 306, 792)};  // the left half black
    open(pdf(0, {page}), 1);
    settleTiles();
    const ReaderContentTile& layer = viewer->contentViews().at(1)->contentPage().tileLayer();
    // More than one pixel per point, as the page is enlarged to the tablet's width.
    EXPECT_GT(layer.tileScale(), 1.0);
    // No tile may still be waiting, or the pixel checks below could meet a gap.
    EXPECT_EQ(layer.pendingCount(), 0u);
    // What the tiles show at a point of the page (its view points).
    auto darkAt = [&](Point point) -> std::optional<bool> {
        for (const auto& sub : layer.subviews()) {
            auto* tile = dynamic_cast<platform::ImageView*>(sub.get());
            // Subviews that are no image, have no image yet or lie elsewhere are passed over.
            if (!tile || !tile->image() || !tile->frame().contains(point)) continue;
            const double scale = tile->image()->scale();
            // The point is taken from the tile's corner and then scaled: 10 points into a tile
            // with image scale 2 is pixel 20.
            return zvtest::isDark(zvtest::pixelAt(*tile->image(), int((point.x - tile->frame().origin.x) * scale),
                                                  int((point.y - tile->frame().origin.y) * scale)));
        }
        // Where no tile covers the point the answer is empty, which equals neither true nor false,
        // so a gap fails both checks.
        return std::nullopt;
    };
    const double width = layer.bounds().size.width, height = layer.bounds().size.height;
    // The black box ends at 306 of 612, half the width: a quarter across is dark and three
    // quarters is light.
    EXPECT_EQ(darkAt({width / 4, height / 2}), true);
    EXPECT_EQ(darkAt({width * 3 / 4, height / 2}), false);
}

// ---- the screen factory's line ----

TEST_F(ReaderViewerTest, TheFactoryMakesTheReaderAndRefusesFilesThatAreNoReadablePDF) {
    // The factory can make a reader only after the reader screens are installed, so this comes
    // before the requests.
    installReaderScreens();
    ASSERT_TRUE(ZVScreenFactory::canMakeReaderScreen());
    const std::string good = pdf(2);
    const std::string text = home->path() + "/notes.pdf";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // factory reads it.
    std::ofstream(text) << "just some text, not a document\n";
    const std::string cut = home->path() + "/cut.pdf";
    {
        std::ifstream in(good, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // The first third keeps the PDF header but loses the end of the file, where a PDF's
        // cross-reference data is found.
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 3);
    }
    std::vector<std::pair<std::string, long>> refused = {{text, ReaderPDFErrorNotPDF},
                                                         {home->path() + "/missing.pdf", ReaderPDFErrorUnreadable}};
    // The locked case needs the qpdf tool to encrypt the file, so it is left out where the tool is
    // missing.
    if (zvtest::qpdfAvailable()) {
        const std::string locked = home->path() + "/locked.pdf";
        ASSERT_TRUE(zvtest::encryptPDF(good, locked, "secret", "owner"));
        refused.push_back({locked, ReaderPDFErrorLocked});
    }
    for (const auto& [path, code] : refused) {
        ZVScreenFactory::ReaderRequest request;
        request.filePath = path;
        platform::Error error;
        EXPECT_EQ(ZVScreenFactory::readerScreen(request, &error), nullptr) << path;
        EXPECT_EQ(error.code, code) << path;
    }
    // A truncated file opens or is refused as damaged; it never makes an empty viewer.
    {
        ZVScreenFactory::ReaderRequest request;
        request.filePath = cut;
        platform::Error error;
        auto screen = std::dynamic_pointer_cast<ReaderViewController>(ZVScreenFactory::readerScreen(request, &error));
        if (screen) EXPECT_GT(screen->document()->pageCount().value_or(0), 0);
        else EXPECT_EQ(error.code, ReaderPDFErrorDamaged);
    }

    ZVScreenFactory::ReaderRequest request;
    request.filePath = good;
    request.pdfInfo = {{"item_id", "77"}, {"item_title", "Report"}};
    // The request carries the orientation as a plain number; 4 must arrive as LandscapeLeft.
    request.lastScreenInterfaceOrientation = 4;
    auto screen = std::dynamic_pointer_cast<ReaderViewController>(ZVScreenFactory::readerScreen(request, nullptr));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->pdfInfoDict()["item_id"], "77");
    EXPECT_EQ(screen->lastScreenInterfaceOrientation, platform::InterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(screen->document()->pageCount(), 2);
}

// ---- the previewer's pages ----

// Every view of kind T under `view`, depth first.
template <typename T>
void collect(platform::View& view, std::vector<T*>& found) {
    // The view itself is tested before its children, so a root of kind T is found too.
    if (auto* typed = dynamic_cast<T*>(&view)) found.push_back(typed);
    for (const auto& sub : view.subviews()) collect(*sub, found);
}
// The pointers found do not own the views and hold only as long as the view tree does.
template <typename T>
std::vector<T*> viewsOf(platform::View& view) {
    std::vector<T*> found;
    collect(view, found);
    return found;
}

// Offers one path as the single preview item, whatever index is asked for.
class OneFile : public QLPreviewControllerDataSource {
public:
    explicit OneFile(std::string path) : path_(std::move(path)) {}
    long numberOfPreviewItemsInPreviewController(QLPreviewController&) override { return 1; }
    std::string previewItemAtIndex(QLPreviewController&, long) override { return path_; }

private:
    std::string path_;
};

TEST_F(ReaderViewerTest, APdfInThePreviewerShowsTheReadersPagesAndKeepsItsPage) {
    installReaderScreens();
    const std::string path = pdf(3);
    struct Case {
        std::string file;
        bool pages;
    };
    const std::string text = home->path() + "/notes.pdf";
    std::ofstream(text) << "just some text, not a document\n";
    // Both files are named .pdf, so the previewer has to judge by the content which of them gets
    // reader pages.
    for (const Case& c : {Case{path, true}, Case{text, false}}) {
        SCOPED_TRACE(c.file);
        // Made before the previewer, which keeps a plain pointer to it: locals go in reverse
        // order, so the source outlives the fixture's hold on the previewer.
        OneFile source(c.file);
        auto previewer = std::make_shared<QLPreviewController>();
        previewer->dataSource = &source;
        nav->pushViewController(previewer, false);
        loop->drain();
        settle();
        platform::View* content = previewer->contentView();
        ASSERT_NE(content, nullptr);
        if (!c.pages) {
            // No PDF after all: its details show, no empty reader.
            EXPECT_TRUE(viewsOf<ReaderContentView>(*content).empty());
            nav->popViewControllerAnimated(false);
            loop->drain();
            continue;
        }
        const auto pages = viewsOf<ReaderContentView>(*content);
        ASSERT_EQ(pages.size(), 2u) << "page 1 and its neighbour";
        EXPECT_TRUE(viewsOf<ReaderMainToolbar>(*content).empty()) << "the previewer's bar closes it, not Done";
        const auto pagebars = viewsOf<ReaderMainPagebar>(*content);
        ASSERT_EQ(pagebars.size(), 1u);
        ASSERT_NE(pagebars[0]->delegate(), nullptr);
        // The embedded pages have a page bar with a working delegate, so a jump goes the same way
        // as in the full viewer.
        pagebars[0]->delegate()->pagebarGotoPage(*pagebars[0], 3);
        loop->drain();
        // Leaving keeps the page shown, as Done does.
        nav->popViewControllerAnimated(false);
        loop->drain();
        EXPECT_EQ(ReaderDocument::withDocumentFilePath(path, std::nullopt)->pageNumber(), 3);
        // Released while its data source still exists, before the loop body ends.
        previewer.reset();
        settle();
    }
}

}  // namespace
