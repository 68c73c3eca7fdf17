// Toolbars and navigation bars: the bar's own colour, then each place the bar shows (its items'
// words or images, the back item, the title) where the bar laid it out, so that what is drawn is
// what a touch presses (BarView turns a touch into the item's action).

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "CCallback.h"
#include "ViewDrawing.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Toolbar.h"

namespace gui {

namespace {

using platform::Color;

// Everything a bar draws, compared to skip painting the same again.
struct BarLook {
    // Frames are kept in points, as the bar laid them out; drawBar multiplies them by `scale`.
    std::vector<platform::BarSlot> slots;
    Color bar;
    Color items;
    Color title;
    Color hairline;
    bool hairlineAtBottom = true;  // a navigation bar's edge is below it, a toolbar's above
    std::optional<platform::Image> backgroundImage;
    double scale = 1;  // pixels per point
    bool operator==(const BarLook&) const = default;
};

bool isDark(const Color& c) { return 0.299 * c.red + 0.587 * c.green + 0.114 * c.blue < 0.5; }

// Gathers the look from the live bar. `width` is in pixels, while the bar's bounds and slots are
// in points. A tint colour wins over the bar style, and the colours of items, title and hairline
// follow from how dark the chosen colour is.
BarLook lookOf(const platform::BarView& bar, int width) {
    BarLook look;
    look.slots = bar.slots();
    const bool black = bar.barStyle() != platform::BarStyle::Default;
    look.bar = bar.tintColor().value_or(black ? Color::rgba(0.1, 0.1, 0.1) : Color::rgba(0.97, 0.97, 0.97));
    // A tinted bar keeps the tint's own alpha, even in the translucent style.
    if (black && bar.barStyle() == platform::BarStyle::BlackTranslucent && !bar.tintColor()) look.bar.alpha = 0.85;
    const bool dark = isDark(look.bar);
    look.items = dark ? Color::rgba(1, 1, 1) : Color::rgba(0, 0.478, 1);
    look.title = dark ? Color::rgba(1, 1, 1) : Color::rgba(0, 0, 0);
    look.hairline = dark ? Color::rgba(0, 0, 0, 0.6) : Color::rgba(0.7, 0.7, 0.7);
    if (const auto* navigation = dynamic_cast<const platform::NavigationBar*>(&bar)) {
        look.backgroundImage = navigation->backgroundImage();
    } else {
        look.hairlineAtBottom = false;
    }
    // A 320-point bar drawn 640 pixels wide gives a scale of 2. A bar without a width yet falls
    // back to 1, which avoids dividing by zero.
    const double points = bar.bounds().size.width;
    look.scale = points > 0 ? width / points : 1;
    return look;
}

void setColor(cairo_t* cr, const Color& c, double alpha = 1) {
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * alpha);
}

// `texture` painted into the rectangle (in pixels).
void paintTexture(cairo_t* cr, GdkTexture* texture, double x, double y, double w, double h, double alpha) {
    const int tw = gdk_texture_get_width(texture), th = gdk_texture_get_height(texture);
    if (tw <= 0 || th <= 0 || w <= 0 || h <= 0) return;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw, th);
    // The pixels are written behind cairo's back, so the surface is flushed before and marked
    // dirty after; otherwise cairo may use stale contents. The download's default format matches
    // ARGB32, so no conversion is needed.
    cairo_surface_flush(surface);
    gdk_texture_download(texture, cairo_image_surface_get_data(surface),
                         static_cast<gsize>(cairo_image_surface_get_stride(surface)));
    cairo_surface_mark_dirty(surface);
    cairo_save(cr);
    // Moving before scaling keeps x and y in bar pixels: a 100-pixel texture for w = 50 is scaled
    // by 0.5 but still starts at x. The save and restore around it keep this transform away from
    // the slots drawn next.
    cairo_translate(cr, x, y);
    cairo_scale(cr, w / tw, h / th);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
}

