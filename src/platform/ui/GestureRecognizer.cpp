/*
 * Drives the state machine that the tap, swipe, pan, pinch and long-press recognizers share. Their
 * calls check the gesture's own conditions, store what the actions will read, and then go through
 * moveTo, which consults the delegate at the start, records the location and runs the actions.
 * Final states are visible only while the actions run, because reset follows at once. Positions
 * are kept in window coordinates and converted on request, so they can be read from any view.
 */
#include "platform/ui/GestureRecognizer.h"

#include <algorithm>

#include "platform/ui/View.h"

namespace platform {

GestureRecognizer::GestureRecognizer(Action action) {
    if (action) addAction(std::move(action));
}

size_t GestureRecognizer::addAction(Action action) {
    // Tokens count up from 1 and are not reused after a removal, so an old token cannot remove a
    // later action.
    const size_t token = nextToken_++;
    actions_.emplace_back(token, std::move(action));
    return token;
}

void GestureRecognizer::removeAction(size_t token) {
    actions_.erase(std::remove_if(actions_.begin(), actions_.end(), [&](const auto& a) { return a.first == token; }),
                   actions_.end());
}

void GestureRecognizer::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!enabled && inProgress()) {
        // The actions are called directly because enabled_ is already false and moveTo would
        // refuse. They see Cancelled before reset returns the state to Possible.
        state_ = GestureRecognizerState::Cancelled;
        sendActions();
        reset();
    }
}

Point GestureRecognizer::locationInView(const View* view) const {
    if (!view) return locationInWindow_;
    return view->convertPointFromView(locationInWindow_, nullptr);
}

bool GestureRecognizer::canRecognize() const { return enabled_ && view_ != nullptr; }

bool GestureRecognizer::moveTo(GestureRecognizerState state, Point locationInView, size_t touches) {
    if (!canRecognize()) return false;
    // Ended straight from Possible is how discrete gestures arrive, so it asks the delegate just
    // as Began does. Later steps of a running gesture do not ask again.
    const bool starting = state_ == GestureRecognizerState::Possible &&
                          (state == GestureRecognizerState::Began || state == GestureRecognizerState::Ended);
    if (starting && delegate_ && !delegate_->gestureRecognizerShouldBegin(*this)) {
        // Failed lasts only until the reset, and no action hears of it; the next attempt asks the
        // delegate anew.
        state_ = GestureRecognizerState::Failed;
        reset();
        return false;
    }
    // Location, touch count and state are all in place before the actions run, since the actions
    // read them from the recognizer.
    locationInWindow_ = view_->convertPointToView(locationInView, nullptr);
    numberOfTouches_ = touches;
    state_ = state;
    if (state != GestureRecognizerState::Failed && state != GestureRecognizerState::Possible) sendActions();
    return true;
}

void GestureRecognizer::reset() {
    state_ = GestureRecognizerState::Possible;
    // The last location is left as it was, so it can still be read after the gesture.
    numberOfTouches_ = 0;
}

bool GestureRecognizer::recognizeOnce(Point locationInView, size_t touches) {
    const bool ok = moveTo(GestureRecognizerState::Ended, locationInView, touches);
    reset();
    return ok;
}

void GestureRecognizer::sendActions() {
    // Actions may remove themselves or others while running: call a copy.
    auto keepAlive = weak_from_this().lock();
    const auto actions = actions_;
    for (const auto& [token, action] : actions) {
        if (action) action(*this);
    }
}

// ---- tap ----------------------------------------------------------------------------------------

bool TapGestureRecognizer::fireTap(Point location, int taps, int touches) {
    if (taps != tapsRequired_ || touches != touchesRequired_) return false;
    return recognizeOnce(location, static_cast<size_t>(touches));
}

// ---- swipe --------------------------------------------------------------------------------------

bool SwipeGestureRecognizer::fireSwipe(SwipeDirection direction, Point location, int touches) {
    // direction_ is a bit mask: Right | Left is 3, which accepts 1 or 2 but not Up, since 3 & 4 is
    // 0.
    if ((direction_ & direction) == 0 || touches != touchesRequired_) return false;
    return recognizeOnce(location, static_cast<size_t>(touches));
}

// ---- pan ----------------------------------------------------------------------------------------

namespace {

// A window-coordinate vector seen in `view`'s coordinates (transforms turn and scale it).
Point vectorInView(Point v, const View* view) {
    if (!view) return v;
    // Converting two points and subtracting cancels the view's offset and leaves turn and scale.
    // With a view at (100, 50) drawn at double size, (0, 0) and (10, 0) become (-50, -25) and
    // (-45, -25), so the vector is (5, 0).
    const Point a = view->convertPointFromView({0, 0}, nullptr);
    const Point b = view->convertPointFromView(v, nullptr);
    return {b.x - a.x, b.y - a.y};
}

Point vectorToWindow(Point v, const View* view) {
    if (!view) return v;
    const Point a = view->convertPointToView({0, 0}, nullptr);
    const Point b = view->convertPointToView(v, nullptr);
    return {b.x - a.x, b.y - a.y};
}

}  // namespace

