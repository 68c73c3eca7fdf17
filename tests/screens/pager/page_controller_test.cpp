// The dot page control: geometry, selection, taps and rebuilding.

#include <gtest/gtest.h>

#include "platform/Bundle.h"
#include "platform/MainLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"
#include "screens/ZVPageController.h"

#include <memory>
#include <vector>

namespace {

// Records the index of each tap in order, so a test can check the sequence as well as the values.
class RecordingDelegate : public ZVPageControllerDelegate {
public:
    void controllerDidSelectedAtIndex(ZVPageController&, int32_t index) override { chosen.push_back(index); }
    std::vector<int32_t> chosen;
};

// Gives each test a new control and a main loop that moves only when the test says so.
class PageControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        loop = std::make_shared<platform::ManualMainLoop>();
        // The loop is installed before the control is made, so anything the control queues goes to
        // this loop.
        platform::MainLoop::setMain(loop);
        control = std::make_shared<ZVPageController>();
        // An origin other than zero with an empty size shows apart what the control keeps, the
        // position, and what it works out, the size.
        control->view().setFrame(platform::Rect(100, 200, 0, 0));
    }
    void TearDown() override {
        // Runs what is still queued before the loop is taken away, so no work is left waiting on a
        // loop that is gone.
        loop->drain();
        platform::MainLoop::setMain(nullptr);
    }
    // Takes the buttons among the view's subviews and skips other views. The order is that of the
    // subviews, so entry k is dot k. The shared pointers keep a dot alive after the control has
    // dropped it, which some tests rely on.
    std::vector<std::shared_ptr<platform::Button>> dots() const {
        std::vector<std::shared_ptr<platform::Button>> out;
        for (const auto& v : control->view().subviews())
            if (auto b = std::dynamic_pointer_cast<platform::Button>(v)) out.push_back(b);
        return out;
    }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::shared_ptr<ZVPageController> control;
};

// Nothing is prepared first, so these looks are in place as soon as the control exists.
TEST_F(PageControllerTest, ViewLooksAsTheControlAsks) {
    const platform::View& v = control->view();
    EXPECT_EQ(v.cornerRadius(), 4.0);
    EXPECT_EQ(v.borderWidth(), 1.0);
    EXPECT_EQ(v.borderColor(), platform::Color::clearColor());
}

TEST_F(PageControllerTest, FiveDotsWithTheThirdSelected) {
    control->prepareControllerWithNoOfControls(5, 2);
    const platform::Rect frame = control->view().frame();
    // Dots are 9 wide with gaps of 5, including one before the first and one after the last: 5 + 5
    // * 14 = 75.
    EXPECT_EQ(frame, platform::Rect(100, 200, 75, 9));  // origin kept
    const auto buttons = dots();
    ASSERT_EQ(buttons.size(), 5u);
    const double xs[] = {5, 19, 33, 47, 61};
    for (size_t k = 0; k < buttons.size(); ++k) {
        // Dot k starts at 5 + 14 * k, so dot 2 is at 33.
        EXPECT_EQ(buttons[k]->frame(), platform::Rect(xs[k], 0, 9, 9)) << k;
        EXPECT_EQ(buttons[k]->tag(), 500 + static_cast<long>(k));
    }
    EXPECT_EQ(control->dotImageNames(),
              (std::vector<std::string>{"Light_Circle.png", "Light_Circle.png", "Dark_Circle.png", "Light_Circle.png",
                                        "Light_Circle.png"}));
    // The bundle's dot images are shown where the bundle has them.
    const auto dark = platform::Image::named("Dark_Circle.png");
    // The images are compared only where the bundle can supply them; the names above are checked
    // in any case.
    if (dark) {
        EXPECT_EQ(buttons[2]->imageForState(platform::ControlStateNormal), dark);
        EXPECT_EQ(buttons[0]->imageForState(platform::ControlStateNormal), platform::Image::named("Light_Circle.png"));
    }
}

