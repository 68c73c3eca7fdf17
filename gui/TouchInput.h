#pragma once
// Mouse and touchpad input on a window's view tree, turned into what the platform's views
// expect of fingers.
//
// Input acts on what the window shows: while it does not show the screen on top
// (platform::Window::showsTopScreen: a new screen is not on screen yet, or the one shown has gone),
// a press of the primary button (its moves and its release) is held, neither views nor pages see
// it yet, and it is played on the screen on top once the window shows it
// (platform::Window::holdUntilShown): a tap that lands on a page then clicks what the page shows
// there. A press of another button, a pinch and the wheel reach nothing meanwhile. A popover shown
// over the screens takes what lands on it at once. A window no host draws shows its top screen at
// once.
//
// The primary button is one finger: pressing hit-tests the view tree and sends a began touch
// through Window::sendEvent (so the window's own filter sees it first), moving sends moved
// touches, releasing an ended touch (the window lets tap recognizers see it there). On the way
// the gesture recognizers of the touched view and its superviews are fed: a drag past 10 points
// begins the nearest pan recognizer's pan, unless a scroll view nearer the finger has room along
// the drag (its own pan would be nearer); otherwise it drags the content of the innermost scroll
// view with room along the drag, so a page that fits inside a pager leaves the drag to the pager
// (snapped to a page on release when paging is on), a straight drag of 50 points or more is a swipe
// in its direction when somewhere along it the finger covered 50 points that way within 0.6 s
// (however long the whole drag took: a slow machine or a deliberate hand still swipes, a finger
// creeping across does not), a press held still is a long press, a two-finger pinch (or Ctrl with
// the wheel) a pinch. A drag that starts on a web view is the page's, except a sideways drag inside a
// paging scroll view whose pages lie side by side (a pager): that one turns the pages. Once a pan, swipe or long press has taken the finger, the view's touch ends as
// cancelled, as the platform does for recognizers that cancel touches in the view. The wheel
// scrolls the innermost scroll view under the pointer. Web views keep their own wheel and pinch
// (the engine scrolls and zooms the page).
//
// A view that follows its fingers itself (multiple touch on, no pinch recognizer on it or above
// it) gets a pinch, or a Ctrl+wheel step, as two fingers of its own: they go down on either side
// of the pointer, half that view's width away (so that a pinch's scale zooms its content by about
// as much), move apart or together with the pinch's scale, and lift when it ends.
//
// The GTK controllers call the public methods below; tests call them directly.
//
// Main thread only.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "CCallback.h"
#include "GObjectPtr.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

namespace gui {

class TouchInput {
public:
    // Listens on `widget`, which shows `window` with the window's origin at its top-left corner.
    TouchInput(GtkWidget* widget, std::weak_ptr<platform::Window> window);
    ~TouchInput();
    TouchInput(const TouchInput&) = delete;
    TouchInput& operator=(const TouchInput&) = delete;

    // A strip along the top (the status bar) that takes the presses landing on it: they go to
    // `tap` instead of the views.
    void setStatusBar(std::function<double()> height, std::function<void(platform::Point)> tap);

    // A finger at `p` (widget coordinates); `seconds` is the time of the event.
    void pointerDown(platform::Point p, double seconds);
    void pointerMove(platform::Point p, double seconds);
    void pointerUp(platform::Point p, double seconds);
    // Something else (the engine, a window change) took the finger.
    void pointerCancel();
    // The press at `p` has been held still long enough.
    void longPress(platform::Point p);
    // Wheel or touchpad scrolling at `p` by (dx, dy) points; with `zoom`, a pinch step instead.
    // A paging scroll view turns one page per notch (kWheelStep points). Answers whether a view
    // took it.
    bool scroll(platform::Point p, double dx, double dy, bool zoom);
    // Two fingers pinching around `p`; `scale` since the pinch began.
    void pinchBegin(platform::Point p);
    void pinchChange(double scale, double seconds);
    void pinchEnd();

private:
    // Where the pointer last was over the widget (wheel events here carry no position).
    std::optional<platform::Point> pointer_;
    // A paging scroll view turns a page per wheel notch; the travel toward the next notch.
    bool wheelTurnsPage(platform::ScrollView& view, double dx, double dy);
    const platform::ScrollView* wheelPageView_ = nullptr;
    double wheelTravel_ = 0;
    platform::Point toWindow(platform::Point p) const;
    void send(platform::TouchPhase phase, platform::Point windowPoint);
    bool onStatusBar(platform::Point p) const;

