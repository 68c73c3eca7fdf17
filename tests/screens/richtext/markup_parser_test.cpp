// The markup reader: runs and their styles, font tags (face, size, colour, outline), pictures and
// sidebar boxes with their placeholders and records, state kept across calls, the named colours,
// bad and huge markup, and the converter's output read back.

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/ui/Application.h"
#include "screens/richtext/ZLJsonToHTMLConverter.h"
#include "screens/richtext/ZLMarkupParser.h"
#include "screens/richtext/ZLNamedColors.h"

using platform::Color;
using platform::Json;

namespace {

// One run as the tests describe it: its text and style.
struct StyledPiece {
    std::string text;
    ZLTextStyle style;
};

// Turns runs into plain pieces, so that a test can compare text and style without working out
// positions.
std::vector<StyledPiece> runsOf(const ZLAttributedString& s) {
    std::vector<StyledPiece> out;
    for (const ZLTextRun& run : s.runs()) {
        // Runs count characters but the string holds bytes, so both ends are converted. After a
        // letter of two bytes, character 1 starts at byte 2.
        const std::size_t from = s.byteOffset(run.location);
        out.push_back({s.string().substr(from, s.byteOffset(run.location + run.length) - from), run.style});
    }
    return out;
}

// The defaults are the parser's starting font, size and colour. The remaining fields, the
// outline's among them, keep the values ZLTextStyle gives them.
ZLTextStyle style(const std::string& font = "Verdana", double size = 17.0, Color color = Color::blackColor()) {
    ZLTextStyle s;
    s.font = font;
    s.fontSize = size;
    s.foregroundColor = color;
    return s;
}

// The style of a letter that follows `tag`, in a parser whose first call read `before`.
ZLTextStyle styleAfter(const std::string& before, const std::string& tag) {
    ZLMarkupParser parser;
    // Called for its effect on the parser alone: the text it returns is dropped, but the style it
    // ends in is where the next call starts.
    parser.attrStringFromMarkup(before);
    // The "x" is needed because a tag by itself produces no text, and so no run whose style could
    // be read.
    const ZLAttributedString s = parser.attrStringFromMarkup(tag + "x");
    EXPECT_EQ(s.runs().size(), 1u) << tag;
    // The EXPECT above does not stop the function, so an empty result has to be handled here
    // before the first run is read.
    return s.runs().empty() ? ZLTextStyle{} : s.runs()[0].style;
}

const Color kRed = Color::rgba(1, 0, 0);
const Color kGreen = Color::rgba(0, 1, 0);

}  // namespace

TEST(ZLMarkupParserTest, StartsInItsInitialStyle) {
    ZLMarkupParser parser;
    EXPECT_EQ(parser.font, "Verdana");
    EXPECT_EQ(parser.fontSize, 17.0);
    EXPECT_EQ(parser.fontColor, Color::blackColor());
    EXPECT_EQ(parser.strokeColor, Color::whiteColor());
    // A width of 0 means no outline, so the white stroke colour above has no effect yet.
    EXPECT_EQ(parser.strokeWidth, 0.0);

    const ZLAttributedString s = parser.attrStringFromMarkup("Plain text, no tags.\nSecond line");
    // The line feed does not split the run: a new one begins where the style changes or a box is
    // placed.
    ASSERT_EQ(s.runs().size(), 1u);
    EXPECT_EQ(s.string(), "Plain text, no tags.\nSecond line");
    EXPECT_EQ(s.runs()[0].style, style());
    EXPECT_FALSE(s.runs()[0].placeholder);
    EXPECT_TRUE(parser.images.empty());
    EXPECT_TRUE(parser.sidebars.empty());
    // The same parser again: no markup gives no text, even though the parser has already read
    // something.
    EXPECT_TRUE(parser.attrStringFromMarkup("").empty());
}

