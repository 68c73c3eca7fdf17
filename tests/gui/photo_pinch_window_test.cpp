// A touchpad pinch or Ctrl with the wheel over a view that follows its own fingers: the window
// turns it into two fingers around the pointer, so the photo scroll view zooms with it. A view
// with a pinch recognizer keeps the recognizer's pinch (the gesture test covers that); a view
// with single touch gets nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "media/KMScrollView.h"
#include "platform/ui/GestureRecognizer.h"
#include "view_support.h"

namespace {

using platform::Rect;

struct FingerView : platform::View {
    using View::View;
    std::vector<std::string> seen;
    void note(const char* what, const std::vector<platform::Touch>& touches) {
        for (const auto& t : touches)
            seen.push_back(std::string(what) + " " + std::to_string(t.identifier) + "@" +
                           std::to_string(int(std::lround(t.locationInWindow.x))));
    }
    void touchesBegan(const std::vector<platform::Touch>& t, const platform::Event&) override { note("began", t); }
    void touchesMoved(const std::vector<platform::Touch>& t, const platform::Event&) override { note("moved", t); }
    void touchesEnded(const std::vector<platform::Touch>& t, const platform::Event&) override { note("ended", t); }
};

class Pages : public KMScrollViewDataSource, public KMScrollViewDelegate {
public:
    long numberOfPagesInScrollView(KMScrollView&) override { return 3; }
    std::shared_ptr<platform::View> scrollViewPageAtIndex(KMScrollView& sv, long index) override {
        auto page = sv.dequeueReusablePage();
        if (!page) page = std::make_shared<platform::View>();
        page->setBackgroundColor(index == 1 ? platform::Color::rgba(0.2, 0.4, 0.8) : platform::Color::grayColor());
        return page;
    }
    void scrollViewDidMoveToPageAtIndex(KMScrollView&, long) override {}
};

struct PhotoPinchWindowTest : viewtest::HostedWindowTest {
    PhotoPinchWindowTest() : HostedWindowTest("pinch", "photo-pinch", Rect(0, 0, 320, 240)) {}
};

TEST_F(PhotoPinchWindowTest, APinchBecomesTwoFingersAroundThePointer) {
    auto view = add(std::make_shared<FingerView>(Rect(0, 0, 320, 240)));
    view->setMultipleTouchEnabled(true);
    auto& input = host->input();
    input.pinchBegin({160, 100});
    input.pinchChange(1.5, 1.0);
    input.pinchEnd();
    // Half the view's width on either side, apart by the pinch's scale.
    EXPECT_EQ(view->seen, (std::vector<std::string>{"began 1@0", "began 2@320", "moved 1@-80", "moved 2@400",
                                                    "ended 1@-80", "ended 2@400"}));
    view->seen.clear();
    EXPECT_TRUE(input.scroll({160, 100}, 0, -1, true));  // Ctrl and the wheel up: a step apart
    EXPECT_EQ(view->seen.size(), 6u);
    EXPECT_EQ(view->seen[2], "moved 1@-16");

    // Single touch: the view does not follow fingers of its own, so nothing reaches it.
    view->seen.clear();
    view->setMultipleTouchEnabled(false);
    EXPECT_FALSE(input.scroll({160, 100}, 0, -1, true));
    input.pinchBegin({160, 100});
    input.pinchEnd();
    EXPECT_TRUE(view->seen.empty());

    // A pinch recognizer keeps its pinch.
    view->setMultipleTouchEnabled(true);
    int pinches = 0;
    view->addGestureRecognizer(std::make_shared<platform::PinchGestureRecognizer>([&](platform::GestureRecognizer&) { ++pinches; }));
    EXPECT_TRUE(input.scroll({160, 100}, 0, -1, true));
    EXPECT_GT(pinches, 0);
    EXPECT_TRUE(view->seen.empty());
}

TEST_F(PhotoPinchWindowTest, CtrlWheelAndPinchZoomThePhotoScrollView) {
    Pages pages;
    auto sv = add(std::make_shared<KMScrollView>(Rect(0, 0, 320, 240)));
    sv->setDelegate(&pages);
    sv->setDataSource(&pages);
    sv->setCenterPageIndex(1);
    ASSERT_TRUE(viewtest::spinUntil([&] { return sv->centerPage() && sv->centerPage()->frame().width() == 320; }));
    auto& input = host->input();

    // Pinched below rest and let go: the neighbours hide, and the page grows back to rest.
    input.pinchBegin({160, 120});
    input.pinchChange(0.5, 1.0);
    EXPECT_TRUE(kmscroll::isPinched(sv->pageEdges()));
    EXPECT_TRUE(viewtest::spinUntil([&] { return sv->pageAtIndex(0)->isHidden(); }));  // on the next layout
    input.pinchEnd();
    ASSERT_TRUE(viewtest::spinUntil([&] { return !sv->isAnimating() && !sv->zoomed(); }));
    EXPECT_EQ(sv->centerPageIndex(), 1);

    // Ctrl and the wheel up: each step zooms in by about a tenth, and the page stays zoomed.
    for (int step = 0; step < 3; ++step) EXPECT_TRUE(input.scroll({160, 120}, 0, -1, true));
    ASSERT_TRUE(viewtest::spinUntil([&] { return !sv->isAnimating(); }));
    EXPECT_GT(kmscroll::zoomFactor(sv->pageEdges(), 320), 1.2);
    EXPECT_TRUE(sv->isZooming());
    EXPECT_EQ(sv->centerPageIndex(), 1);
    picture("zoomed");
}

TEST_F(PhotoPinchWindowTest, APointerDragReachesTheScrollViewAsMovedTouches) {
    Pages pages;
    auto sv = add(std::make_shared<KMScrollView>(Rect(0, 0, 320, 240)));
    sv->setDelegate(&pages);
    sv->setDataSource(&pages);
    ASSERT_TRUE(viewtest::spinUntil([&] { return sv->centerPage() != nullptr; }));
    auto& input = host->input();
    input.pointerDown({250, 120}, 1.0);
    for (int i = 1; i <= 5; ++i) input.pointerMove({250.0 - 30 * i, 120}, 1.0 + 0.02 * i);
    EXPECT_TRUE(sv->isDragging());
    EXPECT_NEAR(sv->pageEdges().left, -150, 1e-9);
    input.pointerUp({100, 120}, 1.12);
    ASSERT_TRUE(viewtest::spinUntil([&] { return !sv->isAnimating(); }));
    EXPECT_EQ(sv->centerPageIndex(), 1);
}

}  // namespace
