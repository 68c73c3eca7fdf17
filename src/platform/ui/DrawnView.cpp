/*
 * Caches a painted picture and repaints on request, only when it was marked stale or the bounds
 * changed size.
 */
#include "platform/ui/DrawnView.h"

namespace platform {

const std::optional<Image>& DrawnView::drawing() {
    const Size size = bounds().size;
    if (stale_ || size != drawnSize_) {
        // Cleared before painting, so a setNeedsDrawing call made inside drawImage still causes
        // another paint next time.
        stale_ = false;
        drawnSize_ = size;
        drawing_.reset();
        // Sizes below one point in either direction give no picture and are not counted.
        if (size.width >= 1 && size.height >= 1) {
            drawing_ = drawImage(size, scale_);
            ++drawCount_;
        }
    }
    return drawing_;
}

void DrawnView::setNeedsDrawing() {
    stale_ = true;
    changed("drawing");
}

void DrawnView::setDrawingScale(double scale) {
    if (scale <= 0 || scale == scale_) return;
    scale_ = scale;
    setNeedsDrawing();
}

}  // namespace platform
