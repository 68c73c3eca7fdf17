// The photo browser under the gallery: paging with its title and buttons, the large picture a
// moment after a change, the thumbnail grid and back, the bars, and the gallery's own part — the
// pages a customizer adds, taps, and closing over the screen below.

#include <gtest/gtest.h>

#include "bad_pictures.h"
#include "gallery_fixture.h"
#include "support/ProcessState.h"

#include "core/ZVConstants.h"
#include "core/DefaultCustomizationFactory.h"
#include "media/ALPhotoSource.h"
#include "media/ALThumbsViewController.h"
#include "media/KMURLRequestQueue.h"
#include "appshell/ZVKeyCommands.h"
#include "platform/ui/KeyCommand.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "screens/ZVScreenFactory.h"
#include "templates/ZVViewController.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using platform::Json;
using platform::Point;

// A screen below the gallery that draws its page again only when told.
class RedrawingPageScreen : public ZVViewController {
public:
    // Starts as loaded, so a gallery closed above this screen is popped without waiting. The
    // closing test sets it to false to make the gallery hold on until the page is drawn again.
    RedrawingPageScreen() : ZVViewController("PageScreen") {}
    bool loaded = true;
    bool isCurrentPageIsLoaded() const override { return loaded; }
};

// A customizer that adds pages of its own and hears taps.
class PageAddingCustomizer : public PhotoViewerCustomizationInterface {
public:
    // Read afresh at each getCustomViews call, so one customizer can serve several openings with
    // different positions.
    std::vector<std::string> positions;
    // Both only grow: a test that opens several galleries compares against a value taken just
    // before its tap, or knows that nothing was counted earlier.
    int taps = 0, corner = 0;
    std::vector<std::string> indexes;
    bool respondsTo(Operation op) const override {
        return op == Operation::GetCustomViews || op == Operation::PhotoViewTapped || op == Operation::DisplayCaptionView ||
               op == Operation::SetIndex || op == Operation::SetCurrentViewData;
    }
    std::vector<CustomView> getCustomViews(const Json&) override {
        std::vector<CustomView> pages;
        // A new view is made for each position at each call. The position text is passed on
        // unchecked, "two" and "-1" included, so that sorting out bad ones is left to the gallery.
        for (const auto& at : positions) pages.push_back({std::make_shared<platform::View>(), at});
        return pages;
    }
    void photoViewTapped() override { ++taps; }
    void displayCaptionView() override { ++corner; }
    void setIndex(const std::string& index) override { indexes.push_back(index); }
};

// Photos whose large picture is "/p/N.png" and whose small one is "/t/N.png".
class TwoSizeSource : public KMPhotoSource {
public:
    // Small and large pictures get different addresses, so a test can tell from a page's URL which
    // version it is showing. The photos are handed a plain `this`, which doesn't keep the source
    // alive; whoever builds the source must hold on to it while its photos are in use.
    TwoSizeSource(const nettest::HttpServer& server, int count) {
        for (int n = 0; n < count; ++n) {
            auto photo = std::make_shared<ALPhoto>(server.url("/p/" + std::to_string(n) + ".png"),
                                                   server.url("/t/" + std::to_string(n) + ".png"), platform::Size{});
            photo->setPhotoSource(this);
            photo->setIndex(n);
            photos_.push_back(photo);
        }
    }
    std::string title() const override { return "Two sizes"; }
    long numberOfPhotos() const override { return static_cast<long>(photos_.size()); }
    // Gives -1 for an empty source.
    long maxPhotoIndex() const override { return numberOfPhotos() - 1; }
    // Any position outside 0 to count - 1 gives null rather than reading past the vector, so a
    // caller may ask for the neighbours of the first and last photo.
    std::shared_ptr<KMPhoto> photoAtIndex(long i) const override {
        return i >= 0 && i < numberOfPhotos() ? photos_[static_cast<size_t>(i)] : nullptr;
    }

private:
    std::vector<std::shared_ptr<KMPhoto>> photos_;
};

// Builds one finger's touch for handing straight to a scroll view. The previous location equals
// the current one, so a single touch carries no movement: a drag exists only as a run of touches
// at changing locations.
platform::Touch touchOn(KMScrollView& sv, Point p, platform::TouchPhase phase) {
    platform::Touch t;
    t.phase = phase;
    t.locationInWindow = p;
    t.previousLocationInWindow = p;
    // Needs a scroll view that is already owned by a shared_ptr; shared_from_this fails on one
    // that isn't.
    t.view = sv.shared_from_this();
    t.tapCount = 1;
    return t;
}

