/*
 * Stores the fill colour and reports it through changed.
 */
#include "platform/ui/ShapeView.h"

namespace platform {

void ShapeView::setFillColor(const Color& color) {
    fillColor_ = color;
    changed("fillColor");
}

}  // namespace platform
