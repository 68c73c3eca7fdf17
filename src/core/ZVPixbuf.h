#pragma once
// The bitmap side of images for the core's image code (scaling, view snapshots): decoding an
// image's bytes into a gdk-pixbuf and encoding one as PNG.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Image.h"

struct ZVPixbufUnref {
    void operator()(GdkPixbuf* pixbuf) const { g_object_unref(pixbuf); }
};
using ZVPixbuf = std::unique_ptr<GdkPixbuf, ZVPixbufUnref>;

// The decoded pixels of the image's bytes (PNG, JPEG, GIF); nullptr when they do not decode.
ZVPixbuf ZVDecodePixbuf(const platform::Image& image);

// The pixels as PNG data; nothing when encoding fails.
std::optional<std::string> ZVEncodePng(GdkPixbuf* pixbuf);

// The pixels as a pixel image of the given scale (opaque: any alpha is dropped onto white).
std::optional<platform::Image> ZVPixelImage(GdkPixbuf* pixbuf, double scale);

// A pixel image's pixels as an RGB pixbuf without alpha; nullptr for an image of encoded bytes.
ZVPixbuf ZVPixbufFromPixels(const platform::Image& image);
