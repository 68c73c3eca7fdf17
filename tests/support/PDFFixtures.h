#pragma once
// Small PDF files made at test time: pages written object by object (boxes, thin rules, links,
// named destinations, /Rotate, an outline), pages of text drawn with cairo's PDF surface, and
// encrypted copies made by the qpdf program when it is installed.

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

namespace zvtest {

struct FixtureLink {
    platform::Rect rect;  // page coordinates, top-left origin
    std::string uri;      // a web link, or
    int page = 0;         // a page to show (1-based), or
    std::string dest;     // a named destination
};

struct FixturePage {
    double width = 612;
    double height = 792;
    int rotate = 0;  // the page's /Rotate; boxes and links are given on the unrotated page
    std::vector<platform::Rect> blackBoxes;
    // Horizontal rules 0.5 pt thick at these heights, across the page.
    std::vector<double> thinRules;
    std::vector<FixtureLink> links;
    std::string destName;  // a named destination at the top of this page
};

struct FixtureOutlineItem {
    std::string title;
    int page = 0;
    int parent = 0;  // 0: top level; else the 1-based index of an earlier item
    // In place of the page: the item's target as written in the file ("/A << /S /URI /URI (…) >>",
    // "/Dest (name)", "/Dest [0 /Fit]"); and an item written without a title.
    std::string target = {};
    bool untitled = false;
};

// Writes the pages (and the outline) to `path`. False when it cannot be written.
bool writeFixturePDF(const std::string& path, const std::vector<FixturePage>& pages,
                     const std::vector<FixtureOutlineItem>& outline = {});

// `count` pages of `width` × `height` with a heading and lines of text, drawn by cairo (a document
// as a publisher would make it). False when cairo cannot write it.
bool writeTextPagesPDF(const std::string& path, int count, double width = 595, double height = 842);

// Writes an encrypted copy (AES-256) that opens with `userPassword` ("" opens without one). False
// when qpdf is not installed (see qpdfAvailable) or fails.
bool encryptPDF(const std::string& in, const std::string& out, const std::string& userPassword,
                                      const std::string& ownerPassword);
bool qpdfAvailable();

// The red, green and blue of one pixel of a pixel image (0 … 255 each).
struct RGB {
    int r = 0, g = 0, b = 0;
};
RGB pixelAt(const platform::Image& image, int x, int y);
bool isDark(const RGB& c);

}  // namespace zvtest
