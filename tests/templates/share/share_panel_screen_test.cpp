// The base screen with the app's own share panel ("enableIOS7Share" "false"): over the navigation
// view on a phone, in a popover at the page's point on a tablet, closed by a second request, and
// the screen as the panel's delegate.

#include "templates/commands/commands_fixture.h"

#include "core/ZVLocalizedString.h"
#include "engagement/OS_6_ShareViewController.h"
#include "platform/Log.h"
#include "platform/ui/ComposeSheet.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/ShareSheet.h"
#include "platform/ui/Window.h"

namespace {

using platform::Json;

// Two points travel with the request: x and y (100, 500) for an upright screen, xLand and yLand
// (900, 300) for a wide one. The tablet test checks the first pair. Without an arrow the direction
// comes out as up, so the down arrow seen there shows that "arrow=bottom" got through.
constexpr const char* kShare = "http://appsurl/nativesharepopup?shareMesg=hi&enablePinterest=true"
                               "&x=100&y=500&xLand=900&yLand=300&arrow=bottom";

// Each test picks its device kind itself, before the first request, because the same link opens a
// view over the navigation view on a phone and a popover on a tablet.
class SharePanelScreenTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        // With "false" the request must go to the app's own panel, which is why tests check that
        // ShareSheet has no top sheet.
        setSettings({{"enableIOS7Share", "false"}});
        // A popover shows only in a window.
        window = std::make_shared<platform::Window>(platform::Rect(0, 0, 768, 1024));
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        // Runs what showing the window left on the loop, so that a test starts from a settled
        // screen.
        loop->drain();
    }
    void TearDown() override {
        // The sheets are reached through static calls, so one left on top would still be there for
        // the next test's topSheet() checks.
        platform::ShareSheet::resetForTesting();
        platform::ComposeSheet::resetForTesting();
        window.reset();
        CommandsTest::TearDown();
    }
    // Null both when no popover is held and when its content is some other controller, so callers
    // assert the result before using it.
    OS_6_ShareViewController* tabletPanel() const {
        if (!screen->iPadSharePopOver) return nullptr;
        return dynamic_cast<OS_6_ShareViewController*>(screen->iPadSharePopOver->contentViewController());
    }

    std::shared_ptr<platform::Window> window;
};

TEST_F(SharePanelScreenTest, APhoneShowsThePanelOverTheNavigationViewAndItsButtonsReachTheScreen) {
    platform::Application::shared().setDeviceKind(platform::DeviceKind::Phone);
    EXPECT_FALSE(send(kShare));
    EXPECT_FALSE(platform::ShareSheet::topSheet());
    // The local copy lets the test go on looking at the panel after the screen has let go of its
    // own.
    auto panel = screen->iPhoneShareViewController;
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->interfaceFile(), OS_6_ShareViewController::kPhoneInterface);
    EXPECT_TRUE(panel->isPinterestEnabled);
    EXPECT_EQ(panel->delegate().get(), static_cast<OS_6_ShareViewDelegate*>(screen.get()));
    EXPECT_EQ(panel->view().superview(), &nav->view());
    EXPECT_EQ(panel->actionSheetView->superview(), &nav->view());
    // Lets the opening finish before a button is tapped.
    loop->drain();

    // Twitter: the sheet slides away, then the screen takes the share and the panel goes.
    ASSERT_TRUE(panel->twitterBtn->simulateTap());
    // The share is handed over only after the slide, so the compose sheet can be looked for only
    // once the loop has run.
    loop->drain();
    ASSERT_TRUE(platform::ComposeSheet::topSheet());
    EXPECT_EQ(platform::ComposeSheet::topSheet()->serviceType(), platform::kServiceTypeTwitter);
    EXPECT_EQ(platform::ComposeSheet::topSheet()->initialText(), "hi");
    EXPECT_FALSE(screen->iPhoneShareViewController);
    EXPECT_EQ(panel->view().superview(), nullptr);
    EXPECT_EQ(panel->actionSheetView->superview(), nullptr);
    // The start time outlives the panel: the screen must have taken it over by the time it drops
    // the panel.
    EXPECT_EQ(screen->startUPTime(), panel->startTimeString);
}

// On a phone a repeated request does not toggle the panel, as it does on a tablet: a new one takes
// the old one's place, and both views of the old one must leave the navigation view.
TEST_F(SharePanelScreenTest, APhonesSecondRequestReplacesThePanelItShows) {
    platform::Application::shared().setDeviceKind(platform::DeviceKind::Phone);
    EXPECT_FALSE(send(kShare));
    // Holding the first panel keeps its address from being used again, so the comparison below
    // really tells two panels apart.
    auto first = screen->iPhoneShareViewController;
    EXPECT_FALSE(send(kShare));
    ASSERT_TRUE(screen->iPhoneShareViewController);
    EXPECT_NE(screen->iPhoneShareViewController, first);
    EXPECT_EQ(first->view().superview(), nullptr);
    EXPECT_EQ(first->actionSheetView->superview(), nullptr);
}

