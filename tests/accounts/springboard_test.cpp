// The springboard: grids per page and orientation, pages and the page control, centring, icon
// arrivals, launching a tapped app and the sign-out button.

#include <gtest/gtest.h>

#include "support/ProcessState.h"
#include "support/SamplePublication.h"

#include "accounts/ZVAppIconView.h"
#include "accounts/ZVSBAppDataDownloader.h"
#include "accounts/ZVSpringBoardViewController.h"
#include "core/ZVCache.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "screens/ZVScreenFactory.h"

namespace {

using platform::Rect;
using Board = ZVSpringBoardViewController;

// Entry i gets index 500 + i, which is also the tag its tile is looked up by, net id 40000 + i and
// title "App i": entry 1 is tag 501, net id "40001", "App 1". The icon addresses are on the
// loopback interface, so asking for them stays on this machine.
std::vector<ZVAppInfo> appsOf(int count) {
    std::vector<ZVAppInfo> apps;
    for (int i = 0; i < count; ++i) {
        ZVAppInfo app;
        app.index = 500 + i;
        app.appNetID = std::to_string(40000 + i);
        app.appTitle = "App " + std::to_string(i);
        app.iconURL = "http://127.0.0.1:9/icons/" + std::to_string(i) + ".png";
        apps.push_back(app);
    }
    return apps;
}

TEST(SpringBoardGrid, RowsAndColumnsPerCount) {
    struct Case {
        long n, rows, columns;
    };
    // Columns stop at four and rows grow instead: 13 and 16 both give 4 by 4, 17 needs a fifth
    // row. Seven apps get 3 by 3 with two cells left empty, and no apps give an empty grid rather
    // than one cell.
    const Case cases[] = {{1, 1, 1}, {3, 1, 3}, {4, 2, 2}, {5, 2, 3}, {6, 2, 3}, {7, 3, 3},
                          {12, 3, 4}, {13, 4, 4}, {16, 4, 4}, {17, 5, 4}, {20, 5, 4}, {0, 0, 0}};
    for (const Case& c : cases) {
        const auto grid = Board::gridForCount(c.n);
        EXPECT_EQ(grid["ROW"].get<long>(), c.rows) << c.n;
        EXPECT_EQ(grid["COLUMNS"].get<long>(), c.columns) << c.n;
    }
    // Five apps: three rows of two in portrait, two rows of three in landscape; three or fewer as they are.
    EXPECT_EQ(Board::drawnGrid(5, false), (std::pair<long, long>{3, 2}));
    EXPECT_EQ(Board::drawnGrid(5, true), (std::pair<long, long>{2, 3}));
    EXPECT_EQ(Board::drawnGrid(3, false), (std::pair<long, long>{1, 3}));
    // A page holds twenty icons (five rows of four), so the 21st opens a second page, and an empty
    // list has no page at all.
    EXPECT_EQ(Board::pageCount(20), 1);
    EXPECT_EQ(Board::pageCount(21), 2);
    EXPECT_EQ(Board::pageCount(0), 0);
}

TEST(SpringBoardGrid, FramesPerDeviceAndOrientation) {
    struct Case {
        bool tablet, landscape;
        platform::Size view, scroller;
    };
    // In both orientations the scroller keeps the view's width and leaves a strip below it: 68
    // points on the tablet (748 - 680, 1004 - 936) and 40 on the phone (300 - 260, 460 - 420). The
    // page control goes into that strip.
    const Case cases[] = {{true, true, {1024, 748}, {1024, 680}},
                          {true, false, {768, 1004}, {768, 936}},
                          {false, true, {480, 300}, {480, 260}},
                          {false, false, {320, 460}, {320, 420}}};
    for (const Case& c : cases) {
        const auto frames = Board::framesFor(c.tablet, c.landscape);
        EXPECT_EQ(frames.view, c.view);
        EXPECT_EQ(frames.scroller, c.scroller);
    }
}

class SpringBoard : public ::testing::Test {
protected:
    void SetUp() override { zvtest::resetProcessState(loop, home); }
    void TearDown() override { zvtest::releaseProcessState(); }
    // The list and the launch callback are set before the view is first asked for, and the loop is
    // drained afterwards, so tests meet a finished layout. The callback captures the fixture, so a
    // board must not launch anything once its test is over.
    std::shared_ptr<Board> open(int count) {
        auto board = std::make_shared<Board>();
        board->numberOfAppsArray = appsOf(count);
        board->launchRequested = [this] { ++launches; };
        board->view();
        loop->drain();
        return board;
    }
    // Takes the app's index (500 and up), not its position. The result is null when no view
    // carries the tag or the view is not an icon, so check it first where the tile itself is in
    // question.
    static ZVAppIconView* tile(Board& board, int index) {
        return dynamic_cast<ZVAppIconView*>(board.springBoardScroller->viewWithTag(index));
    }
    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    int launches = 0;
};

TEST_F(SpringBoard, TwentyOneAppsMakeTwoPagesAndASingleCentredIcon) {
    auto board = open(21);
    // One scroller width for each page: 2 × 768 = 1536 points wide, with the height unchanged, so
    // only sideways paging is possible.
    EXPECT_EQ(board->springBoardScroller->contentSize(), (platform::Size{2 * 768, 936}));
    EXPECT_TRUE(board->springBoardScroller->isPagingEnabled());
    auto* control = dynamic_cast<platform::PageControl*>(board->view().viewWithTag(Board::kPageControlTag));
    ASSERT_TRUE(control);
    EXPECT_EQ(control->numberOfPages(), 2);
    EXPECT_EQ(control->currentPage(), 0);
    // The control fills the 68 points between the scroller's bottom at 936 and the view's at 1004.
    EXPECT_EQ(control->frame(), Rect(0, 936, 768, 1004 - 936));
    // Pages count from zero: 21 apps split into 20 and 1, and a page past the end answers 0
    // instead of a negative number.
    EXPECT_EQ(board->getNumberOfAppsForPage(0), 20);
    EXPECT_EQ(board->getNumberOfAppsForPage(1), 1);
    EXPECT_EQ(board->getNumberOfAppsForPage(2), 0);
    ASSERT_TRUE(tile(*board, 520));
    // App 20 is alone on the second page, so it is centred there: x is 768 for the first page plus
    // (768 - 170) / 2 = 299, which makes 1067, and y is (936 - 170) / 2 = 383.
    EXPECT_EQ(tile(*board, 520)->frame(), Rect(768 + (768 - 170) / 2.0, (936 - 170) / 2.0, 170, 170));
    EXPECT_EQ(board->layOutDict.at(1)["ROW"].get<long>(), 1);
    // Twenty apps: one page, no page control.
    auto single = open(20);
    EXPECT_FALSE(single->view().viewWithTag(Board::kPageControlTag));
}

TEST_F(SpringBoard, FiveAppsOnATabletInBothOrientations) {
    auto board = open(5);
    // Portrait: three rows of two, centred in 768 × 936.
    EXPECT_EQ(tile(*board, 500)->frame(), Rect((768 - 340) / 2.0, (936 - 510) / 2.0, 170, 170));
    // With two columns the second app is one tile to the right (214 + 170 = 384) and the third
    // starts the next row (213 + 170 = 383).
    EXPECT_EQ(tile(*board, 501)->frame().origin.x, (768 - 340) / 2.0 + 170);
    EXPECT_EQ(tile(*board, 502)->frame().origin.y, (936 - 510) / 2.0 + 170);
    board->willRotateToInterfaceOrientation(platform::InterfaceOrientation::LandscapeLeft, 0.3);
    // Landscape: two rows of three in 1024 × 680, the same tiles moved.
    EXPECT_EQ(board->view().frame().size, (platform::Size{1024, 748}));
    EXPECT_EQ(tile(*board, 500)->frame(), Rect((1024 - 510) / 2.0, (680 - 340) / 2.0, 170, 170));
    // With three columns it is now the fourth app, 503, that starts the second row, at 170 + 170 =
    // 340.
    EXPECT_EQ(tile(*board, 503)->frame().origin.y, (680 - 340) / 2.0 + 170);
    // Counting the icon views shows that the turn reuses the five tiles; building new ones beside
    // the old would give ten.
    int tiles = 0;
    for (const auto& view : board->springBoardScroller->subviews()) tiles += dynamic_cast<ZVAppIconView*>(view.get()) != nullptr;
    EXPECT_EQ(tiles, 5);
    EXPECT_EQ(tile(*board, 500)->titleLabel->text(), "App 0");
}

TEST_F(SpringBoard, AnIconForAnOldAddressIsKeptButNotShown) {
    auto board = open(2);
    // Another picture than the placeholder, so that showing it would change the button.
    auto icon = platform::Image::named("Dark_Circle.png");
    ASSERT_TRUE(icon);
    const std::string bytes = icon->data();
    // Taken before any icon arrives, so the comparison of bytes further down is against the
    // placeholder.
    const auto before = tile(*board, 500)->iconButton->backgroundImageForState(platform::ControlStateNormal);
    ASSERT_TRUE(before);
    board->iconArrived(500, "http://127.0.0.1:9/icons/old.png", bytes, false);
    // The icon may reach the cache after iconArrived has returned, so the loop is run until the
    // entry appears, for at most ten seconds.
    ASSERT_TRUE(loop->runUntil([] { return ZVCache::sharedCache().hasDataForPath("http://127.0.0.1:9/icons/old.png", 4); }, 10));
    EXPECT_EQ(tile(*board, 500)->iconButton->backgroundImageForState(platform::ControlStateNormal)->data(), before->data());
    // The current address is shown, fading in.
    board->iconArrived(501, board->numberOfAppsArray[1].iconURL, bytes, false);
    EXPECT_EQ(tile(*board, 501)->iconButton->backgroundImageForState(platform::ControlStateNormal)->data(), bytes);
    // A page that is no picture is neither kept nor shown.
    board->iconArrived(500, board->numberOfAppsArray[0].iconURL, "<html>404</html>", false);
    loop->drain();
    EXPECT_FALSE(ZVCache::sharedCache().hasDataForPath(board->numberOfAppsArray[0].iconURL, 4));
}

TEST_F(SpringBoard, ATapLaunchesItsAppBehindTheWaitingOverlay) {
    auto board = open(3);
    // The tap goes through the button's own action, so the wiring from button to launch is covered
    // too. The asserts follow without draining the loop: the defaults and the callback must be
    // done by the time the tap returns.
    tile(*board, 501)->iconButton->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    EXPECT_EQ(launches, 1);
    EXPECT_EQ(defaults.stringForKey("Dynamic_netId").value_or(""), "40001");
    EXPECT_EQ(defaults.stringForKey("appTitle").value_or(""), "App 1");
    auto* overlay = board->view().viewWithTag(Board::kWaitingOverlayTag);
    ASSERT_TRUE(overlay);
    bool titled = false;
    for (const auto& view : overlay->subviews())
        if (auto* label = dynamic_cast<platform::Label*>(view.get())) titled = label->text() == "Loading App 1";
    EXPECT_TRUE(titled);
    // A tag past the list forgets the app and still asks for the launch.
    board->appIconTapped(900);
    EXPECT_EQ(launches, 2);
    EXPECT_FALSE(defaults.objectForKey("Dynamic_netId"));
    EXPECT_FALSE(defaults.objectForKey("appTitle"));
}

TEST_F(SpringBoard, TheSignOutButtonSitsTopRight) {
    auto board = open(1);
    auto* button = board->view().viewWithTag(Board::kSignOutTag);
    ASSERT_TRUE(button);
    // The left edge is at 688 and the button is 60 wide, which leaves a margin of 20 to the right
    // edge of the 768-point view.
    EXPECT_EQ(button->frame(), Rect(768 - 80, 15, 60, 30));
    EXPECT_EQ(static_cast<platform::Button*>(button)->titleLabel().text(), "logout");
}

TEST_F(SpringBoard, AppDataIsKeptOnlyWhenItArrivesAsJson) {
    std::unique_ptr<sampleserver::SampleServer> server;
    // The helper reports its failures with fatal assertions, which would end only the helper; this
    // wrapper ends the test as well, before the server is used.
    ASSERT_NO_FATAL_FAILURE(zvtest::startSampleServer(server));
    server->addRouteKnob({.method = "POST", .path = "/apps.json", .body = R"({"apps":[]})"});
    auto board = open(1);
    struct Case {
        const char* path;
        bool kept;
    };
    for (const Case& c : {Case{"/apps.json", true}, Case{"/missing.json", false}}) {
        SCOPED_TRACE(c.path);
        const std::string url = server->rootURL() + c.path;
        auto operation = std::make_shared<ZVSBAppDataDownloader>();
        operation->setDataURL(url);
        operation->setDelegate(board);
        // Calling main directly runs the download on the test's own thread, so the operation is
        // already finished at the next line, whether or not the address answered with data.
        operation->main();
        EXPECT_TRUE(operation->isFinishedOperation());
        if (c.kept) {
            EXPECT_TRUE(loop->runUntil([&] { return ZVCache::sharedCache().hasDataForPath(url, 4); }, 10));
        } else {
            // There is no event to wait for when nothing is to be kept, so the pending work is run
            // out before looking.
            loop->drain();
            EXPECT_FALSE(ZVCache::sharedCache().hasDataForPath(url, 4));
        }
    }
    // Without an address nothing is asked.
    const size_t asked = server->requests().size();
    ZVSBAppDataDownloader().main();
    EXPECT_EQ(server->requests().size(), asked);
}

TEST_F(SpringBoard, TheFactoryMakesIt) {
    EXPECT_TRUE(ZVScreenFactory::canMakeViewerScreenOfKind(ZVViewerScreenKind::SpringBoard));
    // The cast matters as much as the answer above: the factory must hand out this very screen and
    // not some other view controller.
    EXPECT_TRUE(std::dynamic_pointer_cast<Board>(ZVScreenFactory::viewerScreenOfKind(ZVViewerScreenKind::SpringBoard, "")));
}

}  // namespace
