#pragma once
// A pointer of the X server driven by the window tests: real motion and button events through the
// XTEST extension (xvfb-run has it), so that clicks and drags reach GTK, the view tree and the web
// views as a person's would.
//
// Include it last: Xlib defines names (None, Bool, …) that other headers use.

#include <gtk/gtk.h>

#include <dlfcn.h>

#include "platform/ui/Geometry.h"
#include "view_support.h"

#include <gdk/x11/gdkx.h>

namespace viewtest {

// The few calls of Xlib and its XTEST extension the test needs, found at run time.
class FakePointer {
public:
    FakePointer() {
        x11_ = dlopen("libX11.so.6", RTLD_NOW);
        xtst_ = dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11_ || !xtst_) return;
        translate_ = reinterpret_cast<Translate>(dlsym(x11_, "XTranslateCoordinates"));
        flush_ = reinterpret_cast<Flush>(dlsym(x11_, "XFlush"));
        root_ = reinterpret_cast<Root>(dlsym(x11_, "XDefaultRootWindow"));
        motion_ = reinterpret_cast<Motion>(dlsym(xtst_, "XTestFakeMotionEvent"));
        button_ = reinterpret_cast<Button>(dlsym(xtst_, "XTestFakeButtonEvent"));
    }
    ~FakePointer() {
        if (xtst_) dlclose(xtst_);
        if (x11_) dlclose(x11_);
    }
    bool usable() const { return translate_ && flush_ && root_ && motion_ && button_ && GDK_IS_X11_DISPLAY(gdk_display_get_default()); }

    // Where `p` of `widget` lies on the screen.
    bool screenPoint(GtkWidget* widget, platform::Point p, int& x, int& y) {
        GtkNative* native = gtk_widget_get_native(widget);
        graphene_point_t in = GRAPHENE_POINT_INIT(float(p.x), float(p.y)), out;
        if (!native || !gtk_widget_compute_point(widget, GTK_WIDGET(native), &in, &out)) return false;
        double sx = 0, sy = 0;
        gtk_native_get_surface_transform(native, &sx, &sy);
        void* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
        unsigned long child = 0;
        return translate_(display, gdk_x11_surface_get_xid(gtk_native_get_surface(native)), root_(display),
                          int(out.x + sx), int(out.y + sy), &x, &y, &child) != 0;
    }
    void moveTo(int x, int y) { send([&](void* d) { motion_(d, -1, x, y, 0); }); }
    void press(bool down) { send([&](void* d) { button_(d, 1, down, 0); }); }

private:
    template <typename F>
    void send(F f) {
        void* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
        f(display);
        flush_(display);
        viewtest::spinFor(0.05);
    }
    using Translate = int (*)(void*, unsigned long, unsigned long, int, int, int*, int*, unsigned long*);
    using Flush = int (*)(void*);
    using Root = unsigned long (*)(void*);
    using Motion = int (*)(void*, int, int, int, unsigned long);
    using Button = int (*)(void*, unsigned, int, unsigned long);
    void* x11_ = nullptr;
    void* xtst_ = nullptr;
    Translate translate_ = nullptr;
    Flush flush_ = nullptr;
    Root root_ = nullptr;
    Motion motion_ = nullptr;
    Button button_ = nullptr;
};

}  // namespace viewtest
