// The view tree: hierarchy changes, geometry, coordinate conversion, autoresizing, hit testing
// and the layout pass.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "UiTest.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

// Builds small view trees by hand and checks what the tree answers after each change: subview
// order, owners, frames, converted points, hit views and layout counts. Views are told apart by
// integer tags, so that an expected order or hit can be written as plain numbers. Layout is the
// part that waits for the loop; its test drains the loop before it counts, while the other results
// are read straight after the call. The window and observer tests also check which changes are
// announced and which are not.
struct ViewTest : uitest::UiTest {};

std::shared_ptr<View> tagged(int tag, Rect frame = {0, 0, 10, 10}) {
    auto v = std::make_shared<View>(frame);
    v->setTag(tag);
    return v;
}

// Lists the direct subviews only, back to front: the last tag is the view on top.
std::vector<int> tagsOf(const View& v) {
    std::vector<int> out;
    for (auto& s : v.subviews()) out.push_back(s->tag());
    return out;
}

TEST_F(ViewTest, SubviewsKeepTheOrderOfEveryInsertAndMove) {
    auto root = tagged(0, {0, 0, 100, 100});
    auto a = tagged(1), b = tagged(2), c = tagged(3), d = tagged(4), e = tagged(5);
    root->addSubview(a);
    root->addSubview(b);
    root->insertSubviewAtIndex(c, 0);
    EXPECT_EQ(tagsOf(*root), (std::vector<int>{3, 1, 2}));
    // From 3, 1, 2 the view d goes right above c, giving 3, 4, 1, 2; then e goes right below b,
    // giving 3, 4, 1, 5, 2.
    root->insertSubviewAbove(d, c.get());
    root->insertSubviewBelow(e, b.get());
    EXPECT_EQ(tagsOf(*root), (std::vector<int>{3, 4, 1, 5, 2}));
    // The front is the end of the list and the back is its start, so c goes last and b first.
    root->bringSubviewToFront(c.get());
    root->sendSubviewToBack(b.get());
    EXPECT_EQ(tagsOf(*root), (std::vector<int>{2, 4, 1, 5, 3}));
    root->insertSubviewAtIndex(a, 99);  // clamped, and moved rather than doubled
    EXPECT_EQ(tagsOf(*root), (std::vector<int>{2, 4, 5, 3, 1}));
    root->addSubview(b);  // re-adding moves it to the top
    EXPECT_EQ(tagsOf(*root), (std::vector<int>{4, 5, 3, 1, 2}));
    // The local pointer d keeps the view alive after its parent lets go, so its superview can
    // still be asked for.
    d->removeFromSuperview();
    EXPECT_EQ(d->superview(), nullptr);
    EXPECT_EQ(tagsOf(*root), (std::vector<int>{5, 3, 1, 2}));
}

TEST_F(ViewTest, MovingAViewToAnotherSuperviewTakesItOutOfTheFirst) {
    auto p1 = tagged(1), p2 = tagged(2), child = tagged(3);
    p1->addSubview(child);
    p2->addSubview(child);
    EXPECT_TRUE(p1->subviews().empty());
    EXPECT_EQ(child->superview(), p2.get());
}

TEST_F(ViewTest, AddingAViewInsideItselfIsRefused) {
    auto a = tagged(1), b = tagged(2);
    a->addSubview(b);
    // Would make a its own ancestor. The refusal leaves both views as they were: a stays without a
    // superview and b without subviews.
    b->addSubview(a);
    a->addSubview(a);
    EXPECT_EQ(a->superview(), nullptr);
    EXPECT_EQ(tagsOf(*b), (std::vector<int>{}));
    EXPECT_TRUE(log.contains("refused to add"));
}