// Runs the gallery against a local HTTP server, on the window, navigation stack and run loop set
// up by the base fixture. Tests move time on with advance() and let pending work finish with
// settle(), so the order of those calls is part of what they check.
class PhotoGalleryTest : public mediatest::GalleryFixture<RedrawingPageScreen> {
protected:
    void SetUp() override {
        GalleryFixture::SetUp();
        // Made before the server starts, because the handler below reads it through `this` for
        // each request.
        picture = mediatest::pngOfSize(64, 48, 0x3366ccff);
        server = std::make_unique<nettest::HttpServer>([this](httplib::Server& s, nettest::HttpServer&) {
            // Large and small addresses get the same bytes, and any number matches. Only the URL
            // tells the two versions apart, never the picture itself.
            s.Get(R"(/[pt]/(\d+)\.png)", [this](const httplib::Request&, httplib::Response& res) {
                res.set_content(picture, "image/png");
            });
        });
        KMURLRequestQueue::mainQueue().timeout = 2;
    }
    void TearDown() override {
        // The gallery goes before the server it loads from, and both go before the base fixture is
        // taken down. Stopping the server here also matters for `picture`: it is declared after
        // `server`, so it would be destroyed first while the handler could still read it.
        gallery.reset();
        server.reset();
        GalleryFixture::TearDown();
    }
    std::string photoURL(int n) const { return server->url("/p/" + std::to_string(n) + ".png"); }
    // A gallery of `count` photos opened at `centre` as the photo command does, pushed.
    void open(int count, int centre = 0, bool topToolbar = true) {
        // Both address keys hold the same URL, and the size text matches the 64 by 48 picture made
        // in SetUp. A count of 0 passes a default Json instead of an empty array.
        Json entries = Json::array();
        for (int n = 0; n < count; ++n) entries.push_back({{"FilePath", photoURL(n)}, {"HttpUrl", photoURL(n)}, {"FileSize", "64*48"}});
        gallery = ZVScreenFactory::galleryScreen(count ? entries : Json());
        // The settings go in before the push, so the gallery already has them when it first
        // appears.
        gallery->centerIndex = centre;
        gallery->albumbTitle = "Harbour";
        gallery->needToShowTopToolbar = topToolbar;
        gallery->needToShowBottomToolbar = true;
        nav->pushViewController(gallery, false);
        settle();
    }
    std::string title() const { return gallery->navigationItem().title; }
    // The "see all" button is judged by the presence of a right bar item, since that is the slot
    // it takes.
    bool seeAll() const { return gallery->navigationItem().rightBarButtonItem() != nullptr; }
    // One finger from the middle by `dx` points, let go.
    void drag(double dx) {
        send({160, 240}, platform::TouchPhase::Began);
        for (int i = 1; i <= 10; ++i) send({160 + dx * i / 10, 240}, platform::TouchPhase::Moved);
        send({160 + dx, 240}, platform::TouchPhase::Ended);
    }

    std::unique_ptr<nettest::HttpServer> server;
    std::string picture;
};

// ---- the browser --------------------------------------------------------------------------------

TEST_F(PhotoGalleryTest, TitleSeeAllAndButtonsFollowThePosition) {
    // `centre` counts from 0 and the title from 1: centre 2 of 12 reads "3 of 12". The first and
    // last rows each switch off one button, and the single photo switches off both.
    const struct {
        const char* name;
        int count, centre;
        std::string title;
        bool seeAll, previous, next;
    } cases[] = {
        {"the third of twelve", 12, 2, "3 of 12", true, true, true},
        {"the first", 12, 0, "1 of 12", true, false, true},
        {"the last", 12, 11, "12 of 12", true, true, false},
        {"one photo: no grid, nowhere to go", 1, 0, "1 of 1", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.count, c.centre);
        EXPECT_EQ(gallery->centerPhotoIndex(), c.centre);
        // The gallery and its pager each report a position, so both are checked; one could move
        // without the other.
        EXPECT_EQ(pager().centerPageIndex(), c.centre);
        EXPECT_EQ(title(), c.title);
        EXPECT_EQ(seeAll(), c.seeAll);
        EXPECT_EQ(gallery->previousButton()->isEnabled(), c.previous);
        EXPECT_EQ(gallery->nextButton()->isEnabled(), c.next);
        // Back to the root, so that the next case is pushed over the same screen and not on top of
        // this gallery.
        nav->popToRootViewControllerAnimated(false);
        settle();
    }
}

