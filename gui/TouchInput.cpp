#include "TouchInput.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "platform/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/PageScript.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/WebView.h"

namespace gui {

using platform::GestureRecognizer;
using platform::Point;
using platform::TouchPhase;
using platform::View;

namespace {

constexpr double kTapDistance = 10;        // points a finger may wander and still tap
constexpr double kSwipeDistance = 50;      // points a swipe covers at least
constexpr double kSwipeTime = 0.6;         // seconds in which it covers them at most
constexpr double kMultiTapTime = 0.4;      // seconds between the taps of a double tap
constexpr double kWheelStep = 40;          // points one notch of a wheel scrolls
constexpr double kFlickTime = 0.1;         // seconds a finger may rest before release and still flick

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

double eventSeconds(GtkEventController* controller) {
    GdkEvent* event = gtk_event_controller_get_current_event(controller);
    return event ? gdk_event_get_time(event) / 1000.0 : g_get_monotonic_time() / 1e6;
}

// The first recognizer of kind T on `view` or its superviews that is enabled.
template <typename T>
std::vector<std::shared_ptr<T>> recognizersFrom(View* view) {
    std::vector<std::shared_ptr<T>> found;
    for (View* v = view; v; v = v->superview()) {
        for (const auto& g : v->gestureRecognizers()) {
            if (auto typed = std::dynamic_pointer_cast<T>(g); typed && typed->isEnabled()) found.push_back(typed);
        }
    }
    return found;
}

// A paging scroll view whose pages lie side by side (a pager).
bool pagesSideways(const platform::ScrollView& scrollView) {
    return scrollView.isPagingEnabled() && scrollView.contentSize().width > scrollView.bounds().width();
}

// The lowest content offset a finger may drag a scroll view to: a table with a refresh control
// may be pulled down past its top, which lets go into a pull.
Point lowestDragOffset(platform::ScrollView& scrollView) {
    Point lowest = scrollView.minimumContentOffset();
    if (auto* table = dynamic_cast<platform::TableView*>(&scrollView); table && table->refreshControl())
        lowest.y -= 2 * platform::TableView::kPullDistance;
    return lowest;
}

// Whether a finger moving by `movement` can move the scroll view's content along the axis it
// mostly moves on. A page that fits its view, or a zoomed page at its edge, has no room: the
// drag belongs to a scroll view around it (a pager turns its pages).
bool hasRoomFor(platform::ScrollView& scrollView, Point movement) {
    constexpr double kEpsilon = 0.5;
    const Point offset = scrollView.contentOffset();
    const Point lowest = lowestDragOffset(scrollView);
    const Point highest = scrollView.maximumContentOffset();
    if (std::fabs(movement.x) >= std::fabs(movement.y))
        return movement.x < 0 ? offset.x < highest.x - kEpsilon : offset.x > lowest.x + kEpsilon;
    return movement.y < 0 ? offset.y < highest.y - kEpsilon : offset.y > lowest.y + kEpsilon;
}

// Whether `w` (window points) lies outside the sheet presented over the screens (a form sheet on
// a tablet leaves them in sight): a sheet is modal, what lies beside it takes no touch.
bool besidePresentedSheet(platform::Window& window, Point w) {
    platform::ViewController* sheet = nullptr;
    for (platform::ViewController* screen = window.rootViewController(); screen;) {
        if (platform::ViewController* presented = screen->presentedViewController()) {
            sheet = presented;
            screen = presented;
            continue;
        }
        break;
    }
    if (!sheet || !sheet->isViewLoaded() || !sheet->view().window()) return false;
    const platform::Rect frame = sheet->view().convertRectToView(sheet->view().bounds(), nullptr);
    return !frame.contains(w);
}

// The swipe direction of a movement by (dx, dy): straight (twice as far along one axis as along
// the other) and at least a swipe's distance long; 0 for any other movement.
unsigned swipeDirectionOf(double dx, double dy) {
    if (std::max(std::fabs(dx), std::fabs(dy)) < kSwipeDistance) return 0;
    if (std::fabs(dx) >= 2 * std::fabs(dy)) return dx > 0 ? platform::SwipeDirectionRight : platform::SwipeDirectionLeft;
    if (std::fabs(dy) >= 2 * std::fabs(dx)) return dy > 0 ? platform::SwipeDirectionDown : platform::SwipeDirectionUp;
    return 0;
}

bool insideWebView(View* view) {
    for (View* v = view; v; v = v->superview()) {
        if (dynamic_cast<platform::WebView*>(v)) return true;
    }
    return false;
}

}  // namespace

TouchInput::TouchInput(GtkWidget* widget, std::weak_ptr<platform::Window> window)
    : widget_(widget), window_(std::move(window)) {
    auto add = [this](GtkEventController* controller) {
        gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_CAPTURE);
        controllers_.push_back(GObjectPtr<GtkEventController>::ref(controller));
        gtk_widget_add_controller(widget_, controller);  // the widget takes the new reference
        return G_OBJECT(controller);
    };

