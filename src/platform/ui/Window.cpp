/*
 * Shows one root controller's view, holds input back until the screen on top is really shown, and
 * turns points into touches for the views below them. While noting is on, the host reports the
 * screen it shows; a match with the top screen posts a main loop turn that runs the held input in
 * order. Touches take another path: a point is hit-tested when the touch begins, and the later
 * phases go to that same view through sendEvent. Screens and touched views are remembered weakly,
 * so the window never keeps them alive.
 */
#include "platform/ui/Window.h"

#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/KeyCommand.h"
#include "platform/ui/PopoverController.h"

namespace platform {

Window::Window() : Window(Application::shared().screenBounds()) {}

// Starts hidden, so adding it to the application shows nothing until makeKeyAndVisible. The
// application is handed a plain pointer, which the destructor has to take back.
Window::Window(const Rect& frame) : View(frame) {
    setHidden(true);
    Application::shared().addWindow(this);
}

Window::~Window() { Application::shared().removeWindow(this); }

// Forgets both noted screens either way. Once on, no screen matches until the host notes one, so
// input waits; once off, every screen counts as shown and waiting input is scheduled.
void Window::setShownScreenNoted(bool noted) {
    shownNoted_ = noted;
    shownScreen_.reset();
    pagesShownScreen_.reset();
    scheduleHeldInput();
}

// Schedules no held input, unlike noteShownScreen, because delivery depends on shownScreen_ alone.
void Window::noteScreenPagesShown(const ViewController* screen) {
    if (!shownNoted_) return;
    pagesShownScreen_ = screen ? screen->weak_from_this() : std::weak_ptr<const ViewController>();
}

bool Window::showsPagesOf(const ViewController& screen) const {
    return !shownNoted_ || pagesShownScreen_.lock().get() == &screen;
}

void Window::noteShownScreen(const ViewController* screen) {
    if (!shownNoted_) return;
    shownScreen_ = screen ? screen->weak_from_this() : std::weak_ptr<const ViewController>();
    scheduleHeldInput();
}

bool Window::showsOnTop(const ViewController& screen) const {
    // A screen that has gone and another made at its place are not the same: the weak reference
    // tells them apart.
    return !shownNoted_ || shownScreen_.lock().get() == &screen;
}

// A window without a top screen counts as showing it, or its input would wait for a note that has
// no screen to name.
bool Window::showsTopScreen() const {
    const ViewController* top = topScreen(*this);
    return !top || showsOnTop(*top);
}

// Goes through the queue even when nothing blocks, so earlier input runs first. With the top
// screen shown and no delivery under way, the input runs before this returns.
void Window::holdUntilShown(std::function<void()> input) {
    heldInput_.push_back(std::move(input));
    deliverHeldInput();
}

void Window::scheduleHeldInput() {
    // Delivered on a turn of its own: the host notes what it shows from the end of a painted
    // frame, and input may change the screens or wait for a page.
    if (heldInput_.empty() || heldInputScheduled_ || !showsTopScreen()) return;
    heldInputScheduled_ = true;
    std::weak_ptr<View> weak = weak_from_this();
    MainLoop::main().post([weak] {
        auto self = std::static_pointer_cast<Window>(weak.lock());
        if (!self) return;
        // Cleared before delivery, so that a note made by the input itself can post another turn.
        self->heldInputScheduled_ = false;
        self->deliverHeldInput();
    });
}

void Window::deliverHeldInput() {
    // One delivery at a time: input that changes the screens holds what comes after it until
    // the window shows the screen it brought.
    if (deliveringHeldInput_) return;
    deliveringHeldInput_ = true;
    // Asked again before each input: with A, B and C queued, if A brings up a new screen, B and C
    // stay until that one is noted.
    while (!heldInput_.empty() && showsTopScreen()) {
        std::function<void()> input = std::move(heldInput_.front());
        heldInput_.pop_front();
        input();
    }
    deliveringHeldInput_ = false;
}

// While visible, both controllers begin their transitions before the views are swapped and end
// them afterwards, the old one first each time. While not visible, no transition runs here;
// showRoot runs it when the window is shown.
void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    if (controller == root_) return;
    auto old = root_;
    // What the old screen presents leaves with it.
    if (old && old->presentedViewController()) old->dismissViewController(false);
    const bool visible = isVisible();
    if (visible && old) old->beginAppearanceTransition(false, false);
    root_ = controller;
    if (controller) {
        View& v = controller->view();
        v.setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
        v.setFrame(bounds());
        if (visible) controller->beginAppearanceTransition(true, false);
    }
    // An old view that has meanwhile moved to another parent is left there.
    if (old && old->isViewLoaded() && old->view().superview() == this) old->view().removeFromSuperview();
    if (controller) addSubview(controller->viewShared());
    if (visible && old) old->endAppearanceTransition();
    if (visible && controller) controller->endAppearanceTransition();
}

void Window::makeKeyAndVisible() {
    makeKeyWindow();
    // A window already on screen only becomes key; running showRoot again would repeat the root's
    // appearance calls.
    if (shown_ && !isHidden()) return;
    shown_ = true;
    setHidden(false);
    showRoot();
}