TEST_F(PhotoGalleryTest, NextAndPreviousSlideOnePageAndStopAtTheEnds) {
    open(3, 1);
    gallery->nextAction();
    // The small extra carries the clock past the end of the slide, so the title is read after the
    // page has settled.
    advance(KMScrollView::kFlickDuration + 0.05);
    EXPECT_EQ(title(), "3 of 3");
    gallery->nextAction();  // the last: nothing to slide to
    advance(KMScrollView::kFlickDuration + 0.05);
    EXPECT_EQ(title(), "3 of 3");
    // From the third photo, position 2, the first press starts a slide to position 1. The second
    // arrives before any time has passed, so the result must be 1 and not 0.
    gallery->previousAction();
    gallery->previousAction();
    advance(KMScrollView::kFlickDuration + 0.05);
    EXPECT_EQ(gallery->centerPhotoIndex(), 1) << "a second press during the slide does not skip a page";
}

TEST_F(PhotoGalleryTest, ADragFlicksToTheNextPhotoWhoseLargePictureComesHalfASecondLater) {
    // Photos whose small version differs from the large one: a page shows its preview first.
    auto source = std::make_shared<TwoSizeSource>(*server, 12);
    // The plain browser is built directly, because open() gives a photo the same address under
    // both of its keys and the switch from preview to large picture would not show in the URL.
    auto browser = std::make_shared<KMPhotoViewController>(std::static_pointer_cast<KMPhotoSource>(source));
    nav->pushViewController(browser, false);
    loop->drain();
    browser->view().layoutIfNeeded();
    KMScrollView& sv = *browser->scrollView();
    // An empty string stands for "no centre page yet", so a comparison fails with a message
    // instead of following a null pointer.
    auto centreURL = [&] { return browser->centerPhotoView() ? browser->centerPhotoView()->urlPath() : ""; };
    ASSERT_EQ(centreURL(), server->url("/p/0.png")) << "the first photo's large picture at once";
    // The neighbour's preview comes from the network.
    ASSERT_TRUE(loop->runUntil([&] { return sv.pageAtIndex(1) && !static_cast<KMPhotoView*>(sv.pageAtIndex(1))->isLoading() &&
                                            !browser->centerPhotoView()->isLoading(); }, 10));

    // Touches go straight to the scroll view, not through the window. The path is cut into equal
    // steps: -120 in 10 steps moves 12 points at a time, from x = 160 to x = 40. The layout at the
    // end lets the pages take up their new places.
    auto dragBy = [&](double dx, int steps) {
        std::vector<platform::Touch> t{touchOn(sv, {160, 240}, platform::TouchPhase::Began)};
        platform::Event e;
        sv.touchesBegan(t, e);
        for (int i = 1; i <= steps; ++i) {
            t = {touchOn(sv, {160 + dx * i / steps, 240}, platform::TouchPhase::Moved)};
            sv.touchesMoved(t, e);
        }
        t = {touchOn(sv, {160 + dx, 240}, platform::TouchPhase::Ended)};
        sv.touchesEnded(t, e);
        sv.layoutIfNeeded();
    };
    // Leftward, so the next photo comes in from the right.
    dragBy(-120, 10);
    loop->advance(KMScrollView::kFlickDuration + 0.05);
    sv.layoutIfNeeded();
    loop->drain();
    ASSERT_EQ(browser->navigationItem().title, "2 of 12");
    EXPECT_EQ(centreURL(), server->url("/t/1.png")) << "its preview while the large picture waits";
    EXPECT_TRUE(browser->isLargeImageLoadPending());
    // Still short of the half second, even counting the 0.05 that may have run since the slide
    // ended, so the preview must still be there.
    loop->advance(0.3);
    EXPECT_EQ(centreURL(), server->url("/t/1.png"));

    // A drag before the half second cancels the load; the page's settling starts it again.
    dragBy(-20, 2);
    EXPECT_FALSE(browser->isLargeImageLoadPending());
    loop->advance(KMScrollView::kSpringDuration + 0.05);
    sv.layoutIfNeeded();
    EXPECT_EQ(browser->centerPhotoIndex(), 1);
    ASSERT_TRUE(browser->isLargeImageLoadPending());
    // The delay starts anew once the page has settled; the 0.3 that ran before the drag doesn't
    // count towards it.
    loop->advance(KMPhotoViewController::kAfterAnimationDelay + 0.01);
    EXPECT_EQ(centreURL(), server->url("/p/1.png"));
    // The page takes the large address as soon as the delay ends, but the picture itself still has
    // to arrive, so the version is checked only after loading.
    ASSERT_TRUE(loop->runUntil([&] { return browser->centerPhotoView()->isLoaded(); }, 10));
    EXPECT_EQ(browser->centerPhotoView()->photoVersion(), KMPhotoVersionLarge);
    // Popped while `source` is still in scope, so the browser leaves the screen before its photos'
    // source can go away.
    nav->popToRootViewControllerAnimated(false);
    loop->drain();
}

