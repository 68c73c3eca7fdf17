/*
 * Builds PDF files as text, has cairo and qpdf make others, and reads pixels back to check a
 * rendered page. The hand-written kind gathers object bodies in a vector whose index plus one is
 * the object number, so the order of pushes must agree with the numbers worked out beforehand.
 * Page numbers are fixed first because links and names refer to them; the page list and catalog
 * come late, when what they refer to is known. Only then is the text joined and the byte offsets
 * for the cross-reference table taken.
 */
#include "support/PDFFixtures.h"

#include <cairo-pdf.h>
#include <glib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace zvtest {

namespace {

// Default stream formatting keeps six significant digits and drops trailing zeros: 792.0 gives
// "792" and 841.8898 gives "841.89".
std::string number(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

}  // namespace

namespace {

// Parentheses delimit a PDF string and a backslash starts an escape, so "a)b" has to be written
// "a\)b" or the string would end early.
std::string escapeText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// PDF space (origin bottom-left) of a top-left rectangle on a page of height `h`.
std::string pdfRect(const platform::Rect& r, double h) {
    // The vertical edges swap roles in the flip: on a page 792 high, a box from y 10 to 30 gets
    // the lower edge 762 and the upper edge 782.
    return number(r.minX()) + " " + number(h - r.maxY()) + " " + number(r.maxX()) + " " + number(h - r.minY());
}

}  // namespace

bool writeFixturePDF(const std::string& path, const std::vector<FixturePage>& pages,
                     const std::vector<FixtureOutlineItem>& outline) {
    if (pages.empty()) return false;
    // Objects: 1 catalog, 2 pages, then per page: page, contents, its links; then names, outline.
    std::vector<std::string> objects(2);
    // Numbered in a pass of its own, since a link or name may point at a page that is written
    // later.
    std::vector<int> pageObject(pages.size());
    int next = 3;
    for (size_t i = 0; i < pages.size(); ++i) {
        pageObject[i] = next;
        // A first page with three links is object 3, its contents 4 and its links 5 to 7, so the
        // second page is 8. The loop that pushes the objects has to keep this order.
        next += 2 + int(pages[i].links.size());
    }
    std::string names;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (!pages[i].destName.empty())
            names += "(" + escapeText(pages[i].destName) + ") [" + std::to_string(pageObject[i]) + " 0 R /XYZ 0 " +
                     number(pages[i].height) + " 0] ";
    }
    std::string kids;
    for (size_t i = 0; i < pages.size(); ++i) {
        const auto& page = pages[i];
        const int self = pageObject[i];
        std::string annots;
        for (size_t l = 0; l < page.links.size(); ++l) annots += std::to_string(self + 2 + int(l)) + " 0 R ";
        kids += std::to_string(self) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(page.width) + " " +
                          number(page.height) + "] /Rotate " + std::to_string(page.rotate) + " /Contents " +
                          std::to_string(self + 1) + " 0 R /Annots [" + annots + "] >>");
        // Fill and stroke are both set to black, for the boxes and the rules respectively.
        std::string content = "0 0 0 rg 0 0 0 RG\n";
        for (const auto& box : page.blackBoxes)
            content += number(box.minX()) + " " + number(page.height - box.maxY()) + " " + number(box.width()) + " " +
                       number(box.height()) + " re f\n";
        // The stroke is centred on its path, so a rule at y covers a quarter point to either side.
        for (double y : page.thinRules)
            content += "0.5 w 0 " + number(page.height - y) + " m " + number(page.width) + " " +
                       number(page.height - y) + " l S\n";
        // The content ends in a newline, which the length counts, so "endstream" starts on its own
        // line.
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
        for (const auto& link : page.links) {
            // With several targets set, the web link wins over the named destination, and that
            // over the page. A page number outside the document is written as a bare zero-based
            // index: page 9 of a three-page file becomes "[8 /Fit]", which refers to no page
            // object.
            std::string target;
            if (!link.uri.empty()) target = "/A << /S /URI /URI (" + escapeText(link.uri) + ") >>";
            else if (!link.dest.empty()) target = "/Dest (" + escapeText(link.dest) + ")";
            else if (link.page >= 1 && size_t(link.page) <= pages.size())
                target = "/Dest [" + std::to_string(pageObject[size_t(link.page) - 1]) + " 0 R /Fit]";
            else target = "/Dest [" + std::to_string(link.page - 1) + " /Fit]";
            objects.push_back("<< /Type /Annot /Subtype /Link /Rect [" + pdfRect(link.rect, page.height) +
                              "] /Border [0 0 0] " + target + " >>");
        }
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
    std::string catalog = "<< /Type /Catalog /Pages 2 0 R";
    if (!names.empty()) {
        objects.push_back("<< /Names [" + names + "] >>");
        catalog += " /Names << /Dests " + std::to_string(objects.size()) + " 0 R >>";
    }
    if (!outline.empty()) {
        // Items become objects after the outline root; children are linked to their parents.
        const int root = int(objects.size()) + 1;
        // The root is not pushed yet, so its number is the current size plus one; the items take
        // the numbers right after it, in the order of `outline`.
        const int first = root + 1;
        auto objectOf = [&](size_t index) { return first + int(index); };
        // Slot 0 holds the top-level items and slot i + 1 the children of item i, so a 1-based
        // parent serves directly as the slot. Parents are not range-checked here. As a parent
        // comes earlier than its child, the first item is top level and slot 0 is not empty.
        std::vector<std::vector<size_t>> children(outline.size() + 1);
        for (size_t i = 0; i < outline.size(); ++i) children[size_t(outline[i].parent)].push_back(i);
        auto links = [&](size_t parentSlot, int parentObject) {
            const auto& list = children[parentSlot];
            std::vector<std::string> items;
            for (size_t k = 0; k < list.size(); ++k) {
                const auto& item = outline[list[k]];
                std::string text = "<<";
                if (!item.untitled) text += " /Title (" + escapeText(item.title) + ")";
                text += " /Parent " + std::to_string(parentObject) + " 0 R ";
                // A target is copied unescaped, as raw PDF; without one, a page out of range
                // leaves the item with no destination.
                if (!item.target.empty()) text += item.target;
                else if (item.page >= 1 && size_t(item.page) <= pages.size())
                    text += "/Dest [" + std::to_string(pageObject[size_t(item.page) - 1]) + " 0 R /Fit]";
                if (k > 0) text += " /Prev " + std::to_string(objectOf(list[k - 1])) + " 0 R";
                if (k + 1 < list.size()) text += " /Next " + std::to_string(objectOf(list[k + 1])) + " 0 R";
                const auto& own = children[list[k] + 1];
                if (!own.empty())
                    text += " /First " + std::to_string(objectOf(own.front())) + " 0 R /Last " +
                            std::to_string(objectOf(own.back())) + " 0 R /Count " + std::to_string(own.size());
                items.push_back(text + " >>");
            }
            return items;
        };
        // Texts are made parent by parent but must be stored by outline index, which objectOf
        // relies on. For A, B under A, and C, the top pass fills slots 0 and 2, and A's pass fills
        // slot 1.
        std::vector<std::string> itemText(outline.size());
        const auto top = links(0, root);
        for (size_t k = 0; k < children[0].size(); ++k) itemText[children[0][k]] = top[k];
        for (size_t i = 0; i < outline.size(); ++i) {
            const auto inner = links(i + 1, objectOf(i));
            for (size_t k = 0; k < children[i + 1].size(); ++k) itemText[children[i + 1][k]] = inner[k];
        }
        objects.push_back("<< /Type /Outlines /First " + std::to_string(objectOf(children[0].front())) + " 0 R /Last " +
                          std::to_string(objectOf(children[0].back())) + " 0 R /Count " +
                          std::to_string(outline.size()) + " >>");
        for (const auto& text : itemText) objects.push_back(text);
        catalog += " /Outlines " + std::to_string(root) + " 0 R /PageMode /UseOutlines";
    }
    // Closed only now, because the names and the outline may have added entries.
    objects[0] = catalog + " >>";

