#pragma once
// The root view of a screen that recognises the screen's swipes, taps and pans itself (the paged
// screens'). The base template screen switches them off while a player is embedded in its page,
// so that touches on the player stay the player's, and back on when a player is closed.
//
// Main thread only.

class ZVGestureHost {
public:
    virtual ~ZVGestureHost() = default;
    virtual void registerGesture() = 0;
    virtual void removeGesture() = 0;
};
