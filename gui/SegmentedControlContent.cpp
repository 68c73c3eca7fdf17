// A segmented control drawn with cairo: a rounded frame in the tint colour, dividers between the
// segments, the selected segment filled with the tint; titles in the tint (white on the selected
// segment), images at their size in the middle of their segment. Touches reach the control
// through the window's input, not through this widget.

#include <gtk/gtk.h>

#include <cmath>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "ViewDrawing.h"
#include "platform/MainLoop.h"
#include "platform/ui/SegmentedControl.h"

namespace gui {

namespace {

using platform::Color;

// What the draw function needs, copied from the control on each update, so that drawing never
// reads the control itself.
struct SegmentLook {
    std::vector<platform::SegmentedControl::Item> items;
    long selected = platform::SegmentedControl::kNoSegment;
    Color tint = Color::rgba(0, 0.478, 1);
    bool enabled = true;
};

void setSource(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

// The image's pixels as a cairo surface, drawn at its size in points.
void drawImage(cairo_t* cr, const platform::Image& image, double cx, double cy) {
    // The texture's size is in pixels, while image.size() is in points; the scale below joins the
    // two.
    auto texture = textureForImage(image);
    if (!texture) return;
    const int w = gdk_texture_get_width(texture.get());
    const int h = gdk_texture_get_height(texture.get());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_flush(surface);
    // GDK writes premultiplied pixels in the layout of cairo's ARGB32, so they need no conversion.
    // The stride comes from cairo, which may pad rows.
    gdk_texture_download(texture.get(), cairo_image_surface_get_data(surface), size_t(cairo_image_surface_get_stride(surface)));
    // Cairo must be told that its pixels were changed behind its back, or it may go on using older
    // contents.
    cairo_surface_mark_dirty(surface);
    const platform::Size size = image.size();
    cairo_save(cr);
    // Rounding the corner keeps the image on whole units, so that centring does not blur it.
    cairo_translate(cr, std::round(cx - size.width / 2), std::round(cy - size.height / 2));
    // An image 40 pixels wide with a size of 20 points is scaled by 0.5.
    cairo_scale(cr, size.width / w, size.height / h);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
}

void drawSegments(const SegmentLook& look, cairo_t* cr, int width, int height) {
    if (look.items.empty() || width <= 1 || height <= 1) return;
    const double alpha = look.enabled ? 1.0 : 0.4;
    // Dimming multiplies the tint's own alpha: a tint at 0.5 is drawn at 0.2 when disabled.
    const Color tint = look.tint.withAlpha(look.tint.alpha * alpha);
    const double segment = double(width) / double(look.items.size());
    // A negative index means no fill. One past the last segment would land outside the clip and
    // show nothing.
    if (look.selected >= 0) {
        cairo_save(cr);
        // The clip is the frame's own shape, so the fill of an end segment follows the rounded
        // corners. The frame is stroked afterwards, over the fill's edge.
        roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, 4);
        cairo_clip(cr);
        setSource(cr, tint);
        cairo_rectangle(cr, segment * double(look.selected), 0, segment, height);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, 4);
    setSource(cr, tint);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    for (size_t i = 1; i < look.items.size(); ++i) {
        // The half unit centres the line on a pixel column, so it stays sharp. With width 200 and
        // three segments, each is 66.67 wide and the dividers stand at 67.5 and 133.5.
        const double x = std::round(segment * double(i)) + 0.5;
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x, height);
    }
    // One stroke draws the dividers together; a single segment leaves the path empty and draws
    // none.
    cairo_stroke(cr);
    for (size_t i = 0; i < look.items.size(); ++i) {
        const double cx = segment * (double(i) + 0.5);
        const double cy = height / 2.0;
        const bool selected = long(i) == look.selected;
        if (const auto* image = std::get_if<platform::Image>(&look.items[i])) {
            drawImage(cr, *image, cx, cy);
        } else {
            TextLook text;
            text.text = std::get<std::string>(look.items[i]);
            text.font = platform::Font::systemFont(13);
            text.color = selected ? Color::whiteColor() : tint;
            text.alignment = platform::TextAlignment::Center;
            Look label;
            label.text = text;
            cairo_save(cr);
            // drawLook lays the title out from the origin, so the origin is moved to the segment's
            // left edge.
            cairo_translate(cr, segment * double(i), 0);
            drawLook(label, cr, int(segment), height);
            cairo_restore(cr);
        }
    }
}

class SegmentedControlContent : public ViewContent {
public:
    // look_ is declared before area_ and so already exists when the draw function is given its
    // address.
    SegmentedControlContent() : area_(adopt(gtk_drawing_area_new())) {
        gtk_widget_set_can_target(area_, FALSE);
        gtk_drawing_area_set_draw_func(
            GTK_DRAWING_AREA(area_),
            [](GtkDrawingArea*, cairo_t* cr, int width, int height, gpointer data) {
                // An exception must not unwind through GTK's C frames, so it is logged and that
                // drawing is left unfinished.
                try {
                    drawSegments(*static_cast<SegmentLook*>(data), cr, width, height);
                } catch (...) {
                    platform::detail::logCallbackException("segmented control drawing");
                }
            },
            look_.get(), nullptr);
    }
    void update(platform::View& view, int width, int height) override {
        // The cast is unchecked: this content must only be given segmented controls.
        auto& control = static_cast<platform::SegmentedControl&>(view);
        // Written into the existing object, never a new one, since the draw function keeps a raw
        // pointer to it.
        look_->items = control.items();
        look_->selected = control.selectedSegmentIndex();
        look_->tint = control.tintColor().value_or(Color::rgba(0, 0.478, 1));
        look_->enabled = control.isEnabled();
        gtk_widget_set_size_request(area_, width, height);
        gtk_drawing_area_set_content_width(GTK_DRAWING_AREA(area_), width);
        gtk_drawing_area_set_content_height(GTK_DRAWING_AREA(area_), height);
        // A new title or selection leaves the size as it was, so the redraw has to be asked for.
        gtk_widget_queue_draw(area_);
    }

private:
    std::unique_ptr<SegmentLook> look_ = std::make_unique<SegmentLook>();
    GtkWidget* area_;
};

}  // namespace

std::unique_ptr<ViewContent> makeSegmentedControlContent() { return std::make_unique<SegmentedControlContent>(); }

}  // namespace gui
