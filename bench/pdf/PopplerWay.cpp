// The yardstick: poppler and cairo alone, no record, no thumbnails, no views. The same fitting
// scale and pixel format as the reader's pages, and the same three pages kept while paging.

#include <cairo.h>
#include <poppler.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <vector>
#include <string>

#include "Ways.h"

namespace benchpdf {

namespace {

struct SurfaceDestroy {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDestroy>;

struct Unref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};

std::unique_ptr<PopplerDocument, Unref> open(const std::string& file, std::string& why) {
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(file.c_str(), nullptr, &error);
    PopplerDocument* document = uri ? poppler_document_new_from_file(uri, nullptr, &error) : nullptr;
    g_free(uri);
    if (!document) {
        why = error && error->message ? error->message : "poppler did not open the file";
        if (error) g_error_free(error);
    }
    return std::unique_ptr<PopplerDocument, Unref>(document);
}

// Page `index` (from 0) fitted into the view, on white.
Surface draw(PopplerDocument* document, int index, ViewSize view) {
    std::unique_ptr<PopplerPage, Unref> page(poppler_document_get_page(document, index));
    if (!page) return nullptr;
    double width = 0, height = 0;
    poppler_page_get_size(page.get(), &width, &height);
    if (width <= 0 || height <= 0) return nullptr;
    const double scale = std::min(view.width / width, view.height / height);
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(1, int(std::lround(width * scale))),
                                               std::max(1, int(std::lround(height * scale)))));
    cairo_t* cr = cairo_create(surface.get());
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
    poppler_page_render(page.get(), cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    return surface;
}

// Turns through pages 1 … count as a pager does: the page and its two neighbours are kept, the
// page first, then the one after, then the one before; pages further away are let go. `draw`
// makes one page's picture (nothing when it cannot). `result` comes with startKB already read.
template <typename Picture>
Paging pageThrough(int count, const std::function<std::optional<Picture>(int)>& draw, Paging result) {
    std::map<int, Picture> shown;
    std::vector<double> times;
    for (int page = 1; page <= count; ++page) {
        const auto start = Clock::now();
        for (auto it = shown.begin(); it != shown.end();) {
            it = std::abs(it->first - page) > 1 ? shown.erase(it) : std::next(it);
        }
        for (int near : {page, page + 1, page - 1}) {
            if (near < 1 || near > count || shown.count(near)) continue;
            auto picture = draw(near);
            if (!picture) {
                result.why = "page " + std::to_string(near) + " was not drawn";
                return result;
            }
            shown.emplace(near, std::move(*picture));
        }
        times.push_back(msSince(start));
        const long now = residentKB();
        if (page == 1) result.firstKB = now;
        result.peakKB = std::max(result.peakKB, now);
        result.endKB = now;
    }
    std::sort(times.begin(), times.end());
    result.pages = count;
    result.msPerPage = times.empty() ? 0 : times[times.size() / 2];
    result.ok = count > 0;
    if (!result.ok) result.why = "the document has no pages";
    return result;
}

}  // namespace

long residentKB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

FirstPage popplerFirstPage(const std::string& file, ViewSize view) {
    FirstPage result;
    const auto start = Clock::now();
    auto document = open(file, result.why);
    if (!document) return result;
    Surface surface = draw(document.get(), 0, view);
    result.ms = msSince(start);
    if (!surface) {
        result.why = "poppler did not draw page 1";
        return result;
    }
    result.residentKB = residentKB();
    result.ok = true;
    return result;
}

Paging popplerPaging(const std::string& file, ViewSize view) {
    Paging result;
    result.startKB = residentKB();
    auto document = open(file, result.why);
    if (!document) return result;
    const int count = poppler_document_get_n_pages(document.get());
    PopplerDocument* open = document.get();
    return pageThrough<Surface>(
        count, [&](int page) -> std::optional<Surface> {
            Surface surface = draw(open, page - 1, view);
            if (!surface) return std::nullopt;
            return surface;
        },
        result);
}

}  // namespace benchpdf