    // The drag gesture sees every press of the primary button, moved or not.
    GtkGesture* drag = gtk_gesture_drag_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(drag), GDK_BUTTON_PRIMARY);
    GObject* dragObject = add(GTK_EVENT_CONTROLLER(drag));
    signals_.push_back(SignalConnection::connect<void(GtkGestureDrag*, double, double)>(
        dragObject, "drag-begin", [this](GtkGestureDrag* g, double x, double y) {
            auto window = window_.lock();
            const size_t popovers = window ? platform::PopoverController::visiblePopovers(window.get()).size() : 0;
            pointerDown({x, y}, eventSeconds(GTK_EVENT_CONTROLLER(g)));
            // A touch that closed a popover is spent on closing it: the page under the finger
            // (its own link) never gets it; nor does a page beside a presented sheet, nor one
            // on a screen the window does not show.
            if (dropped_ || besideSheet_ || (window && platform::PopoverController::visiblePopovers(window.get()).size() < popovers))
                gtk_gesture_set_state(GTK_GESTURE(g), GTK_EVENT_SEQUENCE_CLAIMED);
        }));
    signals_.push_back(SignalConnection::connect<void(GtkGestureDrag*, double, double)>(
        dragObject, "drag-update", [this](GtkGestureDrag* g, double dx, double dy) {
            double x = 0, y = 0;
            gtk_gesture_drag_get_start_point(g, &x, &y);
            pointerMove({x + dx, y + dy}, eventSeconds(GTK_EVENT_CONTROLLER(g)));
        }));
    signals_.push_back(SignalConnection::connect<void(GtkGestureDrag*, double, double)>(
        dragObject, "drag-end", [this](GtkGestureDrag* g, double dx, double dy) {
            double x = 0, y = 0;
            gtk_gesture_drag_get_start_point(g, &x, &y);
            pointerUp({x + dx, y + dy}, eventSeconds(GTK_EVENT_CONTROLLER(g)));
        }));
    signals_.push_back(SignalConnection::connect<void(GtkGesture*, GdkEventSequence*)>(
        dragObject, "cancel", [this](GtkGesture*, GdkEventSequence*) { pointerCancel(); }));

    GtkGesture* press = gtk_gesture_long_press_new();
    GObject* pressObject = add(GTK_EVENT_CONTROLLER(press));
    signals_.push_back(SignalConnection::connect<void(GtkGestureLongPress*, double, double)>(
        pressObject, "pressed", [this](GtkGestureLongPress*, double x, double y) { longPress({x, y}); }));

    GtkGesture* zoom = gtk_gesture_zoom_new();
    GObject* zoomObject = add(GTK_EVENT_CONTROLLER(zoom));
    signals_.push_back(SignalConnection::connect<void(GtkGesture*, GdkEventSequence*)>(
        zoomObject, "begin", [this](GtkGesture* g, GdkEventSequence*) {
            double x = 0, y = 0;
            gtk_gesture_get_bounding_box_center(g, &x, &y);
            pinchBegin({x, y});
            if (pinchDropped_) gtk_gesture_set_state(g, GTK_EVENT_SEQUENCE_CLAIMED);
        }));
    signals_.push_back(SignalConnection::connect<void(GtkGestureZoom*, double)>(
        zoomObject, "scale-changed",
        [this](GtkGestureZoom*, double scale) { pinchChange(scale, g_get_monotonic_time() / 1e6); }));
    signals_.push_back(SignalConnection::connect<void(GtkGesture*, GdkEventSequence*)>(
        zoomObject, "end", [this](GtkGesture*, GdkEventSequence*) { pinchEnd(); }));

    // The other buttons are the page's (its menu, a middle click); on a screen the window does not
    // show they reach nothing either.
    GtkGesture* buttons = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(buttons), 0);
    GObject* buttonsObject = add(GTK_EVENT_CONTROLLER(buttons));
    signals_.push_back(SignalConnection::connect<void(GtkGestureClick*, int, double, double)>(
        buttonsObject, "pressed", [this](GtkGestureClick* g, int, double x, double y) {
            if (gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(g)) == GDK_BUTTON_PRIMARY) return;
            if (dropsAt({x, y}, "button press")) gtk_gesture_set_state(GTK_GESTURE(g), GTK_EVENT_SEQUENCE_CLAIMED);
        }));

    // Wheel events carry no position here: the pointer's last place over the widget stands in.
    GtkEventController* motion = gtk_event_controller_motion_new();
    GObject* motionObject = add(motion);
    signals_.push_back(SignalConnection::connect<void(GtkEventControllerMotion*, double, double)>(
        motionObject, "motion", [this](GtkEventControllerMotion*, double x, double y) { pointer_ = Point{x, y}; }));
    signals_.push_back(SignalConnection::connect<void(GtkEventControllerMotion*, double, double)>(
        motionObject, "enter", [this](GtkEventControllerMotion*, double x, double y) { pointer_ = Point{x, y}; }));

    GtkEventController* wheel = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES);
    GObject* wheelObject = add(wheel);
    signals_.push_back(SignalConnection::connect<gboolean(GtkEventControllerScroll*, double, double)>(
        wheelObject, "scroll", [this](GtkEventControllerScroll* c, double dx, double dy) -> gboolean {
            GdkEvent* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(c));
            if (!event) return FALSE;
            Point at;
            double x = 0, y = 0;
            if (gdk_event_get_position(event, &x, &y)) {
                // The event's position is the surface's; the widget may sit below a title bar.
                graphene_point_t in = GRAPHENE_POINT_INIT(float(x), float(y)), out;
                GtkWidget* native = GTK_WIDGET(gtk_widget_get_native(widget_));
                double nx = 0, ny = 0;
                gtk_native_get_surface_transform(GTK_NATIVE(native), &nx, &ny);
                in.x -= float(nx);
                in.y -= float(ny);
                if (!gtk_widget_compute_point(native, widget_, &in, &out)) return FALSE;
                at = {out.x, out.y};
            } else if (pointer_) {
                at = *pointer_;
            } else {
                return FALSE;
            }
            const bool wheelUnits = gtk_event_controller_scroll_get_unit(c) == GDK_SCROLL_UNIT_WHEEL;
            const double step = wheelUnits ? kWheelStep : 1;
            const bool zoom = (gdk_event_get_modifier_state(event) & GDK_CONTROL_MASK) != 0;
            return scroll(at, dx * step, dy * step, zoom);
        },
        FALSE));
}