TEST(ZLMarkupParserTest, FontTagsHoldUntilTheNextOne) {
    ZLMarkupParser parser;
    const ZLAttributedString s = parser.attrStringFromMarkup(
        "a<font color=\"#ff0000\" size=\"20\" face=\"Georgia\">b</font>c<p>d</p><font face=\"Arial\">e<FONT size=\"30\">f");
    const std::vector<StyledPiece> runs = runsOf(s);
    // Far more tags than runs: neighbouring letters in the same style share one run, whatever tags
    // stood between them.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].text, "a");
    EXPECT_EQ(runs[0].style, style());
    // Closing and other tags change nothing; a tag that is not lowercase "font" is dropped.
    EXPECT_EQ(runs[1].text, "bcd");
    // The closing font tag does not bring back the earlier style, so "c" and "d" stay red Georgia.
    EXPECT_EQ(runs[1].style, style("Georgia", 20, kRed));
    EXPECT_EQ(runs[2].text, "ef");
    // The tag named a face and nothing else, so size 20 and red carry over from the tag before.
    // The 30 of the capital FONT tag is not taken.
    EXPECT_EQ(runs[2].style, style("Arial", 20, kRed));
    EXPECT_EQ(parser.font, "Arial");
}

TEST(ZLMarkupParserTest, TextColours) {
    struct Case {
        const char* name;
        std::string tag;
        Color color;
    };
    // The colour set before each case. As it is not the parser's black, "left as it was" can be
    // told from "set back to the start".
    const Color blue = Color::rgba(0, 0, 1);
    // With three digits each one is taken as its own value out of 255: "f" gives 15 / 255, not the
    // full 255 that doubling the digit would give. The attribute's name may be in capitals, and
    // the "Color" inside "strokeColor" is not mistaken for it.
    const Case cases[] = {
        {"six digits", "<font color=\"#00ff00\">", kGreen},
        {"three digits", "<font color=\"#00f\">", Color::rgba(0, 0, 15 / 255.0)},
        {"word in capitals", "<font COLOR=\"#00FF00\">", kGreen},
        {"after an outline word", "<font strokeColor=\"red\" color=\"#00ff00\">", kGreen},
        // Unreadable or missing colours leave the current one.
        {"not hexadecimal", "<font color=\"#GGG\">", blue},
        {"five digits", "<font color=\"#12345\">", blue},
        {"no hash", "<font color=\"00ff00\">", blue},
        {"no colour", "<font face=\"Georgia\">", blue},
        {"no closing quote", "<font color=#00ff00>", blue},
        {"empty", "<font color=\"\">", blue},
    };
    for (const Case& c : cases) EXPECT_EQ(styleAfter("<font color=\"#0000ff\">", c.tag).foregroundColor, c.color) << c.name;
}

TEST(ZLMarkupParserTest, Outlines) {
    struct Case {
        const char* name;
        std::string tag;
        double width;
        Color stroke;
    };
    // A known name sets its colour and the width −3. "none" and unknown names set the width to 0
    // and leave the colour alone, so blue stays behind an outline that is off.
    const Case cases[] = {
        {"red", "<font strokeColor=\"red\">", -3.0, kRed},
        {"darkGray", "<font strokeColor=\"darkGray\">", -3.0, Color::withWhite(1.0 / 3.0)},
        {"none", "<font strokeColor=\"none\">", 0.0, Color::rgba(0, 0, 1)},
        // A word that names no colour draws no outline.
        {"unknown word", "<font strokeColor=\"chartreuse\">", 0.0, Color::rgba(0, 0, 1)},
        {"case counts", "<font strokeColor=\"Red\">", 0.0, Color::rgba(0, 0, 1)},
        // A hexadecimal outline is no word: the outline stays as it was.
        {"hexadecimal", "<font strokeColor=\"#00ff00\">", -3.0, Color::rgba(0, 0, 1)},
        {"the last word counts", "<font strokeColor=\"none\" strokeColor=\"red\">", -3.0, kRed},
        {"no outline attribute", "<font size=\"12\">", -3.0, Color::rgba(0, 0, 1)},
    };
    // Each case starts from a blue outline of −3, so −3 with blue means untouched and 0 with blue
    // means switched off.
    for (const Case& c : cases) {
        const ZLTextStyle after = styleAfter("<font strokeColor=\"blue\">", c.tag);
        EXPECT_EQ(after.strokeWidth, c.width) << c.name;
        EXPECT_EQ(after.strokeColor, c.stroke) << c.name;
    }
}