TEST_F(ViewTest, ViewWithTagSearchesItselfThenDepthFirst) {
    auto root = tagged(0);
    auto a = tagged(1), deep = tagged(12), later = tagged(12);
    root->addSubview(a);
    a->addSubview(deep);
    root->addSubview(later);
    EXPECT_EQ(root->viewWithTag(0), root.get());
    // The view named later is nearer to the root, but a comes first among the subviews and its
    // whole subtree is searched before the next sibling.
    EXPECT_EQ(root->viewWithTag(12), deep.get());
    EXPECT_EQ(root->viewWithTag(99), nullptr);
}

TEST_F(ViewTest, FrameCenterAndBoundsStayInStep) {
    View v(Rect{10, 20, 100, 50});
    // Half the size added to the origin: 10 + 50 and 20 + 25.
    EXPECT_EQ(v.center(), (Point{60, 45}));
    EXPECT_EQ(v.bounds(), (Rect{0, 0, 100, 50}));
    v.setCenter({100, 100});
    EXPECT_EQ(v.frame(), (Rect{50, 75, 100, 50}));
    v.setTransform(AffineTransform::makeScale(2, 2));
    // The scale works about the centre (100, 100), so 100 × 50 becomes 200 × 100 with its origin
    // at (0, 50). The bounds keep the untransformed size.
    EXPECT_EQ(v.frame(), (Rect{0, 50, 200, 100}));
    EXPECT_EQ(v.bounds().size, (Size{100, 50}));
    // A new transform replaces the scale instead of adding to it: the quarter turn swaps 100 × 50
    // into 50 × 100. The comparison allows a tiny error because the sine and cosine of a rounded
    // pi / 2 are not exact.
    v.setTransform(AffineTransform::makeRotation(std::numbers::pi / 2));
    const Rect f = v.frame();
    EXPECT_NEAR(f.width(), 50, 1e-9);
    EXPECT_NEAR(f.height(), 100, 1e-9);
    EXPECT_NEAR(f.midX(), 100, 1e-9);
}

TEST_F(ViewTest, PointsConvertThroughOffsetsBoundsOriginsAndTransforms) {
    auto root = tagged(0, {0, 0, 1000, 1000});
    auto a = tagged(1, {100, 100, 200, 200});
    auto b = tagged(2, {10, 20, 50, 50});
    root->addSubview(a);
    a->addSubview(b);
    // With no target view the point goes up through every superview: 0 + 10 + 100 and 0 + 20 +
    // 100. The root sits at (0, 0) and adds nothing.
    EXPECT_EQ(b->convertPointToView({0, 0}, nullptr), (Point{110, 120}));
    EXPECT_EQ(b->convertPointToView({5, 5}, a.get()), (Point{15, 25}));
    EXPECT_EQ(a->convertPointFromView({5, 5}, b.get()), (Point{15, 25}));
    a->setBounds({30, 0, 200, 200});  // content scrolled by 30
    // The bounds origin is taken off on the way up, so x is 110 - 30 = 80 and y stays at 120.
    EXPECT_EQ(b->convertPointToView({0, 0}, nullptr), (Point{80, 120}));
    a->setTransform(AffineTransform::makeScale(2, 2));
    const Point p = b->convertPointToView({0, 0}, nullptr);
    // With a transform in the chain only the round trip is checked: converting up and back down
    // must give the starting point.
    const Point back = b->convertPointFromView(p, nullptr);
    EXPECT_NEAR(back.x, 0, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);
}

// One resizing run: the child's mask, its frame in the small superview and the frame it must have
// in the large one.
struct AutoresizeCase {
    unsigned mask;
    Rect start;
    Rect expected;
};

