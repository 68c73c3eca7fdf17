/*
 * Turns platform views into GTK drawing. Look::of copies a view's background, border and label
 * text, and drawLook paints that copy with Cairo, while paintLook leaves square backgrounds to the
 * snapshot. Views that need real widgets get a ViewContent from ViewContent::create, whose update
 * pushes the view's present state into the widgets it adopted; pictures get their textures from
 * textureForImage and their places from viewBoxPlace. Colours, corners, shadows and bar heights
 * that GTK takes through CSS become generated classes, collected in one style sheet for the whole
 * process.
 */
#include "ViewDrawing.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>

#include "CCallback.h"
#include "StepSpinner.h"
#include "ViewBox.h"
#include "platform/Log.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/DrawnView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/MovieView.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/ShapeView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Toolbar.h"

namespace gui {

using platform::Color;

void roundedRectangle(cairo_t* cr, double x, double y, double w, double h, double r) {
    // No corner may take more than half of a side, or the arcs would overlap: a radius of 30 on
    // 100 × 20 becomes 10. A negative side makes the radius negative too and ends in the plain
    // rectangle.
    r = std::min({r, w / 2, h / 2});
    if (r <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    // Starting a sub-path keeps Cairo from drawing a line from an earlier current point to the
    // first arc. The arcs run clockwise from the top right corner, and Cairo joins them with the
    // straight sides.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

namespace {

void setDrawingColor(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

PangoAlignment pangoAlignment(platform::TextAlignment alignment) {
    switch (alignment) {
        case platform::TextAlignment::Center: return PANGO_ALIGN_CENTER;
        case platform::TextAlignment::Right: return PANGO_ALIGN_RIGHT;
        // Justified text lands here as well; drawText turns on the stretching of its lines
        // separately.
        default: return PANGO_ALIGN_LEFT;
    }
}

PangoEllipsizeMode pangoEllipsize(platform::LineBreakMode mode) {
    switch (mode) {
        case platform::LineBreakMode::TruncateHead: return PANGO_ELLIPSIZE_START;
        case platform::LineBreakMode::TruncateMiddle: return PANGO_ELLIPSIZE_MIDDLE;
        case platform::LineBreakMode::TruncateTail: return PANGO_ELLIPSIZE_END;
        default: return PANGO_ELLIPSIZE_NONE;
    }
}

void drawText(const TextLook& text, cairo_t* cr, int width, int height) {
    if (text.text.empty() || width <= 0 || height <= 0) return;
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, text.font.name.empty() ? "Sans" : text.font.name.c_str());
    // Pango counts in units of 1/1024, so a size of 17 becomes 17408. Sizes below 1 are drawn as
    // 1.
    pango_font_description_set_absolute_size(font, std::max(1.0, text.font.pointSize) * PANGO_SCALE);
    pango_font_description_set_weight(font, text.font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text.text.c_str(), -1);
    pango_layout_set_width(layout, width * PANGO_SCALE);
    pango_layout_set_alignment(layout, pangoAlignment(text.alignment));
    pango_layout_set_justify(layout, text.alignment == platform::TextAlignment::Justified);
    pango_layout_set_wrap(layout, text.lineBreakMode == platform::LineBreakMode::CharWrap ? PANGO_WRAP_CHAR
                                                                                         : PANGO_WRAP_WORD_CHAR);
    pango_layout_set_ellipsize(layout, pangoEllipsize(text.lineBreakMode));
    // One line unless the label allows more; "0 lines" means as many as the height holds.
    pango_layout_set_height(layout, text.numberOfLines > 0 ? -text.numberOfLines : height * PANGO_SCALE);
    if (text.numberOfLines == 1 && pango_layout_get_ellipsize(layout) == PANGO_ELLIPSIZE_NONE) {
        pango_layout_set_width(layout, -1);  // clipped by the view rather than wrapped
        pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
    }
    int textWidth = 0, textHeight = 0;
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    // x stays 0 when the layout has a width, since Pango then aligns within it. Unwrapped, centred
    // text of 140 in a view of 100 starts at -20 and loses 20 on both sides to the clip.
    double x = 0;
    if (pango_layout_get_width(layout) < 0) {  // a single unwrapped line places itself
        if (text.alignment == platform::TextAlignment::Center) x = (width - textWidth) / 2.0;
        else if (text.alignment == platform::TextAlignment::Right) x = width - textWidth;
    }
    // Text taller than the view gets a negative y and is cut evenly at top and bottom.
    const double y = (height - textHeight) / 2.0;
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    // The shadow goes first so that the text covers it where they overlap; both are the same
    // layout, drawn at two places.
    if (text.shadowColor && text.shadowColor->alpha > 0) {
        setDrawingColor(cr, *text.shadowColor);
        cairo_move_to(cr, x + text.shadowOffset.width, y + text.shadowOffset.height);
        pango_cairo_show_layout(cr, layout);
    }
    setDrawingColor(cr, text.color);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
}

}  // namespace

Look Look::of(const platform::View& view) {
    Look look;
    look.background = view.backgroundColor();
    look.borderWidth = view.borderWidth();
    look.borderColor = view.borderColor();
    look.cornerRadius = view.cornerRadius();
    // Text is filled in for labels alone. For other views it stays empty, and drawLook skips the
    // text step.
    if (const auto* label = dynamic_cast<const platform::Label*>(&view)) {
        look.text = TextLook{label->text(),          label->font(),          label->textColor(),
                             label->textAlignment(), label->numberOfLines(), label->lineBreakMode(),
                             label->shadowColor(),   label->shadowOffset()};
    }
    return look;
}

void drawLook(const Look& look, cairo_t* cr, int width, int height) {
    if (look.background && look.background->alpha > 0) {
        setDrawingColor(cr, *look.background);
        roundedRectangle(cr, 0, 0, width, height, look.cornerRadius);
        cairo_fill(cr);
    }
    // Text lies over the background and under the border, so the order of the three steps matters.
    if (look.text) drawText(*look.text, cr, width, height);
    if (look.borderWidth > 0 && look.borderColor.alpha > 0) {
        // Cairo strokes half the line to either side of the path, so the path moves in by half. A
        // border of 2 on a width of 100 has its path from 1 to 99 and its ink from 0 to 100; a
        // corner radius of 8 becomes 7, which puts the outer edge back at 8.
        double half = look.borderWidth / 2;
        setDrawingColor(cr, look.borderColor);
        cairo_set_line_width(cr, look.borderWidth);
        roundedRectangle(cr, half, half, width - look.borderWidth, height - look.borderWidth,
                         std::max(0.0, look.cornerRadius - half));
        cairo_stroke(cr);
    }
}

void paintLook(const Look& look, GtkSnapshot* snapshot, int width, int height) {
    const graphene_rect_t area = GRAPHENE_RECT_INIT(0, 0, float(width), float(height));
    // A copy, so that what the snapshot has already painted can be struck off before drawLook sees
    // it.
    Look rest = look;
    if (look.background && look.background->alpha > 0 && look.cornerRadius <= 0) {
        const Color& c = *look.background;
        const GdkRGBA rgba{float(c.red), float(c.green), float(c.blue), float(c.alpha)};
        gtk_snapshot_append_color(snapshot, &rgba, &area);
        // Left in, the background would be painted a second time when there is text or a border,
        // and a colour with alpha 0.5 would then cover 0.75.
        rest.background.reset();
    }
    const bool background = rest.background && rest.background->alpha > 0;
    const bool border = rest.borderWidth > 0 && rest.borderColor.alpha > 0;
    // A square, plainly coloured view ends here and needs no Cairo drawing at all.
    if (!background && !border && !rest.text) return;
    cairo_t* cr = gtk_snapshot_append_cairo(snapshot, &area);
    drawLook(rest, cr, width, height);
    cairo_destroy(cr);
}

// Makes a texture from an image's raw pixels or, without them, from its encoded bytes. The result
// is empty when there are no bytes, when isDrawable refuses the size or when decoding fails; the
// last two are logged. Picture::show hides its widget for an empty result.
GObjectPtr<GdkTexture> textureForImage(const platform::Image& image) {
    if (const auto& pixels = image.pixels()) {
        // Rendered pixels (a page's tiles): handed over as they are, without encoding. The
        // texture keeps the image's pixels alive through the bytes' free function.
        auto* keep = new std::shared_ptr<const platform::Image::Pixels>(pixels);
        GBytes* bytes = g_bytes_new_with_free_func(
            pixels->bytes.data(), pixels->bytes.size(),
            [](gpointer held) { delete static_cast<std::shared_ptr<const platform::Image::Pixels>*>(held); }, keep);
        // The pixels are premultiplied 32-bit words with alpha in the top byte, so their order in
        // memory follows the machine: blue comes first on little-endian, alpha first on
        // big-endian.
        const GdkMemoryFormat format = G_BYTE_ORDER == G_LITTLE_ENDIAN ? GDK_MEMORY_B8G8R8A8_PREMULTIPLIED
                                                                       : GDK_MEMORY_A8R8G8B8_PREMULTIPLIED;
        auto texture = GObjectPtr<GdkTexture>::adopt(
            gdk_memory_texture_new(pixels->width, pixels->height, format, bytes, gsize(pixels->stride)));
        // The texture holds its own reference to the bytes, so dropping this one does not free the
        // pixels.
        g_bytes_unref(bytes);
        return texture;
    }
    const std::string& data = image.data();
    if (data.empty()) return {};
    // Decoding needs memory for the whole bitmap, however small the encoded data is, so the size
    // is checked first.
    if (!platform::Image::isDrawable(image.pixelSize())) {
        ZVLog("[GUI] image %s is larger than the reader draws: not decoded", image.path().empty() ? "(bytes)" : image.path().c_str());
        return {};
    }
    // g_bytes_new copies the data, so the texture does not depend on the image's string staying
    // alive.
    GBytes* bytes = g_bytes_new(data.data(), data.size());
    GError* error = nullptr;
    auto texture = GObjectPtr<GdkTexture>::adopt(gdk_texture_new_from_bytes(bytes, &error));
    g_bytes_unref(bytes);
    if (error) {
        ZVLog("[GUI] image %s cannot be decoded: %s", image.path().empty() ? "(bytes)" : image.path().c_str(),
              error->message);
        g_error_free(error);
        return {};
    }
    return texture;
}

namespace {

// The style sheet of the generated classes, on the display once something needs it.
void addStyleRule(const std::string& rule) {
    // Loading a provider replaces what it held, so the text of earlier rules is kept here and
    // loaded again along with the new one.
    static std::string sheet;
    static GtkCssProvider* provider = nullptr;
    if (!provider) {
        provider = gtk_css_provider_new();
        // The bar fills the whole frame of its view, square, with nothing of the theme's around it.
        sheet = "progressbar.zv-progress, progressbar.zv-progress > trough, progressbar.zv-progress > trough > progress"
                " { min-height: 0; min-width: 0; border: none; border-radius: 0; box-shadow: none; padding: 0;"
                " margin: 0; }\n";
        if (GdkDisplay* display = gdk_display_get_default()) {
            gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider),
                                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        }
    }
    // New rules must come after the zv-progress rule: its selectors weigh the same in CSS as those
    // of heightStyleClass, so the later one wins and its min-height beats the 0 set above.
    sheet += rule;
    gtk_css_provider_load_from_data(provider, sheet.c_str(), static_cast<gssize>(sheet.size()));
}

// The class `name`, its rule made by `rule` the first time.
std::string styleClass(const std::string& name, const std::function<std::string(const std::string&)>& rule) {
    // A known name is taken as proof that its rule exists, so a name must spell out what its rule
    // depends on. A different rule under a known name would be dropped.
    static std::set<std::string> known;
    if (known.insert(name).second) addStyleRule(rule("." + name));
    return name;
}

}  // namespace

std::string colorStyleClass(const std::string& property, const Color& color) {
    auto channel = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    char name[64];
    std::snprintf(name, sizeof name, "zv-%s-%02x%02x%02x%02x", property.c_str(), channel(color.red),
                  channel(color.green), channel(color.blue), channel(color.alpha));
    char rgba[64];
    std::snprintf(rgba, sizeof rgba, "rgba(%d,%d,%d,%.3f)", channel(color.red), channel(color.green),
                  channel(color.blue), std::clamp(color.alpha, 0.0, 1.0));
    const std::string value = rgba;
    return styleClass(name, [&](const std::string& cls) -> std::string {
        if (property == "track") return "progressbar" + cls + " > trough { background-color: " + value + "; background-image: none; }\n";
        if (property == "tint") {
            return "progressbar" + cls + " > trough > progress { background-color: " + value +
                   "; background-image: none; }\n";
        }
        // Properties other than track and tint set the text colour, as RefreshContent does for its
        // label.
        return cls + " { color: " + value + "; }\n";
    });
}

// Gives the class for a view's rounded corners and shadow, or an empty string when it has neither.
// A shadow counts only if both its colour's alpha and its opacity are above 0.
std::string layerStyleClass(const platform::View& view) {
    const double radius = std::max(0.0, view.cornerRadius());
    const auto& shadow = view.shadowColor();
    const bool hasShadow = shadow && shadow->alpha > 0 && view.shadowOpacity() > 0;
    if (radius <= 0 && !hasShadow) return "";
    auto channel = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    char name[128];
    char rule[256];
    if (!hasShadow) {
        // Tenths in the name match the one decimal in the rule: a radius of 4.5 gives zv-layer-r45
        // and 4.5px.
        std::snprintf(name, sizeof name, "zv-layer-r%d", static_cast<int>(std::lround(radius * 10)));
        std::snprintf(rule, sizeof rule, " { border-radius: %.1fpx; }\n", radius);
    } else {
        // A CSS shadow has no opacity of its own, so it is multiplied into the alpha: 0.5 × 0.5
        // gives 0.25, which appears as 40 in the hexadecimal name.
        const double alpha = std::clamp(shadow->alpha * view.shadowOpacity(), 0.0, 1.0);
        const auto offset = view.shadowOffset();
        // The shadow radius goes into the name before doubling: a radius of 3 ends the name with
        // 30, while the rule blurs over 6.0px.
        std::snprintf(name, sizeof name, "zv-layer-r%d-s%02x%02x%02x%02x-%d-%d-%d", static_cast<int>(std::lround(radius * 10)),
                      channel(shadow->red), channel(shadow->green), channel(shadow->blue), channel(alpha),
                      static_cast<int>(std::lround(offset.width * 10)), static_cast<int>(std::lround(offset.height * 10)),
                      static_cast<int>(std::lround(view.shadowRadius() * 10)));
        // The platform's shadow radius is a blur radius; CSS blurs over twice the distance.
        std::snprintf(rule, sizeof rule, " { border-radius: %.1fpx; box-shadow: %.1fpx %.1fpx %.1fpx rgba(%d,%d,%d,%.3f); }\n",
                      radius, offset.width, offset.height, view.shadowRadius() * 2, channel(shadow->red),
                      channel(shadow->green), channel(shadow->blue), alpha);
    }
    const std::string ruleText = rule;
    return styleClass(name, [&](const std::string& cls) { return cls + ruleText; });
}

// The base rule sets the minimum height to 0, so the bar's thickness has to come from here. A
// height of 3 gives zv-height-3 with 3px for the trough and its filled part; a negative height
// counts as 0.
std::string heightStyleClass(int height) {
    const std::string px = std::to_string(std::max(0, height));
    return styleClass("zv-height-" + px, [&](const std::string& cls) {
        return "progressbar" + cls + " > trough, progressbar" + cls + " > trough > progress { min-height: " + px +
               "px; }\n";
    });
}

// The reference in owned_ keeps the widget alive as long as the content, so the plain pointers
// that subclasses keep from the return value stay valid.
GtkWidget* ViewContent::adopt(GtkWidget* widget) {
    owned_.push_back(GObjectPtr<GtkWidget>::sink(widget));
    widgets_.push_back(widget);
    gtk_widget_set_can_target(widget, FALSE);  // touches are the window's business
    return widget;
}

namespace {

// Filling does not distort an image in the positional modes, because Picture::show gives the
// widget an area of the image's own size.
GtkContentFit fitFor(platform::ContentMode mode) {
    switch (mode) {
        case platform::ContentMode::ScaleAspectFit: return GTK_CONTENT_FIT_CONTAIN;
        case platform::ContentMode::ScaleAspectFill: return GTK_CONTENT_FIT_COVER;
        default: return GTK_CONTENT_FIT_FILL;  // the whole frame, or the image's own area
    }
}

// Where an image of `size` points goes in a view of `width` × `height` by the content mode:
// the whole view for the scaling modes, else its own size at the edge or corner the mode names.
platform::Rect imageArea(platform::ContentMode mode, platform::Size size, int width, int height) {
    using M = platform::ContentMode;
    switch (mode) {
        // In these modes the widget covers the view, and the content fit chosen by fitFor does the
        // scaling inside it.
        case M::ScaleToFill: case M::ScaleAspectFit: case M::ScaleAspectFill: case M::Redraw:
            return {0, 0, double(width), double(height)};
        default: break;
    }
    // Both axes start centred, and the mode moves those it names. An image of 44 × 30 in a view of
    // 100 × 100 sits at 28, 35 for Center, at 28, 0 for Top and at 56, 70 for BottomRight. A
    // larger image gets negative offsets, and halves are rounded, 27.5 to 28.
    const double left = 0, centre = (width - size.width) / 2, right = width - size.width;
    const double top = 0, middle = (height - size.height) / 2, bottom = height - size.height;
    double x = centre, y = middle;
    if (mode == M::Top || mode == M::TopLeft || mode == M::TopRight) y = top;
    if (mode == M::Bottom || mode == M::BottomLeft || mode == M::BottomRight) y = bottom;
    if (mode == M::Left || mode == M::TopLeft || mode == M::BottomLeft) x = left;
    if (mode == M::Right || mode == M::TopRight || mode == M::BottomRight) x = right;
    return {std::round(x), std::round(y), size.width, size.height};
}

// A picture that decodes its image only when the image changes.
class Picture {
public:
    // Without this the picture's minimum would be its texture's size, and the view box does not go
    // below a child's minimum: an image of 88 pixels could not be shown on 44 points.
    explicit Picture(GtkWidget* widget) : widget_(widget) { gtk_picture_set_can_shrink(GTK_PICTURE(widget), TRUE); }

    // Shows `image` in a view of `width` × `height` as `mode` says; images are sized in points
    // (a "@2x" image of 88 pixels covers 44 points).
    void show(const std::optional<platform::Image>& image, platform::ContentMode mode, int width, int height) {
        // The image is remembered even when no texture came of it, so a broken one is not decoded
        // and logged again at the next update. A new size or mode leaves the texture as it is.
        if (image != shown_) {
            shown_ = image;
            texture_ = image ? textureForImage(*image) : GObjectPtr<GdkTexture>();
            gtk_picture_set_paintable(GTK_PICTURE(widget_), texture_ ? GDK_PAINTABLE(texture_.get()) : nullptr);
        }
        // The box's layout passes over hidden children, so the early return may leave the old size
        // and placement behind.
        gtk_widget_set_visible(widget_, static_cast<bool>(texture_));
        if (!texture_) return;
        gtk_picture_set_content_fit(GTK_PICTURE(widget_), fitFor(mode));
        // A texture is made only from an image that is set, so image has a value from here on.
        const platform::Rect area = imageArea(mode, image->size(), width, height);
        const int w = std::max(0, int(std::lround(area.size.width)));
        const int h = std::max(0, int(std::lround(area.size.height)));
        gtk_widget_set_size_request(widget_, w, h);
        graphene_point_t at = GRAPHENE_POINT_INIT(float(area.origin.x), float(area.origin.y));
        viewBoxPlace(widget_, w, h, gsk_transform_translate(nullptr, &at));
    }

private:
    GtkWidget* widget_;
    std::optional<platform::Image> shown_;
    GObjectPtr<GdkTexture> texture_;
};


// An image view shows its image, or while animating its animation images in turn (one pass
// takes the animation duration, 1/30 s per image without one; the repeat count ends it, 0 never).
class ImageContent : public ViewContent {
public:
    ImageContent() : picture_(adopt(gtk_picture_new())) {}
    void update(platform::View& view, int width, int height) override {
        auto& imageView = static_cast<platform::ImageView&>(view);
        // Size and mode are kept because the timer redraws between updates, when nobody passes
        // them in.
        width_ = width;
        height_ = height;
        mode_ = view.contentMode();
        const bool animate = imageView.isAnimating() && !imageView.animationImages().empty();
        // Starts when no timer runs or the images have changed, but not after the last pass: the
        // view may still say it is animating then, and an update must not play it again. An
        // animation already running keeps its place.
        if (animate && (!ticker_.isActive() || frames_ != imageView.animationImages()) && !finished(imageView)) {
            startFrames(imageView);
        } else if (!animate) {
            ticker_.cancel();
            // With frames_ empty, finished is false for the next animation, so it plays from its
            // first image even if the images are the same.
            frames_.clear();
            passes_ = 0;
        }
        showCurrent(imageView);
    }

private:
    bool finished(const platform::ImageView& view) const {
        return frames_ == view.animationImages() && view.animationRepeatCount() > 0 &&
               passes_ >= view.animationRepeatCount();
    }
    void startFrames(platform::ImageView& view) {
        frames_ = view.animationImages();
        frame_ = 0;
        passes_ = 0;
        // update has checked that there are images, so the divisions are sound. Eight images over
        // 2 s give a tick of 0.25 s; ten without a duration make a pass of 1/3 s, or 1/30 s each.
        const double pass = view.animationDuration() > 0 ? view.animationDuration() : frames_.size() / 30.0;
        // Read once per start: a count changed while the timer runs does not reach the timer.
        const int repeats = view.animationRepeatCount();
        // The timer must not keep the view alive, so it holds a weak pointer and ends at the first
        // tick after the view is gone.
        std::weak_ptr<platform::View> weak = view.weak_from_this();
        ticker_ = SourceHandle::timeout(pass / frames_.size(), [this, weak, repeats] {
            auto view = std::static_pointer_cast<platform::ImageView>(weak.lock());
            if (!view || frames_.empty()) return false;
            // With three images and two repeats, ticks 3 and 6 take frame_ back to 0 and raise
            // passes_ to 1 and 2, and the sixth ends the timer. passes_ stays at 2, which is what
            // finished looks at in later updates.
            if (++frame_ >= frames_.size()) {
                frame_ = 0;
                ++passes_;
                if (repeats > 0 && passes_ >= repeats) {
                    showCurrent(*view);
                    return false;
                }
            }
            showCurrent(*view);
            return true;
        });
    }
    void showCurrent(const platform::ImageView& view) {
        // Later choices override earlier ones: a running animation beats the highlighted image,
        // which beats the plain one. The first animation image stands in when there is nothing
        // else to show.
        std::optional<platform::Image> image = view.image();
        if (view.isHighlighted() && view.highlightedImage()) image = view.highlightedImage();
        if (ticker_.isActive() && frame_ < frames_.size()) image = frames_[frame_];
        if (!image && !view.animationImages().empty()) image = view.animationImages().front();
        picture_.show(image, mode_, width_, height_);
    }

    Picture picture_;
    std::vector<platform::Image> frames_;
    size_t frame_ = 0;
    int passes_ = 0;
    SourceHandle ticker_;
    int width_ = 0;
    int height_ = 0;
    platform::ContentMode mode_ = platform::ContentMode::ScaleToFill;
};

class ButtonContent : public ViewContent {
public:
    // Members are initialised in the order they are declared, so the background is adopted first
    // and comes before the image in widgets_.
    ButtonContent() : background_(adopt(gtk_picture_new())), image_(adopt(gtk_picture_new())) {}
    void update(platform::View& view, int width, int height) override {
        auto& button = static_cast<platform::Button&>(view);
        background_.show(button.backgroundImageForState(button.state()), platform::ContentMode::ScaleToFill, width, height);
        // The image at its own size in the middle, made smaller only when it does not fit.
        const auto image = button.currentImage();
        // Both sides must fit. In a button of 44 × 44 an image of 30 × 30 is centred at 7, 7,
        // while one of 60 × 30 is scaled to 44 × 22. No image counts as not fitting, and show then
        // hides the picture.
        const bool fits = image && image->size().width <= width && image->size().height <= height;
        image_.show(image, fits ? platform::ContentMode::Center : platform::ContentMode::ScaleAspectFit, width, height);
    }

private:
    Picture background_;
    Picture image_;
};

// Replaces the style class a widget had for `property` by the one of `color`.
void setColorClass(GtkWidget* widget, std::string& current, const std::string& property,
                   const std::optional<Color>& color) {
    // No colour gives an empty name, which takes the old class away and adds none. The string in
    // current has to belong to this widget and property, as it is the record of what to remove.
    std::string wanted = color ? colorStyleClass(property, *color) : "";
    if (wanted == current) return;
    // With both classes on the widget, the order of rules in the sheet would pick the colour
    // instead of this call, so the old one goes first.
    if (!current.empty()) gtk_widget_remove_css_class(widget, current.c_str());
    if (!wanted.empty()) gtk_widget_add_css_class(widget, wanted.c_str());
    current = wanted;
}

class SpinnerContent : public ViewContent {
public:
    SpinnerContent() : spinner_(adopt(stepspinner::create())) {}
    void update(platform::View& view, int width, int height) override {
        auto& indicator = static_cast<platform::ActivityIndicatorView&>(view);
        gtk_widget_set_size_request(spinner_, width, height);
        stepspinner::setSpinning(spinner_, indicator.isAnimating());
        std::optional<Color> color = indicator.color();
        // A colour set on the view wins; the style decides only when there is none.
        if (!color) {
            color = indicator.style() == platform::ActivityIndicatorViewStyle::Gray ? Color::grayColor()
                                                                                    : Color::whiteColor();
        }
        stepspinner::setColor(spinner_, *color);
    }

private:
    GtkWidget* spinner_;
};

class ProgressContent : public ViewContent {
public:
    ProgressContent() : bar_(adopt(gtk_progress_bar_new())) {
        gtk_widget_add_css_class(bar_, "zv-progress");
    }
    void update(platform::View& view, int width, int height) override {
        auto& progress = static_cast<platform::ProgressView&>(view);
        gtk_widget_set_size_request(bar_, width, height);
        const std::string heightClass = heightStyleClass(height);
        // Classes add up on a widget, so a new height must push out the old one, or whichever rule
        // came later in the sheet would set the thickness.
        if (heightClass != heightClass_) {
            if (!heightClass_.empty()) gtk_widget_remove_css_class(bar_, heightClass_.c_str());
            gtk_widget_add_css_class(bar_, heightClass.c_str());
            heightClass_ = heightClass;
        }
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar_), progress.progress());
        // The platform's defaults: a blue bar on a light grey track (none for the bar style).
        const Color track = progress.trackTintColor().value_or(
            progress.style() == platform::ProgressViewStyle::Bar ? Color::clearColor() : Color::rgba(0.72, 0.72, 0.72));
        // Track and tint are remembered separately, so changing one colour leaves the other's
        // class alone.
        setColorClass(bar_, trackClass_, "track", track);
        setColorClass(bar_, tintClass_, "tint", progress.progressTintColor().value_or(Color::rgba(0, 0.478, 1)));
    }

private:
    GtkWidget* bar_;
    std::string trackClass_;
    std::string tintClass_;
    std::string heightClass_;
};

// A table's refresh control: a spinner while it refreshes, and its title under it.
class RefreshContent : public ViewContent {
public:
    // Only the outer box is adopted. It holds the spinner and the label as its children, so the
    // plain pointers to them last as long as the box does.
    RefreshContent() : box_(adopt(gtk_box_new(GTK_ORIENTATION_VERTICAL, 4))) {
        gtk_widget_set_valign(box_, GTK_ALIGN_CENTER);
        spinner_ = stepspinner::create();
        gtk_widget_set_size_request(spinner_, 20, 20);
        gtk_widget_set_halign(spinner_, GTK_ALIGN_CENTER);
        label_ = gtk_label_new("");
        gtk_widget_set_halign(label_, GTK_ALIGN_CENTER);
        gtk_box_append(GTK_BOX(box_), spinner_);
        gtk_box_append(GTK_BOX(box_), label_);
        setColorClass(label_, labelClass_, "color", Color::grayColor());
        stepspinner::setColor(spinner_, Color::grayColor());
    }
    void update(platform::View& view, int width, int height) override {
        auto& control = static_cast<platform::RefreshControl&>(view);
        gtk_widget_set_size_request(box_, width, height);
        stepspinner::setSpinning(spinner_, control.isRefreshing());
        // Made transparent rather than hidden, so the spinner keeps its 20 × 20 place and the
        // title does not jump when refreshing starts or ends.
        gtk_widget_set_opacity(spinner_, control.isRefreshing() ? 1.0 : 0.0);
        gtk_label_set_text(GTK_LABEL(label_), control.attributedTitle().c_str());
    }

private:
    GtkWidget* box_;
    GtkWidget* spinner_ = nullptr;
    GtkWidget* label_ = nullptr;
    std::string labelClass_;
};

}  // namespace

