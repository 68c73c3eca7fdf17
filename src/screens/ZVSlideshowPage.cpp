/*
 * Owns one slideshow controller and ties its stopping and restarting to taps and to the pager. The
 * controller is made by the first call that needs it and then kept, so later calls move its view
 * between containers or rebuild its slides. A tap and a settled pager both cancel a pending
 * restart before they schedule a one-shot timer, and the timers hold the controller weakly.
 */
#include "screens/ZVSlideshowPage.h"

ZVSlideshowPage::~ZVSlideshowPage() {
    cancelPending();
    if (mStop) mStop->invalidate();
    // The recogniser's closure holds a raw pointer to this object, and the view is shared and may
    // live longer, so the recogniser has to come off here.
    if (mController && mTap) mController->splashView->removeGestureRecognizer(mTap.get());
    if (mController) mController->invalidateAnimationTimer();
}

std::shared_ptr<ZVSplashController> ZVSlideshowPage::getSplashController(const platform::Rect& frame) {
    // An existing controller keeps its view's frame and the argument is ignored, which is why
    // showIn sets the frame itself.
    if (mController) return mController;
    mController = ZVSplashController::create(frame);
    // Taps on the slideshow are watched alongside the screen's own recognisers.
    mTap = std::make_shared<platform::TapGestureRecognizer>([this](platform::GestureRecognizer&) { didTapOnView(); });
    mTap->setCancelsTouchesInView(false);
    mController->splashView->addGestureRecognizer(mTap);
    return mController;
}

std::shared_ptr<ZVSplashController> ZVSlideshowPage::controllerFilling(const platform::View& area) {
    const platform::Size size = area.bounds().size;
    return getSplashController(platform::Rect(0, 0, size.width, size.height));
}

bool ZVSlideshowPage::bringBack(platform::View* container) {
    if (!mController || !container) return false;
    container->addSubview(mController->splashView);
    return true;
}

void ZVSlideshowPage::showIn(platform::View& container) {
    const platform::Rect bounds = container.bounds();
    const platform::Rect frame(0, 0, bounds.size.width, bounds.size.height);
    const bool existed = mController != nullptr;
    auto controller = getSplashController(frame);
    // A controller made just now has built its slides in create(), so this rebuild is for an older
    // one.
    if (existed) controller->setSplashControllerAttributes();
    ZVSplashView& view = *controller->splashView;
    view.setAlpha(1.0);
    view.setFrame(frame);
    view.setHidden(false);
    container.addSubview(controller->splashView);
    if (existed && controller->splashDataSource.empty()) controller->setSplashControllerAttributes();
}

bool ZVSlideshowPage::isIn(const platform::View& container) const {
    return mController && mController->splashView->superview() == &container;
}

void ZVSlideshowPage::pageDidCleanUP() {
    if (!mController) return;
    cancelPending();
    std::weak_ptr<ZVSplashController> weak = mController;
    mRestart = platform::MainLoop::main().scheduleTimer(kRestartDelay, false, [weak](platform::Timer&) {
        if (auto controller = weak.lock()) controller->restartAnimation();
    });
}

void ZVSlideshowPage::didTapOnView() {
    if (!mController) return;
    cancelPending();
    std::weak_ptr<ZVSplashController> weak = mController;
    if (mStop) mStop->invalidate();
    mStop = platform::MainLoop::main().scheduleTimer(0, false, [weak](platform::Timer&) {
        if (auto controller = weak.lock()) controller->splashView->stopAnimation();
    });
}

void ZVSlideshowPage::releaseAllImages() {
    if (mController) mController->releaseAllImages();
}

void ZVSlideshowPage::cancelPending() {
    if (mRestart) mRestart->invalidate();
    mRestart.reset();
}