    std::string out = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    // Entry 0 is the head of the free list, hence one entry more than there are objects.
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        // A cross-reference entry must be exactly 20 bytes, including the space before the
        // newline, because readers find entries by multiplying.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    // Binary mode keeps newlines as they are; translating them would shift the recorded offsets.
    std::ofstream file(path, std::ios::binary);
    file << out;
    return bool(file);
}

// Cairo returns an error surface instead of null and ignores drawing on it, so one status check at
// the end covers a failed creation.
bool writeTextPagesPDF(const std::string& path, int count, double width, double height) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), width, height);
    cairo_t* cr = cairo_create(surface);
    for (int page = 1; page <= count; ++page) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, 24);
        cairo_move_to(cr, 50, 80);
        const std::string heading = "Annual report, page " + std::to_string(page);
        cairo_show_text(cr, heading.c_str());
        cairo_select_font_face(cr, "serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 11);
        for (int line = 0; line < 40; ++line) {
            // The last baseline is 120 + 39 * 16 = 744, above the rule at 782 on a page of the
            // default height.
            cairo_move_to(cr, 50, 120 + line * 16);
            cairo_show_text(cr, "The harbour's trade grew in every quarter, and the new quay opened in spring.");
        }
        cairo_set_line_width(cr, 0.5);
        cairo_move_to(cr, 50, height - 60);
        cairo_line_to(cr, width - 50, height - 60);
        cairo_stroke(cr);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing writes out the rest of the document, so the status is read after it and before the
    // surface is released.
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

bool qpdfAvailable() {
    gchar* found = g_find_program_in_path("qpdf");
    const bool available = found != nullptr;
    g_free(found);
    return available;
}

bool encryptPDF(const std::string& in, const std::string& out, const std::string& userPassword,
                                      const std::string& ownerPassword) {
    if (!qpdfAvailable()) return false;
    std::vector<std::string> args = {"qpdf", "--encrypt", userPassword, ownerPassword, "256", "--", in, out};
    std::vector<gchar*> argv;
    // The pointers borrow from `args`, which must stay unchanged until the call returns; the null
    // ends the list.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    gint status = 0;
    GError* error = nullptr;
    // No shell is involved, so an empty password or a path with spaces arrives as one argument.
    const bool ran = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                                  nullptr, &status, &error);
    if (error) g_error_free(error);
    // qpdf ends with 3 when it only warned.
    return ran && WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3);
}

// Outside the picture, or without pixels, the answer is -1 for the three channels. Rows are found
// by stride, which may exceed width * 4, and the word is read as 0xRRGGBB with its top byte
// ignored.
RGB pixelAt(const platform::Image& image, int x, int y) {
    const auto& pixels = image.pixels();
    if (!pixels || x < 0 || y < 0 || x >= pixels->width || y >= pixels->height) return {-1, -1, -1};
    uint32_t word = 0;
    std::memcpy(&word, pixels->bytes.data() + size_t(y) * size_t(pixels->stride) + size_t(x) * 4, 4);
    return {int((word >> 16) & 0xff), int((word >> 8) & 0xff), int(word & 0xff)};
}

// The test for r >= 0 keeps pixelAt's -1 answer from counting as dark.
bool isDark(const RGB& c) { return c.r >= 0 && c.r < 100 && c.g < 100 && c.b < 100; }

}  // namespace zvtest