TEST_F(SharePanelScreenTest, ATabletShowsThePanelInAPopoverThatASecondRequestCloses) {
    platform::Application::shared().setDeviceKind(platform::DeviceKind::Tablet);
    EXPECT_FALSE(send(kShare));
    // Kept apart from the screen's member, which is empty after the second request, so that the
    // popover's own visibility can still be checked.
    auto popover = screen->iPadSharePopOver;
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isPopoverVisible());
    OS_6_ShareViewController* panel = tabletPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->interfaceFile(), OS_6_ShareViewController::kTabletInterface);
    EXPECT_TRUE(panel->isPinterestEnabled);
    EXPECT_EQ(popover->popoverContentSize(), platform::Size(300, 115));
    EXPECT_EQ(popover->delegate(), static_cast<platform::PopoverControllerDelegate*>(screen.get()));
    // Upright: it points down at the page's x and y.
    EXPECT_EQ(popover->popoverArrowDirection(), platform::PopoverArrowDirectionDown);
    // The page's point is converted before it is compared with the popover's frame, as the
    // screen's view need not start at the window's corner.
    const platform::Rect anchor = screen->view().convertRectToView(platform::Rect(100, 500, 0, 0), nullptr);
    const platform::Rect box = popover->popoverView().frame();
    // A down arrow means that the box sits above the point: its bottom edge is no lower than the
    // anchor, and its left and right edges enclose the anchor's x.
    EXPECT_LE(box.origin.y + box.size.height, anchor.origin.y);
    EXPECT_LE(box.origin.x, anchor.origin.x);
    EXPECT_GE(box.origin.x + box.size.width, anchor.origin.x);

    // Asked again while it shows: it closes, and nothing else opens.
    EXPECT_FALSE(send(kShare));
    EXPECT_FALSE(screen->iPadSharePopOver);
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_FALSE(platform::ShareSheet::topSheet());

    // A third time it opens again; a touch outside closes it and the screen lets it go.
    EXPECT_FALSE(send(kShare));
    ASSERT_TRUE(screen->iPadSharePopOver);
    // The touch is expected to return false although it closes the popover; the closing itself
    // shows in the screen's member on the next line.
    EXPECT_TRUE(screen->iPadSharePopOver->handleTouchOutside(nullptr) == false);
    EXPECT_FALSE(screen->iPadSharePopOver);
}

TEST_F(SharePanelScreenTest, ATabletsPinterestButtonPinsAtOnceAndClosesThePopover) {
    platform::Application::shared().setDeviceKind(platform::DeviceKind::Tablet);
    EXPECT_FALSE(send(kShare));
    auto popover = screen->iPadSharePopOver;
    ASSERT_TRUE(tabletPanel());
    // The loop is not run between the tap and the checks, so the alert and the closing have to
    // happen inside the tap itself, unlike the phone's Twitter share.
    ASSERT_TRUE(tabletPanel()->pinterestBtn->simulateTap());
    // The build has no pin client id: the screen's pin tells so.
    auto alert = platform::AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), ZVLocalizedString("NoPinterestMsg"));
    EXPECT_FALSE(screen->iPadSharePopOver);
    EXPECT_FALSE(popover->isPopoverVisible());
}

TEST_F(SharePanelScreenTest, TheSharedDataPlacesThePopover) {
    struct Case {
        Json share;
        bool portrait;
        platform::Rect anchor;
        unsigned arrow;
    };
    // The first two rows hold the same numbers and differ in orientation: upright takes x and y,
    // giving (730, 30), and wide takes xLand and yLand, giving (985, 31). Text is read as far as
    // it is a number, so "12px" gives 12 and "junk" gives 0. A missing coordinate is 0 too, and a
    // missing direction counts as up.
    const Case cases[] = {
        {{{"x", "730"}, {"y", "30"}, {"xLand", "985"}, {"yLand", "31"}, {"arrowDirection", "bottom"}},
         true, {730, 30, 0, 0}, platform::PopoverArrowDirectionDown},
        {{{"x", "730"}, {"y", "30"}, {"xLand", "985"}, {"yLand", "31"}, {"arrowDirection", "right"}},
         false, {985, 31, 0, 0}, platform::PopoverArrowDirectionRight},
        {{{"x", "12px"}, {"y", "junk"}, {"arrowDirection", "left"}},
         true, {12, 0, 0, 0}, platform::PopoverArrowDirectionLeft},
        {{{"arrowDirection", "top"}}, false, {0, 0, 0, 0}, platform::PopoverArrowDirectionUp},
        {Json::object(), true, {0, 0, 0, 0}, platform::PopoverArrowDirectionUp},
    };
    // The trace names the row by its JSON, and EXPECT lets the remaining rows run after one has
    // failed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.share.dump());
        EXPECT_EQ(ZVViewController::sharePopoverAnchor(c.share, c.portrait), c.anchor);
        EXPECT_EQ(ZVViewController::sharePopoverArrowDirection(c.share), c.arrow);
    }
}

}  // namespace
