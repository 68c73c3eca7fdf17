/*
 * Draws numbered harbour pictures as PNG files in memory, on first request, and keeps them for
 * later ones. A requested name is compared with the generated name of each number; a match leads
 * to the cache and, on a miss, to the drawing routine, which takes its colours and caption from a
 * scene table. One mutex guards the cache, so it can be asked from several threads.
 */
#include "SamplePhotos.h"

#include <cairo.h>

#include <array>
#include <cstdio>
#include <map>
#include <mutex>

namespace sampleserver {

namespace {

// Collects the PNG pieces cairo hands over in the string behind closure.
cairo_status_t appendPhotoBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Colours are red, green and blue from 0 to 1, and sunX is a fraction of the picture's width. The
// table needs one scene per photo, since a missing one would be all zeros with a null label.
struct Scene {
    double sky[3];
    double sea[3];
    double land[3];
    double sunX;
    const char* label;
};

// Flat colours: the pictures stay small as PNG while being large in pixels.
const std::array<Scene, kGalleryPhotoCount> kScenes = {{
    {{0.55, 0.75, 0.95}, {0.10, 0.35, 0.60}, {0.30, 0.45, 0.25}, 0.20, "Dawn over the outer harbour"},
    {{0.95, 0.75, 0.45}, {0.20, 0.30, 0.50}, {0.35, 0.30, 0.25}, 0.70, "The ferry leaving at seven"},
    {{0.60, 0.80, 0.95}, {0.05, 0.40, 0.55}, {0.55, 0.50, 0.40}, 0.45, "Nets drying on the east quay"},
    {{0.75, 0.80, 0.85}, {0.25, 0.35, 0.45}, {0.40, 0.40, 0.40}, 0.85, "Fog on the breakwater"},
    {{0.50, 0.70, 0.95}, {0.00, 0.30, 0.65}, {0.25, 0.50, 0.30}, 0.30, "Sailing school in the bay"},
    {{0.95, 0.60, 0.40}, {0.30, 0.20, 0.40}, {0.20, 0.20, 0.25}, 0.60, "Sunset behind the lighthouse"},
    {{0.65, 0.85, 0.95}, {0.10, 0.45, 0.60}, {0.60, 0.55, 0.35}, 0.15, "Market day on the harbour front"},
    {{0.40, 0.50, 0.70}, {0.10, 0.20, 0.35}, {0.30, 0.30, 0.35}, 0.50, "Storm clouds over the pier"},
    {{0.70, 0.85, 1.00}, {0.15, 0.50, 0.70}, {0.45, 0.60, 0.30}, 0.75, "Children crabbing at low tide"},
    {{0.85, 0.90, 0.95}, {0.20, 0.40, 0.55}, {0.50, 0.45, 0.45}, 0.40, "The old customs house"},
    {{0.55, 0.65, 0.90}, {0.05, 0.25, 0.50}, {0.35, 0.40, 0.30}, 0.90, "Night lights along the marina"},
    {{0.90, 0.80, 0.60}, {0.25, 0.40, 0.50}, {0.40, 0.35, 0.30}, 0.25, "Boats hauled out for winter"},
}};

// The number counts from 1 and must not exceed kGalleryPhotoCount, as it indexes the table
// unchecked. Shapes are painted back to front, each covering what lies beneath, and their
// positions are fractions of the size, so the scene scales with it. Font sizes are fixed pixels
// and do not.
std::string drawPhoto(int number) {
    const Scene& scene = kScenes[static_cast<size_t>(number - 1)];
    const double w = kGalleryPhotoWidth, h = kGalleryPhotoHeight;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kGalleryPhotoWidth, kGalleryPhotoHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, scene.sky[0], scene.sky[1], scene.sky[2]);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 1.0, 0.92, 0.55);
    // The angle from 0 to 6.2832 is a full circle in radians. The sun spans 0.19 to 0.37 of the
    // height, clear of the land, whose highest point is at 0.42.
    cairo_arc(cr, scene.sunX * w, h * 0.28, h * 0.09, 0, 6.2832);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, scene.land[0], scene.land[1], scene.land[2]);
    cairo_move_to(cr, 0, h * 0.55);
    cairo_line_to(cr, w * 0.35, h * 0.42);
    cairo_line_to(cr, w * 0.65, h * 0.52);
    cairo_line_to(cr, w, h * 0.45);
    cairo_line_to(cr, w, h * 0.62);
    cairo_line_to(cr, 0, h * 0.62);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, scene.sea[0], scene.sea[1], scene.sea[2]);
    // The sea starts at 0.62 of the height, exactly where the land polygon ends, so no strip of
    // sky shows between them.
    cairo_rectangle(cr, 0, h * 0.62, w, h * 0.38);
    cairo_fill(cr);
    // A boat, and the photo's number large enough to read on a thumbnail.
    cairo_set_source_rgb(cr, 0.95, 0.95, 0.95);
    cairo_move_to(cr, w * 0.40, h * 0.74);
    cairo_line_to(cr, w * 0.60, h * 0.74);
    cairo_line_to(cr, w * 0.56, h * 0.80);
    cairo_line_to(cr, w * 0.44, h * 0.80);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 260);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%d", number);
    cairo_move_to(cr, w * 0.05, h * 0.95);
    cairo_show_text(cr, digits);
    cairo_set_font_size(cr, 56);
    cairo_move_to(cr, w * 0.05, h * 0.10);
    cairo_show_text(cr, scene.label);
    // The context only drops its own reference here; the surface stays valid for the PNG writer
    // until it is destroyed below.
    cairo_destroy(cr);
    std::string png;
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface, appendPhotoBytes, &png);
    cairo_surface_destroy(surface);
    return status == CAIRO_STATUS_SUCCESS ? png : std::string();
}

}  // namespace

// Pads to two digits, so 7 gives "photo-07.png" and 12 gives "photo-12.png".
std::string galleryPhotoName(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "photo-%02d.png", number);
    return name;
}

std::optional<std::string> galleryPhoto(const std::string& name) {
    // Never destroyed: the server's threads answer until the process is gone, so a picture asked
    // for while the process ends (its statics being destroyed) must still find these.
    static auto* mutex = new std::mutex;
    static auto* drawn = new std::map<int, std::string>;
    for (int number = 1; number <= kGalleryPhotoCount; ++number) {
        // Only the exact generated spelling matches: "photo-7.png" finds nothing.
        if (name != galleryPhotoName(number)) continue;
        // Held while drawing too, so simultaneous first requests for a photo draw it once.
        // Requests for other photos wait meanwhile.
        std::lock_guard lock(*mutex);
        auto found = drawn->find(number);
        // A failed drawing is stored as an empty string, so it is not tried again and later
        // requests get nullopt as well.
        if (found == drawn->end()) found = drawn->emplace(number, drawPhoto(number)).first;
        if (found->second.empty()) return std::nullopt;
        // The copy is made while the lock is still held, and the caller owns it.
        return found->second;
    }
    return std::nullopt;
}

}  // namespace sampleserver
