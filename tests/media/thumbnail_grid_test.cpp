// The thumbnail grid: columns per device and orientation, rows and their thumbnails, the "more"
// row, the overlays, picking a photo and turning the screen.

#include <gtest/gtest.h>

#include "support/ProcessState.h"

#include "core/ZVLocalizedString.h"
#include "media/ALPhotoSource.h"
#include "media/KMURLRequestQueue.h"
#include "media_images.h"
#include "platform/FileUtil.h"
#include "media/KMPhotoViewController.h"
#include "media/KMThumbsViewController.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Paths.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZVScreenFactory.h"

namespace {

using platform::Application;
using platform::DeviceKind;
using platform::InterfaceOrientation;
using platform::Json;

// A source that has loaded `loaded` of its `total` photos (or failed to load).
class PartlyLoadedSource : public KMPhotoSource {
public:
    // The first `loaded` photos exist and the rest are only promised by `total`. A total of -1
    // stands for an unknown number. Each photo gets a plain pointer back to this source, which in
    // turn owns the photos.
    PartlyLoadedSource(long loaded, long total) : total_(total) {
        for (long i = 0; i < loaded; ++i) {
            auto photo = std::make_shared<ALPhoto>("http://127.0.0.1:1/" + std::to_string(i) + ".jpg", "http://127.0.0.1:1/t" + std::to_string(i) + ".jpg",
                                                   platform::Size{});
            photo->setPhotoSource(this);
            photo->setIndex(i);
            photos_.push_back(photo);
        }
    }
    std::string title() const override { return title_; }
    long numberOfPhotos() const override { return total_; }
    // The index of the last photo at hand, -1 when there is none. Together with the total it tells
    // the grid whether more can be loaded: 39 against 120 means yes.
    long maxPhotoIndex() const override { return static_cast<long>(photos_.size()) - 1; }
    std::shared_ptr<KMPhoto> photoAtIndex(long index) const override {
        // An index that is promised but not yet loaded gives null, just like one out of range.
        return index >= 0 && index < static_cast<long>(photos_.size()) ? photos_[static_cast<size_t>(index)] : nullptr;
    }
    // Notes the request and never completes it, so a load stays outstanding for as long as a test
    // needs it to.
    void load(KMURLRequestCachePolicy, bool more) override { loads.push_back(more); }
    // Reports a failure to whoever observes the source, at a moment the test chooses.
    void fail() { didFailLoadWithError(platform::Error("NSURLErrorDomain", -1009)); }