TEST_F(ViewTest, AutoresizingFollowsTheMaskWhenTheSuperviewGrows) {
    // Superview 100 × 100 grows to 200 × 300.
    const AutoresizeCase cases[] = {
        {ViewAutoresizingNone, {10, 10, 20, 20}, {10, 10, 20, 20}},
        {ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight, {0, 0, 100, 100}, {0, 0, 200, 300}},
        // Mask 45: all four margins flexible, so the view keeps its place in proportion.
        {45, {40, 40, 20, 20}, {90, 140, 20, 20}},
        {ViewAutoresizingFlexibleLeftMargin | ViewAutoresizingFlexibleTopMargin, {10, 10, 20, 20}, {110, 210, 20, 20}},
        {ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleBottomMargin, {0, 0, 100, 44}, {0, 0, 200, 44}},
    };
    // Growth goes to the flexible parts of each axis. With mask 45 the margins of 40 and 40 share
    // the 100 extra points of width equally, so x is 40 + 50 = 90, and y is 40 + 100 = 140. With
    // only the left and top margins flexible they take it all: 10 + 100 and 10 + 200.
    for (const auto& c : cases) {
        auto parent = tagged(0, {0, 0, 100, 100});
        auto child = tagged(1, c.start);
        child->setAutoresizingMask(c.mask);
        // The child has to be in the tree before the parent's frame changes, as it is the change
        // of size that moves it.
        parent->addSubview(child);
        parent->setFrame({0, 0, 200, 300});
        EXPECT_EQ(child->frame(), c.expected) << "mask " << c.mask;
    }
}

TEST_F(ViewTest, NoAutoresizingWhenTheSuperviewSaysSo) {
    auto parent = tagged(0, {0, 0, 100, 100});
    auto child = tagged(1, {0, 0, 100, 100});
    child->setAutoresizingMask(ViewAutoresizingFlexibleWidth);
    parent->setAutoresizesSubviews(false);
    parent->addSubview(child);
    parent->setFrame({0, 0, 300, 100});
    EXPECT_EQ(child->frame().width(), 100);
}

TEST_F(ViewTest, HitTestingSkipsHiddenNonInteractiveAndTransparentViews) {
    auto root = tagged(1, {0, 0, 300, 300});
    auto back = tagged(2, {0, 0, 300, 300});
    auto hidden = tagged(3, {0, 0, 100, 100});
    auto inert = tagged(4, {100, 0, 100, 100});
    auto faint = tagged(5, {200, 0, 100, 100});
    auto inertParent = tagged(6, {0, 100, 100, 100});
    auto underInert = tagged(7, {0, 0, 100, 100});
    auto front = tagged(8, {100, 100, 100, 100});
    // In the root's coordinates this covers 190 to 240 both ways, while its parent ends at 200.
    // The point (195, 195) lies in the part they share.
    auto overhang = tagged(9, {90, 90, 50, 50});  // reaches outside `front`
    root->addSubview(back);
    root->addSubview(hidden);
    root->addSubview(inert);
    root->addSubview(faint);
    root->addSubview(inertParent);
    // This child is interactive itself; only its parent's setting keeps it from being hit.
    inertParent->addSubview(underInert);
    root->addSubview(front);
    front->addSubview(overhang);
    hidden->setHidden(true);
    inert->setUserInteractionEnabled(false);
    faint->setAlpha(0.005);
    inertParent->setUserInteractionEnabled(false);

    const struct {
        Point p;
        int tag;
    } cases[] = {
        {{50, 50}, 2},     // hidden view passed over
        {{150, 50}, 2},    // non-interactive view passed over
        {{250, 50}, 2},    // almost transparent view passed over
        {{50, 150}, 2},    // a non-interactive parent hides its children too
        {{150, 150}, 8},   // front-most sibling wins
        {{195, 195}, 9},   // the overhanging child, inside its parent
        {{250, 250}, 2},
    };
    // Points are in the root's own coordinates. The view tagged 2 fills the root at the very back,
    // so it is the answer wherever the views in front are passed over.
    for (const auto& c : cases) {
        View* hit = root->hitTest(c.p);
        ASSERT_NE(hit, nullptr) << c.p.x << "," << c.p.y;
        EXPECT_EQ(hit->tag(), c.tag) << c.p.x << "," << c.p.y;
    }
    EXPECT_EQ(root->hitTest({350, 10}), nullptr);
    // A hidden root answers null even where a visible child lies under the point.
    root->setHidden(true);
    EXPECT_EQ(root->hitTest({10, 10}), nullptr);
}