TouchInput::~TouchInput() {
    signals_.clear();
    for (auto& controller : controllers_) {
        if (gtk_event_controller_get_widget(controller.get()) == widget_) {
            gtk_widget_remove_controller(widget_, controller.get());
        }
    }
}

void TouchInput::setStatusBar(std::function<double()> height, std::function<void(Point)> tap) {
    statusBarHeight_ = std::move(height);
    statusBarTap_ = std::move(tap);
}

bool TouchInput::onStatusBar(Point p) const { return statusBarHeight_ && p.y >= 0 && p.y < statusBarHeight_(); }

Point TouchInput::toWindow(Point p) const {
    auto window = window_.lock();
    if (!window) return p;
    return {p.x + window->bounds().origin.x, p.y + window->bounds().origin.y};
}

void TouchInput::send(TouchPhase phase, Point windowPoint) {
    auto window = window_.lock();
    if (!window) return;
    platform::Touch touch;
    touch.phase = phase;
    touch.locationInWindow = windowPoint;
    touch.previousLocationInWindow = phase == TouchPhase::Began ? windowPoint : last_;
    touch.view = touched_;
    touch.window = window;
    touch.tapCount = tapCount_;
    touch.timestamp = lastTime_;
    platform::Event event;
    event.timestamp = lastTime_;
    event.touches.push_back(touch);
    window->sendEvent(event);
}

std::vector<std::weak_ptr<platform::GestureRecognizer>> TouchInput::pansOfFinger() const {
    std::vector<std::weak_ptr<platform::GestureRecognizer>> pans = watchingPans_;
    if (!pan_.expired()) pans.push_back(pan_);
    return pans;
}

