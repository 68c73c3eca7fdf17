#pragma once
// The window the gallery tests open galleries in: a fresh process on an upright 320 × 480 phone,
// a window showing a navigation controller, and the gallery pushed and settled in virtual time.

#include "support/ProcessState.h"

#include "media/ALThumbsViewController.h"
#include "platform/MainLoop.h"
#include "platform/Paths.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <memory>

namespace mediatest {

// A fresh process on an upright phone of 320 × 480 points.
inline void startPhoneProcess(std::shared_ptr<platform::ManualMainLoop>& loop, std::unique_ptr<platform::TemporaryHome>& home) {
    zvtest::resetProcessState(loop, home);
    auto& app = platform::Application::shared();
    app.setDeviceKind(platform::DeviceKind::Phone);
    app.setScreenPortraitSize({320, 480});
    app.setStatusBarOrientation(platform::InterfaceOrientation::Portrait);
}

// A key window of the screen's size showing `nav`.
inline std::shared_ptr<platform::Window> showInWindow(const std::shared_ptr<platform::NavigationController>& nav,
                                                      platform::ManualMainLoop& loop) {
    auto window = std::make_shared<platform::Window>(platform::Application::shared().screenBounds());
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    loop.drain();
    return window;
}

// Runs what is due and lays the gallery out.
inline void settleGallery(platform::ManualMainLoop& loop, ALThumbsViewController* gallery) {
    loop.drain();
    if (gallery && gallery->isViewLoaded()) gallery->view().layoutIfNeeded();
    loop.drain();
}

// The gallery opened at `centre` with the album title "Harbour" and both toolbars (the top one as
// asked), pushed on `nav` and settled.
inline void pushGallery(platform::NavigationController& nav, platform::ManualMainLoop& loop,
                        const std::shared_ptr<ALThumbsViewController>& gallery, int centre, bool topToolbar = true) {
    gallery->centerIndex = centre;
    gallery->albumbTitle = "Harbour";
    gallery->needToShowTopToolbar = topToolbar;
    gallery->needToShowBottomToolbar = true;
    nav.pushViewController(gallery, false);
    settleGallery(loop, gallery.get());
}

}  // namespace mediatest
