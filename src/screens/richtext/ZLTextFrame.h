#pragma once
// The lines of styled text that fit one column: laid out from a start position inside a
// rectangle, with where each line sits, its glyph runs and the part of the text it shows.
//
// Geometry is in view coordinates (origin at the top left, y down). The rectangle (`path`) is
// where the frame is drawn in its view; a line's origin is the start of its baseline, measured
// from the rectangle's top-left corner. Positions and lengths count characters of the string, as
// `ZLAttributedString` does.
//
// Lines are laid out with Pango from plain text and attribute lists (never from markup, so "<"
// and "&" in the text are only characters). A placeholder character keeps a box of its delegate's
// size and ends its line, as a line feed does; its run is drawn by nobody (the column view puts a
// picture or a sidebar box there). A column always takes at least its first line, so that text
// moves on even when an item is taller than the column; what does not fit is cut off at the
// rectangle's edges when drawn.
//
// Styles: a face name "Family", "Family-Bold", "Family-Italic" or "Family-BoldItalic" (also
// "-Oblique", "-BoldOblique") picks the family through fontconfig, which stands in its default
// face for families it lacks; sizes are in points. An outline (`strokeWidth` non-zero, its width a
// percentage of the font size) strokes the glyphs in `strokeColor`; a negative width fills them in
// the foreground colour first, a positive one leaves them unfilled.
//
// Main thread only (Pango's font map is per thread).

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Label.h"
#include "screens/richtext/ZLAttributedString.h"

// cairo's drawing context, used only by pointer here.
typedef struct _cairo cairo_t;

struct ZLTextRange {
    std::size_t location = 0;
    std::size_t length = 0;

    std::size_t end() const { return location + length; }
    bool contains(std::size_t at) const { return at >= location && at < location + length; }
    bool operator==(const ZLTextRange&) const = default;
};

// A stretch of a line in one style (or one placeholder).
struct ZLGlyphRun {
    ZLTextRange stringRange;
    double xOffset = 0;  // from the line's origin
    double width = 0;    // typographic width
    double ascent = 0;
    double descent = 0;
    bool placeholder = false;
};

struct ZLTextLine {
    ZLTextRange stringRange;
    platform::Point origin;  // start of the baseline, from the rectangle's top-left corner
    double ascent = 0;
    double descent = 0;
    std::vector<ZLGlyphRun> runs;  // left to right
};

// How a face name reads: its family and style.
struct ZLFontFace {
    std::string family;
    bool bold = false;
    bool italic = false;
    bool operator==(const ZLFontFace&) const = default;
};
ZLFontFace ZLFontFaceForName(const std::string& name);

class ZLTextFrame {
public:
    // The lines of `text` from `start` (a character position) that fit `path`. Past the end of
    // the text: a frame with no lines and an empty visible range at `start`.
    static std::shared_ptr<ZLTextFrame> create(const ZLAttributedString& text, std::size_t start,
                                               const platform::Rect& path);
    ~ZLTextFrame();
    ZLTextFrame(const ZLTextFrame&) = delete;
    ZLTextFrame& operator=(const ZLTextFrame&) = delete;

    const platform::Rect& path() const { return path_; }
    const std::vector<ZLTextLine>& lines() const { return lines_; }
    // The characters the frame shows: from its start to the end of its last line.
    ZLTextRange visibleStringRange() const { return visible_; }

    // Draws the lines into `context` at `path` (the context's user space is the view's), cut at
    // the rectangle's edges.
    void draw(cairo_t* context) const;

    // The size `text` takes laid out whole at `width` (the height of all its lines, the width of
    // the widest).
    static platform::Size suggestedSize(const ZLAttributedString& text, double width);
    // The size of plain text in a view font: on one line when `width` is not positive, else
    // wrapped at words to `width`.
    static platform::Size sizeOfText(const std::string& text, const platform::Font& font, double width = 0);

private:
    struct Layout;
    ZLTextFrame() = default;

    platform::Rect path_;
    std::vector<ZLTextLine> lines_;
    ZLTextRange visible_;
    std::unique_ptr<Layout> layout_;
};
