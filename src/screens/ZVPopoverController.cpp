/*
 * Lays a content screen's view out in a framed box beside an anchor rectangle, puts the box over
 * the navigation view and takes it off again. Presenting asks layoutForRect for frames, which in
 * turn asks contentSize, and then builds backdrop, frame, holder and arrow from the answer. A new
 * presentation drops the old backdrop, so changed images, borders or sizes show from the next
 * presentation on. The main window is held weakly: it is handed the popover on presenting and
 * cleared on dismissing.
 */
#include "screens/ZVPopoverController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "appshell/ZVMainWindow.h"
#include "core/ZVUtilities.h"
#include "platform/ui/NavigationController.h"

ZVPopoverController::ZVPopoverController() = default;

ZVPopoverController::ZVPopoverController(std::shared_ptr<platform::ViewController> content)
    : mContent(std::move(content)) {}

// Presenting with a window calls shared_from_this, which throws for an object that no shared
// pointer owns; creating the popover here meets that condition.
std::shared_ptr<ZVPopoverController> ZVPopoverController::initWithPopoverContentViewController(
    std::shared_ptr<platform::ViewController> content) {
    return std::make_shared<ZVPopoverController>(std::move(content));
}

ZVPopoverController::~ZVPopoverController() {
    // A popover let go while shown takes its views with it.
    if (mBGView) mBGView->removeFromSuperview();
}

// After a presentation this returns that presentation's backdrop, and still does after a
// dismissal, which detaches the view without resetting the pointer.
std::shared_ptr<platform::View> ZVPopoverController::popoverBGView() {
    if (!mBGView) {
        // Not presented yet: a plain backdrop holding the content, which presenting replaces.
        mBGView = std::make_shared<platform::View>();
        if (mContent) mBGView->addSubview(mContent->view().shared_from_this());
    }
    return mBGView;
}

platform::Size ZVPopoverController::contentSize() const {
    // Both sides must be non-zero for the set size to count: 300 x 0 is passed over just like 0 x
    // 0. Without a content screen the cast yields null and the fixed size is used.
    if (mContentSize.width != 0 && mContentSize.height != 0) return mContentSize;
    if (auto* sized = dynamic_cast<const ZVPopoverContent*>(mContent.get())) return sized->contentSizeForViewInPopover();
    return platform::Size(320, 1100);
}

ZVPopoverController::Layout ZVPopoverController::layoutForRect(const platform::Rect& anchor, int direction,
                                                              const platform::Rect& targetBounds) const {
    const platform::Size content = contentSize();
    // A direction without an arrow image takes no room for the arrow, but still decides on which
    // side of the anchor the box goes.
    const bool withArrow = direction != NoArrow && mArrowImage.has_value();
    const platform::Size arrow = withArrow ? mArrowImage->size() : platform::Size();
    const double framedWidth = content.width + leftBorderOffset + rightBorderOffset;
    const double framedHeight = content.height + topBorderOffset + bottomBorderOffset;
    double pw = framedWidth;
    double ph = framedHeight;
    if (withArrow && (direction == ArrowUp || direction == ArrowDown)) ph += arrow.height;
    if (withArrow && (direction == ArrowLeft || direction == ArrowRight)) pw += arrow.width;

    Layout layout;
    platform::Point frameOrigin;
    // The arrow's strip lies before the frame when it points up or left, so the frame starts after
    // it. For down and right the strip follows the frame, which stays at the origin.
    if (withArrow && direction == ArrowUp) frameOrigin = {0, arrow.height};
    if (withArrow && direction == ArrowLeft) frameOrigin = {arrow.width, 0};
    layout.frameImage = platform::Rect(frameOrigin, platform::Size(framedWidth, framedHeight));
    // In the frame image's coordinates, because the holder becomes its subview.
    layout.holder = platform::Rect(leftBorderOffset, topBorderOffset, content.width, content.height);

    const double gap = arrowAndViewGap;
    // px and py place the panel in the target, qx and qy the arrow in the panel. NoArrow leaves
    // all four at 0, so the anchor plays no part.
    double px = 0, py = 0, qx = 0, qy = 0;
    switch (direction) {
        case ArrowUp:
            px = anchor.midX() - pw / 2;
            py = anchor.origin.y + anchor.size.height + gap;
            qx = pw / 2 - arrow.width / 2;
            break;
        case ArrowDown:
            px = anchor.midX() - pw / 2;
            py = anchor.origin.y - gap - ph;
            qx = pw / 2 - arrow.width / 2;
            qy = ph - arrow.height;
            break;
        case ArrowLeft:
            px = anchor.origin.x + anchor.size.width + gap;
            py = anchor.midY() - ph / 2;
            qy = ph / 2 - arrow.height / 2;
            break;
        case ArrowRight:
            px = anchor.origin.x - gap - pw;
            py = anchor.midY() - ph / 2;
            qx = pw - arrow.width;
            qy = ph / 2 - arrow.height / 2;
            break;
        default: break;
    }

    // Keep the box inside the target: move it back by what sticks out, towards the inside.
    const platform::Rect panel(px, py, pw, ph);
    const platform::Rect inside = targetBounds.intersection(panel);
    double sx = 0, sy = 0;
    if (!(inside == panel)) {
        // Example: a 240 x 140 panel under an anchor with midX 30 starts at x = -90. In a target
        // starting at 0, 150 of its width is inside, so sx = 90 and the panel moves to x = 0. A 30
        // wide arrow goes from qx = 105 to 15, and its middle is at 30 again.
        const double overWidth = pw - inside.size.width;
        const double overHeight = ph - inside.size.height;
        sx = px < targetBounds.origin.x ? overWidth : -overWidth;
        sy = py < targetBounds.origin.y ? overHeight : -overHeight;
    }
    layout.panel = platform::Rect(px + sx, py + sy, pw, ph);
    layout.arrow = platform::Rect(qx - sx, qy - sy, arrow.width, arrow.height);
    return layout;
}

