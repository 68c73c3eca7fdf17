#pragma once
// Common ground of the window tests: the display, pictures of what a window shows, small images
// and a fresh application.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "GObjectPtr.h"
#include "GtkWindowHost.h"
#include "web_support.h"
#include "platform/MainLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace viewtest {

// The display is opened once for all window tests.
using webtest::displayReady;

inline bool spinUntil(const std::function<bool()>& condition, double seconds = 5) {
    return platform::MainLoop::main().runUntil(condition, seconds);
}

// Waits until the host's window shows the screen on top (platform::Window::showsTopScreen): a
// press or a key that comes before waits for it, and the wheel reaches nothing, as the person
// still sees what was shown before.
inline bool untilShown(gui::GtkWindowHost& host, double seconds = 10) {
    return platform::MainLoop::main().runUntil([&] { host.sync(); return host.window().showsTopScreen(); }, seconds);
}

// Spins the loop for `seconds` whatever happens.
inline void spinFor(double seconds) {
    platform::MainLoop::main().runUntil([] { return false; }, seconds);
}

// A picture read back from a PNG file.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> bgra;  // cairo's layout on little-endian machines

    static std::optional<Picture> load(const std::string& path) {
        GError* error = nullptr;
        auto texture = gui::GObjectPtr<GdkTexture>::adopt(gdk_texture_new_from_filename(path.c_str(), &error));
        if (error) g_error_free(error);
        if (!texture) return std::nullopt;
        return of(texture.get());
    }
    static Picture of(GdkTexture* texture) {
        Picture picture;
        picture.width = gdk_texture_get_width(texture);
        picture.height = gdk_texture_get_height(texture);
        picture.bgra.resize(static_cast<size_t>(picture.width) * picture.height * 4);
        gdk_texture_download(texture, picture.bgra.data(), static_cast<gsize>(picture.width) * 4);
        return picture;
    }
    // 0xRRGGBB; 0xFF000000 outside the picture.
    unsigned at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0xFF000000u;
        const unsigned char* p = &bgra[(static_cast<size_t>(y) * width + x) * 4];
        return (unsigned(p[2]) << 16) | (unsigned(p[1]) << 8) | unsigned(p[0]);
    }
    // How many pixels of the rectangle are within `tolerance` (per channel) of `rgb`.
    int count(const platform::Rect& r, unsigned rgb, int tolerance = 40) const {
        int n = 0;
        for (int y = int(r.origin.y); y < int(r.origin.y + r.size.height); ++y) {
            for (int x = int(r.origin.x); x < int(r.origin.x + r.size.width); ++x) {
                const unsigned c = at(x, y);
                bool near = c != 0xFF000000u;
                for (int shift = 0; shift <= 16 && near; shift += 8) {
                    near = std::abs(int((c >> shift) & 0xff) - int((rgb >> shift) & 0xff)) <= tolerance;
                }
                n += near;
            }
        }
        return n;
    }
};

// A PNG of one colour (`scale` 2 for a "@2x" image: half as many points as pixels).
inline platform::Image solidImage(int width, int height, unsigned rgb, double scale = 1.0) {
    std::vector<guchar> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = guchar(rgb >> 16);
        pixels[i + 1] = guchar(rgb >> 8);
        pixels[i + 2] = guchar(rgb);
        pixels[i + 3] = 255;
    }
    GBytes* bytes = g_bytes_new(pixels.data(), pixels.size());
    auto texture = gui::GObjectPtr<GdkTexture>::adopt(
        gdk_memory_texture_new(width, height, GDK_MEMORY_R8G8B8A8, bytes, static_cast<gsize>(width) * 4));
    g_bytes_unref(bytes);
    GBytes* png = gdk_texture_save_to_png_bytes(texture.get());
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(png, &size));
    auto image = platform::Image::withData(std::string(data, size), scale);
    g_bytes_unref(png);
    return *image;
}

// A fresh application and no alerts left from another test; the real GLib loop stays.
struct WindowTest : ::testing::Test {
    WindowTest() {
        platform::Application::resetForTesting();
        platform::AlertView::resetForTesting();
        platform::Animations::setEnabled(true);
    }
    ~WindowTest() override { platform::AlertView::resetForTesting(); }
    std::string picturePath(const std::string& name) const { return webtest::outputPath(name + ".png"); }
};

// A window on the display with a plain white root screen and no status bar; `add` puts views on
// the root, `picture` saves what the window shows under `picturePrefix` and reads it back.
struct HostedWindowTest : WindowTest {
    HostedWindowTest(std::string title, std::string picturePrefix,
                     const platform::Rect& frame = platform::Rect(0, 0, 320, 240))
        : window(std::make_shared<platform::Window>(frame)), title_(std::move(title)), prefix_(std::move(picturePrefix)) {}

    void SetUp() override {
        if (!displayReady()) FAIL() << "no display: run under xvfb-run (xvfb-run -a test_gui)";
        platform::Application::shared().setStatusBarHidden(true);
        root->view().setBackgroundColor(platform::Color::whiteColor());
        window->setRootViewController(root);
        host = std::make_unique<gui::GtkWindowHost>(window, title_);
        host->show();
    }
    template <typename V>
    std::shared_ptr<V> add(std::shared_ptr<V> view) {
        root->view().addSubview(view);
        return view;
    }
    Picture picture(const std::string& name) {
        const std::string path = picturePath(prefix_ + name);
        auto error = host->saveScreenshot(path);
        EXPECT_FALSE(error) << (error ? error->localizedDescription() : "");
        auto picture = Picture::load(path);
        EXPECT_TRUE(picture);
        return picture.value_or(Picture{});
    }

    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::ViewController> root = std::make_shared<platform::ViewController>();
    std::unique_ptr<gui::GtkWindowHost> host;

private:
    std::string title_;
    std::string prefix_;
};

}  // namespace viewtest