Point PanGestureRecognizer::translationInView(const View* view) const {
    const Point moved{lastWindow_.x - startWindow_.x + translationBase_.x,
                      lastWindow_.y - startWindow_.y + translationBase_.y};
    return vectorInView(moved, view);
}

void PanGestureRecognizer::setTranslation(Point translation, const View* view) {
    // Measuring restarts at the current finger position, so translationInView answers the given
    // value until the next move. After setting zero, a further move of 5 reads as 5, whatever came
    // before.
    startWindow_ = lastWindow_;
    translationBase_ = vectorToWindow(translation, view);
}

Point PanGestureRecognizer::velocityInView(const View* view) const { return vectorInView(velocityWindow_, view); }

bool PanGestureRecognizer::beginPan(Point location, size_t touches, Point velocity) {
    if (state() != GestureRecognizerState::Possible || touches < minTouches_ || touches > maxTouches_) return false;
    // moveTo checks this too, but the view is dereferenced before that call.
    if (!canRecognize()) return false;
    // The pan's values are set before moveTo so that the Began actions see zero translation and
    // the starting velocity.
    startWindow_ = lastWindow_ = view()->convertPointToView(location, nullptr);
    translationBase_ = {};
    velocityWindow_ = velocity;
    return moveTo(GestureRecognizerState::Began, location, touches);
}

bool PanGestureRecognizer::movePan(Point location, double seconds) {
    if (!inProgress()) return false;
    const Point w = view()->convertPointToView(location, nullptr);
    // Must run before lastWindow_ is overwritten. 10 points in 0.05 s give 200 points per second;
    // a zero or negative interval keeps the previous velocity.
    if (seconds > 0) velocityWindow_ = {(w.x - lastWindow_.x) / seconds, (w.y - lastWindow_.y) / seconds};
    lastWindow_ = w;
    return moveTo(GestureRecognizerState::Changed, location, numberOfTouches());
}

bool PanGestureRecognizer::endPan() {
    if (!inProgress()) return false;
    // Ending adds no movement: the last window position is converted back to the view's
    // coordinates, as moveTo expects, and the Ended actions can still read translation and
    // velocity.
    const bool ok = moveTo(GestureRecognizerState::Ended, view()->convertPointFromView(lastWindow_, nullptr),
                           numberOfTouches());
    reset();
    return ok;
}

bool PanGestureRecognizer::cancelPan() {
    if (!inProgress()) return false;
    const bool ok = moveTo(GestureRecognizerState::Cancelled, view()->convertPointFromView(lastWindow_, nullptr),
                           numberOfTouches());
    reset();
    return ok;
}

bool PanGestureRecognizer::firePan(Point from, Point to, double duration, int steps) {
    // Without a positive duration the velocity is worked out as for one second, and the moves
    // below, given no positive interval, leave it alone.
    const double seconds = duration > 0 ? duration : 1;
    const Point velocity{(to.x - from.x) / seconds, (to.y - from.y) / seconds};
    if (!beginPan(from, 1, velocity)) return false;
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i) {
        // Positions are computed from the start rather than accumulated, so the last step has f =
        // 1 and lands on `to`. From 0 to 100 in 4 steps the moves reach 25, 50, 75 and 100.
        const double f = static_cast<double>(i) / steps;
        movePan({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f}, duration / steps);
    }
    // If an action disabled the recognizer on the way, the remaining moves are refused and this
    // answers false.
    return endPan();
}

// ---- pinch --------------------------------------------------------------------------------------

bool PinchGestureRecognizer::beginPinch(Point location) {
    if (state() != GestureRecognizerState::Possible) return false;
    scale_ = 1.0;
    velocity_ = 0;
    return moveTo(GestureRecognizerState::Began, location, 2);
}

bool PinchGestureRecognizer::changePinch(double scale, double seconds) {
    if (!inProgress()) return false;
    // Needs the old scale, so it comes before the assignment: from 1 to 2 in 0.25 s is 4 per
    // second.
    if (seconds > 0) velocity_ = (scale - scale_) / seconds;
    scale_ = scale;
    // The pinch stays where it began; the stored window point is only converted back for moveTo.
    return moveTo(GestureRecognizerState::Changed, locationInView(view()), 2);
}

bool PinchGestureRecognizer::endPinch() {
    if (!inProgress()) return false;
    const bool ok = moveTo(GestureRecognizerState::Ended, locationInView(view()), 2);
    reset();
    return ok;
}

bool PinchGestureRecognizer::firePinch(Point location, double scale, double duration) {
    if (!beginPinch(location)) return false;
    // A single change, so an undisturbed pinch calls the actions three times: Began, Changed and
    // Ended.
    changePinch(scale, duration);
    return endPinch();
}

// ---- long press ---------------------------------------------------------------------------------

bool LongPressGestureRecognizer::firePress(Point location, double duration, int touches) {
    // A press that is too short is turned away before any state change, so no action runs. Exactly
    // the minimum is enough.
    if (duration < minimumPressDuration_ || touches != touchesRequired_) return false;
    if (!moveTo(GestureRecognizerState::Began, location, static_cast<size_t>(touches))) return false;
    const bool ok = moveTo(GestureRecognizerState::Ended, location, static_cast<size_t>(touches));
    reset();
    return ok;
}

}  // namespace platform