    GtkWidget* widget_;
    std::weak_ptr<platform::Window> window_;
    std::function<double()> statusBarHeight_;
    std::function<void(platform::Point)> statusBarTap_;
    std::vector<GObjectPtr<GtkEventController>> controllers_;
    std::vector<SignalConnection> signals_;

    // The finger now down.
    bool down_ = false;
    bool onStrip_ = false;
    // The last press landed beside a sheet presented over the screens: it reached nothing.
    bool besideSheet_ = false;
    // The last press, or pinch, came while the window did not show the screen on top: the
    // engine does not see it (the press is held, the pinch reaches nothing; dropsAt).
    bool dropped_ = false;
    bool pinchDropped_ = false;
    // The presses, moves and releases held while the window did not show the screen on top, in
    // the order they came; played once it does (playHeldPointer).
    enum class HeldKind { Down, Move, Up, Cancel, LongPress };
    struct HeldPointer {
        HeldKind kind;
        platform::Point at;  // widget coordinates
        double seconds;
    };
    std::vector<HeldPointer> heldPointer_;
    bool holdingPointer_ = false;
    bool holdPointer(HeldKind kind, platform::Point p, double seconds);
    void playHeldPointer();
    // A tap played on a page clicks what the page shows at that point.
    void clickPageAt(platform::View* touched, platform::Point windowPoint);
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    bool toldScroll_ = false;  // a dropped scroll was logged since the window last showed its top
    // Whether input at `p` (widget coordinates) does not reach the screens now because the window
    // does not show the screen on top (platform::Window::showsTopScreen), unless it lands on a
    // popover shown over the screens; logs what was held ("press") or dropped (`what`).
    bool dropsAt(platform::Point p, const char* what);
    std::weak_ptr<platform::View> touched_;
    platform::Point start_;  // window coordinates
    platform::Point last_;
    double startTime_ = 0;
    double lastTime_ = 0;
    bool moved_ = false;     // past the tap distance
    // Where the finger was over the last kSwipeTime seconds (time, window point), and the swipe
    // directions it covered a swipe's distance in within that time.
    std::deque<std::pair<double, platform::Point>> recentPath_;
    unsigned swiftDirections_ = 0;
    void noteSwiftStretch(platform::Point w, double seconds);
    bool taken_ = false;     // a recognizer took the finger
    std::weak_ptr<platform::GestureRecognizer> pan_;
    // Pans that only watch the finger (they leave the touches to the views under it).
    std::vector<std::weak_ptr<platform::GestureRecognizer>> watchingPans_;
    std::vector<std::weak_ptr<platform::GestureRecognizer>> pansOfFinger() const;
    std::weak_ptr<platform::ScrollView> scrolling_;  // a scroll view the finger drags
    platform::Point scrollFinger_;                   // where the finger last moved it
    platform::Point scrollVelocity_;                 // points a second of the last movement
    double lastScrollMove_ = 0;
    int lockAxis_ = 0;                               // 1 horizontal, 2 vertical, 0 both
    int tapCount_ = 0;
    platform::Point lastRelease_;
    double lastReleaseTime_ = -1;
    std::weak_ptr<platform::GestureRecognizer> pinch_;
    double lastPinchTime_ = 0;

    // Two fingers around the pointer for a view that tracks its own.
    static constexpr double kMinimumFingerOffset = 20;  // points from the pointer to each finger
    static constexpr int kFirstPinchFinger = 1;         // the pointer's own finger is number 0
    // The view under the pointer or above it that follows its own fingers; null when none does.
    platform::View* fingerTracker(platform::View* hit) const;
    bool beginPinchFingers(platform::View* hit, platform::Point windowPoint);
    void sendPinchFingers(platform::TouchPhase phase, double scale);
    bool pinchFingers_ = false;
    platform::Point pinchCentre_;  // window coordinates
    double pinchScale_ = 1;
    double pinchOffset_ = kMinimumFingerOffset;
    std::weak_ptr<platform::View> pinchTouched_;
};

// A press that moves over a page is the reader's pan or swipe: the page does not start dragging its
// links or pictures out of the web view (which would take the pointer from the window's gestures),
// and a press that moved past the tap distance does not click the link it started on. Called once
// for every web view.
void keepPageDragsForGestures(WebKitWebView* webView);

}  // namespace gui
