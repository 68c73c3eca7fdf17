#pragma once
// The two ways bench_pdf times: the reader's own (its record, its document interface and, once the
// viewer shows pages, its viewer) and the PDF library alone. Each runs in a process of its own
// so that nothing one way loaded helps the other.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>

namespace benchpdf {

// The view the first page is fitted into, in points (scale 1).
struct ViewSize {
    double width = 1280;
    double height = 1024;
};

struct FirstPage {
    bool ok = false;
    std::string why;      // when not ok
    double ms = 0;        // from the call that opens the file to page 1's pixels
    long residentKB = 0;  // resident memory once page 1 is drawn
};

struct Paging {
    bool ok = false;
    std::string why;
    int pages = 0;
    double msPerPage = 0;  // median time to turn to the next page and have its pixels
    long startKB = 0;      // resident before the document opens
    long firstKB = 0;      // after page 1 shows
    long peakKB = 0;       // largest resident sample while paging
    long endKB = 0;        // after the last page shows
};

// Resident memory of this process now, from /proc/self/status (0 when unreadable).
long residentKB();

// The reader: the home folder holds its records and thumbnails (empty for a cold start).
FirstPage readerFirstPage(const std::string& file, const std::string& home, ViewSize view);
Paging readerPaging(const std::string& file, const std::string& home, ViewSize view);

// poppler and cairo alone: open, draw page 1 fitted into the view.
FirstPage popplerFirstPage(const std::string& file, ViewSize view);
Paging popplerPaging(const std::string& file, ViewSize view);

}  // namespace benchpdf

// ---- shared by both ways ----

namespace benchpdf {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace benchpdf