TEST_F(PhotoGalleryTest, SeeAllOpensTheGridAndAPickedThumbnailReturnsToThatPhoto) {
    open(12, 2);
    gallery->showThumbnails();
    settle();
    // Kept for the end of the test, where the same address on top shows that the second opening
    // reused this grid.
    auto* grid = dynamic_cast<KMThumbsViewController*>(nav->topViewController());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->title(), "Harbour");
    EXPECT_EQ(grid->delegate(), gallery.get());
    // Row two's first thumbnail on a four-column phone grid is the fifth photo.
    grid->tableView().reloadData();
    // Section 0, row 1. With four thumbnails to a row, its first one is position 1 * 4 + 0 = 4,
    // which the title shows as "5 of 12".
    auto* row = dynamic_cast<KMThumbsTableViewCell*>(grid->tableView().cellForRowAtIndexPath({0, 1}).get());
    ASSERT_NE(row, nullptr);
    row->thumbViews()[0]->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    settle();
    EXPECT_EQ(nav->topViewController(), gallery.get());
    EXPECT_EQ(title(), "5 of 12");
    EXPECT_EQ(pager().centerPageIndex(), 4);
    EXPECT_TRUE(gallery->isShowingChrome()) << "the bars show again after the grid";
    // The grid is kept for the next time.
    gallery->showThumbnails();
    settle();
    EXPECT_EQ(nav->topViewController(), grid);
}

TEST_F(PhotoGalleryTest, ATapFadesTheBarsAndTheNextShowsThemAtOnce) {
    open(3);
    ASSERT_TRUE(gallery->isShowingChrome());
    send({160, 240}, platform::TouchPhase::Began);
    send({160, 240}, platform::TouchPhase::Ended);
    // A single tap takes effect only after the tap delay, so the fade is waited for separately,
    // after it.
    advance(KMScrollView::kTapDelay + 0.01);
    advance(KMPhotoViewController::kBarsFadeDuration + 0.01);
    EXPECT_EQ(gallery->toolbar()->alpha(), 0);
    EXPECT_FALSE(gallery->isShowingChrome());
    send({160, 240}, platform::TouchPhase::Began);
    send({160, 240}, platform::TouchPhase::Ended);
    // Only the tap delay is waited for this time, with no fade time. A full alpha here therefore
    // shows that the bars came back without an animation.
    advance(KMScrollView::kTapDelay + 0.01);
    EXPECT_EQ(gallery->toolbar()->alpha(), 1);
    EXPECT_TRUE(gallery->isShowingChrome());
}

TEST_F(PhotoGalleryTest, AnEmptySetSaysSoAndAPictureThatFailsNamesItsError) {
    open(0);
    EXPECT_EQ(gallery->statusText(), "This photo set contains no photos.");
    ASSERT_NE(gallery->statusView(), nullptr);
    EXPECT_FALSE(gallery->statusView()->isHidden());
    EXPECT_FALSE(seeAll());
    nav->popToRootViewControllerAnimated(false);
    settle();

    // An address that answers no picture: the default image stays, the page names the error.
    server.reset();
    // The replacement must be running before the next address is built, since url() belongs to the
    // server that is asked.
    server = std::make_unique<nettest::HttpServer>([](httplib::Server& s, nettest::HttpServer& self) {
        mediatest::addBadPictureRoutes(s, self);
    });
    // The nested braces make an array holding one object with one key. Built without open(), so
    // the gallery keeps its default position and toolbar settings.
    gallery = ZVScreenFactory::galleryScreen(Json::array({{{"FilePath", server->url("/missing.png")}}}));
    nav->pushViewController(gallery, false);
    settle();
    // Waits for loading to stop and not for a loaded picture, because a failed page would never
    // become loaded.
    ASSERT_TRUE(loop->runUntil([&] { return gallery->centerPhotoView() && !gallery->centerPhotoView()->isLoading(); }, 10));
    KMPhotoView* page = gallery->centerPhotoView();
    ASSERT_NE(page->statusLabel(), nullptr);
    EXPECT_FALSE(page->statusLabel()->text().empty());
    EXPECT_EQ(page->image(), gallery->defaultImage());
}

