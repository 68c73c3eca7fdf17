/*
 * Turns a stretch of styled text into Pango lines for one rectangle, reports them as plain
 * geometry and paints them with cairo. The characters are copied into a Layout, which rewrites
 * them as Pango text and records the byte where each one landed; that table turns Pango's byte
 * offsets back into character ranges. Drawing walks the same Pango lines again, so the Layout
 * lives as long as its frame. A placeholder becomes a shaped box followed by a line separator, and
 * drawing skips both. The two size functions share the layout context but keep no frame.
 */
#include "screens/richtext/ZLTextFrame.h"

#include "platform/LazyDrawing.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "screens/richtext/ZLDrawingSurface.h"

namespace {

// Sizes from the markup are the page's: bounded, so that a stray number cannot ask for glyphs or
// boxes of absurd size.
constexpr double kSmallestFontSize = 1;
constexpr double kLargestFontSize = 400;
constexpr double kLargestBox = 10000;
// Characters laid out at first for a column; doubled while a column could hold more.
constexpr std::size_t kFirstChunk = 2048;
// Rounding of Pango units that still counts as fitting.
constexpr int kFitSlack = 8;

const char kObjectReplacement[] = "\xEF\xBF\xBC";  // U+FFFC: the placeholder's box
const char kLineSeparator[] = "\xE2\x80\xA8";      // U+2028: the break a placeholder ends its line with
const char kReplacementCharacter[] = "\xEF\xBF\xBD";

double points(int pangoUnits) { return double(pangoUnits) / PANGO_SCALE; }
// Pango counts in ints of 1/1024 point: lengths are kept well inside them.
int pangoUnits(double points) {
    // The limit of 1e6 points is 1,024,000,000 units, less than half of the largest 32-bit int, so
    // two such lengths can still be added. NaN and infinities become 0 first, because clamp would
    // let NaN through.
    return int(std::lround(std::clamp(std::isfinite(points) ? points : 0.0, -1e6, 1e6) * PANGO_SCALE));
}

double boundedFontSize(double size) {
    return std::clamp(std::isfinite(size) ? size : kSmallestFontSize, kSmallestFontSize, kLargestFontSize);
}

double clampBox(double v) { return std::clamp(std::isfinite(v) ? v : 0.0, 0.0, kLargestBox); }

ZLRunDelegate boundedBox(const ZLRunDelegate& box) {
    return {clampBox(box.width), clampBox(box.ascent), clampBox(box.descent)};
}

// The layout context of this thread: metrics without hinting, so that lines break the same at
// every drawing scale.
PangoContext* layoutContext() {
    thread_local PangoContext* context = [] {
        PangoContext* made = pango_font_map_create_context(pango_cairo_font_map_get_default());
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(made, options);
        cairo_font_options_destroy(options);
        // Pango rounds glyph positions and widths to whole units by default; that rounding would
        // shift line breaks between drawing scales just as hinted metrics do.
        pango_context_set_round_glyph_positions(made, FALSE);
        return made;
    }();
    return context;
}

PangoFontDescription* fontDescription(const std::string& family, bool bold, bool italic, double size) {
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, family.empty() ? "Sans" : family.c_str());
    pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(font, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // An absolute size is in device units and is not multiplied by the font map's resolution,
    // which keeps glyphs in the same units as the rectangle: size 12 is passed as 12288.
    pango_font_description_set_absolute_size(font, boundedFontSize(size) * PANGO_SCALE);
    return font;
}

PangoFontDescription* fontDescription(const ZLTextStyle& style) {
    const ZLFontFace face = ZLFontFaceForName(style.font);
    return fontDescription(face.family, face.bold, face.italic, style.fontSize);
}

// The byte after the character that starts at `byte`.
std::size_t nextCharacter(const std::string& bytes, std::size_t byte) {
    // The first byte is stepped over without a look at it, so a stray continuation byte still
    // moves the walk forward and counts as part of one character.
    ++byte;
    while (byte < bytes.size() && (static_cast<unsigned char>(bytes[byte]) & 0xC0) == 0x80) ++byte;
    return byte;
}

}  // namespace

