/*
 * Runs a caller's painting on an offscreen cairo surface and returns the pixels as an image.
 * ZLPaintImage owns the surface and the context for the length of the call, so the callback must
 * not keep the context. ZLSetSourceColor is the helper that painters use to pass a platform colour
 * to cairo.
 */
#include "screens/richtext/ZLDrawingSurface.h"

#include "platform/LazyDrawing.h"

#include <cmath>
#include <cstring>

#include "platform/Log.h"

namespace {

// A drawn view larger than this many pixels a side is refused rather than allocated.
constexpr int kLargestSurfaceSide = 16384;

}  // namespace

std::optional<platform::Image> ZLPaintImage(platform::Size size, double scale,
                                            const std::function<void(cairo_t*)>& paint) {
    // Written as negated comparisons so that NaN is refused too.
    if (!(scale > 0) || !(size.width > 0) || !(size.height > 0)) return std::nullopt;
    // Rounds up so that a fraction of a pixel still has room: 32.1 points at scale 2 is 64.2,
    // hence 65 pixels.
    const double width = std::ceil(size.width * scale), height = std::ceil(size.height * scale);
    // Has to come before the casts to int below, which are undefined for values an int cannot
    // hold.
    if (width > kLargestSurfaceSide || height > kLargestSurfaceSide) {
        ZVLog("[RICHTEXT] a drawing of %.0f x %.0f pixels is refused", width, height);
        return std::nullopt;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height));
    // On failure cairo returns a surface in an error state rather than null.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    if (paint) paint(cr);
    cairo_destroy(cr);
    // Pending drawing must reach the pixel memory before it is read directly.
    cairo_surface_flush(surface);

    platform::Image::Pixels pixels;
    pixels.width = cairo_image_surface_get_width(surface);
    pixels.height = cairo_image_surface_get_height(surface);
    pixels.stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Copies whole rows by stride, which may be wider than the visible pixels. The copy is needed
    // because destroying the surface frees its memory.
    pixels.bytes.assign(data, data + std::size_t(pixels.stride) * std::size_t(pixels.height));
    cairo_surface_destroy(surface);
    return platform::Image::withPixels(std::move(pixels), scale);
}

void ZLSetSourceColor(cairo_t* context, const platform::Color& c) {
    cairo_set_source_rgba(context, c.red, c.green, c.blue, c.alpha);
}
