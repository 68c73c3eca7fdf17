/*
 * Turns touches on a paged screen into process-wide notifications, calls on the view's delegate
 * and calls on the application delegate. registerGesture builds the whole set of recognisers and
 * removeGesture takes it off again; the fields are null whenever a recogniser is not attached. The
 * handlers hold the view by raw pointer, so the recognisers must come off before the view goes.
 * The screen is looked up when a gesture fires, except for its say over the pan, which is fixed at
 * registration.
 */
#include "screens/ZVGestureRecognizerView.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "platform/NotificationCenter.h"
#include "screens/ZVCustomWebPage.h"
#include "screens/ZVGestureViewController.h"
#include "templates/ZVViewController.h"

#include <vector>

namespace {

// Watching recognisers leave the touch to the views under it.
template <class Recognizer>
std::shared_ptr<Recognizer> watching(ZVGestureRecognizerView* view, void (ZVGestureRecognizerView::*action)(platform::GestureRecognizer&)) {
    auto recognizer = std::make_shared<Recognizer>([view, action](platform::GestureRecognizer& r) { (view->*action)(r); });
    recognizer->setCancelsTouchesInView(false);
    return recognizer;
}

}  // namespace

// Detaches the recognisers whose handlers point at this view.
ZVGestureRecognizerView::~ZVGestureRecognizerView() { removeGesture(); }

void ZVGestureRecognizerView::registerGesture() {
    // Without this a second registration would leave two sets attached, and one swipe would post
    // its notification twice.
    removeGesture();
    mRightGesture = watching<platform::SwipeGestureRecognizer>(this, &ZVGestureRecognizerView::swipeRightAction);
    mRightGesture->setDirection(platform::SwipeDirectionRight);
    mLeftGesture = watching<platform::SwipeGestureRecognizer>(this, &ZVGestureRecognizerView::swipeLeftAction);
    mLeftGesture->setDirection(platform::SwipeDirectionLeft);
    mTapGesture = watching<platform::TapGestureRecognizer>(this, &ZVGestureRecognizerView::updateLocation);
    mLongPressGesture = watching<platform::LongPressGestureRecognizer>(this, &ZVGestureRecognizerView::updateLocation);
    // These four ask the view itself whether they may recognise together; the pan asks the screen
    // and the four-tap recogniser asks the application delegate.
    for (platform::GestureRecognizer* own : std::vector<platform::GestureRecognizer*>{
             mRightGesture.get(), mLeftGesture.get(), mTapGesture.get(), mLongPressGesture.get()})
        own->setDelegate(this);
    mPanGesture = watching<platform::PanGestureRecognizer>(this, &ZVGestureRecognizerView::pan);
    // The screen as it is now: a screen that sets itself as delegate later gets no say over the
    // pan until the next registration.
    mPanGesture->setDelegate(dynamic_cast<platform::GestureRecognizerDelegate*>(mDelegate));
    // Despite the field's name this is a tap recogniser, set below to need four taps. Its handler
    // does not touch the view.
    mPinchGesture = std::make_shared<platform::TapGestureRecognizer>(
        [](platform::GestureRecognizer&) { ZVUtilities::getAppDelegate().fourTap(nullptr); });
    mPinchGesture->setNumberOfTapsRequired(4);
    mPinchGesture->setCancelsTouchesInView(false);
    mPinchGesture->setDelegate(dynamic_cast<platform::GestureRecognizerDelegate*>(&ZVUtilities::getAppDelegate()));
    for (const std::shared_ptr<platform::GestureRecognizer>& recognizer :
         std::vector<std::shared_ptr<platform::GestureRecognizer>>{mRightGesture, mLeftGesture, mTapGesture,
                                                                   mLongPressGesture, mPanGesture, mPinchGesture})
        addGestureRecognizer(recognizer);
}

// The null checks let this run before the first registration, twice in a row, or after
// disableGesture has already dropped the swipes.
void ZVGestureRecognizerView::removeGesture() {
    for (const std::shared_ptr<platform::GestureRecognizer>& recognizer :
         std::vector<std::shared_ptr<platform::GestureRecognizer>>{mRightGesture, mLeftGesture, mTapGesture,
                                                                   mLongPressGesture, mPanGesture, mPinchGesture})
        if (recognizer) removeGestureRecognizer(recognizer.get());
    mRightGesture.reset();
    mLeftGesture.reset();
    mTapGesture.reset();
    mLongPressGesture.reset();
    mPanGesture.reset();
    mPinchGesture.reset();
}

// Taps, long presses and pans keep working. A later registerGesture brings the swipes back, so a
// screen that does without them has to call this after each registration.
void ZVGestureRecognizerView::disableGesture() {
    if (mLeftGesture) removeGestureRecognizer(mLeftGesture.get());
    if (mRightGesture) removeGestureRecognizer(mRightGesture.get());
    mLeftGesture.reset();
    mRightGesture.reset();
}

// Only the name is posted, so an observer cannot tell from the notification which view was swiped.
void ZVGestureRecognizerView::swipeLeftAction(platform::GestureRecognizer&) {
    platform::NotificationCenter::defaultCenter().postNotificationName(ZVLeftSwipNotification);
}

void ZVGestureRecognizerView::swipeRightAction(platform::GestureRecognizer&) {
    platform::NotificationCenter::defaultCenter().postNotificationName(ZVRightSwipNotification);
}

// Serves both taps and long presses. The touch is noted even when there is no delegate, and the
// place is given in this view's coordinates.
void ZVGestureRecognizerView::updateLocation(platform::GestureRecognizer& recognizer) {
    ZVUtilities::getAppDelegate().setViewTapped(true);
    if (mDelegate) mDelegate->updateLocation(recognizer.locationInView(this));
}

void ZVGestureRecognizerView::pan(platform::GestureRecognizer& recognizer) {
    // A delegate that is not a paged screen, or none at all, drops the pan here.
    if (auto* screen = dynamic_cast<ZVGestureViewController*>(mDelegate)) screen->pan(recognizer);
}

void ZVGestureRecognizerView::setUserInteractionEnabled(bool enabled) {
    platform::View::setUserInteractionEnabled(enabled);
    // The toolbar pages belong to the shared model, not to this view, so the switch reaches them
    // whichever screen is using them. A toolbar that does not exist yet is skipped.
    auto& model = ZVDataSourceManager::sharedInstance();
    for (const auto& toolbar : {model.getToolBarPage(), model.getBottomToolBarPage()})
        if (toolbar) toolbar->setUserInteractionEnabled(enabled);
}
