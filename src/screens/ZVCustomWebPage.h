#pragma once
// The view of template and toolbar pages. What the shell relies on: the class itself (the toolbar
// pages are counted among the navigation view's subviews by it) and the bottom toolbar's switch
// telling it whether the current touch lies inside it. The page itself comes with the content
// screens.

#include "platform/ui/View.h"

#include <string>

class ZVCustomWebPage : public platform::View {
public:
    using platform::View::View;
    std::string className() const override { return "ZVCustomWebPage"; }

    bool shouldRespondToKeyBoardEvent() const { return mShouldRespondToKeyBoardEvent; }
    void setShouldRespondToKeyBoardEvent(bool respond) { mShouldRespondToKeyBoardEvent = respond; }

private:
    bool mShouldRespondToKeyBoardEvent = false;
};
