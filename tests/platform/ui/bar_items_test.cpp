// Bars lay out their items and title, and a finger on an item presses it: the "Cancel" of a
// screen's navigation item, a toolbar's buttons, the back item of a navigation bar.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UiTest.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

// Puts toolbars and navigation bars into a 320 by 480 key window, reads back the slots they lay
// out and taps the slots' centres. The item helpers make bar items whose action appends a name to
// pressed, so comparing that list with the taps made shows which items answered and in what order.
// centre turns a slot's frame, held in the bar's coordinates, into the window point that a tap
// needs. A list from slots() is a snapshot, so the tests fetch it again after a push or a change
// of items.
struct BarTest : uitest::UiTest {
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::vector<std::string> pressed;

    BarTest() {
        window->setFrame(Rect{0, 0, 320, 480});
        window->makeKeyAndVisible();
    }

    std::shared_ptr<BarButtonItem> item(BarButtonSystemItem kind, const std::string& name) {
        // The name is copied into the action, but pressed is reached through this, so an item must
        // not be pressed once the fixture is gone.
        return std::make_shared<BarButtonItem>(kind, [this, name](BarButtonItem&) { pressed.push_back(name); });
    }
    std::shared_ptr<BarButtonItem> item(const std::string& title) {
        return std::make_shared<BarButtonItem>(title, BarButtonItemStyle::Bordered,
                                               [this, title](BarButtonItem&) { pressed.push_back(title); });
    }

    static Point centre(const BarSlot& slot, const View& bar) {
        return bar.convertPointToView({slot.frame.midX(), slot.frame.midY()}, nullptr);
    }
};

TEST_F(BarTest, AToolbarSharesItsRoomAmongFlexibleSpacesAndPressesTheItemUnderTheFinger) {
    // 436 + 44 = 480, so the toolbar fills the bottom edge of the window.
    auto bar = std::make_shared<Toolbar>(Rect{0, 436, 320, 44});
    window->addSubview(bar);
    auto prev = item(BarButtonSystemItem::Rewind, "prev");
    auto next = item(BarButtonSystemItem::FastForward, "next");
    auto share = item(BarButtonSystemItem::Action, "share");
    auto fixed = std::make_shared<BarButtonItem>(BarButtonSystemItem::FixedSpace);
    fixed->setWidth(20);
    bar->setItems({prev, fixed, next, std::make_shared<BarButtonItem>(BarButtonSystemItem::FlexibleSpace), share});

    const auto slots = bar->slots();
    // Five items give three slots, so slots[1] is next and slots[2] is share, not the items at
    // those indexes in setItems.
    ASSERT_EQ(slots.size(), 3u) << "spaces take room but show nothing";
    EXPECT_EQ(slots[0].frame.origin.x, kBarEdgeInset);
    // The fixed space counts as an item of its own, so its 20 points have a gap on both sides.
    EXPECT_EQ(slots[1].frame.origin.x, slots[0].frame.maxX() + kBarItemGap + 20 + kBarItemGap);
    EXPECT_DOUBLE_EQ(slots[2].frame.maxX(), 320 - kBarEdgeInset) << "the flexible space pushes the last item to the edge";
    EXPECT_EQ(slots[0].text, "\u25c0");
    EXPECT_EQ(slots[2].frame.size.height, 44);

    // The last item is tapped before the first, so the order in pressed shows that each tap found
    // its own item.
    window->tap(centre(slots[2], *bar));
    window->tap(centre(slots[0], *bar));
    EXPECT_EQ(pressed, (std::vector<std::string>{"share", "prev"}));

    // A disabled item, the room between items and a finger that slides off take nothing.
    next->setEnabled(false);
    window->tap(centre(bar->slots()[1], *bar));
    // y = 22 is half the bar's height, so only the x of 200, inside the flexible space, makes this
    // tap miss.
    window->tap(bar->convertPointToView({200, 22}, nullptr));
    // The finger goes down on prev and lifts over share; a press needs both on the same item, so
    // neither name is added.
    window->touch(centre(slots[0], *bar), TouchPhase::Began);
    window->touch(centre(slots[2], *bar), TouchPhase::Ended);
    EXPECT_EQ(pressed.size(), 2u);
}

