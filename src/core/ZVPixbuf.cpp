#include "core/ZVPixbuf.h"

ZVPixbuf ZVDecodePixbuf(const platform::Image& image) {
    const std::string& bytes = image.data();
    if (bytes.empty()) return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    ZVPixbuf pixbuf;
    const bool written =
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
    // Closing is needed even after a failed write, so that the loader lets go of its state.
    const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
    if (written && closed) {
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
