#pragma once
// The app's own popover box: a content screen's view inside a framed panel whose arrow points at
// a rectangle of the navigation view. It builds views and is no screen itself. While it shows,
// the main window lets touches on its backdrop through and dismisses it on any other touch.
//
// Main thread only.

#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>

class ZVMainWindow;

// A content screen that asks for its own size in a popover (the box takes 320 x 1100 points
// for a screen that does not say and no content size was set).
class ZVPopoverContent {
public:
    virtual ~ZVPopoverContent() = default;
    virtual platform::Size contentSizeForViewInPopover() const = 0;
};

// A delegate slot kept for screens that want to hear of the popover; nothing calls it yet.
class ZVPopoverDelegateProtocol {
public:
    virtual ~ZVPopoverDelegateProtocol() = default;
};

class ZVPopoverController : public std::enable_shared_from_this<ZVPopoverController> {
public:
    // Where the arrow sits: on the top edge (the panel below the anchor), the bottom edge (above
    // it), the left edge (right of it), the right edge (left of it), or no arrow.
    enum ArrowDirection : int { ArrowUp = 0, ArrowDown = 1, ArrowLeft = 2, ArrowRight = 3, NoArrow = 4 };

    // Borders: top 0, bottom, left and right 20; no gap; a zero content size (the content
    // screen's own popover size is used).
    ZVPopoverController();
    explicit ZVPopoverController(std::shared_ptr<platform::ViewController> content);
    static std::shared_ptr<ZVPopoverController> initWithPopoverContentViewController(
        std::shared_ptr<platform::ViewController> content);
    ~ZVPopoverController();
    ZVPopoverController(const ZVPopoverController&) = delete;
    ZVPopoverController& operator=(const ZVPopoverController&) = delete;

    // ---- fields ----
    std::shared_ptr<ZVMainWindow> popoverWindow() const { return mWindow.lock(); }
    void setPopoverWindow(const std::shared_ptr<ZVMainWindow>& window) { mWindow = window; }
    ZVPopoverDelegateProtocol* popoverDelegate() const { return mDelegate; }
    void setPopoverDelegate(ZVPopoverDelegateProtocol* delegate) { mDelegate = delegate; }
    platform::ViewController* contentViewController() const { return mContent.get(); }
    const std::shared_ptr<platform::ViewController>& popoverContentViewController() const { return mContent; }
    void setPopoverContentViewController(std::shared_ptr<platform::ViewController> content) { mContent = std::move(content); }
    platform::Size contentViewControllerSize() const { return mContentSize; }
    void setContentViewControllerSize(platform::Size size) { mContentSize = size; }
    const std::optional<platform::Image>& backgroundImage() const { return mBackgroundImage; }
    void setBackgroundImage(std::optional<platform::Image> image) { mBackgroundImage = std::move(image); }
    const std::optional<platform::Image>& arrowImage() const { return mArrowImage; }
    void setArrowImage(std::optional<platform::Image> image) { mArrowImage = std::move(image); }
    double topBorderOffset = 0;
    double bottomBorderOffset = 20;
    double leftBorderOffset = 20;
    double rightBorderOffset = 20;
    double arrowAndViewGap = 0;
    // The backdrop that holds frame and arrow (before the first presentation, a plain backdrop
    // holding the content, so the window always has something to test touches against).
    std::shared_ptr<platform::View> popoverBGView();
    const std::shared_ptr<platform::View>& popoverHolderView() const { return mHolderView; }
    // The frame image view and the arrow image view of the last presentation.
    const std::shared_ptr<platform::ImageView>& frameImageView() const { return mFrameView; }
    const std::shared_ptr<platform::ImageView>& arrowImageView() const { return mArrowView; }
    bool isPopoverVisible() const { return mVisible; }

    // Builds the panel beside `rect` (navigation view coordinates) and shows it at once; the box
    // is moved back into the navigation view when it would stick out, its arrow moved the other
    // way so that it still points at the anchor. `animated` is accepted and ignored: the box
    // always appears at once.
    void presentPopoverFromRect(const platform::Rect& rect, bool animated, int arrowDirection);
    void presentPopoverFromRect(const platform::Rect& rect, bool animated) { presentPopoverFromRect(rect, animated, ArrowUp); }
    // From a view's bounds, converted into the top screen's view (nothing without either).
    void presentPopoverFromView(platform::View* view, bool animated);

    void dismissPopoverView() { dismissPopoverViewAnimated(false); }
    // Takes the backdrop off the screen; the window forgets the popover when it is the one it keeps.
    void dismissPopoverViewAnimated(bool animated);

    // The panel's frame in the target view and the arrow's frame inside it, as presenting places
    // them for a target of `targetBounds`.
    struct Layout {
        platform::Rect panel;
        platform::Rect frameImage;
        platform::Rect holder;
        platform::Rect arrow;
    };
    Layout layoutForRect(const platform::Rect& anchor, int arrowDirection, const platform::Rect& targetBounds) const;

private:
    platform::Size contentSize() const;

    std::weak_ptr<ZVMainWindow> mWindow;
    ZVPopoverDelegateProtocol* mDelegate = nullptr;
    std::shared_ptr<platform::ViewController> mContent;
    platform::Size mContentSize;
    std::optional<platform::Image> mBackgroundImage;
    std::optional<platform::Image> mArrowImage;
    std::shared_ptr<platform::View> mBGView;
    std::shared_ptr<platform::View> mHolderView;
    std::shared_ptr<platform::ImageView> mFrameView;
    std::shared_ptr<platform::ImageView> mArrowView;
    bool mVisible = false;
};
