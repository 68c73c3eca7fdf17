// Every call into the PDF library lives here, and so does the one translation of its errors.

#include "pdfreader/PopplerBackend.h"

#include "platform/LazyDrawing.h"
#include <poppler.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "pdfreader/PixelBufferPool.h"
#include "platform/LazyLibrary.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Url.h"

namespace poppler_backend {

namespace {

// The library is opened at the first document, so that runs which show no PDF do not load it.
#define ZV_POPPLER_CALLS(X) \
    X(poppler_action_free) \
    X(poppler_dest_free) \
    X(poppler_document_find_dest) \
    X(poppler_document_get_n_pages) \
    X(poppler_document_get_page) \
    X(poppler_document_new_from_file) \
    X(poppler_error_quark) \
    X(poppler_index_iter_free) \
    X(poppler_index_iter_get_action) \
    X(poppler_index_iter_get_child) \
    X(poppler_index_iter_is_open) \
    X(poppler_index_iter_new) \
    X(poppler_index_iter_next) \
    X(poppler_page_free_link_mapping) \
    X(poppler_page_get_link_mapping) \
    X(poppler_page_get_size) \
    X(poppler_page_render)
ZV_LAZY_TABLE(PopplerCalls, ZV_POPPLER_CALLS)

const PopplerCalls* popplerCalls() { return platform::lazyTable<PopplerCalls>(ZV_POPPLER_SONAME, "PDF documents"); }
// The calls, once a document is open (which needed them).
const PopplerCalls& pdf() { return *popplerCalls(); }

// An outline is outside input: its depth and length are bounded.
constexpr int kMaxOutlineDepth = 32;
constexpr size_t kMaxOutlineEntries = 10000;
// A rendered region is bounded too (a 16× zoom of a large page asks for one tile at a time).
constexpr double kMaxRenderPixels = 64.0 * 1024 * 1024;

// The library shares state between its documents (its font engine and the font library under it
// above all), so two documents drawn on two threads at once corrupt memory. Every call into it
// holds this one lock: page views, thumbnails and records each have their own handle, and still
// draw one at a time.
//
// Waiting callers go in order of urgency: the main thread first (it asks for a page's size and
// links when a page view is made, and a page turn waits for it), then drawings of the page on
// screen (PDFUrgentDrawing), then the rest (thumbnails). Held again by its holder, it nests.
class LibraryMutex {
public:
    void lock() {
        const std::thread::id me = std::this_thread::get_id();
        std::unique_lock<std::mutex> guard(mutex_);
        if (depth_ > 0 && owner_ == me) {
            ++depth_;
            return;
        }
        const auto loop = platform::MainLoop::mainShared();
        const int level = loop && loop->isMainThread() ? 2 : PDFUrgentDrawing::active() ? 1 : 0;
        ++waiting_[level];
        free_.wait(guard, [&] {
            if (depth_ > 0) return false;
            for (int above = level + 1; above < kLevels; ++above)
                if (waiting_[above] > 0) return false;
            return true;
        });
        --waiting_[level];
        owner_ = me;
        depth_ = 1;
    }
    void unlock() {
        std::unique_lock<std::mutex> guard(mutex_);
        if (--depth_ > 0) return;
        owner_ = {};
        guard.unlock();
        free_.notify_all();
    }

private:
    static constexpr int kLevels = 3;
    std::mutex mutex_;
    std::condition_variable free_;
    std::thread::id owner_;
    int depth_ = 0;
    int waiting_[kLevels] = {0, 0, 0};
};

LibraryMutex& libraryMutex() {
    static LibraryMutex mutex;
    return mutex;
}
using LibraryLock = std::lock_guard<LibraryMutex>;

template <typename T>
struct GObjectUnref {
    void operator()(T* object) const {
        if (!object) return;
        LibraryLock lock(libraryMutex());
        g_object_unref(object);
    }
};
template <typename T>
using GObjectOwner = std::unique_ptr<T, GObjectUnref<T>>;

struct ActionFree {
    void operator()(PopplerAction* action) const { pdf().poppler_action_free(action); }
};
struct DestFree {
    void operator()(PopplerDest* dest) const { pdf().poppler_dest_free(dest); }
};
struct IndexIterFree {
    void operator()(PopplerIndexIter* iter) const { pdf().poppler_index_iter_free(iter); }
};
struct SurfaceDestroy {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoDestroy {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

platform::Error makeError(long code, const std::string& description, const std::string& path,
                          const std::string& detail = "") {
    platform::Json info = {{"NSLocalizedDescription", description}, {"path", path}};
    if (!detail.empty()) info["reason"] = detail;
    return platform::Error(kReaderPDFErrorDomain, code, std::move(info));
}

// The library's error as ours. Takes and frees the GError.
platform::Error convertError(GError* error, const std::string& path) {
    const std::string detail = error && error->message ? error->message : "";
    long code = ReaderPDFErrorDamaged;
    std::string description = "The PDF document is damaged.";
    if (error && error->domain == pdf().poppler_error_quark() && error->code == POPPLER_ERROR_ENCRYPTED) {
        code = ReaderPDFErrorLocked;
        description = "The PDF document is locked by a password.";
    } else if (error && error->domain == G_FILE_ERROR) {
        code = ReaderPDFErrorUnreadable;
        description = "The file cannot be read.";
    }
    if (error) g_error_free(error);
    return makeError(code, description, path, detail);
}

class PopplerPDFDocument : public PDFDocument {
public:
    PopplerPDFDocument(PopplerDocument* document, std::string path) : document_(document), path_(std::move(path)) {
        LibraryLock lock(libraryMutex());
        pageCount_ = std::max(0, pdf().poppler_document_get_n_pages(document));
    }

