#pragma once
// The app's one window. Every touch passes its filter first: a touch restarts the idle timer of
// the session bookkeeping, and touches outside an open popover or outside the open section menu
// close them instead of reaching the screen.
//
// Main thread only.

#include "core/ZVConstants.h"
#include "platform/ui/Window.h"

#include <memory>

class ZVPopoverController;

// The network id of the build in which a touch that closes the window's popover still reaches
// the screen (Info.plist "popoverPassThroughNetId").
extern ZVBuildSetting kPopoverPassThroughNetId;

class ZVMainWindow : public platform::Window {
public:
    using platform::Window::Window;
    ~ZVMainWindow() override;
    std::string className() const override { return "ZVMainWindow"; }

    // The popover shown over the window, or none.
    std::shared_ptr<ZVPopoverController> popOverController() const { return mPopOverController; }
    void setPopOverController(std::shared_ptr<ZVPopoverController> popover) { mPopOverController = std::move(popover); }
    // Nothing in the app sets these two; kept for the screens that may.
    std::shared_ptr<platform::View> customView() const { return mCustomView; }
    void setCustomView(std::shared_ptr<platform::View> view) { mCustomView = std::move(view); }
    std::shared_ptr<platform::View> allowedView() const { return mAllowedView; }
    void setAllowedView(std::shared_ptr<platform::View> view) { mAllowedView = std::move(view); }

    // The touch filter; what it lets through goes to the platform window's sendEvent.
    void sendEvent(const platform::Event& event) override;

private:
    // Whether the touch filter handled the event (delivered or swallowed it).
    bool filterScreenPopover(const platform::Event& event, const platform::Touch& touch);
    void filterWindowPopover(const platform::Event& event, const platform::Touch& touch);
    void filterSectionMenu(const platform::Event& event, const platform::Touch& touch);

    std::shared_ptr<ZVPopoverController> mPopOverController;
    std::shared_ptr<platform::View> mCustomView;
    std::shared_ptr<platform::View> mAllowedView;
};
