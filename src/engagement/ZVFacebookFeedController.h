#pragma once
// The feed screen: the text of a Facebook feed post. Its navigation bar shows while it appears;
// the post button hands the text to the delegate (`postFeed:`) and closes the screen.
//
// Main thread only.

#include "engagement/ZVPostingTextScreen.h"

class ZVFacebookFeedController : public ZVPostingTextScreen {
public:
    ZVFacebookFeedController(std::string nibName, std::string text, std::weak_ptr<ZVPostingDelegate> delegate);
    std::string className() const override { return "ZVFacebookFeedController"; }

    void viewWillAppear(bool animated) override;
    // The post button: the delegate gets the text, and the screen closes, animated.
    void postFeed();

protected:
    bool performAction(const std::string& action) override;
    std::string postActionName() const override { return "postFeed:"; }
};
