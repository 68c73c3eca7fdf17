#pragma once
// The window's popover: a content screen shown in a backdrop over the window. The main window
// lets touches on the backdrop through and dismisses the popover on any other touch. The layout
// of the box (borders, arrow, images, presenting from a rectangle) comes with the content screens.

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <memory>

class ZVMainWindow;

class ZVPopoverController : public std::enable_shared_from_this<ZVPopoverController> {
public:
    explicit ZVPopoverController(std::shared_ptr<platform::ViewController> content);
    ~ZVPopoverController();
    ZVPopoverController(const ZVPopoverController&) = delete;
    ZVPopoverController& operator=(const ZVPopoverController&) = delete;

    platform::ViewController* contentViewController() const { return mContent.get(); }
    // The backdrop that holds the content's view (made on first use).
    std::shared_ptr<platform::View> popoverBGView();
    // The window the popover is shown in; held weakly.
    void setPopoverWindow(const std::shared_ptr<ZVMainWindow>& window) { mWindow = window; }

    // Takes the backdrop and the content off the window; the window forgets the popover when it
    // is the one it keeps.
    void dismissPopoverView();

private:
    std::shared_ptr<platform::ViewController> mContent;
    std::shared_ptr<platform::View> mBGView;
    std::weak_ptr<ZVMainWindow> mWindow;
};