TEST(ZLMarkupParserTest, SizesOutsideTheRangeKeepTheSize) {
    // "nan" and "inf" are numbers to the standard parsing functions, so a test for digits that
    // cannot be read would not be enough; the range has to turn them away, as it does 0, −4 and
    // 1e9.
    for (const char* size : {"abc", "0", "-4", "1e9", "nan", "inf", ""}) {
        ZLMarkupParser parser;
        parser.attrStringFromMarkup(std::string("<font size=\"") + size + "\">x");
        EXPECT_EQ(parser.fontSize, 17.0) << size;
    }
    ZLMarkupParser parser;
    parser.attrStringFromMarkup("<font size=\"12.5pt\">x");
    // The leading number counts and the unit after it is dropped; fractions are kept.
    EXPECT_EQ(parser.fontSize, 12.5);
}

TEST(ZLMarkupParserTest, ImagesTakeOnePlaceholderEach) {
    ZLMarkupParser parser;
    // The literal is split before the "b" because a hexadecimal escape takes every hex digit that
    // follows, and "b" is one. The second tag has no space before its width, the way the converter
    // writes it.
    const ZLAttributedString s = parser.attrStringFromMarkup(
        "\xC3\x84" "b<img src=\"http://example.org/a.jpg\" width=\"300\" height=\"200\"/>c<img src=\"b.png\"width=\"40\" height=\"30\"/>");
    // Each picture leaves one line feed in the text, the character that carries its box.
    EXPECT_EQ(s.string(), "\xC3\x84" "b\nc\n");
    ASSERT_EQ(parser.images.size(), 2u);
    // Locations count characters, not bytes.
    EXPECT_EQ(parser.images[0], (ZLImageRecord{300, 200, "http://example.org/a.jpg", 2}));
    // Ä is 0, b is 1, the first box 2, c is 3 and the second box 4. Counted in bytes the boxes
    // would be at 3 and 5.
    EXPECT_EQ(parser.images[1], (ZLImageRecord{40, 30, "b.png", 4}));

    const ZLTextRun* box = s.runAt(2);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->length, 1u);
    ASSERT_TRUE(box->placeholder);
    // Width, ascent and descent: the box stands on the baseline with its full height above it.
    EXPECT_EQ(*box->placeholder, (ZLRunDelegate{300, 200, 0}));
    ASSERT_TRUE(s.runAt(4) && s.runAt(4)->placeholder);
    EXPECT_EQ(*s.runAt(4)->placeholder, (ZLRunDelegate{40, 30, 0}));
    // The letter between two boxes is in a run of its own and takes over neither's size.
    EXPECT_FALSE(s.runAt(3)->placeholder);
}

TEST(ZLMarkupParserTest, ImageSizesAreBounded) {
    struct Case {
        std::string tag;
        ZLImageRecord record;
    };
    // Below zero gives 0, too large gives the maximum, unreadable gives 0, and a fraction is cut:
    // 12.7 becomes 12. The height of 99999999999 does not fit in 32 bits, so it has to be bounded
    // before it is stored in anything that narrow.
    const Case cases[] = {
        {"<img>", {0, 0, "", 0}},
        {"<img src=\"\" width=\"\">", {0, 0, "", 0}},
        {"<img width=\"-20\" height=\"99999999999\">", {0, ZLMarkupParser::kMaximumBoxSide, "", 0}},
        {"<img width=\"12.7px\" height=\"x\">", {12, 0, "", 0}},
    };
    for (const Case& c : cases) {
        ZLMarkupParser parser;
        const ZLAttributedString s = parser.attrStringFromMarkup(c.tag);
        // Even a tag without a source makes a record and a box, so records and boxes stay in step.
        ASSERT_EQ(parser.images.size(), 1u) << c.tag;
        EXPECT_EQ(parser.images[0], c.record) << c.tag;
        ASSERT_TRUE(s.runAt(0) && s.runAt(0)->placeholder) << c.tag;
        // The box gets the bounded size from the record, not the numbers in the tag.
        EXPECT_EQ(*s.runAt(0)->placeholder, (ZLRunDelegate{double(c.record.width), double(c.record.height), 0})) << c.tag;
    }
}