    std::vector<bool> loads;

private:
    std::string title_ = "Harbour";
    long total_;
    std::vector<std::shared_ptr<KMPhoto>> photos_;
};

class PickingDelegate : public KMThumbsViewControllerDelegate {
public:
    void thumbsViewControllerDidSelectPhoto(KMThumbsViewController&, const std::shared_ptr<KMPhoto>& photo) override {
        // A null photo is noted as -1, so it cannot be mistaken for a real pick.
        picked.push_back(photo ? photo->index() : -1);
    }
    bool thumbsViewControllerShouldNavigateToPhoto(KMThumbsViewController&, const std::shared_ptr<KMPhoto>&) override {
        // False means that the grid just informs the delegate. True lets it go on and open the
        // photo itself.
        return navigates;
    }
    std::vector<long> picked;
    bool navigates = false;
};

class ThumbnailGridTest : public ::testing::Test {
protected:
    void SetUp() override { zvtest::resetProcessState(loop, home); }
    void TearDown() override {
        grid.reset();
        zvtest::releaseProcessState();
    }
    // Sets up the shared application, so call it before show(), which builds the grid from these
    // values. The size is the portrait one in either orientation; turning the device changes the
    // orientation alone.
    static void device(DeviceKind kind, double width, double height, InterfaceOrientation orientation) {
        Application::shared().setDeviceKind(kind);
        Application::shared().setScreenPortraitSize(platform::Size{width, height});
        Application::shared().setStatusBarOrientation(orientation);
    }
    void show(std::shared_ptr<KMPhotoSource> source) {
        grid = ZVScreenFactory::thumbsScreen(source, &delegate);
        // A plain controller lies below the grid, so that going back has something to return to.
        nav = std::make_shared<platform::NavigationController>(std::make_shared<platform::ViewController>());
        nav->pushViewController(grid, false);
        grid->view();
        // Nothing here drives the appearance callbacks, so the tests send them by hand. The reload
        // then builds the rows from the source.
        grid->viewWillAppear(false);
        grid->tableView().reloadData();
    }
    KMThumbsTableViewCell& row(long r) {
        // The cast tells a row of thumbnails from the row that loads more, which is a different
        // class. That one has to be fetched from the table directly.
        auto* cell = dynamic_cast<KMThumbsTableViewCell*>(grid->tableView().cellForRowAtIndexPath({0, r}).get());
        EXPECT_TRUE(cell) << "row " << r;
        return *cell;
    }
    // One entry for each thumbnail view in the row, including the unused ones at the end, which
    // stay in place but hidden.
    static std::vector<bool> shown(const KMThumbsTableViewCell& cell) {
        std::vector<bool> out;
        for (const auto& thumb : cell.thumbViews()) out.push_back(!thumb->isHidden());
        return out;
    }
    static std::shared_ptr<ALPhotoSource> gallery(int count) {
        Json entries = Json::array();
        // The entries carry no thumbnail address of their own, so a thumbnail shows the address of
        // the photo itself. Each name holds its index, which lets a test see which photo landed in
        // which cell.
        for (int i = 0; i < count; ++i) entries.push_back(Json{{"FilePath", "http://127.0.0.1:1/" + std::to_string(i) + ".jpg"}});
        return std::make_shared<ALPhotoSource>(entries);
    }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    std::shared_ptr<platform::NavigationController> nav;
    std::shared_ptr<KMThumbsViewController> grid;
    PickingDelegate delegate;
};

// On a phone the count follows the width. In the tablet cases it is 4 upright, either way up, and
// 6 on its side. A width of 40 is narrower than one 75 point thumbnail and still gives one column,
// so a row is never empty and nothing divides by zero columns.
TEST_F(ThumbnailGridTest, ColumnsFollowTheDeviceAndTheOrientation) {
    const struct {
        bool tablet;
        InterfaceOrientation orientation;
        double width;
        long columns;
    } cases[] = {
        {false, InterfaceOrientation::Portrait, 320, 4},       {false, InterfaceOrientation::Portrait, 375, 5},
        {false, InterfaceOrientation::LandscapeLeft, 480, 6},  {true, InterfaceOrientation::Portrait, 768, 4},
        {true, InterfaceOrientation::PortraitUpsideDown, 768, 4}, {true, InterfaceOrientation::LandscapeRight, 1024, 6},
        {true, InterfaceOrientation::LandscapeLeft, 1024, 6},  {false, InterfaceOrientation::Portrait, 40, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(KMThumbsColumnCount(c.tablet, c.orientation, c.width), c.columns);
    }
    EXPECT_EQ(KMThumbsFormattedCount(1234567), "1,234,567");
    EXPECT_EQ(KMThumbsFormattedCount(120), "120");
}

TEST_F(ThumbnailGridTest, NinePhotosOnANarrowPhoneFillThreeRows) {
    device(DeviceKind::Phone, 320, 480, InterfaceOrientation::Portrait);
    // Nine photos in rows of four take three rows, the last holding one photo. The second
    // thumbnail of row 1 is photo 1 * 4 + 1 = 5. The same place in row 2 would be photo 9, which
    // does not exist, so it has no address and is hidden.
    show(gallery(9));
    ASSERT_EQ(grid->tableView().numberOfRows(), 3);
    EXPECT_EQ(grid->rowHeight(), 80);
    EXPECT_EQ(shown(row(0)), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(shown(row(2)), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(row(1).thumbViews()[1]->thumbURL(), "http://127.0.0.1:1/5.jpg");
    EXPECT_EQ(row(2).thumbViews()[1]->thumbURL(), std::nullopt);
    EXPECT_EQ(row(0).thumbSize(), 75);
    // Thumbnails are 75 wide with 4 points between them, a step of 79. The fourth starts at 241
    // and ends at 316, which leaves the same 4 points at the right edge of a 320 point screen.
    EXPECT_EQ(row(0).thumbViews()[3]->frame(), platform::Rect(4 + 3 * 79, 0, 75, 75));
    EXPECT_EQ(grid->title(), ZVLocalizedString("AllPhotos"));
    EXPECT_EQ(grid->overlayView(), nullptr);
}

TEST_F(ThumbnailGridTest, WiderPhonesKeepTheRowInsideTheScreen) {
    device(DeviceKind::Phone, 375, 667, InterfaceOrientation::Portrait);
    show(gallery(10));
    // Five thumbnails of 75 points fill all 375 points before any gap is added, so they have to be
    // smaller here for the last one to end inside the screen.
    const auto& last = row(0).thumbViews().back();
    EXPECT_EQ(row(0).columnCount(), 5);
    EXPECT_LE(last->frame().origin.x + last->frame().size.width, 375);
}

TEST_F(ThumbnailGridTest, ASourceWithMoreToLoadEndsWithTheMoreRow) {
    device(DeviceKind::Phone, 320, 480, InterfaceOrientation::Portrait);
    auto source = std::make_shared<PartlyLoadedSource>(40, 120);
    show(source);
    // Forty loaded photos make ten full rows of four, and the row for loading more comes after
    // them at index 10.
    ASSERT_EQ(grid->tableView().numberOfRows(), 11);
    auto more = std::dynamic_pointer_cast<KMTableMoreButtonCell>(grid->tableView().cellForRowAtIndexPath({0, 10}));
    ASSERT_TRUE(more);
    EXPECT_EQ(more->textLabel().text(), "Load More Photos...");
    EXPECT_EQ(more->subtitleLabel().text(), "Showing 40 of 120 Photos");
    // Showing the grid may have asked the source to load already. Only requests made by the taps
    // should count below.
    source->loads.clear();
    more->tap();
    // The source never finishes the first request, so the second tap falls while it is outstanding
    // and must not start another.
    more->tap();
    EXPECT_EQ(source->loads, std::vector<bool>{true});

    // With an unknown total there is nothing to compare the loaded photos with, so no further row
    // is offered.
    auto unknown = std::make_shared<PartlyLoadedSource>(3, -1);
    KMThumbsDataSource rows(unknown, nullptr);
    EXPECT_FALSE(rows.hasMoreToLoad());
    // Asks the data source directly for its last row, without building a grid. More than a
    // thousand photos show that both numbers in the text get thousands separators.
    auto counting = std::make_shared<PartlyLoadedSource>(1001, 5000);
    KMThumbsDataSource many(counting, nullptr);
    auto item = std::dynamic_pointer_cast<KMTableMoreButton>(
        many.tableViewObjectForRowAtIndexPath(grid->tableView(), {0, many.tableViewNumberOfRowsInSection(grid->tableView(), 0) - 1}));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->subtitle, "Showing 1,001 of 5,000 Photos");
}

TEST_F(ThumbnailGridTest, AnEmptyOrFailedSourceShowsItsOverlay) {
    device(DeviceKind::Tablet, 768, 1024, InterfaceOrientation::Portrait);
    show(gallery(0));
    EXPECT_EQ(grid->tableView().numberOfRows(), 0);
    ASSERT_TRUE(grid->overlayView());
    EXPECT_EQ(grid->overlayView()->titleLabel().text(), "No Photos");
    EXPECT_EQ(grid->overlayView()->subtitleLabel().text(), "This photo set contains no photos.");
    // Below the status bar and the navigation bar.
    EXPECT_EQ(grid->overlayView()->frame().origin.y, grid->barsHeight());

    auto failing = std::make_shared<PartlyLoadedSource>(0, 0);
    show(failing);
    // The failure arrives after the grid is already on screen. This source has no photos either,
    // so the check also shows that the error is displayed in preference to the message for an
    // empty set.
    failing->fail();
    ASSERT_TRUE(grid->overlayView());
    EXPECT_EQ(grid->shownState(), KMModelViewState::Error);
    EXPECT_EQ(grid->overlayView()->subtitleLabel().text(), "Unable to load this photo set.");
}

TEST_F(ThumbnailGridTest, TheThirdThumbnailOfTheSecondRowIsPhotoSix) {
    device(DeviceKind::Tablet, 768, 1024, InterfaceOrientation::Portrait);
    show(gallery(12));
    ASSERT_EQ(row(1).columnCount(), 4);
    // Row 1 and column 2, both counted from zero, in rows of four: 1 * 4 + 2 = 6. The tap further
    // down, at row 2 and column 3, gives 11 in the same way.
    row(1).thumbViews()[2]->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_EQ(delegate.picked, std::vector<long>{6});
    // The browser declines: picking only informs it.
    EXPECT_EQ(nav->topViewController(), grid.get());
    // A delegate that lets the grid go on: the grid opens a browser of its own on the photo.
    delegate.navigates = true;
    row(2).thumbViews()[3]->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_EQ(delegate.picked, (std::vector<long>{6, 11}));
    // Lets queued work run before looking at the top controller, because opening the browser need
    // not be finished when the tap returns.
    loop->drain();
    auto* browser = dynamic_cast<KMPhotoViewController*>(nav->topViewController());
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->centerPhotoIndex(), 11);
}

TEST_F(ThumbnailGridTest, TurningATabletChangesRowsThumbnailsAndColumns) {
    device(DeviceKind::Tablet, 768, 1024, InterfaceOrientation::Portrait);
    show(gallery(12));
    // The row is the thumbnail plus a 14 point gap: 175 + 14 upright, and 154 + 14 = 168 after the
    // turn.
    EXPECT_EQ(grid->rowHeight(), 189);
    EXPECT_EQ(row(0).thumbSize(), 175);
    EXPECT_EQ(row(0).thumbOrigin(), (platform::Point{14, 0}));
    EXPECT_EQ(grid->tableView().numberOfRows(), 3);
    Application::shared().setStatusBarOrientation(InterfaceOrientation::LandscapeLeft);
    // The new orientation is set first and the callback is given the old one, so the grid has to
    // read the current orientation from the application. If the two calls were swapped it would
    // lay itself out for portrait again.
    grid->didRotateFromInterfaceOrientation(InterfaceOrientation::Portrait);
    EXPECT_EQ(grid->rowHeight(), 168);
    EXPECT_EQ(row(0).thumbSize(), 154);
    EXPECT_EQ(row(0).columnCount(), 6);
    // The same twelve photos now fill two rows of six. The last cell is photo 1 * 6 + 5 = 11, so
    // the row contents must be rebuilt and not just resized.
    EXPECT_EQ(grid->tableView().numberOfRows(), 2);
    EXPECT_EQ(shown(row(1)), (std::vector<bool>{true, true, true, true, true, true}));
    EXPECT_EQ(row(1).thumbViews()[5]->thumbURL(), "http://127.0.0.1:1/11.jpg");
    EXPECT_EQ(grid->tableView().contentInset().top, grid->barsHeight() + 12);
    // A tablet may also be turned upside down; the phone in the next test refuses that
    // orientation.
    EXPECT_TRUE(grid->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::PortraitUpsideDown));
}

TEST_F(ThumbnailGridTest, ThumbnailsLoadOnlyWhileTheGridShowsAndBackPopsIt) {
    device(DeviceKind::Phone, 320, 480, InterfaceOrientation::Portrait);
    show(gallery(5));
    EXPECT_FALSE(grid->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::PortraitUpsideDown));
    // Leaving the screen must reach the thumbnails in rows that already exist, and coming back
    // must release the same ones.
    grid->viewDidDisappear(false);
    EXPECT_TRUE(row(0).thumbViews()[0]->isLoadingSuspended());
    grid->viewDidAppear(false);
    EXPECT_FALSE(row(0).thumbViews()[0]->isLoadingSuspended());
    ASSERT_TRUE(grid->navigationItem().leftBarButtonItem());
    // The plain controller from show() and the grid on top of it. Going back removes the grid and
    // leaves the first, once the loop has run.
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    grid->backAction();
    loop->drain();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// Thumbnails show their pictures through the network image view; while the grid is off screen
// nothing loads, and the pictures come when it shows again.
TEST_F(ThumbnailGridTest, ThumbnailPicturesLoadWhenTheGridShows) {
    device(DeviceKind::Phone, 320, 480, InterfaceOrientation::Portrait);
    const std::string documents = platform::Paths::documentsDirectory();
    Json entries = Json::array();
    for (int i = 0; i < 2; ++i) {
        const std::string name = "thumb" + std::to_string(i) + ".png";
        ASSERT_TRUE(platform::writeFileAtomically(documents + "/" + name, mediatest::pngOfSize(120, 90)));
        entries.push_back(Json{{"FilePath", "documents://" + name}});
    }
    // The name climbs out of the documents folder. The entry still counts as a photo and takes up
    // the third cell.
    entries.push_back(Json{{"FilePath", "documents://../outside.png"}});
    grid = ZVScreenFactory::thumbsScreen(std::make_shared<ALPhotoSource>(entries), &delegate);
    nav = std::make_shared<platform::NavigationController>(grid);
    grid->view();
    grid->tableView().reloadData();
    // Loading is suspended before the loop gets a chance to run, so no picture can arrive before
    // the first check.
    grid->suspendLoadingThumbnails(true);
    KMThumbView& first = *row(0).thumbViews()[0];
    EXPECT_TRUE(first.isLoadingSuspended());
    // Runs whatever is queued. Without this the missing picture below would prove nothing, since
    // it might merely not have had its turn.
    loop->drain();
    EXPECT_FALSE(first.imageForState(platform::ControlStateNormal));

    grid->viewDidAppear(false);
    auto shows = [&] { return first.imageForState(platform::ControlStateNormal).has_value(); };
    // The picture does not come within the call that resumes loading, so the loop runs until it is
    // there or the limit is reached.
    ASSERT_TRUE(loop->runUntil(shows, 10));
    // Waits for the remaining requests too. An empty third thumbnail then means that its picture
    // was refused and not that it is still on its way.
    ASSERT_TRUE(loop->runUntil([] { return KMURLRequestQueue::mainQueue().pendingCount() == 0; }, 10));
    EXPECT_TRUE(row(0).thumbViews()[1]->imageForState(platform::ControlStateNormal));
    // A picture outside its folder is never read: its thumbnail stays empty.
    EXPECT_FALSE(row(0).thumbViews()[2]->imageForState(platform::ControlStateNormal));
    // Three entries in a row of four leave the last cell without a photo, so it is hidden, unlike
    // the third, which is there but has no picture.
    EXPECT_TRUE(row(0).thumbViews()[3]->isHidden());
}

}  // namespace
