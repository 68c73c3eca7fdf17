/*
 * Sets the bar's starting size and pins progress before storing it.
 */
#include "platform/ui/ProgressView.h"

#include <algorithm>
#include <cmath>

namespace platform {

ProgressView::ProgressView(ProgressViewStyle style) : View(Rect{0, 0, 150, 2}), style_(style) {}

void ProgressView::setProgress(double progress, bool animated) {
    // std::clamp would let NaN through, because every comparison with it is false.
    if (std::isnan(progress)) progress = 0;
    const double value = std::clamp(progress, 0.0, 1.0);
    if (animated) {
        View::animate(0.25, [&] { progress_ = value; });
    } else {
        progress_ = value;
    }
    changed("progress");
}

}  // namespace platform