TEST(ZLMarkupParserTest, SidebarBoxes) {
    ZLMarkupParser parser;
    const ZLAttributedString s = parser.attrStringFromMarkup(
        "ab<sidebar dictKey=\"Sidebar1\" width=\"300\" height=\"300\" strokeColor=\"#00ff00\">c"
        "<sidebar dictKey=\"Callout2\" width=\"300\" height=\"300\" strokeColor=\"\">");
    EXPECT_EQ(s.string(), "ab\nc\n");
    ASSERT_EQ(parser.sidebars.size(), 2u);
    // `text` holds the tag's dictKey, under which the words are to be looked up, and not the words
    // themselves.
    EXPECT_EQ(parser.sidebars[0].text, "Sidebar1");
    EXPECT_EQ(parser.sidebars[0].width, 300);
    EXPECT_EQ(parser.sidebars[0].height, 300);
    EXPECT_EQ(parser.sidebars[0].strokeColor, kGreen);
    EXPECT_EQ(parser.sidebars[0].location, 2u);
    // A box without a readable colour keeps a black frame.
    EXPECT_EQ(parser.sidebars[1].text, "Callout2");
    EXPECT_EQ(parser.sidebars[1].strokeColor, Color::blackColor());
    // Places count over the whole text: a, b, box, c, box. Sidebars follow the same rule as
    // pictures.
    EXPECT_EQ(parser.sidebars[1].location, 4u);
    ASSERT_TRUE(s.runAt(2) && s.runAt(2)->placeholder);
    EXPECT_EQ(*s.runAt(2)->placeholder, (ZLRunDelegate{300, 300, 0}));
    // The box's colour is not the text's.
    EXPECT_EQ(parser.fontColor, Color::blackColor());
    // Sidebars share the kind of placeholder with pictures but are recorded in their own list.
    EXPECT_TRUE(parser.images.empty());
}

TEST(ZLMarkupParserTest, StateGoesOnAcrossCalls) {
    ZLMarkupParser parser;
    // The font tag comes after the last text of this call, so its effect can be seen only in the
    // next one.
    parser.attrStringFromMarkup("one<img src=\"a\"/><font face=\"Georgia\" color=\"#ff0000\">");
    const ZLAttributedString second = parser.attrStringFromMarkup("xy<img src=\"b\"/><sidebar dictKey=\"Sidebar2\">");
    // Records pile up over the calls and are not cleared by a new one.
    ASSERT_EQ(parser.images.size(), 2u);
    EXPECT_EQ(parser.images[0].location, 3u);
    // Each record's place counts in the text of its own call.
    EXPECT_EQ(parser.images[1].location, 2u);
    ASSERT_EQ(parser.sidebars.size(), 1u);
    // x is 0, y is 1, the picture 2 and the sidebar 3. Since places start again with each call,
    // the records of two texts cannot be told apart by place alone.
    EXPECT_EQ(parser.sidebars[0].location, 3u);
    EXPECT_EQ(second.runs()[0].style, style("Georgia", 17, kRed));
}

