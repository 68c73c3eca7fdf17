/*
 * Keeps a wheel's visibility in step with its spinning: starting shows it, stopping hides it if
 * hidesWhenStopped_ is set, and a new style resizes it.
 */
#include "platform/ui/ActivityIndicatorView.h"

namespace platform {

namespace {
double sideFor(ActivityIndicatorViewStyle s) { return s == ActivityIndicatorViewStyle::WhiteLarge ? 37 : 20; }
}  // namespace

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : View(Rect{0, 0, sideFor(style), sideFor(style)}), style_(style) {
    setUserInteractionEnabled(false);
    // Matches the initial state, not spinning with hidesWhenStopped_ on.
    setHidden(true);
}

void ActivityIndicatorView::setStyle(ActivityIndicatorViewStyle style) {
    style_ = style;
    Rect b = bounds();
    b.size = {sideFor(style), sideFor(style)};
    setBounds(b);
}

void ActivityIndicatorView::setHidesWhenStopped(bool on) {
    hidesWhenStopped_ = on;
    // A spinning wheel is left alone until it stops; on a stopped one, false shows it at once.
    if (!animating_) setHidden(on);
}

void ActivityIndicatorView::startAnimating() {
    animating_ = true;
    setHidden(false);
    changed("animating");
}

void ActivityIndicatorView::stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
    changed("animating");
}

}  // namespace platform