    int pageCount() const override { return pageCount_; }

    platform::Size pageSize(int page) const override {
        LibraryLock lock(libraryMutex());
        auto handle = takePage(page);
        if (!handle) return {};
        double width = 0, height = 0;
        pdf().poppler_page_get_size(handle, &width, &height);
        return {width, height};
    }

    std::optional<platform::Image> renderPage(int page, const platform::Rect& region, double scale,
                                              std::optional<platform::Size> pixelSize,
                                              const std::atomic<bool>* cancel,
                                              platform::Error* error) const override {
        auto fail = [&](long code, const std::string& why) -> std::optional<platform::Image> {
            if (error) *error = makeError(code, why, path_);
            return std::nullopt;
        };
        const platform::Rect area = region.standardized();
        if (area.isEmpty() || !(scale > 0) || !std::isfinite(scale)) return fail(ReaderPDFErrorRender, "Nothing to draw.");
        int width = 0, height = 0;
        if (pixelSize) {
            width = int(pixelSize->width);
            height = int(pixelSize->height);
        } else {
            width = std::max(1, int(std::lround(area.width() * scale)));
            height = std::max(1, int(std::lround(area.height() * scale)));
        }
        if (width <= 0 || height <= 0 || double(width) * double(height) > kMaxRenderPixels)
            return fail(ReaderPDFErrorRender, "The region is too large to draw.");
        if (cancel && cancel->load()) return fail(ReaderPDFErrorRender, "Drawing was cancelled.");

        // The library draws straight into the image's own pixels, which start white (filled before
        // the library is taken): a page is megabytes, and a copy of it, with the first touches of
        // new memory, costs more than drawing a page of text. The bytes are those of a tile let go
        // when there is one (they come back when the image or this drawing lets them go).
        const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
        if (stride <= 0) return fail(ReaderPDFErrorRender, "The region is too large to draw.");
        std::shared_ptr<platform::Image::Pixels> pixels = PixelBufferPool::shared()->pixels(width, height, stride, 0xff);

        LibraryLock lock(libraryMutex());
        auto handle = takePage(page, true);
        if (!handle) return fail(ReaderPDFErrorNoPage, "The document has no such page.");

        std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(cairo_image_surface_create_for_data(
            pixels->bytes.data(), CAIRO_FORMAT_RGB24, width, height, stride));
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
            return fail(ReaderPDFErrorRender, "No memory to draw the page.");
        {
            std::unique_ptr<cairo_t, CairoDestroy> cr(cairo_create(surface.get()));
            double fit = scale;
            double dx = 0, dy = 0;
            if (pixelSize) {
                fit = std::min(width / area.width(), height / area.height());
                dx = (width - area.width() * fit) / 2;
                dy = (height - area.height() * fit) / 2;
            }
            cairo_translate(cr.get(), dx, dy);
            cairo_scale(cr.get(), fit, fit);
            cairo_translate(cr.get(), -area.minX(), -area.minY());
            cairo_rectangle(cr.get(), area.minX(), area.minY(), area.width(), area.height());
            cairo_clip(cr.get());
            pdf().poppler_page_render(handle, cr.get());
            if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return fail(ReaderPDFErrorRender, "The page cannot be drawn.");
        }
        cairo_surface_finish(surface.get());
        surface.reset();
        if (cancel && cancel->load()) return fail(ReaderPDFErrorRender, "Drawing was cancelled.");

        // RGB24 leaves the top byte undefined; the pixel form promises opaque words. Eight at a
        // time, which the compiler makes a few vector operations (a page is most of a million).
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(pixels->bytes.data() + size_t(y) * size_t(stride));
            int x = 0;
            for (; x + 8 <= width; x += 8) {
                row[x] |= 0xff000000u, row[x + 1] |= 0xff000000u, row[x + 2] |= 0xff000000u, row[x + 3] |= 0xff000000u;
                row[x + 4] |= 0xff000000u, row[x + 5] |= 0xff000000u, row[x + 6] |= 0xff000000u, row[x + 7] |= 0xff000000u;
            }
            for (; x < width; ++x) row[x] |= 0xff000000u;
        }
        return platform::Image::withPixels(std::shared_ptr<const platform::Image::Pixels>(std::move(pixels)), scale);
    }

