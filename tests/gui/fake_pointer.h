#pragma once
// A pointer and a keyboard driven through the X server (Xlib's XTEST extension, found at run
// time), so that the window gets the same events a person's mouse and keys make. Needs Xvfb with XTEST (xvfb-run has it).

#include <gtk/gtk.h>

#include <dlfcn.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Geometry.h"
#include "view_support.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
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
        key_ = reinterpret_cast<Key>(dlsym(xtst_, "XTestFakeKeyEvent"));
        keysym_ = reinterpret_cast<StringToKeysym>(dlsym(x11_, "XStringToKeysym"));
        keycode_ = reinterpret_cast<KeysymToKeycode>(dlsym(x11_, "XKeysymToKeycode"));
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
    // Each event is followed by `settle` seconds of the window's loop.
    void moveTo(int x, int y, double settle = 0.05) {
        send([&](void* d) { motion_(d, -1, x, y, 0); }, settle);
        at_ = {x, y};
    }
    void press(bool down, double settle = 0.05) { send([&](void* d) { button_(d, 1, down, 0); }, settle); }
    // Types lower-case letters, digits and blanks on the keyboard ("\n" is the Return key) into
    // the widget that has the focus; false when a key has no code on this server.
    bool type(const std::string& text, double settle = 0.05) {
        if (!key_ || !keysym_ || !keycode_) return false;
        for (const char c : text) {
            const std::string name = c == '\n' ? "Return" : c == ' ' ? "space" : std::string(1, c);
            void* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
            const unsigned code = keycode_(display, keysym_(name.c_str()));
            if (code == 0) return false;
            // Pressed and let go in one go, as `key` does: the server repeats a key held past its
            // autorepeat delay, which a busy machine's loop turn between the two can reach.
            send([&](void* d) {
                key_(d, code, 1, 0);
                key_(d, code, 0, 0);
            }, settle);
        }
        return true;
    }

    // Presses and lets go the key named `name` (an X key name: "Escape", "Left", "BackSpace",
    // "Next" …) with the keys of `modifiers` ("Alt_L" …) held; false when a key has no code on
    // this server.
    bool key(const std::string& name, const std::vector<std::string>& modifiers = {}, double settle = 0.05) {
        if (!key_ || !keysym_ || !keycode_) return false;
        void* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
        std::vector<unsigned> held;
        for (const auto& modifier : modifiers) held.push_back(keycode_(display, keysym_(modifier.c_str())));
        const unsigned code = keycode_(display, keysym_(name.c_str()));
        if (code == 0 || std::find(held.begin(), held.end(), 0u) != held.end()) return false;
        // Without a window manager the X server gives a key to the window under the pointer, and
        // one pressed a while after the pointer last moved can reach none: the pointer stirs first.
        if (at_) {
            const auto [x, y] = *at_;
            moveTo(x + 1, y, 0.01);
            moveTo(x, y, 0.01);
        }
        // Pressed and let go in one go: a busy machine may turn the loop for longer than the
        // server's autorepeat delay between the two, and the server then repeats the key.
        send([&](void* d) {
            for (unsigned m : held) key_(d, m, 1, 0);
            key_(d, code, 1, 0);
            key_(d, code, 0, 0);
            for (auto m = held.rbegin(); m != held.rend(); ++m) key_(d, *m, 0, 0);
        }, settle);
        return true;
    }

private:
    template <typename F>
    void send(F f, double settle) {
        void* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
        f(display);
        flush_(display);
        viewtest::spinFor(settle);
    }
    std::optional<std::pair<int, int>> at_;
    using Translate = int (*)(void*, unsigned long, unsigned long, int, int, int*, int*, unsigned long*);
    using Flush = int (*)(void*);
    using Root = unsigned long (*)(void*);
    using Motion = int (*)(void*, int, int, int, unsigned long);
    using Button = int (*)(void*, unsigned, int, unsigned long);
    using Key = int (*)(void*, unsigned, int, unsigned long);
    using StringToKeysym = unsigned long (*)(const char*);
    using KeysymToKeycode = unsigned char (*)(void*, unsigned long);
    void* x11_ = nullptr;
    void* xtst_ = nullptr;
    Translate translate_ = nullptr;
    Flush flush_ = nullptr;
    Root root_ = nullptr;
    Motion motion_ = nullptr;
    Button button_ = nullptr;
    Key key_ = nullptr;
    StringToKeysym keysym_ = nullptr;
    KeysymToKeycode keycode_ = nullptr;
};

}  // namespace viewtest

// Xlib's plain-word macros stop here: in a unity build the next source's headers use these
// words as names of their own (enumerators such as None or Success).
#undef None
#undef Bool
#undef Status
#undef Success
#undef True
#undef False
#undef Always
#undef Above
#undef Below
#undef Opposite
#undef Complex
#undef Convex
#undef Unsorted
#undef Expose
#undef KeyPress
#undef KeyRelease
#undef ButtonPress
#undef ButtonRelease
#undef FocusIn
#undef FocusOut
#undef CurrentTime
#undef DestroyAll
