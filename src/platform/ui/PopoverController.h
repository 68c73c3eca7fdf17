#pragma once
// A screen shown in a floating box anchored to a rectangle of another view (tablets).
//
// While a popover shows, a touch that begins outside it and outside its passthrough views does
// not reach the screen: the popover asks its delegate whether it may close, closes and tells the
// delegate it did (the window does this in sendEvent). Closing it from the program
// (dismissPopoverAnimated) does not tell the delegate, as on the platform.

#include <memory>
#include <vector>

#include "platform/ui/ViewController.h"

namespace platform {

class PopoverController;
class Window;

enum PopoverArrowDirection : unsigned {
    PopoverArrowDirectionUp = 1u << 0,
    PopoverArrowDirectionDown = 1u << 1,
    PopoverArrowDirectionLeft = 1u << 2,
    PopoverArrowDirectionRight = 1u << 3,
    PopoverArrowDirectionAny = 0xFu,
    PopoverArrowDirectionUnknown = ~0u,
};

class PopoverControllerDelegate {
public:
    virtual ~PopoverControllerDelegate() = default;
    virtual bool popoverControllerShouldDismissPopover(PopoverController& /*popover*/) { return true; }
    virtual void popoverControllerDidDismissPopover(PopoverController& /*popover*/) {}
};

class PopoverController : public std::enable_shared_from_this<PopoverController> {
public:
    explicit PopoverController(std::shared_ptr<ViewController> content);
    ~PopoverController();

    ViewController* contentViewController() const { return content_.get(); }
    void setContentViewController(std::shared_ptr<ViewController> content, bool animated = false);
    Size popoverContentSize() const { return contentSize_; }
    void setPopoverContentSize(Size size, bool animated = false);
    PopoverControllerDelegate* delegate() const { return delegate_; }
    // Held weakly: the owner clears it.
    void setDelegate(PopoverControllerDelegate* delegate) { delegate_ = delegate; }
    // Views that keep taking touches while the popover shows.
    void setPassthroughViews(std::vector<std::shared_ptr<View>> views);

    // Shows the popover next to `rect` (in `view`'s coordinates) on the side the allowed arrow
    // directions permit (below, above, right, left, in that order of preference), kept inside
    // the window. A view in no window shows nothing (logged).
    void presentPopoverFromRect(const Rect& rect, View* view, unsigned arrowDirections, bool animated);
    void dismissPopoverAnimated(bool animated);
    bool isPopoverVisible() const { return visible_; }
    unsigned popoverArrowDirection() const { return arrowDirection_; }
    // The box in the window that holds the content's view.
    View& popoverView() { return *box_; }

    // A user's touch at `view` (nullptr: on no view): answers whether the popover lets it
    // through (inside the popover or a passthrough view); otherwise asks the delegate and closes.
    bool handleTouchOutside(const View* touched);

    // Popovers now showing in `window`.
    static std::vector<std::shared_ptr<PopoverController>> visiblePopovers(const Window* window = nullptr);

private:
    void close(bool animated, bool byUser);

    std::shared_ptr<ViewController> content_;
    Size contentSize_{320, 480};
    PopoverControllerDelegate* delegate_ = nullptr;
    std::vector<std::weak_ptr<View>> passthrough_;
    std::shared_ptr<View> box_;
    bool visible_ = false;
    unsigned arrowDirection_ = PopoverArrowDirectionUnknown;
};

}  // namespace platform