void Window::showRoot() {
    if (!root_) return;
    View& v = root_->view();
    if (v.superview() != this) {
        v.setFrame(bounds());
        addSubview(root_->viewShared());
    }
    root_->beginAppearanceTransition(true, false);
    root_->endAppearanceTransition();
}

void Window::makeKeyWindow() { Application::shared().setKeyWindow(this); }

bool Window::isKeyWindow() const { return Application::shared().keyWindow() == this; }

void Window::scheduleLayout() {
    if (layoutScheduled_) return;
    layoutScheduled_ = true;
    auto weak = weak_from_this();
    // Tells a window that has gone from one that no shared pointer owned when this was called:
    // both give an empty lock, but only the first must skip the layout.
    const bool shared = !weak.expired();
    MainLoop::main().post([this, weak, shared] {
        auto keep = weak.lock();
        if (shared && !keep) return;
        // Cleared before the layout, so that a request made during it gets a turn of its own.
        layoutScheduled_ = false;
        layoutIfNeeded();
    });
}

void Window::updateForScreen() {
    const Rect screen = Application::shared().screenBounds();
    if (frame() != screen) setFrame(screen);
}

// ---- touches -------------------------------------------------------------------------------------

void Window::sendEvent(const Event& event) {
    if (Application::shared().isIgnoringInteractionEvents()) return;
    for (const Touch& touch : event.touches) {
        auto view = touch.view.lock();
        if (touch.phase == TouchPhase::Began) {
            // Decided when the touch begins and kept in the window, because its moves and its end
            // arrive as later events and must be swallowed too.
            touchSwallowed_ = false;
            for (auto& popover : PopoverController::visiblePopovers(this)) {
                if (!popover->handleTouchOutside(view.get())) touchSwallowed_ = true;
            }
        }
        if (!view || touchSwallowed_) continue;
        const std::vector<Touch> touches{touch};
        switch (touch.phase) {
            case TouchPhase::Began:
                view->touchesBegan(touches, event);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                view->touchesMoved(touches, event);
                break;
            case TouchPhase::Cancelled:
                view->touchesCancelled(touches, event);
                break;
            case TouchPhase::Ended: {
                // Tap recognizers of the view and its superviews see the touch first.
                bool cancelled = false;
                // The break below leaves only the inner loop. A tap that fires without cancelling
                // lets the walk go on, so a superview's tap may fire for the same touch.
                for (View* v = view.get(); v && !cancelled; v = v->superview()) {
                    // Iterates over a copy, since a fired tap may change the view's recognizers.
                    for (const auto& g : std::vector<std::shared_ptr<GestureRecognizer>>(v->gestureRecognizers())) {
                        auto tap = std::dynamic_pointer_cast<TapGestureRecognizer>(g);
                        if (!tap) continue;
                        if (auto* delegate = tap->delegate(); delegate && !delegate->shouldReceiveTouch(*tap, touch)) continue;
                        if (tap->fireTap(touch.locationInView(v), touch.tapCount, 1)) {
                            cancelled = tap->cancelsTouchesInView();
                            break;
                        }
                    }
                }
                if (cancelled) {
                    view->touchesCancelled(touches, event);
                } else {
                    view->touchesEnded(touches, event);
                }
                break;
            }
        }
    }
}

void Window::touch(Point point, TouchPhase phase, int taps) {
    Touch t;
    t.phase = phase;
    t.locationInWindow = point;
    t.previousLocationInWindow = phase == TouchPhase::Began ? point : lastTouchPoint_;
    t.tapCount = taps;
    // Time is simulated: each call moves the clock on by 0.05, so a tap's end comes 0.05 after its
    // beginning.
    t.timestamp = clock_ += 0.05;
    t.window = weak_from_this();
    // Only the beginning picks a view; a touch that slides off it still reports there.
    if (phase == TouchPhase::Began) {
        View* hit = hitTest(point, nullptr);
        touchedView_ = hit ? hit->weak_from_this() : std::weak_ptr<View>();
    }
    t.view = touchedView_;
    lastTouchPoint_ = point;
    Event event;
    event.type = Event::Type::Touches;
    event.timestamp = t.timestamp;
    event.touches.push_back(t);
    sendEvent(event);
}

View* Window::tap(Point point, int taps) {
    touch(point, TouchPhase::Began, taps);
    // Read before the end is sent, as handling that may begin another touch and replace
    // touchedView_. Null when the point hit nothing.
    View* landed = touchedView_.lock().get();
    touch(point, TouchPhase::Ended, taps);
    return landed;
}

// ---- Touch ---------------------------------------------------------------------------------------

Point Touch::locationInView(const View* v) const {
    // The null source view stands for window coordinates; without a target view the window point
    // is answered unchanged.
    return v ? v->convertPointFromView(locationInWindow, nullptr) : locationInWindow;
}

Point Touch::previousLocationInView(const View* v) const {
    return v ? v->convertPointFromView(previousLocationInWindow, nullptr) : previousLocationInWindow;
}

}  // namespace platform