    std::vector<PDFLink> links(int page) const override {
        LibraryLock lock(libraryMutex());
        std::vector<PDFLink> result;
        auto handle = takePage(page);
        if (!handle) return result;
        double width = 0, height = 0;
        pdf().poppler_page_get_size(handle, &width, &height);
        GList* mapping = pdf().poppler_page_get_link_mapping(handle);
        // The library lists the page's links last annotation first, the order in which taps test them.
        for (GList* item = mapping; item; item = item->next) {
            const auto* link = static_cast<PopplerLinkMapping*>(item->data);
            if (!link) continue;
            PDFLink entry;
            // Areas come in the shown page's space with y upwards; ours run downwards.
            const double x0 = std::min(link->area.x1, link->area.x2), x1 = std::max(link->area.x1, link->area.x2);
            const double y0 = std::min(link->area.y1, link->area.y2), y1 = std::max(link->area.y1, link->area.y2);
            entry.rect = platform::Rect(std::trunc(x0), std::trunc(height - y1), std::trunc(x1 - x0),
                                        std::trunc(y1 - y0));
            resolveAction(link->action, entry.kind, entry.page, entry.url);
            result.push_back(std::move(entry));
        }
        pdf().poppler_page_free_link_mapping(mapping);
        return result;
    }

    std::vector<PDFOutlineEntry> outline() const override {
        LibraryLock lock(libraryMutex());
        std::vector<PDFOutlineEntry> entries;
        std::unique_ptr<PopplerIndexIter, IndexIterFree> iter(pdf().poppler_index_iter_new(document_.get()));
        if (iter) readOutline(iter.get(), 0, entries);
        return entries;
    }

private:
    struct PageUnref {
        void operator()(PopplerPage* page) const {
            if (!page) return;
            LibraryLock lock(libraryMutex());
            g_object_unref(page);
        }
    };
    using PageHandle = std::unique_ptr<PopplerPage, PageUnref>;

    // The page, from the pages asked for lately when it is one of them; null for no such page.
    // Valid while the library lock is held. The page view, its neighbours' views and the
    // thumbnails draw the same few pages in turn, and the library reads a page's text (which it
    // keeps for a selection) at the first drawing of each page object only. Pages beyond those
    // kept are let go by drawings (`trim`), on their workers: letting go of a page frees its text,
    // which costs about as much as reading it, and the main thread asks only for sizes and links.
    PopplerPage* takePage(int page, bool trim = false) const {
        if (page < 1 || page > pageCount_) return nullptr;
        auto found = std::find_if(recentPages_.begin(), recentPages_.end(),
                                  [page](const auto& entry) { return entry.first == page; });
        if (found == recentPages_.end()) {
            PageHandle handle(pdf().poppler_document_get_page(document_.get(), page - 1));
            if (!handle) return nullptr;
            recentPages_.emplace_back(page, std::move(handle));
            found = std::prev(recentPages_.end());
        }
        std::rotate(recentPages_.begin(), found, std::next(found));
        const size_t keep = trim ? kRecentPages : 2 * kRecentPages;
        while (recentPages_.size() > keep) recentPages_.pop_back();
        return recentPages_.front().second.get();
    }

