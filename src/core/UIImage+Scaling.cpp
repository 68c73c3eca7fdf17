/*
 * Resizes images by decoding them, drawing them onto a new opaque bitmap and encoding that as PNG.
 * scaleBasedOn and resizeImageTo both go through redrawnPng, which turns points into pixels and
 * checks the size before anything is decoded; scaleToWidth only does the arithmetic. saveImage
 * skips the redraw and writes the decoded image as it is.
 */
#include "core/UIImage+Scaling.h"

#include <cmath>

#include "core/ZVPixbuf.h"
#include "platform/LazyPixbuf.h"
#include "platform/FileUtil.h"
#include "platform/Values.h"

namespace {

// The decoded image drawn over black into an opaque bitmap of `width` × `height` pixels.
ZVPixbuf redraw(GdkPixbuf* source, int width, int height) {
    ZVPixbuf target(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height));
    if (!target) return nullptr;
    gdk_pixbuf_fill(target.get(), 0x000000ff);
    const double sx = static_cast<double>(width) / gdk_pixbuf_get_width(source);
    const double sy = static_cast<double>(height) / gdk_pixbuf_get_height(source);
    gdk_pixbuf_composite(source, target.get(), 0, 0, width, height, 0, 0, sx, sy, GDK_INTERP_BILINEAR, 255);
    return target;
}

// The redraw of `image` at `size` points, encoded as PNG.
std::optional<std::string> redrawnPng(const platform::Image& image, platform::Size size) {
    const double scale = image.scale() > 0 ? image.scale() : 1.0;
    const double width = std::round(size.width * scale);
    const double height = std::round(size.height * scale);
    // The first test is negated so that a NaN side, as from a ratio of 0 to 0, is refused too.
    // Checking here also keeps the casts to int below within range.
    if (!(width >= 1 && height >= 1) || width > kMaximumRedrawPixels || height > kMaximumRedrawPixels) return std::nullopt;
    ZVPixbuf source = ZVDecodePixbuf(image);
    if (!source) return std::nullopt;
    ZVPixbuf target = redraw(source.get(), static_cast<int>(width), static_cast<int>(height));
    if (!target) return std::nullopt;
    return ZVEncodePng(target.get());
}

}  // namespace

platform::Size scaleToWidth(const platform::Image& image, double width, double height) {
    const platform::Size size = image.size();
    // A 600 by 400 image asked for width 300 gets the height 400 / 600 * 300 = 200.
    if (width > 0) return {width, size.height / size.width * width};
    if (height > 0) return {size.width / size.height * height, height};
    return {width, height};
}

std::optional<std::string> scaleBasedOn(const platform::Image& image, const std::string& rule) {
    if (rule.size() < 5) return std::nullopt;
    const double target = platform::floatValue(rule.substr(5));
    const platform::Size size =
        rule.compare(0, 5, "maxD_") == 0 ? scaleToWidth(image, target, 0) : scaleToWidth(image, 0, target);
    return redrawnPng(image, size);
}

std::optional<platform::Image> resizeImageTo(const platform::Image& image, platform::Size size) {
    auto png = redrawnPng(image, size);
    if (!png) return std::nullopt;
    // Passing the scale on keeps the size in points: 100 points at scale 2 are 200 pixels, read
    // back as 100 points.
    return platform::Image::withData(std::move(*png), image.scale());
}

bool saveImage(const platform::Image& image, const std::string& path) {
    ZVPixbuf pixbuf = ZVDecodePixbuf(image);
    if (!pixbuf) return false;
    auto png = ZVEncodePng(pixbuf.get());
    return png && platform::writeCacheFileAtomically(path, *png);
}