// ---- the gallery -----------------------------------------------------------------------------

TEST_F(PhotoGalleryTest, CustomPagesGoWhereTheirIndexSaysAndTapsThereKeepTheChrome) {
    auto customizer = std::make_shared<PageAddingCustomizer>();
    // The maker hands out the same customizer each time, so the test can change its positions
    // between openings and read its counters afterwards.
    DefaultCustomizationFactory::setPhotoViewerCustomizerMaker([customizer] { return customizer; });
    // A position counts in the finished run of pages. With three photos, "1" lands between the
    // first and second, and "3" follows the last, giving 4 pages. "4" would leave a gap, so it is
    // dropped and the total stays 3.
    const struct {
        const char* name;
        std::vector<std::string> positions;
        std::vector<long> customAt;  // photo positions that are custom pages
        long total;
    } cases[] = {
        {"between photos", {"1"}, {1}, 4},
        {"after the last photo", {"3"}, {3}, 4},
        {"past the end: left out", {"4"}, {}, 3},
        {"negative: left out", {"-1"}, {}, 3},
        {"no number: left out", {"two"}, {}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        customizer->positions = c.positions;
        open(3);
        // An ASSERT, because the loop below indexes the entries up to this total and would read
        // past the end if there were fewer.
        ASSERT_EQ(gallery->photoSource()->numberOfPhotos(), c.total);
        for (long i = 0; i < c.total; ++i) {
            // A custom page sits in the same list as the photos and is known only by the marker in
            // its path. For the dropped positions the loop checks that no entry carries it.
            const auto path = gallery->imagePathArray[static_cast<size_t>(i)]["FilePath"].get<std::string>();
            const bool custom = std::find(c.customAt.begin(), c.customAt.end(), i) != c.customAt.end();
            EXPECT_EQ(path.find(ALThumbsViewController::kCustomViewMarker) != std::string::npos, custom) << i;
        }
        nav->popToRootViewControllerAnimated(false);
        settle();
    }

    // On the custom page the chrome stays; the bottom-right corner is the caption panel's.
    customizer->positions = {"3"};
    open(3, 3);
    ASSERT_TRUE(gallery->isTapDisabled());
    // The customizer hears positions counted from 1, so page 3 arrives as "4". back() is used
    // because the list also holds the indexes reported by the earlier galleries.
    EXPECT_EQ(customizer->indexes.back(), "4");
    ASSERT_NE(gallery->centerPhotoView(), nullptr);
    EXPECT_NE(gallery->centerPhotoView()->viewWithTag(ALThumbsViewController::kCustomPageTag), nullptr);
    const int before = customizer->taps;
    send({160, 240}, platform::TouchPhase::Began);
    send({160, 240}, platform::TouchPhase::Ended);
    advance(KMScrollView::kTapDelay + 0.01);
    EXPECT_EQ(customizer->taps, before + 1);
    EXPECT_TRUE(gallery->isShowingChrome());
    send({310, 470}, platform::TouchPhase::Began);
    send({310, 470}, platform::TouchPhase::Ended);
    advance(KMScrollView::kTapDelay + 0.01);
    // The corner tap reaches displayCaptionView alone; the unchanged tap count below shows that it
    // isn't reported as a page tap as well.
    EXPECT_EQ(customizer->corner, 1);
    EXPECT_EQ(customizer->taps, before + 1);
}

TEST_F(PhotoGalleryTest, ClosingWaitsForTheScreenBelowOnlyWhileItsPageRendersAndNeverForEver) {
    // The page below is loaded: the gallery goes at once.
    open(2);
    gallery->backButton();
    settle();
    EXPECT_EQ(nav->topViewController(), below.get());

    // Not loaded: touches stop until the screen below has drawn its page again.
    below->loaded = false;
    open(2);
    gallery->backButton();
    settle();
    // While it waits, the gallery remains on top with its touches off, and the screen below is
    // marked as loading. The notification is what ends this.
    EXPECT_TRUE(gallery->isWaitingForPreviousPage());
    EXPECT_TRUE(below->isPreviousPageLoading);
    EXPECT_FALSE(gallery->view().isUserInteractionEnabled());
    EXPECT_EQ(nav->topViewController(), gallery.get());
    platform::NotificationCenter::defaultCenter().postNotificationName(KPreviousPageDidCompleteRendering);
    settle();
    EXPECT_EQ(nav->topViewController(), below.get());

    // A page that never reports (it failed): the wait ends at the page time limit.
    open(2);
    gallery->backButton();
    settle();
    // Shows that the gallery really was waiting; otherwise the time limit below would prove
    // nothing.
    ASSERT_EQ(nav->topViewController(), gallery.get());
    advance(ZVViewController::openingTimeLimit() + 0.1);
    EXPECT_EQ(nav->topViewController(), below.get());
    EXPECT_FALSE(below->isPreviousPageLoading);
    EXPECT_FALSE(gallery->isWaitingForPreviousPage());
    // Nothing of the gallery is left running once it is gone.
    gallery.reset();
    settle();
    platform::NotificationCenter::defaultCenter().postNotificationName(KPreviousPageDidCompleteRendering);
    EXPECT_EQ(nav->topViewController(), below.get());
}

TEST_F(PhotoGalleryTest, WithoutATopToolbarTheCloseButtonSitsTopRight) {
    open(1, 0, false);
    ASSERT_NE(gallery->closeButton(), nullptr);
    EXPECT_EQ(gallery->closeButton()->tag(), ALThumbsViewController::kCloseButtonTag);
    // Measured from the right edge of a 320-point width: 320 - 8 - 52 puts the left side at 260,
    // with the same 8-point margin at the top.
    EXPECT_EQ(gallery->closeButton()->frame(), platform::Rect(320 - 8 - 52, 8, 52, 28));
    gallery->closeButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    settle();
    EXPECT_EQ(nav->topViewController(), below.get());
    open(1, 0, true);
    EXPECT_EQ(gallery->closeButton(), nullptr);
    EXPECT_NE(gallery->toolbar()->superview(), nullptr);

    // A picture document's gallery: no configuration, so the close button and no toolbar.
    nav->popToRootViewControllerAnimated(false);
    gallery = ZVScreenFactory::galleryScreen(Json::array({{{"FilePath", photoURL(0)}}}));
    nav->pushViewController(gallery, false);
    settle();
    EXPECT_NE(gallery->closeButton(), nullptr);
    // The toolbar object exists either way; having no superview is what shows that it isn't on
    // screen.
    EXPECT_EQ(gallery->toolbar()->superview(), nullptr);
    EXPECT_EQ(gallery->navigationItem().title, "1 of 1");
}

}  // namespace

