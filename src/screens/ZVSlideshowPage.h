#pragma once
// The slideshow page a paged screen (the home screen, the home article list) shows as its pager's
// first page when the app's image-viewer type asks for it: the slideshow controller, made on first
// use, its view put in the screen's container, stopped by a tap on it and restarted 2 s after the
// pager has settled on it again. Going with the screen, it stops the slideshow's timers.
//
// Main thread only.

#include "platform/MainLoop.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"
#include "screens/ZVSplashController.h"

#include <memory>

class ZVSlideshowPage {
public:
    // Seconds from the pager settling on the slideshow to its next slide.
    static constexpr double kRestartDelay = 2.0;

    ZVSlideshowPage() = default;
    ~ZVSlideshowPage();
    ZVSlideshowPage(const ZVSlideshowPage&) = delete;
    ZVSlideshowPage& operator=(const ZVSlideshowPage&) = delete;

    // The controller, made now (with a view of `frame`) when there is none.
    std::shared_ptr<ZVSplashController> getSplashController(const platform::Rect& frame);
    // The same, its view filling `area`.
    std::shared_ptr<ZVSplashController> controllerFilling(const platform::View& area);
    // Whether the slideshow is the page on screen: it is on, the pager is at page 0 and no page
    // view stands in the current slot.
    bool isShown(bool on, long long centre, const void* currentPage) const { return on && centre == 0 && !currentPage && mController; }
    // Back from the first template page: the slideshow goes on top of `container` again (the
    // screen then turns its slots); false when there is no slideshow or no container.
    bool bringBack(platform::View* container);
    // The controller when one has been made.
    const std::shared_ptr<ZVSplashController>& splashController() const { return mController; }
    // Puts the slideshow on top of `container` as the page on screen, filling it: a slideshow
    // shown before rebuilds its slides and style first (and again when it still has no slides).
    void showIn(platform::View& container);
    // Whether the slideshow's view is in `container`.
    bool isIn(const platform::View& container) const;
    // The pager has settled on the slideshow: a pending restart gives way to one in 2 s.
    void pageDidCleanUP();
    // A tap: no restart pending, and the slideshow stops on the next turn.
    void didTapOnView();
    // The screen's view went: the slides drop their pictures.
    void releaseAllImages();
    bool isRestartPending() const { return mRestart && mRestart->isValid(); }

private:
    void cancelPending();

    std::shared_ptr<ZVSplashController> mController;
    std::shared_ptr<platform::TapGestureRecognizer> mTap;
    std::shared_ptr<platform::Timer> mRestart;
    std::shared_ptr<platform::Timer> mStop;
};
