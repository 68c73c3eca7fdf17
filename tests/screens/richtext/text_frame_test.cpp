// The text frame: which characters a column takes, where its lines and runs lie, how
// placeholders keep their boxes, and how styles reach the glyphs (read from drawn pixels).

#include <gtest/gtest.h>

#include "richtext_support.h"
#include "screens/richtext/ZLDrawingSurface.h"
#include "screens/richtext/ZLTextFrame.h"
#include "screens/richtext/ZelvoTextView.h"

namespace {

using platform::Rect;
using richtexttest::bodyStyle;
using richtexttest::Pixels;

// Lays styled text out in rectangles and checks the character ranges, line positions and
// placeholder boxes that result, then draws some of it and counts coloured pixels. Frames are
// chained by starting each one where the visible range of the last one ended, so several tests
// check that a frame takes at least one character. This helper measures a line by its furthest run
// edge rather than by adding widths, so gaps between runs count, and a line without runs measures
// 0.
double lineWidth(const ZLTextLine& line) {
    double width = 0;
    for (const auto& run : line.runs) width = std::max(width, run.xOffset + run.width);
    return width;
}

TEST(ZLTextFrameTest, ColumnsTakeTheTextInTurnUntilItEnds) {
    const ZLAttributedString text = richtexttest::sentences(60);
    const Rect path(0, 0, 200, 300);
    std::size_t position = 0;
    int columns = 0;
    while (position < text.length()) {
        auto frame = ZLTextFrame::create(text, position, path);
        const ZLTextRange visible = frame->visibleStringRange();
        ASSERT_EQ(visible.location, position);
        // The loop moves on by this length, so an empty range would repeat the same column; the
        // limit of 100 columns below is a second stop.
        ASSERT_GT(visible.length, 0u);
        ASSERT_FALSE(frame->lines().empty());
        double previousBaseline = 0;
        for (const ZLTextLine& line : frame->lines()) {
            EXPECT_GE(line.stringRange.location, visible.location);
            EXPECT_LE(line.stringRange.end(), visible.end());
            // Baselines grow downwards. Starting from 0, even the first one must lie below the
            // column's top edge.
            EXPECT_GT(line.origin.y, previousBaseline);
            // The origin is the baseline, so adding the descent gives the line's lower edge; 0.01
            // allows for rounding.
            EXPECT_LE(line.origin.y + line.descent, path.size.height + 0.01) << "a line below the column";
            EXPECT_LE(lineWidth(line), path.size.width + 0.5) << "a line wider than the column";
            previousBaseline = line.origin.y;
        }
        position = visible.end();
        ++columns;
        ASSERT_LT(columns, 100);
    }
    EXPECT_EQ(position, text.length());
    EXPECT_GT(columns, 2);

    // Past the end: nothing.
    auto past = ZLTextFrame::create(text, text.length(), path);
    EXPECT_TRUE(past->lines().empty());
    // Starting at the text's end is allowed and gives an empty range placed there.
    EXPECT_EQ(past->visibleStringRange(), (ZLTextRange{text.length(), 0}));
}

TEST(ZLTextFrameTest, MarkupCharactersAreLaidOutAsText) {
    // Were the text read as markup, the tags would vanish and "&" alone would not lay out.
    const double tagged = ZLTextFrame::suggestedSize(ZLAttributedString("<b>W</b>", bodyStyle()), 1000).width;
    const double plainW = ZLTextFrame::suggestedSize(ZLAttributedString("W", bodyStyle()), 1000).width;
    const double tagsOnly = ZLTextFrame::suggestedSize(ZLAttributedString("<b></b>", bodyStyle()), 1000).width;
    EXPECT_NEAR(tagged, plainW + tagsOnly, 2.0);

    for (const std::string content : {"1 < 2 && 3 > 2", "Tom &amp; Jerry", "<span foreground=\"red\">x</span>", "&"}) {
        const ZLAttributedString text(content, bodyStyle());
        auto frame = ZLTextFrame::create(text, 0, Rect(0, 0, 1000, 100));
        // Every source character must be counted: "Tom &amp; Jerry" has 15, and reading the entity
        // as one character would leave 11.
        EXPECT_EQ(frame->visibleStringRange(), (ZLTextRange{0, text.length()})) << content;
        ASSERT_EQ(frame->lines().size(), 1u) << content;
        EXPECT_EQ(frame->lines()[0].stringRange, (ZLTextRange{0, text.length()})) << content;
    }
}

TEST(ZLTextFrameTest, APlaceholderKeepsItsBoxAndEndsItsLine) {
    ZLAttributedString text("Before ", bodyStyle());
    // The three numbers are width, ascent and descent, as the checks on the run below show.
    text.appendPlaceholder({120, 80, 0}, bodyStyle());
    text.append("After the picture", bodyStyle());
    auto frame = ZLTextFrame::create(text, 0, Rect(0, 0, 400, 300));
    ASSERT_EQ(frame->lines().size(), 2u);
    const ZLTextLine& first = frame->lines()[0];
    const ZLGlyphRun* box = nullptr;
    for (const auto& run : first.runs)
        if (run.placeholder) box = &run;
    ASSERT_NE(box, nullptr);
    // "Before " fills positions 0 to 6, so the placeholder is the single character at 7 and the
    // next line starts at 8.
    EXPECT_EQ(box->stringRange, (ZLTextRange{7, 1}));
    EXPECT_DOUBLE_EQ(box->width, 120);
    EXPECT_DOUBLE_EQ(box->ascent, 80);
    EXPECT_DOUBLE_EQ(box->descent, 0);
    EXPECT_GT(box->xOffset, 0);  // after "Before "
    EXPECT_GE(first.ascent, 80);
    EXPECT_EQ(frame->lines()[1].stringRange.location, 8u);

    // Its box in the frame's view: on the line's baseline, as wide and high as kept (made whole).
    const auto where = ZelvoTextLayout::placeholderBox(*frame, 7);
    ASSERT_TRUE(where);
    EXPECT_EQ(*where, where->integral());
    EXPECT_NEAR(where->origin.x, box->xOffset, 1.0);
    EXPECT_NEAR(where->size.width, 120, 1.0);
    // With a descent of 0 the box stands on the baseline, so its lower edge meets the line's
    // origin, give or take the rounding to whole units.
    EXPECT_NEAR(where->maxY(), first.origin.y, 1.0);
    EXPECT_NEAR(where->size.height, 80, 1.0);
}

// An item that does not fit must still be taken, or a caller filling column after column would
// never get past it.
TEST(ZLTextFrameTest, AnItemTallerThanTheColumnIsTakenAndCutAtItsEdges) {
    ZLAttributedString text;
    text.appendPlaceholder({50, 400, 0}, bodyStyle());
    text.append("The text after the tall picture.", bodyStyle());
    const Rect path(0, 0, 150, 100);
    auto first = ZLTextFrame::create(text, 0, path);
    ASSERT_EQ(first->lines().size(), 1u);
    EXPECT_EQ(first->visibleStringRange(), (ZLTextRange{0, 1}));
    const auto box = ZelvoTextLayout::placeholderBox(*first, 0);
    ASSERT_TRUE(box);
    // The height is cut from 400 to the column's 100, while the width stays 50.
    EXPECT_EQ(*box, Rect(0, 0, 50, 100));
    auto second = ZLTextFrame::create(text, 1, path);
    EXPECT_EQ(second->visibleStringRange(), (ZLTextRange{1, text.length() - 1}));

    // Text in a column lower than its first line: the line is taken all the same.
    auto low = ZLTextFrame::create(richtexttest::sentences(3), 0, Rect(0, 0, 150, 4));
    EXPECT_EQ(low->lines().size(), 1u);
    EXPECT_GT(low->visibleStringRange().length, 0u);
}

// Only a known style ending after the last hyphen is split off: "Noto-Sans-Bold" keeps its first
// hyphen and "Some-Thing" stays whole. "Roman" is dropped without setting a flag, and "-Bold" is
// kept because nothing would be left as the family.
TEST(ZLTextFrameTest, FaceNamesReadAsFamilyAndStyle) {
    const struct {
        const char* name;
        ZLFontFace face;
    } cases[] = {
        {"Verdana", {"Verdana", false, false}},
        {"Georgia-Bold", {"Georgia", true, false}},
        {"Georgia-Italic", {"Georgia", false, true}},
        {"Georgia-BoldItalic", {"Georgia", true, true}},
        {"Helvetica-Oblique", {"Helvetica", false, true}},
        {"Arial-BoldMT", {"Arial", true, false}},
        {"Times-Roman", {"Times", false, false}},
        {"DejaVu Sans", {"DejaVu Sans", false, false}},
        {"Noto-Sans-Bold", {"Noto-Sans", true, false}},
        {"Some-Thing", {"Some-Thing", false, false}},
        {"-Bold", {"-Bold", false, false}},
        {"", {"", false, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(ZLFontFaceForName(c.name), c.face) << c.name;
}

TEST(ZLTextFrameTest, TheStylesFaceAndSizeSetTheWidth) {
    auto width = [](const std::string& font, double size) {
        ZLTextStyle style = bodyStyle(size);
        style.font = font;
        // A limit of 2000 leaves room for the words on one line, so the width depends on the face
        // and size alone.
        return ZLTextFrame::suggestedSize(ZLAttributedString("Wide words here", style), 2000).width;
    };
    const double regular = width("DejaVu Sans", 17);
    EXPECT_GT(width("DejaVu Sans-Bold", 17), regular * 1.05);
    EXPECT_NEAR(width("DejaVu Sans", 34), regular * 2, regular * 0.1);
    // A family the machine lacks is drawn in its default face rather than not at all.
    EXPECT_GT(width("Verdana", 17), regular * 0.5);
}

// The sign of the stroke width picks the mode: 0 fills only, -6 fills and strokes, 6 strokes only.
// Black comes from the body style's text colour and red from the stroke colour, so each can be
// counted apart.
TEST(ZLTextFrameTest, OutlinesStrokeInTheirColourAndFillOnlyWhenNegative) {
    const struct {
        double strokeWidth;
        bool black;
        bool red;
    } cases[] = {{0, true, false}, {-6, true, true}, {6, false, true}};
    for (const auto& c : cases) {
        ZLTextStyle style = bodyStyle(60);
        style.font = "DejaVu Sans-Bold";
        style.strokeColor = platform::Color::rgba(1, 0, 0);
        style.strokeWidth = c.strokeWidth;
        auto frame = ZLTextFrame::create(ZLAttributedString("HM", style), 0, Rect(10, 10, 180, 80));
        auto image = ZLPaintImage({200, 100}, 1, [&](cairo_t* cr) { frame->draw(cr); });
        ASSERT_TRUE(image && image->pixels());
        // Pixels keeps a reference to the image's data, so the image has to outlive it.
        const Pixels p{*image->pixels()};
        // More than 20 pixels must match before a colour counts as present, so a few blended edge
        // pixels do not decide the result. Comparing with the flag also checks that the colour is
        // absent where it should be.
        EXPECT_EQ(p.count(0, 0, 200, 100, 0x000000, 40) > 20, c.black) << c.strokeWidth;
        EXPECT_EQ(p.count(0, 0, 200, 100, 0xff0000, 60) > 20, c.red) << c.strokeWidth;
        // The frame starts at 10, 10, so the top nine rows and the left nine columns must stay
        // empty, outlines included.
        EXPECT_EQ(p.inked(0, 0, 200, 9) + p.inked(0, 0, 9, 100), 0) << "drawn outside its rectangle";
    }
}

}  // namespace
