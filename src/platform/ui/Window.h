#pragma once
// The window: the root of a view tree, showing its root view controller's view and handing
// touches to the views under them.
//
// Touches go through sendEvent, which a subclass may override to filter them: what it does not
// pass on to Window::sendEvent is swallowed. Delivery hit-tests each touch that has no view yet,
// lets the tap recognizers of the touched view and its superviews see an ending touch (a
// recognized tap that cancels touches turns the view's touchesEnded into touchesCancelled) and
// calls the view's touch methods. While a popover shows, a touch that begins outside it (and
// outside its passthrough views) closes it and is not delivered.

#include <deque>
#include <functional>
#include <memory>

#include "platform/ui/Event.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace platform {

class Window : public View {
public:
    // A window as large as the main screen.
    Window();
    explicit Window(const Rect& frame);
    ~Window() override;
    std::string className() const override { return "Window"; }

    ViewController* rootViewController() const { return root_.get(); }
    std::shared_ptr<ViewController> rootViewControllerShared() const { return root_; }
    // Replaces the screen: the old root's view leaves the window (what it presented is dismissed
    // first) and the new root's view fills the window; on a visible window the old root
    // disappears and the new one appears, in the platform's order.
    void setRootViewController(std::shared_ptr<ViewController> controller);

    // Shows the window and makes it the application's key window; the root screen appears.
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    // Whether the window is shown (made visible and not hidden).
    bool isVisible() const { return !isHidden() && shown_; }

    // Hands the event's touches to their views (see above). Override to filter.
    virtual void sendEvent(const Event& event);

    // A finger tapping at `point` (window coordinates) `taps` times: a began and an ended event
    // through sendEvent. Answers the view the touch landed on (nullptr when none).
    View* tap(Point point, int taps = 1);
    // One touch event of the given phase at `point`; a began touch is hit-tested, later phases
    // reuse the view of the last began touch.
    void touch(Point point, TouchPhase phase, int taps = 1);

    // The screen the reader sees on top. A change of screens (a push, a pop, a presentation, a
    // dismissal, a new root, a screen that leaves by itself) is made in the tree at once, but a
    // host that draws the window puts it on screen frames later (later still while it holds the
    // picture of what it showed before): such a host notes here the top screen of each frame it
    // painted, once that frame shows it (the one place: gui's window host). A window no host
    // notes for shows its top screen at once. The keys and the pointer act only while the window
    // shows the screen on top (showsTopScreen).
    void setShownScreenNoted(bool noted);
    void noteShownScreen(const ViewController* screen);
    // Whether `screen` is the screen the reader sees on top now.
    bool showsOnTop(const ViewController& screen) const;
    // Such a host notes too the screen of the first frame that showed it with its pages drawn
    // (none white, none in the host's loading state). Work that would slow a page's first drawing
    // (a pager's neighbouring pages) waits for it. A window no host notes for shows a screen's
    // pages at once.
    void noteScreenPagesShown(const ViewController* screen);
    bool showsPagesOf(const ViewController& screen) const;
    // Whether the reader sees the screen now on top (topScreen): the one rule the keys
    // (KeyCommands::perform) and the pointer (gui's TouchInput) follow. While it does not, the
    // screens are changing under what the reader aims at: the input is held (holdUntilShown).
    bool showsTopScreen() const;
    // Holds input the reader made while the window did not show the screen on top: it is
    // delivered, in the order it came, on the loop turn after the window shows the screen now on
    // top (a noted frame, or the noting turned off), so a click or a key during a change of
    // screens reaches the screen that comes instead of vanishing. Runs `input` at once when the
    // window shows its top screen and holds nothing.
    void holdUntilShown(std::function<void()> input);
    bool holdsInput() const { return !heldInput_.empty(); }

    // Runs the pending layout pass on a later loop turn (at most one is waiting).
    void scheduleLayout();
    // The window follows the screen (rotation, device change): takes the screen's bounds.
    void updateForScreen();

private:
    void showRoot();

    std::shared_ptr<ViewController> root_;
    bool shown_ = false;
    bool layoutScheduled_ = false;
    bool shownNoted_ = false;
    std::weak_ptr<const ViewController> shownScreen_;
    std::weak_ptr<const ViewController> pagesShownScreen_;
    std::deque<std::function<void()>> heldInput_;
    bool deliveringHeldInput_ = false;
    bool heldInputScheduled_ = false;
    void scheduleHeldInput();
    void deliverHeldInput();
    std::weak_ptr<View> touchedView_;
    bool touchSwallowed_ = false;
    Point lastTouchPoint_;
    double clock_ = 0;
};

}  // namespace platform
