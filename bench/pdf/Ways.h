#pragma once
// The two ways bench_pdf times: the reader's own (its record, its document interface and, once the
// viewer shows pages, its viewer) and the PDF library alone. Each runs in a process of its own
// so that nothing one way loaded helps the other.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

}  // namespace benchpdf
