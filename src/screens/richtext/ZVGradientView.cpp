/*
 * Has ZLPaintImage run a callback that paints the view's upper half with a cairo gradient.
 */
#include "screens/richtext/ZVGradientView.h"

#include "platform/LazyDrawing.h"

#include "screens/richtext/ZLDrawingSurface.h"

ZVGradientView::ZVGradientView(const platform::Rect& frame) : platform::DrawnView(frame) {}

std::optional<platform::Image> ZVGradientView::drawImage(platform::Size size, double scale) {
    return ZLPaintImage(size, scale, [&](cairo_t* cr) {
        // Along the horizontal centre line, from the top (location 0) to the middle (location 1).
        const double x = size.width / 2;
        cairo_pattern_t* gradient = cairo_pattern_create_linear(x, 0, x, size.height / 2);
        cairo_pattern_add_color_stop_rgba(gradient, 0, 1, 1, 1, 0.35);
        cairo_pattern_add_color_stop_rgba(gradient, 1, 1, 1, 1, 0.06);
        // Cairo's default for gradients would carry the last stop's 6 % white on over the lower
        // half; NONE leaves it unpainted.
        cairo_pattern_set_extend(gradient, CAIRO_EXTEND_NONE);
        cairo_set_source(cr, gradient);
        cairo_paint(cr);
        // The context holds its own reference to the source; this drops the creator's.
        cairo_pattern_destroy(gradient);
    });
}
