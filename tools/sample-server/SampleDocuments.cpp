/*
 * Draws a short PDF report with cairo straight into a string and adds it to a document map under a
 * fixed name. Each page goes through one drawing routine that takes its heading by page index and
 * adds a bar chart on the second page. Any cairo failure yields an empty string, which the map
 * never receives.
 */
#include "SampleDocuments.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdio>

namespace sampleserver {

namespace {

// In PDF points, 72 to the inch, with y growing downwards from the top of the page.
constexpr double kPageWidth = 595, kPageHeight = 842, kMargin = 56;

// Cairo delivers the PDF in pieces, and each is appended to the string behind closure. The
// explicit length matters because the data is binary and may contain zero bytes.
cairo_status_t appendDocumentBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The y value is the baseline of the text, not its top. The colour is whatever source is current,
// so callers set it first.
void text(cairo_t* cr, double x, double y, double size, bool bold, const std::string& line) {
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, line.c_str());
}

// Needs one heading per page: a missing one would be a null pointer, which drawPage cannot turn
// into a string.
const char* const kHeadings[kReportPageCount] = {
    "Harbour Gazette: annual report 2025",
    "Ships and cargo",
    "The new quay",
    "Accounts in brief",
};

const char* const kLines[] = {
    "The harbour kept its berths open on 361 days of the year.",
    "Ferries to the islands ran on time in nine crossings out of ten.",
    "The fish market moved to the east pier in the spring.",
    "Dredging of the inner basin finished two weeks early.",
    "The harbour office answered 4,210 letters and calls.",
};

// Quarterly ship calls, drawn as bars on page 2.
const int kShipCalls[] = {212, 268, 301, 239};

void drawPage(cairo_t* cr, int index) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // A dark blue band across the top, as on the masthead of the pages.
    cairo_set_source_rgb(cr, 0.1, 0.2, 0.4);
    cairo_rectangle(cr, 0, 0, kPageWidth, 40);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    text(cr, kMargin, 96, 22, true, kHeadings[index]);
    cairo_set_line_width(cr, 0.5);
    cairo_move_to(cr, kMargin, 110);
    cairo_line_to(cr, kPageWidth - kMargin, 110);
    cairo_stroke(cr);
    double y = 146;
    for (const char* line : kLines) {
        text(cr, kMargin, y, 12, false, line);
        y += 22;
    }
    if (index == 1) {
        text(cr, kMargin, y + 20, 12, true, "Ship calls per quarter");
        // With y at 256 the bars stand on 516. The tallest, 301 calls times 0.7, is 210.7 points
        // high and ends at about 305, below the chart title at 276.
        const double base = y + 260;
        for (int q = 0; q < 4; ++q) {
            const double height = kShipCalls[q] * 0.7;
            // Set again for each bar, because the label of the previous one switched the source to
            // black.
            cairo_set_source_rgb(cr, 0.15, 0.35, 0.65);
            cairo_rectangle(cr, kMargin + 20 + q * 110, base - height, 70, height);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            text(cr, kMargin + 30 + q * 110, base + 18, 11, false, "Q" + std::to_string(q + 1) + ": " + std::to_string(kShipCalls[q]));
        }
    }
    char footer[32];
    std::snprintf(footer, sizeof footer, "Page %d of %d", index + 1, kReportPageCount);
    // Well above the page's foot: the PDF reader's page bar lies over the last 40 points or so of
    // a page shown whole, and a number there showed only faintly through it.
    text(cr, kPageWidth - kMargin - 70, kPageHeight - 2 * kMargin, 11, false, footer);
}

}  // namespace

std::string makeReportPDF() {
    std::string bytes;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendDocumentBytes, &bytes, kPageWidth, kPageHeight);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, "Harbour Gazette annual report 2025");
    cairo_t* cr = cairo_create(surface);
    for (int page = 0; page < kReportPageCount; ++page) {
        drawPage(cr, page);
        cairo_show_page(cr);
    }
    // Cairo keeps the first error of a context, so one check after all pages covers every drawing
    // call, but it must come before the context is destroyed.
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    // Finishing writes the remaining PDF data through the callback, so the bytes are complete and
    // the surface status is final only after this call.
    cairo_surface_finish(surface);
    const bool written = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return drawn && written ? bytes : std::string();
}

// A document already stored under the report's name wins, and the report is then not drawn at all.
void addGeneratedDocuments(std::map<std::string, std::string>& documents) {
    if (documents.count(kReportDocumentName)) return;
    std::string report = makeReportPDF();
    if (!report.empty()) documents[kReportDocumentName] = std::move(report);
}

}  // namespace sampleserver
