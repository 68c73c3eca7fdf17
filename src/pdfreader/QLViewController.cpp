/*
 * Keeps the navigation bar free of right-hand buttons by calling hideRightButton() from a
 * repeating timer and from layout, with a delayed task that ends the timer.
 */
#include "pdfreader/QLViewController.h"

#include "platform/MainLoop.h"

QLViewController::QLViewController() {
    // The timer starts with the previewer and stops at the latest when it goes.
    rightBtnDisableTimer = platform::MainLoop::main().scheduleTimer(kHideInterval, true, [this](platform::Timer&) {
        hideRightButton();
    });
}

// The timer's callback holds a plain `this`, so the timer has to stop before the object is gone.
QLViewController::~QLViewController() { cancelTimer(); }

void QLViewController::hideRightButton() { navigationItem().rightBarButtonItems.clear(); }

void QLViewController::cancelTimer() {
    if (rightBtnDisableTimer) rightBtnDisableTimer->invalidate();
    rightBtnDisableTimer.reset();
}

void QLViewController::viewWillLayoutSubviews() {
    QLPreviewController::viewWillLayoutSubviews();
    hideRightButton();
}

void QLViewController::viewDidAppear(bool animated) {
    QLPreviewController::viewDidAppear(animated);
    // A later appearance neither starts the timer again nor posts a second stop.
    if (appeared_) return;
    appeared_ = true;
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    platform::MainLoop::main().postAfter(kHideFor, [weak] {
        if (auto self = std::static_pointer_cast<QLViewController>(weak.lock())) self->cancelTimer();
    });
}