TEST(ZLMarkupParserTest, BadMarkupStaysText) {
    struct Case {
        const char* name;
        std::string markup;
        std::string text;
    };
    // A tag runs from the last "<" before a ">", so in "a < b <font size=\"30\">" the first "<"
    // stays text. A "<" with no ">" after it stays as well, with all that follows. Tags of unknown
    // name vanish but their content stays. Entities are not turned into characters here; the
    // converter does that beforehand.
    const Case cases[] = {
        {"unclosed tag", "a<font face=\"X\"", "a<font face=\"X\""},
        {"unknown tag", "<blink>x</blink>", "x"},
        {"less-than in text", "a < b", "a < b"},
        {"less-than before a tag", "a < b <font size=\"30\">c", "a < b c"},
        {"empty brackets", "a<>b<i>c", "a<>bc"},
        {"ampersands", "Tom &amp; Jerry & co", "Tom &amp; Jerry & co"},
        {"greater-than in text", "3 > 2 <b>yes", "3 > 2 yes"},
        {"line feed at the end", "<b>a\n", "a\n"},
        {"line feeds around tags", "\n<b>\na\n<i>\n", "\n\na\n\n"},
        {"only a tag", "<br/>", ""},
    };
    for (const Case& c : cases) {
        ZLMarkupParser parser;
        EXPECT_EQ(parser.attrStringFromMarkup(c.markup).string(), c.text) << c.name;
    }
    // The table compares text alone. This shows that the font tag behind a stray "<" is also
    // obeyed, not just removed.
    ZLMarkupParser parser;
    const std::vector<StyledPiece> runs = runsOf(parser.attrStringFromMarkup("a < b <font size=\"30\">c"));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].style.fontSize, 30.0);
}

TEST(ZLMarkupParserTest, HugeMarkupIsBoundedAndFinishes) {
    {
        // Many "<" that start no tag, then many small tags.
        std::string markup(1u << 20, '<');
        // Each round adds one letter to the result, and the first tag begins right behind the long
        // row of "<".
        for (int i = 0; i < 200000; ++i) markup += "<b>x";
        markup += std::string(1u << 20, '<');
        ZLMarkupParser parser;
        const ZLAttributedString s = parser.attrStringFromMarkup(markup);
        // 1,048,576 + 200,000 + 1,048,576: not one stray "<" is lost, not even the one next to the
        // first tag.
        EXPECT_EQ(s.length(), (1u << 20) + 200000u + (1u << 20));
    }
    {
        platform::LogCapture log;
        std::string markup(ZLMarkupParser::kMaximumMarkupBytes - 1, 'a');
        // The letter's two bytes lie on both sides of the limit, and the image tag wholly beyond
        // it.
        markup += "\xC3\x84<img src=\"late\"/>";
        ZLMarkupParser parser;
        const ZLAttributedString s = parser.attrStringFromMarkup(markup);
        // One byte under the limit, because the cut falls in front of the letter instead of
        // through it.
        EXPECT_EQ(s.string().size(), ZLMarkupParser::kMaximumMarkupBytes - 1);
        EXPECT_TRUE(parser.images.empty());
        EXPECT_TRUE(log.contains("[RICH_TEXT] markup of"));
    }
}

TEST(ZLMarkupParserTest, RunDelegateCallbacks) {
    // Two values are given; the descent is left to its default, which is read back as 0 below.
    ZLRunDelegateReference ref{300, 200};
    EXPECT_EQ(widthCallback(&ref), 300);
    EXPECT_EQ(ascentCallback(&ref), 200);
    EXPECT_EQ(descentCallback(&ref), 0);
    // The reference lives on the test's stack, so the callback must not free it. The width is read
    // again afterwards to show that it is unchanged.
    deallocCallback(&ref);
    EXPECT_EQ(ref.width, 300);
    // Without a reference the box has no size, and the callback must not follow the pointer.
    EXPECT_EQ(widthCallback(nullptr), 0);
    EXPECT_EQ(ascentCallback(nullptr), 0);
}

TEST(ZLMarkupParserTest, NamedColors) {
    // "clear" is a colour of its own, black with no opacity, and not the same as finding no
    // colour.
    const std::pair<const char*, Color> colors[] = {
        {"black", Color::rgba(0, 0, 0)},       {"darkGray", Color::withWhite(1.0 / 3.0)}, {"lightGray", Color::withWhite(2.0 / 3.0)},
        {"white", Color::rgba(1, 1, 1)},       {"gray", Color::withWhite(0.5)},           {"red", Color::rgba(1, 0, 0)},
        {"green", Color::rgba(0, 1, 0)},       {"blue", Color::rgba(0, 0, 1)},            {"cyan", Color::rgba(0, 1, 1)},
        {"yellow", Color::rgba(1, 1, 0)},      {"magenta", Color::rgba(1, 0, 1)},         {"orange", Color::rgba(1, 0.5, 0)},
        {"purple", Color::rgba(0.5, 0, 0.5)}, {"brown", Color::rgba(0.6, 0.4, 0.2)},     {"clear", Color::rgba(0, 0, 0, 0)},
    };
    for (const auto& [name, color] : colors) EXPECT_EQ(namedColor(name), color) << name;
    // Names match exactly, capitals included. "none" is not in the table, so an outline set to it
    // ends like one with an unknown word.
    for (const char* name : {"", "none", "Red", "darkgray", "redColor", "pink"}) EXPECT_EQ(namedColor(name), std::nullopt) << name;
}

