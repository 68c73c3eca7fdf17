#pragma once
// Scaling images: the resized images the local substitution cache serves to web views.
//
// Decoding, redrawing and PNG encoding go through gdk-pixbuf (PNG, JPEG and GIF).

#include <optional>
#include <string>

#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

// The image redrawn to the size a rule asks for, as PNG data. The rule is a 5-character prefix
// and a number N (the text from the sixth character on): "maxD_N" asks for width N, any other
// prefix for height N; the other side keeps the aspect ratio. Nothing when the rule is shorter
// than that, the size comes out empty or too large, or the image cannot be decoded.
std::optional<std::string> scaleBasedOn(const platform::Image& image, const std::string& rule);

// The size for a target width (width > 0: that width, the height keeping the aspect ratio), else a
// target height (height > 0), else the arguments unchanged.
platform::Size scaleToWidth(const platform::Image& image, double width, double height);

// The image redrawn at `size` (points) at its own scale, filling the whole rectangle (no
// aspect-ratio correction) on an opaque background; nothing when it cannot be decoded or the
// size is empty or too large.
std::optional<platform::Image> resizeImageTo(const platform::Image& image, platform::Size size);

// Writes the image as PNG to `path`, atomically.
bool saveImage(const platform::Image& image, const std::string& path);

// Largest side, in pixels, a redraw may have: sizes come from page URLs, and a bitmap of a
// few gigabytes must not be made on their say-so.
inline constexpr double kMaximumRedrawPixels = 16384;
