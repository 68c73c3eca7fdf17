#pragma once
// The common part of the two text entries of page posting (the posting screen and the feed
// screen): a text view with rounded corners holding the text to post, the buttons of the
// interface file bound by their action names, and the rotation rule of the posting screens.
// Each screen lives while it is presented and does not keep its delegate alive.
//
// Main thread only.

#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "templates/ZVPostingScreens.h"

#include <memory>
#include <string>

namespace platform {
class Control;
struct InterfaceFile;
}

class ZVPostingTextScreen : public platform::ViewController, public platform::TextViewDelegate {
public:
    ZVPostingTextScreen(std::string nibName, std::string text, std::weak_ptr<ZVPostingDelegate> delegate);
    ~ZVPostingTextScreen() override;

    // The text to post; corner radius 10.
    std::shared_ptr<platform::TextView> postTextView;
    // Told of the text; not retained.
    std::weak_ptr<ZVPostingDelegate> delegate;

    void loadView() override;
    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;

    // Dismisses the screen, animated, without posting.
    void cancel();
    // The way back (platform/ui/WayBack.h): the Cancel button.
    platform::View* ownWayBackControl() override { return cancelControl_.lock().get(); }
    bool leaveByOwnControl() override {
        cancel();
        return true;
    }
    // Empties the text.
    virtual void clearTextView();

protected:
    // The outlets a screen takes beyond the text view.
    virtual void takeOutlets(const platform::InterfaceFile& /*file*/) {}
    // The views made when the interface file does not load: the text view and the buttons are
    // there already.
    virtual void makePlainViews(platform::View& /*root*/) {}
    // The action name of the screen's post button.
    virtual std::string postActionName() const = 0;
    // A button's action by its name in the interface file; answers whether the name is known.
    virtual bool performAction(const std::string& action);
    // The delegate, when it is still there.
    std::shared_ptr<ZVPostingDelegate> liveDelegate() const { return delegate.lock(); }

private:
    void bindAction(platform::Control& control, const std::string& action);
    std::string mInitialText;
    std::weak_ptr<platform::View> cancelControl_;
};