TEST(ZLMarkupParserTest, ReadsTheConvertersBody) {
    // The styles below are for tablets alone; on another device kind the converter would use its
    // defaults.
    platform::Application::shared().setDeviceKind(platform::DeviceKind::Tablet);
    const Json styles{{"tablet", {{"body", {{"color", "#333333"}, {"font-family", "Georgia"}, {"font-size", "15px"}}}}}};
    // The body has text, so the result has a value and may be read at once. The placeholder passes
    // through this step as plain text.
    std::string body = *ZLJsonToHTMLConverter::formatBodyString(
        "<p>Hello <strong>big</strong> world</p><p>{Sidebar1}<img src=\"pic.jpg\"/>End &amp; more</p>", styles, "#ff0000");
    // Second step: the placeholder becomes a tag the parser knows. Without it the parser would
    // show "{Sidebar1}" as words.
    body = ZLJsonToHTMLConverter::formatSidebarAndCalloutTagsAndAttachToBodyText(body, Json{{"ColorTheme", "#00ff00"}});

    ZLMarkupParser parser;
    const ZLAttributedString s = parser.attrStringFromMarkup(body);
    // Of the three line feeds in the middle, the first ends the paragraph, the second is the
    // sidebar's box and the third the picture's.
    EXPECT_EQ(s.string(), "Hello big world\n\n\nEnd & more\n");
    const Color grey = Color::rgba(0x33 / 255.0, 0x33 / 255.0, 0x33 / 255.0);
    const std::vector<StyledPiece> runs = runsOf(s);
    // Two of the seven runs are the boxes, which stay apart although both hold a line feed in the
    // same style.
    ASSERT_EQ(runs.size(), 7u);
    EXPECT_EQ(runs[0].text, "H");
    EXPECT_EQ(runs[0].style, style("Georgia-Bold", 17, kRed));
    EXPECT_EQ(runs[1].text, "ello ");
    EXPECT_EQ(runs[1].style, style("Georgia", 15, grey));
    EXPECT_EQ(runs[2].text, "big");
    EXPECT_EQ(runs[2].style, style("Georgia-Bold", 15, grey));
    // Back in the body's style, because the converter writes the body's tag again after strong
    // text.
    EXPECT_EQ(runs[3].text, " world\n");
    EXPECT_EQ(runs[4].text, "\n");  // the sidebar's box
    EXPECT_EQ(runs[5].text, "\n");  // the picture's box
    EXPECT_EQ(runs[6].text, "End & more\n");
    ASSERT_EQ(parser.sidebars.size(), 1u);
    EXPECT_EQ(parser.sidebars[0].text, "Sidebar1");
    EXPECT_EQ(parser.sidebars[0].strokeColor, kGreen);
    // "Hello big world" has 15 characters and its line feed is at 15, so the sidebar is at 16 and
    // the picture at 17.
    EXPECT_EQ(parser.sidebars[0].location, 16u);
    ASSERT_EQ(parser.images.size(), 1u);
    // The tag in the article had no size; the 300 × 200 was written in by the converter.
    EXPECT_EQ(parser.images[0], (ZLImageRecord{300, 200, "pic.jpg", 17}));
    ASSERT_TRUE(s.runAt(17) && s.runAt(17)->placeholder);
    EXPECT_EQ(*s.runAt(17)->placeholder, (ZLRunDelegate{300, 200, 0}));
}