void ZVPopoverController::presentPopoverFromRect(const platform::Rect& rect, bool /*animated*/, int arrowDirection) {
    mVisible = true;
    if (mBGView) mBGView->removeFromSuperview();
    mBGView.reset();

    auto nav = ZVUtilities::getAppDelegate().navController();
    platform::View* target = nav ? &nav->view() : nullptr;
    const platform::Rect targetBounds = target ? target->bounds() : platform::Rect();
    const Layout layout = layoutForRect(rect, arrowDirection, targetBounds);

    // Just the panel's size is used here; its position is set below, once there is a target to
    // place it in.
    mBGView = std::make_shared<platform::View>(platform::Rect(0, 0, layout.panel.size.width, layout.panel.size.height));
    mFrameView = std::make_shared<platform::ImageView>(mBackgroundImage);
    // The content hangs inside this image view, so the frame has to accept touches for them to
    // reach the content.
    mFrameView->setUserInteractionEnabled(true);
    mFrameView->setContentMode(platform::ContentMode::ScaleToFill);
    mFrameView->setFrame(layout.frameImage);
    mBGView->addSubview(mFrameView);

    mHolderView = std::make_shared<platform::View>(layout.holder);
    mFrameView->addSubview(mHolderView);
    if (mContent) {
        platform::View& content = mContent->view();
        content.setFrame(mHolderView->bounds());
        mHolderView->addSubview(content.shared_from_this());
    }

    // Without a navigation controller the box is built but not attached, and the window is not
    // told of it.
    if (!target) return;
    mBGView->setFrame(layout.panel);
    mArrowView = std::make_shared<platform::ImageView>(arrowDirection != NoArrow ? mArrowImage : std::nullopt);
    mArrowView->setFrame(layout.arrow);
    mBGView->addSubview(mArrowView);

    if (auto window = mWindow.lock()) window->setPopOverController(shared_from_this());
    target->addSubview(mBGView);
    target->bringSubviewToFront(mBGView.get());
}

void ZVPopoverController::presentPopoverFromView(platform::View* view, bool animated) {
    auto nav = ZVUtilities::getAppDelegate().navController();
    platform::ViewController* top = nav ? nav->topViewController() : nullptr;
    // The top screen's view must already be loaded, since the anchor is converted into its
    // coordinates.
    if (!view || !top || !top->isViewLoaded()) return;
    presentPopoverFromRect(view->convertRectToView(view->bounds(), &top->view()), animated, ArrowUp);
}

void ZVPopoverController::dismissPopoverViewAnimated(bool /*animated*/) {
    if (mBGView) mBGView->removeFromSuperview();
    // The window may keep another popover by now; comparing with this one leaves that one in
    // place.
    if (auto window = mWindow.lock(); window && window->popOverController().get() == this) {
        window->setPopOverController(nullptr);
    }
    mVisible = false;
}
