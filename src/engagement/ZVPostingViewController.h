#pragma once
// The posting screen: a 140-character text entry for a shout or a tweet. The counter under the
// text reads "Remaining:<n>"; an insertion that would pass the limit is refused as a whole. The
// post button hands the text to the delegate (`setTwitterText:`, then `postComment:`) and closes
// the screen.
//
// Main thread only.

#include "engagement/ZVPostingTextScreen.h"
#include "platform/ui/Label.h"

class ZVPostingViewController : public ZVPostingTextScreen {
public:
    ZVPostingViewController(std::string nibName, std::string text, std::weak_ptr<ZVPostingDelegate> delegate);
    std::string className() const override { return "ZVPostingViewController"; }

    // The counter "Remaining:%d" against the limit of 140.
    std::shared_ptr<platform::Label> charCountLabel;

    void viewDidLoad() override;
    // The post button: the delegate gets the text, and the screen closes, animated.
    void postComment();
    void clearTextView() override;

    // Lengths are counted in characters: c the text's, L the replaced range's, R the new text's.
    bool textViewShouldChangeTextInRange(platform::TextView& textView, size_t location, size_t length,
                                         const std::string& replacement) override;
    // After every edit and caret move the counter shows the true remainder.
    void textViewDidChangeSelection(platform::TextView& textView) override;

protected:
    void takeOutlets(const platform::InterfaceFile& file) override;
    void makePlainViews(platform::View& root) override;
    bool performAction(const std::string& action) override;
    std::string postActionName() const override { return "postComment:"; }

private:
    void showRemaining(long remaining);
};
