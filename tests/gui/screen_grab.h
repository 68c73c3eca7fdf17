#pragma once
// What the X server shows of a window: its pixels read back from the server (Xlib, found at run
// time), so that a test sees the frames the window put on screen rather than a drawing of its
// widgets made for the test. Needs an X server with 24-bit colour (xvfb-run's).

#include <gtk/gtk.h>

#include <dlfcn.h>

#include <optional>
#include <string>

#include "GObjectPtr.h"
#include "platform/ui/Geometry.h"
#include "view_support.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#include <gdk/x11/gdkx.h>

namespace viewtest {

class ScreenGrab {
public:
    ScreenGrab() {
        x11_ = dlopen("libX11.so.6", RTLD_NOW);
        if (!x11_) return;
        getImage_ = reinterpret_cast<GetImage>(dlsym(x11_, "XGetImage"));
        sync_ = reinterpret_cast<Sync>(dlsym(x11_, "XSync"));
    }
    ~ScreenGrab() {
        if (x11_) dlclose(x11_);
    }
    ScreenGrab(const ScreenGrab&) = delete;
    ScreenGrab& operator=(const ScreenGrab&) = delete;

    bool usable() const { return getImage_ && sync_ && GDK_IS_X11_DISPLAY(gdk_display_get_default()); }

    // The whole window that holds `widget`, as the X server has it now (after every request the
    // window's connection sent before).
    std::optional<Picture> window(GtkWidget* widget) {
        GtkNative* native = widget ? gtk_widget_get_native(widget) : nullptr;
        GdkSurface* surface = native ? gtk_native_get_surface(native) : nullptr;
        if (!usable() || !surface || !gtk_widget_get_mapped(widget)) return std::nullopt;
        Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
        const int width = gdk_surface_get_width(surface), height = gdk_surface_get_height(surface);
        if (width <= 0 || height <= 0) return std::nullopt;
        sync_(display, 0);
        XImage* image = getImage_(display, gdk_x11_surface_get_xid(surface), 0, 0, unsigned(width), unsigned(height),
                                  AllPlanes, ZPixmap);
        if (!image) return std::nullopt;
        std::optional<Picture> picture;
        // 24-bit colour in 32-bit pixels, blue first: the layout of Xvfb and of desktops.
        if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst) {
            picture.emplace();
            picture->width = width;
            picture->height = height;
            picture->bgra.resize(size_t(width) * size_t(height) * 4);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const auto* from = reinterpret_cast<const unsigned char*>(image->data) +
                                       size_t(y) * size_t(image->bytes_per_line) + size_t(x) * 4;
                    unsigned char* to = &picture->bgra[(size_t(y) * size_t(width) + size_t(x)) * 4];
                    to[0] = from[0], to[1] = from[1], to[2] = from[2], to[3] = 0xff;
                }
        }
        image->f.destroy_image(image);
        return picture;
    }

    // Where `p` (in `widget`'s coordinates) lies in the pictures of its window.
    static std::optional<platform::Point> inWindow(GtkWidget* widget, platform::Point p) {
        GtkNative* native = widget ? gtk_widget_get_native(widget) : nullptr;
        graphene_point_t in = GRAPHENE_POINT_INIT(float(p.x), float(p.y)), out;
        if (!native || !gtk_widget_compute_point(widget, GTK_WIDGET(native), &in, &out)) return std::nullopt;
        double sx = 0, sy = 0;
        gtk_native_get_surface_transform(native, &sx, &sy);
        return platform::Point{out.x + sx, out.y + sy};
    }

    // Writes `picture` to `path` as PNG, for a person to look at.
    static bool save(const Picture& picture, const std::string& path) {
        GBytes* bytes = g_bytes_new(picture.bgra.data(), picture.bgra.size());
        auto texture = gui::GObjectPtr<GdkTexture>::adopt(
            gdk_memory_texture_new(picture.width, picture.height, GDK_MEMORY_B8G8R8A8, bytes, size_t(picture.width) * 4));
        g_bytes_unref(bytes);
        return gdk_texture_save_to_png(texture.get(), path.c_str());
    }

private:
    using GetImage = XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int);
    using Sync = int (*)(Display*, int);
    void* x11_ = nullptr;
    GetImage getImage_ = nullptr;
    Sync sync_ = nullptr;
};

}  // namespace viewtest
