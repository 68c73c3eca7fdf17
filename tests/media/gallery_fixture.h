/*
 * Sets up a navigation controller in a key window before each test and takes it down afterwards.
 * The test makes `gallery` and pushes it on `nav` itself; until then settle() merely drains the
 * loop, and pager(), touch() and send() must not be called. Touches go straight to the gallery's
 * scroll view, and whatever they set moving runs on when the test calls advance().
 */
#pragma once
// A phone's window (320 by 480 points, upright) on the manual main loop, whose navigation stack
// starts with a screen of kind `Below`, for tests that push a photo gallery onto it and touch its
// pages.

#include <gtest/gtest.h>

#include "support/ProcessState.h"

#include "core/DefaultCustomizationFactory.h"
#include "media/ALThumbsViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <memory>
#include <vector>

namespace mediatest {

// `Below` must be default-constructible and usable as the navigation controller's root screen.
template <class Below>
class GalleryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        zvtest::resetProcessState(loop, home);
        // Device kind, size and orientation come before the window, whose frame is read from
        // screenBounds().
        auto& app = platform::Application::shared();
        app.setDeviceKind(platform::DeviceKind::Phone);
        app.setScreenPortraitSize({320, 480});
        app.setStatusBarOrientation(platform::InterfaceOrientation::Portrait);
        below = std::make_shared<Below>();
        nav = std::make_shared<platform::NavigationController>(below);
        window = std::make_shared<platform::Window>(app.screenBounds());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        loop->drain();
    }
    void TearDown() override {
        gallery.reset();
        window.reset();
        nav.reset();
        below.reset();
        // The maker is process-wide, so one set by a test would otherwise reach the next.
        DefaultCustomizationFactory::setPhotoViewerCustomizerMaker(nullptr);
        zvtest::releaseProcessState();
    }

    void settle() {
        // Layout runs between two drains: the first finishes pending work that may change the
        // layout, the second runs what the layout queued.
        loop->drain();
        if (gallery && gallery->isViewLoaded()) gallery->view().layoutIfNeeded();
        loop->drain();
    }
    void advance(double seconds) {
        loop->advance(seconds);
        settle();
    }
    KMScrollView& pager() { return *gallery->scrollView(); }
    platform::Touch touch(platform::Point p, platform::TouchPhase phase) {
        platform::Touch t;
        t.phase = phase;
        t.locationInWindow = p;
        // Same as the current point, so a touch carries no movement of its own; a drag shows only
        // in the different points of successive sends.
        t.previousLocationInWindow = p;
        t.view = gallery->scrollView()->shared_from_this();
        t.tapCount = 1;
        return t;
    }
    // One finger at `p` of the window, on the gallery's pages.
    void send(platform::Point p, platform::TouchPhase phase) {
        std::vector<platform::Touch> touches{touch(p, phase)};
        platform::Event event;
        event.touches = touches;
        // Any phase other than Began and Moved is delivered as an end.
        if (phase == platform::TouchPhase::Began) pager().touchesBegan(touches, event);
        else if (phase == platform::TouchPhase::Moved) pager().touchesMoved(touches, event);
        else pager().touchesEnded(touches, event);
        pager().layoutIfNeeded();
    }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
    std::shared_ptr<Below> below;
    std::shared_ptr<platform::NavigationController> nav;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<ALThumbsViewController> gallery;
};

}  // namespace mediatest