bool TouchInput::dropsAt(Point p, const char* what) {
    auto window = window_.lock();
    if (!window || window->showsTopScreen()) {
        toldScroll_ = false;
        return false;
    }
    // A popover shown over the screens still takes what lands on it.
    const Point w = toWindow(p);
    for (const auto& popover : platform::PopoverController::visiblePopovers(window.get())) {
        View& box = popover->popoverView();
        if (box.window() && box.convertRectToView(box.bounds(), nullptr).contains(w)) return false;
    }
    const bool scrolling = std::string(what) == "scroll";
    if (std::string(what) == "press")
        ZVLog("[POINTER] press held: the screen on top is not on screen yet");
    else if (!scrolling || !toldScroll_)
        ZVLog("[POINTER] %s dropped: the screen it was aimed at has gone or is going", what);
    toldScroll_ = toldScroll_ || scrolling;
    return true;
}

bool TouchInput::holdPointer(HeldKind kind, Point p, double seconds) {
    if (!holdingPointer_) return false;
    heldPointer_.push_back({kind, p, seconds});
    return true;
}

void TouchInput::playHeldPointer() {
    holdingPointer_ = false;
    std::vector<HeldPointer> held = std::exchange(heldPointer_, {});
    ZVLog("[POINTER] a press held while the screens changed acts on the screen shown");
    for (size_t i = 0; i < held.size(); ++i) {
        const HeldPointer& event = held[i];
        switch (event.kind) {
            case HeldKind::Down: pointerDown(event.at, event.seconds); break;
            case HeldKind::Move: pointerMove(event.at, event.seconds); break;
            case HeldKind::Up: {
                const bool tap = down_ && !moved_ && !taken_;
                const std::shared_ptr<View> touched = touched_.lock();
                pointerUp(event.at, event.seconds);
                if (tap) clickPageAt(touched.get(), toWindow(event.at));
                break;
            }
            case HeldKind::Cancel: pointerCancel(); break;
            case HeldKind::LongPress: longPress(event.at); break;
        }
        // What was played changed the screens again: the rest waits for the next one.
        if (holdingPointer_) {
            heldPointer_.insert(heldPointer_.end(), held.begin() + long(i) + 1, held.end());
            return;
        }
    }
}

void TouchInput::clickPageAt(View* touched, Point windowPoint) {
    platform::WebView* page = nullptr;
    for (View* v = touched; v && !page; v = v->superview()) page = dynamic_cast<platform::WebView*>(v);
    if (!page) return;
    // The engine never saw the press (it was held): the page is given the click its own events
    // would have made, on what it shows at that point.
    const Point at = page->convertPointFromView(windowPoint, nullptr);
    platform::PageScript click(
        "(function (x, y) {"
        " var e = document.elementFromPoint(x, y); if (!e) return 'nothing';"
        " var o = {bubbles: true, cancelable: true, composed: true, clientX: x, clientY: y, button: 0, view: window};"
        " e.dispatchEvent(new PointerEvent('pointerdown', o)); e.dispatchEvent(new MouseEvent('mousedown', o));"
        " if (e.focus) e.focus();"
        " e.dispatchEvent(new PointerEvent('pointerup', o)); e.dispatchEvent(new MouseEvent('mouseup', o));"
        " e.click(); return 'clicked'; })(");
    click += platform::PageScript::fixedPoint(at.x);
    click += platform::PageScript(", ");
    click += platform::PageScript::fixedPoint(at.y);
    click += platform::PageScript(")");
    page->evaluateJavaScript(click, [](const std::string& result, const std::optional<platform::Error>&) {
        ZVLog("[POINTER] the held tap on a page: %s", result.empty() ? "no answer" : result.c_str());
    });
}

