/*
 * Paints styled text inside a coloured outline. The text and the colour are the state that
 * drawImage reads, so both setters store the new value and then ask for a new drawing.
 */
#include "screens/richtext/SideBarTextView.h"

#include "platform/LazyDrawing.h"

#include "screens/richtext/ZLDrawingSurface.h"
#include "screens/richtext/ZLTextFrame.h"

SideBarTextView::SideBarTextView(const platform::Rect& frame, ZLAttributedString text, const platform::Color& color)
    : platform::DrawnView(frame), text_(std::move(text)), rectColor_(color) {
    setBackgroundColor(platform::Color::clearColor());
    setOpaque(false);
}

void SideBarTextView::setText(ZLAttributedString text) {
    text_ = std::move(text);
    setNeedsDrawing();
}

void SideBarTextView::setRectColor(const platform::Color& color) {
    rectColor_ = color;
    setNeedsDrawing();
}

void SideBarTextView::drawRectangle(cairo_t* context, const platform::Rect& frame, const platform::Color& color) const {
    const double left = frame.minX(), top = frame.minY(), right = frame.maxX(), bottom = frame.maxY();
    // Drops any path left on the context, which the stroke would otherwise draw as well.
    cairo_new_path(context);
    cairo_move_to(context, left, top);
    cairo_line_to(context, right, top);
    cairo_line_to(context, right, bottom);
    cairo_line_to(context, left, bottom);
    cairo_line_to(context, left, top);
    // Closing the path joins the last corner like the other three instead of leaving two line ends
    // there.
    cairo_close_path(context);
    ZLSetSourceColor(context, color);
    cairo_stroke(context);
}

std::optional<platform::Image> SideBarTextView::drawImage(platform::Size size, double scale) {
    return ZLPaintImage(size, scale, [&](cairo_t* cr) {
        const platform::Rect bounds(0, 0, size.width, size.height);
        const platform::Rect inside = bounds.insetBy(kTextInset, kTextInset);
        // A 200 by 100 box leaves 180 by 80 for the text. When the inset leaves no room, the text
        // is skipped and the outline is still drawn.
        if (!inside.isEmpty()) ZLTextFrame::create(text_, 0, inside)->draw(cr);
        // drawRectangle strokes with the context's current width, so the width has to be set
        // before the call.
        cairo_set_line_width(cr, kFrameLineWidth);
        drawRectangle(cr, bounds, rectColor_);
    });
}