// One line of bar text centred in the rectangle (in pixels), cut with an ellipsis when too long.
void drawBarText(cairo_t* cr, const std::string& text, bool bold, double size, double x, double y, double w,
                 double h) {
    if (text.empty() || w <= 0 || h <= 0) return;
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, "Sans");
    // An absolute size is in device units, so the font resolution does not scale it again; the
    // caller has already applied the bar's scale.
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text.c_str(), -1);
    // Both the ellipsis and the centring work against this width; without it the line would run on
    // at its natural length.
    pango_layout_set_width(layout, static_cast<int>(w * PANGO_SCALE));
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    int textWidth = 0, textHeight = 0;
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    // Pango centres only across the width, so the height is done here: text 40 high in an 88-high
    // slot starts 24 below y.
    cairo_move_to(cr, x, y + (h - textHeight) / 2.0);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

void drawBar(const BarLook& look, cairo_t* cr, int width, int height) {
    const double s = look.scale;
    // A background image replaces the colour fill; the hairline and the slots are painted over
    // either one, so this must come first.
    if (look.backgroundImage) {
        if (auto texture = textureForImage(*look.backgroundImage)) paintTexture(cr, texture.get(), 0, 0, width, height, 1);
    } else {
        setColor(cr, look.bar);
        cairo_rectangle(cr, 0, 0, width, height);
        cairo_fill(cr);
    }
    setColor(cr, look.hairline);
    // One pixel thick whatever the scale. At the bottom it takes the last row, height - 1, to stay
    // inside the widget.
    cairo_rectangle(cr, 0, look.hairlineAtBottom ? height - 1 : 0, width, 1);
    cairo_fill(cr);

    for (const auto& slot : look.slots) {
        const double x = slot.frame.origin.x * s, y = slot.frame.origin.y * s;
        const double w = slot.frame.size.width * s, h = slot.frame.size.height * s;
        // The title never fades; a disabled item or back item is drawn at 0.35.
        const double alpha = slot.kind == platform::BarSlot::Kind::Title || slot.enabled ? 1.0 : 0.35;
        // Text wins over an image: the image is used only when the slot has no words.
        if (slot.kind == platform::BarSlot::Kind::Item && slot.text.empty() && slot.item && slot.item->image()) {
            const auto& image = *slot.item->image();
            // Each axis is limited to the slot on its own. At scale 2, a 30-point square image in
            // an 88-pixel square slot is drawn 60 by 60, 14 pixels in from each side.
            const double iw = std::min(w, image.size().width * s), ih = std::min(h, image.size().height * s);
            if (auto texture = textureForImage(image)) paintTexture(cr, texture.get(), x + (w - iw) / 2, y + (h - ih) / 2, iw, ih, alpha);
            continue;
        }
        const bool title = slot.kind == platform::BarSlot::Kind::Title;
        setColor(cr, title ? look.title : look.items, alpha);
        drawBarText(cr, slot.text, title, platform::kBarItemFontSize * s, x, y, w, h);
    }
}

class BarContent : public ViewContent {
public:
    BarContent() : area_(adopt(gtk_drawing_area_new())), look_(std::make_shared<BarLook>()) {
        using Draw = BoxFor<void(GtkDrawingArea*, cairo_t*, int, int)>;
        // The draw function shares ownership of the look, so it stays valid for as long as the
        // widget can draw. update() must therefore change the object in place; pointing `look_` at
        // a new one would leave the drawing with the old.
        std::shared_ptr<BarLook> look = look_;
        gtk_drawing_area_set_draw_func(
            GTK_DRAWING_AREA(area_), &Draw::Box::call,
            Draw::make([look](GtkDrawingArea*, cairo_t* cr, int width, int height) { drawBar(*look, cr, width, height); }),
            &Draw::Box::destroy);
    }

    void update(platform::View& view, int width, int height) override {
        // The size is set before the comparison below, so a new height reaches the widget even
        // when the look is equal.
        gtk_drawing_area_set_content_width(GTK_DRAWING_AREA(area_), width);
        gtk_drawing_area_set_content_height(GTK_DRAWING_AREA(area_), height);
        BarLook look = lookOf(static_cast<platform::BarView&>(view), width);
        if (look == *look_) return;
        *look_ = std::move(look);
        gtk_widget_queue_draw(area_);
    }

private:
    GtkWidget* area_;
    std::shared_ptr<BarLook> look_;
};

}  // namespace

std::unique_ptr<ViewContent> makeBarContent() { return std::make_unique<BarContent>(); }

}  // namespace gui