void TouchInput::pointerDown(Point p, double seconds) {
    // A press after one that is held is held behind it.
    if (holdPointer(HeldKind::Down, p, seconds)) {
        dropped_ = true;
        return;
    }
    if (down_) pointerCancel();
    besideSheet_ = false;
    dropped_ = false;
    auto window = window_.lock();
    // While the application ignores interaction, no finger reaches views or recognizers.
    if (!window || platform::Application::shared().isIgnoringInteractionEvents()) return;
    // A press acts on what the window shows: while it does not show the screen on top, the
    // press, and the moves and the release that belong to it, are held (neither the views nor
    // the engine see them) and played once it shows that screen.
    if (dropsAt(p, "press")) {
        dropped_ = true;
        holdingPointer_ = true;
        heldPointer_ = {{HeldKind::Down, p, seconds}};
        window->holdUntilShown([this, alive = std::weak_ptr<int>(alive_)] {
            if (alive.lock()) playHeldPointer();
        });
        return;
    }
    if (onStatusBar(p)) {
        onStrip_ = true;
        if (statusBarTap_) statusBarTap_(p);
        return;
    }
    onStrip_ = false;
    besideSheet_ = besidePresentedSheet(*window, toWindow(p));
    if (besideSheet_) return;
    down_ = true;
    moved_ = false;
    taken_ = false;
    pan_.reset();
    watchingPans_.clear();
    scrolling_.reset();
    scrollVelocity_ = {};
    lockAxis_ = 0;
    const Point w = toWindow(p);
    const bool again = lastReleaseTime_ >= 0 && seconds - lastReleaseTime_ <= kMultiTapTime &&
                       distance(w, lastRelease_) <= kTapDistance;
    tapCount_ = again ? tapCount_ + 1 : 1;
    start_ = last_ = w;
    startTime_ = lastTime_ = seconds;
    recentPath_.assign(1, {seconds, w});
    swiftDirections_ = 0;
    View* hit = window->hitTest(w, nullptr);
    touched_ = hit ? hit->weak_from_this() : std::weak_ptr<View>();
    send(TouchPhase::Began, w);
}

void TouchInput::pointerMove(Point p, double seconds) {
    if (holdPointer(HeldKind::Move, p, seconds) || !down_) return;
    const Point w = toWindow(p);
    const double elapsed = seconds - lastTime_;
    if (!moved_ && distance(w, start_) > kTapDistance) {
        moved_ = true;
        const double sinceStart = std::max(seconds - startTime_, 1e-3);
        const Point startVelocity{(w.x - start_.x) / sinceStart, (w.y - start_.y) / sinceStart};
        // The scroll views under the finger that may move with it, innermost first. A drag that
        // starts on a page belongs to the page, except a sideways one over a pager's pages.
        View* touched = touched_.lock().get();
        const bool onPage = insideWebView(touched);
        const bool sideways = std::fabs(w.x - start_.x) > std::fabs(w.y - start_.y);
        std::vector<platform::ScrollView*> candidates;
        for (View* v = touched; v; v = v->superview()) {
            auto* scrollView = dynamic_cast<platform::ScrollView*>(v);
            if (!scrollView || !scrollView->isScrollEnabled() || scrollView->isHidden()) continue;
            if (onPage && !(sideways && pagesSideways(*scrollView))) continue;
            candidates.push_back(scrollView);
        }
        const Point movement{w.x - start_.x, w.y - start_.y};
        auto roomy = std::find_if(candidates.begin(), candidates.end(),
                                  [&](platform::ScrollView* candidate) { return hasRoomFor(*candidate, movement); });
        // A scroll view drags with a pan of its own, nearer the finger than the pans of the views
        // around it: one with room along the drag keeps the finger from those.
        platform::ScrollView* nearScroll = roomy != candidates.end() ? *roomy : nullptr;

        // The nearest pan recognizer that agrees to begin takes the finger. One that leaves the
        // touches to the views under it only watches: it pans along, and the search goes on.
        for (auto& pan : recognizersFrom<platform::PanGestureRecognizer>(touched)) {
            const bool outsideScroll = nearScroll && pan->view() != nearScroll && nearScroll->isDescendantOfView(pan->view());
            if (outsideScroll && pan->cancelsTouchesInView()) continue;
            if (!pan->beginPan(pan->view()->convertPointFromView(start_, nullptr), 1, startVelocity)) continue;
            if (!pan->cancelsTouchesInView()) {
                watchingPans_.push_back(pan);
                continue;
            }
            pan_ = pan;
            taken_ = true;
            break;
        }
        // Otherwise the innermost scroll view with room along the drag moves its content with the
        // finger (the innermost one at all when none has).
        if (!pan_.lock()) {
            if (roomy != candidates.end()) std::rotate(candidates.begin(), roomy, roomy + 1);
            for (platform::ScrollView* scrollView : candidates) {
                if (!scrollView->beginDragging()) continue;
                scrolling_ = std::static_pointer_cast<platform::ScrollView>(scrollView->shared_from_this());
                // Directional lock: the drag keeps to the axis it started along.
                lockAxis_ = scrollView->isDirectionalLockEnabled() ? (sideways ? 1 : 2) : 0;
                scrollFinger_ = start_;
                taken_ = true;  // the content's touch ends cancelled, as when a scroll view scrolls
                break;
            }
        }
    }
    if (auto scrollView = scrolling_.lock()) {
        Point movement{lockAxis_ == 2 ? 0 : w.x - scrollFinger_.x, lockAxis_ == 1 ? 0 : w.y - scrollFinger_.y};
        // The content stays inside its size while the finger drags it.
        const Point from = scrollView->contentOffset();
        const Point lowest = lowestDragOffset(*scrollView);
        const Point highest = scrollView->maximumContentOffset();
        const Point to{std::clamp(from.x - movement.x, lowest.x, std::max(lowest.x, highest.x)),
                       std::clamp(from.y - movement.y, lowest.y, std::max(lowest.y, highest.y))};
        scrollView->dragBy({from.x - to.x, from.y - to.y});
        scrollFinger_ = w;
        if (elapsed > 0) scrollVelocity_ = {movement.x / elapsed, movement.y / elapsed};
        lastScrollMove_ = seconds;
    }
    for (const auto& weak : pansOfFinger()) {
        if (auto pan = std::dynamic_pointer_cast<platform::PanGestureRecognizer>(weak.lock()); pan && pan->view())
            pan->movePan(pan->view()->convertPointFromView(w, nullptr), std::max(elapsed, 1e-3));
    }
    noteSwiftStretch(w, seconds);
    lastTime_ = seconds;
    if (w != last_) send(TouchPhase::Moved, w);
    last_ = w;
}

