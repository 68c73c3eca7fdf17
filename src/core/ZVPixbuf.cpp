/*
 * Moves pictures between three forms: encoded bytes, a gdk-pixbuf, and the 32-bit pixel buffer of
 * a platform image. Decoding and encoding go through gdk-pixbuf, while the two pixel conversions
 * copy row by row, since each side has its own row length. Failures come back as an empty result,
 * with the GError details not asked for.
 */
#include "core/ZVPixbuf.h"
#include "platform/LazyPixbuf.h"

ZVPixbuf ZVDecodePixbuf(const platform::Image& image) {
    const std::string& bytes = image.data();
    // A picture larger than the reader draws is never decoded.
    if (bytes.empty() || !platform::Image::isDrawable(image.pixelSize())) return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    ZVPixbuf pixbuf;
    const bool written =
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
    // Closing is needed even after a failed write, so that the loader lets go of its state.
    const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
    // Data cut off in the middle can pass the write and fail at the close, so both must succeed
    // before the pixels are used.
    if (written && closed) {
        // The loader owns the pixbuf it hands out; the extra reference keeps it alive after the
        // loader is released below.
        if (GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader)) pixbuf.reset(GDK_PIXBUF(g_object_ref(decoded)));
    }
    g_object_unref(loader);
    return pixbuf;
}

std::optional<std::string> ZVEncodePng(GdkPixbuf* pixbuf) {
    gchar* buffer = nullptr;
    gsize length = 0;
    if (!gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "png", nullptr, nullptr)) return std::nullopt;
    std::string png(buffer, length);
    g_free(buffer);
    return png;
}

std::optional<platform::Image> ZVPixelImage(GdkPixbuf* pixbuf, double scale) {
    if (!pixbuf || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB)
        return std::nullopt;
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* source = gdk_pixbuf_read_pixels(pixbuf);
    if (width <= 0 || height <= 0 || channels < 3 || !source) return std::nullopt;
    platform::Image::Pixels pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.stride = width * 4;
    pixels.bytes.resize(size_t(pixels.stride) * size_t(height));
    for (int y = 0; y < height; ++y) {
        // Rows may end in padding, so the step is rowstride and not width * channels: 3 RGB pixels
        // take 9 bytes, but the row may occupy 12.
        const guchar* row = source + size_t(y) * size_t(rowstride);
        auto* out = reinterpret_cast<uint32_t*>(pixels.bytes.data() + size_t(y) * size_t(pixels.stride));
        for (int x = 0; x < width; ++x) {
            const guchar* p = row + size_t(x) * size_t(channels);
            uint32_t r = p[0], g = p[1], b = p[2];
            if (alpha) {
                const uint32_t a = p[3];
                // Blends the colour onto white by its alpha, rounding down: r = 200 with a = 128
                // gives (25600 + 32385) / 255 = 227. Alpha 0 gives 255, and alpha 255 leaves the
                // colour as it was.
                r = (r * a + 255 * (255 - a)) / 255;
                g = (g * a + 255 * (255 - a)) / 255;
                b = (b * a + 255 * (255 - a)) / 255;
            }
            // Packed as 0xffRRGGBB, so 0x12, 0x34, 0x56 become 0xff123456; ZVPixbufFromPixels
            // takes the same layout apart and ignores the top byte.
            out[x] = 0xff000000u | (r << 16) | (g << 8) | b;
        }
    }
    return platform::Image::withPixels(std::move(pixels), scale);
}

ZVPixbuf ZVPixbufFromPixels(const platform::Image& image) {
    const auto& pixels = image.pixels();
    if (!pixels) return nullptr;
    // Without alpha each target pixel is 3 bytes, which the x * 3 offsets below rely on.
    ZVPixbuf pixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, false, 8, pixels->width, pixels->height));
    if (!pixbuf) return nullptr;
    const int rowstride = gdk_pixbuf_get_rowstride(pixbuf.get());
    guchar* target = gdk_pixbuf_get_pixels(pixbuf.get());
    for (int y = 0; y < pixels->height; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(pixels->bytes.data() + size_t(y) * size_t(pixels->stride));
        guchar* row = target + size_t(y) * size_t(rowstride);
        for (int x = 0; x < pixels->width; ++x) {
            row[x * 3] = guchar((in[x] >> 16) & 0xff);
            row[x * 3 + 1] = guchar((in[x] >> 8) & 0xff);
            row[x * 3 + 2] = guchar(in[x] & 0xff);
        }
    }
    return pixbuf;
}