TEST_F(BarTest, ANavigationBarShowsTheTopScreensItemsAndTitleAndItsBackItemGoesBack) {
    auto first = std::make_shared<ViewController>();
    first->setTitle("Settings");
    auto nav = std::make_shared<NavigationController>(first);
    window->setRootViewController(nav);
    auto& bar = nav->navigationBar();

    first->navigationItem().setRightBarButtonItem(item(BarButtonSystemItem::Cancel, "cancel"));
    bar.itemsChanged();
    auto slots = bar.slots();
    // Button items come before the title in the list, so the title is slots[1] although it lies
    // left of "Cancel".
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[0].text, "Cancel");
    EXPECT_DOUBLE_EQ(slots[0].frame.maxX(), 320 - kBarEdgeInset);
    EXPECT_EQ(slots[1].kind, BarSlot::Kind::Title);
    EXPECT_EQ(slots[1].text, "Settings");
    EXPECT_DOUBLE_EQ(slots[1].frame.midX(), 160) << "a short title stands in the middle";
    EXPECT_LE(slots[1].frame.maxX(), slots[0].frame.minX());
    EXPECT_GT(slots[1].frame.size.width, barTextWidth("Settings", kBarTitleFontSize)) << "room to spare";
    window->tap(centre(slots[1], bar));
    EXPECT_TRUE(pressed.empty()) << "the title is no button";
    window->tap(centre(slots[0], bar));
    EXPECT_EQ(pressed, (std::vector<std::string>{"cancel"}));

    // A screen pushed over it gets a back item named after the screen below.
    auto second = std::make_shared<ViewController>();
    // Centred, this title would run into its neighbours, so the checks below look at its edges
    // rather than its middle.
    second->setTitle("A title far too long to stand in the middle of this bar");
    second->navigationItem().setRightBarButtonItem(item("Done"));
    nav->pushViewController(second, false);
    slots = bar.slots();
    // The order is now back item, right item, title, which is why the title is compared with
    // slots[0] on its left and slots[1] on its right.
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_EQ(slots[0].kind, BarSlot::Kind::Back);
    EXPECT_EQ(slots[0].text, "\u2039 Settings");
    EXPECT_EQ(slots[2].kind, BarSlot::Kind::Title);
    EXPECT_GE(slots[2].frame.minX(), slots[0].frame.maxX()) << "the title keeps clear of the back item";
    EXPECT_LE(slots[2].frame.maxX(), slots[1].frame.minX()) << "and of the right item";

    window->tap(centre(slots[0], bar));
    // Draining the loop lets anything the back tap queued run before the top screen is read.
    loop->drain();
    EXPECT_EQ(nav->topViewController(), first.get());
    // The first screen has nothing below it, so no back item stands before its "Cancel".
    EXPECT_EQ(bar.slots().front().text, "Cancel");

    // A screen's own left items take the back item's place; a hidden back item shows nothing.
    auto third = std::make_shared<ViewController>();
    third->navigationItem().hidesBackButton = true;
    nav->pushViewController(third, false);
    // third has no title either, so with the back item hidden there is nothing left to make a slot
    // from.
    EXPECT_TRUE(bar.slots().empty());
    third->navigationItem().setLeftBarButtonItem(item("Close"));
    slots = bar.slots();
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_EQ(slots[0].frame.origin.x, kBarEdgeInset);
    window->tap(centre(slots[0], bar));
    EXPECT_EQ(pressed.back(), "Close");
    // An own left item runs just its action; unlike the back item it does not pop the screen.
    EXPECT_EQ(nav->topViewController(), third.get());
}

}  // namespace