void TouchInput::noteSwiftStretch(Point w, double seconds) {
    // Only the points of the last kSwipeTime seconds can begin a stretch quick enough.
    while (!recentPath_.empty() && seconds - recentPath_.front().first > kSwipeTime) recentPath_.pop_front();
    for (const auto& [at, from] : recentPath_) swiftDirections_ |= swipeDirectionOf(w.x - from.x, w.y - from.y);
    recentPath_.emplace_back(seconds, w);
}

void TouchInput::pointerUp(Point p, double seconds) {
    if (holdPointer(HeldKind::Up, p, seconds) || !down_) return;
    if (toWindow(p) != last_) pointerMove(p, seconds);
    const Point w = last_;
    down_ = false;
    for (const auto& weak : pansOfFinger())
        if (auto pan = std::dynamic_pointer_cast<platform::PanGestureRecognizer>(weak.lock())) pan->endPan();
    pan_.reset();
    watchingPans_.clear();
    // The drag ends where the finger let go (on a page when paging is on; a flick turns it).
    if (auto scrollView = scrolling_.lock()) {
        const bool stillAtRelease = seconds - lastScrollMove_ > kFlickTime;
        scrollView->endDragging(stillAtRelease ? Point{} : scrollVelocity_);
    }
    scrolling_.reset();

    // A swipe: the drag as a whole goes straight one way, and the finger covered a swipe's
    // distance that way quickly somewhere along it.
    const unsigned direction = swipeDirectionOf(w.x - start_.x, w.y - start_.y);
    if (direction != 0 && (swiftDirections_ & direction) != 0) {
        for (auto& swipe : recognizersFrom<platform::SwipeGestureRecognizer>(touched_.lock().get())) {
            if (swipe->fireSwipe(static_cast<platform::SwipeDirection>(direction),
                                 swipe->view()->convertPointFromView(start_, nullptr))) {
                taken_ = taken_ || swipe->cancelsTouchesInView();
                break;
            }
        }
    }
    lastTime_ = seconds;
    if (moved_) tapCount_ = 0;  // a drag is no tap, and no first tap of a double tap
    send(taken_ ? TouchPhase::Cancelled : TouchPhase::Ended, w);
    lastRelease_ = w;
    lastReleaseTime_ = moved_ || taken_ ? -1 : seconds;
    touched_.reset();
}

void TouchInput::pointerCancel() {
    if (holdPointer(HeldKind::Cancel, {}, 0) || !down_) return;
    down_ = false;
    for (const auto& weak : pansOfFinger())
        if (auto pan = std::dynamic_pointer_cast<platform::PanGestureRecognizer>(weak.lock())) pan->cancelPan();
    pan_.reset();
    watchingPans_.clear();
    if (auto scrollView = scrolling_.lock()) scrollView->endDragging();
    scrolling_.reset();
    send(TouchPhase::Cancelled, last_);
    touched_.reset();
    lastReleaseTime_ = -1;
}

void TouchInput::longPress(Point p) {
    if (holdPointer(HeldKind::LongPress, p, 0) || !down_ || moved_ || taken_) return;
    const Point w = toWindow(p);
    for (auto& press : recognizersFrom<platform::LongPressGestureRecognizer>(touched_.lock().get())) {
        if (press->firePress(press->view()->convertPointFromView(w, nullptr), press->minimumPressDuration())) {
            taken_ = taken_ || press->cancelsTouchesInView();
            break;
        }
    }
}

