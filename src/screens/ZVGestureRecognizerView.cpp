#include "screens/ZVGestureRecognizerView.h"

#include "core/ZVConstants.h"
#include "platform/NotificationCenter.h"
#include "templates/ZVViewController.h"

void ZVGestureRecognizerView::registerGesture() {
    if (mLeftSwipe) return;
    mLeftSwipe = std::make_shared<platform::SwipeGestureRecognizer>(
        [](platform::GestureRecognizer&) { platform::NotificationCenter::defaultCenter().postNotificationName(ZVLeftSwipNotification); });
    mLeftSwipe->setDirection(platform::SwipeDirectionLeft);
    mRightSwipe = std::make_shared<platform::SwipeGestureRecognizer>(
        [](platform::GestureRecognizer&) { platform::NotificationCenter::defaultCenter().postNotificationName(ZVRightSwipNotification); });
    mRightSwipe->setDirection(platform::SwipeDirectionRight);
    mTap = std::make_shared<platform::TapGestureRecognizer>([this](platform::GestureRecognizer& recognizer) {
        if (mDelegate) mDelegate->updateLocation(recognizer.locationInView(this));
    });
    mTap->setCancelsTouchesInView(false);
    for (const auto& recognizer : std::vector<std::shared_ptr<platform::GestureRecognizer>>{mLeftSwipe, mRightSwipe, mTap})
        addGestureRecognizer(recognizer);
}

void ZVGestureRecognizerView::removeGesture() {
    for (const auto& recognizer : std::vector<std::shared_ptr<platform::GestureRecognizer>>{mLeftSwipe, mRightSwipe, mTap})
        if (recognizer) removeGestureRecognizer(recognizer.get());
    mLeftSwipe.reset();
    mRightSwipe.reset();
    mTap.reset();
}

void ZVGestureRecognizerView::disableGesture() {
    for (const auto& recognizer : std::vector<std::shared_ptr<platform::GestureRecognizer>>{mLeftSwipe, mRightSwipe, mTap})
        if (recognizer) recognizer->setEnabled(false);
}
