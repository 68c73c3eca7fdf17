#pragma once
// The root view of the paged screens. While its screen is shown it recognises left and right
// swipes, posted process-wide as "LeftSwip_Occur" and "RightSwip_Occur" (the paged screen
// observes them), taps and long presses, whose place it hands to its delegate (`updateLocation`)
// after noting in the application delegate that the reader touched a page (`viewTapped`), pans,
// which it hands to the delegate's `pan`, and a four-finger-tap recogniser of the application
// delegate. Every recogniser only watches: each recognises alongside any other, so the page
// underneath keeps scrolling and following its links.
//
// Switching touches on or off switches the toolbar pages with it, so the toolbars follow the
// screen.
//
// Main thread only.

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"
#include "templates/ZVGestureHost.h"

#include <memory>
#include <string>

class ZVViewController;

class ZVGestureRecognizerView : public platform::View,
                                public platform::GestureRecognizerDelegate,
                                public ZVGestureHost {
public:
    using platform::View::View;
    ~ZVGestureRecognizerView() override;
    std::string className() const override { return "ZVGestureRecognizerView"; }

    // The screen told of taps and pans (not retained; the screen clears it before it goes).
    ZVViewController* delegate() const { return mDelegate; }
    void setDelegate(ZVViewController* delegate) { mDelegate = delegate; }

    // Removes the recognisers there are, then adds the six anew (registering twice leaves one
    // set). The pan's recogniser delegate is the view's delegate at this moment.
    void registerGesture() override;
    void removeGesture() override;
    // Removes the two swipe recognisers only (screens that page by other means).
    void disableGesture();

    void swipeLeftAction(platform::GestureRecognizer& recognizer);
    void swipeRightAction(platform::GestureRecognizer& recognizer);
    void updateLocation(platform::GestureRecognizer& recognizer);
    void pan(platform::GestureRecognizer& recognizer);

    // Every pair recognises together.
    bool shouldRecognizeSimultaneously(platform::GestureRecognizer&, platform::GestureRecognizer&) override { return true; }

    // The base switch, and the same on the top and bottom toolbar pages.
    void setUserInteractionEnabled(bool enabled) override;

    platform::SwipeGestureRecognizer* rightGesture() const { return mRightGesture.get(); }
    platform::SwipeGestureRecognizer* leftGesture() const { return mLeftGesture.get(); }
    platform::TapGestureRecognizer* tapGesture() const { return mTapGesture.get(); }
    platform::LongPressGestureRecognizer* longPressGesture() const { return mLongPressGesture.get(); }
    platform::PanGestureRecognizer* panGesture() const { return mPanGesture.get(); }
    // The four-tap recogniser.
    platform::TapGestureRecognizer* pinchGesture() const { return mPinchGesture.get(); }
    // Names the tests of the paged screens use.
    platform::SwipeGestureRecognizer* leftSwipe() const { return leftGesture(); }
    platform::SwipeGestureRecognizer* rightSwipe() const { return rightGesture(); }
    platform::TapGestureRecognizer* tap() const { return tapGesture(); }

private:
    ZVViewController* mDelegate = nullptr;
    std::shared_ptr<platform::SwipeGestureRecognizer> mRightGesture;
    std::shared_ptr<platform::SwipeGestureRecognizer> mLeftGesture;
    std::shared_ptr<platform::TapGestureRecognizer> mTapGesture;
    std::shared_ptr<platform::LongPressGestureRecognizer> mLongPressGesture;
    std::shared_ptr<platform::PanGestureRecognizer> mPanGesture;
    std::shared_ptr<platform::TapGestureRecognizer> mPinchGesture;
};