bool TouchInput::scroll(Point p, double dx, double dy, bool zoom) {
    auto window = window_.lock();
    if (!window || platform::Application::shared().isIgnoringInteractionEvents()) return false;
    // Taken, so that no page scrolls either.
    if (dropsAt(p, "scroll")) return true;
    const Point w = toWindow(p);
    View* hit = window->hitTest(w, nullptr);
    if (!hit || insideWebView(hit)) return false;
    if (zoom) {
        if (dy == 0) return false;
        for (auto& pinch : recognizersFrom<platform::PinchGestureRecognizer>(hit)) {
            if (pinch->firePinch(pinch->view()->convertPointFromView(w, nullptr), dy < 0 ? 1.1 : 1 / 1.1)) return true;
        }
        // One step of the wheel is a short pinch of two fingers.
        if (!beginPinchFingers(hit, w)) return false;
        sendPinchFingers(TouchPhase::Moved, dy < 0 ? 1.1 : 1 / 1.1);
        sendPinchFingers(TouchPhase::Ended, pinchScale_);
        pinchFingers_ = false;
        return true;
    }
    for (View* v = hit; v; v = v->superview()) {
        auto* scrollView = dynamic_cast<platform::ScrollView*>(v);
        if (!scrollView || !scrollView->isScrollEnabled()) continue;
        if (scrollView->isPagingEnabled()) {
            if (wheelTurnsPage(*scrollView, dx, dy)) return true;
            continue;
        }
        const Point from = scrollView->contentOffset();
        const Point lowest = scrollView->minimumContentOffset();
        const Point highest = scrollView->maximumContentOffset();
        const Point to{std::clamp(from.x + dx, lowest.x, std::max(lowest.x, highest.x)),
                       std::clamp(from.y + dy, lowest.y, std::max(lowest.y, highest.y))};
        if (to == from) {
            // At its top, a wheel turned up may pull it (a refresh control).
            if (dy < 0 && from.y <= lowest.y && scrollView->wheelPastTop(-dy)) return true;
            continue;  // at its end: the scroll view around it may move
        }
        scrollView->setContentOffset(to);
        return true;
    }
    return false;
}

bool TouchInput::wheelTurnsPage(platform::ScrollView& view, double dx, double dy) {
    const bool vertical = std::fabs(dy) >= std::fabs(dx);
    const double page = vertical ? view.bounds().size.height : view.bounds().size.width;
    const Point from = view.contentOffset();
    const double at = vertical ? from.y : from.x;
    const double lowest = vertical ? view.minimumContentOffset().y : view.minimumContentOffset().x;
    const double highest = std::max(lowest, vertical ? view.maximumContentOffset().y : view.maximumContentOffset().x);
    const double delta = vertical ? dy : dx;
    if (page <= 0 || delta == 0 || (delta > 0 ? at >= highest : at <= lowest)) return false;
    // One notch turns one page; a touchpad's small steps add up to a notch first.
    if (wheelPageView_ != &view) wheelTravel_ = 0;
    wheelPageView_ = &view;
    wheelTravel_ += delta;
    if (std::fabs(wheelTravel_) < kWheelStep) return true;
    const double next = std::clamp((std::round(at / page) + (wheelTravel_ > 0 ? 1 : -1)) * page, lowest, highest);
    wheelTravel_ = 0;
    view.setContentOffset(vertical ? Point{from.x, next} : Point{next, from.y});
    if (auto* delegate = view.delegate()) delegate->scrollViewDidEndDecelerating(view);
    return true;
}

void TouchInput::pinchBegin(Point p) {
    auto window = window_.lock();
    pinch_.reset();
    pinchDropped_ = false;
    if (!window || platform::Application::shared().isIgnoringInteractionEvents()) return;
    if (dropsAt(p, "pinch")) {
        pinchDropped_ = true;
        return;
    }
    const Point w = toWindow(p);
    View* hit = window->hitTest(w, nullptr);
    if (!hit || insideWebView(hit)) return;
    for (auto& pinch : recognizersFrom<platform::PinchGestureRecognizer>(hit)) {
        if (pinch->beginPinch(pinch->view()->convertPointFromView(w, nullptr))) {
            pinch_ = pinch;
            lastPinchTime_ = g_get_monotonic_time() / 1e6;
            return;
        }
    }
    beginPinchFingers(hit, w);
}