TEST_F(ViewTest, LabelsAndImageViewsTakeNoTouchesButButtonsDo) {
    auto root = tagged(1, {0, 0, 100, 100});
    auto label = std::make_shared<Label>(Rect{0, 0, 50, 50});
    auto image = std::make_shared<ImageView>(Rect{50, 0, 50, 50});
    auto button = std::make_shared<Button>(Rect{0, 50, 50, 50});
    root->addSubview(label);
    root->addSubview(image);
    root->addSubview(button);
    EXPECT_EQ(root->hitTest({10, 10}), root.get());
    EXPECT_EQ(root->hitTest({60, 10}), root.get());
    EXPECT_EQ(root->hitTest({10, 60}), button.get());
    // A disabled button lets the touch fall through to the view behind it, as labels and image
    // views do from the start.
    button->setEnabled(false);
    EXPECT_EQ(root->hitTest({10, 60}), root.get());
}

TEST_F(ViewTest, LayoutRunsOnALaterTurnForViewsInAWindow) {
    auto window = std::make_shared<Window>();
    auto v = tagged(1, {0, 0, 10, 10});
    int layouts = 0;
    v->setLayoutCallback([&](View&) { ++layouts; });
    window->addSubview(v);
    // Two requests before the loop turns are answered by one layout pass, and none runs inside the
    // call itself.
    v->setNeedsLayout();
    v->setNeedsLayout();
    EXPECT_EQ(layouts, 0);
    loop->drain();
    EXPECT_EQ(layouts, 1);
    v->setFrame({0, 0, 20, 20});  // a new size asks for layout
    loop->drain();
    EXPECT_EQ(layouts, 2);
    // The pass for the new size has already run, so nothing is pending and the callback is not
    // called again.
    v->layoutIfNeeded();
    EXPECT_EQ(layouts, 2);
}

TEST_F(ViewTest, WindowHooksTellSubviewsWhenTheyEnterAndLeave) {
    struct Watcher : View {
        int moves = 0;
        Window* last = nullptr;
        void didMoveToWindow() override {
            ++moves;
            // Reads the window inside the hook, which shows that it already has its new value when
            // the hook runs: the window on entering, null on leaving.
            last = window();
        }
    };
    auto window = std::make_shared<Window>();
    auto parent = tagged(1);
    auto watcher = std::make_shared<Watcher>();
    parent->addSubview(watcher);
    // The parent is in no window yet, so joining it is no move for the watcher.
    EXPECT_EQ(watcher->moves, 0);
    window->addSubview(parent);
    EXPECT_EQ(watcher->moves, 1);
    EXPECT_EQ(watcher->last, window.get());
    auto sibling = tagged(2);
    parent->addSubview(sibling);
    // The watcher already belongs to this parent and only changes its place. Its tag was not set,
    // so it is listed as 0.
    parent->insertSubviewAbove(watcher, sibling.get());
    EXPECT_EQ(tagsOf(*parent), (std::vector<int>{2, 0}));
    EXPECT_EQ(watcher->moves, 1) << "reordering among siblings is no move";
    parent->removeFromSuperview();
    EXPECT_EQ(watcher->moves, 2);
    EXPECT_EQ(watcher->last, nullptr);
}

TEST_F(ViewTest, ChangeObserverHearsWhatADrawingBackendNeeds) {
    std::vector<std::string> heard;
    // The observer is shared by all views and captures a local vector, so it has to be cleared
    // before the test returns.
    View::setChangeObserver([&](View&, const char* property) { heard.push_back(property); });
    View v;
    v.setHidden(true);
    // Clamped to 1, but the observer is told about the alpha all the same.
    v.setAlpha(2);
    v.setBackgroundColor(Color::blackColor());
    View::setChangeObserver(nullptr);
    EXPECT_EQ(v.alpha(), 1.0);
    EXPECT_EQ(heard, (std::vector<std::string>{"hidden", "alpha", "backgroundColor"}));
}

}  // namespace