    void resolveAction(PopplerAction* action, PDFLink::Kind& kind, int& page, std::string& url) const {
        kind = PDFLink::Kind::None;
        page = 0;
        url.clear();
        if (!action) return;
        if (action->type == POPPLER_ACTION_GOTO_DEST) {
            page = pageOfDest(action->goto_dest.dest);
            if (page > 0) kind = PDFLink::Kind::Page;
        } else if (action->type == POPPLER_ACTION_URI && action->uri.uri) {
            const std::string text = action->uri.uri;
            // Characters a URL cannot hold are escaped; "%" and "#" stay as the document wrote them.
            const std::string escaped =
                platform::addingPercentEncoding(text, platform::CharacterSet::urlAllowed().adding("%#"));
            if (escaped.empty() || !platform::Url(escaped).isValid() || !platform::Url(escaped).scheme()) {
                ZVLog("%s Bad URI '%s'", "ReaderContentPage annotationLinkTarget", text.c_str());
                return;
            }
            kind = PDFLink::Kind::URL;
            url = escaped;
        }
    }

    int pageOfDest(PopplerDest* dest) const {
        if (!dest) return 0;
        if (dest->type == POPPLER_DEST_NAMED) {
            if (!dest->named_dest) return 0;
            std::unique_ptr<PopplerDest, DestFree> found(pdf().poppler_document_find_dest(document_.get(), dest->named_dest));
            if (!found || found->type == POPPLER_DEST_NAMED) return 0;
            return validPage(found->page_num);
        }
        return validPage(dest->page_num);
    }

    int validPage(int page) const { return page >= 1 && page <= pageCount_ ? page : 0; }

    void readOutline(PopplerIndexIter* iter, int level, std::vector<PDFOutlineEntry>& entries) const {
        if (level >= kMaxOutlineDepth) return;
        do {
            if (entries.size() >= kMaxOutlineEntries) return;
            std::unique_ptr<PopplerAction, ActionFree> action(pdf().poppler_index_iter_get_action(iter));
            PDFOutlineEntry entry;
            entry.level = level;
            entry.open = pdf().poppler_index_iter_is_open(iter);
            if (action && action->any.title) entry.title = action->any.title;
            resolveAction(action.get(), entry.kind, entry.page, entry.url);
            entries.push_back(std::move(entry));
            std::unique_ptr<PopplerIndexIter, IndexIterFree> child(pdf().poppler_index_iter_get_child(iter));
            if (child) readOutline(child.get(), level + 1, entries);
        } while (pdf().poppler_index_iter_next(iter));
    }

    GObjectOwner<PopplerDocument> document_;
    std::string path_;
    int pageCount_ = 0;
    // Newest first; under the library lock. Three pages are shown at a time; up to twice as many
    // between drawings.
    static constexpr size_t kRecentPages = 4;
    mutable std::vector<std::pair<int, PageHandle>> recentPages_;
};

}  // namespace

PDFDocumentRef open(const std::string& path, const std::string& password, platform::Error* error) {
    if (!popplerCalls()) {
        if (error)
            *error = makeError(ReaderPDFErrorUnreadable, "PDF documents cannot be shown: the PDF library is missing.", path,
                               ZV_POPPLER_SONAME);
        return nullptr;
    }
    GError* gerror = nullptr;
    // The library takes a file URI, which only an absolute path makes: a path relative to the
    // working folder is made absolute first.
    std::error_code absent;
    const std::string absolute = path.empty() || path[0] == '/' ? path : std::filesystem::absolute(path, absent).string();
    gchar* uri = g_filename_to_uri(absolute.c_str(), nullptr, &gerror);
    if (!uri) {
        if (error) *error = convertError(gerror, path);
        else if (gerror) g_error_free(gerror);
        return nullptr;
    }
    PopplerDocument* document = nullptr;
    {
        LibraryLock lock(libraryMutex());
        document = pdf().poppler_document_new_from_file(uri, password.c_str(), &gerror);
    }
    g_free(uri);
    if (!document) {
        platform::Error converted = convertError(gerror, path);
        if (error) *error = converted;
        return nullptr;
    }
    auto result = std::make_shared<PopplerPDFDocument>(document, path);
    if (result->pageCount() == 0) {
        if (error) *error = makeError(ReaderPDFErrorDamaged, "The PDF document is damaged.", path, "no pages");
        return nullptr;
    }
    return result;
}

}  // namespace poppler_backend