void TouchInput::pinchChange(double scale, double seconds) {
    if (pinchFingers_) {
        sendPinchFingers(TouchPhase::Moved, scale);
        return;
    }
    auto pinch = std::dynamic_pointer_cast<platform::PinchGestureRecognizer>(pinch_.lock());
    if (!pinch) return;
    pinch->changePinch(scale, std::max(seconds - lastPinchTime_, 1e-3));
    lastPinchTime_ = seconds;
}

void TouchInput::pinchEnd() {
    if (pinchFingers_) {
        sendPinchFingers(TouchPhase::Ended, pinchScale_);
        pinchFingers_ = false;
        return;
    }
    if (auto pinch = std::dynamic_pointer_cast<platform::PinchGestureRecognizer>(pinch_.lock())) pinch->endPinch();
    pinch_.reset();
}

// ---- pages ------------------------------------------------------------------------------------

namespace {

// No element of a page can be dragged out of it.
constexpr const char* kNoDragSheet = "*, *::before, *::after { -webkit-user-drag: none !important; }";

// A press that moved past the tap distance before its release is a pan or swipe, not a click: the
// click that the engine still sends (on the element under both ends) is stopped before the page
// or its links see it. Runs in the page's world before the page's own scripts, called with the tap
// distance.
constexpr const char* kNoClickAfterDragScript = R"JS((function (tapDistance) {
  'use strict';
  var startX = 0, startY = 0, dragged = false;
  window.addEventListener('mousedown', function (event) {
    if (event.button !== 0) return;
    startX = event.screenX;
    startY = event.screenY;
    dragged = false;
  }, true);
  window.addEventListener('mousemove', function (event) {
    if ((event.buttons & 1) && Math.hypot(event.screenX - startX, event.screenY - startY) > tapDistance) dragged = true;
  }, true);
  window.addEventListener('click', function (event) {
    if (!dragged || event.button !== 0) return;
    dragged = false;
    event.preventDefault();
    event.stopImmediatePropagation();
  }, true);
}))JS";

}  // namespace

void keepPageDragsForGestures(WebKitWebView* webView) {
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(webView);
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(kNoDragSheet, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                              WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, sheet);
    webkit_user_style_sheet_unref(sheet);
    const std::string text = std::string(kNoClickAfterDragScript) + "(" + std::to_string(static_cast<int>(kTapDistance)) + ");";
    WebKitUserScript* script =
        webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}


View* TouchInput::fingerTracker(View* hit) const {
    if (!recognizersFrom<platform::PinchGestureRecognizer>(hit).empty()) return nullptr;
    for (View* v = hit; v; v = v->superview())
        if (v->isMultipleTouchEnabled()) return v;
    return nullptr;
}

bool TouchInput::beginPinchFingers(View* hit, Point windowPoint) {
    if (down_ || pinchFingers_) return false;
    View* tracker = fingerTracker(hit);
    if (!tracker) return false;
    pinchFingers_ = true;
    pinchCentre_ = windowPoint;
    pinchOffset_ = std::max(kMinimumFingerOffset, tracker->bounds().width() / 2);
    pinchTouched_ = hit->weak_from_this();
    sendPinchFingers(TouchPhase::Began, 1);
    return true;
}

void TouchInput::sendPinchFingers(TouchPhase phase, double scale) {
    auto window = window_.lock();
    if (!window) return;
    const double offset = pinchOffset_ * std::max(scale, 0.05);
    const double before = pinchOffset_ * std::max(pinchScale_, 0.05);
    pinchScale_ = phase == TouchPhase::Began ? 1 : scale;
    platform::Event event;
    event.timestamp = g_get_monotonic_time() / 1e6;
    for (int finger = 0; finger < 2; ++finger) {
        const double side = finger == 0 ? -1 : 1;
        platform::Touch touch;
        touch.phase = phase;
        touch.locationInWindow = {pinchCentre_.x + side * offset, pinchCentre_.y};
        touch.previousLocationInWindow =
            phase == TouchPhase::Began ? touch.locationInWindow : Point{pinchCentre_.x + side * before, pinchCentre_.y};
        touch.view = pinchTouched_;
        touch.window = window;
        touch.tapCount = 1;
        touch.timestamp = event.timestamp;
        touch.identifier = kFirstPinchFinger + finger;
        event.touches.push_back(touch);
    }
    window->sendEvent(event);
}

}  // namespace gui
