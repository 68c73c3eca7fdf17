#pragma once
// The view of the paged screens: while its screen is shown it recognises left and right swipes,
// posted process-wide as "LeftSwip_Occur" and "RightSwip_Occur" (the paged screen observes them),
// and taps, whose place it hands to its delegate (`updateLocation`).
//
// Main thread only.

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

class ZVViewController;

class ZVGestureRecognizerView : public platform::View {
public:
    using platform::View::View;
    std::string className() const override { return "ZVGestureRecognizerView"; }

    // The screen told of taps (not retained; the screen clears it before it goes).
    ZVViewController* delegate() const { return mDelegate; }
    void setDelegate(ZVViewController* delegate) { mDelegate = delegate; }

    // Installs the recognisers (once; registering again changes nothing).
    void registerGesture();
    void removeGesture();
    // Switches the installed recognisers off.
    void disableGesture();

    platform::SwipeGestureRecognizer* leftSwipe() const { return mLeftSwipe.get(); }
    platform::SwipeGestureRecognizer* rightSwipe() const { return mRightSwipe.get(); }
    platform::TapGestureRecognizer* tap() const { return mTap.get(); }

private:
    ZVViewController* mDelegate = nullptr;
    std::shared_ptr<platform::SwipeGestureRecognizer> mLeftSwipe;
    std::shared_ptr<platform::SwipeGestureRecognizer> mRightSwipe;
    std::shared_ptr<platform::TapGestureRecognizer> mTap;
};