namespace {

// The window's keys: arrows and page keys turn the photos (stopping at the ends), Home and End go
// to the first and the last, and Escape closes the gallery as its close button does.
TEST_F(PhotoGalleryTest, KeysTurnThePhotosAndEscapeClosesTheGallery) {
    using platform::KeyCommand;
    installKeyCommands();
    open(5, 1);
    // Each step starts from where the one before ended, beginning at position 1 of 0 to 4.
    // NextPage at 4 and Previous at 0 must leave the photo where it is.
    const struct {
        KeyCommand command;
        long shown;
    } steps[] = {
        {KeyCommand::Next, 2}, {KeyCommand::PreviousPage, 1}, {KeyCommand::Last, 4}, {KeyCommand::NextPage, 4},
        {KeyCommand::First, 0}, {KeyCommand::Previous, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(platform::keyCommandName(step.command));
        // True is expected at the ends too: the gallery takes the key even when there is no photo
        // to turn to.
        EXPECT_TRUE(platform::KeyCommands::perform(*window, step.command));
        advance(KMScrollView::kFlickDuration + 0.05);
        EXPECT_EQ(gallery->centerPhotoIndex(), step.shown);
    }
    EXPECT_TRUE(platform::KeyCommands::perform(*window, KeyCommand::Close));
    settle();
    EXPECT_EQ(nav->topViewController(), below.get());

    // An empty gallery closes too (Alt+Left, BackSpace).
    open(0);
    // With no photos there is no last one to go to, yet the command still counts as handled and
    // the gallery stays usable for Back.
    EXPECT_TRUE(platform::KeyCommands::perform(*window, KeyCommand::Last));
    EXPECT_TRUE(platform::KeyCommands::perform(*window, KeyCommand::Back));
    settle();
    EXPECT_EQ(nav->topViewController(), below.get());
}

}  // namespace