TEST_F(PageControllerTest, OneDotOrNoneShowsNothingAndKeepsTheSize) {
    // Three dots come first so that there is a real size to keep: 5 + 3 * 14 = 47 wide.
    control->prepareControllerWithNoOfControls(3, 0);
    const platform::Rect before = control->view().frame();
    // One page needs no dots, and zero or negative counts are treated alike. The old dots go, but
    // the frame stays 47 wide and does not shrink to nothing.
    for (int32_t count : {1, 0, -4}) {
        control->prepareControllerWithNoOfControls(count, 0);
        EXPECT_TRUE(dots().empty()) << count;
        EXPECT_EQ(control->view().frame(), before) << count;
    }
}

TEST_F(PageControllerTest, SelectingOutsideTheRangeDrawsEveryDotLight) {
    control->prepareControllerWithNoOfControls(3, 1);
    // One below the range, the first index past the end (3 dots have 0 to 2), and one far outside.
    // No dot is dark and the index is not moved to the nearest valid one.
    for (int32_t index : {-1, 3, 100}) {
        control->setSelectedIndex(index);
        EXPECT_EQ(control->dotImageNames(), std::vector<std::string>(3, "Light_Circle.png")) << index;
    }
    // The plain properties are the owner's: selecting does not change them.
    EXPECT_EQ(control->selectedPageIndex, 0);
}

TEST_F(PageControllerTest, TappingADotTellsTheDelegateItsIndex) {
    RecordingDelegate delegate;
    control->delegate = &delegate;
    control->prepareControllerWithNoOfControls(5, 0);
    // Dots 3 and 0 are tapped out of order, so the index must come from the tapped dot and not
    // from a count of taps.
    ASSERT_TRUE(dots()[3]->simulateTap());
    ASSERT_TRUE(dots()[0]->simulateTap());
    EXPECT_EQ(delegate.chosen, (std::vector<int32_t>{3, 0}));
    // Without a delegate a tap does nothing.
    control->delegate = nullptr;
    EXPECT_TRUE(dots()[1]->simulateTap());
    EXPECT_EQ(delegate.chosen.size(), 2u);
}

TEST_F(PageControllerTest, PreparingAgainReplacesEveryDot) {
    control->prepareControllerWithNoOfControls(5, 4);
    // Holds on to the old dots, so their removal from the view can be checked after the control
    // has let them go.
    const auto old = dots();
    control->prepareControllerWithNoOfControls(2, 1);
    const auto now = dots();
    ASSERT_EQ(now.size(), 2u);
    for (const auto& b : old) EXPECT_EQ(b->superview(), nullptr);
    // Two dots give 5 + 2 * 14 = 33, so here the view does shrink, unlike with a count of one or
    // none.
    EXPECT_EQ(control->view().frame().size, platform::Size(33, 9));
    EXPECT_EQ(control->dotImageNames(), (std::vector<std::string>{"Light_Circle.png", "Dark_Circle.png"}));
}

// An owner may keep the view, and with it the dots, for longer than the control. A tap must then
// end quietly and not reach for the control.
TEST_F(PageControllerTest, DotsLeftInAnOwnersViewReachNoOneAfterTheControlIsGone) {
    RecordingDelegate delegate;
    control->delegate = &delegate;
    control->prepareControllerWithNoOfControls(3, 0);
    // Keeps the view and one dot alive on their own before the control is released.
    auto kept = control->viewShared();
    auto dot = dots()[1];
    control.reset();
    // The tap itself is still accepted by the button; it is the message to the delegate that no
    // longer follows.
    EXPECT_TRUE(dot->simulateTap());
    EXPECT_TRUE(delegate.chosen.empty());
}

// Both calls act on the control's view directly, and hiding can be undone.
TEST_F(PageControllerTest, HidingAndBackground) {
    control->hidePageView(true);
    EXPECT_TRUE(control->view().isHidden());
    control->hidePageView(false);
    EXPECT_FALSE(control->view().isHidden());
    control->setBackgroundColorOfPage(platform::Color::blackColor());
    EXPECT_EQ(control->view().backgroundColor(), platform::Color::blackColor());
}

}  // namespace