// Splits the name at its last dash and accepts the split only for a style it knows.
// "Arial-BoldItalicMT" gives "bolditalicmt", then "bolditalic", and so family "Arial", bold and
// italic. With an unknown ending, as in "Foo-Light", or a dash in first place, the whole name
// stays the family with no style.
ZLFontFace ZLFontFaceForName(const std::string& name) {
    ZLFontFace face{name, false, false};
    const std::size_t dash = name.rfind('-');
    if (dash == std::string::npos || dash == 0) return face;
    std::string style = name.substr(dash + 1);
    std::transform(style.begin(), style.end(), style.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // PostScript-style names: "Georgia-Bold", "Arial-BoldItalicMT", "Times-Roman".
    if (style.size() > 2 && style.compare(style.size() - 2, 2, "mt") == 0) style.resize(style.size() - 2);
    static const struct {
        const char* suffix;
        bool bold;
        bool italic;
    } kStyles[] = {{"bold", true, false},        {"italic", false, true},       {"oblique", false, true},
                   {"bolditalic", true, true},   {"boldoblique", true, true},   {"roman", false, false},
                   {"regular", false, false}};
    for (const auto& known : kStyles) {
        if (style == known.suffix) return {name.substr(0, dash), known.bold, known.italic};
    }
    return face;
}

// ---- the layout behind a frame ----------------------------------------------------------------------

struct ZLTextFrame::Layout {
    ZLAttributedString text;                // the characters laid out (from the frame's start)
    std::string pangoText;                  // what Pango was given
    std::vector<std::size_t> characterByte; // Pango byte of each character, and the end
    std::vector<std::size_t> placeholderBytes;  // Pango bytes of placeholder boxes (sorted)
    std::vector<std::size_t> separatorBytes;    // Pango bytes of the breaks after them (sorted)
    // Owned here: the destructor drops the one reference that build obtains.
    PangoLayout* layout = nullptr;
    // Borrowed from `layout`, which owns the lines: they stay valid while it lives and is not
    // changed, so neither its text nor its width may be set again after these are collected.
    std::vector<PangoLayoutLine*> shownLines;

    ~Layout() {
        if (layout) g_object_unref(layout);
    }

    // The character at a Pango byte.
    std::size_t characterAt(std::size_t byte) const {
        // Finds the last character that starts at or before the byte, so a byte inside a character
        // gives that character. For "aé" and a placeholder the table is 0, 1, 3, 9: byte 2 gives
        // character 1, and byte 6, the separator, gives the placeholder, character 2. Byte 9, the
        // end, gives 3, the number of characters.
        auto it = std::upper_bound(characterByte.begin(), characterByte.end(), byte);
        return it == characterByte.begin() ? 0 : std::size_t(it - characterByte.begin() - 1);
    }

    // Takes the characters [start, start + count) of `whole` as `text`, walking the bytes once.
    void take(const ZLAttributedString& whole, std::size_t start, std::size_t count) {
        const auto& runs = whole.runs();
        // The search finds the first run that begins after `start`; one step back is the run that
        // covers it. This needs the runs sorted by location.
        auto run = std::upper_bound(runs.begin(), runs.end(), start,
                                    [](std::size_t at, const ZLTextRun& r) { return at < r.location; });
        if (run != runs.begin()) --run;
        const std::string& bytes = whole.string();
        std::size_t byte = whole.byteOffset(start);
        std::size_t location = start;
        const std::size_t end = start + count;
        for (; run != runs.end() && location < end; ++run) {
            const std::size_t upTo = std::min(end, run->location + run->length);
            if (upTo <= location) continue;
            const std::size_t from = byte;
            for (; location < upTo; ++location) byte = nextCharacter(bytes, byte);
            if (run->placeholder) text.appendPlaceholder(*run->placeholder, run->style);
            else text.append(bytes.substr(from, byte - from), run->style);
        }
    }

    // Builds the Pango text and attributes of `text` and lays them out `width` wide.
    void build(double width) {
        // Runs once per Layout, after `text` is set: the Pango text and the byte tables are
        // appended to and never cleared. Two positions advance together, `byte` in the source
        // string and the size of `pangoText`, and they drift apart wherever a character is
        // replaced.
        PangoAttrList* attributes = pango_attr_list_new();
        const std::string& bytes = text.string();
        std::size_t byte = 0;
        for (const ZLTextRun& run : text.runs()) {
            const std::size_t runStart = pangoText.size();
            for (std::size_t i = 0; i < run.length; ++i) {
                // Recorded before anything is appended, one entry per character, including
                // placeholders and replaced bytes. The mapping from bytes to characters depends on
                // this.
                characterByte.push_back(pangoText.size());
                const std::size_t from = byte;
                byte = nextCharacter(bytes, byte);
                if (run.placeholder) {
                    const ZLRunDelegate box = boundedBox(*run.placeholder);
                    const std::size_t at = pangoText.size();
                    placeholderBytes.push_back(at);
                    pangoText += kObjectReplacement;
                    // Pango measures from the baseline with y down, so the top is negative: an
                    // ascent of 30 and a descent of 10 give y = -30 and height 40, in points.
                    PangoRectangle logical{0, -pangoUnits(box.ascent), pangoUnits(box.width),
                                           pangoUnits(box.ascent + box.descent)};
                    PangoAttribute* shape = pango_attr_shape_new(&logical, &logical);
                    shape->start_index = guint(at);
                    shape->end_index = guint(pangoText.size());
                    pango_attr_list_insert(attributes, shape);
                    // The separator gets no entry in `characterByte`, as the source text has no
                    // such character; its bytes count as part of the placeholder before it.
                    separatorBytes.push_back(pangoText.size());
                    pangoText += kLineSeparator;
                    continue;
                }
                const char* character = bytes.data() + from;
                const std::size_t size = byte - from;
                // Pango needs valid UTF-8. A NUL or malformed character is swapped for a single
                // U+FFFD, so the number of characters, and with it the positions callers use,
                // stays the same.
                if (character[0] == '\0' || !g_utf8_validate(character, gssize(size), nullptr))
                    pangoText += kReplacementCharacter;
                else
                    pangoText.append(character, size);
            }
            // A placeholder run gets no font, since its size comes from the shape attribute. The
            // new attribute copies the description, which can be freed at once, while the list
            // takes over the attribute itself.
            if (!run.placeholder && pangoText.size() > runStart) {
                PangoFontDescription* font = fontDescription(run.style);
                PangoAttribute* attribute = pango_attr_font_desc_new(font);
                pango_font_description_free(font);
                attribute->start_index = guint(runStart);
                attribute->end_index = guint(pangoText.size());
                pango_attr_list_insert(attributes, attribute);
            }
        }
        // The closing entry lets a line that ends with the text map its end byte to the character
        // count.
        characterByte.push_back(pangoText.size());

        layout = pango_layout_new(layoutContext());
        pango_layout_set_text(layout, pangoText.data(), int(pangoText.size()));
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
        // Pango reads a width of -1 as "do not wrap", so a column with no width or a negative one
        // is given a single unit and still wraps.
        pango_layout_set_width(layout, std::max(1, pangoUnits(width)));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }

    bool isPlaceholderAt(std::size_t byte) const {
        return std::binary_search(placeholderBytes.begin(), placeholderBytes.end(), byte);
    }
    bool isSeparatorRun(const PangoItem* item) const {
        // Both the length of 3 bytes and a recorded offset must match, so a U+2028 that belongs to
        // the text itself is still reported as an ordinary run.
        return item->length == int(sizeof kLineSeparator - 1) &&
               std::binary_search(separatorBytes.begin(), separatorBytes.end(), std::size_t(item->offset));
    }
    const ZLTextStyle& styleAt(std::size_t character) const {
        static const ZLTextStyle kDefault;
        const ZLTextRun* run = text.runAt(character);
        return run ? run->style : kDefault;
    }

    // One line as the frame reports it (character positions relative to `text`).
    ZLTextLine describeLine(PangoLayoutLine* line, const PangoRectangle& logical, int baseline) const {
        // `logical` and `baseline` are in Pango units from the top of the layout. A line whose box
        // starts at 20 and is 16 high, with its baseline at 32, gets an ascent of 12 and a descent
        // of 4.
        ZLTextLine out;
        const std::size_t first = characterAt(std::size_t(line->start_index));
        const std::size_t last = characterAt(std::size_t(line->start_index + line->length));
        out.stringRange = {first, last - first};
        out.origin = {points(logical.x), points(baseline)};
        out.ascent = points(baseline - logical.y);
        out.descent = points(logical.y + logical.height - baseline);
        int x = 0;
        for (GSList* node = line->runs; node; node = node->next) {
            auto* run = static_cast<PangoGlyphItem*>(node->data);
            const int width = pango_glyph_string_get_width(run->glyphs);
            if (isSeparatorRun(run->item)) {
                x += width;
                continue;
            }
            ZLGlyphRun glyphs;
            const std::size_t from = characterAt(std::size_t(run->item->offset));
            // Looks up the run's last byte and adds one, instead of looking up the byte after it.
            // That byte may be a separator, which maps back to its placeholder: for a box at bytes
            // 3 to 5, byte 6 would give an empty range, while byte 5 gives one character.
            const std::size_t to = characterAt(std::size_t(run->item->offset + run->item->length - 1)) + 1;
            glyphs.stringRange = {from, to - from};
            glyphs.xOffset = points(x);
            glyphs.width = points(width);
            if (isPlaceholderAt(std::size_t(run->item->offset))) {
                const ZLTextRun* source = text.runAt(from);
                // Bounded in the same way as in build, so the reported box is the one that was
                // laid out.
                const ZLRunDelegate box = boundedBox(source && source->placeholder ? *source->placeholder : ZLRunDelegate{});
                glyphs.placeholder = true;
                glyphs.ascent = box.ascent;
                glyphs.descent = box.descent;
            } else {
                PangoRectangle extents;
                pango_glyph_string_extents(run->glyphs, run->item->analysis.font, nullptr, &extents);
                glyphs.ascent = points(-extents.y);
                glyphs.descent = points(extents.y + extents.height);
            }
            out.runs.push_back(glyphs);
            x += width;
        }
        return out;
    }
};

std::shared_ptr<ZLTextFrame> ZLTextFrame::create(const ZLAttributedString& text, std::size_t start,
                                                 const platform::Rect& path) {
    std::shared_ptr<ZLTextFrame> frame(new ZLTextFrame());
    frame->path_ = path.standardized();
    // Set before the early return, so a start past the end still reports its position; such a
    // frame has no Layout, and draw returns at once.
    frame->visible_ = {start, 0};
    if (start >= text.length()) return frame;

    const std::size_t remaining = text.length() - start;
    const int height = pangoUnits(frame->path_.size.height);
    // Lays out a growing piece until the column is full or the text ends: with 5000 characters
    // left the pieces are 2048, 4096 and 5000. Each pass starts over with a new Layout, because
    // the byte tables and the line pointers belong to one piece.
    for (std::size_t chunk = std::min(remaining, kFirstChunk);; chunk = std::min(remaining, chunk * 2)) {
        auto layout = std::make_unique<Layout>();
        layout->take(text, start, chunk);
        layout->build(frame->path_.size.width);
        const bool wholeRest = chunk == remaining;

        std::vector<ZLTextLine> lines;
        std::vector<PangoLayoutLine*> shown;
        int lineCount = pango_layout_get_line_count(layout->layout);
        PangoLayoutIter* iter = pango_layout_get_iter(layout->layout);
        do {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            // The first line always goes in: a column that takes nothing would never end.
            if (!lines.empty() && logical.y + logical.height > height + kFitSlack) break;
            PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
            lines.push_back(layout->describeLine(line, logical, pango_layout_iter_get_baseline(iter)));
            shown.push_back(line);
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);

        // The last line of a cut-off chunk may break differently in the whole text: lay out more.
        if (!wholeRest && int(lines.size()) >= lineCount) continue;

        // Where lines were left out, the range ends at the start of the first of them, not at the
        // end of the last shown line. A line feed between the two then belongs to this column and
        // does not open the next.
        std::size_t end = layout->text.length();
        if (int(lines.size()) < lineCount) {
            PangoLayoutLine* next = pango_layout_get_line_readonly(layout->layout, int(lines.size()));
            end = layout->characterAt(std::size_t(next->start_index));
        }
        // The Layout counts from the start of its piece, while callers count from the start of the
        // whole text.
        for (ZLTextLine& line : lines) {
            line.stringRange.location += start;
            for (ZLGlyphRun& run : line.runs) run.stringRange.location += start;
        }
        frame->lines_ = std::move(lines);
        // At least one character counts as shown, so a caller that goes on from the end of this
        // range moves forward.
        frame->visible_ = {start, std::max<std::size_t>(end, 1)};
        // Entry i here and entry i of `lines_` are the same line; draw relies on that pairing.
        // Moving the Layout into the frame keeps the borrowed pointers alive.
        layout->shownLines = std::move(shown);
        frame->layout_ = std::move(layout);
        return frame;
    }
}

ZLTextFrame::~ZLTextFrame() = default;

void ZLTextFrame::draw(cairo_t* cr) const {
    if (!layout_ || !cr) return;
    // The clip set below stays in force until the matching restore, so there must be no return
    // between the two.
    cairo_save(cr);
    cairo_rectangle(cr, path_.origin.x, path_.origin.y, path_.size.width, path_.size.height);
    cairo_clip(cr);
    for (std::size_t i = 0; i < lines_.size() && i < layout_->shownLines.size(); ++i) {
        const ZLTextLine& described = lines_[i];
        // The line's origin counts from the rectangle: a path at y = 20 and a baseline at 32 draw
        // at 52.
        const double baseline = path_.origin.y + described.origin.y;
        double x = path_.origin.x + described.origin.x;
        for (GSList* node = layout_->shownLines[i]->runs; node; node = node->next) {
            auto* run = static_cast<PangoGlyphItem*>(node->data);
            const double width = points(pango_glyph_string_get_width(run->glyphs));
            const std::size_t offset = std::size_t(run->item->offset);
            if (layout_->isPlaceholderAt(offset) || layout_->isSeparatorRun(run->item)) {
                // Skipped runs still move x on, as in describeLine; otherwise what follows would
                // be drawn to the left of its reported offset.
                x += width;
                continue;
            }
            // Pango was given fonts and shapes but no colours or outlines, so these are read back
            // from the style of the run's first character.
            const ZLTextStyle& style = layout_->styleAt(layout_->characterAt(offset));
            if (style.strokeWidth <= 0) {
                ZLSetSourceColor(cr, style.foregroundColor);
                cairo_move_to(cr, x, baseline);
                pango_cairo_show_glyph_item(cr, layout_->pangoText.c_str(), run);
            }
            if (style.strokeWidth != 0 && std::isfinite(style.strokeWidth)) {
                const double size = boundedFontSize(style.fontSize);
                // Drops any path left in the context, which the stroke below would otherwise draw
                // as well.
                cairo_new_path(cr);
                cairo_move_to(cr, x, baseline);
                pango_cairo_glyph_string_path(cr, run->item->analysis.font, run->glyphs);
                ZLSetSourceColor(cr, style.strokeColor);
                cairo_set_line_width(cr, std::min(std::fabs(style.strokeWidth), 100.0) * size / 100.0);
                cairo_stroke(cr);
            }
            x += width;
        }
    }
    cairo_restore(cr);
}

platform::Size ZLTextFrame::suggestedSize(const ZLAttributedString& text, double width) {
    if (text.empty()) return {};
    Layout layout;
    layout.text = text;
    // Fills the Layout without take, since the whole text is measured in one pass with no limit on
    // its height.
    layout.build(width);
    PangoRectangle logical;
    pango_layout_get_extents(layout.layout, nullptr, &logical);
    // Rounded up, so that a view given this size does not lose a fraction of a point and wrap
    // earlier than measured.
    return {std::ceil(points(logical.x + logical.width)), std::ceil(points(logical.y + logical.height))};
}

platform::Size ZLTextFrame::sizeOfText(const std::string& text, const platform::Font& font, double width) {
    if (text.empty()) return {};
    PangoLayout* layout = pango_layout_new(layoutContext());
    PangoFontDescription* description = fontDescription(font.name, font.bold, false, font.pointSize);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    std::string valid = text;
    // Repaired on a copy, and only when needed. Character positions are not reported here, so the
    // repair may change how many there are.
    if (!g_utf8_validate(valid.data(), gssize(valid.size()), nullptr)) {
        gchar* mended = g_utf8_make_valid(valid.data(), gssize(valid.size()));
        valid = mended;
        g_free(mended);
    }
    pango_layout_set_text(layout, valid.data(), int(valid.size()));
    // With no width set, Pango does not wrap, and only breaks in the text itself start a new line.
    if (width > 0) {
        pango_layout_set_width(layout, pangoUnits(width));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    return {std::ceil(points(logical.width)), std::ceil(points(logical.height))};
}
