/*
 * Turns a view into a picture, through the installed renderer if it delivers one and otherwise by
 * drawing the view tree onto a transparent bitmap. drawTree works from back to front: a view's
 * background, its image, then its subviews in order. On the way down the clip rectangle can only
 * shrink and the alpha values multiply. Since the first clip is the whole canvas, the drawing
 * helpers stay inside the bitmap without checks of their own.
 */
#include "core/UIView+Extended.h"

#include <algorithm>
#include <cmath>

#include "core/ZVPixbuf.h"
#include "platform/LazyPixbuf.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewRendering.h"

namespace {

// A rectangle of whole canvas pixels: x0 ≤ x < x1, y0 ≤ y < y1.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    PixelRect intersect(const PixelRect& o) const {
        // Rectangles that do not meet give swapped edges here, which empty() recognises.
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
};

PixelRect pixelsOf(const platform::Rect& rect) {
    const platform::Rect r = rect.standardized();
    auto clampInt = [](double v) { return static_cast<int>(std::clamp(std::round(v), -1e9, 1e9)); };
    // Edges are rounded, not widths, so neighbours sharing an edge leave no gap: 0.4 to 10.4 and
    // 10.4 to 20.4 become 0 to 10 and 10 to 20. The limit of 1e9 keeps the casts, and later
    // differences of two edges, within int.
    return {clampInt(r.minX()), clampInt(r.minY()), clampInt(r.maxX()), clampInt(r.maxY())};
}

// Source-over of one colour on the canvas inside `area`.
void fillColor(GdkPixbuf* canvas, const PixelRect& area, const platform::Color& color, double alpha) {
    const double a = std::clamp(color.alpha * alpha, 0.0, 1.0);
    // With a above 0 the division by outA below cannot be by zero.
    if (a <= 0 || area.empty()) return;
    const double src[3] = {std::clamp(color.red, 0.0, 1.0) * 255, std::clamp(color.green, 0.0, 1.0) * 255,
                           std::clamp(color.blue, 0.0, 1.0) * 255};
    guchar* pixels = gdk_pixbuf_get_pixels(canvas);
    const int stride = gdk_pixbuf_get_rowstride(canvas);
    for (int y = area.y0; y < area.y1; ++y) {
        guchar* p = pixels + y * stride + area.x0 * 4;
        for (int x = area.x0; x < area.x1; ++x, p += 4) {
            const double da = p[3] / 255.0;
            // The canvas stores colours not multiplied by alpha, hence the division by outA. White
            // at alpha 0.5 over opaque black gives 127.5, stored as 128; over an empty pixel the
            // colour stays 255 and only the alpha becomes 128.
            const double outA = a + da * (1 - a);
            for (int c = 0; c < 3; ++c) {
                const double value = (src[c] * a + p[c] * da * (1 - a)) / outA;
                p[c] = static_cast<guchar>(std::lround(std::clamp(value, 0.0, 255.0)));
            }
            p[3] = static_cast<guchar>(std::lround(outA * 255));
        }
    }
}

void drawImage(GdkPixbuf* canvas, const PixelRect& target, const PixelRect& clip, const platform::Image& image,
               double alpha) {
    const PixelRect area = target.intersect(clip);
    if (area.empty() || alpha <= 0) return;
    ZVPixbuf source = ZVDecodePixbuf(image);
    if (!source) return;
    // The scale comes from the whole target, not the clipped area, so clipping cuts the image off
    // instead of squeezing it.
    const double sx = static_cast<double>(target.x1 - target.x0) / gdk_pixbuf_get_width(source.get());
    const double sy = static_cast<double>(target.y1 - target.y0) / gdk_pixbuf_get_height(source.get());
    gdk_pixbuf_composite(source.get(), canvas, area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0, target.x0,
                         target.y0, sx, sy, GDK_INTERP_BILINEAR,
                         static_cast<int>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255)));
}

// Draws `view` (already known to be visible) and its subviews, in the canvas coordinates of `root`.
void drawTree(GdkPixbuf* canvas, const platform::View& root, const platform::View& view, const PixelRect& clip,
              double alpha) {
    const platform::Rect inRoot = &view == &root ? view.bounds() : view.convertRectToView(view.bounds(), &root);
    // Subtracting the root's bounds origin puts its visible corner at pixel 0,0, also when the
    // bounds are scrolled.
    const PixelRect rect = pixelsOf(inRoot.offsetBy(-root.bounds().origin.x, -root.bounds().origin.y));
    if (const auto& background = view.backgroundColor()) fillColor(canvas, rect.intersect(clip), *background, alpha);
    if (const auto* imageView = dynamic_cast<const platform::ImageView*>(&view); imageView && imageView->image()) {
        drawImage(canvas, rect, clip, *imageView->image(), alpha);
    }
    const PixelRect childClip = view.clipsToBounds() ? clip.intersect(rect) : clip;
    if (childClip.empty() && view.clipsToBounds()) return;
    for (const auto& subview : view.subviews()) {
        // A skipped view takes its whole subtree with it.
        if (subview == nullptr || subview->isHidden() || subview->alpha() < 0.01) continue;
        // A subview with alpha 0.5 inside another with 0.5 is drawn at 0.25.
        drawTree(canvas, root, *subview, childClip, alpha * subview->alpha());
    }
}

std::optional<platform::Image> renderHeadless(const platform::View& view) {
    const int width = static_cast<int>(std::lround(view.bounds().width()));
    const int height = static_cast<int>(std::lround(view.bounds().height()));
    if (width < 1 || height < 1 || width > 16384 || height > 16384) return std::nullopt;
    ZVPixbuf canvas(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height));
    if (!canvas) return std::nullopt;
    gdk_pixbuf_fill(canvas.get(), 0x00000000);
    // The layer renders itself whatever its own hidden flag and alpha say; only its sublayers are
    // subject to theirs.
    drawTree(canvas.get(), view, view, PixelRect{0, 0, width, height}, 1.0);
    auto png = ZVEncodePng(canvas.get());
    if (!png) return std::nullopt;
    return platform::Image::withData(std::move(*png), 1.0);
}

}  // namespace

std::optional<platform::Image> imageByRenderingView(const platform::View& view) {
    // A renderer that returns nothing is no failure; the headless drawing takes over.
    if (platform::ViewRenderer renderer = platform::viewRenderer())
        if (std::optional<platform::Image> drawn = renderer(view)) return drawn;
    return renderHeadless(view);
}
