// The page-curl article screens: their curl, the turn of the three page views, page-control
// choices and rotation.

#include <gtest/gtest.h>

#include <memory>

#include "core/ZVAppSettingsManager.h"
#include "platform/MainLoop.h"
#include "platform/Paths.h"
#include "screens/ZVLeavesViewController.h"
#include "screens/ZVNewsArticleView.h"
#include "support/ProcessState.h"

namespace {

// A curl screen with a source of pages: every neighbour asked for is a new page view.
template <typename Screen>
class Sourced : public Screen {
public:
    // The plain screen answers null here, as the first test checks, so the tests that turn pages
    // need this source. The "this->" is required because the base class depends on the template
    // parameter, and an unqualified name would not be looked up in it.
    std::shared_ptr<ZVNewsArticleView> getNextNewsArticle() override { return this->getNewsArticleView(); }
    std::shared_ptr<ZVNewsArticleView> getPreviousNewsArticle() override { return this->getNewsArticleView(); }
};

class CurlScreensTest : public ::testing::Test {
protected:
    void SetUp() override { zvtest::resetProcessState(loop, home); }
    void TearDown() override { zvtest::releaseProcessState(); }

    // As members, the loop and the home outlive TearDown, which runs before the fixture is
    // destroyed.
    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
};

// A missing page gives -99, so it fails as a wrong number instead of a null access. The value
// differs from -1, which is a real index here: that of the page before the first.
int64_t indexOf(ZVNewsArticleView* page) { return page ? int64_t(page->index) : -99; }

TEST_F(CurlScreensTest, TheCurlIsTheContainerAndHasNoPages) {
    auto screen = std::make_shared<ZVLeavesViewController>();
    screen->view();
    LeavesView* curl = screen->leavesView();
    ASSERT_NE(curl, nullptr);
    // Pointers are compared, so the container must be the curl itself and not a view around it.
    EXPECT_EQ(screen->getContainerView().get(), curl);
    EXPECT_EQ(curl->superview(), &screen->view());
    EXPECT_EQ(curl->frame(), screen->view().bounds());
    EXPECT_EQ(curl->dataSource(), screen.get());
    // The curl has a data source and still no pages; the article views are held by the screen.
    EXPECT_EQ(curl->numberOfPages(), 0u);
    EXPECT_TRUE(screen->containerFlag());
    EXPECT_EQ(screen->centerIndex(), 0);
    EXPECT_EQ(screen->getNextNewsArticle(), nullptr);

    auto older = std::make_shared<LeavesViewController>();
    older->view();
    ASSERT_NE(older->leavesView(), nullptr);
    ASSERT_NE(older->behindView(), nullptr);
    EXPECT_EQ(older->view().subviews().front().get(), older->behindView()) << "behind the curl";
    EXPECT_EQ(older->leavesView()->frame(), older->view().bounds());
    EXPECT_EQ(older->leavesView()->delegate(), older.get());
    EXPECT_EQ(older->supportedInterfaceOrientations(), 30u);
}

TEST_F(CurlScreensTest, AFingerTurnMovesTheCentreAndFetchesANewNeighbour) {
    auto screen = std::make_shared<Sourced<ZVLeavesViewController>>();
    screen->view();
    screen->validateViewWithName(screen->getNewsArticleView(), ZVLeavesViewController::KZVNext);
    screen->refreshNextAndPrevView();
    // Kept as plain pointers to compare identity after the turns: the test is about which page
    // object ends up in which place, not only about its index.
    ZVNewsArticleView* first = screen->currentArticleView();
    ZVNewsArticleView* next = screen->nextArticleView();
    EXPECT_EQ(indexOf(next), 1);
    EXPECT_EQ(indexOf(screen->previousArticleView()), -1);

    // No finger or animation is at work: the test sets the direction and calls the end of the
    // animation itself. The direction has to be set first, as the same call moves the centre from
    // 0 to 1 here and back to 0 below.
    screen->leavesView()->setSwipeDirection(LeavesView::kForward);
    screen->animationDidStop("", false, nullptr);
    EXPECT_EQ(screen->centerIndex(), 1);
    // The views change places and are not made anew: the next page becomes the current one, the
    // current one becomes the previous one, and only the page at index 2 is fetched.
    EXPECT_EQ(screen->currentArticleView(), next);
    EXPECT_EQ(screen->previousArticleView(), first);
    EXPECT_EQ(first->superview(), nullptr) << "the page turned away leaves the curl";
    EXPECT_EQ(indexOf(screen->nextArticleView()), 2);

    screen->leavesView()->setSwipeDirection(LeavesView::kBackward);
    screen->animationDidStop("", false, nullptr);
    EXPECT_EQ(screen->centerIndex(), 0);
    EXPECT_EQ(screen->currentArticleView(), first);

    // A neighbour of another index moves nothing.
    screen->previousArticleView()->index = 7;
    // The direction is still backward, so a turn from 0 would lead to the page at -1. The
    // neighbour now says 7, and the centre stays where it is.
    screen->animationDidStop("", false, nullptr);
    EXPECT_EQ(screen->centerIndex(), 0);

    // This call takes the centre straight from the index it is given, with no swipe and no end of
    // an animation.
    screen->leavesViewWillTurnToPageAtIndex(*screen->leavesView(), 1);
    EXPECT_EQ(screen->centerIndex(), 1);
}

TEST_F(CurlScreensTest, APageControlChoiceTurnsInOneShotToAPageMadeForIt) {
    auto screen = std::make_shared<Sourced<ZVLeavesViewController>>();
    screen->view();
    screen->validateViewWithName(screen->getNewsArticleView(), ZVLeavesViewController::KZVNext);
    screen->refreshNextAndPrevView();
    auto dots = std::make_shared<ZVPageController>();
    // 0 is already the centre, so choosing it must not start a turn.
    screen->controllerDidSelectedAtIndex(*dots, 0);
    EXPECT_FALSE(screen->leavesView()->isOneShotAnimation()) << "the page shown is no turn";
    // The curl has no pages, so a one-shot turn is refused; the screen's part still works.
    screen->setSelectedIndex(4);
    screen->leavesView()->setSwipeDirection(LeavesView::kForward);
    auto chosen = screen->getPageControlSelectedPage();
    EXPECT_EQ(indexOf(screen->nextArticleView()), 4);
    // The page made for the choice takes the place of the next neighbour, which had index 1, so
    // that the turn leads to it.
    EXPECT_EQ(chosen.get(), screen->nextArticleView());
    screen->leavesView()->setIsOneShotAnimation(true);
    // The centre jumps from 0 to 4 without passing the pages between, the flag is cleared for the
    // next turn, and the new neighbour has index 5.
    screen->animationDidFinishInOneShot();
    EXPECT_EQ(screen->centerIndex(), 4);
    EXPECT_EQ(screen->currentArticleView(), chosen.get());
    EXPECT_FALSE(screen->leavesView()->isOneShotAnimation());
    EXPECT_EQ(indexOf(screen->nextArticleView()), 5);

    auto older = std::make_shared<Sourced<LeavesViewController>>();
    older->view();
    older->addPageControls(6, 0);
    ASSERT_TRUE(older->pageController);
    // The screen must tell its own page control from others: the same index 3 is ignored when it
    // comes from dots and followed when it comes from pageController.
    older->controllerDidSelectedAtIndex(*dots, 3);
    EXPECT_EQ(older->centerIndex(), 0) << "another control's choice";
    // For this screen the choice alone moves the centre to 3 and renews the neighbour; no end of
    // an animation is reported.
    older->controllerDidSelectedAtIndex(*older->pageController, 3);
    EXPECT_EQ(older->centerIndex(), 3);
    EXPECT_EQ(indexOf(older->currentArticleView()), 3);
    EXPECT_EQ(indexOf(older->nextArticleView()), 4);
}

TEST_F(CurlScreensTest, RotationFollowsTheOrientationSetting) {
    using O = platform::InterfaceOrientation;
    struct Case {
        const char* setting;
        bool portrait, upsideDown, landscape;
    };
    // "portrait" leaves out the upside-down position, which only "all" allows, while "landscape"
    // takes both sides alike.
    const Case cases[] = {{"all", true, true, true}, {"portrait", true, false, false}, {"landscape", false, false, true}};
    auto screen = std::make_shared<ZVLeavesViewController>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        // One screen serves all three rounds, so its answer has to follow the shared settings as
        // they change and not a value kept from when it was made.
        ZVAppSettingsManager::sharedInstance().setAppSettingsDict(platform::Json{{"orientation", c.setting}});
        EXPECT_EQ(screen->shouldAutorotateToInterfaceOrientation(O::Portrait), c.portrait);
        EXPECT_EQ(screen->shouldAutorotateToInterfaceOrientation(O::PortraitUpsideDown), c.upsideDown);
        EXPECT_EQ(screen->shouldAutorotateToInterfaceOrientation(O::LandscapeLeft), c.landscape);
        EXPECT_EQ(screen->shouldAutorotateToInterfaceOrientation(O::LandscapeRight), c.landscape);
    }
}

}  // namespace