// Picks the content by the view's dynamic type. The first cast that succeeds decides, so a type
// derived from another one in the list has to be tested before its base. Null means that no case
// matched, and callers must expect it.
std::unique_ptr<ViewContent> ViewContent::create(platform::View& view) {
    if (dynamic_cast<platform::RefreshControl*>(&view)) return std::make_unique<RefreshContent>();
    if (dynamic_cast<platform::ImageView*>(&view)) return std::make_unique<ImageContent>();
    if (dynamic_cast<platform::Button*>(&view)) return std::make_unique<ButtonContent>();
    if (dynamic_cast<platform::ActivityIndicatorView*>(&view)) return std::make_unique<SpinnerContent>();
    if (dynamic_cast<platform::ProgressView*>(&view)) return std::make_unique<ProgressContent>();
    if (dynamic_cast<platform::TextField*>(&view)) return makeTextFieldContent();
    if (dynamic_cast<platform::TextView*>(&view)) return makeTextViewContent();
    if (dynamic_cast<platform::BarView*>(&view)) return makeBarContent();
    if (dynamic_cast<platform::SegmentedControl*>(&view)) return makeSegmentedControlContent();
    if (dynamic_cast<platform::ShapeView*>(&view)) return makeShapeContent();
    if (dynamic_cast<platform::DrawnView*>(&view)) return makeDrawnContent();
    if (dynamic_cast<platform::LayerHostView*>(&view)) return makeLayerContent();
    if (dynamic_cast<platform::MovieView*>(&view)) return makeMovieContent();
    return nullptr;
}

}  // namespace gui
