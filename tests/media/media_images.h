#pragma once
// Pictures for the media tests, made on the spot.

#include <string>

#include "core/ZVPixbuf.h"
#include "platform/ui/Image.h"

namespace mediatest {

// A PNG of that size, one colour.
inline std::string pngOfSize(int width, int height, guint32 rgba = 0x3366ccff) {
    ZVPixbuf pixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, false, 8, width, height));
    gdk_pixbuf_fill(pixbuf.get(), rgba);
    return ZVEncodePng(pixbuf.get()).value_or("");
}

// The first bytes of a PNG announcing that size, without the picture: what a server sends before
// the pixels of a picture too large to decode.
inline std::string pngHeaderOfSize(unsigned width, unsigned height) {
    std::string bytes("\x89PNG\r\n\x1a\n", 8);
    bytes += std::string("\0\0\0\x0d", 4) + "IHDR";
    for (unsigned v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) bytes += char((v >> shift) & 0xff);
    bytes += std::string("\x08\x02\0\0\0", 5);
    bytes += std::string(4, '\0');  // checksum
    bytes += std::string(1024, 'x');
    return bytes;
}

inline const platform::Image& defaultImage() {
    static const platform::Image image = *platform::Image::withData(pngOfSize(4, 4, 0x000000ff));
    return image;
}

}  // namespace mediatest
