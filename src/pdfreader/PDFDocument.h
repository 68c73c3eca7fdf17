#pragma once
// A PDF document as the reader sees it, without any toolkit: pages with their shown size, a page
// region drawn into pixels, the page's links and the outline.
//
// Every part of the reader opens its files through CGPDFDocumentCreateUsingUrl, which hands the
// page views, thumbnail jobs and records of one file the same handle while any of them holds it.
// Calls on a handle are serialised inside it (the library draws one page at a time anyway), so
// the threads that share it are safe.
//
// Coordinates are those of the shown page: points, origin at the top-left corner, y downwards,
// after the page's own rotation; the size is that of the crop box clipped to the media box.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

// Why a file does not open.
inline const std::string kReaderPDFErrorDomain = "ReaderPDFErrorDomain";
enum ReaderPDFErrorCode : long {
    ReaderPDFErrorNotPDF = 1,      // no "%PDF" near the start: a text file, an HTML page, an image
    ReaderPDFErrorLocked = 2,      // encrypted, and neither the empty nor the given password opens it
    ReaderPDFErrorDamaged = 3,     // a PDF that cannot be read (truncated, broken cross-references)
    ReaderPDFErrorUnreadable = 4,  // the file is missing or cannot be read
    ReaderPDFErrorNoPage = 5,      // a page number outside 1 … page count
    ReaderPDFErrorRender = 6,      // drawing failed or was cancelled
};

// Where a tap on a link leads.
struct PDFLink {
    enum class Kind { None, Page, URL };
    platform::Rect rect;  // on the shown page
    Kind kind = Kind::None;
    int page = 0;         // 1-based, for Kind::Page
    std::string url;      // for Kind::URL, as the document gives it
};

// One entry of the document's outline, depth first; `level` 0 for the top entries.
struct PDFOutlineEntry {
    std::string title;
    int level = 0;
    bool open = false;
    PDFLink::Kind kind = PDFLink::Kind::None;
    int page = 0;
    std::string url;
};

class PDFDocument {
public:
    virtual ~PDFDocument() = default;

    virtual int pageCount() const = 0;
    // The shown size of a page in points; a zero size for a page outside 1 … pageCount().
    virtual platform::Size pageSize(int page) const = 0;
    // Draws `region` of the page (shown coordinates) onto opaque white at `scale` pixels per point;
    // the result has round(width × scale) × round(height × scale) pixels (at least 1 each). When
    // `pixelSize` is given the region is fitted into exactly that many pixels instead, keeping its
    // aspect ratio and centred. Either way the image's scale is `scale`. Nothing, with `error` set, for a page outside the
    // document, an empty region or a `cancel` flag raised before the drawing ends.
    virtual std::optional<platform::Image> renderPage(int page, const platform::Rect& region, double scale,
                                                      std::optional<platform::Size> pixelSize = std::nullopt,
                                                      const std::atomic<bool>* cancel = nullptr,
                                                      platform::Error* error = nullptr) const = 0;
    // The page's links, the one drawn on top first: where links overlap, the first one that holds
    // the point answers. Named destinations are resolved to pages.
    virtual std::vector<PDFLink> links(int page) const = 0;
    virtual std::vector<PDFOutlineEntry> outline() const = 0;
};

using PDFDocumentRef = std::shared_ptr<PDFDocument>;

// The library draws one page at a time. While one of these lives, the calls of its thread go
// before those of threads without one that wait too: the page on screen is drawn before
// thumbnails. The main thread goes before both (its calls are short, and the screen waits).
class PDFUrgentDrawing {
public:
    PDFUrgentDrawing();
    ~PDFUrgentDrawing();
    PDFUrgentDrawing(const PDFUrgentDrawing&) = delete;
    PDFUrgentDrawing& operator=(const PDFUrgentDrawing&) = delete;
    // Whether this thread's calls are urgent now.
    static bool active();
};

// Whether "%PDF" occurs in the first 1024 bytes of the file, before any NUL byte.
bool isPDFFile(const std::string& path);

// Opens a PDF file. An encrypted file is tried with the empty password first, then with
// `password` when one with at least one character is given. Null, with `error` set (domain
// kReaderPDFErrorDomain, a description saying why), when the file is missing, is not a PDF, stays
// locked or is damaged.
PDFDocumentRef CGPDFDocumentCreateUsingUrl(const std::string& path, const std::optional<std::string>& password,
                                           platform::Error* error = nullptr);

// The first link of `links` whose rectangle holds `point`, as the list orders them.
const PDFLink* linkAtPoint(const std::vector<PDFLink>& links, platform::Point point);
